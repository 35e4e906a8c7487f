// The paint of a document window: its update area drawn from the document's
// view state (rulers' marks, the visible spreads, through an off-screen
// buffer when the preference asks), discarded and asked for again when the
// user interrupts it, and only validated while a print or export job draws.
//
// The document window's procedure calls PaintDocumentWindow for WM_PAINT
// with the window's document current, and returns its result.
#pragma once

#include <cstdint>

#include "model/item_painting.h"
#include "system/window/window.h"

// True while a print or export job is drawing: paints are then validated
// without drawing.
bool IsOutputJobDrawing();
// Paints the update area of the current document's window. The result is
// nonzero when parts remain to be painted (after an interruption).
sys::LResult PaintDocumentWindow(sys::WindowHandle window);
// DrawingDocumentView (model/item_painting.h) is set while it draws the view.
// Whether the paint goes through an off-screen buffer (the Off-screen Draw
// preference; on when no preferences are loaded).
bool UseOffscreenPainting();
