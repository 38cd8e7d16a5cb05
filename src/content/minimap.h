#pragma once
// The live minimap of a level: a top-down picture of its ground, water and
// trees, with the player (and which way he looks) and every animal still
// alive moved over it each frame. Predators show red, prey pale; the
// picture is dimmed by the level's light, the markers are not.

#include <cstddef>
#include <memory>
#include <vector>

#include "content/level_data.h"
#include "platform/engine/component.h"
#include "platform/engine/heightmap.h"
#include "platform/engine/image.h"
#include "platform/engine/ref.h"

namespace tq {
class Engine;
class GameObject;
class NpcRoster;
namespace ui {
class RectTransform;
}
}  // namespace tq

namespace tq::content {

// How the level's light colours the picture (1: noon's full colour).
Vec3 minimapTint(const LevelEntry& entry);

// The picture: `pixels` square, north (+z) up, in the level's light. Trees
// are the objects named "Pine", "Birch" or "DeadPine" under `place`.
std::shared_ptr<Image> minimapPicture(const LevelEntry& entry, const Heightmap& ground,
                                      const GameObject* place, int pixels);

class Minimap : public Component {
  public:
    float side = 160.f;      // canvas units of the square
    float worldSize = 160.f; // metres the square spans
    Vec2 worldMin{-80.f};    // world (x, z) at the picture's bottom-left
    Ref<GameObject> player;  // the body
    Ref<GameObject> view;    // the camera: its facing is the player's
    Ref<NpcRoster> roster;
    Ref<ui::RectTransform> you;
    std::vector<Ref<ui::RectTransform>> facing;  // dots ahead of `you`
    // One marker per animal slot, made as the roster grows.
    std::vector<Ref<GameObject>> markers;
    Ref<GameObject> markerParent;

    // Canvas position (from the square's top-left) of world point (x, z).
    Vec2 toMap(float x, float z) const;
    // Markers showing this frame (tests).
    std::size_t shownMarkers() const;

  protected:
    void lateUpdate() override;
};

// Builds the minimap under `parent` and returns it.
Minimap& buildMinimap(Engine& engine, GameObject& parent, const LevelEntry& entry,
                      const Heightmap& ground, const GameObject* place, float side);

}  // namespace tq::content
