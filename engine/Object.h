#pragma once

#include <memory>
#include <string>

namespace Engine {

// The base of everything that can stand as the context of a log line or be
// held through a weak handle (ObjectRef): game objects and components.
class Object {
public:
    Object() = default;
    // A copy is a different object: it gets its own life token.
    Object(const Object& /*other*/) {}
    Object& operator=(const Object& /*other*/) { return *this; }
    virtual ~Object() = default;

    // A short text naming the object in log lines ("Canvas/Home (HomeScreen)").
    virtual std::string DescribeForLog() const = 0;

    // Expires when the object is destroyed (at the end of the frame of its
    // Destroy, or when its owner frees it); weak handles watch it.
    std::weak_ptr<const int> LifeToken() const { return lifeToken; }
    bool IsAlive() const { return lifeToken != nullptr; }

protected:
    void ExpireLifeToken() { lifeToken.reset(); }

private:
    std::shared_ptr<const int> lifeToken{std::make_shared<const int>(0)};
};

} // namespace Engine
