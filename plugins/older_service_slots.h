// The service slots of the host callback record that do more than forward a
// call: printing with settings a module hands in, the document's output
// options as a block, the plates of a placed EPS file, the font name lists
// modules keep, messages to other modules, tools of older modules, dialog
// item texts, file writing through the host's handler of callback 327 and
// two memory routines. Modules call them with every argument in a full
// register.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "vennar_host_record.h"

// The routine of a service slot by the slot's name, or 0 for another slot.
HostSlotRoutine ServiceSlotRoutine(const char* name);

// Registers the numbered host functions that are the same operations as
// the kerning-table and font-list services of the slots.
void RegisterServiceSlotNumbers();

// ---- Printing with published settings ------------------------------------------

constexpr std::int32_t kPublishedPrintSettingsSize = 402;
constexpr std::int32_t kPublishedPrintRangeSize = 18;

// Converts the published settings and range, writes them into the current
// document's print settings and the program-wide record and prints the
// document at once. False, with nothing changed, without a document or for
// a scale of 0.
bool PrintWithPublishedSettings(const std::uint8_t* settings, const std::uint8_t* range);

// The page-range text of a module (a handle: a length byte, then the
// characters, read to the end of the handle) as a new page-range list.
// Spaces are skipped, '-' ends the first page of a range and ',' a range. 0
// for an empty number before a separator or a page the list refuses.
Handle ParseModulePageRangeText(Handle text);

// ---- The output options block ---------------------------------------------------

constexpr std::int32_t kOutputOptionsBlockSize = 46;
constexpr std::int32_t kOutputOptionsNameSize = 80;

// Mode 0 builds the block from the current document into *variable (0 on any
// failure); mode 1 applies *variable to the document; mode 2 frees it and
// clears *variable. Modes 1 and 2 do nothing for a 0 variable.
void OutputOptionsBlock(Handle* variable, std::int32_t mode);

// ---- EPS plates -------------------------------------------------------------------

// The current item is not a picture box holding an EPS file.
constexpr std::int32_t kErrorNotEpsPicture = -43;

// The plates of the current picture box's EPS file: the header reader's
// result (or -43). *names (when given) becomes {16-bit count, names}; *plates
// (when given) 240 bytes, one a colour id, set for each plate the file
// prints; *word 0; *missingPlate the colour id + 1 of the first DCS plate
// file not found (0xFFFF when its plate names no colour), else 0.
std::int32_t ReadEpsPlates(std::uint16_t flags, std::uint16_t* missingPlate, Handle* names, Handle* plates,
                           std::uint32_t* word);

// ---- Module font lists ----------------------------------------------------------

// A module font list: a 16-bit entry count, then entries {16-bit font id,
// first name, second name}, each name NUL-terminated. Names hold at most
// 255 characters (they are read into 256-byte buffers).
constexpr std::int32_t kFontListNameBuffer = 256;

// Direction 1 reads the entry at *offset into id and the names; any other
// direction writes them there (the handle is not resized). *offset advances
// past the entry. False, with nothing read, written or advanced, when the
// entry does not lie inside the handle or a name is too long.
bool CopyFontListEntry(Handle list, std::int16_t* id, char* first, char* second, std::int32_t* offset,
                       std::int32_t direction);

// Looks a font up by mode 1 to 7 (see the service's table) in the list, or
// with a null list in the program's font list.
bool LookupFontInList(std::int16_t* id, char* name, std::int32_t mode, Handle list);

// The record of a module font record list in memory: the 14-byte head
// (bytes 2 to 5 the offset of its entry in the font list), then the
// addresses of the buffers of its three strings, at 14, 22 and 30.
constexpr std::int32_t kFontRecordHeadSize = 14;
constexpr std::int32_t kFontRecordSize = kFontRecordHeadSize + 3 * 8;

// Mode 2 appends the record and its font list entry {the head's first
// 16-bit value, first, second}; mode 1 reads the record at *offset (and
// advances it) and its entry's two names. False, with nothing changed, for
// bytes past either handle, a string too long or another mode.
bool CopyFontListRecord(Handle list, Handle records, std::uint8_t* record, char* first, char* second,
                        std::int32_t* offset, std::int32_t mode);

// ---- Modules and tools ------------------------------------------------------------

// The answer the service gives when the module cannot hear the message.
constexpr std::uint16_t kModuleMessageUnheard = 32769;

// False when no loaded module has the creator code; otherwise true with the
// module's 16-bit answer in *answer (when given).
bool SendMessageToModule(std::uint32_t creator, std::uint32_t first, std::uint32_t second, std::uint16_t* answer);

// ---- Published guide lists and style sheets ---------------------------------------

// The handle of the published copy of a page's (spread 0) or its spread's
// guide list in the current document, made on the first request of a
// message and the same until the copies are dropped; an empty published
// list for a page without guides. 0 without a document, for a number no
// page can have or when memory runs out.
Handle GetPublishedGuideList(std::int32_t number, std::int32_t spread);

// The highest style sheet index a published record can be written into.
constexpr std::int32_t kMostPublishedStyleIndex = 128;

// Writes a module's published style record into the paragraph style sheet
// of the index: the copies of style sheets handed out are written back
// first and published again after, so that they show the change. The style
// table is the current document's paragraph style table or 0 (the same).
// 1 when written; 0 for an index above 128 or not in the table, another
// style's name, another table, no record or no document.
std::uint8_t SetStyleSheetFromPublished(std::int32_t index, const std::uint8_t* record, Handle table);
