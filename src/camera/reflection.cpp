// Contents: the reflection pass; CreateMirrorObjects; UpdateCameraModes;
// the plane and matrix helpers; the clean-up.
#include "camera/reflection.h"

#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/render/skybox.h"

namespace tq {

using render::Camera;

namespace {
// A bit index, not a mask: the pass clears 1u << 4, that is 0x10, from the culling mask, so even
// the default 0xffffffff becomes 0xffffffef.
constexpr int kNeverReflectedLayer = 4;  // the water's own layer
constexpr const char* kTextureProperty = "_ReflectionTex";

// The side of the square texture, in texels. As m_TextureSize starts at 256, a value outside the
// enum on the very first pass still gives a usable 256.
int sizeFor(Reflection::ReflectionQuality q, int current) {
    switch (q) {
        case Reflection::ReflectionQuality::Low: return 256;
        case Reflection::ReflectionQuality::Medium: return 512;
        case Reflection::ReflectionQuality::High: return 1024;
    }
    return current;  // a value outside the three keeps the size
}
// The part of `cam`'s view that `box` covers, viewport units, widened by
// what the ripples may shift; none when part of it is behind the camera.
std::optional<Vec4> screenRegion(const Camera& cam, const render::Bounds& box) {
    // Three hundredths of the viewport on each side: a box seen from 0.40 to 0.60 gives a region
    // from 0.37 to 0.63.
    constexpr float kMargin = 0.03f;
    if (box.empty) return std::nullopt;
    const Mat4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    // Starting inverted lets the first corner set both ends. It also keeps a box that is off
    // screen in range: one at x 1.2 to 1.5 gives lo 1 and hi 1.5, and after the margin and the
    // clamp a strip from 0.97 to 1.
    Vec2 lo(1.f), hi(0.f);
    // The three low bits of i choose max or min on x, y and z, so i = 5 (binary 101) is the corner
    // at max x, min y, max z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                          (i & 4) ? box.max.z : box.min.z);
        const Vec4 clip = viewProj * Vec4(corner, 1.f);
        // In a perspective view w is the distance ahead of the eye. At or below zero the division
        // would flip the corner to the other side of the screen, so one such corner gives up the
        // whole region.
        if (clip.w <= 1e-4f) return std::nullopt;
        const Vec2 v = Vec2(clip) / clip.w * 0.5f + 0.5f;
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    lo = glm::clamp(lo - kMargin, Vec2(0.f), Vec2(1.f));
    hi = glm::clamp(hi + kMargin, Vec2(0.f), Vec2(1.f));
    return Vec4(lo, glm::max(hi - lo, Vec2(0.f)));
}

}  // namespace

// Ends the pass as step 17 and 18 do, on every way out: the pixel-light
// count as it was, the static guard down.
class Reflection::PassGuard {
  public:
    // The flag is static, so while this guard lives any other Reflection reached from
    // reflectionCamera->render() turns back at its own s_InsideRendering test.
    PassGuard() { s_InsideRendering = true; }
    ~PassGuard() {
        // settings_ stays null until noPixelLights runs, so a pass that leaves before that, or
        // keeps its pixel lights, writes nothing back.
        if (settings_) settings_->pixelLightCount = oldPixelLights_;
        s_InsideRendering = false;
    }
    // A copy's destructor would lower the static flag while the pass was still running.
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

    // Call at most once per guard: a second call would save the zero written here as the count to
    // restore.
    void noPixelLights(render::RenderSettings& s) {
        settings_ = &s;
        oldPixelLights_ = s.pixelLightCount;
        s.pixelLightCount = 0;
    }

  private:
    render::RenderSettings* settings_ = nullptr;
    int oldPixelLights_ = 0;
};

// --- the reflection pass ---------------------------------------------------

void Reflection::onWillRenderObject(Camera&) {
    // 1. Only an enabled surface with a drawn material, inside a camera's
    // render, outside another reflection.
    if (!enabled()) return;
    auto* renderer = gameObject().getComponent<render::MeshRenderer>();
    if (!renderer || !renderer->sharedMaterial() || !renderer->enabled()) return;
    Camera* cam = Camera::current();
    if (!cam || s_InsideRendering) return;

    // 2.
    PassGuard pass;
    // 3.
    Camera* reflectionCamera = nullptr;
    // Runs before the eye test below, so a camera under the surface still gets its texture and
    // mirror camera made.
    CreateMirrorObjects(*cam, reflectionCamera);
    if (!reflectionCamera) return;  // the texture was refused (logged)
    // 4.
    const Vec3 pos = transform().position();
    // The test below takes the eye's height over the shifted plane. With the offset at 0.02, an
    // eye 0.01 above the surface gives -0.01 and ends the pass; one 0.5 above gives 0.48 and goes
    // on.
    const Vec3 normal = transform().up();
    // Seen from below, the mirrored eye would sit in front of the oblique
    // near plane, which then clips the wrong side.
    if (glm::dot(normal, cam->position() - pos) - m_ClipPlaneOffset <= 0.f) return;
    // 5.
    auto* engineRenderer = engine().service<render::Renderer>();
    if (m_DisablePixelLights && engineRenderer) pass.noPixelLights(engineRenderer->settings());
    // 6.
    UpdateCameraModes(cam, reflectionCamera);
    // 7.-8. The mirror about the surface, a little above it.
    const Vec4 plane(normal, -glm::dot(normal, pos) - m_ClipPlaneOffset);
    Mat4 reflection(0.f);
    CalculateReflectionMatrix(reflection, plane);
    // 9.
    const Vec3 oldpos = cam->transform().position();
    // With that plane an eye at height 5 lands at 2 * 3.02 - 5 = 1.04, as far below the plane as
    // it was above.
    const Vec3 newpos = Vec3(reflection * Vec4(oldpos, 1.f));
    // 10.
    reflectionCamera->setWorldToCameraMatrix(cam->worldToCameraMatrix() * reflection);
    // 11.-12. Nothing behind the mirror is drawn.
    const Vec4 clip = CameraSpacePlane(*reflectionCamera, pos, normal, 1.f);
    // The clip plane has to be taken after the mirrored view matrix is set, because
    // CameraSpacePlane reads that matrix back from the reflection camera.
    reflectionCamera->setProjectionMatrix(cam->calculateObliqueMatrix(clip));
    // 13.
    reflectionCamera->cullingMask = m_ReflectLayers & ~(1u << kNeverReflectedLayer);
    // 14. Drawn only where the water shows from this camera.
    reflectionCamera->targetTexture = m_ReflectionTexture;
    // The viewing camera can stand in for the mirrored one here: a point on the mirror plane is
    // its own reflection, so both views put it at the same place on screen.
    reflectionCamera->drawRegion = screenRegion(*cam, renderer->worldBounds());
    // 15. A mirrored view reverses the triangles' winding.
    if (engineRenderer) engineRenderer->settings().invertCulling = true;
    Transform& rt = reflectionCamera->transform();
    // The view matrix was set explicitly above; the transform moves too, so that position and
    // matrix agree during the render.
    rt.setPosition(newpos);
    const Vec3 euler = cam->transform().eulerAngles();
    rt.setEulerAngles(Vec3(0.f, euler.y, euler.z));
    reflectionCamera->render();
    rt.setPosition(oldpos);
    // Cleared before the viewing camera goes on, or its own triangles would be culled by the wrong
    // side.
    if (engineRenderer) engineRenderer->settings().invertCulling = false;
    // 16.
    for (const auto& m : renderer->sharedMaterials)
        if (m && m->hasProperty(kTextureProperty)) m->setTexture(kTextureProperty, m_ReflectionTexture);
    // 17.-18. The guard.
}

// --- CreateMirrorObjects ---------------------------------------------------

bool Reflection::makeTexture() {
    const auto* renderer = engine().service<render::Renderer>();
    const int most = renderer ? renderer->maxTextureSize() : 8192;
    if (m_TextureSize < 1 || m_TextureSize > most) {
        // The key holds both the surface and the size, so a refusal met again on later passes
        // stays quiet, while another refused size is still reported.
        log().errorOnce("reflection-size-" + std::to_string(instanceId()) + "-" +
                            std::to_string(m_TextureSize),
                        "Reflection on '" + gameObject().name() + "': a " +
                            std::to_string(m_TextureSize) + " x " +
                            std::to_string(m_TextureSize) +
                            " reflection texture is refused (this GPU makes at most " +
                            std::to_string(most) +
                            "); the surface is not reflected until reflectionQuality asks for less");
        return false;
    }
    if (m_ReflectionTexture) m_ReflectionTexture->release();
    m_ReflectionTexture = std::make_shared<render::RenderTexture>(
        m_TextureSize, m_TextureSize, 16, "__MirrorReflection" + std::to_string(instanceId()));
    m_ReflectionTexture->dontSave = true;
    // Recorded only on success. If 512 was made and 1024 is then refused, going back to 512
    // matches this field and the old texture serves again.
    m_OldReflectionTextureSize = m_TextureSize;
    return true;
}

void Reflection::CreateMirrorObjects(Camera& currentCamera, Camera*& reflectionCamera) {
    // 1.
    reflectionCamera = nullptr;
    // 2.
    m_TextureSize = sizeFor(reflectionQuality, m_TextureSize);
    // 3. A refused size keeps whatever texture there was, and no pass runs.
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize)
        if (!makeTexture()) return;
    // 4.
    Ref<Camera>& entry = m_ReflectionCameras[currentCamera.instanceId()];
    // The lookup adds an empty handle for a camera not met before. A mirror camera destroyed
    // elsewhere takes the same way on and is replaced in the same slot.
    if (entry && !entry->destroyed()) {
        reflectionCamera = entry.get();
        return;
    }
    // 5. A hidden camera, drawn only by hand.
    GameObject& o = engine().createObject("Mirror Refl Camera id" + std::to_string(instanceId()) +
                                          " for " + std::to_string(currentCamera.instanceId()));
    Camera& c = o.addComponent<Camera>();
    // UpdateCameraModes looks for this component to hand on the sky material, and leaves the sky
    // alone when there is none.
    o.addComponent<render::Skybox>();
    c.setEnabled(false);
    o.transform().setPositionAndRotation(transform().position(), transform().rotation());
    o.addComponent<render::FlareLayer>();
    o.hideFlags = kHideInHierarchy | kDontSave;
    entry = &c;
    reflectionCamera = &c;
}

// --- UpdateCameraModes -----------------------------------------------------

void Reflection::UpdateCameraModes(Camera* src, Camera* dest) {
    // 1.
    if (!dest || !src) return;
    // 2.
    dest->clearFlags = src->clearFlags;
    dest->backgroundColor = src->backgroundColor;
    // 3. The sky the camera clears to.
    if (src->clearFlags == render::ClearFlags::Skybox) {
        const auto* sky = src->gameObject().getComponent<render::Skybox>();
        auto* mysky = dest->gameObject().getComponent<render::Skybox>();
        if (mysky) {
            if (sky && sky->material) {
                mysky->setEnabled(true);
                mysky->material = sky->material;
            } else {
                // Switched off so that a material copied on an earlier pass does not linger once
                // the viewing camera has no sky of its own.
                mysky->setEnabled(false);
            }
        }
    }
    // 4.
    dest->farClipPlane = src->farClipPlane;
    dest->nearClipPlane = src->nearClipPlane;
    dest->orthographic = src->orthographic;
    dest->fieldOfView = src->fieldOfView;
    // The texture is square, so an aspect taken from it would be 1 whatever the viewing camera's
    // shape.
    dest->setAspect(src->aspect());
    dest->orthographicSize = src->orthographicSize;
}

// --- the plane and the matrix ----------------------------------------------

Vec4 Reflection::CameraSpacePlane(const Camera& cam, const Vec3& pos, const Vec3& normal,
                                  float sideSign) const {
    const Vec3 offsetPos = pos + normal * m_ClipPlaneOffset;
    const Mat4 m = cam.worldToCameraMatrix();
    // The fourth component is 1 for the point and 0 for the direction, so the view's translation
    // moves the point but leaves the normal alone.
    const Vec3 cpos = Vec3(m * Vec4(offsetPos, 1.f));
    Vec3 cnormal = Vec3(m * Vec4(normal, 0.f));
    const float length = glm::length(cnormal);
    cnormal = (length > 0.00001f ? cnormal / length : Vec3(0.f)) * sideSign;
    // This makes the plane hold at cpos: for a normal of (0, 1, 0) and cpos (0, -2, -5), d is 2
    // and -2 + 2 = 0.
    return Vec4(cnormal, -glm::dot(cpos, cnormal));
}

// Builds I - 2nn^T with the shift -2wn in the last column. The normal must have unit length; it is
// not normalised here, and a longer one would scale the scene as well as mirror it.
void Reflection::CalculateReflectionMatrix(Mat4& reflectionMat, const Vec4& plane) {
    const float x = plane.x, y = plane.y, z = plane.z, w = plane.w;
    // glm is column-major: m[column][row].
    reflectionMat[0][0] = 1.f - 2.f * x * x;
    reflectionMat[1][0] = -2.f * x * y;
    reflectionMat[2][0] = -2.f * x * z;
    reflectionMat[3][0] = -2.f * w * x;

    reflectionMat[0][1] = -2.f * y * x;
    reflectionMat[1][1] = 1.f - 2.f * y * y;
    reflectionMat[2][1] = -2.f * y * z;
    reflectionMat[3][1] = -2.f * w * y;

    reflectionMat[0][2] = -2.f * z * x;
    reflectionMat[1][2] = -2.f * z * y;
    reflectionMat[2][2] = 1.f - 2.f * z * z;
    reflectionMat[3][2] = -2.f * w * z;

    // The last row of 0, 0, 0, 1 keeps w at 1, so the pass can drop it from the mirrored eye
    // without dividing.
    reflectionMat[0][3] = 0.f;
    reflectionMat[1][3] = 0.f;
    reflectionMat[2][3] = 0.f;
    reflectionMat[3][3] = 1.f;
}

std::vector<Camera*> Reflection::reflectionCameras() const {
    std::vector<Camera*> out;
    for (const auto& [id, cam] : m_ReflectionCameras)
        if (cam && !cam->destroyed()) out.push_back(cam.get());
    return out;
}

// --- the clean-up ----------------------------------------------------------

void Reflection::onDisable() {
    // 1.
    if (m_ReflectionTexture) {
        // reflectionTexture() hands out the shared pointer, so others may still hold it; releasing
        // does not wait for them. The null pointer then makes the next pass build a new texture
        // even at an unchanged size.
        m_ReflectionTexture->release();
        m_ReflectionTexture.reset();
    }
    // 2.
    for (auto& [id, cam] : m_ReflectionCameras)
        if (cam && !cam->destroyed()) engine().destroyImmediate(&cam->gameObject());
    // 3.
    m_ReflectionCameras.clear();
}

}  // namespace tq
