/*
 * Forwards TCP connections to one upstream server and disturbs them as a plan says: split or
 * delayed writes, cuts after a random time, or one cut at a chosen frame. One thread accepts and
 * connects upstream, then starts a thread per connection that polls both sockets, asks
 * FrameCutOffset how much of a chunk may pass and sends it on through Pass. The mutex guards the
 * list of links, the counters and the frame numbering, which runs on across reconnects. Cutting
 * only shuts sockets down; the link's own thread closes them. An eventfd wakes sleeping threads
 * when the proxy is destroyed.
 */
#include "faults/FaultProxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace FaultTests {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The most one read takes. TCP keeps no frame borders, so a chunk may hold several frames or a
// part of one.
constexpr std::size_t CHUNK_BYTES = 4096;
constexpr std::size_t HEADER_BYTES = 4; // each frame's size, then its packet id
// How long a frame cut waits for both peers to close their ends.
constexpr auto CUT_DRAIN_TIME = std::chrono::seconds{3};

// Reads errno, so call it straight after the failed call, before a close or anything else can
// overwrite the value.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Turns off the kernel's habit of holding back small writes to join them. The result is not
// checked: the proxy still forwards without it.
void SetNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in LoopbackAddress(const std::string& address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &result.sin_addr) != 1) {
        throw std::runtime_error("not a numeric IPv4 address: " + address);
    }
    return result;
}

} // namespace

// Where one way of a link stands in its frames: each frame starts with its
// size (counting the whole frame) and its packet id, 2 bytes little-endian each.
struct FaultProxy::FrameTracker {
    std::size_t seen{0}; // bytes of the current frame so far; 0 between frames
    std::size_t size{0}; // the current frame's size, once its size field is in
    std::uint16_t id{0}; // its packet id, once that is in
    int index{-1};       // the current frame's number over the proxy's life
};

// One proxied connection. Its sockets are closed by its own thread only, after
// it has left the proxy's list; others may shut them down while it is listed.
struct FaultProxy::Link {
    int clientFd{-1};
    int serverFd{-1};
    FrameTracker frames[2]; // by Direction
    // Seeded before the link's thread starts and used only by that thread afterwards, so it needs
    // no lock.
    std::mt19937 random;
    std::optional<Clock::time_point> cutAt; // a cut of the plan's choosing
    bool isCut{false};                      // under the proxy's mutex
};

FaultProxy::FaultProxy(std::string upstreamAddress, std::uint16_t upstreamPort, FaultPlan plan)
    : upstreamAddress{std::move(upstreamAddress)}
    , upstreamPort{upstreamPort}
    , plan{plan} {
    // Must read the member, since the parameter of the same name has been moved from. It runs
    // before any descriptor is opened, so a throw here leaves nothing to close.
    LoopbackAddress(this->upstreamAddress, upstreamPort); // fails early on a bad address
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        throw SystemError("socket");
    }
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 lets the kernel pick a free port, so several proxies can run side by side;
    // getsockname then fills in the port that was chosen.
    sockaddr_in address = LoopbackAddress("127.0.0.1", 0);
    socklen_t length = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 16) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The error is built before the close, which could change errno. The descriptor is closed
        // by hand because the destructor does not run when a constructor throws.
        const auto error = SystemError("listen on 127.0.0.1");
        ::close(listenFd);
        throw error;
    }
    port = ntohs(address.sin_port);
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) {
        const auto error = SystemError("eventfd");
        ::close(listenFd);
        throw error;
    }
    // Comes last, because the loop uses both descriptors as soon as it starts.
    acceptThread = std::thread([this] { AcceptLoop(); });
}

FaultProxy::~FaultProxy() {
    // Set before the wake-up, so that a thread woken by it finds the flag already true.
    isStopping = true;
    const std::uint64_t one = 1;
    // Nobody reads this eventfd, so one write keeps it readable for every thread that polls it,
    // now or later.
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    {
        // Unblocks a link thread that is inside a send or a receive.
        const std::lock_guard lock{mutex};
        for (const auto& link : links) {
            ::shutdown(link->clientFd, SHUT_RDWR);
            ::shutdown(link->serverFd, SHUT_RDWR);
        }
    }
    // The accept thread goes first because it alone adds to linkThreads; once it has ended, the
    // loop below can walk that list without a lock. The descriptors are closed last, when no
    // thread can still poll them.
    acceptThread.join();
    for (std::thread& thread : linkThreads) {
        thread.join();
    }
    ::close(listenFd);
    ::close(wakeFd);
}

std::string FaultProxy::Address() const {
    return "127.0.0.1:" + std::to_string(port);
}

// Cuts the first link not yet cut and returns false if there is none. The shutdown happens under
// the mutex: a listed link's sockets are still open, so their numbers cannot have been reused for
// something else. The link's thread then reads the end of the stream and cleans up.
bool FaultProxy::Cut() {
    const std::lock_guard lock{mutex};
    for (const auto& link : links) {
        if (!link->isCut) {
            link->isCut = true;
            ::shutdown(link->clientFd, SHUT_RDWR);
            ::shutdown(link->serverFd, SHUT_RDWR);
            NoteCut();
            return true;
        }
    }
    return false;
}

// The caller must hold the mutex. The time stays until the next accepted connection turns it into
// a reconnect delay.
void FaultProxy::NoteCut() {
    ++cuts;
    lastCutAt = Clock::now();
}

bool FaultProxy::IsConnected() const {
    const std::lock_guard lock{mutex};
    // A cut link may stay listed until its thread has finished, so the flag decides and not the
    // length of the list.
    return std::any_of(links.begin(), links.end(), [](const auto& link) { return !link->isCut; });
}

int FaultProxy::AcceptCount() const {
    const std::lock_guard lock{mutex};
    return accepts;
}

int FaultProxy::CutCount() const {
    const std::lock_guard lock{mutex};
    return cuts;
}

std::vector<std::chrono::milliseconds> FaultProxy::ReconnectDelays() const {
    const std::lock_guard lock{mutex};
    return reconnectDelays;
}

// Returns at once if a link is already up. Since Cut marks its link before it returns, a wait
// after it is not satisfied by the connection just cut.
bool FaultProxy::WaitForConnection(std::chrono::milliseconds timeout) const {
    std::unique_lock lock{mutex};
    return changed.wait_for(lock, timeout, [this] {
        return std::any_of(links.begin(), links.end(),
                           [](const auto& link) { return !link->isCut; });
    });
}

// Beyond this window the proxy forwards without splits, delays or random cuts. The cut at a chosen
// frame does not depend on it.
bool FaultProxy::IsFaulty() const {
    return Clock::now() - startedAt < plan.FaultWindow;
}

void FaultProxy::AcceptLoop() {
    while (!isStopping) {
        // Waits without a time limit; the second entry is what lets the destructor end the wait.
        pollfd waits[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        const int clientFd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (clientFd < 0) {
            continue;
        }
        // The upstream connection is made before the link exists, so a listed link has two
        // connected sockets.
        const int serverFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in upstream = LoopbackAddress(upstreamAddress, upstreamPort);
        if (serverFd < 0 || ::connect(serverFd, reinterpret_cast<const sockaddr*>(&upstream),
                                      sizeof upstream) != 0) {
            // The client sees the same as a server that went away.
            ::close(clientFd);
            if (serverFd >= 0) {
                ::close(serverFd);
            }
            continue;
        }
        // Without it the kernel would join the single-byte pieces again.
        SetNoDelay(clientFd);
        SetNoDelay(serverFd);

        auto link = std::make_shared<Link>();
        link->clientFd = clientFd;
        link->serverFd = serverFd;
        const std::lock_guard lock{mutex};
        // Each connection gets its own sequence, fixed by the plan's seed and by how many were
        // accepted before it. With seed 2, the second connection is seeded with 2 * 7919 + 1 =
        // 15839.
        link->random.seed(plan.Seed * 7919U + static_cast<std::uint32_t>(accepts));
        if (plan.MaxRandomCuts > 0 && IsFaulty()) {
            // The distribution requires its lower bound not to exceed the upper one, so a
            // MaxLifetime below MinLifetime counts as MinLifetime.
            const auto lifetime = std::uniform_int_distribution<long>{
                plan.MinLifetime.count(),
                std::max(plan.MinLifetime, plan.MaxLifetime).count()}(link->random);
            link->cutAt = Clock::now() + milliseconds{lifetime};
        }
        ++accepts;
        // Each delay runs from the latest cut to the next accepted connection. Clearing the time
        // keeps a further connection without a new cut from adding a second delay.
        if (lastCutAt) {
            reconnectDelays.push_back(duration_cast<milliseconds>(Clock::now() - *lastCutAt));
            lastCutAt.reset();
        }
        links.push_back(link);
        // The thread holds its own shared pointer, so the link outlives its removal from the list.
        // The thread object stays in linkThreads until the destructor joins it.
        linkThreads.emplace_back([this, link] { Forward(link); });
        changed.notify_all();
    }
}

void FaultProxy::Forward(const std::shared_ptr<Link>& link) {
    std::vector<std::uint8_t> buffer(CHUNK_BYTES);
    while (!isStopping) {
        // -1 waits for as long as it takes, so poll can only time out on a link that has a planned
        // cut.
        int timeout = -1;
        if (link->cutAt) {
            // A moment already past would give a negative number, which poll takes as no limit;
            // hence the floor of 0.
            const auto left = duration_cast<milliseconds>(*link->cutAt - Clock::now()).count();
            timeout = static_cast<int>(std::max<long>(left, 0));
        }
        pollfd waits[3] = {
            {link->clientFd, POLLIN, 0}, {link->serverFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(waits, 3, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (waits[2].revents & POLLIN) != 0) {
            break;
        }
        if (ready == 0) {
            // The plan's moment for this link has come.
            link->cutAt.reset();
            const std::lock_guard lock{mutex};
            // The limit covers the whole proxy, and other links may have used it up since this one
            // was planned. The link then runs on without a timed cut, its moment having been
            // cleared above.
            if (!link->isCut && randomCuts < plan.MaxRandomCuts && IsFaulty()) {
                ++randomCuts;
                link->isCut = true;
                ::shutdown(link->clientFd, SHUT_RDWR);
                ::shutdown(link->serverFd, SHUT_RDWR);
                NoteCut();
            }
            continue;
        }
        bool isOpen = true;
        for (int side = 0; side < 2 && isOpen; ++side) {
            // Any event leads to a read, not just data: after a hang-up or an error, recv returns
            // 0 or less, and that ends the link.
            if (waits[side].revents == 0) {
                continue;
            }
            const int from = side == 0 ? link->clientFd : link->serverFd;
            const int to = side == 0 ? link->serverFd : link->clientFd;
            const ssize_t size = ::recv(from, buffer.data(), buffer.size(), 0);
            if (size <= 0) {
                isOpen = false;
                break;
            }
            const auto way = side == 0 ? Direction::ToServer : Direction::ToClient;
            const auto chunk = static_cast<std::size_t>(size);
            // Asked before anything is sent, because bytes past the cut must not reach the other
            // side.
            const std::optional<std::size_t> cutAt =
                FrameCutOffset(*link, way, buffer.data(), chunk);
            // Without a cut the whole chunk goes on. With one, only the bytes before the offset
            // do, and the rest of the chunk is dropped.
            isOpen = Pass(*link, to, buffer.data(), cutAt.value_or(chunk));
            if (cutAt) {
                CutAfterWrites(*link);
                isOpen = false;
            }
        }
        if (!isOpen) {
            break;
        }
    }
    {
        // The link leaves the list before its sockets are closed below. In the other order, Cut or
        // the destructor could shut down a descriptor number that already belongs to another
        // connection.
        const std::lock_guard lock{mutex};
        links.erase(std::remove(links.begin(), links.end(), link), links.end());
        changed.notify_all();
    }
    // Either side's end (or a cut) ends the other: the proxy never holds a
    // half-open connection.
    ::shutdown(link->clientFd, SHUT_RDWR);
    ::shutdown(link->serverFd, SHUT_RDWR);
    ::close(link->clientFd);
    ::close(link->serverFd);
}

// Walks a chunk frame by frame and returns how many of its bytes may still pass if the planned cut
// falls inside it, or nothing if all may. Take a 10-byte chunk with a 6-byte frame and the start
// of the next: dropping the second frame and delivering the first both give 6. The place within a
// frame is kept in the link's tracker, so a frame may span several chunks.
std::optional<std::size_t> FaultProxy::FrameCutOffset(Link& link, Direction way,
                                                      const std::uint8_t* bytes, std::size_t size) {
    FrameTracker& frames = link.frames[static_cast<int>(way)];
    const std::lock_guard lock{mutex};
    int& seen = framesSeen[static_cast<int>(way)];
    const auto isCutFrame = [&] {
        // hasCutAtFrame lets the planned cut happen once in the proxy's life, so the connection
        // made after it is left alone.
        return plan.CutAtFrame && !hasCutAtFrame && plan.CutAtFrame->Way == way &&
               plan.CutAtFrame->FrameIndex == frames.index;
    };
    std::size_t offset = 0;
    while (offset < size) {
        if (frames.seen == 0) {
            // The number comes from the proxy's count, not the link's: if the first connection
            // carried frames 0 to 4 one way, the next one goes on with 5.
            frames.index = seen++;
            frames.size = 0;
            frames.id = 0;
            // A frame to be dropped is stopped before its first byte, so its packet id is never
            // read or recorded.
            if (isCutFrame() && !plan.CutAtFrame->IsDelivered) {
                hasCutAtFrame = true;
                return offset;
            }
        }
        if (frames.seen < HEADER_BYTES) {
            // Puts the low byte first in both fields. The header 06 00 2A 01 gives size 6 and id
            // 0x012A, which is 298. Going byte by byte also works when a chunk ends inside the
            // header.
            const std::size_t shift = 8 * (frames.seen % 2);
            if (frames.seen < 2) {
                frames.size |= static_cast<std::size_t>(bytes[offset]) << shift;
            } else {
                frames.id |= static_cast<std::uint16_t>(bytes[offset] << shift);
            }
            ++frames.seen;
            ++offset;
            if (frames.seen == HEADER_BYTES) {
                frameIds[static_cast<int>(way)].push_back(frames.id);
            }
            continue;
        }
        // A size below the header's would never end: the peer closes on it anyway.
        const std::size_t frameSize = std::max(frames.size, HEADER_BYTES);
        // Skips the body up to the end of the frame or of the chunk, whichever comes first. The
        // lower bound above keeps this unsigned subtraction from wrapping around.
        const std::size_t step = std::min(frameSize - frames.seen, size - offset);
        frames.seen += step;
        offset += step;
        if (frames.seen == frameSize) {
            frames.seen = 0;
            // index still names the frame just completed; it changes only when the next frame's
            // first byte arrives.
            if (isCutFrame()) {
                hasCutAtFrame = true;
                return offset;
            }
        }
    }
    return std::nullopt;
}

// Ends the link gently, so that the bytes sent before the cut still arrive. Cut is harsher: it
// shuts both directions at once.
void FaultProxy::CutAfterWrites(Link& link) {
    {
        const std::lock_guard lock{mutex};
        // Marked before the wait below, so IsConnected and the reconnect delay count from the cut
        // and not from the end of the draining.
        link.isCut = true;
        NoteCut();
    }
    // A FIN after what was written, to both peers; closing with unread bytes
    // would send a reset that could overtake them.
    ::shutdown(link.clientFd, SHUT_WR);
    ::shutdown(link.serverFd, SHUT_WR);
    const auto deadline = Clock::now() + CUT_DRAIN_TIME;
    bool isOpen[2] = {true, true};
    // What the peers send from here on is read and thrown away; it is neither forwarded nor
    // counted as frames.
    std::uint8_t discard[CHUNK_BYTES];
    while ((isOpen[0] || isOpen[1]) && !isStopping && Clock::now() < deadline) {
        pollfd waits[3] = {{link.clientFd, static_cast<short>(isOpen[0] ? POLLIN : 0), 0},
                           {link.serverFd, static_cast<short>(isOpen[1] ? POLLIN : 0), 0},
                           {wakeFd, POLLIN, 0}};
        const auto left = duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (::poll(waits, 3, static_cast<int>(std::max<long>(left, 0))) <= 0) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            if (isOpen[side] && waits[side].revents != 0) {
                // A read of 0 or less means this peer has closed or failed. The loop ends once
                // both have, or at the deadline if one keeps its end open.
                isOpen[side] = ::recv(waits[side].fd, discard, sizeof discard, 0) > 0;
            }
        }
    }
}

// Returns a copy, so the caller can go through it while links are still adding ids.
std::vector<std::uint16_t> FaultProxy::FrameIds(Direction way) const {
    const std::lock_guard lock{mutex};
    return frameIds[static_cast<int>(way)];
}

bool FaultProxy::HasCutAtFrame() const {
    const std::lock_guard lock{mutex};
    return hasCutAtFrame;
}

// Sends the bytes in order and returns false if the peer is gone or the proxy is stopping, which
// makes Forward end the link. Whether to split is drawn once per call, whether to delay once per
// piece.
bool FaultProxy::Pass(Link& link, int fd, const std::uint8_t* bytes, std::size_t size) {
    const bool isFaulty = IsFaulty();
    std::uniform_real_distribution<double> chance{0.0, 1.0};
    const bool isSplit = isFaulty && chance(link.random) < plan.SplitChance;
    // Both distributions start at 1 and have an upper bound of at least 1, so a plan with zeros
    // stays valid and a piece is never empty, which would keep the loop from ending.
    std::uniform_int_distribution<std::size_t> pieceSize{
        1, std::max<std::size_t>(plan.MaxPieceBytes, 1)};
    std::uniform_int_distribution<long> delay{1, std::max<long>(plan.MaxDelay.count(), 1)};
    std::size_t offset = 0;
    while (offset < size) {
        const std::size_t piece =
            isSplit ? std::min(pieceSize(link.random), size - offset) : size - offset;
        if (isFaulty && chance(link.random) < plan.DelayChance) {
            // A sleep that the proxy's stop ends early.
            pollfd wake{wakeFd, POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(delay(link.random)));
            if (isStopping) {
                return false;
            }
        }
        for (std::size_t sent = 0; sent < piece;) {
            // send may take fewer bytes than asked, hence the inner loop. MSG_NOSIGNAL turns a
            // write to a closed connection into an error, where the default SIGPIPE would end the
            // whole test process.
            const ssize_t written = ::send(fd, bytes + offset + sent, piece - sent, MSG_NOSIGNAL);
            if (written <= 0) {
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                return false;
            }
            sent += static_cast<std::size_t>(written);
        }
        offset += piece;
    }
    return true;
}

} // namespace FaultTests
