// Arbitrary bytes as a print style file, read into a list holding the
// default style: whatever it holds, the list stays whole (its count matches
// its size), keeps a single default, and every name and description name is
// terminated within its field; each imported style's description is built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "fuzz_support.h"
#include "print/print_records.h"
#include "print/print_styles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz::OpenProgramResources();
    (void)ready;
    static const std::string path = fuzz::ScratchPath("print-styles");
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    if (!fuzz::WriteFile(path, data, std::min<std::size_t>(size, 64 * 1024))) return 0;
    const Handle defaults = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
    if (defaults == kNoHandle) return 0;
    Handle list = AllocateHandle(GetHandleSize(defaults));
    if (list == kNoHandle) return 0;
    std::memcpy(DerefHandle(list), DerefHandle(defaults), static_cast<std::size_t>(GetHandleSize(defaults)));
    std::vector<std::int32_t> added;
    ReadPrintStyleFile(path.c_str(), list, &added);
    const std::int32_t count = CountPrintStyles(list);
    if (GetHandleSize(list) != kPrintStyleListHeaderSize + count * kPrintStyleRecordSize) std::abort();
    if (count != 1 + static_cast<std::int32_t>(added.size())) std::abort();
    for (std::int32_t i = 0; i < count; i++) {
        const PrintStyleRecord& record = *GetPrintStyle(list, i);
        if (i > 0 && ((record.settings.firstWord & kPrintStyleDefault) || record.styleFlags != 0)) std::abort();
        if (strnlen(record.name, sizeof record.name) >= sizeof record.name) std::abort();
        if (strnlen(record.settings.descriptionName, 80) >= 80 || strnlen(record.settings.descriptionFile, 80) >= 80)
            std::abort();
    }
    for (std::int32_t index : added) DescribePrintStyle(list, index);
    FreeHandle(list);
    return 0;
}
