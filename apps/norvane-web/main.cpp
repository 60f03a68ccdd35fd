// norvane in a web page: the game (or, with ?scene=planner, the organiser's
// form) in the page's canvas on the page's animation frames, against the
// game server behind the page's WebSocket bridge. With ?automation=1 the
// page's scripts drive it through window.norvaneAutomation.

#include "ar/ARPlatform.h"
#include "common/StringHelper.h"
#include "engine/Clipboard.h"
#include "engine/Culture.h"
#include "engine/Debug.h"
#include "engine/JoinLink.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/WebXRFeed.h"
#include "engine/automation/AutomationServer.h"
#include "engine/desktop/DesktopAutomation.h"
#include "engine/desktop/DesktopRunner.h"
#include "engine/web/PageAutomationChannel.h"
#include "engine/web/PageBridge.h"
#include "engine/web/PageClipboard.h"
#include "engine/web/WebXRPage.h"
#include "scenes/SceneRegistry.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <emscripten/emscripten.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

// How often the settings folder is written back to IndexedDB, in frames
// (only what changed is written).
constexpr int SETTINGS_STORE_FRAMES = 120;

// What has to live on after main returns: the frame callback and the exported functions at the end
// reach the game through it. `automation` is attached to `runner` and is declared after it, so it
// is destroyed first.
struct Page {
    std::unique_ptr<Engine::Desktop::DesktopRunner> runner;
    std::unique_ptr<Engine::Automation::AutomationServer> automation;
    int framesSinceStore{0};
};

// Built on first use, so an exported function may ask for it before main has filled it; `runner`
// is null until then.
Page& ThePage() {
    static Page page;
    return page;
}

// One frame of the game, run by the browser's main loop or by an AR session. It uses `runner`
// unchecked, so it may be registered only after main has created the runner.
void RunFrame(void*) {
    Page& page = ThePage();
    norvane_page_follow_pixel_ratio();
    const double start = emscripten_get_now();
    // RunFrame may return without drawing. Comparing the counter tells the page which case was
    // timed: 41 before and 41 after reports 0, 42 after reports 1.
    const std::int64_t drawnBefore = page.runner->framesDrawn();
    const bool isRunning = page.runner->RunFrame();
    norvane_page_frame_timed(emscripten_get_now() - start,
                             page.runner->framesDrawn() != drawnBefore ? 1 : 0);
    // The last frame stores as well, whatever the count, or changes made since the previous store
    // would be lost when the loop ends. At 60 frames a second, 120 frames are two seconds.
    if (++page.framesSinceStore >= SETTINGS_STORE_FRAMES || !isRunning) {
        page.framesSinceStore = 0;
        norvane_page_store_settings();
    }
    if (!isRunning) {
        emscripten_cancel_main_loop();
    }
}

// The AR session layer's framebuffer while one of its frames runs.
std::optional<Engine::Desktop::DesktopSettings::DrawTarget> SessionTarget() {
    // Elements 2 and 3 are the width and height; an empty viewport means there is no session
    // framebuffer to draw into.
    const std::array<int, 4> viewport = Engine::WebXRFeed::TargetViewport();
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        return std::nullopt;
    }
    return Engine::Desktop::DesktopSettings::DrawTarget{Engine::WebXRFeed::TargetFramebuffer(),
                                                        viewport[2], viewport[3]};
}

// PageText supplies the buffer and its capacity; the lambda only adds the name the page function
// needs.
std::string FragmentValue(const char* name) {
    return Engine::Web::PageText([name](char* buffer, int capacity) {
        return norvane_page_fragment_value(name, buffer, capacity);
    });
}

} // namespace

int main() {
    // Only number formatting follows the environment here; the other locale categories keep their
    // defaults.
    std::setlocale(LC_NUMERIC, "");
    Engine::Culture::SetCurrent(Engine::Culture::FromEnvironment());
    Common::StringHelper::UseCultureForValueTexts();
    Engine::Debug::AddSink(std::make_shared<Engine::ConsoleLogSink>());
    Engine::PlayerPrefs::Default();
    Engine::JoinLink::SetBase(Engine::Web::PageText(norvane_page_join_link_base));
    // The key is read from the fragment, which browsers do not send to the web server, while the
    // scene and automation settings come from the query.
    Engine::JoinLink::OfferStartKey(FragmentValue("join"));
    // The phone's AR camera over WebXR where the browser has immersive-ar,
    // else the touch/keyboard player and the floor raycast.
    const bool hasAR = norvane_page_webxr_is_supported() != 0;
    // Chosen before the runner is created, because the scene is built with this platform in place.
    ARPlatform::Set(hasAR ? ARPlatform::Kind::Mobile : ARPlatform::Kind::Desktop);
    if (hasAR) {
        Engine::ARSession::SetFrameworkFactory(&Engine::WebXRPage::CreateFramework);
    } else {
        norvane_page_webxr_show_no_ar();
    }

    const std::string sceneName = Engine::Web::PageText([](char* buffer, int capacity) {
        return norvane_page_query_value("scene", buffer, capacity);
    });
    // A missing name and an unknown one both end at "game", so a mistyped ?scene= still opens the
    // game.
    const SceneRegistry::Entry* scene = SceneRegistry::Find(sceneName.empty() ? "game" : sceneName);
    if (scene == nullptr) {
        scene = SceneRegistry::Find("game");
    }
    norvane_page_prepare_audio();
    Engine::Desktop::DesktopSettings settings;
    // The browser decides when a frame runs, through the main loop or the AR session.
    settings.IsPacedByHost = true;
    settings.ShowKeyboard = [](bool isTyping) { norvane_page_show_keyboard(isTyping ? 1 : 0); };
    settings.ExternalTarget = &SessionTarget;
    settings.FontWanted = [](const std::string& path) { norvane_page_fetch_font(path.c_str()); };
    if (!hasAR) {
        settings.WorldShown = [](bool isShown) { norvane_page_show_touch_player(isShown ? 1 : 0); };
    }
    std::string error;
    Page& page = ThePage();
    // `settings` is moved away here, so each field must be set before this call. The lambda copies
    // the `scene` pointer, not the entry behind it.
    page.runner = Engine::Desktop::DesktopRunner::Create(
        [scene](Engine::Scene& built) { scene->Build(built); }, std::move(settings), error);
    // `error` holds the reason. Returning here leaves the frame callback unregistered and `runner`
    // null, so the exported functions do nothing.
    if (page.runner == nullptr) {
        Engine::Debug::LogError("The game cannot draw in this page: " + error);
        return 1;
    }
    Engine::Clipboard::SetBackend(std::make_unique<Engine::Web::PageClipboard>());
    if (norvane_page_has_query_flag("automation") != 0) {
        Engine::Automation::AutomationSettings automationSettings;
        automationSettings.isWaitingForRequests = false; // the page keeps drawing
        page.automation = std::make_unique<Engine::Automation::AutomationServer>(
            std::make_unique<Engine::Web::PageAutomationChannel>(), automationSettings);
        // Needs both objects to exist, hence after the runner's creation.
        Engine::Desktop::AttachAutomation(*page.automation, *page.runner, "/screenshots");
    }
    norvane_page_watch_network();
    // While an AR session runs, its frames run the game instead.
    Engine::WebXRPage::SetFrameCallback(&RunFrame, nullptr);
    // A rate of 0 means the browser's animation frames, and false makes the call return at once.
    // main therefore ends while the game goes on, so nothing the frames need may be a local of
    // main.
    emscripten_set_main_loop_arg(&RunFrame, nullptr, 0, false);
    return 0;
}

extern "C" void norvane_on_text_typed(const char* text) {
    if (ThePage().runner != nullptr) {
        ThePage().runner->TypeText(text);
    }
}

extern "C" void norvane_on_font_arrived() {
    if (ThePage().runner != nullptr) {
        ThePage().runner->FontFileArrived();
    }
}

// Takes the browser's numeric key codes for editing and navigation keys; typed characters come
// through norvane_on_text_typed instead. For example, 37 becomes LeftArrow, while 65 falls to the
// default case and is ignored.
extern "C" void norvane_on_key_typed(int keyCode) {
    if (ThePage().runner == nullptr) {
        return;
    }
    using Engine::Key;
    Key key = Key::None;
    switch (keyCode) {
    case 8:
        key = Key::Backspace;
        break;
    case 9:
        key = Key::Tab;
        break;
    case 13:
        key = Key::Return;
        break;
    case 27:
        key = Key::Escape;
        break;
    case 35:
        key = Key::End;
        break;
    case 36:
        key = Key::Home;
        break;
    case 37:
        key = Key::LeftArrow;
        break;
    case 39:
        key = Key::RightArrow;
        break;
    case 46:
        key = Key::Delete;
        break;
    default:
        return;
    }
    ThePage().runner->TypeKey(key);
}
