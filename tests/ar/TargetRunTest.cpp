/*
 * Plays target runs on a ChallengeMonitor and checks how flags are placed, reached, timed and
 * removed. A test hands run positions to Start, moves the scripted player with StandAt, and reads
 * the outcome from the monitor, the current flag, the recorded screen calls and the logs. Expected
 * times are counts of 0.25 s frames. The frame in which the player comes within reach starts a
 * removal but adds no time, so a removal of 1 s takes five frames: one to start and four that
 * count.
 */
#include "ArTestSupport.h"
#include "ar/ARTarget.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeMonitor.h"
#include "ar/FlagTarget.h"
#include "ar/HitCornerAssignment.h"
#include "common/Audio.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "scenes/ArTemplates.h"

#include <glm/trigonometric.hpp>

namespace ArTests {
namespace {

using Calls = std::vector<std::string>;

// A 4 m × 6 m area from the area template at the origin, unturned, so that a
// run position (x, y, z) is the world point (x − 2, y, z − 3); frames of
// 0.25 s and flags that take 1 s to remove. A player and the game's audio
// player stand by.
class TargetRunTest : public testing::Test {
protected:
    // The audio log is reached through static calls and so is shared by the tests of a process.
    // Clearing it last leaves a test with just the sounds of its own run.
    TargetRunTest() {
        Engine::GameObject& audioObject = fixture.scene->CreateGameObject("Audio");
        audioObject.AddComponent<Engine::AudioSource>();
        audioObject.AddComponent<Common::Audio>();
        fixture.scene->FinishBuilding();
        areaObject = &fixture.scene->Instantiate(ArTemplates::BuildPlayArea);
        monitor = areaObject->GetComponent<ChallengeMonitor>();
        monitor->InitializeAreaSize({4.0f, 6.0f});
        Engine::AudioLog::Clear();
    }

    void Start(std::vector<Vector3> positions) {
        // The callback runs inside the frame that removes the last target, so the monitor has to
        // bear StopChallenge while that frame is still being worked on.
        monitor->StartChallenge(&player, std::move(positions), [this] {
            ++completions;
            if (isStoppingOnCompletion) {
                monitor->StopChallenge(); // as the run state does in the same frame
            }
        });
        // Set after StartChallenge because the flag is reached through the monitor's spawned
        // target. Each Start writes 1 s again, so a test that wants another duration must set it
        // after calling Start.
        flag()->removalDuration = 1.0f;
    }
    // Null when the spawned target is not a FlagTarget. Start and the tests use the result
    // unchecked, so a run must have been started first.
    FlagTarget* flag() const { return dynamic_cast<FlagTarget*>(monitor->SpawnedTarget()); }
    Vector3 Top() const { return flag()->target().position(); }
    void StandAt(Vector3 position, int frames = 1) {
        player.position = position;
        fixture.RunFrames(frames);
    }
    // In reach, then the frames that count until the flag goes.
    void RemoveCurrentTarget() {
        StandAt(Top());
        StandAt(Top(), 4);
    }

    // Members are initialised in this order: the player is created in the fixture's scene and must
    // come after it. Destruction runs the other way, so the recorder outlives the scene.
    ScreenRecorder screens;
    EngineTests::SceneFixture fixture{0.25};
    ScriptedPlayer& player{
        fixture.scene->CreateGameObject("Player").AddComponent<ScriptedPlayer>()};
    Engine::GameObject* areaObject{nullptr};
    ChallengeMonitor* monitor{nullptr};
    int completions{0};
    bool isStoppingOnCompletion{true};
};

TEST_F(TargetRunTest, RunPositionsMapThroughTheTurnedAreaFromCornerZero) {
    Engine::Transform& area = areaObject->transform();
    area.SetPosition({10.0f, 0.0f, 5.0f});
    area.SetRotation(glm::angleAxis(glm::radians(90.0f), Engine::VECTOR3_UP)); // +z → +x
    auto& corners = *areaObject->GetComponent<HitCornerAssignment>();
    corners.Initialize({4.0f, 6.0f});
    // The way from the area's centre to corner 0 is half of 4 m and half of 6 m, both negative. It
    // is in the area's own axes, so the turn and the move leave it as it was.
    ExpectNear(monitor->StandardTargetOffset(), {-2.0f, 0.0f, -3.0f});

    struct Case {
        const char* name;
        Vector3 run;
        Vector3 world;
    };
    // Area x runs along world −z, area z along world +x.
    const Case cases[] = {
        {"(0, y, 0): above corner 0", {0.0f, 1.5f, 0.0f}, {7.0f, 1.5f, 7.0f}},
        {"(w, y, d): above corner 3", {4.0f, 1.5f, 6.0f}, {13.0f, 1.5f, 3.0f}},
        {"the centre, 2 m up", {2.0f, 2.0f, 3.0f}, {10.0f, 2.0f, 5.0f}},
    };
    // Run (0, 1.5, 0) lies (-2, 1.5, -3) from the centre. The quarter turn makes that (-3, 1.5,
    // 2), and the area's position (10, 0, 5) brings it to (7, 1.5, 7). Checking both directions
    // keeps the two mappings inverse to each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(monitor->AreaToWorld(c.run), c.world);
        ExpectNear(monitor->WorldToArea(c.world), c.run);
    }
    // The corner objects give a second source for the mapping: their world positions come from the
    // scene, not from the table above.
    const Vector3 corner0 = corners.corners[0]->transform().position();
    const Vector3 corner3 = corners.corners[3]->transform().position();
    ExpectNear(monitor->AreaToWorld({0.0f, 0.0f, 0.0f}), corner0);
    ExpectNear(monitor->AreaToWorld({4.0f, 0.0f, 6.0f}), corner3);

    // The flag stands on the floor under the point with its top at the point.
    fixture.capture->Clear();
    Start({{4.0f, 1.5f, 6.0f}});
    ExpectNear(Top(), {13.0f, 1.5f, 3.0f});
    ExpectNear(flag()->transform().position(), {13.0f, 0.0f, 3.0f});
    ExpectNear(flag()->pole->transform().localScale(), {1.0f, 1.0f, 1.0f});
    // The log was cleared just before Start, so placing a flag must write exactly one line: the
    // position of the top, not the foot, then the pole's scale.
    EXPECT_EQ(TakeLogTexts(*fixture.capture), Calls{"(13.0, 1.5, 3.0), (1.0, 1.0, 1.0)"});
}

TEST_F(TargetRunTest, ThePoleReachesFromTheFloorToHalfAMetreBelowTheTop) {
    Start({{2.0f, 2.5f, 3.0f}});
    // 2.5 m less the half metre gives 2.0. The length is the z scale because the pole's own z axis
    // is the one that points up.
    EXPECT_FLOAT_EQ(flag()->pole->transform().localScale().z, 2.0f);
    EXPECT_FLOAT_EQ(flag()->transform().position().y, 0.0f);
    // The pole's length axis points up from the foot.
    ExpectNear(flag()->pole->transform().TransformPoint({0.0f, 0.0f, 1.0f}), {0.0f, 2.0f, 0.0f});
}

TEST_F(TargetRunTest, ReachIsThreeDimensionalAndIncludesTheThreshold) {
    Start({{2.0f, 1.5f, 3.0f}}); // the top at the world origin, 1.5 m up
    const Vector3 top = Top();
    ExpectNear(top, {0.0f, 1.5f, 0.0f});
    struct Case {
        const char* name;
        Vector3 offset;
        bool canRemove;
    };
    // The last two cases have no horizontal offset at all, so a reach measured only across the
    // floor would accept both. In three dimensions 0.5 m is beyond the 0.35 m threshold and 0.3 m
    // is within it.
    const Case cases[] = {
        {"exactly the threshold away", {0.35f, 0.0f, 0.0f}, true},
        {"a hair further", {0.3501f, 0.0f, 0.0f}, false},
        {"above the foot at phone height 1.0 m", {0.0f, -0.5f, 0.0f}, false},
        {"above the foot at phone height 1.2 m", {0.0f, -0.3f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flag()->PlayerCanRemove(top + c.offset), c.canRemove);
    }
    // The keyboard player's reach is wider by the template's bonus.
    PlatformScope desktop(ARPlatform::Kind::Desktop);
    // The platform is switched only after the table has run, since its cases count on the
    // threshold without the bonus.
    const float reach = flag()->targetReachedThreshold + ArTemplates::EDITOR_BONUS_THRESHOLD;
    EXPECT_FLOAT_EQ(flag()->Reach(), reach);
    EXPECT_TRUE(flag()->PlayerCanRemove(top + Vector3{0.0f, -reach, 0.0f}));
    EXPECT_FALSE(flag()->PlayerCanRemove(top + Vector3{0.0f, -reach - 1e-3f, 0.0f}));
}

TEST_F(TargetRunTest, RemovalCountsOnlyFramesHeldInReachAndLeavingResets) {
    Start({{1.0f, 1.5f, 1.0f}, {3.0f, 1.5f, 5.0f}, {2.0f, 1.5f, 2.0f}});
    // Drops the calls made by the start of the run, so that the later lists hold only what the
    // removal itself causes.
    screens.Take();
    StandAt(Top()); // came within reach: the removal starts, no time yet
    EXPECT_TRUE(monitor->IsRemoving());
    EXPECT_FLOAT_EQ(monitor->AtTargetTime(), 0.0f);
    EXPECT_TRUE(flag()->removingEffect->isPlaying());
    EXPECT_TRUE(screens.Take().empty());

    StandAt(Top(), 3);
    EXPECT_FLOAT_EQ(monitor->AtTargetTime(), 0.75f);
    EXPECT_FLOAT_EQ(screens.lastProgress, 0.75f);
    // The first flag's top is at (-1, 1.5, -2), about 2.2 m away. A single frame out there must
    // throw away the whole 0.75 s, not just pause it.
    StandAt({0.0f, 1.5f, 0.0f}); // one frame out of reach
    EXPECT_FALSE(monitor->IsRemoving());
    EXPECT_FLOAT_EQ(monitor->AtTargetTime(), 0.0f);
    EXPECT_FALSE(flag()->removingEffect->isPlaying());
    EXPECT_EQ(screens.Take(), (Calls{"ShowRemovalProgress", "ShowRemovalProgress",
                                     "ShowRemovalProgress", "HideRemovalProgress"}));

    const Vector3 first = Top();
    // Coming back starts from zero: one frame to start, then three that bring the time to 0.75 s,
    // still short of the duration.
    StandAt(first);
    StandAt(first, 3);
    EXPECT_EQ(monitor->RemovedTargetCount(), 0);
    StandAt(first); // the fourth counted frame: 1.0 s reached
    EXPECT_EQ(monitor->RemovedTargetCount(), 1);
    // The finishing frame reports the removed target instead of a progress value. The 2 is the
    // number of targets still to go out of 3.
    EXPECT_EQ(screens.Take(), (Calls{"ShowRemovalProgress", "ShowRemovalProgress",
                                     "ShowRemovalProgress", "ShowTargetRemoved(2)"}));
    // The next flag stands in the same frame; the removal feedback stays behind.
    EXPECT_EQ(monitor->TargetIndex(), 1);
    ExpectNear(Top(), {1.0f, 1.5f, 2.0f});
    EXPECT_TRUE(flag()->killedEffect->isPlaying());
    // Compared with the position saved earlier, because the flag itself has already moved on to
    // the second target.
    ExpectNear(flag()->killedEffect->transform().position(), first);
    const std::vector<Engine::AudioLogEntry> played = Engine::AudioLog::TakeEntries();
    ASSERT_EQ(played.size(), 1U);
    // Only the beginning of the clip name is compared, so whatever follows it may vary.
    EXPECT_EQ(played[0].ClipName.rfind("FlagRemoved", 0), 0U);
    EXPECT_EQ(played[0].Kind, Engine::AudioPlayKind::OneShot);
}

TEST_F(TargetRunTest, TheLastTargetEndsTheRunOnceAndNoFurtherTargetIsPlaced) {
    Start({{1.0f, 1.5f, 1.0f}, {3.0f, 1.5f, 5.0f}, {2.0f, 1.5f, 2.0f}});
    RemoveCurrentTarget();
    RemoveCurrentTarget();
    EXPECT_EQ(completions, 0);
    const Vector3 last = Top();
    RemoveCurrentTarget();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(monitor->RemovedTargetCount(), 3);
    EXPECT_EQ(monitor->remainingTargetCount(), 0);
    // The index stays on the last target instead of moving past the end, which is why no index
    // warning may have been logged.
    EXPECT_EQ(monitor->TargetIndex(), 2);
    EXPECT_FALSE(fixture.capture->Contains(Engine::LogLevel::Warning, "Target index"));
    // Stopped by the callback: the flag is hidden, its removal effect plays on.
    EXPECT_FALSE(monitor->IsChallengeActive());
    EXPECT_FALSE(flag()->gameObject().activeSelf());
    EXPECT_TRUE(flag()->killedEffect->isPlaying());
    ExpectNear(flag()->killedEffect->transform().position(), last);

    // Eight frames are 2 s, twice the removal duration. A monitor that still counted would
    // complete a second time.
    StandAt(last, 8);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(monitor->RemovedTargetCount(), 3);
}

TEST_F(TargetRunTest, StoppingAtTheTimeLimitKeepsTheCountSoFarAndRemovesNoMore) {
    Start({{1.0f, 1.5f, 1.0f}, {3.0f, 1.5f, 5.0f}});
    RemoveCurrentTarget();
    StandAt(Top(), 2); // halfway through the second
    monitor->StopChallenge();
    // Long enough for a complete removal, so the count would rise to 2 if the stopped run still
    // took frames into account.
    StandAt(Top(), 8);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(monitor->RemovedTargetCount(), 1);
    EXPECT_EQ(monitor->remainingTargetCount(), 1);
    EXPECT_FALSE(flag()->gameObject().activeSelf());
}

TEST_F(TargetRunTest, ASecondRunReusesTheOneTargetObjectFromItsFirstPosition) {
    Start({{1.0f, 1.5f, 1.0f}});
    ARTarget* first = monitor->SpawnedTarget();
    RemoveCurrentTarget();
    ASSERT_EQ(completions, 1);

    Start({{3.0f, 2.0f, 4.0f}, {1.0f, 1.5f, 1.0f}});
    // The pointer from the first run must still be the spawned target: a new run moves and shows
    // the existing object, and the count and index go back to 0.
    EXPECT_EQ(monitor->SpawnedTarget(), first);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(monitor->RemovedTargetCount(), 0);
    EXPECT_EQ(monitor->TargetIndex(), 0);
    ExpectNear(Top(), {1.0f, 2.0f, 1.0f});
    // The player still stands at (-1, 1.5, -2), away from the new flag at (1, 2, 1), so these
    // frames remove nothing.
    fixture.RunFrames(2);
    EXPECT_EQ(fixture.scene->FindObjectsOfType<ARTarget>(true).size(), 1U);
    RemoveCurrentTarget();
    RemoveCurrentTarget();
    // The counter belongs to the fixture and is not reset by Start: one completion from each run.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(monitor->RemovedTargetCount(), 2);
}

TEST_F(TargetRunTest, EachRunStartsWithNoRemovalUnderWay) {
    // The callback now only counts, so the one stop in this test is the explicit call below.
    isStoppingOnCompletion = false;
    Start({{1.0f, 1.5f, 1.0f}});
    const Vector3 spot = Top();
    StandAt(spot, 3); // in reach, then 0.5 s
    monitor->StopChallenge();
    // Stopping leaves the time where it was. It is the next start that has to clear it.
    EXPECT_FLOAT_EQ(monitor->AtTargetTime(), 0.5f);

    screens.Take();
    Start({{1.0f, 1.5f, 1.0f}}); // the same spot: the time of the last run counts for nothing
    EXPECT_FALSE(monitor->IsRemoving());
    EXPECT_FLOAT_EQ(monitor->AtTargetTime(), 0.0f);
    EXPECT_EQ(screens.Take(), Calls{"HideRemovalProgress"});
    // One starting frame and three counted ones make 0.75 s. With the old 0.5 s carried over, the
    // flag would already be gone.
    StandAt(spot, 4);
    EXPECT_EQ(monitor->RemovedTargetCount(), 0);
    StandAt(spot);
    EXPECT_EQ(monitor->RemovedTargetCount(), 1);
}

TEST_F(TargetRunTest, APoleNeverReachesBelowTheFloor) {
    // Taking half a metre off gives 0 for the first height and negative lengths for the others,
    // such as -0.2 for 0.3, which must not reach the scale. Each pass starts a run over the one
    // before without stopping it.
    for (const float height : {0.5f, 0.3f, 0.0f, -1.0f}) {
        Start({{2.0f, height, 3.0f}});
        EXPECT_GE(flag()->pole->transform().localScale().z, 0.0f) << height;
    }
}

TEST_F(TargetRunTest, EdgeCasesOfTheListAndTheDuration) {
    // Start writes the duration through flag() even here, so the target object has to exist
    // although the list gives it no position.
    Start({});
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Warning,
                                          "Target index > targetPositions.Length, aborting"));
    const std::vector<Engine::LogEntry> entries = fixture.capture->Entries();
    EXPECT_EQ(entries.back().context, "Play Area");

    Start({{1.0f, 1.5f, 1.0f}});
    // Replaces the 1 s that Start has just set. With 0 the first counted frame is enough, but it
    // still takes a frame of coming into reach before it.
    flag()->removalDuration = 0.0f;
    StandAt(Top());
    EXPECT_EQ(monitor->RemovedTargetCount(), 0); // the frame of coming in counts no time
    StandAt(Top());
    EXPECT_EQ(monitor->RemovedTargetCount(), 1);
}

} // namespace
} // namespace ArTests
