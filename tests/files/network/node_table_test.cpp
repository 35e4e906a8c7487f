#include "files/network/node_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/four_char_code.h"

namespace {

NodeAddress Network(std::uint32_t network, std::uint32_t node, std::uint16_t socket) {
    NodeAddress a;
    a.kind = kAddressNetwork;
    for (int i = 0; i < 4; ++i) {
        a.Network()[i] = std::uint8_t(network >> (24 - 8 * i));
        a.Node()[i] = std::uint8_t(node >> (24 - 8 * i));
    }
    a.Socket()[0] = std::uint8_t(socket >> 8);
    a.Socket()[1] = std::uint8_t(socket);
    return a;
}

NodeAddress Value(std::uint32_t v) {
    NodeAddress a;
    a.kind = kAddressValue;
    std::memcpy(a.data, &v, 4);
    return a;
}

// A remote node as the protocol adds one; complete when its list arrived.
NodeRecord* AddNode(const NodeAddress& address, bool complete, const char* user = "ana") {
    NodeRecord* node = GetNodeSlot(AllocNodeSlot(false));
    if (!node) return nullptr;
    node->addresses[0] = address;
    node->applicationCode = MakeFourCharCode("VPRS");
    std::strncpy(node->userName, user, 31);
    std::strncpy(node->computerName, "desk", 31);
    if (complete) node->flags |= kNodeComplete;
    EXPECT_NE(AssignNodeId(node, false), 0);
    return node;
}

std::vector<std::int32_t> Listed(const void* pattern) {
    std::int32_t count = -1;
    std::int32_t* list = nullptr;
    EXPECT_EQ(QueryNetNodes(pattern, &count, &list), kNetOk);
    std::vector<std::int32_t> ids(list, list + count);
    FreePointer(list);
    return ids;
}

// Everything open: all ones in the 32-bit fields, 0xFFFF in the 16-bit ones,
// empty names.
NodeRecord OpenPattern() {
    NodeRecord p{};
    p.applicationCode = p.secondId = 0xFFFFFFFFu;
    p.value12 = p.value14 = p.value120 = p.value122 = 0xFFFF;
    p.addresses[0].kind = 0xFFFFFFFFu;
    return p;
}

class NodeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodeRecord own;
        own.applicationCode = MakeFourCharCode("VPRS");
        own.addresses[0] = Network(0x0C000000, 0x0C000001, 4000);  // on another network
        std::strcpy(own.userName, "me");
        ASSERT_NE(RegisterOwnNode(own), nullptr);
    }
    void TearDown() override {
        StopFailingAllocations();
        ShutdownNodeTable();
    }
};

TEST_F(NodeTableTest, IdsNeverComeBackWhileSlotsAndMapEntriesDo) {
    NodeRecord* first = AddNode(Network(0x0A000000, 0x0A000002, 1), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nodeId, 1);
    const std::int32_t slot = FindNodeByAddress(&first->addresses[0]);
    RemoveNode(first);
    EXPECT_EQ(FindNodeRecord(1), nullptr);
    EXPECT_EQ(GetNodeInfo(1, nullptr), kNetBadParameter);

    NodeRecord* second = AddNode(Network(0x0A000000, 0x0A000003, 1), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nodeId, 2);
    EXPECT_EQ(FindNodeByAddress(&second->addresses[0]), slot);  // the slot again
    EXPECT_EQ(FindNodeRecord(2), second);
    EXPECT_EQ(FindNodeRecord(3), nullptr);  // never handed out
    // Entry 0 and id 0 stay the own node's.
    ASSERT_NE(FindNodeRecord(0), nullptr);
    EXPECT_STREQ(FindNodeRecord(0)->userName, "me");
}

TEST_F(NodeTableTest, TheThirtyThirdNodeDoublesTheArray) {
    for (int i = 0; i < 31; ++i) ASSERT_NE(AddNode(Network(0x0A000000, 0x0A000100 + i, 1), true), nullptr);
    EXPECT_EQ(CountNodeSlots(), kFirstNodeSlots);
    EXPECT_EQ(AllocNodeSlot(true), -1);  // full, and may not grow
    NodeRecord* node = AddNode(Network(0x0A000000, 0x0A000200, 1), true);  // the 33rd, own node included
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CountNodeSlots(), 64);
    EXPECT_EQ(node->nodeId, 32);
    EXPECT_EQ(GetNodeIdByAddress(&node->addresses[0]), 32);
    // Every earlier node is still found by its id after the array moved.
    for (std::int32_t id = 1; id <= 32; ++id) EXPECT_NE(FindNodeRecord(id), nullptr) << id;
}

TEST_F(NodeTableTest, TheBookPatternListsEveryCompleteCopyWithTheOwnNode) {
    NodeRecord* a = AddNode(Network(0x0A000000, 0x0A000002, 1), true);
    NodeRecord* b = AddNode(Network(0x0A000000, 0x0A000003, 1), false);  // its list has not arrived
    NodeRecord* c = AddNode(Network(0x0A000000, 0x0A000004, 1), true);
    c->value14 = 7;
    const std::int32_t idA = a->nodeId;
    NodeRecord book = OpenPattern();
    book.applicationCode = MakeFourCharCode("VPRS");
    book.value14 = 0;
    EXPECT_EQ(Listed(&book), (std::vector<std::int32_t>{0, idA}));
    EXPECT_EQ(Listed(nullptr).size(), 3u);
    const NodeRecord open = OpenPattern();
    EXPECT_EQ(Listed(&open).size(), 3u);
    (void)b;
}

TEST_F(NodeTableTest, PatternRulesForAddressesAndNames) {
    NodeRecord* net = AddNode(Network(0x0A000000, 0x0A000002, 0x1234), true, "ana");
    NodeRecord* val = AddNode(Value(0x12345678), true, "bob");
    const std::int32_t netId = net->nodeId, valId = val->nodeId;
    struct Case {
        const char* what;
        NodeAddress address;
        const char* user;
        std::vector<std::int32_t> ids;
    };
    const std::vector<Case> cases = {
        {"kind 1: high 16 bits and bits 8-15 equal", Value(0x12345600), "", {valId}},
        {"kind 1: bits 0-7 not compared", Value(0x123456AB), "", {valId}},
        {"kind 1: bits 8-15 open", Value(0x1234FF00), "", {valId}},
        {"kind 1: bits 8-15 differ", Value(0x12345700), "", {}},
        {"kind 1: high bits open", Value(0xFFFF0000), "", {valId}},
        {"kind 1: high bits differ", Value(0x12355600), "", {}},
        {"kind 2: all equal", Network(0x0A000000, 0x0A000002, 0x1234), "", {netId}},
        {"kind 2: node differs", Network(0x0A000000, 0x0A000009, 0x1234), "", {}},
        {"kind 2: node open", Network(0x0A000000, 0xFF000000, 0x1234), "", {netId}},
        {"kind 2: network and socket open", Network(0xFF000000, 0x0A000002, 0xFF00), "", {netId}},
        {"kind 2: socket differs", Network(0x0A000000, 0x0A000002, 0x1235), "", {}},
        {"kind 2: network differs", Network(0x0B000000, 0x0A000002, 0x1234), "", {}},
        {"kind 4 never matches", NodeAddress{kAddressNeverMatches, {}}, "", {}},
        {"user name must be equal", NodeAddress{0xFFFFFFFFu, {}}, "bob", {valId}},
        {"user name case counts", NodeAddress{0xFFFFFFFFu, {}}, "Bob", {}},
    };
    for (const Case& c : cases) {
        NodeRecord p = OpenPattern();
        p.addresses[0] = c.address;
        std::strncpy(p.userName, c.user, 31);
        EXPECT_EQ(Listed(&p), c.ids) << c.what;
    }
}

TEST_F(NodeTableTest, AnswersNineWithoutACountAndEightWithoutMemory) {
    AddNode(Network(0x0A000000, 0x0A000002, 1), true);
    std::int32_t* list = nullptr;
    EXPECT_EQ(QueryNetNodes(nullptr, nullptr, &list), kNetBadParameter);
    EXPECT_EQ(QueryNetServices(nullptr, nullptr, nullptr), kNetBadParameter);
    std::int32_t count = -1;
    EXPECT_EQ(QueryNetNodes(nullptr, &count, nullptr), kNetOk);  // only the count
    EXPECT_EQ(count, 2);
    FailAllocationsAfter(0);
    EXPECT_EQ(QueryNetNodes(nullptr, &count, &list), kNetNoMemory);
    EXPECT_EQ(list, nullptr);
    void* services = nullptr;
    EXPECT_EQ(QueryNetServices(nullptr, &count, &services), kNetNoMemory);
    StopFailingAllocations();
    std::uint8_t info[kNodePublicBytes] = {};
    EXPECT_EQ(GetNodeInfo(99, info), kNetBadParameter);
    EXPECT_EQ(GetNodeInfo(0, info), kNetOk);
    EXPECT_EQ(std::memcmp(info + 88, "me", 3), 0);
}

TEST_F(NodeTableTest, ServicesMatchByCodesAndValuesAndGoWithTheirNode) {
    NodeRecord* node = AddNode(Network(0x0A000000, 0x0A000002, 1), true);
    const std::int32_t owner = FindNodeByAddress(&node->addresses[0]);
    const std::uint32_t codes[] = {MakeFourCharCode("VPVT"), MakeFourCharCode("XTRA")};
    node->serviceSlots = AllocateHandleClear(4);
    for (std::uint32_t code : codes) {
        const std::int32_t slot = AllocServiceSlot(false);
        ServiceRecord* s = GetServiceSlot(slot);
        s->moduleCode = code;
        s->value1 = 3;
        s->ownerSlot = std::uint16_t(owner);
        node = GetNodeSlot(owner);
        DerefHandleAs<std::uint16_t>(node->serviceSlots)[node->serviceCount++] = std::uint16_t(slot);
    }
    ServiceRecord pattern;
    pattern.moduleCode = MakeFourCharCode("XTRA");
    pattern.secondCode = 0xFFFFFFFFu;
    pattern.value1 = 0xFFFF;
    pattern.value2 = 0xFFFF;
    std::int32_t count = 0;
    void* list = nullptr;
    ASSERT_EQ(QueryNetServices(&pattern, &count, &list), kNetOk);
    ASSERT_EQ(count, 1);
    std::uint32_t code = 0;
    std::memcpy(&code, list, 4);
    EXPECT_EQ(code, MakeFourCharCode("XTRA"));
    FreePointer(list);
    pattern.value1 = 4;
    ASSERT_EQ(QueryNetServices(&pattern, &count, nullptr), kNetOk);
    EXPECT_EQ(count, 0);

    RemoveNode(GetNodeSlot(owner));
    ASSERT_EQ(QueryNetServices(nullptr, &count, nullptr), kNetOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(AllocServiceSlot(false), 0);  // the released slots are free again
    EXPECT_TRUE(TakeNodeTableChanged());
    EXPECT_FALSE(TakeNodeTableChanged());
}

TEST_F(NodeTableTest, AddressSlotsAndEquality) {
    NodeRecord* node = AddNode(Network(1, 2, 3), true);
    EXPECT_EQ(FindNodeAddress(node, kAddressNetwork), 0);
    EXPECT_EQ(FindNodeAddress(node, kAddressValue), -1);
    EXPECT_EQ(FindNodeAddress(node, 3), -1);  // not a kind the queries know
    EXPECT_EQ(ClaimNodeAddressSlot(node, kAddressValue), 1);
    EXPECT_EQ(std::uint32_t{node->addresses[1].kind}, kAddressValue);
    EXPECT_EQ(ClaimNodeAddressSlot(node, kAddressValue), 1);
    EXPECT_TRUE(AddressesEqual(Network(1, 2, 3), Network(1, 2, 3)));
    EXPECT_FALSE(AddressesEqual(Network(1, 2, 3), Network(1, 2, 4)));
    EXPECT_TRUE(AddressesEqual(Value(9), Value(9)));
    EXPECT_FALSE(AddressesEqual(NodeAddress{kAddressNeverMatches, {}}, NodeAddress{kAddressNeverMatches, {}}));
    NodeAddress empty;
    EXPECT_EQ(FindNodeByAddress(&empty), -1);
    EXPECT_EQ(GetNodeIdByAddress(&empty), 0);
}

TEST_F(NodeTableTest, TheIdMapFullAndNotGrowingGivesNoId) {
    // The map starts with as many entries as node slots, entry 0 the own node's.
    for (int i = 0; i < 31; ++i) ASSERT_NE(AddNode(Network(1, 100 + i, 1), true), nullptr);
    const std::int32_t slot = AllocNodeSlot(false);
    NodeRecord* node = GetNodeSlot(slot);
    EXPECT_EQ(AssignNodeId(node, true), 0);
    EXPECT_EQ(AssignNodeId(node, false), 32);
}

}  // namespace
