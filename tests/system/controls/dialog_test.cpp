// Dialogs from compiled templates on the headless display, driven with keys
// and clicks.
#include "dialog_support.h"
#include "system/menu/menu.h"

using namespace sys;

TEST_F(DialogTest, BuildsControlsInTemplateOrderInDialogUnits) {
    WindowHandle d = Open(100);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(TheLog().initCount, 1);
    EXPECT_EQ(GetWindowText(d), "Sample Controls");
    DialogBaseUnits base = GetDialogBaseUnits(d);
    EXPECT_GT(base.x, 3);
    EXPECT_GT(base.y, 8);
    Rect client = GetClientRect(d);
    EXPECT_EQ(client.Width(), (280 * base.x + 2) / 4);
    EXPECT_EQ(client.Height(), (196 * base.y + 4) / 8);
    WindowHandle edit = GetDialogItem(d, 10);
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(GetWindowClassName(edit), "Edit");
    Rect er = GetWindowRect(edit);
    Point origin = ClientToScreen(d, Point{0, 0});
    EXPECT_EQ(er.left - origin.x, (50 * base.x + 2) / 4);
    // The first tab stop has the focus; OK is the default button.
    EXPECT_EQ(GetFocusWindow(), edit);
    EXPECT_EQ(SendWindowMessage(d, kDialogGetDefaultId), MakeLong(kIdOk, kDialogHasDefaultId));
    EXPECT_EQ(GetNextDialogTabItem(d, edit, false), GetDialogItem(d, 11));
    EXPECT_EQ(GetNextDialogTabItem(d, edit, true), GetDialogItem(d, 2));  // wraps backwards
}

TEST_F(DialogTest, TabOrderFollowsTheTemplateAndSkipsWhatCannotTakeFocus) {
    WindowHandle d = Open(100);
    EnableWindow(GetDialogItem(d, 12), false);
    std::vector<uint32_t> order;
    for (int i = 0; i < 12; ++i) {
        order.push_back(GetWindowId(GetFocusWindow()));
        Key(kKeyTab);
        Pump(d);
    }
    // 12 is disabled; of the radio group only the first takes a tab stop.
    std::vector<uint32_t> expected{10, 11, 13, 16, 17, 18, 19, 20, 22, 1, 2, 10};
    EXPECT_EQ(order, expected);
    // The last Tab went on to 11; Shift+Tab goes back, wrapping.
    Key(kKeyTab, 1);
    Key(kKeyTab, 1);
    Pump(d);
    EXPECT_EQ(GetWindowId(GetFocusWindow()), 2u);
}

// The last button command the dialog heard (id in the low word), 0 for none.
static uint32_t LastClicked() {
    for (auto it = TheLog().commands.rbegin(); it != TheLog().commands.rend(); ++it)
        if (HighWord(*it) == kButtonClicked && LowWord(*it) <= kIdCancel) return LowWord(*it);
    return 0;
}

TEST_F(DialogTest, ReturnPressesTheDefaultButtonAndEscapeCancels) {
    WindowHandle d = Open(101);
    Type("abc");
    Key(kKeyReturn);
    Pump(d);
    EXPECT_EQ(LastClicked(), kIdOk);
    // On a push button, Return presses that one.
    TheLog().commands.clear();
    d = Open(101);
    MoveDialogFocus(d, GetDialogItem(d, 2));
    Key(kKeyReturn);
    Pump(d);
    EXPECT_EQ(LastClicked(), kIdCancel);
    TheLog().commands.clear();
    d = Open(101);
    Key(kKeyEscape);
    Pump(d);
    EXPECT_EQ(LastClicked(), kIdCancel);
}

TEST_F(DialogTest, ModalDialogReturnsTheButtonChosen) {
    // The keys are waiting before the dialog runs; its own loop takes them.
    Type("hello");
    Key(kKeyReturn);
    EXPECT_EQ(RunDialogFromTemplate(FixtureTemplate(101), 0, RecordingDialogProc, 0), intptr_t(kIdOk));
    Key(kKeyEscape);
    EXPECT_EQ(RunDialogFromTemplate(FixtureTemplate(101), 0, RecordingDialogProc, 0), intptr_t(kIdCancel));
    std::vector<uint8_t> bad = LoadFixtureDialog(101);
    bad.resize(10);
    EXPECT_EQ(RunDialogFromTemplateData(bad.data(), bad.size(), 0, RecordingDialogProc, 0), -1);
}

TEST_F(DialogTest, ThreeStateCheckBoxCyclesWithClicksAndSpace) {
    WindowHandle d = Open(101);
    WindowHandle check = GetDialogItem(d, 11);
    std::vector<uint32_t> states;
    for (int i = 0; i < 3; ++i) {
        Click(check);
        Pump(d);
        states.push_back(IsDialogButtonChecked(d, 11));
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{kCheckChecked, kCheckIndeterminate, kCheckUnchecked}));
    EXPECT_EQ(GetFocusWindow(), check);
    Key(kKeySpace);
    Pump(d);
    EXPECT_EQ(IsDialogButtonChecked(d, 11), kCheckChecked);
    EXPECT_EQ(TheLog().commands.back(), MakeLong(11, kButtonClicked));
}

TEST_F(DialogTest, EditRefusesTextPastItsLimit) {
    WindowHandle d = Open(101);
    WindowHandle edit = GetDialogItem(d, 10);
    SendWindowMessage(edit, kEditLimitText, 5);
    Type("abcdefgh");
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "abcde");
    int maxText = 0;
    for (uint32_t c : TheLog().commands)
        if (c == MakeLong(10, kEditMaxText)) ++maxText;
    EXPECT_EQ(maxText, 3);
    // Selecting and typing replaces; undo brings the text back.
    Key(kKeyHome);
    Key(kKeyRight, 1);
    Key(kKeyRight, 1);
    Type("Z");
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "Zcde");
    Key('Z', 2);
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "abcde");
}

// A text the program gives an edit field comes back unchanged, and what
// the user types goes on in the same code page.
TEST_F(DialogTest, EditTextsStayInTheProgramsCodePage) {
    WindowHandle d = Open(101);
    WindowHandle edit = GetDialogItem(d, 10);
    SetWindowText(edit, "45\xB0");
    EXPECT_EQ(GetWindowText(edit), "45\xB0");
    Key(kKeyEnd);
    Type("x");
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "45\xB0x");
}

TEST_F(DialogTest, RadioButtonsFollowTheArrowsAndMnemonics) {
    WindowHandle d = Open(100);
    MoveDialogFocus(d, GetDialogItem(d, 13));
    Key(kKeyDown);
    Pump(d);
    EXPECT_EQ(GetWindowId(GetFocusWindow()), 14u);
    EXPECT_EQ(IsDialogButtonChecked(d, 14), kCheckChecked);
    EXPECT_EQ(IsDialogButtonChecked(d, 13), kCheckUnchecked);
    // Alt+C checks "&Centre"; Alt+N goes to the control after the label "&Name:".
    Key('C', 4);
    Pump(d);
    EXPECT_EQ(IsDialogButtonChecked(d, 15), kCheckChecked);
    EXPECT_EQ(IsDialogButtonChecked(d, 14), kCheckUnchecked);
    Key('N', 4);
    Pump(d);
    EXPECT_EQ(GetWindowId(GetFocusWindow()), 10u);
    // Down from the last of the group wraps to the first.
    MoveDialogFocus(d, GetDialogItem(d, 15));
    Key(kKeyDown);
    Pump(d);
    EXPECT_EQ(GetWindowId(GetFocusWindow()), 13u);
}

// Fills the sample dialog so that every control shows something.
static void FillSample(WindowHandle d) {
    SetDialogItemText(d, 10, "Hello, world");
    CheckDialogButton(d, 11, kCheckChecked);
    CheckDialogButton(d, 12, kCheckIndeterminate);
    CheckRadioButton(d, 13, 15, 13);
    for (const char* t : {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue"}) {
        SendDialogItemMessage(d, 16, kListAddString, 0, reinterpret_cast<LParam>(t));
        SendDialogItemMessage(d, 17, kComboAddString, 0, reinterpret_cast<LParam>(t));
    }
    SendDialogItemMessage(d, 16, kListSetSel, 1, 1);
    SendDialogItemMessage(d, 16, kListSetSel, 1, 2);
    SendDialogItemMessage(d, 17, kComboSetCurSel, 2);
    SendDialogItemMessage(d, 18, kScrollBarSetRange, 0, 100);
    SendDialogItemMessage(d, 18, kScrollBarSetPos, 30, 1);
    SendDialogItemMessage(d, 19, kTrackSetRange, 1, MakeLong(0, 10));
    SendDialogItemMessage(d, 19, kTrackSetPos, 1, 4);
    SendDialogItemMessage(d, 21, kProgressSetPos, 60);
    for (const char* t : {"&General", "&Tabs"}) {
        TabItemRecord rec;
        rec.mask = kTabItemText;
        rec.text = const_cast<char*>(t);
        SendDialogItemMessage(d, 22, kTabInsertItem, 9, reinterpret_cast<LParam>(&rec));
    }
}

TEST_F(DialogTest, SampleDialogScreenshot) {
    WindowHandle d = Open(100);
    FillSample(d);
    RedrawWindowNow(d);
    Pump(d);
    std::string path = OutputPath("sample_dialog.png");
    ASSERT_TRUE(SaveWindowAsPng(d, path));
    // Spot checks of the look: the face colour behind the controls, the
    // window colour inside the edit, the highlight on the selected list rows.
    Point o = ClientToScreen(d, Point{0, 0});
    Rect wr = GetWindowRect(d);
    auto pixel = [&](WindowHandle w, int dx, int dy) {
        Point p = ClientToScreen(w, Point{dx, dy});
        return GetSurfacePixel(d, p.x - wr.left, p.y - wr.top);
    };
    auto rgb = [](uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); };
    (void)o;
    EXPECT_EQ(pixel(d, 2, 2), rgb(GetSystemColor(kColorButtonFace)));
    WindowHandle edit = GetDialogItem(d, 10);
    EXPECT_EQ(pixel(edit, GetClientRect(edit).Width() - 4, GetClientRect(edit).Height() / 2), rgb(GetSystemColor(kColorWindow)));
    WindowHandle list = GetDialogItem(d, 16);
    Rect row;
    SendWindowMessage(list, kListGetItemRect, 1, reinterpret_cast<LParam>(&row));
    EXPECT_EQ(pixel(list, row.right - 3, (row.top + row.bottom) / 2), rgb(GetSystemColor(kColorHighlight)));
}

namespace {
uint32_t LoadedMenu(uintptr_t, const NameOrOrdinal& menu) {
    if (menu.kind != NameOrOrdinal::kName || menu.name != "MAIN") return 0;
    uint32_t bar = NewMenuBar();
    AppendMenuItem(bar, 0, 208, "&All");
    return bar;
}
int& Filtered() {
    static int n = 0;
    return n;
}
// Takes F2 away from a modal dialog as a framework hook would, and counts the rest.
bool Filter(int code, QueuedMessage& m) {
    if (code != kFilterDialog) return false;
    ++Filtered();
    if (m.message == kMessageKeyDown && m.wParam == kKeyF1 + 1) {
        TheLog().commands.push_back(0xF2F2);
        return true;
    }
    return false;
}
}  // namespace

TEST_F(DialogTest, TemplateMenusAndTheMessageFilterOfModalLoops) {
    SetDialogMenuLoader(LoadedMenu);
    DialogTemplate t = FixtureTemplate(102);  // names the menu "MAIN"
    t.style = kStylePopup | kStyleCaption | kStyleVisible;
    t.windowClass = {};  // its own class and control class are not registered here
    t.items.clear();
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    SetDialogMenuLoader(nullptr);
    ASSERT_NE(d, 0u);
    ASSERT_NE(GetWindowMenu(d), 0u);
    EXPECT_EQ(GetMenuItemCount(GetWindowMenu(d)), 1);
    // The client area keeps the template's size below the bar.
    DialogBaseUnits base = GetDialogBaseUnits(d);
    EXPECT_EQ(GetClientRect(d).Height(), (50 * base.y + 4) / 8);
    DestroyWindow(d);
    MessageFilter old = SetMessageFilter(Filter);
    InjectKeyStroke(kKeyF1 + 1);
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(RunDialogFromTemplate(FixtureTemplate(101), 0, RecordingDialogProc, 0), intptr_t(kIdCancel));
    SetMessageFilter(old);
    EXPECT_GT(Filtered(), 2);
    EXPECT_EQ(std::count(TheLog().commands.begin(), TheLog().commands.end(), 0xF2F2u), 1);
}

namespace {
HelpInfo& LastHelp() {
    static HelpInfo h;
    return h;
}
intptr_t HelpProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageHelp) {
        LastHelp() = *reinterpret_cast<const HelpInfo*>(lp);
        return 1;
    }
    return RecordingDialogProc(w, m, wp, lp);
}
}  // namespace

TEST_F(DialogTest, F1AsksForHelpAboutTheFocusedControl) {
    LastHelp() = HelpInfo{};
    DialogTemplate t = FixtureTemplate(101);
    t.style |= kStyleVisible;
    WindowHandle d = CreateDialogFromTemplate(t, 0, HelpProc, 0);
    SetActiveWindow(d);
    Pump(d);
    Key(kKeyF1);
    Pump(d);
    EXPECT_EQ(LastHelp().contextType, kHelpContextWindow);
    EXPECT_EQ(LastHelp().controlId, 10);
    EXPECT_EQ(LastHelp().contextId, 4242u);
    EXPECT_EQ(LastHelp().item, GetDialogItem(d, 10));
}

// A dialog whose check box sits inside a group box made before it, as
// dialogs are laid out: the frame first, then what it frames.
static DialogTemplate FramedTemplate() {
    DialogTemplate t;
    t.style = kStylePopup | kStyleCaption | kStyleVisible;
    t.title = "Framed";
    t.cx = 160;
    t.cy = 80;
    auto item = [&](uint32_t id, const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy) {
        DialogItemTemplate i;
        i.windowClass = NameOrOrdinal::Ordinal(kClassAtomButton);
        i.style = kStyleChild | kStyleVisible | style;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.id = id;
        i.text = NameOrOrdinal::Name(text);
        t.items.push_back(i);
    };
    item(30, "Group", kButtonGroupBox, 4, 4, 150, 40);
    item(31, "Inside", kStyleTabStop | kButtonAutoCheckBox, 12, 18, 80, 10);
    item(kIdOk, "OK", kStyleTabStop | kButtonDefaultPush, 100, 56, 50, 14);
    return t;
}

TEST_F(DialogTest, ClicksReachControlsInsideAGroupBoxAndReturnStillPressesTheDefault) {
    WindowHandle d = CreateDialogFromTemplate(FramedTemplate(), 0, RecordingDialogProc, 0);
    ASSERT_NE(d, 0u);
    SetActiveWindow(d);
    Pump(d);
    WindowHandle box = GetDialogItem(d, 31);
    Rect r = GetWindowRect(box);
    EXPECT_EQ(WindowFromPoint(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), box);
    Click(box);
    Pump(d);
    EXPECT_EQ(IsDialogButtonChecked(d, 31), kCheckChecked);
    EXPECT_EQ(GetFocusWindow(), box);
    // Over nothing but the frame, the group box is what the mouse finds.
    Rect frame = GetWindowRect(GetDialogItem(d, 30));
    EXPECT_EQ(WindowFromPoint(Point{frame.right - 4, frame.bottom - 4}), GetDialogItem(d, 30));
    // Return with the focus on the check box presses OK and leaves the box alone.
    Key(kKeyReturn);
    Pump(d);
    EXPECT_EQ(LastClicked(), kIdOk);
    EXPECT_EQ(IsDialogButtonChecked(d, 31), kCheckChecked);
}

TEST_F(DialogTest, AControlAddedLaterComesLastInTheTabOrder) {
    WindowHandle d = CreateDialogFromTemplate(FramedTemplate(), 0, RecordingDialogProc, 0);
    ASSERT_NE(d, 0u);
    WindowHandle added = CreateWindowWithClass(0, "Button", "Added", kStyleChild | kStyleVisible | kStyleTabStop, 10,
                                               60, 60, 20, d, 40, 0, nullptr);
    ASSERT_NE(added, 0u);
    EXPECT_EQ(GetNextDialogTabItem(d, 0, false), GetDialogItem(d, 31));
    EXPECT_EQ(GetNextDialogTabItem(d, GetDialogItem(d, kIdOk), false), added);
    EXPECT_EQ(GetNextDialogTabItem(d, added, false), GetDialogItem(d, 31));
}

// The default look follows the focus by the button's type alone: an icon
// button that takes the focus and gives it up keeps showing its icon.
TEST_F(DialogTest, AFocusedIconButtonKeepsItsIconStyle) {
    DialogTemplate t = FramedTemplate();
    DialogItemTemplate icon = t.items.back();
    icon.id = 32;
    icon.x = 10;
    icon.style = kStyleChild | kStyleVisible | kStyleTabStop | kButtonPush | kButtonIcon;
    t.items.push_back(icon);
    WindowHandle d = CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
    ASSERT_NE(d, 0u);
    SetActiveWindow(d);
    WindowHandle button = GetDialogItem(d, 32);
    MoveDialogFocus(d, button);
    Pump(d);
    EXPECT_EQ(GetWindowStyle(button) & kButtonTypeMask, kButtonDefaultPush);
    EXPECT_TRUE(GetWindowStyle(button) & kButtonIcon);
    MoveDialogFocus(d, GetDialogItem(d, 31));
    Pump(d);
    EXPECT_EQ(GetWindowStyle(button) & kButtonTypeMask, kButtonPush);
    EXPECT_TRUE(GetWindowStyle(button) & kButtonIcon);
}

TEST_F(DialogTest, AButtonHeldPressedByItsOwnerStaysPressedUntilLetGo) {
    WindowHandle d = Open(101);
    WindowHandle cancel = GetDialogItem(d, 2);
    auto pressed = [&] { return (SendWindowMessage(cancel, kButtonGetState, 0) & kButtonStatePushed) != 0; };
    SendWindowMessage(cancel, kButtonSetState, 1);
    EXPECT_TRUE(pressed());
    // Focus coming and going ends a key press, not the owner's look.
    MoveDialogFocus(d, cancel);
    MoveDialogFocus(d, GetDialogItem(d, 10));
    Pump(d);
    EXPECT_TRUE(pressed());
    // Nor does a mouse press let go outside the button.
    Rect r = GetWindowRect(cancel);
    Point in{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, out{r.right + 20, r.bottom + 20};
    InjectMouseMove(in);
    InjectMouseButton(MouseButton::kLeft, true, in);
    InjectMouseMove(out);
    InjectMouseButton(MouseButton::kLeft, false, out);
    Pump(d);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_TRUE(pressed());
    SendWindowMessage(cancel, kButtonSetState, 0);
    EXPECT_FALSE(pressed());
}
