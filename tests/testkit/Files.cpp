/*
 * Gives each test its own folder and reads back the files that programs leave there, whole or
 * filtered by line prefix.
 */
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace Testkit {

ScratchFolder::ScratchFolder(const std::string& name) {
    // Shared by all folders of the process, so two with the same name still get different paths.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("norvane-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // A process id can come round again, so an earlier run's kept folder may have this path.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
    if (::testing::Test::HasFailure()) {
        std::cerr << "the test's files are in " << path << '\n';
        return;
    }
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> LinesStartingWith(const std::filesystem::path& file,
                                           const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

} // namespace Testkit
