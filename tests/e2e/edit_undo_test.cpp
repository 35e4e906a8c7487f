// Edit > Undo in the real program: the entry names the last item change,
// runs Undo and Redo in turn (a picture of the window after each), and in
// another document window shows "Can't Undo" while the first document's
// state waits for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "text/undo_record.h"
#include "ui/menu_utilities.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "edit_undo";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// The Undo entry as the menu shows it when it opens: its text, then the key
// of the main table right-aligned behind it.
std::string UndoEntry(bool* enabled = nullptr) {
    AdjustMenus(0);
    const sys::MenuHandle bar = GetMainMenuBar();
    if (enabled) *enabled = !(sys::GetMenuState(bar, kCommandUndo, 0) & (sys::kMenuGrayed | sys::kMenuDisabled));
    return sys::GetMenuString(bar, kCommandUndo, 0);
}

using EditUndoTest = ScriptedProgramTest;

TEST_F(EditUndoTest, TheUndoEntryNamesTheChangeAndTakesItBackAndForth) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ItemRecord* box = nullptr;
    static FixedRect before{}, after{};
    static std::int16_t first = -1;
    steps.push_back([] {
        first = CurrentDocumentSlot;
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        box = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(box, nullptr);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(144),
                             page.left + IntToFixed(216)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->backgroundColor = 3;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        RelinkItemAfter(box, spread);
        SelectItem(box);
        bool enabled = true;
        EXPECT_EQ(UndoEntry(&enabled), "Can't Undo\bCtrl+Z");
        EXPECT_FALSE(enabled);
        // A move of the box, as a track records it.
        before = box->geometry.box;
        PrepareUndo(kUndoItemChange);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        DrawSelectionMarks(nullptr, 0);
        InvalidateItem(box, 0, false);
        box->geometry.box.left += IntToFixed(144);
        box->geometry.box.right += IntToFixed(144);
        after = box->geometry.box;
        InvalidateItemCaches(box, kChangeAll);
        InvalidateItem(box, 0, false);
        sys::UpdateWindow(GetActiveDocumentWindow());
        DrawSelectionMarks(nullptr, 1);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("moved.png")));
        EXPECT_EQ(UndoEntry(&enabled), "&Undo Item Change\bCtrl+Z");
        EXPECT_TRUE(enabled);
    });
    steps.push_back([] {
        DispatchMenuCommand(kCommandUndo);
        EXPECT_EQ(box->geometry.box.left, before.left);
        EXPECT_EQ(CurrentItem, box);
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("undone.png")));
        EXPECT_EQ(UndoEntry(), "&Redo Item Change\bCtrl+Z");
    });
    steps.push_back([] {
        DispatchMenuCommand(kCommandUndo);
        EXPECT_EQ(box->geometry.box.left, after.left);
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("redone.png")));
        EXPECT_EQ(UndoEntry(), "&Undo Item Change\bCtrl+Z");
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocumentSlot, first);
        bool enabled = true;
        EXPECT_EQ(UndoEntry(&enabled), "Can't Undo\bCtrl+Z");
        EXPECT_FALSE(enabled);
        DispatchMenuCommand(kCommandUndo);  // greyed: nothing happens
        EXPECT_EQ(box->geometry.box.left, after.left);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        // The menus follow the document whose window is in front.
        sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, GetDocumentWindowHandle(first), 0);
        EXPECT_EQ(UndoEntry(), "&Undo Item Change\bCtrl+Z");
        EXPECT_EQ(CurrentDocumentSlot, first);
        // Closed without the question whether to save.
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
            if (DocumentRecord* record = GetDocumentRecord(slot)) record->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
