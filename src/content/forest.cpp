#include "content/forest.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace tq::content {

std::shared_ptr<render::Mesh> pineMesh() {
    auto tree = std::make_shared<render::Mesh>();
    auto at = [](Vec3 p) { return glm::translate(Mat4(1.f), p); };
    tree->append(*render::meshes::cylinder(0.22f, 2.f, 5), at({0, 1, 0}),
                 Vec4(0.40f, 0.28f, 0.18f, 1.f));
    tree->append(*render::meshes::cone(1.5f, 3.f, 6), at({0, 3.2f, 0}),
                 Vec4(0.16f, 0.36f, 0.20f, 1.f));
    tree->append(*render::meshes::cone(1.1f, 2.4f, 6), at({0, 4.6f, 0}),
                 Vec4(0.20f, 0.42f, 0.22f, 1.f));
    return tree;
}

namespace {

constexpr float kTreeLodDistance = 45.f;  // metres: past it a tree's silhouette is all that shows

}  // namespace

bool addTreeModel(Engine& e, GameObject& tree, TreeKind kind) {
    const char* name = kind == TreeKind::Pine ? "tree_pine" : "tree_birch";
    auto near = render::model(name, e.log());
    if (near->standIn) return false;
    auto far = render::model(std::string(name) + "_lod", e.log());
    for (std::size_t i = 0; i < near->parts.size(); ++i) {
        auto& r = tree.addComponent<render::MeshRenderer>(near->parts[i].mesh, near->parts[i].material);
        if (!far->standIn && i < far->parts.size()) {
            r.lodMesh = far->parts[i].mesh;
            r.lodDistance = kTreeLodDistance;
        }
    }
    return true;
}

bool addPropModel(Engine& e, GameObject& object, const char* model) {
    auto m = render::model(model, e.log());
    if (m->standIn) return false;
    for (const auto& part : m->parts) object.addComponent<render::MeshRenderer>(part.mesh, part.material);
    return true;
}

}  // namespace tq::content
