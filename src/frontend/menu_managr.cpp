/*
 * Runs the main menu's buttons, its music and click, and two small panel and scene actions.
 * Switches that go behind the loading panel come in two halves: the handler shows Loading and
 * starts a sequence, and the sequence swaps the panels or loads the scene after the wait. That
 * wait runs on game time, so it depends on the time scale that onCreate puts back to 1. The sound
 * choice is one stored value, which start-up and the two buttons apply through the same pair of
 * helpers.
 */
#include "frontend/menu_managr.h"

#include <string>

#include "frontend/ad_requests.h"
#include "platform/ads/video_sample_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/keys.h"

namespace tq {

MenuManagr::MenuManagr() {
    expose("playGame", [this] { playGame(); });
    expose("SettingsGame", [this] { SettingsGame(); });
    expose("SettingsBack", [this] { SettingsBack(); });
    expose("ClickSoundOn", [this] { ClickSoundOn(); });
    expose("ClickSoundOff", [this] { ClickSoundOff(); });
    expose("QuitGame", [this] { QuitGame(); });
    expose("QuitYes", [this] { QuitYes(); });
    expose("QuitNoGame", [this] { QuitNoGame(); });
    expose("RateGame", [this] { RateGame(); });
    expose("MoreByUS", [this] { MoreByUS(); });
    expose("promoOne", [this] { promoOne(); });
    expose("promoTwo", [this] { promoTwo(); });
}

void MenuManagr::onCreate() {
    // 1. The balance.
    if (cointext) cointext->text = std::to_string(progress::read(store(), progress::kCoins));
    // 2. A return from a paused mission must not freeze the menu.
    time().setTimeScale(1.0);
    // 3. The sound setting; other values leave buttons and listener alone.
    const std::int32_t sound = progress::read(store(), progress::kSound);
    // The stored value is 0 for sound on and 1 for off, the reverse of a usual flag.
    if (sound == 0) soundOn();
    else if (sound == 1) soundOff();
    // 4.
    frontend::requestAd(&AdsManager::ShowSmallBanner);
}

// The pressed state's own button is greyed.
void MenuManagr::soundOn() {
    // Exactly one of the two buttons should be greyed, because SettingsPanel places its mark by
    // reading the interactable flag of its sound buttons.
    if (Soundon) Soundon->interactable = false;
    if (SoundOff) SoundOff->interactable = true;
    audio::AudioSystem::of(engine()).setListenerPaused(false);
}

// Pauses the listener and leaves the gains alone, so the volumes chosen in the settings panel
// still hold when sound comes back.
void MenuManagr::soundOff() {
    if (Soundon) Soundon->interactable = true;
    if (SoundOff) SoundOff->interactable = false;
    audio::AudioSystem::of(engine()).setListenerPaused(true);
}

void MenuManagr::playGame() {
    setShown(Loading, true);
    startSequence(PlayCall());
}

// The main menu is hidden at once here, while QuitGame leaves it in place until its sequence ends.
void MenuManagr::SettingsGame() {
    setShown(MainMenu, false);
    setShown(Loading, true);
    startSequence(SettingsCall());
}

// Going back swaps the panels directly, with no loading panel and no wait.
void MenuManagr::SettingsBack() {
    setShown(Settings, false);
    setShown(MainMenu, true);
}

void MenuManagr::ClickSoundOn() {
    progress::write(store(), progress::kSound, 0);
    soundOn();
}

void MenuManagr::ClickSoundOff() {
    progress::write(store(), progress::kSound, 1);
    soundOff();
}

// Only leads to the quit question; the request to close the game comes from QuitYes.
void MenuManagr::QuitGame() {
    setShown(Loading, true);
    startSequence(QuitCall());
    // The video plays over the loading panel while the 4 seconds run.
    if (ads::VideoSampleManager::instance) ads::VideoSampleManager::instance->ShowNonRewardedVideo();
}

void MenuManagr::QuitYes() { engine().requestQuit(); }

void MenuManagr::QuitNoGame() {
    setShown(Loading, true);
    startSequence(QuitNoCall());
}

// The text in `what` serves the error line alone, naming the page that could not be shown when
// there is no opener.
void MenuManagr::openPage(const std::string& url, const char* what) {
    device::UrlOpener* opener = device::urlOpener(engine());
    if (!opener) {
        log().error(std::string("no URL opener is installed; ") + what + " \"" + url +
                    "\" cannot be shown");
        return;
    }
    opener->open(url);
}

void MenuManagr::RateGame() { openPage(rateUrl, "the game's store page"); }
void MenuManagr::MoreByUS() { openPage(moreByUsUrl, "the developer page"); }
void MenuManagr::promoOne() { openPage(promoOneUrl, "the first promoted app"); }
void MenuManagr::promoTwo() { openPage(promoTwoUrl, "the second promoted app"); }

Sequence MenuManagr::PlayCall() {
    co_await wait(kSwitchDelay);
    engine().loadScene(scenes::kWeapon);
}

Sequence MenuManagr::SettingsCall() {
    co_await wait(kSwitchDelay);
    setShown(Loading, false);
    setShown(Settings, true);
}

// Loading covers the menu during the wait, then the question takes the menu's place. QuitNoCall
// undoes this swap after a wait of its own.
Sequence MenuManagr::QuitCall() {
    co_await wait(kSwitchDelay);
    setShown(Loading, false);
    setShown(Quit, true);
    setShown(MainMenu, false);
}

Sequence MenuManagr::QuitNoCall() {
    co_await wait(kSwitchDelay);
    setShown(Loading, false);
    setShown(Quit, false);
    setShown(MainMenu, true);
}

// --- AudioScript

AudioScript* AudioScript::instanceOfAudioScript = nullptr;

AudioScript::AudioScript() {
    expose("playButtonClickSound", [this] { playButtonClickSound(); });
}

// Adds a new source to this object on each call, so music and click have separate volume and loop
// settings. The clip arrives by value and is moved in, which leaves the caller's own clip member
// set.
audio::AudioSource* AudioScript::getAudioSource(audio::ClipPtr clip, bool loop, bool playAwake,
                                                float vol) {
    audio::AudioSource& s = gameObject().addComponent<audio::AudioSource>();
    s.clip = std::move(clip);
    s.loop = loop;
    s.playOnAwake = playAwake;
    s.volume = vol;
    return &s;
}

void AudioScript::onCreate() {
    // The sources are made here so that onStart already has one to play. Music loops at 0.3, and
    // the click is a single shot at 0.1.
    bgMusicAudioSource = getAudioSource(bgMusic, true, true, 0.3f);
    if (bgMusicAudioSource) bgMusicAudioSource->music = true;  // the player's music gain
    buttonClickSource = getAudioSource(buttonClick, false, false, 0.1f);
}

// The shared pointer is set at start, not at creation, and a script that starts later takes it
// over.
void AudioScript::onStart() {
    instanceOfAudioScript = this;
    if (bgMusicAudioSource) bgMusicAudioSource->play();
}

// If a second script has already taken the pointer over, destroying the first must not clear it.
void AudioScript::onDestroy() {
    if (instanceOfAudioScript == this) instanceOfAudioScript = nullptr;
}

void AudioScript::playButtonClickSound() {
    if (buttonClickSource) buttonClickSource->play();
}

// --- check, Go

check::check() {
    expose("Activate", [this] { Activate(); });
}

// Works one way only; turning back takes another check with c1 and c2 exchanged.
void check::Activate() {
    setShown(c1, false);
    setShown(c2, true);
}

Go::Go() {
    expose("Activate", [this] { Activate(); });
}

// Asks for the scene in the same call, without the menu's 4-second wait.
void Go::Activate() {
    setShown(Load, true);
    engine().loadScene(Scene);
}

}  // namespace tq
