#include "system/machine/machine.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

ProcessorInfo ProcessorInfoOfMachine(const char* machine) {
    ProcessorInfo info;
    const std::string m = machine ? machine : "";
    if (m == "i386") info = {0, 386};
    else if (m == "i486") info = {0, 486};
    else if (m == "i586" || m == "i686" || m == "x86_64" || m == "amd64") info = {0, 586};
    else if (m.rfind("mips", 0) == 0) info.architecture = 1;
    else if (m.rfind("alpha", 0) == 0) info.architecture = 2;
    else if (m.rfind("ppc", 0) == 0 || m.rfind("powerpc", 0) == 0) info.architecture = 3;
    else if (m == "aarch64" || m == "arm64") info.architecture = 12;
    else if (m.rfind("arm", 0) == 0) info.architecture = 5;
    return info;
}

ProcessorInfo GetProcessorInfo() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return ProcessorInfoOfMachine(names.machine);
}

KernelVersion KernelVersionOfRelease(const char* release) {
    KernelVersion version;
    unsigned major = 0, minor = 0;
    if (release && std::sscanf(release, "%u.%u", &major, &minor) >= 1) version = {major, minor};
    return version;
}

KernelVersion GetKernelVersion() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return KernelVersionOfRelease(names.release);
}

MemoryStatus GetMemoryStatus() {
    MemoryStatus status;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return status;
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status.availablePhysical = (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * unit;
    status.availablePageFile = static_cast<std::uint64_t>(info.freeswap) * unit;
    status.totalPhysical = static_cast<std::uint64_t>(info.totalram) * unit;
    return status;
}

}  // namespace sys

namespace sys {

std::string GetLoginUserName() {
    // The login name, not the environment's claim, as the platform's call reports it.
    char buffer[256];
    if (::getlogin_r(buffer, sizeof buffer) == 0) return buffer;
    if (const struct passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name ? entry->pw_name : "";
    return {};
}

std::string GetComputerName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

}  // namespace sys
