// The frame: gather the scene once, draw the sun's shadow map, then per
// camera (skipping those a later opaque camera covers): cull, ask the
// objects' will-render listeners, clear, sky, opaque objects, transparent
// ones back to front. Objects sharing a mesh and a look draw as one
// instanced call. Widgets go over the screen last.
//
// Contents: [stats]; [start-up] and settings; [frame] (render); [camera]
// (drawCamera); [objects] (drawObjects); [shadow] (drawShadowMap);
// [overlay] (widgets); [read-back] and screenshots; [gather] (the scene's
// renderers and lights).

#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/skeleton.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/debug_line_pass.h"
#include "platform/render/frustum.h"
#include "platform/render/gpu.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_pass.h"
#include "platform/render/skybox.h"
#include "platform/ui/draw_list.h"

namespace tq::render {

// --- [stats] ---------------------------------------------------------------------

namespace {

// FrameStats::names() hands out this list and FrameStats::value() looks the same strings up one by
// one, so a new counter needs an entry in both.
constexpr std::string_view kStatNames[] = {
    "drawCalls", "triangles",     "cameras",         "skippedCameras", "objects",
    "culled",    "shadowCasters", "shadowDrawCalls", "uiDrawCalls",
};

}  // namespace

std::span<const std::string_view> FrameStats::names() { return kStatNames; }

// Returns nullopt for an unknown name, which keeps it apart from a counter that is really 0.
// "drawCalls" includes the shadow pass's calls and the sky, while widget calls are counted under
// "uiDrawCalls" alone.
std::optional<double> FrameStats::value(std::string_view name) const {
    if (name == "drawCalls") return drawCalls;
    if (name == "triangles") return static_cast<double>(triangles);
    if (name == "cameras") return camerasRendered;
    if (name == "skippedCameras") return camerasSkipped;
    if (name == "objects") return objectsVisible;
    if (name == "culled") return objectsCulled;
    if (name == "shadowCasters") return shadowCasters;
    if (name == "shadowDrawCalls") return shadowDrawCalls;
    if (name == "uiDrawCalls") return uiDrawCalls;
    return std::nullopt;
}

namespace {

// Sky materials are drawn by cameras that clear to the sky, not on meshes.
bool drawsOnMeshes(const Material& m) { return m.shader() != Shader::Sky; }

// The sky gradient over the whole target, from the direction of each
// pixel's view ray; `sunDir` zero draws no sun disc.
void drawSky(const SkyProgram& program, GLuint emptyVao, const Material& sky, const Mat4& view,
             const Mat4& projection, const Vec3& sunDir, const Vec3& sunColor) {
    // The sky is painted right after the clear, so it needs no depth test, and it leaves that test
    // and culling off. drawCamera switches both back on before the objects.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program.id);
    // Unproject two depths of every ray; a perspective's third row is
    // swapped for one that keeps them in front of the camera even under an
    // oblique near plane.
    Mat4 rays = projection;
    // For an orthographic camera, whose [3][3] is not 0, these are simply the near and far planes
    // in NDC.
    Vec2 depths(-1.f, 1.f);
    if (projection[3][3] == 0.f) {
        for (int col = 0; col < 4; ++col) rays[col][2] = col == 3 ? 1.f : 0.f;
        // With the third row replaced by (0, 0, 0, 1), NDC depth becomes 1 / w. Where w is the
        // distance ahead of the eye, depth 1 lies one unit ahead and 0.5 two units ahead, so the
        // two points give the ray's direction.
        depths = Vec2(1.f, 0.5f);
    }
    const Mat4 inv = glm::inverse(rays * view);
    glUniformMatrix4fv(program.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform2f(program.rayDepths, depths.x, depths.y);
    auto color = [&](GLint loc, PropertyId id) {
        Vec4 c = sky.getColor(id);
        glUniform3f(loc, c.r, c.g, c.b);
    };
    color(program.sky, props::skyColor());
    color(program.horizon, props::horizonColor());
    color(program.ground, props::groundColor());
    glUniform1f(program.exponent, sky.getFloat(props::exponent()));
    // A zero size goes with the zero direction that drawCamera passes when the scene has no sun.
    glUniform1f(program.sunSize, sunDir == Vec3(0.f) ? 0.f : sky.getFloat(props::sunSize()));
    // sunDir is the way the light travels; negated, it points from the scene towards the sun.
    glUniform3f(program.sunDir, -sunDir.x, -sunDir.y, -sunDir.z);
    glUniform3f(program.sunColor, sunColor.r, sunColor.g, sunColor.b);
    // A core profile context refuses to draw without a bound vertex array, even when the three
    // vertices carry no attributes.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Cameras draw in depth order, ties in creation order (a few cameras: an
// insertion sort, stable and without a buffer).
void sortByDepth(std::vector<Camera*>& cameras) {
    for (std::size_t i = 1; i < cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j)
            std::swap(cameras[j], cameras[j - 1]);
}

// Whether camera `i` draws nothing that stays: a later camera on the screen
// clears all of it to an opaque sky or colour. Only the screen: a texture
// may be sampled between two cameras that draw into it.
bool coveredLater(const std::vector<Camera*>& cameras, std::size_t i) {
    // The search runs over the sorted list, so "later" means a higher depth, or the same depth and
    // a later place in the list. A camera that clears only depth, or nothing, hides no earlier
    // one.
    if (cameras[i]->targetTexture) return false;
    for (std::size_t j = i + 1; j < cameras.size(); ++j) {
        const Camera& c = *cameras[j];
        if (!c.targetTexture &&
            (c.clearFlags == ClearFlags::Skybox || c.clearFlags == ClearFlags::SolidColor))
            return true;
    }
    return false;
}

// Cuts the name to 31 bytes and ends it with a zero, so a frame's statistics hold names without
// allocating. A 40-byte name keeps its first 31 bytes.
void copyName(std::array<char, 32>& out, const std::string& name) {
    const std::size_t n = std::min(name.size(), out.size() - 1);
    std::memcpy(out.data(), name.data(), n);
    out[n] = '\0';
}

}  // namespace

// --- [start-up] ------------------------------------------------------------------

Renderer::Renderer() : scene_(std::make_unique<FrameScene>()) {}
Renderer::~Renderer() = default;

bool Renderer::initGpu() {
    // The old GPU state goes first and gpu_ is set again only after init() succeeds. After a
    // failure gpu_ is therefore null, which the drawing and read-back methods test before they
    // touch OpenGL.
    gpu_.reset();
    int major = 0, minor = 0;
    if (epoxy_is_desktop_gl()) {
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
    } else {
        // epoxy packs the version as ten times the major number plus the minor one: 32 is 3.2.
        major = epoxy_gl_version() / 10;
        minor = epoxy_gl_version() % 10;
    }
    // Desktop 3.2 is refused while 3.3 and 4.0 pass; on OpenGL ES any 3.x is enough.
    const bool enough =
        epoxy_is_desktop_gl() ? (major > 3 || (major == 3 && minor >= 3)) : major >= 3;
    if (!enough) {
        const GLubyte* v = glGetString(GL_VERSION);
        error_ = std::string("the renderer needs OpenGL 3.3 core (or OpenGL ES 3.0), found ") +
                 (v ? reinterpret_cast<const char*>(v) : "no OpenGL context");
        return false;
    }
    if (const GLubyte* v = glGetString(GL_VERSION)) contextVersion_ = reinterpret_cast<const char*>(v);
    auto gpu = std::make_unique<Gpu>();
    if (!gpu->init(error_)) return false;
    gpu_ = std::move(gpu);
    GLint textureSide = 0, renderbufferSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSide);
    // The limit is the smallest of 8192, the texture limit and the renderbuffer limit, since a
    // target has to fit them all. Limits of 16384 and 4096 give 4096; a query that yields 0 is
    // ignored.
    gpuTextureSize_ = 8192;
    for (GLint side : {textureSide, renderbufferSide})
        if (side > 0) gpuTextureSize_ = std::min(gpuTextureSize_, static_cast<int>(side));
    error_.clear();
    return true;
}

// Two limits apply, what the GPU can do and what was set by hand, and the stricter one wins.
int Renderer::maxTextureSize() const { return std::min(gpuTextureSize_, textureSizeLimit_); }

void Renderer::setScreenSize(int width, int height) {
    // A window of 0 by 0 still gets a 1 by 1 target, so no later step meets an empty one.
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

// --- [frame] ---------------------------------------------------------------------

void Renderer::render(Engine& engine) {
    // With drawing on each frame switched off, this call neither draws nor advances
    // framesRendered_. Pictures then come from direct calls to drawNow, as saveScreenshot makes
    // them.
    if (drawEveryFrame_) {
        drawNow(engine);
        return;
    }
    debugLines_.clear();  // guide lines last a frame, drawn or not
    // What the gone objects left on the GPU goes as it would on a drawn frame.
    if (gpu_) gpu_->sweep();
}

void Renderer::drawNow(Engine& engine) {
    // Without a GPU the guide lines must still be dropped, or they would pile up from frame to
    // frame.
    if (!gpu_) {
        debugLines_.clear();
        return;
    }
    // Counters cover one frame and are added to from here on, by the shadow pass, by each camera
    // and by the overlay, so the reset has to come before all of them.
    stats_ = {};
    gpu_->sweep();
    FrameScene& scene = *scene_;
    gather(engine, scene);
    // While frame_ is set, a renderCamera call from a will-render listener reuses this gathered
    // scene. Gathering again would rewrite the same lists while drawCamera is still reading them.
    frame_ = &scene;

    // A frame with no camera shows black, not the last one.
    GpuTarget& screen = gpu_->screenTarget(screenWidth_, screenHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, screen.fbo);
    glViewport(0, 0, screen.width, screen.height);
    // glClear obeys the depth mask, so depth writes must be on for the depth buffer to be cleared.
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Active, enabled cameras; the main one is the first tagged "MainCamera".
    std::vector<Camera*>& cameras = cameras_;
    engine.findObjectsOfType(cameras);
    // Inactive cameras go before anything else looks at the list, so they can neither become the
    // main camera nor count as covering another.
    std::erase_if(cameras, [](const Camera* c) { return !c->isActiveAndEnabled(); });
    // The main camera is looked up before the sort, because sorting by depth could change which
    // tagged camera comes first.
    Camera* main = nullptr;
    for (Camera* c : cameras)
        if (c->gameObject().compareTag("MainCamera")) {
            main = c;
            break;
        }
    sortByDepth(cameras);
    // One shadow map serves all cameras of the frame. It is fitted to the main camera or, without
    // one, to the camera with the lowest depth, which is why the sort has to be done by now. If
    // drawShadowMap returns false, the cameras draw unshadowed.
    shadowReady_ = false;
    if (settings_.shadows && scene.sun && !cameras.empty())
        shadowReady_ = drawShadowMap(main ? *main : *cameras.front(), scene);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        // A skipped camera never reaches drawCamera, so its will-render listeners are not called
        // for it either. It still takes a statistics entry, marked as skipped.
        if (coveredLater(cameras, i)) {
            ++stats_.camerasSkipped;
            if (CameraStats* cs = cameraStats(*cameras[i])) cs->skipped = true;
            continue;
        }
        drawCamera(*cameras[i], scene);
    }
    cameras.clear();  // no pointer outlives the frame
    // Outside a frame the map and its matrix are out of date. With the flag down, a later
    // renderCamera call draws with shadow strength 0 instead of using them.
    shadowReady_ = false;
    if (const ui::DrawListSource* widgets = engine.service<ui::DrawListSource>())
        drawOverlay(widgets->drawList());

    gpu_->present(screenWidth_, screenHeight_);
    debugLines_.clear();
    frame_ = nullptr;
    ++framesRendered_;
}

void Renderer::sceneUnloading(Engine&) {
    // The quality settings (pixel lights) and the culling state stay.
    const RenderSettings defaults;
    // The scene's own look is put back field by field, since assigning a whole default
    // RenderSettings would also reset shadows, instancing and the other settings meant to outlive
    // a scene. A new per-scene field needs its own line here.
    settings_.ambientSky = defaults.ambientSky;
    settings_.ambientGround = defaults.ambientGround;
    settings_.fog = defaults.fog;
    settings_.fogMode = defaults.fogMode;
    settings_.fogColor = defaults.fogColor;
    settings_.fogStart = defaults.fogStart;
    settings_.fogEnd = defaults.fogEnd;
    settings_.fogDensity = defaults.fogDensity;
    settings_.skybox = defaults.skybox;
}

// Called during a frame, for instance by a mirror's listener, this draws with the scene already
// gathered. Called on its own, it gathers first and sets frame_ for the duration, so that nested
// calls take the first path. Statistics are not reset here; the numbers add to those of the last
// frame.
void Renderer::renderCamera(Camera& camera) {
    if (!gpu_) return;
    if (frame_) {
        drawCamera(camera, *frame_);
        return;
    }
    gather(camera.engine(), *scene_);
    frame_ = scene_.get();
    drawCamera(camera, *scene_);
    frame_ = nullptr;
}

// Each call claims the next entry, so a camera rendered twice in a frame appears twice. Once the
// fixed table is full the result is null and the camera goes unlisted, though the frame totals
// still count it; callers must test the pointer.
CameraStats* Renderer::cameraStats(const Camera& camera) {
    if (stats_.cameraCount >= stats_.cameras.size()) return nullptr;
    CameraStats& cs = stats_.cameras[stats_.cameraCount++];
    copyName(cs.name, camera.gameObject().name());
    return &cs;
}

// --- [camera] --------------------------------------------------------------------

Mat4 Renderer::regionCrop(const Camera& camera) {
    Mat4 crop(1.f);
    if (!camera.drawRegion) return crop;
    // Clip space squeezed so that the region fills it: what lies outside
    // the region is culled as if out of view.
    const Vec4 r = glm::clamp(*camera.drawRegion, Vec4(0.f), Vec4(1.f));
    // The smallest side of 0.0001 keeps the divisions below finite when a region has no width or
    // height.
    const Vec2 size = glm::max(Vec2(r.z, r.w), Vec2(1e-4f));
    const Vec2 centre = (Vec2(r.x, r.y) + size * 0.5f) * 2.f - 1.f;  // NDC
    // The matrix scales and shifts so that the region's edges land on -1 and 1. The right half,
    // (0.5, 0, 0.5, 1), has its centre at NDC x 0.5, so the scale is 2 and the shift -1: x 0 goes
    // to -1 and x 1 stays 1. Only the culling frustum uses this; the objects are drawn with the
    // plain projection, so the picture is not stretched.
    crop[0][0] = 1.f / size.x;
    crop[1][1] = 1.f / size.y;
    crop[3][0] = -centre.x / size.x;
    crop[3][1] = -centre.y / size.y;
    return crop;
}

void Renderer::setDrawRegion(const Camera& camera, const GpuTarget& target) {
    if (!camera.drawRegion) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Whole pixels that cover the region.
    const Vec4 r = glm::clamp(*camera.drawRegion, Vec4(0.f), Vec4(1.f));
    const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
    // The low edges round down and the high edges round up. On a target 101 pixels wide, x 0.25
    // with width 0.5 spans 25.25 to 75.75, so pixels 25 up to 76 are covered, a width of 51.
    const int x0 = static_cast<int>(std::floor(r.x * w)), y0 = static_cast<int>(std::floor(r.y * h));
    const int x1 = static_cast<int>(std::ceil(std::min(r.x + r.z, 1.f) * w));
    const int y1 = static_cast<int>(std::ceil(std::min(r.y + r.w, 1.f) * h));
    // The scissor also bounds glClear, so the camera's clear leaves the pixels outside its region
    // as they were.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

void Renderer::drawCamera(Camera& camera, const FrameScene& scene) {
    // Cameras can nest, since a listener may render another one in the middle of this call. The
    // outer camera is remembered here and put back at the end; at the outermost level that is
    // whatever was current before.
    Camera* const outer = Camera::s_current;
    Camera::s_current = &camera;
    current_ = &camera;
    ++stats_.camerasRendered;
    CameraStats* const own = cameraStats(camera);
    // These are taken before the listeners run, so the camera's own figures include cameras
    // rendered from its hooks. The shadow pass ran earlier and is not among them.
    const int drawsBefore = stats_.drawCalls;
    const std::uint64_t trianglesBefore = stats_.triangles;

    // Cameras rendered from this one's will-render hooks use the next pass.
    if (passDepth_ == passes_.size()) passes_.push_back(std::make_unique<Pass>());
    Pass& pass = *passes_[passDepth_++];
    pass.clear();

    // 1. What this camera sees.
    const Mat4 view = camera.worldToCameraMatrix();
    const Mat4 projection = camera.projectionMatrix();
    const Mat4 viewProj = projection * view;
    const Vec3 eye = camera.position();
    // Culling uses the cropped matrix, whereas viewProj itself goes to the shaders uncropped.
    const Frustum frustum = Frustum::fromMatrix(regionCrop(camera) * viewProj);
    for (std::size_t ri = 0; ri < scene.renderers.size(); ++ri) {
        MeshRenderer* r = scene.renderers[ri];
        if (!r->isActiveAndEnabled() || !r->mesh || r->mesh->vertexCount() == 0) continue;
        // The object's layer number picks one bit of the mask: a mask of 5 shows layers 0 and 2.
        if (!(camera.cullingMask & (1u << r->gameObject().layer()))) continue;
        const Mat4 model = r->transform().localToWorldMatrix();
        // The box comes from the full mesh even when the simpler one is drawn, so changing detail
        // does not change what is culled.
        const Bounds box = r->mesh->poseBounds().transformed(model);
        if (!frustum.intersects(box)) {
            ++stats_.objectsCulled;
            continue;
        }
        const glm::mat3 m3(model);
        const float distance = glm::length(box.center() - eye);
        // The simpler mesh is taken only when it has vertices and the box's centre lies farther
        // away than lodDistance; at exactly that distance the full mesh is kept.
        const std::shared_ptr<Mesh>* mesh =
            r->lodMesh && r->lodMesh->vertexCount() > 0 && distance > r->lodDistance ? &r->lodMesh : &r->mesh;
        // The inverse transpose keeps normals at right angles to surfaces under uneven scaling. A
        // negative determinant marks a mirrored model, whose triangles wind the other way: scale
        // (-1, 1, 1) gives -1 and counts, (-1, -1, 1) gives 1 and does not. The item stores the
        // address of the renderer's mesh pointer, not a copy, so the renderer must outlive the
        // pass.
        pass.items.push_back({r, mesh, scene.jointBase[ri], model, glm::transpose(glm::inverse(m3)),
                              distance, glm::determinant(m3) < 0.f});
    }
    const int visible = static_cast<int>(pass.items.size());
    stats_.objectsVisible += visible;
    if (own) own->objects = visible;

    // 2. Listeners may render other cameras (mirrors) before this one draws.
    for (const PassItem& item : pass.items) {
        // The listeners of an object are collected first and called afterwards, so that one which
        // adds a component does not disturb the loop over the components.
        pass.listeners.clear();
        for (const auto& c : item.renderer->gameObject().components())
            if (auto* l = dynamic_cast<WillRenderObject*>(c.get()); l && c->isActiveAndEnabled())
                pass.listeners.push_back(l);
        for (WillRenderObject* l : pass.listeners) l->onWillRenderObject(camera);
    }

    // 3. The target, cleared as the camera asks.
    Gpu& gpu = *gpu_;
    // From here on OpenGL state is set, and not sooner, because a camera rendered by a listener
    // binds its own target, program and textures. Anything bound before step 2 could be lost.
    GpuTarget& target = camera.targetTexture ? gpu.target(camera.targetTexture)
                                             : gpu.screenTarget(screenWidth_, screenHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    setDrawRegion(camera, target);
    // Both masks limit what glClear writes, so they are opened before the clears below.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Vec4 bg = camera.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    // Without a sun the direction is straight down but the colour is zero, so the choice adds no
    // light. The sky is given a zero direction in that case, which hides the disc.
    const Vec3 sunDir =
        scene.sun ? math::normalizedOrZero(scene.sun->transform().forward()) : Vec3(0.f, -1.f, 0.f);
    const Vec3 sunColor = scene.sun ? scene.sun->color * scene.sun->intensity : Vec3(0.f);
    switch (camera.clearFlags) {
        case ClearFlags::Skybox: {
            const Skybox* sky = camera.gameObject().getComponent<Skybox>();
            // An enabled Skybox on the camera's own object wins over the scene's skybox. If its
            // material does not use the Sky shader, the camera shows its background colour; there
            // is no second try with the scene's one.
            const Material* m = sky && sky->isActiveAndEnabled() && sky->material
                                    ? sky->material.get()
                                    : settings_.skybox.get();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (!m || m->shader() != Shader::Sky) break;
            drawSky(gpu.sky, gpu.emptyVao, *m, view, projection, scene.sun ? sunDir : Vec3(0.f),
                    sunColor);
            ++stats_.drawCalls;
            break;
        }
        case ClearFlags::SolidColor:
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Depth:
            // Colour stays, so what earlier cameras drew remains visible behind this one's
            // objects.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Nothing:
            break;
    }

    // 4. Per-pass inputs: lights nearest the camera, fog.
    const SceneProgram& sp = gpu.scene;
    // Uniforms go to the program in use, and drawSky may have left its own one bound, so this has
    // to come after the clear step.
    glUseProgram(sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(sp.cameraPos, eye.x, eye.y, eye.z);
    glUniform3f(sp.lightDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(sp.lightColor, sunColor.r, sunColor.g, sunColor.b);
    glUniform3f(sp.ambientSky, settings_.ambientSky.r, settings_.ambientSky.g,
                settings_.ambientSky.b);
    glUniform3f(sp.ambientGround, settings_.ambientGround.r, settings_.ambientGround.g,
                settings_.ambientGround.b);
    std::vector<const Light*>& points = pass.points;
    // The pointers are copied for each pass because the order depends on this camera's position;
    // the gathered list is shared by all cameras.
    points.assign(scene.pointLights.begin(), scene.pointLights.end());
    // The count is the smallest of the setting, the shader's array size and the lights there are,
    // with a negative setting read as 0. Only that many places are sorted, nearest first, and the
    // remaining lights are dropped.
    const int pointCount = std::min(
        {std::max(settings_.pixelLightCount, 0), kMaxPointLights, static_cast<int>(points.size())});
    std::partial_sort(points.begin(), points.begin() + pointCount, points.end(),
                      [&](const Light* a, const Light* b) {
                          return glm::length(a->transform().position() - eye) <
                                 glm::length(b->transform().position() - eye);
                      });
    Vec4 posRange[kMaxPointLights]{};
    Vec3 pointColor[kMaxPointLights]{};
    for (int i = 0; i < pointCount; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        posRange[ui] = Vec4(points[ui]->transform().position(), std::max(points[ui]->range, 1e-3f));
        pointColor[ui] = points[ui]->color * points[ui]->intensity;
    }
    glUniform1i(sp.pointCount, pointCount);
    // The arrays are sent whole, whatever the count; entries past pointCount are zero.
    glUniform4fv(sp.pointPosRange, kMaxPointLights, &posRange[0][0]);
    glUniform3fv(sp.pointColor, kMaxPointLights, &pointColor[0][0]);
    // 0 means no fog, and the modes follow from 1, so the first FogMode value, 0, is sent as 1.
    const int fogMode = !settings_.fog ? 0 : 1 + static_cast<int>(settings_.fogMode);
    glUniform1i(sp.fogMode, fogMode);
    glUniform3f(sp.fogColor, settings_.fogColor.r, settings_.fogColor.g, settings_.fogColor.b);
    glUniform3f(sp.fogParams, settings_.fogStart, settings_.fogEnd, settings_.fogDensity);
    glUniformMatrix4fv(sp.shadowMatrix, 1, GL_FALSE, &shadowMatrix_[0][0]);
    // Strength 0 is how the shader is told that there is no shadow map for this frame.
    glUniform1f(sp.shadowStrength,
                shadowReady_ ? std::clamp(settings_.shadowStrength, 0.f, 1.f) : 0.f);
    glUniform1f(sp.shadowTexel, 1.f / static_cast<float>(gpu.shadowMap.width));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, gpu.shadowMap.depthTexture);
    glBindSampler(2, 0);  // the texture's own compare mode, not a sampler's
    glActiveTexture(GL_TEXTURE0 + kJointTextureUnit);
    glBindTexture(GL_TEXTURE_2D, gpu.jointTexture);
    glBindSampler(kJointTextureUnit, 0);

    // The shadow pass, the sky and the widgets each leave some of this state switched off, so it
    // is set anew for each camera.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // 5. Objects: opaque front to back, then transparent back to front.
    std::uint32_t order = 0;
    for (int blended = 0; blended < 2; ++blended) {
        const std::size_t begin = pass.draws.size();
        for (const PassItem& item : pass.items) {
            const auto& slots = item.renderer->sharedMaterials;
            const bool several = slots.size() > 1;
            // Each material slot gives a draw of its own. An object with an opaque and a
            // transparent material therefore appears in both rounds, while empty slots and Sky
            // materials give none.
            for (const auto& m : slots)
                if (m && drawsOnMeshes(*m) && m->transparent == (blended == 1))
                    pass.draws.push_back(
                        makeDraw(item, *m, order++, several || m->shader() == Shader::Water));
        }
        if (blended == 0) {
            // Both rounds append to the same draws and runs. The counts saved below mark where the
            // opaque ones end, and drawObjects switches blending on at that mark.
            orderOpaque(pass.draws, begin, pass.draws.size(), settings_.instancing, pass.runs);
            pass.opaqueDraws = pass.draws.size();
            pass.opaqueRuns = pass.runs.size();
        } else {
            orderTransparent(pass.draws, begin, pass.draws.size(), settings_.instancing,
                             pass.runs);
        }
    }
    const WaterView water{viewProj, eye, sunDir, sunColor,
                          static_cast<float>(camera.engine().time().time), target.color};
    drawObjects(pass, water);
    drawDebugLines(camera, viewProj);
    // Left on, the scissor would also cut the widgets and the clear at the start of the next
    // frame, neither of which sets it.
    glDisable(GL_SCISSOR_TEST);
    // Until this is set, readTexture returns an empty image for the target.
    target.drawn = true;

    // Gives the pass back, to be reused by the next camera at this depth.
    --passDepth_;
    if (own) {
        own->drawCalls = stats_.drawCalls - drawsBefore;
        own->triangles = stats_.triangles - trianglesBefore;
    }
    Camera::s_current = outer;
    current_ = outer;
}

// --- [objects] -------------------------------------------------------------------

void Renderer::drawObjects(Pass& pass, const WaterView& water) {
    const GLuint targetColor = water.targetColor;
    Gpu& gpu = *gpu_;
    const SceneProgram& sp = gpu.scene;
    // Instances are written in the order of the draws, so a run's first index serves for both
    // arrays. They are uploaded once, and each run then binds the buffer at its own offset.
    pass.instances.resize(pass.draws.size());
    for (std::size_t i = 0; i < pass.draws.size(); ++i) {
        const PassDraw& d = pass.draws[i];
        writeInstance(pass.instances[i], d.item->model, d.item->normalMatrix, d.material->color(),
                      d.item->jointBase);
    }
    gpu.uploadInstances(pass.instances.data(), pass.instances.size());

    // Binds a texture to a unit and returns the flip factor for the shader: 1 for an image, 0 for
    // a render texture or the white fallback. White is bound when the texture is empty, when its
    // target has no colour texture yet, or when it is the target being drawn into. Only images get
    // the requested sampler; the rest are clamped.
    auto bindTexture = [&](GLuint unit, const Texture& tex, GLuint repeatSampler) -> float {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLuint id = gpu.white;
        GLuint sampler = gpu.samplerClamp;
        float flip = 0.f;
        if (const auto* img = std::get_if<std::shared_ptr<const Image>>(&tex); img && *img) {
            id = gpu.image(*img);
            sampler = repeatSampler;
            flip = 1.f;
        } else if (const auto* rt = std::get_if<std::shared_ptr<RenderTexture>>(&tex); rt && *rt) {
            // Never sample the target being drawn into.
            GLuint color = gpu.targetColor((*rt)->id());
            if (color && color != targetColor) id = color;
        }
        glBindTexture(GL_TEXTURE_2D, id);
        glBindSampler(unit, sampler);
        return flip;
    };

    // One call per run; the run's first draw sets what its instances share.
    auto drawRun = [&](const PassRun& run) {
        const PassDraw& head = pass.draws[run.first];
        const Material& mat = *head.material;
        if (mat.shader() == Shader::Water) {  // its own program, one object a call
            drawWater(water, mat, head.item->model, *head.item->mesh);
            // Water draws with its own program, and the next run sets its uniforms without binding
            // one, so the scene program has to be put back.
            glUseProgram(sp.id);
            return;
        }
        const GpuMesh* mesh = gpu.mesh(*head.item->mesh);
        // Front faces wind clockwise by default. A mirrored model and invertCulling each reverse
        // that, and together they cancel out.
        glFrontFace(settings_.invertCulling != head.item->mirrored ? GL_CCW : GL_CW);
        const Vec4 emission =
            mat.shader() == Shader::Lit ? mat.getColor(props::emission()) : Vec4(0.f);
        glUniform3f(sp.emission, emission.r, emission.g, emission.b);
        glUniform1i(sp.lit, mat.shader() == Shader::Unlit ? 0 : 1);
        glUniform1f(sp.mainTexFlip, bindTexture(0, mat.mainTexture(), gpu.samplerRepeat));
        // Reflection stays 0 unless the reflection texture is a render texture that can really be
        // sampled here. Otherwise the white fallback on unit 1 would show up as a bright
        // reflection.
        float reflection = 0.f;
        if (mat.shader() == Shader::Reflective) {
            const Texture& rt = mat.getTexture(props::reflectionTex());
            bindTexture(1, rt, gpu.samplerClamp);
            const auto* tex = std::get_if<std::shared_ptr<RenderTexture>>(&rt);
            const GLuint color = tex && *tex ? gpu.targetColor((*tex)->id()) : 0;
            if (color && color != targetColor)
                reflection = std::clamp(mat.getFloat(props::reflectionStrength()), 0.f, 1.f);
        }
        glUniform1f(sp.reflectionStrength, reflection);
        gpu.bindInstances(*mesh, run.first);
        Gpu::drawInstances(*mesh, run.count);
        ++stats_.drawCalls;
        // Triangles are counted per instance: 36 indices drawn 10 times add 120.
        stats_.triangles += static_cast<std::uint64_t>(mesh->indexCount / 3) * run.count;
    };

    glDisable(GL_BLEND);
    for (std::size_t r = 0; r < pass.opaqueRuns; ++r) drawRun(pass.runs[r]);
    if (pass.runs.size() > pass.opaqueRuns) {
        glEnable(GL_BLEND);
        // Colour is blended by the source alpha, but alpha has its own factors, so that coverage
        // adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones in front but write no depth, so
        // they do not cut holes in each other. Writes come back on afterwards, as later clears
        // depend on them.
        glDepthMask(GL_FALSE);
        for (std::size_t r = pass.opaqueRuns; r < pass.runs.size(); ++r) drawRun(pass.runs[r]);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glFrontFace(GL_CW);
}

// --- [shadow] --------------------------------------------------------------------

bool Renderer::drawShadowMap(const Camera& camera, const FrameScene& scene) {
    Gpu& gpu = *gpu_;
    const Vec3 sunDir = math::normalizedOrZero(scene.sun->transform().forward());
    // A sun without a direction cannot cast; false makes the cameras draw unshadowed.
    if (sunDir == Vec3(0.f)) return false;
    const int size = std::clamp(settings_.shadowMapSize, 64, 4096);
    // r is half the side of the shadowed square. A shadowDistance of 100 gives r = 50, so the
    // centre lies 50 units ahead of the camera and the square reaches from the camera to 100 units
    // away.
    const float r = std::max(settings_.shadowDistance, 1.f) * 0.5f;

    // The square of ground in front of the camera, seen from the sun.
    const Mat4 toCamera = glm::inverse(camera.worldToCameraMatrix());
    const Vec3 forward = math::normalizedOrZero(Vec3(toCamera * Vec4(0.f, 0.f, -1.f, 0.f)));
    Vec3 centre = camera.position() + forward * r;
    // lookAt needs an up vector that is not parallel to the view, so a sun shining almost straight
    // down, or up, uses the forward axis.
    const Vec3 up = std::abs(sunDir.y) > 0.99f ? math::kForward : math::kUp;
    // Whole shadow-map pixels only, so edges do not crawl as the camera moves.
    const Mat4 turn = glm::lookAt(Vec3(0.f), sunDir, up);
    // The size of one map pixel in world units: r = 50 and 1000 pixels give 0.1. The centre is
    // rounded down to that grid along the sun's two sideways axes, so 3.27 becomes 3.2. Depth
    // along the light needs no rounding, as it does not move the edges.
    const float texel = 2.f * r / static_cast<float>(size);
    Vec3 c = Vec3(turn * Vec4(centre, 1.f));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    centre = Vec3(glm::inverse(turn) * Vec4(c, 1.f));
    // The sun's eye sits 3r behind the centre and the depth range is 5r, which leaves 3r in front
    // of the centre for tall casters and 2r beyond it. For r = 50 that is 150 and 100 units.
    const Mat4 view = glm::lookAt(centre - sunDir * (3.f * r), centre, up);
    const Mat4 viewProj = glm::ortho(-r, r, -r, r, 0.f, 5.f * r) * view;
    const Frustum frustum = Frustum::fromMatrix(viewProj);

    // The casters in view of the sun, grouped by mesh when instancing.
    auto& casters = scene_->casters;
    casters.clear();
    std::uint32_t order = 0;
    for (std::size_t ri = 0; ri < scene.renderers.size(); ++ri) {
        const MeshRenderer* mr = scene.renderers[ri];
        if (!mr->isActiveAndEnabled() || !mr->castShadows || !mr->mesh ||
            mr->mesh->vertexCount() == 0)
            continue;
        // One opaque, non-sky material is enough to cast; an object with only transparent
        // materials throws no shadow.
        const bool solid = std::any_of(
            mr->sharedMaterials.begin(), mr->sharedMaterials.end(),
            [](const auto& m) { return m && !m->transparent && m->shader() != Shader::Sky; });
        if (!solid) continue;
        const Mat4 model = mr->transform().localToWorldMatrix();
        const Bounds box = mr->mesh->poseBounds().transformed(model);
        if (!frustum.intersects(box)) continue;
        // Detail is chosen by the same rule as in drawCamera, but by the distance to the one
        // camera the map is fitted to. Another camera may show the object with its other mesh.
        const bool far = mr->lodMesh && mr->lodMesh->vertexCount() > 0 &&
                         glm::length(box.center() - camera.position()) > mr->lodDistance;
        casters.push_back({mr, far ? &mr->lodMesh : &mr->mesh, model, order++, scene.jointBase[ri]});
    }
    // Sorting by mesh id puts equal meshes side by side for the grouping below, and the order
    // number makes the result the same each time. Without instancing the casters stay as gathered.
    if (settings_.instancing)
        std::sort(casters.begin(), casters.end(), [](const auto& a, const auto& b) {
            const std::uint64_t x = (*a.mesh)->id(), y = (*b.mesh)->id();
            return x != y ? x < y : a.order < b.order;
        });
    auto& instances = scene_->casterInstances;
    instances.resize(casters.size());
    // Only depth is drawn, so the normal matrix and the colour are plain defaults; the model
    // matrix and the joint base are what place the shadow.
    for (std::size_t i = 0; i < casters.size(); ++i)
        writeInstance(instances[i], casters[i].model, glm::mat3(1.f), Vec4(1.f),
                      casters[i].jointBase);

    GpuTarget& map = gpu.shadowTarget(size);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // open meshes (ground, planes) cast from either side
    glDisable(GL_BLEND);
    // Pushes the stored depths slightly away from the sun, more on steep slopes, so that a surface
    // does not shadow itself through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    glUseProgram(gpu.shadow.id);
    glUniformMatrix4fv(gpu.shadow.lightViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glActiveTexture(GL_TEXTURE0 + kJointTextureUnit);
    glBindTexture(GL_TEXTURE_2D, gpu.jointTexture);
    glBindSampler(kJointTextureUnit, 0);
    gpu.uploadInstances(instances.data(), instances.size());
    // j runs to the end of the stretch that shares a mesh, and each stretch is one call: meshes A,
    // A, B take two calls, with 2 and 1 instances. With instancing off, j stays at i + 1 and each
    // caster is drawn alone.
    for (std::size_t i = 0; i < casters.size();) {
        std::size_t j = i + 1;
        if (settings_.instancing)
            while (j < casters.size() && *casters[j].mesh == *casters[i].mesh)
                ++j;
        const GpuMesh* mesh = gpu.mesh(*casters[i].mesh);
        gpu.bindInstances(*mesh, i);
        Gpu::drawInstances(*mesh, j - i);
        ++stats_.drawCalls;
        ++stats_.shadowDrawCalls;
        stats_.triangles += static_cast<std::uint64_t>(mesh->indexCount / 3) * (j - i);
        i = j;
    }
    stats_.shadowCasters += static_cast<int>(casters.size());
    casters.clear();  // no pointer outlives the pass
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Clip space to shadow-map coordinates and depth in [0, 1].
    shadowMatrix_ =
        glm::translate(Mat4(1.f), Vec3(0.5f)) * glm::scale(Mat4(1.f), Vec3(0.5f)) * viewProj;
    return true;
}

// --- [overlay] -------------------------------------------------------------------

void Renderer::drawOverlay(const ui::DrawList& list) {
    Gpu& gpu = *gpu_;
    std::vector<float>& data = overlayData_;
    data.clear();
    // All batches go into one buffer, eight floats a vertex: position, texture coordinates,
    // colour. The loop further down relies on the same batch order.
    for (const ui::Batch& b : list.batches)
        for (const ui::Vertex& v : b.vertices)
            data.insert(data.end(), {v.position.x, v.position.y, v.uv.x, v.uv.y, v.color.r,
                                     v.color.g, v.color.b, v.color.a});
    if (data.empty()) return;
    GpuTarget& screen = gpu.screenTarget(screenWidth_, screenHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, screen.fbo);
    glViewport(0, 0, screen.width, screen.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gpu.overlay.id);
    // Widget positions are in the size the list was laid out for, which may differ from the
    // target's; the screen size is used only when the list gives none.
    const float w = static_cast<float>(list.screenWidth > 0 ? list.screenWidth : screenWidth_);
    const float h = static_cast<float>(list.screenHeight > 0 ? list.screenHeight : screenHeight_);
    glUniform2f(gpu.overlay.screen, w, h);
    glBindVertexArray(gpu.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, gpu.samplerClamp);
    // Marks where the current batch starts in the shared buffer: batches of 6 and 12 vertices
    // start at 0 and 6. An empty batch put nothing in the buffer, so skipping it keeps the count
    // right.
    GLint first = 0;
    for (const ui::Batch& b : list.batches) {
        const auto count = static_cast<GLsizei>(b.vertices.size());
        if (count == 0) continue;
        GLuint tex = gpu.white;
        float flip = 0.f;
        // A render texture takes precedence over an image. If its target has no colour texture
        // yet, the batch is drawn with plain white. The flip is the reverse of the one in
        // drawObjects: here render textures are turned over and images are not.
        if (b.texture.renderTexture != 0) {
            GLuint color = gpu.targetColor(b.texture.renderTexture);
            if (color) {
                tex = color;
                flip = 1.f;
            }
        } else if (b.texture.image) {
            tex = gpu.image(b.texture.image);
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(gpu.overlay.alphaOnly, b.texture.alphaOnly ? 1 : 0);
        glUniform1f(gpu.overlay.flipV, flip);
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
        ++stats_.uiDrawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// --- [read-back] -----------------------------------------------------------------

void Renderer::finish() {
    // Waits until the GPU has carried out the commands issued so far.
    if (gpu_) glFinish();
}

Image Renderer::readScreen() {
    // The result is empty until a first frame has made the screen target.
    if (!gpu_ || !gpu_->screen.fbo) return {};
    return gpu_->read(gpu_->screen);
}

Image Renderer::readTexture(const RenderTexture& texture) {
    if (!gpu_) return {};
    // Looks the target up without making one, so reading a texture that no camera has drawn into
    // gives an empty image and leaves no GPU object behind.
    auto it = gpu_->targets.find(texture.id());
    if (it == gpu_->targets.end() || !it->second.drawn) return {};
    return gpu_->read(it->second);
}

bool saveScreenshot(Engine& engine, const std::filesystem::path& file) {
    // Either failure is logged with its reason and returned as false; true comes only after the
    // file has been written.
    Renderer* r = engine.service<Renderer>();
    if (!r || !r->hasGpu()) {
        engine.log().error("no screenshot \"" + file.string() +
                           "\": nothing is rendered in this run (headless runs render only when "
                           "a screenshot is asked for at start-up)");
        return false;
    }
    // Drawn now when no frame was, or when frames are drawn only for captures.
    if (r->framesRendered() == 0 || !r->drawsEveryFrame()) r->drawNow(engine);
    std::string error;
    if (!writePng(r->readScreen(), file, &error)) {
        engine.log().error("no screenshot \"" + file.string() + "\": " + error);
        return false;
    }
    engine.log().info("screenshot written to \"" + file.string() + "\"");
    return true;
}

// --- [gather] --------------------------------------------------------------------

void Renderer::gather(const Engine& engine, FrameScene& s) {
    // Inactive renderers stay in the list, and each pass filters them itself. jointBase runs
    // parallel to this list, so neither may be reordered or shortened alone before the passes are
    // done.
    engine.findObjectsOfType(s.renderers);
    // Every posed skinned renderer's joints, once for all the frame's passes.
    s.jointRows.clear();
    // -1 marks a renderer without joints; it stays in place for unskinned meshes and for skinned
    // ones with no pose.
    s.jointBase.assign(s.renderers.size(), -1.f);
    for (std::size_t i = 0; i < s.renderers.size(); ++i) {
        const MeshRenderer* r = s.renderers[i];
        if (!r->mesh || !r->mesh->skinned() || !r->jointMatrices || r->jointMatrices->empty() ||
            !r->isActiveAndEnabled())
            continue;
        const std::vector<Mat4>& joints = *r->jointMatrices;
        const std::size_t count = std::min<std::size_t>(joints.size(), anim::kMaxJoints);
        const std::size_t at = s.jointRows.size();
        // A joint takes 12 floats, so the base is the number of joints stored before this
        // renderer: after one with 20 joints, at is 240 and the base 20.
        s.jointBase[i] = static_cast<float>(at / 12);
        s.jointRows.resize(at + count * 12);
        // Taken after the resize, which may move the buffer and would leave an earlier pointer
        // dangling.
        float* out = s.jointRows.data() + at;
        for (std::size_t j = 0; j < count; ++j) {
            const Mat4& m = joints[j];
            // glm indexes by column first, so m[0][row] to m[3][row] read across one row. Three
            // rows are enough, because the last row of an affine matrix is (0, 0, 0, 1).
            for (int row = 0; row < 3; ++row, out += 4) {
                out[0] = m[0][row];
                out[1] = m[1][row];
                out[2] = m[2][row];
                out[3] = m[3][row];
            }
        }
    }
    // Comes before the shadow pass and the cameras, which both bind this joint texture.
    if (gpu_) gpu_->uploadJoints(s.jointRows);
    engine.findObjectsOfType(s.lights);
    s.sun = nullptr;
    s.pointLights.clear();
    for (const Light* l : s.lights) {
        if (!l->isActiveAndEnabled()) continue;
        if (l->type == LightType::Directional) {
            // The first active directional light is the sun and any further ones are ignored.
            // Lights of other types are all treated as point lights.
            if (!s.sun) s.sun = l;
        } else {
            s.pointLights.push_back(l);
        }
    }
}

}  // namespace tq::render
