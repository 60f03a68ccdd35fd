/*
 * Turns a warning value into one of the configured texts, puts it on a label and plays a sound
 * with it. Awake leaves the label disabled, ShowWarning enables and fills it, and Hide disables it
 * again. Without a label the sound still plays and an unknown value is still logged.
 */
#include "screens/WarningOverlay.h"

#include "common/Audio.h"
#include "engine/Debug.h"
#include "engine/ui/RichText.h"
#include "support/ShownText.h"

#include <string>

void WarningOverlay::Awake() {
    SingletonComponent<WarningOverlay>::Awake();
    if (!IsRegisteredInstance()) {
        return;
    }
    if (Engine::UI::Text* label = warningText.Get()) {
        label->SetEnabled(false);
    }
}

void WarningOverlay::ShowWarning(Warning warning) {
    ShowWarning(warning, std::nullopt);
}

void WarningOverlay::ShowWarning(Warning warning, const std::optional<std::string>& reason) {
    Engine::UI::Text* label = warningText.Get();
    if (label != nullptr) {
        label->SetEnabled(true);
    }
    Common::Audio::Instance().Play(warningAudio, 1.0F);

    // Stays null when no case matches, which is how a number outside the enum is noticed after the
    // switch.
    const std::string* text = nullptr;
    switch (warning) {
    case Warning::NoConnection:
        text = &noConnectionWarning;
        break;
    case Warning::InvalidGroupKey:
        text = &invalidGroupKeyWarning;
        break;
    case Warning::DuplicateGroupName:
        text = &duplicateGroupNameWarning;
        break;
    case Warning::NoSelectedEvent:
        text = &noSelectedEventWarning;
        break;
    case Warning::GroupIsFull:
        text = &groupIsFullWarning;
        break;
    case Warning::Other:
        text = &somethingWentWrongWarning;
        break;
    case Warning::GroupLost:
        text = &groupLostWarning;
        break;
    }
    if (text == nullptr) {
        Engine::Debug::LogWarning(
            "Unknown warning type: " + std::to_string(static_cast<std::int32_t>(warning)), this);
        text = &somethingWentWrongWarning;
    }
    if (label == nullptr) {
        return;
    }
    // Compares addresses, not contents, so an unknown value that fell back to this text also
    // counts as generic and may carry a reason.
    const bool isGeneric = text == &somethingWentWrongWarning;
    if (isGeneric && reason && !reason->empty()) {
        // The length limit is applied before escaping, so characters added by Escape don't count
        // towards it.
        label->SetText(
            *text + "\n" +
            Engine::RichText::Escape(Support::ShownText(*reason, MAX_REASON_CHARACTERS)));
    } else {
        label->SetText(*text);
    }
}

void WarningOverlay::Hide() {
    if (Engine::UI::Text* label = warningText.Get()) {
        label->SetEnabled(false);
    }
}
