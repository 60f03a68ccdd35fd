#pragma once

#include <string_view>

// The server's numbers are untrusted input: a time, a limit or a size that
// is not finite, negative or absurd is refused here, with one log line,
// before it reaches a model, a clock or a text on screen. Main loop only.
class ServerNumbers {
public:
    ServerNumbers() = delete;

    // Longer than any game, short enough for every clock text.
    static constexpr float MAX_SECONDS = 1.0e6F;
    // Larger than any play area or distance in one.
    static constexpr float MAX_METRES = 1.0e4F;

    static bool IsSeconds(float value); // finite, in [0, MAX_SECONDS]
    static bool IsMetres(float value);  // finite, in [-MAX_METRES, MAX_METRES]

    // `value` when IsSeconds holds; otherwise `fallback`, after a log line
    // naming `what` ("the run time of member 3").
    static float Seconds(float value, float fallback, std::string_view what);
};
