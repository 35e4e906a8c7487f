// The program's side of the system clipboard: opening, emptying, reading and
// writing one format, the two private formats registered at start-up, the
// clipboard kind that tells a paste where its data lives, and the record
// that carries a copied picture's settings.
//
// The Edit commands and the item clipboard call it; the menu adjustment
// reads GetClipboardKind to offer Paste and drops stale state before a menu
// opens (DropStaleClipboardState).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fixed.h"
#include "platform/memory.h"

// The string list of the private formats' names.
constexpr std::int16_t kClipboardFormatNames = 520;

// Formats the program reads and writes by number.
constexpr std::uint16_t kSystemText = 1;
constexpr std::uint16_t kSystemBitmap = 2;
constexpr std::uint16_t kSystemMetafilePicture = 3;
constexpr std::uint16_t kSystemDib = 8;
constexpr std::uint16_t kSystemPalette = 9;
// The picture's own data block, written as a bitmap or a metafile picture.
constexpr std::uint32_t kFormatPict = 0x50494354;  // 'PICT'

// Kinds of clipboard content.
constexpr std::int16_t kClipboardNothing = 0;
constexpr std::int16_t kClipboardText = 1;
constexpr std::int16_t kClipboardPicture = 2;  // only answered, never stored
constexpr std::int16_t kClipboardItems = 3;

// The longest text written to the system clipboard.
constexpr std::int32_t kMostClipboardText = 32767;

// The program-wide values: the format numbers of the item marker and of the
// picture record (0 before registration), the clipboard kind and the last
// answer computed from the system clipboard (-1 at start).
extern std::uint16_t ItemMarkerFormat;
extern std::uint16_t PictureRecordFormat;
extern std::int16_t ClipboardKind;
extern std::int16_t LastSystemClipboardKind;

// Registers the two private formats under the names of string list 520.
// Start-up calls it once.
void RegisterPrivateClipboardFormats();

// Empties the system clipboard, which makes the program its owner. 0.
std::int32_t EmptySystemClipboard();
// Reads one format into the handle: text with its terminator (the length is
// answered), a bitmap or a palette as a copy of the object that the caller
// owns (its id in the first four bytes, 1 answered), other formats as bytes
// (the size answered). Without a handle only availability is checked (0).
// -3 when the clipboard cannot be opened or the format is missing, -1 when
// the system gives no data (or a bitmap or palette that no longer exists),
// -2 when the handle cannot take it.
std::int32_t ReadSystemClipboard(Handle out, std::uint32_t format);
// Writes one format: text gets its terminator; 'PICT' is the picture's own
// data block, set as a bitmap or a metafile picture. 0, or -1 on failure.
std::int32_t WriteSystemClipboard(std::int32_t size, std::uint32_t format, const void* data);
// The kind the program holds, or else the kind the system clipboard offers
// (text first, then metafile, bitmap and bitmap object: pictures).
std::int16_t GetClipboardKind();
// Adds the item marker to the system clipboard (when missing) and stores
// the kind; called right after the program put its own data there.
void SetClipboardKind(std::int16_t kind);
// Whether either private format is still on the system clipboard.
bool IsPrivateClipboardDataPresent();
// Before a menu opens: when another program has taken the clipboard, the
// program's own content is forgotten, and an undo that would need it (a Cut,
// or an undone Paste) is dropped.
void DropStaleClipboardState();

// --- The picture record ------------------------------------------------------

constexpr std::size_t kPictureRecordHeader = 84;
constexpr std::size_t kPictureClippingBytes = 48;

// The header fields by name and the five sections in their order: the
// picture file record, a colour list with the picture's colour, the
// picture's tagged data, the clipping record with its path, the contrast
// maps. Bytes 7 and 59 carry nothing; they are kept so that a record read
// and written again comes back byte for byte.
struct PictureClipboardRecord {
    std::uint8_t pictureType = 0;
    std::uint8_t unused7 = 0;
    std::int16_t colorId = 0;
    Fixed shade = 0, angle = 0, skew = 0;
    Fixed offsetAcross = 0, offsetDown = 0;
    Fixed scaleAcross = 0, scaleDown = 0;
    Fixed furtherScale[2] = {};
    std::uint8_t contrastKind = 0;
    std::uint8_t contrastModel = 0;
    std::uint8_t settingBytes[2] = {};
    std::uint32_t settingLongs[2] = {};
    std::uint8_t secondType = 0;
    std::uint8_t unused59 = 0;
    std::uint16_t pictureFlags = 0;
    std::uint16_t dataField = 0;
    std::vector<std::uint8_t> sections[5];
};
// The record's bytes (little-endian).
std::vector<std::uint8_t> WritePictureRecord(const PictureClipboardRecord& record);
// The colour section of a picture's record: a fresh colour list holding a
// copy of the picture's colour from the list, tagged ZVKI/CPYR so that a
// paste finds it again. Empty for the fixed colours (ids 0, 1, 5, 6, 7, 8),
// which every document has, and when the copy could not be made.
std::vector<std::uint8_t> MakePictureColorSection(Handle list, std::uint16_t color);
// The colour of a pasted picture: the first colour of the list bytes that
// carries the ZVKI/CPYR tag, copied into the current document's colours
// (matched or renamed as a copy between documents does); its id there, or 1
// when there is none or the copy failed.
std::uint16_t ImportPastedPictureColor(const std::vector<std::uint8_t>& list);
// Reads a record from another copy of the program (or anyone): false, with
// nothing taken, unless it starts with 0xFFFE and "VPR3", its five lengths
// fit the block exactly, a clipping section holds at least its 48-byte
// record, and contrast maps are 256, 768 or 1,024 bytes.
bool ReadPictureRecord(const std::uint8_t* data, std::size_t size, PictureClipboardRecord* out);
