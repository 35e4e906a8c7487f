// A module in the Vennmod folder takes part in the running program: it turns
// one menu command into another, consumes a key press before the program
// sees it, answers an alert in the user's place, hears a document window's
// paint, and is told of the quit in its two phases.
#include <gtest/gtest.h>

#include <vector>

#include "module_folders.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/message_loop.h"
#include "tests/e2e/scripted_program.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint16_t kTakenCommand = 9101, kGivenCommand = 9102;
std::vector<std::uint16_t> gRun;
void Record(std::uint16_t command, CommandOutcome*) { gRun.push_back(command); }

class ModuleEvents : public e2e::ScriptedProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        e2e::ScriptedProgramTest::SetUp();
        // Held open here too, so that its log outlives the program's unloading.
        module = sys::LoadLibraryModule(folders.Put("Alpha").string());
        ASSERT_NE(module, nullptr);
        gRun.clear();
    }
    void TearDown() override {
        sys::FreeLibraryModule(module);
        e2e::ScriptedProgramTest::TearDown();
    }
    static bool HeardPair(int id, int detail) {
        for (const auto& heard : module_folders::Heard("Alpha"))
            if (heard == std::make_pair(id, detail)) return true;
        return false;
    }
    module_folders::Folders folders;
    void* module = nullptr;
};

TEST_F(ModuleEvents, AModuleHearsAndChangesWhatTheProgramDoes) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_EQ(module_folders::Record("Alpha")->status, 0);

        RegisterCommandHandler(kTakenCommand, kGivenCommand, Record, false, false);
        DispatchMenuCommand(kTakenCommand);
        EXPECT_EQ(gRun, std::vector<std::uint16_t>{kGivenCommand}) << "the module changed the command";
        EXPECT_TRUE(HeardPair(kCallbackMenuCommand, kTakenCommand));

        sys::QueuedMessage key;
        key.window = GetFrameWindow();
        key.message = sys::kMessageKeyDown;
        key.wParam = 0x7B;
        EXPECT_EQ(RouteQueuedMessage(key), MessageRoute::kModule) << "the module consumed the key";
        EXPECT_TRUE(HeardPair(kCallbackQueueEvent, 0x7B));

        const std::size_t boxes = e2e::Rec().boxes.size();
        AlertErrorCode(62);
        EXPECT_EQ(e2e::Rec().boxes.size(), boxes) << "the module answered: nothing was shown";
        AlertErrorCode(63);
        EXPECT_EQ(e2e::Rec().boxes.size(), boxes + 1) << "a message the module leaves is shown";
        EXPECT_TRUE(HeardPair(kCallbackAlertMessage, 62));

        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
        EXPECT_TRUE(HeardPair(kCallbackDocumentWindowEvent, 0)) << "the paint";
    });
    RunScript(std::move(steps));

    const auto heard = module_folders::ReadLog(module);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2].first, kCallbackQuitFirst);
    EXPECT_EQ(heard.back().first, kCallbackQuitSecond);
}

}  // namespace
