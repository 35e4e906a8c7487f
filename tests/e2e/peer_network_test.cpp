// Three real program processes, each in a network namespace of its own on
// one bridge: the two that hold the site's network key list each other as
// copies of the program; the one with another key is never listed and
// lists nobody. Needs the rights to make namespaces; skipped without them.
#include <gtest/gtest.h>

#include <string>

#include "net_namespaces.h"

namespace {

using e2e_net::Copy;
using e2e_net::NetNamespaces;

TEST(PeerNetworkProcesses, CopiesWithTheKeyListEachOtherAndAStrangerNever) {
    NetNamespaces net;
    if (!net.Make({{"10.77.0.1", "the site's key"}, {"10.77.0.2", "the site's key"}, {"10.77.0.3", "another site's key"}}))
        GTEST_SKIP() << "network namespaces cannot be made here";
    std::vector<Copy>& copies = net.copies;
    // The first copy runs before the others announce themselves (copies
    // that start at the same moment only meet at the first keep-alive).
    ASSERT_TRUE(net.Spawn(copies[0], {{"VENNAR_E2E_NET_SECONDS", "12"}}));
    ASSERT_NE(NetNamespaces::ReadUntil(copies[0], "own: vennar"), std::string::npos);
    ASSERT_TRUE(net.Spawn(copies[1], {{"VENNAR_E2E_NET_SECONDS", "8"}}));
    ASSERT_TRUE(net.Spawn(copies[2], {{"VENNAR_E2E_NET_SECONDS", "8"}}));
    for (Copy& c : copies) EXPECT_EQ(NetNamespaces::Wait(c), 0) << c.space;
    for (int i : {0, 1}) {
        EXPECT_NE(copies[i].printed.find("network: on, peers: 1\n"), std::string::npos) << copies[i].printed;
        EXPECT_EQ(copies[i].printed.find("peers: 2"), std::string::npos) << copies[i].printed;
    }
    EXPECT_EQ(copies[2].printed, "own: vennar\nnetwork: on, peers: 0\n");
}

}  // namespace
