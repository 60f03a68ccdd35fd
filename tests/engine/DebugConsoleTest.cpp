/*
 * Exercises a console that maps exact names to callbacks, and a clipboard reached through static
 * calls whose backend can be swapped. The console tests register lambdas, invoke them by name and
 * read the outcome from locals captured by reference. The clipboard's backend is shared by the
 * whole process, so the test that swaps it also puts a memory clipboard back.
 */
#include "engine/DebugConsole.h"

#include "engine/Clipboard.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

TEST(DebugConsoleTest, ActionsAreListedInOrderAndInvokedByName) {
    DebugConsole console;
    std::vector<std::string> calls;
    console.AddAction("Restart Testing 2", [&] { calls.push_back("restart"); });
    console.AddAction("Other", [&] { calls.push_back("other"); });
    // Reusing a name replaces the callback but keeps its place in the list, so this name still
    // comes before "Other" and only "replaced" is recorded.
    console.AddAction("Restart Testing 2", [&] { calls.push_back("replaced"); });
    EXPECT_EQ(console.ActionNames(), (std::vector<std::string>{"Restart Testing 2", "Other"}));

    EXPECT_TRUE(console.Invoke("Restart Testing 2"));
    EXPECT_FALSE(console.Invoke("restart testing 2")); // names are exact
    EXPECT_EQ(calls, std::vector<std::string>{"replaced"});

    EXPECT_TRUE(console.RemoveAction("Restart Testing 2"));
    EXPECT_FALSE(console.RemoveAction("Restart Testing 2"));
    EXPECT_FALSE(console.Invoke("Restart Testing 2"));
    EXPECT_EQ(console.ActionNames(), std::vector<std::string>{"Other"});
}

TEST(DebugConsoleTest, AnActionMayRemoveItselfWhileItRuns) {
    DebugConsole console;
    int runs = 0;
    console.AddAction("Once", [&] {
        ++runs;
        // The callback removes its own entry and adds another while Invoke is still running it, so
        // Invoke must cope with the list changing under it.
        console.RemoveAction("Once");
        console.AddAction("Later", [] {});
    });
    EXPECT_TRUE(console.Invoke("Once"));
    EXPECT_FALSE(console.Invoke("Once"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(console.ActionNames(), std::vector<std::string>{"Later"});
}

TEST(ClipboardTest, BackendCanBeReplaced) {
    class RecordingClipboard : public IClipboard {
    public:
        // Refers to the test's vector, because the backend itself is handed over to Clipboard and
        // cannot be asked later.
        explicit RecordingClipboard(std::vector<std::string>& written)
            : written(written) {}
        std::string GetText() override { return "from backend"; }
        void SetText(std::string_view text) override { written.emplace_back(text); }

    private:
        std::vector<std::string>& written;
    };

    Clipboard::SetText("#AB12");
    EXPECT_EQ(Clipboard::GetText(), "#AB12");
    std::vector<std::string> written;
    Clipboard::SetBackend(std::make_unique<RecordingClipboard>(written));
    Clipboard::SetText("#CD34");
    EXPECT_EQ(written, std::vector<std::string>{"#CD34"});
    EXPECT_EQ(Clipboard::GetText(), "from backend");
    // The recording backend refers to the local `written`, so it must be replaced before this test
    // returns.
    Clipboard::SetBackend(nullptr); // back to a fresh memory clipboard
    EXPECT_EQ(Clipboard::GetText(), "");
}

} // namespace
} // namespace Engine
