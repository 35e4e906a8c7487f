// Moving items and text to another document: the numbers they carry (colour
// ids, H&J indexes, dash style ids, style sheet numbers, font ids, shared
// tab lists) only mean something inside their document, so they are
// translated through index maps from the source to the destination, and
// whatever the destination lacks is added to it. A move builds the maps
// (GetStyleTablesForCopy), walks each item twice, collecting and then
// applying (MergeStyleTablesForCopy), and ends with
// ReleaseStyleTablesForCopy. The colour dialogs use the same walk to ask
// whether an item uses a colour and to replace colours inside a document.
// Called by item moving, the clipboard, story copying and colour editing.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"

// The five maps of one move: 16-bit entries indexed by the source colour id,
// H&J index, style sheet number and dash record position. 2000 marks a
// failed mapping.
struct StyleCopyMaps {
    Handle color = kNoHandle;      // 1 = not mapped yet
    Handle hj = kNoHandle;         // 0 = not mapped yet
    Handle paraStyle = kNoHandle;  // 0 = not mapped yet
    Handle charStyle = kNoHandle;
    Handle dash = kNoHandle;
};
constexpr std::uint16_t kColorLeaveUnchanged = 0xFFFF;  // set by callers of the replace mode

// Modes of the item walk (the colour query argument).
constexpr std::int16_t kWalkReplace = -1;
constexpr std::int16_t kWalkCollect = -2;
constexpr std::int16_t kWalkCollectText = -3;

// The maps of the document pair, built on the first call of a move (the
// clipboard document as destination is first reset to the default tables);
// later calls for the same pair return the same maps. False when memory ran
// out (nothing is built then).
bool GetStyleTablesForCopy(std::int16_t source, std::int16_t destination, StyleCopyMaps* maps);
// The walk over an item (a spread: and its items). True only when a query
// found the colour.
bool MergeStyleTablesForCopy(ItemRecord* item, std::int16_t source, std::int16_t destination,
                             std::int16_t destinationIndex, std::int16_t colorQuery, bool mapFlag,
                             const StyleCopyMaps& maps);
// The same walk over several items in turn (a group and its members, say),
// as one walk: a colour mapped for one item serves the next.
bool MergeStyleTablesForCopyItems(ItemRecord* const* items, std::int32_t count, std::int16_t source,
                                  std::int16_t destination, std::int16_t destinationIndex, std::int16_t colorQuery,
                                  bool mapFlag, const StyleCopyMaps& maps);
// Ends the pair's move: the colours the move added take their
// trap records along, the maps are freed and the destination's menus
// rebuilt.
void ReleaseStyleTablesForCopy(std::int16_t source, std::int16_t destination, StyleCopyMaps* maps);

std::uint16_t MapColorForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id);
std::uint16_t CopyHJRecordToDocument(std::int16_t source, std::int16_t destination, std::int16_t index);
void CopyCharStyleToDocument(std::int16_t source, std::int16_t destination, std::uint16_t number, Handle colorMap,
                             Handle charStyleMap);
void CopyParaStyleToDocument(std::int16_t source, std::int16_t destination, std::uint16_t number,
                             const StyleCopyMaps& maps);
// Replaces a source font id by the destination's id of the same font (by
// the names of the documents' font lists), adding the font's entry to the
// destination's lists under a new negative id when it has none. When memory
// runs out the id and the destination's lists stay as they were.
void MapFontIdToDocument(std::int16_t source, std::int16_t destination, std::int16_t* fontId);
// The same between two pairs of font lists (names and faces) that belong to
// no open document; the destination's lists may be replaced.
void MapFontIdBetweenLists(Handle fromNames, Handle fromFaces, Handle* toNames, Handle* toFaces, std::int16_t* fontId);

// Story copying: the destination's numbers through the maps of a move under
// way for the pair, or through maps made for the call. A style sheet that
// cannot be added gives 0 (none), an H&J 0 ("Standard").
std::uint16_t MapParaStyleSheetForCopy(std::int16_t source, std::int16_t destination, std::uint16_t number);
std::uint16_t MapCharStyleSheetForCopy(std::int16_t source, std::int16_t destination, std::uint16_t number);
std::int16_t MapHJIndexForCopy(std::int16_t source, std::int16_t destination, std::int16_t index);
// A colour id (a colour that cannot be added gives Black) and a dash style
// id (0, solid, when it cannot be added) of copied text, the same way.
std::uint16_t MapTextColorForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id);
std::uint16_t MapDashStyleForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id);
// True while a move between the pair holds its maps (between
// GetStyleTablesForCopy and ReleaseStyleTablesForCopy): a copy nested in
// another leaves the outer one's maps alone.
bool StyleTablesForCopyUnderWay(std::int16_t source, std::int16_t destination);

// Callback 22: module item data takes part in the walk.
constexpr std::int16_t kCallbackItemColors = 22;
struct ItemColorsCallback {
    std::uint32_t header[2];  // filled by the module dispatcher
    Handle data;     // kind 0: the colour id asked for; kind 1: ids appended; kind 2: the colour map
    ItemRecord* item;
    std::int16_t kind;
    std::uint8_t answer;
};
