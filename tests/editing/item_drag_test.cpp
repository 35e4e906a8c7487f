// What a drag of the current item takes along: the grid of a table cell,
// the whole of a constrained group for its box; the drag mark that keeps
// dragged items out of the page drawing; and the window test by which a
// drop is found to lie outside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../model/model_fixture.h"
#include "editing/item_drag.h"
#include "editing/window_drop.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "shell/spread_painting.h"
#include "system/display/display.h"
#include "text/text_selection_display.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

std::vector<ItemRecord*> gDrawnItems;
void NoteDrawnItem(ItemRecord* item, bool, std::int16_t) { gDrawnItems.push_back(item); }

class ItemDragTargetTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        left = GetPageEntry(spread, 0)->rect.left;
    }
    ItemRecord* Box(double x, double y) {
        return AddBox(spread, kItemPlain, {Pt(y), left + Pt(x), Pt(y + 50), left + Pt(x + 50)});
    }
    static bool Marked(const ItemRecord* item) { return (item->cacheFlags & kCacheHiddenWhileDragged) != 0; }
    SpreadRecord* spread = nullptr;
    Fixed left = 0;
};

TEST_F(ItemDragTargetTest, ACellDragsItsGridAndAConstrainingBoxItsGroup) {
    ItemRecord* a = Box(10, 10);
    ItemRecord* b = Box(100, 10);
    GroupRecord* grid = MakePermanentGroup(spread, {a, b});
    a->itemFlags |= kItemTableFlag;
    b->itemFlags |= kItemTableFlag;
    EXPECT_EQ(DragReportedItem(b), grid) << "a cell drags the grid";
    EXPECT_EQ(DragMovedItem(grid), grid);

    ItemRecord* frame = Box(10, 200);
    ItemRecord* inside = Box(20, 210);
    GroupRecord* constrained = MakePermanentGroup(spread, {frame, inside});
    ASSERT_EQ(GetGroupMember(constrained, 0), frame);
    constrained->groupFlags |= kGroupConstrained;
    EXPECT_EQ(DragReportedItem(frame), frame);
    EXPECT_EQ(DragMovedItem(frame), constrained) << "the constraining box drags its group";
    EXPECT_EQ(DragMovedItem(inside), inside) << "another member moves alone";
    ItemRecord* plain = Box(300, 300);
    EXPECT_EQ(DragMovedItem(DragReportedItem(plain)), plain);
}

TEST_F(ItemDragTargetTest, TheDragMarkGoesOnEveryItemInsideAGroupButNotOnTheGroup) {
    ItemRecord* a = Box(10, 10);
    ItemRecord* b = Box(100, 10);
    GroupRecord* inner = MakePermanentGroup(spread, {a, b});
    ItemRecord* c = Box(10, 100);
    GroupRecord* outer = MakePermanentGroup(spread, {inner, c});
    ItemRecord* outside = Box(300, 300);
    SetItemDragMark(outer, 1);
    EXPECT_TRUE(Marked(a) && Marked(b) && Marked(c)) << "members at any depth";
    EXPECT_FALSE(Marked(outer)) << "the group record itself stays unmarked";
    EXPECT_FALSE(Marked(outside));
    SetItemDragMark(outer, 2);  // only bit 0 counts: this clears
    EXPECT_FALSE(Marked(a) || Marked(b) || Marked(c) || Marked(inner));
    SetItemDragMark(outside, 1);
    EXPECT_TRUE(Marked(outside));
    SetItemDragMark(outside, 0);
    EXPECT_FALSE(Marked(outside));
}

// The page drawn while an item is dragged leaves the marked item out, so
// that its image alone shows it: the item behind it and the one in front
// are drawn, whether the marked one lies over the other or not.
TEST_F(ItemDragTargetTest, ThePageIsDrawnWithoutTheMarkedItem) {
    ItemRecord* behind = Box(10, 10);
    ItemRecord* marked = Box(30, 30);
    ItemRecord* apart = Box(300, 300);
    ItemRecord* front = Box(40, 40);
    SetItemDragMark(marked, 1);
    SetDrawItemProc(NoteDrawnItem);
    gDrawnItems.clear();
    SetSpreadOrigin(1);
    NoteCurrentTextItem();
    sys::DrawObject region = sys::NewRectRegion(-4000, -4000, 4000, 4000);
    DrawItemTree(spread, region);
    sys::DeleteDrawingObject(region);
    ResetViewOrigin();
    SetDrawItemProc(nullptr);
    SetItemDragMark(marked, 0);
    auto drawn = [](ItemRecord* item) { return std::find(gDrawnItems.begin(), gDrawnItems.end(), item) != gDrawnItems.end(); };
    EXPECT_FALSE(drawn(marked)) << "the dragged item was painted under its own image";
    EXPECT_TRUE(drawn(behind) && drawn(apart) && drawn(front));
}

// A copy dropped on another document finds its picture again beside the
// source document's file when the picture was moved there with it.
TEST_F(ItemDragTargetTest, ADroppedPictureIsRelinkedBesideTheSourceDocument) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vennar-drop-links-" + std::to_string(::getpid()));
    fs::create_directories(root / "documents");
    std::ofstream(root / "documents" / "moved.bmp") << "BM";
    std::ofstream(root / "present.bmp") << "BM";
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath((root / "documents").string(), -1, &volume, false);
    ASSERT_NE(folder, 0);
    const std::int16_t sourceSlot = CurrentDocumentSlot;
    // The drop happens with the destination current.
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_NE(CurrentDocumentSlot, sourceSlot);
    const std::string moved = (root / "documents" / "moved.bmp").string();
    const std::string present = (root / "present.bmp").string();
    struct Case {
        const char* what;
        std::string link;
        bool ownFile;
        std::string expected;
    } cases[] = {
        {"a link that no longer opens is moved beside the document", "/gone/away/moved.bmp", true, moved},
        {"a link that still opens is left alone", present, true, present},
        {"no file beside the document: left alone", "/gone/away/absent.bmp", true, "/gone/away/absent.bmp"},
        {"a document without a file of its own repairs nothing", "/gone/away/moved.bmp", false, "/gone/away/moved.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentRecord* source = GetDocumentRecord(sourceSlot);
        source->documentDirectory = static_cast<std::uint16_t>(folder);
        source->documentFlags = static_cast<std::uint16_t>(c.ownFile ? source->documentFlags & ~kDocumentFlagNoFile
                                                                     : source->documentFlags | kDocumentFlagNoFile);
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), left + Pt(10), Pt(60), left + Pt(60)}));
        PictureFileRecordHead head{};
        head.directory = 7;
        box->pictureRecord = NewPictureFileRecord(head, c.link.c_str());
        RepairDroppedPictureLinks(sourceSlot, box);
        EXPECT_EQ(std::string(GetPictureFileRecordPath(box->pictureRecord)), c.expected);
        if (c.expected != c.link) { EXPECT_EQ(GetPictureFileRecordHead(box->pictureRecord).directory, 0); }
    }
    fs::remove_all(root);
}

// A text box dropped into another document under the Content tool comes
// in as the current item with its text selection shown.
TEST_F(ItemDragTargetTest, ATextBoxDroppedOnAnotherDocumentShowsItsSelection) {
    const std::int16_t sourceSlot = CurrentDocumentSlot;
    TextBoxRecord* text = AddStoryBox(spread, {Pt(10), left + Pt(10), Pt(60), left + Pt(60)});
    ASSERT_NE(text, nullptr);
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_NE(CurrentDocumentSlot, sourceSlot);
    SpreadRecord* destination = GetSpreadByIndex(1);
    ItemRecord* scratch = AddBox(destination, kItemPlain, {Pt(10), left + Pt(10), Pt(60), left + Pt(60)});
    ItemDragState drag;
    drag.sourceSlot = sourceSlot;
    drag.reported = text;
    drag.moved = text;
    drag.scratch = scratch;
    drag.finalRect = {Pt(101), left + Pt(101), Pt(151), left + Pt(151)};
    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolContent;
    // The copy goes in with automatic constraint on; the setting comes back.
    CurrentDocument->settings.layoutFlags &= static_cast<std::uint16_t>(~kLayoutAutoConstrain);
    DropOnOtherDocument(drag);
    EXPECT_EQ(CurrentDocument->settings.layoutFlags & kLayoutAutoConstrain, 0);
    TextBoxRecord* copy = AsTextBox(CurrentItem);
    ASSERT_NE(copy, nullptr) << "the copy is current";
    EXPECT_NE(copy, text);
    StoryRecord* story = DerefStory(GetBoxStory(copy));
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->selectionDisplayCount, 1) << "its selection is shown";
    EXPECT_TRUE(drag.pasted);
    HideTextSelection(copy);
    CurrentTool = tool;
}

// An entry dropped on another cell of its own library moves there, with the
// library's document current, though the pointer last made another
// document current.
TEST_F(ItemDragTargetTest, AnEntryDroppedInItsOwnLibraryMovesWithTheLibraryDocumentCurrent) {
    const std::int16_t librarySlot = CurrentDocumentSlot;
    ItemRecord* entry = Box(10, 10);
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_NE(CurrentDocumentSlot, librarySlot);
    static std::int16_t currentAtMove, movedSpread, movedTo;
    currentAtMove = movedSpread = movedTo = -2;
    LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    const LibraryPaletteHooks saved = hooks;
    hooks.markedCell = [](std::int16_t) { return static_cast<std::int16_t>(-3); };
    hooks.moveEntry = [](std::int16_t, std::int16_t spreadIndex, std::int16_t position) {
        currentAtMove = CurrentDocumentSlot;
        movedSpread = spreadIndex;
        movedTo = position;
    };
    ItemDragState drag;
    drag.sourceSlot = librarySlot;
    drag.reported = entry;
    WindowDropState drop;
    drop.squareShown = true;
    drop.library = librarySlot;
    DropOnLibrary(drag, drop);
    hooks = saved;
    EXPECT_EQ(currentAtMove, librarySlot);
    EXPECT_EQ(movedSpread, 1);
    EXPECT_EQ(movedTo, 2) << "the marked cell's absolute value less 1";
    EXPECT_EQ(CurrentDocumentSlot, -1);
}

TEST(WindowOrDescendant, FollowsParentsAndOwners) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass wc;
    wc.name = "VennarDropTest";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle frame =
        sys::CreateWindowWithClass(0, "VennarDropTest", "frame", sys::kStyleVisible, 0, 0, 400, 300, 0, 0, 0, nullptr);
    const sys::WindowHandle child = sys::CreateWindowWithClass(0, "VennarDropTest", "child", sys::kStyleChild | sys::kStyleVisible,
                                                               0, 0, 100, 100, frame, 1, 0, nullptr);
    const sys::WindowHandle grandchild = sys::CreateWindowWithClass(
        0, "VennarDropTest", "grandchild", sys::kStyleChild | sys::kStyleVisible, 0, 0, 50, 50, child, 2, 0, nullptr);
    const sys::WindowHandle owned = sys::CreateWindowWithClass(0, "VennarDropTest", "palette", sys::kStylePopup | sys::kStyleVisible,
                                                               500, 0, 100, 100, frame, 0, 0, nullptr);
    const sys::WindowHandle stranger =
        sys::CreateWindowWithClass(0, "VennarDropTest", "other", sys::kStyleVisible, 600, 0, 100, 100, 0, 0, 0, nullptr);
    struct Case {
        const char* name;
        sys::WindowHandle window;
        bool inside;
    };
    const Case cases[] = {{"itself", frame, true},      {"child", child, true},        {"grandchild", grandchild, true},
                          {"owned pop-up", owned, true}, {"another top level", stranger, false}, {"none", 0, false}};
    for (const Case& c : cases) EXPECT_EQ(IsWindowOrDescendant(frame, c.window), c.inside) << c.name;
    EXPECT_FALSE(IsWindowOrDescendant(child, frame)) << "an ancestor is not below its child";
}

}  // namespace
