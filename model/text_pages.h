// The text page cache: the 256-byte pages of story text in use, program-wide.
//
// Sixteen buckets, each a count and a singly linked list of page records held
// in handles, most recently used first. A page is named by its page table
// reference: positive, a block of a document's file (read on demand from the
// still-open file, so the cache key includes the document); negative, a block
// of the story scratch file. A page that changes is copied on write: it gets
// a scratch block of its own and its story's entry turns negative, so a saved
// document's file is never written here. Dirty pages are written to the
// scratch file only when the purge procedure drops them; a write that fails
// keeps the page in memory. Called by the story store and by the memory
// purge.
#pragma once

#include <cstdint>

#include "model/text_records.h"
#include "platform/memory.h"

struct TextPageRecord {
    std::uint8_t data[kTextPageSize];  // 0
    std::int32_t page;                 // 256: the page reference
    Handle next;                       // 260: next page of the bucket
    std::int16_t documentIndex;        // 264: the document of a positive page; -1 for scratch pages
    std::uint8_t dirty;                // 266
    std::uint8_t reserved;             // 267
};
static_assert(sizeof(TextPageRecord) == 268);

constexpr int kTextCacheBucketCount = 16;
// The purge leaves at least this many pages in a bucket and counts a page as
// its record plus the block header.
constexpr std::int16_t kTextCacheKeptPages = 12;
constexpr std::int32_t kTextCachePageCost = 276;

struct TextCacheBucket {
    std::int16_t count;
    Handle first;
};

struct TextCachePage {
    TextCacheBucket buckets[kTextCacheBucketCount];
};
extern TextCachePage TextPageCache;

// Brings a page into the cache (reading it from the current document's file
// or the scratch file) and moves it to the front of its bucket. 0 and the
// record's handle, or a file or memory error.
std::int16_t LoadTextPage(std::int32_t page, Handle* outCachePage);
// The same for the page of a given document (positive pages only differ).
std::int16_t LoadDocumentTextPage(std::int16_t documentSlot, std::int32_t page, Handle* outCachePage);
// A new empty page in the cache for a scratch block that has no data yet.
std::int16_t NewCachedTextPage(std::int32_t scratchPage, Handle* outCachePage);
// The cached record of a page, or 0 (nothing is read).
Handle LookUpCachedTextPage(std::int16_t documentSlot, std::int32_t page);
// Gives a cached page a new reference (copy on write); it becomes dirty.
void RenameCachedTextPage(Handle cachePage, std::int32_t newPage);
// Drops a page from the cache without writing it.
void DropCachedTextPage(std::int16_t documentSlot, std::int32_t page);

// Writes the page's 256 bytes at that block of the scratch file and clears
// its dirty byte; 0 or the file error (the page then stays dirty).
std::int16_t WriteTextPage(std::int32_t scratchPage, Handle cachePage);

// The purge procedure of the page cache: with needed 0 only counts what it
// could free; otherwise frees pages (writing dirty ones first) and returns
// the bytes freed. No bucket drops below 12 pages.
std::int32_t PurgeTextPageCache(std::int32_t needed);
// Frees every cached page; dirty scratch pages are written first when
// writeDirty is set.
void ResetTextPageCache(bool writeDirty);

// Changes whenever a cached page record is freed or renamed, so that a
// reader may keep a page's handle between calls while it stays the same.
std::uint32_t GetTextCacheGeneration();

std::int32_t CountCachedTextPages();
std::int32_t CountDirtyTextPages();
// Marks a cached page changed (or written); the dirty count follows. The
// record's dirty byte is changed only through here.
void SetTextPageDirty(Handle cachePage, bool dirty);
// Where the purge starts: ticks (1/60 s) + 1; tests install their own clock.
using TextTickSource = std::uint32_t (*)();
void SetTextTickSource(TextTickSource source);
