#include "print/print_document.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/printer_access.h"

namespace {
constexpr std::int32_t kSpoolerOutOfDisk = -4;
constexpr std::int32_t kSpoolerOutOfMemory = -5;
constexpr std::int32_t kSpoolerNotReported = 0x4000;
}  // namespace

bool IsNonDevicePort(const char* portName) {
    if (!portName) return true;
    std::string head;
    for (int i = 0; i < 4 && portName[i]; ++i) head += char(std::toupper(static_cast<unsigned char>(portName[i])));
    if (head == "FILE") return true;
    if (head.size() == 4 && head.compare(0, 3, "LPT") == 0 && head[3] >= '1' && head[3] <= '3') return false;
    if (head.size() == 4 && head.compare(0, 3, "COM") == 0 && head[3] >= '1' && head[3] <= '4') return false;
    if (head.compare(0, 3, "EPT") == 0 || head.compare(0, 3, "PRN") == 0) return false;
    return true;
}

void SetPrintErrorFromGdi(std::int32_t result) {
    if (result >= 0) return;
    // The not-reported bit is set on the magnitude of the negative code.
    const std::int32_t code = -((-result) & ~kSpoolerNotReported);
    if (code == kSpoolerOutOfMemory) SetPrintError(-108);
    else if (code == kSpoolerOutOfDisk) SetPrintError(-34);
    else SetPrintError(-27);
}
