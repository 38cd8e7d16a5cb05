/*
 * Derives a camera's matrices, size and position on demand from its fields, its transform and its
 * target. Nothing derived is cached: a value set by hand wins, otherwise each call computes it
 * afresh, so aspect() feeds projectionMatrix(), and both matrices feed worldToViewportPoint().
 * Drawing is handed to the Renderer service, and without one the size falls back to fixed numbers.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/renderer.h"

namespace tq::render {

namespace {
constexpr int kFallbackWidth = 1280;
constexpr int kFallbackHeight = 720;

float sign(float v) { return v > 0.f ? 1.f : (v < 0.f ? -1.f : 0.f); }
}  // namespace

int Camera::pixelWidth() const {
    if (targetTexture) return targetTexture->width();
    const Renderer* r = engine().service<Renderer>();
    return r ? r->screenWidth() : kFallbackWidth;
}

int Camera::pixelHeight() const {
    if (targetTexture) return targetTexture->height();
    const Renderer* r = engine().service<Renderer>();
    return r ? r->screenHeight() : kFallbackHeight;
}

float Camera::aspect() const {
    if (aspect_) return *aspect_;
    // A target of zero height counts as one pixel high, which avoids a division by zero.
    return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(pixelHeight(), 1));
}

Mat4 Camera::worldToCameraMatrix() const {
    if (worldToCamera_) return *worldToCamera_;
    const Transform& t = transform();
    // Scale is not part of a view; camera space looks down -z.
    Mat4 pose = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
    // The pose is rigid, so its inverse exists. The flip then turns forward +z into -z: for an
    // unrotated camera at the origin, (0, 0, 5) becomes (0, 0, -5).
    return glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix() const {
    if (projection_) return *projection_;
    if (orthographic) {
        // With size 5 and aspect 2 the view spans -10 to 10 across and -5 to 5 up.
        float h = orthographicSize, w = orthographicSize * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::perspective(float fovDegrees, float aspectRatio, float nearPlane, float farPlane) {
    return glm::perspective(glm::radians(fovDegrees), aspectRatio, nearPlane, farPlane);
}

Mat4 Camera::obliqueProjection(const Mat4& projection, const Vec4& clipPlane) {
    // Lengyel's oblique near plane: the corner of the view volume opposite
    // the plane, q, keeps its far-plane depth while the near plane becomes
    // clipPlane (the third row is rebuilt from it).
    Vec4 q = glm::inverse(projection) * Vec4(sign(clipPlane.x), sign(clipPlane.y), 1.f, 1.f);
    // Scaled so that c·q = 2. The old projection takes q to w = 1, so the new third row gives 2 -
    // 1 = 1 there: depth 1, the far plane.
    Vec4 c = clipPlane * (2.f / glm::dot(clipPlane, q));
    Mat4 m = projection;
    // The near plane is row 3 plus row 4, so subtracting row 4 here makes that sum exactly c.
    for (int col = 0; col < 4; ++col) m[col][2] = c[col] - m[col][3];
    return m;
}

Mat4 Camera::calculateObliqueMatrix(const Vec4& clipPlane) const {
    return obliqueProjection(projectionMatrix(), clipPlane);
}

Vec3 Camera::position() const {
    if (!worldToCamera_) return transform().position();
    // The eye is the origin of camera space, so the inverse view takes it back to the world.
    return Vec3(glm::inverse(*worldToCamera_) * Vec4(0.f, 0.f, 0.f, 1.f));
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec4 view = worldToCameraMatrix() * Vec4(world, 1.f);
    Vec4 clip = projectionMatrix() * view;
    // Keeps the sign of w for points behind the camera and avoids dividing by zero on the camera's
    // own plane; callers tell the two sides apart by the returned z.
    float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

void Camera::render() {
    if (Renderer* r = engine().service<Renderer>()) r->renderCamera(*this);
}

Camera* Camera::main(const Engine& engine) {
    // Asked every frame: a search that allocates nothing.
    return engine.findObjectOfTypeWhere<Camera>([](const Camera& c) {
        return c.isActiveAndEnabled() && c.gameObject().compareTag("MainCamera");
    });
}

Camera* Camera::current() { return s_current; }

std::vector<Camera*> Camera::allCameras(const Engine& engine) {
    std::vector<Camera*> out;
    for (Camera* c : engine.findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // A stable sort keeps cameras of equal depth in the order the engine listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

}  // namespace tq::render
