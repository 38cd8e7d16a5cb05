#pragma once
// The autoplay bot: plays a mission through the same inputs a player's
// keyboard and mouse feed (look motion, "Vertical", "Fire", "Aim",
// "Reload"), never by touching the animals or the weapon. It acknowledges
// the objective, turns to the nearest live animal it can see, aims and
// fires once game is within its weapon's effective range and the sights
// have settled, stalks game beyond it, reloads, walks the navigation path
// toward the nearest animal it knows of when none is in sight, and backs off
// from a charge. It steps round what the path does not know of (bodies,
// props) and, held in one place, backs away sideways and plans again. A test
// and demonstration tool.
//
// It lives on a persistent object and acts in the hunting and survival
// scenes only; `enabled` false leaves every input alone.

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/nav/nav_world.h"

namespace tq {
class Engine;
class NpcAgent;
class WeaponState;
}  // namespace tq

namespace tq::content {

class Autoplay : public Component {
  public:
    // The bot of `engine`, made (disabled) on first use.
    static Autoplay& of(Engine& engine);
    void setOn(bool on);
    bool on() const { return on_; }

    float turnRate = 240.f;     // most degrees a second it turns the view
    float aimSeconds = 0.15f;   // it settles this long on a target before firing
    float backOffRange = 5.f;   // metres: a charging predator this near is backed away from
    // Shots are taken within this fraction of the weapon's range: farther,
    // the spread and the game's own motion waste the rounds.
    float effectiveFraction = 0.5f;
    float cornerReached = 0.6f;  // metres from a path corner that count as at it
    float stuckSeconds = 1.5f;   // this long without progress and it recovers
    int shotsFired = 0;          // shots it has pressed fire for (tests)
    int recoveries = 0;          // times it found itself held in place (tests)
    float longestStall = 0.f;    // most game seconds it walked and got no nearer (tests)
    // When set, the bot only walks there and hunts nothing (tests of its
    // walking, a demonstration's route).
    std::optional<Vec3> walkGoal;

    // Metres within which it shoots with `weapon`.
    float effectiveRange(const WeaponState& weapon) const;

  protected:
    // It acts after every update of the frame, so that it reads the view the
    // look has turned this frame whatever the order of the objects: its
    // object outlives the scenes and comes before a later scene's own, and
    // read before the look it would turn again by what is still to apply.
    void lateUpdate() override;

  private:
    void releaseAll();
    void lookToward(const Vec3& eye, const Vec3& point, float dt, float& yawError,
                    float& pitchError);
    // The world direction (x, z; unit, or zero on arrival) to walk now on
    // the way to `goal` from `feet`.
    Vec2 steer(const Vec3& feet, const Vec3& goal, float dt);
    // Presses the move axes that walk the body along world direction `dir`.
    void walk(const Vec2& dir, const Transform& body);
    void forgetWay();

    bool on_ = false;
    bool fireDown_ = false;
    bool reloadDown_ = false;
    bool aiming_ = false;
    bool sprintDown_ = false;
    float settled_ = 0.f;  // game seconds on target
    Ref<NpcAgent> target_;

    // The way it walks: the navigation path, the corner it heads for, when
    // it was planned and to where.
    NavPath path_;
    std::size_t corner_ = 0;
    Vec3 plannedGoal_{0.f};
    float sincePlan_ = 0.f;
    // Going round something the path does not know of: the direction and
    // for how long more; the side it prefers (+1 left, -1 right).
    Vec2 detourDir_{0.f};
    float detourLeft_ = 0.f;
    float side_ = 1.f;
    // A point it found its way round by when held in place, and for how
    // long more it goes for it.
    Vec2 waypoint_{0.f};
    float waypointLeft_ = 0.f;
    int legsLeft_ = 0;  // more such points it may chain when one leads only part way
    // Progress: what it heads for, where it last gained ground toward it,
    // and for how long it has not.
    Vec2 headFor_{0.f};
    Vec2 progressFrom_{0.f};
    float stalled_ = 0.f;
};

}  // namespace tq::content
