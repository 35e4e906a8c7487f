// Mouse text selection on composed stories in an installed font: presses
// placed through the character walk's positions, multiple clicks, Shift,
// dragging by units, dragging the selected text, and the word bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "editing/point_editing.h"
#include "editing/point_types.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/table_grid.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "shell/message_loop.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/character_walk.h"
#include "text/reflow.h"
#include "text/special_kind_modules.h"
#include "text/special_text.h"
#include "text/story_copy.h"
#include "text/style_records.h"
#include "text/text_drawing.h"
#include "text/text_keys.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "text_editing_fixture.h"
#include "typography/apply_style_sheet.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"

namespace {

// The steps of a drag: page points, the last one the release.
std::vector<FixedPoint> gSteps;
std::size_t gStep = 0;
std::uint16_t gStepModifiers = 0;
// Optional, step by step: the modifiers held, the port point (inside the
// view unless given), the milliseconds the step takes.
std::vector<std::uint16_t> gStepKeys;
std::vector<bool> gStepBelow;  // the pointer below the view
std::uint32_t gStepMilliseconds = 0;
// What each step found when it came: the capture and the cursor.
std::vector<sys::WindowHandle> gCaptures;
std::vector<sys::CursorHandle> gCursors;
bool gBelow = false;

FixedPoint EventPoint(const QueueEventRecord& e) { return FixedPoint{IntToFixed(e.v) / 4, IntToFixed(e.h) / 4}; }
// A point inside the view, or below it, in the port's coordinates now.
ShortPoint EventPort(const QueueEventRecord&) {
    ShortRect view{};
    GetDocViewRect(&view);
    return ShortPoint{static_cast<std::int16_t>(view.left + 20),
                      static_cast<std::int16_t>(gBelow ? view.bottom + 50 : view.top + 20)};
}
bool NextStep(QueueEventRecord* e) {
    gCaptures.push_back(sys::GetCaptureWindow());
    gCursors.push_back(sys::GetCursorShape());
    if (gStepMilliseconds) sys::AdvanceManualClock(gStepMilliseconds);
    gBelow = false;
    e->modifiers = gStepModifiers;
    if (gStep < gSteps.size()) {
        if (gStep < gStepBelow.size()) gBelow = gStepBelow[gStep];
        if (gStep < gStepKeys.size()) e->modifiers = gStepKeys[gStep];
        const FixedPoint p = gSteps[gStep++];
        e->h = static_cast<std::int16_t>((p.h * 4 + 0x8000) >> 16);
        e->v = static_cast<std::int16_t>((p.v * 4 + 0x8000) >> 16);
    }
    const bool down = gStep < gSteps.size();
    e->message = down ? 0 : 514;
    return down;
}
bool DragStarts() { return !gSteps.empty(); }

class TextSelectionTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        GetTextTrackingInput() = {EventPoint, NextStep, DragStarts, EventPort};
        gSteps.clear();
        gStep = 0;
        gStepModifiers = 0;
        gStepKeys.clear();
        gStepBelow.clear();
        gStepMilliseconds = 0;
        gCaptures.clear();
        gCursors.clear();
        sys::UseManualClock(true);
    }
    void TearDown() override {
        sys::UseManualClock(false);
        GetTextTrackingInput() = {};
        EditingTest::TearDown();
    }
    // The page point at the middle of the character at offset (on its line's baseline, a little above).
    FixedPoint PointAt(std::int32_t offset, double dh = 0.5) {
        TextBoxRecord* box = CurrentTextBox;
        std::int32_t line = 0;
        Fixed h = 0;
        box = LocateTextLine(box, offset, false, &line, &h);
        EXPECT_NE(box, nullptr);
        TextColumns columns{};
        SetupTextColumns(box, &columns);
        const LineRecord& r = GetBoxLines(box)[line];
        return FixedPoint{columns.frame.top + r.baseline - Pt(3), columns.frame.left + h + Pt(dh)};
    }
    // A press at the point, then the drag steps; ticks apart by `after`.
    // The press passes the message loop, which times the current event.
    void Press(FixedPoint p, std::uint16_t modifiers = 0, std::vector<FixedPoint> steps = {}, std::uint32_t after = 5) {
        sys::AdvanceManualClock((after * 50 + 2) / 3);
        sys::QueuedMessage message;
        message.time = sys::GetTickCount();
        RouteQueuedMessage(message);
        gSteps = std::move(steps);
        gStep = 0;
        gStepModifiers = modifiers;
        ModifierWord() = modifiers;
        CurrentTextMouseEvent = QueueEventRecord{};
        CurrentTextMouseEvent.message = 513;
        CurrentTextMouseEvent.time = MillisecondsToTicks(message.time);
        CurrentTextMouseEvent.h = static_cast<std::int16_t>((p.h * 4 + 0x8000) >> 16);
        CurrentTextMouseEvent.v = static_cast<std::int16_t>((p.v * 4 + 0x8000) >> 16);
        TrackTextSelection(false);
        ModifierWord() = 0;
    }
    std::pair<std::int32_t, std::int32_t> Selection() const { return {Rec()->selectionStart, Rec()->selectionEnd}; }
};

const std::string kText = "The quick brown fox jumps over the lazy dog.\rSecond paragraph here.";

TEST_F(TextSelectionTest, OneToFiveClicksSelectCaretWordLineParagraphStory) {
    EditBox(kText, 100);
    const FixedPoint inQuick = PointAt(6);  // "quick"
    Press(inQuick);
    EXPECT_EQ(Selection(), std::make_pair(6, 6));
    Press(inQuick);
    EXPECT_EQ(Selection(), std::make_pair(4, 9)) << "the word, without the space after it";
    EXPECT_TRUE(Rec()->flagsWord & kStoryWordSelection);
    Press(inQuick);
    std::int32_t lineStart = 0;
    const std::int32_t lineEnd = GetTextUnitAt(3, 6, &lineStart);
    EXPECT_EQ(lineStart, 0);
    EXPECT_GT(lineEnd, 9);
    EXPECT_EQ(Selection(), std::make_pair(0, lineEnd)) << "the line up to the next line's start";
    Press(inQuick);
    EXPECT_EQ(Selection(), std::make_pair(0, 45)) << "the paragraph with its break";
    Press(inQuick);
    EXPECT_EQ(Selection(), std::make_pair(0, static_cast<std::int32_t>(kText.size())));
    Press(inQuick);
    EXPECT_EQ(Selection(), std::make_pair(0, static_cast<std::int32_t>(kText.size()))) << "and any further";
}

TEST_F(TextSelectionTest, APressTooLateOnAnotherLineOrTooFarStartsANewSeries) {
    EditBox(kText, 100);
    const std::uint32_t doubleTicks = sys::GetDoubleClickTime() * 3 / 50;
    Press(PointAt(6));
    Press(PointAt(6), 0, {}, doubleTicks + 1);
    EXPECT_EQ(Selection(), std::make_pair(6, 6)) << "too late";
    Press(PointAt(50));
    EXPECT_EQ(Selection(), std::make_pair(50, 50)) << "another line";
    // The double-click width is screen pixels: in points it shrinks as the
    // view grows and grows as it shrinks.
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    ASSERT_GT(width, 0);
    for (const double scale : {4.0, 1.0, 0.5}) {
        SCOPED_TRACE(scale);
        GetDocumentRecord(slot_)->settings.viewScale = static_cast<Fixed>(scale * 65536);
        const double points = width / scale;
        Press(PointAt(6), 0, {}, doubleTicks + 1);
        Press(PointAt(6, 0.5 + points * 1.5));
        EXPECT_EQ(Selection().first, Selection().second) << "farther than the width";
        Press(PointAt(6), 0, {}, doubleTicks + 1);
        Press(PointAt(6, 0.5 + points * 0.4));
        EXPECT_LT(Selection().first, Selection().second) << "within it";
    }
}

TEST_F(TextSelectionTest, ShiftClickExtendsFromTheFixedEnd) {
    EditBox(kText, 100);
    SetStorySelection(story_, 4, 9);
    Rec()->flagsWord |= kStoryActiveEndIsEnd;
    Press(PointAt(16), kModifierShift);
    EXPECT_EQ(Selection(), std::make_pair(4, 16));
    Press(PointAt(1), kModifierShift, {}, 100);
    EXPECT_EQ(Selection(), std::make_pair(1, 4)) << "past the anchor the ends swap";
    // After a Shift-click the drag goes on character by character.
    SetStorySelection(story_, 4, 4);
    Rec()->flagsWord |= kStoryActiveEndIsEnd;
    Press(PointAt(10), kModifierShift, {PointAt(12), PointAt(13)}, 100);
    EXPECT_EQ(Selection(), std::make_pair(4, 13));
}

TEST_F(TextSelectionTest, ADoubleClickDragGrowsByWholeWordsAndKeepsTheFirst) {
    EditBox(kText, 300);
    Press(PointAt(11));  // "brown"
    Press(PointAt(11), 0, {PointAt(17), PointAt(21)});
    EXPECT_EQ(Selection(), std::make_pair(10, 25)) << "brown fox jumps";
    Press(PointAt(11), 0, {}, 100);
    Press(PointAt(11), 0, {PointAt(5)});
    EXPECT_EQ(Selection(), std::make_pair(4, 15)) << "quick brown";
    // A plain drag selects character by character.
    Press(PointAt(4), 0, {PointAt(6), PointAt(8)}, 100);
    EXPECT_EQ(Selection(), std::make_pair(4, 8));
}

TEST_F(TextSelectionTest, APressBelowTheTextPutsTheCaretAtTheEndOfTheLastLine) {
    TextBoxRecord* box = EditBox("short text", 200, 200);
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    Press(FixedPoint{columns.frame.top + Pt(150), columns.frame.left + Pt(5)});
    EXPECT_EQ(Selection(), std::make_pair(10, 10));
}

class TextDragTest : public TextSelectionTest {
protected:
    void SetUp() override {
        TextSelectionTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(LoadApplicationPreferences());
        GetApplicationPreferences()->flags216 |= 0x0020;  // drag and drop text
        MakeHolders();
    }
    // Selects the word at offset with a double click, as a user would before dragging it.
    void DoubleClick(std::int32_t offset) {
        Press(PointAt(offset), 0, {}, 100);
        Press(PointAt(offset));
    }
};

TEST_F(TextDragTest, DraggingAWordMovesItAndLeavesNoDoubleSpace) {
    EditBox("one two three four", 300);
    DoubleClick(5);  // "two"
    ASSERT_EQ(Selection(), std::make_pair(4, 7));
    Press(PointAt(5), 0, {PointAt(13), PointAt(14, 0)}, 100);
    EXPECT_EQ(StoryText(), "one three two four");
    EXPECT_EQ(Selection(), std::make_pair(10, 13));
    ExpectSound(story_);
}

// A double-clicked word dropped anywhere beside other words stands apart
// from them by the spaces that followed it, and Undo puts everything back.
TEST_F(TextDragTest, AMovedWordTakesItsSpacesAlongAndUndoPutsItBack) {
    struct Case {
        const char* what;
        std::int32_t dropAt;
        double dh;
        const char* text;
        std::pair<std::int32_t, std::int32_t> selected;
    };
    const Case cases[] = {
        {"at the next word's start", 14, 0, "one three two four", {10, 13}},
        {"at the end of the next word", 13, 0, "one three two four", {10, 13}},
        {"in the space the word leaves", 8, 0, "one two three four", {4, 7}},
        {"before the first word", 0, 0, "two one three four", {0, 3}},
        // Where nothing follows a word one space parts the two: the paste
        // adds it before the word, the cut took the word's own along.
        {"after the last word", 18, 0.1, "one three four two", {15, 18}},
        {"inside a word, at its start", 10, 0, "one two three four", {4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox("one two three four", 300);
        CurrentItem = CurrentTextBox;
        PrepareUndo(kUndoNothing);
        DoubleClick(5);  // "two"
        ASSERT_EQ(Selection(), std::make_pair(4, 7));
        Press(PointAt(5), 0, {PointAt(c.dropAt, c.dh)}, 100);
        EXPECT_EQ(StoryText(), c.text);
        EXPECT_EQ(Selection(), c.selected);
        EXPECT_EQ(UndoState.recorded, kUndoDragMove);
        UndoLastOperation();
        EXPECT_EQ(StoryText(), "one two three four") << "Undo takes the move back";
        ASSERT_EQ(UndoState.undone, kUndoDragMove);
        RedoLastOperation();
        EXPECT_EQ(StoryText(), c.text) << "Redo moves it again";
        EXPECT_EQ(Selection(), c.selected);
        EXPECT_EQ(UndoState.recorded, kUndoDragMove) << "and the move can be undone again";
        UndoLastOperation();
        EXPECT_EQ(StoryText(), "one two three four");
        ExpectSound(story_);
        CurrentItem = nullptr;
        PrepareUndo(kUndoNothing);
    }
}

// A copy dragged with Shift is recorded as such: Undo takes the copy away.
TEST_F(TextDragTest, UndoTakesADraggedCopyAway) {
    EditBox("one two three four", 300);
    CurrentItem = CurrentTextBox;
    PrepareUndo(kUndoNothing);
    SetStorySelection(story_, 4, 7);
    Rec()->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
    Press(PointAt(5), kModifierShift, {PointAt(18, 0.1)}, 100);
    ASSERT_EQ(StoryText(), "one two three fourtwo");
    EXPECT_EQ(UndoState.recorded, kUndoDragCopy);
    UndoLastOperation();
    EXPECT_EQ(StoryText(), "one two three four");
    RedoLastOperation();
    EXPECT_EQ(StoryText(), "one two three fourtwo") << "Redo copies it again";
    EXPECT_EQ(Selection(), std::make_pair(18, 21));
    EXPECT_EQ(UndoState.recorded, kUndoDragCopy);
    UndoLastOperation();
    EXPECT_EQ(StoryText(), "one two three four");
    CurrentItem = nullptr;
    PrepareUndo(kUndoNothing);
}

TEST_F(TextDragTest, ADropInsideTheSelectionChangesNothingAndShiftCopies) {
    EditBox("one two three four", 300);
    DoubleClick(5);
    Press(PointAt(5), 0, {PointAt(6)}, 100);
    EXPECT_EQ(StoryText(), "one two three four");
    // Shift at the drop copies, the selected text stays.
    SetStorySelection(story_, 4, 7);
    Press(PointAt(5), kModifierShift, {PointAt(18, 0.1)}, 100);
    EXPECT_EQ(StoryText(), "one two three fourtwo");
}

TEST_F(TextDragTest, AModuleRefusingTheDropKeepsTheText) {
    EditBox("one two three four", 300);
    test_callbacks::Listen({kCallbackTextDrop}, [](std::int16_t, void* record) {
        static_cast<TextDropRecord*>(record)->allowed = 0;
    });
    DoubleClick(5);
    Press(PointAt(5), 0, {PointAt(13), PointAt(14, 0)}, 100);
    EXPECT_EQ(StoryText(), "one two three four");
    test_callbacks::StopHost();
}

// Modules find the drop's fields at fixed offsets: the move flag at byte 8,
// the allowed flag at 9, the story at 12, the selection at 16 and 20 and
// the drop position at 24, which a module may change.
TEST_F(TextDragTest, AModuleReadsTheDropAtItsOffsetsAndMayMoveIt) {
    EditBox("one two three four", 300);
    static std::vector<std::int32_t> heard;
    heard.clear();
    test_callbacks::Listen({kCallbackTextDrop}, [](std::int16_t, void* record) {
        auto* bytes = static_cast<std::uint8_t*>(record);
        std::int32_t start = 0, end = 0, drop = 0;
        std::memcpy(&start, bytes + 16, 4);
        std::memcpy(&end, bytes + 20, 4);
        std::memcpy(&drop, bytes + 24, 4);
        heard = {bytes[8], bytes[9], start, end, drop};
        const std::int32_t moved = 0;
        std::memcpy(bytes + 24, &moved, 4);
    });
    SetStorySelection(story_, 4, 7);
    Press(PointAt(5), 0, {PointAt(13), PointAt(14, 0)}, 100);
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0], 1) << "a move";
    EXPECT_EQ(heard[1], 1) << "allowed going in";
    EXPECT_EQ(heard[2], 4);
    EXPECT_EQ(heard[3], 7);
    EXPECT_EQ(heard[4], 14) << "where the pointer let go";
    EXPECT_EQ(StoryText().substr(0, 3), "two") << "the module's drop position holds";
    test_callbacks::StopHost();
}

TEST_F(TextSelectionTest, AltShiftClickGivesTheSelectedParagraphsTheClickedOnesFormat) {
    EditBox("first paragraph\rsecond paragraph");
    std::int32_t index = 0, start = 0;
    ParaFormatRecord record{};
    ASSERT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, 20, &index, &start), &record));
    record.attributes.alignment = 2;
    record.attributes.leftIndent = Pt(9);
    bool added = false;
    const std::int32_t right = FindOrAddParaFormatIn(slot_, record, &added);
    ASSERT_EQ(SetParaRunFormat(story_, 16, 32, right), 0);
    ReleaseParaFormatIn(slot_, right, false);
    Recompose(CurrentTextBox);
    SetStorySelection(story_, 3, 3);
    Press(PointAt(20), kModifierAlt | kModifierShift);
    ParaFormatRecord first{};
    ASSERT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, 3, &index, &start), &first));
    EXPECT_EQ(first.attributes.alignment, 2);
    EXPECT_EQ(first.attributes.leftIndent, Pt(9));
    EXPECT_EQ(Selection(), std::make_pair(3, 3)) << "the selection stays";
}

// A drag that ends on a null event tells the modules.
TEST_F(TextSelectionTest, ADragEndingOnANullEventSendsCallback96) {
    EditBox(kText, 100);
    static int heard = 0;
    heard = 0;
    test_callbacks::Listen({kCallbackSelectionDone}, [](std::int16_t, void*) { heard++; });
    Press(PointAt(4), 0, {PointAt(6)});
    EXPECT_EQ(heard, 0) << "a release is no null event";
    GetTextTrackingInput().nextStep = [](QueueEventRecord* e) {
        e->message = 0;
        return false;
    };
    Press(PointAt(4), 0, {}, 100);
    EXPECT_EQ(heard, 1);
    test_callbacks::StopHost();
}

// A move whose cut finds no room must not paste what the clipboard held before.
TEST_F(TextDragTest, AMoveWithoutRoomForTheCutChangesNothing) {
    EditBox("one two three four", 300);
    SetStorySelection(story_, 0, 3);
    ASSERT_FALSE(CopyTextToHolder(2));  // the clipboard holds "one"
    DoubleClick(5);
    SetScratchFreeSpaceSource([](std::int64_t* free) {
        *free = 0;
        return true;
    });
    Press(PointAt(5), 0, {PointAt(13), PointAt(14, 0)}, 100);
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(StoryText(), "one two three four");
}

// A press on a module's special run is offered to its module first
// (callback 183): a module that takes it ends the press with the caret
// there; runs with marker bits other than 0x60 alone are not offered.
std::vector<SpecialKindCallbackRecord> gHits;
bool gModuleTakes = false;
void HitModule(std::int16_t callback, void* raw, void*) {
    if (callback != kCallbackSpecialHit) return;
    auto* record = static_cast<SpecialKindCallbackRecord*>(raw);
    gHits.push_back(*record);
    if (gModuleTakes) record->flags |= kSpecialCallbackTookPress;
}

TEST_F(TextSelectionTest, APressOnAModulesRunIsOfferedToTheModuleFirst) {
    constexpr std::uint32_t kCreator = 0x41424320;  // "ABC "
    ASSERT_TRUE(RegisterSpecialKindModule(kCreator, HitModule, nullptr));
    struct Case {
        const char* name;
        std::uint32_t word;
        bool takes;
        std::int32_t pressAt;  // the run stands at 4
        std::size_t offered;
        bool tracked;  // the drag went on to offset 12
    };
    const Case cases[] = {
        {"taken", 0x41424301, true, 4, 1, false},
        {"declined", 0x41424301, false, 4, 1, true},
        {"both marker bits", 0x41424360, true, 4, 1, false},
        {"a marker", 0x41424340, true, 4, 0, true},
        {"a press elsewhere", 0x41424301, true, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox("The quick brown fox");
        ASSERT_EQ(InsertSpecialRun(story_, 4, c.word, 0, nullptr, nullptr), 0);
        ReflowChangedText(0);
        gHits.clear();
        gModuleTakes = c.takes;
        // A little left of the run, which takes no width: the offset found is its start.
        const FixedPoint at = PointAt(c.pressAt, c.pressAt == 4 ? -0.5 : 0.5);
        Press(at, 0, {PointAt(12), PointAt(12)}, 40);
        ASSERT_EQ(gHits.size(), c.offered);
        if (c.offered) {
            EXPECT_EQ(gHits[0].story, story_);
            EXPECT_EQ(gHits[0].offset, 4u);
            EXPECT_EQ(gHits[0].word, c.word);
        }
        if (c.tracked) EXPECT_EQ(Selection(), std::make_pair(c.pressAt, 12));
        else EXPECT_EQ(Selection(), std::make_pair(4, 4)) << "the module took the press";
    }
    UnregisterSpecialKindModule(kCreator, HitModule);
}

TEST_F(TextSelectionTest, WordBoundsByFlags) {
    EditBox("it's  a dog-day");
    struct Case {
        std::int32_t offset;
        std::uint16_t flags;
        std::int32_t start, end;
    };
    const std::vector<Case> cases = {
        {1, kWordWhole, 0, 2},
        {1, kWordWhole | kWordInnerPunctuation, 0, 4},
        {1, kWordBackward | kWordInnerPunctuation, 0, 2},
        {1, kWordInnerPunctuation, 1, 4},
        {1, kWordWhole | kWordInnerPunctuation | kWordTakeSpaces, 0, 6},
        {4, kWordWhole, 4, 6},  // the spaces
        // Taking spaces, a space run goes with the word before it.
        {5, kWordWhole | kWordInnerPunctuation | kWordTakeSpaces, 0, 6},
        {5, kWordInnerPunctuation | kWordTakeSpaces, 5, 6},
        {6, kWordWhole | kWordInnerPunctuation | kWordTakeSpaces, 6, 8},
        {11, kWordWhole | kWordInnerPunctuation, 11, 12},  // "-" is a unit of its own
        {14, kWordWhole, 12, 15},
    };
    for (const Case& c : cases) {
        std::int32_t start = -1, end = -1;
        FindWordBounds(story_, c.offset, c.flags, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end)) << c.offset << " flags " << c.flags;
    }
}

// A press left of a line of a paragraph with a drop cap: beside the drop
// cap it may reach the drop cap's line; on a line below the drop cap (in
// the paragraph's left indent) it stays on its own line.
TEST_F(TextSelectionTest, APressInTheIndentBelowADropCapStaysOnItsLine) {
    std::string text;
    for (int i = 0; i < 30; i++) text += "word ";
    TextBoxRecord* box = EditBox(text, 120, 300);
    Paras([](ParaAttributeSet& p) {
        p.dropCapLines = 2;
        p.dropCapChars = 1;
        p.leftIndent = Pt(10);
        p.leading = Pt(14);
    });
    Recompose(box);
    const LineRecord* lines = GetBoxLines(box);
    ASSERT_GE(box->lineCount, 6);
    ASSERT_EQ(lines[0].dropCapChars, 1);
    const std::int32_t below = 4;
    ASSERT_FALSE(IsLineSentinel(lines[below].kind));
    ASSERT_EQ(lines[below].left, Pt(10));
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    Press(FixedPoint{columns.frame.top + lines[below].baseline - Pt(3), columns.frame.left + Pt(3)}, 0, {}, 100);
    EXPECT_EQ(Selection().first, box->firstCharOffset + lines[below].start);
    // Beside the drop cap, a press on it reaches the drop cap's line.
    ASSERT_NE(lines[1].indent, 0);
    Press(FixedPoint{columns.frame.top + lines[1].baseline - Pt(3), columns.frame.left + Pt(12)}, 0, {}, 100);
    EXPECT_LT(Selection().first, box->firstCharOffset + lines[1].start);
}

// Alt+Shift-click gives the selected paragraphs the clicked paragraph's style
// sheet, so that their text takes the style sheet's character attributes.
// Documents made with the program's preferences, which give them their
// default style sheets.
class TextStyleClickTest : public TextSelectionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(LoadApplicationPreferences());
        TextSelectionTest::SetUp();
    }
};

TEST_F(TextStyleClickTest, AltShiftClickGivesTheSelectedParagraphsTheClickedOnesStyleSheet) {
    EditBox("first paragraph\rsecond paragraph");
    DocumentRecord* d = GetDocumentRecord(slot_);
    std::int32_t index = 0, start = 0;
    CharFormatRecord chars{};
    ASSERT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story_, 0, &index, &start, true), &chars));
    ParaFormatRecord para{};
    ASSERT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, 0, &index, &start), &para));
    auto add = [&](const char* name, double size) {
        const std::int32_t count = d->paragraphStyles ? GetHandleSize(d->paragraphStyles) / kParaStyleBytes : 0;
        ParaStyleRecord record{};
        std::strcpy(record.header.name, name);
        record.header.nextStyle = static_cast<std::int16_t>(count + 1);
        record.charStyle = -2;
        record.tabs = kNoHandle;
        record.paragraph = para.attributes;
        record.ownChars = chars.attributes;
        record.ownChars.size = Pt(size);
        EXPECT_TRUE(SetTableSize(&d->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    };
    const std::uint16_t small = add("Small", 12), large = add("Large", 20);
    SetStorySelection(story_, 0, 32);
    ASSERT_TRUE(ApplyParaStyleSheet(small, false, true));
    SetStorySelection(story_, 20, 20);
    ASSERT_TRUE(ApplyParaStyleSheet(large, false, true));
    auto sizeAt = [&](std::int32_t offset) {
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record));
        return record.attributes.size;
    };
    ASSERT_EQ(sizeAt(20), Pt(20));
    ASSERT_EQ(sizeAt(3), Pt(12));
    Recompose(CurrentTextBox);
    SetStorySelection(story_, 3, 3);
    Press(PointAt(20), kModifierAlt | kModifierShift);
    ParaFormatRecord first{};
    ASSERT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, 3, &index, &start), &first));
    EXPECT_EQ(first.styleSheet, large);
    EXPECT_EQ(sizeAt(3), Pt(20)) << "the text follows its new style sheet";
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
}

// A press in a turned box finds the character drawn under it: the point is
// taken back through the box's turn before the lines are searched.
TEST_F(TextSelectionTest, APressInATurnedBoxFindsTheCharacterUnderIt) {
    TextBoxRecord* box = EditBox(kText, 100);
    box->angle = IntToFixed(30);
    box->cacheFlags = 0;
    const TransformRecord* turn = GetTextContentTransform(box);
    ASSERT_NE(turn, nullptr);
    for (std::int32_t offset : {2, 11, 27, 50}) {
        const FixedPoint flat = PointAt(offset, 1);
        Press(TransformPoint(flat.v, flat.h, turn), 0, {}, 100);
        EXPECT_EQ(Selection(), std::make_pair(offset, offset));
    }
}

// On a text path a press finds the character standing on the path where it
// was pressed (the point projected onto the path).
TEST_F(TextSelectionTest, APressOnATextPathFindsTheCharacterStandingThere) {
    TextBoxRecord* box = EditBox("Along the path", 10, 10);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    Recompose(box);
    ASSERT_GT(box->lineCount, 0);
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const LineRecord& first = GetBoxLines(box)[0];
    ASSERT_FALSE(IsLineSentinel(first.kind));
    for (std::int32_t offset : {1, 6, 11}) {
        SCOPED_TRACE(offset);
        const Fixed h = columns.frame.left + LocateTextRunPosition(box, 0, offset) + Pt(1);
        TransformRecord t{};
        GetItemGeometryHooks().textPathTransform(box, h, &t);
        const FixedPoint onPage = TransformPoint(columns.frame.top + first.baseline - Pt(4), h, &t);
        Press(onPage, 0, {}, 100);
        EXPECT_EQ(Selection(), std::make_pair(offset, offset));
    }
}

// A row of two segments: a press on the second, above the baseline, finds
// that segment (the first segment's baseline is no line above it).
TEST_F(TextSelectionTest, APressOnARowsSecondSegmentFindsIt) {
    TextBoxRecord* box = EditBox(kText, 100);
    ASSERT_GE(box->lineCount, 4);
    LineRecord* lines = GetBoxLines(box);
    ASSERT_FALSE(IsLineSentinel(lines[2].kind));
    // The third line becomes a segment to the right on the second line's
    // row (the second line taken to end at 45 pt).
    lines[1].right = Pt(45);
    const Fixed shift = Pt(50) - lines[2].left;
    lines[2].flags |= kLineContinuation;
    lines[2].top = lines[1].top;
    lines[2].baseline = lines[1].baseline;
    lines[2].bottom = lines[1].bottom;
    lines[2].left += shift;
    lines[2].right += shift;
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    Press(FixedPoint{columns.frame.top + lines[2].baseline - Pt(3), columns.frame.left + lines[2].left + Pt(14)});
    EXPECT_GT(Selection().first, box->firstCharOffset + lines[2].start);
}

// Tracking in a document window of its own: the mouse is the window's
// while the selection or the dragged text follows it, and the view scrolls
// when the pointer is carried beyond its edge.
class TextTrackingWindowTest : public TextDragTest {
protected:
    void SetUp() override {
        TextDragTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass wc;
        wc.name = "VennarTextTracking";
        wc.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(wc);
        window_ = sys::CreateWindowWithClass(0, "VennarTextTracking", "", sys::kStyleVisible, 0, 0, 400, 300, 0, 0, 0,
                                             nullptr);
        ASSERT_NE(window_, 0u);
        ASSERT_NE(OpenDocumentPort(slot_, window_), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        LoadCursorTable();
        CurrentDocument->scrollV = 100;
        CurrentDocument->scrollVMax = 5000;
        GetTextSelectionDisplay().dropCaret = [](Handle, std::int32_t offset, bool drawing) {
            gDropCarets.emplace_back(offset, drawing);
        };
        gDropCarets.clear();
    }
    void TearDown() override {
        GetTextSelectionDisplay() = {};
        FreeCursorTable();
        CloseDocumentPort(slot_);
        sys::DestroyWindow(window_);
        sys::ResetWindowSystem();
        TextDragTest::TearDown();
    }
    static inline std::vector<std::pair<std::int32_t, bool>> gDropCarets;
    sys::WindowHandle window_ = 0;
};

TEST_F(TextTrackingWindowTest, ASelectionDragHoldsTheMouseAndScrollsBeyondTheView) {
    EditBox(kText, 100);
    gStepBelow = {false, true, false};
    Press(PointAt(4), 0, {PointAt(6), PointAt(7), PointAt(8)});
    EXPECT_EQ(Selection(), std::make_pair(4, 8));
    ASSERT_EQ(gCaptures.size(), 3u);
    for (sys::WindowHandle w : gCaptures) EXPECT_EQ(w, window_) << "the window holds the mouse during the drag";
    EXPECT_EQ(sys::GetCaptureWindow(), 0u) << "and lets it go at the release";
    EXPECT_GT(CurrentDocument->scrollV, 100) << "the pointer below the view scrolled it";
    const std::int32_t scrolled = CurrentDocument->scrollV;
    gStepBelow.clear();
    Press(PointAt(4), 0, {PointAt(6), PointAt(8)}, 100);
    EXPECT_EQ(CurrentDocument->scrollV, scrolled) << "inside the view nothing scrolls";
}

// The selection follows the pointer into the next box of the chain: the box
// under each step's point is the one hit, not the box of the press.
TEST_F(TextTrackingWindowTest, ADragIntoTheNextBoxOfTheChainSelectsThere) {
    TextBoxRecord* first = EditBox("first line\rsecond words here", 200, 16);
    TextBoxRecord* next = Box(200, 300, "", first);
    next->geometry.box = {Pt(72), Pt(320), Pt(374), Pt(522)};
    Recompose(first);
    ASSERT_EQ(next->firstCharOffset, 11) << "the second paragraph stands in the second box";
    CurrentItem = first;
    CurrentDocument->scrollV = 0;
    // The real mapping of screen to page, for the search of the box under the
    // pointer and for the hit test alike.
    GetTextTrackingInput().pagePoint = nullptr;
    auto screen = [&](std::int32_t offset) {
        CurrentTextBox = first;
        const FixedPoint page = PointAt(offset);
        SetSpreadOrigin(GetItemSpreadIndex(first));
        const FixedPoint view = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
        PortPointToScreen(&q);
        // The steps carry screen points as a quarter of their page values.
        return FixedPoint{IntToFixed(q.v) / 4, IntToFixed(q.h) / 4};
    };
    const FixedPoint press = screen(2), into = screen(19);  // "words" in the second box
    SetSpreadOrigin(GetItemSpreadIndex(first));
    CurrentTextBox = first;
    const FixedPoint at{press.v * 4, press.h * 4};
    sys::AdvanceManualClock(200);
    gSteps = {into, into};
    gStep = 0;
    CurrentTextMouseEvent = QueueEventRecord{};
    CurrentTextMouseEvent.message = 513;
    CurrentTextMouseEvent.h = static_cast<std::int16_t>(FixedRoundToInt(at.h));
    CurrentTextMouseEvent.v = static_cast<std::int16_t>(FixedRoundToInt(at.v));
    TrackTextSelection(false);
    EXPECT_EQ(Selection(), std::make_pair(2, 19));
    CurrentItem = nullptr;
}

// Dragging the selected text: the cursor says move or copy as Shift is at
// each step, and the drop caret shows where the text would go: drawn where
// a drop would change the text, blinking while it stays, erased when it
// moves, before the view scrolls and at the end.
TEST_F(TextTrackingWindowTest, DraggingTextShowsTheCursorAndTheDropCaret) {
    EditBox("one two three four", 300);
    ASSERT_NE(GetTableCursor(kCursorTextMove), GetTableCursor(kCursorTextCopy));
    DoubleClick(5);
    ASSERT_EQ(Selection(), std::make_pair(4, 7));
    gCaptures.clear();
    gCursors.clear();
    gStepMilliseconds = 600;  // more than a blink of the caret
    Press(PointAt(5), 0, {PointAt(13), PointAt(13), PointAt(13), PointAt(6), PointAt(14, 0)}, 100);
    EXPECT_EQ(StoryText(), "one three two four");
    using Caret = std::pair<std::int32_t, bool>;
    EXPECT_EQ(gDropCarets, (std::vector<Caret>{{13, true}, {13, false}, {13, true}, {13, false}, {14, true}, {14, false}}))
        << "a blink at each step at 13, none inside the selection, gone at the drop";
    ASSERT_EQ(gCaptures.size(), 5u);
    for (std::size_t i = 0; i < gCaptures.size(); i++) {
        EXPECT_EQ(gCaptures[i], window_) << i;
        EXPECT_EQ(gCursors[i], GetTableCursor(kCursorTextMove)) << i;
    }
    EXPECT_EQ(sys::GetCaptureWindow(), 0u);

    // Shift from the second step on: a copy from then on; the pointer
    // below the view at the third scrolls it, the caret taken off first
    // and drawn again where it stood.
    gDropCarets.clear();
    gCursors.clear();
    gStepMilliseconds = 0;
    SetStorySelection(story_, 10, 13);  // "two"
    gStepKeys = {0, kModifierShift, kModifierShift, kModifierShift};
    gStepBelow = {false, false, true, false};
    Press(PointAt(11), 0, {PointAt(16), PointAt(16), PointAt(16), PointAt(18, 0.1)}, 100);
    EXPECT_EQ(StoryText(), "one three two fourtwo");
    const std::vector<sys::CursorHandle> cursors{GetTableCursor(kCursorTextMove), GetTableCursor(kCursorTextMove),
                                                 GetTableCursor(kCursorTextCopy), GetTableCursor(kCursorTextCopy)};
    EXPECT_EQ(gCursors, cursors);
    EXPECT_EQ(gDropCarets, (std::vector<Caret>{{16, true}, {16, false}, {16, true}, {16, false}, {18, true}, {18, false}}));
    EXPECT_GT(CurrentDocument->scrollV, 100);
}

// A press in the empty column after a box break stands at the box's last
// offset, after the break, and starts a drag of a selection from there (the
// next box's text); dropped there again, the text goes before the break,
// where the caret of such a press stands.
TEST_F(TextDragTest, ADropAtThePressesBreakGoesBeforeTheBreak) {
    TextBoxRecord* box = EditBox("one two\x0cthree four", 300);
    box->columnCount = 2;
    TextBoxRecord* next = Box(300, 300, "", box);
    next->geometry.box = {Pt(500), Pt(72), Pt(802), Pt(374)};
    Recompose(box);
    ASSERT_EQ(next->firstCharOffset, 8);
    SetStorySelection(story_, 8, 13);  // "three"
    Rec()->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const FixedPoint secondColumn{columns.frame.top + Pt(6), columns.frame.left + Pt(250)};
    Press(secondColumn, 0, {secondColumn}, 100);
    EXPECT_EQ(StoryText(), "one twothree\x0c four");
    EXPECT_EQ(Selection(), std::make_pair(7, 12));
}

// A press in a box whose outline points are selected for editing leaves
// them deselected: the keys go to the text again.
TEST_F(TextSelectionTest, APressDeselectsTheBoxsOutlinePoints) {
    TextBoxRecord* box = EditBox(kText, 100);
    CurrentDocument->settings.editFlags |= kEditModeShape;
    box->shape = kShapePathBox;
    box->geometry.path = NewRectPath(box->geometry.box);
    InvalidateItemCaches(box, kChangeAll);
    Recompose(box);
    ASSERT_TRUE(SetAllPathPointsSelected(box, 1));
    Press(PointAt(4));
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    for (std::int16_t i = 0; i < 4; i++) EXPECT_FALSE(PathGetPointFlags(box->geometry.path, 0, i) & kSelectedPointFlag) << i;
    EXPECT_FALSE(PathData(box->geometry.path)->flags & kPathHasSelection);
}

// A drag that begins in a cell of a table grid tells the modules when it
// enters another box (callback 91), once; a module that installs a
// procedure there is called at every later step with the record as it
// left it. A drag that stays in its cell tells nothing.
struct CellHeard {
    int callbacks = 0, steps = 0;
    TableCellTrackRecord record{};
    std::uint8_t flagSeen = 0;
    const QueueEventRecord* event = nullptr;
};
CellHeard gCellHeard;
void CountCellStep(TableCellTrackRecord* record) {
    gCellHeard.steps++;
    gCellHeard.flagSeen = record->flag;
    gCellHeard.event = record->event;
}

TEST_F(TextTrackingWindowTest, ADragLeavingATableCellTellsTheModulesOnceAndRunsTheirProcedure) {
    TextBoxRecord* cellTemplate = EditBox("cell words here", 120, 40);
    ItemRecord* plain = AllocItemRecord(kItemPlain, true);
    plain->kind = kItemPlain;
    plain->shape = kShapeRectangle;
    plain->geometry.box = {Pt(200), Pt(72), Pt(260), Pt(392)};
    plain->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(plain, GetSpreadByIndex(1));
    std::int16_t error = 0;
    const GridLineLook look{Pt(1), 0, 1, 0};
    GroupRecord* table = CreateTable(plain, cellTemplate, 2, 1, look, look, nullptr, &error);
    ASSERT_NE(table, nullptr) << error;
    TextBoxRecord* a = AsTextBox(GetTableCell(table, 0, 0));
    TextBoxRecord* b = AsTextBox(GetTableCell(table, 1, 0));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(IsTableCell(a));
    // The cells' text runs from the first into the second: the search for
    // the box under the pointer finds only boxes of the story being edited.
    ASSERT_TRUE(LinkTextBoxes(a, b));
    story_ = a->content;
    ASSERT_EQ(b->content, a->content);
    ASSERT_GT(Rec()->length, 4);
    Chars(0, Rec()->length, [&](CharAttributeSet& attributes) {
        attributes.font = font_;
        attributes.size = Pt(12);
        attributes.scale = kFixedOne;
    });
    // A new-box character sends the second half into the second cell.
    InsertStoryBytes(story_, 15, reinterpret_cast<const std::uint8_t*>("\x0c"), 1);
    Recompose(a);
    ASSERT_GT(b->firstCharOffset, 0) << "the second cell holds text";
    CurrentDocument->scrollV = 0;
    GetTextTrackingInput().pagePoint = nullptr;
    auto screen = [&](TextBoxRecord* box, std::int32_t offset) {
        CurrentTextBox = box;
        const FixedPoint page = PointAt(offset);
        SetSpreadOrigin(GetItemSpreadIndex(box));
        const FixedPoint view = ScalePointToView(page.v, page.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
        PortPointToScreen(&q);
        return FixedPoint{IntToFixed(q.v) / 4, IntToFixed(q.h) / 4};
    };
    const FixedPoint press = screen(a, 1), inside = screen(a, 3), across = screen(b, b->firstCharOffset + 3);
    test_callbacks::Listen({kCallbackTableCellLeft}, [](std::int16_t, void* record) {
        auto* r = static_cast<TableCellTrackRecord*>(record);
        gCellHeard.callbacks++;
        gCellHeard.record = *r;
        r->procedure = CountCellStep;
        r->flag = 7;
    });
    auto drag = [&](std::vector<FixedPoint> steps) {
        gCellHeard = CellHeard{};
        sys::AdvanceManualClock(1000);
        SetSpreadOrigin(GetItemSpreadIndex(a));
        CurrentTextBox = a;
        CurrentItem = a;
        story_ = a->content;
        SetStorySelection(story_, 0, 0);
        gSteps = std::move(steps);
        gStep = 0;
        CurrentTextMouseEvent = QueueEventRecord{};
        CurrentTextMouseEvent.message = 513;
        CurrentTextMouseEvent.h = static_cast<std::int16_t>(FixedRoundToInt(press.h * 4));
        CurrentTextMouseEvent.v = static_cast<std::int16_t>(FixedRoundToInt(press.v * 4));
        TrackTextSelection(false);
    };
    drag({inside, inside});
    EXPECT_EQ(gCellHeard.callbacks, 0) << "the drag stayed in its cell";
    drag({inside, across, across, across});
    EXPECT_EQ(gCellHeard.callbacks, 1) << "heard once, when the pointer left the cell";
    EXPECT_EQ(gCellHeard.record.cell, a);
    EXPECT_EQ(gCellHeard.record.group, table);
    EXPECT_EQ(gCellHeard.record.pressH, static_cast<std::int16_t>(FixedRoundToInt(press.h * 4)));
    EXPECT_EQ(gCellHeard.record.pressV, static_cast<std::int16_t>(FixedRoundToInt(press.v * 4)));
    EXPECT_NE(gCellHeard.record.event, nullptr);
    EXPECT_EQ(gCellHeard.steps, 2) << "the procedure runs at the steps after the one that left the cell";
    EXPECT_EQ(gCellHeard.flagSeen, 7) << "with the flag the module left";
    EXPECT_EQ(gCellHeard.event, &CurrentTextMouseEvent);
    drag({inside});
    EXPECT_EQ(gCellHeard.steps, 0) << "the procedure lasts one drag";
    test_callbacks::StopHost();
    CurrentItem = nullptr;
}

// An upright line drawn into the document's window paints only within the
// view's drawable rectangle (here the saved one of a spread being drawn),
// whatever the port's clip allows.
TEST_F(TextTrackingWindowTest, ALineDrawsNothingBeyondTheViewsDrawableRectangle) {
    CurrentDocument->scrollV = 0;
    TextBoxRecord* box = EditBox("a line long enough to cross the edge", 300);
    GraphicsPort* port = GetDocumentPort(slot_);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(CurrentPort(), port);
    SetSpreadOrigin(GetItemSpreadIndex(box));
    const auto dc = static_cast<sys::DeviceContext>(port->dc);
    auto ink = [&] {
        std::set<std::pair<int, int>> pixels;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if ((sys::GetPixelColor(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) pixels.insert({x, y});
        return pixels;
    };
    const ShortRect all{-2000, -2000, 4000, 4000};
    EraseShortRect(all);
    DrawTextBoxContent(box);
    const auto whole = ink();
    ASSERT_GT(whole.size(), 50u);
    // The drawable rectangle in port coordinates: its right edge 60 points
    // into the line.
    const FixedPoint edgePoint = ScalePointToView(box->geometry.box.top, box->geometry.box.left + Pt(60));
    const int edge = FixedRoundToInt(edgePoint.h);
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    std::uint16_t saved[4];
    std::copy(std::begin(view.savedDrawRect), std::end(view.savedDrawRect), saved);
    const std::uint16_t drawable[4] = {static_cast<std::uint16_t>(-3000), static_cast<std::uint16_t>(-3000),
                                       static_cast<std::uint16_t>(edge), 3000};
    std::copy(std::begin(drawable), std::end(drawable), view.savedDrawRect);
    DrawingSpread = true;
    EraseShortRect(all);
    DrawTextBoxContent(box);
    DrawingSpread = false;
    std::copy(std::begin(saved), std::end(saved), view.savedDrawRect);
    const auto cut = ink();
    ASSERT_FALSE(cut.empty()) << "the line is drawn up to the edge";
    int reach = 0;
    for (const auto& p : cut) reach = std::max(reach, p.first);
    std::set<std::pair<int, int>> expected;
    for (const auto& p : whole)
        if (p.first <= reach) expected.insert(p);
    EXPECT_LT(cut.size(), whole.size() * 3 / 4) << "nothing beyond the edge";
    EXPECT_TRUE(cut == expected) << "the part inside is drawn as before, nothing beyond the edge";
}

// The bounds of a range on a text path follow the path: along a slanting
// path they are tall as well as wide, and hold the glyphs standing there.
TEST_F(TextSelectionTest, RangeBoundsOnATextPathFollowThePath) {
    const std::string text = "Along the path";
    TextBoxRecord* box = EditBox(text, 10, 10);
    box->shape = kShapeLine;
    box->geometry.ends[0] = {Pt(300), Pt(100)};
    box->geometry.ends[1] = {Pt(100), Pt(400)};
    InvalidateItemCaches(box, kChangeAll);
    Recompose(box);
    ASSERT_GT(box->lineCount, 0);
    FixedRect all{};
    TextBoxRecord* holder = nullptr;
    ASSERT_TRUE(GetTextRangeBounds(box, 0, static_cast<std::int32_t>(text.size()), &all, &holder));
    EXPECT_EQ(holder, box);
    EXPECT_GT(all.bottom - all.top, Pt(30)) << "the slant adds height";
    EXPECT_GT(all.right - all.left, Pt(40));
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const LineRecord& first = GetBoxLines(box)[0];
    for (std::int32_t offset : {1, 6, 11}) {
        SCOPED_TRACE(offset);
        const Fixed h = columns.frame.left + LocateTextRunPosition(box, 0, offset) + Pt(1);
        TransformRecord t{};
        GetItemGeometryHooks().textPathTransform(box, h, &t);
        const FixedPoint glyph = TransformPoint(columns.frame.top + first.baseline - Pt(4), h, &t);
        EXPECT_GE(glyph.v, all.top);
        EXPECT_LE(glyph.v, all.bottom);
        EXPECT_GE(glyph.h, all.left);
        EXPECT_LE(glyph.h, all.right);
    }
    FixedRect part{};
    ASSERT_TRUE(GetTextRangeBounds(box, 0, 5, &part, nullptr));
    EXPECT_LT(part.right - part.left, all.right - all.left);
    EXPECT_FALSE(GetTextRangeBounds(box, 5, 2, &part, nullptr)) << "a reversed range";
}

}  // namespace
