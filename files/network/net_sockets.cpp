#include "files/network/net_sockets.h"

#include <cstring>
#include <vector>

#include "files/network/net_auth.h"
#include "system/window/window.h"

namespace {

struct NetState {
    bool running = false;
    sys::WindowHandle window = 0;
    bool classRegistered = false;
    bool timerSet = false;
    SocketRecord discovery, messaging;
    sys::NetInterface network;
    NodeAddress own;
    bool ownKnown = false;
    std::uint32_t maxDatagram = kLargestDatagram;
    std::uint64_t startSeconds = 0;
    NetReceivers receivers;
    // Test hooks.
    bool testNetwork = false;
    sys::NetInterface testInterface;
    std::uint16_t discoveryPort = 34278;
    int failStep = 0;
};

NetState& State() {
    static NetState state;
    return state;
}

std::uint16_t HostPort(std::uint16_t socketNumber) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&socketNumber);
    return std::uint16_t(b[0] << 8 | b[1]);
}

std::uint16_t NetworkOrder(std::uint16_t port) {
    std::uint16_t n;
    const std::uint8_t b[2] = {std::uint8_t(port >> 8), std::uint8_t(port)};
    std::memcpy(&n, b, 2);
    return n;
}

sys::LResult NetWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
    case sys::kMessageCreate:
        return 0;
    case sys::kMessageTimer:
        if (wParam == kNetTimerId && State().receivers.tick) State().receivers.tick();
        return 0;
    case kNetSocketMessage:
        NetReceive(std::uint32_t(lParam) & 0xFFFF, (std::uint32_t(lParam) >> 16) & 0xFFFF, std::int32_t(wParam));
        return 0;
    default:
        return sys::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

bool FailsAt(int step) { return State().failStep == step; }

// Undoes whatever start-up has set up so far.
void ReleaseAll() {
    NetState& s = State();
    CloseSocket(&s.discovery);
    CloseSocket(&s.messaging);
    if (s.timerSet) sys::KillWindowTimer(s.window, kNetTimerId);
    s.timerSet = false;
    if (s.window) sys::DestroyWindow(s.window);
    s.window = 0;
    if (s.classRegistered) sys::UnregisterWindowClass(kNetWindowClass, 0);
    s.classRegistered = false;
    s.ownKnown = false;
    s.running = false;
    ForgetNetCounters();
}

bool ChooseInterface(sys::NetInterface* out) {
    NetState& s = State();
    if (s.testNetwork) {
        *out = s.testInterface;
        return true;
    }
    const std::vector<sys::NetInterface> found = sys::ListNetInterfaces();
    if (found.empty()) return false;
    *out = found.front();
    return true;
}

std::uint16_t BoundPort(sys::DatagramSocket socket) { return NetworkOrder(sys::GetDatagramSocketPort(socket)); }

}  // namespace

void SetNetReceivers(const NetReceivers& receivers) { State().receivers = receivers; }

std::uint32_t ClampDatagramSize(std::uint32_t reported) {
    if (reported == 0 || reported > kLargestDatagram) return kLargestDatagram;
    return reported < kSmallestDatagram ? kSmallestDatagram : reported;
}

NodeAddress MakeNetAddress(std::uint32_t address, std::uint32_t mask, std::uint16_t port) {
    NodeAddress a;
    a.kind = kAddressNetwork;
    const std::uint32_t network = address & mask;
    for (int i = 0; i < 4; ++i) {
        a.Network()[i] = std::uint8_t(network >> (24 - 8 * i));
        a.Node()[i] = std::uint8_t(address >> (24 - 8 * i));
    }
    a.Socket()[0] = std::uint8_t(port >> 8);
    a.Socket()[1] = std::uint8_t(port);
    return a;
}

std::uint32_t NetAddressHost(const NodeAddress& a) {
    return std::uint32_t(a.Node()[0]) << 24 | std::uint32_t(a.Node()[1]) << 16 | std::uint32_t(a.Node()[2]) << 8 |
           a.Node()[3];
}

std::uint16_t NetAddressPort(const NodeAddress& a) { return std::uint16_t(a.Socket()[0] << 8 | a.Socket()[1]); }

std::int16_t NetStartup(std::uintptr_t instance) {
    NetState& s = State();
    if (s.running) return 0;
    sys::WindowClass windowClass;
    windowClass.name = kNetWindowClass;
    windowClass.procedure = &NetWindowProc;
    windowClass.instance = 0;
    s.classRegistered = !FailsAt(1) && sys::RegisterWindowClass(windowClass) != 0;
    if (s.classRegistered)
        s.window = sys::CreateWindowWithClass(0, kNetWindowClass, "", 0, 2000, 2000, sys::kUseDefault,
                                              sys::kUseDefault, 0, 0, instance, nullptr);
    if (!s.window) {
        ReleaseAll();
        return kNetWindowFailed;
    }
    if (FailsAt(2) || !ChooseInterface(&s.network)) {
        ReleaseAll();
        return kNetSocketsUnavailable;
    }
    s.timerSet = !FailsAt(3) && sys::SetWindowTimer(s.window, kNetTimerId, kNetTimerMs) != 0;
    if (!s.timerSet) {
        ReleaseAll();
        return kNetWindowFailed;
    }
    // The router query of the original transport has no UDP counterpart: no
    // router answers one, so only the own network is reached.
    s.startSeconds = sys::GetTickCount64() / 1000;
    s.discovery = SocketRecord{};
    s.discovery.socketNumber = NetworkOrder(s.discoveryPort);
    s.messaging = SocketRecord{};
    if (FailsAt(4) || OpenSocket(&s.discovery, true) != 0 || FailsAt(5) || OpenSocket(&s.messaging, false) != 0 ||
        FailsAt(6)) {
        ReleaseAll();
        return kNetSocketSetupFailed;
    }
    s.own = MakeNetAddress(s.network.address, s.network.mask, HostPort(s.messaging.socketNumber));
    s.ownKnown = true;
    s.maxDatagram = ClampDatagramSize(s.network.maxDatagram);
    s.running = true;
    return 0;
}

void NetShutdown() {
    if (!State().window && !State().running) return;
    ReleaseAll();
}

bool IsNetRunning() { return State().running; }

std::int16_t OpenSocket(SocketRecord* record, bool allowBroadcast) {
    NetState& s = State();
    sys::DatagramSocket socket = sys::kNoDatagramSocket;
    if (sys::OpenDatagramSocket(s.network.address, HostPort(record->socketNumber), allowBroadcast, false, &socket) != 0)
        return kNetOpenFailed;
    record->family = kNetAddressFamily;
    record->handle = socket;
    record->socketNumber = BoundPort(socket);
    if (!sys::SelectDatagramSocket(socket, s.window, kNetSocketMessage)) {
        CloseSocket(record);
        return kNetOpenFailed;
    }
    // Broadcasts arrive only at a socket bound to the broadcast address (or to
    // any address); several copies on one host share it.
    if (allowBroadcast) {
        sys::DatagramSocket listener = sys::kNoDatagramSocket;
        if (sys::OpenDatagramSocket(s.network.broadcast, HostPort(record->socketNumber), false, true, &listener) != 0 ||
            !sys::SelectDatagramSocket(listener, s.window, kNetSocketMessage)) {
            if (listener >= 0) sys::CloseDatagramSocket(listener);
            CloseSocket(record);
            return kNetOpenFailed;
        }
        record->broadcastHandle = listener;
    }
    return 0;
}

std::int16_t CloseSocket(SocketRecord* record) {
    bool ok = true;
    if (record->handle >= 0) ok = sys::CloseDatagramSocket(record->handle);
    if (record->broadcastHandle >= 0) ok = sys::CloseDatagramSocket(record->broadcastHandle) && ok;
    MarkSocketClosed(record);
    return ok ? 0 : kNetCloseRefused;
}

std::int16_t NetSendTo(SocketRecord* record, const NodeAddress& address, const void* data, std::int32_t length) {
    if (!IsSocketOpen(record) || address.kind != kAddressNetwork || length < 0 || !HasNetworkKey()) return kNetSendFailed;
    DatagramRoute route;
    route.fromAddress = State().network.address;
    route.fromPort = HostPort(record->socketNumber);
    route.toAddress = NetAddressHost(address);
    route.toPort = NetAddressPort(address);
    const std::vector<std::uint8_t> sealed = SealDatagram(data, std::size_t(length), route);
    if (sealed.size() > State().maxDatagram) return kNetSendFailed;
    if (sys::SendDatagram(record->handle, NetAddressHost(address), NetAddressPort(address), sealed.data(),
                          sealed.size()) != 0)
        return kNetSendFailed;
    return 0;
}

std::int16_t NetBroadcast(SocketRecord* record, const void* data, std::int32_t length, bool /*askRouters*/) {
    NetState& s = State();
    const NodeAddress broadcast = MakeNetAddress(s.network.broadcast, s.network.mask, s.discoveryPort);
    return NetSendTo(record, broadcast, data, length);
}

void NetReceive(std::uint32_t event, std::uint32_t error, std::int32_t socket) {
    NetState& s = State();
    if (error != 0 || !(event & sys::kSocketEventRead)) return;
    std::vector<std::uint8_t> buffer(s.maxDatagram);
    std::uint32_t from = 0;
    std::uint16_t port = 0;
    const long got = sys::ReceiveDatagram(socket, buffer.data(), buffer.size(), &from, &port);
    if (got < 0 || !s.running) return;
    // The route is the socket's own: a datagram sealed for another
    // destination, or by another source, fails its tag.
    DatagramRoute route;
    route.fromAddress = from;
    route.fromPort = port;
    const SocketRecord* record = nullptr;
    if (socket == s.discovery.handle || socket == s.messaging.handle) {
        record = socket == s.discovery.handle ? &s.discovery : &s.messaging;
        route.toAddress = s.network.address;
    } else if (socket == s.discovery.broadcastHandle) {
        record = &s.discovery;
        route.toAddress = s.network.broadcast;
    } else {
        return;
    }
    route.toPort = HostPort(record->socketNumber);
    const long body = OpenSealedDatagram(buffer.data(), std::size_t(got), route);
    if (body < 0) return;
    const NodeAddress source = MakeNetAddress(from, s.network.mask, port);
    if (record == &s.discovery) {
        if (s.receivers.discovery) s.receivers.discovery(buffer.data(), std::int32_t(body), source);
    } else if (s.receivers.messaging) {
        s.receivers.messaging(buffer.data(), std::int32_t(body), source);
    }
}

void PumpSocketNotifications() {
    NetState& s = State();
    if (!s.window) return;
    sys::PollDatagramSockets();
    sys::QueuedMessage m;
    while (s.window && sys::PeekWindowMessage(&m, s.window, kNetSocketMessage, kNetSocketMessage, sys::kPeekRemove))
        NetReceive(std::uint32_t(m.lParam) & 0xFFFF, (std::uint32_t(m.lParam) >> 16) & 0xFFFF, std::int32_t(m.wParam));
}

std::int16_t GetOwnNetAddress(NodeAddress* out) {
    if (!State().ownKnown) return kNetSocketSetupFailed;
    if (out) *out = State().own;
    return 0;
}

std::uint32_t GetMaxDatagramSize() { return State().maxDatagram; }

std::uint32_t GetNetTicks() {
    // The monotonic clock: setting the wall clock must not move the network's time.
    return std::uint32_t((sys::GetTickCount64() / 1000 - State().startSeconds) * 60);
}

bool IsSocketOpen(const SocketRecord* record) { return record && record->family != 0 && record->handle >= 0; }

void MarkSocketClosed(SocketRecord* record) {
    record->family = 0;
    record->handle = -1;
    record->broadcastHandle = -1;
}

SocketRecord* GetDiscoverySocket() { return &State().discovery; }
SocketRecord* GetMessagingSocket() { return &State().messaging; }
std::uintptr_t GetNetWindow() { return State().window; }

void SetNetInterfaceForTests(const sys::NetInterface* network, std::uint16_t discoveryPort) {
    NetState& s = State();
    s.testNetwork = network != nullptr;
    if (network) s.testInterface = *network;
    s.discoveryPort = discoveryPort ? discoveryPort : 34278;
}

void FailNetStartupStep(int step) { State().failStep = step; }
