#pragma once
// A view of the scene from its object: looks along the object's forward
// (+z) axis with +y up. The renderer draws every active camera each frame in
// ascending `depth` (ties in creation order) into its target texture, or the
// screen when it has none; a disabled camera draws only when render() is
// called.
//
// Matrices follow the OpenGL conventions: camera space looks down -z, clip
// space has z in [-1, 1]. Both matrices follow the fields and the transform
// until set by hand, and again after a reset.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/render/render_texture.h"

namespace tq {
class Engine;
}

namespace tq::render {

enum class ClearFlags {
    Skybox,      // the sky (the camera's Skybox, else the scene's), then depth
    SolidColor,  // backgroundColor and depth
    Depth,       // depth only: draws over what the target holds
    Nothing,
};

class Camera : public Component {
  public:
    // --- what the scene sets
    float fieldOfView = 60.f;     // vertical, degrees [Limit: (0, 180)]
    float nearClipPlane = 0.3f;   // metres [Limit: > 0]
    float farClipPlane = 1000.f;  // metres [Limit: > near]
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view's height, metres
    ClearFlags clearFlags = ClearFlags::Skybox;
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    // Layers drawn: bit n set draws objects on layer n.
    std::uint32_t cullingMask = 0xffffffffu;
    float depth = 0.f;
    // Null: the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    // Only this part of the target is cleared and drawn, viewport units
    // (x, y, width, height from the bottom-left); the projection stays the
    // whole target's. None: all of it. A mirror draws only where its water
    // shows on screen.
    std::optional<Vec4> drawRegion;

    // Width over height: set by hand, else the target's.
    float aspect() const;
    void setAspect(float aspect) { aspect_ = aspect; }
    void resetAspect() { aspect_.reset(); }
    // The target's size in pixels (the screen's without a target texture).
    int pixelWidth() const;
    int pixelHeight() const;

    // --- matrices
    Mat4 worldToCameraMatrix() const;
    void setWorldToCameraMatrix(const Mat4& m) { worldToCamera_ = m; }
    void resetWorldToCameraMatrix() { worldToCamera_.reset(); }
    Mat4 projectionMatrix() const;
    void setProjectionMatrix(const Mat4& m) { projection_ = m; }
    void resetProjectionMatrix() { projection_.reset(); }
    // This camera's projection with its near plane replaced by `clipPlane`
    // (camera space, (n, d) with n·p + d >= 0 kept; the camera must lie on
    // the plane's negative side). Nothing behind a mirror is drawn.
    Mat4 calculateObliqueMatrix(const Vec4& clipPlane) const;
    // The camera's world position (from the world-to-camera matrix).
    Vec3 position() const;

    // World point to viewport (x, y in [0, 1] from bottom-left, z metres in
    // front of the camera).
    Vec3 worldToViewportPoint(const Vec3& world) const;

    // Draws the scene from this camera now, into its target, whether the
    // camera is enabled or not. Does nothing without a GPU.
    void render();

    // The active, enabled camera tagged "MainCamera" (first created), or null.
    static Camera* main(const Engine& engine);
    // The camera being rendered (inside a render, will-render hooks included),
    // or null.
    static Camera* current();
    // Active, enabled cameras in the order the renderer draws them.
    static std::vector<Camera*> allCameras(const Engine& engine);

    // Pure helpers shared with the renderer and tests.
    static Mat4 perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);
    static Mat4 obliqueProjection(const Mat4& projection, const Vec4& clipPlane);

  private:
    friend class Renderer;
    static inline Camera* s_current = nullptr;
    std::optional<float> aspect_;
    std::optional<Mat4> worldToCamera_;
    std::optional<Mat4> projection_;
};

}  // namespace tq::render
