// Edit > Preferences driven as a user drives it, with a preferences file of
// its own in a fresh configuration folder: the document defaults written at
// once, one ruler redrawn for one unit, the Tool pane's view scale limits,
// the display resolution's effect on the usable view scale, and the backup
// folder kept in the preferences file. The dialogs are saved as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../model/dialog_driver.h"
#include "editing/modify_dialog.h"
#include "model/document.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/measurement.h"
#include "platform/settings.h"
#include "shell/command_dispatch.h"
#include "shell/keyboard_commands.h"
#include "shell/preferences_dialogs.h"
#include "shell/preferences_file.h"
#include "shell/startup_tables.h"
#include "shell/tool_defaults.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/color_dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "ui/framework.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/preferences_store.h"
#include "ui/tab_control.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kTabs = 4;
constexpr FourCharCode kBackupType = MakeFourCharCode("BACK");
constexpr int kGeneralTab = 0, kToolTab = 3, kTrappingTab = 4;
constexpr int kDisplayTab = 0, kSaveTab = 2;

// Steps act on one pane of the dialog, made the current tab first.
struct Pane {
    std::uint32_t id = 0;
    sys::WindowHandle window = 0;
};

Pane ShowPane(sys::WindowHandle dialog, int page) {
    Pane pane;
    const std::uint32_t id = FindWindowIdForSystemWindow(dialog);
    PushCurrentWindow(id);
    SelectTabPage(kTabs, page);
    GetTabPageWindow(kTabs, page, &pane.id);
    PopCurrentWindow();
    pane.window = GetFrameworkSystemWindow(pane.id);
    return pane;
}

void OnPane(const Pane& pane, const std::function<void()>& action) {
    PushCurrentWindow(pane.id);
    action();
    PopCurrentWindow();
}

int CurrentTab(sys::WindowHandle dialog) {
    std::int32_t page = -1;
    PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
    GetCurrentTabPage(kTabs, &page, nullptr);
    PopCurrentWindow();
    return page;
}

void SavePng(sys::WindowHandle dialog, const std::string& name) {
    const fs::path dir = fs::path(VENNAR_TEST_OUTPUT_DIR) / "preferences_dialogs";
    fs::create_directories(dir);
    sys::UpdateWindow(dialog);
    EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (dir / (name + ".png")).string()));
}

template <typename T>
T At(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

std::int16_t gAnswer = 1;
std::vector<std::string> gAsked;
std::int16_t AnswerAs(const AlertQuestion& question) {
    gAsked.push_back(question.text ? question.text : "");
    return gAnswer;
}

class PreferencesDialogsTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        char pattern[] = "/tmp/vennar-prefdlg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(isNew, 1);
        ASSERT_EQ(InstallDefaultResources(), 0);
        ASSERT_TRUE(LoadApplicationPreferences());
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        RegisterGroupBoxClass();
        InstallDisplayFactorHooks();
        SetDisplayFactor(kFixedOne);
        gAnswer = 1;
        gAsked.clear();
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        DialogDriverTest::TearDown();
        fs::remove_all(root);
    }
    // The record the file holds now, read from the disk.
    std::vector<std::uint8_t> StoredResource(FourCharCode type, std::int16_t id) {
        const std::string path = GetPreferencesFilePath();
        const std::int16_t previous = GetCurrentResourceFile();
        std::int16_t ref = 0;
        std::vector<std::uint8_t> bytes;
        if (OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionRead, &ref) != kResourceOk) return bytes;
        if (Handle h = LoadResourceFromCurrentFile(type, id)) {
            const auto* data = static_cast<const std::uint8_t*>(DerefHandle(h));
            bytes.assign(data, data + GetHandleSize(h));
        }
        CloseResourceFile(ref);
        SetCurrentResourceFile(previous);
        return bytes;
    }
    fs::path root;
};

TEST_F(PreferencesDialogsTest, WithNoDocumentTheDefaultsAreEditedAndWrittenAtOnce) {
    ASSERT_LE(OpenDocumentWindowCount, 1);
    std::string caption;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        caption = sys::GetWindowText(dialog);
        const Pane general = ShowPane(dialog, kGeneralTab);
        SavePng(dialog, "document_general");
        OnPane(general, [] {
            SelectListRow(22, 0);  // Inches
            SelectListRow(25, 1);  // Outside
            SetCheckBoxValue(4, 0);
        });
        sys::SetDialogItemText(general.window, 10, "12");
        sys::SetDialogItemText(general.window, 11, "40 pt");  // greek below off: not taken
        PressOk(dialog);
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_EQ(caption, "Default Document Preferences");
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
    const DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    EXPECT_EQ(defaults->measures[0], 0);
    EXPECT_EQ(defaults->measures[1], 1) << "the vertical measure stays millimetres";
    EXPECT_EQ(defaults->framing, 0);
    EXPECT_EQ(defaults->snapDistance, 12);
    EXPECT_EQ(defaults->displayFlags & 0x0800, 0);
    EXPECT_EQ(defaults->greekBelow, IntToFixed(7)) << "the value stays while the check box is off";
    const std::vector<std::uint8_t> stored = StoredResource(kPreferencesType, 2);
    ASSERT_EQ(stored.size(), 512u);
    EXPECT_EQ(stored[52], 0) << "the file holds the change before the program quits";
    EXPECT_EQ(stored[55], 0);
    EXPECT_EQ(At<std::int16_t>(stored.data(), 60), 12);
}

TEST_F(PreferencesDialogsTest, TheTabsSwitchPanesOnAClickAndThePopUpsAreClosedFieldsInThePanesFont) {
    int shownAfterClick = -1;
    bool toolShown = false, generalHidden = false, paneBelowTabs = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane general = ShowPane(dialog, kGeneralTab);
        const sys::WindowHandle strip = sys::GetDialogItem(dialog, kTabs);
        ASSERT_EQ(sys::GetWindowClassName(strip), sys::kTabControlClass);
        EXPECT_EQ(sys::SendWindowMessage(strip, sys::kTabGetItemCount, 0, 0), 5);
        char title[32] = "";
        sys::TabItemRecord tab;
        tab.mask = sys::kTabItemText;
        tab.text = title;
        tab.textMax = sizeof title;
        sys::SendWindowMessage(strip, sys::kTabGetItem, kToolTab, reinterpret_cast<sys::LParam>(&tab));
        EXPECT_STREQ(title, "Tool");

        // A pop-up of a pane: one closed row in the pane's font, its drop button drawn, no scroll bar.
        const sys::WindowHandle popup = sys::GetDialogItem(general.window, 22);
        EXPECT_EQ(static_cast<sys::DrawObject>(sys::SendWindowMessage(popup, sys::kMessageGetFont, 0, 0)),
                  sys::GetDialogFont(general.window));
        const sys::Rect field = sys::GetWindowRect(popup);
        EXPECT_GE(field.Height(), kListRowHeight);
        EXPECT_LT(field.Height(), 2 * kListRowHeight);
        EXPECT_EQ(sys::GetWindowStyle(popup) & sys::kStyleVScroll, 0u);
        EXPECT_EQ(sys::GetClientRect(popup).Width(), field.Width());
        sys::UpdateWindow(dialog);
        sys::WindowSurface surface;
        sys::Point origin;
        ASSERT_TRUE(sys::GetWindowSurface(popup, &surface, &origin));
        const int buttonWidth = sys::GetSystemMetric(sys::kMetricVScrollWidth);
        const int cx = field.Width() - 2 - buttonWidth / 2, cy = field.Height() / 2;
        const sys::WindowHandle top = sys::GetTopLevelWindow(popup);
        EXPECT_EQ(sys::GetSurfacePixel(top, origin.x + cx, origin.y + cy - 1), 0x000000u) << "the drop arrow";
        EXPECT_EQ(sys::GetSurfacePixel(top, origin.x + field.Width() - buttonWidth, origin.y + 4), 0xC0C0C0u)
            << "the button's face";

        // A click on the Tool tab shows that pane under the row of tabs.
        sys::Rect toolTab;
        ASSERT_TRUE(sys::SendWindowMessage(strip, sys::kTabGetItemRect, kToolTab, reinterpret_cast<sys::LParam>(&toolTab)));
        const sys::Point at{(toolTab.left + toolTab.right) / 2, (toolTab.top + toolTab.bottom) / 2};
        sys::SendWindowMessage(strip, sys::kMessageLeftButtonDown, 0,
                               static_cast<sys::LParam>(sys::MakeLong(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y))));
        shownAfterClick = CurrentTab(dialog);
        const Pane tool = ShowPane(dialog, kToolTab);
        toolShown = tool.window && sys::IsWindowVisible(tool.window);
        generalHidden = !sys::IsWindowVisible(general.window);
        const sys::Rect pane = sys::GetWindowRect(tool.window), strips = sys::GetWindowRect(strip);
        paneBelowTabs = pane.top >= strips.top + toolTab.bottom && pane.bottom <= strips.bottom;
        const sys::WindowHandle list = sys::GetDialogItem(tool.window, 4);
        EXPECT_EQ(static_cast<sys::DrawObject>(sys::SendWindowMessage(list, sys::kMessageGetFont, 0, 0)),
                  sys::GetDialogFont(tool.window));
        SavePng(dialog, "document_tool_by_click");
        PressButton(dialog, sys::kIdCancel);
    });
    RunDocumentPreferencesDialog(nullptr);
    EXPECT_EQ(shownAfterClick, kToolTab);
    EXPECT_TRUE(toolShown);
    EXPECT_TRUE(generalHidden);
    EXPECT_TRUE(paneBelowTabs);
}

TEST_F(PreferencesDialogsTest, ADamagedZeroUnitFactorShowsTheDefault) {
    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    std::memset(reinterpret_cast<std::uint8_t*>(defaults) + 88, 0, 8);
    std::string points, ciceros;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane general = ShowPane(dialog, kGeneralTab);
        points = Text(general.window, 8);
        ciceros = Text(general.window, 9);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_EQ(points, "72");
    EXPECT_EQ(ciceros, "2.1967");
    EXPECT_EQ(At<Fixed>(defaults, 88), 0) << "Cancel leaves the record as it was";
}

TEST_F(PreferencesDialogsTest, ChangingOneUnitRedrawsOnlyThatRuler) {
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_GT(OpenDocumentWindowCount, 1);
    sys::WindowClass wc;
    wc.name = "VennarPreferencesTest";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, "VennarPreferencesTest", "Document1",
                                                                sys::kStyleVisible, 0, 0, 600, 400, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    const std::int16_t m = GetRulerWidth();
    for (const bool horizontal : {false, true}) {
        gSteps.clear();
        gNextStep = 0;
        std::string caption;
        gSteps.push_back([&, horizontal](sys::WindowHandle dialog) {
            caption = sys::GetWindowText(dialog);
            const Pane general = ShowPane(dialog, kGeneralTab);
            OnPane(general, [&] { SelectListRow(horizontal ? 22 : 23, 3); });  // Points
            sys::ValidateWindowRect(window, nullptr);
            PressOk(dialog);
        });
        ASSERT_TRUE(RunDocumentPreferencesDialog(nullptr));
        EXPECT_EQ(caption.rfind("Document Preferences for ", 0), 0u) << caption;
        EXPECT_EQ(CurrentDocument->settings.measures[horizontal ? 0 : 1], 4);
        const std::vector<sys::Rect> update = sys::GetUpdateRects(window);
        ASSERT_FALSE(update.empty());
        for (const sys::Rect& r : update) {
            if (horizontal) EXPECT_LE(r.bottom, m) << "only the strip along the top";
            else EXPECT_LE(r.right, m) << "only the strip along the left";
        }
        EXPECT_EQ(GetDefaultDocumentPreferences()->measures[1], 1) << "the defaults are not the document's";
    }
    CloseDocumentPort(CurrentDocumentSlot);
    sys::DestroyWindow(window);
}

TEST_F(PreferencesDialogsTest, ToolPaneRefusesAMaximumBelowTheMinimumAndStoresTheZoomValues) {
    SetDisplayFactor(FixedRatio(300, 72));
    std::string usable, modifyState;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        SavePng(dialog, "document_tool");
        usable = Text(tool.window, 19);
        OnPane(tool, [&] {
            std::int16_t state = 0;
            GetControlState(5, &state);
            modifyState = state == kControlEnabled ? "enabled" : "disabled";
        });
        sys::SetDialogItemText(tool.window, 11, "200%");
        sys::SetDialogItemText(tool.window, 13, "100%");
        PressOk(dialog);
    });
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        focus = gFocusAfterAlert;
        const Pane tool = ShowPane(dialog, kToolTab);
        sys::SetDialogItemText(tool.window, 13, "600%");
        PressOk(dialog);
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_EQ(usable, "The maximum usable view scale for a display at 300 DPI is 221 %");
    EXPECT_EQ(modifyState, "disabled") << "the Zoom row is selected first";
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The minimum view scale cannot exceed the maximum.");
    void* block = GetToolDefaultsRecord(3);
    ASSERT_NE(block, nullptr);
    const ZoomToolRecord zoom = *static_cast<const ZoomToolRecord*>(block);
    FreePointer(block);
    EXPECT_EQ(zoom.minimum, IntToFixed(2));
    EXPECT_EQ(zoom.maximum, IntToFixed(6));
}

TEST_F(PreferencesDialogsTest, UsableMaximumViewScaleFollowsTheDisplayResolution) {
    const struct {
        int dpi;
        std::int32_t percent;
    } cases[] = {{300, 221}, {144, 461}, {96, 692}, {72, 800}, {36, 800}};
    for (const auto& c : cases) EXPECT_EQ(UsableMaximumViewScale(FixedRatio(c.dpi, 72)), c.percent) << c.dpi;
}

TEST_F(PreferencesDialogsTest, ADisplayResolutionThatLimitsAnOpenViewIsToldOfAndTaken) {
    ASSERT_GE(NewDocument(false), 0);
    CurrentDocument->settings.viewScale = IntToFixed(4);
    std::string dpi;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane display = ShowPane(dialog, kDisplayTab);
        SavePng(dialog, "application_display");
        dpi = Text(display.window, 22);
        sys::SetDialogItemText(display.window, 22, "300");
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_EQ(dpi, "72");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0],
              "There are active documents whose view scale is larger than the maximum allowed for the display dpi "
              "entered. Their view scale will be set to the maximum.");
    EXPECT_EQ(GetApplicationPreferences()->displayFactor, FixedRatio(300, 72));
    EXPECT_EQ(GetDisplayFactor(), FixedRatio(300, 72));
}

TEST_F(PreferencesDialogsTest, AnOtherBackupFolderIsCreatedStoredAndDroppedAgain) {
    const fs::path folder = root / "backups";
    std::string asked;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane save = ShowPane(dialog, kSaveTab);
        EXPECT_EQ(Text(save.window, 20), "<document folder>");
        PressButton(save.window, 10);  // Auto Backup
        PressButton(save.window, 17);  // Other Folder
        sys::SetDialogItemText(save.window, 20, folder.string());
        SavePng(dialog, "application_save");
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Do you want to create folder \"" + folder.string() + "\"?");
    EXPECT_TRUE(fs::is_directory(folder));
    std::vector<std::uint8_t> stored = StoredResource(kBackupType, 1000);
    ASSERT_EQ(stored.size(), 8 + folder.string().size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()) + 8), folder.string());
    EXPECT_TRUE(GetApplicationPreferences()->flags216 & 0x0008);

    // Shown again, then Document Folder: the folder is forgotten.
    gSteps.clear();
    gNextStep = 0;
    std::string shown;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane save = ShowPane(dialog, kSaveTab);
        shown = Text(save.window, 20);
        PressButton(save.window, 16);  // Document Folder
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_EQ(shown, folder.string());
    EXPECT_TRUE(StoredResource(kBackupType, 1000).empty());
}

TEST_F(PreferencesDialogsTest, AFolderThatCannotBeMadeIsReportedAndNoKeepsTheDialogOnTheField) {
    const fs::path file = root / "plain";
    std::ofstream(file) << "x";
    const fs::path folder = file / "sub";
    SetAlertAnswerHook(AnswerAs);
    // No: back to the Save tab's field, the dialog stays; then Yes: 123, stored all the same.
    gAnswer = 3;
    int tabAfterNo = -1;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane save = ShowPane(dialog, kSaveTab);
        PressButton(save.window, 10);  // Auto Backup
        PressButton(save.window, 17);  // Other Folder
        sys::SetDialogItemText(save.window, 20, file.string());  // a file, not a folder
        ShowPane(dialog, kDisplayTab);
        PressOk(dialog);
        tabAfterNo = CurrentTab(dialog);
        gAnswer = 1;
        sys::SetDialogItemText(save.window, 20, folder.string());
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_EQ(tabAfterNo, kSaveTab);
    ASSERT_EQ(gAsked.size(), 3u);
    EXPECT_EQ(gAsked[0], "Do you want to create folder \"" + file.string() + "\"?");
    EXPECT_EQ(gAsked[2], "Cannot create folder. The folder may already exist or the disk may be read-only.");
    const std::vector<std::uint8_t> stored = StoredResource(kBackupType, 1000);
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()) + 8), folder.string());
}

// A requested tab is shown without becoming the one remembered for the next opening.
TEST_F(PreferencesDialogsTest, TheCommandsOpenTheDialogsOnTheirTabs) {
    RegisterPreferencesDialogCommands();
    struct Case {
        std::uint16_t command;
        std::string caption;
        int shown;   // -1: whatever was remembered
        int chosen;  // the tab the user leaves it on
    } cases[] = {{kCommandDocumentPreferences, "Default Document Preferences", -1, kToolTab},
                 {kCommandDocumentPreferences, "Default Document Preferences", kToolTab, kToolTab},
                 {kCommandDocumentPreferencesTab4, "Default Document Preferences", kTrappingTab, 1},
                 {kCommandDocumentPreferencesTab1, "Default Document Preferences", 1, 2},
                 {kCommandDocumentPreferences, "Default Document Preferences", kToolTab, 0},
                 {kCommandApplicationPreferences, "Application Preferences", -1, kSaveTab},
                 {kCommandApplicationPreferences, "Application Preferences", kSaveTab, 0}};
    for (const Case& c : cases) {
        gSteps.clear();
        gNextStep = 0;
        std::string caption;
        int tab = -1;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            caption = sys::GetWindowText(dialog);
            tab = CurrentTab(dialog);
            if (c.shown == kTrappingTab) SavePng(dialog, "document_trapping");
            ShowPane(dialog, c.chosen);
            PressButton(dialog, sys::kIdCancel);
        });
        DispatchMenuCommand(c.command);
        EXPECT_EQ(caption, c.caption) << c.command;
        if (c.shown >= 0) {
            EXPECT_EQ(tab, c.shown) << c.command;
        }
    }
}

TEST_F(PreferencesDialogsTest, KnockoutAllDisablesTheTrapValuesAndIsStored) {
    std::int16_t amountState = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane trapping = ShowPane(dialog, kTrappingTab);
        OnPane(trapping, [&] {
            SelectListRow(5, 2);
            GetControlState(9, &amountState);
        });
        PressOk(dialog);
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_NE(amountState, kControlEnabled);
    const std::uint16_t flags = At<std::uint16_t>(GetDefaultDocumentPreferences(), 244);
    EXPECT_EQ(flags & 0x0011, 0x0010);
    EXPECT_EQ(StoredResource(kPreferencesType, 2)[244] & 0x11, 0x10);
}

}  // namespace

namespace {

constexpr int kInteractiveTab = 1;

TEST_F(PreferencesDialogsTest, InteractiveChoicesAreStoredAndANarrowerPasteboardRebuildsTheDocument) {
    ASSERT_GE(NewDocument(false), 0);
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kDisplaySpreadRulers;
    s.zeroPoint[1] = s.pageOffset[0];
    const Fixed offsetBefore = s.pageOffset[0];
    ApplicationPreferences* app = GetApplicationPreferences();
    const bool tipsBefore = app->flags30 & kAppFlagsShowToolTips;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane interactive = ShowPane(dialog, kInteractiveTab);
        SavePng(dialog, "application_interactive");
        sys::SetDialogItemText(interactive.window, 18, "0.5");
        sys::SetDialogItemText(interactive.window, 21, "50%");
        PressButton(interactive.window, 16);  // Live Refresh
        PressButton(interactive.window, 23);  // Show Tool Tips
        OnPane(interactive, [] { SelectListRow(11, 3); });
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(app->dragDelay, 30);
    EXPECT_EQ(app->flags30 & (kAppFlagsLiveRefresh | kAppFlagsDragDelayChosen),
              kAppFlagsLiveRefresh | kAppFlagsDragDelayChosen);
    EXPECT_EQ((app->flags30 & kAppFlagsShowToolTips) != 0, !tipsBefore);
    EXPECT_EQ(app->quotesFormat, 3);
    EXPECT_EQ(app->pasteboardWidth, kFixedHalf);
    EXPECT_LT(s.pageOffset[0], offsetBefore) << "the pasteboard beside the pages is narrower";
    EXPECT_EQ(s.zeroPoint[1], s.pageOffset[0]) << "the zero point stays at the first page column";
    ExpectConsistent();
}

// Modify with two tools chosen edits their defaults together: a shade
// typed on the Box page reaches both, and the Apply button is off.
TEST_F(PreferencesDialogsTest, ModifyOnTwoToolsGivesBothDefaultsTheShade) {
    std::int16_t applyState = kControlEnabled;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        OnPane(tool, [&] {
            SelectListRow(4, 1);                  // the rectangle text box
            SelectListRowRange(4, 8, 1, true);    // and the rectangle picture box
        });
        PressButton(tool.window, 5);
        PressOk(dialog);
    });
    gSteps.push_back([&](sys::WindowHandle modify) {
        PushCurrentWindow(FindWindowIdForSystemWindow(modify));
        GetControlState(3, &applyState);
        std::uint32_t page = 0;
        GetTabPageWindow(5, 0, &page);
        PopCurrentWindow();
        sys::SetDialogItemText(GetFrameworkSystemWindow(page), 28, "30%");
        PressOk(modify);
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_NE(applyState, kControlEnabled) << "no Apply for tool defaults";
    for (const std::int16_t toolNumber : {std::int16_t{4}, std::int16_t{21}}) {
        SCOPED_TRACE(toolNumber);
        void* block = ReadToolDefaultItem(toolNumber, kToolDefaultsFromPreferences);
        ASSERT_NE(block, nullptr);
        const auto* item = static_cast<const ItemRecord*>(block);
        EXPECT_EQ(static_cast<Fixed>(item->backgroundShade), FixedRatio(30, 100));
        EXPECT_EQ(item->flags & kItemFlagToolDefault, 0) << "the mark goes with the dialog";
        FreePointer(block);
    }
}

// Modify on a text-path tool shows its Text Path page; the orientation
// chosen there goes into the tool's default, with no undo step.
TEST_F(PreferencesDialogsTest, ModifyOnATextPathToolSetsItsOrientation) {
    bool undoPrepared = true;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        OnPane(tool, [&] { SelectListRow(4, 19); });  // the straight text path
        PressButton(tool.window, 5);
        PressOk(dialog);
    });
    gSteps.push_back([&](sys::WindowHandle modify) {
        PushCurrentWindow(FindWindowIdForSystemWindow(modify));
        SelectTabPage(5, 1);
        std::uint32_t page = 0;
        GetTabPageWindow(5, 1, &page);
        PushCurrentWindow(page);
        SetRadioGroupValue(6);  // the ribbon
        SetCheckBoxValue(20, 1);
        PopCurrentWindow();
        PopCurrentWindow();
        PressOk(modify);
        undoPrepared = ModifyUndoPrepared();
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_FALSE(undoPrepared);
    void* block = ReadToolDefaultItem(53, kToolDefaultsFromPreferences);
    ASSERT_NE(block, nullptr);
    const auto* path = static_cast<const TextBoxRecord*>(block);
    EXPECT_EQ(path->textPathOrientation[0], 1);
    EXPECT_EQ(path->textPathOrientation[1], 0);
    EXPECT_NE(path->itemFlags & kItemFlipHorizontal, 0);
    FreePointer(block);
}

TEST_F(PreferencesDialogsTest, SimilarToolsAreSelectedAndDefaultToolPaletteDropsTheStoredLayouts) {
    // A stored palette layout in the preferences file.
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle layout = AllocateHandleClear(48);
    AddResource(layout, MakeFourCharCode("LYYT"), 10001, "");
    SetCurrentResourceFile(previous);
    ASSERT_EQ(SavePreferencesFile(layout), 0);
    ASSERT_EQ(StoredResource(MakeFourCharCode("LYYT"), 10001).size(), 48u);

    std::vector<std::int32_t> types, shapes;
    std::int16_t similarAfterTwo = kControlEnabled;
    const std::uint16_t flags224 = GetApplicationPreferences()->flags224;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        auto selected = [] {
            std::vector<std::int32_t> rows;
            for (std::int32_t row = -1; GetNextSelectedRow(4, row, &row) == 0 && row >= 0;) rows.push_back(row);
            return rows;
        };
        OnPane(tool, [&] { SelectListRow(4, 1); });  // the rectangle text box
        PressButton(tool.window, 7);
        OnPane(tool, [&] {
            types = selected();
            GetControlState(7, &similarAfterTwo);
            SelectListRow(4, 1);
        });
        PressButton(tool.window, 8);
        OnPane(tool, [&] { shapes = selected(); });
        PressButton(tool.window, 9);
        PressOk(dialog);
    });
    EXPECT_TRUE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_EQ(types, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7})) << "the seven text box tools";
    EXPECT_NE(similarAfterTwo, kControlEnabled) << "only for one selected tool";
    EXPECT_EQ(shapes, (std::vector<std::int32_t>{1, 8})) << "the rectangle text and picture boxes";
    EXPECT_TRUE(StoredResource(MakeFourCharCode("LYYT"), 10001).empty());
    EXPECT_EQ(GetApplicationPreferences()->flags224, flags224) << "no modifier held";
}

TEST_F(PreferencesDialogsTest, AnEmptyFolderFieldDropsTheBackupFolderAndTheIntervalRestartsOnlyWithAutoSave) {
    ASSERT_GE(NewDocument(false), 0);
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane save = ShowPane(dialog, kSaveTab);
        PressButton(save.window, 10);
        PressButton(save.window, 17);
        sys::SetDialogItemText(save.window, 20, root.string());
        sys::SetDialogItemText(save.window, 7, "9");  // Auto Save is off
        PressOk(dialog);
    });
    CurrentDocument->autoSaveState[0] = 1234;
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_FALSE(StoredResource(kBackupType, 1000).empty());
    EXPECT_EQ(CurrentDocument->autoSaveState[0], 1234u);
    EXPECT_EQ(GetApplicationPreferences()->autoSaveInterval, IntToFixed(9));

    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane save = ShowPane(dialog, kSaveTab);
        sys::SetDialogItemText(save.window, 20, "");
        PressButton(save.window, 5);  // Auto Save on
        sys::SetDialogItemText(save.window, 7, "10");
        PressOk(dialog);
    });
    EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
    EXPECT_TRUE(StoredResource(kBackupType, 1000).empty()) << "backups go to the document's folder";
    EXPECT_EQ(CurrentDocument->autoSaveState[0], 0u);
    EXPECT_TRUE(GetApplicationPreferences()->flags216 & 0x0004);
}

}  // namespace

namespace {

// Opened from a tool's icon, the pane selects that tool; Default Prefs with
// no document open brings the factory values back, and Cancel keeps the
// stored ones.
TEST_F(PreferencesDialogsTest, DefaultPrefsShowsTheFactoryZoomValuesUntilOk) {
    ZoomToolRecord stored{IntToFixed(4), FixedRatio(20, 100), FixedRatio(50, 100)};
    ASSERT_EQ(SaveToolDefaults(&stored, 3, false), 0);
    std::int32_t firstSelected = -1;
    std::string before, after;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        OnPane(tool, [&] {
            GetListSelection(4, &firstSelected);
            SelectListRow(4, 0);
        });
        before = Text(tool.window, 11) + " " + Text(tool.window, 13);
        PressButton(tool.window, 6);
        after = Text(tool.window, 11) + " " + Text(tool.window, 13);
        PressButton(dialog, sys::kIdCancel);
    });
    const PreferencesRequest request{8405, kToolTab};
    EXPECT_FALSE(RunDocumentPreferencesDialog(&request));
    EXPECT_EQ(firstSelected, 1) << "the rectangle text box tool";
    EXPECT_EQ(before, "20% 400%");
    void* factory = ReadToolDefaultItem(3, kToolDefaultsFactory);
    ASSERT_NE(factory, nullptr);
    const ZoomToolRecord zoom = *static_cast<const ZoomToolRecord*>(factory);
    FreePointer(factory);
    EXPECT_NE(zoom.minimum, stored.minimum);
    char minimum[32], maximum[32];
    MeasurementToText(kUnitPercent, zoom.minimum, minimum);
    MeasurementToText(kUnitPercent, zoom.maximum, maximum);
    EXPECT_EQ(after, std::string(minimum) + " " + maximum);
    void* kept = GetToolDefaultsRecord(3);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<const ZoomToolRecord*>(kept)->minimum, stored.minimum);
    FreePointer(kept);
}

}  // namespace

namespace {

// A guide colour button offers the custom colours kept in the settings; a
// custom colour added in the colour dialog is kept only when the user
// confirms it there.
TEST_F(PreferencesDialogsTest, CustomColoursAreStoredOnlyWhenTheColourDialogIsConfirmed) {
    const sys::ColorRef margin = 0xFF0000;  // the margin guides' blue
    for (const bool confirm : {false, true}) {
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            const Pane display = ShowPane(dialog, kDisplayTab);
            const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(display.window, 7));  // Margin
            const sys::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, centre);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, centre);
        });
        gSteps.push_back([&, confirm](sys::WindowHandle colours) {
            PressButton(colours, sys::kColorAddCustomId);
            PressButton(colours, confirm ? sys::kIdOk : sys::kIdCancel);
        });
        gSteps.push_back([&](sys::WindowHandle dialog) { PressOk(dialog); });
        EXPECT_TRUE(RunApplicationPreferencesDialog(nullptr));
        EXPECT_EQ(gNextStep, 3u);
        EXPECT_EQ(SettingsReadNumber(0, SettingName("Preferences"), SettingName("ColorA"), 0xFFFFFF),
                  confirm ? margin : 0xFFFFFFu)
            << (confirm ? "confirmed" : "cancelled");
    }
}

}  // namespace

namespace {

// Each row of the Quotes pop-up shows its style's bitmap: drawn alone, a
// row's cells give the bitmap's pixels, and the five rows differ.
TEST_F(PreferencesDialogsTest, TheQuotesRowsShowTheirStylesBitmaps) {
    std::vector<std::string> rows;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane interactive = ShowPane(dialog, 1);
        sys::DeviceContext screen = sys::NewScreenInformationContext();
        sys::DeviceContext memory = sys::NewMemoryContext(screen);
        sys::DrawObject target = sys::NewCompatibleBitmap(screen, 44, 12);
        sys::DrawObject old = sys::SelectDrawingObject(memory, target);
        OnPane(interactive, [&] {
            for (std::int32_t row = 0; row < 5; ++row) {
                CellList cells = kNoHandle;
                std::string pixels;
                if (GetListRowCellList(11, row, &cells) == 0 && cells != kNoHandle) {
                    sys::FillRectWithBrush(memory, {0, 0, 44, 12}, sys::GetStockDrawingObject(sys::kStockGrayBrush));
                    DrawCellList(cells, static_cast<std::uintptr_t>(memory), 0, 0, 44, 12);
                    for (int y = 0; y < 12; ++y)
                        for (int x = 2; x < 42; ++x)
                            pixels += (sys::GetPixelColor(memory, x, y) & 0xFFFFFF) == 0 ? 'X' : '.';
                }
                rows.push_back(pixels);
            }
        });
        sys::SelectDrawingObject(memory, old);
        sys::DeleteDrawingObject(target);
        sys::DeleteContext(memory);
        sys::DeleteContext(screen);
        SavePng(dialog, "application_interactive_quotes");
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunApplicationPreferencesDialog(nullptr));
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), 480u) << i;
        EXPECT_NE(rows[i].find('X'), std::string::npos) << "style " << i << " draws its bitmap";
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(rows[i], rows[j]) << i << " and " << j;
    }
    // The first style's opening double quote, from the bitmap's third row.
    EXPECT_EQ(rows[0].substr(2 * 40, 10), "......X...");
}

}  // namespace

namespace {

// A Tool pane row shows its tool's icon; one whose icon is missing shows
// the tool's name instead.
TEST_F(PreferencesDialogsTest, ToolRowsShowTheToolsIcons) {
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle icon = AllocateHandleClear(64);
    AddResource(icon, MakeFourCharCode("cicn"), 8405, "");  // the rectangle text box tool's
    SetCurrentResourceFile(previous);
    FourCharCode withIcon = 0, withoutIcon = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        const Pane tool = ShowPane(dialog, kToolTab);
        OnPane(tool, [&] {
            CellList cells = kNoHandle;
            if (GetListRowCellList(4, 1, &cells) == 0 && cells != kNoHandle) GetCellKind(cells, 0, &withIcon);
            if (GetListRowCellList(4, 2, &cells) == 0 && cells != kNoHandle) GetCellKind(cells, 0, &withoutIcon);
        });
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunDocumentPreferencesDialog(nullptr));
    EXPECT_EQ(withIcon, kCellColorIcon);
    EXPECT_EQ(withoutIcon, kCellText);
}

// The Vennmods pane: "Always" greys the two conditions; Cancel keeps the
// options, OK stores them and leaves the other bits of the word alone.
TEST_F(PreferencesDialogsTest, TheVennmodsPaneChoosesWhenTheManagerShowsItself) {
    constexpr int kVennmodsTab = 3;
    GetApplicationPreferences()->moduleManager[1] = 0x8002;  // folder changes, and a bit that is not the pane's
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        bool greyed = false, whenOn = false, folderShown = false;
        gSteps = {[&](sys::WindowHandle dialog) {
            const Pane pane = ShowPane(dialog, kVennmodsTab);
            folderShown = sys::SendWindowMessage(sys::GetDialogItem(pane.window, 7), sys::kButtonGetCheck, 0, 0) == 1;
            whenOn = sys::SendWindowMessage(sys::GetDialogItem(pane.window, 6), sys::kButtonGetCheck, 0, 0) == 1;
            PressButton(pane.window, 5);  // Always
            greyed = !sys::IsWindowEnabled(sys::GetDialogItem(pane.window, 8));
            PressButton(pane.window, 6);  // When
            PressButton(pane.window, 7);  // folder changes off
            PressButton(pane.window, 8);  // load errors on
            PressButton(pane.window, 5);  // Always again
            SavePng(dialog, "application_vennmods");
            if (accept) PressOk(dialog);
            else PressButton(dialog, sys::kIdCancel);
        }};
        gNextStep = 0;
        EXPECT_EQ(RunApplicationPreferencesDialog(nullptr), accept);
        EXPECT_TRUE(folderShown);
        EXPECT_TRUE(whenOn);
        EXPECT_TRUE(greyed);
        const std::uint16_t options = GetApplicationPreferences()->moduleManager[1];
        EXPECT_EQ(options, accept ? 0x8005 : 0x8002);
    }
}

}  // namespace
