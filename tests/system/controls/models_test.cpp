// The rules behind the controls: edit buffer, list selection, ranges, tabs.
#include <gtest/gtest.h>

#include "system/controls/control_messages.h"
#include "system/controls/edit_buffer.h"
#include "system/controls/list_model.h"
#include "system/controls/range_models.h"

namespace {

using sys::EditBuffer;
using sys::ListModel;
using sys::ListSelectionMode;

constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kHome = 0x24, kEnd = 0x23, kSpace = 0x20;

TEST(EditBuffer, LimitRefusesTypingAndCutsPastes) {
    EditBuffer b;
    b.SetLimit(5);
    for (char16_t c : std::u16string(u"abcde")) EXPECT_TRUE(b.TypeCharacter(c).changed);
    EditBuffer::Change c = b.TypeCharacter(u'f');
    EXPECT_FALSE(c.changed);
    EXPECT_TRUE(c.hitLimit);
    EXPECT_EQ(b.Text(), u"abcde");
    // Replacing a selection frees room for what fits.
    b.SetSelection(1, 3);
    c = b.ReplaceSelection(u"XYZW");
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(c.hitLimit);
    EXPECT_EQ(b.Text(), u"aXYde");
    EXPECT_EQ(b.Caret(), 3u);
}

TEST(EditBuffer, SingleLineStopsAtBreakMultiLineKeepsCrLf) {
    EditBuffer single;
    single.ReplaceSelection(u"one\ntwo");
    EXPECT_EQ(single.Text(), u"one");
    EditBuffer multi({.multiLine = true});
    multi.ReplaceSelection(u"one\ntwo\r\nthree\rfour");
    EXPECT_EQ(multi.Text(), u"one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(multi.LineCount(), 4u);
    EXPECT_EQ(multi.Line(2), u"three");
    EXPECT_EQ(multi.LineFromPosition(multi.LineStart(3)), 3u);
    // Up and down keep the column; the caret never sits inside a break.
    multi.SetSelection(7, 7);  // "tw|o"
    multi.MoveUp(false);
    EXPECT_EQ(multi.Caret(), 2u);
    multi.MoveDown(false);
    multi.MoveDown(false);
    EXPECT_EQ(multi.Caret(), multi.LineStart(2) + 2);
    multi.SetSelection(4, 4);  // between \r and \n
    EXPECT_EQ(multi.Caret(), 3u);
    multi.MoveRight(false);
    EXPECT_EQ(multi.Caret(), 5u);
}

TEST(EditBuffer, UndoTakesBackATypingRunAndRedoes) {
    EditBuffer b;
    b.SetText(u"start ");
    b.SetSelection(6, 6);
    for (char16_t c : std::u16string(u"word")) b.TypeCharacter(c);
    b.DeleteBackward();
    EXPECT_EQ(b.Text(), u"start wor");
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), u"start word");
    ASSERT_TRUE(b.Undo());  // a second undo restores the undone edit
    EXPECT_EQ(b.Text(), u"start wor");
    b.SetText(u"x");
    EXPECT_FALSE(b.CanUndo());
    // A run of typing is one step.
    b.SetSelection(1, 1);
    for (char16_t c : std::u16string(u"yz")) b.TypeCharacter(c);
    b.Undo();
    EXPECT_EQ(b.Text(), u"x");
}

TEST(EditBuffer, StylesOfTheText) {
    EditBuffer upper({.upperCase = true});
    upper.ReplaceSelection(u"mixed \u00e9");
    EXPECT_EQ(upper.Text(), u"MIXED \u00c9");
    EditBuffer lower({.lowerCase = true});
    lower.ReplaceSelection(u"MiXeD");
    EXPECT_EQ(lower.Text(), u"mixed");
    EditBuffer readOnly({.readOnly = true});
    readOnly.SetText(u"fixed");
    readOnly.SelectAll();
    EXPECT_TRUE(readOnly.ReplaceSelection(u"no").refused);
    EXPECT_TRUE(readOnly.DeleteBackward().refused);
    EXPECT_EQ(readOnly.SelectedText(), u"fixed");
    EditBuffer digits({.numbersOnly = true});
    EXPECT_TRUE(digits.TypeCharacter(u'a').refused);
    EXPECT_TRUE(digits.TypeCharacter(u'7').changed);
    EXPECT_EQ(digits.Text(), u"7");
}

TEST(EditBuffer, WordMovesAndSelection) {
    EditBuffer b;
    b.SetText(u"alpha, beta gamma");
    b.MoveEnd(false);
    b.MoveLeft(true, true);
    EXPECT_EQ(b.SelectedText(), u"gamma");
    b.MoveLeft(true, true);
    EXPECT_EQ(b.SelectedText(), u"beta gamma");
    b.MoveHome(false);
    b.MoveRight(false, true);
    EXPECT_EQ(b.Caret(), 5u);
    b.SelectWordAt(8);
    EXPECT_EQ(b.SelectedText(), u"beta ");
    b.SetSelection(0, -1);
    EXPECT_EQ(b.SelectionEnd(), b.Length());
    b.DeleteBackward(false);
    EXPECT_EQ(b.Text(), u"");
}

ListModel Letters(ListSelectionMode mode) {
    ListModel m;
    m.SetMode(mode);
    for (const char* t : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) m.Add({t});
    return m;
}

TEST(ListModel, ExtendedSelectionWithShiftAndControl) {
    ListModel m = Letters(ListSelectionMode::kExtended);
    m.Click(1, 0);
    m.Click(3, 1);  // Shift: 1..3
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{1, 2, 3}));
    m.Click(5, 2);  // Control: adds 5, anchor moves
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{1, 2, 3, 5}));
    m.Click(2, 2);  // Control on a selected item takes it away
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{1, 3, 5}));
    m.Click(4, 1 | 2);  // Shift+Control: adds anchor..4, keeps the rest
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{1, 2, 3, 4, 5}));
    m.Click(0, 0);  // a plain click starts again
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{0}));
    // Keys: Shift+Down extends from the anchor; Control+Down moves only the caret.
    m.Key(kDown, 1, 4);
    m.Key(kDown, 1, 4);
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{0, 1, 2}));
    m.Key(kDown, 2, 4);
    EXPECT_EQ(m.Caret(), 3);
    EXPECT_EQ(m.SelectedCount(), 3);
    m.Key(kSpace, 2, 4);  // Control+Space toggles the caret item
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{0, 1, 2, 3}));
    m.Key(kEnd, 0, 4);
    EXPECT_EQ(m.SelectedItems(), (std::vector<int>{5}));
}

TEST(ListModel, SingleAndMultipleSelection) {
    ListModel single = Letters(ListSelectionMode::kSingle);
    single.Click(2, 1);  // modifiers mean nothing here
    EXPECT_EQ(single.CurrentSelection(), 2);
    single.Key(kUp, 0, 4);
    EXPECT_EQ(single.CurrentSelection(), 1);
    single.Key(kHome, 0, 4);
    EXPECT_EQ(single.CurrentSelection(), 0);
    single.Key(0x22 /* page down */, 0, 4);
    EXPECT_EQ(single.CurrentSelection(), 3);
    EXPECT_FALSE(single.SetSelected(1, true));  // a single list has no multiple selection
    ListModel multi = Letters(ListSelectionMode::kMultiple);
    multi.Click(1, 0);
    multi.Click(3, 0);
    multi.Click(1, 0);
    EXPECT_EQ(multi.SelectedItems(), (std::vector<int>{3}));
    multi.Key(kDown, 0, 4);  // arrows move the caret only
    EXPECT_EQ(multi.SelectedItems(), (std::vector<int>{3}));
    multi.Key(kSpace, 0, 4);
    EXPECT_EQ(multi.SelectedItems(), (std::vector<int>{2, 3}));
}

TEST(ListModel, SortedInsertAndFind) {
    ListModel m;
    m.SetSorted(true);
    for (const char* t : {"pear", "Apple", "banana", "apple", "Cherry"}) m.Add({t});
    std::vector<std::string> order;
    for (int i = 0; i < m.Count(); ++i) order.push_back(m.Item(i)->text);
    EXPECT_EQ(order, (std::vector<std::string>{"Apple", "apple", "banana", "Cherry", "pear"}));
    EXPECT_EQ(m.Find("BAN", -1, false), 2);
    EXPECT_EQ(m.Find("apple", 0, true), 1);
    EXPECT_EQ(m.Find("apple", 1, true), 0);  // wraps around
    EXPECT_EQ(m.Find("kiwi", -1, false), -1);
    m.Click(3, 0);
    m.Delete(1);
    EXPECT_EQ(m.CurrentSelection(), 2);  // the selected item moved up with the deletion
}

TEST(ListModel, TypingSelectsByPrefix) {
    ListModel m;
    for (const char* t : {"Cyan", "Magenta", "Maroon", "Mauve", "Yellow"}) m.Add({t});
    uint32_t t = 1000;
    m.TypeCharacter(U'm', t);
    EXPECT_EQ(m.CurrentSelection(), 1);
    m.TypeCharacter(U'a', t += 200);
    m.TypeCharacter(U'u', t += 200);
    EXPECT_EQ(m.CurrentSelection(), 3);  // "mau"
    m.TypeCharacter(U'm', t += 5000);   // after a pause: a new search from the next item
    EXPECT_EQ(m.CurrentSelection(), 1);
    m.TypeCharacter(U'm', t += 100);  // the same letter again steps on
    EXPECT_EQ(m.CurrentSelection(), 2);
    m.TypeCharacter(U'q', t += 5000);
    EXPECT_EQ(m.CurrentSelection(), 2);  // no match changes nothing
}

TEST(RangeModels, ScrollTrackUpDownProgress) {
    sys::ScrollState s;
    s.SetRange(0, 99);
    s.SetPage(10);
    EXPECT_EQ(s.HighestPosition(), 90);
    s.SetPosition(500);
    EXPECT_EQ(s.pos, 90);
    EXPECT_EQ(s.Target(sys::kScrollPageUp, 1, 0), 80);
    EXPECT_EQ(s.Target(sys::kScrollTop, 1, 0), 0);
    int32_t start, length;
    s.ThumbGeometry(100, &start, &length);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(start, 90);
    EXPECT_EQ(s.PositionFromThumb(100, 45), 45);

    sys::TrackBarState t;
    t.SetRange(0, 50);
    EXPECT_EQ(t.pageSize, 10);
    uint32_t code;
    EXPECT_EQ(t.KeyTarget(kRight, &code), 1);
    EXPECT_EQ(code, sys::kTrackLineDown);
    EXPECT_EQ(t.KeyTarget(kEnd, &code), 50);
    EXPECT_EQ(t.PositionFromPixel(10, 100, 60), 25);
    EXPECT_EQ(t.PixelFromPosition(10, 100, 25), 60);
    t.ticFrequency = 10;
    EXPECT_EQ(t.TicPositions(true), (std::vector<int32_t>{0, 10, 20, 30, 40, 50}));

    sys::UpDownState u;
    u.SetRange(1, 5);
    u.SetPosition(5);
    EXPECT_EQ(u.Step(1), 5);
    u.wrap = true;
    EXPECT_EQ(u.Step(1), 1);
    u.SetRange(10, 0);  // reversed: Up still goes towards the upper end
    u.SetPosition(5);
    EXPECT_EQ(u.Step(1), 4);
    EXPECT_EQ(u.FormatPosition(-1234567, true), "-1,234,567");
    int32_t v;
    EXPECT_TRUE(sys::UpDownState::ParsePosition("1,234", 10, &v));
    EXPECT_EQ(v, 1234);
    EXPECT_FALSE(sys::UpDownState::ParsePosition("12a", 10, &v));
    EXPECT_EQ(u.IncrementAfter(0), 1);
    EXPECT_EQ(u.IncrementAfter(6000), 20);

    sys::ProgressState p;
    p.SetPosition(95);
    p.StepIt();
    EXPECT_EQ(p.pos, 5);  // wraps past the end
    EXPECT_EQ(p.FilledLength(200), 10);
}

TEST(RangeModels, TabPages) {
    sys::TabState tabs;
    EXPECT_EQ(tabs.Insert(0, {"&General"}), 0);
    EXPECT_EQ(tabs.current, 0);
    tabs.Insert(5, {"&Tabs"});
    tabs.Insert(1, {"&Rules"});
    EXPECT_EQ(tabs.items[1].text, "&Rules");
    EXPECT_EQ(tabs.Cycle(false), 1);
    EXPECT_EQ(tabs.Cycle(true), 2);
    EXPECT_EQ(tabs.FindMnemonic(U't'), 2);
    EXPECT_EQ(tabs.KeyTarget(kLeft), 0);
    tabs.Select(2);
    tabs.Delete(0);
    EXPECT_EQ(tabs.current, 1);
    tabs.Delete(1);
    EXPECT_EQ(tabs.current, -1);
}

}  // namespace
