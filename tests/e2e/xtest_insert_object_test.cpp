// A person puts objects into a picture box in the real program on an X
// server of its own (Xvfb) with the SDL backend, through XTEST: a click
// makes the box current; Edit > Insert Object by the menu keys; Create
// from File and the file field by mouse, Link checked by Alt+L and
// unchecked by a click, OK clicked: the file is embedded and its picture
// shows. Then Create New by keys with the Package class: the package asks
// for its file in the Open dialog and the box shows that file. The
// package's verb in the Edit menu opens the Save dialog with the carried
// file's name. The screens are kept (test output folder
// e2e_insert_object). The Links dialog over a linked file: Manual by a
// click and Automatic by Alt+A, Update Now clicked, Change Source by Alt+C
// to another file, Break Link clicked, Close; then Paste Special of a
// bitmap on the clipboard, its entry chosen by the arrow keys and OK
// clicked. Files dropped through SDL go into the picture box under the
// pointer, not the current item; a text file over a picture box does
// nothing. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "pictures/ole/edit_links.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/control_messages.h"
#include "system/dialogs/edit_links_dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/dialogs/paste_special_dialog.h"
#include "system/dialogs/insert_object_dialog.h"
#include "xtest_session.h"

#include <SDL.h>

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

sys::Point Centre(const sys::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

sys::Point ItemCentre(std::uint32_t id) {
    return Centre(sys::GetWindowRect(sys::GetDialogItem(sys::GetActiveWindow(), id)));
}

// A 24-bit bitmap file of one colour.
void WriteBitmap(const std::filesystem::path& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> f(54 + static_cast<std::size_t>(row * h), 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, static_cast<std::uint32_t>(f.size()));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    put(22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    put(38, 2835);
    put(42, 2835);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &f[54 + static_cast<std::size_t>(y * row + x * 3)];
            p[0] = b, p[1] = g, p[2] = r;
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

bool Checked(std::uint32_t id) { return sys::IsDialogButtonChecked(sys::GetActiveWindow(), id) == sys::kCheckChecked; }
bool Enabled(std::uint32_t id) { return sys::IsWindowEnabled(sys::GetDialogItem(sys::GetActiveWindow(), id)); }

class XtestInsertObject : public XtestProgramTest {
protected:
    XtestInsertObject() : XtestProgramTest("e2e_insert_object") {}
    PictureBoxRecord* AddPictureBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(222),
                              page.left + IntToFixed(272)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return AsPictureBox(item);
    }
    // Edit > Insert Object by the menu keys.
    void InsertObjectByKeys(std::vector<XtestStep>& steps) {
        steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
        steps.push_back({"I for Insert Object", [this] { Key(XK_i); }, [] { return IsActiveDialogTitled("Insert Object"); }});
    }
};

TEST_F(XtestInsertObject, InsertObjectFromAFileByMouseAndANewPackageByKeys) {
    const std::filesystem::path folder = root / "objects";
    std::filesystem::create_directories(folder);
    WriteBitmap(folder / "red.bmp", 60, 40, 220, 20, 20);
    WriteBitmap(folder / "blue.bmp", 60, 40, 20, 20, 220);
    PictureBoxRecord* box = nullptr;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"an empty picture box clicked",
                     [&] {
                         box = AddPictureBox();
                         SetCurrentItem(nullptr);
                         CurrentTool = kToolContent;
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {(r.top + r.bottom) / 2, (r.left + r.right) / 2}));
                     },
                     [&] { return box && CurrentItem == box; }});
    InsertObjectByKeys(steps);
    steps.push_back({"Create New first, with the package listed", nullptr, [&] {
                         EXPECT_TRUE(Checked(sys::kInsertNewId));
                         EXPECT_TRUE(Enabled(sys::kInsertNewId)) << "a built-in class is there to make";
                         EXPECT_GE(sys::SendDialogItemMessage(sys::GetActiveWindow(), sys::kInsertClassListId, sys::kListGetCount), 1);
                         EXPECT_FALSE(Enabled(sys::kInsertFileId));
                         KeepScreen("insert_object_new.png");
                         return true;
                     }});
    steps.push_back({"Create from File clicked", [&] { Click(ItemCentre(sys::kInsertFromFileId)); },
                     [] { return Checked(sys::kInsertFromFileId) && Enabled(sys::kInsertFileId); }});
    steps.push_back({"the file field clicked and the name given",
                     [&] {
                         Click(ItemCentre(sys::kInsertFileId));
                         sys::SetDialogItemText(sys::GetActiveWindow(), sys::kInsertFileId, (folder / "red.bmp").string());
                     },
                     [] { return sys::GetFocusWindow() == sys::GetDialogItem(sys::GetActiveWindow(), sys::kInsertFileId); }});
    steps.push_back({"Alt+L checks Link", [this] { Key(XK_l, {XK_Alt_L}); }, [] { return Checked(sys::kInsertLinkId); }});
    steps.push_back({"a click unchecks it", [&] { Click(ItemCentre(sys::kInsertLinkId)); },
                     [] { return !Checked(sys::kInsertLinkId); }});
    steps.push_back({"the dialog before OK", nullptr, [&] {
                         KeepScreen("insert_object_file.png");
                         return true;
                     }});
    steps.push_back({"OK clicked", [&] { Click(ItemCentre(sys::kIdOk)); },
                     [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && OleRecordOf(box) && box->content; }});
    steps.push_back({"the embedded file shows", nullptr, [&] {
                         EXPECT_EQ(OleRecordOf(box)->kind, kOleEmbedded);
                         EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
                         sys::UpdateWindow(GetActiveDocumentWindow());
                         const ScreenPixels s = Look();
                         int red = 0;
                         const sys::Point corner = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
                         for (int d = 4; d < 30; ++d)
                             if (s.At(corner.x + d, corner.y + d) == 0xDC1414) ++red;
                         EXPECT_GT(red, 0) << "the red bitmap is in the box";
                         Keep(s, "embedded.png");
                         return true;
                     }});
    InsertObjectByKeys(steps);
    steps.push_back({"Alt+N, Tab to the list, Return on Package",
                     [this] {
                         Key(XK_n, {XK_Alt_L});
                         Key(XK_Tab);
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Open"); }});
    steps.push_back({"the package's file named, Return",
                     [&] {
                         KeepScreen("package_open.png");
                         sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, (folder / "blue.bmp").string());
                         Key(XK_Return);
                     },
                     [&] { return !sys::IsDialogWindow(sys::GetActiveWindow()) && OleRecordOf(box) && box->content; }});
    steps.push_back({"the package shows its file", nullptr, [&] {
                         EXPECT_EQ(OleObjectKindText(box), "Package");
                         sys::UpdateWindow(GetActiveDocumentWindow());
                         const ScreenPixels s = Look();
                         int blue = 0;
                         const sys::Point corner = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
                         for (int d = 4; d < 30; ++d)
                             if (s.At(corner.x + d, corner.y + d) == 0x1414DC) ++blue;
                         EXPECT_GT(blue, 0) << "the blue bitmap replaced the red one";
                         Keep(s, "package.png");
                         return true;
                     }});
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    // "&Object" shares its key with "C&olors": O moves to it, Return runs it.
    steps.push_back({"O to the package's verb", [this] { Key(XK_o); }, After(20)});
    steps.push_back({"Return runs it", [this] { Key(XK_Return); }, [] {
                         const sys::WindowHandle d = sys::GetActiveWindow();
                         return d && sys::IsDialogWindow(d) && sys::GetDialogItem(d, sys::kFileNameEditId) &&
                                sys::GetWindowText(sys::GetDialogItem(d, sys::kFileNameEditId)) == "blue.bmp";
                     }});
    steps.push_back({"the Save dialog proposes the carried file's name", nullptr, [&] {
                         KeepScreen("package_save_copy.png");
                         return true;
                     }});
    steps.push_back({"Escape cancels it", [this] { Key(XK_Escape); },
                     [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }});
    Play(steps);
}

std::uint32_t LinkOption(PictureBoxRecord* box) {
    std::uint32_t option = 0;
    GetLinkUpdateOptions(box, &option);
    return option;
}

int ListCount(std::uint32_t id) {
    return static_cast<int>(sys::SendDialogItemMessage(sys::GetActiveWindow(), id, sys::kListGetCount));
}
int ListSelection(std::uint32_t id) {
    return static_cast<int>(sys::SendDialogItemMessage(sys::GetActiveWindow(), id, sys::kListGetCurSel));
}

TEST_F(XtestInsertObject, TheLinksDialogAndPasteSpecialByMouseAndKeys) {
    const std::filesystem::path folder = root / "objects";
    std::filesystem::create_directories(folder);
    WriteBitmap(folder / "red.bmp", 60, 40, 220, 20, 20);
    WriteBitmap(folder / "green.bmp", 60, 40, 20, 200, 20);
    PictureBoxRecord* box = nullptr;
    auto shows = [&](std::uint32_t colour) {
        sys::UpdateWindow(GetActiveDocumentWindow());
        const ScreenPixels s = Look();
        int n = 0;
        const sys::Point corner = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
        for (int d = 4; d < 30; ++d)
            if (s.At(corner.x + d, corner.y + d) == colour) ++n;
        return n > 0;
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a picture box linked to a file",
                     [&] {
                         box = AddPictureBox();
                         ASSERT_NE(NewOleObjectRecord(box), kNoHandle);
                         InsertObjectRequest request;
                         request.flags = kInsertCreateFromFile | kInsertCheckLink;
                         std::snprintf(request.fileName, sizeof request.fileName, "%s", (folder / "red.bmp").c_str());
                         ASSERT_TRUE(InsertOleObject(box, request));
                         CurrentTool = kToolContent;
                         SetCurrentItem(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     [&] { return box && IsLinkedOleObject(box) && shows(0xDC1414); }});
    steps.push_back({"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"K for Links", [this] { Key(XK_k); }, [] { return IsActiveDialogTitled("Links"); }});
    steps.push_back({"the link listed and chosen, Automatic", nullptr, [&] {
                         EXPECT_EQ(ListCount(sys::kLinksListId), 1);
                         EXPECT_EQ(ListSelection(sys::kLinksListId), 0) << "the selected box's link is chosen";
                         EXPECT_TRUE(Checked(sys::kLinksAutomaticId));
                         EXPECT_TRUE(Enabled(sys::kLinksBreakId));
                         KeepScreen("links.png");
                         return true;
                     }});
    steps.push_back({"Manual clicked", [&] { Click(ItemCentre(sys::kLinksManualId)); },
                     [&] { return Checked(sys::kLinksManualId) && LinkOption(box) == sys::kUpdateOnCall; }});
    steps.push_back({"Alt+A for Automatic", [this] { Key(XK_a, {XK_Alt_L}); },
                     [&] { return Checked(sys::kLinksAutomaticId) && LinkOption(box) == sys::kUpdateAlways; }});
    steps.push_back({"Update Now clicked",
                     [&] {
                         CurrentDocument->changeFlags = 0;
                         Click(ItemCentre(sys::kLinksUpdateNowId));
                     },
                     [&] { return CurrentDocument->changeFlags != 0 && IsActiveDialogTitled("Links"); }});
    steps.push_back({"Alt+C for Change Source", [this] { Key(XK_c, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Change Source"); }});
    steps.push_back({"the source offered; another named, OK clicked",
                     [&] {
                         EXPECT_EQ(sys::GetDialogItemText(sys::GetActiveWindow(), sys::kChangeSourceNameId),
                                   (folder / "red.bmp").string());
                         KeepScreen("change_source.png");
                         sys::SetDialogItemText(sys::GetActiveWindow(), sys::kChangeSourceNameId, (folder / "green.bmp").string());
                         Click(ItemCentre(sys::kIdOk));
                     },
                     [] { return IsActiveDialogTitled("Links"); }});
    steps.push_back({"the new source listed", nullptr, [&] {
                         std::string name;
                         bool available = false;
                         GetLinkSource(box, &name, nullptr, &available);
                         EXPECT_EQ(name, (folder / "green.bmp").string());
                         EXPECT_TRUE(available);
                         KeepScreen("links_green.png");
                         return true;
                     }});
    steps.push_back({"Break Link clicked", [&] { Click(ItemCentre(sys::kLinksBreakId)); },
                     [&] { return ListCount(sys::kLinksListId) == 0 && !Enabled(sys::kLinksBreakId); }});
    steps.push_back({"Close clicked", [&] { Click(ItemCentre(sys::kIdOk)); },
                     [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }});
    steps.push_back({"the box keeps the green picture without its link", nullptr, [&] {
                         EXPECT_EQ(+box->embeddedObject, kNoHandle);
                         EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
                         EXPECT_TRUE(shows(0x14C814)) << "the last rendering stays";
                         KeepScreen("link_broken.png");
                         return true;
                     }});
    steps.push_back({"a bitmap on the clipboard; Alt+E",
                     [&] {
                         std::ifstream in(folder / "red.bmp", std::ios::binary);
                         std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
                         ASSERT_TRUE(sys::OpenClipboard(GetFrameWindow()));
                         sys::EmptyClipboard();
                         sys::SetClipboardData(8, file.data() + 14, file.size() - 14);
                         sys::CloseClipboard();
                         Key(XK_e, {XK_Alt_L});
                     },
                     [] { return sys::IsTrackingMenu(); }});
    // "Paste &Special" shares its key with "Li&sts": S moves to it, Return runs it.
    steps.push_back({"S to Paste Special", [this] { Key(XK_s); }, After(20)});
    steps.push_back({"Return runs it", [this] { Key(XK_Return); }, [] { return IsActiveDialogTitled("Paste Special"); }});
    steps.push_back({"the bitmap offered, Paste Link greyed", nullptr, [&] {
                         EXPECT_GE(ListCount(sys::kPasteListId), 1);
                         EXPECT_FALSE(Enabled(sys::kPasteLinkId)) << "a plain bitmap has no link source";
                         KeepScreen("paste_special.png");
                         return true;
                     }});
    steps.push_back({"the list clicked, Down and Up", [&] {
                         Click(ItemCentre(sys::kPasteListId));
                         Key(XK_Down);
                         Key(XK_Up);
                     },
                     [] { return ListSelection(sys::kPasteListId) == 0; }});
    steps.push_back({"OK clicked", [&] { Click(ItemCentre(sys::kIdOk)); },
                     [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }});
    steps.push_back({"the pasted bitmap shows", nullptr, [&] {
                         EXPECT_TRUE(shows(0xDC1414)) << "the red bitmap replaced the green one";
                         KeepScreen("pasted.png");
                         return true;
                     }});
    Play(steps);
}

// What SDL reports when a desktop file is let go over a window: the file,
// then the end of the drop, the pointer where the user let go.
void DropThroughSdl(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path.c_str());
    e.drop.windowID = 0;
    SDL_PushEvent(&e);
    SDL_Event done{};
    done.type = SDL_DROPCOMPLETE;
    SDL_PushEvent(&done);
}

TEST_F(XtestInsertObject, AFileDroppedGoesIntoThePictureBoxUnderThePointer) {
    const std::filesystem::path folder = root / "dropped";
    std::filesystem::create_directories(folder);
    WriteBitmap(folder / "red.bmp", 60, 40, 220, 20, 20);
    std::ofstream(folder / "notes.txt") << "some words\n";
    PictureBoxRecord* box = nullptr;
    PictureBoxRecord* current = nullptr;
    sys::Point over{};
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"two picture boxes, the second current; the pointer over the first",
                     [&] {
                         box = AddPictureBox();
                         current = AddPictureBox();
                         current->geometry.box.top += IntToFixed(200);
                         current->geometry.box.bottom += IntToFixed(200);
                         CurrentTool = kToolContent;
                         SetCurrentItem(current);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                         const FixedRect& r = box->geometry.box;
                         over = ScreenOfPage(box, {(r.top + r.bottom) / 2, (r.left + r.right) / 2});
                         Move(over);
                     },
                     [&] { return box && sys::GetCursorPosition().x == over.x && sys::GetCursorPosition().y == over.y; }});
    steps.push_back({"a text file let go over it", [&] { DropThroughSdl((folder / "notes.txt").string()); }, After(20)});
    steps.push_back({"nothing taken", nullptr, [&] {
                         EXPECT_EQ(+box->content, kNoHandle) << "a text file goes into text boxes only";
                         EXPECT_EQ(+current->content, kNoHandle);
                         return true;
                     }});
    steps.push_back({"a bitmap file let go over it", [&] { DropThroughSdl((folder / "red.bmp").string()); },
                     [&] { return box->content != kNoHandle; }});
    steps.push_back({"the box under the pointer shows it", nullptr, [&] {
                         EXPECT_EQ(+current->content, kNoHandle) << "the current box kept its own content";
                         EXPECT_EQ(CurrentItem, box) << "the box the file went into is current now";
                         sys::UpdateWindow(GetActiveDocumentWindow());
                         const ScreenPixels s = Look();
                         int red = 0;
                         const sys::Point corner = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
                         for (int d = 4; d < 30; ++d)
                             if (s.At(corner.x + d, corner.y + d) == 0xDC1414) ++red;
                         EXPECT_GT(red, 0) << "the red bitmap is in the box";
                         Keep(s, "dropped.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
