// The application's preference record (UTIL 1, one per installation): 512
// bytes, little-endian, stored in the preferences file with the program's
// template as its default. Start-up loads it (model/preference_records),
// the preference dialogs, the palettes and the views read and change it in
// place, and the quit clean-up writes it back when it changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kPreferencesType = MakeFourCharCode("UTIL");
constexpr std::int16_t kApplicationPreferencesId = 1;

struct PreferenceColour {
    std::uint16_t red, green, blue;
};
static_assert(sizeof(PreferenceColour) == 6);

// Flag bits the shell reads itself.
constexpr std::uint16_t kAppFlagsShowToolTips = 0x0100;     // flags30
constexpr std::uint16_t kAppFlagsLiveRefresh = 0x0020;      // flags30
constexpr std::uint16_t kAppFlagsDragDelayChosen = 0x0010;  // flags30
constexpr std::uint16_t kAppFlagsOffscreenChosen = 0x0080;  // flags30
constexpr std::uint16_t kAppFlagsOffscreenDrawing = 0x0004; // flags26
constexpr std::uint16_t kAppFlagsNoDatacopyRule = 0x0020;  // flags26: TIFF Make "DATACOPY" keeps its photometry
constexpr std::uint16_t kAppFlagsGreyResponseCurves = 0x0040;       // flags26: TIFF grey response curves applied
constexpr std::uint16_t kAppFlagsCoarseVerticalReduction = 0x0080;  // flags26: raster rows of a cell not summed
constexpr std::uint16_t kAppFlagsNoSetUpForOmittedEps = 0x0100;  // flags28 (byte 29, bit 0): omitted EPS pictures get no separation set-up
constexpr std::uint16_t kAppFlagsOpiInEps = 0x0100;  // flags26 (byte 27, bit 0): OPI comments in EPS output too
constexpr std::uint16_t kAppFlagsLimitUnclassifiedPreviews = 0x0004; // flags30: previews of pictures of no pixel class never exceed the picture's size
constexpr std::uint16_t kAppFlagsFrameworkSwitch = 0x0002;  // flags24: handed to the dialog framework
constexpr std::uint16_t kAppFlagsLayoutPaletteShown = 0x0080; // flags24: kept up to date after page changes
constexpr std::uint16_t kAppFlagsAutomaticTextBox = 0x0008;  // flags24: New Document's Automatic Text Box
constexpr std::uint16_t kAppFlagsGreyTiffLevels = 0x0400; // flags24: grey TIFF previews of 256 levels (clear: 16)
constexpr std::uint16_t kAppFlagsRasterDisplay = 0x0001;  // flags28: grey and colour pictures shown dithered
// getPictureFlags: the Get Picture dialog's Preview check box left off; its
// preview area showing no picture (a cross) even with the box checked.
constexpr std::uint8_t kGetPictureNoPreview = 0x01;
constexpr std::uint8_t kGetPictureNoPictureShown = 0x02;

struct ApplicationPreferences {
    Fixed angles[4];             // 0: carried from older records
    Fixed oldOverprintLimit;     // 16: read only by the upgrade of the document record
    Fixed oldTrapAmount;         // 20: likewise
    std::uint16_t flags24;       // 24: palettes shown, grey TIFF levels, ...
    std::uint16_t flags26;       // 26: live scroll, off-screen drawing, ...
    std::uint16_t flags28;       // 28: smart quotes, speed scroll, ...
    std::uint16_t flags30;       // 30: live refresh, tool tips, ...
    std::uint8_t formatUnits[4]; // 32: measurement formats 108 to 111
    std::int32_t pictureTypeValue;   // 36
    std::uint8_t formatUnits2[2];    // 40: formats 112 and 113
    std::int16_t outlineParameter;   // 42: rounded, concave, bevelled and oval outlines
    std::uint8_t formatUnit117;      // 44
    std::uint8_t quotesFormat;       // 45: row of the Quotes pop-up
    std::uint16_t carried46;
    Fixed pasteboardWidth;           // 48: 0 to 1.0
    Fixed pageInsertValue;           // 52
    Fixed carried56;
    Fixed carried60;
    std::uint16_t carried64;
    std::uint8_t formatUnit114;      // 66
    std::uint8_t nudgeScaled;        // 67
    Fixed nudgeDistance;             // 68: points per arrow key
    PreferenceColour colours[10];    // 72: ... 108 margin guides, 114 grid, 120 ruler guides, 126
    std::int16_t pictureValues[2];   // 132
    Fixed carried136;
    std::uint8_t unused140[8];
    std::uint16_t carried148;
    std::int16_t scrollSpeed;        // 150: 1 slow to 144 fast
    std::int16_t paletteScrollSteps; // 152
    std::int16_t scrollLargestStep;  // 154
    std::int16_t printValues[2];     // 156
    std::int16_t dragDelay;          // 160: ticks
    char rangeThrough;               // 162: the page-range separators the Print dialog used last
    char rangeList;                  // 163
    Fixed trapValue164;
    std::uint8_t unused168[4];
    std::uint8_t carried172[2];
    std::uint16_t flags174;          // 174: Style Sheets, Colors, Trap Information palettes shown
    Fixed displayFactor;             // 176: display resolution / 72; 0 the screen's own
    Fixed carried180;
    Fixed trapValue184;
    std::uint8_t unused188[4];
    Fixed trapValue192;
    std::uint8_t unused196[4];
    std::int32_t trapValues200[2];
    Fixed pictureResolutionFactor;   // 208: pictures read from their files print at this x the screen frequency
    std::int32_t carried212;
    std::uint16_t flags216;          // 216: auto save, auto backup; high byte the revisions kept
    std::int16_t colourTiffDepth;    // 218: 0 8-bit, 1 24-bit
    Fixed autoSaveInterval;          // 220: minutes
    std::uint16_t flags224;          // 224: tool palette layout options, ...
    std::uint8_t getPictureFlags;    // 226: kGetPicture... bits of the Get Picture dialog
    std::uint8_t unused227;
    Fixed trapValue228;
    std::uint16_t moduleManager[2];  // 232
    std::uint8_t unused236[8];
    Fixed pathDragThreshold;         // 244: points a path point press may move and still move nothing
    std::int32_t pathDragHoldDelay;  // 248: ticks that threshold holds after the press
    std::uint8_t unused252[260];
};
static_assert(sizeof(ApplicationPreferences) == 512);
static_assert(offsetof(ApplicationPreferences, colours) == 72);
static_assert(offsetof(ApplicationPreferences, rangeThrough) == 162);
static_assert(offsetof(ApplicationPreferences, flags174) == 174);
static_assert(offsetof(ApplicationPreferences, displayFactor) == 176);
static_assert(offsetof(ApplicationPreferences, flags216) == 216);
static_assert(offsetof(ApplicationPreferences, pathDragHoldDelay) == 248);

// The handle in use: the program's template until the preferences file is
// open, then the file's; kNoHandle before start-up and after the quit
// clean-up.
Handle GetApplicationPreferencesHandle();
ApplicationPreferences* GetApplicationPreferences();  // null when none is loaded
// Loading the record sets the handle.
void SetApplicationPreferencesHandle(Handle record);
// Forgets the application record only, so that the quit clean-up does not
// write it back (a preferences file of a newer version).
void ForgetApplicationPreferences();
