/*
 * Starts the server program with the chosen options, then holds the constructor until the server
 * has printed its address, has ended or the wait has timed out.
 */
#include "testkit/DevServer.h"

#include "testkit/Files.h"

namespace Testkit {

DevServer::DevServer(const std::filesystem::path& folder)
    : DevServer(folder, Options{}) {}

DevServer::DevServer(const std::filesystem::path& folder, const Options& options) {
    std::vector<std::string> arguments{
        (BinaryDir() / "apps" / "norvane-devserver" / "norvane-devserver").string(), "--port",
        std::to_string(options.port), "--db", options.database};
    if (options.hasDemoEvent) {
        arguments.emplace_back("--demo-event");
    }
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    process = std::make_unique<ChildProcess>(
        ChildProcess::Options{.arguments = arguments,
                              .extraEnvironment = options.extraEnvironment,
                              .errorFile = folder / "devserver.err",
                              .outputFile = folder / "devserver.out",
                              .hasInput = false});
    // An empty address stands for a failed start; Port() then finds no colon and returns 0.
    address = process->WaitForLine("listening on ").value_or(std::string());
}

int DevServer::Port() const {
    const auto colon = address.rfind(':');
    return colon == std::string::npos ? 0 : std::stoi(address.substr(colon + 1));
}

std::string DevServer::Errors() const {
    return ReadFile(process->ErrorFile());
}

} // namespace Testkit
