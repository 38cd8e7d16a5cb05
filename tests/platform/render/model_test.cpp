// Models: every shipped file loads with what the game asks of it; clips
// sample to known poses; bad files give a stand-in and one log line.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "platform/engine/log.h"
#include "platform/render/model.h"

namespace tq::render {
namespace {

// The size limits apply per axis, x, y and z. The animal flag decides whether the file must be
// skinned and go through the skeleton and clip checks.
struct FileCase {
    const char* name;
    bool animal;
    Vec3 minSize, maxSize;  // metres, the bind pose's box
};

// Heights and lengths a player would believe, loosely.
const FileCase kFiles[] = {
    {"deer", true, {0.3f, 1.3f, 1.2f}, {1.2f, 2.6f, 2.2f}},
    {"elk", true, {0.4f, 1.8f, 1.6f}, {1.8f, 3.5f, 3.0f}},
    {"hare", true, {0.1f, 0.25f, 0.3f}, {0.4f, 0.7f, 0.8f}},
    {"wolf", true, {0.2f, 0.6f, 1.0f}, {0.8f, 1.3f, 2.2f}},
    {"boar", true, {0.3f, 0.6f, 1.0f}, {1.0f, 1.3f, 2.0f}},
    {"bear", true, {0.6f, 1.0f, 1.6f}, {1.6f, 2.2f, 3.2f}},
    {"weapon_pistol", false, {0.01f, 0.1f, 0.15f}, {0.1f, 0.3f, 0.4f}},
    {"weapon_knife", false, {0.01f, 0.01f, 0.2f}, {0.1f, 0.1f, 0.5f}},
    {"weapon_mp5", false, {0.02f, 0.1f, 0.4f}, {0.2f, 0.4f, 0.9f}},
    {"weapon_pump_shotgun", false, {0.02f, 0.05f, 0.7f}, {0.2f, 0.4f, 1.4f}},
    {"weapon_double_shotgun", false, {0.02f, 0.05f, 0.7f}, {0.2f, 0.4f, 1.4f}},
    {"weapon_ak47", false, {0.02f, 0.1f, 0.7f}, {0.2f, 0.4f, 1.3f}},
    {"weapon_m4", false, {0.02f, 0.1f, 0.7f}, {0.2f, 0.4f, 1.3f}},
    {"weapon_hunting_rifle", false, {0.02f, 0.05f, 0.8f}, {0.2f, 0.4f, 1.5f}},
    {"weapon_sniper", false, {0.02f, 0.1f, 0.9f}, {0.2f, 0.4f, 1.6f}},
    {"hands", false, {0.1f, 0.05f, 0.3f}, {0.6f, 0.5f, 1.0f}},
    {"tree_pine", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_pine_lod", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_birch", false, {1.5f, 4.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_birch_lod", false, {1.5f, 4.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_pine_snow", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_pine_snow_lod", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_dead_pine", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"tree_dead_pine_lod", false, {1.5f, 5.0f, 1.5f}, {5.f, 9.f, 5.f}},
    {"rock_a", false, {0.5f, 0.3f, 0.5f}, {4.f, 3.f, 4.f}},
    {"rock_b", false, {0.5f, 0.3f, 0.5f}, {4.f, 3.f, 4.f}},
    {"rock_c", false, {0.5f, 0.3f, 0.5f}, {4.f, 3.f, 4.f}},
    {"bush_a", false, {0.5f, 0.3f, 0.5f}, {3.f, 2.f, 3.f}},
    {"bush_b", false, {0.5f, 0.3f, 0.5f}, {3.f, 2.f, 3.f}},
};

const char* const kClips[] = {"Idle", "Graze", "Walk", "Run", "Attack", "Dead", "Flinch"};
const char* const kJoints[] = {"root",   "hips",   "spine",  "chest",  "neck",   "head",
                               "tail",   "leg_fl", "leg_fr", "leg_bl", "leg_br", "leg_fl_lower",
                               "leg_fr_lower", "leg_bl_lower", "leg_br_lower"};

class ModelFiles : public ::testing::TestWithParam<FileCase> {};

// Runs once for each row of the table. The checks on size, normals and colours hold for all
// models; those on the skeleton, the poses and the clips are reached only by animals.
TEST_P(ModelFiles, LoadsWithItsClipsJointsAndSaneBounds) {
    const FileCase& c = GetParam();
    Log log;
    auto capture = std::make_shared<CaptureSink>();
    // The sink is attached before loading, so a message logged while the file is read is caught.
    log.addSink(capture);
    auto m = loadModel(modelDirectory() / (std::string(c.name) + ".glb"), log);
    ASSERT_TRUE(m);
    // A bad file also gives a usable model, so a non-null result proves little and this flag is
    // the real check. The first logged line is shown as the reason.
    ASSERT_FALSE(m->standIn) << (capture->lines().empty() ? "" : capture->lines().front().text);
    EXPECT_TRUE(capture->lines().empty());
    const Vec3 size = m->bounds.size();
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(size[a], c.minSize[a]) << "axis " << a;
        EXPECT_LE(size[a], c.maxSize[a]) << "axis " << a;
    }
    for (const ModelPart& p : m->parts) {
        ASSERT_TRUE(p.mesh && p.material);
        // The winding loop below reads a normal for each triangle's first vertex, so the sizes
        // must agree before it starts.
        ASSERT_EQ(p.mesh->normals.size(), p.mesh->positions.size());
        // Every triangle faces the side its normal points to (mesh.h's
        // winding), so culling keeps the outside.
        std::size_t inward = 0;
        const auto& v = p.mesh->positions;
        // Adding 2 on the left keeps the test right for an empty mesh, where subtracting 2 from an
        // unsigned size would wrap round.
        for (std::size_t t = 0; t + 2 < v.size(); t += 3)
            if (glm::dot(glm::cross(v[t + 1] - v[t], v[t + 2] - v[t]), p.mesh->normals[t]) < 0.f) ++inward;
        EXPECT_EQ(inward, 0u) << "triangles turned inside out";
        EXPECT_EQ(p.mesh->colors.size(), p.mesh->positions.size());
        EXPECT_EQ(p.mesh->skinned(), c.animal);
    }
    if (!c.animal) {
        EXPECT_FALSE(m->skinned());
        return;
    }
    // Animals stand on the ground and look along +z: the head is ahead of the tail.
    EXPECT_NEAR(m->bounds.min.y, 0.f, 0.05f);
    ASSERT_LE(m->skeleton.joints.size(), static_cast<std::size_t>(anim::kMaxJoints));
    // A name that is not found gives a negative index.
    for (const char* j : kJoints) EXPECT_GE(m->skeleton.find(j), 0) << j;
    std::vector<Mat4> at(m->skeleton.joints.size());
    // Fills one matrix per joint, so the vector is sized first. Column 3 of each holds the joint's
    // position in model space, which the checks below read.
    anim::modelTransforms(m->skeleton, m->skeleton.restPose(), at);
    const auto head = static_cast<std::size_t>(m->skeleton.find("head"));
    const auto tail = static_cast<std::size_t>(m->skeleton.find("tail"));
    EXPECT_GT(at[head][3].z, at[tail][3].z);
    // The left legs stand on the left (-x in the game's axes).
    EXPECT_LT(at[static_cast<std::size_t>(m->skeleton.find("leg_fl"))][3].x, 0.f);
    // The bind pose skins every vertex where the file put it.
    std::vector<Mat4> skin(m->skeleton.joints.size());
    // A joint's rest transform and its inverse bind matrix must cancel each other, which leaves
    // the identity for every joint.
    anim::skinningMatrices(m->skeleton, m->skeleton.restPose(), skin);
    for (std::size_t j = 0; j < skin.size(); ++j)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(skin[j][r][k], r == k ? 1.f : 0.f, 1e-3f) << m->skeleton.joints[j].name;
    for (const char* clip : kClips) {
        const anim::Clip* k = m->clip(clip);
        ASSERT_TRUE(k) << clip;
        EXPECT_GT(k->length, 0.05f) << clip;
        EXPECT_LT(k->length, 10.f) << clip;
        EXPECT_FALSE(k->channels.empty()) << clip;
        // Poses keep the body together: no vertex is carried more than the
        // model's own size from where it rests.
        const float reach = glm::length(m->bounds.size());
        // Samples the clip in steps of an eighth of its length, so poses between the first and
        // last keys are tested too.
        for (float t = 0.f; t <= k->length; t += k->length / 8.f) {
            // Each sample starts again from the rest pose, because sampling leaves alone whatever
            // the clip has no channel for.
            auto pose = m->skeleton.restPose();
            anim::sampleClip(*k, t, true, pose);
            anim::skinningMatrices(m->skeleton, pose, skin);
            // Instead of moving every vertex, this moves the centre of the model's box by each
            // joint's matrix. The distance must stay below the diagonal of the box.
            for (std::size_t j = 0; j < skin.size(); ++j)
                ASSERT_LT(glm::length(Vec3(skin[j] * Vec4(m->bounds.center(), 1.f)) - m->bounds.center()), reach)
                    << clip << " at " << t << " s, joint " << m->skeleton.joints[j].name;
        }
    }
    // Vertices name their joints by position in the skeleton, so an index past its end would have
    // no matrix to use.
    for (const ModelPart& p : m->parts)
        for (const auto& j : p.mesh->joints)
            for (int i = 0; i < 4; ++i) EXPECT_LT(j[i], m->skeleton.joints.size());
}

// The model's name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores; the names in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Shipped, ModelFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& p) { return std::string(p.param.name); });

// The shipped folder holds what the table lists and nothing it forgot.
TEST(ModelFilesFolder, HoldsExactlyTheListedModels) {
    // Files without a row and rows without a file both fail, so a new model must be added to the
    // table along with its file.
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(modelDirectory()))
        if (e.path().extension() == ".glb") found.push_back(e.path().stem().string());
    std::vector<std::string> listed;
    for (const FileCase& c : kFiles) listed.push_back(c.name);
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(found.begin(), found.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(found, listed);
}

// --- clips sampled at known times -------------------------------------------

TEST(ModelClips, SampleToKnownJointPoses) {
    // Two joints are the shortest chain that still gets the clip.
    const auto bytes = test::chainGlb(2);
    std::string error;
    auto m = parseModel(bytes, "chain", error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->skeleton.joints.size(), 2u);
    const anim::Clip* bend = m->clip("Bend");
    ASSERT_TRUE(bend);
    // The longest channel sets the length: the turn ends at 1 s, the move at 2 s.
    EXPECT_FLOAT_EQ(bend->length, 2.f);
    struct Case {
        float time;
        bool loop;
        float rootX;     // game axes: glTF's +x is the game's -x
        float bendDeg;   // the second joint's turn
    };
    // From 1 s on the turn holds at 90 degrees while the root keeps moving. At 2.5 s the clip is
    // past its end: without looping it stays at the last pose, with looping it wraps to 0.5 s and
    // gives -0.5 and 45 again.
    const Case cases[] = {
        {0.f, false, 0.f, 0.f},   {0.5f, false, -0.5f, 45.f}, {1.f, false, -1.f, 90.f},
        {1.5f, false, -1.5f, 90.f}, {2.5f, false, -2.f, 90.f},  {2.5f, true, -0.5f, 45.f},
    };
    for (const Case& c : cases) {
        auto pose = m->skeleton.restPose();
        anim::sampleClip(*bend, c.time, c.loop, pose);
        EXPECT_NEAR(pose[0].translation.x, c.rootX, 1e-5f) << c.time;
        // This angle has no direction, so a turn the wrong way would pass here; the tip position
        // below catches it.
        EXPECT_NEAR(glm::degrees(glm::angle(pose[1].rotation)), c.bendDeg, 1e-3f) << c.time;
        // The joint's own offset stays: 1 m up from its parent.
        EXPECT_NEAR(pose[1].translation.y, 1.f, 1e-6f);
        std::vector<Mat4> at(2);
        anim::modelTransforms(m->skeleton, pose, at);
        // A point 1 m up the second joint swings towards glTF's -x (the
        // game's +x) as glTF's z-turn bends it.
        const Vec3 tip = Vec3(at[1] * Vec4(0.f, 1.f, 0.f, 1.f));
        const float a = glm::radians(c.bendDeg);
        EXPECT_NEAR(tip.x, c.rootX + std::sin(a), 1e-4f) << c.time;
        EXPECT_NEAR(tip.y, 1.f + std::cos(a), 1e-4f) << c.time;
    }
    // Skinning matrices of the rest pose are the identity.
    std::vector<Mat4> skin(2);
    anim::skinningMatrices(m->skeleton, m->skeleton.restPose(), skin);
    for (const Mat4& s : skin)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(s[i][j], i == j ? 1.f : 0.f, 1e-5f);
}

TEST(ModelClips, BlendIsHalfwayAtHalfWeight) {
    std::vector<anim::JointPose> a(1), b(1);
    b[0].translation = Vec3(2.f, 0.f, 0.f);
    b[0].rotation = glm::angleAxis(glm::radians(90.f), Vec3(0.f, 1.f, 0.f));
    // The result is written into a, while b is only the target. Default poses neither move nor
    // turn, so halfway to 2 m and 90 degrees is 1 m and 45 degrees.
    anim::blendPoses(a, b, 0.5f);
    EXPECT_NEAR(a[0].translation.x, 1.f, 1e-6f);
    EXPECT_NEAR(glm::degrees(glm::angle(a[0].rotation)), 45.f, 1e-3f);
}

// --- bad input ----------------------------------------------------------------

struct BadCase {
    // Also used as the name of the file written for the case.
    const char* label;
    std::vector<std::uint8_t> bytes;
    // Text that the log line must contain, which shows that the file was refused for the expected
    // reason.
    const char* says;
};

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A pair of iterators cannot form a list of bytes, so these braces pick the vector's range
    // constructor and read to the end of the file. A file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModelBadInput, EachGivesAStandInAndOneLineNamingTheFile) {
    const auto deer = fileBytes(modelDirectory() / "deer.glb");
    // The cuts below need real data: they take the first 12 bytes, take the first half, and
    // overwrite bytes 20 to 59.
    ASSERT_GT(deer.size(), 1000u);
    // 12 bytes are exactly a GLB header, with no chunk after it.
    std::vector<std::uint8_t> cutHeader(deer.begin(), deer.begin() + 12);
    std::vector<std::uint8_t> truncated(deer.begin(), deer.begin() + static_cast<long>(deer.size() / 2));
    std::vector<std::uint8_t> garbage(400, 0x5a);
    std::vector<std::uint8_t> badJson = deer;
    // The header takes 12 bytes and the first chunk's own header 8, so the JSON text starts at
    // byte 20. Both headers stay intact, and only the text is spoiled.
    for (std::size_t i = 20; i < 60; ++i) badJson[i] = '{';
    const BadCase cases[] = {
        {"short", cutHeader, "too short"},
        {"truncated", truncated, "not a readable glTF"},
        {"garbage", garbage, "not a readable glTF"},
        {"json", badJson, "not a readable glTF"},
        {"joints", test::chainGlb(anim::kMaxJoints + 6), "more than the 64"},
    };
    const auto dir = std::filesystem::temp_directory_path() / "tq_model_bad";
    // A folder left over from an earlier run is accepted, and its files are overwritten.
    std::filesystem::create_directories(dir);
    for (const BadCase& c : cases) {
        const auto file = dir / (std::string(c.label) + ".glb");
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are on disk before the file is loaded.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        // A new log for each case keeps the count of lines to this file alone.
        Log log;
        auto capture = std::make_shared<CaptureSink>();
        log.addSink(capture);
        auto m = loadModel(file, log);
        ASSERT_TRUE(m) << c.label;
        EXPECT_TRUE(m->standIn) << c.label;
        EXPECT_FALSE(m->parts.empty()) << c.label;
        // Stops before the first line is read if there is none; more than one line is a failure as
        // well.
        ASSERT_EQ(capture->lines().size(), 1u) << c.label;
        const std::string line = capture->lines().front().text;
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
    }
    Log log;
    auto capture = std::make_shared<CaptureSink>();
    log.addSink(capture);
    // The folder exists but this file was never written, so this takes the missing-file path and
    // not the parser's.
    auto missing = loadModel(dir / "nothing_here.glb", log);
    EXPECT_TRUE(missing->standIn);
    EXPECT_TRUE(capture->contains("nothing_here.glb\": the file is missing"));
    std::filesystem::remove_all(dir);
}

// Tests the limit itself: exactly kMaxJoints must load, while the case above with six more is
// refused. The bytes go straight to the parser, which reports through a string instead of a log.
TEST(ModelBadInput, JointsUpToTheLimitLoad) {
    std::string error;
    auto m = parseModel(test::chainGlb(anim::kMaxJoints), "chain64", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->skeleton.joints.size(), static_cast<std::size_t>(anim::kMaxJoints));
}

}  // namespace
}  // namespace tq::render
