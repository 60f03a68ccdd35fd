#pragma once

// The 3-D view, drawn by OpenGL 3.3 core into the window's context: one
// unit mesh per ShapeType (built once into a vertex buffer), drawn through
// each shape's matrix with a depth buffer, one directional light and an
// ambient part. Opaque shapes first; transparent ones after them, in
// ascending sorting layers and far to near within a layer, testing depth
// without writing it; four samples a pixel where a GPU draws (not on Mesa's
// software rasterizers, where they would cost the CPU). Flat shapes are seen from
// both sides, and planes show a tile pattern with thin grid lines, one tile per metre. A lower
// sorting layer is pushed back in depth, so that a surface that lies on another (the play area on
// the floor) wins where both meet.
//
// The world is drawn into a picture of its own and copied to the window, so
// that a frame in which only the UI changed (a running clock) copies the
// last picture instead of drawing the world again.
//
// What is drawn (Collect) and whether the UI covers it (IsCovered) are plain
// data, tested headless; the renderer needs a current OpenGL context.

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/ShapeRenderer.h"
#include "engine/desktop/UiTree.h"
#include "engine/physics/Camera.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine::Desktop {

struct WorldDrawItem {
    ShapeType Shape{ShapeType::Box};
    glm::mat4 ShapeToWorld{1.0f}; // the unit shape to the world
    Color ShapeColor;
    int Layer{0};
    float Depth{0.0f};    // of the shape's centre along the camera's forward, metres
    bool IsEffect{false}; // one particle of a playing effect
    bool IsTransparent() const { return ShapeColor.A < 1.0f || Shape == ShapeType::Shadow; }
};

// The camera as the renderer needs it.
struct WorldCamera {
    glm::mat4 ViewProjection{1.0f};
    Vector3 Position{0.0f};
};

class WorldView {
public:
    // The scene's visible shapes (a playing effect as its particles), in
    // drawing order: opaque by layer, then transparent by layer and far to near.
    static std::vector<WorldDrawItem> Collect(const Scene& scene, const Camera& camera);
    // Leaves out the particles that would show through a panel of the UI
    // (the panels over the view are see-through): a burst near the camera
    // must not flicker over the instructions.
    static void HideEffectsUnderPanels(std::vector<WorldDrawItem>& items,
                                       const std::vector<UiElement>& elements,
                                       const WorldCamera& camera, float screenWidth,
                                       float screenHeight);
    // The camera's view and projection for a screen of the given size (pixels).
    static WorldCamera CameraFor(const Camera& camera, float screenWidth, float screenHeight);
    // Whether an opaque element without a widget covers the whole screen, so
    // that nothing of the world would show.
    static bool IsCovered(const std::vector<UiElement>& elements, float screenWidth,
                          float screenHeight);

    WorldView();
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Compiles the shaders and fills the buffers in the current context;
    // false, with the reason in error, when the context cannot.
    bool Create(std::string& error);
    // Fills the window's framebuffer (width x height pixels) with the
    // background and the items; with isChanged false, and a picture of that
    // size kept, copies the kept picture instead. Leaves the window's
    // framebuffer bound and depth test, culling and blending off.
    void Draw(const std::vector<WorldDrawItem>& items, const WorldCamera& camera, int width,
              int height, const Color& background, bool isChanged);
    // The framebuffer that stands for the window (0: the window's own; a
    // page's AR session: its layer's), for the frames from now on.
    void SetWindowFramebuffer(unsigned framebuffer);

private:
    struct Gpu;
    std::unique_ptr<Gpu> gpu;
    bool wasChanged{false}; // in the last frame drawn
    unsigned windowFramebuffer{0};
};

} // namespace Engine::Desktop
