#include "colour/pixel_jobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/value_conversion.h"
#include "conversion_fixture.h"

namespace {

class PixelJobsTest : public ConversionFixture {};

PixelLayout Layout(FourCharCode model, std::uint32_t width, std::uint32_t rows, std::uint8_t bits) {
    PixelLayout l{};
    l.model = model;
    l.width = width;
    l.rows = rows;
    l.bits = bits;
    return l;
}

TEST_F(PixelJobsTest, RowBytesFollowDepthPadsAndAlignment) {
    struct Case {
        std::uint8_t bits, alignment, trailingPad, extras;
        std::uint32_t width, rowBytes, bytesPerPixel;
    };
    const Case cases[] = {
        {8, 4, 0, 0, 3, 12, 3},  {8, 2, 1, 0, 3, 12, 4}, {8, 8, 0, 0, 3, 16, 3},
        {16, 1, 1, 0, 3, 24, 8},  // an odd pad of 16-bit data becomes even
        {1, 1, 2, 1, 10, 2, 0},   // one bit: one component, no pads or extras
        {8, 1, 0, 1, 5, 20, 4},
    };
    for (const Case& c : cases) {
        PixelLayout l = Layout(kModelRgb, c.width, 2, c.bits);
        l.alignment = c.alignment;
        l.trailingPad = c.trailingPad;
        l.extraChannels = c.extras;
        l.extraPlacement = 1;
        EXPECT_EQ(ComputePixelLayout(&l), 1);
        EXPECT_EQ(l.rowBytes, c.rowBytes) << int(c.bits) << " " << int(c.alignment);
        EXPECT_EQ(l.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(l.totalSize, c.rowBytes * 2);
    }
    PixelLayout grey = Layout(0, 4, 1, 7);
    EXPECT_EQ(ComputePixelLayout(&grey), 0);
    EXPECT_EQ(grey.model, kModelGray);
    EXPECT_EQ(grey.bits, 8);
    EXPECT_EQ(grey.fastClass, 1);
    PixelLayout plane = Layout(kModelCmyk, 3, 2, 16);
    plane.extraChannels = 1;
    plane.extraPlacement = 2;
    ComputePixelLayout(&plane);
    EXPECT_EQ(plane.extraPlaneOffset, 48u);
    EXPECT_EQ(plane.totalSize, 48u + 12u);
    PixelLayout lab = Layout(kModelLab, 1, 1, 8);
    ComputePixelLayout(&lab);
    EXPECT_EQ(lab.uniformComponents, 0);  // L repeats, a and b shift
    EXPECT_EQ(lab.fastClass, 0);
}

TEST_F(PixelJobsTest, BlackGenerationCurve) {
    const std::pair<int, int> points[] = {{0, 0}, {31, 0}, {64, 2}, {127, 31}, {128, 32}, {192, 96}, {255, 255}};
    for (auto [i, f] : points) {
        EXPECT_EQ(BlackGeneration(static_cast<std::uint8_t>(i)), f) << i;
        EXPECT_EQ(GetBlackGenerationTable()[i], 255 - f);
    }
}

struct Job {
    PixelJob job{};
    explicit Job(PixelLayout current, const std::vector<std::uint8_t>& data) {
        job.size = sizeof(job);
        job.model = current.model;
        job.current = current;
        ComputePixelLayout(&job.current);
        job.target = job.current;
        job.buffer = AllocateHandle(static_cast<std::int32_t>(data.size()));
        std::memcpy(DerefHandle(job.buffer), data.data(), data.size());
    }
    ~Job() {
        DisposeHandleAndClear(&job.buffer);
        DisposeHandleAndClear(&job.secondBuffer);
    }
    const std::uint8_t* bytes() const { return DerefHandleAs<std::uint8_t>(job.buffer); }
};

PixelStep Step(std::uint32_t kind, FourCharCode model = 0, std::uint32_t purpose = 3) {
    PixelStep s{};
    s.kind = kind;
    s.model = model;
    s.purpose = purpose;
    return s;
}

TEST_F(PixelJobsTest, RgbToCmykFastPathTakesHalfTheBlackOut) {
    Job j(Layout(kModelRgb, 2, 1, 8), {128, 128, 128, 255, 0, 0});
    j.job.target = Layout(kModelCmyk, 2, 1, 8);
    j.job.target.inverted = 1;
    ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelCmyk)));
    ASSERT_EQ(RunPixelJob(&j.job), 0);
    EXPECT_EQ(j.job.model, kModelCmyk);
    EXPECT_EQ(j.job.current.inverted, 1);
    const std::uint8_t expected[8] = {255 - 64, 255 - 64, 255 - 64, 255 - 31,  // grey: inks 64, black f(127)
                                      255, 0, 0, 255};                        // red: no black
    EXPECT_EQ(std::memcmp(j.bytes(), expected, 8), 0);
}

TEST_F(PixelJobsTest, AConversionWithoutMemoryFailsAndLeavesTheDataAsItWas) {
    // The target keeps the current layout, so no final repack could report
    // the shortage in the step's place.
    Job j(Layout(kModelRgb, 2, 1, 8), {128, 128, 128, 255, 0, 0});
    ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelCmyk)));
    FailAllocationsAfter(0);
    const std::int32_t result = RunPixelJob(&j.job);
    StopFailingAllocations();
    EXPECT_NE(result, 0);
    EXPECT_EQ(j.job.model, kModelRgb);
    const std::uint8_t unchanged[6] = {128, 128, 128, 255, 0, 0};
    EXPECT_EQ(std::memcmp(j.bytes(), unchanged, 6), 0);
}

TEST_F(PixelJobsTest, GeneralPathConvertsEveryValueAndRepacks) {
    // 8-bit CMYK to 8-bit RGB: through the 16-bit general path, then the
    // target layout with a row alignment of 4.
    Job j(Layout(kModelCmyk, 1, 2, 8), {0, 0, 0, 255, 0, 0, 0, 0});
    PixelLayout target = Layout(kModelRgb, 1, 2, 8);
    target.alignment = 4;
    j.job.target = target;
    ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelRgb)));
    ASSERT_EQ(RunPixelJob(&j.job), 0);
    EXPECT_EQ(j.job.current.rowBytes, 4u);
    const std::uint8_t* p = j.bytes();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[6], 255);
}

TEST_F(PixelJobsTest, AStepToTheCurrentModelOnlyRepacks) {
    Job j(Layout(kModelGray, 3, 1, 8), {0, 128, 255});
    j.job.target = Layout(kModelGray, 3, 1, 16);
    ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelGray)));
    ASSERT_EQ(RunPixelJob(&j.job), 0);
    std::uint16_t values[3];
    std::memcpy(values, j.bytes(), 6);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 128 * 257);
    EXPECT_EQ(values[2], 65535);
}

TEST_F(PixelJobsTest, EightStepsAtMost) {
    PixelJob job{};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(AddPixelStep(&job, Step(4)));
    EXPECT_FALSE(AddPixelStep(&job, Step(4)));
    EXPECT_EQ(job.stepCount, 8);
}

TEST_F(PixelJobsTest, InvertColouriseAndCurves) {
    {
        Job j(Layout(kModelRgb, 1, 1, 8), {10, 20, 30});
        AddPixelStep(&j.job, Step(4));
        ASSERT_EQ(RunPixelJob(&j.job), 0);
        EXPECT_EQ(j.bytes()[0], 245);
        EXPECT_EQ(j.bytes()[2], 225);
    }
    {
        // Grey 0 and 255 coloured by a two-colour RGB table.
        Job j(Layout(kModelGray, 2, 1, 8), {0, 255});
        std::vector<std::uint8_t> table(256 * 3, 0);
        table[0] = 200;            // grey 0: red 200
        table[255 * 3 + 2] = 100;  // grey 255: blue 100
        PixelStep s = Step(2, kModelRgb, 6);
        s.bits = 8;
        CopyBytesToNewHandle(table.data(), &s.table, static_cast<std::int32_t>(table.size()));
        AddPixelStep(&j.job, s);
        j.job.target = Layout(kModelRgb, 2, 1, 8);
        ASSERT_EQ(RunPixelJob(&j.job), 0);
        const std::uint8_t expected[6] = {200, 0, 0, 0, 0, 100};
        EXPECT_EQ(std::memcmp(j.bytes(), expected, 6), 0);
        DisposeHandleAndClear(&s.table);
    }
    {
        Job j(Layout(kModelGray, 2, 1, 8), {3, 4});
        std::vector<std::uint8_t> table(256);
        for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i * 2);
        PixelStep s = Step(3, kModelGray, 6);
        CopyBytesToNewHandle(table.data(), &s.table, 256);
        AddPixelStep(&j.job, s);
        ASSERT_EQ(RunPixelJob(&j.job), 0);
        EXPECT_EQ(j.bytes()[0], 6);
        EXPECT_EQ(j.bytes()[1], 8);
        DisposeHandleAndClear(&s.table);
    }
    {
        Job j(Layout(kModelGray, 8, 1, 1), {0xF0});
        AddPixelStep(&j.job, Step(4));
        EXPECT_EQ(RunPixelJob(&j.job), -108);
    }
}

TEST_F(PixelJobsTest, MaskedPixelsTakeTheFillAndShortBuffersAreRefused) {
    PixelLayout source = Layout(kModelRgb, 2, 1, 8);
    source.extraChannels = 1;
    source.extraPlacement = 1;
    source.maskChannel = 1;
    const std::uint8_t pixels[8] = {10, 20, 30, 255, 10, 20, 30, 0};
    Handle in = kNoHandle, out = AllocateHandle(1);
    CopyBytesToNewHandle(pixels, &in, 8);
    PixelLayout target = Layout(kModelRgb, 2, 1, 8);
    target.fill = 1;
    ASSERT_EQ(RepackPixels(&source, in, &target, out), 1);
    const std::uint8_t expected[6] = {10, 20, 30, 255, 255, 255};
    EXPECT_EQ(std::memcmp(DerefHandle(out), expected, 6), 0);
    ResizeHandle(in, 5);
    EXPECT_EQ(RepackPixels(&source, in, &target, out), 0);
    DisposeHandleAndClear(&in);
    DisposeHandleAndClear(&out);
}

}  // namespace

namespace {

// Table-read 16-bit RGB into 8-bit grey: ink coverage, masked pixels paper
// white, the mask byte kept when both layouts have one.
TEST_F(PixelJobsTest, TableReadRgbToGreyKeepsTheMask) {
    std::vector<std::uint8_t> identity(256);
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
    PixelLayout l = Layout(kModelRgb, 3, 1, 16);
    l.extraChannels = 1;
    l.extraPlacement = 1;
    l.maskChannel = 1;
    l.tableKind = 1;
    l.valueShift = 8;
    CopyBytesToNewHandle(identity.data(), &l.valueTable, 256);
    const std::uint16_t samples[12] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,  // white, inside
                                       0, 0, 0, 0xFFFF,                 // black, inside
                                       0, 0, 0, 0};                     // black, outside
    std::vector<std::uint8_t> data(24);
    std::memcpy(data.data(), samples, 24);
    Job j(l, data);
    j.job.target = Layout(kModelGray, 3, 1, 8);
    j.job.target.extraChannels = 1;
    j.job.target.extraPlacement = 1;
    j.job.target.maskChannel = 1;
    PixelStep step{};
    step.kind = 1;
    step.model = kModelGray;
    step.purpose = 3;
    AddPixelStep(&j.job, step);
    ASSERT_EQ(RunPixelJob(&j.job), 0);
    const std::uint8_t expected[6] = {0, 255, 255, 255, 0, 0};
    EXPECT_EQ(std::memcmp(j.bytes(), expected, 6), 0);
    EXPECT_EQ(j.job.current.bits, 8);
    EXPECT_EQ(j.job.current.tableKind, 0);
    DisposeHandleAndClear(&l.valueTable);
}

}  // namespace

namespace {

// 16-bit samples read through an identity byte table (the high byte).
struct TableRead {
    std::vector<std::uint8_t> identity = std::vector<std::uint8_t>(256);
    PixelLayout layout{};
    TableRead(FourCharCode model, std::uint32_t width, bool mask) {
        for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
        layout = Layout(model, width, 1, 16);
        if (mask) {
            layout.extraChannels = 1;
            layout.extraPlacement = 1;
            layout.maskChannel = 1;
        }
        layout.tableKind = 1;
        layout.valueShift = 8;
        CopyBytesToNewHandle(identity.data(), &layout.valueTable, 256);
    }
    ~TableRead() { DisposeHandleAndClear(&layout.valueTable); }
    // Every value of a pixel but the mask (the last of maskStride) is read
    // through the table, so its low byte is never seen.
    static std::vector<std::uint8_t> Samples(const std::vector<std::uint16_t>& high, std::size_t maskStride = 0) {
        std::vector<std::uint8_t> data(high.size() * 2);
        for (std::size_t i = 0; i < high.size(); ++i) {
            const bool mask = maskStride != 0 && i % maskStride == maskStride - 1;
            const auto v = static_cast<std::uint16_t>(mask ? high[i] * 257 : high[i] << 8 | 0x7F);
            std::memcpy(data.data() + i * 2, &v, 2);
        }
        return data;
    }
};

PixelLayout FourBytePixels(bool maskFirst) {
    PixelLayout l = Layout(kModelRgb, 0, 1, 8);
    if (maskFirst) {
        l.extraChannels = 1;
        l.extraPlacement = 0;
        l.maskChannel = 1;
    } else {
        l.leadingPad = 1;
    }
    return l;
}

TEST_F(PixelJobsTest, TableReadCmykToRgbGivesFourBytePixels) {
    struct Case {
        bool mask;  // both layouts keep one
        std::uint8_t expected[8];
    };
    // (c, m, y, k) = (0, 128, 255, 64) inside, then a pixel outside the mask.
    const Case cases[] = {
        {true, {255, 191, 95, 0, 0, 255, 255, 255}},
        {false, {0, 191, 95, 0, 0, 191, 95, 0}},  // no mask: both pixels converted, pad 0
    };
    for (const Case& c : cases) {
        TableRead t(kModelCmyk, 2, c.mask);
        Job j(t.layout, c.mask ? TableRead::Samples({0, 128, 255, 64, 255, 0, 128, 255, 64, 0}, 5)
                               : TableRead::Samples({0, 128, 255, 64, 0, 128, 255, 64}));
        j.job.target = FourBytePixels(c.mask);
        j.job.target.width = 2;
        ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelRgb)));
        ASSERT_EQ(RunPixelJob(&j.job), 0);
        EXPECT_EQ(j.job.model, kModelRgb);
        EXPECT_EQ(j.job.current.bits, 8);
        EXPECT_EQ(j.job.current.bytesPerPixel, 4u);
        EXPECT_EQ(std::memcmp(j.bytes(), c.expected, 8), 0) << "mask " << c.mask;
    }
}

TEST_F(PixelJobsTest, TableReadLabToRgbConvertsInPlaceAndDropsTheTable) {
    TableRead t(kModelLab, 2, true);
    const std::vector<std::uint16_t> high = {200, 100, 160, 255, 40, 128, 128, 0};
    Job j(t.layout, TableRead::Samples(high, 4));
    j.job.target = j.job.current;  // keep the layout: what the path leaves is seen as it is
    j.job.target.model = kModelRgb;
    j.job.target.tableKind = 0;
    j.job.target.valueShift = 0;
    j.job.target.valueTable = kNoHandle;
    const Handle before = j.job.buffer;
    ASSERT_TRUE(AddPixelStep(&j.job, Step(1, kModelRgb)));
    ASSERT_EQ(RunPixelJob(&j.job), 0);
    EXPECT_EQ(j.job.buffer, before) << "converted where the samples lie";
    EXPECT_EQ(j.job.current.tableKind, 0);
    EXPECT_EQ(j.job.current.model, kModelRgb);
    for (int pixel = 0; pixel < 2; ++pixel) {
        const std::uint16_t lab[3] = {static_cast<std::uint16_t>(high[pixel * 4] * 257),
                                      static_cast<std::uint16_t>(high[pixel * 4 + 1] << 8),
                                      static_cast<std::uint16_t>(high[pixel * 4 + 2] << 8)};
        std::uint16_t rgb[3] = {};
        LabToRgb(lab, rgb);
        std::uint16_t got[4];
        std::memcpy(got, j.bytes() + pixel * 8, 8);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], rgb[c]) << pixel << " " << c;
        EXPECT_EQ(got[3], high[pixel * 4 + 3] * 257) << "the mask stays";
    }
}

TEST_F(PixelJobsTest, TableReadRgbRepacksIntoFourBytePixels) {
    struct Case {
        bool maskFirst;
        std::uint8_t fill;
        std::uint8_t expected[8];
    };
    const Case cases[] = {
        {false, 0, {255, 10, 20, 30, 255, 255, 255, 255}},  // a plain pad is 255; outside white without a fill
        {true, 0, {255, 10, 20, 30, 0, 255, 255, 255}},     // the mask keeps 0 outside
        {false, 2, {255, 10, 20, 30, 255, 0, 0, 0}},        // the fill asked: solid black
    };
    for (const Case& c : cases) {
        TableRead t(kModelRgb, 2, true);
        const std::vector<std::uint8_t> data = TableRead::Samples({10, 20, 30, 255, 40, 50, 60, 0}, 4);
        Handle in = kNoHandle, out = AllocateHandle(1);
        CopyBytesToNewHandle(data.data(), &in, static_cast<std::int32_t>(data.size()));
        PixelLayout target = FourBytePixels(c.maskFirst);
        target.width = 2;
        target.fill = c.fill;
        ASSERT_EQ(RepackPixels(&t.layout, in, &target, out), 1);
        const auto* got = DerefHandleAs<std::uint8_t>(out);
        EXPECT_EQ(std::vector<int>(got, got + 8), std::vector<int>(c.expected, c.expected + 8)) << c.maskFirst << " " << int(c.fill);
        DisposeHandleAndClear(&in);
        DisposeHandleAndClear(&out);
    }
}

}  // namespace
