// Utilities > Suggested Hyphenation in the real program: the word at the
// insertion point shown with its breaks under the paragraph's H&J, a beep
// in an empty paragraph, and red marks for the spelling change a special
// rule attaches to a break. The dialogs are kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "page_points.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/resource_tables.h"
#include "shell/spread_painting.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text_steps.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_word.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "suggested_hyphenation";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class SuggestedHyphenationTest : public ScriptedProgramTest {
protected:
    // File > New, a press into the automatic text box, the text typed.
    void TypeIntoNewDocument(std::vector<std::function<void()>>& steps, const std::string& text) {
        NewDocumentSteps(steps);
        steps.push_back([this] { PressIntoAutomaticBox(&box); });
        steps.push_back([text] { TypeKeys(text); });
    }
    // The caret put at offset, then Utilities > Suggested Hyphenation.
    void Suggest(std::vector<std::function<void()>>& steps, std::int32_t offset) {
        steps.push_back([this, offset] {
            ASSERT_EQ(CurrentTextBox, box);
            SetStorySelection(box->content, offset, offset);
            beeps = CountSystemBeeps();
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandSuggestedHyphenation, 0);
        });
    }
    // The red pixels of a window's client area.
    static int RedPixels(sys::WindowHandle window) {
        const sys::Rect r = sys::GetClientRect(window);
        int red = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = Pixel(window, x, y);
                const int c0 = p & 0xFF, c1 = (p >> 8) & 0xFF, c2 = (p >> 16) & 0xFF;
                // Either byte order: one channel full, the other two dark.
                if ((c0 > 200 && c1 < 60 && c2 < 60) || (c2 > 200 && c1 < 60 && c0 < 60)) ++red;
            }
        return red;
    }
    TextBoxRecord* box = nullptr;
    std::int32_t beeps = 0;
};

TEST_F(SuggestedHyphenationTest, TheWordAtTheCaretIsShownWithItsBreaks) {
    std::vector<std::function<void()>> steps;
    TypeIntoNewDocument(steps, "the hyphenation of words");
    Suggest(steps, 8);  // inside "hyphenation"
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Suggested Hyphenation");
        // The Standard H&J: Minimum Before 3, Minimum After 2.
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "hyphen-ation");
        EXPECT_EQ(CountSystemBeeps(), beeps);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("hyphenation.png")));
        EXPECT_EQ(RedPixels(dialog), 0) << "no spelling changes";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    // A word the hyphenator does not break, with the caret just before it.
    Suggest(steps, 16);
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "of");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "Escape closed it";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SuggestedHyphenationTest, AnEmptyParagraphBeepsAndOpensNothing) {
    std::vector<std::function<void()>> steps;
    TypeIntoNewDocument(steps, "words\r");
    Suggest(steps, 6);  // the empty last paragraph
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_GT(CountSystemBeeps(), beeps);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SuggestedHyphenationTest, ASpellingChangeAtABreakIsMarkedInRed) {
    // A hand-made rule for the paragraph's language: "ck" at a break is
    // written "k-k" (the c replaced by k).
    const std::uint8_t rule[] = {1, 0, 0x20, 6, 'c', 'k', 'k'};
    Handle rules = AllocateHandleClear(sizeof rule);
    ASSERT_NE(rules, kNoHandle);
    std::memcpy(DerefHandle(rules), rule, sizeof rule);
    std::vector<std::function<void()>> steps;
    TypeIntoNewDocument(steps, "blocker");
    steps.push_back([rules] {
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, rules);
        { const std::uint32_t on[4] = {1, 0, 0, 0}; SetSpecialRuleSet(CurrentDocument->settings, on); }
    });
    Suggest(steps, 2);
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        // The break before the c carries the change; none before the k.
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "blo-ck-er");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("change_marks.png")));
        EXPECT_GT(RedPixels(dialog), 10) << "the struck c and the k under the break";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    // The rule goes while the program's tables are still there.
    steps.push_back([rules] {
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, kNoHandle);
        { const std::uint32_t off[4] = {}; SetSpecialRuleSet(CurrentDocument->settings, off); }
        FreeHandle(rules);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
