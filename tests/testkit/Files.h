#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Testkit {

// A fresh, empty folder for one test's files under the system's temporary
// folder, named after `name`, the process and a counter; removed with the
// object unless the test failed (its files then tell why, and the path is
// printed).
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
    operator const std::filesystem::path&() const { return path; }

private:
    std::filesystem::path path;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// The lines of a file that begin with `prefix`, without it.
std::vector<std::string> LinesStartingWith(const std::filesystem::path& file,
                                           const std::string& prefix);

} // namespace Testkit
