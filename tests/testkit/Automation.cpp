/*
 * Drives another process with JSON commands, one per line, and builds waits and whole walks
 * through the screens on top. Commands all pass through Request, which reads up to the matching
 * reply before returning, so replies cannot fall out of step with commands. The screen helpers
 * must run in the order of the screens, first the name and then the group, and they name the step
 * that failed in failedStep.
 */
#include "testkit/Automation.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace Testkit {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

AutomationClient::Json AutomationClient::Request(const Json& request) {
    if (process.WriteLine(request.dump())) {
        while (const auto line = process.ReadLine()) {
            // Other output of the process may come before the reply and is skipped. A reply is
            // recognised only by its beginning, so "ok" has to be its first key.
            if (line->rfind("{\"ok\"", 0) == 0) {
                return Json::parse(*line);
            }
        }
    }
    ADD_FAILURE() << "no reply to " << request.dump();
    return Json{{"ok", false}};
}

// A refused command is recorded as a test failure but does not stop the test; the caller gets null
// where the reply has no value.
AutomationClient::Json AutomationClient::Value(const Json& request) {
    const Json reply = Request(request);
    EXPECT_EQ(reply.value("ok", false), true) << request.dump() << " -> " << reply.dump();
    return reply.contains("value") ? reply["value"] : Json();
}

bool AutomationClient::WaitForValue(const Json& request, const Json& expected,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const Json reply = Request(request);
        if (reply.value("ok", false) && reply["value"] == expected) {
            return true;
        }
        // Running five frames lets frame-driven state move on, and the short sleep gives real time
        // to work outside the frames. Request consumes the reply to the step, so the next poll
        // reads its own.
        Request({{"cmd", "step"}, {"frames", 5}});
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << request.dump() << " never read " << expected.dump();
    return false;
}

AutomationClient::Json AutomationClient::WaitForChange(const Json& request, const Json& unwanted,
                                                       std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const Json reply = Request(request);
        if (reply.value("ok", false) && reply["value"] != unwanted) {
            return reply["value"];
        }
        Request({{"cmd", "step"}, {"frames", 5}});
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << request.dump() << " kept reading " << unwanted.dump();
    // Returning the unwanted value lets the caller detect the timeout by comparison, as
    // CreateGroupFromHome does with an empty array.
    return unwanted;
}

// Unlike the two waits above, running out of time adds no test failure here, so the caller has to
// check the result.
bool AutomationClient::WaitForText(std::string_view path, const std::string& part,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const Json reply = Request({{"cmd", "wait"},
                                    {"path", path},
                                    {"property", "text"},
                                    {"contains", part},
                                    {"maxFrames", 30}});
        if (reply.value("ok", false)) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// A line such as "(1.5, 0, -2), (0, 0, 0, 1)" yields {1.5, 0, -2}; other lines are skipped. The
// last match wins, so the lines must be ordered from oldest to newest. Without a match the result
// is empty.
std::optional<std::array<float, 3>> NewestFlag(const nlohmann::json& lines) {
    static const std::regex FLAG(R"(^\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\), \(.*\)$)");
    std::optional<std::array<float, 3>> newest;
    for (const nlohmann::json& line : lines) {
        std::smatch match;
        const std::string text = line.value("text", "");
        if (std::regex_match(text, match, FLAG)) {
            newest = {std::stof(match[1]), std::stof(match[2]), std::stof(match[3])};
        }
    }
    return newest;
}

namespace {

void TypeInto(AutomationClient& automation, const std::string& path, const std::string& text) {
    automation.Value({{"cmd", "type"}, {"path", path}, {"text", text}});
}

// Request is used instead of Value so that a refused click comes back as false and the caller can
// name the step.
bool ClickOn(AutomationClient& automation, const std::string& path) {
    return automation.Request(Click(path))["ok"] == true;
}

} // namespace

bool EnterWithName(AutomationClient& automation, const std::string& playerName,
                   std::string& failedStep) {
    TypeInto(automation, "Canvas/SettingsScreen/NameInput", playerName);
    if (!ClickOn(automation, "Canvas/SettingsScreen/ConfirmButton") ||
        !automation.WaitForValue({{"cmd", "state"}}, "GroupConnectionState")) {
        failedStep = "connecting with the name";
        return false;
    }
    return true;
}

bool CreateGroupThroughTheScreens(AutomationClient& automation, const std::string& playerName,
                                  const std::string& groupName, std::string& failedStep) {
    // The second part runs only if the first succeeded, so failedStep keeps the step that failed
    // first.
    return EnterWithName(automation, playerName, failedStep) &&
           CreateGroupFromHome(automation, groupName, failedStep);
}

bool CreateGroupFromHome(AutomationClient& automation, const std::string& groupName,
                         std::string& failedStep) {
    using Json = nlohmann::json;
    const auto type = [&](const std::string& path, const std::string& text) {
        TypeInto(automation, path, text);
    };
    const auto click = [&](const std::string& path) { return ClickOn(automation, path); };
    const Json state{{"cmd", "state"}};
    const Json screen{{"cmd", "screen"}};
    // The options may still be empty right after the click, so this waits for them to differ from
    // an empty array. Getting the empty array back means that the time ran out.
    if (!click("Canvas/HomeScreen/CreateGroupButton") ||
        automation.WaitForChange(Get("Canvas/CreateGroupScreen/EventDropdown", "options"),
                                 Json::array()) == Json::array()) {
        failedStep = "the create screen's events";
        return false;
    }
    type("Canvas/CreateGroupScreen/GroupNameInput", groupName);
    if (!click("Canvas/CreateGroupScreen/CreateButton") ||
        !automation.WaitForValue(screen, "GameInfoScreen")) {
        failedStep = "creating the group";
        return false;
    }
    if (!click("Canvas/GameInfoScreen/ContinueButton") ||
        !automation.WaitForValue(state, "WaitForScanningState")) {
        failedStep = "the waiting room";
        return false;
    }
    return true;
}

} // namespace Testkit
