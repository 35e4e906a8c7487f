// The discovery protocol of the peer network: copies of the program announce
// themselves by broadcast, answer each other, exchange their module lists,
// probe silent copies and forget them. Packets and module lists are read and
// built here; the node table keeps what is learnt.
//
// Started after the modules are loaded and stopped at quit by the shell;
// without the site's network key the network stays off.
#pragma once

#include <cstdint>

#include "files/network/node_table.h"
#include "platform/four_char_code.h"
#include "vennar_plugin.h"

constexpr std::uint16_t kNetPacketMagic = 0xCAFE;
constexpr std::uint16_t kNetProtocolVersion = 3;
constexpr std::int32_t kNetPacketBytes = 166;
constexpr std::int32_t kNetNameChars = 31;

enum NetPacketType : std::uint16_t {
    kPacketAnnounce = 1,
    kPacketKeepAlive = 2,
    kPacketListRequest = 3,
    kPacketAnswer = 4,
    kPacketProbe = 5,
    kPacketGoodbye = 6,
};

constexpr FourCharCode kProgramApplicationCode = MakeFourCharCode("VPRS");
constexpr FourCharCode kHostModuleCode = MakeFourCharCode("VPVT");
constexpr FourCharCode kModuleListCode = MakeFourCharCode("ZNET");

constexpr std::uint32_t kSilentTicks = 36000;          // ten minutes
constexpr std::uint32_t kProbeStepTicks = 600;         // ten seconds
constexpr std::uint16_t kMaxUnanswered = 5;
constexpr std::uint32_t kFirstKeepAliveTicks = 3600;   // one minute
constexpr std::uint32_t kLaterKeepAliveTicks = 18000;  // five minutes
constexpr std::uint32_t kFirstKeepAlives = 5;

// Plug-in callbacks of the network: the node table changed (no record), and
// a module message for the host module (ModuleMessageRecord).
constexpr std::int32_t kCallbackNodeTableChanged = 25;
constexpr std::int32_t kCallbackPeerMessage = 26;
struct ModuleMessageRecord {
    CallbackHeader header{};
    std::int32_t senderId = 0;
    std::int32_t size = 0;
    const std::uint8_t* data = nullptr;
};

// Building and reading packets (no sockets involved).
void BuildNetPacket(const NodeRecord& own, const NodeAddress& ownAddress, std::uint16_t type,
                    std::uint8_t out[kNetPacketBytes]);
struct NetPacket {
    std::uint16_t type = 0;
    NodeAddress sender;
    NodeAddress addresses[4];
    std::uint32_t stamp = 0;
    char userName[32] = {};
    char computerName[32] = {};
    std::uint16_t version = 0;
    std::uint16_t versionField = 0;
};
// False for a datagram that is not a whole packet of this protocol: short,
// another magic, version or field at 6, a type out of 1-6, or a name whose
// length byte runs past its field.
bool ParseNetPacket(const std::uint8_t* data, std::int32_t length, NetPacket* out);
// The module list of the own node (2 x (12 s + 46) bytes, the second half zero).
std::int32_t BuildModuleList(std::uint8_t* out, std::int32_t capacity);

std::int16_t StartPeerNetwork(std::uintptr_t instance);
void StopPeerNetwork();
bool IsPeerNetworkRunning();

std::int16_t SendNetPacket(const NodeAddress* destination, std::uint16_t type);
// source: the datagram's sender, which must be the node the packet names.
void HandleNetPacket(const std::uint8_t* data, std::int32_t length, const NodeAddress& source);
NodeRecord* AddNodeFromPacket(const NetPacket& packet);
std::int16_t SendModuleList(const NodeAddress& destination);
void HandleModuleList(const std::uint8_t* data, std::int32_t size);
void NetKeepAlive();
void NetMaintenance();
// The 500 ms tick: waiting datagrams, keep-alive, maintenance, resends, and
// callback 25 when the table changed.
void RunNetTick();
