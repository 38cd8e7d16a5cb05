#include "content/blood_trail.h"

#include <algorithm>

#include "ai/hunt_profile.h"
#include "ai/hunt_senses.h"
#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq::content {

namespace {
const Vec4 kFresh(0.72f, 0.03f, 0.03f, 1.f);
const Vec4 kDry(0.28f, 0.12f, 0.08f, 1.f);
// Where a mark not on the ground waits, out of every view: switching
// objects on and off would cost the frame an allocation each time.
const Vec3 kParked(0.f, -10000.f, 0.f);
}  // namespace

void BloodTrail::onCreate() {
    const int n = std::max(capacity, 1);
    auto mesh = render::meshes::box(Vec3(0.46f, 0.02f, 0.32f));
    marks_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GameObject& o = engine().createObject("BloodMark", &transform());
        Mark& m = marks_[static_cast<std::size_t>(i)];
        m.paint = render::Material::lit(kFresh);
        auto& r = o.addComponent<render::MeshRenderer>(mesh, m.paint);
        r.castShadows = false;
        o.transform().setPosition(kParked);
        m.object = &o;
    }
}

int BloodTrail::liveMarks() const {
    int n = 0;
    for (const Mark& m : marks_)
        if (m.live) ++n;
    return n;
}

Vec3 BloodTrail::markPosition(int i) const {
    const Mark& m = marks_.at(static_cast<std::size_t>(i));
    return m.object ? m.object->transform().position() : Vec3(0.f);
}

void BloodTrail::drop(const Vec3& at) {
    if (marks_.empty()) return;
    Mark& m = marks_[static_cast<std::size_t>(next_)];
    next_ = (next_ + 1) % static_cast<int>(marks_.size());
    ++made_;
    GameObject* o = m.object;
    if (!o) return;
    // Scattered a little, each its own size and turn, as drops fall.
    const float jitter = random().range(-0.15f, 0.15f);
    // A little above the feet: the ground drawn is not quite the walked mesh.
    o->transform().setPosition(at + Vec3(jitter, 0.06f, -jitter));
    o->transform().setEulerAngles({0.f, random().range(0.f, 180.f), 0.f});
    m.size = random().range(0.7f, 1.3f);
    o->transform().setLocalScale(Vec3(m.size, 1.f, m.size));
    m.paint->setColor(kFresh);
    m.at = time().time;
    m.live = true;
}

void BloodTrail::update() {
    if (!(time().deltaTime > 0.f)) return;
    if (!senses) senses = engine().findObjectOfType<HuntSenses>();
    const double now = time().time;
    if (HuntSenses* s = senses)
        for (const Ref<HuntProfile>& ref : s->animals()) {
            HuntProfile* a = ref;
            if (!a || a->hitsTaken == 0) continue;
            // The slot following this animal, or a free one.
            Follow* f = nullptr;
            for (Follow& slot : follows_)
                if (slot.animal.get() == a) f = &slot;
            if (!f)
                for (Follow& slot : follows_)
                    if (!slot.animal) {
                        slot = {a, a->lastShotPoint, 0};
                        f = &slot;
                        break;
                    }
            if (!f) continue;
            const Vec3 at = a->position();
            // Where it was hit, a splash; then along its way while it lives.
            if (f->hits != a->hitsTaken) {
                f->hits = a->hitsTaken;
                for (int i = 0; i < 3; ++i)
                    drop(Vec3(a->lastShotPoint.x, at.y, a->lastShotPoint.z));
                f->last = at;
            }
            if (!a->alive()) continue;
            const float spacing = denseSpacing + (sparseSpacing - denseSpacing) * (1.f - a->wound);
            if (glm::length(at - f->last) >= spacing) {
                drop(at);
                f->last = at;
            }
        }
    // Fading need not be smooth frame by frame: four steps a second.
    if (static_cast<int>(now * 4.0) != static_cast<int>((now - time().deltaTime) * 4.0)) fade(now);
}

void BloodTrail::fade(double now) {
    for (Mark& m : marks_) {
        GameObject* o = m.object;
        if (!o || !m.live) continue;
        const float age = static_cast<float>((now - m.at) / std::max(fadeSeconds, 1e-3f));
        if (age >= 1.f) {
            m.live = false;
            o->transform().setPosition(kParked);
            continue;
        }
        const float k = m.size * (1.f - age * age);
        o->transform().setLocalScale(Vec3(k, 1.f, k));
        m.paint->setColor(glm::mix(kFresh, kDry, std::min(age * 2.f, 1.f)));
    }
}

}  // namespace tq::content
