/*
 * Builds the organiser's scene in one pass: an object carrying the connection and the planner, an
 * audio object, and a canvas whose form is laid out from top to bottom. A running offset, the
 * cursor, says where the next block starts; each group of rows reads it when created and moves it
 * on when its scope closes, so source order is screen order. The inputs and the status text are
 * handed to the planner's fields as they are made, and the submit button's click is bound to the
 * planner.
 */
#include "scenes/PlannerScene.h"

#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/WidgetEvents.h"
#include "planner/EventPlanner.h"
#include "scenes/ConnectionIndicatorLink.h"
#include "screens/ConnectionIndicator.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/Theme.h"

#include <string>

namespace {

using Engine::GameObject;
using Engine::UI::InputContentType;
using Engine::UI::InputField;
using Engine::UI::RectTransform;
using Engine::UI::Text;

// Reference pixels, measured from the top of the form.
constexpr float MARGIN = 60.0f;
constexpr float LABEL_WIDTH = 440.0f;
// 60 + 440 + 20 = 520. With a reference width of 1080, the inputs are 1080 - 520 - 60 = 500 wide,
// ending at the right margin.
constexpr float INPUT_X = MARGIN + LABEL_WIDTH + 20.0f;
constexpr float INPUT_WIDTH = RectTransform::REFERENCE_WIDTH - INPUT_X - MARGIN;
constexpr float ROW_HEIGHT = 64.0f;
// Measured from the top of one row to the top of the next: a 64 high row leaves a gap of 12.
constexpr float ROW_PITCH = 76.0f;
constexpr float HEADER_PITCH = 60.0f;
constexpr float GROUP_GAP = 20.0f;

// Places `object` at (x, top) below its parent's top-left corner.
RectTransform& PlaceFromTop(GameObject& object, float x, float top, float width, float height) {
    auto& rect = object.AddComponent<RectTransform>();
    // Positions grow upwards, so a distance down from the top edge is negated: a top of 150
    // becomes y = -150.
    rect.Place({0.0f, 1.0f}, {x, -top}, {width, height});
    return rect;
}

// x and top count from the parent's corner, so a label inside a group or button uses that object's
// own offsets. The body style goes on first, because the size and alignment set after it have to
// win; callers use the returned label to override its colour or font style in the same way.
Text& AddText(GameObject& parent, std::string name, std::string text, float x, float top,
              float width, float height, float fontSize) {
    GameObject& object = parent.CreateChild(std::move(name));
    PlaceFromTop(object, x, top, width, height);
    auto& label = object.AddComponent<Text>();
    label.SetText(std::move(text));
    Theme::Style(label, Theme::TextRole::Body);
    label.FontSize = fontSize;
    label.Alignment = Engine::UI::TextAnchor::MiddleLeft;
    return label;
}

// A group of rows stacked from `top`, the full width of the form.
class Group {
public:
    // The cursor is only read here, to place the group; the destructor advances it. It is held by
    // reference, so the caller's variable has to outlive the group.
    Group(GameObject& form, std::string name, std::string header, float& cursor)
        : object(form.CreateChild(std::move(name)))
        , cursor(cursor) {
        auto& rect = object.AddComponent<RectTransform>();
        // Anchored to both top corners, the group is as wide as the form plus SizeDelta.x, which
        // stays 0. The pivot on the top edge keeps the header in place while added rows extend the
        // group downwards.
        rect.AnchorMin = {0.0f, 1.0f};
        rect.AnchorMax = {1.0f, 1.0f};
        rect.Pivot = {0.5f, 1.0f};
        rect.AnchoredPosition = {0.0f, -cursor};
        Text& headerText = AddText(object, "Header", std::move(header), MARGIN, 0.0f,
                                   RectTransform::REFERENCE_WIDTH - 2 * MARGIN, 52.0f, 40.0f);
        headerText.Style = Engine::UI::FontStyle::Bold;
        headerText.TextColor = Theme::PRIMARY;
        height = HEADER_PITCH;
        Resize();
    }
    // A copy would run the destructor a second time and push the cursor down twice.
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // A group with one row is 60 + 76 = 136 high, so a cursor of 150 moves to 306. The widgets
    // stay in the form; only this helper ends.
    ~Group() { cursor += height + GROUP_GAP; }

    // A label and its input, named "<name>Label" and "<name>Input".
    InputField& AddRow(const std::string& name, std::string label, std::string_view text = {},
                       std::string placeholder = {}) {
        // Label and input share the same top, so height may grow only after both are placed. The
        // first row lies at 60, just below the header, the second at 136.
        AddText(object, name + "Label", std::move(label), MARGIN, height, LABEL_WIDTH, ROW_HEIGHT,
                32.0f)
            .TextColor = Theme::MUTED;
        GameObject& inputObject = object.CreateChild(name + "Input");
        PlaceFromTop(inputObject, INPUT_X, height, INPUT_WIDTH, ROW_HEIGHT);
        auto& input = inputObject.AddComponent<InputField>();
        Theme::Style(input);
        input.SetTextWithoutNotify(text);
        input.Placeholder = std::move(placeholder);
        height += ROW_PITCH;
        Resize();
        return input;
    }

private:
    // Relies on the constructor having added the RectTransform before the first call; the result
    // is not checked for null.
    void Resize() { object.GetComponent<RectTransform>()->SizeDelta = {0.0f, height}; }

    GameObject& object;
    float& cursor;
    // Both the group's current height and the offset at which the next row goes.
    float height{0.0f};
};

} // namespace

// The scene's own objects come first, since the form's fields, the click binding and the
// connection indicator all refer to the planner or its connection.
void PlannerScene::Build(Engine::Scene& scene) {
    GameObject& plannerObject = scene.CreateGameObject(std::string(PLANNER));
    auto& connection = plannerObject.AddComponent<ClientConnection>();
    auto& planner = plannerObject.AddComponent<EventPlanner>();
    // The player of the submit button's click.
    GameObject& audio = scene.CreateGameObject("Audio");
    audio.AddComponent<Engine::AudioSource>();
    audio.AddComponent<Common::Audio>();

    GameObject& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<Engine::UI::Canvas>();
    GameObject& background = canvas.CreateChild("Background");
    background.AddComponent<RectTransform>().Stretch();
    background.AddComponent<Engine::UI::Panel>().BackgroundColor = Theme::BACKGROUND;
    // The form is a column of the reference width, in the middle of a wider
    // (landscape) window.
    GameObject& form = canvas.CreateChild("Planner");
    auto& column = form.AddComponent<RectTransform>();
    // Both horizontal anchors sit at the centre, so SizeDelta.x is the column's actual width; the
    // vertical anchors span the canvas, so a SizeDelta.y of 0 means full height.
    column.AnchorMin = {0.5f, 0.0f};
    column.AnchorMax = {0.5f, 1.0f};
    column.SizeDelta = {RectTransform::REFERENCE_WIDTH, 0.0f};

    Text& title = AddText(form, "Title", "Create an event", MARGIN, 40.0f,
                          RectTransform::REFERENCE_WIDTH - 2 * MARGIN, 90.0f, 56.0f);
    title.Style = Engine::UI::FontStyle::Bold;
    title.TextColor = Theme::TEXT;

    // The title covers 40 to 130, which leaves 20 free above the first group.
    float cursor = 150.0f;
    {
        // The braces around each group matter: its destructor moves the cursor at the closing one.
        // Without them, the next group would read the old cursor and lie on top of this one.
        Group group(form, "Event", "Event", cursor);
        planner.eventNameField = group.AddRow("EventName", "Event name");
    }
    {
        Group group(form, "GameLimits", "Game limits", cursor);
        planner.groupTargetCountField = group.AddRow("GroupTargetCount", "Group target count");
        planner.groupTimeLimitField = group.AddRow("GroupTimeLimit", "Group time limit");
        planner.runTargetLimitField = group.AddRow("RunTargetLimit", "Run target limit");
        planner.runTimeLimitField =
            group.AddRow("RunTimeLimit", "Run time limit", RUN_TIME_LIMIT_TEXT);
    }
    {
        Group group(form, "AreaSize", "Area size", cursor);
        planner.widthField = group.AddRow("Width", "Width (m)", WIDTH_TEXT);
        planner.lengthField = group.AddRow("Length", "Length (m)", LENGTH_TEXT);
        planner.minYField = group.AddRow("MinY", "Lowest target height (m)", MIN_Y_TEXT);
        planner.maxYField = group.AddRow("MaxY", "Highest target height (m)", MAX_Y_TEXT);
    }
    {
        Group group(form, "ChallengeStart", "Challenge start (UTC)", cursor);
        planner.startDateField = group.AddRow("StartDate", "Date", {}, "day/month/year");
        planner.startTimeField = group.AddRow("StartTime", "Time", {}, "hour:minute");
    }
    {
        Group group(form, "ChallengeEnd", "Challenge end", cursor);
        planner.durationField = group.AddRow("Duration", "Duration", {}, "hours:minutes");
    }
    {
        Group group(form, "Password", "Password", cursor);
        InputField& password = group.AddRow("Password", "Event password");
        password.ContentType = InputContentType::Password;
        planner.passwordField = password;
    }

    GameObject& submitObject = form.CreateChild("SubmitButton");
    // The six groups have brought the cursor from 150 to 306, 690, 1074, 1306, 1462 and now 1618.
    // A row added to any of them moves the button and the status text down by 76.
    PlaceFromTop(submitObject, MARGIN, cursor, RectTransform::REFERENCE_WIDTH - 2 * MARGIN, 100.0f);
    auto& submit = submitObject.AddComponent<Engine::UI::Button>();
    ScreenBuildHelpers::AddClickSound(submitObject);
    submit.IsSubmit = true;
    AddText(submitObject, "Label", "Submit event", 0.0f, 0.0f,
            RectTransform::REFERENCE_WIDTH - 2 * MARGIN, 100.0f, 44.0f);
    Theme::Style(submit, Theme::ButtonKind::Primary);
    Engine::UI::Bind(submit.onClick, planner, &EventPlanner::Button_SubmitEvent);
    // The button is no Group, so its height and gap are added by hand: 1618 becomes 1738, and the
    // status text ends at 1838.
    cursor += 100.0f + GROUP_GAP;

    Text& status = AddText(form, "Status", "", MARGIN, cursor,
                           RectTransform::REFERENCE_WIDTH - 2 * MARGIN, 100.0f, 30.0f);
    // Shows what the organiser typed; tags in it are not ours to interpret.
    status.IsRichText = false;
    planner.statusText = status;
    // Over the form.
    LinkConnectionIndicator(ConnectionIndicator::Build(canvas), connection);
}
