// Drawing through ports: shape verbs, the pixel copy with depth conversion
// and dithering, and metafile playback.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/offscreen.h"

namespace {

struct Fixture {
    GraphicsPort port{};
    Handle buffer = kNoHandle;
    PixelMapRecord* map = nullptr;
    Fixture(PixelFormat format, int width, int height) {
        OpenGraphicsPort(&port);
        buffer = NewOffscreenBuffer(format, PackPoint(0, 0), PackPoint(std::int16_t(width), std::int16_t(height)), 0,
                                    kNoHandle, true, -1, nullptr);
        map = LockOffscreenBuffer(buffer);
        SetPortPixelMap(map);
    }
    ~Fixture() {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        UnlockOffscreenBuffer(buffer);
        DisposeOffscreenBuffer(buffer);
        CloseGraphicsPort(&port);
    }
};

void ShapeVerbs(benchmark::State& state) {
    Fixture f(0x1420, 512, 512);
    const std::uint8_t grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const std::int16_t o = std::int16_t(i * 8);
            SetPenPattern(i & 1 ? grey : StandardPatternBits(StandardPattern::Black));
            PaintShortRect(ShortRect{o, o, std::int16_t(o + 100), std::int16_t(o + 60)});
            FrameOval(ShortRect{o, 0, std::int16_t(o + 80), 80});
            MovePenTo(0, o);
            DrawLineTo(511, std::int16_t(511 - o));
        }
    }
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(ShapeVerbs);

// A 24-bit image scaled 1.5 times into an 8-bit buffer, with and without dithering.
void CopyTo8Bits(benchmark::State& state) {
    Fixture f(0x1488, 768, 768);
    std::int32_t rowBytes = 0;
    Handle dib = NewDibHandle(512, 512, 24, 0, nullptr, nullptr, &rowBytes);
    auto* d = DerefHandleAs<DibRecord>(dib);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            std::uint8_t* p = d->pixels + y * rowBytes + 3 * x;
            p[0] = std::uint8_t(x / 2), p[1] = std::uint8_t(y / 2), p[2] = std::uint8_t((x + y) / 4);
        }
    PixelMapRecord source{};
    source.baseAddress = d->pixels;
    source.rowBytes = std::uint16_t(rowBytes | kPixelMapFlag);
    source.bounds = ShortRect{0, 0, 512, 512};
    source.pixelSize = 24;
    source.bitmapDescription = &d->header;
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::int16_t mode = state.range(0) ? kDitherCopyMode : kCopyMode;
    for (auto _ : state) CopyPixelRect(&source, f.map, source.bounds, ShortRect{0, 0, 768, 768}, mode, 0);
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    state.SetBytesProcessed(state.iterations() * 768 * 768);
    DisposeDibHandle(dib);
}
BENCHMARK(CopyTo8Bits)->Arg(0)->Arg(1);

// A one-bit mask over a 32-bit copy.
void MaskedCopy(benchmark::State& state) {
    Fixture f(0x1420, 512, 512);
    Handle source = NewOffscreenBuffer(0x1420, PackPoint(0, 0), PackPoint(512, 512), 0, kNoHandle, true, -1, nullptr);
    Handle mask = NewOffscreenBuffer(0x1481, PackPoint(0, 0), PackPoint(512, 512), 0, kNoHandle, true, -1, nullptr);
    PixelMapRecord* s = LockOffscreenBuffer(source);
    PixelMapRecord* m = LockOffscreenBuffer(mask);
    for (int y = 0; y < 512; ++y) std::memset(m->baseAddress + y * PixelMapRowBytes(*m), y & 8 ? 0xF0 : 0x0F, 64);
    const ShortRect r{0, 0, 512, 512};
    for (auto _ : state) CopyMaskedPixels(s, m, f.map, r, r, r);
    state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
    UnlockOffscreenBuffer(source);
    UnlockOffscreenBuffer(mask);
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(mask);
}
BENCHMARK(MaskedCopy);

// A metafile of 2000 pens and rectangles played into a buffer.
void MetafilePlayback(benchmark::State& state) {
    Fixture f(0x1420, 512, 512);
    std::vector<std::uint16_t> w(9, 0);
    auto record = [&](std::uint16_t fn, std::initializer_list<std::uint16_t> p) {
        const std::uint32_t size = std::uint32_t(3 + p.size());
        w.push_back(std::uint16_t(size)), w.push_back(0), w.push_back(fn);
        w.insert(w.end(), p);
    };
    for (int i = 0; i < 2000; ++i) {
        record(sys::kMetaCreatePenIndirect, {0, 1, 0, std::uint16_t(i * 37), 0});
        record(sys::kMetaSelectObject, {std::uint16_t(i)});
        record(sys::kMetaRectangle, {std::uint16_t(i % 500 + 10), std::uint16_t(i % 400 + 10), std::uint16_t(i % 500),
                                     std::uint16_t(i % 400)});
    }
    record(0, {});
    sys::MetafileHeader h;
    h.size = std::uint32_t(w.size());
    h.objects = 2000;
    h.maxRecord = 8;
    std::memcpy(static_cast<void*>(w.data()), &h, sizeof h);
    for (auto _ : state)
        PlayMetafileRecords(reinterpret_cast<const std::uint8_t*>(w.data()), std::int32_t(w.size() * 2),
                            ShortRect{0, 0, 512, 512}, ShortRect{0, 0, 512, 512}, false);
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(MetafilePlayback);

}  // namespace
