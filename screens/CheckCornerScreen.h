#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"
#include "screens/GameScreenSingleton.h"

#include <functional>

// Over the AR view during the corner walk: how many of the area's four
// corners the phone has reached, and a cancel button that goes back to
// placing the area. The corner walk (ar/HitCornerAssignment) reaches it
// through Instance(): Activate when a walk starts, ShowProgress at each
// corner reached. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildCheckCornerScreen):
//   CheckCornerScreen                     this component; a see-through panel
//   CheckCornerScreen/InstructionText     Text: the scene's instruction
//   CheckCornerScreen/ProgressText        Text: progressText ("2/4 corners scanned")
//   CheckCornerScreen/ControlsButton/Label   Text: how to move; the button opens the help
//   CheckCornerScreen/CancelButton        Button -> Button_Cancel
class CheckCornerScreen : public GameScreenSingleton<CheckCornerScreen> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> progressText;

    // Starts at 0 corners.
    void Activate(std::function<void()> onCancelButtonPressed);
    // scannedCorners: corners reached so far, 0 … 4.
    void ShowProgress(int scannedCorners);
    void Button_Cancel();

private:
    std::function<void()> onCancelButtonCallback;
};
