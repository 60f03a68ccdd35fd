#pragma once

#include "common/InsertionOrderedMap.h"

#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace Common {

// A map that scene storage can save and load by mirroring it into two parallel
// arrays. Storage calls OnBeforeSerialize before it reads m_keys / m_values and
// OnAfterDeserialize after it has written them. The arrays are present only
// between those calls; the rest of the time the map alone holds the data.
//
// Enumeration order, and therefore array order, is the order in which keys
// were first inserted.
template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase : public InsertionOrderedMap<TKey, TValue> {
public:
    using Map = InsertionOrderedMap<TKey, TValue>;

    SerializableDictionaryBase() = default;
    // A copy of the pairs of `dict` (not of its arrays).
    explicit SerializableDictionaryBase(const Map& dict) {
        this->reserve(dict.size());
        CopyFrom(dict);
    }
    SerializableDictionaryBase(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase(SerializableDictionaryBase&&) noexcept = default;
    SerializableDictionaryBase& operator=(const SerializableDictionaryBase&) = default;
    SerializableDictionaryBase& operator=(SerializableDictionaryBase&&) noexcept = default;
    ~SerializableDictionaryBase() override = default;

    // Replaces every entry by the pairs of `dict`, in its enumeration order; a
    // repeated key keeps the later value. Copying from itself changes nothing.
    template <class TPairs>
    void CopyFrom(const TPairs& dict) {
        if (static_cast<const void*>(&dict) == static_cast<const void*>(this)) {
            return;
        }
        this->clear();
        for (const auto& [key, value] : dict) {
            this->insert_or_assign(key, value);
        }
    }

    // Fills m_keys and m_values from the map, in enumeration order.
    virtual void OnBeforeSerialize() {
        m_keys.emplace(this->size());
        m_values.emplace(this->size());
        std::size_t i = 0;
        for (const auto& [key, value] : static_cast<const Map&>(*this)) {
            (*m_keys)[i] = key;
            SetValue(*m_values, i, value);
            ++i;
        }
    }

    // Rebuilds the map from m_keys and m_values and drops the arrays. Absent
    // arrays, or arrays of different lengths, leave the map and the arrays as
    // they are.
    virtual void OnAfterDeserialize() {
        if (!m_keys || !m_values || m_keys->size() != m_values->size()) {
            return;
        }
        this->clear();
        for (std::size_t i = 0; i < m_keys->size(); ++i) {
            this->insert_or_assign((*m_keys)[i], GetValue(*m_values, i));
        }
        m_keys.reset();
        m_values.reset();
    }

    // Saved with the scene; see the class comment for when they are present.
    std::optional<std::vector<TKey>> m_keys;
    std::optional<std::vector<TValueStorage>> m_values;

protected:
    virtual void SetValue(std::vector<TValueStorage>& storage, std::size_t i,
                          const TValue& value) = 0;
    virtual TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) const = 0;
};

// The per-entry wrapper for values that storage cannot save directly in an
// array (lists, for example): one object per entry.
template <class TData>
class SerializableDictionaryStorage {
public:
    TData data{};
};

// SerializableDictionary<TKey, TValue> stores the values themselves;
// SerializableDictionary<TKey, TValue, TValueStorage> stores each value in a
// TValueStorage, which must derive from SerializableDictionaryStorage<TValue>.
template <class TKey, class TValue, class TValueStorage = void>
class SerializableDictionary : public SerializableDictionaryBase<TKey, TValue, TValueStorage> {
    static_assert(std::is_base_of_v<SerializableDictionaryStorage<TValue>, TValueStorage>,
                  "TValueStorage must derive from SerializableDictionaryStorage<TValue>");

public:
    using SerializableDictionaryBase<TKey, TValue, TValueStorage>::SerializableDictionaryBase;

protected:
    void SetValue(std::vector<TValueStorage>& storage, std::size_t i,
                  const TValue& value) override {
        storage[i] = TValueStorage{};
        storage[i].data = value;
    }
    TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) const override {
        return storage[i].data;
    }
};

template <class TKey, class TValue>
class SerializableDictionary<TKey, TValue, void>
    : public SerializableDictionaryBase<TKey, TValue, TValue> {
public:
    using SerializableDictionaryBase<TKey, TValue, TValue>::SerializableDictionaryBase;

protected:
    void SetValue(std::vector<TValue>& storage, std::size_t i, const TValue& value) override {
        storage[i] = value;
    }
    TValue GetValue(const std::vector<TValue>& storage, std::size_t i) const override {
        return storage[i];
    }
};

} // namespace Common
