#pragma once

#include <optional>
#include <string>

namespace Autoplay {

// What a bot is asked to do, from the command line.
struct AutoplayOptions {
    std::string Name;                      // the user name it types on the settings screen
    std::optional<std::string> GroupKey;   // join this group (with or without "#")
    std::optional<std::string> CreateName; // or create a group of this name
    bool isStaying{false};                 // keep running on the results instead of quitting
    int WaitForMembers{1};                 // press scan once the room shows this many (1 … 4)
    float TimeLimit{3600.0f};              // seconds of game time before the bot gives up
};

// How a bot's game ended; read by the program after the scene has quit.
struct AutoplayOutcome {
    bool hasFinished{false};            // the results were shown and printed
    std::optional<std::string> Failure; // why the bot gave up
};

} // namespace Autoplay
