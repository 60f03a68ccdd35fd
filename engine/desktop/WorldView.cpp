/*
 * Turns a scene's shapes into a sorted draw list and draws it with OpenGL, keeping the finished
 * picture where possible so that an unchanged view costs a copy instead of a redraw. Collect puts
 * opaque items first, and the GL side relies on that order when it switches blending on once.
 * CameraFor gives the WorldCamera that HideEffectsUnderPanels and Draw take. Until Create has
 * succeeded, Draw only clears the window to the background. After that it chooses between copying
 * the kept picture, drawing into it, and drawing straight into the window's framebuffer.
 */
#include "engine/desktop/WorldView.h"

#include "engine/Transform.h"
#include "engine/desktop/GlApi.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Panel.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Engine::Desktop {

namespace {

// Round shapes step by 15 degrees both ways: 360 / 24 round the axis and 180 / 12 from pole to
// pole.
constexpr int ROUND_SEGMENTS = 24;
constexpr int SPHERE_STACKS = 12;
constexpr int PARTICLE_COUNT = 10;
constexpr float PARTICLE_SPREAD_METRES = 0.6f;
// A panel whose edge falls up to half a pixel short of the screen's edge still counts as covering
// it.
constexpr float COVER_TOLERANCE_PIXELS = 0.5f;
constexpr GLint WANTED_SAMPLES = 4; // smooth edges, where a GPU draws them

// Mesa's software rasterizers: there every sample costs the CPU, which
// would halve the frame rate of a moving view.
bool IsSoftwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A renderer without a name counts as software, which leaves multisampling off.
    if (name == nullptr) {
        return true;
    }
    const std::string renderer(name);
    return renderer.find("llvmpipe") != std::string::npos ||
           renderer.find("softpipe") != std::string::npos ||
           renderer.find("swrast") != std::string::npos;
}
// Must have unit length: the shader uses its dot product with the unit normal as a cosine, so that
// brightness runs from 0.6 facing away to 1.0 facing the light.
const Vector3 LIGHT_DIRECTION = glm::normalize(Vector3{0.4f, 1.0f, -0.3f}); // towards the light

// Fixed directions spread over a sphere (golden-angle spiral).
Vector3 ParticleDirection(int index) {
    // Takes the middle of ten equal slices of height: index 0 gives y = 0.9 and index 9 gives y =
    // -0.9, so no particle sits on a pole. Equal slices of height hold equal areas of a sphere,
    // which keeps the spread even.
    const float y = 1.0f - 2.0f * (static_cast<float>(index) + 0.5f) / PARTICLE_COUNT;
    // The sphere's radius at height y, which gives the result unit length: at y = 0.9 it is
    // sqrt(0.19), about 0.44.
    const float radius = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float angle = 2.399963f * static_cast<float>(index);
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// ---- unit meshes ---------------------------------------------------------------

struct Vertex {
    // Upload describes this layout to GL with sizeof and offsetof, so a new member also needs an
    // attribute there and an input in the vertex shader.
    Vector3 Position;
    Vector3 Normal;
};

// Collects the shapes into one shared vertex list and one index list. Indices count from the start
// of the shared list, so every shape can be drawn from the same buffers without a base vertex.
struct MeshBuilder {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    // Equal positions are not merged: a box corner needs one vertex per face, because each face
    // has its own normal.
    std::uint32_t Add(Vector3 position, Vector3 normal) {
        vertices.push_back(Vertex{position, normal});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    // Front faces wind counter-clockwise on the screen; in this left-handed
    // world that is where the edges' cross product points away from the
    // outward normal.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
        // The three vertices must have been added before. `outward` only has to point to the outer
        // side; its length does not matter.
        const Vector3 pa = vertices[a].Position;
        const Vector3 cross = glm::cross(vertices[b].Position - pa, vertices[c].Position - pa);
        // Callers may pass the corners in either direction, since swapping two of them reverses
        // the winding. A triangle without area has a zero cross product and is kept as it stands.
        if (glm::dot(cross, outward) > 0.0f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }
    // The corners must follow the rim in order, because the split runs along the diagonal from a
    // to c. Both triangles can share the four vertices since the face has a single normal.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
        const std::uint32_t ia = Add(a, normal);
        const std::uint32_t ib = Add(b, normal);
        const std::uint32_t ic = Add(c, normal);
        const std::uint32_t id = Add(d, normal);
        Triangle(ia, ib, ic, normal);
        Triangle(ia, ic, id, normal);
    }
};

void BuildBox(MeshBuilder& mesh) {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 normal{0.0f};
            normal[axis] = sign;
            // The other two axes in cyclic order: for axis 1 (y), u is 2 and v is 0. Seen from
            // outside, the corners turn in opposite directions for the two signs, which Triangle
            // evens out.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<Vector3, 4> corners;
            const std::array<std::array<float, 2>, 4> signs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
            for (std::size_t i = 0; i < 4; ++i) {
                corners[i][axis] = sign * h;
                corners[i][u] = signs[i][0] * h;
                corners[i][v] = signs[i][1] * h;
            }
            mesh.Quad(corners[0], corners[1], corners[2], corners[3], normal);
        }
    }
}

// Sides of length one make the matrix's x and z scale the plane's real size. The fragment shader
// adds 0.5 to the local position to count tiles from one corner, so the plane has to stay centred
// on the origin.
void BuildPlane(MeshBuilder& mesh) {
    mesh.Quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, VECTOR3_UP);
}

// The normal points to -z, which faces an unrotated camera, as cameras look along their +z.
void BuildQuad(MeshBuilder& mesh) {
    mesh.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
}

// Radius 0.5 gives a diameter of one. Segment ROUND_SEGMENTS meets segment 0 again, apart from
// rounding, so callers can ask for s + 1 without wrapping.
Vector3 Circle(int segment) {
    const float angle =
        glm::two_pi<float>() * static_cast<float>(segment) / static_cast<float>(ROUND_SEGMENTS);
    return {0.5f * std::cos(angle), 0.0f, 0.5f * std::sin(angle)};
}

void BuildCylinder(MeshBuilder& mesh) {
    const Vector3 up{0.0f, 0.5f, 0.0f};
    for (int s = 0; s < ROUND_SEGMENTS; ++s) {
        const Vector3 a = Circle(s);
        const Vector3 b = Circle(s + 1);
        // Each side normal points straight out from the axis at its own vertex, so neighbouring
        // strips get the same normal at their shared edge and shade as one round surface.
        const std::uint32_t a0 = mesh.Add(a - up, glm::normalize(a));
        const std::uint32_t b0 = mesh.Add(b - up, glm::normalize(b));
        const std::uint32_t b1 = mesh.Add(b + up, glm::normalize(b));
        const std::uint32_t a1 = mesh.Add(a + up, glm::normalize(a));
        // The direction through the middle of the flat strip, needed only for the winding test.
        const Vector3 outward = glm::normalize(a + b);
        mesh.Triangle(a0, b0, b1, outward);
        mesh.Triangle(a0, b1, a1, outward);
    }
    // The caps add rim vertices of their own, because their normals point along y while those of
    // the side point outwards.
    for (float sign : {-1.0f, 1.0f}) {
        const Vector3 normal{0.0f, sign, 0.0f};
        const std::uint32_t centre = mesh.Add(up * sign, normal);
        for (int s = 0; s < ROUND_SEGMENTS; ++s) {
            const std::uint32_t a = mesh.Add(Circle(s) + up * sign, normal);
            const std::uint32_t b = mesh.Add(Circle(s + 1) + up * sign, normal);
            mesh.Triangle(centre, a, b, normal);
        }
    }
}

// A unit direction: stack 0 is the top pole, stack 6 the equator and stack 12 the bottom pole.
Vector3 SpherePoint(int slice, int stack) {
    const float theta = glm::pi<float>() * static_cast<float>(stack) / SPHERE_STACKS;
    const float phi =
        glm::two_pi<float>() * static_cast<float>(slice) / static_cast<float>(ROUND_SEGMENTS);
    return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta),
                   std::sin(theta) * std::sin(phi)};
}

void BuildSphere(MeshBuilder& mesh) {
    for (int stack = 0; stack < SPHERE_STACKS; ++stack) {
        for (int slice = 0; slice < ROUND_SEGMENTS; ++slice) {
            std::array<std::uint32_t, 4> corner;
            const std::array<std::array<int, 2>, 4> at{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
            // The sum of the four corner directions points out through the middle of the patch.
            // That is all the winding test needs, so it is not divided or normalised.
            Vector3 centre{0.0f};
            for (std::size_t i = 0; i < 4; ++i) {
                const Vector3 direction = SpherePoint(slice + at[i][0], stack + at[i][1]);
                // On a sphere round the origin the direction is also the normal, and half of it is
                // the position for a diameter of one.
                corner[i] = mesh.Add(0.5f * direction, direction);
                centre += direction;
            }
            // The poles' quads have two corners in one place; either
            // triangle that keeps an area is enough.
            mesh.Triangle(corner[0], corner[1], corner[2], centre);
            mesh.Triangle(corner[0], corner[2], corner[3], centre);
        }
    }
}

// Fixes the order of Gpu::ranges: Upload fills them in this order and DrawItem looks a shape up
// here to find its range. A new shape needs an entry here, a case in Upload and, if it is open, a
// test in IsClosed.
constexpr std::array<ShapeType, 6> SHAPES{ShapeType::Box,    ShapeType::Plane,
                                          ShapeType::Quad,   ShapeType::Cylinder,
                                          ShapeType::Sphere, ShapeType::Shadow};

// A closed shape hides its own back faces, so DrawItem can cull them. An open one would vanish
// when seen from behind; it is drawn from both sides, and the fragment shader turns the normal
// round.
bool IsClosed(ShapeType shape) {
    return shape != ShapeType::Plane && shape != ShapeType::Quad && shape != ShapeType::Shadow;
}

// The distance over which the world fades into the sky's colour (metres):
// the floor's far edge and its finest tiles never meet the sky as a line.
constexpr float FOG_START_METRES = 12.0f;
// Measured from the camera to the point drawn: halfway, at 28.5 metres, a colour is half fog, and
// from 45 metres on it is the sky's colour alone.
constexpr float FOG_END_METRES = 45.0f;

// ---- what is drawn -----------------------------------------------------------

// The matrix for the normals: a flat shape's zero size is replaced by its
// normal's direction, since it is flattened exactly along it. None when the
// shape has no area at all.
std::optional<glm::mat3> NormalMatrix(const glm::mat4& shapeToWorld) {
    // The columns are the shape's axes in the world, scale included. The translation is left out,
    // since a direction does not move with the shape.
    glm::mat3 frame(shapeToWorld);
    int flattened = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (glm::length(frame[axis]) < 1.0e-6f) {
            ++flattened;
            // Cyclic order gives the new axis a consistent side. A plane of size (2, 0, 3) has x =
            // (2, 0, 0) and z = (0, 0, 3); z cross x is (0, 6, 0), which becomes (0, 1, 0) after
            // the division by its length.
            frame[axis] = glm::cross(frame[(axis + 1) % 3], frame[(axis + 2) % 3]);
            const float length = glm::length(frame[axis]);
            // The other two axes are parallel or one of them is zero as well, so the shape is a
            // line or a point and has no normal.
            if (length < 1.0e-12f) {
                return std::nullopt;
            }
            frame[axis] /= length;
        }
    }
    if (flattened > 1) {
        return std::nullopt;
    }
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a scale
    // of (2, 1, 1) gives factors (0.5, 1, 1). Lengths are not preserved, so the fragment shader
    // normalises.
    return glm::transpose(glm::inverse(frame));
}

void AddItem(const ShapeRenderer& renderer, const glm::mat4& shapeToWorld,
             const PerspectiveCamera& model, std::vector<WorldDrawItem>& out) {
    if (!NormalMatrix(shapeToWorld)) {
        return;
    }
    // The last column is the shape's origin in the world. Its depth is measured along the view
    // direction rather than as a distance, and Collect sorts transparent items by it.
    const Vector3 centre(shapeToWorld[3]);
    out.push_back(WorldDrawItem{renderer.shape, shapeToWorld, renderer.color, renderer.sortingLayer,
                                glm::dot(centre - model.Position, model.Forward())});
}

// ---- OpenGL ----------------------------------------------------------------------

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

// On failure the shader object is already deleted and 0 comes back with the log in `error`; on
// success Link has to delete the result.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    // GL reads both parts as one text in this order, so GLSL_HEADER stands above the shader's
    // first line.
    const std::array<const char*, 2> parts{GLSL_HEADER, source};
    glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
    glCompileShader(shader);
    GLint isCompiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &isCompiled);
    if (isCompiled != GL_TRUE) {
        std::array<char, 1024> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Owns the view's GL objects. A name of 0 means not made yet, and GL ignores deleting 0, so a
// half-built Gpu can be destroyed too. Destruction needs the GL context to be current.
struct WorldView::Gpu {
    // One shape's part of the shared index buffer, counted in indices and not in bytes.
    struct Range {
        GLsizei Count{0};
        std::size_t FirstIndex{0};
    };

    GLuint program{0};
    GLuint vertexArray{0};
    GLuint vertexBuffer{0};
    GLuint indexBuffer{0};
    std::array<Range, SHAPES.size()> ranges{};
    // Uniform locations, filled by Link after a successful link. GL silently ignores a value set
    // at location -1, which is what a uniform unknown to the program gets.
    GLint shapeToWorld{-1};
    GLint viewProjection{-1};
    GLint normalMatrix{-1};
    GLint color{-1};
    GLint lightDirection{-1};
    GLint tiles{-1};
    GLint shadow{-1};
    GLint cameraPosition{-1};
    GLint fogColor{-1};
    GLint fogRange{-1};
    // The kept picture of the world.
    GLuint framebuffer{0};
    GLuint colorTexture{0};
    GLuint depthBuffer{0};
    // The size of the present storage. Resize sets both to 0 when the framebuffer is incomplete,
    // so that the next call tries again instead of taking the size as done.
    int pictureWidth{0};
    int pictureHeight{0};
    // Set once Draw has finished a picture; cleared by new storage, by a moving view drawn
    // straight into the window and by a change of the window's framebuffer.
    bool hasPicture{false};
    // Where the world is drawn with several samples a pixel, then resolved
    // into the kept picture; none (0) where the driver has no such buffers.
    GLuint sampledFramebuffer{0};
    GLuint sampledColor{0};
    GLuint sampledDepth{0};
    // Samples a pixel in use; 0 means that the world is drawn into the kept framebuffer directly.
    GLint samples{0};
    bool canSample{false};

    ~Gpu() {
        glDeleteFramebuffers(1, &sampledFramebuffer);
        glDeleteRenderbuffers(1, &sampledColor);
        glDeleteRenderbuffers(1, &sampledDepth);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colorTexture);
        glDeleteRenderbuffers(1, &depthBuffer);
        glDeleteProgram(program);
        glDeleteBuffers(1, &indexBuffer);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteVertexArrays(1, &vertexArray);
    }

    bool Link(std::string& error) {
        const GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SHADER, error);
        const GLuint fragment =
            vertex != 0 ? Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, error) : 0;
        if (fragment == 0) {
            glDeleteShader(vertex);
            return false;
        }
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        // Both shaders stay alive while attached, so marking them now lets the program's deletion
        // free them.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint isLinked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &isLinked);
        if (isLinked != GL_TRUE) {
            std::array<char, 1024> log{};
            glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
            error = std::string("shader program: ") + log.data();
            // The failed program stays in `program`; Create then drops the whole Gpu, whose
            // destructor deletes it.
            return false;
        }
        shapeToWorld = glGetUniformLocation(program, "uShapeToWorld");
        viewProjection = glGetUniformLocation(program, "uViewProjection");
        normalMatrix = glGetUniformLocation(program, "uNormalMatrix");
        color = glGetUniformLocation(program, "uColor");
        lightDirection = glGetUniformLocation(program, "uLightDirection");
        tiles = glGetUniformLocation(program, "uTiles");
        shadow = glGetUniformLocation(program, "uShadow");
        cameraPosition = glGetUniformLocation(program, "uCamera");
        fogColor = glGetUniformLocation(program, "uFog");
        fogRange = glGetUniformLocation(program, "uFogRange");
        return true;
    }

    // Meant for a fresh Gpu: a second call would overwrite the buffer names and lose the first
    // objects. The mesh itself is only needed until glBufferData has copied it.
    void Upload() {
        MeshBuilder mesh;
        for (std::size_t i = 0; i < SHAPES.size(); ++i) {
            const std::size_t first = mesh.indices.size();
            switch (SHAPES[i]) {
            case ShapeType::Box:
                BuildBox(mesh);
                break;
            case ShapeType::Plane:
            case ShapeType::Shadow:
                BuildPlane(mesh);
                break;
            case ShapeType::Quad:
                BuildQuad(mesh);
                break;
            case ShapeType::Cylinder:
                BuildCylinder(mesh);
                break;
            case ShapeType::Sphere:
                BuildSphere(mesh);
                break;
            }
            // The list's growth is the shape's range. The box comes first with 6 faces of 6
            // indices, so it gets 36 indices from 0, the plane starts at 36 and the quad at 42.
            ranges[i] = Range{static_cast<GLsizei>(mesh.indices.size() - first), first};
        }
        glGenVertexArrays(1, &vertexArray);
        // From here on the vertex array records the index buffer and the attribute layout, so that
        // DrawItems only has to bind this one object. Unbinding it at the end keeps later bindings
        // from changing it.
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, Normal)));
        glBindVertexArray(0);
    }

    // A picture of the window's size to draw the world into.
    bool Resize(int width, int height) {
        // Draw calls this for each frame that may be kept, so an unchanged size returns at once;
        // new storage would also throw the kept picture away.
        if (framebuffer != 0 && width == pictureWidth && height == pictureHeight) {
            return true;
        }
        // New storage has undefined contents, so the world must be drawn again before anything may
        // be copied from it.
        hasPicture = false;
        if (framebuffer == 0) {
            glGenFramebuffers(1, &framebuffer);
            glGenTextures(1, &colorTexture);
            glGenRenderbuffers(1, &depthBuffer);
        }
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // GL's default minifying filter expects mipmaps, and this texture has only level 0.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture,
                               0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        const bool isComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Framebuffer 0 is left bound here, not the window's own, so Draw binds its target after
        // this call.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        pictureWidth = isComplete ? width : 0;
        pictureHeight = isComplete ? height : 0;
        // Multisampling does not affect the result: when ResizeSampled fails it sets samples to 0
        // and the plain framebuffer is used.
        if (isComplete) {
            ResizeSampled(width, height);
        }
        return isComplete;
    }

    void ResizeSampled(int width, int height) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = canSample ? std::min(WANTED_SAMPLES, most) : 0;
        // One sample would cost a resolve without smoothing anything, so multisampling needs at
        // least two. Sampled buffers from an earlier size may remain, but DrawTarget passes them
        // over while samples is 0.
        if (samples < 2) {
            samples = 0;
            return;
        }
        if (sampledFramebuffer == 0) {
            glGenFramebuffers(1, &sampledFramebuffer);
            glGenRenderbuffers(1, &sampledColor);
            glGenRenderbuffers(1, &sampledDepth);
        }
        // Colour and depth need the same number of samples, or the framebuffer is incomplete. The
        // colour format equals that of the kept texture, which OpenGL ES 3 and so WebGL2 demand
        // for the resolve.
        glBindRenderbuffer(GL_RENDERBUFFER, sampledColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, sampledDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sampledFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  sampledColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  sampledDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            samples = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // What is drawn here has to pass through Resolve before CopyToWindow, which reads the kept
    // framebuffer.
    GLuint DrawTarget() const { return samples > 0 ? sampledFramebuffer : framebuffer; }

    void Resolve(GLuint window) const {
        // The world was drawn into the kept framebuffer itself, so there is nothing to merge.
        if (samples == 0) {
            return;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sampledFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // A blit from a multisampled to a plain framebuffer merges each pixel's samples, and both
        // rectangles must have the same size. Depth stays behind, since only the colours are shown
        // later.
        glBlitFramebuffer(0, 0, pictureWidth, pictureHeight, 0, 0, pictureWidth, pictureHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, window);
    }

    // Copies pixel for pixel, and leaves the window's framebuffer bound for both reading and
    // drawing so that whatever is drawn next lands there.
    void CopyToWindow(GLuint window) const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window);
        glBlitFramebuffer(0, 0, pictureWidth, pictureHeight, 0, 0, pictureWidth, pictureHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, window);
    }

    // Needs a list that is not empty, with the opaque items first as Collect leaves them, and a
    // target that is already bound and cleared.
    void DrawItems(const std::vector<WorldDrawItem>& items, const WorldCamera& camera,
                   const Color& sky) {
        // The highest layer is the reference for the depth offsets: its items get none, and
        // DrawItem pushes lower layers back by their difference to it.
        int topLayer = items.front().Layer;
        for (const WorldDrawItem& item : items) {
            topLayer = std::max(topLayer, item.Layer);
        }
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(camera.ViewProjection));
        glUniform3f(lightDirection, LIGHT_DIRECTION.x, LIGHT_DIRECTION.y, LIGHT_DIRECTION.z);
        glUniform3f(cameraPosition, camera.Position.x, camera.Position.y, camera.Position.z);
        glUniform3f(fogColor, sky.R, sky.G, sky.B);
        glUniform2f(fogRange, FOG_START_METRES, FOG_END_METRES);
        glEnable(GL_DEPTH_TEST);
        // A lower layer's push back is steep where the floor meets the view
        // at a grazing angle (a phone held low): its depth is clamped to the
        // far end there, which must still pass, or the sky shows through in
        // dashes along the horizon.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_BLEND);
        glCullFace(GL_BACK);
        bool isBlending = false;
        for (const WorldDrawItem& item : items) {
            // One switch is enough because transparent items come last. They are still tested
            // against the opaque depth but write none, so they cannot cut holes into each other.
            if (item.IsTransparent() && !isBlending) {
                isBlending = true;
                glEnable(GL_BLEND);
                // Alpha gets its own factors so that an opaque target stays opaque: alpha 0.5 over
                // 1 gives 0.5 + 0.5 * 1 = 1. With the colours' factors it would be 0.5 * 0.5 + 0.5
                // * 1 = 0.75, and the window would turn partly transparent there.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            DrawItem(item, topLayer);
        }
        // glClear obeys the depth mask, so leaving it off would stop the next frame's depth from
        // being cleared.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_CULL_FACE);
        // The last item may have been a mirrored one, which leaves GL_CW set.
        glFrontFace(GL_CCW);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    void DrawItem(const WorldDrawItem& item, int topLayer) {
        const std::optional<glm::mat3> normals = NormalMatrix(item.ShapeToWorld);
        if (!normals) {
            return;
        }
        // For a shape that is not listed, find returns the end, and the check below skips the item
        // instead of reading past `ranges`.
        const auto index = static_cast<std::size_t>(
            std::find(SHAPES.begin(), SHAPES.end(), item.Shape) - SHAPES.begin());
        if (index >= SHAPES.size()) {
            return;
        }
        // A mirroring matrix turns the winding round (the normals' matrix has
        // the same sign and stays whole for a flat shape).
        glFrontFace(glm::determinant(*normals) < 0.0f ? GL_CW : GL_CCW);
        if (IsClosed(item.Shape)) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // With a top layer of 3, an item in layer 1 gets a factor of 2 and 4 units, while one in
        // layer 3 gets none. Where the two lie in the same plane, the higher layer therefore wins
        // instead of flickering.
        const auto pushBack = static_cast<float>(topLayer - item.Layer);
        glPolygonOffset(pushBack, 2.0f * pushBack);
        glUniformMatrix4fv(shapeToWorld, 1, GL_FALSE, glm::value_ptr(item.ShapeToWorld));
        glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, glm::value_ptr(*normals));
        glUniform4f(color, item.ShapeColor.R, item.ShapeColor.G, item.ShapeColor.B,
                    item.ShapeColor.A);
        // Columns 0 and 2 are the scaled x and z axes, so their lengths are the plane's sides: one
        // of 4 by 6 metres shows 4 by 6 tiles.
        if (item.Shape == ShapeType::Plane) {
            glUniform2f(tiles, glm::length(Vector3(item.ShapeToWorld[0])),
                        glm::length(Vector3(item.ShapeToWorld[2])));
        } else {
            glUniform2f(tiles, 0.0f, 0.0f);
        }
        glUniform1f(shadow, item.Shape == ShapeType::Shadow ? 1.0f : 0.0f);
        // GL takes the start as a byte offset into the index buffer: the plane's first index, 36,
        // becomes 144.
        glDrawElements(
            GL_TRIANGLES, ranges[index].Count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(ranges[index].FirstIndex * sizeof(std::uint32_t)));
    }
};

std::vector<WorldDrawItem> WorldView::Collect(const Scene& scene, const Camera& camera) {
    const PerspectiveCamera model = camera.Model();
    std::vector<WorldDrawItem> items;
    for (const ShapeRenderer* renderer : scene.FindObjectsOfType<ShapeRenderer>()) {
        if (!renderer->enabled() || renderer->IsDestroyPending()) {
            continue;
        }
        // A shape with a ParticleSystem beside it is not drawn itself: it is the pattern for the
        // particles, and shows nothing while the effect is not playing.
        const auto* effect = renderer->GetComponent<ParticleSystem>();
        if (effect == nullptr) {
            AddItem(*renderer, renderer->ShapeToWorldMatrix(), model, items);
            continue;
        }
        if (!effect->isPlaying()) {
            continue;
        }
        // The effect's particles fly outwards and shrink over its duration.
        const float progress = effect->duration > 0.0f
                                   ? std::fmod(effect->playbackTime() / effect->duration, 1.0f)
                                   : 1.0f;
        // With a duration of 2 and a playback time of 2.5, progress is 0.25: the particles have
        // 0.75 of their size and are 0.15 metres out. The floor of 0.05 keeps them from shrinking
        // to nothing, also when a duration of zero sets progress to 1.
        const float shrink = std::max(1.0f - progress, 0.05f);
        // glm::scale multiplies on the right, so the shape shrinks about its own origin and stays
        // in its place.
        const glm::mat4 shape = glm::scale(renderer->ShapeToWorldMatrix(), Vector3{shrink});
        for (int i = 0; i < PARTICLE_COUNT; ++i) {
            // The offset is applied on the left of the shape's matrix, so it is in world metres
            // whatever the shape's own rotation and scale.
            const Vector3 offset = ParticleDirection(i) * (PARTICLE_SPREAD_METRES * progress);
            AddItem(*renderer, glm::translate(glm::mat4(1.0f), offset) * shape, model, items);
            items.back().IsEffect = true;
        }
    }
    // Opaque items come first, then lower layers before higher ones, and transparent items of one
    // layer go from far to near, as blending needs. Opaque items of one layer compare as equal and
    // keep the order they were found in, because the sort is stable.
    std::stable_sort(items.begin(), items.end(),
                     [](const WorldDrawItem& a, const WorldDrawItem& b) {
                         if (a.IsTransparent() != b.IsTransparent()) {
                             return b.IsTransparent();
                         }
                         if (a.Layer != b.Layer) {
                             return a.Layer < b.Layer;
                         }
                         return a.IsTransparent() && a.Depth > b.Depth;
                     });
    return items;
}

void WorldView::HideEffectsUnderPanels(std::vector<WorldDrawItem>& items,
                                       const std::vector<UiElement>& elements,
                                       const WorldCamera& camera, float screenWidth,
                                       float screenHeight) {
    std::vector<Rect> panels;
    for (const UiElement& element : elements) {
        // Even a faintly visible background counts here, unlike in IsCovered, which asks for a
        // fully opaque one.
        if (element.Panel != nullptr && element.Panel->BackgroundColor.A > 0.0f) {
            panels.push_back(element.ScreenRect);
        }
    }
    // Where a point of the world lands on the screen (pixels, y up), if in
    // front of the camera.
    const auto onScreen = [&](const Vector3& point) -> std::optional<Vector2> {
        const glm::vec4 clip = camera.ViewProjection * glm::vec4(point, 1.0f);
        // At or behind the camera w is zero or negative, and dividing by it would fail or mirror
        // the point onto the screen.
        if (clip.w <= 1.0e-4f) {
            return std::nullopt;
        }
        // The division by w gives -1 to 1 across the view, which is stretched to the screen's
        // size: 0.5 on a screen 800 pixels wide lands at 0.75 * 800 = 600.
        return Vector2{(clip.x / clip.w * 0.5f + 0.5f) * screenWidth,
                       (clip.y / clip.w * 0.5f + 0.5f) * screenHeight};
    };
    std::erase_if(items, [&](const WorldDrawItem& item) {
        if (!item.IsEffect) {
            return false;
        }
        const Vector3 centre(item.ShapeToWorld[3]);
        // Half the scaled y axis, as the solid meshes are one unit tall. The size on the screen is
        // judged from this one axis.
        const float radius = 0.5f * glm::length(Vector3(item.ShapeToWorld[1]));
        const std::optional<Vector2> middle = onScreen(centre);
        const std::optional<Vector2> rim = onScreen(centre + Vector3{0.0f, radius, 0.0f});
        // An effect that cannot be projected stays in the list.
        if (!middle || !rim) {
            return false;
        }
        const float reach = glm::length(*rim - *middle);
        // The item counts as a square of this half-width, and only touching an edge is no overlap:
        // a middle at x = 100 with a reach of 10 meets a panel that starts at 105, but not one
        // that starts at 110.
        return std::any_of(panels.begin(), panels.end(), [&](const Rect& panel) {
            return middle->x + reach > panel.XMin() && middle->x - reach < panel.XMax() &&
                   middle->y + reach > panel.YMin() && middle->y - reach < panel.YMax();
        });
    });
}

WorldCamera WorldView::CameraFor(const Camera& camera, float screenWidth, float screenHeight) {
    PerspectiveCamera model = camera.Model();
    // Rotation first, then position, and no scale; the inverse of this matrix takes world points
    // into the camera's space.
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), model.Position) * glm::mat4_cast(model.Rotation);
    // A screen without height would otherwise divide by zero.
    const float aspect = screenHeight > 0.0f ? screenWidth / screenHeight : 1.0f;
    // The projection needs a near distance above zero and a far one beyond it: clip planes of 0
    // and 0 become 0.01 and 0.02.
    const float nearDepth = std::max(camera.nearClipPlane, 0.01f);
    const float farDepth = std::max(camera.farClipPlane, nearDepth * 2.0f);
    // The camera looks along its +z: a left-handed projection.
    const glm::mat4 projection =
        glm::perspectiveLH_NO(model.VerticalFieldOfView, aspect, nearDepth, farDepth);
    return WorldCamera{projection * glm::inverse(cameraToWorld), model.Position};
}

// One panel has to cover the screen alone: two that cover half each do not count, nor does a panel
// that belongs to an element with a widget.
bool WorldView::IsCovered(const std::vector<UiElement>& elements, float screenWidth,
                          float screenHeight) {
    return std::any_of(elements.begin(), elements.end(), [&](const UiElement& element) {
        const Rect& rect = element.ScreenRect;
        return element.Panel != nullptr && element.Panel->BackgroundColor.A >= 1.0f &&
               element.Widget() == nullptr && rect.XMin() <= COVER_TOLERANCE_PIXELS &&
               rect.YMin() <= COVER_TOLERANCE_PIXELS &&
               rect.XMax() >= screenWidth - COVER_TOLERANCE_PIXELS &&
               rect.YMax() >= screenHeight - COVER_TOLERANCE_PIXELS;
    });
}

// Constructor and destructor are defined here, below Gpu, because deleting the Gpu through its
// unique_ptr needs the complete type.
WorldView::WorldView() = default;

WorldView::~WorldView() = default;

bool WorldView::Create(std::string& error) {
    // Built aside and moved into the member at the very end, so a failure frees the partial
    // objects and leaves `gpu` as it was.
    auto created = std::make_unique<Gpu>();
    // The version is one number with the minor version as its last digit: 33 is 3.3, and the
    // message splits it with / 10 and % 10.
    if (GlVersion() < 33) {
        error = "the 3-D view needs OpenGL 3.3, this context has " +
                std::to_string(GlVersion() / 10) + "." + std::to_string(GlVersion() % 10);
        return false;
    }
    if (!created->Link(error)) {
        return false;
    }
    created->Upload();
    // Has to be set before the first Draw: Resize reads it when it makes the buffers and does not
    // look again until the size changes.
    created->canSample = !IsSoftwareRenderer();
    gpu = std::move(created);
    return true;
}

void WorldView::Draw(const std::vector<WorldDrawItem>& items, const WorldCamera& camera, int width,
                     int height, const Color& background, bool isChanged) {
    // glClear and glBlitFramebuffer both obey the scissor box, so one left on by other drawing
    // would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // While the view moves (changed twice in a row), keeping its picture
    // only adds a copy per frame; without samples to resolve it is drawn
    // straight into the window then, and kept again once it stands still.
    const bool isMoving = isChanged && wasChanged;
    wasChanged = isChanged;
    // The tests run in this order so that Resize is only reached with a Gpu and something to draw.
    // If it fails, the world goes straight into the window.
    bool canKeep =
        CAN_KEEP_PICTURE && gpu != nullptr && !items.empty() && gpu->Resize(width, height);
    // Without samples and after a still frame, the states changed, changed, still, still run like
    // this: the first is drawn into the kept picture and copied, the second goes straight to the
    // window and drops the picture, the third draws it again, and the fourth is only a copy.
    if (canKeep && isMoving && gpu->samples == 0) {
        canKeep = false;
        gpu->hasPicture = false;
    }
    if (canKeep && !isChanged && gpu->hasPicture) {
        gpu->CopyToWindow(windowFramebuffer);
        return;
    }
    // Chosen after Resize, which may have changed the sample count and the bound framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, canKeep ? gpu->DrawTarget() : windowFramebuffer);
    // A transparent background shows what lies behind the window: a
    // phone's camera image in an AR session.
    glClearColor(background.R, background.G, background.B, background.A);
    ClearDepth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (gpu != nullptr && !items.empty()) {
        // The background is also the fog's colour, so distant shapes fade into what was just
        // cleared.
        gpu->DrawItems(items, camera, background);
    }
    if (canKeep) {
        // The resolve has to come first, because the copy reads the plain framebuffer. The window
        // gets its picture only through this copy when the picture is kept.
        gpu->Resolve(windowFramebuffer);
        gpu->hasPicture = true;
        gpu->CopyToWindow(windowFramebuffer);
    }
}

void WorldView::SetWindowFramebuffer(unsigned framebuffer) {
    // With a new target the next Draw renders the world again instead of copying. Before Create
    // there is no picture to drop, and the name is simply stored for later.
    if (framebuffer != windowFramebuffer && gpu != nullptr) {
        gpu->hasPicture = false;
    }
    windowFramebuffer = framebuffer;
}

} // namespace Engine::Desktop
