// A person brings text into a box and writes it out again in the real
// program on an X server of its own (Xvfb) with the SDL backend, through
// XTEST: File > Get Text opens the Open dialog with the Get Text page, whose
// fields describe the file chosen in the list and whose options answer
// Alt+C and Alt+S; the RTF file's text stands in the box; File > Save Text
// offers only the entire story while nothing is selected and the selection
// once there is one. The screens are kept (test output folder
// e2e_get_text). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/text/get_text.h"
#include "model/document.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text_steps.h"
#include "ui/application_preferences.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The page a file dialog shows below its list: the child that holds the item.
sys::WindowHandle PageWith(std::uint32_t item) {
    for (sys::WindowHandle child : sys::GetChildWindows(sys::GetActiveWindow()))
        if (sys::GetDialogItem(child, item)) return child;
    return 0;
}

std::string PageText(std::uint32_t item) {
    const sys::WindowHandle page = PageWith(item);
    return page ? sys::GetWindowText(sys::GetDialogItem(page, item)) : std::string();
}

bool PageChecked(std::uint32_t item) {
    const sys::WindowHandle page = PageWith(item);
    return page && sys::IsDialogButtonChecked(page, item) == sys::kCheckChecked;
}

class XtestGetText : public XtestProgramTest {
protected:
    XtestGetText() : XtestProgramTest("e2e_get_text") {}
};

TEST_F(XtestGetText, GetTextFillsTheBoxAndSaveTextWritesEitherRange) {
    const std::filesystem::path folder = root / "trip";
    std::filesystem::create_directories(folder);
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\f0\\fs36 Trip to the coast\\par\\plain\\fs24 We left at {\\b dawn} and saw the {\\cf1 red} cliffs.}";
    std::ofstream(folder / "trip.rtf", std::ios::binary) << rtf;
    const std::filesystem::path whole = root / "whole.txt", part = root / "part.txt";
    TextBoxRecord* box = nullptr;
    bool quotesBefore = false, stylesBefore = false;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
         [&] { return box && CurrentTextBox == box; }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"G for Get Text", [this] { Key(XK_g); }, [] { return IsActiveDialogTitled("Get Text"); }},
        {"the trip folder typed and Return",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, folder.string());
             Key(XK_Return);
         },
         After(30)},
        {"the file clicked in the list",
         [&] {
             const sys::WindowHandle list = sys::GetDialogItem(sys::GetActiveWindow(), sys::kFileListId);
             const sys::Rect r = sys::GetWindowRect(list);
             Click({r.left + 30, r.top + 8});
         },
         [] { return PageText(1092) == "trip.rtf"; }},
        {"the fields describe it", nullptr,
         [&] {
             EXPECT_EQ(PageText(1093), "Rich Text Format");
             EXPECT_EQ(PageText(1094), "1K");
             EXPECT_FALSE(PageText(1095).empty());
             quotesBefore = PageChecked(1105);
             stylesBefore = PageChecked(1106);
             KeepScreen("get_text_dialog.png");
             return true;
         }},
        {"Alt+C", [this] { Key(XK_c, {XK_Alt_L}); }, [&] { return PageChecked(1105) != quotesBefore; }},
        {"Alt+S", [this] { Key(XK_s, {XK_Alt_L}); }, [&] { return PageChecked(1106) != stylesBefore; }},
        {"the options switched", nullptr, [&] { KeepScreen("get_text_options.png"); return true; }},
        {"Return opens the file",
         [&] {
             sys::SetFocusWindow(sys::GetDialogItem(sys::GetActiveWindow(), sys::kFileNameEditId));
             Key(XK_Return);
         },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && StoryText(box->content).size() > 20; }},
        {"the text is shown", nullptr,
         [&] {
             // The RTF file's last paragraph ends with the reader's closing return.
             EXPECT_EQ(StoryText(box->content), "Trip to the coast\rWe left at dawn and saw the red cliffs.\r");
             const ApplicationPreferences* prefs = GetApplicationPreferences();
             EXPECT_EQ((prefs->flags26 & kPrefsConvertQuotes) != 0, !quotesBefore);
             EXPECT_EQ((prefs->flags26 & kPrefsIncludeStyleSheets) != 0, !stylesBefore);
             sys::UpdateWindow(GetActiveDocumentWindow());
             KeepScreen("text_shown.png");
             return true;
         }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"V for Save Text", [this] { Key(XK_v); }, [] { return IsActiveDialogTitled("Save Text"); }},
        {"only the entire story is offered", nullptr,
         [&] {
             EXPECT_TRUE(PageChecked(1107));
             const sys::WindowHandle page = PageWith(1108);
             EXPECT_FALSE(page && sys::IsWindowEnabled(sys::GetDialogItem(page, 1108)));
             KeepScreen("save_text_entire.png");
             return true;
         }},
        {"a name and Return",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, whole.string());
             Key(XK_Return);
         },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && std::filesystem::exists(whole); }},
        {"a word selected", [&] { SetStorySelection(box->content, 0, 4); }, After(5)},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"V for Save Text", [this] { Key(XK_v); }, [] { return IsActiveDialogTitled("Save Text"); }},
        {"the selection is offered", nullptr,
         [&] {
             EXPECT_TRUE(PageChecked(1108));
             KeepScreen("save_text_selected.png");
             return true;
         }},
        {"a second name and Return",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, part.string());
             Key(XK_Return);
         },
         [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && std::filesystem::exists(part); }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    EXPECT_EQ(ReadAll(whole), "Trip to the coast\r\nWe left at dawn and saw the red cliffs.\r\n");
    EXPECT_EQ(ReadAll(part), "Trip");
}

}  // namespace
}  // namespace e2e
