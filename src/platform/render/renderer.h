#pragma once
// The renderer: a System that, in the engine's render phase, draws every
// active camera in depth order, then the widgets' draw list over the screen,
// then shows the screen in the window. It is also the engine service
// (`engine.service<render::Renderer>()`) that holds the scene-wide render
// settings and takes screenshots.
//
// Without a GPU (headless runs with no screenshot) it holds its settings and
// does nothing else: cameras, materials and meshes are plain data.
//
// The widgets hand over their frame's list as the engine service
// `ui::DrawListSource`, filled by a System whose render hook runs before the
// renderer's (order < kSystemOrder).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/system.h"
#include "platform/engine/image.h"
#include "platform/render/debug_lines.h"
#include "platform/render/material.h"

namespace tq {
class Component;
class GameObject;
}  // namespace tq

namespace tq::ui {
struct DrawList;
}

namespace tq::render {

class Camera;
class DebugLinePass;
class Mesh;
struct GpuTarget;
class RenderTexture;

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    // Light from the sky above and the ground below (hemisphere ambient).
    Vec3 ambientSky{0.42f, 0.46f, 0.52f};
    Vec3 ambientGround{0.22f, 0.20f, 0.17f};
    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Vec4 fogColor{0.72f, 0.78f, 0.82f, 1.f};
    float fogStart = 30.f;     // metres (linear)
    float fogEnd = 250.f;      // metres (linear)
    float fogDensity = 0.01f;  // per metre (exponential modes)
    // Point lights lit per pixel [Limit: 0..kMaxPointLights]; 0 leaves the
    // sun and the ambient light (cheap passes such as reflections).
    int pixelLightCount = 4;
    // Mirrored views reverse the triangles' winding; this flips which faces
    // are culled for every draw while it is set.
    bool invertCulling = false;
    // Sun shadows: one shadow map a frame, over `shadowDistance` metres in
    // front of the main camera; every camera of the frame uses it.
    bool shadows = false;
    float shadowDistance = 40.f;   // metres
    float shadowStrength = 0.65f;  // [0, 1], how much of the sun a shadow takes
    int shadowMapSize = 1024;      // pixels, square
    // Objects that share a mesh and a look (materials alike but for
    // "_Color", which each instance carries) draw as one instanced call.
    // Off, every object draws alone: the same picture, to compare the cost.
    bool instancing = true;
    // Drawn by cameras that clear to the sky and have no Skybox of their own.
    std::shared_ptr<Material> skybox =
        Material::sky(Vec4(0.32f, 0.52f, 0.80f, 1.f), Vec4(0.78f, 0.85f, 0.90f, 1.f),
                      Vec4(0.36f, 0.38f, 0.36f, 1.f));
};

// One camera's share of a frame.
struct CameraStats {
    std::array<char, 32> name{};  // its object's name, cut to fit
    bool skipped = false;  // a later camera covers its whole target: not drawn
    int drawCalls = 0;     // sky included
    std::uint64_t triangles = 0;
    int objects = 0;  // renderers drawn (passed mask and frustum tests)
};

// Counts since the start of the last frame's render (cameras rendered by
// hand in between included).
struct FrameStats {
    static constexpr std::size_t kMaxCameras = 8;  // per-camera entries kept

    int camerasRendered = 0;
    int camerasSkipped = 0;  // covered by a later opaque camera on the same target
    int drawCalls = 0;       // scene draws: sky, shadow map and objects
    int uiDrawCalls = 0;
    int objectsVisible = 0;  // renderers that passed mask and frustum tests
    int objectsCulled = 0;   // renderers on a drawn layer but out of view
    std::uint64_t triangles = 0;
    int shadowCasters = 0;    // renderers drawn into the shadow map
    int shadowDrawCalls = 0;  // in drawCalls too
    // In drawing order, the first kMaxCameras cameras of the frame.
    std::array<CameraStats, kMaxCameras> cameras{};
    std::size_t cameraCount = 0;

    // A figure by name, for scripts and the --stats line: "drawCalls",
    // "triangles", "cameras" (rendered), "skippedCameras", "objects"
    // (visible), "culled", "shadowCasters", "shadowDrawCalls", "uiDrawCalls".
    std::optional<double> value(std::string_view name) const;
    static std::span<const std::string_view> names();
};

class Renderer : public System {
  public:
    static constexpr int kSystemOrder = systemOrder::kRender;
    static constexpr int kMaxPointLights = 4;

    Renderer();
    ~Renderer() override;

    // Makes the GPU side in the GL context current on this thread. False,
    // with error() naming what was asked and what was found, when the
    // context is not OpenGL 3.3 or a shader does not build.
    bool initGpu();
    bool hasGpu() const { return gpu_ != nullptr; }
    const std::string& error() const { return error_; }
    // The context's GL_VERSION text once initGpu() succeeded ("OpenGL ES 3.2 Mesa ...").
    const std::string& contextVersion() const { return contextVersion_; }

    // Size of the screen in pixels (the window's drawable); cameras without
    // a target use it for their aspect.
    void setScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }

    // The frame: cameras, widgets, window; in the render phase only while
    // drawing every frame.
    void render(Engine& engine) override;
    // Every frame (a window's way), or only what drawNow() asks for: a
    // headless run draws just the frames it captures.
    void setDrawEveryFrame(bool every) { drawEveryFrame_ = every; }
    bool drawsEveryFrame() const { return drawEveryFrame_; }
    // Draws the scene as it stands, between frames (for a capture).
    void drawNow(Engine& engine);
    // A new scene starts from the default sky, fog and ambient light.
    void sceneUnloading(Engine& engine) override;
    // One camera now, into its target (see Camera::render).
    void renderCamera(Camera& camera);
    Camera* currentCamera() const { return current_; }

    // Guide lines for this frame, drawn over every screen camera's scene and
    // cleared when the frame ends (debug_lines.h).
    DebugLines& debugLines() { return debugLines_; }
    // The largest side of a render texture this GPU makes, pixels: the
    // GPU's own limit (8192 without a GPU), lowered by setTextureSizeLimit
    // (a phone-class budget, or a test). Bigger textures are refused.
    int maxTextureSize() const;
    void setTextureSizeLimit(int pixels) { textureSizeLimit_ = pixels; }

    // Waits until the GPU has drawn everything asked of it (benchmarks).
    void finish();

    const FrameStats& stats() const { return stats_; }
    // Frames drawn since the GPU side was made.
    std::uint64_t framesRendered() const { return framesRendered_; }

    // The screen as last drawn, top row first; empty without a GPU.
    Image readScreen();
    // What a camera last drew into `texture`, top row first; empty if none.
    Image readTexture(const RenderTexture& texture);

  private:
    struct Gpu;
    struct FrameScene;
    struct Pass;
    void gather(const Engine& engine, FrameScene& scene);
    void drawCamera(Camera& camera, const FrameScene& scene);
    // Scissors the bound target to the camera's drawRegion, if it has one.
    void setDrawRegion(const Camera& camera, const GpuTarget& target);
    // Clip space narrowed to the camera's drawRegion (identity without one).
    static Mat4 regionCrop(const Camera& camera);
    struct WaterView;
    // Draws a pass's sorted draws, grouped as settings ask.
    void drawObjects(Pass& pass, const WaterView& view);
    void drawOverlay(const ui::DrawList& list);
    // Draws the sun's shadow map around `camera`; false without a sun.
    bool drawShadowMap(const Camera& camera, const FrameScene& scene);
    CameraStats* cameraStats(const Camera& camera);
    // The frame's debug lines into the bound screen target (debug_line_pass.cpp).
    void drawDebugLines(const Camera& camera, const Mat4& viewProj);
    // One Water-shader draw (water.cpp); leaves its own program bound.
    void drawWater(const WaterView& view, const Material& material, const Mat4& model,
                   const std::shared_ptr<Mesh>& mesh);

    std::unique_ptr<Gpu> gpu_;
    DebugLines debugLines_;
    std::unique_ptr<DebugLinePass> linePass_;  // made on the first frame with lines
    bool linePassFailed_ = false;
    const FrameScene* frame_ = nullptr;  // the objects gathered for this frame, during render()
    // Storage kept between frames so that a frame allocates nothing: the
    // gathered scene, and one pass per depth of cameras rendered from inside
    // another camera's will-render hooks.
    std::unique_ptr<FrameScene> scene_;
    std::vector<std::unique_ptr<Pass>> passes_;
    std::size_t passDepth_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<float> overlayData_;
    bool shadowReady_ = false;           // this frame's shadow map is drawn
    Mat4 shadowMatrix_{1.f};             // world to shadow-map [0, 1] coordinates
    RenderSettings settings_;
    FrameStats stats_;
    Camera* current_ = nullptr;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    std::uint64_t framesRendered_ = 0;
    bool drawEveryFrame_ = true;
    std::string error_;
    std::string contextVersion_;
    int gpuTextureSize_ = 8192;
    int textureSizeLimit_ = 8192;
};

// Writes the screen as last drawn as a PNG (the frame is drawn first when
// none has been yet). False, with a log line saying why, without a renderer,
// without a GPU or when the file cannot be written.
bool saveScreenshot(Engine& engine, const std::filesystem::path& file);

// Writes an image as a PNG; false with `error` set when it cannot.
bool writePng(const Image& image, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace tq::render
