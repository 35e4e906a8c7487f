#include "files/network/module_transfer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "files/network/net_auth.h"
#include "files/network/net_sockets.h"

namespace {

struct Outgoing {
    NodeAddress address;
    std::uint32_t moduleCode = 0;
    std::uint32_t messageNumber = 0;
    std::vector<std::uint8_t> data;
    std::int32_t resends = 0;
};

struct Incoming {
    std::uint32_t moduleCode = 0;
    std::uint32_t messageNumber = 0;
    std::uint32_t totalSize = 0;
    std::vector<bool> received;
    std::int64_t bytes = 0;
    std::vector<std::uint8_t> data;
    bool delivered = false;
};

// Addresses as keys: the 18 bytes of a kind-2 address.
using AddressKey = std::vector<std::uint8_t>;
AddressKey KeyOf(const NodeAddress& a) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&a);
    return AddressKey(p, p + sizeof a);
}

struct TransferState {
    std::uint32_t nextMessage = 0;
    std::vector<Outgoing> outgoing;
    std::map<AddressKey, Incoming> incoming;
    std::map<std::uint32_t, ModuleMessageHandler> handlers;
};

TransferState& State() {
    static TransferState state;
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

std::vector<std::uint8_t> MakeFrame(std::uint8_t kind, std::uint32_t code, std::uint32_t number, std::uint16_t index,
                                    std::uint16_t count, std::uint32_t total, std::uint32_t offset,
                                    const std::uint8_t* payload, std::int32_t size) {
    std::vector<std::uint8_t> f(std::size_t(kFrameHeaderBytes + size));
    Put16(&f[0], kFrameMagic);
    f[2] = kind;
    f[3] = 0;
    Put32(&f[4], code);
    Put32(&f[8], number);
    Put16(&f[12], index);
    Put16(&f[14], count);
    Put32(&f[16], total);
    Put32(&f[20], offset);
    if (size > 0) std::memcpy(&f[kFrameHeaderBytes], payload, std::size_t(size));
    return f;
}

// Every copy reads datagrams of at least the smallest size, whatever its own
// interface allows: fragments of that size reach them all.
std::int32_t FragmentBytes() { return std::int32_t(kSmallestDatagram) - kFrameHeaderBytes - std::int32_t(kNetTrailerBytes); }

std::int16_t SendFragments(const Outgoing& o) {
    const std::int32_t size = std::int32_t(o.data.size());
    const std::int32_t piece = FragmentBytes();
    const std::int32_t count = size == 0 ? 1 : (size + piece - 1) / piece;
    std::int16_t result = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t offset = i * piece;
        const std::int32_t n = std::min(piece, size - offset);
        const std::vector<std::uint8_t> f =
            MakeFrame(kFrameData, o.moduleCode, o.messageNumber, std::uint16_t(i), std::uint16_t(count),
                      std::uint32_t(size), std::uint32_t(offset), o.data.data() + offset, n);
        const std::int16_t sent = NetSendTo(GetMessagingSocket(), o.address, f.data(), std::int32_t(f.size()));
        if (sent != 0) result = sent;
    }
    return result;
}

void SendAck(const NodeAddress& to, const TransferFrame& f) {
    const std::vector<std::uint8_t> ack = MakeFrame(kFrameAck, f.moduleCode, f.messageNumber, 0, 0, 0, 0, nullptr, 0);
    NetSendTo(GetMessagingSocket(), to, ack.data(), std::int32_t(ack.size()));
}

Outgoing* PendingTo(const NodeAddress& address) {
    for (Outgoing& o : State().outgoing)
        if (AddressesEqual(o.address, address)) return &o;
    return nullptr;
}

}  // namespace

bool ParseTransferFrame(const std::uint8_t* data, std::int32_t length, TransferFrame* out) {
    if (!data || length < kFrameHeaderBytes || Get16(data) != kFrameMagic || data[3] != 0) return false;
    TransferFrame f;
    f.kind = data[2];
    f.moduleCode = Get32(data + 4);
    f.messageNumber = Get32(data + 8);
    f.index = Get16(data + 12);
    f.count = Get16(data + 14);
    f.totalSize = Get32(data + 16);
    f.offset = Get32(data + 20);
    f.payload = data + kFrameHeaderBytes;
    f.payloadSize = length - kFrameHeaderBytes;
    if (f.kind == kFrameAck) {
        if (f.payloadSize != 0) return false;
    } else if (f.kind == kFrameData) {
        if (f.count == 0 || f.index >= f.count || f.totalSize > std::uint32_t(kMaxModuleMessage) ||
            std::uint64_t(f.offset) + std::uint64_t(f.payloadSize) > f.totalSize)
            return false;
    } else {
        return false;
    }
    *out = f;
    return true;
}

void RegisterModuleMessageHandler(std::uint32_t moduleCode, ModuleMessageHandler handler) {
    if (handler) State().handlers[moduleCode] = handler;
    else State().handlers.erase(moduleCode);
}

std::int16_t SendModuleMessage(std::int32_t nodeId, std::uint32_t moduleCode, const void* data, std::int32_t size) {
    const NodeRecord* node = FindNodeRecord(nodeId);
    const std::int32_t slot = node ? FindNodeAddress(node, kAddressNetwork) : -1;
    if (!node || nodeId == 0 || slot < 0) return kTransferUnknownNode;
    return SendModuleMessageTo(node->addresses[slot], moduleCode, data, size);
}

std::int16_t SendModuleMessageTo(const NodeAddress& address, std::uint32_t moduleCode, const void* data,
                                 std::int32_t size) {
    if (size < 0 || size > kMaxModuleMessage || (size > 0 && !data) || address.kind != kAddressNetwork)
        return kTransferUnknownNode;
    if (PendingTo(address)) return kTransferBusy;
    Outgoing o;
    o.address = address;
    o.moduleCode = moduleCode;
    o.messageNumber = ++State().nextMessage;
    o.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    const std::int16_t result = SendFragments(o);
    // A first send that fails is still tried again on the ticks.
    State().outgoing.push_back(std::move(o));
    return result;
}

bool IsModuleMessagePending(const NodeAddress& address) { return PendingTo(address) != nullptr; }

void HandleTransferFrame(const std::uint8_t* data, std::int32_t length, const NodeAddress& source) {
    TransferFrame f;
    if (!ParseTransferFrame(data, length, &f)) return;
    TransferState& s = State();
    if (f.kind == kFrameAck) {
        for (auto it = s.outgoing.begin(); it != s.outgoing.end(); ++it)
            if (AddressesEqual(it->address, source) && it->messageNumber == f.messageNumber) {
                s.outgoing.erase(it);
                return;
            }
        return;
    }
    Incoming& in = s.incoming[KeyOf(source)];
    if (in.messageNumber == f.messageNumber && in.delivered) {
        SendAck(source, f);  // the acknowledgement was lost: say it again
        return;
    }
    if (in.messageNumber != f.messageNumber || in.received.empty()) {
        in = Incoming{};
        in.moduleCode = f.moduleCode;
        in.messageNumber = f.messageNumber;
        in.totalSize = f.totalSize;
        in.received.assign(f.count, false);
        in.data.assign(f.totalSize, 0);
    }
    if (in.moduleCode != f.moduleCode || in.totalSize != f.totalSize || in.received.size() != f.count) return;
    if (in.received[f.index]) return;
    in.received[f.index] = true;
    in.bytes += f.payloadSize;
    if (f.payloadSize > 0) std::memcpy(in.data.data() + f.offset, f.payload, std::size_t(f.payloadSize));
    for (bool got : in.received)
        if (!got) return;
    if (in.bytes != std::int64_t(in.totalSize)) {
        in = Incoming{};  // fragments that do not add up to the message
        return;
    }
    in.delivered = true;
    std::vector<std::uint8_t> message = std::move(in.data);
    in.data.clear();
    SendAck(source, f);
    auto handler = s.handlers.find(f.moduleCode);
    if (handler != s.handlers.end())
        handler->second(GetNodeIdByAddress(&source), message.data(), std::int32_t(message.size()));
}

void RetransmitModuleMessages() {
    auto& outgoing = State().outgoing;
    for (auto it = outgoing.begin(); it != outgoing.end();) {
        if (it->resends >= kMaxResends) {
            it = outgoing.erase(it);
            continue;
        }
        ++it->resends;
        SendFragments(*it);
        ++it;
    }
}

void ResetModuleTransfer() { State() = TransferState{}; }
