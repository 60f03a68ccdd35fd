/*
 * Checks in which frame a routine runs by having it write labels with the frame count into a
 * string list. Steps and Outer are coroutines that a Host component starts, and the scene's
 * routine runner resumes them as the fixture runs frames. The tests compare the whole list, so an
 * early, late or repeated resume shows up as a wrong or extra entry. The scene has to finish
 * building and run one frame before a start counts as frame 1.
 */
#include "engine/RoutineTask.h"
#include "engine/Time.h"
#include "testkit/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace EngineTests {
namespace {

using Engine::RoutineTask;
using Engine::Time;
using testing::ElementsAre;

class Host : public Engine::Component {};

// Records "label@frame" at every step.
RoutineTask Steps(std::vector<std::string>& out, Engine::YieldInstruction wait, int resumes) {
    // With resumes = 2, a next-frame wait and a start at frame 1, the list becomes step@1, step@2,
    // end@3. The list is held by reference, so it must outlive the routine.
    for (int i = 0; i < resumes; ++i) {
        out.push_back("step@" + std::to_string(Time::frameCount()));
        co_yield wait;
    }
    out.push_back("end@" + std::to_string(Time::frameCount()));
}

RoutineTask Outer(std::vector<std::string>& out) {
    out.push_back("outer@" + std::to_string(Time::frameCount()));
    // The inner routine takes its first step in the frame of this yield, and the line below runs
    // in the very frame the inner one ends.
    co_yield Steps(out, nullptr, 2);
    out.push_back("outer-after@" + std::to_string(Time::frameCount()));
}

RoutineTask Failing() {
    // Waits a frame first, so that the throw happens in a later resume and not inside
    // StartRoutine.
    co_yield nullptr;
    throw std::runtime_error("routine failed");
}

// A hand-written step machine, as the game's waiting routines are.
class CountingRoutine : public Engine::Routine {
public:
    explicit CountingRoutine(int& steps)
        : steps(steps) {}
    // True asks for another step. Counting from 0, the calls return true, true, false, so the
    // count stops at 3.
    bool MoveNext() override { return ++steps < 3; }
    Engine::YieldInstruction Current() const override { return nullptr; }
    void Reset() override { throw std::logic_error("not supported"); }

private:
    int& steps;
};

class RoutineTest : public testing::Test {
protected:
    // The member initializers have already created object and host, so both are in the scene when
    // building finishes.
    RoutineTest() {
        fixture.scene->FinishBuilding();
        fixture.RunFrames(1); // frame 1
    }
    SceneFixture fixture;
    Engine::GameObject& object{fixture.scene->CreateGameObject("Host")};
    Host& host{object.AddComponent<Host>()};
    std::vector<std::string> out;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndNextFrameMeansExactlyTheNextFrame) {
    host.StartRoutine(Steps(out, nullptr, 2));
    EXPECT_THAT(out, ElementsAre("step@1"));
    fixture.RunFrames(3);
    EXPECT_THAT(out, ElementsAre("step@1", "step@2", "end@3"));
    EXPECT_EQ(fixture.scene->routines().RunningCount(), 0U);
}

TEST_F(RoutineTest, WaitForSecondsCountsScaledGameTime) {
    struct Case {
        float seconds;
        float timeScale;
        std::string expectedEnd;
    };
    // Frames of 1/60 s; the start is at frame 1 (t = 1/60).
    const Case cases[] = {
        {0.0f, 1.0f, "end@2"},  // never in the starting frame
        {0.1f, 1.0f, "end@7"},  // t = 7/60 >= 1/60 + 0.1
        {0.1f, 0.5f, "end@13"}, // half speed: twice the frames
    };
    for (const Case& c : cases) {
        SceneFixture own;
        own.scene->FinishBuilding();
        // At half speed a frame adds 1/120 s, so 0.1 s takes 12 frames after frame 1.
        Time::SetTimeScale(c.timeScale);
        own.RunFrames(1);
        Host& ownHost = own.scene->CreateGameObject("Host").AddComponent<Host>();
        std::vector<std::string> steps;
        ownHost.StartRoutine(Steps(steps, Engine::WaitForSeconds{c.seconds}, 1));
        own.RunFrames(20);
        EXPECT_THAT(steps, ElementsAre("step@1", c.expectedEnd)) << c.seconds << " " << c.timeScale;
    }
}

TEST_F(RoutineTest, WaitUntilIsCheckedOncePerLaterFrame) {
    int checks = 0;
    bool isDone = true; // already true: still not in the starting frame
    host.StartRoutine(Steps(out, Engine::WaitUntil{[&] {
                                ++checks;
                                return isDone;
                            }},
                            1));
    // The start leaves the condition unevaluated, although the routine is already waiting on it.
    EXPECT_EQ(checks, 0);
    fixture.RunFrames(1);
    EXPECT_THAT(out, ElementsAre("step@1", "end@2"));
    EXPECT_EQ(checks, 1);

    out.clear();
    checks = 0;
    isDone = false;
    host.StartRoutine(Steps(out, Engine::WaitUntil{[&] {
                                ++checks;
                                return isDone;
                            }},
                            1));
    // This routine started at frame 2, so frames 3 to 6 make four failed checks. Frame 7 makes the
    // fifth, which succeeds, and frame 8 adds none because the routine has ended.
    fixture.RunFrames(4);
    EXPECT_EQ(checks, 4);
    isDone = true;
    fixture.RunFrames(2);
    EXPECT_EQ(checks, 5);
    EXPECT_THAT(out, ElementsAre("step@2", "end@7"));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterResumes) {
    host.StartRoutine(Outer(out));
    fixture.RunFrames(3);
    EXPECT_THAT(out, ElementsAre("outer@1", "step@1", "step@2", "end@3", "outer-after@3"));
}

TEST_F(RoutineTest, StepMachineRoutinesRunLikeCoroutines) {
    int steps = 0;
    const auto handle = host.StartRoutine(std::make_shared<CountingRoutine>(steps));
    // The start itself makes the first MoveNext call. Frames 2 and 3 make the other two, and the
    // three frames left over must add nothing.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(fixture.scene->routines().IsRunning(handle));
    fixture.RunFrames(5);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(fixture.scene->routines().IsRunning(handle));
}

TEST_F(RoutineTest, RoutinesEndWithTheirHost) {
    struct Case {
        const char* name;
        std::function<void(Engine::GameObject&, Host&)> end;
    };
    const Case cases[] = {
        {"destroyed", [](Engine::GameObject& o, Host&) { Engine::Destroy(o); }},
        {"host destroyed", [](Engine::GameObject&, Host& h) { Engine::Destroy(h); }},
        {"deactivated", [](Engine::GameObject& o, Host&) { o.SetActive(false); }},
        {"stopped", [](Engine::GameObject&, Host& h) { h.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SceneFixture own;
        own.scene->FinishBuilding();
        Engine::GameObject& ownObject = own.scene->CreateGameObject("Host");
        Host& ownHost = ownObject.AddComponent<Host>();
        std::vector<std::string> steps;
        // No frame has run in this new fixture, so the first step is stamped 0. Five waits would
        // outlast the three frames below, so a single entry proves the routine was cut off.
        ownHost.StartRoutine(Steps(steps, nullptr, 5));
        c.end(ownObject, ownHost);
        own.RunFrames(3);
        EXPECT_THAT(steps, ElementsAre("step@0")) << c.name;
        EXPECT_EQ(own.scene->routines().RunningCount(), 0U) << c.name;
    }
}

TEST_F(RoutineTest, InactiveHostStartsNothingAndFailingRoutineIsLogged) {
    object.SetActive(false);
    host.StartRoutine(Steps(out, nullptr, 1));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Error, "is inactive"));

    object.SetActive(true);
    host.StartRoutine(Failing());
    fixture.RunFrames(2);
    const auto entries = fixture.capture->Entries();
    // One entry is the refused start, the other the exception, which is logged with its host as
    // context instead of leaving RunFrames.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_THAT(entries[1].text, testing::HasSubstr("routine failed"));
    EXPECT_EQ(entries[1].context, "Host (Host)");
    EXPECT_EQ(fixture.scene->routines().RunningCount(), 0U);
}

} // namespace
} // namespace EngineTests
