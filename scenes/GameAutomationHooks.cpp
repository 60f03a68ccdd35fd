#include "scenes/GameAutomationHooks.h"

#include "engine/ObjectRef.h"
#include "engine/automation/AutomationHooks.h"
#include "flow/GameStateMachine.h"
#include "screens/GameScreen.h"
#include "screens/ScreenStateMachine.h"

#include <optional>
#include <string>

void GameAutomationHooks::Awake() {
    Engine::Automation::SetScreenProvider([]() -> std::optional<std::string> {
        const auto active = ScreenStateMachine::ActiveScreenState();
        GameScreen* screen = active ? active->screen() : nullptr;
        if (screen == nullptr) {
            return std::nullopt;
        }
        return screen->TypeName();
    });
    Engine::Automation::SetStateProvider(
        [machine = Engine::ObjectRef<GameStateMachine>(
             GetComponent<GameStateMachine>())]() -> std::optional<std::string> {
            const GameStateMachine* live = machine.Get();
            if (live == nullptr || live->CurrentState() == nullptr) {
                return std::nullopt;
            }
            return live->CurrentStateName();
        });
}

void GameAutomationHooks::OnDestroy() {
    Engine::Automation::SetScreenProvider(nullptr);
    Engine::Automation::SetStateProvider(nullptr);
}
