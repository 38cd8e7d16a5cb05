#include "content/forest.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"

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

}  // namespace tq::content
