// libFuzzer target: the levels reader takes any bytes. It either reads a
// whole file of sixteen checked entries or gives one error naming the file,
// and then every entry is the built-in default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/level_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tq::content;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LevelFile f = parseLevels(text, "levels.toml");
    if (!f.error.empty()) {
        if (f.error.rfind("levels.toml:", 0) != 0) std::abort();
        for (const LevelEntry& e : f.entries)
            if (e.name != kDefaultLevel().name || e.animalCount() != kDefaultLevel().animalCount())
                std::abort();
        return 0;
    }
    for (const LevelEntry& e : f.entries) {
        const float half = e.terrain.size * 0.5f;
        if (e.animals.empty() || e.animalCount() > 40) std::abort();
        if (e.startX < -half || e.startX > half || e.startZ < -half || e.startZ > half) std::abort();
        for (const AnimalGroup& g : e.animals)
            if (g.count < 1 || g.count > 12 || g.x < -half || g.x > half) std::abort();
        if (e.sky.fogEnd <= e.sky.fogStart) std::abort();
    }
    return 0;
}
