#pragma once

#include "engine/ObjectRef.h"
#include "engine/effects/ParticleSystem.h"
#include "flow/GameStateWithData.h"
#include "flow/records/ChallengeFinishedStateStateData.h"
#include "screens/ChallengeFinishedScreen.h"

#include <memory>

// The group's results once every member has finished: the success version
// (the group's total run time, finish music and effect) when the group
// removed at least its target goal, the failed version (the flags it missed,
// menu music) otherwise, each with the event's high scores. The home button
// leaves the group for the lobby. Registers no packet listeners. Times that
// are no durations are left out of the high scores (a log line). Main loop
// only.
class ChallengeFinishedState : public GameStateWithData<ChallengeFinishedStateStateData> {
public:
    using ChallengeFinishedStateStateData = ::ChallengeFinishedStateStateData;

    // Set in the scene: played with the success version.
    Engine::ObjectRef<Engine::ParticleSystem> finishEffect;

    using GameStateWithData::Enter;
    void Enter(std::shared_ptr<ChallengeFinishedStateStateData> stateData) override;

    // Stops the group connection, enters the lobby (which requests the
    // events), then tells the server that the player leaves the group.
    void OnHomeButtonPressed();

private:
    static constexpr std::size_t MAX_HIGHSCORES = 100; // entries shown at the most

    // The group's totals as the server counted them, into the group model
    // and the waiting room, whatever the run ends heard on the way added up
    // to; returns the total run time.
    static float
    TakeServerTotals(const NorvanePacketLibrary::Packets::GroupFinishedPacket& finishPacket);
    static ChallengeFinishedScreen::Highscores
    SaneHighscores(const ChallengeFinishedScreen::Highscores& highscores);
};
