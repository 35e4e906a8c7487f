// The real program on the headless backend draws the text of a text box:
// two paragraphs put into a new document's automatic text box show in the
// document window, upright glyphs in the box's frame, and a word selected
// in them is highlighted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "page_points.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/display/surface.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_selection_display.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "text_display";
    fs::create_directories(folder);
    return (folder / name).string();
}

class TextDisplayProgramTest : public ScriptedProgramTest {
protected:
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    // The box's text frame in the document window's client pixels.
    static ShortRect FrameOnScreen(TextBoxRecord* box) {
        ShortRect r;
        GetBoxContentScreenRect(box, &r, true);
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        sys::DrawPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        sys::LogicalToDevice(CurrentPort()->dc, corners, 2);
        ResetViewOrigin();
        return ShortRect{static_cast<std::int16_t>(corners[0].x), static_cast<std::int16_t>(corners[0].y),
                         static_cast<std::int16_t>(corners[1].x), static_cast<std::int16_t>(corners[1].y)};
    }
    // Dark pixels per row of the frame's top part.
    static std::vector<int> InkRows(const ShortRect& frame, int rows) {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        std::vector<int> ink;
        for (int y = frame.top; y < frame.top + rows && y < frame.bottom; ++y) {
            int n = 0;
            for (int x = frame.left; x < frame.right; ++x) n += (Pixel(window, x, y) & 0xFFFFFF) < 0x808080;
            ink.push_back(n);
        }
        return ink;
    }
};

TEST_F(TextDisplayProgramTest, TwoParagraphsInTheAutomaticBoxAreDrawnInTheWindow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const ShortRect frame = FrameOnScreen(box);
        const std::vector<int> before = InkRows(frame, 60);
        int inkBefore = 0;
        for (int n : before) inkBefore += n;
        EXPECT_EQ(inkBefore, 0) << "an empty box shows no text";
        const std::string text =
            "\x93Quoted words\x94 open the first paragraph of the story.\r"
            "The second paragraph follows on the next line with \x91single quotes\x92 too.";
        CurrentTextBox = box;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(1);
        ASSERT_GT(box->lineCount, 1);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("program_two_paragraphs.png")));
        // Two or more bands of ink rows, one per line, in the frame's top part.
        const std::vector<int> rows = InkRows(frame, 80);
        int bands = 0;
        bool inBand = false;
        for (int n : rows) {
            if (n > 0 && !inBand) ++bands;
            inBand = n > 0;
        }
        EXPECT_GE(bands, 2) << "the lines of both paragraphs";
        // A word selected is highlighted: many more dark pixels in its line.
        SetStorySelection(box->content, 1, 7);
        UseCurrentDocumentPort();
        ShowTextSelection(box);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("program_word_selected.png")));
        const std::vector<int> selected = InkRows(frame, 80);
        int more = 0;
        for (std::size_t i = 0; i < rows.size() && i < selected.size(); ++i) more += selected[i] > rows[i];
        EXPECT_GT(more, 5) << "the highlight inverts the word's line";
        HideTextSelection(box);
        ResetViewOrigin();
        CurrentTextBox = nullptr;
        CurrentDocument->changeFlags = 0;  // closed at the end without a save prompt
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST_F(TextDisplayProgramTest, ARangeFarDownTheStoryIsScrolledIntoView) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        std::string text;
        for (int paragraph = 0; text.size() < 4u * 60 * 90; ++paragraph) {
            for (int word = 0; word < 120; ++word) text += "lorem ipsum ";
            text += '\r';
        }
        CurrentTextBox = box;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(1);
        ASSERT_GE(GetLastPageNumber(), 3);
        const std::int32_t before = CurrentDocument->scrollV;
        const std::int32_t offset = static_cast<std::int32_t>(text.size()) - 10;
        ASSERT_TRUE(UseCurrentDocumentPort());
        ScrollTextRangeIntoView(box, offset, offset);
        EXPECT_GT(CurrentDocument->scrollV, before) << "the view moved down the pages";
        // The offset's line now lies inside the view.
        TextBoxRecord* shown = nullptr;
        std::int32_t line = 0;
        Fixed h = 0;
        ASSERT_TRUE(LocateTextOffset(box, offset, false, &shown, &line, &h));
        ShortRect view;
        GetDocViewRect(&view);
        ShortRect r;
        GetItemScreenRect(shown, &r, false, 0);
        SetSpreadOrigin(GetItemSpreadIndex(shown));
        sys::DrawPoint corners[1] = {{r.left, r.top}};
        sys::LogicalToDevice(CurrentPort()->dc, corners, 1);
        ResetViewOrigin();
        sys::DrawPoint viewTop[1] = {{view.left, view.top}};
        sys::LogicalToDevice(CurrentPort()->dc, viewTop, 1);
        const LineRecord& L = GetBoxLines(shown)[line];
        const int lineTop = corners[0].y + (L.top >> 16);
        EXPECT_GE(lineTop, viewTop[0].y);
        EXPECT_LT(lineTop, viewTop[0].y + (view.bottom - view.top));
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("program_scrolled.png")));
        ResetViewOrigin();
        CurrentTextBox = nullptr;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
