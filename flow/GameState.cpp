/*
 * Ties a state to its machine and connection; a new connection goes to the state's own reference
 * and its subscription together, so neither lags behind.
 */
#include "flow/GameState.h"

#include "connection/ClientConnection.h"
#include "flow/GameStateMachine.h"

void GameState::Initialize(GameStateMachine* stateMachine, ClientConnection* clientConnection) {
    SetStateMachine(stateMachine);
    SetClientConnection(clientConnection);
}

void GameState::SetClientConnection(ClientConnection* value) {
    connection = value;
    subscription.SetConnection(value);
}

void GameState::SetStateMachine(GameStateMachine* value) {
    machine = value;
}
