// Sound: clips, synthesis, sources keeping time without a device, and the
// same settings reaching OpenAL on a loopback device (no sound card needed).

#include <AL/al.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace tq::audio {
namespace {

constexpr double kDt = 1.0 / 60.0;

// --- clips -------------------------------------------------------------------------

TEST(AudioClip, RefusesBadRatesChannelsAndEmptyData) {
    Log log;
    auto sink = std::make_shared<CaptureSink>();
    log.addSink(sink);
    // Each row breaks one rule and gives the part of the message that names it. "half" has one
    // sample for two channels, which makes no whole frame, so it is refused just like empty data.
    struct Case {
        const char* name;
        std::size_t samples;
        int channels, rate;
        const char* message;
    } cases[] = {
        {"slow", 100, 1, 4000, "sample rate 4000 Hz is outside 8000..192000"},
        {"fast", 100, 1, 200000, "sample rate 200000 Hz"},
        {"zero", 100, 1, 0, "sample rate 0 Hz"},
        {"surround", 100, 6, 44100, "6 channels"},
        {"empty", 0, 1, 44100, "no sample data"},
        {"half", 1, 2, 44100, "no sample data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioClip::create(c.name, std::vector<std::int16_t>(c.samples), c.channels,
                                    c.rate, log),
                  nullptr);
        // The message is matched from its start, so a row may leave out its tail, as the "fast"
        // row does with the allowed range.
        EXPECT_TRUE(
            sink->contains("sound clip \"" + std::string(c.name) + "\" refused: " + c.message));
    }
    auto stereo = AudioClip::create("ok", std::vector<std::int16_t>(44101), 2, 22050, log);
    ASSERT_TRUE(stereo);
    // 44101 samples over two channels make 22050 whole frames, which at 22050 Hz last exactly 1 s.
    EXPECT_EQ(stereo->frames(), 22050u);  // the stray half frame dropped
    EXPECT_DOUBLE_EQ(stereo->length(), 1.0);
}

TEST(AudioClip, FloatSamplesClipToSixteenBits) {
    Log log;
    auto c = AudioClip::fromFloat("f", {0.f, 0.5f, -1.f, 2.f, -7.f, NAN}, 1, 8000, log);
    ASSERT_TRUE(c);
    // Values are held to -1..1, scaled by 32767 and rounded: 0.5 gives 16383.5 and so 16384. The
    // scale is symmetric, so -7 becomes -32767 and not -32768. NaN becomes silence.
    EXPECT_EQ(c->samples(), (std::vector<std::int16_t>{0, 16384, -32767, 32767, -32767, 0}));
}

// --- synthesis ---------------------------------------------------------------------

int zeroCrossings(const synth::Samples& s) {
    int n = 0;
    // Counts a change between negative and non-negative. Zero belongs to the non-negative side, so
    // a wave that only touches zero from above adds nothing.
    for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0.f) != (s[i] < 0.f);
    return n;
}

float peak(const synth::Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0.f;
    // The range is from..to - 1 in samples, cut at the end of the data, so the defaults cover
    // everything and a range past the end gives 0.
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

TEST(Synth, TonesHaveTheirPitchLengthAndLevel) {
    for (synth::Wave w :
         {synth::Wave::Sine, synth::Wave::Square, synth::Wave::Triangle, synth::Wave::Saw}) {
        SCOPED_TRACE(static_cast<int>(w));
        const synth::Samples s = synth::tone(440.f, 0.5f, w, 0.4f);
        // 0.5 s at 44100 samples per second. It also holds 220 cycles of 440 Hz, and two crossings
        // per cycle make the 440 expected below.
        EXPECT_EQ(s.size(), 22050u);
        // A saw crosses zero once per cycle going down and once mid-ramp.
        EXPECT_NEAR(zeroCrossings(s), 440, 3);
        EXPECT_NEAR(peak(s), 0.4f, 0.01f);
    }
    // A sweep rises: more crossings in its second half than its first.
    const synth::Samples up = synth::sweep(200.f, 800.f, 1.f);
    // One second of samples is split in the middle. At a steady pitch both halves would cross zero
    // equally often, so the factor 1.5 below asks for a clear rise.
    const synth::Samples first(up.begin(), up.begin() + 22050),
        second(up.begin() + 22050, up.end());
    EXPECT_GT(zeroCrossings(second), zeroCrossings(first) * 1.5);
}

TEST(Synth, NoiseRepeatsForASeed) {
    const auto a = synth::noise(0.1f, 7), b = synth::noise(0.1f, 7), c = synth::noise(0.1f, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_LE(peak(a), 0.5f);
    const float mean = std::accumulate(a.begin(), a.end(), 0.f) / static_cast<float>(a.size());
    // Noise centred on zero has no offset that would be heard as a click or use up headroom.
    EXPECT_NEAR(mean, 0.f, 0.05f);
    // Together with the upper limit of 0.5 above, this shows that the noise uses nearly all of its
    // range.
    EXPECT_GT(peak(a), 0.45f);
}

TEST(Synth, EnvelopeShapesTheLevel) {
    // With every input sample at 1, the result is the envelope itself and can be read off
    // directly.
    synth::Samples s(44100, 1.f);  // one second of full level
    // Attack 0.1 s, decay 0.1 s, sustain level 0.5 and release 0.2 s. At 44100 samples per second
    // the attack ends at 4410, the decay at 8820, and the release begins at 35280, counted back
    // from the end.
    synth::applyEnvelope(s, {0.1f, 0.1f, 0.5f, 0.2f});
    EXPECT_NEAR(s[0], 0.f, 1e-6f);
    EXPECT_NEAR(s[2205], 0.5f, 0.01f);    // half-way up the attack
    EXPECT_NEAR(s[4410], 1.f, 0.01f);     // top
    EXPECT_NEAR(s[8820], 0.5f, 0.01f);    // decayed to sustain
    EXPECT_NEAR(s[30000], 0.5f, 1e-6f);   // sustained
    EXPECT_NEAR(s[39690], 0.25f, 0.01f);  // half-way through the release
    EXPECT_NEAR(s.back(), 0.f, 0.001f);

    synth::Samples d(44100, 1.f);
    synth::applyDecay(d, 0.25f);
    // 0.25 s is 11025 samples and the time in which the level halves: 0.5 after one such span,
    // 0.25 after two.
    EXPECT_NEAR(d[11025], 0.5f, 0.01f);
    EXPECT_NEAR(d[22050], 0.25f, 0.01f);
}

TEST(Synth, BurstsMixesAndConcatenation) {
    const auto burst = synth::noiseBurst(0.3f, 1, 500.f, 0.05f, 0.6f);
    // The first 2205 samples are one half-life of 0.05 s.
    EXPECT_GT(peak(burst, 0, 2205), 0.3f);      // loud at once
    // Sample 8820 is at 0.2 s, where the level has dropped to 0.6 / 16, about 0.04; the limit is
    // 0.06.
    EXPECT_LT(peak(burst, 8820), 0.6f * 0.1f);  // faded after four half-lives
    // Low-passed: far fewer sign changes than raw noise.
    EXPECT_LT(zeroCrossings(burst), zeroCrossings(synth::noise(0.3f, 1)) / 3);

    const auto m = synth::mix({1.f, 1.f}, {0.5f, 0.5f, 0.5f}, 2.f);
    // The gain applies to the second input only, and the shorter one counts as silence after its
    // end: 1 + 0.5 * 2 = 2 twice, then 0 + 0.5 * 2 = 1.
    EXPECT_EQ(m, (synth::Samples{2.f, 2.f, 1.f}));
    // The third argument is a gap in seconds; 2 / 44100 s becomes two silent samples between the
    // parts.
    const auto c = synth::concat({1.f}, {2.f}, 2.f / 44100.f);
    EXPECT_EQ(c, (synth::Samples{1.f, 0.f, 0.f, 2.f}));
}

// --- sources keeping time -------------------------------------------------------------

struct SilentFixture : ::testing::Test {
    Engine engine;
    // Attached in its own initialiser, which runs before the audio system below is installed, so
    // messages from installing are captured as well. The order of these members matters.
    std::shared_ptr<CaptureSink> sink = [&] {
        auto s = std::make_shared<CaptureSink>();
        engine.log().addSink(s);
        return s;
    }();
    AudioSystem& audio = AudioSystem::install(engine, AudioOutput::Silent);
    // 0.5 s: 30 frames of 1/60 s.
    ClipPtr halfSecond =
        AudioClip::create("half", std::vector<std::int16_t>(4000), 1, 8000, engine.log());

    AudioSource& source(bool playOnAwake = false) {
        // The batch stays open until the return, so the clip and playOnAwake are set before the
        // source wakes. Without it, a source that plays on awake would start before it had a clip.
        Engine::Batch batch(engine);
        auto& s = engine.createObject("Speaker").addComponent<AudioSource>();
        s.clip = halfSecond;
        s.playOnAwake = playOnAwake;
        return s;
    }
    // Frames until the source falls quiet (cap 1000).
    int framesPlaying(AudioSource& s) {
        int n = 0;
        // The cap turns a source that never ends, such as a looping one, into a failed count
        // instead of a hang.
        while (s.isPlaying() && n < 1000) {
            engine.step(kDt);
            ++n;
        }
        return n;
    }
};

TEST_F(SilentFixture, PlaysForTheClipsLengthOverPitch) {
    struct Case {
        float pitch;
        int frames;
    } cases[] = {{1.f, 30}, {2.f, 15}, {0.5f, 60}};
    // One source serves all the rows, so each play() also has to start cleanly after the previous
    // run has ended.
    AudioSource& s = source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        s.pitch = c.pitch;
        s.play();
        EXPECT_TRUE(s.isPlaying());
        // 0.5 s divided by the pitch, in frames of 1/60 s: 15 at pitch 2, 60 at pitch 0.5.
        EXPECT_EQ(framesPlaying(s), c.frames);
        // A source that has run out returns its playhead to 0 instead of staying at the clip's
        // end.
        EXPECT_DOUBLE_EQ(s.time(), 0.0);
    }
    EXPECT_TRUE(sink->contains("no sound device in this run; the game is silent"));
    EXPECT_FALSE(audio.audible());
}

TEST_F(SilentFixture, LoopsUntilStoppedAndReplaysFromTheStart) {
    AudioSource& s = source();
    s.loop = true;
    s.play();
    for (int i = 0; i < 100; ++i) engine.step(kDt);
    EXPECT_TRUE(s.isPlaying());
    // 100 frames are 1.667 s; after three full loops of 0.5 s the playhead stands at 0.167 s.
    EXPECT_NEAR(s.time(), std::fmod(100.0 / 60.0, 0.5), 1e-6);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    s.loop = false;
    s.play();
    for (int i = 0; i < 20; ++i) engine.step(kDt);
    s.play();  // again from the start: another full half second
    // A play() that merely carried on would leave 10 frames, not 30.
    EXPECT_EQ(framesPlaying(s), 30);
}

TEST_F(SilentFixture, KeepsRealTimeWhateverTheTimeScale) {
    AudioSource& s = source();
    engine.time().setTimeScale(0.0);  // a paused mission: menu clicks still end
    s.play();
    // The same 30 frames as at normal speed: the playhead does not follow scaled time.
    EXPECT_EQ(framesPlaying(s), 30);
}

TEST_F(SilentFixture, ListenerPauseHoldsEveryPlayhead) {
    AudioSource& s = source();
    s.play();
    for (int i = 0; i < 10; ++i) engine.step(kDt);
    audio.setListenerPaused(true);
    AudioSource& late = source();
    late.play();  // started while paused: waits
    // 100 paused frames are more than three times the clip's length, so a playhead that still
    // moved would have ended the sound.
    for (int i = 0; i < 100; ++i) engine.step(kDt);
    // A paused source still counts as playing, so code that waits for a sound to end goes on
    // waiting through the pause.
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(late.isPlaying());
    EXPECT_NEAR(s.time(), 10.0 / 60.0, 1e-6);
    EXPECT_DOUBLE_EQ(late.time(), 0.0);
    audio.setListenerPaused(false);
    // 10 of the 30 frames were played before the pause.
    EXPECT_EQ(framesPlaying(s), 20);
}

TEST_F(SilentFixture, PlayOnAwakeAndHidingStop) {
    AudioSource& s = source(true);
    EXPECT_TRUE(s.isPlaying());  // played as it was created
    // Hiding stops the sound and does not hold it; showing the object again starts it afresh.
    s.gameObject().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.play();  // a hidden source cannot play
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().setActive(true);  // shown again: plays on awake again
    EXPECT_TRUE(s.isPlaying());
    AudioSource& quiet = source(false);
    EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(SilentFixture, OneShotsOverlapAndCount) {
    AudioSource& s = source();
    ClipPtr longer =
        AudioClip::create("long", std::vector<std::int16_t>(8000), 1, 8000, engine.log());
    s.playOneShot(halfSecond);
    for (int i = 0; i < 10; ++i) engine.step(kDt);
    s.playOneShot(longer);            // 1 s from now
    EXPECT_DOUBLE_EQ(s.time(), 0.0);  // one-shots leave the clip's playhead alone
    // isPlaying() holds until the last one-shot ends. The first has 20 frames left and the longer
    // one 60, so 60 are counted.
    EXPECT_EQ(framesPlaying(s), 60);
    s.playOneShot(halfSecond);
    // stop() ends running one-shots too, not just the source's own clip.
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    // A null clip is ignored and does not make the source count as playing.
    s.playOneShot(nullptr);
    EXPECT_FALSE(s.isPlaying());
}

// --- OpenAL on a loopback device ---------------------------------------------------------

struct LoopbackFixture : ::testing::Test {
    Engine engine;
    // A loopback device mixes only when asked to render, so the tests hear exact stretches of
    // sound without waiting in real time.
    AudioSystem& audio = AudioSystem::install(engine, AudioOutput::Loopback);
    // 2 s is longer than any stretch rendered in these tests, so silence in them never comes from
    // the tone running out.
    ClipPtr tone = AudioClip::fromFloat("tone", synth::tone(440.f, 2.f, synth::Wave::Sine, 0.8f), 1,
                                        synth::kSampleRate, engine.log());
    // Without an AudioListener or a named object, sound is heard from the object with this tag.
    GameObject& camera = [&]() -> GameObject& {
        GameObject& c = engine.createObject("Main Camera");
        c.setTag("MainCamera");
        return c;
    }();

    AudioSource& speaker(Vec3 at) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject("Speaker");
        o.transform().setPosition(at);
        auto& s = o.addComponent<AudioSource>();
        s.clip = tone;
        s.playOnAwake = false;
        return s;
    }
    // Loudest sample of the next tenth of a second.
    float loudness() {
        std::vector<float> mixBuf;
        // Each call renders on from where the last one stopped, so two calls in a row hear
        // different parts of the sound.
        EXPECT_TRUE(audio.renderLoopback(mixBuf, 4410));
        float p = 0.f;
        for (float v : mixBuf) p = std::max(p, std::fabs(v));
        return p;
    }
    ALint geti(const AudioSource& s, ALenum what) {
        ALint v = 0;
        alGetSourcei(s.backendSource(), what, &v);
        return v;
    }
    float getf(const AudioSource& s, ALenum what) {
        ALfloat v = 0;
        alGetSourcef(s.backendSource(), what, &v);
        return v;
    }
    Vec3 position(const AudioSource& s) {
        ALfloat x, y, z;
        // These are listener coordinates, as the sources are set relative to the listener; the
        // tests can thus compare them without knowing where the camera is.
        alGetSource3f(s.backendSource(), AL_POSITION, &x, &y, &z);
        return {x, y, z};
    }
};

TEST_F(LoopbackFixture, SourceSettingsReachOpenAL) {
    // Without a loopback device there are no OpenAL sources to query, and the checks below would
    // mean nothing.
    ASSERT_TRUE(audio.audible()) << "no OpenAL loopback device";
    AudioSource& s = speaker({0, 0, 5});
    s.volume = 0.3f;
    s.pitch = 0.97f;
    s.loop = true;
    s.spatialBlend = 1.f;
    s.dopplerLevel = 0.f;
    s.minDistance = 2.f;
    s.maxDistance = 10.f;
    s.rolloff = Rolloff::Linear;
    s.play();
    // Fields are plain values until a frame carries them to OpenAL, so each change below needs a
    // step before it is read back.
    engine.step(kDt);
    // 0 means that the source holds no OpenAL source.
    ASSERT_NE(s.backendSource(), 0u);
    EXPECT_EQ(geti(s, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FLOAT_EQ(getf(s, AL_GAIN), 0.3f);
    EXPECT_FLOAT_EQ(getf(s, AL_PITCH), 0.97f);
    EXPECT_EQ(geti(s, AL_LOOPING), AL_TRUE);
    EXPECT_FLOAT_EQ(getf(s, AL_REFERENCE_DISTANCE), 2.f);
    EXPECT_FLOAT_EQ(getf(s, AL_MAX_DISTANCE), 10.f);
    // The rolloff factor carries the spatial blend: 1 for a fully placed sound, 0 for a flat one,
    // which distance then cannot weaken.
    EXPECT_FLOAT_EQ(getf(s, AL_ROLLOFF_FACTOR), 1.f);
    // The distance model is set for each source, so linear and logarithmic sources can play side
    // by side.
    EXPECT_EQ(geti(s, AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
    EXPECT_EQ(geti(s, AL_SOURCE_RELATIVE), AL_TRUE);
    // 5 m ahead of the listener is OpenAL's -z.
    EXPECT_NEAR(glm::distance(position(s), Vec3(0, 0, -5)), 0.f, 1e-4f);

    s.loop = false;
    s.rolloff = Rolloff::Logarithmic;
    s.spatialBlend = 0.f;  // flat: at the listener, no fall-off
    engine.step(kDt);
    EXPECT_EQ(geti(s, AL_LOOPING), AL_FALSE);
    EXPECT_EQ(geti(s, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_FLOAT_EQ(getf(s, AL_ROLLOFF_FACTOR), 0.f);
    EXPECT_NEAR(glm::length(position(s)), 0.f, 1e-6f);

    s.stop();
    engine.step(kDt);
    EXPECT_EQ(s.backendSource(), 0u);  // a stopped voice gives its OpenAL source back
}

TEST_F(LoopbackFixture, PositionsAreHeardFromTheMainCamera) {
    AudioSource& s = speaker({10, 0, 0});
    s.spatialBlend = 1.f;
    s.play();
    // The camera turned 90 degrees right (yaw) now faces the speaker.
    camera.transform().setPosition({0, 0, 0});
    camera.transform().setEulerAngles({0, 90, 0});
    engine.step(kDt);
    // The speaker is 10 m along +x, and the camera now looks along +x, so it lies 10 m straight
    // ahead.
    EXPECT_NEAR(glm::distance(position(s), Vec3(0, 0, -10)), 0.f, 1e-3f);
    // An AudioListener elsewhere takes over from the tag.
    GameObject& ears = engine.createObject("Ears");
    ears.addComponent<AudioListener>();
    ears.transform().setPosition({10, 0, -3});
    engine.step(kDt);
    EXPECT_EQ(audio.listenerObject(), &ears);
    // The ears are not turned and stand 3 m behind the speaker on z, which puts it 3 m ahead.
    EXPECT_NEAR(glm::distance(position(s), Vec3(0, 0, -3)), 0.f, 1e-3f);
    // As does an object the game names.
    audio.setListenerObject(&camera);
    engine.step(kDt);
    EXPECT_NEAR(glm::distance(position(s), Vec3(0, 0, -10)), 0.f, 1e-3f);
}

TEST_F(LoopbackFixture, LinearRolloffIsSilentBeyondMaxDistance) {
    AudioSource& s = speaker({0, 0, 5});
    s.spatialBlend = 1.f;
    s.rolloff = Rolloff::Linear;
    s.maxDistance = 10.f;
    s.play();
    engine.step(kDt);
    // At 5 m of a 10 m range the tone is weaker but clearly heard, so the silence measured later
    // comes from the distance.
    const float near = loudness();
    EXPECT_GT(near, 0.1f);
    s.transform().setPosition({0, 0, 12});
    engine.step(kDt);
    loudness();  // let the mixer's gain ramp settle
    EXPECT_LT(loudness(), 1e-4f);
}

TEST_F(LoopbackFixture, ListenerPauseSilencesEverything) {
    AudioSource& a = speaker({0, 0, 1});
    AudioSource& b = speaker({0, 0, 1});
    a.loop = true;
    a.play();
    // A one-shot at half volume next to a looping clip, so the pause is tested on both ways of
    // playing.
    b.playOneShot(tone, 0.5f);
    engine.step(kDt);
    EXPECT_GT(loudness(), 0.1f);

    audio.setListenerPaused(true);
    engine.step(kDt);
    // The voice keeps its OpenAL source, paused in place, so it can go on from the same point
    // afterwards.
    EXPECT_EQ(geti(a, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_LT(loudness(), 1e-4f);
    AudioSource& c = speaker({0, 0, 1});
    c.play();  // a source started meanwhile stays quiet too
    engine.step(kDt);
    // The new source does get an OpenAL source, but in the paused state; it begins to sound when
    // the pause is lifted.
    EXPECT_EQ(geti(c, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_LT(loudness(), 1e-4f);

    audio.setListenerPaused(false);
    engine.step(kDt);
    EXPECT_EQ(geti(a, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(geti(c, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_GT(loudness(), 0.1f);
}

TEST_F(LoopbackFixture, DestroyedSourcesAndClipsLeaveTheDevice) {
    AudioSource& s = speaker({0, 0, 1});
    s.play();
    engine.step(kDt);
    // Kept in a local because s is gone once its object has been destroyed.
    const ALuint name = s.backendSource();
    ASSERT_NE(name, 0u);
    engine.destroy(&s.gameObject());
    engine.step(kDt);
    EXPECT_EQ(alIsSource(name), AL_FALSE);
    // OpenAL keeps an error until it is read, so this also covers the calls made while the source
    // was being released.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
}  // namespace tq::audio
