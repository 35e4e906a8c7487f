// Drawing the sample of a dash or stripe style.
#include "editing/dash_sample.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Fixed kVisibleGap = 0x18000;  // 1.5 points: narrower gaps are not seen in a sample
constexpr int kDashInset = 5;
constexpr int kStripeInset = 3;
constexpr int kMostPieces = 4096;  // a pattern of hair-thin segments ends somewhere

int Round(double value) { return static_cast<int>(std::lround(value)); }

void FillBlack(sys::DeviceContext dc, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    sys::FillRectWithBrush(dc, sys::DrawRect{left, top, right, bottom},
                           sys::GetStockDrawingObject(sys::kStockBlackBrush));
}

// A cap at x of a piece end inside the line: a disc or a square as wide as the line.
void DrawCap(sys::DeviceContext dc, std::uint16_t cap, double x, double middle, double width) {
    const int left = Round(x - width / 2), top = Round(middle - width / 2);
    const int size = std::max(1, Round(width));
    if (cap == kRoundCap || cap == kStretchToCornersCap) {
        sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullPen));
        sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        sys::DrawEllipse(dc, left, top, left + size + 1, top + size + 1);
    } else if (cap == kProjectingCap) {
        FillBlack(dc, left, top, left + size, top + size);
    }
}

void DrawDash(sys::DeviceContext dc, const sys::DrawRect& rect, const DashStyleRecord& record, Fixed width) {
    const double w = std::max(FixedToDouble(width), 0.5);
    const double middle = (rect.top + rect.bottom) / 2.0;
    const int top = Round(middle - w / 2), bottom = top + std::max(1, Round(w));
    const double start = rect.left + kDashInset, end = rect.right - kDashInset;
    bool gaps = false;
    for (int i = 1; i < record.count && i < kDashStyleMaxSegments; i += 2)
        gaps = gaps || GetDashSegmentLength(record, i, width) >= kVisibleGap;
    if (!gaps) {
        FillBlack(dc, Round(start), top, Round(end), bottom);
        return;
    }
    const int count = std::min<int>(record.count, kDashStyleMaxSegments);
    const Fixed cutWidth = std::max<Fixed>(width, kFixedOne / 2);
    double at = start;
    for (int segment = 0, pieces = 0; at < end && pieces < kMostPieces; ++pieces) {
        const double length = std::max(FixedToDouble(GetDashSegmentLength(record, segment, cutWidth)), 1.0 / 1024);
        const double to = std::min(at + length, end);
        if ((segment & 1) == 0) {
            FillBlack(dc, Round(at), top, Round(to), bottom);
            if (at > start) DrawCap(dc, record.endcapStyle, at, middle, w);
            if (to < end) DrawCap(dc, record.endcapStyle, to, middle, w);
        }
        at = to;
        segment = (segment + 1) % count;  // each pattern starts again with ink
    }
}

// The stripe as the top side of a wide frame: bands from the innermost
// segment outwards, each its share of the width in whole pixels.
void DrawStripe(sys::DeviceContext dc, const sys::DrawRect& rect, const DashStyleRecord& record, Fixed width) {
    const sys::DrawRect inner{rect.left + kStripeInset, rect.top + kStripeInset, rect.right - kStripeInset,
                              rect.bottom - kStripeInset};
    const int total = std::max(1, Round(FixedToDouble(width)));
    const int top = (rect.top + rect.bottom - total) / 2, bottom = top + total;
    const int count = std::min<int>(record.count, kDashStyleMaxSegments);
    if (count <= 0) {
        FillBlack(dc, inner.left, std::max(top, inner.top), inner.right, std::min(bottom, inner.bottom));
        return;
    }
    double share = 0;
    int drawn = 0;
    for (int i = count - 1; i >= 0; --i) {
        share += FixedToDouble(record.segments[i]);
        const int thickness = Round(total * share) - drawn;
        if (thickness <= 0) continue;
        if ((i & 1) == 0) {
            const int from = bottom - drawn - thickness, to = bottom - drawn;
            FillBlack(dc, inner.left, std::max(from, inner.top), inner.right, std::min(to, inner.bottom));
        }
        drawn += thickness;
    }
}

}  // namespace

void DrawDashStyleSample(sys::DeviceContext dc, const sys::DrawRect& rect, const DashStyleRecord& record, Fixed width) {
    if (dc == 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
    const int level = sys::SaveContext(dc);
    const sys::DrawObject clip = sys::NewRectRegion(rect);
    sys::SelectClipRegion(dc, clip);
    sys::DeleteDrawingObject(clip);
    sys::FillRectWithBrush(dc, rect, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    if (record.kind == kStripeKind) DrawStripe(dc, rect, record, width);
    else DrawDash(dc, rect, record, width);
    sys::RestoreContext(dc, level);
}

namespace {
BitmapFrameSource gBitmapFrameSource = nullptr;
}  // namespace

void SetBitmapFrameSource(BitmapFrameSource source) { gBitmapFrameSource = source; }

bool GetBitmapFrameEntry(std::int16_t number, BitmapFrameEntry* out) {
    return out && gBitmapFrameSource && gBitmapFrameSource(number, out);
}
