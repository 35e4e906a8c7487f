#include "typography/exception_lists_upgrade.h"

#include <cstring>

#include "files/old_version_records.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kHyphenationType = MakeFourCharCode("HYPH");

// The file's lists of more than 4 bytes, one by one.
template <typename Visit>
bool ForEachList(Visit visit) {
    for (std::int16_t id = 100; id < 200; ++id) {
        Handle list = LoadResourceFromCurrentFile(kHyphenationType, id);
        if (list == kNoHandle || GetHandleSize(list) <= 4) continue;
        if (!visit(list)) return false;
    }
    return true;
}

bool Store(Handle list, const void* bytes, std::int32_t size) {
    if (!ResizeHandle(list, size)) return false;
    std::memcpy(DerefHandle(list), bytes, static_cast<std::size_t>(size));
    MarkResourceChanged(list);
    WriteResourceData(list);
    return GetResourceError() == kResourceOk;
}

}  // namespace

bool UpgradeHyphenationExceptions() {
    return ForEachList([](Handle list) {
        Handle copy = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) != 0) return false;
        const bool widened = WidenExceptionOffsets(&copy) == 0 && Store(list, DerefHandle(copy), GetHandleSize(copy));
        FreeHandle(copy);
        return widened;
    });
}

void ResetHyphenationExceptions() {
    static const std::uint8_t kEmpty[kEmptyExceptionTableSize] = {};
    ForEachList([](Handle list) {
        Store(list, kEmpty, sizeof kEmpty);
        return true;
    });
}
