// Giving text its style sheets: applying a paragraph or character style
// sheet (or No Style, or none) to the selection of the current text box,
// re-applying an edited style sheet to the text that uses it, and the merge
// rules that decide which attributes are the text's own (kept) and which
// follow the style sheet: a value equal to the old style sheet's follows.
// Called by the style menus and palette, style sheet keys, Find/Change, the
// Lists palette, the style dialogs and module host functions.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"
#include "text/style_records.h"

void MergeCharStyleIntoAttrs(const CharStyleRecord* oldStyle, const CharStyleRecord& newStyle,
                             CharAttributeSet* attributes, bool fullMerge);
// tabs holds the text's tab-list handle (none for no tabs); it receives the
// new style sheet's handle when the tabs follow the style.
void MergeParaStyleIntoAttrs(const ParaStyleRecord* oldStyle, const ParaStyleRecord& newStyle,
                             ParaAttributeSet* attributes, Handle* tabs, bool fullMerge);

// Sets a character attribute (selector 0 with a format: the whole format
// with its style number) over the story's selection, each run keeping its
// special-kind word.
void ApplyCharFormatToSelection(Handle story, std::int16_t selector, std::int32_t value,
                                const CharFormatRecord* format);
// Re-formats the runs of the story's selection whose style number is the old
// record's working number (every run with no old record) with the new record
// (none: the runs lose their character style sheet).
void ReapplyCharStyleToRange(Handle story, const CharStyleRecord* oldStyle, const CharStyleRecord* newStyle,
                             Handle charTable);
// The same for the paragraph runs [firstRun, endRun) starting at offset; the
// selection ends on the last paragraph handled. A character style record on
// either side re-applies it over each paragraph as a character style sheet.
void ReapplyParaStyleToRange(Handle story, const std::uint8_t* oldStyle, const std::uint8_t* newStyle,
                             Handle paraTable, Handle charTable, std::int32_t firstRun, std::int32_t endRun,
                             std::int32_t offset);
// Applies the 1-based style sheet (0 none, 65534 No Style) to the current
// text box's selection; true.
bool ApplyParaStyleSheet(std::uint16_t number, bool hideSelection, bool isParagraph);

// An empty story of a first box of a chain (the item, or each item of a
// spread) gets a first run in its insertion format.
void SyncEmptyStoryRuns(ItemRecord* item);
