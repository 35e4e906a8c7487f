// Figures far larger than what they are drawn on: pies, ellipses and rounded
// rectangles outlined with a pen tens of thousands of pixels wide on a small
// bitmap, one-pixel lines thousands of millions of pixels long, and a huge pie
// through a small clip. Their cost follows the pixels
// that can be painted, not the figure.
#include <benchmark/benchmark.h>

#include "system/draw/draw.h"

namespace {

struct Small {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0;
    explicit Small(int side) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader hdr;
        hdr.width = side;
        hdr.height = -side;
        hdr.bitCount = 32;
        uint8_t* bits = nullptr;
        bitmap = sys::NewDibSection(hdr, nullptr, sys::kDibRgbColors, nullptr, &bits);
        sys::SelectDrawingObject(dc, bitmap);
    }
    ~Small() {
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
};

void BM_HugePenPieOnSmallBitmap(benchmark::State& state) {
    Small target(64);
    sys::DrawObject pen = sys::NewPen(sys::kPenSolid, int32_t(state.range(0)), sys::MakeColorRef(255, 0, 0));
    sys::SelectDrawingObject(target.dc, pen);
    for (auto _ : state) sys::DrawPie(target.dc, 0, 0, 60, 60, 60, 10, 0, 0);
    sys::SelectDrawingObject(target.dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::DeleteDrawingObject(pen);
}
BENCHMARK(BM_HugePenPieOnSmallBitmap)->Arg(8)->Arg(4480)->Arg(44802)->Unit(benchmark::kMicrosecond);

void BM_HugePenEllipseAndRoundRectOnSmallBitmap(benchmark::State& state) {
    Small target(64);
    sys::DrawObject pen = sys::NewPen(sys::kPenSolid, int32_t(state.range(0)), sys::MakeColorRef(255, 0, 0));
    sys::SelectDrawingObject(target.dc, pen);
    for (auto _ : state) {
        sys::DrawEllipse(target.dc, 0, 0, 60, 60);
        sys::DrawRoundRect(target.dc, 0, 0, 60, 60, 10, 10);
    }
    sys::SelectDrawingObject(target.dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::DeleteDrawingObject(pen);
}
BENCHMARK(BM_HugePenEllipseAndRoundRectOnSmallBitmap)->Arg(8)->Arg(44802)->Unit(benchmark::kMicrosecond);

void BM_LongLineOnSmallBitmap(benchmark::State& state) {
    Small target(64);
    const int32_t half = int32_t(state.range(0) / 2);
    for (auto _ : state) {
        sys::MoveTo(target.dc, -half, 10);
        sys::LineTo(target.dc, half, 50);
    }
}
BENCHMARK(BM_LongLineOnSmallBitmap)->Arg(64)->Arg(1 << 20)->Arg(2000000000)->Unit(benchmark::kMicrosecond);

void BM_HugePieThroughSmallClip(benchmark::State& state) {
    Small target(2048);
    sys::DrawObject clip = sys::NewRectRegion(1000, 1000, 1032, 1032);
    sys::SelectClipRegion(target.dc, clip);
    for (auto _ : state) sys::DrawPie(target.dc, -30000, -30000, 30000, 30000, 30000, 0, 0, -30000);
    sys::SelectClipRegion(target.dc, 0);
    sys::DeleteDrawingObject(clip);
}
BENCHMARK(BM_HugePieThroughSmallClip)->Unit(benchmark::kMicrosecond);

}  // namespace
