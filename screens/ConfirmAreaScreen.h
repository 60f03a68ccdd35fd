#pragma once

#include "screens/GameScreenSingleton.h"

#include <functional>

// Shown when all four corners are reached: the player confirms the play
// area, or cancels and places it again. Its texts come from the scene.
// Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildConfirmAreaScreen):
//   ConfirmAreaScreen                   this component, with the panel
//   ConfirmAreaScreen/InfoText          Text: the scene's question
//   ConfirmAreaScreen/ConfirmButton     Button -> Button_Confirm
//   ConfirmAreaScreen/CancelButton      Button -> Button_Cancel
class ConfirmAreaScreen : public GameScreenSingleton<ConfirmAreaScreen> {
public:
    void Activate(std::function<void()> onConfirmButton, std::function<void()> onCancelButton);
    void Button_Confirm();
    void Button_Cancel();

private:
    std::function<void()> onConfirmButtonCallback;
    std::function<void()> onCancelButtonCallback;
};
