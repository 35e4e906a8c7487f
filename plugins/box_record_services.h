// The older interface's item services through box records: a live item as
// a box record (plain or shaped), new items and replacements from records,
// records of default items and their release. Each runs on a cleared item
// copy of its own and releases what the copy held before it returns.
// Reached through the host callback record.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "vennar_published_records.h"

// Into the record (null: a new cleared block of its size) from the item
// (null: the current item); the record, or null without an item or memory.
PublishedBoxRecord* GetItemBoxRecord(PublishedBoxRecord* record, ItemRecord* item, std::uint32_t flag);
ShapedBoxRecord* GetItemShapedBoxRecord(ShapedBoxRecord* record, ItemRecord* item, std::uint32_t flag);
// The result of ReplaceItemFromCopy (plugins/item_copy_records.h), or -50
// for a record that names no item.
std::int16_t ReplaceItemFromBoxRecord(PublishedBoxRecord* record, ItemRecord* item, std::uint32_t flag,
                                      std::uint32_t redraw);
std::int16_t ReplaceItemFromShapedBoxRecord(ShapedBoxRecord* record, ItemRecord* item, std::uint32_t flag,
                                            std::uint32_t redraw);
// A record either plain or shaped (by its first word).
ItemRecord* NewItemFromBoxRecord(void* record, std::int32_t page, SpreadRecord* spread, std::uint32_t select);
ItemRecord* NewAnchoredItemFromRecord(void* record, TextBoxRecord* box, std::int32_t offset);
// Records of default items; null for a code that names no item or when
// memory is out.
PublishedBoxRecord* NewDefaultBoxRecord(std::uint32_t typeCode, std::uint32_t toolDefaults);
ShapedBoxRecord* NewDefaultShapedBoxRecord(std::uint32_t kindCode, std::uint32_t shapeCode, std::uint32_t toolDefaults);
// The box type code of the item (null: the current item), -1 without one;
// for boxes their published rectangle into out (when given).
std::int32_t GetItemTypeCode(ItemRecord* item, FixedRect* out);
// Frees the handles the host put into the record, and with the flag the record.
void DisposeBoxRecord(void* record, std::uint32_t freeRecord);
