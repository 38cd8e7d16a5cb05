#pragma once
// A wounded animal's blood on the ground: a mark every few metres along
// wherever it goes, closer together the worse the wound, each fading and
// shrinking away over a few minutes. The marks share one mesh and one look
// but for their colour, so the renderer draws them all in one instanced
// call; they are made once and reused oldest first.

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {
class HuntProfile;
class HuntSenses;
namespace render {
class Material;
}
}  // namespace tq

namespace tq::content {

class BloodTrail : public Component {
  public:
    int capacity = 400;          // marks on the ground at most [Limit: > 0]
    float fadeSeconds = 180.f;   // game seconds a mark takes to fade away
    float sparseSpacing = 2.5f;  // metres between marks of a slight wound
    float denseSpacing = 0.6f;   // of a mortal one
    Ref<HuntSenses> senses;      // found on first use when unset

    // Marks now on the ground (not yet faded).
    int liveMarks() const;
    // Where mark `i` lies and when it fell (game seconds); for tests.
    Vec3 markPosition(int i) const;
    int marksMade() const { return made_; }
    // Drops one mark at `at` (world metres, on the ground).
    void drop(const Vec3& at);

  protected:
    void onCreate() override;
    void update() override;

  private:
    struct Mark {
        Ref<GameObject> object;
        std::shared_ptr<render::Material> paint;
        double at = -1e9;
        float size = 1.f;
        bool live = false;  // on the ground (else parked out of sight)
    };
    struct Follow {
        Ref<HuntProfile> animal;
        Vec3 last{0.f};
        int hits = 0;
    };
    void fade(double now);
    std::vector<Mark> marks_;
    std::array<Follow, 32> follows_{};
    int next_ = 0;
    int made_ = 0;
};

}  // namespace tq::content
