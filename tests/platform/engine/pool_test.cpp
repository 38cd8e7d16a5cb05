// Engine objects' storage: what is freed is reused by the next object of its
// size, a part destroyed through its base gives back exactly what it took,
// what the pools do not serve (large or over-aligned) still works, and
// containers on the pools keep their contents as they grow past them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object_pool.h"

namespace tq::test {
namespace {

template <std::size_t Bytes>
struct Part : Component {
    std::array<std::uint8_t, Bytes> payload{};
};
struct alignas(64) Aligned : Component {
    float lanes[16] = {};
};

class Pools : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!detail::poolsInUse()) GTEST_SKIP() << "plain new and delete in this build";
        before = detail::poolFigures();
    }
    detail::PoolFigures before;
};

TEST_F(Pools, PartsDestroyedThroughTheirBaseGiveBackWhatTheyTook) {
    std::vector<std::unique_ptr<Component>> parts;
    parts.push_back(std::make_unique<Part<8>>());
    parts.push_back(std::make_unique<Part<200>>());
    parts.push_back(std::make_unique<Part<700>>());
    parts.push_back(std::make_unique<Part<9>>());
    EXPECT_GE(detail::poolFigures().inUse - before.inUse,
              sizeof(Part<8>) + sizeof(Part<200>) + sizeof(Part<700>) + sizeof(Part<9>));
    parts.clear();
    EXPECT_EQ(detail::poolFigures().inUse, before.inUse);
}

TEST_F(Pools, FreedStorageGoesToTheNextObjectOfItsSizeOnly) {
    auto a = std::make_unique<Part<100>>();
    void* at = a.get();
    a.reset();
    const detail::PoolFigures freed = detail::poolFigures();
    EXPECT_GT(freed.waiting, before.waiting);
    auto other = std::make_unique<Part<600>>();  // another size: fresh storage
    EXPECT_NE(static_cast<void*>(other.get()), at);
    auto same = std::make_unique<Part<100>>();
    EXPECT_EQ(static_cast<void*>(same.get()), at);
    EXPECT_EQ(detail::poolFigures().waiting, before.waiting);
}

TEST_F(Pools, ObjectsSideBySideDoNotOverlapAndKeepTheirContents) {
    std::vector<std::unique_ptr<Part<40>>> parts;
    for (int i = 0; i < 3000; ++i) {  // past one block
        parts.push_back(std::make_unique<Part<40>>());
        parts.back()->payload.fill(static_cast<std::uint8_t>(i));
    }
    for (int i = 0; i < 3000; ++i)
        for (std::uint8_t b : parts[static_cast<std::size_t>(i)]->payload)
            ASSERT_EQ(b, static_cast<std::uint8_t>(i)) << "object " << i;
}

TEST_F(Pools, LargeAndOverAlignedObjectsBypassThePools) {
    auto large = std::make_unique<Part<4096>>();
    EXPECT_EQ(detail::poolFigures().inUse, before.inUse);
    auto aligned = std::make_unique<Aligned>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 64, 0u);
    EXPECT_EQ(detail::poolFigures().inUse, before.inUse);
}

// Runs under every build: with plain new and delete the allocator must still
// hand back storage of the right size for what it was asked.
TEST(PoolAllocator, ContainersKeepTheirContentsAsTheyGrowPastTheLargestClass) {
    const bool pooled = detail::poolsInUse();
    const detail::PoolFigures before = detail::poolFigures();
    {
        std::vector<std::uint64_t, detail::PoolAllocator<std::uint64_t>> list;
        std::unordered_set<std::uint64_t, std::hash<std::uint64_t>, std::equal_to<>,
                           detail::PoolAllocator<std::uint64_t>>
            set;
        for (std::uint64_t i = 0; i < 500; ++i) {  // 4,000 bytes of list: from pooled to plain
            list.push_back(i * 7);
            set.insert(i * 7);
        }
        if (pooled) {
            EXPECT_GT(detail::poolFigures().inUse, before.inUse);  // the set's nodes
        }
        ASSERT_EQ(list.size(), 500u);
        ASSERT_EQ(set.size(), 500u);
        for (std::uint64_t i = 0; i < 500; ++i) {
            ASSERT_EQ(list[i], i * 7) << i;
            ASSERT_EQ(set.count(i * 7), 1u) << i;
        }
        list.shrink_to_fit();
        list.resize(3);  // back into a pooled class
        list.shrink_to_fit();
        EXPECT_EQ(list[2], 14u);
    }
    EXPECT_EQ(detail::poolFigures().inUse, before.inUse);
}

}  // namespace
}  // namespace tq::test
