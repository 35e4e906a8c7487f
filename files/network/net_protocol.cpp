#include "files/network/net_protocol.h"

#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "files/network/module_transfer.h"
#include "files/network/net_auth.h"
#include "files/network/net_sockets.h"
#include "system/machine/machine.h"
#include "system/net/datagram.h"

namespace {

struct ProtocolState {
    bool running = false;
    std::uint32_t keepAlives = 0;
};

ProtocolState& State() {
    static ProtocolState state;
    return state;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutAddress(std::uint8_t* p, const NodeAddress& a) {
    Put32(p, a.kind);
    std::memcpy(p + 4, a.data, sizeof a.data);
}
NodeAddress GetAddress(const std::uint8_t* p) {
    NodeAddress a;
    a.kind = Get32(p);
    std::memcpy(a.data, p + 4, sizeof a.data);
    return a;
}

void PutName(std::uint8_t* field, const char* name) {
    const std::size_t n = strnlen(name, kNetNameChars);
    field[0] = std::uint8_t(n);
    std::memcpy(field + 1, name, n);
}

// A length-prefixed name into a NUL-terminated one; false when the length
// runs past the 32-byte field.
bool GetName(const std::uint8_t* field, char out[32]) {
    const std::uint8_t n = field[0];
    if (n > kNetNameChars) return false;
    std::memset(out, 0, 32);
    std::memcpy(out, field + 1, n);
    return true;
}

void CopyName(char out[32], const std::string& name) {
    std::memset(out, 0, 32);
    std::memcpy(out, name.data(), std::min<std::size_t>(name.size(), kNetNameChars));
}

NodeRecord* OwnNode() { return FindNodeRecord(0); }

NodeRecord* KnownSender(const NodeAddress& address) { return GetNodeSlot(FindNodeByAddress(&address)); }

void HandleHostModuleMessage(std::int32_t senderId, const std::uint8_t* data, std::int32_t size) {
    if (!CallbackRegistryExists()) return;
    ModuleMessageRecord record;
    record.senderId = senderId;
    record.size = size;
    record.data = data;
    DispatchModuleCallback(kTargetEveryone, kCallbackPeerMessage, &record);
}

void HandleModuleListMessage(std::int32_t, const std::uint8_t* data, std::int32_t size) {
    HandleModuleList(data, size);
}

bool RegisterOwnServices(NodeRecord* own) {
    std::vector<std::uint32_t> codes{kHostModuleCode};
    for (std::int16_t i = 0; i < GetModuleCount(); ++i) {
        const std::uint32_t creator = GetModuleCreator(i);
        if (creator != 0 && creator != kHostModuleCode) codes.push_back(creator);
    }
    const std::int32_t ownSlot = FindNodeByAddress(&own->addresses[0]);
    own->serviceSlots = AllocateHandleClear(std::int32_t(codes.size() * 2));
    if (own->serviceSlots == kNoHandle) return false;
    for (std::uint32_t code : codes) {
        const std::int32_t slot = AllocServiceSlot(false);
        if (slot < 0) return false;
        ServiceRecord* s = GetServiceSlot(slot);
        *s = ServiceRecord{};
        s->moduleCode = code;
        s->ownerSlot = std::uint16_t(ownSlot);
        own = OwnNode();
        DerefHandleAs<std::uint16_t>(own->serviceSlots)[own->serviceCount++] = std::uint16_t(slot);
    }
    return true;
}

// Takes in one entry of a module list for a node not yet complete; false
// (the node unchanged) when its service array or slots cannot be had.
bool CompleteNode(std::int32_t nodeSlot, const std::uint8_t* entry, std::uint32_t services) {
    Handle slots = AllocateHandleClear(std::int32_t(services * 2 > 0 ? services * 2 : 2));
    if (slots == kNoHandle) return false;
    std::vector<std::int32_t> taken;
    for (std::uint32_t i = 0; i < services; ++i) {
        const std::int32_t slot = AllocServiceSlot(false);
        if (slot < 0) {
            for (std::int32_t t : taken) ReleaseServiceSlot(GetServiceSlot(t));
            FreeHandle(slots);
            return false;
        }
        const std::uint8_t* e = entry + 42 + 12 * i;
        ServiceRecord* s = GetServiceSlot(slot);
        *s = ServiceRecord{};
        s->moduleCode = Get32(e);
        s->secondCode = Get32(e + 4);
        s->value1 = Get16(e + 8);
        s->value2 = Get16(e + 10);
        s->ownerSlot = std::uint16_t(nodeSlot);
        DerefHandleAs<std::uint16_t>(slots)[i] = std::uint16_t(slot);
        taken.push_back(slot);
    }
    NodeRecord* node = GetNodeSlot(nodeSlot);
    node->lastHeard = GetNetTicks();
    node->probesUnanswered = 0;
    node->requestsUnanswered = 0;
    node->serviceCount = std::uint16_t(services);
    node->serviceSlots = slots;
    node->flags |= kNodeComplete;
    node->applicationCode = Get32(entry + 26);
    node->secondId = Get32(entry + 30);
    node->value12 = Get16(entry + 34);
    node->value14 = Get16(entry + 36);
    node->value120 = Get16(entry + 38);
    node->value122 = Get16(entry + 40);
    MarkNodeTableChanged();
    return true;
}

}  // namespace

void BuildNetPacket(const NodeRecord& own, const NodeAddress& ownAddress, std::uint16_t type,
                    std::uint8_t out[kNetPacketBytes]) {
    std::memset(out, 0, kNetPacketBytes);
    Put16(out, kNetPacketMagic);
    Put16(out + 2, type);
    Put16(out + 4, kNetProtocolVersion);
    Put16(out + 6, 0);
    PutAddress(out + 8, ownAddress);
    for (int i = 0; i < 4; ++i) PutAddress(out + 26 + 18 * i, own.addresses[i]);
    Put32(out + 98, own.stamp);
    PutName(out + 102, own.userName);
    PutName(out + 134, own.computerName);
}

bool ParseNetPacket(const std::uint8_t* data, std::int32_t length, NetPacket* out) {
    // Shorter datagrams would be read past their end.
    if (!data || length < kNetPacketBytes) return false;
    NetPacket p;
    if (Get16(data) != kNetPacketMagic || Get16(data + 4) != kNetProtocolVersion || Get16(data + 6) != 0) return false;
    p.type = Get16(data + 2);
    if (p.type < kPacketAnnounce || p.type > kPacketGoodbye) return false;
    p.version = Get16(data + 4);
    p.versionField = Get16(data + 6);
    p.sender = GetAddress(data + 8);
    if (p.sender.kind != kAddressNetwork) return false;
    bool named = false;
    for (int i = 0; i < 4; ++i) {
        p.addresses[i] = GetAddress(data + 26 + 18 * i);
        named = named || AddressesEqual(p.addresses[i], p.sender);
    }
    // A sender that is not among its own addresses could never be found again.
    if (!named) return false;
    p.stamp = Get32(data + 98);
    if (!GetName(data + 102, p.userName) || !GetName(data + 134, p.computerName)) return false;
    *out = p;
    return true;
}

std::int32_t BuildModuleList(std::uint8_t* out, std::int32_t capacity) {
    const NodeRecord* own = OwnNode();
    if (!own) return 0;
    const std::uint32_t services = own->serviceCount;
    const std::int32_t half = std::int32_t(12 * services + 46);
    if (!out || capacity < 2 * half) return 2 * half;
    std::memset(out, 0, std::size_t(2 * half));
    NodeAddress address;
    GetOwnNetAddress(&address);
    Put32(out, 1);
    PutAddress(out + 4, address);
    Put32(out + 22, own->stamp);
    Put32(out + 26, services);
    Put32(out + 30, own->applicationCode);
    Put32(out + 34, own->secondId);
    Put16(out + 38, own->value12);
    Put16(out + 40, own->value14);
    Put16(out + 42, own->value120);
    Put16(out + 44, own->value122);
    const auto* slots = DerefHandleAs<std::uint16_t>(own->serviceSlots);
    for (std::uint32_t i = 0; i < services && slots; ++i) {
        const ServiceRecord* s = GetServiceSlot(slots[i]);
        std::uint8_t* e = out + 46 + 12 * i;
        Put32(e, s->moduleCode);
        Put32(e + 4, s->secondCode);
        Put16(e + 8, s->value1);
        Put16(e + 10, s->value2);
    }
    return 2 * half;
}

std::int16_t SendNetPacket(const NodeAddress* destination, std::uint16_t type) {
    const NodeRecord* own = OwnNode();
    NodeAddress ownAddress;
    if (!own || GetOwnNetAddress(&ownAddress) != 0) return kNetSendFailed;
    std::uint8_t packet[kNetPacketBytes];
    BuildNetPacket(*own, ownAddress, type, packet);
    if (!destination) return NetBroadcast(GetDiscoverySocket(), packet, kNetPacketBytes, type != kPacketGoodbye);
    NodeAddress to = *destination;
    const std::uint16_t discovery = GetDiscoverySocket()->socketNumber;
    std::memcpy(to.Socket(), &discovery, 2);
    return NetSendTo(GetDiscoverySocket(), to, packet, kNetPacketBytes);
}

NodeRecord* AddNodeFromPacket(const NetPacket& packet) {
    if (NodeRecord* known = KnownSender(packet.sender)) return known;
    const std::int32_t slot = AllocNodeSlot(false);
    NodeRecord* node = GetNodeSlot(slot);
    if (!node) return nullptr;
    node->lastHeard = GetNetTicks();
    node->version = packet.version;
    node->versionField = packet.versionField;
    node->stamp = packet.stamp;
    for (int i = 0; i < 4; ++i) node->addresses[i] = packet.addresses[i];
    std::memcpy(node->userName, packet.userName, 32);
    std::memcpy(node->computerName, packet.computerName, 32);
    if (AssignNodeId(node, false) == 0) {
        RemoveNode(node);
        return nullptr;
    }
    return node;
}

void HandleNetPacket(const std::uint8_t* data, std::int32_t length, const NodeAddress& source) {
    NetPacket p;
    if (!ParseNetPacket(data, length, &p)) return;
    // The node a packet names must be the one that sent it.
    if (std::memcmp(p.sender.Node(), source.Node(), 6) != 0) return;
    // The own broadcasts come back; the own node is no peer to refresh or answer.
    NodeAddress own;
    if (GetOwnNetAddress(&own) == 0 && AddressesEqual(own, p.sender)) return;
    NodeRecord* known = KnownSender(p.sender);
    switch (p.type) {
    case kPacketAnnounce:
        if (!known) {
            AddNodeFromPacket(p);
            SendNetPacket(&p.sender, kPacketAnswer);
        }
        break;
    case kPacketKeepAlive:
    case kPacketAnswer:
        if (known) {
            known->lastHeard = GetNetTicks();
            known->probesUnanswered = 0;
        } else {
            AddNodeFromPacket(p);
            SendNetPacket(&p.sender, kPacketListRequest);
        }
        break;
    case kPacketListRequest:
        if (!known) {
            AddNodeFromPacket(p);
            SendNetPacket(&p.sender, kPacketListRequest);
        } else {
            SendModuleList(p.sender);
        }
        break;
    case kPacketProbe:
        if (!known) AddNodeFromPacket(p);
        SendNetPacket(&p.sender, kPacketAnswer);
        break;
    case kPacketGoodbye:
        if (known && known != OwnNode()) RemoveNode(known);
        break;
    default:
        break;
    }
}

std::int16_t SendModuleList(const NodeAddress& destination) {
    const std::int32_t size = BuildModuleList(nullptr, 0);
    if (size <= 0) return kNetSendFailed;
    std::vector<std::uint8_t> list(static_cast<std::size_t>(size));
    BuildModuleList(list.data(), size);
    return SendModuleMessageTo(destination, kModuleListCode, list.data(), size);
}

void HandleModuleList(const std::uint8_t* data, std::int32_t size) {
    if (!data || size < 4) return;
    const std::uint32_t entries = Get32(data);
    std::int32_t at = 4;
    for (std::uint32_t e = 0; e < entries; ++e) {
        // Only whole entries inside the message are taken.
        if (size - at < 42) return;
        const std::uint8_t* entry = data + at;
        const std::uint32_t services = Get32(entry + 22);
        if (services > std::uint32_t((size - at - 42) / 12)) return;
        at += 42 + std::int32_t(12 * services);
        const NodeAddress address = GetAddress(entry);
        const std::int32_t slot = FindNodeByAddress(&address);
        if (slot < 0) {
            if (address.kind == kAddressNetwork) SendNetPacket(&address, kPacketProbe);
            continue;
        }
        if (GetNodeSlot(slot)->flags & kNodeComplete) continue;
        // A zero module code would mark its service slot free while in use.
        bool codes = true;
        for (std::uint32_t i = 0; i < services; ++i) codes = codes && Get32(entry + 42 + 12 * i) != 0;
        if (codes) CompleteNode(slot, entry, services);
    }
}

void NetKeepAlive() {
    ProtocolState& s = State();
    NodeRecord* own = OwnNode();
    if (!own) return;
    const std::uint32_t now = GetNetTicks();
    const std::uint32_t interval = s.keepAlives < kFirstKeepAlives ? kFirstKeepAliveTicks : kLaterKeepAliveTicks;
    if (std::int32_t(now - own->lastHeard) <= std::int32_t(interval)) return;
    SendNetPacket(nullptr, kPacketKeepAlive);
    own = OwnNode();
    own->lastHeard = now;
    ++s.keepAlives;
}

void NetMaintenance() {
    const NodeRecord* own = OwnNode();
    for (std::int32_t slot = CountNodeSlots() - 1; slot >= 0; --slot) {
        NodeRecord* node = GetNodeSlot(slot);
        if (!(node->flags & kNodeInUse) || node == own) continue;
        const std::int32_t kind2 = FindNodeAddress(node, kAddressNetwork);
        if (kind2 < 0) continue;
        const NodeAddress address = node->addresses[kind2];
        const std::uint32_t now = GetNetTicks();
        if (std::int32_t(now - node->lastHeard) > std::int32_t(kSilentTicks)) {
            if (node->probesUnanswered >= kMaxUnanswered) {
                RemoveNode(node);
                continue;
            }
            SendNetPacket(&address, kPacketProbe);
            node = GetNodeSlot(slot);
            ++node->probesUnanswered;
            node->lastHeard += kProbeStepTicks;
        }
        if (!(node->flags & kNodeComplete)) {
            if (node->requestsUnanswered >= kMaxUnanswered) {
                RemoveNode(node);
                continue;
            }
            SendNetPacket(&address, kPacketListRequest);
            ++GetNodeSlot(slot)->requestsUnanswered;
        }
    }
}

void RunNetTick() {
    if (!State().running) return;
    PumpSocketNotifications();
    NetKeepAlive();
    NetMaintenance();
    RetransmitModuleMessages();
    if (TakeNodeTableChanged() && CallbackRegistryExists())
        DispatchModuleCallback(kTargetEveryone, kCallbackNodeTableChanged, nullptr);
}

std::int16_t StartPeerNetwork(std::uintptr_t instance) {
    ProtocolState& s = State();
    if (s.running) return 0;
    // Without the site's key no copy would hear this one, nor it them.
    if (!HasNetworkKey() && !LoadNetworkKey()) return kNetSocketsUnavailable;
    NetReceivers receivers;
    receivers.discovery = &HandleNetPacket;
    receivers.messaging = &HandleTransferFrame;
    receivers.tick = &RunNetTick;
    SetNetReceivers(receivers);
    const std::int16_t started = NetStartup(instance);
    if (started != 0) return started;
    NodeRecord own;
    own.applicationCode = kProgramApplicationCode;
    own.version = kNetProtocolVersion;
    GetOwnNetAddress(&own.addresses[0]);
    CopyName(own.userName, sys::GetLoginUserName());
    CopyName(own.computerName, sys::GetComputerName());
    sys::FillRandomBytes(&own.stamp, sizeof own.stamp);
    own.lastHeard = GetNetTicks();
    NodeRecord* registered = RegisterOwnNode(own);
    if (!registered || !RegisterOwnServices(registered)) {
        ShutdownNodeTable();
        NetShutdown();
        return kNetNoMemory;
    }
    RegisterModuleMessageHandler(kModuleListCode, &HandleModuleListMessage);
    RegisterModuleMessageHandler(kHostModuleCode, &HandleHostModuleMessage);
    s.keepAlives = 0;
    s.running = true;
    const std::int16_t announced = SendNetPacket(nullptr, kPacketAnnounce);
    if (announced != 0) {
        s.running = false;
        ShutdownNodeTable();
        ResetModuleTransfer();
        NetShutdown();
        return announced;
    }
    TakeNodeTableChanged();
    return 0;
}

void StopPeerNetwork() {
    ProtocolState& s = State();
    if (!s.running) return;
    SendNetPacket(nullptr, kPacketGoodbye);
    s.running = false;
    ShutdownNodeTable();
    ResetModuleTransfer();
    NetShutdown();
    ForgetNetworkKey();
}

bool IsPeerNetworkRunning() { return State().running; }
