/*
 * Takes one packet at a time from a connection, decides whether that connection may ask for it,
 * and answers through the sink or hands it to the lobby. Connect makes the session that Receive
 * looks up; Receive then settles the version and picks the handler by the packet's type, and its
 * false return stands for a connection to close. Two limits hold back costly work: a token bucket
 * for event lists, shared by all connections, and pauses after wrong signatures, by address and
 * overall. A StoreError during a request ends in Receive as a fail message. Tick drives the lobby
 * and the store's retries.
 */
#include "devserver/GameService.h"

#include "devserver/EventRules.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

namespace DevServer {

using namespace NorvanePacketLibrary::Packets;
using FailMessage = ServerFailMessagePacket::FailMessage;

namespace {

// Event lists are cut to what fits one frame (65535 bytes) with room to spare;
// a name's length prefix takes at most 5 bytes.
constexpr std::size_t EVENT_LIST_BYTES = 60000;
// What one entry takes besides its name: the identifier, the name's prefix at its longest and the
// two times, 25 bytes in all. With names of 20 bytes an entry counts 45, so 1333 of them fit.
constexpr std::size_t DURATION_FIXED_BYTES = 4 + 5 + 8 + 8;
// 48 bytes besides the name; with names of 20 bytes an event counts 68, so 882 of them fit.
constexpr std::size_t EVENT_FIXED_BYTES = 43 + 5;

// Null when the packet is of another type. The cast is made on a pointer because on a reference it
// would throw, and Receive tries one type after another.
template <class T>
const T* As(const BasePacket& packet) {
    return dynamic_cast<const T*>(&packet);
}

// "192.0.2.1:5000" and "::1:5000" without the port.
std::string AddressOf(const std::string& peer) {
    // The last colon, since an IPv6 address has colons of its own. Without the port, a new
    // connection from the same address meets the same record of wrong signatures.
    const auto colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

// Each kind of filter once: a request that repeats one a thousand times costs
// what one with each kind once costs.
std::vector<Filters::DateFilter>
Folded(const std::optional<std::vector<Filters::DateFilter>>& filters) {
    // Keeps the order of first appearance: A, B, A becomes A, B. A request without filters gives
    // an empty list. The search stays short, as the list cannot outgrow the number of kinds.
    std::vector<Filters::DateFilter> folded;
    for (const Filters::DateFilter filter : filters.value_or(std::vector<Filters::DateFilter>{})) {
        if (std::find(folded.begin(), folded.end(), filter) == folded.end()) {
            folded.push_back(filter);
        }
    }
    return folded;
}

std::string SecondsText(Support::TimeSpan span) {
    // Cut to tenths, not rounded: 1250 ms gives 12 tenths and the text "1.2 s".
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(span).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

// Parameters and members share their names, and the parameters have been moved from by the time
// the lobby is made, hence `this->`. Members are initialised in the order of their declaration, so
// options, log and events have to be declared before the lobby. The bucket starts full.
GameService::GameService(IPacketSink& sink, EventStore& store, const IClock& clock,
                         GameOptions options, Log log)
    : sink{sink}
    , store{store}
    , clock{clock}
    , options{std::move(options)}
    , log{std::move(log)}
    , events{store}
    , lobby{sink,
            store,
            events,
            clock,
            this->log,
            this->options.Seed,
            this->options.IsEachStateLogged}
    , lobbyTokens{this->options.LobbyRequestBurst}
    , lobbyRefilledAt{clock.UtcNow()} {}

bool GameService::IsVersionAccepted(const Objects::Version& version,
                                    const Objects::SystemVersion& minimum) {
    // The wire's Patch is the text's fourth part and Build its third.
    return std::tie(version.Major, version.Minor, version.Build, version.Patch) >=
           std::tie(minimum.Major, minimum.Minor, minimum.Build, minimum.Revision);
}

// Returns the demo event that is running, if there is one, so a restart within its time adds no
// second one. Once it is over, the next call stores a new one.
std::int32_t GameService::EnsureDemoEvent(EventStore& store, Support::DateTime now) {
    for (const Objects::Event& event : store.Events()) {
        if (event.Name == DEMO_EVENT_NAME && EventRules::IsCurrent(event, now)) {
            return event.EventId;
        }
    }
    // The identifier 0 is only a filler, which AddEvent ignores. The event starts now and lasts
    // two hours.
    const Objects::Event demo{0,
                              DEMO_EVENT_NAME,
                              12,
                              300,
                              4,
                              60,
                              std::make_shared<Objects::Vector2>(3.0F, 3.0F),
                              0.8F,
                              1.6F,
                              now,
                              now + std::chrono::hours{2}};
    return store.AddEvent(demo);
}

void GameService::Connect(ConnectionId connection, const std::string& peer) {
    // A number used before gets a new session, so nothing of the old one carries over.
    sessions[connection] = Session{peer, AddressOf(peer)};
    log("connection " + std::to_string(connection) + " from " + peer);
}

void GameService::Disconnect(ConnectionId connection, std::chrono::milliseconds silentFor) {
    // An unknown connection, or one reported closed twice, stops here, so the lobby hears of each
    // closing once.
    if (sessions.erase(connection) == 0) {
        return;
    }
    log("connection " + std::to_string(connection) + " closed");
    lobby.Disconnect(connection, silentFor);
}

// The lobby comes first, so changes it queues in this tick are tried in the same tick. After a
// failed write the store holds back until Retry is called, and this regular call is what gets it
// going again.
void GameService::Tick() {
    lobby.Tick();
    store.Retry();
}

// False is for an unknown connection or one that skipped the version check. A refused request or a
// store failure returns true, so the client can go on.
bool GameService::Receive(ConnectionId connection, const BasePacket& packet) {
    const auto found = sessions.find(connection);
    if (found == sessions.end()) {
        return false;
    }
    Session& session = found->second;
    // Used for log and refusal texts only; the handler is chosen by the packet's C++ type.
    const auto id = static_cast<Packets>(packet.Id);

    try {
        if (const auto* version = As<VersionPacket>(packet)) {
            CheckVersion(connection, session, *version);
            return true;
        }
        // The organiser's form connects only to create events and checks no
        // version; its request proves itself by its signature.
        if (const auto* create = As<CreateEventPacket>(packet)) {
            CreateEvent(connection, *create);
            return true;
        }
        if (!session.IsVerified) {
            // A client checks its version once per run, on its first
            // connection: one whose connection came back goes on with the
            // lobby's requests (or its rejoin) without it. Requests that need
            // a group come after one of those; a turned-down version keeps
            // the connection out.
            const auto* join = As<JoinGroupRequestPacket>(packet);
            const bool isLobbyRequest = join != nullptr || As<CreateGroupPacket>(packet) ||
                                        As<EventDurationRequestPacket>(packet) ||
                                        As<EventRequestPacket>(packet);
            // A player's state or a finished run on an unverified session ends here, and so does
            // any request after a refused version.
            if (session.IsRefused || !isLobbyRequest) {
                log("connection " + std::to_string(connection) + " closed: " + ToString(id) +
                    " before the version check");
                return false;
            }
            // A nonzero identifier marks a rejoin. If the lobby turns it down, the session stays
            // unverified but the connection stays open.
            if (join != nullptr && join->PlayerIdentifier != 0) {
                // Only a place kept for it lets a rejoin stand for the version.
                session.IsVerified = lobby.JoinGroup(connection, *join);
                // JoinGroup has dealt with the packet; going on would hand it over a second time.
                return true;
            }
            // No return here: the packet goes on to the handlers below and gets its answer.
            session.IsVerified = true;
            log("connection " + std::to_string(connection) + ": " + ToString(id) +
                " without a version, from a client that came back");
        }

        const auto* durationRequest = As<EventDurationRequestPacket>(packet);
        const auto* eventRequest = As<EventRequestPacket>(packet);
        // TakeLobbyRequest stands last in the condition, so only requests for event lists spend a
        // token. Creating or joining a group costs none.
        if ((durationRequest != nullptr || eventRequest != nullptr) && !TakeLobbyRequest()) {
            Refuse(connection, "The server is busy; ask again in a moment");
        } else if (durationRequest != nullptr) {
            SendEventDurations(connection, *durationRequest);
        } else if (eventRequest != nullptr) {
            SendEvents(connection, *eventRequest);
        } else if (const auto* create = As<CreateGroupPacket>(packet)) {
            lobby.CreateGroup(connection, *create);
        } else if (const auto* join = As<JoinGroupRequestPacket>(packet)) {
            lobby.JoinGroup(connection, *join);
        } else if (const auto* state = As<PlayerStatePacket>(packet)) {
            lobby.ChangeState(connection, state->State);
        } else if (const auto* finish = As<RunFinishPacket>(packet)) {
            lobby.FinishRun(connection, *finish);
        } else if (const auto* notification = As<NotificationPacket>(packet)) {
            lobby.Notify(connection, notification->Reason);
        } else {
            // Any other packet, such as one of the server's own answers sent back, is refused
            // without closing the connection.
            Refuse(connection, ToString(id) + " is not a request");
        }
    } catch (const StoreError& error) {
        // SQLite's text goes to the log alone; the client gets a general message. Results and
        // group states that only wait in the queue do not come here, because Retry keeps their
        // failure to itself.
        log("store failure for connection " + std::to_string(connection) + ": " + error.what());
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidRequest,
                                                      "The server's store failed; try again"});
    }
    return true;
}

// Sends exactly one answer on each of its three ways out. The connection is not closed here, so
// the reason can still reach the client.
void GameService::CheckVersion(ConnectionId connection, Session& session,
                               const VersionPacket& packet) {
    if (!packet.Version) {
        // Without this mark the next lobby request would pass in Receive as one from a client that
        // came back.
        session.IsRefused = true;
        Refuse(connection, "The version is missing");
        return;
    }
    const Objects::Version& version = *packet.Version;
    // Build stands before Patch, in the same order in which IsVersionAccepted compares them.
    const std::string text = std::to_string(version.Major) + "." + std::to_string(version.Minor) +
                             "." + std::to_string(version.Build) + "." +
                             std::to_string(version.Patch);
    if (!IsVersionAccepted(version, options.MinVersion)) {
        log("connection " + std::to_string(connection) + ": version " + text +
            " is out of date (minimum " + options.MinVersion.ToString() + ")");
        session.IsRefused = true;
        sink.Send(connection,
                  ServerFailMessagePacket{FailMessage::VersionOutOfDate,
                                          "The server needs version " +
                                              options.MinVersion.ToString() + " or later"});
        return;
    }
    session.IsVerified = true;
    log("connection " + std::to_string(connection) + ": version " + text + " accepted");
    sink.Send(connection, ServerSuccessMessagePacket{std::string{"Welcome"}});
}

// The checks run in a fixed order: password, pause, signature, content, duplicate. Each has its
// own answer and ends the method, so only an event that passes all of them is stored.
void GameService::CreateEvent(ConnectionId connection, const CreateEventPacket& packet) {
    const std::string prefix = "event creation from connection " + std::to_string(connection);
    // An empty password counts as none, so creation is off unless one is really set.
    if (!options.EventPassword || options.EventPassword->empty()) {
        log(prefix + " refused: no event password is configured");
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidRequest,
                                                      "This server does not create events"});
        return;
    }
    const Support::DateTime now = clock.UtcNow();
    // The session exists, as Receive looked it up before calling; at() would throw otherwise.
    const std::string& address = sessions.at(connection).PeerAddress;
    // Asked before the signature is computed, so an attempt during the pause costs little. It is
    // not counted as a failure either and does not lengthen the pause.
    if (const auto wait = SignatureWait(address, now)) {
        log(prefix + " refused unchecked: wrong signatures before it");
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidSignature,
                                                      "Too many wrong signatures; try again in " +
                                                          SecondsText(*wait)});
        return;
    }
    if (!EventRules::HasValidSignature(packet, options.EventPassword)) {
        NoteWrongSignature(address, now);
        log(prefix + " refused: wrong signature");
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidSignature});
        return;
    }
    // A right signature clears the count of this address, but leaves the overall pause as it is.
    signatureFailures.erase(address);
    // Problems of content are told only to a sender whose signature held.
    if (const auto problem = EventRules::FindProblem(*packet.Event)) {
        log(prefix + " refused: " + *problem);
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidRequest, *problem});
        return;
    }
    // A signed creation sent again, by a client that missed the answer or by
    // someone who recorded it, stores nothing new.
    if (const auto stored = events.FindIdentical(*packet.Event)) {
        const std::string text =
            "An identical event is stored already as event " + std::to_string(*stored);
        log(prefix + " refused: " + text);
        sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidRequest, text});
        return;
    }
    // Throws StoreError when the database cannot take the event; Receive answers that, and no
    // success is sent.
    const std::int32_t eventId = events.Add(*packet.Event);
    log("event " + std::to_string(eventId) + " " + Quoted(*packet.Event->Name) + " created from " +
        packet.Event->StartTime.ToUniversalTime().ToIsoString() + " to " +
        packet.Event->EndTime.ToUniversalTime().ToIsoString());
    sink.Send(connection,
              ServerSuccessMessagePacket{"Event " + std::to_string(eventId) + " created"});
}

void GameService::SendEventDurations(ConnectionId connection,
                                     const EventDurationRequestPacket& packet) {
    const auto filters = Folded(packet.Filters);
    auto durations = std::make_shared<List<EventDurationPacket>>();
    std::size_t bytes = 0;
    for (const Objects::Event& event : EventRules::Select(events.All(), filters, clock.UtcNow())) {
        // The size is added before the entry is, so the one that would pass the limit is left out.
        // The list ends there, even if a later event with a shorter name would still fit.
        bytes += DURATION_FIXED_BYTES + event.Name->size();
        if (bytes > EVENT_LIST_BYTES) {
            break;
        }
        durations->push_back(std::make_shared<EventDurationPacket>(event.EventId, *event.Name,
                                                                   event.StartTime, event.EndTime));
    }
    log("connection " + std::to_string(connection) + ": " + std::to_string(durations->size()) +
        " events for " + std::to_string(filters.size()) + " filters");
    sink.Send(connection, EventDurationResponsePacket{std::move(durations)});
}

void GameService::SendEvents(ConnectionId connection, const EventRequestPacket& packet) {
    const auto filters = Folded(packet.Filters);
    auto selected = std::make_shared<List<Objects::Event>>();
    std::size_t bytes = 0;
    // A reference that is not const, so each event can be moved into the answer instead of copied.
    // Its name is measured before the move.
    for (Objects::Event& event : EventRules::Select(events.All(), filters, clock.UtcNow())) {
        bytes += EVENT_FIXED_BYTES + event.Name->size();
        if (bytes > EVENT_LIST_BYTES) {
            break;
        }
        selected->push_back(std::make_shared<Objects::Event>(std::move(event)));
    }
    sink.Send(connection, EventResponsePacket{std::move(selected)});
}

// A token bucket: tokens grow with time up to the burst, and each request takes one. With a burst
// of 10 and 2 tokens a second, an empty bucket allows one request after half a second and is full
// after 5 seconds.
bool GameService::TakeLobbyRequest() {
    const Support::DateTime now = clock.UtcNow();
    const double seconds = std::chrono::duration<double>(now - lobbyRefilledAt).count();
    // A clock that was set back gives a negative span. Nothing is added or taken then, and
    // refilling goes on once the clock has passed the old mark.
    if (seconds > 0.0) {
        lobbyTokens = std::min(options.LobbyRequestBurst,
                               lobbyTokens + seconds * options.LobbyRequestsPerSecond);
        lobbyRefilledAt = now;
    }
    // A refused request costs nothing, and the fraction saved so far stays in the bucket.
    if (lobbyTokens < 1.0) {
        return false;
    }
    lobbyTokens -= 1.0;
    return true;
}

// The later of two moments counts: the overall one, set by a wrong signature from any address, and
// this address's own. nullopt means a signature may be checked now; a returned span is always
// above zero.
std::optional<Support::TimeSpan> GameService::SignatureWait(const std::string& address,
                                                            Support::DateTime now) const {
    Support::DateTime checkFrom = anySignatureCheckFrom;
    if (const auto found = signatureFailures.find(address); found != signatureFailures.end()) {
        checkFrom = std::max(checkFrom, found->second.CheckFrom);
    }
    if (now >= checkFrom) {
        return std::nullopt;
    }
    return checkFrom - now;
}

void GameService::NoteWrongSignature(const std::string& address, Support::DateTime now) {
    // Addresses that have long been allowed again are forgotten, so the table
    // stays as small as the recent guessers.
    if (signatureFailures.size() > 1024) {
        // An entry outlives its own pause by one MaxSignaturePause, so a sender who merely waits
        // the pause out goes on from the old count.
        std::erase_if(signatureFailures, [&](const auto& entry) {
            return entry.second.CheckFrom + options.MaxSignaturePause < now;
        });
    }
    SignatureFailures& failures = signatureFailures[address];
    // The cap keeps the counter from growing without end.
    failures.Count = std::min(failures.Count + 1, 30);
    Support::TimeSpan pause = options.SignaturePause;
    // Doubles once for each failure after the first and stops at the maximum, so the span cannot
    // overflow. From 1 s with a maximum of 60 s the pauses are 1, 2, 4, 8, 16, 32 and then 60,
    // since 64 is cut below.
    for (int i = 1; i < failures.Count && pause < options.MaxSignaturePause; ++i) {
        pause *= 2;
    }
    failures.CheckFrom = now + std::min(pause, options.MaxSignaturePause);
    // A fixed pause for everyone, renewed by each wrong signature, so changing the address does
    // not get round it.
    anySignatureCheckFrom = now + options.GlobalSignaturePause;
}

// The same text goes to the log and to the client. The session is left alone: a caller that wants
// to keep the connection out sets IsRefused itself, as CheckVersion does.
void GameService::Refuse(ConnectionId connection, const std::string& text) {
    log("refused for connection " + std::to_string(connection) + ": " + text);
    sink.Send(connection, ServerFailMessagePacket{FailMessage::InvalidRequest, text});
}

} // namespace DevServer
