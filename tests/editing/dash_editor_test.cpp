// The ruler of the Edit Dash and Edit Stripe dialogs as a model: markers
// from a style and back, presses that add one marker and then pairs, the
// Alt-press that clears, markers dragged off with their partners, the
// segment limit, and OK's name checks.
#include "editing/dash_editor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/program_resources.h"

namespace {

constexpr Fixed Share(double v) { return static_cast<Fixed>(v * 65536.0 + 0.5); }

DashEditState FreshDash() {
    DashStyleRecord r{};
    r.kind = kDashKind;
    r.proportional = 1;
    r.patternLength = 5 * 65536;
    DashEditState s;
    LoadRulerFromStyle(&s, r);
    return s;
}

TEST(DashRuler, AStyleLoadsWithAMarkerAtEachBoundaryAndComesBack) {
    DashStyleRecord dotted{};
    dotted.count = 2;
    dotted.segments[0] = 0x999A;
    dotted.segments[1] = 0x6666;
    dotted.proportional = 1;
    dotted.patternLength = 5 * 65536;
    DashEditState s;
    LoadRulerFromStyle(&s, dotted);
    ASSERT_EQ(s.markers.size(), 2u);
    EXPECT_EQ(s.markers[0].position, 0x999A);
    EXPECT_EQ(s.markers[1].position, 0x10000) << "a loaded style ends at 100 %";
    RulerToSegments(&s);
    EXPECT_EQ(s.record.count, 2);
    EXPECT_EQ(s.record.segments[0], 0x999A);
    EXPECT_EQ(s.record.segments[1], 0x6666);

    // An absolute dash: markers as shares of its length, segments in points.
    DashStyleRecord absolute{};
    absolute.count = 2;
    absolute.segments[0] = 3 * 65536;
    absolute.segments[1] = 1 * 65536;
    absolute.patternLength = 4 * 65536;
    LoadRulerFromStyle(&s, absolute);
    EXPECT_EQ(s.markers[0].position, Share(0.75));
    RulerToSegments(&s);
    EXPECT_EQ(s.record.segments[0], 3 * 65536);
    EXPECT_EQ(s.record.segments[1], 65536);
}

TEST(DashRuler, TheFirstPressAddsOneMarkerAndLaterPressesPairs) {
    DashEditState s = FreshDash();
    EXPECT_EQ(CountRulerSegments(s), 1) << "a fresh dash is solid";
    const std::int32_t first = InsertRulerMarker(&s, Share(0.5));
    EXPECT_EQ(first, 0);
    ASSERT_EQ(s.markers.size(), 1u);
    ReleaseRulerMarkers(&s);
    EXPECT_EQ(s.record.count, 2) << "two parts";
    std::int32_t dragged = InsertRulerMarker(&s, Share(0.25));
    ASSERT_EQ(s.markers.size(), 3u);
    EXPECT_EQ(dragged, 1);
    dragged = DragRulerMarker(&s, dragged, Share(0.3), true);
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.record.count, 4);
    EXPECT_EQ(s.record.segments[0], Share(0.25));
    EXPECT_NEAR(s.record.segments[1], Share(0.05), 1) << "a new part opens between the pair";

    ClearRulerMarkers(&s);
    EXPECT_TRUE(s.markers.empty());
    EXPECT_EQ(s.record.count, 0) << "Alt-press: solid";
}

TEST(DashRuler, AMarkerDraggedOffTakesItsPartner) {
    DashEditState s = FreshDash();
    for (double p : {0.2, 0.4, 0.6, 0.8}) {
        s.markers.push_back({true, Share(p)});
    }
    EXPECT_EQ(MarkerPartner(s, 0), -1);
    EXPECT_EQ(MarkerPartner(s, 1), 2);
    EXPECT_EQ(MarkerPartner(s, 2), 1);
    DragRulerMarker(&s, 2, 0, false);
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.markers.size(), 2u);
    EXPECT_EQ(s.markers[0].position, Share(0.2));
    EXPECT_EQ(s.markers[1].position, Share(0.8));
    // Marker 0 has no partner: it goes alone.
    DragRulerMarker(&s, 0, 0, false);
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.markers.size(), 1u);
    EXPECT_EQ(s.markers[0].position, Share(0.8));
}

// Stripes hold 41 segments: 41 markers short of the end would make 42.
TEST(DashRuler, TheLimitIsOnSegments) {
    DashEditState s;
    DashStyleRecord stripe{};
    stripe.kind = kStripeKind;
    LoadRulerFromStyle(&s, stripe);
    for (int i = 0; i < 40; ++i) s.markers.push_back({true, Share(0.01 * (i + 1))});
    EXPECT_EQ(CountRulerSegments(s), 41);
    EXPECT_EQ(InsertRulerMarker(&s, Share(0.9)), -1);
    EXPECT_EQ(s.markers.size(), 40u) << "nothing added";
    RulerToSegments(&s);
    EXPECT_TRUE(IsDashStyleValid(s.record));

    DashEditState dash = FreshDash();
    for (int i = 0; i < 9; ++i) dash.markers.push_back({true, Share(0.05 * (i + 1))});
    EXPECT_EQ(InsertRulerMarker(&dash, Share(0.9)), -1) << "a pair would make 12 segments";
    dash.markers.push_back({true, Share(0.7)});
    RulerToSegments(&dash);
    EXPECT_EQ(dash.record.count, 11);
}

// A press on an ink part in the band area drags the whole part between the
// boundaries round it; the first part gets two markers at the start, the
// last one a marker at the end; dragged off, both its boundaries go.
TEST(DashRuler, AnInkPartIsDraggedWhole) {
    DashEditState s = FreshDash();
    for (double p : {0.2, 0.4, 0.6}) s.markers.push_back({true, Share(p)});  // ink 0-20, 40-60; gaps 20-40, 60-100
    EXPECT_EQ(InkSegmentAt(s, Share(0.5)), 2);
    EXPECT_EQ(InkSegmentAt(s, Share(0.3)), -1) << "a gap";
    EXPECT_EQ(InkSegmentAt(s, Share(0.1)), 0);
    EXPECT_EQ(InkSegmentAt(s, Share(0.9)), -1);

    // The middle part moves right by 10 %, and no further than the end.
    EXPECT_EQ(StartSegmentDrag(&s, 2, Share(0.5)), 2);
    DragRulerSegment(&s, Share(0.6), true);
    EXPECT_NEAR(s.markers[1].position, Share(0.5), 1);
    EXPECT_NEAR(s.markers[2].position, Share(0.7), 1);
    DragRulerSegment(&s, Share(1.0), true);
    EXPECT_EQ(s.markers[2].position, Share(1.0)) << "held at the end";
    EXPECT_NEAR(s.markers[1].position, Share(0.8), 1) << "its width kept";
    DragRulerSegment(&s, Share(0.0), true);
    EXPECT_NEAR(s.markers[1].position, Share(0.2), 1) << "held at the boundary before it";
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.record.count, 4);
    EXPECT_NEAR(s.record.segments[1], 0, 1) << "the gap before it closed";

    // The first part: two markers at the start make its left boundary.
    s = FreshDash();
    s.markers.push_back({true, Share(0.5)});  // ink 0-50, gap 50-100
    EXPECT_EQ(StartSegmentDrag(&s, 0, Share(0.25)), 2);
    ASSERT_EQ(s.markers.size(), 3u);
    DragRulerSegment(&s, Share(0.35), true);
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.record.count, 4);
    EXPECT_EQ(s.record.segments[0], 0) << "a zero ink part at the start";
    EXPECT_EQ(s.record.segments[1], Share(0.1)) << "a gap opens in front";
    EXPECT_EQ(s.record.segments[2], Share(0.5));

    // The last part of a style with an even marker count: a marker at the end.
    s = FreshDash();
    for (double p : {0.3, 0.6}) s.markers.push_back({true, Share(p)});  // ink 60-100 is last
    EXPECT_EQ(InkSegmentAt(s, Share(0.8)), 2);
    EXPECT_EQ(StartSegmentDrag(&s, 2, Share(0.8)), 2);
    ASSERT_EQ(s.markers.size(), 3u);
    EXPECT_EQ(s.markers[2].position, Share(1.0));
    DragRulerSegment(&s, Share(0.7), false);
    ReleaseRulerMarkers(&s);
    ASSERT_EQ(s.markers.size(), 1u) << "dragged off: both boundaries go";
    EXPECT_EQ(s.markers[0].position, Share(0.3));

    // No room for the markers a first part needs.
    DashEditState full = FreshDash();
    for (int i = 0; i < 10; ++i) full.markers.push_back({true, Share(0.05 * (i + 1))});
    const auto before = full.markers.size();
    EXPECT_EQ(StartSegmentDrag(&full, 0, Share(0.01)), -1);
    EXPECT_EQ(full.markers.size(), before);
}

TEST(DashEditorOk, NamesAreCheckedAgainstTheList) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    Handle list = test_resources::DefaultDashStyles();
    ASSERT_NE(list, kNoHandle);
    DashEditState s;
    DashStyleRecord dotted{};
    ASSERT_TRUE(GetDashStyle(1, &dotted, list));
    LoadRulerFromStyle(&s, dotted);
    DashStyleRecord out{};
    EXPECT_EQ(AcceptEditedDashStyle(s, "", "Dotted", list, &out), kMessageNoStyleName);
    EXPECT_EQ(AcceptEditedDashStyle(s, "DOTTED 2", "Dotted", list, &out), kMessageStyleNameTaken);
    ASSERT_EQ(AcceptEditedDashStyle(s, "DOTTED", "Dotted", list, &out), 0);
    EXPECT_STREQ(out.name, "Dotted") << "a change of case alone is not kept";
    EXPECT_EQ(out.added, 0);
    ASSERT_EQ(AcceptEditedDashStyle(s, "Dotty", "Dotted", list, &out), 0);
    EXPECT_STREQ(out.name, "Dotty");
    EXPECT_EQ(out.added, 1);

    // A stripe comes back proportional with no pattern length.
    DashStyleRecord triple{};
    ASSERT_TRUE(GetDashStyle(10, &triple, list));
    LoadRulerFromStyle(&s, triple);
    RulerToSegments(&s);
    ASSERT_EQ(AcceptEditedDashStyle(s, "Triple", "Triple", list, &out), 0);
    EXPECT_EQ(out.proportional, 1);
    EXPECT_EQ(out.patternLength, 0);
    EXPECT_EQ(out.count, 5);

    // Styles not yet saved share the mark 0xFFFF: a second one may not take
    // an unsaved style's name, while the unsaved style itself keeps its own.
    DashStyleRecord fresh = dotted;
    fresh.id = 0xFFFF;
    std::strcpy(fresh.name, "Fresh");
    ASSERT_GE(InsertDashStyleSorted(list, fresh, 0xFFFF, CountDashStyles(list), 1), 0);
    DashStyleRecord copy = fresh;
    std::strcpy(copy.name, "Copy of Fresh");
    LoadRulerFromStyle(&s, copy);
    EXPECT_EQ(AcceptEditedDashStyle(s, "FRESH", "Copy of Fresh", list, &out), kMessageStyleNameTaken);
    LoadRulerFromStyle(&s, fresh);
    EXPECT_EQ(AcceptEditedDashStyle(s, "fresh", "Fresh", list, &out), 0);
    FreeHandle(list);
}

}  // namespace
