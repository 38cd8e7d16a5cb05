#pragma once
// The hunt's craft in a mission scene: the level's wind, the animals'
// senses, the lure, the blood trail, the binoculars, the replay camera, the
// tally of shots and kills, and their HUD. Built after the player and HUD.

namespace tq {
class Engine;
class GameObject;
namespace kit {
struct PlayerRig;
struct ArmedPlayer;
}  // namespace kit
}  // namespace tq

namespace tq::content {

// `hud` is the HUD canvas, `controls` the on-screen controls' panel; `level`
// the level index (its wind and stars), `survival` for the survival scene.
void addHuntCraft(Engine& e, const kit::PlayerRig& rig, const kit::ArmedPlayer& arms,
                  GameObject& hud, GameObject& controls, int level, bool survival);

}  // namespace tq::content
