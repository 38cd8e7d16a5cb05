// An animal's life through enabling and disabling: what it makes once and
// what it finds again each time.
#include "combat_fixture.h"

#include "platform/audio/audio_source.h"

namespace tq::test {
namespace {

class Agent : public CombatTest {};

TEST_F(Agent, ReEnablingKeepsTheOneVoiceAndItsSettings) {
    enterScene(5);
    roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    ASSERT_EQ(a.gameObject().getComponents<audio::AudioSource>().size(), 1u);
    // The raw pointer is kept so the test can tell the same component from a replacement: had each
    // cycle destroyed the voice and made another, the count would still be one.
    audio::AudioSource* voice = a.vocalFx.get();
    for (int i = 0; i < 3; ++i) {
        a.setEnabled(false);
        a.setEnabled(true);
    }
    EXPECT_EQ(a.gameObject().getComponents<audio::AudioSource>().size(), 1u);
    EXPECT_EQ(a.vocalFx.get(), voice);
    EXPECT_FLOAT_EQ(voice->maxDistance, 10.f);
    EXPECT_FLOAT_EQ(voice->spatialBlend, 1.f);
}

TEST_F(Agent, AVoiceDestroyedWhileDisabledIsMadeAgain) {
    enterScene(5);
    roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    a.setEnabled(false);
    engine.destroy(a.vocalFx.get());
    // One step runs with the voice destroyed and the agent still disabled, so the enabling below
    // starts from an agent whose voice is already gone.
    engine.step(kDt);
    a.setEnabled(true);
    ASSERT_NE(a.vocalFx.get(), nullptr);
    EXPECT_EQ(a.gameObject().getComponents<audio::AudioSource>().size(), 1u);
}

}  // namespace
}  // namespace tq::test
