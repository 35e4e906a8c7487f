// The document's pooled character and paragraph formats and its tab lists.
//
// Runs refer to formats by 0-based index; a format's use count is the number
// of runs that refer to it (the insertion formats of stories hold no use), a
// slot with use count 0 is free and is reused, and a pool is compacted (its
// free slots removed and every run of every story of the document
// renumbered) once 32 slots are free. Tab lists are shared by equal stop
// lists; their use count is the number of pooled paragraph formats that refer
// to them. All operate on the given document's pools (the current document
// in the short forms). Called by the story store, the attribute setters, the
// style sheet code, the document reader and the printing survey.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "model/text_records.h"

// The document a pool operation works on (the current document when -1).
DocumentRecord* FormatDocument(std::int16_t documentSlot);

// Index of an equal format (style number and attributes), adding it when
// absent; one use is counted. -1 when memory runs out.
std::int32_t FindOrAddCharFormat(const CharFormatRecord& format, bool* outAdded);
std::int32_t FindOrAddCharFormatIn(std::int16_t documentSlot, const CharFormatRecord& format, bool* outAdded);
std::int32_t FindOrAddParaFormatIn(std::int16_t documentSlot, const ParaFormatRecord& format, bool* outAdded);

// One more use of a format already pooled.
void RetainCharFormatIn(std::int16_t documentSlot, std::int32_t index);
void RetainParaFormatIn(std::int16_t documentSlot, std::int32_t index);
// One use less; the slot is freed at 0 uses. With compact set the pool is
// compacted when 32 slots are free.
void ReleaseCharFormat(std::int32_t index, std::int16_t compact);
void ReleaseCharFormatIn(std::int16_t documentSlot, std::int32_t index, bool compact);
void ReleaseParaFormatIn(std::int16_t documentSlot, std::int32_t index, bool compact);

// Removes the free slots and renumbers the runs of every story of the document.
void CompactCharFormats(std::int16_t unused, std::int16_t alsoParagraphs);
void CompactCharFormatsIn(std::int16_t documentSlot);
void CompactParaFormatsIn(std::int16_t documentSlot);
// Compacts either pool whose free count reached the threshold.
void CompactFormatPoolsIfDue(std::int16_t documentSlot);

// A copy of a pooled record; false for an index out of range or a free slot.
bool GetCharFormatRecord(std::int16_t documentSlot, std::int32_t index, CharFormatRecord* out);
bool GetParaFormatRecord(std::int16_t documentSlot, std::int32_t index, ParaFormatRecord* out);
std::int32_t CountCharFormats(std::int16_t documentSlot);  // slots, free ones included
std::int32_t CountParaFormats(std::int16_t documentSlot);

// Shared tab lists: the index of a list equal to the stops (one use more),
// or a new entry holding a copy; -1 for no stops or when memory runs out.
std::int16_t AddSharedTabList(Handle stops);
std::int16_t AddSharedTabListIn(std::int16_t documentSlot, const TabStop* stops, std::int32_t count);
void RetainSharedTabListIn(std::int16_t documentSlot, std::int16_t index);
void ReleaseSharedTabList(std::int16_t index);
void ReleaseSharedTabListIn(std::int16_t documentSlot, std::int16_t index);
const TabListEntry* GetTabListEntry(std::int16_t documentSlot, std::int16_t index);

// Where the style sheet records of a document's tables keep what text reads.
constexpr std::int32_t kParaStyleRecordSize = 244;
constexpr std::int32_t kCharStyleRecordSize = 140;
constexpr std::int32_t kStyleNameLength = 64;          // NUL-terminated, unique without regard to case
constexpr std::int32_t kStyleKeyEquivalent = 64;       // 16-bit key, 8-bit modifiers, 8-bit scan code
constexpr std::int32_t kStyleWorkingNumber = 68;
constexpr std::int32_t kStyleBasedOn = 72;             // 1-based, 0 none
constexpr std::int32_t kStyleNextStyle = 74;           // 1-based, -1 self
constexpr std::int32_t kParaStyleCharStyle = 84;       // 1-based, -2 its own attributes at 188
constexpr std::int32_t kParaStyleTabCount = 90;
constexpr std::int32_t kParaStyleTabList = 92;         // handle of TabStop records
constexpr std::int32_t kParaStyleAttributes = 96;
constexpr std::int32_t kParaStyleOwnChars = 188;
constexpr std::int32_t kCharStyleAttributes = 84;

// The default attributes of a new story: the document's first paragraph and
// character style sheets, else the program's "Normal" defaults.
void GetDefaultInsertionFormats(std::int16_t documentSlot, CharAttributeSet* character, std::uint16_t* charStyle,
                                ParaAttributeSet* paragraph, std::uint16_t* paraStyle);
