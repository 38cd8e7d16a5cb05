#pragma once
// The mission's tally of the hunt as a craft: every shot and kill, the
// kill line ("Heart and lungs · 142 m · Hunting rifle"), the replay of a
// clean long shot, and at the end the trophy records and the level's stars
// (won, every kill clean, no shot missed).

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class HuntProfile;
class HuntSenses;
class KillCamera;
class NpcRoster;
class WeaponRack;
class WeaponState;

class HuntTally : public Component {
  public:
    float replayBeyond = 100.f;  // metres: clean kills farther than this are replayed
    // The roster-emptying kill's replay ends this many real seconds after it
    // at the latest, inside the wait before the completion panel.
    float lastKillReplay = 1.2f;
    float killLineSeconds = 4.f;  // real seconds the kill line shows
    std::string starsKey;         // the level's stars key (progress/trophy_records.h)
    Ref<HuntSenses> senses;       // found on first use when unset
    Ref<WeaponRack> rack;
    Ref<NpcRoster> roster;
    Ref<KillCamera> killCamera;  // none: no replays

    int shots() const { return shots_; }
    int misses() const { return misses_; }
    int kills() const { return kills_; }
    int cleanKills() const { return clean_; }
    bool finished() const { return finished_; }
    // The last kill's line and whether it still shows.
    const std::string& killLine() const { return killLine_; }
    bool killLineShowing() const;

  protected:
    void lateUpdate() override;

  private:
    void countShot();
    void tallyKill(HuntProfile& animal);
    void finish();
    const WeaponState* lastWeapon_ = nullptr;
    int lastShots_ = 0;
    int shots_ = 0, misses_ = 0, kills_ = 0, clean_ = 0;
    bool finished_ = false;
    std::string killLine_;
    double killLineAt_ = -1e9;  // real seconds
};

}  // namespace tq
