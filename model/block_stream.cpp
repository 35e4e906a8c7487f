#include "model/block_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"
#include "system/machine/machine.h"

BlockStreamState BlockStreams[kBlockStreamCount] = {};
std::int16_t PositionedStream = -1;
std::int16_t BlockStreamError = 0;
std::int16_t CurrentDocumentFile = 0;
std::uint16_t DocumentByteOrder = kByteOrderIntel;
std::int16_t DocumentLinkWidth = 4;

namespace {

DocumentBlockAllocator InstalledAllocator = nullptr;

struct MemoryCopy {
    Handle data = kNoHandle;
    std::int32_t length = 0;
    std::int32_t position = 0;
    std::int16_t slot = -1;
    std::int16_t file = 0;
};
MemoryCopy Copy;

// A file being written from its start (the document writer): its bytes are
// gathered in memory, where the many small writes and the links written
// back cost no system calls, and go into the file in large pieces at the
// end. Past kImageLimit bytes what was gathered goes into the file and the
// rest is written directly.
struct FileImage {
    std::int16_t file = 0;
    std::vector<std::uint8_t> bytes;
    std::int64_t position = 0;
};
FileImage Image;
constexpr std::size_t kImageLimit = std::size_t{64} << 20;
constexpr std::int32_t kImagePiece = 4096;  // a memory page: the pieces a failure can fall between

bool ImageServes(std::int16_t file) { return Image.file != 0 && file == Image.file; }

// The gathered bytes into the file, in pieces; the file's position is left
// where the image's was.
std::int16_t PutImageIntoFile() {
    const std::int16_t file = Image.file;
    const std::int32_t length = static_cast<std::int32_t>(Image.bytes.size());
    std::int16_t error = SetFilePosition(file, 1, 0);
    for (std::int32_t at = 0; !error && at < length; at += kImagePiece) {
        std::int32_t count = std::min(kImagePiece, length - at);
        const std::int32_t wanted = count;
        error = WriteToFile(file, &count, Image.bytes.data() + at);
        if (!error && count != wanted) error = kErrorIO;
    }
    if (!error) error = SetFileLength(file, length);
    if (!error) error = SetFilePosition(file, 1, static_cast<std::int32_t>(Image.position));
    return error;
}

// The physical memory free for use, not all of it: the copy must not push
// the system into paging.
std::uint64_t PlatformMemory() { return sys::GetMemoryStatus().availablePhysical; }
MemoryAvailableSource MemorySource = PlatformMemory;

bool IsScratch(std::int16_t stream) { return stream >= kScratchStream; }
std::int16_t FileOf(std::int16_t stream) { return IsScratch(stream) ? StoryScratchFile : CurrentDocumentFile; }
std::int32_t LinkWidthOf(std::int16_t stream) { return IsScratch(stream) ? 4 : DocumentLinkWidth; }
bool BigEndian(std::int16_t stream) { return !IsScratch(stream) && DocumentByteOrder == kByteOrderMotorola; }

std::int16_t Fail(std::int16_t error) {
    BlockStreamError = error;
    return error;
}

bool CopyServes(std::int16_t file) {
    return Copy.data != kNoHandle && Copy.slot == CurrentDocumentSlot && file != StoryScratchFile;
}

// A link or run count of width bytes in the stream's byte order.
std::int32_t DecodeNumber(std::int16_t stream, const std::uint8_t* bytes, std::int32_t width) {
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < width; i++) {
        const std::int32_t at = BigEndian(stream) ? i : width - 1 - i;
        value = (value << 8) | bytes[at];
    }
    if (width == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
}

void EncodeNumber(std::int16_t stream, std::int32_t number, std::uint8_t* bytes, std::int32_t width) {
    const std::uint32_t value = static_cast<std::uint32_t>(number);
    for (std::int32_t i = 0; i < width; i++) {
        const std::uint8_t byte = static_cast<std::uint8_t>(value >> (8 * i));
        bytes[BigEndian(stream) ? width - 1 - i : i] = byte;
    }
}

std::int16_t ReadAt(std::int16_t stream, std::int64_t position, std::int32_t count, void* buffer) {
    if (position < 0 || position > 0x7FFFFFFF) return kErrorPositionBeyondEnd;
    const std::int16_t file = FileOf(stream);
    std::int16_t error = SetDocumentPosition(file, 1, static_cast<std::int32_t>(position));
    if (!error) error = ReadDocumentBytes(file, count, buffer);
    return error;
}

std::int16_t WriteAt(std::int16_t stream, std::int64_t position, std::int32_t count, const void* buffer) {
    if (position < 0 || position > 0x7FFFFFFF) return kErrorPositionBeyondEnd;
    const std::int16_t file = FileOf(stream);
    std::int16_t error = SetDocumentPosition(file, 1, static_cast<std::int32_t>(position));
    if (!error) error = WriteDocumentBytes(file, count, buffer);
    return error;
}

bool ValidBlock(std::int32_t block) { return block > 0 && block <= kLastFileBlock; }

// The file position of the stream's next data byte.
std::int64_t DataPosition(std::int16_t stream) {
    const BlockStreamState& state = BlockStreams[stream];
    return std::int64_t{state.currentBlock} * kBlockSize - LinkWidthOf(stream) - state.bytesLeft;
}

// Brings the stream's bytes left in line with its offset at the start of a
// transfer; positions the file for it.
std::int16_t BeginTransfer(std::int16_t stream) {
    BlockStreamState& state = BlockStreams[stream];
    const std::int32_t width = LinkWidthOf(stream);
    if (state.offset < 0 || state.offset > kBlockSize - width) state.offset = 0;
    state.bytesLeft = kBlockSize - state.offset - width;
    if (!ValidBlock(state.currentBlock)) return kErrorIO;
    if (PositionedStream != stream) {
        const std::int16_t error =
            SetDocumentPosition(FileOf(stream), 1, (state.currentBlock - 1) * kBlockSize + state.offset);
        if (error) return error;
        PositionedStream = stream;
    }
    return 0;
}

// Where a transfer leaves the offset: in a run, counted in its last block.
void EndTransfer(std::int16_t stream, std::int32_t lastCount) {
    BlockStreamState& state = BlockStreams[stream];
    const std::int32_t width = LinkWidthOf(stream);
    std::int32_t offset;
    if (state.bytesLeft <= kBlockSize - width) offset = kBlockSize - width - state.bytesLeft;
    else if (lastCount > kBlockSize) offset = (lastCount + 2) % kBlockSize;
    else offset = state.offset + lastCount;
    if (offset < 0 || offset > kBlockSize - width) offset = kBlockSize - width;
    state.offset = static_cast<std::int16_t>(offset);
}

// The link at the end of the current block.
std::int16_t ReadLink(std::int16_t stream, std::int32_t* link) {
    const std::int32_t width = LinkWidthOf(stream);
    std::uint8_t bytes[4];
    const std::int16_t error = ReadAt(stream, std::int64_t{BlockStreams[stream].currentBlock} * kBlockSize - width,
                                      width, bytes);
    if (error) return error;
    *link = DecodeNumber(stream, bytes, width);
    return 0;
}

// Follows a link in the middle of a transfer (a zero link is the chain's end).
std::int16_t FollowLink(std::int16_t stream) {
    std::int32_t link = 0;
    std::int16_t error = ReadLink(stream, &link);
    if (error) return error;
    // Past the end of a chain there is nothing to read, in either file.
    if (link == 0) return kErrorIO;
    error = SeekBlockStream(stream, link);
    if (error) return error;
    PositionedStream = -1;
    return 0;
}

std::int16_t Transfer(std::int16_t stream, std::int32_t count, std::uint8_t* readBuffer, const std::uint8_t* writeBuffer,
                      bool skip) {
    if (stream < 0 || stream >= kBlockStreamCount || count < 0) return Fail(kErrorBadParameter);
    if (count == 0) return Fail(0);
    BlockStreamState& state = BlockStreams[stream];
    const BlockStreamState before = state;
    std::int16_t error = BeginTransfer(stream);
    if (error) {
        state = before;
        return Fail(error);
    }
    std::int32_t rest = count;
    std::int32_t done = 0;
    while (rest > state.bytesLeft) {
        const std::int32_t chunk = state.bytesLeft;
        const std::int64_t at = DataPosition(stream);
        if (chunk > 0) {
            if (readBuffer) error = ReadAt(stream, at, chunk, readBuffer + done);
            else if (writeBuffer) error = WriteAt(stream, at, chunk, writeBuffer + done);
            if (error) break;
        }
        done += chunk;
        rest -= chunk;
        if (writeBuffer) {
            state.bytesLeft = rest;  // the allocation sizes a run for the rest
            error = SeekBlockStream(stream, 0);
        } else {
            error = FollowLink(stream);
        }
        if (error) break;
        (void)skip;
    }
    if (!error && rest > 0) {
        const std::int64_t at = DataPosition(stream);
        if (readBuffer) error = ReadAt(stream, at, rest, readBuffer + done);
        else if (writeBuffer) error = WriteAt(stream, at, rest, writeBuffer + done);
        else error = SetDocumentPosition(FileOf(stream), 1, static_cast<std::int32_t>(at + rest));
        if (!error) {
            state.bytesLeft -= rest;
            EndTransfer(stream, rest);
            PositionedStream = stream;
        }
    }
    if (error) {
        if (readBuffer || skip) state = before;
        PositionedStream = -1;
        return Fail(error);
    }
    return Fail(0);
}

std::int16_t AllocateForStream(std::int16_t stream, std::int32_t wanted, std::int32_t* outFirst,
                               std::int32_t* outCount) {
    std::int32_t count = wanted;
    std::int32_t first = 0;
    std::int16_t error;
    if (IsScratch(stream)) {
        error = AllocateScratchBlocks(&first, true, &count);
        if (first < 0) first = -first;
    } else if (InstalledAllocator) {
        error = InstalledAllocator(&first, &count);
    } else {
        error = AllocateDocumentBlocks(&first, &count);
    }
    if (error) return error;
    if (count < 2) count = 1;
    *outFirst = first;
    *outCount = count;
    return 0;
}

// Walks a chain from first and frees its blocks; bounded by the file's size.
std::int16_t FreeChainFrom(std::int16_t stream, std::int32_t first) {
    const std::int32_t width = LinkWidthOf(stream);
    const bool scratch = IsScratch(stream);
    std::int64_t budget = scratch ? CountScratchBlocks() : kLastFileBlock;
    if (!scratch) {
        if (const DocumentBlockState* blocks = GetDocumentBlockState(CurrentDocumentSlot)) budget = blocks->blockCount;
    }
    std::int32_t block = first;
    while (block != 0 && budget-- >= 0) {
        if (block < 0) {
            const std::int32_t runFirst = -block;
            if (!ValidBlock(runFirst)) return kErrorIO;
            std::uint8_t bytes[2];
            std::int16_t error = ReadAt(stream, std::int64_t{runFirst - 1} * kBlockSize, 2, bytes);
            if (error) return error;
            const std::int32_t runCount = static_cast<std::int16_t>(DecodeNumber(stream, bytes, 2));
            if (runCount < 1 || std::int64_t{runFirst} + runCount - 1 > kLastFileBlock) return kErrorIO;
            if (runCount > 1) {
                if (scratch) FreeScratchBlocks(-runFirst, runCount - 1);
                else FreeDocumentBlocks(runFirst, runCount - 1);
            }
            block = runFirst + runCount - 1;
            continue;
        }
        if (!ValidBlock(block)) return kErrorIO;
        std::uint8_t bytes[4];
        std::int16_t error = ReadAt(stream, std::int64_t{block} * kBlockSize - width, width, bytes);
        if (error) return error;
        const std::int32_t next = DecodeNumber(stream, bytes, width);
        if (scratch) FreeScratchBlocks(-block, 1);
        else FreeDocumentBlocks(block, 1);
        block = next;
    }
    return 0;
}

}  // namespace

void SetDocumentBlockAllocator(DocumentBlockAllocator allocator) { InstalledAllocator = allocator; }

std::int16_t SeekBlockStream(std::int16_t stream, std::int32_t block) {
    if (stream < 0 || stream >= kBlockStreamCount) return Fail(kErrorBadParameter);
    BlockStreamState& state = BlockStreams[stream];
    const std::int32_t width = LinkWidthOf(stream);
    if (block > 0) {
        if (!ValidBlock(block)) return Fail(kErrorIO);
        state = {block, kBlockSize - width, 0};
        PositionedStream = -1;
        return Fail(0);
    }
    if (block < 0) {
        // The most negative link names no run (its negation does not fit).
        if (block == INT32_MIN) return Fail(kErrorIO);
        const std::int32_t runFirst = -block;
        if (!ValidBlock(runFirst)) return Fail(kErrorIO);
        std::uint8_t bytes[2];
        const std::int16_t error = ReadAt(stream, std::int64_t{runFirst - 1} * kBlockSize, 2, bytes);
        PositionedStream = -1;
        if (error) return Fail(error);
        const std::int32_t runCount = DecodeNumber(stream, bytes, 2);
        // A run holds at least its own count and link.
        if (runCount < 1 || std::int64_t{runFirst} + runCount - 1 > kLastFileBlock) return Fail(kErrorIO);
        state.currentBlock = runFirst + runCount - 1;
        state.bytesLeft = runCount * kBlockSize - width - 2;
        state.offset = static_cast<std::int16_t>(kBlockSize - width - (state.bytesLeft < kBlockSize - width ? state.bytesLeft : kBlockSize - width));
        return Fail(0);
    }
    // Allocation: a run sized for the rest of the transfer, or one block.
    std::int32_t wanted = 1;
    if (state.currentBlock != 0 && state.bytesLeft > kBlockSize) {
        const std::int64_t blocks = (std::int64_t{state.bytesLeft} + 255) / kBlockSize;
        wanted = blocks > kMaxRunBlocks ? kMaxRunBlocks : static_cast<std::int32_t>(blocks);
    }
    std::int32_t first = 0;
    std::int32_t granted = 0;
    std::int16_t error = AllocateForStream(stream, wanted, &first, &granted);
    PositionedStream = -1;
    if (error) return Fail(error);
    const std::int32_t link = granted > 1 ? -first : first;
    if (state.currentBlock != 0) {
        std::uint8_t bytes[4];
        EncodeNumber(stream, link, bytes, width);
        error = WriteAt(stream, std::int64_t{state.currentBlock} * kBlockSize - width, width, bytes);
        if (error) return Fail(error);
    }
    if (granted > 1) {
        std::uint8_t bytes[2];
        EncodeNumber(stream, granted, bytes, 2);
        error = WriteAt(stream, std::int64_t{first - 1} * kBlockSize, 2, bytes);
        if (error) return Fail(error);
        state.currentBlock = first + granted - 1;
        state.bytesLeft = granted * kBlockSize - width - 2;
    } else {
        state.currentBlock = first;
        state.bytesLeft = kBlockSize - width;
    }
    state.offset = 0;
    return Fail(0);
}

std::int16_t ReadBlockStream(std::int16_t stream, std::int32_t count, void* buffer) {
    if (!buffer && count > 0) return Fail(kErrorBadParameter);
    return Transfer(stream, count, static_cast<std::uint8_t*>(buffer), nullptr, false);
}

std::int16_t WriteBlockStream(std::int16_t stream, std::int32_t count, const void* buffer) {
    if (!buffer && count > 0) return Fail(kErrorBadParameter);
    return Transfer(stream, count, nullptr, static_cast<const std::uint8_t*>(buffer), false);
}

std::int16_t SkipBlockStream(std::int16_t stream, std::int32_t count) {
    return Transfer(stream, count, nullptr, nullptr, true);
}

std::int32_t StreamLong(std::int16_t stream, std::int32_t value) {
    if (!BigEndian(stream)) return value;
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24));
}

std::int16_t ReadBlockStreamHandle(std::int16_t stream, Handle* out) {
    std::int32_t length = 0;
    if (out) *out = kNoHandle;
    std::int16_t error = ReadBlockStream(stream, 4, &length);
    if (error) return error;
    length = StreamLong(stream, length);
    if (length < 0) return Fail(kErrorIO);
    // A block cannot hold more than its file: the length is not trusted
    // with an allocation or a walk beyond that.
    std::int32_t fileLength = 0;
    const std::int16_t file = FileOf(stream);
    if (CopyServes(file)) fileLength = Copy.length;
    else if (GetFileLength(file, &fileLength) != kFileOk) fileLength = 0x7FFFFFFF;
    if (length > fileLength) return Fail(kErrorEndOfFile);
    if (!out) return SkipBlockStream(stream, length);
    Handle handle = AllocateHandle(length);
    if (handle == kNoHandle) return Fail(-108);
    if (length > 0) {
        error = ReadBlockStream(stream, length, DerefHandle(handle));
        if (error) {
            FreeHandle(handle);
            return error;
        }
    }
    *out = handle;
    return Fail(0);
}

std::int16_t ReadBlockStreamPointer(std::int16_t stream, void** out) {
    std::int32_t length = 0;
    std::int16_t error = ReadBlockStream(stream, 4, &length);
    if (error) return error;
    length = StreamLong(stream, length);
    if (length < 0) return Fail(kErrorIO);
    if (!out) return SkipBlockStream(stream, length);
    *out = AllocatePointer(length);
    if (!*out) return Fail(-108);
    return length > 0 ? ReadBlockStream(stream, length, *out) : Fail(0);
}

std::int16_t WriteBlockStreamBytes(std::int16_t stream, const void* bytes, std::int32_t count) {
    const std::int32_t length = StreamLong(stream, count);
    std::int16_t error = WriteBlockStream(stream, 4, &length);
    if (!error && count > 0) error = WriteBlockStream(stream, count, bytes);
    return error;
}

std::int16_t WriteBlockStreamHandle(std::int16_t stream, Handle data) {
    const std::int32_t size = data == kNoHandle ? 0 : GetHandleSize(data);
    return WriteBlockStreamBytes(stream, size > 0 ? DerefHandle(data) : nullptr, size > 0 ? size : 0);
}

std::int16_t TruncateBlockStream(std::int16_t stream) {
    if (stream < 0 || stream >= kBlockStreamCount) return Fail(kErrorBadParameter);
    BlockStreamState& state = BlockStreams[stream];
    if (!ValidBlock(state.currentBlock)) return Fail(kErrorIO);
    std::int32_t link = 0;
    std::int16_t error = ReadLink(stream, &link);
    PositionedStream = -1;
    if (error) return Fail(error);
    const std::int32_t width = LinkWidthOf(stream);
    const std::uint8_t zero[4] = {};
    error = WriteAt(stream, std::int64_t{state.currentBlock} * kBlockSize - width, width, zero);
    if (error) return Fail(error);
    if (link != 0) error = FreeChainFrom(stream, link);
    return Fail(error);
}

std::int16_t FreeBlockChain(std::int32_t first, std::int16_t whichFile) {
    if (first <= 0) return Fail(first == 0 ? 0 : kErrorBadParameter);
    PositionedStream = -1;
    return Fail(FreeChainFrom(whichFile == 1 ? kPurgeStream : kDocumentStream, first));
}

void ResetBlockStreams() {
    for (BlockStreamState& state : BlockStreams) state.bytesLeft = 0;
    PositionedStream = -1;
    BlockStreamError = 0;
}

std::int16_t ReadFreeBlockList() {
    DocumentBlockState* blocks = GetDocumentBlockState(CurrentDocumentSlot);
    if (!blocks) return Fail(kErrorBadParameter);
    const std::int32_t width = DocumentLinkWidth;
    const std::int32_t perBlock = width == 4 ? 64 : 127;
    PositionedStream = -1;
    std::uint8_t bytes[kBlockSize];
    std::int16_t error = ReadAt(kDocumentStream, 512 - width, width, bytes);
    if (error) return Fail(error);
    std::int32_t storage = DecodeNumber(kDocumentStream, bytes, width);
    if (storage == 0) return Fail(0);
    std::vector<std::int32_t> entries;
    std::int32_t storageRead = 0;
    std::int32_t fileBlocks = kLastFileBlock;
    std::int32_t fileLength = 0;
    if (GetFileLength(CurrentDocumentFile, &fileLength) == kFileOk) fileBlocks = fileLength / kBlockSize;
    bool ended = false;
    while (!ended) {
        if (storage <= 0 || storage > fileBlocks) break;
        error = ReadAt(kDocumentStream, std::int64_t{storage - 1} * kBlockSize, perBlock * width, bytes);
        if (error) return Fail(error);
        for (std::int32_t i = 0; i < perBlock; i++) {
            const std::int32_t entry = DecodeNumber(kDocumentStream, bytes + i * width, width);
            if (entry == 0 || (!entries.empty() && entry >= entries.back())) {
                ended = true;
                break;
            }
            entries.push_back(entry);
        }
        storageRead++;
        if (!ended) {
            if (static_cast<std::size_t>(storageRead) >= entries.size()) break;
            storage = entries[static_cast<std::size_t>(storageRead)];
        }
    }
    const std::int32_t size = static_cast<std::int32_t>(entries.size()) * 4;
    Handle list = AllocateHandle(size);
    if (list == kNoHandle) return Fail(-108);
    if (size > 0) std::memcpy(DerefHandle(list), entries.data(), static_cast<std::size_t>(size));
    DisposeHandleAndClear(&blocks->freeList);
    blocks->freeList = list;
    PositionedStream = -1;
    return Fail(0);
}

void SetMemoryAvailableSource(MemoryAvailableSource source) { MemorySource = source ? source : PlatformMemory; }

std::int16_t LoadDocumentMemoryCopy() {
    ReleaseDocumentMemoryCopy(false);
    std::int32_t length = 0;
    if (GetFileLength(CurrentDocumentFile, &length) != kFileOk || length <= 0) return 0;
    if (MemorySource() < 2 * static_cast<std::uint64_t>(length) + 65536) return 0;
    Handle data = AllocateHandle(length);
    if (data == kNoHandle) return 0;
    std::int32_t count = length;
    if (SetFilePosition(CurrentDocumentFile, 1, 0) != kFileOk ||
        ReadFromFile(CurrentDocumentFile, &count, DerefHandle(data)) != kFileOk || count != length) {
        FreeHandle(data);
        return 0;
    }
    Copy = {data, length, 0, CurrentDocumentSlot, CurrentDocumentFile};
    PositionedStream = -1;
    return 0;
}

bool HasDocumentMemoryCopy() { return Copy.data != kNoHandle; }

bool ReadBlockFromDocumentMemoryCopy(std::int16_t slot, std::int16_t file, std::int32_t block, void* buffer) {
    if (Copy.data == kNoHandle || slot != Copy.slot || file == 0 || file != Copy.file || !buffer) return false;
    if (block <= 0 || std::int64_t{block} * kBlockSize > Copy.length) return false;
    std::memcpy(buffer, static_cast<const std::uint8_t*>(DerefHandle(Copy.data)) + std::int64_t{block - 1} * kBlockSize,
                kBlockSize);
    return true;
}

namespace {
DocumentPreload PreloadProcedure = nullptr;
}  // namespace

void SetDocumentPreload(DocumentPreload preload) { PreloadProcedure = preload; }

void ReleaseDocumentMemoryCopy(bool preload) {
    if (Copy.data == kNoHandle) return;
    SetFilePosition(CurrentDocumentFile, 1, Copy.position);
    if (preload && PreloadProcedure) PreloadProcedure();
    FreeHandle(Copy.data);
    Copy = {};
    PositionedStream = -1;
}

void BeginDocumentFileImage(std::int16_t file) {
    Image = FileImage{};
    Image.file = file;
}

std::int16_t EndDocumentFileImage(bool keep) {
    std::int16_t error = 0;
    if (Image.file != 0 && keep) error = PutImageIntoFile();
    Image = FileImage{};
    PositionedStream = -1;
    return error;
}

std::int16_t SetDocumentFileLength(std::int16_t file, std::int32_t length) {
    if (length < 0) return kErrorBadParameter;
    if (!ImageServes(file)) return SetFileLength(file, length);
    if (static_cast<std::size_t>(length) > kImageLimit) {
        // Too large to gather: what is here goes into the file, the rest
        // is written directly.
        const std::int16_t error = PutImageIntoFile();
        Image = FileImage{};
        return error ? error : SetFileLength(file, length);
    }
    Image.bytes.resize(static_cast<std::size_t>(length));
    return 0;
}

std::int16_t ReadDocumentBytes(std::int16_t file, std::int32_t count, void* buffer) {
    if (count < 0) return kErrorBadParameter;
    if (ImageServes(file)) {
        const std::int64_t length = static_cast<std::int64_t>(Image.bytes.size());
        const std::int64_t available = std::max<std::int64_t>(0, length - Image.position);
        const std::int64_t got = std::min<std::int64_t>(count, available);
        if (got > 0) std::memcpy(buffer, Image.bytes.data() + Image.position, static_cast<std::size_t>(got));
        Image.position += got;
        return got == count ? 0 : kErrorEndOfFile;
    }
    if (CopyServes(file)) {
        if (count > Copy.length - Copy.position) return kErrorEndOfFile;
        std::memcpy(buffer, static_cast<std::uint8_t*>(DerefHandle(Copy.data)) + Copy.position,
                    static_cast<std::size_t>(count));
        Copy.position += count;
        return 0;
    }
    std::int32_t got = count;
    const FileError error = ReadFromFile(file, &got, buffer);
    if (error) return error;
    return got == count ? 0 : kErrorEndOfFile;
}

std::int16_t WriteDocumentBytes(std::int16_t file, std::int32_t count, const void* buffer) {
    if (count < 0) return kErrorBadParameter;
    if (ImageServes(file)) {
        const std::int64_t end = Image.position + count;
        if (end > 0x7FFFFFFF) return kErrorIO;
        if (static_cast<std::size_t>(end) > kImageLimit) {
            if (const std::int16_t error = PutImageIntoFile()) return error;
            Image = FileImage{};
            return WriteDocumentBytes(file, count, buffer);
        }
        if (static_cast<std::size_t>(end) > Image.bytes.size()) Image.bytes.resize(static_cast<std::size_t>(end));
        if (count > 0) std::memcpy(Image.bytes.data() + Image.position, buffer, static_cast<std::size_t>(count));
        Image.position = end;
        return 0;
    }
    if (CopyServes(file)) {
        if (count > Copy.length - Copy.position) return kErrorEndOfFile;
        std::memcpy(static_cast<std::uint8_t*>(DerefHandle(Copy.data)) + Copy.position, buffer,
                    static_cast<std::size_t>(count));
        Copy.position += count;
        return 0;
    }
    std::int32_t put = count;
    const FileError error = WriteToFile(file, &put, buffer);
    if (error) return error;
    return put == count ? 0 : kErrorIO;
}

std::int16_t SetDocumentPosition(std::int16_t file, std::int16_t mode, std::int32_t offset) {
    if (ImageServes(file)) {
        const std::int64_t target = mode == 3 ? Image.position + offset : offset;
        if (target < 0 || target > static_cast<std::int64_t>(Image.bytes.size())) return kErrorPositionBeyondEnd;
        Image.position = target;
        return 0;
    }
    if (CopyServes(file)) {
        const std::int64_t target = mode == 3 ? std::int64_t{Copy.position} + offset : offset;
        if (target < 0 || target > Copy.length) return kErrorPositionBeyondEnd;
        Copy.position = static_cast<std::int32_t>(target);
        return 0;
    }
    return SetFilePosition(file, mode, offset);
}

std::int16_t BeginChainWrite(std::int16_t stream, ChainWriteMark* mark, std::int32_t* outReference) {
    mark->saved = BlockStreams[stream];
    BlockStreams[stream] = {0, 0, 0};
    PositionedStream = -1;
    const std::int16_t error = SeekBlockStream(stream, 0);
    if (error) {
        BlockStreams[stream] = mark->saved;
        return error;
    }
    const std::int32_t first = BlockStreams[stream].currentBlock;
    *outReference = IsScratch(stream) ? -first : first;
    return 0;
}

std::int16_t EndChainWrite(std::int16_t stream, const ChainWriteMark& mark) {
    const std::int16_t error = TruncateBlockStream(stream);
    BlockStreams[stream] = mark.saved;
    PositionedStream = -1;
    return Fail(error);
}
