// The PostScript drawing procedures: the words each primitive writes, what
// the cache leaves out, and Ghostscript's rendering of them against the
// port's own drawing of the same shapes.
#include "print/postscript_drawing.h"

#include "print/postscript_bits.h"
#include "system/draw/text.h"

#include <array>
#include <functional>

#include "colour/colour_conversion.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_validation.h"
#include "colour/value_conversion.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "print/postscript_metafile.h"
#include "tests/platform/metafile_builder.h"
#include "tests/platform/port_fixture.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"

namespace {

constexpr std::uint8_t kGrey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr std::uint8_t kBlack[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class PsDrawing : public psjob::PsJob {
protected:
    void SetUp() override {
        psjob::PsJob::SetUp();
        StopFailingAllocations();
        drawing.Open(kWidth, kHeight);
        ResetPsDrawingState(&port);
        GetColorPrintState() = ColorPrintState{};
    }
    void TearDown() override {
        drawing.Close();
        PsColorConversion() = false;
        PsSurveyDrawing() = false;
        GetColorPrintState() = ColorPrintState{};
        psjob::PsJob::TearDown();
    }
    // What a piece of drawing writes through the PostScript procedures.
    template <typename Draw>
    std::string Written(Draw draw) {
        Take();
        port.drawingProcs = &procs;
        draw();
        port.drawingProcs = nullptr;
        return Take();
    }
    PsDrawingPort drawing;
    GraphicsPort& port = drawing.port;
    DrawingProcs& procs = drawing.procs;
    std::unique_ptr<TestMap>& surface = drawing.surface;
};

// A polygon record as the port makes it: size, bounds, points.
Handle PolygonRecord(std::initializer_list<ShortPoint> points) {
    Handle polygon = AllocateHandle(std::int32_t(10 + 4 * points.size()));
    auto* bytes = DerefHandleAs<std::uint8_t>(polygon);
    const std::int16_t size = std::int16_t(10 + 4 * points.size());
    std::memcpy(bytes, &size, 2);
    std::memset(bytes + 2, 0, 8);
    int i = 0;
    for (const ShortPoint p : points) std::memcpy(bytes + 10 + 4 * i++, &p, 4);
    return polygon;
}

Handle Polygon(std::initializer_list<ShortPoint> points) {
    Handle polygon = BeginPolygon();
    bool first = true;
    for (const ShortPoint p : points) {
        if (first) MovePenTo(p.h, p.v);
        else DrawLineTo(p.h, p.v);
        first = false;
    }
    EndPolygon();
    return polygon;
}

TEST_F(PsDrawing, EachPrimitiveWritesItsWords) {
    const ShortRect box{10, 20, 50, 40};  // left, top, right, bottom
    struct Case {
        const char* name;
        void (*draw)(const ShortRect&);
        const char* words;
    } cases[] = {
        {"frame, inset by half the pen", [](const ShortRect& r) { FrameShortRect(r); }, "20.5 10.5 39.5 49.5 0 T rc\r\n"},
        {"paint", [](const ShortRect& r) { PaintShortRect(r); }, "20 10 40 50 1 T rc\r\n"},
        {"erase as paint in white", [](const ShortRect& r) { EraseShortRect(r); }, "64 gr\r\n20 10 40 50 1 T rc\r\n"},
        {"invert, no paint", [](const ShortRect& r) { InvertShortRect(r); }, "20 10 40 50 3 T rc\r\n"},
        {"oval", [](const ShortRect& r) { PaintOval(r); }, "20 10 40 50 1 T ov\r\n"},
        {"round rectangle", [](const ShortRect& r) { PaintRoundRect(r, 8, 6); }, "20 10 40 50 5.5 7.5 1 rr\r\n"},
        {"arc from 12 o'clock, a quarter", [](const ShortRect& r) { PaintArc(r, 0, 90); },
         "20 10 40 50 270 360 1 ar\r\n"},
        {"arc ending before it starts", [](const ShortRect& r) { FrameArc(r, 90, -180); },
         "20.5 10.5 39.5 49.5 -180 0 0 ar\r\n"},
        {"line", [](const ShortRect&) { MovePenTo(5, 6), DrawLineTo(70, 80); }, "g\r\n1 a\r\n70 80 5 6 m l n\r\nG\r\n"},
    };
    for (const Case& c : cases) {
        ResetPsDrawingState(&port);
        EXPECT_EQ(Written([&] { c.draw(box); }), c.words) << c.name;
    }
}

TEST_F(PsDrawing, NothingIsWrittenForAShapeThatDrawsNothing) {
    const ShortRect box{10, 20, 50, 40};
    const sys::DrawObject pen = sys::SelectDrawingObject(port.dc, sys::GetStockDrawingObject(sys::kStockNullPen));
    EXPECT_EQ(Written([&] { FrameShortRect(box); }), "") << "null pen";
    sys::SelectDrawingObject(port.dc, pen);
    const sys::DrawObject brush = sys::SelectDrawingObject(port.dc, sys::GetStockDrawingObject(sys::kStockNullBrush));
    std::int16_t verb = kPaintVerb;
    EXPECT_FALSE(BeginPsDrawing(&verb)) << "hollow brush";
    sys::SelectDrawingObject(port.dc, brush);
    const int rop = sys::SetRop2(port.dc, sys::kRop2Nop);
    verb = kFrameVerb;
    EXPECT_FALSE(BeginPsDrawing(&verb)) << "an operation that draws nothing";
    sys::SetRop2(port.dc, rop);
    EXPECT_EQ(GetPsDrawingState().depth, 0);
    EXPECT_EQ(Take(), "");
}

TEST_F(PsDrawing, SettingsAlreadyInForceAreNotWrittenAgain) {
    SetForeColorRGB(RGBColor{0x8000, 0x8000, 0x8000});
    const std::string two = Written([] {
        PaintShortRect(ShortRect{0, 0, 10, 10});
        PaintShortRect(ShortRect{20, 0, 30, 10});
    });
    EXPECT_EQ(two, "32 gr\r\n0 0 10 10 1 T rc\r\n0 20 10 30 1 T rc\r\n") << "one grey for two boxes";
    // A solid paint after a pattern gives the saved screen back first.
    SetForeColorRGB(RGBColor{0, 0, 0});
    const std::string patterned = Written([] {
        SetPenPattern(kGrey);
        PaintShortRect(ShortRect{0, 0, 10, 10});
        PaintShortRect(ShortRect{0, 0, 10, 10});
        SetPenPattern(kBlack);
        PaintShortRect(ShortRect{0, 0, 10, 10});
    });
    EXPECT_EQ(patterned, "32 <AA55AA55AA55AA55> pat\r\n0 0 10 10 1 T rc\r\n0 0 10 10 1 T rc\r\n0 sg\r\n0 0 10 10 1 T rc\r\n");
    SetColourOutput(true);
    ResetPsDrawingState(&port);
    SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
    const std::string colour = Written([] {
        SetPenPattern(kGrey);
        PaintShortRect(ShortRect{0, 0, 10, 10});
        SetPenPattern(kBlack);
        PaintShortRect(ShortRect{0, 0, 10, 10});
        PaintShortRect(ShortRect{0, 0, 10, 10});
    });
    EXPECT_EQ(colour.substr(0, 9), "docpat{\r\n");
    EXPECT_NE(colour.find("cpat\r\n}{\r\n32 <AA55AA55AA55AA55> pat\r\n}ifelse\r\n"), std::string::npos);
    EXPECT_NE(colour.find("}ifelse\r\n0 0 10 10 1 T rc\r\nrstrscr\r\n1 0 0 R\r\n0 0 10 10 1 T rc\r\n0 0 10 10 1 T rc\r\n"),
              std::string::npos)
        << colour;
}

TEST_F(PsDrawing, PenSizesAreWrittenAsIntegersOnlyWhenBothSizesShareABit) {
    struct { ShortPoint size; const char* words; } cases[] = {
        {{1, 2}, "2 1 pen\r\n"},  // 1 AND 2 is 0: fixed-point numbers
        {{3, 3}, "3 3 pen\r\n"},
        {{0, 1}, "1 .25 pen\r\n"},
        {{2, 0}, ".25 2 pen\r\n"},
    };
    for (const auto& c : cases) {
        ResetPsDrawingState(&port);
        port.penSize = c.size;
        Take();
        SetPsPenAndPaint(kInvertVerb, nullptr);
        EXPECT_EQ(Take(), "") << "a changed pen waits for a frame";
        SetPsPenAndPaint(kFrameVerb, nullptr);
        EXPECT_EQ(Take(), c.words) << c.size.h << "x" << c.size.v;
    }
    // The frame's pen comes from the context's pen through its extents; a
    // zero window extent leaves the width as it is.
    SetPenSize(3, 3);
    ResetPsDrawingState(&port);
    sys::SetMapMode(port.dc, sys::kMapAnisotropic);
    sys::SetWindowExtent(port.dc, 1, 1);
    sys::SetViewportExtent(port.dc, 2, 1);
    EXPECT_EQ(Written([] { FrameShortRect(ShortRect{0, 0, 10, 10}); }), "3 6 pen\r\n1.5 3 8.5 7 0 T rc\r\n");
    EXPECT_EQ(LogicalToDeviceWidth(0, 7), 7);
    sys::SetMapMode(port.dc, sys::kMapText);
}

TEST_F(PsDrawing, PolygonsAreOnePathWhateverTheirSubPaths) {
    Handle triangle = PolygonRecord({{10, 10}, {50, 10}, {30, 40}});
    const std::string one = Written([&] { PaintPolygon(triangle); });
    EXPECT_EQ(one, "g np\r\n10 10 m\r\n50 10 l\r\n30 40 l\r\n1 ep\r\n");
    sys::SetPolyFillMode(port.dc, sys::kFillWinding);
    EXPECT_NE(Written([&] { PaintPolygon(triangle); }).find("30 40 l\r\nv G cps np mif\r\n"), std::string::npos);
    sys::SetPolyFillMode(port.dc, sys::kFillAlternate);
    Handle square = PolygonRecord({{60, 10}, {90, 10}, {90, 40}, {60, 40}});
    const std::string two = Written([&] {
        PsPolygonProc(std::int16_t(kPaintVerb | kPsPolygonMore), triangle);
        PsPolygonProc(std::int16_t(kPaintVerb | kPsPolygonContinue), square);
    });
    EXPECT_EQ(psjob::PsJob::Take(), "");
    std::size_t gnp = 0, ends = 0;
    for (std::size_t at = two.find("g np"); at != std::string::npos; at = two.find("g np", at + 1)) ++gnp;
    for (std::size_t at = two.find(" ep"); at != std::string::npos; at = two.find(" ep", at + 1)) ++ends;
    EXPECT_EQ(gnp, 1u);
    EXPECT_EQ(ends, 1u);
    EXPECT_EQ(GetPsDrawingState().depth, 0);
    FreeHandle(triangle);
    FreeHandle(square);
}

TEST_F(PsDrawing, SeparatedPicturesTakeThePlatesComponent) {
    // The plates are the colour list's process inks in the separation
    // model, which a list gets when it is prepared, as every document's is.
    ASSERT_EQ(LoadColorCurves(), 0);
    InitColorModelRegistry();
    ASSERT_TRUE(PrepareLoadedColorList(GetDefaultColorList()));
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    PsColorConversion() = true;
    SetForeColorRGB(RGBColor{0x4000, 0x4000, 0x4000});
    struct { std::int16_t plate; const char* grey; } plates[] = {{5, "64 gr"}, {1, "16 gr"}};
    for (const auto& p : plates) {
        ResetPsDrawingState(&port);
        GetColorPrintState().plate = p.plate;
        EXPECT_EQ(Written([] { PaintShortRect(ShortRect{0, 0, 10, 10}); }).substr(0, 5), p.grey) << p.plate;
    }
    // Red on the magenta plate is the full ink: black.
    SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
    ResetPsDrawingState(&port);
    GetColorPrintState().plate = 6;
    EXPECT_EQ(Written([] { PaintShortRect(ShortRect{0, 0, 10, 10}); }), "0 0 10 10 1 T rc\r\n") << "still grey 0";
    FreeColorCurves();
}

TEST_F(PsDrawing, TheSurveyWritesNothingAndNotesGreyOrColour) {
    SetColourOutput(true);
    PsSurveyDrawing() = true;
    PsPagePlateFlags() = 0;
    SetForeColorRGB(RGBColor{0x2000, 0x2000, 0x2000});
    EXPECT_EQ(Written([] { PaintShortRect(ShortRect{0, 0, 10, 10}); }), "");
    EXPECT_EQ(PsPagePlateFlags(), kPlateFlagGrey);
    SetForeColorRGB(RGBColor{0, 0x8000, 0xFFFF});
    EXPECT_EQ(Written([] { FrameOval(ShortRect{0, 0, 10, 10}); }), "");
    EXPECT_EQ(PsPagePlateFlags(), kPlateFlagGrey | kPlateFlagColor);
    EXPECT_EQ(GetPsDrawingState().depth, 0);
}

// Ghostscript's rendering of the PostScript against the port's own pixels.
class PsDrawingRendered : public PsDrawing {
protected:
    // The same drawing on the port and through a job; the share of pixels
    // whose grey differs by more than a quarter from every printed pixel
    // around it.
    template <typename Draw>
    double Mismatch(Draw draw, const char* keepAs, const char* device = "pgmraw") {
        draw();
        Take();
        Header();
        BeginPage();
        port.drawingProcs = &procs;
        ResetPsDrawingState(&port);
        draw();
        port.drawingProcs = nullptr;
        EndPage();
        const std::string job = Take();
        const psjob::Rendered r = psjob::RunGhostscript(job, device, kWidth, kHeight, keepAs);
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        psjob::ExpectRefereed(job, kWidth, kHeight);
        if (r.width != kWidth || r.height != kHeight) return 1.0;
        for (const std::string& n : psjob::UndefinedNames(job.substr(0, job.find("%%EndSetup")) + "%%EndSetup\n",
                                                          psjob::CollectNames(psjob::WithoutPrologResources(job))))
            ADD_FAILURE() << "undefined: " << n;
        // Both images are kept beside the job for a person to compare.
        std::ofstream screen(std::string(VENNAR_TEST_OUTPUT_DIR) + "/" + keepAs + "_screen.pgm", std::ios::binary);
        std::ofstream printed(std::string(VENNAR_TEST_OUTPUT_DIR) + "/" + keepAs + "_printed.pgm", std::ios::binary);
        screen << "P5\n" << kWidth << " " << kHeight << "\n255\n";
        printed << "P5\n" << kWidth << " " << kHeight << "\n255\n";
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t p = surface->Pixel(x, y);
                const int grey = int((2 * ((p >> 16) & 255) + 5 * ((p >> 8) & 255) + (p & 255)) / 8);
                screen.put(char(grey));
                printed.put(char(r.At(x, y)));
                // An edge a pixel away counts as the same: strokes are
                // centred on the path in PostScript and hang right and down
                // from it on the screen.
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int px = x + dx, py = y + dy;
                        near = px >= 0 && py >= 0 && px < kWidth && py < kHeight && std::abs(grey - r.At(px, py)) <= 64;
                    }
                differing += !near;
            }
        return double(differing) / (kWidth * kHeight);
    }
};

TEST_F(PsDrawingRendered, ShapesMatchTheScreenDrawing) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Handle polygon = Polygon({{140, 60}, {190, 85}, {140, 110}});
    const double share = Mismatch(
        [polygon] {
            SetForeColorRGB(RGBColor{0, 0, 0});
            SetPenSize(1, 1);
            PaintShortRect(ShortRect{10, 10, 60, 50});
            EraseShortRect(ShortRect{20, 20, 30, 30});
            SetPenSize(3, 3);
            FrameOval(ShortRect{70, 10, 130, 50});
            SetPenSize(2, 2);
            FrameShortRect(ShortRect{140, 10, 190, 50});
            SetForeColorRGB(RGBColor{0x6000, 0x6000, 0x6000});
            PaintRoundRect(ShortRect{10, 60, 60, 110}, 20, 20);
            PaintArc(ShortRect{70, 60, 130, 110}, 45, 270);
            PaintPolygon(polygon);
            SetPenSize(1, 1);
            SetForeColorRGB(RGBColor{0, 0, 0});
            MovePenTo(5, 115), DrawLineTo(195, 115);
        },
        "drawing_shapes");
    FreeHandle(polygon);
    EXPECT_LT(share, 0.01) << "see test-output/drawing_shapes.ps";
}

// Polygons recorded while the PostScript procedures are in force, as item
// drawing records them: the recorded lines are the polygon's points, not
// strokes of their own, so a painted polygon prints filled and a framed one
// only framed.
TEST_F(PsDrawingRendered, PolygonsRecordedOnThePageAreFilledOrFramed) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Take();
    Header();
    BeginPage();
    port.drawingProcs = &procs;
    ResetPsDrawingState(&port);
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetPenSize(2, 2);
    const auto record = [](std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
        Handle polygon = BeginPolygon();
        MovePenTo(left, top);
        DrawLineTo(right, top);
        DrawLineTo(right, bottom);
        DrawLineTo(left, bottom);
        DrawLineTo(left, top);
        EndPolygon();
        return polygon;
    };
    const std::string before = Take();
    Handle painted = record(20, 20, 80, 100);
    EXPECT_EQ(Take(), "") << "recording writes nothing";
    PaintPolygon(painted);
    const std::string paint = Take();
    Handle framed = record(120, 20, 180, 100);
    FramePolygon(framed);
    const std::string frame = Take();
    port.drawingProcs = nullptr;
    EXPECT_EQ(paint.find("m l n"), std::string::npos) << paint;
    EXPECT_NE(paint.find("20 20 m\r\n80 20 l\r\n80 100 l\r\n20 100 l\r\n20 20 l\r\n1 ep"), std::string::npos)
        << paint;
    EXPECT_EQ(frame.find("m l n"), std::string::npos) << frame;
    EXPECT_NE(frame.find("0 ep"), std::string::npos) << frame;
    FreeHandle(painted);
    FreeHandle(framed);
    EndPage();
    const std::string job = before + paint + frame + Take();
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "drawing_recorded_polygons");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.width, kWidth);
    ASSERT_EQ(r.height, kHeight);
    struct Probe { int x, y; bool dark; const char* what; } probes[] = {
        {50, 60, true, "inside the painted polygon"},
        {30, 90, true, "near a corner of the painted polygon"},
        {150, 60, false, "inside the framed polygon"},
        {130, 90, false, "near a corner inside the framed polygon"},
        {120, 60, true, "on the framed polygon's left edge"},
        {150, 100, true, "on the framed polygon's bottom edge"},
        {100, 60, false, "between the two"},
    };
    for (const Probe& p : probes) EXPECT_EQ(r.At(p.x, p.y) < 128, p.dark) << p.what << ": " << r.At(p.x, p.y);
}

TEST_F(PsDrawingRendered, PatternsMatchTheScreenPatternOnAHalftoningDevice) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr std::uint8_t kLines[8] = {0xFF, 0x00, 0xFF, 0x00, 0x81, 0x42, 0x24, 0x18};
    const double share = Mismatch(
        [&] {
            SetForeColorRGB(RGBColor{0, 0, 0});
            SetPenPattern(kGrey);
            PaintShortRect(ShortRect{8, 8, 88, 88});
            SetPenPattern(kLines);
            PaintShortRect(ShortRect{104, 8, 184, 88});
            SetPenPattern(kBlack);
            PaintShortRect(ShortRect{8, 96, 184, 112});
        },
        "drawing_patterns", "pbmraw");
    EXPECT_LT(share, 0.01) << "see test-output/drawing_patterns.ps";
}

}  // namespace

namespace {

// A 1-bit bitmap (first colour black), a grey ramp and a colour pixel map.
struct Bitmaps {
    TestMap bits{24, 10, 1};
    TestMap grey{32, 16, 8};
    TestMap colour{24, 16, 32};
    Bitmaps() {
        bits.map.rowBytes &= std::uint16_t(~kPixelMapFlag);  // a plain bitmap, not a pixel map
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 3; ++x) bits.bits[y * bits.stride + x] = std::uint8_t((x + y) % 2 ? 0xF0 : 0x3C);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) grey.bits[y * grey.stride + x] = std::uint8_t(x * 8);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                std::uint8_t* p = colour.bits + y * colour.stride + 4 * x;
                p[0] = std::uint8_t(y * 16), p[1] = std::uint8_t(x * 10), p[2] = x < 12 ? 255 : 0, p[3] = 0;
            }
    }
};

TEST_F(PsDrawing, BinarySectionsCountExactlyWhatFollowsTheirComment) {
    Bitmaps maps;
    struct Form { const char* name; std::uint32_t format; std::uint8_t streamFlags; } forms[] = {
        {"binary", kPsDataBinary, 0},
        {"run-length", kPsDataBinary, kPsStreamRunLength},
        {"clean 8-bit", kPsDataClean8Bit, 0},
    };
    for (const Form& f : forms) {
        SetOutputFlags(kPortrait | (f.format << kPsDataFormatShift));
        SetPsStreamFlags(f.streamFlags);
        for (const PixelMapRecord* map : {&maps.bits.map, &maps.grey.map}) {
            const std::string out = Written([&] {
                CopyPixelRect(map, &surface->map, map->bounds, ShortRect{10, 10, 58, 30}, 0, 0);
            });
            const std::size_t comment = out.find("%%BeginBinary: ");
            ASSERT_NE(comment, std::string::npos) << f.name;
            const std::size_t data = out.find("\r\n", comment) + 2;
            const std::size_t end = out.find("\r\n%%EndBinary", data);
            ASSERT_NE(end, std::string::npos) << f.name;
            EXPECT_EQ(std::stoul(out.substr(comment + 15)), end - data) << f.name;
            if (f.streamFlags == 0 && f.format == kPsDataBinary && map == &maps.bits.map) {
                EXPECT_EQ(out.substr(comment, 18), "%%BeginBinary: 34 ") << "10 rows of 3 bytes and the word";
            }
        }
    }
}

TEST_F(PsDrawing, BitmapWordsFollowTheRectangles) {
    Bitmaps maps;
    // Mirrored: the destination's left past its right.
    const std::string mirrored = Written([&] {
        CopyPixelRect(&maps.bits.map, &surface->map, maps.bits.map.bounds, ShortRect{58, 10, 10, 30}, 0, 0);
    });
    EXPECT_EQ(mirrored.substr(0, mirrored.find("bmp")), "24 10 T F 3 200 10 -1152 24 10 0 10 1152 0 F ");
    // Wholly outside the bitmap: nothing.
    EXPECT_EQ(Written([&] {
                  CopyPixelRect(&maps.bits.map, &surface->map, ShortRect{30, 0, 40, 5}, ShortRect{0, 0, 10, 5}, 0, 0);
              }),
              "");
    const std::string image = Written([&] {
        CopyPixelRect(&maps.grey.map, &surface->map, maps.grey.map.bounds, ShortRect{0, 0, 64, 32}, 0, 0);
    });
    EXPECT_EQ(image.substr(0, image.find("image")), "save\r\n64 32 0 0 t S\r\n32 16 8 [32 0 0 16 0 0]\r\n32 1 rdstr\r\n");
    SetColourOutput(true);
    const std::string colour = Written([&] {
        CopyPixelRect(&maps.colour.map, &surface->map, maps.colour.map.bounds, ShortRect{0, 0, 24, 16}, 0, 0);
    });
    EXPECT_NE(colour.find("24 4 rdstr\r\nT 4 clrimg\n"), std::string::npos);
    EXPECT_FALSE(PsFourComponentImage());
}

// A separated image's pixels take the plate's ink as shapes do: through the
// separation model, the plate's component found among the list's inks.
TEST_F(PsDrawing, SeparatedImagesTakeThePlatesInkAsShapesDo) {
    ASSERT_EQ(LoadColorCurves(), 0);
    InitColorModelRegistry();
    ASSERT_TRUE(PrepareLoadedColorList(GetDefaultColorList()));
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    TestMap pixel{1, 1, 32};
    pixel.bits[0] = 0x20, pixel.bits[1] = 0x40, pixel.bits[2] = 0x80;  // blue, green, red
    for (const std::int16_t plate : {5, 6, 7, 1}) {
        SCOPED_TRACE(plate);
        GetColorPrintState().plate = plate;
        ResetPsDrawingState(&port);
        const std::string out = Written([&] {
            CopyPixelRect(&pixel.map, &surface->map, pixel.map.bounds, ShortRect{0, 0, 10, 10}, 0, 0);
        });
        const std::size_t data = out.find("image\n");
        ASSERT_NE(data, std::string::npos) << out;
        const int written = std::stoi(out.substr(data + 6, 2), nullptr, 16);
        // What a shape of that colour paints on the plate.
        SetForeColorRGB(RGBColor{0x8080, 0x4040, 0x2020});
        PsColorConversion() = true;
        ResetPsDrawingState(&port);
        const std::string shape = Written([] { PaintShortRect(ShortRect{0, 0, 10, 10}); });
        PsColorConversion() = false;
        const PsPlateInk ink = LookUpPsPlateInk();
        ASSERT_GE(ink.component, 0);
        const std::uint16_t rgb[3] = {0x8080, 0x4040, 0x2020};
        std::uint16_t inks[8] = {};
        ConvertColorComponents(kModelRgb, rgb, kPurposeDefined, 1, 0, ink.model, kPurposeSeparation, inks);
        EXPECT_EQ(written, (65535 - inks[ink.component]) >> 8) << shape;
    }
    FreeColorCurves();
}

TEST_F(PsDrawing, AnImageWithoutItsBuffersWritesNothingAndLeavesTheMemoryError) {
    Bitmaps maps;
    const ShortRect dest{0, 0, 64, 32};
    const std::string out = Written([&] {
        FailAllocationsAfter(0);
        WritePsColorImage(&maps.grey.map, &maps.grey.map.bounds, &dest);
        StopFailingAllocations();
    });
    const std::int16_t error = GetPsStreamError();
    SetPsStreamError(0);
    EXPECT_EQ(out, "") << "no save without its restore";
    EXPECT_EQ(error, kMemoryFull);
}

TEST_F(PsDrawingRendered, BitmapsAndImagesMatchTheScreenInEveryDataForm) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    Bitmaps maps;
    struct Form { const char* name; std::uint32_t format; std::uint8_t streamFlags; bool colour; } forms[] = {
        {"bits_hex", kPsDataHex, 0, false},
        {"bits_binary", kPsDataBinary, 0, true},
        {"bits_run_length", kPsDataBinary, kPsStreamRunLength, true},
        {"bits_clean8", kPsDataClean8Bit, 0, false},
    };
    for (const Form& f : forms) {
        surface->Fill(0xFFFFFF);
        SetOutputFlags(kPortrait | (f.format << kPsDataFormatShift));
        SetPsStreamFlags(f.streamFlags);
        SetColourOutput(f.colour);
        const double share = Mismatch(
            [&] {
                CopyPixelRect(&maps.bits.map, &surface->map, maps.bits.map.bounds, ShortRect{10, 10, 58, 30}, 0, 0);
                CopyPixelRect(&maps.bits.map, &surface->map, ShortRect{3, 2, 21, 9}, ShortRect{70, 10, 88, 17}, 0, 0);
                CopyPixelRect(&maps.grey.map, &surface->map, maps.grey.map.bounds, ShortRect{10, 40, 74, 72}, 0, 0);
                CopyPixelRect(&maps.colour.map, &surface->map, maps.colour.map.bounds, ShortRect{100, 40, 148, 72}, 0,
                              0);
            },
            f.name);
        EXPECT_LT(share, 0.01) << f.name;
    }
}

}  // namespace

namespace {

class PsText : public PsDrawingRendered {
protected:
    void SetUp() override {
        PsDrawingRendered::SetUp();
        sys::LogicalFont record;
        record.height = -18;
        std::strcpy(record.faceName, "Helvetica");
        font = sys::NewFontFromRecord(record);
        previous = sys::SelectDrawingObject(port.dc, font);
        sys::SetTextAlign(port.dc, sys::kAlignBaseline);
        sys::SetBackgroundMode(port.dc, 1);  // transparent
    }
    void TearDown() override {
        sys::SelectDrawingObject(port.dc, previous);
        sys::DeleteDrawingObject(font);
        PsDrawingRendered::TearDown();
    }
    static std::string Text(std::int32_t h, std::int32_t v, const char* s, const std::int32_t* advances = nullptr) {
        DrawTextExtended(0, h, v, 0, nullptr, s, std::int32_t(std::strlen(s)), advances);
        return "";
    }
    sys::DrawObject font = 0, previous = 0;
};

TEST_F(PsText, TextWordsByForm) {
    const std::string one = Written([] { Text(10, 30, "A"); });
    EXPECT_NE(one.find("10 30 m\r\n0 0 rm (A)M\r\n"), std::string::npos) << one;
    EXPECT_NE(one.find(" f\r\n"), std::string::npos) << "a font is selected";
    const std::int32_t advances[3] = {11, 12, 13};
    const std::string spaced = Written([&] { Text(10, 30, "abc", advances); });
    EXPECT_NE(spaced.find("13 12 11 (abc)eto\r\n"), std::string::npos) << spaced;
    EXPECT_EQ(spaced.find(" f\r\n"), std::string::npos) << "the same font is not selected again";
    const std::string words = Written([] { Text(10, 30, "a b c"); });
    EXPECT_NE(words.find(" 2 5 "), std::string::npos) << "spaces and count before the width";
    EXPECT_NE(words.find("(a b c)spcldr\r\n"), std::string::npos) << words;
    sys::SetTextAlign(port.dc, sys::kAlignBaseline | sys::kAlignRight);
    sys::DrawSize extent{};
    sys::GetTextExtentOf(port.dc, "abc", 3, &extent);
    const std::string right = Written([] { Text(100, 30, "abc"); });
    EXPECT_NE(right.find("100 30 m\r\n" + std::to_string(-extent.cx) + " 0 rm "), std::string::npos) << right;
    sys::SetTextAlign(port.dc, sys::kAlignBaseline | sys::kAlignCenter);
    const std::string centred = Written([] { Text(100, 30, "abc"); });
    EXPECT_NE(centred.find("100 30 m\r\n" + std::to_string(-(extent.cx / 2)) + " 0 rm "), std::string::npos) << centred;
    EXPECT_EQ(Written([] { DrawTextExtended(0, 10, 10, 0, nullptr, "x", 0, nullptr); }), "") << "no characters";
}

TEST_F(PsText, TurnedTextIsWrittenInsideARotation) {
    sys::LogicalFont record;
    record.height = -18;
    record.escapement = 900;
    std::strcpy(record.faceName, "Helvetica");
    const sys::DrawObject turned = sys::NewFontFromRecord(record);
    sys::SelectDrawingObject(port.dc, turned);
    const std::string out = Written([] { Text(50, 60, "Up"); });
    sys::SelectDrawingObject(port.dc, font);
    sys::DeleteDrawingObject(turned);
    const std::size_t g = out.find("50 60 m\r\ng\r\n");
    ASSERT_NE(g, std::string::npos) << out;
    EXPECT_NE(out.find(" 0 0 R0\r\n", g), std::string::npos) << "a, b, c, d, tx, ty with four decimals: " << out;
    EXPECT_NE(out.find("spcldr\r\nG\r\n", g), std::string::npos) << out;
}

TEST_F(PsText, PrintedTextStandsWhereTheScreenDrawsIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const auto box = [](const std::function<int(int, int)>& grey) {
        int left = kWidth, top = kHeight, right = -1, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (grey(x, y) < 128) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                                      bottom = std::max(bottom, y);
        return std::array<int, 4>{left, top, right, bottom};
    };
    const double share = Mismatch([] { Text(12, 40, "Vennar prints"), Text(12, 90, "a b  c"); }, "drawing_text");
    EXPECT_LT(share, 0.03);
    std::ifstream in(std::string(VENNAR_TEST_OUTPUT_DIR) + "/drawing_text_printed.pgm", std::ios::binary);
    std::string header;
    for (int fields = 0; fields < 4; ++fields) in >> header;
    in.get();
    std::vector<std::uint8_t> printed(std::size_t(kWidth) * kHeight);
    in.read(reinterpret_cast<char*>(printed.data()), std::streamsize(printed.size()));
    const auto screenBox = box([&](int x, int y) { return int(surface->Pixel(x, y) & 0xFF); });
    const auto printedBox = box([&](int x, int y) { return int(printed[std::size_t(y) * kWidth + x]); });
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(screenBox[i], printedBox[i], 2) << "edge " << i;
}

// The width a narrowed font's text is justified over is its natural width
// times the font's scale, not the narrowed width scaled once more.
TEST_F(PsText, ANarrowedFontIsMeasuredAtItsNaturalWidth) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    std::int16_t number = 0;
    FindFontNumberByName("Liberation Sans", &number);
    ASSERT_NE(number, 0);
    sys::LogicalFont plain;
    plain.height = -18;
    std::strcpy(plain.faceName, "Liberation Sans");
    const sys::DrawObject natural = sys::NewFontFromRecord(plain);
    sys::SelectDrawingObject(port.dc, natural);
    sys::TextMetrics metrics;
    sys::GetContextTextMetrics(port.dc, &metrics);
    sys::DrawSize extent{};
    sys::GetTextExtentOf(port.dc, "abcdef", 6, &extent);
    sys::LogicalFont narrow = plain;
    narrow.width = metrics.aveCharWidth / 2;
    const sys::DrawObject narrowed = sys::NewFontFromRecord(narrow);
    sys::SelectDrawingObject(port.dc, narrowed);
    const std::string out = Written([] { Text(10, 30, "abcdef"); });
    EXPECT_EQ(sys::GetCurrentDrawingObject(port.dc, sys::kObjectFont), narrowed) << "the context's font is kept";
    sys::SelectDrawingObject(port.dc, font);
    sys::DeleteDrawingObject(narrowed);
    sys::DeleteDrawingObject(natural);
    EXPECT_NE(out.find(" 0 6 " + std::to_string(extent.cx) + " (abcdef)spcldr"), std::string::npos) << out;
}

// While the resource survey draws, text writes nothing and names its font
// and face to the page's fonts.
TEST_F(PsText, TheSurveyNamesTheFontsOfTheText) {
    constexpr std::int32_t kPageFontPairsOffset = 780;
    Handle pairs = AllocateHandle(0);
    std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + kPageFontPairsOffset, &pairs, 4);
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    std::int16_t number = 0;
    FindFontNumberByName("Liberation Sans", &number);
    ASSERT_NE(number, 0);
    sys::LogicalFont bold;
    bold.height = -18;
    bold.weight = 700;
    bold.italic = 1;
    std::strcpy(bold.faceName, "Liberation Sans");
    const sys::DrawObject boldFont = sys::NewFontFromRecord(bold);
    sys::SelectDrawingObject(port.dc, boldFont);
    PsSurveyDrawing() = true;
    const std::string out = Written([] { Text(10, 30, "Ab"); });
    PsSurveyDrawing() = false;
    sys::SelectDrawingObject(port.dc, font);
    sys::DeleteDrawingObject(boldFont);
    EXPECT_EQ(out, "");
    ASSERT_EQ(GetHandleSize(pairs), 4);
    std::uint16_t pair[2];
    std::memcpy(pair, DerefHandleAs<const std::uint8_t>(pairs), 4);
    EXPECT_EQ(std::int16_t(pair[0]), number);
    EXPECT_EQ(pair[1], 3) << "bold and italic";
    const Handle none = kNoHandle;
    std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + kPageFontPairsOffset, &none, 4);
    FreeHandle(pairs);
}

}  // namespace

namespace {

using U = std::uint16_t;

// A metafile played onto the PostScript port over the same frame.
class PsMetafile : public PsDrawingRendered {
protected:
    std::string Played(MetafileBuilder& m) {
        const std::vector<std::uint8_t> bytes = m.Bytes();
        return Written([&] {
            PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, kWidth, kHeight},
                                ShortRect{0, 0, kWidth, kHeight}, false);
        });
    }
    static std::vector<U> Dib(int width, int height, const std::vector<std::uint8_t>& rows,
                              const std::vector<std::uint32_t>& colours) {
        std::vector<std::uint8_t> bytes(40);
        sys::BitmapInfoHeader h;
        h.width = width;
        h.height = height;
        h.bitCount = colours.empty() ? 24 : (colours.size() <= 2 ? 1 : 8);
        h.clrUsed = std::uint32_t(colours.size());
        std::memcpy(bytes.data(), &h, 40);
        for (std::uint32_t c : colours)
            for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(c >> (8 * i)));
        bytes.insert(bytes.end(), rows.begin(), rows.end());
        if (bytes.size() % 2) bytes.push_back(0);
        std::vector<U> words(bytes.size() / 2);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }
};

TEST_F(PsMetafile, DrawingRecordsBecomeShapesAndStateRecordsPlayOnTheContext) {
    MetafileBuilder m;
    m.Brush(0x808080).Select(0);
    m.objects = 1;
    m.Rectangle(10, 10, 50, 40);
    m.MoveTo(5, 5).LineTo(5, 5);  // to where the pen is: nothing
    m.Record(sys::kMetaPatBlt, {0x0009, 0x0055, 10, 10, 20, 20});  // DSTINVERT
    m.Record(sys::kMetaPolygon, {4, 60, 10, 90, 10, 75, 40, 60, 10});  // already closed
    const std::string out = Played(m);
    EXPECT_NE(out.find("32 gr\r\n10 10 40 50 1 T rc\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(".25 .25 pen\r\n0 gr\r\n10 10 40 50 0 T rc\r\n"), std::string::npos)
        << "then framed with the context's hairline pen: " << out;
    EXPECT_EQ(out.find("5 5 5 5 m l n"), std::string::npos) << "a line to the pen location";
    EXPECT_NE(out.find("\r\n20 20 30 30 3 T rc\r\n"), std::string::npos) << "invert, no paint: " << out;
    const std::size_t polygon = out.find("g np\r\n60 10 m\r\n");
    ASSERT_NE(polygon, std::string::npos) << out;
    EXPECT_EQ(out.substr(polygon, 48), "g np\r\n60 10 m\r\n90 10 l\r\n75 40 l\r\n60 10 l\r\n1 ep\r\n")
        << "not closed again";
}

// Outside the clip a line is not written, but the pen still moves to its
// end: the next line starts there.
// A one-bit pattern brush of the metafile paints in its two colours with
// its rows as the pattern, the bottom stored row last.
TEST_F(PsMetafile, APatternBrushPaintsItsBitmapsRowsAndColours) {
    std::vector<std::uint8_t> rows;
    for (int stored = 0; stored < 8; ++stored) rows.insert(rows.end(), {std::uint8_t(1 << stored), 0, 0, 0});
    std::vector<U> params{sys::kBrushDibPattern, 0};
    const std::vector<U> dib = Dib(8, 8, rows, {0xFFFFFF, 0x000000});
    params.insert(params.end(), dib.begin(), dib.end());
    MetafileBuilder m;
    m.objects = 1;
    m.Record(sys::kMetaDibCreatePatternBrush, params).Select(0).Rectangle(10, 10, 50, 40);
    const std::string out = Played(m);
    EXPECT_NE(out.find("56 <8040201008040201> pat\r\n"), std::string::npos) << out;
    EXPECT_FALSE(PsMetafileRecordInHand().context) << "only while a record is handled";
}

TEST_F(PsMetafile, ALineOutsideTheClipMovesThePenWithoutWriting) {
    MetafileBuilder m;
    m.Record(sys::kMetaIntersectClipRect, {50, 50, 0, 0});  // bottom, right, top, left
    m.MoveTo(60, 60).LineTo(90, 90);                         // wholly outside
    m.LineTo(20, 20);                                        // back inside, from where the pen went
    const std::string out = Played(m);
    EXPECT_EQ(out.find("90 90 60 60 m l n"), std::string::npos) << "nothing of the line outside: " << out;
    EXPECT_NE(out.find("20 20 90 90 m l n"), std::string::npos) << "the next line from its end: " << out;
}

TEST_F(PsMetafile, APieIsFilledFramedAndGivenItsRadii) {
    MetafileBuilder m;
    // Bounds 0,0-100,100; from the point at 12 o'clock to the one at 3.
    m.Record(sys::kMetaPie, {50, 100, 0, 50, 100, 100, 0, 0});
    const std::string out = Played(m);
    EXPECT_NE(out.find(" 1 ar\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 0 ar\r\n"), std::string::npos) << out;
    std::size_t radii = 0;
    for (std::size_t at = out.find(" 50 50 m l n"); at != std::string::npos; at = out.find(" 50 50 m l n", at + 1)) ++radii;
    EXPECT_EQ(radii, 2u) << out;
    EXPECT_NE(out.find("50 0 50 50 m l n"), std::string::npos) << "12 o'clock: " << out;
    EXPECT_NE(out.find("100 50 50 50 m l n"), std::string::npos) << "3 o'clock: " << out;
}

TEST_F(PsMetafile, BitmapRecordsAndDamagedRecords) {
    const std::vector<std::uint8_t> rows = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};  // 4 x 2, 1 bit
    const std::vector<U> dib = Dib(4, 2, rows, {0x000000, 0xFFFFFF});
    MetafileBuilder m;
    std::vector<U> stretch = {0x0020, 0x00CC, 0, 2, 4, 0, 0, 20, 40, 10, 10};
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    m.Record(sys::kMetaStretchDib, stretch);
    std::vector<U> palette = stretch;
    palette[2] = 1;  // palette indices: not drawn
    m.Record(sys::kMetaStretchDib, palette);
    std::vector<U> cut = stretch;
    cut.resize(14);  // the header runs past the record
    m.Record(sys::kMetaStretchDib, cut);
    m.Record(sys::kMetaPolygon, {200, 1, 1, 2, 2});  // a count past the record
    const std::string out = Played(m);
    std::size_t images = 0;
    for (std::size_t at = out.find("image\n"); at != std::string::npos; at = out.find("image\n", at + 1)) ++images;
    EXPECT_EQ(images, 1u) << out;
    EXPECT_NE(out.find("save\r\n40 20 10 10 t S\r\n4 2 8 [4 0 0 2 0 0]\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("g np"), std::string::npos) << "the damaged polygon is dropped";
}

TEST_F(PsMetafile, APlayedMetafileMatchesItsScreenPlayback) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::vector<std::uint8_t> rows = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
    const std::vector<U> dib = Dib(8, 4, rows, {0x000000, 0xFFFFFF});
    MetafileBuilder m;
    m.Pen(0x000000, 2).Brush(0x606060).Select(0).Select(1);
    m.objects = 2;
    m.Rectangle(10, 10, 60, 50);
    m.Record(sys::kMetaEllipse, {50, 130, 10, 70});
    m.Record(sys::kMetaPolygon, {3, 140, 10, 190, 30, 140, 50});
    m.MoveTo(10, 70).LineTo(190, 70);
    std::vector<U> stretch = {0x0020, 0x00CC, 0, 4, 8, 0, 0, 32, 64, 80, 10};
    stretch.insert(stretch.end(), dib.begin(), dib.end());
    m.Record(sys::kMetaStretchDib, stretch);
    const std::vector<std::uint8_t> bytes = m.Bytes();
    const double share = Mismatch(
        [&] {
            PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, kWidth, kHeight},
                                ShortRect{0, 0, kWidth, kHeight}, false);
        },
        "drawing_metafile");
    EXPECT_LT(share, 0.01);
}

}  // namespace
