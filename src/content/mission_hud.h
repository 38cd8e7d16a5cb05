#pragma once
// The player's heads-up display in a mission: hit points, ammunition, the
// hit flash, the scope and the use prompt, refreshed every frame from the
// kit's components.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {
class AimZoom;
class GameObject;
class MissionFlow;
class PlayerVitals;
class WeaponRack;
namespace ui {
class Text;
}
}  // namespace tq

namespace tq::content {

class MissionHud : public Component {
  public:
    Ref<PlayerVitals> vitals;
    Ref<WeaponRack> rack;
    Ref<AimZoom> aimZoom;
    Ref<ui::Text> hpText;
    Ref<ui::Text> ammoText;
    Ref<ui::Text> weaponText;
    Ref<GameObject> hitFlash;
    Ref<GameObject> scope;  // holds the Lens and the masks either side of it
    Ref<ui::Text> zoomText;
    Ref<GameObject> crosshair;
    Ref<GameObject> usePrompt;
    // Escape (or the gamepad's Start) pauses and resumes, as the pause and
    // resume buttons do.
    Ref<MissionFlow> flow;

  protected:
    void lateUpdate() override;

  private:
    void fitScope();
};

}  // namespace tq::content
