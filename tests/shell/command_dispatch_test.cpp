// The dispatcher: greyed entries do nothing, modules may take or change a
// command, and the handler's outcome decides the menu adjustment and the
// update broadcast that follow it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/tool_state.h"
#include "model/selection.h"
#include "shell/command_dispatch.h"
#include "shell/palette_shortcuts.h"
#include "shell/view_commands.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "ui/alert_answers.h"
#include "ui/framework_errors.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"

namespace {

constexpr std::uint16_t kEnabled = 501, kGreyed = 502, kNoAdjust = 503;

std::vector<std::uint16_t> gRun;
int gAdjusted = 0;
std::uint16_t gModuleTakes = 0, gModuleFrom = 0, gModuleTo = 0;

void Record(std::uint16_t command, CommandOutcome*) { gRun.push_back(command); }
void CountAdjustment(std::int16_t) { gAdjusted++; }
bool Modules(std::int16_t callback, void* record) {
    if (callback != kCallbackCommand) return false;
    auto* request = static_cast<CommandRequestRecord*>(record);
    if (request->command == gModuleTakes) request->handled = 1;
    if (request->command == gModuleFrom) request->command = gModuleTo;
    return true;
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar = sys::NewMenuBar();
        sys::MenuHandle item = sys::NewPopupMenu();
        sys::AppendMenuItem(item, sys::kMenuString, kEnabled, "&Modify...");
        sys::AppendMenuItem(item, sys::kMenuString | sys::kMenuGrayed, kGreyed, "&Frame...");
        sys::AppendMenuItem(item, sys::kMenuString, kNoAdjust, "R&unaround...");
        sys::AppendMenuItem(bar, sys::kMenuPopup, item, "&Item");
        SetMainMenuBar(bar);
        RegisterCommandHandler(kEnabled, kGreyed, Record, true, false);
        RegisterCommandHandler(kNoAdjust, kNoAdjust, Record, false, true);
        SetMenuAdjustment(CountAdjustment);
        test_callbacks::Listen({kCallbackCommand}, Modules);
        gRun.clear();
        gAdjusted = 0;
        gModuleTakes = gModuleFrom = gModuleTo = 0;
        BroadcastPendingUpdates();
    }
    void TearDown() override {
        test_callbacks::StopHost();
        SetMenuAdjustment(nullptr);
        SetMainMenuBar(0);
        sys::DestroyMenu(bar);
        BroadcastPendingUpdates();
    }
    sys::MenuHandle bar = 0;
};

TEST_F(DispatchTest, AGreyedCommandIsIgnored) {
    DispatchMenuCommand(kGreyed);
    EXPECT_TRUE(gRun.empty());
    EXPECT_EQ(gAdjusted, 0);
    EXPECT_EQ(GetPendingUpdates(), 0);
    EnableMenuEntry(bar, kGreyed, true);
    DispatchMenuCommand(kGreyed);
    EXPECT_EQ(gRun, std::vector<std::uint16_t>{kGreyed});
}

TEST_F(DispatchTest, TheHandlersOutcomeAdjustsTheMenusOrQueuesTheUpdate) {
    DispatchMenuCommand(kEnabled);
    EXPECT_EQ(gRun, std::vector<std::uint16_t>{kEnabled});
    EXPECT_EQ(gAdjusted, 1);
    EXPECT_EQ(GetPendingUpdates(), 0);
    DispatchMenuCommand(kNoAdjust);
    EXPECT_EQ(gAdjusted, 1);
    EXPECT_EQ(GetPendingUpdates(), 1);
}

TEST_F(DispatchTest, AModuleCanTakeOrChangeACommand) {
    gModuleTakes = kEnabled;
    DispatchMenuCommand(kEnabled);
    EXPECT_TRUE(gRun.empty());
    EXPECT_EQ(gAdjusted, 0) << "a command a module took has no after-effects";

    // The changed id runs without a second look at its menu state.
    gModuleTakes = 0;
    gModuleFrom = kNoAdjust;
    gModuleTo = kGreyed;
    DispatchMenuCommand(kNoAdjust);
    EXPECT_EQ(gRun, std::vector<std::uint16_t>{kGreyed});
    EXPECT_EQ(gAdjusted, 1);
}

// The palette shortcuts are served before the table and only queue the
// update broadcast; a module still sees them first.
TEST_F(DispatchTest, PaletteShortcutsComeBeforeTheTable) {
    RegisterCommandHandler(kCommandItemOrContentTool, kCommandItemOrContentTool, Record, true, true);
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;
    DispatchMenuCommand(kCommandItemOrContentTool);
    EXPECT_TRUE(gRun.empty());
    EXPECT_EQ(CurrentTool, kToolItem);
    EXPECT_EQ(gAdjusted, 0);
    EXPECT_EQ(GetPendingUpdates(), 1);

    gModuleTakes = kCommandItemOrContentTool;
    DispatchMenuCommand(kCommandItemOrContentTool);
    EXPECT_EQ(CurrentTool, kToolItem) << "the module took it";
    CurrentTool = tool;
}

}  // namespace

namespace {

// The spelling and auxiliary dictionary commands are offered to the module
// that checks spelling (callback 312: the command as a 32-bit word at 8, the
// handled byte at 12); one it takes does not beep. Edit Auxiliary left by
// the module opens the editor, which finds no dictionary here (55).
std::uint32_t gSpellingCommand = 0;
std::vector<std::int16_t> gSpellingAlerts;
std::int16_t AnswerSpellingAlert(const AlertQuestion& question) {
    gSpellingAlerts.push_back(question.code);
    return 1;
}
bool TakeSpelling(std::int16_t callback, void* record) {
    if (callback != 312) return false;
    auto* bytes = static_cast<std::uint8_t*>(record);
    std::memcpy(&gSpellingCommand, bytes + 8, 4);
    if (gSpellingCommand != kCommandEditAuxiliary) bytes[12] = 1;
    return true;
}

TEST(SpellingOffer, AModuleTakesTheCommandsItSetsHandledFor) {
    RegisterViewCommands();
    test_callbacks::Listen({312}, TakeSpelling);
    const AlertAnswerHook previous = SetAlertAnswerHook(AnswerSpellingAlert);
    for (const std::uint16_t command : {kCommandCheckWord, kCommandAuxiliaryDictionary, kCommandEditAuxiliary}) {
        gSpellingCommand = 0;
        gSpellingAlerts.clear();
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        DispatchMenuCommand(command);
        EXPECT_EQ(gSpellingCommand, command);
        EXPECT_EQ(sys::GetMessageBeepCount() - beeps, 0u) << command;
        EXPECT_EQ(gSpellingAlerts, command == kCommandEditAuxiliary ? std::vector<std::int16_t>{55}
                                                                    : std::vector<std::int16_t>{})
            << command;
    }
    SetAlertAnswerHook(previous);
    test_callbacks::StopHost();
}

}  // namespace
