#pragma once

#include "engine/desktop/DesktopRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Tests that need a window: with a display they run in this process; without
// one this test binary runs again, filtered to the one test, inside xvfb-run
// (Mesa's software OpenGL), and reports what the child reported. They skip
// only where there is neither a display nor xvfb-run: a window that cannot be
// opened where one could be is a failure, since a skip would pass for green.
namespace DesktopTests {

struct ChildResult {
    int exitCode{-1};
    std::string output; // standard output and error
};

// The named test of this binary under xvfb-run, on a screen that holds the
// client's default window.
ChildResult RunUnderXvfb(const std::string& testName);
// Whether the program is on the PATH; its path, or empty.
std::string FindProgram(const char* name);
// Mesa's driver is unloaded when the window closes, and a leak inside an
// unloaded library cannot be told apart from one of ours; keeping it loaded
// lets LeakSanitizer's suppressions name it.
void KeepMesaLoaded();
// Where tests leave their pictures: $NORVANE_BINARY_DIR or the current directory.
std::filesystem::path OutputDirectory();
// A window a quarter of the reference size, as fast as it can run and
// silent: quick under software OpenGL. Keeps Mesa loaded first.
Engine::Desktop::DesktopSettings SmallTestWindow();

} // namespace DesktopTests

// With a display: runs the body here. Without one: runs it again under Xvfb
// (where a skip counts as a failure), or skips when there is no xvfb-run.
#define NORVANE_RUN_WITH_DISPLAY(testName)                                                         \
    if (::Engine::Desktop::DesktopRunner::WhyNoWindow()) {                                         \
        if (::DesktopTests::FindProgram("xvfb-run").empty()) {                                     \
            GTEST_SKIP() << "no display and no xvfb-run";                                          \
        }                                                                                          \
        const auto child = ::DesktopTests::RunUnderXvfb(testName);                                 \
        EXPECT_EQ(child.exitCode, 0) << child.output;                                              \
        EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;    \
        return;                                                                                    \
    }
