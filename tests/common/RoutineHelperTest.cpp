/*
 * Tests helpers that run an action one frame later, after a delay in game time, or once a
 * condition holds. Each helper builds a two-step routine: the first step yields a wait, the second
 * runs the action. The routines are started on a host object that is created on demand in the
 * current scene. The tests record the frame number of every run and advance a virtual clock by 0.1
 * s a frame, so expected frames can be worked out by hand.
 */
#include "common/RoutineHelper.h"

#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using Common::RoutineHelper;

namespace {

constexpr double FRAME_SECONDS = 0.1;

// A scene with one frame already run, so that calls happen between frames of
// a running game.
class RoutineHelperTest : public ::testing::Test {
protected:
    // Leaves the frame count at 1 and game time at 0.1 s; the frame numbers expected in the tests
    // count from there.
    RoutineHelperTest() { loop.RunFrame(); }

    std::int64_t Frame() const { return scene.clock().frameCount(); }

    // An action that records the frame of every run.
    RoutineHelper::Action Recorder() {
        // The frame is read when the action runs, not when it is made, so the record shows the
        // actual time of the run.
        return [this] { runFrames.push_back(Frame()); };
    }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            loop.RunFrame();
        }
    }

    Engine::Scene scene;
    // Refers to the scene, so it must be declared after it.
    Engine::FrameLoop loop{scene, std::make_unique<Engine::VirtualTimeSource>(FRAME_SECONDS)};
    std::vector<std::int64_t> runFrames;
};

// Schedules one action from its Update in the frame given, as a button
// handler would.
class SchedulingProbe : public Engine::Component {
public:
    // Compared with the frame count in Update; as that count moves on each frame, the action is
    // scheduled at most once. Set this, the callback and the record pointer before that frame.
    std::int64_t scheduleInFrame{0};
    std::function<void()> schedule;
    // True if the record grew during the scheduling call itself, which means the action ran at
    // once instead of waiting.
    bool hasRunInsideCall{false};
    std::vector<std::int64_t>* runFrames{nullptr};

protected:
    void Update() override {
        if (scene().clock().frameCount() == scheduleInFrame) {
            const std::size_t before = runFrames->size();
            schedule();
            hasRunInsideCall = runFrames->size() != before;
        }
    }
};

TEST_F(RoutineHelperTest, WaitOneFrameRunsExactlyOnceInTheNextFrame) {
    auto& probe = scene.CreateGameObject("Probe").AddComponent<SchedulingProbe>();
    probe.runFrames = &runFrames;
    probe.scheduleInFrame = 3;
    probe.schedule = [this] { RoutineHelper::WaitOneFrame(Recorder()); };
    // Runs frames 2 to 7. The probe schedules in frame 3, so the action is due in frame 4, and the
    // later frames show that it does not repeat.
    RunFrames(6);
    EXPECT_FALSE(probe.hasRunInsideCall);
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{4}));
}

TEST_F(RoutineHelperTest, WaitOneFrameBetweenFramesAndWithoutAction) {
    RoutineHelper::WaitOneFrame(Recorder());
    EXPECT_TRUE(runFrames.empty());
    // A missing action is accepted: its routine still waits and ends, leaving nothing running.
    RoutineHelper::WaitOneFrame(nullptr);
    RunFrames(3);
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(scene.routines().RunningCount(), 0U);
}

TEST_F(RoutineHelperTest, WaitForSecondsZeroRunsInALaterFrame) {
    auto& probe = scene.CreateGameObject("Probe").AddComponent<SchedulingProbe>();
    probe.runFrames = &runFrames;
    probe.scheduleInFrame = 2;
    probe.schedule = [this] { RoutineHelper::WaitForSeconds(0.0F, Recorder()); };
    RunFrames(4);
    EXPECT_FALSE(probe.hasRunInsideCall);
    // Even a zero delay waits for a later frame: scheduled in frame 2, run in frame 3.
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{3}));
}

TEST_F(RoutineHelperTest, WaitForSecondsWaitsForScaledGameTime) {
    RoutineHelper::WaitForSeconds(0.25F, Recorder()); // at 0.1 s; due at 0.35 s
    RunFrames(2);                                     // 0.2 s, 0.3 s
    EXPECT_TRUE(runFrames.empty());
    RunFrames(3);
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{4})); // 0.4 s

    // With a scale of 0 the game clock stands still while frames go on, so five more frames add no
    // run.
    scene.clock().SetTimeScale(0.0F); // paused game time never reaches the delay
    RoutineHelper::WaitForSeconds(0.05F, Recorder());
    RunFrames(5);
    EXPECT_EQ(runFrames.size(), 1U);
}

// A delay from outside may be any float: one that is not a finite time ends
// in the next frame, with a warning, instead of never.
TEST_F(RoutineHelperTest, WaitForSecondsOfANonFiniteTimeRunsInTheNextFrame) {
    const auto capture = std::make_shared<Engine::CaptureLogSink>();
    Engine::Debug::AddSink(capture);
    for (const float delay :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(delay);
        runFrames.clear();
        capture->Clear();
        // Frames keep counting through the loop, so each round expects its run relative to its own
        // start.
        const std::int64_t called = Frame();
        RoutineHelper::WaitForSeconds(delay, Recorder());
        RunFrames(3);
        EXPECT_EQ(runFrames, (std::vector<std::int64_t>{called + 1}));
        EXPECT_TRUE(capture->Contains(Engine::LogLevel::Warning, "not a finite time"));
        EXPECT_EQ(scene.routines().RunningCount(), 0U);
    }
    Engine::Debug::RemoveSink(capture);
}

TEST_F(RoutineHelperTest, WaitUntilAlreadyTrueStillWaitsAFrameAndRunsOnce) {
    int checks = 0;
    RoutineHelper::WaitUntil(Recorder(), [&] {
        ++checks;
        return true;
    });
    EXPECT_TRUE(runFrames.empty());
    RunFrames(4);
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{2}));
    // The condition is checked in frame 2, found true and not asked again in the three frames
    // after.
    EXPECT_EQ(checks, 1);
}

TEST_F(RoutineHelperTest, WaitUntilChecksOncePerFrameUntilTrue) {
    bool isDone = false;
    int checks = 0;
    RoutineHelper::WaitUntil(Recorder(), [&] {
        ++checks;
        return isDone;
    });
    RunFrames(3);
    // Frames 2, 3 and 4 check once each, so there is no check inside the call itself.
    EXPECT_EQ(checks, 3);
    isDone = true;
    RunFrames(2);
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{5}));
    // The fourth check, in frame 5, finds the condition true, and checking stops there.
    EXPECT_EQ(checks, 4);

    // Unlike a missing action, a missing condition is rejected in the call.
    EXPECT_THROW(RoutineHelper::WaitUntil(Recorder(), nullptr), std::invalid_argument);
}

TEST_F(RoutineHelperTest, DestroyedHostDropsItsRoutinesAndIsReplaced) {
    RoutineHelper& first = RoutineHelper::instance();
    EXPECT_EQ(first.gameObject().name(), "RoutineHelper");
    EXPECT_EQ(&RoutineHelper::instance(), &first);
    // A tracked reference can be tested after the object has been destroyed; the plain reference
    // `first` cannot.
    const Engine::ObjectRef<RoutineHelper> firstRef(first);

    // Would be due at 0.25 s, thus in frame 3. The -1 must not show up in the record, because its
    // host is destroyed first.
    RoutineHelper::WaitForSeconds(0.15F, [this] { runFrames.push_back(-1); });
    scene.Destroy(first.gameObject());
    // Still there until the end of the frame, but no longer the host.
    RoutineHelper::WaitOneFrame(Recorder());
    RunFrames(5);
    EXPECT_FALSE(firstRef);
    // Only the action started on the new host has run; it was scheduled in frame 1.
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{2}));

    RoutineHelper& second = RoutineHelper::instance();
    EXPECT_EQ(second.gameObject().name(), "RoutineHelper");
    RoutineHelper::WaitOneFrame(Recorder());
    RunFrames(1);
    // Five frames after frame 1 the count is 6, so this action runs in frame 7.
    EXPECT_EQ(runFrames, (std::vector<std::int64_t>{2, 7}));
}

TEST_F(RoutineHelperTest, StartRoutineAtInstanceRunsTheFirstStepInsideTheCall) {
    int calls = 0;
    auto routine = RoutineHelper::IE_WaitOneFrame([&] { ++calls; });
    const Engine::RoutineHandle handle = RoutineHelper::StartRoutineAtInstance(routine);
    // The first step has already reached its wait when the call returns, so a single frame is
    // enough to run the action.
    EXPECT_TRUE(scene.routines().IsRunning(handle));
    EXPECT_EQ(calls, 0);
    RunFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(scene.routines().IsRunning(handle));
    EXPECT_THROW(RoutineHelper::StartRoutineAtInstance(nullptr), std::invalid_argument);
}

TEST(RoutineHelperStepsTest, TwoStepsThenFinishedAndNoReset) {
    int calls = 0;
    const auto action = [&] { ++calls; };
    struct Case {
        std::shared_ptr<Engine::Routine> routine;
        Engine::YieldInstruction::Kind kind;
    };
    // A routine stepped by hand does not wait: the waiting is left to whoever runs it. That is why
    // the condition that is never true still lets the action run on the second step.
    const std::vector<Case> cases{
        {RoutineHelper::IE_WaitOneFrame(action), Engine::YieldInstruction::Kind::NextFrame},
        {RoutineHelper::IE_WaitForSeconds(1.5F, action),
         Engine::YieldInstruction::Kind::WaitForSeconds},
        {RoutineHelper::IE_WaitUntil(action, [] { return false; }),
         Engine::YieldInstruction::Kind::WaitUntil},
    };
    for (const Case& c : cases) {
        calls = 0;
        ASSERT_TRUE(c.routine->MoveNext());
        EXPECT_EQ(c.routine->Current().kind(), c.kind);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(c.routine->MoveNext());
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(c.routine->MoveNext()); // finished: nothing runs again
        EXPECT_EQ(calls, 1);
        EXPECT_THROW(c.routine->Reset(), std::logic_error);
    }
    auto delay = RoutineHelper::IE_WaitForSeconds(1.5F, nullptr);
    delay->MoveNext();
    EXPECT_EQ(delay->Current().seconds(), 1.5F);
    EXPECT_FALSE(delay->MoveNext()); // no action: just finishes
}

TEST(RoutineHelperWithoutSceneTest, NeedsACurrentScene) {
    // The helper creates its host in the current scene, so this test only makes sense when no
    // scene is left alive.
    ASSERT_EQ(Engine::Scene::Current(), nullptr);
    EXPECT_THROW(RoutineHelper::instance(), std::logic_error);
}

} // namespace
