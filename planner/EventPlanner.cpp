/*
 * Turns the organiser's form into a signed event, sends it and reports the outcome in a status
 * line. Start connects, registers the answer listeners and fills the form from the stored
 * settings; OnDisable writes the remembered fields back. Button_SubmitEvent reads the fields in a
 * fixed order, stops at the first bad one, and hands the finished event to SignAndSend. From there
 * createRequest, pendingEventName and wasSentAgain describe the one event waiting for an answer,
 * and the connection and answer handlers read them to word the status.
 */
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
#include "protocol/packets/Packets.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "support/DateTime.h"
#include "support/ShownText.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Engine::Debug;
using NorvanePacketLibrary::Packets::CreateEventPacket;
using NorvanePacketLibrary::Packets::ServerFailMessagePacket;
using NorvanePacketLibrary::Packets::ServerSuccessMessagePacket;
using NorvanePacketLibrary::Packets::Objects::Event;
using NorvanePacketLibrary::Packets::Objects::Vector2;
using PacketId = NorvanePacketLibrary::Packets::Packets;
using Field = Engine::ObjectRef<Engine::UI::InputField> EventPlanner::*;

// The remembered fields in the order of restoring and storing, with their
// defaults.
struct RememberedField {
    // A pointer to member, so that one constant table serves both restoring and storing through
    // this->*field.
    Field field;
    std::string_view fallback;
};

// The password, run time limit, size and height fields are not listed, so they are neither
// restored nor written to the settings.
constexpr RememberedField REMEMBERED_FIELDS[] = {
    {&EventPlanner::eventNameField, EventPlanner::DEFAULT_EVENT_NAME},
    {&EventPlanner::groupTargetCountField, EventPlanner::DEFAULT_GROUP_TARGET_COUNT},
    {&EventPlanner::groupTimeLimitField, EventPlanner::DEFAULT_GROUP_TIME_LIMIT},
    {&EventPlanner::runTargetLimitField, EventPlanner::DEFAULT_RUN_TARGET_LIMIT},
    {&EventPlanner::startDateField, EventPlanner::DEFAULT_START_DATE},
    {&EventPlanner::startTimeField, EventPlanner::DEFAULT_START_TIME},
    {&EventPlanner::durationField, EventPlanner::DEFAULT_DURATION},
};

// A decimal integer between min and max, read by the same rule as the float
// fields (blanks around it and a sign allowed).
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
    const std::optional<std::int64_t> value = Engine::Culture::ParseInteger(text);
    // Both bounds are allowed: with 0 and 255, "255" passes and "256" gives none.
    if (!value || *value < min || *value > max) {
        return std::nullopt;
    }
    return value;
}

// The parts are views into `text`, which must outlive them. There is at least one part, and empty
// ones are kept: "1//2" gives "1", "" and "2", and an empty text gives one empty part.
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

// The first `count` parts of the text split at `separator`, each a 32-bit
// integer; further parts are ignored. None when a part is missing or is not
// such a number.
template <std::size_t count>
std::optional<std::array<int, count>> ParseIntegers(std::string_view text, char separator) {
    const auto parts = Split(text, separator);
    // Checked before the loop, which indexes `parts` up to count - 1. "12:30:45" read with a count
    // of 2 passes and gives 12 and 30.
    if (parts.size() < count) {
        return std::nullopt;
    }
    std::array<int, count> values{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = ParseInteger(parts[i], std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
        if (!value) {
            return std::nullopt;
        }
        // The cast loses nothing, since ParseInteger was given the limits of int.
        values[i] = static_cast<int>(*value);
    }
    return values;
}

// Day, month and year of a date that exists.
std::optional<std::array<int, 3>> ParseDate(std::string_view text) {
    const auto date = ParseIntegers<3>(text, '/');
    // The text has the day first and IsValidCivil takes the year first, hence the reversed
    // indices: "31/12/2025" is read as {31, 12, 2025} and tested as 2025, 12, 31. A date such as
    // 30/2/2025 is refused here.
    if (!date || !Support::DateTime::IsValidCivil((*date)[2], (*date)[1], (*date)[0])) {
        return std::nullopt;
    }
    return date;
}

// The date at hour:minute, as typed in UTC.
std::optional<Support::DateTime> ParseStartTime(const std::array<int, 3>& date,
                                                std::string_view text) {
    const auto time = ParseIntegers<2>(text, ':');
    const auto [day, month, year] = date;
    // ParseDate has already accepted the date, so a failure here comes from the hour or the
    // minute, and the caller can blame the time field.
    if (!time || !Support::DateTime::IsValidCivil(year, month, day, (*time)[0], (*time)[1])) {
        return std::nullopt;
    }
    return Support::DateTime::FromCivil(year, month, day, (*time)[0], (*time)[1], 0, 0,
                                        Support::DateTimeKind::Utc);
}

// The start plus hours:minutes; none when the end would leave the calendar
// (or, for a huge duration, the range of the ticks that count it).
std::optional<Support::DateTime> ParseEndTime(const Support::DateTime& start,
                                              std::string_view text) {
    constexpr std::int64_t TICKS_PER_MINUTE = 60 * Support::DateTime::TICKS_PER_SECOND;
    const auto duration = ParseIntegers<2>(text, ':');
    if (!duration) {
        return std::nullopt;
    }
    // Computed in 64 bits, because a large 32-bit hour count times 60 would not fit an int. "2:30"
    // gives 150.
    const std::int64_t minutes = std::int64_t{(*duration)[0]} * 60 + (*duration)[1];
    // Compared in whole minutes by division, since multiplying a huge duration into ticks first
    // could overflow. With exactly 90 minutes left before MAX_TICKS, "1:30" passes and "1:31" is
    // refused. The second test keeps a negative duration from going below tick 0.
    if (minutes > (Support::DateTime::MAX_TICKS - start.Ticks()) / TICKS_PER_MINUTE ||
        minutes < -(start.Ticks() / TICKS_PER_MINUTE)) {
        return std::nullopt;
    }
    return start + Support::TimeSpan{minutes * TICKS_PER_MINUTE};
}

// How the status line names each field.
struct FieldLabel {
    Field field;
    std::string_view label;
};

// Used twice: HasEveryField requires each field listed here, and ReportParseFailure looks up the
// label. A new field that CreateEventFromForm reads must be added, or it would be dereferenced
// without a check.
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
    // Without a connection the form is still filled in below; Button_SubmitEvent then refuses to
    // send.
    if (connection) {
        connection->Client().ConnectAsync();
        subscription.SetConnection(connection.Get());
        subscription.OnPacket<ServerSuccessMessagePacket>(
            PacketId::ServerSuccessMessage,
            [this](const std::shared_ptr<ServerSuccessMessagePacket>& packet) {
                OnServerSuccess(*packet);
            });
        subscription.OnPacket<ServerFailMessagePacket>(
            PacketId::ServerFailMessage,
            [this](const std::shared_ptr<ServerFailMessagePacket>& packet) {
                OnServerFailed(*packet);
            });
        // Added before any request, so the status is set before a resend.
        subscription.OnConnectionStarted([this] { OnConnectionStarted(); });
        subscription.OnConnectionEnded([this] { OnConnectionEnded(); });
        SetStatus("Connecting to the server…");
    } else {
        Debug::LogError("EventPlanner needs a ClientConnection on its object; events cannot be "
                        "sent",
                        this);
    }

    for (const RememberedField& remembered : REMEMBERED_FIELDS) {
        // A field missing from the scene is passed over here and reported only when an event is
        // submitted.
        if (Engine::UI::InputField* field = (this->*remembered.field).Get()) {
            SetInputFieldText(*field, remembered.fallback);
        }
    }
    // The password is not remembered, so it has to be typed in each run, whatever text the scene
    // holds.
    if (passwordField) {
        passwordField->SetText("");
    }
    // Set last: from now on the fields hold restored, default or typed texts, which OnDisable may
    // store.
    hasRestoredFields = true;
}

void EventPlanner::OnDisable() {
    // Before Start the fields hold only the scene's texts, which must not
    // replace what the organiser typed in an earlier run.
    if (!hasRestoredFields) {
        return;
    }
    // An untouched default is stored too, so a later change of a DEFAULT_ constant shows only
    // where the stored text is missing or empty.
    for (const RememberedField& remembered : REMEMBERED_FIELDS) {
        if (const Engine::UI::InputField* field = (this->*remembered.field).Get()) {
            StoreFieldText(*field);
        }
    }
}

void EventPlanner::OnDestroy() {
    // The connection may outlive this component when only the planner goes.
    subscription.Clear();
}

void EventPlanner::OnConnectionStarted() {
    if (!IsEventPending()) {
        SetStatus("Connected to the server.");
        return;
    }
    // Kept until the next submission. OnServerFailed needs it to explain a refusal that may only
    // mean the first sending had arrived.
    wasSentAgain = true;
    SetStatus("Connected again; the event " + Quoted(pendingEventName) +
              " is sent again, since the server's answer was lost with the connection.");
}

void EventPlanner::OnConnectionEnded() {
    // The request is not closed here: it stays pending, so the next connection start sends it
    // again.
    if (!IsEventPending()) {
        SetStatus("Not connected to the server; retrying.");
        return;
    }
    SetStatus("Not connected to the server; retrying. The event " + Quoted(pendingEventName) +
              " is sent again once connected, since its answer did not arrive.");
}

void EventPlanner::SetInputFieldText(Engine::UI::InputField& inputField,
                                     std::string_view fallback) {
    // The object's name in the scene is the settings key. Renaming a field loses its stored text,
    // and two fields of the same name would share one.
    const std::string stored = Settings().GetString(inputField.name());
    inputField.SetText(stored.empty() ? fallback : std::string_view(stored));
}

void EventPlanner::StoreFieldText(const Engine::UI::InputField& inputField) {
    Settings().SetString(inputField.name(), inputField.text());
}

// Empty text counts as 0, which also gives front() a character to read. ".5" becomes "0.5". A
// comma is a decimal point and not a thousands separator, so "1,500" is read as 1.5.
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

bool EventPlanner::HasEveryField() {
    // Every field but the password is one of the labelled ones.
    for (const FieldLabel& entry : FIELD_LABELS) {
        // The reading methods dereference these fields without testing them again, so this check
        // has to come before them.
        if (!(this->*entry.field)) {
            Debug::LogError("Cannot submit event: a field of the form is missing from the scene",
                            this);
            SetStatus("The form is incomplete; nothing was sent.");
            return false;
        }
    }
    return true;
}

// Reports its own failure, so callers only pass the missing value on. An empty field is no
// failure; it reads as 0.
std::optional<float> EventPlanner::ReadFloat(const Engine::UI::InputField& field) {
    const std::optional<float> value = ParseToFloat(field.text());
    if (!value) {
        ReportParseFailure(FieldFailure{&field, "a number"});
    }
    return value;
}

std::optional<float> EventPlanner::ReadTargetHeight(const Engine::UI::InputField& field) {
    const std::optional<float> value = ReadFloat(field);
    // ReadFloat has already reported it; a second report would replace its message in the status
    // line.
    if (!value) {
        return std::nullopt;
    }
    // Written so that NaN, which compares false, is refused too.
    if (!(*value >= Event::LOWEST_PLAYABLE_HEIGHT && *value <= Event::HIGHEST_PLAYABLE_HEIGHT)) {
        const Engine::Culture& culture = Engine::Culture::Invariant();
        ReportParseFailure(FieldFailure{
            &field, "a height from " + culture.FormatNumber(Event::LOWEST_PLAYABLE_HEIGHT) +
                        " to " + culture.FormatNumber(Event::HIGHEST_PLAYABLE_HEIGHT) +
                        " m, the heights a player can reach"});
        return std::nullopt;
    }
    return value;
}

// Callers pass the largest value of the type the event stores, so their later casts cannot cut
// anything off. For the run target limit, "256" is refused with "a whole number from 0 to 255".
std::optional<std::int64_t> EventPlanner::ReadWholeNumber(const Engine::UI::InputField& field,
                                                          std::int64_t max) {
    const std::optional<std::int64_t> value = ParseInteger(field.text(), 0, max);
    if (!value) {
        ReportParseFailure(FieldFailure{&field, "a whole number from 0 to " + std::to_string(max)});
    }
    return value;
}

std::optional<EventPlanner::Schedule> EventPlanner::ReadSchedule() {
    // The order is fixed: the start time needs the date, and the end needs the start. Only the
    // first bad field is reported.
    const auto date = ParseDate(startDateField->text());
    if (!date) {
        ReportParseFailure(FieldFailure{startDateField.Get(), "a date as day/month/year"});
        return std::nullopt;
    }
    const auto start = ParseStartTime(*date, startTimeField->text());
    if (!start) {
        ReportParseFailure(FieldFailure{startTimeField.Get(), "a time as hour:minute"});
        return std::nullopt;
    }
    const auto end = ParseEndTime(*start, durationField->text());
    if (!end) {
        ReportParseFailure(
            FieldFailure{durationField.Get(), "a duration as hours:minutes that ends by 9999"});
        return std::nullopt;
    }
    return Schedule{*start, *end};
}

std::shared_ptr<Event> EventPlanner::CreateEventFromForm() {
    if (!HasEveryField()) {
        return nullptr;
    }
    // In the order of the submission's steps; the first failure stops it.
    const auto schedule = ReadSchedule();
    // Each read runs only if the one before it gave a value. A bad width leaves the length and all
    // later values empty without reading them, so the status line keeps the message about the
    // width.
    const auto width = schedule ? ReadFloat(*widthField) : std::nullopt;
    const auto length = width ? ReadFloat(*lengthField) : std::nullopt;
    const auto minY = length ? ReadTargetHeight(*minYField) : std::nullopt;
    const auto maxY = minY ? ReadTargetHeight(*maxYField) : std::nullopt;
    constexpr std::int64_t U16_MAX = std::numeric_limits<std::uint16_t>::max();
    constexpr std::int64_t U8_MAX = std::numeric_limits<std::uint8_t>::max();
    const auto groupTargetCount =
        maxY ? ReadWholeNumber(*groupTargetCountField, U16_MAX) : std::nullopt;
    const auto groupTimeLimit =
        groupTargetCount ? ReadWholeNumber(*groupTimeLimitField, U16_MAX) : std::nullopt;
    const auto runTargetLimit =
        groupTimeLimit ? ReadWholeNumber(*runTargetLimitField, U8_MAX) : std::nullopt;
    const auto runTimeLimit =
        runTargetLimit ? ReadWholeNumber(*runTimeLimitField, U16_MAX) : std::nullopt;
    // The last link of the chain: it has a value only if all the earlier ones do, which the
    // dereferences below rely on.
    if (!runTimeLimit) {
        return nullptr;
    }
    return std::make_shared<Event>(
        0, eventNameField->text(), static_cast<std::uint16_t>(*groupTargetCount),
        static_cast<std::uint16_t>(*groupTimeLimit), static_cast<std::uint8_t>(*runTargetLimit),
        static_cast<std::uint16_t>(*runTimeLimit), std::make_shared<Vector2>(*width, *length),
        *minY, *maxY, schedule->start, schedule->end);
}

void EventPlanner::Button_SubmitEvent() {
    // Tested before the form is read, so without a connection no field errors are reported. The
    // connection can still go before the sending, which SignAndSend handles.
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
    // A copy of its own, so that it can be wiped after signing while the field keeps its text for
    // another try.
    std::optional<std::string> secret = passwordField->text();
    try {
        packet.Signature = packet.GenerateSignature(secret);
    } catch (const std::exception& error) {
        // The library's errors name the argument, never its value.
        Debug::LogError(std::string("Cannot sign the event: ") + error.what(), this);
    }
    // Reached after a failed signing as well, because the handler above does not leave the method.
    // OPENSSL_cleanse is used since a plain memset before the release could be optimised away. It
    // must come before reset(), which ends the string's life.
    OPENSSL_cleanse(secret->data(), secret->size());
    secret.reset();
    // Covers both an exception and a signing that gave no result.
    if (!packet.Signature) {
        SetStatus("The event could not be signed; it was not sent.");
        return;
    }

    // Reached only with a signed event, so a submission that failed earlier leaves the previous
    // request waiting for its answer.
    if (createRequest) {
        createRequest->MarkAnswered(); // a new submission replaces an unanswered one
    }
    // Name and flag are set before the request is made, so the connection handlers never describe
    // the new event with the old one's values. The event must have a name here.
    pendingEventName = *event->Name;
    wasSentAgain = false;
    // The request keeps the signed packet, so a repeat after a lost connection sends the same
    // signature and needs no password.
    createRequest = subscription.Request(std::make_shared<CreateEventPacket>(std::move(packet)),
                                         "the event", subscription.ConnectionStarts());
    if (!createRequest->WasSent()) {
        // Closes the request, or the next connection start could send an event the organiser was
        // told had not been sent.
        createRequest->MarkAnswered();
        if (connection && connection->IsConnected()) {
            // Framing refused it (the warning names why), e.g. a very long name.
            SetStatus("The event could not be sent: it does not fit in one packet.");
        } else {
            ReportNotConnected();
        }
        return;
    }
    // `event` still owns the event after the packet was moved away, since the packet was given
    // only a copy of the shared pointer.
    SetStatus("Event " + Quoted(*event->Name) + " sent; waiting for the server's answer.");
}

void EventPlanner::OnServerSuccess(const ServerSuccessMessagePacket& packet) {
    // Closing the request ends its repeats; without this the next connection start would send an
    // accepted event again.
    if (createRequest) {
        createRequest->MarkAnswered();
    }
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
    // Read before MarkAnswered, after which the event no longer counts as pending and a repeat
    // could not be told from a first sending.
    const bool wasRepeat = IsEventPending() && wasSentAgain;
    if (createRequest) {
        createRequest->MarkAnswered();
    }
    std::string status = "The server refused the event: " + reason;
    // The fail name says what kind of refusal; the server's words say why.
    if (const std::optional<std::string> why = packet.Reason()) {
        status += " (" + Support::ShownText(*why, MAX_REASON_CHARACTERS) + ")";
    }
    if (wasRepeat) {
        // The server refuses an exact replay of a signed event.
        status += ". It was sent again after a lost connection: if the server says it is "
                  "stored already, the first sending was accepted.";
    }
    SetStatus(std::move(status));
}

void EventPlanner::ReportParseFailure(const FieldFailure& failure) {
    const std::string& name = failure.field->name();
    const std::string& text = failure.field->text();
    Debug::LogError(
        "Cannot submit event: " + name + " " + Quoted(text) + " is not " + failure.expected, this);
    // The object's name stands in when the field has no label. The log line above uses that name
    // in either case, which helps to find the object in the scene.
    std::string_view label = name;
    for (const FieldLabel& entry : FIELD_LABELS) {
        // Fields are matched by address, so their names and texts play no part.
        if ((this->*entry.field).Get() == failure.field) {
            label = entry.label;
        }
    }
    // `expected` completes the sentence, so it must be worded to follow "is not": Width "abc" is
    // not a number; the event was not sent.
    SetStatus(std::string(label) + " " + Quoted(text) + " is not " + failure.expected +
              "; the event was not sent.");
}

void EventPlanner::ReportNotConnected() {
    Debug::LogWarning("Cannot submit event, because we are not connected to the server!", this);
    SetStatus("Not connected to the server; the event was not sent.");
}

void EventPlanner::SetStatus(std::string text) {
    // The status line is optional. Without it the failures that are also logged can be read in the
    // log.
    if (statusText) {
        statusText->SetText(std::move(text));
    }
}
