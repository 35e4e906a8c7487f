// The tool palette windows: the main palette that Show Tools opens, the
// pop-outs that open from buttons with related tools, and further palettes
// opened for a button. Each window shows a palette layout
// (shell/palette_layouts.h) bound to it, one icon button per record; the
// event callback tracks the mouse over the buttons, opens pop-outs after a
// delay, chooses tools, moves buttons between a pop-out and the main palette
// (Ctrl), turns the palette between a row and a column (Ctrl and a double
// click on the caption), steps the Linking tool's animation and writes the
// layout back to the preferences file when the window ends.
//
// The shell installs ToolPaletteEventProc as the tool palette's callback
// (palette_shortcuts); the other operations act on the current framework
// window, that is, from within a palette's events.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "shell/palette_layouts.h"
#include "ui/framework.h"

// The templates of the main palette and of a pop-out.
constexpr std::int16_t kToolPaletteTemplate = 241;
constexpr std::int16_t kPopOutPaletteTemplate = 242;
// The tool tips of the buttons: TTIP 241 keyed by tool number.
constexpr std::uint16_t kToolPaletteTips = 241;

// Icons the palette itself shows: the pop-out marks beside a button with a
// pop-out (in a column, in a row), the Linking tool's still icon and the
// frames of its animation.
constexpr std::int16_t kPopOutMarkColumn = 8420;
constexpr std::int16_t kPopOutMarkRow = 8421;
constexpr std::int16_t kLinkingToolIcon = 8413;
constexpr std::int32_t kLinkingFirstFrame = 8430;
constexpr std::int32_t kLinkingLastFrame = 8439;
constexpr std::uint32_t kLinkingFrameMs = 100;
constexpr std::uint32_t kLinkingPauseMs = 1000;

// Timer data of the palette's window timers.
constexpr std::intptr_t kTimerPopOut = 1;
constexpr std::intptr_t kTimerLinking = 2;

// Item-hit codes the buttons send: a press, a second press within the
// double-click time.
constexpr std::int32_t kHitButtonPressed = 3;
constexpr std::int32_t kHitButtonDoubleClicked = 6;

// Events besides the framework's: the keyboard's next or previous tool.
constexpr std::uint32_t kEventNextTool = 0x20000000;

// Handed to the framework when a pop-out or a button's further palette
// opens, and back to the callback with the template query.
#pragma pack(push, 2)
struct PaletteCreateInfo {
    PaletteButtonRecord button;  // left and top: a pop-out's client origin on the screen
    std::int32_t vertical;       // 48
    std::int32_t popOut;         // 52
    std::uint32_t parentWindow;  // 56
    std::int32_t customising;    // 60
};
#pragma pack(pop)
static_assert(sizeof(PaletteCreateInfo) == 64);

void ToolPaletteEventProc(DialogEventRecord* event);

// The current window's layout, or 0 when its link is missing or names another window.
Handle GetPaletteLayout();
// Binds a layout to the current window: the given handle when it holds one,
// else the stored layout of the id (into the handle when given), else an
// empty one. 1 when a valid layout was taken, 0 when an empty one was made
// (or memory ran out).
std::int32_t LoadPaletteLayout(std::int32_t layoutId, Handle layout);
// fromWindow: the current window's link goes. The layout is written to the
// preferences file and freed when a window gives back its own (fromWindow,
// no handle) or a button gives back its pop-out's (a handle, not fromWindow);
// a handle lent to the window for a while is only unbound.
void SavePaletteLayout(Handle layout, bool fromWindow);
// Places the current window's buttons and their pop-out marks; with a
// rectangle the window's outer size is only reported there, otherwise the
// window takes it.
void ArrangePaletteButtons(InitialRectangle* size);
bool FindPaletteButtonByItem(std::int32_t itemId, std::int32_t* outIndex);
// Inserts a copy of another layout's record (its tool, icon, pop-out id, gap
// and pop-out flags) at index; false when memory is out.
bool CopyPaletteButton(std::int32_t index, std::int32_t sourceIndex, Handle layout, Handle source);
// The layout's data after its handle takes the new size, null when it cannot.
PaletteLayoutHeader* ResizePaletteLayout(std::int32_t size, Handle layout);
// The control of the current window's record index, with its icon and tool
// tip; 0 or a framework error (1 out of memory).
std::uint32_t CreatePaletteButton(std::int32_t index);
std::uint32_t CreatePaletteButtons();
// Destroys a record's control, gives back its pop-out's layout (writing it)
// and frees its icon cells; the record stays.
void DisposePaletteButton(Handle layout, std::int32_t index);
// Shows the tool on its button of the current window (from a pop-out onto
// its main button); the index newly selected, -1 when the selection stays.
std::int32_t ShowToolInPalette(std::int32_t tool);
// Makes the tool current as a click on its button does; 1.
std::int32_t ChooseTool(std::int32_t tool);

// The plug-in item types with a tool: their tool numbers and icons (a
// colour-icon resource handle, drawn 22 by 15) and the index of the module
// that registered each type, in slot order. The plug-in layer installs the
// source; without one there are none.
struct PaletteModuleTool {
    std::int32_t tool;
    Handle icon;
    std::int16_t module;
};
using PaletteModuleToolSource = std::int32_t (*)(PaletteModuleTool* out, std::int32_t capacity);
void SetPaletteModuleToolSource(PaletteModuleToolSource source);

