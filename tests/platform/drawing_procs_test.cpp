#include <string>
#include <vector>

#include "platform/transform.h"
#include "port_fixture.h"

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void RecordRect(std::int16_t verb, const ShortRect*) { Calls().push_back("rect" + std::to_string(verb)); }
void RecordRoundRect(std::int16_t verb, const ShortRect*, std::int16_t, std::int16_t) {
    Calls().push_back("round" + std::to_string(verb));
}
void RecordOval(std::int16_t verb, const ShortRect*) { Calls().push_back("oval" + std::to_string(verb)); }
void RecordArc(std::int16_t verb, const ShortRect*, std::int16_t, std::int16_t) {
    Calls().push_back("arc" + std::to_string(verb));
}
void RecordPolygon(std::int16_t verb, Handle) { Calls().push_back("poly" + std::to_string(verb)); }
void RecordRegion(std::int16_t verb, sys::DrawObject) { Calls().push_back("region" + std::to_string(verb)); }
void RecordLine(std::uint32_t) { Calls().push_back("line"); }
void RecordBits(const PixelMapRecord*, const ShortRect*, const ShortRect*, std::int16_t, sys::DrawObject) {
    Calls().push_back("bits");
}

TEST_F(PortTest, ReplacedProceduresSeeEveryVerbOfEveryShape) {
    DrawingProcs procs;
    InitDrawingProcs(&procs);
    procs.rect = RecordRect;
    procs.roundRect = RecordRoundRect;
    procs.oval = RecordOval;
    procs.arc = RecordArc;
    procs.polygon = RecordPolygon;
    procs.region = RecordRegion;
    procs.line = RecordLine;
    procs.bits = RecordBits;
    port.drawingProcs = &procs;
    Calls().clear();
    const ShortRect r{1, 1, 9, 9};
    Handle polygon = BeginPolygon();
    EndPolygon();
    sys::DrawObject region = sys::NewRectRegion(0, 0, 4, 4);
    FrameShortRect(r), PaintShortRect(r), EraseShortRect(r), InvertShortRect(r);
    FrameRoundRect(r, 4, 4), PaintRoundRect(r, 4, 4), EraseRoundRect(r, 4, 4), InvertRoundRect(r, 4, 4);
    FrameOval(r), PaintOval(r), EraseOval(r), InvertOval(r);
    FrameArc(r, 0, 90), PaintArc(r, 0, 90), EraseArc(r, 0, 90);
    FramePolygon(polygon), PaintPolygon(polygon), ErasePolygon(polygon), InvertPolygon(polygon);
    FrameRegion(region), PaintRegion(region), EraseRegion(region), InvertRegion(region);
    DrawLineTo(5, 5);
    CopyPixelRect(&surface->map, &surface->map, ShortRect{0, 0, 2, 2}, ShortRect{2, 2, 4, 4}, 0, 0);
    const std::vector<std::string> want = {
        "rect0",  "rect1",  "rect2",  "rect3",  "round0", "round1",  "round2",  "round3",  "oval0",
        "oval1",  "oval2",  "oval3",  "arc0",   "arc1",   "arc2",    "poly0",   "poly1",   "poly2",
        "poly3",  "region0", "region1", "region2", "region3", "line", "bits"};
    EXPECT_EQ(Calls(), want);
    EXPECT_EQ(CountPixels(0), 0);  // nothing reached the pixels
    port.drawingProcs = nullptr;
    FreeHandle(polygon);
    sys::DeleteDrawingObject(region);
}

TEST_F(PortTest, DefaultShapes) {
    PaintShortRect(ShortRect{10, 10, 20, 20});
    EXPECT_EQ(CountPixels(0), 100);
    EraseShortRect(ShortRect{10, 10, 15, 20});
    EXPECT_EQ(CountPixels(0), 50);
    InvertShortRect(ShortRect{0, 0, 64, 64});
    EXPECT_EQ(CountPixels(0xFFFFFF), 50);
    InvertShortRect(ShortRect{0, 0, 64, 64});
    EraseShortRect(ShortRect{0, 0, 64, 64});
    // A 1 by 1 solid frame is the outline, right and bottom edges exclusive.
    FrameShortRect(ShortRect{10, 10, 20, 20});
    EXPECT_EQ(CountPixels(0), 36);
    EXPECT_EQ(Pixel(19, 19), 0u);
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);
    EraseShortRect(ShortRect{0, 0, 64, 64});
    // A frame narrower than a wide pen: only the left and right strips.
    SetPenSize(4, 4);
    FrameShortRect(ShortRect{10, 10, 13, 30});
    // Right strip (9..12, 10..25) and left strip (10..13, 14..29), overlapping in 3 by 12.
    EXPECT_EQ(CountPixels(0), 64 + 64 - 36);
    EXPECT_EQ(Pixel(13, 10), 0xFFFFFFu);
}

TEST_F(PortTest, LinesWithSolidAndPatternPens) {
    MovePenTo(5, 5);
    DrawLineTo(5, 5);  // a zero-length line draws one pixel
    EXPECT_EQ(CountPixels(0), 1);
    EXPECT_EQ(Pixel(5, 5), 0u);
    MovePenTo(0, 10);
    DrawLineTo(9, 10);  // both ends drawn
    EXPECT_EQ(CountPixels(0), 11);
    EraseShortRect(ShortRect{0, 0, 64, 64});
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    EXPECT_FALSE(port.flags & kPortSolidPen);
    MovePenTo(0, 20);
    DrawLineTo(15, 20);  // a pattern fill: every other pixel
    EXPECT_EQ(CountPixels(0), 8);
    EXPECT_EQ(port.penLocation, (ShortPoint{15, 20}));
}

TEST_F(PortTest, PaintWithOrModeKeepsTheUncoveredPixels) {
    SetForeColorFromCode(205);  // red
    surface->Fill(0x0000FF);  // blue
    SetPenMode(9);
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    PaintShortRect(ShortRect{0, 0, 8, 8});
    EXPECT_EQ(CountPixels(0xFF0000), 32);
    EXPECT_EQ(CountPixels(0x0000FF), 64 * 64 - 32);
}

TEST_F(PortTest, RecordedPolygonClosesWithoutExtraPoint) {
    Handle open = BeginPolygon();
    MovePenTo(0, 0);
    DrawLineTo(10, 0), DrawLineTo(10, 10);
    EndPolygon();
    auto* p = DerefHandleAs<PolygonRecord>(open);
    EXPECT_EQ(p->size, kPolygonHeaderSize + 4 * 4);  // start, two lines, closing point
    EXPECT_EQ(p->points[3], (ShortPoint{0, 0}));
    EXPECT_EQ(p->bounds, (ShortRect{0, 0, 10, 10}));
    Handle closed = BeginPolygon();
    MovePenTo(0, 0);
    DrawLineTo(10, 0), DrawLineTo(10, 10), DrawLineTo(0, 0);
    EndPolygon();
    EXPECT_EQ(DerefHandleAs<PolygonRecord>(closed)->size, kPolygonHeaderSize + 4 * 4);
    EXPECT_EQ(GetHandleSize(closed), kPolygonHeaderSize + 4 * 4);
    EXPECT_EQ(CountPixels(0), 0);  // recording hides the pen
    EXPECT_EQ(port.penVisibility, 0);
    PaintPolygon(closed);
    EXPECT_GT(CountPixels(0), 40);
    FreeHandle(open);
    FreeHandle(closed);
}

TEST_F(PortTest, RecordedRegionIsTheUnionOfWhatWasDrawn) {
    sys::DrawObject extra = sys::NewRectRegion(30, 30, 40, 35);
    sys::DrawObject result = sys::NewRectRegion(0, 0, 0, 0);
    BeginRegionRecording();
    FrameShortRect(ShortRect{10, 10, 20, 20});
    FrameRegion(extra);
    MovePenTo(50, 0);
    DrawLineTo(60, 0), DrawLineTo(60, 10), DrawLineTo(50, 10);
    EndRegionRecording(result);
    EXPECT_EQ(CountPixels(0), 0);
    sys::DrawObject want = sys::NewRectRegion(10, 10, 19, 19);
    sys::DrawObject lines = sys::NewRectRegion(50, 0, 60, 10);
    sys::CombineRegions(want, want, extra, sys::kCombineOr);
    sys::CombineRegions(want, want, lines, sys::kCombineOr);
    EXPECT_TRUE(sys::RegionsEqual(result, want));
    for (auto r : {extra, result, want, lines}) sys::DeleteDrawingObject(r);
}

namespace {

void TraceSquare(std::int16_t left, std::int16_t top, std::int16_t size) {
    MovePenTo(left, top);
    DrawLineTo(std::int16_t(left + size), top);
    DrawLineTo(std::int16_t(left + size), std::int16_t(top + size));
    DrawLineTo(left, std::int16_t(top + size));
    DrawLineTo(left, top);
}

}  // namespace

TEST_F(PortTest, AStrokedPortPathInvertsEveryPixelOfAnXorTraceOnce) {
    SetPenMode(10);
    TraceSquare(4, 4, 10);  // each line drawn alone inverts its corners twice
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFu);
    EXPECT_EQ(Pixel(14, 14), 0xFFFFFFu);
    EXPECT_EQ(CountPixels(0), 40 - 4);
    surface->Fill(0xFFFFFF);
    BeginPortPath();
    TraceSquare(4, 4, 10);
    EndPortPath();
    EXPECT_EQ(CountPixels(0), 0);  // recorded, not drawn
    StrokePortPath();
    EXPECT_EQ(CountPixels(0), 40);
    EXPECT_EQ(Pixel(4, 4), 0u);
    EXPECT_EQ(Pixel(14, 14), 0u);
    EXPECT_EQ(port.penLocation, (ShortPoint{4, 4}));
    StrokePortPath();  // the path was consumed
    EXPECT_EQ(CountPixels(0), 40);
}

TEST_F(PortTest, APortPathFillsWithThePenPatternAndBecomesARegionInPortCoordinates) {
    SetPortOrigin(100, 50);
    BeginPortPath();
    TraceSquare(110, 60, 10);
    EndPortPath();
    sys::DrawObject region = PortPathToRegion();
    ASSERT_NE(region, 0u);
    sys::DrawRect box;
    sys::GetRegionBounds(region, &box);
    EXPECT_EQ(box, (sys::DrawRect{110, 60, 120, 70}));
    sys::DeleteDrawingObject(region);
    EXPECT_EQ(PortPathToRegion(), 0u);
    SetPortOrigin(0, 0);
    SetForeColorFromCode(205);
    BeginPortPath();
    TraceSquare(20, 20, 8);
    EndPortPath();
    FillPortPath();
    EXPECT_EQ(Pixel(24, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(19, 24), 0xFFFFFFu);
    EXPECT_EQ(CountPixels(0xFF0000), 64);
}

TEST(RegionOps, InsetMapAndBuild) {
    sys::DrawObject r = sys::NewRectRegion(0, 0, 10, 10);
    InsetRegion(r, 2, 2);
    sys::DrawRect box;
    sys::GetRegionBounds(r, &box);
    EXPECT_EQ(box, (sys::DrawRect{2, 2, 8, 8}));
    InsetRegion(r, -2, -2);  // grows back
    sys::GetRegionBounds(r, &box);
    EXPECT_EQ(box, (sys::DrawRect{0, 0, 10, 10}));
    MapRegionToRect(r, ShortRect{0, 0, 10, 10}, ShortRect{0, 0, 20, 5});
    sys::GetRegionBounds(r, &box);
    EXPECT_EQ(box, (sys::DrawRect{0, 0, 20, 5}));
    MapRegionToRect(r, ShortRect{0, 0, 20, 5}, ShortRect{5, 5, 25, 10});
    sys::GetRegionBounds(r, &box);
    EXPECT_EQ(box, (sys::DrawRect{5, 5, 25, 10}));
    sys::DeleteDrawingObject(r);
    // Bands: touching spans merge, equal bands extend.
    const LongRect rects[] = {{0, 0, 5, 2}, {5, 0, 10, 2}, {0, 2, 10, 4}, {20, 3, 30, 4}, {7, 7, 6, 9}};
    std::uint8_t buffer[512];
    sys::DrawObject built = BuildRegionFromRects(rects, 5, buffer, sizeof buffer);
    const auto got = sys::RegionRectangles(built);
    const std::vector<sys::DrawRect> want = {{0, 0, 10, 3}, {0, 3, 10, 4}, {20, 3, 30, 4}};
    EXPECT_EQ(got, want);
    sys::DeleteDrawingObject(built);
    EXPECT_TRUE(IsRegionEmpty(0));
}

TEST(RegionOps, BitMapToRegionOfClearBits) {
    TestMap two(8, 8, 2);
    sys::DrawObject r = sys::NewRectRegion(1, 1, 2, 2);
    EXPECT_EQ(BitMapToRegion(r, &two.map), -148);
    sys::DrawRect box;
    sys::GetRegionBounds(r, &box);
    EXPECT_EQ(box, (sys::DrawRect{1, 1, 2, 2}));
    TestMap one(16, 4, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    std::memset(one.bits, 0xFF, one.stride * 4);
    one.bits[0] = 0x0F;  // row 0: pixels 0-3 clear
    one.bits[one.stride] = 0x0F;
    EXPECT_EQ(BitMapToRegion(r, &one.map), 0);
    EXPECT_EQ(sys::RegionRectangles(r), (std::vector<sys::DrawRect>{{0, 0, 4, 2}}));
    sys::DeleteDrawingObject(r);
}

TEST(ShortRects, Operations) {
    ShortRect r{10, 10, 20, 20};
    InsetShortRect(&r, 6, 6);
    EXPECT_EQ(r, (ShortRect{0, 0, 0, 0}));
    ShortRect u;
    EXPECT_TRUE(UnionShortRects(ShortRect{0, 0, 0, 0}, ShortRect{10, 10, 20, 20}, &u));
    EXPECT_EQ(u, (ShortRect{0, 0, 20, 20}));
    ShortRect i;
    EXPECT_FALSE(IntersectShortRects(ShortRect{0, 0, 5, 5}, ShortRect{5, 5, 9, 9}, &i));
    EXPECT_EQ(i, (ShortRect{0, 0, 0, 0}));
    EXPECT_TRUE(IsPointInShortRect(PackShortPoint(0, 0), ShortRect{0, 0, 1, 1}));
    EXPECT_FALSE(IsPointInShortRect(PackShortPoint(1, 0), ShortRect{0, 0, 1, 1}));
    struct AngleCase {
        std::int16_t h, v, angle;
    } angles[] = {{50, 0, 360}, {50, 50, 360}, {100, 50, 90}, {50, 100, 180}, {0, 50, 270}, {100, 0, 45}, {0, 100, 225}};
    for (const auto& c : angles) {
        std::int16_t a = -1;
        PointToAngle(ShortRect{0, 0, 100, 100}, PackShortPoint(c.h, c.v), &a);
        EXPECT_EQ(a, c.angle) << c.h << "," << c.v;
    }
    EXPECT_EQ(ArcAnglePoint(ShortRect{0, 0, 10, 10}, 90), (sys::DrawPoint{10, 5}));
    EXPECT_EQ(ArcAnglePoint(ShortRect{0, 0, 10, 10}, 0), (sys::DrawPoint{5, 0}));
}

}  // namespace

namespace {

struct Escape {
    int escape, count;
    std::size_t bytes;
};
std::vector<Escape>& Escapes() {
    static std::vector<Escape> e;
    return e;
}
int RecordEscape(sys::DeviceContext, int escape, int count, const void*) {
    Escapes().push_back({escape, count, 0});
    return 1;
}

struct PassThrough {
    int count;
    std::uint16_t lengthWord;
};
std::vector<PassThrough>& PassThroughs() {
    static std::vector<PassThrough> p;
    return p;
}
int RecordPassThrough(sys::DeviceContext, int escape, int count, const void* data) {
    if (escape == 19) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        PassThroughs().push_back({count, std::uint16_t(bytes[0] | bytes[1] << 8)});
    }
    return 1;
}

// The pass-through block never claims more than the handle holds: the escape
// reads the count it is given.
TEST_F(PortTest, PassThroughCommentsCountWhatTheyCarry) {
    const PrinterEscapeProc previous = SetPrinterEscapeProc(RecordPassThrough);
    PassThroughs().clear();
    Handle data = AllocateHandleClear(6);
    SendPictureComment(100, 6, data);
    SendPictureComment(100, 4, data);
    SendPictureComment(100, 1000, data);  // more than the handle holds
    SendPictureComment(100, -5, data);
    ASSERT_EQ(PassThroughs().size(), 4u);
    const int expected[] = {6, 4, 6, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PassThroughs()[i].count, expected[i]) << i;
        EXPECT_EQ(PassThroughs()[i].lengthWord, expected[i]) << i;
    }
    SetPrinterEscapeProc(previous);
    FreeHandle(data);
}

// A hidden pen draws no text but moves on by the text's width, so that what
// follows it lands where it would have.
TEST_F(PortTest, HiddenTextMovesThePenWithoutDrawing) {
    MovePenTo(4, 30);
    DrawCString("Wide text");
    const ShortPoint drawn = port.penLocation;
    ASSERT_GT(drawn.h, 4);
    ASSERT_LT(CountPixels(0xFFFFFF), 64 * 64) << "visible text draws";
    surface->Fill(0xFFFFFF);
    MovePenTo(4, 30);
    --port.penVisibility;
    DrawCString("Wide text");
    ++port.penVisibility;
    EXPECT_EQ(port.penLocation, drawn);
    EXPECT_EQ(CountPixels(0xFFFFFF), 64 * 64);
}

TEST_F(PortTest, PostScriptCommentsGoOutInPieces) {
    const PrinterEscapeProc previous = SetPrinterEscapeProc(RecordEscape);
    Escapes().clear();
    Handle data = AllocateHandleClear(10000);
    const bool nt = GetPlatformFlags() & kPlatformNt;
    SetPlatformFlag(kPlatformNt, false);
    SendPictureComment(192, 5000, data);
    ASSERT_EQ(Escapes().size(), 2u);
    EXPECT_EQ(Escapes()[0].escape, 37);
    EXPECT_EQ(Escapes()[0].count, 4094);
    Escapes().clear();
    SetPlatformFlag(kPlatformNt, true);
    SendPictureComment(192, 10000, data);
    SetPlatformFlag(kPlatformNt, nt);
    ASSERT_EQ(Escapes().size(), 3u);
    EXPECT_EQ(Escapes()[0].escape, 4115);  // the NT pass-through
    EXPECT_EQ(Escapes()[0].count, 4096);
    EXPECT_EQ(Escapes()[2].count, 10000 - 2 * 4094 + 2);
    Escapes().clear();
    SendPictureComment(191, 10, data);  // ignored
    port.commentsOff = 1;
    SendPictureComment(192, 10, data);
    EXPECT_TRUE(Escapes().empty());
    port.commentsOff = 0;
    SetPrinterEscapeProc(previous);
    FreeHandle(data);
}

}  // namespace

namespace {

TEST_F(PortTest, PagePenOperationsGoThroughTheViewAndTheTransform) {
    MovePenToFixed(10 << 16, 20 << 16);
    EXPECT_EQ(port.penLocation, (ShortPoint{MapFixedCoordToView(10 << 16), MapFixedCoordToView(20 << 16)}));
    TransformRecord shift{kTransformTranslate, 65536, 0, 0, 65536, 5 << 16, 7 << 16};
    DrawLineToFixedXform(10 << 16, 10 << 16, &shift);
    EXPECT_EQ(port.penLocation, (ShortPoint{MapFixedCoordToView(15 << 16), MapFixedCoordToView(17 << 16)}));
    EXPECT_EQ(GetPenPagePosition(), (FixedPoint{10 << 16, 10 << 16}));
    MovePenByFixedXform(1 << 16, 2 << 16, nullptr);
    EXPECT_EQ(GetPenPagePosition(), (FixedPoint{12 << 16, 11 << 16}));
    EXPECT_GT(CountPixels(0), 0);
    SetOperationColor(RGBColor{1, 2, 3});
    ASSERT_NE(GetPortColorState(), nullptr);
    EXPECT_EQ(GetPortColorState()[0], (RGBColor{1, 2, 3}));
}

}  // namespace
