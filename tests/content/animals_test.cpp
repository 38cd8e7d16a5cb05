// The animals' bodies: their animators reach each state from its bool
// parameter, the pose hook moves the parts, and each species' numbers fit
// together (an attack's ray reaches as far as the strike range promises).

#include <gtest/gtest.h>

#include <cmath>

#include "content/animals.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_weapon.h"
#include "platform/nav/nav_agent.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace tq::content {
namespace {

constexpr Species kAll[] = {Species::Deer, Species::Wolf, Species::Boar};

std::string nameOf(Species s) { return tuning(s).name; }

// The box bodies (the models' stand-in and benchmark baseline).
class AnimalBodies : public ::testing::TestWithParam<Species> {
  protected:
    AnimalBodies() {
        setAnimalBodies(content::AnimalBodies::Boxes);
        Engine::Batch batch(engine);
        body = buildAnimalBody(engine, GetParam(), Vec3(0.f), 0.f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    // Only `name` true, as the agent's setters leave them.
    void only(const char* name) {
        for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"})
            body.animator->setBool(p, std::string_view(name) == p);
    }
    ~AnimalBodies() override { setAnimalBodies(content::AnimalBodies::Models); }
    Engine engine;
    AnimalBody body;
};

TEST_P(AnimalBodies, EachParameterLeadsToItsStateAndAnEndedAttackFallsBackToIdle) {
    EXPECT_TRUE(body.animator->isInState("Idle"));
    for (const char* state : {"Walk", "Run", "Walk", "Idle", "Attacking", "Run", "Dead"}) {
        SCOPED_TRACE(state);
        only(state);
        frames(30);
        EXPECT_TRUE(body.animator->isInState(state));
    }
    // An attack that ends with no locomotion parameter set lands in idle.
    AnimalBody fresh;
    {
        Engine::Batch batch(engine);
        fresh = buildAnimalBody(engine, GetParam(), Vec3(5.f, 0.f, 0.f), 0.f);
    }
    fresh.animator->setBool("Idle", false);
    fresh.animator->setBool("Attacking", true);
    frames(20);
    ASSERT_TRUE(fresh.animator->isInState("Attacking"));
    fresh.animator->setBool("Attacking", false);
    frames(30);
    EXPECT_TRUE(fresh.animator->isInState("Idle"));
}

TEST_P(AnimalBodies, WalkingSwingsDiagonalLegsTogetherAndDeathRollsTheBodyOntoItsSide) {
    only("Walk");
    frames(40);
    // Sample over a stride: diagonal legs match, neighbours oppose.
    float widest = 0.f;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        auto pitch = [&](int leg) {
            return math::wrapAngle180(body.legs[leg]->transform().localEulerAngles().x);
        };
        const float fl = pitch(0), fr = pitch(1), br = pitch(3);
        EXPECT_NEAR(fl, br, 0.5f);
        EXPECT_NEAR(fl, -fr, 0.5f);
        widest = std::max(widest, std::fabs(fl));
    }
    EXPECT_GT(widest, 10.f) << "the legs swing";
    only("Dead");
    frames(90);
    EXPECT_NEAR(math::wrapAngle180(body.rig->transform().localEulerAngles().z), 90.f, 1.f);
    EXPECT_GT(body.rig->transform().localPosition().y, 0.1f) << "the flank rests on the ground";
}

TEST_P(AnimalBodies, TheAttacksRayReachesTheTargetsEyeFromAnywhereInsideTheStrikeRange) {
    const SpeciesTuning& t = tuning(GetParam());
    auto* weapon = body.root->getComponent<NpcWeapon>();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->range, t.strikeReach);
    EXPECT_EQ(body.root->getComponent<DamageReceiver>()->hitPoints, t.hitPoints);
    EXPECT_NE(body.root->getComponent<NavAgent>(), nullptr);
    // The player's eye point is a quarter of a 1.8 m body up; a crouched one lower.
    for (float targetEye : {0.f, 0.45f, 1.7f}) {
        const float ray = std::hypot(t.shootRange, t.eyeHeight - targetEye);
        EXPECT_LT(ray, weapon->range) << "target eye at " << targetEye;
    }
    EXPECT_LT(t.walkSpeed, t.runSpeed);
    EXPECT_GT(t.walkStepTime, 0.f);
    EXPECT_GT(t.runStepTime, 0.f);
}

TEST_P(AnimalBodies, EverySpeciesHasItsOwnFootstepsCallsAndStrike) {
    const SpeciesSounds& s = speciesSounds(engine, GetParam());
    EXPECT_GE(s.footSteps.size(), 2u);
    EXPECT_FALSE(s.taunts.empty());
    EXPECT_FALSE(s.alerts.empty());
    ASSERT_TRUE(s.strike);
    for (const auto& c : s.footSteps) {
        ASSERT_TRUE(c);
        EXPECT_LT(c->length(), 0.2) << "a step is short";
    }
    for (Species other : kAll) {
        if (other == GetParam()) continue;
        EXPECT_NE(speciesSounds(engine, other).alerts.front(), s.alerts.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Species, AnimalBodies, ::testing::ValuesIn(kAll),
                         [](const auto& p) { return nameOf(p.param); });

// The bodies from the species' models: the animator plays the model's clips
// into the skinned renderers, a hit that does not kill plays the flinch on
// top, and the states' lengths are the clips'.
class AnimalModels : public ::testing::TestWithParam<Species> {
  protected:
    AnimalModels() {
        Engine::Batch batch(engine);
        body = buildAnimalBody(engine, GetParam(), Vec3(0.f), 0.f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    Engine engine;
    AnimalBody body;
};

TEST_P(AnimalModels, PlayTheirClipsIntoTheSkinnedBodyAndFlinchWhenHit) {
    Animator& anim = *body.animator;
    ASSERT_TRUE(anim.hasClips()) << "the model " << modelName(GetParam()) << " loaded";
    std::size_t skinned = 0;
    for (const auto* r : body.model->getComponentsInChildren<render::MeshRenderer>()) {
        ASSERT_TRUE(r->mesh);
        if (!r->mesh->skinned()) continue;
        ++skinned;
        EXPECT_EQ(r->jointMatrices, anim.skinMatrices()) << "the renderer draws the animator's pose";
    }
    EXPECT_GE(skinned, 1u);
    frames(2);
    for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"}) anim.setBool(p, std::string_view(p) == "Walk");
    frames(30);
    ASSERT_TRUE(anim.isInState("Walk"));
    EXPECT_EQ(anim.currentClip(), "Walk");
    // The clip's own length, made for the species' walking speed.
    const auto model = render::model(modelName(GetParam()), engine.log());
    EXPECT_FLOAT_EQ(anim.currentState().length, model->clip("Walk")->length);
    // The legs move: the pose changes from frame to frame.
    const std::vector<Mat4> before = *anim.skinMatrices();
    frames(5);
    EXPECT_NE(before, *anim.skinMatrices());
    auto* hp = body.root->getComponent<DamageReceiver>();
    hp->ApplyDamage(1.f, Vec3(0.f, 0.f, 1.f), Vec3(0.f, 1.f, 0.f), nullptr);
    EXPECT_TRUE(anim.overlayPlaying()) << "a hit that does not kill flinches";
    EXPECT_TRUE(anim.isInState("Walk")) << "on top of the walk";
    frames(60);
    EXPECT_FALSE(anim.overlayPlaying());
}

INSTANTIATE_TEST_SUITE_P(Species, AnimalModels, ::testing::ValuesIn(kAll),
                         [](const auto& p) { return nameOf(p.param); });

}  // namespace
}  // namespace tq::content
