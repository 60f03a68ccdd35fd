#pragma once

#include "screens/WarningOverlay.h"

#include <functional>
#include <optional>
#include <string>

// What the lobby state needs of the join and the create screen, so that it
// can keep whichever the player opened last and treat both alike.
class IGroupConnectionScreen {
public:
    virtual ~IGroupConnectionScreen() = default;

    // onConfirmButtonPressed receives the typed group name or key.
    virtual void Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                          std::function<void()> onHomeButtonPressed) = 0;
    // Shows the warning on the overlay and makes the input usable again;
    // the server's reason, if it gave one, goes under a generic warning.
    void ReactivateWithWarning(WarningOverlay::Warning warning) {
        ReactivateWithWarning(warning, std::nullopt);
    }
    virtual void ReactivateWithWarning(WarningOverlay::Warning warning,
                                       const std::optional<std::string>& reason) = 0;

protected:
    IGroupConnectionScreen() = default;
    IGroupConnectionScreen(const IGroupConnectionScreen&) = default;
    IGroupConnectionScreen& operator=(const IGroupConnectionScreen&) = default;
};
