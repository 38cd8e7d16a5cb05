#pragma once
// The renderer's GPU side (internal): programs, uploads and targets over
// OpenGL 3.3 core. Only the render layer's own .cpp files include this.

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/image.h"
#include "platform/render/mesh.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"

namespace tq::render {

namespace shaders {
extern const char* const kFogChunk;   // `#include "fog"`
extern const char* const kSkinChunk;  // `#include "skin"`
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kWaterVertex;
extern const char* const kWaterFragment;
}  // namespace shaders

// Builds a program from two shader bodies (the #version line is added);
// 0 with `error` naming `what` when a stage does not build or link.
GLuint linkProgram(const char* vertex, const char* fragment, const char* what, std::string& error);

// A mesh on the GPU: its distinct vertices and an index list of its
// triangles in their original order, drawn with glDrawElements(Instanced).
// The vertex array also reads the per-instance attributes (locations
// kInstanceLocation.. ) from the instance buffer at the offset the last
// bindInstances() gave.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    std::uint32_t version = 0;
    std::weak_ptr<const Mesh> owner;
};

// What each instance of a draw carries: the model matrix, its normal matrix
// and the material colour (the tint). The shadow pass reads the model only.
struct InstanceData {
    float model[16];
    float normal[9];
    float tint[4];
    float jointBase;  // first joint matrix in the frame's joint texture; -1 rigid
};
inline constexpr GLuint kInstanceLocation = 4;  // model 4..7, normal 8..10, tint 11, joints 12
inline constexpr GLuint kJointsLocation = 13;   // a skinned vertex's joints, then weights (14)
inline constexpr int kJointTextureWidth = 768;  // texels: 256 matrices a row
inline constexpr GLuint kJointTextureUnit = 3;

struct GpuImage {
    GLuint texture = 0;
    std::uint32_t version = 0;
    std::weak_ptr<const Image> owner;
};

struct GpuTarget {
    GLuint fbo = 0;
    GLuint color = 0;
    GLuint depth = 0;         // renderbuffer
    GLuint depthTexture = 0;  // the shadow map's, sampled
    int width = 0;
    int height = 0;
    int depthBits = 0;
    std::uint32_t version = 0;
    bool drawn = false;  // holds a camera's image
    std::weak_ptr<RenderTexture> owner;
};

struct SceneProgram {
    GLuint id = 0;
    GLint joints;
    GLint viewProj, emission, mainTex, mainTexFlip, lit, lightDir,
        lightColor, ambientSky, ambientGround, pointCount, pointPosRange, pointColor, cameraPos,
        fogMode, fogColor, fogParams, reflectionTex, reflectionStrength, shadowMap, shadowMatrix,
        shadowStrength, shadowTexel;
};

struct SkyProgram {
    GLuint id = 0;
    GLint invViewProj, rayDepths, sky, horizon, ground, exponent, sunSize, sunDir, sunColor;
};

struct ShadowProgram {
    GLuint id = 0;
    GLint lightViewProj, joints;
};

struct WaterProgram {
    GLuint id = 0;
    GLint model, viewProj, normalMatrix, color, cameraPos, lightDir, lightColor, ambientSky,
        ambientGround, fogMode, fogColor, fogParams, reflectionTex, reflectionStrength, fresnel,
        ripple, time;
};

struct OverlayProgram {
    GLuint id = 0;
    GLint screen, tex, alphaOnly, flipV;
};

// What a Water draw needs from the camera's pass.
struct Renderer::WaterView {
    const Mat4& viewProj;
    Vec3 eye;
    Vec3 sunDir;  // the way the sun's light travels
    Vec3 sunColor;
    float time;          // game seconds: ripples stand still while time does
    GLuint targetColor;  // never sampled: the texture being drawn into
};

struct Renderer::Gpu {
    SceneProgram scene;
    SkyProgram sky;
    OverlayProgram overlay;
    ShadowProgram shadow;
    WaterProgram water;
    GpuTarget shadowMap;  // depth only, compared on sampling
    GLuint emptyVao = 0;
    GLuint overlayVao = 0;
    GLuint overlayVbo = 0;
    GLuint instanceVbo = 0;
    GLsizeiptr instanceCapacity = 0;  // bytes in instanceVbo
    GLuint jointTexture = 0;          // RGBA32F, the frame's joint matrices
    int jointRows = 0;                // its height
    GLuint white = 0;
    GLuint samplerRepeat = 0;  // pictures on meshes: mipmapped, tiled
    GLuint samplerClamp = 0;   // widgets and render textures
    GpuTarget screen;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<const Image*, GpuImage> images;
    std::unordered_map<std::uint32_t, GpuTarget> targets;

    Gpu() = default;
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;
    ~Gpu();

    // Builds programs and fixed objects; false with `error` set.
    bool init(std::string& error);
    bool initWater(std::string& error);  // water.cpp
    // Frees what belongs to meshes, pictures and textures that are gone.
    void sweep();

    const GpuMesh* mesh(const std::shared_ptr<Mesh>& m);
    // Replaces the joint texture's contents: `rows` floats, three texels
    // (12 floats) a matrix, kJointTextureWidth texels a row.
    void uploadJoints(const std::vector<float>& rows);
    // Replaces the instance buffer's contents (one pass's instances).
    void uploadInstances(const InstanceData* data, std::size_t count);
    // Binds `mesh` with its instance attributes starting at instance `first`.
    void bindInstances(const GpuMesh& mesh, std::size_t first);
    // Draws `count` instances of the bound mesh.
    static void drawInstances(const GpuMesh& mesh, std::size_t count);
    GLuint image(const std::shared_ptr<const Image>& img);
    // Makes or remakes the texture's framebuffer to match it.
    GpuTarget& target(const std::shared_ptr<RenderTexture>& rt);
    // The texture a render texture's id names, or 0 if nothing drew it.
    GLuint targetColor(std::uint32_t id) const;
    GpuTarget& screenTarget(int width, int height);
    GpuTarget& shadowTarget(int size);

    // Copies the screen target to the window's framebuffer.
    void present(int windowWidth, int windowHeight);
    Image read(const GpuTarget& target) const;
};

}  // namespace tq::render
