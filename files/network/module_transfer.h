// Module messages between copies of the program: a message of a module code
// goes to one node over the messaging socket in fragments that fit the
// smallest datagram any copy reads (576 bytes), each carrying the
// module code, the message number, the fragment's index and count, the
// message size and the fragment's offset. The receiver acknowledges a whole
// message; the sender sends it again on each network tick until then, at
// most 5 times. One message to a node at a time: another send to it answers
// busy. The receiver hands a message with its sender's node id to the
// handler of its code.
#pragma once

#include <cstdint>

#include "files/network/node_table.h"

constexpr std::int16_t kTransferBusy = 4;
constexpr std::int16_t kTransferUnknownNode = 9;
constexpr std::int32_t kMaxModuleMessage = 65535;
constexpr std::int32_t kMaxResends = 5;

constexpr std::uint16_t kFrameMagic = 0xCAFD;
constexpr std::uint8_t kFrameData = 1;
constexpr std::uint8_t kFrameAck = 2;
constexpr std::int32_t kFrameHeaderBytes = 24;

// The header of a frame, little-endian as the discovery packets.
struct TransferFrame {
    std::uint8_t kind = 0;
    std::uint32_t moduleCode = 0;
    std::uint32_t messageNumber = 0;
    std::uint16_t index = 0;
    std::uint16_t count = 0;
    std::uint32_t totalSize = 0;
    std::uint32_t offset = 0;
    const std::uint8_t* payload = nullptr;
    std::int32_t payloadSize = 0;
};
// False for a frame that is short, not of this format or inconsistent.
bool ParseTransferFrame(const std::uint8_t* data, std::int32_t length, TransferFrame* out);

using ModuleMessageHandler = void (*)(std::int32_t senderId, const std::uint8_t* data, std::int32_t size);
void RegisterModuleMessageHandler(std::uint32_t moduleCode, ModuleMessageHandler handler);

// 0, busy (4), unknown node (9), too large (9), or the socket layer's error.
std::int16_t SendModuleMessage(std::int32_t nodeId, std::uint32_t moduleCode, const void* data, std::int32_t size);
// Sends to an address rather than a known node (the module list goes to
// senders the table may not hold yet).
std::int16_t SendModuleMessageTo(const NodeAddress& address, std::uint32_t moduleCode, const void* data,
                                 std::int32_t size);
// Whether a message to the address still waits for its acknowledgement.
bool IsModuleMessagePending(const NodeAddress& address);

// The messaging socket's datagrams (the socket layer calls it).
void HandleTransferFrame(const std::uint8_t* data, std::int32_t length, const NodeAddress& source);
// On every network tick: messages not acknowledged go again, or are dropped.
void RetransmitModuleMessages();
// Forgets every message in flight and the handlers.
void ResetModuleTransfer();
