// The Environment dialog's module list: the loaded modules by description in
// slot order, the selected module's own description (callback 111), and a
// double click that reaches the selected module alone (callback 24).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "module_folders.h"
#include "platform/resource_manager.h"
#include "plugins/module_table.h"
#include "shell/environment_dialog.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

namespace fs = std::filesystem;

namespace {

using module_folders::Slot;

std::vector<std::int16_t> gAboutSlots;
sys::WindowHandle gAboutOwner = 0;

std::uint32_t DescribeBeta(void* record) {
    char* text = *reinterpret_cast<char**>(static_cast<std::uint8_t*>(record) + 8);
    std::strcpy(text, "Beta's own words");
    return 0;
}
std::uint32_t ShowAbout(void* record) {
    const CallbackCallFrame* frame = GetRunningCallFrame();
    gAboutSlots.push_back(frame ? static_cast<std::int16_t>(frame->module) : -1);
    std::memcpy(&gAboutOwner, static_cast<std::uint8_t*>(record) + 8, sizeof gAboutOwner);
    return 0;
}

std::function<void(sys::WindowHandle)> gStep;
void RunStep(void*) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    if (!dialog || !sys::IsDialogWindow(dialog) || !gStep) return;
    auto step = std::move(gStep);
    gStep = nullptr;
    step(dialog);
}

std::int16_t AnswerAll(const AlertQuestion&) { return 1; }

class EnvironmentModules : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ASSERT_TRUE(sys::RegisterStandardControls());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-envmods-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        previousHook = SetAlertAnswerHook(AnswerAll);
        gAboutSlots.clear();
        gAboutOwner = 0;
        sys::SetIdleHook(RunStep, nullptr);
    }
    void TearDown() override {
        sys::SetIdleHook(nullptr, nullptr);
        ShutDownModules();
        SetAlertAnswerHook(previousHook);
        sys::ResetWindowSystem();
        fs::remove_all(config);
    }
    static void Subscribe(std::int16_t slot, std::int32_t id, CallbackFunction function) {
        const std::int16_t saved = GetCurrentModuleIndex();
        SetCurrentModuleIndex(slot);
        RegisterCallback(id, function, kSubscriptionActive, 100, nullptr);
        SetCurrentModuleIndex(saved);
    }
    static void Notify(sys::WindowHandle dialog, std::uint32_t code) {
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kEnvironmentModuleList, code),
                               sys::GetDialogItem(dialog, kEnvironmentModuleList));
    }
    module_folders::Folders folders;
    std::string config;
    AlertAnswerHook previousHook = nullptr;
};

TEST_F(EnvironmentModules, ListsLoadedModulesAndTalksToTheSelectedOneOnly) {
    for (const char* name : {"Alpha", "FailsActivation", "Beta"}) folders.Put(name);
    const Handle list = ListModuleFiles();
    LoadModules(list, false);
    FreeHandle(list);
    const std::int16_t alpha = Slot("Alpha"), beta = Slot("Beta");
    ASSERT_GT(alpha, 0);
    ASSERT_GT(beta, 0);
    Subscribe(beta, 111, DescribeBeta);
    Subscribe(alpha, 24, ShowAbout);
    Subscribe(beta, 24, ShowAbout);

    std::vector<std::string> lines;
    std::string betaText, alphaText, noneText = "unset";
    sys::WindowHandle shown = 0;
    gStep = [&](sys::WindowHandle dialog) {
        shown = dialog;
        const sys::WindowHandle box = sys::GetDialogItem(dialog, kEnvironmentModuleList);
        const auto count = sys::SendWindowMessage(box, sys::kListGetCount, 0, 0);
        for (int i = 0; i < count; ++i) {
            char line[512] = {};
            sys::SendWindowMessage(box, sys::kListGetText, static_cast<sys::WParam>(i), reinterpret_cast<sys::LParam>(line));
            lines.emplace_back(line);
        }
        // Lines are in slot order: find Beta's.
        const int betaLine = alpha < beta ? 1 : 0;
        sys::SendWindowMessage(box, sys::kListSetCurSel, static_cast<sys::WParam>(betaLine), 0);
        Notify(dialog, sys::kListSelChange);
        betaText = sys::GetDialogItemText(dialog, kEnvironmentDescription);
        Notify(dialog, sys::kListDoubleClick);
        sys::SendWindowMessage(box, sys::kListSetCurSel, static_cast<sys::WParam>(1 - betaLine), 0);
        Notify(dialog, sys::kListSelChange);
        alphaText = sys::GetDialogItemText(dialog, kEnvironmentDescription);
        sys::SendWindowMessage(box, sys::kListSetCurSel, static_cast<sys::WParam>(-1), 0);
        Notify(dialog, sys::kListSelChange);
        noneText = sys::GetDialogItemText(dialog, kEnvironmentDescription);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    };
    RunEnvironmentDialog(0);
    std::vector<std::string> expected = {"Alpha Tools (Alpha.VNT)", "Beta Tools (Beta.VNT)"};
    if (beta < alpha) std::swap(expected[0], expected[1]);
    EXPECT_EQ(lines, expected) << "the module that failed its activation is not listed";
    EXPECT_EQ(betaText, "Beta's own words");
    EXPECT_EQ(alphaText, "") << "Alpha says nothing and its file has no legal notice";
    EXPECT_EQ(noneText, "");
    EXPECT_EQ(gAboutSlots, std::vector<std::int16_t>{beta}) << "the double click reaches Beta alone";
    EXPECT_EQ(gAboutOwner, shown);
}

}  // namespace
