#include "platform/engine/input.h"

#include <algorithm>

namespace tq {

namespace {
template <class Map>
auto findIn(const Map& m, std::string_view k) {
    return m.find(std::string(k));
}
}  // namespace

float Input::axis(std::string_view name) const {
    float v = 0.f;
    if (auto it = findIn(axes_, name); it != axes_.end()) {
        for (const auto& [src, val] : it->second) v += val;
        v = std::clamp(v, -1.f, 1.f);
    }
    if (auto it = findIn(deltas_, name); it != deltas_.end()) v += it->second;
    return v;
}

bool Input::button(std::string_view name) const {
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.held;
}

bool Input::buttonDown(std::string_view name) const {
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.down;
}

bool Input::buttonUp(std::string_view name) const {
    auto it = findIn(buttons_, name);
    return it != buttons_.end() && it->second.up;
}

void Input::setAxis(std::string_view name, float value, std::string_view source) {
    axes_[std::string(name)][std::string(source)] = value;
}

void Input::addAxisDelta(std::string_view name, float delta) {
    deltasNext_[std::string(name)] += delta;
}

void Input::press(std::string_view name) { buttons_[std::string(name)].pending.push_back(true); }
void Input::release(std::string_view name) { buttons_[std::string(name)].pending.push_back(false); }

void Input::clear() {
    for (auto& [n, b] : buttons_) {
        if (b.held) b.pending.push_back(false);
    }
    axes_.clear();
    deltasNext_.clear();
}

void Input::beginFrame() {
    for (auto& [n, b] : buttons_) {
        b.down = b.up = false;
        // Skip transitions that change nothing (a second press while held).
        while (!b.pending.empty() && b.pending.front() == b.held) b.pending.erase(b.pending.begin());
        if (!b.pending.empty()) {
            b.held = b.pending.front();
            b.pending.erase(b.pending.begin());
            (b.held ? b.down : b.up) = true;
        }
    }
    deltas_.swap(deltasNext_);
    deltasNext_.clear();
}

void Input::endFrame() {}

}  // namespace tq
