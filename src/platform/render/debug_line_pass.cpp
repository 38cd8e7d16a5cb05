/*
 * Draws the frame's guide segments as GL lines blended over the scene. Renderer::drawDebugLines()
 * builds the pass at the first camera that has lines to show, then calls draw() for each such
 * camera. init() must succeed before draw() has an effect, and a failed init() turns the lines off
 * for good instead of being tried again. The GL context must be current throughout, destruction
 * included.
 */
#include "platform/render/debug_line_pass.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/gpu.h"

namespace tq::render {

namespace {

const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Seven packed floats, 28 bytes, with the colour at byte 12; the attribute pointers in init() rely
// on this layout.
struct Vertex {
    float position[3];
    float color[4];
};

}  // namespace

DebugLinePass::~DebugLinePass() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

bool DebugLinePass::init(std::string& error) {
    program_ = linkProgram(kLineVertex, kLineFragment, "debug line", error);
    if (!program_) return false;
    viewProj_ = glGetUniformLocation(program_, "uViewProj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The vertex array records vbo_ with each pointer, so draw() can resize and refill that buffer
    // without setting the pointers again.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    return true;
}

void DebugLinePass::draw(const DebugLines& lines, const Mat4& viewProj) {
    if (lines.empty() || !program_) return;
    std::vector<Vertex> vertices;
    vertices.reserve(lines.segments().size() * 2);
    for (const DebugLines::Segment& s : lines.segments()) {
        const Vec4& c = s.color;
        vertices.push_back({{s.from.x, s.from.y, s.from.z}, {c.r, c.g, c.b, c.a}});
        vertices.push_back({{s.to.x, s.to.y, s.to.z}, {c.r, c.g, c.b, c.a}});
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex));
    // The store grows and is never shrunk. 100 segments make 200 vertices, or 5600 bytes; a later,
    // smaller frame overwrites just the front of it.
    if (bytes > capacity_) {
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        capacity_ = bytes;
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());

    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Lines are tested against the scene's depth but do not write their own, so they cannot hide
    // what is drawn later.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
    // Depth writes must be back on before the next depth clear, which the mask would otherwise
    // block. The depth test, depth function, culling and blend function stay as set above.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace tq::render

namespace tq::render {

// The renderer's side, kept here beside the pass it drives.
void Renderer::drawDebugLines(const Camera& camera, const Mat4& viewProj) {
    // Guides belong to the screen's views, not to mirrors or other textures.
    if (debugLines_.empty() || camera.targetTexture || linePassFailed_) return;
    if (!linePass_) {
        auto pass = std::make_unique<DebugLinePass>();
        std::string error;
        // On failure the local pass frees whatever it made, and the flag keeps the error from
        // being logged again each frame.
        if (!pass->init(error)) {
            linePassFailed_ = true;
            camera.engine().log().error("debug lines are off: " + error);
            return;
        }
        linePass_ = std::move(pass);
    }
    linePass_->draw(debugLines_, viewProj);
}

}  // namespace tq::render
