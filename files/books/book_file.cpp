#include "files/books/book_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "files/atomic_replace.h"
#include "files/conversion_notice.h"
#include "platform/byte_order.h"
#include "platform/control_resources.h"
#include "platform/dates.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace {

// --- Buffered files ----------------------------------------------------------

struct PoolBuffer {
    std::unique_ptr<std::uint8_t[]> storage;  // the pool owns its buffers to the end of the program
    std::uint8_t* data = nullptr;
    bool inUse = false;
};

// One open file of the layer. A reading entry holds `valid` bytes of the
// file from `offset` (0 when empty; the file then stands at offset); a
// writing entry holds `position` bytes to be written at `offset`.
struct BufferedFile {
    std::uint8_t* buffer = nullptr;
    bool ownBuffer = false;
    std::int32_t valid = 0;
    std::int32_t position = 0;
    std::int32_t offset = 0;
    std::int16_t mode = 0;
    std::int16_t volume = 0;
    std::int16_t lastError = 0;
    std::int16_t reference = 0;
    bool attached = false;  // the caller closes the reference
};

std::vector<PoolBuffer> gPool;
std::vector<BufferedFile> gFiles;
std::int32_t gTransfers = 0;

BufferedFile* FindEntry(std::int16_t reference) {
    if (reference == 0) return nullptr;
    for (BufferedFile& file : gFiles)
        if (file.reference == reference) return &file;
    return nullptr;
}

bool TakeBuffer(BufferedFile* file) {
    for (PoolBuffer& buffer : gPool) {
        if (!buffer.inUse && buffer.data) {
            buffer.inUse = true;
            file->buffer = buffer.data;
            file->ownBuffer = false;
            return true;
        }
    }
    file->buffer = new (std::nothrow) std::uint8_t[kBookBufferSize];
    file->ownBuffer = true;
    return file->buffer != nullptr;
}

void GiveBackBuffer(BufferedFile* file) {
    if (file->ownBuffer) {
        delete[] file->buffer;
    } else {
        for (PoolBuffer& buffer : gPool)
            if (buffer.data == file->buffer) buffer.inUse = false;
    }
    file->buffer = nullptr;
}

FileError FileRead(std::int16_t reference, std::int32_t* count, void* destination) {
    ++gTransfers;
    return ReadFromFile(reference, count, destination);
}
FileError FileWrite(std::int16_t reference, std::int32_t count, const void* source) {
    ++gTransfers;
    std::int32_t n = count;
    FileError error = WriteToFile(reference, &n, source);
    if (!error && n != count) error = kErrorIO;
    return error;
}
FileError FileSeek(std::int16_t reference, std::int32_t offset) {
    ++gTransfers;
    return SetFilePosition(reference, 1, offset);
}

FileError Flush(BufferedFile* file) {
    if (file->position == 0) return kFileOk;
    FileError error = FileWrite(file->reference, file->position, file->buffer);
    if (error) return file->lastError = error;
    file->offset += file->position;
    file->position = 0;
    return kFileOk;
}

bool IsWriting(const BufferedFile& file) { return file.mode == 2; }

FileError AddEntry(std::int16_t reference, std::int16_t volume, std::int16_t mode, bool attached) {
    BufferedFile file;
    file.reference = reference;
    file.volume = volume;
    file.mode = mode;
    file.attached = attached;
    if (!TakeBuffer(&file)) return kMemoryFull;
    if (gFiles.size() == gFiles.capacity()) gFiles.reserve(gFiles.size() + 4);
    gFiles.push_back(file);
    return kFileOk;
}

// --- Byte order ----------------------------------------------------------------

bool gSwapped = false;

// Field templates of the other platform's records (codes of SwapRecordWithTemplate).
const std::int8_t kInfoTemplate[] = {4, 102, 4, 4, 4, 4};
const std::int8_t kPageInfoCodes[] = {1, 1, 1, 1, 2, 1, 1, -1, -15, 2};

std::vector<std::int8_t> ChapterTemplate() {
    std::vector<std::int8_t> codes;
    for (int copy = 0; copy < 2; ++copy) {
        codes.insert(codes.end(), {2, 2});
        codes.insert(codes.end(), std::begin(kPageInfoCodes), std::end(kPageInfoCodes));
        codes.insert(codes.end(), std::begin(kPageInfoCodes), std::end(kPageInfoCodes));
        codes.insert(codes.end(), {-1, -1, -14, 2});
    }
    codes.insert(codes.end(), {2, 2, 4, 4, 4, 4, -1, -15, 2, 4, 102, 101});
    return codes;
}

std::vector<std::int8_t> ListDefinitionTemplate() {
    std::vector<std::int8_t> codes = {98, 2, -15, -1};
    for (int level = 0; level < 32; ++level) codes.insert(codes.end(), {2, 1, 1, 2, 2});
    return codes;
}

const std::int8_t kBuiltListTemplate[] = {2, 1, 1, 4, 4, 4, 102, 2, 1, 1, 101};

void SwapWith(void* record, const std::int8_t* codes, std::size_t count, std::int32_t size) {
    SwapRecordWithTemplate(record, codes, static_cast<std::int32_t>(count), size, kFromFileForm);
}

std::uint16_t Swap16(std::uint16_t v) { return gSwapped ? __builtin_bswap16(v) : v; }
std::uint32_t Swap32(std::uint32_t v) { return gSwapped ? __builtin_bswap32(v) : v; }

void ConvertChapter(ChapterRecord* record) {
    static const std::vector<std::int8_t> codes = ChapterTemplate();
    SwapWith(record, codes.data(), codes.size(), sizeof(ChapterRecord));
    const std::string rewritten = RewriteColonPath(record->path);
    std::memset(record->path, 0, sizeof record->path);
    std::memcpy(record->path, rewritten.data(), std::min<std::size_t>(rewritten.size(), 255));
}

void ConvertRecords(Handle handle, std::int32_t recordSize, const std::int8_t* codes, std::size_t count) {
    if (handle == kNoHandle) return;
    auto* bytes = DerefHandleAs<std::uint8_t>(handle);
    const std::int32_t size = GetHandleSize(handle);
    for (std::int32_t at = 0; bytes && at + recordSize <= size; at += recordSize)
        SwapWith(bytes + at, codes, count, recordSize);
}

bool TextEndsInField(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

// --- Reading helpers -------------------------------------------------------------

FileError ReadExactly(std::int16_t reference, void* destination, std::int32_t count) {
    std::int32_t n = count;
    FileError error = ReadBuffered(reference, &n, destination);
    if (!error && n != count) error = kErrorEndOfFile;
    return error;
}

FileError Read16(std::int16_t reference, std::uint16_t* value) {
    FileError error = ReadExactly(reference, value, 2);
    if (!error) *value = Swap16(*value);
    return error;
}
FileError Read32(std::int16_t reference, std::uint32_t* value) {
    FileError error = ReadExactly(reference, value, 4);
    if (!error) *value = Swap32(*value);
    return error;
}

// A length read from the file: a whole number of records that lies within
// the file from the current position.
bool LengthFits(std::int16_t reference, std::uint32_t length, std::int32_t recordSize, std::int32_t fileLength) {
    if (length % static_cast<std::uint32_t>(recordSize) != 0) return false;
    const std::int64_t end = static_cast<std::int64_t>(BufferedPosition(reference)) + length;
    return end <= fileLength;
}

FileError ReadBlockHandle(std::int16_t reference, std::uint32_t length, Handle* out) {
    *out = AllocateHandle(static_cast<std::int32_t>(length));
    if (*out == kNoHandle) return kMemoryFull;
    if (length == 0) return kFileOk;
    FileError error = ReadExactly(reference, DerefHandle(*out), static_cast<std::int32_t>(length));
    if (error) DisposeHandleAndClear(out);
    return error;
}

// --- Writing -----------------------------------------------------------------------

void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) { Append(out, &v, 2); }
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) { Append(out, &v, 4); }

void AppendHandle(std::vector<std::uint8_t>& out, Handle handle) {
    const std::int32_t size = handle == kNoHandle || handle == 0xFFFFFFFFu ? 0 : std::max(0, GetHandleSize(handle));
    Append32(out, static_cast<std::uint32_t>(size));
    if (size > 0) Append(out, DerefHandle(handle), static_cast<std::size_t>(size));
}

void AppendPrefix(std::vector<std::uint8_t>& out) {
    const std::uint8_t prefix[20] = {0, 0, 'I', 'I', 'V', 'P', 'R', '3', 0x0B, 0x00, 0x0B, 0x00, 'B', 'K', 0, 0, 0, 0, 0, 0};
    Append(out, prefix, sizeof prefix);
}

// --- Waiting ----------------------------------------------------------------------

BookFileHooks gHooks;
sys::WindowHandle gBusyNotice = 0;
constexpr std::int16_t kBusyNoticeTemplate = 180;

std::uint32_t Ticks() { return gHooks.ticks ? gHooks.ticks() : TicksNow(); }

void Pause() {
    if (gHooks.pause) {
        gHooks.pause();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

intptr_t BusyNoticeProc(sys::WindowHandle, std::uint32_t message, sys::WParam, sys::LParam) {
    return message == sys::kMessageInitDialog ? 1 : 0;
}

void ShowBusyNotice() {
    if (gHooks.showBusyNotice) {
        gHooks.showBusyNotice();
        return;
    }
    SetCursorById(kCursorIdWait);
    if (gBusyNotice || !GetFrameWindow()) return;
    void* copy = LoadDialogTemplate(kBusyNoticeTemplate);
    if (!copy) return;
    gBusyNotice = sys::CreateDialogFromTemplateData(static_cast<const std::uint8_t*>(copy),
                                                    std::size_t(GetPointerSize(copy)), GetFrameWindow(),
                                                    BusyNoticeProc, 0);
    FreePointer(copy);
    if (!gBusyNotice) return;
    CenterWindowOverParent(gBusyNotice);
    sys::ShowWindow(gBusyNotice, sys::kShowNormal);
    sys::UpdateWindow(gBusyNotice);
}

void CloseBusyNotice() {
    if (gHooks.closeBusyNotice) {
        gHooks.closeBusyNotice();
        return;
    }
    if (gBusyNotice) sys::DestroyWindow(gBusyNotice);
    gBusyNotice = 0;
    SetCursorById(kCursorIdArrow);
}

bool EscapePending() {
    if (gHooks.escapePending) return gHooks.escapePending();
    QueueEventRecord event{};
    return PollEventQueue(kMaskKeyDown, &event) && event.wParam == 27 && TakeQueuedEvent(kMaskKeyDown, &event);
}

std::int16_t PermissionOfMode(std::int16_t mode) {
    switch (mode) {
        case 1: return kPermissionRead;
        case 2:
        case 3: return kPermissionReadWrite;
        default: return kPermissionSharedWrite;
    }
}

}  // namespace

// --- Chapters ---------------------------------------------------------------------

Handle ChapterSectionStarts(const ChapterRecord& record) {
    const Handle handle = record.sectionStarts;
    return handle == 0xFFFFFFFFu ? kNoHandle : handle;
}

void FreeBookContents(BookRecord* book) {
    for (ChapterRecord& record : book->chapters) {
        Handle starts = ChapterSectionStarts(record);
        if (starts != kNoHandle) FreeHandle(starts);
        record.sectionStarts = kNoHandle;
    }
    DisposeHandleAndClear(&book->listDefinitions);
    DisposeHandleAndClear(&book->builtLists);
    ClearBookListEntries(&book->listEntries);
}

std::string ChapterFileName(const char* path) {
    const std::string text(path ? path : "");
    const std::size_t cut = text.find_last_of("/\\:");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string RewriteColonPath(const char* path) {
    std::string out;
    bool first = true;
    for (const char* p = path; *p && out.size() < 255; ++p) {
        if (*p != ':') {
            out += *p;
        } else if (first) {
            out += ":\\";
            first = false;
        } else {
            out += '\\';
        }
    }
    if (out.size() > 255) out.resize(255);
    return out;
}

// --- Buffered files ---------------------------------------------------------------

void InitBufferPool(std::int16_t count) {
    if (!gPool.empty()) return;
    for (std::int16_t i = 0; i < count; ++i) {
        PoolBuffer buffer;
        buffer.storage.reset(new (std::nothrow) std::uint8_t[kBookBufferSize]);
        buffer.data = buffer.storage.get();
        gPool.push_back(std::move(buffer));
    }
}

void FreeBufferedFiles() {
    while (!gFiles.empty()) {
        if (gFiles.back().attached)
            ReleaseBufferedFile(gFiles.back().reference);
        else
            CloseBufferedFile(gFiles.back().reference);
    }
    gPool.clear();
    gFiles.clear();
    gFiles.shrink_to_fit();
}

std::int32_t BufferedFileTransfers() { return gTransfers; }

FileError OpenBufferedFile(const std::string& path, std::int16_t volume, std::int16_t* reference, std::int16_t mode) {
    *reference = 0;
    if (mode < 1 || mode > 4) return kErrorPermission;
    std::int16_t opened = 0;
    FileError error = OpenFileReference(volume, 0, path.c_str(), PermissionOfMode(mode), &opened);
    if (error) {
        // A writer told that this program holds the file gets its reference back: not ours to keep.
        return error;
    }
    error = AddEntry(opened, volume, mode, false);
    if (error) {
        CloseFileReference(opened);
        return error;
    }
    *reference = opened;
    return kFileOk;
}

FileError AttachBufferedFile(std::int16_t reference, std::int16_t mode) {
    if (FindEntry(reference)) return kErrorBadParameter;
    return AddEntry(reference, 0, mode, true);
}

FileError ReadBuffered(std::int16_t reference, std::int32_t* count, void* destination) {
    BufferedFile* file = FindEntry(reference);
    if (!file) {
        *count = 0;
        return kErrorFileNotFound;
    }
    const std::int32_t wanted = std::max(0, *count);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::int32_t delivered = std::min(wanted, file->valid - file->position);
    if (delivered > 0) {
        std::memcpy(out, file->buffer + file->position, static_cast<std::size_t>(delivered));
        file->position += delivered;
    } else {
        delivered = 0;
    }
    FileError error = kFileOk;
    const std::int32_t rest = wanted - delivered;
    if (rest > 0) {
        const std::int32_t filePosition = file->offset + file->valid;
        if (rest <= kBookBufferSize) {
            std::int32_t n = kBookBufferSize;
            error = FileRead(reference, &n, file->buffer);
            if (error == kErrorEndOfFile) error = kFileOk;
            n = std::max(0, n);
            file->offset = filePosition;
            file->valid = n;
            const std::int32_t take = std::min(rest, n);
            std::memcpy(out + delivered, file->buffer, static_cast<std::size_t>(take));
            file->position = take;
            delivered += take;
        } else {
            std::int32_t n = rest;
            error = FileRead(reference, &n, out + delivered);
            if (error == kErrorEndOfFile) error = kFileOk;
            n = std::max(0, n);
            delivered += n;
            file->offset = filePosition + n;
            file->valid = file->position = 0;
        }
    }
    *count = delivered;
    if (!error && delivered < wanted) error = kErrorEndOfFile;
    if (error) file->lastError = error;
    return error;
}

FileError WriteBuffered(std::int16_t reference, std::int32_t count, const void* source) {
    BufferedFile* file = FindEntry(reference);
    if (!file) return kErrorFileNotFound;
    if (count <= 0) return kFileOk;
    if (file->position + count > kBookBufferSize) {
        if (FileError error = Flush(file)) return error;
    }
    if (count <= kBookBufferSize) {
        std::memcpy(file->buffer + file->position, source, static_cast<std::size_t>(count));
        file->position += count;
        return kFileOk;
    }
    if (FileError error = FileWrite(reference, count, source)) return file->lastError = error;
    file->offset += count;
    return kFileOk;
}

std::int32_t BufferedPosition(std::int16_t reference) {
    const BufferedFile* file = FindEntry(reference);
    return file ? file->offset + file->position : 0;
}

FileError SeekBuffered(std::int16_t reference, std::int16_t mode, std::int32_t offset) {
    BufferedFile* file = FindEntry(reference);
    if (!file) return kErrorFileNotFound;
    if (mode == 0) return kFileOk;
    std::int64_t target = offset;
    if (mode == 2) {
        std::int32_t length = 0;
        if (FileError error = GetFileLength(reference, &length)) return error;
        if (IsWriting(*file)) length = std::max(length, file->offset + file->position);
        target = static_cast<std::int64_t>(length) + offset;
    } else if (mode == 3) {
        target = static_cast<std::int64_t>(file->offset) + file->position + offset;
    }
    if (target < 0 || target > INT32_MAX) return kErrorPositionBeyondEnd;
    const auto to = static_cast<std::int32_t>(target);
    if (!IsWriting(*file)) {
        if (to >= file->offset && to <= file->offset + file->valid) {
            file->position = to - file->offset;
            return kFileOk;
        }
        FileError error = FileSeek(reference, to);
        if (error) return file->lastError = error;
        file->offset = to;
        file->valid = file->position = 0;
        return kFileOk;
    }
    if (FileError error = Flush(file)) return error;
    if (FileError error = FileSeek(reference, to)) return file->lastError = error;
    file->offset = to;
    return kFileOk;
}

FileError ReleaseBufferedFile(std::int16_t reference) {
    BufferedFile* file = FindEntry(reference);
    if (!file) return kErrorFileNotFound;
    FileError error = IsWriting(*file) ? Flush(file) : kFileOk;
    GiveBackBuffer(file);
    gFiles.erase(gFiles.begin() + (file - gFiles.data()));
    return error;
}

FileError CloseBufferedFile(std::int16_t reference) {
    BufferedFile* file = FindEntry(reference);
    if (!file) return kErrorFileNotFound;
    const bool attached = file->attached;
    FileError error = ReleaseBufferedFile(reference);
    if (!attached) {
        FileError closed = CloseFileReference(reference);
        if (!error) error = closed;
    }
    return error;
}

// --- Book files -----------------------------------------------------------------------

void SetBookFileHooks(const BookFileHooks& hooks) { gHooks = hooks; }

FileError OpenBookFileWithRetry(std::string* path, std::int16_t volume, std::int16_t* reference, std::int16_t mode,
                                bool askLocate) {
    const std::uint32_t started = Ticks();
    std::uint32_t lastAttempt = started;
    bool noticeShown = false;
    FileError error = OpenBufferedFile(*path, volume, reference, mode);
    for (;;) {
        if (error == kErrorFileNotFound && askLocate && gHooks.locateFile) {
            std::string chosen;
            if (!gHooks.locateFile(*path, &chosen)) break;
            *path = chosen;
            lastAttempt = Ticks();
            error = OpenBufferedFile(*path, volume, reference, mode);
            continue;
        }
        if (error != kErrorOpenForWriting && error != kErrorPermission) break;
        // The file is busy: the notice after two seconds, Escape ends the wait.
        if (!noticeShown && Ticks() - started >= 120) {
            ShowBusyNotice();
            noticeShown = true;
        }
        if (EscapePending()) {
            error = kResultCancelled;
            break;
        }
        if (Ticks() - lastAttempt < 60) {
            Pause();
            continue;
        }
        lastAttempt = Ticks();
        error = OpenBufferedFile(*path, volume, reference, mode);
    }
    if (noticeShown) CloseBusyNotice();
    if (error) *reference = 0;
    return error;
}

FileError LockBookFile(BookRecord* book, bool alert) {
    if (book->fileReference != 0) return kFileOk;
    std::string path = book->path;
    std::int16_t reference = 0;
    FileError error = OpenBookFileWithRetry(&path, static_cast<std::int16_t>(book->volume), &reference, 3, true);
    if (!error) {
        book->path = path;
        book->fileReference = reference;
        return kFileOk;
    }
    if (alert && error != kResultCancelled) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(book->path.c_str()), 0, 0);
        AlertErrorCode(error == kErrorFileNotFound ? kMessageBookNotFound : kMessageBookAccess);
    }
    return error;
}

bool IsBookFileLocked(const BookRecord* book) { return book->fileReference != 0; }

void UnlockBookFile(BookRecord* book) {
    if (book->fileReference != 0) CloseBufferedFile(book->fileReference);
    book->fileReference = 0;
}

std::vector<std::uint8_t> EncodeBook(const BookRecord& book) {
    std::vector<std::uint8_t> out;
    AppendPrefix(out);
    Append(out, &book.info, sizeof book.info);
    Append(out, &book.windowBlock, sizeof book.windowBlock);
    Append16(out, static_cast<std::uint16_t>(book.chapters.size()));
    for (const ChapterRecord& record : book.chapters) {
        Append(out, &record, sizeof record);
        AppendHandle(out, ChapterSectionStarts(record));
    }
    AppendHandle(out, book.listDefinitions);
    AppendHandle(out, book.builtLists);
    return out;
}

namespace {

struct EncodedBook {
    const std::vector<std::uint8_t>* bytes;
};

std::int16_t WriteEncoded(std::int16_t reference, void* context) {
    const auto& bytes = *static_cast<EncodedBook*>(context)->bytes;
    FileError error = AttachBufferedFile(reference, 2);
    if (error) return error;
    // Through the layer in pieces as the records come, so that a large
    // book is written in buffer-sized transfers.
    std::size_t at = 0;
    while (!error && at < bytes.size()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 380);
        error = WriteBuffered(reference, static_cast<std::int32_t>(piece), bytes.data() + at);
        at += piece;
    }
    FileError released = ReleaseBufferedFile(reference);
    return error ? error : released;
}

PaletteWindowBlock DefaultWindowBlock() {
    PaletteWindowBlock block{200, 200, 0, 0, {0, 0}};
    if (Handle resource = LoadResourceByType(MakeFourCharCode("BKPR"), 1)) {
        if (GetHandleSize(resource) >= static_cast<std::int32_t>(sizeof block))
            std::memcpy(&block, DerefHandle(resource), sizeof block);
    }
    return block;
}

}  // namespace

FileError CreateBookFile(const std::string& path, std::uint32_t created) {
    BookRecord book;
    book.info.created = created;
    book.windowBlock = DefaultWindowBlock();
    const std::vector<std::uint8_t> bytes = EncodeBook(book);
    InitBufferPool(2);
    EncodedBook context{&bytes};
    return ReplaceFile(path, WriteEncoded, &context, nullptr, nullptr);
}

bool BookHeaderIsSwapped() { return gSwapped; }

FileError ReadBookHeader(std::int16_t reference, std::int32_t* version, FourCharCode* type, std::uint16_t* mark) {
    FileError error = SeekBuffered(reference, 1, 0);
    if (error) return error;
    std::uint8_t prefix[20] = {};
    std::int32_t n = 2;
    error = ReadBuffered(reference, &n, prefix);
    if (error) return error;
    if (prefix[0] != 0 || prefix[1] != 0) {
        // An older layout without the prefix: its first word is the version.
        gSwapped = true;
        *version = static_cast<std::int16_t>(prefix[0] << 8 | prefix[1]);
        *type = kBookFileType;
        *mark = 'B' | 'K' << 8;
        return SeekBuffered(reference, 1, 0);
    }
    error = ReadExactly(reference, prefix + 2, 18);
    if (error) return error;
    if (prefix[2] == 'I' && prefix[3] == 'I')
        gSwapped = false;
    else if (prefix[2] == 'M' && prefix[3] == 'M')
        gSwapped = true;
    else
        return kMessageBookDamaged;
    std::uint32_t v = 0;
    std::memcpy(&v, prefix + 8, 4);
    *version = static_cast<std::int32_t>(Swap32(v));
    std::memcpy(type, prefix + 4, 4);
    *mark = static_cast<std::uint16_t>(prefix[12] | prefix[13] << 8);
    return kFileOk;
}

FileError ReadBookWindowBlock(PaletteWindowBlock* out, std::int16_t reference) {
    std::int32_t version = 0;
    FourCharCode type = 0;
    std::uint16_t mark = 0;
    FileError error = ReadBookHeader(reference, &version, &type, &mark);
    if (!error) error = SeekBuffered(reference, 3, sizeof(BookInfoBlock));
    if (!error) error = ReadExactly(reference, out, sizeof *out);
    if (!error && gSwapped) {
        SwapRecordByTemplate(out, kSwapAll32, sizeof *out, kFromFileForm);
        out->width = out->height = 0;
    }
    FileError again = SeekBuffered(reference, 1, 0);
    return error ? error : again;
}

std::int16_t ReadBookFile(BookRecord* book) {
    const std::int16_t reference = book->fileReference;
    std::int32_t fileLength = 0;
    if (GetFileLength(reference, &fileLength) != kFileOk) return kMessageBookDamaged;
    std::int32_t version = 0;
    FourCharCode type = 0;
    std::uint16_t mark = 0;
    if (ReadBookHeader(reference, &version, &type, &mark) != kFileOk) return kMessageBookDamaged;
    const bool notice = gSwapped;
    if (notice) {
        OpenConversionNotice(GetIndexedString(500, 431).c_str());
        book->flags |= kBookChanged;
    }
    auto finish = [&](std::int16_t result) {
        if (notice) CloseConversionNotice();
        if (result != 0) DisposeHandleAndClear(&book->listDefinitions), DisposeHandleAndClear(&book->builtLists);
        return result;
    };
    if (ReadExactly(reference, &book->info, sizeof book->info) != kFileOk) return finish(kMessageBookDamaged);
    if (gSwapped) SwapWith(&book->info, kInfoTemplate, sizeof kInfoTemplate, sizeof book->info);
    if ((version >> 16) < 11) return finish(kMessageBadFormat);
    if (type != kBookFileType || mark != ('B' | 'K' << 8)) return finish(kMessageBookDamaged);
    if (ReadExactly(reference, &book->windowBlock, sizeof book->windowBlock) != kFileOk)
        return finish(kMessageBookDamaged);
    if (gSwapped) {
        SwapRecordByTemplate(&book->windowBlock, kSwapAll32, sizeof book->windowBlock, kFromFileForm);
        book->windowBlock.width = book->windowBlock.height = 0;
    }
    std::uint16_t count = 0;
    if (Read16(reference, &count) != kFileOk || count > kMaxBookChapters) return finish(kMessageBookDamaged);
    for (std::uint16_t i = 0; i < count; ++i) {
        ChapterRecord record{};
        std::uint32_t length = 0;
        if (ReadExactly(reference, &record, sizeof record) != kFileOk || Read32(reference, &length) != kFileOk)
            return finish(kMessageBookDamaged);
        // Texts of this system's books must end inside their fields; the
        // other platform's are length-prefixed and always end there.
        if (!gSwapped && (!TextEndsInField(record.userName, sizeof record.userName) ||
                          !TextEndsInField(record.path, sizeof record.path)))
            return finish(kMessageBookDamaged);
        if (!LengthFits(reference, length, kSectionStartEntrySize, fileLength) ||
            SeekBuffered(reference, 3, static_cast<std::int32_t>(length)) != kFileOk)
            return finish(kMessageBookDamaged);
    }
    std::uint32_t length = 0;
    if (Read32(reference, &length) != kFileOk || !LengthFits(reference, length, kBookListDefinitionSize, fileLength))
        return finish(kMessageBookDamaged);
    if (FileError error = ReadBlockHandle(reference, length, &book->listDefinitions))
        return finish(error == kMemoryFull ? error : kMessageBookDamaged);
    if (Read32(reference, &length) != kFileOk || !LengthFits(reference, length, kBookBuiltListSize, fileLength))
        return finish(kMessageBookDamaged);
    if (FileError error = ReadBlockHandle(reference, length, &book->builtLists))
        return finish(error == kMemoryFull ? error : kMessageBookDamaged);
    if (gSwapped) {
        static const std::vector<std::int8_t> listCodes = ListDefinitionTemplate();
        ConvertRecords(book->listDefinitions, kBookListDefinitionSize, listCodes.data(), listCodes.size());
        ConvertRecords(book->builtLists, kBookBuiltListSize, kBuiltListTemplate, sizeof kBuiltListTemplate);
    }
    return finish(0);
}

FileError ReadChapterEntries(std::int16_t reference, BookRecord* book) {
    std::int32_t version = 0;
    FourCharCode type = 0;
    std::uint16_t mark = 0;
    std::int32_t fileLength = 0;
    FileError error = GetFileLength(reference, &fileLength);
    if (!error) error = ReadBookHeader(reference, &version, &type, &mark);
    if (!error) error = SeekBuffered(reference, 3, sizeof(BookInfoBlock) + sizeof(PaletteWindowBlock));
    std::uint16_t count = 0;
    if (!error) error = Read16(reference, &count);
    if (!error && count > kMaxBookChapters) error = kMessageBookDamaged;
    for (std::uint16_t i = 0; !error && i < count; ++i) {
        ChapterRecord record{};
        std::uint32_t length = 0;
        error = ReadExactly(reference, &record, sizeof record);
        if (!error) error = Read32(reference, &length);
        if (error) break;
        if (gSwapped) ConvertChapter(&record);
        record.userName[sizeof record.userName - 1] = 0;
        record.path[sizeof record.path - 1] = 0;
        record.document = 0;
        record.sectionStarts = kNoHandle;
        if (length != 0) {
            if (!LengthFits(reference, length, kSectionStartEntrySize, fileLength)) {
                error = kMessageBookDamaged;
                break;
            }
            Handle starts = kNoHandle;
            error = ReadBlockHandle(reference, length, &starts);
            if (error) break;
            record.sectionStarts = starts;
        }
        book->chapters.push_back(record);
    }
    if (error) book->outOfStep = true;
    return error;
}

std::int16_t SaveBook(BookRecord* book) {
    if (!(book->flags & kBookChanged)) return 0;
    if (book->outOfStep) {
        // What was read is not the whole book: writing it would lose the rest.
        AlertErrorCode(kMessageBookDamaged);
        return kMessageBookDamaged;
    }
    if (LockBookFile(book, true) != kFileOk) return kMessageBookAccess;
    ClearPendingError();
    const std::vector<std::uint8_t> bytes = EncodeBook(*book);
    EncodedBook context{&bytes};
    // The new contents go to a file of their own beside the book, which
    // then takes the book's place in one rename: the book file is whole at
    // every moment, and two books of one folder never share a file.
    std::int16_t error = ReplaceFile(FollowSymbolicLinks(book->path), WriteEncoded, &context, nullptr, nullptr);
    UnlockBookFile(book);
    if (error) {
        AlertErrorCode(error);
        return error;
    }
    book->flags &= static_cast<std::uint16_t>(~(kBookChanged | kBookFlagBit0));
    return 0;
}
