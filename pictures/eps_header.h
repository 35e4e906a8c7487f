// What an Encapsulated PostScript file says about itself in its structuring
// comments: where its PostScript lies (after a DOS binary header or the
// whole file), its bounding box, title and date, the fonts, procedure sets
// and colours it names, the plates of a DCS file, Photoshop image data, and
// the binary header with the offsets of its previews.
//
// Used by the EPS reader of the import road, the PostScript output of
// placed EPS pictures and its stream filters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/picture_file.h"
#include "platform/fixed.h"
#include "platform/memory.h"

struct PictureBoxRecord;

// Flags of EpsInfoRecord.
constexpr std::uint32_t kEpsOwnProcSet = 0x1;       // names this program's EPS procedure set
constexpr std::uint32_t kEpsSmoothProcSet = 0x2;    // ... and its smooth-font set
constexpr std::uint32_t kEpsByThisProgram = 0x4;    // %%Creator: names this program
constexpr std::uint32_t kEpsNoDotGain = 0x8;        // SuppressDotGainCompensation
constexpr std::uint32_t kEpsMarksAllPlates = 0x10;  // %%MarksAllSeparations: true
constexpr std::uint32_t kEpsEndsInComments = 0x20;  // no PostScript after %%EndComments
constexpr std::uint32_t kEpsDcs1 = 0x40;
constexpr std::uint32_t kEpsDcs2 = 0x80;
constexpr std::uint32_t kEpsPlatesInFile = 0x100;   // DCS 2.0 plates at "#" offsets
constexpr std::uint32_t kEpsPlatesElsewhere = 0x200;  // a location other than "Local"
constexpr std::uint32_t kEpsCyan = 0x400, kEpsMagenta = 0x800, kEpsYellow = 0x1000, kEpsBlack = 0x2000;
constexpr std::uint32_t kEpsPhotoshopDcs1 = 0x4000;

// Parse modes.
constexpr std::uint16_t kEpsKeepFonts = 0x1;
constexpr std::uint16_t kEpsCollectColors = 0x2;
constexpr std::uint16_t kEpsCollectPlates = 0x4;
constexpr std::uint16_t kEpsPrinting = 0x8;
constexpr std::uint16_t kEpsCollectPhotoshop = 0x10;

// Bits of EpsInfoRecord::imageFlags.
constexpr std::uint16_t kEpsImagePadChannel = 0x1;
constexpr std::uint16_t kEpsImageBinary = 0x2;

// The DOS EPS binary header (little-endian in the file).
#pragma pack(push, 2)
struct EpsBinaryHeader {
    std::uint32_t magic;  // 0xC6D3D0C5
    std::uint32_t postScriptOffset, postScriptLength;
    std::uint32_t metafileOffset, metafileLength;
    std::uint32_t tiffOffset, tiffLength;
    std::uint16_t checksum;
};
#pragma pack(pop)
static_assert(sizeof(EpsBinaryHeader) == 30);
constexpr std::uint32_t kEpsBinaryMagic = 0xC6D3D0C5u;

struct EpsInfoRecord {
    std::uint32_t flags;
    std::int16_t symbolFontIndex;   // -1: none
    std::uint16_t volume;
    std::int16_t languageLevel;
    std::uint16_t dataKind;         // 1, 2 Clean7Bit, 4 Clean8Bit, 8 Binary
    std::uint32_t postScriptStart;  // offset of the PostScript in the file
    std::uint32_t postScriptEnd;    // just past it
    std::uint32_t headerBytes;      // of the lines before %%EndComments
    char title[256];
    char creationDate[256];
    // Points: top = lower-left y, left = lower-left x, bottom = upper-right
    // y, right = upper-right x.
    Fixed boundsTop, boundsLeft, boundsBottom, boundsRight;
    EpsBinaryHeader binaryHeader;   // zero when absent
    std::int16_t imageColumns, imageRows, imageBlockSize;
    std::uint16_t imageFlags;
    char imageDataStart[20];        // the start string of %ImageData:, or empty
    Handle neededFonts;             // NUL-separated lists
    Handle customColorNames;
    Handle cmykCustomColors;
    Handle reserved[2];
    Handle plateEntries;            // EpsPlateEntry records
    Handle photoshopData;
};
static_assert(sizeof(EpsInfoRecord) == 640);

struct EpsPlateEntry {
    std::int16_t error;             // of opening the plate file
    std::uint16_t volume;
    std::int32_t directory;
    std::uint32_t start, end;       // in this file (single-file DCS 2.0), else 0
    char fileName[256];             // later the full path
    char plateName[256];
};
static_assert(sizeof(EpsPlateEntry) == 528);

// Errors besides the file layer's.
constexpr std::int16_t kEpsMalformed = 70;
constexpr std::int16_t kEpsMalformedPlate = 1;

// Reads the comments of the EPS in `file` (the current picture file, opened
// by the caller) and leaves it at the PostScript start. `box` stands for a
// picture box the file belongs to (it only decides what mode 2 collects).
// 0, -39 when the file ends inside its comments before %%EndComments or
// the trailer is missing, 70 for a malformed comment, 1 for a malformed
// %%PlateFile: line, or a file or memory error; on failure the record is
// emptied and its handles freed.
std::int16_t ParseEpsHeader(PictureStream& file, std::uint16_t mode, EpsInfoRecord* record,
                            const PictureBoxRecord* box = nullptr);

// The bytes of a box's EPS: the linked file, or the PostScript kept at the
// end of its data (followed by its length as the last 32-bit word).
struct EpsSource {
    std::int16_t reference = 0;
    std::vector<std::uint8_t> kept;
    std::unique_ptr<PictureStream> stream;
    EpsSource() = default;
    EpsSource(const EpsSource&) = delete;
    EpsSource& operator=(const EpsSource&) = delete;
    ~EpsSource() { Close(); }
    void Close();
};
// 0, or the error of opening the box's file (9 without a path).
std::int16_t OpenEpsSource(PictureBoxRecord* box, EpsSource* source, bool mayBeKept = true);
// The box's EPS: opened read-only, parsed and closed again, or with mode 8
// left open in `keep` (when given) at the PostScript start.
std::int16_t ParseEpsHeader(PictureBoxRecord* box, std::uint16_t mode, EpsInfoRecord* record,
                            EpsSource* keep = nullptr);

// Frees the handles of the record and zeroes it.
void FreeEpsInfoRecord(EpsInfoRecord* record);

// Reads the binary header at offset 0 into the record: a valid one (magic,
// checksum 0xFFFF or the XOR of the 16-bit words of bytes 0-27) sets the
// PostScript start and end; anything else leaves it zeroed. 70 when a
// valid header's sections do not lie inside the file.
std::int16_t ReadBinaryEpsHeader(PictureStream& file, EpsInfoRecord* record);
// The offset of the "%%Trailer" line in the PostScript section; -39 when
// there is none.
std::int16_t ReadEpsTrailer(PictureStream& file, const EpsInfoRecord& record, std::int64_t* position);
// A "%%PlateFile:" value; 0, 1 when malformed, 70 for an offset or length
// outside the file, or a read error.
std::int16_t ParsePlateFile(PictureStream& file, std::uint16_t mode, EpsInfoRecord* record, const std::string& value);
// A "%ImageData:" value.
void ParseImageData(const std::string& value, EpsInfoRecord* record);
// "c m y k (name)": the four values from 0 to 1.0 as 16-bit values (1.0
// gives 65535) and the name (unescaped as a PostScript string when asked).
bool ParseCmykCustomColor(const std::string& line, std::uint16_t* cmyk, std::string* name, bool unescape);

// The strings of a NUL-separated list handle.
std::vector<std::string> EpsListStrings(Handle list);
// The plate entries of the record.
std::vector<EpsPlateEntry> EpsPlateEntries(const EpsInfoRecord& record);
// The text of a PostScript string ("(a\)b)" gives "a)b"); a bare word is itself.
std::string UnescapePsString(const std::string& value);
// A text as a PostScript string in parentheses ("a)b" gives "(a\)b)").
std::string EscapePsString(const std::string& text);
