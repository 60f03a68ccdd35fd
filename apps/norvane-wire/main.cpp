// norvane-wire: decode and encode frames of the game protocol, and sign events.

#include "apps/CommandLine.h"
#include "wire/WireCommands.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    CLI::App app{"Decode and encode frames of the Norvane game protocol, and sign events."};
    // Exactly one subcommand is demanded; with none or two the parse fails as bad usage.
    app.require_subcommand(1);

    // Shared by the --hex flags of decode and encode, which works because only one of them can be
    // given.
    bool isHex{false};
    auto* decode = app.add_subcommand(
        "decode", "Read frames from standard input and print one JSON object per packet.");
    decode->add_flag("--hex", isHex,
                     "Read the frames as hex text (whitespace is ignored) instead of raw bytes.");

    auto* encode =
        app.add_subcommand("encode", "Read one JSON packet object per line and write the frames.");
    encode->add_flag("--hex", isHex,
                     "Write one lower-case hex line per frame instead of raw bytes.");

    std::string passwordVariable;
    auto* sign = app.add_subcommand(
        "sign", "Read one Event as JSON and print its text form and its signature.");
    sign->add_option("--password-env", passwordVariable,
                     "Name of the environment variable that holds the organiser's password.")
        ->required();

    if (const auto status = Apps::ParseCommandLine(app, argc, argv, "norvane-wire")) {
        return *status;
    }

    if (decode->parsed()) {
        // Reads the descriptor directly, past the buffer of std::cin, so nothing may be read from
        // std::cin before this call.
        return NorvaneWire::RunDecode(STDIN_FILENO, isHex);
    }
    if (encode->parsed()) {
        return NorvaneWire::RunEncode(std::cin, isHex);
    }
    // Only sign is left here, and its required option has been given, or the parse would have
    // failed.
    return NorvaneWire::RunSign(std::cin, passwordVariable);
}
