#pragma once
// Binoculars: raised with B (or the touch button "Binoculars") and lowered
// the same way. While raised the view closes in 4 to 8 times (+ and -
// step the power), the weapon drops out of sight and cannot fire, but the
// weapon in hand stays the rack's current one, and a range finder reads
// the distance to what the view's centre rests on.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class WeaponRack;
namespace render {
class Camera;
}

class Binoculars : public Component {
  public:
    float minZoom = 4.f;  // magnification [Limit: >= 1]
    float maxZoom = 8.f;
    float zoom = 6.f;                  // now, within [minZoom, maxZoom]
    float normalFov = 65.f;            // the view's own field, degrees
    float rangeLimit = 600.f;          // metres the range finder reaches
    LayerMask rangeMask = kAllLayers;  // the scene sets it without the player's own body
    Ref<render::Camera> camera;        // the main camera when unset
    Ref<WeaponRack> rack;              // found on first use when unset
    Ref<GameObject> weapons;           // the weapons' holder, hidden while raised

    bool raised() const { return raised_; }
    void Toggle();
    // Metres to the point at the view's centre, or -1 when nothing is in
    // range; read whether raised or not (the scope shows it too).
    float range() const { return range_; }

  protected:
    void update() override;
    void lateUpdate() override;
    void onDisable() override;

  private:
    void showWeapons(bool shown);
    bool raised_ = false;
    float range_ = -1.f;
};

}  // namespace tq
