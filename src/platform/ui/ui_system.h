#pragma once
// The widget system: lays out every canvas for the screen, routes pointers
// (mouse and fingers) to the widget they land on, and builds the frame's
// DrawList for the renderer in the render phase.
//
// Draw order is canvas sortOrder, then each canvas's tree depth first
// (parents under children, earlier siblings under later ones); hit testing
// walks the same order backwards, so what is drawn on top catches first.
//
// Every root canvas lays out in the safe area (the screen less a phone's
// notch or rounded corners), scaled from the safe size; the 3D view under it
// keeps the whole screen.
//
// The layout is kept until the hierarchy (Engine::structureVersion), the
// screen size, the safe area, a canvas's settings, a widget's rect or a button's look
// changes; the draw list is kept until the layout or a graphic changes.
// Pointers are routed with the layout as it stands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/system.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect.h"

namespace tq {
class Component;
class GameObject;
}  // namespace tq

namespace tq::ui {

class Button;
class Canvas;
class Graphic;
class RectTransform;

class UiSystem : public System, public DrawListSource {
  public:
    // Runs after the scene's late updates and before the renderer.
    static constexpr int kSystemOrder = systemOrder::kUi;
    // The renderer finds the widgets' draw list under this name too.
    using AlsoProvides = DrawListSource;

    explicit UiSystem(Engine& engine) : engine_(engine) {}
    // The engine's widget system, created and registered on first use.
    static UiSystem& of(Engine& engine);

    // Screen (window drawable) size in pixels; 1280x720 until told.
    void setScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    // Screen pixels kept clear of widgets on each side (a notch, rounded
    // corners). Insets that would leave no room are cut back so that at
    // least one pixel each way stays.
    struct Insets {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Insets&) const = default;
    };
    void setSafeArea(Insets insets);
    Insets safeArea() const { return insets_; }
    // The screen's pixels per inch (touch controls are sized in millimetres);
    // 160 until told. Values outside [40, 1200] are refused.
    void setDpi(float dpi) {
        if (dpi >= 40.f && dpi <= 1200.f) dpi_ = dpi;
    }
    float dpi() const { return dpi_; }
    // Where the canvases lay out now, screen pixels.
    Rect safeRect() const;

    // The list built in this frame's render phase.
    const DrawList& drawList() const override { return list_; }
    // Builds it now from the current scene (the render phase calls this).
    const DrawList& buildDrawList();

    struct Element {
        GameObject* object = nullptr;
        const Canvas* canvas = nullptr;
        Rect pixels;        // on the screen
        float scale = 1.f;  // screen pixels per canvas unit
        Vec4 tint{1.f};     // from the nearest button above (or on) the object
    };
    // Every shown widget object in draw order, laid out now.
    const std::vector<Element>& layout();
    // Rect of a shown object under a canvas, screen pixels.
    std::optional<Rect> screenRect(const GameObject& object);
    // Top-most shown object that catches pointers at `p` (screen pixels):
    // a raycast-target graphic or a pointer handler. Null over nothing.
    GameObject* hitTest(Vec2 p);
    // The button a click at `p` would press: the handler under the top-most
    // hit, when that is an interactable button. Null otherwise.
    Button* buttonAt(Vec2 p);

    // Layouts and draw lists made so far (diagnostics, tests).
    std::uint64_t layoutsMade() const { return layoutsMade_; }
    std::uint64_t drawListsMade() const { return drawListsMade_; }

    // A mouse press landing on a widget that takes it is claimed before the
    // game reads the frame's input.
    void inputSampled(Engine&) override;
    void simulate(Engine&) override;
    void render(Engine&) override;
    void sceneUnloading(Engine&) override { captures_.clear(); }

  private:
    struct Handler {
        PointerHandler* handler = nullptr;
        Component* component = nullptr;
        GameObject* object = nullptr;
    };
    // What a layout was made from, to tell when it no longer holds.
    struct Watch {
        const RectTransform* rect = nullptr;  // with its fields as laid out
        Vec2 anchorMin{0.f}, anchorMax{0.f}, pivot{0.f}, anchoredPosition{0.f}, sizeDelta{0.f};
        const Button* button = nullptr;  // with its tint as laid out
        Vec4 tint{1.f};
        const Canvas* canvas = nullptr;  // roots: with their settings as laid out
        Vec2 referenceResolution{0.f};
        float matchWidthOrHeight = 0.f;
        int sortOrder = 0;
        std::size_t firstGraphic = 0;  // this element's enabled graphics in graphics_
        std::size_t graphicCount = 0;
    };

    Handler handlerFor(GameObject* hit) const;
    void visit(GameObject& o, const Canvas& canvas, const Rect& parentUnits, float scale, Vec4 tint,
               bool isRoot);
    bool layoutHolds() const;
    // Lays out again unless the last layout holds; true when it did.
    bool refreshLayout();
    void routePointers();

    Engine& engine_;
    int width_ = 1280;
    int height_ = 720;
    Insets insets_;
    float dpi_ = 160.f;
    DrawList list_;
    std::vector<Element> elements_;
    std::vector<Watch> watches_;  // one per element
    std::vector<Graphic*> graphics_;
    std::uint64_t layoutsMade_ = 0;
    std::uint64_t drawListsMade_ = 0;
    std::uint64_t listLayout_ = 0;  // the layout the list was made from
    bool laidOut_ = false;
    bool listBuilt_ = false;
    std::uint64_t laidOutVersion_ = 0;
    int laidOutWidth_ = 0;
    int laidOutHeight_ = 0;
    Insets laidOutInsets_;
    std::unordered_map<int, Ref<Component>> captures_;  // finger id -> handler holding it
};

}  // namespace tq::ui
