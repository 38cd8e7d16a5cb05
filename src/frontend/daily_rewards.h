#pragma once
// The seven-day reward calendar on the menu's object: a claim every 24 hours
// of the local clock, 100 to 700 coins, then the cycle starts over.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/engine/ref.h"

namespace tq {
namespace ui {
class Image;
class Text;
}  // namespace ui

// The reward pop-up and the calendar's close buttons.
class RewardPanel : public Component {
  public:
    Ref<GameObject> Rewardpan;
    Ref<GameObject> DailyRewards;  // the calendar panel it closes

    RewardPanel();
    void Show();
    void Hide();
    void Setoff();
};

class DailyRewards : public Component {
  public:
    static constexpr int kDays = 7;
    static constexpr std::int32_t kRewardStep = 100;  // coins: day d pays d x 100
    static constexpr double kPopUpDelay = 1.0;        // game seconds

    static constexpr const char* kDue = "CLAIM REWARD NOW";
    static constexpr const char* kLongDue = "CLAIM REWARD NOW !!! ";
    static constexpr const char* kWaiting = "COME BACK TOMMOROW FOR REWARD";

    Ref<GameObject> DailyRewardPanel;
    Ref<GameObject> claimButton;
    std::vector<Ref<GameObject>> checkmarks;  // kDays entries
    std::vector<Ref<GameObject>> glow;        // kDays entries
    Ref<RewardPanel> rewardPanel;
    Ref<ui::Image> rewardImg;
    Ref<ui::Text> rewardText;
    std::shared_ptr<const Image> goldimg;
    Ref<ui::Text> bonusStatus;
    Ref<ui::Text> rewardTitle;

    DailyRewards();
    void ClaimButton();
    void calloff();
    void DayCheck();

  protected:
    void onCreate() override;
    void update() override;

  private:
    void setStatus(const char* text);
    static bool shown(const Ref<GameObject>& o);
};

}  // namespace tq
