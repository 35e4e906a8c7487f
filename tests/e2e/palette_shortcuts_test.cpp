// The palette shortcuts in the running program: the tool palette shown and
// hidden by its command, stepped through by Ctrl+Alt+Tab only once shown,
// Shift+F8 between the Item and Content tools, the Usage dialog's tabs and
// the key that closes Find/Change, and the palettes the preferences show
// opened when the splash closes. The windows are stand-in palettes built
// from a template of the program.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/tool_state.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "platform/memory.h"
#include "plugins/module_error_texts.h"
#include "scripted_program.h"
#include "shell/language_switch.h"
#include "shell/palette_shortcuts.h"
#include "shell/splash_window.h"
#include "ui/framework.h"
#include "ui/palette.h"
#include "ui/program_languages.h"

namespace e2e {
namespace {

constexpr std::int16_t kPaletteTemplate = 149;

// The preferences are gone by the time the palettes close at quit.
std::uint8_t& ToolsShownByte() {
    static std::uint8_t none = 0;
    auto* record = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    return record ? record[24] : none;
}
constexpr std::uint8_t kToolsShown = 0x10;

// What the stand-in windows heard besides their opening: (window, event, data1).
std::vector<std::pair<ShortcutWindow, std::pair<std::uint32_t, std::intptr_t>>> gHeard;

template <ShortcutWindow W>
void StandInWindow(DialogEventRecord* e) {
    switch (e->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
            answer->templateId = kPaletteTemplate;
            answer->kind = kWindowPalette;
            e->result = kEventHandled;
            // The Usage dialog hears the tab it is opened on.
            if (const auto* opening = reinterpret_cast<const UsageOpening*>(e->data2); opening && W == kShortcutUsageDialog)
                gHeard.push_back({W, {e->event, opening->page}});
            return;
        }
        // Like the tool palette, the window keeps its shown bit.
        case kEventAfterCreation:
            if (W == kShortcutToolPalette) ToolsShownByte() |= kToolsShown;
            return;
        case kEventCloseRequest:
            if (W == kShortcutToolPalette) ToolsShownByte() &= static_cast<std::uint8_t>(~kToolsShown);
            gHeard.push_back({W, {e->event, 0}});
            return;
        case kEventBringForward: case kEventTabRequest:
            gHeard.push_back({W, {e->event, e->data1}});
            e->result = kEventHandled;
            return;
        default: return;
    }
}

class PaletteShortcutTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gHeard.clear();
        SetShortcutWindowCallback(kShortcutToolPalette, StandInWindow<kShortcutToolPalette>);
        SetShortcutWindowCallback(kShortcutUsageDialog, StandInWindow<kShortcutUsageDialog>);
        SetShortcutWindowCallback(kShortcutFindChangeDialog, StandInWindow<kShortcutFindChangeDialog>);
    }
    void TearDown() override {
        for (std::int32_t w = 0; w < kShortcutWindowCount; w++)
            SetShortcutWindowCallback(static_cast<ShortcutWindow>(w), nullptr);
        ScriptedProgramTest::TearDown();
    }
};

TEST_F(PaletteShortcutTest, TheToolPaletteIsShownHiddenAndSteppedOnlyOnceShown) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        ASSERT_NE(GetApplicationPreferences(), nullptr);
        // The preferences may have opened it at start-up.
        ToggleToolPalette(false);
        gHeard.clear();
        ToolsShownByte() &= static_cast<std::uint8_t>(~kToolsShown);
        BroadcastPendingUpdates();

        DispatchMenuCommand(kCommandToolPalette);
        const std::uint32_t palette = GetShortcutWindowId(kShortcutToolPalette);
        ASSERT_NE(palette, 0u);
        EXPECT_TRUE(IsFloatingPalette(GetFrameworkSystemWindow(palette)));
        EXPECT_EQ(ToolsShownByte() & kToolsShown, kToolsShown);
        EXPECT_EQ(GetPendingUpdates(), 0) << "showing the palette queues no update";

        DispatchMenuCommand(kCommandToolPalette);
        EXPECT_EQ(GetShortcutWindowId(kShortcutToolPalette), 0u) << "the second press hides it";
        EXPECT_EQ(ToolsShownByte() & kToolsShown, 0);
        ASSERT_EQ(gHeard.size(), 1u);
        EXPECT_EQ(gHeard[0].second.first, kEventCloseRequest) << "the palette was asked, not destroyed";

        // Ctrl+Alt+Tab with the palette hidden only shows it.
        gHeard.clear();
        DispatchMenuCommand(kCommandNextTool);
        EXPECT_NE(GetShortcutWindowId(kShortcutToolPalette), 0u);
        EXPECT_TRUE(gHeard.empty());
        EXPECT_EQ(GetPendingUpdates(), 0);
        DispatchMenuCommand(kCommandNextTool);
        DispatchMenuCommand(kCommandPreviousTool);
        using Heard = std::pair<ShortcutWindow, std::pair<std::uint32_t, std::intptr_t>>;
        EXPECT_EQ(gHeard, (std::vector<Heard>{{kShortcutToolPalette, {kEventBringForward, 0}},
                                              {kShortcutToolPalette, {kEventBringForward, 1}}}));
        EXPECT_EQ(GetPendingUpdates(), kUpdateGeneral) << "stepping the tool updates the palettes";

        // Shift+F8 switches between the Content and the Item tool.
        DispatchMenuCommand(kCommandToolPalette);
        ASSERT_EQ(GetShortcutWindowId(kShortcutToolPalette), 0u);
        CurrentTool = kToolContent;
        DispatchMenuCommand(kCommandItemOrContentTool);
        EXPECT_EQ(CurrentTool, kToolItem);
        EXPECT_NE(GetShortcutWindowId(kShortcutToolPalette), 0u) << "and shows the palette";
        DispatchMenuCommand(kCommandItemOrContentTool);
        EXPECT_EQ(CurrentTool, kToolContent);
        CurrentTool = kToolRotation;
        DispatchMenuCommand(kCommandItemOrContentTool);
        EXPECT_EQ(CurrentTool, kToolContent);
    });
    RunScript(std::move(steps));
}

TEST_F(PaletteShortcutTest, TheUsageTabsNeedADocumentAndFindChangeCloses) {
    using Heard = std::pair<ShortcutWindow, std::pair<std::uint32_t, std::intptr_t>>;
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        DispatchMenuCommand(kCommandUsageFirstTab);
        EXPECT_EQ(GetShortcutWindowId(kShortcutUsageDialog), 0u) << "no document, no Usage dialog";
        EXPECT_TRUE(gHeard.empty());

        // Edit > Find/Change opens the dialog, then only brings it forward.
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(GetShortcutWindowId(kShortcutFindChangeDialog), 0u);
        const std::uint32_t open = GetShortcutWindowId(kShortcutFindChangeDialog);
        DispatchMenuCommand(kCommandFindChange);
        EXPECT_EQ(GetShortcutWindowId(kShortcutFindChangeDialog), open);
        DispatchMenuCommand(kCommandCloseFindChange);
        EXPECT_EQ(GetShortcutWindowId(kShortcutFindChangeDialog), 0u);
        EXPECT_EQ(gHeard, (std::vector<Heard>{{kShortcutFindChangeDialog, {kEventBringForward, 0}},
                                              {kShortcutFindChangeDialog, {kEventBringForward, 0}},
                                              {kShortcutFindChangeDialog, {kEventCloseRequest, 0}}}));
        ShowFindChange(0);
        EXPECT_EQ(GetShortcutWindowId(kShortcutFindChangeDialog), 0u) << "mode 0 opens nothing";
        gHeard.clear();
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        // Closed, it opens on the tab; open, it hears the request.
        DispatchMenuCommand(kCommandUsageFirstTab);
        EXPECT_NE(GetShortcutWindowId(kShortcutUsageDialog), 0u);
        DispatchMenuCommand(kCommandUsageSecondTab);
        EXPECT_EQ(gHeard, (std::vector<Heard>{{kShortcutUsageDialog, {kEventTemplateQuery, 0}},
                                              {kShortcutUsageDialog, {kEventTabRequest, 1}}}));
    });
    RunScript(std::move(steps));
}

// A language switch closes Find/Change and forgets the error texts modules
// registered: both are in the old language.
TEST_F(PaletteShortcutTest, ALanguageSwitchDropsWhatIsInTheOldLanguage) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        DispatchMenuCommand(kCommandFindChange);
        ASSERT_NE(GetShortcutWindowId(kShortcutFindChangeDialog), 0u);
        const char words[] = "Alter Text";
        Handle text = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(words, &text, sizeof words), 0);
        const std::int32_t code = RegisterErrorText(text);
        char read[32] = {};
        ASSERT_TRUE(ReadModuleErrorText(static_cast<std::int16_t>(code), read, sizeof read));
        gHeard.clear();
        SwitchInterfaceLanguage(GetInterfaceLanguage());
        EXPECT_FALSE(ReadModuleErrorText(static_cast<std::int16_t>(code), read, sizeof read));
        FreeHandle(text);
        EXPECT_EQ(GetShortcutWindowId(kShortcutFindChangeDialog), 0u);
        // The palettes the preferences show close around it too.
        bool asked = false;
        for (const auto& heard : gHeard)
            asked = asked || (heard.first == kShortcutFindChangeDialog && heard.second.first == kEventCloseRequest);
        EXPECT_TRUE(asked) << "the dialog is asked to close, not destroyed";
    });
    RunScript(std::move(steps));
}

// The first command (or command line) closes the splash; unless it is Exit
// or Close All, the palettes the preferences show open too, with an iconic
// frame restored.
TEST_F(PaletteShortcutTest, ClosingTheSplashOpensThePalettesThePreferencesShow) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        const sys::WindowHandle frame = GetFrameWindow();
        ToggleToolPalette(false);
        ToolsShownByte() |= kToolsShown;
        sys::SendWindowMessage(frame, kMessageCloseSplash, 1, 0);
        EXPECT_EQ(GetShortcutWindowId(kShortcutToolPalette), 0u) << "not on the way out";
        sys::ShowWindow(frame, sys::kShowMinimize);
        sys::SendWindowMessage(frame, kMessageCloseSplash, 0, 0);
        EXPECT_NE(GetShortcutWindowId(kShortcutToolPalette), 0u);
        EXPECT_FALSE(sys::IsIconic(frame));
    });
    RunScript(std::move(steps));
}

// A start without a file leaves the palettes the preferences show unopened
// while their bits still say shown: the command opens the palette all the same.
TEST_F(PaletteShortcutTest, TheCommandOpensAToolPaletteThatIsMarkedShownButNotOpen) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        ToggleToolPalette(false);
        ToolsShownByte() |= kToolsShown;
        ASSERT_EQ(GetShortcutWindowId(kShortcutToolPalette), 0u);
        DispatchMenuCommand(kCommandToolPalette);
        EXPECT_NE(GetShortcutWindowId(kShortcutToolPalette), 0u);
        DispatchMenuCommand(kCommandToolPalette);
        EXPECT_EQ(GetShortcutWindowId(kShortcutToolPalette), 0u);
        ToolsShownByte() |= kToolsShown;
        DispatchMenuCommand(kCommandNextTool);
        EXPECT_NE(GetShortcutWindowId(kShortcutToolPalette), 0u) << "Ctrl+Alt+Tab shows it too";
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
