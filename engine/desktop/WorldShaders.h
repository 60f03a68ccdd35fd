#pragma once

// The world's one shader program: lit shapes, floor tiles, contact shadows and
// the fog into the sky, from one source for OpenGL 3.3 and WebGL2.

#include "engine/desktop/GlApi.h"

#include <string>

namespace Engine::Desktop {

// The linked program; 0 (with the compiler's or linker's words in `error`)
// when the driver refuses it. Needs the current GL context.
GLuint LinkWorldProgram(std::string& error);

} // namespace Engine::Desktop
