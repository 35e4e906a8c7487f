// Changed lines redrawn after an edit through the offscreen buffer their box
// and colours choose, over the backdrop of a box without background, and
// the selection display on top.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "colour/blends.h"
#include "colour/colour_list.h"
#include "display_fixture.h"
#include "editing/current_tool.h"
#include "editing/selection_marks.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/view_state.h"
#include "platform/offscreen.h"
#include "shell/document_paint.h"
#include "shell/item_commands.h"
#include "shell/spread_painting.h"
#include "text/reflow.h"
#include "text/anchored_items.h"
#include "model/item_painting.h"
#include "model/mouse_hits.h"
#include "text/story.h"
#include "text/text_backdrop.h"
#include "text/text_selection_display.h"
#include "typography/find_change.h"

namespace {

using Snapshot = std::map<Pixel, sys::ColorRef>;

// The view rectangle of an upright frame rectangle (page coordinates at scale 1).
ShortRect TextRectToViewForTest(Fixed top, Fixed left, Fixed bottom, Fixed right) {
    return ShortRect{MapFixedCoordToView(left), MapFixedCoordToView(top), MapFixedCoordToView(right),
                     MapFixedCoordToView(bottom)};
}

class TextRedrawTest : public TextDisplayTest {
protected:
    void SetUp() override {
        TextDisplayTest::SetUp();
        SetCurrentPort(&port_);
        SetSpreadOrigin(1);
    }
    void TearDown() override {
        ReleaseTextLineOffscreen();
        CurrentTextBox = nullptr;
        SetCaretClock(nullptr);
        TextDisplayTest::TearDown();
    }
    // A filled box right behind another item.
    ItemRecord* Picture(ItemRecord* front, double top, double left, double bottom, double right, std::uint16_t colour) {
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {Pt(top), Pt(left), Pt(bottom), Pt(right)};
        item->backgroundColor = colour;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        RelinkItemAfter(item, front);
        return item;
    }
    ShortRect ScreenRect(ItemRecord* item) {
        ShortRect r;
        GetItemScreenRect(item, &r, false, 0);
        return r;
    }
    Snapshot Take(const ShortRect& r) {
        Snapshot s;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) s[{x, y}] = At(x, y);
        return s;
    }
    void PaintAll(std::initializer_list<ItemRecord*> backToFront) {
        ShortRect all{-2000, -2000, 4000, 4000};
        EraseShortRect(all);
        for (ItemRecord* item : backToFront) DrawItem(item, false, 0);
    }
    static std::size_t Count(const Snapshot& s, sys::ColorRef colour) {
        std::size_t n = 0;
        for (const auto& [p, c] : s) n += c == colour;
        return n;
    }
};

TEST_F(TextRedrawTest, TypingOverAPictureRestoresItFromTheBackdrop) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Typing over a picture", "Liberation Sans", 20);
    ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
    box->flags |= 0x0001;  // no background
    ComposeBox(box);
    PaintAll({picture, box});
    // A character typed at the start: the line is redrawn, its area taken
    // from the backdrop, so the picture shows around the glyphs.
    ASSERT_EQ(InsertStoryChar(box->content, 0, 'W'), 0);
    ComposeBox(box);
    const RedrawMark first{box, 0, box->firstCharOffset};
    const RedrawMark last{box, static_cast<std::int16_t>(box->lineCount - 1), box->firstCharOffset};
    RedrawChangedTextLines(&first, &last, nullptr);
    const ShortRect area = ScreenRect(picture);
    const Snapshot redrawn = Take(area);
    Save("backdrop_redrawn");
    ShortRect inside = ScreenRect(box);
    InsetShortRect(&inside, 2, 2);
    EXPECT_EQ(Count(Take(inside), 0xFFFFFF), 0u) << "no white inside the box, where the picture shows";
    PaintAll({picture, box});
    Save("backdrop_repainted");
    const Snapshot repainted = Take(area);
    std::size_t differ = 0;
    for (const auto& [p, c] : repainted) {
        differ += redrawn.at(p) != c;
    }
    EXPECT_EQ(differ, 0u) << "the redraw equals a full repaint";
}

TEST_F(TextRedrawTest, ABoxWithABackgroundClearsItsLinesInItsColour) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Opaque box", "Liberation Sans", 20);
    ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
    // Not white: the port's first clearing is in the box's colour too.
    box->backgroundColor = kColorYellow;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({picture, box});
    ASSERT_EQ(InsertStoryChar(box->content, 0, 'W'), 0);
    ComposeBox(box);
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    EXPECT_EQ(TextBackdropState.box, nullptr) << "no backdrop wanted";
    const Snapshot redrawn = Take(ScreenRect(picture));
    PaintAll({picture, box});
    const Snapshot repainted = Take(ScreenRect(picture));
    std::size_t differ = 0;
    for (const auto& [p, c] : repainted) differ += redrawn.at(p) != c;
    EXPECT_EQ(differ, 0u);
}

TEST_F(TextRedrawTest, AHighlightOrCaretDrawnTwiceLeavesThePixelsUnchanged) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Select some of this text", "Liberation Sans", 20);
    ComposeBox(box);
    PaintAll({box});
    CurrentTextBox = box;
    const ShortRect area = ScreenRect(box);
    const Snapshot before = Take(area);
    for (int caret = 0; caret < 2; ++caret) {
        SCOPED_TRACE(caret ? "caret" : "highlight");
        if (caret) SetStorySelection(box->content, 7, 7);
        else SetStorySelection(box->content, 7, 11);
        ShowTextSelection(box);
        const Snapshot shown = Take(area);
        std::size_t changed = 0;
        for (const auto& [p, c] : shown) changed += before.at(p) != c;
        if (caret) EXPECT_GT(changed, 10u);
        else EXPECT_GT(changed, 200u);
        ShowTextSelection(box);  // a second display draws nothing
        EXPECT_TRUE(Take(area) == shown);
        HideTextSelection(box);
        EXPECT_TRUE(Take(area) == shown) << "still shown once";
        HideTextSelection(box);
        EXPECT_TRUE(Take(area) == before);
        EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 0);
    }
    // The highlight covers exactly the selected characters' span of the line.
    InvertStoryRange(box->content, 0, 6);
    InvertStoryRange(box->content, 0, 6);
    EXPECT_TRUE(Take(area) == before);
}

// A paint of the document window draws the box afresh over its highlight:
// the selection being edited shows on the painted lines again, and a box of
// another story painted then gets none.
TEST_F(TextRedrawTest, APaintOfTheWindowKeepsTheHighlightOfTheEditedSelection) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Select some of this text", "Liberation Sans", 20);
    TextBoxRecord* other = TextBox(200, 80, 300, 60, "Another story", "Liberation Sans", 20);
    ComposeBox(box);
    ComposeBox(other);
    PaintAll({box, other});
    CurrentTextBox = box;
    SetStorySelection(box->content, 7, 11);
    SetStorySelection(other->content, 0, 7);
    ShowTextSelection(box);
    const ShortRect area = ScreenRect(box), otherArea = ScreenRect(other);
    const Snapshot shown = Take(area), otherShown = Take(otherArea);
    DrawingDocumentView = true;
    PaintAll({box, other});
    DrawingDocumentView = false;
    EXPECT_TRUE(Take(area) == shown) << "the paint shows the highlight as it was";
    EXPECT_TRUE(Take(otherArea) == otherShown) << "only the edited story has one";
    HideTextSelection(box);
}

// A caret at an offset where a wrapped line ends stands at the end of that
// line when its side says so (End, a click beyond the line's text), at the
// start of the next otherwise; it is erased where it was drawn, although a
// move sets the new side before the old caret goes.
TEST_F(TextRedrawTest, TheCaretsSideChoosesTheLineThatShowsItAndItIsErasedWhereItWasDrawn) {
    TextBoxRecord* box = TextBox(80, 80, 130, 100, "wrapping words across lines", "Liberation Sans", 20);
    ComposeBox(box);
    ASSERT_GE(box->lineCount, 2);
    PaintAll({box});
    CurrentTextBox = box;
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const LineRecord* lines = GetBoxLines(box);
    auto band = [&](int i) {
        return TextRectToViewForTest(columns.frame.top + lines[i].top, columns.frame.left,
                                     columns.frame.top + lines[i].bottom, columns.frame.right);
    };
    const ShortRect area = ScreenRect(box);
    const Snapshot before = Take(area);
    const std::int32_t wrap = box->firstCharOffset + lines[1].start;
    auto changedIn = [&](const ShortRect& r) {
        std::size_t n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += before.at({x, y}) != At(x, y);
        return n;
    };
    for (bool atLineEnd : {true, false}) {
        SCOPED_TRACE(atLineEnd ? "at the end of the first line" : "at the start of the second");
        SetStorySelection(box->content, wrap, wrap);
        StoryRecord* s = DerefStory(box->content);
        if (atLineEnd) s->flagsWord |= kStoryCaretAtLineEnd;
        else s->flagsWord &= static_cast<std::uint16_t>(~kStoryCaretAtLineEnd);
        ShowTextSelection(box);
        EXPECT_GT(changedIn(band(atLineEnd ? 0 : 1)), 0u);
        EXPECT_EQ(changedIn(band(atLineEnd ? 1 : 0)), 0u);
        // The side changes while the caret shows, as a move changes it first.
        s = DerefStory(box->content);
        s->flagsWord ^= kStoryCaretAtLineEnd;
        HideTextSelection(box);
        EXPECT_TRUE(Take(area) == before) << "the caret left no pixels behind";
    }
}

// Find Next within the box whose selection is shown moves the highlight to
// the match: hiding it afterwards leaves the box as it was painted.
TEST_F(TextRedrawTest, FindNextInTheShownBoxMovesTheHighlightToTheMatch) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "a cat and a cat", "Liberation Sans", 20);
    ComposeBox(box);
    PaintAll({box});
    CurrentTextBox = box;
    const ShortRect area = ScreenRect(box);
    const Snapshot before = Take(area);
    FindSettings = {};
    FindState = {};
    BuildFoldingTables();
    SetFindText(FindSettings.findWhat, "cat");
    SetStorySelection(box->content, 0, 1);
    ShowTextSelection(box);
    ASSERT_TRUE(FindNextInStory(false));
    EXPECT_EQ(DerefStory(box->content)->selectionStart, 2);
    EXPECT_EQ(DerefStory(box->content)->selectionEnd, 5);
    EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 1);
    HideTextSelection(box);
    EXPECT_TRUE(Take(area) == before) << "only the match was highlighted";
    FindSettings = {};
    FindState = {};
}

// The tool change, the selection and the item caches reach the selection
// display through the services installed at start-up: showing and hiding
// draw and take off the highlight, a scroll brings the range into view and
// a change to an item releases the text backdrop.
TEST_F(TextRedrawTest, TheToolAndItemServicesShowTheSelectionScrollAndReleaseTheBackdrop) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Select some of this text", "Liberation Sans", 20);
    ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
    box->flags |= 0x0001;  // no background: the lines are restored from the backdrop
    ComposeBox(box);
    PaintAll({picture, box});
    const ShortRect area = ScreenRect(box);
    const Snapshot before = Take(area);
    SetStorySelection(box->content, 7, 11);
    ToolDisplayServices& tools = GetToolDisplayServices();
    tools.showTextSelection(box, true);
    EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 1);
    const Snapshot shown = Take(area);
    std::size_t changed = 0;
    for (const auto& [p, c] : shown) changed += before.at(p) != c;
    EXPECT_GT(changed, 200u) << "the highlight is drawn";
    EXPECT_EQ(TextBackdropState.box, box);
    ASSERT_NE(TextBackdropState.buffer, kNoHandle) << "the first display prepares the backdrop";
    InvalidateItemCaches(picture, 0);
    EXPECT_EQ(TextBackdropState.buffer, kNoHandle) << "an item's change releases the backdrop";
    EXPECT_EQ(TextBackdropState.box, nullptr);
    EXPECT_TRUE(Take(area) == shown) << "releasing the backdrop draws nothing";
    tools.showTextSelection(box, false);
    EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 0);
    EXPECT_TRUE(Take(area) == before) << "hiding takes the highlight off";
    // Something that is not a text box is left alone.
    tools.showTextSelection(picture, true);
    EXPECT_TRUE(Take(area) == before);
}

std::uint32_t gTicks = 0;

TEST_F(TextRedrawTest, TheCaretBlinksWhenItsTimeHasPassed) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Caret", "Liberation Sans", 20);
    ComposeBox(box);
    PaintAll({box});
    CurrentTextBox = box;
    SetCaretClock([] { return gTicks; });
    gTicks = 1000;
    SetStorySelection(box->content, 2, 2);
    ShowTextSelection(box);
    ASSERT_TRUE(TextCaretVisible);
    gTicks += CaretBlinkTicks - 1;
    BlinkCaretIfDue();
    EXPECT_TRUE(TextCaretVisible) << "not yet";
    gTicks += 1;
    BlinkCaretIfDue();
    EXPECT_FALSE(TextCaretVisible);
    gTicks += CaretBlinkTicks;
    BlinkCaretIfDue();
    EXPECT_TRUE(TextCaretVisible);
    HideTextSelection(box);
    EXPECT_FALSE(TextCaretVisible);
    gTicks += CaretBlinkTicks;
    BlinkCaretIfDue();
    EXPECT_FALSE(TextCaretVisible) << "no blinking while the selection is not shown";
}

}  // namespace

namespace {

std::uint16_t gMode = 0;
bool gKeyWaiting = false;

TEST_F(TextRedrawTest, FastTypingRedrawsTheCaretLineFirstAndTheRestWhenTypingPauses) {
    TypingRedrawHooks saved = GetTypingRedrawHooks();
    GetTypingRedrawHooks() = {&gMode, [] { return gKeyWaiting; }};
    TextBoxRecord* box = TextBox(60, 60, 220, 200, "first line\rsecond line\rthird line\rfourth line", "Liberation Sans", 18);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box});
    TextColumns columns;
    SetupTextColumns(box, &columns);
    auto lineRect = [&](int i) {
        const LineRecord& L = GetBoxLines(box)[i];
        ShortRect r = TextRectToViewForTest(columns.frame.top + L.top, columns.frame.left, columns.frame.top + L.bottom,
                                            columns.frame.right);
        return r;
    };
    const Snapshot before0 = Take(lineRect(0));
    // Every line changes (same lengths, so the lines keep their places).
    ASSERT_EQ(WriteStoryText(box->content, 0, "FIRST", 5), 0);
    ASSERT_EQ(WriteStoryText(box->content, 11, "SECOND", 6), 0);
    ASSERT_EQ(WriteStoryText(box->content, 23, "THIRD", 5), 0);
    ASSERT_EQ(WriteStoryText(box->content, 34, "FOURTH", 6), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    SetStorySelection(box->content, 25, 25);  // in the third line
    const RedrawMark first{box, 0, box->firstCharOffset};
    const RedrawMark last{box, static_cast<std::int16_t>(box->lineCount - 1), box->firstCharOffset};
    gMode = 1;
    gKeyWaiting = true;
    RedrawChangedTextLines(&first, &last, nullptr);
    EXPECT_EQ(gMode, 2) << "the rest is put off";
    EXPECT_FALSE(IsPositionRangeEmpty(PendingTypingRedraw));
    const Snapshot caretLine = Take(lineRect(2));
    EXPECT_TRUE(Take(lineRect(0)) == before0) << "the first line waits";
    // Typing pauses: the keystroke handler takes the mode back to typing and
    // has the put-off area drawn.
    gKeyWaiting = false;
    gMode = 1;
    const PositionRange pending = PendingTypingRedraw;
    RedrawChangedTextLines(nullptr, nullptr, &pending);
    EXPECT_EQ(gMode, 0);
    EXPECT_TRUE(IsPositionRangeEmpty(PendingTypingRedraw));
    const Snapshot all = Take(ScreenRect(box));
    PaintAll({box});
    EXPECT_TRUE(Take(ScreenRect(box)) == all) << "after the pause the box is as a full repaint draws it";
    EXPECT_TRUE(Take(lineRect(2)) == caretLine) << "the caret's line was right at once";
    EXPECT_FALSE(Take(lineRect(0)) == before0);
    GetTypingRedrawHooks() = saved;
}

// A keystroke that changes one line of a full box redraws that line, not
// the lines below it down to the box's end record.
TEST_F(TextRedrawTest, OnlyTheChangedLinesOfAFullBoxAreRedrawn) {
    TypingRedrawHooks saved = GetTypingRedrawHooks();
    GetTypingRedrawHooks() = {&gMode, [] { return false; }};
    gMode = 0;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r";
    TextBoxRecord* box = TextBox(60, 60, 220, 120, text, "Liberation Sans", 18);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    const LineRecord* lines = GetBoxLines(box);
    ASSERT_GE(box->lineCount, 5);
    ASSERT_GE(lines[box->lineCount - 1].kind, kLineSentinelBase) << "the box ends in an end record";
    PaintAll({box});
    TextColumns columns;
    SetupTextColumns(box, &columns);
    auto lineRect = [&](int i) {
        return TextRectToViewForTest(columns.frame.top + lines[i].top, columns.frame.left,
                                     columns.frame.top + lines[i].bottom, columns.frame.right);
    };
    const Snapshot painted1 = Take(lineRect(1));
    // Marks over lines 1 and 3 show which lines the redraw touches.
    InvertShortRect(lineRect(1));
    InvertShortRect(lineRect(3));
    const Snapshot marked3 = Take(lineRect(3));
    const RedrawMark changed{box, 1, box->firstCharOffset + lines[1].start};
    RedrawChangedTextLines(&changed, &changed, nullptr);
    EXPECT_TRUE(Take(lineRect(1)) == painted1) << "the changed line is drawn again";
    EXPECT_TRUE(Take(lineRect(3)) == marked3) << "a line below it is left alone";
    GetTypingRedrawHooks() = saved;
}

// A word moved within its line leaves the line as wide and as long as it
// was: the reflow draws it all the same, so that the screen shows the text
// as it now stands, as a full repaint does.
TEST_F(TextRedrawTest, TextChangedInPlaceWithinItsLineIsRedrawn) {
    TypingRedrawHooks saved = GetTypingRedrawHooks();
    GetTypingRedrawHooks() = {&gMode, [] { return false; }};
    gMode = 0;
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "one two three four", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box});
    const ShortRect area = ScreenRect(box);
    const Snapshot before = Take(area);
    const Handle story = box->content;
    ASSERT_EQ(DeleteStoryRange(story, 4, 8), 0);  // "two "
    ASSERT_EQ(InsertStoryBytes(story, 10, "two ", 4), 0);
    ReflowChangedText(1);
    const Snapshot redrawn = Take(area);
    Save("moved_word_redrawn");
    PaintAll({box});
    const Snapshot repainted = Take(area);
    ASSERT_FALSE(repainted == before) << "the words stand elsewhere";
    std::size_t differ = 0;
    for (const auto& [p, c] : repainted) differ += redrawn.at(p) != c;
    EXPECT_EQ(differ, 0u) << "the redraw equals a full repaint";
    GetTypingRedrawHooks() = saved;
}

// On a text path the caret and the highlight stand where the glyphs do:
// along the line, at the offset's distance from its start.
TEST_F(TextRedrawTest, TheSelectionOfATextPathRunsAlongItsLine) {
    // A diagonal path from (300, 100) to (100, 400) in page points (pixels here).
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along the path", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    ComposeBox(box);
    ASSERT_GT(box->lineCount, 0);
    PaintAll({box});
    CurrentTextBox = box;
    const double dx = 300, dy = -200, length = std::hypot(dx, dy);
    auto across = [&](double x, double y) { return std::fabs(((x - 100) * dy - (y - 300) * dx) / length); };
    auto along = [&](double x, double y) { return ((x - 100) * dx + (y - 300) * dy) / length; };
    // The caret's rectangle: on the line, further along for a later offset.
    double last = -1;
    for (const std::int32_t offset : {0, 5, 14}) {
        SCOPED_TRACE(offset);
        ShortRect r{};
        ASSERT_TRUE(GetTextOffsetViewRect(box, offset, &r));
        EXPECT_LT(r.bottom - r.top, 40) << "one line's height, not the frame's";
        const double x = (r.left + r.right) / 2.0, y = (r.top + r.bottom) / 2.0;
        EXPECT_LT(across(x, y), 22);
        EXPECT_GT(along(x, y), last);
        EXPECT_LT(along(x, y), 200) << "within the typed text";
        last = along(x, y);
    }
    ShortRect start{};
    ASSERT_TRUE(GetTextOffsetViewRect(box, 0, &start));
    EXPECT_LT(along((start.left + start.right) / 2.0, (start.top + start.bottom) / 2.0), 8) << "the line's start";
    // The highlight and the caret invert pixels along the line only.
    const ShortRect area{0, 0, kWidth, kHeight};
    const Snapshot before = Take(area);
    for (int caret = 0; caret < 2; ++caret) {
        SCOPED_TRACE(caret ? "caret" : "highlight");
        if (caret) SetStorySelection(box->content, 5, 5);
        else SetStorySelection(box->content, 0, 9);
        ShowTextSelection(box);
        const Snapshot shown = Take(area);
        std::size_t changed = 0, off = 0;
        for (const auto& [p, c] : shown)
            if (before.at(p) != c) {
                ++changed;
                off += across(p.first, p.second) > 24 || along(p.first, p.second) < -4 ||
                       along(p.first, p.second) > 200;
            }
        EXPECT_GT(changed, caret ? 10u : 500u);
        EXPECT_EQ(off, 0u);
        HideTextSelection(box);
        EXPECT_TRUE(Take(area) == before) << "hiding takes it off again";
    }
}

}  // namespace

// The changed lines of a box are redrawn inside the part of the box that
// shows: an item in front of it keeps its pixels.
TEST_F(TextRedrawTest, AnItemInFrontOfTheBoxIsNotDrawnOver) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Typing under a front item", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ItemRecord* front = Picture(box, 70, 150, 110, 260, kColorGreen);
    front->runaroundType = 1;  // the text runs around it
    RelinkItemAfter(box, front);  // the box goes behind it
    ComposeBox(box);
    PaintAll({box, front});
    const Snapshot frontBefore = Take(ScreenRect(front));
    ASSERT_EQ(Count(frontBefore, 0xFFFFFF), 0u) << "the front item is filled";
    ASSERT_EQ(WriteStoryText(box->content, 0, "W", 1), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    const RedrawMark first{box, 0, box->firstCharOffset};
    const RedrawMark last{box, static_cast<std::int16_t>(box->lineCount - 1), box->firstCharOffset};
    RedrawChangedTextLines(&first, &last, nullptr);
    EXPECT_TRUE(Take(ScreenRect(front)) == frontBefore) << "the front item is not painted over";
    const Snapshot redrawn = Take(ScreenRect(box));
    PaintAll({box, front});
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the redraw equals a full repaint";
}

// A story that now ends in the first column of a three-column box leaves
// the two columns after it empty from their tops.
TEST_F(TextRedrawTest, AStoryEndingInTheFirstColumnClearsTheColumnsAfterIt) {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "row " + std::to_string(i) + "\r";
    TextBoxRecord* box = TextBox(60, 60, 420, 150, text, "Liberation Sans", 14);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->columnCount = 3;
    box->gutter = Pt(12);
    ComposeBox(box);
    PaintAll({box});
    const Snapshot full = Take(ScreenRect(box));
    // Everything after the third row goes.
    const std::int32_t keep = 3 * 6;
    ASSERT_EQ(DeleteStoryText(box, keep, DerefStory(box->content)->length), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    std::int16_t end = -1;
    for (std::int32_t i = 0; i < box->lineCount; ++i)
        if (GetBoxLines(box)[i].kind == kLineStoryEnd) end = static_cast<std::int16_t>(i);
    ASSERT_GE(end, 0);
    const RedrawMark first{box, 2, box->firstCharOffset + GetBoxLines(box)[2].start};
    const RedrawMark last{box, end, box->firstCharOffset};
    RedrawChangedTextLines(&first, &last, nullptr);
    const Snapshot redrawn = Take(ScreenRect(box));
    Save("three_columns_cleared");
    PaintAll({box});
    EXPECT_FALSE(Take(ScreenRect(box)) == full);
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the following columns are cleared from their tops";
}

// A rule below a paragraph is drawn before its last line, whose clearing
// must not take the rule away.
TEST_F(TextRedrawTest, ARuleBelowTheRedrawnLastLineOfItsParagraphStays) {
    TextBoxRecord* box = TextBox(60, 60, 300, 150, "ruled paragraph\rnext one", "Liberation Sans", 14);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.flags |= 0x0040;  // rule below
        p.ruleBelow.width = Pt(3);
        p.ruleBelow.color = kColorBlack;
        p.ruleBelow.shade = kFixedOne;
        p.ruleBelow.offset = 0;
    });
    ComposeBox(box);
    PaintAll({box});
    const std::vector<LineRecord> before = Lines(box);
    ASSERT_EQ(WriteStoryText(box->content, 0, "R", 1), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    ASSERT_EQ(GetBoxLines(box)[1].kind, kLineRule);
    ASSERT_EQ(GetBoxLines(box)[1].top, before[1].top) << "the lines keep their places";
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    const Snapshot redrawn = Take(ScreenRect(box));
    PaintAll({box});
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the redraw equals a full repaint";
}

// An anchored item stands in its line: redrawing the line clears its area,
// so the item is drawn again after the lines.
TEST_F(TextRedrawTest, AnAnchoredItemInARedrawnLineIsDrawnAgain) {
    TextBoxRecord* box = TextBox(60, 60, 300, 100, "ab cd", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    item->backgroundColor = kColorGreen;
    item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box, item});
    const Snapshot painted = Take(ScreenRect(item));
    ASSERT_EQ(Count(painted, 0xFFFFFF), 0u) << "the item is filled";
    // A change after the anchor: the item keeps its place.
    const std::int32_t last = DerefStory(box->content)->length - 1;
    ASSERT_EQ(WriteStoryText(box->content, last, "D", 1), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    EXPECT_TRUE(Take(ScreenRect(item)) == painted) << "the anchored item shows after the redraw";
}

// A redraw from the box's first line clears the top inset above it too.
TEST_F(TextRedrawTest, ARedrawFromTheFirstLineClearsTheTopInset) {
    TextBoxRecord* box = TextBox(60, 60, 300, 100, "inset text", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    for (Fixed& inset : box->textInsets) inset = Pt(8);
    ComposeBox(box);
    PaintAll({box});
    TextColumns columns;
    SetupTextColumns(box, &columns);
    // A stray mark in the inset band, above the first line.
    const ShortRect band = TextRectToViewForTest(columns.frame.top - Pt(6), columns.frame.left + Pt(10),
                                                 columns.frame.top - Pt(2), columns.frame.left + Pt(60));
    InvertShortRect(band);
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    EXPECT_EQ(Count(Take(band), 0xFFFFFF), Take(band).size()) << "the inset above the first line is cleared";
}

// A key that comes while changed lines are drawn stops the redraw after the
// caret's line; a caret before the last character of a line counts as
// reaching into the next line, which is drawn too.
TEST_F(TextRedrawTest, AKeyArrivingDuringTheRedrawStopsItAfterTheCaretsLine) {
    TypingRedrawHooks saved = GetTypingRedrawHooks();
    static int calls = 0;
    calls = 0;
    GetTypingRedrawHooks() = {&gMode, [] { return ++calls > 1; }};  // no key until the lines are drawn
    TextBoxRecord* box = TextBox(60, 60, 220, 300, "one\rtwo\rthree\rfour\rfive\rsix", "Liberation Sans", 18);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box});
    const LineRecord* lines = GetBoxLines(box);
    struct Case {
        std::int32_t caret;
        std::int16_t pendingLine;  // where the put-off area starts
    };
    const Case cases[] = {
        {1, 1},                   // inside the first line
        {lines[1].start - 1, 2},  // before its return
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        calls = 0;
        gMode = 1;
        PendingTypingRedraw.start.v = kEmptyPosition;
        SetStorySelection(box->content, c.caret, c.caret);
        const RedrawMark first{box, 0, box->firstCharOffset};
        const RedrawMark whole{box, static_cast<std::int16_t>(box->lineCount - 1), box->firstCharOffset};
        RedrawChangedTextLines(&first, &whole, nullptr);
        EXPECT_EQ(gMode, 2);
        EXPECT_EQ(PendingTypingRedraw.start.v, lines[c.pendingLine].top);
    }
    gMode = 0;
    GetTypingRedrawHooks() = saved;
}

// A box whose background is a blend shows it behind its redrawn lines: the
// lines are cleared from the backdrop, not with one flat colour.
TEST_F(TextRedrawTest, ABoxWithABlendKeepsItBehindItsRedrawnLines) {
    InitBlendStyles();
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Blended box", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    BlendAttachment blend{0, 1, 0, 0, kColorGreen, kFixedOne, 0, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    ASSERT_TRUE(GetItemBlend(box, nullptr));
    ComposeBox(box);
    PaintAll({box});
    ASSERT_EQ(WriteStoryText(box->content, 0, "b", 1), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    EXPECT_EQ(TextBackdropState.box, box) << "a blend is restored from the backdrop";
    EXPECT_NE(TextBackdropState.buffer, kNoHandle);
    const Snapshot redrawn = Take(ScreenRect(box));
    PaintAll({box});
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the redraw equals a full repaint";
}

namespace {

// A redrawn line goes through the black mask when it is of one colour on
// its box's own background, through the colour buffer otherwise, and the
// window ends as a full repaint leaves it.
TEST_F(TextRedrawTest, RedrawnLinesGoThroughTheOffscreenTheirBoxAndColoursChoose) {
    struct Case {
        const char* name;
        std::uint16_t background;  // a colour id, or 0xFFFF for none
        std::uint16_t colour, secondColour;
        std::uint16_t style;
        LineOffscreen expected;
    };
    const Case cases[] = {
        {"black on white", kColorWhite, kColorBlack, kColorBlack, 0, LineOffscreen::BlackMask},
        {"red on yellow", kColorYellow, kColorRed, kColorRed, 0, LineOffscreen::BlackMask},
        {"two colours", kColorWhite, kColorBlack, kColorBlue, 0, LineOffscreen::Colour},
        {"outlined", kColorWhite, kColorBlack, kColorBlack, kStyleOutline, LineOffscreen::Colour},
        {"no background", 0xFFFF, kColorBlack, kColorBlack, 0, LineOffscreen::Colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = TextBox(80, 80, 300, 100, "Redrawn line", "Liberation Sans", 20, c.style, c.colour);
        Format(box, 8, 12, [&](CharAttributeSet& a) { a.color = c.secondColour; });
        ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
        if (c.background == 0xFFFF) {
            box->flags |= 0x0001;
        } else {
            box->backgroundColor = c.background;
            box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        }
        ComposeBox(box);
        PaintAll({picture, box});
        ASSERT_EQ(InsertStoryChar(box->content, 0, 'W'), 0);
        Format(box, 0, 1, [&](CharAttributeSet& a) {
            a.font = FontNumberOfName("Liberation Sans");
            a.size = Pt(20);
            a.style = c.style;
            a.color = c.colour;
            a.shade = kFixedOne;
        });
        ComposeBox(box);
        LastLineOffscreen = LineOffscreen::None;
        const RedrawMark first{box, 0, box->firstCharOffset};
        RedrawChangedTextLines(&first, &first, nullptr);
        EXPECT_EQ(LastLineOffscreen, c.expected);
        const Snapshot redrawn = Take(ScreenRect(picture));
        Save(std::string("offscreen_") + c.name);
        PaintAll({picture, box});
        const Snapshot repainted = Take(ScreenRect(picture));
        std::size_t differ = 0, ink = 0;
        for (const auto& [p, colour] : repainted) {
            differ += redrawn.at(p) != colour;
            const bool red = (((colour & 0xFF) > 0xC0) != (((colour >> 16) & 0xFF) > 0xC0)) && ((colour >> 8) & 0xFF) < 0x40;
            ink += c.colour == kColorRed ? red : colour == 0;
        }
        EXPECT_GT(ink, 50u) << "the line's glyphs in their colour";
        EXPECT_EQ(differ, 0u) << "the redraw equals a full repaint";
        ReleaseTextLineOffscreen();
        UnlinkItem(picture);
    }
}

// The offscreen text drawing preference decides whether a redrawn line goes
// through a buffer at all; either way the window ends as a full repaint.
TEST_F(TextRedrawTest, TheOffscreenDrawingPreferenceOffDrawsRedrawnLinesDirectly) {
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    const std::uint16_t saved = preferences->flags26;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "preference on" : "preference off");
        preferences->flags26 = on ? (saved | kAppFlagsOffscreenDrawing)
                                  : static_cast<std::uint16_t>(saved & ~kAppFlagsOffscreenDrawing);
        TextBoxRecord* box = TextBox(on ? 80 : 240, 80, 300, 100, "Opaque box", "Liberation Sans", 20);
        box->backgroundColor = kColorWhite;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        ComposeBox(box);
        PaintAll({box});
        LastLineOffscreen = LineOffscreen::Colour;
        const RedrawMark first{box, 0, box->firstCharOffset};
        RedrawChangedTextLines(&first, &first, nullptr);
        EXPECT_EQ(LastLineOffscreen, on ? LineOffscreen::BlackMask : LineOffscreen::None);
        const Snapshot redrawn = Take(ScreenRect(box));
        EXPECT_GT(Count(redrawn, 0), 50u) << "the line is drawn";
        PaintAll({box});
        EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the redraw equals a full repaint";
        ReleaseTextLineOffscreen();
    }
    preferences->flags26 = saved;
}

// Redrawing one line of a turned box clears that line's own turned area:
// the lines above and below it keep every pixel.
TEST_F(TextRedrawTest, ARedrawnLineOfATurnedBoxLeavesTheLinesBesideIt) {
    TextBoxRecord* box = TextBox(120, 160, 260, 120, "wave over\rmoor area\rsea once more", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    SetItemAngle(box, Pt(30));
    ComposeBox(box);
    ASSERT_GE(box->lineCount, 3);
    PaintAll({box});
    const ShortRect area = ScreenRect(box);
    const Snapshot painted = Take(area);
    ASSERT_GT(Count(painted, 0), 200u) << "the lines are drawn";
    const RedrawMark middle{box, 1, box->firstCharOffset + GetBoxLines(box)[1].start};
    RedrawChangedTextLines(&middle, &middle, nullptr);
    Save("turned_line_redrawn");
    std::size_t differ = 0;
    for (const auto& [p, c] : Take(area)) differ += painted.at(p) != c;
    EXPECT_EQ(differ, 0u) << "the redraw of the middle line equals the full paint";
}

// A redrawn line keeps out of the runaround area of an item anchored in it:
// the hook of an italic f that reaches over the item stays out of it.
TEST_F(TextRedrawTest, ARedrawnLineKeepsOutOfTheRunaroundOfItsAnchoredItem) {
    TextBoxRecord* box = TextBox(60, 60, 400, 100, "ff ff", "Liberation Serif", 40, kStyleItalic);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    item->flags |= 0x0001;  // no background: what lies under it shows
    item->runaroundType = 1;
    for (Fixed& outset : item->runaroundOutsets) outset = 0;
    item->geometry.box.bottom = Pt(40);  // as tall as the f
    ComposeBox(box);
    PaintAll({box, item});
    ShortRect inside = ScreenRect(item);
    InsetShortRect(&inside, 2, 2);
    ASSERT_GT(Count(Take(inside), 0), 0u) << "a full paint draws the f's hook over the item";
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    Save("anchored_runaround_redrawn");
    EXPECT_EQ(Count(Take(inside), 0), 0u) << "the redrawn line paints nothing in the item's runaround";
    EXPECT_GT(Count(Take(ScreenRect(box)), 0), 100u) << "the rest of the line is drawn";
}

// A box whose line table is no longer valid is composed before its lines
// are drawn again, so the redraw shows the text as it now stands.
TEST_F(TextRedrawTest, ABoxWhoseLinesAreNotValidIsComposedBeforeTheRedraw) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "lines to compose", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box});
    ASSERT_EQ(WriteStoryText(box->content, 0, "WWW", 3), 0);
    // As a composition that stopped inside the box leaves it: settled, but
    // without valid lines.
    DropStoryReflow(box->content);
    box->recomposeState = kStateComposed;
    box->compositionFlags = static_cast<std::uint16_t>(box->compositionFlags & ~kLinesValid);
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    EXPECT_TRUE(box->compositionFlags & kLinesValid);
    const Snapshot redrawn = Take(ScreenRect(box));
    PaintAll({box});
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the redraw equals a full repaint";
}

// With guides shown in front of the items, the guides a redrawn line
// cleared are drawn again over it.
TEST_F(TextRedrawTest, GuidesInFrontStayOverRedrawnLines) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.displayFlags |= kViewGuidesShown;
    settings.preferenceFlags |= kPreferenceGuidesInFront;
    // A box across the page's edges and margins.
    TextBoxRecord* box = TextBox(60, 560, 200, 80, "WWWWWWWW", "Liberation Sans", 28);
    ItemRecord* spread = ItemAt(box->spread);
    ASSERT_NE(spread, nullptr);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box, spread});
    const Snapshot painted = Take(ScreenRect(box));
    std::size_t coloured = 0;
    for (const auto& [p, c] : painted) coloured += c != 0 && c != 0xFFFFFF;
    ASSERT_GT(coloured, 5u) << "guides cross the box";
    const RedrawMark first{box, 0, box->firstCharOffset};
    RedrawChangedTextLines(&first, &first, nullptr);
    Save("guides_over_redrawn_line");
    std::size_t differ = 0;
    for (const auto& [p, c] : Take(ScreenRect(box))) differ += painted.at(p) != c;
    EXPECT_EQ(differ, 0u) << "the guides show over the redrawn line as after a full paint";
}

// The backdrop of text on a path reaches beyond the box's rectangle by one
// and a half of the text's size, where glyphs standing off the path lie.
TEST_F(TextRedrawTest, TheBackdropOfATextPathTakesInAMarginOfItsTextSize) {
    TextBoxRecord* box = TextBox(0, 0, 10, 10, "Along the path", "Liberation Sans", 20);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    ComposeBox(box);
    PaintAll({box});
    ASSERT_TRUE(PrepareTextBackdrop(box));
    ShortRect r{};
    GetItemScreenRect(box, &r, false, 2);
    const ShortRect& b = TextBackdropState.bounds;
    EXPECT_EQ(b.left, r.left - 30);
    EXPECT_EQ(b.top, r.top - 30);
    EXPECT_EQ(b.right, r.right + 30);
    EXPECT_EQ(b.bottom, r.bottom + 30);
}

// Only what the port shows counts as cleared: an item in front that lies
// outside the port's clip is not repainted.
TEST_F(TextRedrawTest, ItemsOverTextAreRepaintedOnlyWithinThePortsClip) {
    TextBoxRecord* box = TextBox(80, 80, 300, 200, "text", "Liberation Sans", 20);
    ItemRecord* front = Picture(box, 200, 250, 260, 350, kColorGreen);
    front->flags |= 0x0001;  // no background: not opaque
    RelinkItemAfter(box, front);
    ASSERT_FALSE(IsItemOpaque(front));
    sys::ValidateWindowRect(window_, nullptr);
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        ErasedTextArea = sys::NewRectRegion(0, 0, kWidth, kHeight);
        ClipToShortRect(inside ? ShortRect{0, 0, kWidth, kHeight} : ShortRect{80, 80, 180, 180});
        InvalidateItemsOverText(box);
        sys::DeleteDrawingObject(ErasedTextArea);
        ErasedTextArea = 0;
        sys::Rect update{};
        EXPECT_EQ(sys::GetUpdateRect(window_, &update, false), inside);
        sys::ValidateWindowRect(window_, nullptr);
    }
    ClipToShortRect(ShortRect{-2000, -2000, 4000, 4000});
}

}  // namespace

namespace {

// A drop cap stands down beside the lines after its own: typing on one of
// them, or redrawing any of the lines it spans, leaves the window as a full
// paint shows it.
TEST_F(TextRedrawTest, ARedrawBesideADropCapKeepsTheCapWhole) {
    static std::uint16_t mode = 0;
    const TypingRedrawHooks saved = GetTypingRedrawHooks();
    GetTypingRedrawHooks() = {&mode, [] { return false; }};
    TextBoxRecord* box = TextBox(40, 40, 300, 200,
                                 "Once upon a time there was a drop cap that stood three lines tall beside its text, "
                                 "and the text ran on beside it line after line.",
                                 "Liberation Serif", 14);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    Paragraphs(box, [](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
    });
    auto lostAndAdded = [&](const PixelSet& redrawn) {
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        const PixelSet painted = Ink(0, 0, kWidth, kHeight);
        std::size_t differ = 0;
        for (const Pixel& p : painted) differ += !redrawn.count(p);
        for (const Pixel& p : redrawn) differ += !painted.count(p);
        return differ;
    };
    struct Case { const char* name; int from, to; };
    for (const Case& c : {Case{"the cap's line", 0, 0}, Case{"a line beside it", 1, 1}, Case{"the last beside it", 2, 2}}) {
        SCOPED_TRACE(c.name);
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        const RedrawMark first{box, static_cast<std::int16_t>(c.from), box->firstCharOffset};
        const RedrawMark last{box, static_cast<std::int16_t>(c.to), box->firstCharOffset};
        RedrawChangedTextLines(&first, &last, nullptr);
        EXPECT_EQ(lostAndAdded(Ink(0, 0, kWidth, kHeight)), 0u);
    }
    {
        SCOPED_TRACE("typing on the second line");
        EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
        Draw(box);
        const std::int32_t at = box->firstCharOffset + GetBoxLines(box)[1].start + 2;
        ASSERT_EQ(InsertStoryChar(box->content, at, 'x'), 0);
        ReflowChangedText(1);
        Save("drop_cap_typed");
        EXPECT_EQ(lostAndAdded(Ink(0, 0, kWidth, kHeight)), 0u);
    }
    GetTypingRedrawHooks() = saved;
}

}  // namespace

namespace {

// A cleared area counts in the erased area only where the backdrop gave its
// pixels back: what lies beyond the backdrop was not cleared.
TEST_F(TextRedrawTest, TheErasedAreaTakesOnlyWhatTheBackdropCleared) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Over a picture", "Liberation Sans", 20);
    ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
    box->flags |= 0x0001;  // no background: a backdrop is wanted
    ComposeBox(box);
    PaintAll({picture, box});
    ASSERT_TRUE(PrepareTextBackdrop(box));
    const ShortRect b = TextBackdropState.bounds;
    ErasedTextArea = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawObject wide = sys::NewRectRegion(b.left - 40, b.top + 10, b.right + 40, b.top + 30);
    EXPECT_TRUE(EraseTextArea(box, wide));
    sys::DrawRect erased{};
    sys::GetRegionBounds(ErasedTextArea, &erased);
    EXPECT_EQ(erased.left, b.left);
    EXPECT_EQ(erased.right, b.right);
    EXPECT_EQ(erased.top, b.top + 10);
    EXPECT_EQ(erased.bottom, b.top + 30);
    sys::DeleteDrawingObject(wide);
    sys::DeleteDrawingObject(ErasedTextArea);
    ErasedTextArea = 0;
}

// The items in front are repainted where the cleared area itself lies: two
// lines cleared far apart leave an item between them alone, and an item
// across both is repainted in the two strips only.
TEST_F(TextRedrawTest, ItemsOverTextAreRepaintedWhereTheErasedAreaLiesNotAcrossItsBounds) {
    TextBoxRecord* box = TextBox(80, 80, 300, 300, "text", "Liberation Sans", 20);
    ItemRecord* between = Picture(box, 200, 250, 260, 350, kColorGreen);
    between->flags |= 0x0001;  // no background: not opaque
    RelinkItemAfter(box, between);
    ASSERT_FALSE(IsItemOpaque(between));
    sys::ValidateWindowRect(window_, nullptr);
    ErasedTextArea = sys::NewRectRegion(100, 100, 300, 120);
    sys::DrawObject lower = sys::NewRectRegion(100, 340, 300, 360);
    sys::CombineRegions(ErasedTextArea, ErasedTextArea, lower, sys::kCombineOr);
    InvalidateItemsOverText(box);
    sys::Rect update{};
    EXPECT_FALSE(sys::GetUpdateRect(window_, &update, false)) << "the item between the strips is not repainted";
    sys::ValidateWindowRect(window_, nullptr);
    // An item across both strips.
    ItemRecord* across = Picture(box, 90, 200, 370, 250, kColorGreen);
    across->flags |= 0x0001;
    RelinkItemAfter(box, across);
    InvalidateItemsOverText(box);
    const std::vector<sys::Rect> rects = sys::GetUpdateRects(window_);
    ASSERT_FALSE(rects.empty());
    ShortRect screen{};
    GetItemScreenRect(across, &screen, true, 3);
    // The window's rectangles are in its own coordinates, not the spread's.
    long area = 0;
    int top = rects.front().top, bottom = rects.front().bottom;
    for (const sys::Rect& r : rects) {
        area += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        EXPECT_LE(r.bottom - r.top, 20) << "no rectangle spans the gap between the strips";
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    EXPECT_EQ(bottom - top, 260);
    EXPECT_EQ(area, 2L * 20 * (screen.right - screen.left));
    sys::ValidateWindowRect(window_, nullptr);
    sys::DeleteDrawingObject(lower);
    sys::DeleteDrawingObject(ErasedTextArea);
    ErasedTextArea = 0;
}

// The backdrop pictures what the document's view shows, not the scroll
// bars beside it.
TEST_F(TextRedrawTest, TheBackdropKeepsToTheDocumentsView) {
    ShortRect view{};
    GetDocViewRect(&view);
    ASSERT_LT(view.right, port_.portRect.right) << "the view leaves room for a scroll bar";
    const double right = view.right + 40;
    TextBoxRecord* box = TextBox(80, right - 200, 200, 100, "Past the view", "Liberation Sans", 20);
    box->flags |= 0x0001;
    ComposeBox(box);
    PaintAll({box});
    ASSERT_TRUE(PrepareTextBackdrop(box));
    EXPECT_EQ(TextBackdropState.bounds.right, view.right);
}

// A box of the changed range that the view does not show (here under the
// vertical scroll bar, inside the window) is passed over: nothing of it is
// drawn there.
TEST_F(TextRedrawTest, ABoxOutOfTheViewIsNotRedrawn) {
    ShortRect view{};
    GetDocViewRect(&view);
    ASSERT_GE(port_.portRect.right - view.right, 12) << "a scroll bar beside the view";
    TextBoxRecord* box = TextBox(80, view.right + 1, 14, 100, "l l l l", "Liberation Sans", 10);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    ASSERT_FALSE(IsItemVisible(box));
    const ShortRect strip{view.right, 0, port_.portRect.right, kHeight};
    const Snapshot before = Take(strip);
    const RedrawMark first{box, 0, box->firstCharOffset};
    const RedrawMark last{box, static_cast<std::int16_t>(box->lineCount - 1), box->firstCharOffset};
    RedrawChangedTextLines(&first, &last, nullptr);
    EXPECT_TRUE(Take(strip) == before) << "nothing drawn beside the view";
}

// The box's visible area clips its lines whatever kind it was made as.
TEST_F(TextRedrawTest, AVisibleAreaMadeAsAPathOrAMaskClipsAsARegion) {
    const ShortRect r{100, 120, 180, 150};
    for (const std::uint16_t want : {kWantSystemRegion, kWantPath, kWantMask}) {
        SCOPED_TRACE(want);
        ShapeRegion area = NewRectShapeRegion(r, want);
        ASSERT_NE(ShapeRegionKind(area), kShapeRegionNone);
        sys::DrawObject clip = TextClipRegionOf(area);
        ASSERT_NE(clip, 0u);
        sys::DrawRect b{};
        EXPECT_EQ(sys::GetRegionBounds(clip, &b), sys::kRegionSimple);
        EXPECT_EQ(b.left, r.left);
        EXPECT_EQ(b.top, r.top);
        EXPECT_EQ(b.right, r.right);
        EXPECT_EQ(b.bottom, r.bottom);
        sys::DeleteDrawingObject(clip);
        DisposeShapeRegion(&area);
    }
    EXPECT_EQ(TextClipRegionOf(ShapeRegion{}), 0u);
}

}  // namespace

namespace {

// A Bezier box whose points are shown (Item > Edit > Shape) has its point
// marks on its corners: the lines redrawn after an edit clear them where
// their areas reach and draw them there again, so they look as they did.
TEST_F(TextRedrawTest, ThePointMarksOfABezierBoxStayOverItsRedrawnLines) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Marks on the corners", "Liberation Sans", 20);
    box->shape = kShapePathBox;
    box->geometry.path = NewRectPath(box->geometry.box);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(box, kChangeAll);
    ComposeBox(box);
    CurrentDocument->currentItem = RefOf(box);
    const std::uint16_t editFlags = CurrentDocument->settings.editFlags;
    CurrentDocument->settings.editFlags = static_cast<std::uint16_t>((editFlags & ~0x00F0) | kEditShapePoints);
    PaintAll({box});
    DrawSelectionMarks(nullptr, 1);
    const ShortRect r = ScreenRect(box);
    std::vector<ShortRect> corners;
    for (const auto& [h, v] : {std::pair{r.left, r.top}, std::pair{r.right, r.top}})
        corners.push_back({static_cast<std::int16_t>(h - 3), static_cast<std::int16_t>(v - 3),
                           static_cast<std::int16_t>(h + 4), static_cast<std::int16_t>(v + 4)});
    std::vector<Snapshot> before;
    for (const ShortRect& c : corners) before.push_back(Take(c));
    ASSERT_GT(Count(before[0], 0xFFFFFF), 0u);
    ASSERT_LT(Count(before[0], 0xFFFFFF), before[0].size()) << "a mark is drawn at the corner";
    Save("bezier_marks_before");
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    const std::uint16_t saved = preferences->flags26;
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "through a line buffer" : "drawn directly");
        preferences->flags26 = buffered ? (saved | kAppFlagsOffscreenDrawing)
                                        : static_cast<std::uint16_t>(saved & ~kAppFlagsOffscreenDrawing);
        ASSERT_EQ(InsertStoryChar(box->content, 0, 'W'), 0);
        ComposeBox(box);
        const RedrawMark first{box, 0, box->firstCharOffset};
        RedrawChangedTextLines(&first, &first, nullptr);
        Save(buffered ? "bezier_marks_buffered" : "bezier_marks_direct");
        EXPECT_EQ(LastLineOffscreen, buffered ? LineOffscreen::BlackMask : LineOffscreen::None);
        for (std::size_t i = 0; i < corners.size(); ++i) EXPECT_TRUE(Take(corners[i]) == before[i]) << "corner " << i;
    }
    preferences->flags26 = saved;
    CurrentDocument->settings.editFlags = editFlags;
    CurrentDocument->currentItem = kNoItem;
}

// A redraw whose range ends inside a line draws the line down to the
// range's end only: below it the line keeps its pixels, through the line's
// buffer too.
TEST_F(TextRedrawTest, ARedrawEndingInsideALineKeepsTheRestOfIt) {
    TypingRedrawHooks saved = GetTypingRedrawHooks();
    GetTypingRedrawHooks() = {&gMode, [] { return false; }};
    gMode = 0;
    TextBoxRecord* box = TextBox(60, 60, 220, 120, "first line\rsecond line\rthird line", "Liberation Sans", 20);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    PaintAll({box});
    TextColumns columns;
    SetupTextColumns(box, &columns);
    const LineRecord line = GetBoxLines(box)[1];
    const Fixed middle = (line.top + line.bottom) / 2;
    const ShortRect area = TextRectToViewForTest(columns.frame.top + line.top, columns.frame.left,
                                                 columns.frame.top + line.bottom, columns.frame.right);
    const std::int16_t cut = MapFixedCoordToView(columns.frame.top + middle);
    const ShortRect upper{area.left, area.top, area.right, cut};
    const ShortRect lower{area.left, static_cast<std::int16_t>(cut + 1), area.right, area.bottom};
    const Snapshot painted = Take(upper);
    ASSERT_GT(Count(Take(lower), 0), 10u) << "the line's glyphs reach below the range's end";
    InvertShortRect(area);
    const Snapshot marked = Take(lower);
    PositionRange range{};
    range.start = {box, 0, line.top};
    range.end = {box, 0, middle};
    LastLineOffscreen = LineOffscreen::None;
    RedrawChangedTextLines(nullptr, nullptr, &range);
    EXPECT_EQ(LastLineOffscreen, LineOffscreen::BlackMask);
    EXPECT_TRUE(Take(upper) == painted) << "the line is drawn again down to the range's end";
    EXPECT_TRUE(Take(lower) == marked) << "below the range's end nothing is touched";
    GetTypingRedrawHooks() = saved;
}

}  // namespace

namespace {

// A greeked line redrawn where the one-bit buffer would serve takes no
// buffer: its bar paints the whole line's area, the gaps between its dots
// in the box's background, and the rest of the cleared area is cleared in
// that colour as well. The window ends as the unbuffered redraw leaves it.
TEST_F(TextRedrawTest, ARedrawnGreekedLineIsItsBarOnTheBoxBackgroundAsWithoutABuffer) {
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    ASSERT_NE(preferences, nullptr);
    const std::uint16_t saved = preferences->flags26;
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.displayFlags |= 0x0800;
    settings.greekBelow = Pt(12);
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "greeked line of text\rand a second greeked line", "Liberation Sans",
                                 10, 0, kColorBlue);
    box->backgroundColor = kColorYellow;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    ComposeBox(box);
    ASSERT_TRUE(GetBoxLines(box)[0].flags & kLineGreeked);
    const ShortRect area = ScreenRect(box);
    const sys::ColorRef yellow = 0x00FFFF, blue = 0xFF0000, red = 0x0000FF;
    std::map<bool, Snapshot> redrawn;
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "one-bit buffer chosen" : "no buffer");
        preferences->flags26 = buffered ? (saved | kAppFlagsOffscreenDrawing)
                                        : static_cast<std::uint16_t>(saved & ~kAppFlagsOffscreenDrawing);
        PaintAll({box});
        // Red over the whole box: what the redraw leaves red it neither
        // cleared nor painted.
        SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
        PaintShortRect(area);
        SetForeColorRGB(RGBColor{0, 0, 0});
        LastLineOffscreen = LineOffscreen::Colour;
        const RedrawMark first{box, 0, box->firstCharOffset};
        RedrawChangedTextLines(&first, &first, nullptr);
        EXPECT_EQ(LastLineOffscreen, buffered ? LineOffscreen::BlackMask : LineOffscreen::None);
        redrawn[buffered] = Take(area);
        const Snapshot& s = redrawn[buffered];
        EXPECT_GT(Count(s, blue), 50u) << "the bar is drawn";
        EXPECT_GT(Count(s, yellow), 3 * Count(s, blue)) << "on the box's background";
        EXPECT_EQ(Count(s, 0xFFFFFF), 0u) << "nothing of the line's area is white";
        EXPECT_GT(Count(s, red), 0u) << "the second line is not redrawn";
        Save(buffered ? "greeked_redraw_buffered" : "greeked_redraw_direct");
    }
    std::size_t differ = 0;
    for (const auto& [p, c] : redrawn[false]) differ += redrawn[true].at(p) != c;
    EXPECT_EQ(differ, 0u) << "the same pixels with and without the buffer";
    preferences->flags26 = saved;
}

// A new-column character moves the rest of the first column to the next:
// the column end record clears what the moved lines leave below the break.
TEST_F(TextRedrawTest, ANewColumnBreakClearsTheRestOfItsColumn) {
    std::string text;
    for (int i = 0; i < 24; ++i) text += "row " + std::to_string(i) + "\r";
    TextBoxRecord* box = TextBox(60, 60, 420, 220, text, "Liberation Sans", 14);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->columnCount = 2;
    box->gutter = Pt(12);
    ComposeBox(box);
    PaintAll({box});
    // The return after the third row becomes a new-column character.
    const std::int32_t at = 3 * 6 - 1;
    ASSERT_EQ(DeleteStoryText(box, at, at + 1), 0);
    CurrentTextBox = box;
    const char brk = static_cast<char>(kCharNewColumn);
    ASSERT_EQ(InsertStoryText(at, 1, &brk), 0);
    MarkBoxForReflow(box);
    ComposeBox(box);
    const std::int16_t lastLine = static_cast<std::int16_t>(box->lineCount - 1);
    const RedrawMark first{box, 2, box->firstCharOffset + GetBoxLines(box)[2].start};
    const RedrawMark last{box, lastLine, box->firstCharOffset};
    RedrawChangedTextLines(&first, &last, nullptr);
    const Snapshot redrawn = Take(ScreenRect(box));
    PaintAll({box});
    EXPECT_TRUE(Take(ScreenRect(box)) == redrawn) << "the first column is cleared below the break";
}

// The backdrop is copied through the region itself: what lies between two
// strips of it, inside their bounds, keeps its pixels.
TEST_F(TextRedrawTest, TheBackdropClearsOnlyTheRegionGiven) {
    TextBoxRecord* box = TextBox(80, 80, 300, 100, "Over a picture", "Liberation Sans", 20);
    ItemRecord* picture = Picture(box, 60, 60, 220, 420, kColorGreen);
    box->flags |= 0x0001;  // no background: a backdrop is wanted
    ComposeBox(box);
    PaintAll({picture, box});
    ASSERT_TRUE(PrepareTextBackdrop(box));
    const ShortRect b = TextBackdropState.bounds;
    SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
    PaintShortRect(b);
    SetForeColorRGB(RGBColor{0, 0, 0});
    sys::DrawObject strips = sys::NewRectRegion(b.left, b.top, b.right, b.top + 4);
    sys::DrawObject lower = sys::NewRectRegion(b.left, b.bottom - 4, b.right, b.bottom);
    sys::CombineRegions(strips, strips, lower, sys::kCombineOr);
    EXPECT_TRUE(EraseTextArea(box, strips));
    const ShortRect between{b.left, static_cast<std::int16_t>(b.top + 4), b.right, static_cast<std::int16_t>(b.bottom - 4)};
    const ShortRect top{b.left, b.top, b.right, static_cast<std::int16_t>(b.top + 4)};
    EXPECT_EQ(Count(Take(between), 0x0000FF), Take(between).size()) << "outside the region nothing is cleared";
    EXPECT_EQ(Count(Take(top), 0x0000FF), 0u) << "inside it the backdrop shows";
    sys::DeleteDrawingObject(lower);
    sys::DeleteDrawingObject(strips);
}

struct DrawnItem {
    ItemRecord* item;
    bool selected;
    std::int16_t flag;
    sys::DrawRect clip;
};
std::vector<DrawnItem> gDrawnItems;
int gSelectionNotes = 0;
ItemRecord* gSelectedItem = nullptr;
ItemRecord* gBlendedItem = nullptr;

// The anchored items the lines collected are drawn from the last collected
// to the first: for output without the ones kept off printouts and asking
// for a blend where there is one; on the screen each with its selected look
// and in the clip the lines had, whatever the item before left.
TEST_F(TextRedrawTest, CollectedItemsAreDrawnLastFirstForTheScreenOrForOutput) {
    ItemRecord* a = Picture(GetSpreadByIndex(1), 10, 10, 20, 20, 1);
    ItemRecord* b = Picture(a, 30, 10, 40, 20, 1);
    ItemRecord* c = Picture(b, 50, 10, 60, 20, 1);
    b->flags |= 0x0010;  // kept off printouts
    gSelectedItem = b;
    gBlendedItem = c;
    Handle list = kNoHandle;
    for (ItemRecord* item : {a, b, c}) ASSERT_TRUE(AppendItemToList(&list, item));
    const ItemPaintingHooks saved = GetItemPaintingHooks();
    ItemPaintingHooks hooks = saved;
    hooks.drawItem = [](ItemRecord* item, bool selected, std::int16_t flag) {
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(clip);
        sys::DrawRect bounds{};
        sys::GetRegionBounds(clip, &bounds);
        sys::DeleteDrawingObject(clip);
        gDrawnItems.push_back({item, selected, flag, bounds});
        ClipToShortRect(ShortRect{0, 0, 5, 5});
    };
    hooks.noteSelectionDisplay = [] { ++gSelectionNotes; };
    hooks.selectedLook = [](ItemRecord* item) { return item == gSelectedItem; };
    SetItemPaintingHooks(hooks);
    SetItemBlendTest([](ItemRecord* item) { return item == gBlendedItem; });
    struct Case {
        std::int16_t mode;
        bool prepare;
        std::vector<ItemRecord*> order;
        std::vector<bool> selected;
        std::vector<std::int16_t> flags;
        int notes;
    };
    const Case cases[] = {
        {kOutputOffscreen, true, {c, a}, {false, false}, {1, 0}, 0},
        {kOutputSystemPrinting, false, {c, a}, {false, false}, {1, 0}, 0},
        {kOutputScreen, true, {c, b, a}, {false, true, false}, {0, 0, 0}, 1},
        {kOutputScreen, false, {c, b, a}, {false, true, false}, {0, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "output mode " << k.mode << (k.prepare ? ", noting the selection" : ""));
        gDrawnItems.clear();
        gSelectionNotes = 0;
        ClipToShortRect(ShortRect{20, 30, 120, 140});
        SetOutputMode(k.mode);
        DrawItemList(list, k.prepare);
        SetOutputMode(kOutputScreen);
        ASSERT_EQ(gDrawnItems.size(), k.order.size());
        for (std::size_t i = 0; i < k.order.size(); ++i) {
            EXPECT_EQ(gDrawnItems[i].item, k.order[i]) << i;
            EXPECT_EQ(gDrawnItems[i].selected, k.selected[i]) << i;
            EXPECT_EQ(gDrawnItems[i].flag, k.flags[i]) << i;
            if (k.mode == kOutputScreen) {
                EXPECT_EQ(gDrawnItems[i].clip.left, 20) << i;
                EXPECT_EQ(gDrawnItems[i].clip.bottom, 140) << i;
            }
        }
        EXPECT_EQ(gSelectionNotes, k.notes);
        if (k.mode == kOutputScreen) {
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(clip);
            sys::DrawRect bounds{};
            sys::GetRegionBounds(clip, &bounds);
            sys::DeleteDrawingObject(clip);
            EXPECT_EQ(bounds.right, 120) << "the clip is put back";
        }
    }
    SetItemBlendTest(nullptr);
    SetItemPaintingHooks(saved);
    DisposeHandleAndClear(&list);
}

}  // namespace
