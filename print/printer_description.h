// Printer description records: what the program knows of one PostScript
// device (colour, resolution, page sizes and their code, the custom page
// size of roll-fed devices, screen sets, named halftones and job code), held
// as a record pool with the owner tag ZLAS. The PPD reader builds them; LASR
// resources keep them (the description's name as a NUL-terminated string,
// then the pool); the program carries three built-in ones, LASR 0 to 2.
//
// The print job and the Print dialog select a description; the job header
// and the page code write its code through the writers below.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

// The owner tag as stored: the little-endian value whose bytes read "SALZ".
constexpr FourCharCode kDescriptionPoolTag = MakeFourCharCode("SALZ");
// The data sizes of the records every description starts with: the
// directory, the device, the page setup and the two holders.
constexpr std::int32_t kDescriptionFixedRecordSizes[5] = {16, 10, 78, 2, 6};
constexpr FourCharCode kDescriptionResourceType = MakeFourCharCode("LASR");

// ---- Record layouts (little-endian, as stored) ---------------------------------------

struct DescriptionDirectory {  // record 1
    std::uint16_t device;
    std::uint16_t pageSetup;
    std::uint16_t jobCodeHolder;
    std::uint16_t featureHolder;
    std::uint16_t zero[4];
};
static_assert(sizeof(DescriptionDirectory) == 16);

constexpr std::uint8_t kColourKindBlackWhite = 1;
constexpr std::uint8_t kColourKindColour = 2;
constexpr std::uint8_t kColourKindCmyk = 3;
constexpr std::uint16_t kDeviceLevel2 = 0x1;

#pragma pack(push, 1)
struct DescriptionDevice {
    std::uint8_t colourKind;
    std::uint8_t bitsPerPixel;
    std::int16_t resolution;
    std::uint16_t flags;     // bit 0 level 2; bits 1, 2 and 3-4 device options
    std::uint16_t reserved;  // only bits 13-15 kept
    std::uint16_t zero;
};
static_assert(sizeof(DescriptionDevice) == 10);

struct CustomSizeParameter {
    Fixed minimum;
    Fixed maximum;
    std::int8_t order;  // 1 to 5: the operand position
    std::uint8_t zero[3];
};
static_assert(sizeof(CustomSizeParameter) == 12);

enum CustomParameter { kCustomWidth, kCustomHeight, kCustomWidthOffset, kCustomHeightOffset, kCustomOrientation };

struct DescriptionPageSetup {
    std::uint16_t firstPageSize;
    std::uint16_t pageSizeCount;
    std::int16_t maxMediaWidth;
    std::int16_t maxMediaHeight;
    std::uint8_t customSize;
    std::uint8_t pad[7];
    std::uint16_t customSizeCode;
    CustomSizeParameter parameters[5];
};
static_assert(sizeof(DescriptionPageSetup) == 78);

struct DescriptionPageSize {
    std::uint16_t next;
    std::int16_t paper[4];      // left, top, right, bottom from the imageable area's top left
    std::int16_t imageable[4];  // 0, 0, width, height
    std::uint8_t turned;
    std::uint8_t pad;
    std::uint16_t name;
    std::uint16_t regionCode;
    std::uint16_t sizeCode;  // 0 when it equals the region code
    std::uint8_t zero[4];
};
static_assert(sizeof(DescriptionPageSize) == 30);

struct DescriptionJobCodeHolder {
    std::uint16_t first;
};
struct DescriptionJobCode {
    std::uint16_t next;
    std::uint8_t kind;  // 1 start of job ... 8 end of job
    std::uint8_t pad;
    std::uint16_t code;
};
static_assert(sizeof(DescriptionJobCode) == 6);

struct DescriptionFeatureHolder {
    std::uint16_t defaultSpotFunction;
    std::uint16_t firstFeature;
    std::uint16_t firstInkName;
};
static_assert(sizeof(DescriptionFeatureHolder) == 6);

constexpr std::uint8_t kFeatureScreenSet = 1;
constexpr std::uint8_t kFeatureHalftone = 2;

struct DescriptionFeature {
    std::uint16_t next;
    std::uint8_t kind;
    std::uint8_t pad;
    std::int16_t resolution;  // kind 1
    std::int16_t frequency;   // kind 1, lines per inch
    std::uint16_t name;       // kind 2
    std::uint16_t link;       // kind 1 the first plate screen, kind 2 the code
};
static_assert(sizeof(DescriptionFeature) == 12);

struct DescriptionPlateScreen {
    Fixed frequency;
    Fixed angle;
    std::uint16_t next;
    std::uint16_t spotFunction;  // code string, 0 none
    std::uint16_t namePosition;  // 1-based in the ink name list
    std::int16_t plate;          // 0 to 3 process inks, -1 any other
};
static_assert(sizeof(DescriptionPlateScreen) == 16);

struct DescriptionInkName {
    std::uint16_t next;
    std::uint16_t name;
    std::uint16_t zero;
};
static_assert(sizeof(DescriptionInkName) == 6);
#pragma pack(pop)

// ---- The record ---------------------------------------------------------------------

// A pool with the five fixed records as ids 1 to 5 (directory, device, page
// setup, job code holder, feature holder), all zero but the directory; null
// when any allocation fails (nothing is left allocated).
Handle CreatePrinterDescriptionRecord();
void CompactPrinterDescriptionRecord(Handle record);

// Selectors: only the high word chooses; the low word counts the list ones.
constexpr std::uint32_t kSelectDevice = 0x10000;
constexpr std::uint32_t kSelectPageSetup = 0x20000;
constexpr std::uint32_t kSelectJobCodeHolder = 0x30000;
constexpr std::uint32_t kSelectFeatureHolder = 0x40000;
constexpr std::uint32_t kSelectPageSize = 0x50000;  // + n, counted from 0
constexpr std::uint32_t kSelectJobCode = 0x60000;   // + n, counted from 0

// The data offset of the selected record in the pool's block, 0 when none;
// *id (may be null) its id. Offsets stay valid until the pool changes.
std::int32_t GetPrinterDescriptionField(Handle record, std::uint32_t selector, std::uint16_t* id);
// The same by kind (1 to 6) and index.
std::int32_t FindDescriptionItem(Handle record, std::int16_t kind, std::int16_t index, std::uint16_t* id);

// The 1-based position of name in the ink name list, 0 when missing; flags
// bit 0 adds it. Compared case-sensitively.
constexpr std::int32_t kAddInkName = 1;
std::int32_t FindOrAddInkName(Handle record, const char* name, std::int32_t flags);

// The five custom size orders are 1 to 5, each once; otherwise the operand
// slots cannot be filled and the custom size is not offered.
bool CustomSizeOrdersValid(const DescriptionPageSetup& setup);

// Writes the string record stringId as it is, between the spacing of flags
// (4 line end before, else 1 space; 8 line end after, else 2 space). The
// record's size, -1 when the id names none (the spacing is written anyway).
std::int32_t WriteDescriptionString(Handle record, std::uint16_t stringId, std::int16_t flags);

// Writes the custom page size invocation: the five operands in their order
// positions as integers (width, height and offsets limited to their maxima;
// a width or height maximum of 0 limits nothing),
// then the custom size code. 1 when written, 0 when the description takes no
// custom size (nothing is written then).
std::int32_t WriteCustomPageSize(Handle record, std::int16_t flags, Fixed width, Fixed height, Fixed widthOffset,
                                 Fixed heightOffset, std::int32_t orientation);

// The description's name (the first string record after the fixed ones).
std::string GetDescriptionName(Handle record);

// Converts Fixed points to whole points for the page setup: rounded half up,
// 32,767 at most.
std::int16_t DescriptionPoints(Fixed value);

// ---- The selected description -------------------------------------------------------
// The fields of the print settings that a selected description decides.
constexpr std::uint16_t kDescNoPageSetup = 0x1;
constexpr std::uint16_t kDescCustomSize = 0x2;
constexpr std::uint16_t kDescOption2 = 0x4;
constexpr std::uint16_t kDescOption1 = 0x8;
constexpr std::uint16_t kDescColourDevice = 0x10;
constexpr std::uint16_t kDescLevel2 = 0x20;
constexpr int kDescRotationShift = 6;
constexpr std::uint16_t kDescRotationMask = 0xC0;
constexpr int kDescOptionPairShift = 8;

// Settings words a selection changes.
constexpr std::uint32_t kSettingsColourOutput = 0x1;
constexpr std::uint32_t kSettingsLevel2 = 0x2;
constexpr std::uint32_t kSettingsOption2 = 0x4;
constexpr int kSettingsOptionPairShift = 3;
constexpr std::uint32_t kSettingsBuiltIn = 0x20;  // the name is a built-in description's
constexpr int kSettingsBuiltInShift = 6;          // bits 6-9: its resource id
constexpr std::uint32_t kSettingsBuiltInIdMask = 0x3C0;
constexpr std::uint32_t kOutputOrientation = 0x80000000u;  // output flags bit 31

// One entry of the screen set table, in the 50-byte form of the FREQ screen
// records: the set's frequency stands as the lowest and the highest line
// screen it applies to; the spot function codes stay 0.
#pragma pack(push, 1)
struct ScreenSetEntry {
    std::int16_t resolution;
    Fixed frequency;
    Fixed highestFrequency;
    Fixed plateFrequency[4];
    Fixed plateAngle[4];
    std::uint16_t zero[4];
};
#pragma pack(pop)
static_assert(sizeof(ScreenSetEntry) == 50);

// Where the values a description decides sit in the print settings record.
constexpr std::int32_t kSettingsFirstWordOffset = 0;
constexpr std::int32_t kSettingsOutputFlagsOffset = 8;
constexpr std::int32_t kSettingsPositionOffset = 12;  // bit 3 paper height automatic
constexpr std::uint32_t kSettingsAutomaticHeight = 0x8;
constexpr std::int32_t kSettingsPageSizeOffset = 16;
constexpr std::int32_t kSettingsPaperWidthOffset = 32;
constexpr std::int32_t kSettingsPaperHeightOffset = 36;
constexpr std::int32_t kSettingsPaperOffsetOffset = 40;
constexpr std::int32_t kSettingsScaleOffset = 48;
constexpr std::int32_t kSettingsDescriptionNameOffset = 212;  // 80 characters
constexpr std::int32_t kSettingsDescriptionFileOffset = 292;  // 80 characters
constexpr std::int32_t kSettingsDescriptionFlagsOffset = 372;
constexpr std::int32_t kSettingsDescriptionResolutionOffset = 378;
constexpr std::int32_t kSettingsPageSizeCountOffset = 380;
constexpr std::int32_t kSettingsMaxMediaWidthOffset = 384;
constexpr std::int32_t kSettingsMaxMediaHeightOffset = 386;
constexpr std::int32_t kSettingsDefaultScreenOffset = 388;
constexpr std::int32_t kSettingsDescriptionRecordOffset = 392;
constexpr std::int32_t kSettingsScreenSetsOffset = 396;

// A copy of those values (Load... reads them from the print settings record,
// Store... writes them back), with the few the record has no place for.
struct DescriptionSettingsRecord {
    std::uint32_t firstWord = 0;    // colour output, level 2, device options, built-in flag and id
    std::uint32_t outputFlags = 0;  // bit 31 orientation
    char name[80] = {};
    char fileName[80] = {};
    Handle record = kNoHandle;      // the loaded description
    Handle screenSets = kNoHandle;  // ScreenSetEntry records, sorted
    std::int16_t pageSizeCount = 0;
    std::int16_t pageSize = 0;  // 1-based; 0 the custom size
    std::uint32_t flags = 0;    // kDesc...
    std::int16_t resolution = 0;
    std::int16_t maxMediaWidth = 0;
    std::int16_t maxMediaHeight = 0;
    Fixed defaultScreenFrequency = 0;
    Fixed customWidth = 0, customHeight = 0, customWidthOffset = 0;
    bool automaticHeight = true;
    Fixed scale = 0x10000;  // the reciprocal of the enlargement
    // Kept here: the description's paper and imageable rectangles, the extra
    // height a job adds to a custom page, and the named halftone of the job.
    std::int16_t paper[4] = {};
    std::int16_t imageable[4] = {};
    Fixed customExtraHeight = 0;
    char halftoneName[64] = {};
};
DescriptionSettingsRecord LoadDescriptionSettings();
void StoreDescriptionSettings(const DescriptionSettingsRecord& settings);

// Loads the LASR record of that name (the settings' name when null) and
// derives the settings; a missing one falls back to built-in record 0.
void SelectPrinterDescription(const char* name);
// Mode 0: a settings block that marks a built-in description takes the name
// of the table entry holding its resource. Mode 1: the flag and id are set
// when the block's name is a built-in entry's, else cleared.
void SyncDescriptionName(std::int16_t mode);
// Stores the paper and imageable rectangles of the selected page size (or of
// the custom size), turned as the page size and the orientation say and
// scaled by the settings' scale.
void SetPaperRectangle();
// The paper height a custom page on a roll needs; the print job installs it.
// Without one, or while the page code suppresses it, the stored custom
// height is kept.
using RollHeightProvider = Fixed (*)();
void SetRollHeightProvider(RollHeightProvider provider);
void SuppressRollHeight(bool suppressed);
// Builds the screen set table of the loaded record (sets whose four process
// plates all have a frequency, sorted by resolution, then frequency).
void BuildScreenSetTable();
// Mode 0 the rectangles of page size *index, 1 its name, 2 steps to the next
// (index 0 past the end), 3 finds name (case-sensitive). Returns 0, -1 none.
std::int16_t PageSizeInfo(std::int16_t mode, std::int16_t* index, std::string* name, std::int16_t paper[4],
                          std::int16_t imageable[4]);
// Sorted names of the named halftones: a 16-bit count and NUL-terminated names.
Handle ListHalftoneNames();
std::int16_t WriteHalftoneCode(const char* name);
// The page size code of the job: statusdict begin { ... }stopped pop end.
void WritePageSetupCode();
// The code of the first job code entry of kind (1 to 8), between line ends.
void WriteDescriptionCode(std::int16_t kind);
// Releases the loaded record and screen sets.
void ReleasePrinterDescription();
