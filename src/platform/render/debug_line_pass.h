#pragma once
// The GPU side of the debug lines (internal to the render layer): one
// program and one growing vertex buffer, drawn with depth testing so that
// guides sit in the scene instead of on top of it.

#include <epoxy/gl.h>

#include <string>

#include "platform/engine/math.h"
#include "platform/render/debug_lines.h"

namespace tq::render {

class DebugLinePass {
  public:
    DebugLinePass() = default;
    DebugLinePass(const DebugLinePass&) = delete;
    DebugLinePass& operator=(const DebugLinePass&) = delete;
    ~DebugLinePass();

    // Builds the program; false with `error` set.
    bool init(std::string& error);
    // Draws every segment into the bound target with `viewProj`.
    void draw(const DebugLines& lines, const Mat4& viewProj);

  private:
    GLuint program_ = 0;
    GLint viewProj_ = -1;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLsizeiptr capacity_ = 0;  // bytes in vbo_
};

}  // namespace tq::render
