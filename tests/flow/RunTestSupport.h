#pragma once

#include "SceneFixture.h"
#include "ar/ARPlatform.h"
#include "engine/Math.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace FlowTests {

// Game time per frame of the run fixture: a power of two, so that run times
// such as 42.5 s are sums of whole frames without rounding.
inline constexpr double RUN_FRAME_SECONDS = 1.0 / 64.0;

// The music clips' names in the run fixture.
inline constexpr const char* MENU_MUSIC = "menu music";
inline constexpr const char* SCANNING_MUSIC = "scanning music";
inline constexpr const char* GAMEPLAY_MUSIC = "gameplay music";
inline constexpr const char* FINISH_MUSIC = "finish music";
// The warning overlay's text for a group that is lost.
inline constexpr const char* GROUP_LOST = "group lost";

// The flow from the waiting room to the results on the virtual clock
// (RUN_FRAME_SECONDS a frame), connected to a scripted loopback server:
// "Game" with the machine, the game's automation hooks, GroupConnectionState, WaitForScanningState,
// ScanningState (the real AR rig template, on the simulated AR framework),
// WaitForGameStartState, GameplayState, ChallengeFinishedState, the
// ClientConnection and the GroupConnection; the audio player with named
// music; RunData; "FinishEffect"; and the screens of those states on
// "Canvas". No state is current and nothing was sent when the constructor
// returns. The log is captured.
class RunFixture : public SceneFixture {
public:
    // The local member's identifier in the fixture's group, and another's.
    static constexpr std::uint16_t LOCAL_ID = 7;
    static constexpr std::uint16_t OTHER_ID = 9;
    static constexpr std::uint16_t TARGET_GOAL = 20;

    // platform: the rig's pose source and raycaster (ARPlatform).
    explicit RunFixture(ARPlatform::Kind platform = ARPlatform::Kind::Mobile);
    ~RunFixture();

    // The group: "Runners", key "ABCD", this player (LOCAL_ID) and another
    // (OTHER_ID), a 3 m × 2 m area.
    static std::shared_ptr<NorvanePacketLibrary::Packets::GroupInformationPacket> GroupInfo();
    // The lobby's step into the waiting room with GroupInfo() (run data
    // written, WaitForScanningState entered), the scan pressed and the
    // server's echo answered: ScanningState is current.
    void EnterScanning();
    // The steps of a scan, in order.
    enum class ScanStep { AreaPlaced, CornerWalk, CornersReached, Confirmed };
    // From the AR warning to the confirmed area: agree, place the area on
    // the floor, walk the four corners and confirm. Returns whether
    // WaitForGameStartState became current; with an earlier step `until`,
    // stops there and returns whether the step was reached.
    bool ScanArea(bool isFirstScan = true, ScanStep until = ScanStep::Confirmed);

    // Cuts the connection and waits for the client's rejoin request on the
    // next one; answers it with GroupInfo() in which this player is
    // `localState`, or with a refusal. Returns what the client sent after
    // the rejoin request (before the answer too), until a few hundred
    // milliseconds after the answer.
    std::vector<Bytes> CutAndRejoin(NorvanePacketLibrary::Packets::PlayerState localState);
    std::vector<Bytes> CutAndRefuseRejoin();

    // Moves the player to a world point (metres), looking along forward,
    // through the automation's pose hook: the AR camera or the desktop player.
    static void SetPose(Engine::Vector3 position,
                        Engine::Vector3 forward = Engine::Vector3{0.0F, 0.0F, 1.0F});

    // The main clips started since the last call, by name.
    static std::vector<std::string> TakeMusic();

private:
    std::vector<Bytes> CutAndAnswerRejoin(const NorvanePacketLibrary::Packets::BasePacket& answer);
};

} // namespace FlowTests
