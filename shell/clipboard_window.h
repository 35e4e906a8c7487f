// The clipboard document's window. The clipboard document (the last slot of
// the document table) always has one window for its port: a 1 x 1 hidden
// pop-up while the clipboard is not shown, and an MDI child that shows what
// the clipboard holds while Edit > Show Clipboard has it open. The shown
// window joins the system's clipboard-viewer chain, so a copy made in
// another program redraws it and clears the program's own clipboard state.
//
// The start-up registers ClipboardWindowProc as the procedure of the
// clipboard window class; the Edit commands set ClipboardContentState when
// they copy.
#pragma once

#include <cstdint>

#include "system/window/window.h"

// The data of the clipboard's metafile-picture format: this record, then
// the metafile itself (its header and records).
struct ClipboardMetafilePicture {
    std::int32_t mappingMode;
    std::int32_t width;   // extents in the mapping mode's units
    std::int32_t height;
    std::uint32_t reserved;
};
static_assert(sizeof(ClipboardMetafilePicture) == 16);
// The clipboard's bitmap format holds the handle of a bitmap (4 bytes).

// 0 when the system clipboard holds something else than the program's own
// copy, 1 when the clipboard document holds copied text, any other value
// when it holds copied items.
extern std::int16_t ClipboardContentState;

sys::LResult ClipboardWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam);

// Edit > Show Clipboard: activates the clipboard window when it is shown,
// else opens it where it was last (0 when there is no MDI client).
sys::WindowHandle ShowClipboardWindow();
// The clipboard window while it is shown, else 0.
sys::WindowHandle GetClipboardWindow();
// The hidden window of the clipboard document while the clipboard is not
// shown (made on first use), else 0.
sys::WindowHandle GetClipboardHiddenWindow();
// The next window of the clipboard-viewer chain, 0 when none.
sys::WindowHandle GetNextClipboardViewer();
// Destroys whichever window the clipboard document has (the frame calls it
// when it is destroyed itself).
void DestroyClipboardDocumentWindow();
