// Open books and their chapters: opening a book (at most 25 at once),
// loading its chapters with their statuses, the chapter commands (add,
// remove, move, drag, master, open), finding a chapter's file (also by its
// file name in the book's folder, so paths written on other systems are
// found), the row texts of the palette, closing a book, and the program's
// own handlers of the document callbacks that keep the chapters in step
// with documents opened, saved and closed outside the palette.
//
// The palette window itself (shell/book_palette) fills BookPaletteHooks;
// every change is saved into the book file at once and announced to the
// other copies of the program (files/books/book_messages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/books/book_file.h"
#include "ui/file_dialogs.h"

constexpr std::int16_t kMaxOpenBooks = 25;
constexpr std::int16_t kMessageChapterExists = 143;
constexpr std::int16_t kMessageChapterCannotOpen = 144;

// Open flags of OpenChapter (the document open options): hidden window,
// no error alert; 27 as books use them.
constexpr std::uint16_t kChapterOpenHidden = 0x01;
constexpr std::uint16_t kChapterOpenFlagsQuiet = 27;

// Results of LocateChapterFile besides errors and 32767.
constexpr std::int16_t kLocatedAtPath = 0;
constexpr std::int16_t kLocatedNotFound = 2;
constexpr std::int16_t kLocatedChosen = 5;
constexpr std::int16_t kLocatedInBookFolder = 6;
constexpr std::int16_t kLocatedModuleAvailable = 7;
constexpr std::int16_t kLocatedModuleNotAvailable = 8;

// Texts of list 507 and the book strings (list 553).
constexpr std::int16_t kAlertRemoveChapter = 77;
constexpr std::int16_t kAlertRemoveChapters = 78;
constexpr std::int16_t kAlertClosingBook = 79;
constexpr std::int16_t kAlertChapterFormat = 80;
constexpr std::int16_t kAlertChapterOfAnotherBook = 81;
constexpr std::int16_t kAlertSynchronize = 82;
constexpr std::int16_t kBookStrings = 553;

struct BookPaletteHooks {
    // Makes a book's palette window (hidden) before the book is read; false
    // when it could not be made, true with 0 when the program shows none.
    bool (*createPalette)(std::uint32_t* window) = nullptr;
    // Ends a palette whose book could not be opened.
    void (*destroyPalette)(std::uint32_t window) = nullptr;
    // Fills, places and shows the palette of a book just read.
    void (*initialisePalette)(BookRecord* book) = nullptr;
    void (*activatePalette)(BookRecord* book) = nullptr;
    // A row's texts changed; the rows changed in number or order.
    void (*redrawRow)(BookRecord* book, std::int32_t row) = nullptr;
    void (*rowsChanged)(BookRecord* book) = nullptr;
    std::vector<std::int32_t> (*selectedRows)(BookRecord* book) = nullptr;
    void (*addToSelection)(BookRecord* book, std::int32_t row) = nullptr;
    // The file dialogs: -1 the Save dialog of New Book, 170 the Open dialog
    // that locates a chapter, 265 the Open dialog of Add Chapter (documents
    // only); the title and the OK button's text (empty: the dialog's own).
    // True with the chosen path.
    bool (*chooseFile)(std::int16_t templateId, const std::string& title, const std::string& okText,
                       std::string* chosen) = nullptr;
    // Asks a document window to close with the close code; false when it refused.
    bool (*closeDocumentWindow)(std::int16_t slot, std::uint16_t code) = nullptr;
    void (*focusDocumentWindow)(std::int16_t slot) = nullptr;
};
void SetBookPaletteHooks(const BookPaletteHooks& hooks);

// The Lists palette's pop-up of open books: a row with the book file's name
// (and the book as its data) when a book opens while the palette is shown,
// the row gone (and the palette refreshed) when it closes. InstallBookLists
// (files/books/book_lists) sets these.
struct BookListsPaletteHooks {
    void (*bookOpened)(BookRecord* book) = nullptr;
    void (*bookClosed)(BookRecord* book) = nullptr;
};
void SetBookListsPaletteHooks(const BookListsPaletteHooks& hooks);
const BookPaletteHooks& GetBookPaletteHooks();

// --- Open books ----------------------------------------------------------------

const std::vector<BookRecord*>& OpenBooks();
std::int16_t CountOpenBooks();
BookRecord* FindOpenBook(const std::string& path);  // exact path
BookRecord* BookOfWindow(std::uint32_t window);
// File > Open and the command line: the palette of an open book comes to
// the front; otherwise the book is read and its palette made. 0 or the
// error shown (139, 140, 141).
std::int16_t OpenBook(const FileDialogReply& reply);
// File > New > Book: the Save dialog titled "New Book" with its "Create"
// button, the empty book written and opened. 32767 when cancelled.
std::int16_t CreateNewBook();
std::int16_t CreateNewBookAtPath(const std::string& path);
// The book's rows from its file, each with its status found (chapters open
// here registered, chapters open elsewhere asked about).
void FillChapterList(BookRecord* book, std::int16_t reference);
// Whether the palette may close (asks once when chapters are open here).
bool MayCloseBook(BookRecord* book);
// Closes every chapter window open here, saves the book, frees it.
void CloseBook(BookRecord* book);

// --- Rows ------------------------------------------------------------------------

// The four texts of a row: "M", the path, the pages, the status.
std::string ChapterStatusText(const ChapterRecord& record);
std::int32_t FindMasterChapter(const BookRecord& book);
// Row of the chapter of the book whose file name (case ignored) is name, or -2.
std::int32_t FindChapterByFileName(const BookRecord& book, const std::string& name);
// Searches the open books in order; only chapters with status 1 unless anyStatus.
bool FindChapterInOpenBooks(const std::string& path, std::int32_t* row, BookRecord** book, bool anyStatus);
// Renumbers and redraws the rows from `from` on.
void RefreshChapterRows(BookRecord* book, std::int32_t from);
// Inserts before position (-1 at the end) and renumbers what follows.
void InsertChapterRow(BookRecord* book, std::int32_t position, const ChapterRecord& record);
void DeleteChapterRow(BookRecord* book, std::int32_t row);
bool MoveChapterRow(BookRecord* book, std::int32_t row, bool up);
void DragChapterRow(BookRecord* book, std::int32_t from, std::int32_t to);
void MarkBookChanged(BookRecord* book);

// --- Chapter files and documents ----------------------------------------------------

// The chapter's file: at its path, else by its file name in the book's
// folder (the record then takes that path), else with askUser the Open
// dialog. See the kLocated results; -54 when the file cannot be opened.
std::int16_t LocateChapterFile(ChapterRecord* record, const BookRecord& book, bool askUser, std::uint32_t* date,
                               bool keepOpen);
// Module callbacks about chapters that modules manage: 329 offers a file
// being added, 330 asks to open a chapter, 331 asks whether it is there.
constexpr std::int32_t kCallbackAddModuleChapter = 329;
constexpr std::int32_t kCallbackOpenModuleChapter = 330;
constexpr std::int32_t kCallbackLocateModuleChapter = 331;
// The record the three callbacks carry.
struct ModuleChapterRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint8_t* pluginArea;  // the book's area of 32 bytes
    const char* text;          // the chapter's text (user name field)
    const char* path;
    std::int32_t directoryId;
    std::int16_t volume;
    std::int16_t resultWord;   // 331: set when not available; 330: -1 open here, 0 nothing, >0 opened
    std::uint32_t chapterId;   // 329: set by the module
    std::int16_t refused;      // 329: set by the module
    std::int16_t reserved;
};

// Opens a chapter as a document (or brings it forward): 0, 1 (a module
// opened it) or an error. mode 1 registers it as open here, 2 only computes
// its numbering.
std::int16_t OpenChapter(BookRecord* book, std::int32_t row, std::uint16_t openFlags, std::int16_t mode,
                         bool alreadyOpen, bool* wasOpen, bool suppressHooks, bool alert);
// The document slot whose file is the path (case ignored), or -1.
std::int16_t FindDocumentSlotByPath(const std::string& path);
std::string DocumentPathOfSlot(std::int16_t slot);
// Add Chapter: a document added before position (-1 at the end). 0, an
// error shown, or 32767.
std::int16_t AddChapter(BookRecord* book, const std::string& path, std::int32_t position);
// Add Chapter's Open dialog, then AddChapter.
std::int16_t RunAddChapterDialog(BookRecord* book, std::int32_t position);
// The chapter's document loses its book numbering and chapter marks.
std::int16_t RemoveChapterMarks(const ChapterRecord& record);

// --- Commands of the palette -------------------------------------------------------------

std::int16_t AddChapterCommand(BookRecord* book);
void RemoveChaptersCommand(BookRecord* book);
void MoveChapterCommand(BookRecord* book, bool up);
void MasterChapterClick(BookRecord* book, std::int32_t row);
void OpenSelectedChapters(BookRecord* book);
void ChaptersDragged(BookRecord* book, std::int32_t from, std::int32_t to);
// Pages of the current document changed (update broadcast flag 4).
void BookPagesChanged();

// True while the book code itself opens, saves or closes chapter documents.
bool BookHooksSuppressed();
void SetBookHooksSuppressed(bool suppressed);
// The program's handler of callbacks 46, 47, 55 and 56.
std::uint32_t HandleBookDocumentCallback(std::int32_t callback, void* record);
