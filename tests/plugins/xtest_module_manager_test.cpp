// A person manages the modules in the real program on an X server of its
// own (Xvfb) with the SDL backend, through XTEST: Alpha lies in "Vennmod",
// Beta in "Vennmod Disabled". Utilities > Vennmods Manager by the keys; a
// click on Beta's Enable cell; Save As by Alt+S with a typed name; Export,
// Delete and Import by their keys, the set files through the file dialog's
// name field; OK by Return. After the quit Beta's file lies in "Vennmod";
// started again, the manager shows the imported set current and Beta on.
// The screens are kept (test output folder e2e_module_manager).
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module_folders.h"
#include "plugins/module_manager.h"
#include "plugins/module_sets.h"
#include "plugins/module_table.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/window.h"
#include "tests/e2e/xtest_session.h"
#include "ui/application_preferences.h"
#include "ui/framework.h"
#include "ui/list_control.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Step = XtestStep;

constexpr std::int32_t kSetPopup = 4, kModuleList = 7;

template <typename F>
void InManager(F f) {
    const std::uint32_t id = FindWindowIdForSystemWindow(sys::GetActiveWindow());
    if (id == 0) return;
    PushCurrentWindow(id);
    f();
    PopCurrentWindow();
}

// The check of the Vennmods pane's load-error box when it holds the focus, else -1.
int FocusedLoadErrorBox() {
    constexpr std::uint32_t kLoadErrorBox = 8;
    const sys::WindowHandle focus = sys::GetFocusWindow();
    if (focus == 0 || sys::GetWindowId(focus) != kLoadErrorBox) return -1;
    return static_cast<int>(sys::SendWindowMessage(focus, sys::kButtonGetCheck, 0, 0));
}

std::string ShownSetName() {
    std::string name;
    InManager([&] {
        std::int32_t row = -1;
        GetListSelection(kSetPopup, &row);
        char text[256] = {};
        if (row >= 0) GetListRowText(kSetPopup, row, sizeof text, text, nullptr);
        name = text;
    });
    return name;
}

// Which rows show the check mark, by name.
std::vector<std::pair<std::string, bool>> Rows() {
    std::vector<std::pair<std::string, bool>> rows;
    InManager([&] {
        std::int32_t count = 0;
        GetListRowCount(kModuleList, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            char name[kListCellTextSize] = {};
            GetListCellText(kModuleList, r, 1, name);
            CellList cells = kNoHandle;
            std::int32_t n = 0;
            GetListColumnCellList(kModuleList, r, 0, &cells);
            FourCharCode kind = 0;
            if (cells != kNoHandle) GetCellCount(cells, &n);
            if (n > 0) GetCellKind(cells, 0, &kind);
            rows.emplace_back(name, n > 0 && kind != kCellSpace);
        }
    });
    return rows;
}

sys::Point CellPoint(std::int32_t row, std::int32_t column) {
    sys::Rect line{}, cell{};
    sys::WindowHandle list = 0;
    InManager([&] {
        GetListRowRect(kModuleList, row, &line);
        GetListColumnRect(kModuleList, column, &cell);
        GetControlWindow(kModuleList, &list);
    });
    return sys::ClientToScreen(list, {(cell.left + cell.right) / 2, (line.top + line.bottom) / 2});
}

class XtestModuleManager;
XtestModuleManager* gRunning = nullptr;
int gLoadErrorShown = 0;
void AnswerLoadErrors(void*);

class XtestModuleManager : public XtestProgramTest {
public:
    // The load-error dialog comes before the program's first tick: the
    // idle hook of its modal loop takes its picture and leaves it by Alt+I.
    void OnLoadErrorDialog() {
        KeepScreen("load_error.png");
        Key(XK_i, {XK_Alt_L});
    }
    // The manager shown at start-up for the held space bar: its picture,
    // the space bar let go, and Escape leaves it.
    void OnStartupManager() {
        KeepScreen("startup_space_held.png");
        SpaceBar(false);
        Key(XK_Escape);
    }
    void SpaceBar(bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_space), down ? True : False, CurrentTime);
        XSync(x_, False);
    }

protected:
    XtestModuleManager() : XtestProgramTest("e2e_module_manager") {}
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        folders.Put("Alpha", 1);
        folders.Put("Beta", 2);
        XtestProgramTest::SetUp();
    }
    std::vector<Step> OpenByKeys() {
        return {
            {"Alt+U", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
            {"V for Vennmods Manager", [this] { Key(XK_v); }, [] { return IsActiveDialogTitled("Vennmods Manager"); }},
        };
    }
    std::vector<Step> FileByName(const char* title, const fs::path& path) {
        return {
            {std::string("the ") + title + " dialog", nullptr, [title] { return IsActiveDialogTitled(title); }},
            {"the file's name typed, Return",
             [this, path] {
                 sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, path.string());
                 Key(XK_Return);
             },
             [] { return IsActiveDialogTitled("Vennmods Manager"); }},
        };
    }
    module_folders::Folders folders;
};

void AnswerLoadErrors(void*) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (gRunning && gLoadErrorShown == 0 && IsActiveDialogTitled("Vennmods Loading Error")) {
        gLoadErrorShown = 1;
        EXPECT_EQ(sys::GetDialogItemText(active, 4),
                  "The following Vennmods software was unable to load. For more information select the Vennmod and "
                  "click 'About'.");
        EXPECT_EQ(sys::GetDialogItemText(active, 8), "Vennmods software failed to load.")
            << "a failed activation (status 17) is told as a failed load";
        gRunning->OnLoadErrorDialog();
        return;
    }
    AnswerBoxes(nullptr);
}

TEST_F(XtestModuleManager, SetsByMouseAndKeysAndTheFileMovesAtQuit) {
    const fs::path exported = root / "office.vts";
    std::vector<Step> steps = OpenByKeys();
    std::vector<Step> more = {
        {"both modules listed, Beta off", nullptr,
         [this] {
             EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, bool>>{{"Alpha Tools", true}, {"Beta Tools", false}}));
             EXPECT_EQ(ShownSetName(), "No Set ");
             KeepScreen("opened.png");
             return true;
         }},
        {"Beta's name clicked, Alt+A for About",
         [this] {
             Click(CellPoint(1, 1));
             Key(XK_a, {XK_Alt_L});
         },
         [] { return IsActiveDialogTitled("About Beta Tools"); }},
        {"Beta's About: described from its file, never run", nullptr,
         [this] {
             const sys::WindowHandle about = sys::GetActiveWindow();
             std::vector<std::string> texts;
             for (std::uint32_t id = 6; sys::GetDialogItem(about, id); ++id)
                 texts.push_back(sys::GetWindowText(sys::GetDialogItem(about, id)));
             const auto status = std::find(texts.begin(), texts.end(), "Status:");
             EXPECT_NE(status, texts.end());
             if (status != texts.end() && status + 1 != texts.end())
                 EXPECT_EQ(*(status + 1), "Inactive. Vennmods software is not active.");
             KeepScreen("about_from_manager.png");
             return true;
         }},
        {"Return closes About", [this] { Key(XK_Return); },
         [] { return IsActiveDialogTitled("Vennmods Manager"); }},
        {"Beta's Enable cell clicked", [this] { Click(CellPoint(1, 0)); },
         [] { return Rows().size() == 2 && Rows()[1].second; }},
        {"Alt+S for Save As", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Save Set"); }},
        {"a name typed and Return",
         [this] {
             Type("Office");
             Key(XK_Return);
         },
         [] { return IsActiveDialogTitled("Vennmods Manager") && ShownSetName() == "Office"; }},
        {"saved", nullptr,
         [this] {
             KeepScreen("saved_as_office.png");
             return true;
         }},
        {"Alt+E for Export", [this] { Key(XK_e, {XK_Alt_L}); }, nullptr},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    for (const Step& s : FileByName("Export Vennmods Set", exported)) steps.push_back(s);
    more = {
        {"the set file written", nullptr, [exported] { return fs::exists(exported) && fs::file_size(exported) > 49; }},
        {"Alt+D for Delete", [this] { Key(XK_d, {XK_Alt_L}); }, [] { return ShownSetName() == "No Set "; }},
        {"deleted", nullptr,
         [this] {
             KeepScreen("deleted.png");
             return true;
         }},
        {"Alt+I for Import", [this] { Key(XK_i, {XK_Alt_L}); }, nullptr},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    for (const Step& s : FileByName("Import Vennmods Set", exported)) steps.push_back(s);
    more = {
        {"the imported set shown", nullptr,
         [this] {
             if (ShownSetName() != "Office") return false;
             KeepScreen("imported.png");
             return true;
         }},
        {"Return for OK", [this] { Key(XK_Return); },
         [] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && GetModuleManagerWindow() == 0; }},
        {"Beta stays off for the rest of this run", nullptr,
         [] { return module_folders::Record("Beta") && module_folders::Record("Beta")->order == 0; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    EXPECT_TRUE(fs::exists(fs::path(folders.program) / "Vennmod" / "Beta.VNT")) << "moved at quit";
    EXPECT_FALSE(fs::exists(fs::path(folders.program) / "Vennmod Disabled" / "Beta.VNT"));

    steps = OpenByKeys();
    more = {
        {"started again: the set and Beta on", nullptr,
         [this] {
             EXPECT_EQ(ShownSetName(), "Office");
             EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, bool>>{{"Alpha Tools", true}, {"Beta Tools", true}}));
             KeepScreen("started_again.png");
             return true;
         }},
        {"Escape", [this] { Key(XK_Escape); }, [] { return GetModuleManagerWindow() == 0; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// First run: the Vennmods pane of Edit > Preferences > Application, by the
// keys, asks for the load-error dialog and OK stores it. Second run, with a
// module whose activation fails: that dialog at start-up, left by Alt+I;
// then a set saved as "Office" and a different "Office" imported, which
// asks and is renamed by Return.
TEST_F(XtestModuleManager, ThePaneAndTheImportQuestion) {
    const fs::path other = root / "other.vts";
    {
        ModuleSet set;
        set.name = "Office";
        static const char kEntry[] = "ABCD\x01\0\0\0Gone Tools\0\0\0\0\0\0_END_VTSETSTRINGS_";
        set.block.assign(kEntry, kEntry + sizeof kEntry);
        set.count = 1;
        std::vector<std::uint8_t> image;
        ASSERT_FALSE(BuildSetImage(set, &image));
        std::ofstream(other, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                     static_cast<std::streamsize>(image.size()));
    }
    std::vector<Step> steps = {
        {"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"R for Preferences", [this] { Key(XK_r); }, After(5)},
        {"A for Application", [this] { Key(XK_a); }, [] { return IsActiveDialogTitled("Application Preferences"); }},
        {"Control+Tab", [this] { Key(XK_Tab, {XK_Control_L}); }, After(10)},
        {"Control+Tab", [this] { Key(XK_Tab, {XK_Control_L}); }, After(10)},
        {"Control+Tab to Vennmods", [this] { Key(XK_Tab, {XK_Control_L}); }, After(20)},
        {"Alt+W for When", [this] { Key(XK_w, {XK_Alt_L}); }, After(10)},
        // The box starts checked (the default options): its mnemonic clicks it off and
        // Space, with the focus left on it, clicks it on again.
        {"Alt+E unchecks the load errors", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return FocusedLoadErrorBox() == 0; }},
        {"Space checks it again", [this] { Key(XK_space); }, [] { return FocusedLoadErrorBox() == 1; }},
        {"the pane", nullptr,
         [this] {
             KeepScreen("vennmods_pane.png");
             return true;
         }},
        {"Return", [this] { Key(XK_Return); },
         [] { return (GetApplicationPreferences()->moduleManager[1] & kManagerShowOnLoadError) != 0; }},
    };
    Play(std::move(steps));
    EXPECT_EQ(GetApplicationPreferences(), nullptr);

    // A module whose activation fails: the load-error dialog at start-up.
    folders.Put("FailsActivation", 1);
    gRunning = this;
    gLoadErrorShown = 0;
    sys::SetIdleHook(AnswerLoadErrors, nullptr);
    steps = OpenByKeys();
    std::vector<Step> more = {
        {"Alt+S for Save As", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Save Set"); }},
        {"Office and Return",
         [this] {
             Type("Office");
             Key(XK_Return);
         },
         [] { return IsActiveDialogTitled("Vennmods Manager") && ShownSetName() == "Office"; }},
        {"Alt+I for Import", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Import Vennmods Set"); }},
        {"the other Office typed, Return",
         [this, other] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, other.string());
             Key(XK_Return);
         },
         [] {
             const sys::WindowHandle active = sys::GetActiveWindow();
             return IsActiveDialogTitled("Import Vennmods Set") && sys::GetDialogItem(active, 8) != 0 &&
                    sys::GetDialogItem(active, sys::kFileNameEditId) == 0;
         }},
        {"the question", nullptr,
         [this] {
             EXPECT_EQ(sys::GetDialogItemText(sys::GetActiveWindow(), 4),
                       "Vennmods Set named 'Office' already exists. Use existing set or rename new set?");
             KeepScreen("import_question.png");
             return true;
         }},
        {"Return renames", [this] { Key(XK_Return); },
         [] { return IsActiveDialogTitled("Vennmods Manager") && ShownSetName() == "Office (2)"; }},
        {"the renamed set with its missing module", nullptr,
         [this] {
             EXPECT_EQ(Rows().back().first, "Gone Tools");
             KeepScreen("renamed.png");
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    sys::SetIdleHook(AnswerBoxes, nullptr);
    gRunning = nullptr;
    EXPECT_EQ(gLoadErrorShown, 1) << "the load-error dialog was shown once";
}

int gStartupManagerShown = 0;

void AnswerStartupManager(void*) {
    if (gRunning && gStartupManagerShown == 0 && IsActiveDialogTitled("Vennmods Manager")) {
        gStartupManagerShown = 1;
        EXPECT_NE(GetModuleManagerWindow(), 0u);
        EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, bool>>{{"Alpha Tools", true}, {"Beta Tools", false}}));
        gRunning->OnStartupManager();
        return;
    }
    AnswerBoxes(nullptr);
}

// The space bar is held down on the X server before the program starts, so
// no key event of it ever reaches the program: the start-up still finds it
// held and shows the manager before the first document can be made.
TEST_F(XtestModuleManager, TheSpaceBarHeldBeforeStartShowsTheManager) {
    SpaceBar(true);
    gRunning = this;
    gStartupManagerShown = 0;
    sys::SetIdleHook(AnswerStartupManager, nullptr);
    Play({{"started, the manager left", nullptr, [] { return GetModuleManagerWindow() == 0; }}});
    sys::SetIdleHook(AnswerBoxes, nullptr);
    gRunning = nullptr;
    SpaceBar(false);
    EXPECT_EQ(gStartupManagerShown, 1) << "the manager was shown at start-up";
}

// The status word each row shows, by name.
std::vector<std::pair<std::string, std::string>> StatusWords() {
    std::vector<std::pair<std::string, std::string>> words;
    InManager([&] {
        std::int32_t count = 0;
        GetListRowCount(kModuleList, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            char name[kListCellTextSize] = {}, word[kListCellTextSize] = {};
            GetListCellText(kModuleList, r, 1, name);
            GetListCellText(kModuleList, r, 2, word);
            words.emplace_back(name, word);
        }
    });
    return words;
}

// Whether a shown window under the active dialog bears the text.
bool ShowsWindowText(sys::WindowHandle under, const std::string& text) {
    for (const sys::WindowHandle child : sys::GetChildWindows(under))
        if ((sys::IsWindowVisible(child) && sys::GetWindowText(child) == text) || ShowsWindowText(child, text)) return true;
    return false;
}
bool VennmodsPaneShown() {
    return IsActiveDialogTitled("Application Preferences") && ShowsWindowText(sys::GetActiveWindow(), "Alway&s");
}

// What to do, once, when the manager shows during the start-up step.
std::function<void()> gAtStartupManager;
void AnswerTheStartupManager(void*) {
    if (gAtStartupManager && IsManagerStartup() && IsActiveDialogTitled("Vennmods Manager")) {
        const std::function<void()> act = std::move(gAtStartupManager);
        gAtStartupManager = nullptr;
        act();
        return;
    }
    AnswerBoxes(nullptr);
}

// "Always" in the Vennmods pane shows the manager at every start, Beta in
// the disabled folder Idle in it. "When the Vennmod folder changes" shows
// it only after a file was moved by hand between the folders, the moved
// file on; an unchanged start shows nothing.
TEST_F(XtestModuleManager, AlwaysAndOnFolderChangesShowTheManagerAtStart) {
    const std::vector<Step> toPane = {
        {"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"R for Preferences", [this] { Key(XK_r); }, After(5)},
        {"A for Application", [this] { Key(XK_a); }, [] { return IsActiveDialogTitled("Application Preferences"); }},
        // The dialog opens on the pane shown last; each Control+Tab is
        // given time to arrive before the next.
        {"Control+Tab up to Vennmods", nullptr,
         [this, ticks = std::make_shared<int>(0)] {
             if (VennmodsPaneShown()) return true;
             if ((*ticks)++ % 20 == 0) Key(XK_Tab, {XK_Control_L});
             return false;
         }},
    };
    // The start-up options as the pane left them.
    std::uint16_t stored = 0;
    auto closed = [&stored] {
        if (IsActiveDialogTitled("Application Preferences")) return false;
        stored = GetApplicationPreferences()->moduleManager[1] & 0x7;
        return true;
    };
    std::vector<Step> steps = toPane;
    steps.push_back({"Alt+S for Always", [this] { Key(XK_s, {XK_Alt_L}); }, After(10)});
    steps.push_back({"Return", [this] { Key(XK_Return); }, closed});
    Play(std::move(steps));
    EXPECT_EQ(stored & kManagerShowAlways, kManagerShowAlways);

    // Started again: the manager before anything else.
    int shown = 0;
    std::vector<std::pair<std::string, std::string>> words;
    gAtStartupManager = [&] {
        ++shown;
        words = StatusWords();
        KeepScreen("startup_always.png");
        Key(XK_Escape);
    };
    sys::SetIdleHook(AnswerTheStartupManager, nullptr);
    steps = {{"started, the manager left", nullptr, [] { return GetModuleManagerWindow() == 0; }}};
    steps.insert(steps.end(), toPane.begin(), toPane.end());
    steps.push_back({"Alt+W for When", [this] { Key(XK_w, {XK_Alt_L}); }, After(10)});
    // A check box's mnemonic checks it.
    steps.push_back({"Alt+V checks the folder changes", [this] { Key(XK_v, {XK_Alt_L}); },
                     [] { return sys::GetWindowText(sys::GetFocusWindow()) == "&Vennmod folder changes"; }});
    steps.push_back({"pane", nullptr,
                     [this] {
                         KeepScreen("pane_folder_changes.png");
                         return true;
                     }});
    steps.push_back({"Return", [this] { Key(XK_Return); }, closed});
    Play(std::move(steps));
    EXPECT_EQ(stored & (kManagerShowAlways | kManagerShowOnFolderChange), kManagerShowOnFolderChange) << stored;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(words, (std::vector<std::pair<std::string, std::string>>{{"Alpha Tools", "Loading"}, {"Beta Tools", "Idle"}}));

    // Nothing changed: no manager.
    gAtStartupManager = [&] { ++shown; };
    Play({{"started", nullptr, After(20)}});
    EXPECT_EQ(shown, 1) << "an unchanged start shows nothing";

    // Beta moved into "Vennmod" by hand: the manager, Beta on.
    fs::rename(fs::path(folders.program) / "Vennmod Disabled" / "Beta.VNT", fs::path(folders.program) / "Vennmod" / "Beta.VNT");
    std::vector<std::pair<std::string, bool>> rows;
    gAtStartupManager = [&] {
        ++shown;
        rows = Rows();
        KeepScreen("startup_folder_changed.png");
        Key(XK_Escape);
    };
    Play({{"started, the manager left", nullptr, [] { return GetModuleManagerWindow() == 0; }}});
    sys::SetIdleHook(AnswerBoxes, nullptr);
    gAtStartupManager = nullptr;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, bool>>{{"Alpha Tools", true}, {"Beta Tools", true}}));
}

}  // namespace
}  // namespace e2e
