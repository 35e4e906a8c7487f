// Owner-drawn and subclassed controls, colour messages, message boxes and
// tool tips.
#include "dialog_support.h"
#include "system/controls/image_list.h"

using namespace sys;

namespace {

struct OwnerLog {
    std::vector<uint32_t> measured;
    std::vector<std::pair<uint32_t, uint32_t>> drawn;  // item, state
    int compares = 0;
    DrawObject staticBrush = 0;
    int colorQueries = 0;
};
OwnerLog& O() {
    static OwnerLog o;
    return o;
}

intptr_t OwnerProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
        case kMessageMeasureItem: {
            auto* r = reinterpret_cast<MeasureItemRecord*>(lp);
            O().measured.push_back(r->itemId);
            r->itemHeight = 10 + 4 * static_cast<uint32_t>(r->itemData);  // variable heights
            return 1;
        }
        case kMessageDrawItem: {
            auto* r = reinterpret_cast<DrawItemRecord*>(lp);
            O().drawn.push_back({r->itemId, r->itemState});
            return 1;
        }
        case kMessageCompareItem: {
            auto* r = reinterpret_cast<CompareItemRecord*>(lp);
            ++O().compares;
            return r->itemData1 < r->itemData2 ? -1 : r->itemData1 > r->itemData2 ? 1 : 0;
        }
        case kMessageControlColorStatic:
            ++O().colorQueries;
            if (!O().staticBrush) return 0;
            SetTextColor(static_cast<DeviceContext>(wp), MakeColorRef(255, 0, 0));
            return O().staticBrush;
    }
    return RecordingDialogProc(w, m, wp, lp);
}

WindowProcedure& Previous() {
    static WindowProcedure p = nullptr;
    return p;
}
// Refuses digits, passing everything else on to the edit.
LResult NoDigits(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageChar && wp >= '0' && wp <= '9') return 0;
    return CallWindowProcedure(Previous(), w, m, wp, lp);
}

}  // namespace

TEST_F(DialogTest, OwnerDrawnVariableListIsMeasuredSortedAndDrawn) {
    O() = OwnerLog{};
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    for (auto& it : t.items)
        if (it.id == 16) it.style = (it.style & ~kListExtendedSel) | kListOwnerDrawVariable | kListSort;
    WindowHandle d = CreateDialogFromTemplate(t, 0, OwnerProc, 0);
    ASSERT_NE(d, 0u);
    WindowHandle list = GetDialogItem(d, 16);
    for (LParam data : {3, 1, 2}) SendWindowMessage(list, kListAddString, 0, data);
    Pump(d);
    EXPECT_EQ(O().measured.size(), 3u);
    EXPECT_GE(O().compares, 2);
    // Sorted by the owner's comparison; heights from the measuring.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SendWindowMessage(list, kListGetItemData, i), i + 1);
    EXPECT_EQ(SendWindowMessage(list, kListGetItemHeight, 0), 14);
    EXPECT_EQ(SendWindowMessage(list, kListGetItemHeight, 2), 22);
    Rect second;
    SendWindowMessage(list, kListGetItemRect, 1, reinterpret_cast<LParam>(&second));
    EXPECT_EQ(second.Height(), 18);
    O().drawn.clear();
    Click(list, 10, (second.top + second.bottom) / 2);
    Pump(d);
    bool selectedDrawn = false;
    for (auto& [item, state] : O().drawn) selectedDrawn |= item == 1 && (state & kOwnerDrawStateSelected);
    EXPECT_TRUE(selectedDrawn);
    EXPECT_EQ(SendWindowMessage(list, kListGetCurSel), 1);
}

TEST_F(DialogTest, StaticsAskTheirParentForColours) {
    O() = OwnerLog{};
    O().staticBrush = NewSolidBrush(MakeColorRef(0, 0, 255));
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    WindowHandle d = CreateDialogFromTemplate(t, 0, OwnerProc, 0);
    SetActiveWindow(d);
    Pump(d);
    EXPECT_GT(O().colorQueries, 0);
    WindowHandle label = GetDialogItem(d, 200);
    Rect wr = GetWindowRect(d);
    Point p = ClientToScreen(label, Point{GetClientRect(label).Width() - 2, 1});
    EXPECT_EQ(GetSurfacePixel(d, p.x - wr.left, p.y - wr.top), 0x0000FFu) << "the parent's brush fills the static";
    DeleteDrawingObject(O().staticBrush);
    O().staticBrush = 0;
}

TEST_F(DialogTest, ASubclassedEditFiltersWhatItIsTyped) {
    WindowHandle d = Open(101);
    WindowHandle edit = GetDialogItem(d, 10);
    Previous() = SetWindowProcedure(edit, NoDigits);
    ASSERT_NE(Previous(), nullptr);
    Type("a1b2c3");
    Pump(d);
    EXPECT_EQ(GetWindowText(edit), "abc");
    // The control's own messages still work through the replaced procedure.
    SendWindowMessage(edit, kEditSetSel, 0, -1);
    SendWindowMessage(edit, kEditReplaceSel, 1, reinterpret_cast<LParam>("xyz"));
    EXPECT_EQ(GetWindowText(edit), "xyz");
}

TEST_F(DialogTest, MessageBoxesAnswerTheButtonChosen) {
    InjectKeyStroke(kKeyReturn);
    EXPECT_EQ(ShowMessageBox(0, "Save changes?", "Vennar", kMessageBoxYesNoCancel | kMessageBoxIconQuestion), int(kIdYes));
    InjectKeyStroke('N');
    EXPECT_EQ(ShowMessageBox(0, "Save changes?", "Vennar", kMessageBoxYesNoCancel), int(kIdNo));
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(ShowMessageBox(0, "Save changes?", "Vennar", kMessageBoxYesNoCancel), int(kIdCancel));
    // Escape ends a box with one button; a Yes/No box waits for a choice.
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(ShowMessageBox(0, "Done.", "Vennar", kMessageBoxOk | kMessageBoxIconAsterisk), int(kIdOk));
    InjectKeyStroke(kKeyEscape);
    InjectKeyStroke(kKeyReturn);
    EXPECT_EQ(ShowMessageBox(0, "Replace?", "Vennar", kMessageBoxYesNo | kMessageBoxDefaultButton2), int(kIdNo));
    EXPECT_GT(GetMessageBeepCount(), 0u);
}

TEST_F(DialogTest, ToolTipsShowAfterTheDelayAndHideOnAPress) {
    WindowHandle d = Open(101);
    WindowHandle tip = CreateWindowWithClass(kExStyleTopmost, kToolTipClass, "", kStylePopup, 0, 0, 0, 0, d, 0, 0, nullptr);
    ASSERT_NE(tip, 0u);
    WindowHandle button = GetDialogItem(d, 1);
    ToolInfo info;
    info.flags = kToolIdIsWindow | kToolSubclass;
    info.window = d;
    info.id = button;
    info.text = "Accept the settings";
    ASSERT_EQ(SendWindowMessage(tip, kToolTipAddTool, 0, reinterpret_cast<LParam>(&info)), 1);
    EXPECT_EQ(SendWindowMessage(tip, kToolTipGetToolCount), 1);
    Rect br = GetWindowRect(button);
    InjectMouseMove(Point{br.left + 5, br.top + 5});
    Pump(d);
    EXPECT_FALSE(IsWindowVisible(tip));
    AdvanceManualClock(600);
    Pump(d);
    EXPECT_TRUE(IsWindowVisible(tip));
    std::string text;
    info.param = reinterpret_cast<int64_t>(&text);
    SendWindowMessage(tip, kToolTipGetText, 0, reinterpret_cast<LParam>(&info));
    EXPECT_EQ(text, "Accept the settings");
    // The tip is as large as its one line of text, not a fixed area.
    const Rect shown = GetWindowRect(tip);
    EXPECT_GT(shown.Width(), 40);
    EXPECT_LT(shown.Width(), 250);
    EXPECT_LT(shown.Height(), 40);
    InjectMouseButton(MouseButton::kLeft, true, Point{br.left + 5, br.top + 5});
    Pump(d);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Deactivated tips stay hidden.
    SendWindowMessage(tip, kToolTipActivate, 0);
    InjectMouseButton(MouseButton::kLeft, false, Point{br.left + 5, br.top + 5});
    InjectMouseMove(Point{br.left + 8, br.top + 6});
    AdvanceManualClock(600);
    Pump(d);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST(ImageLists, IconsAndMaskedImages) {
    IconHandle stop = LoadStandardIcon(kIconHand);
    ASSERT_NE(stop, 0u);
    EXPECT_EQ(LoadStandardIcon(kIconHand), stop);
    int32_t w, h;
    ASSERT_TRUE(GetIconSize(stop, &w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(LoadStandardIcon(1), 0u);
    ImageListHandle list = NewImageList(16, 16, kImageListMask);
    EXPECT_EQ(AddIconToImageList(list, stop), 0);
    EXPECT_EQ(GetImageCount(list), 1);
    EXPECT_TRUE(RemoveImage(list, 0));
    EXPECT_FALSE(RemoveImage(list, 0));
    EXPECT_TRUE(DestroyImageList(list));
    // A malformed icon resource gives no icon.
    uint8_t junk[10] = {40, 0, 0, 0};
    EXPECT_EQ(NewIconFromResource(junk, sizeof junk), 0u);
}

namespace {
std::string& BoxShot() {
    static std::string path;
    return path;
}
LResult BoxOwner(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageEnterIdle && lp && !BoxShot().empty()) {
        RedrawWindowNow(static_cast<WindowHandle>(lp));
        SaveWindowAsPng(static_cast<WindowHandle>(lp), BoxShot());
        BoxShot().clear();
        PostWindowMessage(static_cast<WindowHandle>(lp), kMessageCommand, kIdNo, 0);
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}
}  // namespace

TEST_F(DialogTest, MessageBoxScreenshot) {
    WindowClass c;
    c.name = "BoxOwner";
    c.procedure = BoxOwner;
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle owner = CreateWindowWithClass(0, "BoxOwner", "", kStyleOverlappedWindow | kStyleVisible, 0, 0, 600, 400, 0, 0, 0, nullptr);
    BoxShot() = OutputPath("message_box.png");
    EXPECT_EQ(ShowMessageBox(owner, "The document \xE2\x80\x9CSpring catalogue\xE2\x80\x9D has changed. Save the changes before closing?",
                             "Vennar", kMessageBoxYesNoCancel | kMessageBoxIconExclamation),
              int(kIdNo));
    EXPECT_TRUE(BoxShot().empty());
}

TEST_F(DialogTest, OwnerDrawnComboBoxDrawsItsFieldAndList) {
    O() = OwnerLog{};
    DialogTemplate t = FixtureTemplate(100);
    t.style |= kStyleVisible;
    for (auto& it : t.items)
        if (it.id == 17) it.style |= kComboOwnerDrawFixed;
    WindowHandle d = CreateDialogFromTemplate(t, 0, OwnerProc, 0);
    SetActiveWindow(d);
    WindowHandle combo = GetDialogItem(d, 17);
    EXPECT_FALSE(O().measured.empty()) << "the list's row height was asked for";
    for (LParam data : {7, 8, 9}) SendWindowMessage(combo, kComboAddString, 0, data);
    SendWindowMessage(combo, kComboSetCurSel, 1);
    O().drawn.clear();
    RedrawWindowNow(d);
    Pump(d);
    bool field = false;
    for (auto& [item, state] : O().drawn) field |= item == 1 && (state & kOwnerDrawStateComboBoxEdit);
    EXPECT_TRUE(field);
    EXPECT_EQ(SendWindowMessage(combo, kComboGetItemData, 1), 8);
    // Opening the list draws its rows through the dialog too.
    O().drawn.clear();
    SendWindowMessage(combo, kComboShowDropDown, 1);
    Pump(d);
    int rows = 0;
    for (auto& [item, state] : O().drawn) rows += !(state & kOwnerDrawStateComboBoxEdit);
    EXPECT_EQ(rows, 3);
    SendWindowMessage(combo, kComboShowDropDown, 0);
}
