// The desktop client in a window (under Xvfb when there is no display)
// against the development server, driven through its automation on
// standard input and output: the home screen and the select-area screen are
// photographed, and each picture must show the label the UI model holds.

#include "desktop/DisplayRerun.h"
#include "scenes/GameScene.h"
#include "testkit/Automation.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace DesktopTests {
namespace {

using Testkit::AutomationClient;
using Testkit::BinaryDir;
using Testkit::ChildProcess;
using Testkit::Click;
using Testkit::Get;
using Testkit::Pose;
using Testkit::ReadFile;
using Testkit::Step;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const Json SCREEN{{"cmd", "screen"}};
const Json STATE{{"cmd", "state"}};

// A binary PPM as the client writes it; empty when it is not one.
struct Picture {
    int Width{0};
    int Height{0};
    std::vector<std::uint8_t> Rgb;

    using Colour = std::tuple<int, int, int>;
    Colour At(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                        static_cast<std::size_t>(x)) *
                       3;
        return {Rgb[i], Rgb[i + 1], Rgb[i + 2]};
    }

    static Picture Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        Picture picture;
        in >> magic >> picture.Width >> picture.Height >> maxValue;
        in.get();
        if (!in || magic != "P6" || maxValue != 255 || picture.Width <= 0 || picture.Height <= 0) {
            return {};
        }
        picture.Rgb.resize(static_cast<std::size_t>(picture.Width) *
                           static_cast<std::size_t>(picture.Height) * 3);
        in.read(reinterpret_cast<char*>(picture.Rgb.data()),
                static_cast<std::streamsize>(picture.Rgb.size()));
        return in ? picture : Picture{};
    }
};

int Distance(const Picture::Colour& a, const Picture::Colour& b) {
    return std::abs(std::get<0>(a) - std::get<0>(b)) + std::abs(std::get<1>(a) - std::get<1>(b)) +
           std::abs(std::get<2>(a) - std::get<2>(b));
}

// Within a rectangle of the engine's screen ([x, y, width, height], y up):
// how many pixels stand out from its most common colour (the background).
struct RegionCount {
    int pixels{0};
    int standingOut{0};
};

RegionCount CountStandingOut(const Picture& picture, const Json& rect) {
    const int x0 = std::max(0, static_cast<int>(rect[0].get<float>()));
    const int x1 =
        std::min(picture.Width, static_cast<int>(rect[0].get<float>() + rect[2].get<float>()));
    // Image rows count from the top.
    const int y0 =
        std::max(0, picture.Height - static_cast<int>(rect[1].get<float>() + rect[3].get<float>()));
    const int y1 =
        std::min(picture.Height, picture.Height - static_cast<int>(rect[1].get<float>()));
    std::map<Picture::Colour, int> histogram;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ++histogram[picture.At(x, y)];
        }
    }
    RegionCount count;
    if (histogram.empty()) {
        return count;
    }
    Picture::Colour background;
    int most = 0;
    for (const auto& [colour, n] : histogram) {
        if (n > most) {
            most = n;
            background = colour;
        }
        count.pixels += n;
    }
    for (const auto& [colour, n] : histogram) {
        count.standingOut += Distance(colour, background) > 90 ? n : 0;
    }
    return count;
}

class DesktopClientTest : public ::testing::Test {
protected:
    ~DesktopClientTest() override {
        client.reset();
        server.reset();
    }

    void StartServer() {
        server = std::make_unique<Testkit::DevServer>(folder);
        port = server->Port();
        ASSERT_NE(port, 0) << "the server did not start: " << server->Errors();
    }

    void StartClient(const std::vector<std::string>& options = {}) {
        // A sanitized client meets the same system libraries as this suite.
        std::ofstream(folder / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n"
                                               "leak:libGLX_mesa.so\nleak:swrast_dri.so\n"
                                               "leak:libgallium\nleak:libLLVM\n";
        std::vector<std::string> environment{
            "NORVANE_SETTINGS_FILE=" + (folder / "settings.json").string(),
            "NORVANE_SCREENSHOT_DIR=" + (folder / "shots").string(), "SDL_AUDIODRIVER=dummy",
            "LSAN_OPTIONS=suppressions=" + (folder / "lsan.supp").string()};
#ifdef __SANITIZE_ADDRESS__
        // Preloaded, Mesa stays loaded after the window closes, so that its
        // leftovers can be told apart from the client's (see KeepMesaLoaded).
        const char* inherited = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + std::string(inherited != nullptr ? inherited : "") +
                              ":verify_asan_link_order=0");
        environment.push_back(
            "LD_PRELOAD=libGLX_mesa.so.0:/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so");
#endif
        std::vector<std::string> arguments{(BinaryDir() / "apps/norvane/norvane").string(),
                                           "--automation", "stdio", "--server",
                                           "127.0.0.1:" + std::to_string(port)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        client = std::make_unique<ChildProcess>(
            ChildProcess::Options{.arguments = std::move(arguments),
                                  .extraEnvironment = environment,
                                  .errorFile = folder / "client.err"});
        automation = std::make_unique<AutomationClient>(*client);
    }

    // Photographs the window; the picture, or an empty one with a failure.
    Picture Screenshot(const std::string& name) {
        const Json reply = automation->Request({{"cmd", "screenshot"}, {"path", name + ".ppm"}});
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        const Picture picture = Picture::Read(folder / "shots" / (name + ".ppm"));
        // Kept in the build tree for a person to look at.
        std::error_code ignored;
        std::filesystem::copy_file(folder / "shots" / (name + ".ppm"),
                                   DesktopTests::OutputDirectory() / ("desktop_" + name + ".ppm"),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        return picture;
    }

    // The label at path reads expected in the UI model, and its rectangle
    // in the picture holds drawn text: enough pixels unlike its background,
    // though far from all of them.
    void ExpectLabelDrawn(const Picture& picture, const std::string& path,
                          std::string_view expected) {
        EXPECT_EQ(automation->Value(Get(path)), std::string(expected));
        const Json rect = automation->Value(Get(path, "rect"));
        ASSERT_TRUE(rect.is_array() && rect.size() == 4) << path << ": " << rect.dump();
        const RegionCount count = CountStandingOut(picture, rect);
        EXPECT_GT(count.standingOut, 40) << path << " at " << rect.dump();
        EXPECT_LT(count.standingOut, count.pixels / 2) << path << " at " << rect.dump();
    }

    // Not blank: a good part of the window differs from its commonest colour.
    static void ExpectNotBlank(const Picture& picture) {
        const Json whole = Json::array(
            {0.0f, 0.0f, static_cast<float>(picture.Width), static_cast<float>(picture.Height)});
        const RegionCount count = CountStandingOut(picture, whole);
        EXPECT_GT(count.standingOut, count.pixels / 100);
    }

    Testkit::ScratchFolder folder{"desktop-client"};
    int port{0};
    std::unique_ptr<Testkit::DevServer> server;
    std::unique_ptr<ChildProcess> client;
    std::unique_ptr<AutomationClient> automation;
};

TEST_F(DesktopClientTest, TheWindowShowsTheHomeAndTheSelectAreaScreens) {
    NORVANE_RUN_WITH_DISPLAY("DesktopClientTest.TheWindowShowsTheHomeAndTheSelectAreaScreens");
    std::filesystem::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    StartClient();

    // Without OpenGL the client falls back to its headless runner, which
    // takes no screenshots: with a display that is a failure.
    const Json first = automation->Request({{"cmd", "screenshot"}, {"path", "first.ppm"}});
    if (!first.value("ok", false)) {
        automation->Request({{"cmd", "quit"}});
    }
    ASSERT_EQ(first.value("ok", false), true)
        << first.dump() << "; the client said " << ReadFile(folder / "client.err");
    EXPECT_EQ(automation->Request({{"cmd", "screenshot"}, {"path", "../first.ppm"}})["ok"], false);

    std::string failedStep;
    ASSERT_TRUE(Testkit::EnterWithName(*automation, "Ada", failedStep)) << failedStep;
    EXPECT_EQ(automation->Value(SCREEN), "HomeScreen");
    automation->WaitForChange(Get("Canvas/HomeScreen/ChallengeInfoText"), "Loading event data...");
    const Picture home = Screenshot("home");
    ASSERT_EQ(home.Width, 540);
    ASSERT_EQ(home.Height, 960);
    ExpectNotBlank(home);
    ExpectLabelDrawn(home, "Canvas/HomeScreen/NameText", "Ada");

    ASSERT_TRUE(Testkit::CreateGroupFromHome(*automation, "Windows", failedStep)) << failedStep;
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "WaitingScreen"));
    ASSERT_EQ(automation->Request(Click("Canvas/WaitingScreen/PrepareButton"))["ok"], true);
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "ARWarningScreen"));
    ASSERT_EQ(automation->Request(Click("Canvas/ARWarningScreen/AgreeButton"))["ok"], true);
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "SelectAreaScreen"));
    // The area follows the floor under the screen's centre once the desktop
    // player's raycast hits the floor collider.
    ASSERT_TRUE(
        automation->WaitForValue(Get("Canvas/SelectAreaScreen/ConfirmButton", "active"), true));
    const Picture selectArea = Screenshot("select_area");
    ExpectNotBlank(selectArea);
    ExpectLabelDrawn(selectArea, "Canvas/SelectAreaScreen/InstructionText",
                     GameScene::SELECT_AREA_TEXT);

    EXPECT_EQ(automation->Request({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(client->WaitForExit(20s), 0) << ReadFile(folder / "client.err");
}

// A landscape window shows the same screens, a column in the middle.
TEST_F(DesktopClientTest, TheWindowOpensAtTheSizeAsked) {
    NORVANE_RUN_WITH_DISPLAY("DesktopClientTest.TheWindowOpensAtTheSizeAsked");
    std::filesystem::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    StartClient({"--window", "640x360"});
    const Picture settings = Screenshot("landscape");
    ASSERT_EQ(settings.Width, 640) << ReadFile(folder / "client.err");
    ASSERT_EQ(settings.Height, 360);
    ExpectNotBlank(settings);
    const Json button = automation->Value(Get("Canvas/SettingsScreen/ConfirmButton", "rect"));
    ASSERT_TRUE(button.is_array() && button.size() == 4) << button.dump();
    // Not stretched to the window's width: the phone's proportions, centred.
    EXPECT_LT(button[2].get<float>(), 640.0F / 2);
    EXPECT_NEAR(button[0].get<float>() + button[2].get<float>() / 2, 320.0F, 1.0F);
    EXPECT_EQ(automation->Request({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(client->WaitForExit(20s), 0) << ReadFile(folder / "client.err");
}

// The resident memory of a process, in megabytes; -1 when unknown.
long ResidentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

// A landscape window, a name in many scripts (the fonts of CJK, Arabic and
// emoji baked at every size), the window resized ten times during the
// corner walk and the runs, and a whole game to the results: the window's
// memory stays bounded. The figure ends at about 336 MB in most runs and at
// about 610 MB in others (the heap 273 MB larger, cause not yet found), so
// the bound is set above both: it catches memory that grows with each
// resize or frame, not the second figure.
TEST_F(DesktopClientTest, TheWindowsMemoryStaysBoundedAcrossResizesAndAGame) {
    NORVANE_RUN_WITH_DISPLAY("DesktopClientTest.TheWindowsMemoryStaysBoundedAcrossResizesAndAGame");
    std::filesystem::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    StartClient({"--window", "1280x720"});
    std::string failedStep;
    ASSERT_TRUE(Testkit::CreateGroupThroughTheScreens(
        *automation, "Ada \u6771\u4EAC \u0633\u0644\u0627\u0645 \U0001F3C3\u200D\u2640\uFE0F",
        "Runners", failedStep))
        << failedStep << "; " << ReadFile(folder / "client.err");
    ASSERT_EQ(automation->Request(Click("Canvas/WaitingScreen/PrepareButton"))["ok"], true);
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "ARWarningScreen"));
    ASSERT_EQ(automation->Request(Click("Canvas/ARWarningScreen/AgreeButton"))["ok"], true);
    ASSERT_TRUE(
        automation->WaitForValue(Get("Canvas/SelectAreaScreen/ConfirmButton", "active"), true));
    automation->Request(
        {{"cmd", "pose"}, {"position", {0.0F, 1.4F, -6.0F}}, {"forward", {0.0F, -1.4F, 8.0F}}});
    automation->Request(Step(2));
    ASSERT_EQ(automation->Request(Click("Canvas/SelectAreaScreen/ConfirmButton"))["ok"], true);

    const std::pair<int, int> sizes[] = {{540, 960}, {1920, 1080}, {400, 900},  {2560, 1440},
                                         {360, 640}, {1600, 900},  {720, 1280}, {1280, 720},
                                         {800, 600}, {1280, 720}};
    std::size_t resizes = 0;
    const auto resize = [&] {
        const auto [width, height] = sizes[resizes++ % std::size(sizes)];
        EXPECT_EQ(
            automation->Request({{"cmd", "window"}, {"width", width}, {"height", height}})["ok"],
            true);
        automation->Request(Step(3));
    };
    for (const auto& [x, z] : {std::pair{-1.5F, 0.5F}, std::pair{-1.5F, 3.5F},
                               std::pair{1.5F, 0.5F}, std::pair{1.5F, 3.5F}}) {
        resize();
        ASSERT_EQ(automation->Request(Pose(x, 1.2F, z))["ok"], true);
        automation->Request(Step(2));
    }
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "ConfirmAreaScreen"));
    ASSERT_EQ(automation->Request(Click("Canvas/ConfirmAreaScreen/ConfirmButton"))["ok"], true);

    // Runs of 4 flags until the group's 12 are gone, a resize in each.
    int runs = 0;
    while (runs < 5) {
        const Json state = automation->WaitForChange(STATE, "WaitForGameStartState");
        if (state != "GameplayState") {
            break;
        }
        ++runs;
        resize();
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (const auto flag =
                    Testkit::NewestFlag(automation->Request({{"cmd", "log"}})["lines"])) {
                automation->Request(Pose((*flag)[0], (*flag)[1], (*flag)[2]));
            }
            automation->Request(Step(8));
            if (automation->Value(STATE) != "GameplayState") {
                break;
            }
        }
    }
    while (resizes < 10) {
        resize();
    }
    ASSERT_TRUE(automation->WaitForValue(SCREEN, "ChallengeFinishedScreen"));
    EXPECT_EQ(automation->Value(Get("Canvas/ChallengeFinishedScreen/Success", "active")), true);
    automation->Request(Step(30));
    const long megabytes = ResidentMegabytes(client->Id());
    std::cout << "resident after " << resizes << " resizes and a game: " << megabytes << " MB\n";
#if !defined(__SANITIZE_ADDRESS__) // whose shadow and quarantine make the figure meaningless
    EXPECT_GT(megabytes, 0);
    EXPECT_LT(megabytes, 700) << "the window's resident memory after " << resizes
                              << " resizes and a game";
#endif
    EXPECT_EQ(automation->Request({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(client->WaitForExit(20s), 0) << ReadFile(folder / "client.err");
}

TEST_F(DesktopClientTest, AWindowSizeThatIsNotOneIsAUsageError) {
    std::filesystem::create_directories(folder);
    for (const char* size : {"800", "800x", "x450", "0x450", "800x-1", "800x450x2", "99999x450",
                             "800 x 450", "wide"}) {
        SCOPED_TRACE(size);
        ChildProcess process(
            ChildProcess::Options{.arguments = {(BinaryDir() / "apps/norvane/norvane").string(),
                                                "--headless", "--window", size},
                                  .errorFile = folder / "usage.err"});
        EXPECT_EQ(process.WaitForExit(10s), 2);
        EXPECT_NE(ReadFile(folder / "usage.err").find("--window"), std::string::npos);
    }
}

} // namespace
} // namespace DesktopTests
