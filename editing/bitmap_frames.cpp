#include "editing/bitmap_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/memory_purge.h"
#include "model/item_outline.h"
#include "geometry/regions/path_regions.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/item_services.h"
#include "model/tagged_data.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"
#include "print/item_drawing.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"

namespace {

constexpr FourCharCode kFrameWidthsType = MakeFourCharCode("FRAM");
constexpr FourCharCode kFrameElementsType = MakeFourCharCode("FRME");
constexpr std::uint32_t kTagTwoTone = MakeTag("ZFRM");
constexpr std::uint32_t kTagModuleFrames = MakeTag("ZFR3");
constexpr std::uint32_t kTagModuleFrameData = MakeTag("ZFR2");
constexpr std::uint16_t kModuleFrameOnAnyItem = 2;
constexpr std::int16_t kFrameNamesList = 500;
constexpr std::int16_t kOtherFrameName = 351;
constexpr std::int32_t kElementHeader = 32;
constexpr std::int32_t kSmallestBitmapWidth = 3;  // device units: narrower bitmap frames are drawn plain

// The names of the frames the program holds: their indexes in the
// interface list, by frame number.
struct NamedFrame {
    std::uint16_t number;
    std::int16_t index;
};
constexpr NamedFrame kFrameNames[] = {{5, 346},  {10, 347}, {13, 348}, {15, 349}, {16, 350},
                                      {17, 352}, {18, 353}, {19, 354}, {20, 355}};

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

constexpr std::uint16_t kDocumentOwnFrames = 0x0002;  // the document flag: its own frame tables

// The current document's own frame tables when it carries them: the list
// of {number, count, count widths} entries and the 10-byte element set
// entries whose data is read from the document file when first needed.
bool DocumentOwnsFrames() { return CurrentDocument && (CurrentDocument->documentFlags & kDocumentOwnFrames); }

// Walks the document's frame list; visit answers false to stop. Entries
// that claim more widths than the table holds end the walk.
template <typename Visit>
void ForEachDocumentFrame(Visit visit) {
    const Handle list = CurrentDocument->lazyTables[kLazyFrameSection];
    const std::int32_t size = list ? GetHandleSize(list) : 0;
    if (size <= 0 || !DerefHandle(list)) return;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(list);
    for (std::int32_t at = 0; at + 4 <= size;) {
        std::uint16_t number, count;
        std::memcpy(&number, bytes + at, 2);
        std::memcpy(&count, bytes + at + 2, 2);
        if (at + 4 + 2 * std::int32_t{count} > size) return;
        std::vector<std::int32_t> widths;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint16_t w;
            std::memcpy(&w, bytes + at + 4 + 2 * i, 2);
            if (w > 0) widths.push_back(w);
        }
        if (!visit(number, widths)) return;
        at += 4 + 2 * count;
    }
}

// The widths a frame exists at, ascending as stored.
std::vector<std::int32_t> FrameWidths(std::uint16_t number) {
    std::vector<std::int32_t> widths;
    if (number == 0 || number > kLastBitmapFrame) return widths;
    if (DocumentOwnsFrames()) {
        ForEachDocumentFrame([&](std::uint16_t n, const std::vector<std::int32_t>& w) {
            if (n != number) return true;
            widths = w;
            return false;
        });
        return widths;
    }
    const Handle resource = LoadResourceByType(kFrameWidthsType, static_cast<std::int16_t>(number * 256));
    const std::int32_t size = GetHandleSize(resource);
    if (resource == kNoHandle || size < 2 || !DerefHandle(resource)) return widths;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(resource);
    std::uint16_t count;
    std::memcpy(&count, bytes, 2);
    for (std::int32_t i = 0; i < count && 2 + 2 * (i + 1) <= size; ++i) {
        std::uint16_t w;
        std::memcpy(&w, bytes + 2 + 2 * i, 2);
        if (w > 0) widths.push_back(w);
    }
    return widths;
}

// The FRME data of an element set: the document's (read from its file when
// it is not in memory) or the program's resource.
Handle ElementSetData(std::int16_t setId) {
    if (!DocumentOwnsFrames()) return LoadResourceByType(kFrameElementsType, setId);
    const Handle table = CurrentDocument->lazyTables[kLazyFrameTables];
    const std::int32_t count = table ? GetHandleSize(table) / static_cast<std::int32_t>(sizeof(FrameTableEntry)) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        FrameTableEntry entry;
        std::memcpy(&entry, DerefHandleAs<const std::uint8_t>(table) + i * sizeof(FrameTableEntry), sizeof entry);
        if (static_cast<std::int16_t>(entry.frameId) != setId) continue;
        if (entry.handle == kNoHandle) {
            if (ReloadDocumentTable(kCacheFrames, i) != 0) return kNoHandle;
            std::memcpy(&entry, DerefHandleAs<const std::uint8_t>(CurrentDocument->lazyTables[kLazyFrameTables]) +
                                    i * sizeof(FrameTableEntry),
                        sizeof entry);
        }
        return entry.handle;
    }
    return kNoHandle;
}

// The width of the set a frame draws at for a wanted width.
std::int32_t ChooseWidth(const std::vector<std::int32_t>& widths, std::int32_t wanted) {
    const auto has = [&](std::int32_t w) { return std::find(widths.begin(), widths.end(), w) != widths.end(); };
    if (has(wanted)) return wanted;
    if (has(wanted * 2)) return wanted * 2;
    if (wanted % 2 == 0 && has(wanted / 2)) return wanted / 2;
    std::size_t found = 0;
    while (found + 1 < widths.size() && widths[found] < wanted) ++found;
    if (found == 0) return widths[0];
    const std::int32_t above = widths[found], below = widths[found - 1];
    return std::abs(above - wanted) <= std::abs(wanted - below) ? above : below;
}

// An element set loaded and checked; the resource stays loaded.
bool LoadElementSet(std::int16_t setId, FrameElement elements[8], std::int32_t* largest) {
    const Handle data = ElementSetData(setId);
    if (data == kNoHandle || !DerefHandle(data)) return false;
    const std::int32_t size = GetHandleSize(data);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(data);
    if (!ParseFrameElements(bytes, size, elements)) return false;
    if (largest) *largest = BigEndian16(bytes + 2);
    return true;
}

// Where drawing goes: whole device units (screen pixels, or eighths of a
// point in PostScript) from the frame rectangle's top-left corner.
class FramePainter {
public:
    FramePainter(const FixedRect& frame, bool postScript) : frame_(frame), postScript_(postScript) {
        ItemRectToView(frame, &view_);
    }
    // A rotated or skewed item: every piece goes through the item's
    // transform and the view scale.
    void Transform(const TransformRecord& transform) {
        transform_ = transform;
        transformed_ = true;
    }
    bool Transformed() const { return transformed_; }
    // A sample: black on a context, the frame rectangle in its pixels,
    // clipped to clip.
    FramePainter(sys::DeviceContext dc, const sys::DrawRect& frame, const sys::DrawRect& clip)
        : postScript_(false), dc_(dc), clip_(clip) {
        view_ = ShortRect{static_cast<std::int16_t>(frame.left), static_cast<std::int16_t>(frame.top),
                          static_cast<std::int16_t>(frame.right), static_cast<std::int16_t>(frame.bottom)};
    }
    std::int32_t Width() const {
        return postScript_ ? FixedRoundToInt(FixedMultiply(frame_.right - frame_.left, IntToFixed(8)))
                           : view_.right - view_.left;
    }
    std::int32_t Height() const {
        return postScript_ ? FixedRoundToInt(FixedMultiply(frame_.bottom - frame_.top, IntToFixed(8)))
                           : view_.bottom - view_.top;
    }
    // A rectangle in units, clipped to the frame.
    void Paint(double left, double top, double right, double bottom) {
        left = std::max(left, 0.0), top = std::max(top, 0.0);
        right = std::min(right, static_cast<double>(Width())), bottom = std::min(bottom, static_cast<double>(Height()));
        if (transformed_ && postScript_) {
            if (right <= left || bottom <= top) return;
            // Units from the frame's corner as points of the item, then
            // through its transform onto the view.
            const double perUnit = postScript_ ? 65536.0 / 8 : 65536.0 * 65536.0 / std::max(ItemViewScale(), 1);
            const auto at = [&](double v, double h) {
                const FixedPoint page = TransformPoint(frame_.top + static_cast<Fixed>(std::lround(v * perUnit)),
                                                       frame_.left + static_cast<Fixed>(std::lround(h * perUnit)), &transform_);
                return ScalePointToView(page.v, page.h);
            };
            for (const FixedPoint& p : {at(top, left), at(top, right), at(bottom, right), at(bottom, left)}) quads_.push_back(p);
            return;
        }
        if (postScript_) {
            if (right <= left || bottom <= top) return;
            const auto at = [&](double v, double h) {
                return ScalePointToView(frame_.top + static_cast<Fixed>(std::lround(v * 8192.0)),
                                        frame_.left + static_cast<Fixed>(std::lround(h * 8192.0)));
            };
            rects_.push_back(at(top, left));
            rects_.push_back(at(bottom, right));
            return;
        }
        const auto l = static_cast<std::int32_t>(std::lround(left)), t = static_cast<std::int32_t>(std::lround(top));
        const auto r = static_cast<std::int32_t>(std::lround(right)), b = static_cast<std::int32_t>(std::lround(bottom));
        if (r <= l || b <= t) return;
        // On screen the pieces gather in a mask of the frame rectangle,
        // painted as runs when the frame is done.
        const std::int32_t width = Width();
        if (mask_.empty()) mask_.assign(static_cast<std::size_t>(width) * std::max(Height(), 0), 0);
        for (std::int32_t y = t; y < b; ++y)
            std::fill(mask_.begin() + static_cast<std::ptrdiff_t>(y) * width + l,
                      mask_.begin() + static_cast<std::ptrdiff_t>(y) * width + r, 1);
    }
    // The screen mask as drawn so far, and one drawn before for the same frame.
    const std::vector<std::uint8_t>& Mask() const { return mask_; }
    void UseMask(const std::vector<std::uint8_t>& mask) { mask_ = mask; }
    void Finish() {
        if (transformed_ && postScript_) {
            FinishTransformed();
            return;
        }
        if (transformed_) {
            FinishTurnedMask();
            return;
        }
        if (postScript_ && !rects_.empty()) FillViewRectsPs(rects_.data(), static_cast<std::int32_t>(rects_.size() / 2));
        rects_.clear();
        if (mask_.empty()) return;
        const std::int32_t width = Width(), height = Height();
        // Runs of the rows, a run that goes on unchanged in the next row
        // growing downwards; then one region painted at once.
        std::vector<sys::DrawRect> rects, open, next;
        for (std::int32_t y = 0; y <= height; ++y) {
            next.clear();
            const std::uint8_t* row = y < height ? mask_.data() + static_cast<std::ptrdiff_t>(y) * width : nullptr;
            std::size_t o = 0;
            for (std::int32_t x = 0; row && x < width;) {
                const void* ink = std::memchr(row + x, 1, static_cast<std::size_t>(width - x));
                if (!ink) break;
                x = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(ink) - row);
                std::int32_t end = x + 1;
                while (end < width && row[end]) ++end;
                while (o < open.size() && open[o].left < x) rects.push_back(open[o++]);
                if (o < open.size() && open[o].left == x && open[o].right == end) {
                    next.push_back(open[o++]);
                    next.back().bottom = y + 1;
                } else {
                    next.push_back(sys::DrawRect{x, y, end, y + 1});
                }
                x = end;
            }
            while (o < open.size()) rects.push_back(open[o++]);
            open.swap(next);
        }
        for (sys::DrawRect& r : rects) {
            r.left += view_.left, r.right += view_.left, r.top += view_.top, r.bottom += view_.top;
            if (dc_) {
                const sys::DrawRect piece{std::max(r.left, clip_.left), std::max(r.top, clip_.top),
                                          std::min(r.right, clip_.right), std::min(r.bottom, clip_.bottom)};
                if (piece.right > piece.left && piece.bottom > piece.top)
                    sys::FillRectWithBrush(dc_, piece, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            }
        }
        if (!dc_ && !rects.empty()) {
            const sys::DrawObject region = sys::NewRegionFromRects(rects.data(), rects.size());
            if (region) {
                PaintRegion(region);
                sys::DeleteDrawingObject(region);
            }
        }
        mask_.clear();
    }

private:
    // Print: each piece a quadrilateral through the item's transform.
    void FinishTransformed() {
        const std::size_t n = quads_.size() / 4;
        for (std::size_t i = 0; i < n; ++i) FillViewPolygonPs(&quads_[4 * i], 4);
        quads_.clear();
    }

    // Screen: the mask of the design as the unturned frame has it, sampled
    // for every view pixel the turned frame covers (its centre mapped back
    // through the view scale and the item's transform), painted as runs.
    void FinishTurnedMask() {
        const std::int32_t width = Width(), height = Height();
        if (mask_.empty() || width <= 0 || height <= 0) return;
        const double s = FixedToDouble(std::max(ItemViewScale(), 1));
        // The item's transform as an affine map of points: page = A · item + t.
        const Fixed unit = IntToFixed(256);
        const FixedPoint o = TransformPoint(0, 0, &transform_), x = TransformPoint(0, unit, &transform_),
                         y = TransformPoint(unit, 0, &transform_);
        const double a = FixedToDouble(x.h - o.h) / 256, b = FixedToDouble(x.v - o.v) / 256;
        const double c = FixedToDouble(y.h - o.h) / 256, d = FixedToDouble(y.v - o.v) / 256;
        const double tx = FixedToDouble(o.h), ty = FixedToDouble(o.v), det = a * d - b * c;
        if (std::fabs(det) < 1e-9) return;
        const double L = FixedToDouble(frame_.left), T = FixedToDouble(frame_.top);
        // Mask pixel (mx, my) to view pixel, and back.
        const auto toView = [&](double mx, double my, double* X, double* Y) {
            const double h = L + mx / s, v = T + my / s;
            *X = s * (a * h + c * v + tx - 1) + 1;
            *Y = s * (b * h + d * v + ty - 1) + 1;
        };
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const auto& [mx, my] : {std::pair<double, double>{0, 0}, {double(width), 0}, {0, double(height)},
                                     {double(width), double(height)}}) {
            double X, Y;
            toView(mx, my, &X, &Y);
            left = std::min(left, X), right = std::max(right, X), top = std::min(top, Y), bottom = std::max(bottom, Y);
        }
        std::vector<sys::DrawRect> rects;
        const auto x0 = static_cast<std::int32_t>(std::floor(left)), x1 = static_cast<std::int32_t>(std::ceil(right));
        const auto y0 = static_cast<std::int32_t>(std::floor(top)), y1 = static_cast<std::int32_t>(std::ceil(bottom));
        for (std::int32_t Y = y0; Y < y1; ++Y) {
            std::int32_t runStart = -1;
            for (std::int32_t X = x0; X <= x1; ++X) {
                bool ink = false;
                if (X < x1) {
                    // The view pixel's centre as a point of the page, then of the item.
                    const double ph = (X + 0.5 - 1) / s + 1 - tx, pv = (Y + 0.5 - 1) / s + 1 - ty;
                    const double h = (d * ph - c * pv) / det, v = (-b * ph + a * pv) / det;
                    const auto mx = static_cast<std::int32_t>(std::floor((h - L) * s));
                    const auto my = static_cast<std::int32_t>(std::floor((v - T) * s));
                    ink = mx >= 0 && my >= 0 && mx < width && my < height &&
                          mask_[static_cast<std::size_t>(my) * width + mx];
                }
                if (ink && runStart < 0) runStart = X;
                if (!ink && runStart >= 0) {
                    rects.push_back(sys::DrawRect{runStart, Y, X, Y + 1});
                    runStart = -1;
                }
            }
        }
        if (!rects.empty()) {
            const sys::DrawObject region = sys::NewRegionFromRects(rects.data(), rects.size());
            if (region) {
                PaintRegion(region);
                sys::DeleteDrawingObject(region);
            }
        }
        mask_.clear();
    }

    FixedRect frame_;
    TransformRecord transform_{};
    bool transformed_ = false;
    std::vector<FixedPoint> quads_;  // four view corners a piece
    ShortRect view_{};
    bool postScript_;
    std::vector<std::uint8_t> mask_;  // screen: the frame's pixels, row by row
    sys::DeviceContext dc_ = 0;
    sys::DrawRect clip_{};
    std::vector<FixedPoint> rects_;  // pairs of corners
};

// The source rectangle of an element mapped onto a destination rectangle:
// each run of ink of a source row becomes one rectangle.
void DrawPiece(FramePainter& painter, const FrameElement& e, std::int32_t sx0, std::int32_t sy0, std::int32_t sx1,
               std::int32_t sy1, double dx0, double dy0, double dx1, double dy1) {
    sx0 = std::clamp(sx0, 0, e.width), sx1 = std::clamp(sx1, 0, e.width);
    sy0 = std::clamp(sy0, 0, e.height), sy1 = std::clamp(sy1, 0, e.height);
    if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0) return;
    const double fx = (dx1 - dx0) / (sx1 - sx0), fy = (dy1 - dy0) / (sy1 - sy0);
    for (std::int32_t y = sy0; y < sy1; ++y) {
        const double top = dy0 + (y - sy0) * fy, bottom = top + fy;
        const std::uint8_t* bytes = e.rows + static_cast<std::ptrdiff_t>(y) * e.rowBytes;
        for (std::int32_t x = sx0; x < sx1;) {
            if (x % 8 == 0 && bytes[x / 8] == 0) {
                x += 8;
                continue;
            }
            if (!e.Ink(x, y)) {
                ++x;
                continue;
            }
            std::int32_t end = x + 1;
            while (end < sx1 && e.Ink(end, y)) ++end;
            painter.Paint(dx0 + (x - sx0) * fx, top, dx0 + (end - sx0) * fx, bottom);
            x = end;
        }
    }
}

// The plain frame: its outer band in the current colour, the inner share of
// the width in the second colour.
void DrawPlainFrame(ItemRecord* item, std::int32_t w, Fixed share, std::uint16_t secondColor, Fixed secondShade,
                    bool postScript) {
    const std::int32_t inner = share > 0 ? FixedRoundToInt(FixedMultiply(IntToFixed(w), std::min(share, kFixedOne))) : 0;
    if (inner <= 0) {
        if (postScript) {
            FillItemFrameRingPs(item);
        } else {
            PaintItemFrameRing(item);
        }
        return;
    }
    if (item->shape != kShapeRectangle) {
        // Other shapes: the outer part as a ring of the outline, the inner
        // part the ring between the outline inset by the outer part and by
        // the whole width.
        if (postScript) {
            const Fixed split =
                static_cast<Fixed>(std::int64_t{item->frameWidth} * (w - inner) / std::max<std::int32_t>(w, 1));
            FillItemFrameBandPs(item, 0, split);
            SetOutputItemColor(secondColor, secondShade);
            FillItemFrameBandPs(item, split, item->frameWidth);
            return;
        }
        PaintItemFrameRing(item);
        const auto outline = [&](std::int32_t pixels) {
            const Fixed inset = IntToFixed(pixels);
            Handle path = MakeItemOutlinePath(item, inset, kOutlineInView,
                                              ComputeCurveSegmentCount(item, FixedDivide(inset, std::max(ItemViewScale(), 1))),
                                              false);
            const sys::DrawObject region = path ? CreatePathRegion(path, nullptr, false) : 0;
            DisposeHandleAndClear(&path);
            return region;
        };
        const sys::DrawObject from = outline(w - inner), to = outline(w);
        if (from && to && sys::CombineRegions(from, from, to, sys::kCombineDiff) != 0) {
            SetItemDrawingColor(secondColor, secondShade);
            PaintRegion(from);
        }
        for (sys::DrawObject r : {from, to})
            if (r) sys::DeleteDrawingObject(r);
        return;
    }
    FixedRect frame{};
    GetItemShapeRect(item, &frame, false);
    FramePainter painter(frame, postScript);
    const auto ring = [&](double from, double to) {
        const double width = painter.Width(), height = painter.Height();
        painter.Paint(from, from, width - from, to);
        painter.Paint(from, height - to, width - from, height - from);
        painter.Paint(from, to, to, height - to);
        painter.Paint(width - to, to, width - from, height - to);
    };
    ring(0, w - inner);
    painter.Finish();
    if (postScript) SetOutputItemColor(secondColor, secondShade);
    else SetItemDrawingColor(secondColor, secondShade);
    ring(w - inner, w);
    painter.Finish();
}

struct TwoTone {
    Fixed share = 0;
    std::uint16_t color = 0;
    Fixed shade = 0;
};

TwoTone ReadTwoTone(ItemRecord* item) {
    TwoTone t;
    std::uint8_t data[12] = {};
    if (ReadTaggedData(TaggedItem(item), kTaggedItem, kTagTwoTone, data, sizeof data) < 12) return t;
    std::memcpy(&t.share, data, 4);
    std::memcpy(&t.color, data + 4, 2);
    std::memcpy(&t.shade, data + 8, 4);
    t.share = std::clamp<Fixed>(t.share, 0, kFixedOne);
    return t;
}

// The corners and tiles of a set (of width n) drawn w units wide.
void DrawElementSet(FramePainter& painter, const FrameElement e[8], std::int32_t n, std::int32_t w, bool finish = true) {
    const double right = painter.Width(), bottom = painter.Height(), W = w;
    std::int32_t ew[8], eh[8];
    for (int c : {0, 2, 4, 6}) {
        ew[c] = (e[c].width * w + n / 2) / n;
        eh[c] = (e[c].height * w + n / 2) / n;
    }
    // Corners: the outer band of N picture pixels only, in three pieces.
    const auto corner = [&](int c, bool atRight, bool atBottom) {
        const FrameElement& p = e[c];
        const std::int32_t sx = atRight ? p.width - n : 0, sy = atBottom ? p.height - n : 0;
        const double x = atRight ? right - W : 0, y = atBottom ? bottom - W : 0;
        DrawPiece(painter, p, sx, sy, sx + n, sy + n, x, y, x + W, y + W);
        // The arm along the horizontal side.
        if (atRight) DrawPiece(painter, p, 0, sy, p.width - n, sy + n, right - ew[c], y, right - W, y + W);
        else DrawPiece(painter, p, n, sy, p.width, sy + n, W, y, ew[c], y + W);
        // The arm along the vertical side.
        if (atBottom) DrawPiece(painter, p, sx, 0, sx + n, p.height - n, x, bottom - eh[c], x + W, bottom - W);
        else DrawPiece(painter, p, sx, n, sx + n, p.height, x, W, x + W, eh[c]);
    };
    corner(0, false, false);
    corner(2, true, false);
    corner(4, true, true);
    corner(6, false, true);
    // Sides: whole tiles between the corners, as many as fit best.
    const auto side = [&](const FrameElement& t, bool horizontal, double from, double to, double across) {
        const double length = to - from;
        if (length <= 0) return;
        const std::int32_t tile = horizontal ? t.width * w / std::max(t.height, 1) : t.height * w / std::max(t.width, 1);
        if (tile <= 0) return;
        const std::int32_t count = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(length / tile)));
        const double step = length / count;
        for (std::int32_t k = 0; k < count; ++k) {
            const double a = from + k * step, b = a + step;
            if (horizontal) DrawPiece(painter, t, 0, 0, t.width, t.height, a, across, b, across + W);
            else DrawPiece(painter, t, 0, 0, t.width, t.height, across, a, across + W, b);
        }
    };
    side(e[1], true, ew[0], right - ew[2], 0);
    side(e[3], false, eh[2], bottom - eh[4], right - W);
    side(e[5], true, ew[6], right - ew[4], bottom - W);
    side(e[7], false, eh[0], bottom - eh[6], 0);
    if (finish) painter.Finish();
}

// In print the gap band goes under a bitmap frame's design in the gap
// colour: from the frame's outer edge moved out by the outer gap trap, as
// wide as the frame and both gap traps; a gap part that overprints counts
// as minus half the frame width, and with both overprinting there is none.
void PrintBitmapFrameGapBand(ItemRecord* item) {
    if (item->lineFlags & kGapColorNone) return;
    std::uint16_t outerOverprint = 0, innerOverprint = 0;
    Fixed outer = ComputeItemTrap(item, kTrapPartGapOutside, 0, &outerOverprint);
    Fixed inner = ComputeItemTrap(item, kTrapPartGapInside, 0, &innerOverprint);
    if (outerOverprint && innerOverprint) return;
    const Fixed half = item->frameWidth / 2;
    if (outerOverprint) outer = -half;
    if (innerOverprint) inner = -half;
    const std::int64_t width = std::int64_t{item->frameWidth} + outer + inner;
    if (width <= 0) return;
    FixedRect frame{};
    GetItemShapeRect(item, &frame, false);
    const Fixed top = frame.top - outer, left = frame.left - outer, bottom = frame.bottom + outer,
                right = frame.right + outer;
    const Fixed band = static_cast<Fixed>(std::min<std::int64_t>(width, std::min(bottom - top, right - left) / 2));
    const FixedRect strips[4] = {{top, left, top + band, right},
                                 {bottom - band, left, bottom, right},
                                 {top + band, left, bottom - band, left + band},
                                 {top + band, right - band, bottom - band, right}};
    const bool transformed = IsItemTransformed(item);
    const TransformRecord transform = transformed ? *GetItemTransform(item) : TransformRecord{};
    SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
    for (const FixedRect& r : strips) {
        if (r.bottom <= r.top || r.right <= r.left) continue;
        FixedPoint corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
        for (FixedPoint& p : corners) {
            if (transformed) p = TransformPoint(p.v, p.h, &transform);
            p = ScalePointToView(p.v, p.h);
        }
        FillViewPolygonPs(corners, 4);
    }
    SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
}

bool DrawBitmapElements(ItemRecord* item, std::uint16_t number, std::int32_t w, bool postScript) {
    // The set chosen for the width in device pixels: on screen w itself, in
    // print the eighths of a point at the printer's resolution.
    std::int16_t setId = 0;
    std::int32_t wanted = w;
    if (postScript) {
        const PrintSettingsRecord* settings = PrintSettings();
        const std::int32_t dpi = settings && settings->resolution > 0 ? settings->resolution : 72;
        wanted = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{dpi} * w / 72 / 8));
    }
    if (!GetBitmapFrameElement(number, wanted, nullptr, &setId)) return false;
    FrameElement e[8];
    if (!LoadElementSet(setId, e, nullptr)) return false;
    if (CurrentDocument) {
        if (postScript) PrintBitmapFrameGapBand(item);
        // A frame colour that overprints on this plate leaves the design
        // out: what lies under the frame shows through it.
        std::uint16_t overprint = 0;
        ComputeItemTrap(item, kTrapPartFrameMiddle, 0, &overprint);
        if (overprint) return true;
    }
    FixedRect frame{};
    GetItemShapeRect(item, &frame, false);
    FramePainter painter(frame, postScript);
    if (IsItemTransformed(item)) {
        const TransformRecord transform = *GetItemTransform(item);
        painter.Transform(transform);
    }
    if (postScript || painter.Transformed()) {
        DrawElementSet(painter, e, setId & 0xFF, w);
        return true;
    }
    // Frames of one size look alike: their masks are kept for the next paint.
    struct Drawn {
        std::int16_t setId;
        std::int32_t w, width, height;
        std::vector<std::uint8_t> mask;
    };
    static std::vector<Drawn> kept;
    constexpr std::size_t kMostKept = 16;
    const std::int32_t width = painter.Width(), height = painter.Height();
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Drawn& d) {
        return d.setId == setId && d.w == w && d.width == width && d.height == height;
    });
    if (found != kept.end()) {
        painter.UseMask(found->mask);
        std::rotate(kept.begin(), found, found + 1);  // the latest first
    } else {
        DrawElementSet(painter, e, setId & 0xFF, w, false);
        if (kept.size() >= kMostKept) kept.pop_back();
        kept.insert(kept.begin(), Drawn{setId, w, width, height, painter.Mask()});
    }
    painter.Finish();
    return true;
}

}  // namespace

std::string GetBitmapFrameName(std::uint16_t number) {
    for (const NamedFrame& f : kFrameNames)
        if (f.number == number)
            if (std::string name = GetIndexedString(kFrameNamesList, f.index); !name.empty()) return name;
    std::string text = GetIndexedString(kFrameNamesList, kOtherFrameName);
    if (text.empty()) text = "(Bitmap Frame #^)";
    if (const std::size_t at = text.find('^'); at != std::string::npos) text.replace(at, 1, std::to_string(number));
    return text;
}

std::vector<std::uint16_t> ListBitmapFrames() {
    std::vector<std::uint16_t> numbers;
    if (DocumentOwnsFrames()) {
        ForEachDocumentFrame([&](std::uint16_t n, const std::vector<std::int32_t>&) {
            if (n >= 1 && n <= kLastBitmapFrame && std::find(numbers.begin(), numbers.end(), n) == numbers.end())
                numbers.push_back(n);
            return true;
        });
        return numbers;
    }
    const std::int16_t count = CountResourcesOfType(kFrameWidthsType);
    for (std::int16_t i = 1; i <= count; ++i) {
        const Handle h = GetNthResource(kFrameWidthsType, i);
        std::int16_t id = 0;
        FourCharCode type = 0;
        if (h == kNoHandle) continue;
        GetResourceInfo(h, &id, &type, nullptr);
        const auto number = static_cast<std::uint16_t>(id / 256);
        if (id % 256 == 0 && number >= 1 && number <= kLastBitmapFrame &&
            std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    return numbers;
}

bool ParseFrameElements(const std::uint8_t* data, std::int32_t size, FrameElement out[8]) {
    if (!data || size < kElementHeader || BigEndian16(data) != 1) return false;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t offset = 2 * BigEndian16(data + 8 + 2 * i);
        if (offset < kElementHeader || offset + 4 > size) return false;
        FrameElement& e = out[i];
        e.width = BigEndian16(data + offset);
        e.height = BigEndian16(data + offset + 2);
        e.rowBytes = (e.width + 15) / 16 * 2;
        if (e.width <= 0 || e.height <= 0) return false;
        if (offset + 4 + static_cast<std::int64_t>(e.height) * e.rowBytes > size) return false;
        e.rows = data + offset + 4;
    }
    return true;
}

bool GetBitmapFrameElement(std::uint16_t number, std::int32_t width, std::int32_t* largestElementSize,
                           std::int16_t* elementSetId) {
    const std::vector<std::int32_t> widths = FrameWidths(number);
    if (widths.empty()) return false;
    const std::int32_t chosen = ChooseWidth(widths, std::max(width, 1));
    if (chosen <= 0 || chosen > 255) return false;
    const auto setId = static_cast<std::int16_t>(number * 256 + chosen);
    FrameElement elements[8];
    std::int32_t largest = 0;
    if (!LoadElementSet(setId, elements, &largest)) return false;
    if (largestElementSize) *largestElementSize = largest;
    if (elementSetId) *elementSetId = setId;
    return true;
}

void DrawBitmapFrame(ItemRecord* item) {
    if (!item) return;
    const bool postScript = PrintDeviceKind() == kOutputPostScript;
    const std::int32_t w = postScript ? FixedRoundToInt(FixedMultiply(item->frameWidth, IntToFixed(8)))
                                      : FixedRoundToInt(FixedMultiply(item->frameWidth, ItemViewScale()));
    if (w <= 0) return;
    const auto setColor = [&](std::uint16_t color, Fixed shade) {
        if (postScript) SetOutputItemColor(color, shade);
        else SetItemDrawingColor(color, shade);
    };
    setColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    std::uint16_t n = item->frameStyle;
    if (item->shape != kShapeRectangle && n < kPlainFrame) n = kPlainFrame;
    // Printing without pictures (Rough output: both picture output bits
    // clear) leaves bitmap frames out as 129.
    const std::int16_t mode = GetOutputMode();
    if (n < kPlainFrame && (mode > 0 || mode == kOutputSystemPrinting))
        if (const PrintSettingsRecord* settings = PrintSettings(); settings && (settings->jobFlags & kJobOutputMask) == 0)
            n = kFrameWithoutPictures;
    // W counts pixels on screen and eighths of a point in print.
    const bool wide = w >= kSmallestBitmapWidth;
    if (n < kPlainFrame && wide && DrawBitmapElements(item, n, w, postScript)) {
        ResetItemDrawingColor();
        return;
    }
    TwoTone twoTone;
    // A module-drawn frame is offered to the modules with the item's data;
    // nobody drawing it, the frame is plain.
    Handle moduleData = GetTaggedData(TaggedItem(item), kTaggedItem, kTagModuleFrameData);
    const bool moduleApplies = ModuleFrameDataApplies(item, moduleData);
    const auto offer = [&](std::int16_t callback) {
        ModuleFrameCallbackRecord record{};
        record.item = item;
        record.number = n;
        record.frameData = moduleData;
        DispatchModuleCallback(kTargetEveryone, callback, &record);
        return record.answer != 0;
    };
    bool drawn = false;
    if (n == kModuleDrawnFrame) {
        drawn = moduleApplies && offer(kCallbackDrawModuleFrame);
        if (!drawn) n = kPlainFrame;
    }
    if (!drawn && moduleApplies) {
        drawn = offer(kCallbackDrawModuleFrameLate);
        if (!drawn) n = kPlainFrame;
    }
    if (moduleData != kNoHandle) FreeHandle(moduleData);
    if (drawn) {
        ResetItemDrawingColor();
        return;
    }
    if (n == kTwoToneFrame) {
        twoTone = ReadTwoTone(item);
        n = kPlainFrame;
    }
    if (n <= kPlainFrame || !wide)
        DrawPlainFrame(item, w, twoTone.share, twoTone.color, twoTone.shade,
                       postScript);
    ResetItemDrawingColor();
}

bool IsFrameComplex(const ItemRecord* item) {
    if (!item || item->frameWidth == 0) return false;
    DashStyleRecord style{};
    if (item->frameKind == 0) GetItemStyleRecord(item, &style);
    else GetDashStyle(kSolidDashStyleId, &style, kNoHandle);
    if (item->lineFlags & kLineColorNone) return true;
    if ((item->lineFlags & kGapColorNone) && !(item->frameKind == 0 && style.count < 2)) return true;
    return item->frameKind == 0 && !ShapeInMask(item->shape, kLineShapeMask) && style.miterStyle != kMiterJoin;
}

bool ModuleFrameDataApplies(const ItemRecord* item, Handle data) {
    if (!item || data == kNoHandle || !DerefHandle(data)) return false;
    std::uint16_t scope = 0;
    if (GetHandleSize(data) >= 8) std::memcpy(&scope, DerefHandleAs<const std::uint8_t>(data) + 6, 2);
    return scope == kModuleFrameOnAnyItem || (item->kind != kItemGroup && item->shape == kShapeRectangle);
}

bool DrawModuleFrameCell(sys::DeviceContext dc, std::uint16_t number, const sys::DrawRect& cell, bool selected,
                         bool focused) {
    const std::int32_t owner = FindModuleFrameOwner(number);
    if (owner == -1 || !dc) return false;
    ModuleFrameCellCallbackRecord record{};
    record.number = number;
    record.state = static_cast<std::uint16_t>((selected ? kModuleCellSelected : 0) | (focused ? kModuleCellFocused : 0));
    record.dc = dc;
    record.cell = cell;
    CallModuleByCreator(static_cast<std::uint32_t>(owner), kCallbackDrawModuleFrameCell, &record);
    return record.answer != 0;
}

std::vector<std::uint16_t> ListModuleFrames() {
    std::vector<std::uint16_t> numbers;
    Handle data = GetTaggedData(0, kTaggedDocument, kTagModuleFrames);
    if (data == kNoHandle) return numbers;
    const std::int32_t count = GetHandleSize(data) / 8;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t number;
        std::memcpy(&number, DerefHandleAs<std::uint8_t>(data) + 8 * i + 4, 2);
        numbers.push_back(number);
    }
    FreeHandle(data);
    return numbers;
}

bool AddModuleFrame(std::int32_t owner) {
    Handle data = GetTaggedData(0, kTaggedDocument, kTagModuleFrames);
    if (data == kNoHandle) data = AllocateHandle(0);
    if (data == kNoHandle) return false;
    const std::int32_t count = GetHandleSize(data) / 8;
    const std::vector<std::uint16_t> used = ListModuleFrames();
    std::int32_t number = count;
    while (number > 0 && std::find(used.begin(), used.end(), number) != used.end()) --number;
    if (std::find(used.begin(), used.end(), number) != used.end()) {
        FreeHandle(data);
        return false;
    }
    bool stored = ResizeHandle(data, (count + 1) * 8);
    if (stored) {
        std::uint8_t* entry = DerefHandleAs<std::uint8_t>(data) + 8 * count;
        std::memset(entry, 0, 8);
        std::memcpy(entry, &owner, 4);
        const auto value = static_cast<std::uint16_t>(number);
        std::memcpy(entry + 4, &value, 2);
        stored = SetTaggedData(0, kTaggedDocument, kTagModuleFrames, data) == kTaggedDone;
    }
    FreeHandle(data);
    return stored;
}

bool RemoveModuleFrame(std::uint16_t number) {
    Handle data = GetTaggedData(0, kTaggedDocument, kTagModuleFrames);
    if (data == kNoHandle) return false;
    const std::int32_t count = GetHandleSize(data) / 8;
    bool removed = false;
    for (std::int32_t i = 0; i < count && !removed; ++i) {
        std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(data);
        std::uint16_t at;
        std::memcpy(&at, bytes + 8 * i + 4, 2);
        if (at != number) continue;
        std::memmove(bytes + 8 * i, bytes + 8 * (i + 1), static_cast<std::size_t>(8 * (count - i - 1)));
        ResizeHandle(data, (count - 1) * 8);
        removed = true;
    }
    if (removed) SetTaggedData(0, kTaggedDocument, kTagModuleFrames, count > 1 ? data : kNoHandle);
    FreeHandle(data);
    return removed;
}

std::int32_t FindModuleFrameOwner(std::uint16_t number) {
    Handle data = GetTaggedData(0, kTaggedDocument, kTagModuleFrames);
    if (data == kNoHandle) return -1;
    const std::int32_t count = GetHandleSize(data) / 8;
    std::int32_t owner = -1;
    for (std::int32_t i = 0; i < count && owner == -1; ++i) {
        std::uint16_t at;
        std::memcpy(&at, DerefHandleAs<std::uint8_t>(data) + 8 * i + 4, 2);
        if (at == number) std::memcpy(&owner, DerefHandleAs<std::uint8_t>(data) + 8 * i, 4);
    }
    FreeHandle(data);
    return owner;
}

void DrawElementSetSample(sys::DeviceContext dc, const FrameElement elements[8], std::int32_t setWidth,
                          std::int32_t width, const sys::DrawRect& area) {
    if (!dc || setWidth <= 0 || width <= 0) return;
    const sys::DrawRect frame{area.left, area.top, area.right, area.top + 2 * (area.bottom - area.top)};
    FramePainter painter(dc, frame, area);
    DrawElementSet(painter, elements, setWidth, width);
}

bool DrawBitmapFrameSample(sys::DeviceContext dc, std::uint16_t number, const sys::DrawRect& area) {
    constexpr std::int32_t kSampleWidth = 12;  // points, a pixel each
    std::int16_t setId = 0;
    if (!dc || !GetBitmapFrameElement(number, kSampleWidth, nullptr, &setId)) return false;
    FrameElement e[8];
    if (!LoadElementSet(setId, e, nullptr)) return false;
    const std::int32_t n = setId & 0xFF;
    DrawElementSetSample(dc, e, n, n < 13 ? n : kSampleWidth, area);
    return true;
}

void InstallBitmapFrameDrawing() { GetItemGeometryHooks().drawBitmapFrame = DrawBitmapFrame; }
