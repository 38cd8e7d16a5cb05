/*
 * Turns the canvas trees into a flat list of elements in draw order, which hit testing, pointer
 * routing and drawing then share. A layout also records the values it was made from, so a later
 * call can compare them and keep the result. Hit tests walk the list backwards and then climb the
 * object tree to find a handler; a pressed finger stays bound to that handler until it lifts.
 * Drawing walks forwards and reuses the last draw list while neither the layout nor a graphic has
 * changed.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_builder.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tq::ui {

UiSystem& UiSystem::of(Engine& engine) {
    return systemOf<UiSystem>(engine);
}

// At least 1 each way, so that safeRect can always leave a pixel and never gets a negative left or
// top.
void UiSystem::setScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void UiSystem::setSafeArea(Insets insets) {
    auto side = [](int v) { return std::max(0, v); };
    insets_ = {side(insets.left), side(insets.top), side(insets.right), side(insets.bottom)};
}

Rect UiSystem::safeRect() const {
    // Cut back from the right and bottom first so the left/top inset, the
    // usual notch, holds as long as it can.
    const int left = std::min(insets_.left, width_ - 1);
    // On a screen 100 high, insets of 80 at the top and 50 at the bottom keep top at 80 and give a
    // height of 1, since 100 - 80 - 50 is negative. A top inset of 150 is itself cut to 99.
    const int top = std::min(insets_.top, height_ - 1);
    const int w = std::max(1, width_ - left - insets_.right);
    const int h = std::max(1, height_ - top - insets_.bottom);
    return {Vec2(static_cast<float>(left), static_cast<float>(top)),
            Vec2(static_cast<float>(w), static_cast<float>(h))};
}

// --- layout ---------------------------------------------------------------------

void UiSystem::visit(GameObject& o, const Canvas& canvas, const Rect& parentUnits, float scale,
                     Vec4 tint, bool isRoot) {
    Watch w;
    Rect units = parentUnits;
    // A root takes the whole rect it is given, the safe area, and its own RectTransform is
    // ignored. Other objects without an enabled one take their parent's rect unchanged.
    if (!isRoot)
        if (const auto* rt = o.getComponent<RectTransform>(); rt && rt->enabled()) {
            units = rt->rectIn(parentUnits);
            w.rect = rt;
            w.anchorMin = rt->anchorMin;
            w.anchorMax = rt->anchorMax;
            w.pivot = rt->pivot;
            w.anchoredPosition = rt->anchoredPosition;
            w.sizeDelta = rt->sizeDelta;
        }
    // The watch keeps the button's own tint, which layoutHolds can compare directly; the running
    // product goes to the element and down to the children, so nested buttons multiply.
    if (const auto* b = o.getComponent<Button>(); b && b->enabled()) {
        w.button = b;
        w.tint = b->tint();
        tint *= w.tint;
    }
    if (isRoot) {
        w.canvas = &canvas;
        w.referenceResolution = canvas.referenceResolution;
        w.matchWidthOrHeight = canvas.matchWidthOrHeight;
        w.sortOrder = canvas.sortOrder;
    }
    // This object's graphics are pushed before any child is visited, so they form one unbroken run
    // in graphics_ that a start and a count describe.
    w.firstGraphic = graphics_.size();
    for (const auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get())) graphics_.push_back(g);
    }
    w.graphicCount = graphics_.size() - w.firstGraphic;
    // Pushed in step with watches_: buildDrawList pairs the two by index. Coming before the
    // children puts a parent earlier in the list, hence underneath them.
    elements_.push_back({&o, &canvas, units.scaled(scale), scale, tint});
    watches_.push_back(w);
    for (const Transform* ch : o.transform().children()) {
        GameObject& c = ch->gameObject();
        if (c.activeInHierarchy() && !c.destroyPending())
            visit(c, canvas, units, scale, tint, false);
    }
}

bool UiSystem::layoutHolds() const {
    // Must come before the loop: the watches hold raw pointers, which may be followed only while
    // the structure version matches.
    if (!laidOut_ || laidOutVersion_ != engine_.structureVersion() || laidOutWidth_ != width_ ||
        laidOutHeight_ != height_ || laidOutInsets_ != insets_)
        return false;
    // The hierarchy is as it was, so every watched component is still there.
    for (const Watch& w : watches_) {
        if (const RectTransform* r = w.rect)
            if (r->anchorMin != w.anchorMin || r->anchorMax != w.anchorMax || r->pivot != w.pivot ||
                r->anchoredPosition != w.anchoredPosition || r->sizeDelta != w.sizeDelta)
                return false;
        // Values are compared exactly, so while a button's tint is fading each step makes a new
        // layout.
        if (w.button && w.button->tint() != w.tint) return false;
        if (const Canvas* c = w.canvas)
            if (c->referenceResolution != w.referenceResolution ||
                c->matchWidthOrHeight != w.matchWidthOrHeight || c->sortOrder != w.sortOrder)
                return false;
    }
    return true;
}

bool UiSystem::refreshLayout() {
    if (layoutHolds()) return false;
    elements_.clear();
    watches_.clear();
    graphics_.clear();
    std::vector<Canvas*> roots;
    // Only a canvas with no other canvas above it is a root. A nested one is visited as an
    // ordinary object of the outer tree, with the outer scale; its own settings are neither used
    // nor watched.
    for (Canvas* c : engine_.findObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        const Transform* p = c->transform().parent();
        while (p && !p->gameObject().getComponent<Canvas>()) p = p->parent();
        if (!p) roots.push_back(c);
    }
    // Stable, so canvases with equal sortOrder keep the order in which the search returned them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    const Rect safe = safeRect();
    for (Canvas* c : roots) {
        // The safe rect is divided by the scale here and multiplied back in visit: 1280 pixels at
        // scale 2 are 640 canvas units.
        const float scale =
            c->scaleFor(static_cast<int>(safe.size.x), static_cast<int>(safe.size.y));
        visit(c->gameObject(), *c, {safe.min / scale, safe.size / scale}, scale, Vec4(1.f), true);
    }
    // buildDrawList compares this count with the one its list was made from, so it also notices
    // layouts that a hit test or a query made in between.
    ++layoutsMade_;
    laidOut_ = true;
    laidOutVersion_ = engine_.structureVersion();
    laidOutWidth_ = width_;
    laidOutHeight_ = height_;
    laidOutInsets_ = insets_;
    return true;
}

const std::vector<UiSystem::Element>& UiSystem::layout() {
    refreshLayout();
    return elements_;
}

// Empty for an object that is not in the current layout, such as a hidden one or one outside every
// root canvas.
std::optional<Rect> UiSystem::screenRect(const GameObject& object) {
    for (const Element& e : layout())
        if (e.object == &object) return e.pixels;
    return std::nullopt;
}

// --- hit testing ------------------------------------------------------------------

namespace {

// One enabled component is enough: a graphic with raycastTarget off does not catch, but a handler
// beside it on the same object still does.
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

// Climbs from the hit object to the nearest enabled handler, so a press on a button's picture
// reaches the button. When there is none the result is empty, and the search does not go on to
// widgets underneath: a plain panel that catches pointers blocks what it covers.
UiSystem::Handler UiSystem::handlerFor(GameObject* hit) const {
    for (GameObject* o = hit; o;
         o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        for (const auto& c : o->components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return {h, c.get(), o};
        }
        // Tested after the object's own components, so a handler on the canvas object itself is
        // still found.
        if (o->getComponent<Canvas>()) break;  // the widget tree ends at its canvas
    }
    return {};
}

// Only the nearest handler counts: if it is not a button, a button further up the tree is not
// returned.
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
    // If the object is not in the layout, the rect is empty and scale keeps the caller's value, 1.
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
            // Searches elements_ directly instead of calling hitTest, which could lay out again
            // between two touches of the same pass.
            GameObject* hit = nullptr;
            for (auto it = elements_.rbegin(); it != elements_.rend() && !hit; ++it)
                if (it->pixels.contains(t.position) && catchesPointers(*it->object))
                    hit = it->object;
            Handler h = handlerFor(hit);
            if (!h.handler) continue;
            // From here on the finger's events go to this component, even when the finger leaves
            // its rect.
            captures_[t.id] = Ref<Component>(h.component);
            ev.targetRect = rectOf(h.component, ev.scale);
            h.handler->pointerDown(ev);
            continue;
        }
        auto cap = captures_.find(t.id);
        // The finger came down where no handler was found, so the rest of its touch is ignored.
        if (cap == captures_.end()) continue;
        Component* c = cap->second.get();
        // A handler hidden meanwhile lets go; its onDisable forgets the press.
        if (!c || !c->isActiveAndEnabled()) {
            captures_.erase(cap);
            continue;
        }
        // Cannot be null: captures_ is filled only with components that handlerFor found through
        // this same cast.
        auto* h = dynamic_cast<PointerHandler*>(c);
        ev.targetRect = rectOf(c, ev.scale);
        if (t.phase == Touch::Phase::Ended) {
            // Released before the call, so no iterator into captures_ is in use while the
            // handler's code runs.
            captures_.erase(cap);
            h->pointerUp(ev);
        } else if (t.phase == Touch::Phase::Moved) {
            h->pointerDrag(ev);
        }
    }
}

void UiSystem::inputSampled(Engine&) {
    Input& in = engine_.input();
    for (const Touch& t : in.touches()) {
        // Only the frame in which the mouse goes down matters here. Claiming does not capture:
        // routePointers finds the handler again and binds it.
        if (t.id != Touch::kMouseFinger || t.phase != Touch::Phase::Began) continue;
        // Modal canvases and the widgets' order decide here as in routing.
        Handler h = handlerFor(hitTest(t.position));
        if (h.handler && h.handler->takesMouse()) in.claimMouse();
    }
}

void UiSystem::simulate(Engine&) { routePointers(); }

// --- drawing ------------------------------------------------------------------------

const DrawList& UiSystem::buildDrawList() {
    // Laid out again since the list was made (here or by pointer routing):
    // the list is stale.
    refreshLayout();
    bool same = listBuilt_ && listLayout_ == layoutsMade_;
    // Stops at the first changed graphic; a single change rebuilds the whole list.
    for (std::size_t i = 0; same && i < graphics_.size(); ++i) same = graphics_[i]->drawsAsBefore();
    if (same) return list_;
    list_.clear();
    // The full screen, not the safe area: element rects are already in screen pixels.
    list_.screenWidth = width_;
    list_.screenHeight = height_;
    DrawBuilder out(list_);
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const Element& e = elements_[i];
        const Watch& w = watches_[i];
        for (std::size_t k = 0; k < w.graphicCount; ++k)
            graphics_[w.firstGraphic + k]->draw(out, e.pixels, e.scale, e.tint);
    }
    listBuilt_ = true;
    listLayout_ = layoutsMade_;
    ++drawListsMade_;
    return list_;
}

void UiSystem::render(Engine&) { buildDrawList(); }

}  // namespace tq::ui
