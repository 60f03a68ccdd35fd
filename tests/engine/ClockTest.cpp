/*
 * Checks the engine's clock, the headless run loop, the application's version and quit state, the
 * default screen size and the seeded random numbers. The clock tests step a SceneFixture with a
 * fixed frame length, so the expected counts do not depend on the speed of the machine.
 * StepCounter gathers the fixed steps that ran ahead of each Update, and the test compares that
 * list with a table.
 */
#include "engine/Application.h"
#include "engine/HeadlessRunner.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "testkit/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace EngineTests {
namespace {

using Engine::Time;
using testing::ElementsAreArray;

// Counts FixedUpdates per frame and checks what the clock says inside them.
class StepCounter : public Engine::Component {
public:
    std::vector<int> perFrame;
    int pending{0};
    bool isTimeConstant{true};
    bool isFixedDeltaSeen{true};

protected:
    void FixedUpdate() override {
        ++pending;
        // Once a step sees a different delta, the flag stays false to the end of the run.
        isFixedDeltaSeen = isFixedDeltaSeen && Time::deltaTime() == Time::fixedDeltaTime();
    }
    // Closes the frame's count and starts the next at zero; this relies on a frame's fixed steps
    // running before its Update.
    void Update() override { perFrame.push_back(std::exchange(pending, 0)); }
};

TEST(ClockTest, FixedStepsPerFrameFollowTheClock) {
    struct Case {
        double frameSeconds;
        float timeScale;
        std::vector<int> expected;
    };
    // The counts fit a step of 0.02 s with the remainder carried over. Frames of 0.05 s make 2.5
    // steps each, so the totals are 2, 5, 7, 10 and the frames after the first add 3, 2, 3. Frames
    // capped at 1/3 s total 16, 33, 50, 66 and add 17, 17, 16.
    const Case cases[] = {
        {1.0 / 60.0, 1.0f, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0}},
        {0.05, 1.0f, {3, 2, 3, 2, 3, 2}},
        {0.02, 1.0f, {1, 1, 1, 1}},
        {0.02, 0.0f, {0, 0, 0}},   // paused
        {1.0, 1.0f, {17, 17, 16}}, // a frame's time is capped at 1/3 s
    };
    for (const Case& c : cases) {
        SceneFixture fixture(c.frameSeconds);
        Time::SetTimeScale(c.timeScale);
        auto& counter = fixture.scene->CreateGameObject("Clock").AddComponent<StepCounter>();
        fixture.scene->FinishBuilding();
        // Frame 1 starts the component; its steps come before Start and are not counted.
        fixture.RunFrames(1);
        // Drops anything recorded in the first frame, so that index 0 matches the first expected
        // count.
        counter.perFrame.clear();
        fixture.RunFrames(static_cast<int>(c.expected.size()));
        EXPECT_THAT(counter.perFrame, ElementsAreArray(c.expected)) << c.frameSeconds;
        EXPECT_TRUE(counter.isFixedDeltaSeen);
    }
}

TEST(ClockTest, TimeAdvancesOncePerFrame) {
    SceneFixture fixture(0.25);
    fixture.scene->FinishBuilding();
    EXPECT_EQ(Time::frameCount(), 0);
    fixture.RunFrames(2);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.5f) << "virtual in headless runs";
    // The new scale affects only later frames: the third adds 0.25 * 2 = 0.5 to the 0.5 reached so
    // far, while the unscaled delta stays 0.25.
    Time::SetTimeScale(2.0f);
    fixture.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
}

TEST(HeadlessRunnerTest, RunsUntilQuitOrTheFrameLimit) {
    int frameHooks = 0;
    {
        // This runner lives in its own block so that it is gone before the next one is made; the
        // wait for frame 3 below needs a frame count that starts afresh.
        Engine::HeadlessRunner runner([](Engine::Scene& scene) { scene.CreateGameObject("Root"); },
                                      {.maxFrames = 5});
        runner.onFrame = [&](Engine::Scene&) { ++frameHooks; };
        EXPECT_EQ(runner.Run(), 5);
        EXPECT_TRUE(runner.isStopped());
        // A stopped runner refuses further frames, and the hook count of 5 after the block
        // confirms that no sixth one ran.
        EXPECT_FALSE(runner.RunFrame());
    }
    EXPECT_EQ(frameHooks, 5);

    Engine::HeadlessRunner quitting([](Engine::Scene&) {});
    EXPECT_TRUE(quitting.RunUntil([] { return Time::frameCount() == 3; }, 10));
    EXPECT_TRUE(Engine::Application::isPlaying());
    Engine::Application::Quit();
    EXPECT_EQ(quitting.Run(), 1) << "the frame of the quit still runs";
    EXPECT_FALSE(Engine::Application::isPlaying());
}

TEST(ApplicationTest, VersionScreenAndRandom) {
    EXPECT_THAT(std::string(Engine::Application::version()),
                testing::MatchesRegex("[0-9]+(\\.[0-9]+){1,3}"));
    EXPECT_EQ(Engine::Screen::width(), Engine::Screen::DEFAULT_WIDTH);
    EXPECT_EQ(Engine::Screen::height(), Engine::Screen::DEFAULT_HEIGHT);

    Engine::Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 200; ++i) {
        const int value = Engine::Random::Range(3, 6);
        ASSERT_GE(value, 3);
        ASSERT_LT(value, 6);
        first.push_back(value);
    }
    EXPECT_THAT(first, testing::Contains(5)) << "the upper bound minus one is reachable";
    // The same seed must replay the same 200 values in the same order.
    Engine::Random::InitState(42);
    for (int expected : first) {
        ASSERT_EQ(Engine::Random::Range(3, 6), expected);
    }
    // Equal bounds leave no value below the upper one; the lower bound is returned.
    EXPECT_EQ(Engine::Random::Range(4, 4), 4);
}

} // namespace
} // namespace EngineTests
