// The renderer's shaders. They stay inside GLSL ES 3.00 so that phones can
// build them; only the #version line differs per platform (gpu.cpp). A line
// `#include "NAME"` stands for the chunk kNameChunk.

#include "platform/render/gpu.h"

namespace tq::render::shaders {

// Spliced into the scene and shadow vertex shaders where they say
// `#include "skin"` (gpu.cpp), so both pose a body alike.
const char* const kSkinChunk = R"(
// Skinned meshes: up to four joints a vertex, their matrices in the frame's
// joint texture (three texels a matrix, its rows; 256 matrices a row of
// texels) from the instance's first one on; a rigid instance has -1.
layout(location = 12) in float iJointBase;
layout(location = 13) in vec4 aJoints;
layout(location = 14) in vec4 aWeights;
uniform highp sampler2D uJoints;
mat4 jointMatrix(float base, float joint) {
    int i = int(base + joint + 0.5);
    ivec2 p = ivec2((i % 256) * 3, i / 256);
    vec4 r0 = texelFetch(uJoints, p, 0);
    vec4 r1 = texelFetch(uJoints, p + ivec2(1, 0), 0);
    vec4 r2 = texelFetch(uJoints, p + ivec2(2, 0), 0);
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0),
                vec4(r0.z, r1.z, r2.z, 0.0), vec4(r0.w, r1.w, r2.w, 1.0));
}
mat4 skinMatrix() {
    if (iJointBase < 0.0) return mat4(1.0);
    // Most vertices follow one joint: fetch only the joints that weigh.
    mat4 m = jointMatrix(iJointBase, aJoints.x) * aWeights.x;
    if (aWeights.y > 0.0) m += jointMatrix(iJointBase, aJoints.y) * aWeights.y;
    if (aWeights.z > 0.0) m += jointMatrix(iJointBase, aJoints.z) * aWeights.z;
    if (aWeights.w > 0.0) m += jointMatrix(iJointBase, aJoints.w) * aWeights.w;
    return m;
}
)";

// Spliced into the scene and water fragment shaders where they say
// `#include "fog"` (gpu.cpp), so both fade into the same fog.
const char* const kFogChunk = R"(
uniform int uFogMode;           // 0 none, 1 linear, 2 exp, 3 exp squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;        // start, end, density

// What is left of `color` seen `dist` metres away through the fog.
vec3 applyFog(vec3 color, float dist) {
    if (uFogMode == 0) return color;
    float keep;
    if (uFogMode == 1)
        keep = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2)
        keep = exp(-uFogParams.z * dist);
    else
        keep = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
    return mix(uFogColor, color, keep);
}
)";

// Skinning happens in model space before iModel moves the body, so the joint matrices must be
// relative to the model; a rigid instance gets an identity skin. The mat4 at location 4 fills
// slots 4 to 7 and the mat3 at 8 fills 8 to 10, which is why the tint sits at 11 and the skin
// chunk starts at 12. The normal leaves here unnormalised. vClip repeats gl_Position because the
// fragment stage needs the clip position for its reflection lookup.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: where it stands, how its normals turn, the material colour.
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormalMatrix;
layout(location = 11) in vec4 iTint;
#include "skin"
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorldPos;
out vec4 vShadowPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vClip;
void main() {
    mat4 skin = skinMatrix();
    vec4 world = iModel * (skin * vec4(aPosition, 1.0));
    vWorldPos = world.xyz;
    vNormal = iNormalMatrix * (mat3(skin) * aNormal);
    vUv = aUv;
    vColor = iTint * aColor;
    vClip = uViewProj * world;
    vShadowPos = uShadowMatrix * world;
    gl_Position = vClip;
}
)";

// Works in a fixed order: tinted texture, light, reflection, then fog last so that reflections
// fade too. Unlit surfaces skip emission as well as light. Ambient goes by n.y: 1 gives sky, -1
// ground, 0 an even mix. A point light of range 10 at distance 5 has fade 0.5, squared to 0.25.
// Outside the shadow map sunlight() returns 1.0, so distant ground stays lit; inside, strength
// 0.65 with two of four taps lit leaves 0.675 of the sun. The loop bound and both arrays must
// match kMaxPointLights.
const char* const kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vClip;
in vec4 vShadowPos;
uniform vec3 uEmission;
uniform sampler2D uMainTex;
uniform float uMainTexFlip;     // 1: a picture stored top row first
uniform int uLit;
uniform vec3 uLightDir;         // the way the sun's light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uPointCount;
uniform vec4 uPointPosRange[4];
uniform vec3 uPointColor[4];
uniform vec3 uCameraPos;
#include "fog"
uniform sampler2D uReflectionTex;
uniform float uReflectionStrength;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowStrength;  // 0: no shadows
uniform float uShadowTexel;     // one shadow-map pixel, in [0, 1] units
layout(location = 0) out vec4 fragColor;

// How much sun reaches the fragment, four filtered taps.
float sunlight(float facing) {
    if (uShadowStrength <= 0.0) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Surfaces turned from the sun need more bias against acne.
    p.z -= uShadowTexel * (1.5 + 3.0 * (1.0 - facing));
    float h = 0.5 * uShadowTexel;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-h, -h), p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(h, -h), p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(-h, h), p.z)) +
                texture(uShadowMap, vec3(p.xy + vec2(h, h), p.z));
    return 1.0 - uShadowStrength * (1.0 - lit * 0.25);
}

void main() {
    vec2 uv = vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uMainTexFlip));
    vec4 base = vColor * texture(uMainTex, uv);
    vec3 color = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        float facing = max(dot(n, -uLightDir), 0.0);
        light += uLightColor * facing * (facing > 0.0 ? sunlight(facing) : 1.0);
        for (int i = 0; i < 4; ++i) {
            if (i >= uPointCount) break;
            vec3 d = uPointPosRange[i].xyz - vWorldPos;
            float dist = length(d);
            float fade = clamp(1.0 - dist / uPointPosRange[i].w, 0.0, 1.0);
            light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fade * fade;
        }
        color = base.rgb * light + uEmission;
    }
    if (uReflectionStrength > 0.0) {
        // The mirror camera shares this view's projection: sample where the
        // fragment lies on screen.
        vec2 screen = vClip.xy / vClip.w * 0.5 + 0.5;
        color = mix(color, texture(uReflectionTex, screen).rgb, uReflectionStrength);
    }
    color = applyFog(color, length(vWorldPos - uCameraPos));
    fragColor = vec4(color, base.a);
}
)";

// Needs no vertex buffer: gl_VertexID 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3),
// whose long edge just passes through (1,1), so the whole view is covered without a diagonal seam.
// Depth is a plain 0.0 rather than the far plane, so keeping the sky behind objects is up to the
// draw order and depth state.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Unprojects the pixel at two depths and takes the difference as the view ray, which works for
// orthographic cameras as well as perspective ones. The depths must differ, nearer one first, or
// the ray has no length or points backwards. Both gradients meet at uHorizon where dir.y is 0;
// below it the square root makes -0.25 already half ground. A sun size of 1 puts the disc's soft
// edge between cosines 0.98 and 0.99. Size 0 skips the glow too, and avoids a smoothstep with
// equal edges.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec2 uRayDepths;        // two clip depths along every view ray
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform float uExponent;
uniform float uSunSize;
uniform vec3 uSunDir;           // towards the sun
uniform vec3 uSunColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, uRayDepths.x, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, uRayDepths.y, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 color;
    if (dir.y >= 0.0)
        color = mix(uHorizon, uSky, pow(dir.y, max(uExponent, 1e-3)));
    else
        color = mix(uHorizon, uGround, pow(-dir.y, 0.5));
    if (uSunSize > 0.0) {
        float s = dot(dir, uSunDir);
        color += uSunColor * (smoothstep(1.0 - uSunSize * 0.02, 1.0 - uSunSize * 0.01, s)
                              + 0.25 * pow(max(s, 0.0), 64.0));
    }
    fragColor = vec4(color, 1.0);
}
)";

// Takes positions in pixels from the top left corner with y down, and flips y for clip space. On a
// 1280 by 720 screen, (0,0) becomes (-1,1), (640,360) the centre and (1280,720) becomes (1,-1).
// uScreen must be in the same units as the positions and never zero.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// With uAlphaOnly the red channel is read as coverage and the colour comes from the vertex alone:
// red 0.5 under vertex alpha 0.8 gives alpha 0.4. The rgb is not scaled by that coverage, so
// blending has to weigh it by alpha.
const char* const kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
uniform float uFlipV;           // 1: a render texture (bottom row first)
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV)));
    if (uAlphaOnly == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = vColor * t;
}
)";

// The position chain must stay the same as in kSceneVertex, or shadows come away from the bodies
// that cast them. Attribute locations match as well, so one vertex layout can feed both programs.
// No depth bias is added here; sunlight() applies it when reading the map.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 iModel;
#include "skin"
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (iModel * (skinMatrix() * vec4(aPosition, 1.0))); }
)";

// The depth written by the pipeline is what the scene shader compares against; the colour carries
// nothing. No texture is read, so transparent texels cast solid shadows.
const char* const kShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

}  // namespace tq::render::shaders
