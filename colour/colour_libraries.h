// Colour-matching-system libraries: swatch books read from the library files
// of the colour folder, each registered as a colour model of its own whose
// value strings ("NAM=" and a swatch's value name) name one swatch. A
// library is stored as a record-pool block (`CMOD`) or in the legacy swatch
// resources (`PNTN`), which are turned into a block when loaded. Loaded
// blocks are cached, the least recently used unused one making room.
// Everything that reads a block checks its records against the block first,
// so that a damaged library file is never read past its data.
#pragma once

#include <cstdint>
#include <string>

#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kLibraryBlockType = MakeFourCharCode("CMOD");
constexpr FourCharCode kLegacyLibraryType = MakeFourCharCode("PNTN");
constexpr FourCharCode kLibraryOwnerTag = MakeFourCharCode("DOMC");
constexpr std::uint32_t kLibraryVersion = 402;
constexpr std::int16_t kFirstLibraryId = 3;
constexpr std::int16_t kLastLibraryId = 98;
constexpr std::int16_t kLegacySwatchesOffset = 2000;  // PNTN id of the swatches: library id + 2000
constexpr std::int16_t kLegacyTextsOffset = 100;      // PNTN id of the texts: library id + 100

// Record types of a library block.
constexpr std::uint16_t kLibraryHeaderRecord = 1;
constexpr std::uint16_t kLibrarySwatchRecord = 2;
constexpr std::uint16_t kLibraryPositionRecord = 3;
constexpr std::uint16_t kLibraryKeyRecord = 4;

#pragma pack(push, 1)
struct ColorLibraryHeader {
    std::uint32_t version;          // 0: 402
    std::uint32_t flags;            // 4: kLibraryOwnPositions
    std::uint8_t libraryId;         // 8
    char oneCharacterText;          // 9: text 4
    std::uint16_t processCount;     // 10
    std::uint16_t swatchCount;      // 12
    std::uint16_t positionCount;    // 14
    std::uint16_t rowLength;        // 16
    std::uint16_t keyCount;         // 18
    std::uint16_t textIds[4];       // 20: texts 0 to 3
    std::uint16_t kindLabelId;      // 28: text 5
    std::uint8_t zero30[6];         // 30
    std::uint16_t positionListId;   // 36
    std::uint16_t keyIndexId;       // 38
    std::uint16_t displayTemplates[8];  // 40: 0 ends the list
    std::uint16_t valueTemplates[8];    // 56
    std::uint32_t infoWord;         // 72: selector 1 of GetColorLibraryInfo
    std::int16_t inkKind;           // 76: 1 or -1
    FourCharCode colourSpace;       // 78
    FourCharCode systemCode;        // 82: the model code the library registers under
    FourCharCode processModel;      // 86
    std::uint8_t zero90[50];        // 90
};
static_assert(sizeof(ColorLibraryHeader) == 140);

struct LibrarySwatchRecord {
    std::uint16_t nextUnderKey;     // 0: the key's chain, sorted by name
    std::uint16_t nextAtPosition;   // 2
    std::uint8_t flags;             // 4: kSwatchXyz, kSwatchLegacyPair
    std::uint8_t zero5;
    std::uint8_t templateIndex;     // 6
    std::uint8_t zero7;
    std::uint16_t position;         // 8
    std::uint8_t zero10[6];         // 10
    std::uint16_t colour[3];        // 16: XYZ or LAB
    std::uint16_t process[8];       // 22
    std::uint16_t legacyPosition;   // 38
    std::uint16_t legacyIndex;      // 40
    char code[8];                   // 42: six characters, NUL at 48
    char name[1];                   // 50: NUL-terminated, of any length
};
static_assert(sizeof(LibrarySwatchRecord) == 51);

// What GetSwatchValues fills (16-bit components).
struct LibrarySwatchValues {
    std::uint32_t what;             // 0: the flags asked for
    std::uint16_t process[8];       // 4
    std::uint16_t rgb[3];           // 20
    std::uint16_t lab[3];           // 26
    std::uint16_t hsb[3];           // 32
    std::uint16_t xyz[3];           // 38
};
static_assert(sizeof(LibrarySwatchValues) == 44);

// A library model's data block in the registry.
struct LibraryModelData {
    char name[256];                 // text 0, escapes expanded
    std::uint16_t libraryId;
    std::uint16_t processCount;
};
static_assert(sizeof(LibraryModelData) == 260);
#pragma pack(pop)

constexpr std::uint32_t kLibraryOwnPositions = 0x4;
constexpr std::uint8_t kSwatchXyz = 0x1;
constexpr std::uint8_t kSwatchLegacyPair = 0x2;

// Flags of FindLibrarySwatch.
constexpr std::uint32_t kFindPrefix = 0x1;
constexpr std::uint32_t kFindAsGiven = 0x2;
constexpr std::uint32_t kFindValueTemplates = 0x4;
constexpr std::uint32_t kFindDisplayTemplates = 0x8;

// Flags of GetSwatchValues.
constexpr std::uint32_t kSwatchValuesLab = 0x1;
constexpr std::uint32_t kSwatchValuesRgb = 0x2;
constexpr std::uint32_t kSwatchValuesXyz = 0x4;
constexpr std::uint32_t kSwatchValuesHsb = 0x10;
constexpr std::uint32_t kSwatchValuesProcess = 0x20;

constexpr std::int32_t kLibraryValueNameLimit = 59;

// Start-up and quit, from the colour-model registry. RegisterColorLibraries
// is true when every library found was registered (a refused one does not
// count against it).
bool RegisterColorLibraries();
void ShutDownColorLibraries();
// The files of the colour folder, opened into the resource chain; the count opened.
std::int32_t OpenColorLibraryFiles();
// Rebuilds the library table from the resource chain (ids 3 to 98).
void ScanColorLibraries();

// The library block, or kNoHandle; each open is matched by a close.
Handle OpenColorLibrary(std::int16_t libraryId);
void CloseColorLibrary(std::int16_t libraryId);
bool IsColorLibraryLoaded(std::int16_t libraryId);  // its block is in the cache

// Building a block from the legacy form (and, through it, any block).
Handle BeginLibraryBuild(std::int16_t libraryId, std::uint16_t rowLength);
bool AddLibrarySwatch(Handle block, const char* name, const char* code, std::uint16_t position,
                      const std::uint16_t* colour, std::uint8_t flags, const std::uint16_t* process,
                      std::uint8_t templateIndex);
bool EndLibraryBuild(Handle block);
// The legacy swatches and text list of the library id in the current chain.
Handle BuildLibraryFromLegacyResource(std::int16_t libraryId);
// True when the block is a library block of this version whose records stay
// within it; the block is made ready to read (byte order of the pool).
bool AcceptLibraryBlock(Handle block);

// Reading a library (0, or an empty text, when there is none).
std::int16_t GetFirstColorLibraryId();
std::int16_t GetNextColorLibraryId(std::int16_t libraryId);
std::uint32_t GetColorLibraryInfo(std::int16_t libraryId, std::int32_t selector);
std::string GetColorLibraryText(std::int16_t libraryId, std::int32_t selector);
std::int32_t GetLibraryProcessComponentCount(std::int16_t libraryId);
std::int32_t GetLibrarySwatchCount(std::int16_t libraryId);
bool GetLibraryLayout(std::int16_t libraryId, std::int32_t* positions, std::int32_t* rowLength);
std::int32_t GetLibraryInkKind(std::int16_t libraryId);

// Swatches are named by their record id in the block (0: none).
std::uint16_t GetLibrarySwatchAt(std::int16_t libraryId, std::int32_t position, std::int32_t index);
std::uint16_t GetLibrarySwatchByNumber(std::int16_t libraryId, std::int32_t number);
std::uint16_t GetNextSwatchAtPosition(std::int16_t libraryId, std::uint16_t swatch);
bool GetSwatchPosition(std::int16_t libraryId, std::uint16_t swatch, std::int32_t* position, std::int32_t* index);
std::uint16_t FindLibrarySwatch(std::int16_t libraryId, const char* name, std::uint32_t flags);
std::string GetSwatchDisplayName(std::int16_t libraryId, std::uint16_t swatch);
std::string GetSwatchValueName(std::int16_t libraryId, std::uint16_t swatch);
std::string GetSwatchShortName(std::int16_t libraryId, std::uint16_t swatch);
std::string GetSwatchCode(std::int16_t libraryId, std::uint16_t swatch);
bool GetSwatchValues(std::int16_t libraryId, std::uint16_t swatch, std::uint32_t what, LibrarySwatchValues* out);
bool GetSwatchTaggedColor(std::int16_t libraryId, std::uint16_t swatch, TaggedColor* out);
// The swatch record's fixed part (the 50 bytes before its name).
bool GetSwatchInfo(std::int16_t libraryId, std::uint16_t swatch, LibrarySwatchRecord* out);
bool GetSwatchLegacyPosition(std::int16_t libraryId, std::uint16_t swatch, std::int32_t* position, std::int32_t* index);
std::uint16_t FindSwatchByLegacyPosition(std::int16_t libraryId, std::int32_t position, std::int32_t index);
// "NAM=" and the value name (out holds kColorValueSize bytes); false for no swatch.
bool EncodeLibraryValue(std::int16_t libraryId, std::uint16_t swatch, char* out);
std::uint16_t DecodeLibraryValue(std::int16_t libraryId, const char* value);  // sets model error 10 when not

// Texts with their \XXXX\ escapes replaced by the symbols of string list 551.
std::string ExpandLibraryEscapes(const std::string& text);

std::int32_t LibraryModelHandler(ColorModelRequest* request);
