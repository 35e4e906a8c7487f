// Double clicks across the 49.7-day wrap of the system's millisecond count
// in the real program: two presses that straddle the wrap are a double
// click for every press that looks for one (a word of text, a ruler guide,
// a picture that then does not move, an Alt press on a picture, the
// Document Layout palette's page icon, the last point of a line being
// drawn); a second press after the double-click time across the same wrap
// is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/ruler_guides.h"
#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/tools.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/window/input.h"
#include "tests/callback_subscriber.h"
#include "text/story.h"
#include "text_steps.h"

namespace e2e {
namespace {

constexpr std::uint32_t kDoubleClickMs = 2000;

// The screen pixel of a point of the first page (points from its top left).
sys::Point OnPage(int h, int v) {
    const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedPoint p = ScalePointToView(page.top + IntToFixed(v), page.left + IntToFixed(h));
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
    PortPointToScreen(&q);
    ResetViewOrigin();
    return {q.h, q.v};
}

void DragBy(sys::Point from, int dx, int dy) {
    sys::InjectMouseMove(from);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    sys::InjectMouseMove({from.x + dx / 2, from.y + dy / 2});
    sys::InjectMouseMove({from.x + dx, from.y + dy});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x + dx, from.y + dy});
}

std::vector<std::uint8_t> GreyDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

int gGuideDoubleClicks = 0;
bool gGuideAdded = false;
TextBoxRecord* gText = nullptr;
PictureBoxRecord* gPicture = nullptr;
FixedPoint gPictureOffsets{};
std::int32_t gScrollV = 0;
std::uint32_t gBeeps = 0;

FixedPoint PictureOffsets() {
    return {GetPictureField(gPicture, picture_fields::kOffsetV), GetPictureField(gPicture, picture_fields::kOffsetH)};
}

// One kind of press that looks for a double click: made ready, pressed
// (the second press may differ from the first), and whether the pair was
// taken as a double click.
struct Path {
    const char* what;
    std::function<void()> ready;
    std::function<void(bool second)> press;
    std::function<bool()> doubled;
};

using DoubleClickWrapTest = ScriptedProgramTest;

TEST_F(DoubleClickWrapTest, PressesAcrossTheMillisecondWrapAreADoubleClickOnlyWithinTheTime) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const std::uint32_t doubleClickTime = sys::GetDoubleClickTime();
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        sys::SetDoubleClickTime(kDoubleClickMs);
        PressIntoAutomaticBox(&gText);
    });
    steps.push_back([] { TypeKeys("alpha beta gamma"); });

    static int line = 0;  // each row draws its line at its own height
    const std::vector<Path> paths = {
        {"a word of text",
         [] { CurrentTool = kToolContent; },
         [](bool) { Press(ScreenOfOffset(gText, 7)); },
         [] {
             const StoryRecord* s = DerefStory(gText->content);
             return s->selectionStart == 6 && s->selectionEnd == 10;
         }},
        {"a ruler guide",
         [] {
             CurrentTool = kToolItem;
             SetCurrentItem(nullptr);
             CurrentDocument->settings.displayFlags |= kViewGuidesShown;
             if (!gGuideAdded) {
                 gGuideAdded = true;
                 GuideRecord guide{};
                 guide.position = GetPageEntry(GetSpreadByIndex(1), 0)->rect.left + IntToFixed(400);
                 AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
                 test_callbacks::Subscribe(kCallbackGuideDoubleClick, [](void*) -> std::uint32_t {
                     gGuideDoubleClicks++;
                     return 0;
                 });
             }
             gGuideDoubleClicks = 0;
         },
         // Above the top margin: no item lies under the guide there.
         [](bool) {
             const sys::Point at = OnPage(400, 10);
             EXPECT_TRUE(UseCurrentDocumentPort());
             SetSpreadOrigin(1);
             ShortPoint p{GuidePixel(GetPageEntry(GetSpreadByIndex(1), 0)->rect.left + IntToFixed(400),
                                     CurrentDocument->settings.viewScale),
                          0};
             PortPointToScreen(&p);
             ResetViewOrigin();
             Press({p.h, at.y});
         },
         [] { return gGuideDoubleClicks == 1; }},
        {"a picture, which a double click does not drag",
         [] {
             // The box is drawn with the tool, the picture put in it.
             if (!gPicture) {
                 SetCurrentTool(kToolRectanglePictureBox, 0);
                 DragBy(OnPage(300, 120), 150, 100);
             }
         },
         [](bool second) {
             if (!gPicture) {
                 gPicture = AsPictureBox(CurrentItem);
                 ASSERT_NE(gPicture, nullptr);
                 const std::vector<std::uint8_t> dib = GreyDib(40, 30);
                 gPicture->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
                 PictureFileRecordHead head{};
                 head.fileType = kPictureTypeBmp;
                 head.boundsBottom = IntToFixed(30);
                 head.boundsRight = IntToFixed(40);
                 gPicture->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
                 ResetPictureFieldsForImport(gPicture);
             }
             SetCurrentTool(kToolContent, 0);
             gPictureOffsets = PictureOffsets();
             if (second) DragBy(OnPage(330, 150), 30, 20);
             else Press(OnPage(330, 150));
         },
         [] { return PictureOffsets() == gPictureOffsets; }},
        {"an Alt press on the selected picture, which beeps instead of scrolling",
         [] {
             SetCurrentTool(kToolContent, 0);
             SetCurrentItem(gPicture);
             gBeeps = sys::GetMessageBeepCount();
         },
         [](bool) {
             sys::InjectKey(sys::kKeyMenu, true);
             Press(OnPage(330, 150));
             sys::InjectKey(sys::kKeyMenu, false);
         },
         [] { return sys::GetMessageBeepCount() == gBeeps + 1; }},
        {"a page icon of the Document Layout palette, which jumps to its page",
         [] {
             if (!GetDocumentLayoutPalette()) {
                 ASSERT_TRUE(InsertPages(1, 5, 0, nullptr));
                 DispatchMenuCommand(kCommandDocumentLayout);
                 ASSERT_NE(GetDocumentLayoutPalette(), 0u);
                 sys::MoveWindow(GetDocumentLayoutPalette(), 1560, 40, 180, 420, true);
                 InvalidateLayoutPalette();
             }
             ScrollToPage(1);
             gScrollV = CurrentDocument->scrollV;
         },
         [](bool) {
             const sys::Rect r = GetPageIconRect(4);
             Press(sys::ClientToScreen(GetLayoutPageArea(), {r.left + 10, r.top + 12}));
         },
         [] { return CurrentDocument->scrollV != gScrollV; }},
        {"the last point of a line being drawn, which ends the line",
         [] {
             ScrollToPage(1);
             SetCurrentTool(kToolPolyline, 0);
             Press(OnPage(100, 200 + 60 * ++line));
         },
         [](bool) { Press(OnPage(300, 200 + 60 * line)); },
         [] { return CurrentItem && !(CurrentItem->itemFlags & kItemAsDrawn); }},
    };

    for (const Path& path : paths) {
        for (const bool late : {false, true}) {
            steps.push_back([&path] { path.ready(); });
            steps.push_back([&path] {
                // 100 ms before the 32-bit count wraps.
                sys::AdvanceManualClock(0xFFFFFFFFu - sys::GetTickCount() - 100);
                path.press(false);
            });
            steps.push_back([&path, late] {
                sys::AdvanceManualClock(late ? kDoubleClickMs + 500 : 300);
                ASSERT_LT(sys::GetTickCount(), kDoubleClickMs + 1000) << "the count has wrapped";
                path.press(true);
            });
            steps.push_back([&path, late] {
                EXPECT_EQ(path.doubled(), !late) << path.what << (late ? ", pressed late" : "");
                // A line left unfinished ends with a press on its last point.
                if (late && CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) path.press(true);
            });
            steps.push_back([] {
                EXPECT_FALSE(CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) << "no line is left being drawn";
            });
        }
    }
    steps.push_back([doubleClickTime] {
        sys::SetDoubleClickTime(doubleClickTime);
        SetCurrentTool(kToolItem, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    sys::SetDoubleClickTime(doubleClickTime);
    gText = nullptr;
    gPicture = nullptr;
    gGuideAdded = false;
    line = 0;
}

}  // namespace
}  // namespace e2e
