#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "peer_fixture.h"
#include "tests/callback_subscriber.h"

namespace {

using namespace peer_test;

std::vector<std::int32_t> BookNodes() {
    NodeRecord book{};
    book.applicationCode = kProgramApplicationCode;
    book.secondId = 0xFFFFFFFFu;
    book.value12 = book.value120 = book.value122 = 0xFFFF;
    book.value14 = 0;
    book.addresses[0].kind = 0xFFFFFFFFu;
    std::int32_t count = 0;
    std::int32_t* list = nullptr;
    EXPECT_EQ(QueryNetNodes(&book, &count, &list), kNetOk);
    std::vector<std::int32_t> ids(list, list + count);
    FreePointer(list);
    return ids;
}

std::size_t CountOf(const std::vector<std::uint16_t>& types, std::uint16_t type) {
    return std::size_t(std::count(types.begin(), types.end(), type));
}

using PeerProtocol = PeerNetworkTest;

TEST_F(PeerProtocol, TheAnnounceIsTheOwnNodeByteForByte) {
    FakePeer peer(0x7F000002, port_);
    Start();
    const std::vector<Arrival> heard = peer.Broadcasts();
    ASSERT_EQ(heard.size(), 1u);
    const std::vector<std::uint8_t>& p = heard[0].body;
    ASSERT_TRUE(heard[0].tagged);
    ASSERT_EQ(p.size(), 166u);
    EXPECT_EQ(Get16(&p[0]), 0xCAFE);
    EXPECT_EQ(Get16(&p[2]), kPacketAnnounce);
    EXPECT_EQ(Get16(&p[4]), 3);
    EXPECT_EQ(Get16(&p[6]), 0);
    NodeAddress own;
    ASSERT_EQ(GetOwnNetAddress(&own), 0);
    // Kind 2; network 127.0.0.0, node 127.0.0.1 and two zero bytes, the messaging port.
    EXPECT_EQ(Get32(&p[8]), kAddressNetwork);
    const std::uint8_t expected[14] = {127, 0, 0, 0, 127, 0, 0, 1, 0, 0, 0, 0, own.Socket()[0], own.Socket()[1]};
    EXPECT_EQ(std::memcmp(&p[12], expected, 14), 0);
    EXPECT_EQ(NetAddressPort(own), sys::GetDatagramSocketPort(GetMessagingSocket()->handle));
    EXPECT_EQ(std::memcmp(&p[26], &p[8], 18), 0);  // the first of the four slots
    const NodeRecord* node = FindNodeRecord(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Get32(&p[98]), node->stamp);
    const std::size_t user = std::strlen(node->userName);
    EXPECT_EQ(p[102], user);
    EXPECT_EQ(std::memcmp(&p[103], node->userName, user), 0);
    EXPECT_EQ(p[134], std::strlen(node->computerName));
    EXPECT_LE(p[102], 31);

    StopPeerNetwork();
    EXPECT_EQ(peer.Types(), (std::vector<std::uint16_t>{kPacketGoodbye}));
}

TEST_F(PeerProtocol, TwoCopiesBecomeCompleteOnBothSides) {
    FakePeer first(0x7F000002, port_);  // running before this copy starts
    Start();
    EXPECT_EQ(first.Types(), (std::vector<std::uint16_t>{kPacketAnnounce}));
    // The first answers the announce; this copy adds it and asks for its list.
    first.Send(kPacketAnswer);
    Deliver();
    ASSERT_NE(NodeOf(first), nullptr);
    EXPECT_FALSE(NodeOf(first)->flags & kNodeComplete);
    EXPECT_EQ(NodeOf(first)->nodeId, 1);
    EXPECT_EQ(first.Types(), (std::vector<std::uint16_t>{kPacketListRequest}));
    EXPECT_EQ(BookNodes(), (std::vector<std::int32_t>{0}));  // not listed while incomplete

    // The first asks in turn (it knows this copy): the own list comes back.
    first.Send(kPacketListRequest);
    Deliver();
    std::vector<Arrival> frames = first.Frames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(frames[0].tagged);
    TransferFrame f;
    ASSERT_TRUE(ParseTransferFrame(frames[0].body.data(), std::int32_t(frames[0].body.size()), &f));
    EXPECT_EQ(f.moduleCode, kModuleListCode);
    const std::int32_t services = FindNodeRecord(0)->serviceCount;
    ASSERT_EQ(f.payloadSize, 2 * (12 * services + 46));
    EXPECT_EQ(Get32(f.payload), 1u);
    EXPECT_EQ(Get32(f.payload + 26), std::uint32_t(services));
    EXPECT_EQ(Get32(f.payload + 30), kProgramApplicationCode);
    EXPECT_EQ(Get32(f.payload + 46), kHostModuleCode);
    for (std::int32_t i = 12 * services + 46; i < f.payloadSize; ++i) ASSERT_EQ(f.payload[i], 0) << i;

    // The first's list arrives: complete, listed, and acknowledged.
    first.SendModuleList(first.ModuleList(), 7);
    Deliver();
    ASSERT_NE(NodeOf(first), nullptr);
    EXPECT_TRUE(NodeOf(first)->flags & kNodeComplete);
    EXPECT_EQ(BookNodes(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(TakeNodeTableChanged());
    frames = first.Frames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(ParseTransferFrame(frames[0].body.data(), std::int32_t(frames[0].body.size()), &f));
    EXPECT_EQ(f.kind, kFrameAck);
    EXPECT_EQ(f.messageNumber, 7u);
    ServiceRecord pattern{};
    pattern.moduleCode = pattern.secondCode = 0xFFFFFFFFu;
    pattern.value1 = pattern.value2 = 0xFFFF;
    std::int32_t count = 0;
    ASSERT_EQ(QueryNetServices(&pattern, &count, nullptr), kNetOk);
    EXPECT_EQ(count, services + 1);

    // A list for a node already complete changes nothing.
    first.SendModuleList(first.ModuleList(0x41424344), 8);
    Deliver();
    ASSERT_EQ(QueryNetServices(&pattern, &count, nullptr), kNetOk);
    EXPECT_EQ(count, services + 1);
    EXPECT_FALSE(TakeNodeTableChanged());
}

TEST_F(PeerProtocol, AnAnnounceIsAnsweredAndTheNewcomerAskedForItsList) {
    Start();
    FakePeer second(0x7F000003, port_);
    second.Send(kPacketAnnounce);
    Deliver();
    EXPECT_EQ(second.Types(), (std::vector<std::uint16_t>{kPacketAnswer}));
    // Maintenance asks an incomplete node for its list on every tick, five times.
    for (int tick = 0; tick < 5; ++tick) {
        RunNetTick();
        EXPECT_EQ(second.Types(), (std::vector<std::uint16_t>{kPacketListRequest})) << tick;
        ASSERT_NE(NodeOf(second), nullptr);
    }
    RunNetTick();
    EXPECT_EQ(NodeOf(second), nullptr);
    EXPECT_TRUE(second.Types().empty());
    EXPECT_EQ(CountInUse(), 1);
}

TEST_F(PeerProtocol, ASilentCopyIsProbedEveryTenSecondsAndDroppedAfterTheFifth) {
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    peer.SendModuleList(peer.ModuleList());
    Deliver();
    ASSERT_TRUE(NodeOf(peer)->flags & kNodeComplete);
    peer.Types();
    peer.Frames();

    AdvanceSeconds(599);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 0u);  // 35,940 ticks: not yet
    AdvanceSeconds(2);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 1u);
    EXPECT_EQ(NodeOf(peer)->probesUnanswered, 1);
    RunNetTick();  // the same second: heard 600 ticks later than it was
    EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 0u);
    for (int probe = 2; probe <= 5; ++probe) {
        AdvanceSeconds(10);
        RunNetTick();
        EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 1u) << probe;
        ASSERT_NE(NodeOf(peer), nullptr);
    }
    AdvanceSeconds(10);
    RunNetTick();
    EXPECT_EQ(NodeOf(peer), nullptr);
}

TEST_F(PeerProtocol, AnAnsweredProbeKeepsTheNode) {
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    peer.SendModuleList(peer.ModuleList());
    Deliver();
    AdvanceSeconds(601);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 1u);
    peer.Send(kPacketAnswer);
    Deliver();
    EXPECT_EQ(NodeOf(peer)->probesUnanswered, 0);
    AdvanceSeconds(60);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketProbe), 0u);
}

TEST_F(PeerProtocol, KeepAlivesComeEveryMinuteFiveTimesThenEveryFiveMinutes) {
    FakePeer peer(0x7F000002, port_);
    Start();
    peer.Types();
    for (int i = 1; i <= 5; ++i) {
        AdvanceSeconds(60);
        RunNetTick();
        EXPECT_EQ(CountOf(peer.Types(), kPacketKeepAlive), 0u) << i;  // 3,600 ticks are not more than the interval
        AdvanceSeconds(1);
        RunNetTick();
        EXPECT_EQ(CountOf(peer.Types(), kPacketKeepAlive), 1u) << i;
    }
    AdvanceSeconds(299);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketKeepAlive), 0u);
    AdvanceSeconds(2);
    RunNetTick();
    EXPECT_EQ(CountOf(peer.Types(), kPacketKeepAlive), 1u);
}

TEST_F(PeerProtocol, AProbeAddsAnUnknownSenderAndIsAnswered) {
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketProbe);
    Deliver();
    EXPECT_NE(NodeOf(peer), nullptr);
    EXPECT_EQ(peer.Types(), (std::vector<std::uint16_t>{kPacketAnswer}));
    peer.Send(kPacketGoodbye);
    Deliver();
    EXPECT_EQ(NodeOf(peer), nullptr);
}

TEST_F(PeerProtocol, AListNamingAnUnknownNodeProbesIt) {
    Start();
    FakePeer peer(0x7F000002, port_);
    FakePeer stranger(0x7F000005, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    peer.Types();
    std::vector<std::uint8_t> list = stranger.ModuleList();
    peer.SendModuleList(list);
    Deliver();
    EXPECT_EQ(stranger.Types(), (std::vector<std::uint16_t>{kPacketProbe}));
    EXPECT_FALSE(NodeOf(peer)->flags & kNodeComplete);
}

// What a copy without the key, a damaged or forged datagram, or a peer that
// is not what it claims sends is dropped, and the table stays as it was.
TEST_F(PeerProtocol, BadDatagramsAreDroppedAndTheTableUnchanged) {
    Start();
    FakePeer peer(0x7F000002, port_);
    FakePeer keyless(0x7F000004, port_, "another key");
    FakePeer other(0x7F000003, port_);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> datagram;
        FakePeer* from;
    };
    auto packet = [&](std::uint16_t type) { return peer.Packet(type); };
    std::vector<Case> cases;
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        p.resize(165);
        cases.push_back({"shorter than 166 bytes", peer.Sealed(p), &peer});
    }
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        Put16(&p[4], 2);
        cases.push_back({"version 2", peer.Sealed(p), &peer});
    }
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        p[102] = 32;
        cases.push_back({"user name of 32 characters", peer.Sealed(p), &peer});
    }
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        p[134] = 255;
        cases.push_back({"computer name length 255", peer.Sealed(p), &peer});
    }
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        Put16(&p[0], 0xCAFF);
        cases.push_back({"another magic", peer.Sealed(p), &peer});
    }
    {
        std::vector<std::uint8_t> p = packet(kPacketAnnounce);
        Put16(&p[6], 1);
        cases.push_back({"field at 6 not zero", peer.Sealed(p), &peer});
    }
    cases.push_back({"claims another node than its source", other.Sealed(packet(kPacketAnnounce)), &other});
    cases.push_back({"sealed for another copy",
                     peer.SealedFor(packet(kPacketAnnounce), 0x7F000002, port_, 0x7F000003, port_), &peer});
    cases.push_back({"sealed as a broadcast", peer.SealedFor(packet(kPacketAnnounce), 0x7F000002, port_, kBroadcast, port_),
                     &peer});
    cases.push_back({"tagged with another key", keyless.Sealed(keyless.Packet(kPacketAnnounce)), &keyless});
    cases.push_back({"not tagged at all", packet(kPacketAnnounce), &peer});
    {
        std::vector<std::uint8_t> d = peer.Sealed(packet(kPacketAnnounce));
        d[30] ^= 1;
        cases.push_back({"damaged after tagging", d, &peer});
    }
    {
        std::vector<std::uint8_t> d = peer.Sealed(packet(kPacketAnnounce));
        d.resize(d.size() - 1);
        cases.push_back({"tag cut short", d, &peer});
    }
    for (Case& c : cases) {
        c.from->SendRaw(c.datagram);
        Deliver();
        EXPECT_EQ(CountInUse(), 1) << c.what;
        EXPECT_TRUE(peer.Types().empty() && other.Types().empty()) << c.what;
    }
    keyless.Types();  // a copy without the key hears nothing it can take either
}

TEST_F(PeerProtocol, AReplayedDatagramIsNotTakenAgain) {
    Start();
    FakePeer peer(0x7F000002, port_);
    const std::vector<std::uint8_t> announce = peer.Sealed(peer.Packet(kPacketAnnounce));
    peer.SendRaw(announce);
    Deliver();
    ASSERT_NE(NodeOf(peer), nullptr);
    peer.Send(kPacketGoodbye);
    Deliver();
    ASSERT_EQ(NodeOf(peer), nullptr);
    peer.SendRaw(announce);
    Deliver();
    EXPECT_EQ(NodeOf(peer), nullptr);
    // Older datagrams still unheard, within the window, are taken.
    const std::vector<std::uint8_t> a = peer.Sealed(peer.Packet(kPacketProbe));
    const std::vector<std::uint8_t> b = peer.Sealed(peer.Packet(kPacketGoodbye));
    peer.SendRaw(b);
    peer.SendRaw(a);
    Deliver();
    EXPECT_NE(NodeOf(peer), nullptr);
}

TEST_F(PeerProtocol, AListThatFindsNoMemoryLeavesTheNodeIncomplete) {
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    std::int32_t services = 0;
    ASSERT_EQ(QueryNetServices(nullptr, &services, nullptr), kNetOk);
    FailAllocationsAfter(0);
    peer.SendModuleList(peer.ModuleList(), 1);
    Deliver();
    StopFailingAllocations();
    ASSERT_NE(NodeOf(peer), nullptr);
    EXPECT_FALSE(NodeOf(peer)->flags & kNodeComplete);
    std::int32_t after = 0;
    ASSERT_EQ(QueryNetServices(nullptr, &after, nullptr), kNetOk);
    EXPECT_EQ(after, services);
    // Sent again, it is taken.
    peer.SendModuleList(peer.ModuleList(), 2);
    Deliver();
    EXPECT_TRUE(NodeOf(peer)->flags & kNodeComplete);
}

TEST_F(PeerProtocol, ASenderFindingNoSlotIsNotAddedButStillAnswered) {
    Start();
    while (CountInUse() < kFirstNodeSlots) ASSERT_GE(AllocNodeSlot(false), 0);
    FakePeer peer(0x7F000002, port_);
    FailAllocationsAfter(0);
    peer.Send(kPacketAnnounce);
    Deliver();
    StopFailingAllocations();
    EXPECT_EQ(NodeOf(peer), nullptr);
    EXPECT_EQ(CountNodeSlots(), kFirstNodeSlots);
    EXPECT_EQ(peer.Types(), (std::vector<std::uint16_t>{kPacketAnswer}));
}

TEST_F(PeerProtocol, ModuleListsWhoseCountsRunPastTheirEndAreNotTaken) {
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> list;
    };
    std::vector<Case> cases;
    {
        std::vector<std::uint8_t> l = peer.ModuleList();
        Put32(&l[26], 1000);  // services past the end
        cases.push_back({"service count", l});
    }
    {
        std::vector<std::uint8_t> l = peer.ModuleList();
        l.resize(4 + 41);  // an entry cut before its services
        cases.push_back({"cut entry", l});
    }
    {
        std::vector<std::uint8_t> l = peer.ModuleList();
        Put32(&l[46], 0);
        cases.push_back({"zero module code", l});
    }
    std::uint32_t number = 1;
    for (const Case& c : cases) {
        peer.SendModuleList(c.list, number++);
        Deliver();
        ASSERT_NE(NodeOf(peer), nullptr);
        EXPECT_FALSE(NodeOf(peer)->flags & kNodeComplete) << c.what;
        EXPECT_FALSE(TakeNodeTableChanged()) << c.what;
    }
    // An entry count past the end: the whole entries before it are taken.
    std::vector<std::uint8_t> l = peer.ModuleList();
    Put32(&l[0], 0xFFFFFFFFu);
    peer.SendModuleList(l, number++);
    Deliver();
    EXPECT_TRUE(NodeOf(peer)->flags & kNodeComplete);
}

struct Heard {
    int tableChanged = 0;
    std::vector<std::int32_t> senders;
    std::vector<std::vector<std::uint8_t>> messages;
};
Heard& Callbacks() {
    static Heard heard;
    return heard;
}

// The tick tells the modules once that the table changed; a message for the
// host module reaches them with its sender.
TEST_F(PeerProtocol, ModulesHearOfTableChangesAndHostModuleMessages) {
    Callbacks() = Heard{};
    test_callbacks::Listen({kCallbackNodeTableChanged, kCallbackPeerMessage}, [](std::int16_t id, void* record) {
        if (id == kCallbackNodeTableChanged) ++Callbacks().tableChanged;
        if (id != kCallbackPeerMessage) return;
        const auto* m = static_cast<const ModuleMessageRecord*>(record);
        Callbacks().senders.push_back(m->senderId);
        Callbacks().messages.emplace_back(m->data, m->data + m->size);
    });
    Start();
    FakePeer peer(0x7F000002, port_);
    peer.Send(kPacketAnnounce);
    Deliver();
    RunNetTick();
    EXPECT_EQ(Callbacks().tableChanged, 0);  // an incomplete node is nothing to tell
    peer.SendModuleList(peer.ModuleList());
    Deliver();
    RunNetTick();
    RunNetTick();
    EXPECT_EQ(Callbacks().tableChanged, 1);
    const std::vector<std::uint8_t> book = {1, 2, 3, 4, 5};
    peer.SendFrame(Frame(kFrameData, kHostModuleCode, 2, 0, 1, 5, 0, book));
    Deliver();
    ASSERT_EQ(Callbacks().messages.size(), 1u);
    EXPECT_EQ(Callbacks().messages[0], book);
    EXPECT_EQ(Callbacks().senders[0], NodeOf(peer)->nodeId);
    peer.Send(kPacketGoodbye);
    Deliver();
    RunNetTick();
    EXPECT_EQ(Callbacks().tableChanged, 2);
    test_callbacks::StopHost();
}

}  // namespace
