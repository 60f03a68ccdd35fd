#pragma once

#include "connection/ConnectionSubscription.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

class ClientConnection;
class GameStateMachine;

// The base of every state of the game flow: a component on the machine's
// object. The machine calls Initialize when it is created (before any
// Start), then Enter when the state becomes current, Run every frame while it
// is current, and Exit when another entry replaces it (itself included).
// Main loop only.
class GameState : public Engine::Component {
public:
    // The base of the records a state can be entered with. Records are shared
    // (std::shared_ptr): made by the state that requests the transition, kept
    // by the entered state as long as it needs them.
    class StateData {
    public:
        virtual ~StateData() = default;

    protected:
        StateData() = default;
        StateData(const StateData&) = default;
        StateData& operator=(const StateData&) = default;
    };

    virtual void Enter() = 0;
    virtual void Run() {}
    virtual void Exit() {}

    void Initialize(GameStateMachine* stateMachine, ClientConnection* connection);

    // nullptr until Initialize, or when the scene has none (or it was destroyed).
    ClientConnection* clientConnection() const { return connection.Get(); }
    void SetClientConnection(ClientConnection* value);
    GameStateMachine* stateMachine() const { return machine.Get(); }
    void SetStateMachine(GameStateMachine* value);

    // What the state hears from the connection (and the group) while it is
    // current, and the requests it keeps pending: the machine clears it
    // right after Exit, so nothing a state subscribed to outlives its turn.
    ConnectionSubscription& Subscription() { return subscription; }

protected:
    // A state destroyed while current hears nothing more either.
    void OnDestroy() override { subscription.Clear(); }

private:
    Engine::ObjectRef<ClientConnection> connection;
    Engine::ObjectRef<GameStateMachine> machine;
    ConnectionSubscription subscription{*this};
};
