#pragma once

#include "engine/Component.h"

// Links the AR parts' screen operations (ar/ARScreens) to the scanning and
// run screens' single instances for as long as the component lives: the
// surface hint, the corner screen with its progress, and the gameplay
// screen's removal progress. Placed once in the game scene. Main loop only.
class ARScreenLinks : public Engine::Component {
protected:
    void Awake() override;
    void OnDestroy() override;
};
