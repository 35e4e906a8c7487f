// Tool palette layouts: what a tool palette window shows, a 70-byte header
// and one 48-byte record per button, kept in the preferences file as `LYYT`
// resources (one per palette) so that the user's arrangement lasts; the
// default layouts; the buttons' places; finding a tool and moving the chosen
// tool of a pop-out onto its main button.
//
// These operations work on layout handles; the palette windows bind them to
// their framework windows and make the button controls.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kPaletteLayoutType = MakeFourCharCode("LYYT");

// Layout ids.
constexpr std::int32_t kMainPaletteLayout = 10001;
constexpr std::int32_t kSelectingToolsLayout = 10002;
constexpr std::int32_t kTextBoxToolsLayout = 10003;
constexpr std::int32_t kPictureBoxToolsLayout = 10004;
constexpr std::int32_t kPlainBoxToolsLayout = 10005;
constexpr std::int32_t kLineToolsLayout = 10006;
constexpr std::int32_t kTextPathToolsLayout = 10007;
constexpr std::int32_t kLinkingToolsLayout = 10008;
constexpr std::int32_t kModuleToolsLayout = 10009;

constexpr std::int32_t kPaletteButtonStyle = 142;
constexpr std::int32_t kPaletteButtonWidth = 30;
constexpr std::int32_t kPaletteButtonHeight = 21;
constexpr std::int32_t kPaletteGap = 2;

#pragma pack(push, 2)
struct PaletteLayoutHeader {
    std::uint32_t version;           // 0
    std::int32_t selectedIndex;      // 4: the current tool's button, -1 none
    std::int32_t pressedIndex;       // 8
    std::int32_t pendingIndex;       // 12: a button whose pop-out is pending
    std::uint16_t pendingTimer;      // 16
    std::int32_t layoutId;           // 18
    std::int32_t count;              // 22
    std::uint8_t unused[4];          // 26
    std::int32_t vertical;           // 30: 0 a row
    std::int32_t savedH;             // 34
    std::int32_t savedV;             // 38
    std::int32_t popOut;             // 42
    std::int32_t customising;        // 46
    std::int32_t linkingFrame;       // 50
    std::uint32_t window;            // 54
    std::uint32_t parentWindow;      // 58
    std::uint32_t popOutWindow;      // 62
    std::uint32_t self;              // 66: in memory the layout's own handle
};
static_assert(sizeof(PaletteLayoutHeader) == 70);

// The records follow the 70-byte header, so they stand on no 4-byte boundary.
struct PaletteButtonRecord {
    std::int32_t tool;          // 0
    std::int32_t itemId;        // 4: run time, -1 without a control
    std::int32_t left;          // 8: run time
    std::int32_t top;           // 12: run time
    std::int32_t iconId;        // 16
    std::int32_t gap;           // 20
    std::int32_t style;         // 24: 142
    std::int32_t reserved;      // 28
    std::int32_t hasPopOut;     // 32
    std::int32_t popOutId;      // 36
    std::uint32_t popOutLayout; // 40: run time, the pop-out's layout while loaded
    std::uint32_t cellList;     // 44: run time, the button's icon
};
#pragma pack(pop)
static_assert(sizeof(PaletteButtonRecord) == 48);

// The layout version: the numbers of the revision text "$Revision: 22 $",
// one byte each, the first most significant.
std::uint32_t GetPaletteLayoutVersion();
// Exactly 70 + 48 per record bytes and the current version.
bool IsValidPaletteLayout(Handle layout);
PaletteLayoutHeader* LayoutHeader(Handle layout);
PaletteButtonRecord* LayoutButtons(Handle layout);  // the first record

// The stored layout of the id from the preferences file (into the given
// handle when there is one), or, when there is none or it is not valid, an
// empty layout (header only). *valid says which; 0 when memory is out.
Handle ReadPaletteLayout(std::int32_t layoutId, Handle layout, bool* valid);
// Stores the layout as `LYYT` of its id in the preferences file, written at
// once, without its run-time values; the handle stays the caller's. 0 or an error.
std::int16_t WritePaletteLayout(Handle layout);

// Inserts a record (an index below 0 or past the end appends); the selected
// and pressed indexes above it move up. False when memory is out.
bool InsertPaletteButton(Handle layout, std::int32_t index, std::int32_t iconId, std::int32_t tool,
                         std::int32_t popOutId, bool gap, bool hasPopOut);
// Removes a record; a selected or pressed index on it becomes -1, above it
// moves down.
void RemovePaletteButton(Handle layout, std::int32_t index);
// The buttons of a default layout, appended to an empty one; the two
// preferences of the application record choose among them.
void AppendDefaultPaletteButtons(Handle layout, std::int32_t layoutId, bool reducedPalette, bool noExchange);

// Places the buttons along the row or column (30 or 21 pixels apart, two
// more before a button with a gap) and answers the client size. On a system
// older than version 4 neighbouring buttons overlap by one pixel.
void ArrangePaletteButtons(Handle layout, std::int32_t* width, std::int32_t* height, bool olderSystem);

// The index of the tool's button, searched from the last; with pop-outs
// searched (their loaded layouts), a hit there answers its owning button.
// An exchange record, when given, receives the found record, and first
// replaces it when its tool is not -1. -1 when none.
std::int32_t FindPaletteButtonByTool(Handle layout, std::int32_t tool, PaletteButtonRecord* exchange,
                                     bool searchPopOuts);
// Shows the tool on its button: a tool of a pop-out moves onto the pop-out's
// main button, and without the no-exchange preference the main button's
// tool takes its place in the pop-out. Answers the newly selected index, -1
// when the selection stays.
std::int32_t ShowToolInLayout(Handle layout, std::int32_t tool, bool noExchange);
