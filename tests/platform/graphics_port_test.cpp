#include <memory>

#include "platform/font_table.h"
#include "platform/printer_access.h"
#include "port_fixture.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

TEST_F(PortTest, NewPortHasItsDefaults) {
    EXPECT_EQ(port.version, kPortVersion);
    EXPECT_EQ(port.penMode, 8);
    EXPECT_EQ(port.penSize, (ShortPoint{1, 1}));
    EXPECT_EQ(port.textSize, 12);
    EXPECT_EQ(port.textMode, 1);
    EXPECT_EQ(port.foreColor, (RGBColor{0, 0, 0}));
    EXPECT_EQ(port.backColor, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(port.penPattern, SharedPatternRecord(StandardPattern::Black));
    EXPECT_EQ(port.backPattern, SharedPatternRecord(StandardPattern::White));
    const std::uint32_t want = kPortOwnsDC | kPortZeroOrigin | kPortRectClip | kPortForeExact | kPortBackExact;
    EXPECT_EQ(port.flags & want, want);
    EXPECT_EQ(port.flags & kPortKindMask, kMemoryPort);
    GraphicsPort* current = nullptr;
    GetCurrentPort(&current);
    EXPECT_EQ(current, &port);
}

TEST_F(PortTest, PenSizeAndModeRules) {
    SetPenMode(32);
    EXPECT_EQ(port.penMode, 8);
    SetPenMode(10);
    EXPECT_EQ(port.penMode, 10);
    SetPenSize(3, 1);
    EXPECT_EQ(port.penSize, (ShortPoint{3, 3}));
    const sys::DrawObject pen = port.pen;
    SetPenSize(3, 3);  // same size: the pen is not rebuilt
    EXPECT_EQ(port.pen, pen);
    SetPenSize(1, 2);
    EXPECT_EQ(port.penSize, (ShortPoint{2, 2}));
    EXPECT_NE(port.pen, pen);
}

TEST_F(PortTest, ColourCodes) {
    struct Case {
        int code;
        RGBColor rgb;
    } cases[] = {{205, {0xFFFF, 0, 0}}, {341, {0, 0xFFFF, 0}}, {409, {0, 0, 0xFFFF}}, {30, {0xFFFF, 0xFFFF, 0xFFFF}},
                 {33, {0, 0, 0}},       {273, {0, 0xFFFF, 0xFFFF}}, {137, {0xFFFF, 0, 0xFFFF}}, {69, {0xFFFF, 0xFFFF, 0}}};
    for (const Case& c : cases) {
        SetForeColorFromCode(c.code);
        EXPECT_EQ(port.foreColor, c.rgb) << c.code;
    }
    SetBackColorFromCode(205);
    EXPECT_EQ(port.backSystemColor, sys::MakeColorRef(255, 0, 0));
}

TEST_F(PortTest, StandardPatternsAreSharedOtherPatternsOwned) {
    const std::uint8_t grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const std::int32_t handles = CountLiveHandles();
    SetPenPattern(grey);
    const Handle shared = port.penPattern;
    EXPECT_EQ(shared, SharedPatternRecord(StandardPattern::Grey));
    SetPenPattern(grey);
    EXPECT_EQ(port.penPattern, shared);
    EXPECT_EQ(CountLiveHandles(), handles);

    const std::uint8_t checker[8] = {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
    SetPenPattern(checker);
    const Handle first = port.penPattern;
    ASSERT_NE(first, shared);
    EXPECT_EQ(PatternRecordOf(first)->flags, kPatternOwned | kPatternIrregular);
    SetPenPattern(checker);
    EXPECT_NE(port.penPattern, first);
    EXPECT_EQ(GetHandleSize(first), 0);  // the previous owned record is gone
    EXPECT_EQ(CountLiveHandles(), handles + 1);
    const std::uint8_t light[8] = {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11};
    SetPenPattern(light);
    EXPECT_EQ(PatternRecordOf(port.penPattern)->flags, kPatternOwned | kPatternStandardGrey);
    SetPenPattern(StandardPatternBits(StandardPattern::Black));
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(PortTest, PenStateRoundTrips) {
    const std::uint8_t checker[8] = {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
    MovePenTo(5, 7);
    SetPenSize(4, 2);
    SetPenMode(9);
    SetPenPattern(checker);
    PenState saved;
    GetPenState(&saved);
    ResetPen();
    EXPECT_EQ(port.penMode, 8);
    EXPECT_EQ(port.penSize, (ShortPoint{1, 1}));
    EXPECT_EQ(port.penPattern, SharedPatternRecord(StandardPattern::Black));
    SetPenState(&saved);
    EXPECT_EQ(port.penLocation, (ShortPoint{5, 7}));
    EXPECT_EQ(port.penSize, (ShortPoint{4, 4}));
    EXPECT_EQ(port.penMode, 9);
    EXPECT_EQ(std::memcmp(PatternRecordOf(port.penPattern)->bits, checker, 8), 0);
}

// The setters leave the context alone when it already holds what they set;
// a value written to the context directly, around them, is replaced.
TEST_F(PortTest, SettersReplaceWhatWasWrittenToTheContextDirectly) {
    const sys::DrawObject otherPen = sys::NewPen(sys::kPenSolid, 5, sys::MakeColorRef(1, 2, 3));
    const sys::DrawObject otherBrush = sys::NewSolidBrush(sys::MakeColorRef(4, 5, 6));
    struct Case {
        const char* what;
        void (*set)();             // the setter, called before and after the write
        void (*write)(sys::DeviceContext dc, sys::DrawObject pen, sys::DrawObject brush);
        bool (*holds)(const GraphicsPort& port);
    } cases[] = {
        {"rop", [] { SetPenMode(10); }, [](sys::DeviceContext dc, sys::DrawObject, sys::DrawObject) { sys::SetRop2(dc, sys::kRop2CopyPen); },
         [](const GraphicsPort& p) { return sys::GetRop2(p.dc) == sys::kRop2NotXorPen; }},
        {"background mode", [] { SetPenMode(12); },
         [](sys::DeviceContext dc, sys::DrawObject, sys::DrawObject) { sys::SetBackgroundMode(dc, sys::kBackgroundTransparent); },
         [](const GraphicsPort& p) { return sys::GetBackgroundMode(p.dc) == sys::kBackgroundOpaque; }},
        {"text colour", [] { SetForeColorRGB(RGBColor{0xFFFF, 0, 0}); },
         [](sys::DeviceContext dc, sys::DrawObject, sys::DrawObject) { sys::SetTextColor(dc, sys::MakeColorRef(0, 0, 255)); },
         [](const GraphicsPort& p) { return sys::GetTextColor(p.dc) == sys::MakeColorRef(255, 0, 0); }},
        {"pen", [] { SetPenSize(2, 2); },
         [](sys::DeviceContext dc, sys::DrawObject pen, sys::DrawObject) { sys::SelectDrawingObject(dc, pen); },
         [](const GraphicsPort& p) { return sys::GetCurrentDrawingObject(p.dc, sys::kObjectPen) == p.pen; }},
        {"pen pattern's brush", [] { SetPenPattern(StandardPatternBits(StandardPattern::Grey)); },
         [](sys::DeviceContext dc, sys::DrawObject, sys::DrawObject brush) { sys::SelectDrawingObject(dc, brush); },
         [](const GraphicsPort& p) {
             return sys::GetCurrentDrawingObject(p.dc, sys::kObjectBrush) == PatternRecordOf(p.penPattern)->brush;
         }},
    };
    for (const Case& c : cases) {
        c.set();
        ASSERT_TRUE(c.holds(port)) << c.what;
        c.write(port.dc, otherPen, otherBrush);
        ASSERT_FALSE(c.holds(port)) << c.what;
        c.set();
        EXPECT_TRUE(c.holds(port)) << c.what << " written directly stays";
    }
    ResetPen();
    SetForeColorRGB(RGBColor{0, 0, 0});
    sys::DeleteDrawingObject(otherPen);
    sys::DeleteDrawingObject(otherBrush);
}

TEST_F(PortTest, OriginMovesPortRectAndDrawing) {
    SetPortPixelMap(nullptr);
    SetPortPixelMap(&surface->map);
    SetPortOrigin(100, 50);
    EXPECT_EQ(port.portRect.left, 100);
    EXPECT_EQ(port.portRect.top, 50);
    EXPECT_FALSE(port.flags & kPortZeroOrigin);
    SetPortOrigin(0, 0);
    EXPECT_TRUE(port.flags & kPortZeroOrigin);
    // A map whose bounds start at (100, 50): port coordinates address it there.
    TestMap offset(20, 20, 32, {}, ShortRect{100, 50, 120, 70});
    offset.Fill(0xFFFFFF);
    SetPortPixelMap(&offset.map);
    PaintShortRect(ShortRect{102, 52, 104, 54});
    EXPECT_EQ(offset.Pixel(2, 2), 0u);
    EXPECT_EQ(offset.Pixel(1, 1), 0xFFFFFFu);
    SetPortPixelMap(&surface->map);
}

TEST_F(PortTest, ClipRegionLimitsDrawing) {
    sys::DrawObject clip = sys::NewRectRegion(10, 10, 20, 20);
    SetClipRegion(clip);
    EXPECT_TRUE(port.flags & kPortRectClip);
    PaintShortRect(ShortRect{0, 0, 64, 64});
    EXPECT_EQ(CountPixels(0), 100);
    sys::DrawObject got = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(got);
    EXPECT_TRUE(sys::RegionsEqual(got, clip));
    sys::DrawObject two = sys::NewRectRegion(0, 0, 2, 2);
    sys::DrawObject other = sys::NewRectRegion(5, 5, 7, 7);
    sys::CombineRegions(two, two, other, sys::kCombineOr);
    SetClipRegion(two);
    EXPECT_FALSE(port.flags & kPortRectClip);
    ClipToPortRect(&port);
    EXPECT_TRUE(port.flags & kPortRectClip);
    for (auto r : {clip, got, two, other}) sys::DeleteDrawingObject(r);
}

TEST_F(PortTest, ClosingPortAttachedToOutsideContextKeepsThatContext) {
    GraphicsPort other{};
    OpenGraphicsPort(&other);
    sys::DeviceContext outside = sys::NewMemoryContext(0);
    AttachPortToDeviceContext(&other, outside);
    EXPECT_EQ(other.dc, outside);
    EXPECT_EQ(other.flags & (kPortOwnsDC | kPortWindowDC), 0u);
    CloseGraphicsPort(&other);
    EXPECT_EQ(sys::QueryDeviceCaps(outside, sys::kCapsTechnology), sys::kTechnologyRasterDisplay);
    EXPECT_TRUE(sys::DeleteContext(outside));
    SetCurrentPort(&port);
}

TEST_F(PortTest, IndexedDeviceColoursArePaletteRelative) {
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    bool exact = false;
    // Red is a palette colour; with dithering off every colour is exact.
    EXPECT_EQ(RGBToSystemColor(RGBColor{0xFFFF, 0, 0}, &exact), 0x020000FFu);
    EXPECT_TRUE(exact);
    EXPECT_EQ(RGBToSystemColor(RGBColor{0x1234, 0x5678, 0x9ABC}, &exact), 0x029A5612u);
    EXPECT_TRUE(exact);
    SetColorDithering(true);
    EXPECT_EQ(RGBToSystemColor(RGBColor{0x1234, 0x5678, 0x9ABC}, &exact), 0x009A5612u);
    EXPECT_FALSE(exact);
    EXPECT_EQ(RGBToSystemColor(RGBColor{0xFFFF, 0, 0}, &exact), 0x020000FFu);
    EXPECT_TRUE(exact);
    // An inexact foreground with a solid pen pattern becomes a solid-colour pattern.
    SetForeColorRGB(RGBColor{0x1234, 0x5678, 0x9ABC});
    EXPECT_FALSE(port.flags & kPortForeExact);
    const PatternRecord* p = PatternRecordOf(port.penPattern);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, kSolidColorPattern);
    EXPECT_TRUE(p->flags & kPatternOwned);
    SetForeColorRGB(RGBColor{0, 0, 0});
    EXPECT_EQ(port.penPattern, SharedPatternRecord(StandardPattern::Black));
    SetColorDithering(false);
}

class WindowPortTest : public ::testing::Test {};

TEST_F(WindowPortTest, InvalidationIsInPortCoordinates) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::WindowClass wc;
    wc.name = "VennarPortTest";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarPortTest", "", sys::kStyleOverlapped | sys::kStyleVisible, 0, 0, 200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    sys::ValidateWindowRect(window, nullptr);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    EXPECT_EQ(port.flags & kPortKindMask, kWindowPort);
    EXPECT_TRUE(port.flags & kPortWindowDC);
    SetPortOrigin(100, 50);
    InvalidatePortRect(ShortRect{110, 60, 120, 70});
    sys::Rect update;
    ASSERT_TRUE(sys::GetUpdateRect(window, &update, false));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 10);
    EXPECT_EQ(update.right, 20);
    ValidatePortRect(nullptr);
    EXPECT_FALSE(sys::GetUpdateRect(window, &update, false));
    SetPortOrigin(0, 0);
    InvalidatePortRect(ShortRect{5, 5, 8, 8});
    ASSERT_TRUE(sys::GetUpdateRect(window, &update, false));
    EXPECT_EQ(update.left, 5);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}

}  // namespace

namespace {

TEST_F(WindowPortTest, PixelMapOnAWindowPortDrawsThroughASubstituteContext) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::WindowClass wc;
    wc.name = "VennarPortTest2";
    wc.procedure = sys::DefaultWindowProcedure;
    wc.background = sys::ClassBackground::Color(0x00FFFFFF);
    sys::RegisterWindowClass(wc);
    sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarPortTest2", "", sys::kStyleVisible, 0, 0, 64, 64, 0, 0, 0, nullptr);
    sys::UpdateWindow(window);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    const sys::DeviceContext windowDC = port.dc;
    PaintShortRect(ShortRect{0, 0, 4, 4});  // onto the window
    TestMap offscreen(16, 16, 32);
    offscreen.Fill(0xFFFFFF);
    SetPortPixelMap(&offscreen.map);
    EXPECT_EQ(port.ownDC, windowDC);
    EXPECT_NE(port.dc, windowDC);
    PaintShortRect(ShortRect{8, 8, 12, 12});
    EXPECT_EQ(offscreen.Pixel(9, 9), 0u);
    EXPECT_EQ(sys::GetSurfacePixel(window, 9, 9), 0xFFFFFFu);
    // The window's pixels as a source: read from the window's own context.
    GraphicsPort* current = CurrentPort();
    PixelMapRecord* windowMap = DerefHandleAs<PixelMapRecord>(port.ownPixelMap);
    CopyPixelRect(windowMap, &offscreen.map, ShortRect{0, 0, 4, 4}, ShortRect{0, 0, 4, 4}, 0, 0);
    EXPECT_EQ(offscreen.Pixel(1, 1), 0u);
    EXPECT_EQ(CurrentPort(), current);
    SetPortPixelMap(nullptr);
    EXPECT_EQ(port.dc, windowDC);
    EXPECT_EQ(port.ownDC, 0u);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}

TEST_F(WindowPortTest, ASubstituteContextOnAPaletteScreenTakesTheProgramPalette) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    sys::WindowClass wc;
    wc.name = "VennarPortTest3";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarPortTest3", "", sys::kStyleVisible, 0, 0, 64, 64, 0, 0, 0, nullptr);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    TestMap bitmap(16, 16, 8);
    bitmap.map.baseAddress = nullptr;  // a device bitmap: its pixels are the system's
    SetPortPixelMap(&bitmap.map);
    ASSERT_NE(port.ownDC, 0u);
    EXPECT_EQ(sys::GetCurrentDrawingObject(port.dc, sys::kObjectPalette), GetProgramPalette());
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(PortTest, TextTakesTheFamilyItsFontNumberNames) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t mono = FontNumberOfName("Liberation Mono");
    const std::int16_t serif = FontNumberOfName("Liberation Serif");
    ASSERT_GT(mono, 0);
    ASSERT_GT(serif, 0);
    SetPortTextFont(static_cast<std::uint16_t>(mono));
    EXPECT_EQ(MeasureTextWidth("iiii", 0, 4), MeasureTextWidth("WWWW", 0, 4)) << "a fixed-pitch family";
    SetPortTextFont(static_cast<std::uint16_t>(serif));
    EXPECT_LT(MeasureTextWidth("iiii", 0, 4), MeasureTextWidth("WWWW", 0, 4)) << "a proportional family";
    FreeFontTable();
}

}  // namespace

namespace {

int gEscapes = 0;
int CountingEscape(sys::DeviceContext, int, int, const void*) { return ++gEscapes; }

TEST_F(PortTest, PrintSessionsFreeTheCommentBufferAndReportItsFailure) {
    const PrinterEscapeProc previous = SetPrinterEscapeProc(CountingEscape);
    gEscapes = 0;
    Handle data = kNoHandle;
    const char postscript[] = "0 0 moveto\n";
    CopyBytesToNewHandle(postscript, &data, sizeof postscript - 1);
    const std::int32_t pointers = CountLivePointers();
    SendPictureComment(192, sizeof postscript - 1, data);
    EXPECT_EQ(gEscapes, 1);
    EXPECT_EQ(CountLivePointers(), pointers + 1) << "the buffer is kept between comments";
    ClosePrintSession();
    EXPECT_EQ(CountLivePointers(), pointers) << "closing the session frees it";
    // Without memory for the buffer nothing is sent and the printing layer says why.
    SetPrintError(0);
    FailAllocationsAfter(0);
    SendPictureComment(192, sizeof postscript - 1, data);
    StopFailingAllocations();
    EXPECT_EQ(gEscapes, 1);
    EXPECT_EQ(GetPrintError(), -108);
    SetPrintError(0);
    FreeHandle(data);
    SetPrinterEscapeProc(previous);
}

}  // namespace

namespace {

TEST_F(WindowPortTest, ScrollingGivesTheUncoveredAreaInPortCoordinates) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::WindowClass wc;
    wc.name = "VennarScrollTest";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    sys::WindowHandle window = sys::CreateWindowWithClass(0, "VennarScrollTest", "",
                                                          sys::kStyleOverlapped | sys::kStyleVisible, 0, 0, 200, 150, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    GraphicsPort port{};
    OpenWindowPort(&port, window);
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "origin at (100, 50)" : "origin at (0, 0)");
        const std::int16_t h = moved ? 100 : 0, v = moved ? 50 : 0;
        SetPortOrigin(h, v);
        sys::DrawObject uncovered = sys::NewRectRegion(0, 0, 0, 0);
        ASSERT_TRUE(ScrollPortRect(ShortRect{std::int16_t(h + 10), std::int16_t(v + 10), std::int16_t(h + 60),
                                             std::int16_t(v + 40)},
                                   0, 8, uncovered));
        sys::DrawRect box{};
        sys::GetRegionBounds(uncovered, &box);
        EXPECT_EQ(box.left, h + 10);
        EXPECT_EQ(box.top, v + 10);
        EXPECT_EQ(box.right, h + 60);
        EXPECT_EQ(box.bottom, v + 18);
        sys::DeleteDrawingObject(uncovered);
    }
    SetPortOrigin(0, 0);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}

}  // namespace
