// Text that runs round a picture box in the real program: lines typed into
// a new document's automatic text box move aside at once when a picture
// box is drawn over them, follow it when it is dragged elsewhere, and take
// the whole width again where it no longer stands, and after it is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/item_commands.h"
#include "shell/tools.h"
#include "shell/view_zoom.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/text_chain.h"
#include "text_steps.h"

namespace e2e {
namespace {

constexpr std::int16_t kRectanglePictureBoxTool = 21;

TextBoxRecord* gBox = nullptr;
ItemRecord* gPicture = nullptr;
FixedRect gFirstPlace{};  // where the picture box was drawn, in the text frame
FixedRect gLastPlace{};   // where it stood before it was deleted, on the spread

FixedRect FrameOf(TextBoxRecord* box) {
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    return columns.frame;
}

// A rectangle of the spread in the box's text frame.
FixedRect InFrame(TextBoxRecord* box, const FixedRect& r) {
    const FixedRect frame = FrameOf(box);
    return {r.top - frame.top, r.left - frame.left, r.bottom - frame.top, r.right - frame.left};
}

// The screen point of a point of the text frame.
sys::Point ScreenOfFrame(TextBoxRecord* box, Fixed h, Fixed v) {
    const FixedRect frame = FrameOf(box);
    return ScreenOfPage(box, {frame.top + v, frame.left + h});
}

void Drag(sys::Point from, sys::Point to) {
    sys::InjectMouseMove(from);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    sys::InjectMouseMove({from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3});
    sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    sys::InjectMouseMove(to);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
}

// The text lines of the box beside an area of its frame: how many run
// under it, and how many of its band there are.
struct Beside {
    int under = 0, inBand = 0;
    std::string lines;
};
Beside LinesBeside(TextBoxRecord* box, const FixedRect& area) {
    Beside b;
    const LineRecord* lines = GetBoxLines(box);
    if (!lines) return b;
    std::ostringstream out;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        const LineRecord& r = lines[i];
        if (IsLineSentinel(r.kind)) continue;
        if (r.bottom <= area.top || r.top >= area.bottom) continue;
        ++b.inBand;
        const bool under = r.right > area.left && r.left < area.right;
        if (under) ++b.under;
        out << " [" << FixedToDouble(r.left) << ".." << FixedToDouble(r.right) << " at "
            << FixedToDouble(r.baseline) << (under ? " under" : "") << "]";
    }
    b.lines = out.str();
    return b;
}

// The document window's pixels once its pending paints are done.
std::vector<std::uint32_t> WindowPixels() {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    sys::UpdateWindow(window);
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

// Whether the window shows what painting it afresh shows: no line left
// where it was before the text moved. Around the item (spread coordinates)
// the drag may leave its outline: that is left out.
bool ShowsTheLinesAsComposed(const FixedRect& r) {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    const std::vector<std::uint32_t> shown = WindowPixels();
    sys::InvalidateWindowRect(window, nullptr, true);
    const std::vector<std::uint32_t> fresh = WindowPixels();
    if (shown.empty() || shown.size() != fresh.size()) return false;
    const sys::Point a = sys::ScreenToClient(window, ScreenOfPage(gBox, {r.top, r.left}));
    const sys::Point b = sys::ScreenToClient(window, ScreenOfPage(gBox, {r.bottom, r.right}));
    const sys::Rect client = sys::GetClientRect(window);
    const int width = client.right - client.left;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const bool onItem = x >= a.x - 3 && x <= b.x + 3 && y >= a.y - 3 && y <= b.y + 3;
        if (!onItem && shown[i] != fresh[i]) return false;
    }
    return true;
}

using TextRunaroundTest = ScriptedProgramTest;

TEST_F(TextRunaroundTest, LinesAlreadyTypedMoveAsidePastAPictureBoxDrawnMovedOrDeleted) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        PressIntoAutomaticBox(&gBox);
    });
    steps.push_back([] {
        std::string text;
        for (int i = 0; i < 14; ++i) text += "Many words run on along the lines of this box. ";
        TypeKeys(text);
    });
    steps.push_back([] {
        ASSERT_NE(gBox, nullptr);
        ASSERT_GE(gBox->lineCount, 8) << "several lines typed";
        // Over the middle of the third to the fifth line.
        const LineRecord* lines = GetBoxLines(gBox);
        const Fixed top = lines[2].top + IntToFixed(2), bottom = lines[4].bottom - IntToFixed(2);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectanglePictureBoxTool, 0);
        Drag(ScreenOfFrame(gBox, IntToFixed(200), top), ScreenOfFrame(gBox, IntToFixed(320), bottom));
    });
    steps.push_back([] {
        gPicture = CurrentItem;
        ASSERT_NE(gPicture, nullptr);
        ASSERT_EQ(gPicture->kind, kItemPictureBox) << "the tool drew a picture box";
        gFirstPlace = InFrame(gBox, gPicture->geometry.box);
        const Beside drawn = LinesBeside(gBox, gFirstPlace);
        EXPECT_GT(drawn.inBand, 0);
        EXPECT_EQ(drawn.under, 0) << "lines under the box drawn over them:" << drawn.lines;
        EXPECT_TRUE(ShowsTheLinesAsComposed(gPicture->geometry.box)) << "the window shows the lines moved aside";
        // The Item tool drags it 60 points down, over other lines.
        CurrentTool = kToolItem;
        const sys::Point from = ScreenOfFrame(gBox, (gFirstPlace.left + gFirstPlace.right) / 2,
                                              (gFirstPlace.top + gFirstPlace.bottom) / 2);
        Drag(from, {from.x, from.y + 60});
    });
    steps.push_back([] {
        ASSERT_EQ(CurrentItem, gPicture);
        const FixedRect moved = InFrame(gBox, gPicture->geometry.box);
        ASSERT_GT(moved.top, gFirstPlace.top + IntToFixed(50)) << "the box moved down";
        const Beside now = LinesBeside(gBox, moved);
        EXPECT_GT(now.inBand, 0);
        EXPECT_EQ(now.under, 0) << "lines under the box moved over them:" << now.lines;
        // Where it stood before and no longer covers, the lines run across again.
        const FixedRect left{gFirstPlace.top, gFirstPlace.left, std::min(gFirstPlace.bottom, moved.top),
                             gFirstPlace.right};
        const Beside before = LinesBeside(gBox, left);
        EXPECT_GT(before.under, 0) << "lines where the box stood:" << before.lines;
        EXPECT_TRUE(ShowsTheLinesAsComposed(gPicture->geometry.box)) << "the window shows the lines after the move";
        gLastPlace = gPicture->geometry.box;
        DispatchMenuCommand(kCommandDeleteItem);
    });
    steps.push_back([] {
        EXPECT_NE(CurrentItem, gPicture) << "the box is deleted";
        FixedRect covered = gFirstPlace;
        covered.bottom += IntToFixed(60);
        const Beside after = LinesBeside(gBox, covered);
        EXPECT_EQ(after.under, after.inBand) << "every line runs across again:" << after.lines;
        EXPECT_TRUE(ShowsTheLinesAsComposed(gLastPlace)) << "the window shows the lines after the deletion";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
