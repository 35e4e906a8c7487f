// What a drag of the selected items does over the program's other windows:
// over another document window the feedback follows the pointer on that
// document's pages and a release copies the item there; over a library
// palette a square marks the cell and a release adds the selection to the
// library (or moves an entry within its own library); outside the program
// a picture box hands its picture to the system's drag and drop.
//
// The stages run inside DragSelectedItems (item_drag.h); the library
// palettes are reached through LibraryPaletteHooks, which the library
// window installs.
#pragma once

#include <cstdint>

#include "editing/item_drag_state.h"
#include "platform/fixed.h"
#include "system/window/window.h"

// True when window is ancestor or lies below it (owned pop-ups count).
bool IsWindowOrDescendant(sys::WindowHandle ancestor, sys::WindowHandle window);

// One library palette, as the drag sees it.
struct LibraryPaletteView {
    sys::WindowHandle window = 0;  // 0: the slot is closed
    ShortRect content{};           // in the window's client coordinates
    std::int16_t cellSize = 0;
};
// Filled by the library palettes; while empty, no library window is found
// under the pointer and no library stage runs.
struct LibraryPaletteHooks {
    // The palette of library slot 0 to 24 (the slot of its document).
    bool (*palette)(std::int16_t slot, LibraryPaletteView* out) = nullptr;
    // The cell under a client point (the signed form SelectLibraryCell takes).
    std::int16_t (*cellAtPoint)(std::int16_t slot, ShortPoint point) = nullptr;
    // Shows the insertion mark at the cell (0: none) and remembers it.
    void (*selectCell)(std::int16_t slot, std::int16_t cell) = nullptr;
    std::int16_t (*markedCell)(std::int16_t slot) = nullptr;
    // Adds the selection of the source document at the insertion mark.
    void (*addSelection)(std::int16_t librarySlot, std::int16_t sourceSlot) = nullptr;
    // Moves the entry of the spread to the position.
    void (*moveEntry)(std::int16_t librarySlot, std::int16_t spreadIndex, std::int16_t position) = nullptr;
};
LibraryPaletteHooks& GetLibraryPaletteHooks();
// The program-wide current library (-1 none).
extern std::int16_t CurrentLibraryIndex;

// What the stages keep between steps.
struct WindowDropState {
    bool squareShown = false;
    ShortRect square{};
    std::int16_t library = -1;
};

// A document slot whose window is a library's.
bool IsLibraryDocumentSlot(std::int16_t slot);
bool IsClipboardDocumentWindow(sys::WindowHandle window);

// The target search and its stages for the window under the pointer;
// false when no target matched (the step goes on as over the current
// document). *screen is the pointer.
bool RunWindowTargetStage(ItemDragState& drag, WindowDropState& drop, sys::WindowHandle under, const ShortPoint* screen);
// Takes the library square away (when one is shown).
void EraseLibrarySquare(WindowDropState& drop);
// The releases over a library palette and over another document.
void DropOnLibrary(ItemDragState& drag, WindowDropState& drop);
void DropOnOtherDocument(ItemDragState& drag);
// Before a copy into another document: each picture box of the item (the
// direct members of a group) whose linked file no longer opens is linked to
// the file of the same name beside the source document's file, when there
// is one. A document without a file of its own repairs nothing.
void RepairDroppedPictureLinks(std::int16_t sourceSlot, ItemRecord* item);
// A focused text control of a modeless window loses its focus look.
void DeactivateModelessTextControl();

// True for a picture box with a picture at a screen point outside the
// frame where the program has no window (the desktop or another program's
// window).
bool IsPictureLeavingProgram(ItemRecord* moved, sys::Point screen);
// Hands the dragged picture box to the system's drag out of the program's
// frame; answers whether it ended with the button let go, taken or not
// (false: cancelled, the item drag goes on).
bool DragCurrentItemOut(ItemRecord* item);
