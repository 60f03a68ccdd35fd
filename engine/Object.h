#pragma once

#include <string>

namespace Engine {

// The base of everything that can stand as the context of a log line: game
// objects and components.
class Object {
public:
    virtual ~Object() = default;

    // A short text naming the object in log lines ("Canvas/Home (HomeScreen)").
    virtual std::string DescribeForLog() const = 0;
};

} // namespace Engine
