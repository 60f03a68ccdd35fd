#include "planner/EventPlanner.h"

#include "connection/ClientConnection.h"
#include "engine/Culture.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "protocol/io/Errors.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/Vector2.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "support/DateTime.h"
#include "support/ShownText.h"

#include <openssl/crypto.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Engine::Debug;
using NorvanePacketLibrary::Packets::CreateEventPacket;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::ServerFailMessagePacket;
using NorvanePacketLibrary::Packets::ServerSuccessMessagePacket;
using NorvanePacketLibrary::Packets::Objects::Event;
using NorvanePacketLibrary::Packets::Objects::Vector2;
using PacketId = NorvanePacketLibrary::Packets::Packets;
using Field = Engine::ObjectRef<Engine::UI::InputField> EventPlanner::*;

// The remembered fields in the order of restoring and storing, with their
// defaults.
struct RememberedField {
    Field field;
    std::string_view fallback;
};

constexpr RememberedField REMEMBERED_FIELDS[] = {
    {&EventPlanner::eventNameField, EventPlanner::DEFAULT_EVENT_NAME},
    {&EventPlanner::groupTargetCountField, EventPlanner::DEFAULT_GROUP_TARGET_COUNT},
    {&EventPlanner::groupTimeLimitField, EventPlanner::DEFAULT_GROUP_TIME_LIMIT},
    {&EventPlanner::runTargetLimitField, EventPlanner::DEFAULT_RUN_TARGET_LIMIT},
    {&EventPlanner::startDateField, EventPlanner::DEFAULT_START_DATE},
    {&EventPlanner::startTimeField, EventPlanner::DEFAULT_START_TIME},
    {&EventPlanner::durationField, EventPlanner::DEFAULT_DURATION},
};

std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer between min and max: blanks around it and a sign allowed.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
    text = Trim(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t at = text.find(separator, begin);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
}

constexpr std::int64_t INT_MIN_VALUE = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT_MAX_VALUE = std::numeric_limits<std::int32_t>::max();

// The first two parts of "a:b" as integers; further parts are ignored.
std::optional<std::pair<std::int64_t, std::int64_t>> ParsePair(std::string_view text) {
    const auto parts = Split(text, ':');
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const auto first = ParseInteger(parts[0], INT_MIN_VALUE, INT_MAX_VALUE);
    const auto second = ParseInteger(parts[1], INT_MIN_VALUE, INT_MAX_VALUE);
    if (!first || !second) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

// How the status line names each field.
struct FieldLabel {
    Field field;
    std::string_view label;
};

constexpr FieldLabel FIELD_LABELS[] = {
    {&EventPlanner::eventNameField, "Event name"},
    {&EventPlanner::groupTargetCountField, "Group target count"},
    {&EventPlanner::groupTimeLimitField, "Group time limit"},
    {&EventPlanner::runTargetLimitField, "Run target limit"},
    {&EventPlanner::runTimeLimitField, "Run time limit"},
    {&EventPlanner::widthField, "Width"},
    {&EventPlanner::lengthField, "Length"},
    {&EventPlanner::minYField, "Lowest target height"},
    {&EventPlanner::maxYField, "Highest target height"},
    {&EventPlanner::startDateField, "Start date"},
    {&EventPlanner::startTimeField, "Start time"},
    {&EventPlanner::durationField, "Duration"},
};

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

Engine::PlayerPrefs& EventPlanner::Settings() const {
    return settings != nullptr ? *settings : Engine::PlayerPrefs::Default();
}

void EventPlanner::Start() {
    connection = GetComponent<ClientConnection>();
    if (connection) {
        connection->Client().ConnectAsync();
        connection->WaitForServerPacket<ServerSuccessMessagePacket>(
            PacketId::ServerSuccessMessage, this,
            [this](const std::shared_ptr<ServerSuccessMessagePacket>& packet) {
                OnServerSuccess(*packet);
            });
        connection->WaitForServerPacket<ServerFailMessagePacket>(
            PacketId::ServerFailMessage, this,
            [this](const std::shared_ptr<ServerFailMessagePacket>& packet) {
                OnServerFailed(*packet);
            });
        connectionStartedToken =
            connection->OnConnectionStarted.Add([this] { SetStatus("Connected to the server."); });
        connectionEndedToken = connection->OnConnectionEnded.Add(
            [this] { SetStatus("Not connected to the server; retrying."); });
        SetStatus("Connecting to the server…");
    } else {
        Debug::LogError("EventPlanner needs a ClientConnection on its object; events cannot be "
                        "sent",
                        this);
    }

    for (const RememberedField& remembered : REMEMBERED_FIELDS) {
        if (Engine::UI::InputField* field = (this->*remembered.field).Get()) {
            SetInputFieldText(*field, remembered.fallback);
        }
    }
    if (passwordField) {
        passwordField->SetText("");
    }
    hasRestoredFields = true;
}

void EventPlanner::OnDisable() {
    // Before Start the fields hold only the scene's texts, which must not
    // replace what the organiser typed in an earlier run.
    if (!hasRestoredFields) {
        return;
    }
    for (const RememberedField& remembered : REMEMBERED_FIELDS) {
        if (const Engine::UI::InputField* field = (this->*remembered.field).Get()) {
            StoreFieldText(*field);
        }
    }
}

void EventPlanner::OnDestroy() {
    // The connection may outlive this component when only the planner goes.
    if (ClientConnection* current = connection.Get()) {
        current->StopReceivingServerPackets(this);
        current->OnConnectionStarted.Remove(connectionStartedToken);
        current->OnConnectionEnded.Remove(connectionEndedToken);
    }
}

void EventPlanner::SetInputFieldText(Engine::UI::InputField& inputField,
                                     std::string_view fallback) {
    const std::string stored = Settings().GetString(inputField.name());
    inputField.SetText(stored.empty() ? fallback : std::string_view(stored));
}

void EventPlanner::StoreFieldText(const Engine::UI::InputField& inputField) {
    Settings().SetString(inputField.name(), inputField.text());
}

std::optional<float> EventPlanner::ParseToFloat(std::string_view value) {
    std::string text = value.empty() ? std::string("0") : std::string(value);
    if (text.front() == '.') {
        text.insert(0, "0");
    }
    for (char& c : text) {
        if (c == ',') {
            c = '.';
        }
    }
    return Engine::Culture::Invariant().ParseFloat(text);
}

std::shared_ptr<Event> EventPlanner::CreateEventFromForm() {
    // Every field but the password is one of the labelled ones.
    for (const FieldLabel& entry : FIELD_LABELS) {
        if (!(this->*entry.field)) {
            Debug::LogError("Cannot submit event: a field of the form is missing from the scene",
                            this);
            SetStatus("The form is incomplete; nothing was sent.");
            return nullptr;
        }
    }
    const auto fail = [this](const Engine::UI::InputField& field, std::string expected) {
        ReportParseFailure(FieldFailure{&field, std::move(expected)});
        return nullptr;
    };

    const auto dateParts = Split(startDateField->text(), '/');
    std::optional<std::int64_t> day;
    std::optional<std::int64_t> month;
    std::optional<std::int64_t> year;
    if (dateParts.size() >= 3) {
        day = ParseInteger(dateParts[0], INT_MIN_VALUE, INT_MAX_VALUE);
        month = ParseInteger(dateParts[1], INT_MIN_VALUE, INT_MAX_VALUE);
        year = ParseInteger(dateParts[2], INT_MIN_VALUE, INT_MAX_VALUE);
    }
    const auto toInt = [](std::int64_t value) { return static_cast<int>(value); };
    try {
        if (!day || !month || !year) {
            throw std::out_of_range("incomplete date");
        }
        Support::DateTime::FromCivil(toInt(*year), toInt(*month), toInt(*day));
    } catch (const std::out_of_range&) {
        return fail(*startDateField, "a date as day/month/year");
    }

    const auto time = ParsePair(startTimeField->text());
    Support::DateTime startTime;
    try {
        if (!time) {
            throw std::out_of_range("incomplete time");
        }
        startTime = Support::DateTime::FromCivil(toInt(*year), toInt(*month), toInt(*day),
                                                 toInt(time->first), toInt(time->second), 0, 0,
                                                 Support::DateTimeKind::Utc);
    } catch (const std::out_of_range&) {
        return fail(*startTimeField, "a time as hour:minute");
    }

    const auto duration = ParsePair(durationField->text());
    Support::DateTime endTime;
    try {
        if (!duration) {
            throw std::out_of_range("incomplete duration");
        }
        const std::int64_t minutes = duration->first * 60 + duration->second;
        endTime = startTime +
                  std::chrono::duration_cast<Support::TimeSpan>(std::chrono::minutes(minutes));
    } catch (const std::out_of_range&) {
        return fail(*durationField, "a duration as hours:minutes");
    }

    const auto width = ParseToFloat(widthField->text());
    if (!width) {
        return fail(*widthField, "a number");
    }
    const auto length = ParseToFloat(lengthField->text());
    if (!length) {
        return fail(*lengthField, "a number");
    }
    const auto minY = ParseToFloat(minYField->text());
    if (!minY) {
        return fail(*minYField, "a number");
    }
    const auto maxY = ParseToFloat(maxYField->text());
    if (!maxY) {
        return fail(*maxYField, "a number");
    }

    constexpr std::int64_t U16_MAX = std::numeric_limits<std::uint16_t>::max();
    constexpr std::int64_t U8_MAX = std::numeric_limits<std::uint8_t>::max();
    const auto wholeNumber = [this](const Engine::UI::InputField& field, std::int64_t max) {
        std::optional<std::int64_t> value = ParseInteger(field.text(), 0, max);
        if (!value) {
            ReportParseFailure(
                FieldFailure{&field, "a whole number from 0 to " + std::to_string(max)});
        }
        return value;
    };
    const auto groupTargetCount = wholeNumber(*groupTargetCountField, U16_MAX);
    if (!groupTargetCount) {
        return nullptr;
    }
    const auto groupTimeLimit = wholeNumber(*groupTimeLimitField, U16_MAX);
    if (!groupTimeLimit) {
        return nullptr;
    }
    const auto runTargetLimit = wholeNumber(*runTargetLimitField, U8_MAX);
    if (!runTargetLimit) {
        return nullptr;
    }
    const auto runTimeLimit = wholeNumber(*runTimeLimitField, U16_MAX);
    if (!runTimeLimit) {
        return nullptr;
    }

    return std::make_shared<Event>(
        0, eventNameField->text(), static_cast<std::uint16_t>(*groupTargetCount),
        static_cast<std::uint16_t>(*groupTimeLimit), static_cast<std::uint8_t>(*runTargetLimit),
        static_cast<std::uint16_t>(*runTimeLimit), std::make_shared<Vector2>(*width, *length),
        *minY, *maxY, startTime, endTime);
}

void EventPlanner::Button_SubmitEvent() {
    if (!connection || !connection->IsConnected()) {
        ReportNotConnected();
        return;
    }
    const std::shared_ptr<Event> event = CreateEventFromForm();
    if (!event) {
        return;
    }
    SignAndSend(event);
}

void EventPlanner::SignAndSend(const std::shared_ptr<Event>& event) {
    CreateEventPacket packet{event};
    if (!passwordField || passwordField->text().empty()) {
        // The signature needs a key; an unsigned event would only be refused.
        Debug::LogError("Cannot submit event: the event password is empty", this);
        SetStatus("Enter the event password; the event was not sent.");
        return;
    }
    std::optional<std::string> secret = passwordField->text();
    try {
        packet.Signature = packet.GenerateSignature(secret);
    } catch (const std::exception& error) {
        // The library's errors name the argument, never its value.
        Debug::LogError(std::string("Cannot sign the event: ") + error.what(), this);
    }
    OPENSSL_cleanse(secret->data(), secret->size());
    secret.reset();
    if (!packet.Signature) {
        SetStatus("The event could not be signed; it was not sent.");
        return;
    }

    bool isSent = false;
    try {
        isSent = PacketSender::SendAsync(packet, connection->Client());
    } catch (const std::exception& error) {
        // An event too large for one frame, for example a very long name.
        Debug::LogError(std::string("Cannot submit event: ") + error.what(), this);
        SetStatus("The event could not be sent: " + std::string(error.what()));
        return;
    }
    if (!isSent) {
        ReportNotConnected();
        return;
    }
    ClearPassword();
    SetStatus("Event " + Quoted(*event->Name) + " sent; waiting for the server's answer.");
}

void EventPlanner::ClearPassword() {
    if (!passwordField) {
        return;
    }
    // Overwrite the field's own buffer before emptying it, so the text does
    // not linger in freed memory.
    passwordField->SetTextWithoutNotify(std::string(passwordField->text().size(), '\0'));
    passwordField->SetText("");
}

void EventPlanner::OnServerSuccess(const ServerSuccessMessagePacket& packet) {
    Debug::Log("Event data is succesfully received by the server!", this);
    std::string status = "The server accepted the event.";
    if (packet.Info && !packet.Info->empty()) {
        status += " (" + *packet.Info + ")";
    }
    SetStatus(std::move(status));
}

void EventPlanner::OnServerFailed(const ServerFailMessagePacket& packet) {
    const std::string reason = NorvanePacketLibrary::Packets::ToString(packet.Message);
    Debug::LogWarning("Server failed to handle the event data: " + reason, this);
    std::string status = "The server refused the event: " + reason;
    // The fail name says what kind of refusal; the server's words say why.
    if (const std::optional<std::string> why = packet.Reason()) {
        status += " (" + Support::ShownText(*why, MAX_REASON_CHARACTERS) + ")";
    }
    SetStatus(std::move(status));
}

void EventPlanner::ReportParseFailure(const FieldFailure& failure) {
    const std::string& name = failure.field->name();
    const std::string& text = failure.field->text();
    Debug::LogError(
        "Cannot submit event: " + name + " " + Quoted(text) + " is not " + failure.expected, this);
    std::string_view label = name;
    for (const FieldLabel& entry : FIELD_LABELS) {
        if ((this->*entry.field).Get() == failure.field) {
            label = entry.label;
        }
    }
    SetStatus(std::string(label) + " " + Quoted(text) + " is not " + failure.expected +
              "; the event was not sent.");
}

void EventPlanner::ReportNotConnected() {
    Debug::LogWarning("Cannot submit event, because we are not connected to the server!", this);
    SetStatus("Not connected to the server; the event was not sent.");
}

void EventPlanner::SetStatus(std::string text) {
    if (statusText) {
        statusText->SetText(std::move(text));
    }
}
