/*
 * Checks GameStateMachine by playing short scripts of transitions and queue calls on a FlowFixture
 * and comparing one ordered list of strings. The fixture's states and its log sink write into that
 * same list, so a row fixes how log lines fall between Exit and Enter calls, not just that they
 * happened. The table covers transitions, records and the queue without running a frame. The
 * separate tests after it cover gathering the states, running them per frame, destroying them, and
 * entering the first one through GameInitializer.
 */
#include "flow/GameStateMachine.h"

#include "FlowTestSupport.h"
#include "flow/GameInitializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace FlowTests {
namespace {

// Expected only in rows that switch on debug logging; the "info: " prefix comes from the sink, not
// from the machine.
constexpr const char* ENTERING_A = "info: Entering next state: StateA";
constexpr const char* ENTERING_B = "info: Entering next state: StateB";
// Stands in the list where the state's own Enter line would otherwise be.
constexpr const char* WITHOUT_DATA =
    "warning: Trying to access a StateWithData without giving the data! Aborting...";

// One script with its complete outcome. The list is compared as a whole, so an extra log line
// fails a row just as a missing call does.
struct MachineCase {
    const char* name;
    bool isDebugLogged;
    std::function<void(FlowFixture&)> act;
    Calls expected;         // state calls and log lines, in order
    std::string finalState; // CurrentStateName() afterwards
    // True means that the script left at least one entry in the queue.
    bool canContinueQueue;
};

class GameStateMachineCases : public ::testing::TestWithParam<MachineCase> {};

TEST_P(GameStateMachineCases, CallsLogAndState) {
    const MachineCase& row = GetParam();
    FlowFixture fixture;
    fixture.machine->debugLogStateTransitions = row.isDebugLogged;
    fixture.Build();
    // Drops whatever building logged, so that the expected list starts with the script.
    fixture.Take();

    row.act(fixture);

    EXPECT_EQ(fixture.Take(), row.expected);
    EXPECT_EQ(fixture.machine->CurrentStateName(), row.finalState);
    EXPECT_EQ(fixture.machine->CanContinueQueue(), row.canContinueQueue);
}

// The width comes back through DataState's std::to_string, so 2.0F appears in a row as "2.000000".
std::shared_ptr<ScanningStateData> Record(float width) {
    return std::make_shared<ScanningStateData>(Engine::Vector2{width, 1.0F});
}

// The exact-class row relies on the fixture adding SubStateA before StateA: a lookup that accepted
// subclasses would find SubStateA first and log "SubStateA.Enter".
const MachineCase MACHINE_CASES[] = {
    {"ReenteringTheCurrentStateExitsThenEnters",
     false,
     [](FlowFixture& f) {
         f.machine->StartState<StateA>();
         // Starting the current state again is a real transition, not a no-op.
         f.machine->StartState<StateA>();
     },
     {"StateA.Enter", "StateA.Exit", "StateA.Enter"},
     "StateA",
     false},
    {"UnknownClassLogsOnlyTheWarningAndKeepsTheState",
     true,
     [](FlowFixture& f) {
         f.machine->StartState<StateA>();
         // MissingState is not on the Game object. Debug logging is on, yet no "Entering" line is
         // expected for it, so the lookup has to fail before the machine logs or exits anything.
         f.machine->StartState<MissingState>();
     },
     {ENTERING_A, "StateA.Enter",
      "warning: Unknown state of type: MissingState, can't enter this state!"},
     "StateA",
     false},
    {"DebugLineComesBeforeThePreviousExit",
     true,
     [](FlowFixture& f) {
         f.machine->StartState<StateA>();
         f.machine->StartState<StateB>();
     },
     {ENTERING_A, "StateA.Enter", ENTERING_B, "StateA.Exit", "StateB.Enter"},
     "StateB",
     false},
    {"NoDebugLinesUnlessAsked",
     false,
     [](FlowFixture& f) { f.machine->StartState<StateB>(); },
     {"StateB.Enter"},
     "StateB",
     false},
    {"ExactClassIsMatchedNotTheFirstSubclass",
     false,
     [](FlowFixture& f) { f.machine->StartState<StateA>(); },
     {"StateA.Enter"},
     "StateA",
     false},
    {"StartStateClearsTheQueueWithoutRunningIt",
     false,
     [](FlowFixture& f) {
         f.machine->QueueState2<StateA>();
         f.machine->QueueState<DataState>(Record(2.0F));
         f.machine->StartState<StateC>();
         // The queue is already empty here; continuing it must do nothing, so neither StateA nor
         // DataState is entered.
         f.machine->ContinueQueue();
     },
     {"StateC.Enter"},
     "StateC",
     false},
    {"StartStateWithoutClearingKeepsTheQueue",
     false,
     [](FlowFixture& f) {
         f.machine->QueueState2<StateB>();
         // The false argument keeps the queue, which leaves StateB waiting.
         f.machine->StartState<StateA>(false);
     },
     {"StateA.Enter"},
     "StateA",
     true},
    {"StartStateAlsoDropsWhatTheNewStateQueued",
     false,
     [](FlowFixture& f) {
         // The entry is queued from inside Enter, while StartState is still under way. It is gone
         // afterwards, so the clearing has to come after the new state's Enter.
         f.a->onEnter = [&f] { f.machine->QueueState2<StateB>(); };
         f.machine->StartState<StateA>();
     },
     {"StateA.Enter"},
     "StateA",
     false},
    {"QueuedEntriesRunOnePerContinueOldestFirst",
     false,
     [](FlowFixture& f) {
         f.machine->QueueState2<StateA>();
         f.machine->QueueState2<StateB>();
         // These markers go into the same list as the state calls. Here the marker comes first,
         // which shows that queueing alone enters nothing.
         f.calls.push_back("queued");
         f.machine->ContinueQueue();
         f.calls.push_back(f.machine->CanContinueQueue() ? "more" : "empty");
         f.machine->ContinueQueue();
         f.calls.push_back(f.machine->CanContinueQueue() ? "more" : "empty");
         // A third call with two entries queued: nothing is left, so it adds no line.
         f.machine->ContinueQueue();
     },
     {"queued", "StateA.Enter", "more", "StateA.Exit", "StateB.Enter", "empty"},
     "StateB",
     false},
    {"ImmediateContinueRunsTheOldestEntry",
     false,
     [](FlowFixture& f) {
         f.machine->QueueState2<StateA>();
         // The true argument continues the queue at once, but from its front: with A and B queued,
         // A is entered and B stays.
         f.machine->QueueState2<StateB>(true);
     },
     {"StateA.Enter"},
     "StateA",
     true},
    {"QueueStateCapturesTheRecordWhenCalled",
     false,
     [](FlowFixture& f) {
         auto record = Record(2.0F);
         f.machine->QueueState<DataState, ScanningStateData>(record);
         // Only the local pointer moves to the 5.0 record; the queued entry still holds the 2.0
         // one.
         record = Record(5.0F);
         f.machine->ContinueQueue();
     },
     {"DataState.Enter(2.000000)"},
     "DataState",
     false},
    {"QueuedEntryThatClearsTheQueueIsSafe",
     false,
     [](FlowFixture& f) {
         // Clears the queue from inside the entry that is running. That entry must survive the
         // clearing, and StateA, queued behind it, must not be entered by the second continue.
         f.b->onEnter = [&f] { f.machine->ClearQueue(); };
         f.machine->QueueState2<StateB>();
         f.machine->QueueState2<StateA>();
         f.machine->ContinueQueue();
         f.machine->ContinueQueue();
     },
     {"StateB.Enter"},
     "StateB",
     false},
    {"WithDataStateEnteredWithoutDataBecomesCurrentAndWarns",
     false,
     [](FlowFixture& f) {
         f.machine->StartState<StateA>();
         // StateA is exited and DataState becomes current although its Enter with a record is not
         // called. The row with nullptr differs: passing no record on purpose does reach Enter.
         f.machine->EnterState<DataState>();
     },
     {"StateA.Enter", "StateA.Exit", WITHOUT_DATA},
     "DataState",
     false},
    {"WithDataStateGetsTheRecord",
     false,
     [](FlowFixture& f) { f.machine->StartState<DataState>(Record(3.5F)); },
     {"DataState.Enter(3.500000)"},
     "DataState",
     false},
    {"WithDataStateEnteredWithNoRecordOnPurpose",
     false,
     [](FlowFixture& f) { f.machine->StartState<DataState>(nullptr); },
     {"DataState.Enter(none)"},
     "DataState",
     false},
    {"EnterInsideEnterLeavesTheLaterStateCurrent",
     false,
     [](FlowFixture& f) {
         // StateA is already current when its Enter runs, so the nested start exits it. When the
         // outer call returns, it must not make StateA current again.
         f.a->onEnter = [&f] { f.machine->StartState<StateB>(); };
         f.machine->StartState<StateA>();
     },
     {"StateA.Enter", "StateA.Exit", "StateB.Enter"},
     "StateB",
     false},
};

// The row names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, GameStateMachineCases, ::testing::ValuesIn(MACHINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameStateMachineTest, CreationGathersStatesInOrderAndHandsThemMachineAndConnection) {
    FlowFixture fixture;
    fixture.Build();
    // The order in which the fixture adds the components; subclasses are listed in their own
    // right.
    const std::vector<GameState*> expected{fixture.subA, fixture.a, fixture.b, fixture.c,
                                           fixture.data};
    EXPECT_EQ(fixture.machine->GameStates(), expected);
    for (GameState* state : expected) {
        EXPECT_EQ(state->stateMachine(), fixture.machine);
        // The connection sits on a child object, so the search has to reach below Game.
        EXPECT_EQ(state->clientConnection(), fixture.connection);
    }
    EXPECT_EQ(fixture.machine->CurrentState(), nullptr);
    EXPECT_EQ(fixture.machine->CurrentStateName(), "");
}

TEST(GameStateMachineTest, StateIsActiveMatchesTheExactClassOnly) {
    FlowFixture fixture;
    fixture.Build();
    EXPECT_FALSE(fixture.machine->StateIsActive<StateA>());
    EXPECT_FALSE(fixture.machine->StateIsActive<SubStateA>());

    fixture.machine->StartState<SubStateA>();
    // A current subclass does not count as its base, and GameState itself does not match either.
    EXPECT_FALSE(fixture.machine->StateIsActive<StateA>());
    EXPECT_TRUE(fixture.machine->StateIsActive<SubStateA>());
    EXPECT_FALSE(fixture.machine->StateIsActive<GameState>());
}

TEST(GameStateMachineTest, RunsTheCurrentStateEveryFrameAndNothingBeforeTheFirstEntry) {
    FlowFixture fixture;
    fixture.Build();
    fixture.loop.RunFrame();
    EXPECT_EQ(fixture.Take(), Calls{});

    fixture.machine->StartState<StateB>();
    fixture.loop.RunFrame();
    fixture.loop.RunFrame();
    EXPECT_EQ(fixture.Take(), (Calls{"StateB.Enter", "StateB.Run", "StateB.Run"}));
}

TEST(GameStateMachineTest, DestroyedCurrentStateIsNoLongerRunNorExited) {
    FlowFixture fixture;
    fixture.Build();
    fixture.machine->StartState<StateA>();
    fixture.scene.Destroy(*fixture.a);
    fixture.loop.RunFrame(); // StateA runs in this frame and is freed at its end
    // Discards the Enter and Run lines from before the destruction.
    fixture.Take();

    fixture.loop.RunFrame();
    // No "StateA.Exit" may come first: the machine has to forget the freed state instead of
    // calling it. The next start shows that it has left the list of known states too.
    fixture.machine->StartState<StateB>();
    EXPECT_EQ(fixture.Take(), Calls{"StateB.Enter"});
    fixture.machine->StartState<StateA>();
    EXPECT_EQ(fixture.Take(),
              Calls{"warning: Unknown state of type: StateA, can't enter this state!"});
}

TEST(GameStateMachineTest, MissingConnectionIsReported) {
    Calls calls;
    auto sink = std::make_shared<CallLogSink>(calls);
    Engine::Debug::AddSink(sink);
    {
        // The scene ends before the sink is removed, so the count of one also covers anything
        // logged while it is torn down.
        Engine::Scene scene;
        Engine::GameObject& game = scene.CreateGameObject("Game");
        game.AddComponent<GameStateMachine>();
        StateA& state = game.AddComponent<StateA>(calls);
        scene.FinishBuilding();
        EXPECT_EQ(state.clientConnection(), nullptr);
    }
    Engine::Debug::RemoveSink(sink);
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_NE(calls[0].find("warning: GameStateMachine found no ClientConnection"),
              std::string::npos);
}

TEST(GameInitializerTest, FirstFrameAlreadyRunsTheFirstState) {
    FlowFixture fixture;
    auto& initializer = fixture.game->AddComponent<GameInitializer>();
    initializer.SetFirstState<StateC>();
    fixture.Build();
    EXPECT_EQ(fixture.machine->CurrentState(), nullptr); // creation enters nothing

    // The initializer was added after the machine, yet StateC runs in this same frame, so the
    // entry has to come before the machine's first Run.
    fixture.loop.RunFrame();
    EXPECT_EQ(initializer.StateMachine(), fixture.machine);
    EXPECT_EQ(fixture.Take(), (Calls{"StateC.Enter", "StateC.Run"}));
}

TEST(GameInitializerTest, WithoutAFirstStateWarnsAndEntersNothing) {
    FlowFixture fixture;
    fixture.game->AddComponent<GameInitializer>();
    fixture.Build();
    fixture.loop.RunFrame();
    // The machine also gets its turn in this frame and must cope with having no current state.
    EXPECT_EQ(fixture.Take(), Calls{"warning: GameInitializer has no first state to enter"});
    EXPECT_EQ(fixture.machine->CurrentState(), nullptr);
}

} // namespace
} // namespace FlowTests
