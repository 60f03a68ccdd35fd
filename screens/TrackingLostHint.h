#pragma once

#include "common/SingletonComponent.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"

// The short hint over the AR view while the phone has lost tracking in the
// corner walk or a run; the AR parts show and hide it (through ARScreens).
// Not a screen: it lies over whatever screen is active, and only its
// visuals are shown and hidden. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildTrackingLostHint):
//   TrackingLostHint                          this component
//   TrackingLostHint/Visuals                  visualsContainer
//   TrackingLostHint/Visuals/HintText         Text: the scene's hint
class TrackingLostHint : public Common::SingletonComponent<TrackingLostHint> {
public:
    Engine::ObjectRef<Engine::GameObject> visualsContainer; // set in the scene

    void Show(bool isShown);
    bool IsShown() const;
};
