// A person manages the printer descriptions in the real program on an X
// server of its own (Xvfb) with the SDL backend, through XTEST: Utilities >
// PPD Manager by the keys over three of the system's PPD files, a row's
// check column clicked, another row's name clicked (only selected) and
// included with the Include pop-up by the keys, Update, then Escape undoing
// it all; opened again, a click and Return keep the change. The screens are
// kept (test output folder e2e_ppd_manager). Skipped where Xvfb or the PPD
// files are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/ppd_manager.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/preferences_store.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Step = XtestStep;

const char* const kPpds[] = {"/usr/share/ppd/cupsfilters/pxlmono.ppd", "/usr/share/ppd/cupsfilters/pxlcolor.ppd",
                             "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"};

// The description table is kept in the preferences file.
struct PreferencesCurrent {
    std::int16_t saved = GetCurrentResourceFile();
    PreferencesCurrent() { SetCurrentResourceFile(GetPreferencesFileReference()); }
    ~PreferencesCurrent() { SetCurrentResourceFile(saved); }
};

template <typename F>
void InManager(F f) {
    const std::uint32_t id = FindWindowIdForSystemWindow(sys::GetActiveWindow());
    if (id == 0) return;
    PushCurrentWindow(id);
    f();
    PopCurrentWindow();
}

// Which rows show the check mark.
std::vector<bool> Checked() {
    std::vector<bool> checked;
    InManager([&] {
        std::int32_t count = 0;
        GetListRowCount(kPpdList, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            CellList cells = kNoHandle;
            std::int32_t n = 0;
            GetListColumnCellList(kPpdList, r, 0, &cells);
            if (cells != kNoHandle) GetCellCount(cells, &n);
            checked.push_back(n > 0);
        }
    });
    return checked;
}

// The screen point in the middle of a row's cell.
sys::Point CellPoint(std::int32_t row, std::int32_t column) {
    sys::Rect line{}, cell{};
    sys::WindowHandle list = 0;
    InManager([&] {
        GetListRowRect(kPpdList, row, &line);
        GetListColumnRect(kPpdList, column, &cell);
        GetControlWindow(kPpdList, &list);
    });
    return sys::ClientToScreen(list, {(cell.left + cell.right) / 2, (line.top + line.bottom) / 2});
}

std::string Location() { return sys::GetDialogItemText(sys::GetActiveWindow(), kPpdLocation); }

// What the table holds, read in a level of its own.
std::vector<bool> Shown() {
    std::vector<bool> shown;
    const PreferencesCurrent preferences;
    BeginDescriptionEdit();
    for (std::uint16_t e = FirstDescriptionEntry(kDescriptionWalkHidden); e;
         e = NextDescriptionEntry(e, kDescriptionWalkHidden))
        if (!(GetDescriptionEntryFlags(e) & kEntryBuiltIn)) shown.push_back(GetDescriptionEntryFlags(e) & kEntryShown);
    EndDescriptionEdit(false);
    return shown;
}

class XtestPpdManager : public XtestProgramTest {
protected:
    XtestPpdManager() : XtestProgramTest("e2e_ppd_manager") {}
    void SetUp() override {
        for (const char* p : kPpds)
            if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
        XtestProgramTest::SetUp();
        folder_ = root / "ppds";
        fs::create_directories(folder_);
        for (const char* p : kPpds) fs::copy_file(p, folder_ / fs::path(p).filename());
    }
    std::vector<Step> OpenByKeys() {
        return {
            {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
            {"P for PPD Manager", [this] { Key(XK_p); }, [] { return IsActiveDialogTitled("PPD Manager"); }},
        };
    }
    fs::path folder_;
};

TEST_F(XtestPpdManager, ChangesByMouseAndKeysUndoneByEscapeAndKeptByReturn) {
    std::vector<Step> steps = {
        {"the system folder scanned, the first description included",
         [this] {
             const PreferencesCurrent preferences;
             BeginDescriptionEdit();
             SetPpdFolder(kSystemPpdFolder, folder_.string());
             ScanPpdFolders();
             bool first = true;
             for (std::uint16_t e = FirstDescriptionEntry(kDescriptionWalkHidden); e;
                  e = NextDescriptionEntry(e, kDescriptionWalkHidden)) {
                 if (GetDescriptionEntryFlags(e) & kEntryBuiltIn) continue;
                 SetDescriptionShown(e, first);
                 first = false;
             }
             EndDescriptionEdit(true);
         },
         [] { return Shown() == std::vector<bool>{true, false, false}; }},
    };
    const std::vector<Step> open = OpenByKeys();
    steps.insert(steps.end(), open.begin(), open.end());
    std::vector<Step> more = {
        {"the three listed", nullptr,
         [this] {
             EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
             EXPECT_EQ(sys::GetDialogItemText(sys::GetActiveWindow(), kPpdFolderField), folder_.string());
             KeepScreen("opened.png");
             return true;
         }},
        {"the second row's check column clicked", [this] { Click(CellPoint(1, 0)); },
         [] { return Checked() == std::vector<bool>{true, true, false}; }},
        {"the third row's name clicked", [this] { Click(CellPoint(2, 1)); },
         [] { return Location() == "System PPD Folder"; }},
        {"only selected", nullptr,
         [this] {
             EXPECT_EQ(Checked(), (std::vector<bool>{true, true, false}));
             EXPECT_NE(sys::GetDialogItemText(sys::GetActiveWindow(), kPpdFileName).find(".ppd"), std::string::npos);
             KeepScreen("selected.png");
             return true;
         }},
        {"Alt+I opens the Include pop-up", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"the pop-up", nullptr,
         [this] {
             KeepScreen("include_popup.png");
             return true;
         }},
        {"Down to Yes", [this] { Key(XK_Down); }, nullptr},
        {"Return chooses it", [this] { Key(XK_Return); },
         [] { return !sys::IsTrackingMenu() && Checked() == std::vector<bool>{true, true, true}; }},
        {"Alt+U updates", [this] { Key(XK_u, {XK_Alt_L}); },
         [] { return !sys::IsTrackingMenu() && Checked().size() == 3 && Location().empty(); }},
        {"Escape cancels", [this] { Key(XK_Escape); }, [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }},
        {"nothing kept", nullptr, [] { return Shown() == std::vector<bool>{true, false, false}; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    steps.insert(steps.end(), open.begin(), open.end());
    more = {
        {"the first row's check column clicked", [this] { Click(CellPoint(0, 0)); },
         [] { return Checked() == std::vector<bool>{false, false, false}; }},
        {"Return", [this] { Key(XK_Return); }, [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }},
        {"kept", nullptr, [] { return Shown() == std::vector<bool>{false, false, false}; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
