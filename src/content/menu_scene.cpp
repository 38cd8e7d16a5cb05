// The main menu: coins, play and the small menu buttons, settings and quit
// panels, the promoted apps, the loading panel, and the daily calendar with
// its reward pop-up. Menu music and button clicks are synthesized here.
#include <string>

#include "content/front_scenes.h"
#include "content/front_style.h"
#include "content/settings_scene.h"
#include "content/widgets.h"
#include "frontend/daily_rewards.h"
#include "frontend/menu_managr.h"
#include "frontend/trophy_lodge.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/synth.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/naming.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;
namespace synth = audio::synth;

// Eight seconds of a soft pentatonic figure over a low drone; loops cleanly.
audio::ClipPtr menuMusic(Log& log) {
    // Sixteen notes of half a second make eight seconds, the length given to the drone. Adding or
    // removing a note means changing the drone too, or one would run on after the other ends.
    const float notes[] = {220.f, 261.6f, 293.7f, 329.6f, 392.f, 329.6f, 293.7f, 261.6f,
                           196.f, 246.9f, 293.7f, 392.f,  440.f, 392.f,  329.6f, 293.7f};
    synth::Samples out;
    for (float hz : notes) {
        synth::Samples n = synth::tone(hz, 0.5f, synth::Wave::Triangle, 0.22f);
        // Each note is shaped before it is joined on, so it swells and fades by itself; shaping
        // the joined samples would give one envelope to the whole figure.
        synth::applyEnvelope(n, {0.02f, 0.15f, 0.4f, 0.25f});
        out = synth::concat(out, n);
    }
    // 110 Hz is an octave below the figure's first note, 220 Hz.
    synth::Samples drone = synth::tone(110.f, 8.f, synth::Wave::Sine, 0.12f);
    synth::applyEnvelope(drone, {0.3f, 0.1f, 1.f, 0.3f});
    return audio::AudioClip::fromFloat("menu-music", synth::mix(out, drone), 1, synth::kSampleRate,
                                       log);
}

// A short tone falling one octave, from 1800 to 900 Hz, with a decay on top. The clip is made once
// per menu scene and shared by the buttons through AudioScript.
audio::ClipPtr buttonClick(Log& log) {
    synth::Samples s = synth::sweep(1800.f, 900.f, 0.04f, synth::Wave::Sine, 0.5f);
    synth::applyDecay(s, 0.01f);
    return audio::AudioClip::fromFloat("button-click", s, 1, synth::kSampleRate, log);
}

// A menu button that clicks.
ui::Button& menuButton(Engine& e, std::string name, GameObject& parent, Component& target,
                       std::string op, std::string caption, Vec2 at, Vec2 size, Vec2 offset,
                       AudioScript& sound, Vec4 color = front::kOrange, float fontSize = 0.f) {
    // The three strings are moved on to front::button and must not be read after this call. A
    // fontSize of 0 is passed through unchanged.
    ui::Button& b = front::button(e, std::move(name), parent, target, std::move(op),
                                  std::move(caption), at, size, offset, color, fontSize);
    // This comes on top of the operation given to front::button, so one press reaches two
    // components: the target and the sound script.
    b.bind(sound, "playButtonClickSound");
    return b;
}

// Builds two separate screens, the calendar and the reward pop-up, and then fills the pointers
// that DailyRewards works through. The rewards and sound components must already exist, since
// buttons are bound to them on the way.
void buildCalendar(Engine& e, GameObject& canvas, DailyRewards& rewards, AudioScript& sound) {
    GameObject& panel = front::screen(e, "DailyRewardPanel", canvas);
    panel.setActive(false);
    front::dimmer(e, "Dim", panel, 0.7f);
    GameObject& box = front::card(e, "Box", panel, anchor::kTop, {960.f, 396.f}, {-20.f, 56.f});
    front::text(e, "Title", box, "DAILY REWARDS", 40.f, anchor::kTop, {700.f, 60.f}, {0.f, 16.f},
                front::kGold, true);
    // This controller serves the calendar's close button. Its two fields are set further down,
    // because the pop-up it points to has not been built yet.
    auto& panelCtl = panel.addComponent<RewardPanel>();
    for (int i = 0; i < DailyRewards::kDays; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        // Index 3 falls on x = 0, so the row is centred for seven days: -378 for the first, 378
        // for the last. Tiles are 116 wide at a step of 126, leaving gaps of 10. Another number of
        // days would need a new starting offset, and the i == 6 tests for the last day would have
        // to move too.
        const float x = -3.f * 126.f + static_cast<float>(i) * 126.f;
        GameObject& day = widgets::panel(e, ui::indexed("Day", idx), box, anchor::kTop,
                                         {116.f, 170.f}, {x, 90.f});
        // The glow fills the whole day panel and the tile added after it is 12 smaller each way,
        // so a lit glow shows as a rim 6 wide.
        GameObject& g = front::card(e, ui::indexed("glow", idx), day, anchor::kCenter,
                                    {116.f, 170.f}, {0.f, 0.f}, front::kGold);
        g.setActive(false);
        front::card(e, "Tile", day, anchor::kCenter, {104.f, 158.f}, {0.f, 0.f},
                    i == 6 ? Vec4(0.30f, 0.20f, 0.10f, 1.f) : Vec4(0.16f, 0.22f, 0.22f, 1.f));
        front::text(e, "Name", day, "DAY " + std::to_string(i + 1), 22.f, anchor::kTop,
                    {110.f, 34.f}, {0.f, 10.f}, front::kPale, true);
        front::icon(e, "Coin", day, front::coinImage(), anchor::kCenter,
                    i == 6 ? Vec2(64.f) : Vec2(52.f), {0.f, -2.f});
        // The amount grows by one step a day: day 1 shows one kRewardStep, day 7 shows seven.
        front::text(e, "Amount", day, std::to_string((i + 1) * DailyRewards::kRewardStep), 24.f,
                    anchor::kBottom, {110.f, 36.f}, {0.f, -10.f}, front::kGold, true);
        // Shares the coin's centre and offset and is larger than the ordinary coin, so the mark
        // lies across it.
        GameObject& mark = front::icon(e, ui::indexed("checkmarks", idx), day, front::checkImage(),
                                       anchor::kCenter, {70.f, 70.f}, {0.f, -2.f});
        mark.setActive(false);
        // Both lists grow once per turn of the loop, so glow[i] and checkmarks[i] belong to the
        // same day. Skipping one push would shift the later days.
        rewards.glow.push_back(&g);
        rewards.checkmarks.push_back(&mark);
    }
    ui::Text& status = front::text(e, "bonusStatus", box, "", 26.f, anchor::kTop, {800.f, 40.f},
                                   {0.f, 272.f}, front::kPale, true);
    ui::Button& claim = menuButton(e, "claimButton", box, rewards, "ClaimButton", "CLAIM",
                                   anchor::kBottom, {260.f, 64.f}, {0.f, -16.f}, sound,
                                   front::kGreen);
    // Hidden until needed. DailyRewards is later given the button's object, not the Button itself,
    // so that it can switch the whole thing on and off.
    claim.gameObject().setActive(false);
    // The press goes to the panel's controller and not to DailyRewards. The click sound is bound
    // by hand, as menuButton would do it.
    ui::Button& close = front::button(e, "Close", box, panelCtl, "Setoff", "X", anchor::kTopRight,
                                      {56.f, 56.f}, {-14.f, 14.f}, front::kRed);
    close.bind(sound, "playButtonClickSound");

    // The reward pop-up.
    GameObject& pop = front::screen(e, "Rewardpan", canvas);
    // The pop-up is a sibling of the calendar under the canvas, not its child, so hiding the
    // calendar does not hide it.
    pop.setActive(false);
    front::dimmer(e, "Dim", pop, 0.6f);
    GameObject& pbox = front::card(e, "Box", pop, anchor::kCenter, {520.f, 330.f}, {-20.f, -60.f},
                                   Vec4(0.10f, 0.15f, 0.16f, 1.f));
    ui::Text& title = front::text(e, "rewardTitle", pbox, "", 34.f, anchor::kTop, {480.f, 50.f},
                                  {0.f, 20.f}, front::kGold, true);
    GameObject& img = widgets::panel(e, "rewardImg", pbox, anchor::kCenter, {96.f, 96.f},
                                     {0.f, -20.f});
    auto& rimg = img.addComponent<ui::Image>();
    // The picture is decoration and should not catch taps.
    rimg.raycastTarget = false;
    ui::Text& amount = front::text(e, "rewardText", pbox, "", 34.f, anchor::kCenter,
                                   {480.f, 50.f}, {0.f, 58.f}, front::kPale, true);
    // The second controller, for the pop-up's COLLECT button. Both controllers are given both
    // screens, so either can reach the calendar and the pop-up. Their DailyRewards field holds the
    // calendar's panel object, not the component of the same name.
    auto& popCtl = pop.addComponent<RewardPanel>();
    popCtl.Rewardpan = &pop;
    popCtl.DailyRewards = &panel;
    panelCtl.Rewardpan = &pop;
    panelCtl.DailyRewards = &panel;
    menuButton(e, "Collect", pbox, popCtl, "Hide", "COLLECT", anchor::kBottom, {240.f, 60.f},
               {0.f, -18.f}, sound, front::kGreen);

    // The component lives on the Menu object, outside these screens, so it reaches the widgets
    // only through these pointers. A new widget that it should update must be handed over here as
    // well.
    rewards.DailyRewardPanel = &panel;
    rewards.claimButton = &claim.gameObject();
    // This must be the pop-up's controller, not panelCtl, which belongs to the calendar.
    rewards.rewardPanel = &popCtl;
    rewards.rewardImg = &rimg;
    rewards.rewardText = &amount;
    rewards.rewardTitle = &title;
    rewards.bonusStatus = &status;
    rewards.goldimg = front::coinImage();
}

}  // namespace

// The components that buttons call are made first, then the screens, and the pointers to the
// finished screens are set at the end. The order matters because front::button takes its target by
// reference.
void buildMenuScene(Engine& e) {
    GameObject& canvas = front::screenCanvas(e, "Canvas");
    front::backdrop(e, canvas);
    // Kept apart from the canvas, so switching a screen off does not touch the components that run
    // the menu.
    GameObject& menuObject = e.createObject("Menu");
    auto& menu = menuObject.addComponent<MenuManagr>();
    menu.rateUrl = std::string(kRateUrl);
    menu.moreByUsUrl = std::string(kMoreByUsUrl);
    menu.promoOneUrl = std::string(kPromoOneUrl);
    menu.promoTwoUrl = std::string(kPromoTwoUrl);
    // The calendar sits on the menu's own object.
    auto& rewards = menuObject.addComponent<DailyRewards>();
    // Must come before the first menuButton call, which binds to it.
    auto& sound = e.createObject("AudioScript").addComponent<AudioScript>();
    sound.bgMusic = menuMusic(e.log());
    sound.buttonClick = buttonClick(e.log());

    // The badge hangs on the canvas and not on the main panel, so it does not vanish when that
    // panel is switched off.
    menu.cointext = &front::coinBadge(e, "cointext", canvas, anchor::kTopLeft, {24.f, 20.f});

    // The main panel.
    GameObject& main = front::screen(e, "MainMenu", canvas);
    front::title(e, main, {0.f, 96.f}, 80.f);
    menuButton(e, "Play", main, menu, "playGame", "PLAY", anchor::kCenter, {360.f, 96.f},
               {0.f, 10.f}, sound, front::kGreen);
    // Each entry holds the object's name, the operation called on the menu, and the caption. The
    // operation is looked up by its text, so a misspelling here would not be caught by the
    // compiler.
    const char* small[][3] = {{"SettingsButton", "SettingsGame", "SETTINGS"},
                              {"Rate", "RateGame", "RATE US"},
                              {"MoreGames", "MoreByUS", "MORE GAMES"},
                              {"QuitButton", "QuitGame", "QUIT"}};
    // Offsets run -330, -110, 110, 330: four buttons 200 wide with gaps of 20, centred as a group.
    // Index 3 is the quit button, hence the red; reordering the table means changing that test.
    for (int i = 0; i < 4; ++i)
        menuButton(e, small[i][0], main, menu, small[i][1], small[i][2], anchor::kCenter,
                   {200.f, 64.f}, {-330.f + 220.f * static_cast<float>(i), 120.f}, sound,
                   i == 3 ? front::kRed : front::kOrange, 24.f);
    // Opens the calendar again after it was closed.
    menuButton(e, "DailyButton", main, rewards, "calloff", "DAILY", anchor::kLeft, {150.f, 64.f},
               {24.f, -60.f}, sound, front::kGold);
    // The trophy lodge, below it.
    auto& door = menuObject.addComponent<LodgeDoor>();
    // The lodge button has its own target, LodgeDoor, rather than the menu component.
    menuButton(e, "LodgeButton", main, door, "OpenLodge", "LODGE", anchor::kLeft, {150.f, 64.f},
               {24.f, 20.f}, sound, front::kSlate);
    // Promoted apps, bottom left (the bottom right is the banner's).
    GameObject& promo = front::card(e, "Promoted", main, anchor::kBottomLeft, {420.f, 120.f},
                                    {24.f, -24.f});
    front::text(e, "Caption", promo, "MORE FROM TIMBERLINE", 18.f, anchor::kTop, {400.f, 28.f},
                {0.f, 6.f}, front::kGold, true);
    // The pair hangs from opposite corners with margins of 12; two widths of 190 in a card of 420
    // leave 16 between them.
    menuButton(e, "PromoOne", promo, menu, "promoOne", "RIVER FISHING", anchor::kBottomLeft,
               {190.f, 64.f}, {12.f, -14.f}, sound, Vec4(0.35f, 0.62f, 0.85f, 1.f), 20.f);
    menuButton(e, "PromoTwo", promo, menu, "promoTwo", "OFFROAD 4X4", anchor::kBottomRight,
               {190.f, 64.f}, {-12.f, -14.f}, sound, Vec4(0.78f, 0.45f, 0.30f, 1.f), 20.f);

    // Settings.
    GameObject& settings = front::screen(e, "Settings", canvas);
    // Settings, quit and loading start switched off, so the main panel is the one seen first.
    settings.setActive(false);
    // Wide enough for two columns of options; below the small banner.
    GameObject& sbox = front::card(e, "Box", settings, anchor::kCenter, {1180.f, 560.f}, {0.f, 10.f});
    front::text(e, "Title", sbox, "SETTINGS", 40.f, anchor::kTop, {500.f, 60.f}, {0.f, 20.f},
                front::kGold, true);
    // The menu keeps pointers to both sound buttons, unlike the others here, so that it can change
    // them later.
    menu.Soundon = &menuButton(e, "Soundon", sbox, menu, "ClickSoundOn", "ON", anchor::kCenter,
                               {180.f, 70.f}, {-110.f, 10.f}, sound, front::kGreen);
    menu.SoundOff = &menuButton(e, "SoundOff", sbox, menu, "ClickSoundOff", "OFF", anchor::kCenter,
                                {180.f, 70.f}, {110.f, 10.f}, sound, front::kRed);
    menuButton(e, "Back", sbox, menu, "SettingsBack", "BACK", anchor::kBottom, {220.f, 64.f},
               {0.f, -24.f}, sound, front::kSlate);
    // Adds the remaining options to the same card, so its rows have to leave room for the title,
    // the sound pair and the back button.
    buildSettingsRows(e, sbox, menu, sound);

    // Quit.
    GameObject& quit = front::screen(e, "Quit", canvas);
    quit.setActive(false);
    GameObject& qbox = front::card(e, "Box", quit, anchor::kCenter, {560.f, 300.f}, {-40.f, -40.f});
    front::text(e, "Title", qbox, "LEAVING THE QUARRY?", 36.f, anchor::kTop, {520.f, 60.f},
                {0.f, 30.f}, front::kGold, true);
    front::text(e, "Body", qbox, "The deer will be waiting.", 26.f, anchor::kTop, {520.f, 40.f},
                {0.f, 100.f});
    menuButton(e, "Yes", qbox, menu, "QuitYes", "YES", anchor::kBottom, {200.f, 64.f},
               {-120.f, -30.f}, sound, front::kRed);
    menuButton(e, "No", qbox, menu, "QuitNoGame", "NO", anchor::kBottom, {200.f, 64.f},
               {120.f, -30.f}, sound, front::kGreen);

    // The loading panel over every timed switch.
    GameObject& loading = front::screen(e, "Loading", canvas);
    loading.setActive(false);
    front::dimmer(e, "Dim", loading, 0.85f);
    GameObject& spin = widgets::panel(e, "Spinner", loading, anchor::kCenter, {110.f, 110.f},
                                      {0.f, -20.f});
    // Given its own speed because no script is handed this spinner, unlike the one in the start-up
    // scene.
    spin.addComponent<front::SpinnerDots>().selfSpin = -200.f;
    front::text(e, "Text", loading, "LOADING...", 32.f, anchor::kCenter, {400.f, 50.f},
                {0.f, 70.f}, front::kPale, true);

    // Set once all four screens exist. The button handlers need these pointers, and none can be
    // pressed while the scene is still being built.
    menu.MainMenu = &main;
    menu.Settings = &settings;
    menu.Quit = &quit;
    menu.Loading = &loading;

    // The DAILY button was bound to rewards earlier, which needed only the component; this call
    // supplies the widgets behind it.
    buildCalendar(e, canvas, rewards, sound);
}

}  // namespace tq::content
