#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/InputField.h"
#include "screens/GameScreenSingleton.h"
#include "screens/IGroupConnectionScreen.h"

#include <functional>
#include <string>

// A group key to join a group by. Driven by the lobby state. Main loop only.
//
// Widgets (made by ScreenBuilder::BuildJoinGroupScreen):
//   JoinGroupScreen                     this component, with the panel
//   JoinGroupScreen/GroupKeyInput       InputField: textField -> Input_Changed
//   JoinGroupScreen/JoinButton          Button -> Button_Join
//   JoinGroupScreen/HomeButton          Button -> Button_Home
class JoinGroupScreen : public GameScreenSingleton<JoinGroupScreen>, public IGroupConnectionScreen {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::InputField> textField;

    // Keeps the callbacks, unlocks the key field, fills in the last key used
    // and shows the screen.
    void Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                  std::function<void()> onHomeButtonPressed) override;
    using IGroupConnectionScreen::ReactivateWithWarning;
    void ReactivateWithWarning(WarningOverlay::Warning warning,
                               const std::optional<std::string>& reason) override;

    // Locks the key field, stores the key in capitals as the last key used
    // and hands it on ("#ab12" -> "#AB12"; the lobby drops the "#").
    void Button_Join();
    void Button_Home();
    // Any edit hides the overlay's warning.
    void Input_Changed();

private:
    std::function<void(const std::string&)> onJoinButtonCallback;
    std::function<void()> onHomeButtonCallback;
};
