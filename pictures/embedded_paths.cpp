#include "pictures/embedded_paths.h"

#include <algorithm>
#include <cstring>

#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"

namespace {

constexpr std::uint32_t kRecordSize = 26;
constexpr std::uint16_t kClipNameResource = 2999;

std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// An 8.24 fraction of the picture's extent as a Fixed value, held within
// 16,000 points of the picture's corner: a damaged record's far point would
// otherwise wrap around, and the geometry takes differences of points.
Fixed Scaled(const std::uint8_t* p, Fixed extent) {
    const std::int64_t fraction = std::int32_t(Be32(p));
    constexpr std::int64_t kFar = std::int64_t{16000} << 16;
    return Fixed(std::clamp<std::int64_t>((fraction * extent) >> 24, -kFar, kFar));
}

// Finishes a sub-path of Bezier triples: fewer than two knots are dropped
// (a last knot repeating the first counts once); the others end on their
// first knot. smooth holds per knot whether it is
// a smooth point; the kept sub-paths' lists are collected in kept.
bool FinishSubPath(Handle path, std::vector<FixedPoint>& points, std::vector<bool>& smooth,
                   std::vector<std::vector<bool>>& kept) {
    bool ok = true;
    if (points.size() >= 6 && points.size() < 0x7FF0) {
        if (!(points[points.size() - 2] == points[1])) {
            points.insert(points.end(), points.begin(), points.begin() + 3);
            smooth.push_back(smooth.front());
        }
        if (points.size() >= 9) {
            const std::int16_t n = std::int16_t(points.size());
            ok = PathAddSubPathWithPoints(path, points.data(), n, n, 0, kSubPathBezier) == 0;
            if (ok) kept.push_back(smooth);
        }
    }
    points.clear();
    smooth.clear();
    return ok;
}

}  // namespace

EmbeddedPathTable ReadEmbeddedPathTable(const std::uint8_t* b, std::uint32_t size) {
    EmbeddedPathTable table;
    if (!b) return table;
    std::string clipName;
    bool namesClip = false;
    std::uint64_t at = 0;
    for (;;) {
        while (at < size && b[at] != 0x38) ++at;
        // Signature and id, then at least the name's length byte.
        if (at + 7 > size) break;
        const std::uint16_t id = Be16(b + at + 4);
        const std::uint32_t nameLength = b[at + 6];
        const std::uint64_t nameEnd = at + 6 + ((1 + nameLength + 1) & ~std::uint64_t(1));
        if (nameEnd + 4 > size) break;
        const std::uint32_t length = Be32(b + nameEnd);
        const std::uint64_t dataStart = nameEnd + 4;
        if (length > size - dataStart) break;
        const std::string name(reinterpret_cast<const char*>(b + at + 7), nameLength);
        if ((id >> 8) == 0x07) {
            table.paths.push_back({name, std::uint32_t(dataStart), length});
        } else if (id == kClipNameResource && length >= 1 && std::uint32_t(b[dataStart]) + 1 <= length) {
            clipName.assign(reinterpret_cast<const char*>(b + dataStart + 1), b[dataStart]);
            namesClip = true;
        }
        at = dataStart + length + (length & 1);
    }
    if (namesClip)
        for (std::size_t i = 0; i < table.paths.size(); ++i)
            if (table.paths[i].name == clipName) {
                table.clipPath = std::int32_t(i + 1);
                break;
            }
    return table;
}

Handle ConvertPhotoshopPath(const std::uint8_t* data, std::uint32_t length, Fixed width, Fixed height) {
    Handle path = NewEmptyPath();
    if (!path) return kNoHandle;
    std::vector<FixedPoint> points;
    std::vector<bool> smooth;
    std::vector<std::vector<bool>> kept;
    bool ok = true;
    // A trailing part of a record is not read.
    for (std::uint64_t at = 0; data && ok && at + kRecordSize <= length; at += kRecordSize) {
        const std::uint8_t* r = data + at;
        const std::uint16_t selector = Be16(r);
        if (selector == 0 || selector == 3) {
            ok = FinishSubPath(path, points, smooth, kept);
        } else if (selector == 1 || selector == 2 || selector == 4 || selector == 5) {
            for (int k = 0; k < 3; ++k)
                points.push_back({Scaled(r + 2 + 8 * k, height), Scaled(r + 6 + 8 * k, width)});
            smooth.push_back(selector == 1 || selector == 4);
        }
    }
    if (ok) ok = FinishSubPath(path, points, smooth, kept);
    if (!ok) {
        FreeHandle(path);
        return kNoHandle;
    }
    if (PathData(path)->subPathCount > 0) {
        PathData(path)->flags |= kPathClosed | kPathHasCurves;
        // Knots of selectors 1 and 4 are smooth points, 2 and 5 corners.
        DerivePointTypes(path, true);
        for (std::size_t i = 0; i < kept.size(); ++i)
            for (std::size_t k = 0; k < kept[i].size(); ++k)
                PathSetPointFlags(path, std::int16_t(i), std::int16_t(k), kSmoothPointFlag,
                                  kept[i][k] ? kPointFlagsSet : kPointFlagsClear);
    }
    InvalidatePathCache(path, -1);
    UpdatePathBounds(path);
    return path;
}

Handle MakeEmbeddedPathNames(const EmbeddedPathTable& table, std::int32_t* clipNameOffset) {
    std::vector<std::uint8_t> bytes;
    *clipNameOffset = -1;
    for (std::size_t i = 0; i < table.paths.size(); ++i) {
        const EmbeddedPathEntry& e = table.paths[i];
        if (std::int32_t(i + 1) == table.clipPath) *clipNameOffset = std::int32_t(bytes.size());
        // A name stops at its first NUL.
        const std::string name(e.name.c_str());
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        if (bytes.size() & 1) bytes.push_back(0);
        for (std::uint32_t v : {e.offset, e.length})
            for (int s = 24; s >= 0; s -= 8) bytes.push_back(std::uint8_t(v >> s));
    }
    Handle h = AllocateHandle(std::int32_t(bytes.size()));
    if (h && !bytes.empty()) std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    return h;
}
