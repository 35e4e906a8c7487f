// Reads arbitrary bytes as a discovery packet of the peer network, as the
// copy's own discovery socket would hand them on, into a node table that
// holds the own node.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/network/net_protocol.h"
#include "files/network/net_sockets.h"
#include "files/network/node_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NodeRecord own;
    own.applicationCode = kProgramApplicationCode;
    own.addresses[0] = MakeNetAddress(0x0A000001, 0xFFFFFF00, 4000);
    RegisterOwnNode(own);
    NetPacket packet;
    // The source is the node the packet claims, so that the reactions run.
    NodeAddress source = MakeNetAddress(0x0A000002, 0xFFFFFF00, 34278);
    if (ParseNetPacket(data, std::int32_t(size), &packet)) std::memcpy(source.Node(), packet.sender.Node(), 6);
    HandleNetPacket(data, std::int32_t(size), source);
    HandleNetPacket(data, std::int32_t(size), source);
    NetMaintenance();
    ShutdownNodeTable();
    return 0;
}
