/*
 * Replays a shot on a second camera. Play stores the path and starts the run, update turns the
 * elapsed unscaled time into a fraction of the replay, and place poses the camera and the round
 * from that fraction alone. Running out of time, a skip, a press or a lost target all end in
 * finish, which hands the screen back to the overlay.
 */
#include "camera/kill_camera.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/render/camera.h"

namespace tq {

bool KillCamera::Play(const Vec3& from, const Vec3& to, GameObject* target, float maxSeconds) {
    if (!target || target->destroyPending() || !target->activeInHierarchy()) return false;
    // The negated comparison also refuses a NaN limit. place divides by the path's length, so a
    // path under a millimetre is refused before any state changes.
    if (!(maxSeconds > 0.1f) || glm::length(to - from) < 1e-3f) return false;
    from_ = from;
    to_ = to;
    target_ = target;
    length_ = std::min(duration, maxSeconds);
    elapsed_ = 0.f;
    playing_ = true;
    if (GameObject* v = view ? &view->gameObject() : nullptr) v->setActive(true);
    if (Component* o = overlay) o->setEnabled(false);
    place(0.f);
    return true;
}

void KillCamera::Skip() {
    if (playing_) finish();
}

void KillCamera::finish() {
    playing_ = false;
    if (GameObject* v = view ? &view->gameObject() : nullptr) v->setActive(false);
    if (GameObject* r = round) r->setActive(false);
    if (Component* o = overlay) o->setEnabled(true);
}

void KillCamera::update() {
    if (!playing_) return;
    // The target removed under the replay: nothing left to look at.
    if (!target_ || target_->destroyPending()) {
        finish();
        return;
    }
    if (input().buttonDown("Mouse Left") || input().buttonDown("Fire")) {
        finish();
        return;
    }
    for (const Touch& t : input().touches())
        if (t.phase == Touch::Phase::Began) {
            finish();
            return;
        }
    elapsed_ += time().unscaledDeltaTime;
    if (elapsed_ >= length_) {
        finish();
        return;
    }
    place(elapsed_ / length_);
}

void KillCamera::place(float t) {
    GameObject* v = view ? &view->gameObject() : nullptr;
    if (!v) return;
    const Vec3 path = to_ - from_;
    const float len = glm::length(path);
    const Vec3 dir = path / len;
    // A vertical shot is parallel to the up axis and leaves nothing to normalise, so the world X
    // axis is used instead.
    Vec3 side = glm::cross(dir, Vec3(0.f, 1.f, 0.f));
    side = glm::length(side) > 1e-3f ? glm::normalize(side) : Vec3(1.f, 0.f, 0.f);
    // With a flightShare of 0.75, t = 0.375 gives flight 0.5 and s 0.75: half the flight time
    // covers three quarters of the path.
    const float flight = std::clamp(t / flightShare, 0.f, 1.f);
    // Eased so the round slows as it nears the animal.
    const float s = 1.f - (1.f - flight) * (1.f - flight);
    const Vec3 bullet = from_ + path * s;
    if (GameObject* r = round) {
        const bool flying = flight < 1.f;
        if (r->activeSelf() != flying) r->setActive(flying);
        r->transform().setPosition(bullet);
        r->transform().lookAt(to_);
    }
    Vec3 eye;
    Vec3 look;
    if (flight < 1.f) {
        eye = bullet - dir * 1.6f + side * 0.5f + Vec3(0.f, 0.25f, 0.f);
        look = bullet + dir * 4.f;
    } else {
        // Hold beside the animal, swinging slowly round it.
        const float hold = (t - flightShare) / std::max(1.f - flightShare, 1e-3f);
        // Swings from 25 to 65 degrees off the shot line; halfway through the hold it is 45.
        const float a = glm::radians(25.f + 40.f * hold);
        const Vec3 back = -dir * std::cos(a) + side * std::sin(a);
        eye = to_ + back * 4.f + Vec3(0.f, 1.2f, 0.f);
        look = to_;
    }
    v->transform().setPosition(eye);
    v->transform().lookAt(look);
}

}  // namespace tq
