#include "system/net/datagram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace sys {

namespace {

constexpr std::uint32_t kIpAndUdpHeaders = 28;

std::uint32_t InterfaceMtu(const char* name) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return 0;
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    const int mtu = ::ioctl(probe, SIOCGIFMTU, &request) == 0 ? request.ifr_mtu : 0;
    ::close(probe);
    return mtu > int(kIpAndUdpHeaders) ? std::uint32_t(mtu) - kIpAndUdpHeaders : 0;
}

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Readiness selected to a window; pending until the owner reads.
struct Selection {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    bool pending = false;
};
std::map<DatagramSocket, Selection>& Selections() {
    static std::map<DatagramSocket, Selection> selections;
    return selections;
}

void NotifyReadable(void* data) {
    const auto socket = static_cast<DatagramSocket>(reinterpret_cast<std::intptr_t>(data));
    auto it = Selections().find(socket);
    if (it == Selections().end() || it->second.pending) return;
    if (PostWindowMessage(it->second.window, it->second.message, WParam(socket), LParam(kSocketEventRead)))
        it->second.pending = true;
}

}  // namespace

std::vector<NetInterface> ListNetInterfaces() {
    std::vector<NetInterface> found, loopback;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
        if (!(i->ifa_flags & IFF_UP)) continue;
        NetInterface n;
        n.name = i->ifa_name;
        n.address = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        n.mask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        n.broadcast = (n.address & n.mask) | ~n.mask;
        n.maxDatagram = InterfaceMtu(i->ifa_name);
        if (i->ifa_flags & IFF_LOOPBACK) loopback.push_back(n);
        else if (i->ifa_flags & IFF_BROADCAST) found.push_back(n);
    }
    ::freeifaddrs(list);
    found.insert(found.end(), loopback.begin(), loopback.end());
    return found;
}

int OpenDatagramSocket(std::uint32_t address, std::uint16_t port, bool broadcast, bool share,
                       DatagramSocket* out) {
    *out = kNoDatagramSocket;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return errno;
    const int on = 1;
    if ((share && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) ||
        (broadcast && ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)) {
        const int error = errno;
        ::close(s);
        return error;
    }
    const sockaddr_in a = MakeAddress(address, port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int error = errno;
        ::close(s);
        return error;
    }
    *out = s;
    return 0;
}

bool CloseDatagramSocket(DatagramSocket socket) {
    if (socket < 0) return false;
    SelectDatagramSocket(socket, 0, 0);
    return ::close(socket) == 0;
}

std::uint16_t GetDatagramSocketPort(DatagramSocket socket) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return ntohs(a.sin_port);
}

int SendDatagram(DatagramSocket socket, std::uint32_t address, std::uint16_t port, const void* data,
                 std::size_t length) {
    const sockaddr_in a = MakeAddress(address, port);
    const ssize_t sent =
        ::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (sent < 0) return errno;
    return std::size_t(sent) == length ? 0 : EMSGSIZE;
}

long ReceiveDatagram(DatagramSocket socket, void* buffer, std::size_t size, std::uint32_t* fromAddress,
                     std::uint16_t* fromPort) {
    auto it = Selections().find(socket);
    if (it != Selections().end()) it->second.pending = false;
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    // As the asynchronous select re-enables: more data waiting is announced again at once.
    if (it != Selections().end()) {
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
            NotifyReadable(reinterpret_cast<void*>(std::intptr_t(socket)));
    }
    if (got < 0) return -1;
    if (fromAddress) *fromAddress = ntohl(from.sin_addr.s_addr);
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return long(got);
}

bool SelectDatagramSocket(DatagramSocket socket, WindowHandle window, std::uint32_t message) {
    if (socket < 0) return false;
    if (window == 0) {
        RemoveQueueWaitSource(socket);
        Selections().erase(socket);
        return true;
    }
    if (!IsWindow(window)) return false;
    Selections()[socket] = Selection{window, message, false};
    return AddQueueWaitSource(socket, &NotifyReadable, reinterpret_cast<void*>(std::intptr_t(socket)));
}

void PollDatagramSockets() {
    std::vector<pollfd> polls;
    for (const auto& [socket, selection] : Selections())
        if (!selection.pending) polls.push_back(pollfd{socket, POLLIN, 0});
    if (polls.empty() || ::poll(polls.data(), polls.size(), 0) <= 0) return;
    for (const pollfd& p : polls)
        if (p.revents & (POLLIN | POLLERR)) NotifyReadable(reinterpret_cast<void*>(std::intptr_t(p.fd)));
}

Sha256Tag HmacSha256(const void* key, std::size_t keyLength, const void* data, std::size_t length) {
    Sha256Tag tag{};
    unsigned int size = 0;
    static const std::uint8_t kEmpty = 0;
    ::HMAC(EVP_sha256(), key ? key : &kEmpty, int(keyLength), static_cast<const unsigned char*>(data ? data : &kEmpty),
           length, tag.data(), &size);
    return tag;
}

bool TagsEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
    return CRYPTO_memcmp(a, b, length) == 0;
}

bool FillRandomBytes(void* out, std::size_t length) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (length > 0) {
        const ssize_t got = ::getrandom(p, length, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        length -= std::size_t(got);
    }
    return true;
}

}  // namespace sys
