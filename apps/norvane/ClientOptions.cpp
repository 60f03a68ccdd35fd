/*
 * Declares the game client's command-line options and checks their values after the parse.
 * AddOptions binds them to a CommandLine that keeps most values as raw text; CheckOptions then
 * interprets that text, using the two parsers above it for port and window size. It applies the
 * server address and the join link base at once, but hands platform and window back through its
 * parameters. The first problem is printed as one line on standard error and yields the usage
 * status.
 */
#include "apps/norvane/ClientOptions.h"

#include "apps/CommandLine.h"
#include "connection/ClientConnection.h"
#include "engine/Culture.h"
#include "engine/JoinLink.h"
#include "engine/net/IpEndpoint.h"
#include "scenes/SceneRegistry.h"

#include <iostream>

namespace ClientApp {

namespace {

// The separator goes before each name but the first, giving for example "game, planner".
std::string SceneNames() {
    std::string names;
    for (const SceneRegistry::Entry& entry : SceneRegistry::Scenes()) {
        names += (names.empty() ? "" : ", ") + std::string(entry.Name);
    }
    return names;
}

// Digits alone for a whole number from `lowest` to `highest`; none for a text
// that is not one. Unlike a typed field, an option's number takes no blanks
// or sign.
std::optional<int> ParseIntegerWithin(std::string_view text, int lowest, int highest) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Checking both ends rejects signs and blanks that a number parser may accept: "+80", "-5" and
    // "80 " all fail here. The empty test must come first, since front() and back() need a
    // character.
    if (text.empty() || !isDigit(text.front()) || !isDigit(text.back())) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = Engine::Culture::ParseInteger(text);
    // Compared as a 64-bit value, before the cast to int, so a large number is refused and not cut
    // down: 70000 stays above a limit of 65535.
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

} // namespace

// The --automation port; none for a text that is not one.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    const auto port = ParseIntegerWithin(text, 0, 65535);
    // The range check above makes this narrowing lossless.
    return port ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*port)) : std::nullopt;
}

// The --window size, WIDTHxHEIGHT (1280x720); none for a text that is not one.
std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    // Splits at the first lower-case x: in "1280x720" it is at 4, leaving "1280" and "720".
    // "1280X720" has none and is refused.
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    // Each side a whole number of pixels from 1 to LARGEST_WINDOW_SIDE.
    const auto width = ParseIntegerWithin(text.substr(0, cross), 1, LARGEST_WINDOW_SIDE);
    // For "1280x" the start equals the text's length, which substr allows; the empty side is then
    // refused by the parser.
    const auto height = ParseIntegerWithin(text.substr(cross + 1), 1, LARGEST_WINDOW_SIDE);
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowSize{*width, *height};
}

// CLI11 stores references to the fields, so `options` must outlive the parse. Most values are
// taken as plain text here and get their meaning, and their error messages, in CheckOptions.
void AddOptions(CLI::App& app, CommandLine& options) {
    app.add_option("--scene", options.sceneName, "The scene to run: game or planner")
        ->capture_default_str();
    app.add_flag("--headless", options.isHeadless, "No window; frames run on the virtual clock");
    app.add_option("--server", options.serverText,
                   "The game server as ADDRESS:PORT, a numeric address (IPv6 in [ ])");
    app.add_option("--automation", options.automation,
                   "Accept automation requests on stdio or on a loopback TCP port (0 picks one)");
    app.add_option("--join-link-base", options.joinLinkBase,
                   "The game page's address that the waiting room's QR code opens with the "
                   "group's key, e.g. https://192.168.1.5:8443/ (default " +
                       std::string(Engine::JoinLink::DEFAULT_BASE) + ")");
    app.add_option("--platform", options.platformText,
                   "Pose source and area raycaster: mobile (the AR camera, simulated here) or "
                   "desktop (keyboard-moved player, floor raycast); default desktop in a window, "
                   "mobile headless");
    app.add_option("--window", options.windowText,
                   "The window's size as WIDTHxHEIGHT in pixels, e.g. 1280x720 for landscape "
                   "(default 540x960; kept within the display)");
}

// Must run after the parse. Returns nullopt when the program may go on, otherwise the status to
// end with. An option that was not given leaves `platform` or `window` as the caller passed it, so
// the caller can tell it from a chosen value.
std::optional<int> CheckOptions(const CommandLine& options,
                                const Autoplay::AutoplayCommandLine& autoplay,
                                std::optional<ARPlatform::Kind>& platform,
                                std::optional<WindowSize>& window) {
    if (SceneRegistry::Find(options.sceneName) == nullptr) {
        std::cerr << "norvane: this build has no scene '" << options.sceneName
                  << "' (scenes: " << SceneNames() << ")\n";
        return Apps::EXIT_USAGE;
    }
    // Autoplay has its own rules, which depend on the scene and on whether automation was asked
    // for too; the scene name is already known to exist here.
    if (const auto error = autoplay.Check(options.sceneName, !options.automation.empty())) {
        std::cerr << "norvane: " << *error << '\n';
        return Apps::EXIT_USAGE;
    }
    if (!options.serverText.empty()) {
        std::string error;
        const auto server = Engine::Net::IpEndpoint::Parse(options.serverText, error);
        if (!server) {
            std::cerr << "norvane: --server: " << error << '\n';
            return Apps::EXIT_USAGE;
        }
        // Takes effect immediately. A later check can still fail, so a caller that gets a status
        // should end the program and not try again with other options.
        ClientConnection::SetEndpointOverride(server->Address(), server->Port());
    }
    // SetBase both checks and stores the address. The empty test before it keeps the default base
    // when the option is absent.
    if (!options.joinLinkBase.empty() && !Engine::JoinLink::SetBase(options.joinLinkBase)) {
        std::cerr << "norvane: --join-link-base: '" << options.joinLinkBase
                  << "' is no http or https address (without spaces or a \"#\")\n";
        return Apps::EXIT_USAGE;
    }
    if (!options.platformText.empty()) {
        // Overwrites the caller's value even on failure, where it becomes empty.
        platform = ARPlatform::Parse(options.platformText);
        if (!platform) {
            std::cerr << "norvane: --platform: '" << options.platformText
                      << "' is neither mobile nor desktop\n";
            return Apps::EXIT_USAGE;
        }
    }
    if (!options.windowText.empty()) {
        window = ParseWindowSize(options.windowText);
        if (!window) {
            std::cerr << "norvane: --window: '" << options.windowText
                      << "' is not WIDTHxHEIGHT in pixels (1 to " << LARGEST_WINDOW_SIDE
                      << " each)\n";
            return Apps::EXIT_USAGE;
        }
    }
    // Only the form is checked and the parsed port is dropped; the option stays text. "stdio", "0"
    // and "65535" pass, "65536" does not.
    if (!options.automation.empty() && options.automation != "stdio" &&
        !ParsePort(options.automation)) {
        std::cerr << "norvane: --automation: '" << options.automation
                  << "' is neither stdio nor a port from 0 to 65535\n";
        return Apps::EXIT_USAGE;
    }
    return std::nullopt;
}

} // namespace ClientApp
