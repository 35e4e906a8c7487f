// Character and paragraph attributes of a story's selection and ranges.
//
// Getters answer the common value over the selection's runs or a mixed
// marker; setters change the insertion format at a caret, or re-pool the
// formats of the selected runs. Attribute numbers: character 1 font, 2 type
// style, 3 size, 4 horizontal scale, 5 colour, 6 trap code, 7 shade, 8 kern,
// 9 track, 10 baseline shift, 11 special kind, 12 trap value, 13 vertical
// scale, 19 writing system, 20 character style sheet (0 the whole set);
// paragraph 1-11 flag bits, 18 alignment, 19 and 20 drop cap lines and
// characters, 21 and 22 keep-together lines, 24 H&J, 25 language, 26-31
// indents, leading and spacing, 32-38 rule above, 39-45 rule below, 54 tab
// list, 55 paragraph style sheet (0 the whole set). Called by the keystroke
// handler, the measurements palette, the style sheet and attribute dialogs,
// the text filters and the plug-in interface.
#pragma once

#include <cstdint>

#include "model/text_records.h"

constexpr std::int32_t kMixedColor = 0xFFFE;
constexpr std::int32_t kMixedByte = 0xFF;

// Set while the last GetCharAttribute of the style word met a run without style.
extern bool SomeRunHasNoStyle;

std::int32_t GetCharAttribute(Handle story, std::int16_t attribute, CharAttributeSet* out, bool unionFlag);
void SetCharAttribute(Handle story, std::int16_t attribute, std::int32_t value, const CharAttributeSet* whole,
                      bool includeSpecial);
// The current text box's selection: command = attribute, + 100 when the
// caller reflows afterwards, + 300 for a style value that is a keep mask;
// negative to leave the highlight alone.
void SetSelectionCharAttribute(std::int16_t command, std::int32_t value);
// Baseline shift in points, stored as -(shift / size) per run.
void SetBaselineShift(Handle story, Fixed points);
Fixed GetSelectionBaselineShift(Handle story);

std::int32_t GetParaAttribute(Handle story, std::int16_t attribute, ParaAttributeSet* out);
// The smallest and largest left, first-line and right indents over the
// selection, left by the last GetParaAttribute of 0, 26, 27 or 28 for the
// range checks of mixed indents.
struct ParaIndentExtremes {
    Fixed smallestLeft = 0, largestLeft = 0;
    Fixed smallestFirst = 0, largestFirst = 0;
    Fixed smallestRight = 0, largestRight = 0;
};
const ParaIndentExtremes& GetParaIndentExtremes();
// value of 54 is a TabStop array handle (0 none); whole replaces the set
// and, with attribute 55 as the value's meaning, the style index.
void SetParaAttribute(Handle story, std::int16_t attribute, std::int32_t value, const ParaFormatRecord* whole);

// The insertion formats taken from the text at the selection (of the
// current text box's story in the short forms).
void UpdateInsertionCharFormat(Handle story);
void UpdateInsertionParaFormat(Handle story);
void UpdateInsertionCharFormat();
void UpdateInsertionParaFormat();
// An empty story's one character run follows its insertion format.
void SyncEmptyStoryRuns(Handle story);

// The writing system of a font id: 0 below 0x4000, else ((id - 0x4000) >> 9) + 1.
std::uint8_t ScriptOfFont(std::int32_t font);

// Byte order of the sets and the pooled records: direction 1 turns the
// other byte order into ours, 0 ours into the other.
void SwapCharAttributeSet(CharAttributeSet* set, std::int16_t direction);
void SwapParaAttributeSet(ParaAttributeSet* set, std::int16_t direction);
void SwapCharFormatRecord(CharFormatRecord* record, std::int16_t direction);
void SwapParaFormatRecord(ParaFormatRecord* record, std::int16_t direction);
