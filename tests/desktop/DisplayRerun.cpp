#include "desktop/DisplayRerun.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// The system's X, D-Bus and Mesa libraries keep a few allocations until the
// process ends; LeakSanitizer is told to overlook those libraries alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n";
}

namespace DesktopTests {

namespace {

std::string CommandOutput(const std::string& command, int& exitCode) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe == nullptr) {
        exitCode = -1;
        return output;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    const int status = pclose(pipe.release());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

} // namespace

ChildResult RunUnderXvfb(const std::string& testName) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // 720 x 1280 holds the client's 540 x 960 window; what lies off the
    // screen would not be drawn.
    // ctest runs several of these at once; xvfb-run -a looks for a free
    // display from the given number on, and racing ones that start from the
    // same number can take the same display.
    const std::string firstDisplay = std::to_string(100 + ::getpid() % 800);
    // Two rasterizer threads draw these small windows as fast as many. Under
    // AddressSanitizer the child checks memory as every test does, but not
    // leaks: LeakSanitizer's tracer crashes (signal 11) at the exit of a
    // process that holds a Mesa GL context, under load, after the test has
    // passed. Later ASAN_OPTIONS entries win over earlier ones.
    const std::string command = "xvfb-run -a -n " + firstDisplay +
                                " -s '-screen 0 720x1280x24' env SDL_AUDIODRIVER=dummy "
                                "LP_NUM_THREADS=2 ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" '" +
                                self + "' --gtest_filter=" + testName + " 2>&1";
    ChildResult result;
    result.output = CommandOutput(command, result.exitCode);
    return result;
}

std::string FindProgram(const char* name) {
    int exitCode = 0;
    std::string path = CommandOutput(std::string("command -v ") + name + " 2>/dev/null", exitCode);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
        path.pop_back();
    }
    return exitCode == 0 ? path : std::string();
}

Engine::Desktop::DesktopSettings SmallTestWindow() {
    KeepMesaLoaded();
    Engine::Desktop::DesktopSettings settings;
    settings.WindowWidth = 270;
    settings.WindowHeight = 480;
    settings.IsFrameRateCapped = false;
    settings.HasAudio = false;
    return settings;
}

void KeepMesaLoaded() {
    for (const char* library :
         {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
}

std::filesystem::path OutputDirectory() {
    const char* binaryDir = std::getenv("NORVANE_BINARY_DIR");
    // Run by hand, outside ctest: never into the source tree it may stand in.
    return binaryDir != nullptr ? std::filesystem::path(binaryDir)
                                : std::filesystem::temp_directory_path();
}

} // namespace DesktopTests
