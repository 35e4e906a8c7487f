// The real program on the headless backend: Page > Insert, Delete, Move and
// Section as a person uses them, each dialog kept as a PNG.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/page_dialogs.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

class PageDialogsProgramTest : public ScriptedProgramTest {
protected:
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "page_dialogs";
        fs::create_directories(folder);
        return (folder / name).string();
    }
    // Opens the dialog of a Page menu command; the next step works in it.
    // The Page menu opens first, which brings its entries up to date.
    static void Command(std::uint16_t command) {
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, command, 0);
    }
    static std::function<void()> InDialog(const char* title, const char* png,
                                          std::vector<std::pair<std::uint32_t, std::string>> fields) {
        return [=] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            ASSERT_TRUE(sys::IsDialogWindow(dialog));
            EXPECT_EQ(sys::GetWindowText(dialog), title);
            for (const auto& [item, text] : fields) sys::SetDialogItemText(dialog, item, text);
            EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath(png)));
            sys::InjectKeyStroke(sys::kKeyReturn);
        };
    }
};

TEST_F(PageDialogsProgramTest, PagesAreInsertedDeletedMovedAndNumberedFromThePageMenu) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { Command(kCommandInsertPages); });
    steps.push_back(InDialog("Insert Pages", "insert_pages.png", {{3, "4"}, {4, "1"}}));
    steps.push_back([] {
        EXPECT_EQ(GetLastPageNumber(), 5) << "four pages after page 1";
        Command(kCommandDeletePages);
    });
    steps.push_back(InDialog("Delete Pages", "delete_pages.png", {{3, "2"}, {4, "3"}}));
    steps.push_back([] {
        EXPECT_EQ(GetLastPageNumber(), 3);
        FindPageEntry(3, false)->reserved2 = 33;
        Command(kCommandMovePages);
    });
    steps.push_back(InDialog("Move Pages", "move_pages.png", {{3, "3"}, {4, ""}, {5, "1"}}));
    steps.push_back([] {
        EXPECT_EQ(FindPageEntry(2, false)->reserved2, 33u) << "page 3 moved after page 1";
        Command(kCommandSection);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Section");
        sys::CheckDialogButton(dialog, 3, 1);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(3, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, 3));
        sys::SetDialogItemText(dialog, 4, "A-");
        sys::SetDialogItemText(dialog, 5, "4");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("section.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        char text[32] = {};
        GetPageNumberText(GetLastPageNumber(), text, sizeof text);
        EXPECT_NE(std::string(text).find("A-"), std::string::npos) << text;
        EXPECT_TRUE(Rec().boxes.empty());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A refusal of the page model and a question before a deletion reach the
// user as alerts in the program (until now they were only kept or answered OK).
TEST_F(PageDialogsProgramTest, ModelRefusalsAndQuestionsAreShown) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Rec().boxes.clear();
        EXPECT_FALSE(DeletePages(1, static_cast<std::int16_t>(GetLastPageNumber()), 0));
        SetAlertTextsFromList(0, 38, 0, 0);
        EXPECT_EQ(AlertWithWarningIcon(513, nullptr), kAlertButtonOk) << "the question is answered OK";
    });
    steps.push_back([] {
        ASSERT_EQ(Rec().boxes.size(), 2u);
        EXPECT_EQ(Rec().boxes[0], "You cannot delete all pages in a document.");
        EXPECT_NE(Rec().boxes[1].find("delete linked text boxes"), std::string::npos) << Rec().boxes[1];
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
