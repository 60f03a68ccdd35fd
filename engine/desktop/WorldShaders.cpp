/*
 * Compiles a vertex and a fragment shader and links them into one program, which the caller then
 * owns. LinkWorldProgram runs Compile for each stage, stops at the first one that fails and passes
 * the driver's log back through `error`. In the fragment shader a soft shadow returns early, unlit
 * and without fog, while other shapes go through light, tiles and fog in that order.
 */
#include "engine/desktop/WorldShaders.h"

#include <array>

namespace Engine::Desktop {

namespace {

// Both shaders follow GLSL_HEADER.
constexpr const char* VERTEX_SHADER = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uShapeToWorld;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vWorld;
void main() {
    vLocal = aPosition;
    vNormal = uNormalMatrix * aNormal;
    vec4 world = uShapeToWorld * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// uTiles: metres along the plane's x and z, zero for other shapes; the
// tiles' lines and shades fade where a tile gets smaller than a few pixels,
// so that the distance shows no moire or dashes. uShadow: 1 for a soft
// shadow (alpha falling from the centre to the rim). Everything fades into
// uFog (the sky) with distance.
constexpr const char* FRAGMENT_SHADER = R"(in vec3 vNormal;
in vec3 vLocal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec2 uTiles;
uniform float uShadow;
uniform vec3 uCamera;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    float alpha = uColor.a;
    if (uShadow > 0.5) {
        float centre = clamp(1.0 - length(vLocal.xz) * 2.0, 0.0, 1.0);
        alpha *= centre * centre;
        fragColor = vec4(uColor.rgb, alpha);
        return;
    }
    vec3 normal = normalize(vNormal);
    if (!gl_FrontFacing) {
        normal = -normal;
    }
    float light = 0.6 + 0.4 * max(dot(normal, uLightDirection), 0.0);
    if (uTiles.x > 0.0) {
        vec2 cell = (vLocal.xz + 0.5) * uTiles;
        vec2 width = max(fwidth(cell), vec2(1.0e-6));
        float detail = 1.0 - smoothstep(0.08, 0.35, max(width.x, width.y));
        vec2 tile = floor(cell);
        if (mod(tile.x + tile.y, 2.0) >= 1.0) {
            light *= 1.0 - 0.08 * detail;
        }
        vec2 toEdge = abs(fract(cell + 0.5) - 0.5) / width;
        float line = 1.0 - clamp(min(toEdge.x, toEdge.y), 0.0, 1.0);
        light *= 1.0 - 0.3 * line * detail;
    }
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCamera));
    fragColor = vec4(mix(uColor.rgb * light, uFog, fog), alpha);
}
)";

// Returns a shader object that the caller must delete, or 0 with the log in `error`; on success
// `error` stays as it was.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    // GL joins the parts in array order, which puts GLSL_HEADER first. The null lengths argument
    // below means that each part ends at its null character.
    const std::array<const char*, 2> parts{GLSL_HEADER, source};
    glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
    glCompileShader(shader);
    GLint isCompiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &isCompiled);
    if (isCompiled != GL_TRUE) {
        // Zero-filled, and GL cuts a longer log to fit with its terminator, so data() is always a
        // complete string.
        std::array<char, 1024> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint LinkWorldProgram(std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SHADER, error);
    // The fragment stage is skipped after a failed vertex stage, so `error` keeps the first
    // message and the one test below covers both failures.
    const GLuint fragment = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, error) : 0;
    if (fragment == 0) {
        // GL ignores deleting 0, which is the value here when the vertex stage failed.
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and goes away together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint isLinked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &isLinked);
    if (isLinked != GL_TRUE) {
        std::array<char, 1024> log{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader program: ") + log.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace Engine::Desktop
