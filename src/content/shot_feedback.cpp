/*
 * Turns shots fired and damage taken into markers, sounds, rumble and a closing tally. Once a
 * frame lateUpdate polls the held weapon, the vitals and the mission flow; a counter that differs
 * from the last value seen is a new event and sets a time, and the widgets are shown or hidden by
 * comparing that time with the clock. buildShotFeedback creates the widgets hidden and fills in
 * the component's pointers. Those pointers are tested before use, so the rest keeps working when
 * one part is absent.
 */
#include "content/shot_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/game_settings.h"
#include "platform/audio/audio_source.h"
#include "platform/device/haptics.h"
#include "platform/audio/synth.h"
#include "platform/engine/game_object.h"
#include "platform/engine/store.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "content/widgets.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/mission/mission_flow.h"

namespace tq::content {

namespace {

// lateUpdate asks for the same state frame after frame, so setActive is called only on a change. A
// null object is accepted, which lets callers pass optional widgets straight in.
void show(GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}

}  // namespace

void ShotFeedback::onCreate() {
    namespace s = audio::synth;
    // A hit: a short, bright tick. A kill: the tick and a rising second note.
    // A miss: a dull thud of dirt with a falling whine, nothing like either.
    s::Samples tick = s::tone(1650.f, 0.07f, s::Wave::Square, 0.22f);
    s::applyDecay(tick, 0.018f);
    s::Samples second = s::tone(2475.f, 0.12f, s::Wave::Triangle, 0.3f);
    s::applyDecay(second, 0.04f);
    s::Samples thud = s::noiseBurst(0.22f, 4242, 380.f, 0.05f, 0.55f);
    s::Samples whine = s::sweep(1400.f, 380.f, 0.22f, s::Wave::Sine, 0.12f);
    s::applyDecay(whine, 0.06f);
    // The kill clip starts with the same tick as the hit clip, so the decays above have to be
    // applied before the samples go into either.
    hitClip_ = audio::AudioClip::fromFloat("hit tick", tick, 1, s::kSampleRate, log());
    killClip_ = audio::AudioClip::fromFloat("kill chime", s::concat(tick, second, 0.02f), 1,
                                            s::kSampleRate, log());
    missClip_ = audio::AudioClip::fromFloat("miss thud", s::mix(thud, whine), 1, s::kSampleRate,
                                            log());
}

// The player's vibration setting is read at each call, so no caller needs to check it. Without a
// haptics service the call does nothing.
void ShotFeedback::buzz(float strength, float seconds) {
    if (!GameSettings::current().vibration) return;
    if (auto* h = engine().service<device::Haptics>()) h->rumble(strength, seconds);
}

// On a change of weapon this only adopts the new counter, so shots fired earlier with that weapon
// are not counted again. Switching to one with shotsFired at 5 sets seenShots_ to 5, and its next
// shot then counts as 6 - 5 = 1.
void ShotFeedback::takeShots(WeaponState& w, double now) {
    if (&w != weapon_) {
        weapon_ = &w;
        seenShots_ = w.shotsFired;
        return;
    }
    if (w.shotsFired == seenShots_) return;
    // Adds the difference and not 1, so several shots since the last frame are all counted.
    shots += w.shotsFired - seenShots_;
    seenShots_ = w.shotsFired;
    const WeaponState::ShotResult& r = w.lastShot;
    audio::AudioSource* out = cues.get();
    if (r.hit) {
        ++hits;
        markerUntil_ = now + markerSeconds;
        markerKill_ = r.killed;
        // Updated only on a hit, so a long miss does not count as the longest shot.
        longestShot = std::max(longestShot, r.distance);
        if (r.killed) {
            ++kills;
            killUntil_ = now + killSeconds;
            if (ui::Text* t = killText.get()) {
                char line[48];
                // The distance is rounded to whole metres, so 87.6 reads as 88. snprintf cuts the
                // line to the buffer if it is ever too long.
                std::snprintf(line, sizeof line, "KILL  %.0f m", static_cast<double>(r.distance));
                t->text = line;
            }
        }
        if (out) out->playOneShot(r.killed ? killClip_ : hitClip_);
        buzz(r.killed ? 0.6f : 0.35f, r.killed ? 0.18f : 0.08f);
        return;
    }
    if (out) out->playOneShot(missClip_);
    // A miss with a distance of 0 is heard but raises no puff, and its point is not used.
    if (GameObject* p = puff.get(); p && r.distance > 0.f) {
        p->transform().setPosition(r.point);
        // A start time and not a deadline, because lateUpdate also needs the puff's age to work
        // out its size.
        puffFrom_ = now;
    }
}

void ShotFeedback::showDamage(double now) {
    PlayerVitals* v = vitals.get();
    if (!v) return;
    // Several blows between two frames give one flash and one buzz, with the direction taken from
    // the latest.
    if (v->hitCount != seenHits_) {
        seenHits_ = v->hitCount;
        damageUntil_ = now + damageSeconds;
        buzz(0.8f, 0.25f);
        // Which side of the view the blow came from.
        const render::Camera* cam = render::Camera::main(engine());
        // Directions are judged from the main camera, or from the player's own transform when
        // there is none.
        const Transform& view = cam ? cam->transform() : v->transform();
        Vec3 d = v->lastHitFrom - view.position();
        // The two projections need no normalising, as only their signs and relative sizes matter.
        // With ahead = 1 and side = -3 the left bar lights; with ahead = -2 and side = 1 the one
        // behind does. A tie goes to ahead or behind.
        const float ahead = glm::dot(d, view.forward()), side = glm::dot(d, view.right());
        GameObject* arrow = std::fabs(side) > std::fabs(ahead)
                                ? (side > 0.f ? damageRight.get() : damageLeft.get())
                                : (ahead >= 0.f ? damageAhead.get() : damageBehind.get());
        // All four are visited, so a blow from a new side also puts out the bar of the previous
        // one.
        for (GameObject* o : {damageAhead.get(), damageBehind.get(), damageLeft.get(),
                              damageRight.get()})
            show(o, o == arrow);
    }
    if (now >= damageUntil_)
        for (GameObject* o : {damageAhead.get(), damageBehind.get(), damageLeft.get(),
                              damageRight.get()})
            show(o, false);
    // A dead player, or one at zero, gets no warning. The limit itself is excluded: with a
    // fraction of 0.25 and a maximum of 100, 25 points shows nothing and 24 does.
    const bool low = !v->dead && v->hitPoints > 0.f &&
                     v->hitPoints < lowHealthFraction * v->maxHitPoints;
    show(lowHealth.get(), low);
    // The edge's alpha swings between 0.06 and 0.38, about once a second. It follows unscaled
    // time, so slowing the game clock does not slow the pulse.
    if (low)
        if (ui::Image* edge = lowHealthEdge.get())
            edge->color.a = 0.22f + 0.16f * std::sin(static_cast<float>(time().unscaledTime) * 6.f);
}

std::string ShotFeedback::tallyText(double seconds, int coins) const {
    // Negative times become 0 and fractions are dropped: 125.9 gives 125, which prints as 2:05.
    const int s = static_cast<int>(std::max(0.0, seconds));
    char text[256];
    std::snprintf(text, sizeof text,
                  "Animals %d    Shots %d    Hits %d\nTime %d:%02d    Longest shot %.0f m\n"
                  "Coins %d",
                  kills, shots, hits, s / 60, s % 60, static_cast<double>(longestShot), coins);
    return text;
}

void ShotFeedback::lateUpdate() {
    const double now = time().time;
    MissionFlow* f = flow.get();
    // A negative startedAt_ means the hunt has not begun. The clock starts when the control panel
    // is first seen active, and hiding and showing the panel later does not restart it.
    if (startedAt_ < 0.0 && f && f->ControlPanel && f->ControlPanel->activeSelf()) startedAt_ = now;
    if (WeaponRack* r = rack.get())
        if (WeaponState* w = r->currentWeaponState.get()) takeShots(*w, now);
    // Comes after takeShots, so a hit shows its marker in the same frame.
    show(hitMarker.get(), now < markerUntil_);
    if (GameObject* m = hitMarker.get(); m && m->activeSelf())
        for (ui::Image* img : m->getComponentsInChildren<ui::Image>(false))
            img->color = markerKill_ ? Vec4(0.95f, 0.15f, 0.1f, 1.f) : Vec4(1.f, 1.f, 1.f, 0.95f);
    if (killText) show(&killText->gameObject(), now < killUntil_);
    if (GameObject* p = puff.get()) {
        // A negative puffFrom_ means there has been no miss yet. The scale grows from 0.12 to just
        // under 1.02 over the puff's life and is 0.57 halfway through.
        const double age = now - puffFrom_;
        const bool on = puffFrom_ >= 0.0 && age < puffSeconds;
        show(p, on);
        if (on) p->transform().setLocalScale(Vec3(0.12f + 0.9f * static_cast<float>(age / puffSeconds)));
    }
    showDamage(now);
    // The completion panel lists the hunt once it shows (after the payout).
    if (!tallyWritten_ && f && f->CompletedPanel && f->CompletedPanel->activeSelf() && stats) {
        // Set once, so the tally keeps the time at which the panel appeared and does not run on
        // behind it.
        tallyWritten_ = true;
        // If the clock was never started, the max turns the negative mark into 0 and the time
        // counts from the zero of the game clock.
        stats->text = tallyText(now - std::max(0.0, startedAt_), store().getInt("Coins", 0));
    }
}

}  // namespace tq::content

namespace tq::content {

namespace anchor = ui::anchor;

ShotFeedback& buildShotFeedback(Engine& e, GameObject& hud, MissionFlow& flow, WeaponRack* rack,
                                PlayerVitals* vitals, ui::Text* tally) {
    GameObject& root = widgets::panel(e, "ShotFeedback", hud, anchor::kCenter, {0.f, 0.f});
    // Stretched over the whole HUD, so that children anchored to an edge sit at the HUD's edge and
    // not at its centre.
    root.getComponent<ui::RectTransform>()->stretch();
    ShotFeedback& fb = root.addComponent<ShotFeedback>();
    fb.rack = rack;
    fb.vitals = vitals;
    fb.flow = &flow;
    fb.stats = tally;

    // Four thick ticks just outside the crosshair.
    GameObject& marker = widgets::panel(e, "HitMarker", root, anchor::kCenter, {80.f, 80.f});
    const Vec4 white(1.f);
    // Each tick is anchored to one side of the 80-wide box, 4 in and 22 long, which leaves 40 - 26
    // = 14 free between it and the centre.
    widgets::panel(e, "L", marker, anchor::kLeft, {22.f, 5.f}, {4.f, 0.f}, white);
    widgets::panel(e, "R", marker, anchor::kRight, {22.f, 5.f}, {-4.f, 0.f}, white);
    widgets::panel(e, "T", marker, anchor::kTop, {5.f, 22.f}, {0.f, 4.f}, white);
    widgets::panel(e, "B", marker, anchor::kBottom, {5.f, 22.f}, {0.f, -4.f}, white);
    // Keeps the ticks from catching presses meant for the controls beneath them.
    for (auto* img : marker.getComponentsInChildren<ui::Image>(true)) img->raycastTarget = false;
    marker.setActive(false);
    fb.hitMarker = &marker;

    ui::Text& kill = widgets::label(e, "KillText", root, "KILL", 34.f, anchor::kCenter,
                                    {400.f, 50.f}, {0.f, -80.f}, ui::Align::MiddleCenter,
                                    Vec4(1.f, 0.86f, 0.3f, 1.f));
    kill.face = ui::FontFace::Bold;
    kill.gameObject().setActive(false);
    fb.killText = &kill;

    // A red bar on the side a blow came from.
    const Vec4 red(0.9f, 0.08f, 0.05f, 0.85f);
    auto bar = [&](const char* name, Vec2 at, Vec2 size, Vec2 offset) {
        GameObject& b = widgets::panel(e, name, root, at, size, offset, red);
        b.getComponent<ui::Image>()->raycastTarget = false;
        b.setActive(false);
        return &b;
    };
    fb.damageAhead = bar("DamageAhead", anchor::kTop, {360.f, 14.f}, {0.f, 120.f});
    fb.damageBehind = bar("DamageBehind", anchor::kBottom, {360.f, 14.f}, {0.f, -10.f});
    fb.damageLeft = bar("DamageLeft", anchor::kLeft, {14.f, 260.f}, {10.f, 0.f});
    fb.damageRight = bar("DamageRight", anchor::kRight, {14.f, 260.f}, {-10.f, 0.f});

    GameObject& low = widgets::panel(e, "LowHealth", root, anchor::kCenter, {0.f, 0.f});
    low.getComponent<ui::RectTransform>()->stretch();
    GameObject& edge = widgets::cover(e, "Edge", low, Vec4(0.8f, 0.02f, 0.02f, 0.3f));
    edge.getComponent<ui::Image>()->raycastTarget = false;
    ui::Text& warn = widgets::label(e, "Warning", low, "LOW HEALTH", 30.f, anchor::kTop,
                                    {400.f, 44.f}, {0.f, 150.f}, ui::Align::MiddleCenter,
                                    Vec4(1.f, 0.85f, 0.8f, 1.f));
    warn.face = ui::FontFace::Bold;
    low.setActive(false);
    fb.lowHealth = &low;
    fb.lowHealthEdge = edge.getComponent<ui::Image>();

    // Created outside the HUD tree, because takeShots places it in the world at the point of
    // impact.
    GameObject& puff = e.createObject("MissPuff");
    puff.addComponent<render::MeshRenderer>(render::meshes::sphere(0.5f, 8, 6),
                                            render::Material::lit(Vec4(0.62f, 0.55f, 0.44f, 1.f)));
    puff.setActive(false);
    fb.puff = &puff;

    audio::AudioSource& src = root.addComponent<audio::AudioSource>();
    // Nothing plays until takeShots asks for a clip. A spatial blend of 0 makes the cues equally
    // loud wherever the shot lands.
    src.playOnAwake = false;
    src.spatialBlend = 0.f;
    src.volume = 0.7f;
    fb.cues = &src;
    return fb;
}

}  // namespace tq::content
