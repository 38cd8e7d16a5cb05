#pragma once
// The player's weapons, in a fixed order the weapon screen's stored
// "WeaponNo" indexes (kit::kWeaponTable in arm_player.h lists what sits at
// each position). At creation the rack takes the stored position (outside
// 0..8: position 0, with one log line), selects it, and gives every weapon
// of the list full ammunition.
//
// Switching: the selection sequence lowers the weapon in hand, shows the new
// one and stamps switchTime; the new weapon fires once its ready time has
// passed since then.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class InputMapper;
class PlayerVitals;
class WeaponState;

class WeaponRack : public Component {
public:
    static constexpr int kWeaponCount = 9;

    // Weapons by position (found among the children at creation when empty).
    std::vector<Ref<WeaponState>> weapons;
    int currentWeapon = 0;
    Ref<WeaponState> currentWeaponState;
    double switchTime = -16.0;  // game time of the last switch
    float switchDuration = 0.3f;  // seconds the weapon in hand takes to lower
    bool switching = false;
    // A grenade or other off-hand throw under way (the camera waits for it).
    bool offhandThrowActive = false;
    // Extra view angles (pitch, 0, roll) the camera adds: the recoil kick
    // settling back.
    Vec3 cameraAnglesAnim{0.f};

    // The player this rack belongs to (its input, its vitals).
    Ref<GameObject> playerObj;
    Ref<InputMapper> inputMapper;
    Ref<PlayerVitals> vitals;
    LayerMask rayMask;

    WeaponRack();

    // The selection sequence; does nothing for a position that is not carried.
    Sequence SelectWeapon(int index);
    // Starts the selection sequence (unless that weapon is already in hand).
    void selectWeapon(int index);
    // The stored "WeaponNo", 0 when outside the list (logged once per rack).
    int storedWeaponNo();
    // True when the weapon at `index` is carried (free, or bought in the shop).
    bool carries(int index) const;
    // The next carried weapon after the one in hand (direction +1 or -1);
    // the one in hand when no other is carried.
    int nextCarried(int direction) const;

protected:
    void onCreate() override;
    void update() override;

private:
    void handleSelectionInput();
};

}  // namespace tq
