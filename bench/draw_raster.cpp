// Hot paths of the drawing layer: a page-sized polygon fill, one-bit glyph
// blocks painted with the brush where the source is black, and region
// combinations of a few hundred rectangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "system/draw/draw.h"

namespace {

struct Page {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0;
    Page(int w, int h) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader hdr;
        hdr.width = w;
        hdr.height = -h;
        hdr.bitCount = 32;
        uint8_t* bits = nullptr;
        bitmap = sys::NewDibSection(hdr, nullptr, sys::kDibRgbColors, nullptr, &bits);
        sys::SelectDrawingObject(dc, bitmap);
    }
    ~Page() {
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
};

void BM_PagePolygonFill(benchmark::State& state) {
    Page page(2480, 3508);  // A4 at 300 dots per inch
    std::vector<sys::DrawPoint> pts;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = (i % 2) ? 1200 : 1700;
        pts.push_back({int32_t(1240 + r * std::cos(a)), int32_t(1754 + r * std::sin(a))});
    }
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(10, 20, 200));
    sys::SelectDrawingObject(page.dc, brush);
    sys::SelectDrawingObject(page.dc, sys::GetStockDrawingObject(sys::kStockNullPen));
    for (auto _ : state) sys::DrawPolygon(page.dc, pts.data(), int(pts.size()));
    sys::SelectDrawingObject(page.dc, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    sys::DeleteDrawingObject(brush);
}
BENCHMARK(BM_PagePolygonFill)->Unit(benchmark::kMillisecond);

void BM_GlyphBlockTransfer(benchmark::State& state) {
    Page page(800, 600);
    std::vector<uint16_t> rows(32 * 2);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint16_t(0x5A5A ^ (i * 0x1111));
    sys::DrawObject glyph = sys::NewBitmap(32, 32, 1, 1, rows.data());
    sys::DeviceContext gdc = sys::NewMemoryContext(0);
    sys::SelectDrawingObject(gdc, glyph);
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(200, 0, 0));
    sys::SelectDrawingObject(page.dc, brush);
    sys::SetTextColor(page.dc, 0);
    sys::SetBackgroundColor(page.dc, sys::MakeColorRef(255, 255, 255));
    int x = 0;
    for (auto _ : state) {
        sys::TransferBlock(page.dc, x, 100, 32, 32, gdc, 0, 0, sys::kRopPatternWhereSourceBlack);
        x = (x + 13) % 700;
    }
    sys::SelectDrawingObject(page.dc, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    sys::DeleteDrawingObject(brush);
    sys::DeleteContext(gdc);
    sys::DeleteDrawingObject(glyph);
}
BENCHMARK(BM_GlyphBlockTransfer);

void BM_RegionCombination(benchmark::State& state) {
    std::vector<sys::DrawRect> a, b;
    for (int i = 0; i < 300; ++i) {
        a.push_back({(i * 37) % 1000, (i * 53) % 1000, (i * 37) % 1000 + 40, (i * 53) % 1000 + 30});
        b.push_back({(i * 71) % 1000, (i * 29) % 1000, (i * 71) % 1000 + 25, (i * 29) % 1000 + 45});
    }
    sys::DrawObject ra = sys::NewRegionFromRects(a.data(), a.size());
    sys::DrawObject rb = sys::NewRegionFromRects(b.data(), b.size());
    sys::DrawObject out = sys::NewRectRegion(0, 0, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sys::CombineRegions(out, ra, rb, sys::kCombineXor));
    }
    sys::DeleteDrawingObject(ra);
    sys::DeleteDrawingObject(rb);
    sys::DeleteDrawingObject(out);
}
BENCHMARK(BM_RegionCombination);

}  // namespace
