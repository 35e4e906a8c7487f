// The print-setup record that replaces one too short to be read: the print
// style of PJOB 1 marked as the default (else its first), following no
// style and naming no printer.
#include <cstring>

#include "files/document/document_reading.h"
#include "model/print_style_records.h"
#include "platform/resource_manager.h"

Handle DefaultPrintSetupRecord() {
    Handle setup = AllocateHandleClear(static_cast<std::int32_t>(sizeof(PrintStyleSettings)));
    if (setup == kNoHandle) return kNoHandle;
    const Handle jobs = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
    const auto* list = jobs != kNoHandle ? DerefHandleAs<const PrintStyleList>(jobs) : nullptr;
    const std::int32_t count = PrintStyleCount(list, jobs != kNoHandle ? GetHandleSize(jobs) : 0);
    if (count == 0) return setup;
    std::int32_t chosen = 0;
    for (std::int32_t e = 0; e < count; e++) {
        if (PrintStyleAt(list, e)->settings.firstWord & kPrintStyleDefault) {
            chosen = e;
            break;
        }
    }
    PrintStyleSettings block = PrintStyleAt(list, chosen)->settings;
    block.firstWord = static_cast<std::uint16_t>(block.firstWord & ~kPrintStyleDefault);
    block.styleIndex = kNoPrintStyle;
    std::memcpy(DerefHandle(setup), &block, sizeof block);
    return setup;
}
