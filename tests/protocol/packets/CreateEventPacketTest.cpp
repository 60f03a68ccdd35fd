/*
 * Checks the signature of an event packet: an HMAC-SHA1, in Base64, over the UTF-8 text form of
 * the event. TextForm produces the message the way the packet is expected to, and
 * ReferenceSignature computes the same MAC through another OpenSSL interface. The tests first fix
 * the text of one sample event, then compare signatures over it and over altered events. Because
 * the MAC covers exact bytes, a change in how a field is rendered changes the signature.
 */
#include "protocol/packets/CreateEventPacket.h"

#include "FrameTesting.h"
#include "protocol/io/Errors.h"
#include "protocol/io/StringStreamWriter.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets;
using namespace FrameTesting;
using Support::DateTime;
using Support::DateTimeKind;

// The worked example: every kind of field, each rendered in its own way.
std::shared_ptr<Objects::Event> DemoEvent() {
    // Each call builds a new event, so a test can alter its copy without affecting the others.
    return std::make_shared<Objects::Event>(
        12, "Demo", 40, 600, 10, 120, std::make_shared<Objects::Vector2>(4.0F, 3.0F), 0.5F, 1.25F,
        DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, DateTimeKind::Utc),
        DateTime::FromCivil(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc));
}

// In field order: "{", "12", "Demo", 40 as "(", 600 as C9 98, 10 as a line feed plus "1", 120 as
// "x", "{43}", "0.5", "1.25", two 13-digit millisecond times and "}".
const char* const DEMO_MESSAGE =
    "7B 31 32 44 65 6D 6F 28 C9 98 0A 31 78 7B 34 33 7D 30 2E 35 31 2E 32 35 31 37 31 34 35 35 37 "
    "36 30 30 30 30 30 31 37 31 34 35 36 34 38 30 30 30 30 30 7D";

// Passing the event to Write, not calling its Serialize directly, is what puts the outer braces
// into the text.
std::string TextForm(const Objects::Event& event) {
    IO::Impl::StringStreamWriter writer;
    writer.Write(event);
    return writer.ToUtf8();
}

Bytes AsBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The same MAC through the EVP_MAC interface, which shares no code path with
// the one-shot HMAC() that the packet uses.
std::string ReferenceSignature(std::string key, const Bytes& message) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
    // A writable array, since the OpenSSL parameter takes a non-const pointer. The size of 0
    // passed below makes OpenSSL measure the string itself.
    char digestName[] = "SHA1";
    const std::array<OSSL_PARAM, 2> params{
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    std::array<unsigned char, 20> digest{};
    std::size_t length = 0;
    // The chain stops at the first failing step, and both handles are freed afterwards whatever
    // the outcome.
    const bool isDone = EVP_MAC_init(context, reinterpret_cast<const unsigned char*>(key.data()),
                                     key.size(), params.data()) == 1 &&
                        EVP_MAC_update(context, message.data(), message.size()) == 1 &&
                        EVP_MAC_final(context, digest.data(), &length, digest.size()) == 1;
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(mac);
    EXPECT_TRUE(isDone);
    // 20 digest bytes make seven Base64 groups, 28 characters, plus the terminating zero that
    // EVP_EncodeBlock writes. That zero lets the buffer be returned as a C string.
    std::array<unsigned char, 29> base64{};
    EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(length));
    return reinterpret_cast<const char*>(base64.data());
}

TEST(EventSignature, WorkedExampleTextFormIsTheGiven51Bytes) {
    const std::string text = TextForm(*DemoEvent());
    EXPECT_EQ(text.size(), 51U);
    EXPECT_EQ(ToHex(AsBytes(text)), DEMO_MESSAGE);
}

TEST(EventSignature, IsHmacSha1OfTheTextFormInBase64) {
    // The fixed string ties the result to a value computed outside the program, and the reference
    // ties it to a second code path.
    const CreateEventPacket packet{DemoEvent()};
    const std::string signature = packet.GenerateSignature("organiser-password");
    // Computed once with `openssl dgst -sha1 -hmac organiser-password` over the 51 bytes.
    EXPECT_EQ(signature, "X1eixkLppE/7YM8StghJ2iYgmm4=");
    EXPECT_EQ(signature, ReferenceSignature("organiser-password", FromHex(DEMO_MESSAGE)));
    EXPECT_FALSE(packet.Signature) << "the packet must not change";

    // A non-ASCII password is keyed by its UTF-8 bytes; a key above the 64-byte
    // block is hashed first, which the reference does the same way.
    for (const std::string& key : {std::string{"p\xC3\xA4ss"}, std::string(100, 'k')}) {
        EXPECT_EQ(packet.GenerateSignature(key), ReferenceSignature(key, FromHex(DEMO_MESSAGE)));
    }
}

TEST(EventSignature, AdjacentSixteenBitFieldsFormSurrogatePairs) {
    struct Case {
        std::uint16_t GroupTargetCount;
        std::uint16_t GroupTimeLimit;
        const char* Bytes; // after "{12Demo"
    };
    const std::vector<Case> cases{
        {55357, 56832, "F0 9F 98 80"}, // U+D83D U+DE00
        {55357, 40, "EF BF BD 28"},    // lone high surrogate
        {40, 56832, "28 EF BF BD"},    // lone low surrogate
        {0, 0, "00 00"},
    };
    for (const Case& surrogate : cases) {
        SCOPED_TRACE(surrogate.Bytes);
        // The two counts are neighbours in the text form, so their UTF-16 units can merge into one
        // character when converted to UTF-8.
        auto event = DemoEvent();
        event->GroupTargetCount = surrogate.GroupTargetCount;
        event->GroupTimeLimit = surrogate.GroupTimeLimit;
        const Bytes message = AsBytes(TextForm(*event));
        // "{12Demo" takes 1 + 2 + 4 = 7 bytes, so the counts start at offset 7. The expected hex
        // sets the length: four bytes for a pair, two for a pair of zeros.
        EXPECT_EQ(ToHex(std::span{message}.subspan(7, FromHex(surrogate.Bytes).size())),
                  surrogate.Bytes);
        // With both counts at 0 the message contains zero bytes, so the signature must cover its
        // full length and not stop at the first zero.
        EXPECT_EQ(CreateEventPacket{event}.GenerateSignature("pw"),
                  ReferenceSignature("pw", message));
    }
}

TEST(EventSignature, TextFormEdgeCases) {
    auto event = DemoEvent();
    event->EventId = -5;
    // An 8-bit zero renders as a NUL followed by "1", so the expected text is assembled around a
    // separate '\0' character; inside a literal it would cut the string short.
    event->RunTargetLimit = 0;
    event->AreaSize = std::make_shared<Objects::Vector2>(10.0F, 2.5F);
    event->MinTargetHeight = 0.00001F;
    event->MaxTargetHeight = 12345678.0F;
    EXPECT_EQ(TextForm(*event), std::string{"{-5Demo(\xC9\x98"} + '\0' +
                                    "1x{102.5}1E-051.234568E+0717145576000001714564800000}");

    // Shown as nothing in the text form, but refused on the wire.
    event->Name.reset();
    // With no name, the "(" from the count of 40 directly follows the id.
    EXPECT_EQ(TextForm(*event).substr(0, 4), "{-5(");
    EXPECT_THROW(Frame(CreateEventPacket{event}), IO::ArgumentError);
}

TEST(EventSignature, ArgumentErrorsNameTheParameter) {
    // A missing event is reported ahead of a missing secret, so the last case expects "Event". An
    // empty secret is refused just like an absent one.
    const std::vector<std::pair<std::shared_ptr<Objects::Event>, std::optional<std::string>>> cases{
        {nullptr, "pw"},
        {DemoEvent(), std::nullopt},
        {DemoEvent(), ""},
        {nullptr, std::nullopt},
    };
    for (const auto& [event, secret] : cases) {
        CreateEventPacket packet{event};
        // A signature set beforehand shows that a failed call leaves the packet as it was.
        packet.Signature = "kept";
        try {
            packet.GenerateSignature(secret);
            FAIL() << "no error";
        } catch (const IO::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), event ? "secret" : "Event");
        }
        EXPECT_EQ(packet.Signature, "kept");
    }
}

} // namespace
