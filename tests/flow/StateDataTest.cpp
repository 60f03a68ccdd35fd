/*
 * Checks the records that hand data from one game state to the next. The first test builds a
 * GameplayStateData directly and reads its fields back. The second sends packets through
 * GameStateMachine inside records and looks at what the entered state received, with probe states
 * in place of the real ones.
 */
#include "FlowTestSupport.h"
#include "flow/records/ChallengeFinishedStateStateData.h"
#include "flow/records/GameplayStateData.h"
#include "flow/records/ScanningStateData.h"
#include "flow/records/WaitForGameStartStateData.h"
#include "flow/records/WaitForScanningStateData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace FlowTests {
namespace {

using NorvanePacketLibrary::Packets::GroupFinishedPacket;
using NorvanePacketLibrary::Packets::GroupInformationPacket;

// Keeps whatever record it is entered with.
template <class TRecord>
class KeepingState : public GameStateWithData<TRecord> {
public:
    void Enter(std::shared_ptr<TRecord> stateData) override { received = std::move(stateData); }
    std::shared_ptr<TRecord> received;
};

// The machine is told which state to start by its type, so each record gets a probe class of its
// own.
class WaitingRoomProbe : public KeepingState<WaitForScanningStateData> {};
class ResultsProbe : public KeepingState<ChallengeFinishedStateStateData> {};

TEST(StateDataTest, TargetCountFollowsTheTargets) {
    const struct {
        std::vector<Engine::Vector3> targets;
        // The second row includes a target at the origin, which has to count like the others.
        std::int32_t expected;
    } cases[] = {{{}, 0}, {{{1.0F, 0.0F, 2.0F}, {0.0F, 0.0F, 0.0F}, {-1.0F, 0.0F, 1.5F}}, 3}};
    for (const auto& row : cases) {
        const GameplayStateData record(nullptr, nullptr, row.targets, 90.0F);
        EXPECT_EQ(record.TargetCount(), row.expected);
        EXPECT_EQ(record.Targets, row.targets);
        EXPECT_FLOAT_EQ(record.MaxCompletionTime, 90.0F);
        EXPECT_FALSE(record.Challenge);
        EXPECT_FALSE(record.Player);
    }
}

TEST(StateDataTest, EnteredStateSeesTheVeryPacketTheListenerReceived) {
    Engine::Scene scene;
    Engine::GameObject& game = scene.CreateGameObject("Game");
    auto& machine = game.AddComponent<GameStateMachine>();
    auto& waitingRoom = game.AddComponent<WaitingRoomProbe>();
    auto& results = game.AddComponent<ResultsProbe>();
    game.AddComponent<ClientConnection>();
    scene.FinishBuilding();

    auto groupInfo = std::make_shared<GroupInformationPacket>();
    machine.StartState<WaitingRoomProbe>(std::make_shared<WaitForScanningStateData>(groupInfo));
    ASSERT_TRUE(waitingRoom.received);
    // Comparing shared pointers compares addresses, so an equal copy of the packet would fail
    // here.
    EXPECT_EQ(waitingRoom.received->GroupInformationPacket, groupInfo);

    auto finish = std::make_shared<GroupFinishedPacket>();
    // Here the record type is named as well as the state; the call above leaves it to be deduced.
    machine.StartState<ResultsProbe, ChallengeFinishedStateStateData>(
        std::make_shared<ChallengeFinishedStateStateData>(finish));
    ASSERT_TRUE(results.received);
    EXPECT_EQ(results.received->FinishPacket, finish);
}

} // namespace
} // namespace FlowTests
