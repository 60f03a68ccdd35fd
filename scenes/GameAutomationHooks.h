#pragma once

#include "engine/Component.h"

// Tells the automation which screen is active ("screen": the screen's class
// name) and which state of the game flow is current ("state"), for as long
// as the component lives. Placed on the state machine's object. Main loop
// only.
class GameAutomationHooks : public Engine::Component {
protected:
    void Awake() override;
    void OnDestroy() override;
};
