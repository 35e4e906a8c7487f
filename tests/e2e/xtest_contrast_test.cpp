// A person edits a picture's contrast in the real program on an X server of
// its own (Xvfb) with the SDL backend: Style > Contrast... (Control+Shift+C)
// over a grey and over an RGB picture, each tool of the dialog dragged in
// the curve graph through XTEST, Control+Apply turning continuous apply on,
// and OK keeping the curves with the picture. The screens are kept (test
// output folder e2e_contrast). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/contrast_curves.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "shell/menu_adjustment.h"
#include "xtest_session.h"

namespace e2e {
namespace {


// An 8-bit grey ramp from left to right.
std::vector<std::uint8_t> GreyDib(int width, int height) {
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + 1024 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int i = 0; i < 256; ++i) dib[40 + i * 4] = dib[41 + i * 4] = dib[42 + i * 4] = std::uint8_t(i);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dib[40 + 1024 + std::size_t(y * rowBytes + x)] = std::uint8_t(x * 255 / (width - 1));
    return dib;
}

// A 24-bit picture: red rising to the right, blue rising downwards.
std::vector<std::uint8_t> ColourDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.data() + 40 + y * rowBytes + x * 3;
            p[0] = std::uint8_t(y * 255 / (height - 1));  // blue
            p[1] = 0x60;
            p[2] = std::uint8_t(x * 255 / (width - 1));   // red
        }
    return dib;
}

class XtestContrast : public XtestProgramTest {
protected:
    XtestContrast() : XtestProgramTest("e2e_contrast") {}

    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

    PictureBoxRecord* AddPicture(const std::vector<std::uint8_t>& dib, int width, int height) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(60), page.left + Pt(60), page.top + Pt(60 + height), page.left + Pt(60 + width)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundShade = std::uint32_t(kFixedOne);
        RelinkItemAfter(item, GetSpreadByIndex(1));
        PictureBoxRecord* picture = AsPictureBox(item);
        picture->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        picture->pictureRecord = NewPictureFileRecord(head, "/nowhere/contrast.bmp");
        ResetPictureFieldsForImport(picture);
        RefreshPictureColorClass(picture);
        CurrentTool = kToolContent;
        SetCurrentItem(picture);
        RunMenuAdjustment(1);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
        return picture;
    }
    static sys::WindowHandle Dialog() {
        // The contrast dialog is the one holding the curve graph (item 5).
        const sys::WindowHandle active = sys::GetActiveWindow();
        const sys::WindowHandle graph = active ? sys::GetDialogItem(active, 5) : 0;
        return graph && sys::GetWindowClassName(graph) == "graycontrast" ? active : 0;
    }
    static sys::Rect ItemRect(std::uint32_t id) { return sys::GetWindowRect(sys::GetDialogItem(Dialog(), id)); }
    static sys::Point Middle(std::uint32_t id) {
        const sys::Rect r = ItemRect(id);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The screen point of a curve point in the graph.
    static sys::Point GraphPoint(int input, int output) {
        const sys::Rect r = ItemRect(5);
        const int plot = r.Width() - 9;
        return {r.left + 9 + input * plot / 255, r.top + plot - output * plot / 255};
    }
    // Presses a tool and drags it in the graph; the step holds once the
    // curves have changed and the drag is over.
    XtestStep ToolDrag(const char* what, std::uint32_t tool, std::vector<sys::Point (*)()> points) {
        return {what,
                [this, tool, points] {
                    Click(Middle(tool));
                    beforeCurves.assign(&GetContrastSession().curves[0][0], &GetContrastSession().curves[0][0] + 1024);
                    std::vector<sys::Point> via;
                    for (std::size_t i = 1; i < points.size(); ++i) via.push_back(points[i]());
                    Move(points[0]());
                    usleep(20000);
                    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                    XSync(x_, False);
                    for (sys::Point p : via) {
                        usleep(20000);
                        Move(p);
                    }
                    usleep(20000);
                    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
                    XSync(x_, False);
                },
                [this, tool] {
                    const ContrastSession& s = GetContrastSession();
                    return GetContrastDialogSettings().tool == std::int16_t(tool - 100) && !s.dragging &&
                           std::memcmp(beforeCurves.data(), &s.curves[0][0], 1024) != 0;
                }};
    }

    PictureBoxRecord* box = nullptr;
    std::vector<std::uint8_t> beforeCurves;
};

TEST_F(XtestContrast, EveryToolEditsAGreyPictureAndOkKeepsTheCurve) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a grey ramp picture, the Content tool on it", [&] { box = AddPicture(GreyDib(200, 120), 200, 120); },
                     [&] { return box && box->pictureContentType == 2; }});
    steps.push_back({"Control+Shift+C", [&] { Key(XK_c, {XK_Control_L, XK_Shift_L}); },
                     [] { return Dialog() != 0 && GetContrastSession().box != nullptr; }});
    steps.push_back({"the grey dialog: one channel, the model disabled", nullptr, [&] {
                         KeepScreen("grey_opened.png");
                         EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), 9)));
                         EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Dialog(), 15)));
                         return true;
                     }});
    steps.push_back(ToolDrag("the hand tool drags the curve up", 100,
                             {[] { return GraphPoint(128, 128); }, [] { return GraphPoint(128, 160); },
                              [] { return GraphPoint(128, 178); }}));
    steps.push_back({"the whole curve moved up by about 50 levels", nullptr, [&] {
                         const ContrastSession& s = GetContrastSession();
                         EXPECT_NEAR(s.curves[0][0], 50, 3);
                         EXPECT_TRUE(s.dirty) << "not applied yet";
                         EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], 0);
                         return true;
                     }});
    steps.push_back({"Control+Apply: continuous apply", [&] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Control_L), True, CurrentTime);
                         XSync(x_, False);
                         Click(Middle(3));
                         usleep(30000);
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Control_L), False, CurrentTime);
                         XSync(x_, False);
                     },
                     [&] {
                         return GetContrastDialogSettings().continuous &&
                                box->pictureSettings[picture_fields::kContrastKind] == kContrastCustom;
                     }});
    steps.push_back(ToolDrag("the pencil draws a stroke", 101,
                             {[] { return GraphPoint(20, 200); }, [] { return GraphPoint(60, 220); },
                              [] { return GraphPoint(100, 240); }}));
    steps.push_back(ToolDrag("the line tool draws a falling line", 102,
                             {[] { return GraphPoint(0, 255); }, [] { return GraphPoint(254, 0); }}));
    steps.push_back({"applied at once: the picture is a negative ramp now", nullptr, [&] {
                         const ContrastSession& s = GetContrastSession();
                         EXPECT_FALSE(s.dirty);
                         EXPECT_GT(s.curves[0][0], 240);
                         EXPECT_LT(s.curves[0][250], 15);
                         KeepScreen("grey_line_applied.png");
                         return true;
                     }});
    steps.push_back(ToolDrag("a posterizer step dragged up", 103,
                             {[] { return GraphPoint(114, GetContrastSession().curves[0][114]); },
                              [] { return GraphPoint(114, 250); }}));
    steps.push_back(ToolDrag("a spike control point dragged down", 104,
                             {[] { return GraphPoint(178, GetContrastSession().curves[0][178]); },
                              [] { return GraphPoint(178, 10); }}));
    steps.push_back({"look at the edited curve", nullptr, [&] {
                         const ContrastSession& s = GetContrastSession();
                         EXPECT_GT(s.curves[0][110], 240) << "the posterized step";
                         EXPECT_LT(s.curves[0][178], 25) << "the spike";
                         KeepScreen("grey_all_tools.png");
                         return true;
                     }});
    steps.push_back({"Apply ends continuous apply", [&] { Click(Middle(3)); },
                     [] { return !GetContrastDialogSettings().continuous; }});
    steps.push_back({"OK", [&] { Click(Middle(1)); }, [] { return Dialog() == 0; }});
    steps.push_back({"the picture keeps its curve, the document is changed", nullptr, [&] {
                         EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], kContrastCustom);
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         KeepScreen("grey_after_ok.png");
                         return true;
                     }});
    Play(steps);
}

TEST_F(XtestContrast, AnRgbPictureTakesItsToolsByChannelAndModel) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"an RGB picture, the Content tool on it", [&] { box = AddPicture(ColourDib(200, 120), 200, 120); },
                     [&] { return box && box->pictureContentType > 2; }});
    steps.push_back({"Control+Shift+C", [&] { Key(XK_c, {XK_Control_L, XK_Shift_L}); },
                     [] { return Dialog() != 0 && GetContrastSession().box != nullptr; }});
    steps.push_back({"the colour dialog", nullptr, [&] {
                         EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), 9)));
                         KeepScreen("rgb_opened.png");
                         return true;
                     }});
    steps.push_back({"Alt+M, then Down to RGB", [&] {
                         Key(XK_m, {XK_Alt_L});
                         Key(XK_Down);
                     },
                     [] { return GetContrastSession().model == kContrastRgb; }});
    steps.push_back({"the channels are labelled Red, Green, Blue", nullptr, [&] {
                         EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(Dialog(), 12)), "Red");
                         EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(Dialog(), 14)), "Blue");
                         return true;
                     }});
    steps.push_back({"green and blue unticked: red alone", [&] {
                         Click(Middle(13));
                         Click(Middle(14));
                     },
                     [] {
                         const ContrastSession& s = GetContrastSession();
                         return s.selected[0] && !s.selected[1] && !s.selected[2];
                     }});
    steps.push_back(ToolDrag("the hand tool drags red down", 100,
                             {[] { return GraphPoint(128, 128); }, [] { return GraphPoint(128, 80); }}));
    steps.push_back(ToolDrag("the pencil on red", 101,
                             {[] { return GraphPoint(200, 40); }, [] { return GraphPoint(240, 60); }}));
    steps.push_back(ToolDrag("the line tool on red", 102,
                             {[] { return GraphPoint(0, 0); }, [] { return GraphPoint(254, 128); }}));
    steps.push_back(ToolDrag("a posterizer step on red", 103,
                             {[] { return GraphPoint(38, GetContrastSession().curves[0][38]); },
                              [] { return GraphPoint(38, 200); }}));
    steps.push_back(ToolDrag("a spike on red", 104,
                             {[] { return GraphPoint(228, GetContrastSession().curves[0][228]); },
                              [] { return GraphPoint(228, 250); }}));
    steps.push_back({"only red changed", nullptr, [&] {
                         const ContrastSession& s = GetContrastSession();
                         for (int c = 1; c < 3; ++c)
                             for (int i = 0; i < 256; ++i) EXPECT_EQ(s.curves[c][i], i) << c;
                         EXPECT_GT(s.curves[0][40], 150) << "the posterized step";
                         KeepScreen("rgb_red_edited.png");
                         return true;
                     }});
    steps.push_back({"Apply by the keyboard (Alt+A)", [&] { Key(XK_a, {XK_Alt_L}); },
                     [&] { return box->pictureSettings[picture_fields::kContrastKind] == kContrastCustom; }});
    steps.push_back({"look at the picture", nullptr, [&] {
                         KeepScreen("rgb_applied.png");
                         return true;
                     }});
    steps.push_back({"the Negative check box by the keyboard (Alt+N), then OK", [&] {
                         Key(XK_n, {XK_Alt_L});
                         Key(XK_Return);
                     },
                     [] { return Dialog() == 0; }});
    steps.push_back({"kept", nullptr, [&] {
                         EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], kContrastCustom);
                         EXPECT_EQ(box->pictureSettings[picture_fields::kContrastModel], kContrastRgb);
                         EXPECT_NE(box->pictureFlags & kPictureNegative, 0);
                         EXPECT_EQ(box->pictureFlags & 0x1E, 0x02) << "red alone selected";
                         KeepScreen("rgb_after_ok.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
