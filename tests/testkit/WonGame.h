#pragma once

#include <filesystem>
#include <string>

namespace Testkit {

// What an autoplay client printed of the group game it played to the end.
struct WonGame {
    std::string Problem;    // empty when the output shows the won results
    std::string GroupName;  // as the waiting room showed it
    std::string Key;        // the one group key of the whole game
    std::string GroupTime;  // MM:SS.hh, the success version's
    std::string HighScores; // the high-score line, which lists the group with its time
};

// Reads a client's output: the won results are one group key throughout (a
// second one means the first group was lost), one group time as MM:SS.hh,
// "removed targets: G/G" for the group's goal G, and a high-score list
// that holds the group with that time. Problem says what is missing.
WonGame ReadWonGame(const std::filesystem::path& outputFile, int targetGoal = 12);

} // namespace Testkit
