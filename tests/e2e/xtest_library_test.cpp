// A person keeps boxes in a library in the real program on an X server of
// its own (Xvfb) with the SDL backend, driven through XTEST: File > New >
// Library by the keys, a box of the page dragged into the palette, the
// entry labelled in "Library Entry" by a double click, the palette's Labels
// and Edit menus opened, Ctrl+C, Ctrl+V and Ctrl+X in the palette, Maximize
// and Restore from its system menu, the entry dragged onto the page; at the
// next start the library opens again with its entry and label, and once
// closed (the keys back with the document), File > Open opens it in its
// palette once more, and with more labels than a menu holds its Labels menu
// cascades. The screens
// are kept (test output folder e2e_library). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editing/clipboard_document.h"
#include "editing/system_clipboard.h"
#include "geometry/tool_state.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "system/dialogs/file_dialog.h"
#include "system/menu/menu.h"
#include "system/menu/menu_tracking.h"
#include "ui/document_windows.h"
#include "ui/menu_utilities.h"
#include "xtest_session.h"

namespace e2e {
namespace {

using Step = XtestStep;

std::int16_t LibrarySlot() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (GetLibraryWindowRecord(slot)->open) return slot;
    return -1;
}
const LibraryWindowRecord* Library() {
    const std::int16_t slot = LibrarySlot();
    return slot >= 0 ? GetLibraryWindowRecord(slot) : nullptr;
}
std::int16_t Entries() {
    const std::int16_t slot = LibrarySlot();
    if (slot < 0) return -1;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    const std::int16_t count = CountLibraryEntries();
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    return count;
}
std::int32_t ItemsOnPage() {
    std::int32_t n = 0;
    for (ItemRecord* it = GetSpreadFirstItem(1, false); it; it = GetNextItem(it, false)) ++n;
    return n;
}

class XtestLibrary : public XtestProgramTest {
protected:
    XtestLibrary() : XtestProgramTest("e2e_library") {}
    void TearDown() override {
        if (hand_.joinable()) hand_.join();
        XtestProgramTest::TearDown();
    }
    // A point of the palette's entries control, on the screen.
    static sys::Point InControl(int x, int y) { return sys::ClientToScreen(Library()->control, {x, y}); }
    // The screen pixel of a page point of the document's first page.
    static sys::Point OnPage(ItemRecord* item, double h, double v) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        return ScreenOfPage(item, {page.top + IntToFixed(static_cast<int>(v)), page.left + IntToFixed(static_cast<int>(h))});
    }
    // Pressed at from, then moved to to and let go from a connection of its
    // own: the program tracks the drag inside the press.
    void Drag(sys::Point from, sys::Point to) {
        if (hand_.joinable()) hand_.join();
        released_ = false;
        Move(from);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XSync(x_, False);
        hand_ = std::thread([this, from, to] {
            Display* x = XOpenDisplay(std::getenv("DISPLAY"));
            if (!x) return;
            usleep(300 * 1000);
            for (int i = 1; i <= 8; ++i) {
                XTestFakeMotionEvent(x, -1, from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8, CurrentTime);
                XSync(x, False);
                usleep(80 * 1000);
            }
            usleep(200 * 1000);
            XTestFakeButtonEvent(x, 1, False, CurrentTime);
            XSync(x, False);
            XCloseDisplay(x);
            released_ = true;
        });
    }
    void DoubleClick(sys::Point p) {
        Move(p);
        for (int i = 0; i < 2; i++) {
            XTestFakeButtonEvent(x_, 1, True, CurrentTime);
            XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        }
        XSync(x_, False);
    }
    // The palette's menu bar entry at position, clicked.
    void ClickPaletteMenu(int position) {
        sys::Rect r{};
        ASSERT_TRUE(sys::GetMenuBarItemRect(Library()->palette, position, &r));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void KeepPalette(const std::string& name) {
        sys::Rect r = sys::GetWindowRect(Library()->palette);
        r.bottom += 120;  // with a menu dropped from it
        r.left -= 120;
        Keep(Look(), name, r);
    }

    std::thread hand_;
    std::atomic<bool> released_{false};
};

TEST_F(XtestLibrary, ABoxIsKeptLabelledCopiedAndPlacedAndTheLibraryReopens) {
    const std::string path = (root / "Shapes.zvl").string();
    ItemRecord* box = nullptr;
    std::int32_t itemsBefore = 0;
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"N, then L for Library", [this] { Key(XK_n); Key(XK_l); },
         [] { return IsActiveDialogTitled("New Library"); }},
        {"the name typed and Create",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, path);
             Key(XK_Return);
         },
         [] { return Library() != nullptr && sys::IsWindowVisible(Library()->palette); }},
        {"the empty palette at the right edge", nullptr,
         [&] {
             EXPECT_EQ(sys::GetWindowText(Library()->palette), path);
             EXPECT_GT(std::filesystem::file_size(path), 768u) << "saved at once";
             const sys::Rect r = sys::GetWindowRect(Library()->palette);
             EXPECT_GT(r.left, kXtestWidth - 200);
             EXPECT_EQ(r.top, 103);
             KeepScreen("new_library.png");
             return true;
         }},
        {"a box on the page, selected with the Item tool",
         [&] {
             SetCurrentDocument(0);
             SpreadRecord* spread = GetSpreadByIndex(1);
             const FixedRect page = GetPageEntry(spread, 0)->rect;
             box = AllocItemRecord(kItemPlain, true);
             box->kind = kItemPlain;
             box->shape = kShapeRectangle;
             box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(132),
                                  page.left + IntToFixed(132)};
             box->frameWidth = IntToFixed(4);
             box->itemNumber = ++CurrentDocument->settings.itemCounter;
             RelinkItemAfter(box, spread);
             CurrentTool = kToolItem;
             SelectItem(box);
             SetCurrentItem(box);
             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
             sys::UpdateWindow(GetActiveDocumentWindow());
             itemsBefore = ItemsOnPage();
         },
         [&] { return box != nullptr; }},
        {"the box dragged into the palette", [&] { Drag(OnPage(box, 100, 100), InControl(40, 40)); },
         [&] { return released_ && Entries() == 1; }},
        {"the entry is drawn in its cell", nullptr,
         [&] {
             sys::UpdateWindow(Library()->control);
             KeepPalette("entry_dragged_in.png");
             SetCurrentDocument(0);
             EXPECT_EQ(ItemsOnPage(), itemsBefore) << "the box stays on the page";
             return true;
         }},
        {"a double click on the entry", [&] { DoubleClick(InControl(40, 40)); },
         [] { return IsActiveDialogTitled("Library Entry"); }},
        {"the label typed and OK",
         [&] {
             KeepScreen("library_entry_dialog.png");
             Type("Rules\r");
         },
         [] { return !IsActiveDialogTitled("Library Entry") && GetEntryLabel(LibrarySlot(), 1) == "Rules"; }},
        {"the Labels menu clicked", [&] { ClickPaletteMenu(0); }, [] { return sys::IsTrackingMenu(); }},
        {"it lists All, Unlabeled and the label", nullptr,
         [&] {
             const sys::MenuHandle labels = Library()->labelsMenu;
             EXPECT_EQ(sys::GetMenuItemCount(labels), 4);
             EXPECT_EQ(sys::GetMenuString(labels, 3, sys::kMenuByPosition), "Rules");
             KeepPalette("labels_menu.png");
             return true;
         }},
        {"Escape", [this] { Key(XK_Escape); Key(XK_Escape); }, [] { return !sys::IsTrackingMenu(); }},
        {"the entry clicked and the Edit menu clicked",
         [&] {
             Click(InControl(40, 40));
         },
         [] { return GetLibrarySelection().position == 1; }},
        {"the Edit menu", [&] { ClickPaletteMenu(1); }, [] { return sys::IsTrackingMenu(); }},
        {"it offers Cut, Copy and Delete for the entry", nullptr,
         [&] {
             const sys::MenuHandle edit = Library()->editMenu;
             EXPECT_EQ(sys::GetMenuState(edit, 203, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             EXPECT_EQ(sys::GetMenuState(edit, 204, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             KeepPalette("edit_menu.png");
             return true;
         }},
        {"Escape", [this] { Key(XK_Escape); Key(XK_Escape); }, [] { return !sys::IsTrackingMenu(); }},
        {"the entry clicked and Ctrl+C",
         [&] {
             Click(InControl(40, 40));
             Key(XK_c, {XK_Control_L});
         },
         [] { return GetClipboardKind() == kClipboardItems && ClipboardLibraryLabel == "Rules"; }},
        {"a click below the entry sets the mark after it", [&] { Click(InControl(40, 95)); },
         [] { return GetLibrarySelection().position == -2; }},
        {"Ctrl+V", [&] { Key(XK_v, {XK_Control_L}); },
         [] { return Entries() == 2 && GetEntryLabel(LibrarySlot(), 2) == "Rules"; }},
        {"two entries, the label followed the copy", nullptr,
         [&] {
             sys::UpdateWindow(Library()->control);
             KeepPalette("pasted.png");
             EXPECT_EQ(GetLibrarySelection().position, 2);
             return true;
         }},
        {"Ctrl+X on the new entry", [&] { Key(XK_x, {XK_Control_L}); },
         [] {
             const sys::WindowHandle active = sys::GetActiveWindow();
             return active && sys::IsDialogWindow(active) && !IsActiveDialogTitled("Library Entry");
         }},
        {"the question answered OK",
         [&] {
             KeepScreen("cut_question.png");
             Key(XK_Return);
         },
         [] { return Entries() == 1; }},
        {"the entry clicked and Alt+Space",
         [&] {
             Click(InControl(40, 40));
             Key(XK_space, {XK_Alt_L});
         },
         [] { return sys::IsTrackingMenu(); }},
        {"the system menu offers Maximize, not Restore", nullptr,
         [&] {
             const sys::MenuHandle menu = sys::GetSystemMenu(Library()->palette);
             EXPECT_NE(sys::GetMenuState(menu, sys::kSysCommandRestore, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             EXPECT_EQ(sys::GetMenuState(menu, sys::kSysCommandMaximize, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             KeepPalette("system_menu.png");
             return true;
         }},
        {"X for Maximize", [this] { Key(XK_x); },
         [] { return !sys::IsTrackingMenu() && (Library()->stateWord & kStateMaximised) != 0; }},
        {"the palette fills the screen", nullptr,
         [&] {
             EXPECT_GT(sys::GetWindowRect(Library()->palette).Width(), kXtestWidth / 2);
             KeepScreen("maximised.png");
             return true;
         }},
        {"Alt+Space", [this] { Key(XK_space, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"now Restore, not Maximize", nullptr,
         [&] {
             const sys::MenuHandle menu = sys::GetSystemMenu(Library()->palette);
             EXPECT_EQ(sys::GetMenuState(menu, sys::kSysCommandRestore, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             EXPECT_NE(sys::GetMenuState(menu, sys::kSysCommandMaximize, sys::kMenuByCommand) & sys::kMenuGrayed, 0u);
             return true;
         }},
        {"R for Restore", [this] { Key(XK_r); },
         [] {
             return !sys::IsTrackingMenu() && (Library()->stateWord & kStateMaximised) == 0 &&
                    sys::GetWindowRect(Library()->palette).Width() < kXtestWidth / 2;
         }},
        {"the entry dragged onto the page",
         [&] {
             SetCurrentDocument(0);
             itemsBefore = ItemsOnPage();
             Drag(InControl(40, 40), OnPage(box, 300, 300));
         },
         [&] {
             if (!released_) return false;
             SetCurrentDocument(0);
             return ItemsOnPage() == itemsBefore + 1;
         }},
        {"the copy on the page", nullptr,
         [&] {
             sys::UpdateWindow(GetActiveDocumentWindow());
             KeepScreen("placed_on_page.png");
             EXPECT_EQ(Entries(), 1) << "the entry stays in the library";
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    if (hand_.joinable()) hand_.join();
    ASSERT_TRUE(std::filesystem::exists(path));

    // The next start opens the library again.
    std::vector<Step> again = {
        {"the library reopened", nullptr,
         [&] {
             if (!Library() || !sys::IsWindowVisible(Library()->palette)) return false;
             EXPECT_EQ(sys::GetWindowText(Library()->palette), path);
             EXPECT_EQ(Entries(), 1);
             EXPECT_EQ(GetEntryLabel(LibrarySlot(), 1), "Rules");
             sys::UpdateWindow(Library()->control);
             KeepScreen("reopened.png");
             return true;
         }},
    };
    // A document to come back to once the palette has closed, made from
    // the frame (a click on its empty area takes the keys from the palette).
    again.push_back({"a click on the frame's empty area", [this] { Click({200, 400}); },
                     [] { return sys::GetActiveWindow() == GetFrameWindow(); }});
    for (Step& step : NewDocumentByKeys()) again.push_back(std::move(step));
    std::vector<Step> rest = {
        {"Alt+Space, C closes the palette",
         [&] {
             Click(InControl(40, 40));
             Key(XK_space, {XK_Alt_L});
             Key(XK_c);
         },
         [] { return Library() == nullptr; }},
        {"the keys go to the document window again", nullptr,
         [] {
             const sys::WindowHandle document = GetActiveDocumentWindow();
             const sys::WindowHandle focus = sys::GetFocusWindow();
             return document != 0 && (focus == document || sys::IsChildWindow(document, focus));
         }},
        {"Alt+F", [this] { Key(XK_f, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"O for Open", [this] { Key(XK_o); }, [] { return IsActiveDialogTitled("Open"); }},
        {"the library's name typed and Return",
         [&] {
             sys::SetDialogItemText(sys::GetActiveWindow(), sys::kFileNameEditId, path);
             Key(XK_Return);
         },
         [] { return Library() != nullptr && sys::IsWindowVisible(Library()->palette); }},
        {"Open showed it in its palette", nullptr,
         [&] {
             EXPECT_EQ(sys::GetWindowText(Library()->palette), path);
             EXPECT_EQ(Entries(), 1);
             EXPECT_EQ(GetEntryLabel(LibrarySlot(), 1), "Rules");
             KeepScreen("opened_by_open.png");
             return true;
         }},
        {"more labelled entries than the screen's menu holds",
         [&] {
             const std::int16_t slot = LibrarySlot();
             SetCurrentDocument(slot);
             const int total = MenuEntriesPerColumn() + 6;
             for (std::int16_t n = 2; n <= total; n++) {
                 InsertEmptySpreads(static_cast<std::int16_t>(n - 1), 1);
                 ItemRecord* item = AllocItemRecord(kItemPlain, true);
                 item->kind = kItemPlain;
                 item->shape = kShapeRectangle;
                 item->geometry.box = {0, 0, IntToFixed(20), IntToFixed(20)};
                 item->itemNumber = ++CurrentDocument->settings.itemCounter;
                 RelinkItemAfter(item, GetLibraryEntrySpread(n));
                 EnsureLibraryEntryRecord(n);
                 char label[16];
                 std::snprintf(label, sizeof label, "Shelf %02d", n);
                 SetEntryLabel(slot, n, label);
             }
             ApplyLabelFilter(slot);
             sys::InvalidateWindowRect(Library()->control, nullptr, false);
         },
         [] { return Entries() > MenuEntriesPerColumn(); }},
        {"the first entry clicked", [&] { Click(InControl(40, 40)); }, [] { return GetLibrarySelection().position == 1; }},
        // The menu is as tall as the screen and opens over its own title:
        // the button is held while the keys look through it.
        {"the button held on Labels",
         [&] {
             sys::Rect r{};
             ASSERT_TRUE(sys::GetMenuBarItemRect(Library()->palette, 0, &r));
             Move({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
             XTestFakeButtonEvent(x_, 1, True, CurrentTime);
             XSync(x_, False);
         },
         [] { return sys::IsTrackingMenu(); }},
        {"it ends in a cascading part at position 3", nullptr,
         [&] {
             const sys::MenuHandle labels = Library()->labelsMenu;
             EXPECT_EQ(sys::GetMenuItemCount(labels), MenuEntriesPerColumn());
             EXPECT_NE(sys::GetSubMenu(labels, 3), 0u);
             return true;
         }},
        {"the pointer off the menu; Escape and Down open it from All, two Downs reach the part, Right opens it",
         [this] {
             Move({200, 400});
             Key(XK_Escape);
             for (int i = 0; i < 3; i++) Key(XK_Down);
             Key(XK_Right);
         },
         [] { return sys::IsTrackingMenu(); }},
        {"the part shows the labels that follow", nullptr,
         [&] {
             usleep(200 * 1000);
             KeepScreen("labels_cascade.png");
             return true;
         }},
        {"Escape, and the button let go",
         [this] {
             Key(XK_Escape);
             Key(XK_Escape);
             Key(XK_Escape);
             XTestFakeButtonEvent(x_, 1, False, CurrentTime);
             XSync(x_, False);
         },
         [] { return !sys::IsTrackingMenu(); }},
        {"the filter as it was: every entry shown", nullptr,
         [] { return ShownCountOf(Library()->stateWord) == Entries(); }},
    };
    again.insert(again.end(), rest.begin(), rest.end());
    Play(std::move(again));
}

}  // namespace
}  // namespace e2e
