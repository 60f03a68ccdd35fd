/*
 * Plugs three callbacks into the engine's automation: one names the active screen, one names the
 * current state of the game flow, and one moves the player. The first two return nothing when
 * there is no screen or state to name. The automation holds the callbacks, not this component, so
 * OnDestroy has to clear all three.
 */
#include "scenes/GameAutomationHooks.h"

#include "ar/EditorPlayer.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/automation/AutomationHooks.h"
#include "flow/GameStateMachine.h"
#include "screens/GameScreen.h"
#include "screens/ScreenStateMachine.h"

#include <optional>
#include <string>

void GameAutomationHooks::Awake() {
    Engine::Automation::SetScreenProvider([]() -> std::optional<std::string> {
        // Either the active state or its screen can be missing; both cases end as no name.
        const auto active = ScreenStateMachine::ActiveScreenState();
        GameScreen* screen = active ? active->screen() : nullptr;
        if (screen == nullptr) {
            return std::nullopt;
        }
        return screen->TypeName();
    });
    // The machine is looked up once, while this component awakes, so it must be on the object by
    // then. The ObjectRef lets the callback notice later that the machine is gone.
    Engine::Automation::SetStateProvider(
        [machine = Engine::ObjectRef<GameStateMachine>(
             GetComponent<GameStateMachine>())]() -> std::optional<std::string> {
            const GameStateMachine* live = machine.Get();
            // A machine that is in no state gives nothing, so the name is asked for only when
            // there is a state.
            if (live == nullptr || live->CurrentState() == nullptr) {
                return std::nullopt;
            }
            return live->CurrentStateName();
        });
    Engine::Automation::SetPoseTarget(
        [](const Engine::Vector3& position, const Engine::Vector3& forward) {
            // With no rig yet the pose waits in ARPoseInput for the first AR
            // session. The desktop rig keeps its session, which takes the pose
            // too, but its pose source is the desktop player, so that moves as well.
            Engine::ARPoseInput::Set(position, forward);
            Engine::Scene* scene = Engine::Scene::Current();
            // The pose has been stored by now, so leaving here skips only the desktop player.
            if (scene == nullptr) {
                return;
            }
            for (EditorPlayer* player : scene->FindObjectsOfType<EditorPlayer>()) {
                // The world's up keeps the view level, without a roll to the side.
                player->transform().SetPositionAndRotation(
                    position, Engine::Transform::LookRotation(forward, Engine::VECTOR3_UP));
            }
        });
}

void GameAutomationHooks::OnDestroy() {
    Engine::Automation::SetScreenProvider(nullptr);
    Engine::Automation::SetStateProvider(nullptr);
    Engine::Automation::SetPoseTarget(nullptr);
}
