#include "engine/desktop/DesktopRunner.h"

// Index: the runner's state (Impl), opening and closing the window, the
// poll-input hook (the window's events here, the input's in SdlInput), the
// draw hook, and the public methods.

#include "engine/Clipboard.h"
#include "engine/Debug.h"
#include "engine/DebugConsole.h"
#include "engine/Screen.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioBackend.h"
#include "engine/desktop/FontSet.h"
#include "engine/desktop/FramePacer.h"
#include "engine/desktop/FreedMemory.h"
#include "engine/desktop/GlApi.h"
#include "engine/desktop/KeyMap.h"
#include "engine/desktop/SdlAudio.h"
#include "engine/desktop/SdlClipboard.h"
#include "engine/desktop/SdlInput.h"
#include "engine/desktop/UiDrawer.h"
#include "engine/desktop/UiInteraction.h"
#include "engine/desktop/UiTree.h"
#include "engine/desktop/WindowPlacement.h"
#include "engine/desktop/WorldView.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Engine::Desktop {

namespace {

constexpr Color SKY{0.55f, 0.70f, 0.85f, 1.0f};       // behind the 3-D view
constexpr Color BLANK{0.12f, 0.12f, 0.14f, 1.0f};     // no camera, or a screen over the view
constexpr Color CAMERA_IMAGE{0.0f, 0.0f, 0.0f, 0.0f}; // an AR session's: the camera shows through

#ifndef NORVANE_FONT_DIR
// Used when DesktopSettings::FontDirectory is empty; a build can define another path beforehand.
#define NORVANE_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

// A steady clock in seconds, for the pacing.
double Seconds() {
    // The steady clock's starting point is arbitrary, so only the difference between two results
    // has a meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An unset variable gives an empty view, since a string_view must not be built from a null
// pointer; callers cannot tell unset from empty. The view points into the environment itself and
// is not a copy.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The window as asked for, shrunk in proportion to fit the first display's
// usable area (without panels and docks) and centred in it. Without display
// information the asked size is kept, centred by the window manager.
WindowPlacement PlaceWindow(int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                width, height};
    }
    return FitWindow(width, height, DisplayArea{usable.x, usable.y, usable.w, usable.h});
}

} // namespace

struct DesktopRunner::Impl {
    DesktopSettings settings;
    SDL_Window* window{nullptr};
    SDL_GLContext glContext{nullptr};
    ImGuiContext* imgui{nullptr};
    bool isImGuiSdlReady{false};
    bool isImGuiGlReady{false};
    FontSet fonts;
    bool hasFontTexture{false}; // the OpenGL backend has uploaded the atlas
    UiInteraction interaction;
    SdlInput input{interaction};
    std::shared_ptr<SdlAudio> audio;
    std::unique_ptr<Scene> ownedScene;
    std::unique_ptr<FrameLoop> loop;
    std::int64_t frames{0};
    std::int64_t framesDrawn{0};
    std::unique_ptr<WorldView> world; // while the OpenGL context lives
    FramePacer pacer{FramePacer::DEFAULT_RATE_HZ};
    PictureCheck worldPicture; // what the world showed in the last frame drawn
    PictureCheck uiPicture;
    bool isConsoleOpen{false};
    bool isKeyboardShown{false}; // what settings.ShowKeyboard was last told
    bool wasWorldShown{false};   // what settings.WorldShown was last told
    std::optional<std::string> pendingAction;
    bool isCaptureRequested{false};
    bool hasDrawn{false};  // whether this frame put a new picture on the screen
    bool isResized{false}; // since the last frame drawn
    FrameImage capture;

    ~Impl();
    bool Open(std::string& error);
    void PollInput(Scene& scene);
    void HandleEvent(const SDL_Event& event, Scene& scene);
    void Draw(Scene& scene);
    bool HasWorldChanged(const Color& background, int width, int height,
                         const std::vector<WorldDrawItem>& items, const WorldCamera& view);
    bool HasUiChanged();
    void WaitForNextFrame();
    static int OnWindowEvent(void* runner, SDL_Event* event);
    // The glyphs of every text on screen, before the frame starts.
    void PrepareFonts(const std::vector<UiElement>& elements);
    void DrawConsole();
    void ReadFramebuffer();
};

// ---- opening and closing ---------------------------------------------------

bool DesktopRunner::Impl::Open(std::string& error) {
    // The window's own keys; the engine gets them too.
    input.onKeyDown = [this](Key key) {
        if (key == Key::F1) {
            isConsoleOpen = !isConsoleOpen;
        } else if (key == Key::M && audio != nullptr) {
            audio->SetMuted(!audio->isMuted());
        }
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        IS_GL_ES ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, GL_CONTEXT_MAJOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, GL_CONTEXT_MINOR);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The world draws into a picture with a depth buffer of its own; this
    // one serves where such a picture cannot be made.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // A page's AR session shows its camera image through the canvas.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, IS_GL_ES ? 8 : 0);
    const WindowPlacement placement = PlaceWindow(settings.WindowWidth, settings.WindowHeight);
    window = SDL_CreateWindow(settings.Title.c_str(), placement.X, placement.Y, placement.Width,
                              placement.Height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) {
        error = std::string("OpenGL context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, glContext);
    const bool hasVsync = settings.IsFrameRateCapped && SDL_GL_SetSwapInterval(1) == 0;
    if (!settings.IsFrameRateCapped) {
        SDL_GL_SetSwapInterval(0);
    }
    // With vsync the swap waits for the display; the pacer's cap then only
    // paces the frames that draw nothing, and stands in where vsync does not
    // wait (Xvfb, some drivers).
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (hasVsync && display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        pacer = FramePacer(mode.refresh_rate);
    }
    world = std::make_unique<WorldView>();
    if (!world->Create(error)) {
        return false;
    }
    SDL_AddEventWatch(&Impl::OnWindowEvent, this);

    IMGUI_CHECKVERSION();
    imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the client writes no files of its own
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (settings.FontWanted) {
        fonts.OnFileWanted(settings.FontWanted);
    }
    fonts.Load(settings.FontDirectory.empty() ? NORVANE_FONT_DIR : settings.FontDirectory);
    isImGuiSdlReady = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    isImGuiGlReady = isImGuiSdlReady && ImGui_ImplOpenGL3_Init(GLSL_VERSION);
    if (!isImGuiGlReady) {
        error = "ImGui could not start on this OpenGL context";
        return false;
    }

    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    Screen::SetSize(width, height);
    SDL_StopTextInput();
    Clipboard::SetBackend(std::make_unique<SdlClipboard>());
    if (settings.HasAudio) {
        audio = SdlAudio::Open();
        AudioBackend::Set(audio);
    }
    return true;
}

// Showing, uncovering, restoring or resizing the window can lose its contents although the scene
// stayed the same. Forgetting both pictures makes the next Draw present again; otherwise a still
// scene could leave the window blank or stale.
int DesktopRunner::Impl::OnWindowEvent(void* runner, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            static_cast<Impl*>(runner)->worldPicture.Forget();
            static_cast<Impl*>(runner)->uiPicture.Forget();
            break;
        default:
            break;
        }
    }
    // SDL ignores the result of an event watch; it counts only for event filters.
    return 1;
}

// Undoes Open from the end backwards, testing each part. The loop goes before the scene because it
// was built on a reference to it.
DesktopRunner::Impl::~Impl() {
    // The scene goes first: its components may still stop sounds as they go.
    loop.reset();
    ownedScene.reset();
    if (audio != nullptr) {
        AudioBackend::Set(nullptr);
        audio.reset();
    }
    if (window != nullptr) {
        Clipboard::SetBackend(nullptr);
    }
    // SDL finds the watch by the same function and pointer it was added with. It has to go before
    // the window does, or closing the window could call into an object half destroyed.
    SDL_DelEventWatch(&Impl::OnWindowEvent, this);
    // The world view and ImGui's OpenGL backend release objects that live in the OpenGL context,
    // so both go before the context is deleted.
    world.reset();
    if (isImGuiGlReady) {
        ImGui_ImplOpenGL3_Shutdown();
    }
    if (isImGuiSdlReady) {
        ImGui_ImplSDL2_Shutdown();
    }
    if (imgui != nullptr) {
        ImGui::DestroyContext(imgui);
    }
    if (glContext != nullptr) {
        SDL_GL_DeleteContext(glContext);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- poll input --------------------------------------------------------------

void DesktopRunner::Impl::PollInput(Scene& scene) {
    if (pendingAction) {
        const std::string action = *std::exchange(pendingAction, std::nullopt);
        try {
            DebugConsole::Instance().Invoke(action);
        } catch (const std::exception& failure) {
            Debug::LogError("Console action '" + action + "' failed: " + failure.what());
        }
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        HandleEvent(event, scene);
    }
    input.ApplyAxes(scene.input());
    const bool isTyping = interaction.FocusedField() != nullptr;
    if (settings.ShowKeyboard) {
        if (isTyping != isKeyboardShown) {
            isKeyboardShown = isTyping;
            settings.ShowKeyboard(isTyping);
        }
    } else if (isTyping != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (isTyping) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
}

void DesktopRunner::Impl::HandleEvent(const SDL_Event& event, Scene& scene) {
    switch (event.type) {
    case SDL_QUIT:
        scene.RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Screen::SetSize(event.window.data1, event.window.data2);
            isResized = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            input.ReleaseAll(scene);
        }
        break;
    default:
        input.Handle(event, scene);
        break;
    }
}

// ---- draw ----------------------------------------------------------------------

void DesktopRunner::Impl::PrepareFonts(const std::vector<UiElement>& elements) {
    // ImGui locks the font atlas in NewFrame, so Draw calls this before it. A dropdown's options
    // are gathered whether or not its list is open.
    for (const UiElement& element : elements) {
        if (element.Label != nullptr) {
            fonts.Require(element.Label->text());
        }
        if (element.Field != nullptr) {
            fonts.Require(element.Field->DisplayText());
            fonts.Require(element.Field->Placeholder);
        }
        if (element.Dropdown != nullptr) {
            for (const std::string& option : element.Dropdown->options()) {
                fonts.Require(option);
            }
        }
    }
    if (!fonts.NeedsRebuild()) {
        return;
    }
    fonts.Rebuild();
    // Before the first frame the backend has made no texture yet; it makes
    // one from the rebuilt atlas then.
    if (hasFontTexture) {
        // A rebuilt atlas can place its glyphs elsewhere, so the old texture no longer fits and is
        // made anew.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

void DesktopRunner::Impl::Draw(Scene& scene) {
    const std::vector<UiElement> elements = UiTree::Collect(scene);
    interaction.Update(elements);
    PrepareFonts(elements);
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const std::optional<DesktopSettings::DrawTarget> target =
        settings.ExternalTarget ? settings.ExternalTarget() : std::nullopt;
    const bool hasTarget = target.has_value();
    // (a copy: GCC cannot see that the optional's fields are set when read)
    const DesktopSettings::DrawTarget surface =
        target.value_or(DesktopSettings::DrawTarget{0, width, height});
    width = surface.Width;
    height = surface.Height;
    // The UI is laid out in the window's units; a high-density screen (or
    // an AR layer) has more pixels than that, and the text is rasterised
    // for those. Both sizes are read now: the UI's own size follows a resize
    // a frame later, and a scale from the two would bake every text at the
    // largest size for that frame.
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (windowWidth > 0) {
        fonts.SetRasterScale(static_cast<float>(width) / static_cast<float>(windowWidth));
    }
    ImGui_ImplOpenGL3_NewFrame();
    hasFontTexture = true;
    // Uploaded: the atlas's pixels in memory are of no more use until the
    // next Rebuild makes new ones.
    ImGui::GetIO().Fonts->ClearTexData();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    const auto screenWidth = static_cast<float>(Screen::width());
    const auto screenHeight = static_cast<float>(Screen::height());
    const Camera* camera = Camera::main();
    // Behind an opaque screen the world costs nothing.
    const bool isWorldShown =
        camera != nullptr && !WorldView::IsCovered(elements, screenWidth, screenHeight);
    if (settings.WorldShown && isWorldShown != wasWorldShown) {
        wasWorldShown = isWorldShown;
        settings.WorldShown(isWorldShown);
    }
    std::vector<WorldDrawItem> items;
    WorldCamera view;
    if (isWorldShown) {
        items = WorldView::Collect(scene, *camera);
        view = WorldView::CameraFor(*camera, screenWidth, screenHeight);
        WorldView::HideEffectsUnderPanels(items, elements, view, screenWidth, screenHeight);
    }
    UiDrawer drawer(*ImGui::GetBackgroundDrawList(), fonts, screenHeight);
    drawer.DrawUi(elements, interaction, static_cast<double>(SDL_GetTicks()) / 1000.0);
    if (isConsoleOpen) {
        DrawConsole();
    }
    ImGui::Render();

    if (hasTarget) {
        // The UI keeps its layout in the window's size, drawn at the layer's.
        ImDrawData* drawn = ImGui::GetDrawData();
        if (drawn != nullptr && drawn->DisplaySize.x > 0.0f && drawn->DisplaySize.y > 0.0f) {
            drawn->FramebufferScale =
                ImVec2(static_cast<float>(surface.Width) / drawn->DisplaySize.x,
                       static_cast<float>(surface.Height) / drawn->DisplaySize.y);
        }
    }
    const Color& background = isWorldShown ? (hasTarget ? CAMERA_IMAGE : SKY) : BLANK;
    // Both checks run, so that each keeps its own last picture.
    const bool isWorldChanged = HasWorldChanged(background, width, height, items, view);
    const bool isUiChanged = HasUiChanged();
    hasDrawn = isWorldChanged || isUiChanged || isCaptureRequested || hasTarget;
    if (!hasDrawn) {
        return;
    }
    world->SetWindowFramebuffer(hasTarget ? surface.Framebuffer : 0);
    world->Draw(items, view, width, height, background, isWorldChanged || hasTarget);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (isCaptureRequested) {
        ReadFramebuffer();
        isCaptureRequested = false;
    }
    SDL_GL_SwapWindow(window);
    if (std::exchange(isResized, false)) {
        // The pictures of the old size are gone now.
        ReturnFreedMemory();
    }
}

// Adds what the world is drawn from and returns whether it differs from the last frame's. A new
// property that affects the picture must be added here too, or a change in it alone would leave
// the old picture on the screen.
bool DesktopRunner::Impl::HasWorldChanged(const Color& background, int width, int height,
                                          const std::vector<WorldDrawItem>& items,
                                          const WorldCamera& view) {
    worldPicture.Begin();
    worldPicture.AddValue(background);
    worldPicture.AddValue(width);
    worldPicture.AddValue(height);
    worldPicture.AddValue(view.ViewProjection);
    for (const WorldDrawItem& item : items) {
        worldPicture.AddValue(item.Shape);
        worldPicture.AddValue(item.ShapeToWorld);
        worldPicture.AddValue(item.ShapeColor);
        worldPicture.AddValue(item.Layer);
    }
    return worldPicture.End();
}

// Works on ImGui's finished draw data and so must follow ImGui::Render. Comparing the output means
// that no widget has to report its own changes.
bool DesktopRunner::Impl::HasUiChanged() {
    uiPicture.Begin();
    const ImDrawData& data = *ImGui::GetDrawData();
    uiPicture.AddValue(data.DisplayPos);
    uiPicture.AddValue(data.DisplaySize);
    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImDrawList& drawList = *data.CmdLists[list];
        // Size counts elements, not bytes: 4 vertices of 20 bytes make 80.
        uiPicture.Add(drawList.VtxBuffer.Data,
                      static_cast<std::size_t>(drawList.VtxBuffer.Size) * sizeof(ImDrawVert));
        uiPicture.Add(drawList.IdxBuffer.Data,
                      static_cast<std::size_t>(drawList.IdxBuffer.Size) * sizeof(ImDrawIdx));
        // The fields are added one by one, because padding inside the struct could hold stray
        // bytes that look like a change.
        for (const ImDrawCmd& command : drawList.CmdBuffer) {
            uiPicture.AddValue(command.ClipRect);
            uiPicture.AddValue(command.TextureId);
            uiPicture.AddValue(command.VtxOffset);
            uiPicture.AddValue(command.IdxOffset);
            uiPicture.AddValue(command.ElemCount);
        }
    }
    return uiPicture.End();
}

void DesktopRunner::Impl::DrawConsole() {
    // FirstUseEver leaves the window where the user moves it later; with no ini file, each run
    // starts from these values again.
    ImGui::SetNextWindowPos(ImVec2{10.0f, 10.0f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2{320.0f, 220.0f}, ImGuiCond_FirstUseEver);
    // The window's close button clears isConsoleOpen through the pointer. Begin returns false for
    // a collapsed window, but ImGui wants End in either case, so End stands outside the if.
    if (ImGui::Begin("Debug console (F1)", &isConsoleOpen)) {
        const auto names = DebugConsole::Instance().ActionNames();
        if (names.empty()) {
            ImGui::TextUnformatted("No actions");
        }
        for (const std::string& name : names) {
            if (ImGui::Button(name.c_str())) {
                pendingAction = name; // run at the next poll, with the game's input
            }
        }
    }
    ImGui::End();
}

// Copies the back buffer into capture as RGB, three bytes a pixel, with the top row first.
void DesktopRunner::Impl::ReadFramebuffer() {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height) * 3);
    // OpenGL pads rows to 4 bytes by default: a row 541 pixels wide has 1623 bytes and would take
    // 1624, running past a buffer sized without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    capture = FrameImage{width, height, std::vector<std::uint8_t>(bottomUp.size())};
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    // OpenGL delivers the bottom row first, so row y comes from height - 1 - y; at a height of
    // 960, row 0 comes from row 959.
    for (int y = 0; y < height; ++y) {
        const auto from = bottomUp.begin() + static_cast<std::ptrdiff_t>(
                                                 row * static_cast<std::size_t>(height - 1 - y));
        std::copy(from, from + static_cast<std::ptrdiff_t>(row),
                  capture.Rgb.begin() +
                      static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
}

// ---- pacing ------------------------------------------------------------------------

void DesktopRunner::Impl::WaitForNextFrame() {
    if (settings.IsPacedByHost) {
        return;
    }
    const FramePacer::Wait wait = pacer.NextWait(Seconds(), settings.IsFrameRateCapped);
    if (wait.Seconds <= 0.0) {
        return;
    }
    if (wait.IsInputWait) {
        // Leaves the event in the queue for the frame's poll.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait.Seconds * 1000.0)));
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait.Seconds));
    }
}

// ---- the runner ------------------------------------------------------------------

std::optional<std::string> DesktopRunner::WhyNoWindow() {
    // Looks at the environment and opens nothing, so Create can still fail after this found no
    // reason.
    const std::string_view driver = Environment("SDL_VIDEODRIVER");
    if (driver == "dummy" || driver == "offscreen") {
        return "SDL_VIDEODRIVER is " + std::string(driver);
    }
    // The display variables count only when no driver is named, as some SDL drivers need neither
    // of them.
    if (driver.empty() && Environment("DISPLAY").empty() &&
        Environment("WAYLAND_DISPLAY").empty()) {
        return std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    return std::nullopt;
}

// The window opens before the builder runs, so the builder already finds the screen size, the
// clipboard and any audio in place. If Open fails or the builder throws, the unique_ptr destroys
// Impl and the window closes again.
std::unique_ptr<DesktopRunner> DesktopRunner::Create(const SceneBuilder& builder,
                                                     DesktopSettings settings, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->settings = std::move(settings);
    if (!impl->Open(error)) {
        return nullptr;
    }
    impl->ownedScene = std::make_unique<Scene>();
    impl->loop = std::make_unique<FrameLoop>(*impl->ownedScene, std::make_unique<RealTimeSource>());
    // A plain pointer is enough: moving the unique_ptr leaves Impl at its place on the heap, and
    // Impl's destructor removes the loop with its hooks first.
    Impl* state = impl.get();
    impl->loop->onPollInput = [state](Scene& scene) { state->PollInput(scene); };
    impl->loop->onDraw = [state](Scene& scene) { state->Draw(scene); };
    impl->ownedScene->MakeCurrent();
    if (builder) {
        builder(*impl->ownedScene);
    }
    impl->ownedScene->FinishBuilding();
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<DesktopRunner>(new DesktopRunner(std::move(impl)));
}

DesktopRunner::DesktopRunner(std::unique_ptr<Impl> impl)
    : impl(std::move(impl)) {}

// Defined here, where Impl is complete; with the header's bare declaration the unique_ptr could
// not delete it.
DesktopRunner::~DesktopRunner() = default;

Scene& DesktopRunner::scene() const {
    return *impl->ownedScene;
}

FrameLoop& DesktopRunner::frameLoop() const {
    return *impl->loop;
}

std::int64_t DesktopRunner::framesRun() const {
    return impl->frames;
}

std::int64_t DesktopRunner::framesDrawn() const {
    return impl->framesDrawn;
}

bool DesktopRunner::isStopped() const {
    return impl->loop->isStopped();
}

// The start time is taken after the wait, so the pacer gets the moment the frame's work began.
bool DesktopRunner::RunFrame() {
    if (impl->loop->isStopped()) {
        return false;
    }
    impl->WaitForNextFrame();
    const double start = Seconds();
    // Reset first, so a frame in which Draw does not run, or finds nothing new, counts as not
    // drawn.
    impl->hasDrawn = false;
    impl->loop->RunFrame();
    impl->pacer.FrameRan(start, impl->hasDrawn);
    ++impl->frames;
    impl->framesDrawn += impl->hasDrawn ? 1 : 0;
    // The hook runs after the counters, so it finds this frame counted. What it throws is logged
    // and the game goes on.
    if (onFrame) {
        try {
            onFrame(*impl->ownedScene);
        } catch (const std::exception& failure) {
            Debug::LogError(std::string("Exception in the frame hook: ") + failure.what());
        } catch (...) {
            Debug::LogError("Unknown exception in the frame hook");
        }
    }
    // Asked again, because the frame or the hook may have stopped the loop.
    return !impl->loop->isStopped();
}

// Takes the difference of the counter because the frame that quits also ran, though RunFrame
// returns false for it: quitting during the fifth frame gives 5.
std::int64_t DesktopRunner::Run() {
    const std::int64_t start = impl->frames;
    while (RunFrame()) {
    }
    return impl->frames - start;
}

// RunFrame's result is ignored, since a frame that quits still counts; the loop's condition then
// ends it. A count of zero or less runs nothing.
std::int64_t DesktopRunner::RunFrames(std::int64_t count) {
    std::int64_t ran = 0;
    while (ran < count && !impl->loop->isStopped()) {
        RunFrame();
        ++ran;
    }
    return ran;
}

// The old picture is dropped first, so an already stopped loop gives an empty image. The request
// is withdrawn afterwards, or a frame that never reached Draw would leave it to a later one.
FrameImage DesktopRunner::CaptureFrame() {
    impl->isCaptureRequested = true;
    impl->capture = FrameImage{};
    RunFrame();
    impl->isCaptureRequested = false;
    return std::move(impl->capture);
}

// Called from onFrame, this comes after the current frame's drawing, so the following frame is the
// one kept.
void DesktopRunner::RequestCapture() {
    impl->isCaptureRequested = true;
    impl->capture = FrameImage{};
}

// Hands the picture over and leaves an empty one, so the same picture is not returned twice.
FrameImage DesktopRunner::TakeCapture() {
    return std::exchange(impl->capture, FrameImage{});
}

bool DesktopRunner::ResizeWindow(int width, int height, std::string& error) {
    if (impl->window == nullptr) {
        error = "no window";
        return false;
    }
    // The size-changed event that follows tells the game, as a drag would.
    SDL_SetWindowSize(impl->window, width, height);
    return true;
}

const FontSet& DesktopRunner::fonts() const {
    return impl->fonts;
}

void DesktopRunner::FontFileArrived() {
    impl->fonts.FileArrived();
}

void DesktopRunner::TypeText(std::string_view text) {
    impl->interaction.TextInput(text);
}

void DesktopRunner::TypeKey(Key key) {
    if (!impl->interaction.NavigateWithKey(*impl->ownedScene, key, false)) {
        impl->interaction.KeyDown(key, false);
    }
}

// Has no effect when the runner was made without audio.
void DesktopRunner::SetMuted(bool isMuted) {
    if (impl->audio != nullptr) {
        impl->audio->SetMuted(isMuted);
    }
}

} // namespace Engine::Desktop
