#pragma once

#include "group/PlayerData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

// The waiting room as the group connection keeps it current. The screen
// itself lives in the screens library, above this one, so it registers a
// locator here when its screen manager initialises it; the group connection
// reaches it only through Find(). Main loop only.
class IWaitingRoomScreen {
public:
    using Locator = std::function<IWaitingRoomScreen*()>;

    // Rebuilds every member row, in the given order.
    virtual void UpdateGroup(std::span<const std::shared_ptr<PlayerData>> playerData) = 0;
    // Refreshes one member's row; runTimeLimit (seconds) starts its countdown
    // when the member is running, 0 shows its last run instead.
    virtual void UpdatePlayerVisuals(const PlayerData& playerData, float runTimeLimit) = 0;
    // The group's flags and remaining time (seconds); a non-positive value
    // leaves its label as it is.
    virtual void UpdateProgressVisuals(std::int32_t removedTargets, float remainingTime) = 0;

    // The registered waiting room, or nullptr after a warning line (no
    // waiting room was ever registered, or the locator found none).
    static IWaitingRoomScreen* Find();
    // Replaces the locator; an empty one forgets it.
    static void SetLocator(Locator value) { locator = std::move(value); }

protected:
    IWaitingRoomScreen() = default;
    ~IWaitingRoomScreen() = default;
    IWaitingRoomScreen(const IWaitingRoomScreen&) = default;
    IWaitingRoomScreen& operator=(const IWaitingRoomScreen&) = default;

private:
    static inline Locator locator;
};
