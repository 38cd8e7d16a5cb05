/*
 * Keeps a renderer's first material slot usable when the list is empty, and works out its box in
 * world space.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/engine/transform.h"

namespace tq::render {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> material)
    : mesh(std::move(m)) {
    sharedMaterials.push_back(std::move(material));
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(material));
    else
        sharedMaterials.front() = std::move(material);
}

// The room for poses is added in the mesh's own space, before the object's transform, so it scales
// and turns with the object.
Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return {};
    return mesh->poseBounds().transformed(transform().localToWorldMatrix());
}

}  // namespace tq::render
