// Text services for modules, reached by number: the pooled formats and tab
// lists of the current document, the runs of a story, and the story bits
// that hide its selection. A null text box means the current item.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// The format's attribute block (56 or 92 bytes) and its style sheet index;
// false for a free or missing slot or without a document.
std::uint32_t GetCharFormat(std::int32_t index, void* out, std::uint16_t* outStyle);
std::uint32_t GetParaFormat(std::int32_t index, void* out, std::uint16_t* outStyle);
// The 8-byte shared tab list record, its stops handle replaced by a copy the
// module owns; 0, or 65535 for a negative or missing index or no document.
std::uint32_t GetTabList(std::int32_t index, void* out);
// The run count of the box's story, the 8-byte runs copied into the
// caller's handle (resized); -1 for no text box or a handle that cannot grow.
// The run count of the box's story and its own run table (not a copy);
// -1, nothing written, for no live text box or a null output.
std::int32_t GetCharRunsEntry(ItemRecord* box, std::int32_t* outCount, Handle* outRuns);
std::int32_t GetParaRunsEntry(ItemRecord* box, std::int32_t* outCount, Handle* outRuns);
std::int32_t CopyCharRuns(ItemRecord* box, std::int32_t* outCount, Handle into);
std::int32_t CopyParaRuns(ItemRecord* box, std::int32_t* outCount, Handle into);

// Bit 2 of the current text box's story flag byte, or 0.
std::uint32_t GetStoryFormatChanged();
// Bit 1 of the story's flags word for a text box and a second argument of
// 0; else 0.
std::uint32_t GetStorySelectionHidden(ItemRecord* box, std::uint32_t second);
std::uint32_t GetBoxSelectionHidden(ItemRecord* box);
// The value when the bit changed; otherwise 1 for value 0 and 0 for 1.
std::uint32_t SetStorySelectionHidden(ItemRecord* box, std::uint32_t second, std::uint32_t value);
std::uint32_t SetBoxSelectionHidden(ItemRecord* box, std::uint32_t value);
// Activates the selection display of the current item's story.
void ShowSelection();

// Height metric 1 to 3 of the font's information record (1/4096 em) at the
// size: the Fixed product of (m * 16) and the size; -1 for another selector,
// a font without a record or a metric of 0.
Fixed GetFontMetric(std::int32_t fontId, Fixed size, std::int32_t selector);

void RegisterTextServices();
