#pragma once
// The start-up loading screen: counts to 100 in 8 game seconds, spins its
// mark, then loads the scene `Scene`. Until the privacy notice is accepted
// it shows the notice and holds game time at 0.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {
namespace ui {
class Text;
}

class LoadingScript : public Component {
  public:
    static constexpr float kRate = 100.f * 0.125f;     // percent a game second
    static constexpr float kSpinSpeed = 50.f;          // degrees a game second, about world z

    Ref<GameObject> LoadingMenu;
    Ref<ui::Text> loadingPercent;
    Ref<GameObject> Spinner;
    Ref<GameObject> anouncement;
    std::string Scene;  // loaded when the count reaches 100

    float progress() const { return loadpercent; }

  protected:
    void onStart() override;
    void update() override;

  private:
    float loadpercent = 0.f;
    bool loadAsked_ = false;
};

// The privacy notice's buttons.
class outcheck : public Component {
  public:
    Ref<GameObject> policyanouncement;
    std::string policyUrl;  // the privacy page, a setting of the scene

    outcheck();
    void accept();
    void policy();
};

}  // namespace tq
