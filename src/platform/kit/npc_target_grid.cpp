#include "platform/kit/npc_target_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/npc_agent.h"

namespace tq {

namespace {
constexpr int kMaxCells = 256;       // per side: bounds memory for far-flung agents
constexpr float kMinCell = 2.f;      // metres
constexpr float kCellsPerAgent = 1.f;  // cell side in mean spacings between agents
// A cell's distance bound is lowered by this much before it may end a search,
// so that rounding in the distances never hides an agent at the boundary.
constexpr float kBoundSlack = 0.01f;  // metres
constexpr float kBoundSlackRelative = 1e-5f;
}  // namespace

int NpcTargetGrid::cellX(float x) const {
    const float c = std::floor((x - minX_) / cell_);
    return std::clamp(static_cast<int>(std::clamp(c, -1.f, static_cast<float>(nx_))), 0, nx_ - 1);
}

int NpcTargetGrid::cellZ(float z) const {
    const float c = std::floor((z - minZ_) / cell_);
    return std::clamp(static_cast<int>(std::clamp(c, -1.f, static_cast<float>(nz_))), 0, nz_ - 1);
}

void NpcTargetGrid::build(const std::vector<Ref<NpcAgent>>& list) {
    built_ = true;
    entries_.clear();
    start_.clear();
    nx_ = nz_ = 0;

    // Bounds of the live agents on the ground plane (non-finite positions
    // are left out: no distance to them is ever below a radius).
    std::vector<Placed>& placed = placed_;
    placed.clear();
    float maxX = 0.f, maxZ = 0.f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NpcAgent* a = list[i].get();
        if (!a) continue;
        const Vec3 p = a->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(p.y)) continue;
        if (placed.empty()) {
            minX_ = maxX = p.x;
            minZ_ = maxZ = p.z;
        }
        minX_ = std::min(minX_, p.x), maxX = std::max(maxX, p.x);
        minZ_ = std::min(minZ_, p.z), maxZ = std::max(maxZ, p.z);
        placed.push_back({static_cast<std::uint32_t>(i), p.x, p.z});
    }
    if (placed.empty()) return;

    // Cells a couple of mean spacings wide, at most kMaxCells a side.
    const float w = maxX - minX_, h = maxZ - minZ_;
    const float area = std::max(w * h, 1.f);
    cell_ = std::max(kMinCell, kCellsPerAgent * std::sqrt(area / static_cast<float>(placed.size())));
    cell_ = std::max({cell_, w / (kMaxCells - 1), h / (kMaxCells - 1)});
    nx_ = std::min(kMaxCells, static_cast<int>(w / cell_) + 1);
    nz_ = std::min(kMaxCells, static_cast<int>(h / cell_) + 1);

    // Counting sort by cell; list order within each cell.
    std::vector<int>& cellOf = cellOf_;
    cellOf.resize(placed.size());
    start_.assign(static_cast<std::size_t>(nx_ * nz_) + 1, 0);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        cellOf[i] = cellZ(placed[i].z) * nx_ + cellX(placed[i].x);
        ++start_[static_cast<std::size_t>(cellOf[i]) + 1];
    }
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    entries_.resize(placed.size());
    std::vector<std::uint32_t>& fill = fill_;
    fill.assign(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < placed.size(); ++i)
        entries_[fill[static_cast<std::size_t>(cellOf[i])]++] = {placed[i].index};
}

NpcAgent* NpcTargetGrid::nearest(const std::vector<Ref<NpcAgent>>& list, const Vec3& position,
                                 float radius, const Accept& accept, float& distance) const {
    if (!built_ || nx_ == 0 || !(radius > 0.f)) return nullptr;
    NpcAgent* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    std::uint32_t bestIndex = 0;

    auto visit = [&](int cx, int cz) {
        const std::size_t c = static_cast<std::size_t>(cz * nx_ + cx);
        for (std::uint32_t e = start_[c]; e < start_[c + 1]; ++e) {
            const std::uint32_t i = entries_[e].index;
            if (i >= list.size()) continue;
            NpcAgent* a = list[i].get();
            if (!a) continue;
            // The scan's own formula, so that the same agent wins.
            const float d = glm::length(position - a->transform().position());
            if (!(d < radius)) continue;
            if (!(d < bestD || (d == bestD && i < bestIndex))) continue;
            if (!accept(*a)) continue;
            best = a;
            bestD = d;
            bestIndex = i;
        }
    };

    // Rings of cells around the caller's (clamped) cell, nearest first; a
    // ring k cells out is at least (k - 1) cells away.
    const int cx0 = cellX(position.x), cz0 = cellZ(position.z);
    const int rings = std::max({cx0, nx_ - 1 - cx0, cz0, nz_ - 1 - cz0});
    for (int k = 0; k <= rings; ++k) {
        if (k >= 2) {
            const float bound = static_cast<float>(k - 1) * cell_;
            const float safe = bound - kBoundSlack - kBoundSlackRelative * bound;
            if (safe > bestD || safe >= radius) break;
        }
        const int z0 = cz0 - k, z1 = cz0 + k;
        for (int cz = std::max(z0, 0); cz <= std::min(z1, nz_ - 1); ++cz) {
            const bool edgeRow = cz == z0 || cz == z1;
            if (edgeRow) {
                for (int cx = std::max(cx0 - k, 0); cx <= std::min(cx0 + k, nx_ - 1); ++cx) visit(cx, cz);
            } else {
                if (cx0 - k >= 0) visit(cx0 - k, cz);
                if (k > 0 && cx0 + k < nx_) visit(cx0 + k, cz);
            }
        }
    }
    if (best) distance = bestD;
    return best;
}

}  // namespace tq
