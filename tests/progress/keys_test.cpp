/*
 * Checks the list of integer progress keys against a table of expected names and fresh-install
 * values, then checks that a write lands in the store under the key's own name. The first test
 * runs on an SQLite store in a temporary directory, the second on a memory store.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"
#include "progress/keys.h"

namespace tq::progress {
namespace {

struct Expected {
    std::string_view key;
    std::int32_t fallback;
};

// What a fresh install reads: no coins, one level open, no weapon bought,
// weapon position 0, sound on, policy not accepted, calendar at day one.
const Expected kFresh[] = {
    {"Coins", 0},      {"level", 1},    {"WeaponNo", 0},   {"lockmp5", 0},   {"lockShotgun", 0},
    {"lockAk47", 0},   {"lockm4", 0},   {"lockSniper", 0}, {"sound", 0},     {"policy", 0},
    {"firstbonus", 0}, {"BonusDay", 0}, {"bonustaken", 0}, {"Game Type", 0},
};

TEST(ProgressKeys, FreshStoreReadsTheDefaults) {
    // mkdtemp writes the generated name over the X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/tq-keys-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    Log log;
    SqliteStore store(dir, log);
    std::set<std::string_view> listed;
    for (const IntKey& k : kIntKeys) listed.insert(k.name);
    for (const Expected& e : kFresh) {
        EXPECT_TRUE(listed.count(e.key)) << e.key << " missing from the key list";
        auto it = std::find_if(std::begin(kIntKeys), std::end(kIntKeys),
                               [&](const IntKey& k) { return k.name == e.key; });
        ASSERT_NE(it, std::end(kIntKeys)) << e.key;
        EXPECT_EQ(read(store, *it), e.fallback) << e.key;
        // Reading a fallback must not create the key.
        EXPECT_FALSE(store.hasKey(e.key));
    }
    // Equal sizes catch a listed name the table lacks; the loop alone only finds the reverse.
    EXPECT_EQ(listed.size(), std::size(kFresh));
    EXPECT_EQ(store.getInt(kLevel.name, kLevelPageFallback), 0) << "the page choice reads 0";
    EXPECT_FALSE(store.hasKey(kDailyBonus)) << "a fresh install makes the first claim due";
    std::filesystem::remove_all(dir);
}

TEST(ProgressKeys, WriteThenReadGoesThroughTheStore) {
    MemoryStore store;
    write(store, kWeaponNo, 4);
    EXPECT_EQ(read(store, kWeaponNo), 4);
    EXPECT_EQ(store.getInt("WeaponNo", -1), 4);
}

}  // namespace
}  // namespace tq::progress
