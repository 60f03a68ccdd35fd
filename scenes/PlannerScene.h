#pragma once

#include <string_view>

namespace Engine {
class Scene;
}

// The organiser's scene: the EventPlanner with its own ClientConnection, and
// its form on a portrait canvas (1080 x 1920 reference pixels).
//
// Hierarchy (stable: tests and automation address widgets by these paths;
// the input objects' names are also the stored-settings keys of the
// remembered fields):
//
//   EventPlanner                                 EventPlanner, ClientConnection
//   Canvas                                       Canvas
//   Canvas/Planner                               Panel (background)
//   Canvas/Planner/Title                         Text
//   Canvas/Planner/Event/Header                  Text
//   Canvas/Planner/Event/EventNameLabel          Text
//   Canvas/Planner/Event/EventNameInput          InputField   remembered
//   Canvas/Planner/GameLimits/Header
//   Canvas/Planner/GameLimits/GroupTargetCountInput            remembered
//   Canvas/Planner/GameLimits/GroupTimeLimitInput              remembered
//   Canvas/Planner/GameLimits/RunTargetLimitInput              remembered
//   Canvas/Planner/GameLimits/RunTimeLimitInput                "60"
//   Canvas/Planner/AreaSize/Header
//   Canvas/Planner/AreaSize/WidthInput                         "3"
//   Canvas/Planner/AreaSize/LengthInput                        "3"
//   Canvas/Planner/AreaSize/MinYInput                          "0.8"
//   Canvas/Planner/AreaSize/MaxYInput                          "1.6"
//   Canvas/Planner/ChallengeStart/Header
//   Canvas/Planner/ChallengeStart/StartDateInput               remembered
//   Canvas/Planner/ChallengeStart/StartTimeInput               remembered
//   Canvas/Planner/ChallengeEnd/Header
//   Canvas/Planner/ChallengeEnd/DurationInput                  remembered
//   Canvas/Planner/Password/Header
//   Canvas/Planner/Password/PasswordInput        InputField, content type Password
//   Canvas/Planner/SubmitButton                  Button (Button_SubmitEvent)
//   Canvas/Planner/SubmitButton/Label            Text
//   Canvas/Planner/Status                        Text: the last outcome
//
// Every input has a label next to it, named like the input with "Label" in
// place of "Input" (Canvas/Planner/AreaSize/WidthLabel).
class PlannerScene {
public:
    static constexpr std::string_view PLANNER = "EventPlanner";
    static constexpr std::string_view EVENT_NAME_INPUT = "Canvas/Planner/Event/EventNameInput";
    static constexpr std::string_view GROUP_TARGET_COUNT_INPUT =
        "Canvas/Planner/GameLimits/GroupTargetCountInput";
    static constexpr std::string_view GROUP_TIME_LIMIT_INPUT =
        "Canvas/Planner/GameLimits/GroupTimeLimitInput";
    static constexpr std::string_view RUN_TARGET_LIMIT_INPUT =
        "Canvas/Planner/GameLimits/RunTargetLimitInput";
    static constexpr std::string_view RUN_TIME_LIMIT_INPUT =
        "Canvas/Planner/GameLimits/RunTimeLimitInput";
    static constexpr std::string_view WIDTH_INPUT = "Canvas/Planner/AreaSize/WidthInput";
    static constexpr std::string_view LENGTH_INPUT = "Canvas/Planner/AreaSize/LengthInput";
    static constexpr std::string_view MIN_Y_INPUT = "Canvas/Planner/AreaSize/MinYInput";
    static constexpr std::string_view MAX_Y_INPUT = "Canvas/Planner/AreaSize/MaxYInput";
    static constexpr std::string_view START_DATE_INPUT =
        "Canvas/Planner/ChallengeStart/StartDateInput";
    static constexpr std::string_view START_TIME_INPUT =
        "Canvas/Planner/ChallengeStart/StartTimeInput";
    static constexpr std::string_view DURATION_INPUT = "Canvas/Planner/ChallengeEnd/DurationInput";
    static constexpr std::string_view PASSWORD_INPUT = "Canvas/Planner/Password/PasswordInput";
    static constexpr std::string_view SUBMIT_BUTTON = "Canvas/Planner/SubmitButton";
    static constexpr std::string_view STATUS = "Canvas/Planner/Status";

    // The texts the scene puts into the fields that have no default of their own.
    static constexpr std::string_view RUN_TIME_LIMIT_TEXT = "60";
    static constexpr std::string_view WIDTH_TEXT = "3";
    static constexpr std::string_view LENGTH_TEXT = "3";
    static constexpr std::string_view MIN_Y_TEXT = "0.8";
    static constexpr std::string_view MAX_Y_TEXT = "1.6";

    PlannerScene() = delete;

    // Builds the whole scene into an empty, building scene.
    static void Build(Engine::Scene& scene);
};
