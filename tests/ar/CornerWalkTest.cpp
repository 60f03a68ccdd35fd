/*
 * Walks a scripted player around a play area and checks which corners count as reached, what the
 * screens are told and when the completion callback runs. A test places the player by hand and
 * runs one frame, in which the area compares the player with its corners. The outcome is read from
 * the recorder's calls, the area's list of reached corners and the corners' visuals. That list
 * outlives a stopped walk and is emptied by the next start, so tests can still read it afterwards.
 */
#include "ArTestSupport.h"
#include "ar/AreaCorner.h"
#include "ar/HitCornerAssignment.h"
#include "scenes/ArTemplates.h"

#include <glm/trigonometric.hpp>

#include <array>

namespace ArTests {
namespace {

using Calls = std::vector<std::string>;

// A 2 m wide, 4 m deep area from the area template at the origin, and a
// hand-moved player. Corner reach points (0.8 m above the markers):
// 0 (−1, 0.8, −2), 1 (−1, 0.8, 2), 2 (1, 0.8, −2), 3 (1, 0.8, 2).
class CornerWalkTest : public testing::Test {
protected:
    CornerWalkTest() {
        fixture.scene->FinishBuilding();
        area = fixture.scene->Instantiate(ArTemplates::BuildPlayArea)
                   .GetComponent<HitCornerAssignment>();
        area->Initialize({2.0f, 4.0f});
    }

    AreaCorner& Corner(std::size_t index) const { return *area->corners.at(index); }
    // Both visuals are checked, so a corner that shows both or neither counts as neither reached
    // nor unreached.
    bool IsShownReached(std::size_t index) const {
        return Corner(index).reachedVisuals->activeSelf() &&
               !Corner(index).unreachedVisuals->activeSelf();
    }
    bool IsShownUnreached(std::size_t index) const {
        return !Corner(index).reachedVisuals->activeSelf() &&
               Corner(index).unreachedVisuals->activeSelf();
    }
    void StartWalk() {
        area->StartAssignment(
            &player, [this] { ++completions; }, [this] { ++cancels; });
    }
    void StandAt(Vector3 position) {
        player.position = position;
        fixture.RunFrames(1);
    }
    std::size_t ReachedCount() const { return area->HittedCorners().size(); }

    // The recorder comes before the fixture so that its links are set before the scene exists and
    // are cleared after the scene is gone.
    ScreenRecorder screens;
    EngineTests::SceneFixture fixture;
    // Initialised from the fixture, so it must stay declared below it.
    ScriptedPlayer& player{
        fixture.scene->CreateGameObject("Player").AddComponent<ScriptedPlayer>()};
    HitCornerAssignment* area{nullptr};
    int completions{0};
    int cancels{0};
};

TEST_F(CornerWalkTest, InitializeLaysOutTheCornersInTheirOrderOnATurnedArea) {
    Engine::Transform& frame = area->transform();
    frame.SetPosition({5.0f, 0.0f, 5.0f});
    frame.SetRotation(glm::angleAxis(glm::radians(90.0f), Engine::VECTOR3_UP)); // +z → +x
    // Lays the area out again over the constructor's 2 m by 4 m, now with the frame moved and
    // turned. Corner 0, local (−1.5, 0, −3), gets its reach point at world (5 − 3, 0.8, 5 + 1.5) =
    // (2, 0.8, 6.5).
    area->Initialize({3.0f, 6.0f});

    const std::array<Vector3, 4> local{
        {{-1.5f, 0.0f, -3.0f}, {-1.5f, 0.0f, 3.0f}, {1.5f, 0.0f, -3.0f}, {1.5f, 0.0f, 3.0f}}};
    for (std::size_t i = 0; i < local.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(Corner(i).transform().localPosition(), local[i]);
        // Turned a quarter: local z runs along world x, local x along world −z.
        const Vector3 world{5.0f + local[i].z, 0.8f, 5.0f - local[i].x};
        ExpectNear(Corner(i).Position(), world);
        EXPECT_TRUE(IsShownUnreached(i));
    }
    // The plane's scale is a tenth of the size in metres: 3 m gives 0.3 and 6 m gives 0.6.
    ExpectNear(area->surfacePlane->transform().localScale(), {0.3f, 1.0f, 0.6f});
}

TEST_F(CornerWalkTest, ACornerIsReachedOnlyStrictlyInsideTheReachDistance) {
    struct Case {
        const char* name;
        Vector3 position;
        bool isReached;
    };
    // Distances to corner 0's reach point are 1.0, 0.999, 1.01, 0 and 0.8 m. The other corners are
    // at least 2 m away, so a count of 1 can come from corner 0 alone.
    const Case cases[] = {
        {"exactly 1.0 m beside the reach point", {-1.0f, 0.8f, -1.0f}, false},
        {"a hair inside", {-1.0f, 0.8f, -1.001f}, true},
        {"a hair more than 1.0 m above it", {-1.0f, 1.81f, -2.0f}, false},
        {"right over the marker at 0.8 m: distance 0", {-1.0f, 0.8f, -2.0f}, true},
        {"standing on the marker with the phone low", {-1.0f, 0.0f, -2.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWalk();
        StandAt(c.position);
        EXPECT_EQ(ReachedCount(), c.isReached ? 1U : 0U);
        EXPECT_EQ(IsShownReached(0), c.isReached);
        // Ends the walk so that the next row starts with no corner reached.
        area->StopAssignment(false);
    }
}

TEST_F(CornerWalkTest, AllFourCornersInAnyOrderThenTheCallbackOnceAfterTheWalkStopped) {
    StartWalk();
    EXPECT_EQ(screens.Take(), Calls{"ActivateCheckCornerScreen"});
    // Starts as true, so a callback that never ran would fail the check below too.
    bool wasActiveInCallback = true;
    // Starting again without a stop replaces the first walk's callbacks. Were both kept,
    // completions would end at 2.
    area->StartAssignment(
        &player,
        [&] {
            wasActiveInCallback = area->IsAssignmentActive();
            ++completions;
        },
        [] {});
    screens.Take();

    StandAt({1.0f, 0.8f, 2.0f}); // corner 3
    // The middle is √(1 + 4) ≈ 2.24 m from the reach points, well outside the 1 m reach.
    StandAt({0.0f, 0.8f, 0.0f}); // the middle: nothing
    StandAt({1.0f, 0.8f, 2.0f}); // corner 3 again: still one
    EXPECT_EQ(ReachedCount(), 1U);
    EXPECT_TRUE(IsShownReached(3));
    StandAt({-1.0f, 0.8f, 2.0f}); // corner 1
    StandAt({1.0f, 0.8f, -2.0f}); // corner 2
    EXPECT_TRUE(area->IsAssignmentActive());
    EXPECT_EQ(completions, 0);
    StandAt({-1.0f, 0.8f, -2.0f}); // corner 0
    // Six stops give four progress calls: the middle and the repeated corner 3 must not report
    // anything.
    EXPECT_EQ(screens.Take(), (Calls{"ShowCornerProgress(1)", "ShowCornerProgress(2)",
                                     "ShowCornerProgress(3)", "ShowCornerProgress(4)"}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(wasActiveInCallback);
    EXPECT_FALSE(area->IsAssignmentActive());
    // The list keeps the order of reaching, not the corner order, and is still filled after the
    // walk has ended.
    EXPECT_EQ(area->HittedCorners().front(), &Corner(3));

    fixture.RunFrames(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(CornerWalkTest, TwoCornersInOneFrameCountInListOrder) {
    // At 1.5 m width the near corners stand at x = ±0.75, both within 1 m of the middle between
    // them. The far corners are 4 m off.
    area->Initialize({1.5f, 4.0f});
    StartWalk();
    screens.Take();
    StandAt({0.0f, 0.8f, -2.0f}); // the middle of the near side: 0.75 m from corners 0 and 2
    EXPECT_EQ(screens.Take(), (Calls{"ShowCornerProgress(1)", "ShowCornerProgress(2)"}));
    ASSERT_EQ(ReachedCount(), 2U);
    EXPECT_EQ(area->HittedCorners()[0], &Corner(0));
    EXPECT_EQ(area->HittedCorners()[1], &Corner(2));
}

TEST_F(CornerWalkTest, ACallbackThatStartsANewWalkIsNotUndone) {
    // Half of 1.2 m on both axes puts the corners √(0.36 + 0.36) ≈ 0.85 m from the centre, so one
    // frame completes the walk.
    area->Initialize({1.2f, 1.2f}); // all four corners within reach of the centre
    area->StartAssignment(
        &player, [&] { StartWalk(); }, [] {});
    StandAt({0.0f, 0.8f, 0.0f});
    // The old walk has to stop before its callback runs; a stop afterwards would end the walk the
    // callback has just started. The new walk must not count corners in the same frame either.
    EXPECT_TRUE(area->IsAssignmentActive());
    EXPECT_EQ(ReachedCount(), 0U);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(IsShownUnreached(i));
    }
    // The new walk runs from the next frame on.
    StandAt({0.0f, 0.8f, 0.0f});
    EXPECT_EQ(completions, 1);
}

TEST_F(CornerWalkTest, StoppingShowsTheCornersUnreachedOrHidesThemAndANewWalkStartsAtZero) {
    StartWalk();
    StandAt({-1.0f, 0.8f, -2.0f});
    StandAt({1.0f, 0.8f, 2.0f});
    // Fires the callback handed to the corner screen. The test then asks for the stop itself.
    screens.cornerCancel();
    EXPECT_EQ(cancels, 1);

    area->StopAssignment(false);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(IsShownUnreached(i)) << i;
    }
    StandAt({-1.0f, 0.8f, 2.0f}); // a stopped walk reaches nothing
    // Still the two corners from before the stop: stopping resets the visuals but not the list.
    EXPECT_EQ(ReachedCount(), 2U);

    screens.Take();
    StartWalk();
    StandAt({-1.0f, 0.8f, 2.0f});
    EXPECT_EQ(screens.Take(), (Calls{"ActivateCheckCornerScreen", "ShowCornerProgress(1)"}));
    EXPECT_EQ(ReachedCount(), 1U);

    // With true, both visuals of the corners are hidden, while the surface plane stays visible.
    area->StopAssignment(true);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(Corner(i).reachedVisuals->activeSelf() ||
                     Corner(i).unreachedVisuals->activeSelf());
    }
    EXPECT_TRUE(area->surfacePlane->activeSelf());
}

TEST(CornerWalkSetupTest, FewerThanFourCornersIsReportedWhenCreated) {
    EngineTests::SceneFixture fixture;
    fixture.scene->FinishBuilding();
    Engine::GameObject& object = fixture.scene->CreateGameObject("Area");
    // The error is expected from adding the component itself, as no frame runs before the check.
    object.AddComponent<HitCornerAssignment>();
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Error,
                                          "Didn't set 4 corners in the HitCornerAssignment"));
}

} // namespace
} // namespace ArTests
