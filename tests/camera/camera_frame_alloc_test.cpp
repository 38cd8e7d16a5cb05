// The camera's frame allocates nothing: every operator new of this program
// is counted while a bracket is open, and brackets are components whose late
// update runs just before and just after the ones measured (late updates run
// in creation order). Its own program, so the counting new replaces the
// global one only here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "camera/camera_control.h"
#include "platform/engine/engine.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/water_zone.h"
#include "platform/physics/collider.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Every form that frees with free(), so that a sanitizer's allocator never
// sees our pointers (the library's temporary buffers take the nothrow form).
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tq::test {
namespace {

class Bracket : public Component {
  public:
    bool opens = true;

  protected:
    void lateUpdate() override { gCounting = opens; }
};

struct CameraFrame : ::testing::Test {
    Engine engine;

    void water(const char* name, const Vec3& centre, const Vec3& size) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(centre);
        auto& box = o.addComponent<BoxCollider>();
        box.setSize(size);
        o.addComponent<WaterZone>();
    }
    // Allocations made inside the brackets over `frames` frames.
    long countOver(int frames) {
        gAllocations = 0;
        for (int i = 0; i < frames; ++i) engine.step(1.0 / 60);
        gCounting = false;
        return gAllocations.load();
    }
};

// The view's frame with water in the scene: the ponds ask where the main
// camera is, the camera asks whether any pond holds its eye.
TEST_F(CameraFrame, AllocatesNothingOnceWarm) {
    GameObject& floor = engine.createObject("Floor");
    floor.transform().setPosition(Vec3(0.f, -0.5f, 0.f));
    auto& ground = floor.addComponent<BoxCollider>();
    ground.setSize(Vec3(200.f, 1.f, 200.f));
    ground.setStatic(true);
    // The player, its camera and the ponds between the brackets: the whole
    // of the view's frame, the kit's parts it reads included.
    engine.createObject("Open").addComponent<Bracket>();
    water("Pond", Vec3(30.f, -2.f, 0.f), Vec3(20.f, 4.f, 20.f));
    water("FarPond", Vec3(80.f, -2.f, 80.f), Vec3(10.f, 4.f, 10.f));
    {
        Engine::Batch batch(engine);
        kit::PlayerSettings s;
        s.position = Vec3(0.f, 0.02f, 0.f);
        kit::PlayerRig rig = kit::buildPlayer(engine, s);
        kit::armPlayer(engine, *rig.player, *rig.weapons);
        auto& cam = rig.camera->addComponent<CameraControl>();
        cam.playerObj = rig.player;
        cam.weaponObj = rig.weapons;
        cam.avatarComponent = rig.avatar;
        cam.clipMask = layerMask({kit::kWorldLayer});
    }
    engine.createObject("Close").addComponent<Bracket>().opens = false;
    countOver(120);  // warm: first asks fill the engine's per-type lists
    EXPECT_EQ(countOver(120), 0) << "the view's frame allocated";
    // The whole frame around it too: input, updates, the systems (physics,
    // navigation) and what the engine does between them.
    long whole = 0;
    for (int i = 0; i < 120; ++i) {
        gAllocations = 0;
        gCounting = true;
        engine.step(1.0 / 60);
        gCounting = false;
        whole += gAllocations.load();
    }
    EXPECT_EQ(whole, 0) << "the frame allocated";
}

}  // namespace
}  // namespace tq::test
