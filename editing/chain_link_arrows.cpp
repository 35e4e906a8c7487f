#include "editing/chain_link_arrows.h"

#include <algorithm>
#include <cmath>

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_regions.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"

bool ChainLinksSuppressed = false;

namespace {

constexpr std::uint16_t kPenPatternXor = 10;
constexpr std::int16_t kArrowPattern = 102;
// Ends further away than this are brought to the band's edge, so that the
// polygon's coordinates stay within 16 bits.
constexpr double kFarEnd = 16000.0;
constexpr double kBandMargin = 100.0;

// The automatic text link icon: 32 points square, 5 points in from a master page's corner.
constexpr std::int32_t kIconInset = 5, kIconSize = 32;

Handle gArrow = kNoHandle;

struct Point2 {
    double h, v;
};

// Where a link leaves (atEnd) or reaches a box, in the window pixels of its
// spread's row.
Point2 LinkPointInView(ItemRecord* box, bool atEnd) {
    FixedPoint p{};
    GetItemLinkPoint(box, atEnd, &p);
    std::int16_t rowH = 0;
    std::int32_t rowV = 0;
    GetSpreadRowOffset(GetItemSpreadIndex(box), &rowH, &rowV);
    return {double(rowH + MapFixedToView(p.h - kFixedOne)), double(rowV + MapFixedToView(p.v - kFixedOne))};
}

// A shaft of the given width from a to b with an arrowhead at b.
void RecordArrowPolygon(Point2 a, Point2 b, double width) {
    FreeHandle(gArrow);
    gArrow = kNoHandle;
    const double dh = b.h - a.h, dv = b.v - a.v;
    const double length = std::hypot(dh, dv);
    if (length < 1.0) return;
    const double uh = dh / length, uv = dv / length;  // along the arrow
    const double nh = -uv, nv = uh;                   // across it
    const double head = std::min(length, 3.0 * width), halfHead = 1.5 * width, half = width / 2.0;
    const Point2 base{b.h - uh * head, b.v - uv * head};
    const Point2 points[] = {
        {a.h + nh * half, a.v + nv * half},         {base.h + nh * half, base.v + nv * half},
        {base.h + nh * halfHead, base.v + nv * halfHead}, b,
        {base.h - nh * halfHead, base.v - nv * halfHead}, {base.h - nh * half, base.v - nv * half},
        {a.h - nh * half, a.v - nv * half},
    };
    auto toShort = [](double c) { return static_cast<std::int16_t>(std::lround(std::clamp(c, -32000.0, 32000.0))); };
    gArrow = BeginPolygon();
    if (gArrow == kNoHandle) return;
    MovePenTo(toShort(points[0].h), toShort(points[0].v));
    for (const Point2& p : points) DrawLineTo(toShort(p.h), toShort(p.v));
    DrawLineTo(toShort(points[0].h), toShort(points[0].v));
    EndPolygon();
}

// In master page view the current page is a page of the shown master: the
// first whose right edge lies at or beyond the horizontal scroll position,
// as for the pages of the document.
std::int32_t CurrentMasterPageNumber() {
    SpreadRecord* master = GetSpreadListEntry(CurrentDocument->shownMasterPage - 1);
    const std::int32_t pages = master ? CountSpreadPages(master) : 0;
    if (pages <= 0) return 0;
    const Fixed scale = CurrentDocument->settings.viewScale;
    for (std::int32_t i = 0; i < pages - 1; i++) {
        if (FixedRoundToInt(FixedMultiply(GetPageEntry(master, i)->rect.right, scale)) >= CurrentDocument->scrollH)
            return master->firstPageNumber + i;
    }
    return master->firstPageNumber + pages - 1;
}

}  // namespace

Handle GetChainArrowPolygon() { return gArrow; }

void GetSpreadRowOffset(std::int16_t spread, std::int16_t* h, std::int32_t* v) {
    *h = 0;
    ShortRect r;
    GetFirstSpreadScreenRect(&r);
    const std::int32_t index = CurrentDocument && CurrentDocument->masterView ? 1 : spread;
    *v = (r.bottom - r.top + 1) * (index - 1);
}

bool BuildChainLinkArrowFromIcon(std::int16_t side, ItemRecord* to, std::int16_t spread) {
    if ((side != 1 && side != 2) || !to || !CurrentDocument || !CurrentDocument->masterView) return false;
    SpreadRecord* master = GetSpreadListEntry(CurrentDocument->shownMasterPage - 1);
    if (!master) return false;
    // A box standing where the icon is, so that the arrow leaves it as it leaves any box.
    auto* icon = static_cast<TextBoxRecord*>(AllocItemRecord(kItemTextBox, true));
    if (!icon) return false;
    const DocumentSettings& s = CurrentDocument->settings;
    const Fixed left = (side - 1) * s.pageSize[0] + s.pageOffset[0], top = s.pageOffset[1];
    icon->kind = kItemTextBox;
    icon->shape = kShapeRectangle;
    icon->frameWidth = 0;
    icon->spread = RefOf(master);
    icon->geometry.box = {top + IntToFixed(kIconInset), left + IntToFixed(kIconInset), top + IntToFixed(kIconInset + kIconSize),
                          left + IntToFixed(kIconInset + kIconSize)};
    const bool built = BuildChainLinkArrow(icon, to, spread);
    FreeItemRecord(icon);
    return built;
}

bool BuildChainLinkArrow(ItemRecord* from, ItemRecord* to, std::int16_t spread) {
    if (!from || !to || !CurrentDocument) return false;
    SetPenPatternResource(kArrowPattern, true);
    SetPenMode(kPenPatternXor);
    Point2 a = LinkPointInView(from, true), b = LinkPointInView(to, false);
    if (spread == 0) {
        const std::int16_t target = GetItemSpreadIndex(to), source = GetItemSpreadIndex(from);
        spread = IsSpreadInView(target) ? target : IsSpreadInView(source) ? source : CurrentDocument->currentSpread;
    }
    std::int16_t rowH = 0;
    std::int32_t rowV = 0;
    GetSpreadRowOffset(spread, &rowH, &rowV);
    a = {a.h - rowH, a.v - rowV};
    b = {b.h - rowH, b.v - rowV};
    // The band: the view grown by 100 pixels above and below.
    ShortRect view;
    GetDocViewRect(&view);
    const double top = double(CurrentDocument->scrollV) - rowV - kBandMargin;
    const double bottom = double(CurrentDocument->scrollV) - rowV + (view.bottom - view.top) + kBandMargin;
    if ((a.v < top && b.v < top) || (a.v > bottom && b.v > bottom)) return false;
    auto bringIn = [&](Point2& end, const Point2& other) {
        const double edge = end.v < top ? top : end.v > bottom ? bottom : end.v;
        if (edge == end.v || std::fabs(end.v) <= kFarEnd) return;
        const double dv = other.v - end.v;
        if (dv != 0) end.h += (other.h - end.h) * (edge - end.v) / dv;
        end.v = edge;
    };
    bringIn(a, b);
    bringIn(b, a);
    const double scale = double(CurrentDocument->settings.viewScale) / 65536.0;
    const double width = std::max(3.0, scale < 1.0 ? scale * 5.0 : 5.0);
    RecordArrowPolygon(a, b, width);
    SetSpreadOrigin(spread);
    return gArrow != kNoHandle;
}

void DrawTextChainLinks(ItemRecord* box) {
    if (ChainLinksSuppressed || !CurrentDocument || !CurrentPort()) return;
    TextBoxRecord* start = AsTextBox(box);
    if (box && !start) return;
    // In master page view without a box, the chain of the page's automatic text box.
    if (!start && CurrentDocument->masterView) {
        const std::int32_t count = GetHandleSize(CurrentDocument->masterTextBoxes) / 4;
        const std::int32_t page = CurrentMasterPageNumber();
        if (page >= 1 && page <= count) start = AsTextBox(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[page - 1]));
    }
    if (!start) return;
    // Clipped to the view, origins and pen restored afterwards.
    ShortRect view;
    GetDocViewRect(&view);
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    ViewStateRecord state;
    SaveViewState(&state);
    sys::DrawObject clip = sys::NewRectRegion(ToDrawRect(view));
    sys::CombineRegions(clip, clip, saved, sys::kCombineAnd);
    SetClipRegion(clip);
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    // A damaged chain may loop: no chain is longer than the item table.
    constexpr int kLongestChain = 1 << 16;
    TextBoxRecord* head = start;
    for (int n = 0; AsTextBox(ItemAt(head->previousBox)) && n < kLongestChain; n++)
        head = AsTextBox(ItemAt(head->previousBox));
    // The automatic text link of a master page leads to its chain's head.
    PageLocation where{};
    if (CurrentDocument->masterView && IsMasterSpreadShown(head, &where) && where.pageNumber != 0 && where.pageNumber < kOnNoPage &&
        BuildChainLinkArrowFromIcon(static_cast<std::int16_t>(where.pageIndex + 1), head, 0))
        PaintPolygon(gArrow);
    int n = 0;
    for (TextBoxRecord* b = head; b && n < kLongestChain; n++) {
        TextBoxRecord* next = AsTextBox(ItemAt(b->nextBox));
        if (!next) break;
        if (BuildChainLinkArrow(b, next, 0)) PaintPolygon(gArrow);
        b = next;
    }
    ResetPen();
    SetPenState(&pen);
    RestoreViewState(state);
    SetClipRegion(saved);
    sys::DeleteDrawingObject(saved);
    sys::DeleteDrawingObject(clip);
}

namespace {

// A selection change under a linking tool shows the chains through the
// document model's selection.
const bool gInstalled = [] {
    SetSelectionDrawingHooks({DrawTextChainLinks});
    return true;
}();

}  // namespace
