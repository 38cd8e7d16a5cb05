#pragma once
// A flat reflecting surface (a pond, ice). Whenever a camera is about to
// draw the object, the scene is drawn once more from that camera's mirror
// image into a texture, which the object's materials get as
// "_ReflectionTex". The plane passes through the object's origin and faces
// along its up axis. Every camera that sees the surface gets its own hidden
// reflection camera; the component's one texture is shared by all of them.
// A static guard keeps reflections from recursing into one another.
//
// A pass is skipped, changing nothing, when the texture size is more than
// the GPU makes (logged once) or when the camera is not above the plane
// (the mirrored view's oblique near plane needs it there).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_texture.h"

namespace tq {

class Reflection : public Component, public render::WillRenderObject {
  public:
    enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };

    ReflectionQuality reflectionQuality = ReflectionQuality::Low;  // texture 256, 512, 1024
    // Shift of the reflecting plane and of the clip plane along the normal, metres.
    float m_ClipPlaneOffset = 0.02f;
    // Layers the reflection shows; layer 4 (the water's own) never is.
    std::uint32_t m_ReflectLayers = 0xffffffffu;

    // Set while any Reflection draws its reflection.
    static inline bool s_InsideRendering = false;

    // The reflection pass (a camera is about to draw the object).
    void onWillRenderObject(render::Camera& camera) override;

    // Copies the viewing settings of `src` to `dest` (nothing without `dest`).
    void UpdateCameraModes(render::Camera* src, render::Camera* dest);
    // Makes or reuses the texture and the reflection camera of
    // `currentCamera`; `reflectionCamera` is null when the texture is refused.
    void CreateMirrorObjects(render::Camera& currentCamera, render::Camera*& reflectionCamera);
    // The plane through `pos` (shifted by m_ClipPlaneOffset) facing
    // `normal`, in the camera space of `cam`: (n, d) with n·p + d = 0.
    Vec4 CameraSpacePlane(const render::Camera& cam, const Vec3& pos, const Vec3& normal,
                          float sideSign) const;
    // The reflection about `plane` (x, y, z, w): x·X + y·Y + z·Z + w = 0.
    static void CalculateReflectionMatrix(Mat4& reflectionMat, const Vec4& plane);

    // --- read-outs
    const std::shared_ptr<render::RenderTexture>& reflectionTexture() const {
        return m_ReflectionTexture;
    }
    int textureSize() const { return m_TextureSize; }
    // The live reflection cameras, in the order of their cameras' ids.
    std::vector<render::Camera*> reflectionCameras() const;

  protected:
    void onDisable() override;

  private:
    // What a skipped or finished pass puts back, however it ends.
    class PassGuard;
    // The texture of m_TextureSize, or false (logged once) when refused.
    bool makeTexture();

    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    // Keyed by the camera's instance id, which no later camera takes.
    std::map<std::int32_t, Ref<render::Camera>> m_ReflectionCameras;
    std::shared_ptr<render::RenderTexture> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
};

}  // namespace tq
