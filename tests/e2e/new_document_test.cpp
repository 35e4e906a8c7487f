// The real program on the headless backend: what File > New > Document
// shows and keeps (the default margins in each unit, the half point a
// document stores with them) and where the new document's window looks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/display/headless_display.h"
#include "ui/application_preferences.h"

namespace e2e {
namespace {

constexpr std::int32_t kTop = 14, kBottom = 15, kLeft = 16, kRight = 17, kFacing = 11, kAutomaticTextBox = 33;
constexpr std::uint8_t kInches = 0;

constexpr std::uint32_t kBlack = 0x000000;

class NewDocumentProgramTest : public ScriptedProgramTest {
protected:
    static std::string OutputPath(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "new_document";
        fs::create_directories(folder);
        return (folder / name).string();
    }
};

TEST_F(NewDocumentProgramTest, TheDefaultMarginsShowAsEnteredAndDocumentsKeepThemHalfAPointLarger) {
    struct Case {
        bool inches;
        const char* shown;
    };
    for (const Case c : {Case{false, "12.7 mm"}, Case{true, "0.5\""}}) {
        std::vector<std::function<void()>> steps;
        steps.push_back([c] {
            DocumentPreferences* defaults = GetDefaultDocumentPreferences();
            ASSERT_NE(defaults, nullptr);
            for (const Fixed margin : defaults->margins) EXPECT_EQ(margin, IntToFixed(36)) << "as entered";
            if (c.inches) defaults->measures[0] = defaults->measures[1] = kInches;
        });
        NewDocumentSteps(steps, [c](sys::WindowHandle dialog) {
            for (const std::int32_t field : {kTop, kBottom, kLeft, kRight})
                EXPECT_EQ(sys::GetDialogItemText(dialog, field), c.shown) << "field " << field;
        });
        steps.push_back([] {
            ASSERT_NE(CurrentDocument, nullptr);
            for (const Fixed margin : CurrentDocument->settings.margins) EXPECT_EQ(margin, IntToFixed(36) + kFixedHalf);
            const PageEntry* page = FindPageEntry(1, false);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->topMargin, IntToFixed(36) + kFixedHalf);
            EXPECT_EQ(page->outsideMargin, IntToFixed(36) + kFixedHalf);
            // OK kept the margins as the next document's defaults, unchanged.
            for (const Fixed margin : GetDefaultDocumentPreferences()->margins) EXPECT_EQ(margin, IntToFixed(36));
        });
        RunScript(std::move(steps));
        EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    }
}

// A new document opens on its first page's top-left corner, single-sided
// or facing (where the first page stands right of the spine).
TEST_F(NewDocumentProgramTest, ANewDocumentShowsItsFirstPagesTopLeftCorner) {
    for (const bool facing : {false, true}) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps, [facing](sys::WindowHandle dialog) {
            sys::CheckDialogButton(dialog, kFacing, facing ? 1 : 0);
            sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kFacing, sys::kButtonClicked),
                                   sys::GetDialogItem(dialog, kFacing));
        });
        steps.push_back([facing] {
            ASSERT_NE(CurrentDocument, nullptr);
            EXPECT_EQ((CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0, facing);
            ASSERT_TRUE(UseCurrentDocumentPort());
            ResetViewOrigin();
            ShortRect view, page;
            GetDocViewRect(&view);
            GetPageViewRect(1, &page);
            // The page as the window shows it: its spread's origin applied.
            ShortPoint origin;
            GetSpreadOrigin(1, &origin);
            EXPECT_EQ(page.left + origin.h, view.left) << (facing ? "facing" : "single-sided");
            EXPECT_EQ(page.top + origin.v, view.top) << (facing ? "facing" : "single-sided");
            EXPECT_EQ(GetCurrentPageIndex(), 1);
            // On the screen: the page's left and top edges run along the view's.
            const sys::WindowHandle window = GetActiveDocumentWindow();
            sys::UpdateWindow(window);
            EXPECT_EQ(Pixel(window, view.left, view.top + 100), kBlack);
            EXPECT_EQ(Pixel(window, view.left + 100, view.top), kBlack);
            EXPECT_NE(Pixel(window, view.left + 100, view.top + 100), kBlack) << "inside the page";
            sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(facing ? "facing.png" : "single_sided.png"));
        });
        RunScript(std::move(steps));
        EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
    }
}

// Automatic Text Box cleared in New Document: the document has no box,
// and after a restart the preferences still hold the choice and the
// dialog offers it again.
TEST_F(NewDocumentProgramTest, TheAutomaticTextBoxChoiceSurvivesARestart) {
    for (const bool restarted : {false, true}) {
        std::vector<std::function<void()>> steps;
        if (restarted)
            steps.push_back([] {
                const ApplicationPreferences* preferences = GetApplicationPreferences();
                ASSERT_NE(preferences, nullptr);
                EXPECT_EQ(preferences->flags24 & kAppFlagsAutomaticTextBox, 0) << "kept in the preferences file";
            });
        NewDocumentSteps(steps, [restarted](sys::WindowHandle dialog) {
            EXPECT_EQ(sys::IsDialogButtonChecked(dialog, kAutomaticTextBox), restarted ? 0u : 1u);
            sys::CheckDialogButton(dialog, kAutomaticTextBox, 0);
        });
        steps.push_back([] {
            ASSERT_NE(CurrentDocument, nullptr);
            EXPECT_EQ(FirstAutomaticBox(), nullptr);
        });
        RunScript(std::move(steps));
    }
}

}  // namespace
}  // namespace e2e
