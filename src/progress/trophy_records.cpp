/*
 * Reads and writes the lodge's records as single integers in the progress store, keeping nothing
 * in memory between calls. Reads pass through one range check that swaps an absent or out-of-range
 * value for a default, so the enum cast and the additions that follow work on bounded numbers.
 * Writes first read the stored record and then merge into it: a distance or zone is replaced only
 * by a better one, and stars are combined as bits.
 */
#include "progress/trophy_records.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace tq::progress {

namespace {

constexpr std::int32_t kCountMax = 1'000'000;
constexpr std::int32_t kMetresMax = 10'000;

// The stored value, or `fallback` when absent or outside [lo, hi].
std::int32_t readChecked(const ProgressStore& store, std::string_view key, std::int32_t lo,
                         std::int32_t hi, std::int32_t fallback, Log& log) {
    if (!store.hasKey(key)) return fallback;
    const std::int32_t v = store.getInt(key, fallback);
    if (v >= lo && v <= hi) return v;
    // The key is part of the once-only id, so each bad key gets its own log line.
    log.infoOnce(std::string("trophy.range.") + std::string(key),
                 "trophy: ignoring " + std::string(key) + " = " + std::to_string(v) + " (outside " +
                     std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return fallback;
}

}  // namespace

const char* trophyZoneName(TrophyZone zone) {
    switch (zone) {
        case TrophyZone::None:
            return "";
        case TrophyZone::HeartLungs:
            return "Heart and lungs";
        case TrophyZone::Head:
            return "Head";
        case TrophyZone::Body:
            return "Body";
        case TrophyZone::Legs:
            return "Legs";
    }
    return "";
}

int starCount(std::int32_t bits) {
    // Masking drops bits that are not stars: 5 gives 2, and so does 13, because 13 & 7 is 5.
    return std::popcount(static_cast<std::uint32_t>(bits & kStarBitsMax));
}

std::string speciesKey(std::string_view species, std::string_view field) {
    return "trophy." + std::string(species) + "." + std::string(field);
}

std::string levelStarsKey(int level) { return "trophy.level" + std::to_string(level) + ".stars"; }

SpeciesRecord readSpeciesRecord(const ProgressStore& store, std::string_view species, Log& log) {
    SpeciesRecord r;
    r.count = readChecked(store, speciesKey(species, "count"), 0, kCountMax, 0, log);
    r.longestClean = readChecked(store, speciesKey(species, "longest"), 0, kMetresMax, 0, log);
    // The check to 0..4 comes before the cast, so bestZone always holds a named zone.
    r.bestZone =
        static_cast<TrophyZone>(readChecked(store, speciesKey(species, "zone"), 0,
                                            static_cast<std::int32_t>(TrophyZone::Legs), 0, log));
    return r;
}

void recordKill(ProgressStore& store, std::string_view species, bool clean, float metres,
                TrophyZone zone, Log& log) {
    SpeciesRecord r = readSpeciesRecord(store, species, log);
    // Capped at the limit the reader accepts: a stored 1,000,001 would be ignored on the next read
    // and the count would restart from 0.
    store.setInt(speciesKey(species, "count"), std::min(r.count + 1, kCountMax));
    const std::int32_t m =
        std::isfinite(metres)
            ? std::clamp(static_cast<std::int32_t>(std::lround(metres)), 0, kMetresMax)
            : 0;
    if (clean && m > r.longestClean) store.setInt(speciesKey(species, "longest"), m);
    // A lower number is a better zone, but None is 0 and would win a plain comparison, so it is
    // tested apart on both sides. With Body (3) stored, a Head kill writes 2, and a later Legs
    // kill (4) changes nothing.
    if (zone != TrophyZone::None &&
        (r.bestZone == TrophyZone::None || static_cast<int>(zone) < static_cast<int>(r.bestZone)))
        store.setInt(speciesKey(species, "zone"), static_cast<std::int32_t>(zone));
}

std::int32_t readStars(const ProgressStore& store, std::string_view key, Log& log) {
    return readChecked(store, key, 0, kStarBitsMax, 0, log);
}

void recordStars(ProgressStore& store, std::string_view key, std::int32_t bits, Log& log) {
    // Stored 3 merged with a new 5 gives 7. The mask keeps the result inside the range readStars
    // accepts.
    const std::int32_t merged = (readStars(store, key, log) | bits) & kStarBitsMax;
    store.setInt(key, merged);
}

bool killCameraOn(const ProgressStore& store, Log& log) {
    return readChecked(store, kKillCameraKey, 0, 1, 1, log) == 1;
}

}  // namespace tq::progress
