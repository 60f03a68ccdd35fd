#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Support {

// An event's list of handlers. Adding and removing are safe from any thread:
// the list is copied, changed and swapped in with a compare-and-swap loop, so
// a raise that is in progress keeps calling the snapshot it started with.
// Handlers run in the order in which they were added.
template <class Signature>
class HandlerList;

template <class... Args>
class HandlerList<void(Args...)> {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t; // never 0, so 0 can mean "not subscribed"

    Token Add(Handler handler) {
        const Token token = nextToken.fetch_add(1, std::memory_order_relaxed);
        Update([&](List& list) { list.push_back(Entry{token, std::move(handler)}); });
        return token;
    }

    // Returns whether a handler with this token was registered.
    bool Remove(Token token) {
        bool wasFound = false;
        Update([&](List& list) {
            wasFound =
                std::erase_if(list, [token](const Entry& e) { return e.token == token; }) > 0;
        });
        return wasFound;
    }

    void Clear() { entries.store(std::make_shared<const List>()); }

    bool IsEmpty() const { return entries.load()->empty(); }

    // Calls every handler of the current snapshot; an exception of a handler
    // propagates to the caller and skips the handlers after it.
    void Raise(Args... args) const {
        const auto snapshot = entries.load();
        for (const Entry& entry : *snapshot) {
            entry.handler(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;

    template <class Change>
    void Update(Change&& change) {
        auto current = entries.load();
        while (true) {
            auto next = std::make_shared<List>(*current);
            change(*next);
            std::shared_ptr<const List> desired = std::move(next);
            if (entries.compare_exchange_weak(current, desired)) {
                return;
            }
        }
    }

    std::atomic<std::shared_ptr<const List>> entries{std::make_shared<const List>()};
    std::atomic<Token> nextToken{1};
};

} // namespace Support
