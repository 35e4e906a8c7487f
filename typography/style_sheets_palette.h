// The Style Sheets palette: the current document's paragraph style sheets
// above, its character style sheets below, each with its keyboard
// equivalent. A click applies a style sheet to the text selection, a
// control-click opens the Style Sheets dialog on it, and a context click
// edits, duplicates, deletes or makes one, each in an edit transaction of
// its own.
#pragma once

#include <cstdint>
#include <vector>

#include "model/text_records.h"
#include "platform/memory.h"

struct DialogEventRecord;

constexpr std::int16_t kStyleSheetsPaletteTemplate = 196;

void StyleSheetsPaletteCallback(DialogEventRecord* event);

// The checksum over the names and keyboard equivalents of a style table
// (the first 68 bytes of each record, last record first); 0 for none.
std::uint32_t StyleNameChecksum(Handle table);
// Whether the current text box's insertion format matches a style sheet's
// character attributes (the special-character kind aside); over a range,
// each run must also have the style sheet's type styles when it has some.
bool SelectionMatchesCharAttributes(CharAttributeSet attributes);
// The numbers of the paragraph (or character) style sheets used in the
// story's selection, one for each paragraph run (character run) from its
// start to its last character; character runs of the special characters of
// modules (special kind 32 or more) do not count.
std::vector<std::uint16_t> StyleSheetsInSelection(Handle story, bool isParagraph);
// The row order of a list: 0xFFFF ("No Style") first, then the 0-based
// positions of the table's records by name (case-sensitive, equal names in
// table order).
Handle BuildStyleOrderOf(Handle table);
// The rows each list shows, from CLOC 196: at least 3 each, and no more
// than fit in the given height in rows.
void LimitPaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t fittingRows);
// The divider let go with the first list wanting that many rows: each list
// keeps at least three, the two together as many as before.
void DividePaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t wantedParagraphRows);
// The palette resized to hold that many rows: the change goes to the
// character list; below three rows there the paragraph list takes the rest.
void ResizePaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t totalRows);
