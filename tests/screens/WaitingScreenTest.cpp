/*
 * Drives the waiting room through its public calls and reads the outcome back from labels, buttons
 * and rows in a scene without a window. The fixture puts run data, a group and the screen in place
 * and runs one frame. A test then typically calls Activate, hands members to UpdateGroup or
 * UpdatePlayerVisuals, and runs frames where the effect waits for the end of a frame or for the
 * virtual clock. Widgets are looked up by object name, so renaming an object in the builder breaks
 * these paths.
 */
#include "screens/WaitingScreen.h"

#include "ScreensTestSupport.h"
#include "engine/Clipboard.h"
#include "engine/JoinLink.h"
#include "engine/ui/Button.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "group/Group.h"
#include "group/GroupConnection.h"
#include "group/IWaitingRoomScreen.h"
#include "group/RunData.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "screens/PlayerInfoWidget.h"
#include "screens/Theme.h"
#include "screens/WaitingScreenBuilder.h"
#include "testkit/QrDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ScreensTests {
namespace {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::PlayerState;

// Full scene paths for IsActive and Find. Label, Button and Widget add the leading part themselves
// and take shorter paths.
constexpr const char* ROOT = "Canvas/WaitingScreen/";
constexpr const char* ROWS = "Canvas/WaitingScreen/PlayerList/";

// What a phone's camera would read from the grid: the grid drawn with its
// quiet zone at 4 pixels a module, decoded by zbar.
std::vector<std::string> Decode(const Engine::UI::ModuleGrid& grid) {
    constexpr std::size_t SCALE = 4;
    // The quiet zone counts on both sides: a grid of 25 modules with a quiet zone of 4 gives 33
    // modules, or 132 pixels a side.
    const std::size_t modules = grid.Side() + 2 * grid.QuietZone;
    const std::size_t side = modules * SCALE;
    std::vector<unsigned char> pixels(side * side, 0xFF);
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            const std::size_t row = y / SCALE;
            const std::size_t column = x / SCALE;
            // The quiet zone is compared first because the subtraction is unsigned and would wrap
            // for a row or column inside the near margin. For the far margin IsDark is asked about
            // indices from Side() upwards, so that margin stays white only if it answers false
            // there.
            if (row >= grid.QuietZone && column >= grid.QuietZone &&
                grid.IsDark(row - grid.QuietZone, column - grid.QuietZone)) {
                pixels[y * side + x] = 0;
            }
        }
    }
    return Testkit::DecodeQr(std::move(pixels), static_cast<int>(side), static_cast<int>(side));
}

// The member is shared so that a test can keep it, change its fields after UpdateGroup and pass it
// in again.
std::shared_ptr<PlayerData> Member(std::uint16_t identifier, std::string name,
                                   std::uint16_t startIndex,
                                   PlayerState state = PlayerState::Idle) {
    return std::make_shared<PlayerData>(identifier, std::move(name), startIndex, state);
}

// The waiting room on its own canvas, with the run data (this player is
// member 2; 10 flags in 120 s) and the group "Runners" with key "K3Y9".
class WaitingScreenTest : public ::testing::Test {
protected:
    // The run data and the group must exist before a test calls Activate, which takes the goal,
    // time limit, name and key from them. The screen goes under the canvas before Start adds the
    // state machine.
    WaitingScreenTest() {
        auto& runData = fixture.scene->CreateGameObject("RunData").AddComponent<RunData>();
        runData.PlayerID = 2;
        runData.TargetGoal = 10;
        runData.TimeLimit = 120.0F;
        GroupInformationPacket info;
        info.DisplayName = "Runners";
        info.GroupKey = "K3Y9";
        fixture.scene->CreateGameObject("GroupConnection")
            .AddComponent<GroupConnection>()
            .SetGroup(std::make_shared<Group>(info));
        screen = &WaitingScreenBuilder::BuildWaitingScreen(*fixture.canvas);
        screen->challengeTextColorCode = "#FF8800";
        fixture.Start();
    }
    // This body runs before the fixture member is destroyed, so both static hooks are cleared
    // while the scene still exists and cannot carry over into the next test.
    ~WaitingScreenTest() override {
        IWaitingRoomScreen::SetLocator(nullptr);
        Engine::Clipboard::SetBackend(nullptr);
    }

    const Engine::UI::Text& Label(const std::string& path) const {
        return fixture.Widget<Engine::UI::Text>("WaitingScreen/" + path);
    }
    Engine::UI::Button& Button(const std::string& path) const {
        return fixture.Widget<Engine::UI::Button>("WaitingScreen/" + path);
    }
    // "name start state flags time" of a row below PlayerList.
    std::string Row(const std::string& row) const {
        // An object that is not found contributes "?", so a missing label shows up in the compared
        // text, for example "Cleo 2 Ready ? -", instead of ending the test.
        std::string line;
        for (const char* label :
             {"NameText", "StartNumberText", "PlayerStateText", "TargetInfoText", "LastTimeText"}) {
            const Engine::GameObject* object =
                fixture.scene->Find(std::string(ROWS) + row + "/" + label);
            line += (line.empty() ? "" : " ") +
                    (object != nullptr ? object->GetComponent<Engine::UI::Text>()->text()
                                       : std::string("?"));
        }
        return line;
    }
    // The shown rows below PlayerList, top to bottom.
    std::vector<std::string> ShownRows() const {
        const Engine::GameObject* list = fixture.scene->Find("Canvas/WaitingScreen/PlayerList");
        std::vector<std::pair<float, std::string>> rows;
        for (std::size_t i = 0; i < list->ChildCount(); ++i) {
            const Engine::GameObject& row = list->GetChild(i);
            // The hidden template and rows already marked for destruction are still children of
            // the list, so both have to be left out.
            if (row.activeSelf() && !row.IsDestroyPending()) {
                // Sorting is ascending, so the negated YMin puts the highest row first: rows at
                // 300 and 200 get the keys -300 and -200. The result therefore reflects the layout
                // and not the order of the children.
                rows.emplace_back(
                    -row.GetComponent<Engine::UI::RectTransform>()->ReferenceRect().YMin(),
                    row.name());
            }
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> names;
        for (const auto& [y, name] : rows) {
            names.push_back(name);
        }
        return names;
    }

    ScreenSceneFixture fixture;
    WaitingScreen* screen{nullptr};
};

TEST_F(WaitingScreenTest, BeforeScanningThePrepareButtonAsksOnceAndShowsTheInfoPanel) {
    int scans = 0;
    // A callback passed to Activate means that scanning is still to come; the later tests pass
    // nullptr for the time after it.
    screen->Activate([&] { ++scans; });
    EXPECT_TRUE(screen->IsShowing());
    EXPECT_EQ(Label("GroupNameText").text(), "Runners");
    EXPECT_EQ(Label("GroupKeyText").text(), "#K3Y9");
    EXPECT_EQ(Label("ChallengeDescriptionText").text(),
              "<b><color=#FF8800>Challenge:</color></b> reach 10 flags in 120 seconds!");
    EXPECT_EQ(Label("GroupTimeText").text(), "");
    EXPECT_EQ(Label("TargetProgressText").text(), "0/10");
    EXPECT_TRUE(fixture.IsActive(std::string(ROOT) + "Background"));
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "WaitForScanInfoContainer"));

    EXPECT_TRUE(Button("PrepareButton").Click());
    // The first press has disabled the button, so the second Click reports false and the callback
    // is not run again.
    EXPECT_FALSE(Button("PrepareButton").Click());
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(fixture.IsActive(std::string(ROOT) + "WaitForScanInfoContainer"));
    screen->HideScanInfoContainer();
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "WaitForScanInfoContainer"));
}

TEST_F(WaitingScreenTest, AfterScanningNoChallengeNoBackgroundAndTheProgressStays) {
    screen->Activate([] {});
    screen->UpdateProgressVisuals(3, 125.7F);
    // Activating again without a callback drops the challenge and the background but must leave
    // the progress labels written by the call before it.
    screen->Activate(nullptr);
    EXPECT_EQ(Label("ChallengeDescriptionText").text(), "");
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "Background"));
    // Only whole seconds are shown: 125.7 is two minutes, which take 120, and 5.7 more, shown as
    // 05.
    EXPECT_EQ(Label("GroupTimeText").text(), "Remaining time: 02:05");
    EXPECT_EQ(Label("TargetProgressText").text(), "3/10");
    // No callback: a press only disables the button.
    EXPECT_TRUE(Button("PrepareButton").Click());
}

TEST_F(WaitingScreenTest, ChallengeTimeUsesTheDeviceNumberFormat) {
    // The culture and the limit are set before Activate because that call writes the challenge
    // text. The scene fixture resets the culture when the test ends.
    Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName("de_DE"));
    RunData::Instance().TimeLimit = 90.5F;
    screen->Activate([] {});
    EXPECT_EQ(Label("ChallengeDescriptionText").text(),
              "<b><color=#FF8800>Challenge:</color></b> reach 10 flags in 90,5 seconds!");
}

TEST_F(WaitingScreenTest, ProgressLabelsChangeOnlyForPositiveValues) {
    struct Case {
        std::int32_t removed;
        float remaining;
        std::string time;
        std::string progress;
    };
    screen->Activate([] {});
    // The cases run in order on one screen, so each expected text includes what earlier calls left
    // behind. The two values are judged separately: {-2, 250} moves the time to 04:10 but keeps
    // 3/10, and {7, 0} does the reverse.
    for (const Case& c : std::vector<Case>{
             {0, 0.0F, "", "0/10"},
             {3, 125.7F, "Remaining time: 02:05", "3/10"},
             {0, -4.0F, "Remaining time: 02:05", "3/10"},
             {-2, 250.0F, "Remaining time: 04:10", "3/10"},
             {7, 0.0F, "Remaining time: 04:10", "7/10"},
         }) {
        screen->UpdateProgressVisuals(c.removed, c.remaining);
        EXPECT_EQ(Label("GroupTimeText").text(), c.time) << c.removed << " " << c.remaining;
        EXPECT_EQ(Label("TargetProgressText").text(), c.progress)
            << c.removed << " " << c.remaining;
    }
}

TEST_F(WaitingScreenTest, RowsAreFiledByIdentifierWithTheLocalRowFixed) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<PlayerData>> members;
        std::vector<std::string> rows; // shown, top to bottom
        std::string count;
    };
    screen->Activate([] {});
    // Each case replaces the group of the case before it on the same screen, so rows have to
    // disappear as well as appear.
    for (const Case& c : std::vector<Case>{
             {"only the local member", {Member(2, "Runner", 1)}, {"LocalPlayer"}, "1/4"},
             {"four members",
              {Member(7, "Ann", 1), Member(2, "Runner", 2), Member(3, "Cleo", 3),
               Member(9, "Dana", 4)},
              {"LocalPlayer", "Player7", "Player3", "Player9"},
              "4/4"},
             {"without the local member", {Member(3, "Cleo", 1)}, {"Player3"}, "2/4"},
         }) {
        screen->UpdateGroup(c.members);
        fixture.RunFrames(1); // the replaced rows go at the end of the frame
        EXPECT_EQ(ShownRows(), c.rows) << c.name;
        // The count is the other members plus the local player, whether or not the list contains
        // that player: Cleo alone gives 2/4.
        EXPECT_EQ(Label("PlayerCountText").text(), c.count) << c.name;
        // The local row is not among the widgets, so it is subtracted when shown: four rows leave
        // 3 widgets, while the single row "Player3" leaves 1. Reading rows[0] needs a case with at
        // least one row.
        EXPECT_EQ(screen->PlayerWidgets()->size(), c.rows.size() - (c.rows[0] == "LocalPlayer"))
            << c.name;
    }
    // Cleo had start number 3 in the case before and has 1 now, so the row must show the newest
    // member data.
    EXPECT_EQ(Row("Player3"), "Cleo 1 Idle - -");
    EXPECT_FALSE(fixture.IsActive(std::string(ROWS) + "PlayerTemplate"));
}

TEST_F(WaitingScreenTest, AMembershipChangeKeepsTheRowsOfTheMembersWhoStay) {
    screen->Activate([] {});
    screen->UpdateGroup(
        std::vector{Member(2, "Runner", 1), Member(3, "Cleo", 2), Member(9, "Dana", 3)});
    fixture.RunFrames(1);
    // The addresses are kept to tell a row that survived from one that was destroyed and built
    // again under the same name.
    const Engine::GameObject* cleo = fixture.scene->Find(std::string(ROWS) + "Player3");
    const Engine::GameObject* dana = fixture.scene->Find(std::string(ROWS) + "Player9");
    ASSERT_NE(cleo, nullptr);

    // Cleo left and Ann came: Dana's row moves up, Cleo's goes, one row is new.
    screen->UpdateGroup(std::vector{Member(2, "Runner", 1),
                                    Member(9, "Dana", 3, PlayerState::Ready), Member(7, "Ann", 4)});
    // Removed rows go at the end of the frame, so looking for Player3 before this frame could
    // still find it.
    fixture.RunFrames(1);
    EXPECT_EQ(fixture.scene->Find(std::string(ROWS) + "Player9"), dana);
    EXPECT_EQ(fixture.scene->Find(std::string(ROWS) + "Player3"), nullptr);
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"LocalPlayer", "Player9", "Player7"}));
    EXPECT_EQ(Row("Player9"), "Dana 3 Ready - -");
    EXPECT_EQ(Label("PlayerCountText").text(), "3/4");
}

TEST_F(WaitingScreenTest, TheStateBadgeTakesTheStatesColour) {
    screen->Activate([] {});
    auto other = Member(3, "Cleo", 2);
    screen->UpdateGroup(std::vector{Member(2, "Runner", 1), other});
    // The reference is held through all four updates, which relies on UpdatePlayerVisuals changing
    // the row in place.
    const auto& badge =
        fixture.Widget<Engine::UI::Panel>("WaitingScreen/PlayerList/Player3/PlayerStateText");
    for (const PlayerState state :
         {PlayerState::Idle, PlayerState::Scanning, PlayerState::Ready, PlayerState::Running}) {
        other->State = state;
        screen->UpdatePlayerVisuals(*other, 0.0F);
        // The numeric value of the state is the index into both colour tables, so the tables must
        // keep the order of the enum.
        const auto index = static_cast<std::size_t>(state);
        EXPECT_EQ(badge.BackgroundColor, Theme::STATE_COLORS[index]) << index;
        EXPECT_EQ(Label("PlayerList/Player3/PlayerStateText").TextColor,
                  Theme::STATE_TEXT_COLORS[index])
            << index;
    }
}

TEST_F(WaitingScreenTest, GroupAndPlayerNamesAreDrawnAsWrittenNotAsMarkup) {
    const std::string hostile = "<size=500><color=#FF0000>Big</color></b>";
    GroupInformationPacket info;
    info.DisplayName = hostile;
    info.GroupKey = "K<b>";
    // The new group has to be set before Activate, which copies its name and key into the labels.
    GroupConnection::Instance().SetGroup(std::make_shared<Group>(info));
    screen->Activate([] {});
    screen->UpdateGroup(std::vector{Member(2, hostile, 1), Member(3, "<i>Cleo", 2)});
    for (const auto& [path, shown] : std::vector<std::pair<std::string, std::string>>{
             {"GroupNameText", hostile},
             {"GroupKeyText", "#K<b>"},
             {"PlayerList/LocalPlayer/NameText", hostile},
             {"PlayerList/Player3/NameText", "<i>Cleo"}}) {
        // Text read as markup would lose its tags or split into differently styled runs. A single
        // run equal to the name as written shows that the tags were kept as plain characters.
        const auto runs = Label(path).Runs();
        ASSERT_EQ(runs.size(), 1U) << path;
        EXPECT_EQ(runs[0].Text, shown) << path;
        EXPECT_FALSE(runs[0].IsItalic) << path;
    }
}

TEST_F(WaitingScreenTest, RowsShowFlagsAndLastTimeOrDash) {
    screen->Activate([] {});
    auto local = Member(2, "Runner", 1, PlayerState::Ready);
    auto other = Member(3, "Cleo", 2, PlayerState::Ready);
    screen->UpdateGroup(std::vector{local, other});
    // A member without run results shows a dash for both the flags and the last time.
    EXPECT_EQ(Row("LocalPlayer"), "Runner 1 Ready - -");

    other->RunTargetLimit = 4;
    other->RemovedTargets = 1;
    other->LastRunTime = 27.25F;
    screen->UpdatePlayerVisuals(*other, 0.0F);
    EXPECT_EQ(Row("Player3"), "Cleo 2 Ready 1/4 27.25");

    Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName("de_DE"));
    other->LastRunTime = 300.0F;
    screen->UpdatePlayerVisuals(*other, 0.0F);
    // A whole number of seconds loses its decimals, so 300.0 reads "300", while 90.5 below keeps
    // one and takes the German comma.
    EXPECT_EQ(Row("Player3"), "Cleo 2 Ready 1/4 300");
    other->LastRunTime = 90.5F;
    screen->UpdatePlayerVisuals(*other, 0.0F);
    EXPECT_EQ(Row("Player3"), "Cleo 2 Ready 1/4 90,5");
}

TEST_F(WaitingScreenTest, RunningMemberCountsDownFromTheNextFrameAndTheLocalRowNever) {
    screen->Activate(nullptr);
    auto local = Member(2, "Runner", 1, PlayerState::Running);
    auto other = Member(3, "Cleo", 2, PlayerState::Running);
    other->LastRunTime = 12.0F;
    screen->UpdateGroup(std::vector{local, other});

    screen->UpdatePlayerVisuals(*other, 30.0F);
    screen->UpdatePlayerVisuals(*local, 30.0F);
    // The countdown is written by a frame and none has run since the call, so the dash is still
    // there. The earlier time of 12 s stays hidden while the member is running.
    EXPECT_EQ(Label("PlayerList/Player3/LastTimeText").text(), "-");
    fixture.RunFrames(1);
    EXPECT_EQ(Label("PlayerList/Player3/LastTimeText").text(), "30.0");
    fixture.RunFrames(60); // one second of the virtual clock
    // The virtual clock makes 60 frames a second, so 60 frames take the label from 30.0 to 29.0.
    EXPECT_EQ(Label("PlayerList/Player3/LastTimeText").text(), "29.0");
    fixture.RunFrames(30 * 60);
    // Another 30 seconds would lead below zero from 29, so this checks that the countdown stops at
    // 0.0.
    EXPECT_EQ(Label("PlayerList/Player3/LastTimeText").text(), "0.0");
    EXPECT_EQ(Label("PlayerList/LocalPlayer/LastTimeText").text(), "-");
    EXPECT_EQ(Label("PlayerList/LocalPlayer/PlayerStateText").text(), "Running");

    // Its state changed: the countdown ends and the last time shows.
    other->State = PlayerState::Ready;
    screen->UpdatePlayerVisuals(*other, 0.0F);
    fixture.RunFrames(2);
    // The last time has its own format: 12.0 reads "12", whereas the countdown always had one
    // decimal.
    EXPECT_EQ(Label("PlayerList/Player3/LastTimeText").text(), "12");
}

TEST_F(WaitingScreenTest, RowOfAnUnknownMemberIsOnlyLogged) {
    screen->Activate([] {});
    screen->UpdateGroup(std::vector{Member(2, "Runner", 1)});
    // The log is emptied so that only a line from the next call can satisfy the check.
    fixture.capture->Clear();
    screen->UpdatePlayerVisuals(*Member(5, "Eve", 2), 10.0F);
    EXPECT_TRUE(fixture.capture->Contains(
        Engine::LogLevel::Warning,
        "Player widget not found for player Eve. Failed to update player info for this player!"));
    // No row may be created for the unknown member, and the local row is not counted, which leaves
    // zero.
    EXPECT_EQ(screen->PlayerWidgets()->size(), 0U);
}

TEST_F(WaitingScreenTest, CopyKeyButtonCopiesTheKeyWithItsSharp) {
    screen->Activate([] {});
    EXPECT_TRUE(Button("CopyKeyButton").Click());
    EXPECT_EQ(Engine::Clipboard::GetText(), "#K3Y9");
}

TEST_F(WaitingScreenTest, CopyKeyButtonSaysCopiedForAMoment) {
    screen->Activate([] {});
    const Engine::UI::Text& label = Label("CopyKeyButton/Label");
    ASSERT_TRUE(Button("CopyKeyButton").Click());
    EXPECT_EQ(label.text(), "Copied");
    fixture.RunFrames(60);
    EXPECT_EQ(label.text(), "Copied");
    // The first 60 frames are one second and these bring the total to three, so the label must
    // change back somewhere between those two points.
    fixture.RunFrames(120);
    EXPECT_EQ(label.text(), "Copy");
}

TEST_F(WaitingScreenTest, TheJoinCodeReadsAsThePagesAddressWithTheKey) {
    // The base must be set before Activate, because the link is turned into the code during that
    // call.
    ASSERT_TRUE(Engine::JoinLink::SetBase("https://192.168.1.5:8443/"));
    screen->Activate([] {});
    const auto& grid =
        fixture.Widget<Engine::UI::ModuleGrid>("WaitingScreen/JoinCodeCard/JoinCode");
    EXPECT_EQ(Decode(grid), std::vector<std::string>{"https://192.168.1.5:8443/#join=K3Y9"});
    // The default is restored here because this fixture does not do it, and the second code below
    // is expected to start with it.
    Engine::JoinLink::SetBase(Engine::JoinLink::DEFAULT_BASE);

    // A new group's key, a new code; the wait for the scan takes its place.
    GroupInformationPacket info;
    info.GroupKey = "Q7W2";
    GroupConnection::Instance().SetGroup(std::make_shared<Group>(info));
    screen->Activate([] {});
    // The same grid object is decoded again, so Activate has to redraw it in place.
    EXPECT_EQ(Decode(grid),
              std::vector<std::string>{std::string(Engine::JoinLink::DEFAULT_BASE) + "#join=Q7W2"});
    ASSERT_TRUE(Button("PrepareButton").Click());
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "JoinCodeCard"));
    screen->HideScanInfoContainer();
    EXPECT_TRUE(fixture.IsActive(std::string(ROOT) + "JoinCodeCard"));
}

TEST_F(WaitingScreenTest, TheOwnRunsSummaryTakesTheJoinCodesPlaceForAMoment) {
    // The summary is requested before the screen is activated and must survive the activation.
    screen->ShowRunSummary(4, 4, 44.63F);
    screen->Activate(nullptr);
    EXPECT_TRUE(fixture.IsActive(std::string(ROOT) + "RunSummary"));
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "JoinCodeCard"));
    // The title depends on the first two numbers: 4 of 4 means all flags are removed, while 1 of 4
    // below means that time ran out. The time is cut to one decimal, so 44.63 reads 44.6.
    EXPECT_EQ(Label("RunSummary/TitleText").text(), "All flags removed!");
    EXPECT_EQ(Label("RunSummary/DetailText").text(), "4/4 flags in 44.6 s");
    screen->ShowRunSummary(1, 4, 60.0F);
    EXPECT_EQ(Label("RunSummary/TitleText").text(), "Time's up!");
    // The seconds are turned into frames at 60 a second, with 30 more as a half-second margin so
    // that the check does not fall on the moment of the change.
    fixture.RunFrames(static_cast<int>(screen->runSummarySeconds * 60.0F) + 30);
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "RunSummary"));
    EXPECT_TRUE(fixture.IsActive(std::string(ROOT) + "JoinCodeCard"));
}

TEST_F(WaitingScreenTest, TheLeaveButtonShowsOnlyWithItsCallback) {
    int leaves = 0;
    screen->Activate([] {}, [&] { ++leaves; });
    EXPECT_TRUE(Button("LeaveButton").Click());
    EXPECT_EQ(leaves, 1);
    // The omitted second argument must hide the button even though the activation before it
    // supplied a callback.
    screen->Activate(nullptr);
    EXPECT_FALSE(fixture.IsActive(std::string(ROOT) + "LeaveButton"));
}

TEST_F(WaitingScreenTest, IsTheGroupConnectionsWaitingRoom) {
    // The cast gives the address of the interface part of the screen, which is what Find returns
    // and which may differ from the address of the screen itself.
    EXPECT_EQ(IWaitingRoomScreen::Find(), static_cast<IWaitingRoomScreen*>(screen));
}

} // namespace
} // namespace ScreensTests
