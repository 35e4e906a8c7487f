#include "system/font/type1_outline.h"

#include <cmath>
#include <vector>

#include "system/font/font.h"

namespace sys {

int GetType1OutlineOf(DeviceContext dc, uint32_t ch, const Mat2& matrix, const OutlineSink& sink, void* context) {
    const std::shared_ptr<FontFace> face = GetContextFontFace(dc);
    if (!face || face->Info().technology != kFontTechnologyType1) return kOutlineNotType1;
    if (ch > 0xFF) return kOutlineNoGlyph;
    // Read at one pixel per font unit, so that the points are the font's own.
    const double em = face->Metrics().unitsPerEm ? face->Metrics().unitsPerEm : 1000;
    std::vector<std::vector<FontFace::OutlinePoint>> contours;
    if (!face->Outline(uint8_t(ch), em, nullptr, contours, nullptr, nullptr)) return kOutlineNoGlyph;
    const double m11 = Fixed16ToFixed(matrix.m11) / 65536.0, m12 = Fixed16ToFixed(matrix.m12) / 65536.0;
    const double m21 = Fixed16ToFixed(matrix.m21) / 65536.0, m22 = Fixed16ToFixed(matrix.m22) / 65536.0;
    struct Mapped {
        int32_t x, y;
    };
    auto map = [&](const FontFace::OutlinePoint& p) {
        const double x = p.x / 65536.0 / em, y = p.y / 65536.0 / em;
        return Mapped{int32_t(std::lround((m11 * x + m21 * y) * 65536.0)),
                      int32_t(std::lround((m12 * x + m22 * y) * 65536.0))};
    };
    for (const auto& pts : contours) {
        const size_t n = pts.size();
        size_t first = n;
        for (size_t i = 0; i < n; ++i)
            if (pts[i].on) {
                first = i;
                break;
            }
        if (first == n) continue;  // no on-curve point: nothing to draw
        const Mapped start = map(pts[first]);
        if (!sink.moveTo(start.x, start.y, context)) return kOutlineRefused;
        for (size_t k = 1; k <= n;) {
            const FontFace::OutlinePoint& p = pts[(first + k) % n];
            if (p.on) {
                // The point back at the start is the close call's segment.
                if (k < n) {
                    const Mapped q = map(p);
                    if (!sink.lineTo(q.x, q.y, context)) return kOutlineRefused;
                }
                ++k;
                continue;
            }
            // Cubic controls come in pairs before their on-curve end.
            if (!p.cubic || k + 2 > n || pts[(first + k + 1) % n].on || !pts[(first + k + 2) % n].on)
                return kOutlineNoGlyph;
            const Mapped c1 = map(p), c2 = map(pts[(first + k + 1) % n]), e = map(pts[(first + k + 2) % n]);
            if (!sink.curveTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y, context)) return kOutlineRefused;
            k += 3;
        }
        if (!sink.closePath(context)) return kOutlineRefused;
    }
    return kOutlineDone;
}

}  // namespace sys
