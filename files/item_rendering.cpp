#include "files/item_rendering.h"

#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "pictures/eps_export.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"

namespace {

Handle renderTempDevice = kNoHandle;
Handle renderSavedDevice = kNoHandle;

constexpr std::int32_t kColorCodeBlack = 33;
constexpr std::int32_t kColorCodeWhite = 30;
constexpr std::uint16_t kFlagNoBackground = 0x01;
constexpr std::uint16_t kFlagSuppressPrintout = 0x10;

bool IsDragMarked(const ItemRecord* item) { return (item->cacheFlags & kCacheDragMark) != 0; }

void DrawSingle(ItemRecord* item, const ShortRect& area, std::uint32_t options, RenderFilter filter) {
    if (!IsDragMarked(item)) {
        DrawItemIfInArea(item, area, options, filter);
        return;
    }
    if (!(options & kRenderAnchoredOfDragged) || item->kind != kItemTextBox) return;
    if (static_cast<TextBoxRecord*>(item)->anchoredCount == 0) return;
    for (ItemRecord* before = GetPreviousItem(item, false); before && before->anchorId != 0;
         before = GetPreviousItem(before, false))
        if (!IsDragMarked(before)) DrawItemIfInArea(before, area, options, filter);
}

}  // namespace

Handle GetRenderTempDevice() { return renderTempDevice; }

void EndRenderBuffer() {
    if (renderTempDevice == kNoHandle) return;
    SetCurrentDevice(renderSavedDevice);
    SetForeColorFromCode(kColorCodeBlack);
    SetBackColorFromCode(kColorCodeWhite);
    ReleaseOffscreenDevice(renderTempDevice);
    renderTempDevice = kNoHandle;
}

Handle NewRenderBuffer(const ShortRect& bounds, PixelFormat pixelFormat, std::uint8_t kind) {
    renderTempDevice = kNoHandle;
    // Allocated and freed again only so that a buffer that would leave less
    // than this much memory fails instead.
    Handle reserve = AllocateHandle(kRenderReserveBytes);
    if (reserve == kNoHandle) return kNoHandle;
    if (static_cast<std::uint16_t>(GetScreenPixelFormat()) != pixelFormat) {
        renderSavedDevice = GetCurrentDevice();
        renderTempDevice = NewOffscreenDevice(pixelFormat, kNoHandle);
        if (renderTempDevice != kNoHandle) SetCurrentDevice(renderTempDevice);
    }
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = NewOffscreenBuffer(pixelFormat, PackPoint(bounds.left, bounds.top),
                                       PackPoint(bounds.right, bounds.bottom), kind, kNoHandle, true, -1, &white);
    FreeHandle(reserve);
    if (buffer != kNoHandle) return buffer;
    EndRenderBuffer();
    return kNoHandle;
}

void DrawItemIfInArea(ItemRecord* item, const ShortRect& area, std::uint32_t options, RenderFilter filter) {
    if (!item) return;
    ShortRect bounds;
    GetItemBoundsRounded(item, &bounds, false, kBoundsWithTextOrClip);
    ShortRect meet;
    if (!IntersectShortRects(bounds, area, &meet)) return;
    if ((item->flags & kFlagSuppressPrintout) && EpsOutputMode != 0) return;
    if (filter && filter(item) == 0) return;
    std::int16_t erase = 0;
    if (!ShapeInMask(item->shape, kLineShapeMask)) erase = (item->flags & kFlagNoBackground) ? 0 : 1;
    const bool current = (options & kRenderCurrentItemLook) && CurrentDocument &&
                         CurrentDocument->currentItem == RefOf(item);
    PaintItem(item, current, erase);
}

void DrawItemsInArea(ItemRecord* object, const ShortRect& area, std::uint32_t options, RenderFilter filter) {
    if (!object) return;
    if (object->kind == kItemGroup || object->kind == kItemSpread) {
        const bool group = object->kind == kItemGroup;
        auto* spread = static_cast<SpreadRecord*>(group ? ItemAt(object->spread) : object);
        if (!spread) return;
        for (ItemRecord* item = GetSpreadLastItem(spread, 0); item && item != spread;
             item = GetPreviousItem(item, true)) {
            if (!group)
                DrawSingle(item, area, options, filter);
            else if (IsItemInGroup(item, object))
                DrawItemsInArea(item, area, options, filter);
        }
        return;
    }
    DrawSingle(object, area, options, filter);
}
