// The preview of the Runaround and Clipping panes on a 3,000 x 2,400 pixel
// picture: a paint from the kept image against a rebuild, in which the
// picture is rendered and the outline and the box's shape are mapped.
// Target: a kept paint at most 0.05 times a rebuild.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_program.h"
#include "editing/outline_preview.h"
#include "model/geometry_snapshot.h"
#include "model/item_list.h"
#include "model/outline_settings.h"
#include "model/spread.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr ShortRect kPreview{0, 0, 190, 115};  // the pane's preview at 100 %

// A white picture with a black disc, as the Modify dialog's scratch item.
PictureBoxRecord* LargePictureBox() {
    static PictureBoxRecord* box = nullptr;
    if (box) return box;
    if (bench::StartWithNewDocument(false) < 0) return nullptr;
    constexpr int kWidth = 3000, kHeight = 2400;
    sys::BitmapInfoHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.bitCount = 24;
    const std::uint32_t row = sys::DibRowBytes(kWidth, 24);
    std::vector<std::uint8_t> dib(sizeof header + std::size_t(row) * kHeight, 0xFF);
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kWidth / 2, dy = y - kHeight / 2;
            if (dx * dx + dy * dy <= 900 * 900) std::memset(dib.data() + sizeof header + y * row + x * 3, 0, 3);
        }
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {page.top + bench::Pt(36), page.left + bench::Pt(36), page.top + bench::Pt(2436),
                          page.left + bench::Pt(3036)};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    box = static_cast<PictureBoxRecord*>(item);
    if (!PlaceClipboardPicture(box, kPastedBitmapFormat, dib.data(), dib.size(), false)) return nullptr;
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineItem;
    SetClippingSettings(box, clip);
    ToolScratchItem = box;
    return box;
}

// The preview's surface, kept for the run.
struct Surface {
    Surface() {
        buffer = NewOffscreenBuffer(0x1400 | kFormatDirect | 32, PackPoint(0, 0), PackPoint(kPreview.right, kPreview.bottom),
                                    0, kNoHandle, true, -1, nullptr);
        map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
        dc = sys::NewMemoryContext(0);
        if (map) previous = sys::SelectDrawingObject(dc, map->systemBitmap);
    }
    ~Surface() {
        if (map) sys::SelectDrawingObject(dc, previous);
        sys::DeleteContext(dc);
        if (map) UnlockOffscreenBuffer(buffer);
        if (buffer) DisposeOffscreenBuffer(buffer);
    }
    Handle buffer = kNoHandle;
    PixelMapRecord* map = nullptr;
    sys::DeviceContext dc = 0;
    sys::DrawObject previous = 0;
};

void BM_OutlinePreviewRebuild(benchmark::State& state) {
    if (!LargePictureBox()) {
        state.SkipWithError("no picture box");
        return;
    }
    Surface surface;
    for (auto _ : state) {
        DiscardPreviewImages();
        PaintOutlinePreview(kPreview, surface.dc, true);
    }
    DiscardPreviewImages();
}
BENCHMARK(BM_OutlinePreviewRebuild)->Unit(benchmark::kMillisecond);

void BM_OutlinePreviewKept(benchmark::State& state) {
    if (!LargePictureBox()) {
        state.SkipWithError("no picture box");
        return;
    }
    Surface surface;
    DiscardPreviewImages();
    PaintOutlinePreview(kPreview, surface.dc, true);
    for (auto _ : state) PaintOutlinePreview(kPreview, surface.dc, true);
    DiscardPreviewImages();
}
BENCHMARK(BM_OutlinePreviewKept)->Unit(benchmark::kMillisecond);

}  // namespace
