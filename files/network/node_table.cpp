#include "files/network/node_table.h"

#include <cstring>

namespace {

struct IdMapEntry {
    std::int32_t id;
    std::int32_t slot;  // the node slot, or the next free entry (-1: none)
};
static_assert(sizeof(IdMapEntry) == 8);

struct NodeTable {
    Handle nodes = kNoHandle;
    std::int32_t nodeSlots = 0;
    std::uint16_t nodeHint = kNoFreeSlot;
    Handle services = kNoHandle;
    std::int32_t serviceSlots = 0;
    std::uint16_t serviceHint = kNoFreeSlot;
    Handle idMap = kNoHandle;
    std::int32_t idMapEntries = 0;
    std::int32_t freeEntry = -1;
    std::int32_t lastId = 0;  // the last id handed out
    bool changed = false;
};

NodeTable& Table() {
    static NodeTable table;
    return table;
}

NodeRecord* Nodes() { return DerefHandleAs<NodeRecord>(Table().nodes); }
ServiceRecord* Services() { return DerefHandleAs<ServiceRecord>(Table().services); }
IdMapEntry* Map() { return DerefHandleAs<IdMapEntry>(Table().idMap); }

// Grows a zero-filled array of records to `count`; false when it cannot.
bool GrowArray(Handle* array, std::int32_t oldCount, std::int32_t count, std::int32_t recordSize) {
    if (*array == kNoHandle) {
        *array = AllocateHandleClear(count * recordSize);
        return *array != kNoHandle;
    }
    if (!ResizeHandle(*array, count * recordSize)) return false;
    std::memset(static_cast<std::uint8_t*>(DerefHandle(*array)) + oldCount * recordSize, 0,
                std::size_t(count - oldCount) * std::size_t(recordSize));
    return true;
}

std::uint16_t NextFreeNode(std::int32_t from) {
    NodeTable& t = Table();
    for (std::int32_t i = from; i < t.nodeSlots; ++i)
        if (!(Nodes()[i].flags & kNodeInUse)) return std::uint16_t(i);
    return kNoFreeSlot;
}

std::uint16_t NextFreeService(std::int32_t from) {
    NodeTable& t = Table();
    for (std::int32_t i = from; i < t.serviceSlots; ++i)
        if (Services()[i].moduleCode == 0) return std::uint16_t(i);
    return kNoFreeSlot;
}

std::int32_t SlotOf(const NodeRecord* record) {
    NodeTable& t = Table();
    const NodeRecord* base = Nodes();
    if (!base || record < base || record >= base + t.nodeSlots) return -1;
    return std::int32_t(record - base);
}

// Grows the id map: first to the number of node slots, then by half. Entry 0
// is the own node's and never joins the free list.
bool GrowIdMap() {
    NodeTable& t = Table();
    const std::int32_t old = t.idMapEntries;
    std::int32_t count = old == 0 ? (t.nodeSlots > 1 ? t.nodeSlots : kFirstNodeSlots) : old + old / 2;
    if (count <= old) count = old + 1;
    if (!GrowArray(&t.idMap, old, count, std::int32_t(sizeof(IdMapEntry)))) return false;
    IdMapEntry* map = Map();
    const std::int32_t first = old == 0 ? 1 : old;
    if (old == 0) map[0] = {-1, -1};
    for (std::int32_t i = count - 1; i >= first; --i) {
        map[i] = {-1, t.freeEntry};
        t.freeEntry = i;
    }
    t.idMapEntries = count;
    return true;
}

bool EqualBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

bool KindOneMatches(std::uint32_t v, std::uint32_t p) {
    if ((p >> 16) == 0xFFFF) return true;
    if ((v >> 16) != (p >> 16)) return false;
    return ((p >> 8) & 0xFF) == 0xFF || ((v >> 8) & 0xFF) == ((p >> 8) & 0xFF);
}

bool AddressMatches(const NodeRecord& node, const NodeAddress& pattern) {
    if (pattern.kind == 0xFFFFFFFFu) return true;
    const std::int32_t slot = FindNodeAddress(&node, pattern.kind);
    if (slot < 0) return false;
    const NodeAddress& a = node.addresses[slot];
    if (pattern.kind == kAddressValue) {
        std::uint32_t v, p;
        std::memcpy(&v, a.data, 4);
        std::memcpy(&p, pattern.data, 4);
        return KindOneMatches(v, p);
    }
    if (pattern.kind == kAddressNetwork) {
        if (pattern.Network()[0] < 0xFF && !EqualBytes(a.Network(), pattern.Network(), 4)) return false;
        if (pattern.Node()[0] < 0xFF && !EqualBytes(a.Node(), pattern.Node(), 6)) return false;
        if (pattern.Socket()[0] < 0xFF && !EqualBytes(a.Socket(), pattern.Socket(), 2)) return false;
        return true;
    }
    return false;  // kind 4 never matches
}

bool NameMatches(const char* name, const char* pattern) {
    return pattern[0] == '\0' || std::strncmp(name, pattern, 32) == 0;
}

bool NodeMatches(const NodeRecord& node, const NodeRecord* pattern) {
    if (!pattern) return true;
    auto open32 = [](std::uint32_t p, std::uint32_t v) { return p == 0xFFFFFFFFu || p == v; };
    auto open16 = [](std::uint16_t p, std::uint16_t v) { return p == 0xFFFF || p == v; };
    return open32(pattern->applicationCode, node.applicationCode) && open32(pattern->secondId, node.secondId) &&
           open16(pattern->value12, node.value12) && open16(pattern->value14, node.value14) &&
           open16(pattern->value120, node.value120) && open16(pattern->value122, node.value122) &&
           AddressMatches(node, pattern->addresses[0]) && NameMatches(node.userName, pattern->userName) &&
           NameMatches(node.computerName, pattern->computerName);
}

bool ServiceMatches(const ServiceRecord& s, const ServiceRecord* pattern) {
    if (!pattern) return true;
    return (pattern->moduleCode == 0xFFFFFFFFu || pattern->moduleCode == s.moduleCode) &&
           (pattern->secondCode == 0xFFFFFFFFu || pattern->secondCode == s.secondCode) &&
           (pattern->value1 == 0xFFFF || pattern->value1 == s.value1) &&
           (pattern->value2 == 0xFFFF || pattern->value2 == s.value2);
}

}  // namespace

std::int32_t AssignNodeId(NodeRecord* record, bool noGrowing) {
    NodeTable& t = Table();
    if (!record) return 0;
    const std::int32_t slot = SlotOf(record);
    if (slot < 0) return 0;
    if (t.freeEntry < 0 && (noGrowing || !GrowIdMap())) return 0;
    IdMapEntry* map = Map();
    const std::int32_t entry = t.freeEntry;
    t.freeEntry = map[entry].slot;
    const std::int32_t id = ++t.lastId;
    map[entry] = {id, slot};
    record->nodeId = id;
    return id;
}

NodeRecord* FindNodeRecord(std::int32_t id) {
    NodeTable& t = Table();
    if (id < 0 || id > t.lastId || t.idMapEntries == 0) return nullptr;
    const IdMapEntry* map = Map();
    for (std::int32_t i = 0; i < t.idMapEntries; ++i) {
        if (map[i].id != id) continue;
        NodeRecord* node = GetNodeSlot(map[i].slot);
        if (node && (node->flags & kNodeInUse) && node->nodeId == id) return node;
        return nullptr;
    }
    return nullptr;
}

void ReleaseNodeId(std::int32_t id) {
    NodeTable& t = Table();
    IdMapEntry* map = Map();
    for (std::int32_t i = 1; i < t.idMapEntries; ++i) {
        if (map[i].id != id) continue;
        map[i] = {-1, t.freeEntry};
        t.freeEntry = i;
        return;
    }
}

std::int16_t GetNodeInfo(std::int32_t id, void* out) {
    const NodeRecord* node = FindNodeRecord(id);
    if (!node) return kNetBadParameter;
    if (out) std::memcpy(out, node, kNodePublicBytes);
    return kNetOk;
}

std::int32_t FindNodeAddress(const NodeRecord* record, std::uint32_t kind) {
    if (!record || (kind != kAddressValue && kind != kAddressNetwork && kind != kAddressNeverMatches)) return -1;
    for (std::int32_t i = 0; i < 4; ++i)
        if (record->addresses[i].kind == kind) return i;
    return -1;
}

std::int32_t ClaimNodeAddressSlot(NodeRecord* record, std::uint32_t kind) {
    if (!record) return -1;
    for (std::int32_t i = 0; i < 4; ++i)
        if (record->addresses[i].kind == kind) return i;
    for (std::int32_t i = 0; i < 4; ++i)
        if (record->addresses[i].kind == kAddressUnused) {
            record->addresses[i].kind = kind;
            return i;
        }
    return -1;
}

bool AddressesEqual(const NodeAddress& a, const NodeAddress& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == kAddressValue) return EqualBytes(a.data, b.data, 4);
    if (a.kind == kAddressNetwork)
        return EqualBytes(a.Network(), b.Network(), 4) && EqualBytes(a.Node(), b.Node(), 6) &&
               EqualBytes(a.Socket(), b.Socket(), 2);
    return false;
}

std::int32_t FindNodeByAddress(const NodeAddress* address) {
    if (!address || address->kind == kAddressUnused) return -1;
    NodeTable& t = Table();
    for (std::int32_t i = 0; i < t.nodeSlots; ++i) {
        const NodeRecord& node = Nodes()[i];
        if (!(node.flags & kNodeInUse)) continue;
        for (const NodeAddress& a : node.addresses)
            if (AddressesEqual(a, *address)) return i;
    }
    return -1;
}

std::int32_t GetNodeIdByAddress(const NodeAddress* address) {
    const std::int32_t slot = FindNodeByAddress(address);
    return slot < 0 ? 0 : Nodes()[slot].nodeId;
}

std::int16_t QueryNetNodes(const void* pattern, std::int32_t* count, std::int32_t** list) {
    if (!count) return kNetBadParameter;
    NodeTable& t = Table();
    const auto* p = static_cast<const NodeRecord*>(pattern);
    auto listed = [&](const NodeRecord& n) {
        return (n.flags & kNodeInUse) && (n.flags & kNodeComplete) && NodeMatches(n, p);
    };
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < t.nodeSlots; ++i)
        if (listed(Nodes()[i])) ++n;
    *count = n;
    if (!list) return kNetOk;
    *list = nullptr;
    auto* ids = static_cast<std::int32_t*>(AllocatePointer(n > 0 ? n * 4 : 4));
    if (!ids) {
        *count = 0;
        return kNetNoMemory;
    }
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < t.nodeSlots; ++i)
        if (listed(Nodes()[i])) ids[k++] = Nodes()[i].nodeId;
    *list = ids;
    return kNetOk;
}

std::int16_t QueryNetServices(const void* pattern, std::int32_t* count, void** list) {
    if (!count) return kNetBadParameter;
    NodeTable& t = Table();
    const auto* p = static_cast<const ServiceRecord*>(pattern);
    auto listed = [&](const ServiceRecord& s) { return s.moduleCode != 0 && ServiceMatches(s, p); };
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < t.serviceSlots; ++i)
        if (listed(Services()[i])) ++n;
    *count = n;
    if (!list) return kNetOk;
    *list = nullptr;
    auto* out = static_cast<std::uint8_t*>(AllocatePointer(n > 0 ? n * kServicePublicBytes : kServicePublicBytes));
    if (!out) {
        *count = 0;
        return kNetNoMemory;
    }
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < t.serviceSlots; ++i)
        if (listed(Services()[i])) std::memcpy(out + kServicePublicBytes * k++, &Services()[i], kServicePublicBytes);
    *list = out;
    return kNetOk;
}

std::int32_t AllocNodeSlot(bool noGrowing) {
    NodeTable& t = Table();
    if (t.nodes == kNoHandle) {
        if (!GrowArray(&t.nodes, 0, kFirstNodeSlots, std::int32_t(sizeof(NodeRecord)))) return -1;
        t.nodeSlots = kFirstNodeSlots;
        t.nodeHint = 0;
    }
    if (t.nodeHint == kNoFreeSlot) {
        const std::int32_t count = t.nodeSlots * 2;
        if (noGrowing || count > kNoFreeSlot ||
            !GrowArray(&t.nodes, t.nodeSlots, count, std::int32_t(sizeof(NodeRecord))))
            return -1;
        t.nodeHint = std::uint16_t(t.nodeSlots);
        t.nodeSlots = count;
    }
    const std::int32_t slot = t.nodeHint;
    NodeRecord& node = Nodes()[slot];
    node = NodeRecord{};
    node.flags = kNodeInUse;
    t.nodeHint = NextFreeNode(slot + 1);
    return slot;
}

NodeRecord* GetNodeSlot(std::int32_t slot) {
    NodeTable& t = Table();
    if (slot < 0 || slot >= t.nodeSlots) return nullptr;
    return &Nodes()[slot];
}

std::int32_t CountNodeSlots() { return Table().nodeSlots; }

void RemoveNode(NodeRecord* record) {
    NodeTable& t = Table();
    const std::int32_t slot = SlotOf(record);
    if (slot < 0 || !(record->flags & kNodeInUse)) return;
    if (const auto* slots = DerefHandleAs<std::uint16_t>(record->serviceSlots))
        for (std::int32_t i = 0; i < record->serviceCount; ++i) ReleaseServiceSlot(GetServiceSlot(slots[i]));
    DisposeHandleAndClear(&record->serviceSlots);
    record->serviceCount = 0;
    if (record->nodeId != 0) ReleaseNodeId(record->nodeId);
    if (t.nodeHint == kNoFreeSlot || slot < t.nodeHint) t.nodeHint = std::uint16_t(slot);
    record->flags &= std::uint16_t(~kNodeInUse);
    t.changed = true;
}

std::int32_t AllocServiceSlot(bool noGrowing) {
    NodeTable& t = Table();
    if (t.services == kNoHandle) {
        if (!GrowArray(&t.services, 0, kFirstServiceSlots, std::int32_t(sizeof(ServiceRecord)))) return -1;
        t.serviceSlots = kFirstServiceSlots;
        t.serviceHint = 0;
    }
    if (t.serviceHint == kNoFreeSlot) {
        const std::int32_t count = t.serviceSlots * 2;
        if (noGrowing || count > kNoFreeSlot ||
            !GrowArray(&t.services, t.serviceSlots, count, std::int32_t(sizeof(ServiceRecord))))
            return -1;
        t.serviceHint = std::uint16_t(t.serviceSlots);
        t.serviceSlots = count;
    }
    const std::int32_t slot = t.serviceHint;
    // Taken by the caller filling in the module code; the hint moves past it.
    t.serviceHint = NextFreeService(slot + 1);
    return slot;
}

ServiceRecord* GetServiceSlot(std::int32_t slot) {
    NodeTable& t = Table();
    if (slot < 0 || slot >= t.serviceSlots) return nullptr;
    return &Services()[slot];
}

void ReleaseServiceSlot(ServiceRecord* record) {
    NodeTable& t = Table();
    const ServiceRecord* base = Services();
    if (!record || !base || record < base || record >= base + t.serviceSlots) return;
    record->moduleCode = 0;
    record->ownerSlot = 0;
    const auto slot = std::uint16_t(record - base);
    if (t.serviceHint == kNoFreeSlot || slot < t.serviceHint) t.serviceHint = slot;
}

NodeRecord* RegisterOwnNode(const NodeRecord& own) {
    NodeTable& t = Table();
    const std::int32_t slot = AllocNodeSlot(false);
    if (slot < 0) return nullptr;
    if (t.idMapEntries == 0 && !GrowIdMap()) {
        Nodes()[slot].flags = 0;
        t.nodeHint = std::uint16_t(slot);
        return nullptr;
    }
    NodeRecord& node = Nodes()[slot];
    node = own;
    node.nodeId = 0;
    node.flags = kNodeInUse | kNodeComplete;
    Map()[0] = {0, slot};
    return &node;
}

bool TakeNodeTableChanged() {
    const bool changed = Table().changed;
    Table().changed = false;
    return changed;
}

void MarkNodeTableChanged() { Table().changed = true; }

void ShutdownNodeTable() {
    NodeTable& t = Table();
    NodeRecord* own = FindNodeRecord(0);
    for (std::int32_t i = 0; i < t.nodeSlots; ++i) {
        NodeRecord* node = &Nodes()[i];
        if ((node->flags & kNodeInUse) && node != own) RemoveNode(node);
    }
    if (own) RemoveNode(own);
    DisposeHandleAndClear(&t.nodes);
    DisposeHandleAndClear(&t.services);
    DisposeHandleAndClear(&t.idMap);
    t = NodeTable{};
}
