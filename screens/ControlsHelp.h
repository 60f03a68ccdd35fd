#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

// How the player moves, told twice: in one line on the screens where moving
// is first needed (placing the area and walking its corners: controlLines),
// and in full in a help panel over every screen, opened and closed with the
// H key (F1 is the debug console's) or its close button. The texts follow
// the input the player has: the keyboard and mouse, the touch player's
// on-screen controls, or the phone's own camera walk. Main loop only.
//
// Widgets (made by ControlsHelp::Build):
//   ControlsHelp                              this component
//   ControlsHelp/Panel                        panel, shown while open
//   ControlsHelp/Panel/Card/TitleText         Text: the scene's title
//   ControlsHelp/Panel/Card/HelpText          Text: helpText
//   ControlsHelp/Panel/Card/CloseButton       Button -> Button_Close
class ControlsHelp : public Engine::Component {
public:
    enum class Input { Keyboard, Touch, PhoneCamera };

    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> panel;
    Engine::ObjectRef<Engine::UI::Text> helpText;
    std::vector<Engine::ObjectRef<Engine::UI::Text>> controlLines;
    Input defaultInput{Input::Keyboard}; // unless the platform chose one (SetInput)
    struct Texts {
        std::string Line; // one line, for the screens
        std::string Help; // in full, for the panel
    };
    Texts keyboardTexts;
    Texts touchTexts;
    Texts phoneCameraTexts;

    // Builds the help under parent (a canvas); build it last, over everything.
    static ControlsHelp& Build(Engine::GameObject& parent);

    // The platform's choice, for the whole program (the page chooses touch
    // where it offers the touch player).
    static void SetInput(std::optional<Input> input);
    Input CurrentInput() const;

    void Open();
    void Close();
    bool IsOpen() const;
    void Button_Close() { Close(); }

protected:
    void Start() override;
    void Update() override;

private:
    const Texts& CurrentTexts() const;
    void ShowTexts();

    std::optional<Input> shownInput;
};
