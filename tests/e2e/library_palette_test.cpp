// The real program on the headless backend: a new library shows its
// palette at the right edge with its Labels and Edit menus; an item copied
// from a document and pasted at the insertion mark becomes an entry drawn
// in its cell; the library is saved when the program quits and opens again
// with its palette at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/clipboard_document.h"
#include "editing/library_edit.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "input_feed.h"
#include "system/controls/dialog.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "ui/document_windows.h"
#include "system/display/png_writer.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/file_dialogs.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "system/window/input.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "library_palette";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class LibraryPaletteTest : public ScriptedProgramTest {
protected:
    static std::int16_t LibrarySlot() {
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
            if (GetLibraryWindowRecord(slot)->open) return slot;
        return -1;
    }
    static std::int16_t Entries(std::int16_t slot) {
        SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
        return CountLibraryEntries();
    }
    static std::int32_t ItemsOnSpread(std::int16_t spread) {
        std::int32_t n = 0;
        for (ItemRecord* it = GetSpreadFirstItem(spread, false); it; it = GetNextItem(it, false)) ++n;
        return n;
    }
    // The screen point of a page point of the current document's first spread.
    static sys::Point ScreenOfPage(Fixed h, Fixed v) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(v, h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static sys::Point ControlPoint(std::int16_t slot, int x, int y) {
        return sys::ClientToScreen(GetLibraryWindowRecord(slot)->control, {x, y});
    }
};

TEST_F(LibraryPaletteTest, ANewLibraryTakesAnEntryAndReopensAtTheNextStart) {
    const std::string path = (root / "Shapes.zvl").string();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([path] {
        ASSERT_EQ(CreateLibraryAtPath(path), 0);
        const std::int16_t slot = LibrarySlot();
        ASSERT_GE(slot, 0);
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        EXPECT_TRUE(sys::IsWindowVisible(record->palette));
        EXPECT_EQ(sys::GetWindowText(record->palette), path);
        const sys::Rect r = sys::GetWindowRect(record->palette);
        EXPECT_EQ(r.left, 1800 - (72 + 29 + sys::GetSystemMetric(sys::kMetricVScrollWidth) -
                                  ((PlatformFlags() & kPlatformFlagNewShell) ? 0 : 1)));
        EXPECT_EQ(r.top, 103);
        const sys::MenuHandle bar = sys::GetWindowMenu(record->palette);
        ASSERT_EQ(sys::GetMenuItemCount(bar), 2);
        EXPECT_EQ(sys::GetMenuString(bar, 0, sys::kMenuByPosition), "Labels");
        EXPECT_EQ(sys::GetMenuString(bar, 1, sys::kMenuByPosition), "Edit");
        EXPECT_EQ(sys::GetMenuItemCount(record->labelsMenu), 2);
        EXPECT_EQ(sys::GetMenuString(record->editMenu, 0, sys::kMenuByPosition), "Cut\tCtrl+X");
        EXPECT_EQ(std::filesystem::file_size(path) > 768, true) << "saved at once";

        // A box of the document, copied to the clipboard.
        SetCurrentDocument(0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        box->geometry.box = {72 << 16, left + (72 << 16), 120 << 16, left + (150 << 16)};
        box->frameWidth = 4 << 16;
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    });
    steps.push_back([] {
        // A press below the last cell sets the mark after it; Paste fills it.
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        const sys::Rect client = sys::GetClientRect(record->control);
        sys::SendWindowMessage(record->control, sys::kMessageLeftButtonDown, 1,
                               static_cast<sys::LParam>((client.bottom - 5) << 16 | 10));
        EXPECT_EQ(GetLibrarySelection().position, -1);
        sys::SendWindowMessage(record->palette, sys::kMessageCommand, kLibraryPaste, 0);
    });
    steps.push_back([this] {
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
        EXPECT_EQ(CountLibraryEntries(), 1);
        EXPECT_EQ(GetLibrarySelection().position, 1);
        sys::UpdateWindow(record->control);
        // The cell's frame is drawn black around the selected entry.
        EXPECT_EQ(Pixel(record->control, 3 + 3, 3 + 40) & 0xFFFFFF, 0u);
        sys::SaveWindowAsPng(record->palette, OutputPath("entry_pasted.png"));
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("frame_with_palette.png"));
        // The Edit menu offers what the selection allows.
        sys::SendWindowMessage(record->palette, sys::kMessageInitMenuPopup, record->editMenu, 1);
        EXPECT_EQ(sys::GetMenuState(record->editMenu, kLibraryCut, sys::kMenuByCommand) & sys::kMenuGrayed, 0);
        EXPECT_EQ(sys::GetMenuState(record->editMenu, kLibraryPaste, sys::kMenuByCommand) & sys::kMenuGrayed, 0);
    });
    steps.push_back([] {
        // Ctrl+X with the palette's control focused cuts the entry (the
        // question answered OK); the Edit menu then offers Paste only.
        const LibraryWindowRecord* record = GetLibraryWindowRecord(LibrarySlot());
        sys::SetFocusWindow(record->control);
        EXPECT_EQ(FocusedPaletteWindow(), record->palette);
        sys::InjectKeyStroke('X', 2);  // with Control
    });
    steps.push_back([] {
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
        EXPECT_EQ(CountLibraryEntries(), 0) << "cut by the key";
        GetLibrarySelection() = {slot, -1};
        sys::SendWindowMessage(record->palette, sys::kMessageInitMenuPopup, record->editMenu, 1);
        EXPECT_NE(sys::GetMenuState(record->editMenu, kLibraryCut, sys::kMenuByCommand) & sys::kMenuGrayed, 0);
        // Ctrl+V puts it back.
        sys::SetFocusWindow(record->control);
        GetLibrarySelection() = {slot, -1};
        sys::InjectKeyStroke('V', 2);  // with Control
    });
    steps.push_back([] {
        const std::int16_t slot = LibrarySlot();
        SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
        EXPECT_EQ(CountLibraryEntries(), 1) << "pasted by the key";
    });
    RunScript(std::move(steps));
    ASSERT_EQ(Rec().boxes.size(), 1u) << "only the question of the cut";
    EXPECT_EQ(Rec().boxes.front(), "This will delete an item from the library and cannot be undone.  OK to continue?");
    ASSERT_TRUE(std::filesystem::exists(path));

    // The next start reopens it with its entry.
    Rec().boxes.clear();
    std::vector<std::function<void()>> again;
    again.push_back([path] {
        const std::int16_t slot = LibrarySlot();
        ASSERT_GE(slot, 0);
        EXPECT_EQ(sys::GetWindowText(GetLibraryWindowRecord(slot)->palette), path);
        SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
        EXPECT_EQ(CountLibraryEntries(), 1);
        LibraryPreview preview;
        ASSERT_NE(GetLibraryEntryRecord(1), nullptr);
        EXPECT_TRUE(ReadLibraryPreview(GetLibraryEntryRecord(1)->preview, &preview));
        sys::SaveWindowAsPng(GetLibraryWindowRecord(slot)->palette, OutputPath("reopened.png"));
    });
    RunScript(std::move(again));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// Dragged with the mouse: a box of the page into the palette becomes an
// entry at the mark; the entry dragged onto the page is copied there; a
// double click labels it in the Library Entry dialog.
TEST_F(LibraryPaletteTest, ItemsAreDraggedInAndOutAndEntriesLabelledByADoubleClick) {
    const std::string path = (root / "Dragged.zvl").string();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed left = 0;
    std::int32_t items = 0;
    steps.push_back([&] {
        ASSERT_EQ(CreateLibraryAtPath(path), 0);
        SetCurrentDocument(0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        left = GetPageEntry(spread, 0)->rect.left;
        box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(132), left + IntToFixed(132)};
        box->frameWidth = IntToFixed(4);
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        items = ItemsOnSpread(1);
        CurrentTool = kToolItem;
        SelectItem(box);
        sys::UpdateWindow(GetActiveDocumentWindow());
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        // The scroll bar stands at the control's right edge, disabled while
        // every cell is in view.
        const sys::Rect control = sys::GetWindowRect(record->control), bar = sys::GetWindowRect(record->scrollBar);
        EXPECT_EQ(bar.top, control.top);
        EXPECT_EQ(bar.bottom, control.bottom);
        EXPECT_NEAR(bar.right, control.right, 1);
        EXPECT_FALSE(sys::IsWindowEnabled(record->scrollBar));

        const sys::Point from = ScreenOfPage(left + IntToFixed(100), IntToFixed(100));
        const sys::Point into = ControlPoint(slot, 40, 40);
        FeedInputOneAtATime({[from] { sys::InjectMouseMove({from.x + 10, from.y + 10}); },
                             [into] { sys::InjectMouseMove(into); },
                             [into] { sys::InjectMouseMove({into.x + 2, into.y + 2}); },
                             [into] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, {into.x + 2, into.y + 2}); }});
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    });
    steps.push_back([&] {
        EXPECT_TRUE(StopFeedingInput()) << "the drag took all the input";
        const std::int16_t slot = LibrarySlot();
        ASSERT_EQ(Entries(slot), 1) << "dropped into the palette";
        EXPECT_EQ(GetLibrarySelection().library, slot);
        EXPECT_EQ(GetLibrarySelection().position, 1);
        SetCurrentDocument(0);
        EXPECT_EQ(ItemsOnSpread(1), items) << "the page keeps its box";
        EXPECT_EQ(box->geometry.box.left, left + IntToFixed(72)) << "the box stays where it was";
        sys::UpdateWindow(GetLibraryWindowRecord(slot)->control);
        sys::SaveWindowAsPng(GetLibraryWindowRecord(slot)->palette, OutputPath("dragged_in.png"));

        // Out again: from the entry's cell onto the page.
        const sys::Point from = ControlPoint(slot, 40, 40);
        SetCurrentDocument(0);
        const sys::Point onto = ScreenOfPage(left + IntToFixed(300), IntToFixed(300));
        FeedInputOneAtATime({[from] { sys::InjectMouseMove({from.x - 10, from.y + 10}); },
                             [onto] { sys::InjectMouseMove(onto); },
                             [onto] { sys::InjectMouseMove({onto.x + 3, onto.y + 3}); },
                             [onto] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, {onto.x + 3, onto.y + 3}); }});
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    });
    steps.push_back([&] {
        EXPECT_TRUE(StopFeedingInput()) << "the drag took all the input";
        const std::int16_t slot = LibrarySlot();
        EXPECT_EQ(Entries(slot), 1) << "the library keeps its entry";
        SetCurrentDocument(0);
        EXPECT_EQ(ItemsOnSpread(1), items + 1) << "copied onto the page";
        CurrentDocument->changeFlags = 0;
        sys::UpdateWindow(GetActiveDocumentWindow());
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("dragged_out.png"));
        // A double click on the entry asks for its label.
        const sys::Point at = ControlPoint(slot, 40, 40);
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Library Entry");
        // The refresh command puts the entry's label (none yet) back.
        sys::SetDialogItemText(dialog, 7, "typed");
        sys::SendWindowMessage(dialog, sys::kMessageCommand, kRefreshCommand, 0);
        EXPECT_EQ(sys::GetDialogItemText(dialog, 7), "");
        EXPECT_EQ(sys::SendWindowMessage(dialog, 0x7E8, 0, 0), 1);
        sys::SetDialogItemText(dialog, 7, "R&D");
        sys::SaveWindowAsPng(dialog, OutputPath("entry_dialog.png"));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        const std::int16_t slot = LibrarySlot();
        EXPECT_EQ(GetEntryLabel(slot, 1), "R&D");
        const sys::MenuHandle labels = GetLibraryWindowRecord(slot)->labelsMenu;
        ASSERT_EQ(sys::GetMenuItemCount(labels), 4);
        EXPECT_EQ(sys::GetMenuString(labels, 3, sys::kMenuByPosition), "R&&D");
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

// Eight entries in one column: the scroll bar is enabled, a line step
// moves a quarter row, a page step four, never past the range's maximum,
// and the first cell in view follows.
TEST_F(LibraryPaletteTest, TheScrollBarStepsByQuarterRowsWithinItsRange) {
    const std::string path = (root / "Long.zvl").string();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([path] {
        ASSERT_EQ(CreateLibraryAtPath(path), 0);
        SetCurrentDocument(0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(100), left + IntToFixed(100)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        const std::int16_t slot = LibrarySlot();
        for (std::int16_t n = 0; n < 8; n++) {
            GetLibrarySelection() = {slot, static_cast<std::int16_t>(-(n + 1))};
            ASSERT_TRUE(LibraryEditCommand(kLibraryPaste, kClipboardDocumentSlot, false));
        }
        CurrentDocument->changeFlags = 0;
    });
    steps.push_back([] {
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        ASSERT_EQ(Entries(slot), 8);
        EXPECT_TRUE(sys::IsWindowEnabled(record->scrollBar));
        std::int32_t low = 0, high = 0;
        sys::SendWindowMessage(record->scrollBar, sys::kScrollBarGetRange, reinterpret_cast<sys::WParam>(&low),
                               reinterpret_cast<sys::LParam>(&high));
        // Eight rows of 80 pixels in quarters of 20, less what the control shows.
        const sys::Rect client = sys::GetClientRect(record->control);
        EXPECT_EQ(high, 4 * 8 - (client.bottom - 3) / 20);
        auto position = [&] { return sys::SendWindowMessage(record->scrollBar, sys::kScrollBarGetPos, 0, 0); };
        auto step = [&](std::uint32_t part) { sys::SendWindowMessage(record->control, sys::kMessageVScroll, part, record->scrollBar); };
        step(sys::kScrollLineUp);
        EXPECT_EQ(position(), 0) << "never below 0";
        step(sys::kScrollLineDown);
        EXPECT_EQ(position(), 1);
        step(sys::kScrollPageDown);
        EXPECT_EQ(position(), 5);
        for (int i = 0; i < 12; i++) step(sys::kScrollPageDown);
        EXPECT_EQ(position(), high) << "never past the maximum";
        // A press in the second cell in view hits the entry shown there
        // (the last one pasted, selected till now, is drawn plain again).
        EXPECT_EQ(GetLibrarySelection().position, 8);
        const std::int32_t p = static_cast<std::int32_t>(high);
        const std::int32_t top = 3 - (p % 4) * 20;
        sys::SendWindowMessage(record->control, sys::kMessageLeftButtonDown, 1,
                               static_cast<sys::LParam>((top + 40 + 80) << 16 | 40));
        EXPECT_EQ(GetLibrarySelection().position, p / 4 + 2);
        sys::UpdateWindow(record->control);
        sys::SaveWindowAsPng(record->palette, OutputPath("scrolled.png"));

        // The least size holds one cell beside the scroll bar.
        sys::MinMaxInfo info{};
        sys::SendWindowMessage(record->palette, sys::kMessageGetMinMaxInfo, 0, reinterpret_cast<sys::LParam>(&info));
        const sys::Rect frame = sys::GetWindowRect(record->palette), inside = sys::GetClientRect(record->palette);
        const std::int32_t bar = sys::GetSystemMetric(sys::kMetricVScrollWidth);
        const std::int32_t narrower = (PlatformFlags() & kPlatformFlagNewShell) ? 0 : 1;
        EXPECT_EQ(info.minTrackSize.x, bar + 72 + 14 - narrower + 4 + frame.Width() - inside.Width());
        EXPECT_EQ(info.minTrackSize.y, 72 + 14 + 4 + frame.Height() - inside.Height());
        // Maximize and Restore keep the state word's bit.
        sys::SendWindowMessage(record->palette, sys::kMessageSysCommand, sys::kSysCommandMaximize, 0);
        EXPECT_NE(GetLibraryWindowRecord(slot)->stateWord & kStateMaximised, 0);
        sys::SendWindowMessage(record->palette, sys::kMessageSysCommand, sys::kSysCommandRestore, 0);
        EXPECT_EQ(GetLibraryWindowRecord(slot)->stateWord & kStateMaximised, 0);
    });
    RunScript(std::move(steps));
}

// Checking only "Unlabeled" hides the selected labelled entry: the
// selection goes and the keys go to the frame. A palette that opens
// clears the selection another library held.
TEST_F(LibraryPaletteTest, AFilteredOutSelectionGivesUpTheKeysAndANewPaletteClearsIt) {
    const std::string path = (root / "Filtered.zvl").string();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([path] {
        ASSERT_EQ(CreateLibraryAtPath(path), 0);
        SetCurrentDocument(0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(100), left + IntToFixed(100)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        const std::int16_t slot = LibrarySlot();
        for (std::int16_t n = 0; n < 2; n++) {
            GetLibrarySelection() = {slot, static_cast<std::int16_t>(-(n + 1))};
            ASSERT_TRUE(LibraryEditCommand(kLibraryPaste, kClipboardDocumentSlot, false));
        }
        SetEntryLabel(slot, 1, "A");
    });
    steps.push_back([] {
        const std::int16_t slot = LibrarySlot();
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        sys::SendWindowMessage(record->control, sys::kMessageLeftButtonDown, 1, static_cast<sys::LParam>(40 << 16 | 40));
        ASSERT_EQ(GetLibrarySelection().position, 1);
        ASSERT_EQ(sys::GetFocusWindow(), record->control);
        sys::SendWindowMessage(record->palette, sys::kMessageCommand, kLabelIdUnlabeled, 0);
        EXPECT_EQ(ShownCountOf(record->stateWord), 1);
        EXPECT_EQ(GetLibrarySelection().position, 0);
        // The frame takes the keys (and hands them to a window of its own).
        const sys::WindowHandle focus = sys::GetFocusWindow();
        EXPECT_NE(focus, record->control);
        EXPECT_TRUE(focus == GetFrameWindow() || sys::IsChildWindow(GetFrameWindow(), focus));
        // The unlabelled entry, now first in view, is selected; a second
        // library opening takes the selection away from it.
        sys::SendWindowMessage(record->control, sys::kMessageLeftButtonDown, 1, static_cast<sys::LParam>(40 << 16 | 40));
        ASSERT_EQ(GetLibrarySelection().position, 2);
    });
    steps.push_back([this] {
        ASSERT_EQ(CreateLibraryAtPath((root / "Second.zvl").string()), 0);
        EXPECT_EQ(GetLibrarySelection().library, -1);
        EXPECT_EQ(GetLibrarySelection().position, 0);
    });
    RunScript(std::move(steps));
}

// File > New > Library asks for the file first (its OK button reads
// Create): Cancel makes nothing.
TEST_F(LibraryPaletteTest, NewLibraryCancelledMakesNothing) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 2302, 0); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        if (sys::IsDialogWindow(dialog)) {
            EXPECT_EQ(sys::GetWindowText(dialog), "New Library");
            EXPECT_EQ(sys::GetDialogItemText(dialog, 1), "Create");
            sys::InjectKeyStroke(sys::kKeyEscape);
        }
    });
    steps.push_back([] { EXPECT_LT(LibrarySlot(), 0); });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
