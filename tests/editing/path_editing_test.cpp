// Editing the points of a finished path with the mouse, driven by synthetic
// mouse events on the headless display through selection by the mouse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/view_window_fixture.h"
#include "../platform/port_fixture.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "editing/bezier_drawing.h"
#include "editing/chain_link_arrows.h"
#include "editing/click_selection.h"
#include "editing/current_tool.h"
#include "editing/measurements.h"
#include "editing/path_edit_tracking.h"
#include "editing/path_point_editing.h"
#include "editing/track_record.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/path_regions.h"
#include "geometry/tool_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_shapes.h"
#include "model/measurements_requests.h"
#include "model/memory_purge.h"
#include "model/path_point_marks.h"
#include "model/preference_records.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "shell/content_click.h"
#include "shell/key_routing.h"
#include "shell/message_loop.h"
#include "shell/snapping.h"
#include "shell/spread_painting.h"
#include "shell/tool_defaults.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "ui/alert_answers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

class PathEditTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("PathEditWindow", 200, 200);
        if (HasFatalFailure()) return;
        CurrentDocument->settings.hitBytes[0] = 3;
        CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
        // The view is scrolled so that the port shows the page's top-left
        // corner at (0, 0) of the screen.
        CurrentDocument->scrollV = std::int16_t(FixedRoundToInt(pageTop));
        SetSpreadOrigin(1);
        CurrentTool = kToolItem;
        // No snapping to guides, no hysteresis and no hold delay unless a
        // test asks for them.
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        config = std::filesystem::temp_directory_path() / ("vennar_pathedit_" + std::to_string(getpid()));
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        prefs = GetApplicationPreferences();
        prefs->pathDragThreshold = 0;
        prefs->pathDragHoldDelay = 0;
        prefs->flags30 &= static_cast<std::uint16_t>(~0x0020);
    }
    void TearDown() override {
        EXPECT_EQ(CurrentTrackRecord().item, kNoItem);
        FreeItemGeometrySnapshot();
        KeepGeometrySnapshotForUndo(false);
        GetCurrentEvent() = QueueEventRecord{};
        EventModifiers = 0;
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        std::filesystem::remove_all(config);
        CloseView();
    }
    FixedRect OnPage(double left, double top, double width, double height) const {
        return {pageTop + Pt(top), pageLeft + Pt(left), pageTop + Pt(top + height), pageLeft + Pt(left + width)};
    }
    FixedPoint At(double h, double v) const { return {pageTop + Pt(v), pageLeft + Pt(h)}; }
    ItemRecord* Polygon(FixedRect rect) {
        ItemRecord* box = AddPathBox(spread, rect);
        SelectItem(box);
        return box;
    }
    // A press at (h, v) of the screen (the page at 100 %), the mouse moved
    // through the points given and released at the last.
    // A press comes long after the one before, unless soon asks for a
    // double click (soonTicks after it).
    void Press(int h, int v, std::initializer_list<std::pair<int, int>> moves = {}, std::uint16_t modifiers = 0,
               bool soon = false) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.window = window;  // the drag captures the mouse for it
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.modifiers = modifiers;
        event.time = pressTime += soon ? soonTicks : 1000;
        StampPressTime(event.time);
        if (modifiers & kModifierShift) sys::InjectKey(sys::kKeyShift, true);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::Point last{h, v};
        for (auto [mh, mv] : moves) {
            last = {mh, mv};
            sys::InjectMouseMove(last);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
        const std::int32_t live = CountLiveItems();
        ClickSelect(false);
        EXPECT_EQ(CountLiveItems(), live) << "the scratch copy is gone after the press";
        if (modifiers & kModifierShift) sys::InjectKey(sys::kKeyShift, false);
        if (!repaintAfterPress) return;
        Repaint();
    }
    // The same press handed to the point-editing tracker on a record made
    // for it (the item's own path, what the press names).
    void PressOnAnchor(const HandleHitRecord& hit, int h, int v, std::initializer_list<std::pair<int, int>> moves) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.window = window;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.time = pressTime += 1000;
        StampPressTime(event.time);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::Point last{h, v};
        for (auto [mh, mv] : moves) {
            last = {mh, mv};
            sys::InjectMouseMove(last);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
        TrackPathEdit(hit);
    }
    void Repaint() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
        ExpectConsistent();
    }
    // The port's pixels (the selection's highlight and marks are on them
    // from the moment the item is selected).
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) pixels.push_back(surface->Pixel(x, y));
        return pixels;
    }
    static std::vector<FixedPoint> AnchorsOf(Handle path) {
        std::vector<FixedPoint> points;
        for (std::int16_t i = 0; i < CountDistinctAnchors(path, 0); i++) points.push_back(PathGetPoint(path, 0, i));
        return points;
    }
    static std::vector<FixedPoint> Anchors(const ItemRecord* item) { return AnchorsOf(item->geometry.path); }
    static std::int16_t AnchorAt(const ItemRecord* item, FixedPoint p) {
        const std::vector<FixedPoint> points = Anchors(item);
        for (std::size_t i = 0; i < points.size(); i++)
            if (points[i].v == p.v && points[i].h == p.h) return std::int16_t(i);
        return -1;
    }

    ApplicationPreferences* prefs = nullptr;
    std::filesystem::path config;
    std::uint32_t pressTime = 0;
    std::uint32_t soonTicks = 5;
    // Double clicks are timed on the message loop's clock: the press passes
    // it at `ticks` on a clock that stands still meanwhile, and the event
    // the test made stays the current one.
    static void StampPressTime(std::uint32_t ticks) {
        sys::UseManualClock(true);
        sys::AdvanceManualClock((ticks * 50 + 2) / 3);
        const QueueEventRecord event = GetCurrentEvent();
        sys::QueuedMessage message;
        message.time = sys::GetTickCount();
        RouteQueuedMessage(message);
        GetCurrentEvent() = event;
        sys::UseManualClock(false);
    }
    // Off, a press leaves the screen as the drag left it (no repaint).
    bool repaintAfterPress = true;
};

TEST_F(PathEditTest, DraggingAnAnchorMovesThatAnchorAloneAndTheOldShapeIsTheUndoState) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::vector<FixedPoint> before = Anchors(box);
    const std::vector<std::uint32_t> pixels = Pixels();
    Press(10, 10, {{15, 12}, {20, 16}});
    std::vector<FixedPoint> expected = before;
    for (std::size_t i = 0; i < before.size(); i++) {
        if (before[i] == At(10, 10)) expected[i] = At(20, 16);
    }
    EXPECT_EQ(Anchors(box), expected);
    EXPECT_EQ(CurrentItem, box);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    // The marks go and come by repainting; the feedback traced in XOR is gone.
    EXPECT_TRUE(Pixels() == pixels);
    UndoItemGeometryChange();
    EXPECT_EQ(Anchors(box), before);
}

TEST_F(PathEditTest, ADragOverTheCopyOfTheViewLeavesThePageAsItWasForTheRepaint) {
    // A selected anchor shows its triangle before the press; the drag is
    // composed over a copy of the view, which puts the page back at the
    // release wherever the feedback went.
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::int16_t corner = AnchorAt(box, At(10, 10));
    ASSERT_GE(corner, 0);
    PathSetPointFlags(box->geometry.path, 0, corner, kSelectedPointFlag, kPointFlagsSet);
    const std::vector<std::uint32_t> pixels = Pixels();
    repaintAfterPress = false;
    Press(10, 10, {{15, 12}, {40, 30}, {60, 34}});
    EXPECT_TRUE(Pixels() == pixels);
    EXPECT_EQ(GetEditOffscreen(), kNoHandle) << "the copy goes with the press";
    Repaint();
    EXPECT_NE(AnchorAt(box, At(60, 34)), -1);
}

TEST_F(PathEditTest, ChoosingAPolygonToolPreparesTheCopyOfTheView) {
    ReleaseEditOffscreen();
    SetCurrentTool(kToolPolygonPictureBox, 0);
    EXPECT_NE(GetEditOffscreen(), kNoHandle);
    SetCurrentTool(kToolItem, 0);
    ReleaseEditOffscreen();
}

TEST_F(PathEditTest, APressAndReleaseWithinTheHysteresisMovesNothing) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    prefs->pathDragThreshold = Pt(6);
    prefs->pathDragHoldDelay = 60;
    const std::vector<FixedPoint> before = Anchors(box);
    Press(10, 10, {{13, 12}, {14, 13}});
    EXPECT_EQ(Anchors(box), before);
    Press(10, 10, {{14, 13}, {18, 10}});  // beyond the distance
    EXPECT_NE(AnchorAt(box, At(18, 10)), -1);
}

TEST_F(PathEditTest, ADragTowardAnUnplaceablePositionStopsWhereTheHalvingLeavesIt) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::int16_t corner = AnchorAt(box, At(10, 10));
    ASSERT_GE(corner, 0);
    PlacementCheck check;
    BeginPlacementCheck(box, kPlacementReshape, &check, nullptr);
    Press(10, 10, {{-200, 10}, {-3000, 10}});  // far beyond the pasteboard
    const FixedPoint stopped = PathGetPoint(box->geometry.path, 0, corner);
    EXPECT_EQ(stopped.v, pageTop + Pt(10));
    EXPECT_LT(stopped.h, pageLeft - Pt(10));
    EXPECT_EQ(CheckItemPlacement(box, &check, true), 0) << "it stands where it stopped";
    PathSetPoint(box->geometry.path, 0, corner, stopped.v, stopped.h - Pt(0.01));
    InvalidateItemCaches(box, 0x81FF);
    EXPECT_NE(CheckItemPlacement(box, &check, true), 0) << "a hundredth of a point further it would not";
    PathSetPoint(box->geometry.path, 0, corner, stopped.v, stopped.h);
    InvalidateItemCaches(box, 0x81FF);
    EndPlacementCheck(&check);
}

TEST_F(PathEditTest, ShiftKeepsTheDraggedAnchorOnTheHorizontalVerticalOrDiagonal) {
    const struct {
        int h, v;
        double expectH, expectV;
    } cases[] = {{40, 14, 40, 10}, {13, 45, 10, 45}, {30, 31, -1, -1}};
    for (const auto& c : cases) {
        ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
        const std::int16_t corner = AnchorAt(box, At(10, 10));
        Press(10, 10, {{c.h, c.v}}, kModifierShift);
        const FixedPoint p = PathGetPoint(box->geometry.path, 0, corner);
        if (c.expectH >= 0) {
            EXPECT_EQ(p, At(c.expectH, c.expectV)) << c.h << "," << c.v;
        } else {
            // 45 degrees, as far from the start as the mouse went.
            const double dh = (p.h - At(10, 10).h) / 65536.0, dv = (p.v - At(10, 10).v) / 65536.0;
            EXPECT_EQ(p.h - At(10, 10).h, p.v - At(10, 10).v);
            EXPECT_NEAR(std::hypot(dh, dv), std::hypot(20.0, 21.0), 0.01);
        }
        SelectItem(nullptr);
    }
}

TEST_F(PathEditTest, TheShiftConstraintPicksTheStrictlyNearestLineAndTiesGoToTheDiagonal) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    HandleHitRecord record{};
    record.item = RefOf(box);
    record.path = box->geometry.path;
    record.part = 2;
    record.kind = kTrackHitOwnPath;
    EventModifiers = kModifierShift;
    const FixedPoint r = {Pt(100), Pt(100)};
    const struct {
        double dh, dv;
        const char* expected;
    } cases[] = {{30, 5, "horizontal"}, {-30, -5, "horizontal"}, {4, -30, "vertical"}, {20, 20, "diagonal"},
                 {-20, 18, "diagonal"}, {10, 10, "diagonal"}};
    for (const auto& c : cases) {
        FixedPoint p = {r.v + Pt(c.dv), r.h + Pt(c.dh)};
        ConstrainToAngle(&record, &p, r);
        const char* got = p.v == r.v ? "horizontal" : p.h == r.h ? "vertical" : "diagonal";
        EXPECT_STREQ(got, c.expected) << c.dh << "," << c.dv;
        if (std::string(got) == "diagonal") {
            EXPECT_EQ(std::abs(p.v - r.v), std::abs(p.h - r.h));
            EXPECT_EQ(p.h > r.h, c.dh > 0);
            EXPECT_EQ(p.v > r.v, c.dv > 0);
        }
    }
    EventModifiers = kModifierShift | kModifierControl;  // Ctrl+Shift changes point types instead
    FixedPoint p = {r.v + Pt(5), r.h + Pt(30)};
    ConstrainToAngle(&record, &p, r);
    EXPECT_EQ(p.v, r.v + Pt(5));
}

TEST_F(PathEditTest, AltOnASegmentAddsAnAnchorAndAltOnAnAnchorRemovesIt) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::size_t count = Anchors(box).size();
    Press(40, 10, {}, kModifierAlt);  // the middle of the top edge
    ASSERT_EQ(Anchors(box).size(), count + 1);
    const std::int16_t added = AnchorAt(box, At(40, 10));
    ASSERT_GE(added, 0);
    const std::uint8_t flags = PathGetPointFlags(box->geometry.path, 0, added);
    EXPECT_FALSE(flags & (kSmoothPointFlag | kSymmetricalPointFlag)) << "a corner on a straight edge";
    EXPECT_TRUE(flags & kStraightSegmentFlag);
    EXPECT_EQ(PathGetControlBefore(box->geometry.path, 0, added), At(40, 10));

    Press(10, 50, {}, kModifierAlt);  // the bottom-left corner goes
    EXPECT_EQ(Anchors(box).size(), count);
    EXPECT_EQ(AnchorAt(box, At(10, 50)), -1);
    EXPECT_NE(AnchorAt(box, At(40, 10)), -1);
}

TEST_F(PathEditTest, AltOnACurveSplitsItAtTheHitWithoutChangingItsShape) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    Handle path = box->geometry.path;
    ASSERT_EQ(ConvertPathToBezier(path, true), 0);
    // The top edge sags into the box: a curve from the corner at (10, 10).
    const std::int16_t corner = AnchorAt(box, At(10, 10));
    const std::int16_t next = std::int16_t((corner + 1) % CountDistinctAnchors(path, 0));
    const FixedPoint end = PathGetPoint(path, 0, next);
    ASSERT_EQ(end, At(70, 10));
    PathSetPointFlags(path, 0, corner, kStraightSegmentFlag, kPointFlagsClear);
    PathSetControlAfter(path, 0, corner, At(30, 30).v, At(30, 30).h);
    PathSetControlBefore(path, 0, next, At(50, 30).v, At(50, 30).h);
    const BezierCurve original = {At(10, 10), At(30, 30), At(50, 30), At(70, 10)};
    // The curve's middle lies at (40, 25).
    Press(40, 25, {}, kModifierAlt);
    path = box->geometry.path;
    const std::int16_t added = std::int16_t(corner + 1);
    ASSERT_EQ(Anchors(box).size(), 5u);
    const FixedPoint p = PathGetPoint(path, 0, added);
    EXPECT_NEAR(p.h / 65536.0, (pageLeft + Pt(40)) / 65536.0, 1.0);
    EXPECT_NEAR(p.v / 65536.0, (pageTop + Pt(25)) / 65536.0, 0.1);
    EXPECT_TRUE(PathGetPointFlags(path, 0, added) & kSmoothPointFlag);
    // Both halves lie on the original curve.
    for (std::int16_t half : {corner, added}) {
        const FixedPoint* s = PathGetSegment(path, 0, half);
        ASSERT_NE(s, nullptr);
        const BezierCurve piece = {s[0], s[1], s[2], s[3]};
        for (double t : {0.25, 0.5, 0.75}) {
            const FixedPoint q = GetCurvePointAt(piece, Fixed(t * 65536));
            double nearest = 1e9;
            for (int i = 0; i <= 400; i++) {
                const FixedPoint o = GetCurvePointAt(original, Fixed(i * 65536 / 400));
                nearest = std::min(nearest, std::hypot((o.h - q.h) / 65536.0, (o.v - q.v) / 65536.0));
            }
            EXPECT_LT(nearest, 0.1) << "half " << half << " at " << t;
        }
    }
}

TEST_F(PathEditTest, RemovingAnAnchorOfTheOnlySubPathWithTooFewAnchorsBeeps) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    Press(10, 50, {}, kModifierAlt);
    ASSERT_EQ(Anchors(box).size(), 3u);
    const std::int32_t beeps = CountSystemBeeps();
    const std::vector<FixedPoint> before = Anchors(box);
    Press(10, 10, {}, kModifierAlt);
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(Anchors(box), before);
}

TEST_F(PathEditTest, AnEditThatLeavesNoAreaBeepsAndTheShapeComesBack) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    // Both top corners selected: they move together onto the bottom edge.
    ASSERT_EQ(ConvertPathToBezier(box->geometry.path, true), 0);
    for (FixedPoint corner : {At(10, 10), At(70, 10)})
        PathSetPointFlags(box->geometry.path, 0, AnchorAt(box, corner), kSelectedPointFlag, kPointFlagsSet);
    const std::vector<FixedPoint> before = Anchors(box);
    const std::int32_t beeps = CountSystemBeeps();
    Press(10, 10, {{10, 30}, {10, 50}});
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(Anchors(box), before);
}

TEST_F(PathEditTest, APointMovedOffItsPageTakesAMasterCopyOutOfItsMaster) {
    const struct {
        int toH;
        bool keepsLink;
    } cases[] = {{30, true}, {-100, false}};
    for (const auto& c : cases) {
        ItemRecord* box = Polygon(OnPage(10, 10, 20, 20));
        box->masterItemNumber = 1;
        ASSERT_EQ(ConvertPathToBezier(box->geometry.path, true), 0);
        for (std::int16_t i = 0; i < CountDistinctAnchors(box->geometry.path, 0); i++)
            PathSetPointFlags(box->geometry.path, 0, i, kSelectedPointFlag, kPointFlagsSet);
        const std::int16_t corner = AnchorAt(box, At(10, 10));
        Press(10, 10, {{c.toH, 10}});
        // Beyond the view's left edge the view scrolls on and the point goes
        // further, off its page all the same.
        if (c.keepsLink) EXPECT_EQ(PathGetPoint(box->geometry.path, 0, corner), At(c.toH, 10));
        else EXPECT_LE(PathGetPoint(box->geometry.path, 0, corner).h, At(c.toH, 10).h);
        EXPECT_EQ(box->masterItemNumber != 0, c.keepsLink) << c.toH;
        SelectItem(nullptr);
    }
}

static int CountSelected(Handle path, std::int16_t subPath) {
    int n = 0;
    for (std::int16_t i = 0; i < CountDistinctAnchors(path, subPath); i++)
        n += (PathGetPointFlags(path, subPath, i) & kSelectedPointFlag) != 0;
    return n;
}

TEST_F(PathEditTest, DoubleClicksSelectTheSubPathThenEverySubPathThenLetTheSubPathGo) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    Handle inner = NewRectPath(OnPage(30, 20, 10, 10));
    ASSERT_GE(PathAppendSubPathCopy(box->geometry.path, inner, 0), 0);
    FreeHandle(inner);
    const struct {
        int outer, inner;
    } expected[] = {{1, 0}, {4, 0}, {4, 4}, {0, 4}};
    bool soon = false;
    for (const auto& e : expected) {
        Press(10, 10, {}, 0, soon);
        soon = true;
        EXPECT_EQ(CountSelected(box->geometry.path, 0), e.outer);
        EXPECT_EQ(CountSelected(box->geometry.path, 1), e.inner);
    }
}

TEST_F(PathEditTest, ASecondPressAtTheVeryDoubleClickTimeStillSelectsTheSubPath) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::uint32_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const struct {
        std::uint32_t after;
        int selected;
    } cases[] = {{limit, 4}, {limit + 1, 1}};
    for (const auto& c : cases) {
        DeselectAllPathPoints(box->geometry.path);
        Press(10, 10);
        soonTicks = c.after;
        Press(10, 10, {}, 0, true);
        EXPECT_EQ(CountSelected(box->geometry.path, 0), c.selected) << c.after << " ticks after";
    }
}

TEST_F(PathEditTest, ARunaroundPathEditedByHandIsMarkedSoAndTheBoxKeepsItsShape) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10, 10, 60, 40));
    box->runaroundType = 5;
    box->runaroundPath = NewRectPath(OnPage(5, 5, 70, 50));
    CurrentDocument->settings.editFlags =
        static_cast<std::uint16_t>((CurrentDocument->settings.editFlags & ~0x0020) | 0x0040);
    SelectItem(box);
    Press(5, 5, {{0, 2}});
    const std::vector<FixedPoint> runaround = AnchorsOf(box->runaroundPath);
    EXPECT_EQ(std::count(runaround.begin(), runaround.end(), At(0, 2)), 1);
    EXPECT_EQ(std::count(runaround.begin(), runaround.end(), At(5, 5)), 0);
    EXPECT_TRUE(box->runaroundFlags & 0x01);
    EXPECT_EQ(box->geometry.box, OnPage(10, 10, 60, 40));
}

TEST_F(PathEditTest, ControlShiftOnARetractedControlPointPullsOutASmoothPoint) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const std::int16_t corner = AnchorAt(box, At(10, 10));
    HandleHitRecord hit{};
    InitHandleHitRecord(&hit, box, 0, corner, 1, kTrackHitOwnPath);
    hit.distance = 0;
    QueueEventRecord& event = GetCurrentEvent();
    event = QueueEventRecord{};
    event.message = 513;
    event.window = window;
    event.h = 10;
    event.v = 10;
    EventModifiers = kModifierControl | kModifierShift;
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {10, 10});
    sys::InjectMouseMove({25, 18});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {25, 18});
    TrackPathEdit(hit);
    EventModifiers = 0;
    ExpectConsistent();
    const Handle path = box->geometry.path;
    EXPECT_EQ(PathGetPoint(path, 0, corner), At(10, 10));
    EXPECT_EQ(PathGetControlAfter(path, 0, corner), At(25, 18));
    // The other side mirrors it.
    const FixedPoint before = PathGetControlBefore(path, 0, corner), mirrored = At(-5, 2);
    EXPECT_NEAR(before.h / 65536.0, mirrored.h / 65536.0, 0.01);
    EXPECT_NEAR(before.v / 65536.0, mirrored.v / 65536.0, 0.01);
    const std::uint8_t flags = PathGetPointFlags(path, 0, corner);
    EXPECT_TRUE(flags & kSmoothPointFlag) << "symmetrical while dragged, smooth afterwards";
    EXPECT_FALSE(flags & (kSymmetricalPointFlag | kStraightSegmentFlag));
}

TEST_F(PathEditTest, RemovingAnAnchorOfATurnedItemKeepsTheOppositeAnchorWhereItStood) {
    ItemRecord* box = Polygon(OnPage(100, 100, 60, 40));
    Handle path = box->geometry.path;
    ASSERT_EQ(ConvertPathToBezier(path, true), 0);
    // A peak above the top edge, so that taking it away moves the centre
    // the item turns about.
    const std::int16_t removed = std::int16_t(AnchorAt(box, At(100, 100)) + 1);
    const FixedPoint peak = At(130, 90);
    ASSERT_GE(PathInsertPoint(path, 0, removed, kStraightSegmentFlag, peak.v, peak.h, peak.v, peak.h, peak.v, peak.h), 0);
    box->angle = IntToFixed(30);
    InvalidateItemCaches(box, 0x81FF);
    const std::int16_t n = std::int16_t(CountDistinctAnchors(path, 0)), opposite = std::int16_t((n / 2 + removed) % n);
    auto onPage = [&](std::int16_t anchor) {
        const FixedPoint p = PathGetPoint(box->geometry.path, 0, anchor);
        return TransformPoint(p.v, p.h, GetItemTransform(box));
    };
    const FixedPoint pressed = onPage(removed), kept = onPage(opposite);
    Press(FixedRoundToInt(pressed.h - pageLeft), FixedRoundToInt(pressed.v - pageTop), {}, kModifierAlt);
    ASSERT_EQ(Anchors(box).size(), std::size_t(n - 1));
    const FixedPoint now = onPage(std::int16_t(opposite > removed ? opposite - 1 : opposite));
    EXPECT_NEAR(now.h / 65536.0, kept.h / 65536.0, 0.01);
    EXPECT_NEAR(now.v / 65536.0, kept.v / 65536.0, 0.01);
}

// The drag works in the path's own coordinates: a point of a turned box
// goes where the mouse takes it on the page, not by the turn beside it.
TEST_F(PathEditTest, AnAnchorOfATurnedBoxFollowsTheMouseOnThePage) {
    ItemRecord* box = Polygon(OnPage(60, 60, 60, 40));
    box->angle = IntToFixed(30);
    InvalidateItemCaches(box, 0x81FF);
    const std::int16_t corner = AnchorAt(box, At(60, 60));
    ASSERT_GE(corner, 0);
    auto onPage = [&] {
        const FixedPoint p = PathGetPoint(box->geometry.path, 0, corner);
        return TransformPoint(p.v, p.h, GetItemTransform(box));
    };
    const FixedPoint pressed = onPage();
    const int h = FixedRoundToInt(pressed.h - pageLeft), v = FixedRoundToInt(pressed.v - pageTop);
    HandleHitRecord hit{};
    InitHandleHitRecord(&hit, box, 0, corner, 2, kTrackHitOwnPath);
    hit.distance = 0;
    PressOnAnchor(hit, h, v, {{h + 8, v + 4}, {h + 15, v + 10}});
    const FixedPoint now = onPage();
    EXPECT_NEAR(FixedToDouble(now.h - pressed.h), 15, 1.0);
    EXPECT_NEAR(FixedToDouble(now.v - pressed.v), 10, 1.0);
}

TEST_F(PathEditTest, ShiftKeepsATurnedBoxsAnchorHorizontalOrVerticalOnThePage) {
    const struct {
        int dh, dv;
        bool horizontal;
    } cases[] = {{30, 3, true}, {-2, 25, false}};
    for (const auto& c : cases) {
        ItemRecord* box = Polygon(OnPage(60, 60, 60, 40));
        box->angle = IntToFixed(30);
        InvalidateItemCaches(box, 0x81FF);
        const std::int16_t corner = AnchorAt(box, At(60, 60));
        ASSERT_GE(corner, 0);
        // Where the drag put the anchor on the page: through the transform
        // of the press (the box turns about its centre, which its new shape moves).
        const TransformRecord atPress = *GetItemTransform(box);
        auto onPage = [&] {
            const FixedPoint p = PathGetPoint(box->geometry.path, 0, corner);
            return TransformPoint(p.v, p.h, &atPress);
        };
        const FixedPoint pressed = onPage();
        const int h = FixedRoundToInt(pressed.h - pageLeft), v = FixedRoundToInt(pressed.v - pageTop);
        HandleHitRecord hit{};
        InitHandleHitRecord(&hit, box, 0, corner, 2, kTrackHitOwnPath);
        hit.distance = 0;
        EventModifiers = kModifierShift;
        sys::InjectKey(sys::kKeyShift, true);
        PressOnAnchor(hit, h, v, {{h + c.dh / 2, v + c.dv / 2}, {h + c.dh, v + c.dv}});
        sys::InjectKey(sys::kKeyShift, false);
        EventModifiers = 0;
        const FixedPoint now = onPage();
        const double movedH = FixedToDouble(now.h - pressed.h), movedV = FixedToDouble(now.v - pressed.v);
        if (c.horizontal) {
            EXPECT_NEAR(movedV, 0, 0.01) << "on the horizontal through the start";
            EXPECT_NEAR(movedH, c.dh, 1.0);
        } else {
            EXPECT_NEAR(movedH, 0, 0.01) << "on the vertical through the start";
            EXPECT_NEAR(movedV, c.dv, 1.0);
        }
        SelectItem(nullptr);
    }
}

TEST_F(PathEditTest, APictureKeepsItsPlaceOnThePageWhileItsBoxIsReshaped) {
    ItemRecord* item = AddBox(spread, kItemPictureBox, OnPage(10, 10, 60, 40));
    item->shape = kShapePathBox;
    item->geometry.path = NewRectPath(OnPage(10, 10, 60, 40));
    PictureBoxRecord* box = AsPictureBox(item);
    box->pictureRecord = AllocateHandleClear(16);  // stands for a picture
    SelectItem(item);
    Fixed offsets[2];
    std::memcpy(offsets, box->pictureSettings + 8, sizeof offsets);
    // The top-left corner goes 10 pt left and 5 pt up: so does the box's
    // shape rectangle, and the picture moves back by as much within it.
    Press(10, 10, {{0, 5}});
    Fixed moved[2];
    std::memcpy(moved, box->pictureSettings + 8, sizeof moved);
    EXPECT_EQ(moved[0] - offsets[0], Pt(10));
    EXPECT_EQ(moved[1] - offsets[1], Pt(5));
    FreeHandle(box->pictureRecord);
    box->pictureRecord = kNoHandle;
}

TEST_F(PathEditTest, AltOnAControlPointMakesItsAnchorACornerWithThatHandleRetracted) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    const Handle path = box->geometry.path;
    ASSERT_EQ(ConvertPathToBezier(path, true), 0);
    const std::int16_t corner = AnchorAt(box, At(10, 10));
    PathSetPointFlags(path, 0, corner, kStraightSegmentFlag, kPointFlagsClear);
    PathSetPointFlags(path, 0, corner, kSmoothPointFlag, kPointFlagsSet);
    PathSetPointFlags(path, 0, corner, kSelectedPointFlag, kPointFlagsSet);
    PathSetControlAfter(path, 0, corner, At(30, 30).v, At(30, 30).h);
    Press(30, 30, {}, kModifierAlt);
    const Handle edited = box->geometry.path;
    EXPECT_EQ(PathGetControlAfter(edited, 0, corner), At(10, 10));
    EXPECT_FALSE(PathGetPointFlags(edited, 0, corner) & (kSmoothPointFlag | kSymmetricalPointFlag));
    EXPECT_EQ(Anchors(box).size(), 4u);
}

TEST_F(PathEditTest, UnderLiveReshapingTheItemFollowsEachStepAndTheOldShapeIsTheUndoState) {
    ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
    prefs->flags30 |= 0x0020;
    prefs->dragDelay = 0;  // held long enough at once
    const Handle path = box->geometry.path;
    const std::vector<FixedPoint> before = Anchors(box);
    Press(10, 10, {{25, 20}});
    EXPECT_EQ(box->geometry.path, path) << "the steps drew into the item's own path";
    EXPECT_NE(AnchorAt(box, At(25, 20)), -1);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    UndoItemGeometryChange();
    EXPECT_EQ(Anchors(box), before);
}

// With Snap to Guides on, a dragged anchor within the snap distance of a
// guide lands on it; off, it stays where the mouse put it.
TEST_F(PathEditTest, WithSnapToGuidesADraggedAnchorLandsOnTheGuideNearIt) {
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kViewBaselineGrid;
    s.snapDistance = 6;
    s.baselineGridIncrement = Pt(12);
    // A grid line near the middle of the page, found as the snapping finds it.
    s.displayFlags |= kViewSnapToGuides;
    FixedPoint line{};
    ResetViewOrigin();
    ASSERT_EQ(SnapToGuides({100, 100}, false, true, 0, 0, 0, 0, &line, nullptr), kSnappedVertically);
    SetSpreadOrigin(1);
    const int lineV = FixedRoundToInt(line.v - pageTop);
    for (const bool snap : {true, false}) {
        SCOPED_TRACE(snap ? "snapping" : "not snapping");
        ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
        const std::int16_t corner = AnchorAt(box, At(10, 10));
        ASSERT_GE(corner, 0);
        if (snap) s.displayFlags |= kViewSnapToGuides;
        else s.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
        Press(10, 10, {{60, 60}, {100, lineV + 2}});
        const FixedPoint now = PathGetPoint(box->geometry.path, 0, corner);
        EXPECT_EQ(now.v, snap ? line.v : At(100, lineV + 2).v);
        EXPECT_EQ(now.h, At(100, lineV + 2).h) << "no guide across";
        SelectItem(nullptr);
    }
}

// With the Measurements palette shown (as the preferences record it), each
// step of a point drag shows the dragged shape in it; nothing else refreshes
// the palette at the release, so the last step's shape is what it shows.
TEST_F(PathEditTest, TheMeasurementsPaletteFollowsADraggedPoint) {
    ToggleMeasurementsPalette();
    ASSERT_TRUE(IsMeasurementsPaletteShown());
    const sys::WindowHandle palette = GetMeasurementsPalette().window;
    auto width = [&] {
        Fixed w = 0;
        EXPECT_TRUE(TextToMeasurement(kUnitDocumentHorizontal, 0, &w, sys::GetDialogItemText(palette, 7).c_str()));
        return w;
    };
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "shown in the preferences" : "not recorded as shown");
        ItemRecord* box = Polygon(OnPage(10, 10, 60, 40));
        UpdateMeasurements(kMeasureCurrentItem);
        ASSERT_NEAR(width(), Pt(60), Pt(1) / 10);
        if (!recorded) prefs->flags24 &= static_cast<std::uint16_t>(~0x0020);
        Press(70, 10, {{80, 10}, {100, 10}});
        ASSERT_NE(AnchorAt(box, At(100, 10)), -1);
        EXPECT_NEAR(width(), recorded ? Pt(90) : Pt(60), Pt(1) / 10);
        SelectItem(nullptr);
    }
    prefs->flags24 |= 0x0020;
    ToggleMeasurementsPalette();
}

// With a linking tool current the chain's arrows show; reshaping a box of
// the chain takes its arrow along: afterwards exactly the arrow from its new
// shape is on the screen.
TEST_F(PathEditTest, ALinkingToolsArrowFollowsAnEditedBoxOfTheChain) {
    struct Case {
        const char* what;
        std::int16_t tool;
    };
    for (const Case c : {Case{"linking", kToolLinking}, Case{"unlinking", kToolUnlinking}}) {
        SCOPED_TRACE(c.what);
        surface->Fill(0xFFFFFF);
        TextBoxRecord* first = AddStoryBox(spread, OnPage(10, 10, 40, 30));
        TextBoxRecord* second = AddStoryBox(spread, OnPage(140, 150, 40, 30));
        for (TextBoxRecord* b : {first, second}) {
            b->shape = kShapePathBox;
            b->geometry.path = NewRectPath(b->geometry.box);
            InvalidateItemCaches(b, kChangeReachMembers | kChangeAll);
        }
        first->nextBox = RefOf(second);
        second->previousBox = RefOf(first);
        CurrentTool = c.tool;
        SetCurrentItem(first);
        ChainLinksSuppressed = false;  // as every paint leaves it
        DrawTextChainLinks(first);
        // The arrow leaves the box's lower right corner for the second box.
        auto darkIn = [&](int left, int top, int right, int bottom) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) n += surface->Pixel(x, y) != 0xFFFFFF;
            return n;
        };
        ASSERT_GT(darkIn(90, 90, 110, 110), 0) << "the arrow crosses the gap";
        HandleHitRecord hit{};
        const std::int16_t corner = AnchorAt(first, At(50, 40));
        ASSERT_GE(corner, 0);
        InitHandleHitRecord(&hit, first, 0, corner, kMarkAnchor, kTrackHitOwnPath);
        PressOnAnchor(hit, 50, 40, {{50, 70}, {50, 100}});
        ASSERT_NE(AnchorAt(first, At(50, 100)), -1);
        EXPECT_GT(darkIn(90, 120, 130, 150), 0) << "the arrow from the new corner";
        EXPECT_FALSE(ChainLinksSuppressed);
        // Drawn again (XOR) the arrows go: nothing of the old one is left.
        DrawTextChainLinks(first);
        EXPECT_EQ(darkIn(60, 45, 200, 200), 0);
        CurrentTool = kToolItem;
        SetCurrentItem(nullptr);
        first->nextBox = second->previousBox = kNoItem;
        DisposeItem(first, false);
        DisposeItem(second, false);
    }
}

// --- Drawing Bezier items point by point ------------------------------------

// Presses of a drawing tool go through the document's content click, as the
// view's window hands them over.
class BezierDrawingTest : public PathEditTest {
protected:
    void Draw(std::int16_t tool, int h, int v, std::initializer_list<std::pair<int, int>> moves = {},
              std::uint16_t modifiers = 0, bool soon = false) {
        CurrentTool = tool;
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.window = window;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.modifiers = modifiers;
        event.time = pressTime += soon ? soonTicks : 1000;
        StampPressTime(event.time);
        if (modifiers & kModifierShift) sys::InjectKey(sys::kKeyShift, true);
        if (modifiers & kModifierControl) sys::InjectKey(sys::kKeyControl, true);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::Point last{h, v};
        for (auto [mh, mv] : moves) {
            last = {mh, mv};
            sys::InjectMouseMove(last);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
        ModifierWord() = modifiers;  // as the message loop reads them for the press
        HandleContentClick(tool);
        ModifierWord() = 0;
        if (modifiers & kModifierShift) sys::InjectKey(sys::kKeyShift, false);
        if (modifiers & kModifierControl) sys::InjectKey(sys::kKeyControl, false);
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
        EXPECT_EQ(CurrentTrackRecord().item, kNoItem);
    }
    static bool Drawn(const ItemRecord* item) { return item && (item->itemFlags & kItemAsDrawn); }
    static std::uint8_t Type(const ItemRecord* item, std::int16_t anchor) {
        return PathGetPointFlags(item->geometry.path, 0, anchor) & (kSmoothPointFlag | kSymmetricalPointFlag);
    }
    static bool Straight(const ItemRecord* item, std::int16_t anchor) {
        return PathGetPointFlags(item->geometry.path, 0, anchor) & kStraightSegmentFlag;
    }
    static constexpr std::int16_t kPolylineTool = 49, kPolygonBoxTool = 18;
};

TEST_F(BezierDrawingTest, ThreeClicksGiveThreeCornersJoinedStraightAndADoubleClickFinishes) {
    const std::uint16_t mode = CurrentDocument->settings.editFlags & 0xF0;
    Draw(kPolylineTool, 20, 20);
    ItemRecord* line = CurrentItem;
    ASSERT_TRUE(Drawn(line));
    EXPECT_EQ(CurrentDocument->settings.editFlags & 0xF0, 0x20) << "shapes are edited while it is drawn";
    EXPECT_NE(GetEditOffscreen(), kNoHandle) << "the copy of the view serves the next press";
    Draw(kPolylineTool, 80, 20);
    Draw(kPolylineTool, 80, 70);
    ASSERT_EQ(CurrentItem, line);
    EXPECT_TRUE(Drawn(line));
    EXPECT_NE(GetEditOffscreen(), kNoHandle);
    ASSERT_EQ(Anchors(line), (std::vector<FixedPoint>{At(20, 20), At(80, 20), At(80, 70)}));
    for (std::int16_t k = 0; k < 3; ++k) EXPECT_EQ(Type(line, k), 0) << k;
    EXPECT_TRUE(Straight(line, 0));
    EXPECT_TRUE(Straight(line, 1));
    // The double click: its first click adds an anchor of its own.
    Draw(kPolylineTool, 40, 60);
    Draw(kPolylineTool, 40, 60, {}, 0, true);
    ASSERT_EQ(CurrentItem, line);
    EXPECT_FALSE(Drawn(line));
    EXPECT_EQ(Anchors(line).size(), 4u);
    EXPECT_EQ(GetEditOffscreen(), kNoHandle) << "finishing releases the copy";
    EXPECT_EQ(CurrentDocument->settings.editFlags & 0xF0, mode) << "the editing mode is back";
}

TEST_F(BezierDrawingTest, APressAtTheDoubleClickTimeAddsAPointRatherThanFinishing) {
    const std::uint32_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const struct {
        std::uint32_t after;
        bool finishes;
    } cases[] = {{limit - 1, true}, {limit, false}};
    for (const auto& c : cases) {
        soonTicks = 5;
        Draw(kPolylineTool, 20, 20);
        ItemRecord* line = CurrentItem;
        Draw(kPolylineTool, 80, 20);
        Draw(kPolylineTool, 80, 70);
        soonTicks = c.after;
        Draw(kPolylineTool, 80, 70, {}, 0, true);
        ASSERT_EQ(CurrentItem, line);
        EXPECT_EQ(!Drawn(line), c.finishes) << c.after << " ticks after";
        EXPECT_EQ(Anchors(line).size(), c.finishes ? 3u : 4u);
        if (Drawn(line)) {
            // Finish it with a quick double click.
            soonTicks = 5;
            Draw(kPolylineTool, 40, 60);
            Draw(kPolylineTool, 40, 60, {}, 0, true);
            ASSERT_FALSE(Drawn(line));
        }
        SelectItem(nullptr);
    }
}

TEST_F(BezierDrawingTest, TheDrawnItemStartsFromItsToolsDefault) {
    // The document's defaults: a 3 pt Bezier line, a box without background.
    auto* line = static_cast<ItemRecord*>(GetToolDefaultsRecord(kPolylineTool));
    ASSERT_NE(line, nullptr);
    line->frameWidth = 3 * kFixedOne;
    ASSERT_EQ(SaveToolDefaults(line, kPolylineTool, true), 0);
    auto* box = static_cast<ItemRecord*>(AllocatePointerClear(kItemRecordSize[kItemPlain]));
    box->kind = kItemPlain;
    box->shape = kShapePathBox;
    box->flags |= 0x0001;
    box->frameWidth = 2 * kFixedOne;
    ASSERT_EQ(SaveToolDefaults(box, kPolygonBoxTool, true), 0);

    Draw(kPolylineTool, 20, 20);
    ItemRecord* drawn = CurrentItem;
    ASSERT_TRUE(Drawn(drawn));
    EXPECT_EQ(drawn->frameWidth, 3 * kFixedOne);
    Draw(kPolylineTool, 80, 20);
    Draw(kPolylineTool, 80, 20, {}, 0, true);
    EXPECT_FALSE(Drawn(drawn));

    Draw(kPolygonBoxTool, 20, 40);
    drawn = CurrentItem;
    Draw(kPolygonBoxTool, 90, 40);
    Draw(kPolygonBoxTool, 90, 90);
    Draw(kPolygonBoxTool, 90, 90, {}, 0, true);
    ASSERT_FALSE(Drawn(drawn));
    EXPECT_EQ(drawn->kind, kItemPlain);
    EXPECT_EQ(drawn->frameWidth, 2 * kFixedOne);
    EXPECT_NE(drawn->flags & 0x0001, 0) << "no background, as its default";
}

TEST_F(BezierDrawingTest, ADragGivesAPointSymmetricalWhileDraggedAndSmoothAfter) {
    Draw(kPolylineTool, 20, 20);
    ItemRecord* line = CurrentItem;
    Draw(kPolylineTool, 60, 40, {{70, 40}, {80, 40}});
    const Handle path = line->geometry.path;
    EXPECT_EQ(PathGetControlAfter(path, 0, 1), At(80, 40));
    EXPECT_EQ(PathGetControlBefore(path, 0, 1), At(40, 40)) << "mirrored while dragged";
    EXPECT_EQ(Type(line, 1), kSmoothPointFlag);
}

TEST_F(BezierDrawingTest, ClosingABoxOnItsFirstAnchorAndDraggingMakesItSymmetrical) {
    Draw(kPolygonBoxTool, 20, 20);
    ItemRecord* box = CurrentItem;
    Draw(kPolygonBoxTool, 90, 20);
    Draw(kPolygonBoxTool, 90, 80);
    Draw(kPolygonBoxTool, 20, 20, {{20, 35}, {20, 45}});
    ASSERT_EQ(CurrentItem, box);
    EXPECT_FALSE(Drawn(box));
    const Handle path = box->geometry.path;
    EXPECT_TRUE(PathData(path)->flags & kPathClosed);
    EXPECT_EQ(CountDistinctAnchors(path, 0), 3);
    EXPECT_FALSE(Straight(box, 0));
    EXPECT_NE(PathGetControlAfter(path, 0, 0), PathGetPoint(path, 0, 0)) << "the drag pulled out anchor 0's controls";
    const FixedPoint a = PathGetPoint(path, 0, 0), in = PathGetControlBefore(path, 0, 0), out = PathGetControlAfter(path, 0, 0);
    EXPECT_EQ(in.v - a.v, a.v - out.v);
    EXPECT_EQ(in.h - a.h, a.h - out.h);
}

TEST_F(BezierDrawingTest, ShiftNeverConstrainsTheFirstAnchor) {
    Draw(kPolylineTool, 23, 31, {}, kModifierShift);
    ItemRecord* line = CurrentItem;
    ASSERT_TRUE(line);
    EXPECT_EQ(PathGetPoint(line->geometry.path, 0, 0), At(23, 31));
    Draw(kPolylineTool, 80, 36, {}, kModifierShift);
    EXPECT_EQ(PathGetPoint(line->geometry.path, 0, 1), At(80, 31)) << "later anchors go onto the horizontal";
}

TEST_F(BezierDrawingTest, AToolChangeFinishesTheItemAndTooFewPointsDeleteIt) {
    Draw(kPolygonBoxTool, 20, 20);
    ItemRecord* box = CurrentItem;
    Draw(kPolygonBoxTool, 90, 20);
    Draw(kPolygonBoxTool, 90, 80);
    SetCurrentTool(kToolItem, 0);
    ASSERT_EQ(CurrentItem, box);
    EXPECT_FALSE(Drawn(box));
    EXPECT_TRUE(PathData(box->geometry.path)->flags & kPathClosed);
    EXPECT_EQ(CountDistinctAnchors(box->geometry.path, 0), 3);

    const std::int32_t live = CountLiveItems();
    Draw(kPolylineTool, 30, 150);
    ASSERT_TRUE(Drawn(CurrentItem));
    static std::vector<std::int16_t> alerts;
    alerts.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        alerts.push_back(q.code);
        return 1;
    });
    SetCurrentTool(kToolItem, 0);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(CurrentItem, nullptr) << "one anchor is too few: message 82 and the item goes";
    EXPECT_EQ(alerts, std::vector<std::int16_t>{82});
    EXPECT_EQ(CountLiveItems(), live);
}

// The text tools draw the same way and make text items with a story of
// their own, which the Content tool types into once the drawing is done.
TEST_F(BezierDrawingTest, TheTextToolsMakeATextBoxAndATextPathThatTakeTypedText) {
    struct Case {
        const char* what;
        std::int16_t tool;
        bool closed;
    };
    for (const Case c : {Case{"Bezier text box", 36, true}, Case{"Bezier text path", 54, false}}) {
        SCOPED_TRACE(c.what);
        ReturnTool = kToolContent;  // the tool was chosen from the Content tool
        Draw(c.tool, 20, 20);
        ItemRecord* item = CurrentItem;
        ASSERT_TRUE(Drawn(item));
        ASSERT_EQ(item->kind, kItemTextBox);
        TextBoxRecord* box = AsTextBox(item);
        ASSERT_TRUE(DerefStory(box->content)) << "the story is there while the item is drawn";
        Draw(c.tool, 180, 20);
        Draw(c.tool, 180, 150);
        Draw(c.tool, 20, 150);
        Draw(c.tool, 20, 150, {}, 0, true);
        ASSERT_EQ(CurrentItem, item);
        EXPECT_FALSE(Drawn(item));
        EXPECT_EQ((PathData(item->geometry.path)->flags & kPathClosed) != 0, c.closed);

        EXPECT_EQ(CurrentTool, kToolContent) << "the finishing press hands the item to the tool to return to";
        // The characters as the document window hands them over.
        ASSERT_TRUE(GetItemKeyHandlers().textKey);
        for (char ch : std::string("Hello")) {
            QueueEventRecord key{};
            key.message = kMessageChar;
            key.wParam = static_cast<std::uint8_t>(ch);
            GetItemKeyHandlers().textKey(key);
        }
        std::uint8_t text[256] = {};
        ASSERT_EQ(ReadStoryTextString(box->content, 0, 255, text), 5);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Hello");
        // One line holds the five characters and the story ends after it.
        ASSERT_EQ(box->lineCount, 2) << "the text is composed in the item";
        EXPECT_LT(GetBoxLines(box)[0].kind, kLineSentinelBase);
        EXPECT_EQ(GetBoxLines(box)[1].kind, kLineStoryEnd) << "no overflow";
        EXPECT_EQ(GetBoxLines(box)[1].start, 5);
        SetCurrentTool(kToolItem, 0);
    }
}

TEST_F(BezierDrawingTest, ATextItemOfTooFewPointsGoesWithItsStory) {
    static std::vector<std::int16_t> alerts;
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        alerts.push_back(q.code);
        return 1;
    });
    for (std::int16_t tool : {36, 54}) {
        SCOPED_TRACE(tool);
        // The tool's first item keeps what the tool reads once (its default);
        // the second shows what an item itself leaves behind.
        for (int round = 0; round < 2; ++round) {
            alerts.clear();
            const std::int32_t items = CountLiveItems(), handles = CountLiveHandles();
            Draw(tool, 30, 150);
            ASSERT_TRUE(Drawn(CurrentItem));
            SetCurrentTool(kToolItem, 0);
            EXPECT_EQ(CurrentItem, nullptr);
            EXPECT_EQ(alerts, std::vector<std::int16_t>{82});
            EXPECT_EQ(CountLiveItems(), items);
            if (round == 1) { EXPECT_EQ(CountLiveHandles(), handles) << "no story nor path is left behind"; }
        }
    }
    SetAlertAnswerHook(previous);
}

TEST_F(BezierDrawingTest, AnUnplaceableFinishIsRepaired) {
    // A line drawn off the pasteboard's top edge is moved back by 1 pt.
    const FixedRect board = GetSpreadByIndex(1)->geometry.box;
    Draw(kPolylineTool, 20, 20);
    ItemRecord* line = CurrentItem;
    Draw(kPolylineTool, 60, 20);
    // Put the drawn path just beyond the top of the spread before finishing.
    const Fixed lift = PathGetPoint(line->geometry.path, 0, 0).v - board.top + kFixedOne / 2;
    PathTranslate(line->geometry.path, 0, -lift);
    InvalidateItemCaches(line, kChangeReachMembers | kChangeAll);
    FinishBezierDrawing(true, true, false);
    EXPECT_FALSE(Drawn(line));
    EXPECT_GE(PathGetPoint(line->geometry.path, 0, 0).v, board.top) << "moved down off the top edge";
}

TEST_F(BezierDrawingTest, AnUnplaceableBoxIsCutToItsParentInset) {
    const FixedRect board = GetSpreadByIndex(1)->geometry.box;
    Draw(kPolygonBoxTool, 20, 20);
    ItemRecord* box = CurrentItem;
    Draw(kPolygonBoxTool, 90, 20);
    Draw(kPolygonBoxTool, 90, 80);
    // The drawn contour pokes 10 pt out of the top of the spread.
    const Fixed lift = PathGetPoint(box->geometry.path, 0, 0).v - board.top + Pt(10);
    PathTranslate(box->geometry.path, 0, -lift);
    InvalidateItemCaches(box, kChangeReachMembers | kChangeAll);
    FinishBezierDrawing(true, true, false);
    ASSERT_EQ(CurrentItem, box);
    EXPECT_FALSE(Drawn(box));
    FixedRect bounds;
    InvalidatePathCache(box->geometry.path, -1);
    GetPathBounds(box->geometry.path, &bounds);
    EXPECT_GE(bounds.top, board.top + 128 - 16) << "cut 128 units inside the spread's edge";
    EXPECT_LT(bounds.top, board.top + Pt(2)) << "cut at the edge, not moved away";
}

// With Snap to Guides on, a point clicked near a guide while an item is
// drawn lands on it.
TEST_F(BezierDrawingTest, WithSnapToGuidesAPointClickedNearAGuideLandsOnIt) {
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kViewBaselineGrid | kViewSnapToGuides;
    s.snapDistance = 6;
    s.baselineGridIncrement = Pt(12);
    FixedPoint line{};
    ResetViewOrigin();
    ASSERT_EQ(SnapToGuides({100, 100}, false, true, 0, 0, 0, 0, &line, nullptr), kSnappedVertically);
    SetSpreadOrigin(1);
    const int lineV = FixedRoundToInt(line.v - pageTop);
    Draw(kPolylineTool, 20, lineV - 2);
    ItemRecord* drawn = CurrentItem;
    Draw(kPolylineTool, 150, lineV + 2);
    ASSERT_TRUE(Drawn(drawn));
    EXPECT_EQ(PathGetPoint(drawn->geometry.path, 0, 0).v, line.v);
    EXPECT_EQ(PathGetPoint(drawn->geometry.path, 0, 1).v, line.v);
    EXPECT_EQ(PathGetPoint(drawn->geometry.path, 0, 1).h, At(150, 0).h);
    SetCurrentTool(kToolItem, 0);
}

// A text item whose shape was edited has its text composed for the new shape
// when the button comes up, an empty one its line table too; nothing waits
// for the next paint.
TEST_F(BezierDrawingTest, AnEditedTextItemIsComposedForItsNewShapeAtTheRelease) {
    struct Case {
        const char* what;
        std::int16_t tool;
        const char* text;
    };
    for (const Case c : {Case{"text box with text", 36, "The quick brown fox jumps over the lazy dog and runs away"},
                         Case{"empty text box", 36, ""}, Case{"text path with text", 54, "Along the path"}}) {
        SCOPED_TRACE(c.what);
        ReturnTool = kToolContent;
        for (auto [h, v] : {std::pair{20, 20}, {180, 20}, {180, 150}, {20, 150}}) Draw(c.tool, h, v);
        Draw(c.tool, 20, 150, {}, 0, true);
        ItemRecord* item = CurrentItem;
        ASSERT_NE(item, nullptr);
        ASSERT_FALSE(Drawn(item));
        TextBoxRecord* box = AsTextBox(item);
        ASSERT_NE(box, nullptr);
        for (const char* ch = c.text; *ch; ++ch) {
            QueueEventRecord key{};
            key.message = kMessageChar;
            key.wParam = static_cast<std::uint8_t>(*ch);
            GetItemKeyHandlers().textKey(key);
        }
        ASSERT_EQ(box->recomposeState, kStateComposed);
        // The top right anchor goes far to the left.
        CurrentTool = kToolItem;
        HandleHitRecord hit{};
        InitHandleHitRecord(&hit, item, 0, 1, kMarkAnchor, kTrackHitOwnPath);
        PressOnAnchor(hit, 180, 20, {{120, 20}, {60, 20}});
        ASSERT_EQ(AnchorAt(item, At(60, 20)), 1) << "the anchor moved";
        EXPECT_EQ(box->recomposeState, kStateComposed) << "composed at the release";
        ASSERT_GT(box->lineCount, 0);
        EXPECT_EQ(GetBoxLines(box)[box->lineCount - 1].start, std::int32_t(std::strlen(c.text))) << "all of it, and no more";
        Repaint();
        SetCurrentItem(nullptr);
        CurrentTextBox = nullptr;  // typed into, and gone with the item
        DisposeItem(item, false);
    }
}

// After each click of a box being drawn the area redrawn for its marks holds
// its newest anchor and the one before, whichever way the first edge runs: a
// level or upright edge has no area of its own. The new corner stays selected.
TEST_F(BezierDrawingTest, TheMarksAreaHoldsTheLastAnchorsWhateverTheFirstEdgesDirection) {
    struct Case {
        const char* edge;
        int corners[3][2];
    };
    for (const Case& c : {Case{"horizontal", {{30, 60}, {140, 60}, {80, 120}}},
                          Case{"vertical", {{60, 30}, {60, 150}, {120, 90}}},
                          Case{"diagonal", {{30, 40}, {130, 140}, {30, 140}}}}) {
        SCOPED_TRACE(c.edge);
        // The press is taken in the spread's coordinates, as the content click sets them.
        SetCurrentSpreadOrigin();
        Draw(kPolygonBoxTool, c.corners[0][0], c.corners[0][1]);
        ItemRecord* box = CurrentItem;
        ASSERT_TRUE(Drawn(box));
        for (int k = 1; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            Draw(kPolygonBoxTool, c.corners[k][0], c.corners[k][1]);
            ASSERT_EQ(CurrentItem, box);
            ASSERT_TRUE(Drawn(box));
            ASSERT_EQ(Anchors(box).size(), std::size_t(k + 1));
            Repaint();
            HandleHitRecord hit{};
            InitHandleHitRecord(&hit, box, 0, static_cast<std::int16_t>(k), kMarkAnchor, kTrackHitOwnPath);
            const sys::DrawObject area = MakePathEditMarksRegion(&hit);
            ASSERT_NE(area, 0);
            sys::DrawRect bounds{};
            EXPECT_GT(sys::GetRegionBounds(area, &bounds), sys::kRegionNull) << "the area redrawn for the marks";
            // The region is in the port's coordinates.
            const ShortRect& port = CurrentPort()->portRect;
            for (int j = k - 1; j <= k; ++j)
                EXPECT_TRUE(sys::PointInRegion(area, c.corners[j][0] + port.left, c.corners[j][1] + port.top)) << j;
            sys::DeleteDrawingObject(area);
            EXPECT_TRUE(PathGetPointFlags(box->geometry.path, 0, static_cast<std::int16_t>(k)) & kSelectedPointFlag)
                << "the new corner stays selected: its marks show";
        }
        SetCurrentTool(kToolItem, 0);
        ASSERT_EQ(CurrentItem, box);
        EXPECT_FALSE(Drawn(box));
        SetCurrentItem(nullptr);
        DisposeItem(box, false);
        Repaint();
    }
}

// After each click of a box being drawn the screen keeps what the click drew:
// the edge into the new corner, the corner before as a painted square and the
// new one as an outlined triangle, whichever way the edges run; the edges
// drawn earlier stay too. Nothing of it is left for a redraw of the view.
TEST_F(BezierDrawingTest, EachClickLeavesItsEdgeAndTheCornersMarksOnTheScreen) {
    struct Case {
        const char* edge;
        int corners[3][2];
    };
    auto dark = [&](int h, int v) { return surface->Pixel(h, v) != 0xFFFFFF; };
    auto darkNear = [&](int h, int v) {
        for (int dv = -1; dv <= 1; ++dv)
            for (int dh = -1; dh <= 1; ++dh)
                if (dark(h + dh, v + dv)) return true;
        return false;
    };
    // Ink all along the edge between two corners, clear of their marks.
    auto edgeShown = [&](const int (&a)[2], const int (&b)[2]) {
        for (int i = 2; i <= 8; ++i)
            if (!darkNear(a[0] + (b[0] - a[0]) * i / 10, a[1] + (b[1] - a[1]) * i / 10)) return false;
        return true;
    };
    for (const Case& c : {Case{"horizontal", {{30, 60}, {140, 60}, {80, 120}}},
                          Case{"vertical", {{60, 30}, {60, 150}, {120, 90}}},
                          Case{"diagonal", {{30, 40}, {130, 140}, {30, 140}}}}) {
        SCOPED_TRACE(c.edge);
        surface->Fill(0xFFFFFF);
        SetCurrentSpreadOrigin();
        Draw(kPolygonBoxTool, c.corners[0][0], c.corners[0][1]);
        ItemRecord* box = CurrentItem;
        ASSERT_TRUE(Drawn(box));
        for (int k = 1; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            Draw(kPolygonBoxTool, c.corners[k][0], c.corners[k][1]);
            ASSERT_TRUE(Drawn(box));
            Repaint();
            const int(&previous)[2] = c.corners[k - 1];
            const int(&now)[2] = c.corners[k];
            for (int j = 1; j <= k; ++j) EXPECT_TRUE(edgeShown(c.corners[j - 1], c.corners[j])) << "edge " << j;
            // The corner before: unselected, a painted black square.
            for (auto [dh, dv] : {std::pair{0, 0}, {-2, -2}, {1, -2}, {-2, 1}, {1, 1}})
                EXPECT_EQ(surface->Pixel(previous[0] + dh, previous[1] + dv), 0x000000u) << dh << "," << dv;
            // The new corner: selected, a triangle's outline on white.
            EXPECT_TRUE(darkNear(now[0], now[1] - 3) && darkNear(now[0] - 3, now[1] + 3) && darkNear(now[0] + 3, now[1] + 3));
            EXPECT_EQ(surface->Pixel(now[0], now[1] + 1), 0xFFFFFFu) << "the triangle is an outline";
            // Away from the edges the page is untouched.
            const int mid[2] = {(previous[0] + now[0]) / 2, (previous[1] + now[1]) / 2};
            const bool level = previous[1] == now[1];
            EXPECT_FALSE(darkNear(mid[0] + (level ? 0 : 10), mid[1] + (level ? 10 : 0)));
        }
        SetCurrentTool(kToolItem, 0);
        ASSERT_FALSE(Drawn(box));
        SetCurrentItem(nullptr);
        DisposeItem(box, false);
        Repaint();
    }
}

// While an item is drawn the copy of the view is kept from press to press;
// each press that adds an anchor draws the segment that reaches it into the
// copy, so the next drag, composed over the copy, does not wipe it.
TEST_F(BezierDrawingTest, EachSegmentDrawnGoesIntoTheCopyOfTheView) {
    Draw(kPolylineTool, 20, 100);
    Draw(kPolylineTool, 150, 100);
    ASSERT_TRUE(Drawn(CurrentItem));
    const Handle buffer = GetEditOffscreen();
    ASSERT_NE(buffer, kNoHandle);
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    TestMap copy(200, 200, 32, {}, map->bounds);
    copy.Fill(0xFFFFFF);
    CopyPixelRect(map, &copy.map, map->bounds, map->bounds, kCopyMode, 0);
    UnlockOffscreenBuffer(buffer);
    // The copy in the view's pixels: dark along the segment, at its start
    // the square of the anchor before, white away from it.
    const ShortRect b = map->bounds;
    auto dark = [&](int h, int v) { return copy.Pixel(h - b.left, v - b.top) != 0xFFFFFF; };
    auto darkNear = [&](int h, int v) { return dark(h, v - 1) || dark(h, v) || dark(h, v + 1); };
    for (int h : {30, 50, 85, 120, 140}) EXPECT_TRUE(darkNear(h, 100)) << h;
    EXPECT_TRUE(dark(18, 98) && dark(21, 101) && !dark(17, 98)) << "the anchor's square";
    EXPECT_FALSE(darkNear(85, 90) || darkNear(85, 110));
    SetCurrentTool(kToolItem, 0);
}

TEST_F(PathEditTest, AModulesItemHearsOfEachEditOfItsPath) {
    static std::vector<ItemRecord*> heard;
    heard.clear();
    test_callbacks::Listen({152}, [](std::int16_t callback, void* record) {
        if (callback == 152) heard.push_back(static_cast<ItemRecord**>(record)[1]);
    });
    const FixedRect rect = OnPage(10, 10, 60, 40);
    ItemRecord* item = AddBox(spread, kItemModule, rect);
    item->shape = kShapePathBox;
    item->geometry.path = NewRectPath(rect);
    SelectItem(item);
    Press(10, 10);
    EXPECT_TRUE(heard.empty()) << "a press that changed nothing";
    Press(10, 10, {{20, 16}});
    test_callbacks::StopHost();
    ASSERT_NE(AnchorAt(item, At(20, 16)), -1);
    EXPECT_EQ(heard, std::vector<ItemRecord*>{item});
}

// A picture box whose picture is seen through a clipping path: a point of
// the path held for the hold delay and dragged shows the picture inside the
// moving path, where the box's drawing puts it, whatever the picture's
// offset, scale and angle in the box and the box's own angle.
class LivePictureTest : public PathEditTest {
protected:
    void SetUp() override {
        PathEditTest::SetUp();
        if (HasFatalFailure()) return;
        prefs->dragDelay = 0;  // held long enough at once
        CurrentDocument->settings.editFlags =
            static_cast<std::uint16_t>((CurrentDocument->settings.editFlags & ~0x0020) | 0x0080);
    }
    // A gradient, so that a picture drawn a pixel or two away from its place
    // differs little and one drawn further away plainly.
    static std::uint32_t Gradient(int x, int y) {
        return (std::uint32_t(x * 2) << 16) | (std::uint32_t(y * 3) << 8) | 0x40u;
    }
    PictureBoxRecord* BoxWithGradient(FixedRect rect, int width, int height) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, rect));
        const int rowBytes = (width * 3 + 3) / 4 * 4;
        std::vector<std::uint8_t> dib(40 + std::size_t(rowBytes * height), 0);
        const std::int32_t fields[] = {40, width, height};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = Gradient(x, y);
                std::uint8_t* px = dib.data() + 40 + (height - 1 - y) * rowBytes + x * 3;
                px[0] = std::uint8_t(c), px[1] = std::uint8_t(c >> 8), px[2] = std::uint8_t(c >> 16);
            }
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/gradient.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        return box;
    }
    // What the screen shows of the box: white, and the picture as the box's
    // drawing puts it, seen through its clipping path.
    void DrawThroughClip(PictureBoxRecord* box) {
        surface->Fill(0xFFFFFF);
        sys::DrawObject region = CreatePathRegion(box->clippingPath, GetPictureTransform(box), true);
        ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
        ASSERT_TRUE(region);
        ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
        sys::CombineRegions(region, region, inside.handle, sys::kCombineAnd);
        DisposeShapeRegion(&inside);
        sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(saved);
        SetClipRegion(region);
        DrawPictureBoxContent(box, 0, false);
        SetClipRegion(saved);
        sys::DeleteDrawingObject(saved);
        sys::DeleteDrawingObject(region);
    }
    // The screen point of a point in the picture's coordinates.
    std::pair<int, int> OnScreen(PictureBoxRecord* box, FixedPoint p) const {
        const FixedPoint page = TransformPoint(p.v, p.h, GetPictureTransform(box));
        return {FixedRoundToInt(page.h - pageLeft), FixedRoundToInt(page.v - pageTop)};
    }
    static int Difference(std::uint32_t a, std::uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return most;
    }
};

TEST_F(LivePictureTest, ThePictureShowsInsideTheDraggedClippingPathWhereTheBoxDrawsIt) {
    struct Case {
        const char* name;
        double offsetH, offsetV, scale, pictureAngle, boxAngle;
    } cases[] = {
        {"upright", 0, 0, 1.0, 0, 0},
        {"offset and scaled", 12, 9, 0.75, 0, 0},
        {"turned picture", 6, 4, 1.0, -15, 0},
        {"turned box", 10, 6, 1.0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BoxWithGradient(OnPage(20, 20, 140, 120), 120, 100);
        SetPictureField(box, picture_fields::kOffsetH, Pt(c.offsetH));
        SetPictureField(box, picture_fields::kOffsetV, Pt(c.offsetV));
        SetPictureField(box, picture_fields::kScaleH, Pt(c.scale));
        SetPictureField(box, picture_fields::kScaleV, Pt(c.scale));
        SetPictureField(box, picture_fields::kAngle, Pt(c.pictureAngle));
        box->angle = Pt(c.boxAngle);
        box->clippingType = 5;
        box->clippingPath = NewRectPath(FixedRect{Pt(10), Pt(10), Pt(50), Pt(60)});
        InvalidateItemCaches(box, 0x81FF);
        InvalidatePictureCaches(box, kPictureChangeOffset | kPictureChangeScale | kPictureChangeGeometry);
        SelectItem(box);
        const std::vector<FixedPoint> corners = AnchorsOf(box->clippingPath);
        const auto corner = std::find(corners.begin(), corners.end(), FixedPoint{Pt(50), Pt(60)});
        ASSERT_NE(corner, corners.end());

        DrawThroughClip(box);
        const std::vector<std::uint32_t> before = Pixels();
        const auto [h, v] = OnScreen(box, *corner);
        // Out past the box's right edge and back in, down, so that the path
        // takes in an area, gives part of it up again and ends lower; the
        // press finds the point through the selection by the mouse.
        repaintAfterPress = false;
        Press(h, v, {{h + 30, v + 10}, {h + 45, v + 20}, {h + 12, v + 32}});
        ASSERT_EQ(CurrentTrackRecord().item, kNoItem);
        const std::vector<std::uint32_t> live = Pixels();
        // The point went where the mouse left it on the page.
        const auto [movedH, movedV] = OnScreen(box, AnchorsOf(box->clippingPath)[std::size_t(corner - corners.begin())]);
        EXPECT_NEAR(movedH, h + 12, 1);
        EXPECT_NEAR(movedV, v + 32, 1);
        EXPECT_TRUE(box->clipOptions & 0x01) << "edited by hand";

        DrawThroughClip(box);
        const std::vector<std::uint32_t> after = Pixels();
        int changed = 0, wrong = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (Difference(after[i], before[i]) > 12) ++changed;
            if (Difference(after[i], live[i]) > 12) ++wrong;
        }
        EXPECT_GT(changed, 400) << "the drag took an area in";
        EXPECT_LT(wrong, changed / 50) << "the drag showed the picture where the box draws it";
        // The before, during and after screens side by side, for a person to look at.
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < 200; ++y)
            for (const auto* screen : {&before, &live, &after})
                for (int x = 0; x < 200; ++x) {
                    const std::uint32_t p = (*screen)[std::size_t(y) * 200 + std::size_t(x)];
                    rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
                }
        sys::WritePngRgb(std::string(VENNAR_TEST_OUTPUT_DIR) + "/live_picture_" + std::to_string(&c - cases) + ".png",
                    rgb.data(), 600, 200);
        SelectItem(nullptr);
        DisposeItem(box, 0);
        Repaint();
    }
}

// A picture the box colourises shows in its picture colour while its
// clipping path is dragged, not in its own colours.
TEST_F(LivePictureTest, AColourisedPictureShowsInItsPictureColourDuringTheDrag) {
    DisposeColorModelRegistry();
    ASSERT_EQ(InitColorModelRegistry(), 1);
    ASSERT_EQ(InitColorContextStack(), 0);
    const Handle savedList = CurrentDocument->colorList;
    CurrentDocument->colorList = BuildDefaultColorList();
    struct Restore {
        Handle saved;
        ~Restore() {
            DisposeColorList(CurrentDocument->colorList);
            CurrentDocument->colorList = saved;
            DisposeColorContextStack();
            DisposeColorModelRegistry();
        }
    } restore{savedList};
    SetDrawingColor(0, kColorBlue, kFixedOne);
    const RGBColor fore = CurrentPort()->foreColor;
    ResetDrawingColor(0);
    const std::uint32_t blue = (std::uint32_t(fore.red >> 8) << 16) | (std::uint32_t(fore.green >> 8) << 8) | (fore.blue >> 8);

    PictureBoxRecord* box = BoxWithGradient(OnPage(20, 20, 140, 120), 120, 100);
    box->pictureContentType = 2;
    // The class as placed, not as the data would give it.
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    GetPictureColorClass(box);
    box->pictureFlags |= kPictureColorizeGrey;
    SetPictureColor(box, kColorBlue);
    box->clippingType = 5;
    box->clippingPath = NewRectPath(FixedRect{Pt(10), Pt(10), Pt(50), Pt(60)});
    InvalidateItemCaches(box, 0x81FF);
    SelectItem(box);
    const std::vector<FixedPoint> corners = AnchorsOf(box->clippingPath);
    const auto corner = std::find(corners.begin(), corners.end(), FixedPoint{Pt(50), Pt(60)});
    ASSERT_NE(corner, corners.end());
    DrawThroughClip(box);
    const std::vector<std::uint32_t> before = Pixels();
    const auto [h, v] = OnScreen(box, *corner);
    repaintAfterPress = false;
    Press(h, v, {{h + 20, v + 10}, {h + 30, v + 30}});
    const std::vector<std::uint32_t> live = Pixels();
    int inColour = 0, other = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (live[i] == before[i]) continue;  // what the drag left alone
        if (live[i] == blue) ++inColour;
        else if (live[i] != 0xFFFFFF) ++other;
    }
    EXPECT_GT(inColour, 100) << "the area taken in shows the picture colour";
    EXPECT_EQ(other, 0) << "and nothing of the picture's own colours";
    SelectItem(nullptr);
    DisposeItem(box, 0);
    Repaint();
}

// A path edited by hand is the one a purge keeps: the copy on disk the path
// had before the edit is not what comes back once memory runs short.
TEST_F(LivePictureTest, AnEditedPathComesBackFromAPurgeAsEdited) {
    for (const std::uint8_t kind : {kTrackHitClipping, kTrackHitRunaround}) {
        SCOPED_TRACE(int(kind));
        PictureBoxRecord* box = BoxWithGradient(OnPage(20, 20, 140, 120), 120, 100);
        box->clippingType = 5;
        box->clippingPath = NewRectPath(FixedRect{Pt(10), Pt(10), Pt(50), Pt(60)});
        box->runaroundType = 5;
        box->runaroundPath = NewRectPath(FixedRect{Pt(5), Pt(5), Pt(55), Pt(65)});
        InvalidateItemCaches(box, 0x81FF);
        const ItemDataKind data = kind == kTrackHitClipping ? kItemClippingPath : kItemRunaroundPath;
        Handle& path = kind == kTrackHitClipping ? box->clippingPath : box->runaroundPath;
        CurrentDocument->settings.editFlags = static_cast<std::uint16_t>(
            (CurrentDocument->settings.editFlags & ~0x00F0) | (kind == kTrackHitClipping ? 0x0080 : 0x0040));
        SelectItem(box);
        // Purged once: only the copy on disk is left.
        ASSERT_EQ(PurgeItemData(box, data), 0);
        ASSERT_NE(kind == kTrackHitClipping ? box->clippingReference : box->runaroundReference, 0);
        DisposeHandleAndClear(&path);
        const FixedPoint corner = kind == kTrackHitClipping ? FixedPoint{Pt(50), Pt(60)} : FixedPoint{Pt(55), Pt(65)};
        ASSERT_EQ(ReloadItemData(box, data), path);
        const std::vector<FixedPoint> before = AnchorsOf(path);
        const auto at = std::find(before.begin(), before.end(), corner);
        ASSERT_NE(at, before.end());
        HandleHitRecord hit{};
        InitHandleHitRecord(&hit, box, 0, std::int16_t(at - before.begin()), 2, kind);
        hit.distance = 0;
        const auto [h, v] = OnScreen(box, corner);
        PressOnAnchor(hit, h, v, {{h + 10, v + 6}, {h + 20, v + 12}});
        const std::vector<FixedPoint> edited = AnchorsOf(path);
        ASSERT_NE(edited, before);
        // Purged again and read back.
        ASSERT_EQ(PurgeItemData(box, data), 0);
        DisposeHandleAndClear(&path);
        ASSERT_NE(ReloadItemData(box, data), kNoHandle);
        EXPECT_EQ(AnchorsOf(path), edited);
        SelectItem(nullptr);
        DisposeItem(box, 0);
        Repaint();
    }
}

// Text behind a picture whose runaround follows its clipping path wraps
// round the path as edited once the button is up, as text composed afresh
// round it does.
TEST_F(LivePictureTest, TextRunningRoundTheClippingPathFollowsItsEdit) {
    InstallPictureDisplay();  // the runarounds a picture gives
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 10, 180, 180));
    ASSERT_NE(text, nullptr);
    // Typed in 12 pt Liberation Sans.
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t font = FontNumberOfName("Liberation Sans");
    ASSERT_GT(font, 0) << "Liberation Sans is not installed";
    DerefStory(text->content)->insertionChar.font = font;
    DerefStory(text->content)->insertionChar.size = Pt(12);
    DerefStory(text->content)->insertionChar.scale = kFixedOne;
    SelectItem(text);
    CurrentTool = kToolContent;
    CurrentTextBox = text;
    for (int i = 0; i < 90; i++)
        for (const char ch : std::string("word ")) {
            QueueEventRecord key{};
            key.message = kMessageChar;
            key.wParam = static_cast<std::uint8_t>(ch);
            GetItemKeyHandlers().textKey(key);
        }
    CurrentTool = kToolItem;
    SelectItem(nullptr);
    CurrentTextBox = nullptr;
    PictureBoxRecord* box = BoxWithGradient(OnPage(60, 60, 80, 80), 120, 100);
    box->runaroundType = 7;  // Same As Clipping
    box->clippingType = 5;
    box->clippingPath = NewRectPath(FixedRect{Pt(0), Pt(0), Pt(30), Pt(30)});
    // A runaround path kept from the clipping path as it was, also on disk.
    box->runaroundPath = NewRectPath(FixedRect{Pt(0), Pt(0), Pt(30), Pt(30)});
    ASSERT_EQ(PurgeItemData(box, kItemRunaroundPath), 0);
    InvalidateItemCaches(box, 0x81FF);
    struct Line {
        std::int32_t start;
        Fixed left, right;
        bool operator==(const Line&) const = default;
    };
    auto compose = [&](bool afresh) {
        if (afresh) {
            FreeRunaroundCache(box);
            text->wrapAreaFlags[kWrapAreaComputed] = 0;
            MarkTextForRecompose(text, 1);
        }
        ReflowChangedText(0);
        std::vector<Line> lines;
        const LineRecord* records = GetBoxLines(text);
        for (std::int32_t i = 0; records && i < text->lineCount; i++)
            lines.push_back({records[i].start, records[i].left, records[i].right});
        return lines;
    };
    const std::vector<Line> before = compose(true);
    ASSERT_GT(before.size(), 5u);
    SelectItem(box);
    const std::vector<FixedPoint> corners = AnchorsOf(box->clippingPath);
    const auto corner = std::find(corners.begin(), corners.end(), FixedPoint{Pt(30), Pt(30)});
    ASSERT_NE(corner, corners.end());
    HandleHitRecord hit{};
    InitHandleHitRecord(&hit, box, 0, std::int16_t(corner - corners.begin()), 2, kTrackHitClipping);
    hit.distance = 0;
    const auto [h, v] = OnScreen(box, *corner);
    PressOnAnchor(hit, h, v, {{h + 20, v + 20}, {h + 40, v + 40}});
    ASSERT_NE(AnchorsOf(box->clippingPath), corners);
    // The old copy went; the one the text wrap takes again is of the edited path.
    if (box->runaroundPath != kNoHandle)
        EXPECT_EQ(AnchorsOf(box->runaroundPath), AnchorsOf(box->clippingPath)) << "made again from the edited clipping path";
    EXPECT_EQ(box->runaroundReference, 0);
    const std::vector<Line> edited = compose(false);
    EXPECT_NE(edited, before) << "the text wraps round the edited path";
    EXPECT_EQ(edited, compose(true));
    SelectItem(nullptr);
    DisposeItem(box, 0);
    Repaint();
    DisposeComposerBuffer();
    ResetCurrentFormats();
    FreeFontTable();
    ForgetFaceMetrics();
}

// The runarounds of a group's picture boxes are made again; a path only on
// disk keeps its copy there, and other members keep their runarounds.
TEST_F(LivePictureTest, APicturesRunaroundsAreDroppedWithTheCopiesTheyNoLongerNeed) {
    PictureBoxRecord* held = BoxWithGradient(OnPage(10, 10, 40, 40), 20, 20);
    PictureBoxRecord* purged = BoxWithGradient(OnPage(60, 10, 40, 40), 20, 20);
    ItemRecord* plain = AddBox(spread, kItemPlain, OnPage(110, 10, 40, 40));
    plain->runaroundType = 1;
    for (PictureBoxRecord* box : {held, purged}) {
        box->runaroundType = 3;
        box->runaroundPath = NewRectPath(FixedRect{Pt(0), Pt(0), Pt(10), Pt(10)});
        ASSERT_EQ(PurgeItemData(box, kItemRunaroundPath), 0);
        ASSERT_NE(box->runaroundReference, 0);
    }
    DisposeHandleAndClear(&purged->runaroundPath);
    GroupRecord* group = NewGroupItem(spread);
    ASSERT_NE(group, nullptr);
    for (ItemRecord* member : {static_cast<ItemRecord*>(held), static_cast<ItemRecord*>(purged), plain})
        ASSERT_TRUE(AddItemToGroup(member, false));
    for (ItemRecord* member : {static_cast<ItemRecord*>(held), static_cast<ItemRecord*>(purged), plain}) {
        HandleCachesOf(member)->runaroundPath = NewRectPath(member->geometry.box);  // as made for the text
        ASSERT_TRUE(HasCachedRunaround(member));
    }
    InvalidatePictureRunarounds(group);
    EXPECT_FALSE(HasCachedRunaround(held));
    EXPECT_FALSE(HasCachedRunaround(purged));
    EXPECT_TRUE(HasCachedRunaround(plain)) << "not a picture box";
    EXPECT_EQ(held->runaroundReference, 0) << "the path in memory is the one a purge writes";
    EXPECT_NE(held->runaroundPath, kNoHandle);
    EXPECT_NE(purged->runaroundReference, 0) << "the only copy of a purged path";
    EXPECT_NE(ReloadItemData(purged, kItemRunaroundPath), kNoHandle);
    DissolveGroup(group);
    SetCurrentItem(nullptr);
}

// A box that shows its picture only inside its shape shows it inside the
// shape a dragged anchor makes, with the picture kept where it stood.
TEST_F(LivePictureTest, ThePictureShowsInsideTheShapeOfABoxThatClipsIt) {
    CurrentDocument->settings.editFlags =
        static_cast<std::uint16_t>((CurrentDocument->settings.editFlags & ~0x00F0) | 0x0020);
    const FixedRect rect = OnPage(30, 30, 60, 50);
    PictureBoxRecord* box = BoxWithGradient(rect, 120, 100);
    box->shape = kShapePathBox;
    box->geometry.path = NewRectPath(rect);
    box->clippingType = 1;  // the box's shape
    SetPictureField(box, picture_fields::kOffsetH, Pt(-10));
    SetPictureField(box, picture_fields::kOffsetV, Pt(-8));
    InvalidateItemCaches(box, 0x81FF);
    InvalidatePictureCaches(box, kPictureChangeOffset);
    SelectItem(box);
    auto draw = [&] {
        surface->Fill(0xFFFFFF);
        DrawPictureBoxContent(box, 0, false);
        return Pixels();
    };
    const std::vector<std::uint32_t> before = draw();
    const std::int16_t corner = AnchorAt(box, At(90, 80));
    ASSERT_GE(corner, 0);
    HandleHitRecord hit{};
    InitHandleHitRecord(&hit, box, 0, corner, 2, kTrackHitOwnPath);
    hit.distance = 0;
    // Out to the right and down, then back over the box.
    PressOnAnchor(hit, 90, 80, {{130, 100}, {150, 120}, {110, 60}});
    const std::vector<std::uint32_t> live = Pixels();
    ASSERT_NE(AnchorAt(box, At(110, 60)), -1);
    const std::vector<std::uint32_t> after = draw();
    int changed = 0, wrong = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (Difference(after[i], before[i]) > 12) ++changed;
        if (Difference(after[i], live[i]) > 12) ++wrong;
    }
    EXPECT_GT(changed, 300);
    EXPECT_LT(wrong, changed / 50);
    SelectItem(nullptr);
    DisposeItem(box, 0);
    Repaint();
}

}  // namespace
