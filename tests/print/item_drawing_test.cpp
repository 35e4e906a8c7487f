// Items drawn for output: on a PostScript page the boxes, frames and lines
// of a spread come out as the screen draws them, and the error handler
// brackets each item with its markers.
#include "print/frame_trap_output.h"
#include "print/item_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <set>
#include <string>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "editing/bitmap_frames.h"
#include "editing/drag_feedback.h"
#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/drag_state.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "shell/spread_painting.h"

#include "callbacks/callback_registry.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "platform/graphics_device.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "tests/callback_subscriber.h"
#include "tests/model/item_document_test.h"
#include "tests/platform/metafile_builder.h"
#include "tests/platform/port_fixture.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/program_resources.h"

namespace {

class PsItems : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ItemDocumentTest>::SetUp();
        drawing.Open(kWidth, kHeight);
        savedHooks = GetItemGeometryHooks();
        InstallBitmapFrameDrawing();
    }
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        GetItemGeometryHooks() = savedHooks;
        drawing.Close();
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
    ItemRecord* Box(std::uint8_t shape, double top, double left, double bottom, double right, double frame) {
        ItemRecord* item = AddBox(spread, kItemPlain, {Pt(top), Pt(left), Pt(bottom), Pt(right)});
        item->shape = shape;
        item->frameWidth = Pt(frame);
        item->frameColor = 1;
        item->frameShade = static_cast<std::uint32_t>(kFixedOne);
        item->backgroundColor = 1;
        item->backgroundShade = static_cast<std::uint32_t>(Pt(0.4));
        item->cornerRadius = Pt(10);
        return item;
    }
    // The page drawn on the screen's port, then through a PostScript job.
    template <typename Draw>
    std::string Printed(Draw draw) {
        PrintDeviceKind() = kDeviceScreen;
        draw();
        Take();
        Header();
        BeginPage();
        PrintDeviceKind() = kDevicePostScript;
        port.drawingProcs = &procs;
        ResetPsDrawingState(&port);
        draw();
        port.drawingProcs = nullptr;
        EndPage();
        // The job over, drawing goes to the screen again.
        PrintDeviceKind() = kDeviceScreen;
        return Take();
    }
    PsDrawingPort drawing;
    ItemGeometryHooks savedHooks{};
    GraphicsPort& port = drawing.port;
    DrawingProcs& procs = drawing.procs;
    std::unique_ptr<TestMap>& surface = drawing.surface;
};

TEST_F(PsItems, BoxesFramesAndLinesPrintAsTheScreenDrawsThem) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    std::vector<ItemRecord*> items = {
        Box(kShapeRectangle, 10, 10, 50, 60, 2), Box(kShapeOval, 10, 70, 50, 130, 3),
        Box(kShapeRoundedRect, 60, 10, 110, 60, 1), Box(kShapeRectangle, 60, 70, 110, 130, 0)};
    items.back()->flags |= 0x0001;  // transparent: nothing to paint
    const std::string job = Printed([&] {
        for (ItemRecord* item : items) DrawItemForOutput(item, false, 0);
    });
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "items_page");
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.width, kWidth);
    int differing = 0, inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = surface->Pixel(x, y);
            const int grey = int((2 * ((p >> 16) & 255) + 5 * ((p >> 8) & 255) + (p & 255)) / 8);
            inked += grey < 200;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int px = x + dx, py = y + dy;
                    near = px >= 0 && py >= 0 && px < kWidth && py < kHeight && std::abs(grey - r.At(px, py)) <= 64;
                }
            differing += !near;
        }
    EXPECT_GT(inked, 2000) << "the boxes reach the screen";
    EXPECT_LT(differing, kWidth * kHeight / 100) << "see test-output/items_page.ps";
}

TEST_F(PsItems, APathIsWrittenAsItsPointsAndPathWords) {
    // A curved sub-path, a polygon, one without points, then enough
    // rectangles to pass the stream's buffer.
    Handle path = NewEmptyPath();
    ASSERT_NE(path, kNoHandle);
    const FixedPoint curve[] = {{0, 0},           {Pt(10), Pt(10)}, {Pt(12), Pt(20)}, {Pt(30), Pt(15)},
                                {Pt(31), Pt(16)}, {Pt(40), Pt(40)}, {Pt(41), Pt(41)}, {Pt(50), Pt(45)},
                                {Pt(60), Pt(90)}, {Pt(70), Pt(92)}};
    ASSERT_EQ(PathAddSubPathWithPoints(path, curve, 10, 10, 0, kSubPathBezier), 0);
    const FixedPoint polygon[] = {{Pt(1), Pt(2)}, {-Pt(3), 0x18000}, {Pt(7), Pt(700)}, {0x28F, -0x28F}};
    ASSERT_EQ(PathAddSubPathWithPoints(path, polygon, 4, 4, 0, 0), 0);
    ASSERT_GE(PathAddSubPath(path, 0), 0);
    for (int i = 0; i < 200; ++i) {
        Handle rect = NewRectPath({Pt(i), Pt(2 * i) + 0x3333, Pt(i + 5) + 0x8000, Pt(3 * i + 1)});
        ASSERT_NE(rect, kNoHandle);
        PathAppendSubPathCopy(path, rect, 0);
        DisposeHandleAndClear(&rect);
    }
    // The words one by one, as the path's points and words read.
    const auto point = [](const FixedPoint& p) { WritePsPoint(p.h, p.v, 2); };
    const auto word = [](std::int16_t index) { WritePsOperator(801, index, kPsLineAfter); };
    const std::string expected = Printed([&] {
        if (PrintDeviceKind() <= 0) return;
        for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
            const SubPathRecord* sub = PathSubPath(path, s);
            const FixedPoint* p = SubPathPoints(sub);
            const std::int32_t anchors = SubPathAnchorCount(sub);
            if (anchors <= 0) continue;
            if (IsBezierSubPath(sub)) {
                point(p[1]), word(14);
                for (std::int32_t i = 1; i < anchors; ++i)
                    point(p[3 * i - 1]), point(p[3 * i]), point(p[3 * i + 1]), word(94);
            } else {
                for (std::int32_t i = 0; i < anchors; ++i) point(p[i]), word(i == 0 ? 14 : 15);
            }
            word(92);
        }
    });
    const std::string written = Printed([&] {
        if (PrintDeviceKind() > 0) WritePsPath(path);
    });
    const std::string none = Printed([] {});
    EXPECT_GT(written.size(), none.size() + (std::size_t{12} << 10)) << "longer than the stream's buffer";
    EXPECT_EQ(written, expected);
    EXPECT_NE(written.find("\r\n10 10 m\r\n20 12 15 30 16 31 O\r\n40 40 41 41 45 50 O\r\n"), std::string::npos);
    DisposeHandleAndClear(&path);
}

// A path item still being drawn shows its outline and frame only: in
// print too it paints no background and no content, but its frame.
TEST_F(PsItems, AnItemStillBeingDrawnPrintsItsFrameOnly) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing);
        ItemRecord* box = Box(kShapeRectangle, 10, 10, 50, 60, 2);
        if (drawing) box->itemFlags |= kItemBusy;
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "item_being_drawn");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_LT(r.At(11, 30), 64) << "the frame";
        if (drawing) EXPECT_EQ(r.At(35, 30), 255) << "no background";
        else EXPECT_LT(r.At(35, 30), 200) << "the background";
        DisposeItem(box, false);
    }
}

TEST_F(PsItems, ADashedFramePrintsItsDashesAndGaps) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, 4);
    box->flags |= 0x0001;  // transparent: only the frame
    box->frameStyle = 3;
    DashStyleRecord style{};
    ASSERT_TRUE(GetItemStyleRecord(box, &style));
    ASSERT_EQ(style.kind, kDashKind);
    const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "dashed_frame");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    // Along the top edge, the screen's gaps stay white in print and its dashes are inked.
    int gaps = 0, inkedGaps = 0, dashes = 0, blankDashes = 0;
    for (int x = 30; x < 170; ++x) {
        const int y = 21;
        const bool screenInk = (surface->Pixel(x, y) & 0xFF) < 128;
        bool near = false, nearWhite = false;
        for (int dx = -1; dx <= 1; ++dx) near |= r.At(x + dx, y) < 128, nearWhite |= r.At(x + dx, y) >= 128;
        if (screenInk) ++dashes, blankDashes += !near;
        else ++gaps, inkedGaps += !nearWhite;
    }
    EXPECT_GT(gaps, 20) << "the screen shows gaps";
    EXPECT_GT(dashes, 20);
    EXPECT_LE(inkedGaps, 2) << "see test-output/dashed_frame.ps";
    EXPECT_LE(blankDashes, 2);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// A bitmap frame ("Yearbook", 24 points) printed and rendered at 72 dpi
// matches the screen at 100 %, its edges aside.
TEST_F(PsItems, ABitmapFramePrintsAsTheScreenDrawsIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    ItemRecord* box = Box(kShapeRectangle, 10, 10, 110, 190, 24);
    box->flags |= 0x0001;  // transparent: only the frame
    box->frameKind = 1;
    box->frameStyle = 5;
    const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "bitmap_frame");
    ASSERT_EQ(r.status, 0) << r.messages;
    int inked = 0, differing = 0, plainBand = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool screenInk = (surface->Pixel(x, y) & 0xFF) < 128;
            inked += screenInk;
            // Inside the band a plain frame would be solid; the bitmap leaves gaps.
            const bool inBand = x >= 11 && y >= 11 && x < 189 && y < 109 && (x < 34 || y < 34 || x >= 166 || y >= 86);
            plainBand += inBand && !screenInk;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int px = x + dx, py = y + dy;
                    near = px >= 0 && py >= 0 && px < kWidth && py < kHeight && (r.At(px, py) < 128) == screenInk;
                }
            differing += !near;
        }
    EXPECT_GT(inked, 1500) << "the frame reaches the screen";
    EXPECT_GT(plainBand, 1000) << "drawn from its pictures, not as a plain ring";
    EXPECT_LT(differing, kWidth * kHeight / 200) << "see test-output/bitmap_frame.ps";
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// Where a bitmap frame cannot be drawn it is drawn plain, as frame 128 is:
// on an oval, below three pixels, and for 254 without its two-tone data.
TEST_F(PsItems, BitmapFramesThatCannotBeDrawnAreDrawnPlain) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    PrintDeviceKind() = kDeviceScreen;
    const auto screen = [&](std::uint8_t shape, double width, std::uint16_t number) {
        surface->Fill(0xFFFFFF);
        ItemRecord* box = Box(shape, 10, 10, 110, 190, width);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        DrawItemForOutput(box, false, 0);
        DisposeItem(box, false);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pixels.push_back(surface->Pixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    const auto inked = [](const std::vector<std::uint32_t>& p) {
        return std::count_if(p.begin(), p.end(), [](std::uint32_t c) { return c != 0xFFFFFF; });
    };
    struct Case {
        const char* name;
        std::uint8_t shape;
        double width;
        std::uint16_t number;
    } cases[] = {{"an oval", kShapeOval, 24, 5}, {"two pixels wide", kShapeRectangle, 2, 5},
                 {"254 without its data", kShapeRectangle, 24, 254}, {"255 without its data", kShapeRectangle, 8, 255},
                 {"a frame the program lacks", kShapeRectangle, 24, 6}};
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> plain = screen(c.shape, c.width, 128);
        EXPECT_GT(inked(plain), 100) << c.name;
        EXPECT_EQ(screen(c.shape, c.width, c.number), plain) << c.name;
    }
    EXPECT_NE(screen(kShapeRectangle, 24, 5), screen(kShapeRectangle, 24, 128)) << "the bitmap frame itself";
    // Other numbers of three pixels or more draw nothing.
    EXPECT_EQ(inked(screen(kShapeRectangle, 24, 129)), 0);
}

// In print a bitmap frame's gaps take the gap colour: a band as wide as the
// frame (with no traps) goes under the design; with the gap colour off
// only the design prints.
TEST_F(PsItems, ABitmapFramePrintsItsGapBandInTheGapColour) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const auto job = [&](bool gapOff) {
        ItemRecord* box = Box(kShapeRectangle, 10, 10, 110, 190, 24);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = 5;
        SetLineGapColor(box, 1, kFixedOne);  // black gaps
        if (gapOff) box->lineFlags |= kGapColorNone;
        const std::string printed = Printed([&] { DrawItemForOutput(box, false, 0); });
        DisposeItem(box, false);
        return printed;
    };
    const std::string withGaps = job(false), designOnly = job(true);
    EXPECT_NE(withGaps, designOnly);
    if (!psjob::HaveGhostscript()) return;
    const auto dark = [&](const std::string& printed, const char* name) {
        const psjob::Rendered r = psjob::RunGhostscript(printed, "pgmraw", kWidth, kHeight, name);
        EXPECT_EQ(r.status, 0) << r.messages;
        int band = 0, inked = 0;
        for (int y = 12; y < 108; ++y)
            for (int x = 12; x < 188; ++x)
                if (x < 32 || y < 32 || x >= 168 || y >= 88) ++band, inked += r.At(x, y) < 128;
        return static_cast<double>(inked) / std::max(band, 1);
    };
    EXPECT_GT(dark(withGaps, "bitmap_frame_gaps"), 0.97) << "the band under the design is solid";
    EXPECT_LT(dark(designOnly, "bitmap_frame_design"), 0.9) << "the design alone leaves gaps";
}

// On a separation plate where the frame colour overprints (its own trap
// setting), the design of a bitmap frame is left out: the page prints as
// with no frame, while a knocked-out frame colour still prints its design.
TEST_F(PsItems, ABitmapFrameWhoseColourOverprintsLeavesItsDesignOut) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const auto job = [&](std::uint16_t number, std::uint16_t middleTrap) {
        ItemRecord* box = Box(kShapeRectangle, 10, 10, 110, 190, 24);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        box->frameColor = kColorCyan;
        box->lineFlags |= kGapColorNone;
        box->secondTrapWord = static_cast<std::uint16_t>((box->secondTrapWord & ~7u) | middleTrap);
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = kColorMagenta;
        GetColorPrintState().printFlags |= 4u;
        const std::string printed = Printed([&] { DrawItemForOutput(box, false, 0); });
        SetOutputFlags(kPortrait);
        GetColorPrintState() = ColorPrintState{};
        DisposeItem(box, false);
        return printed;
    };
    const std::string nothing = job(kFrameWithoutPictures, 0);
    EXPECT_TRUE(job(5, 1) == nothing) << "an overprinting frame colour prints no design";
    EXPECT_TRUE(job(5, 2) != nothing) << "a knocked-out frame colour prints its design";
}

// A turned box's bitmap frame is drawn through its transform, on screen
// and in print: its design, not the plain frame, within the plain frame's
// bounds.
TEST_F(PsItems, ATurnedBoxKeepsItsBitmapFrame) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const auto turned = [&](std::uint16_t number) {
        ItemRecord* box = Box(kShapeRectangle, 30, 30, 130, 170, 24);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        box->angle = Pt(30);
        InvalidateItemCaches(box, kChangeAll);
        return box;
    };
    struct Drawn {
        long ink = 0;
        int left = kWidth, top = kHeight, right = 0, bottom = 0;
    };
    const auto screen = [&](std::uint16_t number) {
        PrintDeviceKind() = kDeviceScreen;
        surface->Fill(0xFFFFFF);
        ItemRecord* box = turned(number);
        DrawItemForOutput(box, false, 0);
        DisposeItem(box, false);
        Drawn d;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((surface->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    ++d.ink;
                    d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                    d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
                }
        return d;
    };
    const Drawn design = screen(5), plain = screen(128);
    EXPECT_GT(design.ink, 500);
    EXPECT_NE(design.ink, plain.ink) << "the design, not the plain frame";
    EXPECT_NEAR(design.left, plain.left, 2);
    EXPECT_NEAR(design.right, plain.right, 2);
    EXPECT_NEAR(design.top, plain.top, 2);
    EXPECT_NEAR(design.bottom, plain.bottom, 2);
    const auto job = [&](std::uint16_t number) {
        ItemRecord* box = turned(number);
        const std::string printed = Printed([&] { DrawItemForOutput(box, false, 0); });
        DisposeItem(box, false);
        return printed;
    };
    EXPECT_NE(job(5), job(128));
}

// Frame 255 is offered to the modules with the item's ZFR2 data: one that
// draws it leaves the program nothing to draw; nobody answering (or data
// that does not apply to an oval) leaves the plain frame.
TEST_F(PsItems, AModuleDrawnFrameIsOfferedToTheModules) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    PrintDeviceKind() = kDeviceScreen;
    static std::vector<std::int16_t> heard;
    static bool answer = false;
    test_callbacks::Listen({kCallbackDrawModuleFrame, kCallbackDrawModuleFrameLate}, [](std::int16_t id, void* r) {
        auto* record = static_cast<ModuleFrameCallbackRecord*>(r);
        heard.push_back(id);
        if (record->frameData != kNoHandle && answer) record->answer = 1;
    });
    const auto inked = [&](std::uint8_t shape, std::uint16_t number, std::int16_t scope) {
        surface->Fill(0xFFFFFF);
        ItemRecord* box = Box(shape, 10, 10, 110, 190, 8);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        if (scope >= 0) {
            Handle data = AllocateHandleClear(8);
            std::memcpy(DerefHandleAs<std::uint8_t>(data) + 6, &scope, 2);
            EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("ZFR2"), data), kTaggedDone);
            FreeHandle(data);
        }
        heard.clear();
        DrawItemForOutput(box, false, 0);
        DisposeItem(box, false);
        long n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += (surface->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    answer = true;
    EXPECT_EQ(inked(kShapeRectangle, 255, 0), 0) << "the module drew it";
    EXPECT_EQ(heard, (std::vector<std::int16_t>{kCallbackDrawModuleFrame}));
    answer = false;
    const long plain = inked(kShapeRectangle, 128, -1);
    EXPECT_GT(plain, 100);
    EXPECT_EQ(inked(kShapeRectangle, 255, 0), plain) << "nobody drew it";
    EXPECT_EQ(heard, (std::vector<std::int16_t>{kCallbackDrawModuleFrame, kCallbackDrawModuleFrameLate}));
    answer = true;
    EXPECT_GT(inked(kShapeOval, 255, 0), 100) << "data for rectangular boxes only";
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(inked(kShapeOval, 255, 2), 0) << "data for any item";
    EXPECT_GT(inked(kShapeRectangle, 255, -1), 100) << "no data: plain";
    EXPECT_TRUE(heard.empty());
    test_callbacks::StopHost();
}

// In print the width that falls back to a plain frame is counted in
// eighths of a point: a 2-point bitmap frame is printed from its pictures,
// one a quarter of a point wide (2 eighths) plain.
TEST_F(PsItems, InPrintOnlyFramesBelowThreeEighthsOfAPointFallBackToPlain) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const auto job = [&](double width, std::uint16_t number) {
        ItemRecord* box = Box(kShapeRectangle, 10, 10, 110, 190, width);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        const std::string printed = Printed([&] { DrawItemForOutput(box, false, 0); });
        DisposeItem(box, false);
        return printed;
    };
    EXPECT_NE(job(2, 5), job(2, 128)) << "two points: the bitmap frame";
    EXPECT_EQ(job(0.25, 5), job(0.25, 128)) << "two eighths: plain";
}

// Printed without pictures (Rough: both picture output bits clear) a
// bitmap frame is left out as frame 129 is; a narrow one is still plain.
TEST_F(PsItems, RoughPrintingLeavesBitmapFramesOut) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    PrintSettingsRecord* settings = PrintSettings();
    ASSERT_NE(settings, nullptr);
    const std::uint32_t before = settings->jobFlags;
    const auto job = [&](double width, std::uint16_t number) {
        ItemRecord* box = Box(kShapeRectangle, 10, 10, 110, 190, width);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = number;
        const std::string printed = Printed([&] { DrawItemForOutput(box, false, 0); });
        DisposeItem(box, false);
        return printed;
    };
    settings->jobFlags = (before & ~kJobOutputMask) | (1u << 22);  // Normal
    EXPECT_NE(job(24, 5), job(24, 129));
    settings->jobFlags = before & ~kJobOutputMask;  // Rough
    EXPECT_EQ(job(24, 5), job(24, 129));
    EXPECT_EQ(job(0.25, 5), job(0.25, 128)) << "below three eighths: plain";
    settings->jobFlags = before;
}

// Frame 254 draws its inner share in the second colour and shade of its ZFRM data,
// on a box of any shape, on screen and in print.
TEST_F(PsItems, ATwoToneFrameDrawsItsInnerShareInTheSecondColour) {
    for (const std::uint8_t shape : {kShapeRectangle, kShapeOval}) {
        PrintDeviceKind() = kDeviceScreen;
        surface->Fill(0xFFFFFF);
        ItemRecord* box = Box(shape, 10, 10, 110, 190, 20);
        box->flags |= 0x0001;
        box->frameKind = 1;
        box->frameStyle = 254;
        Handle data = AllocateHandleClear(12);
        const Fixed share = kFixedOne / 2, shade = kFixedOne / 2;
        const std::uint16_t black = 1;  // at half its shade: grey
        std::memcpy(DerefHandle(data), &share, 4);
        std::memcpy(DerefHandleAs<std::uint8_t>(data) + 4, &black, 2);
        std::memcpy(DerefHandleAs<std::uint8_t>(data) + 8, &shade, 4);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("ZFRM"), data), kTaggedDone);
        FreeHandle(data);
        DrawItemForOutput(box, false, 0);
        // The top of the box's middle: the outer half from 10 to 20 points,
        // the inner half from 20 to 30.
        const int s = shape;
        EXPECT_EQ(surface->Pixel(100, 14) & 0xFFFFFF, 0x000000u) << s << ": the outer half in the frame colour";
        EXPECT_NE(surface->Pixel(100, 25) & 0xFFFFFF, 0x000000u) << s << ": the inner half in the second colour";
        EXPECT_NE(surface->Pixel(100, 25) & 0xFFFFFF, 0xFFFFFFu) << s;
        EXPECT_EQ(surface->Pixel(100, 40) & 0xFFFFFF, 0xFFFFFFu) << s << ": inside the frame";
        if (psjob::HaveGhostscript()) {
            const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
            const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "two_tone_frame");
            ASSERT_EQ(r.status, 0) << r.messages;
            EXPECT_LT(r.At(100, 14), 40) << s << ": printed, the outer half black";
            EXPECT_GT(r.At(100, 25), 40) << s << ": printed, the inner half grey";
            EXPECT_LT(r.At(100, 25), 200) << s;
            EXPECT_GT(r.At(100, 40), 200) << s;
        }
        DisposeItem(box, false);
    }
}

// A frame of no colour prints nothing, plain or dashed, as the screen shows it.
TEST_F(PsItems, AFrameOfNoColourPrintsNothing) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (std::uint16_t style : {0, 3}) {
        ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, 4);
        box->flags |= 0x0001;  // transparent: only the frame could ink
        box->frameStyle = style;
        box->lineFlags |= kLineColorNone;
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "no_colour_frame");
        ASSERT_EQ(r.status, 0) << r.messages;
        int inked = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) inked += r.At(x, y) < 200;
        EXPECT_EQ(inked, 0) << style;
        DisposeItem(box, false);
    }
}

// A table cell printed alone puts the grid lines along its edges back over
// itself, as on screen.
TEST_F(PsItems, ATableCellPrintsItsGridLinesOverItself) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    ItemRecord* box = Box(kShapeRectangle, 10, 20, 100, 180, 0);
    std::int16_t error = 0;
    const GridLineLook look{Pt(4), 0, 1, static_cast<std::uint32_t>(kFixedOne)};  // black, 4 points
    ASSERT_NE(CreateTable(box, nullptr, 2, 1, look, look, nullptr, &error), nullptr);
    ASSERT_EQ(error, 0);
    ItemRecord* cell = GetTableCell(box, 0, 0);
    ASSERT_NE(cell, nullptr);
    cell->backgroundColor = 0;  // white, opaque
    cell->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    cell->flags &= static_cast<std::uint16_t>(~0x0001);
    FixedRect bounds{};
    GetItemShapeRect(cell, &bounds, false);
    const int right = int(bounds.right >> 16), mid = int((bounds.top + bounds.bottom) >> 17);
    const std::string job = Printed([&] { DrawItemForOutput(cell, false, 0); });
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "table_cell_alone");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_LT(r.At(right, mid), 64) << "the grid line between the cells";
    EXPECT_EQ(r.At((int(bounds.left >> 16) + right) / 2, mid), 255) << "the cell's white background";
}

// On the screen the outline lies in the pixel ring just outside the box, as
// the document window draws it, so that the box's background never covers it.
TEST_F(PsItems, TheScreenOutlineLiesJustOutsideTheBox) {
    ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, 0);
    PrintDeviceKind() = kDeviceScreen;
    DrawItemForOutput(box, true, 0);
    ShortRect r{};
    GetItemScreenRect(box, &r, false, 0);
    int ring = 0, edge = 0;
    for (int x = r.left + 5; x < r.right - 5; ++x) {
        ring += (surface->Pixel(x, r.top - 1) & 0xFFFFFF) == 0;
        edge += (surface->Pixel(x, r.top) & 0xFFFFFF) == 0;
    }
    EXPECT_EQ(ring, r.right - r.left - 10) << "a solid outline in the ring outside";
    EXPECT_EQ(edge, 0) << "the box's own edge shows its background";
    EXPECT_NE(surface->Pixel(r.left + 10, r.top) & 0xFFFFFF, 0xFFFFFFu) << "the background is painted";
}

// A hairline is stroked with the pen, a wider line filled as an area; either
// one drawn first on a page inks itself and nothing of the page's clip.
TEST_F(PsItems, LinesPrintAtTheirWidthAndOnlyThemselves) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        double width;
        std::uint16_t style;
        double inkedShare;  // of the line's full area at least
    };
    for (const Case& c : {Case{1, 0, 0.8}, Case{4, 0, 0.8}, Case{4, 3, 0.3}}) {
        SCOPED_TRACE(std::to_string(c.width) + " pt, style " + std::to_string(c.style));
        const double width = c.width;
        ItemRecord* line = AddBox(spread, kItemPlain, {});
        line->shape = kShapeLine;
        line->geometry.ends[0] = {Pt(60), Pt(40)};
        line->geometry.ends[1] = {Pt(60), Pt(160)};
        line->frameWidth = Pt(width);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = c.style;
        const std::string job = Printed([&] { DrawItemForOutput(line, false, 0); });
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "first_line");
        ASSERT_EQ(r.status, 0) << r.messages;
        int inked = 0, outside = 0, screen = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                screen += (surface->Pixel(x, y) & 0xFF) < 128;
                if (r.At(x, y) >= 128) continue;
                ++inked;
                outside += x < 36 || x > 164 || std::abs(y - 60) > width / 2 + 2;
            }
        EXPECT_GE(inked, int(120 * width * c.inkedShare)) << "see test-output/first_line.ps";
        EXPECT_LE(inked, int(120 * (width + 2)));
        if (c.style != 0) {
            // Along its middle: a stroke touches one more row of pixels
            // than a fill.
            int middle = 0;
            for (int x = 0; x < kWidth; ++x) middle += r.At(x, 60) < 128;
            EXPECT_LT(middle, int(120 * 0.8)) << "the dashes leave gaps";
        }
        // A hairline covers every pixel it touches in Ghostscript, one row on the screen.
        if (width >= 2) { EXPECT_LT(std::abs(inked - screen), inked / 5 + 20) << "as the screen inks it: " << screen; }
        EXPECT_EQ(outside, 0) << "nothing but the line, not the page's clip rectangle";
    }
}

// A dashed line's gaps print in the gap colour, under its dashes or, for a
// line of no colour, alone, thin or wide, as the screen shows them.
TEST_F(PsItems, ADashedLinePrintsItsGapsInTheGapColour) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    psjob::Rendered withDashes;
    for (const double width : {1.5, 4.0})
        for (const bool dashesColoured : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + " pt, dashes " + (dashesColoured ? "black" : "of no colour"));
            ItemRecord* line = AddBox(spread, kItemPlain, {});
            line->shape = kShapeLine;
            line->geometry.ends[0] = {Pt(60), Pt(40)};
            line->geometry.ends[1] = {Pt(60), Pt(160)};
            line->frameWidth = Pt(width);
            line->frameColor = 1;
            line->frameShade = static_cast<std::uint32_t>(kFixedOne);
            line->frameStyle = 3;
            if (!dashesColoured) line->lineFlags |= kLineColorNone;
            SetLineGapColor(line, 1, Pt(0.4));  // a 40 % grey
            surface->Fill(0xFFFFFF);
            const std::string job = Printed([&] { DrawItemForOutput(line, false, 0); });
            const psjob::Rendered r = psjob::RunGhostscript(
                job, "pgmraw", kWidth, kHeight, "gapped_line" + std::string(dashesColoured ? "" : "_alone") + (width < 2 ? "_thin" : ""));
            ASSERT_EQ(r.status, 0) << r.messages;
            EXPECT_EQ(r.messages, "");
            int dashes = 0, gaps = 0, differing = 0;
            const auto grey = [](std::uint32_t p) { return int(p & 0xFF); };
            // A thin line's screen draws its gaps under its dashes too; in
            // print the gaps of a line of no colour are its gaps alone,
            // where the line with black dashes shows grey.
            const bool againstDashes = !dashesColoured && width < 2;
            for (int x = 45; x < 155; ++x) {
                int screen = grey(surface->Pixel(x, 60));
                if (againstDashes) screen = withDashes.At(x, 60) < 64 ? 255 : withDashes.At(x, 60);
                dashes += screen < 64;
                gaps += screen > 100 && screen < 200;
                bool near = false;
                for (int dx = -1; dx <= 1; ++dx) near |= std::abs(screen - r.At(x + dx, 60)) <= 48;
                differing += !near;
            }
            if (dashesColoured) withDashes = r;
            EXPECT_GT(gaps, 20) << "the screen shows grey gaps";
            if (dashesColoured) EXPECT_GT(dashes, 20) << "and black dashes";
            else EXPECT_EQ(dashes, 0) << "and no dashes";
            // A gap stroke touches the pixel where a dash begins; a dash
            // over it takes that pixel.
            EXPECT_LE(differing, againstDashes ? 8 : 4) << "see test-output/gapped_line*.ps";
            // Nothing above or below the line.
            int stray = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) stray += std::abs(y - 60) > width / 2 + 2 && r.At(x, y) < 250;
            EXPECT_EQ(stray, 0);
            psjob::ExpectRefereed(job, kWidth, kHeight);
            DisposeItem(line, false);
        }
}

// A line of no colour writes only what of it has a colour: nothing for a
// solid line or one whose gaps have none either, and for coloured gaps the
// gap pass alone, one stroke with the gaps' dash array per run.
TEST_F(PsItems, ALineOfNoColourWritesOnlyItsColouredGaps) {
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const struct {
        const char* what;
        std::uint16_t style;
        bool gapsColoured;
        int strokes;
    } cases[] = {
        {"solid", 0, true, 0},
        {"dashed, gaps of no colour", 3, false, 0},
        {"dashed, gaps coloured", 3, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* line = AddBox(spread, kItemPlain, {});
        line->shape = kShapeLine;
        line->geometry.ends[0] = {Pt(60), Pt(40)};
        line->geometry.ends[1] = {Pt(60), Pt(160)};
        line->frameWidth = Pt(4);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = c.style;
        line->lineFlags = kLineColorNone | (c.gapsColoured ? 0 : kGapColorNone);
        SetLineGapColor(line, 1, Pt(0.4));
        const std::string job = Printed([&] {
            if (PrintDeviceKind() > 0) EXPECT_TRUE(WriteLineWithTraps(line));
        });
        const std::string page = job.substr(job.rfind("%%EndSetup"));
        EXPECT_EQ(count(page, "4 shp"), c.strokes) << page;
        EXPECT_EQ(count(page, " sd"), c.strokes) << page;
        if (c.strokes > 0) {
            // The gaps' array is laid from the run's start, in the gaps'
            // 40 % grey; the line's own black is never set.
            const std::size_t at = page.rfind(" sd");
            const std::size_t from = page.rfind('\n', at) + 1;
            EXPECT_EQ(page.substr(from, 2), "0 ") << page;
            EXPECT_NE(page.find("\n.6 H"), std::string::npos) << page;
            EXPECT_EQ(page.find("\n0 H"), std::string::npos) << page;
        }
        DisposeItem(line, false);
    }
}

// A striped line's gap between its stripes prints in the gap colour too.
TEST_F(PsItems, AStripedLinePrintsTheGapBetweenItsStripes) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (const bool stripesColoured : {true, false}) {
        SCOPED_TRACE(stripesColoured ? "black stripes" : "stripes of no colour");
        ItemRecord* line = AddBox(spread, kItemPlain, {});
        line->shape = kShapeLine;
        line->geometry.ends[0] = {Pt(60), Pt(40)};
        line->geometry.ends[1] = {Pt(60), Pt(160)};
        line->frameWidth = Pt(12);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = 5;  // two stripes with a gap between them
        DashStyleRecord style{};
        ASSERT_TRUE(GetItemStyleRecord(line, &style));
        ASSERT_EQ(style.kind, kStripeKind);
        if (!stripesColoured) line->lineFlags |= kLineColorNone;
        SetLineGapColor(line, 1, Pt(0.4));
        surface->Fill(0xFFFFFF);
        const std::string job = Printed([&] { DrawItemForOutput(line, false, 0); });
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "striped_line");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        int grey = 0, black = 0, differing = 0;
        for (int x = 50; x < 150; x += 10)
            for (int y = 52; y < 68; ++y) {
                const int screen = int(surface->Pixel(x, y) & 0xFF);
                grey += screen > 100 && screen < 200;
                black += screen < 64;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy) near |= std::abs(screen - r.At(x, y + dy)) <= 48;
                differing += !near;
            }
        EXPECT_GT(grey, 20) << "the screen shows the grey gap";
        if (stripesColoured) EXPECT_GT(black, 40);
        else EXPECT_EQ(black, 0);
        EXPECT_LE(differing, 2) << "see test-output/striped_line.ps";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(line, false);
    }
}

// A frame of a width that is no whole number of pixels meets its box's
// background: nothing of the paper shows between them, whatever the
// printer's resolution.
TEST_F(PsItems, AFramedBackgroundMeetsItsFrameWithoutAGap) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (const double frame : {1.6, 2.3, 1.0}) {
        SCOPED_TRACE(frame);
        ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, frame);
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        constexpr int kScale = 10;  // 720 dpi
        const psjob::Rendered r =
            psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "framed_background", 72 * kScale);
        ASSERT_EQ(r.status, 0) << r.messages;
        ASSERT_EQ(r.width, kWidth * kScale);
        // Inwards across the left edge and down across the top edge at the
        // middle: paper, the frame's black from where the box begins, then
        // the background's grey, and no paper between them.
        int paper = 0, black = 0, grey = 0;
        for (int direction = 0; direction < 2; ++direction) {
            bool inside = false;
            for (int i = 15 * kScale; i < 35 * kScale; ++i) {
                const int p = direction == 0 ? r.At(i, 60 * kScale) : r.At(100 * kScale, i);
                inside |= p < 40;
                if (!inside) continue;
                paper += p > 200;
                black += p < 40;
                grey += p >= 130 && p <= 170;
            }
        }
        EXPECT_EQ(paper, 0) << "see test-output/framed_background.ps";
        EXPECT_NEAR(black, 2 * frame * kScale, 4) << "the frame at its own width";
        EXPECT_GT(grey, 2 * 10 * kScale);
        DisposeItem(box, false);
    }
}

// A rectangle box's edge at an inset has the points of its outline path in
// every outline mode, and its filled band the bytes of those paths' words;
// other shapes keep to their outline paths.
TEST_F(PsItems, ARectangleBandIsWrittenAsItsOutlinePaths) {
    const auto pathPoints = [](Handle path) {
        std::vector<std::pair<Fixed, Fixed>> points;
        if (!path || PathData(path)->subPathCount == 0) return points;
        EXPECT_EQ(PathData(path)->subPathCount, 1);
        const SubPathRecord* sub = PathSubPath(path, 0);
        EXPECT_FALSE(IsBezierSubPath(sub));
        for (std::int32_t i = 0; i < sub->pointCount; ++i)
            points.emplace_back(SubPathPoints(sub)[i].v, SubPathPoints(sub)[i].h);
        return points;
    };
    const struct {
        const char* what;
        std::uint8_t shape;
        double top, left, bottom, right, frame, angle, scale;
    } boxes[] = {
        {"framed rectangle", kShapeRectangle, 20, 30, 100, 170, 2, 0, 1},
        {"thin rectangle without frame", kShapeRectangle, 10.25, 5.5, 14.75, 300.125, 0, 0, 1},
        {"turned rectangle", kShapeRectangle, 20, 30, 100, 170, 3, 30, 1},
        {"rectangle at a view scale", kShapeRectangle, 20.3, 30, 100, 170.7, 2, 0, 1.3},
        {"round corners", 6, 20, 30, 100, 170, 2, 0, 1},
        {"bevelled corners", 8, 20, 30, 100, 170, 2, 0, 1},
        {"oval", kShapeOval, 20, 30, 100, 170, 2, 0, 1},
    };
    // Insets in, out, of one unit, and ones that leave nothing.
    const Fixed insets[] = {0, 1, Pt(0.5), Pt(2), Pt(3), -Pt(1), -Pt(3.3), Pt(40)};
    const std::pair<Fixed, Fixed> bands[] = {{0, Pt(2)}, {-Pt(1), Pt(0.5)}, {1, Pt(3)}, {-Pt(3.3), Pt(40)}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.what);
        ScopedItemViewScale scale(Pt(b.scale));
        ItemRecord* box = Box(b.shape, b.top, b.left, b.bottom, b.right, b.frame);
        box->angle = Pt(b.angle);
        InvalidateItemCaches(box, kChangeAll);
        for (const Fixed inset : insets) {
            for (const std::int16_t mode : {kOutlineUntransformed, kOutlineTransformed, kOutlineInView}) {
                SCOPED_TRACE("inset " + std::to_string(inset) + ", mode " + std::to_string(mode));
                FixedPoint corners[5];
                const std::int16_t count = RectangleOutlinePoints(box, inset, mode, corners);
                if (b.shape != kShapeRectangle) {
                    EXPECT_EQ(count, -1);
                    continue;
                }
                Handle path = MakeItemOutlinePath(box, inset, mode, 0, false);
                ASSERT_NE(path, kNoHandle);
                std::vector<std::pair<Fixed, Fixed>> points;
                for (std::int16_t i = 0; i < count; ++i) points.emplace_back(corners[i].v, corners[i].h);
                EXPECT_EQ(points, pathPoints(path));
                DisposeHandleAndClear(&path);
            }
        }
        for (const auto& band : bands) {
            const Fixed from = band.first, to = band.second;
            SCOPED_TRACE("band " + std::to_string(from) + " to " + std::to_string(to));
            const std::string written = Printed([&] {
                if (PrintDeviceKind() > 0) FillItemFrameBandPs(box, from, to);
            });
            // The fill of the two outline paths, in the drawing's frame.
            const std::string expected = Printed([&] {
                if (PrintDeviceKind() <= 0) return;
                std::int16_t verb = kPaintVerb;
                if (!BeginPsDrawing(&verb)) return;
                SetPsPenAndPaint(kPaintVerb, nullptr);
                const bool clip = WritePsClipForDrawing();
                WritePsOperator(801, 67, kPsLineAfter);
                for (const Fixed at : {from, to}) {
                    Handle edge = MakeItemOutlinePath(box, at, kOutlineInView, ComputeCurveSegmentCount(box, at), false);
                    ASSERT_NE(edge, kNoHandle);
                    WritePsPath(edge);
                    DisposeHandleAndClear(&edge);
                }
                WritePsOperator(801, 54, kPsLineAfter);
                if (clip) WritePsOperator(801, 75, kPsLineAfter);
                EndPsDrawing();
            });
            EXPECT_EQ(written, expected);
        }
        DisposeItem(box, false);
    }
}

// With trapping off, a solid frame written as one stroke covers what the
// plain ring of the frame covers, for every box shape, to a device pixel at
// 300 dpi.
TEST_F(PsItems, ASolidFrameStrokeCoversItsRing) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 300;
    const std::uint8_t shapes[] = {kShapeRectangle, 6, 7, 8, kShapeOval};
    for (const std::uint8_t shape : shapes) {
        for (const double width : {0.5, 3.0, 8.0}) {
          for (const double angle : {0.0, 30.0}) {
           // Large corners, the round ones meeting across the short side.
           for (const double radius : {10.0, 40.0, 90.0}) {
            if ((angle != 0 || radius != 10) && width != 3.0) continue;
            if (radius != 10 && (shape < 6 || shape > 8)) continue;
            // Concave and bevelled corners that meet across a side end in a
            // point, which one stroke along the middle cannot follow.
            if (radius == 90 && shape != 6) continue;
            SCOPED_TRACE(std::to_string(shape) + " at " + std::to_string(width) + ", turned " + std::to_string(angle) +
                         ", corners " + std::to_string(radius));
            ItemRecord* box = Box(shape, 20, 30, 100, 170, width);
            box->cornerRadius = Pt(radius);
            box->flags |= 0x0001;  // the frame alone
            box->angle = Pt(angle);
            InvalidateItemCaches(box, kChangeAll);
            const std::string stroked = Printed([&] { DrawItemForOutput(box, false, 0); });
            ASSERT_NE(stroked.find(" o\r\n"), std::string::npos) << "written as a stroke";
            const std::string ring = Printed([&] {
                if (PrintDeviceKind() > 0) FillItemFrameRingPs(box);
            });
            const psjob::Rendered a = psjob::RunGhostscript(stroked, "pgmraw", kWidth, kHeight, "frame_stroke", kDpi);
            const psjob::Rendered b = psjob::RunGhostscript(ring, "pgmraw", kWidth, kHeight, "frame_ring", kDpi);
            ASSERT_EQ(a.status, 0) << a.messages;
            ASSERT_EQ(b.status, 0) << b.messages;
            ASSERT_EQ(a.width, b.width);
            const auto near = [](const psjob::Rendered& r, int x, int y, bool inked) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px < 0 || py < 0 || px >= r.width || py >= r.height) continue;
                        if ((r.At(px, py) < 128) == inked) return true;
                    }
                return false;
            };
            int differing = 0, inked = 0;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const bool ia = a.At(x, y) < 128;
                    inked += ia;
                    differing += !near(b, x, y, ia);
                }
            EXPECT_GT(inked, 100);
            EXPECT_EQ(differing, 0) << "see test-output/frame_stroke.ps and frame_ring.ps";
            DisposeItem(box, false);
           }
          }
        }
    }
}

// With trapping off, a solid straight line written as one stroke covers
// its own outline, to a device pixel at 300 dpi, at any width and slope.
TEST_F(PsItems, ASolidLineStrokeCoversItsOutline) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 300;
    const struct {
        double width;
        FixedPoint from, to;
    } cases[] = {{2, {Pt(60), Pt(40)}, {Pt(60), Pt(160)}},
                 {6, {Pt(20), Pt(30)}, {Pt(100), Pt(170)}},
                 {0.5, {Pt(100), Pt(20)}, {Pt(15), Pt(60)}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ItemRecord* line = AddBox(spread, kItemPlain, {});
        line->shape = kShapeLine;
        line->geometry.ends[0] = c.from;
        line->geometry.ends[1] = c.to;
        line->frameWidth = Pt(c.width);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        InvalidateItemCaches(line, kChangeAll);
        const std::string stroked = Printed([&] { DrawItemForOutput(line, false, 0); });
        ASSERT_NE(stroked.find("4 shp"), std::string::npos) << "written as a stroke";
        const std::string filled = Printed([&] {
            if (PrintDeviceKind() <= 0) return;
            Handle outline = MakeItemOutlinePath(line, 0, kOutlineInView, 0, false);
            ASSERT_NE(outline, kNoHandle);
            WritePsText("g 0 H np\r\n");
            WritePsPath(outline);
            WritePsText("V G\r\n");
            DisposeHandleAndClear(&outline);
        });
        const psjob::Rendered a = psjob::RunGhostscript(stroked, "pgmraw", kWidth, kHeight, "line_stroke", kDpi);
        const psjob::Rendered b = psjob::RunGhostscript(filled, "pgmraw", kWidth, kHeight, "line_outline", kDpi);
        ASSERT_EQ(a.status, 0) << a.messages;
        ASSERT_EQ(b.status, 0) << b.messages;
        const auto near = [](const psjob::Rendered& r, int x, int y, bool inked) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < r.width && py < r.height && (r.At(px, py) < 128) == inked)
                        return true;
                }
            return false;
        };
        int differing = 0, inked = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const bool ia = a.At(x, y) < 128;
                inked += ia;
                differing += !near(b, x, y, ia);
            }
        EXPECT_GT(inked, 100);
        EXPECT_EQ(differing, 0) << "see test-output/line_stroke.ps and line_outline.ps";
        DisposeItem(line, false);
    }
}

// The dash array of a run: the frame's dashes lengthened and its gaps
// shortened by twice the middle trap, the gap stroke's the other way round
// by the gap growth; at most twelve values, an odd count folding the last
// entry into the first, and a pattern of nothing visible drawn solid.
TEST_F(PsItems, DashArraysFollowTheTrapsOfTheirParts) {
    const auto written = [&](std::vector<double> entries, const FrameTrapRecord& record, bool gap) {
        DashStyleRecord style{};
        style.kind = kDashKind;
        style.count = static_cast<std::int16_t>(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) style.segments[i] = Pt(entries[i]);
        Take();
        EXPECT_EQ(WriteDashPattern(style, Pt(1), record, gap), 0);
        std::string out = Take();
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    };
    FrameTrapRecord plain{};
    FrameTrapRecord choked{};
    choked.middleTrap = -Pt(0.25);
    choked.doubleMiddle = -Pt(0.5);
    choked.negDoubleMiddle = Pt(0.5);
    FrameTrapRecord spread{};
    spread.middleTrap = Pt(0.25);
    spread.doubleMiddle = Pt(0.5);
    spread.negDoubleMiddle = -Pt(0.5);
    FrameTrapRecord grown{};
    grown.gapGrowth = 2 * kAutoAmountStandIn;  // 0.576 pt: the Auto Amount at Overprint
    const struct {
        const char* what;
        std::vector<double> entries;
        const FrameTrapRecord& record;
        bool gap;
        const char* expected;
    } cases[] = {
        {"nothing visible", {0.004, 0.004}, plain, false, "[]0 p"},
        {"three entries", {3, 2, 1}, plain, false, "0 4 2 2 sd"},
        {"thirteen entries", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, plain, false,
         "0 2 2 1 2 1 2 1 2 1 2 1 2 12 sd"},
        {"a choked middle", {4, 2}, choked, false, "0 3.5 2.5 2 sd"},
        {"gaps grown", {4, 2}, grown, true, "0 2.58 3.42 2 sd"},
        {"gaps grown over a choked middle", {4, 2}, choked, true, "0 2.5 3.5 2 sd"},
        {"gaps kept beside a spread middle", {4, 2}, spread, true, "0 2 4 2 sd"},
        {"a dash shrunk below nothing", {0.2, 4}, choked, false, "0 0 4.2 2 sd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.entries, c.record, c.gap), c.expected);
    }
}

// A style whose count runs past the entries it can hold (a damaged one)
// is read only as far as its entries go.
TEST_F(PsItems, ADashCountPastTheEntriesReadsOnlyTheEntries) {
    DashStyleRecord style{};
    style.kind = kDashKind;
    for (std::int32_t i = 0; i < kDashStyleMaxSegments; ++i) style.segments[i] = Pt(1 + i % 3);
    FrameTrapRecord record{};
    for (const bool gap : {false, true}) {
        style.count = kDashStyleMaxSegments;
        Take();
        WriteDashPattern(style, Pt(1), record, gap);
        const std::string whole = Take();
        style.count = 60;
        WriteDashPattern(style, Pt(1), record, gap);
        EXPECT_EQ(Take(), whole) << (gap ? "gaps" : "dashes");
    }
}

// A concave corner of no size has no corner angle: the shape is written as
// a rectangle, also at a negative inset.
TEST_F(PsItems, AConcaveBoxWithoutCornersIsWrittenAsARectangle) {
    ItemRecord* box = Box(7, 20, 30, 100, 170, 2);
    box->cornerRadius = Pt(4);  // less twice the frame width: nothing
    Take();
    WriteShapePath(kShapeStroke, box, -Pt(0.144), Pt(2.288), 0);
    const std::string out = Take();
    EXPECT_NE(out.find("F rc"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    DisposeItem(box, false);
}

// Box shapes go out as the prolog's shape words with their sizes: round
// corners by their radius, concave corners by the shape's own rectangle, the
// size along the edges and the angle, bevels by their cut; corners that the
// inset leaves no room for, or that have no size, as a rectangle. A
// transformed shape is written under its matrix: saved with "R1" and put
// back with "mx0 z", or inside the white fill's own saved state with "R0".
TEST_F(PsItems, BoxShapesAreWrittenWithTheirPrologWords) {
    const auto words = [](const std::string& out) {
        std::vector<std::string> w;
        std::istringstream in(out);
        for (std::string word; in >> word;) w.push_back(word);
        return w;
    };
    const struct {
        const char* what;
        std::uint8_t shape;
        double radius, inset;
        std::int16_t mode;
        const char* word;  // the shape word ("F rc" as "rc")
        int arguments;     // the numbers before it
    } cases[] = {
        {"rectangle", kShapeRectangle, 10, 1, kShapeFill, "rc", 4},
        {"round corners", 6, 10, 1, kShapeFill, "rr1", 5},
        {"round corners of no size", 6, 0, 4, kShapeFill, "rc", 4},
        {"concave corners", 7, 10, 1, kShapeFill, "rv", 10},
        {"concave corners spread outwards", 7, 10, -1, kShapeFill, "rv", 10},
        {"concave corners of no size", 7, 4, 1, kShapeFill, "rc", 4},
        {"concave corners of no size spread outwards", 7, 4, -1, kShapeFill, "rc", 4},
        {"concave corners the inset passes", 7, 4.5, 3, kShapeFill, "rc", 4},
        {"bevelled corners", 8, 10, 1, kShapeClip, "rs", 5},
        {"oval", kShapeOval, 10, 1, kShapeFill, "ov", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* box = Box(c.shape, 20, 30, 100, 170, 2);
        box->cornerRadius = Pt(c.radius);
        Take();
        WriteShapePath(c.mode, box, Pt(c.inset), 0, 0);
        const std::string out = Take();
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        EXPECT_EQ(out.find("inf"), std::string::npos) << out;
        const std::vector<std::string> w = words(out);
        const auto at = std::find(w.begin(), w.end(), c.word);
        ASSERT_NE(at, w.end()) << out;
        const auto index = at - w.begin();
        const bool plain = std::string(c.word) == "rc" || std::string(c.word) == "ov";
        const auto first = index - (plain ? 1 : 0) - c.arguments;  // "F rc", "F ov"
        ASSERT_GE(first, 1) << out;
        if (plain) EXPECT_EQ(w[index - 1], "F") << out;
        EXPECT_EQ(w[first - 1], "np") << out;
        EXPECT_EQ(w.back(), c.mode == kShapeClip ? "U" : "V") << out;
        if (c.shape == 7 && std::string(c.word) == "rv") {
            // The angle is that of the arc where it meets the inset edges.
            const double size = std::stod(w[index - 2]), angle = std::stod(w[index - 1]);
            const double d = std::max(0.0, c.inset), rho = d + (c.radius - 4) / 2;
            EXPECT_NEAR(size, std::sqrt(rho * rho - d * d), 0.01) << out;
            EXPECT_NEAR(angle, std::atan2(d, size) * 180 / M_PI, 0.02) << out;
        }
        DisposeItem(box, false);
    }
    ItemRecord* turned = Box(6, 20, 30, 100, 170, 2);
    turned->angle = Pt(30);
    InvalidateItemCaches(turned, kChangeAll);
    Take();
    WriteShapePath(kShapeFill, turned, 0, 0, 0);
    std::string out = Take();
    EXPECT_NE(out.find("R1"), std::string::npos) << out;
    EXPECT_EQ(out.find("R0"), std::string::npos) << out;
    EXPECT_NE(out.find("mx0 z"), std::string::npos) << out;
    WriteShapePath(kShapeFillWhite, turned, 0, 0, 0);
    out = Take();
    EXPECT_EQ(out.find("R1"), std::string::npos) << out;
    EXPECT_LT(out.find("1 H"), out.find("R0")) << out;
    EXPECT_EQ(out.find("mx0 z"), std::string::npos) << out;
    DisposeItem(turned, false);
}

// The overprint and trap-width state of a composite colour page is written
// only when it changes, the width only for a device of level field 2.
TEST_F(PsItems, TheCompositeTrapStateIsWrittenWhenItChanges) {
    const auto run = [&](std::uint32_t level) {
        Take();
        Header();
        BeginPage();
        Store<std::uint32_t>(0, 1u | (level << 3));  // composite colour, the device's level field
        PrintDeviceKind() = kDevicePostScript;
        ResetTrapOperatorState();
        Take();
        WriteTrapStateOperators(false, Pt(0.25));
        WriteTrapStateOperators(false, Pt(0.25));
        WriteTrapStateOperators(true, Pt(0.25));
        WriteTrapStateOperators(false, Pt(0.5));
        const std::string out = Take();
        PrintDeviceKind() = kDeviceScreen;
        Store<std::uint32_t>(0, 0);
        EndPage();
        Take();
        return out;
    };
    EXPECT_EQ(run(2), "F stovp\r\n.25 sttrp\r\nT stovp\r\n0 sttrp\r\nF stovp\r\n.5 sttrp\r\n");
    EXPECT_EQ(run(1), "F stovp\r\nF stovp\r\nT stovp\r\nF stovp\r\n") << "never a width";
    EXPECT_EQ(run(0), "") << "nothing for a device without the operators";
}

// The error handler's kind codes: only boxes without content of the plain
// box shapes count as empty boxes.
TEST_F(PsItems, ErrorHandlerCodesFollowTheItemKindAndShape) {
    struct Case {
        std::uint8_t kind, shape;
        std::int32_t code;
    } cases[] = {{kItemPlain, kShapeRectangle, 3}, {kItemPlain, kShapeOval, 3},   {kItemPlain, 9, 3},
                 {kItemPlain, kShapeModuleRect, 0}, {kItemPlain, kShapeLine, 2}, {kItemTextBox, kShapeRectangle, 1},
                 {kItemTextBox, kShapeLine, 5},     {kItemPictureBox, kShapeRectangle, 4}};
    for (const Case& c : cases) {
        ItemRecord item{};
        item.kind = c.kind;
        item.shape = c.shape;
        EXPECT_EQ(ErrorHandlerItemCode(&item), c.code) << int(c.kind) << " " << int(c.shape);
    }
}

// What modules hear of each item drawn: (callback, item, phase or the
// view scale).
struct Heard {
    std::int16_t callback;
    const void* item;
    std::int32_t value;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> gHeard;

TEST_F(PsItems, ModulesHearEachItemAroundItsDrawingAndDrawTheirOwnItems) {
    ItemRecord* box = Box(kShapeRectangle, 10, 10, 40, 40, 0);
    ModuleItemRecord* module = AsModuleItem(AddBox(spread, kItemModule, {Pt(50), Pt(50), Pt(80), Pt(90)}));
    ASSERT_NE(module, nullptr);
    module->moduleIndex = 0;
    gHeard.clear();
    test_callbacks::Listen({97, 153}, [](std::int16_t id, void* record) {
        struct Record {
            CallbackHeader header;
            ItemRecord* item;
            std::int32_t value;  // the phase (32 bits) or the view scale
        };
        const Record* r = static_cast<const Record*>(record);
        gHeard.push_back({id, r->item, r->value});
        if (id == 153) {
            struct Content {
                CallbackHeader header;
                ItemRecord* item;
                Fixed viewScale;
                FixedRect* content;
            };
            const FixedRect* content = static_cast<const Content*>(record)->content;
            // The content rectangle, as on screen: the box inside its
            // frame (none here) less the point content keeps from it.
            EXPECT_EQ(content->left, Pt(51));
            EXPECT_EQ(content->bottom, Pt(79));
        }
    });
    for (const std::int16_t kind : {std::int16_t(kDeviceScreen), std::int16_t(kDevicePostScript)}) {
        SCOPED_TRACE(kind);
        gHeard.clear();
        PrintDeviceKind() = kind;
        DrawItemForOutput(box, false, 0);
        DrawItemForOutput(module, false, 0);
        module->moduleIndex = -1;  // no loaded module owns the item
        DrawItemForOutput(module, false, 0);
        module->moduleIndex = 0;
        PrintDeviceKind() = kDeviceScreen;
        const std::vector<Heard> expected = {{97, box, 1},    {97, box, 2},    {97, module, 1}, {153, module, kFixedOne},
                                             {97, module, 2}, {97, module, 1}, {97, module, 2}};
        EXPECT_EQ(gHeard.size(), expected.size());
        EXPECT_TRUE(gHeard == expected);
    }
    test_callbacks::StopHost();
}

TEST_F(PsItems, TheErrorHandlerBracketsEachItemWithItsMarkers) {
    SetOutputFlags(kPortrait | (1u << 18));
    ItemRecord* box = Box(kShapeRectangle, 10, 20, 30, 40, 0);
    const std::string out = Printed([&] { DrawItemForOutput(box, false, 0); });
    FixedRect bounds{};
    GetItemBounds(box, &bounds, false, 0);
    const std::string marker = FormatPsFixed(bounds.top, 2) + " " + FormatPsFixed(bounds.left, 2) + " " +
                               FormatPsFixed(bounds.bottom, 2) + " " + FormatPsFixed(bounds.right, 2) + " 3 vppser\r\n";
    const std::size_t open = out.find(marker);
    ASSERT_NE(open, std::string::npos) << out.substr(out.rfind("%%EndSetup"));
    EXPECT_NE(out.find("0 vppser\r\n", open + 20), std::string::npos);
    const psjob::Rendered r = psjob::RunGhostscript(out, "nullpage", kWidth, kHeight);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(ErrorHandlerItemCode(box), 3);
}

// A box of 180 x 100 points at (10, 10) whose background blends from the
// first colour into the second at the angle.
ItemRecord* BlendedBox(SpreadRecord* spread, std::uint16_t first, std::uint16_t second, double angle) {
    ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)});
    box->backgroundColor = first;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 2, second, kFixedOne, Pt(angle), 0};
    Handle data = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    EXPECT_TRUE(GetItemBlend(box, nullptr));
    return box;
}

int Grey(std::uint32_t p) { return int((2 * ((p >> 16) & 255) + 5 * ((p >> 8) & 255) + (p & 255)) / 8); }

// On screen a blended box shows its blend as it prints: the box's colour
// where the angle starts, the second colour where it ends, halfway in the
// middle, nothing outside; the document window's drawing and the output
// drawing agree, and so does Ghostscript's rendering of the printed page.
TEST_F(PsItems, ABlendOnScreenRunsAsItPrints) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        double angle;
        Point start, end;
    } cases[] = {{"across", 0, {12, 60}, {188, 60}},
                 {"upwards", 90, {100, 108}, {100, 12}},
                 {"downwards", -90, {100, 12}, {100, 108}},
                 {"backwards", 180, {188, 60}, {12, 60}},
                 {"diagonally", 45, {12, 108}, {188, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* box = BlendedBox(spread, kColorBlack, kColorWhite, c.angle);
        surface->Fill(0xFFFFFF);
        DrawItem(box, false, 0);  // the document window's drawing
        const int windowStart = Grey(surface->Pixel(c.start.x, c.start.y));
        const int windowEnd = Grey(surface->Pixel(c.end.x, c.end.y));
        surface->Fill(0xFFFFFF);
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        EXPECT_LT(Grey(surface->Pixel(c.start.x, c.start.y)), 24) << "the first colour where the blend starts";
        EXPECT_GT(Grey(surface->Pixel(c.end.x, c.end.y)), 231) << "the second where it ends";
        EXPECT_NEAR(Grey(surface->Pixel(100, 60)), 128, 16) << "halfway in the middle";
        EXPECT_EQ(Grey(surface->Pixel(195, 60)), 255) << "nothing beside the box";
        EXPECT_EQ(Grey(surface->Pixel(100, 115)), 255) << "nothing below it";
        EXPECT_NEAR(windowStart, Grey(surface->Pixel(c.start.x, c.start.y)), 8);
        EXPECT_NEAR(windowEnd, Grey(surface->Pixel(c.end.x, c.end.y)), 8);
        if (psjob::HaveGhostscript()) {
            const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "blend_screen");
            ASSERT_EQ(r.status, 0) << r.messages;
            for (const Point p : {c.start, c.end, Point{100, 60}, Point{50, 30}, Point{150, 90}})
                EXPECT_NEAR(Grey(surface->Pixel(p.x, p.y)), r.At(p.x, p.y), 24) << p.x << "," << p.y;
        }
        DisposeItem(box, false);
    }
}

// A blend reaches under its frame as a flat background does: by the
// background's trap. On the yellow plate the cyan frame chokes the yellow
// blend by the Auto Amount of 1 pt, so the blend is clipped 3 pt inside the
// box's edge, not at the 4 pt frame's inner edge.
TEST_F(PsItems, ABlendUnderItsFrameReachesUnderItByTheTrap) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    auto* prefs = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
    const Fixed overprintLimit = 0xF333, knockoutLimit = 0, autoAmount = Pt(1);
    const std::uint16_t flags = 0x0003;  // absolute, ignore white
    std::memcpy(prefs + 228, &overprintLimit, 4);
    std::memcpy(prefs + 232, &knockoutLimit, 4);
    std::memcpy(prefs + 236, &autoAmount, 4);
    std::memcpy(prefs + 240, &autoAmount, 4);
    std::memcpy(prefs + 244, &flags, 2);
    ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)});
    box->backgroundColor = kColorYellow;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->frameWidth = Pt(4);
    box->frameColor = kColorCyan;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 2, kColorYellow, Pt(0.5), 0, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    ASSERT_TRUE(GetItemBlend(box, nullptr));
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = kColorYellow;
    GetColorPrintState().printFlags |= 4u;
    PrintDeviceKind() = kDevicePostScript;
    ASSERT_EQ(GetItemBackgroundTrapInset(box), Pt(1)) << "the frame chokes the background on this plate";
    const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
    SetOutputFlags(kPortrait);
    GetColorPrintState() = ColorPrintState{};
    // The blend's clip path, then the frame's stroke ("width o", its centre
    // line "top left bottom right F rc"), narrowed by its traps on this
    // plate: its outside overprints (half the width off the box's edge),
    // its inside chokes by the 1 pt the blend reaches under it, so the
    // stroke's inner edge meets the clip, 3 pt inside the frame.
    const std::size_t clip = job.find("cps np ");
    ASSERT_NE(clip, std::string::npos);
    const std::size_t blended = job.find("blnd", clip);
    ASSERT_NE(blended, std::string::npos);
    const std::size_t width = job.find(" o\r\n", blended);
    const std::size_t frame = job.find("np\r\n", width);
    ASSERT_NE(frame, std::string::npos);
    const double stroke = std::stod(job.substr(job.rfind('\n', width) + 1));
    std::istringstream corners(job.substr(frame + 4));
    double top = 0, left = 0;
    corners >> top >> left;
    const double clipLeft = std::stod(job.substr(clip + 7));
    EXPECT_DOUBLE_EQ(left + stroke / 2, clipLeft);
    EXPECT_DOUBLE_EQ(left - stroke / 2, clipLeft - 1) << "the outside overprints: 2 pt off the box's edge";
    DisposeItem(box, false);
}

// A blend between two colours mixes them in between; a box turned by 90
// degrees carries its blend with it.
TEST_F(PsItems, ABlendOnScreenMixesItsColoursAndTurnsWithItsBox) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ItemRecord* box = BlendedBox(spread, kColorRed, kColorBlue, 0);
    surface->Fill(0xFFFFFF);
    DrawItemForOutput(box, false, 0);
    const std::uint32_t start = surface->Pixel(12, 60), middle = surface->Pixel(100, 60), end = surface->Pixel(188, 60);
    EXPECT_GT((start >> 16) & 255, 230u) << std::hex << start;
    EXPECT_LT(start & 255, 25u) << std::hex << start;
    EXPECT_LT((end >> 16) & 255, 25u) << std::hex << end;
    EXPECT_GT(end & 255, 230u) << std::hex << end;
    EXPECT_NEAR(int((middle >> 16) & 255), 128, 20) << std::hex << middle;
    EXPECT_NEAR(int(middle & 255), 128, 20) << std::hex << middle;
    EXPECT_EQ(surface->Pixel(100, 60) & 0x00FF00, 0u) << "no green in a blend of red and blue";
    DisposeItem(box, false);

    // A square box turned a quarter: its blend across runs up the page, as
    // Ghostscript draws the printed one.
    box = BlendedBox(spread, kColorBlack, kColorWhite, 0);
    box->geometry.box = FixedRect{Pt(10), Pt(50), Pt(110), Pt(150)};
    box->angle = Pt(90);
    InvalidateItemCaches(box, 0xFFFF);
    surface->Fill(0xFFFFFF);
    const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
    EXPECT_LT(Grey(surface->Pixel(100, 107)), 24);
    EXPECT_GT(Grey(surface->Pixel(100, 13)), 231);
    EXPECT_NEAR(Grey(surface->Pixel(60, 60)), 128, 16);
    if (psjob::HaveGhostscript()) {
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "blend_turned");
        ASSERT_EQ(r.status, 0) << r.messages;
        for (const int y : {13, 35, 60, 85, 107})
            EXPECT_NEAR(Grey(surface->Pixel(100, y)), r.At(100, y), 24) << y;
    }
    DisposeItem(box, false);
}

// A turned box's blend, one in a group and one with pictures greeked
// print as the screen draws them; the greek option is put back after.
TEST_F(PsItems, TurnedAndGroupedBlendsPrintAsTheScreenDrawsThem) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const std::uint16_t flags = CurrentDocument->settings.displayFlags;
    enum Kind { kTurned, kGrouped, kGreekedPicture, kOlderStyle };
    struct Case {
        const char* name;
        Kind kind;
        double angle;
    } cases[] = {{"turned by 30 degrees", kTurned, 45}, {"in a group", kGrouped, 90}, {"with pictures greeked", kGreekedPicture, 0},
                 {"of a built-in style without a picture of its own", kOlderStyle, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* box = BlendedBox(spread, kColorBlack, kColorWhite, c.angle);
        if (c.kind == kTurned) {
            box->angle = Pt(30);
            InvalidateItemCaches(box, 0xFFFF);
        } else if (c.kind == kGrouped) {
            ItemRecord* other = BlendedBox(spread, kColorWhite, kColorBlack, 0);
            ASSERT_NE(NewGroupItem(spread), nullptr);
            ASSERT_TRUE(AddItemToGroup(box, false));
            ASSERT_TRUE(AddItemToGroup(other, false));
            ASSERT_NE(box->group, kNoItem);
            DisposeItem(other, false);
        } else if (c.kind == kOlderStyle) {
            const BlendAttachment older{0, 1, 3, 2, kColorWhite, kFixedOne, Pt(c.angle), 0};
            Handle data = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(&older, &data, sizeof older), 0);
            ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        } else {
            // Blends show whatever the greek option says of pictures.
            CurrentDocument->settings.displayFlags = std::uint16_t(flags | kViewGreekPictures);
        }
        surface->Fill(0xFFFFFF);
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        EXPECT_EQ(CurrentDocument->settings.displayFlags, c.kind == kGreekedPicture ? (flags | kViewGreekPictures) : flags);
        CurrentDocument->settings.displayFlags = flags;
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "blend_turned_grouped");
        ASSERT_EQ(r.status, 0) << r.messages;
        int inked = 0, light = 0, differing = 0;
        for (int y = 14; y < 106; y += 4)
            for (int x = 14; x < 186; x += 4) {
                const int screen = Grey(surface->Pixel(x, y));
                inked += screen < 100;
                light += screen > 200;
                differing += std::abs(screen - r.At(x, y)) > 24;
            }
        EXPECT_GT(inked, 5) << "the blend reaches the screen";
        EXPECT_GT(light, 50) << "a blend, not a flat colour";
        EXPECT_LT(differing, 20) << "see test-output/blend_turned_grouped.ps";
        DisposeItem(box, false);
    }
}

// The module that owns a blend style: it answers the blend picture
// callback as the test asks, and paints its blend itself when it sets the
// blend output word.
constexpr std::uint32_t kBlendModule = kHostCreator;
enum class ModuleAnswer { kPicture, kNothing, kPainted };
ModuleAnswer gModuleAnswer = ModuleAnswer::kPicture;
struct ModuleHeard {
    int pictures = 0, paintings = 0;
    FixedRect content{};
    std::uint8_t separating = 0xFF, colour = 0xFF, customForm = 0xFF;
} gModuleHeard;
std::uint8_t gModuleBlendIsPlain = 0;

// The module's picture: the left half of the box black.
Handle HalfBlackPicture() {
    MetafileBuilder m;
    m.objects = 2;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
    m.Rectangle(0, 0, 90, 100);
    return MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 180, 100});
}

std::uint32_t BlendModule(void* record) {
    switch (test_callbacks::CallbackIdOf(record)) {
    case 48: {
        struct Record {
            CallbackHeader header;
            ItemRecord* item;
            Handle attachment;
            Handle picture;
            std::uint16_t disposal;
            std::int16_t outputWord;
            std::int16_t rotated;
        }* r = static_cast<Record*>(record);
        ++gModuleHeard.pictures;
        EXPECT_EQ(r->outputWord, 0) << "no blend is being drawn yet";
        if (gModuleAnswer == ModuleAnswer::kNothing) break;
        r->picture = HalfBlackPicture();
        r->disposal = 0;
        if (gModuleAnswer == ModuleAnswer::kPainted) r->outputWord = 7;
        break;
    }
    case 49: {
        struct Record {
            CallbackHeader header;
            FixedRect* content;
            Handle blend;
            std::uint16_t plate;
            std::uint8_t separating, colour, customForm;
        }* r = static_cast<Record*>(record);
        ++gModuleHeard.paintings;
        gModuleHeard.content = *r->content;
        gModuleHeard.separating = r->separating;
        gModuleHeard.colour = r->colour;
        gModuleHeard.customForm = r->customForm;
        EXPECT_EQ(GetHandleSize(r->blend), std::int32_t(sizeof(BlendAttachment)));
        // The two colours are on the stack, as two grey levels, two sets of
        // inks or two arrays with their marks; the module paints the right half.
        WritePsLine(r->customForm ? "4 {pop} repeat" : r->colour ? "8 {pop} repeat" : "pop pop");
        WritePsLine("0 setgray 90 0 90 100 rectfill");
        break;
    }
    case 142:
        static_cast<std::uint8_t*>(record)[8] = gModuleBlendIsPlain;
        break;
    default:
        break;
    }
    return 0;
}

// The module answers in the host's slot, which is always loaded.
void LoadBlendModule() {
    test_callbacks::StartHost();
    for (const std::int32_t id : {48, 49, 142}) test_callbacks::Subscribe(id, BlendModule);
}

// A module's blend prints as the screen shows it: the module's picture,
// turned about its middle by the blend's angle, or the module's own
// painting when it sets the blend output word; a module that gives no
// picture has the program's linear blend, and the blend of a module that is
// not there is the flat box colour.
TEST_F(PsItems, AModulesBlendPrintsItsPictureOrItsOwnPainting) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    InitBlendStyles();
    InstallPictureDisplay();  // pictures place themselves by their frames
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    LoadBlendModule();
    struct Case {
        const char* name;
        std::uint32_t creator;
        ModuleAnswer answer;
        double angle;
        int left, middle, right;  // greys at x 30, 100 and 170; -1: not looked at (where two halves meet)
        bool screenAgrees;
    } cases[] = {{"the module's picture", kBlendModule, ModuleAnswer::kPicture, 0, 0, -1, 255, true},
                 {"the module's picture turned half a turn", kBlendModule, ModuleAnswer::kPicture, 180, 255, -1, 0, true},
                 {"the linear blend of a module that gives none", kBlendModule, ModuleAnswer::kNothing, 0, 30, 128, 225, true},
                 {"the module's own painting", kBlendModule, ModuleAnswer::kPainted, 0, 255, -1, 0, false},
                 {"a module that is not there", MakeFourCharCode("XBLD"), ModuleAnswer::kPicture, 0, 0, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gModuleAnswer = c.answer;
        gModuleHeard = ModuleHeard{};
        ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)});
        box->backgroundColor = kColorBlack;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        const BlendAttachment blend{c.creator, 3, 0, 0, kColorWhite, kFixedOne, Pt(c.angle), 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        surface->Fill(0xFFFFFF);
        DrawItem(box, false, 0);  // the document window's drawing
        int screen[3];
        for (int i = 0; i < 3; ++i) screen[i] = Grey(surface->Pixel(30 + 70 * i, 60));
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        EXPECT_EQ(BlendOutputWord, 0);
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "module_blend");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        const int xs[3] = {30, 100, 170}, want[3] = {c.left, c.middle, c.right};
        for (int i = 0; i < 3; ++i) {
            if (want[i] < 0) continue;
            EXPECT_NEAR(r.At(xs[i], 60), want[i], 32) << "printed at " << xs[i];
            if (c.screenAgrees) { EXPECT_NEAR(screen[i], want[i], 32) << "on screen at " << xs[i]; }
        }
        EXPECT_EQ(r.At(100, 115), 255) << "nothing below the box";
        const bool known = c.creator == kBlendModule;
        EXPECT_EQ(gModuleHeard.pictures, known ? 3 : 0) << "asked for its picture each time the box is drawn";
        EXPECT_EQ(gModuleHeard.paintings, c.answer == ModuleAnswer::kPainted && known ? 1 : 0);
        if (gModuleHeard.paintings) {
            FixedRect content{};
            GetBoxContentRect(box, &content, false);
            EXPECT_EQ(gModuleHeard.content.left, content.left);
            EXPECT_EQ(gModuleHeard.content.bottom, content.bottom);
            EXPECT_EQ(gModuleHeard.separating, 0);
        }
        DisposeItem(box, false);
    }
    test_callbacks::StopHost();
}

// A module's blend of a spot colour keeps the colour as itself (the
// custom form) only when the module calls its blend a plain one; else the
// colours go out as process inks. The module hears which form it was given.
TEST_F(PsItems, AModulesSpotColourBlendTakesTheCustomFormWhenItIsPlain) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    InitBlendStyles();
    InstallPictureDisplay();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ASSERT_NE(GetColorAttribute(GetCurrentColorList(), kColorRed, 1), 0u) << "Red is a spot colour";
    LoadBlendModule();
    gModuleAnswer = ModuleAnswer::kPainted;
    SetColourOutput(true);
    for (const std::uint8_t plain : {std::uint8_t(0), std::uint8_t(1)}) {
        SCOPED_TRACE(int(plain));
        gModuleBlendIsPlain = plain;
        gModuleHeard = ModuleHeard{};
        ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)});
        box->backgroundColor = kColorBlack;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        const BlendAttachment blend{kBlendModule, 3, 0, 0, kColorRed, kFixedOne, 0, 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        const std::string job = Printed([&] { DrawItemForOutput(box, false, 0); });
        EXPECT_EQ(gModuleHeard.paintings, 1);
        EXPECT_EQ(gModuleHeard.colour, 1);
        EXPECT_EQ(gModuleHeard.customForm, plain);
        const std::string page = job.substr(job.rfind("%%EndSetup"));
        EXPECT_EQ(page.find(")] ") != std::string::npos, plain == 1) << "the spot colour by its name, in its array";
        const psjob::Rendered r = psjob::RunGhostscript(job, "ppmraw", kWidth, kHeight, "module_blend_spot");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "") << "the module took what it was given";
        DisposeItem(box, false);
    }
    SetColourOutput(false);
    test_callbacks::StopHost();
}

// With Accurate Blends off the screen draws a blend in a few coarse steps.
TEST_F(PsItems, ABlendIsDrawnCoarselyWithoutAccurateBlends) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ItemRecord* box = BlendedBox(spread, kColorBlack, kColorWhite, 0);
    const std::uint16_t flags = CurrentDocument->settings.displayFlags;
    for (const bool accurate : {true, false}) {
        SCOPED_TRACE(accurate);
        CurrentDocument->settings.displayFlags =
            accurate ? std::uint16_t(flags & ~0x2000u) : std::uint16_t(flags | 0x2000u);
        surface->Fill(0xFFFFFF);
        DrawItemForOutput(box, false, 0);
        std::set<int> greys;
        for (int x = 11; x < 189; ++x) greys.insert(Grey(surface->Pixel(x, 60)));
        if (accurate) EXPECT_GT(greys.size(), 100u);
        else EXPECT_LE(greys.size(), 32u);
        EXPECT_GT(greys.size(), 8u);
        EXPECT_LT(*greys.begin(), 24);
        EXPECT_GT(*greys.rbegin(), 231);
    }
    CurrentDocument->settings.displayFlags = flags;
    DisposeItem(box, false);
}

// While an item drag is shown with the skip counter up, or the button held,
// a blended box shows its flat colour, and the counter is kept up.
TEST_F(PsItems, ADragShowsABlendedBoxInItsFlatColour) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ItemRecord* box = BlendedBox(spread, kColorBlack, kColorWhite, 0);
    DragFeedbackState = 1;
    BlendSkipCounter = 2;
    surface->Fill(0xFFFFFF);
    DrawItemForOutput(box, false, 0);
    EXPECT_EQ(BlendSkipCounter, 3);
    EXPECT_LT(Grey(surface->Pixel(188, 60)), 24) << "the flat box colour at the blend's end";
    EXPECT_LT(Grey(surface->Pixel(100, 60)), 24);
    DragFeedbackState = 0;  // the drag over: the blend again
    surface->Fill(0xFFFFFF);
    DrawItemForOutput(box, false, 0);
    EXPECT_GT(Grey(surface->Pixel(188, 60)), 231);
    BlendSkipCounter = 0;
    DisposeItem(box, false);
}

// The background colours of an item, and of a selected group with the
// members' differences marked.
TEST_F(PsItems, BackgroundColoursOfItemsAndGroups) {
    InitBlendStyles();
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Read {
        std::int16_t color = 0, second = 0, style = 0;
        Fixed shade = 0, angle = 0, secondShade = 0;
    };
    const auto read = [](ItemRecord* item) {
        Read r;
        GetItemBackgroundColors(item, &r.color, &r.shade, &r.angle, &r.second, &r.secondShade, &r.style);
        return r;
    };
    ItemRecord* plain = Box(kShapeRectangle, 10, 10, 40, 40, 0);
    Read r = read(plain);
    EXPECT_EQ(r.color, 1);
    EXPECT_EQ(r.shade, Pt(0.4));
    EXPECT_EQ(r.second, 1) << "without a blend the second colour is the first";
    EXPECT_EQ(r.secondShade, Pt(0.4));
    EXPECT_EQ(r.angle, 0);
    EXPECT_EQ(r.style, 0);
    plain->flags |= 0x0001;
    EXPECT_EQ(read(plain).color, -3) << "a transparent background";
    plain->flags &= ~0x0001;

    ItemRecord* blended = BlendedBox(spread, kColorRed, kColorBlue, 45);
    r = read(blended);
    EXPECT_EQ(r.color, kColorRed);
    EXPECT_EQ(r.second, kColorBlue);
    EXPECT_EQ(r.secondShade, kFixedOne);
    EXPECT_EQ(r.angle, Pt(45));
    EXPECT_EQ(r.style, kLinearBlendStyleId);
    // A box marked as having no blend shows its flat colour only.
    blended->flags |= 0x0020;
    EXPECT_EQ(read(blended).second, kColorRed);
    EXPECT_EQ(read(blended).style, 0);
    blended->flags &= ~0x0020;

    // A group of the two, selected: everything differs; a solid member
    // against a blended one marks the style -1.
    GroupRecord* group = NewGroupItem(spread);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(plain, false));
    ASSERT_TRUE(AddItemToGroup(blended, false));
    r = read(group);
    EXPECT_EQ(r.color, -2);
    EXPECT_EQ(r.shade, kMixedFixed);
    EXPECT_EQ(r.angle, kMixedFixed);
    EXPECT_EQ(r.second, -2);
    EXPECT_EQ(r.style, -1);
    // The same colours all through read as they are.
    plain->backgroundColor = kColorRed;
    plain->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    blended->flags |= 0x0020;
    r = read(group);
    EXPECT_EQ(r.color, kColorRed);
    EXPECT_EQ(r.shade, kFixedOne);
    EXPECT_EQ(r.style, 0);
    SetCurrentItem(nullptr);
    DissolveGroup(group);
    DisposeItem(blended, false);
    DisposeItem(plain, false);
}

// On a PostScript page a picture box whose opaque picture covers it paints
// no background (the picture hides it), and is knocked out only where it
// meets items drawn before it; a picture that leaves part of the box bare
// keeps its background.
TEST_F(PsItems, AnOpaquePictureHidesItsBoxBackgroundOnThePage) {
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const int width = 200, height = 120;
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0x40);  // dark grey
    std::fill(dib.begin(), dib.begin() + 40, std::uint8_t(0));
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)}));
    ASSERT_NE(box, nullptr);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(height);
    head.boundsRight = IntToFixed(width);
    box->pictureRecord = NewPictureFileRecord(head, "/p/cover.bmp");
    ResetPictureFieldsForImport(box);
    LoadPictureData(box, 0);
    box->pictureContentType = 5;
    RefreshPictureColorClass(box);
    box->backgroundColor = kColorCyan;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const auto fills = [&](std::int16_t overlaps) {
        const std::string job = Printed([&] { DrawItemForOutput(box, false, overlaps); });
        const std::string page = job.substr(job.rfind("%%EndSetup"));
        std::size_t n = 0;
        for (std::size_t at = page.find("V G"); at != std::string::npos; at = page.find("V G", at + 1)) ++n;
        return n;
    };
    const std::size_t covered = fills(0);
    EXPECT_EQ(fills(1), covered + 1) << "knocked out where it meets items drawn before it";
    box->pictureFlags |= kPictureNoPrint;
    EXPECT_EQ(fills(0), covered + 1) << "a picture left off the paper hides nothing";
    box->pictureFlags &= static_cast<std::uint16_t>(~kPictureNoPrint);
    SetPictureField(box, picture_fields::kOffsetH, Pt(30));
    InvalidatePictureCaches(box, kPictureChangeOffset);
    EXPECT_EQ(fills(0), covered + 1) << "the bare part of the box shows its background";
    DisposeItem(box, false);
}

// A picture not kept within its box lies over the frame: the frame is
// clipped to its band less the picture's visible area, and not written at
// all when the picture covers the band. A picture kept to the box (clipping
// Item) leaves the frame whole.
TEST_F(PsItems, APictureOverItsFrameHidesWhatOfTheFrameLiesUnderIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const int width = 60, height = 140;
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0xC0);  // light grey
    std::fill(dib.begin(), dib.begin() + 40, std::uint8_t(0));
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)}));
    ASSERT_NE(box, nullptr);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = IntToFixed(height);
    head.boundsRight = IntToFixed(width);
    box->pictureRecord = NewPictureFileRecord(head, "/p/strip.bmp");
    ResetPictureFieldsForImport(box);
    LoadPictureData(box, 0);
    box->pictureContentType = 5;
    RefreshPictureColorClass(box);
    box->flags |= 0x0001;  // no background
    box->frameWidth = Pt(6);
    box->frameColor = kColorBlack;
    box->frameShade = static_cast<std::uint32_t>(kFixedOne);
    // A clipping path round the whole picture, in its own coordinates.
    const auto clipAround = [&](double right, double bottom) {
        DisposeHandleAndClear(&box->clippingPath);
        box->clippingPath = MakeRectOutlinePath(0, 0, Pt(bottom), Pt(right), 0);
    };
    clipAround(width, height);
    const auto place = [&](std::uint8_t clipping, double offset) {
        box->clippingType = clipping;
        box->clipOptions = 0x04;  // not kept within the box
        SetPictureField(box, picture_fields::kOffsetH, Pt(offset));
        SetPictureField(box, picture_fields::kOffsetV, -Pt(20));
        InvalidatePictureCaches(box, kPictureChangeOffset);
    };
    // The picture's strip, 60 pt wide and taller than the box, from the
    // offset, which moves it over the frame's left side or away from it.
    const struct {
        const char* what;
        std::uint8_t clipping;
        double offset;
        bool leftSide, rightSide;  // frame ink at the middle of each side
        bool clipped;
    } cases[] = {
        {"the picture over the left side", 3, -10, false, true, true},
        {"the picture away from the frame", 3, 60, true, true, true},
        {"the picture kept to the box", 1, -10, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.clipping, c.offset);
        std::string frame;
        const std::string job = Printed([&] {
            if (PrintDeviceKind() <= 0) return;
            const std::string before = Take();
            EXPECT_TRUE(WriteFrameWithTraps(box));
            frame = Take();
            WritePsText((before + frame).c_str());
        });
        EXPECT_EQ(frame.find(" 1 shp") != std::string::npos || frame.find("\n1 shp") != std::string::npos, c.clipped)
            << frame;
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "frame_under_picture");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.At(13, 60) < 128, c.leftSide) << "see test-output/frame_under_picture.ps";
        EXPECT_EQ(r.At(186, 60) < 128, c.rightSide);
        EXPECT_LT(r.At(150, 13), 128) << "the top side beside the picture";
    }
    // A picture over the whole frame leaves nothing of it to write.
    const int wide = 260, tall = 160;
    std::vector<std::uint8_t> cover(40 + static_cast<std::size_t>((wide * 3 + 3) / 4 * 4 * tall), 0xC0);
    std::fill(cover.begin(), cover.begin() + 40, std::uint8_t(0));
    const std::int32_t coverFields[] = {40, wide, tall};
    std::memcpy(cover.data(), coverFields, sizeof coverFields);
    std::memcpy(cover.data() + 12, planesBits, sizeof planesBits);
    DisposeHandleAndClear(&box->content);
    box->content = MakePictureDataFromPackedDib(cover.data(), cover.size());
    head.boundsBottom = IntToFixed(tall);
    head.boundsRight = IntToFixed(wide);
    DisposeHandleAndClear(&box->pictureRecord);
    box->pictureRecord = NewPictureFileRecord(head, "/p/cover.bmp");
    LoadPictureData(box, 0);
    clipAround(wide, tall);
    place(3, -30);
    SetPictureField(box, picture_fields::kOffsetV, -Pt(30));
    InvalidatePictureCaches(box, kPictureChangeOffset);
    std::string frame = "unset";
    Printed([&] {
        if (PrintDeviceKind() <= 0) return;
        Take();
        EXPECT_TRUE(WriteFrameWithTraps(box));
        frame = Take();
    });
    EXPECT_EQ(frame, "") << "nothing of the frame shows";
    DisposeItem(box, false);
}

}  // namespace

namespace {

std::string HandleBytes(Handle h) {
    if (h == kNoHandle) return {};
    const auto* bytes = DerefHandleAs<const char>(h);
    return std::string(bytes, std::size_t(GetHandleSize(h)));
}

}  // namespace

// The job's device kind is the output mode: a PostScript page keeps a
// frame's dashes at their own lengths, which the screen fits to whole
// pixels, and a colour is tested against the plate being printed.
TEST_F(PsItems, APostScriptPageIsThePostScriptOutputMode) {
    // Dashes fitted to pixels differ from the style's own at some widths;
    // in print every width keeps the style's.
    // A dash pattern that keeps its own lengths round the corners, which
    // the screen fits to whole pixels.
    Handle list = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&list);
    DashStyleRecord* pattern = FindDashStyleById(list, 3);
    ASSERT_NE(pattern, nullptr);
    const std::uint8_t stretched = pattern->stretchToCorners;
    pattern->stretchToCorners = 0;
    int fitted = 0;
    for (const double width : {2.3, 2.7, 3.3, 4.1, 5.5, 7.9}) {
        SCOPED_TRACE(width);
        ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, width);
        box->frameStyle = 3;
        DashStyleRecord style{};
        ASSERT_TRUE(GetItemStyleRecord(box, &style));
        ASSERT_EQ(style.kind, kDashKind);
        ASSERT_EQ(style.stretchToCorners, 0);
        ScopedItemViewScale scale(Pt(1.3));
        PrintDeviceKind() = kDeviceScreen;
        const Handle onScreen = MakeItemFramePath(box, kOutlineInView, kNoHandle);
        PrintDeviceKind() = kDevicePostScript;
        EXPECT_EQ(GetOutputMode(), kOutputPostScript);
        const Handle inPrint = MakeItemFramePath(box, kOutlineInView, kNoHandle);
        PrintDeviceKind() = kDeviceScreen;
        EXPECT_EQ(GetOutputMode(), kOutputScreen);
        const Handle again = MakeItemFramePath(box, kOutlineInView, kNoHandle);
        ASSERT_NE(onScreen, kNoHandle);
        ASSERT_NE(inPrint, kNoHandle);
        fitted += HandleBytes(onScreen) != HandleBytes(inPrint);
        EXPECT_TRUE(HandleBytes(onScreen) == HandleBytes(again)) << "the screen's fitting comes back";
        for (Handle h : {onScreen, inPrint, again}) FreeHandle(h);
        DisposeItem(box, false);
    }
    if (FindDashStyleById(list, 3)) FindDashStyleById(list, 3)->stretchToCorners = stretched;
    if (borrowed) ReleaseDashStyleList(list);
    EXPECT_GT(fitted, 0) << "the print's dashes are not fitted to pixels";
    PrintDeviceKind() = kDevicePostScript;
    ColorPrintState& plates = GetColorPrintState();
    const ColorPrintState saved = plates;
    plates.printFlags |= 4;
    plates.plate = kColorMagenta;
    EXPECT_FALSE(ColorPrintsOnCurrentPlate(kColorCyan, kFixedOne)) << "cyan has no ink on the magenta plate";
    EXPECT_TRUE(ColorPrintsOnCurrentPlate(kColorMagenta, kFixedOne));
    plates = saved;
    PrintDeviceKind() = kDeviceScreen;
}

// DrawItem is the one entry for every port: into a PostScript page it draws
// the item's output form, as DrawItemForOutput does.
TEST_F(PsItems, DrawItemOnAPostScriptPageDrawsTheOutputForm) {
    ItemRecord* box = Box(kShapeRectangle, 20, 20, 100, 180, 3);
    box->frameStyle = 3;
    const std::string viaOutput = Printed([&] { DrawItemForOutput(box, false, 1); });
    const std::string viaDrawItem = Printed([&] { DrawItem(box, false, 1); });
    EXPECT_EQ(viaDrawItem, viaOutput);
}

namespace {

// Pixels of a that have no pixel of the same inking within one device pixel
// in b.
int Differing(const psjob::Rendered& a, const psjob::Rendered& b, int* inked,
              const std::function<bool(int, int)>& compared = nullptr) {
    const auto near = [](const psjob::Rendered& r, int x, int y, bool ink) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < r.width && py < r.height && (r.At(px, py) < 128) == ink) return true;
            }
        return false;
    };
    int differing = 0;
    *inked = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (compared && !compared(x, y)) continue;
            const bool ink = a.At(x, y) < 128;
            *inked += ink;
            differing += !near(b, x, y, ink) + (ink != (b.At(x, y) < 128) && !near(a, x, y, b.At(x, y) < 128));
        }
    return differing;
}

}  // namespace

// With trapping off, every style of the default list on a box frame and on
// a straight line, written as stripes and dash runs, inks what the style's
// pieces fill, to a device pixel at 300 dpi.
TEST_F(PsItems, StyledFramesAndLinesStrokeWhatTheirPiecesFill) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 300;
    // The document's list: the default styles and some a user has made: a
    // pattern of absolute lengths, a fitted one and seven stripes.
    struct DocumentStyles {
        explicit DocumentStyles(Handle list) : saved(CurrentDocument->dashStyles) { CurrentDocument->dashStyles = list; }
        ~DocumentStyles() {
            FreeHandle(CurrentDocument->dashStyles);
            CurrentDocument->dashStyles = saved;
        }
        Handle saved;
    };
    Handle list = NewDashStyleList(true);
    ASSERT_NE(list, kNoHandle);
    const DocumentStyles installed(list);
    const std::int16_t defaults = CountDashStyles(list);
    const auto made = [&](const char* name, std::uint8_t kind, std::vector<double> segments, bool proportional,
                          double pattern, std::uint16_t cap, std::uint8_t fitted) {
        DashStyleRecord style{};
        std::strcpy(style.name, name);
        style.kind = kind;
        style.count = static_cast<std::int16_t>(segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i) style.segments[i] = Pt(segments[i]);
        style.proportional = proportional;
        style.patternLength = Pt(pattern);
        style.endcapStyle = cap;
        style.stretchToCorners = fitted;
        ASSERT_EQ(AddDashStyle(&style, list), 0) << name;
    };
    made("Absolute", kDashKind, {9, 3, 2, 3}, false, 17, kButtedCap, 0);
    made("Fitted", kDashKind, {0.6, 0.4}, true, 4, kButtedCap, 1);
    made("Seven stripes", kStripeKind, {0.1, 0.1, 0.3, 0.05, 0.2, 0.05, 0.2}, true, 1, kButtedCap, 0);
    ASSERT_EQ(CountDashStyles(list), defaults + 3);
    const std::int16_t styles = CountDashStyles(list);
    std::vector<std::uint16_t> ids;
    for (std::int16_t i = 0; i < styles; ++i) {
        DashStyleRecord style{};
        if (GetDashStyleAt(i, &style, list) && style.count >= 2) ids.push_back(style.id);
    }
    ASSERT_GE(ids.size(), 8u);
    for (const std::uint16_t id : ids) {
        for (const int kind : {0, 1, 2, 3}) {
            const bool line = kind == 1 || kind == 2, curve = kind == 2, turned = kind == 3;
            DashStyleRecord named{};
            GetDashStyle(id, &named, list);
            SCOPED_TRACE(std::string(named.name) + (curve    ? " on a curve"
                                               : line   ? " on a line"
                                               : turned ? " on a turned box"
                                                        : " on a box"));
            ItemRecord* item = nullptr;
            if (curve) {
                item = AddBox(spread, kItemPlain, {});
                item->shape = kShapePathLine;
                Handle path = NewEmptyPath();
                PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
                const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
                PathInsertPoint(path, sp, -1, 0, Pt(90), Pt(10), Pt(90), Pt(30), Pt(50), Pt(50));
                PathInsertPoint(path, sp, -1, 0, Pt(20), Pt(150), Pt(60), Pt(170), Pt(100), Pt(190));
                UpdatePathBounds(path);
                SetItemPath(item, path);
                item->frameWidth = Pt(8);
                item->frameColor = 1;
                item->frameShade = static_cast<std::uint32_t>(kFixedOne);
            } else if (line) {
                item = AddBox(spread, kItemPlain, {});
                item->shape = kShapeLine;
                item->geometry.ends[0] = {Pt(60), Pt(30)};
                item->geometry.ends[1] = {Pt(60), Pt(170)};
                item->frameWidth = Pt(8);
                item->frameColor = 1;
                item->frameShade = static_cast<std::uint32_t>(kFixedOne);
            } else if (turned) {
                // Written under the box's matrix in its own coordinates.
                item = Box(kShapeRectangle, 30, 50, 90, 150, 6);
                item->flags |= 0x0001;
                item->angle = Pt(30);
            } else {
                item = Box(kShapeRectangle, 20, 20, 100, 180, 6);
                item->flags |= 0x0001;  // the frame alone
            }
            item->frameStyle = id;
            item->lineFlags |= kGapColorNone;
            InvalidateItemCaches(item, kChangeAll);
            DashStyleRecord style{};
            ASSERT_TRUE(GetItemStyleRecord(item, &style));
            // The dots on a turned box's corners are left to the box. A
            // pattern that is not fitted goes along a curve or round a
            // turned box's corners unstretched, where the screen's pieces
            // are stretched to the curve and bent round the corners.
            const bool plainDashes = style.kind == kDashKind && style.stretchToCorners != 1;
            if ((turned && IsDotPattern(&style, item->frameWidth)) || (plainDashes && (curve || turned))) {
                DisposeItem(item, false);
                continue;
            }
            const std::string stroked = Printed([&] { DrawItemForOutput(item, false, 0); });
            ASSERT_EQ(stroked.find(" V\r\n"), std::string::npos) << "no piece is filled";
            if (turned) EXPECT_NE(stroked.find(" R0\r\n"), std::string::npos) << "under the box's matrix";
            // A curve's stripe pieces are widened for the screen: its
            // stripes lie within them.
            const bool within = curve && style.kind == kStripeKind;
            // A dash style against its pieces; a stripe style against its
            // bands, each at its share of the width (the pieces are widened
            // for the screen).
            const std::string filled = Printed([&] {
                if (PrintDeviceKind() <= 0) return;
                WritePsText("g 0 H np\r\n");
                if (plainDashes && line) {
                    // The pattern laid along the line from its start, each
                    // dash a band of the line's width.
                    const Fixed half = item->frameWidth / 2;
                    Fixed at = Pt(30);
                    for (std::int32_t k = 0; at < Pt(170); k = (k + 1) % style.count) {
                        const Fixed next = std::min(at + GetDashSegmentLength(style, k, item->frameWidth), Pt(170));
                        if (k % 2 == 0) {
                            Handle dash = NewRectPath({Pt(60) - half, at, Pt(60) + half, next});
                            ASSERT_NE(dash, kNoHandle);
                            WritePsPath(dash);
                            DisposeHandleAndClear(&dash);
                        }
                        at = next;
                    }
                    WritePsText("V G\r\n");
                    return;
                }
                if (style.kind == kDashKind || within) {
                    Handle pieces = MakeItemFramePath(item, kOutlineInView, kNoHandle);
                    ASSERT_NE(pieces, kNoHandle);
                    WritePsPath(pieces);
                    WritePsText("v G\r\n");
                    DisposeHandleAndClear(&pieces);
                    return;
                }
                Fixed edge = 0;
                for (std::int16_t k = 0; k < style.count; ++k) {
                    const Fixed band = FixedMultiply(style.segments[k], item->frameWidth);
                    if (k % 2 == 0 && line) {
                        const Fixed top = Pt(60) - item->frameWidth / 2 + edge;
                        const FixedPoint corners[4] = {{top, Pt(30)}, {top, Pt(170)}, {top + band, Pt(170)},
                                                       {top + band, Pt(30)}};
                        for (int c = 0; c < 4; ++c) {
                            WritePsPoint(corners[c].h, corners[c].v, 2);
                            WritePsText(c == 0 ? " m\r\n" : " l\r\n");
                        }
                        WritePsText("cp\r\n");
                    } else if (k % 2 == 0) {
                        for (const Fixed inset : {edge, edge + band}) {
                            Handle ring = MakeItemOutlinePath(item, inset, kOutlineInView, 0, false);
                            ASSERT_NE(ring, kNoHandle);
                            WritePsPath(ring);
                            DisposeHandleAndClear(&ring);
                        }
                    }
                    edge += band;
                }
                WritePsText("V G\r\n");
            });
            const std::string name =
                std::to_string(id) + (curve ? "_curve" : line ? "_line" : turned ? "_turned_box" : "_box");
            const psjob::Rendered a =
                psjob::RunGhostscript(stroked, "pgmraw", kWidth, kHeight, "styled_stroke_" + name, kDpi);
            const psjob::Rendered b =
                psjob::RunGhostscript(filled, "pgmraw", kWidth, kHeight, "styled_pieces_" + name, kDpi);
            ASSERT_EQ(a.status, 0) << a.messages;
            ASSERT_EQ(b.status, 0) << b.messages;
            // The dots a dotted style puts on corners and ends are filled
            // at the width of its other dots; the pieces make them twice as
            // wide.
            std::vector<FixedPoint> corners = {item->geometry.ends[0], item->geometry.ends[1]};
            if (!line) corners = {{Pt(21), Pt(21)}, {Pt(21), Pt(179)}, {Pt(99), Pt(21)}, {Pt(99), Pt(179)}};
            if (curve) corners = {{Pt(90), Pt(30)}, {Pt(60), Pt(170)}};
            const bool dotted = IsDotPattern(&style, item->frameWidth);
            const double reach = 2 * FixedToDouble(item->frameWidth) * kDpi / 72;
            const auto compared = [&](int x, int y) {
                if (!dotted) return true;
                for (const FixedPoint& c : corners)
                    if (std::abs(x - FixedToDouble(c.h) * kDpi / 72) < reach &&
                        std::abs(y - FixedToDouble(c.v) * kDpi / 72) < reach)
                        return false;
                return true;
            };
            int inked = 0;
            int differing = Differing(a, b, &inked, compared);
            if (within) {
                differing = 0;
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x) {
                        if (a.At(x, y) >= 128) continue;
                        bool covered = false;
                        for (int dy = -1; dy <= 1 && !covered; ++dy)
                            for (int dx = -1; dx <= 1 && !covered; ++dx) {
                                const int px = std::clamp(x + dx, 0, b.width - 1), py = std::clamp(y + dy, 0, b.height - 1);
                                covered = b.At(px, py) < 128;
                            }
                        differing += !covered;
                    }
            }
            EXPECT_GT(inked, 1000);
            // Dots stretched to a run's length by the stroke and by the
            // pieces may round a device pixel apart at their edges, and so
            // may a stroke's edge and the flattened pieces along a curve.
            EXPECT_LE(differing, dotted ? 20 : curve ? 2 : 0) << "see test-output/styled_stroke_" << name << ".ps";
            DisposeItem(item, false);
        }
    }
}

// With trapping off, a line's arrowheads and feathers print within the
// pieces of its outline and fill nearly all of them (the pieces widen the
// line for the screen), for a solid and two dashed lines.
TEST_F(PsItems, ArrowheadsPrintAsTheirPiecesFill) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 300;
    for (const std::uint16_t style : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{3}})
        for (const std::uint8_t arrows : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{5}}) {
            SCOPED_TRACE("style " + std::to_string(style) + ", arrowheads " + std::to_string(arrows));
            ItemRecord* line = AddBox(spread, kItemPlain, {});
            line->shape = kShapeLine;
            line->geometry.ends[0] = {Pt(60), Pt(30)};
            line->geometry.ends[1] = {Pt(60), Pt(170)};
            line->frameWidth = Pt(4);
            line->frameColor = 1;
            line->frameShade = static_cast<std::uint32_t>(kFixedOne);
            line->frameStyle = style;
            line->lineFlags = static_cast<std::uint8_t>(kGapColorNone | (arrows << 2));
            InvalidateItemCaches(line, kChangeAll);
            const std::string stroked = Printed([&] { DrawItemForOutput(line, false, 0); });
            ASSERT_NE(stroked.find("3 shp"), std::string::npos) << "the heads are filled apart";
            const std::string filled = Printed([&] {
                if (PrintDeviceKind() <= 0) return;
                Handle pieces = MakeItemFramePath(line, kOutlineInView, kNoHandle);
                ASSERT_NE(pieces, kNoHandle);
                WritePsText("g 0 H np\r\n");
                WritePsPath(pieces);
                WritePsText("v G\r\n");
                DisposeHandleAndClear(&pieces);
            });
            const std::string name = std::to_string(style) + "_" + std::to_string(arrows);
            const psjob::Rendered a = psjob::RunGhostscript(stroked, "pgmraw", kWidth, kHeight, "arrows_" + name, kDpi);
            const psjob::Rendered b =
                psjob::RunGhostscript(filled, "pgmraw", kWidth, kHeight, "arrows_pieces_" + name, kDpi);
            ASSERT_EQ(a.status, 0) << a.messages;
            ASSERT_EQ(b.status, 0) << b.messages;
            int inked = 0, outside = 0, pieces = 0;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    pieces += b.At(x, y) < 128;
                    if (a.At(x, y) >= 128) continue;
                    ++inked;
                    bool covered = false;
                    for (int dy = -1; dy <= 1 && !covered; ++dy)
                        for (int dx = -1; dx <= 1 && !covered; ++dx)
                            covered = b.At(std::clamp(x + dx, 0, b.width - 1), std::clamp(y + dy, 0, b.height - 1)) < 128;
                    outside += !covered;
                }
            EXPECT_EQ(outside, 0) << "see test-output/arrows_" << name << ".ps";
            EXPECT_GT(inked, pieces * 3 / 5);
            DisposeItem(line, false);
        }
}

// A turned or slanted line is written under its own matrix, in its own
// coordinates, as the screen strokes it there and maps the stroke to the
// page: its width slants with it. Solid, dashed and striped, straight and
// curved, with trapping off, it inks what its pieces fill.
TEST_F(PsItems, ATransformedLinePrintsUnderItsOwnMatrix) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    constexpr int kDpi = 300;
    Handle list = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&list);
    std::uint16_t dashed = 0, striped = 0;
    for (std::int16_t i = 0; i < CountDashStyles(list); ++i) {
        DashStyleRecord style{};
        if (!GetDashStyleAt(i, &style, list) || style.count < 2) continue;
        if (style.kind == kDashKind && !dashed && !IsDotPattern(&style, Pt(8))) dashed = style.id;
        if (style.kind == kStripeKind && !striped) striped = style.id;
    }
    if (borrowed) ReleaseDashStyleList(list);
    ASSERT_NE(dashed, 0);
    ASSERT_NE(striped, 0);
    const struct {
        const char* what;
        bool curve;
        std::uint16_t style;
        double angle, skew;
    } cases[] = {
        {"a slanted solid line", false, 0, 0, 30},
        {"a turned and slanted solid line", false, 0, 20, 25},
        {"a slanted dashed line", false, dashed, 0, 30},
        {"a slanted striped line", false, striped, 10, 30},
        {"a slanted dashed curve", true, dashed, 0, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* line = AddBox(spread, kItemPlain, {});
        if (c.curve) {
            line->shape = kShapePathLine;
            Handle path = NewEmptyPath();
            PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
            const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
            PathInsertPoint(path, sp, -1, 0, Pt(90), Pt(40), Pt(90), Pt(60), Pt(50), Pt(70));
            PathInsertPoint(path, sp, -1, 0, Pt(20), Pt(130), Pt(60), Pt(150), Pt(100), Pt(170));
            UpdatePathBounds(path);
            SetItemPath(line, path);
        } else {
            // Vertical: a horizontal slant narrows it across its length.
            line->shape = kShapeLine;
            line->geometry.ends[0] = {Pt(20), Pt(100)};
            line->geometry.ends[1] = {Pt(110), Pt(100)};
        }
        line->frameWidth = Pt(8);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(kFixedOne);
        line->frameStyle = c.style;
        line->lineFlags = kGapColorNone;
        line->angle = Pt(c.angle);
        line->skew = Pt(c.skew);
        InvalidateItemCaches(line, kChangeAll);
        ASSERT_TRUE(IsItemTransformed(line));
        const std::string stroked = Printed([&] { DrawItemForOutput(line, false, 0); });
        EXPECT_NE(stroked.find(" R0\r\n"), std::string::npos) << "under the line's matrix";
        const std::string filled = Printed([&] {
            if (PrintDeviceKind() <= 0) return;
            WritePsText("g 0 H np\r\n");
            DashStyleRecord style{};
            GetItemStyleRecord(line, &style);
            if (style.kind == kStripeKind && !c.curve) {
                // Each stripe a band along the line in its own coordinates,
                // the first on the right, mapped to the page.
                TransformRecord view;
                MakeViewScaleTransform(ItemViewScale(), &view);
                ConcatTransforms(GetItemTransform(line), &view, &view);
                const Fixed w = line->frameWidth;
                Fixed edge = 0;
                for (std::int16_t k = 0; k < style.count; ++k) {
                    const Fixed band = FixedMultiply(style.segments[k], w);
                    if (k % 2 == 0) {
                        const Fixed right = Pt(100) + w / 2 - edge;
                        Handle rect = NewRectPath({Pt(20), right - band, Pt(110), right});
                        ASSERT_NE(rect, kNoHandle);
                        TransformPath(rect, &view);
                        WritePsPath(rect);
                        DisposeHandleAndClear(&rect);
                    }
                    edge += band;
                }
                WritePsText("V G\r\n");
                return;
            }
            Handle pieces = c.style == 0 ? MakeItemOutlinePath(line, 0, kOutlineInView, 0, false)
                                         : MakeItemFramePath(line, kOutlineInView, kNoHandle);
            ASSERT_NE(pieces, kNoHandle);
            WritePsPath(pieces);
            WritePsText("v G\r\n");
            DisposeHandleAndClear(&pieces);
        });
        const std::string name = std::string("turned_line_") + std::to_string(&c - cases);
        const psjob::Rendered a = psjob::RunGhostscript(stroked, "pgmraw", kWidth, kHeight, name, kDpi);
        const psjob::Rendered b = psjob::RunGhostscript(filled, "pgmraw", kWidth, kHeight, name + "_pieces", kDpi);
        ASSERT_EQ(a.status, 0) << a.messages;
        ASSERT_EQ(b.status, 0) << b.messages;
        int inked = 0;
        const int differing = Differing(a, b, &inked);
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(differing, 0) << "see test-output/" << name << ".ps";
        DisposeItem(line, false);
    }
}
