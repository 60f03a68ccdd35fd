/*
 * Drives a small UI scene through JSON request lines and checks the reply lines, the side effects
 * on the scene and the number of frames that ran. BuildForm makes the scene for each test, a
 * HeadlessRunner runs its frames, and an AutomationServer attached to that runner serves the
 * requests from a channel. Most tests use string streams: they queue all requests beforehand, run
 * the loop, then read the output. The socket tests instead run the loop on a second thread while
 * LineClient asks and waits, so they join that thread before they look at the runner. Requests
 * build on each other within a session, so their order is part of each expectation.
 */
#include "engine/automation/AutomationServer.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/DebugConsole.h"
#include "engine/HeadlessRunner.h"
#include "engine/Input.h"
#include "engine/ObjectRef.h"
#include "engine/Time.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/automation/StreamChannel.h"
#include "engine/automation/TcpChannel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Engine::Automation {
namespace {

using Json = nlohmann::json;

// The little form the requests drive: typing shows "Typed: …", the connect
// button greets and, three frames later, shows "Connected"; the quit button
// quits the game.
class TestForm : public Component {
public:
    // BuildForm assigns these four after AddComponent has returned, and Awake dereferences three
    // of them, so Awake must not run before the whole form is built.
    ObjectRef<UI::InputField> nameInput;
    ObjectRef<UI::Button> connectButton;
    ObjectRef<UI::Button> quitButton;
    ObjectRef<UI::Text> status;

protected:
    void Awake() override {
        nameInput->onValueChanged.Add(
            [this](const std::string& text) { status->SetText("Typed: " + text); });
        // Greets with the name as it is at the moment of the click. Passing this to the log gives
        // the entry its context, which the log request reports as "Canvas/Form (TestForm)".
        connectButton->onClick.Add([this] {
            status->SetText("Hello, " + nameInput->text());
            Debug::Log("Connecting " + nameInput->text(), this);
            // Update takes this through 2 and 1 to 0, so the text changes in the third frame after
            // the click, which is why the wait requests expect "frames":3. Another click before
            // that starts the count again.
            countdown = 3;
        });
        quitButton->onClick.Add([] { Application::Quit(); });
    }
    void Update() override {
        // The first test keeps an idle counter at 0 instead of letting it run negative, so the
        // text is set once per countdown and not in every later frame.
        if (countdown > 0 && --countdown == 0) {
            // The tags let a test show that get returns the raw text, while a wait with "contains"
            // still finds the word between them.
            status->SetText("<b>Connected</b>");
        }
    }

private:
    int countdown{0};
};

// The object names are what the requests spell out as paths, such as Canvas/Form/NameInput, so
// renaming or moving an object here breaks the requests and the error texts that quote them.
void BuildForm(Scene& scene) {
    GameObject& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<UI::Canvas>();
    GameObject& formObject = canvas.CreateChild("Form");
    auto& form = formObject.AddComponent<TestForm>();
    form.nameInput = formObject.CreateChild("NameInput").AddComponent<UI::InputField>();
    form.connectButton = formObject.CreateChild("ConnectButton").AddComponent<UI::Button>();
    form.quitButton = formObject.CreateChild("QuitButton").AddComponent<UI::Button>();
    form.status = formObject.CreateChild("Status").AddComponent<UI::Text>();
    GameObject& hidden = formObject.CreateChild("HiddenButton");
    hidden.AddComponent<UI::Button>();
    // Its button stays interactable, so a click on it must fail for being inactive and not for
    // being locked.
    hidden.SetActive(false);
    // The opposite case to the hidden button: active, but refusing clicks.
    formObject.CreateChild("LockedButton").AddComponent<UI::Button>().SetInteractable(false);
    formObject.CreateChild("Password").AddComponent<UI::InputField>().ContentType =
        UI::InputContentType::Password;
    auto& dropdown = formObject.CreateChild("Events").AddComponent<UI::Dropdown>();
    // With two options, index 1 is the last one that select accepts and index 2 is the first it
    // must refuse.
    dropdown.SetOptions({"Active - Summer run", "Replay - Spring run"});
    // A quarter has an exact binary form, so the float prints as 0.25 in the reply and can be
    // compared as text.
    formObject.CreateChild("Progress").AddComponent<UI::Slider>().SetValueWithoutNotify(0.25f);
    // On a 1080 x 1920 screen the anchor is at x 540 and y 1920. Half the width to the left gives
    // 270; 100 down gives a top edge at 1820, and the height of 200 puts the bottom at 1620. Hence
    // the expected rect [270, 1620, 540, 200].
    formObject.CreateChild("Banner").AddComponent<UI::RectTransform>().Place(
        {0.5f, 1.0f}, {0.0f, -100.0f}, {540.0f, 200.0f});
}

// Changes one setting and leaves the rest at their defaults; a test that needs another value
// starts from this and overrides it.
AutomationSettings QuietSettings() {
    AutomationSettings settings;
    settings.isEchoingLogToConsole = false;
    return settings;
}

// Holds bare pointers and owns nothing: a string built at run time must outlive the ExpectSession
// call that uses its c_str().
struct Exchange {
    const char* request;
    const char* reply; // the whole reply; nullptr: no reply expected
};

// Feeds the requests through an in-process stream pair to a headless runner
// and returns the reply lines and the frames that ran.
struct SessionResult {
    std::vector<std::string> replies;
    std::int64_t frames{0};
};

// Needs no quit request in the input, because the end of the input also quits the game and lets
// Run return.
SessionResult RunStreamSession(const std::string& requests) {
    std::istringstream in(requests);
    // Both streams are declared before the server whose channel uses them, so they are destroyed
    // after it.
    std::ostringstream out;
    HeadlessRunner runner(BuildForm);
    AutomationServer server(std::make_unique<StreamChannel>(in, out), QuietSettings());
    // Must come before Run, which returns only once the game has stopped.
    server.Attach(runner);
    runner.Run();
    SessionResult result;
    result.frames = runner.framesRun();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        result.replies.push_back(line);
    }
    return result;
}

// Joins the requests into one input, one per line, and compares replies by position. A request
// with a null reply is still sent, so an unexpected answer to it shows up as a wrong reply count.
void ExpectSession(const std::vector<Exchange>& exchanges, std::int64_t expectedFrames) {
    std::string requests;
    std::vector<std::string> expected;
    for (const Exchange& e : exchanges) {
        requests += std::string(e.request) + "\n";
        if (e.reply != nullptr) {
            expected.emplace_back(e.reply);
        }
    }
    const SessionResult result = RunStreamSession(requests);
    // Stops here on a mismatch, since the loop below indexes both lists by the same i. The
    // assertion leaves this function, not the test that called it.
    ASSERT_EQ(result.replies.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.replies[i], expected[i]) << "reply " << i;
    }
    EXPECT_EQ(result.frames, expectedFrames);
}

// The click is served in frame 1, so its log entry carries frame 1, and no frame passes before the
// wait, which therefore sees the whole countdown of 3. The first log request hands out the entry
// and the second finds none left. The request after quit proves that serving stops there, although
// its line is already in the input.
TEST(AutomationServerTest, DrivesTheFormThroughAStreamPair) {
    // One frame runs before the first request; after that only step and wait
    // let frames pass: 1 + 3 (wait) + 2 (step) + 4 (failed wait) frames.
    ExpectSession(
        {
            {R"~({"cmd":"find","path":"Canvas/Form","id":1})~",
             R"~({"ok":true,"active":true,"components":["TestForm"],"id":1})~"},
            {R"~({"cmd":"type","path":"Canvas/Form/NameInput","text":"Ann","id":2})~",
             R"~({"ok":true,"value":"Ann","id":2})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Status","property":"text"})~",
             R"~({"ok":true,"value":"Typed: Ann"})~"},
            // A password never comes back in the clear.
            {R"~({"cmd":"type","path":"Canvas/Form/Password","text":"secret"})~",
             R"~({"ok":true,"value":"******"})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Password","property":"text"})~",
             R"~({"ok":true,"value":"******"})~"},
            {R"~({"cmd":"click","path":"Canvas/Form/ConnectButton","id":"c"})~",
             R"~({"ok":true,"id":"c"})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Status","property":"text"})~",
             R"~({"ok":true,"value":"Hello, Ann"})~"},
            {R"~({"cmd":"wait","path":"Canvas/Form/Status","property":"text","contains":"Connected","maxFrames":10})~",
             R"~({"ok":true,"frames":3})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Status","property":"text"})~",
             R"~({"ok":true,"value":"<b>Connected</b>"})~"},
            {R"~({"cmd":"select","path":"Canvas/Form/Events","index":1})~",
             R"~({"ok":true,"value":1})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Events","property":"options"})~",
             R"~({"ok":true,"value":["Active - Summer run","Replay - Spring run"]})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Events","property":"index"})~",
             R"~({"ok":true,"value":1})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Progress","property":"value"})~",
             R"~({"ok":true,"value":0.25})~"},
            // Screen pixels, y up, on the 1080 x 1920 screen of a headless run.
            {R"~({"cmd":"get","path":"Canvas/Form/Banner","property":"rect"})~",
             R"~({"ok":true,"value":[270.0,1620.0,540.0,200.0]})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/LockedButton","property":"interactable"})~",
             R"~({"ok":true,"value":false})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/HiddenButton","property":"active"})~",
             R"~({"ok":true,"value":false})~"},
            {R"({"cmd":"step","frames":2,"id":7})", R"({"ok":true,"frames":2,"id":7})"},
            {R"~({"cmd":"log"})~",
             R"~({"ok":true,"lines":[{"level":"info","frame":1,"text":"Connecting Ann","context":"Canvas/Form (TestForm)"}]})~"},
            {R"({"cmd":"log"})", R"({"ok":true,"lines":[]})"},
            {R"({"cmd":"screen"})", R"({"ok":true,"value":null})"},
            {R"({"cmd":"state"})", R"({"ok":true,"value":null})"},
            {"", nullptr}, // blank lines are skipped
            {R"({"cmd":"quit","id":9})", R"({"ok":true,"id":9})"},
            {R"~({"cmd":"find","path":"Canvas"})~", nullptr}, // after quit: not served
        },
        1 + 3 + 2);
}

TEST(AutomationServerTest, FailuresSayWhatWasNotPossible) {
    // The path alone fills the limit of 1048576 bytes, so the JSON around it takes the line over.
    const std::string tooLong =
        R"~({"cmd":"find","path":")~" + std::string(1024 * 1024, 'x') + "\"}";
    // Twenty arrays inside the object make 21 levels, under the limit of 32, so the line parses
    // and is refused for the type of its id.
    const std::string deepId =
        R"({"cmd":"find","id":)" + std::string(20, '[') + std::string(20, ']') + "}";
    // One byte more than the 64 that an id may have.
    const std::string longId = R"({"cmd":"find","id":")" + std::string(65, 'x') + "\"}";
    // About 400,000 bytes, well under the line limit, so the nesting check and not the length
    // check has to refuse it.
    const std::string tooDeep =
        R"({"cmd":"find","id":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    // Refused requests cost no frame, and neither does the wait with "maxFrames":0, which checks
    // once and gives up. That leaves the first frame, 4 for the wait on "Done" and 1 for the step
    // cut short by the quit button: 6 in all. Every failure before that leaves the session going.
    ExpectSession(
        {
            {R"~({"cmd":"click","path":"Canvas/Nope","id":1})~",
             R"~({"ok":false,"error":"no object at \"Canvas/Nope\"","id":1})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Status","property":"rect"})~",
             R"~({"ok":false,"error":"\"Canvas/Form/Status\" has no RectTransform"})~"},
            {R"~({"cmd":"click","path":"Canvas/Form/Status"})~",
             R"~({"ok":false,"error":"no Button at \"Canvas/Form/Status\""})~"},
            {R"~({"cmd":"click","path":"Canvas/Form/HiddenButton"})~",
             R"~({"ok":false,"error":"the Button at \"Canvas/Form/HiddenButton\" is not active"})~"},
            {R"~({"cmd":"click","path":"Canvas/Form/LockedButton"})~",
             R"~({"ok":false,"error":"the Button at \"Canvas/Form/LockedButton\" is not interactable"})~"},
            {R"~({"cmd":"type","path":"Canvas/Form/NameInput"})~",
             R"~({"ok":false,"error":"missing \"text\""})~"},
            {R"~({"cmd":"select","path":"Canvas/Form/Events","index":2})~",
             R"~({"ok":false,"error":"index 2 is outside the 2 options of \"Canvas/Form/Events\""})~"},
            {R"~({"cmd":"get","path":"Canvas/Form","property":"colour"})~",
             R"~({"ok":false,"error":"unknown property \"colour\" (text, interactable, active, enabled, value, options, index, rect)"})~"},
            {R"~({"cmd":"get","path":"Canvas/Form/Progress","property":"options"})~",
             R"~({"ok":false,"error":"\"Canvas/Form/Progress\" has no Dropdown"})~"},
            {R"~({"cmd":"pose","position":[0,1,0],"forward":[0,0,1]})~",
             R"~({"ok":false,"error":"no pose target"})~"},
            {R"~({"cmd":"console","action":"Nothing"})~",
             R"~({"ok":false,"error":"no console action \"Nothing\""})~"},
            {R"({"cmd":"key","key":"Hyper"})", R"({"ok":false,"error":"unknown key \"Hyper\""})"},
            {R"~({"cmd":"axis","horizontal":"left"})~",
             R"~({"ok":false,"error":"\"horizontal\" must be a number"})~"},
            {R"~({"cmd":"step","frames":-1})~",
             R"~({"ok":false,"error":"\"frames\" must not be negative, not -1"})~"},
            // Run without reading the channel, it would hang the game for good.
            {R"~({"cmd":"step","frames":1000000000000})~",
             R"~({"ok":false,"error":"\"frames\" must be at most 1000000, not 1000000000000"})~"},
            {R"~({"cmd":"wait","screen":"HomeScreen","maxFrames":1000001})~",
             R"~({"ok":false,"error":"\"maxFrames\" must be at most 1000000, not 1000001"})~"},
            {R"~({"cmd":"fly","id":"f1"})~",
             R"~({"ok":false,"error":"unknown command \"fly\"","id":"f1"})~"},
            // Only a number or a short string is echoed.
            {R"~({"cmd":"fly","id":[1,2]})~",
             R"~({"ok":false,"error":"\"id\" must be a number or a string of at most 64 bytes"})~"},
            {deepId.c_str(),
             R"~({"ok":false,"error":"\"id\" must be a number or a string of at most 64 bytes"})~"},
            {longId.c_str(),
             R"~({"ok":false,"error":"\"id\" must be a number or a string of at most 64 bytes"})~"},
            {tooDeep.c_str(),
             R"~({"ok":false,"error":"invalid JSON: nested deeper than 32 levels"})~"},
            {R"({"id":3})", R"({"ok":false,"error":"missing \"cmd\"","id":3})"},
            {R"([1,2])", R"({"ok":false,"error":"a request must be a JSON object"})"},
            {tooLong.c_str(),
             R"~({"ok":false,"error":"request line too long (over 1048576 bytes)"})~"},
            {R"~({"cmd":"wait","path":"Canvas/Form/Status","property":"text","equals":"Done","maxFrames":4})~",
             R"~({"ok":false,"error":"text of \"Canvas/Form/Status\" equal to \"Done\" not met after 4 frames (text is \"\")"})~"},
            {R"~({"cmd":"wait","screen":"HomeScreen","maxFrames":0})~",
             R"~({"ok":false,"error":"screen \"HomeScreen\" not met after 0 frames (screen is null)"})~"},
            // The game quits in the frame after the click: the step cannot finish.
            {R"({"cmd":"click","path":"Canvas/Form/QuitButton"})", R"({"ok":true})"},
            {R"({"cmd":"step","frames":5})",
             R"({"ok":false,"error":"the game quit after 1 frame"})"},
        },
        1 + 4 + 1);

    const SessionResult invalid = RunStreamSession("not json\n");
    ASSERT_EQ(invalid.replies.size(), 1u);
    // Asks whether the reply starts with this prefix: rfind from position 0 can match nowhere
    // else. The rest of the message is left open because its wording comes from the JSON parser.
    EXPECT_EQ(invalid.replies[0].rfind(R"~({"ok":false,"error":"invalid JSON: )~", 0), 0u)
        << invalid.replies[0];
    EXPECT_EQ(invalid.frames, 1); // the end of the input quit the game
}

TEST(AutomationServerTest, GameHooksInputAndConsole) {
    // Collects what reaches the pose target, so that a refused pose can be told from a delivered
    // one.
    std::vector<std::pair<Vector3, Vector3>> poses;
    SetPoseTarget([&](const Vector3& position, const Vector3& forward) {
        poses.emplace_back(position, forward);
    });
    // The home screen shows from the fifth frame on.
    SetScreenProvider([]() -> std::optional<std::string> {
        // The first screen request is served in frame 1 and gets the settings screen; the wait
        // then has to let four more frames pass.
        return Time::frameCount() >= 5 ? "HomeScreen" : "SettingsScreen";
    });
    SetStateProvider([] { return std::optional<std::string>("SettingsState"); });
    int restarts = 0;
    DebugConsole::Instance().AddAction("Restart Testing 2", [&] { ++restarts; });
    // These two outlive the runner's block because the frame hook fills them and the checks at the
    // end read them.
    bool isKeyDown = false;
    float horizontal = 0.0f;

    // Each line of the literal is one request. The closing step lets a frame run after the axis
    // and key requests, so that the hook can see their effect.
    std::istringstream in(R"({"cmd":"screen"}
{"cmd":"wait","screen":"HomeScreen","maxFrames":10}
{"cmd":"state"}
{"cmd":"pose","position":[1,2,3],"forward":[0,0,1]}
{"cmd":"pose","position":[1,2,3],"forward":[0,0,0]}
{"cmd":"console","action":"Restart Testing 2"}
{"cmd":"console"}
{"cmd":"axis","horizontal":0.5}
{"cmd":"key","key":"1"}
{"cmd":"step"}
)");
    std::ostringstream out;
    {
        HeadlessRunner runner(BuildForm);
        runner.scene().CreateGameObject("Probe");
        AutomationServer server(std::make_unique<StreamChannel>(in, out), QuietSettings());
        server.Attach(runner);
        // Taken after Attach, so it holds the hook that serves the requests. The replacement must
        // call it, or no request would be answered and the run would not end.
        const auto previous = runner.onFrame;
        runner.onFrame = [&](Scene& scene) {
            // Latched, because a later frame in which the key no longer counts as pressed must not
            // wipe out the one in which it did.
            isKeyDown = isKeyDown || Input::GetKeyDown(Key::Alpha1);
            horizontal = Input::GetAxis("Horizontal");
            previous(scene);
        };
        runner.Run();
    }
    // These hooks and the console action are global and their lambdas refer to locals of this
    // test, so they must be removed before it returns, or a later test would call into dead
    // variables.
    SetPoseTarget({});
    SetScreenProvider({});
    SetStateProvider({});
    DebugConsole::Instance().RemoveAction("Restart Testing 2");

    std::vector<Json> replies;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // Parsed, not compared as text, because the checks below look at single fields.
        replies.push_back(Json::parse(line));
    }
    // One reply per request, in request order, so the indexes below are the request's place in the
    // input counted from 0.
    ASSERT_EQ(replies.size(), 10u);
    EXPECT_EQ(replies[0]["value"], "SettingsScreen");
    // The condition holds from frame 5 on and the wait began in frame 1: 5 - 1 = 4.
    EXPECT_EQ(replies[1]["frames"], 4); // frames 2 … 5
    EXPECT_EQ(replies[2]["value"], "SettingsState");
    EXPECT_EQ(replies[3]["ok"], true);
    // Two poses were sent; the one with a zero forward vector must be refused before it reaches
    // the target.
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0].first, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(poses[0].second, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(replies[4]["error"], "\"forward\" must not be zero");
    EXPECT_EQ(restarts, 1);
    // Looks for its own action instead of comparing the list, which may hold actions registered
    // elsewhere.
    EXPECT_NE(
        std::find(replies[6]["actions"].begin(), replies[6]["actions"].end(), "Restart Testing 2"),
        replies[6]["actions"].end());
    // A step without "frames" runs one frame.
    EXPECT_EQ(replies[9]["frames"], 1);
    EXPECT_TRUE(isKeyDown);
    EXPECT_FLOAT_EQ(horizontal, 0.5f);
}

// A blocking line client on a loopback socket.
class LineClient {
public:
    // Does not throw on failure; callers must check isConnected before they ask anything.
    explicit LineClient(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into the structure in network byte order, hence htons and htonl.
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        isConnected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~LineClient() { ::close(fd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool isConnected{false};

    // Sends the request and returns its reply line ("" if the connection ended).
    std::string Ask(const std::string& request) {
        const std::string line = request + "\n";
        // With MSG_NOSIGNAL, writing to a connection the server has closed returns an error
        // instead of raising SIGPIPE, which would end the whole test process. A short write counts
        // as failure too.
        if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(line.size())) {
            return "";
        }
        while (true) {
            // The buffer is searched before reading, because an earlier recv may already have
            // brought the next line. Reading first could block for data that has arrived long ago.
            const auto end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string reply = buffer.substr(0, end);
                // Removes the line and its newline but keeps what follows: from "a\nb" the caller
                // gets "a" and "b" stays for the next call.
                buffer.erase(0, end + 1);
                return reply;
            }
            char chunk[512];
            const ssize_t count = ::recv(fd, chunk, sizeof(chunk), 0);
            // Zero means the server closed the connection, a negative count an error; an
            // unfinished line is not returned.
            if (count <= 0) {
                return "";
            }
            buffer.append(chunk, static_cast<std::size_t>(count));
        }
    }

private:
    int fd{-1};
    std::string buffer;
};

TEST(AutomationServerTest, DrivesTheFormThroughTheLoopbackPort) {
    auto channel = std::make_unique<TcpChannel>(0);
    // Port 0 lets the system pick a free one, so tests do not collide. The number has to be read
    // here, before the channel is moved into the server.
    const std::uint16_t port = channel->port();
    ASSERT_NE(port, 0);
    HeadlessRunner runner(BuildForm);
    AutomationServer server(std::move(channel), QuietSettings());
    server.Attach(runner);
    // From here until the join the runner belongs to this thread; the test talks to it only
    // through the socket.
    std::thread mainLoop([&] { runner.Run(); });
    {
        LineClient first(port);
        ASSERT_TRUE(first.isConnected);
        EXPECT_EQ(
            first.Ask(R"~({"cmd":"type","path":"Canvas/Form/NameInput","text":"Bea","id":1})~"),
            R"~({"ok":true,"value":"Bea","id":1})~");
        EXPECT_EQ(first.Ask(R"~({"cmd":"click","path":"Canvas/Form/ConnectButton"})~"),
                  R"~({"ok":true})~");
    }
    // A client leaving does not end the game; the next one goes on where it was.
    {
        // The first client's socket was closed at the end of its block. No frame passes while the
        // server waits for a request, so the greeting is still shown and the wait below counts all
        // three frames.
        LineClient second(port);
        ASSERT_TRUE(second.isConnected);
        EXPECT_EQ(second.Ask(R"~({"cmd":"get","path":"Canvas/Form/Status","property":"text"})~"),
                  R"~({"ok":true,"value":"Hello, Bea"})~");
        EXPECT_EQ(
            second.Ask(
                R"~({"cmd":"wait","path":"Canvas/Form/Status","property":"text","contains":"Connected","maxFrames":10})~"),
            R"~({"ok":true,"frames":3})~");
        EXPECT_EQ(second.Ask(R"({"cmd":"quit"})"), R"({"ok":true})");
    }
    // Run returns after the quit request; joining first makes it valid to read the runner from
    // this thread.
    mainLoop.join();
    EXPECT_TRUE(runner.isStopped());
    EXPECT_EQ(runner.framesRun(), 1 + 3);
}

// A window's screenshots, with a fake window: the picture is the frame after
// the request, and the file stays inside the screenshot directory.
TEST(AutomationServerTest, ScreenshotsAreTakenOnlyWithAWindowAndOnlyInsideItsDirectory) {
    // Without a screenshot source the request fails at once and costs no frame.
    ExpectSession({{R"~({"cmd":"screenshot","path":"a.ppm"})~",
                    R"~({"ok":false,"error":"no window to take a screenshot of (headless run)"})~"},
                   {R"~({"cmd":"quit"})~", R"~({"ok":true})~"}},
                  1);

    const std::filesystem::path directory = "/tmp/norvane-shots";
    // Covers a relative path, an absolute one inside the directory, two with "..", one outside,
    // the directory itself, and a file whose writing fails.
    const std::string requests = R"~({"cmd":"screenshot","path":"home/a.ppm","id":1})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"/tmp/norvane-shots/b.ppm"})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"../a.ppm"})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"home/../../a.ppm"})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"/tmp/other/a.ppm"})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"/tmp/norvane-shots"})~"
                                 "\n"
                                 R"~({"cmd":"screenshot","path":"full.ppm"})~"
                                 "\n";
    std::istringstream in(requests);
    std::ostringstream out;
    HeadlessRunner runner(BuildForm);
    AutomationServer server(std::make_unique<StreamChannel>(in, out), QuietSettings());
    std::vector<std::int64_t> requestedAt;
    std::vector<std::pair<std::string, std::int64_t>> written;
    server.Attach(runner);
    ScreenshotSource source;
    source.Directory = directory;
    // Notes the frame count at the request, to be compared with the count at which WriteCapture
    // runs.
    source.RequestCapture = [&] { requestedAt.push_back(runner.framesRun()); };
    source.WriteCapture = [&](const std::filesystem::path& file, int& width, int& height,
                              std::string& error) {
        // Plays the failing write: returning false with a text in error makes the server report
        // that text in its reply.
        if (file.filename() == "full.ppm") {
            error = "no space left";
            return false;
        }
        written.emplace_back(file.string(), runner.framesRun());
        // The fake size has no picture behind it and serves to show that both values reach the
        // reply.
        width = 4;
        height = 2;
        return true;
    };
    server.SetScreenshotSource(source);
    runner.Run();

    const std::vector<std::string> expected{
        R"~({"ok":true,"path":"/tmp/norvane-shots/home/a.ppm","width":4,"height":2,"id":1})~",
        R"~({"ok":true,"path":"/tmp/norvane-shots/b.ppm","width":4,"height":2})~",
        R"~({"ok":false,"error":"\"path\" must not contain \"..\": \"../a.ppm\""})~",
        R"~({"ok":false,"error":"\"path\" must not contain \"..\": \"home/../../a.ppm\""})~",
        R"~({"ok":false,"error":"\"/tmp/other/a.ppm\" is outside the screenshot directory \"/tmp/norvane-shots\""})~",
        R"~({"ok":false,"error":"\"path\" must name a file, not \"/tmp/norvane-shots\""})~",
        R"~({"ok":false,"error":"no screenshot written to \"/tmp/norvane-shots/full.ppm\": no space left"})~",
    };
    std::vector<std::string> replies;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        replies.push_back(line);
    }
    EXPECT_EQ(replies, expected);
    // Each picture is of the frame that ran after its request.
    ASSERT_EQ(requestedAt, (std::vector<std::int64_t>{1, 2, 3}));
    // The third capture fails before it is recorded, which leaves two.
    ASSERT_EQ(written.size(), 2U);
    EXPECT_EQ(written[0].second, 2);
    EXPECT_EQ(written[1].second, 3);
}

// A window's frames go on while no request has arrived; a step then counts
// the frames that really ran.
TEST(AutomationServerTest, WithoutWaitingForRequestsTheFramesGoOn) {
    auto channel = std::make_unique<TcpChannel>(0);
    const std::uint16_t port = channel->port();
    HeadlessRunner runner(BuildForm);
    AutomationSettings settings = QuietSettings();
    settings.isWaitingForRequests = false;
    AutomationServer server(std::move(channel), settings);
    bool hasStopped = false;
    // This form of Attach takes the frame hook, the scene and a stop callback instead of the
    // runner, so the test can see that quit arrives at the callback. The callback has to stop the
    // runner itself, or the loop thread would not end.
    server.Attach(runner.onFrame, runner.scene(), [&] {
        hasStopped = true;
        runner.Stop();
    });
    std::thread mainLoop([&] { runner.Run(); });
    {
        LineClient client(port);
        ASSERT_TRUE(client.isConnected);
        EXPECT_EQ(client.Ask(R"~({"cmd":"step","frames":5})~"), R"~({"ok":true,"frames":5})~");
        EXPECT_EQ(client.Ask(R"~({"cmd":"quit"})~"), R"~({"ok":true})~");
    }
    mainLoop.join();
    // Written on the loop thread, and read here only after the join.
    EXPECT_TRUE(hasStopped);
    // Frames ran before the client connected and between its requests.
    EXPECT_GT(runner.framesRun(), 5);
}

} // namespace
} // namespace Engine::Automation

namespace Engine::Automation {
namespace {

// A signal closes the requests: a wait under way, which nobody is left to
// answer, must not keep the game running to its frame limit.
TEST(AutomationServerTest, ClosingInTheMiddleOfAWaitQuitsAtTheNextFrame) {
    // Nobody types or clicks in this session, so the status can't come to contain "never" and the
    // wait would last a million frames.
    std::istringstream in(
        R"~({"cmd":"wait","path":"Canvas/Form/Status","property":"text","contains":"never","maxFrames":1000000})~"
        "\n");
    std::ostringstream out;
    HeadlessRunner runner(BuildForm);
    AutomationServer server(std::make_unique<StreamChannel>(in, out), QuietSettings());
    server.Attach(runner);
    // Frames are run by hand instead of with Run, so that Close can be called between two of them.
    for (int frame = 0; frame < 10; ++frame) {
        runner.RunFrame();
    }
    // The input ended right after the wait, yet that alone must not quit the game while the wait
    // is still under way.
    ASSERT_FALSE(runner.scene().hasQuit());
    server.Close();
    runner.RunFrame();
    runner.RunFrame();
    EXPECT_TRUE(runner.scene().hasQuit());
    // Ten frames before Close and two after it make at most 12, far from the wait's own limit.
    EXPECT_LT(runner.framesRun(), 20);
}

} // namespace
} // namespace Engine::Automation
