// List boxes, combo boxes and tab controls driven by the mouse and keys.
#include <cstring>

#include "dialog_support.h"
#include "system/controls/scroll_bars.h"

using namespace sys;

namespace {

void AddColours(WindowHandle d, uint32_t id, uint32_t message) {
    for (const char* t : {"Cyan", "Magenta", "Maroon", "Yellow", "Black", "Blue"})
        SendDialogItemMessage(d, id, message, 0, reinterpret_cast<LParam>(t));
}

std::vector<int> Selected(WindowHandle d) {
    int32_t items[16];
    int n = static_cast<int>(SendDialogItemMessage(d, 16, kListGetSelItems, 16, reinterpret_cast<LParam>(items)));
    return std::vector<int>(items, items + std::max(0, n));
}

int Notified(uint32_t id, uint32_t code) {
    int n = 0;
    for (uint32_t c : TheLog().commands) n += c == MakeLong(id, code);
    return n;
}

}  // namespace

TEST_F(DialogTest, ListBoxExtendedSelectionWithShiftAndControlClicks) {
    WindowHandle d = Open(100);
    AddColours(d, 16, kListAddString);
    WindowHandle list = GetDialogItem(d, 16);
    auto clickRow = [&](int row, int modifiers) {
        Rect r;
        SendWindowMessage(list, kListGetItemRect, static_cast<WParam>(row), reinterpret_cast<LParam>(&r));
        Click(list, 10, (r.top + r.bottom) / 2, modifiers);
        Pump(d);
    };
    clickRow(1, 0);
    clickRow(3, 1);
    EXPECT_EQ(Selected(d), (std::vector<int>{1, 2, 3}));
    clickRow(5, 2);
    EXPECT_EQ(Selected(d), (std::vector<int>{1, 2, 3, 5}));
    clickRow(2, 2);
    EXPECT_EQ(Selected(d), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(GetFocusWindow(), list);
    Key(kKeyUp, 1);  // Shift+Up: from the anchor (2) to 1
    Pump(d);
    EXPECT_EQ(Selected(d), (std::vector<int>{1, 2}));
    EXPECT_EQ(Notified(16, kListSelChange), 5);
    // The messages see the same selection.
    EXPECT_EQ(SendWindowMessage(list, kListGetSelCount), 2);
    EXPECT_EQ(SendWindowMessage(list, kListGetSel, 2), 1);
    EXPECT_EQ(SendWindowMessage(list, kListGetSel, 3), 0);
    EXPECT_EQ(SendWindowMessage(list, kListGetSel, 99), kListError);
}

TEST_F(DialogTest, ComboBoxSelectsByTyping) {
    WindowHandle d = Open(100);
    AddColours(d, 17, kComboAddString);
    WindowHandle combo = GetDialogItem(d, 17);
    MoveDialogFocus(d, combo);
    Type("ma");
    Pump(d);
    EXPECT_EQ(SendWindowMessage(combo, kComboGetCurSel), 1);
    EXPECT_EQ(GetWindowText(combo), "Magenta");
    Type("r");  // "mar"
    Pump(d);
    EXPECT_EQ(GetWindowText(combo), "Maroon");
    AdvanceManualClock(2000);
    Type("b");
    Pump(d);
    EXPECT_EQ(GetWindowText(combo), "Black");
    Key(kKeyDown);  // the arrows step through the list without opening it
    Pump(d);
    EXPECT_EQ(GetWindowText(combo), "Blue");
    EXPECT_EQ(SendWindowMessage(combo, kComboGetDroppedState), 0);
    EXPECT_EQ(Notified(17, kComboSelChange), 4);
}

TEST_F(DialogTest, ComboBoxDropsDownAndTakesAClick) {
    WindowHandle d = Open(100);
    AddColours(d, 17, kComboAddString);
    WindowHandle combo = GetDialogItem(d, 17);
    Click(combo);
    Pump(d);
    ASSERT_EQ(SendWindowMessage(combo, kComboGetDroppedState), 1);
    EXPECT_EQ(Notified(17, kComboDropDownNote), 1);
    Rect dropped;
    SendWindowMessage(combo, kComboGetDroppedControlRect, 0, reinterpret_cast<LParam>(&dropped));
    EXPECT_EQ(dropped.top, GetWindowRect(combo).top);
    // The list is a top-level window below the combo box; click its fourth row.
    std::vector<WindowHandle> tops = GetTopLevelWindows();
    WindowHandle list = 0;
    for (WindowHandle t : tops)
        if (GetWindowClassName(t) == kComboListClass && IsWindowVisible(t)) list = t;
    ASSERT_NE(list, 0u);
    EXPECT_EQ(GetWindowRect(list).top, GetWindowRect(combo).bottom);
    Rect row;
    SendWindowMessage(list, kListGetItemRect, 3, reinterpret_cast<LParam>(&row));
    Rect lr = GetWindowRect(list);
    Point at = ClientToScreen(list, Point{10, (row.top + row.bottom) / 2});
    Click(list, at.x - lr.left, at.y - lr.top);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(combo, kComboGetDroppedState), 0);
    EXPECT_EQ(GetWindowText(combo), "Yellow");
    EXPECT_EQ(Notified(17, kComboSelEndOk), 1);
    EXPECT_EQ(Notified(17, kComboCloseUp), 1);
    // F4 opens, Escape closes without taking the new choice.
    Key(kKeyF1 + 3);
    Key(kKeyDown);
    Key(kKeyEscape);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(combo, kComboGetDroppedState), 0);
    EXPECT_EQ(GetWindowText(combo), "Yellow");
    EXPECT_TRUE(IsWindow(d)) << "Escape in an open list does not cancel the dialog";
}

namespace {
// A tab control whose parent shows one page per tab and can refuse a change.
struct Pages {
    WindowHandle page[2] = {0, 0};
    bool refuse = false;
};
Pages& ThePages() {
    static Pages p;
    return p;
}
intptr_t PagesProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageNotify) {
        auto* h = reinterpret_cast<const NotifyHeader*>(lp);
        TheLog().notifications.push_back(h->code);
        if (h->code == kTabSelChanging) {
            SetDialogMessageResult(w, ThePages().refuse ? 1 : 0);
            return 1;
        }
        if (h->code == kTabSelChange) {
            int cur = static_cast<int>(SendWindowMessage(h->from, kTabGetCurSel));
            for (int i = 0; i < 2; ++i) ShowWindow(ThePages().page[i], i == cur ? kShow : kShowHide);
        }
        return 1;
    }
    return RecordingDialogProc(w, m, wp, lp);
}
}  // namespace

TEST_F(DialogTest, TabControlSwitchesPages) {
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    WindowHandle d = CreateDialogFromTemplate(t, 0, PagesProc, 0);
    SetActiveWindow(d);
    WindowHandle tab = GetDialogItem(d, 22);
    for (const char* name : {"&General", "&Tabs"}) {
        TabItemRecord rec;
        rec.mask = kTabItemText;
        rec.text = const_cast<char*>(name);
        SendWindowMessage(tab, kTabInsertItem, 9, reinterpret_cast<LParam>(&rec));
    }
    Rect page = GetWindowRect(tab);
    Point tl = ScreenToClient(d, Point{page.left, page.top});
    for (int i = 0; i < 2; ++i)
        ThePages().page[i] = CreateWindowWithClass(0, kStaticClass, i ? "tabs page" : "general page",
                                                   kStyleChild | (i ? 0 : kStyleVisible), tl.x + 4, tl.y + 30, 50, 20, d,
                                                   300 + i, 0, nullptr);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(tab, kTabGetCurSel), 0);
    Rect second;
    SendWindowMessage(tab, kTabGetItemRect, 1, reinterpret_cast<LParam>(&second));
    Click(tab, second.left + 5, second.top + 5);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(tab, kTabGetCurSel), 1);
    EXPECT_FALSE(IsWindowVisible(ThePages().page[0]));
    EXPECT_TRUE(IsWindowVisible(ThePages().page[1]));
    // The arrows move between tabs; a refused change stays.
    Key(kKeyLeft);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(tab, kTabGetCurSel), 0);
    EXPECT_TRUE(IsWindowVisible(ThePages().page[0]));
    ThePages().refuse = true;
    Key(kKeyRight);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(tab, kTabGetCurSel), 0);
    ThePages().refuse = false;
    std::vector<int32_t> expected{kNotifySetFocus, kNotifyClick, kTabSelChanging, kTabSelChange,
                                  kTabKeyDown,     kTabSelChanging, kTabSelChange, kTabKeyDown, kTabSelChanging};
    EXPECT_EQ(TheLog().notifications, expected);
}

TEST_F(DialogTest, TrackBarAndUpDownReportToTheParent) {
    WindowHandle d = Open(100);
    WindowHandle track = GetDialogItem(d, 19);
    SendWindowMessage(track, kTrackSetRange, 1, MakeLong(0, 10));
    MoveDialogFocus(d, track);
    Key(kKeyRight);
    Key(kKeyEnd);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(track, kTrackGetPos), 10);
    std::vector<std::pair<uint32_t, uint32_t>> expected{{kMessageHScroll, kTrackLineDown}, {kMessageHScroll, kTrackEndTrack},
                                                        {kMessageHScroll, kTrackBottomCode}, {kMessageHScroll, kTrackEndTrack}};
    EXPECT_EQ(TheLog().scrolls, expected);
    TheLog().scrolls.clear();
    WindowHandle updown = GetDialogItem(d, 20);
    SendWindowMessage(updown, kUpDownSetRange32, 0, 3);
    SendWindowMessage(updown, kUpDownSetPos, 0, 2);
    Click(updown, 3, 2);  // the upper arrow
    Click(updown, 3, 2);
    Pump(d);
    EXPECT_EQ(LowWord(static_cast<uint64_t>(SendWindowMessage(updown, kUpDownGetPos))), 3);  // stops at the top
    int deltas = 0;
    for (int32_t n : TheLog().notifications) deltas += n == kUpDownDeltaPos;
    EXPECT_EQ(deltas, 2);
}

TEST_F(DialogTest, ScrollBarArrowsAndThumbAndTheSizeBox) {
    WindowHandle d = Open(100);
    WindowHandle bar = GetDialogItem(d, 18);
    ScrollInfo info;
    info.mask = kScrollInfoRange | kScrollInfoPage | kScrollInfoPos;
    info.min = 0;
    info.max = 99;
    info.page = 10;
    info.pos = 20;
    SetWindowScrollInfo(bar, kScrollBarControlItself, info, true);
    Rect r = GetClientRect(bar);
    Click(bar, r.Width() - 3, r.Height() / 2);  // the right arrow
    Pump(d);
    ASSERT_EQ(TheLog().scrolls.size(), 2u);
    EXPECT_EQ(TheLog().scrolls[0], std::make_pair(kMessageHScroll, kScrollLineDown));
    EXPECT_EQ(TheLog().scrolls[1], std::make_pair(kMessageHScroll, kScrollEnd));
    // The bar moves only when its owner says so.
    EXPECT_EQ(GetWindowScrollPosition(bar, kScrollBarControlItself), 20);
    TheLog().scrolls.clear();
    Click(bar, r.Width() - 20, r.Height() / 2);  // the page area right of the thumb
    Pump(d);
    EXPECT_EQ(TheLog().scrolls[0], std::make_pair(kMessageHScroll, kScrollPageDown));
    // A size box drags the window that holds it.
    Rect client = GetClientRect(d);
    WindowHandle box = CreateWindowWithClass(0, kScrollBarClass, "", kStyleChild | kStyleVisible | kScrollBarSizeBox | kScrollBarSizeGrip,
                                             client.right - 16, client.bottom - 16, 16, 16, d, 50, 0, nullptr);
    Rect before = GetWindowRect(d);
    Rect br = GetWindowRect(box);
    Point p{br.left + 8, br.top + 8};
    InjectMouseMove(p);
    InjectMouseButton(MouseButton::kLeft, true, p);
    InjectMouseMove(Point{p.x + 30, p.y + 20});
    InjectMouseButton(MouseButton::kLeft, false, Point{p.x + 30, p.y + 20});
    Pump(d);
    Rect after = GetWindowRect(d);
    EXPECT_EQ(after.Width(), before.Width() + 30);
    EXPECT_EQ(after.Height(), before.Height() + 20);
}

TEST_F(DialogTest, EditFormattingRectangleAndMultipleLines) {
    DialogTemplate t = FixtureTemplate(101);
    t.style |= kStyleVisible;
    t.items[0].style |= kEditMultiLine | kEditWantReturn;
    t.items[0].cy = 40;
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetActiveWindow(d);
    Pump(d);
    WindowHandle edit = GetDialogItem(d, 10);
    Rect fr{4, 3, 60, 30};
    SendWindowMessage(edit, kEditSetRect, 0, reinterpret_cast<LParam>(&fr));
    Rect got;
    SendWindowMessage(edit, kEditGetRect, 0, reinterpret_cast<LParam>(&got));
    EXPECT_EQ(got, fr);
    Type("one");
    Key(kKeyReturn);  // wanted by the edit: a new line, not the default button
    Type("two");
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "one\r\ntwo");
    EXPECT_EQ(SendWindowMessage(edit, kEditGetLineCount), 2);
    EXPECT_EQ(SendWindowMessage(edit, kEditLineIndex, 1), 5);
    EXPECT_TRUE(IsWindowVisible(d));
}

TEST_F(DialogTest, MultipleLineEditsWrapAtWords) {
    DialogTemplate t = FixtureTemplate(101);
    t.style |= kStyleVisible;
    t.items[0].style = (t.items[0].style & ~kEditAutoHScroll) | kEditMultiLine;
    t.items[0].cy = 40;
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetActiveWindow(d);
    Pump(d);
    WindowHandle edit = GetDialogItem(d, 10);
    SetWindowText(edit, "the quick brown fox jumps over the lazy dog and runs far away");
    // Positions of the words on the screen: later words sit on lower lines.
    auto yOf = [&](int pos) { return PointYOf(SendWindowMessage(edit, kEditPosFromChar, static_cast<WParam>(pos))); };
    auto xOf = [&](int pos) { return PointXOf(SendWindowMessage(edit, kEditPosFromChar, static_cast<WParam>(pos))); };
    EXPECT_EQ(yOf(4), yOf(0));
    EXPECT_GT(yOf(50), yOf(0));
    // Down keeps the column on the next shown line; Up comes back.
    SendWindowMessage(edit, kEditSetSel, 2, 2);
    Key(kKeyDown);
    Pump(d);
    uint32_t caret;
    SendWindowMessage(edit, kEditGetSel, reinterpret_cast<WParam>(&caret), 0);
    EXPECT_GT(yOf(static_cast<int>(caret)), yOf(2));
    EXPECT_LE(std::abs(xOf(static_cast<int>(caret)) - xOf(2)), 8);
    Key(kKeyUp);
    Pump(d);
    SendWindowMessage(edit, kEditGetSel, reinterpret_cast<WParam>(&caret), 0);
    EXPECT_EQ(caret, 2u);
    // No word is cut: every line starts after a space.
    int previousY = yOf(0);
    for (int i = 1; i < 62; ++i) {
        if (yOf(i) != previousY) {
            std::string text = GetWindowText(edit);
            EXPECT_EQ(text[static_cast<size_t>(i) - 1], ' ') << i;
            previousY = yOf(i);
        }
    }
}

TEST_F(DialogTest, MultipleLineEditsScrollWithTheirBar) {
    DialogTemplate t = FixtureTemplate(101);
    t.style |= kStyleVisible;
    t.items[0].style |= kEditMultiLine | kStyleVScroll;
    t.items[0].cy = 30;
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetActiveWindow(d);
    WindowHandle edit = GetDialogItem(d, 10);
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(edit, text);
    Pump(d);
    ScrollInfo info;
    ASSERT_TRUE(GetWindowScrollInfo(edit, kScrollBarVerticalOfWindow, &info));
    EXPECT_EQ(info.max, 20);  // 21 lines, the last one empty
    SendWindowMessage(edit, kEditLineScroll, 0, 3);
    EXPECT_EQ(SendWindowMessage(edit, kEditGetFirstVisibleLine), 3);
    SendWindowMessage(edit, kMessageVScroll, kScrollLineDown, 0);
    EXPECT_EQ(SendWindowMessage(edit, kEditGetFirstVisibleLine), 4);
    SendWindowMessage(edit, kMessageVScroll, kScrollTop, 0);
    EXPECT_EQ(SendWindowMessage(edit, kEditGetFirstVisibleLine), 0);
    // Moving the caret to the end brings the last line into view.
    Key(kKeyEnd, 2);
    Pump(d);
    EXPECT_GT(SendWindowMessage(edit, kEditGetFirstVisibleLine), 10);
    Pump(d);
    ASSERT_TRUE(GetWindowScrollInfo(edit, kScrollBarVerticalOfWindow, &info));
    EXPECT_EQ(info.pos, SendWindowMessage(edit, kEditGetFirstVisibleLine));
}

TEST_F(DialogTest, SimpleAndDropDownCombosKeepAnEditableField) {
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    for (auto& it : t.items)
        if (it.id == 17) it.style = (it.style & ~kComboTypeMask) | kComboSimple;
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetActiveWindow(d);
    WindowHandle combo = GetDialogItem(d, 17);
    AddColours(d, 17, kComboAddString);
    Pump(d);
    // The list is a visible child below the field.
    WindowHandle list = 0;
    for (WindowHandle c : GetChildWindows(combo))
        if (GetWindowClassName(c) == kComboListClass) list = c;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(IsWindowVisible(list));
    MoveDialogFocus(d, combo);
    Type("Teal");
    Pump(d);
    EXPECT_EQ(GetWindowText(combo), "Teal");
    EXPECT_GE(Notified(17, kComboEditChange), 4);
    EXPECT_EQ(SendWindowMessage(combo, kComboFindStringExact, static_cast<WParam>(-1), reinterpret_cast<LParam>("yellow")), 3);
    SendWindowMessage(combo, kComboSetCurSel, 3);
    EXPECT_EQ(GetWindowText(combo), "Yellow");
    EXPECT_EQ(SendWindowMessage(combo, kComboLimitText, 4), 1);
}

// The keys of an editable combo's list reach the combo box from its field:
// F4 and Alt+Down open and close the list, Down chooses the next entry,
// Escape and Return close the list while it is down.
TEST_F(DialogTest, AnEditableComboWorksItsListFromTheField) {
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    for (auto& it : t.items)
        if (it.id == 17) it.style = (it.style & ~kComboTypeMask) | kComboDropDown;
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetActiveWindow(d);
    WindowHandle combo = GetDialogItem(d, 17);
    AddColours(d, 17, kComboAddString);
    Pump(d);
    MoveDialogFocus(d, combo);
    Pump(d);
    ASSERT_NE(GetFocusWindow(), combo) << "the field has the focus";
    auto dropped = [&] { return SendWindowMessage(combo, kComboGetDroppedState) != 0; };
    struct Step {
        const char* what;
        int key, modifiers;
        bool down;
    };
    for (const Step& step : {Step{"F4 opens", kKeyF1 + 3, 0, true}, Step{"Escape closes", kKeyEscape, 0, false},
                             Step{"Alt+Down opens", kKeyDown, 4, true}, Step{"Alt+Up closes", kKeyUp, 4, false},
                             Step{"F4 opens again", kKeyF1 + 3, 0, true}, Step{"Return closes", kKeyReturn, 0, false}}) {
        SCOPED_TRACE(step.what);
        Key(step.key, step.modifiers);
        Pump(d);
        EXPECT_EQ(dropped(), step.down);
        EXPECT_TRUE(IsWindow(d)) << "the dialog stays";
    }
    Key(kKeyDown);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(combo, kComboGetCurSel), 0);
    EXPECT_EQ(GetWindowText(combo), "Cyan");
    Key(kKeyDown);
    Pump(d);
    EXPECT_EQ(GetWindowText(combo), "Magenta");
    DestroyWindow(d);
}

// A multi-column list lays its items down each column and columns left to
// right; clicks find the item under them and the horizontal bar moves by
// whole columns.
TEST_F(DialogTest, MultiColumnListsRunAcrossAndScrollByColumns) {
    WindowHandle d = Open(100);
    WindowHandle list = CreateWindowWithClass(0, kListBoxClass, "", kStyleChild | kStyleVisible | kStyleHScroll |
                                                  kListMultiColumn | kListNotify | kListNoIntegralHeight,
                                              10, 10, 90, 36 + GetSystemMetric(kMetricHScrollHeight), d, 40, 0, nullptr);
    ASSERT_NE(list, 0u);
    SendWindowMessage(list, kListSetItemHeight, 0, 36);
    SendWindowMessage(list, kListSetColumnWidth, 30, 0);
    for (int i = 0; i < 10; ++i) SendWindowMessage(list, kListAddString, 0, reinterpret_cast<LParam>("p"));
    const Rect client = GetClientRect(list);
    ASSERT_GE(client.Height(), 36) << "room for one row";
    Rect r{};
    SendWindowMessage(list, kListGetItemRect, 2, reinterpret_cast<LParam>(&r));
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Width(), 30);
    // A click in the second column chooses item 1.
    Click(list, 45, 18, 0);
    Pump(d);
    EXPECT_EQ(SendWindowMessage(list, kListGetCurSel), 1);
    EXPECT_EQ(Notified(40, kListSelChange), 1);
    // One column right, then a page: the first visible item starts a column.
    SendWindowMessage(list, kMessageHScroll, kScrollLineDown, 0);
    EXPECT_EQ(SendWindowMessage(list, kListGetTopIndex), 1);
    SendWindowMessage(list, kMessageHScroll, kScrollPageDown, 0);
    EXPECT_EQ(SendWindowMessage(list, kListGetTopIndex), 4);
    SendWindowMessage(list, kMessageHScroll, kScrollBottom, 0);
    EXPECT_EQ(SendWindowMessage(list, kListGetTopIndex), 7) << "the last three columns fill the view";
    SendWindowMessage(list, kListGetItemRect, 9, reinterpret_cast<LParam>(&r));
    EXPECT_EQ(r.left, 60);
    // Making the caret's item current scrolls it into view.
    SendWindowMessage(list, kListSetCurSel, 0, 0);
    EXPECT_EQ(SendWindowMessage(list, kListGetTopIndex), 0);
}
