// Reads arbitrary bytes as the module list of a peer: a node of the first
// entry's address waits for it, incomplete, beside the own node.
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
    if (NodeRecord* node = GetNodeSlot(AllocNodeSlot(false))) {
        if (size >= 22) {
            std::memcpy(&node->addresses[0].kind, data + 4, 4);
            std::memcpy(node->addresses[0].data, data + 8, 14);
        }
        AssignNodeId(node, false);
    }
    HandleModuleList(data, std::int32_t(size));
    std::int32_t count = 0;
    QueryNetServices(nullptr, &count, nullptr);
    QueryNetNodes(nullptr, &count, nullptr);
    ShutdownNodeTable();
    return 0;
}
