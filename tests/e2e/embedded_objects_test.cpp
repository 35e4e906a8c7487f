// The real program puts objects into picture boxes: Insert Object with a
// file, embedded and then linked, shows the file's picture in the current
// box, and the package's verb saves a copy of its file through the Save
// dialog (a folder that takes no files gets an error); the Links dialog
// sets the link to Manual, changes its source (a missing file refused,
// another taken) and breaks it, leaving the picture;
// a bitmap file dropped from the desktop goes into the picture box under
// the mouse, not into the current item; Paste Special lists only what the
// clipboard holds and pastes it. The screens are kept beside the test
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/spread.h"
#include "pictures/object_menu.h"
#include "pictures/ole/edit_links.h"
#include "pictures/ole/ole_objects.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/clipboard/clipboard.h"
#include "system/dialogs/edit_links_dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/menu/menu.h"
#include "system/dialogs/insert_object_dialog.h"
#include "system/dialogs/paste_special_dialog.h"
#include "system/display/png_writer.h"
#include "system/dragdrop/dropped_files.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"
#include "ui/document_windows.h"
#include "ui/menu_utilities.h"
#include "ui/program_frame.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "embedded_objects";
    fs::create_directories(folder);
    return (folder / name).string();
}

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::vector<std::int16_t> gAlertCodes;
AlertAnswerHook gPreviousAlertHook = nullptr;

// A 24-bit bitmap file of one colour.
void WriteBitmap(const fs::path& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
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

class EmbeddedObjectsTest : public ScriptedProgramTest {
protected:
    PictureBoxRecord* AddPictureBox(int top, int left) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        auto* b = AsPictureBox(item);
        b->shape = kShapeRectangle;
        b->geometry.box = {page.top + Pt(top), page.left + Pt(left), page.top + Pt(top + 100), page.left + Pt(left + 150)};
        b->itemNumber = ++CurrentDocument->settings.itemCounter;
        b->clippingType = 1;
        b->runaroundType = 1;
        RelinkItemAfter(b, spread);
        return b;
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    void InsertObjectSteps(std::vector<std::function<void()>>& steps, const fs::path& file, bool link) {
        steps.push_back([] {
            // The Edit menu opens (and is adjusted for the box) before Insert Object is chosen.
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 212, 0);
        });
        steps.push_back([file, link] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            ASSERT_TRUE(sys::IsDialogWindow(dialog));
            EXPECT_EQ(sys::GetWindowText(dialog), "Insert Object");
            // As a user does: Create from File, the name, Link when wanted.
            sys::InjectKeyStroke('F', 4);
            sys::SetDialogItemText(dialog, sys::kInsertFileId, file.string());
            if (link) sys::InjectKeyStroke('L', 4);
        });
        steps.push_back([link] {
            EXPECT_TRUE(sys::SaveWindowAsPng(sys::GetActiveWindow(), OutputPath(link ? "insert_link_dialog.png" : "insert_dialog.png")));
            sys::InjectKeyStroke(sys::kKeyReturn);
        });
    }
    PictureBoxRecord* box = nullptr;
    PictureBoxRecord* other = nullptr;
    PictureBoxRecord* third = nullptr;
};

TEST_F(EmbeddedObjectsTest, InsertObjectLinksADroppedBitmapAndPasteSpecial) {
    const fs::path folder = root / "objects";
    fs::create_directories(folder);
    WriteBitmap(folder / "red.bmp", 40, 30, 220, 20, 20);
    WriteBitmap(folder / "blue.bmp", 40, 30, 20, 20, 220);
    WriteBitmap(folder / "green.bmp", 40, 30, 20, 200, 20);
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        box = AddPictureBox(72, 72);
        other = AddPictureBox(252, 72);
        SetCurrentItem(box);
        Redraw();
    });
    InsertObjectSteps(steps, folder / "red.bmp", false);
    steps.push_back([this] {
        ASSERT_NE(OleRecordOf(box), nullptr);
        EXPECT_EQ(OleRecordOf(box)->kind, kOleEmbedded);
        EXPECT_NE(box->content, kNoHandle) << "the file's picture shows at once";
        EXPECT_TRUE(CurrentDocument->changeFlags != 0);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("embedded.png")));
        // The Edit menu's object entry offers the package's verb.
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        ASSERT_NE(GetVerbCommandBase(), 0);
        sys::MenuHandle edit = 0;
        int position = -1;
        ASSERT_TRUE(sys::FindMenuItem(GetMainMenuBar(), 210, sys::kMenuByCommand, &edit, &position));
        EXPECT_EQ(sys::GetMenuString(edit, 10, sys::kMenuByPosition), "Save Copy Package &Object");
        EXPECT_EQ(sys::GetMenuItemId(edit, 10), GetVerbCommandBase());
        // The verb: the Save dialog for a copy of the carried file.
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, static_cast<sys::WParam>(GetVerbCommandBase()), 0);
    });
    steps.push_back([folder] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kFileNameEditId), "red.bmp") << "the carried file's name is proposed";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("package_save_copy.png")));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (folder / "copy.bmp").string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([folder] {
        auto bytes = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
        };
        ASSERT_TRUE(fs::exists(folder / "copy.bmp"));
        EXPECT_EQ(bytes(folder / "copy.bmp"), bytes(folder / "red.bmp"));
        EXPECT_EQ(fs::status(folder / "copy.bmp").permissions() & fs::perms::owner_exec, fs::perms::none);
        // Again, into a folder that takes no files: the failure is reported.
        gAlertCodes.clear();
        gPreviousAlertHook = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            gAlertCodes.push_back(q.code);
            return 1;
        });
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, static_cast<sys::WParam>(GetVerbCommandBase()), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, "/proc/vennar-copy.bmp");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        SetAlertAnswerHook(gPreviousAlertHook);
        ASSERT_EQ(gAlertCodes.size(), 1u) << "one error shown";
        EXPECT_NE(gAlertCodes[0], 0);
        EXPECT_FALSE(fs::exists("/proc/vennar-copy.bmp"));
    });
    InsertObjectSteps(steps, folder / "blue.bmp", true);
    steps.push_back([this] {
        ASSERT_NE(OleRecordOf(box), nullptr);
        EXPECT_EQ(OleRecordOf(box)->kind, kOleLinked) << "the linked object replaced the embedded one";
        EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 1);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("linked.png")));
    });
    steps.push_back([] {
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 210, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Links");
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, sys::kLinksListId, sys::kListGetCount), 1);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("links_dialog.png")));
        CurrentDocument->changeFlags = 0;
        sys::InjectKeyStroke('M', 4);  // Alt+M: Manual
    });
    steps.push_back([this] {
        std::uint32_t option = 0;
        EXPECT_EQ(GetLinkUpdateOptions(box, &option), 0);
        EXPECT_EQ(option, 3u) << "the link updates manually";
        EXPECT_NE(CurrentDocument->changeFlags, 0u) << "the option is saved with the document";
        CurrentDocument->changeFlags = 0;
        sys::InjectKeyStroke('U', 4);  // Alt+U: Update Now
    });
    steps.push_back([] {
        EXPECT_NE(CurrentDocument->changeFlags, 0u) << "the refreshed picture is saved with the document";
        sys::InjectKeyStroke('C', 4);  // Alt+C: Change Source
    });
    steps.push_back([folder] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Change Source");
        EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kChangeSourceNameId), (folder / "blue.bmp").string());
        sys::SetDialogItemText(dialog, sys::kChangeSourceNameId, (folder / "missing.bmp").string());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this, folder] {
        // A source that does not exist is refused and the link keeps its own.
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Change Source");
        EXPECT_FALSE(sys::GetDialogItemText(dialog, sys::kChangeSourceMessageId).empty());
        std::string name;
        GetLinkSource(box, &name, nullptr, nullptr);
        EXPECT_EQ(name, (folder / "blue.bmp").string());
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("change_source_refused.png")));
        sys::SetDialogItemText(dialog, sys::kChangeSourceNameId, (folder / "green.bmp").string());
        CurrentDocument->changeFlags = 0;
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this, folder] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Links");
        std::string name;
        bool available = false;
        GetLinkSource(box, &name, nullptr, &available);
        EXPECT_EQ(name, (folder / "green.bmp").string());
        EXPECT_TRUE(available) << "the new source was found";
        EXPECT_NE(CurrentDocument->changeFlags, 0u);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("links_changed_source.png")));
        sys::InjectKeyStroke('B', 4);  // Alt+B: Break Link
    });
    steps.push_back([this] {
        EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
        EXPECT_EQ(box->embeddedObject, 0u);
        EXPECT_NE(box->content, kNoHandle) << "the last picture stays";
        EXPECT_EQ(sys::SendDialogItemMessage(sys::GetActiveWindow(), sys::kLinksListId, sys::kListGetCount), 0);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this, folder] {
        // The green file dropped on the second box while the first is current.
        SetCurrentItem(box);
        const FixedRect& r = other->geometry.box;
        const sys::Point centre = ScreenOfPage(other, {(r.top + r.bottom) / 2, (r.left + r.right) / 2});
        EXPECT_TRUE(sys::DeliverDroppedFiles({(folder / "green.bmp").string()}, centre));
    });
    steps.push_back([this] {
        EXPECT_NE(other->content, kNoHandle) << "the box under the mouse took the file";
        EXPECT_EQ(other->embeddedObject, 0u) << "a picture file is imported, not embedded";
        EXPECT_EQ(box->embeddedObject, 0u) << "the box current before kept its own content";
        EXPECT_EQ(CurrentItem, other) << "the box the file went into is the current item";
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("dropped.png")));
    });
    steps.push_back([this, folder] {
        // A bitmap on the clipboard, pasted through Paste Special into a third box.
        std::ifstream in(folder / "red.bmp", std::ios::binary);
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(sys::OpenClipboard(GetFrameWindow()));
        sys::EmptyClipboard();
        sys::SetClipboardData(8, file.data() + 14, file.size() - 14);
        sys::CloseClipboard();
        third = AddPictureBox(432, 72);
        SetCurrentItem(third);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 206, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Paste Special");
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, sys::kPasteListId, sys::kListGetCount), 1) << "only what the clipboard holds";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("paste_special_dialog.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_NE(third->content, kNoHandle) << "the bitmap was pasted";
        EXPECT_EQ(third->embeddedObject, 0u);
        Redraw();
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("paste_special.png")));
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
