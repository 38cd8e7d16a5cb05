/*
 * Counts how many bushes' foliage lies across a line, which the senses use to shorten an animal's
 * view. addBush() stores an ellipsoid and marks the grid stale, the next bushesBetween() has
 * index() rebuild it, and the query then walks the grid's cells and runs the exact test in
 * crosses() on the bushes listed there. Queries are const yet write the shared marks and grid, so
 * two must not run at once on one object.
 */
#include "ai/bush_cover.h"

#include <algorithm>
#include <cmath>

#include "ai/hunt_senses.h"
#include "platform/engine/engine.h"

namespace tq {

namespace {

// The grid's side at most, in cells: a larger level gets larger cells.
constexpr int kMaxCells = 256;

// True when the segment a-b enters the upright ellipsoid round `centre`.
bool crosses(const Vec3& a, const Vec3& b, const Vec3& centre, float radius, float halfHeight) {
    // Scaling turns the ellipsoid into a unit sphere at the origin. With radius 2, a point 1 m to
    // the side lands at 0.5, inside; one exactly on the surface does not count.
    const Vec3 scale(1.f / radius, 1.f / halfHeight, 1.f / radius);
    const Vec3 u = (a - centre) * scale;
    const Vec3 d = (b - a) * scale;
    const float dd = glm::dot(d, d);
    // The clamp keeps the nearest point on the segment; a segment of almost no length tests `a`
    // alone instead of dividing by zero.
    const float t = dd > 1e-12f ? std::clamp(-glm::dot(u, d) / dd, 0.f, 1.f) : 0.f;
    const Vec3 closest = u + d * t;
    return glm::dot(closest, closest) < 1.f;
}

}  // namespace

void BushCover::addBush(const Vec3& foot, float radius, float height) {
    // Written as negations so that NaN is refused too; crosses() divides by both sizes.
    if (!(radius > 0.f) || !(height > 0.f)) return;
    bushes_.push_back({foot + Vec3(0.f, height * 0.5f, 0.f), radius, height * 0.5f});
    indexed_ = false;
}

void BushCover::onStart() {
    // HuntSenses::onStart() looks for a cover as well, so either may start first. A cover already
    // linked is kept.
    if (HuntSenses* senses = engine().findObjectOfType<HuntSenses>(); senses && !senses->cover)
        senses->cover = this;
}

void BushCover::index() const {
    if (indexed_) return;
    indexed_ = true;
    cellStart_.clear();
    cellBush_.clear();
    seen_.assign(bushes_.size(), 0u);
    query_ = 0;
    cellsX_ = cellsZ_ = 0;
    if (bushes_.empty()) return;
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Bush& b : bushes_) {
        lo = glm::min(lo, Vec2(b.centre.x - b.radius, b.centre.z - b.radius));
        hi = glm::max(hi, Vec2(b.centre.x + b.radius, b.centre.z + b.radius));
    }
    const float side = std::max(hi.x - lo.x, hi.y - lo.y);
    // Dividing by 255 leaves room for the + 1 below: a 2040 m side gets 8 m cells, 255 + 1 = 256
    // of them.
    cell_ = std::max(cellSize, side / static_cast<float>(kMaxCells - 1));
    origin_ = lo;
    cellsX_ = static_cast<int>((hi.x - lo.x) / cell_) + 1;
    cellsZ_ = static_cast<int>((hi.y - lo.y) / cell_) + 1;
    // Each bush goes in every cell its footprint's square touches.
    auto cellsOf = [&](const Bush& b, auto&& visit) {
        const int x0 = static_cast<int>((b.centre.x - b.radius - lo.x) / cell_);
        const int x1 = std::min(cellsX_ - 1, static_cast<int>((b.centre.x + b.radius - lo.x) / cell_));
        const int z0 = static_cast<int>((b.centre.z - b.radius - lo.y) / cell_);
        const int z1 = std::min(cellsZ_ - 1, static_cast<int>((b.centre.z + b.radius - lo.y) / cell_));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) visit(static_cast<std::size_t>(z * cellsX_ + x));
    };
    // Counts go one slot late so that the running sum yields starts: cells holding 2, 0 and 1
    // bushes give 0, 2, 2, 3.
    cellStart_.assign(static_cast<std::size_t>(cellsX_ * cellsZ_) + 1, 0u);
    for (const Bush& b : bushes_) cellsOf(b, [&](std::size_t k) { ++cellStart_[k + 1]; });
    for (std::size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
    cellBush_.resize(cellStart_.back());
    // Write positions advance in a copy, because queries need the starts intact.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < bushes_.size(); ++i)
        cellsOf(bushes_[i], [&](std::size_t k) { cellBush_[fill[k]++] = static_cast<std::uint32_t>(i); });
}

int BushCover::bushesBetween(const Vec3& a, const Vec3& b) const {
    index();
    if (bushes_.empty()) return 0;
    if (++query_ == 0) {  // wrapped: every mark is stale
        std::fill(seen_.begin(), seen_.end(), 0u);
        query_ = 1;
    }
    // The cells the segment's ground track crosses, in order (a 2D DDA): a
    // bush it passes through has a footprint in one of them.
    const Vec2 p0 = (Vec2(a.x, a.z) - origin_) / cell_;
    const Vec2 p1 = (Vec2(b.x, b.z) - origin_) / cell_;
    int cx = static_cast<int>(std::floor(p0.x)), cz = static_cast<int>(std::floor(p0.y));
    const int ex = static_cast<int>(std::floor(p1.x)), ez = static_cast<int>(std::floor(p1.y));
    const Vec2 d = p1 - p0;
    const int stepX = d.x > 0.f ? 1 : -1, stepZ = d.y > 0.f ? 1 : -1;
    constexpr float kNever = 1e30f;
    const float ax = std::abs(d.x), az = std::abs(d.y);
    // The share of the segment covered at the next cell border: from 1.25 with d.x = 3 it is 0.75
    // / 3 = 0.25, then 1/3 more per cell.
    float nextX = ax > 0.f ? (stepX > 0 ? std::floor(p0.x) + 1.f - p0.x : p0.x - std::floor(p0.x)) / ax : kNever;
    float nextZ = az > 0.f ? (stepZ > 0 ? std::floor(p0.y) + 1.f - p0.y : p0.y - std::floor(p0.y)) / az : kNever;
    const float stepTX = ax > 0.f ? 1.f / ax : kNever, stepTZ = az > 0.f ? 1.f / az : kNever;
    int count = 0;
    // One step per border crossed, so rounding cannot make the walk endless: (0,0) to (3,1) takes
    // 4 steps and visits 5 cells.
    for (int left = std::abs(ex - cx) + std::abs(ez - cz); ; --left) {
        // Cells off the grid are skipped rather than ending the walk, since the segment may enter
        // the grid later.
        if (cx >= 0 && cz >= 0 && cx < cellsX_ && cz < cellsZ_) {
            const std::size_t k = static_cast<std::size_t>(cz * cellsX_ + cx);
            for (std::uint32_t j = cellStart_[k]; j < cellStart_[k + 1]; ++j) {
                const std::uint32_t i = cellBush_[j];
                // A wide bush is listed in several cells but must count once.
                if (seen_[i] == query_) continue;
                seen_[i] = query_;
                const Bush& bush = bushes_[i];
                if (crosses(a, b, bush.centre, bush.radius, bush.halfHeight)) ++count;
            }
        }
        if (left <= 0) break;
        if (nextX < nextZ) {
            cx += stepX;
            nextX += stepTX;
        } else {
            cz += stepZ;
            nextZ += stepTZ;
        }
    }
    return count;
}

}  // namespace tq
