// The item slots of the host callback record as an older module calls them:
// full-register arguments, item references checked before anything of the
// item is read, and the fixed answers kept for older modules.
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstring>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "text/story.h"
#include "platform/offscreen.h"
#include "model/spread.h"
#include "plugins/include/vennar_plugin.h"
#include "geometry/tool_state.h"
#include "typography/style_tables.h"
#include "model/item_operations.h"
#include "model/tagged_data.h"
#include "model/view_state.h"
#include "editing/clipboard_document.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "plugins/host_callback_record.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_copies.h"
#include "plugins/published_records.h"
#include "system/draw/draw.h"
#include "text/composition_records.h"
#include "text/reflow.h"
#include "host_function_lookup.h"
#include "plugins/item_entries.h"
#include "plugins/module_table.h"
#include "tests/program_resources.h"
#include "vennar_host_record.h"
#include "vennar_published_records.h"

namespace {

template <typename T>
T At(const void* base, int offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}
template <typename T>
void Put(void* base, int offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

using Word = std::uintptr_t;
template <typename T>
Word W(T* pointer) {
    return reinterpret_cast<Word>(pointer);
}
std::int32_t Int(Word answer) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(answer)); }

class OlderItemSlots : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(CreateModuleTable(1));
        SetCurrentModuleIndex(0);
        record = CreateHostCallbackRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }
    void TearDown() override {
        DisposeHostCallbackRecord();
        ModelTest::TearDown();
        DisposeModuleTable();
    }
    template <typename... A>
    Word Call(std::size_t offset, A... arguments) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return reinterpret_cast<Word (*)(decltype(Word(arguments))...)>(routine)(Word(arguments)...);
    }
    FixedRect OnPage(int top, int left, int bottom, int right) const {
        return {page.top + Pt(top), page.left + Pt(left), page.top + Pt(bottom), page.left + Pt(right)};
    }
    std::int32_t CountItems() const {
        std::int32_t n = 0;
        for (ItemRecord* at = ItemAt(spread->next); at; at = ItemAt(at->next)) n++;
        return n;
    }
    HostCallbackRecord* record = nullptr;
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

#define SLOT(name) offsetof(HostCallbackRecord, name)

// Every item slot is served: none is left to the answer of slots not built.
TEST_F(OlderItemSlots, EveryItemSlotHasItsRoutine) {
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name :
         {"GetItemBoxRecord", "GetItemShapedBoxRecord", "ReplaceItemFromBoxRecord", "ReplaceItemFromShapedBoxRecord",
          "NewItemFromBoxRecord", "NewAnchoredItemFromRecord", "NewDefaultBoxRecord", "NewDefaultShapedBoxRecord",
          "DisposeBoxRecord", "GetItemTypeCode", "HasRunaroundPath", "GetRunaroundSubPathCount", "ResolveItemCopy",
          "ReadItemTaggedData", "GetTaggedDataOfItem", "SetTaggedDataOfItem", "LegacyItemQuery", "LegacyItemValue",
          "LegacyItemCheck", "LegacyItemBoxQuery", "LegacyGetItemLink", "LegacySetItemLink",
          "ReplaceStoryFromPublishedLines"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
}

// A reference that names no live item (a deleted item, an address that is
// neither item nor copy) is refused by every slot that takes one, and
// nothing changes.
TEST_F(OlderItemSlots, AReferenceToNoLiveItemIsRefusedWithNothingChanged) {
    ItemRecord* box = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    const ItemRecord before = *box;
    auto* made = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(GetItemBoxRecord), 0, W(box), 0));
    ASSERT_NE(made, nullptr);
    ItemRecord* doomed = AddBox(spread, kItemTextBox, OnPage(200, 10, 300, 210));
    DisposeItem(doomed, false);
    std::uint8_t notAnItem[600] = {};
    const std::int32_t items = CountItems();
    const std::int32_t handles = CountLiveHandles();
    for (const Word reference : {W(doomed), W(notAnItem), W(made)}) {
        SCOPED_TRACE(reference == W(doomed) ? "deleted item" : reference == W(made) ? "a box record" : "stack bytes");
        EXPECT_EQ(Call(SLOT(GetItemBoxRecord), 0, reference, 0), 0u);
        EXPECT_EQ(Call(SLOT(GetItemShapedBoxRecord), 0, reference, 0), 0u);
        EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromBoxRecord), W(made), reference, 0, 0)), -1);
        FixedRect rect{1, 2, 3, 4};
        EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), reference, W(&rect))), -1);
        EXPECT_EQ(rect.top, 1);
        EXPECT_EQ(Call(SLOT(HasRunaroundPath), reference), 0u);
        EXPECT_EQ(Call(SLOT(GetRunaroundSubPathCount), reference), 0u);
        EXPECT_EQ(Call(SLOT(ResolveItemCopy), reference), 0u);
        std::uint8_t buffer[40] = {0xEE};
        EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), reference, 0, MakeTag("Vnan"), W(buffer), sizeof buffer)), -1);
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(Call(SLOT(GetTaggedDataOfItem), reference, 0, MakeTag("Test")), 0u);
        EXPECT_EQ(Int(Call(SLOT(SetTaggedDataOfItem), reference, 0, MakeTag("Test"), 0)), kTaggedNoObject);
        // As the spread or text box of a new item.
        EXPECT_EQ(Call(SLOT(NewItemFromBoxRecord), W(made), 0, reference, 0), 0u);
        EXPECT_EQ(Call(SLOT(NewAnchoredItemFromRecord), W(made), reference, 0), 0u);
    }
    // Live items of the wrong kind as spread or text box.
    EXPECT_EQ(Call(SLOT(NewItemFromBoxRecord), W(made), 0, W(box), 0), 0u);
    EXPECT_EQ(Call(SLOT(NewAnchoredItemFromRecord), W(made), W(box), 0), 0u);
    EXPECT_EQ(CountItems(), items);
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_EQ(std::memcmp(&before, box, sizeof before), 0);
    // A live item is no copy either.
    EXPECT_EQ(Call(SLOT(ResolveItemCopy), W(box)), 0u);
    Call(SLOT(DisposeBoxRecord), W(made), 1);
    ExpectConsistent();
}

// The address of a published item copy names the copy's item, in the item
// slots and the area slots alike, until that item is deleted.
TEST_F(OlderItemSlots, AnItemCopysAddressNamesItsItem) {
    ItemRecord* box = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    void* copy = GetPublishedCopy(kCopyItem, box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Call(SLOT(ResolveItemCopy), W(copy)), W(box));
    FixedRect direct{}, throughCopy{};
    EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), W(copy), W(&throughCopy))),
              Int(Call(SLOT(GetItemTypeCode), W(box), W(&direct))));
    EXPECT_EQ(std::memcmp(&direct, &throughCopy, sizeof direct), 0);
    const Word area = Call(SLOT(MakeItemArea), W(copy));
    EXPECT_NE(area, 0u) << "the area slots take the copy's item too";
    auto areaVariable = static_cast<std::uint32_t>(area);
    Call(SLOT(DisposeArea), W(&areaVariable));
    // Read and replaced through the copy's address: the box itself turns.
    auto* record = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(GetItemBoxRecord), 0, W(copy), 0));
    ASSERT_NE(record, nullptr);
    record->angle = Pt(15);
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromBoxRecord), W(record), W(copy), 0, 0)), 0);
    EXPECT_EQ(box->angle, Pt(15));
    Call(SLOT(DisposeBoxRecord), W(record), 1);
    DisposeItem(box, false);
    EXPECT_EQ(Call(SLOT(ResolveItemCopy), W(copy)), 0u);
    EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), W(copy), W(&throughCopy))), -1);
    EXPECT_EQ(Call(SLOT(MakeItemArea), W(copy)), 0u);
}

// Live references pass as they are: a new item on the given spread, and an
// item anchored in the given text box (or, for null, the current one).
TEST_F(OlderItemSlots, NewItemsFromRecordsOnLiveReferences) {
    ItemRecord* source = AddBox(spread, kItemPlain, OnPage(10, 10, 30, 30));
    TextBoxRecord* text = AddStoryBox(spread, OnPage(100, 10, 200, 210));
    auto* made = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(GetItemBoxRecord), 0, W(source), 0));
    ASSERT_NE(made, nullptr);
    const std::int32_t items = CountItems();
    auto* item = reinterpret_cast<ItemRecord*>(Call(SLOT(NewItemFromBoxRecord), W(made), 0, W(spread), 0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(CountItems(), items + 1);
    auto* anchored = reinterpret_cast<ItemRecord*>(Call(SLOT(NewAnchoredItemFromRecord), W(made), W(text), 0));
    ASSERT_NE(anchored, nullptr);
    EXPECT_NE(anchored->anchorId, 0);
    SetCurrentItem(text);
    auto* second = reinterpret_cast<ItemRecord*>(Call(SLOT(NewAnchoredItemFromRecord), W(made), 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(+text->anchoredCount, 2);
    SetCurrentItem(nullptr);
    Call(SLOT(DisposeBoxRecord), W(made), 1);
    ExpectConsistent();
}

// Type codes by kind and shape, and the published rectangle only for
// boxes that keep no rectangle of their own.
TEST_F(OlderItemSlots, TypeCodesAndTheRectangleOnlyForBoxes) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t shape;
        std::uint16_t flags;
        std::int32_t code;
        bool rect;
    };
    const Case cases[] = {
        {"line", kItemPlain, kShapeLine, 0, 0, false},
        {"orthogonal line", kItemPlain, kShapeOrthogonalLine, 0, 1, false},
        {"hidden path line", kItemPlain, kShapePathLineHidden, 0, 1, false},
        {"path line", kItemPlain, kShapePathLine, 0, 0, false},
        {"hidden path line of a picture box", kItemPictureBox, kShapePathLineHidden, 0, 1, false},
        {"empty box", kItemPlain, kShapeRectangle, 0, 5, true},
        {"oval picture box", kItemPictureBox, kShapeOval, 0, 14, true},
        {"concave picture box", kItemPictureBox, kShapeConcaveRect, 0, 13, true},
        {"text box", kItemTextBox, kShapeRectangle, 0, 3, true},
        {"module item", kItemModule, kShapeModuleRect, 0, 4, true},
        {"box keeping its own rectangle", kItemPlain, kShapeRectangle, 0x0020, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord* item = AddBox(spread, c.kind, OnPage(10, 10, 110, 210));
        item->shape = c.shape;
        if (ShapeInMask(c.shape, kLineShapeMask)) {
            item->geometry.ends[0] = {page.top + Pt(10), page.left + Pt(10)};
            item->geometry.ends[1] = {page.top + Pt(10), page.left + Pt(210)};
        }
        item->flags |= c.flags;
        const FixedRect untouched{7, 7, 7, 7};
        FixedRect rect = untouched;
        EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), W(item), W(&rect))), c.code);
        if (c.rect) {
            EXPECT_EQ(rect.top, page.top + Pt(10));
            EXPECT_EQ(rect.left, page.left + Pt(10));
            EXPECT_EQ(rect.bottom, page.top + Pt(108));
            EXPECT_EQ(rect.right, page.left + Pt(208));
        } else {
            EXPECT_EQ(std::memcmp(&rect, &untouched, sizeof rect), 0);
        }
        item->flags &= static_cast<std::uint16_t>(~c.flags);
    }
    ItemRecord* path = AddPathBox(spread, OnPage(10, 10, 110, 210));
    FixedRect rect{7, 7, 7, 7};
    EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), W(path), W(&rect))), 8);
    EXPECT_EQ(rect.top, 7) << "a path box has no rectangle";
    // Null: the current item, then none.
    SetCurrentItem(path);
    EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), 0, 0)), 8);
    SetCurrentItem(nullptr);
    EXPECT_EQ(Int(Call(SLOT(GetItemTypeCode), 0, 0)), -1);
}

TEST_F(OlderItemSlots, RunaroundPathsAndTheirSubPathCount) {
    ItemRecord* item = AddBox(spread, kItemPlain, OnPage(10, 10, 110, 210));
    auto withPath = [&](std::int16_t count, std::int32_t size) {
        const Handle path = AllocateHandleClear(size);
        if (size >= kPathHeaderSize) DerefHandleAs<PathRecord>(path)->subPathCount = count;
        item->runaroundPath = path;
    };
    struct Case {
        std::uint8_t type;
        std::int16_t count;
        std::int32_t size;
        Word has;
        std::int32_t answer;
    };
    const Case cases[] = {
        {0, 3, kPathHeaderSize, 0, 0},  // none
        {1, 3, kPathHeaderSize, 0, 0},  // the item's own shape
        {2, 3, kPathHeaderSize, 1, 3},
        {5, -2, kPathHeaderSize, 1, -2},
        {2, 3, 8, 1, 0},  // a handle too short for the path header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        withPath(c.count, c.size);
        item->runaroundType = c.type;
        EXPECT_EQ(Call(SLOT(HasRunaroundPath), W(item)), c.has);
        EXPECT_EQ(Int(Call(SLOT(GetRunaroundSubPathCount), W(item))), c.answer);
        FreeHandle(item->runaroundPath);
        item->runaroundPath = kNoHandle;
    }
    item->runaroundType = 0;
}

// Vnan reads the id and name block together; other tags are the plain
// tagged data of the item.
TEST_F(OlderItemSlots, TaggedDataOfItemsAndTheirNames) {
    ItemRecord* item = AddBox(spread, kItemPlain, OnPage(10, 10, 110, 210));
    item->itemNumber = 0;
    const std::uint32_t named = MakeTag("Vnan");
    std::uint8_t buffer[48];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, named, W(buffer), 48)), -1) << "no name";
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(item->itemNumber, 0u);

    std::uint8_t name[32] = {5, 'T', 'i', 't', 'l', 'e'};
    ASSERT_EQ(SetItemName(item, name), 0);
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, named, W(buffer), 48)), 34);
    EXPECT_NE(item->itemNumber, 0u) << "the id is made when missing";
    EXPECT_EQ(At<std::uint32_t>(buffer, 0), item->itemNumber);
    EXPECT_EQ(std::memcmp(buffer + 4, name, 6), 0);
    EXPECT_EQ(buffer[36], 0xEE) << "nothing past the id and the name";
    // A short buffer takes what it holds.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, named, W(buffer), 6)), 34);
    EXPECT_EQ(buffer[4], 5);
    EXPECT_EQ(buffer[6], 0xEE);

    // Another tag: stored, fetched as a new handle, read, removed.
    const std::uint32_t tag = MakeTag("Modu");
    const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(data, &handle, sizeof data), 0);
    EXPECT_EQ(Int(Call(SLOT(SetTaggedDataOfItem), W(item), 0, tag, handle)), kTaggedDone);
    FreeHandle(handle);
    const auto fetched = static_cast<Handle>(Call(SLOT(GetTaggedDataOfItem), W(item), 0, tag));
    ASSERT_NE(fetched, kNoHandle);
    ASSERT_EQ(GetHandleSize(fetched), 6);
    EXPECT_EQ(std::memcmp(DerefHandle(fetched), data, 6), 0);
    FreeHandle(fetched);
    std::uint8_t read[4] = {};
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, tag, W(read), sizeof read)), 6);
    EXPECT_EQ(read[3], 4);
    EXPECT_EQ(Int(Call(SLOT(SetTaggedDataOfItem), W(item), 0, tag, 0)), kTaggedDone);
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, tag, W(read), sizeof read)), -1);

    // Removing Vnan removes the name as well.
    ASSERT_EQ(CopyBytesToNewHandle(data, &handle, 2), 0);
    ASSERT_EQ(Int(Call(SLOT(SetTaggedDataOfItem), W(item), 0, named, handle)), kTaggedDone);
    FreeHandle(handle);
    EXPECT_EQ(Int(Call(SLOT(SetTaggedDataOfItem), W(item), 0, named, 0)), kTaggedDone);
    std::uint8_t out[32] = {};
    EXPECT_EQ(GetItemName(item, out), 1) << "the name went with Vnan";
    EXPECT_EQ(Int(Call(SLOT(ReadItemTaggedData), W(item), 0, named, W(buffer), 48)), -1);
}

TEST_F(OlderItemSlots, FixedAnswersOfTheOlderItemSlots) {
    ItemRecord* item = AddBox(spread, kItemPlain, OnPage(10, 10, 110, 210));
    std::uint8_t first = 9, second = 9;
    EXPECT_EQ(Call(SLOT(LegacyItemQuery), W(item), 5, W(&first), 6, 7, W(&second)), 0u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Call(SLOT(LegacyItemQuery), W(item), 5, 0, 6, 7, 0), 0u) << "null pointers are not written";
    std::uint16_t value = 9;
    EXPECT_EQ(Call(SLOT(LegacyItemValue), W(item), 5, W(&value)), 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Call(SLOT(LegacyItemCheck), W(item), 5, 6), 0u);
    std::uint8_t flag = 9;
    std::uint32_t word = 9;
    EXPECT_EQ(Call(SLOT(LegacyItemBoxQuery), 1, W(item), 2, 3, 4, W(&flag), W(&word)), 0u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(word, 0u);
    for (const Word reference : {W(item), Word{0}}) {
        EXPECT_EQ(Int(Call(SLOT(LegacyGetItemLink), reference, 3)), -1);
        EXPECT_EQ(Int(Call(SLOT(LegacySetItemLink), reference, 3)), -1);
    }
}

// A default plug-in item record names the calling module's item type.
TEST_F(OlderItemSlots, ADefaultModuleItemRecordNamesTheCallersCreator) {
    auto* box = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(NewDefaultBoxRecord), 4, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(+box->typeCode, 4);
    EXPECT_EQ(At<std::uint32_t>(box, 164), kHostCreator);
    Call(SLOT(DisposeBoxRecord), W(box), 1);
    // A caller without a creator code still gets a plug-in item record.
    std::uint32_t* creator = GetModuleRecord(0)->creatorEntry;
    const std::uint32_t saved = *creator;
    *creator = 0;
    box = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(NewDefaultBoxRecord), 4, 1));
    *creator = saved;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(+box->typeCode, 4);
    Call(SLOT(DisposeBoxRecord), W(box), 1);
    auto* oval = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(NewDefaultBoxRecord), 14, 0));
    ASSERT_NE(oval, nullptr);
    EXPECT_EQ(+oval->typeCode, 14);
    Call(SLOT(DisposeBoxRecord), W(oval), 1);
    Call(SLOT(DisposeBoxRecord), 0, 1);  // nothing for a null record
}

// Records of default items, lines among them, hold nothing once released:
// the item the default was made from leaves no handle behind.
TEST_F(OlderItemSlots, DefaultRecordsLeaveNoHandleOnceReleased) {
    struct Case {
        const char* what;
        bool shaped;
        std::uint32_t code, shape;
        std::uint8_t recordCode;
    };
    const Case cases[] = {
        {"line", false, 0, 0, 0},
        {"orthogonal line", false, 1, 0, 1},
        {"oval picture box", false, 14, 0, 14},
        {"shaped line", true, 2, 0, 2},
        {"shaped orthogonal line", true, 2, 1, 2},
        {"shaped polygon picture box", true, 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t handles = CountLiveHandles();
        const Word made = c.shaped ? Call(SLOT(NewDefaultShapedBoxRecord), c.code, c.shape, 0)
                                   : Call(SLOT(NewDefaultBoxRecord), c.code, 0);
        ASSERT_NE(made, 0u);
        EXPECT_EQ(At<std::uint8_t>(reinterpret_cast<const void*>(made), c.shaped ? 2 : 0), c.recordCode);
        Call(SLOT(DisposeBoxRecord), made, 1);
        EXPECT_EQ(CountLiveHandles(), handles);
    }
}

// A replacement that redraws resets the view origin, unless the caller
// keeps its own (call context 1002).
TEST_F(OlderItemSlots, ARedrawnReplacementResetsTheViewOrigin) {
    ItemRecord* item = AddBox(spread, kItemPlain, OnPage(10, 10, 110, 210));
    auto* box = reinterpret_cast<PublishedBoxRecord*>(Call(SLOT(GetItemBoxRecord), 0, W(item), 0));
    ASSERT_NE(box, nullptr);
    SpreadOriginPair = {-40, -30};
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromBoxRecord), W(box), W(item), 0, 0)), 0);
    EXPECT_EQ(SpreadOriginPair.h, -40) << "no redraw, no reset";
    PushCallContext(true, 1002);
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromBoxRecord), W(box), W(item), 0, 1)), 0);
    PushCallContext(false, 1002);
    EXPECT_FALSE(SpreadOriginPair.h == 0 && SpreadOriginPair.v == 0) << "the origin the redraw left stays";
    SpreadOriginPair = {-40, -30};
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromBoxRecord), W(box), W(item), 0, 1)), 0);
    EXPECT_EQ(SpreadOriginPair.h, 0);
    EXPECT_EQ(SpreadOriginPair.v, 0);
    Call(SLOT(DisposeBoxRecord), W(box), 1);
    ExpectConsistent();
}

// Published lines become the text box's line table; a reference that is
// no text box is refused with the box unchanged.
TEST_F(OlderItemSlots, PublishedLinesReplaceATextBoxsLines) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(10, 10, 110, 210));
    ItemRecord* plain = AddBox(spread, kItemPlain, OnPage(200, 10, 300, 210));
    LineRecord lines[3] = {};
    for (int i = 0; i < 3; i++) {
        lines[i].start = 10 * i;
        lines[i].baseline = Pt(12 * (i + 1));
        lines[i].right = Pt(200);
    }
    Handle internal = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(lines, &internal, sizeof lines), 0);
    const Handle published = AllocateEmptyHandle();
    ASSERT_EQ(PublishLineTable(internal, published), 0);
    FreeHandle(internal);
    ASSERT_EQ(GetHandleSize(published), 3 * 62);
    NoteTextChange(box, 0, 1, 0, kChangeText);
    ASSERT_GT(CountPendingReflows(), 0);

    const std::int32_t handles = CountLiveHandles();
    EXPECT_EQ(Int(Call(SLOT(ReplaceStoryFromPublishedLines), W(plain), published, 0)), -50);
    const Handle before = box->lineTable;
    const std::int16_t count = box->lineCount;
    EXPECT_EQ(Int(Call(SLOT(ReplaceStoryFromPublishedLines), W(box), 0, 0)), -50);
    EXPECT_EQ(box->lineTable, before);
    EXPECT_EQ(box->lineCount, count);
    EXPECT_EQ(Int(Call(SLOT(ReplaceStoryFromPublishedLines), W(box), published, 0)), 0);
    EXPECT_EQ(box->lineCount, 3);
    ASSERT_EQ(GetHandleSize(box->lineTable), 3 * 64);
    const auto* table = DerefHandleAs<const LineRecord>(box->lineTable);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(table[i].start, 10 * i);
        EXPECT_EQ(table[i].baseline, Pt(12 * (i + 1)));
    }
    EXPECT_EQ(box->recomposeState, 0);
    EXPECT_EQ(CountPendingReflows(), 0);
    EXPECT_LE(CountLiveHandles(), handles + 1) << "at most the box's new line table";
    FreeHandle(published);
}

// A text record's area may be a region the module put there instead of
// the host's path: releasing the record deletes it as well.
TEST_F(OlderItemSlots, ReleasingATextRecordDeletesARegionArea) {
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 10, 110, 210));
    for (const bool shaped : {false, true}) {
        SCOPED_TRACE(shaped ? "shaped" : "plain");
        void* made = reinterpret_cast<void*>(
            Call(shaped ? SLOT(GetItemShapedBoxRecord) : SLOT(GetItemBoxRecord), 0, W(text), 0));
        ASSERT_NE(made, nullptr);
        const int at = shaped ? 238 : 230;
        if (const Handle path = At<Handle>(made, at); path != kNoHandle) FreeHandle(path);
        const sys::DrawObject region = sys::NewRectRegion(0, 0, 20, 20);
        ASSERT_EQ(sys::GetDrawingObjectKind(region), sys::kObjectRegion);
        Put<std::uint32_t>(made, at, region);
        Call(SLOT(DisposeBoxRecord), W(made), 1);
        EXPECT_EQ(sys::GetDrawingObjectKind(region), 0);
    }
}

// A shaped record carries its own kind: put on an item of another kind it
// is refused (-1) and the item keeps every field.
TEST_F(OlderItemSlots, AShapedRecordOfAnotherKindIsRefused) {
    ItemRecord* picture = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    TextBoxRecord* text = AddStoryBox(spread, OnPage(200, 10, 300, 210));
    auto* shaped = reinterpret_cast<ShapedBoxRecord*>(Call(SLOT(GetItemShapedBoxRecord), 0, W(picture), 0));
    ASSERT_NE(shaped, nullptr);
    EXPECT_EQ(+shaped->kindCode, 5);
    const TextBoxRecord before = *text;
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromShapedBoxRecord), W(shaped), W(text), 0, 1)), -1);
    EXPECT_EQ(std::memcmp(&before, text, sizeof before), 0);
    // On its own item it is taken.
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromShapedBoxRecord), W(shaped), W(picture), 0, 0)), 0);
    Call(SLOT(DisposeBoxRecord), W(shaped), 1);
    ExpectConsistent();
}

// A shaped record whose polygon counts more figures than its handle holds
// is refused: no item is made or changed, nothing stays allocated.
TEST_F(OlderItemSlots, APolygonCountingPastItsHandleIsRefused) {
    ItemRecord* item = AddPathBox(spread, OnPage(10, 10, 110, 210));
    auto* shaped = reinterpret_cast<ShapedBoxRecord*>(Call(SLOT(GetItemShapedBoxRecord), 0, W(item), 0));
    ASSERT_NE(shaped, nullptr);
    ASSERT_EQ(+shaped->shapeCode, 5);
    const Handle polygon = shaped->shapeValue;
    ASSERT_NE(polygon, kNoHandle);
    PublishedPolygon header{};
    std::memcpy(&header, DerefHandle(polygon), sizeof header);
    const std::int16_t figures = header.count;
    header.count = static_cast<std::int16_t>(figures + 40);
    std::memcpy(DerefHandle(polygon), &header, sizeof header);
    const ItemRecord before = *item;
    const std::int32_t items = CountItems();
    const std::int32_t handles = CountLiveHandles();
    EXPECT_EQ(Int(Call(SLOT(ReplaceItemFromShapedBoxRecord), W(shaped), W(item), 0, 0)), -50);
    EXPECT_EQ(Call(SLOT(NewItemFromBoxRecord), W(shaped), 0, W(spread), 0), 0u);
    EXPECT_EQ(std::memcmp(&before, item, sizeof before), 0);
    EXPECT_EQ(CountItems(), items);
    EXPECT_EQ(CountLiveHandles(), handles);
    header.count = figures;
    std::memcpy(DerefHandle(polygon), &header, sizeof header);
    Call(SLOT(DisposeBoxRecord), W(shaped), 1);
    ExpectConsistent();
}

// The numbered item functions: the scratch item record, cleared past the
// scratch item's own record or without one, and the current item's copy
// replacing what a spread of another document holds.
TEST_F(OlderItemSlots, NumberedItemFunctionsCopyTheScratchItemAndTheCurrentItem) {
    InstallProgramHostFunctions();
    auto scratch = As<void(void*)>(220);
    std::uint8_t out[460];
    std::memset(out, 0xEE, sizeof out);
    ItemRecord* saved = ToolScratchItem;
    ToolScratchItem = nullptr;
    scratch(out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[451], 0);
    EXPECT_EQ(out[452], 0xEE) << "452 bytes and no more";
    ItemRecord* item = AddBox(spread, kItemTextBox, OnPage(10, 10, 110, 210));
    ToolScratchItem = item;
    std::memset(out, 0xEE, sizeof out);
    scratch(out);
    ToolScratchItem = saved;
    EXPECT_EQ(std::memcmp(out, item, sizeof(TextBoxRecord)), 0);
    EXPECT_EQ(out[sizeof(TextBoxRecord)], 0);
    EXPECT_EQ(out[452], 0xEE);

    // Into the first spread of a second document, twice: the second copy
    // replaces the first.
    const std::int16_t source = CurrentDocumentSlot;
    SetCurrentItem(item);
    const std::int16_t target = NewDocument(false);
    ASSERT_GE(target, 0);
    SetCurrentDocument(source);
    SetCurrentItem(item);
    auto store = As<bool(std::int16_t, std::int16_t)>(2022);
    ASSERT_TRUE(store(target, 1));
    ASSERT_TRUE(store(target, 1));
    SetCurrentDocument(target);
    SpreadRecord* other = GetSpreadByIndex(1);
    std::int32_t copies = 0;
    for (ItemRecord* at = ItemAt(other->next); at; at = ItemAt(at->next)) {
        EXPECT_EQ(at->kind, kItemTextBox);
        copies++;
    }
    EXPECT_EQ(copies, 1);
    SetCurrentDocument(source);
}

// Slots that take items resolve a published copy's address in the
// argument their operation reads as the item; a copy whose item is gone
// passes as it is and names nothing.
TEST_F(OlderItemSlots, ItemArgumentsOfServedSlotsMayBeCopies) {
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 10, 110, 210));
    ItemRecord* plain = AddBox(spread, kItemPlain, OnPage(200, 10, 240, 60), text);
    void* textCopy = GetPublishedCopy(kCopyItem, text);
    void* plainCopy = GetPublishedCopy(kCopyItem, plain);
    ASSERT_NE(textCopy, nullptr);
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_EQ(Call(SLOT(IsTextBox), W(textCopy)), 1u);
    EXPECT_EQ(Call(SLOT(IsTextBox), W(plainCopy)), 0u);
    EXPECT_EQ(Call(SLOT(IsValidItem), W(plainCopy)), 1u);
    EXPECT_EQ(Call(SLOT(EnsureItemId), W(plainCopy)), plain->itemNumber);

    // Slots of two items resolve both; plain stands in front of text.
    ASSERT_EQ(ItemAt(text->next), plain);
    EXPECT_EQ(Call(SLOT(GetNextItem), W(textCopy), 0), W(plain));
    Call(SLOT(RelinkItemAfter), W(textCopy), W(plainCopy));
    EXPECT_EQ(ItemAt(plain->next), static_cast<ItemRecord*>(text));
    ExpectConsistent();

    // The third argument is the item.
    const FixedRect page0 = OnPage(0, 0, 0, 0);
    ASSERT_EQ(Call(SLOT(PlaceItemOnPage), Word(std::uint32_t(page0.left + Pt(300))),
                   Word(std::uint32_t(page0.top + Pt(50))), W(plainCopy)),
              1u);
    FixedRect shape{};
    GetItemShapeRect(plain, &shape, false);
    EXPECT_EQ(shape.left, page0.left + Pt(300));
    EXPECT_EQ(shape.top, page0.top + Pt(50));

    // The range's box comes back in the module's variable, in place of the
    // copy's address it held.
    ASSERT_EQ(InsertStoryBytes(text->content, 0, "word", 4), 0);
    void* variable = textCopy;
    FixedRect bounds{};
    EXPECT_EQ(Call(SLOT(GetTextRangeBounds), 0, 2, W(&bounds), W(&variable)), 1u);
    EXPECT_EQ(variable, static_cast<void*>(text));
    EXPECT_LE(bounds.left, bounds.right);

    DisposeItem(plain, false);
    EXPECT_EQ(Call(SLOT(IsValidItem), W(plainCopy)), 0u) << "the copy of a deleted item names nothing";
    for (const char* name : {"IsTextBox", "IsValidItem", "EnsureItemId", "PlaceItemOnPage", "GetTextRangeBounds",
                             "ReflowPictureItem", "PurgeSpreadItems", "DisposeComboBoxItems",
                             "RegisterFileFilterEx"}) {
        const std::vector<std::string> missing = ListSlotsNotBuilt();
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    }
}

// A spread is published by its index in the view, the copy naming the
// spread; a style sheet number reaches the current text box's selection
// only when the document has it.
TEST_F(OlderItemSlots, SpreadCopiesAndStyleSheetNumbersFromTheirSlots) {
    const Word copy = Call(SLOT(GetPublishedSpread), 1);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(Call(SLOT(ResolveItemCopy), copy), W(spread));
    EXPECT_EQ(Call(SLOT(GetPublishedSpread), 0), 0u);
    EXPECT_EQ(Call(SLOT(GetPublishedSpread), Word(CountViewSpreads() + 1)), 0u);

    const std::int32_t styles = CountStyleSheets(true);
    ASSERT_GE(styles, 1);
    EXPECT_EQ(Call(SLOT(ApplyParaStyleToSelection), 1), 0u) << "no text box is current";
    TextBoxRecord* box = AddStoryBox(spread, OnPage(10, 10, 110, 210));
    SetCurrentItem(box);
    CurrentTextBox = box;
    EXPECT_EQ(Call(SLOT(ApplyParaStyleToSelection), Word(styles + 1)), 0u);
    EXPECT_EQ(Call(SLOT(ApplyParaStyleToSelection), 1), 1u);
    CurrentTextBox = nullptr;
    SetCurrentItem(nullptr);

    // The mark slots want a current item; the hit test's record starts
    // cleared, so no press lies on a handle.
    EXPECT_EQ(Call(SLOT(HitTestCurrentHandles)), 0u);
    EXPECT_EQ(Call(SLOT(DrawCurrentSelectionMarks), 0), 0u);
    SetCurrentItem(box);
    EXPECT_EQ(Call(SLOT(HitTestCurrentHandles)) & 0xFF, 0u);
    EXPECT_EQ(Call(SLOT(DrawCurrentSelectionMarks), 2), 0u);
    SetCurrentItem(nullptr);
}

// Tagged data set through the item slot goes with a text box's story and
// with any other item itself; a deleted item's copy names nothing.
TEST_F(OlderItemSlots, ItemTaggedDataGoesWithTheStoryOfATextBox) {
    TextBoxRecord* text = AddStoryBox(spread, OnPage(10, 10, 110, 210));
    ItemRecord* plain = AddBox(spread, kItemPlain, OnPage(200, 10, 240, 60), text);
    const std::uint32_t tag = MakeTag("Vtst");
    for (ItemRecord* item : {static_cast<ItemRecord*>(text), plain}) {
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle("abcd", &data, 4), 0);
        EXPECT_EQ(Int(Call(SLOT(SetItemTaggedData), W(GetPublishedCopy(kCopyItem, item)), Word(tag), Word(data))),
                  kTaggedDone);
        FreeHandle(data);
    }
    EXPECT_TRUE(HasTaggedData(TaggedItem(text), kTaggedContent, tag));
    EXPECT_FALSE(HasTaggedData(TaggedItem(text), kTaggedItem, tag));
    EXPECT_TRUE(HasTaggedData(TaggedItem(plain), kTaggedItem, tag));
    void* copy = GetPublishedCopy(kCopyItem, plain);
    DisposeItem(plain, false);
    EXPECT_EQ(Int(Call(SLOT(SetItemTaggedData), W(copy), Word(tag), 0)), kTaggedNoObject);
}

// Slots served by numbered functions answer as their numbers do, in the
// width of each answer; those with fixed arguments add them.
TEST_F(OlderItemSlots, SlotsOfNumberedServicesAnswerAsTheirNumbers) {
    InstallProgramHostFunctions();
    EXPECT_EQ(Call(SLOT(GetConstantOne), Word(0xFFFFFF00u)), 1u);
    EXPECT_EQ(Call(SLOT(AlwaysTrue), 0), 1u);
    EXPECT_EQ(Call(SLOT(GetModuleFieldByCreator), Word(MakeTag("none"))), 0xFFFFFFFFu);
    Call(SLOT(SetDuplicateOffset), Word(std::uint32_t(Pt(7))), Word(std::uint32_t(Pt(-3))));
    Fixed first = 0, second = 0;
    Call(SLOT(GetDuplicateOffset), W(&first), W(&second));
    EXPECT_EQ(first, Pt(7));
    EXPECT_EQ(second, Pt(-3));
    EXPECT_EQ(Int(Call(SLOT(CountStyleSheets))), CountStyleSheets(true));

    ItemRecord* box = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    void* copy = GetPublishedCopy(kCopyItem, box);
    std::int32_t shape = -1;
    EXPECT_EQ(Int(Call(SLOT(GetItemKindAndShape), W(copy), W(&shape))), kItemPictureBox);
    EXPECT_EQ(shape, kShapeRectangle);

    const std::uint32_t tag = MakeTag("Vget");
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("wxyz", &data, 4), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, tag, data), kTaggedDone);
    FreeHandle(data);
    const auto read = static_cast<Handle>(Call(SLOT(GetTaggedData), W(copy), Word(tag)));
    ASSERT_NE(read, kNoHandle);
    EXPECT_EQ(std::memcmp(DerefHandle(read), "wxyz", 4), 0);
    FreeHandle(read);
    int notAnItem = 0;
    EXPECT_EQ(Call(SLOT(GetTaggedData), W(&notAnItem), Word(tag)), 0u);
}

// The page and tool slots hand a module the published forms: a page's
// location in five words, tool numbers as modules number them.
TEST_F(OlderItemSlots, PageLocationsAndToolNumbersInTheirPublishedForms) {
    PageLocation location{};
    LocatePage(&location, 1, false);
    std::uint16_t published[5] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    EXPECT_EQ(Call(SLOT(GetPageLocation), 1, W(published)), 0u);
    EXPECT_EQ(published[0], location.spreadIndex);
    EXPECT_EQ(published[2], location.pageIndex);
    EXPECT_EQ(published[3], location.pageNumber);
    EXPECT_EQ(Call(SLOT(GetPageLocation), 1, 0), Word(kPluginNullResult));

    const std::int16_t saved = CurrentTool;
    Call(SLOT(SetCurrentToolNumber), 16);
    EXPECT_EQ(CurrentTool, 32) << "published 16 is the program's tool 32";
    EXPECT_EQ(Call(SLOT(GetPublishedToolNumber)) & 0xFFFF, 16u);
    CurrentTool = saved;
}

// An offscreen record's buffer (the word at 38) is unlocked and disposed
// of; a handle that is no buffer of the program stays the module's.
TEST_F(OlderItemSlots, AnOffscreenRecordsBufferIsDisposedOfOnlyWhenItIsOne) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;
    const Handle buffer = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(4, 4), 0, kNoHandle, true, -1, &white);
    ASSERT_NE(buffer, kNoHandle);
    std::uint8_t offscreen[48] = {};
    const auto word = static_cast<std::uint32_t>(buffer);
    std::memcpy(offscreen + 38, &word, sizeof word);
    Call(SLOT(DisposeOffscreenRecord), W(offscreen));
    EXPECT_FALSE(IsOffscreenBuffer(buffer));

    const Handle plain = AllocateHandleClear(16);
    const auto plainWord = static_cast<std::uint32_t>(plain);
    std::memcpy(offscreen + 38, &plainWord, sizeof plainWord);
    Call(SLOT(DisposeOffscreenRecord), W(offscreen));
    EXPECT_EQ(GetHandleSize(plain), 16) << "still the module's";
    FreeHandle(plain);
    EXPECT_EQ(Call(SLOT(DisposeOffscreenRecord), 0), 0u);
}

}  // namespace
