#include "editing/marker_glyphs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics_port.h"
#include "system/draw/draw.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"

namespace {

struct Stroke {
    sys::DrawPoint from, to;  // the end point is not drawn
};

void Line(std::vector<Stroke>& out, std::int32_t h1, std::int32_t v1, std::int32_t h2, std::int32_t v2) {
    out.push_back({{h1, v1}, {h2, v2}});
}

// One pixel: a stroke one pixel long.
void Dot(std::vector<Stroke>& out, std::int32_t h, std::int32_t v) { Line(out, h, v, h + 1, v); }

void ArrowStrokes(std::vector<Stroke>& out, std::int32_t l, std::int32_t t, std::int32_t b, std::int16_t kind,
                  std::int16_t variant) {
    if (variant < 1 && kind >= 3) {
        variant = static_cast<std::int16_t>(kind - 2);
        kind = 3;
    }
    const std::int32_t u = std::max(1, (b - t) / 10);
    Line(out, l + 4, t + u, l + 4, t + 8 * u);
    Line(out, l + 3, t + 8 * u - 2, l + 3 - 2 * u, t + 6 * u - 2);
    Line(out, l + 4 + 2 * u, t + 6 * u - 1, l + 4, t + 8 * u - 1);
    const std::int32_t m = t + 2 * u - 1;
    switch (kind) {
        case 0: Line(out, l + 5, m, l + 5 + 2 * u, m); break;
        case 2: Line(out, l + 3, m, l + 3 - 2 * u, m); break;
        case 3:
            if (variant == 1) {
                Dot(out, l + 6 + u, m);
            } else if (variant == 2) {
                Line(out, l + 6 + u, m, l + 6 + u, m + u + 1);
                Line(out, l + 5 + u, m + u + 1, l + 5 + u, m + u + 2);
            } else if (variant == 3) {
                Line(out, l + 6, m, l + 7 + 2 * u, m + 1 + 2 * u);
                Dot(out, l + 6 + 2 * u, m);
                Dot(out, l + 6, m + 2 * u);
            }
            break;
        default: break;  // kind 1 and kinds 4-5 with a variant: the arrow alone
    }
}

void TriangleStrokes(std::vector<Stroke>& out, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                     std::int16_t kind) {
    const std::int32_t n = std::min(16, (b - t - 1) / 2);
    if (n <= 0) return;
    if (kind == 100) {
        for (std::int32_t row = 0; row < n; ++row) Line(out, r - n, t + 1 + n + row, r - n + (n - row), t + 1 + n + row);
    } else if (kind == 101) {
        for (std::int32_t row = 0; row < n; ++row) Line(out, r - n, t + row, r - n + row + 1, t + row);
    } else {
        for (std::int32_t row = 0; row <= n - 2; ++row) Line(out, l + n - 1 - row, t + 1 + row, l + n, t + 1 + row);
        Line(out, l, t + n, l + n, t + n);
        for (std::int32_t row = 0; row <= n - 2; ++row) Line(out, l + 1 + row, t + n + 1 + row, l + n, t + n + 1 + row);
    }
}

}  // namespace

void DrawMarkerGlyph(std::uintptr_t deviceContext, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom, std::int16_t kind, std::int16_t variant) {
    auto dc = static_cast<sys::DeviceContext>(deviceContext);
    if (dc == 0) {
        GraphicsPort* port = CurrentPort();
        if (port == nullptr) return;
        dc = port->dc;
    }
    if (dc == 0) return;
    std::vector<Stroke> strokes;
    if (kind >= 0 && kind <= 5) ArrowStrokes(strokes, left, top, bottom, kind, variant);
    else if (kind >= 100 && kind <= 102) TriangleStrokes(strokes, left, top, right, bottom, kind);
    for (const Stroke& s : strokes) {
        sys::MoveTo(dc, s.from.x, s.from.y);
        sys::LineTo(dc, s.to.x, s.to.y);
    }
}

std::int32_t MarkerGlyphCellProc(CellDrawRequest* request) {
    if (request == nullptr) return 0;
    if (request->event == kCellEventMeasure) {
        request->width = 10;
        request->height = 10;
        return 1;
    }
    if (request->event != kCellEventDraw || request->deviceContext == 0 || request->data == nullptr) return 1;
    std::int16_t kind = 0;
    std::memcpy(&kind, request->data, sizeof kind);
    const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
    const sys::DrawObject previous = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    DrawMarkerGlyph(request->deviceContext, request->left, request->top, request->right, request->bottom, kind, -1);
    if (previous != 0) sys::SelectDrawingObject(dc, previous);
    return 1;
}

std::uint32_t SetMarkerGlyphCell(std::int32_t list, std::int32_t row, std::int32_t column, std::int16_t value) {
    CellList cells = kNoHandle;
    if (const std::uint32_t e = GetListColumnCellList(list, row, column, &cells)) return e;
    std::int32_t count = 0;
    if (const std::uint32_t e = GetCellCount(cells, &count)) return e;
    for (std::int32_t i = 0; i < count; ++i) {
        FourCharCode kind = 0;
        if (GetCellKind(cells, i, &kind) == kFrameworkOk && kind == kCellLineSample)
            return SetCustomCellData(cells, i, &value, sizeof value);
    }
    return kFrameworkWrongCellKind;
}

std::uint32_t RegisterMarkerGlyphCells() { return RegisterCellKind(kCellLineSample, MarkerGlyphCellProc); }
