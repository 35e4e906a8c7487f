// The standard and common controls as window classes: buttons (push,
// default, owner-drawn, bitmap and icon; check boxes of two and three
// states; radio buttons; group boxes), statics, edits, list boxes, combo
// boxes, scroll bars, tab controls, track bars, up-down controls, progress
// bars and tool tips, drawn in the classic three-dimensional look with the
// system colours. Their class names, styles and messages are in
// control_messages.h; image lists in image_list.h; dialogs in dialog.h.
//
// Called at start-up by the program (and by the dialog manager, which makes
// sure they exist before it builds a dialog).
#pragma once

namespace sys {

// Registers every control class; does nothing for classes already
// registered, so it may be called again after the window system was reset.
// Also makes the menu bar and the standard scroll bars of every window
// paint and answer clicks and keys.
bool RegisterStandardControls();

}  // namespace sys
