// The network facility in a page: the same TcpClient interface over a
// WebSocket to the bridge in front of the game server, which carries the
// same byte stream (a message is no packet boundary; the client de-frames
// the stream as over TCP). Everything runs on the page's main thread, so
// the callbacks come from the browser's socket events between frames. The
// blocking connects cannot wait there: they start the asynchronous attempt
// and report whether it started (its success or loss comes as the callbacks;
// a caller's request that waits for the connection goes out when it opens).

#include "engine/Debug.h"
#include "engine/net/ClientId.h"
#include "engine/net/TcpClient.h"
#include "engine/web/PageBridge.h"

#include <algorithm>
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine::Net {

namespace {

enum class State { Idle, Connecting, Connected };

// Every live client with what it does when the page is back online or in
// view (see norvane_on_network_back).
struct LiveClient {
    TcpClient* client;
    std::function<void()> onNetworkBack;
};

std::vector<LiveClient>& Clients() {
    static std::vector<LiveClient> clients;
    return clients;
}

IpEndpoint ParseOrThrow(std::string_view address, int port) {
    auto endpoint = IpEndpoint::Parse(address, port);
    if (!endpoint) {
        throw std::invalid_argument("address: '" + std::string(address) +
                                    "' is not a numeric IP address, or port " +
                                    std::to_string(port) + " is outside 1..65535");
    }
    return *endpoint;
}

} // namespace

struct TcpClient::Impl {
    explicit Impl(IpEndpoint endpoint)
        : endpoint(std::move(endpoint)) {}

    IpEndpoint endpoint;
    std::string id{NewClientId()};
    State state{State::Idle};
    EMSCRIPTEN_WEBSOCKET_T socket{0};
    bool isShutDown{false};
    TcpClient* owner{nullptr};
    // StartTimer's one timer (a browser time-out) and what it runs.
    long timeoutId{0};
    std::function<void()> onElapsed;

    void CancelTimer() {
        if (timeoutId != 0) {
            emscripten_clear_timeout(std::exchange(timeoutId, 0));
        }
        onElapsed = nullptr;
    }

    // Runs the waiting timer's callback now; false when none waits.
    bool FireTimer() {
        if (timeoutId == 0) {
            return false;
        }
        emscripten_clear_timeout(std::exchange(timeoutId, 0));
        const std::function<void()> callback = std::exchange(onElapsed, nullptr);
        if (callback) {
            callback();
        }
        return true;
    }

    // Closes the socket without callbacks; true when one was open or opening.
    bool Drop() {
        if (socket == 0) {
            return false;
        }
        const EMSCRIPTEN_WEBSOCKET_T closing = std::exchange(socket, 0);
        emscripten_websocket_set_onopen_callback(closing, nullptr, nullptr);
        emscripten_websocket_set_onmessage_callback(closing, nullptr, nullptr);
        emscripten_websocket_set_onerror_callback(closing, nullptr, nullptr);
        emscripten_websocket_set_onclose_callback(closing, nullptr, nullptr);
        emscripten_websocket_close(closing, 1000, "");
        emscripten_websocket_delete(closing);
        state = State::Idle;
        return true;
    }

    static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* data) {
        auto* impl = static_cast<Impl*>(data);
        impl->state = State::Connected;
        impl->owner->OnConnected();
        return EM_TRUE;
    }

    static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* data) {
        auto* impl = static_cast<Impl*>(data);
        // The bridge sends the stream in binary messages; a text one is no
        // part of it.
        if (impl->state == State::Connected && event->isText == 0 && event->numBytes > 0) {
            impl->owner->OnReceived(std::span<const std::uint8_t>(event->data, event->numBytes), 0,
                                    event->numBytes);
        }
        return EM_TRUE;
    }

    // An error is followed by a close; either ends the connection once.
    static EM_BOOL OnEnd(int, const void*, void* data) {
        auto* impl = static_cast<Impl*>(data);
        if (impl->Drop()) {
            impl->owner->OnDisconnected();
        }
        return EM_TRUE;
    }
};

TcpClient::TcpClient(std::string_view address, int port)
    : TcpClient(ParseOrThrow(address, port)) {}

TcpClient::TcpClient(const IpEndpoint& endpoint)
    : impl(std::make_unique<Impl>(endpoint)) {
    impl->owner = this;
    Clients().push_back(LiveClient{this, [this] {
                                       if (IsConnected()) {
                                           Disconnect();
                                       }
                                       impl->FireTimer();
                                   }});
}

TcpClient::~TcpClient() {
    Shutdown();
    std::erase_if(Clients(), [this](const LiveClient& live) { return live.client == this; });
}

const std::string& TcpClient::Id() const {
    return impl->id;
}

const IpEndpoint& TcpClient::Endpoint() const {
    return impl->endpoint;
}

bool TcpClient::IsConnected() const {
    return impl->state == State::Connected;
}

bool TcpClient::IsConnecting() const {
    return impl->state == State::Connecting;
}

// The browser keeps its own socket options; a dead line is found by the page
// coming back online or into view (norvane_on_network_back).
void TcpClient::SetKeepAlive(bool) {}
void TcpClient::SetNoDelay(bool) {}

bool TcpClient::Connect() {
    return ConnectAsync();
}

bool TcpClient::TryConnect(std::chrono::steady_clock::duration) {
    return ConnectAsync();
}

bool TcpClient::ConnectAsync() {
    if (impl->isShutDown || impl->state != State::Idle) {
        return false;
    }
    const std::string url = Web::PageText(norvane_page_socket_url);
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = "binary";
    const EMSCRIPTEN_WEBSOCKET_T socket = url.empty() ? 0 : emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        Debug::LogError("No WebSocket to '" + url + "' could be made");
        // As a failed attempt over TCP: the loss is reported from the loop,
        // never inside this call.
        emscripten_async_call([](void* data) { static_cast<TcpClient*>(data)->OnDisconnected(); },
                              this, 0);
        return true;
    }
    impl->socket = socket;
    impl->state = State::Connecting;
    emscripten_websocket_set_onopen_callback(socket, impl.get(), &Impl::OnOpen);
    emscripten_websocket_set_onmessage_callback(socket, impl.get(), &Impl::OnMessage);
    emscripten_websocket_set_onerror_callback(
        socket, impl.get(), [](int type, const EmscriptenWebSocketErrorEvent* event, void* data) {
            return Impl::OnEnd(type, event, data);
        });
    emscripten_websocket_set_onclose_callback(
        socket, impl.get(), [](int type, const EmscriptenWebSocketCloseEvent* event, void* data) {
            return Impl::OnEnd(type, event, data);
        });
    return true;
}

bool TcpClient::Disconnect() {
    if (!impl->Drop()) {
        return false;
    }
    OnDisconnected();
    return true;
}

bool TcpClient::Reconnect() {
    return Disconnect() && Connect();
}

bool TcpClient::ReconnectAsync() {
    return Disconnect() && ConnectAsync();
}

std::int64_t TcpClient::Send(std::span<const std::uint8_t> buffer) {
    return SendAsync(buffer) ? static_cast<std::int64_t>(buffer.size()) : 0;
}

std::int64_t TcpClient::Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                             std::int64_t size) {
    if (offset < 0 || size < 0 || offset > static_cast<std::int64_t>(buffer.size()) ||
        size > static_cast<std::int64_t>(buffer.size()) - offset) {
        throw std::out_of_range("Send: offset " + std::to_string(offset) + " and size " +
                                std::to_string(size) + " outside a buffer of " +
                                std::to_string(buffer.size()));
    }
    return Send(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
}

bool TcpClient::SendAsync(std::span<const std::uint8_t> data) {
    if (impl->state != State::Connected) {
        return false;
    }
    if (data.empty()) {
        return true;
    }
    // The browser queues the bytes in order; a socket that failed closes,
    // which ends the connection as any loss.
    return emscripten_websocket_send_binary(impl->socket, const_cast<std::uint8_t*>(data.data()),
                                            static_cast<std::uint32_t>(data.size())) ==
           EMSCRIPTEN_RESULT_SUCCESS;
}

bool TcpClient::SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                          std::int64_t length) {
    if (offset < 0 || length < 0 || offset > static_cast<std::int64_t>(data.size()) ||
        length > static_cast<std::int64_t>(data.size()) - offset) {
        throw std::out_of_range("SendAsync: offset " + std::to_string(offset) + " and length " +
                                std::to_string(length) + " outside a buffer of " +
                                std::to_string(data.size()));
    }
    return SendAsync(
        data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
}

void TcpClient::OnReceived(std::span<const std::uint8_t>, std::size_t, std::size_t) {}

void TcpClient::OnError(std::error_code) {}

void TcpClient::StartTimer(std::chrono::steady_clock::duration delay,
                           std::function<void()> onElapsed) {
    impl->CancelTimer();
    if (impl->isShutDown) {
        return;
    }
    impl->onElapsed = std::move(onElapsed);
    const double milliseconds = std::chrono::duration<double, std::milli>(delay).count();
    impl->timeoutId = emscripten_set_timeout(
        [](void* data) {
            auto* impl = static_cast<Impl*>(data);
            impl->timeoutId = 0;
            const std::function<void()> callback = std::exchange(impl->onElapsed, nullptr);
            if (callback) {
                callback();
            }
        },
        milliseconds, impl.get());
}

void TcpClient::Shutdown() {
    impl->isShutDown = true;
    impl->CancelTimer();
    impl->Drop();
}

} // namespace Engine::Net

// A line that the page saw go (the device went offline and came back, or
// the page slept in the background) may be dead without a close ever
// arriving: every open connection is ended now, and the client's reconnect
// (waiting on its timer) runs at once, followed by its rejoin.
extern "C" void norvane_on_network_back(void) {
    using Engine::Net::Clients;
    // By name, not by position: a callback may make or end clients.
    std::vector<Engine::Net::TcpClient*> clients;
    for (const auto& live : Clients()) {
        clients.push_back(live.client);
    }
    for (Engine::Net::TcpClient* client : clients) {
        const auto live =
            std::find_if(Clients().begin(), Clients().end(),
                         [client](const auto& entry) { return entry.client == client; });
        if (live != Clients().end()) {
            const std::function<void()> onNetworkBack = live->onNetworkBack;
            onNetworkBack();
        }
    }
}
