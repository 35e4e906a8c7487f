#include "files/network/net_auth.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/settings.h"
#include "system/net/datagram.h"

namespace {

struct Heard {
    std::uint64_t highest = 0;
    std::uint64_t window = 0;  // bit i: highest - i was heard
};

struct AuthState {
    std::string key;
    std::uint64_t counter = 0;
    // By sending socket (address and port): a copy's sockets share one
    // counter, but each socket's datagrams arrive in the order they left,
    // while the receiver reads its sockets in turns.
    std::map<std::uint64_t, Heard> heard;
};

AuthState& State() {
    static AuthState state;
    return state;
}

constexpr std::uint64_t kWindowBits = 64;

// A copy that starts again must not count from where a receiver already
// heard it: counters begin at the wall clock's microseconds.
std::uint64_t FirstCounter() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void WipeKey() {
    std::string& key = State().key;
    volatile char* p = key.data();
    for (std::size_t i = 0; i < key.size(); ++i) p[i] = 0;
    key.clear();
}

// True and recorded when the counter was not heard from this sender before.
bool TakeCounter(std::uint32_t sender, std::uint16_t port, std::uint64_t counter) {
    Heard& h = State().heard[std::uint64_t(sender) << 16 | port];
    if (counter > h.highest) {
        const std::uint64_t shift = counter - h.highest;
        h.window = shift >= kWindowBits ? 0 : h.window << shift;
        h.window |= 1;
        h.highest = counter;
        return true;
    }
    const std::uint64_t age = h.highest - counter;
    if (age >= kWindowBits || (h.window >> age) & 1) return false;
    h.window |= std::uint64_t(1) << age;
    return true;
}

}  // namespace

bool LoadNetworkKey() {
    WipeKey();
    sys::SettingsKey key = 0;
    const std::string path = std::string(kProgramSettingsKey) + "\\" + kNetworkSettingsSubkey;
    if (sys::OpenSettingsKey(sys::kSettingsCurrentUser, path, false, &key) != sys::kSettingsOk) return false;
    std::uint32_t type = 0, size = 0;
    std::string value;
    if (sys::QuerySettingsValue(key, kNetworkKeyValue, &type, nullptr, &size) == sys::kSettingsOk && size > 0 &&
        (type == sys::kSettingString || type == sys::kSettingBinary)) {
        value.resize(size);
        if (sys::QuerySettingsValue(key, kNetworkKeyValue, &type, value.data(), &size) != sys::kSettingsOk)
            value.clear();
        value.resize(std::min<std::size_t>(size, value.size()));
        if (type == sys::kSettingString)
            while (!value.empty() && value.back() == '\0') value.pop_back();
    }
    sys::CloseSettingsKey(key);
    if (value.empty()) return false;
    SetNetworkKey(value);
    std::fill(value.begin(), value.end(), '\0');
    return true;
}

void SetNetworkKey(const std::string& key) {
    WipeKey();
    State().key = key;
    State().counter = FirstCounter();
}

void ForgetNetworkKey() { WipeKey(); }

bool HasNetworkKey() { return !State().key.empty(); }

std::array<std::uint8_t, 32> DatagramTag(const std::string& key, const std::uint8_t* bodyAndCounter,
                                         std::size_t bodyLength, const DatagramRoute& route) {
    std::vector<std::uint8_t> input(bodyAndCounter, bodyAndCounter + bodyLength + 8);
    auto put = [&input](std::uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) input.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(route.fromAddress, 4);
    put(route.fromPort, 2);
    put(route.toAddress, 4);
    put(route.toPort, 2);
    return sys::HmacSha256(key.data(), key.size(), input.data(), input.size());
}

std::vector<std::uint8_t> SealDatagram(const void* body, std::size_t length, const DatagramRoute& route) {
    AuthState& s = State();
    std::vector<std::uint8_t> out(length + kNetTrailerBytes);
    if (length) std::memcpy(out.data(), body, length);
    const std::uint64_t counter = ++s.counter;
    for (int i = 0; i < 8; ++i) out[length + i] = std::uint8_t(counter >> (8 * i));
    const sys::Sha256Tag tag = DatagramTag(s.key, out.data(), length, route);
    std::memcpy(out.data() + length + 8, tag.data(), tag.size());
    return out;
}

long OpenSealedDatagram(const std::uint8_t* data, std::size_t length, const DatagramRoute& route) {
    AuthState& s = State();
    if (s.key.empty() || !data || length < kNetTrailerBytes) return -1;
    const std::size_t body = length - kNetTrailerBytes;
    const sys::Sha256Tag tag = DatagramTag(s.key, data, body, route);
    if (!sys::TagsEqual(tag.data(), data + body + 8, tag.size())) return -1;
    std::uint64_t counter = 0;
    for (int i = 0; i < 8; ++i) counter |= std::uint64_t(data[body + i]) << (8 * i);
    if (!TakeCounter(route.fromAddress, route.fromPort, counter)) return -1;
    return long(body);
}

void ForgetNetCounters() { State().heard.clear(); }
