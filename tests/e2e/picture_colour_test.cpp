// A picture's colour and shade as the user sets them from the Style menu,
// seen on screen in the real program: a grey TIFF and a line-art TIFF placed
// with Get Picture take Red, then a shade of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_list.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/get_picture.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "shell/frame_window.h"
#include "shell/menu_adjustment.h"
#include "shell/style_commands.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

bool HaveImageMagick() { return std::system("command -v convert >/dev/null") == 0; }

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "picture_colour";
    fs::create_directories(folder);
    return (folder / name).string();
}

class PictureColourTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "pictures";
        fs::create_directories(folder);
    }
    bool Make(const std::string& command) {
        return std::system(("cd '" + folder.string() + "' && " + command + " 2>/dev/null").c_str()) == 0;
    }
    void AddPictureBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        box = AsPictureBox(item);
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(216),
                             page.left + IntToFixed(288)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->clippingType = 1;
        box->runaroundType = 1;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
    }
    void GetPictureSteps(std::vector<std::function<void()>>& steps, const std::string& name) {
        steps.push_back([] {
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandGetPicture, 0);
        });
        steps.push_back([this, name] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            ASSERT_TRUE(sys::IsDialogWindow(dialog));
            sys::SetDialogItemText(dialog, sys::kFileNameEditId, (folder / name).string());
            sys::InjectKeyStroke(sys::kKeyReturn);
        });
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    // The centre of the picture's left half (black or dark there) in the
    // document window's client pixels.
    sys::DrawPoint DarkPoint() {
        ShortRect rect;
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        ComputePictureScreenRect(box, &rect, CurrentDocument->settings.viewScale);
        sys::DrawPoint p[1] = {{rect.left + (rect.right - rect.left) / 4, (rect.top + rect.bottom) / 2}};
        sys::LogicalToDevice(CurrentPort()->dc, p, 1);
        ResetViewOrigin();
        return p[0];
    }
    // Style > Color > Red, then Style > Shade > 50 %, as the menus give them.
    static void ChooseRed() {
        RebuildDocumentMenus();
        AdjustMenus(0);
        for (std::int32_t k = 0; k < ColorMenuEntryCount(); ++k)
            if (ColorMenuIdAt(k) == kColorRed) DispatchMenuCommand(static_cast<std::uint16_t>(kCommandFirstColor + k));
    }
    fs::path folder;
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureColourTest, GreyAndLineArtPicturesTakeTheColourAndShadeChosenInTheStyleMenu) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    // Left half black, right half white: 8-bit grey and one-bit line art.
    const std::string halves = "convert -size 80x40 xc:black -size 80x40 xc:white +append -density 72 -units PixelsPerInch";
    ASSERT_TRUE(Make(halves + " -colorspace Gray -depth 8 -compress None grey.tif"));
    ASSERT_TRUE(Make(halves + " -monochrome -compress None lineart.tif"));
    for (const char* file : {"grey.tif", "lineart.tif"}) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([this] { AddPictureBox(); });
        GetPictureSteps(steps, file);
        steps.push_back([this, file] {
            ASSERT_NE(box->content, kNoHandle) << file;
            const sys::WindowHandle window = GetActiveDocumentWindow();
            Redraw();
            const sys::DrawPoint p = DarkPoint();
            EXPECT_EQ(Pixel(window, p.x, p.y) & 0xFFFFFF, 0u) << file << ": black as placed";
            ChooseRed();
            ASSERT_EQ(GetPictureColor(box), kColorRed) << file;
            Redraw();
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(std::string(file) + "_red.png")));
            EXPECT_EQ(Pixel(window, p.x, p.y) & 0xFFFFFF, 0xFF0000u) << file << ": the black shows red";
            DispatchMenuCommand(kCommandFirstShade + 5);
            Redraw();
            const std::uint32_t half = Pixel(window, p.x, p.y) & 0xFFFFFF;
            EXPECT_EQ(half >> 16, 0xFFu) << file << ": red at 50 %";
            EXPECT_NEAR(int((half >> 8) & 0xFF), 0x80, 2) << file;
            EXPECT_NEAR(int(half & 0xFF), 0x80, 2) << file;
            CurrentDocument->changeFlags = 0;
        });
        RunScript(std::move(steps));
    }
}

}  // namespace
}  // namespace e2e
