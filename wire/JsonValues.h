#pragma once

// JSON forms of the single values inside packets: integers, floats, strings,
// date-times and enumerations.

#include "JsonInputError.h"
#include "protocol/packets/EnumNames.h"
#include "support/DateTime.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace NorvaneWire {

// Objects keep their keys in insertion order, so fields print in wire order.
using Json = nlohmann::ordered_json;

// Deeper than any packet (four levels at most) by far, and shallow enough
// that no recursion over a document can exhaust the stack.
inline constexpr int MAX_JSON_DEPTH = 64;

// Json::parse that refuses documents nested deeper than MAX_JSON_DEPTH with
// JsonInputError, while parsing; other faults are Json::parse_error.
Json ParseJson(const std::string& text);

// Integers as JSON integers, range-checked on input.
template <std::integral I>
requires(!std::is_same_v<I, bool>) Json ScalarToJson(I value) {
    return value;
}

// Accepts integral JSON numbers from `min` to `max`.
std::int64_t IntegerFromJson(const Json& json, std::int64_t min, std::int64_t max);

template <std::integral I>
requires(!std::is_same_v<I, bool>) void ScalarFromJson(const Json& json, I& value) {
    value = static_cast<I>(
        IntegerFromJson(json, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
}

// A finite float as the shortest decimal that reads back to the same bits;
// "NaN", "Infinity" and "-Infinity" for the special values, and
// "NaN:0x<bits>" for a NaN other than the default quiet one, so that every
// bit pattern survives the round trip.
Json ScalarToJson(float value);
void ScalarFromJson(const Json& json, float& value);

// An absent string is null.
Json ScalarToJson(const std::optional<std::string>& value);
void ScalarFromJson(const Json& json, std::optional<std::string>& value);

// ISO-8601 in UTC with milliseconds: "2024-05-01T10:00:00.000Z". Input also
// takes up to seven fraction digits and an offset such as "+02:00".
Json ScalarToJson(const Support::DateTime& value);
void ScalarFromJson(const Json& json, Support::DateTime& value);
Support::DateTime ParseIsoDateTime(const std::string& text);

// The largest value that an enumeration's wire field holds; specialised for
// every enumeration that a packet carries.
template <class E>
struct EnumWireMax;

// Member name, or the number for a value without a member.
template <class E>
requires std::is_enum_v<E> Json ScalarToJson(E value) {
    if (const auto name = NorvanePacketLibrary::Packets::MemberName(value)) {
        return std::string{*name};
    }
    return static_cast<std::int64_t>(value);
}

template <class E>
requires std::is_enum_v<E>
void ScalarFromJson(const Json& json, E& value) {
    if (json.is_string()) {
        const auto& name = json.get_ref<const std::string&>();
        const auto member = NorvanePacketLibrary::Packets::ParseMember<E>(name);
        if (!member) {
            std::string names;
            for (const auto& known : NorvanePacketLibrary::Packets::EnumMembers<E>::MEMBERS) {
                names += (names.empty() ? "" : ", ") + std::string{known.Name};
            }
            throw JsonInputError("'" + name + "' is none of " + names);
        }
        value = *member;
        return;
    }
    value = static_cast<E>(IntegerFromJson(json, 0, EnumWireMax<E>::VALUE));
}

} // namespace NorvaneWire
