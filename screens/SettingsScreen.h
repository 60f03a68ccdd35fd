#pragma once

#include "engine/ObjectRef.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "screens/GameScreenSingleton.h"
#include "support/HandlerList.h"

#include <functional>
#include <memory>
#include <string>

// The first screen: the player types a user name and connects. Driven by
// the settings state. Main loop only.
//
// Widgets (made by ScreenBuilder::BuildSettingsScreen under the canvas):
//   SettingsScreen                       this component, with the panel
//   SettingsScreen/NameInput             InputField: usernameField
//   SettingsScreen/ConfirmButton         Button: confirmButton -> Button_Confirm
//   SettingsScreen/ConnectionInfoText    Text: connectionInfoText
//   SettingsScreen/ErrorText             Text: errorText
class SettingsScreen : public GameScreenSingleton<SettingsScreen> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::InputField> usernameField;
    Engine::ObjectRef<Engine::UI::Button> confirmButton;
    Engine::ObjectRef<Engine::UI::Text> connectionInfoText;
    Engine::ObjectRef<Engine::UI::Text> errorText;
    std::shared_ptr<const Engine::AudioClip> errorAudio;
    std::string connectingText;
    std::string connectingFailedText;
    std::string versionOutOfDateText;

    // Makes the controls usable, keeps the callbacks, clears both labels and
    // shows the screen. onPlayerChangedUsername receives every edit of the
    // name, the stored name filled in at the start excepted.
    void Activate(std::function<void()> onPlayerConnectButton,
                  std::function<void(const std::string&)> onPlayerChangedUsername);

    void OnUsernameFieldValueChanged(const std::string& value);
    // Locks the controls until the state reactivates them, then connects.
    void Button_Confirm();
    void ShowConnectingText();
    void ShowConnectingFailedAndReactivate();
    // The controls stay locked: an outdated client cannot retry.
    void ShowVersionOutOfDateMessage();

protected:
    // Fills in the stored name before listening, so it is not an edit.
    void Start() override;

private:
    void SetControlsInteractable(bool isInteractable);
    void SetLabels(const std::string& connectionInfo, const std::string& error);

    std::function<void()> onPlayerConnectButtonCallback;
    std::function<void(const std::string&)> onPlayerChangedUsernameCallback;
};
