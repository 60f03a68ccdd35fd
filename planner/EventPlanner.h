#pragma once

#include "connection/ConnectionSubscription.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "support/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ClientConnection;

namespace Engine {
class PlayerPrefs;
}

namespace NorvanePacketLibrary::Packets {
class ServerFailMessagePacket;
class ServerSuccessMessagePacket;
namespace Objects {
class Event;
}
} // namespace NorvanePacketLibrary::Packets

// The organiser's form: builds an event from its input fields, signs it with
// the event password and sends it to the game server over the ClientConnection
// on its own object. It stands apart from the game flow.
//
// Start connects (asynchronously), registers the success and fail listeners
// for the planner's lifetime (the status line also follows the connection; an
// event whose answer was lost with the connection is sent again on the next one) and fills the
// seven remembered fields from the stored settings, each under its scene object's name; OnDisable
// writes them back. The password is only ever the signature's key: never stored, logged or shown.
// Like every other field it stays in the form after a submission, so that each submit stands on its
// own. Main loop only.
class EventPlanner : public Engine::Component {
public:
    // Set in the scene. The object names of the remembered fields are their
    // stored-settings keys and must be distinct.
    Engine::ObjectRef<Engine::UI::InputField> eventNameField;
    Engine::ObjectRef<Engine::UI::InputField> groupTargetCountField;
    Engine::ObjectRef<Engine::UI::InputField> groupTimeLimitField;
    Engine::ObjectRef<Engine::UI::InputField> runTargetLimitField;
    Engine::ObjectRef<Engine::UI::InputField> runTimeLimitField;
    Engine::ObjectRef<Engine::UI::InputField> widthField;
    Engine::ObjectRef<Engine::UI::InputField> lengthField;
    Engine::ObjectRef<Engine::UI::InputField> minYField;
    Engine::ObjectRef<Engine::UI::InputField> maxYField;
    Engine::ObjectRef<Engine::UI::InputField> startDateField;
    Engine::ObjectRef<Engine::UI::InputField> startTimeField;
    Engine::ObjectRef<Engine::UI::InputField> durationField;
    Engine::ObjectRef<Engine::UI::InputField> passwordField;
    // The last outcome in words, for an organiser who does not read the log.
    Engine::ObjectRef<Engine::UI::Text> statusText;

    static constexpr std::string_view DEFAULT_EVENT_NAME = "EventName";
    // Characters of the server's reason that the status shows.
    static constexpr std::size_t MAX_REASON_CHARACTERS = 160;
    static constexpr std::string_view DEFAULT_GROUP_TARGET_COUNT = "40";
    static constexpr std::string_view DEFAULT_GROUP_TIME_LIMIT = "300";
    static constexpr std::string_view DEFAULT_RUN_TARGET_LIMIT = "4";
    static constexpr std::string_view DEFAULT_START_DATE = "29/7/2020";
    static constexpr std::string_view DEFAULT_START_TIME = "14:30";
    static constexpr std::string_view DEFAULT_DURATION = "1:30";

    // Where the remembered fields are kept (nullptr: PlayerPrefs::Default()).
    // Set before Start; the store must outlive the planner.
    void UseSettings(Engine::PlayerPrefs* store) { settings = store; }

    // The found connection; nullptr before Start or when the object has none.
    ClientConnection* Connection() const { return connection.Get(); }

    // Puts the stored text under the field's object name into the field, or
    // `fallback` when nothing (or an empty text) is stored.
    void SetInputFieldText(Engine::UI::InputField& inputField, std::string_view fallback);
    // Stores the field's text under the field's object name.
    void StoreFieldText(const Engine::UI::InputField& inputField);

    // Bound to the submit button: checks the connection, builds and signs the
    // event and sends it. Any failure stops the submission before anything is
    // sent, with a log line and the status line saying why.
    void Button_SubmitEvent();

    // The event that the form describes now, with EventId 0; nullptr (after an
    // error line naming the field and its text) when a field does not parse.
    // The password is not read.
    std::shared_ptr<NorvanePacketLibrary::Packets::Objects::Event> CreateEventFromForm();

    // A decimal number in the culture-independent format, with "," taken as
    // the decimal point and a leading point allowed (",75" is 0.75); an empty
    // text is 0. None when the text is not a number.
    static std::optional<float> ParseToFloat(std::string_view value);

    void OnServerSuccess(const NorvanePacketLibrary::Packets::ServerSuccessMessagePacket& packet);
    void OnServerFailed(const NorvanePacketLibrary::Packets::ServerFailMessagePacket& packet);

protected:
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Schedule {
        Support::DateTime start; // UTC
        Support::DateTime end;
    };
    struct FieldFailure {
        const Engine::UI::InputField* field{nullptr};
        std::string expected; // "a date (day/month/year)", …
    };

    Engine::PlayerPrefs& Settings() const;
    // False (after an error line) when a field of the form is missing from the scene.
    bool HasEveryField();
    // Each reports the failure when its field does not parse.
    std::optional<Schedule> ReadSchedule();
    std::optional<float> ReadFloat(const Engine::UI::InputField& field);
    // A target height that a player can reach (Event's playable heights).
    std::optional<float> ReadTargetHeight(const Engine::UI::InputField& field);
    std::optional<std::int64_t> ReadWholeNumber(const Engine::UI::InputField& field,
                                                std::int64_t max);
    void SetStatus(std::string text);
    // Logs the error line and shows the failure; the field's text is named in
    // both (never used for the password).
    void ReportParseFailure(const FieldFailure& failure);
    void ReportNotConnected();
    // Signs and sends; the caller has checked the connection.
    void SignAndSend(const std::shared_ptr<NorvanePacketLibrary::Packets::Objects::Event>& event);

    // The status line's words for the connection, with the fate of a pending event.
    void OnConnectionStarted();
    void OnConnectionEnded();
    bool IsEventPending() const { return createRequest && createRequest->IsPending(); }

    Engine::ObjectRef<ClientConnection> connection;
    ConnectionSubscription subscription{*this};
    // The last submitted event until the server answers it: a creation whose
    // answer was lost with the connection goes out again on the next one.
    std::shared_ptr<PendingRequest> createRequest;
    std::string pendingEventName;
    // Whether the pending event went out again after a loss: a refusal as an
    // identical stored event then means the first sending was accepted.
    bool wasSentAgain{false};
    Engine::PlayerPrefs* settings{nullptr};
    bool hasRestoredFields{false}; // OnDisable stores only what Start filled
};
