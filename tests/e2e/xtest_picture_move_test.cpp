// A person moves a picture inside its box in the real program on an X server
// of its own (Xvfb) with the SDL backend: a grey picture in a box without
// background under a yellow box, dragged with the Content tool through
// XTEST. The picture slides underneath the yellow box, which stays on top,
// and neither its old place nor its way there keeps any of it. The screen is kept (test output folder
// e2e_picture_move). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "editing/current_tool.h"
#include "editing/picture_move.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "xtest_session.h"

namespace e2e {
namespace {

// A 24-bit picture of one grey.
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

class XtestPictureMove : public XtestProgramTest {
protected:
    XtestPictureMove() : XtestProgramTest("e2e_picture_move") {}

    ItemRecord* AddBox(std::int16_t kind, const FixedRect& rect) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = kShapeRectangle;
        item->geometry.box = rect;
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundShade = std::uint32_t(kFixedOne);
        item->flags &= std::uint16_t(~0x0001);
        RelinkItemAfter(item, spread);
        return item;
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    // The screen pixel of a page point, points from the page's top left.
    sys::Point At(double h, double v) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        return ScreenOfPage(box, {page.top + Pt(v), page.left + Pt(h)});
    }
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

    void TearDown() override {
        if (hand.joinable()) hand.join();
        XtestProgramTest::TearDown();
    }

    PictureBoxRecord* box = nullptr;
    ItemRecord* front = nullptr;
    std::thread hand;  // the hand that moves and lets go while the program tracks
};

TEST_F(XtestPictureMove, ThePictureSlidesUnderTheBoxInFront) {
    std::chrono::steady_clock::time_point since{};
    std::atomic<bool> released{false};
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a grey picture in a white box under a yellow box",
                     [&] {
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         box = AsPictureBox(AddBox(kItemPictureBox, {page.top + Pt(100), page.left + Pt(100),
                                                                      page.top + Pt(300), page.left + Pt(350)}));
                         // No background: each step is composed over the
                         // spread as it looks without the picture.
                         box->flags |= 0x0001;
                         box->clippingType = 1;
                         box->runaroundType = 0;
                         const std::vector<std::uint8_t> dib = GreyDib(80, 60);
                         box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
                         PictureFileRecordHead head{};
                         head.fileType = kPictureTypeBmp;
                         head.boundsBottom = IntToFixed(60);
                         head.boundsRight = IntToFixed(80);
                         box->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
                         ResetPictureFieldsForImport(box);
                         // In front of the box (first in the list), over the
                         // picture's path.
                         front = AddBox(kItemPlain, {page.top + Pt(150), page.left + Pt(200), page.top + Pt(200),
                                                     page.left + Pt(260)});
                         front->backgroundColor = 7;  // Yellow
                         front->runaroundType = 0;
                         CurrentTool = kToolContent;
                         SetCurrentItem(box);
                         Redraw();
                     },
                     [&] {
                         const ScreenPixels s = Look();
                         const sys::Point grey = At(110, 110), yellow = At(230, 175);
                         return s.At(grey.x, grey.y) == 0x808080u && s.At(yellow.x, yellow.y) == 0xFFFF00u;
                     }});
    steps.push_back({"press on the picture and drag it under the yellow box",
                     [&] {
                         // Out past the yellow box and half the way back.
                         const sys::Point from = At(150, 140), far = At(250, 200), to = At(200, 170);
                         Move(from);
                         XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                         XSync(x_, False);
                         // The program tracks the drag inside the press: the
                         // hand moves on from a connection of its own, slowly
                         // enough for the drag to take several steps.
                         hand = std::thread([from, far, to, &released] {
                             Display* x = XOpenDisplay(std::getenv("DISPLAY"));
                             if (!x) return;
                             usleep(300 * 1000);
                             auto along = [x](sys::Point a, sys::Point b, int steps) {
                                 for (int i = 1; i <= steps; ++i) {
                                     XTestFakeMotionEvent(x, -1, a.x + (b.x - a.x) * i / steps,
                                                          a.y + (b.y - a.y) * i / steps, CurrentTime);
                                     XSync(x, False);
                                     usleep(80 * 1000);
                                 }
                             };
                             along(from, far, 6);
                             along(far, to, 4);
                             XTestFakeButtonEvent(x, 1, False, CurrentTime);
                             XSync(x, False);
                             XCloseDisplay(x);
                             released = true;
                         });
                     },
                     [&] {
                         if (!released || PictureMoveInProgress || GetPictureField(box, picture_fields::kOffsetH) == 0)
                             return false;
                         if (since == std::chrono::steady_clock::time_point{}) since = std::chrono::steady_clock::now();
                         return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
                     }});
    steps.push_back({"look", nullptr, [&] {
                         const ScreenPixels s = Look();
                         Keep(s, "moved_under.png");
                         const Fixed h = GetPictureField(box, picture_fields::kOffsetH);
                         const Fixed v = GetPictureField(box, picture_fields::kOffsetV);
                         const double dh = h / 65536.0, dv = v / 65536.0;
                         EXPECT_GT(dh, 20);
                         EXPECT_GT(dv, 20);
                         const sys::Point yellow = At(230, 175), old = At(105, 105);
                         const sys::Point moved = At(100 + dh + 10, 100 + dv + 50);
                         EXPECT_EQ(s.At(yellow.x, yellow.y), 0xFFFF00u) << "the box in front stays on top";
                         EXPECT_EQ(s.At(old.x, old.y), 0xFFFFFFu) << "the picture's old place shows the page";
                         EXPECT_EQ(s.At(moved.x, moved.y), 0x808080u) << "the picture at its new place";
                         // Where only the steps on the way had the picture.
                         const sys::Point way = At(270, 215);
                         EXPECT_EQ(s.At(way.x, way.y), 0xFFFFFFu) << "a step left a trail";
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
