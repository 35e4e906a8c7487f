// Dragging data out of the program to other programs of the desktop. On an
// X server the drag speaks X's drag-and-drop protocol (version 5 and down
// to 3) from the display's own connection: the pointer and the keyboard are
// held while the drag lasts, the receiver under the pointer is told where
// the drag is and answers whether it would take it, and a receiver that
// takes the drop asks for the data in one of the types offered. Where the
// display is not an X server there is no desktop to drag to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/window/window.h"

namespace sys {

// One kind of data offered: its MIME type ("image/png") and what makes its
// bytes, asked only when a receiver wants them (empty: refused).
struct DesktopDragOffer {
    std::string type;
    std::function<std::vector<std::uint8_t>()> bytes;
};

enum class DesktopDragStep { kGoOn, kDrop, kCancel };

struct DesktopDragCallbacks {
    // Asked at every input: Escape pressed since the last ask, and the key
    // state (1 left button, 4 Shift, 8 Control).
    std::function<DesktopDragStep(bool escape, std::uint32_t keys)> queryContinue;
    // The effect the receiver under the pointer would take (1 copy, 2 move,
    // 4 link, 0 none); true when the drag shows its default cursors.
    std::function<bool(std::uint32_t effect)> feedback;
};

enum class DesktopDragResult {
    kUnavailable,  // no desktop to drag to: nothing happened
    kCancelled,    // Escape, or the pointer back over the frame
    kReleased,     // let go where nothing takes the drop
    kDropped,
};

// Runs the drag from the frame window until it ends; the effect the
// receiver took (0 unless dropped).
DesktopDragResult RunDesktopDrag(WindowHandle frame, const std::vector<DesktopDragOffer>& offers,
                                 const DesktopDragCallbacks& callbacks, std::uint32_t* effect);

// A file named for receivers of text/uri-list: "file://" and the absolute
// path, every byte outside the unreserved characters and "/" escaped as
// %XX, ended by CR LF. Empty for an empty or relative path.
std::string FileUriList(const std::string& path);

// The largest piece data is handed over in (0: what one X request carries,
// the default). Data larger goes in pieces; tests lower it so that ordinary
// data does.
void SetDesktopDragPieceLimit(std::size_t bytes);

}  // namespace sys
