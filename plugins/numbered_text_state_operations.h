// Text, hyphenation and document-table services modules reach by number:
// the bounds of a range of text, the text code's state blocks and the
// hyphenation words handed to modules, the lazily loaded document tables,
// the palettes' update message, and Save Text and Get Text for the current
// box.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// 855 (first offset, last offset, rectangle result, box variable): composes
// what waits to be composed, then writes the page-coordinate bounds of the
// text of [first, last) of the variable's text box (the current item when
// it holds null) in the box of its chain that holds the first offset (its
// rotation, skew or text path applied; an empty range gives its caret's
// line), and puts that box into the variable. 1, or 0 with nothing written
// for a null rectangle or variable, anything but a live text box, a range
// outside the story or reversed, or a first offset no composed line holds.
std::uint32_t HostGetTextRangeBounds(std::int32_t first, std::int32_t last, FixedRect* out, ItemRecord** box);

// 1951/1952 the 58-byte text attribute block, 1473/1474 the 62-byte text
// state block: copied out into, or in from, the caller's buffer. 0, or
// 0x5A00040D for a null buffer (nothing copied).
constexpr std::int32_t kTextAttributeBlockSize = 58;
constexpr std::int32_t kTextStateBlockSize = 62;
std::uint32_t GetTextAttributeBlock(std::uint8_t* out58);
std::uint32_t SetTextAttributeBlock(const std::uint8_t* in58);
std::uint32_t GetTextStateBlock(std::uint8_t* out62);
std::uint32_t SetTextStateBlock(const std::uint8_t* in62);

// 940 the hyphenation state value; 941/942 the hyphenation table word set
// up at start-up (0 until a module sets it). Getters: 0, or 0x5A00040D for
// a null result with nothing written; the setter stores and answers 0.
std::uint32_t GetHyphenationState(std::uint32_t* out);
std::uint32_t GetHyphenationTableWord(std::uint32_t* out);
std::uint32_t SetHyphenationTableWord(std::uint32_t value);

// 978 (table: 0 kerning, 1 hyphenation exceptions, 2 frames): reads every
// entry of that lazily loaded table of the current document back from the
// scratch file. 0, -50 without a document or for another table, or the
// read's error.
std::int32_t HostLoadDocumentTable(std::int32_t table);

// 953 (update flags, 16-bit): sends the palettes' update message with the
// flags, and the update event to every framework window, at once (2053
// only queues them); flags queued before go with them. 0.
std::uint32_t SendPaletteCallback(std::uint32_t flags);

// 738 is Save Text of the current box itself (SaveTextCommand). 741 (file
// record or 0, flags): flips bit 0 of the record's first byte, then Get
// Text or Get Picture into the current box from the file it names (no
// record: the dialog). A record must be a live handle of a whole file
// record (or, with the not-a-file flag, of the 8 bytes a filter reads),
// else -50 with the record unchanged; with no current text or picture box
// it answers 132 and flips nothing. Else ImportFileIntoBox's result.
std::int16_t ImportIntoBoxToggled(Handle fileRecord, std::uint32_t flags);

void RegisterNumberedTextStateOperations();
