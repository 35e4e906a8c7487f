// Font services modules reach by number: a font looked up by name or id in
// a font name list, and the fonts and type styles the current document's
// text uses.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"
#include "text/composition_records.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// By mode (1 to 7) over the list (null: the installed fonts' list), the
// names of at most 255 characters in the 256-byte buffer:
//   1 the family name equals the buffer: the id;
//   2 the PostScript name equals it: the id;
//   3 the PostScript names, then the family names: the id;
//   4 by the id: the family name into the buffer;
//   5 by the id: the PostScript name, or the family name when it has none;
//   6 the family name equals the buffer: the PostScript name and the id;
//   7 the PostScript name equals it: the family name and the id.
// Modes 6 and 7 fail when the name to copy is empty. False when nothing is
// found, for another mode, null results or a damaged list.
std::int32_t LookupFontName(std::int16_t* id, char* name, std::int32_t mode, Handle list);

// A new handle of {16-bit font id, 16-bit type style} pairs from the current
// document's pooled character formats in use, in pool order: one pair a
// font and type style (the style compared in its bits 0 to 4 and 13 to 15),
// with the full style word of the first format of the pair. Null without a
// document or memory.
Handle ListUsedFonts();

// The hyphenation method of a language as modules number them: 1 Standard,
// 2 Enhanced, 3 Expanded (language 0 only), then 4, 5, ... the registered
// module methods that serve the language, in registration order. The
// current document's choice, or with no document open the preferences'.
// 907 answers 0 for languages of 100 and above and for a language whose
// module method is no longer registered; 908 answers 1 when set, and 0
// (nothing changed) for those languages, a method the language lacks, or
// when memory runs out.
std::int32_t GetHyphenationMethod(std::int32_t language);
std::int32_t SetHyphenationMethod(std::int32_t language, std::int32_t method);

// Where a story offset shows (the box, or the current item when null, must
// be a live text box): the box of its chain whose composed lines hold it,
// with the horizontal position on its line (16.16), the line index (16-bit)
// and the locator's flag (16-bit, 1 when found); each result may be null.
// Null, the results untouched, for anything but a live text box, an offset
// outside the story or an offset no composed line holds (the flag then 0).
TextBoxRecord* HostLocateTextOffset(ItemRecord* box, std::int32_t offset, Fixed* outH, std::int16_t* outLine,
                                    std::uint16_t* outFlag, std::int32_t atEnd);

// 817 (text box, line table handle, value): the box's composed lines
// replaced by the handle's 64-byte lines (copied; the handle stays the
// caller's), its recompose mark cleared and its pending reflow dropped.
// The value is passed on by the callers and selects nothing here. 0, -50
// for anything but a live text box, a null, empty or dead handle, a size
// that is no whole number of lines, more than 32,767 lines or a line starting before -1; a
// memory error with the box unchanged.
std::int32_t ReplaceTextOfStory(ItemRecord* box, Handle lines, std::int32_t value);

// The selection of the current text box (the box being edited):
// 854 (start, end, redraw) selects [start, end) of its story, the highlight
// drawn again for the new range when redraw is set and it shows; 0, or -50
// without a live current text box or for a range outside the story (the
// selection unchanged). 1937 inverts the highlight (or the caret of an
// empty selection) where a port is current; nothing without a text box.
std::int32_t SelectTextRange(std::int32_t start, std::int32_t end, std::int32_t redraw);
void InvertTextSelection();
// 1948/1949 (offset, group mask): where the special character groups of the
// mask (0xA0 closing, 0xC0 opening, 0x80 data) next to the offset of the
// current text box's story begin (searching back) or end (forward); the
// offset itself when none is grouped there, -1 without a current text box
// or for an offset outside the story.
std::int32_t FindSpecialRunStart(std::int32_t offset, std::uint32_t mask);
std::int32_t FindSpecialRunEnd(std::int32_t offset, std::uint32_t mask);

// 1991 (document slot, box, start, end, other document slot, other box,
// position): selects [start, end) in the box of the first document, then
// puts the caret at the position in the other box of the other document;
// the current document and item are restored afterwards. Both boxes must
// be live text boxes of their documents and the range and position within
// their stories, else -50 and neither selection changes.
std::int32_t SelectTextRanges(std::int32_t document, ItemRecord* box, std::int32_t start, std::int32_t end,
                              std::int32_t otherDocument, ItemRecord* otherBox, std::int32_t position);

// 1883 (count result, languages result): the hyphenation languages whose
// pattern tables (standard or enhanced) are set up, in code order, into the
// module's array, which has room for all 100 language codes (16-bit each);
// with none set up, a count of 1 and the interface language. 0, or
// 0x5A00040D for a null result (nothing written).
std::int32_t GetLanguageList(std::int16_t* count, std::int16_t* languages);

// 866 (box in/out, offset in/out, follow chain, 8-byte column result, line
// handle or 0): composes what waits to be composed; with follow chain set,
// the box becomes the box of its chain whose text holds the offset (which
// must lie in the story). The box and its first character offset come back
// through the first two arguments, its column values (as 867) through the
// third, and a copy of its composed lines (64 bytes each) in the module's
// handle when one is given. 0, the memory error of a handle that cannot be
// resized, or -50 for anything but a live text box, null results or an
// offset outside the story; nothing is written but on 0.
std::int32_t GetBoxLines(ItemRecord** box, std::int32_t* offset, std::int32_t followChain, std::uint8_t* columns,
                          Handle lines);
// 932 (story, offset, special-kind word, data length, data, data
// attributes or null): inserts a module's special character at the offset
// with its data as continuation characters (InsertSpecialRun). 933 (story,
// offset, word, reserved): deletes the special character whose word is at
// the offset together with its data. The story must be shown by a box of
// the current document, the offset within it, the word a module's own (no
// program kind, no continuation flag) and the data at most 32,767 bytes
// and given when its length is not 0. 0, -50 for any of those, or the
// story's error.
std::int32_t InsertSpecialCharacter(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t dataLength,
                                    const void* data, const CharAttributeSet* attributes);
std::int32_t DeleteSpecialCharacter(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t reserved);
// 867 (box, line index from 0, 8-byte column result, 64-byte line result):
// composes what waits to be composed, then copies the box's column values
// (the 32-bit column count, then the gutter, 16.16) and its line of that
// index. 1, or 0 with nothing written for anything but a live text box, a
// null result or an index outside its composed lines.
std::uint32_t GetBoxLine(ItemRecord* box, std::int32_t index, std::uint8_t* columns, LineRecord* line);

void RegisterNumberedTextOperations();
