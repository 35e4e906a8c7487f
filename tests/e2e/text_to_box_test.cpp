// Style > Text to Box in the real program: a word typed into the automatic
// text box, selected with a double click and chosen from the menu, becomes
// a picture box of its glyph outlines below the line; screenshots of the
// steps are kept for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_invalidation.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/style_commands.h"
#include "shell/view_zoom.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"
#include "text_steps.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_to_box";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// As the user chooses it: the menus are adjusted as they open, then the command runs.
void Command(std::uint16_t id) {
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, id, 0);
}

// The document window's client pixels as they stand on the screen.
std::vector<std::uint32_t> WindowPixels(sys::WindowHandle window) {
    std::vector<std::uint32_t> pixels;
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return pixels;
    const sys::Rect client = sys::GetClientRect(window);
    const sys::WindowHandle top = sys::GetTopLevelWindow(window);
    for (int y = 0; y < client.bottom - client.top; ++y)
        for (int x = 0; x < client.right - client.left; ++x)
            pixels.push_back(sys::GetSurfacePixel(top, origin.x + x, origin.y + y));
    return pixels;
}

class TextToBoxE2eTest : public ScriptedProgramTest {
protected:
    ItemRecord* made_ = nullptr;
};

TEST_F(TextToBoxE2eTest, ASelectedWordBecomesABoxOfItsOutlines) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        TypeKeys("Hello world");
    });
    steps.push_back([&] {
        const sys::Point word = ScreenOfOffset(box, 1);
        Press(word);
        Press(word);
    });
    steps.push_back([&] {
        const StoryRecord* s = DerefStory(box->content);
        ASSERT_EQ(s->selectionStart, 0);
        ASSERT_EQ(s->selectionEnd, 5) << "the word";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("word_selected.png"));
        Command(kCommandTextToBox);
    });
    steps.push_back([&] {
        ItemRecord* made = CurrentItem;
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, box);
        EXPECT_EQ(made->kind, kItemPictureBox);
        EXPECT_EQ(made->shape, kShapePathBox);
        // Five letters: H, e, l, l and o with its counter, and e's counter.
        EXPECT_GE(PathData(made->geometry.path)->subPathCount, 7);
        const StoryRecord* s = DerefStory(box->content);
        EXPECT_EQ(s->selectionEnd, 5) << "the word stays selected";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("converted.png"));
        made_ = made;
        // Deselected, the empty picture box still shows its cross, as one
        // drawn with the tool does.
        SelectItem(nullptr);
        InvalidateItem(made, 0, true);
    });
    steps.push_back([&] {
        FixedRect b;
        GetPathBounds(made_->geometry.path, &b);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        const sys::Point a = sys::ScreenToClient(window, ScreenOfPage(made_, {b.top, b.left}));
        const sys::Point z = sys::ScreenToClient(window, ScreenOfPage(made_, {b.bottom, b.right}));
        int ink = 0;
        for (int y = a.y; y <= z.y; ++y)
            for (int x = a.x; x <= z.x; ++x) {
                const std::uint32_t p = Pixel(window, x, y);
                ink += (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
            }
        EXPECT_GE(ink, 5) << "the cross shows inside the letters";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("deselected.png"));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The new box takes over as the current item: the window then shows what a
// fresh paint of it shows, the highlight gone with the text editing, also
// when the selection took in a space that the conversion leaves out.
TEST_F(TextToBoxE2eTest, TheWindowAfterTheCommandLooksAsAFreshPaint) {
    for (const bool withSpace : {false, true}) {
        SCOPED_TRACE(withSpace ? "the word and the space after it" : "the word");
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        TextBoxRecord* box = nullptr;
        steps.push_back([&] { PressIntoAutomaticBox(&box); });
        steps.push_back([&] { TypeKeys("Hello world"); });
        // Keys typed ahead are reflowed together once they are all in.
        for (int i = 0; i < 10; ++i) steps.push_back([] {});
        steps.push_back([&] {
            const sys::Point word = ScreenOfOffset(box, 1);
            Press(word);
            Press(word);
        });
        // The space after the word is taken in too, and the window shows it
        // highlighted.
        if (withSpace)
            steps.push_back([&] {
                SetStorySelection(box->content, 0, 6);
                sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
            });
        steps.push_back([&] {
            ASSERT_EQ(DerefStory(box->content)->selectionEnd, withSpace ? 6 : 5);
            sys::UpdateWindow(GetActiveDocumentWindow());
            Command(kCommandTextToBox);
        });
        steps.push_back([&] {
            ASSERT_NE(CurrentItem, box);
            const sys::WindowHandle window = GetActiveDocumentWindow();
            sys::UpdateWindow(window);
            const std::vector<std::uint32_t> shown = WindowPixels(window);
            ASSERT_FALSE(shown.empty());
            const std::string name = withSpace ? "after_command_space" : "after_command";
            sys::SaveWindowAsPng(GetFrameWindow(), OutputPath((name + ".png").c_str()));
            sys::InvalidateWindowRect(window, nullptr, true);
            sys::UpdateWindow(window);
            const std::vector<std::uint32_t> fresh = WindowPixels(window);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < std::min(shown.size(), fresh.size()); ++i) differing += shown[i] != fresh[i];
            EXPECT_EQ(differing, 0u) << "pixels that a fresh paint shows otherwise";
            if (differing) sys::SaveWindowAsPng(GetFrameWindow(), OutputPath((name + "_repainted.png").c_str()));
            CurrentDocument->changeFlags = 0;
        });
        RunScript(std::move(steps));
    }
}

// A paragraph's three-line drop cap and a word scaled vertically to 200 %
// become boxes as tall as the composed text has them.
TEST_F(TextToBoxE2eTest, ADropCapAndATallWordBecomeBoxesOfTheirSize) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    const std::string text =
        "Drop caps stand three lines tall beside the text, which runs on beside them for a few more lines, "
        "so that there are lines enough for the drop cap to stand beside, and then the text goes on under it "
        "for a while longer, as text does.";
    const std::int32_t tall = static_cast<std::int32_t>(text.find("tall"));
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        TypeKeys(text);
    });
    // Keys typed ahead are reflowed together once they are all in.
    for (int i = 0; i < 10; ++i) steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_GT(box->lineCount, 3);
        SetStorySelection(box->content, 0, 0);
        SetParaAttribute(box->content, 19, 3, nullptr);
        SetParaAttribute(box->content, 20, 1, nullptr);
        SetStorySelection(box->content, tall, tall + 4);
        SetSelectionCharAttribute(13, IntToFixed(2));  // vertical scale 200 %
        MarkTextForRecompose(box, 1);
        ReflowChangedText(0);
        InvalidateItem(box, 0, true);
        // Close enough for a person to see the outlines in the screenshots.
        ZoomDocumentView(IntToFixed(3), kZoomKeepTopLeft, nullptr);
    });
    steps.push_back([] { sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("drop_cap_text.png")); });
    auto convert = [&](std::int32_t start, std::int32_t end, const char* png, Fixed* height) {
        steps.push_back([&, start, end] {
            SetCurrentItem(box);
            CurrentTextBox = box;
            SetStorySelection(box->content, start, end);
            Command(kCommandTextToBox);
        });
        steps.push_back([&, png, height] {
            ItemRecord* made = CurrentItem;
            ASSERT_NE(made, box);
            ASSERT_EQ(made->kind, kItemPictureBox);
            FixedRect b;
            GetPathBounds(made->geometry.path, &b);
            *height = b.bottom - b.top;
            sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(png));
        });
    };
    static Fixed dropHeight = 0, tallHeight = 0;
    convert(0, 1, "drop_cap.png", &dropHeight);
    convert(tall, tall + 4, "tall_word.png", &tallHeight);
    steps.push_back([&] {
        ASSERT_GT(box->lineCount, 0);
        ASSERT_EQ(GetBoxLines(box)[0].dropCapChars, 1);
        // A 12 pt capital stands under 9 pt; over three lines it passes 24.
        EXPECT_GT(dropHeight, IntToFixed(24));
        // "tall" unscaled stands about 9 pt high.
        EXPECT_GT(tallHeight, IntToFixed(15));
        EXPECT_LT(tallHeight, IntToFixed(20));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
