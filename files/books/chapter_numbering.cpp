#include "files/books/chapter_numbering.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/master_page_view.h"
#include "model/page_sections.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/tagged_data.h"
#include "text/special_text.h"

namespace {

// The document shown with its pages for a while: its master view switched
// off, made current, and both put back at the end.
class PagesOfDocument {
public:
    explicit PagesOfDocument(std::int16_t slot) : previous_(CurrentDocumentSlot) {
        if (slot >= 0 && slot != CurrentDocumentSlot) SetCurrentDocument(slot);
        if (CurrentDocument && CurrentDocument->masterView != 0) {
            master_ = CurrentDocument->masterView;
            RequestMasterPageView(0, false);
        }
        slot_ = CurrentDocumentSlot;
    }
    ~PagesOfDocument() {
        if (master_ != 0 && CurrentDocumentSlot == slot_) RequestMasterPageView(master_, false);
        if (previous_ != CurrentDocumentSlot && previous_ >= 0) SetCurrentDocument(previous_);
    }
    PagesOfDocument(const PagesOfDocument&) = delete;
    PagesOfDocument& operator=(const PagesOfDocument&) = delete;

private:
    std::int16_t previous_;
    std::int16_t slot_ = -1;
    std::int16_t master_ = 0;
};

bool SameInfo(const PageNumberInfo& a, const PageNumberInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::int16_t ChapterDocumentSlot(const ChapterRecord& record) {
    const std::uint32_t document = record.document;
    return document == 0 ? -1 : static_cast<std::int16_t>(document - 1);
}

void SetChapterDocument(ChapterRecord* record, std::int16_t slot) {
    record->document = slot < 0 ? 0u : static_cast<std::uint32_t>(slot) + 1;
}

bool IsChapterOpenHere(const ChapterRecord& record) {
    return record.status == kChapterOpen && ChapterDocumentSlot(record) >= 0 &&
           IsDocumentSlotInUse(ChapterDocumentSlot(record));
}

void GetPageNumberInfo(std::int32_t page, PageNumberInfo* out) {
    std::memset(out, 0, sizeof *out);
    const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(page), false);
    if (!entry) return;
    std::memcpy(out->prefix, entry->sectionPrefix, 4);
    out->number = entry->sectionNumber;
    out->style = entry->numberFormat;
    out->flags = (entry->pageFlags & kPageBookChapterStart) ? kPageInfoBookStart : 0;
}

bool UpdateChapterFromDocument(ChapterRecord* record) {
    if (!CurrentDocument) return false;
    PagesOfDocument pages(CurrentDocumentSlot);
    bool changed = false;
    const auto count = static_cast<std::uint16_t>(GetLastPageNumber());
    const std::uint16_t facing = IsFacingDocument() ? 1 : 0;
    if (record->pageCount != count || record->facingPages != facing) changed = true;
    record->pageCount = count;
    record->facingPages = facing;

    std::vector<std::uint8_t> starts;
    PageNumberInfo info{};
    for (std::int32_t page = 1; page <= count; ++page) {
        GetPageNumberInfo(page, &info);
        const bool ownStart = info.style >= 1 && !(info.flags & kPageInfoBookStart);
        if (page == 1 && !SameInfo(info, record->firstPage)) {
            record->firstPage = info;
            record->sectionBits = static_cast<std::uint16_t>(ownStart ? record->sectionBits | kSectionOwnStart
                                                                      : record->sectionBits & ~kSectionOwnStart);
            changed = true;
        }
        if (ownStart) {
            const auto index = static_cast<std::uint16_t>(page);
            const std::size_t at = starts.size();
            starts.resize(at + kSectionStartEntrySize);
            std::memcpy(starts.data() + at, &index, 2);
            std::memcpy(starts.data() + at + 2, &info, sizeof info);
        }
    }
    if (count > 0 && !SameInfo(info, record->lastPage)) {
        record->lastPage = info;
        changed = true;
    }
    const bool further = !starts.empty();
    if (further != ((record->sectionBits & kSectionFurtherStarts) != 0)) changed = true;
    record->sectionBits = static_cast<std::uint16_t>(further ? record->sectionBits | kSectionFurtherStarts
                                                             : record->sectionBits & ~kSectionFurtherStarts);

    const Handle old = ChapterSectionStarts(*record);
    const std::int32_t oldSize = old == kNoHandle ? 0 : GetHandleSize(old);
    const bool same = static_cast<std::int32_t>(starts.size()) == oldSize &&
                      (oldSize == 0 || std::memcmp(DerefHandle(old), starts.data(), starts.size()) == 0);
    if (!same) {
        Handle fresh = kNoHandle;
        if (!starts.empty()) {
            fresh = AllocateHandle(static_cast<std::int32_t>(starts.size()));
            if (fresh == kNoHandle) return changed;  // the old list stays
            std::memcpy(DerefHandle(fresh), starts.data(), starts.size());
        }
        if (old != kNoHandle) FreeHandle(old);
        record->sectionStarts = fresh;
        changed = true;
    }
    return changed;
}

void ComputeChapterNumbering(const BookRecord& book, std::int32_t row, ChapterRecord* record) {
    PageNumberInfo previous{};
    previous.style = 1;
    if (row > 0 && row - 1 < static_cast<std::int32_t>(book.chapters.size())) previous = book.chapters[row - 1].lastPage;
    if (!(record->sectionBits & kSectionOwnStart)) {
        PageNumberInfo first = previous;
        first.number = static_cast<std::uint16_t>(previous.number + 1);
        if (row > 0 && record->facingPages && first.number % 2 == 0) first.number++;
        record->firstPage = first;
    }
    if (!(record->sectionBits & kSectionFurtherStarts)) {
        PageNumberInfo last = record->firstPage;
        last.number = static_cast<std::uint16_t>(record->firstPage.number + record->pageCount - 1);
        record->lastPage = last;
    }
}

bool ApplyNumberingToChapter(ChapterRecord* record) {
    if (!IsChapterOpenHere(*record)) return false;
    PagesOfDocument pages(ChapterDocumentSlot(*record));
    PageNumberInfo page1{};
    GetPageNumberInfo(1, &page1);
    const std::int8_t style = record->firstPage.style;
    record->firstPage.style = static_cast<std::int8_t>(std::abs(style));
    bool write = page1.style <= 0;
    if (!write && (page1.flags & kPageInfoBookStart)) write = std::memcmp(&page1, &record->firstPage, 7) != 0;
    bool wrote = false;
    if (write && record->firstPage.number > 0) {
        char prefix[5] = {};
        std::memcpy(prefix, record->firstPage.prefix, 4);
        wrote = SetSection(1, -static_cast<std::int32_t>(record->firstPage.number), record->firstPage.style, prefix);
        if (wrote) record->firstPage.flags |= kPageInfoBookStart;
    }
    record->firstPage.style = style;
    return wrote;
}

std::int16_t RenumberChapter(const BookRecord& book, ChapterRecord* record, std::int32_t row) {
    ComputeChapterNumbering(book, row, record);
    // The committed copy: counts and infos whole, of the section word only bits 0 and 1.
    std::memcpy(record->committed, record, 28);
    std::uint16_t word = 0;
    std::memcpy(&word, record->committed + 28, 2);
    word = static_cast<std::uint16_t>((word & ~3u) | (record->sectionBits & 3u));
    std::memcpy(record->committed + 28, &word, 2);
    if (IsChapterOpenHere(*record)) {
        PagesOfDocument pages(ChapterDocumentSlot(*record));
        const Handle mark = AllocateHandle(4);
        if (mark != kNoHandle) {
            std::memcpy(DerefHandle(mark), "VZBO", 4);
            SetTaggedData(0, kTaggedDocument, kOpenChapterTag, mark);
            FreeHandle(mark);
        }
    }
    if (ApplyNumberingToChapter(record)) {
        std::uint16_t flags = 0;
        std::memcpy(&flags, record->committed + 4 + 8, 2);
        flags |= kPageInfoBookStart;
        std::memcpy(record->committed + 4 + 8, &flags, 2);
    }
    return 0;
}

void RenumberChaptersFrom(BookRecord* book, std::int32_t from) {
    for (std::int32_t row = std::max(0, from); row < static_cast<std::int32_t>(book->chapters.size()); ++row)
        RenumberChapter(*book, &book->chapters[static_cast<std::size_t>(row)], row);
}

std::string ChapterPagesText(const ChapterRecord& record) {
    auto number = [](const PageNumberInfo& info) {
        char prefix[5] = {};
        std::memcpy(prefix, info.prefix, 4);
        return std::string(FormatPageNumber(prefix, info.number, info.style));
    };
    std::string text = number(record.firstPage);
    if (record.sectionBits & kSectionOwnStart) text += '*';
    if (record.pageCount >= 2) {
        text += '-' + number(record.lastPage);
        if (record.sectionBits & kSectionFurtherStarts) text += '*';
    }
    return text;
}
