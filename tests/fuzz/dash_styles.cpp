// Arbitrary bytes as a document's dash and stripe records, sent through the
// checks, every pattern calculation, the description and the samples; the
// list they came in stays as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editing/dash_sample.h"
#include "editing/dash_styles.h"
#include "fuzz_support.h"
#include "geometry/stroke/dash_stripe.h"
#include "system/draw/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz::OpenProgramResources();
    (void)ready;
    constexpr std::size_t kRecord = sizeof(DashStyleRecord);
    const std::size_t count = std::min<std::size_t>((size + kRecord - 1) / kRecord, 64);
    if (count == 0) return 0;
    Handle list = AllocateHandleClear(static_cast<std::int32_t>(count * kRecord));
    if (!list) return 0;
    std::memcpy(DerefHandle(list), data, std::min(size, count * kRecord));
    const std::vector<std::uint8_t> before(DerefHandleAs<std::uint8_t>(list), DerefHandleAs<std::uint8_t>(list) + count * kRecord);

    static sys::DeviceContext dc = 0;
    static std::uint8_t* bits = nullptr;
    if (!dc) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = 120;
        header.height = -20;
        header.bitCount = 32;
        sys::SelectDrawingObject(dc, sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits));
    }
    for (std::size_t i = 0; i < count; ++i) {
        DashStyleRecord r{};
        if (!GetDashStyleAt(static_cast<std::int32_t>(i), &r, list)) break;
        IsDashStyleValid(r);
        std::string text;
        DescribeDashStripe(r, true, &text);
        for (std::int32_t s = -1; s < 44; s += 5) GetDashSegmentLength(r, s, 0x40000);
        for (Fixed width : {Fixed{0x4000}, Fixed{0x10000}, Fixed{0x80000}}) {
            DashStyleRecord c = r;
            FitDashStyleToPixels(&c, width, 0x10000);
            c = r;
            CloseNarrowDashGaps(&c, width, 0x20000);
            c = r;
            std::int32_t drawn = 0;
            FitDashStyleToLength(&c, 0x640000, width, 1, &drawn);
            c = r;
            StretchDashStyle(&c, 0x30000, width);
            IsDotPattern(&r, width);
        }
        DashStyleRecord c = r;
        RemoveZeroSegments(&c);
        c = r;
        MakeDashStyleDrawable(&c);
        DrawDashStyleSample(dc, sys::DrawRect{0, 0, 120, 20}, c, kDashSampleWidth);
        FindDashStyleByName(r.name, &c, list);
    }
    const bool unchanged = std::memcmp(DerefHandle(list), before.data(), before.size()) == 0;
    FreeHandle(list);
    if (!unchanged) __builtin_trap();
    return 0;
}
