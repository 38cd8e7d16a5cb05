/*
 * Plays the banner, consent and video networks inside the engine, drawing its own adverts and
 * forms as UI objects instead of contacting a server. The three networks share one HouseAds core,
 * which they hold weakly, and each request becomes a delayed effect on its timeline. Each frame
 * simulate() advances the clock and runs the effects now due; these open or close cards, change
 * network state and pass answers to deliver(), which reports on the worker. Modal cards block game
 * input while they stand. The timeline and cards have no lock here, so they belong to the main
 * thread.
 */
#include "platform/ads/house_ads.h"

// Contents
//   [clock]      the networks' clock and the worker hand-over
//   [cards]      full-screen cards on a modal canvas
//   [banners]    banner views and the banner network
//   [fullscreen] interstitials and app-open adverts
//   [consent]    the consent SDK and its form
//   [video]      the video network

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::ads {

namespace {
constexpr double kSlack = 1e-7;  // 6 frames of 1/60 s make 0.1 s
constexpr int kBannerOrder = 5000;
constexpr int kCardOrder = 6000;

// Parents through the engine, so destroying a card's or banner's root takes these pieces with it.
GameObject& child(Engine& e, const std::string& name, GameObject& parent) {
    return e.createObject(name, &parent.transform());
}
ui::Text& text(Engine& e, const std::string& name, GameObject& parent, const std::string& s,
               float size, Vec2 at, Vec2 box, Vec2 offset, ui::Align align, Vec4 colour,
               ui::FontFace face = ui::FontFace::Regular) {
    GameObject& o = child(e, name, parent);
    o.addComponent<ui::RectTransform>().place(at, box, offset);
    auto& t = o.addComponent<ui::Text>();
    t.text = s;
    t.fontSize = size;
    t.alignment = align;
    t.color = colour;
    t.face = face;
    return t;
}
GameObject& rect(Engine& e, const std::string& name, GameObject& parent, Vec2 at, Vec2 box,
                 Vec2 offset, Vec4 colour) {
    GameObject& o = child(e, name, parent);
    o.addComponent<ui::RectTransform>().place(at, box, offset);
    o.addComponent<ui::Image>().color = colour;
    return o;
}

// Routes a card's button clicks back to the networks.
class HouseCard : public Component {
  public:
    // Registers the callback under the operation name that the button is bound to. The callback
    // receives that name too, so one function can serve several buttons, as the consent form's
    // accept and decline do.
    void handle(const std::string& op, std::function<void(const std::string&)> fn) {
        expose(op, [op, fn] { fn(op); });
    }
};
}  // namespace

// ---- [clock] ------------------------------------------------------------------------

HouseAds::HouseAds(Engine& engine, HouseAdSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

HouseAds::~HouseAds() = default;

// Queues an effect for the main thread. A negative delay counts as zero, and even a zero delay
// waits for simulate(), so a caller is never re-entered from inside its own request. The sequence
// number records the order of asking. Effects should capture the core weakly: a shared pointer
// stored here would make the core keep itself alive.
void HouseAds::after(double delay, std::function<void()> effect) {
    timeline_.push_back({clock_ + std::max(0.0, delay), seq_++, std::move(effect)});
}

void HouseAds::simulate(Engine& e) {
    // Unscaled time keeps advert delays running when the game's time scale is zero, as in a pause.
    clock_ += e.time().unscaledDeltaTime;
    // What is due now, in the order it was asked for; effects added meanwhile
    // wait for the next frame.
    std::vector<Timed> due;
    // Due effects are moved out before any of them runs. An effect may call after(), which appends
    // to this same container and would otherwise disturb the loop.
    for (auto it = timeline_.begin(); it != timeline_.end();) {
        // Summed frame times can land a hair short of a round delay. Without the slack, an effect
        // due at 0.1 s could miss its sixth frame at 60 frames a second and run on the seventh.
        if (it->due <= clock_ + kSlack) {
            due.push_back(std::move(*it));
            it = timeline_.erase(it);
        } else {
            ++it;
        }
    }
    // std::sort does not keep equal elements in order, so the sequence number settles ties. With
    // due times 2.0, 1.5 and 2.0 and sequence numbers 4, 5 and 6, the effects run as 5, 4, 6.
    std::sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // Runs before the flush, because effects are where most answers are handed to deliver().
    for (Timed& t : due) t.effect();
    worker_.flush();
    // Cards a scene load or shutdown took away.
    std::erase_if(cards_, [](const Card& c) { return !c.root; });
    // Recomputed each frame as well as on open and close, so input is released when a card's
    // object was destroyed without closeCard().
    updateBlock();
}

// ---- [cards] ------------------------------------------------------------------------

std::string HouseAds::topCard() const {
    // Searches from the newest card back and skips those whose object is gone but whose entry has
    // not been purged yet. With no live card the result is an empty string.
    for (auto it = cards_.rbegin(); it != cards_.rend(); ++it)
        if (it->root) return it->kind;
    return {};
}

// Needs both the entry and a living object. Delayed closes use this to find out whether the card
// was already closed, or taken away, while they waited.
bool HouseAds::cardOpen(int id) const {
    return std::any_of(cards_.begin(), cards_.end(),
                       [&](const Card& c) { return c.id == id && c.root; });
}

// Derives the block from the cards themselves rather than counting opens and closes, so closing
// one of two cards leaves input blocked and a lost card cannot leave it stuck.
void HouseAds::updateBlock() {
    const bool any = std::any_of(cards_.begin(), cards_.end(), [](const Card& c) { return bool(c.root); });
    engine_.input().setBlocked(any);
}

// Builds a card and returns its id, which the caller keeps for cardOpen(), setCardBody() and
// closeCard(). Ids are not reused while the core lives, so a late effect holding an old id cannot
// touch a newer card. The button callback can fire more than once, since a card stays up until
// closeCard() is called.
int HouseAds::openCard(CardContent c, std::function<void(const std::string&)> onButton) {
    Engine& e = engine_;
    const int id = nextCard_++;
    GameObject& root = e.createObject("HouseAdCard");
    // Keeps the card through a scene load, so an advert or form in progress is not cut off by one.
    e.dontDestroyOnLoad(root);
    auto& canvas = root.addComponent<ui::Canvas>();
    // Adding the id puts a later card above an earlier one and every card above the banner layer:
    // ids 3 and 4 sort at 6003 and 6004, against 5000 for banners.
    canvas.sortOrder = kCardOrder + id;
    canvas.modal = true;
    auto& card = root.addComponent<HouseCard>();
    // The whole screen catches pointers, so nothing under the card is pressed.
    GameObject& shade = child(e, "Shade", root);
    shade.addComponent<ui::RectTransform>().stretch();
    shade.addComponent<ui::Image>().color = Vec4(0.02f, 0.03f, 0.03f, 0.94f);
    GameObject& panel = rect(e, "Panel", root, ui::anchor::kCenter, {980.f, 560.f}, {0.f, 0.f}, c.colour);
    rect(e, "Stripe", panel, ui::anchor::kTop, {980.f, 12.f}, {0.f, 0.f}, Vec4(0.95f, 0.72f, 0.25f, 1.f));
    GameObject& badge = rect(e, "Badge", panel, ui::anchor::kTopLeft, {110.f, 40.f}, {24.f, 32.f},
                             Vec4(0.95f, 0.72f, 0.25f, 1.f));
    text(e, "Text", badge, c.badge, 20.f, ui::anchor::kCenter, {110.f, 40.f}, {0.f, 0.f},
         ui::Align::MiddleCenter, Vec4(0.1f, 0.08f, 0.05f, 1.f), ui::FontFace::Bold);
    text(e, "Title", panel, c.title, 54.f, ui::anchor::kTop, {900.f, 80.f}, {0.f, 110.f},
         ui::Align::MiddleCenter, Vec4(1.f), ui::FontFace::Bold);
    text(e, "Body", panel, c.body, 28.f, ui::anchor::kTop, {860.f, 200.f}, {0.f, 210.f},
         ui::Align::UpperCenter, Vec4(0.88f, 0.93f, 0.88f, 1.f));
    const float width = 260.f, gap = 30.f;
    // Centres the row of buttons. Two buttons span 2 * 260 + 30 = 550, so the first centre is -275
    // + 130 = -145 and the next is -145 + 290 = 145. A single button lands at 0.
    const float span = c.buttons.size() * width + (c.buttons.size() - 1) * gap;
    float x = -span / 2.f + width / 2.f;
    for (const CardButton& b : c.buttons) {
        GameObject& bo = rect(e, b.operation, panel, ui::anchor::kBottom, {width, 70.f},
                              {x, -40.f}, Vec4(0.95f, 0.72f, 0.25f, 1.f));
        // The operation string does three jobs: it names the button object, links the button to
        // the card and tells the callback which button was pressed. It must therefore differ
        // between the buttons of one card.
        bo.addComponent<ui::Button>().bind(card, b.operation);
        text(e, "Text", bo, b.caption, 28.f, ui::anchor::kCenter, {width, 70.f}, {0.f, 0.f},
             ui::Align::MiddleCenter, Vec4(0.1f, 0.08f, 0.05f, 1.f), ui::FontFace::Bold);
        card.handle(b.operation, onButton);
        x += width + gap;
    }
    // The Ref turns empty when the object is destroyed elsewhere, which is how cardOpen() and the
    // clean-up in simulate() notice a lost card.
    cards_.push_back({id, Ref<GameObject>(&root), c.kind});
    updateBlock();
    return id;
}

// Changes the text of a standing card; an unknown id or a destroyed card is ignored.
void HouseAds::setCardBody(int id, const std::string& body) {
    for (Card& c : cards_) {
        if (c.id != id || !c.root) continue;
        // This path has to match the object names given in openCard(). If either were renamed
        // alone, the lookup would find nothing and the video countdown would silently stop
        // changing.
        if (Transform* t = c.root->transform().find("Panel/Body"))
            if (auto* tx = t->gameObject().getComponent<ui::Text>()) tx->text = body;
    }
}

// May be called for a card that is already gone: nothing is destroyed, and the entry, if any, is
// dropped.
void HouseAds::closeCard(int id) {
    for (Card& c : cards_)
        if (c.id == id && c.root) engine_.destroy(c.root.get());
    // The entry goes at once, whenever the engine removes the object, so cardOpen() is false as
    // soon as this returns.
    std::erase_if(cards_, [&](const Card& c) { return c.id == id; });
    updateBlock();
}

GameObject& HouseAds::bannerLayer() {
    // Made on first use and shared by all banners. The Ref is tested each time, so a layer that
    // was destroyed is built again for the next banner.
    if (!bannerLayer_) {
        GameObject& o = engine_.createObject("HouseAdBanners");
        engine_.dontDestroyOnLoad(o);
        o.addComponent<ui::Canvas>().sortOrder = kBannerOrder;
        bannerLayer_ = &o;
    }
    return *bannerLayer_;
}

// ---- [banners] ------------------------------------------------------------------------

namespace {

// A banner drawn as a UI object. The object is built hidden in the constructor, and it shows only
// while the view is loaded, wanted visible and not destroyed. show() and hide() may therefore come
// before or after the load finishes: a view hidden while loading stays hidden when the advert
// arrives.
class HouseBannerView : public BannerView {
  public:
    HouseBannerView(std::weak_ptr<HouseAds> core, std::string unit, AdSize size, AdPosition at)
        : core_(std::move(core)), unit_(std::move(unit)), size_(size), at_(at) {
        build();
    }
    // Destroys the object too, so dropping the last pointer to a view takes its banner off the
    // screen.
    ~HouseBannerView() override { destroy(); }

    void loadAd(const AdRequest&) override {
        auto core = core_.lock();
        if (!core || destroyed_) return;
        // The effect captures a raw `this`, so it also carries a weak pointer to a token owned by
        // the view. destroy() releases the token, and the destructor calls destroy(), so a load
        // that finishes later returns before touching the view.
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<HouseAds> weak = core_;
        core->after(core->settings().loadDelay, [this, alive, weak] {
            if (alive.expired()) return;
            auto c = weak.lock();
            if (!c) return;
            // No fill: the banner never shows, as no other advert does.
            if (!c->settings().fill) {
                c->engine().log().infoOnce(
                    "house.banner.nofill",
                    "banner ad failed to load: " + AdError{3, "No fill."}.toString());
                return;
            }
            // Only records that content is ready; apply() decides whether it appears, so an
            // earlier hide() is respected.
            loaded_ = true;
            apply();
        });
    }
    void show() override {
        visible_ = true;
        apply();
    }
    void hide() override {
        visible_ = false;
        apply();
    }
    void destroy() override {
        // Makes repeated calls harmless, which matters because the destructor calls this again
        // after an explicit destroy().
        if (destroyed_) return;
        destroyed_ = true;
        alive_.reset();
        // The object is removed only if the core still exists, as the engine is reached through
        // it; the Ref is empty if the object has already gone.
        if (auto core = core_.lock(); core && object_) core->engine().destroy(object_.get());
    }

  private:
    void build() {
        auto core = core_.lock();
        if (!core) return;
        Engine& e = core->engine();
        // Picks one of two layouts by height: the 320 by 50 banner gets a title and one line of
        // text, while the 300 by 250 rectangle gets a picture, a larger title and a wrapped body.
        const bool small = size_.height <= 60;
        Vec2 at = ui::anchor::kTopRight;
        switch (at_) {
            case AdPosition::Top: at = ui::anchor::kTop; break;
            case AdPosition::Bottom: at = ui::anchor::kBottom; break;
            case AdPosition::TopLeft: at = ui::anchor::kTopLeft; break;
            case AdPosition::TopRight: at = ui::anchor::kTopRight; break;
            case AdPosition::BottomLeft: at = ui::anchor::kBottomLeft; break;
            case AdPosition::BottomRight: at = ui::anchor::kBottomRight; break;
            case AdPosition::Center: at = ui::anchor::kCenter; break;
        }
        const Vec2 box(static_cast<float>(size_.width), static_cast<float>(size_.height));
        GameObject& o = rect(e, small ? "HouseBannerSmall" : "HouseBannerLarge", core->bannerLayer(),
                             at, box, {0.f, 0.f}, Vec4(0.12f, 0.20f, 0.16f, 0.97f));
        rect(e, "Edge", o, ui::anchor::kLeft, {6.f, box.y}, {0.f, 0.f}, Vec4(0.95f, 0.72f, 0.25f, 1.f));
        GameObject& badge = rect(e, "Badge", o, ui::anchor::kTopRight, {34.f, 18.f}, {-4.f, 4.f},
                                 Vec4(0.95f, 0.72f, 0.25f, 1.f));
        text(e, "Text", badge, "Ad", 13.f, ui::anchor::kCenter, {34.f, 18.f}, {0.f, 0.f},
             ui::Align::MiddleCenter, Vec4(0.1f, 0.08f, 0.05f, 1.f), ui::FontFace::Bold);
        if (small) {
            text(e, "Title", o, "SURVIVAL MODE", 17.f, ui::anchor::kLeft, {260.f, 24.f}, {16.f, -9.f},
                 ui::Align::MiddleLeft, Vec4(1.f), ui::FontFace::Bold);
            text(e, "Body", o, "How long can you hold the quarry?", 13.f, ui::anchor::kLeft,
                 {280.f, 20.f}, {16.f, 12.f}, ui::Align::MiddleLeft, Vec4(0.85f, 0.92f, 0.85f, 1.f));
        } else {
            rect(e, "Picture", o, ui::anchor::kTop, {300.f, 120.f}, {0.f, 0.f},
                 Vec4(0.30f, 0.45f, 0.35f, 1.f));
            rect(e, "Ridge", o, ui::anchor::kTop, {300.f, 40.f}, {0.f, 80.f},
                 Vec4(0.20f, 0.32f, 0.26f, 1.f));
            text(e, "Title", o, "24 HUNTS", 30.f, ui::anchor::kTop, {280.f, 40.f}, {0.f, 132.f},
                 ui::Align::MiddleCenter, Vec4(1.f), ui::FontFace::Bold);
            text(e, "Body", o, "Deer, boar and wolves around the old quarry. Pick your rifle.",
                 15.f, ui::anchor::kTop, {270.f, 60.f}, {0.f, 176.f}, ui::Align::UpperCenter,
                 Vec4(0.85f, 0.92f, 0.85f, 1.f));
        }
        // Drawn over the game but never in the way of its controls.
        for (auto* img : o.getComponentsInChildren<ui::Image>(true)) img->raycastTarget = false;
        // Hidden until a load succeeds. The object exists from the start, so loading only has to
        // switch it on.
        o.setActive(false);
        object_ = &o;
    }
    void apply() {
        // The single place that decides visibility. The Ref check covers a view built without a
        // core and an object destroyed elsewhere.
        if (object_) object_->setActive(loaded_ && visible_ && !destroyed_);
    }

    std::weak_ptr<HouseAds> core_;
    std::string unit_;
    AdSize size_;
    AdPosition at_;
    Ref<GameObject> object_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loaded_ = false;
    bool visible_ = true;  // a loaded view shows until hidden
    bool destroyed_ = false;
};

// ---- [fullscreen] ---------------------------------------------------------------------

// Shared by the advert handle and its card: the card outlives a released handle.
struct FullScreenState {
    // Guards the fields below, because handlers are read on the worker while the game may replace
    // them or destroy the handle on the main thread.
    std::mutex mutex;
    FullScreenEvents events;
    bool shown = false;
    bool destroyed = false;
    // Hands out a copy so that handlers run with the mutex free. A handler that called setEvents()
    // or destroy() under the lock would deadlock, since std::mutex cannot be locked twice by one
    // thread.
    FullScreenEvents copy() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// One implementation for both interstitials and app-open adverts; Base supplies the interface and
// the kind string selects the card's words. An advert can be shown once. Its state is shared with
// the queued effects, so the handle may be released while its card is still waiting or on screen.
template <class Base>
class HouseFullScreenAd : public Base {
  public:
    HouseFullScreenAd(std::weak_ptr<HouseAds> core, std::string kind, std::string unit)
        : core_(std::move(core)), kind_(std::move(kind)), unit_(std::move(unit)) {}

    bool canShowAd() const override {
        std::lock_guard lock(state_->mutex);
        return !state_->shown && !state_->destroyed;
    }
    void show() override {
        auto core = core_.lock();
        if (!core) return;
        bool refused = false;
        {
            std::lock_guard lock(state_->mutex);
            // Testing and marking happen under one lock, so of two calls only the first can go
            // ahead. The mark is set before the show delay, which makes canShowAd() false at once
            // rather than when the card appears.
            refused = state_->shown || state_->destroyed;
            state_->shown = true;
        }
        auto state = state_;
        if (refused) {
            // Handlers are fetched when the answer is delivered, not when it is queued, so a
            // setEvents() made in between takes effect.
            core->deliver([state] {
                if (auto f = state->copy().failedToShow) f(AdError{1, "The ad has already been used."});
            });
            return;
        }
        std::weak_ptr<HouseAds> weak = core_;
        // The kind is copied so that the effect captures no `this`; the handle may be gone before
        // the delay ends.
        const std::string kind = kind_;
        core->after(core->settings().showDelay, [weak, state, kind] { open(weak, state, kind); });
    }
    void destroy() override {
        // Only marks the handle as unusable. A card already asked for still opens, and its events
        // are still reported.
        std::lock_guard lock(state_->mutex);
        state_->destroyed = true;
    }
    std::string responseInfo() const override {
        return "house network, unit " + unit_ + ", " + kind_;
    }
    void setEvents(FullScreenEvents events) override {
        std::lock_guard lock(state_->mutex);
        state_->events = std::move(events);
    }

  private:
    static void open(std::weak_ptr<HouseAds> weak, std::shared_ptr<FullScreenState> state,
                     const std::string& kind) {
        auto core = weak.lock();
        if (!core) return;
        HouseAds::CardContent c;
        c.kind = kind;
        c.badge = kind == "appopen" ? "Welcome" : "Ad";
        if (kind == "appopen") {
            c.title = "WELCOME, HUNTER";
            c.body = "Your rifle is oiled and the quarry is quiet.\nSeven days of rewards wait in the menu.";
            c.colour = Vec4(0.16f, 0.22f, 0.30f, 1.f);
        } else {
            c.title = "SURVIVAL IN THE QUARRY";
            c.body = "Deer graze, a wolf and a boar answer your shot.\nHunt every animal that comes: new in Timberline Quarry.";
        }
        c.buttons = {{"CloseAd", "CLOSE"}};
        // The button callback needs the card's id, which is known only once openCard() returns.
        // The shared integer is filled in then, and the callback reads it when the button is
        // pressed.
        auto id = std::make_shared<int>(0);
        *id = core->openCard(c, [weak, state, id](const std::string&) {
            auto k = weak.lock();
            if (!k) return;
            const int card = *id;
            // Each press queues a close. If CLOSE is pressed twice within the delay, the second
            // effect finds the card gone and returns, so `closed` is reported once.
            k->after(k->settings().closeDelay, [weak, state, card] {
                auto k2 = weak.lock();
                if (!k2 || !k2->cardOpen(card)) return;
                k2->closeCard(card);
                k2->deliver([state] {
                    if (auto f = state->copy().closed) f();
                });
            });
        });
        // The three events go out in one job, which fixes their order: opened, impression, paid.
        // The value is in micros, so 1250 stands for 0.00125 US dollars.
        core->deliver([state] {
            const FullScreenEvents ev = state->copy();
            if (ev.opened) ev.opened();
            if (ev.impression) ev.impression();
            if (ev.paid) ev.paid(AdValue{"USD", 1250});
        });
    }

    std::weak_ptr<HouseAds> core_;
    std::string kind_;
    std::string unit_;
    std::shared_ptr<FullScreenState> state_ = std::make_shared<FullScreenState>();
};

class HouseBannerNetwork : public BannerNetwork {
  public:
    explicit HouseBannerNetwork(std::weak_ptr<HouseAds> core) : core_(std::move(core)) {}

    void initialize(std::function<void()> onComplete) override {
        auto core = core_.lock();
        if (!core || !onComplete) return;
        // Deferred by one pass of the timeline, so the completion never runs inside initialize()
        // itself. Without a callback there is nothing to do and nothing is queued.
        core->after(0.0, [core = core_, onComplete] {
            if (auto c = core.lock()) c->deliver(onComplete);
        });
    }
    std::shared_ptr<BannerView> createBannerView(const std::string& adUnit, AdSize size,
                                                 AdPosition position) override {
        return std::make_shared<HouseBannerView>(core_, adUnit, size, position);
    }
    void loadInterstitial(const std::string& adUnit, const AdRequest&,
                          InterstitialLoaded onLoaded) override {
        load<InterstitialAd>("interstitial", adUnit, std::move(onLoaded));
    }
    void loadAppOpen(const std::string& adUnit, ScreenOrientation, const AdRequest&,
                     AppOpenLoaded onLoaded) override {
        load<AppOpenAd>("appopen", adUnit, std::move(onLoaded));
    }

  private:
    // Shared path for both full-screen kinds. Ad picks the interface the handle implements, and
    // Callback is the matching completion type. Without a callback no advert is made, as nobody
    // could receive it.
    template <class Ad, class Callback>
    void load(const char* kind, const std::string& unit, Callback onLoaded) {
        auto core = core_.lock();
        if (!core || !onLoaded) return;
        std::weak_ptr<HouseAds> weak = core_;
        std::string k = kind;
        core->after(core->settings().loadDelay, [weak, k, unit, onLoaded] {
            auto c = weak.lock();
            if (!c) return;
            // Fill is read when the delay ends, not when the request is made. An empty unit is
            // reported as code 1 even when fill is off, because it is tested first in choosing the
            // error.
            if (!c->settings().fill || unit.empty()) {
                const AdError err = unit.empty() ? AdError{1, "Invalid request: the ad unit is empty."}
                                                 : AdError{3, "No fill."};
                c->deliver([onLoaded, err] { onLoaded(nullptr, err); });
                return;
            }
            auto ad = std::make_shared<HouseFullScreenAd<Ad>>(weak, k, unit);
            c->deliver([onLoaded, ad] { onLoaded(ad, std::nullopt); });
        });
    }
    std::weak_ptr<HouseAds> core_;
};

// ---- [consent] ------------------------------------------------------------------------

class HouseConsent;

// A loaded form that can put up the consent card. It keeps weak links to the core and to the
// consent object that will record the answer, so holding a form keeps neither alive.
class HouseConsentForm : public ConsentForm {
  public:
    HouseConsentForm(std::weak_ptr<HouseAds> core, std::weak_ptr<HouseConsent> owner)
        : core_(std::move(core)), owner_(std::move(owner)) {}
    void show(FormDone onClosed) override;

  private:
    std::weak_ptr<HouseAds> core_;
    std::weak_ptr<HouseConsent> owner_;
};

// Keeps the player's consent choice in memory and, when a path is configured, in a file. The
// status starts as Unknown, and a saved choice counts only after requestConsentInfoUpdate() has
// run. The object must be owned by a shared_ptr, because its delayed effects find it through
// weak_from_this().
class HouseConsent : public ConsentSdk, public std::enable_shared_from_this<HouseConsent> {
  public:
    explicit HouseConsent(std::weak_ptr<HouseAds> core) : core_(std::move(core)) {
        if (auto c = core_.lock()) {
            const auto& file = c->settings().consentFile;
            std::ifstream in(file);
            std::string choice;
            // Only the two words written by choose() are accepted. A missing, empty or damaged
            // file leaves no saved choice, so the player can be asked again.
            if (!file.empty() && in >> choice && (choice == "accepted" || choice == "declined"))
                saved_ = choice;
        }
    }

    void requestConsentInfoUpdate(const ConsentRequestParameters&, FormDone onUpdated) override {
        auto core = core_.lock();
        if (!core) return;
        std::weak_ptr<HouseConsent> self = weak_from_this();
        core->after(core->settings().loadDelay, [self, onUpdated] {
            auto s = self.lock();
            auto c = s ? s->core_.lock() : nullptr;
            if (!c) return;
            {
                std::lock_guard lock(s->mutex_);
                // A saved choice wins over the setting, and a refusal counts as much as an
                // acceptance: both "accepted" and "declined" give Obtained, which means the
                // question was answered.
                if (!s->saved_.empty())
                    s->status_ = ConsentStatus::Obtained;
                else
                    s->status_ = c->settings().consentRequired ? ConsentStatus::Required
                                                               : ConsentStatus::NotRequired;
            }
            if (onUpdated) c->deliver([onUpdated] { onUpdated(std::nullopt); });
        });
    }
    void loadAndShowConsentFormIfRequired(FormDone onDone) override {
        // Any status but Required finishes without a form and without an error. That includes
        // Unknown, so requestConsentInfoUpdate() has to complete first or the player is never
        // asked.
        if (consentStatus() != ConsentStatus::Required) {
            if (auto c = core_.lock(); c && onDone)
                c->after(0.0, [core = core_, onDone] {
                    if (auto k = core.lock()) k->deliver([onDone] { onDone(std::nullopt); });
                });
            return;
        }
        loadConsentForm([onDone](std::shared_ptr<ConsentForm> form, std::optional<FormError> e) {
            // Passes on whatever error came with the failed load, which may be none if the form
            // was simply absent.
            if (e || !form) {
                if (onDone) onDone(e);
                return;
            }
            form->show(onDone);
        });
    }
    // Loads a form whatever the current status is, so a player who has already answered can open
    // it again and change the choice.
    void loadConsentForm(FormLoaded onLoaded) override {
        auto core = core_.lock();
        if (!core || !onLoaded) return;
        std::weak_ptr<HouseConsent> self = weak_from_this();
        std::weak_ptr<HouseAds> weak = core_;
        core->after(core->settings().loadDelay, [self, weak, onLoaded] {
            auto c = weak.lock();
            if (!c) return;
            auto form = std::make_shared<HouseConsentForm>(weak, self);
            // Answered on the worker; a load-and-show carries on from there
            // by asking for the show, which only queues a main-thread effect.
            c->deliver([onLoaded, form] { onLoaded(form, std::nullopt); });
        });
    }
    bool isConsentFormAvailable() const override {
        auto c = core_.lock();
        // Follows the setting alone; whether the player has already answered makes no difference.
        return c && c->settings().consentRequired;
    }
    ConsentStatus consentStatus() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // Clears the choice in memory and on disk. The status stays Unknown until the next
    // requestConsentInfoUpdate(), which then works it out from the setting.
    void reset() override {
        std::string file;
        {
            std::lock_guard lock(mutex_);
            status_ = ConsentStatus::Unknown;
            saved_.clear();
        }
        if (auto c = core_.lock(); c && !c->settings().consentFile.empty()) {
            std::error_code ec;
            // The error_code overload reports through `ec` instead of throwing, so a file that
            // does not exist is no problem here.
            std::filesystem::remove(c->settings().consentFile, ec);
        }
    }

    // Records the answer in memory first, so it holds for this run even if the file cannot be
    // written. The lock is released before the file is touched, so a status read on the worker
    // does not wait for the disk.
    void choose(const std::string& choice) {
        {
            std::lock_guard lock(mutex_);
            saved_ = choice;
            status_ = ConsentStatus::Obtained;
        }
        auto c = core_.lock();
        if (!c || c->settings().consentFile.empty()) return;
        std::ofstream out(c->settings().consentFile, std::ios::trunc);
        out << choice << "\n";
        if (!out)
            c->engine().log().errorOnce("consent.file", "the consent choice could not be kept in \"" +
                                                            c->settings().consentFile.string() +
                                                            "\"; it holds for this run only");
    }

  private:
    std::weak_ptr<HouseAds> core_;
    mutable std::mutex mutex_;  // a load-and-show reads the status from the worker
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::string saved_;
};

void HouseConsentForm::show(FormDone onClosed) {
    auto core = core_.lock();
    if (!core) return;
    std::weak_ptr<HouseAds> weak = core_;
    std::weak_ptr<HouseConsent> owner = owner_;
    // May be asked from the worker (load-and-show): the card goes up on the main thread.
    auto post = [weak, owner, onClosed] {
        auto c = weak.lock();
        if (!c) return;
        HouseAds::CardContent content;
        content.kind = "consent";
        content.badge = "Privacy";
        content.title = "YOUR DATA, YOUR CHOICE";
        content.body =
            "Timberline Quarry shows adverts to stay free.\nMay our advert partners use data from "
            "this device to choose adverts for you?\nYou can change this later.";
        content.colour = Vec4(0.18f, 0.20f, 0.24f, 1.f);
        content.buttons = {{"DeclineConsent", "DECLINE"}, {"AcceptConsent", "ACCEPT"}};
        auto id = std::make_shared<int>(0);
        *id = c->openCard(content, [weak, owner, onClosed, id](const std::string& op) {
            auto k = weak.lock();
            if (!k) return;
            // If the consent object is gone the answer is dropped, yet the card still closes so
            // the player is not stuck behind it.
            if (auto o = owner.lock()) o->choose(op == "AcceptConsent" ? "accepted" : "declined");
            const int card = *id;
            k->after(k->settings().closeDelay, [weak, onClosed, card] {
                auto k2 = weak.lock();
                if (!k2 || !k2->cardOpen(card)) return;
                k2->closeCard(card);
                if (onClosed) k2->deliver([onClosed] { onClosed(std::nullopt); });
            });
        });
    };
    // Two hops: first to the main thread, because after() changes the timeline without a lock,
    // then through the show delay. The core is checked again on arrival, since it may have gone
    // while the job waited.
    core->engine().mainThread().post([weak, post] {
        if (auto c = weak.lock()) c->after(c->settings().showDelay, post);
    });
}

// ---- [video] ------------------------------------------------------------------------

class HouseVideoNetwork : public VideoNetwork {
  public:
    explicit HouseVideoNetwork(std::weak_ptr<HouseAds> core) : core_(std::move(core)) {}

    bool isInitialized() const override {
        std::lock_guard lock(mutex_);
        return initialized_;
    }
    void initialize(const std::string& gameId, bool testMode,
                    std::shared_ptr<VideoInitializationListener> listener) override {
        auto core = core_.lock();
        if (!core) return;
        testMode_ = testMode;
        std::weak_ptr<HouseAds> weak = core_;
        core->after(core->settings().loadDelay, [this, weak, gameId, listener] {
            auto c = weak.lock();
            if (!c) return;
            // Success depends only on the game id being present. A failed attempt leaves the flag
            // as it was, so a network that is already initialised stays so.
            const bool ok = !gameId.empty();
            if (ok) {
                std::lock_guard lock(mutex_);
                initialized_ = true;
            }
            if (!listener) return;
            c->deliver([listener, ok] {
                if (ok)
                    listener->onInitializationComplete();
                else
                    listener->onInitializationFailed(VideoInitError::InvalidArgument,
                                                     "the game id is empty");
            });
        });
    }
    void load(const std::string& placement, std::shared_ptr<VideoLoadListener> listener) override {
        auto core = core_.lock();
        if (!core) return;
        std::weak_ptr<HouseAds> weak = core_;
        core->after(core->settings().loadDelay, [this, weak, placement, listener] {
            auto c = weak.lock();
            if (!c) return;
            // Checked when the delay ends. A load requested right after initialize() in the same
            // frame falls due at the same time but has a later sequence number, so it runs second
            // and finds the network ready.
            const bool ok = isInitialized() && c->settings().fill && !placement.empty();
            // The list may hold a placement twice: two finished loads allow two shows.
            if (ok) loaded_.push_back(placement);
            if (!listener) return;
            c->deliver([listener, placement, ok] {
                if (ok)
                    listener->onAdLoaded(placement);
                else
                    listener->onFailedToLoad(placement, VideoLoadError::NoFill,
                                             "no video for this placement");
            });
        });
    }
    void show(const std::string& placement, std::shared_ptr<VideoShowListener> listener) override {
        auto core = core_.lock();
        if (!core) return;
        auto it = std::find(loaded_.begin(), loaded_.end(), placement);
        if (!isInitialized() || it == loaded_.end() || playing_) {
            // Reports the most basic obstacle first: not initialised, then another video playing,
            // then nothing loaded for this placement.
            const VideoShowError e = !isInitialized() ? VideoShowError::NotInitialized
                                     : playing_       ? VideoShowError::AlreadyShowing
                                                      : VideoShowError::NotReady;
            if (listener)
                core->after(0.0, [weak = core_, listener, placement, e] {
                    if (auto c = weak.lock())
                        c->deliver([listener, placement, e] {
                            listener->onShowFailure(placement, e, "the placement cannot be shown now");
                        });
                });
            return;
        }
        loaded_.erase(it);
        // Set before the show delay, so a second show() is refused during the wait as well as
        // while the card is up. It is cleared when the card closes.
        playing_ = true;
        std::weak_ptr<HouseAds> weak = core_;
        core->after(core->settings().showDelay, [this, weak, placement, listener] {
            if (auto c = weak.lock()) play(*c, placement, listener);
        });
    }

  private:
    void play(HouseAds& core, const std::string& placement,
              std::shared_ptr<VideoShowListener> listener) {
        const auto& rewardedList = core.settings().rewardedPlacements;
        const bool rewarded =
            std::find(rewardedList.begin(), rewardedList.end(), placement) != rewardedList.end();
        HouseAds::CardContent c;
        c.kind = "video";
        c.badge = testMode_ ? "Test" : "Video";
        c.title = rewarded ? "WATCH TO EARN COINS" : "TIMBERLINE QUARRY";
        c.colour = Vec4(0.10f, 0.12f, 0.14f, 1.f);
        c.buttons = {{rewarded ? "CloseVideo" : "SkipVideo", rewarded ? "CLOSE" : "SKIP"}};
        auto state = std::make_shared<Playing>();
        // The countdown lives in a shared state, because the button callback, the finishing step
        // and the frame tick must all see the same time left and the same ended flag.
        state->left = core.settings().videoSeconds;
        std::weak_ptr<HouseAds> weak = core_;
        // The one way a video ends, whether by button, by running out or by losing its card. The
        // first caller sets `over` and later ones return, so the listener hears one completion.
        // `playing_` is cleared before that answer is delivered, so the listener can ask for the
        // next video.
        auto finish = [this, weak, state, listener, placement](ShowCompletionState how) {
            auto k = weak.lock();
            if (!k || state->over) return;
            state->over = true;
            k->after(k->settings().closeDelay, [this, weak, state, listener, placement, how] {
                auto k2 = weak.lock();
                if (!k2) return;
                k2->closeCard(state->card);
                playing_ = false;
                if (listener)
                    k2->deliver([listener, placement, how] { listener->onShowComplete(placement, how); });
            });
        };
        state->card = core.openCard(c, [state, finish](const std::string&) {
            // The time left at the moment of the press decides the result: 0.2 s remaining counts
            // as Skipped, and zero or less as Completed. For a rewarded placement that is the
            // difference between losing and earning the reward.
            finish(state->left > 0.0 ? ShowCompletionState::Skipped : ShowCompletionState::Completed);
        });
        if (listener) core.deliver([listener, placement] { listener->onShowStart(placement); });
        // The first tick runs at once, so the card has its text from the start instead of being
        // blank for a frame.
        tick(weak, state, rewarded, finish);
    }

    struct Playing {
        int card = 0;
        double left = 0.0;
        bool over = false;
    };
    // Once a frame while the card shows: the countdown, and the end of a video.
    template <class Finish>
    void tick(std::weak_ptr<HouseAds> weak, std::shared_ptr<Playing> state, bool rewarded,
              Finish finish) {
        auto core = weak.lock();
        if (!core || state->over) return;
        if (!core->cardOpen(state->card)) {
            // Taken away by something other than the player.
            finish(ShowCompletionState::Indeterminate);
            return;
        }
        // Rounded up, so the text never says 0 while time remains: 4.3 s shows as 5 and 0.2 s as
        // 1.
        const int secs = static_cast<int>(std::ceil(std::max(0.0, state->left)));
        core->setCardBody(state->card,
                          state->left > 0.0
                              ? (rewarded ? "Reward in " + std::to_string(secs) +
                                                " s.\nClosing now forfeits the reward."
                                          : "The video ends in " + std::to_string(secs) + " s.")
                              : (rewarded ? "Reward earned. Close to collect it." : ""));
        // An ordinary video closes itself at the end. A rewarded one stays up, ticking, until the
        // player closes it to collect.
        if (state->left <= 0.0 && !rewarded) {
            finish(ShowCompletionState::Completed);
            return;
        }
        const double dt = core->engine().time().unscaledDeltaTime;
        state->left -= dt;
        // Queued with no delay, yet run on the next frame, because simulate() has already taken
        // out this frame's effects. That gives one tick per frame until the video ends.
        core->after(0.0, [this, weak, state, rewarded, finish] { tick(weak, state, rewarded, finish); });
    }

    std::weak_ptr<HouseAds> core_;
    mutable std::mutex mutex_;  // the initialised flag is read from any thread
    bool initialized_ = false;
    bool testMode_ = false;
    bool playing_ = false;
    std::vector<std::string> loaded_;
};

}  // namespace

HouseAdSettings HouseAdSettings::from(const Settings& s, Log& log) {
    HouseAdSettings h;
    // The struct's own defaults serve as fallbacks, and the delays are bounded to between zero and
    // an hour. The consent file and the rewarded placements are not read here, so a caller has to
    // fill them in.
    h.loadDelay = s.number("ads.load-delay", h.loadDelay, 0.0, 3600.0, log);
    h.showDelay = s.number("ads.show-delay", h.showDelay, 0.0, 3600.0, log);
    h.closeDelay = s.number("ads.close-delay", h.closeDelay, 0.0, 3600.0, log);
    // The lower bound is above zero, so the video always has some time to run before it can count
    // as completed.
    h.videoSeconds = s.number("ads.video-seconds", h.videoSeconds, 0.1, 3600.0, log);
    h.fill = s.flag("ads.fill", h.fill, log);
    h.consentRequired = s.flag("ads.consent-required", h.consentRequired, log);
    return h;
}

const std::vector<std::string>& HouseAdSettings::keys() {
    // These names must match the ones read in from(); a setting added there needs its entry here
    // too.
    static const std::vector<std::string> k{"ads.load-delay",    "ads.show-delay", "ads.close-delay",
                                            "ads.video-seconds", "ads.fill",       "ads.consent-required"};
    return k;
}

// Builds the core, registers it to be run as an engine system and offers the three networks by
// interface. The networks hold it weakly, so once it is gone their requests do nothing. The core
// keeps a reference to the engine, which must outlive it.
std::shared_ptr<HouseAds> HouseAds::install(Engine& engine, HouseAdSettings settings) {
    auto core = std::make_shared<HouseAds>(engine, std::move(settings));
    engine.addSystem(core, systemOrder::kAds);
    engine.provide<BannerNetwork>(std::make_shared<HouseBannerNetwork>(core));
    engine.provide<ConsentSdk>(std::make_shared<HouseConsent>(core));
    engine.provide<VideoNetwork>(std::make_shared<HouseVideoNetwork>(core));
    return core;
}

}  // namespace tq::ads
