#pragma once
// A regular grid of terrain heights, shared by the terrain's collider, its
// navigation bake and its mesh so that all three see the same ground.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/engine/math.h"

namespace tq {

struct Heightmap {
    int columns = 0;             // samples along x [Limit: >= 2]
    int rows = 0;                // samples along z [Limit: >= 2]
    float cellSize = 1.f;        // metres between samples
    Vec3 origin{0.f};            // world position of sample (0, 0)
    std::vector<float> heights;  // rows * columns, row-major (z, then x), metres

    static Heightmap fromFunction(int columns, int rows, float cellSize, Vec3 origin,
                                  const std::function<float(float x, float z)>& height) {
        Heightmap h{columns, rows, cellSize, origin, {}};
        h.heights.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                h.heights[static_cast<std::size_t>(r * columns + c)] =
                    height(origin.x + c * cellSize, origin.z + r * cellSize);
        return h;
    }
    float at(int column, int row) const {
        column = std::clamp(column, 0, columns - 1);
        row = std::clamp(row, 0, rows - 1);
        return heights[static_cast<std::size_t>(row * columns + column)];
    }
    float width() const { return static_cast<float>(columns - 1) * cellSize; }
    float depth() const { return static_cast<float>(rows - 1) * cellSize; }
    // Bilinear height under a world point (clamped to the grid), metres.
    float sample(float worldX, float worldZ) const {
        float fx = std::clamp((worldX - origin.x) / cellSize, 0.f, static_cast<float>(columns - 1));
        float fz = std::clamp((worldZ - origin.z) / cellSize, 0.f, static_cast<float>(rows - 1));
        int c = static_cast<int>(std::floor(fx)), r = static_cast<int>(std::floor(fz));
        float tx = fx - static_cast<float>(c), tz = fz - static_cast<float>(r);
        float a = at(c, r) + (at(c + 1, r) - at(c, r)) * tx;
        float b = at(c, r + 1) + (at(c + 1, r + 1) - at(c, r + 1)) * tx;
        return origin.y + a + (b - a) * tz;
    }
};

}  // namespace tq
