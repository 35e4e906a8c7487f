// The PostScript drawing procedures: the words each primitive writes, what
// the cache leaves out, and Ghostscript's rendering of them against the
// port's own drawing of the same shapes.
#include "print/postscript_drawing.h"

#include "colour/colour_helpers.h"
#include "platform/graphics_device.h"
#include "tests/platform/port_fixture.h"
#include "tests/print/ps_job_fixture.h"

namespace {

constexpr std::uint8_t kGrey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr std::uint8_t kBlack[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class PsDrawing : public psjob::PsJob {
protected:
    void SetUp() override {
        psjob::PsJob::SetUp();
        StopFailingAllocations();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        SetColorDithering(false);
        ReleaseCommentBuffer();
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        SetCurrentPort(&port);
        InitDrawingProcs(&procs);
        InstallPsDrawingProcs(&procs);
        ResetPsDrawingState(&port);
        GetColorPrintState() = ColorPrintState{};
    }
    void TearDown() override {
        port.drawingProcs = nullptr;
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        ReleaseCommentBuffer();
        surface.reset();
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
    GraphicsPort port{};
    DrawingProcs procs{};
    std::unique_ptr<TestMap> surface;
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
