// The story scratch file and block storage of text pages.
//
// The story scratch file is created at start-up in the temporary folder and
// deleted when it closes. It is a row of 256-byte blocks numbered from 1
// (block b at (b - 1) * 256), always little-endian; text pages in it are
// whole blocks named by negative page references. Document files use the
// same block numbering for pages of a saved story (positive references).
// Called by start-up and shut-down, the page cache, the purge procedures and
// the block streams of the document files.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>
#include <string>

#include "platform/memory.h"

constexpr std::int16_t kScratchBlockSize = 256;
// Error 15 of string list 502, reported when the scratch volume is full.
constexpr std::int16_t kErrorScratchSpace = 15;
// The file grows this many blocks beyond a request, and is cut once more
// than kScratchFreeTailLimit free blocks lie at its end.
constexpr std::int32_t kScratchGrowthBlocks = 16;
constexpr std::int32_t kScratchFreeTailLimit = 50;
constexpr std::int32_t kScratchSpareBytes = 5120;
// Files are addressed with 32-bit offsets: no block lies beyond this one.
constexpr std::int32_t kLastFileBlock = 0x7FFFFFFF / kScratchBlockSize;

// The story scratch file's reference; 0 when not open.
extern std::int16_t StoryScratchFile;
// The temporary resource file's reference; 0 or -1 (0xFFFF) when not open.
extern std::int16_t TemporaryResourceFile;

// Creates the story scratch file and the temporary resource file in the
// temporary folder ($TMPDIR, else the start folder), both deleted when they
// close; 0 or the file error that stops start-up.
std::int16_t CreateScratchFiles();
void CloseScratchFiles();
const std::string& GetTemporaryFolder();

// Takes *inOutCount consecutive blocks of the scratch file (reusing freed
// ones when they are consecutive, else from its end); *outFirst is the first
// block as a negative number. With zeroLink a zero link ends the last block.
// 0, or a file error (nothing is taken then).
std::int16_t AllocateScratchBlocks(std::int32_t* outFirst, bool zeroLink, std::int32_t* inOutCount);
// While a watch is set, each run taken is noted in it (first block, count),
// so that a writer whose chain could not be finished gives back every block
// it took, linked or not. Null ends the watch.
using ScratchAllocationWatch = std::vector<std::pair<std::int32_t, std::int32_t>>;
void WatchScratchAllocations(ScratchAllocationWatch* watch);
// Returns count blocks from negativeFirst to the free list; the file is cut
// when more than 50 free blocks lie at its end.
void FreeScratchBlocks(std::int32_t negativeFirst, std::int32_t count);
// Blocks the scratch file holds (used and free) and how many are free.
std::int32_t CountScratchBlocks();
std::int32_t CountFreeScratchBlocks();
// Whether a block (negative or positive number) is one the scratch file has handed out.
bool IsScratchBlockInUse(std::int32_t block);

// The block allocation of a document's file: its free-block list (a handle
// of 32-bit block numbers in strictly descending order), its block count
// and its link width. The document reader fills them when it opens a file.
struct DocumentBlockState {
    Handle freeList;
    std::int32_t blockCount;
    std::int16_t linkWidth;  // 4, or 2 in old files
};
DocumentBlockState* GetDocumentBlockState(std::int16_t documentSlot);
// Frees the list when the document closes.
void ReleaseDocumentBlockState(std::int16_t documentSlot);
// Takes consecutive blocks from the small end of the current document's
// free-block list; when too few are consecutive and they end at the file's
// last block (or none were taken) the file grows by the missing number. A
// zero link ends the last block. *inOutCount becomes the count granted (0
// for a single block). 0 or a file error.
std::int16_t AllocateDocumentBlocks(std::int32_t* outFirst, std::int32_t* inOutCount);
// Puts count blocks from first into the current document's free-block list.
void FreeDocumentBlocks(std::int32_t first, std::int32_t count);

// Whole-block transfers; block numbers are positive here.
std::int16_t ReadScratchBlock(std::int32_t block, void* buffer);
std::int16_t WriteScratchBlock(std::int32_t block, const void* buffer);
// A block of an open document's file (the document's kept file reference).
std::int16_t ReadDocumentBlock(std::int16_t documentSlot, std::int32_t block, void* buffer);

// True when the scratch volume has room for amount (negative: that many
// characters at 252 to a page; else bytes) besides the dirty pages that have
// no place in the file yet and 5,120 spare bytes. Otherwise error 15 is
// reported and the answer is false.
bool CheckScratchSpace(std::int32_t amount);
// Where the free space of the scratch volume comes from (the volume of the
// temporary folder unless another source is installed; null restores it);
// a source answering false means unknown, and room is assumed.
using ScratchFreeSpaceSource = bool (*)(std::int64_t* freeBytes);
void SetScratchFreeSpaceSource(ScratchFreeSpaceSource source);

// A document whose file is a temporary copy (a template opened as a new
// document): the copy is deleted when the document has to give its file up.
// The opening code notes it; closing the document forgets it.
void NoteTemporaryDocumentCopy(std::int16_t documentSlot, const std::string& path);
void ForgetTemporaryDocumentCopy(std::int16_t documentSlot);
// The path of the slot's temporary copy; empty when the program made none.
std::string GetTemporaryDocumentCopy(std::int16_t documentSlot);

// A file error the text storage could not recover from: reported, every open
// document's files closed (temporary copies deleted) and the scratch files
// closed.
void AbortOnFileError(std::int16_t error);

// The last error text storage reported (error 15, or a file error), for the
// alert that the dialog framework shows; cleared by reading it.
std::int16_t TakeTextStorageError();
void ReportTextStorageError(std::int16_t error);
