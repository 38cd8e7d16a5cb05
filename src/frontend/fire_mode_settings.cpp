/*
 * Holds one auto-fire flag and shows the button that would change it; the kit's hook looks up the
 * instance at each call, answering false without one.
 */
#include "frontend/fire_mode_settings.h"

#include "platform/engine/game_object.h"
#include "platform/kit/kit_hooks.h"

namespace tq {

FireModeSettings* FireModeSettings::instance = nullptr;

FireModeSettings::FireModeSettings() {
    expose("SetOn", [this] { SetOn(); });
    expose("SetOff", [this] { SetOff(); });
}

void FireModeSettings::installGameHooks() {
    kit::hooks().autoFireOn = [] { return instance && instance->Firebool; };
}

void FireModeSettings::onCreate() {
    instance = this;
    show();
}

void FireModeSettings::onDestroy() {
    // An older toggle destroyed late must not clear a newer one's registration.
    if (instance == this) instance = nullptr;
}

void FireModeSettings::show() {
    setShown(AutoFireOn, !Firebool);
    setShown(AutoFireOff, Firebool);
}

void FireModeSettings::SetOn() {
    Firebool = true;
    show();
}

void FireModeSettings::SetOff() {
    Firebool = false;
    show();
}

}  // namespace tq
