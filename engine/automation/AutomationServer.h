#pragma once

#include "engine/Debug.h"
#include "engine/automation/AutomationChannel.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/automation/LineQueue.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class HeadlessRunner;
class Scene;
} // namespace Engine

namespace Engine::Automation {

struct AutomationSettings {
    // Headless: between frames the game waits for the next request, so no
    // frame passes unless a request asks for it (deterministic runs). Off
    // (a desktop window): the requests that have arrived are served and the
    // frames go on.
    bool isWaitingForRequests{true};
    // Keep the log on standard error while the automation captures it.
    bool isEchoingLogToConsole{true};
    std::size_t maxKeptLogLines{10000}; // older lines are dropped (and counted)
    std::int64_t defaultMaxFrames{600}; // of a wait without "maxFrames"
};

// A window's pictures for "screenshot"; a headless run has none.
struct ScreenshotSource {
    // Asks for the next drawn frame to be kept.
    std::function<void()> RequestCapture;
    // Writes the kept frame to the file (binary PPM) and returns its size
    // in pixels; the error text when none was kept or it cannot be written.
    std::function<bool(const std::filesystem::path& file, int& width, int& height,
                       std::string& error)>
        WriteCapture;
    // Where screenshots go: a request's path is relative to it, or an
    // absolute path inside it; paths with ".." are refused.
    std::filesystem::path Directory;
    // Resizes the window to width x height pixels (both 1 to 8192), for
    // "window"; false with the error text when the window refused.
    std::function<bool(int width, int height, std::string& error)> ResizeWindow;
};

// The JSON-lines command interface. One request object per line with a
// "cmd" and an optional "id" (echoed); one reply object per line that begins
// with {"ok": true or false; a failure carries "error" naming what was not
// found or not possible. The commands: find, click, type, select, get,
// screen, state, axis, key, pose, console, step, wait, log, quit, and
// screenshot and window where a window is attached (see the .cpp for their fields).
//
// Runs on the main loop, between frames: the runner's per-frame hook serves
// requests until one needs frames to pass (step, wait) or the game is to
// quit; the channel's reader thread only queues lines. The end of the
// requests (end of standard input, Close) quits the game. Off unless the
// program creates one.
class AutomationServer {
public:
    AutomationServer(std::unique_ptr<AutomationChannel> channel, AutomationSettings settings = {});
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    using FrameHook = std::function<void(Scene&)>;

    // Serves through the runner's per-frame hook and quits the game through
    // it. The hook turns into a no-op once this server is gone.
    void Attach(HeadlessRunner& runner);
    // The same for any runner of the scene (a desktop window's): sets
    // onFrame, which the runner calls after every frame, and calls stop to
    // quit the game at once; without stop the game quits at its next frame.
    void Attach(FrameHook& onFrame, Scene& scene, std::function<void()> stop);
    // Enables "screenshot" (a window attaches one; none turns it off).
    void SetScreenshotSource(std::optional<ScreenshotSource> source);
    // The per-frame turn, after each frame: finishes a step or wait when
    // due, then serves requests (see isWaitingForRequests).
    void OnFrame(Scene& scene);
    // Stops reading requests (any thread, a signal's too); the main loop
    // then quits the game at its next turn, also in the middle of a step or
    // a wait, which nobody is left to answer. (The end of standard input
    // lets a step or wait under way finish and reply first.)
    void Close();

    // Handles one request line and returns its reply line, or none when the
    // request waits for frames (its reply comes from a later OnFrame). For
    // OnFrame and tests of single commands.
    std::optional<std::string> HandleLine(const IncomingLine& line, Scene& scene);

private:
    // Ordered, so that every reply line begins with {"ok".
    using Json = nlohmann::ordered_json;
    using Reply = nlohmann::ordered_json;

    struct PendingRequest {
        Json id; // null: the request had none
        std::uint64_t source{0};
        std::int64_t framesToRun{0}; // step: frames; wait: maxFrames
        std::int64_t framesRun{0};
        // Wait: whether the condition holds now, and what was seen otherwise.
        std::function<bool(Scene&, std::string& seen)> condition;
        std::string description; // of the condition, for the timeout error
        // Step: the reply once the frames ran (throws a CommandError when
        // it fails); none: the frame count.
        std::function<Reply()> finish;
    };

    void Serve(Scene& scene);
    void AdvancePending(Scene& scene);
    void Send(const Json& id, std::uint64_t source, Reply reply);
    void SendError(const Json& id, std::uint64_t source, const std::string& error);
    static std::string ToLine(const Json& id, Reply reply);
    void QuitGame(Scene& scene);
    void DrainLog();

    // Commands; each returns the reply's fields, or none when it set `pending`.
    std::optional<Reply> Dispatch(const Json& request, Scene& scene);
    // screen / state: the provider's class name, or null.
    static Reply Name(const NameProvider& provider);
    Reply Find(const Json& request, Scene& scene);
    Reply Click(const Json& request, Scene& scene);
    Reply Type(const Json& request, Scene& scene);
    Reply Select(const Json& request, Scene& scene);
    Reply Get(const Json& request, Scene& scene);
    Reply Axis(const Json& request, Scene& scene);
    Reply Key(const Json& request, Scene& scene);
    Reply Pose(const Json& request);
    Reply Console(const Json& request);
    std::optional<Reply> Step(const Json& request);
    std::optional<Reply> Wait(const Json& request, Scene& scene);
    Reply Log();
    std::optional<Reply> Screenshot(const Json& request);
    Reply ResizeWindow(const Json& request);

    std::unique_ptr<AutomationChannel> channel;
    AutomationSettings settings;
    LineQueue queue;
    std::shared_ptr<CaptureLogSink> capture;
    std::shared_ptr<ConsoleLogSink> console;
    std::deque<LogEntry> keptLog;
    std::size_t droppedLogLines{0};
    Scene* attachedScene{nullptr};
    std::function<void()> stopGame; // quits attachedScene at once
    std::optional<ScreenshotSource> screenshots;
    std::shared_ptr<int> lifeToken{std::make_shared<int>(0)};
    std::optional<PendingRequest> pending;
    // The request being handled, so that step and wait can keep its id.
    Json currentId;
    std::uint64_t currentSource{0};
    bool isQuitting{false};
    std::atomic<bool> isCloseRequested{false};
};

} // namespace Engine::Automation
