#pragma once
// The web's OpenGL is WebGL 2 through Emscripten's OpenGL ES 3.0 headers; the
// renderer asks libepoxy which kind of context it has, so it is answered here.
#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
