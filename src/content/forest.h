#pragma once
// The tree, rock and bush models the outdoor scenes place.

namespace tq {
class Engine;
class GameObject;
}  // namespace tq

namespace tq::content {

enum class TreeKind { Pine, Birch, SnowPine, DeadPine };
// "tree_pine", "tree_birch", "tree_pine_snow", "tree_dead_pine".
const char* treeModelName(TreeKind kind);
// Puts a tree model on `tree` (data/models/<treeModelName>.glb, and its _lod
// version beyond 45 m, in the shadow map too). False when the file cannot be
// used: the loader's stand-in shows in its place, as for any model.
bool addTreeModel(Engine& engine, GameObject& tree, TreeKind kind);
// Puts a prop model ("rock_a", "bush_b", ...) on `object`; false as above.
bool addPropModel(Engine& engine, GameObject& object, const char* model);

}  // namespace tq::content
