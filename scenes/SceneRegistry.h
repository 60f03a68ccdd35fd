#pragma once

#include <span>
#include <string_view>

namespace Engine {
class Scene;
}

// The scenes that the client can run, by the name given on its command line.
// A new scene adds its builder to the table in SceneRegistry.cpp.
class SceneRegistry {
public:
    using Builder = void (*)(Engine::Scene& scene);

    struct Entry {
        std::string_view Name; // "planner"
        Builder Build;
    };

    SceneRegistry() = delete;

    // In the order of the table.
    static std::span<const Entry> Scenes();
    // nullptr when this build has no scene of that name.
    static const Entry* Find(std::string_view name);
};
