#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/EventDurationPacket.h"
#include "screens/GameScreenSingleton.h"
#include "screens/IGroupConnectionScreen.h"
#include "support/DateTime.h"

#include <functional>
#include <memory>
#include <string>

// A group name and a choice of events to create a group for. Driven by the
// lobby state. Main loop only.
//
// Widgets (made by ScreenBuilder::BuildCreateGroupScreen):
//   CreateGroupScreen                     this component, with the panel
//   CreateGroupScreen/GroupNameInput      InputField: textField -> Input_Changed
//   CreateGroupScreen/EventDropdown       Dropdown: eventDropDown
//   CreateGroupScreen/CreateButton        Button -> Button_Create
//   CreateGroupScreen/HomeButton          Button -> Button_Home
class CreateGroupScreen : public GameScreenSingleton<CreateGroupScreen>,
                          public IGroupConnectionScreen {
public:
    using EventDurationPacket = NorvanePacketLibrary::Packets::EventDurationPacket;
    using EventList = NorvanePacketLibrary::Packets::ListPtr<EventDurationPacket>;

    // Set in the scene.
    Engine::ObjectRef<Engine::UI::InputField> textField;
    Engine::ObjectRef<Engine::UI::Dropdown> eventDropDown;

    // Keeps the callbacks, unlocks the name field and shows the screen; the
    // typed name and the event choice stay as they were.
    void Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                  std::function<void()> onHomeButtonPressed) override;
    using IGroupConnectionScreen::ReactivateWithWarning;
    void ReactivateWithWarning(WarningOverlay::Warning warning,
                               const std::optional<std::string>& reason) override;

    // None until the lobby sets the list.
    const EventList& Events() const { return events; }
    // Rebuilds the dropdown: one "Active - <name>: <local start date>" or
    // "Replay - ..." option per event, the last active event selected (the
    // first option when none is active).
    void SetEvents(EventList value);
    // The event of the dropdown's selected option, or none.
    std::shared_ptr<EventDurationPacket> SelectedEvent() const;

    // Started and not yet ended at the current UTC time, both ends inclusive.
    static bool IsCurrentlyActive(const EventDurationPacket& eventDurationPacket);
    static bool IsCurrentlyActive(const EventDurationPacket& eventDurationPacket,
                                  const Support::DateTime& utcNow);

    // Locks the name field, then hands on the name exactly as typed.
    void Button_Create();
    void Button_Home();
    // Any edit hides the overlay's warning.
    void Input_Changed();

private:
    static std::string OptionText(const EventDurationPacket& event, bool isActive);

    std::function<void(const std::string&)> onCreateButtonCallback;
    std::function<void()> onHomeButtonCallback;
    EventList events;
};
