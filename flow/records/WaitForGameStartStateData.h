#pragma once

#include "engine/ObjectRef.h"
#include "flow/GameState.h"

#include <utility>

// Components of the AR play area and rig; the record only carries them.
class ChallengeMonitor;
class PlayerController;

// What the wait for a run's start is entered with after scanning: the placed
// area and the rig's player. Weak handles: they read empty once the
// component is destroyed.
class WaitForGameStartStateData : public GameState::StateData {
public:
    WaitForGameStartStateData(Engine::ObjectRef<::ChallengeMonitor> challengeArea,
                              Engine::ObjectRef<::PlayerController> playerController)
        : ChallengeArea(std::move(challengeArea))
        , PlayerController(std::move(playerController)) {}

    Engine::ObjectRef<::ChallengeMonitor> ChallengeArea;
    Engine::ObjectRef<::PlayerController> PlayerController;
};
