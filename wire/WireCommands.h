#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>

namespace NorvaneWire {

inline constexpr int EXIT_BAD_INPUT = 2;

// The verbs of norvane-wire. Each reads standard input, writes its results to
// standard output and, for bad input, one line to standard error naming the
// place; the result is the exit status.

// Frames (raw bytes, or hex text with whitespace ignored) to one JSON line per
// packet. The packet reader's own lines for unknown ids (standard output) and
// malformed frames (standard error) appear where they occur.
int RunDecode(int inputDescriptor, bool isHex);

// One JSON object per line to frames: raw bytes, or one lower-case hex line per frame.
int RunEncode(std::istream& input, bool isHex);

// One Event as JSON to {"text":...,"signature":...}. The password comes from the
// environment variable `passwordVariable` and is never printed.
int RunSign(std::istream& input, const std::string& passwordVariable);

} // namespace NorvaneWire
