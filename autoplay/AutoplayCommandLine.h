#pragma once

#include "autoplay/AutoplayOptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace Engine {
class Scene;
}

namespace Autoplay {

// The client's autoplay options: `--autoplay [--group-key KEY | --create
// NAME] [--stay] [--name NAME] [--wait-for N] [--time-limit SECONDS]`.
// Registers them on the program's command line, checks them after parsing,
// adds the bot to the scene it builds and turns the bot's outcome into the
// program's exit status. Main loop only.
class AutoplayCommandLine {
public:
    explicit AutoplayCommandLine(CLI::App& app);

    bool IsEnabled() const;
    // After parsing: what is wrong with the options, or none.
    std::optional<std::string> Check(std::string_view sceneName, bool hasAutomation) const;
    // The scene builder, followed by the bot when autoplay is on. The bot's
    // stored settings are kept in memory only, so that a bot never changes a
    // player's own settings and several bots share no file.
    std::function<void(Engine::Scene&)> Wrap(std::function<void(Engine::Scene&)> builder) const;
    // 0 unless autoplay is on and the bot did not reach the results.
    int ExitCode() const;

private:
    AutoplayOptions Options() const;

    CLI::Option* enabledOption{nullptr};
    CLI::Option* groupKeyOption{nullptr};
    CLI::Option* createOption{nullptr};
    bool isEnabled{false};
    std::string groupKey;
    std::string createName;
    std::string name;
    bool isStaying{false};
    int waitForMembers{1};
    float timeLimit{AutoplayOptions{}.TimeLimit};
    std::shared_ptr<AutoplayOutcome> outcome{std::make_shared<AutoplayOutcome>()};
};

} // namespace Autoplay
