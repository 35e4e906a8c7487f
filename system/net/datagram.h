// Datagram sockets over UDP/IPv4 and the facts of the network interfaces they
// run on, for the peer network between copies of the program.
//
// Addresses and ports here are in host byte order. A socket is non-blocking;
// SelectDatagramSocket makes its readiness reach a window as one posted
// message per arrival, as the platform's asynchronous select does: after the
// message, the next one comes only once ReceiveDatagram has been called, and
// then at once when more data waits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/window/window.h"

namespace sys {

// One IPv4 interface that is up: its address, mask, broadcast address and
// the largest datagram it carries (MTU less the IPv4 and UDP headers).
struct NetInterface {
    std::string name;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t broadcast = 0;
    std::uint32_t maxDatagram = 0;  // 0 when the MTU cannot be told
};
// Up IPv4 interfaces that can broadcast, loopback last.
std::vector<NetInterface> ListNetInterfaces();

using DatagramSocket = int;
constexpr DatagramSocket kNoDatagramSocket = -1;

// The event word of a readiness message (low word of lParam).
constexpr std::uint32_t kSocketEventRead = 1;

// Opens a socket bound to address:port (port 0 lets the system choose).
// share lets other sockets bind the same address and port (several
// listeners of one broadcast address). Answers 0 or the system's error.
int OpenDatagramSocket(std::uint32_t address, std::uint16_t port, bool broadcast, bool share,
                       DatagramSocket* out);
// Answers false when the system refused; the socket is gone either way.
bool CloseDatagramSocket(DatagramSocket socket);
// The bound port, 0 when it cannot be read.
std::uint16_t GetDatagramSocketPort(DatagramSocket socket);
// Answers 0 or the system's error.
int SendDatagram(DatagramSocket socket, std::uint32_t address, std::uint16_t port, const void* data,
                 std::size_t length);
// One datagram into the buffer (cut to its size): its length, or -1 when none
// was waiting or the read failed. Re-arms the readiness message.
long ReceiveDatagram(DatagramSocket socket, void* buffer, std::size_t size, std::uint32_t* fromAddress,
                     std::uint16_t* fromPort);
// Readiness as messages to the window (wParam the socket, lParam the event);
// window 0 ends it.
bool SelectDatagramSocket(DatagramSocket socket, WindowHandle window, std::uint32_t message);
// Posts the readiness messages of selected sockets that have data now,
// without waiting (the queue otherwise notices only when it waits).
void PollDatagramSockets();

// HMAC-SHA-256 of the data under the key.
using Sha256Tag = std::array<std::uint8_t, 32>;
Sha256Tag HmacSha256(const void* key, std::size_t keyLength, const void* data, std::size_t length);
// Compares two tags in a time that does not depend on where they differ.
bool TagsEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t length);
// Random bytes from the system's source; false when it cannot give them.
bool FillRandomBytes(void* out, std::size_t length);

}  // namespace sys
