/*
 * Answers JSON request lines between the frames of a running game, so that a script can drive and
 * inspect it. The constructor opens the channel that fills the queue, and Attach hooks OnFrame
 * into the frame loop. Each turn first collects log entries, then advances the request still
 * pending, and takes new lines once none is. HandleLine parses a line and Dispatch picks the
 * command, which either returns its reply at once or stores a PendingRequest that AdvancePending
 * answers in a later frame. While one is pending no further line is served, so requests are
 * carried out strictly one after another.
 */
#include "engine/automation/AutomationServer.h"

// Index: the server's frame turn, the command table, then the commands in
// the table's order. Request fields and object lookup are in RequestFields,
// widget properties in PropertyReader.
//
// Requests (fields beyond "cmd" and "id"):
//   find    path                         -> active, components
//   click   path                         a Button, active and interactable
//   type    path, text                   an InputField, as typing would -> value
//                                        (a password field's value is masked)
//   select  path, index                  a Dropdown option -> value
//   get     path, property               -> value; properties: text,
//           interactable, active, enabled, value, options, index,
//           rect ([x, y, width, height] in screen pixels, y up)
//   screen / state                       -> value: class name or null
//   axis    horizontal and/or vertical   -1 … 1
//   key     key, action (tap|press|release; default tap)
//   pose    position [x,y,z], forward [x,y,z]
//   console action                       runs it; without action -> actions
//   step    frames (default 1, at most 1e6) -> frames
//   wait    screen | state | path + property + (contains | equals),
//           maxFrames                    -> frames
//   log                                  -> lines (level, frame, text,
//                                           context), dropped
//   quit
//   screenshot path                      the next frame's picture: PNG for a
//                                        path ending in .png, else PPM;
//                                        window only -> path, width, height

#include "engine/DebugConsole.h"
#include "engine/GameObject.h"
#include "engine/HeadlessRunner.h"
#include "engine/JsonDepth.h"
#include "engine/Key.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/automation/PropertyReader.h"
#include "engine/automation/RequestFields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Engine::Automation {

namespace {

using Json = nlohmann::ordered_json;

// Requests nest two levels (an object with arrays of numbers); anything much
// deeper is no request, and a reply that echoes it must not run out of stack.
constexpr int MAX_REQUEST_DEPTH = 32;
// A request's "id" is echoed in its reply: a number, or a string of this many
// bytes at most.
constexpr std::size_t MAX_ID_BYTES = 64;

// The limit counts bytes, not characters, and is inclusive: a string of 64 bytes passes, one of 65
// does not. An explicit null is refused too; a request without an id has to leave the field out.
bool IsAcceptedId(const Json& id) {
    return id.is_number() ||
           (id.is_string() && id.get_ref<const std::string&>().size() <= MAX_ID_BYTES);
}

// Strings come back without quotes and everything else as compact JSON, so a boolean reads as true
// and a missing name as null. Invalid UTF-8 is replaced, because a plain dump would throw on it.
std::string AsText(const Json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An unregistered provider and a registered one that has no name to give both read as null; a
// client cannot tell them apart.
Json NameOrNull(const NameProvider& provider) {
    if (!provider) {
        return nullptr;
    }
    const std::optional<std::string> name = provider();
    return name ? Json(*name) : Json(nullptr);
}

Json Ok() {
    Json reply = Json::object();
    reply["ok"] = true;
    return reply;
}

} // namespace

// --- the server ------------------------------------------------------------

AutomationServer::AutomationServer(std::unique_ptr<AutomationChannel> channel,
                                   AutomationSettings settings)
    : channel(std::move(channel))
    , settings(settings)
    , capture(std::make_shared<CaptureLogSink>()) {
    // The sinks go in before the channel opens, so log entries are already being captured when the
    // first request can arrive.
    Debug::AddSink(capture);
    if (settings.isEchoingLogToConsole) {
        console = std::make_shared<ConsoleLogSink>();
        Debug::AddSink(console);
    }
    // Opened last, since the reader may push into the queue from its own thread as soon as this
    // returns or even earlier. "this->" is needed: the parameter of the same name hides the member
    // and has been moved from.
    this->channel->Open(queue);
}

// The channel is closed first because Close waits for the reader; after that nothing pushes into
// the queue, which is destroyed with the server. The sinks are then taken out of Debug, which
// would otherwise go on feeding a log that nobody drains.
AutomationServer::~AutomationServer() {
    channel->Close();
    Debug::RemoveSink(capture);
    if (console) {
        Debug::RemoveSink(console);
    }
}

// The stop function holds the runner by reference, so the runner must still exist whenever
// QuitGame can be called.
void AutomationServer::Attach(HeadlessRunner& headlessRunner) {
    Attach(headlessRunner.onFrame, headlessRunner.scene(),
           [&headlessRunner] { headlessRunner.Stop(); });
}

// Replaces whatever hook onFrame held. The hook may outlive the server, so it captures a weak
// token beside the raw pointer: once the server and its token are gone the hook does nothing
// instead of calling into a destroyed object. Holding the token weakly matters, as a strong copy
// would keep it from ever expiring.
void AutomationServer::Attach(FrameHook& onFrame, Scene& scene, std::function<void()> stop) {
    attachedScene = &scene;
    stopGame = std::move(stop);
    std::weak_ptr<int> token = lifeToken;
    onFrame = [this, token](Scene& running) {
        if (!token.expired()) {
            OnFrame(running);
        }
    };
}

// The directory is made absolute here, once, so that a later change of the working directory does
// not move it and Screenshot can compare normalised paths. Passing no source makes the screenshot
// and window commands fail as in a headless run.
void AutomationServer::SetScreenshotSource(std::optional<ScreenshotSource> source) {
    if (source) {
        source->Directory = std::filesystem::absolute(source->Directory).lexically_normal();
    }
    screenshots = std::move(source);
}

// The flag covers a request that is still pending: OnFrame drops it at its next turn rather than
// waiting out its frames. With nothing pending, the game quits when Serve finds the queue
// finished.
void AutomationServer::Close() {
    isCloseRequested.store(true);
    channel->Close();
}

void AutomationServer::OnFrame(Scene& scene) {
    DrainLog();
    // After Close the pending request gets no reply; the game is told to quit instead of running
    // on to the end of a long step or wait.
    if (pending && isCloseRequested.load()) {
        pending.reset();
        QuitGame(scene);
        return;
    }
    if (pending) {
        AdvancePending(scene);
        // Still pending means that the game has to run another frame first. If the request was
        // answered just now, the turn goes on to Serve, so the next request starts in this same
        // frame.
        if (pending) {
            return;
        }
    }
    Serve(scene);
}

// Serves as many requests as it can within one frame. The loop ends when a command becomes
// pending, when the game quits (a command may have caused that) or when Pop yields no line.
void AutomationServer::Serve(Scene& scene) {
    while (!pending && !isQuitting && !scene.hasQuit()) {
        std::optional<IncomingLine> line = queue.Pop(settings.isWaitingForRequests);
        if (!line) {
            // No line has two meanings: from a finished queue no request can come any more, so the
            // game quits; otherwise the turn just ends and the game runs its next frame.
            if (queue.IsFinished()) {
                QuitGame(scene);
            }
            return;
        }
        // An empty reply means a blank line, after which the loop goes on, or a request that
        // became pending, which ends the loop and is answered by AdvancePending.
        if (std::optional<std::string> reply = HandleLine(*line, scene)) {
            channel->WriteLine(*reply, line->Source);
        }
        // Checked after the reply is written, so that "quit" is acknowledged before the game
        // stops.
        if (isQuitting) {
            QuitGame(scene);
        }
    }
}

// Called once per frame while a request is pending. A step of 3 stored in frame 10 counts 1, 2 and
// 3 in frames 11, 12 and 13 and is answered in the last of them.
void AutomationServer::AdvancePending(Scene& scene) {
    PendingRequest& request = *pending;
    ++request.framesRun;
    // Moves the request out and clears the slot before replying. The reference "request" points
    // into that slot, so nothing may use it after this has run; the other branches build their
    // error text first for the same reason.
    const auto finish = [&](Reply reply) {
        const PendingRequest done = std::move(*pending);
        pending.reset();
        Send(done.id, done.source, std::move(reply));
    };
    // Comes before the other checks: no further frames will run, so a wait could never be met and
    // a step never completed. Even a request that reached its last frame gets this error.
    if (scene.hasQuit()) {
        const std::string error = "the game quit after " + std::to_string(request.framesRun) +
                                  (request.framesRun == 1 ? " frame" : " frames");
        const PendingRequest done = std::move(*pending);
        pending.reset();
        SendError(done.id, done.source, error);
        return;
    }
    if (request.condition) {
        std::string seen;
        // The condition is tested before the limit, so one that becomes true in the very last
        // allowed frame still succeeds. "seen" receives what was found instead and ends up in the
        // error text.
        if (request.condition(scene, seen)) {
            Reply reply = Ok();
            reply["frames"] = request.framesRun;
            finish(std::move(reply));
        } else if (request.framesRun >= request.framesToRun) {
            const std::string error = request.description + " not met after " +
                                      std::to_string(request.framesRun) + " frames (" + seen + ")";
            const PendingRequest done = std::move(*pending);
            pending.reset();
            SendError(done.id, done.source, error);
        }
        return;
    }
    if (request.framesRun >= request.framesToRun) {
        // Without a finish function this is a plain step, whose reply is just the number of frames
        // run.
        if (!request.finish) {
            Reply reply = Ok();
            reply["frames"] = request.framesRun;
            finish(std::move(reply));
            return;
        }
        // The slot is emptied before finish runs, so the request is over whatever finish does. An
        // exception from it becomes an error reply here, since HandleLine, which does this for
        // immediate commands, returned a frame or more ago.
        const PendingRequest done = std::move(*pending);
        pending.reset();
        try {
            Send(done.id, done.source, done.finish());
        } catch (const std::exception& failure) {
            SendError(done.id, done.source, failure.what());
        }
    }
}

// A null id stands for a request that gave none and is left out of the reply. The dump has no
// indentation and JSON escapes line breaks inside strings, which keeps each reply on one line;
// invalid UTF-8 is replaced rather than allowed to throw.
std::string AutomationServer::ToLine(const Json& id, Reply reply) {
    if (!id.is_null()) {
        reply["id"] = id;
    }
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AutomationServer::Send(const Json& id, std::uint64_t source, Reply reply) {
    channel->WriteLine(ToLine(id, std::move(reply)), source);
}

void AutomationServer::SendError(const Json& id, std::uint64_t source, const std::string& error) {
    Reply reply = Json::object();
    reply["ok"] = false;
    reply["error"] = error;
    Send(id, source, std::move(reply));
}

// Setting the flag keeps Serve from taking further requests even if frames still follow. The stop
// function belongs to the attached scene; for another scene, or without such a function, the scene
// itself is asked to quit.
void AutomationServer::QuitGame(Scene& scene) {
    isQuitting = true;
    if (stopGame && attachedScene == &scene) {
        stopGame();
    } else {
        scene.RequestQuit();
    }
}

// Moves new entries from the capture sink into the kept log and trims it from the oldest end. With
// a limit of 100, 98 lines kept and 5 new ones, 3 are removed and counted, and Log reports that
// count.
void AutomationServer::DrainLog() {
    for (LogEntry& entry : capture->TakeEntries()) {
        keptLog.push_back(std::move(entry));
    }
    while (keptLog.size() > settings.maxKeptLogLines) {
        keptLog.pop_front();
        ++droppedLogLines;
    }
}

// Turns one line into one reply, or into none. Errors found before the id is accepted are sent
// without an id, so the client can match them only by order.
std::optional<std::string> AutomationServer::HandleLine(const IncomingLine& line, Scene& scene) {
    const auto error = [](const Json& id, const std::string& text) {
        Reply reply = Json::object();
        reply["ok"] = false;
        reply["error"] = text;
        return ToLine(id, std::move(reply));
    };
    if (line.IsTooLong) {
        return error(nullptr, "request line too long (over " + std::to_string(MAX_REQUEST_BYTES) +
                                  " bytes)");
    }
    // Also true for an empty line. Only spaces and tabs count as blank here; a line with anything
    // else in it goes to the parser and gets a reply.
    if (line.Text.find_first_not_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    Json request;
    try {
        request = ParseJsonWithDepthLimit<Json>(line.Text, MAX_REQUEST_DEPTH);
    } catch (const Json::parse_error& parseError) {
        return error(nullptr, std::string("invalid JSON: ") + parseError.what());
    } catch (const JsonTooDeepError& tooDeep) {
        return error(nullptr, std::string("invalid JSON: ") + tooDeep.what());
    }
    if (!request.is_object()) {
        return error(nullptr, "a request must be a JSON object");
    }
    const auto idField = request.find("id");
    if (idField != request.end() && !IsAcceptedId(*idField)) {
        return error(nullptr, "\"id\" must be a number or a string of at most " +
                                  std::to_string(MAX_ID_BYTES) + " bytes");
    }
    // Kept in members because the commands receive only the request and the scene, while Step,
    // Wait and Screenshot must store id and source for an answer that is sent frames later.
    currentId = idField != request.end() ? *idField : Json(nullptr);
    currentSource = line.Source;
    // No standard exception from a command reaches the game loop. A CommandError is worded for the
    // client and passed on as it is; other exceptions are marked as an unexpected failure.
    try {
        std::optional<Reply> reply = Dispatch(request, scene);
        if (!reply) {
            return std::nullopt;
        }
        return ToLine(currentId, std::move(*reply));
    } catch (const CommandError& failure) {
        return error(currentId, failure.what());
    } catch (const std::exception& failure) {
        return error(currentId, std::string("the request failed: ") + failure.what());
    }
}

// --- the commands ----------------------------------------------------------

std::optional<AutomationServer::Reply> AutomationServer::Dispatch(const Json& request,
                                                                  Scene& scene) {
    using Handler = std::optional<Reply> (*)(AutomationServer&, const Json&, Scene&);
    // One row per command, in the order of the index above.
    static const std::unordered_map<std::string_view, Handler> COMMANDS{
        {"find",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Find(r, c);
         }},
        {"click",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Click(r, c);
         }},
        {"type",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Type(r, c);
         }},
        {"select",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Select(r, c);
         }},
        {"get",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Get(r, c);
         }},
        {"screen",
         [](AutomationServer&, const Json&, Scene&) -> std::optional<Reply> {
             return Name(ScreenProvider());
         }},
        {"state",
         [](AutomationServer&, const Json&, Scene&) -> std::optional<Reply> {
             return Name(StateProvider());
         }},
        {"axis",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Axis(r, c);
         }},
        {"key",
         [](AutomationServer& s, const Json& r, Scene& c) -> std::optional<Reply> {
             return s.Key(r, c);
         }},
        {"pose",
         [](AutomationServer& s, const Json& r, Scene&) -> std::optional<Reply> {
             return s.Pose(r);
         }},
        {"console",
         [](AutomationServer& s, const Json& r, Scene&) -> std::optional<Reply> {
             return s.Console(r);
         }},
        {"step", [](AutomationServer& s, const Json& r, Scene&) { return s.Step(r); }},
        {"wait", [](AutomationServer& s, const Json& r, Scene& c) { return s.Wait(r, c); }},
        {"log",
         [](AutomationServer& s, const Json&, Scene&) -> std::optional<Reply> { return s.Log(); }},
        {"quit",
         [](AutomationServer& s, const Json&, Scene&) -> std::optional<Reply> {
             // Only sets the flag. Stopping the game here would come before the reply; Serve
             // writes that first and then calls QuitGame.
             s.isQuitting = true;
             return Ok();
         }},
        {"screenshot", [](AutomationServer& s, const Json& r, Scene&) { return s.Screenshot(r); }},
        {"window",
         [](AutomationServer& s, const Json& r, Scene&) -> std::optional<Reply> {
             return s.ResizeWindow(r);
         }},
    };
    // The table is built once and shared, so its handlers capture nothing and get the server as an
    // argument. The keys are views of string literals, and the lookup views "command" without
    // copying it.
    const std::string command = StringField(request, "cmd");
    const auto found = COMMANDS.find(command);
    if (found == COMMANDS.end()) {
        throw CommandError("unknown command " + Quoted(command));
    }
    return found->second(*this, request, scene);
}

AutomationServer::Reply AutomationServer::Name(const NameProvider& provider) {
    Reply reply = Ok();
    reply["value"] = NameOrNull(provider);
    return reply;
}

AutomationServer::Reply AutomationServer::Find(const Json& request, Scene& scene) {
    const GameObject& object = FindObject(scene, StringField(request, "path"));
    Json names = Json::array();
    for (const Component* component : object.Components()) {
        // Leaves out the Transform and any class derived from it, so the list names just the
        // components that give the object its behaviour.
        if (dynamic_cast<const Transform*>(component) == nullptr) {
            names.push_back(component->TypeName());
        }
    }
    Reply reply = Ok();
    reply["active"] = object.activeInHierarchy();
    reply["components"] = std::move(names);
    return reply;
}

AutomationServer::Reply AutomationServer::Click(const Json& request, Scene& scene) {
    const std::string path = StringField(request, "path");
    auto& button = FindWidget<UI::Button>(scene, path, "Button");
    RequireOperable(button, path, "Button");
    button.Click();
    return Ok();
}

AutomationServer::Reply AutomationServer::Type(const Json& request, Scene& scene) {
    const std::string path = StringField(request, "path");
    const std::string text = StringField(request, "text");
    auto& field = FindWidget<UI::InputField>(scene, path, "InputField");
    RequireOperable(field, path, "InputField");
    field.SetTextAsTyped(text);
    Reply reply = Ok();
    // Read back from the field instead of echoing the request, so the client sees what the field
    // really holds.
    reply["value"] = ReadableText(field); // after the character limit
    return reply;
}

AutomationServer::Reply AutomationServer::Select(const Json& request, Scene& scene) {
    const std::string path = StringField(request, "path");
    // The result is ignored; the call is there to demand the field. IntegerField alone would fall
    // back to -1 and report a missing index as one out of range.
    Field(request, "index");
    const std::int64_t index = IntegerField(request, "index", -1);
    auto& dropdown = FindWidget<UI::Dropdown>(scene, path, "Dropdown");
    RequireOperable(dropdown, path, "Dropdown");
    // The comparison is made in 64 bits and the index narrowed to int only afterwards. Narrowed
    // first, 4294967296 would turn into 0 and select the first option. An empty dropdown refuses
    // every index.
    const auto count = static_cast<std::int64_t>(dropdown.options().size());
    if (index < 0 || index >= count) {
        throw CommandError("index " + std::to_string(index) + " is outside the " +
                           std::to_string(count) + " options of " + Quoted(path));
    }
    dropdown.Select(static_cast<int>(index));
    Reply reply = Ok();
    reply["value"] = dropdown.value();
    return reply;
}

AutomationServer::Reply AutomationServer::Get(const Json& request, Scene& scene) {
    const std::string path = StringField(request, "path");
    const std::string property = StringField(request, "property");
    Reply reply = Ok();
    reply["value"] = ReadProperty(FindObject(scene, path), property, path);
    return reply;
}

AutomationServer::Reply AutomationServer::Axis(const Json& request, Scene& scene) {
    bool hasAny = false;
    // Pairs the request's field name with the name of the input axis. Either field may be missing,
    // and its axis then keeps its value, but a request with neither is an error.
    for (const auto& [field, axis] :
         {std::pair{"horizontal", "Horizontal"}, std::pair{"vertical", "Vertical"}}) {
        const auto found = request.find(field);
        if (found == request.end()) {
            continue;
        }
        if (!found->is_number()) {
            throw CommandError(std::string("\"") + field + "\" must be a number");
        }
        hasAny = true;
        scene.input().SetAxis(axis, found->get<float>());
    }
    if (!hasAny) {
        throw CommandError("missing \"horizontal\" or \"vertical\"");
    }
    return Ok();
}

AutomationServer::Reply AutomationServer::Key(const Json& request, Scene& scene) {
    const std::string name = StringField(request, "key");
    // The type is written Engine::Key because the member function Key hides the plain name in
    // here. Key::None is refused as well, as it stands for no key.
    const std::optional<Engine::Key> key = KeyFromName(name);
    if (!key || *key == Engine::Key::None) {
        throw CommandError("unknown key " + Quoted(name));
    }
    const std::string action = request.contains("action") ? StringField(request, "action") : "tap";
    if (action == "tap") {
        scene.input().TapKey(*key);
    } else if (action == "press") {
        scene.input().PressKey(*key);
    } else if (action == "release") {
        scene.input().ReleaseKey(*key);
    } else {
        throw CommandError("unknown key action " + Quoted(action) + " (tap, press, release)");
    }
    return Ok();
}

AutomationServer::Reply AutomationServer::Pose(const Json& request) {
    const Vector3 position = VectorField(request, "position");
    const Vector3 forward = VectorField(request, "forward");
    const PoseTarget& target = CurrentPoseTarget();
    if (!target) {
        throw CommandError("no pose target");
    }
    // Testing for a finite length covers NaN and infinite components, and also values whose
    // squares overflow a float: 1e20 squared is 1e40, beyond the float maximum of about 3.4e38.
    if (!std::isfinite(glm::length(forward)) || glm::length(forward) == 0.0f) {
        throw CommandError("\"forward\" must not be zero");
    }
    target(position, forward);
    return Ok();
}

AutomationServer::Reply AutomationServer::Console(const Json& request) {
    DebugConsole& console = DebugConsole::Instance();
    if (!request.contains("action")) {
        Reply reply = Ok();
        reply["actions"] = console.ActionNames();
        return reply;
    }
    const std::string action = StringField(request, "action");
    bool wasFound = false;
    // Only Invoke is inside the try, so an exception from the action is reported with the action's
    // name, while the error for an unknown action below is not caught and wrapped a second time.
    try {
        wasFound = console.Invoke(action);
    } catch (const std::exception& failure) {
        throw CommandError("the console action " + Quoted(action) + " failed: " + failure.what());
    }
    if (!wasFound) {
        throw CommandError("no console action " + Quoted(action));
    }
    return Ok();
}

std::optional<AutomationServer::Reply> AutomationServer::Step(const Json& request) {
    const std::int64_t frames = FrameCountField(request, "frames", 1);
    if (frames == 0) {
        Reply reply = Ok();
        reply["frames"] = 0;
        return reply;
    }
    // The values are, in order: id, source, frames to run, frames run so far, condition,
    // description and finish function. With neither condition nor finish, AdvancePending simply
    // counts the frames. Returning no reply tells HandleLine that the answer follows later.
    pending = PendingRequest{currentId, currentSource, frames, 0, nullptr, std::string(), nullptr};
    return std::nullopt;
}

// Builds a condition and its description, tests it at once and stores it only if it is not met
// yet. When several targets are given, "screen" goes before "state" and both before "path".
std::optional<AutomationServer::Reply> AutomationServer::Wait(const Json& request, Scene& scene) {
    const std::int64_t maxFrames = FrameCountField(request, "maxFrames", settings.defaultMaxFrames);
    std::function<bool(Scene&, std::string&)> condition;
    std::string description;
    if (request.contains("screen") || request.contains("state")) {
        const bool isScreen = request.contains("screen");
        const char* field = isScreen ? "screen" : "state";
        const std::string expected = StringField(request, field);
        description = std::string(field) + " " + Quoted(expected);
        // Captures copies, as the request is gone by the time later frames run the condition;
        // "field" may stay a pointer because it points to a string literal.
        condition = [isScreen, expected, field](Scene&, std::string& seen) {
            const Json value = NameOrNull(isScreen ? ScreenProvider() : StateProvider());
            seen = std::string(field) + " is " + AsText(value);
            // The name must be a real string, so waiting for the name "null" is not met by a
            // screen or state that is absent, although "seen" shows both alike.
            return value.is_string() && value.get<std::string>() == expected;
        };
    } else if (request.contains("path")) {
        const std::string path = StringField(request, "path");
        const std::string property = StringField(request, "property");
        // If both fields are given, "equals" wins and "contains" is ignored.
        const bool isEquals = request.contains("equals");
        if (!isEquals && !request.contains("contains")) {
            throw CommandError("missing \"contains\" or \"equals\"");
        }
        const std::string expected = StringField(request, isEquals ? "equals" : "contains");
        // The object may not exist yet, but the property must be one that is read.
        RequireKnownProperty(property);
        description = property + " of " + Quoted(path) +
                      (isEquals ? " equal to " : " containing ") + Quoted(expected);
        // Looks the object up anew each time and holds no pointer to it, since it may be created,
        // destroyed or replaced between frames. A missing object, or a property that cannot be
        // read yet, counts as not met and the wait goes on.
        condition = [path, property, expected, isEquals](Scene& current, std::string& seen) {
            GameObject* object = current.Find(path);
            if (object == nullptr) {
                seen = "no object at " + Quoted(path);
                return false;
            }
            try {
                // Everything is compared as text, so a boolean property is matched by "true" or
                // "false", and "contains" with "1" is met by the number 10.
                const std::string value = AsText(ReadProperty(*object, property, path));
                seen = property + " is " + Quoted(value);
                return isEquals ? value == expected : value.find(expected) != std::string::npos;
            } catch (const CommandError& failure) {
                seen = failure.what();
                return false;
            }
        };
    } else {
        throw CommandError("missing \"screen\", \"state\" or \"path\"");
    }
    std::string seen;
    if (condition(scene, seen)) {
        Reply reply = Ok();
        reply["frames"] = 0;
        return reply;
    }
    // A limit of 0 makes the wait a single check. It has to fail here, because AdvancePending
    // would let one frame run before it looked at the limit.
    if (maxFrames == 0) {
        throw CommandError(description + " not met after 0 frames (" + seen + ")");
    }
    pending = PendingRequest{currentId, currentSource,        maxFrames,
                             0,         std::move(condition), std::move(description),
                             nullptr};
    return std::nullopt;
}

AutomationServer::Reply AutomationServer::Log() {
    // Drains again to include what earlier commands of this same turn have logged since OnFrame
    // collected entries.
    DrainLog();
    Json lines = Json::array();
    for (const LogEntry& entry : keptLog) {
        Json line = Json::object();
        line["level"] = Debug::LevelName(entry.level);
        line["frame"] = entry.frame;
        line["text"] = entry.text;
        if (!entry.context.empty()) {
            line["context"] = entry.context;
        }
        lines.push_back(std::move(line));
    }
    Reply reply = Ok();
    reply["lines"] = std::move(lines);
    if (droppedLogLines > 0) {
        reply["dropped"] = droppedLogLines;
    }
    // Cleared so that each line is reported once: the next "log" returns only newer lines, and its
    // dropped count starts again from 0.
    keptLog.clear();
    droppedLogLines = 0;
    return reply;
}

AutomationServer::Reply AutomationServer::ResizeWindow(const Json& request) {
    if (!screenshots || !screenshots->ResizeWindow) {
        throw CommandError("no window to resize (headless run)");
    }
    constexpr std::int64_t MOST_PIXELS = 8192;
    Field(request, "width");
    Field(request, "height");
    // The fallback of 0 lies outside the accepted range. Both values are checked as 64-bit
    // integers before they are narrowed to int for the window.
    const std::int64_t width = IntegerField(request, "width", 0);
    const std::int64_t height = IntegerField(request, "height", 0);
    if (width < 1 || height < 1 || width > MOST_PIXELS || height > MOST_PIXELS) {
        throw CommandError("\"width\" and \"height\" must be 1 to 8192, not " +
                           std::to_string(width) + " x " + std::to_string(height));
    }
    std::string error;
    if (!screenshots->ResizeWindow(static_cast<int>(width), static_cast<int>(height), error)) {
        throw CommandError("the window was not resized: " + error);
    }
    return Ok();
}

// Works in two stages: the capture is requested now, and the finish function writes the file a
// frame later, when the picture has been taken.
std::optional<AutomationServer::Reply> AutomationServer::Screenshot(const Json& request) {
    if (!screenshots) {
        throw CommandError("no window to take a screenshot of (headless run)");
    }
    const std::string text = StringField(request, "path");
    const std::filesystem::path requested(text);
    if (text.empty() || !requested.has_filename()) {
        throw CommandError("\"path\" must name a file, not " + Quoted(text));
    }
    // Tested on the path as given, because normalising would fold such parts away: "a/../b.png"
    // would become "b.png" and pass unnoticed.
    for (const std::filesystem::path& part : requested) {
        if (part == "..") {
            throw CommandError("\"path\" must not contain \"..\": " + Quoted(text));
        }
    }
    const std::filesystem::path directory = screenshots->Directory.lexically_normal();
    std::filesystem::path file = requested.is_absolute() ? requested : directory / requested;
    file = file.lexically_normal();
    // With the directory /shots, "ui/a.png" becomes /shots/ui/a.png and gives "ui/a.png" here,
    // which is accepted. The absolute path /tmp/a.png gives "../tmp/a.png" and is refused below.
    // An empty result means that the two paths have no relation, as with different drives.
    const std::filesystem::path inside = file.lexically_relative(directory);
    // Reached by a path such as ".", which does have a file name for the check above but resolves
    // to the directory itself.
    if (inside == ".") {
        throw CommandError("\"path\" must name a file, not " + Quoted(text));
    }
    if (inside.empty() || *inside.begin() == "..") {
        throw CommandError(Quoted(text) + " is outside the screenshot directory " +
                           Quoted(directory.string()));
    }
    // Asked for only after all the checks, so that a refused path leaves no capture request
    // behind.
    screenshots->RequestCapture();
    PendingRequest shot{currentId, currentSource, 1, 0, nullptr, std::string(), nullptr};
    shot.finish = [this, file] {
        int width = 0;
        int height = 0;
        std::string error;
        // The source is tested again because SetScreenshotSource may have removed it since the
        // request; "error" is then still empty and the reply says that the window is gone.
        // AdvancePending turns the exception into the error reply.
        if (!screenshots || !screenshots->WriteCapture(file, width, height, error)) {
            throw CommandError("no screenshot written to " + Quoted(file.string()) + ": " +
                               (error.empty() ? "the window is gone" : error));
        }
        Reply reply = Ok();
        reply["path"] = file.string();
        reply["width"] = width;
        reply["height"] = height;
        return reply;
    };
    pending = std::move(shot);
    return std::nullopt;
}

} // namespace Engine::Automation
