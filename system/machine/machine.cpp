#include "system/machine/machine.h"

#include <unistd.h>

#include <cstdio>

namespace sys {

std::uint64_t GetPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    // Some sandboxes hide the page count; the kernel's own summary still tells.
    std::FILE* info = std::fopen("/proc/meminfo", "r");
    if (info == nullptr) return 0;
    unsigned long long kilobytes = 0;
    char line[128];
    while (std::fgets(line, sizeof line, info) != nullptr)
        if (std::sscanf(line, "MemTotal: %llu kB", &kilobytes) == 1) break;
    std::fclose(info);
    return static_cast<std::uint64_t>(kilobytes) * 1024u;
}

}  // namespace sys
