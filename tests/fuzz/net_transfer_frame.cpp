// Reads arbitrary bytes as frames of the peer network's module message
// transfer: each input is cut into frames at the lengths its first bytes
// give, all from one sender, as a fragmented message would come.
#include <cstddef>
#include <cstdint>

#include "files/network/module_transfer.h"
#include "files/network/net_sockets.h"

namespace {

void Sink(std::int32_t, const std::uint8_t* data, std::int32_t size) {
    volatile std::uint8_t last = 0;
    if (size > 0) last = data[size - 1];
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterModuleMessageHandler(0x54455354, &Sink);
    const NodeAddress source = MakeNetAddress(0x0A000002, 0xFFFFFF00, 5000);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at] | data[at + 1] << 8) % 1500;
        at += 2;
        const std::size_t n = length < size - at ? length : size - at;
        HandleTransferFrame(data + at, std::int32_t(n), source);
        at += n;
    }
    RetransmitModuleMessages();
    ResetModuleTransfer();
    return 0;
}
