// The image row converter: rows of picture pixels in the form they are
// written, for the page's grey, a plate or four ink planes.
#include <cstdint>
#include <memory>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/colour_copy.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_validation.h"
#include "colour/value_conversion.h"
#include "print/picture_output.h"
#include "tests/callback_subscriber.h"
#include "tests/print/ps_job_fixture.h"

namespace {

using Conversion = std::unique_ptr<PixelConversion, void (*)(PixelConversion*)>;

Conversion Make(std::int32_t width, bool planes) {
    return Conversion(CreatePixelConversion(width, planes), FreePixelConversion);
}

// Pixels of every level of each primary, then of mixed colours.
std::vector<std::uint8_t> SweepRow() {
    std::vector<std::uint8_t> rgb;
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            rgb.push_back(std::uint8_t(c == 0 ? v : 0));
            rgb.push_back(std::uint8_t(c == 1 ? v : 0));
            rgb.push_back(std::uint8_t(c == 2 ? v : 0));
        }
    std::uint32_t seed = 12345;
    for (int i = 0; i < 4096 * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        rgb.push_back(std::uint8_t(seed >> 16));
    }
    rgb.insert(rgb.end(), {255, 255, 255, 254, 255, 255, 0, 0, 1});
    return rgb;
}

class PixelConversionRows : public psjob::PsJob {
protected:
    void SetUp() override {
        psjob::PsJob::SetUp();
        ASSERT_EQ(LoadColorCurves(), 0);
        InitColorModelRegistry();
        ASSERT_TRUE(PrepareLoadedColorList(GetDefaultColorList()));
    }
    void TearDown() override {
        test_callbacks::StopHost();
        GetColorPrintState().plate = 0;
        psjob::PsJob::TearDown();
    }
};

// The page's grey taken from tables matches the model conversion of every
// pixel, white staying 255 and black 0.
TEST_F(PixelConversionRows, TheGreyOfRgbRowsIsTheModelConversions) {
    const std::vector<std::uint8_t> rgb = SweepRow();
    const auto count = std::int32_t(rgb.size() / 3);
    Conversion tables = Make(count, false), general = Make(count, false);
    ASSERT_TRUE(tables && general);
    ASSERT_TRUE(tables->directGrey);
    general->directGrey = false;
    ASSERT_TRUE(RunPixelConversionSteps(tables.get(), rgb.data(), count));
    ASSERT_TRUE(RunPixelConversionSteps(general.get(), rgb.data(), count));
    ASSERT_EQ(tables->row.size(), std::size_t(count));
    for (std::int32_t x = 0; x < count; ++x)
        ASSERT_EQ(tables->row[std::size_t(x)], general->row[std::size_t(x)])
            << "pixel " << x << ": " << int(rgb[3 * x]) << "," << int(rgb[3 * x + 1]) << "," << int(rgb[3 * x + 2]);
    EXPECT_EQ(tables->row[std::size_t(count - 3)], 255);
    EXPECT_EQ(tables->row[std::size_t(count - 1)], 0);
}

// A module that converts components sees the picture's pixels: the tables
// step aside for it.
TEST_F(PixelConversionRows, AModuleConvertingComponentsSeesThePixels) {
    static int calls;
    calls = 0;
    test_callbacks::Listen({kCallbackConvertComponents}, [](std::int16_t, void*) { ++calls; });
    const std::uint8_t rgb[6] = {10, 200, 30, 250, 0, 5};
    Conversion conversion = Make(2, false);
    ASSERT_TRUE(conversion);
    EXPECT_FALSE(conversion->directGrey);
    ASSERT_TRUE(RunPixelConversionSteps(conversion.get(), rgb, 2));
    EXPECT_GT(calls, 0);
}

// Separated, each process plate writes its own ink (white 255 where the
// pixel has none of it); a plate of no process ink writes white; with
// planes the four inks follow each other.
TEST_F(PixelConversionRows, PlatesTakeTheirInkAndPlanesKeepFour) {
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    const std::uint8_t rgb[6] = {0, 255, 255, 255, 0, 255};  // cyan, magenta
    struct Case {
        std::int16_t plate;
        bool cyanPrints, magentaPrints;
    } cases[] = {{kColorCyan, true, false}, {kColorMagenta, false, true}, {kColorYellow, false, false}, {2, false, false}};
    for (const Case& c : cases) {
        GetColorPrintState().plate = c.plate;
        Conversion conversion = Make(2, false);
        ASSERT_TRUE(conversion);
        ASSERT_TRUE(RunPixelConversionSteps(conversion.get(), rgb, 2));
        EXPECT_EQ(conversion->row[0] < 128, c.cyanPrints) << "plate " << c.plate;
        EXPECT_EQ(conversion->row[1] < 128, c.magentaPrints) << "plate " << c.plate;
    }
    SetOutputFlags(kPortrait);
    GetColorPrintState().plate = 0;
    Conversion planes = Make(2, true);
    ASSERT_TRUE(planes);
    ASSERT_TRUE(RunPixelConversionSteps(planes.get(), rgb, 2));
    ASSERT_EQ(planes->row.size(), 8u);
    EXPECT_GT(planes->row[0], 128);  // cyan's cyan
    EXPECT_LT(planes->row[1], 128);  // cyan's magenta
    EXPECT_LT(planes->row[4], 128);  // magenta's cyan
    EXPECT_GT(planes->row[5], 128);  // magenta's magenta
}

// After the palette is loaded the pixels are indexes into it, one byte an
// entry, or four with planes.
TEST_F(PixelConversionRows, PaletteRowsLookTheirEntriesUp) {
    std::vector<std::uint8_t> palette(256 * 4);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i * 7);
    const std::uint8_t indexes[3] = {0, 255, 9};
    Conversion grey = Make(3, false), inks = Make(3, true);
    ASSERT_TRUE(grey && inks);
    SetPixelConversionToGrey(grey.get(), 3, false, palette);
    SetPixelConversionToGrey(inks.get(), 3, false, palette);
    ASSERT_TRUE(RunPixelConversionSteps(grey.get(), indexes, 3));
    ASSERT_TRUE(RunPixelConversionSteps(inks.get(), indexes, 3));
    EXPECT_EQ(grey->row, (std::vector<std::uint8_t>{0, std::uint8_t(255 * 7), 63}));
    ASSERT_EQ(inks->row.size(), 12u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(inks->row[std::size_t(4 + c)], std::uint8_t((255 * 4 + c) * 7));
        EXPECT_EQ(inks->row[std::size_t(8 + c)], std::uint8_t((9 * 4 + c) * 7));
    }
    // A row longer than the converter's width is refused.
    const std::uint8_t more[4] = {};
    EXPECT_FALSE(RunPixelConversionSteps(grey.get(), more, 4));
}

TEST(ExtractPixelComponent, PacksOneComponentOrTheFirstPastTheCount) {
    std::uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ExtractPixelComponent(row, 2, 4, 2);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[1], 7);
    std::uint8_t other[6] = {1, 2, 3, 4, 5, 6};
    ExtractPixelComponent(other, 2, 3, 9);
    EXPECT_EQ(other[0], 1);
    EXPECT_EQ(other[1], 4);
}

// On the plates of a six-ink output the converter turns pixels into the
// six inks with the output's colour request, and a plate takes its own
// component: a module's conversion puts pure red on orange alone.
TEST_F(PixelConversionRows, ASixInkPlateTakesItsComponentOfTheSixInks) {
    const Handle list = GetCurrentColorList();
    const ColorId cyan = FindProcessInkColor(list, kModelHexachrome, 0, kFindProcessInkCreate);
    const ColorId orange = FindProcessInkColor(list, kModelHexachrome, 4, kFindProcessInkCreate);
    ASSERT_FALSE((cyan | orange) & kColorIdEndBit);
    test_callbacks::Subscribe(300, [](void* data) -> std::uint32_t {
        struct Record {
            std::uint32_t header[2], handled, purpose;
            FourCharCode model;
        }* record = static_cast<Record*>(data);
        if ((record->purpose & 0xFFFF) == kPurposeSeparation) record->handled = 1, record->model = kModelHexachrome;
        return 0;
    });
    test_callbacks::Subscribe(kCallbackConvertComponents, [](void* data) -> std::uint32_t {
        auto* record = static_cast<ConvertComponentsCallbackRecord*>(data);
        if (record->targetModel != kModelHexachrome) return 0;
        const auto* in = static_cast<const std::uint16_t*>(ColorRequestAddress(record->source));
        auto* out = static_cast<std::uint16_t*>(ColorRequestAddress(record->target));
        for (std::uint32_t i = 0; i < record->count; ++i, in += 3, out += 6) {
            const bool red = in[0] == 65535 && in[1] == 0 && in[2] == 0;
            for (int n = 0; n < 6; ++n) out[n] = std::uint16_t(red ? (n == 4 ? 65535 : 0) : 32768);
        }
        record->handled = 1;
        return 0;
    });
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    const std::uint8_t rgb[6] = {255, 0, 0, 10, 20, 30};  // red, then any other colour
    const struct Case {
        ColorId plate;
        int component;
        std::uint8_t red;
    } cases[] = {{orange, 4, 0}, {cyan, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        GetColorPrintState().plate = std::int16_t(c.plate);
        Conversion conversion = Make(2, false);
        ASSERT_TRUE(conversion);
        EXPECT_EQ(conversion->model, kModelHexachrome);
        EXPECT_EQ(conversion->plateComponent, c.component);
        EXPECT_EQ(conversion->steps.back().purpose, 0x10001u) << "the output's colour request";
        ASSERT_TRUE(RunPixelConversionSteps(conversion.get(), rgb, 2));
        EXPECT_EQ(conversion->row[0], c.red);
        EXPECT_EQ(conversion->row[1], 127) << "half of the plate's ink";
    }
    SetOutputFlags(kPortrait);
}

}  // namespace
