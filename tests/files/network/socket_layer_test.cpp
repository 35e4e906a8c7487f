#include <gtest/gtest.h>

#include "peer_fixture.h"
#include "platform/settings.h"

namespace {

using namespace peer_test;

using PeerSockets = PeerNetworkTest;

TEST(DatagramSize, ClampsTheInterfacesLargestDatagram) {
    struct Case {
        std::uint32_t reported, size;
    };
    for (const Case& c : {Case{2000, 1472}, Case{500, 576}, Case{0, 1472}, Case{1000, 1000}, Case{576, 576},
                          Case{1472, 1472}})
        EXPECT_EQ(ClampDatagramSize(c.reported), c.size) << c.reported;
}

TEST(NetAddress, IsTheSubnetTheAddressAndThePort) {
    const NodeAddress a = MakeNetAddress(0xC0000202, 0xFFFFFF00, 34278);
    const std::uint8_t expected[14] = {192, 0, 2, 0, 192, 0, 2, 2, 0, 0, 0, 0, 0x85, 0xE6};
    EXPECT_EQ(std::uint32_t{a.kind}, kAddressNetwork);
    EXPECT_EQ(std::memcmp(a.data, expected, 14), 0);
    EXPECT_EQ(NetAddressHost(a), 0xC0000202u);
    EXPECT_EQ(NetAddressPort(a), kDiscoverySocketNumber);
}

TEST_F(PeerSockets, StartUpFailuresLeaveNothingBehind) {
    struct Case {
        int step;
        std::int16_t result;
    };
    for (const Case& c : {Case{1, kNetWindowFailed}, Case{2, kNetSocketsUnavailable}, Case{3, kNetWindowFailed},
                          Case{4, kNetSocketSetupFailed}, Case{5, kNetSocketSetupFailed},
                          Case{6, kNetSocketSetupFailed}}) {
        FailNetStartupStep(c.step);
        EXPECT_EQ(StartPeerNetwork(0), c.result) << c.step;
        EXPECT_FALSE(IsPeerNetworkRunning());
        EXPECT_EQ(sys::FindWindowByClass(kNetWindowClass), 0u) << c.step;
        EXPECT_EQ(GetNetWindow(), 0u);
        EXPECT_FALSE(IsSocketOpen(GetDiscoverySocket())) << c.step;
        EXPECT_FALSE(IsSocketOpen(GetMessagingSocket())) << c.step;
        EXPECT_NE(GetOwnNetAddress(nullptr), 0);
        EXPECT_EQ(CountNodeSlots(), 0);
        // The discovery port is free again: a socket of the same number binds.
        sys::DatagramSocket s;
        EXPECT_EQ(sys::OpenDatagramSocket(kOwnIp, port_, false, false, &s), 0) << c.step;
        sys::CloseDatagramSocket(s);
        SetNetworkKey(kKey);
    }
    FailNetStartupStep(0);
    ASSERT_EQ(StartPeerNetwork(0), 0);
    EXPECT_NE(sys::FindWindowByClass(kNetWindowClass), 0u);
    // Timer 42 is the window's: killing it works once.
    EXPECT_TRUE(sys::KillWindowTimer(GetNetWindow(), kNetTimerId));
    EXPECT_FALSE(sys::KillWindowTimer(GetNetWindow(), kNetTimerId));
}

TEST_F(PeerSockets, ABusyDiscoveryPortFailsWithFive) {
    sys::DatagramSocket taken;
    ASSERT_EQ(sys::OpenDatagramSocket(kOwnIp, port_, false, false, &taken), 0);
    EXPECT_EQ(StartPeerNetwork(0), kNetSocketSetupFailed);
    EXPECT_EQ(sys::FindWindowByClass(kNetWindowClass), 0u);
    sys::CloseDatagramSocket(taken);
}

TEST_F(PeerSockets, WithoutTheKeyTheNetworkStaysOff) {
    ForgetNetworkKey();
    EXPECT_EQ(StartPeerNetwork(0), kNetSocketsUnavailable);
    EXPECT_EQ(sys::FindWindowByClass(kNetWindowClass), 0u);
    std::int32_t count = -1;
    EXPECT_EQ(QueryNetNodes(nullptr, &count, nullptr), kNetOk);
    EXPECT_EQ(count, 0);  // books work as if no other copy existed
}

TEST_F(PeerSockets, TheKeyComesFromTheSettingsStore) {
    ForgetNetworkKey();
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::CreateSettingsKey(sys::kSettingsCurrentUser, std::string(kProgramSettingsKey) + "\\Network", &key),
              sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Key", sys::kSettingString, kKey.c_str(), std::uint32_t(kKey.size() + 1)),
              sys::kSettingsOk);
    FakePeer peer(0x7F000002, port_);
    ASSERT_EQ(StartPeerNetwork(0), 0);
    const std::vector<Arrival> heard = peer.Broadcasts();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].tagged);  // tagged with the stored key, without its NUL
    sys::DeleteSettingsKey(sys::kSettingsCurrentUser, std::string(kProgramSettingsKey) + "\\Network");
    sys::CloseSettingsKey(key);
}

TEST_F(PeerSockets, TheLargestDatagramComesFromTheInterface) {
    for (std::uint32_t reported : {2000u, 500u}) {
        network_ = Loopback(kOwnIp, reported);
        SetNetInterfaceForTests(&network_, port_);
        SetNetworkKey(kKey);
        ASSERT_EQ(StartPeerNetwork(0), 0);
        EXPECT_EQ(GetMaxDatagramSize(), reported == 2000 ? 1472u : 576u);
        StopPeerNetwork();
    }
}

TEST_F(PeerSockets, TicksFollowTheMonotonicClockInWholeSeconds) {
    Start();
    const std::uint32_t start = GetNetTicks();
    AdvanceSeconds(10);
    sys::AdvanceManualClock(999);
    EXPECT_EQ(GetNetTicks() - start, 600u);
    sys::AdvanceManualClock(1);
    EXPECT_EQ(GetNetTicks() - start, 660u);
}

}  // namespace
