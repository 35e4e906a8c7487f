#include "files/books/book_lists.h"

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "typography/list_building.h"
#include "typography/lists_palette.h"

namespace {

bool ValidChapter(BookRecord* book, std::int32_t chapter) {
    return book && chapter >= 0 && chapter < static_cast<std::int32_t>(book->chapters.size());
}

// A chapter found elsewhere, or found changed, changes the book: saved at once.
void SaveIfChanged(BookRecord* book) {
    if (book->flags & kBookChanged) SaveBook(book);
}

std::vector<BookRecord*> Books() { return OpenBooks(); }
std::string BookName(BookRecord* book) { return ChapterFileName(book->path.c_str()); }
Handle Definitions(BookRecord* book) { return book->listDefinitions; }
BookListEntries* Entries(BookRecord* book) { return &book->listEntries; }
std::int32_t ChapterCount(BookRecord* book) { return static_cast<std::int32_t>(book->chapters.size()); }
std::string ChapterName(BookRecord* book, std::int32_t chapter) {
    return ValidChapter(book, chapter) ? ChapterFileName(book->chapters[static_cast<std::size_t>(chapter)].path)
                                       : std::string();
}

}  // namespace

std::int16_t OpenChapterForLists(BookRecord* book, std::int32_t chapter, bool collecting, std::int16_t* openedSlot) {
    *openedSlot = -1;
    if (!ValidChapter(book, chapter)) return kMessageChapterCannotOpen;
    const std::string path = book->chapters[static_cast<std::size_t>(chapter)].path;
    const bool openBefore = FindDocumentSlotByPath(path) >= 0;
    bool wasOpen = false;
    if (collecting) {
        // Hidden and quiet; only its numbering computed, the book's record
        // of it left as it was.
        const std::int16_t result = OpenChapter(book, chapter, kChapterOpenFlagsQuiet, 2, false, &wasOpen, true, false);
        if (result == 0 && !wasOpen && !openBefore) *openedSlot = CurrentDocumentSlot;
        SaveIfChanged(book);
        return result;
    }
    const std::int16_t result = OpenChapter(book, chapter, 0, 1, false, &wasOpen, true, false);
    if (result == 0 && !wasOpen) {
        const BookPaletteHooks& hooks = GetBookPaletteHooks();
        if (hooks.redrawRow) hooks.redrawRow(book, chapter);
        NotifyBookPeers(kBookChapterOpened, book, chapter, 0, 0, 0);
    }
    SaveIfChanged(book);
    return result;
}

void CloseCollectedChapter(std::int16_t slot) {
    if (slot < 0 || !IsDocumentSlotInUse(slot)) return;
    // Nothing of the user's is in it: it closes without a question.
    if (DocumentRecord* document = GetDocumentRecord(slot)) document->changeFlags = 0;
    const BookPaletteHooks& hooks = GetBookPaletteHooks();
    if (!hooks.closeDocumentWindow) return;
    const bool suppressed = BookHooksSuppressed();
    SetBookHooksSuppressed(true);
    hooks.closeDocumentWindow(slot, 2);
    SetBookHooksSuppressed(suppressed);
}

void InstallBookLists() {
    ListsBookHooks lists;
    lists.openBooks = &Books;
    lists.bookName = &BookName;
    lists.listDefinitions = &Definitions;
    lists.listEntries = &Entries;
    lists.chapterCount = &ChapterCount;
    lists.chapterName = &ChapterName;
    lists.openChapter = &OpenChapterForLists;
    lists.closeCollectedChapter = &CloseCollectedChapter;
    SetListsBookHooks(lists);
    BookListsPaletteHooks palette;
    palette.bookOpened = &ListsPaletteBookOpened;
    palette.bookClosed = &ListsPaletteBookClosed;
    SetBookListsPaletteHooks(palette);
}
