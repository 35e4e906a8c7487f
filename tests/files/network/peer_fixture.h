// A copy of the network layer in this process, on the loopback interface,
// and fake peers that speak to it through plain sockets on other loopback
// addresses (127.0.0.2, ...), all on a discovery port of the test's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/network/module_transfer.h"
#include "files/network/net_auth.h"
#include "files/network/net_protocol.h"
#include "files/network/net_sockets.h"
#include "files/network/node_table.h"
#include "system/display/display.h"
#include "system/net/datagram.h"
#include "system/window/window.h"

namespace peer_test {

constexpr std::uint32_t kOwnIp = 0x7F000001;
constexpr std::uint32_t kMask = 0xFF000000;
constexpr std::uint32_t kBroadcast = 0x7FFFFFFF;
inline const std::string kKey = "the site's key";

// A discovery port of the test's own, below the range the system hands out
// for the messaging sockets (so that no copy of a test running beside this
// one takes it in the meantime), free on the loopback addresses used here.
inline std::uint16_t FreePort() {
    std::uint8_t random[2] = {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!sys::FillRandomBytes(random, sizeof random)) return 0;
        const auto port = std::uint16_t(20000 + (random[0] << 8 | random[1]) % 12000);
        bool free = true;
        for (std::uint32_t address : {kOwnIp, 0x7F000002u, 0x7F000003u, 0x7F000004u, 0x7F000005u}) {
            sys::DatagramSocket s;
            if (sys::OpenDatagramSocket(address, port, false, false, &s) != 0) {
                free = false;
                break;
            }
            sys::CloseDatagramSocket(s);
        }
        if (free) return port;
    }
    return 0;
}

inline sys::NetInterface Loopback(std::uint32_t address = kOwnIp, std::uint32_t maxDatagram = 1472) {
    sys::NetInterface n;
    n.name = "lo";
    n.address = address;
    n.mask = kMask;
    n.broadcast = kBroadcast;
    n.maxDatagram = maxDatagram;
    return n;
}

inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A datagram as it arrived, its tag checked here (not through the copy's
// counters) and the trailer taken off.
struct Arrival {
    std::vector<std::uint8_t> body;
    std::uint32_t from = 0;
    std::uint16_t port = 0;
    bool tagged = false;
};

inline std::vector<std::uint8_t> Seal(const std::string& key, const std::vector<std::uint8_t>& body,
                                      std::uint64_t counter, const DatagramRoute& route) {
    std::vector<std::uint8_t> out = body;
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(counter >> (8 * i)));
    const std::array<std::uint8_t, 32> tag = DatagramTag(key, out.data(), body.size(), route);
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

// A frame of the module message transfer, written out by hand.
inline std::vector<std::uint8_t> Frame(std::uint8_t kind, std::uint32_t code, std::uint32_t number, std::uint16_t index,
                                       std::uint16_t count, std::uint32_t total, std::uint32_t offset,
                                       const std::vector<std::uint8_t>& payload = {}) {
    std::vector<std::uint8_t> f(24 + payload.size());
    Put16(&f[0], 0xCAFD);
    f[2] = kind;
    Put32(&f[4], code);
    Put32(&f[8], number);
    Put16(&f[12], index);
    Put16(&f[14], count);
    Put32(&f[16], total);
    Put32(&f[20], offset);
    if (!payload.empty()) std::memcpy(&f[24], payload.data(), payload.size());
    return f;
}

class FakePeer {
public:
    FakePeer(std::uint32_t ip, std::uint16_t port, std::string key = kKey) : ip_(ip), port_(port), key_(std::move(key)) {
        EXPECT_EQ(sys::OpenDatagramSocket(ip, port, true, false, &discovery_), 0);
        EXPECT_EQ(sys::OpenDatagramSocket(kBroadcast, port, false, true, &listener_), 0);
        EXPECT_EQ(sys::OpenDatagramSocket(ip, 0, false, false, &messaging_), 0);
        record_.applicationCode = kProgramApplicationCode;
        address_ = MakeNetAddress(ip, kMask, sys::GetDatagramSocketPort(messaging_));
        record_.addresses[0] = address_;
        record_.stamp = 0x01020304;
        std::strcpy(record_.userName, "peer");
        std::strcpy(record_.computerName, "peerhost");
        counter_ = std::uint64_t(ip) << 32;
    }
    ~FakePeer() {
        for (sys::DatagramSocket s : {discovery_, listener_, messaging_}) sys::CloseDatagramSocket(s);
    }

    const NodeAddress& Address() const { return address_; }
    NodeRecord& Record() { return record_; }

    std::vector<std::uint8_t> Packet(std::uint16_t type) const {
        std::vector<std::uint8_t> p(kNetPacketBytes);
        BuildNetPacket(record_, address_, type, p.data());
        return p;
    }
    // For the copy's discovery socket, from this peer's.
    std::vector<std::uint8_t> Sealed(const std::vector<std::uint8_t>& body) {
        return SealedFor(body, ip_, port_, kOwnIp, port_);
    }
    // For the copy's messaging socket, from this peer's.
    std::vector<std::uint8_t> SealedFrame(const std::vector<std::uint8_t>& body) {
        NodeAddress own;
        GetOwnNetAddress(&own);
        return SealedFor(body, ip_, sys::GetDatagramSocketPort(messaging_), kOwnIp, NetAddressPort(own));
    }
    std::vector<std::uint8_t> SealedFor(const std::vector<std::uint8_t>& body, std::uint32_t fromIp,
                                        std::uint16_t fromPort, std::uint32_t toIp, std::uint16_t toPort) {
        return Seal(key_, body, ++counter_, DatagramRoute{fromIp, fromPort, toIp, toPort});
    }
    // To the copy's discovery socket, as a copy sends its answers.
    void SendRaw(const std::vector<std::uint8_t>& datagram, std::uint16_t port = 0) {
        EXPECT_EQ(sys::SendDatagram(discovery_, kOwnIp, port ? port : port_, datagram.data(), datagram.size()), 0);
    }
    void Send(std::uint16_t type) { SendRaw(Sealed(Packet(type))); }
    void SendBody(const std::vector<std::uint8_t>& body) { SendRaw(Sealed(body)); }
    // From the messaging socket to the copy's messaging socket.
    void SendFrame(const std::vector<std::uint8_t>& frame) { SendSealedFrame(SealedFrame(frame)); }
    void SendSealedFrame(const std::vector<std::uint8_t>& d) {
        NodeAddress own;
        GetOwnNetAddress(&own);
        EXPECT_EQ(sys::SendDatagram(messaging_, kOwnIp, NetAddressPort(own), d.data(), d.size()), 0);
    }
    void SendModuleList(const std::vector<std::uint8_t>& list, std::uint32_t number = 1) {
        SendFrame(Frame(1, kModuleListCode, number, 0, 1, std::uint32_t(list.size()), 0, list));
    }
    // This peer's own module list: one entry, one service.
    std::vector<std::uint8_t> ModuleList(std::uint32_t service = kHostModuleCode) const {
        std::vector<std::uint8_t> list(2 * (12 + 46), 0);
        Put32(&list[0], 1);
        Put32(&list[4], address_.kind);
        std::memcpy(&list[8], address_.data, 14);
        Put32(&list[22], record_.stamp);
        Put32(&list[26], 1);
        Put32(&list[30], kProgramApplicationCode);
        Put32(&list[46], service);
        return list;
    }

    std::vector<Arrival> Drain(sys::DatagramSocket s) {
        std::vector<Arrival> out;
        std::uint8_t buffer[2048];
        Arrival a;
        long n;
        while ((n = sys::ReceiveDatagram(s, buffer, sizeof buffer, &a.from, &a.port)) >= 0) {
            a.body.assign(buffer, buffer + n);
            a.tagged = false;
            if (n >= 40) {
                const std::size_t body = std::size_t(n) - 40;
                const DatagramRoute route{a.from, a.port, s == listener_ ? kBroadcast : ip_,
                                          sys::GetDatagramSocketPort(s)};
                const std::array<std::uint8_t, 32> tag = DatagramTag(key_, buffer, body, route);
                a.tagged = std::memcmp(tag.data(), buffer + body + 8, 32) == 0;
                a.body.resize(body);
            }
            out.push_back(a);
        }
        return out;
    }
    // Discovery packets heard, unicast and broadcast, as their types.
    std::vector<std::uint16_t> Types() {
        std::vector<std::uint16_t> types;
        for (sys::DatagramSocket s : {discovery_, listener_})
            for (const Arrival& a : Drain(s))
                if (a.tagged && a.from == kOwnIp && a.body.size() == std::size_t(kNetPacketBytes))
                    types.push_back(Get16(&a.body[2]));
        return types;
    }
    std::vector<Arrival> Unicasts() { return Drain(discovery_); }
    std::vector<Arrival> Broadcasts() { return Drain(listener_); }
    std::vector<Arrival> Frames() { return Drain(messaging_); }

private:
    std::uint32_t ip_;
    std::uint16_t port_;
    std::string key_;
    sys::DatagramSocket discovery_ = -1, listener_ = -1, messaging_ = -1;
    NodeRecord record_;
    NodeAddress address_;
    std::uint64_t counter_ = 0;
};

inline int CountInUse() {
    int n = 0;
    for (std::int32_t i = 0; i < CountNodeSlots(); ++i)
        if (GetNodeSlot(i)->flags & kNodeInUse) ++n;
    return n;
}

inline NodeRecord* NodeOf(const FakePeer& peer) { return GetNodeSlot(FindNodeByAddress(&peer.Address())); }

class PeerNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings store of the test's own: tests running side by side
        // write and remove the network key.
        char pattern[] = "/tmp/vennar-peer-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        settings_ = pattern;
        setenv("XDG_CONFIG_HOME", settings_.c_str(), 1);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        port_ = FreePort();
        ASSERT_NE(port_, 0);
        network_ = Loopback();
        SetNetInterfaceForTests(&network_, port_);
        SetNetworkKey(kKey);
    }
    void TearDown() override {
        StopPeerNetwork();
        NetShutdown();
        FailNetStartupStep(0);
        SetNetInterfaceForTests(nullptr, 0);
        ForgetNetworkKey();
        sys::UseManualClock(false);
        sys::ResetWindowSystem();
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(settings_, ignored);
    }
    void Start() { ASSERT_EQ(StartPeerNetwork(0), 0); }
    // Lets the copy read what waits for it.
    void Deliver() { PumpSocketNotifications(); }
    void AdvanceSeconds(std::uint32_t seconds) { sys::AdvanceManualClock(seconds * 1000); }

    std::uint16_t port_ = 0;
    sys::NetInterface network_;
    std::string settings_;
};

}  // namespace peer_test
