// The current tool of the tool palette and what changing it does: the tool
// that item creation returns to, the end of a path still being drawn, and
// the displays that belong to one tool on the selected item (text selection
// and chain box outlines for the Content tool, chain link arrows for the
// linking tools, the editing state of an item drawn by a module).
//
// Called by the tool palette, the tool defaults, the Edit commands and Undo
// (SetCurrentTool); the selection code reads the display services.
#pragma once

#include <cstdint>

#include "model/item.h"

// Tool ids (CurrentTool and ReturnTool, shell/model_services_shell.h) beside
// those of the selection (model/selection.h) and the linking tools
// (shell/spread_painting.h).
constexpr std::int16_t kToolZoom = 3;
constexpr std::int16_t kToolRectangleTextBox = 4;
constexpr std::int16_t kToolFirstUserBox = 5;
constexpr std::int16_t kToolLastUserBox = 14;
constexpr std::int16_t kToolFirstBoxTool = 15;
// The tools that draw over an offscreen copy of the window.
constexpr std::int16_t kToolPolygonPictureBox = 24;
constexpr std::int16_t kToolPolygonTextBox = 36;
constexpr std::int16_t kToolPolyline = 49;
constexpr std::int16_t kToolPolylineTextPath = 54;

// Modules hear when a table grid stops being selected because the tool
// changed (callback 124, no record).
constexpr std::int16_t kCallbackTableGridDeselected = 124;

// Makes the tool current, keeps ReturnTool and moves the displays bound to
// a tool from the old one to the new one. linkMarkFlag becomes the
// document's link-source mark (callers pass its present value, or 0).
void SetCurrentTool(std::int32_t tool, std::int16_t linkMarkFlag);

bool IsLinkingTool(std::int32_t tool);

// What a change of tool or selection asks of the text display, the path
// drawing tools and the menus. Each entry has a default here; text display,
// the text chains and the path tools install their own.
struct ToolDisplayServices {
    // Shows (or hides) the text selection and caret of a text box's story;
    // by default it counts the story's displays so that shows and hides stay
    // paired.
    void (*showTextSelection)(ItemRecord* box, bool show);
    // Ends the drawing of a path item still being drawn; by default the
    // item is taken as finished as it stands.
    void (*finishPathDrawing)(ItemRecord* item);
    // Recomputes the Item menu's state after the selection changed; the
    // default leaves it as it is.
    // Not built: the Item menu's recomputation that fills this.
    void (*computeItemMenuState)();
    // Prepares the offscreen copy of the window that the polygon tools draw over.
    void (*prepareDrawingBuffer)();
    // Scrolls a story's text range into view (anchored items follow their anchor).
    void (*scrollTextRangeIntoView)(ItemRecord* box, std::int32_t start, std::int32_t end);
    // The box of the chain that shows the story offset; by default the box.
    ItemRecord* (*findChainBoxAtOffset)(ItemRecord* box, std::int32_t offset);
};
ToolDisplayServices& GetToolDisplayServices();

// The caret of the text being edited is shown.
extern bool TextCaretShown;

// Paints what is invalid in the window of the current port at once
// (nothing without one).
void UpdateDocumentWindowNow();
