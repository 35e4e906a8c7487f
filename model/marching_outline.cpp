#include "model/marching_outline.h"

#include "model/document.h"
#include "model/item_checks.h"
#include "model/item_painting.h"
#include "model/item_region_services.h"
#include "model/item_shapes.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "ui/current_event.h"

namespace {

// The marching outline: phase 1, 3, 5 or 7 and the tick of the last step
// (on the clock the events are timed by), and the icon rectangle of the
// automatic text box. What is outlined is the document's own.
std::int16_t gMarchingPhase = 1;
std::uint64_t gMarchingTime = 0;
ShortRect gIconRect{0, 0, 0, 0};

}  // namespace

void SetMarchingOutlineTarget(ItemRecord* item, std::int16_t page, std::int16_t spread, const ShortRect& iconRect) {
    gIconRect = iconRect;
    if (!CurrentDocument) return;
    CurrentDocument->outlinedItem = RefOf(item);
    CurrentDocument->outlinedPage = page;
    CurrentDocument->outlinedSpread = spread;
}

std::int16_t GetMarchingPhase() { return gMarchingPhase; }

ItemRecord* GetMarchingOutlineItem() { return CurrentDocument ? ItemAt(CurrentDocument->outlinedItem) : nullptr; }

std::int16_t GetMarchingOutlinePage() { return CurrentDocument ? CurrentDocument->outlinedPage : 0; }

std::int16_t GetMarchingOutlineSpread() { return CurrentDocument ? CurrentDocument->outlinedSpread : 0; }

void DrawMarchingOutline(bool draw, bool animate, ItemRecord* item) {
    if (!CurrentDocument) return;
    if (animate) {
        const std::uint64_t now = TicksNow64();
        if (now >= gMarchingTime && now - gMarchingTime < 2) return;
        gMarchingPhase = static_cast<std::int16_t>(gMarchingPhase + 2 > 7 ? 1 : gMarchingPhase + 2);
        gMarchingTime = now;
    } else if (draw) {
        gMarchingPhase = 1;
        gMarchingTime = 0;
    }
    // The icon rectangle sits at the outlined page's place on its spread.
    ShortRect icon = gIconRect;
    if (!item) {
        const DocumentSettings& s = CurrentDocument->settings;
        SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->outlinedSpread);
        FixedRect bounds{};
        if (spread) bounds = spread->geometry.box;
        const Fixed scale = s.viewScale;
        const Fixed left = FixedMultiply(s.pageSize[0], IntToFixed(CurrentDocument->outlinedPage)) + bounds.left;
        auto px = [scale](Fixed c) { return static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(c, scale))); };
        icon = {px(IntToFixed(gIconRect.left) + left), px(IntToFixed(gIconRect.top) + bounds.top),
                px(IntToFixed(gIconRect.right) + left), px(IntToFixed(gIconRect.bottom) + bounds.top)};
    }
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    const std::int16_t spread = item ? GetItemSpreadIndex(item) : CurrentDocument->outlinedSpread;
    if (!draw && !animate) {
        CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
        if (!item) {
            SetSpreadOrigin(spread);
            InvalidatePortRect(icon);
        } else if (IsSpreadInView(spread)) {
            SetSpreadOrigin(spread);
            // The current item's handles stay on top of its outline.
            auto marks = item == CurrentItem ? GetItemRegionServices().drawSelectionMarks : nullptr;
            if (marks) marks(0, false);
            PaintItemOutline(IsInSameTextChain(item, CurrentItem), item);
            if (marks) marks(0, true);
        }
    } else {
        CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags | kWindowFlagMarchingOutline);
        SetPenPatternResource(static_cast<std::int16_t>(kMarchingPatternBase + gMarchingPhase));
        if (IsSpreadInView(spread)) {
            SetSpreadOrigin(spread);
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(clip);
            ShapeRegion area = MakeDrawRectShape(kWantSystemRegion);
            if (ShapeRegionKind(area) == kShapeRegionSystem) {
                sys::CombineRegions(area.handle, area.handle, clip, sys::kCombineAnd);
                SetClipRegion(area.handle);
            }
            if (!item) FrameShortRect(icon);
            else DrawItemShape(0, item, -kFixedOne);
            SetClipRegion(clip);
            sys::DeleteDrawingObject(clip);
            DisposeShapeRegion(&area);
        }
    }
    SetPenState(&pen);
}
