/*
 * Reads the player's pose straight from its own object's transform.
 */
#include "ar/ARPlayer.h"

#include "engine/Transform.h"

Engine::Vector3 ARPlayer::Position() const {
    return transform().position();
}

Engine::Vector3 ARPlayer::Forward() const {
    return transform().Forward();
}
