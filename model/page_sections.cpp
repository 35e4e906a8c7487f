#include "model/page_sections.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/tagged_data.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"
#include "platform/memory.h"
#include "ui/palette.h"

static_assert(kBookNumberingTag == MakeTag("VZSS"));
static_assert(kOpenChapterTag == MakeTag("VZBO"));

bool SetSection(std::int32_t page, std::int32_t start, std::int16_t format, const char* prefix) {
    // A start whose magnitude has no 32-bit value is no section number.
    if (start == INT32_MIN) return false;
    const bool byBook = start < 0;
    if (byBook) start = -start;
    const std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    if (page < 1 || page > GetLastPageNumber() || start > 9999 || format < 0 || format > 5 || prefixLength > 4 ||
        (start != 0 && format == 0))
        return false;
    PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(page), true);
    if (!entry) return false;
    char padded[4] = {};
    std::memcpy(padded, prefix ? prefix : "", prefixLength);
    if (byBook) {
        const Handle mark = AllocateHandleClear(8);
        if (mark == kNoHandle) return false;
        auto* bytes = DerefHandleAs<std::uint8_t>(mark);
        std::memcpy(bytes, padded, 4);
        const auto number = static_cast<std::uint16_t>(start);
        std::memcpy(bytes + 4, &number, 2);
        bytes[6] = static_cast<std::uint8_t>(format);
        SetTaggedData(0, kTaggedDocument, kBookNumberingTag, mark);
        FreeHandle(mark);
        entry = FindPageEntry(static_cast<std::int16_t>(page), true);
        if (!entry) return false;
    }
    const bool authorsOwn = entry->numberFormat > 0 && !(entry->pageFlags & kPageBookChapterStart);
    if (!byBook || !authorsOwn) {
        entry->sectionNumber = static_cast<std::uint16_t>(start);
        entry->numberFormat = static_cast<std::int8_t>(format);
        entry->pageFlags = static_cast<std::uint16_t>(byBook ? entry->pageFlags | kPageBookChapterStart
                                                             : entry->pageFlags & ~kPageBookChapterStart);
        std::memcpy(entry->sectionPrefix, padded, 4);
    }
    MarkDocumentModified();
    QueueUpdateBroadcast(4);
    RenumberPages();
    ReflowPagesIntoSpreads();
    RequestReflowOfAllSpreads();
    ResetViewOrigin();
    ViewUpdatePageField(0);
    return true;
}
