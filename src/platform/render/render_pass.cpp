/*
 * Turns the draws of a pass into an ordered list of calls. Each draw gets a sort key from
 * makeDraw, an ordering function sorts a range of draws in place, and cutRuns then slices that
 * range into runs. Runs hold indices into the draw list, so the draws must not be reordered once
 * their runs are cut.
 */
#include "platform/render/render_pass.h"

#include <algorithm>
#include <cstring>

namespace tq::render {

void Renderer::Pass::clear() {
    items.clear();
    listeners.clear();
    points.clear();
    draws.clear();
    runs.clear();
    instances.clear();
    opaqueDraws = opaqueRuns = 0;
}

// The draw keeps the addresses of `item` and `material`, so a list holding the items must not grow
// while the draw is in use.
PassDraw makeDraw(const PassItem& item, const Material& material, std::uint32_t order,
                  bool alone) {
    std::uint64_t g = material.lookHash();
    g ^= (*item.mesh)->id() * 0x9e3779b97f4a7c15ull;
    g = g * 31u + (item.mirrored ? 1u : 0u);
    if (alone) g = (g ^ order) * 0xff51afd7ed558ccdull;  // a group of its own
    return {&item, &material, g, item.distance, order, alone};
}

// Compares the real mesh and material because group keys are hashes: two unlike draws with equal
// keys still get separate calls.
bool sameCall(const PassDraw& a, const PassDraw& b) {
    return !a.alone && !b.alone && a.item->mirrored == b.item->mirrored &&
           *a.item->mesh == *b.item->mesh &&
           a.material->alikeButColor(*b.material);
}

namespace {

// Cuts draws [begin, end) into runs of neighbours that may share a call.
void cutRuns(const std::vector<PassDraw>& draws, std::size_t begin, std::size_t end, bool grouped,
             std::vector<PassRun>& runs) {
    // Each run is tested against its first draw, and an empty range adds no run.
    for (std::size_t i = begin; i < end;) {
        std::size_t j = i + 1;
        if (grouped)
            while (j < end && sameCall(draws[i], draws[j])) ++j;
        runs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i)});
        i = j;
    }
}

}  // namespace

// std::sort with the order as the last key: the same result as a stable
// sort, without the buffer a stable sort allocates.
void orderOpaque(std::vector<PassDraw>& draws, std::size_t begin, std::size_t end, bool grouped,
                 std::vector<PassRun>& runs) {
    const auto first = draws.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = draws.begin() + static_cast<std::ptrdiff_t>(end);
    if (!grouped) {
        std::sort(first, last, [](const PassDraw& a, const PassDraw& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
        });
        cutRuns(draws, begin, end, false, runs);
        return;
    }
    std::sort(first, last, [](const PassDraw& a, const PassDraw& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    });
    // Runs appended earlier keep their places; only those added here are sorted.
    const std::size_t firstRun = runs.size();
    cutRuns(draws, begin, end, true, runs);
    // Moves runs, not draws. With B at 5 m sorted before A at 2 and 9 m, the runs {0,1},{1,2}
    // become {1,2},{0,1}, as 2 < 5.
    std::sort(runs.begin() + static_cast<std::ptrdiff_t>(firstRun), runs.end(),
              [&](const PassRun& a, const PassRun& b) {
                  const PassDraw &x = draws[a.first], &y = draws[b.first];
                  return x.distance != y.distance ? x.distance < y.distance : x.order < y.order;
              });
}

// Blending needs the far-to-near order, so like draws are not brought together: A at 9 m, B at 7
// and A at 4 stay three runs.
void orderTransparent(std::vector<PassDraw>& draws, std::size_t begin, std::size_t end,
                      bool grouped, std::vector<PassRun>& runs) {
    std::sort(draws.begin() + static_cast<std::ptrdiff_t>(begin),
              draws.begin() + static_cast<std::ptrdiff_t>(end),
              [](const PassDraw& a, const PassDraw& b) {
                  return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
              });
    cutRuns(draws, begin, end, grouped, runs);
}

void writeInstance(InstanceData& out, const Mat4& model, const glm::mat3& normal,
                   const Vec4& tint, float jointBase) {
    // The sizes copied below are those of the destination fields, so none may be larger than its
    // source.
    out.jointBase = jointBase;
    std::memcpy(out.model, &model[0][0], sizeof out.model);
    std::memcpy(out.normal, &normal[0][0], sizeof out.normal);
    std::memcpy(out.tint, &tint[0], sizeof out.tint);
}

}  // namespace tq::render
