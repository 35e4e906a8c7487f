#include <gtest/gtest.h>

#include "peer_fixture.h"

namespace {

using namespace peer_test;

constexpr std::uint32_t kTestCode = 0x54455354;  // 'TEST'

struct Delivered {
    std::int32_t sender;
    std::vector<std::uint8_t> data;
};
std::vector<Delivered>& Deliveries() {
    static std::vector<Delivered> d;
    return d;
}
void Record(std::int32_t sender, const std::uint8_t* data, std::int32_t size) {
    Deliveries().push_back({sender, std::vector<std::uint8_t>(data, data + size)});
}

std::vector<std::uint8_t> Message(std::size_t size) {
    std::vector<std::uint8_t> m(size);
    for (std::size_t i = 0; i < size; ++i) m[i] = std::uint8_t(i * 7 + 1);
    return m;
}

class ModuleTransfer : public PeerNetworkTest {
protected:
    void SetUp() override {
        PeerNetworkTest::SetUp();
        Start();
        peer_ = std::make_unique<FakePeer>(0x7F000002, port_);
        peer_->Send(kPacketAnnounce);
        Deliver();
        peer_->SendModuleList(peer_->ModuleList(), 1000);
        Deliver();
        ASSERT_NE(NodeOf(*peer_), nullptr);
        peerId_ = NodeOf(*peer_)->nodeId;
        peer_->Types();
        peer_->Frames();
        Deliveries().clear();
        RegisterModuleMessageHandler(kTestCode, &Record);
    }
    void TearDown() override {
        peer_.reset();
        PeerNetworkTest::TearDown();
    }
    std::vector<TransferFrame> FramesOf(std::vector<Arrival>& arrivals) {
        std::vector<TransferFrame> frames;
        for (Arrival& a : arrivals) {
            TransferFrame f;
            EXPECT_TRUE(a.tagged);
            if (ParseTransferFrame(a.body.data(), std::int32_t(a.body.size()), &f)) frames.push_back(f);
        }
        return frames;
    }
    void Ack(std::uint32_t number) { peer_->SendFrame(Frame(kFrameAck, kTestCode, number, 0, 0, 0, 0)); }

    std::unique_ptr<FakePeer> peer_;
    std::int32_t peerId_ = 0;
};

TEST_F(ModuleTransfer, AFragmentedMessageIsResentUntilAcknowledged) {
    const std::vector<std::uint8_t> message = Message(3000);
    ASSERT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 3000), 0);
    std::vector<Arrival> arrivals = peer_->Frames();
    std::vector<TransferFrame> frames = FramesOf(arrivals);
    const std::size_t piece = kSmallestDatagram - kFrameHeaderBytes - kNetTrailerBytes;  // 512
    EXPECT_EQ(GetMaxDatagramSize(), 1472u);  // larger fragments would not reach a copy on a smaller one
    ASSERT_EQ(frames.size(), (3000 + piece - 1) / piece);
    std::vector<std::uint8_t> joined(3000);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].kind, kFrameData);
        EXPECT_EQ(frames[i].moduleCode, kTestCode);
        EXPECT_EQ(frames[i].index, i);
        EXPECT_EQ(frames[i].count, frames.size());
        EXPECT_EQ(frames[i].totalSize, 3000u);
        std::memcpy(joined.data() + frames[i].offset, frames[i].payload, std::size_t(frames[i].payloadSize));
    }
    EXPECT_EQ(joined, message);
    const std::uint32_t number = frames[0].messageNumber;

    // One message to a node at a time.
    EXPECT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 10), kTransferBusy);
    RunNetTick();
    arrivals = peer_->Frames();
    EXPECT_EQ(FramesOf(arrivals).size(), frames.size());  // all of it again
    Ack(number);
    Deliver();
    RunNetTick();
    EXPECT_TRUE(peer_->Frames().empty());
    EXPECT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 10), 0);
}

TEST_F(ModuleTransfer, AMessageNeverAcknowledgedGoesFiveTimesMoreAndIsDropped) {
    const std::vector<std::uint8_t> message = Message(40);
    ASSERT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 40), 0);
    EXPECT_EQ(peer_->Frames().size(), 1u);
    for (int resend = 1; resend <= kMaxResends; ++resend) {
        RunNetTick();
        EXPECT_EQ(peer_->Frames().size(), 1u) << resend;
        EXPECT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 40), kTransferBusy);
    }
    RunNetTick();
    EXPECT_TRUE(peer_->Frames().empty());
    EXPECT_EQ(SendModuleMessage(peerId_, kTestCode, message.data(), 40), 0);
}

TEST_F(ModuleTransfer, UnknownNodesAndTheOwnNodeAreRefused) {
    const std::uint8_t byte = 1;
    EXPECT_EQ(SendModuleMessage(99, kTestCode, &byte, 1), kTransferUnknownNode);
    EXPECT_EQ(SendModuleMessage(0, kTestCode, &byte, 1), kTransferUnknownNode);
    EXPECT_EQ(SendModuleMessage(peerId_, kTestCode, &byte, kMaxModuleMessage + 1), kTransferUnknownNode);
}

TEST_F(ModuleTransfer, FragmentsInAnyOrderAreDeliveredOnceWithTheSendersId) {
    const std::vector<std::uint8_t> message = Message(1200);
    auto fragment = [&](std::uint16_t index) {
        const std::uint32_t offset = index * 500u;
        const std::size_t n = std::min<std::size_t>(500, message.size() - offset);
        return Frame(kFrameData, kTestCode, 5, index, 3, 1200, offset,
                     std::vector<std::uint8_t>(message.begin() + offset, message.begin() + offset + n));
    };
    peer_->SendFrame(fragment(2));
    peer_->SendFrame(fragment(0));
    Deliver();
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_TRUE(peer_->Frames().empty());  // no acknowledgement before the whole message
    peer_->SendFrame(fragment(0));  // a fragment twice
    peer_->SendFrame(fragment(1));
    Deliver();
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].sender, peerId_);
    EXPECT_EQ(Deliveries()[0].data, message);
    std::vector<Arrival> arrivals = peer_->Frames();
    std::vector<TransferFrame> acks = FramesOf(arrivals);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].kind, kFrameAck);
    EXPECT_EQ(acks[0].messageNumber, 5u);

    // The sender did not hear the acknowledgement and sends again: acknowledged, not handed on twice.
    peer_->SendFrame(fragment(1));
    Deliver();
    EXPECT_EQ(Deliveries().size(), 1u);
    arrivals = peer_->Frames();
    EXPECT_EQ(FramesOf(arrivals).size(), 1u);
}

// A copy's two sockets share one counter, and the receiver reads its sockets
// in turns: a discovery packet sealed after a long message may be taken
// before the message's fragments, which must still be heard.
TEST_F(ModuleTransfer, FragmentsReadAfterALaterDiscoveryPacketAreTaken) {
    const std::uint16_t count = 66;
    const std::vector<std::uint8_t> message = Message(count * 100u);
    std::vector<std::vector<std::uint8_t>> sealed;
    for (std::uint16_t i = 0; i < count; ++i)
        sealed.push_back(peer_->SealedFrame(Frame(kFrameData, kTestCode, 9, i, count, std::uint32_t(message.size()),
                                             i * 100u,
                                             std::vector<std::uint8_t>(message.begin() + i * 100,
                                                                       message.begin() + (i + 1) * 100))));
    peer_->Send(kPacketKeepAlive);
    Deliver();
    for (const auto& d : sealed) peer_->SendSealedFrame(d);
    Deliver();
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].data, message);
}

TEST_F(ModuleTransfer, DamagedFramesAreDropped) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
    };
    std::vector<Case> cases = {
        {"header cut", std::vector<std::uint8_t>(23, 0)},
        {"another magic", Frame(kFrameData, kTestCode, 9, 0, 1, 4, 0, {1, 2, 3, 4})},
        {"index past the count", Frame(kFrameData, kTestCode, 9, 1, 1, 4, 0, {1, 2, 3, 4})},
        {"no fragments", Frame(kFrameData, kTestCode, 9, 0, 0, 4, 0, {1, 2, 3, 4})},
        {"past the message", Frame(kFrameData, kTestCode, 9, 0, 1, 4, 2, {1, 2, 3, 4})},
        {"too large a message", Frame(kFrameData, kTestCode, 9, 0, 1, kMaxModuleMessage + 1, 0, {1})},
        {"unknown kind", Frame(3, kTestCode, 9, 0, 1, 4, 0, {1, 2, 3, 4})},
        {"fragments short of the size", Frame(kFrameData, kTestCode, 9, 0, 1, 5, 0, {1, 2, 3, 4})},
    };
    cases[1].frame[0] ^= 1;
    for (const Case& c : cases) {
        peer_->SendFrame(c.frame);
        Deliver();
        EXPECT_TRUE(Deliveries().empty()) << c.what;
        EXPECT_TRUE(peer_->Frames().empty()) << c.what;
    }
}

// A datagram heard on the wire, sent again by someone else: its tag names its
// source and destination, so it is not taken from another sender, nor at a
// socket it was not sealed for.
TEST_F(ModuleTransfer, AFrameSentAgainFromAnotherSocketOrToAnotherIsDropped) {
    FakePeer other(0x7F000003, port_);
    const std::vector<std::uint8_t> frame = Frame(kFrameData, kTestCode, 9, 0, 1, 4, 0, {1, 2, 3, 4});
    other.SendSealedFrame(peer_->SealedFrame(frame));
    NodeAddress own;
    GetOwnNetAddress(&own);
    const std::uint16_t peerMessaging = NetAddressPort(peer_->Address());
    // Sealed for another copy's messaging socket.
    peer_->SendSealedFrame(peer_->SealedFor(frame, 0x7F000002, peerMessaging, 0x7F000003, NetAddressPort(own)));
    Deliver();
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_TRUE(other.Frames().empty() && peer_->Frames().empty());
    peer_->SendFrame(frame);
    Deliver();
    EXPECT_EQ(Deliveries().size(), 1u);
}

}  // namespace
