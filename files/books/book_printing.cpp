#include "files/books/book_printing.h"

#include <cstring>

#include "colour/print_settings.h"
#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "ui/pending_error.h"

namespace {

struct BookPrinting {
    BookRecord* book = nullptr;
    bool eachWithDialog = false;
    bool inProgress = false;
    Handle firstCopy = kNoHandle;     // the first chapter's print record
    std::int16_t slot = -1;           // the chapter document being printed
    Handle ownRecord = kNoHandle;     // its own print record while a copy stands in
    bool replaced = false;
};
BookPrinting gState;
BookPrintHooks gHooks;

constexpr std::int32_t kRangeFirstOffset = 22;
constexpr std::int32_t kRangeLastOffset = 24;

void Redraw(std::int32_t row) {
    if (GetBookPaletteHooks().redrawRow) GetBookPaletteHooks().redrawRow(gState.book, row);
}

void SetBookJobFlag(bool on) {
    if (PrintSettingsRecord* settings = PrintSettings())
        settings->jobOptions = on ? settings->jobOptions | kOptionBookChapter : settings->jobOptions & ~kOptionBookChapter;
}

Handle Duplicate(Handle handle) {
    if (handle == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(handle), &copy, GetHandleSize(handle)) != 0) return kNoHandle;
    return copy;
}

// The chapter just printed gets its own print record back.
void RestoreOwnRecord() {
    if (!gState.replaced) return;
    if (DocumentRecord* document = GetDocumentRecord(gState.slot); document && document->self) {
        if (document->printHandle != kNoHandle && document->printHandle != gState.ownRecord)
            FreeHandle(document->printHandle);
        document->printHandle = gState.ownRecord;
    }
    gState.replaced = false;
    gState.ownRecord = kNoHandle;
}

void CloseIfOpenedForPrinting(ChapterRecord& record) {
    if (!(record.flags & kChapterTransient)) {
        const std::int16_t slot = ChapterDocumentSlot(record);
        if (slot >= 0 && IsDocumentSlotInUse(slot) && GetBookPaletteHooks().closeDocumentWindow) {
            SetBookHooksSuppressed(true);
            GetBookPaletteHooks().closeDocumentWindow(slot, 2);
            SetBookHooksSuppressed(false);
        }
        if (!IsDocumentSlotInUse(slot)) {
            record.status = kChapterAvailable;
            SetChapterDocument(&record, -1);
        }
    } else {
        record.flags &= static_cast<std::uint16_t>(~kChapterTransient);
    }
}

void Finish(bool report) {
    gState.inProgress = false;
    SetBookJobFlag(false);
    DisposeHandleAndClear(&gState.firstCopy);
    BookRecord* book = gState.book;
    std::int32_t failed = 0;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) {
        ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
        if (record.flags & kChapterPrinting) {
            record.flags &= static_cast<std::uint16_t>(~kChapterPrinting);
            CloseIfOpenedForPrinting(record);
            Redraw(row);
        }
        if (record.flags & kChapterFailed) {
            record.flags &= static_cast<std::uint16_t>(~kChapterFailed);
            ++failed;
            Redraw(row);
            if (report && GetBookPaletteHooks().addToSelection) GetBookPaletteHooks().addToSelection(book, row);
        }
    }
    gState = BookPrinting{};
    if (report && failed > 0) AlertErrorCode(failed == 1 ? kMessageChapterNotPrinted : kMessageChaptersNotPrinted);
}

}  // namespace

void SetBookPrintHooks(const BookPrintHooks& hooks) { gHooks = hooks; }
bool IsBookPrinting() { return gState.book != nullptr; }

void PrintBookChapters(BookRecord* book, bool eachWithDialog) {
    if (gState.book || book->chapters.empty()) return;
    std::vector<std::int32_t> rows;
    if (GetBookPaletteHooks().selectedRows) rows = GetBookPaletteHooks().selectedRows(book);
    if (rows.empty())
        for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) rows.push_back(row);
    gState = BookPrinting{};
    gState.book = book;
    gState.eachWithDialog = eachWithDialog;
    for (const std::int32_t row : rows) {
        if (row < 0 || row >= static_cast<std::int32_t>(book->chapters.size())) continue;
        book->chapters[static_cast<std::size_t>(row)].flags |= kChapterPrinting;
        Redraw(row);
    }
    ContinueBookPrinting(0);
}

bool OpenNextChapterToPrint(bool first) {
    BookRecord* book = gState.book;
    auto& rows = book->chapters;
    std::size_t from = 0;
    if (!first) {
        for (; from < rows.size(); ++from)
            if (rows[from].flags & kChapterPrinting) break;
        if (from < rows.size()) {
            RestoreOwnRecord();
            CloseIfOpenedForPrinting(rows[from]);
            rows[from].flags &= static_cast<std::uint16_t>(~kChapterPrinting);
            Redraw(static_cast<std::int32_t>(from));
            ++from;
        }
    }
    for (std::size_t row = first ? 0 : from; row < rows.size(); ++row) {
        if (!(rows[row].flags & kChapterPrinting)) continue;
        bool wasOpen = false;
        const std::int16_t result =
            OpenChapter(book, static_cast<std::int32_t>(row), kChapterOpenFlagsQuiet, 1, false, &wasOpen, true, false);
        ChapterRecord& record = rows[row];
        if (result == 0 && ChapterDocumentSlot(record) >= 0) {
            record.flags = static_cast<std::uint16_t>(wasOpen ? record.flags | kChapterTransient
                                                              : record.flags & ~kChapterTransient);
            Redraw(static_cast<std::int32_t>(row));
            gState.slot = ChapterDocumentSlot(record);
            return true;
        }
        record.flags = static_cast<std::uint16_t>((record.flags & ~kChapterPrinting) | kChapterFailed);
        Redraw(static_cast<std::int32_t>(row));
    }
    return false;
}

void ContinueBookPrinting(std::int16_t finished) {
    if (!gState.book) return;
    if (finished == 1) {
        RestoreOwnRecord();
        Finish(false);
        return;
    }
    const bool first = !gState.inProgress;
    gState.inProgress = true;
    SetBookJobFlag(true);
    if (!OpenNextChapterToPrint(first)) {
        Finish(true);
        return;
    }
    SetCurrentDocument(gState.slot);
    DocumentRecord* document = CurrentDocument;
    if (!first && !gState.eachWithDialog && gState.firstCopy != kNoHandle && document) {
        // The first chapter's settings, for all pages.
        const Handle copy = Duplicate(gState.firstCopy);
        if (copy != kNoHandle && GetHandleSize(copy) >= kRangeLastOffset + 2) {
            const std::int16_t firstPage = 1, lastPage = 9999;
            std::memcpy(DerefHandleAs<std::uint8_t>(copy) + kRangeFirstOffset, &firstPage, 2);
            std::memcpy(DerefHandleAs<std::uint8_t>(copy) + kRangeLastOffset, &lastPage, 2);
            gState.ownRecord = document->printHandle;
            document->printHandle = copy;
            gState.replaced = true;
        } else if (copy != kNoHandle) {
            FreeHandle(copy);
        }
    }
    const bool withDialog = first || gState.eachWithDialog;
    const bool ran = gHooks.runPrintCommand && gHooks.runPrintCommand(withDialog);
    if (!gState.book) return;  // the job's end finished book printing
    const std::int16_t word = gHooks.continuationWord ? *gHooks.continuationWord() : 0;
    if (first && !gState.eachWithDialog && ran && word > 0 && CurrentDocument)
        gState.firstCopy = Duplicate(CurrentDocument->printHandle);
    if (!ran) ContinueBookPrinting(1);
}
