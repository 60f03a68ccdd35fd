#pragma once

// The generic half of the JSON form of packets and value objects: how each
// field type becomes a JSON value and back, and a field table that drives a
// whole object. PacketJson.cpp holds one table per class.

#include "JsonInputError.h"
#include "JsonValues.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace NorvaneWire {

// One public member of T under its JSON name. Every field must be given on
// input, so that a misspelt or forgotten one never goes out as 0 unnoticed;
// only a field whose absence the class can write (such as an unset
// signature) is marked as one that may be left out or null.
template <class T, class M>
struct Field {
    std::string_view Name;
    M T::*Member;
    bool canBeAbsent{false};
};

// Spelled out because clang 14 cannot deduce the arguments of an aggregate.
template <class T, class M>
Field(std::string_view, M T::*) -> Field<T, M>;
template <class T, class M>
Field(std::string_view, M T::*, bool) -> Field<T, M>;

// Specialised per class with `static constexpr auto FIELDS = std::tuple{...};`.
template <class T>
struct JsonFields;

template <class T>
concept FieldTabled = requires {
    JsonFields<T>::FIELDS;
};

template <class M>
struct MustBePresent : std::false_type {};
template <>
struct MustBePresent<std::optional<std::string>> : std::true_type {};
template <class E>
struct MustBePresent<std::optional<std::vector<E>>> : std::true_type {};
template <class T>
struct MustBePresent<std::shared_ptr<T>> : std::true_type {};

// Value conversions by member type. Plain numbers, floats, strings, date-times
// and enumerations are in JsonValues.h; objects and lists are here because
// they recurse into the tables.
template <class M>
Json ValueToJson(const M& value) {
    return ScalarToJson(value);
}

template <class M>
void ValueFromJson(const Json& json, M& value) {
    ScalarFromJson(json, value);
}

template <class T>
Json ValueToJson(const std::shared_ptr<T>& value) {
    if (!value) {
        return nullptr;
    }
    return Json(*value);
}

template <class T>
void ValueFromJson(const Json& json, std::shared_ptr<T>& value) {
    if (json.is_null()) {
        value = nullptr;
        return;
    }
    auto created = std::make_shared<T>();
    json.get_to(*created);
    value = std::move(created);
}

// Lists of objects (ListPtr<T>) and filter arrays share the element loop.
template <class E>
Json ElementsToJson(const std::vector<E>& elements) {
    Json array = Json::array();
    for (const auto& element : elements) {
        array.push_back(ValueToJson(element));
    }
    return array;
}

template <class E>
std::vector<E> ElementsFromJson(const Json& json, std::size_t maxCount) {
    if (!json.is_array()) {
        throw JsonInputError("expected an array");
    }
    if (json.size() > maxCount) {
        throw JsonInputError("at most " + std::to_string(maxCount) + " elements fit, got " +
                             std::to_string(json.size()));
    }
    std::vector<E> elements(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        try {
            ValueFromJson(json[i], elements[i]);
        } catch (JsonInputError& error) {
            error.AddOuterSegment("[" + std::to_string(i) + "]");
            throw;
        }
    }
    return elements;
}

template <class T>
Json ValueToJson(const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list) {
    if (!list) {
        return nullptr;
    }
    return ElementsToJson(*list);
}

template <class T>
void ValueFromJson(const Json& json, std::shared_ptr<std::vector<std::shared_ptr<T>>>& list) {
    if (json.is_null()) {
        list = nullptr;
        return;
    }
    // The wire count is a signed 32-bit number.
    list = std::make_shared<std::vector<std::shared_ptr<T>>>(
        ElementsFromJson<std::shared_ptr<T>>(json, 0x7FFF'FFFF));
}

template <class E>
requires std::is_enum_v<E> Json ValueToJson(const std::optional<std::vector<E>>& filters) {
    if (!filters) {
        return nullptr;
    }
    return ElementsToJson(*filters);
}

template <class E>
requires std::is_enum_v<E>
void ValueFromJson(const Json& json, std::optional<std::vector<E>>& filters) {
    if (json.is_null()) {
        filters.reset();
        return;
    }
    // One count byte on the wire.
    filters = ElementsFromJson<E>(json, 255);
}

// Whole objects through their field table.
template <FieldTabled T>
void FieldsToJson(Json& json, const T& object) {
    json = Json::object();
    std::apply(
        [&](const auto&... field) {
            ((json[std::string{field.Name}] = ValueToJson(object.*(field.Member))), ...);
        },
        JsonFields<T>::FIELDS);
}

template <FieldTabled T>
void FieldsFromJson(const Json& json, T& object) {
    if (!json.is_object()) {
        throw JsonInputError("expected an object");
    }
    for (const auto& item : json.items()) {
        const bool isKnown =
            std::apply([&](const auto&... field) { return ((field.Name == item.key()) || ...); },
                       JsonFields<T>::FIELDS);
        if (!isKnown) {
            std::string names;
            std::apply(
                [&](const auto&... field) {
                    ((names += (names.empty() ? "" : ", ") + std::string{field.Name}), ...);
                },
                JsonFields<T>::FIELDS);
            throw JsonInputError("unknown field (the fields are " + names + ")", item.key());
        }
    }
    const auto readField = [&](const auto& field) {
        using Member = std::remove_cvref_t<decltype(object.*(field.Member))>;
        const auto found = json.find(field.Name);
        const bool isAbsent =
            found == json.end() || (found->is_null() && MustBePresent<Member>::value);
        if (isAbsent && field.canBeAbsent) {
            return;
        }
        if (isAbsent) {
            throw JsonInputError(MustBePresent<Member>::value
                                     ? "missing, and the packet cannot be written without it"
                                     : "missing; every field must be given",
                                 std::string{field.Name});
        }
        try {
            ValueFromJson(*found, object.*(field.Member));
        } catch (JsonInputError& error) {
            error.AddOuterSegment(field.Name);
            throw;
        }
    };
    std::apply([&](const auto&... field) { (readField(field), ...); }, JsonFields<T>::FIELDS);
}

} // namespace NorvaneWire
