#pragma once

// How a benchmark program was asked to run. scripts/test.sh runs every
// program once with NORVANE_BENCH_SMOKE set, so that a benchmark that breaks
// fails CI: each row then runs one short round, and its figures mean nothing.

#include <cstdlib>

namespace Bench {

inline bool IsSmokeRun() {
    static const bool isSmoke = [] {
        const char* value = std::getenv("NORVANE_BENCH_SMOKE");
        return value != nullptr && *value != '\0' && *value != '0';
    }();
    return isSmoke;
}

// `full` in a measured run, `smoke` in the smoke run.
template <class T>
T Measured(T full, T smoke) {
    return IsSmokeRun() ? smoke : full;
}

} // namespace Bench
