#include "geometry/regions/mask_tracing.h"

#include <unordered_map>
#include <vector>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "platform/offscreen.h"

namespace {

// The mask's pixels as one byte each, 1 for a set pixel.
bool ReadMaskPixels(Handle mask, std::vector<std::uint8_t>& out, int& width, int& height) {
    PixelMapRecord* map = LockOffscreenBuffer(mask);
    if (!map) return false;
    width = map->bounds.right - map->bounds.left;
    height = map->bounds.bottom - map->bounds.top;
    bool ok = width >= 0 && height >= 0 && map->pixelSize == 1;
    if (ok && width > 0 && height > 0) {
        sys::DibDescription dib = sys::OneBitTopDownDib(width, height);
        const std::uint32_t rowBytes = sys::DibRowBytes(width, 1);
        std::vector<std::uint8_t> rows(std::size_t(rowBytes) * std::size_t(height));
        const sys::DeviceContext dc = sys::NewMemoryContext(0);
        ok = sys::GetDibPixels(dc, map->systemBitmap, 0, std::uint32_t(height), rows.data(), dib,
                               sys::kDibRgbColors) == height;
        sys::DeleteContext(dc);
        out.assign(std::size_t(width) * std::size_t(height), 0);
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[std::size_t(y) * width + x] = (rows[std::size_t(y) * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
    UnlockOffscreenBuffer(mask);
    return ok;
}

struct Edge {
    int x0, y0, x1, y1;
    bool used;
};

std::int64_t Key(int x, int y) { return (std::int64_t(y) << 32) | std::uint32_t(x); }

}  // namespace

Handle TraceMaskToPath(Handle mask, Fixed tolerance, Fixed smoothing, bool closed, std::uint16_t flags) {
    (void)smoothing;
    (void)flags;
    std::vector<std::uint8_t> px;
    int width = 0, height = 0;
    if (!mask || !ReadMaskPixels(mask, px, width, height)) return kNoHandle;
    auto set = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height && px[std::size_t(y) * width + x]; };

    // Boundary edges with the set pixel on their right as seen on the page
    // (v grows downwards), so outer contours run clockwise and holes the other way.
    std::vector<Edge> edges;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!set(x, y)) continue;
            if (!set(x, y - 1)) edges.push_back({x, y, x + 1, y, false});
            if (!set(x + 1, y)) edges.push_back({x + 1, y, x + 1, y + 1, false});
            if (!set(x, y + 1)) edges.push_back({x + 1, y + 1, x, y + 1, false});
            if (!set(x - 1, y)) edges.push_back({x, y + 1, x, y, false});
        }
    std::unordered_multimap<std::int64_t, std::size_t> leaving;
    leaving.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) leaving.emplace(Key(edges[i].x0, edges[i].y0), i);

    Handle path = NewEmptyPath();
    if (!path) return kNoHandle;
    if (!closed) PathData(path)->flags &= std::uint16_t(~kPathClosed);
    std::vector<FixedPoint> contour;
    for (std::size_t start = 0; start < edges.size(); ++start) {
        if (edges[start].used) continue;
        contour.clear();
        std::size_t e = start;
        while (!edges[e].used) {
            edges[e].used = true;
            const Edge& cur = edges[e];
            contour.push_back({IntToFixed(cur.y0), IntToFixed(cur.x0)});
            // Where two edges leave one corner (pixels touching diagonally),
            // turn right so that the touching pixels stay separate contours.
            const int dx = cur.x1 - cur.x0, dy = cur.y1 - cur.y0;
            std::size_t next = e;
            auto range = leaving.equal_range(Key(cur.x1, cur.y1));
            for (auto it = range.first; it != range.second; ++it) {
                const Edge& cand = edges[it->second];
                if (cand.used && it->second != start) continue;
                const int ndx = cand.x1 - cand.x0, ndy = cand.y1 - cand.y0;
                const bool rightTurn = ndx == -dy && ndy == dx;
                if (next == e || rightTurn) next = it->second;
            }
            if (next == e) break;
            e = next;
        }
        // Drop the corners that lie on a straight run.
        std::vector<FixedPoint> corners;
        const std::size_t n = contour.size();
        for (std::size_t i = 0; i < n; ++i) {
            const FixedPoint& a = contour[(i + n - 1) % n];
            const FixedPoint& b = contour[i];
            const FixedPoint& c = contour[(i + 1) % n];
            const bool straight = (a.v == b.v && b.v == c.v) || (a.h == b.h && b.h == c.h);
            if (!straight) corners.push_back(b);
        }
        if (corners.size() < 3) continue;
        corners.push_back(corners.front());
        const std::int16_t index = PathAddSubPath(path, 0);
        if (index < 0) {
            FreeHandle(path);
            return kNoHandle;
        }
        for (const FixedPoint& p : corners)
            if (PathInsertPoint(path, index, -1, 0, 0, 0, p.v, p.h, 0, 0) < 0) {
                FreeHandle(path);
                return kNoHandle;
            }
    }
    if (tolerance > 0) SimplifyPolygonPath(path, tolerance);
    UpdatePathBounds(path);
    return path;
}
