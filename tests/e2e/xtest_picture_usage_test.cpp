// A person relinks a missing picture in the real program on an X server of
// its own (Xvfb) with the SDL backend: two boxes show one file, which has
// moved to another folder. Shift+F2 opens Usage on its Pictures page, a
// click picks the missing row, Update asks for the file, the folder and the
// name are given in the Open dialog, and both rows turn "OK". The screens
// are kept (test output folder e2e_picture_usage). The Open dialog shows
// Get Picture's description and preview of the file clicked, and More
// Information then describes the relinked file. Skipped where Xvfb or
// ImageMagick is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"
#include "shell/palette_shortcuts.h"
#include "system/dialogs/file_dialog.h"
#include "typography/usage_dialog.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "xtest_session.h"

namespace e2e {
namespace {

sys::Point Centre(const sys::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::uint32_t UsageWindow() { return GetShortcutWindowId(kShortcutUsageDialog); }
sys::WindowHandle UsageSystemWindow() { return GetFrameworkSystemWindow(UsageWindow()); }

std::uint32_t PicturesPage() {
    std::uint32_t page = 0;
    std::int32_t index = -1;
    if (PushCurrentWindow(UsageWindow()) != kFrameworkOk) return 0;
    GetCurrentTabPage(kUsageTabs, &index, &page);
    PopCurrentWindow();
    return page;
}

std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    if (PushCurrentWindow(PicturesPage()) != kFrameworkOk) return out;
    std::int32_t count = 0;
    GetListRowCount(kPictureUsageList, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        char text[kListCellTextSize] = {};
        GetListCellText(kPictureUsageList, i, 4, text);
        out.emplace_back(text);
    }
    PopCurrentWindow();
    return out;
}

// A text of the picture page below the Open dialog.
std::string PageText(sys::WindowHandle dialog, std::uint32_t item) {
    for (sys::WindowHandle child : sys::GetChildWindows(dialog))
        if (const sys::WindowHandle control = sys::GetDialogItem(child, item)) return sys::GetWindowText(control);
    return {};
}

bool AnySelected() {
    if (PushCurrentWindow(PicturesPage()) != kFrameworkOk) return false;
    std::int32_t row = -1;
    GetNextSelectedRow(kPictureUsageList, -1, &row);
    PopCurrentWindow();
    return row >= 0;
}

class XtestPictureUsage : public XtestProgramTest {
protected:
    XtestPictureUsage() : XtestProgramTest("e2e_picture_usage") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
        folder = root / "pictures";
        moved = root / "moved";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(moved);
        ASSERT_EQ(std::system(("convert -size 40x30 xc:blue BMP3:'" + (folder / "one.bmp").string() + "'").c_str()), 0);
        InstallPicturesUsagePage();
    }
    PictureBoxRecord* AddPicture(int top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + IntToFixed(top), page.left + IntToFixed(72), page.top + IntToFixed(top + 90),
                              page.left + IntToFixed(200)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        PictureBoxRecord* box = AsPictureBox(item);
        SetCurrentItem(box);
        EXPECT_EQ(GetPictureCommand((folder / "one.bmp").c_str()), 0);
        return box;
    }
    std::filesystem::path folder, moved;
    PictureBoxRecord *first = nullptr, *second = nullptr;
};

TEST_F(XtestPictureUsage, UpdateRelinksAMissingPictureFoundInAnotherFolder) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    sys::WindowHandle open = 0;
    steps.push_back({"two boxes of one file, the file moved away",
                     [&] {
                         first = AddPicture(72);
                         second = AddPicture(200);
                         SetCurrentItem(nullptr);
                         std::filesystem::rename(folder / "one.bmp", moved / "one.bmp");
                     },
                     [&] { return GetPictureLinkStatus(first, false) == kLinkMissing; }});
    steps.push_back({"Shift+F2 opens Usage on its Pictures page", [&] { Key(XK_F2, {XK_Shift_L}); },
                     [] { return UsageWindow() != 0 && PicturesPage() != 0 && Statuses().size() == 2; }});
    steps.push_back({"a click on the first row",
                     [&] {
                         PushCurrentWindow(PicturesPage());
                         sys::Rect row{};
                         GetListRowRect(kPictureUsageList, 0, &row);
                         PopCurrentWindow();
                         const sys::WindowHandle list =
                             sys::GetDialogItem(GetFrameworkSystemWindow(PicturesPage()), kPictureUsageList);
                         const sys::Point origin = sys::ClientToScreen(list, {0, 0});
                         Click({origin.x + (row.left + row.right) / 2, origin.y + (row.top + row.bottom) / 2});
                     },
                     [] { return AnySelected(); }});
    steps.push_back({"the screen with the missing pictures", [&] { KeepScreen("missing.png"); }, nullptr});
    steps.push_back({"a click on Update...",
                     [&] { Click(Centre(sys::GetWindowRect(sys::GetDialogItem(UsageSystemWindow(), kUsageActionButton)))); },
                     [&] {
                         open = sys::GetActiveWindow();
                         return IsActiveDialogTitled("Find \"one.bmp\"");
                     }});
    steps.push_back({"into the folder the file moved to",
                     [&] {
                         sys::SetDialogItemText(open, sys::kFileNameEditId, moved.string());
                         Key(XK_Return);
                     },
                     [&] { return sys::GetWindowText(sys::GetDialogItem(open, sys::kFileNameEditId)).empty(); }});
    steps.push_back({"the file clicked in the list",
                     [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(open, sys::kFileListId));
                         Click({r.left + 30, r.top + 8});
                     },
                     [&] { return PageText(open, 1092) == "one.bmp"; }});
    steps.push_back({"Get Picture's fields and preview describe it", nullptr, [&] {
                         EXPECT_EQ(PageText(open, 1093), "Windows DIB");
                         EXPECT_FALSE(PageText(open, 1096).empty());
                         KeepScreen("find_preview.png");
                         return true;
                     }});
    steps.push_back({"the file's name typed, Return",
                     [&] {
                         sys::SetFocusWindow(sys::GetDialogItem(open, sys::kFileNameEditId));
                         sys::SetDialogItemText(open, sys::kFileNameEditId, "");
                         Type("one.bmp\r");
                     },
                     [] {
                         const std::vector<std::string> s = Statuses();
                         return s.size() == 2 && s[0] == "OK" && s[1] == "OK";
                     }});
    steps.push_back({"look", nullptr, [&] {
                         KeepScreen("relinked.png");
                         for (PictureBoxRecord* box : {first, second}) {
                             EXPECT_EQ(GetPictureFileRecordPath(box->pictureRecord), (moved / "one.bmp").string());
                             EXPECT_EQ(GetPictureLinkStatus(box, false), kLinkOk);
                         }
                         return true;
                     }});
    steps.push_back({"a click on More Information",
                     [&] {
                         Click(Centre(sys::GetWindowRect(sys::GetDialogItem(UsageSystemWindow(), kUsageMoreInformation))));
                     },
                     [&] {
                         const std::string text =
                             sys::GetWindowText(sys::GetDialogItem(UsageSystemWindow(), kUsageInformation));
                         return text.find("Dimensions: ") != std::string::npos;
                     }});
    steps.push_back({"the information on the relinked file", nullptr, [&] {
                         const std::string text =
                             sys::GetWindowText(sys::GetDialogItem(UsageSystemWindow(), kUsageInformation));
                         EXPECT_NE(text.find("Full Path: " + (moved / "one.bmp").string()), std::string::npos) << text;
                         EXPECT_NE(text.find("Color Depth: True Color"), std::string::npos) << text;
                         KeepScreen("information.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
