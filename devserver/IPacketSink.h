#pragma once

#include "protocol/packets/BasePacket.h"
#include "support/LogText.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace DevServer {

// Identifies one accepted socket for its whole life; never reused.
using ConnectionId = std::uint64_t;

// One line of the server's protocol log, without its line break.
using Log = std::function<void(const std::string& line)>;

// Where the game logic puts its packets. Send queues the packet's frame on the
// connection; for a connection that has gone it does nothing.
class IPacketSink {
public:
    virtual ~IPacketSink() = default;
    virtual void Send(ConnectionId connection,
                      const NorvanePacketLibrary::Packets::BasePacket& packet) = 0;
    // The same packet to each connection in turn, as Send would; a sink may
    // frame it once for all of them.
    virtual void Broadcast(std::span<const ConnectionId> connections,
                           const NorvanePacketLibrary::Packets::BasePacket& packet) {
        for (const ConnectionId connection : connections) {
            Send(connection, packet);
        }
    }
    // Closes the connection, as the server would close a faulty one; the game
    // hears of it later as of any loss. Nothing for a connection that has gone.
    virtual void Close(ConnectionId connection, const std::string& reason) = 0;
};

// Text from a client, quoted for the log and for replies: control characters
// and the quote become \xNN escapes, so a name cannot forge or break log
// lines; text beyond `maxBytes` is cut at a character boundary and its full
// size noted, so a client cannot fill the disk through the log.
inline constexpr std::size_t QUOTED_MAX_BYTES = 120;
inline std::string Quoted(const std::string& text, std::size_t maxBytes = QUOTED_MAX_BYTES) {
    std::size_t kept = text.size();
    if (kept > maxBytes) {
        kept = maxBytes;
        // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
        while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0U) == 0x80U) {
            --kept;
        }
    }
    std::string quoted = Support::LogText::Quoted(std::string_view{text}.substr(0, kept));
    if (kept < text.size()) {
        quoted += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return quoted;
}

} // namespace DevServer
