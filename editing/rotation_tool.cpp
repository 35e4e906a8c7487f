#include "editing/rotation_tool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "callbacks/callback_registry.h"
#include "editing/chain_link_arrows.h"
#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/item_drag.h"
#include "editing/item_redraw.h"
#include "editing/live_reshape.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/item_offscreen.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "platform/transform.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/event_polling.h"
#include "ui/text_utilities.h"

namespace {

constexpr Fixed kDegree = kFixedOne;
constexpr Fixed k45 = 45 * kDegree, k180 = 180 * kDegree, k360 = 360 * kDegree;
// Angles closer than this draw the same feedback.
constexpr Fixed kAngleChange = 100;
constexpr double kLeverPixels = 10.0;
constexpr std::int16_t kCursorRotation = 26;
constexpr std::int16_t kCursorLiveRotation = 46;
constexpr std::int16_t kCentreMarkBitmap = 265;
constexpr std::uint16_t kLeverPenMode = 10;
constexpr std::int16_t kCallbackModuleItemRotated = 176;
// The renderer's options for the image of an item that follows the mouse.
// Not inverted: the images are copied in XOR, which inverts the window
// under their black.
constexpr std::uint32_t kItemImageOptions = 0x61C & ~kRenderInvert;

Fixed Reduce360(Fixed angle) {
    angle %= k360;
    return angle < 0 ? angle + k360 : angle;
}

bool ValidAt(ItemRecord* item, Fixed angle, Fixed v, Fixed h, PlacementCheck* check) {
    RotateItemAboutPoint(item, angle, v, h, true);
    return CheckItemPlacement(item, check, true) == 0;
}

// The item a turn changes: a table turns through its grid's first member,
// a constrained group's first member turns the group, and with the Item
// tool to return to the outermost group turns.
ItemRecord* RotatedItem(ItemRecord* item) {
    if (item && (item->itemFlags & kItemTableFlag)) {
        GroupRecord* grid = item->kind == kItemGroup ? AsGroup(item) : GroupAt(item->group);
        if (ItemRecord* first = grid ? GetGroupMember(grid, 0) : nullptr) item = first;
    }
    if (GroupRecord* parent = item ? GroupAt(item->group) : nullptr;
        parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == item)
        item = parent;
    if (item && ReturnTool == kToolItem) item = GetOutermostGroup(item);
    return item;
}

// The centre mark, drawn in exclusive or: a second draw removes it.
void DrawCentreMark(ShortPoint at) {
    static sys::DrawObject bitmap = LoadBitmapFromResource(kCentreMarkBitmap);
    if (!bitmap) return;
    DrawBitmapInRect(sys::Rect{at.h - 15, at.v - 15, at.h + 17, at.v + 17}, bitmap, kTransferXor);
}

void DrawLever(ShortPoint from, ShortPoint to) {
    PenState pen;
    GetPenState(&pen);
    SetPenMode(kLeverPenMode);
    SetPenSize(1, 1);
    MovePenTo(from.h, from.v);
    DrawLineTo(to.h, to.v);
    SetPenState(&pen);
}

// The item's image as it stands unturned and unskewed about the centre of
// its shape: every rotated image of the track is made from it.
Handle RenderUnturnedImage(ItemRecord* item) {
    FixedRect shape;
    GetModelItemShapeRect(item, &shape, false);
    SaveItemGeometry(item, true);
    RotateItemAboutPoint(item, 0, shape.top + (shape.bottom - shape.top) / 2, shape.left + (shape.right - shape.left) / 2,
                         false);
    if (item->kind != kItemGroup) item->skew = 0;
    InvalidateItemCaches(item, 0x0180);
    FeedbackImage = 1;
    ItemImageRendering = true;
    ShortRect window{};
    GetItemScreenRect(item, &window, false, 0);
    const Handle image = RenderItemsOffscreen(item, nullptr, ItemViewScale(), nullptr, kItemImageOptions,
                                              ToDibPixelFormat(kFormatMarked), nullptr, nullptr);
    PlaceOffscreenImage(image, window.left, window.top);
    ItemImageRendering = false;
    FeedbackImage = kNoHandle;
    RestoreItemGeometry();
    InvalidateItemCaches(item, 0x0180);
    return image;
}

void DisposeImage(Handle* image) {
    if (*image != kNoHandle && *image != 1) DisposeOffscreenBuffer(*image);
    *image = kNoHandle;
}

// One pixel's bits of a map, by its depth; rows of a bitmap section whose
// description gives a positive height run bottom-up.
struct PixelRows {
    PixelMapRecord* map;
    std::int32_t rowBytes, height;
    bool bottomUp;
    explicit PixelRows(PixelMapRecord* m)
        : map(m),
          rowBytes(PixelMapRowBytes(*m)),
          height(m->bounds.bottom - m->bounds.top),
          bottomUp(m->bitmapDescription && m->bitmapDescription->height > 0) {}
    std::uint8_t* Row(std::int32_t y) const { return map->baseAddress + std::ptrdiff_t(rowBytes) * (bottomUp ? height - 1 - y : y); }
};

void CopyOnePixel(const PixelRows& from, std::int32_t fx, std::int32_t fy, const PixelRows& to, std::int32_t tx,
                  std::int32_t ty, int depth) {
    const std::uint8_t* source = from.Row(fy);
    std::uint8_t* destination = to.Row(ty);
    if (depth < 8) {
        const int perByte = 8 / depth, mask = (1 << depth) - 1;
        const int fromShift = 8 - depth * (fx % perByte + 1), toShift = 8 - depth * (tx % perByte + 1);
        const int bits = (source[fx / perByte] >> fromShift) & mask;
        std::uint8_t& cell = destination[tx / perByte];
        cell = std::uint8_t((cell & ~(mask << toShift)) | (bits << toShift));
        return;
    }
    const int bytes = depth / 8;
    std::memcpy(destination + std::ptrdiff_t(tx) * bytes, source + std::ptrdiff_t(fx) * bytes, std::size_t(bytes));
}

struct ModuleRotateRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    std::uint32_t rest[2];
};

}  // namespace

Fixed LeverAngle(FixedPoint centre, FixedPoint point) {
    const double degrees = std::atan2(FixedToDouble(centre.v - point.v), FixedToDouble(point.h - centre.h)) * 180.0 / M_PI;
    return static_cast<Fixed>(std::lround(degrees * 65536.0));
}

bool IsLeverActive(FixedPoint centre, FixedPoint point, Fixed viewScale) {
    const double scale = FixedToDouble(viewScale);
    return std::abs(FixedToDouble(point.h - centre.h)) * scale > kLeverPixels ||
           std::abs(FixedToDouble(point.v - centre.v)) * scale > kLeverPixels;
}

Fixed FindAllowedAngle(Fixed angle, Fixed centreV, Fixed centreH, Fixed offset, PlacementCheck* check,
                       std::uint16_t modifiers) {
    ItemRecord* item = ToolScratchItem;
    if (!item) return angle;
    const Fixed current = GetItemEffectiveAngle(item);
    if (modifiers & kModifierShift) {
        // The nearest multiple of 45 degrees (ties upwards), measured from the offset.
        const std::int64_t shifted = static_cast<std::int64_t>(offset) + angle + 7425 * kDegree / 10;
        std::int64_t steps = shifted / k45;
        if (shifted % k45 < 0) --steps;
        Fixed step = static_cast<Fixed>(steps * k45 - 720 * static_cast<std::int64_t>(kDegree) - offset);
        Fixed distance = Reduce360(step - current);
        if (distance > k180) {
            for (; distance < k360; step += k45, distance += k45)
                if (ValidAt(item, step, centreV, centreH, check)) return step;
        } else if (distance > 0) {
            for (; distance > 0; step -= k45, distance -= k45)
                if (ValidAt(item, step, centreV, centreH, check)) return step;
        }
        RotateItemAboutPoint(item, current, centreV, centreH, true);
        return current;
    }
    if (ValidAt(item, angle, centreV, centreH, check)) return angle;
    RestoreItemGeometry();
    // The short way round from the present angle.
    Fixed way = Reduce360(angle - current);
    if (way > k180) way -= k360;
    Fixed valid = current, invalid = current + way;
    while (std::abs(static_cast<std::int64_t>(invalid) - valid) > 1) {
        const Fixed middle = static_cast<Fixed>((static_cast<std::int64_t>(valid) + invalid) / 2);
        if (ValidAt(item, middle, centreV, centreH, check)) valid = middle;
        else invalid = middle;
    }
    if (GetItemEffectiveAngle(item) != valid) RotateItemAboutPoint(item, valid, centreV, centreH, true);
    return valid;
}

Handle MakeRotatedItemImage(ItemRecord* rotated) {
    ItemRecord* scratch = ToolScratchItem;
    if (!rotated || !scratch || FeedbackImage == kNoHandle || FeedbackImage == 1) return kNoHandle;
    // Window pixels of the unturned image -> document points, moved to
    // where the scratch item's shape now stands, through the scratch item's
    // turn and skew, and back to window pixels.
    FixedRect from, to;
    GetModelItemShapeRect(rotated, &from, false);
    GetModelItemShapeRect(scratch, &to, false);
    TransformRecord view, fromView, move, forward;
    MakeViewScaleTransform(ItemViewScale(), &view);
    if (!InvertTransform(&view, &fromView)) return kNoHandle;
    MakeTranslateTransform(to.left - from.left, to.top - from.top, &move);
    ConcatTransforms(&fromView, &move, &forward);
    ConcatTransforms(&forward, GetItemTransform(scratch), &forward);
    ConcatTransforms(&forward, &view, &forward);
    return TransformImage(FeedbackImage, &forward);
}

Handle TransformImage(Handle from, const TransformRecord* forward) {
    TransformRecord backward;
    if (from == kNoHandle || !InvertTransform(forward, &backward)) return kNoHandle;
    PixelMapRecord* source = LockOffscreenBuffer(from);
    if (!source) return kNoHandle;
    const ShortRect s = source->bounds;
    FixedRect turned;
    GetTransformedRectBounds(&turned, IntToFixed(s.top), IntToFixed(s.left), IntToFixed(s.bottom), IntToFixed(s.right),
                             forward);
    const auto floorInt = [](Fixed f) { return static_cast<std::int16_t>(f >> 16); };
    const auto ceilInt = [](Fixed f) { return static_cast<std::int16_t>((f + kFixedOne - 1) >> 16); };
    const std::int16_t left = floorInt(turned.left), top = floorInt(turned.top);
    const std::int16_t right = ceilInt(turned.right), bottom = ceilInt(turned.bottom);
    const int depth = source->pixelSize;
    UnlockOffscreenBuffer(from);
    if (right <= left || bottom <= top || !(depth == 1 || depth == 2 || depth == 4 || depth % 8 == 0)) return kNoHandle;
    const Handle image = CloneOffscreenBuffer(from, PackPoint(left, top), PackPoint(right, bottom), 1, false);
    if (image == kNoHandle) return kNoHandle;
    source = LockOffscreenBuffer(from);
    PixelMapRecord* target = LockOffscreenBuffer(image);
    // Corners the turn uncovers are white: nothing, when copied in XOR.
    if (target) FillOffscreenBuffer(target, -1, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    if (source && target && source->baseAddress && target->baseAddress && target->pixelSize == depth) {
        const PixelRows in(source), out(target);
        const std::int32_t width = s.right - s.left, height = s.bottom - s.top;
        // Each pixel of the new image takes the unturned pixel under its centre.
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = left; x < right; ++x) {
                const FixedPoint p = TransformPoint(IntToFixed(y) + kFixedHalf, IntToFixed(x) + kFixedHalf, &backward);
                const std::int32_t sx = (p.h >> 16) - s.left, sy = (p.v >> 16) - s.top;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                CopyOnePixel(in, sx, sy, out, x - left, y - top, depth);
            }
    }
    const bool copied = source && target && source->baseAddress && target->baseAddress && target->pixelSize == depth;
    if (target) UnlockOffscreenBuffer(image);
    if (source) UnlockOffscreenBuffer(from);
    if (!copied) {
        DisposeOffscreenBuffer(image);
        return kNoHandle;
    }
    return image;
}

void TrackRotationTool() {
    ItemRecord* current = CurrentItem;
    if (!current || !CurrentDocument) return;
    ItemRecord* rotated = RotatedItem(current);
    if (!rotated) return;
    const ShortPoint press = CurrentPressPoint();
    StartTrackView();
    std::optional<TrackClip> clip(std::in_place);
    ItemRecord* scratch = CopyItemRecord(rotated);
    if (!scratch) return;
    DrawSelectionMarks(nullptr, 0);

    TrackMode mode = TrackMode::kNormal;
    // In Show Contents mode the image shown now and the one made for the
    // next angle before the screen is touched; both come from FeedbackImage.
    Handle shown = kNoHandle, prepared = kNoHandle;
    FeedbackImage = kNoHandle;
    if (IsLiveRefreshPreferred()) {
        // A group always turns as an outline.
        if (rotated->kind != kItemGroup && RunHoldTest(press) == HoldResult::kHeld) {
            mode = TrackMode::kLiveRefresh;
            // The scratch item's marks in the rulers, which every step
            // takes away and draws again.
            if (!ViewScrolling) {
                SetClipRegion(clip->RulerRegion());
                DrawRulerItemMarks();
                SetClipRegion(clip->ViewRegion());
            }
            SetCursorById(kCursorLiveRotation);
        }
    } else if (RunHoldTest(press) == HoldResult::kHeld) {
        SetCursorById(-1);
        FeedbackImage = RenderUnturnedImage(rotated);
        if (FeedbackImage != kNoHandle) {
            // The page is drawn without the item, which the image then shows.
            mode = TrackMode::kShowContents;
            InvalidateItem(rotated, 0, false);
            SetItemDragMark(rotated, 1);
            UpdateWindowWithoutMarks();
            shown = MakeRotatedItemImage(rotated);
            DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), shown);
        }
    }
    const bool live = mode == TrackMode::kLiveRefresh;
    DrawRulerMouseMarks(kRulerMarksRemove, {0, 0});
    SaveItemGeometry(scratch, true);
    const Fixed startAngle = GetItemEffectiveAngle(scratch);
    PlacementCheck check;
    BeginPlacementCheck(scratch, kPlacementMove, &check, nullptr);
    const FixedPoint centre = ScreenPointToPage(press);
    ShortPoint centrePixel = press;
    if (CurrentPort()) ScreenPointToPort(&centrePixel);
    if (!live) DrawCentreMark(centrePixel);
    const Fixed viewScale = CurrentDocument->settings.viewScale;

    Fixed lastAngle = startAngle, angle = startAngle;
    bool leverWas = false, firstLive = true;
    ShortPoint leverEnd = centrePixel;
    auto eraseFeedback = [&] {
        if (live) {
            // The live step drew the marks within the rulers.
            if (!ViewScrolling) {
                SetClipRegion(clip->RulerRegion());
                DrawRulerItemMarks();
                SetClipRegion(clip->ViewRegion());
            }
        } else {
            DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), shown);
        }
    };
    {
        TrackCapture capture;
        if (!live) SetCursorById(rotated->anchorId != 0 ? 0 : kCursorRotation);
        TrackEvent event{};
        while (NextTrackEvent(&event)) {
            const FixedPoint mouse = ScreenPointToPage(event.point);
            const bool active = IsLeverActive(centre, mouse, viewScale);
            angle = active ? FindAllowedAngle(LeverAngle(centre, mouse), centre.v, centre.h, 0, &check, HeldModifiers())
                           : startAngle;
            ShortPoint pixel = event.point;
            if (CurrentPort()) ScreenPointToPort(&pixel);
            const double length = std::hypot(pixel.h - centrePixel.h, pixel.v - centrePixel.v);
            const double radians = FixedToDouble(angle) * M_PI / 180.0;
            const ShortPoint end{static_cast<std::int16_t>(centrePixel.h + std::lround(length * std::cos(radians))),
                                 static_cast<std::int16_t>(centrePixel.v - std::lround(length * std::sin(radians)))};
            const bool endMoved = end.h != leverEnd.h || end.v != leverEnd.v;
            const bool changes = (FeedbackImage == kNoHandle && active != leverWas) || std::abs(angle - lastAngle) > kAngleChange;
            if (changes && mode == TrackMode::kShowContents && prepared == kNoHandle) {
                // The next image is ready before the old one goes.
                if (!active) RotateItemAboutPoint(scratch, startAngle, centre.v, centre.h, true);
                prepared = MakeRotatedItemImage(rotated);
            }
            if (changes && (mode != TrackMode::kNormal || leverWas)) {
                RotateItemAboutPoint(scratch, lastAngle, centre.v, centre.h, true);
                eraseFeedback();
                DisposeImage(&shown);
            }
            if (!live && leverWas && (endMoved || !active)) DrawLever(centrePixel, leverEnd);
            if (changes && (mode != TrackMode::kNormal || active)) {
                RotateItemAboutPoint(scratch, angle, centre.v, centre.h, true);
                if (mode == TrackMode::kShowContents) {
                    DisposeImage(&shown);
                    shown = prepared;
                    prepared = kNoHandle;
                }
                lastAngle = angle;
                if (live) {
                    // The step records and redraws the current item.
                    std::uint8_t first = firstLive ? 1 : 0;
                    SetCurrentItem(rotated);
                    LiveRotateStep(rotated, angle, centre.v, centre.h, clip->ViewRegion(), clip->RulerRegion(), &first);
                    SetCurrentItem(current);
                    firstLive = false;
                } else {
                    DrawDragFeedback(clip->ViewRegion(), clip->RulerRegion(), shown);
                }
                // The palette's refresh below paces the steps while it is shown.
                if (!IsMeasurementsPaletteShown()) PaceTrackStep(false);
            }
            if (!live && active && (endMoved || !leverWas)) {
                DrawLever(centrePixel, end);
                leverEnd = end;
            }
            leverWas = active;
            if (active && IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureScratchItem);
            if (event.release) break;
        }
    }
    if (leverWas || FeedbackImage != kNoHandle) {
        RotateItemAboutPoint(scratch, lastAngle, centre.v, centre.h, true);
        eraseFeedback();
        if (live) {
            // The live steps took the chain's arrows away for the track.
            ChainLinksSuppressed = false;
            ToggleChainLinksOf(CurrentItem);
        }
    }
    if (!live) {
        DrawCentreMark(centrePixel);
        if (leverWas) DrawLever(centrePixel, leverEnd);
    }
    if (FeedbackImage != kNoHandle) {
        SetItemDragMark(rotated, 0);
        DisposeImage(&FeedbackImage);
        if (!leverWas || angle == startAngle) InvalidateItem(rotated, 1, false);
    }
    DisposeImage(&shown);
    DisposeImage(&prepared);
    RestoreItemGeometry();
    clip.reset();
    EndPlacementCheck(&check);

    const bool turned = leverWas && angle != startAngle;
    if (turned && !live) {
        SetCursorById(-1);
        if (rotated->itemFlags & kItemTableFlag) NoteTableChangeTool(false);
        SetCurrentItem(rotated);
        ItemChangeSubKind = 0;
        PrepareUndo(kUndoItemChange);
        SetCurrentItem(current);
        KeepUndoGeometryOf(rotated);
        SetCurrentSpreadOrigin();
        InvalidateItem(rotated, 1, false);
        // The text that ran round the old outline rewraps where it moved.
        ShapeRegion oldWrap{};
        if (AffectsTextWrap(rotated)) GetItemUpdateRegion(rotated, &oldWrap);
        ApplyItemRotation(rotated, angle, centre.v, centre.h, false);
        InvalidateItemCaches(rotated, 0x8180);
        if (scratch->kind == kItemModule) {
            ModuleRotateRecord record{};
            record.item = rotated;
            DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemRotated, &record);
        }
        SetCursorById(-1);
        RedrawChangedItem(rotated, 1, ShapeRegionKind(oldWrap) != kShapeRegionNone ? &oldWrap : nullptr, true);
        DisposeShapeRegion(&oldWrap);
    } else if (live && !firstLive) {
        MarkDocumentModified();
    }
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 1);
    if (turned && ReturnTool != CurrentTool) SetCurrentTool(ReturnTool, 0);
    DisposeItemCopy();
    FreeItemGeometrySnapshot();
}
