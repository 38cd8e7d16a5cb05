// The levels file and the places built from it: a wrong file gives one
// error naming the file, the line and the key, and every entry falls back to
// the built-in meadow; the game's own file builds sixteen places whose
// animals stand on the navigation mesh and whose objective names them; the
// species' factions keep prey off predators and predators on the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/bush_cover.h"
#include "content/animals.h"
#include "content/level_data.h"
#include "content/level_world.h"
#include "content/mission_scenes.h"
#include "content/minimap.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/kit/npc_roster.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/mission/hunt_mission.h"

namespace tq::test {
namespace {

using namespace content;

// A small good file: every entry but 3 a copy of a one-deer meadow.
std::string goodFile(const std::string& entry3 = {}) {
    std::string s;
    for (int i = 0; i < kLevelEntries; ++i) {
        if (i == 3 && !entry3.empty()) {
            s += entry3;
            continue;
        }
        s += "[level." + std::to_string(i) + "]\nname = \"field " + std::to_string(i) +
             "\"\n[[level." + std::to_string(i) + ".animals]]\nspecies = \"deer\"\nat = [0, 0]\n";
    }
    return s;
}

TEST(LevelsFile, AGoodFileFillsEveryEntry) {
    const LevelFile f = parseLevels(goodFile(), "good.toml");
    ASSERT_EQ(f.error, "");
    for (int i = 0; i < kLevelEntries; ++i)
        EXPECT_EQ(f.entries[static_cast<std::size_t>(i)].name, "field " + std::to_string(i));
    EXPECT_EQ(f.entries[0].animalCount(), 1);
}

struct BadCase {
    const char* name;
    std::string entry3;  // level 3 as written
    std::string error;   // the error, after "bad.toml:"
};

class BadLevels : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLevels, OneErrorNamingFileLineAndKeyAndTheDefaultEverywhere) {
    const BadCase& c = GetParam();
    const LevelFile f = parseLevels(goodFile(c.entry3), "bad.toml");
    EXPECT_EQ(f.error, "bad.toml:" + c.error);
    for (const LevelEntry& e : f.entries) {
        EXPECT_EQ(e.name, kDefaultLevel().name);
        EXPECT_EQ(e.animalCount(), kDefaultLevel().animalCount());
    }
}

// Level 3's lines start at line 16 of the file (five lines per entry).
const std::string kHead = "[level.3]\nname = \"x\"\n";
INSTANTIATE_TEST_SUITE_P(
    Faults, BadLevels,
    ::testing::Values(
        BadCase{"unknownKey", kHead + "colour = 3\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "18: level.3.colour: unknown key"},
        BadCase{"wrongType", kHead + "[level.3.terrain]\nsize = \"big\"\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "19: level.3.terrain.size: must be a number"},
        BadCase{"noSuchSpecies", kHead + "[[level.3.animals]]\nspecies = \"moose\"\nat = [0, 0]\n",
                "19: level.3.animals.species: must be one of deer, elk, hare, wolf, boar, bear"},
        BadCase{"noSuchTree", kHead + "[level.3.vegetation]\nkinds = [\"pine\", \"palm\"]\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "19: level.3.vegetation.kinds: must be one of pine, birch, dead_pine"},
        BadCase{"noSuchWeather", kHead + "[level.3.sky]\nweather = \"hail\"\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "19: level.3.sky.weather: must be one of clear, mist, rain, snow"},
        BadCase{"countOutOfRange", kHead + "[[level.3.animals]]\nspecies = \"deer\"\ncount = 13\nat = [0, 0]\n",
                "20: level.3.animals.count: must be between 1 and 12"},
        BadCase{"startOffTheGround", kHead + "start = { x = 0, z = -75 }\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "18: level.3.start.z: must be between -70 and 70"},
        BadCase{"animalOffTheGround", kHead + "[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 200]\n",
                "20: level.3.animals.at: must hold numbers between -78 and 78"},
        BadCase{"pitTooDeep", kHead + "[level.3.terrain]\npit = { x = 0, z = 0, radius = 20, depth = 31 }\n[[level.3.animals]]\nspecies = \"deer\"\nat = [0, 0]\n",
                "19: level.3.terrain.pit.depth: must be between 2 and 30"},
        BadCase{"noAnimals", kHead, "16: level.3.animals: missing"},
        BadCase{"syntax", kHead + "tense = [1,\n", "19: (syntax): Error while parsing value: could not determine value type"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LevelsFile, AMissingEntryOrAnIndexPastFifteenIsAnError) {
    std::string s = goodFile();
    const LevelFile missing = parseLevels(s.substr(0, s.find("[level.15]")), "short.toml");
    EXPECT_NE(missing.error.find("short.toml:"), std::string::npos);
    EXPECT_NE(missing.error.find("level.15: missing"), std::string::npos) << missing.error;
    const LevelFile past = parseLevels(s + "[level.16]\nname = \"x\"\n", "long.toml");
    EXPECT_NE(past.error.find("level.16: levels are numbered 0 to 15"), std::string::npos)
        << past.error;
}

TEST(LevelsFile, AnUnreadableFileIsAnErrorNamingIt) {
    const LevelFile f = readLevelsFile("/nonexistent/levels.toml");
    EXPECT_EQ(f.error, "/nonexistent/levels.toml:0: (file): cannot be read");
    EXPECT_EQ(f.entries[7].name, kDefaultLevel().name);
}

TEST(LevelsFile, TheGamesFileReads) {
    const LevelFile& f = gameLevels();
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(levelEntry(-1).name, levelEntry(0).name) << "an index outside 0..15 is entry 0";
    EXPECT_EQ(levelEntry(16).name, levelEntry(0).name);
}

// Difficulty grows with the index: no fewer animals, and predators from
// level 3 on; later levels hunt the player from the start.
TEST(LevelsFile, DifficultyGrowsWithTheIndex) {
    int hunters = 0, lastCount = 0;
    for (int i = 1; i < kLevelEntries; ++i) {
        const LevelEntry& e = levelEntry(i);
        EXPECT_GE(e.animalCount(), lastCount - 1) << "level " << i;
        lastCount = e.animalCount();
        EXPECT_EQ(e.hasPredators(), i >= 3) << "level " << i;
        int h = 0;
        for (const AnimalGroup& g : e.animals)
            if (g.role == AnimalRole::Hunt) h += g.count;
        EXPECT_GE(h, i >= 10 ? 1 : 0) << "level " << i;
        if (i < 10) {
            EXPECT_EQ(h, 0) << "level " << i << " starts calm";
        }
        EXPECT_GE(h, hunters - 1) << "level " << i;
        hunters = h;
        EXPECT_FALSE(e.tense.empty() && e.hasPredators()) << "level " << i << " says what hunts";
    }
}

// --- species -----------------------------------------------------------------

// Prey are faction 1 with a sight range so short that six times it (after a
// hit) stays under 10 m; predators are faction 4 (they take the player but
// no animal) and hear a shot from far off.
TEST(SpeciesTable, FactionsKeepPreyOffPredatorsAndPredatorsOnThePlayer) {
    for (Species s : kAllSpecies) {
        SCOPED_TRACE(tuning(s).name);
        const SpeciesTuning& t = tuning(s);
        if (isPredator(s)) {
            EXPECT_EQ(t.factionNum, 4);
            EXPECT_GE(t.attackRange, 20.f);
            EXPECT_GE(t.listenRange, 55.f);
        } else {
            EXPECT_EQ(t.factionNum, 1);
            EXPECT_LE(6.f * t.attackRange, 10.f);
        }
        EXPECT_GT(t.hitPoints, 0.f);
        EXPECT_GT(t.runSpeed, t.walkSpeed);
    }
}

// The level screen's tiles name the fiercest species of the level each
// starts: buttons 16 to 24 start entry 15.
TEST(LevelTiles, ShowTheSpeciesTheirLevelHolds) {
    Engine engine{3};
    registerScenes(engine);
    createPersistentObjects(engine);
    ASSERT_TRUE(engine.loadSceneNow(3));
    for (int n = 1; n <= 24; ++n) {
        GameObject* button = engine.findIncludingInactive("SetLevel" + std::to_string(n));
        ASSERT_NE(button, nullptr) << n;
        Transform* label = button->transform().find("Game");
        ASSERT_NE(label, nullptr) << n;
        GameObject* tile = &label->gameObject();
        EXPECT_EQ(tile->getComponent<ui::Text>()->text, tileSpecies(levelEntry(std::min(n, 15))))
            << "tile " << n;
    }
    EXPECT_EQ(tileSpecies(levelEntry(1)), "DEER");
    EXPECT_EQ(tileSpecies(levelEntry(3)), "BOAR");
    EXPECT_EQ(tileSpecies(levelEntry(15)), "BEAR");
}

// --- places --------------------------------------------------------------------

struct Place : ::testing::TestWithParam<int> {
    Engine engine{21};
    Place() {
        registerScenes(engine);
        createPersistentObjects(engine);
        LockManagerManager::Levels = GetParam();
    }
    ~Place() override { LockManagerManager::Levels = 0; }
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0); i < n; ++i) engine.step(1.0 / 60.0);
    }
};

TEST_P(Place, BuildsItsEntryWithEveryAnimalOnTheMeshAndAnObjectiveNamingThem) {
    const int level = GetParam();
    const LevelEntry& entry = levelEntry(level);
    ASSERT_TRUE(engine.loadSceneNow(5));
    run(0.5);
    auto* hunt = engine.findObjectOfType<InGameManager>();
    ASSERT_NE(hunt, nullptr);
    // Only the chosen map holds a place.
    for (int i = 0; i < kHuntLevelEntries; ++i) {
        GameObject* m = hunt->Maps[static_cast<std::size_t>(i)].get();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->transform().children().empty(), i != level) << "Maps[" << i << "]";
    }
    auto* roster = engine.findObjectOfType<NpcRoster>();
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(static_cast<int>(roster->count()), entry.animalCount());
    for (AI* a : engine.findObjectsOfType<AI>()) {
        auto* nav = a->gameObject().getComponent<NavAgent>();
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->isOnNavMesh()) << a->gameObject().name() << " off the mesh";
    }
    GameObject* objective = engine.findIncludingInactive("Objectives[" + std::to_string(level) + "]");
    ASSERT_NE(objective, nullptr);
    EXPECT_TRUE(objective->activeInHierarchy());
    const std::string text = objective->getComponent<ui::Text>()->text;
    for (const AnimalGroup& g : entry.animals) {
        std::string word(speciesKey(g.species));
        if (g.species == Species::Wolf) word = "wol";  // wolf, wolves
        EXPECT_NE(text.find(word), std::string::npos) << text;
    }
    // The live minimap marks every animal.
    auto* map = engine.findObjectOfType<Minimap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->shownMarkers(), roster->count());
}

// The vegetation the entry asks for, all of it from the tree, bush and rock
// models (trees with their far versions), standing on the ground: a trunk
// or a bush meets it on its downhill side too, a rock sits down into it.
// Bushes are undergrowth at a tree's foot or cover along the rim of a
// clearing or of the ground an animal group keeps.
TEST_P(Place, GrowsItsVegetationFromTheModelsOnTheGround) {
    const int level = GetParam();
    const LevelEntry& entry = levelEntry(level);
    ASSERT_TRUE(engine.loadSceneNow(5));
    auto* hunt = engine.findObjectOfType<InGameManager>();
    ASSERT_NE(hunt, nullptr);
    GameObject* place = hunt->Maps[static_cast<std::size_t>(level)].get();
    ASSERT_NE(place, nullptr);
    const Transform* forest = nullptr;
    for (const Transform* c : place->transform().children())
        if (c->gameObject().name() == "Forest") forest = c;
    ASSERT_NE(forest, nullptr);
    const Heightmap ground = levelGround(entry);
    auto lowest = [&](const Vec3& at, float radius) {
        float y = ground.sample(at.x, at.z);
        for (int k = 0; k < 8; ++k) {
            const float a = 0.785398f * static_cast<float>(k);
            y = std::min(y, ground.sample(at.x + std::cos(a) * radius, at.z + std::sin(a) * radius));
        }
        return y;
    };
    std::vector<Vec3> trees;
    std::vector<const Transform*> bushes;
    int rocks = 0;
    for (const Transform* t : forest->children()) {
        const std::string& name = t->gameObject().name();
        const auto* r = t->gameObject().getComponent<render::MeshRenderer>();
        ASSERT_TRUE(r && r->mesh) << name;
        const render::Bounds b = r->worldBounds();
        const float s = t->localScale().x;
        const Vec3 at = t->position();
        if (name == "Pine" || name == "Birch" || name == "DeadPine") {
            trees.push_back(at);
            EXPECT_TRUE(r->lodMesh) << name << " has no far version";
            EXPECT_GT(b.size().y, 3.f) << name << " is no tree (a stand-in?)";
            EXPECT_LE(b.min.y, lowest(at, 0.3f * s) + 0.01f) << name << " floats at " << at.x << "," << at.z;
        } else if (name == "Bush") {
            bushes.push_back(t);
            EXPECT_LE(b.min.y, lowest(at, 0.5f * s) + 0.01f) << "a bush floats at " << at.x << "," << at.z;
        } else if (name == "Rock") {
            ++rocks;
            EXPECT_LT(b.min.y, ground.sample(at.x, at.z) - 0.1f) << "a rock floats at " << at.x << "," << at.z;
        } else {
            ADD_FAILURE() << "unexpected " << name;
        }
    }
    EXPECT_EQ(static_cast<int>(trees.size()), entry.vegetation.trees);
    EXPECT_EQ(static_cast<int>(bushes.size()), entry.vegetation.bushes);
    EXPECT_EQ(rocks, entry.vegetation.rocks);
    // Every bush drawn is cover where it is drawn: a low line through it
    // counts it, one well over it nothing.
    const auto* foliage = forest->gameObject().getComponent<BushCover>();
    ASSERT_NE(foliage, nullptr);
    EXPECT_EQ(foliage->bushes(), bushes.size());
    for (const Transform* bush : bushes) {
        const Vec3 at = bush->position();
        const Vec3 low(0.f, 0.5f * bush->localScale().x, 0.f), high(0.f, 4.f, 0.f), side(2.f, 0.f, 0.f);
        EXPECT_GE(foliage->bushesBetween(at + low - side, at + low + side), 1) << at.x << "," << at.z;
        EXPECT_EQ(foliage->bushesBetween(at + high - side, at + high + side), 0) << at.x << "," << at.z;
    }
    for (const Transform* bush : bushes) {
        const Vec3 at = bush->position();
        bool undergrowth = false, cover = false;
        for (const Vec3& t : trees) undergrowth = undergrowth || std::hypot(at.x - t.x, at.z - t.z) < 3.5f;
        for (const Clearing& c : entry.vegetation.clearings) {
            const float d = std::hypot(at.x - c.x, at.z - c.z);
            cover = cover || (d > c.radius - 4.f && d < c.radius + 4.5f);
        }
        for (const AnimalGroup& g : entry.animals) {
            const float rim = g.route + g.spread * static_cast<float>(g.count) * 0.5f + 3.f;
            const float d = std::hypot(at.x - g.x, at.z - g.z);
            cover = cover || (d > rim - 4.f && d < rim + 4.5f);
        }
        EXPECT_TRUE(undergrowth || cover) << "a bush stands alone at " << at.x << "," << at.z;
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, Place, ::testing::Range(0, kLevelEntries),
                         [](const auto& p) { return "level" + std::to_string(p.param); });


// --- the minimap in the level's light -------------------------------------------

namespace minimap_light {

// Relative luminance of an sRGB colour (0..1 a channel), and the contrast
// ratio of two such luminances (1: none, 21: black on white).
float luminance(const Vec3& srgb) {
    auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(srgb.r) + 0.7152f * lin(srgb.g) + 0.0722f * lin(srgb.b);
}
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The picture's mean colour.
Vec3 meanColour(const Image& img) {
    Vec3 sum(0.f);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4)
        sum += Vec3(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) / 255.f;
    return sum / static_cast<float>(img.rgba.size() / 4);
}

Vec3 pictureAt(const LevelEntry& level, float hours) {
    LevelEntry e = level;
    e.sky.timeOfDay = hours;
    return meanColour(*minimapPicture(e, levelGround(e), nullptr, 64));
}

}  // namespace minimap_light

// The same ground at noon, at dusk and at night: the picture dims with the
// light and dusk warms it, but the ground still reads at night.
TEST(MinimapLight, DimsWithTheLevelsTimeOfDay) {
    using namespace minimap_light;
    const LevelEntry& meadow = levelEntry(1);
    const Vec3 noon = pictureAt(meadow, 12.f), dusk = pictureAt(meadow, 19.2f),
               night = pictureAt(meadow, 23.f), dawn = pictureAt(meadow, 7.f);
    EXPECT_LT(luminance(dusk), luminance(noon));
    EXPECT_LT(luminance(night), 0.5f * luminance(noon));
    EXPECT_LT(luminance(night), luminance(dusk));
    EXPECT_GT(luminance(night), 0.05f * luminance(noon)) << "the ground no longer reads";
    EXPECT_GT(luminance(dawn), luminance(night));
    EXPECT_GT(dusk.r / dusk.b, noon.r / noon.b) << "dusk is warmer";
    EXPECT_LT(night.r / night.b, noon.r / noon.b) << "night is bluer";
}

// A night level's live minimap: its ground darker than the same level's at
// noon, and every marker over it (the player, his facing, each animal) at
// least as far from the ground's brightness as it would be by day.
TEST(MinimapLight, ANightLevelsMarkersKeepTheirContrast) {
    using namespace minimap_light;
    constexpr int kNight = 10;
    const LevelEntry& entry = levelEntry(kNight);
    ASSERT_GE(entry.sky.timeOfDay, 21.f) << "level " << kNight << " is no longer a night level";
    Engine engine{21};
    registerScenes(engine);
    createPersistentObjects(engine);
    LockManagerManager::Levels = kNight;
    ASSERT_TRUE(engine.loadSceneNow(5));
    for (int i = 0; i < 30; ++i) engine.step(1.0 / 60.0);
    LockManagerManager::Levels = 0;
    auto* map = engine.findObjectOfType<Minimap>();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->markerParent);
    auto* picture = map->markerParent->getComponent<ui::Image>();
    ASSERT_TRUE(picture && picture->texture);
    const float night = luminance(meanColour(*picture->texture));
    const float noon = luminance(pictureAt(entry, 12.f));
    EXPECT_LT(night, 0.5f * noon);
    std::vector<std::pair<std::string, Vec4>> markers;
    for (const auto& m : map->markers)
        if (m && m->activeSelf()) markers.emplace_back(m->name(), m->getComponent<ui::Image>()->color);
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(entry.animalCount()));
    ASSERT_TRUE(map->you);
    markers.emplace_back("You", map->you->gameObject().getComponent<ui::Image>()->color);
    for (const auto& f : map->facing) markers.emplace_back("Facing", f->gameObject().getComponent<ui::Image>()->color);
    for (const auto& [name, colour] : markers) {
        const float l = luminance(Vec3(colour));
        EXPECT_GE(contrast(l, night), contrast(l, noon)) << name;
        EXPECT_GE(contrast(l, night), 3.f) << name;
    }
}

}  // namespace
}  // namespace tq::test
