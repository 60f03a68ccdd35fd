#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

#include <vector>

class ChallengeInitializer;
class PlayerController;

// A development stand for the AR part without a server: fixed target
// positions (area-relative, as a run's) and the rig's placer and pose chooser.
// It does nothing by itself; nothing in the game calls its handlers.
class TesmarGameManager : public Engine::Component {
public:
    std::vector<Engine::Vector3> testTargetPositions;      // set by the template
    Engine::ObjectRef<ChallengeInitializer> challengeArea; // the rig's placer
    Engine::ObjectRef<PlayerController> player;            // the rig's pose chooser

protected:
    void Start() override {}

private:
    friend class TesmarGameManagerProbe; // the tests' view of the handlers

    void OnScanningCompleted();
    void OnChallengeCompleted();
};
