// A left-button press inside the view of a document window, routed by tool
// and modifier keys: the Item, Content and Rotation tools (and Control with
// any tool but Zoom) select by the mouse, drag handles, drag the selection
// and start marquees; tools whose work is not built here refuse the press
// with a beep.
//
// Called by the document window's press handling once the spread under
// the mouse is known and its origin set; the press is the current event and
// the document is current.
#pragma once

#include <cstdint>

#include "editing/current_tool.h"  // the tool ids

constexpr std::uint16_t kCommandModifyItem = 501;

void HandleContentClick(std::int16_t tool);
// True when the press completed a double click with the Item tool and ran
// Item > Modify; with reset it only forgets the previous press.
bool HandleItemDoubleClick(bool reset);

// The press in a text box of the current story under the Content tool: the
// text selection by the mouse (tests put their own in; null selects as any
// Content-tool press does).
using TextPressHandler = void (*)(bool placeOnly);
void SetTextPressHandler(TextPressHandler handler);
TextPressHandler GetTextPressHandler();

// True when the document may not be edited: modules hold its editing lock,
// or its file could be opened only for reading.
bool IsDocumentEditingLocked();
