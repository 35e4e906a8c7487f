// The trap engine's entry point: how one coloured part of an item traps
// against what lies behind it, and whether it overprints, on the output
// being printed. The values a pair of colours gets come from the document's
// trapping preferences and its trap records (TRPD and TRPX of
// the colour list); the colours behind come from the items behind the item
// on its spread, then the paper. Asked by the PostScript drawing of items
// (backgrounds, pictures, frames) for the current plate, and in query mode
// by whatever shows the values.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "platform/fixed.h"

struct ItemRecord;

// A Fixed distance in points (positive spreads, negative chokes, 0 knocks
// out), or one of the codes below.
using TrapValue = std::int32_t;
constexpr TrapValue kTrapOverprint = 0x6FFFFFFF;
constexpr TrapValue kTrapDefault = 0x7FFFFFFF;       // no trap record: decide automatically
constexpr TrapValue kTrapKnockoutSpec = 0x7FFFFFF8;  // specified knockout
constexpr TrapValue kTrapAutoPlus = 0x7FFFFFF7;      // the Auto Amount as a spread
constexpr TrapValue kTrapAutoMinus = 0x7FFFFFF6;     // the Auto Amount as a choke
constexpr TrapValue kTrapNeutral = 0x7FFFFFFE;       // an overprint that does not count when combining
constexpr TrapValue kTrapConflict = 0x7FFFFFFD;      // results that cannot be combined

// Item parts.
enum : std::uint16_t {
    kTrapPartBackground = 0,
    kTrapPartText = 1,
    kTrapPartPicture = 2,
    kTrapPartFrameInside = 3,
    kTrapPartFrameOutside = 4,
    kTrapPartFrameMiddle = 5,
    kTrapPartLine = 6,
    kTrapPartGapInside = 7,
    kTrapPartGapOutside = 8,
    kTrapPartGap = 9,
    kTrapPartLineMiddle = 10,
};

// Mode flags of ComputeItemTrap.
constexpr std::uint16_t kTrapModeQuery = 0x1;           // as for composite output, whatever the output
constexpr std::uint16_t kTrapModeWriteState = 0x2;      // composite: write the overprint and width state
constexpr std::uint16_t kTrapModeCompositeValue = 0x4;  // composite: hand out the value and the overprint

// The one trap state of the program, overwritten by every computation.
struct TrapState {
    std::uint32_t flags;
    std::uint16_t lineIndex;        // text: the composed line of the current character
    std::uint16_t objectColor;      // 0xFFFF when the part has no single colour
    std::uint16_t backgroundColor;  // 0xFFFC unknown own colour, 0xFFFF indeterminate backgrounds
    Fixed objectShade;
    Fixed backgroundShade;
    TrapValue value;
};
static_assert(sizeof(TrapState) == 24);

constexpr std::uint32_t kTrapKnockoutAll = 0x00000002;
constexpr std::uint32_t kTrapProportional = 0x00000004;
constexpr std::uint32_t kTrapAutomatic = 0x00000008;
constexpr std::uint32_t kTrapProcessTrapping = 0x00000010;
constexpr std::uint32_t kTrapRichBlack = 0x00000020;
constexpr std::uint32_t kTrapSmallObject = 0x00000040;
constexpr std::uint32_t kTrapSeveralBackgrounds = 0x00000080;
constexpr std::uint32_t kTrapUnknownMet = 0x00000100;
constexpr std::uint32_t kTrapIndeterminateMet = 0x00000200;
constexpr std::uint32_t kTrapChokeAllowed = 0x00000400;
constexpr std::uint32_t kTrapPlateAdjustable = 0x00000800;
constexpr std::uint32_t kTrapSecondCondition = 0x00001000;
constexpr std::uint32_t kTrapBackgroundRecorded = 0x00002000;
constexpr std::uint32_t kTrapOverprintLimitApplied = 0x00004000;
constexpr std::uint32_t kTrapKnockoutLimitApplied = 0x00008000;
constexpr std::uint32_t kTrapValuesCombined = 0x00010000;
constexpr std::uint32_t kTrapWhiteMet = 0x00080000;
constexpr std::uint32_t kTrapSpreadUnderFrame = 0x00100000;

TrapState& GetTrapState();

// The trapping preferences of the current document (the defaults without
// one): limits as Fixed fractions, amounts as Fixed points or kTrapOverprint.
struct TrappingPreferences {
    Fixed overprintLimit = 0xF333;
    Fixed knockoutLimit = 0;
    Fixed autoAmount = 0x24DD;
    Fixed indeterminate = 0x24DD;
    std::uint16_t flags = 0x000F;  // 1 absolute, 2 ignore white, 4 process trapping, 0x10 knockout all
};
TrappingPreferences GetTrappingPreferences();

// The trap engine's limits kept in the application preferences (the
// defaults while none are loaded).
struct TrapLimits {
    Fixed smallestProportionalTrap = 0x28F;  // a proportional trap below this knocks out
    Fixed smallTextSize = 24 << 16;          // text at or below it is a small object
    Fixed smallObjectSize = 10 << 16;        // a zone or frame part not larger is a small object
    std::int32_t smallSpreadRatio = 2;
    std::int32_t smallChokeRatio = 2;
    Fixed coveringFrameWidth = 1 << 16;      // a frame at least this wide hides what lies under it
    bool richBlackTrapping = true;
    bool ignoreTextBehind = false;
    bool ignorePicturesBehind = false;  // pictures of the boxes behind are not looked at
};
TrapLimits GetTrapLimits();

// The part's trap on the output being printed (the current plate of a
// separated job); overprint (may be null) receives 1 when the part is to
// overprint. Also left in the trap state.
TrapValue ComputeItemTrap(ItemRecord* item, std::uint16_t part, std::uint16_t mode, std::uint16_t* overprint);
// The value found against the colours behind, combined with the item's
// own trap code for the part.
TrapValue GetItemPartTrap(ItemRecord* item, std::uint16_t part);
// What an item trap code stands for; a code no module answers is reset to 0.
TrapValue GetItemTrapOverride(ItemRecord* item, std::uint16_t part, std::uint16_t* code);
// The part's trap against the colours that lie at its edge.
TrapValue FindBackgroundColors(ItemRecord* item, std::uint16_t part, bool overridePresent);
// Whether the last ComputeItemTrap, asked for this item's part, took the
// colours behind from the spread's trap cache: asked again while nothing
// is filed there, it takes the same slot and leaves what it left.
bool TrapAskTookSpreadCache(const ItemRecord* item, std::uint16_t part);
// Whether the item's trap code for the part is one that modules answer
// (codes 6 and 7): the answer may differ each time it is asked.
bool ModuleAnswersItemTrap(const ItemRecord* item, std::uint16_t part);
// The trap caches of a print job: a spread's is made before its items print
// and its values then serve every plate, tile and page of the spread; the
// walk of the spread's items ends by trimming it, and all go when the job
// (or an EPS export) ends.
void AllocSpreadTrapCache(std::int16_t spreadIndex);
void TrimSpreadTrapCache(std::int16_t spreadIndex);
void FreeTrapCaches();
// A spread's cache holds a header {used bytes, free bytes} and slots, each
// a copy of the trap state whose flag bit 0x1 marks it valid; an item keeps
// the number of its first slot. LookUpTrapCache copies a valid slot of the
// part into the state; StoreTrapCache files the state there. Both are false
// without a cache (or without room for the item's slots).
constexpr std::uint32_t kTrapCacheValid = 0x00000001;
constexpr std::int32_t kTrapCacheHeaderSize = 8;
constexpr std::int32_t kTrapCacheStep = 4096;
bool LookUpTrapCache(ItemRecord* item, std::uint16_t part, TrapState* state);
// Whether a PostScript job holds its trap caches: its items, colours and
// settings stay as they are until it ends, so what is made from them for
// one plate may serve the next. Each hook added is told when the job lets
// its caches go (a hook added twice is told once; up to eight hooks).
bool TrapJobHoldsCaches();
bool AddTrapJobEndHook(void (*hook)());
bool StoreTrapCache(ItemRecord* item, std::uint16_t part, const TrapState& state);
// The cache handle of a spread (kNoHandle without one) and an item's slot
// number (0 none), for what inspects them.
Handle GetSpreadTrapCache(std::int16_t spreadIndex);
std::uint16_t& ItemTrapCacheSlot(ItemRecord* item);
// Merges the object's trap against one more background colour.
TrapValue AddBackgroundColor(TrapValue accumulated, ColorId color, Fixed shade);
// The item's box colour and, for an active two-colour blend, its second.
TrapValue AddItemBackgroundColors(ItemRecord* item, TrapValue accumulated);
// Sets or clears the small object flag for a frame or line part.
void TestSmallFramePart(ItemRecord* item, std::uint16_t part);

// Callback 323: a module's value for item trap codes 6 and 7, offered to the
// first module that takes it. The code may be changed by the module; the
// format is the current character format state (for the text part).
struct ItemTrapCallbackRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    ItemRecord* item;
    std::uint16_t slot;  // the part's custom data slot
    std::uint16_t spare;
    std::uint16_t* code;
    void* format;
    std::uint32_t result;  // the TrapValue, 0 until a module answers
};
constexpr std::int32_t kCallbackItemTrapValue = 323;

// Plates. The plate is a colour id of the separation (a default colour's id
// or the list's own process ink).
Fixed GetPlateDarkness(Handle list, ColorId color, Fixed shade, std::int16_t plate);
std::uint16_t GetPlateInkAmount(Handle list, ColorId color, Fixed shade, std::int16_t plate);
// The key ink (black) of the output process model; 0xFFFF for a model without one.
ColorId GetKeyPlateInk(Handle list, ColorId color);
bool IsRichBlack(Handle list, ColorId color, Fixed shade);
bool InksDominate(Handle list, ColorId a, Fixed shadeA, ColorId b, Fixed shadeB);
void CheckProcessTrapping(Handle list);
bool PartPrintsOnPlate(ItemRecord* item, std::uint16_t part);
// The value of GetItemPartTrap made the value for the plate being printed.
TrapValue AdjustTrapForPlate(ItemRecord* item, std::uint16_t part, TrapValue value, std::uint16_t* overprint);

// The pair rules. The list 0 is the current colour list.
TrapValue GetSpecifiedTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade);
TrapValue GetColorPairTrap(Handle list, ColorId object, Fixed objectShade, ColorId background, Fixed backgroundShade);
Fixed GetColorDarkness(Handle list, ColorId color, Fixed shade);
bool IsColorLight(Handle list, ColorId color, Fixed shade, bool useKnockoutLimit);
TrapValue MergeTrapValues(TrapValue accumulated, TrapValue value);

// The overprint and trap-width state of a composite PostScript page; the
// page's start and the preparation of the print settings forget it.
void WriteTrapStateOperators(bool overprint, Fixed width);
void ResetTrapOperatorState();
