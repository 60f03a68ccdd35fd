/*
 * Runs the name form as a cycle: Activate unlocks the controls and stores two callbacks, an edit
 * of the name goes to one of them, and a press of the confirm button locks the controls and calls
 * the other. The outcome comes back through the Show methods: a failed connection unlocks the
 * controls, an outdated version leaves them as they are. Widgets that are gone are skipped.
 */
#include "screens/SettingsScreen.h"

#include "common/Audio.h"
#include "engine/ui/WidgetEvents.h"
#include "group/Persistence.h"
#include "screens/InvokeCallback.h"

#include <utility>

void SettingsScreen::Activate(std::function<void()> onPlayerConnectButton,
                              std::function<void(const std::string&)> onPlayerChangedUsername) {
    SetControlsInteractable(true);
    onPlayerConnectButtonCallback = std::move(onPlayerConnectButton);
    onPlayerChangedUsernameCallback = std::move(onPlayerChangedUsername);
    SetLabels({}, {});
    GameScreen::Activate();
}

void SettingsScreen::Start() {
    Engine::UI::InputField* field = usernameField.Get();
    if (field == nullptr) {
        return;
    }
    field->SetText(Persistence::Username());
    Engine::UI::Bind(field->onValueChanged, *this, &SettingsScreen::OnUsernameFieldValueChanged);
}

// Messages of the previous attempt are cleared first, so a label the callback sets stays visible.
void SettingsScreen::OnUsernameFieldValueChanged(const std::string& value) {
    SetLabels({}, {});
    InvokeCallback(onPlayerChangedUsernameCallback, value);
    if (Engine::UI::Button* button = confirmButton.Get()) {
        button->SetInteractable(true);
    }
}

void SettingsScreen::Button_Confirm() {
    // Locked before the callback runs: if that reports a failure at once, the unlocking in
    // ShowConnectingFailedAndReactivate must come last.
    SetControlsInteractable(false);
    InvokeCallback(onPlayerConnectButtonCallback);
}

void SettingsScreen::ShowConnectingText() {
    if (Engine::UI::Text* label = connectionInfoText.Get()) {
        label->SetText(connectingText);
    }
}

void SettingsScreen::ShowConnectingFailedAndReactivate() {
    Common::Audio::Instance().Play(errorAudio, 1.0F);
    // The empty first argument also removes the connecting text.
    SetLabels({}, connectingFailedText);
    SetControlsInteractable(true);
}

void SettingsScreen::ShowVersionOutOfDateMessage() {
    Common::Audio::Instance().Play(errorAudio, 1.0F);
    SetLabels({}, versionOutOfDateText);
}

void SettingsScreen::SetControlsInteractable(bool isInteractable) {
    if (Engine::UI::InputField* field = usernameField.Get()) {
        field->SetInteractable(isInteractable);
    }
    if (Engine::UI::Button* button = confirmButton.Get()) {
        button->SetInteractable(isInteractable);
    }
}

void SettingsScreen::SetLabels(const std::string& connectionInfo, const std::string& error) {
    if (Engine::UI::Text* label = connectionInfoText.Get()) {
        label->SetText(connectionInfo);
    }
    if (Engine::UI::Text* label = errorText.Get()) {
        label->SetText(error);
    }
}
