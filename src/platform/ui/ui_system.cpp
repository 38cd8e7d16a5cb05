#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_builder.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tq::ui {

UiSystem& UiSystem::of(Engine& engine) {
    if (auto* s = engine.service<UiSystem>()) return *s;
    auto s = std::make_shared<UiSystem>(engine);
    engine.provide<UiSystem>(s);
    engine.provide<DrawListSource>(s);
    engine.addSystem(s, kOrder);
    return *s;
}

void UiSystem::setScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// --- layout ---------------------------------------------------------------------

void UiSystem::visit(GameObject& o, const Canvas& canvas, const Rect& parentUnits, float scale,
                     Vec4 tint, bool isRoot) {
    Rect units = parentUnits;
    if (!isRoot)
        if (const auto* rt = o.getComponent<RectTransform>(); rt && rt->enabled())
            units = rt->rectIn(parentUnits);
    if (const auto* b = o.getComponent<Button>(); b && b->enabled()) tint *= b->tint();
    elements_.push_back({&o, &canvas, units.scaled(scale), scale, tint});
    for (const Transform* ch : o.transform().children()) {
        GameObject& c = ch->gameObject();
        if (c.activeInHierarchy() && !c.destroyPending())
            visit(c, canvas, units, scale, tint, false);
    }
}

const std::vector<UiSystem::Element>& UiSystem::layout() {
    elements_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : engine_.findObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        const Transform* p = c->transform().parent();
        while (p && !p->gameObject().getComponent<Canvas>()) p = p->parent();
        if (!p) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* c : roots) {
        const float scale = c->scaleFor(width_, height_);
        const Rect screen{Vec2(0.f),
                          Vec2(static_cast<float>(width_), static_cast<float>(height_)) / scale};
        visit(c->gameObject(), *c, screen, scale, Vec4(1.f), true);
    }
    return elements_;
}

std::optional<Rect> UiSystem::screenRect(const GameObject& object) {
    for (const Element& e : layout())
        if (e.object == &object) return e.pixels;
    return std::nullopt;
}

// --- hit testing ------------------------------------------------------------------

namespace {

bool catchesPointers(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
        if (dynamic_cast<const PointerHandler*>(c.get())) return true;
    }
    return false;
}

}  // namespace

GameObject* UiSystem::hitTest(Vec2 p) {
    layout();
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        if (it->pixels.contains(p) && catchesPointers(*it->object)) return it->object;
    return nullptr;
}

UiSystem::Handler UiSystem::handlerFor(GameObject* hit) const {
    for (GameObject* o = hit; o;
         o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        for (const auto& c : o->components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return {h, c.get(), o};
        }
        if (o->getComponent<Canvas>()) break;  // the widget tree ends at its canvas
    }
    return {};
}

Button* UiSystem::buttonAt(Vec2 p) {
    Handler h = handlerFor(hitTest(p));
    auto* b = dynamic_cast<Button*>(h.component);
    return b && b->interactable ? b : nullptr;
}

// --- pointers -----------------------------------------------------------------------

void UiSystem::routePointers() {
    const std::vector<Touch>& touches = engine_.input().touches();
    if (touches.empty() && captures_.empty()) return;
    layout();
    auto rectOf = [&](const Component* c, float& scale) {
        for (const Element& e : elements_)
            if (e.object == &c->gameObject()) {
                scale = e.scale;
                return e.pixels;
            }
        return Rect{};
    };
    for (const Touch& t : touches) {
        PointerEvent ev{t.id, t.position, t.delta, {}, 1.f};
        if (t.phase == Touch::Phase::Began) {
            GameObject* hit = nullptr;
            for (auto it = elements_.rbegin(); it != elements_.rend() && !hit; ++it)
                if (it->pixels.contains(t.position) && catchesPointers(*it->object))
                    hit = it->object;
            Handler h = handlerFor(hit);
            if (!h.handler) continue;
            captures_[t.id] = Ref<Component>(h.component);
            ev.targetRect = rectOf(h.component, ev.scale);
            h.handler->pointerDown(ev);
            continue;
        }
        auto cap = captures_.find(t.id);
        if (cap == captures_.end()) continue;
        Component* c = cap->second.get();
        // A handler hidden meanwhile lets go; its onDisable forgets the press.
        if (!c || !c->isActiveAndEnabled()) {
            captures_.erase(cap);
            continue;
        }
        auto* h = dynamic_cast<PointerHandler*>(c);
        ev.targetRect = rectOf(c, ev.scale);
        if (t.phase == Touch::Phase::Ended) {
            captures_.erase(cap);
            h->pointerUp(ev);
        } else if (t.phase == Touch::Phase::Moved) {
            h->pointerDrag(ev);
        }
    }
}

void UiSystem::simulate(Engine&) { routePointers(); }

// --- drawing ------------------------------------------------------------------------

const DrawList& UiSystem::buildDrawList() {
    list_.clear();
    list_.screenWidth = width_;
    list_.screenHeight = height_;
    DrawBuilder out(list_);
    for (const Element& e : layout()) {
        for (const auto& c : e.object->components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get())) g->draw(out, e.pixels, e.scale, e.tint);
        }
    }
    return list_;
}

void UiSystem::render(Engine&) { buildDrawList(); }

}  // namespace tq::ui
