#include "ar/ARPlayer.h"

#include "engine/Transform.h"
#include "engine/ar/ARSession.h"

Engine::Vector3 ARPlayer::Position() const {
    AdvanceSession();
    return transform().position();
}

Engine::Vector3 ARPlayer::Forward() const {
    AdvanceSession();
    return transform().Forward();
}

void ARPlayer::AdvanceSession() const {
    Engine::ARSession* found = session.Get();
    if (found == nullptr) {
        found = Engine::ARSession::FindFor(*this);
        session = found;
    }
    if (found != nullptr) {
        found->AdvanceFrame();
    }
}
