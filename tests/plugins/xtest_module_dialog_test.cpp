// A module's dialog in the real program on an X server of its own (Xvfb)
// with the SDL backend: the "Services" module opens the host's value list
// dialog by its numbers, fills three pairs, and closes it again. The screen
// is kept (test output folder e2e_module_dialog).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "module_folders.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/e2e/xtest_session.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"

namespace e2e {
namespace {

using Step = XtestStep;

// The one framework window of template 949, or 0.
std::uint32_t ValueListWindow() {
    for (const auto& record : *FrameworkWindows())
        if (record->templateId == 949 && record->window != 0 && sys::IsWindow(record->window)) return record->id;
    return 0;
}

std::string ItemText(std::uint32_t window, std::int32_t item) {
    char text[64] = {};
    PushCurrentWindow(window);
    GetDialogItemText(item, text, sizeof text);
    PopCurrentWindow();
    return text;
}

class XtestModuleDialog : public XtestProgramTest {
protected:
    XtestModuleDialog() : XtestProgramTest("e2e_module_dialog") {}
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        folders.Put("Services", 1);
        XtestProgramTest::SetUp();
    }
    void TearDown() override {
        if (module_) sys::FreeLibraryModule(module_);
        module_ = nullptr;
        XtestProgramTest::TearDown();
    }
    // Calls one of the module's entry points as the module itself.
    void CallModule(const char* entry) {
        const std::int16_t slot = module_folders::Slot("Services");
        ASSERT_GT(slot, 0);
        if (!module_) module_ = sys::LoadLibraryModule(GetModulePath(slot));
        ASSERT_NE(module_, nullptr);
        auto function = reinterpret_cast<void (*)()>(sys::FindModuleEntryPoint(module_, entry));
        ASSERT_NE(function, nullptr) << entry;
        const std::int16_t saved = GetCurrentModuleIndex();
        SetCurrentModuleIndex(slot);
        function();
        SetCurrentModuleIndex(saved);
    }
    const std::int32_t* Results() {
        return static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(module_, "test_module_dialog_results"));
    }
    module_folders::Folders folders;
    void* module_ = nullptr;
};

TEST_F(XtestModuleDialog, AModuleShowsValuesInTheHostsDialog) {
    std::vector<Step> steps = {
        {"the module opens the value list dialog", [this] { CallModule("test_module_show_values"); },
         [] { return ValueListWindow() != 0; }},
        {"three pairs shown beside the frame", nullptr,
         [this] {
             const std::int32_t* results = Results();
             EXPECT_NE(results, nullptr);
             if (results) {
                 for (int k = 0; k < 7; ++k) EXPECT_EQ(results[k], 0) << "call " << k;
                 EXPECT_EQ(static_cast<std::uint32_t>(results[7]), kFrameworkBadArgument) << "a fourth pair";
             }
             const std::uint32_t id = ValueListWindow();
             const sys::WindowHandle window = GetFrameworkSystemWindow(id);
             EXPECT_TRUE(sys::IsWindowVisible(window));
             EXPECT_EQ(sys::GetClientRect(window).Height(), 48);
             EXPECT_EQ(ItemText(id, 1), "Width:");
             EXPECT_EQ(ItemText(id, 2), "12 pt");
             EXPECT_EQ(ItemText(id, 5), "Angle:");
             EXPECT_EQ(ItemText(id, 6), "15 deg");
             KeepScreen("value_list.png");
             return true;
         }},
        {"the module closes it", [this] { CallModule("test_module_close_values"); },
         [] { return ValueListWindow() == 0; }},
    };
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
