/*
 * Takes a group key from the player and hands it, in capitals, to the callback given to Activate.
 * Button_Join locks the field, and Activate or ReactivateWithWarning unlocks it, so a failed join
 * has to come back through one of them.
 */
#include "screens/JoinGroupScreen.h"

#include "common/StringHelper.h"
#include "engine/JoinLink.h"
#include "group/Persistence.h"
#include "screens/InvokeCallback.h"

#include <utility>

void JoinGroupScreen::Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                               std::function<void()> onHomeButtonPressed) {
    onJoinButtonCallback = std::move(onConfirmButtonPressed);
    onHomeButtonCallback = std::move(onHomeButtonPressed);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
        // A join link the run was started from names the group to join.
        field->SetText(Engine::JoinLink::TakeStartKey().value_or(Persistence::GroupKey()));
    }
    GameScreen::Activate();
}

void JoinGroupScreen::ReactivateWithWarning(WarningOverlay::Warning warning,
                                            const std::optional<std::string>& reason) {
    WarningOverlay::Instance().ShowWarning(warning, reason);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
    }
}

void JoinGroupScreen::Button_Join() {
    std::string key;
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(false);
        key = Common::StringHelper::ToUpper(field->text());
    }
    // Stored before the callback runs, so the lobby can already read it back from Persistence.
    // Without a text field the key stays empty and is stored and passed on like that.
    Persistence::SetGroupKey(key);
    InvokeCallback(onJoinButtonCallback, key);
}

void JoinGroupScreen::Button_Home() {
    InvokeCallback(onHomeButtonCallback);
}

void JoinGroupScreen::Input_Changed() {
    WarningOverlay::Instance().Hide();
}
