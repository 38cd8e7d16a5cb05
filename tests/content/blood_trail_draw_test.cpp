// The blood trail's marks share one mesh and one look but for their colour:
// however many lie in view, the renderer draws them in one instanced call.
#include "platform/render/gpu_fixture.h"

#include "content/blood_trail.h"
#include "platform/render/light.h"

namespace tq::render::test {
namespace {

using TrailDraw = GpuTest;

TEST_F(TrailDraw, EveryMarkInViewIsOneInstancedCall) {
    Camera& cam = addCamera("Main Camera", Vec3(0.f, 4.f, -6.f));
    cam.transform().lookAt(Vec3(0.f));
    engine->createObject("Sun").addComponent<Light>();
    auto& trail = engine->createObject("BloodTrail").addComponent<content::BloodTrail>();
    trail.capacity = 64;
    auto drawsWith = [&](int marks) {
        for (int i = trail.marksMade(); i < marks; ++i)
            trail.drop(Vec3(static_cast<float>(i % 8) * 0.5f - 2.f, 0.f,
                            static_cast<float>(i / 8) * 0.5f - 2.f));
        frame();
        return renderer->stats().drawCalls;
    };
    const int none = drawsWith(0);
    const int one = drawsWith(1);
    const int many = drawsWith(60);
    EXPECT_EQ(one, none + 1) << "a mark in view is drawn";
    EXPECT_EQ(many, one) << "sixty cost no more calls than one";
    EXPECT_EQ(trail.liveMarks(), 60);
}

}  // namespace
}  // namespace tq::render::test
