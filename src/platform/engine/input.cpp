/*
 * Gathers device events between frames and turns them into per-frame input state. Button
 * transitions, finger events and motion deltas wait in queues until beginFrame applies them, while
 * setAxis writes a value that readers see at once and that stays until it is overwritten or
 * removed. Blocking and the mouse claim are applied when the game reads, so the stored state keeps
 * following the devices underneath.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace tq {

namespace {
// Returns a const_iterator even for a mutable map. That is enough for erase but not for writing a
// value, so setAxis calls find itself.
template <class Map>
auto findIn(const Map& m, std::string_view k) {
    return m.find(k);
}
}  // namespace

namespace {
constexpr std::string_view kMouseLeft = "Mouse Left";
bool isMouseLook(std::string_view name) { return name == axes::kMouseX || name == axes::kMouseY; }
}  // namespace

float Input::axis(std::string_view name) const {
    if (blocked_) return 0.f;
    if (mouseClaimed_ && isMouseLook(name)) {
        // Fingers feed the look axes as sources; only the mouse's motion goes.
        float v = 0.f;
        if (auto it = findIn(axes_, name); it != axes_.end()) {
            // Sources add up before the clamp: -1 from one and 0.4 from another read as -0.6,
            // while 1 and 0.5 read as 1.
            for (const auto& [src, val] : it->second) v += val;
            v = std::clamp(v, -1.f, 1.f);
        }
        return v;
    }
    float v = 0.f;
    if (auto it = findIn(axes_, name); it != axes_.end()) {
        for (const auto& [src, val] : it->second) v += val;
        v = std::clamp(v, -1.f, 1.f);
    }
    // Added after the clamp, so a motion of 12 in one frame reads as 12 and not as 1.
    if (auto it = findIn(deltas_, name); it != deltas_.end()) v += it->second;
    return v;
}

bool Input::button(std::string_view name) const {
    if (mouseClaimed_ && name == kMouseLeft) return false;
    return !blocked_ && rawButton(name);
}

void Input::claimMouse() {
    // Uses the raw state, so a claim can be taken while input is blocked. With the button up there
    // is no press to claim and nothing changes.
    if (rawButton(kMouseLeft)) mouseClaimed_ = true;
}

bool Input::rawButton(std::string_view name) const {
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.held;
}

bool Input::buttonDown(std::string_view name) const {
    if (blocked_ || (mouseClaimed_ && name == kMouseLeft)) return false;
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.down;
}

bool Input::buttonUp(std::string_view name) const {
    if (blocked_ || (mouseClaimed_ && name == kMouseLeft)) return false;
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.up;
}

void Input::setAxis(std::string_view name, float value, std::string_view source) {
    // A device sets its axes every frame: only a new name makes a string.
    auto axis = axes_.find(name);
    // A source set to 0 keeps its entry and still counts in axisSourceCount until removeAxisSource
    // or clear drops it.
    if (axis == axes_.end()) axis = axes_.emplace(std::string(name), ByName<float>{}).first;
    auto from = axis->second.find(source);
    if (from == axis->second.end())
        axis->second.emplace(std::string(source), value);
    else
        from->second = value;
}

void Input::removeAxisSource(std::string_view source) {
    for (auto it = axes_.begin(); it != axes_.end();) {
        if (auto src = findIn(it->second, source); src != it->second.end()) it->second.erase(src);
        // An axis that has lost its last source goes too. erase returns the following iterator,
        // which keeps the loop valid.
        it = it->second.empty() ? axes_.erase(it) : std::next(it);
    }
}

std::size_t Input::axisSourceCount() const {
    std::size_t n = 0;
    for (const auto& [name, sources] : axes_) n += sources.size();
    return n;
}

void Input::addAxisDelta(std::string_view name, float delta) {
    // Motion adds up until the next beginFrame: deltas of 3 and 4 are read as 7 in the coming
    // frame.
    deltasNext_[std::string(name)] += delta;
}

void Input::press(std::string_view name) { buttons_[std::string(name)].pending.push_back(true); }
void Input::release(std::string_view name) { buttons_[std::string(name)].pending.push_back(false); }

void Input::clear() {
    for (auto& [n, b] : buttons_) {
        // Queues a release instead of resetting held, so the game still gets its buttonUp edge at
        // the next beginFrame.
        if (b.held) b.pending.push_back(false);
    }
    axes_.clear();
    deltasNext_.clear();
    // touchUp only queues an event, so touches_ does not change under this loop; the fingers show
    // as Ended after the next beginFrame.
    for (const Touch& t : touches_)
        if (t.phase != Touch::Phase::Ended) touchUp(t.id, t.position);
}

void Input::applyTouchEvents() {
    // Lifted fingers were listed for one frame; the rest rest until moved.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    for (Touch& t : touches_) {
        t.phase = Touch::Phase::Stationary;
        t.delta = Vec2(0.f);
    }
    auto find = [&](int id) {
        return std::find_if(touches_.begin(), touches_.end(),
                            [&](const Touch& t) { return t.id == id; });
    };
    // One down or up per finger per frame: later events of a finger whose
    // touch began or ended this frame wait for the next.
    std::vector<TouchEvent> later;
    std::vector<int> settled;
    for (const TouchEvent& e : touchEvents_) {
        // Once one event of a finger is put off, its later ones must be put off too, or they would
        // overtake it.
        if (std::find(settled.begin(), settled.end(), e.id) != settled.end()) {
            later.push_back(e);
            continue;
        }
        auto it = find(e.id);
        switch (e.kind) {
            case TouchEvent::Down:
                if (it != touches_.end()) break;  // already down
                touches_.push_back({e.id, e.position, Vec2(0.f), Touch::Phase::Began});
                break;
            case TouchEvent::Move:
                if (it == touches_.end()) break;
                it->delta += e.position - it->position;
                it->position = e.position;
                // A finger that lands and moves in the same frame stays Began, so its start is not
                // hidden from readers.
                if (it->phase == Touch::Phase::Stationary) it->phase = Touch::Phase::Moved;
                break;
            case TouchEvent::Up:
                if (it == touches_.end()) break;
                // The lift waits a frame so that Began is seen first: Down and Up queued together
                // give Began now and Ended in the next frame.
                if (it->phase == Touch::Phase::Began) {
                    settled.push_back(e.id);
                    later.push_back(e);
                    break;
                }
                it->delta += e.position - it->position;
                it->position = e.position;
                it->phase = Touch::Phase::Ended;
                settled.push_back(e.id);
                break;
        }
    }
    touchEvents_.swap(later);
}

void Input::beginFrame() {
    // The claimed press's release frame has passed: the mouse is the game's again.
    if (mouseClaimed_) {
        // Must come before the transitions below. In the frame that applies the release, held is
        // still true here, so the claim also hides that up edge; the next frame ends it.
        auto it = findIn(buttons_, kMouseLeft);
        if (it == buttons_.end() || !it->second.held) mouseClaimed_ = false;
    }
    // One real transition per button per frame: an idle button with press, release, press queued
    // reads down, up and down over three frames.
    for (auto& [n, b] : buttons_) {
        b.down = b.up = false;
        // Skip transitions that change nothing (a second press while held).
        while (!b.pending.empty() && b.pending.front() == b.held)
            b.pending.erase(b.pending.begin());
        if (!b.pending.empty()) {
            b.held = b.pending.front();
            b.pending.erase(b.pending.begin());
            (b.held ? b.down : b.up) = true;
        }
    }
    // What was gathered since the last beginFrame becomes this frame's motion, and the previous
    // frame's is discarded.
    deltas_.swap(deltasNext_);
    deltasNext_.clear();
    applyTouchEvents();
}

void Input::endFrame() {}

}  // namespace tq
