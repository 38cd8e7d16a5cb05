#pragma once
// A uniform grid over the roster's agents on the ground plane, so that a
// target choice looks at the cells around the caller instead of at every
// agent. It answers exactly what the roster's plain scan answers: the agent
// with the smallest distance below the radius, ties to the one earlier in
// the list; distances are computed from the agents' positions at query
// time with the scan's own formula. Only the cell an agent sits in is
// taken from the last build, so the grid is rebuilt whenever an agent may
// have moved: the roster rebuilds it once a frame, and on any change of its
// list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class NpcAgent;

class NpcTargetGrid {
  public:
    // Whether an agent of the list may be chosen (not the caller, hostile).
    using Accept = std::function<bool(const NpcAgent&)>;

    // Buckets every live agent of `list` by its position now.
    void build(const std::vector<Ref<NpcAgent>>& list);
    // The accepted agent of `list` (the list the grid was built from) with
    // the smallest |position - agent| below `radius`, ties to the lower list
    // index; null when none. `distance` gets its distance, or is left alone.
    NpcAgent* nearest(const std::vector<Ref<NpcAgent>>& list, const Vec3& position, float radius,
                      const Accept& accept, float& distance) const;

    bool built() const { return built_; }
    void clear() { built_ = false; }
    // Stamps the caller keeps to know when to rebuild.
    std::uint64_t frame = ~std::uint64_t{0};
    std::size_t listSize = 0;
    const void* listData = nullptr;

    float cellSize() const { return cell_; }
    int columns() const { return nx_; }
    int rows() const { return nz_; }

  private:
    struct Entry {
        std::uint32_t index;  // in the list
    };
    int cellX(float x) const;
    int cellZ(float z) const;

    bool built_ = false;
    float cell_ = 8.f;      // metres
    float minX_ = 0.f, minZ_ = 0.f;
    int nx_ = 0, nz_ = 0;   // [Limit: <= kMaxCells per side]
    std::vector<std::uint32_t> start_;  // per cell, into entries_; one past the end at the back
    std::vector<Entry> entries_;        // by cell, list order within a cell
    // Scratch of the builds, kept so that a rebuild a frame allocates nothing.
    struct Placed {
        std::uint32_t index;
        float x, z;
    };
    std::vector<Placed> placed_;
    std::vector<int> cellOf_;
    std::vector<std::uint32_t> fill_;
};

}  // namespace tq
