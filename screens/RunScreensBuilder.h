#pragma once

#include "engine/GameObject.h"

class ARWarningScreen;
class CheckCornerScreen;
class ConfirmAreaScreen;
class CountdownPopUp;
class GameplayScreen;
class SelectAreaScreen;

// Builds the screens between the waiting room and the end of the own run,
// in the manner of ScreenBuilder (read its notes: build before the
// ScreenStateMachine is added; widget names are listed in each screen's
// header and stay stable). The select-area, corner and gameplay screens
// lie over the AR view: their panels are see-through and not interactable,
// so taps on them reach the view. The texts of the panels (warning,
// instruction, hint, question, success mark) are the scene's to set, at
// the paths the headers list. Main loop only.
class RunScreensBuilder {
public:
    RunScreensBuilder() = delete;

    static ARWarningScreen& BuildARWarningScreen(Engine::GameObject& parent);
    static SelectAreaScreen& BuildSelectAreaScreen(Engine::GameObject& parent);
    static CheckCornerScreen& BuildCheckCornerScreen(Engine::GameObject& parent);
    static ConfirmAreaScreen& BuildConfirmAreaScreen(Engine::GameObject& parent);
    // showSuccessDuration of its TargetProgressWidget is the scene's to set.
    static GameplayScreen& BuildGameplayScreen(Engine::GameObject& parent);
    // Not a screen: build it after the screens, so that it is drawn over them.
    static CountdownPopUp& BuildCountdownPopUp(Engine::GameObject& parent);
};
