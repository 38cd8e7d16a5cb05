#pragma once
// The main menu: coins, the sound setting, panel switches behind a
// 4-second loading panel, play, quit, and the store pages.

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {
namespace ui {
class Button;
class Text;
}  // namespace ui

class MenuManagr : public Component {
  public:
    static constexpr double kSwitchDelay = 4.0;  // game seconds of the loading panel

    Ref<GameObject> MainMenu;
    Ref<GameObject> Settings;
    Ref<GameObject> Quit;
    Ref<GameObject> Loading;
    Ref<ui::Button> Soundon;
    Ref<ui::Button> SoundOff;
    Ref<ui::Text> cointext;
    // Store pages, settings of the scene.
    std::string rateUrl;
    std::string moreByUsUrl;
    std::string promoOneUrl;
    std::string promoTwoUrl;

    MenuManagr();
    void playGame();
    void SettingsGame();
    void SettingsBack();
    void ClickSoundOn();
    void ClickSoundOff();
    void QuitGame();
    void QuitYes();
    void QuitNoGame();
    void RateGame();
    void MoreByUS();
    void promoOne();
    void promoTwo();

  protected:
    void onCreate() override;

  private:
    Sequence PlayCall();
    Sequence QuitCall();
    Sequence QuitNoCall();
    Sequence SettingsCall();
    void soundOn();
    void soundOff();
    void openPage(const std::string& url, const char* what);
};

// Menu music and the button click.
class AudioScript : public Component {
  public:
    static AudioScript* instanceOfAudioScript;

    audio::ClipPtr bgMusic;
    audio::ClipPtr buttonClick;

    AudioScript();
    void playButtonClickSound();
    audio::AudioSource* music() const { return bgMusicAudioSource.get(); }
    audio::AudioSource* click() const { return buttonClickSource.get(); }

  protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

  private:
    audio::AudioSource* getAudioSource(audio::ClipPtr clip, bool loop, bool playAwake, float vol);
    Ref<audio::AudioSource> buttonClickSource;
    Ref<audio::AudioSource> bgMusicAudioSource;
};

// A button action: hides c1, shows c2 (page flips, panel switches).
class check : public Component {
  public:
    Ref<GameObject> c1;
    Ref<GameObject> c2;
    check();
    void Activate();
};

// A button action: shows Load and loads the scene named Scene at once.
class Go : public Component {
  public:
    Ref<GameObject> Load;
    std::string Scene;
    Go();
    void Activate();
};

}  // namespace tq
