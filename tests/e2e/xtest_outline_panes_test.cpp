// A person works on a picture box's runaround and clipping in Item >
// Runaround and Item > Clipping of the real program on an X server of its
// own (Xvfb) with the SDL backend, through XTEST: Control+T opens the
// Runaround page, Control+Tab the Clipping page; Non-White Areas (traced
// from the picture, a black disc with a hole) is chosen in the Type pop-up,
// Apply (Alt+A) writes it, Cancel after Apply puts the item back; the
// Clipping page takes Non-White Areas, a click on Crop To Box and OK as one
// undo step. A turned picture shows turned in both previews, and the
// Clipping preview shows the scan mask and the progress bar while the
// picture is traced. The screens are kept (test output folder
// e2e_outline_panes). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_trace.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/draw/draw.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

// A packed 24-bit bitmap: white, with a black disc of radius 30 holding a
// white hole of radius 10.
std::vector<std::uint8_t> DiscWithHole(bool withBar = false) {
    constexpr int kWidth = 100, kHeight = 80;
    sys::BitmapInfoHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.bitCount = 24;
    const std::uint32_t row = sys::DibRowBytes(kWidth, 24);
    std::vector<std::uint8_t> data(sizeof header + row * kHeight, 0xFF);
    std::memcpy(data.data(), &header, sizeof header);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 50, dy = y - 40, d2 = dx * dx + dy * dy;
            // A bar along the top, where asked, shows which way the picture turned.
            const bool bar = withBar && x >= 10 && x < 90 && y >= kHeight - 8;
            if ((d2 <= 30 * 30 && d2 > 10 * 10) || bar) {
                std::uint8_t* p = data.data() + sizeof header + y * row + x * 3;
                p[0] = p[1] = p[2] = 0;
            }
        }
    return data;
}

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

// The Type pop-up of the page the Modify dialog shows.
sys::WindowHandle TypePopup() {
    const sys::WindowHandle dialog = ActiveDialog();
    if (!dialog) return 0;
    PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
    std::int32_t index = -1;
    std::uint32_t page = 0;
    GetCurrentTabPage(5, &index, &page);
    PopCurrentWindow();
    if (!page) return 0;
    PushCurrentWindow(page);
    sys::WindowHandle popup = 0;
    GetControlWindow(5, &popup);
    PopCurrentWindow();
    return popup;
}

class XtestOutlinePanes : public XtestProgramTest {
public:
    // The screen kept from within the program's own work (a trace).
    void KeepScreenWhileBusy(const std::string& name) { KeepScreen(name); }

protected:
    XtestOutlinePanes() : XtestProgramTest("e2e_outline_panes") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    // Chooses a row of the shown page's Type pop-up as the framework
    // reports a choice (the pop-up is not reached from the keyboard here).
    static void ChooseType(std::int32_t row) {
        const sys::WindowHandle dialog = ActiveDialog();
        PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
        std::int32_t index = -1;
        std::uint32_t page = 0;
        GetCurrentTabPage(5, &index, &page);
        PopCurrentWindow();
        PushCurrentWindow(page);
        SelectListRow(5, row);
        PopCurrentWindow();
    }
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
    static ItemRecord* AddPictureBox(bool withBar = false) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        const std::vector<std::uint8_t> picture = DiscWithHole(withBar);
        PlaceClipboardPicture(static_cast<PictureBoxRecord*>(item), kPastedBitmapFormat, picture.data(),
                              picture.size(), false);
        return item;
    }
};

TEST_F(XtestOutlinePanes, RunaroundAndClippingWithApplyCancelAndOk) {
    ItemRecord* box = nullptr;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::uint8_t runaroundBefore = 0xFF;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a picture box, current", [&] {
                         box = AddPictureBox();
                         ASSERT_NE(box->content, kNoHandle);
                         runaroundBefore = box->runaroundType;
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Control+T: Item > Runaround", [this] { Key(XK_t, {XK_Control_L}); },
                     [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Runaround page", nullptr, [&] {
                         KeepScreen("runaround_page.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab to the Clipping page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"the Clipping page", nullptr, [&] {
                         KeepScreen("clipping_page_first.png");
                         return true;
                     }});
    steps.push_back({"Escape without a change", [this] { Key(XK_Escape); }, after(30)});
    steps.push_back({"the dialog after Escape", nullptr, [&] {
                         KeepScreen("after_escape.png");
                         return true;
                     }});
    steps.push_back({"Cancel by its button", [] {
                         if (const sys::WindowHandle d = ActiveDialog())
                             sys::PostWindowMessage(d, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
                     }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"nothing changed", nullptr, [&] {
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(UndoState.recorded, kUndoNothing);
                         return true;
                     }});
    steps.push_back({"Control+T again", [this] { Key(XK_t, {XK_Control_L}); }, [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"Non-White Areas", [] { ChooseType(5); },
                     [] { return RunaroundPaneState().settings.type == kOutlineNonWhiteAreas; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"the traced runaround", nullptr, [&] {
                         EXPECT_NE(RunaroundPaneState().settings.path, kNoHandle);
                         EXPECT_EQ(box->runaroundType, runaroundBefore) << "the item waits for OK or Apply";
                         KeepScreen("runaround_non_white.png");
                         return true;
                     }});
    steps.push_back({"Alt+A: Apply", [this] { Key(XK_a, {XK_Alt_L}); }, [&] {
                         return box->runaroundType == kOutlineNonWhiteAreas;
                     }});
    steps.push_back({"applied", nullptr, [&] {
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         KeepScreen("runaround_applied.png");
                         return true;
                     }});
    steps.push_back({"Cancel after Apply", [] {
                         if (const sys::WindowHandle d = ActiveDialog())
                             sys::PostWindowMessage(d, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
                     }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the item as it was", nullptr, [&] {
                         EXPECT_EQ(box->runaroundType, runaroundBefore);
                         KeepScreen("runaround_cancelled.png");
                         return true;
                     }});
    steps.push_back({"Control+T once more", [this] { Key(XK_t, {XK_Control_L}); }, [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"Control+Tab to the Clipping page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Clipping page", nullptr, [&] {
                         KeepScreen("clipping_page.png");
                         return true;
                     }});
    steps.push_back({"Non-White Areas", [] { ChooseType(3); },
                     [] { return ClippingPaneState().settings.type == kOutlineNonWhiteAreas; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"the traced clipping", nullptr, [&] {
                         EXPECT_NE(ClippingPaneState().settings.path, kNoHandle);
                         KeepScreen("clipping_non_white.png");
                         return true;
                     }});
    // Crop To Box is clicked with the mouse.
    steps.push_back({"click Crop To Box", [this] {
                         const sys::WindowHandle dialog = ActiveDialog();
                         PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
                         std::int32_t index = -1;
                         std::uint32_t page = 0;
                         GetCurrentTabPage(5, &index, &page);
                         PopCurrentWindow();
                         PushCurrentWindow(page);
                         sys::WindowHandle button = 0;
                         GetControlWindow(7, &button);
                         PopCurrentWindow();
                         const sys::Rect r = sys::GetWindowRect(button);
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     }, [] {
                         return (ClippingPaneState().settings.flags & kOutlineCropped) != 0;
                     }});
    steps.push_back({"cropped", nullptr, [&] {
                         KeepScreen("clipping_cropped.png");
                         return true;
                     }});
    steps.push_back({"click OK", [this] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), sys::kIdOk));
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the clipping", nullptr, [&] {
                         EXPECT_EQ(GetClippingSettings(box).type, kOutlineNonWhiteAreas);
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(UndoState.recorded, kUndoItemChange);
                         KeepScreen("clipped.png");
                         return true;
                     }});
    Play(std::move(steps));
}

// The control of the page the Modify dialog shows.
sys::WindowHandle PageControl(std::int32_t control) {
    const sys::WindowHandle dialog = ActiveDialog();
    if (!dialog) return 0;
    PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
    std::int32_t index = -1;
    std::uint32_t page = 0;
    GetCurrentTabPage(5, &index, &page);
    PopCurrentWindow();
    if (!page) return 0;
    PushCurrentWindow(page);
    sys::WindowHandle window = 0;
    GetControlWindow(control, &window);
    PopCurrentWindow();
    return window;
}

// What the Clipping page showed while its picture was traced.
struct WhileScanned {
    XtestOutlinePanes* test = nullptr;
    bool scanned = false;
    bool barShown = false;
};
WhileScanned gWhileScanned;

TEST_F(XtestOutlinePanes, ATurnedPictureAndItsTraceInThePreviews) {
    ItemRecord* box = nullptr;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    gWhileScanned = {this, false, false};
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a picture box with its picture turned, current", [&] {
                         box = AddPictureBox(true);
                         ASSERT_NE(box->content, kNoHandle);
                         auto* picture = static_cast<PictureBoxRecord*>(box);
                         SetPictureField(picture, picture_fields::kAngle, Pt(30));
                         SetPictureField(picture, picture_fields::kOffsetH, Pt(40));
                         SetPictureField(picture, picture_fields::kOffsetV, Pt(50));
                         // Pixels darker than mid grey are the picture's non-white ones.
                         OutlineSettings clipping = GetClippingSettings(box);
                         clipping.threshold = kFixedOne / 2;
                         SetClippingSettings(box, clipping);
                         InvalidateItemCaches(box, kChangeAll);
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                     }, after(5)});
    steps.push_back({"Control+T: Item > Runaround", [this] { Key(XK_t, {XK_Control_L}); },
                     [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the turned picture in the Runaround preview", nullptr, [&] {
                         KeepScreen("turned_runaround.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab to the Clipping page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"the turned picture in the Clipping preview", nullptr, [&] {
                         KeepScreen("turned_clipping.png");
                         EXPECT_FALSE(sys::IsWindowVisible(PageControl(13))) << "no progress bar before a trace";
                         return true;
                     }});
    steps.push_back({"Non-White Areas, watched while it traces", [] {
                         SetScanShownProc([] {
                             RefreshOutlinePreview(1);
                             // Told again once the mask is gone.
                             if (!GetScanMask(true)) return;
                             gWhileScanned.scanned = true;
                             gWhileScanned.barShown = sys::IsWindowVisible(PageControl(13));
                             gWhileScanned.test->KeepScreenWhileBusy("turned_clipping_scanning.png");
                         });
                         ChooseType(3);
                     }, [] { return ClippingPaneState().settings.type == kOutlineNonWhiteAreas; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"the traced clipping of the turned picture", nullptr, [&] {
                         SetScanShownProc([] { RefreshOutlinePreview(1); });
                         EXPECT_TRUE(gWhileScanned.scanned);
                         EXPECT_TRUE(gWhileScanned.barShown) << "the pane's bar shows during the trace";
                         EXPECT_FALSE(sys::IsWindowVisible(PageControl(13))) << "and goes after it";
                         EXPECT_NE(ClippingPaneState().settings.path, kNoHandle);
                         KeepScreen("turned_clipping_traced.png");
                         return true;
                     }});
    steps.push_back({"Cancel", [] {
                         if (const sys::WindowHandle d = ActiveDialog())
                             sys::PostWindowMessage(d, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
                     }, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
}

}  // namespace

// The fields page's values and the pane's check boxes are reached by
// their Alt keys: Noise, Threshold and Outset on the tolerance page, Outside
// Edges Only and Invert on the pane.
TEST_F(XtestOutlinePanes, TheTolerancePageAndThePaneByTheirAltKeys) {
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    const OutlinePaneState& pane = RunaroundPaneState();
    std::uint8_t innerEdges = 0xFF, invert = 0xFF;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a picture box, current", [&] {
                         ItemRecord* box = AddPictureBox();
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                     }, after(5)});
    steps.push_back({"Control+T: Item > Runaround", [this] { Key(XK_t, {XK_Control_L}); },
                     [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"Non-White Areas", [] { ChooseType(5); },
                     [&] { return pane.settings.type == kOutlineNonWhiteAreas && pane.settings.path; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"Alt+N, 5, Tab: Noise", [this] {
                         Key(XK_n, {XK_Alt_L});
                         Type("5");
                         Key(XK_Tab);
                     }, [&] { return pane.settings.noise == Pt(5); }});
    steps.push_back({"Alt+H, 70, Tab: Threshold", [this] {
                         Key(XK_h, {XK_Alt_L});
                         Type("70");
                         Key(XK_Tab);
                     }, [&] { return pane.settings.threshold == Pt(0.7); }});
    steps.push_back({"Alt+T, 2, Tab: Outset", [this] {
                         Key(XK_t, {XK_Alt_L});
                         Type("2");
                         Key(XK_Tab);
                     }, [&] { return pane.settings.outset == Pt(2); }});
    steps.push_back({"Alt+O: Outside Edges Only", [&] {
                         innerEdges = pane.settings.innerEdges;
                         Key(XK_o, {XK_Alt_L});
                     }, [&] { return pane.settings.innerEdges != innerEdges; }});
    steps.push_back({"Alt+I: Invert", [&] {
                         invert = pane.settings.invert;
                         Key(XK_i, {XK_Alt_L});
                     }, [&] { return pane.settings.invert != invert; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the values", nullptr, [&] {
                         KeepScreen("runaround_by_keys.png");
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
}

namespace {

// The colours inside a preview's sunken edge as the screen shows them.
struct PreviewColours {
    int outline = 0, shapeBlue = 0, sampleGrey = 0, black = 0;
};

}  // namespace

// The previews keep their colours when they are painted again from the
// images kept of them: the runaround's magenta outline, light grey sample
// text and blue box, the clipping's green outline, the black picture.
TEST_F(XtestOutlinePanes, ThePreviewsKeepTheirColoursWhenPaintedAgain) {
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    auto look = [this](std::uint32_t outline, const std::string& screen) {
        const sys::Rect r = sys::GetWindowRect(PageControl(1));
        const ScreenPixels s = Look();
        Keep(s, screen, sys::Rect{r.left - 20, r.top - 20, r.right + 20, r.bottom + 20});
        PreviewColours c;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                const std::uint32_t p = s.At(x, y);
                c.outline += p == outline;
                c.shapeBlue += p == 0x0000FF;
                c.sampleGrey += p == 0xC0C0C0;
                c.black += p == 0x000000;
            }
        return c;
    };
    // Painted once afresh, when the kept image is taken, then from it.
    auto paintFromTheKeptImage = [] {
        RefreshOutlinePreview(1);
        RefreshOutlinePreview(1);
    };
    auto cancel = [] {
        if (const sys::WindowHandle d = ActiveDialog())
            sys::PostWindowMessage(d, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a picture box, current", [&] {
                         SetCurrentItem(AddPictureBox());
                         CurrentTool = kToolItem;
                     }, after(5)});
    steps.push_back({"Control+T: Item > Runaround", [this] { Key(XK_t, {XK_Control_L}); },
                     [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"Control+Tab to the Clipping page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"Non-White Areas", [] { ChooseType(3); },
                     [] { return ClippingPaneState().settings.path != kNoHandle; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"the Clipping preview painted again", paintFromTheKeptImage, [&] {
                         const PreviewColours c = look(0x009900, "clipping_repainted.png");
                         EXPECT_GT(c.outline, 50) << "the green clipping outline";
                         EXPECT_GT(c.shapeBlue, 50) << "the blue box";
                         EXPECT_EQ(c.sampleGrey, 0) << "no sample text";
                         EXPECT_GT(c.black, 1000) << "the black disc";
                         return true;
                     }});
    steps.push_back({"Cancel", cancel, [] { return ActiveDialog() == 0; }});
    steps.push_back({"Control+T again", [this] { Key(XK_t, {XK_Control_L}); }, [&] { return ActiveDialog() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"Non-White Areas", [] { ChooseType(5); },
                     [] { return RunaroundPaneState().settings.path != kNoHandle; }});
    steps.push_back({"a moment for the trace", nullptr, after(20)});
    steps.push_back({"the Runaround preview painted again", paintFromTheKeptImage, [&] {
                         const PreviewColours c = look(0xFF00FF, "runaround_repainted.png");
                         EXPECT_GT(c.outline, 50) << "the magenta runaround outline";
                         EXPECT_GT(c.shapeBlue, 50) << "the blue box";
                         EXPECT_GT(c.sampleGrey, 1000) << "light grey sample text";
                         EXPECT_GT(c.black, 1000) << "the black disc";
                         return true;
                     }});
    steps.push_back({"Cancel", cancel, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
}

}  // namespace e2e
