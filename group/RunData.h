#pragma once

#include "common/SingletonComponent.h"

#include <cstdint>

// The parameters of the current group's runs, written by the lobby when the
// player continues from the game information screen and read by the later
// states through Instance(). Main loop only.
class RunData : public Common::SingletonComponent<RunData> {
public:
    std::uint16_t PlayerID{0};   // this client's identifier in the group
    std::uint16_t TargetGoal{0}; // flags the group has to remove
    float TimeLimit{0.0F};       // the group's time limit, seconds
};
