// Which colours of the current list are used, and by what (style sheets,
// text formats, items, the tools' default items, EPS pictures, plug-in
// modules), for the Colors dialog's usage filters and its Delete; and the
// replacement of deleted colours throughout the document (or throughout
// the defaults without one) when that dialog is saved.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "model/item.h"
#include "platform/memory.h"

// The usage bits of a colour.
constexpr std::uint16_t kUsedByStyleSheet = 1;
constexpr std::uint16_t kUsedByToolDefault = 2;
constexpr std::uint16_t kUsedByItem = 4;
constexpr std::uint16_t kUsedByText = 8;
constexpr std::uint16_t kUsedByEps = 32;
constexpr std::uint16_t kUsedByModule = 64;
// The table's flags.
constexpr std::uint32_t kUsageEpsExamined = 1;
constexpr std::uint32_t kUsageEpsUnknown = 2;

// The table: flags, capacity (a multiple of 64), then a 16-bit word of
// usage bits per colour id.
Handle CollectColorUsage();
std::uint16_t GetColorUsage(Handle table, ColorId id);
std::uint32_t GetColorUsageFlags(Handle table);
void SetColorUsageFlags(Handle table, std::uint32_t bits);
// Ids with bit 0x8000 are ignored; a larger id grows the table (nothing
// is marked when it cannot grow).
void MarkColorUsage(Handle table, ColorId id, std::uint16_t bits);
void FreeColorUsage(Handle table);
// Marks the colours one item uses (bit 4, bit 32 for EPS custom colours).
void MarkItemColors(Handle table, ItemRecord* item);

// Replaces each old id by the new id of the same position (Black when
// newIds is null) in the style sheets, the tools' default items and, with
// a document, every item and text of it. maxId is the highest id of the
// list, deleted colours included: ids above it stay as they are. 0 when
// there was nothing to do or no memory.
std::int32_t ReplaceColorIds(Handle oldIds, Handle newIds, ColorId maxId);
// The tools' default items: old becomes new in every colour field.
void ReplaceToolDefaultColor(ColorId oldId, ColorId newId);
