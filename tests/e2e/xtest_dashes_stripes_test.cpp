// A person manages the document's dashes and stripes in Edit > Dashes &
// Stripes of the real program on an X server of its own (Xvfb) with the
// SDL backend, through XTEST: the list shows each style's name and sample,
// a click shows its description, Duplicate adds a copy, Delete takes an
// unused style away, Return saves and the document's list holds the
// changes. The screens are kept (test output folder e2e_dashes_stripes).
// Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "editing/measurements.h"
#include "editing/dash_dialog.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/screen_invalidation.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

class XtestDashesStripes : public XtestProgramTest {
protected:
    XtestDashesStripes() : XtestProgramTest("e2e_dashes_stripes") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
};

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

bool DocumentHasStyle(const char* name) {
    DashStyleRecord r{};
    return CurrentDocument && FindDashStyleByName(name, &r, CurrentDocument->dashStyles);
}

sys::Point Centre(const sys::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(XtestDashesStripes, StylesAreDuplicatedDeletedAndSaved) {
    sys::WindowHandle dialog = 0;
    std::int64_t rowsBefore = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    const auto list = [&] { return sys::GetDialogItem(dialog, 8); };
    const auto rowRect = [&](int row) {
        const sys::Rect r = sys::GetWindowRect(list());
        return sys::Rect{r.left + 2, r.top + 2 + 20 * row, r.right - 20, r.top + 2 + 20 * row + 20};
    };
    const auto rows = [&] { return sys::SendWindowMessage(list(), sys::kListGetCount, 0, 0); };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"D for Dashes & Stripes", [this] { Key(XK_d); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog).rfind("Dashes & Stripes for ", 0) == 0;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the list", nullptr, [&] {
                         KeepScreen("dashes_stripes.png");
                         rowsBefore = rows();
                         EXPECT_EQ(rowsBefore, 11) << "the document's eleven styles";
                         return true;
                     }});
    // In name order, dashes first: All Dots, Dash Dot, Dotted, Dotted 2, Solid, then the stripes.
    steps.push_back({"a click on the second row", [&] { Click(Centre(rowRect(1))); }, [&] {
                         return sys::GetDialogItemText(dialog, 11).find("Number of Segments: 4") != std::string::npos;
                     }});
    steps.push_back({"its description", nullptr, [&] {
                         EXPECT_EQ(sys::GetDialogItemText(dialog, 11).rfind("Dash;   ", 0), 0u)
                             << sys::GetDialogItemText(dialog, 11);
                         EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 1))) << "Edit";
                         return true;
                     }});
    // A double-click opens the editor only without modifier keys.
    const auto doubleClick = [&](sys::Point p) {
        Move(p);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(x_, 1, True, CurrentTime);
            XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        }
        XSync(x_, False);
    };
    steps.push_back({"a double-click with Shift held", [&] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Shift_L), True, CurrentTime);
                         doubleClick(Centre(rowRect(1)));
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Shift_L), False, CurrentTime);
                         XSync(x_, False);
                     }, after(10)});
    steps.push_back({"no editor", nullptr, [&] {
                         EXPECT_EQ(ActiveDialog(), dialog);
                         return true;
                     }});
    steps.push_back({"a click on the second row again", [&] { Click(Centre(rowRect(1))); }, [&] {
                         return sys::GetDialogItemText(dialog, 11).find("Number of Segments: 4") != std::string::npos;
                     }});
    steps.push_back({"a plain double-click", [&] { doubleClick(Centre(rowRect(1))); }, [&] {
                         const sys::WindowHandle editor = ActiveDialog();
                         return editor && editor != dialog && sys::GetWindowText(editor) == "Edit Dash";
                     }});
    steps.push_back({"Escape leaves the editor", [this] { Key(XK_Escape); }, [&] { return ActiveDialog() == dialog; }});
    steps.push_back({"Alt+U duplicates it in the editor", [this] { Key(XK_u, {XK_Alt_L}); }, [&] {
                         const sys::WindowHandle editor = ActiveDialog();
                         return editor && editor != dialog && sys::GetWindowText(editor) == "Edit Dash";
                     }});
    steps.push_back({"the copy's name", nullptr, [&] {
                         EXPECT_EQ(sys::GetDialogItemText(ActiveDialog(), 4), "Copy of Dash Dot");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [&] { return rows() == rowsBefore + 1; }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the copy", nullptr, [&] {
                         KeepScreen("duplicated.png");
                         return true;
                     }});
    // Solid, now the sixth row, can be neither edited nor deleted.
    steps.push_back({"a click on Solid", [&] { Click(Centre(rowRect(5))); }, [&] {
                         return sys::GetDialogItemText(dialog, 11).find("Number of Segments: 0") != std::string::npos;
                     }});
    steps.push_back({"Solid's buttons", nullptr, [&] {
                         EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 1))) << "Edit";
                         EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 6))) << "Delete";
                         EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 5))) << "Duplicate";
                         return true;
                     }});
    // All Dots, unused, is deleted without a question.
    steps.push_back({"a click on All Dots", [&] { Click(Centre(rowRect(0))); }, [&] {
                         return sys::GetDialogItemText(dialog, 11).find("Endcap Style: Round") != std::string::npos;
                     }});
    steps.push_back({"Alt+D deletes it", [this] { Key(XK_d, {XK_Alt_L}); }, [&] { return rows() == rowsBefore; }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"after the deletion", nullptr, [&] {
                         KeepScreen("deleted.png");
                         EXPECT_TRUE(DocumentHasStyle("All Dots")) << "nothing reaches the document before Save";
                         return true;
                     }});
    // Two styles selected: while Alt is held, Append reads Compare.
    steps.push_back({"a click on the first row", [&] { Click(Centre(rowRect(0))); }, after(5)});
    steps.push_back({"Shift+Down adds the second", [this] { Key(XK_Down, {XK_Shift_L}); }, after(5)});
    steps.push_back({"Alt held", [&] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), True, CurrentTime);
                         XSync(x_, False);
                     }, [&] { return sys::GetDialogItemText(dialog, 7) == "Compare"; }});
    steps.push_back({"Alt let go", [&] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), False, CurrentTime);
                         XSync(x_, False);
                     }, [&] { return sys::GetDialogItemText(dialog, 7) == "&Append..."; }});
    steps.push_back({"Return saves", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the document's styles", nullptr, [&] {
                         EXPECT_TRUE(DocumentHasStyle("Copy of Dash Dot"));
                         EXPECT_FALSE(DocumentHasStyle("All Dots"));
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is changed";
                         return true;
                     }});
    // Escape leaves the list as it was.
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"D", [this] { Key(XK_d); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"Alt+D deletes the selected style", [this] { Key(XK_d, {XK_Alt_L}); },
                     [&] { return rows() == rowsBefore - 1; }});
    steps.push_back({"Escape cancels", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"nothing changed", nullptr, [&] {
                         EXPECT_EQ(CountDashStyles(CurrentDocument->dashStyles), rowsBefore);
                         return true;
                     }});
    Play(std::move(steps));
}

// New > Dash... opens the Edit Dash dialog: the first click on its ruler
// adds one marker, the next a pair that is dragged apart; OK stores the
// style, Save puts it in the document.
TEST_F(XtestDashesStripes, ANewDashIsDrawnOnTheRuler) {
    sys::WindowHandle dialog = 0, editor = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    const auto rulerPoint = [&](double share) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(editor, 10));
        return sys::Point{r.left + 10 + static_cast<int>((r.right - r.left - 20) * share), r.top + 15};
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"D for Dashes & Stripes", [this] { Key(XK_d); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"a click on New", [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(dialog, 4)))); },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Down", [this] { Key(XK_Down); }, after(3)});
    steps.push_back({"Return for Dash...", [this] { Key(XK_Return); }, [&] {
                         editor = ActiveDialog();
                         return editor && editor != dialog && sys::GetWindowText(editor) == "Edit Dash";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the fresh dash", nullptr, [&] {
                         KeepScreen("edit_dash_fresh.png");
                         EXPECT_EQ(sys::GetDialogItemText(editor, 4), "New Dash");
                         return true;
                     }});
    steps.push_back({"a click at half the ruler", [&] { Click(rulerPoint(0.5)); }, after(5)});
    // A press at a quarter drags the pair's second marker to 40 %.
    steps.push_back({"a press at a quarter", [&] {
                         Move(rulerPoint(0.25));
                         XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                         XSync(x_, False);
                     }, after(5)});
    steps.push_back({"dragged to 40 %", [&] { Move(rulerPoint(0.32)); }, after(3)});
    steps.push_back({"on to 40 %", [&] { Move(rulerPoint(0.4)); }, after(3)});
    steps.push_back({"released", [&] {
                         XTestFakeButtonEvent(x_, 1, False, CurrentTime);
                         XSync(x_, False);
                     }, after(5)});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"four parts", nullptr, [&] {
                         KeepScreen("edit_dash_markers.png");
                         EXPECT_EQ(sys::GetDialogItemText(editor, 14), FormatMeasurement(kCodeHorizontal, 10 * 65536))
                             << "the preview starts 10 points wide";
                         // The dragged marker's place as a percentage with one decimal.
                         const std::string position = sys::GetDialogItemText(editor, 18);
                         EXPECT_TRUE(std::regex_match(position, std::regex("(39|40)(\\.[0-9])?%"))) << position;
                         // The unit pop-up names the horizontal unit as the preferences do.
                         char unit[64] = {};
                         sys::SendDialogItemMessage(editor, 19, sys::kComboGetListText, 1, reinterpret_cast<sys::LParam>(unit));
                         const std::vector<std::string> units = {"Inches", "Inches Decimal", "Picas", "Points",
                                                                 "Millimeters", "Centimeters", "Ciceros", "Agates"};
                         EXPECT_NE(std::find(units.begin(), units.end(), std::string(unit)), units.end()) << unit;
                         return true;
                     }});
    // The ink part from 40 % to 50 % dragged whole in the bands to 70-80 %;
    // over ink the pointer is the grabber, over a gap the arrow.
    const auto bandPoint = [&](double share) {
        const sys::Point p = rulerPoint(share);
        return sys::Point{p.x, p.y + 30};
    };
    steps.push_back({"over a gap of the bands", [&] { Move(bandPoint(0.7)); }, after(3)});
    steps.push_back({"the arrow", nullptr, [&] {
                         EXPECT_EQ(sys::GetCursorShape(), sys::LoadStandardCursor(sys::kCursorArrow));
                         return true;
                     }});
    steps.push_back({"over the ink part", [&] { Move(bandPoint(0.45)); }, after(3)});
    steps.push_back({"the grabber", nullptr, [&] {
                         EXPECT_NE(sys::GetCursorShape(), sys::LoadStandardCursor(sys::kCursorArrow));
                         return true;
                     }});
    // Just below the marker line is the bands' side of the ruler too.
    steps.push_back({"just below the marker line", [&] {
                         const sys::Point p = rulerPoint(0.45);
                         Move(sys::Point{p.x, p.y + 15});
                     }, after(3)});
    steps.push_back({"the grabber there", nullptr, [&] {
                         EXPECT_NE(sys::GetCursorShape(), sys::LoadStandardCursor(sys::kCursorArrow));
                         return true;
                     }});
    steps.push_back({"back in the bands", [&] { Move(bandPoint(0.45)); }, after(3)});
    steps.push_back({"a press on it", [&] {
                         XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                         XSync(x_, False);
                     }, after(5)});
    steps.push_back({"dragged right", [&] { Move(bandPoint(0.6)); }, after(3)});
    steps.push_back({"on to 75 %", [&] { Move(bandPoint(0.75)); }, after(3)});
    steps.push_back({"let go", [&] {
                         XTestFakeButtonEvent(x_, 1, False, CurrentTime);
                         XSync(x_, False);
                     }, after(5)});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the part moved", nullptr, [&] {
                         KeepScreen("edit_dash_part_dragged.png");
                         const std::string position = sys::GetDialogItemText(editor, 18);
                         EXPECT_TRUE(std::regex_match(position, std::regex("(79|80|81)(\\.[0-9])?%"))) << position;
                         return true;
                     }});
    // "Repeats Every" switched to the measurement unit keeps the number typed.
    steps.push_back({"a click on the unit pop-up", [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(editor, 19)))); },
                     after(5)});
    steps.push_back({"Down", [this] { Key(XK_Down); }, after(3)});
    steps.push_back({"Return for the unit", [this] { Key(XK_Return); }, after(5)});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"five of the unit", nullptr, [&] {
                         KeepScreen("edit_dash_absolute.png");
                         EXPECT_EQ(sys::SendDialogItemMessage(editor, 19, sys::kComboGetCurSel, 0, 0), 1);
                         EXPECT_EQ(sys::GetDialogItemText(editor, 8), "5");
                         return true;
                     }});
    steps.push_back({"a click on the unit pop-up again",
                     [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(editor, 19)))); }, after(5)});
    steps.push_back({"Up", [this] { Key(XK_Up); }, after(3)});
    steps.push_back({"Return: times width", [this] { Key(XK_Return); }, after(5)});
    steps.push_back({"five times the width", nullptr, [&] {
                         EXPECT_EQ(sys::SendDialogItemMessage(editor, 19, sys::kComboGetCurSel, 0, 0), 0);
                         EXPECT_EQ(sys::GetDialogItemText(editor, 8), "5");
                         return true;
                     }});
    // The end cap pop-up shows its pictures; Down and Return take Round.
    steps.push_back({"a click on the end cap pop-up",
                     [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(editor, 24)))); }, after(5)});
    steps.push_back({"a moment for the paint", nullptr, after(5)});
    steps.push_back({"its pictures", nullptr, [&] {
                         KeepScreen("edit_dash_endcaps.png");
                         return true;
                     }});
    steps.push_back({"Down", [this] { Key(XK_Down); }, after(3)});
    steps.push_back({"Return for Round", [this] { Key(XK_Return); }, after(5)});
    // The preview width's slider, by keyboard: End takes it to 20 points.
    steps.push_back({"a click on the slider's thumb",
                     [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(editor, 11)))); }, after(5)});
    steps.push_back({"End", [this] { Key(XK_End); }, after(5)});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"a wide preview", nullptr, [&] {
                         KeepScreen("edit_dash_wide_preview.png");
                         EXPECT_EQ(sys::GetDialogItemText(editor, 14), FormatMeasurement(kCodeHorizontal, 20 * 65536));
                         return true;
                     }});
    // A "Repeats Every" out of range: OK shows the range message, and the
    // dialog stays with the field selected for a new number.
    sys::WindowHandle alert = 0;
    steps.push_back({"60 typed in Repeats Every", [&] {
                         Click(Centre(sys::GetWindowRect(sys::GetDialogItem(editor, 8))));
                         Key(XK_Home);
                         Key(XK_End, {XK_Shift_L});
                         Key(XK_6);
                         Key(XK_0);
                     }, after(5)});
    steps.push_back({"Return: the range message", [this] { Key(XK_Return); }, [&] {
                         alert = ActiveDialog();
                         return alert && alert != editor;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(5)});
    steps.push_back({"the message", nullptr, [&] {
                         KeepScreen("edit_dash_repeat_range.png");
                         const std::string text = sys::GetDialogItemText(alert, sys::kIdStatic);
                         EXPECT_NE(text.find("between"), std::string::npos) << text;
                         return true;
                     }});
    steps.push_back({"Return dismisses it", [this] { Key(XK_Return); }, [&] { return ActiveDialog() == editor; }});
    steps.push_back({"5 typed over the selection", [this] { Key(XK_5); }, after(5)});
    steps.push_back({"five again", nullptr, [&] {
                         EXPECT_EQ(sys::GetDialogItemText(editor, 8), "5");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [&] { return ActiveDialog() == dialog; }});
    steps.push_back({"Alt+S: Save", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the new dash", nullptr, [&] {
                         DashStyleRecord r{};
                         EXPECT_TRUE(CurrentDocument && FindDashStyleByName("New Dash", &r, CurrentDocument->dashStyles));
                         EXPECT_EQ(r.count, 4) << "one marker, then a pair dragged apart, then a part moved";
                         EXPECT_NEAR(r.segments[0] / 65536.0, 0.25, 0.02);
                         EXPECT_NEAR(r.segments[1] / 65536.0, 0.45, 0.02);
                         EXPECT_NEAR(r.segments[2] / 65536.0, 0.10, 0.02);
                         EXPECT_EQ(r.endcapStyle, kRoundCap);
                         EXPECT_TRUE(IsDashStyleValid(r));
                         return true;
                     }});
    Play(std::move(steps));
}

// A stripe edited on its upright ruler, then a style in use deleted with
// a replacement that its box takes on Save.
TEST_F(XtestDashesStripes, AStripeIsEditedAndAUsedStyleReplaced) {
    sys::WindowHandle dialog = 0, editor = 0, confirm = 0;
    ItemRecord* box = nullptr;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    const auto description = [&] { return sys::GetDialogItemText(dialog, 11); };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"a box framed with Thin-Thick", [&] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         box = AllocItemRecord(kItemPlain, true);
                         box->kind = kItemPlain;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72),
                                              page.top + IntToFixed(216), page.left + IntToFixed(288)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         box->flags |= 0x0001;
                         box->frameWidth = IntToFixed(8);
                         box->frameColor = 1;
                         box->frameShade = static_cast<std::uint32_t>(kFixedOne);
                         box->frameKind = 0;
                         box->frameStyle = 6;
                         RelinkItemAfter(box, spread);
                         InvalidateCurrentDocumentView();
                     }, after(10)});
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"D for Dashes & Stripes", [this] { Key(XK_d); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    // The stripes follow the dashes by name: End selects Triple, two steps
    // up Thin-Thick.
    steps.push_back({"a click in the list", [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(dialog, 8));
                         Click({(r.left + r.right) / 2, r.top + 12});
                     }, after(5)});
    steps.push_back({"End", [this] { Key(XK_End); }, [&] { return description().find("Stripe") == 0; }});
    steps.push_back({"Alt+E edits Triple", [this] { Key(XK_e, {XK_Alt_L}); }, [&] {
                         editor = ActiveDialog();
                         return editor && editor != dialog && sys::GetWindowText(editor) == "Edit Stripe";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the stripe's ruler", nullptr, [&] {
                         KeepScreen("edit_stripe.png");
                         EXPECT_EQ(sys::GetDialogItemText(editor, 4), "Triple");
                         EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(editor, 8))) << "no Repeats Every";
                         return true;
                     }});
    // Alt-click clears the markers: the stripe becomes one band.
    steps.push_back({"an Alt-click on the ruler", [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(editor, 10));
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), True, CurrentTime);
                         Click({r.left + 30, (r.top + r.bottom) / 2});
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), False, CurrentTime);
                         XSync(x_, False);
                     }, after(10)});
    steps.push_back({"a click at half the ruler", [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(editor, 10));
                         Click({r.left + 30, (r.top + r.bottom) / 2});
                     }, after(10)});
    steps.push_back({"two bands", nullptr, [&] {
                         KeepScreen("edit_stripe_two_bands.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [&] {
                         return ActiveDialog() == dialog && description().find("Number of Segments: 2") != std::string::npos;
                     }});
    steps.push_back({"Up twice to Thin-Thick", [this] {
                         Key(XK_Up);
                         Key(XK_Up);
                     }, [&] { return description().find("Segments: 16.7%, 33.3%, 50%") != std::string::npos; }});
    steps.push_back({"Alt+D asks for a replacement", [this] { Key(XK_d, {XK_Alt_L}); }, [&] {
                         confirm = ActiveDialog();
                         return confirm && confirm != dialog;
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(10)});
    steps.push_back({"the question", nullptr, [&] {
                         KeepScreen("delete_replace.png");
                         EXPECT_EQ(sys::GetWindowText(confirm), "ZovakVennar Tessoran (tm)");
                         EXPECT_NE(sys::SendWindowMessage(sys::GetDialogItem(confirm, 0), sys::kStaticGetIcon, 0, 0), 0)
                             << "the question icon";
                         return true;
                     }});
    steps.push_back({"Return replaces it with the first style", [this] { Key(XK_Return); },
                     [&] { return ActiveDialog() == dialog; }});
    steps.push_back({"Alt+S saves", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the box takes the replacement", nullptr, [&] {
                         EXPECT_FALSE(DocumentHasStyle("Thin-Thick"));
                         EXPECT_NE(box->frameStyle, 6);
                         DashStyleRecord triple{};
                         EXPECT_TRUE(CurrentDocument && FindDashStyleByName("Triple", &triple, CurrentDocument->dashStyles));
                         EXPECT_EQ(triple.count, 2);
                         return true;
                     }});
    Play(std::move(steps));
}

// A box framed with the "Yearbook" bitmap frame, seen at 100 % and at
// 400 %: its corners and tiles, not a plain ring, and at 400 % four
// times as wide.
TEST_F(XtestDashesStripes, ABitmapFrameAtActualSizeAndFourTimes) {
    ItemRecord* box = nullptr;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"a framed box", [&] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         box = AllocItemRecord(kItemPlain, true);
                         box->kind = kItemPlain;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72),
                                              page.top + IntToFixed(216), page.left + IntToFixed(288)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         box->flags |= 0x0001;
                         box->frameWidth = IntToFixed(24);
                         box->frameColor = 1;
                         box->frameShade = static_cast<std::uint32_t>(kFixedOne);
                         box->frameKind = 1;
                         box->frameStyle = 5;
                         RelinkItemAfter(box, spread);
                         InvalidateCurrentDocumentView();
                     }, after(20)});
    steps.push_back({"at 100 %", nullptr, [&] {
                         KeepScreen("bitmap_frame_100.png");
                         return true;
                     }});
    steps.push_back({"at 400 %", [&] {
                         SetDocViewScale(4 * kFixedOne);
                         ScrollToPage(1);
                         InvalidateItemCaches(box, kChangeShape);
                         InvalidateCurrentDocumentView();
                     }, after(30)});
    steps.push_back({"the frame, larger", nullptr, [&] {
                         KeepScreen("bitmap_frame_400.png");
                         const ScreenPixels shown = Look();
                         int black = 0;
                         for (int y = 0; y < kXtestHeight; y += 2)
                             for (int x = 0; x < kXtestWidth; x += 2) black += shown.At(x, y) == 0x000000;
                         EXPECT_GT(black, 2000) << "the frame fills much of the view";
                         return true;
                     }});
    // Turned by 30 degrees at 100 %, the frame keeps its design.
    steps.push_back({"turned at 100 %", [&] {
                         SetDocViewScale(kFixedOne);
                         ScrollToPage(1);
                         box->angle = IntToFixed(30);
                         InvalidateItemCaches(box, kChangeAll);
                         InvalidateCurrentDocumentView();
                     }, after(30)});
    steps.push_back({"the turned frame", nullptr, [&] {
                         KeepScreen("bitmap_frame_turned.png");
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
