#include <gtest/gtest.h>

#include <cstdio>

#include "system/machine/machine.h"

namespace {

// The figure agrees with the kernel's own summary to within a page, and is a
// plausible machine's memory rather than a page count or a kilobyte count.
TEST(Machine, PhysicalMemoryMatchesTheKernelSummary) {
    const std::uint64_t bytes = sys::GetPhysicalMemoryBytes();
    EXPECT_GT(bytes, 64ull << 20);
    std::FILE* info = std::fopen("/proc/meminfo", "r");
    if (info == nullptr) GTEST_SKIP() << "no /proc/meminfo";
    unsigned long long kilobytes = 0;
    char line[128];
    while (std::fgets(line, sizeof line, info) != nullptr)
        if (std::sscanf(line, "MemTotal: %llu kB", &kilobytes) == 1) break;
    std::fclose(info);
    ASSERT_GT(kilobytes, 0u);
    const double ratio = static_cast<double>(bytes) / (static_cast<double>(kilobytes) * 1024.0);
    EXPECT_GT(ratio, 0.99);
    EXPECT_LT(ratio, 1.01);
}

// The memory report: all physical memory as the page count gives it, and no
// more free than there is.
TEST(Machine, MemoryStatusAgreesWithThePhysicalMemory) {
    const sys::MemoryStatus status = sys::GetMemoryStatus();
    const double ratio = static_cast<double>(status.totalPhysical) / static_cast<double>(sys::GetPhysicalMemoryBytes());
    EXPECT_GT(ratio, 0.99);
    EXPECT_LT(ratio, 1.01);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}

}  // namespace
