// The real program on the headless backend: a new user sets the document
// defaults and the auto-save preferences from Edit > Preferences, a new
// document takes the defaults, and the next start of the program finds both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/preference_records.h"
#include "platform/fixed.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/preferences_dialogs.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

constexpr std::int32_t kTabs = 4;

class PreferencesDialogsProgramTest : public ScriptedProgramTest {
protected:
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "preferences_dialogs";
        fs::create_directories(folder);
        return (folder / name).string();
    }
    static void Command(std::uint16_t command) {
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, command, 0);
    }
    // The pane of the open dialog on that tab, brought to the front.
    static std::uint32_t Pane(sys::WindowHandle dialog, int tab) {
        std::uint32_t pane = 0;
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        SelectTabPage(kTabs, tab);
        GetTabPageWindow(kTabs, tab, &pane);
        PopCurrentWindow();
        return pane;
    }
    static void Click(sys::WindowHandle window, std::uint32_t item) {
        sys::SendWindowMessage(window, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked),
                               sys::GetDialogItem(window, item));
    }
};

TEST_F(PreferencesDialogsProgramTest, DefaultsAndAutoSaveChosenInTheDialogsLastIntoTheNextStart) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] { Command(kCommandDocumentPreferences); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Default Document Preferences");
        const std::uint32_t general = Pane(dialog, 0);
        PushCurrentWindow(general);
        SelectListRow(22, 0);  // Horizontal Measure: Inches
        ScrollListToSelection(22);
        PopCurrentWindow();
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("program_document_preferences.png")));
        Click(dialog, sys::kIdOk);
    });
    steps.push_back([] { Command(kCommandApplicationPreferences); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Application Preferences");
        const sys::WindowHandle save = GetFrameworkSystemWindow(Pane(dialog, 2));
        Click(save, 5);  // Auto Save
        sys::SetDialogItemText(save, 7, "3");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("program_application_preferences.png")));
        Click(dialog, sys::kIdOk);
    });
    NewDocumentSteps(steps);
    std::uint8_t unit = 0xFF;
    steps.push_back([&] {
        ASSERT_NE(CurrentDocument, nullptr);
        unit = CurrentDocument->settings.measures[0];
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    EXPECT_EQ(unit, 0) << "the new document starts in inches";

    Rec() = Recorded{};
    std::uint16_t flags216 = 0;
    Fixed interval = 0;
    std::uint8_t defaultUnit = 0xFF;
    Rec().onTick = [&](int) {
        flags216 = GetApplicationPreferences()->flags216;
        interval = GetApplicationPreferences()->autoSaveInterval;
        defaultUnit = GetDefaultDocumentPreferences()->measures[0];
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(flags216 & 0x0004) << "auto save stays on";
    EXPECT_EQ(interval, IntToFixed(3));
    EXPECT_EQ(defaultUnit, 0);
}

// With a document open, its Paragraph and Character panes show its values
// and OK puts what was typed and chosen into its preferences.
TEST_F(PreferencesDialogsProgramTest, TheParagraphAndCharacterPanesEditTheDocument) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { Command(kCommandDocumentPreferences); });
    std::string shownLeading, shownOffset;
    std::int32_t methodRows = 0;
    bool closed = false;
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        const std::uint32_t paragraph = Pane(dialog, 1);
        const sys::WindowHandle pane = GetFrameworkSystemWindow(paragraph);
        shownLeading = sys::GetDialogItemText(pane, 7);
        PushCurrentWindow(paragraph);
        GetListRowCount(22, &methodRows);
        SelectListRow(15, 0);  // Mode: Word Processing
        PopCurrentWindow();
        sys::SetDialogItemText(pane, 7, "120%");
        Click(dialog, sys::kIdOk);
    });
    std::vector<std::string> refusal;
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << "an auto leading of 120% keeps the dialog";
        refusal = Rec().boxes;
        Rec().boxes.clear();
        sys::SetDialogItemText(GetFrameworkSystemWindow(Pane(dialog, 1)), 7, "+2 pt");
    });
    // Each pane is saved once the dialog has painted it.
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("program_paragraph_preferences.png")));
        const sys::WindowHandle pane = GetFrameworkSystemWindow(Pane(dialog, 2));
        shownOffset = sys::GetDialogItemText(pane, 14);
        sys::SetDialogItemText(pane, 14, "40%");
        Click(pane, 24);  // Auto Kern Above off
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("program_character_preferences.png")));
        Click(dialog, sys::kIdOk);
    });
    DocumentSettings settings{};
    steps.push_back([&] {
        closed = !sys::IsDialogWindow(sys::GetActiveWindow());
        ASSERT_NE(CurrentDocument, nullptr);
        settings = CurrentDocument->settings;
        CurrentDocument->changeFlags = 0;
        CurrentDocument->settings.documentVersion = 5;
        CurrentDocument->settings.preferenceFlags &= ~0x0010;
        CurrentDocument->settings.autoLeading = 0x12345;  // an increment shown rounded, "+1.138 pt"
        Command(kCommandDocumentPreferences);
    });
    // A document of format version 5 has no Accents for All Caps; OK without
    // a change leaves the document as it was.
    bool accentsShown = true;
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        Pane(dialog, 1);
        accentsShown = sys::IsWindowVisible(sys::GetDialogItem(GetFrameworkSystemWindow(Pane(dialog, 2)), 29));
        Click(dialog, sys::kIdOk);
    });
    std::uint8_t changedByNothing = 0xFF;
    Fixed leadingKept = 0;
    steps.push_back([&] {
        ASSERT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        changedByNothing = CurrentDocument->changeFlags;
        leadingKept = CurrentDocument->settings.autoLeading;
        CurrentDocument->changeFlags = 0;  // closing asks nothing
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    EXPECT_EQ(refusal, (std::vector<std::string>{"Value must be between 0% and 100%."}));
    EXPECT_TRUE(closed) << "OK closed the dialog";
    EXPECT_EQ(shownLeading, "20%");
    EXPECT_EQ(shownOffset, "33%");
    EXPECT_GT(methodRows, 0) << "the languages with hyphenation patterns are listed";
    EXPECT_EQ(settings.autoLeading, IntToFixed(2));
    EXPECT_EQ(settings.preferenceFlags & 0x0011, 0) << "an increment, word processing";
    EXPECT_NEAR(settings.superscript[0], FixedRatio(40, 100), 1);
    EXPECT_EQ(settings.preferenceFlags & 0x0200, 0) << "auto kerning off";
    EXPECT_FALSE(accentsShown);
    EXPECT_EQ(changedByNothing, 0) << "no change, no store";
    EXPECT_EQ(leadingKept, 0x12345);
}

}  // namespace
}  // namespace e2e
