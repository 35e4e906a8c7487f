// Dropped files and their drop handles.
#include "system/dragdrop/dropped_files.h"

#include "system/ole/drag_drop.h"

#include <map>

#include "system/window/window_internal.h"

namespace sys {
namespace {

struct Drop {
    std::vector<std::string> paths;
    Point point;
    bool inClient = false;
};

std::map<DropHandle, Drop>& Drops() {
    static std::map<DropHandle, Drop> d;
    return d;
}

}  // namespace

namespace detail {
void ResetDropState() { Drops().clear(); }
}  // namespace detail

void AcceptDroppedFiles(WindowHandle window, bool accept) {
    uint32_t ex = GetWindowExStyle(window);
    SetWindowLongValue(window, kLongExStyle, accept ? (ex | kExStyleAcceptFiles) : (ex & ~kExStyleAcceptFiles));
}

bool DeliverDroppedFiles(const std::vector<std::string>& paths, Point screen) {
    static DropHandle next = 0x00040000;
    if (paths.empty()) return false;
    // A window with a drop target takes the files as data objects.
    if (DeliverFileDrop(paths, screen)) return true;
    WindowHandle w = WindowFromPoint(screen);
    while (w && !(GetWindowExStyle(w) & kExStyleAcceptFiles)) w = (GetWindowStyle(w) & kStyleChild) ? GetParentWindow(w) : 0;
    if (!w) return false;
    Drop d;
    d.paths = paths;
    d.point = ScreenToClient(w, screen);
    d.inClient = GetClientRect(w).Contains(d.point);
    DropHandle h = next++;
    Drops()[h] = d;
    if (!PostWindowMessage(w, kMessageDropFiles, h, 0)) {
        Drops().erase(h);
        return false;
    }
    return true;
}

uint32_t GetDroppedFileCount(DropHandle drop) {
    auto it = Drops().find(drop);
    return it == Drops().end() ? 0 : static_cast<uint32_t>(it->second.paths.size());
}

std::string GetDroppedFileName(DropHandle drop, uint32_t index) {
    auto it = Drops().find(drop);
    if (it == Drops().end() || index >= it->second.paths.size()) return {};
    return it->second.paths[index];
}

bool GetDropPoint(DropHandle drop, Point* clientPoint) {
    auto it = Drops().find(drop);
    if (it == Drops().end()) return false;
    if (clientPoint) *clientPoint = it->second.point;
    return it->second.inClient;
}

void FinishDrop(DropHandle drop) { Drops().erase(drop); }

}  // namespace sys
