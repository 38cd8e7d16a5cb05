#pragma once
// Low-poly props the outdoor scenes share.

#include <memory>

namespace tq {
class Engine;
class GameObject;
}  // namespace tq

namespace tq::render {
class Mesh;
}

namespace tq::content {

// A pine: trunk and two cones of needles, about 6 m tall, one mesh.
std::shared_ptr<render::Mesh> pineMesh();

enum class TreeKind { Pine, Birch };
// Puts a tree model on `tree` (data/models/tree_<kind>.glb, and its _lod
// version beyond 45 m); false, with nothing added, when the file cannot be
// used (the caller keeps its own mesh).
bool addTreeModel(Engine& engine, GameObject& tree, TreeKind kind);
// Puts a prop model ("rock_a", "bush_b", ...) on `object`; false as above.
bool addPropModel(Engine& engine, GameObject& object, const char* model);

}  // namespace tq::content
