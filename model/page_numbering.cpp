#include "model/page_numbering.h"

#include <cstdio>
#include <cstring>

#include "model/document.h"
#include "model/spread.h"
#include "text/special_text.h"

void RenumberPages() { RenumberPagesFrom(0); }

void RenumberPagesFrom(std::int32_t listIndex) {
    if (!CurrentDocument) return;
    const std::int32_t masters = CurrentDocument->settings.masterSpreadCount;
    std::int32_t absolute = 1;
    std::int32_t section = 0;
    char prefix[4] = {0, 0, 0, 0};
    std::int8_t format = -1;
    const std::int32_t count = CountSpreadListEntries();
    std::int32_t k = 0;
    // The walk takes up where the spread before listIndex left it: its
    // next page number, and the section state its last page holds (a
    // section start keeps its format negated, the pages after it copy it).
    SpreadRecord* before = listIndex > masters && listIndex <= count ? GetSpreadListEntry(listIndex - 1) : nullptr;
    const std::int32_t beforePages = before ? CountSpreadPages(before) : 0;
    if (beforePages > 0) {
        const PageEntry* last = GetPageEntry(before, beforePages - 1);
        absolute = before->firstPageNumber + beforePages;
        section = last->sectionNumber + 1;
        std::memcpy(prefix, last->sectionPrefix, 4);
        format = static_cast<std::int8_t>(last->numberFormat > 0 ? -last->numberFormat : last->numberFormat);
        k = listIndex;
    }
    for (; k < count; k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        if (!spread) continue;
        const auto number = static_cast<std::int16_t>(k + 1 - masters);
        if (number == 1) {
            PageEntry* first = GetPageEntry(spread, 0);
            if (!first || first->numberFormat <= 0) {
                section = 1;
                format = -1;
            }
            absolute = 1;
        }
        spread->spreadNumber = number;
        spread->firstPageNumber = static_cast<std::uint16_t>(absolute);
        const std::int32_t pages = CountSpreadPages(spread);
        absolute += pages;
        for (std::int32_t i = 0; i < pages; i++) {
            PageEntry* page = GetPageEntry(spread, i);
            const bool start = page->numberFormat > 0;
            if (!start) page->sectionNumber = static_cast<std::uint16_t>(section);
            section = page->sectionNumber + 1;
            if (start) {
                std::memcpy(prefix, page->sectionPrefix, 4);
                format = static_cast<std::int8_t>(-page->numberFormat);
            } else {
                std::memcpy(page->sectionPrefix, prefix, 4);
                page->numberFormat = format;
            }
        }
    }
    if (CurrentItem) CurrentDocument->currentSpread = GetItemSpreadIndex(CurrentItem);
}

void GetPageNumberText(std::int16_t pageNumber, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return;
    PageEntry* page = FindPageEntry(pageNumber, false);
    if (!page) *out = 0;
    else if (GetPageNumberDisplayFlag()) std::snprintf(out, outSize, "+%d", pageNumber);
    else std::snprintf(out, outSize, "%s", FormatPageNumber(page->sectionPrefix, page->sectionNumber, page->numberFormat));
}

std::string GetPageNumberText(std::int16_t pageNumber) {
    char text[64];
    GetPageNumberText(pageNumber, text, sizeof text);
    return text;
}

bool GetPageNumberDisplayFlag() { return CurrentDocument && CurrentDocument->pageNumberDisplay != 0; }
void SetPageNumberDisplayFlag(bool on) {
    if (CurrentDocument) CurrentDocument->pageNumberDisplay = on ? 1 : 0;
}
