/*
 * Hangs mesh renderers for tree and prop models on scene objects, one renderer for each part of
 * the loaded model. A tree kind is first turned into a model name, and trees also try for a "_lod"
 * model to swap in at distance. The returned flag speaks of the near model alone.
 */
#include "content/forest.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace tq::content {

namespace {

constexpr float kTreeLodDistance = 45.f;  // metres: past it a tree's silhouette is all that shows

}  // namespace

const char* treeModelName(TreeKind kind) {
    switch (kind) {
        case TreeKind::Pine: return "tree_pine";
        case TreeKind::Birch: return "tree_birch";
        case TreeKind::SnowPine: return "tree_pine_snow";
        case TreeKind::DeadPine: return "tree_dead_pine";
    }
    return "tree_pine";
}

bool addTreeModel(Engine& e, GameObject& tree, TreeKind kind) {
    const std::string name = treeModelName(kind);
    auto near = render::model(name, e.log());
    auto far = near->standIn ? nullptr : render::model(name + "_lod", e.log());
    for (std::size_t i = 0; i < near->parts.size(); ++i) {
        auto& r = tree.addComponent<render::MeshRenderer>(near->parts[i].mesh, near->parts[i].material);
        // Near and far parts pair by index, so both files must list them in the same order. With
        // three near parts and two far ones, the third gets no far mesh.
        if (far && !far->standIn && i < far->parts.size()) {
            r.lodMesh = far->parts[i].mesh;
            r.lodDistance = kTreeLodDistance;
        }
    }
    return !near->standIn;
}

bool addPropModel(Engine& e, GameObject& object, const char* model) {
    auto m = render::model(model, e.log());
    for (const auto& part : m->parts) object.addComponent<render::MeshRenderer>(part.mesh, part.material);
    return !m->standIn;
}

}  // namespace tq::content
