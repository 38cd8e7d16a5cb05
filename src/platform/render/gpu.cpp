// Contents
//   [programs]  shader compiling and linking
//   [objects]   framebuffers and mesh buffers made and freed
//   [life]      the GPU side's start (programs, samplers) and end
//   [caches]    meshes, instances, images and targets, swept when their owners go
//   [present]   the frame to the window
#include "platform/render/gpu.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tq::render {

// --- [programs] ------------------------------------------------------------------

namespace {

// The context must be current, since epoxy asks it which kind of GL runs. GLSL ES has no default
// float precision in fragment shaders, so the ES header sets one.
std::string versionLine() {
    return epoxy_is_desktop_gl()
               ? "#version 330 core\n"
               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

// The body with each line `#include "NAME"` replaced by its chunk.
std::string withChunks(std::string_view body) {
    // Holds the addresses of the chunk pointers, which are followed at the point of insertion.
    // Chunks are inserted as they are: an include line inside a chunk is not expanded.
    static constexpr std::pair<std::string_view, const char* const*> kChunks[] = {
        {"#include \"fog\"", &shaders::kFogChunk},
        {"#include \"skin\"", &shaders::kSkinChunk},
    };
    std::string out;
    for (std::size_t start = 0; start < body.size();) {
        std::size_t end = body.find('\n', start);
        // A last line without a newline still counts and gains one: for "a\nb" the passes start at
        // 0 and 2, and the next start, 4, ends the loop.
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = body.substr(start, end - start);
        // The whole line must match, so an indented include or one with trailing spaces passes
        // through unchanged and reaches the GLSL compiler.
        const auto* chunk = std::find_if(std::begin(kChunks), std::end(kChunks),
                                         [&](const auto& c) { return c.first == line; });
        if (chunk != std::end(kChunks))
            out += *chunk->second;
        else
            out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// Returns 0 with the error set, or a shader the caller must delete. The version text goes first
// because GLSL accepts nothing but blanks and comments before it.
GLuint compile(GLenum kind, const char* body, std::string& error) {
    const std::string src = versionLine() + withChunks(body);
    const char* text = src.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut at 2047 characters; GL ends it with a zero.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not build: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vertex, const char* fragment, const char* what, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    // The fragment shader is skipped when the vertex shader fails, so the first error is the one
    // reported.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        // Puts the program's name in front, giving for example "scene vertex shader does not
        // build: ...".
        error = std::string(what) + " " + error;
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The program keeps attached shaders alive; deleting them here only marks them, and they go
    // when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string(what) + " program does not link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

GLuint linkProgram(const char* vertex, const char* fragment, const char* what, std::string& error) {
    return link(vertex, fragment, what, error);
}

// --- [objects] -------------------------------------------------------------------

namespace {

// Clearing the names lets a target be freed twice or built again, and clearing drawn stops
// targetColor() from offering a picture that is gone. Size, version and owner are left for the
// caller to overwrite.
void freeTarget(GpuTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.depthTexture) glDeleteTextures(1, &t.depthTexture);
    t.fbo = t.color = t.depth = t.depthTexture = 0;
    t.drawn = false;
}

// Rebuilds the target from nothing, so its old picture is lost. The new framebuffer stays bound on
// return, and version and owner are up to the caller.
void makeTarget(GpuTarget& t, int width, int height, int depthBits) {
    freeTarget(t);
    t.width = width;
    t.height = height;
    t.depthBits = depthBits;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // Zero gives a target without a depth buffer, 16 a 16-bit one and any other positive number a
    // 24-bit one. A renderbuffer serves here because this depth is not sampled, unlike the shadow
    // map's.
    if (depthBits > 0) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              depthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, width,
                              height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
}

// With a buffer bound, GL reads the pointer argument of an attribute as a byte offset into that
// buffer.
void* offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Leaves the old names in place, so the entry must be erased or dropped straight after.
void freeMesh(GpuMesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
}

// One interleaved vertex: position 3, normal 3, uv 2, colour 4; a skinned
// one adds its four joints (as floats) and their weights.
template <std::size_t N>
struct VertexOf {
    float v[N];
    // Compares bytes, in step with VertexHash, which hashes the same bytes: 0 and -0 stay distinct
    // vertices, and equal vertices have equal hashes.
    bool operator==(const VertexOf& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
template <std::size_t N>
struct VertexHash {
    std::size_t operator()(const VertexOf<N>& x) const {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits on every target
        const auto* b = reinterpret_cast<const unsigned char*>(x.v);
        for (std::size_t i = 0; i < sizeof x.v; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// Corners that two triangles share (a quad's diagonal) are stored once; the
// triangles keep their order. Fills the bound array and element buffers.
template <std::size_t N>
std::size_t uploadVertices(const Mesh& m, GpuMesh& g) {
    using Vertex = VertexOf<N>;
    // Positions are read as a plain list of triangle corners. A quad of six corners becomes four
    // vertices and indices such as 0, 1, 2, 0, 2, 3.
    const std::size_t n = m.positions.size();
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::unordered_map<Vertex, std::uint32_t, VertexHash<N>> seen;
    vertices.reserve(n);
    indices.reserve(n);
    seen.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = m.positions[i];
        // Attributes the mesh lacks, or has too few of, default to an upward normal, a zero uv and
        // white.
        const Vec3 nr = i < m.normals.size() ? m.normals[i] : Vec3(0.f, 1.f, 0.f);
        const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.f);
        const Vec4 c = i < m.colors.size() ? m.colors[i] : Vec4(1.f);
        Vertex v{{p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a}};
        // The 20-float layout reads joints and weights without a range check, so both must cover
        // each position; mesh() chooses it accordingly. The 12-float version does not compile this
        // block at all.
        if constexpr (N > 12) {
            const glm::u8vec4 j = m.joints[i];
            const Vec4 w = m.weights[i];
            const float extra[8] = {float(j.x), float(j.y), float(j.z), float(j.w), w.x, w.y, w.z, w.w};
            std::memcpy(v.v + 12, extra, sizeof extra);
        }
        // The index offered is the one the vertex would get if new. For a repeat, emplace changes
        // nothing and gives back the earlier entry with its index.
        auto [it, added] = seen.emplace(v, static_cast<std::uint32_t>(vertices.size()));
        if (added) vertices.push_back(v);
        indices.push_back(it->second);
    }
    g.indexCount = static_cast<GLsizei>(indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding belongs to the bound vertex array, so mesh() must bind g.vao
    // before it calls this.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    // With 65536 vertices the highest index is 65535, the largest that 16 bits hold; one vertex
    // more needs 32-bit indices. drawInstances() reads the choice from indexType.
    if (vertices.size() <= 65536) {
        std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
        g.indexType = GL_UNSIGNED_SHORT;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)), shorts.data(),
                     GL_STATIC_DRAW);
    } else {
        g.indexType = GL_UNSIGNED_INT;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    // The vertex size in bytes, which mesh() uses as its stride: 48 for 12 floats, 80 for 20.
    return sizeof(Vertex);
}

}  // namespace

// --- [life] ----------------------------------------------------------------------

Renderer::Gpu::~Gpu() {
    for (auto& [id, m] : meshes) freeMesh(m);
    for (auto& [key, img] : images) glDeleteTextures(1, &img.texture);
    for (auto& [id, t] : targets) freeTarget(t);
    freeTarget(screen);
    freeTarget(shadowMap);
    glDeleteProgram(shadow.id);
    glDeleteProgram(water.id);
    glDeleteProgram(scene.id);
    glDeleteProgram(sky.id);
    glDeleteProgram(overlay.id);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &overlayVao);
    glDeleteBuffers(1, &overlayVbo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &jointTexture);
    glDeleteSamplers(1, &samplerRepeat);
    glDeleteSamplers(1, &samplerClamp);
}

bool Renderer::Gpu::init(std::string& error) {
    // Each link runs only if the one before it worked, so error keeps the first failure and
    // testing shadow.id covers all four programs.
    scene.id = link(shaders::kSceneVertex, shaders::kSceneFragment, "scene", error);
    sky.id = scene.id ? link(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error) : 0;
    overlay.id =
        sky.id ? link(shaders::kOverlayVertex, shaders::kOverlayFragment, "widget", error) : 0;
    shadow.id =
        overlay.id ? link(shaders::kShadowVertex, shaders::kShadowFragment, "shadow", error) : 0;
    if (!shadow.id || !initWater(error)) return false;

    // A name the linked program does not use gives -1, and GL silently ignores writes to that
    // location.
    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint p = scene.id;
    scene.viewProj = loc(p, "uViewProj");
    scene.emission = loc(p, "uEmission");
    scene.mainTex = loc(p, "uMainTex");
    scene.mainTexFlip = loc(p, "uMainTexFlip");
    scene.lit = loc(p, "uLit");
    scene.lightDir = loc(p, "uLightDir");
    scene.lightColor = loc(p, "uLightColor");
    scene.ambientSky = loc(p, "uAmbientSky");
    scene.ambientGround = loc(p, "uAmbientGround");
    scene.pointCount = loc(p, "uPointCount");
    scene.pointPosRange = loc(p, "uPointPosRange");
    scene.pointColor = loc(p, "uPointColor");
    scene.cameraPos = loc(p, "uCameraPos");
    scene.fogMode = loc(p, "uFogMode");
    scene.fogColor = loc(p, "uFogColor");
    scene.fogParams = loc(p, "uFogParams");
    scene.reflectionTex = loc(p, "uReflectionTex");
    scene.reflectionStrength = loc(p, "uReflectionStrength");
    scene.shadowMap = loc(p, "uShadowMap");
    scene.shadowMatrix = loc(p, "uShadowMatrix");
    scene.shadowStrength = loc(p, "uShadowStrength");
    scene.shadowTexel = loc(p, "uShadowTexel");
    glUseProgram(p);
    // Sampler units are program state: set once while the program is in use, they hold for later
    // draws. The main texture takes unit 0, the reflection 1 and the shadow map 2.
    glUniform1i(scene.mainTex, 0);
    glUniform1i(scene.reflectionTex, 1);
    glUniform1i(scene.shadowMap, 2);
    scene.joints = loc(p, "uJoints");
    glUniform1i(scene.joints, static_cast<GLint>(kJointTextureUnit));
    shadow.lightViewProj = loc(shadow.id, "uLightViewProj");
    shadow.joints = loc(shadow.id, "uJoints");
    glUseProgram(shadow.id);
    // The same unit as in the scene program, so one joint upload serves both.
    glUniform1i(shadow.joints, static_cast<GLint>(kJointTextureUnit));

    p = sky.id;
    sky.invViewProj = loc(p, "uInvViewProj");
    sky.rayDepths = loc(p, "uRayDepths");
    sky.sky = loc(p, "uSky");
    sky.horizon = loc(p, "uHorizon");
    sky.ground = loc(p, "uGround");
    sky.exponent = loc(p, "uExponent");
    sky.sunSize = loc(p, "uSunSize");
    sky.sunDir = loc(p, "uSunDir");
    sky.sunColor = loc(p, "uSunColor");

    p = overlay.id;
    overlay.screen = loc(p, "uScreen");
    overlay.tex = loc(p, "uTex");
    overlay.alphaOnly = loc(p, "uAlphaOnly");
    overlay.flipV = loc(p, "uFlipV");
    glUseProgram(p);
    glUniform1i(overlay.tex, 0);
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    glGenBuffers(1, &instanceVbo);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    // 32 bytes a vertex, with the uv at byte 8 and the colour at byte 16. The vertex array
    // remembers overlayVbo, so new contents need no new pointers.
    constexpr GLsizei stride = sizeof(float) * 8;  // position 2, uv 2, colour 4
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 4));
    glBindVertexArray(0);

    const std::uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Joint matrices are fetched texel by texel: no filtering, no mipmaps.
    glGenTextures(1, &jointTexture);
    glBindTexture(GL_TEXTURE_2D, jointTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // An empty list still counts as one row, so the texture can have storage before a skinned mesh
    // appears.
    uploadJoints({});

    // A sampler bound to a unit overrides the texture's own filter and wrap settings. This one
    // reads mipmaps, which image() builds; samplerClamp reads level 0 alone, so it also suits
    // textures without mipmaps, such as those from makeTarget().
    glGenSamplers(1, &samplerRepeat);
    glSamplerParameteri(samplerRepeat, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(samplerRepeat, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(samplerRepeat, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(samplerRepeat, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenSamplers(1, &samplerClamp);
    glSamplerParameteri(samplerClamp, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplerClamp, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplerClamp, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(samplerClamp, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A shadow sampler always has a depth texture to compare with.
    shadowTarget(1);
    // GL holds an error until it is read, so one check here covers the calls above, along with an
    // error left unread from before init().
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL reported an error while the renderer started";
        return false;
    }
    return true;
}

// --- [caches] --------------------------------------------------------------------

void Renderer::Gpu::sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            freeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = images.begin(); it != images.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets.begin(); it != targets.end();) {
        if (it->second.owner.expired()) {
            freeTarget(it->second);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the buffers for the mesh's current version, uploading when it is new or its version has
// changed. Editing a mesh without raising its version leaves the old vertices on the GPU.
const GpuMesh* Renderer::Gpu::mesh(const std::shared_ptr<Mesh>& m) {
    GpuMesh& g = meshes[m->id()];
    if (g.vao && g.version == m->version) return &g;
    // Made once per mesh; a later version refills the same names.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.owner = m;
    g.version = m->version;
    glBindVertexArray(g.vao);
    // A skinned mesh whose weights do not match its positions in number is uploaded in the plain
    // layout, which keeps uploadVertices() within the weights.
    const bool skinned = m->skinned() && m->weights.size() == m->positions.size();
    // Must come before the attribute pointers: it leaves g.vbo bound, and each pointer takes the
    // array buffer bound at that moment.
    const auto stride = static_cast<GLsizei>(skinned ? uploadVertices<20>(*m, g) : uploadVertices<12>(*m, g));

    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 6));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 8));
    if (skinned) {
        glEnableVertexAttribArray(kJointsLocation);
        glVertexAttribPointer(kJointsLocation, 4, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 12));
        glEnableVertexAttribArray(kJointsLocation + 1);
        glVertexAttribPointer(kJointsLocation + 1, 4, GL_FLOAT, GL_FALSE, stride, offset(sizeof(float) * 16));
    } else {
        // The vertex array keeps its state between versions. If a mesh stops being skinned, the
        // old joint pointers would otherwise go on reading at a stale stride.
        glDisableVertexAttribArray(kJointsLocation);
        glDisableVertexAttribArray(kJointsLocation + 1);
    }
    // Instance attributes advance once per instance; their buffer comes with
    // bindInstances().
    for (GLuint a = kInstanceLocation; a < kInstanceLocation + 9; ++a)
        glVertexAttribDivisor(a, 1);
    // Unbound so that a later element buffer binding does not end up in this mesh's vertex array.
    glBindVertexArray(0);
    return &g;
}

// Replaces the whole buffer, so the first passed to bindInstances() counts from the start of the
// latest upload.
void Renderer::Gpu::uploadInstances(const InstanceData* data, std::size_t count) {
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(InstanceData));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A fresh store each pass, so the driver never waits for the last one's draws.
    if (bytes > instanceCapacity) instanceCapacity = std::max<GLsizeiptr>(bytes, instanceCapacity * 3 / 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

// Points the mesh's instance attributes at record first and leaves its vertex array bound for
// drawInstances(). The start is moved through the pointers because GL 3.3 and ES 3.0 have no base
// instance argument, so each batch with another start needs its own call.
void Renderer::Gpu::bindInstances(const GpuMesh& m, std::size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    constexpr GLsizei stride = sizeof(InstanceData);
    const std::size_t base = first * sizeof(InstanceData);
    // A matrix attribute takes one location per column. The model fills slots 0 to 3 in steps of
    // 16 bytes, the normal matrix 4 to 6 in steps of 12, the tint 7 and jointBase 8: the nine
    // slots whose divisor mesh() sets.
    for (GLuint col = 0; col < 4; ++col) {
        glEnableVertexAttribArray(kInstanceLocation + col);
        glVertexAttribPointer(kInstanceLocation + col, 4, GL_FLOAT, GL_FALSE, stride,
                              offset(base + offsetof(InstanceData, model) + col * 4 * sizeof(float)));
    }
    for (GLuint col = 0; col < 3; ++col) {
        glEnableVertexAttribArray(kInstanceLocation + 4 + col);
        glVertexAttribPointer(kInstanceLocation + 4 + col, 3, GL_FLOAT, GL_FALSE, stride,
                              offset(base + offsetof(InstanceData, normal) + col * 3 * sizeof(float)));
    }
    glEnableVertexAttribArray(kInstanceLocation + 7);
    glVertexAttribPointer(kInstanceLocation + 7, 4, GL_FLOAT, GL_FALSE, stride,
                          offset(base + offsetof(InstanceData, tint)));
    glEnableVertexAttribArray(kInstanceLocation + 8);
    glVertexAttribPointer(kInstanceLocation + 8, 1, GL_FLOAT, GL_FALSE, stride,
                          offset(base + offsetof(InstanceData, jointBase)));
}

void Renderer::Gpu::uploadJoints(const std::vector<float>& rows) {
    constexpr std::size_t rowFloats = static_cast<std::size_t>(kJointTextureWidth) * 4;
    // Rounds up to whole rows: data for two and a half rows needs three. Four floats fill one
    // texel, so the list's length should be a multiple of four.
    const int needed = std::max(1, static_cast<int>((rows.size() + rowFloats - 1) / rowFloats));
    // This unit stays active on return, so a later glBindTexture acts on it until another unit is
    // chosen.
    glActiveTexture(GL_TEXTURE0 + kJointTextureUnit);
    glBindTexture(GL_TEXTURE_2D, jointTexture);
    if (needed > jointRows) {
        // Grows by half again so a herd coming in does not remake it each frame.
        jointRows = std::max(needed, jointRows * 3 / 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kJointTextureWidth, jointRows, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
    }
    if (rows.empty()) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int full = static_cast<int>(rows.size() / rowFloats);
    // Whole rows go up as one rectangle and the remainder as a strip one texel high. Rounding the
    // rectangle up instead would read past the end of the vector.
    if (full > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kJointTextureWidth, full, GL_RGBA, GL_FLOAT, rows.data());
    const std::size_t rest = rows.size() - static_cast<std::size_t>(full) * rowFloats;
    if (rest > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, static_cast<GLsizei>(rest / 4), 1, GL_RGBA, GL_FLOAT,
                        rows.data() + static_cast<std::size_t>(full) * rowFloats);
}

// Draws with whatever vertex array is bound, so bindInstances() for the same mesh must come first.
// The null pointer means byte 0 of the element buffer that the vertex array holds.
void Renderer::Gpu::drawInstances(const GpuMesh& m, std::size_t count) {
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, m.indexType, nullptr,
                            static_cast<GLsizei>(count));
}

GLuint Renderer::Gpu::image(const std::shared_ptr<const Image>& img) {
    // Widened before multiplying, so large sides do not overflow int. A 2 by 2 picture needs 16
    // bytes; with fewer, the upload would read past the end of the data.
    if (!img || img->width <= 0 || img->height <= 0 ||
        img->rgba.size() <
            static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4)
        return white;
    GpuImage& g = images[img.get()];
    // The same address may now hold a new picture: the old owner is gone.
    std::shared_ptr<const Image> owner = g.owner.lock();
    // An expired owner locks to null, which cannot equal img here, so a reused address leads to an
    // upload even if the version numbers agree.
    if (g.texture && owner == img && g.version == img->version) return g.texture;
    if (!g.texture) glGenTextures(1, &g.texture);
    g.owner = img;
    g.version = img->version;
    // Binds on whichever unit is active and so replaces that unit's texture; a cache hit binds
    // nothing. Callers must bind the result themselves.
    glBindTexture(GL_TEXTURE_2D, g.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img->rgba.data());
    // Built anew after each upload, as the smaller levels would otherwise still show the old
    // picture.
    glGenerateMipmap(GL_TEXTURE_2D);
    return g.texture;
}

GpuTarget& Renderer::Gpu::target(const std::shared_ptr<RenderTexture>& rt) {
    GpuTarget& t = targets[rt->id()];
    // A blank entry has no framebuffer and is built here. Rebuilding clears drawn, so
    // targetColor() returns 0 until the texture is marked drawn again.
    if (!t.fbo || t.version != rt->version() || t.width != rt->width() ||
        t.height != rt->height()) {
        makeTarget(t, rt->width(), rt->height(), rt->depthBits());
        t.version = rt->version();
    }
    t.owner = rt;
    return t;
}

// Looks up without creating an entry. The result is 0 for an unknown id, a target not yet drawn or
// one whose owner is gone but not yet swept.
GLuint Renderer::Gpu::targetColor(std::uint32_t id) const {
    auto it = targets.find(id);
    return it != targets.end() && it->second.drawn && !it->second.owner.expired() ? it->second.color
                                                                                  : 0;
}

// Frames are drawn here first and reach the window through present(). A change of size rebuilds
// the target and drops its contents.
GpuTarget& Renderer::Gpu::screenTarget(int width, int height) {
    if (!screen.fbo || screen.width != width || screen.height != height)
        makeTarget(screen, width, height, 24);
    return screen;
}

GpuTarget& Renderer::Gpu::shadowTarget(int size) {
    // Asking again for the same size costs nothing; another size discards the map and its depths.
    if (shadowMap.fbo && shadowMap.width == size) return shadowMap;
    freeTarget(shadowMap);
    shadowMap.width = shadowMap.height = size;
    shadowMap.depthBits = 24;
    glGenTextures(1, &shadowMap.depthTexture);
    glBindTexture(GL_TEXTURE_2D, shadowMap.depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of a comparison instead of the depth: 1 where the reference is no
    // farther than the stored depth, else 0. Linear filtering may then blend neighbouring results
    // into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowMap.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                           shadowMap.depthTexture, 0);
    const GLenum none = GL_NONE;
    // This framebuffer has no colour attachment, so drawing and reading colour are switched off.
    // Both settings belong to the framebuffer and must be made while it is bound.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return shadowMap;
}

// --- [present] -------------------------------------------------------------------

void Renderer::Gpu::present(int windowWidth, int windowHeight) {
    if (!screen.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Stretches the picture when the sizes differ, for example 1280 by 720 onto 2560 by 1440.
    // Linear filtering is allowed because only colour is copied; GL accepts nothing but nearest
    // for depth.
    glBlitFramebuffer(0, 0, screen.width, screen.height, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Waits for the GPU to finish drawing to t, since the pixels are copied straight into memory.
Image Renderer::Gpu::read(const GpuTarget& t) const {
    Image out(t.width, t.height, 0);
    std::vector<std::uint8_t> rows(out.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL keeps the bottom row first.
    const std::size_t stride = static_cast<std::size_t>(t.width) * 4;
    // Copies rows in reverse so that the image starts at the top: with height 3, row 0 comes from
    // row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < t.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * stride,
                    rows.data() + static_cast<std::size_t>(t.height - 1 - y) * stride, stride);
    return out;
}

}  // namespace tq::render
