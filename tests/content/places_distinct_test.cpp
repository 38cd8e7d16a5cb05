// The fifteen places look different: the screenshots CTest takes of each
// level's view (World.shot.levelN, a moment after the objective) differ
// pairwise by more than kMinDifference on average per colour channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// Mean absolute difference per channel, 0..255. The HUD is the same in
// every picture and the sky covers a share of each, so whole different
// places sit well above it and near-copies well below.
constexpr double kMinDifference = 12.0;

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

Picture load(const std::string& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * 3);
    stbi_image_free(data);
    return p;
}

double difference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

TEST(Places, FifteenScreenshotsDifferPairwise) {
    std::vector<Picture> shots;
    for (int level = 1; level <= 15; ++level) {
        const std::string path =
            std::string(TQ_WORLD_SHOTS) + "/level" + std::to_string(level) + ".png";
        shots.push_back(load(path));
        ASSERT_FALSE(shots.back().rgb.empty()) << "no screenshot " << path;
        ASSERT_EQ(shots.back().rgb.size(), shots.front().rgb.size()) << path;
    }
    double least = 1e9;
    int li = 0, lj = 0;
    for (std::size_t i = 0; i < shots.size(); ++i)
        for (std::size_t j = i + 1; j < shots.size(); ++j) {
            const double d = difference(shots[i], shots[j]);
            EXPECT_GT(d, kMinDifference) << "levels " << i + 1 << " and " << j + 1 << " look alike";
            if (d < least) least = d, li = static_cast<int>(i + 1), lj = static_cast<int>(j + 1);
        }
    RecordProperty("leastDifference", std::to_string(least));
    RecordProperty("leastPair", std::to_string(li) + "," + std::to_string(lj));
    std::printf("least difference %.1f, between levels %d and %d\n", least, li, lj);
}

}  // namespace
