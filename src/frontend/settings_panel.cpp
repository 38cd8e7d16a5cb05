/*
 * Offers the menu's settings as option buttons and keeps the settings, the store, the sound gains
 * and the button colours in step. The constructor exposes one operation per option of the row
 * table; a press runs choose, which changes the shared GameSettings, saves them, applies the gains
 * and recolours the buttons. Row names tie it together, so the table, valueOf, choose and the
 * scene's options must spell them alike. The control hand is the exception: it lives in the store
 * under a key of TouchControls.
 */
#include "frontend/settings_panel.h"

#include "frontend/touch_controls.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace tq {

namespace {
using Q = GameSettings::Quality;
}

// The table is built on the first call and kept, so references to it stay valid. Values are whole
// numbers, with gains and look factors in percent, so they can be compared exactly and be part of
// an operation's name.
const std::vector<SettingsPanel::Row>& SettingsPanel::rows() {
    static const std::vector<Row> kRows = {
        {"LookTouch", "LOOK (TOUCH)", {{50, "0.5"}, {100, "1"}, {150, "1.5"}, {200, "2"}}},
        {"LookMouse", "LOOK (MOUSE)", {{50, "0.5"}, {100, "1"}, {150, "1.5"}, {200, "2"}}},
        {"InvertLook", "INVERT LOOK", {{0, "OFF"}, {1, "ON"}}},
        {"Fov", "FIELD OF VIEW", {{55, "55"}, {65, "65"}, {75, "75"}, {85, "85"}}},
        {"FrameCap", "FRAME RATE", {{30, "30"}, {60, "60"}}},
        {"Quality", "GRAPHICS",
         {{static_cast<int>(Q::Auto), "AUTO"},
          {static_cast<int>(Q::Low), "LOW"},
          {static_cast<int>(Q::Medium), "MID"},
          {static_cast<int>(Q::High), "HIGH"}}},
        {"MasterGain", "VOLUME", {{25, "25%"}, {50, "50%"}, {75, "75%"}, {100, "100%"}}},
        {"MusicGain", "MUSIC", {{0, "0%"}, {25, "25%"}, {50, "50%"}, {100, "100%"}}},
        {"Vibration", "VIBRATION", {{0, "OFF"}, {1, "ON"}}},
        {"KillCamera", "KILL CAMERA", {{0, "OFF"}, {1, "ON"}}},
        {"LeftHanded", "CONTROLS", {{0, "RIGHT"}, {1, "LEFT"}}},
    };
    return kRows;
}

// Row "Fov" with value 65 gives "SetFov65". Scene buttons call the operation by this name, so
// renaming a row breaks its buttons.
std::string SettingsPanel::operationFor(std::string_view row, int value) {
    return "Set" + std::string(row) + std::to_string(value);
}

SettingsPanel::SettingsPanel() {
    for (const Row& r : rows())
        for (const auto& [value, caption] : r.options) {
            // The lambda needs its own copies, since it runs long after the loop's bindings are
            // gone.
            const std::string row = r.name;
            const int v = value;
            expose(operationFor(row, v), [this, row, v] { choose(row, v); });
        }
    expose("ResetTouchLayout", [this] { ResetTouchLayout(); });
}

// Adding 0.5 before the cut keeps float error from losing a step: 0.7499 gives 75.49 and so 75. A
// value between the options, such as 120 for a look factor of 1.2, matches no button and leaves
// the whole row in the other colour.
int SettingsPanel::valueOf(const GameSettings& s, std::string_view row) {
    auto pct = [](float f) { return static_cast<int>(f * 100.f + 0.5f); };
    if (row == "LookTouch") return pct(s.lookTouch);
    if (row == "LookMouse") return pct(s.lookMouse);
    if (row == "InvertLook") return s.invertLook ? 1 : 0;
    if (row == "Fov") return static_cast<int>(s.fov + 0.5f);
    if (row == "FrameCap") return s.frameCap;
    if (row == "Quality") return static_cast<int>(s.quality);
    if (row == "MasterGain") return pct(s.masterGain);
    if (row == "MusicGain") return pct(s.musicGain);
    if (row == "Vibration") return s.vibration ? 1 : 0;
    if (row == "KillCamera") return s.killCamera ? 1 : 0;
    // "LeftHanded" also ends up here, which is why refresh reads that row from the store itself.
    return 0;
}

// Reverses valueOf, so 150 becomes a look factor of 1.5. The two must change together, or a press
// would light the wrong button.
void SettingsPanel::choose(std::string_view row, int v) {
    GameSettings& s = GameSettings::current();
    const float f = static_cast<float>(v);
    if (row == "LookTouch") s.lookTouch = f / 100.f;
    if (row == "LookMouse") s.lookMouse = f / 100.f;
    if (row == "InvertLook") s.invertLook = v == 1;
    if (row == "Fov") s.fov = f;
    if (row == "FrameCap") s.frameCap = v;
    if (row == "Quality") s.quality = static_cast<Q>(v);
    if (row == "MasterGain") s.masterGain = f / 100.f;
    if (row == "MusicGain") s.musicGain = f / 100.f;
    if (row == "Vibration") s.vibration = v == 1;
    if (row == "KillCamera") s.killCamera = v == 1;
    if (row == "LeftHanded") store().setInt(TouchControls::kLeftHandedKey, v);
    s.save(store());
    applyAudio(engine(), s);
    // Comes last because the colours are read back from the values just set.
    refresh();
}

// Touches the store only; a TouchControls takes the stored layout up when its reload runs.
void SettingsPanel::ResetTouchLayout() {
    store().setString(TouchControls::kLayoutKey, "");
    log().info("touch layout reset to the defaults");
}

void SettingsPanel::applyAudio(Engine& engine, const GameSettings& s) {
    audio::AudioSystem& a = audio::AudioSystem::of(engine);
    a.setMasterGain(s.masterGain);
    a.setMusicGain(s.musicGain);
}

void SettingsPanel::onCreate() { refresh(); }

void SettingsPanel::refresh() {
    const GameSettings& s = GameSettings::current();
    for (const Option& o : options) {
        // Any value other than 0 counts as left-handed, as it does in TouchControls::reload.
        const int now = o.row == "LeftHanded" ? (store().getInt(TouchControls::kLeftHandedKey, 0) != 0 ? 1 : 0)
                                              : valueOf(s, o.row);
        if (ui::Button* b = o.button.get())
            if (auto* img = b->gameObject().getComponent<ui::Image>())
                img->color = o.value == now ? chosenColor : otherColor;
    }
}

// Checked in each frame because the sound buttons are greyed elsewhere, with no call to this
// panel.
void SettingsPanel::lateUpdate() {
    // The greyed sound button is the setting in force: it gets the mark.
    auto mark = [](GameObject* m, const ui::Button* b) {
        // An unset button counts as not greyed, so its mark is hidden.
        const bool on = b && !b->interactable;
        if (m && m->activeSelf() != on) m->setActive(on);
    };
    mark(soundOnMark.get(), soundOn.get());
    mark(soundOffMark.get(), soundOff.get());
}

}  // namespace tq
