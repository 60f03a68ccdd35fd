#pragma once

#include "engine/Math.h"

#include <string>

// The platform's text form of a vector in log lines: every component with
// exactly one decimal in the culture-independent format, separated by ", ",
// in parentheses: "(4.0, 6.0)", "(1.0, 1.0, -0.5)".
std::string ToVectorText(const Engine::Vector2& value);
std::string ToVectorText(const Engine::Vector3& value);
