// Item services for modules: ids, names and the walk over a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/group.h"
#include "model/item_list.h"
#include "plugins/host_callback_record.h"
#include "plugins/item_entries.h"
#include "plugins/program_host_functions.h"
#include "ui/alert_answers.h"
#include "vennar_host_record.h"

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
    for (const char* name : {"SetItemId", "FindItemById", "SetSection", "IsLibraryOpen", "GetFontMetric"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    DisposeHostCallbackRecord();
}

}  // namespace
