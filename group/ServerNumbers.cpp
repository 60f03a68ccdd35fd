/*
 * Range checks on floats from the server; a refused duration is logged and replaced by the
 * caller's fallback, which is returned unchecked.
 */
#include "group/ServerNumbers.h"

#include "engine/Debug.h"

#include <cmath>
#include <sstream>
#include <string>

bool ServerNumbers::IsSeconds(float value) {
    return std::isfinite(value) && value >= 0.0F && value <= MAX_SECONDS;
}

bool ServerNumbers::IsMetres(float value) {
    // The absolute value makes the range symmetric: -10000 passes, -10001 does not.
    return std::isfinite(value) && std::fabs(value) <= MAX_METRES;
}

float ServerNumbers::Seconds(float value, float fallback, std::string_view what) {
    if (IsSeconds(value)) {
        return value;
    }
    std::ostringstream line;
    line << "Refused " << what << " from the server: " << value << " is not a duration";
    Engine::Debug::Log(line.str());
    return fallback;
}
