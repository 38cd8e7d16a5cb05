#pragma once
// The auto-fire toggle of a mission. The kit's automatic fire asks it
// through the hook installed by installGameHooks().

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class GameObject;

class FireModeSettings : public Component {
  public:
    // The one created last; null once it is gone.
    static FireModeSettings* instance;

    bool Firebool = false;        // auto-fire on; the scene gives the start value
    Ref<GameObject> AutoFireOn;   // shown while off: switches it on
    Ref<GameObject> AutoFireOff;  // shown while on: switches it off

    FireModeSettings();
    void SetOn();
    void SetOff();

    // Points the kit's auto-fire hook at the live toggle.
    static void installGameHooks();

  protected:
    void onCreate() override;
    void onDestroy() override;

  private:
    void show();
};

}  // namespace tq
