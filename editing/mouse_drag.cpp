#include "editing/mouse_drag.h"

#include "shell/scroll_bars.h"
#include "editing/track_record.h"


#include <cstdlib>

#include "editing/selection_marks.h"
#include "geometry/items/item_caches.h"
#include "geometry/model_services_geometry.h"
#include "geometry/items/item_outline.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_list.h"
#include "model/master_links.h"
#include "model/spread.h"
#include "platform/graphics_port.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/snapping.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

ShortPoint PointOf(const sys::QueuedMessage& m) { return {std::int16_t(m.point.x), std::int16_t(m.point.y)}; }

bool Held(int key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; }

// The next mouse move or button message; false when the button went up
// without one (the release was taken elsewhere).
bool NextMouseMessage(sys::QueuedMessage* m) {
    for (;;) {
        if (sys::PeekWindowMessage(m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) return true;
        if (!Held(sys::kKeyLeftButton)) return false;
        sys::WaitForQueueEvent(sys::kQueueMouse, 50);
    }
}

// An item's outline traced with the XOR pen: the same call removes it.
class XorOutline {
public:
    ~XorOutline() { Hide(); }
    void Show(ItemRecord* item) {
        Hide();
        if (!CurrentPort()) return;
        path_ = MakeItemOutlinePath(item, 0, kOutlineTransformed, 0, false);
        Trace();
    }
    void Hide() {
        if (path_ == kNoHandle) return;
        Trace();
        FreeHandle(path_);
        path_ = kNoHandle;
    }

private:
    void Trace() {
        PenState pen;
        GetPenState(&pen);
        SetPenMode(10);
        DrawPathOutline(path_, nullptr, kOutlineThroughView | kOutlinePortPath);
        SetPenState(&pen);
    }
    Handle path_ = kNoHandle;
};

// Takes the selection marks away for its lifetime.
class MarksAside {
public:
    MarksAside() { DrawSelectionMarks(nullptr, 0); }
    ~MarksAside() { DrawSelectionMarks(nullptr, 1); }
    MarksAside(const MarksAside&) = delete;
    MarksAside& operator=(const MarksAside&) = delete;
};

}  // namespace

bool WaitForDragStart(ShortPoint press) {
    sys::QueuedMessage m;
    while (NextMouseMessage(&m)) {
        if (m.message == sys::kMessageLeftButtonUp) return false;
        const ShortPoint at = PointOf(m);
        if (std::abs(at.h - press.h) >= kDragDistance || std::abs(at.v - press.v) >= kDragDistance) return true;
    }
    return false;
}

ShortPoint FollowMouseUntilRelease(ShortPoint press, const std::function<void(ShortPoint)>& step) {
    ShortPoint last = press;
    sys::QueuedMessage m;
    while (NextMouseMessage(&m)) {
        last = PointOf(m);
        if (m.message == sys::kMessageLeftButtonUp) break;
        step(last);
    }
    return last;
}

FixedPoint ScreenPointToPage(ShortPoint screen) {
    if (CurrentPort()) ScreenPointToPort(&screen);
    return ScalePointFromView(IntToFixed(screen.v), IntToFixed(screen.h));
}

// The page point of the mouse that puts the dragged box where snapping
// takes it: the box's top-left corner and, through its size, its far edges.
FixedPoint SnappedDragPoint(ShortPoint screen, const FixedRect& box, FixedPoint grabbed) {
    const Fixed dv = box.top - grabbed.v, dh = box.left - grabbed.h;
    QueueEventRecord record{};
    record.h = screen.h;
    record.v = screen.v;
    const FixedPoint corner =
        SnapMouseToGuides(0, &record, true, true, dv, dh, box.bottom - box.top, box.right - box.left);
    return {corner.v - dv, corner.h - dh};
}

bool DragSelectedItems(ItemRecord* item, ShortPoint press) {
    if (!item || item != CurrentItem) return false;
    const FixedPoint from = ScreenPointToPage(press);
    const FixedRect startBox = item->geometry.box;
    SaveItemGeometry(item, true);
    ShortPoint release;
    {
        // The marks stand aside while the outline follows the mouse; the
        // move itself takes them from the old place to the new one.
        MarksAside marks;
        XorOutline feedback;
        FixedPoint moved = from;
        auto moveTo = [&](ShortPoint screen) {
            const FixedPoint p = SnappedDragPoint(screen, startBox, from);
            OffsetItemGeometry(item, p.h - moved.h, p.v - moved.v, true);
            moved = p;
        };
        release = FollowMouseUntilRelease(press, [&](ShortPoint screen) {
            ShortPoint port = screen;
            if (CurrentPort()) ScreenPointToPort(&port);
            if (CanAutoScrollAt(port)) {
                feedback.Hide();
                AutoScrollDuringDrag(4, port, 0, 0, 0);
            }
            moveTo(screen);
            feedback.Show(item);
        });
        feedback.Hide();
        RestoreItemGeometry();
    }
    FreeItemGeometrySnapshot();
    const FixedPoint to = SnappedDragPoint(release, startBox, from);
    if (to.h == from.h && to.v == from.v) return false;
    return NudgeCurrentItem(to.h - from.h, to.v - from.v);
}

ShortPoint CurrentPressPoint() {
    const QueueEventRecord& event = GetCurrentEvent();
    return {event.h, event.v};
}

std::uint16_t CurrentPressModifiers() { return GetCurrentEvent().modifiers; }
