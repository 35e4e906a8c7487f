// The XOR feedback of a track drawn on an offscreen port: thin lines traced
// as themselves, the item image placed on the scratch item, the point
// feedback of a dragged path point and its stand-in during auto-scroll.
// Every drawing is checked to vanish when drawn a second time.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/drag_feedback.h"
#include "editing/seam_edit_drags.h"
#include "editing/track_record.h"
#include "geometry/paths/path_hit_test.h"
#include "model/geometry_snapshot.h"
#include "model/spread.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "shell/ruler_marks.h"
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

    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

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
