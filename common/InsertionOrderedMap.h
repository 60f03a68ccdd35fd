/*
 * Keeps the pairs in a linked list, which gives the enumeration order, and a hash index from each
 * key to its list iterator, which gives the lookup. Both must hold the same keys, so every
 * insertion goes through try_emplace and every removal touches both containers. This works because
 * list iterators stay valid while other entries come and go. Each key is stored twice, once per
 * container, so TKey must be copyable.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace Common {

// A hash map that enumerates its pairs in the order their keys were first
// inserted (assigning to an existing key keeps its place; erasing and inserting
// again moves it to the end). Lookups are O(1) on average. Iterators and
// references stay valid until their entry is erased, as with std::list.
//
// The interface follows std::unordered_map, so that the map reads like any
// standard container.
template <class TKey, class TValue, class Hash = std::hash<TKey>,
          class KeyEqual = std::equal_to<TKey>>
class InsertionOrderedMap {
public:
    using key_type = TKey;
    using mapped_type = TValue;
    using value_type = std::pair<const TKey, TValue>;
    using size_type = std::size_t;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;

    InsertionOrderedMap() = default;
    // A repeated key keeps its first place but takes the last value: {a, 1}, {b, 2}, {a, 3}
    // enumerates as a = 3, b = 2.
    InsertionOrderedMap(std::initializer_list<value_type> pairs) {
        for (const value_type& pair : pairs) {
            insert_or_assign(pair.first, pair.second);
        }
    }
    // Written out because a memberwise copy would fill the new index with iterators into the other
    // map's list.
    InsertionOrderedMap(const InsertionOrderedMap& other) { CopyEntries(other); }
    // The default is enough here: the list hands over its nodes, so the iterators in the moved
    // index still point at the right entries.
    InsertionOrderedMap(InsertionOrderedMap&&) noexcept = default;
    InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
        // Without this check a self-assignment would clear the map and then copy nothing.
        if (this != &other) {
            clear();
            CopyEntries(other);
        }
        return *this;
    }
    InsertionOrderedMap& operator=(InsertionOrderedMap&&) noexcept = default;
    virtual ~InsertionOrderedMap() = default;

    iterator begin() noexcept { return entries.begin(); }
    iterator end() noexcept { return entries.end(); }
    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }

    size_type size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    void reserve(size_type count) { index.reserve(count); }

    void clear() noexcept {
        index.clear();
        entries.clear();
    }

    iterator find(const TKey& key) {
        const auto found = index.find(key);
        // The index has its own end iterator, so a miss must be translated into the list's, which
        // is what callers compare with end().
        return found == index.end() ? entries.end() : found->second;
    }
    const_iterator find(const TKey& key) const {
        const auto found = index.find(key);
        return found == index.end() ? entries.end() : const_iterator(found->second);
    }
    bool contains(const TKey& key) const { return index.contains(key); }

    // Throws std::out_of_range for a missing key.
    TValue& at(const TKey& key) {
        const auto found = index.find(key);
        if (found == index.end()) {
            throw std::out_of_range("InsertionOrderedMap::at: key not found");
        }
        return found->second->second;
    }
    const TValue& at(const TKey& key) const {
        const auto found = index.find(key);
        if (found == index.end()) {
            throw std::out_of_range("InsertionOrderedMap::at: key not found");
        }
        return found->second->second;
    }

    // A missing key is appended with a value-initialised TValue.
    TValue& operator[](const TKey& key) { return try_emplace(key).first->second; }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(const TKey& key, Args&&... args) {
        // Nothing is taken from args on this path, and insert_or_assign relies on that.
        if (const auto found = index.find(key); found != index.end()) {
            return {found->second, false};
        }
        entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        const iterator added = std::prev(entries.end());
        // The entry is already in the list, so a failed index insertion must take it out again;
        // otherwise it would be enumerated but never found.
        try {
            index.emplace(key, added);
        } catch (...) {
            entries.pop_back();
            throw;
        }
        return {added, true};
    }

    template <class TAssigned>
    std::pair<iterator, bool> insert_or_assign(const TKey& key, TAssigned&& value) {
        // Forwarding value twice is sound: try_emplace consumes it only when it adds the entry,
        // and the assignment below runs only when it did not.
        auto result = try_emplace(key, std::forward<TAssigned>(value));
        if (!result.second) {
            result.first->second = std::forward<TAssigned>(value);
        }
        return result;
    }

    size_type erase(const TKey& key) {
        const auto found = index.find(key);
        if (found == index.end()) {
            return 0;
        }
        // The key argument may refer to the key inside this very entry, so it is not read from
        // here on; the index entry is removed by iterator.
        entries.erase(found->second);
        index.erase(found);
        return 1;
    }

private:
    void CopyEntries(const InsertionOrderedMap& other) {
        index.reserve(other.size());
        for (const value_type& pair : other.entries) {
            insert_or_assign(pair.first, pair.second);
        }
    }

    std::list<value_type> entries;                            // in insertion order
    std::unordered_map<TKey, iterator, Hash, KeyEqual> index; // key -> its entry
};

} // namespace Common
