// The one level of undo over items: Undo and Redo alternate with the Edit
// menu naming them, the state belongs to one document (and goes with it),
// item changes swap the record with its copy, group-wide changes swap the
// members' records, and deleted items come back where they stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../callback_subscriber.h"
#include "../model/model_fixture.h"
#include "editing/edit_commands.h"
#include "editing/item_undo.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_operations.h"
#include "model/stacking_order.h"
#include "model/item_delete.h"
#include "model/marching_outline.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "model/item_caches.h"
#include "platform/transform.h"
#include "model/tool_display.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/graphics_device.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/special_text.h"
#include "ui/alert_answers.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/undo_record.h"

namespace {

class UndoStateTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        config = std::filesystem::temp_directory_path() / ("vennar_undo_" + std::to_string(getpid()));
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        sys::WindowClass wc;
        wc.name = "VennarUndoTest";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        ResetUndoState();
        ASSERT_EQ(NewDocument(false), 0);
        window = sys::CreateWindowWithClass(0, "VennarUndoTest", "Document1", sys::kStyleVisible, 0, 0, 700, 500, 0, 0,
                                            0, nullptr);
        ASSERT_NE(OpenDocumentPort(0, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        CurrentTool = kToolItem;
    }
    void TearDown() override {
        FailAllocationsAfter(0, 0);
        ResetUndoState();
        FreeItemGeometrySnapshot();
        CloseDocumentPort(0);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        std::filesystem::remove_all(config);
        ModelTest::TearDown();
    }
    FixedRect OnPage(double left, double top = 100, double width = 50, double height = 50) const {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    // Records an item change of the item (with its geometry and that of its
    // members, as a track does) and makes it current.
    void RecordChange(ItemRecord* item, std::int16_t subKind = 0) {
        SetCurrentItem(item);
        ItemChangeSubKind = static_cast<std::int16_t>(-subKind);
        PrepareUndo(kUndoItemChange);
        FreeItemGeometrySnapshot();
        SaveItemGeometryTree(item);
        if (GeometrySnapshot == kNoHandle) {
            SaveItemGeometry(item, true);
            if (GroupRecord* group = AsGroup(item))
                for (std::int16_t i = 0; i < group->memberCount; i++) SaveItemGeometry(GetGroupMember(group, i), false);
        }
        KeepGeometrySnapshotForUndo(true);
        FreeItemGeometrySnapshot();
    }
    static std::string MenuText() { return GetUndoMenuText(); }

    std::filesystem::path config;
    sys::WindowHandle window = 0;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

TEST_F(UndoStateTest, UndoAndRedoOfAnItemChangeAlternateAndTheMenuNamesEach) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    EXPECT_EQ(MenuText(), "Can't Undo");
    RecordChange(box);
    EXPECT_EQ(MenuText(), "&Undo Item Change\tCtrl+Z");
    const FixedRect before = box->geometry.box;
    box->geometry.box.left += Pt(30);
    box->geometry.box.right += Pt(30);
    box->frameWidth = Pt(4);
    const FixedRect after = box->geometry.box;
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(std::memcmp(&box->geometry.box, &before, sizeof before), 0) << round;
        EXPECT_EQ(box->frameWidth, 0);
        EXPECT_EQ(MenuText(), "&Redo Item Change\tCtrl+Z");
        RedoLastOperation();
        EXPECT_EQ(std::memcmp(&box->geometry.box, &after, sizeof after), 0) << round;
        EXPECT_EQ(box->frameWidth, Pt(4));
        EXPECT_EQ(MenuText(), "&Undo Item Change\tCtrl+Z");
    }
    EXPECT_EQ(CurrentItem, box) << "Undo and Redo reselect the item they changed";
    // A new change after an undone one replaces the swapped state.
    UndoLastOperation();
    RecordChange(box);
    EXPECT_EQ(MenuText(), "&Undo Item Change\tCtrl+Z");
    PrepareUndo(kUndoNothing);
    EXPECT_EQ(MenuText(), "Can't Undo");
    ExpectConsistent();
}

TEST_F(UndoStateTest, AnItemChangeOfAnAnchoredItemClearsItsMasterEdgeFlag) {
    struct Case {
        const char* name;
        std::uint16_t anchorId;
        bool keepsFlag;
    } cases[] = {{"a free item", 0, true}, {"an anchored item", 1, false}};
    for (const Case& c : cases) {
        ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
        box->anchorId = c.anchorId;
        box->flags = static_cast<std::uint16_t>(box->flags | kItemFlagMasterLeftEdge);
        RecordChange(box);
        box->frameWidth = Pt(2);
        UndoLastOperation();
        EXPECT_EQ((box->flags & kItemFlagMasterLeftEdge) != 0, c.keepsFlag) << c.name << " after Undo";
        box->flags = static_cast<std::uint16_t>(box->flags | kItemFlagMasterLeftEdge);
        RedoLastOperation();
        EXPECT_EQ((box->flags & kItemFlagMasterLeftEdge) != 0, c.keepsFlag) << c.name << " after Redo";
        EXPECT_EQ(box->frameWidth, Pt(2)) << c.name;
        PrepareUndo(kUndoNothing);
        box->anchorId = 0;
    }
}

TEST_F(UndoStateTest, APathChangeIsUndoneFromTheCopysOwnPath) {
    ItemRecord* shape = AddPathBox(spread, OnPage(0));
    const Handle path = shape->geometry.path;
    ASSERT_NE(path, kNoHandle);
    const std::int32_t size = GetHandleSize(path);
    const std::string original(static_cast<const char*>(DerefHandle(path)), static_cast<std::size_t>(size));
    RecordChange(shape);
    // The tool changes the points in place.
    static_cast<std::uint8_t*>(DerefHandle(path))[size - 1] ^= 0x55;
    UndoLastOperation();
    ASSERT_NE(shape->geometry.path, kNoHandle);
    EXPECT_EQ(std::string(static_cast<const char*>(DerefHandle(shape->geometry.path)), static_cast<std::size_t>(size)),
              original);
    RedoLastOperation();
    EXPECT_NE(std::string(static_cast<const char*>(DerefHandle(shape->geometry.path)), static_cast<std::size_t>(size)),
              original);
    ExpectConsistent();
}

// A runaround path purged before the change is kept in the copy as a path of
// its own: the change ends the item's disk copy and other data reuses its
// blocks, and Undo still brings the path back as it was.
TEST_F(UndoStateTest, AChangeOfAnItemWithAPurgedRunaroundPathIsUndoneToThatPath) {
    if (StoryScratchFile == 0) { ASSERT_EQ(CreateScratchFiles(), 0); }
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    box->runaroundType = 3;
    box->runaroundPath = NewRectPath(OnPage(0));
    const std::int32_t size = GetHandleSize(box->runaroundPath);
    const std::string original(static_cast<const char*>(DerefHandle(box->runaroundPath)), static_cast<std::size_t>(size));
    ASSERT_EQ(PurgeItemData(box, kItemRunaroundPath), 0);
    DisposeHandleAndClear(&box->runaroundPath);
    RecordChange(box);
    // The change: the path read back for changing, moved, its disk copy gone.
    Handle path = ReloadItemDataForChange(box, kItemRunaroundPath);
    ASSERT_NE(path, kNoHandle);
    static_cast<std::uint8_t*>(DerefHandle(path))[size - 1] ^= 0x55;
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(100));
    other->runaroundType = 3;
    other->runaroundPath = NewRectPath(OnPage(100, 200, 30, 70));
    ASSERT_EQ(PurgeItemData(other, kItemRunaroundPath), 0);
    UndoLastOperation();
    const Handle back = ReloadItemData(box, kItemRunaroundPath);
    ASSERT_NE(back, kNoHandle);
    ASSERT_EQ(GetHandleSize(back), size);
    EXPECT_EQ(std::string(static_cast<const char*>(DerefHandle(back)), static_cast<std::size_t>(size)), original);
}

TEST_F(UndoStateTest, AnotherDocumentShowsCantUndoAndTheStateSurvivesItsDrops) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    RecordChange(box);
    box->geometry.box.left -= Pt(20);
    ASSERT_EQ(NewDocument(false), 1);
    EXPECT_EQ(CurrentDocumentSlot, 1);
    EXPECT_EQ(MenuText(), "Can't Undo");
    EXPECT_FALSE(CanUndoOrRedo());
    PrepareUndo(kUndoNothing);  // a change there that cannot be undone
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    // Typing in the other document under way drops it, though.
    SetCurrentDocument(0);
    EXPECT_EQ(MenuText(), "&Undo Item Change\tCtrl+Z");
    UndoLastOperation();
    EXPECT_EQ(box->geometry.box.left, pageLeft);
    SetCurrentDocument(1);
    TypedBefore = 1;
    PrepareUndo(kUndoNothing);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

TEST_F(UndoStateTest, ADocumentThatGoesTakesItsUndoStateWithIt) {
    ASSERT_EQ(NewDocument(false), 1);
    SpreadRecord* other = GetSpreadByIndex(1);
    ItemRecord* box = AddBox(other, kItemPlain, OnPage(0));
    RecordChange(box);
    box->geometry.box.left -= Pt(20);
    DisposeDocument(GetDocumentRecord(1));
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(UndoState.undoItem, nullptr);
    EXPECT_EQ(UndoState.itemCopy, kNoHandle);
    SetCurrentDocument(0);
    EXPECT_EQ(MenuText(), "Can't Undo");
    UndoLastOperation();  // nothing to write into
    ExpectConsistent();
}

TEST_F(UndoStateTest, UndoReturnsTheViewToolAndSelectionOfTheMomentTheChangeBegan) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(200));
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    RecordChange(box);
    box->geometry.box.top += Pt(10);
    ScrollViewTo(40, 60);
    ASSERT_EQ(CurrentDocument->scrollV, 60);
    CurrentTool = kToolContent;
    SelectItem(other);
    UndoLastOperation();
    EXPECT_EQ(CurrentDocument->scrollH, 0);
    EXPECT_EQ(CurrentDocument->scrollV, 0);
    EXPECT_EQ(CurrentTool, kToolItem);
    EXPECT_EQ(CurrentItem, box);
    // Redo goes back to the view of the moment Undo ran.
    RedoLastOperation();
    EXPECT_EQ(CurrentDocument->scrollV, 60);
    EXPECT_EQ(CurrentTool, kToolContent);
    // The scale of the moment comes back with the view.
    const Fixed scale = CurrentDocument->settings.viewScale;
    RecordChange(box);
    ZoomDocumentView(scale * 2, kZoomScaleOnly, nullptr);
    ASSERT_NE(CurrentDocument->settings.viewScale, scale);
    UndoLastOperation();
    EXPECT_EQ(CurrentDocument->settings.viewScale, scale);
    // A nudge leaves the tool alone both ways.
    RecordChange(box, kItemChangeNudge);
    CurrentTool = kToolItem;
    UndoLastOperation();
    EXPECT_EQ(CurrentTool, kToolItem);
}

TEST_F(UndoStateTest, AGroupResizeIsUndoneAndRedoneWithEveryMembersGeometryAndFrame) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    b->frameWidth = Pt(2);
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    RecordChange(group, kItemChangeMemberAttributes);
    const FixedRect aBefore = a->geometry.box, bBefore = b->geometry.box, groupBefore = group->geometry.box;
    // The resize doubles both members' widths and their frames.
    a->geometry.box.right += Pt(50);
    b->geometry.box.left += Pt(50);
    b->geometry.box.right += Pt(100);
    b->frameWidth = Pt(4);
    UpdateGroupGeometry(group);
    const FixedRect bAfter = b->geometry.box;
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(std::memcmp(&a->geometry.box, &aBefore, sizeof aBefore), 0) << round;
        EXPECT_EQ(std::memcmp(&b->geometry.box, &bBefore, sizeof bBefore), 0) << round;
        EXPECT_EQ(std::memcmp(&group->geometry.box, &groupBefore, sizeof groupBefore), 0) << round;
        EXPECT_EQ(b->frameWidth, Pt(2));
        RedoLastOperation();
        EXPECT_EQ(std::memcmp(&b->geometry.box, &bAfter, sizeof bAfter), 0) << round;
        EXPECT_EQ(b->frameWidth, Pt(4));
    }
    ExpectConsistent();
}

TEST_F(UndoStateTest, AGroupChangeWhoseMemberListIsLostOffersNoUndoAndNoRedo) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    struct Case {
        const char* what;
        std::int16_t subKind;
    } cases[] = {{"frames", kItemChangeMemberFrames}, {"attributes", kItemChangeMemberAttributes}};
    for (const Case& c : cases) {
        RecordChange(group, c.subKind);
        Handle* lists = c.subKind == kItemChangeMemberFrames ? UndoState.memberFrames : UndoState.memberAttributes;
        ASSERT_NE(lists[0], kNoHandle) << c.what;
        DisposeHandleAndClear(&lists[0]);  // as when memory ran out while it was copied
        a->backgroundShade = 7;
        UndoLastOperation();
        EXPECT_EQ(MenuText(), "Can't Undo") << c.what;
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << c.what;
        EXPECT_EQ(UndoState.undone, 0) << c.what;
        EXPECT_EQ(a->backgroundShade, 7u) << "nothing half-undone: " << c.what;
    }
}

TEST_F(UndoStateTest, AGroupsMemberFramesAndBackgroundsComeBackEachTime) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    a->backgroundColor = 3;
    b->backgroundColor = 5;
    a->frameColor = 2;
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    RecordChange(group, kItemChangeMemberAttributes);
    a->backgroundColor = b->backgroundColor = 9;
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(a->backgroundColor, 3) << round;
        EXPECT_EQ(b->backgroundColor, 5) << round;
        RedoLastOperation();
        EXPECT_EQ(a->backgroundColor, 9) << round;
        EXPECT_EQ(b->backgroundColor, 9) << round;
    }
    RecordChange(group, kItemChangeMemberFrames);
    a->frameColor = b->frameColor = 4;
    UndoLastOperation();
    EXPECT_EQ(a->frameColor, 2);
    EXPECT_EQ(b->frameColor, 0);
    RedoLastOperation();
    EXPECT_EQ(a->frameColor, 4);
}

// Suppress Picture Printout set on a group of pictures comes off each
// member again, and only from the member that did not have it.
TEST_F(UndoStateTest, AGroupsSuppressPicturePrintoutComesBackPerMember) {
    auto* a = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0)));
    auto* b = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(60)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->pictureFlags = kPictureNoPrint;
    b->pictureFlags = 0;
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    RecordChange(group, kItemChangeMemberAttributes);
    a->pictureFlags = b->pictureFlags = kPictureNoPrint;
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(a->pictureFlags & kPictureNoPrint, kPictureNoPrint) << round;
        EXPECT_EQ(b->pictureFlags & kPictureNoPrint, 0) << round;
        RedoLastOperation();
        EXPECT_EQ(b->pictureFlags & kPictureNoPrint, kPictureNoPrint) << round;
    }
}

// --- Item Deletion ---------------------------------------------------------------

TEST_F(UndoStateTest, ADeletedItemComesBackWhereItStoodAndRedoDeletesItAgain) {
    ItemRecord* back = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100), nullptr);
    ItemRecord* front = AddBox(spread, kItemPlain, OnPage(200));
    (void)back;
    box->backgroundColor = 6;
    const FixedRect rect = box->geometry.box;
    DeleteItemWithUndoRecord(box);
    EXPECT_EQ(MenuText(), "&Undo Item Deletion\tCtrl+Z");
    EXPECT_EQ(GetPreviousItem(back, false), front);
    UndoLastOperation();
    ItemRecord* restored = CurrentItem;
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::memcmp(&restored->geometry.box, &rect, sizeof rect), 0);
    EXPECT_EQ(restored->backgroundColor, 6);
    EXPECT_EQ(GetPreviousItem(restored, false), front) << "in its place in the stacking order";
    EXPECT_EQ(GetPreviousItem(back, false), restored);
    EXPECT_EQ(MenuText(), "&Redo Item Deletion\tCtrl+Z");
    RedoLastOperation();
    EXPECT_EQ(GetPreviousItem(back, false), front);
    EXPECT_EQ(MenuText(), "&Undo Item Deletion\tCtrl+Z");
    ExpectConsistent();
}

TEST_F(UndoStateTest, ModulesHearThatADeletedItemCameBack) {
    static std::vector<ItemRecord*> heard;
    heard.clear();
    test_callbacks::Listen({kCallbackItemDeletionUndone}, [](std::int16_t, void* record) {
        heard.push_back(static_cast<ItemCallbackRecord*>(record)->item);
    });
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100), nullptr);
    DeleteItemWithUndoRecord(box);
    EXPECT_TRUE(heard.empty()) << "not for the deletion itself";
    UndoLastOperation();
    ASSERT_NE(CurrentItem, nullptr);
    EXPECT_EQ(heard, std::vector<ItemRecord*>{CurrentItem}) << "once, with the item that came back";
    RedoLastOperation();
    EXPECT_EQ(heard.size(), 1u) << "not for Redo";
    test_callbacks::StopHost();
}

TEST_F(UndoStateTest, ADeletedChainBoxIsRelinkedBetweenItsNeighbours) {
    TextBoxRecord* first = AddStoryBox(spread, OnPage(0));
    TextBoxRecord* middle = AddStoryBox(spread, OnPage(100));
    TextBoxRecord* last = AddStoryBox(spread, OnPage(200));
    ASSERT_TRUE(LinkTextBoxes(first, middle));
    ASSERT_TRUE(LinkTextBoxes(middle, last));
    DeleteItemWithUndoRecord(middle);
    ASSERT_EQ(UndoState.recorded, kUndoItemDeletion);
    UndoLastOperation();
    auto* restored = AsTextBox(CurrentItem);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(TextBoxAt(first->nextBox), restored);
    EXPECT_EQ(TextBoxAt(restored->previousBox), first);
    EXPECT_EQ(TextBoxAt(restored->nextBox), last);
    EXPECT_EQ(TextBoxAt(last->previousBox), restored);
    EXPECT_EQ(restored->content, first->content) << "one story through the chain again";
    EXPECT_EQ(last->content, first->content);
    ExpectConsistent();
}

// A master page's automatic text box deleted in master page view comes back
// as that page's automatic text box, each time Undo brings it back.
TEST_F(UndoStateTest, ADeletedAutomaticTextBoxOfAMasterPageGetsItsLinkBack) {
    ASSERT_EQ(NewDocument(false, true), 1);
    const std::int32_t slot = ShowMasterWithAutomaticTextBox();
    ASSERT_GE(slot, 0) << "a master with an automatic text box, shown";
    const std::uint16_t shown = CurrentDocument->shownMasterPage;
    auto link = [&] { return ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot]); };
    TextBoxRecord* box = AsTextBox(link());
    ASSERT_TRUE(box->boxFlags & 0x0004);
    for (int round = 0; round < 2; round++) {
        if (round == 0) ASSERT_TRUE(DeleteItemWithUndoRecord(box));
        else RedoLastOperation();
        ASSERT_EQ(UndoState.recorded, kUndoItemDeletion) << round;
        // Another text box is made first, so that the restored one cannot take the deleted record.
        TextBoxRecord* other = AddStoryBox(GetSpreadListEntry(shown - 1), {Pt(100), Pt(100), Pt(150), Pt(150)});
        ASSERT_NE(other, nullptr);
        UndoLastOperation();
        auto* restored = AsTextBox(CurrentItem);
        ASSERT_NE(restored, nullptr) << round;
        EXPECT_EQ(link(), restored) << "the master page's automatic text box again, round " << round;
        EXPECT_TRUE(restored->boxFlags & 0x0004);
        EXPECT_TRUE(restored->autoTextFlags & 0x0002);
        EXPECT_EQ(UndoState.undone, kUndoItemDeletion);
        EXPECT_FALSE(other->boxFlags & 0x0004);
        box = restored;
    }
    CurrentDocument->masterView = 0;
    ExpectConsistent();
}

TEST_F(UndoStateTest, UndoOfDeletingAGroupsLastButOneMemberRebuildsTheGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    MakePermanentGroup(spread, {a, b});
    const FixedRect rect = b->geometry.box;
    DeleteItemWithUndoRecord(b);
    ASSERT_EQ(a->group, kNoItem) << "the group was dissolved";
    UndoLastOperation();
    GroupRecord* group = GroupAt(a->group);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->memberCount, 2);
    ItemRecord* restored = GetOtherMember(group, a);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::memcmp(&restored->geometry.box, &rect, sizeof rect), 0);
    EXPECT_FALSE(group->groupFlags & kGroupTemporary);
    ExpectConsistent();
}

// The group dissolved by the deletion lay in another group: Undo makes it
// again inside that group, in the place its remaining member took.
TEST_F(UndoStateTest, UndoOfDeletingTheLastButOneMemberOfANestedGroupRebuildsItInTheOuterGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(120));
    GroupRecord* inner = MakePermanentGroup(spread, {a, b});
    GroupRecord* outer = MakePermanentGroup(spread, {inner, c});
    DeleteItemWithUndoRecord(b);
    ASSERT_EQ(a->group, RefOf(outer)) << "the remaining member joined the outer group";
    ExpectConsistent();
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        GroupRecord* group = GroupAt(a->group);
        ASSERT_NE(group, nullptr) << round;
        EXPECT_NE(group, outer) << round;
        EXPECT_EQ(group->memberCount, 2) << round;
        EXPECT_EQ(group->group, RefOf(outer)) << round;
        ASSERT_EQ(outer->memberCount, 2) << round;
        EXPECT_EQ(GetOtherMember(outer, group), c) << "a is no longer the outer group's own member, round " << round;
        ExpectConsistent();
        RedoLastOperation();
        EXPECT_EQ(a->group, RefOf(outer)) << round;
        ExpectConsistent();
    }
}

// The constraining box of a constrained group goes back in front of the
// members it bounds and the group is constrained again; a member that comes
// back takes the group's lock.
TEST_F(UndoStateTest, UndoOfDeletingAConstrainingBoxPutsItFirstAndConstrainsTheGroupAgain) {
    ItemRecord* frame = AddBox(spread, kItemPlain, OnPage(0, 100, 200, 200));
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(20, 120, 30, 30), frame);
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(80, 120, 30, 30), a);
    GroupRecord* group = MakePermanentGroup(spread, {frame, a, b});
    group->groupFlags |= kGroupConstrained;
    DeleteItemWithUndoRecord(frame);
    group->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
    UndoLastOperation();
    ItemRecord* restored = GetGroupMember(group, 0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(group->memberCount, 3);
    EXPECT_EQ(restored->geometry.box, OnPage(0, 100, 200, 200)) << "the box is member 0 again";
    EXPECT_TRUE(group->groupFlags & kGroupConstrained);
    ExpectConsistent();
}

TEST_F(UndoStateTest, AMemberThatComesBackTakesItsGroupsLock) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(120));
    GroupRecord* group = MakePermanentGroup(spread, {a, b, c});
    DeleteItemWithUndoRecord(b);
    group->flags |= kItemFlagLocked;
    UndoLastOperation();
    ASSERT_EQ(group->memberCount, 3);
    EXPECT_TRUE(GetGroupMember(group, 2)->flags & kItemFlagLocked);
    ExpectConsistent();
}

// Grouping changes the document and cannot be undone: the state of the
// change before it goes.
TEST_F(UndoStateTest, GroupingDropsTheUndoStateOfTheChangeBefore) {
    ItemRecord* a = AddPathBox(spread, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    RecordChange(a);
    ASSERT_EQ(UndoState.recorded, kUndoItemChange);
    SetCurrentItem(nullptr);
    GroupRecord* selection = NewGroupItem(spread);
    AddItemToGroup(a, false);
    AddItemToGroup(b, true);
    SetCurrentItem(selection);
    GroupSelection();
    EXPECT_FALSE(selection->groupFlags & kGroupTemporary);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(MenuText(), "Can't Undo");
}

// Bring to Front and Send to Back restack the item: the change recorded
// before is no longer the one an Undo could take back. An item already in
// place keeps the state.
TEST_F(UndoStateTest, BringingToFrontOrSendingToBackDropsTheUndoState) {
    struct Case {
        const char* name;
        bool toFront;
        bool moved;
    };
    for (const Case& c : {Case{"to front", true, true}, Case{"to back", false, true},
                          Case{"already in front", true, false}, Case{"already at the back", false, false}}) {
        SCOPED_TRACE(c.name);
        ItemRecord* back = AddBox(spread, kItemPlain, OnPage(0));
        ItemRecord* front = AddBox(spread, kItemPlain, OnPage(60));
        ASSERT_EQ(GetNextItem(spread, true), front);
        ItemRecord* item = c.toFront == c.moved ? back : front;
        RecordChange(item);
        ASSERT_EQ(UndoState.recorded, kUndoItemChange);
        c.toFront ? BringItemToFront(item) : SendItemToBack(item);
        EXPECT_EQ(UndoState.recorded, c.moved ? kUndoNothing : kUndoItemChange);
        EXPECT_EQ(GetNextItem(spread, true), c.toFront ? item : (item == back ? front : back));
        SetCurrentItem(nullptr);
        DisposeItem(front, false);
        DisposeItem(back, 0);
    }
}

// A frame record's style id: a negative one names a bitmap frame, which the
// item keeps as "ZFR2" tagged data with style 0; a plain style removes it.
TEST_F(UndoStateTest, ABitmapFrameStyleBecomesTaggedDataAndAPlainStyleRemovesIt) {
    ItemRecord* box = AddBox(spread, kItemTextBox, OnPage(0));
    FrameRecord record = GetItemFrameRecord(box);
    record.width = record.shade = record.gapShade = kFrameUnchanged;
    record.colour = record.gapColour = kColourUnchanged;
    record.styleClass = 2;
    record.styleId = -3;
    ApplyFrameRecord(box, record);
    EXPECT_EQ(box->frameStyle, 0);
    EXPECT_EQ(GetItemFrameRecord(box).styleClass, 0);
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("ZFR2")));
    record.styleClass = 1;
    record.styleId = 4;
    ApplyFrameRecord(box, record);
    EXPECT_EQ(box->frameStyle, 4);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("ZFR2")));
}

// Framing outside: a frame width change keeps the content area, so a path
// box grows by the change on every side as a rectangle box does.
TEST_F(UndoStateTest, AFrameWidthChangeWithFramingOutsideGrowsAPathBoxRoundItsContent) {
    CurrentDocument->settings.framing = 0;
    for (const bool path : {false, true}) {
        SCOPED_TRACE(path ? "path box" : "rectangle box");
        ItemRecord* box = path ? AddPathBox(spread, OnPage(0, 100, 100, 100)) : AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100));
        SetFrameWidthKeepingContent(box, Pt(4));
        FixedRect bounds{};
        if (path) GetPathBounds(box->geometry.path, &bounds);
        else bounds = box->geometry.box;
        EXPECT_NEAR(FixedToDouble(bounds.top), 96, 0.05);
        EXPECT_NEAR(FixedToDouble(bounds.left - pageLeft), -4, 0.05);
        EXPECT_NEAR(FixedToDouble(bounds.bottom), 204, 0.05);
        EXPECT_NEAR(FixedToDouble(bounds.right - pageLeft), 104, 0.05);
        EXPECT_EQ(box->frameWidth, Pt(4));
    }
}

// Undo of a split gives the picture box the picture it had before the split.
TEST_F(UndoStateTest, UndoOfASplitGivesThePictureBoxItsPictureBack) {
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0, 100, 100, 100)));
    ASSERT_NE(box, nullptr);
    box->shape = kShapePathBox;
    box->geometry.path = NewRectPath(OnPage(0, 100, 100, 100));
    box->content = AllocateHandleClear(16);
    DerefHandleAs<std::uint8_t>(box->content)[3] = 0x5A;
    box->pictureRecord = AllocateHandleClear(40);
    SetCurrentItem(box);
    PrepareUndo(kUndoSplitBox);
    RecordSplitPiece(box);
    // What the split did to the picture.
    DisposeHandleAndClear(&box->content);
    DisposeHandleAndClear(&box->pictureRecord);
    UndoLastOperation();
    ASSERT_NE(box->content, kNoHandle);
    ASSERT_EQ(GetHandleSize(box->content), 16);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(box->content)[3], 0x5A);
    EXPECT_EQ(GetHandleSize(box->pictureRecord), 40);
    ExpectConsistent();
}

// Undo and Redo of a change to a path shape recompute the Item menu state
// (its point and shape commands follow the shape).
TEST_F(UndoStateTest, UndoOfAPathShapeChangeRecomputesTheItemMenuState) {
    static int computed = 0;
    ToolDisplayServices& services = GetToolDisplayServices();
    const auto saved = services.computeItemMenuState;
    services.computeItemMenuState = [] { computed++; };
    int calls[2] = {};
    for (const bool path : {false, true}) {
        ItemRecord* item = path ? AddPathBox(spread, OnPage(0)) : AddBox(spread, kItemPlain, OnPage(0));
        RecordChange(item);
        computed = 0;
        UndoLastOperation();
        calls[path] = computed;
    }
    services.computeItemMenuState = saved;
    EXPECT_EQ(calls[1], calls[0] + 1);
}

// Deleting an anchored item takes its whole anchor out of the text and the
// selection behind it moves back by the anchor's length.
TEST_F(UndoStateTest, DeletingAnAnchoredItemRemovesItsAnchorFromTheText) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(0, 100, 200, 200));
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "abcde", 5), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 2, &id), 0);
    ItemRecord* anchored = AddAnchored(box, OnPage(10, 110, 20, 20));
    ASSERT_EQ(anchored->anchorId, id);
    const std::int32_t length = DerefStory(box->content)->length;
    ASSERT_GT(length, 6);
    DerefStory(box->content)->selectionStart = length - 2;
    DerefStory(box->content)->selectionEnd = length - 1;
    DeleteItemWithUndoRecord(anchored);
    const StoryRecord* story = DerefStory(box->content);
    ASSERT_EQ(story->length, 5);
    std::uint8_t text[8] = {};
    ReadStoryTextString(box->content, 0, 5, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "abcde");
    EXPECT_EQ(story->selectionStart, 3);
    EXPECT_EQ(story->selectionEnd, 4);
    EXPECT_EQ(box->anchoredCount, 0);
    EXPECT_FALSE(IsItemRecordInUse(anchored));
}

// A deletion that cannot keep its copy cannot be undone: it drops the state
// of the change before it rather than leaving it to act on other items.
TEST_F(UndoStateTest, ADeletionWithoutItsCopyLeavesNothingToUndo) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    MakePermanentGroup(spread, {a, b});
    RecordChange(a);
    const bool undoable = UndoableDeletionsPreference;
    UndoableDeletionsPreference = false;
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });  // OK
    EXPECT_TRUE(DeleteItemWithUndoRecord(b));
    SetAlertAnswerHook(previous);
    UndoableDeletionsPreference = undoable;
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

// Framing inside: the frame grows into the box, and the picture's offsets
// follow so that the picture stays where it was on the page.
TEST_F(UndoStateTest, AFrameWidthChangeWithFramingInsideKeepsThePictureInPlace) {
    CurrentDocument->settings.framing = 1;
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0, 100, 100, 100)));
    ASSERT_NE(box, nullptr);
    box->content = AllocateHandleClear(16);
    box->pictureRecord = AllocateHandleClear(40);
    SetPictureField(box, picture_fields::kScaleH, kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    InvalidateItemCaches(box, kChangeAll);
    const FixedPoint before = TransformPoint(0, 0, GetPictureTransform(box));
    const FixedRect rect = box->geometry.box;
    SetFrameWidthKeepingContent(box, Pt(6));
    EXPECT_EQ(box->geometry.box, rect) << "the box keeps its geometry";
    const FixedPoint after = TransformPoint(0, 0, GetPictureTransform(box));
    EXPECT_NEAR(FixedToDouble(after.h), FixedToDouble(before.h), 0.01);
    EXPECT_NEAR(FixedToDouble(after.v), FixedToDouble(before.v), 0.01);
    box->content = kNoHandle;  // not a real picture
}

// A group member shown with the Content tool stands for its group: the
// members' frames are kept all the same.
TEST_F(UndoStateTest, AMemberShownWithTheContentToolKeepsItsGroupsFrames) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    MakePermanentGroup(spread, {a, b});
    SetCurrentItem(a);
    ASSERT_EQ(CurrentItem, a);
    CurrentTool = kToolContent;
    Handle frames = kNoHandle;
    SaveGroupMemberFrames(true, &frames);
    CurrentTool = kToolItem;
    EXPECT_EQ(GetHandleSize(frames), 2 * static_cast<std::int32_t>(sizeof(FrameRecord)));
    DisposeHandleAndClear(&frames);
}

TEST_F(UndoStateTest, ALoneTextBoxComesBackWithItsText) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(0));
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "kept", 4), 0);
    DeleteItemWithUndoRecord(box);
    UndoLastOperation();
    auto* restored = AsTextBox(CurrentItem);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->content, kNoHandle);
    EXPECT_EQ(DerefStory(restored->content)->length, 4);
    ExpectConsistent();
}

// --- Content and copies ----------------------------------------------------------

TEST_F(UndoStateTest, APictureBoxGetsItsContentBackFromTheSlots) {
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0)));
    ASSERT_NE(box, nullptr);
    box->pictureRecord = AllocateHandleClear(40);
    box->content = AllocateHandleClear(16);
    SetPictureField(box, picture_fields::kOffsetH, Pt(5));
    const Handle record = box->pictureRecord, content = box->content;
    SetCurrentItem(box);
    // A Cut of the picture: the box keeps its frame, the picture goes to the slots.
    PrepareUndo(kUndoCut);
    UndoState.contentSlots[0] = std::exchange(box->content, kNoHandle);
    UndoState.contentSlots[1] = std::exchange(box->pictureRecord, kNoHandle);
    SetPictureField(box, picture_fields::kOffsetH, 0);
    UndoLastOperation();
    EXPECT_EQ(box->pictureRecord, record);
    EXPECT_EQ(box->content, content);
    EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(5));
    EXPECT_EQ(UndoState.contentSlots[0], kNoHandle) << "the box owns its content again";
    ExpectConsistent();
}

// Cut and Delete of a picture through the Edit commands: the picture that
// leaves the box is the one Undo puts back, and Redo takes it out again.
TEST_F(UndoStateTest, UndoOfAPictureCutOrDeleteGivesTheBoxItsPictureBack) {
    for (const bool cut : {true, false}) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0)));
        ASSERT_NE(box, nullptr);
        box->pictureRecord = AllocateHandleClear(40);
        box->content = AllocateHandleClear(16);
        SetPictureField(box, picture_fields::kOffsetH, Pt(5));
        const Handle record = box->pictureRecord, content = box->content;
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        if (cut) CutCommand();
        else DeleteCommand();
        ASSERT_EQ(box->content, kNoHandle) << cut;
        EXPECT_EQ(MenuText(), cut ? "&Undo Cut\tCtrl+Z" : "&Undo Deletion\tCtrl+Z");
        UndoLastOperation();
        EXPECT_EQ(box->content, content) << cut;
        EXPECT_EQ(box->pictureRecord, record) << cut;
        EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(5)) << cut;
        EXPECT_EQ(MenuText(), cut ? "&Redo Cut\tCtrl+Z" : "&Redo Deletion\tCtrl+Z");
        RedoLastOperation();
        EXPECT_EQ(box->content, kNoHandle) << cut;
        EXPECT_EQ(MenuText(), cut ? "&Undo Cut\tCtrl+Z" : "&Undo Deletion\tCtrl+Z");
        CurrentTool = kToolItem;
        ExpectConsistent();
    }
}

TEST_F(UndoStateTest, UndoOfADuplicationRemovesTheCopiesInFrontOfTheItem) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    SetCurrentItem(box);
    PrepareUndo(kUndoDuplication);
    UndoState.copyCount = 3;
    for (int i = 1; i <= 3; i++) AddBox(spread, kItemPlain, OnPage(10.0 * i));
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(300), box);  // behind it: stays
    UndoLastOperation();
    EXPECT_EQ(GetPreviousItem(box, true), nullptr) << "nothing in front of the item any more";
    EXPECT_TRUE(IsItemRecordInUse(other));
    EXPECT_EQ(MenuText(), "&Redo Duplication\tCtrl+Z");
    ExpectConsistent();
}

TEST_F(UndoStateTest, ATextBoxResizedWithItsTextGetsItsTextBack) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(0));
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "hello", 5), 0);
    const FixedRect rect = box->geometry.box;
    RecordChange(box, kItemChangeText);
    // The resize scales the box and its text (here: the text changes).
    box->geometry.box.right += Pt(50);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "X", 1), 0);
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(std::memcmp(&box->geometry.box, &rect, sizeof rect), 0) << round;
        EXPECT_EQ(DerefStory(box->content)->length, 5) << round;
        RedoLastOperation();
        EXPECT_EQ(DerefStory(box->content)->length, 6) << round;
    }
    PrepareUndo(kUndoNothing);  // the kept text goes with the state
    EXPECT_EQ(DerefStory(box->content)->length, 6);
    ExpectConsistent();
}

}  // namespace

// The document's link-source mark goes with the undo state: a deleted item
// put back restores it as it was when the deletion was recorded, whatever
// happened to it in between.
TEST_F(UndoStateTest, UndoOfADeletionPutsTheDocumentsLinkSourceMarkBack) {
    // The document record lives in a handle: read it afresh after each step.
    const auto marked = [] { return (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0; };
    const auto toggle = [] { CurrentDocument->documentFlags ^= kWindowFlagMarchingOutline; };
    for (const bool mark : {true, false}) {
        SCOPED_TRACE(mark ? "marked" : "clear");
        if (marked() != mark) toggle();
        ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100), nullptr);
        DeleteItemWithUndoRecord(box);
        ASSERT_EQ(UndoState.recorded, kUndoItemDeletion);
        EXPECT_EQ(UndoState.chainLinksShown, mark ? 1 : 0) << "recorded with the state";
        if (marked() == mark) toggle();
        UndoLastOperation();
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(marked(), mark) << "put back with the item";
        RedoLastOperation();
        EXPECT_EQ(UndoState.recorded, kUndoItemDeletion);
        if (marked() == mark) toggle();
        UndoLastOperation();
        EXPECT_EQ(marked(), mark) << "and again after Redo";
        ResetUndoState();
        ExpectConsistent();
    }
}
