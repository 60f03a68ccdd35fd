#include "engine/automation/StdioChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Engine::Automation {
namespace {

// Points descriptor `target` at a new pipe for the object's life; the
// pipe's other end is read afterwards.
class RedirectedDescriptor {
public:
    explicit RedirectedDescriptor(int target)
        : target{target} {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        saved = ::dup(target);
        ::dup2(target == STDIN_FILENO ? ends[0] : ends[1], target);
    }
    ~RedirectedDescriptor() { Restore(); }

    void Restore() {
        if (saved < 0) {
            return;
        }
        ::dup2(saved, target);
        ::close(saved);
        saved = -1;
        ::close(target == STDIN_FILENO ? ends[0] : ends[1]);
    }
    // After Restore: everything written to the descriptor meanwhile.
    std::string ReadAll() {
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }
    void CloseWriteEnd() { ::close(ends[1]); }

private:
    int target;
    int ends[2]{-1, -1};
    int saved{-1};
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A diagnostic that another thread writes to standard output while replies
// go out must not land inside a reply: it goes to standard error instead.
TEST(StdioChannelTest, StandardOutputCarriesOnlyWholeRepliesWhileOpen) {
    constexpr int LINES = 300; // all of it fits the pipes, which are read only afterwards
    const std::string reply = R"({"ok":true,"value":")" + std::string(100, 'r') + "\"}";
    const std::string noise = "Unknown packet id in the packet factory: 99, id: 99";
    std::cout << std::flush;
    RedirectedDescriptor input(STDIN_FILENO);
    RedirectedDescriptor output(STDOUT_FILENO);
    RedirectedDescriptor error(STDERR_FILENO);
    {
        LineQueue queue;
        StdioChannel channel;
        channel.Open(queue);
        std::thread diagnostics([&] {
            for (int i = 0; i < LINES; ++i) {
                std::cout << noise << '\n' << std::flush;
            }
        });
        for (int i = 0; i < LINES; ++i) {
            channel.WriteLine(reply, 0);
        }
        diagnostics.join();
        channel.Close();
    }
    // Given back: this goes to standard output again.
    std::cout << "after" << std::endl;
    input.Restore();
    output.Restore();
    error.Restore();
    const std::vector<std::string> replies = Lines(output.ReadAll());
    const std::vector<std::string> logged = Lines(error.ReadAll());
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(LINES + 1));
    for (int i = 0; i < LINES; ++i) {
        ASSERT_EQ(replies[static_cast<std::size_t>(i)], reply) << "line " << i;
    }
    EXPECT_EQ(replies.back(), "after");
    EXPECT_EQ(logged, std::vector<std::string>(LINES, noise));
}

} // namespace
} // namespace Engine::Automation
