// The network key and the tags of the peer network: every datagram carries,
// after its body, the sender's 64-bit counter and an HMAC-SHA-256 tag under
// the site's network key of body, counter and the datagram's source and
// destination (addresses and ports, not sent), so that a copy without the key
// is not heard and a datagram heard once is not taken again, nor taken from
// another source or at another destination than it was sealed for. The key comes from
// the settings store and is never written anywhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the key lives: a string or binary value under the program's key.
constexpr const char* kNetworkSettingsSubkey = "Network";
constexpr const char* kNetworkKeyValue = "Key";

constexpr std::size_t kNetTrailerBytes = 8 + 32;

// Reads the key from the settings store; false (and no key) when it is
// missing or empty.
bool LoadNetworkKey();
// Tests and start-up: set or forget the key in memory.
void SetNetworkKey(const std::string& key);
void ForgetNetworkKey();
bool HasNetworkKey();

// Where a datagram goes from and to: IPv4 addresses and ports in host order.
struct DatagramRoute {
    std::uint32_t fromAddress = 0;
    std::uint16_t fromPort = 0;
    std::uint32_t toAddress = 0;
    std::uint16_t toPort = 0;
};
// The tag of body and counter (the 8 bytes after the body) on that route.
std::array<std::uint8_t, 32> DatagramTag(const std::string& key, const std::uint8_t* bodyAndCounter,
                                         std::size_t bodyLength, const DatagramRoute& route);

// Body + counter + tag; the counter advances for each datagram.
std::vector<std::uint8_t> SealDatagram(const void* body, std::size_t length, const DatagramRoute& route);
// Checks the tag for the route the datagram came by (its source, and the
// address and port of the socket it arrived at) and the sender's counter (by
// the source address and port); answers the length of the body, or -1 to
// drop the datagram.
long OpenSealedDatagram(const std::uint8_t* data, std::size_t length, const DatagramRoute& route);
// Forgets the counters heard (the network stops).
void ForgetNetCounters();
