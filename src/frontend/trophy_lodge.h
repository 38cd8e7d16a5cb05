#pragma once
// The trophy lodge: a screen from the menu with a record per species (kills,
// the longest clean shot, the best zone a kill was made in) and the stars of
// each level (won, every kill clean, no shot missed), read from the store
// when the screen is made. Its door on the menu opens it; BACK goes home.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

namespace ui {
class Image;
class Text;
}  // namespace ui

inline constexpr std::string_view kLodgeScene = "Lodge";
inline constexpr int kLodgeBuildIndex = 6;

class TrophyLodge : public Component {
  public:
    struct Row {
        std::string species;  // the table name, "deer"
        std::string title;    // as shown, "Deer"
        Ref<ui::Text> count, longest, zone;
    };
    std::vector<Row> rows;
    using Stars = std::array<Ref<ui::Image>, 3>;  // lit gold when earned
    std::vector<Stars> levelStars;                // entry i: level i + 1
    Stars survivalStars;

    // Reads every record again and fills the texts and stars.
    void refresh();
    // Stars lit on the level (0..3), as last refreshed; entry i: level i + 1.
    const std::vector<int>& starsShown() const { return shown_; }

  private:
    static void light(Stars& stars, int count);
    std::vector<int> shown_;

  public:
  protected:
    void onCreate() override;
};

// On the menu: loads the lodge.
class LodgeDoor : public Component {
  protected:
    void onCreate() override;
};

}  // namespace tq
