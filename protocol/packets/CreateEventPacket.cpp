/*
 * Builds, signs and transfers the request to create an event. GenerateSignature renders the event
 * as text and returns a Base64 HMAC-SHA1 of it without storing it, so the caller has to put the
 * result in Signature before Serialize for it to be sent.
 */
#include "protocol/packets/CreateEventPacket.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/io/StringStreamWriter.h"
#include "protocol/packets/Packets.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace NorvanePacketLibrary::Packets {

CreateEventPacket::CreateEventPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::CreateEventPacket)} {}

CreateEventPacket::CreateEventPacket(std::shared_ptr<Objects::Event> event)
    : CreateEventPacket{} {
    Event = std::move(event);
}

std::string CreateEventPacket::GenerateSignature(const std::optional<std::string>& secret) const {
    if (!Event) {
        throw IO::ArgumentError("Event", "The packet has no event to sign");
    }
    if (!secret || secret->empty()) {
        throw IO::ArgumentError("secret", "The secret is absent or empty");
    }

    IO::Impl::StringStreamWriter textWriter;
    // Only the event goes into the signed message; the id and Signature do not. Changing the event
    // afterwards makes an earlier signature stale.
    textWriter.Write(Event);
    const std::string message = textWriter.ToUtf8();

    // HMAC() hashes a key longer than the SHA-1 block itself, as RFC 2104 asks.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    if (HMAC(EVP_sha1(), secret->data(), static_cast<int>(secret->size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
             &digestLength) == nullptr) {
        throw IO::ProtocolError("HMAC-SHA1 of the event failed");
    }

    // EVP_EncodeBlock writes 4 characters per 3 bytes (padded) and a NUL.
    std::array<unsigned char, (EVP_MAX_MD_SIZE + 2) / 3 * 4 + 1> base64{};
    // SHA-1 yields 20 bytes: six full groups of 3 and one padded group, so 7 * 4 = 28 characters.
    // The returned length leaves out the NUL.
    const int base64Length =
        EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digestLength));
    return std::string{reinterpret_cast<const char*>(base64.data()),
                       static_cast<std::size_t>(base64Length)};
}

void CreateEventPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Event);
    // The conditional yields a temporary string, which lives until the whole call ends, so the
    // view stays valid during Write.
    writer.Write(std::string_view{Signature ? *Signature : std::string{}});
}

void CreateEventPacket::Deserialize(IO::IStreamReader& reader) {
    Event = reader.ReadSerializable<Objects::Event>();
    Signature = reader.ReadString();
}

} // namespace NorvanePacketLibrary::Packets
