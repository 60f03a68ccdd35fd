/*
 * Runs the form for creating a group: it turns the event list into dropdown options, maps the
 * chosen option back to its event, and hands the typed name to the caller. Option and event share
 * the same index, which SetEvents and SelectedEvent both rely on. The name field is locked from
 * the create press until a warning or a new activation unlocks it.
 */
#include "screens/CreateGroupScreen.h"

#include "engine/Culture.h"
#include "screens/InvokeCallback.h"

#include <utility>
#include <vector>

void CreateGroupScreen::Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                                 std::function<void()> onHomeButtonPressed) {
    onCreateButtonCallback = std::move(onConfirmButtonPressed);
    onHomeButtonCallback = std::move(onHomeButtonPressed);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
    }
    GameScreen::Activate();
}

void CreateGroupScreen::ReactivateWithWarning(WarningOverlay::Warning warning,
                                              const std::optional<std::string>& reason) {
    // The screen itself is not activated again; only the warning appears and the field locked by
    // Button_Create opens for another try.
    WarningOverlay::Instance().ShowWarning(warning, reason);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
    }
}

void CreateGroupScreen::SetEvents(EventList value) {
    events = std::move(value);
    int selectedIndex = 0;
    std::vector<std::string> options;
    if (events != nullptr) {
        // One clock reading for the whole list, so that it is judged at one instant.
        const Support::DateTime now = Support::DateTime::UtcNow();
        options.reserve(events->size());
        for (std::size_t i = 0; i < events->size(); ++i) {
            const std::shared_ptr<EventDurationPacket>& event = (*events)[i];
            if (event == nullptr) {
                // An empty option holds the place of a null event; skipping it would shift the
                // later options onto the wrong events.
                options.emplace_back();
                continue;
            }
            const bool isActive = IsCurrentlyActive(*event, now);
            options.push_back(OptionText(*event, isActive));
            if (isActive) {
                // No break, so a later active event wins: with events 1 and 2 active out of 0 to
                // 2, index 2 is selected.
                selectedIndex = static_cast<int>(i);
            }
        }
    }
    if (Engine::UI::Dropdown* dropdown = eventDropDown.Get()) {
        dropdown->SetOptions(std::move(options));
        dropdown->SetValue(selectedIndex);
    }
}

std::shared_ptr<CreateGroupScreen::EventDurationPacket> CreateGroupScreen::SelectedEvent() const {
    const Engine::UI::Dropdown* dropdown = eventDropDown.Get();
    if (events == nullptr || dropdown == nullptr) {
        return nullptr;
    }
    const int index = dropdown->value();
    if (index < 0 || static_cast<std::size_t>(index) >= events->size()) {
        return nullptr;
    }
    // May be nullptr too, when the option stands for a null event.
    return (*events)[static_cast<std::size_t>(index)];
}

bool CreateGroupScreen::IsCurrentlyActive(const EventDurationPacket& eventDurationPacket) {
    return IsCurrentlyActive(eventDurationPacket, Support::DateTime::UtcNow());
}

bool CreateGroupScreen::IsCurrentlyActive(const EventDurationPacket& eventDurationPacket,
                                          const Support::DateTime& utcNow) {
    return eventDurationPacket.StartTime <= utcNow && eventDurationPacket.EndTime >= utcNow;
}

void CreateGroupScreen::Button_Create() {
    std::string name;
    if (Engine::UI::InputField* field = textField.Get()) {
        // Locked before the callback runs: one that answers at once with ReactivateWithWarning
        // would otherwise have its unlocking undone.
        field->SetInteractable(false);
        name = field->text();
    }
    InvokeCallback(onCreateButtonCallback, name);
}

void CreateGroupScreen::Button_Home() {
    InvokeCallback(onHomeButtonCallback);
}

void CreateGroupScreen::Input_Changed() {
    WarningOverlay::Instance().Hide();
}

// The date is the local one: a start at 23:30 UTC shows the next day's date where local time is an
// hour ahead.
std::string CreateGroupScreen::OptionText(const EventDurationPacket& event, bool isActive) {
    return std::string(isActive ? "Active" : "Replay") + " - " +
           event.Name.value_or(std::string()) + ": " +
           Engine::Culture::Current().FormatShortDate(event.StartTime.ToLocalTime());
}
