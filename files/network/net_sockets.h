// The sockets of the peer network on UDP/IPv4, in the addressing the node
// table uses: network number = the interface's subnet, node = the IPv4
// address and two zero bytes, socket = the UDP port. A hidden window receives
// the sockets' readiness (message 0x414) and the 500 ms network timer (42).
// Started and stopped by the protocol (net_protocol.h).
#pragma once

#include <cstdint>

#include "files/network/node_table.h"
#include "system/net/datagram.h"

constexpr const char* kNetWindowClass = "znetwndclass";
constexpr std::uint32_t kNetSocketMessage = 0x414;
constexpr std::uint64_t kNetTimerId = 42;
constexpr std::uint32_t kNetTimerMs = 500;
constexpr std::uint16_t kDiscoverySocketNumber = 0x85E6;  // UDP port 34278
constexpr std::uint32_t kNetAddressFamily = 2;           // IPv4
constexpr std::uint32_t kSmallestDatagram = 576;
constexpr std::uint32_t kLargestDatagram = 1472;

// Answers of NetStartup and the socket calls.
constexpr std::int16_t kNetSocketsUnavailable = 2;
constexpr std::int16_t kNetSendFailed = 3;
constexpr std::int16_t kNetSocketSetupFailed = 5;
constexpr std::int16_t kNetOpenFailed = 7;
constexpr std::int16_t kNetWindowFailed = 9;
constexpr std::int16_t kNetCloseRefused = 9;

// handle: -1 when closed; socketNumber in network byte order. The discovery
// socket also listens on the subnet's broadcast address (broadcastHandle).
struct SocketRecord {
    std::uint32_t family = 0;
    std::int32_t handle = -1;
    std::uint16_t socketNumber = 0;
    std::int32_t broadcastHandle = -1;
};

// Where datagrams go once read: the discovery socket's to the protocol, the
// messaging socket's to the module message transfer. source is the sender's
// kind-2 address.
struct NetReceivers {
    void (*discovery)(const std::uint8_t* data, std::int32_t length, const NodeAddress& source) = nullptr;
    void (*messaging)(const std::uint8_t* data, std::int32_t length, const NodeAddress& source) = nullptr;
    void (*tick)() = nullptr;
};
void SetNetReceivers(const NetReceivers& receivers);

std::int16_t NetStartup(std::uintptr_t instance);
void NetShutdown();
bool IsNetRunning();
std::int16_t OpenSocket(SocketRecord* record, bool allowBroadcast);
std::int16_t CloseSocket(SocketRecord* record);
// Datagrams are sealed with the network key (net_auth.h) on the way out and
// opened on the way in; what fails the check never reaches a receiver.
std::int16_t NetSendTo(SocketRecord* record, const NodeAddress& address, const void* data, std::int32_t length);
std::int16_t NetBroadcast(SocketRecord* record, const void* data, std::int32_t length, bool askRouters);
void NetReceive(std::uint32_t event, std::uint32_t error, std::int32_t socket);
void PumpSocketNotifications();
std::int16_t GetOwnNetAddress(NodeAddress* out);
std::uint32_t GetMaxDatagramSize();
std::uint32_t GetNetTicks();
bool IsSocketOpen(const SocketRecord* record);
void MarkSocketClosed(SocketRecord* record);
SocketRecord* GetDiscoverySocket();
SocketRecord* GetMessagingSocket();
std::uintptr_t GetNetWindow();

// The datagram size from an interface's largest datagram: 576 to 1472, 1472
// when it reports 0.
std::uint32_t ClampDatagramSize(std::uint32_t reported);
// A kind-2 address from an IPv4 address and port on the own subnet, and back.
NodeAddress MakeNetAddress(std::uint32_t address, std::uint32_t mask, std::uint16_t port);
std::uint32_t NetAddressHost(const NodeAddress& address);
std::uint16_t NetAddressPort(const NodeAddress& address);

// Test hooks: the interface to run on (null: the system's first) and the
// discovery port; a start-up step that is to fail (0 none; 1 window, 2
// interface, 3 timer, 4 discovery socket, 5 messaging socket, 6 address).
void SetNetInterfaceForTests(const sys::NetInterface* network, std::uint16_t discoveryPort);
void FailNetStartupStep(int step);
