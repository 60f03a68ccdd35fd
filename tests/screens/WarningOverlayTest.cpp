/*
 * Checks the overlay that shows one warning text at a time and plays a sound with it. The fixture
 * gives each warning a text of its own, so a mix-up between two warnings shows up in the label.
 * Tests call ShowWarning, with or without a reason from the server, and read the label, the audio
 * log and the captured log. Showing and hiding go through the label's enabled flag, and the text
 * itself outlives a Hide.
 */
#include "screens/WarningOverlay.h"

#include "ScreensTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Text.h"
#include "screens/ScreenBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScreensTests {
namespace {

using Warning = WarningOverlay::Warning;

class WarningOverlayTest : public ::testing::Test {
protected:
    WarningOverlayTest() {
        overlay = &ScreenBuilder::BuildWarningOverlay(*fixture.canvas);
        overlay->noConnectionWarning = "no connection";
        overlay->invalidGroupKeyWarning = "invalid key";
        overlay->duplicateGroupNameWarning = "duplicate name";
        overlay->noSelectedEventWarning = "no event";
        overlay->groupIsFullWarning = "group full";
        overlay->somethingWentWrongWarning = "something went wrong";
        // The clip has volume 0.2, while the log must show a scale of 1.0: the clip's own volume
        // is not passed as the scale.
        overlay->warningAudio = Engine::AudioClip::Create("warning", 0.2F);
        fixture.Start();
        label = &fixture.Widget<Engine::UI::Text>("WarningOverlay/WarningText");
    }

    ScreenSceneFixture fixture;
    WarningOverlay* overlay{nullptr};
    Engine::UI::Text* label{nullptr};
};

TEST_F(WarningOverlayTest, HiddenWhenCreated) {
    ASSERT_EQ(overlay->warningText.Get(), label);
    EXPECT_EQ(&WarningOverlay::Instance(), overlay);
    EXPECT_FALSE(label->enabled());
}

TEST_F(WarningOverlayTest, EachWarningShowsItsTextAndSounds) {
    const std::vector<std::pair<Warning, std::string>> cases{
        {Warning::NoConnection, "no connection"},
        {Warning::InvalidGroupKey, "invalid key"},
        {Warning::DuplicateGroupName, "duplicate name"},
        {Warning::NoSelectedEvent, "no event"},
        {Warning::GroupIsFull, "group full"},
        {Warning::Other, "something went wrong"},
    };
    for (const auto& [warning, text] : cases) {
        SCOPED_TRACE(text);
        // Hidden and cleared on each pass, so the enabled label and the single log entry must come
        // from this call.
        overlay->Hide();
        Engine::AudioLog::Clear();
        overlay->ShowWarning(warning);
        EXPECT_TRUE(label->enabled());
        EXPECT_EQ(label->text(), text);
        const auto played = Engine::AudioLog::Entries();
        // Fatal, because the lines below read the first entry.
        ASSERT_EQ(played.size(), 1U);
        EXPECT_EQ(played[0].ClipName, "warning");
        EXPECT_EQ(played[0].Kind, Engine::AudioPlayKind::OneShot);
        EXPECT_FLOAT_EQ(played[0].VolumeScale, 1.0F);
    }
    // None of the six known warnings writes to the log; the unknown one further down does.
    EXPECT_TRUE(fixture.capture->Entries().empty());
}

TEST_F(WarningOverlayTest, TheServersReasonGoesUnderTheGenericWarningAsText) {
    struct Case {
        const char* name;
        Warning warning;
        std::optional<std::string> reason;
        std::string shown; // as drawn
    };
    const std::string longReason(300, 'x');
    // A reason is added, after a line break, just to Warning::Other. Its own breaks become spaces
    // one character at a time, so "\r\n" leaves two. The 300 characters exceed the limit, so
    // MAX_REASON_CHARACTERS of them stay and an ellipsis follows.
    const Case cases[] = {
        {"the reason under the generic warning", Warning::Other,
         "A group needs a name, and names have at most 100 bytes",
         "something went wrong\nA group needs a name, and names have at most 100 bytes"},
        {"a specific warning says enough", Warning::InvalidGroupKey, "no such key", "invalid key"},
        {"no reason", Warning::Other, std::nullopt, "something went wrong"},
        {"an empty reason", Warning::Other, "", "something went wrong"},
        {"markup and line breaks are text on one line", Warning::Other,
         "<size=500>big</size>\r\nnext", "something went wrong\n<size=500>big</size>  next"},
        {"cut short", Warning::Other, longReason,
         "something went wrong\n" + std::string(WarningOverlay::MAX_REASON_CHARACTERS, 'x') +
             "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no Hide between the cases, so each call also has to replace the whole text of
        // the one before, including its reason.
        overlay->ShowWarning(c.warning, c.reason);
        EXPECT_EQ(label->DisplayText(), c.shown);
        for (const Engine::RichTextRun& run : label->Runs()) {
            // A run that gives back the base size of 10 carries no size of its own, so
            // "<size=500>" was drawn as text and not applied.
            EXPECT_EQ(run.FontSize(10.0F), 10.0F);
        }
    }
}

TEST_F(WarningOverlayTest, AnUnknownWarningIsLoggedAndShownAsSomethingWentWrong) {
    // A value without a text of its own; the log names it by its number.
    overlay->ShowWarning(static_cast<Warning>(7));
    EXPECT_TRUE(label->enabled());
    EXPECT_EQ(label->text(), "something went wrong");
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Warning, "Unknown warning type: 7"));
}

TEST_F(WarningOverlayTest, HideStopsDrawingButKeepsTheText) {
    overlay->ShowWarning(Warning::GroupIsFull);
    overlay->Hide();
    EXPECT_FALSE(label->enabled());
    EXPECT_EQ(label->text(), "group full");
}

} // namespace
} // namespace ScreensTests
