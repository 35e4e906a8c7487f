// Real copies of the network layer, each in a process of its own, find each
// other over the loopback interface; one with another key is never heard.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "peer_fixture.h"

namespace {

using namespace peer_test;

std::size_t CompleteOthers() {
    NodeRecord book{};
    book.applicationCode = kProgramApplicationCode;
    book.secondId = 0xFFFFFFFFu;
    book.value12 = book.value120 = book.value122 = 0xFFFF;
    book.value14 = 0;
    book.addresses[0].kind = 0xFFFFFFFFu;
    std::int32_t count = 0;
    if (QueryNetNodes(&book, &count, nullptr) != kNetOk || count < 1) return 99;
    return std::size_t(count - 1);
}

// The copy's message loop in short: what arrives, and the 500 ms tick. It
// answers the most other copies it listed at once (they end at their own
// times and say goodbye).
int RunCopy(std::uint32_t ip, std::uint16_t port, const std::string& key, int delayMs, int runMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (!sys::SelectDisplay("headless")) return 90;
    sys::ResetWindowSystem();
    sys::UseManualClock(false);
    const sys::NetInterface network = Loopback(ip);
    SetNetInterfaceForTests(&network, port);
    SetNetworkKey(key);
    if (StartPeerNetwork(0) != 0) return 91;
    const auto start = std::chrono::steady_clock::now();
    auto nextTick = start;
    int most = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(runMs)) {
        PumpSocketNotifications();
        if (std::chrono::steady_clock::now() >= nextTick) {
            RunNetTick();
            nextTick += std::chrono::milliseconds(kNetTimerMs);
            most = std::max(most, int(CompleteOthers()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    most = std::max(most, int(CompleteOthers()));
    StopPeerNetwork();
    return most;
}

pid_t StartCopy(std::uint32_t ip, std::uint16_t port, const std::string& key, int delayMs, int runMs) {
    const pid_t pid = fork();
    if (pid == 0) _exit(RunCopy(ip, port, key, delayMs, runMs));
    return pid;
}

int ExitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PeerCopies, CopiesWithTheKeyListEachOtherAndAStrangerNever) {
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const pid_t first = StartCopy(0x7F000002, port, kKey, 0, 4000);
    const pid_t second = StartCopy(0x7F000003, port, kKey, 500, 3500);
    const pid_t stranger = StartCopy(0x7F000004, port, "not the site's key", 200, 3800);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(stranger, 0);
    EXPECT_EQ(ExitOf(first), 1);
    EXPECT_EQ(ExitOf(second), 1);
    EXPECT_EQ(ExitOf(stranger), 0);
}

}  // namespace
