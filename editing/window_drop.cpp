#include "editing/window_drop.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editing/clipboard_document.h"
#include "editing/drag_feedback.h"
#include "editing/text_undo.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/mouse_hits.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/ole/drag_out.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/string_utils.h"
#include "system/window/messages.h"
#include "text/text_selection_display.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/program_frame.h"

std::int16_t CurrentLibraryIndex = -1;

namespace {

constexpr std::int16_t kCursorLibraryDrop = 20;
constexpr std::int16_t kDocumentSlots = 25;
constexpr std::uint16_t kQuickSwitch = 0x100;
constexpr std::uint16_t kThumbnailsShown = 0x0200;

sys::WindowHandle DocumentWindowOf(std::int16_t slot) {
    if (!IsDocumentSlotInUse(slot)) return 0;
    GraphicsPort* port = GetDocumentPort(slot);
    return port ? port->window : 0;
}

ShortPoint ScreenToClient(sys::WindowHandle window, ShortPoint screen) {
    const sys::Point p = sys::ScreenToClient(window, sys::Point{screen.h, screen.v});
    return {static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
}

// The square is framed in XOR in the library window: the same frame takes
// it away again.
void FrameSquare(std::int16_t slot, const ShortRect& square) {
    LibraryPaletteView view;
    if (!GetLibraryPaletteHooks().palette || !GetLibraryPaletteHooks().palette(slot, &view) || !view.window) return;
    const std::uintptr_t dc = sys::GetWindowDeviceContext(view.window);
    if (!dc) return;
    const sys::DrawRect edges[4] = {{square.left, square.top, square.right, square.top + 1},
                                    {square.left, square.bottom - 1, square.right, square.bottom},
                                    {square.left, square.top + 1, square.left + 1, square.bottom - 1},
                                    {square.right - 1, square.top + 1, square.right, square.bottom - 1}};
    for (const sys::DrawRect& edge : edges) sys::InvertRectangle(static_cast<sys::DeviceContext>(dc), edge);
    sys::ReleaseWindowDeviceContext(view.window, dc);
}

bool HasPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->content != kNoHandle || box->pictureRecord != kNoHandle);
}

// Moves every entry of the working snapshot so that the first entry's
// reference corner lies at (1 pt, 1 pt): in another document the item
// starts from the corner of the spread.
void TranslateSnapshotToCorner() {
    if (GeometrySnapshot == kNoHandle) return;
    auto* entries = DerefHandleAs<GeometrySnapshotEntry>(GeometrySnapshot);
    const std::int32_t count = CountSnapshotEntries(GeometrySnapshot);
    if (count <= 0) return;
    auto corner = [](const GeometrySnapshotEntry& e, FixedPoint* out) {
        if (ShapeInMask(e.shape, kBoxShapeMask) || e.shape == 0) {
            *out = {e.geometry.box.top, e.geometry.box.left};
        } else if (ShapeInMask(e.shape, kStraightLineMask)) {
            *out = e.geometry.ends[0];
        } else if (ShapeInMask(e.shape, kOwnPathShapeMask) && e.geometry.path != kNoHandle) {
            FixedRect b;
            GetPathBounds(e.geometry.path, &b);
            *out = {b.top, b.left};
        } else {
            return false;
        }
        return true;
    };
    FixedPoint c;
    if (!corner(entries[0], &c)) return;
    const Fixed dh = kFixedOne - c.h, dv = kFixedOne - c.v;
    for (std::int32_t i = 0; i < count; ++i) {
        GeometrySnapshotEntry& e = entries[i];
        if (ShapeInMask(e.shape, kBoxShapeMask) || e.shape == 0) {
            OffsetFixedRect(e.geometry.box, dh, dv);
        } else if (ShapeInMask(e.shape, kStraightLineMask)) {
            for (FixedPoint& end : e.geometry.ends) end.h += dh, end.v += dv;
        } else if (ShapeInMask(e.shape, kOwnPathShapeMask) && e.geometry.path != kNoHandle) {
            PathTranslate(e.geometry.path, dh, dv);
        }
    }
}

void LibraryTargetStage(ItemDragState& drag, WindowDropState& drop, std::int16_t slot, const LibraryPaletteView& view,
                        ShortPoint screen) {
    LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    const ShortPoint p = ScreenToClient(view.window, screen);
    if (p.h >= view.content.left && p.h < view.content.right && p.v >= view.content.top && p.v < view.content.bottom) {
        const std::int16_t c = static_cast<std::int16_t>(view.cellSize >> 1);
        const ShortRect square{static_cast<std::int16_t>(p.h - c - 1), static_cast<std::int16_t>(p.v - c - 1),
                               static_cast<std::int16_t>(p.h + c + 1), static_cast<std::int16_t>(p.v + c + 1)};
        if (!drop.squareShown || drop.library != slot || std::memcmp(&square, &drop.square, sizeof square) != 0) {
            EraseLibrarySquare(drop);
            FrameSquare(slot, square);
            drop.square = square;
            drop.squareShown = true;
        }
        drop.library = slot;
        CurrentLibraryIndex = slot;
        if (hooks.selectCell && hooks.cellAtPoint) hooks.selectCell(slot, hooks.cellAtPoint(slot, p));
        SetCursorById(kCursorLibraryDrop);
        drag.inDoc = false;
        if (drag.drawn) {
            PutScratchBackAtLast(drag);
            EraseDragFeedback(drag);
            drag.drawn = false;
        }
    }
    LeaveLiveRefresh(drag);
}

void PictureExportStage(ItemDragState& drag) {
    if (drag.drawn) {
        PutScratchBackAtLast(drag);
        if (drag.live) {
            drag.liveLeft = true;
            LeaveLiveRefresh(drag);
        }
        EraseDragFeedback(drag);
        drag.drawn = false;
    }
    if (drag.exportCancelled) return;
    if (DragCurrentItemOut(drag.moved)) drag.exported = true;
    else drag.exportCancelled = true;
}

void OtherDocumentStage(ItemDragState& drag, std::int16_t slot, ShortPoint screen) {
    if (drag.drawn) {
        PutScratchBackAtLast(drag);
        if (drag.live) {
            drag.liveLeft = true;
            LeaveLiveRefresh(drag);
        }
        EraseDragFeedback(drag);
        drag.drawn = false;
    }
    ReleaseDragClip(drag);
    SetCurrentDocument(static_cast<std::int16_t>(slot | kQuickSwitch));
    UseCurrentDocumentPort();
    QueueEventRecord& event = GetCurrentEvent();
    event.h = screen.h;
    event.v = screen.v;
    const bool source = slot == drag.sourceSlot;
    PageLocation location{};
    if (source && drag.scratch->group != kNoItem) {
        location.spreadIndex = static_cast<std::uint16_t>(drag.startSpread);
    } else {
        MouseLocatePage(&location);
    }
    if (location.spreadIndex == 0 || !GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)))
        location.spreadIndex = static_cast<std::uint16_t>(CurrentDocument->currentSpread);
    drag.dragSpread = static_cast<std::int16_t>(location.spreadIndex);
    CurrentDocument->currentSpread = drag.dragSpread;
    SetSpreadOrigin(drag.dragSpread);
    DragFeedbackSpread = drag.dragSpread;
    if (SpreadRecord* spread = GetSpreadByIndex(drag.dragSpread)) drag.scratch->spread = RefOf(spread);
    EndPlacementCheck(&drag.check);
    // In another document the item stands alone: its group stays behind.
    const ItemRef group = drag.scratch->group;
    if (!source) drag.scratch->group = kNoItem;
    BeginPlacementCheck(drag.scratch, kPlacementMove, &drag.check, nullptr);
    drag.scratch->group = group;
    if (source) {
        if (drag.liveLeft) {
            drag.liveLeft = false;
            if (FeedbackImage != kNoHandle) {
                DisposeOffscreenBuffer(FeedbackImage);
                FeedbackImage = kNoHandle;
                DragFeedbackImage = kNoHandle;
                drag.imageGone = true;
            }
        }
        RestartFromKeptSnapshot(drag);
    } else {
        TranslateSnapshotToCorner();
    }
    RestoreItemGeometry();
    if (GraphicsPort* port = CurrentPort()) ClipToShortRect(port->portRect);
    RebuildDragClip(drag);
    // The next step draws afresh from the corner the snapshot now holds.
    drag.last = GetItemHandlePoint(ToHandleHit(drag.record));
    drag.lastRect = {};
}

}  // namespace

LibraryPaletteHooks& GetLibraryPaletteHooks() {
    static LibraryPaletteHooks hooks;
    return hooks;
}

bool IsWindowOrDescendant(sys::WindowHandle ancestor, sys::WindowHandle window) {
    for (sys::WindowHandle w = window; w; w = sys::GetParentWindow(w))
        if (w == ancestor) return true;
    return false;
}

bool IsLibraryDocumentSlot(std::int16_t slot) {
    const PrintSlotRecord* record = slot >= 0 ? GetPrintSlotRecord(slot) : nullptr;
    return record && record->libraryWindow != 0;
}

bool IsClipboardDocumentWindow(sys::WindowHandle window) {
    if (!window || !ClipboardDocument) return false;
    const std::int16_t slot = GetDocumentSlot(ClipboardDocument);
    return slot >= 0 && DocumentWindowOf(slot) == window;
}

bool RunWindowTargetStage(ItemDragState& drag, WindowDropState& drop, sys::WindowHandle under, const ShortPoint* screen) {
    LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    for (std::int16_t slot = kDocumentSlots - 1; slot >= 0; --slot) {
        LibraryPaletteView view;
        if (hooks.palette && hooks.palette(slot, &view) && view.window && view.window == under) {
            LibraryTargetStage(drag, drop, slot, view, *screen);
            return true;
        }
        if (HasPicture(drag.moved) && !IsWindowOrDescendant(GetFrameWindow(), under)) {
            PictureExportStage(drag);
            return true;
        }
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (DocumentWindowOf(slot) == under && record && !(record->settings.displayFlags & kThumbnailsShown) &&
            !sys::IsIconic(under) && record != ClipboardDocument) {
            OtherDocumentStage(drag, slot, *screen);
            return true;
        }
    }
    return false;
}

void EraseLibrarySquare(WindowDropState& drop) {
    if (!drop.squareShown) return;
    FrameSquare(drop.library, drop.square);
    if (GetLibraryPaletteHooks().selectCell) GetLibraryPaletteHooks().selectCell(drop.library, 0);
    drop.squareShown = false;
    drop.square = {};
    drop.library = -1;
}

void DropOnLibrary(ItemDragState& drag, WindowDropState& drop) {
    const std::int16_t library = drop.library;
    const std::int16_t marked = GetLibraryPaletteHooks().markedCell ? GetLibraryPaletteHooks().markedCell(library) : 0;
    FrameSquare(drop.library, drop.square);
    drop.squareShown = false;
    RestartFromKeptSnapshot(drag);
    RestoreItemGeometry();
    LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    if (library != drag.sourceSlot) {
        ItemRecord* const selected = CurrentItem;
        const std::int16_t tool = CurrentTool;
        if (drag.memberDrag) {
            CurrentItem = drag.reported;
            CurrentTool = kToolContent;
        }
        if (hooks.addSelection) hooks.addSelection(library, drag.sourceSlot);
        if (drag.memberDrag) {
            CurrentItem = selected;
            CurrentTool = tool;
        }
    } else if (hooks.moveEntry) {
        // The entry is a spread of the library's own document.
        SetCurrentDocument(static_cast<std::int16_t>(library | kQuickSwitch));
        const std::int16_t position = static_cast<std::int16_t>((marked < 0 ? -marked : marked) - 1);
        hooks.moveEntry(library, GetItemSpreadIndex(drag.reported), position);
    }
    // No document is current: the end steps scroll every one back.
    SetCurrentDocument(-1);
}

void RepairDroppedPictureLinks(std::int16_t sourceSlot, ItemRecord* item) {
    const DocumentRecord* source = GetDocumentRecord(sourceSlot);
    if (!source || !item || (source->documentFlags & kDocumentFlagNoFile) || source->documentDirectory == 0) return;
    auto repair = [source](ItemRecord* member) {
        PictureBoxRecord* box = AsPictureBox(member);
        if (!box || box->pictureRecord == kNoHandle) return;
        PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        char name[1024];
        std::snprintf(name, sizeof name, "%s", GetPictureFileRecordPath(box->pictureRecord));
        if (!*name) return;
        std::int16_t volume = head.volume;
        if (const std::int16_t found = OpenFileReadOnlyWithFallback(&volume, head.directory, name)) {
            CloseFileReference(found);
            return;
        }
        // A picture moved along with the document's file is looked for
        // beside it; a link that is not found there stays as it was.
        StripFolderFromPath(name);
        std::string path;
        if (!*name || BuildFullPath(0, source->documentDirectory, name, path) != kFileOk) return;
        std::int16_t reference = 0;
        if (OpenFileReference(0, 0, path.c_str(), kPermissionRead, &reference) != kFileOk) return;
        CloseFileReference(reference);
        if (!SetPictureFileRecordPath(box->pictureRecord, path.c_str())) return;
        head.volume = 0;
        head.directory = 0;  // a full path
        std::memcpy(DerefHandle(box->pictureRecord), &head, sizeof head);
    };
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = static_cast<std::int16_t>(CountGroupMembers(group) - 1); i >= 0; --i)
            repair(GetGroupMember(group, i));
    } else {
        repair(item);
    }
}

void DropOnOtherDocument(ItemDragState& drag) {
    FixedRect f = drag.finalRect;
    OffsetFixedRect(f, -kFixedOne, -kFixedOne);
    RestartFromKeptSnapshot(drag);
    RestoreItemGeometry();
    PasteDropPoint = {f.top, f.left};
    if (drag.transformed) {
        PasteDropPoint.v += drag.boundsOffset.v;
        PasteDropPoint.h += drag.boundsOffset.h;
    }
    PasteAtDropPoint = true;
    RepairDroppedPictureLinks(drag.sourceSlot, drag.reported);
    if (CurrentItem) SetCurrentItem(nullptr);
    CurrentItem = ItemAt(drag.scratch->spread);
    // The copy is placed with automatic constraint on, whatever the destination's setting.
    const std::uint16_t layout = CurrentDocument->settings.layoutFlags;
    CurrentDocument->settings.layoutFlags = static_cast<std::uint16_t>(layout | kLayoutAutoConstrain);
    PasteItemsFromSpread(drag.sourceSlot, 0, drag.reported);
    CurrentDocument->settings.layoutFlags =
        static_cast<std::uint16_t>((CurrentDocument->settings.layoutFlags & ~kLayoutAutoConstrain) | (layout & kLayoutAutoConstrain));
    DeactivateModelessTextControl();
    // The paste showed a text box's selection under the Content tool.
    drag.pasted = true;
}

void DeactivateModelessTextControl() {
    sys::WindowHandle window = 0;
    std::int32_t item = 0;
    if (GetFocusedControl(&window, &item) != 0 && window)
        sys::SendWindowMessage(window, sys::kMessageActivate, sys::kActivateInactive, 0);
}

bool IsPictureLeavingProgram(ItemRecord* moved, sys::Point screen) {
    const sys::WindowHandle frame = GetFrameWindow();
    return HasPicture(moved) && frame && !sys::GetWindowRect(frame).Contains(screen) && !sys::WindowFromPoint(screen);
}

bool DragCurrentItemOut(ItemRecord* item) { return DragItemOut(item, GetFrameWindow()); }
