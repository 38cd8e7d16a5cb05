/*
 * Bakes small scenes of static boxes into a navigation mesh, then samples points, asks for paths
 * or reads the bake report to see what went in. The cache tests point the world at a temporary
 * directory and set the threshold to zero, so a first bake leaves a file that a later bake of the
 * same geometry and settings can load. Between two bakes they damage, edit or swap that file, and
 * tell from the report and the captured log whether it was loaded or the mesh was built again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "nav_fixture.h"
#include "platform/nav/nav_cache.h"

namespace tq::test {
namespace {

// Tests p against a box centred on the origin that reaches 0.5 in x and 6 in z, ignoring height.
// The margin widens both: with 0.2, a point at x = 0.6, z = 0 counts as inside although it is
// clear of the wall itself.
bool insideWall(const Vec3& p, float margin) {
    return std::fabs(p.x) < 0.5f + margin && std::fabs(p.z) < 6.f + margin;
}

// --- the mesh ---------------------------------------------------------------------

TEST_F(NavTest, BakesTheStaticSolidGeometryOnly) {
    yard();
    solid("Hidden", Vec3(8.f, 0.5f, 8.f), Vec3(4.f, 1.f, 4.f)).gameObject().setActive(false);
    GameObject& deer = engine.createObject("Deer");
    deer.addComponent<BoxCollider>().setSize(Vec3(1.f));  // moving: not baked
    auto& water = solid("Water", Vec3(-8.f, 0.5f, -8.f), Vec3(4.f, 1.f, 4.f));
    water.setTrigger(true);
    const NavBakeReport& r = nav().bake();
    // A box gives twelve triangles, so 24 is two boxes' worth: the inactive box, the one never
    // marked static and the trigger added none.
    EXPECT_EQ(r.triangles, 24u);
    EXPECT_TRUE(nav().hasMesh());
    EXPECT_GT(r.polygons, 0);
    EXPECT_FALSE(r.fromCache);

    Vec3 p;
    // The point floats 0.7 m above the ground, within the 1 m search distance, so the height
    // checked next shows that the result was moved onto the mesh and is not the input handed back.
    ASSERT_TRUE(nav().samplePosition(Vec3(5.f, 0.7f, 5.f), 1.f, p));
    EXPECT_NEAR(p.y, 0.f, 0.05f);
    // The wall's top is too narrow to stand on once eroded by the agent radius.
    EXPECT_FALSE(nav().samplePosition(Vec3(0.f, 2.f, 0.f), 0.3f, p));
}

TEST_F(NavTest, FindsAPathAroundAnObstacle) {
    yard();
    NavPath path = nav().calculatePath(Vec3(-5.f, 0.f, 0.f), Vec3(5.f, 0.f, 0.f));
    ASSERT_EQ(path.status, NavPath::Status::Complete);
    // Start, at least one turn at an end of the wall, and goal; two corners would be a straight
    // line through it.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -5.f, 0.3f);
    EXPECT_NEAR(path.corners.back().x, 5.f, 0.3f);
    // Round an end of the wall: at least to z = +-6 and back.
    EXPECT_GT(path.length(), 2.f * std::sqrt(25.f + 36.f) - 0.5f);
    // Samples each leg at twentieths of its length, because two corners can both be clear of the
    // wall while the line between them crosses it.
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        for (float t = 0.f; t <= 1.f; t += 0.05f)
            EXPECT_FALSE(insideWall(glm::mix(path.corners[i - 1], path.corners[i], t), 0.2f));
}

// The island spans x = 35 to 45 and nothing joins it to the yard. The path still comes back with
// corners, but they end at the yard's edge, so a caller has to look at the status and not only at
// whether corners exist.
TEST_F(NavTest, APathToAnIslandIsOnlyPartial) {
    yard();
    solid("Island", Vec3(40.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
    NavPath path = nav().calculatePath(Vec3(-5.f, 0.f, 0.f), Vec3(40.f, 0.f, 0.f));
    EXPECT_EQ(path.status, NavPath::Status::Partial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(path.corners.back().x, 15.1f);
    // A goal 40 m up in the air has no mesh near it to aim for, which gives Invalid, not Partial.
    EXPECT_EQ(nav().calculatePath(Vec3(-5.f, 0.f, 0.f), Vec3(0.f, 40.f, 0.f)).status,
              NavPath::Status::Invalid);
}

// The only solid is half a metre wide, so no standing room is left on its top. Without a mesh the
// agent refuses a destination, and half a second of steps must leave it exactly where it was,
// hence the comparison without a tolerance.
TEST_F(NavTest, ASceneWithoutWalkableGeometryBakesAnEmptyMesh) {
    solid("Cliff", Vec3(0.f), Vec3(0.5f, 20.f, 0.5f));
    NavAgent& a = agent("Deer", Vec3(0.f));
    EXPECT_FALSE(nav().hasMesh());
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination(Vec3(3.f, 0.f, 0.f)));
    EXPECT_EQ(nav().calculatePath(Vec3(0.f), Vec3(1.f, 0.f, 0.f)).status, NavPath::Status::Invalid);
    run(0.5f);
    EXPECT_EQ(a.transform().position(), Vec3(0.f));
}

TEST_F(NavTest, ASceneLoadBakesBeforeItsAgentsAreEnabled) {
    bool onMeshAtEnable = false;
    // Notes whether the agent beside it is on the mesh at the moment of enabling. The pointer is
    // set only after addComponent returns, so this relies on the scene load holding onEnable back
    // until the builder is done; the NavAgent must be on the same object, as the lookup is not
    // checked for null.
    struct Probe : Component {
        bool* seen = nullptr;
        void onEnable() override { *seen = gameObject().getComponent<NavAgent>()->isOnNavMesh(); }
    };
    engine.registerScene("Yard", 7, [&](Engine& e) {
        NavWorld::of(e);  // as content that sets the bake up would
        GameObject& g = e.createObject("Ground");
        g.transform().setPosition(Vec3(0.f, -0.5f, 0.f));
        g.addComponent<BoxCollider>().setSize(Vec3(20.f, 1.f, 20.f));
        g.getComponent<BoxCollider>()->setStatic(true);
        GameObject& d = e.createObject("Deer");
        d.addComponent<NavAgent>();
        d.addComponent<Probe>().seen = &onMeshAtEnable;
    });
    ASSERT_TRUE(engine.loadSceneNow("Yard"));
    EXPECT_TRUE(onMeshAtEnable);
    // Twelve triangles are the one ground box, so the bake ran after the builder had placed it and
    // marked it static.
    EXPECT_EQ(nav().lastBake().triangles, 12u);
    EXPECT_EQ(nav().agentCount(), 1u);
}

// --- the cache ----------------------------------------------------------------------

class NavCacheTest : public NavTest {
  protected:
    // The directory name holds the seed and the test's name, which keeps the files of different
    // tests apart. It is emptied first, since a file left by an interrupted run would turn the
    // first bake into a load.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tq_navcache_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        yard();
        nav().setCacheDirectory(dir);
        nav().setCacheThreshold(0.0);  // every bake counts as slow here
        engine.log().addSink(log);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A directory that does not exist yet gives an empty list, where the iterator alone would
    // throw. The order of entries is unspecified, so a test with more than one file must compare
    // paths and not rely on an index.
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::exists(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
        return out;
    }
    std::filesystem::path dir;
    std::shared_ptr<CaptureSink> log = std::make_shared<CaptureSink>();
};

TEST_F(NavCacheTest, ASlowBakeIsCachedAndLoadedNextTime) {
    NavBakeReport first = nav().bake();
    EXPECT_TRUE(first.wroteCache);
    ASSERT_EQ(files().size(), 1u);
    NavBakeReport second = nav().bake();
    EXPECT_TRUE(second.fromCache);
    EXPECT_FALSE(second.wroteCache);
    EXPECT_EQ(second.polygons, first.polygons);
    EXPECT_EQ(nav().calculatePath(Vec3(-5.f, 0.f, 0.f), Vec3(5.f, 0.f, 0.f)).status,
              NavPath::Status::Complete);
    EXPECT_FALSE(log->contains("unusable"));
}

TEST_F(NavCacheTest, FastBakesAreNotCached) {
    // A bake of this small yard stays far below 60 seconds, so it counts as fast and leaves no
    // file.
    nav().setCacheThreshold(60.0);
    EXPECT_FALSE(nav().bake().wroteCache);
    EXPECT_TRUE(files().empty());
}

// Geometry and settings both decide which entry a bake looks for. Three different inputs leave
// one, two and then three files, so a new entry is added beside the old ones and does not replace
// them.
TEST_F(NavCacheTest, OtherGeometryGetsItsOwnEntry) {
    nav().bake();
    solid("Rock", Vec3(5.f, 0.5f, 5.f), Vec3(1.f));
    EXPECT_FALSE(nav().bake().fromCache);
    EXPECT_EQ(files().size(), 2u);
    NavBakeSettings s = nav().settings();
    s.agentRadius = 0.6f;
    nav().setSettings(s);
    EXPECT_FALSE(nav().bake().fromCache);
    EXPECT_EQ(files().size(), 3u);
}

struct Damage {
    const char* name;
    void (*apply)(const std::filesystem::path&);
};

class NavCacheDamage : public NavCacheTest, public ::testing::WithParamInterface<Damage> {};

// The first bake writes the file, the second must reject the damaged copy, log it and write a new
// one, and the third shows that the new one loads. Equal polygon counts show that the rebuild gave
// the same mesh.
TEST_P(NavCacheDamage, IsIgnoredAndRebuilt) {
    NavBakeReport good = nav().bake();
    ASSERT_EQ(files().size(), 1u);
    GetParam().apply(files()[0]);
    NavBakeReport again = nav().bake();
    EXPECT_FALSE(again.fromCache);
    EXPECT_TRUE(again.wroteCache);
    EXPECT_EQ(again.polygons, good.polygons);
    EXPECT_TRUE(log->contains("unusable"));
    EXPECT_TRUE(nav().bake().fromCache);  // the rewritten file is good
}

// XOR with a mask that is not zero changes the byte whatever it held: 0x41 becomes 0x1b. The file
// needs more than 100 bytes. The second seek is needed because the read moved the position on, and
// a stream must seek between reading and writing.
void flipByte(const std::filesystem::path& f) {
    std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
    io.seekg(100);
    char c = 0;
    io.read(&c, 1);
    c = static_cast<char>(c ^ 0x5a);
    io.seekp(100);
    io.write(&c, 1);
}
void truncateFile(const std::filesystem::path& f) {
    std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2);
}
// Leaves a file of zero length in place, which is a different case from no file at all.
void emptyFile(const std::filesystem::path& f) { std::ofstream(f, std::ios::trunc).flush(); }
INSTANTIATE_TEST_SUITE_P(Kinds, NavCacheDamage,
                         ::testing::Values(Damage{"flippedByte", flipByte},
                                           Damage{"truncated", truncateFile},
                                           Damage{"empty", emptyFile}),
                         [](const auto& p) { return std::string(p.param.name); });

// A cache file that is whole and of this geometry, but whose tile Detour
// refuses: the log says why in Detour's words, and the mesh is baked again.
struct Refusal {
    const char* name;
    std::size_t at;  // byte of the first tile's header changed
    const char* words;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class NavCacheRefused : public NavCacheTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NavCacheRefused, SaysWhatDetourRefused) {
    const NavBakeReport good = nav().bake();
    ASSERT_EQ(files().size(), 1u);
    const std::filesystem::path file = files()[0];
    // The file name has eight characters before the key, which is written in hexadecimal. Reading
    // and writing back under this same key keeps the file valid in itself, so the refusal can come
    // only from the changed tile.
    const std::uint64_t key = std::stoull(file.stem().string().substr(8), nullptr, 16);
    std::string problem;
    auto mesh = nav::readCache(file, key, problem);
    ASSERT_TRUE(mesh) << problem;
    ASSERT_FALSE(mesh->tiles.empty());
    mesh->tiles[0].at(GetParam().at) ^= 0x5a;
    std::string error;
    ASSERT_TRUE(nav::writeCache(file, key, *mesh, error)) << error;

    const NavBakeReport again = nav().bake();
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(again.polygons, good.polygons);
    EXPECT_TRUE(log->contains(std::string("Detour refused tile 0: ") + GetParam().words))
        << "log lacks " << GetParam().words;
    EXPECT_TRUE(nav().bake().fromCache);  // the rewritten file is good
}

// A tile starts with Detour's header: its magic number, then its version.
INSTANTIATE_TEST_SUITE_P(Kinds, NavCacheRefused,
                         ::testing::Values(Refusal{"magic", 0, "wrong magic number"},
                                           Refusal{"version", 4, "wrong version"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Both files are whole; only the name is wrong. After the rename, the yard's file name leads to
// the mesh with the rock, so the bake has to compare what the file says of its geometry and cannot
// go by the name alone.
TEST_F(NavCacheTest, AFileOfOtherGeometryUnderThisNameIsStale) {
    nav().bake();
    auto yardFile = files().at(0);
    GameObject& rock = solid("Rock", Vec3(5.f, 0.5f, 5.f), Vec3(1.f)).gameObject();
    nav().bake();
    auto rockFile = files()[0] == yardFile ? files()[1] : files()[0];
    std::filesystem::rename(rockFile, yardFile);
    engine.destroy(&rock);
    // The step lets the destruction take effect, so the bake below sees the yard without the rock
    // and looks under the yard's name.
    run(kDt);
    NavBakeReport r = nav().bake();
    EXPECT_FALSE(r.fromCache);
    EXPECT_TRUE(log->contains("other geometry"));
}

}  // namespace
}  // namespace tq::test
