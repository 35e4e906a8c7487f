// Block streams: cursors that read and write bytes across chains of 256-byte
// blocks, in a document file (streams 0 and 1) or the story scratch file
// (streams 2 and 3).
//
// Every block of a chain ends with a link of L bytes: the next block, 0 at
// the end, or minus the first block of a run of contiguous blocks whose
// first two bytes hold its length. L is 4 in the scratch file and in current
// document files, 2 in old ones; document links are in the file's byte
// order, scratch links little-endian. A chain is read back with the transfer
// sizes it was written with. Also the free-block list of a document file and
// the memory copy of a document file that serves the reader. Called by the
// document reader and writer, the purging of item data into the scratch file
// and the readers of stored data on demand. One thread.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int16_t kBlockStreamCount = 4;
constexpr std::int16_t kDocumentStream = 0;
constexpr std::int16_t kDocumentSideStream = 1;
constexpr std::int16_t kScratchStream = 2;
constexpr std::int16_t kPurgeStream = 3;
constexpr std::int32_t kBlockSize = 256;
constexpr std::int32_t kMaxRunBlocks = 32767;
constexpr std::uint16_t kByteOrderIntel = 0x4949;     // "II"
constexpr std::uint16_t kByteOrderMotorola = 0x4D4D;  // "MM"

struct BlockStreamState {
    std::int32_t currentBlock;  // for a run, its last block
    std::int32_t bytesLeft;     // before the link
    std::int16_t offset;        // within the current block
};

// The program-wide state the streams share.
extern BlockStreamState BlockStreams[kBlockStreamCount];
extern std::int16_t PositionedStream;      // -1: none
extern std::int16_t BlockStreamError;      // every operation leaves its result here
extern std::int16_t CurrentDocumentFile;   // the file of streams 0 and 1
extern std::uint16_t DocumentByteOrder;    // of the file being read or written
extern std::int16_t DocumentLinkWidth;     // 2 or 4

// Where streams 0 and 1 take new blocks: the current document's allocator
// unless the writer installs its own for the file it fills (null restores).
using DocumentBlockAllocator = std::int16_t (*)(std::int32_t* outFirst, std::int32_t* inOutCount);
void SetDocumentBlockAllocator(DocumentBlockAllocator allocator);

// block > 0: the start of that block; < 0: the start of the run's data;
// 0: a new block or run linked after the current one.
std::int16_t SeekBlockStream(std::int16_t stream, std::int32_t block);
std::int16_t ReadBlockStream(std::int16_t stream, std::int32_t count, void* buffer);
std::int16_t WriteBlockStream(std::int16_t stream, std::int32_t count, const void* buffer);
std::int16_t SkipBlockStream(std::int16_t stream, std::int32_t count);
// A 32-bit length, then that many bytes into a new handle (out null: skipped).
// A failed read leaves *out null.
std::int16_t ReadBlockStreamHandle(std::int16_t stream, Handle* out);
std::int16_t ReadBlockStreamPointer(std::int16_t stream, void** out);
// The writer's mirror: the handle's size, then its bytes (no handle: 0).
std::int16_t WriteBlockStreamHandle(std::int16_t stream, Handle data);
std::int16_t WriteBlockStreamBytes(std::int16_t stream, const void* bytes, std::int32_t count);
// The current block ends the chain; what followed is freed.
std::int16_t TruncateBlockStream(std::int16_t stream);
// whichFile 0: the current document's file; 1: the scratch file.
std::int16_t FreeBlockChain(std::int32_t first, std::int16_t whichFile);
void ResetBlockStreams();
// Reads the list stored behind the link at the end of block 2 into the
// current document's block state.
std::int16_t ReadFreeBlockList();

// A 32-bit value of the file's byte order, as the stream's file keeps them.
std::int32_t StreamLong(std::int16_t stream, std::int32_t value);

// The memory copy of the file being read (slot of the current document).
std::int16_t LoadDocumentMemoryCopy();
// Ends the copy; with preload the stored pictures and text pages of the
// document are brought in first.
void ReleaseDocumentMemoryCopy(bool preload);
bool HasDocumentMemoryCopy();
// One 256-byte block of a document's file from the memory copy, when the
// copy is of that document's file and holds the block whole: false
// otherwise, and the caller reads the file. The text pages brought in
// before the copy goes are read this way, sparing a seek and a read each.
bool ReadBlockFromDocumentMemoryCopy(std::int16_t slot, std::int16_t file, std::int32_t block, void* buffer);
// What the preload brings in (the reader's walk of the document's stored
// pictures and text pages); none installed: nothing.
using DocumentPreload = void (*)();
void SetDocumentPreload(DocumentPreload preload);
// What the platform says is free for the copy; tests install their own.
using MemoryAvailableSource = std::uint64_t (*)();
void SetMemoryAvailableSource(MemoryAvailableSource source);

// The byte layer under the streams (through the memory copy when it serves).
std::int16_t ReadDocumentBytes(std::int16_t file, std::int32_t count, void* buffer);
std::int16_t WriteDocumentBytes(std::int16_t file, std::int32_t count, const void* buffer);
// mode 1 absolute, 3 relative.
std::int16_t SetDocumentPosition(std::int16_t file, std::int16_t mode, std::int32_t offset);
// A file written from its start gathers its bytes in memory between Begin
// and End (the byte layer above serves it); End with keep puts them into
// the file, without keep drops them. The length of such a file is set here.
void BeginDocumentFileImage(std::int16_t file);
std::int16_t EndDocumentFileImage(bool keep);
std::int16_t SetDocumentFileLength(std::int16_t file, std::int32_t length);

// A new chain written on a stream (its state saved and restored around it):
// Begin answers the reference (negated for the scratch file), End truncates.
struct ChainWriteMark {
    BlockStreamState saved;
};
std::int16_t BeginChainWrite(std::int16_t stream, ChainWriteMark* mark, std::int32_t* outReference);
std::int16_t EndChainWrite(std::int16_t stream, const ChainWriteMark& mark);
