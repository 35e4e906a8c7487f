#include "files/books/books.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "callbacks/callback_registry.h"
#include "files/books/book_messages.h"
#include "files/books/chapter_numbering.h"
#include "files/document/document_file.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "files/network/node_table.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_sections.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "platform/dates.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "ui/busy_cursor.h"
#include "ui/command_line_services.h"
#include "ui/file_dialogs.h"
#include "ui/pending_error.h"

namespace {

std::vector<BookRecord*> gBooks;
BookPaletteHooks gHooks;
BookListsPaletteHooks gListsHooks;
bool gHooksSuppressed = false;
bool gCreatingBook = false;

constexpr std::int32_t kCallbackBeforeSave = 55;
constexpr std::int32_t kCallbackAfterSave = 56;
constexpr std::int16_t kLocateTemplate = 170;
constexpr std::int16_t kAddChapterTemplate = 265;
constexpr std::int16_t kAlertQuestion = 513;
constexpr std::int16_t kFirstChapterFormat = 65;

// Strings of list 553.
enum BookString : std::int16_t {
    kTextAvailable = 1,
    kTextOpen,
    kTextUnknownUser,
    kTextMissing,
    kTextModified,
    kTextPrinting,
    kTextNewBook,
    kTextCreate,
    kTextAddNewChapter,
    kTextAdd,
    kTextLocateChapter,
};
std::string Text(std::int16_t index) { return GetIndexedString(kBookStrings, index); }

// The book code's own opening, saving and closing of chapter documents is
// not to be heard by its document hooks.
class HooksSuppressed {
public:
    explicit HooksSuppressed(bool on) : previous_(gHooksSuppressed) { gHooksSuppressed = previous_ || on; }
    ~HooksSuppressed() { gHooksSuppressed = previous_; }
    HooksSuppressed(const HooksSuppressed&) = delete;
    HooksSuppressed& operator=(const HooksSuppressed&) = delete;

private:
    bool previous_;
};


void Redraw(BookRecord* book, std::int32_t row) {
    if (gHooks.redrawRow) gHooks.redrawRow(book, row);
}
void RowsChanged(BookRecord* book) {
    if (gHooks.rowsChanged) gHooks.rowsChanged(book);
}

std::string OwnUserName() {
    NodeRecord own;
    if (GetNodeInfo(0, &own) != 0) return std::string();
    own.userName[sizeof own.userName - 1] = 0;
    return own.userName;
}

void SetText(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

bool FileNamesEqual(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::uint32_t ModificationDate(const std::string& path) {
    std::uint32_t creation = 0, access = 0, modified = 0;
    std::int64_t size = 0;
    GetFileDates(0, kRootDirectoryId, path.c_str(), &creation, &access, &modified, &size);
    return modified;
}

// Opens and closes (unless kept) a path: 0, or the open's error (-49 when
// this program holds it open for writing: the reference is not ours).
FileError TryChapterPath(const std::string& path, bool keepOpen) {
    std::int16_t reference = 0;
    const FileError error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionDefault, &reference);
    if (error == kFileOk && !keepOpen) CloseFileReference(reference);
    return error;
}

bool IsBusy(FileError error) { return error == kErrorPermission || error == kErrorOpenForWriting; }

void SetDocumentMark(bool on) {
    if (!on) {
        SetTaggedData(0, kTaggedDocument, kOpenChapterTag, kNoHandle);
        return;
    }
    const Handle mark = AllocateHandle(4);
    if (mark == kNoHandle) return;
    std::memcpy(DerefHandle(mark), "VZBO", 4);
    SetTaggedData(0, kTaggedDocument, kOpenChapterTag, mark);
    FreeHandle(mark);
}

void CloseChapterWindow(std::int16_t slot, std::uint16_t code) {
    if (slot >= 0 && gHooks.closeDocumentWindow) gHooks.closeDocumentWindow(slot, code);
}

// The chapter registered as open here for a document slot.
bool FindChapterOfSlot(std::int16_t slot, BookRecord** book, std::int32_t* row) {
    for (BookRecord* b : gBooks)
        for (std::int32_t r = 0; r < static_cast<std::int32_t>(b->chapters.size()); ++r) {
            const ChapterRecord& record = b->chapters[static_cast<std::size_t>(r)];
            if (record.status == kChapterOpen && ChapterDocumentSlot(record) == slot) {
                *book = b;
                *row = r;
                return true;
            }
        }
    return false;
}

void ReleaseChapter(ChapterRecord* record) {
    record->status = kChapterAvailable;
    SetChapterDocument(record, -1);
    std::memset(record->userName, 0, sizeof record->userName);
}

// The Open dialog's reply for a chapter's file, as the document opener takes it.
FileDialogReply ChapterReply(const char* path) {
    FileDialogReply reply{};
    if (!FillFileDialogReply(&reply, path, nullptr)) std::strncpy(reply.path, path, sizeof reply.path - 1);
    reply.good = 1;
    reply.fileType = kFileTypeDocument;
    return reply;
}

std::int16_t AlertQuestion(std::int16_t icon, std::int16_t text) {
    SetAlertTextsFromList(0, text, 0, 0);
    return RunAlert(icon, kAlertQuestion, nullptr);
}

}  // namespace

void SetBookPaletteHooks(const BookPaletteHooks& hooks) { gHooks = hooks; }
void SetBookListsPaletteHooks(const BookListsPaletteHooks& hooks) { gListsHooks = hooks; }
const BookPaletteHooks& GetBookPaletteHooks() { return gHooks; }
bool BookHooksSuppressed() { return gHooksSuppressed; }
void SetBookHooksSuppressed(bool suppressed) { gHooksSuppressed = suppressed; }

// --- Open books ---------------------------------------------------------------------

const std::vector<BookRecord*>& OpenBooks() { return gBooks; }
std::int16_t CountOpenBooks() { return static_cast<std::int16_t>(gBooks.size()); }

BookRecord* FindOpenBook(const std::string& path) {
    for (BookRecord* book : gBooks)
        if (book->path == path) return book;
    return nullptr;
}

BookRecord* BookOfWindow(std::uint32_t window) {
    for (BookRecord* book : gBooks)
        if (book->window == window) return book;
    return nullptr;
}

std::int16_t OpenBook(const FileDialogReply& reply) {
    std::string path = reply.path;
    if (BookRecord* open = FindOpenBook(path)) {
        if (gHooks.activatePalette) gHooks.activatePalette(open);
        return 0;
    }
    std::int16_t reference = 0;
    const FileError opened = OpenBookFileWithRetry(&path, 0, &reference, 1, true);
    if (opened != kFileOk) {
        if (opened != kResultCancelled) AlertErrorCode(kMessageBookOpen);
        if (gBooks.empty()) FreeBufferedFiles();
        return opened == kResultCancelled ? kResultCancelled : kMessageBookOpen;
    }
    // The first open book makes the pool; the file just opened has a buffer of its own.
    if (gBooks.empty()) InitBufferPool(2);
    // The palette is made first; what follows can still end it.
    std::uint32_t window = 0;
    const bool made = !gHooks.createPalette || gHooks.createPalette(&window);
    auto endPalette = [&](std::int16_t shown) {
        if (window != 0 && gHooks.destroyPalette) gHooks.destroyPalette(window);
        if (reference != 0) CloseBufferedFile(reference);
        if (gBooks.empty()) FreeBufferedFiles();
        AlertErrorCode(shown);
    };
    if (!made) {
        endPalette(kMemoryFull);
        return kMemoryFull;
    }
    if (CountOpenBooks() >= kMaxOpenBooks) {
        SetMessageParams(107, 0, kMaxOpenBooks, 0, 0);
        endPalette(kMessageTooManyBooks);
        return kMessageTooManyBooks;
    }
    auto* book = new BookRecord;
    book->path = path;
    book->fileReference = reference;
    book->justCreated = gCreatingBook;
    const std::int16_t read = ReadBookFile(book);
    if (read != 0) {
        reference = book->fileReference;
        book->fileReference = 0;
        FreeBookContents(book);
        delete book;
        endPalette(read == kMemoryFull ? read : kMessageBookDamaged);
        return kMessageBookDamaged;
    }
    book->window = window;
    gBooks.push_back(book);
    if (!book->justCreated) NotifyBookPeers(kBookOpened, book, 0, 0, 0, 0);
    FillChapterList(book, book->fileReference);
    UnlockBookFile(book);
    if (window != 0 && gHooks.initialisePalette) gHooks.initialisePalette(book);
    // Told once the chapters are listed: a Lists palette that takes the book
    // as its source collects from them at once.
    if (gListsHooks.bookOpened) gListsHooks.bookOpened(book);
    return 0;
}

std::int16_t CreateNewBookAtPath(const std::string& path) {
    const FileError error = CreateBookFile(path, GetCurrentDateSeconds());
    if (error != kFileOk) {
        AlertErrorCode(error);
        return error;
    }
    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = kFileTypeBook;
    std::strncpy(reply.path, path.c_str(), sizeof reply.path - 1);
    gCreatingBook = true;
    const std::int16_t result = OpenBook(reply);
    gCreatingBook = false;
    return result;
}

std::int16_t CreateNewBook() {
    std::string chosen;
    if (!gHooks.chooseFile || !gHooks.chooseFile(-1, Text(kTextNewBook), Text(kTextCreate), &chosen)) return kResultCancelled;
    return CreateNewBookAtPath(chosen);
}

void FillChapterList(BookRecord* book, std::int16_t reference) {
    book->chapters.clear();
    ReadChapterEntries(reference, book);
    bool askPeers = false;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) {
        ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
        record.flags &= static_cast<std::uint16_t>(~kChapterPrinting);
        record.status = kChapterMissing;
        std::uint32_t date = 0;
        const std::int16_t located = LocateChapterFile(&record, *book, false, &date, false);
        if (located < 0) {
            record.status = kChapterOpen;
            std::memset(record.userName, 0, sizeof record.userName);
        } else if (located == kLocatedAtPath || located == kLocatedChosen || located == kLocatedInBookFolder) {
            record.status = date == record.modificationDate ? kChapterAvailable : kChapterModified;
        }
        if (located == kLocatedChosen || located == kLocatedInBookFolder) book->flags |= kBookChanged;
        SetChapterDocument(&record, -1);
        if (record.status != kChapterOpen) continue;
        const std::int16_t slot = FindDocumentSlotByPath(record.path);
        if (slot >= 0) {
            SetCurrentDocument(slot);
            if (HasTaggedData(0, kTaggedDocument, kBookNumberingTag)) {
                bool wasOpen = false;
                OpenChapter(book, row, 1, 1, true, &wasOpen, true, false);
                continue;
            }
            record.status = kChapterMissing;
        } else {
            record.flags |= kChapterTransient;
            askPeers = true;
        }
    }
    if (askPeers) RaiseAskPeersFlag();
}

bool MayCloseBook(BookRecord* book) {
    for (const ChapterRecord& record : book->chapters)
        if (IsChapterOpenHere(record))
            return AlertQuestion(kIconStop, kAlertClosingBook) == kAlertButtonOk;
    return true;
}

void CloseBook(BookRecord* book) {
    // Each chapter window asks its own save question.
    for (std::size_t row = 0; row < book->chapters.size(); ++row) {
        const ChapterRecord record = book->chapters[row];
        if (IsChapterOpenHere(record)) {
            HooksSuppressed quiet(false);
            CloseChapterWindow(ChapterDocumentSlot(record), 0);
        }
    }
    SaveBook(book);
    NotifyBookPeers(kBookClosed, book, 0, 0, 0, 0);
    RemoveBookPeers(book);
    FreeBookContents(book);
    gBooks.erase(std::remove(gBooks.begin(), gBooks.end(), book), gBooks.end());
    // The Lists palette refills its sources from the books still open.
    if (gListsHooks.bookClosed) gListsHooks.bookClosed(book);
    UnlockBookFile(book);
    delete book;
    if (gBooks.empty()) FreeBufferedFiles();
}

// --- Rows ---------------------------------------------------------------------------

std::string ChapterStatusText(const ChapterRecord& record) {
    if (record.flags & kChapterPrinting) return Text(kTextPrinting);
    if (record.pluginChapterId != 0) return std::string(record.userName, strnlen(record.userName, 32));
    switch (record.status) {
        case kChapterAvailable: return Text(kTextAvailable);
        case kChapterOpen:
            if (IsChapterOpenHere(record)) return Text(kTextOpen);
            if (record.userName[0] == 0) return Text(kTextUnknownUser);
            return std::string(record.userName, strnlen(record.userName, 32));
        case kChapterMissing: return Text(kTextMissing);
        case kChapterModified: return Text(kTextModified);
        default: return std::string();
    }
}

std::int32_t FindMasterChapter(const BookRecord& book) {
    for (std::size_t row = 0; row < book.chapters.size(); ++row)
        if (book.chapters[row].flags & kChapterMaster) return static_cast<std::int32_t>(row);
    return -1;
}

std::int32_t FindChapterByFileName(const BookRecord& book, const std::string& name) {
    for (std::size_t row = 0; row < book.chapters.size(); ++row)
        if (FileNamesEqual(ChapterFileName(book.chapters[row].path), name)) return static_cast<std::int32_t>(row);
    return -2;
}

bool FindChapterInOpenBooks(const std::string& path, std::int32_t* row, BookRecord** book, bool anyStatus) {
    for (BookRecord* b : gBooks)
        for (std::size_t r = 0; r < b->chapters.size(); ++r) {
            const ChapterRecord& record = b->chapters[r];
            if (!anyStatus && record.status != kChapterOpen) continue;
            if (FileNamesEqual(record.path, path)) {
                *row = static_cast<std::int32_t>(r);
                *book = b;
                return true;
            }
        }
    return false;
}

void RefreshChapterRows(BookRecord* book, std::int32_t from) {
    RenumberChaptersFrom(book, from);
    for (std::int32_t row = std::max(0, from); row < static_cast<std::int32_t>(book->chapters.size()); ++row)
        Redraw(book, row);
}

void InsertChapterRow(BookRecord* book, std::int32_t position, const ChapterRecord& record) {
    const auto count = static_cast<std::int32_t>(book->chapters.size());
    const std::int32_t at = position < 0 || position > count ? count : position;
    book->chapters.insert(book->chapters.begin() + at, record);
    RowsChanged(book);
    RefreshChapterRows(book, at + 1);
}

void DeleteChapterRow(BookRecord* book, std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(book->chapters.size())) return;
    const Handle starts = ChapterSectionStarts(book->chapters[static_cast<std::size_t>(row)]);
    if (starts != kNoHandle) FreeHandle(starts);
    book->chapters.erase(book->chapters.begin() + row);
    RowsChanged(book);
}

bool MoveChapterRow(BookRecord* book, std::int32_t row, bool up) {
    const std::int32_t other = up ? row - 1 : row + 1;
    const auto count = static_cast<std::int32_t>(book->chapters.size());
    if (row < 0 || row >= count || other < 0 || other >= count) return false;
    std::swap(book->chapters[static_cast<std::size_t>(row)], book->chapters[static_cast<std::size_t>(other)]);
    RowsChanged(book);
    RefreshChapterRows(book, std::min(row, other));
    return true;
}

void DragChapterRow(BookRecord* book, std::int32_t from, std::int32_t to) {
    const auto count = static_cast<std::int32_t>(book->chapters.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    const ChapterRecord moved = book->chapters[static_cast<std::size_t>(from)];
    book->chapters.erase(book->chapters.begin() + from);
    book->chapters.insert(book->chapters.begin() + to, moved);
    RowsChanged(book);
    RefreshChapterRows(book, std::min(from, to));
}

void MarkBookChanged(BookRecord* book) { book->flags |= kBookChanged; }

// --- Chapter files and documents -----------------------------------------------------------

std::string DocumentPathOfSlot(std::int16_t slot) {
    const DocumentRecord* record = GetDocumentRecord(slot);
    if (!record || !record->self || slot >= kClipboardDocumentSlot) return std::string();
    const std::uint16_t own = record->secondFileOpen ? record->secondFileRef : record->documentFileRef;
    std::string path;
    if (own == 0 || GetFileReferencePath(static_cast<std::int16_t>(own), path) != kFileOk) return std::string();
    return path;
}

std::int16_t FindDocumentSlotByPath(const std::string& path) {
    if (path.empty()) return -1;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; ++slot)
        if (IsDocumentSlotInUse(slot) && FileNamesEqual(DocumentPathOfSlot(slot), path)) return slot;
    return -1;
}

std::int16_t LocateChapterFile(ChapterRecord* record, const BookRecord& book, bool askUser, std::uint32_t* date,
                               bool keepOpen) {
    if (record->pluginChapterId != 0) {
        ModuleChapterRecord request{kCallbackLocateModuleChapter, 0, nullptr, record->userName, record->path, 0, 0, 0,
                                    record->pluginChapterId, 0, 0};
        BookRecord& writable = const_cast<BookRecord&>(book);
        request.pluginArea = writable.info.pluginArea;
        DispatchModuleCallback(kTargetEveryone, kCallbackLocateModuleChapter, &request);
        return request.resultWord == 0 ? kLocatedModuleAvailable : kLocatedModuleNotAvailable;
    }
    const std::string recorded(record->path, strnlen(record->path, sizeof record->path));
    FileError error = TryChapterPath(recorded, keepOpen);
    if (error == kFileOk) {
        *date = ModificationDate(recorded);
        return kLocatedAtPath;
    }
    // Open here or elsewhere for writing: the file is there but busy.
    if (IsBusy(error)) return error;
    // By its file name in the book's folder: also a path written on another
    // system (backslashes or colons) finds its file here.
    const std::string name = ChapterFileName(record->path);
    const std::string beside = FolderOf(book.path) + "/" + name;
    // A path that does not fit the record would name another file: not taken.
    if (!name.empty() && beside != recorded && beside.size() <= 255) {
        error = TryChapterPath(beside, keepOpen);
        if (error == kFileOk) {
            SetText(record->path, sizeof record->path, beside);
            record->volume = 0;
            record->directoryId = 0;
            *date = ModificationDate(beside);
            return kLocatedInBookFolder;
        }
        if (IsBusy(error)) return error;
    }
    if (!askUser) return kLocatedNotFound;
    std::string chosen;
    const std::string title = Text(kTextLocateChapter) + " \"" + name + "\"";
    if (!gHooks.chooseFile || !gHooks.chooseFile(kLocateTemplate, title, std::string(), &chosen)) return kResultCancelled;
    const std::string chosenName = ChapterFileName(chosen.c_str());
    if (!FileNamesEqual(chosenName, name) && FindChapterByFileName(book, chosenName) >= 0) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(chosenName.c_str()), 0, 0);
        AlertErrorCode(kMessageChapterExists);
        return kResultCancelled;
    }
    if (chosen.size() > 255) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(chosenName.c_str()), 0, 0);
        AlertErrorCode(kMessageChapterCannotOpen);
        return kResultCancelled;
    }
    SetText(record->path, sizeof record->path, chosen);
    record->volume = 0;
    record->directoryId = 0;
    *date = ModificationDate(chosen);
    if (keepOpen) {
        error = TryChapterPath(chosen, true);
        if (error != kFileOk) return error;
    }
    return kLocatedChosen;
}

std::int16_t OpenChapter(BookRecord* book, std::int32_t row, std::uint16_t openFlags, std::int16_t mode,
                         bool alreadyOpen, bool* wasOpen, bool suppressHooks, bool alert) {
    *wasOpen = false;
    if (row < 0 || row >= static_cast<std::int32_t>(book->chapters.size())) return kErrorBadParameter;
    auto record = [&]() -> ChapterRecord& { return book->chapters[static_cast<std::size_t>(row)]; };
    if (IsChapterOpenHere(record())) {
        SetCurrentDocument(ChapterDocumentSlot(record()));
        if (!(openFlags & kChapterOpenHidden) && gHooks.focusDocumentWindow)
            gHooks.focusDocumentWindow(ChapterDocumentSlot(record()));
        *wasOpen = true;
        return 0;
    }
    std::int16_t slot = -1;
    std::uint32_t date = record().modificationDate;
    if (!alreadyOpen) {
        const std::int16_t located = LocateChapterFile(&record(), *book, true, &date, false);
        if (located == kResultCancelled) return located;
        if (located != kLocatedAtPath && located != kLocatedChosen && located != kLocatedInBookFolder &&
            located != kLocatedModuleAvailable) {
            if (alert) {
                const std::string name = ChapterFileName(record().path);
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
                AlertErrorCode(kMessageChapterCannotOpen);
            }
            return located == kLocatedNotFound ? kMessageChapterCannotOpen : located;
        }
        if (located == kLocatedChosen || located == kLocatedInBookFolder) {
            Redraw(book, row);
            MarkBookChanged(book);
        }
        ModuleChapterRecord request{kCallbackOpenModuleChapter, 0, book->info.pluginArea, record().userName,
                                    record().path, record().directoryId, record().volume, -1,
                                    record().pluginChapterId, 0, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackOpenModuleChapter, &request);
        if (request.resultWord > 0) return 1;
        if (request.resultWord == 0) {
            if (located != kLocatedAtPath) return located;
            slot = CurrentDocumentSlot;
        } else {
            const FileDialogReply reply = ChapterReply(record().path);
            const std::int16_t documentMode = (record().flags & kChapterPrinting) ? 0 : 2;
            std::int16_t result = 0;
            {
                HooksSuppressed quiet(suppressHooks);
                const std::uint16_t options = DocumentOpenOptions, flags = DocumentOpenFlags;
                DocumentOpenOptions = openFlags & (kOpenOptionHidden | kOpenOptionNoAlert);
                DocumentOpenFlags = openFlags & ~kOpenOptionHidden;
                result = OpenDocumentWindow(reply, documentMode);
                DocumentOpenOptions = options;
                DocumentOpenFlags = flags;
            }
            if (result != 0) {
                if (alert && result != kResultCancelled) AlertErrorCode(result);
                return result;
            }
            slot = FindDocumentSlotByPath(record().path);
            if (slot < 0) return kMessageChapterCannotOpen;
        }
    } else {
        slot = FindDocumentSlotByPath(record().path);
        if (slot < 0) slot = CurrentDocumentSlot;
    }
    if (slot < 0) return kMessageChapterCannotOpen;
    SetCurrentDocument(slot);
    if (!alreadyOpen && date != record().modificationDate && mode != 0) {
        UpdateChapterFromDocument(&record());
        record().modificationDate = date;
    }
    if (mode == 1) {
        if (record().status == kChapterModified) MarkBookChanged(book);
        record().status = kChapterOpen;
        SetChapterDocument(&record(), slot);
        RenumberChapter(*book, &record(), row);
    } else if (mode == 2) {
        ComputeChapterNumbering(*book, row, &record());
    }
    SetText(record().userName, sizeof record().userName, OwnUserName());
    return 0;
}

std::int16_t RemoveChapterMarks(const ChapterRecord& record) {
    std::int16_t slot = FindDocumentSlotByPath(record.path);
    const bool opened = slot < 0;
    if (opened) {
        const FileDialogReply reply = ChapterReply(record.path);
        HooksSuppressed quiet(true);
        const std::uint16_t options = DocumentOpenOptions, flags = DocumentOpenFlags;
        DocumentOpenOptions = kOpenOptionHidden | kOpenOptionNoAlert;
        DocumentOpenFlags = kChapterOpenFlagsQuiet & ~kOpenOptionHidden;
        const std::int16_t error = OpenDocumentWindow(reply, 2);
        DocumentOpenOptions = options;
        DocumentOpenFlags = flags;
        if (error != 0) return error;
        slot = FindDocumentSlotByPath(record.path);
        if (slot < 0) return kMessageChapterCannotOpen;
    }
    SetCurrentDocument(slot);
    // Page 1 no longer starts a section: its numbering style is none.
    const PageEntry* first = FindPageEntry(1, false);
    if (first && first->numberFormat > 0) SetSection(1, 0, 0, "");
    SetTaggedData(0, kTaggedDocument, kBookNumberingTag, kNoHandle);
    SetDocumentMark(false);
    MarkDocumentModified();
    std::int16_t error = 0;
    if (opened) {
        HooksSuppressed quiet(true);
        error = SaveDocument();
        CloseChapterWindow(slot, 1);
    }
    return error;
}

std::int16_t AddChapter(BookRecord* book, const std::string& path, std::int32_t position) {
    if (static_cast<std::int32_t>(book->chapters.size()) >= kMaxBookChapters) return kResultCancelled;
    const std::string name = ChapterFileName(path.c_str());
    if (path.size() > 255) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
        AlertErrorCode(kMessageChapterCannotOpen);
        return kResultCancelled;
    }
    ModuleChapterRecord offer{kCallbackAddModuleChapter, 0, book->info.pluginArea, nullptr, path.c_str(), 0, 0, 0, 0, 0, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackAddModuleChapter, &offer);
    if (offer.refused) return kResultCancelled;

    std::int16_t slot = FindDocumentSlotByPath(path);
    const bool wasOpen = slot >= 0;
    if (!wasOpen) {
        std::int16_t reference = 0;
        FileError error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionRead, &reference);
        HeaderSummary summary{};
        if (error == kFileOk) {
            error = CheckDocumentHeader(path.c_str(), reference, &summary, nullptr);
            CloseFileReference(reference);
        }
        if (error != 0) {
            AlertErrorCode(error);
            return kResultCancelled;
        }
        if (summary.formatVersion < kFirstChapterFormat &&
            AlertQuestion(kIconCaution, kAlertChapterFormat) != kAlertButtonOk)
            return kResultCancelled;
    }
    ChapterRecord record{};
    SetText(record.path, sizeof record.path, path);
    record.pluginChapterId = offer.chapterId;
    record.modificationDate = ModificationDate(path);
    record.status = kChapterAvailable;
    if (book->chapters.empty()) record.flags |= kChapterMaster;

    HooksSuppressed quiet(true);
    if (!wasOpen) {
        const FileDialogReply reply = ChapterReply(path.c_str());
        const std::uint16_t options = DocumentOpenOptions, flags = DocumentOpenFlags;
        DocumentOpenOptions = kOpenOptionHidden | kOpenOptionNoAlert;
        DocumentOpenFlags = kChapterOpenFlagsQuiet & ~kOpenOptionHidden;
        const std::int16_t error = OpenDocumentWindow(reply, 2);
        DocumentOpenOptions = options;
        DocumentOpenFlags = flags;
        if (error != 0) {
            if (error != kResultCancelled) AlertErrorCode(error);
            return kResultCancelled;
        }
        slot = FindDocumentSlotByPath(path);
        if (slot < 0) return kResultCancelled;
    } else if (gHooks.focusDocumentWindow) {
        // As opening it again would: the document's window comes forward.
        gHooks.focusDocumentWindow(slot);
    }
    SetCurrentDocument(slot);
    auto closeIfOpened = [&]() {
        if (!wasOpen) CloseChapterWindow(slot, 2);
    };
    if (FindChapterByFileName(*book, name) >= 0) {
        // The document's title: the file name its window shows.
        const std::string title = ChapterFileName(DocumentPathOfSlot(slot).c_str());
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(title.c_str()), 0, 0);
        AlertErrorCode(kMessageChapterExists);
        closeIfOpened();
        return kResultCancelled;
    }
    if (HasTaggedData(0, kTaggedDocument, kBookNumberingTag)) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
        if (AlertQuestion(kIconCaution, kAlertChapterOfAnotherBook) != kAlertButtonOk) {
            closeIfOpened();
            return kResultCancelled;
        }
        SetCurrentDocument(slot);
    }
    if (book->chapters.empty() && CurrentDocument->listStyles != kNoHandle) {
        Handle copy = kNoHandle;
        const Handle lists = CurrentDocument->listStyles;
        if (CopyBytesToNewHandle(DerefHandle(lists), &copy, GetHandleSize(lists)) == 0) {
            DisposeHandleAndClear(&book->listDefinitions);
            book->listDefinitions = copy;
        }
    }
    UpdateChapterFromDocument(&record);
    SetChapterDocument(&record, slot);
    record.status = kChapterOpen;
    const auto count = static_cast<std::int32_t>(book->chapters.size());
    const std::int32_t target = position < 0 || position > count ? count : position;
    RenumberChapter(*book, &record, target);
    if (!wasOpen) {
        record.status = kChapterAvailable;
        SetChapterDocument(&record, -1);
    }
    SetCurrentDocument(slot);
    SetDocumentMark(false);
    const std::int16_t saved = SaveDocument();
    SetDocumentMark(wasOpen);
    FlushVolume(path.c_str(), 0);
    record.flags &= kChapterMaster;
    MarkBookChanged(book);
    closeIfOpened();
    if (saved != 0) {
        AlertErrorCode(saved);
        return saved;
    }
    record.modificationDate = ModificationDate(path);
    if (wasOpen) SetText(record.userName, sizeof record.userName, OwnUserName());
    InsertChapterRow(book, position, record);
    return 0;
}

std::int16_t RunAddChapterDialog(BookRecord* book, std::int32_t position) {
    std::string chosen;
    if (!gHooks.chooseFile ||
        !gHooks.chooseFile(kAddChapterTemplate, Text(kTextAddNewChapter), Text(kTextAdd), &chosen))
        return kResultCancelled;
    if (LockBookFile(book, true) != kFileOk) return kResultCancelled;
    SetCursorById(kCursorIdWait);
    const std::int16_t result = AddChapter(book, chosen, position);
    SetCursorById(kCursorIdArrow);
    UnlockBookFile(book);
    return result;
}

// --- Commands ---------------------------------------------------------------------------

namespace {

std::vector<std::int32_t> Selected(BookRecord* book) {
    return gHooks.selectedRows ? gHooks.selectedRows(book) : std::vector<std::int32_t>{};
}

}  // namespace

std::int16_t AddChapterCommand(BookRecord* book) {
    if (LockBookFile(book, true) != kFileOk) return kResultCancelled;
    const std::vector<std::int32_t> selected = Selected(book);
    const std::int32_t position = book->chapters.empty() ? 0 : selected.empty() ? -1 : selected.front();
    const std::int16_t result = RunAddChapterDialog(book, position);
    if (result == 0) {
        SaveBook(book);
        NotifyBookPeers(kBookChapterAdded, book, position, 0, 0, 0);
    }
    UnlockBookFile(book);
    return result;
}

void RemoveChaptersCommand(BookRecord* book) {
    std::vector<std::int32_t> selected = Selected(book);
    if (selected.empty()) return;
    if (AlertQuestion(kIconCaution, selected.size() == 1 ? kAlertRemoveChapter : kAlertRemoveChapters) !=
        kAlertButtonOk)
        return;
    if (LockBookFile(book, true) != kFileOk) return;
    // From the last, so that each row announced is the row the peers hold.
    std::sort(selected.rbegin(), selected.rend());
    for (const std::int32_t row : selected) {
        if (row < 0 || row >= static_cast<std::int32_t>(book->chapters.size())) continue;
        RemoveChapterMarks(book->chapters[static_cast<std::size_t>(row)]);
        DeleteChapterRow(book, row);
        RefreshChapterRows(book, row);
        NotifyBookPeers(kBookChapterRemoved, book, row, 0, 0, 0);
    }
    if (FindMasterChapter(*book) < 0 && !book->chapters.empty()) {
        book->chapters[0].flags |= kChapterMaster;
        Redraw(book, 0);
        NotifyBookPeers(kBookMasterChanged, book, 0, 0, 0, 0);
    }
    MarkBookChanged(book);
    SaveBook(book);
    UnlockBookFile(book);
}

void MoveChapterCommand(BookRecord* book, bool up) {
    const std::vector<std::int32_t> selected = Selected(book);
    if (selected.size() != 1 || LockBookFile(book, true) != kFileOk) return;
    if (MoveChapterRow(book, selected.front(), up)) {
        MarkBookChanged(book);
        SaveBook(book);
        NotifyBookPeers(kBookChapterMoved, book, selected.front(), up ? 1 : 0, 0, 0);
    }
    UnlockBookFile(book);
}

void MasterChapterClick(BookRecord* book, std::int32_t row) {
    const std::int32_t master = FindMasterChapter(*book);
    if (row < 0 || row >= static_cast<std::int32_t>(book->chapters.size()) || row == master || master < 0) return;
    if (LockBookFile(book, true) != kFileOk) return;
    book->chapters[static_cast<std::size_t>(master)].flags &= static_cast<std::uint16_t>(~kChapterMaster);
    book->chapters[static_cast<std::size_t>(row)].flags |= kChapterMaster;
    Redraw(book, master);
    Redraw(book, row);
    MarkBookChanged(book);
    SaveBook(book);
    UnlockBookFile(book);
    NotifyBookPeers(kBookMasterChanged, book, row, 0, 0, 0);
}

void OpenSelectedChapters(BookRecord* book) {
    for (const std::int32_t row : Selected(book)) {
        bool wasOpen = false;
        // The book opens it itself: its open hook stays quiet, so the
        // opening is announced once.
        // 1: a module opened it, which is an opening as well.
        const std::int16_t opened = OpenChapter(book, row, 0, 1, false, &wasOpen, true, true);
        if (opened != 0 && opened != 1) break;
        // A chapter already open here only comes to the front.
        if (wasOpen) continue;
        Redraw(book, row);
        NotifyBookPeers(kBookChapterOpened, book, row, 0, 0, 0);
    }
    SaveBook(book);
}

void ChaptersDragged(BookRecord* book, std::int32_t from, std::int32_t to) {
    DragChapterRow(book, from, to);
    MarkBookChanged(book);
    SaveBook(book);
    NotifyBookPeers(kBookRowsDragged, book, from, 0, to, 0);
}

void BookPagesChanged() {
    if (gBooks.empty() || !CurrentDocument || CurrentDocument->masterView != 0) return;
    BookRecord* book = nullptr;
    std::int32_t row = 0;
    if (!FindChapterOfSlot(CurrentDocumentSlot, &book, &row)) return;
    ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
    if (!UpdateChapterFromDocument(&record)) return;
    Redraw(book, row);
    RefreshChapterRows(book, row);
    const bool follow = row + 1 < static_cast<std::int32_t>(book->chapters.size());
    NotifyBookPeers(kBookChapterChanged, book, row, follow ? 3 : 0, 0, 0);
}

// --- Document callbacks -------------------------------------------------------------------

std::uint32_t HandleBookDocumentCallback(std::int32_t callback, void* record) {
    if (gBooks.empty() || gHooksSuppressed) return 0;
    const std::int16_t slot = CurrentDocumentSlot;
    if (slot < 0 || slot >= kClipboardDocumentSlot) return 0;
    BookRecord* book = nullptr;
    std::int32_t row = 0;
    switch (callback) {
        case kCallbackDocumentOpened: {
            const std::string path = DocumentPathOfSlot(slot);
            if (!FindChapterInOpenBooks(path, &row, &book, true)) return 0;
            bool wasOpen = false;
            if (OpenChapter(book, row, kChapterOpenHidden, 1, true, &wasOpen, true, true) == 0 && !wasOpen) {
                Redraw(book, row);
                NotifyBookPeers(kBookChapterOpened, book, row, 0, 0, 0);
            }
            return 0;
        }
        case kCallbackDocumentClosing: {
            std::int16_t closing = slot;
            if (record) closing = static_cast<std::int16_t>(static_cast<DocumentClosingCallbackRecord*>(record)->document);
            if (!FindChapterOfSlot(closing, &book, &row)) return 0;
            ChapterRecord& chapter = book->chapters[static_cast<std::size_t>(row)];
            ReleaseChapter(&chapter);
            bool refreshed = false;
            if (std::memcmp(&chapter, chapter.committed, 32) != 0) {
                // Closed without being saved: the numbering goes back to what was last committed.
                std::memcpy(&chapter, chapter.committed, 32);
                RefreshChapterRows(book, row + 1);
                refreshed = true;
            }
            Redraw(book, row);
            NotifyBookPeers(kBookChapterClosed, book, row, refreshed ? 3 : 0, 0, 0);
            return 0;
        }
        case kCallbackBeforeSave: {
            // The open-chapter mark never reaches a file.
            if (FindChapterOfSlot(slot, &book, &row) || HasTaggedData(0, kTaggedDocument, kOpenChapterTag))
                SetDocumentMark(false);
            return 0;
        }
        case kCallbackAfterSave: {
            const auto* words = static_cast<const std::uint8_t*>(record);
            std::int16_t result = 0;
            if (words) std::memcpy(&result, words + 8, 2);
            if (result != 0) {
                if (FindChapterOfSlot(slot, &book, &row)) SetDocumentMark(true);
                return 0;
            }
            const std::string path = DocumentPathOfSlot(slot);
            if (FindChapterInOpenBooks(path, &row, &book, false) &&
                ChapterDocumentSlot(book->chapters[static_cast<std::size_t>(row)]) == slot) {
                ChapterRecord& chapter = book->chapters[static_cast<std::size_t>(row)];
                if (std::memcmp(&chapter, chapter.committed, 32) != 0) std::memcpy(chapter.committed, &chapter, 32);
                FlushVolume(path.c_str(), 0);
                chapter.modificationDate = ModificationDate(path);
                SetText(chapter.path, sizeof chapter.path, path);
                Redraw(book, row);
                SetDocumentMark(true);
                MarkBookChanged(book);
                SaveBook(book);
                return 0;
            }
            if (FindChapterOfSlot(slot, &book, &row)) {
                // Saved under another name: no longer the chapter.
                ReleaseChapter(&book->chapters[static_cast<std::size_t>(row)]);
                Redraw(book, row);
                NotifyBookPeers(kBookChapterClosed, book, row, 0, 0, 0);
                SetDocumentMark(false);
            }
            return 0;
        }
        default: return 0;
    }
}
