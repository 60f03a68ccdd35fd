// The browser build's WebXR layer on its own: the AR framework, the bridge
// and library_norvane_webxr.js, in a page that draws nothing but a transparent
// clear. It publishes what the game would see (window.norvaneWebXRProbe),
// in the game's frame, for the real-browser suite.

#include "engine/Screen.h"
#include "engine/ar/WebXRFeed.h"
#include "engine/web/WebXRPage.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <memory>
#include <vector>

// clang-format off
EM_JS(void, Publish, (int state, float px, float py, float pz, float fx, float fy, float fz,
                      int hitCount, float hx, float hy, float hz, int planes, int pageFrames,
                      int sessionFrames, float fieldOfView), {
    window.norvaneWebXRProbe = {
        state: state, position: [px, py, pz], forward: [fx, fy, fz], hits: hitCount,
        hit: [hx, hy, hz], planes: planes, pageFrames: pageFrames, sessionFrames: sessionFrames,
        fieldOfView: fieldOfView,
    };
});
// clang-format on

namespace {

// Filled in main before either frame callback is registered, because RunFrame uses it without a
// null check. It is global since the callbacks keep running after main has returned.
std::unique_ptr<Engine::IARFramework> framework;
int pageFrames = 0;
int sessionFrames = 0;

void RunFrame() {
    const std::array<int, 4> viewport = Engine::WebXRFeed::TargetViewport();
    // An empty viewport leaves the last screen size in place, so the centre ray below is not
    // computed from a zero-sized screen.
    if (viewport[2] > 0 && viewport[3] > 0) {
        Engine::Screen::SetSize(viewport[2], viewport[3]);
    }
    // Update comes before the reads, so the published pose, hits and planes belong to this frame.
    framework->Update(1.0f / 60.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Engine::Pose pose = framework->Camera().CameraPose();
    const Engine::Vector3 forward = pose.Forward();
    const Engine::Vector2 centre{static_cast<float>(Engine::Screen::width()) * 0.5f,
                                 static_cast<float>(Engine::Screen::height()) * 0.5f};
    const std::vector<Engine::ARRaycastHit> hits = framework->Raycaster().Raycast(centre);
    // Without a hit the origin is published. The hit count of 0 tells this apart from a real hit
    // at the origin.
    const Engine::Vector3 hit =
        hits.empty() ? Engine::Vector3{0, 0, 0} : hits.front().HitPose.Position;
    const float fov = framework->Camera().VerticalFieldOfView().value_or(0.0f);
    Publish(static_cast<int>(framework->Session().State()), pose.Position.x, pose.Position.y,
            pose.Position.z, forward.x, forward.y, forward.z, static_cast<int>(hits.size()), hit.x,
            hit.y, hit.z, static_cast<int>(framework->PlaneManager().Planes().size()), pageFrames,
            sessionFrames, fov);
}

void PageFrame() {
    ++pageFrames;
    RunFrame();
}

void SessionFrame(void*) {
    ++sessionFrames;
    RunFrame();
}

} // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    // The clear to alpha 0 shows what lies behind the canvas only if the canvas has an alpha
    // channel.
    attributes.alpha = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) {
        // State -1 with zeros elsewhere tells the page that there is no WebGL 2 context, so no
        // frame will follow.
        Publish(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return 1;
    }
    emscripten_webgl_make_context_current(context);
    framework = Engine::WebXRPage::CreateFramework();
    framework->PlaneManager().SetEnabled(true);
    Engine::WebXRPage::SetFrameCallback(SessionFrame, nullptr);
    // A rate of 0 means the browser's requestAnimationFrame sets the pace. The last 0 makes the
    // call return at once, so main ends while the loop goes on.
    emscripten_set_main_loop(PageFrame, 0, 0);
    return 0;
}
