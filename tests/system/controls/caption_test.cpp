// The captions that the window system draws itself (document windows):
// the bar in the state's colour with the window's title on it.
#include "dialog_support.h"

using namespace sys;

namespace {

// 0x00BBGGRR as the surface reports it (0x00RRGGBB).
uint32_t AsSurface(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

LResult PlainProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) { return DefaultWindowProcedure(w, m, wp, lp); }

}  // namespace

TEST_F(DialogTest, ACaptionShowsItsWindowsTitle) {
    WindowClass c;
    c.name = "CaptionTestFrame";
    c.procedure = PlainProc;
    c.background = ClassBackground::System(kColorButtonFace);
    ASSERT_NE(RegisterWindowClass(c), 0);
    WindowHandle top = CreateWindowWithClass(0, "CaptionTestFrame", "Frame", kStyleOverlappedWindow | kStyleVisible, 0, 0,
                                             400, 200, 0, 0, 0, nullptr);
    WindowHandle titled = CreateWindowWithClass(0, "CaptionTestFrame", "Document1",
                                                kStyleChild | kStyleVisible | kStyleCaption | kStyleThickFrame, 10, 10,
                                                300, 120, top, 1, 0, nullptr);
    WindowHandle untitled = CreateWindowWithClass(0, "CaptionTestFrame", "",
                                                  kStyleChild | kStyleVisible | kStyleCaption | kStyleThickFrame, 10, 140,
                                                  300, 50, top, 2, 0, nullptr);
    ASSERT_NE(titled, 0u);
    ASSERT_NE(untitled, 0u);
    RedrawWindowNow(top);
    Pump();

    // Pixels of the caption bar that are not the bar's own colour: the title's.
    auto inkInCaption = [&](WindowHandle w) {
        Rect wr = GetWindowRect(w), tr = GetWindowRect(top);
        Point client = ClientToScreen(w, Point{0, 0});
        const uint32_t fill = AsSurface(GetSystemColor(kColorInactiveCaption));
        const uint32_t ink = AsSurface(GetSystemColor(kColorInactiveCaptionText));
        int inked = 0, other = 0;
        for (int y = wr.top + 6; y < client.y - 2; ++y)
            for (int x = wr.left + 6; x < wr.right - 6; ++x) {
                uint32_t p = GetSurfacePixel(top, x - tr.left, y - tr.top);
                if (p == ink) ++inked;
                else if (p != fill) ++other;
            }
        EXPECT_EQ(other, 0) << "the bar holds its fill and the title's colour only";
        return inked;
    };
    EXPECT_GT(inkInCaption(titled), 30) << "the title is written on the bar";
    EXPECT_EQ(inkInCaption(untitled), 0);
    // A new title shows as soon as the queue is looked at.
    SetWindowText(titled, "Document2");
    Pump();
    EXPECT_GT(inkInCaption(titled), 30);
    EXPECT_TRUE(SaveWindowAsPng(top, OutputPath("caption_title.png")));
}
