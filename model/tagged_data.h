// Tagged data: extra data kept on items, item content (stories and
// pictures), pages and documents under four-character tags.
//
// A list is a handle of entries {size, tag, 3, data padded to even}; an
// object has at most one list and an empty list is never kept. Tags compare
// with bit 31 ignored. Called by master pages, table grids, frames, pictures,
// the document check and plug-in modules (through the host functions).
#pragma once

#include <cstdint>

#include "model/item.h"

// Object kinds.
constexpr std::int16_t kTaggedItem = 0;
constexpr std::int16_t kTaggedContent = 1;
constexpr std::int16_t kTaggedPage = 2;
constexpr std::int16_t kTaggedItemAlso = 3;
constexpr std::int16_t kTaggedDocument = 4;
constexpr std::int16_t kTaggedStoryOrItem = 99;

// The object argument: an item (0 for the current item) or, for pages, an
// absolute page number.
using TaggedObject = std::uintptr_t;
inline TaggedObject TaggedItem(ItemRecord* item) { return reinterpret_cast<TaggedObject>(item); }
inline TaggedObject TaggedPage(std::int32_t pageNumber) { return static_cast<TaggedObject>(pageNumber); }

constexpr std::uint32_t MakeTag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}
constexpr std::uint32_t kTagFlagBit = 0x80000000u;

// Results of SetTaggedData.
constexpr std::int16_t kTaggedDone = 0;
constexpr std::int16_t kTaggedNoObject = 1;
constexpr std::int16_t kTaggedNothing = 2;  // nothing to remove, no list to add to, or a malformed list

// Resolves the object to the field that holds its list.
// FindTaggedData asked for a copy answers false when the copy cannot be made.
// The field may lie unaligned (the document record is packed): read and
// write it with memcpy.
bool GetTaggedDataSlot(TaggedObject object, std::int16_t kind, void** listField, Handle* story);
bool FindTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, Handle* newHandle, void* buffer,
                    std::int32_t* size);
Handle GetTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag);
bool HasTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag);
std::int32_t ReadTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, void* buffer,
                            std::int32_t bufferSize);
// Stores (replacing an entry of the same tag, which moves to the end), or
// removes with no data handle; tag 0 frees the whole list.
std::int16_t SetTaggedData(TaggedObject object, std::int16_t kind, std::uint32_t tag, Handle data);

// True when the bytes are a well-formed list: every entry's length lies
// within the bytes, the entries end exactly at the end and no tag (bit 31
// ignored) appears twice.
bool IsTaggedDataListWellFormed(const std::uint8_t* bytes, std::int32_t size);
// A list as stored in a document file, in the current form or (files older
// than format version 64) the older {16-bit size, tag, data} form, into a new
// handle in the current form. 0, kMemoryFull, or -1 for a malformed list
// (nothing is made).
std::int16_t ReadTaggedDataBlock(const std::uint8_t* bytes, std::int32_t size, bool olderForm, Handle* out);
