#include "editing/track_record.h"
#include "model/embedded_objects.h"
#include "model/mouse_drag.h"

#include "editing/measurements.h"
#include "model/measurements_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editing/chain_link_arrows.h"
#include "editing/item_redraw.h"
#include "editing/text_undo.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_painting.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

namespace {

// A copied text box builds its own wrap area, text path and saved lines.
void ForgetTextBoxCaches(ItemRecord* copy) {
    TextBoxRecord* box = AsTextBox(copy);
    if (!box) return;
    box->wrapAreaPath = kNoHandle;
    std::memset(box->wrapAreaFlags, 0, sizeof box->wrapAreaFlags);
    box->cachedTextPath = kNoHandle;
    box->glyphPlacementCount = 0;
    box->savedLines = kNoHandle;
    box->savedLineCount = 0;
}

HandleHitRecord gCurrent{};

// Whether this record's data is the copy's own (and is freed with it).
void CloneOwned(Handle* handle) {
    if (*handle != kNoHandle && CloneHandleInPlace(handle) != 0) *handle = kNoHandle;
}

void DisposeOwned(ItemRecord* copy) {
    if (ShapeInMask(copy->shape, kOwnPathShapeMask)) DisposeHandleAndClear(&copy->geometry.path);
    DisposeHandleAndClear(&copy->runaroundPath);
    if (PictureBoxRecord* box = AsPictureBox(copy)) DisposeHandleAndClear(&box->clippingPath);
}

bool Held(int key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; }

}  // namespace

void InitTrackRecord(HandleHitRecord* record) {
    if (record == nullptr) return;
    *record = HandleHitRecord{};
    record->subPath = -1;
    record->pointIndex = -1;
    record->part = 2;
}

HandleHitRecord& CurrentTrackRecord() { return gCurrent; }

void MakeBoxHandleHit(HandleHitRecord* record, ItemRecord* item, std::int16_t index) {
    if (record == nullptr) return;
    record->subPath = -1;
    record->item = RefOf(item);
    record->path = kNoHandle;
    record->pointIndex = index;
    record->parameter = 0;
    record->part = 2;
    record->kind = kTrackHitBox;
}

HandleHit ToHandleHit(const HandleHitRecord& record) {
    return {ItemAt(record.item), record.path, record.subPath, record.pointIndex, static_cast<std::int8_t>(record.part),
            static_cast<std::int8_t>(record.kind)};
}

// --- The scratch item ----------------------------------------------------------

namespace {

ItemRecord* CopyIntoScratch(ItemRecord* item) {
    if (ToolScratchItem && ToolScratchItem->kind != item->kind) DisposeItemCopy();
    if (ToolScratchItem) DisposeOwned(ToolScratchItem);
    ItemRecord* copy = ToolScratchItem ? ToolScratchItem : AllocItemRecord(item->kind, true);
    if (!copy) return nullptr;
    std::memcpy(static_cast<void*>(copy), item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    // The caches stay the real item's: the copy builds its own as it is drawn.
    std::memset(copy->caches, 0, sizeof copy->caches);
    copy->cacheFlags = 0;
    ForgetTextBoxCaches(copy);
    if (PictureBoxRecord* box = AsPictureBox(copy)) {
        box->purgeNext = box->purgePrevious = kNoItem;
        box->renderPath = kNoHandle;
        box->renderRegion = box->renderOffscreen = 0;
        std::memset(box->visibleCaches, 0, sizeof box->visibleCaches);
        CloneOwned(&box->clippingPath);
    }
    if (ShapeInMask(copy->shape, kOwnPathShapeMask)) CloneOwned(&copy->geometry.path);
    CloneOwned(&copy->runaroundPath);
    ToolScratchItem = copy;
    ToolScratchSource = item;
    return copy;
}

ItemRecord* CopyIntoRecord(ItemRecord* item, ItemRecord* copy) {
    std::memcpy(static_cast<void*>(copy), item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    CloneOwned(&copy->taggedData);
    ShareEmbeddedObject(copy);
    GroupRecord* group = AsGroup(copy);
    if (group) CloneOwned(&copy->content);
    std::memset(copy->caches, 0, sizeof copy->caches);
    copy->cacheFlags = 0;
    // Paths purged to the scratch file are read back for the copy; the
    // copy's own are never on disk.
    if (item->runaroundType > 1 && copy->runaroundPath == kNoHandle && item->runaroundReference != 0)
        copy->runaroundPath = ReloadItemData(item, kItemRunaroundPath);
    CloneOwned(&copy->runaroundPath);
    copy->runaroundReference = 0;
    ForgetTextBoxCaches(copy);
    if (PictureBoxRecord* box = AsPictureBox(copy)) {
        // The picture data and its caches stay the source's.
        box->content = kNoHandle;
        box->contentReference = 0;
        box->purgeNext = box->purgePrevious = kNoItem;
        box->renderPath = kNoHandle;
        box->renderRegion = box->renderOffscreen = 0;
        std::memset(box->visibleCaches, 0, sizeof box->visibleCaches);
        auto* source = static_cast<PictureBoxRecord*>(item);
        if (box->clippingType > 1 && box->clippingPath == kNoHandle && source->clippingReference != 0)
            box->clippingPath = ReloadItemData(item, kItemClippingPath);
        CloneOwned(&box->clippingPath);
        box->clippingReference = 0;
    }
    if (ShapeInMask(copy->shape, kOwnPathShapeMask)) CloneOwned(&copy->geometry.path);
    if (!group || group->content == kNoHandle) return copy;
    auto* members = DerefHandleAs<ItemRef>(group->content);
    const std::int32_t count = std::min<std::int32_t>(group->memberCount, GetHandleSize(group->content) / 4);
    std::int32_t i = 0;
    for (; i < count; i++) {
        ItemRecord* member = ItemAt(members[i]);
        if (!member || member->kind >= kItemKindCount) {
            members[i] = kNoItem;
            continue;
        }
        ItemRecord* memberCopy = AllocItemRecord(member->kind, true);
        if (!memberCopy) break;
        CopyIntoRecord(member, memberCopy);
        memberCopy->group = RefOf(copy);
        members = DerefHandleAs<ItemRef>(group->content);
        members[i] = RefOf(memberCopy);
    }
    // Out of memory: the members not copied are left out rather than
    // shared with the source, whose members the copy's disposal would free.
    for (; i < count; i++) members[i] = kNoItem;
    return copy;
}

void DisposeRecordData(ItemRecord* item) {
    DisposeHandleAndClear(&item->taggedData);
    DisposeEmbeddedObject(item);
    DisposePathAndClear(&item->runaroundPath);
    FreeRunaroundCache(item);
    FreeItemShapeCaches(item);
    if (TextBoxRecord* box = AsTextBox(item)) DisposePathAndClear(&box->wrapAreaPath);
    if (PictureBoxRecord* box = AsPictureBox(item)) {
        if (box->content != kNoHandle) {
            RemoveFromPictureLru(box);
            DisposeHandleAndClear(&box->content);
        }
        DisposePathAndClear(&box->clippingPath);
    }
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) DisposePathAndClear(&item->geometry.path);
    std::memset(item->caches, 0, sizeof item->caches);
    item->group = kNoItem;
    GroupRecord* group = AsGroup(item);
    if (!group || group->content == kNoHandle) return;
    const std::int32_t count = std::min<std::int32_t>(group->memberCount, GetHandleSize(group->content) / 4);
    for (std::int32_t i = 0; i < count; i++) {
        ItemRecord* member = ItemAt(DerefHandleAs<ItemRef>(group->content)[i]);
        if (!member) continue;
        DisposeRecordData(member);
        FreeItemRecord(member);
    }
    DisposeHandleAndClear(&group->content);
}

}  // namespace

ItemRecord* CopyItemRecord(ItemRecord* source, ItemRecord* destination) {
    if (!source || source->kind >= kItemKindCount) return nullptr;
    return destination ? CopyIntoRecord(source, destination) : CopyIntoScratch(source);
}

void DisposeItemCopy(ItemRecord* item) {
    if (item && item != ToolScratchItem) {
        DisposeRecordData(item);
        return;
    }
    ItemRecord* copy = ToolScratchItem;
    if (!copy) return;
    ToolScratchItem = nullptr;
    ToolScratchSource = nullptr;
    FreeItemShapeCaches(copy);
    FreeRunaroundCache(copy);
    DisposeOwned(copy);
    std::memset(copy->caches, 0, sizeof copy->caches);
    FreeItemRecord(copy);
}

// --- The hold test and the modes ---------------------------------------------

HoldResult RunHoldTest(ShortPoint press) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return HoldResult::kMoved;
    return RunHoldTestFor(press, static_cast<std::uint16_t>(preferences->dragDelay));
}

HoldResult RunHoldTestFor(ShortPoint press, std::uint32_t delay) {
    const std::uint32_t start = TicksNow();
    // The release is seen by the document window, wherever the pointer went.
    const TrackCapture capture;
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    while (TicksNow() - start < delay) {
        QueueEventRecord event{};
        const bool released = PollEventQueue(kMaskLeftUp, &event);
        if (std::abs(event.h - press.h) >= width || std::abs(event.v - press.v) >= height) return HoldResult::kMoved;
        if (released && event.message == sys::kMessageLeftButtonUp) return HoldResult::kReleased;
        // A release taken elsewhere ends the wait as well.
        if (!released && !Held(sys::kKeyLeftButton)) return HoldResult::kReleased;
        // A millisecond's pause (no event kind ends it early).
        sys::WaitForQueueEvent(0, 1);
    }
    return HoldResult::kHeld;
}

bool IsLiveRefreshPreferred() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (preferences->flags30 & kAppFlagsLiveRefresh);
}

std::int16_t ConstrainModeFor(std::uint16_t modifiers) {
    if (!(modifiers & kModifierShift)) return kConstrainNone;
    return (modifiers & kModifierAlt) ? kConstrainProportional : kConstrainSquare;
}

std::uint16_t HeldModifiers() {
    std::uint16_t modifiers = 0;
    if (Held(sys::kKeyShift)) modifiers |= kModifierShift;
    if (Held(sys::kKeyControl)) modifiers |= kModifierControl;
    if (Held(sys::kKeyMenu)) modifiers |= kModifierAlt;
    return modifiers;
}

// --- Clip and pacing -----------------------------------------------------------

TrackClip::TrackClip() {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    kept_ = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(kept_);
    keptOrigin_ = {port->portRect.left, port->portRect.top};
    ruler_ = GetRulerRegion();
    sys::CombineRegions(ruler_, ruler_, kept_, sys::kCombineAnd);
    view_ = sys::NewRectRegion(0, 0, 0, 0);
    ShapeRegion view = MakeViewRectShape(kWantSystemRegion);
    if (ShapeRegionKind(view) == kShapeRegionSystem) sys::CombineRegions(view_, view.handle, kept_, sys::kCombineAnd);
    DisposeShapeRegion(&view);
    SetClipRegion(view_);
}

TrackClip::~TrackClip() {
    if (!kept_) return;
    // The clip found is given back on the same pixels, though the drag may
    // end with the port's origin elsewhere (a new item resets it).
    if (GraphicsPort* port = CurrentPort())
        sys::OffsetRegion(kept_, port->portRect.left - keptOrigin_.h, port->portRect.top - keptOrigin_.v);
    SetClipRegion(kept_);
    sys::DeleteDrawingObject(ruler_);
    sys::DeleteDrawingObject(view_);
    sys::DeleteDrawingObject(kept_);
}

std::int16_t StartTrackView() {
    DrawRulerMouseMarks(kRulerMarksRemove, {0, 0});
    if (!CurrentDocument) return 0;
    SetCurrentSpreadOrigin();
    if (GraphicsPort* port = CurrentPort(); port && port->window) sys::UpdateWindow(port->window);
    return CurrentDocument->currentSpread;
}

void UpdateWindowWithoutMarks() {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->window) return;
    const bool marks = SelectionMarksOnPaint;
    SelectionMarksOnPaint = false;
    sys::UpdateWindow(port->window);
    SelectionMarksOnPaint = marks;
}

bool NextTrackEvent(TrackEvent* event) {
    sys::QueuedMessage m;
    for (;;) {
        if (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) {
            if (m.message != sys::kMessageMouseMove && m.message != sys::kMessageLeftButtonUp) continue;
            event->point = {static_cast<std::int16_t>(m.point.x), static_cast<std::int16_t>(m.point.y)};
            event->release = m.message == sys::kMessageLeftButtonUp;
            return true;
        }
        if (!Held(sys::kKeyLeftButton)) return false;
        // A mouse held still past the view's edge keeps the view scrolling:
        // the last point comes again after a short wait.
        ShortPoint port = event->point;
        if (CurrentPort()) ScreenPointToPort(&port);
        if (!event->release && (event->point.h != 0 || event->point.v != 0) && CanAutoScrollAt(port)) {
            sys::WaitForQueueEvent(sys::kQueueMouse, static_cast<int>(TicksToMilliseconds(2)));
            if (!sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekNoRemove))
                return true;
            continue;
        }
        sys::WaitForQueueEvent(sys::kQueueMouse, 50);
    }
}

void PaceTrackStep(bool palette) {
    if (palette && IsMeasurementsPaletteShown()) {
        UpdateMeasurements(kMeasureScratchItem);
        return;
    }
    // Two ticks, which a moving mouse does not cut short.
    sys::WaitForQueueEvent(0, static_cast<int>(TicksToMilliseconds(2)));
}

// --- Applying a track ------------------------------------------------------------

void KeepUndoGeometryOf(ItemRecord* item) {
    const Handle working = GeometrySnapshot;
    const std::int32_t cursor = GeometrySnapshotCursor;
    GeometrySnapshot = kNoHandle;
    SaveItemGeometry(item, true);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    GeometrySnapshot = working;
    GeometrySnapshotCursor = cursor;
}

void ToggleChainLinksOf(ItemRecord* item) {
    if ((CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) && AsTextBox(item)) DrawTextChainLinks(item);
}
