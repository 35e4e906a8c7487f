// The network key and the tags of the peer network: every datagram carries,
// after its body, the sender's 64-bit counter and an HMAC-SHA-256 tag of body
// and counter under the site's network key, so that a copy without the key is
// not heard and a datagram heard once is not taken again. The key comes from
// the settings store and is never written anywhere else.
#pragma once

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

// Body + counter + tag; the counter advances for each datagram.
std::vector<std::uint8_t> SealDatagram(const void* body, std::size_t length);
// Checks the tag and the sender's counter (by the sender's IPv4 address and
// port); answers the length of the body, or -1 to drop the datagram.
long OpenSealedDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t sender, std::uint16_t port);
// Forgets the counters heard (the network stops).
void ForgetNetCounters();
