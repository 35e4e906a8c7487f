// Scrolling panes: pieces of plain and highlighted text, wrapped at the
// pane's width, scrolled by its bar.
#include <string>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/controls/scroll_bars.h"
#include "system/display/surface.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/control_handlers.h"
#include "ui/scroll_pane.h"

namespace {

constexpr std::int32_t kPane = 30;

class ScrollPaneTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
        ASSERT_EQ(CreateScrollPaneItem(kPane, 0, 0, 0), 0u);
        ASSERT_EQ(GetControlWindow(kPane, &window_), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        ListsFrameworkTest::TearDown();
    }
    std::int32_t Lines() {
        std::int32_t n = -1;
        EXPECT_EQ(GetScrollPaneLineCount(kPane, &n), 0u);
        return n;
    }
    std::string LineText(std::int32_t line) {
        char buffer[512];
        EXPECT_EQ(GetScrollPaneLineText(kPane, line, buffer, sizeof buffer), 0u);
        return buffer;
    }
    std::int32_t Top() {
        std::int32_t top = -1;
        EXPECT_EQ(GetScrollPaneTopLine(kPane, &top), 0u);
        return top;
    }
    std::uint32_t id_ = 0;
    sys::WindowHandle window_ = 0;
};

TEST_F(ScrollPaneTest, PiecesJoinAndLineBreaksStartLines) {
    EXPECT_TRUE(sys::GetWindowStyle(window_) & sys::kStyleVScroll);
    ASSERT_EQ(AddScrollPaneText(kPane, "first line\r\nsecond ", -1, kPaneTextPlain), 0u);
    ASSERT_EQ(AddScrollPaneText(kPane, "other", -1, kPaneTextHighlighted), 0u);
    ASSERT_EQ(AddScrollPaneText(kPane, " end\n", -1, kPaneTextPlain), 0u);
    EXPECT_EQ(Lines(), 3);
    EXPECT_EQ(LineText(0), "first line");
    EXPECT_EQ(LineText(1), "second other end");
    EXPECT_EQ(LineText(2), "");
    EXPECT_EQ(LineText(7), "");
    // The highlighted piece shows in the highlight colour on its line.
    PopCurrentWindow();
    sys::RedrawWindowNow(window_);
    ASSERT_EQ(PushCurrentWindow(id_), 0u);
    sys::WindowSurface surface;
    sys::Point origin{};
    ASSERT_TRUE(sys::GetWindowSurface(window_, &surface, &origin));
    auto highlightedIn = [&](int top, int bottom) {
        const sys::ColorRef highlight = sys::GetSystemColor(sys::kColorHighlight);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < sys::GetClientRect(window_).Width(); ++x) {
                const std::uint8_t* p = surface.pixels + (origin.y + y) * surface.stride + (origin.x + x) * 4;
                if (sys::ColorRef(p[2] | p[1] << 8 | p[0] << 16) == highlight) ++n;
            }
        return n;
    };
    const int lineHeight = sys::GetClientRect(window_).Height() / 20;  // a safe band inside each line
    EXPECT_EQ(highlightedIn(0, lineHeight), 0);
    EXPECT_GT(highlightedIn(lineHeight * 2, lineHeight * 3), 0);

    EXPECT_EQ(AddScrollPaneText(kPane, std::string(256, 'x').c_str(), -1, kPaneTextPlain), kFrameworkOutOfRange);
    EXPECT_EQ(AddScrollPaneText(31, "x", -1, kPaneTextPlain), kFrameworkNoControl);
    ASSERT_EQ(ClearScrollPane(kPane), 0u);
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(LineText(0), "");
}

// A long paragraph wraps between words, every line within the pane, and the
// bar scrolls by lines and pages within the text.
TEST_F(ScrollPaneTest, LongTextWrapsAndScrolls) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    for (std::size_t at = 0; at < words.size(); at += 200)
        ASSERT_EQ(AddScrollPaneText(kPane, words.substr(at, 200).c_str(), -1, kPaneTextPlain), 0u);
    const std::int32_t lines = Lines();
    ASSERT_GT(lines, 5);
    std::string joined;
    const sys::DeviceContext dc = sys::NewScreenInformationContext();
    sys::SelectDrawingObject(dc, static_cast<sys::DrawObject>(sys::SendWindowMessage(window_, sys::kMessageGetFont, 0, 0)));
    for (std::int32_t i = 0; i < lines; ++i) {
        std::string text = LineText(i);
        joined += text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        sys::DrawSize size;
        ASSERT_TRUE(sys::GetTextExtentOf(dc, text.data(), static_cast<int>(text.size()), &size));
        EXPECT_LE(size.cx, sys::GetClientRect(window_).Width()) << text;
    }
    sys::DeleteContext(dc);
    EXPECT_EQ(joined, words);

    sys::SendWindowMessage(window_, sys::kMessageVScroll, sys::kScrollLineDown, 0);
    EXPECT_EQ(Top(), 1);
    sys::SendWindowMessage(window_, sys::kMessageVScroll, sys::kScrollBottom, 0);
    const std::int32_t last = Top();
    EXPECT_GT(last, 1);
    EXPECT_LT(last, lines);
    sys::SendWindowMessage(window_, sys::kMessageVScroll, sys::kScrollPageDown, 0);
    EXPECT_EQ(Top(), last);  // never past the end
    EXPECT_EQ(sys::GetWindowScrollPosition(window_, sys::kScrollBarVerticalOfWindow), last);
    ASSERT_EQ(ScrollPaneToLine(kPane, -5), 0u);
    EXPECT_EQ(Top(), 0);
}

}  // namespace
