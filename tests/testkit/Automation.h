#pragma once

#include "testkit/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Testkit {

// A client's automation on its standard input and output: one request line,
// one reply line that begins with {"ok" (log lines are skipped).
class AutomationClient {
public:
    using Json = nlohmann::json;

    explicit AutomationClient(ChildProcess& process)
        : process(process) {}

    // The reply; {"ok": false} and a test failure when none came.
    Json Request(const Json& request);
    // The reply's "value" of a request that must succeed; null otherwise.
    Json Value(const Json& request);
    // Lets frames pass, in real time too (the server answers between them),
    // until the request's value equals `expected`; false after `timeout`.
    bool WaitForValue(const Json& request, const Json& expected,
                      std::chrono::milliseconds timeout = 10s);
    // The same, until the value differs from `unwanted`; returns the value.
    Json WaitForChange(const Json& request, const Json& unwanted,
                       std::chrono::milliseconds timeout = 10s);
    // The same, until the label's text holds `part`.
    bool WaitForText(std::string_view path, const std::string& part,
                     std::chrono::milliseconds timeout = 10s);

private:
    ChildProcess& process;
};

// The automation requests that every end-to-end suite sends.
inline nlohmann::json Get(const std::string& path, const std::string& property = "text") {
    return {{"cmd", "get"}, {"path", path}, {"property", property}};
}

inline nlohmann::json Click(const std::string& path) {
    return {{"cmd", "click"}, {"path", path}};
}

// The camera (or the desktop player) at a point, looking along +z.
inline nlohmann::json Pose(float x, float y, float z) {
    return {{"cmd", "pose"}, {"position", {x, y, z}}, {"forward", {0.0F, 0.0F, 1.0F}}};
}

inline nlohmann::json Step(int frames) {
    return {{"cmd", "step"}, {"frames", frames}};
}

// From the first screen to the waiting room of a new group for the server's
// event, as a player does it: the name typed and confirmed, Create on the
// home screen, the group's name, Create, Continue. False (with the step that
// failed) when a screen did not come.
bool CreateGroupThroughTheScreens(AutomationClient& automation, const std::string& playerName,
                                  const std::string& groupName, std::string& failedStep);
// Its two halves, for a test that looks at the home screen between them:
// the name typed and confirmed, until the home screen's state; then from the
// home screen to the waiting room.
bool EnterWithName(AutomationClient& automation, const std::string& playerName,
                   std::string& failedStep);
bool CreateGroupFromHome(AutomationClient& automation, const std::string& groupName,
                         std::string& failedStep);

// The top of the newest flag in the "lines" of a log request's reply: a flag
// logs its top as "(x, y, z), (pole scale)" when it is placed.
std::optional<std::array<float, 3>> NewestFlag(const nlohmann::json& lines);

} // namespace Testkit
