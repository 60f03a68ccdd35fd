#pragma once

#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "flow/GameState.h"

#include <cstdint>
#include <utility>
#include <vector>

// Components of the AR play area and rig; the record only carries them.
class ChallengeMonitor;
class PlayerController;

// What a run is entered with: the area and player it runs on (weak handles),
// the targets in the order they are shown, relative to the play area, and
// the time limit.
class GameplayStateData : public GameState::StateData {
public:
    GameplayStateData(Engine::ObjectRef<ChallengeMonitor> area,
                      Engine::ObjectRef<PlayerController> player,
                      std::vector<Engine::Vector3> targets, float maxCompletionTime)
        : Challenge(std::move(area))
        , Player(std::move(player))
        , Targets(std::move(targets))
        , MaxCompletionTime(maxCompletionTime) {}

    std::int32_t TargetCount() const { return static_cast<std::int32_t>(Targets.size()); }

    Engine::ObjectRef<ChallengeMonitor> Challenge;
    Engine::ObjectRef<PlayerController> Player;
    std::vector<Engine::Vector3> Targets; // metres, in the play area's frame
    float MaxCompletionTime{0.0F};        // seconds
};
