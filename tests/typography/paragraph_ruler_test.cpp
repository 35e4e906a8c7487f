// What a press, a drag and a release on the paragraph dialogs' tab ruler do
// to the working record: stops picked up within 4 points, indent markers
// within 5 (the first-line one under the alternate pick), new stops set by a
// click, stops dragged off the ruler gone, markers stored as indents.
#include <gtest/gtest.h>

#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "typography/paragraph_panes.h"

namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }
constexpr Fixed kMixed = static_cast<Fixed>(0x80000000);

struct Ruler {
    ParaDialogWork work{};
    RulerPendingTab pending{};
    RulerSetting setting{Pt(300), 0x10000, false, false};
    Ruler() {
        work.record.paragraph.leftIndent = Pt(20);
        work.record.paragraph.firstIndent = Pt(10);
        work.record.paragraph.rightIndent = Pt(30);
        SetTabStop(&work, 0, 0x20, '.', Pt(72));
        SetTabStop(&work, 2, '.', '.', Pt(144));
    }
    ~Ruler() { DisposeHandleAndClear(&work.record.tabs); }
    std::string Stops() const {
        std::string text;
        const TabStop* stops = work.record.tabs ? DerefHandleAs<TabStop>(work.record.tabs) : nullptr;
        for (int i = 0; i < work.record.tabCount; i++) {
            const TabStop s = stops[i];
            text += std::to_string(s.kind) + "@" + std::to_string(s.position >> 16) + " ";
        }
        return text;
    }
    bool Press(Fixed at) { return PickFromRuler(&work, &pending, &at, setting); }
    // Press, move to, let go: whether the record changed.
    bool DragTo(Fixed from, Fixed to) {
        if (!Press(from)) return false;
        DragOnRuler(&pending, to, setting);
        return DropOnRuler(&work, &pending, setting);
    }
};

TEST(ParagraphRuler, PressesPickTheNearestThingWithinItsTolerance) {
    struct Case {
        const char* what;
        Fixed at;
        bool styleMode, alternate;
        std::uint8_t kind;  // what is held
        Fixed position;
        const char* stopsLeft;
    } cases[] = {
        {"a stop 4 points off", Pt(76), false, false, 0, Pt(72), "2@144 "},
        {"a right stop 2 points off", Pt(146), false, false, 2, Pt(144), "0@72 "},
        {"the left indent marker 5 points off", Pt(15), false, false, kRulerLeftIndent, Pt(20), "0@72 2@144 "},
        {"the first-line marker at left + first", Pt(33), false, false, kRulerFirstLine, Pt(30), "0@72 2@144 "},
        {"the right marker at the largest minus the right indent", Pt(268), false, false, kRulerRightIndent, Pt(270),
         "0@72 2@144 "},
        {"nothing near: a new left stop at the click", Pt(100), false, false, 0, Pt(100), "0@72 2@144 "},
        {"5 points past a stop is empty ruler", Pt(77), false, false, 0, Pt(77), "0@72 2@144 "},
        {"a style sheet's markers are not picked up", Pt(20), true, false, 0, Pt(20), "0@72 2@144 "},
    };
    for (const Case& c : cases) {
        Ruler r;
        r.setting.styleMode = c.styleMode;
        r.setting.alternate = c.alternate;
        ASSERT_TRUE(r.Press(c.at)) << c.what;
        EXPECT_TRUE(r.pending.held) << c.what;
        EXPECT_EQ(r.pending.kind, c.kind) << c.what;
        EXPECT_EQ(r.pending.position, c.position) << c.what;
        EXPECT_EQ(r.Stops(), c.stopsLeft) << c.what << ": a stop picked leaves the list while it is held";
    }
}

TEST(ParagraphRuler, TheAlternatePickTakesTheFirstLineMarkerWhenBothLieTogether) {
    Ruler r;
    r.work.record.paragraph.firstIndent = Pt(3);  // within 5 points of the left marker
    ASSERT_TRUE(r.Press(Pt(20)));
    EXPECT_EQ(r.pending.kind, kRulerLeftIndent) << "without the alternate flag";
    r.pending = {};
    r.setting.alternate = true;
    ASSERT_TRUE(r.Press(Pt(20)));
    EXPECT_EQ(r.pending.kind, kRulerFirstLine);
    EXPECT_EQ(r.pending.position, Pt(23));
    // Apart, the alternate flag changes nothing.
    Ruler apart;
    apart.setting.alternate = true;
    ASSERT_TRUE(apart.Press(Pt(20)));
    EXPECT_EQ(apart.pending.kind, kRulerLeftIndent);
}

TEST(ParagraphRuler, ViewScaleNarrowsTheTolerance) {
    Ruler r;
    r.setting.scale = 0x20000;  // two pixels a point: 2 points for stops
    ASSERT_TRUE(r.Press(Pt(75)));
    EXPECT_EQ(r.pending.fromList, false) << "3 points from the stop at 72 is empty ruler at 2x";
    EXPECT_EQ(RulerPixelsToPoints(150, 0x20000), Pt(75));
    EXPECT_EQ(RulerPixelsToPoints(75, 0x10000), Pt(75));
}

TEST(ParagraphRuler, DraggedStopsMoveReplaceOrGoOffTheRuler) {
    {
        Ruler r;  // the drag offset is kept: picked 2 points right of the stop
        EXPECT_TRUE(r.DragTo(Pt(74), Pt(92)));
        EXPECT_EQ(r.Stops(), "0@90 2@144 ");
        EXPECT_TRUE(r.pending.picked) << "the kind buttons now change that stop";
    }
    {
        Ruler r;  // put back where it was: no change to report
        EXPECT_FALSE(r.DragTo(Pt(74), Pt(74)));
        EXPECT_EQ(r.Stops(), "0@72 2@144 ");
    }
    {
        Ruler r;  // dropped on another stop: that stop takes the dragged one's kind
        EXPECT_TRUE(r.DragTo(Pt(72), Pt(144) + 0x8000));
        EXPECT_EQ(r.Stops(), "0@144 ");
    }
    for (Fixed off : {Pt(-1), Pt(301)}) {
        Ruler r;  // below 0 or past the range: shown as no position, gone on release
        ASSERT_TRUE(r.Press(Pt(72)));
        EXPECT_FALSE(DragOnRuler(&r.pending, off, r.setting));
        EXPECT_TRUE(DropOnRuler(&r.work, &r.pending, r.setting)) << "a removal is a change";
        EXPECT_EQ(r.Stops(), "2@144 ");
        EXPECT_FALSE(r.pending.held);
    }
    {
        Ruler r;  // a click on empty ruler sets a stop of the pending kind
        r.pending.kind = r.pending.tabKind = 3;
        r.pending.alignOn = 2;
        EXPECT_TRUE(r.DragTo(Pt(200), Pt(200)));
        EXPECT_EQ(r.Stops(), "0@72 2@144 3@200 ");
        EXPECT_EQ(DerefHandleAs<TabStop>(r.work.record.tabs)[2].alignOn, 2);
        // ...and a new one dragged off before release leaves the list as it was.
        ASSERT_TRUE(r.Press(Pt(250)));
        DragOnRuler(&r.pending, Pt(-20), r.setting);
        EXPECT_FALSE(DropOnRuler(&r.work, &r.pending, r.setting));
        EXPECT_EQ(r.Stops(), "0@72 2@144 3@200 ");
    }
}

TEST(ParagraphRuler, MarkersDroppedBecomeIndents) {
    {
        Ruler r;  // the first line is relative: it stays 10 points right of the left indent
        EXPECT_TRUE(r.DragTo(Pt(20), Pt(50)));
        EXPECT_EQ(r.work.record.paragraph.leftIndent, Pt(50));
        EXPECT_EQ(r.work.record.paragraph.firstIndent, Pt(10));
        EXPECT_EQ(r.pending.kind, 0) << "the kind buttons' kind comes back";
    }
    {
        Ruler r;  // first line = position minus the left indent, negative too
        EXPECT_TRUE(r.DragTo(Pt(30), Pt(5)));
        EXPECT_EQ(r.work.record.paragraph.firstIndent, Pt(-15));
    }
    {
        Ruler r;  // right indent = largest minus position; kept within the range
        ASSERT_TRUE(r.Press(Pt(270)));
        EXPECT_TRUE(DragOnRuler(&r.pending, Pt(400), r.setting));
        EXPECT_EQ(r.pending.position, Pt(300));
        EXPECT_TRUE(DropOnRuler(&r.work, &r.pending, r.setting));
        EXPECT_EQ(r.work.record.paragraph.rightIndent, 0);
    }
    {
        Ruler r;  // mixed indents sit at 0; a mixed first line becomes 0 with the left indent set
        r.work.record.paragraph.leftIndent = kMixed;
        r.work.record.paragraph.firstIndent = kMixed;
        ASSERT_TRUE(r.Press(Pt(2)));
        EXPECT_EQ(r.pending.kind, kRulerLeftIndent);
        EXPECT_EQ(IndentValueAt(r.work, kRulerFirstLine, Pt(12), Pt(300)), Pt(12)) << "mixed left counts as 0";
        DragOnRuler(&r.pending, Pt(40), r.setting);
        EXPECT_TRUE(DropOnRuler(&r.work, &r.pending, r.setting));
        EXPECT_EQ(r.work.record.paragraph.leftIndent, Pt(38));
        EXPECT_EQ(r.work.record.paragraph.firstIndent, 0);
    }
    {
        Ruler r;  // let go where it was picked: nothing changed
        EXPECT_FALSE(r.DragTo(Pt(20), Pt(20)));
    }
}

TEST(ParagraphRuler, ATypedPositionIsSetBeforeThePress) {
    {
        Ruler r;  // a click away from it: set, then the click does its own thing
        r.pending.positionTyped = true;
        r.pending.position = Pt(100);
        ASSERT_TRUE(r.Press(Pt(72)));
        EXPECT_FALSE(r.pending.positionTyped);
        EXPECT_EQ(r.Stops(), "0@100 2@144 ") << "100 set, then the stop at 72 picked up";
    }
    {
        Ruler r;  // a click on it: inserted and picked up at once
        r.pending.positionTyped = true;
        r.pending.position = Pt(100);
        ASSERT_TRUE(r.Press(Pt(102)));
        EXPECT_TRUE(r.pending.fromList);
        EXPECT_EQ(r.pending.position, Pt(100));
        EXPECT_EQ(r.Stops(), "0@72 2@144 ");
    }
    {
        Ruler r;  // no position: only the typed tab is set
        r.pending.positionTyped = true;
        r.pending.position = Pt(10);
        EXPECT_FALSE(PickFromRuler(&r.work, &r.pending, nullptr, r.setting));
        EXPECT_EQ(r.Stops(), "0@10 0@72 2@144 ");
    }
}

TEST(ParagraphRuler, TheMarksShowTheRecordAndTheHeldItem) {
    Ruler r;
    r.work.record.paragraph.rightIndent = kMixed;
    ASSERT_TRUE(r.Press(Pt(144)));
    DragOnRuler(&r.pending, Pt(150), r.setting);
    const TabRulerMarks marks = RulerMarksOf(r.work, r.pending, r.setting);
    EXPECT_EQ(marks.range, Pt(300));
    ASSERT_EQ(marks.stops.size(), 1u);
    EXPECT_EQ(marks.stops[0].position, Pt(72));
    EXPECT_TRUE(marks.indents);
    EXPECT_EQ(marks.leftIndent, Pt(20));
    EXPECT_EQ(marks.firstLine, Pt(10));
    EXPECT_EQ(marks.rightIndent, Pt(300)) << "a mixed right indent counts as 0";
    EXPECT_EQ(marks.dragKind, 2);
    EXPECT_EQ(marks.dragPosition, Pt(150));

    // A held left-indent marker moves on the ruler, taking the first line along.
    Ruler m;
    ASSERT_TRUE(m.Press(Pt(20)));
    DragOnRuler(&m.pending, Pt(40), m.setting);
    const TabRulerMarks held = RulerMarksOf(m.work, m.pending, m.setting);
    EXPECT_EQ(held.leftIndent, Pt(40));
    EXPECT_EQ(held.firstLine, Pt(10));
    EXPECT_EQ(m.work.record.paragraph.leftIndent, Pt(20)) << "the record changes on release only";
}

}  // namespace
