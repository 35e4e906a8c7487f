#include <cerrno>
#include <vector>
#include "editing/clipboard_document.h"
#include "editing/duplicate.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document_dispose.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_handles.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_placement.h"
#include "model/item_regions.h"
#include "model/master_links.h"
#include "model/memory_purge.h"
#include "model/model_strings.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "model_fixture.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "system/module/module.h"
#include "tests/callback_subscriber.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace {

class ItemOperationsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        CautionAnswer() = nullptr;
        previousHook = SetAlertAnswerHook(AnswerCaution);
    }
    void TearDown() override {
        FailAllocationsAfter(0, 0);
        FailFileTransfersAfter(0, 0, 0);
        FreeItemGeometrySnapshot();
        KeepGeometrySnapshotForUndo(false);
        test_callbacks::StopHost();
        SetAlertAnswerHook(previousHook);
        EventModifiers = 0;
        UndoableDeletionsPreference = true;
        ModelTest::TearDown();
    }
    FixedRect OnPage(double left, double top = 100, double width = 50, double height = 50) {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    GroupRecord* Group(std::initializer_list<ItemRecord*> members) { return MakePermanentGroup(spread, members); }
    // The caution questions of a deletion are answered OK unless a test
    // answers them itself; other alerts are left to show.
    using CautionQuestion = bool (*)(const AlertQuestion& question);
    static CautionQuestion& CautionAnswer() {
        static CautionQuestion answer = nullptr;
        return answer;
    }
    static std::int16_t AnswerCaution(const AlertQuestion& question) {
        if (question.alertId != kAlertCaution) return -1;
        return !CautionAnswer() || CautionAnswer()(question) ? kAlertButtonOk : kAlertButtonCancel;
    }
    AlertAnswerHook previousHook = nullptr;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

// --- Placement ---------------------------------------------------------------

TEST_F(ItemOperationsTest, AnItemMayOverhangThePasteboardWhileTenPointsStayOnIt) {
    const Fixed right = spread->geometry.box.right;
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100));
    struct Case {
        double onPasteboard;
        std::uint16_t expected;
    };
    for (const Case& c : {Case{9, static_cast<std::uint16_t>(kSideLeft << 8 | kMessageOffPasteboard)}, Case{10, 0},
                          Case{50, 0}}) {
        box->geometry.box.left = right - Pt(c.onPasteboard);
        box->geometry.box.right = box->geometry.box.left + Pt(100);
        PlacementCheck check;
        BeginPlacementCheck(box, kPlacementMove, &check, nullptr);
        EXPECT_EQ(CheckItemPlacement(box, &check, false), c.expected) << c.onPasteboard << " pt on the pasteboard";
        EndPlacementCheck(&check);
    }
    EXPECT_STREQ(GetModelMessage(kMessageList, kMessageOffPasteboard),
                 "The item cannot be positioned off the pasteboard.");
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, TopAboveTheSpreadAndBadLinesAreRefused) {
    ItemRecord* tall = AddBox(spread, kItemPlain, OnPage(0, -5, 50, 60));
    PlacementCheck check;
    BeginPlacementCheck(tall, kPlacementMove, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(tall, &check, false), kSideTop << 8 | kMessageOffPasteboard);
    ItemRecord* line = AddBox(spread, kItemPlain, OnPage(0));
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(100), pageLeft};
    line->geometry.ends[1] = {Pt(100.5), pageLeft + Pt(0.5)};
    BeginPlacementCheck(line, kPlacementReshape, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(line, &check, true), kMessageLineTooShort);
    EXPECT_EQ(CheckItemPlacement(line, &check, false), 0);
    line->shape = kShapeOrthogonalLine;
    line->geometry.ends[1] = {Pt(103), pageLeft + Pt(10)};
    EXPECT_EQ(CheckItemPlacement(line, &check, true), kMessageBadOrthogonalLine);
}

TEST_F(ItemOperationsTest, ConstrainedItemsStayInsideTheirBoxAndTheBoxMustHoldThem) {
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(20, 120, 20, 20));
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), inner);
    GroupRecord* group = Group({inner, box});
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    ASSERT_EQ(GetGroupMember(group, 0), box);
    EXPECT_EQ(GetConstrainingBox(inner), box);

    OffsetItem(inner, Pt(70), 0, false);  // sticks out to the right
    PlacementCheck check;
    BeginPlacementCheck(inner, kPlacementMove, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(inner, &check, false), kSideRight << 8 | kMessageOutsideConstrainingBox);
    OffsetItem(inner, Pt(-70), 0, false);

    box->geometry.box.right = box->geometry.box.left + Pt(30);  // shrunk past its member
    BeginPlacementCheck(box, kPlacementResize, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(box, &check, false), kSideRight << 8 | kMessageMustContainConstrained);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ATextBoxBelowItsContentSizeIsTooSmallAndAsAMemberTheGroupSaysSo) {
    auto* text = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    text->textInsets[1] = text->textInsets[2] = Pt(4);
    text->geometry.box.right = text->geometry.box.left + Pt(6);
    PlacementCheck check;
    BeginPlacementCheck(text, kPlacementResize, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(text, &check, false), kSideRight << 8 | kMessageValueAtLeast);
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(200));
    GroupRecord* group = Group({text, other});
    BeginPlacementCheck(group, kPlacementResize, &check, nullptr);
    EXPECT_EQ(PlacementMessage(CheckItemPlacement(group, &check, false)), kMessageGroupItemTooSmall);
}

// --- Snapshots ---------------------------------------------------------------

TEST_F(ItemOperationsTest, ASnapshotOfAGroupRecordsTheGroupThenItsMembersLastFirst) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(120));
    GroupRecord* group = Group({a, b, c});
    SaveItemGeometry(group, true);
    ASSERT_EQ(CountSnapshotEntries(GeometrySnapshot), 4);
    const auto* entries = DerefHandleAs<GeometrySnapshotEntry>(GeometrySnapshot);
    EXPECT_EQ(entries[0].item, RefOf(group));
    EXPECT_EQ(entries[1].item, RefOf(c));
    EXPECT_EQ(entries[3].item, RefOf(a));
    // A sixth entry grows the list and keeps the first five.
    ItemRecord* d = AddBox(spread, kItemPlain, OnPage(180));
    ItemRecord* e = AddBox(spread, kItemPlain, OnPage(240));
    SaveItemGeometry(d, false);
    SaveItemGeometry(e, false);
    EXPECT_EQ(CountSnapshotEntries(GeometrySnapshot), 6);
    EXPECT_EQ(DerefHandleAs<GeometrySnapshotEntry>(GeometrySnapshot)[1].item, RefOf(c));
}

TEST_F(ItemOperationsTest, ARefusedTrialMoveRestoresExactRectanglesAndPaths) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10.3, 100.7));
    ItemRecord* shape = AddBox(spread, kItemPlain, OnPage(100));
    shape->shape = kShapePathBox;
    const std::uint8_t points[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(CopyBytesToNewHandle(points, &shape->geometry.path, sizeof points), 0);
    const FixedRect before = box->geometry.box;
    SaveItemGeometry(box, true);
    SaveItemGeometry(shape, false);
    OffsetItem(box, Pt(5000), Pt(3), false);
    DerefHandleAs<std::uint8_t>(shape->geometry.path)[4] = 99;
    box->angle = IntToFixed(30);
    RestoreItemGeometry();
    FreeItemGeometrySnapshot();
    EXPECT_EQ(box->geometry.box.left, before.left);
    EXPECT_EQ(box->geometry.box.top, before.top);
    EXPECT_EQ(box->geometry.box.right, before.right);
    EXPECT_EQ(box->angle, 0);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(shape->geometry.path)[4], 5);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ARestoredTextBoxRunsAroundWhatItRanAroundBeforeTheTrial) {
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 100, 100, 100));
    ItemRecord* obstacle = AddBox(spread, kItemPlain, OnPage(30, 120, 40, 40));
    obstacle->runaroundType = 1;
    ShapeRegion wrap = GetTextBoxWrapRegion(text);
    ASSERT_FALSE(IsShapeRegionEmpty(wrap));
    DisposeShapeRegion(&wrap);
    // The trial move takes the box clear of the obstacle, and its wrap is
    // looked at there before the move is refused.
    SaveItemGeometry(text, true);
    OffsetItem(text, Pt(300), 0, false);
    wrap = GetTextBoxWrapRegion(text);
    EXPECT_TRUE(IsShapeRegionEmpty(wrap));
    DisposeShapeRegion(&wrap);
    RestoreItemGeometry();
    FreeItemGeometrySnapshot();
    wrap = GetTextBoxWrapRegion(text);
    EXPECT_FALSE(IsShapeRegionEmpty(wrap));
    DisposeShapeRegion(&wrap);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, AKeptSnapshotOwnsItsPathCopiesAndUndoRedoes) {
    ItemRecord* shape = AddBox(spread, kItemPlain, OnPage(100));
    shape->shape = kShapePathBox;
    const std::uint8_t points[] = {1, 2, 3, 4};
    ASSERT_EQ(CopyBytesToNewHandle(points, &shape->geometry.path, sizeof points), 0);
    const std::int32_t handles = CountLiveHandles();
    SaveItemGeometry(shape, true);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    ASSERT_NE(UndoGeometrySnapshot, kNoHandle);
    DerefHandleAs<std::uint8_t>(shape->geometry.path)[0] = 42;
    UndoItemGeometryChange();
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(shape->geometry.path)[0], 1);
    UndoItemGeometryChange();  // the exchanged list redoes the change
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(shape->geometry.path)[0], 42);
    KeepGeometrySnapshotForUndo(false);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(ItemOperationsTest, NudgingOffThePasteboardBeepsAndNudgingOffItsPageCutsTheMasterLink) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10));
    box->masterItemNumber = 3;
    SetCurrentItem(box);
    const std::int32_t beeps = CountSystemBeeps();
    const FixedRect before = box->geometry.box;
    EXPECT_FALSE(NudgeCurrentItem(Pt(5000), 0));
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(box->geometry.box.left, before.left);
    EXPECT_TRUE(NudgeCurrentItem(-Pt(200), 0));
    EXPECT_EQ(box->masterItemNumber, 0);
    EXPECT_TRUE(IsItemOffPage(box, 1));
    EXPECT_TRUE(IsItemOffPage(box, 0));
    EXPECT_TRUE(IsItemOffPage(box, kOnNoPage));
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, FramePixelWidthFollowsTheViewScaleOfAUserDocument) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10));
    box->frameWidth = Pt(0.6);
    EXPECT_EQ(GetFramePixelWidth(box), 1);
    CurrentDocument->settings.viewScale = kFixedOne / 4;
    EXPECT_EQ(GetFramePixelWidth(box), 0);
}

// --- Groups and deletion -----------------------------------------------------

TEST_F(ItemOperationsTest, DeletingOneOfTwoMembersDissolvesTheGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    GroupRecord* group = Group({a, b});
    const std::int32_t live = CountLiveItems();
    DisposeItem(a, true);
    EXPECT_EQ(b->group, kNoItem);
    EXPECT_EQ(spread->firstGroup, kNoItem);
    EXPECT_EQ(CountLiveItems(), live - 2);
    (void)group;
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ANestedGroupOfTwoMergesIntoItsParentWhenAMemberGoes) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(120));
    GroupRecord* inner = Group({a, b});
    GroupRecord* outer = Group({inner, c});
    DisposeItem(a, true);
    EXPECT_EQ(b->group, RefOf(outer));
    EXPECT_EQ(c->group, RefOf(outer));
    EXPECT_EQ(outer->memberCount, 2);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, DeletingTheConstrainingBoxLeavesAnOrdinaryGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(10, 110, 10, 10));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(30, 110, 10, 10));
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), a);
    GetNextItem(b, false);
    GroupRecord* group = Group({a, b, box});
    RelinkItemAfter(box, GetSpreadLastItem(spread, 0));
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    DisposeItem(box, true);
    EXPECT_FALSE(group->groupFlags & kGroupConstrained);
    EXPECT_EQ(group->memberCount, 2);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, AnAnchoredItemIsNotDeletedDirectlyAndASpreadTakesAllItsItems) {
    auto* text = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    ItemRecord* anchored = AddAnchored(text, OnPage(5, 105, 5, 5));
    const std::int32_t live = CountLiveItems();
    DisposeItem(anchored, true);
    EXPECT_EQ(CountLiveItems(), live);
    DisposeItem(text, true);  // its anchored items go with its text
    EXPECT_EQ(CountLiveItems(), live - 2);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, UngroupPullsAMemberBeyondTheSpreadBackAndGroupMakesItPermanent) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    GroupRecord* group = Group({a, b});
    const Fixed right = spread->geometry.box.right;
    OffsetItem(b, right + Pt(100) - b->geometry.box.left, 0, false);
    SetCurrentItem(group);
    UngroupSelection();
    EXPECT_TRUE(group->groupFlags & kGroupTemporary);
    EXPECT_EQ(b->geometry.box.left, right - Pt(10));
    GroupSelection();
    EXPECT_FALSE(group->groupFlags & kGroupTemporary);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ALineCannotConstrainAndAnOverlappingMemberPreventsIt) {
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(90, 100, 20, 20));
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), inner);
    GroupRecord* group = Group({inner, box});
    EXPECT_FALSE(CanConstrainGroup(group));  // the member overlaps the box's edge
    OffsetItem(inner, -Pt(50), 0, false);
    EXPECT_TRUE(CanConstrainGroup(group));
    box->shape = kShapeLine;
    EXPECT_FALSE(CanConstrainGroup(group));
}

// --- Copying and converting ---------------------------------------------------

TEST_F(ItemOperationsTest, ACopyOwnsEverythingAndTakesTheNextItemNumber) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0));
    Handle name = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("name", &name, 4), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("Vnam"), name), kTaggedDone);
    FreeHandle(name);
    ItemRecord* copy = nullptr;
    ASSERT_EQ(DuplicateItemRecord(0, 0, box, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->taggedData, box->taggedData);
    EXPECT_EQ(copy->itemNumber, CurrentDocument->settings.itemCounter);
    EXPECT_EQ(copy->next, kNoItem);
    RelinkItemAfter(copy, spread);
    ExpectConsistent();
}

// The embedded object read with a box is the box's own: its copy gets its
// own bytes, and each goes when its item goes.
TEST_F(ItemOperationsTest, AnEmbeddedObjectIsCopiedWithItsBoxAndFreedWithIt) {
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0)));
    ASSERT_NE(box, nullptr);
    const std::int32_t handles = CountLiveHandles();
    ASSERT_EQ(CopyBytesToNewHandle("object", &box->embeddedObject, 6), 0);
    ItemRecord* copy = nullptr;
    ASSERT_EQ(DuplicateItemRecord(0, 0, box, &copy), 0);
    ASSERT_NE(copy->embeddedObject, kNoHandle);
    EXPECT_NE(copy->embeddedObject, box->embeddedObject);
    EXPECT_EQ(std::string(DerefHandleAs<char>(copy->embeddedObject), 6), "object");
    FreeItemAndData(copy);
    EXPECT_EQ(GetHandleSize(box->embeddedObject), 6) << "the source keeps its object";
    EXPECT_EQ(CountLiveHandles(), handles + 1) << "the copy's object went with it";
}

TEST_F(ItemOperationsTest, ADuplicateThatRunsOutOfMemoryReportsItAndLeavesNothingBehind) {
    auto* text = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    ASSERT_EQ(CreateBoxStory(text, 0), 0);
    ASSERT_EQ(InsertStoryBytes(text->content, 0, "hello", 5), 0);
    Handle tagged = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("data", &tagged, 4), 0);
    SetTaggedData(TaggedItem(text), kTaggedItem, MakeTag("Vtst"), tagged);
    FreeHandle(tagged);
    const std::int32_t handles = CountLiveHandles();
    const std::int32_t items = CountLiveItems();
    for (int successes = 0; successes < 8; successes++) {
        FailAllocationsAfter(successes, -1);
        ItemRecord* copy = nullptr;
        const std::int16_t error = DuplicateItemRecord(0, 0, text, &copy);
        FailAllocationsAfter(0, 0);
        if (error == 0) {
            ASSERT_NE(copy, nullptr);
            DisposeItem(copy, false);
            break;
        }
        EXPECT_EQ(error, kMemoryFull) << successes;
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(CountLiveHandles(), handles) << successes;
        EXPECT_EQ(CountLiveItems(), items) << successes;
    }
}

TEST_F(ItemOperationsTest, APictureCopyWithoutMemoryTakesTheDataOnlyWhenTheScratchWriteSucceeded) {
    auto* picture = AsPictureBox(AddBox(spread, kItemPictureBox, OnPage(0)));
    std::vector<std::uint8_t> data(300, 7);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &picture->content, 300), 0);
    const Handle original = picture->content;
    // The scratch write fails: the source keeps its data, the copy fails.
    FailFileTransfersAfter(0, 1000, EIO);
    FailAllocationsAfter(1, 1);  // the record succeeds, the data copy fails
    ItemRecord* copy = nullptr;
    EXPECT_EQ(DuplicateItemRecord(0, 0, picture, &copy), kMemoryFull);
    FailAllocationsAfter(0, 0);
    EXPECT_EQ(picture->content, original);
    EXPECT_EQ(picture->contentReference, 0);
    // With the scratch copy written, the copy takes the data over and the
    // source reloads from the scratch copy.
    FailFileTransfersAfter(0, 0, 0);
    FailAllocationsAfter(1, 1);
    ASSERT_EQ(DuplicateItemRecord(0, 0, picture, &copy), 0);
    FailAllocationsAfter(0, 0);
    EXPECT_EQ(AsPictureBox(copy)->content, original);
    EXPECT_LT(picture->contentReference, 0);
    EXPECT_EQ(picture->content, kNoHandle);
    const Handle reloaded = LoadPictureData(picture);
    ASSERT_NE(reloaded, kNoHandle);
    EXPECT_EQ(GetHandleSize(reloaded), 300);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(reloaded)[299], 7);
    RelinkItemAfter(copy, spread);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ChangingTheKindKeepsStackingGroupGeometryAndTaggedData) {
    ItemRecord* back = AddBox(spread, kItemPlain, OnPage(200));
    ItemRecord* text = AddBox(spread, kItemTextBox, OnPage(0));
    ItemRecord* front = AddBox(spread, kItemPlain, OnPage(100));
    ASSERT_EQ(CreateBoxStory(AsTextBox(text), 0), 0);
    text->frameWidth = Pt(2);
    text->runaroundType = 1;
    const Fixed outsets[4] = {Pt(2), Pt(4), Pt(2), Pt(4)};
    std::memcpy(text->runaroundOutsets, outsets, sizeof outsets);
    text->backgroundColor = 7;
    Handle tagged = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("abcd", &tagged, 4), 0);
    SetTaggedData(TaggedItem(text), kTaggedItem, MakeTag("Vtst"), tagged);
    FreeHandle(tagged);
    GroupRecord* group = Group({text, back});
    const FixedRect rect = text->geometry.box;
    const std::uint32_t number = text->itemNumber;
    ItemRecord* picture = ChangeItemKind(text, kItemPictureBox);
    ASSERT_NE(picture, text);
    EXPECT_EQ(picture->kind, kItemPictureBox);
    EXPECT_EQ(GetNextItem(front, true), picture);
    EXPECT_EQ(GetNextItem(picture, true), back);
    EXPECT_EQ(picture->group, RefOf(group));
    EXPECT_EQ(GetGroupMember(group, 0), picture);
    EXPECT_EQ(picture->geometry.box.left, rect.left);
    EXPECT_EQ(picture->frameWidth, Pt(2));
    EXPECT_EQ(picture->itemNumber, number);
    EXPECT_TRUE(HasTaggedData(TaggedItem(picture), kTaggedItem, MakeTag("Vtst")));
    EXPECT_EQ(std::memcmp(picture->runaroundOutsets, outsets, sizeof outsets), 0);
    EXPECT_EQ(picture->backgroundColor, 1);  // the picture box tool's
    ExpectConsistent();
    // Back to a text box: the text box tool's insets and a story of its own.
    auto* again = AsTextBox(ChangeItemKind(picture, kItemTextBox));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(DerefStory(again->content), nullptr);
    EXPECT_EQ(again->textInsets[0], kFixedOne);
    EXPECT_EQ(again->columnCount, 1);
    EXPECT_EQ(GetGroupMember(group, 0), again);
    // No tool makes a picture box of a line: the line stays.
    ItemRecord* line = AddBox(spread, kItemPlain, OnPage(300));
    line->shape = kShapeLine;
    EXPECT_EQ(ChangeItemKind(line, kItemPictureBox), line);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ClosingTheCurrentDocumentLeavesTheClipboardCurrentNotAFreedSlot) {
    const std::int16_t second = NewDocument(false);
    ASSERT_EQ(second, 1);
    DisposeDocument(GetDocumentRecord(second));
    EXPECT_EQ(CurrentDocument, ClipboardDocument);
    EXPECT_EQ(CurrentDocumentSlot, kClipboardDocumentSlot);
    EXPECT_TRUE(IsDocumentSlotInUse(CurrentDocumentSlot));
}

}  // namespace


namespace {

TEST_F(ItemOperationsTest, DeletingOneCellOfATableDeletesTheWholeTable) {
    ItemRecord* cells[3];
    for (int i = 0; i < 3; i++) {
        cells[i] = AddBox(spread, kItemTextBox, OnPage(10 + 30 * i, 100, 30, 30));
        ASSERT_EQ(CreateBoxStory(AsTextBox(cells[i]), 0), 0);
        cells[i]->itemFlags |= kItemTableFlag;
    }
    ItemRecord* outside = AddBox(spread, kItemPlain, OnPage(300));
    GroupRecord* table = Group({cells[0], cells[1], cells[2]});
    table->itemFlags |= kItemTableFlag;
    EXPECT_TRUE(DeleteItem(cells[1]));
    // The table and its three cells went; their undo copy is the clipboard's.
    EXPECT_EQ(GetNextItem(spread, true), outside);
    EXPECT_EQ(GetNextItem(outside, true), nullptr);
    ItemRecord* copy = GetScratchSpreadItem(kClipboardDocumentSlot, kUndoDeletionSpread);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CountGroupMembers(AsGroup(copy)), 3);
    EXPECT_TRUE(IsItemRecordInUse(outside));
    EXPECT_EQ(spread->firstGroup, kNoItem);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ACancelledDeleteOfAGroupCutsNoChainLink) {
    auto* inside = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    auto* beyond = AsTextBox(AddBox(spread, kItemTextBox, OnPage(200)));
    ASSERT_EQ(CreateBoxStory(inside, 0), 0);
    ASSERT_EQ(CreateBoxStory(beyond, 0), 0);
    InsertStoryBytes(inside->content, 0, "linked text", 11);
    LinkTextBoxes(inside, beyond);
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(60));
    GroupRecord* group = Group({inside, other});
    CautionAnswer() = [](const AlertQuestion&) { return false; };
    EXPECT_FALSE(DeleteItem(group));
    CautionAnswer() = nullptr;
    EXPECT_EQ(inside->nextBox, RefOf(beyond));
    EXPECT_EQ(beyond->previousBox, RefOf(inside));
    EXPECT_TRUE(DeleteItem(group));  // OK: the crossing link is cut, the outside box gets a story of its own
    EXPECT_EQ(beyond->previousBox, kNoItem);
    EXPECT_NE(DerefStory(beyond->content), nullptr);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, AMarqueeTouchingMembersOfAGroupSelectsTheGroupOnce) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* lone = AddBox(spread, kItemPlain, OnPage(120));
    GroupRecord* group = Group({a, b});
    SelectItemsInRect(1, OnPage(-10, 90, 200, 70));
    GroupRecord* selection = AsGroup(CurrentItem);
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->memberCount, 2);
    EXPECT_EQ(GetGroupMember(selection, 0), lone);
    EXPECT_EQ(GetGroupMember(selection, 1), group);
    ExpectConsistent();
}

}  // namespace

#include "model/item_transfer.h"

namespace {

TEST_F(ItemOperationsTest, CopyingTheThirdBoxOfAChainGivesAnUnlinkedBoxWhoseStoryStartsAtItsText) {
    TextBoxRecord* boxes[3];
    for (int i = 0; i < 3; i++) boxes[i] = AsTextBox(AddBox(spread, kItemTextBox, OnPage(60.0 * i)));
    ASSERT_EQ(CreateBoxStory(boxes[0], 0), 0);
    const std::string text = "first part|second part|third part";
    InsertStoryBytes(boxes[0]->content, 0, text.data(), static_cast<std::int32_t>(text.size()));
    LinkTextBoxes(boxes[0], boxes[1]);
    LinkTextBoxes(boxes[1], boxes[2]);
    boxes[1]->firstCharOffset = 11;  // as composition placed the text
    boxes[2]->firstCharOffset = 23;
    const std::int16_t target = NewDocument(false);
    SpreadRecord* targetSpread = GetSpreadByIndex(1);  // the new document is current
    SetCurrentDocument(0);
    ItemRecord* copy = CopyItemToDocument(0, boxes[2], target, targetSpread);
    ASSERT_NE(copy, nullptr);
    TextBoxRecord* box = AsTextBox(copy);
    EXPECT_EQ(box->previousBox, kNoItem);
    EXPECT_EQ(box->nextBox, kNoItem);
    std::string copied(static_cast<std::size_t>(GetStoryLength(box->content)), '\0');
    ReadStoryText(box->content, 0, static_cast<std::int32_t>(copied.size()), copied.data());
    EXPECT_EQ(copied, "third part");
    EXPECT_EQ(boxes[1]->nextBox, RefOf(boxes[2]));  // the source chain is as it was
    EXPECT_EQ(GetStoryLength(boxes[0]->content), static_cast<std::int32_t>(text.size()));
    ExpectConsistent();
    SetCurrentDocument(target);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, CopyingAConstrainedGroupKeepsItsBoxFirstAndItsChainsInside) {
    auto* a = AsTextBox(AddBox(spread, kItemTextBox, OnPage(10, 110, 20, 20)));
    auto* b = AsTextBox(AddBox(spread, kItemTextBox, OnPage(40, 110, 20, 20)));
    ASSERT_EQ(CreateBoxStory(a, 0), 0);
    LinkTextBoxes(a, b);
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), GetSpreadLastItem(spread, 0));
    GroupRecord* group = Group({a, b, box});
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    ItemRecord* copy = CopyItemToDocument(0, group, 0, GetSpreadLastItem(spread, 0));
    ASSERT_NE(copy, nullptr);
    GroupRecord* copied = AsGroup(copy);
    ASSERT_EQ(copied->memberCount, 3);
    EXPECT_NE(GetGroupMember(copied, 0), box);
    EXPECT_EQ(GetGroupMember(copied, 0)->kind, kItemPlain);
    auto* first = AsTextBox(GetGroupMember(copied, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextBoxAt(first->nextBox), AsTextBox(GetGroupMember(copied, 2)));
    EXPECT_NE(first->content, a->content);
    ExpectConsistent();
}

}  // namespace

#include "model/stacking_order.h"

namespace {

TEST_F(ItemOperationsTest, StackingCommandsMoveOnePlaceOrToTheEndsAndKeepGroupsTogether) {
    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(120));  // front: a b c
    SetCurrentItem(c);
    BringForwardOrToFront(true);  // a c b
    EXPECT_EQ(GetNextItem(a, true), c);
    BringForwardOrToFront(false);  // c a b
    EXPECT_EQ(GetSpreadFirstItem(1, true), c);
    BringForwardOrToFront(false);  // the front-most stays
    EXPECT_EQ(GetSpreadFirstItem(1, true), c);
    SendBackwardOrToBack(false);  // a b c
    EXPECT_EQ(GetSpreadLastItem(spread, 0), c);
    // A group moves its members together, in their order.
    GroupRecord* group = Group({a, b});
    SetCurrentItem(group);
    SendBackwardOrToBack(false);
    EXPECT_EQ(GetSpreadFirstItem(1, true), c);
    EXPECT_EQ(GetNextItem(c, true), a);
    EXPECT_EQ(GetNextItem(a, true), b);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, SendToBackLeavesAConstrainedMemberInFrontOfItsBox) {
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(20, 120, 20, 20));
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), inner);
    ItemRecord* behind = AddBox(spread, kItemPlain, OnPage(300), box);
    GroupRecord* group = Group({inner, box});
    ToggleGroupConstraint(group);
    SendItemToBack(inner);
    EXPECT_EQ(GetNextItem(inner, true), box);
    EXPECT_EQ(GetNextItem(box, true), behind);
    ExpectConsistent();
}

}  // namespace


namespace {

TEST_F(ItemOperationsTest, ShiftClickingBuildsASelectionThatCollapsesToItsLastMember) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ASSERT_TRUE(SelectItem(a));
    AddToSelection(b);
    GroupRecord* selection = AsGroup(CurrentItem);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->groupFlags & kGroupTemporary);
    AddToSelection(a);  // removed again: the selection of one is b
    EXPECT_EQ(CurrentItem, b);
    EXPECT_EQ(b->group, kNoItem);
    EXPECT_EQ(spread->firstGroup, kNoItem);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, TheItemToolSelectsTheOutermostGroupAndCreationToolsNoGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    GroupRecord* group = Group({a, b});
    CurrentTool = kToolItem;
    ASSERT_TRUE(SelectItem(a));
    EXPECT_EQ(CurrentItem, group);
    SelectItem(nullptr);
    CurrentTool = 12;
    EXPECT_FALSE(SelectItem(group));
    EXPECT_EQ(CurrentItem, nullptr);
    CurrentTool = kToolItem;
    bool boxes = false, lines = false;
    std::uint8_t kind = 9;
    GetSelectionKinds(group, &boxes, &lines, &kind);
    EXPECT_TRUE(boxes);
    EXPECT_FALSE(lines);
    EXPECT_EQ(kind, kItemPlain);
    EXPECT_EQ(GetFrontMember(group), b);
}

TEST_F(ItemOperationsTest, AModuleItemIsAsSmallAsItsModuleSaysAndItsModuleHearsOfItsEnd) {
    static std::vector<std::int16_t> heard;
    heard.clear();
    test_callbacks::Listen({kCallbackModuleMinimumSize, kCallbackModuleContentLost}, [](std::int16_t callback, void* record) {
        auto* about = static_cast<ModuleItemCallbackRecord*>(record);
        if (callback == kCallbackModuleMinimumSize) {
            about->minimumWidth = Pt(40);
            about->minimumHeight = Pt(10);
        }
        if (callback == kCallbackModuleMinimumSize || callback == kCallbackModuleContentLost) heard.push_back(callback);
    });
    ItemRecord* item = AddBox(spread, kItemModule, OnPage(0, 100, 30, 30));
    ASSERT_EQ(CopyBytesToNewHandle("data", &item->content, 4), 0);
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(item, &check, false), kSideRight << 8 | kMessageValueAtLeast);
    EndPlacementCheck(&check);
    item->geometry.box.right = item->geometry.box.left + Pt(50);
    BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
    EXPECT_EQ(CheckItemPlacement(item, &check, false), 0);
    EndPlacementCheck(&check);
    DisposeItem(item, true);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2], kCallbackModuleContentLost);
    ExpectConsistent();
}

// However a module item loses its content (deleted, stripped for reuse by a
// master, or replaced by its master's), the module hears of it first and
// the content's scratch copy goes with it.
TEST_F(ItemOperationsTest, AModuleItemsContentGoesWithItsScratchCopy) {
    static int told;
    told = 0;
    test_callbacks::Listen({kCallbackModuleContentLost}, [](std::int16_t callback, void*) { told += callback == kCallbackModuleContentLost; });
    ItemRecord* item = AddBox(spread, kItemModule, OnPage(0, 100, 30, 30));
    ASSERT_EQ(CopyBytesToNewHandle("data", &item->content, 4), 0);
    ASSERT_EQ(PurgeItemData(item, kItemPictureData), 0);
    ASSERT_LT(item->contentReference, 0);
    const std::int32_t copyBlock = -item->contentReference;
    ASSERT_TRUE(IsScratchBlockInUse(copyBlock));
    ReleaseModuleContent(item);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(item->content, kNoHandle);
    EXPECT_EQ(item->contentReference, 0);
    EXPECT_FALSE(IsScratchBlockInUse(copyBlock));
    DisposeItem(item, false);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, TextPathsAreToldOfContentEditingAndAreNoTextBoxesInASelection) {
    ItemRecord* path = AddBox(spread, kItemTextBox, OnPage(0));
    path->shape = kShapeLine;
    path->geometry.ends[0] = {Pt(100), pageLeft};
    path->geometry.ends[1] = {Pt(100), pageLeft + Pt(50)};
    ItemRecord* box = AddBox(spread, kItemTextBox, OnPage(100));
    static std::vector<std::pair<std::int16_t, ItemRecord*>> heard;
    heard.clear();
    test_callbacks::Listen({kCallbackTextPathSelected, kCallbackTextPathDeselected}, [](std::int16_t callback, void* record) {
        if (callback == kCallbackTextPathSelected || callback == kCallbackTextPathDeselected) {
            heard.push_back({callback, static_cast<TextPathCallbackRecord*>(record)->item});
        }
    });
    CurrentTool = kToolContent;
    ASSERT_TRUE(SelectItem(path));
    ASSERT_TRUE(SelectItem(box));
    CurrentTool = kToolItem;
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(kCallbackTextPathSelected, path));
    EXPECT_EQ(heard[1], std::make_pair(kCallbackTextPathDeselected, path));
    SelectItem(nullptr);
    GroupRecord* both = Group({path, box});
    bool boxes = true, lines = true;
    std::uint8_t kind = 9;
    GetSelectionKinds(both, &boxes, &lines, &kind);
    EXPECT_FALSE(lines);
    EXPECT_FALSE(boxes);
    EXPECT_EQ(kind, 0);
    {
        // The same with the text box first: older, so first in any order.
        ItemRecord* firstBox = AddBox(spread, kItemTextBox, OnPage(200));
        ItemRecord* laterPath = AddBox(spread, kItemTextBox, OnPage(300));
        laterPath->shape = kShapeLine;
        laterPath->geometry.ends[0] = {Pt(100), pageLeft + Pt(300)};
        laterPath->geometry.ends[1] = {Pt(100), pageLeft + Pt(350)};
        GroupRecord* boxFirst = Group({firstBox, laterPath});
        ASSERT_EQ(GetGroupMember(boxFirst, 0), firstBox);
        kind = 9;
        GetSelectionKinds(boxFirst, &boxes, &lines, &kind);
        EXPECT_FALSE(lines);
        EXPECT_EQ(kind, 0) << "a text path and a text box are not of one kind";
        DissolveGroup(boxFirst);
    }
    // Items hidden in the show mode are not selected by Select All.
    DissolveGroup(both);
    CurrentDocument->settings.showMode = 2;
    box->flags |= kItemFlagShowMode;
    SelectAllItems(1);
    EXPECT_EQ(CurrentItem, box);
    CurrentDocument->settings.showMode = 0;
    ExpectConsistent();
}

}  // namespace


namespace {

TEST_F(ItemOperationsTest, HandlePointsAndDraggingAHandleMoveOnlyItsEdges) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 50));
    const FixedRect r = box->geometry.box;
    HandleHit hit{box, kNoHandle, 0, 8, 2, 0};
    FixedPoint point = GetItemHandlePoint(hit);
    EXPECT_EQ(point.v, r.bottom);
    EXPECT_EQ(point.h, r.right);
    hit.handle = 4;
    point = GetItemHandlePoint(hit);
    EXPECT_EQ(point.v, r.top + (r.bottom - r.top) / 2);
    EXPECT_EQ(point.h, r.left);
    hit.handle = 2;  // top centre: only the top edge follows
    MoveItemHandle(hit, r.top - Pt(10), r.left + Pt(500), kConstrainNone);
    EXPECT_EQ(box->geometry.box.top, r.top - Pt(10));
    EXPECT_EQ(box->geometry.box.left, r.left);
    EXPECT_EQ(box->geometry.box.right, r.right);
    EXPECT_EQ(box->geometry.box.bottom, r.bottom);
    // Right centre with the proportion kept: twice as wide, twice as tall, centred.
    const FixedRect before = box->geometry.box;
    hit.handle = 5;
    MoveItemHandle(hit, 0, before.left + 2 * (before.right - before.left), kConstrainProportional);
    const Fixed height = box->geometry.box.bottom - box->geometry.box.top;
    EXPECT_EQ(height, 2 * (before.bottom - before.top));
    EXPECT_EQ(box->geometry.box.top + height / 2, before.top + (before.bottom - before.top) / 2);
}

TEST_F(ItemOperationsTest, TheHandlesOfASlantedBoxStandOnItsSlantedCorners) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 50));
    box->skew = IntToFixed(20);
    InvalidateItemCaches(box, 0x8180);
    const FixedRect r = box->geometry.box;
    struct Case {
        std::int16_t handle;
        Fixed v, h;
    };
    const Case cases[] = {{1, r.top, r.left}, {3, r.top, r.right}, {6, r.bottom, r.left}, {8, r.bottom, r.right}};
    for (const Case& c : cases) {
        const FixedPoint shown = TransformPoint(c.v, c.h, GetItemTransform(box));
        const FixedPoint point = GetItemHandlePoint({box, kNoHandle, 0, c.handle, 2, 0});
        EXPECT_NEAR(point.h, shown.h, 64) << "handle " << c.handle;
        EXPECT_NEAR(point.v, shown.v, 64) << "handle " << c.handle;
    }
    // Dragging a corner to where it is shown leaves the box as it was.
    const FixedPoint corner = GetItemHandlePoint({box, kNoHandle, 0, 8, 2, 0});
    MoveItemHandle({box, kNoHandle, 0, 8, 2, 0}, corner.v, corner.h, kConstrainNone);
    EXPECT_NEAR(box->geometry.box.right, r.right, 2);
    EXPECT_NEAR(box->geometry.box.bottom, r.bottom, 2);
    EXPECT_NEAR(box->geometry.box.left, r.left, 2);
    EXPECT_NEAR(box->geometry.box.top, r.top, 2);
}

TEST_F(ItemOperationsTest, RotatingAGroupTurnsEachMemberAboutTheSameCentre) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0, 100, 20, 20));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(80, 100, 20, 20));
    GroupRecord* group = Group({a, b});
    const FixedRect bounds = group->geometry.box;
    const Fixed cv = bounds.top + (bounds.bottom - bounds.top) / 2;
    const Fixed ch = bounds.left + (bounds.right - bounds.left) / 2;
    RotateItemAboutPoint(group, IntToFixed(90), cv, ch, false);
    EXPECT_EQ(a->angle, IntToFixed(90));
    EXPECT_EQ(b->angle, IntToFixed(90));
    // The members now stand one above the other about the same centre.
    const Fixed aCentreH = (a->geometry.box.left + a->geometry.box.right) / 2;
    const Fixed bCentreH = (b->geometry.box.left + b->geometry.box.right) / 2;
    EXPECT_NEAR(aCentreH, ch, 2);
    EXPECT_NEAR(bCentreH, ch, 2);
    const Fixed aCentreV = (a->geometry.box.top + a->geometry.box.bottom) / 2;
    const Fixed bCentreV = (b->geometry.box.top + b->geometry.box.bottom) / 2;
    EXPECT_NEAR(aCentreV + bCentreV, 2 * cv, 4);
    EXPECT_NEAR(std::abs(aCentreV - bCentreV), Pt(80), 4);
    ExpectConsistent();
}


TEST_F(ItemOperationsTest, AGroupTakesTheAngleMostOfItsMembersShare) {
    struct Case {
        std::vector<std::pair<std::uint8_t, double>> members;  // shape, angle
        double expected;
    };
    const Case cases[] = {
        {{{kShapeOrthogonalLine, 0}, {kShapeOrthogonalLine, 90}}, 90},
        {{{kShapeRectangle, 30}, {kShapeRectangle, 30}, {kShapeRectangle, 0}}, 30},
        {{{kShapeRectangle, 30}, {kShapeRectangle, 0}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<ItemRecord*> items;
        double left = 0;
        for (const auto& [shape, angle] : c.members) {
            ItemRecord* item = AddBox(spread, kItemPlain, OnPage(left));
            item->shape = shape;
            if (shape == kShapeOrthogonalLine) {
                item->geometry.ends[0] = {Pt(100), pageLeft + Pt(left)};
                item->geometry.ends[1] = {Pt(150), pageLeft + Pt(left)};
            }
            item->angle = Pt(angle);
            items.push_back(item);
            left += 60;
        }
        GroupRecord* group = NewGroupItem(spread);
        for (ItemRecord* item : items) AddItemToGroup(item, false);
        UpdateGroupGeometry(group);
        EXPECT_EQ(group->angle, Pt(c.expected)) << c.expected;
        SetCurrentItem(nullptr);
        DissolveGroup(group);
        for (ItemRecord* item : items) DisposeItem(item, false);
    }
    ExpectConsistent();
}


// Every corner of a member, as drawn, lies inside the group's box as the
// group's own turn shows it.
TEST_F(ItemOperationsTest, ATurnedGroupsBoxHoldsItsSlantedMembersAndTurnedMemberGroups) {
    auto corners = [](ItemRecord* item, std::vector<FixedPoint>& out, auto& self) -> void {
        if (GroupRecord* group = AsGroup(item)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) self(GetGroupMember(group, i), out, self);
            return;
        }
        const FixedRect r = item->geometry.box;
        for (int i = 0; i < 4; i++)
            out.push_back(TransformPoint(i < 2 ? r.top : r.bottom, i % 2 ? r.right : r.left, GetItemTransform(item)));
    };
    auto expectHeld = [&](GroupRecord* group, const char* what) {
        std::vector<FixedPoint> points;
        corners(group, points, corners);
        const FixedRect box = group->geometry.box;
        for (const FixedPoint p : points) {
            const FixedPoint own = TransformPoint(p.v, p.h, GetItemInverseTransform(group));
            EXPECT_GE(own.h, box.left - Pt(0.01)) << what;
            EXPECT_LE(own.h, box.right + Pt(0.01)) << what;
            EXPECT_GE(own.v, box.top - Pt(0.01)) << what;
            EXPECT_LE(own.v, box.bottom + Pt(0.01)) << what;
        }
    };
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(100));
    a->angle = b->angle = IntToFixed(30);
    b->skew = IntToFixed(30);
    InvalidateItemCaches(b, 0x8180);
    GroupRecord* slanted = Group({a, b});
    ASSERT_EQ(slanted->angle, IntToFixed(30));
    expectHeld(slanted, "slanted member");

    ItemRecord* c = AddBox(spread, kItemPlain, OnPage(0, 300, 100, 20));
    ItemRecord* d = AddBox(spread, kItemPlain, OnPage(0, 400, 100, 20));
    c->angle = d->angle = IntToFixed(30);
    GroupRecord* inner = Group({c, d});
    ItemRecord* e = AddBox(spread, kItemPlain, OnPage(300, 300));
    ItemRecord* f = AddBox(spread, kItemPlain, OnPage(400, 300));
    e->angle = f->angle = IntToFixed(60);
    GroupRecord* outer = Group({inner, e, f});
    ASSERT_EQ(outer->angle, IntToFixed(60));
    expectHeld(outer, "turned member group");
    ExpectConsistent();
}

// --- Deletion: undo record, notices and the shredding -----------------------

TEST_F(ItemOperationsTest, DeletingAMemberOfATwoMemberGroupRecordsTheRemainingMemberForUndo) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    ItemRecord* behind = AddBox(spread, kItemPlain, OnPage(200), b);
    (void)behind;
    GroupRecord* group = Group({a, b});
    group->groupFlags |= kGroupConstrained;
    const std::uint32_t number = b->itemNumber;
    ItemRecord* before = GetPreviousItem(b, true);
    EXPECT_TRUE(DeleteItem(b));
    EXPECT_EQ(a->group, kNoItem);
    auto* record = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->itemNumber, number);
    EXPECT_EQ(ItemAt(record->next), before);
    EXPECT_EQ(ItemAt(record->group), a);
    EXPECT_EQ(record->contentReference, 1);
    EXPECT_EQ(record->geometry.box.left, pageLeft + Pt(60));
    EXPECT_EQ(record->cacheFlags & 0xFC00, kUndoParentConstrained);
    // The undo copy stands at the origin of the clipboard's undo spread.
    ItemRecord* copy = GetScratchSpreadItem(kClipboardDocumentSlot, kUndoDeletionSpread);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->geometry.box.left, 0);
    EXPECT_EQ(copy->geometry.box.top, 0);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ModulesAreToldOfADeletionAndAltShiftShredsUnlessAModuleAnswers) {
    static std::vector<DeletionCallbackRecord> notices;
    static std::uint16_t answer;
    notices.clear();
    test_callbacks::Listen({kCallbackDeletionNotice}, [](std::int16_t callback, void* record) {
        if (callback != kCallbackDeletionNotice) return;
        auto* notice = static_cast<DeletionCallbackRecord*>(record);
        notices.push_back(*notice);
        notice->answer = answer;
    });
    struct Case {
        bool grouped;
        std::uint16_t modifiers;
        std::uint16_t answer;
        bool shreds;
    } cases[] = {
        {false, 0, 0, false},
        {false, kModifierAlt | kModifierShift, 0, true},
        {false, kModifierAlt | kModifierShift, 1, false},
        {true, kModifierAlt | kModifierShift, 0, true},
    };
    for (const Case& c : cases) {
        ItemRecord* item = AddBox(spread, kItemPlain, OnPage(0));
        ItemRecord* target = item;
        if (c.grouped) target = Group({item, AddBox(spread, kItemPlain, OnPage(60))});
        EventModifiers = c.modifiers;
        answer = c.answer;
        const std::int32_t shreds = ShredCount;
        notices.clear();
        EXPECT_TRUE(DeleteItem(target));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].item, target);
        EXPECT_EQ(notices[0].confirmed, 1);
        EXPECT_EQ(notices[0].asked, c.grouped ? 1 : 0);
        EXPECT_EQ(ShredCount - shreds, c.shreds ? 1 : 0);
        ExpectConsistent();
    }
    // 100 by 40 pixels: strips 5 wide, a step of 5, 600 strips.
    const ShredPlan plan = PlanShred({0, 0, 100, 40}, 7);
    EXPECT_EQ(plan.stripWidth, 5);
    EXPECT_EQ(plan.step, 5);
    EXPECT_EQ(plan.stripCount, 600);
    EXPECT_EQ(plan.lastOffset, 95);
    EXPECT_GE(plan.firstStripLeft, 0);
    EXPECT_LE(plan.firstStripLeft, 95);
}

TEST_F(ItemOperationsTest, WithoutAnUndoCopyTheDeletionOfAGroupIsAskedAndMayBeCancelled) {
    UndoableDeletionsPreference = false;
    static int questions;
    questions = 0;
    // The program's texts show which question is asked: the caution alert's
    // text is the question itself.
    CloseAllResourceFiles();
    ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);
    CautionAnswer() = [](const AlertQuestion& question) {
        questions++;
        EXPECT_EQ(std::string(question.text), GetIndexedString(kQuestionList, kQuestionDeleteFromGroup));
        return false;
    };
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(60));
    Group({a, b});
    EXPECT_FALSE(DeleteItem(a));
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(IsItemRecordInUse(a));
    ExpectConsistent();
    CloseAllResourceFiles();
}

// --- Transforms --------------------------------------------------------------

TEST_F(ItemOperationsTest, TransformingABoxRecomputesItsBoxAngleAndALimitedSkew) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(100, 100, 100, 50));
    box->frameWidth = Pt(2);
    const FixedRect before = box->geometry.box;
    TransformRecord t;
    // A quarter turn keeps the box's size and centre and turns it by 90 degrees.
    MakeRotateTransform(Pt(90), &t);
    const FixedPoint centre = {before.top + (before.bottom - before.top) / 2, before.left + (before.right - before.left) / 2};
    TransformRecord toOrigin, back, turned, whole;
    MakeTranslateTransform(-centre.h, -centre.v, &toOrigin);
    MakeTranslateTransform(centre.h, centre.v, &back);
    ConcatTransforms(&toOrigin, &t, &turned);
    ConcatTransforms(&turned, &back, &whole);
    TransformItemGeometry(box, &whole, 0, nullptr);
    EXPECT_NEAR(box->geometry.box.right - box->geometry.box.left, Pt(100), 2);
    EXPECT_NEAR(box->geometry.box.bottom - box->geometry.box.top, Pt(50), 2);
    EXPECT_NEAR(box->geometry.box.left, before.left, 2);
    EXPECT_NEAR(std::abs(box->angle), Pt(90), 2);
    EXPECT_EQ(box->skew, 0);
    // A shear beyond 75 degrees gives a skew of exactly 75.
    box->angle = 0;
    box->geometry.box = before;
    MakeSkewTransform(Pt(80), 0, &t);
    TransformItemGeometry(box, &t, 0, nullptr);
    EXPECT_EQ(std::abs(box->skew), Pt(75));
    // Doubling the size with scale mode 1 doubles the frame.
    box->angle = box->skew = 0;
    box->geometry.box = before;
    MakeScaleTransform(Pt(2), Pt(2), &t);
    TransformItemGeometry(box, &t, 1, nullptr);
    EXPECT_NEAR(box->geometry.box.right - box->geometry.box.left, Pt(200), 2);
    EXPECT_NEAR(box->frameWidth, Pt(4), 2);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ASlantedBoxStretchedByATransformStandsWhereTheStretchTakesItsCorners) {
    for (const Fixed angle : {Fixed{0}, IntToFixed(30)}) {
        ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10, 100, 100, 50));
        box->angle = angle;
        box->skew = IntToFixed(20);
        InvalidateItemCaches(box, 0x8180);
        const FixedRect r = box->geometry.box;
        TransformRecord stretch;
        MakeRectMappingTransform(r, {r.top, r.left, r.bottom, r.left + 2 * (r.right - r.left)}, &stretch);
        FixedPoint wanted[4];
        for (int i = 0; i < 4; i++) {
            const FixedPoint shown = TransformPoint(i < 2 ? r.top : r.bottom, i % 2 ? r.right : r.left, GetItemTransform(box));
            wanted[i] = TransformPoint(shown.v, shown.h, &stretch);
        }
        TransformItemGeometry(box, &stretch, 0, nullptr);
        const FixedRect n = box->geometry.box;
        for (int i = 0; i < 4; i++) {
            const FixedPoint now = TransformPoint(i < 2 ? n.top : n.bottom, i % 2 ? n.right : n.left, GetItemTransform(box));
            EXPECT_NEAR(now.h, wanted[i].h, 256) << "angle " << FixedToDouble(angle) << " corner " << i;
            EXPECT_NEAR(now.v, wanted[i].v, 256) << "angle " << FixedToDouble(angle) << " corner " << i;
        }
    }
}

TEST_F(ItemOperationsTest, TransformingAGroupTransformsEachMemberAndRemakesTheGroup) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0, 100, 20, 20));
    ItemRecord* line = AddBox(spread, kItemPlain, OnPage(40));
    line->shape = kShapeOrthogonalLine;
    line->geometry.ends[0] = {Pt(100), pageLeft + Pt(40)};
    line->geometry.ends[1] = {Pt(100), pageLeft + Pt(80)};
    GroupRecord* group = Group({a, line});
    TransformRecord t;
    MakeTranslateTransform(Pt(10), Pt(5), &t);
    TransformItemGeometry(group, &t, 0, nullptr);
    EXPECT_NEAR(a->geometry.box.left, pageLeft + Pt(10), 2);
    EXPECT_NEAR(a->geometry.box.top, Pt(105), 2);
    // The orthogonal line stands vertically about its new centre, its direction its angle.
    EXPECT_EQ(line->geometry.ends[0].h, line->geometry.ends[1].h);
    EXPECT_NEAR(line->geometry.ends[1].v - line->geometry.ends[0].v, Pt(40), 2);
    EXPECT_NEAR(line->geometry.ends[0].h, pageLeft + Pt(70), 2);
    FixedRect bounds;
    GetModelItemShapeRect(group, &bounds, false);
    EXPECT_LE(bounds.left, a->geometry.box.left);
    ExpectConsistent();
}

TEST_F(ItemOperationsTest, ScalingWithContentScalesATextBoxsTextFromItsSizesBefore) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(100, 100, 100, 50));
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "hello", 5), 0);
    auto size = [&] {
        CharFormatRecord record{};
        GetCharFormatRecord(GetStoryDocument(box->content), GetCharRuns(box->content)[0].format, &record);
        return record.attributes.size;
    };
    const Fixed before = size();
    ASSERT_GT(before, 0);
    TransformRecord t;
    MakeScaleTransform(Pt(2), Pt(2), &t);
    TransformItemGeometry(box, &t, 1, nullptr);  // the frame alone
    EXPECT_EQ(size(), before);
    // The text follows the height of the content rectangle, which lies
    // inside the box.
    auto contentHeight = [&] {
        FixedRect r{};
        GetBoxContentRect(box, &r, false);
        return double(r.bottom - r.top);
    };
    double height = contentHeight();
    MakeScaleTransform(Pt(0.5), Pt(0.5), &t);
    TransformItemGeometry(box, &t, 2, nullptr);  // back to its size, and its text at about half
    double ratio = contentHeight() / height;
    EXPECT_NEAR(size(), before * ratio, 8);
    EXPECT_LT(size(), before * 0.51);
    EXPECT_NEAR(DerefStory(box->content)->insertionChar.size, size(), 2);
    // A group resized with its content scales each member's text.
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(220, 100, 30, 50));
    GroupRecord* group = Group({box, other});
    FixedRect bounds;
    GetModelItemShapeRect(group, &bounds, false);
    const HandleHit corner{group, kNoHandle, -1, 8, 0, 1};
    height = contentHeight();
    const Fixed half = size();
    MoveItemHandle(corner, bounds.top + 2 * (bounds.bottom - bounds.top), bounds.left + 2 * (bounds.right - bounds.left),
                   kConstrainNone, 2, nullptr);
    ratio = contentHeight() / height;
    EXPECT_NEAR(size(), half * ratio, 8);
    EXPECT_NEAR(size(), before, 16);
    ExpectConsistent();
}


// --- Placement against shapes --------------------------------------------------

class ShapedPlacementTest : public ItemOperationsTest {
protected:
    // An oval 100 pt across that constrains the item.
    ItemRecord* OvalAround(ItemRecord* item) {
        ItemRecord* oval = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), item);
        oval->shape = kShapeOval;
        GroupRecord* group = Group({item, oval});
        ToggleGroupConstraint(group);
        EXPECT_EQ(GetConstrainingBox(item), oval);
        return oval;
    }
    static std::uint16_t Judge(ItemRecord* item, std::uint8_t mode, bool checkLines = false) {
        PlacementCheck check;
        BeginPlacementCheck(item, mode, &check, nullptr);
        const std::uint16_t result = CheckItemPlacement(item, &check, checkLines);
        EndPlacementCheck(&check);
        return result;
    }
};

TEST_F(ShapedPlacementTest, AnItemInAnOvalIsJudgedByTheOvalNotItsRectangle) {
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(45, 145, 10, 10));
    ItemRecord* oval = OvalAround(inner);
    EXPECT_EQ(Judge(inner, kPlacementMove), 0);
    // In the oval's corner: inside its rectangle, outside the oval.
    OffsetItem(inner, Pt(-40), Pt(-40), false);
    EXPECT_EQ(PlacementMessage(Judge(inner, kPlacementMove)), kMessageOutsideConstrainingBox);
    OffsetItem(inner, Pt(75), Pt(40), false);  // right of the centre, still inside
    EXPECT_EQ(Judge(inner, kPlacementMove), 0);
    // The oval shrunk from the right no longer holds it.
    oval->geometry.box.right = oval->geometry.box.left + Pt(70);
    InvalidateItemCaches(oval, 0x81FF);
    EXPECT_EQ(PlacementMessage(Judge(oval, kPlacementResize)), kMessageMustContainConstrained);
    ExpectConsistent();
}

// A slanting line is judged by its shape, not by its bounds, whose corner
// here lies outside the oval though the line runs inside it.
TEST_F(ShapedPlacementTest, ASlantingLineInAnOvalIsJudgedByTheLineNotItsBounds) {
    ItemRecord* line = AddBox(spread, kItemPlain, OnPage(45, 145, 10, 10));
    line->shape = kShapeLine;
    line->frameWidth = Pt(1);
    line->geometry.ends[0] = {Pt(110), pageLeft + Pt(50)};
    line->geometry.ends[1] = {Pt(150), pageLeft + Pt(90)};
    InvalidateItemCaches(line, 0x81FF);
    OvalAround(line);
    EXPECT_EQ(Judge(line, kPlacementMove), 0);
    // Moved up and right its end leaves the oval.
    OffsetItem(line, Pt(12), Pt(-12), false);
    EXPECT_EQ(PlacementMessage(Judge(line, kPlacementMove)), kMessageOutsideConstrainingBox);
    ExpectConsistent();
}

TEST_F(ShapedPlacementTest, AnOvalConstrainsOnlyWhatLiesInsideItsShape) {
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(45, 145, 10, 10));
    ItemRecord* oval = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100), inner);
    oval->shape = kShapeOval;
    GroupRecord* group = Group({inner, oval});
    EXPECT_TRUE(CanConstrainGroup(group));
    OffsetItem(inner, Pt(-40), Pt(-40), false);  // into the corner outside the oval
    EXPECT_FALSE(CanConstrainGroup(group));
    ExpectConsistent();
}

TEST_F(ShapedPlacementTest, AMarqueeSelectsAnOvalOnlyWhenItTouchesTheOval) {
    ItemRecord* oval = AddBox(spread, kItemPlain, OnPage(0, 100, 100, 100));
    oval->shape = kShapeOval;
    SelectItemsInRect(1, OnPage(-5, 95, 15, 15));  // over the corner of its rectangle only
    EXPECT_EQ(CurrentItem, nullptr);
    SelectItemsInRect(1, OnPage(40, 95, 20, 20));  // over the top of the oval
    EXPECT_EQ(CurrentItem, oval);
    ExpectConsistent();
}

TEST_F(ShapedPlacementTest, AShapeWithoutAreaIsTooSmall) {
    ItemRecord* flat = AddPathBox(spread, OnPage(10, 100, 50, 50));
    // A closed polygon whose points all lie on one line.
    DisposeItemPath(flat);
    flat->geometry.path = NewPolygonPath(4);
    ASSERT_NE(flat->geometry.path, kNoHandle);
    const double xs[4] = {10, 30, 60, 10};
    for (std::int16_t i = 0; i < 4; i++) PathSetPoint(flat->geometry.path, 0, i, Pt(100), pageLeft + Pt(xs[i]));
    UpdatePathBounds(flat->geometry.path);
    EXPECT_EQ(Judge(flat, kPlacementReshape, true), kMessageBoxTooSmall);
    EXPECT_EQ(Judge(flat, kPlacementReshape, false), 0);
    DisposeItemPath(flat);
    flat->geometry.path = NewRectPath({Pt(100), pageLeft + Pt(10), Pt(150), pageLeft + Pt(60)});
    EXPECT_EQ(Judge(flat, kPlacementReshape, true), 0);
    ExpectConsistent();
}

TEST_F(ShapedPlacementTest, WhileReshapingOnlyThePointsBeingMovedAreTested) {
    ItemRecord* shape = AddPathBox(spread, OnPage(40, 140, 20, 20));
    ASSERT_NE(shape->geometry.path, kNoHandle);
    DerivePointTypes(shape->geometry.path, true);
    OvalAround(shape);
    Handle path = shape->geometry.path;
    const FixedPoint first = PathGetPoint(path, 0, 0);
    // The selected point dragged into the oval's corner fails.
    PathSetPointFlags(path, 0, 0, kSelectedPointFlag, kPointFlagsSet);
    PathSetPoint(path, 0, 0, Pt(103), pageLeft + Pt(3));
    InvalidatePathCache(path, -1);
    EXPECT_EQ(PlacementMessage(Judge(shape, kPlacementReshape)), kMessageOutsideConstrainingBox);
    EXPECT_TRUE(IsPathPointTested(path, 0, 0));
    EXPECT_FALSE(IsPathPointTested(path, 0, 2));
    PathSetPoint(path, 0, 0, first.v, first.h);
    InvalidatePathCache(path, -1);
    EXPECT_EQ(Judge(shape, kPlacementReshape), 0);
    ExpectConsistent();
}


TEST_F(ItemOperationsTest, HandlesReshapePathsAndGroupsAndSelectedPointsMoveTogether) {
    // A path box: its path is mapped into the dragged rectangle.
    ItemRecord* shape = AddPathBox(spread, OnPage(0, 100, 100, 50));
    ASSERT_NE(shape->geometry.path, kNoHandle);
    HandleHit hit{shape, kNoHandle, 0, 8, 2, 0};
    const FixedRect r = OnPage(0, 100, 100, 50);
    MoveItemHandle(hit, r.bottom + Pt(50), r.right + Pt(100), kConstrainNone);
    FixedRect bounds;
    GetPathBounds(shape->geometry.path, &bounds);
    EXPECT_EQ(bounds.left, r.left);
    EXPECT_EQ(bounds.top, r.top);
    EXPECT_EQ(bounds.right, r.right + Pt(100));
    EXPECT_EQ(bounds.bottom, r.bottom + Pt(50));
    // A group: the members follow its rectangle.
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(200, 100, 20, 20));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(280, 180, 20, 20));
    a->frameWidth = Pt(1);
    GroupRecord* group = Group({a, b});
    FixedRect outer;
    GetModelItemShapeRect(group, &outer, false);
    hit = HandleHit{group, kNoHandle, 0, 8, 2, 0};
    const Fixed width = outer.right - outer.left, height = outer.bottom - outer.top;
    MoveItemHandle(hit, outer.top + 2 * height, outer.left + 2 * width, kConstrainNone, 1, nullptr);
    EXPECT_NEAR(a->geometry.box.right - a->geometry.box.left, Pt(40), 4);
    EXPECT_NEAR(b->geometry.box.left - outer.left, 2 * (OnPage(280).left - outer.left), 8);
    EXPECT_NEAR(a->frameWidth, Pt(2), 4);  // scale mode 1 scales frames
    // Two selected points of a path move together by the same distance.
    Handle path = NewRectPath(OnPage(400, 100, 40, 40));
    DerivePointTypes(path, true);
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
    PathSetPointFlags(path, 0, 2, kSelectedPointFlag, kPointFlagsSet);
    const FixedPoint p1 = PathGetPoint(path, 0, 1), p2 = PathGetPoint(path, 0, 2), p0 = PathGetPoint(path, 0, 0);
    MovePathPoint(nullptr, path, 0, 1, -1, 2, p1.v + Pt(5), p1.h + Pt(7));
    EXPECT_EQ(PathGetPoint(path, 0, 1).h, p1.h + Pt(7));
    EXPECT_EQ(PathGetPoint(path, 0, 2).v, p2.v + Pt(5));
    EXPECT_EQ(PathGetPoint(path, 0, 2).h, p2.h + Pt(7));
    EXPECT_EQ(PathGetPoint(path, 0, 0).h, p0.h);
    FreeHandle(path);
    ExpectConsistent();
}


TEST_F(ItemOperationsTest, DeleteWhileDrawingAPathRemovesItsLastPointAndTheItemWithTheFirst) {
    // A Bezier line still being drawn: its last point is the one placed last.
    ItemRecord* shape = AddPathBox(spread, OnPage(0, 100, 100, 50));
    PathData(shape->geometry.path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    DerivePointTypes(shape->geometry.path, true);
    shape->itemFlags |= kItemBusy;
    SetCurrentItem(shape);
    const std::int32_t anchors = SubPathAnchorCount(PathSubPath(shape->geometry.path, 0));
    PathSetPointFlags(shape->geometry.path, 0, static_cast<std::int16_t>(anchors - 1), kSelectedPointFlag, kPointFlagsSet);
    EXPECT_TRUE(DeleteItem(shape));
    ASSERT_TRUE(IsItemRecordInUse(shape));
    EXPECT_EQ(SubPathAnchorCount(PathSubPath(shape->geometry.path, 0)), anchors - 1);
    const std::int32_t live = CountLiveItems();
    for (std::int32_t left = anchors - 1; left > 0; left--) EXPECT_TRUE(DeleteItem(shape));
    EXPECT_EQ(CountLiveItems(), live - 1);
    EXPECT_EQ(GetNextItem(spread, true), nullptr);
    EXPECT_EQ(CurrentItem, nullptr);
    ExpectConsistent();
}

}  // namespace
