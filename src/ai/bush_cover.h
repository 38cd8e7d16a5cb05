#pragma once
// What a level's bushes hide: the hunt's senses look through them at the
// hunter. The level's builder fills one per place; it stops nothing.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

// The foliage of a level's bushes, each an upright ellipsoid, in a grid over
// the ground so that a line's test visits only the cells it crosses. Filled
// by the level's builder; the grid is made on the first query after a bush
// is added, so play itself allocates nothing.
class BushCover : public Component {
  public:
    float cellSize = 4.f;  // metres

    // A bush standing at `foot` (its model's origin): foliage `radius`
    // metres round, `height` metres tall.
    void addBush(const Vec3& foot, float radius, float height);
    std::size_t bushes() const { return bushes_.size(); }
    // How many bushes' foliage the segment from `a` to `b` passes through.
    int bushesBetween(const Vec3& a, const Vec3& b) const;

  protected:
    void onStart() override;  // hands itself to the scene's senses

  private:
    struct Bush {
        Vec3 centre;
        float radius, halfHeight;
    };
    void index() const;

    std::vector<Bush> bushes_;
    // Cell (x, z) holds cellBush_[cellStart_[k] .. cellStart_[k + 1]).
    mutable std::vector<std::uint32_t> cellStart_, cellBush_;
    mutable std::vector<std::uint32_t> seen_;  // per bush: the last query that counted it
    mutable std::uint32_t query_ = 0;
    mutable bool indexed_ = false;
    mutable Vec2 origin_{0.f};
    mutable float cell_ = 4.f;
    mutable int cellsX_ = 0, cellsZ_ = 0;
};

}  // namespace tq
