// Banded regions: horizontal bands of equal rows, each a sorted list of
// disjoint spans. The one representation behind region objects, clipping and
// the rasteriser's figures, so that a polygon region covers exactly the
// pixels the polygon fill paints.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "system/draw/draw.h"

namespace sys::draw {

// One band as readers see it: rows [top, bottom) and their spans, pairs of
// left (inclusive) and right (exclusive) edges.
struct RegionBand {
    int32_t top = 0;
    int32_t bottom = 0;
    std::span<const int32_t> xs;
};

// A region is always in its one normal form: bands in order from the top,
// none empty, neighbouring bands with the same spans joined; spans in order
// from the left, none empty, touching spans joined. Every way of making one
// keeps to it, so that equal pixel sets are equal regions. The bands' spans
// share one array, so that a copy is two allocations whatever its size.
class RegionData {
    struct Row {
        int32_t top, bottom;
        uint32_t first, count;  // into xs_
        bool operator==(const Row&) const = default;
    };

public:
    // The bands, as a read-only list (a member, so that `region.bands`
    // reads like the list it is).
    class BandList {
    public:
        class iterator {
        public:
            iterator(const RegionData* r, size_t i) : r_(r), i_(i) {}
            RegionBand operator*() const { return r_->BandAt(i_); }
            iterator& operator++() {
                ++i_;
                return *this;
            }
            bool operator==(const iterator& o) const { return i_ == o.i_; }
            bool operator!=(const iterator& o) const { return i_ != o.i_; }

        private:
            const RegionData* r_;
            size_t i_;
        };
        size_t size() const { return owner_->rows_.size(); }
        bool empty() const { return owner_->rows_.empty(); }
        RegionBand operator[](size_t i) const { return owner_->BandAt(i); }
        RegionBand front() const { return owner_->BandAt(0); }
        RegionBand back() const { return owner_->BandAt(size() - 1); }
        iterator begin() const { return {owner_, 0}; }
        iterator end() const { return {owner_, size()}; }

    private:
        friend class RegionData;
        explicit BandList(const RegionData* owner) : owner_(owner) {}
        const RegionData* owner_;
    };
    BandList bands{this};

    RegionData() = default;
    RegionData(const RegionData& o) { *this = o; }
    RegionData(RegionData&& o) noexcept { *this = std::move(o); }
    RegionData& operator=(const RegionData& o) {
        rows_ = o.rows_;
        xs_ = o.xs_;
        measured_ = o.measured_;
        bounds_ = o.bounds_;
        rectCount_ = o.rectCount_;
        return *this;
    }
    RegionData& operator=(RegionData&& o) noexcept {
        if (this == &o) return *this;
        rows_ = std::move(o.rows_);
        xs_ = std::move(o.xs_);
        measured_ = o.measured_;
        bounds_ = o.bounds_;
        rectCount_ = o.rectCount_;
        o.rows_.clear();
        o.xs_.clear();
        o.measured_ = false;
        return *this;
    }

    static RegionData FromRect(const DrawRect& rect);
    void SetRect(const DrawRect& rect);  // becomes FromRect(rect), in its own storage
    // Becomes Combine(*this, FromRect(rect), kCombineDiff), changing only
    // the bands the rectangle crosses.
    void SubtractRect(const DrawRect& rect);
    bool IsEmpty() const { return rows_.empty(); }
    DrawRect Bounds() const;
    int KindCode() const;  // kRegionNull, kRegionSimple or kRegionComplex
    size_t RectCount() const;
    std::vector<DrawRect> Rects() const;
    void Offset(int32_t dx, int32_t dy);
    bool Contains(int32_t x, int32_t y) const;
    bool Intersects(const DrawRect& rect) const;
    bool operator==(const RegionData& o) const { return rows_ == o.rows_ && xs_ == o.xs_; }

    static RegionData Combine(const RegionData& a, const RegionData& b, int mode);
    // The same into out (neither a nor b), whose storage an intersection with
    // one rectangle reuses.
    static void CombineInto(const RegionData& a, const RegionData& b, int mode, RegionData& out);
    static RegionData FromRects(const DrawRect* rects, size_t count);

    // Adds a band below the last one (joined with it when it touches and
    // has the same spans); `xs` must be in normal form, rows below the last.
    void AppendBand(int32_t top, int32_t bottom, const int32_t* xs, size_t count);
    // Adds bands [from, to) of another region, which follow on from this
    // one's last band.
    void AppendBands(const RegionData& src, size_t from, size_t to);

private:
    RegionBand BandAt(size_t i) const {
        const Row& r = rows_[i];
        return {r.top, r.bottom, std::span<const int32_t>(xs_.data() + r.first, r.count)};
    }
    void Measure() const;
    void Changed() { measured_ = false; }
    std::vector<Row> rows_;
    std::vector<int32_t> xs_;
    // The bounds and rectangle count, worked out when first asked for after
    // a change (they are asked for after nearly every operation).
    mutable bool measured_ = false;
    mutable DrawRect bounds_;
    mutable size_t rectCount_ = 0;
};

// The spans two span lists of one row share (as Combine with kCombineAnd
// gives them), into `out`.
void IntersectSpanLists(std::span<const int32_t> a, std::span<const int32_t> b, std::vector<int32_t>& out);

// Builds a region row by row (rows in ascending order, spans of one row in
// any order, possibly overlapping); identical neighbouring rows share a band.
class RegionBuilder {
public:
    void AddSpan(int32_t y, int32_t x0, int32_t x1);
    void AddRow(int32_t y, std::vector<int32_t>& xs);  // pairs; sorted and merged here
    RegionData Finish();
    // The same into `out`, both keeping their storage for the next region.
    void FinishInto(RegionData& out);

private:
    void FlushRow();
    RegionData out_;
    int32_t rowY_ = INT32_MIN;
    std::vector<int32_t> row_;
    std::vector<int32_t> merged_;  // the row's spans merged, kept for the next row
};

// Scan conversion at pixel centres (a pixel is inside when its centre is):
// the spans a polygon fill, an ellipse or a rounded rectangle covers. With
// `within`, only the pixels inside that rectangle are scanned and kept (the
// same pixels there as without it), so a figure far larger than what it is
// drawn on costs no more than that rectangle.
RegionData ScanPolygons(const DrawPoint* points, const int* counts, int polygons, int fillMode,
                        const DrawRect* within = nullptr);
RegionData ScanEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, const DrawRect* within = nullptr);
RegionData ScanRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ew, int32_t eh,
                         const DrawRect* within = nullptr);

}  // namespace sys::draw
