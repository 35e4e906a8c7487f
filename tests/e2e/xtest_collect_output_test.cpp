// A person collects a saved document for output in the real program on an
// X server of its own (Xvfb) with the SDL backend, through XTEST: File >
// Collect for Output by the keys, Report Only ticked and cleared with its
// key, a folder made with New Folder and a typed name, then the collect,
// whose progress window's Cancel is clicked while the first of two pictures
// named a.tif is copied: the report, the document and that picture are in
// the folder; the other, which got a name of its own, is not, and its link
// is its own again. The screens are kept (test output folder
// e2e_collect_output). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/document_saving.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "platform/file_manager.h"
#include "platform/four_char_code.h"
#include "print/collect_output.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Step = XtestStep;

// A control of the page the program adds to the system's dialog.
sys::WindowHandle PageItem(std::uint32_t id) {
    for (const sys::WindowHandle child : sys::GetChildWindows(sys::GetActiveWindow()))
        if (const sys::WindowHandle item = sys::GetDialogItem(child, id)) return item;
    return 0;
}

PictureBoxRecord* PictureBox(const fs::path& file, std::int32_t top) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    if (!item) return nullptr;
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = FixedRect{top << 16, 100 << 16, (top + 100) << 16, 200 << 16};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, GetSpreadByIndex(1));
    PictureFileRecordHead head{};
    head.fileType = MakeFourCharCode("TIFF");
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t size = 0;
    GetFileDates(0, 0, file.c_str(), &created, &accessed, &modified, &size);
    head.modificationDate = modified;
    AsPictureBox(item)->pictureRecord = NewPictureFileRecord(head, file.c_str());
    return AsPictureBox(item);
}

class XtestCollectOutput : public XtestProgramTest {
public:
    // Clicks the progress window's Cancel and lets the click reach the
    // program's queue; the window is kept on screen first.
    void CancelProgress() {
        const sys::WindowHandle progress = sys::GetActiveWindow();
        if (!progress || sys::GetWindowText(progress) != "Collect for Output" || !sys::GetDialogItem(progress, 2)) {
            cancelMissed_ = true;
            return;
        }
        KeepScreen("progress.png");
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(progress, 2));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        usleep(200000);
    }

protected:
    XtestCollectOutput() : XtestProgramTest("e2e_collect_output") {}
    bool cancelMissed_ = false;
};

XtestCollectOutput* gTest = nullptr;
int gPicturesOffered = 0;

// Callback 116: while the first picture is copied the user clicks the
// progress window's Cancel.
std::uint32_t CancelAtFirstPicture(void*) {
    if (!gTest || ++gPicturesOffered != 1) return 0;
    gTest->CancelProgress();
    return 0;
}

TEST_F(XtestCollectOutput, ReportOnlyNewFolderAndCancelInTheProgressWindow) {
    gTest = this;
    gPicturesOffered = 0;
    fs::create_directories(root / "job" / "one");
    fs::create_directories(root / "job" / "two");
    fs::create_directories(root / "out");
    std::ofstream(root / "job" / "one" / "a.tif", std::ios::binary) << std::string("II*\0first", 9);
    std::ofstream(root / "job" / "two" / "a.tif", std::ios::binary) << std::string("II*\0second", 10);
    PictureBoxRecord* renamed = nullptr;
    std::string made;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"two pictures named a.tif, the document saved",
         [&] {
             // The box made last stands first in the spread's list: its file
             // keeps its name, the other's copy would get one of its own.
             renamed = PictureBox(root / "job" / "one" / "a.tif", 100);
             PictureBox(root / "job" / "two" / "a.tif", 300);
             ASSERT_EQ(SaveDocumentToPath((root / "job" / "story.zvd").string()), 0);
             test_callbacks::Subscribe(kCallbackCollectPicture, CancelAtFirstPicture);
         },
         [&] { return fs::exists(root / "job" / "story.zvd"); }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"L for Collect for Output", [this] { Key(XK_l); }, [] { return IsActiveDialogTitled("Collect for Output"); }},
        {"the save dialog", nullptr,
         [this] {
             const sys::WindowHandle dialog = sys::GetActiveWindow();
             EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kFileNameEditId), "story.vtg");
             EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kFileNameLabelId), "Report Name:");
             EXPECT_TRUE(sys::IsWindowVisible(PageItem(kCollectNewFolder)));
             EXPECT_FALSE(CollectState() & kCollectReportOnly);
             KeepScreen("save_dialog.png");
             return true;
         }},
        {"Alt+R ticks Report Only", [this] { Key(XK_r, {XK_Alt_L}); },
         [] { return (CollectState() & kCollectReportOnly) != 0; }},
        {"ticked", nullptr,
         [this] {
             EXPECT_EQ(sys::IsDialogButtonChecked(sys::GetParentWindow(PageItem(kCollectReportOnlyBox)),
                                                  kCollectReportOnlyBox),
                       sys::kCheckChecked);
             KeepScreen("report_only.png");
             return true;
         }},
        {"Alt+R clears it", [this] { Key(XK_r, {XK_Alt_L}); }, [] { return (CollectState() & kCollectReportOnly) == 0; }},
        {"Alt+E for New Folder", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("New Directory"); }},
        {"a name typed",
         [this, &made] {
             char folder[1024] = {};
             sys::SendWindowMessage(sys::GetParentWindow(sys::GetActiveWindow()), sys::kFileDialogGetFolderPath,
                                    sizeof folder, reinterpret_cast<sys::LParam>(folder));
             made = (fs::path(folder[0] ? folder : ".") / ("made" + std::to_string(::getpid()))).string();
             Type("made" + std::to_string(::getpid()));
         },
         [] { return !sys::GetDialogItemText(sys::GetActiveWindow(), kNewDirectoryName).empty(); }},
        {"named", nullptr,
         [this] {
             KeepScreen("new_directory.png");
             return true;
         }},
        {"Return creates it", [this] { Key(XK_Return); },
         [&] { return IsActiveDialogTitled("Collect for Output") && fs::is_directory(made); }},
        {"the report's place given, Return collects",
         [this, &made] {
             fs::remove(made);
             const sys::WindowHandle dialog = sys::GetActiveWindow();
             sys::SetDialogItemText(dialog, sys::kFileNameEditId, (root / "out" / "story.vtg").string());
             sys::SetFocusWindow(sys::GetDialogItem(dialog, sys::kFileNameEditId));
             Key(XK_Return);
         },
         [this] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && fs::exists(root / "out" / "story.vtg"); }},
        {"the renamed picture's link its own again", nullptr,
         [&] {
             EXPECT_EQ(GetPictureFileRecordPath(renamed->pictureRecord), (root / "job" / "one" / "a.tif").string());
             KeepScreen("collected.png");
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    gTest = nullptr;
    EXPECT_GE(gPicturesOffered, 1);
    EXPECT_FALSE(cancelMissed_) << "the progress window was not up while a picture was copied";
    EXPECT_TRUE(fs::exists(root / "out" / "story.zvd")) << "the document copied before the cancel";
    std::ifstream in(root / "out" / "a.tif", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("II*\0second", 10)) << "the picture being copied is whole";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "out")) ++files;
    EXPECT_EQ(files, 3u) << "report, document, one picture: the renamed one was not copied after the cancel";
    EXPECT_EQ(gPicturesOffered, 1) << "no picture is offered after the cancel";
}

}  // namespace

}  // namespace e2e
