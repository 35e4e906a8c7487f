// Special characters in the story: the character 4 whose run carries a
// special-kind word (anchored items, the three page-number characters,
// module markers), their continuation data, the units the caret steps by,
// extraction of text with special characters replaced, and the anchor groups
// of anchored items. Called by the keystroke handler, selection, the line
// composer, copying, text export, spelling and the plug-in interface.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"
#include "text/special_kind_modules.h"

// Group masks of the boundary search.
constexpr std::uint32_t kGroupClosing = 0xA0;
constexpr std::uint32_t kGroupOpening = 0xC0;
constexpr std::uint32_t kGroupData = 0x80;

// The special-kind word of the run holding offset (0 for ordinary text).
std::uint32_t GetSpecialKindAt(Handle story, std::int32_t offset);

// The end (forward) or start (backward) of the grouped runs next to offset.
std::int32_t FindSpecialRunBoundary(Handle story, std::int32_t offset, std::int16_t direction, std::uint32_t mask);
std::int32_t FindGroupEnd(Handle story, std::int32_t head);
std::int32_t FindGroupHead(Handle story, std::int32_t offset);
// The unit that ends at / starts at offset.
std::int32_t GetSpecialGroupStart(Handle story, std::int32_t offset);
std::int32_t GetSpecialGroupEnd(Handle story, std::int32_t offset);
// The offset n units after offset, not beyond the length.
std::int32_t AdvanceSpecialGroups(Handle story, std::int32_t offset, std::int32_t n);

// The character of the unit at offset (after its opening markers), and the
// character before offset (before closing markers and data), each with its
// format made current.
std::uint8_t GetCharAfterSpecialGroup(Handle story, std::int32_t offset);
std::uint8_t GetCharBeforeSpecialGroup(Handle story, std::int32_t offset);
// The same character without making its format current.
std::uint8_t GetRawCharBeforeGroup(Handle story, std::int32_t offset);
// True when every character run of the selection is of the anchored-item kind.
bool IsSelectionOnlyAnchoredItems(Handle story);
// True when every special group between the selection's ends is an anchor
// (ordinary text between them does not matter).
bool SelectionIsOnlyAnchors(Handle story);
// The offset count units after start.
std::int32_t OffsetAfterCharacters(Handle story, std::int32_t start, std::int32_t count);

// Searches runs from *offset (direction 1 forward, 0 backward) up to limit
// for a special run matching kind (0: any); *offset becomes its position and
// *outWord its word. False, with *offset -1, when none is found.
bool FindSpecialRun(Handle story, std::int32_t* offset, std::int16_t direction, std::uint32_t kind,
                    std::uint32_t* outWord, std::int32_t limit);

// FindSpecialRun repeated over nested markers: opening markers (0x40) found
// on the way raise the depth, closing ones (0x20) lower it; the search ends
// at a run of exactly the kind found at depth 0.
bool FindMatchingMarker(Handle story, std::int32_t* offset, std::int16_t direction, std::uint32_t kind,
                        std::uint32_t* outWord, std::int32_t limit);
// How many markers are open at offset.
std::int16_t GetMarkerNestingDepth(Handle story, std::int32_t offset);
// From *run at *start: skips runs with any of the flags 0xE0, then takes
// runs without flags until the table ends or the end reaches limit (0: no
// limit). *end and the run reached are set.
void NextPlainRunStretch(Handle story, std::int32_t* run, std::int32_t* start, std::int32_t* end, std::int32_t limit);
// The same stretch for text search: skips runs whose special kind is 32 or
// more, then extends over runs below 32.
void FindOrdinaryTextStretch(Handle story, std::int32_t* run, std::int32_t* start, std::int32_t* end,
                             std::int32_t limit);

// Inserts the character 4 with the word at offset, then its data as
// continuation characters (with the data attributes when given). Markers
// take their format from the character they belong to. 0 or an error.
std::int16_t InsertSpecialRun(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t dataLength,
                              const void* data, const CharAttributeSet* dataAttributes);

// Gives a callback about a special character to the modules that own its
// kind (none for the program's own kinds): true when one took it.
bool DispatchSpecialKindCallback(std::uint32_t word, std::int16_t callback, void* record);
// True when a present module answers for the owner of the word.
bool IsSpecialCharacterHandled(std::uint32_t word, std::int16_t callback, SpecialKindCallbackRecord* record);

// --- Deleting special characters ------------------------------------------------

// Deletes [start, end) and leaves a caret there: with undo the deletion is
// first noted for the typing undo; the special characters of the range go
// through RemoveSpecialRunsInRange (anchored items are deleted with their
// items); the insertion format becomes that of the first deleted
// character. With keepMarkers the markers whose partner lies outside the
// range come back at the start, closing ones before opening ones, and the
// caret goes after the closing ones. True when it failed (nothing deleted
// when the undo or the markers could not be saved).
bool DeleteTextAndPlaceCaret(Handle story, std::int32_t start, std::int32_t end, bool withUndo, bool keepMarkers);
// Visits the special characters of [start, *end): with notify an anchored
// item is deleted with its item; a marker whose partner lies outside the
// range is removed now (kept in the saved markers with save, which are
// emptied first) and *end moves back by its length. True on failure.
bool RemoveSpecialRunsInRange(Handle story, std::int32_t start, std::int32_t* end, bool save, bool notify);
// Removes the group [start, end), keeping it piece by piece in the saved
// markers first when save is set. True on failure (the group stays then).
bool RemoveMarkerGroup(Handle story, std::int32_t start, std::int32_t end, bool save, std::uint32_t word);
// Inserts the saved markers again at offset (closing markers, then opening
// ones after them) or, with atSavedOffsets, each where it was; the number
// of characters inserted.
std::int32_t ReinsertSavedMarkers(Handle story, std::int32_t offset, bool atSavedOffsets);
void FreeSavedMarkers();
std::int32_t CountSavedMarkers();
// Removes every pair of markers of the word's kind that overlaps
// [*start, *end); both move back by what was removed before them.
void RemoveMarkerPairs(Handle story, std::int32_t* start, std::int32_t* end, std::uint32_t word);

// Copies [start, start + length) with special characters replaced: page
// numbers 5, 6, 7 by bytes 1, 2, 3, other special characters by one byte a
// group (4, or the byte their module gives for it), markers by nothing. With keepOffsets every story character keeps
// one byte (the group's byte then spaces) and the result is the offset
// reached; otherwise the bytes written.
std::int32_t ExtractStoryText(Handle story, std::int32_t start, std::int32_t length, void* buffer,
                              bool keepOffsets);

// Export forms in place: tabs and bytes from 32 up stay; 7, 11, 12 and 13
// become 13; 1, 2, 3 the replacement character; 15 and 16 a space unless
// dropped; other control bytes go.
struct SpecialCharacterSettings {
    std::uint8_t replacement;  // for page numbers in exported text
    std::uint8_t dropFlags;    // bit 2 drops 0x10, bit 3 drops 0x0F
};
extern SpecialCharacterSettings SpecialCharacters;
void ConvertTextForExport(std::uint8_t* buffer, std::int32_t* inOutCount);

// The word at *offset (an empty word when there is none): *offset moves to
// its start, *inOutLength becomes the story positions it covers, and at
// most the given length of its text goes into the length-prefixed out.
void GetWordAt(Handle story, std::int32_t* offset, std::int32_t* inOutLength, std::uint8_t* out);

// Page-number text: the section prefix (up to four characters) and the
// number in style 1 arabic, 2 and 3 upper and lower roman, 4 and 5 upper and
// lower letters (a negative style is its absolute value; others give the
// prefix alone). Into a program-wide buffer.
const char* FormatPageNumber(const char* prefix, std::uint32_t number, std::int16_t style);

// --- Anchored items ----------------------------------------------------------------

// Anchors a new id at offset: the character 4 of kind 1 and the id, high byte
// first, as two continuation characters; the id comes from the story's counter.
std::int16_t InsertAnchorGroup(Handle story, std::int32_t offset, std::uint16_t* outId);
// The id of the anchor group whose character 4 stands at offset; 0 when none.
std::uint16_t GetAnchorIdAt(Handle story, std::int32_t offset);
// Rewrites the id of the anchor group at offset.
std::int16_t SetAnchorIdAt(Handle story, std::int32_t offset, std::uint16_t id);
// The item just before a text box that has anchored items (the nearest of
// its anchored run); null for any other item.
ItemRecord* GetFirstAnchoredItem(ItemRecord* box);
// The item anchored at offset (with a null story the offset is the id):
// among the box's anchored items, then those of the following and the
// preceding boxes of its chain in turn; null when none has the id.
ItemRecord* FindAnchoredItemAt(Handle story, std::int32_t offset, TextBoxRecord* box);
// The offset of the item's anchor character, -1 when the story has none.
std::int32_t FindAnchorOffset(Handle story, const ItemRecord* item);
// The item anchored at offset among the anchored items of every box that
// shows the story, or null.
ItemRecord* FindStoryAnchoredItem(Handle story, std::int32_t offset);
// Takes an anchored item out of its box (the box's anchored count drops,
// its id is cleared) and disposes of it.
void DetachAnchoredItem(ItemRecord* item);
