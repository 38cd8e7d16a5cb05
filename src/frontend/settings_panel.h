#pragma once
// The menu's settings beyond sound: one row of option buttons per setting,
// the chosen option drawn as chosen (gold, the others slate). A press writes
// the setting at once, applies what applies in the menu (the gains) and
// updates the process's settings for the next mission. The sound buttons
// keep their own greyed state; this panel adds a mark under the greyed one.

#include <string>
#include <string_view>
#include <vector>

#include "frontend/game_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class GameObject;
namespace ui {
class Button;
}

class SettingsPanel : public Component {
  public:
    struct Row {
        const char* name;     // the operation's stem: "SetFov65"
        const char* caption;  // shown left of the options
        std::vector<std::pair<int, const char*>> options;  // value, caption
    };
    // Every row, in the order shown.
    static const std::vector<Row>& rows();
    static std::string operationFor(std::string_view row, int value);

    struct Option {
        std::string row;
        int value = 0;
        Ref<ui::Button> button;
    };
    std::vector<Option> options;  // bound by the scene
    Ref<ui::Button> soundOn, soundOff;
    Ref<GameObject> soundOnMark, soundOffMark;
    Vec4 chosenColor{0.98f, 0.76f, 0.22f, 1.f};
    Vec4 otherColor{0.30f, 0.38f, 0.42f, 1.f};

    SettingsPanel();
    // The row's value now.
    static int valueOf(const GameSettings& s, std::string_view row);
    // Writes, saves and applies one setting.
    void choose(std::string_view row, int value);
    void ResetTouchLayout();
    // Gains to the sound system (also at start-up).
    static void applyAudio(Engine& engine, const GameSettings& s);

  protected:
    void onCreate() override;
    void lateUpdate() override;

  private:
    void refresh();
};

}  // namespace tq
