// A person edits a box in Item > Modify of the real program on an X server
// of its own (Xvfb) with the SDL backend, through XTEST: the dialog opens on
// the Box page, Control+Tab reaches the Frame page, a width typed there and
// Return give the box its frame as one undo step that the Edit menu names,
// and Escape after nothing changed leaves the document unmarked; the
// Frame page's preview follows the style and colour chosen there. The
// screens are kept (test output folder e2e_modify_dialog). Skipped where
// Xvfb is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/measurements.h"
#include "editing/modify_dialog.h"
#include "editing/undo_state.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/item_caches.h"
#include "shell/command_dispatch.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "text/text_chain.h"
#include "ui/control_handlers.h"
#include "ui/menu_utilities.h"
#include "ui/tab_control.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

class XtestModifyDialog : public XtestProgramTest {
protected:
    XtestModifyDialog() : XtestProgramTest("e2e_modify_dialog") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
    static ItemRecord* AddBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    // A straight black line of 1 pt across the page.
    static ItemRecord* AddLine(double top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        line->frameColor = 1;
        line->frameShade = static_cast<std::uint32_t>(Pt(1));
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetItemBoundPoints(line, {page.top + Pt(top), page.left + Pt(72)}, {page.top + Pt(top), page.left + Pt(288)},
                           true);
        return line;
    }
    // A straight text path across the page, with an empty story.
    static TextBoxRecord* AddTextPath() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        auto* path = static_cast<TextBoxRecord*>(AllocItemRecord(kItemTextBox, true));
        path->kind = kItemTextBox;
        path->shape = kShapeLine;
        path->frameWidth = Pt(1);
        path->frameColor = 1;
        path->frameShade = static_cast<std::uint32_t>(Pt(1));
        path->textPathOrientation[0] = path->textPathOrientation[1] = 1;
        path->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(path, spread);
        SetItemBoundPoints(path, {page.top + Pt(144), page.left + Pt(72)}, {page.top + Pt(144), page.left + Pt(360)},
                           true);
        CreateBoxStory(path, 0);
        return path;
    }
};

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

TEST_F(XtestModifyDialog, TheFramePageGivesTheBoxAFrameAsOneUndoStep) {
    ItemRecord* box = nullptr;
    sys::WindowHandle dialog = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a box, current", [&] {
                         box = AddBox();
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M for Modify", [this] { Key(XK_m); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog) == "Modify";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Box page", nullptr, [&] {
                         KeepScreen("box_page.png");
                         return true;
                     }});
    steps.push_back({"Escape without a change", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"nothing changed", nullptr, [&] {
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    steps.push_back({"Alt+I again", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M", [this] { Key(XK_m); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"Control+Tab to the next page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(10)});
    steps.push_back({"Control+Tab to the Frame page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"the Frame page", nullptr, [&] {
                         KeepScreen("frame_page.png");
                         return true;
                     }});
    steps.push_back({"Alt+W to Width", [this] { Key(XK_w, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Shift+End takes its text", [this] { Key(XK_End, {XK_Shift_L}); }, after(5)});
    steps.push_back({"4 pt", [this] {
                         for (KeySym k : {XK_4, XK_space, XK_p, XK_t}) Key(k);
                     }, after(10)});
    steps.push_back({"the typed width", nullptr, [&] {
                         KeepScreen("frame_width.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the frame", nullptr, [&] {
                         EXPECT_EQ(box->frameWidth, Pt(4));
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(UndoState.recorded, kUndoItemChange);
                         KeepScreen("framed.png");
                         return true;
                     }});
    Play(std::move(steps));
}

// The dialog's window of the class with the id, among its pages' controls.
sys::WindowHandle FindControl(sys::WindowHandle parent, const std::string& className, std::uint32_t id) {
    for (sys::WindowHandle child : sys::GetChildWindows(parent)) {
        if (sys::GetWindowId(child) == id && sys::GetWindowClassName(child) == className && sys::IsWindowVisible(child))
            return child;
        if (sys::WindowHandle found = FindControl(child, className, id)) return found;
    }
    return 0;
}

// Item > Frame on a box with a thin black frame: the preview shows it 18
// points wide; a dashed style chosen by the keyboard, another colour and
// then a bitmap frame show in it at once; Escape leaves the box as it
// was. The preview's screens are kept.
TEST_F(XtestModifyDialog, TheFramePreviewFollowsTheStyleAndTheColour) {
    ItemRecord* box = nullptr;
    sys::WindowHandle dialog = 0;
    sys::Rect preview{};
    ScreenPixels solid, dashed;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    // The black pixels, or the others, of the frame's top edge (the band
    // 18 pixels deep 5 within the control, where the empty box's cross
    // does not reach).
    auto count = [&](const ScreenPixels& s, bool black) {
        int n = 0;
        for (int y = preview.top + 5; y < preview.top + 23; ++y)
            for (int x = preview.left + 5; x < preview.right - 5; ++x) n += (s.At(x, y) == 0) == black;
        return n;
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a framed box, current", [&] {
                         box = AddBox();
                         box->frameWidth = Pt(1);
                         box->frameColor = 1;  // Black
                         box->frameShade = static_cast<std::uint32_t>(Pt(1));
                         box->lineFlags = 0x02;  // no gap colour
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    // Bring to Front shares the F: it reaches Frame first, Return takes it.
    steps.push_back({"F to Frame", [this] { Key(XK_f); }, after(5)});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && (preview = sys::GetWindowRect(FindControl(dialog, "ZVKXDCC", 5))).right > 0;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the solid frame", nullptr, [&] {
                         solid = Look();
                         Keep(solid, "preview_solid.png", preview);
                         KeepScreen("frame_preview_page.png");
                         // An 18-pt ring round a 1-pt-wide field's box.
                         const int middle = (preview.top + preview.bottom) / 2;
                         EXPECT_EQ(solid.At(preview.left + 5, middle), 0u);
                         EXPECT_EQ(solid.At(preview.left + 22, middle), 0u);
                         EXPECT_NE(solid.At(preview.left + 23, middle), 0u);
                         return true;
                     }});
    steps.push_back({"Alt+Y to Style", [this] { Key(XK_y, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Down to the next style", [this] { Key(XK_Down); }, after(20)});
    steps.push_back({"a dashed frame", nullptr, [&] {
                         dashed = Look();
                         Keep(dashed, "preview_dashed.png", preview);
                         EXPECT_LT(count(dashed, true), count(solid, true)) << "gaps between the dashes";
                         EXPECT_GT(count(dashed, true), 0);
                         return true;
                     }});
    steps.push_back({"Alt+C to Color", [this] { Key(XK_c, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Down to the next colour", [this] { Key(XK_Down); }, after(20)});
    steps.push_back({"a dashed frame in that colour", nullptr, [&] {
                         const ScreenPixels coloured = Look();
                         Keep(coloured, "preview_coloured.png", preview);
                         EXPECT_EQ(count(coloured, true), 0) << "no black dash is left";
                         EXPECT_GT(coloured.Differences(dashed, preview), 0);
                         return true;
                     }});
    steps.push_back({"Alt+Y to Style again", [this] { Key(XK_y, {XK_Alt_L}); }, after(5)});
    steps.push_back({"End: the last style, a bitmap frame", [this] { Key(XK_End); }, after(20)});
    steps.push_back({"the bitmap frame", nullptr, [&] {
                         const ScreenPixels bitmap = Look();
                         Keep(bitmap, "preview_bitmap.png", preview);
                         EXPECT_GT(bitmap.Differences(dashed, preview), 0);
                         EXPECT_GT(bitmap.Differences(solid, preview), 0);
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the box unchanged", nullptr, [&] {
                         EXPECT_EQ(box->frameWidth, Pt(1));
                         EXPECT_EQ(box->frameStyle, 0);
                         EXPECT_EQ(box->frameColor, 1);
                         return true;
                     }});
    Play(std::move(steps));
}

// Two black frames of different styles chosen together: Item > Frame shows
// no style, and the preview draws the black that the Color pop-up shows;
// Escape leaves both frames as they were.
TEST_F(XtestModifyDialog, TheFramePreviewOfMixedStylesDrawsTheColourShown) {
    ItemRecord* solid = nullptr;
    ItemRecord* dashed = nullptr;
    std::uint16_t dash = 0;
    sys::WindowHandle dialog = 0;
    sys::Rect preview{};
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a solid and a dashed black frame, both chosen", [&] {
                         for (std::uint16_t id = 1; id < 64 && !dash; ++id) {
                             DashStyleRecord r{};
                             if (GetDashStyle(id, &r, kNoHandle) && r.kind == kDashKind && r.count >= 2) dash = id;
                         }
                         solid = AddBox();
                         dashed = AddBox();
                         SetItemBoxRect(dashed, {dashed->geometry.box.top + Pt(200), dashed->geometry.box.left,
                                                 dashed->geometry.box.bottom + Pt(200), dashed->geometry.box.right},
                                        false);
                         for (ItemRecord* box : {solid, dashed}) {
                             box->frameWidth = Pt(2);
                             box->frameColor = 1;  // Black
                             box->frameShade = static_cast<std::uint32_t>(Pt(1));
                             box->lineFlags = 0;
                         }
                         dashed->frameStyle = dash;
                         CurrentTool = kToolItem;
                         SelectItem(solid);
                         AddToSelection(dashed);
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"F to Frame", [this] { Key(XK_f); }, after(5)});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && (preview = sys::GetWindowRect(FindControl(dialog, "ZVKXDCC", 5))).right > 0;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the preview", nullptr, [&] {
                         EXPECT_NE(dash, 0);
                         const ScreenPixels shown = Look();
                         Keep(shown, "preview_mixed_styles.png", preview);
                         KeepScreen("frame_page_mixed_styles.png");
                         const int middle = (preview.top + preview.bottom) / 2;
                         EXPECT_EQ(shown.At(preview.left + 5, middle), 0u) << "a black frame";
                         EXPECT_EQ(shown.At(preview.left + 22, middle), 0u);
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the frames unchanged", nullptr, [&] {
                         EXPECT_EQ(solid->frameStyle, 0);
                         EXPECT_EQ(dashed->frameStyle, dash);
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    Play(std::move(steps));
}

// A text path in Item > Modify: the Line page shows the arrowheads as
// pictures and takes one by the keyboard, and Apply gives it the line;
// Control+Tab reaches the Text Path page, where a click on the ribbon's picture checks its button, Alt+T and
// the arrow keys choose Align Text and Alt+F checks Flip Text; Return
// applies it all, with what Apply gave, as one undo step the Edit menu
// names.
TEST_F(XtestModifyDialog, TheTextPathPageTakesTheOrientationAlignmentAndFlip) {
    TextBoxRecord* path = nullptr;
    sys::WindowHandle dialog = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a text path, current", [&] {
                         path = AddTextPath();
                         SetCurrentItem(path);
                         RememberedModifyPage() = 0;
                         CurrentTool = kToolItem;
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M for Modify", [this] { Key(XK_m); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog) == "Modify";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Line page", nullptr, [&] {
                         KeepScreen("text_path_line_page.png");
                         return true;
                     }});
    steps.push_back({"Alt+R to Arrowheads", [this] { Key(XK_r, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Down: the next arrowhead", [this] { Key(XK_Down); }, after(5)});
    steps.push_back({"F4 opens the list", [this] { Key(XK_F4); }, after(15)});
    steps.push_back({"the arrowhead pictures", nullptr, [&] {
                         KeepScreen("arrowheads.png");
                         return true;
                     }});
    steps.push_back({"F4 closes it", [this] { Key(XK_F4); }, after(10)});
    steps.push_back({"the dialog stays", nullptr, [&] { return ActiveDialog() == dialog; }});
    steps.push_back({"Alt+A: Apply", [this] { Key(XK_a, {XK_Alt_L}); }, after(20)});
    steps.push_back({"applied", nullptr, [&] { return ((path->lineFlags >> 2) & 0x0F) == 1; }});
    steps.push_back({"Control+Tab to the Text Path page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"the Text Path page", nullptr, [&] {
                         KeepScreen("text_path_page.png");
                         return true;
                     }});
    steps.push_back({"a click on the ribbon's picture", [&] {
                         std::uint32_t page = 0;
                         PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                         std::int32_t index = -1;
                         GetCurrentTabPage(5, &index, &page);
                         PopCurrentWindow();
                         PushCurrentWindow(page);
                         sys::WindowHandle picture = 0;
                         GetControlWindow(10, &picture);
                         PopCurrentWindow();
                         const sys::Rect r = sys::GetWindowRect(picture);
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     }, after(10)});
    steps.push_back({"Alt+T to Align Text", [this] { Key(XK_t, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Down twice: Baseline", [this] {
                         Key(XK_Down);
                         Key(XK_Down);
                     }, after(5)});
    steps.push_back({"Alt+F: Flip Text", [this] { Key(XK_f, {XK_Alt_L}); }, after(10)});
    steps.push_back({"the choices", nullptr, [&] {
                         KeepScreen("text_path_chosen.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the text path", nullptr, [&] {
                         EXPECT_EQ(path->textPathOrientation[0], 1) << "the ribbon";
                         EXPECT_EQ(path->textPathOrientation[1], 0);
                         EXPECT_EQ(path->textPathTextAlignment, 2);
                         EXPECT_NE(path->itemFlags & kItemFlipHorizontal, 0);
                         EXPECT_EQ((path->lineFlags >> 2) & 0x0F, 1) << "the second arrowhead";
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         AdjustMenus(0);
                         EXPECT_EQ(sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0), "&Undo Item Change\bCtrl+Z");
                         KeepScreen("text_path_applied.png");
                         return true;
                     }});
    Play(std::move(steps));
}

// A straight line in Item > Modify opens on the Line page in the mode
// remembered (Endpoints); Alt+M and Down choose First Point, Alt+L and a
// width typed there and Return give the line its width as one undo step
// the Edit menu names, the mode kept for the next line. Two lines selected
// get the same page titled "Group"; Escape leaves them as they were.
TEST_F(XtestModifyDialog, TheLinePageTakesTheModeAndWidthByTheKeyboard) {
    ItemRecord* line = nullptr;
    ItemRecord* second = nullptr;
    sys::WindowHandle dialog = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a line, current", [&] {
                         line = AddLine(144);
                         SetCurrentItem(line);
                         SetLineMode(0);
                         RememberedModifyPage() = 0;
                         CurrentTool = kToolItem;
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M for Modify", [this] { Key(XK_m); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog) == "Modify";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Line page in Endpoints", nullptr, [&] {
                         KeepScreen("line_page.png");
                         return true;
                     }});
    steps.push_back({"Alt+M to Mode", [this] { Key(XK_m, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Down: First Point", [this] { Key(XK_Down); }, after(15)});
    steps.push_back({"the First Point fields", nullptr, [&] {
                         EXPECT_EQ(GetLineMode(), 1);
                         KeepScreen("line_first_point.png");
                         return true;
                     }});
    steps.push_back({"Alt+L to Line Width", [this] { Key(XK_l, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Shift+End takes its text", [this] { Key(XK_End, {XK_Shift_L}); }, after(5)});
    steps.push_back({"2 pt", [this] {
                         for (KeySym k : {XK_2, XK_space, XK_p, XK_t}) Key(k);
                     }, after(10)});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the line", nullptr, [&] {
                         EXPECT_EQ(line->frameWidth, Pt(2));
                         EXPECT_EQ(GetLineMode(), 1) << "the mode is kept";
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         AdjustMenus(0);
                         EXPECT_EQ(sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0), "&Undo Item Change\bCtrl+Z");
                         return true;
                     }});
    steps.push_back({"two lines selected", [&] {
                         second = AddLine(216);
                         SelectItem(line);
                         AddToSelection(second);
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I again", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M", [this] { Key(XK_m); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Group page", nullptr, [&] {
                         char title[64] = {};
                         PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                         GetTabPageTitle(5, 0, title, sizeof title);
                         PopCurrentWindow();
                         EXPECT_STREQ(title, "Group");
                         KeepScreen("line_group_page.png");
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"nothing changed", nullptr, [&] {
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(second->frameWidth, Pt(1));
                         return true;
                     }});
    Play(std::move(steps));
}

// The labels of the Box page's origin and of the Line page's mode fields
// are drawn by the program: their underlined letters take the focus to
// their fields. On the Box page Alt+I reaches Origin Across and Alt+D
// Origin Down; on a line's page in Endpoints Alt+F reaches First Across
// and Alt+N Last Down, whose values typed there and Return move the line.
TEST_F(XtestModifyDialog, TheOriginAndModeLabelsTakeTheFocusByTheirLetters) {
    ItemRecord* box = nullptr;
    ItemRecord* line = nullptr;
    sys::WindowHandle dialog = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    auto focusId = [] {
        sys::WindowHandle f = sys::GetFocusWindow();
        return f ? sys::GetWindowId(f) : 0u;
    };
    auto labelText = [&](std::uint32_t id) {
        const sys::WindowHandle label = FindControl(dialog, "Static", id);
        return label ? sys::GetWindowText(label) : std::string();
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a box, current", [&] {
                         box = AddBox();
                         SetCurrentItem(box);
                         RememberedModifyPage() = 0;
                         CurrentTool = kToolItem;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M for Modify", [this] { Key(XK_m); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog) == "Modify";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Box page's labels", nullptr, [&] {
                         EXPECT_EQ(labelText(8), "Or&igin Across:");
                         EXPECT_EQ(labelText(11), "Origin &Down:");
                         KeepScreen("box_page_labels.png");
                         return true;
                     }});
    steps.push_back({"Alt+I: Origin Across", [this] { Key(XK_i, {XK_Alt_L}); }, after(5)});
    steps.push_back({"in Origin Across", nullptr, [&] {
                         EXPECT_EQ(focusId(), 9u);
                         return true;
                     }});
    steps.push_back({"Alt+D: Origin Down", [this] { Key(XK_d, {XK_Alt_L}); }, after(5)});
    steps.push_back({"in Origin Down", nullptr, [&] {
                         EXPECT_EQ(focusId(), 12u);
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"a line, current", [&] {
                         line = AddLine(144);
                         SetCurrentItem(line);
                         SetLineMode(0);
                         RememberedModifyPage() = 0;
                     }, after(5)});
    steps.push_back({"Alt+I again", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M", [this] { Key(XK_m); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Line page's labels", nullptr, [&] {
                         EXPECT_EQ(labelText(23), "&First Across:");
                         EXPECT_EQ(labelText(29), "Last Dow&n:");
                         KeepScreen("line_page_labels.png");
                         return true;
                     }});
    steps.push_back({"Alt+N: Last Down", [this] { Key(XK_n, {XK_Alt_L}); }, after(5)});
    steps.push_back({"in Last Down", nullptr, [&] {
                         EXPECT_EQ(focusId(), 30u);
                         return true;
                     }});
    steps.push_back({"Shift+End takes its text", [this] { Key(XK_End, {XK_Shift_L}); }, after(5)});
    steps.push_back({"216 pt", [this] {
                         for (KeySym k : {XK_2, XK_1, XK_6, XK_space, XK_p, XK_t}) Key(k);
                     }, after(10)});
    steps.push_back({"Alt+F: First Across", [this] { Key(XK_f, {XK_Alt_L}); }, after(5)});
    steps.push_back({"in First Across", nullptr, [&] {
                         EXPECT_EQ(focusId(), 24u);
                         KeepScreen("line_page_last_down.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the line's last point lower", nullptr, [&] {
                         Fixed now[4] = {};
                         FixedPoint first{}, last{};
                         GetItemBoundPoints(line, &first, &last);
                         GetLineValuesByMode(line, 0, now);
                         EXPECT_EQ(now[3], Pt(216)) << "Last Down as typed";
                         EXPECT_EQ(last.v - first.v, Pt(216) - now[1]) << "the first point stays";
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
