// The import stream's buffer: a push-back area followed by the chunk area.
// Each refill moves the bytes that were read but not yet delivered (the
// start of a record cut by the chunk boundary) in front of the next chunk,
// into the push-back area when they fit there, so the record arrives whole.
#include "platform/import_stream.h"

#include <algorithm>
#include <cstring>

namespace {

struct ImportStream {
    bool open = false;
    std::uint8_t separator = 0;
    std::int32_t pushBack = 0;
    std::int32_t chunk = 0;
    std::int32_t bufferSize = 0;
    char* buffer = nullptr;  // bufferSize + 1 bytes, room for the final NUL
    char* dataStart = nullptr;
    char* dataEnd = nullptr;  // the NUL that ends the valid data
    char* tailEnd = nullptr;  // end of the bytes read so far
    char keptByte = 0;        // the byte the NUL replaced
    bool hasKept = false;
    Handle sources = kNoHandle;  // pointers to record copies, ending with null
    std::int32_t nextSource = 0;
    bool sourceOpen = false;
    std::int16_t fileReference = 0;
    Handle memoryBlock = kNoHandle;
    std::int32_t memoryOffset = 0;
    std::int64_t totalSize = 0;
    std::int64_t bytesRead = 0;
    std::int32_t progress = 0;
    char** cursorVariable = nullptr;
};

ImportStream gStream;
ImportProgressProc gProgressProc = nullptr;

void** SourceList() { return DerefHandleAs<void*>(gStream.sources); }

void CloseSource() {
    if (gStream.sourceOpen && gStream.fileReference) CloseFileReference(gStream.fileReference);
    gStream.sourceOpen = false;
    gStream.fileReference = 0;
    gStream.memoryBlock = kNoHandle;
    gStream.memoryOffset = 0;
}

// Opens the next source; 1 when one was opened, 0 when none is left.
std::int16_t OpenNextSource() {
    void* record = SourceList()[gStream.nextSource];
    if (!record) return 0;
    ++gStream.nextSource;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    if (bytes[0] == kMemoryImportSource) {
        const auto* memory = static_cast<const MemoryImportSourceRecord*>(record);
        gStream.memoryBlock = memory->block;
        gStream.memoryOffset = 0;
        gStream.totalSize += std::max<std::int32_t>(GetHandleSize(memory->block), 0);
    } else {
        const auto* spec = static_cast<const FileSpec*>(record);
        std::int16_t reference = 0;
        FileError error = OpenFileReference(spec->volume, spec->directoryId, spec->name, kPermissionRead, &reference);
        if (error) return error;
        gStream.fileReference = reference;
        std::int32_t length = 0;
        if (GetFileLength(reference, &length) == kFileOk) gStream.totalSize += length;
    }
    gStream.sourceOpen = true;
    return 1;
}

// Reads up to `want` bytes of the current source; the count, or an error.
std::int32_t ReadSource(char* into, std::int32_t want) {
    if (gStream.fileReference) {
        std::int32_t count = want;
        FileError error = ReadFromFile(gStream.fileReference, &count, into);
        if (error && error != kErrorEndOfFile) return error;
        return count;
    }
    std::int32_t size = std::max<std::int32_t>(GetHandleSize(gStream.memoryBlock), 0);
    std::int32_t count = std::min(want, size - gStream.memoryOffset);
    if (count > 0) {
        std::memcpy(into, DerefHandleAs<char>(gStream.memoryBlock) + gStream.memoryOffset,
                    static_cast<size_t>(count));
        gStream.memoryOffset += count;
    }
    return std::max(count, 0);
}

void UpdateProgress() {
    gStream.progress =
        gStream.totalSize > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(gStream.bytesRead * 100 / gStream.totalSize, 100)) : 0;
    // A percentage of 100 takes the bar away, and only closing the stream
    // ends the import: a later source may still follow the ones read so far.
    if (gProgressProc) gProgressProc(std::min(gStream.progress, 99));
}

}  // namespace

void SetImportProgressProc(ImportProgressProc procedure) { gProgressProc = procedure; }

std::int16_t OpenImportStream(std::uint8_t separator, std::int32_t pushBackSize, std::int32_t chunkSize) {
    if (gStream.open) CloseImportStream();
    if (pushBackSize < 0 || chunkSize <= 0) return kErrorBadParameter;
    std::int64_t size = std::max<std::int64_t>(2LL * pushBackSize, chunkSize) + pushBackSize;
    if (size > 0x7FFFFFF0) return kMemoryFull;
    ImportStream s;
    s.buffer = static_cast<char*>(AllocatePointer(static_cast<std::int32_t>(size) + 1));
    if (!s.buffer) return GetMemoryError();
    s.sources = AllocateHandleClear(sizeof(void*));
    if (s.sources == kNoHandle) {
        MemoryError error = GetMemoryError();
        FreePointer(s.buffer);
        return error;
    }
    s.open = true;
    s.separator = separator;
    s.pushBack = pushBackSize;
    s.chunk = chunkSize;
    s.bufferSize = static_cast<std::int32_t>(size);
    s.dataStart = s.dataEnd = s.tailEnd = s.buffer + pushBackSize;
    *s.dataEnd = 0;
    gStream = s;
    return 0;
}

std::int16_t AddImportSource(const void* record) {
    if (!gStream.open || !record) return kErrorBadParameter;
    bool memory = *static_cast<const std::uint8_t*>(record) == kMemoryImportSource;
    std::int32_t size = memory ? sizeof(MemoryImportSourceRecord) : sizeof(FileSpec);
    void* copy = AllocatePointer(size);
    if (!copy) return GetMemoryError();
    std::memcpy(copy, record, static_cast<size_t>(size));
    std::int32_t count = GetHandleSize(gStream.sources) / static_cast<std::int32_t>(sizeof(void*));
    if (!ResizeHandle(gStream.sources, (count + 1) * static_cast<std::int32_t>(sizeof(void*)))) {
        FreePointer(copy);
        return GetMemoryError();
    }
    SourceList()[count - 1] = copy;
    SourceList()[count] = nullptr;
    return 0;
}

std::int16_t ReadImportStream(char** cursor) {
    ImportStream& s = gStream;
    if (!s.open || !cursor || *cursor != s.dataEnd) return kErrorIO;
    s.cursorVariable = cursor;
    for (;;) {
        if (s.hasKept) *s.dataEnd = s.keptByte;
        s.hasKept = false;
        std::int32_t tail = static_cast<std::int32_t>(s.tailEnd - s.dataEnd);
        if (!s.sourceOpen) {
            std::int16_t opened = OpenNextSource();
            if (opened <= 0) {
                // The end, or a source that cannot be opened: the data stays
                // where it was so the cursor keeps its meaning.
                *s.dataEnd = 0;
                s.tailEnd = s.dataEnd;
                return opened;
            }
        }
        char* start = tail <= s.pushBack ? s.buffer + s.pushBack - tail : s.buffer;
        std::memmove(start, s.dataEnd, static_cast<size_t>(tail));
        char* readAt = start + tail;
        std::int32_t want = std::min<std::int32_t>(s.chunk, static_cast<std::int32_t>(s.buffer + s.bufferSize - readAt));
        UpdateProgress();
        std::int32_t got = ReadSource(readAt, want);
        if (got < 0) {
            s.dataStart = s.dataEnd = s.tailEnd = s.buffer + s.pushBack;
            *s.dataEnd = 0;
            *cursor = s.dataEnd;
            CloseSource();
            return static_cast<std::int16_t>(got);
        }
        s.bytesRead += got;
        UpdateProgress();
        char* end = readAt + got;
        s.dataStart = start;
        s.tailEnd = end;
        if (got == want) {
            // Cut after the last separator; without one the whole chunk goes.
            char* cut = end;
            for (char* p = end; p > start; --p) {
                if (static_cast<std::uint8_t>(p[-1]) == s.separator) {
                    cut = p;
                    break;
                }
            }
            if (cut < end) {
                s.keptByte = *cut;
                s.hasKept = true;
            }
            s.dataEnd = cut;
            *cut = 0;
            *cursor = start;
            if (cut == start) return kErrorIO;  // nothing usable
            return 1;
        }
        // The source is finished: its last record ends with it.
        CloseSource();
        s.dataEnd = end;
        *end = 0;
        *cursor = start;
        if (end > start) return 1;
    }
}

char* GetImportCursor() { return gStream.open ? gStream.dataStart : nullptr; }

std::int32_t GetImportBytesConsumed() {
    if (!gStream.open || !gStream.cursorVariable || !*gStream.cursorVariable) return 0;
    return static_cast<std::int32_t>(*gStream.cursorVariable - gStream.dataStart);
}

std::int32_t CountBufferedImportBytes() {
    if (!gStream.open || !gStream.cursorVariable || !*gStream.cursorVariable) return 0;
    const char* at = *gStream.cursorVariable;
    if (at < gStream.dataStart || at > gStream.dataEnd) return 0;
    return static_cast<std::int32_t>(gStream.dataEnd - at);
}

std::int32_t GetImportProgress() { return gStream.progress; }

std::int16_t CloseImportStream() {
    if (!gStream.open) return 0;
    CloseSource();
    void** list = SourceList();
    for (std::int32_t i = 0; list && list[i]; ++i) FreePointer(list[i]);
    FreeHandle(gStream.sources);
    FreePointer(gStream.buffer);
    gStream = ImportStream{};
    gStream.progress = 100;
    if (gProgressProc) gProgressProc(100);
    return 0;
}
