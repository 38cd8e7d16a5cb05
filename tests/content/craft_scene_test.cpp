// The craft in the real hunting scene (the first hunt: three deer standing
// ahead): the replay of clean kills and its bounds, the blood trail behind
// a wounded deer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/hunt_profile.h"
#include "ai/hunt_senses.h"
#include "ai/posed_zones.h"
#include "ai/shot_placement.h"
#include "ai/wind.h"
#include "camera/kill_camera.h"
#include "content/blood_trail.h"
#include "content/scenes.h"
#include "frontend/craft_hud.h"
#include "frontend/hunt_tally.h"
#include "platform/anim/animator.h"
#include "platform/anim/skeleton.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/store.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/render/camera.h"
#include "platform/physics/physics_world.h"
#include "platform/render/model.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/mission/hunt_mission.h"
#include "progress/trophy_records.h"

namespace tq::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

class CraftScene : public ::testing::Test {
  protected:
    CraftScene() {
        content::registerScenes(engine);
        engine.setStore(&store);
        EXPECT_TRUE(engine.loadSceneNow(5));
        hunt = engine.findObjectOfType<InGameManager>();
        hunt->GotIT();
        frames(2);
        tally = engine.findObjectOfType<HuntTally>();
        senses = engine.findObjectOfType<HuntSenses>();
        replay = engine.findObjectOfType<KillCamera>();
        trail = engine.findObjectOfType<content::BloodTrail>();
        motor = engine.findObjectOfType<PlayerMotor>();
        for (const char* n : {"Deer0", "Deer1", "Deer2"})
            deer.push_back(engine.find(n)->getComponent<HuntProfile>());
    }
    ~CraftScene() override { engine.setStore(nullptr); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    // A round from the player's eye to `local` (the animal's own frame),
    // placed and dealt as the kit's shot would.
    void shoot(HuntProfile& a, const Vec3& local) {
        WeaponState& gun = *engine.findObjectOfType<WeaponRack>()->currentWeaponState;
        const Vec3 from = motor->eyePosition();
        const Vec3 to = a.transform().transformPoint(local);
        const Vec3 dir = glm::normalize(to - from);
        kit::ShotHit hit{&gun, &a.gameObject(), from, dir, to, glm::length(to - from)};
        installShotPlacement();
        a.hitPoints->ApplyDamage(kit::hooks().shotDamage(hit).value_or(0.f), dir, to, &motor->gameObject());
    }
    // A round at the heart and lungs as the deer stands this frame.
    void shootHeart(HuntProfile& a) {
        const PosedZones* zones = a.gameObject().getComponent<PosedZones>();
        ASSERT_TRUE(zones && zones->centreOf(HitZone::HeartLungs));
        shoot(a, a.transform().inverseTransformPoint(*zones->centreOf(HitZone::HeartLungs)));
    }

    Engine engine{5};
    MemoryStore store;
    InGameManager* hunt = nullptr;
    HuntTally* tally = nullptr;
    HuntSenses* senses = nullptr;
    KillCamera* replay = nullptr;
    content::BloodTrail* trail = nullptr;
    PlayerMotor* motor = nullptr;
    std::vector<HuntProfile*> deer;
};

TEST_F(CraftScene, ACleanLongKillReplaysOnRealTimeAndATapGivesTheViewBack) {
    tally->replayBeyond = 5.f;  // the first hunt's deer stand ten metres off
    shootHeart(*deer[0]);
    frames(1);
    ASSERT_TRUE(deer[0]->hitPoints->dead);
    ASSERT_TRUE(replay->playing());
    EXPECT_FLOAT_EQ(replay->length(), replay->duration) << "not the last kill: the whole replay";
    render::Camera* view = replay->view;
    EXPECT_TRUE(view->gameObject().activeInHierarchy());
    // Paused: the replay goes on (real time) and leaves the time scale alone.
    hunt->Game_Paused();
    const float before = replay->remaining();
    frames(12);
    EXPECT_LT(replay->remaining(), before - 0.15f);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    hunt->Resume_Game();
    frames(1);
    engine.input().tap("Mouse Left");
    frames(1);
    EXPECT_FALSE(replay->playing()) << "a tap skips it";
    EXPECT_FALSE(view->gameObject().activeInHierarchy());
    EXPECT_EQ(render::Camera::main(engine)->gameObject().name(), "Main Camera");
}

TEST_F(CraftScene, TheReplayFollowsTheRoundToTheHitAndEnds) {
    tally->replayBeyond = 5.f;
    shootHeart(*deer[1]);
    frames(1);
    ASSERT_TRUE(replay->playing());
    const Vec3 hit = deer[1]->lastShotPoint;
    const Vec3 muzzle = deer[1]->lastShotOrigin;
    render::Camera* view = replay->view;
    float lastToHit = 1e9f;
    int closer = 0, steps = 0;
    while (replay->playing() && steps < 600) {
        const float d = glm::length(view->transform().position() - hit);
        if (d < lastToHit) ++closer;
        lastToHit = d;
        frames(1);
        ++steps;
    }
    EXPECT_FALSE(replay->playing());
    EXPECT_NEAR(steps * kDt, replay->length(), 2 * kDt);
    EXPECT_GT(closer, steps / 2) << "it rides toward the hit";
    EXPECT_LT(lastToHit, 6.f) << "and ends beside it";
    EXPECT_LT(glm::length(view->transform().position() - hit), glm::length(muzzle - hit));
}

TEST_F(CraftScene, EveryKillCleanAndNoMissEarnsTheLevelsThreeStars) {
    for (HuntProfile* d : deer) {
        shootHeart(*d);
        frames(1);
    }
    EXPECT_TRUE(tally->finished());
    EXPECT_EQ(tally->kills(), 3);
    EXPECT_EQ(tally->cleanKills(), 3);
    EXPECT_EQ(tally->misses(), 0);
    EXPECT_EQ(progress::readStars(store, progress::levelStarsKey(0), engine.log()), 7);
    EXPECT_EQ(progress::readSpeciesRecord(store, "deer", engine.log()).count, 3);
}

TEST_F(CraftScene, AMissedShotAndABodyKillCostTheirStars) {
    WeaponState& gun = *engine.findObjectOfType<WeaponRack>()->currentWeaponState;
    frames(30);  // ready to fire
    render::Camera::main(engine)->transform().lookAt(motor->eyePosition() + Vec3(0.f, 50.f, 5.f));
    ASSERT_TRUE(gun.Fire());  // into the air
    frames(1);
    EXPECT_EQ(tally->shots(), 1);
    EXPECT_EQ(tally->misses(), 1);
    shootHeart(*deer[0]);
    for (int i = 0; i < 3; ++i) shoot(*deer[1], Vec3(0.f, 1.1f, -0.4f));
    shootHeart(*deer[2]);
    frames(1);
    ASSERT_TRUE(tally->finished());
    EXPECT_EQ(tally->cleanKills(), 2);
    EXPECT_EQ(progress::readStars(store, progress::levelStarsKey(0), engine.log()),
              progress::kStarWon);
}

TEST_F(CraftScene, OnTheRosterEmptyingKillTheReplayEndsInsideTheWait) {
    tally->replayBeyond = 5.f;
    shootHeart(*deer[0]);
    shootHeart(*deer[1]);
    frames(1);
    replay->Skip();
    shootHeart(*deer[2]);
    frames(1);
    ASSERT_TRUE(replay->playing());
    EXPECT_LE(replay->length(), 1.2f + 1e-4f);
    int steps = 0;
    while (replay->playing()) {
        ASSERT_FALSE(hunt->CompletedPanel->activeSelf()) << "the panel came over the replay";
        EXPECT_EQ(engine.time().timeScale, 1.0);
        frames(1);
        ++steps;
    }
    EXPECT_LT(steps * kDt, 1.5);
    frames(static_cast<int>(1.0 / kDt));
    EXPECT_TRUE(hunt->CompletedPanel->activeSelf());
}

TEST_F(CraftScene, NoReplayForAShortAnUncleanOrATurnedOffKill) {
    shootHeart(*deer[0]);  // ten metres: under the replay's hundred
    frames(1);
    EXPECT_FALSE(replay->playing());
    tally->replayBeyond = 5.f;
    shoot(*deer[1], Vec3(0.f, 1.1f, -0.4f));  // the body: no clean kill
    shoot(*deer[1], Vec3(0.f, 1.1f, -0.4f));
    shoot(*deer[1], Vec3(0.f, 1.1f, -0.4f));
    frames(1);
    ASSERT_TRUE(deer[1]->hitPoints->dead);
    EXPECT_FALSE(replay->playing());
    store.setInt(progress::kKillCameraKey, 0);
    shootHeart(*deer[2]);
    frames(1);
    EXPECT_FALSE(replay->playing()) << "the setting turns it off";
    EXPECT_EQ(tally->cleanKills(), 2);
}

TEST_F(CraftScene, TheReplayNeverRunsWithADestroyedTarget) {
    GameObject& target = deer[0]->gameObject();
    engine.destroy(&target);
    EXPECT_FALSE(replay->Play(Vec3(0.f, 1.f, -20.f), Vec3(0.f, 1.f, -10.f), &target, 2.f));
    frames(1);
    GameObject& other = deer[1]->gameObject();
    ASSERT_TRUE(replay->Play(Vec3(0.f, 1.f, -20.f), Vec3(0.f, 1.f, -5.f), &other, 2.f));
    engine.destroy(&other);
    frames(1);
    EXPECT_FALSE(replay->playing()) << "the target went under it";
}

TEST_F(CraftScene, MarkersShowWhatTheAnimalsNoticedAndNothingWhenNothingIs) {
    auto marker = [&](int i) {
        return engine.findIncludingInactive("HUD/Awareness/Marker[" + std::to_string(i) + "]");
    };
    auto shownMarkers = [&] {
        int n = 0;
        for (int i = 0; i < CraftHud::kMarkers; ++i)
            if (GameObject* m = marker(i); m && m->activeSelf()) ++n;
        return n;
    };
    frames(2);
    for (HuntProfile* d : deer) ASSERT_EQ(d->awareness, Awareness::Calm);
    EXPECT_EQ(shownMarkers(), 0);
    // One grows wary (the quiet start still holds the senses back).
    deer[0]->awareness = Awareness::Alarmed;
    deer[0]->alertness = 0.7f;
    frames(1);
    ASSERT_EQ(shownMarkers(), 1);
    auto label = [&](int i) {
        const Transform* state = marker(i)->transform().find("State");
        const ui::Text* t = state ? state->gameObject().getComponent<ui::Text>() : nullptr;
        return t ? t->text : std::string("(none)");
    };
    EXPECT_EQ(label(0), "alarmed");
    // Behind the hunter: the marker keeps to the screen's edge.
    motor->teleport(motor->transform().position(), 180.f);
    frames(3);
    auto* rt = marker(0)->getComponent<ui::RectTransform>();
    const Vec2 at = rt->anchorMin;
    EXPECT_TRUE(std::abs(at.x - 0.5f) > 0.43f || std::abs(at.y - 0.5f) > 0.43f)
        << "at " << at.x << ", " << at.y;
}

// --- hit zones on the posed skeleton -----------------------------------------

// A shot through the kit's own path (camera ray, colliders, the posed
// zones' pick) at a model deer held in a clip's pose, from its left.
struct PoseShot {
    const char* name;
    const char* clip;  // "Idle": standing; "Graze": head down at the grass
    float phase;       // of the clip
    enum class Aim {
        DrawnHead,
        Heart,
        DrawnLeg,
        GrazingTheBack,
        OverTheBack,
        UnderTheBelly,
        BeforeTheNose
    } aim;
    bool hits;
    HitZone zone;
    bool killsInOne;
};

class PosedZoneShots : public CraftScene, public ::testing::WithParamInterface<PoseShot> {
  protected:
    // Holds the deer in `clip` at `phase`: the skinning matrices the
    // renderer draws it with, as its animator would make them.
    void hold(HuntProfile& d, const char* clip, float phase) {
        if (engine.time().time < 1.0) frames(60);  // the weapon comes up
        anim = d.gameObject().getComponentInChildren<Animator>();
        model = render::model("deer", engine.log());
        ASSERT_TRUE(anim && anim->hasClips() && model->clip(clip));
        anim->speed = 0.f;
        const anim::Clip& c = *model->clip(clip);
        std::vector<anim::JointPose> pose = model->skeleton.restPose();
        anim::sampleClip(c, phase * c.length, true, pose);
        anim::skinningMatrices(model->skeleton, pose, *anim->skinMatrices());
        d.gameObject().getComponent<PosedZones>()->pose();
    }
    // The drawn vertices `joint` moves, in the world: their centre and box.
    struct Drawn {
        Vec3 centre{0.f}, min{1e9f}, max{-1e9f};
    };
    Drawn drawn(const char* joint) const {
        Drawn out;
        const int j = model->skeleton.find(joint);
        const Mat4 world = anim->transform().localToWorldMatrix();
        int n = 0;
        for (const render::ModelPart& part : model->parts) {
            const render::Mesh& m = *part.mesh;
            for (std::size_t v = 0; v < m.positions.size(); ++v) {
                const Vec4& w = m.weights[v];
                int c = 0;
                for (int k = 1; k < 4; ++k)
                    if (w[k] > w[c]) c = k;
                if (m.joints[v][c] != j) continue;
                const Vec3 p = Vec3(world * (*anim->skinMatrices())[static_cast<std::size_t>(j)] *
                                    Vec4(m.positions[v], 1.f));
                out.centre += p;
                out.min = glm::min(out.min, p);
                out.max = glm::max(out.max, p);
                ++n;
            }
        }
        out.centre /= static_cast<float>(std::max(n, 1));
        return out;
    }
    // Fires the current weapon along `direction` through `at` (world).
    bool fireThrough(const Vec3& at, const Vec3& direction) {
        render::Camera* cam = render::Camera::main(engine);
        cam->transform().setPosition(at - direction * 5.f);
        cam->transform().lookAt(at);
        PhysicsWorld::of(engine).syncTransforms();
        gun = engine.findObjectOfType<WeaponRack>()->currentWeaponState;
        gun->spread = gun->aimSpread = 0.f;
        gun->lastShotStartTime = -16.0;
        installShotPlacement();
        return gun->Fire();
    }
    Animator* anim = nullptr;
    std::shared_ptr<const render::Model> model;
    WeaponState* gun = nullptr;
};

TEST_P(PosedZoneShots, ARoundMeetsTheZoneWhereTheDeerIsDrawn) {
    const PoseShot& c = GetParam();
    HuntProfile& d = *deer[0];
    hold(d, c.clip, c.phase);
    const float before = d.hitPoints->hitPoints;
    // From its right (+x): the herd stands in a line along its left.
    const Vec3 right = d.transform().transformDirection(Vec3(1.f, 0.f, 0.f));
    const Vec3 up(0.f, 1.f, 0.f);
    Vec3 at(0.f), direction = -right;
    switch (c.aim) {
        case PoseShot::Aim::DrawnHead:
            at = drawn("head").centre;
            break;
        case PoseShot::Aim::Heart:
            at = *d.gameObject().getComponent<PosedZones>()->centreOf(HitZone::HeartLungs);
            break;
        case PoseShot::Aim::DrawnLeg:
            at = drawn("leg_fr_lower").centre;
            break;
        case PoseShot::Aim::GrazingTheBack:
        case PoseShot::Aim::OverTheBack: {
            // Level with the rump, through its collider, over its highest
            // drawn point: within the graze margin or just beyond it.
            const Drawn hips = drawn("hips");
            at = hips.centre;
            at.y = hips.max.y +
                   (c.aim == PoseShot::Aim::GrazingTheBack ? 0.05f : kGrazeMargin + 0.04f);
            break;
        }
        case PoseShot::Aim::UnderTheBelly: {
            // Between the legs, just beyond the graze margin under the belly.
            const Drawn belly = drawn("spine");
            at = belly.centre;
            at.y = belly.min.y - kGrazeMargin - 0.04f;
            break;
        }
        case PoseShot::Aim::BeforeTheNose: {
            // Straight down, a few centimetres before the snout's tip (out of
            // the collider: no graze).
            const Vec3 forward = d.transform().forward();
            const Drawn head = drawn("head");
            float tip = -1e9f;
            for (const Vec3& corner : {head.min, head.max}) tip = std::max(tip, glm::dot(corner - head.centre, forward));
            at = head.centre + forward * (tip + 0.05f);
            direction = -up;
            break;
        }
    }
    const int hitsBefore = d.hitsTaken;
    ASSERT_TRUE(fireThrough(at, direction));
    // A miss flies on (to a herd-mate, the ground or nothing).
    EXPECT_EQ(d.hitsTaken - hitsBefore, c.hits ? 1 : 0);
    if (c.hits) {
        EXPECT_TRUE(gun->lastShot.hit);
        EXPECT_EQ(d.lastZone, c.zone) << hitZoneName(d.lastZone);
    }
    EXPECT_EQ(d.hitPoints->dead, c.killsInOne);
    if (!c.hits) {
        EXPECT_EQ(d.hitPoints->hitPoints, before);
    }
}

using Aim = PoseShot::Aim;
INSTANTIATE_TEST_SUITE_P(
    Poses, PosedZoneShots,
    ::testing::Values(
        PoseShot{"StandingHead", "Idle", 0.f, Aim::DrawnHead, true, HitZone::Head, true},
        PoseShot{"GrazingHead", "Graze", 0.5f, Aim::DrawnHead, true, HitZone::Head, true},
        PoseShot{"StandingHeart", "Idle", 0.f, Aim::Heart, true, HitZone::HeartLungs, true},
        PoseShot{"GrazingHeart", "Graze", 0.5f, Aim::Heart, true, HitZone::HeartLungs, true},
        PoseShot{"StandingLeg", "Idle", 0.f, Aim::DrawnLeg, true, HitZone::Legs, false},
        PoseShot{"GrazingLeg", "Graze", 0.5f, Aim::DrawnLeg, true, HitZone::Legs, false},
        PoseShot{"StandingGrazingTheBack", "Idle", 0.f, Aim::GrazingTheBack, true, HitZone::Body, false},
        PoseShot{"StandingOverTheBack", "Idle", 0.f, Aim::OverTheBack, false, HitZone::Body, false},
        PoseShot{"GrazingOverTheBack", "Graze", 0.5f, Aim::OverTheBack, false, HitZone::Body, false},
        PoseShot{"StandingBeforeTheNose", "Idle", 0.f, Aim::BeforeTheNose, false, HitZone::Body, false},
        PoseShot{"StandingUnderTheBelly", "Idle", 0.f, Aim::UnderTheBelly, false, HitZone::Body, false},
        PoseShot{"GrazingUnderTheBelly", "Graze", 0.5f, Aim::UnderTheBelly, false, HitZone::Body, false}),
    [](const auto& i) { return std::string(i.param.name); });

// The grazing head is drawn far from where it stands: the two poses' heads
// are apart, so the cases above test the pose and not a fixed place.
TEST_F(PosedZoneShots, TheGrazingHeadIsDrawnFarFromTheStandingOne) {
    hold(*deer[0], "Idle", 0.f);
    const Vec3 standing = drawn("head").centre;
    hold(*deer[0], "Graze", 0.5f);
    const Vec3 grazing = drawn("head").centre;
    EXPECT_GT(standing.y - grazing.y, 0.8f);
    const PosedZones& zones = *deer[0]->gameObject().getComponent<PosedZones>();
    EXPECT_LT(glm::length(*zones.centreOf(HitZone::Head) - grazing), 0.25f);
}

// The place's bushes (each level's are checked where the places are) reach
// the senses.
TEST_F(CraftScene, TheSensesSeeThroughTheLevelsOwnCover) {
    const BushCover* cover = senses->cover.get();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->gameObject().name(), "Forest");
    EXPECT_TRUE(cover->gameObject().activeInHierarchy()) << "the chosen level's";
}

TEST_F(CraftScene, TheWindArrowPointsWhereTheAirGoesSeenFromTheView) {
    const Wind* wind = Wind::find(engine);
    const CraftHud* hud = engine.findObjectOfType<CraftHud>();
    ASSERT_TRUE(wind && hud && hud->windArrow);
    // The hunter's heading against the wind's bearing, and the way the arrow
    // (drawn pointing up) must turn, clockwise on the screen.
    struct Case {
        const char* facing;
        float headingFromWind;
        float rotation;
    } cases[] = {{"with the wind", 0.f, 0.f},
                 {"wind from the left", -90.f, 90.f},
                 {"wind from the right", 90.f, -90.f},
                 {"into the wind", 180.f, 180.f},
                 {"half into it", 135.f, -135.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        motor->teleport(motor->transform().position(), wind->directionDegrees() + c.headingFromWind);
        frames(3);
        float off = std::fmod(hud->windArrow->rotation - c.rotation + 540.f, 360.f) - 180.f;
        EXPECT_NEAR(off, 0.f, 0.5f) << "turned " << hud->windArrow->rotation;
        EXPECT_GE(hud->windArrow->rotation, -180.f);
        EXPECT_LE(hud->windArrow->rotation, 180.f);
    }
    const ui::Text* text = hud->windText;
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text.starts_with("wind ") && text->text.ends_with(" m/s")) << text->text;
}

struct WoundCase {
    const char* name;
    int bodyHits;  // each a body shot with the pistol
    float spacingAtMost;
};

class Trail : public CraftScene, public ::testing::WithParamInterface<WoundCase> {};

TEST_P(Trail, TheBloodTrailFollowsTheWoundedDeerCloserTheWorseTheWound) {
    const WoundCase& c = GetParam();
    HuntProfile& d = *deer[2];
    for (int i = 0; i < c.bodyHits; ++i) shoot(d, Vec3(0.f, 1.1f, -0.4f));
    ASSERT_FALSE(d.hitPoints->dead);
    ASSERT_TRUE(senses->flee(d, motor->transform().position()));
    std::vector<Vec3> path;
    const int before = trail->marksMade();
    float travelled = 0.f;
    for (int i = 0; i < 240; ++i) {
        const Vec3 at = d.position();
        if (!path.empty()) travelled += glm::length(at - path.back());
        path.push_back(at);
        frames(1);
    }
    ASSERT_GT(travelled, 10.f) << "it ran";
    const int splash = 3 * c.bodyHits;
    const int along = trail->marksMade() - before - splash;
    // The path wanders a little frame to frame; marks go by the straight way.
    EXPECT_GE(along, static_cast<int>(0.8f * travelled / c.spacingAtMost));
    EXPECT_LE(along, static_cast<int>(travelled / (c.spacingAtMost - 0.1f)) + 1);
    // Every mark lies on its way (drops scatter a little).
    for (int m = 0; m < trail->marksMade(); ++m) {
        const Vec3 p = trail->markPosition(m);
        float nearest = 1e9f;
        for (const Vec3& q : path)
            nearest = std::min(nearest, glm::length(Vec3(p.x - q.x, 0.f, p.z - q.z)));
        EXPECT_LT(nearest, 0.6f) << "mark " << m;
    }
    // And they fade, once it bleeds no more.
    shootHeart(d);
    frames(1);
    ASSERT_TRUE(d.hitPoints->dead);
    trail->fadeSeconds = 1.f;
    frames(static_cast<int>(1.5 / kDt));
    EXPECT_EQ(trail->liveMarks(), 0);
}

// The deer has 60 hit points, the pistol's body shot 22: one hit loses 37 %
// (marks 1.8 m apart), two 73 % (1.1 m).
INSTANTIATE_TEST_SUITE_P(Wounds, Trail,
                         ::testing::Values(WoundCase{"Light", 1, 1.81f},
                                           WoundCase{"Grave", 2, 1.11f}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tq::test
