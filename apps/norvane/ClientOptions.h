#pragma once

// The client's command line: its options, and their checks after parsing.

#include "ar/ARPlatform.h"
#include "autoplay/AutoplayCommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ClientApp {

// The program's command line, as parsed.
struct CommandLine {
    std::string sceneName{"game"};
    bool isHeadless{false};
    std::string serverText;
    std::string joinLinkBase;
    std::string automation; // empty: off
    std::string platformText;
    std::string windowText; // empty: the phone's portrait proportions
};

// The size the window opens at, in pixels (within the display's usable area).
struct WindowSize {
    int Width{0};
    int Height{0};
};
constexpr int LARGEST_WINDOW_SIDE = 16384;

// The --automation port; none for a text that is not one.
std::optional<std::uint16_t> ParsePort(std::string_view text);

// The --window size, WIDTHxHEIGHT (1280x720); none for a text that is not one.
std::optional<WindowSize> ParseWindowSize(std::string_view text);

// Registers the options on `app`, to be parsed into `options`.
void AddOptions(CLI::App& app, CommandLine& options);

// Checks the options after parsing and applies --server and
// --join-link-base; the exit status when they do not make a run (the reason
// is on standard error).
std::optional<int> CheckOptions(const CommandLine& options,
                                const Autoplay::AutoplayCommandLine& autoplay,
                                std::optional<ARPlatform::Kind>& platform,
                                std::optional<WindowSize>& window);

} // namespace ClientApp
