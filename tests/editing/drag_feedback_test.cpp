// The XOR feedback of a track drawn on an offscreen port: thin lines traced
// as themselves, the item image placed on the scratch item, the point
// feedback of a dragged path point and its stand-in during auto-scroll, and
// the image of a held turn carried through the scratch item's turn.
// Every drawing is checked to vanish when drawn a second time.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/drag_feedback.h"
#include "editing/rotation_tool.h"
#include "editing/track_record.h"
#include "geometry/paths/path_hit_test.h"
#include "model/document_view_hooks.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_handles.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "shell/scroll_bars.h"

namespace {

constexpr int kWidth = 240, kHeight = 160;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class DragFeedbackTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface->Fill(kWhite);
        SetPortPixelMap(&surface->map);
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        SetPortOrigin(std::int16_t(FixedRoundToInt(pageLeft)), 0);
        InitTrackRecord(&DragHandleHit);
    }
    void TearDown() override {
        ToolScratchItem = nullptr;
        InitTrackRecord(&DragHandleHit);
        AutoScrollKind = 0;
        FeedbackImage = kNoHandle;
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    FixedRect OnPage(double left, double top, double width, double height) const {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    std::vector<std::uint8_t> Canvas() const { return {surface->bits, surface->bits + surface->stride * kHeight}; }
    std::set<int> InkedRows() const {
        std::set<int> rows;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (surface->Pixel(x, y) != kWhite) rows.insert(y);
        return rows;
    }
    int InkIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += surface->Pixel(x, y) != kWhite;
        return n;
    }
    // Draws the feedback, hands the canvas to look, and checks that a
    // second drawing takes it all away.
    template <typename Look>
    void DrawTwice(Handle image, Look look) {
        // The ruler marks go nowhere: only the item feedback is looked at.
        sys::DrawObject noRulers = sys::NewRectRegion(0, 0, 0, 0);
        const auto before = Canvas();
        DrawDragFeedback(0, noRulers, image);
        look();
        DrawDragFeedback(0, noRulers, image);
        sys::DeleteDrawingObject(noRulers);
        EXPECT_EQ(Canvas(), before) << "the second drawing must erase the first";
    }
    ItemRecord* HorizontalLine(double width) {
        ItemRecord* line = AddBox(spread, kItemPlain, OnPage(20, 50, 150, 0));
        line->shape = 1;
        line->geometry.ends[0] = {Pt(50), pageLeft + Pt(20)};
        line->geometry.ends[1] = {Pt(50), pageLeft + Pt(170)};
        line->frameWidth = Pt(width);
        return line;
    }

    void CheckTurnedImagesOf(ItemRecord* bar);

    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

// The image of a bar 60 wide and 20 high whose left half is inked, turned
// with the scratch item about the bar's centre and about a point beside it.
void DragFeedbackTest::CheckTurnedImagesOf(ItemRecord* bar) {
    ShortRect at{};
    GetItemScreenRect(bar, &at, false, 0);
    FeedbackImage = NewOffscreenBuffer(ToDibPixelFormat(kFormatMarked), PackPoint(at.left, at.top),
                                       PackPoint(at.right, at.bottom), 2, kNoHandle, false, 0, nullptr);
    ASSERT_NE(FeedbackImage, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(FeedbackImage);
    FillOffscreenBuffer(map, -1, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    GraphicsPort imagePort{};
    OpenGraphicsPort(&imagePort);
    SetPortPixelMap(map);
    const std::int16_t middle = std::int16_t((at.left + at.right) / 2);
    PaintShortRect({at.left, at.top, middle, at.bottom});
    CloseGraphicsPort(&imagePort);
    SetCurrentPort(&port);
    UnlockOffscreenBuffer(FeedbackImage);

    // Scratch items as a track leaves them: turned about the bar's centre,
    // and turned about a point to its right.
    // On the canvas, whose left edge shows the page's left edge.
    const int cx = (at.left + at.right) / 2 - FixedRoundToInt(pageLeft), cy = (at.top + at.bottom) / 2;
    struct Case {
        int degrees;
        double pivotRight;  // points right of the bar's centre
        int centreX, centreY;  // where the image's centre lands
        int inkX, inkY;        // the inked half's side: -1, 0 or 1 on each axis
    };
    for (const Case t : {Case{90, 0, cx, cy, 0, 1}, Case{180, 0, cx, cy, 1, 0}, Case{0, 0, cx, cy, -1, 0},
                         Case{90, 40, cx + 40, cy + 40, 0, 1}}) {
        ItemRecord* scratch = CopyItemRecord(bar);
        ASSERT_NE(scratch, nullptr);
        SaveItemGeometry(scratch, true);
        const Fixed v = bar->geometry.box.top + (bar->geometry.box.bottom - bar->geometry.box.top) / 2;
        const Fixed h = bar->geometry.box.left + (bar->geometry.box.right - bar->geometry.box.left) / 2 + Pt(t.pivotRight);
        RotateItemAboutPoint(scratch, IntToFixed(t.degrees), v, h, false);
        Handle turned = MakeRotatedItemImage(bar);
        ASSERT_NE(turned, kNoHandle) << t.degrees;
        ToolScratchItem = scratch;
        DrawTwice(turned, [&] {
            const int x = t.centreX, y = t.centreY;
            // The inked half lies on the side the turn took the bar's left end to.
            const int l = x + (t.inkX > 0 ? 4 : t.inkX < 0 ? -26 : -6), r = x + (t.inkX > 0 ? 26 : t.inkX < 0 ? -4 : 6);
            const int u = y + (t.inkY > 0 ? 4 : t.inkY < 0 ? -26 : -6), d = y + (t.inkY > 0 ? 26 : t.inkY < 0 ? -4 : 6);
            EXPECT_GT(InkIn(l, u, r, d), (r - l) * (d - u) * 9 / 10) << t.degrees << ": the inked half";
            // Mirrored through the centre: the bar's uninked half.
            EXPECT_EQ(InkIn(2 * x - r, 2 * y - d, 2 * x - l, 2 * y - u), 0) << t.degrees << ": the blank half";
            if (t.degrees == 90) { EXPECT_EQ(InkIn(x - 30, y - 3, x - 12, y + 3), 0) << "nothing left where the bar lay"; }
        });
        DisposeOffscreenBuffer(turned);
        // A group's members turned with the scratch group: they go back.
        RestoreItemGeometry();
        FreeItemGeometrySnapshot();
        DisposeItemCopy();
    }
    DisposeOffscreenBuffer(FeedbackImage);
}


TEST_F(DragFeedbackTest, ThinLineIsTracedAsItselfThickOneIsFramed) {
    ToolScratchItem = HorizontalLine(1.5);
    DrawTwice(kNoHandle, [&] { EXPECT_LE(InkedRows().size(), 2u) << "a 1.5 pt line at 100 % is one trace"; });
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    SetPortOrigin(std::int16_t(FixedRoundToInt(2 * pageLeft)), 0);
    DrawTwice(kNoHandle, [&] {
        const auto rows = InkedRows();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_GE(*rows.rbegin() - *rows.begin(), 2) << "at 200 % the outline's two long edges are framed";
    });
}

TEST_F(DragFeedbackTest, ItemImageFollowsTheScratchItem) {
    ToolScratchItem = AddBox(spread, kItemPlain, OnPage(120, 80, 40, 30));
    // An image made elsewhere (at the window's corner), solid black.
    const std::int16_t h = std::int16_t(FixedRoundToInt(pageLeft));
    Handle image = NewOffscreenBuffer(kFormatMarked, PackPoint(h, 0), PackPoint(h + 42, 32), 2, kNoHandle, false, 0, nullptr);
    ASSERT_NE(image, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(image);
    GraphicsPort imagePort{};
    OpenGraphicsPort(&imagePort);
    SetPortPixelMap(map);
    PaintShortRect({h, 0, std::int16_t(h + 42), 32});
    CloseGraphicsPort(&imagePort);
    SetCurrentPort(&port);
    UnlockOffscreenBuffer(image);

    FeedbackImage = image;
    DrawTwice(image, [&] {
        EXPECT_EQ(InkIn(0, 0, 30, 30), 0) << "not at the image's own place";
        EXPECT_GT(InkIn(125, 85, 155, 105), 500) << "over the scratch item";
    });
    // Any other image stays at its own bounds.
    FeedbackImage = kNoHandle;
    DrawTwice(image, [&] { EXPECT_GT(InkIn(0, 0, 30, 30), 500); });
    DisposeOffscreenBuffer(image);
}

TEST_F(DragFeedbackTest, AHeldTurnShowsTheItemsImageTurnedWithTheScratchItem) {
    CheckTurnedImagesOf(AddBox(spread, kItemPlain, OnPage(100, 60, 60, 20)));
}

TEST_F(DragFeedbackTest, AHeldTurnOfAGroupShowsItsImageTurnedWithTheScratchGroup) {
    ItemRecord* left = AddBox(spread, kItemPlain, OnPage(100, 60, 30, 20));
    ItemRecord* right = AddBox(spread, kItemPlain, OnPage(130, 60, 30, 20));
    CheckTurnedImagesOf(MakePermanentGroup(spread, {left, right}));
}

TEST_F(DragFeedbackTest, DraggedPointShowsPointFeedbackButTheOutlineDuringAutoScroll) {
    ItemRecord* path = AddPathBox(spread, OnPage(40, 30, 150, 100));
    ToolScratchItem = path;
    InitTrackRecord(&DragHandleHit);
    DragHandleHit.item = RefOf(path);
    DragHandleHit.path = GetItemPath(path);
    DragHandleHit.subPath = 0;
    DragHandleHit.pointIndex = 0;
    DragHandleHit.kind = kTrackHitOwnPath;
    // Far from the dragged corner (top-left): the bottom edge's middle.
    DrawTwice(kNoHandle, [&] { EXPECT_EQ(InkIn(80, 126, 150, 134), 0) << "only the point's own feedback"; });
    AutoScrollKind = 4;
    DrawTwice(kNoHandle, [&] { EXPECT_GT(InkIn(80, 126, 150, 134), 10) << "the whole outline while scrolling"; });
}

}  // namespace
