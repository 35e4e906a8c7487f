// The table of the copies of the program on the local network (nodes): their
// addresses, names and the modules (services) each runs, with ids local to
// this table. The protocol fills it; the book code and plug-in modules query
// it. The own node is id 0.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Address kinds.
constexpr std::uint32_t kAddressUnused = 0;
constexpr std::uint32_t kAddressValue = 1;    // one 32-bit value at 4
constexpr std::uint32_t kAddressNetwork = 2;  // network, node and socket numbers
constexpr std::uint32_t kAddressNeverMatches = 4;

#pragma pack(push, 2)
// Kind 2: network number at 4, node number at 8 (6 bytes), socket number at
// 16, all in network byte order.
struct NodeAddress {
    std::uint32_t kind = 0;
    std::uint8_t data[14] = {};
    std::uint8_t* Network() { return data; }
    std::uint8_t* Node() { return data + 4; }
    std::uint8_t* Socket() { return data + 12; }
    const std::uint8_t* Network() const { return data; }
    const std::uint8_t* Node() const { return data + 4; }
    const std::uint8_t* Socket() const { return data + 12; }
};
static_assert(sizeof(NodeAddress) == 18);

constexpr std::uint16_t kNodeInUse = 1;
constexpr std::uint16_t kNodeComplete = 2;
constexpr std::int32_t kNodePublicBytes = 220;

struct NodeRecord {
    std::uint32_t applicationCode = 0;
    std::uint32_t secondId = 0;
    std::int32_t nodeId = 0;
    std::uint16_t value12 = 0;
    std::uint16_t value14 = 0;
    NodeAddress addresses[4];
    char userName[32] = {};
    std::uint16_t value120 = 0;
    std::uint16_t value122 = 0;
    char computerName[32] = {};
    std::uint8_t reserved156[64] = {};
    std::uint32_t lastHeard = 0;   // ticks
    Handle serviceSlots = 0;       // 16-bit service slot numbers
    std::uint16_t serviceCount = 0;
    std::uint16_t version = 0;
    std::uint16_t versionField = 0;
    std::uint16_t flags = 0;
    std::uint32_t reserved236 = 0;
    std::uint32_t stamp = 0;
    std::uint16_t probesUnanswered = 0;
    std::uint16_t requestsUnanswered = 0;
};
static_assert(sizeof(NodeRecord) == 248);
#pragma pack(pop)

struct ServiceRecord {
    std::uint32_t moduleCode = 0;  // 0: the record is free
    std::uint32_t secondCode = 0;
    std::uint32_t unused8 = 0;
    std::uint16_t value1 = 0;
    std::uint16_t value2 = 0;
    std::uint16_t unused16 = 0;
    std::uint16_t ownerSlot = 0;
    std::uint16_t reserved20 = 0;
    std::uint16_t reserved22 = 0;
};
static_assert(sizeof(ServiceRecord) == 24);
constexpr std::int32_t kServicePublicBytes = 16;

constexpr std::uint16_t kNoFreeSlot = 0xFFFF;
constexpr std::int32_t kFirstNodeSlots = 32;
constexpr std::int32_t kFirstServiceSlots = 128;

// Answers of the queries.
constexpr std::int16_t kNetOk = 0;
constexpr std::int16_t kNetNoMemory = 8;
constexpr std::int16_t kNetBadParameter = 9;

// Ids: the next one is stored in the record and in a free map entry; 0 when
// the map is full and may not (or cannot) grow.
std::int32_t AssignNodeId(NodeRecord* record, bool noGrowing);
NodeRecord* FindNodeRecord(std::int32_t id);
void ReleaseNodeId(std::int32_t id);
// Copies the public 220 bytes (nothing with no out pointer); 9 for an unknown id.
std::int16_t GetNodeInfo(std::int32_t id, void* out);

std::int32_t FindNodeAddress(const NodeRecord* record, std::uint32_t kind);  // slot 0-3 or -1
std::int32_t ClaimNodeAddressSlot(NodeRecord* record, std::uint32_t kind);
bool AddressesEqual(const NodeAddress& a, const NodeAddress& b);
std::int32_t FindNodeByAddress(const NodeAddress* address);  // node slot or -1
std::int32_t GetNodeIdByAddress(const NodeAddress* address);  // id or 0

// The ids of the complete nodes matching the pattern (a NodeRecord-shaped
// block; null matches all), in slot order, as a pointer block of 32-bit ids
// the caller frees. Without a list only the count is given.
std::int16_t QueryNetNodes(const void* pattern, std::int32_t* count, std::int32_t** list);
// The first 16 bytes of every service record matching the pattern (a
// ServiceRecord-shaped block; null matches all).
std::int16_t QueryNetServices(const void* pattern, std::int32_t* count, void** list);

// Slots: -1 when the array is full and may not (or cannot) grow. A new node
// slot is zeroed and marked in use.
std::int32_t AllocNodeSlot(bool noGrowing);
NodeRecord* GetNodeSlot(std::int32_t slot);  // null outside the array
std::int32_t CountNodeSlots();
void RemoveNode(NodeRecord* record);
std::int32_t AllocServiceSlot(bool noGrowing);
ServiceRecord* GetServiceSlot(std::int32_t slot);
void ReleaseServiceSlot(ServiceRecord* record);

// The own node: a slot with id 0 in map entry 0 (the protocol registers it).
NodeRecord* RegisterOwnNode(const NodeRecord& own);

bool TakeNodeTableChanged();
void MarkNodeTableChanged();
void ShutdownNodeTable();
