// Banded regions: horizontal bands of equal rows, each a sorted list of
// disjoint spans. The one representation behind region objects, clipping and
// the rasteriser's figures, so that a polygon region covers exactly the
// pixels the polygon fill paints.
#pragma once

#include <cstdint>
#include <vector>

#include "system/draw/draw.h"

namespace sys::draw {

struct RegionBand {
    int32_t top = 0;
    int32_t bottom = 0;
    std::vector<int32_t> xs;  // pairs: left (inclusive), right (exclusive)
    bool operator==(const RegionBand&) const = default;
};

class RegionData {
public:
    std::vector<RegionBand> bands;

    static RegionData FromRect(const DrawRect& rect);
    bool IsEmpty() const { return bands.empty(); }
    DrawRect Bounds() const;
    int KindCode() const;  // kRegionNull, kRegionSimple or kRegionComplex
    size_t RectCount() const;
    std::vector<DrawRect> Rects() const;
    void Offset(int32_t dx, int32_t dy);
    bool Contains(int32_t x, int32_t y) const;
    bool Intersects(const DrawRect& rect) const;
    bool operator==(const RegionData&) const = default;

    static RegionData Combine(const RegionData& a, const RegionData& b, int mode);
    static RegionData FromRects(const DrawRect* rects, size_t count);
};

// The spans two span lists of one row share (as Combine with kCombineAnd
// gives them), into `out`.
void IntersectSpanLists(const std::vector<int32_t>& a, const std::vector<int32_t>& b, std::vector<int32_t>& out);

// Builds a region row by row (rows in ascending order, spans of one row in
// any order, possibly overlapping); identical neighbouring rows share a band.
class RegionBuilder {
public:
    void AddSpan(int32_t y, int32_t x0, int32_t x1);
    void AddRow(int32_t y, std::vector<int32_t>& xs);  // pairs; sorted and merged here
    RegionData Finish();

private:
    void FlushRow();
    RegionData out_;
    int32_t rowY_ = INT32_MIN;
    std::vector<int32_t> row_;
    std::vector<int32_t> merged_;  // the row's spans merged, kept for the next row
};

// Scan conversion at pixel centres (a pixel is inside when its centre is):
// the spans a polygon fill, an ellipse or a rounded rectangle covers.
RegionData ScanPolygons(const DrawPoint* points, const int* counts, int polygons, int fillMode);
RegionData ScanEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
RegionData ScanRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ew, int32_t eh);

}  // namespace sys::draw
