/*
 * Presents a group's final results from the finish packet that the state is entered with. Enter
 * first writes the server's totals into the group model, then filters the high scores, and last
 * picks the failed or the success version from the removed targets and the goal. The screen is
 * optional: without it the totals are still taken over and the music still changes.
 */
#include "flow/ChallengeFinishedState.h"

#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/LeaveGroup.h"
#include "flow/StateCallback.h"
#include "group/GroupConnection.h"
#include "group/IWaitingRoomScreen.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "protocol/packets/NotificationPacket.h"
#include "screens/ChallengeFinishedScreen.h"

#include <cstdint>
#include <utility>

using NorvanePacketLibrary::Packets::GroupFinishedPacket;
using NorvanePacketLibrary::Packets::NotificationPacket;
using NorvanePacketLibrary::Packets::Objects::GroupResult;

void ChallengeFinishedState::Enter(std::shared_ptr<ChallengeFinishedStateStateData> data) {
    if (!data || !data->FinishPacket) {
        Engine::Debug::LogWarning("No group results are given to the ChallengeFinishedState", this);
        return;
    }
    const auto& finishPacket = *data->FinishPacket;
    // Called before the outcome is known because it also updates the group and the waiting room,
    // which a failed run needs too.
    const float total = TakeServerTotals(finishPacket);
    const ChallengeFinishedScreen::Highscores highscores =
        SaneHighscores(finishPacket.GroupResultHighScores);
    // Signed, so that a surplus goes below zero: a goal of 10 with 12 removed gives -2, a success,
    // while 7 removed gives 3 missing.
    const std::int32_t missing = static_cast<std::int32_t>(RunData::Instance().TargetGoal) -
                                 static_cast<std::int32_t>(finishPacket.RemovedTargets);
    auto onHome = StateCallback::WhileCurrent(
        *this, [](ChallengeFinishedState& state) { state.OnHomeButtonPressed(); });
    ChallengeFinishedScreen* screen = ChallengeFinishedScreen::Instance();
    if (screen != nullptr) {
        screen->ShowGroupFlags(finishPacket.RemovedTargets, RunData::Instance().TargetGoal);
        screen->ShowMembers(ChallengeFinishedScreen::MemberResults(
            finishPacket.PlayerRunResults, GroupConnection::Instance().Group().get()));
    }
    if (missing > 0) {
        Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
        if (screen != nullptr) {
            screen->ActivateFailedVersion(missing, highscores, std::move(onHome));
        }
        // Keeps a failed run away from the finish music and effect, and from onHome, which may
        // already be moved from.
        return;
    }
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Finish);
    if (screen != nullptr) {
        screen->ActivateSuccessVersion(total, highscores, std::move(onHome));
    }
    if (Engine::ParticleSystem* effect = finishEffect.Get()) {
        effect->Play();
    }
}

float ChallengeFinishedState::TakeServerTotals(const GroupFinishedPacket& finishPacket) {
    const std::shared_ptr<Group>& group = GroupConnection::Instance().Group();
    // Without a sane total the group's own sum of its confirmed runs.
    const float total =
        ServerNumbers::Seconds(finishPacket.TotalRunTime, group ? group->TotalRunTime : 0.0F,
                               "the group's total run time");
    if (!group) {
        return total;
    }
    group->RemovedTargets = finishPacket.RemovedTargets;
    group->TotalRunTime = total;
    if (IWaitingRoomScreen* screen = IWaitingRoomScreen::Find()) {
        // The time left can be negative: a limit of 600 and a total of 650 pass on -50.
        const float limit =
            ServerNumbers::Seconds(RunData::Instance().TimeLimit, 0.0F, "the group's time limit");
        screen->UpdateProgressVisuals(group->RemovedTargets, limit - total);
    }
    return total;
}

void ChallengeFinishedState::OnHomeButtonPressed() {
    LeaveGroupForHome(*this);
}

ChallengeFinishedScreen::Highscores
ChallengeFinishedState::SaneHighscores(const ChallengeFinishedScreen::Highscores& highscores) {
    // A null list stays null instead of becoming an empty one.
    if (!highscores) {
        return highscores;
    }
    auto sane = std::make_shared<NorvanePacketLibrary::Packets::List<GroupResult>>();
    for (const auto& entry : *highscores) {
        // Each entry is a row on the screen: a list far longer than any a
        // player could read is cut rather than built.
        if (sane->size() == MAX_HIGHSCORES) {
            Engine::Debug::Log("Left out high scores of the server beyond the first " +
                               std::to_string(MAX_HIGHSCORES));
            break;
        }
        // A null entry skips the time check, stays in the list and counts towards the limit.
        if (entry && !ServerNumbers::IsSeconds(entry->TotalTimeSeconds)) {
            Engine::Debug::Log("Refused a high score of the server: its time is no duration");
            continue;
        }
        sane->push_back(entry);
    }
    return sane;
}
