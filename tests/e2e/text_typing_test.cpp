// Typing into the real program: File > New, a press with the Content tool in
// the automatic text box, two paragraphs typed with typographer's quotes, a
// double click on a word and its size stepped by the keyboard; screenshots
// of each stage for a person to look at.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "page_points.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/application.h"
#include "shell/frame_window.h"
#include "shell/spread_painting.h"
#include "shell/tool_palette.h"
#include "shell/view_scrolling.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/line_composer.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_selection_display.h"
#include "text_steps.h"
#include "ui/program_frame.h"

namespace e2e {
namespace {

constexpr int kShift = 1, kControl = 2;

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_typing";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class TextTypingTest : public ScriptedProgramTest {};

TEST_F(TextTypingTest, TypingIntoTheAutomaticTextBoxAndSteppingAWord) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    const std::string first = "He said \"it's done\" today.";
    const std::string second = "A second paragraph follows.";
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, box) << "the press selected the box";
        EXPECT_EQ(CurrentTextBox, box);
        TypeKeys(first + "\r" + second);
    });
    steps.push_back([&] {
        const std::string expected = "He said \x93it\x92s done\x94 today.\rA second paragraph follows.";
        EXPECT_EQ(StoryText(box->content), expected) << "typographer's quotes by the default preference";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("typed.png"));
        // Double-click "second".
        const sys::Point word = ScreenOfOffset(box, static_cast<std::int32_t>(first.size()) + 4);
        Press(word);
        Press(word);
    });
    steps.push_back([&] {
        const StoryRecord* s = DerefStory(box->content);
        const std::int32_t start = static_cast<std::int32_t>(first.size()) + 3;
        EXPECT_EQ(s->selectionStart, start);
        EXPECT_EQ(s->selectionEnd, start + 6) << "the word \"second\"";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("word_selected.png"));
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKeyStroke(sys::kKeyOemPeriod, kControl | kShift);  // size up through the presets
    });
    steps.push_back([&] {
        const std::int32_t start = static_cast<std::int32_t>(first.size()) + 3;
        std::int32_t index = 0, runStart = 0;
        CharFormatRecord word{}, before{};
        ASSERT_TRUE(GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, start, &index, &runStart, true), &word));
        ASSERT_TRUE(GetCharFormatRecord(CurrentDocumentSlot, FindCharRunAt(box->content, 0, &index, &runStart, true), &before));
        EXPECT_GT(word.attributes.size, before.attributes.size) << "the word's size stepped up";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("size_stepped.png"));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::int32_t gComposedLines = 0;
std::int32_t CountingComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    ++gComposedLines;
    return ComposeLine(box, offset, state, buffers);
}

// Keys that wait in the queue (auto-repeat, fast typing) are all inserted
// before one reflow composes the box.
TEST_F(TextTypingTest, KeysTypedAheadAreInsertedBeforeOneReflow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        SetLineComposer(CountingComposer);
        gComposedLines = 0;
        TypeKeys(std::string(40, 'x'));
    });
    steps.push_back([&] {
        SetLineComposer(nullptr);
        EXPECT_EQ(StoryText(box->content), std::string(40, 'x'));
        EXPECT_LT(gComposedLines, 10) << "one reflow, not one for each of the 40 keys";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The dark pixels the document window shows inside a box's frame, as it
// stands (no repaint first: typing draws its lines at once).
int InkInBox(const TextBoxRecord* box) {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    const FixedRect& r = box->geometry.box;
    const sys::Point a = sys::ScreenToClient(window, ScreenOfPage(box, {r.top, r.left}));
    const sys::Point b = sys::ScreenToClient(window, ScreenOfPage(box, {r.bottom, r.right}));
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return -1;
    int ink = 0;
    for (int y = a.y + 2; y < b.y - 2; ++y)
        for (int x = a.x + 2; x < b.x - 2; ++x) {
            const std::uint32_t p = sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y);
            ink += (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
        }
    return ink;
}

// A text box just drawn with a text box tool takes typing at once (the tool
// gives way to the Content tool the program starts with) and shows it, and
// again after a press in it with the Content tool.
TEST_F(TextTypingTest, ABoxJustDrawnTakesTypingAndShowsIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] {
        TextBoxRecord* automatic = FirstAutomaticBox();
        ASSERT_NE(automatic, nullptr);
        ChooseTool(4);
        const FixedRect& r = automatic->geometry.box;
        const sys::Point from = ScreenOfPage(automatic, {r.top + IntToFixed(30), r.left + IntToFixed(30)});
        const sys::Point to = ScreenOfPage(automatic, {r.top + IntToFixed(90), r.left + IntToFixed(200)});
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 10, from.y + 5});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    int blank = 0;
    steps.push_back([&] {
        box = AsTextBox(CurrentItem);
        ASSERT_NE(box, nullptr) << "the drag drew a text box";
        ASSERT_FALSE(box->boxFlags & kBoxAutomatic);
        EXPECT_EQ(CurrentTool, kToolContent) << "the text box tool gives way to the Content tool";
        sys::UpdateWindow(GetActiveDocumentWindow());
        blank = InkInBox(box);
        TypeKeys("Fresh");
    });
    int typed = 0;
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box->content), "Fresh") << "typed straight after the drag";
        typed = InkInBox(box);
        EXPECT_GT(typed, blank + 20) << "the typed word shows";
        // The Item tool, then the Content tool again and a press in the box.
        ChooseTool(kToolItem);
        ChooseTool(kToolContent);
        const FixedRect& r = box->geometry.box;
        Press(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(100)}));
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, box);
        EXPECT_EQ(CurrentTextBox, box);
        TypeKeys(" box");
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box->content), "Fresh box");
        EXPECT_GT(InkInBox(box), typed + 20) << "the second word shows too";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("drawn_box_typed.png"));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::uint32_t gCaretTicks = 0;

// The document window's tick blinks the caret of the box typed into, when
// the blink time has passed; the tools' services installed at start-up
// hide and show it and scroll the caret back into view.
TEST_F(TextTypingTest, TheWindowsTickBlinksTheCaretAndTheToolServicesShowAndScrollIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        TypeKeys("Blink");
    });
    steps.push_back([&] {
        ASSERT_EQ(StoryText(box->content), "Blink");
        ASSERT_EQ(DerefStory(box->content)->selectionDisplayCount, 1);
        gCaretTicks = 5000;
        SetCaretClock([] { return gCaretTicks; });
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ToolDisplayServices& tools = GetToolDisplayServices();
        tools.showTextSelection(box, false);
        EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 0);
        EXPECT_FALSE(TextCaretVisible);
        tools.showTextSelection(box, true);
        EXPECT_EQ(DerefStory(box->content)->selectionDisplayCount, 1);
        EXPECT_TRUE(TextCaretVisible) << "shown again, from now on the fake clock";
        struct Step {
            std::uint32_t advance;
            bool visible;
        };
        const Step blink[] = {{CaretBlinkTicks - 1, true}, {1, false}, {0, false}, {CaretBlinkTicks, true}};
        for (const Step& step : blink) {
            gCaretTicks += step.advance;
            sys::SendWindowMessage(window, sys::kMessageTimer, kApplicationTimerId, 0);
            EXPECT_EQ(TextCaretVisible, step.visible) << "after " << gCaretTicks - 5000 << " ticks";
        }
        // Scrolled far away, the caret is brought back into view.
        const std::int32_t scrollV = CurrentDocument->scrollV;
        ScrollViewTo(CurrentDocument->scrollH, scrollV + 3000);
        ShortRect caret{}, view{};
        ASSERT_TRUE(UseCurrentDocumentPort());
        ASSERT_TRUE(GetTextOffsetViewRect(box, 5, &caret));
        GetDocViewRect(&view);
        ASSERT_TRUE(caret.bottom < view.top || caret.top > view.bottom) << "scrolled out of view";
        tools.scrollTextRangeIntoView(box, 5, 6);
        ASSERT_TRUE(UseCurrentDocumentPort());
        ASSERT_TRUE(GetTextOffsetViewRect(box, 5, &caret));
        GetDocViewRect(&view);
        EXPECT_GE(caret.top, view.top);
        EXPECT_LE(caret.bottom, view.bottom);
        SetCaretClock(nullptr);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
