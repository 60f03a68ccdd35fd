#pragma once

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "flow/GameState.h"
#include "flow/GameStateMachine.h"
#include "flow/GameStateWithData.h"
#include "flow/records/ScanningStateData.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FlowTests {

using Calls = std::vector<std::string>;

// Writes "Class.Enter", "Class.Run" and "Class.Exit" into a shared call list.
class RecordingState : public GameState {
public:
    explicit RecordingState(Calls& calls)
        : calls(calls) {}

    std::function<void()> onEnter;

    void Enter() override {
        calls.push_back(TypeName() + ".Enter");
        if (onEnter) {
            onEnter();
        }
    }
    void Run() override { calls.push_back(TypeName() + ".Run"); }
    void Exit() override { calls.push_back(TypeName() + ".Exit"); }

private:
    Calls& calls;
};

class StateA : public RecordingState {
    using RecordingState::RecordingState;
};
class StateB : public RecordingState {
    using RecordingState::RecordingState;
};
class StateC : public RecordingState {
    using RecordingState::RecordingState;
};
class SubStateA : public StateA {
    using StateA::StateA;
};
class MissingState : public RecordingState {
    using RecordingState::RecordingState;
};

// Nests its record type the way the game's states do.
class DataState : public GameStateWithData<ScanningStateData> {
public:
    using ScanningStateData = ::ScanningStateData;

    explicit DataState(Calls& calls)
        : calls(calls) {}

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<ScanningStateData> stateData) override {
        received = stateData;
        calls.push_back(stateData ? "DataState.Enter(" + std::to_string(stateData->AreaSize.x) + ")"
                                  : std::string("DataState.Enter(none)"));
    }
    void Exit() override { calls.push_back("DataState.Exit"); }

    std::shared_ptr<ScanningStateData> received;

private:
    Calls& calls;
};

// Puts the flow's log lines ("warning: ..." / "info: ...") into the same call
// list, so that their order against the state calls shows.
class CallLogSink : public Engine::LogSink {
public:
    explicit CallLogSink(Calls& calls)
        : calls(calls) {}
    void Write(const Engine::LogEntry& entry) override {
        if (entry.context.find("(ClientConnection)") != std::string::npos) {
            return;
        }
        calls.push_back(std::string(Engine::Debug::LevelName(entry.level)) + ": " + entry.text);
    }

private:
    Calls& calls;
};

// A scene with the object "Game": the machine, the states SubStateA, StateA,
// StateB, StateC and DataState in that order, and the client connection on
// the child "Game/Connection". Built (every Awake has run) but no frame yet.
class FlowFixture {
public:
    FlowFixture()
        : sink(std::make_shared<CallLogSink>(calls)) {
        scene.MakeCurrent();
        Engine::Debug::AddSink(sink);
        game = &scene.CreateGameObject("Game");
        machine = &game->AddComponent<GameStateMachine>();
        subA = &game->AddComponent<SubStateA>(calls);
        a = &game->AddComponent<StateA>(calls);
        b = &game->AddComponent<StateB>(calls);
        c = &game->AddComponent<StateC>(calls);
        data = &game->AddComponent<DataState>(calls);
        connection = &game->CreateChild("Connection").AddComponent<ClientConnection>();
    }
    ~FlowFixture() { Engine::Debug::RemoveSink(sink); }
    FlowFixture(const FlowFixture&) = delete;
    FlowFixture& operator=(const FlowFixture&) = delete;

    void Build() { scene.FinishBuilding(); }
    Calls Take() { return std::exchange(calls, {}); }

    Calls calls;
    std::shared_ptr<CallLogSink> sink;
    Engine::Scene scene;
    Engine::FrameLoop loop{scene, std::make_unique<Engine::VirtualTimeSource>(1.0 / 60.0)};
    Engine::GameObject* game{nullptr};
    GameStateMachine* machine{nullptr};
    SubStateA* subA{nullptr};
    StateA* a{nullptr};
    StateB* b{nullptr};
    StateC* c{nullptr};
    DataState* data{nullptr};
    ClientConnection* connection{nullptr};
};

} // namespace FlowTests
