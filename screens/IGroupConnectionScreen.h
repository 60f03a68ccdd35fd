#pragma once

#include "screens/WarningOverlay.h"

#include <functional>
#include <string>

// What the lobby state needs of the join and the create screen, so that it
// can keep whichever the player opened last and treat both alike.
class IGroupConnectionScreen {
public:
    virtual ~IGroupConnectionScreen() = default;

    // onConfirmButtonPressed receives the typed group name or key.
    virtual void Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                          std::function<void()> onHomeButtonPressed) = 0;
    // Shows the warning on the overlay and makes the input usable again.
    virtual void ReactivateWithWarning(WarningOverlay::Warning warning) = 0;

protected:
    IGroupConnectionScreen() = default;
    IGroupConnectionScreen(const IGroupConnectionScreen&) = default;
    IGroupConnectionScreen& operator=(const IGroupConnectionScreen&) = default;
};
