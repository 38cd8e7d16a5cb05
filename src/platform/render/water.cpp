// The Water shader: a surface that shows its "_ReflectionTex" where it lies
// on screen (the mirror camera shares the viewer's projection, so the
// reflection lines up with the world), shifted a little by moving ripples,
// and more of it the flatter the view (fresnel). Its own program, so that
// the scene program stays as it is.

#include <algorithm>

#include "platform/render/gpu.h"

namespace tq::render {

namespace shaders {

// The model matrix is a uniform, not an instance attribute, so each surface needs its own draw,
// and there is no skinning. Texture coordinates are left out because the ripples are built from
// world x and z, which also lets neighbouring surfaces continue each other's waves.
const char* const kWaterVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vClip;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vClip = uViewProj * world;
    gl_Position = vClip;
}
)";

const char* const kWaterFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vClip;
uniform vec4 uColor;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;         // the way the sun's light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#include "fog"
uniform sampler2D uReflectionTex;
uniform float uReflectionStrength;  // reflection at a grazing view; < 0: no texture
uniform float uFresnel;             // reflection looking straight down
uniform vec3 uRipple;               // screen shift, waves per metre, metres per second
uniform float uTime;
layout(location = 0) out vec4 fragColor;

// Slope of three crossing wave trains, each component in [-1, 1].
vec2 ripples(vec2 p) {
    float k = uRipple.y, t = uTime * uRipple.z * 6.2832;
    vec2 d0 = vec2(0.80, 0.60), d1 = vec2(-0.45, 0.89), d2 = vec2(0.17, -0.98);
    vec2 g = d0 * cos(dot(d0, p) * k * 6.2832 + t * k)
           + 0.6 * d1 * cos(dot(d1, p) * k * 9.1 + t * k * 1.3)
           + 0.35 * d2 * cos(dot(d2, p) * k * 15.7 + t * k * 1.9);
    return g / 1.95;
}

void main() {
    vec3 up = normalize(vNormal);
    vec2 slope = ripples(vWorldPos.xz);
    vec3 n = normalize(up + vec3(-slope.x, 0.0, -slope.y) * 0.12);
    vec3 toEye = normalize(uCameraPos - vWorldPos);

    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) +
                 uLightColor * max(dot(n, -uLightDir), 0.0);
    vec3 body = uColor.rgb * light;

    vec3 reflected = uAmbientSky * 1.5;
    float grazing = uReflectionStrength;
    if (uReflectionStrength >= 0.0) {
        vec2 screen = vClip.xy / vClip.w * 0.5 + 0.5;
        reflected = texture(uReflectionTex, screen + slope * uRipple.x).rgb;
    } else {
        grazing = 0.6;
    }
    float facing = clamp(dot(up, toEye), 0.0, 1.0);
    float amount = mix(uFresnel, grazing, pow(1.0 - facing, 3.0));
    vec3 color = mix(body, reflected, clamp(amount, 0.0, 1.0));
    color += uLightColor * 0.8 * pow(max(dot(reflect(-toEye, n), -uLightDir), 0.0), 120.0);

    color = applyFog(color, length(vWorldPos - uCameraPos));
    fragColor = vec4(color, uColor.a);
}
)";

}  // namespace shaders

// Looks up the uniform locations once, so that drawWater() can set them without searching by name.
// When linking fails it returns before any lookup, with water.id left at 0. A name the shader
// lacks gives -1, which glUniform calls ignore.
bool Renderer::Gpu::initWater(std::string& error) {
    water.id = linkProgram(shaders::kWaterVertex, shaders::kWaterFragment, "water", error);
    if (!water.id) return false;
    auto loc = [this](const char* n) { return glGetUniformLocation(water.id, n); };
    water.model = loc("uModel");
    water.viewProj = loc("uViewProj");
    water.normalMatrix = loc("uNormalMatrix");
    water.color = loc("uColor");
    water.cameraPos = loc("uCameraPos");
    water.lightDir = loc("uLightDir");
    water.lightColor = loc("uLightColor");
    water.ambientSky = loc("uAmbientSky");
    water.ambientGround = loc("uAmbientGround");
    water.fogMode = loc("uFogMode");
    water.fogColor = loc("uFogColor");
    water.fogParams = loc("uFogParams");
    water.reflectionTex = loc("uReflectionTex");
    water.reflectionStrength = loc("uReflectionStrength");
    water.fresnel = loc("uFresnel");
    water.ripple = loc("uRipple");
    water.time = loc("uTime");
    glUseProgram(water.id);
    // A sampler's unit is stored in the program, so setting it once is enough; it must agree with
    // the GL_TEXTURE1 used in drawWater().
    glUniform1i(water.reflectionTex, 1);
    glUseProgram(0);
    return true;
}

// Sets every uniform on each call, so nothing depends on the previous draw. Besides the program,
// it leaves texture unit 1, its sampler, the front face and the vertex array changed, and the
// caller must set its own again. Needs the GPU side made and a mesh that can be uploaded.
void Renderer::drawWater(const WaterView& view, const Material& mat, const Mat4& model,
                         const std::shared_ptr<Mesh>& m) {
    Gpu& gpu = *gpu_;
    const WaterProgram& wp = gpu.water;
    const GpuMesh* mesh = gpu.mesh(m);
    glUseProgram(wp.id);
    glUniformMatrix4fv(wp.viewProj, 1, GL_FALSE, &view.viewProj[0][0]);
    glUniformMatrix4fv(wp.model, 1, GL_FALSE, &model[0][0]);
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // halves the normal's x. The model must be invertible, so no axis may be scaled to zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix3fv(wp.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
    const Vec4 color = mat.color();
    glUniform4f(wp.color, color.r, color.g, color.b, color.a);
    glUniform3f(wp.cameraPos, view.eye.x, view.eye.y, view.eye.z);
    glUniform3f(wp.lightDir, view.sunDir.x, view.sunDir.y, view.sunDir.z);
    glUniform3f(wp.lightColor, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    const RenderSettings& s = settings_;
    glUniform3f(wp.ambientSky, s.ambientSky.r, s.ambientSky.g, s.ambientSky.b);
    glUniform3f(wp.ambientGround, s.ambientGround.r, s.ambientGround.g, s.ambientGround.b);
    // The shader's modes are the enum's values plus one, with 0 for off, so reordering FogMode
    // would change the fog drawn.
    glUniform1i(wp.fogMode, !s.fog ? 0 : 1 + static_cast<int>(s.fogMode));
    glUniform3f(wp.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
    glUniform3f(wp.fogParams, s.fogStart, s.fogEnd, s.fogDensity);
    glUniform1f(wp.fresnel, std::clamp(mat.getFloat(props::fresnel()), 0.f, 1.f));
    glUniform3f(wp.ripple, mat.getFloat(props::rippleStrength()), mat.getFloat(props::rippleScale()),
                mat.getFloat(props::rippleSpeed()));
    glUniform1f(wp.time, view.time);

    // The reflection, unless it is missing, not drawn yet or being drawn now.
    GLuint reflection = 0;
    const Texture& tex = mat.getTexture(props::reflectionTex());
    // A texture of another kind, or a null render texture, leaves 0 and counts as no reflection.
    if (const auto* rt = std::get_if<std::shared_ptr<RenderTexture>>(&tex); rt && *rt)
        reflection = gpu.targetColor((*rt)->id());
    // Reading the texture being drawn into is undefined in OpenGL; this arises when the mirror
    // camera sees the water itself.
    if (reflection == view.targetColor) reflection = 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, reflection ? reflection : gpu.white);
    glBindSampler(1, gpu.samplerClamp);
    // Clamping keeps a real reflection at 0 or above, so -1 can only mean that there is none.
    glUniform1f(wp.reflectionStrength,
                reflection ? std::clamp(mat.getFloat(props::reflectionStrength()), 0.f, 1.f) : -1.f);

    const bool mirrored = glm::determinant(glm::mat3(model)) < 0.f;
    // A mirrored model and invertCulling each reverse the winding, and together they cancel out.
    // With neither, clockwise triangles face front.
    glFrontFace(s.invertCulling != mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, mesh->indexType, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::uint64_t>(mesh->indexCount / 3);
}

}  // namespace tq::render
