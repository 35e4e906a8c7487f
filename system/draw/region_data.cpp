// Banded region arithmetic and scan conversion.
#include "system/draw/region_data.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace sys::draw {

RegionData RegionData::FromRect(const DrawRect& r) {
    RegionData d;
    if (!r.IsEmpty()) {
        const int32_t xs[2] = {r.left, r.right};
        d.AppendBand(r.top, r.bottom, xs, 2);
    }
    return d;
}

void RegionData::AppendBand(int32_t top, int32_t bottom, const int32_t* xs, size_t count) {
    if (count == 0 || bottom <= top) return;
    Changed();
    if (!rows_.empty()) {
        Row& last = rows_.back();
        if (last.bottom == top && last.count == count && std::equal(xs, xs + count, xs_.data() + last.first)) {
            last.bottom = bottom;
            return;
        }
    }
    rows_.push_back(Row{top, bottom, uint32_t(xs_.size()), uint32_t(count)});
    xs_.insert(xs_.end(), xs, xs + count);
}

void RegionData::AppendBands(const RegionData& src, size_t from, size_t to) {
    if (from >= to) return;
    const Row& first = src.rows_[from];
    AppendBand(first.top, first.bottom, src.xs_.data() + first.first, first.count);
    if (from + 1 >= to) return;
    Changed();
    const uint32_t start = src.rows_[from + 1].first;
    const uint32_t end = src.rows_[to - 1].first + src.rows_[to - 1].count;
    const int64_t shift = int64_t(xs_.size()) - int64_t(start);
    for (size_t k = from + 1; k < to; ++k) {
        Row r = src.rows_[k];
        r.first = uint32_t(int64_t(r.first) + shift);
        rows_.push_back(r);
    }
    xs_.insert(xs_.end(), src.xs_.begin() + start, src.xs_.begin() + end);
}

void RegionData::Measure() const {
    measured_ = true;
    bounds_ = {};
    rectCount_ = 0;
    if (rows_.empty()) return;
    DrawRect b{INT32_MAX, rows_.front().top, INT32_MIN, rows_.back().bottom};
    size_t n = 0;
    for (const Row& r : rows_) {
        b.left = std::min(b.left, xs_[r.first]);
        b.right = std::max(b.right, xs_[r.first + r.count - 1]);
        n += r.count / 2;
    }
    bounds_ = b;
    rectCount_ = n;
}

DrawRect RegionData::Bounds() const {
    if (!measured_) Measure();
    return bounds_;
}

int RegionData::KindCode() const {
    if (rows_.empty()) return kRegionNull;
    // Two bands of a span or more each are two rectangles at least: the
    // answer needs no count of them all, which would walk the region again
    // after every change.
    if (!measured_ && rows_.size() >= 2 && rows_[0].count >= 2 && rows_[1].count >= 2) return kRegionComplex;
    return RectCount() == 1 ? kRegionSimple : kRegionComplex;
}

size_t RegionData::RectCount() const {
    if (!measured_) Measure();
    return rectCount_;
}

std::vector<DrawRect> RegionData::Rects() const {
    std::vector<DrawRect> out;
    out.reserve(RectCount());
    for (const auto& band : bands)
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
            out.push_back(DrawRect{band.xs[i], band.top, band.xs[i + 1], band.bottom});
    return out;
}

void RegionData::Offset(int32_t dx, int32_t dy) {
    if (measured_ && !rows_.empty()) bounds_ = {bounds_.left + dx, bounds_.top + dy, bounds_.right + dx, bounds_.bottom + dy};
    if (dy != 0)
        for (Row& r : rows_) {
            r.top += dy;
            r.bottom += dy;
        }
    if (dx == 0) return;
    // Eight edges at a time, which the compiler turns into vector adds.
    int32_t* p = xs_.data();
    const size_t n = xs_.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        int32_t v[8];
        std::memcpy(v, p + i, sizeof v);
        for (int32_t& x : v) x += dx;
        std::memcpy(p + i, v, sizeof v);
    }
    for (; i < n; ++i) p[i] += dx;
}

bool RegionData::Contains(int32_t x, int32_t y) const {
    auto it = std::upper_bound(rows_.begin(), rows_.end(), y, [](int32_t v, const Row& r) { return v < r.bottom; });
    if (it == rows_.end() || y < it->top) return false;
    const int32_t* xs = xs_.data() + it->first;
    for (size_t i = 0; i + 1 < it->count; i += 2)
        if (x >= xs[i] && x < xs[i + 1]) return true;
    return false;
}

bool RegionData::Intersects(const DrawRect& r) const {
    if (r.IsEmpty()) return false;
    for (const auto& band : bands) {
        if (band.bottom <= r.top) continue;
        if (band.top >= r.bottom) break;
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
            if (band.xs[i] < r.right && band.xs[i + 1] > r.left) return true;
    }
    return false;
}

namespace {

bool Keep(int mode, bool a, bool b) {
    switch (mode) {
        case kCombineAnd: return a && b;
        case kCombineOr: return a || b;
        case kCombineXor: return a != b;
        case kCombineDiff: return a && !b;
        default: return a;
    }
}

// Combines the span lists of one band.
void CombineSpans(std::span<const int32_t> sa, std::span<const int32_t> sb, int mode, std::vector<int32_t>& out) {
    out.clear();
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    while (i < sa.size() || j < sb.size()) {
        int32_t x;
        if (j >= sb.size() || (i < sa.size() && sa[i] <= sb[j])) x = sa[i];
        else x = sb[j];
        while (i < sa.size() && sa[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < sb.size() && sb[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool keep = Keep(mode, inA, inB);
        if (keep != inOut) {
            if (keep) out.push_back(x);
            else if (!out.empty() && out.back() == x) out.pop_back();
            else out.push_back(x);
            inOut = keep;
        }
    }
}

void AppendBand(RegionData& d, int32_t top, int32_t bottom, const std::vector<int32_t>& xs) {
    d.AppendBand(top, bottom, xs.data(), xs.size());
}

bool IsOneRect(const RegionData& r) { return r.bands.size() == 1 && r.bands[0].xs.size() == 2; }

// The intersection of two regions, one of them a single rectangle: each
// band of the other cut to the rectangle's rows and combined with its one
// span, as the general combination does band by band. A region inside the
// rectangle is its own intersection.
void IntersectWithRectInto(const RegionData& a, const RegionData& b, bool rectFirst, RegionData& out) {
    const RegionData& other = rectFirst ? b : a;
    const RegionBand rect = rectFirst ? a.bands[0] : b.bands[0];
    const DrawRect ob = other.Bounds();
    if (ob.left >= rect.xs[0] && ob.right <= rect.xs[1] && ob.top >= rect.top && ob.bottom <= rect.bottom) {
        out = other;
        return;
    }
    out.SetRect(DrawRect{});
    thread_local std::vector<int32_t> spans;
    // From the first band that ends below the rectangle's top.
    const auto bands = other.bands;
    size_t lo = 0, hi = bands.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (bands[mid].bottom <= rect.top) lo = mid + 1;
        else hi = mid;
    }
    for (size_t k = lo; k < bands.size(); ++k) {
        const RegionBand band = bands[k];
        if (band.top >= rect.bottom) break;
        const int32_t top = std::max(band.top, rect.top), bottom = std::min(band.bottom, rect.bottom);
        IntersectSpanLists(rect.xs, band.xs, spans);
        AppendBand(out, top, bottom, spans);
    }
}

RegionData IntersectWithRect(const RegionData& a, const RegionData& b, bool rectFirst) {
    RegionData out;
    IntersectWithRectInto(a, b, rectFirst, out);
    return out;
}

}  // namespace

void IntersectSpanLists(std::span<const int32_t> a, std::span<const int32_t> b, std::vector<int32_t>& out) {
    // Both lists in normal form: the overlaps of their spans, in order, are
    // the intersection in normal form too.
    out.clear();
    size_t i = 0, j = 0;
    while (i + 1 < a.size() && j + 1 < b.size()) {
        const int32_t lo = std::max(a[i], b[j]), hi = std::min(a[i + 1], b[j + 1]);
        if (lo < hi) {
            out.push_back(lo);
            out.push_back(hi);
        }
        if (a[i + 1] < b[j + 1]) i += 2;
        else j += 2;
    }
}

void RegionData::SubtractRect(const DrawRect& r) {
    if (rows_.empty() || r.IsEmpty()) return;
    // The bands the rectangle's rows cross, [i0, i1): the first found by
    // halving, for the bands are in order.
    const size_t i0 = size_t(std::partition_point(rows_.begin(), rows_.end(), [&](const Row& row) {
                                 return row.bottom <= r.top;
                             }) - rows_.begin());
    size_t i1 = i0;
    while (i1 < rows_.size() && rows_[i1].top < r.bottom) ++i1;
    if (i0 == i1) return;
    // Those bands made anew, with one band more on either side, which the
    // new ones may join.
    const size_t from = i0 > 0 ? i0 - 1 : i0, to = i1 < rows_.size() ? i1 + 1 : i1;
    thread_local RegionData mid;  // kept from call to call, with their storage
    thread_local std::vector<int32_t> spans;
    mid.rows_.clear();
    mid.xs_.clear();
    mid.Changed();
    for (size_t k = from; k < to; ++k) {
        const Row& band = rows_[k];
        const int32_t* xs = xs_.data() + band.first;
        if (k < i0 || k >= i1) {
            mid.AppendBand(band.top, band.bottom, xs, band.count);
            continue;
        }
        const int32_t top = std::max(band.top, r.top), bottom = std::min(band.bottom, r.bottom);
        mid.AppendBand(band.top, top, xs, band.count);
        // The spans less [left, right): both lists in normal form, the
        // pieces left over are too.
        spans.clear();
        for (uint32_t i = 0; i + 1 < band.count; i += 2) {
            const int32_t a = xs[i], b = xs[i + 1];
            if (b <= r.left || a >= r.right) {
                spans.push_back(a);
                spans.push_back(b);
                continue;
            }
            if (a < r.left) {
                spans.push_back(a);
                spans.push_back(r.left);
            }
            if (b > r.right) {
                spans.push_back(r.right);
                spans.push_back(b);
            }
        }
        mid.AppendBand(top, bottom, spans.data(), spans.size());
        mid.AppendBand(bottom, band.bottom, xs, band.count);
    }
    // The rectangles the old bands held, for the count kept below.
    size_t oldRects = 0, newRects = 0;
    for (size_t k = from; k < to; ++k) oldRects += rows_[k].count / 2;
    for (const Row& row : mid.rows_) newRects += row.count / 2;
    const bool wasMeasured = measured_;
    const DrawRect oldBounds = bounds_;
    const size_t oldCount = rectCount_;
    // Put them in the place of the old ones.
    const uint32_t start = rows_[from].first;
    const uint32_t end = rows_[to - 1].first + rows_[to - 1].count;
    const int64_t delta = int64_t(mid.xs_.size()) - int64_t(end - start);
    xs_.erase(xs_.begin() + start, xs_.begin() + end);
    xs_.insert(xs_.begin() + start, mid.xs_.begin(), mid.xs_.end());
    for (Row& row : mid.rows_) row.first += start;
    rows_.erase(rows_.begin() + std::ptrdiff_t(from), rows_.begin() + std::ptrdiff_t(to));
    rows_.insert(rows_.begin() + std::ptrdiff_t(from), mid.rows_.begin(), mid.rows_.end());
    for (size_t k = from + mid.rows_.size(); k < rows_.size(); ++k) rows_[k].first = uint32_t(int64_t(rows_[k].first) + delta);
    Changed();
    // A rectangle strictly inside the old left and right edges leaves them
    // where they were (what lies beside it stays): the bounds and count are
    // kept without walking the region again, which a paint taking out one
    // item after another would do for each.
    if (wasMeasured && !rows_.empty() && r.left > oldBounds.left && r.right < oldBounds.right) {
        bounds_ = {oldBounds.left, rows_.front().top, oldBounds.right, rows_.back().bottom};
        rectCount_ = oldCount - oldRects + newRects;
        measured_ = true;
    }
}

void RegionData::SetRect(const DrawRect& r) {
    rows_.clear();
    xs_.clear();
    Changed();
    if (!r.IsEmpty()) {
        const int32_t xs[2] = {r.left, r.right};
        AppendBand(r.top, r.bottom, xs, 2);
    }
}

void RegionData::CombineInto(const RegionData& a, const RegionData& b, int mode, RegionData& out) {
    if (mode == kCombineAnd && !a.IsEmpty() && !b.IsEmpty() && (IsOneRect(a) || IsOneRect(b))) {
        IntersectWithRectInto(a, b, IsOneRect(a), out);
        return;
    }
    out = Combine(a, b, mode);
}

RegionData RegionData::Combine(const RegionData& a, const RegionData& b, int mode) {
    if (mode == kCombineCopy) return a;
    if (mode == kCombineAnd && (a.IsEmpty() || b.IsEmpty())) return {};
    if (b.IsEmpty() && mode != kCombineAnd) return a;
    if (a.IsEmpty()) {
        if (mode == kCombineOr || mode == kCombineXor) return b;
        return {};
    }
    if (mode == kCombineAnd) {
        if (IsOneRect(a)) return IntersectWithRect(a, b, true);
        if (IsOneRect(b)) return IntersectWithRect(a, b, false);
    }
    // The rows are cut at every band edge of either region; a stretch of
    // rows that only one region covers keeps that region's spans (both are
    // in normal form) or loses them, as the mode says.
    const bool keepA = Keep(mode, true, false), keepB = Keep(mode, false, true);
    RegionData out;
    out.rows_.reserve(a.rows_.size() + b.rows_.size());
    out.xs_.reserve(a.xs_.size() + b.xs_.size());
    std::vector<int32_t> spans;
    size_t ia = 0, ib = 0;
    int32_t y = std::min(a.rows_.front().top, b.rows_.front().top);
    while (ia < a.rows_.size() || ib < b.rows_.size()) {
        const Row* ra = ia < a.rows_.size() ? &a.rows_[ia] : nullptr;
        const Row* rb = ib < b.rows_.size() ? &b.rows_[ib] : nullptr;
        // The next stretch starts at y: inside a band of either, or at the next band top.
        const bool inA = ra && ra->top <= y, inB = rb && rb->top <= y;
        if (!inA && !inB) {
            y = std::min(ra ? ra->top : INT32_MAX, rb ? rb->top : INT32_MAX);
            continue;
        }
        int32_t end = INT32_MAX;
        if (ra) end = std::min(end, inA ? ra->bottom : ra->top);
        if (rb) end = std::min(end, inB ? rb->bottom : rb->top);
        // Whole bands of one region above the other's next band go over as
        // they are (only the first can join the band before them).
        if (inA != inB && y == (inA ? ra->top : rb->top)) {
            const RegionData& src = inA ? a : b;
            size_t& i = inA ? ia : ib;
            const Row* other = inA ? rb : ra;
            const int32_t limit = other ? other->top : INT32_MAX;
            size_t j = i;
            while (j < src.rows_.size() && src.rows_[j].bottom <= limit) ++j;
            if (j > i) {
                if (inA ? keepA : keepB) out.AppendBands(src, i, j);
                y = src.rows_[j - 1].bottom;
                i = j;
                continue;
            }
        }
        const int32_t* xa = inA ? a.xs_.data() + ra->first : nullptr;
        const int32_t* xb = inB ? b.xs_.data() + rb->first : nullptr;
        if (inA && inB) {
            if (mode == kCombineAnd) IntersectSpanLists({xa, ra->count}, {xb, rb->count}, spans);
            else CombineSpans({xa, ra->count}, {xb, rb->count}, mode, spans);
            out.AppendBand(y, end, spans.data(), spans.size());
        } else if (inA && keepA) {
            out.AppendBand(y, end, xa, ra->count);
        } else if (inB && keepB) {
            out.AppendBand(y, end, xb, rb->count);
        }
        y = end;
        if (ra && ra->bottom <= y) ++ia;
        if (rb && rb->bottom <= y) ++ib;
    }
    return out;
}

RegionData RegionData::FromRects(const DrawRect* rects, size_t count) {
    if (count == 1) return FromRect(rects[0]);
    // Sweep the rectangles' edges band by band.
    std::vector<int32_t> ys;
    ys.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        if (rects[i].IsEmpty()) continue;
        ys.push_back(rects[i].top);
        ys.push_back(rects[i].bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<const DrawRect*> sorted;
    for (size_t i = 0; i < count; ++i)
        if (!rects[i].IsEmpty()) sorted.push_back(&rects[i]);
    // Rectangles mostly come in rows from the top (items in their order,
    // boxes side by side): a sort is needed only when they do not.
    const auto byTop = [](const DrawRect* p, const DrawRect* q) { return p->top < q->top; };
    if (!std::is_sorted(sorted.begin(), sorted.end(), byTop)) std::sort(sorted.begin(), sorted.end(), byTop);
    RegionData out;
    std::vector<const DrawRect*> active;
    std::vector<std::pair<int32_t, int32_t>> pieces;
    std::vector<int32_t> xs;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y0 = ys[k], y1 = ys[k + 1];
        while (next < sorted.size() && sorted[next]->top <= y0) active.push_back(sorted[next++]);
        std::erase_if(active, [y0](const DrawRect* r) { return r->bottom <= y0; });
        pieces.clear();
        for (const DrawRect* r : active) pieces.emplace_back(r->left, r->right);
        if (!std::is_sorted(pieces.begin(), pieces.end())) std::sort(pieces.begin(), pieces.end());
        xs.clear();
        for (const auto& [l, r] : pieces) {
            if (!xs.empty() && l <= xs.back()) xs.back() = std::max(xs.back(), r);
            else {
                xs.push_back(l);
                xs.push_back(r);
            }
        }
        out.AppendBand(y0, y1, xs.data(), xs.size());
    }
    return out;
}

// ---------------------------------------------------------------------------

void RegionBuilder::AddSpan(int32_t y, int32_t x0, int32_t x1) {
    if (x1 <= x0) return;
    if (y != rowY_) {
        FlushRow();
        rowY_ = y;
    }
    row_.push_back(x0);
    row_.push_back(x1);
}

void RegionBuilder::AddRow(int32_t y, std::vector<int32_t>& xs) {
    for (size_t i = 0; i + 1 < xs.size(); i += 2) AddSpan(y, xs[i], xs[i + 1]);
}

void RegionBuilder::FlushRow() {
    if (row_.empty()) return;
    // Sort the pairs by left edge and merge overlapping or touching spans.
    const size_t n = row_.size() / 2;
    bool ordered = true;
    for (size_t i = 1; i < n; ++i)
        if (row_[2 * i] < row_[2 * i - 2]) {
            ordered = false;
            break;
        }
    if (!ordered) {
        std::vector<std::pair<int32_t, int32_t>> p(n);
        for (size_t i = 0; i < n; ++i) p[i] = {row_[2 * i], row_[2 * i + 1]};
        std::sort(p.begin(), p.end());
        for (size_t i = 0; i < n; ++i) {
            row_[2 * i] = p[i].first;
            row_[2 * i + 1] = p[i].second;
        }
    }
    std::vector<int32_t>& merged = merged_;
    merged.clear();
    for (size_t i = 0; i < n; ++i) {
        const int32_t l = row_[2 * i], r = row_[2 * i + 1];
        if (!merged.empty() && l <= merged.back()) merged.back() = std::max(merged.back(), r);
        else {
            merged.push_back(l);
            merged.push_back(r);
        }
    }
    out_.AppendBand(rowY_, rowY_ + 1, merged.data(), merged.size());
    row_.clear();
}

RegionData RegionBuilder::Finish() {
    FlushRow();
    rowY_ = INT32_MIN;
    return std::move(out_);
}

void RegionBuilder::FinishInto(RegionData& out) {
    FlushRow();
    rowY_ = INT32_MIN;
    out = out_;
    out_.SetRect({});
}

// ---------------------------------------------------------------------------

namespace {

struct Edge {
    int32_t x0, y0, x1, y1;  // y0 < y1
    int dir;
};

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// First pixel whose centre lies right of (or on) the edge's crossing of row y.
int32_t CrossingPixel(const Edge& e, int32_t y) {
    // Crossing at y + 0.5: xc = x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0).
    // The pixel start is ceil(xc - 0.5) = -floor(-(2xc - 1) / 2).
    const int64_t dy = int64_t(e.y1) - e.y0;
    const int64_t num = (2 * int64_t(e.x0) - 1) * dy + (2 * int64_t(y) + 1 - 2 * int64_t(e.y0)) * (int64_t(e.x1) - e.x0);
    const int64_t den = 2 * dy;
    return int32_t(-FloorDiv(-num, den));
}

// The pairs of xs cut to [left, right) of r; pairs left empty are dropped.
void KeepWithin(std::vector<int32_t>& xs, const DrawRect& r) {
    size_t kept = 0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        const int32_t l = std::max(xs[i], r.left), rr = std::min(xs[i + 1], r.right);
        if (l < rr) {
            xs[kept++] = l;
            xs[kept++] = rr;
        }
    }
    xs.resize(kept);
}

}  // namespace

RegionData ScanPolygons(const DrawPoint* points, const int* counts, int polygons, int fillMode,
                        const DrawRect* within) {
    std::vector<Edge> edges;
    const DrawPoint* p = points;
    for (int k = 0; k < polygons; ++k) {
        const int n = counts[k];
        for (int i = 0; i < n && n >= 2; ++i) {
            const DrawPoint a = p[i], b = p[(i + 1) % n];
            if (a.y == b.y) continue;
            if (a.y < b.y) edges.push_back(Edge{a.x, a.y, b.x, b.y, 1});
            else edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
        }
        p += std::max(n, 0);
    }
    RegionBuilder builder;
    if (edges.empty()) return builder.Finish();
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    int32_t maxY = INT32_MIN;
    for (const auto& e : edges) maxY = std::max(maxY, e.y1);
    int32_t firstY = edges.front().y0;
    if (within) {
        if (within->IsEmpty()) return builder.Finish();
        firstY = std::max(firstY, within->top);
        maxY = std::min(maxY, within->bottom);
    }
    std::vector<const Edge*> active;
    std::vector<std::pair<int32_t, int>> cross;
    std::vector<int32_t> xs;
    size_t next = 0;
    for (int32_t y = firstY; y < maxY; ++y) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
        if (active.empty()) {
            if (next < edges.size()) y = edges[next].y0 - 1;
            continue;
        }
        cross.clear();
        for (const Edge* e : active) cross.emplace_back(CrossingPixel(*e, y), e->dir);
        std::sort(cross.begin(), cross.end());
        xs.clear();
        if (fillMode == kFillWinding) {
            int w = 0;
            int32_t start = 0;
            for (const auto& [x, d] : cross) {
                const int before = w;
                w += d;
                if (before == 0 && w != 0) start = x;
                else if (before != 0 && w == 0 && x > start) {
                    xs.push_back(start);
                    xs.push_back(x);
                }
            }
        } else {
            for (size_t i = 0; i + 1 < cross.size(); i += 2)
                if (cross[i + 1].first > cross[i].first) {
                    xs.push_back(cross[i].first);
                    xs.push_back(cross[i + 1].first);
                }
        }
        if (within) KeepWithin(xs, *within);
        builder.AddRow(y, xs);
    }
    return builder.Finish();
}

namespace {

// Left edge of an ellipse inscribed in [l, r) × [t, b) on row y, or INT32_MAX
// when the row misses it. The right edge mirrors it: l + r - left.
int32_t EllipseLeft(int32_t l, int32_t t, int32_t r, int32_t b, int32_t y) {
    const double a = (r - l) / 2.0, bb = (b - t) / 2.0;
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    if (a <= 0 || bb <= 0) return INT32_MAX;
    const double dy = (y + 0.5 - cy) / bb;
    if (dy * dy > 1.0) return INT32_MAX;
    const double half = a * std::sqrt(1.0 - dy * dy);
    const int32_t left = int32_t(std::ceil(cx - half - 0.5 - 1e-9));
    if (left >= l + r - left) return INT32_MAX;
    return left;
}

}  // namespace

RegionData ScanEllipse(int32_t l, int32_t t, int32_t r, int32_t b, const DrawRect* within) {
    RegionBuilder builder;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    int32_t firstY = t, endY = b;
    if (within) {
        if (within->IsEmpty()) return builder.Finish();
        firstY = std::max(firstY, within->top);
        endY = std::min(endY, within->bottom);
    }
    for (int32_t y = firstY; y < endY; ++y) {
        const int32_t left = EllipseLeft(l, t, r, b, y);
        if (left == INT32_MAX) continue;
        int32_t x0 = left, x1 = l + r - left;
        if (within) {
            x0 = std::max(x0, within->left);
            x1 = std::min(x1, within->right);
        }
        if (x0 < x1) builder.AddSpan(y, x0, x1);
    }
    return builder.Finish();
}

RegionData ScanRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh, const DrawRect* within) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    ew = std::min(std::abs(ew), r - l);
    eh = std::min(std::abs(eh), b - t);
    RegionBuilder builder;
    int32_t firstY = t, endY = b;
    if (within) {
        if (within->IsEmpty()) return builder.Finish();
        firstY = std::max(firstY, within->top);
        endY = std::min(endY, within->bottom);
    }
    auto add = [&](int32_t y, int32_t x0, int32_t x1) {
        if (within) {
            x0 = std::max(x0, within->left);
            x1 = std::min(x1, within->right);
        }
        builder.AddSpan(y, x0, x1);
    };
    if (ew < 2 || eh < 2) {
        if (r > l && b > t)
            for (int32_t y = firstY; y < endY; ++y) add(y, l, r);
        return builder.Finish();
    }
    const int32_t topZone = t + eh / 2, bottomZone = b - eh / 2;
    for (int32_t y = firstY; y < endY; ++y) {
        int32_t left = l;
        if (y < topZone) left = EllipseLeft(l, t, l + ew, t + eh, y);
        else if (y >= bottomZone) left = EllipseLeft(l, b - eh, l + ew, b, y);
        if (left == INT32_MAX) continue;
        add(y, left, l + r - left);
    }
    return builder.Finish();
}

}  // namespace sys::draw
