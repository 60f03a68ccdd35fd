// The server's stdout log: lines wait for the I/O thread's ready work, then go
// out together, complete and in order.

#include "devserver/BatchedLog.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace DevServerTests {
namespace {

TEST(BatchedLogTest, LinesGoOutInOrderOnceTheReadyWorkHasRun) {
    std::ostringstream stream;
    asio::io_context io;
    {
        DevServer::BatchedLog log{stream};
        log.Write("listening on 127.0.0.1:1"); // start-up: at once
        EXPECT_EQ(stream.str(), "listening on 127.0.0.1:1\n");

        log.Attach(io.get_executor());
        asio::post(io, [&] {
            log.Write("a");
            log.Write("b");
        });
        // Ready before the flush was queued, so it runs first.
        asio::post(io, [&] {
            EXPECT_EQ(stream.str(), "listening on 127.0.0.1:1\n");
            log.Write("c");
        });
        io.run();
        EXPECT_EQ(stream.str(), "listening on 127.0.0.1:1\na\nb\nc\n");

        // Lines of a server that stopped before their flush ran are not lost.
        log.Write("stopping");
        io.stop();
    }
    EXPECT_EQ(stream.str(), "listening on 127.0.0.1:1\na\nb\nc\nstopping\n");
}

} // namespace
} // namespace DevServerTests
