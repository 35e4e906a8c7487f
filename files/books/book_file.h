// Book files: a book is a small file (type VPR3, suffix ZVB) holding its
// ordered chapter list, the book palette's window position, a copy of the
// master chapter's list definitions and the lists built from the whole
// book. Here: its records, a buffered file layer that all book input and
// output goes through, creating, reading and saving a book file, and the
// book file held open as a lock while this program writes it.
//
// Layout (numbers in the order of the mark at offset 2, "II" written, "MM"
// read): the 20-byte prefix {0, mark, "VPR3", version 0x000B000B, "BK", 0,
// 0}, the 52-byte information block, the 24-byte palette window block, a
// 16-bit chapter count (0-1000), per chapter a 380-byte ChapterRecord, a
// 32-bit length and that many bytes of section starts (14 each), then a
// 32-bit length and the list definitions (324 each) and a 32-bit length and
// the built lists (308 each).
//
// Called by the book palette, synchronisation, printing and the peer
// messages of books.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_kinds.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "typography/list_building.h"

// --- Records -------------------------------------------------------------

#pragma pack(push, 2)
struct PageNumberInfo {
    char prefix[4];           // 0: NUL-padded, not terminated when four long
    std::uint16_t number;     // 4
    std::int8_t style;        // 6: 1-5 on a section start, negated inside one
    std::uint8_t zero;        // 7
    std::uint16_t flags;      // 8: bit 0 the section start was made by the book
    std::uint16_t zero2;      // 10
};
static_assert(sizeof(PageNumberInfo) == 12);
constexpr std::uint16_t kPageInfoBookStart = 0x0001;

struct ChapterRecord {
    std::uint16_t pageCount;        // 0
    std::uint16_t facingPages;      // 2: 1 facing
    PageNumberInfo firstPage;       // 4
    PageNumberInfo lastPage;        // 16
    std::uint16_t sectionBits;      // 28: bit 0 own start on page 1, bit 1 further starts
    std::uint16_t zero1;            // 30
    std::uint8_t committed[32];     // 32: bytes 0-31 as last committed
    std::uint16_t status;           // 64: 0 available, 1 open, 2 missing, 3 modified
    std::int16_t volume;            // 66
    std::int32_t directoryId;       // 68
    std::uint32_t modificationDate; // 72: seconds since 1904
    std::uint32_t pluginChapterId;  // 76: 0 a document file
    std::uint32_t document;         // 80: memory: the document's slot + 1 while open here
    std::uint16_t flags;            // 84: see kChapter...
    std::uint16_t zero2;            // 86
    Handle sectionStarts;           // 88: memory: 0 or all ones none
    char userName[32];              // 92: NUL-terminated
    char path[256];                 // 124: NUL-terminated full path
};
static_assert(sizeof(ChapterRecord) == 380);

struct BookInfoBlock {
    std::uint32_t created;            // 0: seconds since 1904, local time
    std::uint8_t pluginArea[32];      // 4: owned by plug-in modules
    std::uint32_t reserved[4];        // 36: written back unchanged
};
static_assert(sizeof(BookInfoBlock) == 52);

struct PaletteWindowBlock {
    std::int32_t left, top;        // screen pixels; both 200: default place
    std::int32_t width, height;    // client area, dialog units; both 0: default size
    std::int32_t reserved[2];      // written back unchanged
};
static_assert(sizeof(PaletteWindowBlock) == 24);
#pragma pack(pop)

constexpr std::int32_t kSectionStartEntrySize = 14;  // {16-bit page index, PageNumberInfo}

// Chapter statuses and flags.
constexpr std::uint16_t kChapterAvailable = 0;
constexpr std::uint16_t kChapterOpen = 1;
constexpr std::uint16_t kChapterMissing = 2;
constexpr std::uint16_t kChapterModified = 3;
constexpr std::uint16_t kChapterMaster = 0x0001;
constexpr std::uint16_t kChapterPrinting = 0x0002;
constexpr std::uint16_t kChapterTransient = 0x0004;
constexpr std::uint16_t kChapterFailed = 0x0008;
constexpr std::uint16_t kSectionOwnStart = 0x0001;
constexpr std::uint16_t kSectionFurtherStarts = 0x0002;

constexpr std::int16_t kMaxBookChapters = 1000;
constexpr std::int32_t kBookListDefinitionSize = 324;
constexpr std::int32_t kBookBuiltListSize = 308;
constexpr std::int32_t kEmptyBookFileSize = 106;
constexpr FourCharCode kBookFileType = MakeFourCharCode("VPR3");
constexpr std::uint32_t kBookFormatVersion = 0x000B000B;

// Book flags.
constexpr std::uint16_t kBookChanged = 0x0002;
constexpr std::uint16_t kBookFlagBit0 = 0x0001;

// Messages of list 502.
constexpr std::int16_t kMessageBookAccess = 138;
constexpr std::int16_t kMessageTooManyBooks = 139;
constexpr std::int16_t kMessageBookOpen = 140;
constexpr std::int16_t kMessageBookDamaged = 141;
constexpr std::int16_t kMessageBookNotFound = 142;
constexpr std::int16_t kMessageBadFormat = 70;


// The in-memory book: one per open book, owned by its palette. The chapter
// rows are kept here in book order (the palette's list shows them).
struct BookRecord {
    std::uint32_t window = 0;            // the palette's window
    std::string path;                    // the book file's full path
    std::int32_t volume = 0;
    std::int16_t fileReference = 0;      // while held open, else 0
    std::uint16_t flags = 0;             // kBookChanged
    BookInfoBlock info{};
    PaletteWindowBlock windowBlock{};
    Handle listDefinitions = kNoHandle;
    Handle builtLists = kNoHandle;
    std::vector<ChapterRecord> chapters;
    BookListEntries listEntries;         // the Lists palette's entries of the chapters
    // Set when the chapters could not all be read as the file holds them:
    // such a book is never written back, so its file loses nothing.
    bool outOfStep = false;
    bool justCreated = false;            // opened by New Book: not announced
};

// Frees the book's handles (list definitions, built lists, collected list
// entries, every row's section starts); the record itself stays.
void FreeBookContents(BookRecord* book);
// A chapter's section-start list handle, or 0 for none (0 or all ones).
Handle ChapterSectionStarts(const ChapterRecord& record);
// The file name of a chapter path: what follows its last "/", "\" or ":",
// so a path written on another system still names its file here.
std::string ChapterFileName(const char* path);
// A chapter path of the other platform ("Disk:Folder:File") in this form
// ("Disk:\Folder\File"), at most 255 characters.
std::string RewriteColonPath(const char* path);

// --- Buffered files --------------------------------------------------------

constexpr std::int32_t kBookBufferSize = 1024;
// Modes: 1 read, 2 write, 3 read holding read/write (the lock), 4 shared.
FileError OpenBufferedFile(const std::string& path, std::int16_t volume, std::int16_t* reference, std::int16_t mode);
FileError ReadBuffered(std::int16_t reference, std::int32_t* count, void* destination);
FileError WriteBuffered(std::int16_t reference, std::int32_t count, const void* source);
// Mode 0 nothing, 1 absolute, 2 from the end, 3 relative to the position.
FileError SeekBuffered(std::int16_t reference, std::int16_t mode, std::int32_t offset);
// The position (buffer offset plus position in it).
std::int32_t BufferedPosition(std::int16_t reference);
FileError CloseBufferedFile(std::int16_t reference);
// Writes through an already open reference (closing it is the caller's):
// the buffer is flushed by ReleaseBufferedFile.
FileError AttachBufferedFile(std::int16_t reference, std::int16_t mode);
FileError ReleaseBufferedFile(std::int16_t reference);
void InitBufferPool(std::int16_t count);
void FreeBufferedFiles();
// Transfers made on files by this layer since start (for the check that a
// seek inside the buffer costs none).
std::int32_t BufferedFileTransfers();

// --- Book files ------------------------------------------------------------

// What the waiting and locating of OpenBookFileWithRetry show; each may be
// null (then no notice, no Escape, no locate dialog). The program installs
// the dialogs at start-up.
struct BookFileHooks {
    void (*showBusyNotice)() = nullptr;   // dialog 180 with the busy cursor
    void (*closeBusyNotice)() = nullptr;
    bool (*escapePending)() = nullptr;    // a key-down of Escape waits
    // The Open dialog (template 170) to find a file not found: true with the
    // chosen path.
    bool (*locateFile)(const std::string& path, std::string* chosen) = nullptr;
    std::uint32_t (*ticks)() = nullptr;   // sixtieths of a second
    void (*pause)() = nullptr;            // between attempts
    void (*conversionNotice)(bool open) = nullptr;  // dialog 179, "Converting MacOS book..."
};
void SetBookFileHooks(const BookFileHooks& hooks);

// Opens the book's file, retrying once a second while it is busy (-49 or
// -54): notice 180 after two seconds, Escape ends the wait with 32767. A
// file not found is offered to the locate dialog when askLocate is set
// (*path then takes the chosen file).
FileError OpenBookFileWithRetry(std::string* path, std::int16_t volume, std::int16_t* reference, std::int16_t mode,
                                bool askLocate);
// Holds the book file open (mode 3); 0 when already held. With alert, a
// failure shows 142 (not found) or 138 with the book's path.
FileError LockBookFile(BookRecord* book, bool alert);
bool IsBookFileLocked(const BookRecord* book);
void UnlockBookFile(BookRecord* book);

// Writes a new empty book file (106 bytes) at the path, replacing any file
// there; the date is the creation date given (seconds since 1904).
FileError CreateBookFile(const std::string& path, std::uint32_t created);
// The prefix: version, type and mark as read, and the byte order of the
// other readers. A file whose first two bytes are not zero is an older
// layout: version its first word, "MM", VPR3, "BK", and the position 0.
FileError ReadBookHeader(std::int16_t reference, std::int32_t* version, FourCharCode* type, std::uint16_t* mark);
bool BookHeaderIsSwapped();
// The palette window block (converted), then the position 0 again.
FileError ReadBookWindowBlock(PaletteWindowBlock* out, std::int16_t reference);
// Reads everything but the chapters into the book (its fileReference open
// for reading), checking every count and length against the file: 0, 70
// (version) or 141 (damaged, cut short, counts or lengths out of range).
std::int16_t ReadBookFile(BookRecord* book);
// Reads the chapter entries from the start of the file into the book's
// rows: records converted and paths rewritten for "MM" books, section-start
// lists into new handles, the memory fields cleared. A failure leaves the
// rows read so far and sets outOfStep.
FileError ReadChapterEntries(std::int16_t reference, BookRecord* book);
// Writes a changed book: the lock held, the whole book written into a new
// file beside it, which then replaces it; the changed bits cleared. A
// failure is alerted and leaves the book file and the bits as they were.
std::int16_t SaveBook(BookRecord* book);
// The book's bytes as SaveBook writes them.
std::vector<std::uint8_t> EncodeBook(const BookRecord& book);
