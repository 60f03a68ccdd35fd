#pragma once

#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Button.h"
#include "screens/GameScreenSingleton.h"

#include <functional>

// Over the AR view while the play area is placed on the floor: an
// instruction, a hint to point at the floor when no ground is found for a
// while, and a confirm button once the area lies on the ground. The AR
// placement reaches it through Instance() (ShowSurfaceHint); the scanning
// state through Activate, ShowConfirmButton and Deactivate. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildSelectAreaScreen):
//   SelectAreaScreen                          this component; a see-through panel
//   SelectAreaScreen/InstructionText          Text: the scene's instruction
//   SelectAreaScreen/SurfaceHint              surfaceHintContainer
//   SelectAreaScreen/SurfaceHint/HintText     Text: the scene's hint
//   SelectAreaScreen/ControlsButton/Label    Text: how to move; the button opens the help
//   SelectAreaScreen/ConfirmButton            Button: confirmButton -> Button_Confirm
//   SelectAreaScreen/ARUnavailable            arUnavailableContainer
//   SelectAreaScreen/ARUnavailable/InfoText   Text: the scene's sentence
//   SelectAreaScreen/ARUnavailable/BackButton Button -> Button_Back
class SelectAreaScreen : public GameScreenSingleton<SelectAreaScreen> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> surfaceHintContainer;
    Engine::ObjectRef<Engine::UI::Button> confirmButton;
    Engine::ObjectRef<Engine::GameObject> arUnavailableContainer;

    // Only the instruction shows. A confirm callback stored earlier is kept.
    void Activate();
    void ShowSurfaceHint();
    // The confirm button replaces the hint.
    void ShowConfirmButton(std::function<void()> onConfirmButtonPressed);
    void Button_Confirm();
    // The device cannot run AR: the sentence that says so and the way back
    // replace the hint and the confirm button.
    void ShowARUnavailable(std::function<void()> onBackButtonPressed);
    void Button_Back();
    // Hides hint and button, forgets the callback and, when this is the
    // active screen, leaves no screen active.
    void Deactivate();

private:
    void SetConfirmButtonShown(bool isShown);
    void SetSurfaceHintShown(bool isShown);
    void SetARUnavailableShown(bool isShown);

    std::function<void()> onConfirmButtonCallback;
    std::function<void()> onBackButtonCallback;
};
