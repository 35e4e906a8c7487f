// Spread layout and facing-page pairing: widening or narrowing the
// pasteboard of all spreads to the widest, keeping the spine of a facing
// document at one column, moving pages and items sideways in a spread,
// re-pairing the pages of a facing document by the parity of their section
// page numbers, and the master-side flags of pages.
#pragma once

#include <cstdint>

#include "model/spread.h"

// What re-laying the pasteboard and re-pairing pages ask of parts of the
// program the model does not hold: whether a document slot is a library
// (its print-slot record holds a library window), and setting the rulers'
// zero point ({vertical, horizontal}, in pasteboard coordinates; the rulers
// clamp it and redraw what changed; the rulers install it). Until a hook is
// installed no slot is a library and the zero point stays as it was.
struct SpreadLayoutHooks {
    bool (*isLibrarySlot)(std::int16_t slot) = nullptr;
    void (*setRulerZeroPoint)(Fixed point[2]) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
SpreadLayoutHooks GetSpreadLayoutHooks();
void SetSpreadLayoutHooks(const SpreadLayoutHooks& hooks);

// false when the columns cannot fit within the widest spread allowed.
bool RelayoutPasteboard(std::int16_t columns, std::uint16_t leftColumns, std::int16_t keptSpread);
void OffsetGuideList(Handle guides, Fixed distance);
void CopyPageEntry(SpreadRecord* source, SpreadRecord* destination, std::int16_t sourceIndex,
                   std::int16_t destinationIndex, Fixed distance);
void MoveItemHorizontally(ItemRecord* item, Fixed distance);
void ShiftPagesInSpread(SpreadRecord* spread, const PageLocation& location, std::int16_t count, Fixed distance,
                        std::uint16_t after, std::uint16_t facingMode);
// false, with nothing moved, when the pasteboard cannot take the pages
// where they would go.
bool ShiftSpreadItems(SpreadRecord* spread, const PageLocation& location, Fixed distance, std::int16_t k,
                      std::uint16_t mode);
// Moves the spread's top-level items and groups whose column (the column of
// their page, or the one under their left edge when they lie on no page) is
// from..to by the distance; the pages stay. For callers that move the pages
// themselves without re-laying the pasteboard in between.
void MoveItemsInColumns(SpreadRecord* spread, std::int32_t from, std::int32_t to, Fixed distance);
bool IsPlainFacingSpread(std::int16_t pageNumber);
void UpdatePageSideFlags();
void NumberSpreadGroups();
void ReflowPagesIntoSpreads();
bool IsFacingDocument();
