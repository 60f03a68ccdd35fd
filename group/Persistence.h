#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class PlayerPrefs;
}

// The player's values that survive restarts, kept in the stored settings
// (Engine::PlayerPrefs::Default() unless UseStore says otherwise) under
// "username" and "groupKey". Reads are cached: the store is read only while
// the cached value is none or empty. Main loop only.
class Persistence {
public:
    static constexpr std::string_view USERNAME_SETTING = "username";
    static constexpr std::string_view GROUP_KEY_SETTING = "groupKey";

    Persistence() = delete;

    // Empty text when nothing is stored.
    static std::string Username();
    // Cached and written to the store at once.
    static void SetUsername(std::string_view value);
    static std::string GroupKey();
    static void SetGroupKey(std::string_view value);

    // Reads and writes go to `store` from now on (nullptr: the default store),
    // and the cache is dropped. The store must outlive its use here.
    static void UseStore(Engine::PlayerPrefs* store);
    // Forgets the cached values, so that the next read goes to the store.
    static void ClearCache();

private:
    static std::string Read(std::optional<std::string>& cache, std::string_view key);
    static void Write(std::optional<std::string>& cache, std::string_view key,
                      std::string_view value);
    static Engine::PlayerPrefs& Store();

    static inline std::optional<std::string> username;
    static inline std::optional<std::string> groupKey;
    static inline Engine::PlayerPrefs* store{nullptr};
};
