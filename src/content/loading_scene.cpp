// The start-up scene: title, spinner and percentage, a type-writer tip, and
// the privacy notice over it all on the first run.
#include "content/front_scenes.h"
#include "content/front_style.h"
#include "content/scenes.h"
#include "content/widgets.h"
#include "frontend/loading_script.h"
#include "frontend/text_effect.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/synth.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/keys.h"

namespace tq::content {

namespace anchor = ui::anchor;

// Objects come first and the LoadingScript last, because the script is handed plain pointers to
// the panel, percentage, spinner and notice, which must exist by then.
void buildLoadingScene(Engine& e) {
    GameObject& canvas = front::screenCanvas(e, "Canvas");
    front::backdrop(e, canvas);

    // The loading panel.
    GameObject& menu = front::screen(e, "LoadingMenu", canvas);
    front::title(e, menu, {0.f, 120.f}, 76.f);
    GameObject& spinner = widgets::panel(e, "Spinner", menu, anchor::kCenter, {120.f, 120.f},
                                         {0.f, 70.f});
    // No spin speed is set here, unlike the menu's spinner, since the script below receives this
    // object as its Spinner.
    spinner.addComponent<front::SpinnerDots>();
    ui::Text& percent = front::text(e, "loadingPercent", menu, "0%", 34.f, anchor::kCenter,
                                    {300.f, 50.f}, {0.f, 160.f}, front::kPale, true);
    GameObject& tipBox = widgets::panel(e, "Tip", menu, anchor::kBottom, {900.f, 60.f}, {0.f, -40.f});
    ui::Text& tip = front::text(e, "TipText", tipBox,
                                "Tip: stay downwind and move slowly \u2014 deer hear running feet.",
                                24.f, anchor::kCenter, {900.f, 60.f}, {0.f, 0.f},
                                Vec4(0.85f, 0.88f, 0.82f, 1.f));
    // The source sits on the tip's box while the TextEffect sits on the text's own object, so the
    // two are joined by the Click pointer below.
    auto& clickSource = tipBox.addComponent<audio::AudioSource>();
    clickSource.clip = audio::AudioClip::fromFloat(
        "type-click", audio::synth::noiseBurst(0.02f, 7, 3000.f, 0.004f, 0.3f), 1,
        audio::synth::kSampleRate, e.log());
    // Without this the source would sound once as the scene starts; the click is left to the
    // type-writer effect.
    clickSource.playOnAwake = false;
    clickSource.volume = 0.15f;
    auto& typing = tip.gameObject().addComponent<TextEffect>();
    typing.Delay = 0.5f;
    typing.Click = &clickSource;

    // The privacy notice, shown by the loading script when not yet accepted.
    GameObject& notice = front::screen(e, "anouncement", canvas);
    // Switched off before its contents are added, so the dimmer, card and buttons below stay
    // hidden with it until the script activates it.
    notice.setActive(false);
    front::dimmer(e, "Dim", notice, 0.75f);
    GameObject& box = front::card(e, "Box", notice, anchor::kCenter, {760.f, 430.f}, {-40.f, -20.f});
    front::text(e, "Title", box, "PRIVACY POLICY", 40.f, anchor::kTop, {700.f, 70.f}, {0.f, 24.f},
                front::kGold, true);
    front::text(e, "Body", box,
                "Timberline Quarry keeps your progress on this device. Adverts may use an "
                "advertising identifier to show ads you are more likely to enjoy. Please read "
                "our privacy policy; tap ACCEPT to agree and start playing.",
                24.f, anchor::kTop, {660.f, 200.f}, {0.f, 104.f}, front::kPale, false,
                ui::Align::UpperCenter);
    // One component on the card answers both buttons. They reach it by operation name, so "policy"
    // and "accept" must match the names it knows.
    auto& buttons = box.addComponent<outcheck>();
    buttons.policyanouncement = &notice;
    buttons.policyUrl = std::string(kPrivacyPolicyUrl);
    // The two buttons are 280 wide and their offsets 320 apart (-160 and 160), which leaves a gap
    // of 40.
    front::button(e, "policy", box, buttons, "policy", "READ POLICY", anchor::kBottom,
                  {280.f, 70.f}, {-160.f, -30.f}, front::kSlate);
    front::button(e, "accept", box, buttons, "accept", "ACCEPT", anchor::kBottom, {280.f, 70.f},
                  {160.f, -30.f}, front::kGreen);

    // The script has an object of its own outside the canvas, so switching the panel or the notice
    // off leaves it active.
    auto& loading = e.createObject("Loading").addComponent<LoadingScript>();
    loading.LoadingMenu = &menu;
    loading.loadingPercent = &percent;
    loading.Spinner = &spinner;
    loading.anouncement = &notice;
    loading.Scene = std::string(scenes::kMenu);
}

}  // namespace tq::content
