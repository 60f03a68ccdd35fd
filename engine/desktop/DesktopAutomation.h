#pragma once

// The automation on a desktop window: requests are served after each frame
// while the frames go on in real time (a step or wait counts real frames),
// and "screenshot" writes what the window draws.

#include "engine/automation/AutomationServer.h"
#include "engine/desktop/DesktopRunner.h"

#include <filesystem>

namespace Engine::Desktop {

// Attaches the server to the runner's per-frame hook. The server must have
// been made with AutomationSettings::isWaitingForRequests off, or the window
// stops drawing while it waits for a request. Screenshots go under
// screenshotDirectory. Both must outlive the frames run afterwards.
void AttachAutomation(Automation::AutomationServer& server, DesktopRunner& runner,
                      const std::filesystem::path& screenshotDirectory);

} // namespace Engine::Desktop
