#pragma once

#include "engine/Math.h"
#include "engine/Object.h"

#include <concepts>
#include <memory>

// The player's pose as every distance test of the game reads it: the phone's
// AR camera, or the keyboard-moved desktop player. World frame, metres, y up.
// Main loop only.
class IPlayer {
public:
    virtual ~IPlayer() = default;

    virtual Engine::Vector3 Position() const = 0; // world point
    virtual Engine::Vector3 Forward() const = 0;  // world unit vector
};

// A weak handle to a pose source that is also a scene object (a component):
// it reads as none once that component has been destroyed.
class PlayerRef {
public:
    PlayerRef() = default;
    PlayerRef(std::nullptr_t) {}
    template <class T>
    requires std::derived_from<T, IPlayer> && std::derived_from<T, Engine::Object>
    PlayerRef(T* player)
        : player(player)
        , token(player != nullptr ? player->LifeToken() : std::weak_ptr<const int>()) {}
    template <class T>
    requires std::derived_from<T, IPlayer> && std::derived_from<T, Engine::Object>
    PlayerRef(T& player)
        : PlayerRef(&player) {}

    IPlayer* Get() const { return token.expired() ? nullptr : player; }
    explicit operator bool() const { return Get() != nullptr; }
    IPlayer* operator->() const { return Get(); }

    bool operator==(const PlayerRef& other) const { return Get() == other.Get(); }

private:
    IPlayer* player{nullptr};
    std::weak_ptr<const int> token;
};
