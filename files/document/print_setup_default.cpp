// The print-setup record that replaces one too short to be read: the entry
// of PJOB 1 marked as the default (else its first), not yet chosen in a
// Print dialog and naming no printer.
#include <cstring>

#include "files/document/document_reading.h"
#include "platform/resource_manager.h"

namespace {
constexpr std::int32_t kPrintSetupSize = 372;
constexpr std::int32_t kJobEntrySize = 440;
}  // namespace

Handle DefaultPrintSetupRecord() {
    Handle setup = AllocateHandleClear(kPrintSetupSize);
    if (setup == kNoHandle) return kNoHandle;
    const Handle jobs = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
    const std::int32_t size = jobs != kNoHandle ? GetHandleSize(jobs) : 0;
    if (size < 4) return setup;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(jobs);
    std::uint16_t count;
    std::memcpy(&count, bytes + 2, 2);
    std::int32_t chosen = -1;
    for (std::int32_t e = 0; e < count && 4 + (e + 1) * kJobEntrySize <= size; e++) {
        if (chosen < 0) chosen = e;
        if (bytes[4 + e * kJobEntrySize + 5] & 0x04) {
            chosen = e;
            break;
        }
    }
    if (chosen < 0) return setup;
    auto* copy = DerefHandleAs<std::uint8_t>(setup);
    std::memcpy(copy, DerefHandleAs<const std::uint8_t>(jobs) + 4 + chosen * kJobEntrySize + 4, kPrintSetupSize);
    copy[1] = static_cast<std::uint8_t>(copy[1] & ~0x04);
    const std::uint16_t noPrinter = 0xFFFF;
    std::memcpy(copy + 4, &noPrinter, 2);
    return setup;
}
