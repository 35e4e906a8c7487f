// Facts about the machine the program runs on.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

// The machine's total physical memory in bytes; 0 when it cannot be told.
std::uint64_t GetPhysicalMemoryBytes();

}  // namespace sys

namespace sys {

// The processor as the system's information record gives it: architecture 0
// Intel (32-bit x86, and x86-64 as 32-bit programs see it), 1 MIPS, 2 Alpha,
// 3 PowerPC, 5 ARM, 12 ARM64, 0xFFFF unknown; for Intel the type 386, 486 or
// 586 (Pentium and every later processor). From the kernel's machine name.
struct ProcessorInfo {
    std::uint16_t architecture = 0xFFFF;
    std::uint32_t type = 0;
};
ProcessorInfo ProcessorInfoOfMachine(const char* machine);  // "x86_64", "i486", "aarch64"
ProcessorInfo GetProcessorInfo();

// The running kernel's version: major and minor of its release ("6.1.0-18").
struct KernelVersion {
    std::uint32_t major = 0, minor = 0;
};
KernelVersion KernelVersionOfRelease(const char* release);
KernelVersion GetKernelVersion();

// Memory in bytes: physical memory free for use, free swap (the page file)
// and all physical memory.
struct MemoryStatus {
    std::uint64_t availablePhysical = 0, availablePageFile = 0, totalPhysical = 0;
};
MemoryStatus GetMemoryStatus();

}  // namespace sys

namespace sys {

// The name the user logged in with and the machine's host name, as the
// system reports them; empty when they cannot be told.
std::string GetLoginUserName();
std::string GetComputerName();

}  // namespace sys
