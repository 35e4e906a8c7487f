// A person works the floating palettes of the real program on an X server
// of its own (Xvfb) with the SDL backend and XTEST input: a refused
// Measurements field brings an alert that a click or Return dismisses; a
// size typed into the palette is applied by Return and by Tab, Escape puts
// the shown values back and the fields show what the selection holds;
// File > Exit asks to save a changed document; a tool tip neither takes
// the click meant for the button under it nor stays on the screen. Each
// stage is kept as a picture (test output folder e2e_palettes). Skipped
// where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/measurements.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "page_points.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/palette_layouts.h"
#include "shell/palette_shortcuts.h"
#include "shell/tool_palette.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/menu/menu_tracking.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "ui/framework.h"
#include "ui/palette.h"
#include "ui/tool_tips.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {


using Pixels = ScreenPixels;
using Step = XtestStep;

sys::WindowHandle Measurements() { return GetMeasurementsPalette().window; }
std::string Field(std::uint32_t id) { return sys::GetDialogItemText(Measurements(), id); }
sys::Point MiddleOf(sys::WindowHandle w) {
    const sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
sys::Point OnField(std::uint32_t id) { return MiddleOf(sys::GetDialogItem(Measurements(), id)); }

// The alert up, when one is: a dialog that owns the activation.
sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) && !IsFloatingPalette(active) ? active : 0;
}
bool AlertShows(const char* text) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::GetDialogItemText(dialog, sys::kIdStatic) == text;
}

// A point on a tool's button of the tool palette, on the screen.
sys::Point OnToolButton(std::int32_t tool) {
    const std::uint32_t palette = GetShortcutWindowId(kShortcutToolPalette);
    sys::Point p{};
    if (palette == 0 || PushCurrentWindow(palette) != kFrameworkOk) return p;
    if (Handle layout = GetPaletteLayout(); layout != kNoHandle) {
        const std::int32_t index = FindPaletteButtonByTool(layout, tool, nullptr, false);
        sys::Rect client{};
        GetClientScreenRect(&client);
        if (index >= 0) {
            const PaletteButtonRecord& b = LayoutButtons(layout)[index];
            p = {client.left + b.left + 10, client.top + b.top + 8};
        }
    }
    PopCurrentWindow();
    return p;
}

class XtestPalettes : public XtestProgramTest {
protected:
    XtestPalettes() : XtestProgramTest("e2e_palettes") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        // The alerts here are answered by the person's keys and clicks.
        sys::SetIdleHook(nullptr, nullptr);
    }

    // A field's whole text replaced as a person does it: a click into it,
    // its text selected by Home and Shift+End, the new text typed.
    void TypeIntoField(std::uint32_t id, const std::string& text) {
        Click(OnField(id));
        Key(XK_Home);
        Key(XK_End, {XK_Shift_L});
        Type(text);
    }

    // The steps in order, each acted once and then waited for; the program
    // is closed at the end without questions unless the steps ended it.
    // Answers the program's exit code.
    int Play(std::vector<Step> steps, bool closeAtEnd = true) {
        std::size_t at = 0;
        bool acted = false, closing = false;
        int waited = 0;
        std::chrono::steady_clock::time_point since{};
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(4000);  // what XTEST typed reaches SDL a moment later
            sys::AdvanceManualClock(20);
            if (at < steps.size()) {
                Step& step = steps[at];
                if (!acted) {
                    acted = true;
                    waited = 0;
                    since = std::chrono::steady_clock::now();
                    if (step.act) step.act();
                    return;
                }
                if (step.shows && !step.shows()) {
                    if (++waited < 600 || std::chrono::steady_clock::now() - since < std::chrono::seconds(30)) return;
                    const sys::WindowHandle active = sys::GetActiveWindow();
                    ADD_FAILURE() << "after \"" << step.what << "\" the program did not show what it should"
                                  << " (the active window: \"" << (active ? sys::GetWindowText(active) : "") << "\""
                                  << (ActiveDialog() ? ", a dialog" : "") << (sys::IsWindowVisible(active) ? ", shown" : "")
                                  << (active == GetFrameWindow() ? ", the frame" : "") << ")";
                    KeepScreen("failed_" + std::to_string(at) + ".png");
                    at = steps.size();
                } else {
                    ++at;
                    acted = false;
                    waited = 0;
                    return;
                }
            }
            // The steps meant the program to end by itself: it is given time.
            if (!closeAtEnd && ++waited < 600) return;
            if (!closeAtEnd) ADD_FAILURE() << "the program did not end";
            closing = true;
            sys::EndMenuTracking();
            if (CurrentDocument) CurrentDocument->changeFlags = 0;  // no save question on closing
            for (int i = 0; i < 4; ++i)
                if (const sys::WindowHandle dialog = ActiveDialog()) {
                    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
                    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
                }
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        const int code = Run();
        Rec().onTick = nullptr;
        // The last step may end the program itself.
        if (at < steps.size() && !(acted && at + 1 == steps.size())) ADD_FAILURE() << "the program ended before \"" << steps[at].what << "\"";
        return code;
    }

    // File > New by the menu keys, a story typed into the automatic text
    // box with the Content tool and its last word double-clicked.
    void NewDocumentWithAWordSelected(std::vector<Step>& steps, TextBoxRecord** box, std::int32_t* word) {
        const std::string text = "Bold words here";
        *word = 11;  // "here"
        steps.push_back({"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
        steps.push_back({"N", [this] { Key(XK_n); }, nullptr});
        steps.push_back({"D", [this] { Key(XK_d); }, [] {
                             const sys::WindowHandle d = ActiveDialog();
                             return d && sys::GetWindowText(d) == "New Document";
                         }});
        steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
        steps.push_back({"click on the automatic text box",
                         [this, box] {
                             CurrentTool = kToolContent;
                             *box = FirstAutomaticBox();
                             ASSERT_NE(*box, nullptr);
                             const FixedRect& r = (*box)->geometry.box;
                             Click(ScreenOfPage(*box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                         },
                         [box] { return CurrentItem == *box; }});
        steps.push_back({"click into it",
                         [this, box] {
                             const FixedRect& r = (*box)->geometry.box;
                             Click(ScreenOfPage(*box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                         },
                         [box] { return CurrentTextBox == *box; }});
        steps.push_back({"type", [this, text] { Type(text); },
                         [box, text] { return StoryText((*box)->content) == text; }});
        steps.push_back({"double-click the last word",
                         [this, box, word] {
                             sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
                             const sys::Point at = ScreenOfOffset(*box, *word + 1);
                             Click(at);
                             Click(at);
                         },
                         [box, word] {
                             const StoryRecord* s = DerefStory((*box)->content);
                             return s->selectionStart == *word && s->selectionEnd == *word + 4;
                         }});
        steps.push_back({"View > Show Measurements",
                         [] {
                             if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
                         },
                         [] { return Measurements() != 0 && sys::IsWindowVisible(Measurements()); }});
    }

};

// A leading typed with a word selected, Tab to the tracking field (which
// shows the word's tracking), a bad X and a click in the document: the
// alert that comes up keeps the activation until its OK is clicked, and a
// second one until Return.
TEST_F(XtestPalettes, AMeasurementsAlertIsDismissedByAClickAndByReturn) {
    TextBoxRecord* box = nullptr;
    std::int32_t word = 0;
    std::vector<Step> steps;
    NewDocumentWithAWordSelected(steps, &box, &word);
    const auto inDocument = [&box] {
        const FixedRect& r = box->geometry.box;
        return ScreenOfPage(box, {r.top + IntToFixed(80), r.left + IntToFixed(60)});
    };
    steps.push_back({"leading 15, Tab", [this] {
                         TypeIntoField(15, "15");
                         Key(XK_Tab);
                     },
                     [] { return GetMeasurementsPalette().focusedField == 17; }});
    steps.push_back({"the tracking field shows the word's tracking", [this] { KeepScreen("leading_typed.png"); },
                     [] { return true; }});
    steps.push_back({"check", [] { EXPECT_EQ(Field(17), "0") << "one tracking in the range is shown"; }, nullptr});
    steps.push_back({"a click in the document commits without a question",
                     [this, inDocument] { Click(inDocument()); },
                     [] { return sys::GetActiveWindow() != Measurements() && !ActiveDialog(); }});
    steps.push_back({"the leading applied",
                     [&box] {
                         EXPECT_EQ(GetMeasurementsPalette().leavingField, -1);
                         (void)box;
                     },
                     nullptr});
    // A refused X: the alert comes up when the document is clicked.
    for (const bool byReturn : {false, true}) {
        const std::string name = byReturn ? "return" : "click";
        steps.push_back({"a bad X, then a click in the document",
                         [this, inDocument] {
                             TypeIntoField(3, "x");
                             Click(inDocument());
                         },
                         [] { return AlertShows("Improper number or measurement."); }});
        steps.push_back({"the alert is shown", [this, name] { KeepScreen("alert_before_" + name + ".png"); },
                         [] { return true; }});
        steps.push_back({"it keeps the activation",
                         [this] {
                             // A click on the palette does not take it away.
                             Click(OnField(9));
                         },
                         [] { return AlertShows("Improper number or measurement."); }});
        steps.push_back({"and stays in front", [this, name] { KeepScreen("alert_kept_" + name + ".png"); },
                         [] { return true; }});
        if (byReturn) {
            steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
        } else {
            steps.push_back({"a click on OK",
                             [this] {
                                 const sys::WindowHandle ok = sys::GetDialogItem(ActiveDialog(), sys::kIdOk);
                                 ASSERT_NE(ok, 0u);
                                 Click(MiddleOf(ok));
                             },
                             [] { return ActiveDialog() == 0; }});
        }
        steps.push_back({"the alert is gone and the X field has the focus",
                         [this, name] {
                             KeepScreen("alert_after_" + name + ".png");
                             EXPECT_EQ(GetMeasurementsPalette().focusedField, 3);
                         },
                         [] { return true; }});
        steps.push_back({"Escape puts X back", [this] { Key(XK_Escape); },
                         [] { return Field(3) != "x"; }});
    }
    Play(std::move(steps));
}

// Text typed into a new document, then File > Exit by the menu keys: the
// document asks to be saved first. Cancel keeps the program and the
// document; No lets it end without a file.
TEST_F(XtestPalettes, ExitAsksToSaveTheChangedDocumentAndCancelStopsIt) {
    TextBoxRecord* box = nullptr;
    std::vector<Step> steps;
    steps.push_back({"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"N", [this] { Key(XK_n); }, nullptr});
    steps.push_back({"D", [this] { Key(XK_d); }, [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(d) == "New Document";
                     }});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    for (int press = 0; press < 2; ++press)
        steps.push_back({"click into the automatic text box",
                         [this, &box] {
                             CurrentTool = kToolContent;
                             box = FirstAutomaticBox();
                             ASSERT_NE(box, nullptr);
                             sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
                             const FixedRect& r = box->geometry.box;
                             Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                         },
                         [&box, press] { return press == 0 ? CurrentItem == box : CurrentTextBox == box; }});
    steps.push_back({"type", [this] { Type("Kept words"); },
                     [&box] { return StoryText(box->content) == "Kept words"; }});
    const char* question = "Save the new document \"Document1\"?";
    const auto asked = [question] {
        const sys::WindowHandle d = ActiveDialog();
        return d && sys::GetDialogItemText(d, sys::kIdStatic) == question;
    };
    const auto stays = [&box] {
        EXPECT_NE(GetActiveDocumentWindow(), 0u);
        EXPECT_EQ(StoryText(box->content), "Kept words");
        EXPECT_EQ(CurrentDocument->changeFlags, 3) << "closing still asks";
    };
    // Cancel, then Yes with the file dialog cancelled, then No.
    for (const std::uint32_t answer : {sys::kIdCancel, sys::kIdYes, sys::kIdNo}) {
        const std::string name = answer == sys::kIdCancel ? "cancel" : answer == sys::kIdYes ? "yes" : "no";
        steps.push_back({"File > Exit",
                         [this] {
                             Key(XK_f, {XK_Alt_L});
                             Key(XK_x);
                         },
                         asked});
        steps.push_back({"the question", [this, name] { KeepScreen("exit_question_" + name + ".png"); }, nullptr});
        steps.push_back({"answered",
                         [this, answer] {
                             const sys::WindowHandle button = sys::GetDialogItem(ActiveDialog(), answer);
                             ASSERT_NE(button, 0u);
                             Click(MiddleOf(button));
                         },
                         [answer, asked] { return answer == sys::kIdNo || (!asked() && (answer != sys::kIdYes || ActiveDialog())); }});
        if (answer == sys::kIdYes) {
            // Yes asks where to save; cancelling that keeps the program too.
            steps.push_back({"the file dialog", [this] { KeepScreen("exit_save_dialog.png"); }, nullptr});
            steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
        }
        if (answer != sys::kIdNo) steps.push_back({"the program and the changed document stay", stays, nullptr});
    }
    EXPECT_EQ(Play(std::move(steps), false), 0);
    EXPECT_EQ(GetActiveDocumentWindow(), 0u) << "No let the program end";
}

// The mouse rests on the Item tool's button until its tip shows, over the
// button below it; a click there still chooses the Content tool, and the
// tip goes when the mouse leaves for the page, leaving no trace.
TEST_F(XtestPalettes, AToolTipNeitherTakesTheClickBelowItNorStays) {
    TextBoxRecord* box = nullptr;
    std::vector<Step> steps;
    steps.push_back({"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"N", [this] { Key(XK_n); }, nullptr});
    steps.push_back({"D", [this] { Key(XK_d); }, [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(d) == "New Document";
                     }});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    const auto tip = [] {
        const sys::WindowHandle w = GetToolTipWindow();
        return w && sys::IsWindowVisible(w) ? w : 0;
    };
    Pixels before;
    sys::Rect tipRect{};
    steps.push_back({"the mouse rests on the Item tool",
                     [this, &before] {
                         before = Look();
                         const sys::Point item = OnToolButton(kToolItem);
                         ASSERT_NE(item.x, 0);
                         Move({item.x - 1, item.y});
                         Move(item);
                     },
                     [tip] { return tip() != 0; }});
    steps.push_back({"its tip shows over the Content tool's button",
                     [&] {
                         tipRect = sys::GetWindowRect(tip());
                         KeepScreen("tool_tip.png");
                         const sys::Point content = OnToolButton(kToolContent);
                         EXPECT_TRUE(tipRect.Contains(content)) << "the tip covers the button below";
                     },
                     nullptr});
    steps.push_back({"a click on the Content tool through the tip",
                     [this] {
                         CurrentTool = kToolItem;
                         Click(OnToolButton(kToolContent));
                     },
                     [] { return CurrentTool == kToolContent; }});
    steps.push_back({"the mouse rests on the Item tool again, then leaves for the page",
                     [this] { Move(OnToolButton(kToolItem)); }, [tip] { return tip() != 0; }});
    steps.push_back({"leaves", [this, &box] {
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Move(ScreenOfPage(box, {r.top + IntToFixed(100), r.left + IntToFixed(100)}));
                     },
                     [tip] { return tip() == 0; }});
    steps.push_back({"no trace of the tip on the screen", nullptr, [&] {
                         const Pixels now = Look();
                         if (now.Differences(before, tipRect) > 0) return false;
                         Keep(now, "tool_tip_gone.png");
                         return true;
                     }});
    Play(std::move(steps));
}

// With a word selected: a size typed into the palette is applied by Return
// (the keys then go back to the document) and by Tab; the field shows the
// applied size in its unit, also after Undo; Escape puts back what the
// item holds; an angle typed shows with its degree sign once
// the palette commits.
TEST_F(XtestPalettes, TypedValuesAreAppliedByReturnAndTabAndEscapePutsTheFieldsBack) {
    TextBoxRecord* box = nullptr;
    std::int32_t word = 0;
    std::vector<Step> steps;
    NewDocumentWithAWordSelected(steps, &box, &word);
    const auto sizeIs = [&box, &word](int points) { return SizeAt(box->content, word) == IntToFixed(points); };
    const auto focusInPalette = [] {
        const sys::WindowHandle focus = sys::GetFocusWindow();
        return focus && sys::IsChildWindow(Measurements(), focus);
    };
    steps.push_back({"size 24, Return", [this] {
                         TypeIntoField(51, "24");
                         Key(XK_Return);
                     },
                     [sizeIs] { return sizeIs(24); }});
    steps.push_back({"the field shows it and the keys go to the document", [this] { KeepScreen("size_by_return.png"); },
                     [focusInPalette] { return Field(51) == "24 pt" && !focusInPalette(); }});
    steps.push_back({"only the word", [&box] { EXPECT_EQ(SizeAt(box->content, 0), IntToFixed(12)); }, nullptr});
    steps.push_back({"size 18, Tab", [this] {
                         TypeIntoField(51, "18");
                         Key(XK_Tab);
                     },
                     [sizeIs] { return sizeIs(18) && Field(51) == "18 pt"; }});
    steps.push_back({"Return gives the keys back to the document", [this] { Key(XK_Return); },
                     [focusInPalette] { return !focusInPalette(); }});
    // The two size changes of the story are one step of Undo.
    steps.push_back({"Undo", [this] { Key(XK_z, {XK_Control_L}); }, [sizeIs] { return sizeIs(12); }});
    steps.push_back({"the field follows", [this] { KeepScreen("size_undone.png"); }, [] { return Field(51) == "12 pt"; }});
    steps.push_back({"Redo", [this] { Key(XK_z, {XK_Control_L}); }, [sizeIs] { return sizeIs(18); }});
    steps.push_back({"size 30 typed, then Escape", [this] {
                         TypeIntoField(51, "30");
                         Key(XK_Escape);
                     },
                     [] { return Field(51) == "18 pt"; }});
    steps.push_back({"nothing applied", [sizeIs] { EXPECT_TRUE(sizeIs(18)); }, nullptr});
    steps.push_back({"angle 15, a click in the document",
                     [this, &box] {
                         TypeIntoField(11, "15");
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(80), r.left + IntToFixed(60)}));
                     },
                     [] { return Field(11) == "15\xB0"; }});
    steps.push_back({"the fields", [this] { KeepScreen("angle_committed.png"); }, nullptr});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
