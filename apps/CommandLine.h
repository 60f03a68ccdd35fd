#pragma once

// The programs' one convention for their command lines: a help request ends
// with status 0 and its text, bad usage with status 2 and one line on standard
// error.

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string_view>

namespace Apps {

inline constexpr int EXIT_USAGE = 2;

// nullopt when the program goes on; otherwise the status to end with.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv,
                                           std::string_view program) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);
        }
        std::cerr << program << ": " << error.what() << " (see --help)\n";
        return EXIT_USAGE;
    }
}

} // namespace Apps
