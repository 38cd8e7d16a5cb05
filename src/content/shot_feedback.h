#pragma once
// What the player sees and hears of every shot and hit in a mission: a hit
// marker round the crosshair (red for a kill) with its tick, a puff of dust
// and a dull thud where a miss strikes, a kill line with the distance, an
// arrow on the side an attack came from, a red edge and "LOW HEALTH" below
// a third of the hit points. It also keeps the hunt's tally (animals, shots,
// hits, time, longest shot) and writes it into the completion panel.

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace tq {
class GameObject;
class MissionFlow;
class PlayerVitals;
class WeaponRack;
class WeaponState;
namespace audio {
class AudioSource;
}
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace tq

namespace tq::content {

class ShotFeedback : public Component {
  public:
    Ref<WeaponRack> rack;
    Ref<PlayerVitals> vitals;
    Ref<MissionFlow> flow;
    Ref<GameObject> hitMarker;  // ticks round the crosshair; its images turn red on a kill
    Ref<ui::Text> killText;
    Ref<GameObject> damageAhead, damageBehind, damageLeft, damageRight;
    Ref<GameObject> lowHealth;
    Ref<ui::Image> lowHealthEdge;
    Ref<GameObject> puff;  // in the world, where a miss strikes
    Ref<ui::Text> stats;   // in the completion panel
    Ref<audio::AudioSource> cues;

    float markerSeconds = 0.3f;   // game seconds a hit marker shows
    float killSeconds = 1.6f;
    float damageSeconds = 1.2f;
    float puffSeconds = 0.45f;
    float lowHealthFraction = 0.34f;  // of the most hit points

    // The tally so far.
    int shots = 0;
    int hits = 0;
    int kills = 0;
    float longestShot = 0.f;  // metres, of a kill or a hit
    // The completion panel's lines for the tally, the time and the coins.
    std::string tallyText(double seconds, int coins) const;

  protected:
    void onCreate() override;
    void lateUpdate() override;

  private:
    void takeShots(WeaponState& w, double now);
    void showDamage(double now);
    // The device's vibration, when the player has it on.
    void buzz(float strength, float seconds);
    audio::ClipPtr hitClip_, killClip_, missClip_;
    const WeaponState* weapon_ = nullptr;
    int seenShots_ = 0;
    int seenHits_ = 0;  // the player's hits taken
    double markerUntil_ = -1.0, killUntil_ = -1.0, damageUntil_ = -1.0, puffFrom_ = -1.0;
    bool markerKill_ = false;
    double startedAt_ = -1.0;  // game time the player took control
    bool tallyWritten_ = false;
};

}  // namespace tq::content

namespace tq::content {
// Builds the cues over a mission's HUD canvas `hud` and the puff in the
// world; the tally goes into `tally` (a label of the completion panel).
ShotFeedback& buildShotFeedback(Engine& e, GameObject& hud, MissionFlow& flow, WeaponRack* rack,
                                PlayerVitals* vitals, ui::Text* tally);
}  // namespace tq::content
