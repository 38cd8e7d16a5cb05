#pragma once
// Draws a mesh with one or more materials at its object's transform. Each
// material draws the whole mesh once, in order (a second material is a
// second pass over the same triangles).

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace tq::render {

class Camera;

class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> material);

    std::shared_ptr<Mesh> mesh;
    // Empty slots are allowed and skipped.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    // Drawn into the sun's shadow map when the scene has shadows.
    bool castShadows = true;
    // A simpler mesh drawn instead where the object's box centre is more
    // than `lodDistance` metres from the camera (for the shadow map: from
    // the main camera). None: `mesh` at every distance.
    std::shared_ptr<Mesh> lodMesh;
    float lodDistance = 40.f;  // metres [Limit: > 0]
    // A skinned mesh's pose: one skinning matrix per joint (the joint's place
    // in the object times its inverse bind matrix), set by whoever animates
    // it (shared with an animator). None or empty draws the bind pose.
    // [Limit: size <= anim::kMaxJoints]
    std::shared_ptr<const std::vector<Mat4>> jointMatrices;

    // The first slot, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> material);
    // The mesh's box in world space; empty without a mesh. A skinned mesh's
    // box is grown by half its size each way, room for its poses.
    Bounds worldBounds() const;
};

// A component that also derives from this hears, once per camera that is
// about to draw its object, just before that camera draws anything (the
// object is in view and on one of the camera's layers). Only active,
// enabled components on the renderer's own object are asked. A listener may
// render other cameras from here (reflections): Camera::current() then says
// which camera is asking.
class WillRenderObject {
  public:
    virtual ~WillRenderObject() = default;
    virtual void onWillRenderObject(Camera& camera) = 0;
};

}  // namespace tq::render
