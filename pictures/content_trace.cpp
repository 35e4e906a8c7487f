#include "pictures/content_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kNoMemory = -108;
constexpr std::int16_t kRuleResource = 259;
constexpr std::int32_t kMostEdges = 65535;
constexpr std::int32_t kMostColumns = 32767;
constexpr int kBlockColumns = 30;

// 64 bytes: the next block of the edge (or of the free list) and its columns.
struct PointBlock {
    std::int32_t next;
    std::uint16_t columns[kBlockColumns];
};
static_assert(sizeof(PointBlock) == 64);

constexpr std::uint8_t kEdgeUsed = 0x01;
constexpr std::uint8_t kEdgeRightSide = 0x04;  // the right end of its runs

struct Edge {
    std::int32_t firstBlock, lastBlock;
    std::int32_t firstRow, lastRow;
    std::int32_t topLink, bottomLink;
    std::uint8_t used;  // slots filled in the last block
    std::uint8_t flags;
};

struct Run {
    std::int32_t start, end;
    std::int32_t left, right;  // edge indices
};

// Kept between traces: released by ReleaseTraceStores.
struct TraceStores {
    std::vector<Edge> edges;
    std::vector<PointBlock> blocks;
    std::int32_t freeBlocks = -1;
    std::vector<double> points;  // column, row pairs of the loop being made
    void Reset() {
        if (edges.capacity() == 0) edges.reserve(1024);
        if (blocks.capacity() == 0) blocks.reserve(1024);
        edges.clear();
        blocks.clear();
        freeBlocks = -1;
    }
};
TraceStores gStores;

std::int32_t NewBlock() {
    if (gStores.freeBlocks >= 0) {
        const std::int32_t b = gStores.freeBlocks;
        gStores.freeBlocks = gStores.blocks[std::size_t(b)].next;
        gStores.blocks[std::size_t(b)].next = -1;
        return b;
    }
    if (gStores.blocks.size() == gStores.blocks.capacity()) gStores.blocks.reserve(gStores.blocks.size() + 100);
    gStores.blocks.push_back(PointBlock{-1, {}});
    return std::int32_t(gStores.blocks.size() - 1);
}

void AppendColumn(Edge& e, std::int32_t column) {
    if (e.used == kBlockColumns) {
        const std::int32_t b = NewBlock();
        gStores.blocks[std::size_t(e.lastBlock)].next = b;
        e.lastBlock = b;
        e.used = 0;
    }
    gStores.blocks[std::size_t(e.lastBlock)].columns[e.used++] = std::uint16_t(column);
}

// A new edge whose first row is row, at column; -1 past the edge limit.
std::int32_t NewEdge(std::int32_t row, std::int32_t column, bool rightSide) {
    if (std::int32_t(gStores.edges.size()) >= kMostEdges) return -1;
    if (gStores.edges.size() == gStores.edges.capacity()) gStores.edges.reserve(gStores.edges.size() + 256);
    const std::int32_t b = NewBlock();
    gStores.edges.push_back(Edge{b, b, row, row - 1, -1, -1, 0, std::uint8_t(rightSide ? kEdgeRightSide : 0)});
    Edge& e = gStores.edges.back();
    AppendColumn(e, column);
    e.lastRow = row;
    return std::int32_t(gStores.edges.size() - 1);
}

void Continue(std::int32_t edge, std::int32_t row, std::int32_t column) {
    Edge& e = gStores.edges[std::size_t(edge)];
    AppendColumn(e, column);
    e.lastRow = row;
}

void JoinTop(std::int32_t a, std::int32_t b) {
    gStores.edges[std::size_t(a)].topLink = b;
    gStores.edges[std::size_t(b)].topLink = a;
}
void JoinBottom(std::int32_t a, std::int32_t b) {
    gStores.edges[std::size_t(a)].bottomLink = b;
    gStores.edges[std::size_t(b)].bottomLink = a;
}

std::uint64_t Load64(const std::uint8_t* p, std::int32_t bytesLeft) {
    std::uint64_t v = 0;
    const std::int32_t n = std::min<std::int32_t>(8, bytesLeft);
    for (std::int32_t i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (56 - 8 * i);
    return v;
}

// The runs of a row; white 64-pixel stretches are stepped over whole.
void FindRuns(const std::uint8_t* row, std::int32_t width, std::vector<Run>& runs) {
    runs.clear();
    const std::int32_t bytes = (width + 7) / 8;
    std::int32_t start = -1;
    for (std::int32_t x = 0; x < width; x += 64) {
        std::uint64_t w = Load64(row + x / 8, bytes - x / 8);
        if (width - x < 64) w &= ~(~std::uint64_t(0) >> (width - x));
        if (start < 0 && w == 0) continue;
        if (start >= 0 && w == ~std::uint64_t(0)) continue;
        std::int32_t bit = 0;
        while (bit < 64) {
            if (start < 0) {
                const std::uint64_t rest = w << bit;
                if (rest == 0) break;
                bit += __builtin_clzll(rest);
                start = x + bit;
            } else {
                const std::uint64_t rest = ~w << bit;
                if (rest == 0) break;
                bit += __builtin_clzll(rest);
                runs.push_back({start, std::min(x + bit, width), -1, -1});
                start = -1;
            }
        }
    }
    if (start >= 0) runs.push_back({start, width, -1, -1});
}

// The 3 x 3 rule's output for one row, from the rows above and below (null: clear).
void FilterRow(const std::uint8_t* rule, const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* out, std::int32_t width) {
    auto bit = [width](const std::uint8_t* r, std::int32_t x) -> unsigned {
        return (r && x >= 0 && x < width) ? (r[x >> 3] >> (7 - (x & 7))) & 1 : 0;
    };
    auto three = [&](const std::uint8_t* r, std::int32_t x) { return bit(r, x - 1) << 2 | bit(r, x) << 1 | bit(r, x + 1); };
    std::memset(out, 0, std::size_t((width + 7) / 8));
    for (std::int32_t x = 0; x < width; ++x) {
        const unsigned index = three(above, x) << 6 | three(row, x) << 3 | three(below, x);
        if ((rule[index >> 3] >> (7 - (index & 7))) & 1) out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
}

const std::uint8_t* LoadRule(std::int16_t* error) {
    const Handle rule = LoadResourceByType(MakeFourCharCode("DTFT"), kRuleResource);
    if (!rule || GetHandleSize(rule) < 64) {
        const std::int16_t e = GetResourceError();
        *error = e != 0 ? e : kResourceNotFound;
        return nullptr;
    }
    MakeHandleUnpurgeable(rule);
    return static_cast<const std::uint8_t*>(DerefHandle(rule));
}

// The edge's columns, one per row.
void EdgeColumns(const Edge& e, std::vector<std::int32_t>& out) {
    out.clear();
    const std::int32_t rows = e.lastRow - e.firstRow + 1;
    std::int32_t b = e.firstBlock;
    while (std::int32_t(out.size()) < rows && b >= 0) {
        const PointBlock& block = gStores.blocks[std::size_t(b)];
        const std::int32_t n = std::min<std::int32_t>(kBlockColumns, rows - std::int32_t(out.size()));
        for (std::int32_t i = 0; i < n; ++i) out.push_back(block.columns[i]);
        b = block.next;
    }
}

struct Point {
    double h, v;
};

void EdgePoints(const Edge& e, const std::vector<std::int32_t>& c, double smoothness, std::vector<Point>& out) {
    out.clear();
    const std::int32_t rows = std::int32_t(c.size());
    out.push_back({double(c[0]), double(e.firstRow)});
    for (std::int32_t k = 1; k < rows; ++k) {
        if (c[std::size_t(k)] == c[std::size_t(k - 1)]) continue;
        const double y = e.firstRow + k;
        const std::int32_t step = std::abs(c[std::size_t(k)] - c[std::size_t(k - 1)]);
        if (smoothness > 0 && step <= smoothness && step <= 10 && k != rows - 1) {
            out.push_back({double(c[std::size_t(k)]), y});
        } else {
            out.push_back({double(c[std::size_t(k - 1)]), y});
            out.push_back({double(c[std::size_t(k)]), y});
        }
    }
    out.push_back({double(c[std::size_t(rows - 1)]), double(e.lastRow + 1)});
}

// Drops the points that stay within tolerance of the line from the last
// kept point: the directions that pass within it of every point seen form
// a wedge; the first point outside it is kept and starts a new wedge.
void ReducePoints(std::vector<Point>& p, double tolerance) {
    if (p.size() < 3) return;
    std::vector<Point> out{p.front()};
    Point anchor = p.front();
    bool open = false;
    double reference = 0, low = 0, high = 0;
    for (std::size_t k = 1; k + 1 < p.size(); ++k) {
        const double dh = p[k].h - anchor.h, dv = p[k].v - anchor.v;
        const double d = std::hypot(dh, dv);
        if (d <= tolerance) continue;
        const double half = std::asin(std::min(1.0, tolerance / d));
        const double theta = std::atan2(dv, dh);
        if (!open) {
            reference = theta, low = -half, high = half, open = true;
            continue;
        }
        double rel = theta - reference;
        while (rel > M_PI) rel -= 2 * M_PI;
        while (rel < -M_PI) rel += 2 * M_PI;
        if (rel < low || rel > high) {
            out.push_back(p[k]);
            anchor = p[k];
            open = false;
            continue;
        }
        low = std::max(low, rel - half);
        high = std::min(high, rel + half);
    }
    out.push_back(p.back());
    p.swap(out);
}

struct KeptLoop {
    double left, top, right, bottom;
    std::size_t first, count;  // in the kept points
};

bool InsideLoop(const std::vector<Point>& points, const KeptLoop& loop, double h, double v) {
    if (h < loop.left || h > loop.right || v < loop.top || v > loop.bottom) return false;
    bool inside = false;
    for (std::size_t i = 0, j = loop.count - 1; i < loop.count; j = i++) {
        const Point& a = points[loop.first + i];
        const Point& b = points[loop.first + j];
        if ((a.v > v) != (b.v > v) && h < (b.h - a.h) * (v - a.v) / (b.v - a.v) + a.h) inside = !inside;
    }
    return inside;
}

}  // namespace

void ReleaseTraceStores() {
    std::vector<Edge>().swap(gStores.edges);
    std::vector<PointBlock>().swap(gStores.blocks);
    std::vector<double>().swap(gStores.points);
    gStores.freeBlocks = -1;
}

std::int16_t FilterMaskRows(std::uint8_t* first, std::ptrdiff_t stride, std::int32_t width, std::int32_t height) {
    std::int16_t error = 0;
    const std::uint8_t* rule = LoadRule(&error);
    if (!rule) return error;
    if (width <= 0 || height <= 0) return 0;
    const std::size_t bytes = std::size_t((width + 7) / 8);
    std::vector<std::uint8_t> above(bytes), current(bytes), out(bytes);
    std::memcpy(current.data(), first, bytes);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = first + stride * y;
        const std::uint8_t* below = y + 1 < height ? row + stride : nullptr;
        FilterRow(rule, y > 0 ? above.data() : nullptr, current.data(), below, out.data(), width);
        above.swap(current);
        if (below) std::memcpy(current.data(), below, bytes);
        std::memcpy(row, out.data(), bytes);
    }
    return 0;
}

std::int16_t TraceMaskEdges(const MaskRows& mask, TraceSettings* settings) {
    settings->edgeCount = 0;
    gStores.Reset();
    if (mask.width > kMostColumns) return kTraceTooComplex;
    if (mask.width <= 0 || mask.height <= 0 || !mask.first) return 0;
    const std::uint8_t* rule = nullptr;
    std::int16_t error = 0;
    if (settings->smoothness > 0 && !(rule = LoadRule(&error))) return error;
    const std::size_t bytes = std::size_t((mask.width + 7) / 8);
    std::vector<std::uint8_t> filtered(rule ? bytes : 0);
    std::vector<Run> previous, current;
    try {
        const bool interruptible = IsProgressShown();
        for (std::int32_t y = 0; y <= mask.height; ++y) {
            if (interruptible && y < mask.height) {
                if (const std::int16_t e = CheckUserInterrupt(y, mask.height); e != 0) {
                    gStores.edges.clear();
                    return e;
                }
            }
            current.clear();
            if (y < mask.height) {
                const std::uint8_t* row = mask.first + mask.stride * y;
                if (rule) {
                    const std::uint8_t* above = y > 0 ? row - mask.stride : nullptr;
                    const std::uint8_t* below = y + 1 < mask.height ? row + mask.stride : nullptr;
                    FilterRow(rule, above, row, below, filtered.data(), mask.width);
                    row = filtered.data();
                }
                FindRuns(row, mask.width, current);
            }
            std::size_t i = 0, j = 0;
            const std::size_t np = previous.size(), nc = current.size();
            while (i < np || j < nc) {
                const bool overlap = i < np && j < nc && previous[i].start < current[j].end &&
                                     current[j].start < previous[i].end;
                if (!overlap && j < nc && (i >= np || current[j].end <= previous[i].start)) {
                    Run& c = current[j++];
                    c.left = NewEdge(y, c.start, false);
                    c.right = c.left >= 0 ? NewEdge(y, c.end, true) : -1;
                    if (c.right < 0) return kTraceTooComplex;
                    JoinTop(c.left, c.right);
                    continue;
                }
                if (!overlap) {
                    JoinBottom(previous[i].left, previous[i].right);
                    ++i;
                    continue;
                }
                const std::size_t i0 = i, j0 = j;
                ++i, ++j;
                for (bool grew = true; grew;) {
                    grew = false;
                    if (i < np && previous[i].start < current[j - 1].end) ++i, grew = true;
                    if (j < nc && current[j].start < previous[i - 1].end) ++j, grew = true;
                }
                current[j0].left = previous[i0].left;
                Continue(current[j0].left, y, current[j0].start);
                current[j - 1].right = previous[i - 1].right;
                Continue(current[j - 1].right, y, current[j - 1].end);
                for (std::size_t k = i0; k + 1 < i; ++k) JoinBottom(previous[k].right, previous[k + 1].left);
                for (std::size_t k = j0; k + 1 < j; ++k) {
                    current[k].right = NewEdge(y, current[k].end, true);
                    current[k + 1].left = current[k].right >= 0 ? NewEdge(y, current[k + 1].start, false) : -1;
                    if (current[k + 1].left < 0) return kTraceTooComplex;
                    JoinTop(current[k].right, current[k + 1].left);
                }
            }
            previous.swap(current);
        }
    } catch (const std::bad_alloc&) {
        ReleaseTraceStores();
        return kNoMemory;
    }
    settings->edgeCount = std::int32_t(gStores.edges.size());
    return 0;
}

std::int16_t EdgesToPath(Handle* path, const TraceSettings& settings) {
    *path = kNoHandle;
    PathBuilder builder;
    if (!PathBuilderCreate(&builder, 50, 5000)) return kNoMemory;
    const double smoothness = settings.smoothness / 65536.0;
    const double noise = settings.noise / 65536.0;
    const bool reduce = smoothness > 0 && !(settings.options & kTraceSmoothCorners) && !settings.keepAllPoints;
    const bool outsideOnly = settings.options & kTraceOutsideEdgesOnly;
    std::vector<Point> loop, edgePoints, kept;
    std::vector<KeptLoop> keptLoops;
    std::vector<std::int32_t> columns;
    std::vector<FixedPoint> fixedPoints;
    std::int16_t error = 0;
    try {
        for (std::size_t start = 0; start < gStores.edges.size() && error == 0; ++start) {
            if (gStores.edges[start].flags & kEdgeUsed) continue;
            loop.clear();
            std::int32_t e = std::int32_t(start);
            bool forward = true;
            do {
                Edge& edge = gStores.edges[std::size_t(e)];
                edge.flags |= kEdgeUsed;
                EdgeColumns(edge, columns);
                EdgePoints(edge, columns, smoothness, edgePoints);
                if (reduce) ReducePoints(edgePoints, smoothness);
                if (!forward) std::reverse(edgePoints.begin(), edgePoints.end());
                for (const Point& p : edgePoints)
                    if (loop.empty() || p.h != loop.back().h || p.v != loop.back().v) loop.push_back(p);
                e = forward ? edge.bottomLink : edge.topLink;
                forward = !forward;
            } while (e >= 0 && e != std::int32_t(start));
            if (loop.size() > 1 && loop.back().h == loop.front().h && loop.back().v == loop.front().v) loop.pop_back();
            if (loop.size() < 3) continue;
            // A loop that begins on the right end of a run is a hole: it runs
            // the other way round from the outlines around set pixels.
            if (gStores.edges[start].flags & kEdgeRightSide) std::reverse(loop.begin() + 1, loop.end());
            KeptLoop box{loop[0].h, loop[0].v, loop[0].h, loop[0].v, kept.size(), loop.size()};
            for (const Point& p : loop) {
                box.left = std::min(box.left, p.h), box.right = std::max(box.right, p.h);
                box.top = std::min(box.top, p.v), box.bottom = std::max(box.bottom, p.v);
            }
            if (noise > 0 && !(box.right - box.left > noise && box.bottom - box.top > noise)) continue;
            if (outsideOnly) {
                // The pixel at the loop's first corner is its own (or its hole's).
                const double h = loop[0].h + 0.5, v = loop[0].v + 0.5;
                bool inside = false;
                for (const KeptLoop& k : keptLoops)
                    if ((inside = InsideLoop(kept, k, h, v))) break;
                if (inside) continue;
                kept.insert(kept.end(), loop.begin(), loop.end());
                keptLoops.push_back(box);
            }
            if (loop.size() + 1 > 0x7FFF) {
                error = kTraceTooComplex;
                break;
            }
            fixedPoints.clear();
            for (const Point& p : loop)
                fixedPoints.push_back({Fixed(std::lround(p.v * 65536.0)), Fixed(std::lround(p.h * 65536.0))});
            fixedPoints.push_back(fixedPoints.front());
            if ((error = PathBuilderBeginSubPath(&builder, std::int32_t(fixedPoints.size()))) != 0) break;
            error = PathBuilderAppendPoints(&builder, fixedPoints.data(), std::int32_t(fixedPoints.size()));
        }
    } catch (const std::bad_alloc&) {
        error = kNoMemory;
    }
    PathBuilderFinish(&builder);
    if (error != 0) {
        FreeHandle(builder.path);
        if (error == kNoMemory) ReleaseTraceStores();
        return error;
    }
    *path = builder.path;
    if (PathData(*path)->subPathCount > 0) PathData(*path)->flags |= kPathClosed;
    if (settings.options & kTraceFinishPath) {
        ClassifyPath(*path);
        UpdatePathBounds(*path);
    }
    // Exact outlines follow pixel edges: loops meet at most at a corner and
    // never cross, so they need no normalising. Smoothed ones may cross.
    if (settings.smoothness == 0 && PathData(*path)->subPathCount > 0)
        PathData(*path)->flags |= kPathSimple | kPathSimplicityValid;
    return 0;
}

Handle TraceContentPath(const MaskRows& mask, TraceSettings* settings, std::int16_t* error) {
    ShowProgressMessage(
        GetIndexedString(kTraceTextList, (settings->options & kTraceSmoothCorners) ? kTextSmoothingEdges : kTextLocatingEdges)
            .c_str());
    Handle path = kNoHandle;
    *error = TraceMaskEdges(mask, settings);
    if (*error == 0) *error = EdgesToPath(&path, *settings);
    // A path of curves with an over-long sub-path is thinned once more, a
    // pixel coarser.
    if (*error == 0 && PathHasCurves(path)) {
        for (std::int16_t i = std::int16_t(PathData(path)->subPathCount - 1); i >= 0; --i) {
            if (PathSubPath(path, i)->pointCount / 3 > 500) {
                FlattenPathInPlace(path);
                SimplifyPolygonPath(path, settings->smoothness + kFixedOne);
                break;
            }
        }
    }
    if (*error == 0 && PathData(path)->subPathCount > 0 && !IsPathSimple(path)) {
        ShowProgressMessage(GetIndexedString(kTraceTextList, kTextNormalizingPath).c_str());
        if (const std::int16_t e = NormalizePath(&path, kNormalizeEvenOdd, false, false); e != 0 && !path) *error = e;
    }
    if (*error != 0) {
        if (path) FreeHandle(path);
        // A cancel is the user's own doing, and a trace too complex falls
        // back to the picture's bounds: neither needs telling.
        if (*error != kUserInterrupt && *error != kTraceTooComplex) AlertErrorCode(*error);
        return kNoHandle;
    }
    return path;
}

bool MaskRowsOfBuffer(Handle buffer, MaskRows* rows) {
    PixelMapRecord* map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
    if (!map) return false;
    const sys::BitmapInfoHeader* d = map->bitmapDescription;
    const int width = map->bounds.right - map->bounds.left, height = map->bounds.bottom - map->bounds.top;
    if (!map->baseAddress || !d || d->bitCount != 1 || width <= 0 || height <= 0) {
        UnlockOffscreenBuffer(buffer);
        return false;
    }
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(sys::DibRowBytes(width, 1));
    rows->width = width, rows->height = height;
    if (d->height > 0) {
        rows->first = map->baseAddress + rowBytes * (height - 1);
        rows->stride = -rowBytes;
    } else {
        rows->first = map->baseAddress;
        rows->stride = rowBytes;
    }
    return true;
}

void InvertMaskBuffer(Handle buffer) {
    PixelMapRecord* map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
    if (!map) return;
    const sys::BitmapInfoHeader* d = map->bitmapDescription;
    const int width = map->bounds.right - map->bounds.left, height = map->bounds.bottom - map->bounds.top;
    if (map->baseAddress && d && d->bitCount == 1 && width > 0 && height > 0) {
        const std::size_t bytes = std::size_t(sys::DibRowBytes(width, 1)) * std::size_t(height);
        for (std::size_t i = 0; i < bytes; ++i) map->baseAddress[i] = std::uint8_t(~map->baseAddress[i]);
        auto* quads = reinterpret_cast<sys::RgbQuad*>(const_cast<sys::BitmapInfoHeader*>(d) + 1);
        std::swap(quads[0], quads[1]);
        // The section shows its pixels through its own colours.
        if (map->systemBitmap) sys::SetDibSectionColors(map->systemBitmap, 0, 2, quads);
    }
    UnlockOffscreenBuffer(buffer);
}
