#pragma once

#include <iostream>
#include <streambuf>

namespace Fuzz {

// Sends what is written to the standard C++ streams nowhere: the factory's and
// the packet reader's report lines would otherwise dominate a run's time. The
// harnesses' own failures go through stdio, which stays as it is.
inline void SilenceStandardStreams() {
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return c; }
    };
    static NullBuffer nullBuffer;
    std::cout.rdbuf(&nullBuffer);
    std::cerr.rdbuf(&nullBuffer);
}

} // namespace Fuzz
