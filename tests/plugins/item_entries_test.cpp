// Item services for modules: ids, names and the walk over a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "tests/document_window_fixture.h"
#include "shell/document_window.h"
#include "shell/screen_invalidation.h"
#include "model/item_invalidation.h"
#include "ui/document_windows.h"
#include "system/window/window.h"
#include "files/host_function_tables.h"
#include "geometry/tool_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/outline_settings.h"
#include "model/selection.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/item_operations.h"
#include "model/text_records.h"
#include "plugins/host_callback_record.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_document_operations.h"
#include "text/reflow.h"
#include "text/story.h"
#include "plugins/preference_field_entries.h"
#include "plugins/service_entries.h"
#include "plugins/program_host_functions.h"
#include "text/special_text.h"
#include "ui/alert_answers.h"
#include "vennar_host_record.h"
#include "../callback_subscriber.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class ItemEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
    }
    // A plain box on the first document spread, in front of the one given.
    ItemRecord* Box(ItemRecord* after = nullptr) {
        return AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(50), Pt(50)}, after);
    }
};

std::vector<ItemRecord*> gVisited;
int gAlerts = 0;
std::int16_t CountAlert(const AlertQuestion&) {
    gAlerts++;
    return 1;
}
std::int16_t gStopAt = -1;
std::int16_t Visit(void* item) {
    gVisited.push_back(static_cast<ItemRecord*>(item));
    return static_cast<std::int16_t>(static_cast<std::int16_t>(gVisited.size()) == gStopAt ? 5 : 0);
}

TEST_F(ItemEntries, NamesAreCutToThirtyOneCharactersAndFound) {
    ItemRecord* a = Box();
    ItemRecord* b = Box();
    std::uint8_t name[41];
    name[0] = 40;
    std::memset(name + 1, 'n', 40);
    EXPECT_EQ(Entry<decltype(&SetItemName)>(223)(a, name), kErrorNameTooLong);
    EXPECT_EQ(name[0], 31);
    std::uint8_t read[32] = {};
    ASSERT_EQ(Entry<decltype(&GetItemName)>(224)(a, read), 0);
    EXPECT_EQ(read[0], 31);
    EXPECT_EQ(std::memcmp(read, name, 32), 0);
    EXPECT_EQ(Entry<decltype(&GetItemName)>(224)(b, read), 1) << "no name";
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(name, 0, -1), a);
    const std::uint8_t other[] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(other, 0, -1), nullptr);
    // A null name finds by id, and only items that carry a name.
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(nullptr, a->itemNumber, -1), a);
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(nullptr, b->itemNumber, -1), nullptr);

    auto getId = Entry<decltype(&GetItemId)>(227);
    const std::uint32_t id = getId(b, 1);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(getId(b, 1), id);
    EXPECT_EQ(Entry<decltype(&FindItemById)>(228)(id), b);
}

// A name that cannot be stored is no success: the call answers the memory
// error and the item keeps no name.
TEST_F(ItemEntries, ANameThatCannotBeStoredAnswersTheMemoryError) {
    auto setName = Entry<decltype(&SetItemName)>(223);
    auto getName = Entry<decltype(&GetItemName)>(224);
    for (const std::int64_t allowed : {0, 1, 2}) {
        ItemRecord* box = Box();
        std::uint8_t name[] = {4, 'n', 'a', 'm', 'e'};
        FailAllocationsAfter(allowed);
        const std::int32_t result = setName(box, name);
        StopFailingAllocations();
        std::uint8_t read[32] = {};
        const bool named = getName(box, read) == 0;
        if (named) EXPECT_EQ(result, 0) << allowed;
        else EXPECT_EQ(result, kMemoryFull) << allowed;
    }
}

TEST_F(ItemEntries, TheWalkVisitsTopLevelItemsLastFirstAndStopsOnAnAnswer) {
    ItemRecord* first = Box();
    ItemRecord* second = Box(first);
    ItemRecord* third = Box(second);
    auto walk = Entry<decltype(&ForEachItem)>(2545);
    gVisited.clear();
    gStopAt = -1;
    walk(1, 1, &Visit, 0);
    EXPECT_TRUE(gVisited.empty()) << "flags 0 call nothing";

    walk(1, 1, &Visit, 0x3);
    const auto at = [&](ItemRecord* item) { return std::find(gVisited.begin(), gVisited.end(), item) - gVisited.begin(); };
    const auto n = static_cast<std::ptrdiff_t>(gVisited.size());
    ASSERT_LT(at(first), n);
    ASSERT_LT(at(second), n);
    ASSERT_LT(at(third), n);
    // Stacking order is first, second, third: visited from the last.
    EXPECT_LT(at(third), at(second));
    EXPECT_LT(at(second), at(first));

    gVisited.clear();
    gStopAt = 2;
    gAlerts = 0;
    const AlertAnswerHook previous = SetAlertAnswerHook(CountAlert);
    walk(1, 1, &Visit, 0x3);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(gVisited.size(), 2u) << "the second answer stops the walk";
    EXPECT_EQ(gAlerts, 1) << "and the user hears of it";
}

std::vector<std::uint32_t> gCopiedIds;
std::int16_t VisitCopy(void* copy) {
    std::uint32_t version = 0, id = 0;
    std::memcpy(&version, copy, 4);
    std::memcpy(&id, static_cast<std::uint8_t*>(copy) + 12, 4);
    gCopiedIds.push_back(version == 40 ? id : 0);
    return 0;
}

TEST_F(ItemEntries, TheWalkPassesCopiesLeavingOutItemsMarkedWithBit3) {
    ItemRecord* first = Box();
    ItemRecord* second = Box(first);
    ItemRecord* path = AddPathBox(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(40), Pt(40)});
    second->flags |= 0x0008;
    // A first walk makes what the walk itself keeps (its port state).
    Entry<decltype(&ForEachItem)>(2545)(1, 1, &VisitCopy, 0x1);
    const std::int32_t handles = CountLiveHandles();
    gCopiedIds.clear();
    Entry<decltype(&ForEachItem)>(2545)(1, 1, &VisitCopy, 0x1);
    EXPECT_EQ(std::count(gCopiedIds.begin(), gCopiedIds.end(), first->itemNumber), 1);
    EXPECT_EQ(std::count(gCopiedIds.begin(), gCopiedIds.end(), path->itemNumber), 1);
    EXPECT_EQ(std::count(gCopiedIds.begin(), gCopiedIds.end(), second->itemNumber), 0);
    EXPECT_EQ(std::count(gCopiedIds.begin(), gCopiedIds.end(), 0u), 0) << "every call had a copy record";
    EXPECT_EQ(CountLiveHandles(), handles) << "the copies' paths are released";
    // Live items are all passed.
    gVisited.clear();
    gStopAt = -1;
    Entry<decltype(&ForEachItem)>(2545)(1, 1, &Visit, 0x3);
    EXPECT_EQ(std::count(gVisited.begin(), gVisited.end(), second), 1);
}


// A procedure that turns each copy's shape: boxes into path boxes (their
// rectangle bytes naming a live handle), path boxes into rectangles.
Handle gVictim = kNoHandle;
std::int16_t TurnCopyShape(void* record) {
    auto* copy = static_cast<std::uint8_t*>(record);
    if (copy[47] == kShapePathBox) {
        copy[47] = kShapeRectangle;
    } else {
        copy[47] = kShapePathBox;
        std::memcpy(copy + 116, &gVictim, sizeof gVictim);
    }
    return 0;
}

TEST_F(ItemEntries, TheWalkReleasesThePathItMadeWhateverTheProcedureDid) {
    Box();
    AddPathBox(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(40), Pt(40)});
    Entry<decltype(&ForEachItem)>(2545)(1, 1, &VisitCopy, 0x1);
    gVictim = AllocateHandleClear(24);
    const std::int32_t handles = CountLiveHandles();
    Entry<decltype(&ForEachItem)>(2545)(1, 1, &TurnCopyShape, 0x1);
    EXPECT_EQ(GetHandleSize(gVictim), 24);
    EXPECT_EQ(CountLiveHandles(), handles);
    FreeHandle(gVictim);
}

}  // namespace

namespace {

TEST_F(ItemEntries, MovesRestackingMembersAndIds) {
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    const FixedRect before = a->geometry.box;
    CurrentDocument->changeFlags = 0;
    Entry<decltype(&MoveItemEntry)>(2498)(a, Pt(5), Pt(-2), 1);
    EXPECT_EQ(a->geometry.box.left, before.left + Pt(5));
    EXPECT_EQ(a->geometry.box.top, before.top - Pt(2));
    EXPECT_NE(CurrentDocument->changeFlags, 0);

    // b stands in front of a; after the move a follows b.
    ASSERT_EQ(ItemAt(a->next), b);
    Entry<decltype(&MoveItemAfter)>(2499)(a, b);
    EXPECT_EQ(ItemAt(b->next), a);
    ExpectConsistent();

    CurrentDocument->changeFlags = 0;
    Entry<decltype(&SetItemId)>(232)(b, 77);
    EXPECT_EQ(Entry<decltype(&GetItemId)>(227)(b, 0), 77u);
    EXPECT_EQ(Entry<decltype(&FindItemById)>(228)(77), b);
    EXPECT_NE(CurrentDocument->changeFlags, 0);

    std::int32_t count = 5;
    EXPECT_EQ(Entry<decltype(&GetGroupMembersEntry)>(889)(a, &count), kNoHandle) << "not a group";
    EXPECT_EQ(count, 0);
}

TEST_F(ItemEntries, AGroupsMembersAreCopiedAndAMemberMovesWithItsGroup) {
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, true));
    std::int32_t count = 0;
    const Handle members = Entry<decltype(&GetGroupMembersEntry)>(889)(group, &count);
    ASSERT_NE(members, kNoHandle);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(GetHandleSize(members), 2 * static_cast<std::int32_t>(sizeof(std::uintptr_t)));
    const auto* pointers = DerefHandleAs<std::uintptr_t>(members);
    EXPECT_EQ(pointers[0], reinterpret_cast<std::uintptr_t>(a));
    EXPECT_EQ(pointers[1], reinterpret_cast<std::uintptr_t>(b));
    FreeHandle(members);

    const Fixed left = b->geometry.box.left;
    SetCurrentItem(nullptr);
    Entry<decltype(&MoveItemEntry)>(2498)(a, Pt(3), 0, 1);
    EXPECT_EQ(CurrentItem, group) << "the group is moved and made current";
    EXPECT_EQ(b->geometry.box.left, left + Pt(3)) << "with its other member";
}

// The tools a change of tool went through, with the item current then.
std::vector<std::pair<std::int16_t, ItemRecord*>> gToolChanges;
void NoteToolChange(std::int32_t tool, std::int16_t) {
    CurrentTool = static_cast<std::int16_t>(tool);
    gToolChanges.emplace_back(CurrentTool, CurrentItem);
}

TEST_F(ItemEntries, AMemberMovesUnderTheItemToolAndThePreviousToolComesBack) {
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, true));
    const ToolChangeHooks kept = GetToolChangeHooks();
    SetToolChangeHooks({NoteToolChange});
    struct Case {
        std::int16_t tool;
        ItemRecord* moved;
        std::vector<std::int16_t> changes;
    };
    const Case cases[] = {
        {kToolContent, a, {kToolItem, kToolContent}},
        {kToolRotation, a, {kToolItem, kToolRotation}},
        {kToolItem, a, {}},
        {kToolContent, Box(), {}},  // an item of no group moves under any tool
    };
    for (const Case& c : cases) {
        CurrentTool = c.tool;
        ReturnTool = kToolContent;
        gToolChanges.clear();
        SetCurrentItem(c.moved);
        const Fixed left = c.moved->geometry.box.left;
        Entry<decltype(&MoveItemEntry)>(2498)(c.moved, Pt(2), 0, 1);
        EXPECT_EQ(c.moved->geometry.box.left, left + Pt(2)) << c.tool;
        std::vector<std::int16_t> tools;
        for (const auto& [tool, current] : gToolChanges) tools.push_back(tool);
        EXPECT_EQ(tools, c.changes) << c.tool;
        EXPECT_EQ(CurrentTool, c.tool) << "the previous tool is current again";
        EXPECT_EQ(ReturnTool, kToolContent) << c.tool;
        EXPECT_EQ(ToolScratchItem, nullptr) << "the scratch item is released";
        if (c.moved->group != kNoItem) {
            EXPECT_EQ(CurrentItem, group) << c.tool;
        }
    }
    SetToolChangeHooks(kept);
    CurrentTool = kToolItem;
}

TEST_F(ItemEntries, ANewNameIsWrittenOverTheItemsPresentBlock) {
    ItemRecord* a = Box();
    std::uint8_t first[] = {6, 'a', 'b', 'c', 'd', 'e', 'f'};
    std::uint8_t second[] = {2, 'x', 'y'};
    auto set = Entry<decltype(&SetItemName)>(223);
    ASSERT_EQ(set(a, first), 0);
    ASSERT_EQ(set(a, second), 0);
    std::uint8_t read[32] = {};
    ASSERT_EQ(Entry<decltype(&GetItemName)>(224)(a, read), 0);
    const std::uint8_t expected[] = {2, 'x', 'y', 'c', 'd', 'e', 'f', 0};
    EXPECT_EQ(std::memcmp(read, expected, sizeof expected), 0) << "the block's bytes after the name stay";
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(second, 0, -1), a);
}

TEST_F(ItemEntries, CopySizesByKindAndTheWalksSkipBit) {
    struct Case {
        std::int32_t kind, size;
    };
    for (const Case c : {Case{0, 300}, {1, 328}, {2, 312}, {3, 412}, {4, 456}, {5, 312}, {-1, 456}, {6, 0}, {-2, 0}})
        EXPECT_EQ(Entry<decltype(&GetItemCopySize)>(2500)(c.kind), c.size) << c.kind;
    // Each copy holds the version word and the whole item record of its kind.
    EXPECT_EQ(GetItemCopySize(kItemTextBox), static_cast<std::int32_t>(sizeof(TextBoxRecord)) + 4);
    EXPECT_EQ(GetItemCopySize(kItemPictureBox), static_cast<std::int32_t>(sizeof(PictureBoxRecord)) + 4);
    EXPECT_EQ(GetItemCopySize(kItemGroup), static_cast<std::int32_t>(sizeof(GroupRecord)) + 4);

    ItemRecord* a = Box();
    a->flags = 0x0003;
    EXPECT_EQ(Entry<decltype(&SetItemFlagBit3)>(231)(a, 5), 0x0003u);
    EXPECT_EQ(a->flags, 0x000B);
    EXPECT_EQ(Entry<decltype(&SetItemFlagBit3)>(231)(a, 0), 0x000Bu);
    EXPECT_EQ(a->flags, 0x0003);
}

TEST_F(ItemEntries, OldRunaroundNeedsAnOldDocument) {
    ItemRecord* a = Box();
    a->runaroundType = 5;
    a->runaroundBytes[0] = 1;
    auto old = Entry<decltype(&HasOldRunaround)>(964);
    CurrentDocument->settings.documentVersion = 9;
    EXPECT_EQ(old(a), 1u);
    CurrentDocument->settings.documentVersion = 10;
    EXPECT_EQ(old(a), 0u);
    CurrentDocument->settings.documentVersion = 9;
    a->runaroundBytes[0] = 2;
    EXPECT_EQ(old(a), 0u);
}

}  // namespace

namespace {

// The older interface's slots reach the same item services, every argument
// a full register.
// Anchored items and runaround outsets by number: live anchored items are
// measured, placed, removed; anything else (null, a pointer that is no
// item, an item that is not anchored, a box that does not hold the anchor)
// changes nothing.
TEST_F(ItemEntries, AnchoredItemsAndOutsetsRefuseWhatIsNoLiveItem) {
    TextBoxRecord* text = AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(10), Pt(300), Pt(210)});
    ASSERT_NE(text, nullptr);
    TextBoxRecord* other = AddStoryBox(GetSpreadByIndex(1), {Pt(400), Pt(10), Pt(500), Pt(210)});
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(GetBoxStory(text), 0, &id), 0);
    ItemRecord* anchored = AddAnchored(text, {0, 0, Pt(20), Pt(30)});
    anchored->anchorId = id;
    ItemRecord* plain = Box();
    std::uint8_t notAnItem[600] = {};
    auto* stray = reinterpret_cast<ItemRecord*>(notAnItem);

    auto value = Entry<decltype(&GetAnchoredItemValue)>(133);
    auto move = Entry<decltype(&MoveAnchoredItem)>(132);
    auto remove = Entry<decltype(&DeleteAnchoredItem)>(134);
    auto side = Entry<decltype(&GetRunaroundValue)>(807);
    auto setOutset = Entry<decltype(&SetItemOutsetValue)>(848);
    auto getOutset = Entry<decltype(&GetItemOutsetValue)>(847);

    ASSERT_EQ(setOutset(anchored, Pt(2)), 0);
    EXPECT_EQ(value(anchored, 0, 0), Pt(28 + 4)) << "the shape's width with the outsets";
    EXPECT_EQ(value(anchored, 1, 0), Pt(18 + 4)) << "the shape's height with the outsets";
    for (ItemRecord* bad : {static_cast<ItemRecord*>(nullptr), stray, plain}) {
        EXPECT_EQ(value(bad, 0, 0), 0);
        EXPECT_EQ(remove(bad), -50);
        EXPECT_EQ(move(text, bad, Pt(1), Pt(1)), 0);
    }
    const FixedRect before = anchored->geometry.box;
    EXPECT_EQ(move(other, anchored, Pt(50), Pt(60)), 0) << "not the box holding its anchor";
    EXPECT_EQ(move(stray, anchored, Pt(50), Pt(60)), 0);
    EXPECT_EQ(std::memcmp(&before, &anchored->geometry.box, sizeof before), 0);
    EXPECT_NE(move(text, anchored, Pt(150), Pt(60)), 0) << "placed in the box holding its anchor";
    EXPECT_NE(std::memcmp(&before, &anchored->geometry.box, sizeof before), 0);

    // Outsets: all four set, held to 288 points, read by side.
    EXPECT_EQ(setOutset(plain, Pt(6)), 0);
    EXPECT_EQ(getOutset(plain), Pt(6));
    for (std::int32_t s = 0; s < 4; s++) EXPECT_EQ(side(plain, s), Pt(6)) << s;
    EXPECT_EQ(setOutset(plain, Pt(289)), -50);
    EXPECT_EQ(setOutset(stray, Pt(2)), -50);
    EXPECT_EQ(setOutset(nullptr, Pt(2)), -50);
    EXPECT_EQ(getOutset(plain), Pt(6)) << "a refused value changes nothing";
    EXPECT_EQ(side(plain, 4), 0);
    EXPECT_EQ(side(plain, -1), 0);
    EXPECT_EQ(side(stray, 0), 0);

    // The anchored item goes with its anchor character.
    const std::int32_t length = GetStoryLength(GetBoxStory(text));
    EXPECT_EQ(remove(anchored), 0);
    EXPECT_FALSE(IsValidItem(anchored));
    EXPECT_LT(GetStoryLength(GetBoxStory(text)), length);
    EXPECT_EQ(+text->anchoredCount, 0);
    ExpectConsistent();
}

// Nudging moves the current item only.
TEST_F(ItemEntries, NudgeMovesTheCurrentItem) {
    auto nudge = Entry<decltype(&NudgeSelection)>(808);
    ItemRecord* box = Box();
    SetCurrentItem(nullptr);
    EXPECT_EQ(nudge(Pt(5), Pt(7)), 0u);
    SetCurrentItem(box);
    const Fixed top = box->geometry.box.top, left = box->geometry.box.left;
    EXPECT_EQ(nudge(Pt(5), Pt(7)), 1u);
    EXPECT_EQ(box->geometry.box.left - left, Pt(5));
    EXPECT_EQ(box->geometry.box.top - top, Pt(7));
    SetCurrentItem(nullptr);
}

// A runaround record from a module: values held to their ranges, the
// item's own path kept, kinds the item cannot have refused unchanged.
TEST_F(ItemEntries, ARunaroundRecordKeepsTheItemsPathAndRefusesWhatItCannotHave) {
    auto set = Entry<decltype(&SetItemRunaroundRecord)>(206);
    ItemRecord* box = Box();
    const OutlineSettings before = GetRunaroundSettings(box);
    OutlineSettings wanted = before;
    wanted.type = kOutlineItem;
    wanted.outset = Pt(400);
    wanted.left = Pt(3);
    wanted.path = 0x1234;  // a module's handle
    ASSERT_EQ(set(box, &wanted), 0);
    const OutlineSettings after = GetRunaroundSettings(box);
    EXPECT_EQ(after.outset, kOutlineMostOutset) << "held to 288 points";
    EXPECT_EQ(after.left, Pt(3));
    EXPECT_EQ(after.path, before.path) << "the item keeps its own path";

    struct Case {
        const char* what;
        ItemRecord* item;
        std::uint8_t type;
    };
    std::uint8_t notAnItem[600] = {};
    const Case bad[] = {
        {"a picture's outline on a plain box", box, kOutlineNonWhiteAreas},
        {"a module type", box, kOutlineModuleType},
        {"an unknown type", box, 40},
        {"no item", reinterpret_cast<ItemRecord*>(notAnItem), kOutlineItem},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        OutlineSettings r = after;
        r.type = c.type;
        r.left = Pt(9);
        EXPECT_EQ(set(c.item, &r), -50);
        EXPECT_EQ(GetRunaroundSettings(box).left, Pt(3)) << "unchanged";
    }
    EXPECT_EQ(set(box, nullptr), -50);
}

// The current item's shape moves to the point plus the offset, on its own
// spread only.
TEST_F(ItemEntries, MoveCurrentItemToPlacesTheShapesCorner) {
    auto moveTo = Entry<decltype(&MoveCurrentItemTo)>(2025);
    ItemRecord* box = Box();
    SetCurrentItem(nullptr);
    EXPECT_EQ(moveTo(1, Pt(100), Pt(100), 0, 0), 0u) << "no current item";
    SetCurrentItem(box);
    const std::int32_t spread = GetItemSpreadIndex(box);
    EXPECT_EQ(moveTo(spread + 1, Pt(100), Pt(100), 0, 0), 0u) << "another spread";
    ASSERT_EQ(moveTo(spread, Pt(100), Pt(120), Pt(4), Pt(6)), 1u);
    FixedRect shape{};
    GetItemShapeRect(box, &shape, false);
    EXPECT_EQ(shape.left, Pt(106));
    EXPECT_EQ(shape.top, Pt(124));
    EXPECT_EQ(moveTo(0, Pt(106), Pt(124), 0, 0), 1u) << "already there";
    EXPECT_EQ(moveTo(0, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF), 0u) << "a distance past the coordinates";
    GetItemShapeRect(box, &shape, false);
    EXPECT_EQ(shape.left, Pt(106));
    SetCurrentItem(nullptr);
}

TEST_F(ItemEntries, TheOlderInterfacesSlotsReachTheSameItemServices) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    auto slot = [&](std::size_t offset) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return routine;
    };
    using Two = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t);
    using One = std::uintptr_t (*)(std::uintptr_t);
    ItemRecord* box = Box();
    const auto address = reinterpret_cast<std::uintptr_t>(box);
    reinterpret_cast<Two>(slot(offsetof(HostCallbackRecord, SetItemId)))(address, std::uintptr_t(4242) | (std::uintptr_t(7) << 32));
    EXPECT_EQ(box->itemNumber, 4242u) << "the id from the low 32 bits";
    EXPECT_EQ(reinterpret_cast<One>(slot(offsetof(HostCallbackRecord, FindItemById)))(4242), address);
    EXPECT_EQ(reinterpret_cast<Two>(slot(offsetof(HostCallbackRecord, GetItemId)))(address, 0) & 0xFFFFFFFFu, 4242u);
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"SetItemId", "FindItemById", "SetSection", "IsLibraryOpen", "GetFontMetric",
                             "MoveAnchoredItem", "GetAnchoredItemValue", "DeleteAnchoredItem", "GetRunaroundValue",
                             "NudgeSelection", "GetItemOutsetValue", "SetItemOutsetValue", "SetItemRunaroundRecord",
                             "MoveCurrentItemTo"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    DisposeHostCallbackRecord();
}

}  // namespace

// Items found by a tag of their tagged data, front to back, going on after
// the item given; what is no live item finds nothing.
TEST_F(ItemEntries, TaggedItemsAreFoundInTurn) {
    auto find = Entry<ItemRecord* (*)(std::uint32_t, ItemRecord*)>(196);
    ItemRecord* back = Box();
    ItemRecord* plain = Box(back);
    ItemRecord* front = Box(plain);
    const std::uint32_t tag = MakeTag("Vfnd");
    for (ItemRecord* item : {back, front}) {
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle("data", &data, 4), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(item), kTaggedItem, tag, data), kTaggedDone);
        FreeHandle(data);
    }
    ItemRecord* first = find(tag, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first == back || first == front);
    ItemRecord* second = find(tag, first);
    EXPECT_EQ(second, first == back ? front : back);
    EXPECT_EQ(find(tag, second), nullptr);
    EXPECT_EQ(find(MakeTag("Vnon"), nullptr), nullptr);
    EXPECT_EQ(find(tag, plain), first == front ? back : front) << "the search goes on after an untagged item";
    std::vector<std::uint8_t> bytes(sizeof(ItemRecord), 0);
    EXPECT_EQ(find(tag, reinterpret_cast<ItemRecord*>(bytes.data())), nullptr) << "bytes that are no item";
}

// The runaround's top and left reach as one 8-byte point; what is no live item
// or a null result is refused and nothing is written.
TEST_F(ItemEntries, RunaroundOutsetReadsTopAndLeft) {
    auto outset = Entry<decltype(&GetItemRunaroundOutset)>(865);
    ItemRecord* box = Box();
    SetRunaroundOutsets(box, Pt(3), Pt(5), Pt(7), Pt(9));
    FixedPoint point{-1, -1};
    ASSERT_EQ(outset(box, &point), 0);
    EXPECT_EQ(point.v, Pt(3));
    EXPECT_EQ(point.h, Pt(5));
    std::uint8_t notAnItem[600] = {};
    for (ItemRecord* bad : {static_cast<ItemRecord*>(nullptr), reinterpret_cast<ItemRecord*>(notAnItem)}) {
        FixedPoint kept{-1, -1};
        EXPECT_EQ(outset(bad, &kept), -50);
        EXPECT_EQ(kept.v, -1);
    }
    EXPECT_EQ(outset(box, nullptr), -50);
}

namespace {

std::vector<std::int32_t> gWalkCallbacks;
std::uint32_t NoteWalkCallback(void* record) {
    gWalkCallbacks.push_back(test_callbacks::CallbackIdOf(record));
    return 0;
}
std::int16_t gAlertCode = 0;
std::int16_t NoteAlertCode(const AlertQuestion& question) {
    gAlertCode = question.code;
    return 1;
}

// Ids are made once and counted on; names find only named items; the walk
// tells modules of every spread, and an answer stops it where it came.
TEST_F(ItemEntries, IdsNamesAndWalkAtTheirEdges) {
    auto getId = Entry<decltype(&GetItemId)>(227);
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    a->itemNumber = 0;
    b->itemNumber = 0;
    const std::uint32_t id = getId(a, 1);
    EXPECT_EQ(getId(a, 1), id);
    EXPECT_EQ(getId(b, 1), id + 1) << "a second item gets the next id";
    EXPECT_EQ(getId(b, 0), id + 1);

    // Null name and id 0: an unnamed item with id 0 is not found.
    ItemRecord* unnamed = Box(b);
    unnamed->itemNumber = 0;
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(nullptr, 0, -1), nullptr);
    // Id 0 finds the first item that has none yet, in stacking order.
    auto findId = Entry<decltype(&FindItemById)>(228);
    EXPECT_EQ(findId(0), unnamed);
    ItemRecord* earlier = Box();
    earlier->itemNumber = 0;
    EXPECT_EQ(findId(0), earlier);
    earlier->itemNumber = id + 5;
    unnamed->itemNumber = id + 6;
    EXPECT_EQ(findId(0), nullptr) << "every item has an id";

    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    const std::int16_t spreads = CountViewSpreads();
    ASSERT_GE(spreads, 2);
    test_callbacks::Subscribe({kCallbackSpreadWalkStart, kCallbackSpreadWalkEnd}, NoteWalkCallback);
    gWalkCallbacks.clear();
    gVisited.clear();
    gStopAt = -1;
    Entry<decltype(&ForEachItem)>(2545)(1, spreads, &Visit, 0);
    EXPECT_TRUE(gVisited.empty()) << "flags 0 call nothing";
    std::vector<std::int32_t> expected;
    for (std::int16_t s = 1; s <= spreads; s++) {
        expected.push_back(kCallbackSpreadWalkStart);
        expected.push_back(kCallbackSpreadWalkEnd);
    }
    EXPECT_EQ(gWalkCallbacks, expected) << "37 and 40 for every spread";

    gVisited.clear();
    gStopAt = 3;
    gAlertCode = 0;
    const AlertAnswerHook previous = SetAlertAnswerHook(NoteAlertCode);
    Entry<decltype(&ForEachItem)>(2545)(1, spreads, &Visit, 0x3);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(gVisited.size(), 3u) << "the walk stops on the third item";
    EXPECT_EQ(gAlertCode, 5) << "and the user sees error 5";
    test_callbacks::StopHost();
}

// Predicates give false for a null item, whatever the current item is.
TEST_F(ItemEntries, PredicatesOfANullItemAreFalse) {
    ItemRecord* a = Box();
    a->runaroundType = 5;
    a->runaroundBytes[0] = 1;
    CurrentDocument->settings.documentVersion = 9;
    SetCurrentItem(a);
    ASSERT_EQ(CurrentItem, a);
    EXPECT_EQ(Entry<decltype(&HasOldRunaround)>(964)(a), 1u);
    EXPECT_EQ(Entry<decltype(&HasOldRunaround)>(964)(nullptr), 0u);
    EXPECT_EQ(Entry<decltype(&GetItemKind)>(960)(nullptr), -1);
    EXPECT_EQ(Entry<decltype(&IsEmptyBox)>(963)(nullptr), 0u);
}

// The group flag is bit 0 of the group's own flags (a selection of several
// items not yet grouped), not the first bit of its item flags.
TEST_F(ItemEntries, TheGroupFlagIsTheGroupsOwnFlagBit) {
    auto flagSet = Entry<decltype(&IsGroupFlagSet)>(959);
    GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
    ASSERT_NE(group, nullptr);
    const struct {
        std::uint16_t groupFlags, itemFlags;
        std::uint32_t expected;
    } cases[] = {{kGroupTemporary, 0, 1}, {0, 0x0001, 0}, {kGroupConstrained, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        group->groupFlags = c.groupFlags;
        group->flags = c.itemFlags;
        EXPECT_EQ(flagSet(group), c.expected) << c.groupFlags << " " << c.itemFlags;
    }
    ItemRecord* box = Box();
    box->flags = 0x0001;
    EXPECT_EQ(flagSet(box), 0u) << "no group";
    EXPECT_EQ(flagSet(nullptr), 0u);
}

// Restacking an item after one on another spread makes that spread current.
TEST_F(ItemEntries, RestackingMakesTheTargetsSpreadCurrent) {
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    ASSERT_GE(CountViewSpreads(), 2);
    ItemRecord* a = Box();
    ItemRecord* target = AddBox(GetSpreadByIndex(2), kItemPlain, {Pt(10), Pt(10), Pt(50), Pt(50)});
    CurrentDocument->currentSpread = 1;
    Entry<decltype(&MoveItemAfter)>(2499)(a, target);
    EXPECT_EQ(ItemAt(target->next), a);
    EXPECT_EQ(CurrentDocument->currentSpread, 2);
    ExpectConsistent();
}

}  // namespace

namespace {

// A group's members by index: only indexes inside the list give a member.
TEST_F(ItemEntries, GroupMembersByIndexStopAtTheCount) {
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    ItemRecord* loose = Box(b);
    GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, true));
    auto member = Entry<decltype(&GetGroupMemberEntry)>(887);
    struct Case {
        ItemRecord* item;
        std::int32_t index;
        ItemRecord* member;
    };
    for (const Case& c : {Case{group, 0, a}, {group, 1, b}, {group, 2, nullptr}, {group, -1, nullptr},
                          {loose, 0, nullptr}, {nullptr, 0, nullptr}})
        EXPECT_EQ(member(c.item, c.index), c.member) << c.index;

    EXPECT_EQ(Entry<decltype(&RebuildGroupMembersEntry)>(888)(group), 1u);
    // Refilled from the spread: both members, each once.
    const ItemRecord* first = member(group, 0);
    const ItemRecord* second = member(group, 1);
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    EXPECT_EQ(member(group, 2), nullptr);
    EXPECT_EQ(Entry<decltype(&RebuildGroupMembersEntry)>(888)(loose), 0u);
    ExpectConsistent();
}

}  // namespace

namespace {

// Spread numbers past the document's last spread name no spread: the walk
// visits each item once, and a search there finds nothing.
TEST_F(ItemEntries, TheWalkStopsAtTheLastSpread) {
    ItemRecord* a = Box();
    gVisited.clear();
    gStopAt = -1;
    Entry<decltype(&ForEachItem)>(2545)(1, 70000, &Visit, 0x3);
    EXPECT_EQ(std::count(gVisited.begin(), gVisited.end(), a), 1);

    std::uint8_t name[] = {1, 'a'};
    ASSERT_EQ(Entry<decltype(&SetItemName)>(223)(a, name), 0);
    auto find = Entry<decltype(&FindItemByName)>(225);
    EXPECT_EQ(find(name, 0, 1), a);
    EXPECT_EQ(find(name, 0, -1), a);
    for (const std::int32_t spread : {65537, -2})
        EXPECT_EQ(find(name, 0, spread), nullptr) << spread << " is no spread";
}

}  // namespace

namespace {

// A module's move is painted before the call returns: nothing of the old
// or the new place is left for a later paint.
class ItemMoveInWindow : public PaintedDocumentTest {
protected:
    void SetUp() override {
        StartDocumentWindows(kDocumentWindowClass);
        InstallProgramHostFunctions();
        NewWindowDocument(612, 792, false, 1);
        OpenDocumentWindow(1400, 900, 0x10000);
        SetDocumentWindowHandle(slot, window);
        InstallScreenInvalidationHooks();
    }
    void TearDown() override {
        SetScreenInvalidationHooks({});
        SetDocumentWindowHandle(slot, 0);
        CloseDocumentWindows();
    }
};

TEST_F(ItemMoveInWindow, TheWindowIsUpToDateWhenTheMoveReturns) {
    ASSERT_TRUE(HostDocumentIsOpen());
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(60), page.left + Pt(80)});
    ASSERT_NE(box, nullptr);
    UpdateDocumentWindowNow();
    ASSERT_TRUE(sys::GetUpdateRects(window).empty());
    Entry<decltype(&MoveItemEntry)>(2498)(box, Pt(30), Pt(10), 1);
    EXPECT_EQ(box->geometry.box.left, page.left + Pt(50));
    EXPECT_TRUE(sys::GetUpdateRects(window).empty()) << "painted at once";
}

}  // namespace

namespace {

// 2023 moves any item of the document to a point, a member with its group,
// and its page follows: a master item's copy taken off its page loses its
// link. Anchored items, spreads and what is no item stay where they are.
TEST_F(ItemEntries, PlaceItemOnPageMovesAnItemWithItsPageBookkeeping) {
    auto place = Entry<decltype(&PlaceItemOnPage)>(2023);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = Box();
    box->geometry.box = {page.top + Pt(10), page.left + Pt(10), page.top + Pt(50), page.left + Pt(50)};
    ItemRecord* other = Box(box);
    SetCurrentItem(other);
    box->masterItemNumber = 7;
    CurrentDocument->changeFlags = 0;
    FixedRect shape{};
    ASSERT_EQ(place(page.left + Pt(100), page.top + Pt(40), box), 1u);
    GetItemShapeRect(box, &shape, false);
    EXPECT_EQ(shape.left, page.left + Pt(100));
    EXPECT_EQ(shape.top, page.top + Pt(40));
    EXPECT_EQ(box->masterItemNumber, 7) << "still on its page";
    EXPECT_EQ(CurrentItem, other) << "the selection stays";
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    ASSERT_EQ(place(page.right + Pt(20), page.top + Pt(40), box), 1u);
    EXPECT_EQ(box->masterItemNumber, 0) << "taken off its page";
    EXPECT_EQ(place(page.right + Pt(20), page.top + Pt(40), box), 1u) << "already there";

    // A member lands on the point and its group moves with it.
    ItemRecord* a = Box();
    ItemRecord* b = Box(a);
    GroupRecord* group = NewGroupItem(spread);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, true));
    const Fixed bLeft = b->geometry.box.left;
    GetItemShapeRect(a, &shape, false);
    ASSERT_EQ(place(shape.left + Pt(30), shape.top, a), 1u);
    EXPECT_EQ(b->geometry.box.left, bLeft + Pt(30));
    ExpectConsistent();

    TextBoxRecord* text = AddStoryBox(spread, {Pt(100), Pt(100), Pt(200), Pt(200)});
    ItemRecord* anchored = AddAnchored(text, {Pt(0), Pt(0), Pt(10), Pt(10)});
    const FixedRect anchoredBefore = anchored->geometry.box;
    int bogus = 0;
    EXPECT_EQ(place(Pt(300), Pt(300), anchored), 0u);
    EXPECT_EQ(anchored->geometry.box, anchoredBefore);
    EXPECT_EQ(place(Pt(300), Pt(300), spread), 0u);
    EXPECT_EQ(place(Pt(300), Pt(300), reinterpret_cast<ItemRecord*>(&bogus)), 0u);
    EXPECT_EQ(place(Pt(300), Pt(300), nullptr), 0u) << "no item, not the current one";
    SetCurrentItem(nullptr);
}

struct Rewrap {
    ItemRecord* item;
    ItemRecord* current;
    bool now;
};
std::vector<Rewrap> gRewraps;

// 434 takes the picture's runarounds again and composes the text round it
// with the item current for the call; the current item and the picture's
// flags are what they were after.
TEST_F(ItemEntries, ReflowPictureItemKeepsTheCurrentItemAndThePictureFlags) {
    auto reflow = Entry<decltype(&ReflowPictureItem)>(434);
    SpreadRecord* spread = GetSpreadByIndex(1);
    PictureBoxRecord* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(90), Pt(90)}));
    ASSERT_NE(picture, nullptr);
    ItemRecord* other = Box(picture);
    SetCurrentItem(other);
    picture->pictureFlags = 0x5A5A;
    const ItemRewrapHooks saved = GetItemRewrapHooks();
    ItemRewrapHooks noting;
    noting.invalidateItemAndWrap = [](ItemRecord* item, const ShapeRegion*, bool now) {
        gRewraps.push_back({item, CurrentItem, now});
    };
    gRewraps.clear();
    SetItemRewrapHooks(noting);
    EXPECT_EQ(reflow(picture), 1u);
    SetItemRewrapHooks(saved);
    ASSERT_EQ(gRewraps.size(), 1u);
    EXPECT_EQ(gRewraps[0].item, picture);
    EXPECT_EQ(gRewraps[0].current, picture) << "current while its text is composed";
    EXPECT_TRUE(gRewraps[0].now);
    EXPECT_EQ(CurrentItem, other);
    EXPECT_EQ(picture->pictureFlags, 0x5A5A);
    SetCurrentItem(nullptr);
    EXPECT_EQ(reflow(other), 1u) << "any item: its text round it is composed";
    EXPECT_EQ(CurrentItem, nullptr);
    int bogus = 0;
    EXPECT_EQ(reflow(reinterpret_cast<ItemRecord*>(&bogus)), 0u);
    EXPECT_EQ(reflow(nullptr), 0u);
}

// 1129 frees the composed lines of a spread's text boxes, which compose
// again when asked; a spread out of the view's range frees nothing.
TEST_F(ItemEntries, PurgeSpreadItemsFreesTheLinesOfOneSpread) {
    auto purge = Entry<decltype(&PurgeSpreadItemsEntry)>(1129);
    SpreadRecord* spread = GetSpreadByIndex(1);
    TextBoxRecord* box = AddStoryBox(spread, {Pt(20), Pt(20), Pt(220), Pt(320)});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "Lines to purge", 14), 0);
    ReflowChangedText(1);
    if (box->lineCount == 0) GTEST_SKIP() << "no composition here";
    EXPECT_EQ(purge(0), 0);
    EXPECT_EQ(purge(CountViewSpreads() + 1), 0);
    EXPECT_NE(box->lineCount, 0) << "nothing freed by a refused call";
    EXPECT_GT(purge(1), 0);
    EXPECT_EQ(box->lineCount, 0);
    ReflowChangedText(1);
    EXPECT_NE(box->lineCount, 0) << "composed again";
}

}  // namespace
