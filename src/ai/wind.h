#pragma once
// The level's wind: which way it blows and how hard, turning slowly about
// the level's own direction. Scent travels with it: an animal downwind of
// the player smells him, one upwind does not.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

struct WindSettings {
    float directionDegrees = 40.f;  // compass bearing it blows toward (0 = +z, 90 = +x)
    float strength = 0.6f;          // [0, 1]: 0 calm, 1 a full wind
    float swingDegrees = 20.f;      // how far the direction wanders either side
    float periodSeconds = 240.f;    // game seconds of one slow swing [Limit: > 0]
    float gust = 0.12f;             // how far the strength wanders either side
};

// Level `level`'s wind: the levels' own data when it carries one, else a
// default turned a little per level so that each meadow is stalked its own way.
WindSettings levelWind(int level);

class Wind : public Component {
  public:
    WindSettings settings;

    // Now, after the slow change.
    float directionDegrees() const { return direction_; }
    float strength() const { return strength_; }
    // Unit, horizontal: the way the air moves.
    Vec3 blowsToward() const { return toward_; }
    // How strongly `to` lies downwind of `from`: 1 straight downwind, 0 at
    // or beyond the scent cone's edge (40 degrees either side).
    float downwindOf(const Vec3& from, const Vec3& to) const;

    // The scene's wind, or null.
    static Wind* find(const Engine& engine);

  protected:
    void onCreate() override;
    void update() override;

  private:
    void apply(double t);
    float direction_ = 0.f;
    float strength_ = 0.f;
    Vec3 toward_{0.f, 0.f, 1.f};
};

}  // namespace tq
