#pragma once
// How the kit reaches the game's mission controller without knowing it: the
// game's hunt and survival controllers implement this. The roster and the
// player's vitals pick the one that runs the active scene's build index.

#include "platform/engine/component.h"

namespace tq {

class MissionController : public Component {
public:
    // Build index of the scene this controller runs (4 survival, 5 hunting).
    virtual int missionBuildIndex() const = 0;
    // The roster's list of animals has become empty.
    virtual void CompleteGame() = 0;
    // A hit has taken the player's hit points below 1.
    virtual void FailedGame() = 0;

    // The controller for the active scene's build index, or null (any other
    // index, or none in the scene).
    static MissionController* forActiveScene(Engine& engine);
};

}  // namespace tq
