/*
 * Judges a finished game by the lines that one autoplay client wrote to its output file. The
 * checks run in order over the group key, the group time, the removed targets and the high scores,
 * and a failed one adds to Problem instead of stopping the rest. Problem therefore stays empty
 * only when every check passed.
 */
#include "testkit/WonGame.h"

#include "testkit/Files.h"

#include <regex>
#include <vector>

namespace Testkit {

WonGame ReadWonGame(const std::filesystem::path& outputFile, int targetGoal) {
    WonGame game;
    const auto problem = [&](std::string text) {
        game.Problem += (game.Problem.empty() ? "" : "; ") + text;
    };
    // "group \"NAME\" key KEY", once per key the waiting room showed.
    const std::vector<std::string> groups = LinesStartingWith(outputFile, "autoplay: group \"");
    for (const std::string& line : groups) {
        // Searched from the end, so a group name with the same text in it stays whole: G" key 12
        // gives the name G and the key 12.
        const auto at = line.rfind("\" key ");
        if (at == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(at + 6);
        if (game.Key.empty()) {
            game.Key = key;
            game.GroupName = line.substr(0, at);
        } else if (key != game.Key) {
            problem("a second group " + key + " after " + game.Key);
        }
    }
    if (game.Key.empty()) {
        problem("no group key");
    }
    const auto times = LinesStartingWith(outputFile, "autoplay: group time: ");
    // The size is tested first, so times[0] is only read when it exists.
    if (times.size() != 1 || !std::regex_match(times[0], std::regex{R"(\d\d:\d\d\.\d\d)"})) {
        problem(std::to_string(times.size()) + " group times" +
                (times.empty() ? std::string() : ", the first \"" + times[0] + "\""));
    } else {
        game.GroupTime = times[0];
    }
    const std::string goal = std::to_string(targetGoal);
    const auto removed = LinesStartingWith(outputFile, "autoplay: removed targets: ");
    // Exactly one line has to match: for a goal of 5 that is "5/5", and a repeated line fails too.
    if (removed != std::vector<std::string>{goal + "/" + goal}) {
        problem("removed targets " + (removed.empty() ? std::string("none") : removed[0]) +
                " instead of " + goal + "/" + goal);
    }
    const auto scores = LinesStartingWith(outputFile, "autoplay: high scores: ");
    if (scores.size() != 1) {
        problem(std::to_string(scores.size()) + " high-score lines");
    } else {
        game.HighScores = scores[0];
        // The same time to the hundredth, as the results show every time.
        const std::string entry = " " + game.GroupName + " " + game.GroupTime;
        // Without a valid group time there is nothing to look for, and that problem is already
        // noted.
        if (!game.GroupTime.empty() && scores[0].find(entry) == std::string::npos) {
            problem("the high scores lack" + entry + " (" + scores[0] + ")");
        }
    }
    return game;
}

} // namespace Testkit
