/*
 * Binds each autoplay flag to a member that CLI11 fills during the parse, so this object must stay
 * at one address until parsing is done. Check, Options, Wrap and ExitCode read those members and
 * give real answers only after it. Wrap copies the options into the builder it returns but shares
 * outcome with the bot, and ExitCode reads that same outcome once the scene has ended.
 */
#include "autoplay/AutoplayCommandLine.h"

#include "autoplay/AutoplayBot.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <unistd.h>

namespace Autoplay {

// The order of registration matters: enabledOption must exist before the others name it in
// needs(), and groupKeyOption before createOption excludes it. The app owns the option objects, so
// it must outlive later calls that use these pointers.
AutoplayCommandLine::AutoplayCommandLine(CLI::App& app) {
    enabledOption = app.add_flag("--autoplay", isEnabled,
                                 "Play the game by itself (a bot), headless; "
                                 "exits 0 once it has printed the results");
    groupKeyOption =
        app.add_option("--group-key", groupKey, "With --autoplay: join the group with this key")
            ->needs(enabledOption);
    createOption = app.add_option("--create", createName,
                                  "With --autoplay: create a group of this name for the "
                                  "current event (the default: \"<name>'s group\")")
                       ->needs(enabledOption)
                       ->excludes(groupKeyOption);
    app.add_flag("--stay", isStaying, "With --autoplay: stay on the results instead of quitting")
        ->needs(enabledOption);
    app.add_option("--name", name, "With --autoplay: the player's name (default: Bot <pid>)")
        ->needs(enabledOption);
    app.add_option("--wait-for", waitForMembers,
                   "With --autoplay: scan once the group has this many players")
        ->check(CLI::Range(1, 4))
        ->needs(enabledOption)
        ->capture_default_str();
    app.add_option("--time-limit", timeLimit,
                   "With --autoplay: seconds of game time before the bot gives up (status 1)")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // NaN passes a positive-number check: no comparison is true for it.
                double seconds = 0.0;
                // isfinite turns away infinity as well as NaN; zero and negative values fail the
                // last test.
                if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) ||
                    seconds <= 0.0) {
                    // CLI11 takes a non-empty text from a validator as the error message and an
                    // empty one as acceptance.
                    return "a positive number of seconds is needed, not " + text;
                }
                return {};
            },
            "SECONDS > 0"))
        ->needs(enabledOption)
        ->capture_default_str();
}

bool AutoplayCommandLine::IsEnabled() const {
    return isEnabled;
}

std::optional<std::string> AutoplayCommandLine::Check(std::string_view sceneName,
                                                      bool hasAutomation) const {
    if (!IsEnabled()) {
        return std::nullopt;
    }
    if (sceneName != "game") {
        return "--autoplay plays the game scene, not '" + std::string(sceneName) + "'";
    }
    if (hasAutomation) {
        return "--autoplay and --automation both drive the game; choose one";
    }
    // count() tells an option given with an empty value from one not given at all; the string
    // alone is empty in both cases.
    if (groupKeyOption->count() > 0 && groupKey.empty()) {
        return "--group-key: the key is empty";
    }
    if (createOption->count() > 0 && createName.empty()) {
        return "--create: the group name is empty";
    }
    return std::nullopt;
}

AutoplayOptions AutoplayCommandLine::Options() const {
    AutoplayOptions options;
    // The process id keeps the default names of bots running side by side on one machine apart.
    options.Name = name.empty() ? "Bot " + std::to_string(::getpid()) : name;
    if (groupKeyOption->count() > 0) {
        options.GroupKey = groupKey;
    } else if (createOption->count() > 0) {
        options.CreateName = createName;
    }
    options.isStaying = isStaying;
    options.WaitForMembers = waitForMembers;
    options.TimeLimit = timeLimit;
    return options;
}

std::function<void(Engine::Scene&)>
AutoplayCommandLine::Wrap(std::function<void(Engine::Scene&)> builder) const {
    if (!IsEnabled()) {
        return builder;
    }
    // Everything is captured by value, so the builder does not refer back to this object.
    return [builder = std::move(builder), options = Options(),
            outcome = outcome](Engine::Scene& scene) {
        // Comes before the builder, so that whatever it creates already finds the replaced
        // settings.
        Engine::PlayerPrefs::ReloadDefault({});
        builder(scene);
        auto& bot = scene.CreateGameObject("Autoplay").AddComponent<AutoplayBot>();
        bot.options = options;
        bot.outcome = outcome;
    };
}

int AutoplayCommandLine::ExitCode() const {
    if (!IsEnabled()) {
        return 0;
    }
    // Both parts count: a scene that quits before the bot finishes gives 1 even when no Failure
    // was set.
    return outcome->hasFinished && !outcome->Failure ? 0 : 1;
}

} // namespace Autoplay
