// The desktop stand-ins of the AR rig in a real window, fed by SDL events as
// a person's keyboard and mouse would: WASD and the arrows walk the player,
// the mouse turns the view while the right button is held, the floor raycast
// hits the floor, and the number keys reach the game.

#include "ar/ARPlatform.h"
#include "ar/ARScreens.h"
#include "ar/ARTarget.h"
#include "ar/ChallengeMonitor.h"
#include "ar/EditorPlayer.h"
#include "ar/PlayerController.h"
#include "ar/WindowsAreaRaycaster.h"
#include "desktop/DisplayRerun.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/desktop/DesktopRunner.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "protocol/objects/Event.h"
#include "scenes/ArTemplates.h"
#include "screens/GuidanceOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

// Counts the frames in which the development keys went down.
class KeyProbe : public Component {
public:
    int ones{0};
    int twos{0};

protected:
    void Update() override {
        ones += Input::GetKeyDown(Key::Alpha1) ? 1 : 0;
        twos += Input::GetKeyDown(Key::Alpha2) ? 1 : 0;
    }
};

void PushKey(SDL_Scancode scancode, bool isDown) {
    SDL_Event event{};
    event.type = isDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushRightButton(bool isDown, int x, int y) {
    SDL_Event event{};
    event.type = isDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

struct DesktopPlayerTest : ::testing::Test {
    void SetUp() override {
        if (DesktopRunner::WhyNoWindow()) {
            return; // the test body runs it again under Xvfb
        }
        ARPlatform::Set(ARPlatform::Kind::Desktop);
        const DesktopSettings settings = DesktopTests::SmallTestWindow();
        std::string error;
        runner = DesktopRunner::Create(
            [this](Scene& scene) {
                ArTemplates::BuildArRig(scene, nullptr);
                area =
                    scene.Instantiate(ArTemplates::BuildPlayArea).GetComponent<ChallengeMonitor>();
                probe = &scene.CreateGameObject("Probe").AddComponent<KeyProbe>();
                GameObject& canvas = scene.CreateGameObject("Canvas");
                canvas.AddComponent<UI::Canvas>();
                canvas.AddComponent<UI::RectTransform>().Stretch();
                overlay = &GuidanceOverlay::Build(canvas);
            },
            settings, error);
        if (runner == nullptr) {
            FAIL() << "a display but no window or OpenGL: " << error;
        }
        // The guidance links of the game scene, without its screens.
        ARScreens::Links links;
        links.ShowPhoneHeight = [this](float height, bool) { overlay->ShowPhoneHeight(height); };
        links.ShowTargetGuidance = [this](const ARScreens::TargetGuidance& guidance) {
            overlay->ShowTargetGuidance({guidance.Target, guidance.Player, guidance.Reach});
        };
        ARScreens::SetLinks(std::move(links));
        runner->RunFrames(2);
        player = runner->scene().FindObjectOfType<EditorPlayer>();
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        ARScreens::SetLinks({});
        runner.reset();
        ARPlatform::Set(ARPlatform::Kind::Mobile);
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // Frames for a while of the real clock, which the desktop runs on.
    void RunFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            runner->RunFrame();
        }
    }

    // The walk while the key is held, in the player's own frame as it was:
    // x to its right, z ahead (metres).
    Vector3 WalkWith(SDL_Scancode scancode) {
        const Transform& body = player->transform();
        const Vector3 start = body.position();
        const Vector3 forward = glm::normalize(Vector3{body.Forward().x, 0.0f, body.Forward().z});
        const Vector3 right{forward.z, 0.0f, -forward.x}; // left-handed, y up
        PushKey(scancode, true);
        RunFor(std::chrono::milliseconds(300));
        PushKey(scancode, false);
        runner->RunFrames(2);
        const Vector3 moved = body.position() - start;
        return {glm::dot(moved, right), moved.y, glm::dot(moved, forward)};
    }

    // Holds exactly the keys in `keys` down, as a person's fingers would:
    // a press for each newly held key and a release for each let go.
    void HoldKeys(const std::vector<SDL_Scancode>& keys) {
        for (auto& [code, isHeld] : held) {
            if (isHeld && std::find(keys.begin(), keys.end(), code) == keys.end()) {
                PushKey(code, false);
                isHeld = false;
            }
        }
        for (const SDL_Scancode code : keys) {
            if (!held[code]) {
                PushKey(code, true);
                held[code] = true;
            }
        }
    }

    std::unique_ptr<DesktopRunner> runner;
    EditorPlayer* player{nullptr};
    KeyProbe* probe{nullptr};
    ChallengeMonitor* area{nullptr};
    GuidanceOverlay* overlay{nullptr};
    std::map<SDL_Scancode, bool> held;
};

TEST_F(DesktopPlayerTest, KeysWalkTheMouseTurnsAndTheFloorIsHit) {
    NORVANE_RUN_WITH_DISPLAY("DesktopPlayerTest.KeysWalkTheMouseTurnsAndTheFloorIsHit");
    // W and the up arrow walk ahead, A and the left arrow to the left, level.
    struct Case {
        SDL_Scancode scancode;
        float right;
        float ahead;
    };
    for (const Case& c :
         {Case{SDL_SCANCODE_W, 0, 1}, Case{SDL_SCANCODE_UP, 0, 1}, Case{SDL_SCANCODE_S, 0, -1},
          Case{SDL_SCANCODE_A, -1, 0}, Case{SDL_SCANCODE_RIGHT, 1, 0}}) {
        const Vector3 walked = WalkWith(c.scancode);
        const std::string name = SDL_GetScancodeName(c.scancode);
        EXPECT_GT(walked.x * c.right + walked.z * c.ahead, 0.1f) << name;
        EXPECT_LT(std::abs(c.right != 0 ? walked.z : walked.x), 0.02f) << name;
        EXPECT_FLOAT_EQ(walked.y, 0.0f) << name;
    }
    // Released: it stands.
    const Vector3 resting = player->transform().position();
    runner->RunFrames(5);
    EXPECT_EQ(player->transform().position(), resting);

    // An axis set from outside (the automation's "axis") holds while no key
    // changes, and the next key change takes over.
    runner->scene().input().SetAxis("Vertical", 1.0f);
    RunFor(std::chrono::milliseconds(200));
    EXPECT_GT(glm::distance(player->transform().position(), resting), 0.1f);
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, false);
    runner->RunFrames(3);
    const Vector3 stopped = player->transform().position();
    runner->RunFrames(5);
    EXPECT_EQ(player->transform().position(), stopped);

    // Moving the mouse turns the view only while the right button is held;
    // to the right turns right.
    const Vector3 before = player->transform().Forward();
    PushMotion(100, 200);
    runner->RunFrames(2);
    PushMotion(160, 200);
    runner->RunFrames(2);
    EXPECT_EQ(player->transform().Forward(), before);
    PushRightButton(true, 160, 200);
    runner->RunFrames(2);
    PushMotion(220, 200);
    runner->RunFrames(2);
    const Vector3 turned = player->transform().Forward();
    const float turn = before.z * turned.x - before.x * turned.z; // > 0: to the right
    EXPECT_GT(turn, 0.05f);
    PushRightButton(false, 220, 200);
    runner->RunFrames(2);
    PushMotion(30, 200);
    runner->RunFrames(2);
    EXPECT_EQ(player->transform().Forward(), turned);

    // The area raycast from the screen's centre lands on the floor.
    auto* raycaster = runner->scene().FindObjectOfType<WindowsAreaRaycaster>();
    ASSERT_NE(raycaster, nullptr);
    Vector3 ground{};
    ASSERT_TRUE(raycaster->Raycast(
        {static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2},
        ground));
    EXPECT_NEAR(ground.y, 0.0f, 1e-4f);

    // The development keys reach the game once each.
    PushKey(SDL_SCANCODE_1, true);
    PushKey(SDL_SCANCODE_1, false);
    runner->RunFrames(3);
    PushKey(SDL_SCANCODE_2, true);
    runner->RunFrames(3);
    PushKey(SDL_SCANCODE_2, false);
    runner->RunFrames(1);
    EXPECT_EQ(probe->ones, 1);
    EXPECT_EQ(probe->twos, 1);
}

TEST_F(DesktopPlayerTest, FlagsAtTheLowestAndHighestHeightsAreRemovedWithTheKeysAlone) {
    NORVANE_RUN_WITH_DISPLAY(
        "DesktopPlayerTest.FlagsAtTheLowestAndHighestHeightsAreRemovedWithTheKeysAlone");
    ASSERT_NE(area, nullptr);
    auto* controller = runner->scene().FindObjectOfType<PlayerController>();
    ASSERT_NE(controller, nullptr);
    area->InitializeAreaSize({4.0f, 6.0f});
    area->transform().SetPosition({0.0f, 0.0f, 3.0f});
    // Flags at the lowest and highest heights that an organiser may plan.
    using NorvanePacketLibrary::Packets::Objects::Event;
    const float lowest = Event::LOWEST_PLAYABLE_HEIGHT;
    const float highest = Event::HIGHEST_PLAYABLE_HEIGHT;
    bool isCompleted = false;
    area->StartChallenge(controller->Player(), {{1.5f, lowest, 3.5f}, {3.0f, highest, 1.5f}},
                         [&isCompleted] { isCompleted = true; });

    // A player who looks where the flag is and steers toward its top with
    // the walking keys and the raise and lower keys only.
    const float tolerance = 0.1f;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    bool wasHeightShown = false;
    const GameObject* heightPanel = overlay->heightText->gameObject().parent();
    while (!isCompleted && std::chrono::steady_clock::now() < end) {
        const auto* flag = runner->scene().FindObjectOfType<ARTarget>();
        ASSERT_NE(flag, nullptr);
        const Vector3 aim = flag->target().position() - player->Position();
        const float wanted =
            std::clamp(flag->target().position().y, player->lowestHeight, player->highestHeight);
        const float rise = wanted - player->Position().y;
        std::vector<SDL_Scancode> keys;
        if (aim.x > tolerance) {
            keys.push_back(SDL_SCANCODE_D);
        } else if (aim.x < -tolerance) {
            keys.push_back(SDL_SCANCODE_A);
        }
        if (aim.z > tolerance) {
            keys.push_back(SDL_SCANCODE_W);
        } else if (aim.z < -tolerance) {
            keys.push_back(SDL_SCANCODE_S);
        }
        if (rise > 0.05f) {
            keys.push_back(SDL_SCANCODE_E);
        } else if (rise < -0.05f) {
            keys.push_back(SDL_SCANCODE_Q);
        }
        HoldKeys(keys);
        runner->RunFrame();
        wasHeightShown = wasHeightShown || heightPanel->activeInHierarchy();
    }
    HoldKeys({});
    EXPECT_TRUE(isCompleted);
    EXPECT_EQ(area->RemovedTargetCount(), 2);
    EXPECT_TRUE(wasHeightShown) << "the height was not shown while it changed";
    EXPECT_GE(player->Position().y, player->lowestHeight);
    EXPECT_LE(player->Position().y, player->highestHeight);
}

TEST_F(DesktopPlayerTest, TheWheelAndKeysMoveThePhoneWithinItsHeightsAndShowIt) {
    NORVANE_RUN_WITH_DISPLAY(
        "DesktopPlayerTest.TheWheelAndKeysMoveThePhoneWithinItsHeightsAndShowIt");
    const auto wheel = [](int notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    const float start = player->Position().y;
    wheel(2);
    runner->RunFrames(2);
    EXPECT_NEAR(player->Position().y, start + 2.0f * player->heightPerNotch, 1e-4f);
    const UI::Text& label = *overlay->heightText;
    EXPECT_TRUE(label.gameObject().activeInHierarchy());
    EXPECT_NE(label.text().find("1.6 m"), std::string::npos) << label.text();
    wheel(-4);
    runner->RunFrames(2);
    EXPECT_NEAR(player->Position().y, start - 2.0f * player->heightPerNotch, 1e-4f);

    // Held down past the limits: it stops at them.
    HoldKeys({SDL_SCANCODE_Q});
    RunFor(std::chrono::milliseconds(1500));
    EXPECT_FLOAT_EQ(player->Position().y, player->lowestHeight);
    HoldKeys({SDL_SCANCODE_PAGEUP});
    RunFor(std::chrono::milliseconds(2300));
    EXPECT_FLOAT_EQ(player->Position().y, player->highestHeight);
    HoldKeys({});
    // And goes away once the phone stays put.
    RunFor(std::chrono::milliseconds(1800));
    EXPECT_FALSE(label.gameObject().activeInHierarchy());
}

} // namespace
} // namespace Engine::Desktop
