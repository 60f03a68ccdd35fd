#pragma once

// The OpenGL functions and the shading language this backend draws with:
// OpenGL 3.3 core through libepoxy on the desktop, WebGL2 (OpenGL ES 3.0)
// in a page. The shaders are written once, below a header line from here.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace Engine::Desktop {

#ifdef __EMSCRIPTEN__
inline constexpr const char* GLSL_VERSION = "#version 300 es";
// Put before every shader's source: the version and the default precision
// that OpenGL ES requires in a fragment shader.
inline constexpr const char* GLSL_HEADER = "#version 300 es\nprecision highp float;\n";
// The context's version as major * 10 + minor; a WebGL2 context is 3.0,
// which has everything the 3-D view uses from 3.3.
inline int GlVersion() {
    return 33;
}
inline constexpr bool IS_GL_ES = true;
// Whether the world's picture may be kept between frames and copied into the
// window. In a page the copied picture comes out empty after the frame it
// was drawn in (seen in Chromium's WebGL2; the cause is not found yet), so
// the world is drawn into the window in every frame that draws.
inline constexpr bool CAN_KEEP_PICTURE = false;
inline constexpr int GL_CONTEXT_MAJOR = 3;
inline constexpr int GL_CONTEXT_MINOR = 0;
inline void ClearDepth(float depth) {
    glClearDepthf(depth);
}
#else
inline constexpr const char* GLSL_VERSION = "#version 330 core";
inline constexpr const char* GLSL_HEADER = "#version 330 core\n";
inline int GlVersion() {
    return epoxy_gl_version();
}
inline constexpr bool IS_GL_ES = false;
inline constexpr bool CAN_KEEP_PICTURE = true;
inline constexpr int GL_CONTEXT_MAJOR = 3;
inline constexpr int GL_CONTEXT_MINOR = 3;
inline void ClearDepth(float depth) {
    glClearDepth(depth);
}
#endif

} // namespace Engine::Desktop
