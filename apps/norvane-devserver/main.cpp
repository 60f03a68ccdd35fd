// norvane-devserver: the development game server. Serves one machine by
// default (127.0.0.1:8088) and logs one line per protocol event on stdout.

#include "apps/CommandLine.h"
#include "devserver/Clock.h"
#include "devserver/EventStore.h"
#include "devserver/GameService.h"
#include "devserver/LogWriter.h"
#include "devserver/Server.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every connection takes a descriptor; the soft limit (often 1,024) is raised
// to what the system allows this process.
void RaiseDescriptorLimit() {
    // The hard limit is left alone, since a process without privileges may raise its soft limit
    // only up to that. If either call fails, the server goes on with the limit it already had.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// $XDG_DATA_HOME/norvane/devserver.db, else ~/.local/share/norvane/devserver.db;
// the folder is created when missing.
std::string DefaultDatabasePath() {
    // An empty variable counts as unset. With XDG_DATA_HOME empty and HOME=/home/a the result is
    // /home/a/.local/share/norvane/devserver.db.
    std::filesystem::path folder;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME");
        dataHome != nullptr && *dataHome != '\0') {
        folder = dataHome;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::filesystem::path{home} / ".local" / "share";
    } else {
        // Called inside main's try block, so this ends the program with status 1 and one line on
        // standard error, not with the usage status.
        throw std::runtime_error(
            "Neither XDG_DATA_HOME nor HOME is set; give the database with --db");
    }
    folder /= "norvane";
    // Creates missing parents too and accepts a folder that exists; a failure throws and is
    // reported by main like the case above.
    std::filesystem::create_directories(folder);
    return (folder / "devserver.db").string();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Norvane development game server"};
    DevServer::ServerOptions options;
    // The built-in default takes the same path through Parse below as a version typed by the user.
    std::string minVersion = NORVANE_VERSION;
    std::string databasePath;
    std::string passwordVariable;
    bool hasDemoEvent = false;
    // CLI11 keeps references to these variables and fills them during the parse.
    // capture_default_str reads the value held at this moment, so the defaults must be in place
    // before the option is added.
    app.add_option("--bind", options.BindAddress, "Numeric address to listen on")
        ->capture_default_str();
    app.add_option("--port", options.Port, "Port to listen on; 0 picks a free one")
        ->capture_default_str();
    app.add_flag("--allow-remote", options.IsRemoteAllowed,
                 "Allow binding an address other machines can reach (there is no login)");
    app.add_option("--min-version", minVersion, "Lowest client version accepted")
        ->capture_default_str();
    // The default path is not computed here but after the parse, so a help request or bad usage
    // creates no folder.
    app.add_option("--db", databasePath,
                   "SQLite database of events and results (:memory: keeps nothing); "
                   "default $XDG_DATA_HOME/norvane/devserver.db");
    app.add_flag("--demo-event", hasDemoEvent, "Make sure the event \"Demo run\" runs now");
    app.add_option("--io-threads", options.IoThreads,
                   "Threads that serve the connections (the game keeps one of them)")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{256}));
    app.add_flag("--log-states", options.Game.IsEachStateLogged,
                 "Log every member state change (by default they are counted, one line "
                 "every ten seconds)");
    app.add_option("--event-password-env", passwordVariable,
                   "Environment variable that holds the organisers' event password; "
                   "without it events cannot be created");
    // Tests whether there is a status, not its value: a help request yields 0 and must end the
    // program too.
    if (const auto status = Apps::ParseCommandLine(app, argc, argv, "norvane-devserver")) {
        return *status;
    }

    const auto version = NorvanePacketLibrary::Packets::Objects::SystemVersion::Parse(minVersion);
    if (!version) {
        std::cerr << "norvane-devserver: --min-version: '" << minVersion
                  << "' is not a version of 2 to 4 numbers\n";
        return Apps::EXIT_USAGE;
    }
    options.Game.MinVersion = *version;
    options.Game.Seed = std::random_device{}();
    // The command line carries only the variable's name, which keeps the password itself out of
    // process listings. An unset or empty variable is no error; the server starts without event
    // creation.
    if (!passwordVariable.empty()) {
        const char* password = std::getenv(passwordVariable.c_str());
        if (password == nullptr || *password == '\0') {
            std::cerr << "warning: " << passwordVariable
                      << " is not set; events cannot be created\n";
        } else {
            options.Game.EventPassword = std::string{password};
        }
    }

    // A reader of the log that goes away must not end the server; the log
    // writer counts what it cannot write.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();

    try {
        if (databasePath.empty()) {
            databasePath = DefaultDatabasePath();
        }
        // Before the store, which logs until its end: what it could not write.
        DevServer::LogWriter log{DevServer::LogWriter::ToDescriptor(STDOUT_FILENO)};
        // Holds a reference to `log`, and both the store and the server use it. Locals are
        // destroyed in reverse order, so `log` must stay declared before them.
        const DevServer::Log logLine = [&log](const std::string& line) { log.Write(line); };
        DevServer::EventStore store{databasePath, logLine};
        const DevServer::SystemClock clock;
        if (hasDemoEvent) {
            DevServer::GameService::EnsureDemoEvent(store, clock.UtcNow());
        }
        DevServer::Server server{options, store, clock, logLine};
        // With --port 0 the system picks the port, so the log line needs the returned number, not
        // options.Port.
        const std::uint16_t port = server.Start();
        log.Write("listening on " + options.BindAddress + ":" + std::to_string(port));
        if (!DevServer::Server::IsLoopback(options.BindAddress)) {
            std::cerr << "warning: listening on " << options.BindAddress
                      << ", which other machines can reach; the server has no login\n";
        }
        // Comes before Run, whose return leads straight to the destruction of server, clock, store
        // and log, in that order.
        server.StopOnSignals();
        server.Run();
    } catch (const std::exception& error) {
        std::cerr << "norvane-devserver: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
