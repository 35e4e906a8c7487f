// What a change of tool or selection asks of the text display, the path
// drawing tools and the menus: one table the selection, the tool change
// (editing/current_tool) and the text display call through, each entry with
// a least default that its owner replaces with the real one.
#pragma once

#include <cstdint>

#include "model/item.h"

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
