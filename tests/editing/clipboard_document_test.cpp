// The item clipboard in the clipboard document: storing the current item,
// pasting it back where it fits, and what travels with it between
// documents.
#include "edit_fixture.h"

#include <cstring>
#include <functional>
#include <string>
#include "editing/clipboard_document.h"
#include "editing/item_undo.h"
#include "editing/undo_state.h"
#include "model/document_slots.h"
#include "model/item_operations.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/tool_display.h"
#include "platform/graphics_port.h"
#include "model/undo_recording.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/undo_record.h"

namespace {

class ClipboardDocumentTest : public EditTest {
protected:
    ItemRecord* ClipboardItem() const { return GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread); }
    TextBoxRecord* TextHolder() const { return GetHolderTextBox(kClipboardTextHolder); }
    void FillTextHolder(const char* text) {
        Use(kClipboardDocumentSlot);
        ASSERT_EQ(InsertStoryBytes(GetHolderStory(kClipboardTextHolder), 0, text, static_cast<std::int32_t>(strlen(text))), 0);
        Use(slot_);
    }
    std::string TextHolderText() {
        Use(kClipboardDocumentSlot);
        const std::string text = Text(GetHolderStory(kClipboardTextHolder));
        Use(slot_);
        return text;
    }
};

TEST_F(ClipboardDocumentTest, StoringAnItemPutsItsCopyAtTheOriginAndEmptiesTheOtherClipboards) {
    ItemRecord* box = Box(100, 200, 40, 30);
    FillTextHolder("held text");
    PutSystemText("desktop text");
    ClipboardLibraryLabel = "Library entry";
    SetCurrentItem(box);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    EXPECT_EQ(ClipboardLibraryLabel, "");
    EXPECT_EQ(CurrentDocumentSlot, slot_);
    EXPECT_EQ(CurrentItem, box);

    Use(kClipboardDocumentSlot);
    ItemRecord* copy = ClipboardItem();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, box);
    const FixedRect r = Bounds(copy);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, Pt(40));
    EXPECT_EQ(r.bottom, Pt(30));
    Use(slot_);
    EXPECT_EQ(TextHolderText(), "");
    EXPECT_EQ(ClipboardKind, kClipboardItems);
    EXPECT_EQ(SystemText(), "(none)") << "the marker is the system clipboard's only format";
    EXPECT_TRUE(IsPrivateClipboardDataPresent());

    // The next item replaces it.
    ItemRecord* other = Box(10, 10, 20, 20);
    SetCurrentItem(other);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    Use(kClipboardDocumentSlot);
    EXPECT_EQ(ItemsOf(SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[kItemClipboardSpread])).size(), 1u);
    EXPECT_EQ(Bounds(ClipboardItem()).right, Pt(20));
    Use(slot_);
    // The undo copy of a deletion leaves the item clipboard's label alone.
    ClipboardLibraryLabel = "Library entry";
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kDeletedItemSpread));
    EXPECT_EQ(ClipboardLibraryLabel, "Library entry");
    ClipboardLibraryLabel.clear();
    ExpectConsistent();
}

TEST_F(ClipboardDocumentTest, ACopyThatFailsLeavesEveryClipboardAsItWas) {
    SetCurrentItem(Box(100, 200, 40, 30));
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    FillTextHolder("kept");
    SetCurrentItem(Box(10, 10, 20, 20));
    SetScratchFreeSpaceSource(NoScratchRoom);
    EXPECT_FALSE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    SetScratchFreeSpaceSource(nullptr);
    Use(kClipboardDocumentSlot);
    ASSERT_NE(ClipboardItem(), nullptr) << "the item clipboard keeps its item";
    EXPECT_EQ(Bounds(ClipboardItem()).right, Pt(40));
    Use(slot_);
    EXPECT_EQ(TextHolderText(), "kept");
    EXPECT_EQ(ClipboardKind, kClipboardItems);
    EXPECT_TRUE(IsPrivateClipboardDataPresent());
}

TEST_F(ClipboardDocumentTest, APasteCentresTheCopyInTheSpreadAndSelectsIt) {
    ItemRecord* box = Box(100, 200, 40, 30);
    SetCurrentItem(box);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    Use(other_);
    SpreadRecord* target = GetSpreadByIndex(1);
    const std::size_t before = ItemsOf(target).size();
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    ASSERT_EQ(ItemsOf(target).size(), before + 1);
    ItemRecord* pasted = ItemsOf(target).front();
    EXPECT_EQ(CurrentItem, pasted);
    const FixedRect area = target->geometry.box;
    const FixedRect r = Bounds(pasted);
    EXPECT_NEAR(r.left + r.right, area.left + area.right, 2);
    EXPECT_NEAR(r.top + r.bottom, area.top + area.bottom, 2);
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "an item paste cannot be undone";
    ExpectConsistent();
}

TEST_F(ClipboardDocumentTest, ItemsCarryTheirColoursToAnotherDocument) {
    DocumentRecord* source = GetDocumentRecord(slot_);
    source->colorList = BuildDefaultColorList();
    const ColorId teal = AddNewColor(source->colorList);
    ASSERT_EQ(SetColorName(source->colorList, teal, 0, "Teal"), 1);
    ItemRecord* box = Box(100, 200, 40, 30);
    box->frameColor = teal;
    box->backgroundColor = teal;
    SetCurrentItem(box);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));

    DocumentRecord* target = GetDocumentRecord(other_);
    target->colorList = BuildDefaultColorList();
    for (const char* name : {"Rust", "Moss"}) SetColorName(target->colorList, AddNewColor(target->colorList), 0, name);
    Use(other_);
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    ItemRecord* pasted = ItemsOf(GetSpreadByIndex(1)).front();
    char name[64] = {};
    GetColorName(target->colorList, pasted->frameColor, 0, sizeof name, name);
    EXPECT_STREQ(name, "Teal");
    EXPECT_EQ(pasted->backgroundColor, pasted->frameColor);
}

// Without the tables of the move a copy keeps the numbers it came with.
TEST_F(ClipboardDocumentTest, OnlyACopyWithTheTablesOfTheMoveHasItsColoursMatched) {
    DocumentRecord* source = GetDocumentRecord(slot_);
    source->colorList = BuildDefaultColorList();
    const ColorId teal = AddNewColor(source->colorList);
    ASSERT_EQ(SetColorName(source->colorList, teal, 0, "Teal"), 1);
    DocumentRecord* target = GetDocumentRecord(other_);
    target->colorList = BuildDefaultColorList();
    for (const char* name : {"Rust", "Moss", "Sand"}) SetColorName(target->colorList, AddNewColor(target->colorList), 0, name);
    ItemRecord* box = Box(100, 200, 40, 30);
    box->frameColor = teal;
    for (const bool withDefaults : {true, false}) {
        SCOPED_TRACE(withDefaults);
        Use(other_);
        SpreadRecord* spread = GetSpreadByIndex(1);
        Use(slot_);
        ItemRecord* copy = TransferItemToDocument(slot_, box, other_, spread, withDefaults, false);
        ASSERT_NE(copy, nullptr);
        char name[64] = {};
        GetColorName(target->colorList, copy->frameColor, 0, sizeof name, name);
        EXPECT_EQ(std::string(name) == "Teal", withDefaults);
        if (!withDefaults) EXPECT_EQ(copy->frameColor, teal);
        Use(other_);
        DisposeItem(copy, false);
        Use(slot_);
    }
}

// A chain its caller holds as numbers is copied box by box with its
// numbers: on its own spread raised by 10,000, so that linking by number
// makes the copies a chain of their own beside the boxes they came from;
// on another spread as they are. Without keep chain a box stands alone.
TEST_F(ClipboardDocumentTest, ABoxCopiedWithItsChainKeepsItsNumbersRaisedOnItsOwnSpread) {
    auto* first = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(100, 100, 60, 40)));
    auto* second = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(300, 100, 60, 40)));
    ASSERT_EQ(CreateBoxStory(first, 0), 0);
    ASSERT_TRUE(LinkTextBoxes(first, second));
    ASSERT_TRUE(InsertEmptySpreads(1, 1));
    SpreadRecord* elsewhere = GetSpreadByIndex(2);
    ASSERT_NE(elsewhere, nullptr);

    ItemRecord* alone = TransferItemToDocument(slot_, first, slot_, GetSpreadLastItem(spread_, 0), true, false);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(AsTextBox(alone)->nextBox, kNoItem) << "without keep chain";
    DisposeItem(alone, false);

    NumberChainBoxes(spread_, nullptr, 1);
    ChainLinksToNumbers(spread_, nullptr);
    const ItemRef number = first->nextBox;
    const std::int32_t reference = second->contentReference;
    ASSERT_EQ(static_cast<std::int32_t>(number), reference);
    auto* firstCopy = AsTextBox(TransferItemToDocument(slot_, first, slot_, GetSpreadLastItem(spread_, 0), true, true));
    auto* secondCopy = AsTextBox(TransferItemToDocument(slot_, second, slot_, firstCopy, true, true));
    auto* firstAway = AsTextBox(TransferItemToDocument(slot_, first, slot_, elsewhere, true, true));
    auto* secondAway = AsTextBox(TransferItemToDocument(slot_, second, slot_, firstAway, true, true));
    ASSERT_TRUE(firstCopy && secondCopy && firstAway && secondAway);
    EXPECT_EQ(firstCopy->nextBox, number + kChainCopyMark);
    EXPECT_EQ(secondCopy->contentReference, reference + kChainCopyMark);
    EXPECT_EQ(firstAway->nextBox, number);
    EXPECT_EQ(secondAway->contentReference, reference);

    RelinkTextChains(spread_, spread_, 65535);
    RelinkTextChains(elsewhere, elsewhere, 65535);
    EXPECT_EQ(first->nextBox, RefOf(second));
    EXPECT_EQ(second->previousBox, RefOf(first));
    EXPECT_EQ(firstCopy->nextBox, RefOf(secondCopy));
    EXPECT_EQ(secondCopy->previousBox, RefOf(firstCopy));
    EXPECT_EQ(secondCopy->content, firstCopy->content);
    EXPECT_NE(firstCopy->content, first->content) << "the copy's chain has its own story";
    EXPECT_EQ(secondAway->previousBox, RefOf(firstAway));
    EXPECT_EQ(secondAway->content, firstAway->content);
    ExpectConsistent();
}

// A pasted group is its source member for member: the same kinds and
// shapes, each moved by the same distance, each colour field naming the
// colour it named, member groups too.
TEST_F(ClipboardDocumentTest, APastedGroupMatchesItsSourceMemberForMember) {
    DocumentRecord* source = GetDocumentRecord(slot_);
    source->colorList = BuildDefaultColorList();
    const ColorId teal = AddNewColor(source->colorList);
    const ColorId rust = AddNewColor(source->colorList);
    ASSERT_EQ(SetColorName(source->colorList, teal, 0, "Teal"), 1);
    ASSERT_EQ(SetColorName(source->colorList, rust, 0, "Rust"), 1);
    ItemRecord* a = Box(100, 200, 40, 30);
    ItemRecord* b = Box(160, 210, 50, 20);
    ItemRecord* c = Box(120, 260, 30, 30);
    ItemRecord* d = Box(170, 270, 20, 40);
    a->frameColor = a->backgroundColor = teal;
    b->frameColor = rust;
    b->backgroundColor = teal;
    b->angle = IntToFixed(30);
    c->backgroundColor = rust;
    d->frameColor = teal;
    GroupRecord* inner = MakePermanentGroup(spread_, {c, d});
    GroupRecord* outer = MakePermanentGroup(spread_, {a, b, inner});
    SetCurrentItem(outer);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));

    DocumentRecord* target = GetDocumentRecord(other_);
    target->colorList = BuildDefaultColorList();
    SetColorName(target->colorList, AddNewColor(target->colorList), 0, "Moss");
    Use(other_);
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    GroupRecord* pasted = AsGroup(CurrentItem);
    ASSERT_NE(pasted, nullptr);
    auto name = [](DocumentRecord* document, std::uint16_t id) {
        char text[64] = {};
        GetColorName(document->colorList, id, 0, sizeof text, text);
        return std::string(text);
    };
    const FixedRect from = Bounds(outer), to = Bounds(pasted);
    const Fixed dh = to.left - from.left, dv = to.top - from.top;
    int compared = 0;
    std::function<void(ItemRecord*, ItemRecord*)> compare = [&](ItemRecord* was, ItemRecord* now) {
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->kind, was->kind);
        EXPECT_EQ(now->shape, was->shape);
        EXPECT_EQ(now->angle, was->angle);
        const FixedRect r = Bounds(now), w = Bounds(was);
        EXPECT_EQ(r.left - w.left, dh) << "every member moved by the group's distance";
        EXPECT_EQ(r.top - w.top, dv);
        EXPECT_EQ(r.right - r.left, w.right - w.left);
        EXPECT_EQ(r.bottom - r.top, w.bottom - w.top);
        EXPECT_EQ(name(target, now->frameColor), name(source, was->frameColor));
        EXPECT_EQ(name(target, now->backgroundColor), name(source, was->backgroundColor));
        compared++;
        GroupRecord* wasGroup = AsGroup(was);
        GroupRecord* nowGroup = AsGroup(now);
        ASSERT_EQ(nowGroup != nullptr, wasGroup != nullptr);
        if (!wasGroup) return;
        ASSERT_EQ(nowGroup->memberCount, wasGroup->memberCount);
        for (std::int16_t i = 0; i < wasGroup->memberCount; i++) compare(GetGroupMember(wasGroup, i), GetGroupMember(nowGroup, i));
    };
    Use(slot_);
    const std::string tealName = name(source, teal);
    Use(other_);
    EXPECT_EQ(tealName, "Teal");
    compare(outer, pasted);
    EXPECT_EQ(compared, 6);
    EXPECT_NE(GetGroupMember(pasted, 1)->frameColor, GetGroupMember(pasted, 1)->backgroundColor)
        << "two colours in one item stay two";
    ExpectConsistent();
}

TEST_F(ClipboardDocumentTest, APasteThatDoesNotFitReportsWhyAndChangesNothing) {
    struct Case {
        bool fromClipboard;
        std::int16_t message;
    };
    for (const Case c : {Case{true, kMessageDocumentTooSmall}, Case{false, kMessageItemTooBig}}) {
        SCOPED_TRACE(c.fromClipboard);
        // A box taller than the other document's spread.
        Use(slot_);
        ItemRecord* tall = AddBox(spread_, kItemPlain, {Pt(-300), GetPageEntry(spread_, 0)->rect.left, Pt(1100),
                                                         GetPageEntry(spread_, 0)->rect.left + Pt(20)});
        SetCurrentItem(tall);
        std::int16_t sourceSlot = slot_;
        if (c.fromClipboard) {
            ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
            sourceSlot = kClipboardDocumentSlot;
        }
        const std::int16_t small = NewDocument(false, false, nullptr, Pt(200), Pt(200));
        ASSERT_GE(small, 0);
        SpreadRecord* target = GetSpreadByIndex(1);
        const std::size_t before = ItemsOf(target).size();
        Alerts().clear();
        PasteItemsFromSpread(sourceSlot, c.fromClipboard ? kItemClipboardSpread : 1, c.fromClipboard ? nullptr : tall);
        EXPECT_EQ(ItemsOf(target).size(), before);
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.message});
    }
}

TEST_F(ClipboardDocumentTest, WithAutomaticConstraintTheCurrentBoxTakesThePastedItems) {
    struct Case {
        const char* what;
        int members;  // 0 a single box, else a multiple selection of that many
        double width;
        std::int16_t message;
    };
    const Case cases[] = {
        {"one box", 0, 40, 0},
        {"a multiple selection", 2, 30, 0},
        {"wider than the box", 0, 260, kMessageActiveBoxTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(slot_);
        std::vector<ItemRecord*> items;
        for (int n = 0; n < std::max(c.members, 1); ++n) items.push_back(Box(20 + 40 * n, 300, c.width, 20));
        if (c.members == 0) {
            SetCurrentItem(items[0]);
        } else {
            SetCurrentItem(nullptr);
            NewGroupItem(spread_);
            for (ItemRecord* item : items) AddItemToGroup(item, false);
            UpdateGroupGeometry(AsGroup(CurrentItem));
        }
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));

        Use(other_);
        CurrentDocument->settings.layoutFlags |= kLayoutAutoConstrain;
        SpreadRecord* target = GetSpreadByIndex(1);
        const Fixed pageLeft = GetPageEntry(target, 0)->rect.left;
        ItemRecord* box = AddBox(target, kItemPlain, {Pt(100), pageLeft + Pt(100), Pt(300), pageLeft + Pt(300)});
        SetCurrentItem(box);
        const std::size_t before = ItemsOf(target).size();
        Alerts().clear();
        PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
        CurrentDocument->settings.layoutFlags &= static_cast<std::uint16_t>(~kLayoutAutoConstrain);
        if (c.message) {
            EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.message});
            EXPECT_EQ(ItemsOf(target).size(), before);
            EXPECT_EQ(box->group, kNoItem);
            continue;
        }
        EXPECT_TRUE(Alerts().empty());
        auto* constrained = AsGroup(ItemAt(box->group));
        ASSERT_NE(constrained, nullptr) << "the box constrains the pasted items";
        EXPECT_TRUE(constrained->groupFlags & kGroupConstrained);
        EXPECT_EQ(GetGroupMember(constrained, 0), box);
        EXPECT_EQ(constrained->memberCount, 1 + static_cast<std::int16_t>(items.size()));
        EXPECT_EQ(CurrentItem, constrained);
        for (std::int16_t m = 1; m < constrained->memberCount; ++m) {
            const FixedRect r = Bounds(GetGroupMember(constrained, m));
            EXPECT_GE(r.left, box->geometry.box.left);
            EXPECT_LE(r.right, box->geometry.box.right);
            EXPECT_GE(r.top, box->geometry.box.top);
            EXPECT_LE(r.bottom, box->geometry.box.bottom);
        }
        ExpectConsistent();
    }
}

// An oval box takes only an item whose outline lies inside its shape: a
// square that fits its bounds but not the oval is refused with message 36.
TEST_F(ClipboardDocumentTest, AnOvalBoxTakesOnlyWhatFitsInsideItsShape) {
    const struct {
        double side;
        std::int16_t message;
    } cases[] = {{100, 0}, {150, kMessageActiveBoxTooSmall}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        Use(slot_);
        SetCurrentItem(Box(20, 300, c.side, c.side));
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        Use(other_);
        CurrentDocument->settings.layoutFlags |= kLayoutAutoConstrain;
        SpreadRecord* target = GetSpreadByIndex(1);
        const Fixed pageLeft = GetPageEntry(target, 0)->rect.left;
        ItemRecord* oval = AddBox(target, kItemPlain, {Pt(100), pageLeft + Pt(100), Pt(300), pageLeft + Pt(300)});
        oval->shape = kShapeOval;
        SetCurrentItem(oval);
        const std::size_t before = ItemsOf(target).size();
        Alerts().clear();
        PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
        CurrentDocument->settings.layoutFlags &= static_cast<std::uint16_t>(~kLayoutAutoConstrain);
        if (c.message) {
            EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.message});
            EXPECT_EQ(ItemsOf(target).size(), before);
            EXPECT_EQ(oval->group, kNoItem);
            continue;
        }
        EXPECT_TRUE(Alerts().empty());
        auto* constrained = AsGroup(ItemAt(oval->group));
        ASSERT_NE(constrained, nullptr) << "the oval constrains the pasted item";
        EXPECT_EQ(GetGroupMember(constrained, 0), oval);
        ASSERT_EQ(constrained->memberCount, 2);
        const FixedRect r = Bounds(GetGroupMember(constrained, 1));
        EXPECT_NEAR(FixedToDouble(r.left - pageLeft), 150, 0.5) << "centred in the oval";
        EXPECT_NEAR(FixedToDouble(r.top), 150, 0.5);
        ExpectConsistent();
    }
}

// A text box on the source's spread whose one paragraph uses a style sheet
// of the source's own.
TextBoxRecord* QuotedBox(SpreadRecord* spread, FixedRect rect, const char* styleName) {
    DocumentRecord* d = CurrentDocument;
    const std::int32_t count = GetHandleSize(d->paragraphStyles) / kParaStyleBytes;
    ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[0];
    std::memset(record.header.name, 0, sizeof record.header.name);
    std::strcpy(record.header.name, styleName);
    record.header.basedOn = 0;
    record.header.nextStyle = static_cast<std::int16_t>(count + 1);
    record.tabs = kNoHandle;
    EXPECT_TRUE(SetTableSize(&d->paragraphStyles, (count + 1) * kParaStyleBytes));
    DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[count] = record;
    TextBoxRecord* box = AddStoryBox(spread, rect);
    EXPECT_EQ(InsertStoryBytes(box->content, 0, "quoted", 6), 0);
    SetStorySelection(box->content, 0, 0);
    SetParaAttribute(box->content, 55, count + 1, nullptr);
    return box;
}

// The name of the style sheet of the box's first paragraph, in its document.
std::string FirstParaStyleName(std::int16_t slot, TextBoxRecord* box) {
    ParaFormatRecord format;
    if (!GetParaFormatRecord(slot, GetParaRuns(box->content)[0].format, &format)) return "(no format)";
    const Handle table = GetDocumentRecord(slot)->paragraphStyles;
    if (format.styleSheet == 0 || format.styleSheet > GetHandleSize(table) / kParaStyleBytes) return "(none)";
    return DerefHandleAs<ParaStyleRecord>(table)[format.styleSheet - 1].header.name;
}

TEST_F(ClipboardDocumentTest, CopiedTextKeepsItsStyleSheetThroughTheUndoCopyOfADeletion) {
    // Deleting a group (unlike a lone box) keeps an undo copy in the
    // clipboard document; the item clipboard's style sheets must outlive it.
    for (const bool deleteBetween : {false, true}) {
        SCOPED_TRACE(deleteBetween ? "a group deleted between copy and paste" : "copy and paste");
        Use(slot_);
        TextBoxRecord* box = QuotedBox(spread_, OnPage(100, 200, 80, 40), deleteBetween ? "Aside" : "Quote");
        ASSERT_EQ(FirstParaStyleName(slot_, box), deleteBetween ? "Aside" : "Quote");
        SetCurrentItem(box);
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        if (deleteBetween) {
            GroupRecord* group = MakePermanentGroup(spread_, {Box(10, 10, 20, 20), Box(40, 10, 20, 20)});
            ASSERT_TRUE(DeleteItemWithUndoRecord(group));
            ASSERT_EQ(UndoState.recorded, kUndoItemDeletion);
        }
        Use(other_);
        PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
        auto* pasted = AsTextBox(CurrentItem);
        ASSERT_NE(pasted, nullptr);
        ASSERT_NE(pasted, box);
        EXPECT_EQ(Text(pasted->content), "quoted");
        EXPECT_EQ(FirstParaStyleName(other_, pasted), deleteBetween ? "Aside" : "Quote");
        Use(slot_);
    }
}

TEST_F(ClipboardDocumentTest, EachCopyStartsTheClipboardFromTheDefaultColours) {
    // The clipboard holds the colours of what it holds, not of every copy
    // made before; the undo copy of a deletion adds none.
    DocumentRecord* source = GetDocumentRecord(slot_);
    source->colorList = BuildDefaultColorList();
    std::vector<ColorId> made;
    for (const char* name : {"Teal", "Rust", "Moss"}) {
        made.push_back(AddNewColor(source->colorList));
        ASSERT_EQ(SetColorName(source->colorList, made.back(), 0, name), 1);
    }
    auto clipboardHas = [](const char* wanted) {
        const Handle list = GetDocumentRecord(kClipboardDocumentSlot)->colorList;
        for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id)) {
            char name[64] = {};
            GetColorName(list, id, 0, sizeof name, name);
            if (std::strcmp(name, wanted) == 0) return true;
        }
        return false;
    };
    Use(slot_);
    ItemRecord* teal = Box(100, 200, 40, 30);
    teal->backgroundColor = made[0];
    SetCurrentItem(teal);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    EXPECT_TRUE(clipboardHas("Teal"));

    ItemRecord* rust = Box(200, 200, 40, 30);
    rust->backgroundColor = made[1];
    SetCurrentItem(rust);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    EXPECT_TRUE(clipboardHas("Rust"));
    EXPECT_FALSE(clipboardHas("Teal")) << "the copy before left nothing behind";

    ItemRecord* a = Box(10, 10, 20, 20);
    a->backgroundColor = made[2];
    ASSERT_TRUE(DeleteItemWithUndoRecord(MakePermanentGroup(spread_, {a, Box(40, 10, 20, 20)})));
    EXPECT_FALSE(clipboardHas("Moss"));
    EXPECT_TRUE(clipboardHas("Rust"));
    UndoLastOperation();
    auto* back = AsGroup(CurrentItem);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetGroupMember(back, 0)->backgroundColor, made[2]) << "the group comes back in its own colours";

    Use(other_);
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    ASSERT_NE(CurrentItem, nullptr);
    char name[64] = {};
    GetColorName(GetDocumentRecord(other_)->colorList, CurrentItem->backgroundColor, 0, sizeof name, name);
    EXPECT_STREQ(name, "Rust");
    Use(slot_);
}

}  // namespace

namespace {

// The paragraph attributes dialog's scratch box is emptied with a new story
// and made the clipboard document's current item, on its spread; the
// document that was current stays current.
TEST_F(ClipboardDocumentTest, ClearingTheParagraphScratchBoxEmptiesItAndMakesItCurrentThere) {
    Use(kClipboardDocumentSlot);
    TextBoxRecord* scratch = GetHolderTextBox(kParagraphScratchSpread);
    ASSERT_NE(scratch, nullptr);
    const Handle before = scratch->content;
    ASSERT_EQ(InsertStoryBytes(before, 0, "sample", 6), 0);
    Use(slot_);
    ItemRecord* mine = Box(10, 10, 20, 20);
    SetCurrentItem(mine);
    ClearParagraphScratchBox();
    EXPECT_EQ(CurrentDocumentSlot, slot_);
    EXPECT_EQ(CurrentItem, mine);
    Use(kClipboardDocumentSlot);
    EXPECT_NE(scratch->content, before) << "a new story";
    EXPECT_EQ(GetStoryLength(scratch->content), 0);
    EXPECT_EQ(ItemAt(CurrentDocument->currentItem), scratch);
    EXPECT_EQ(CurrentDocument->currentSpread, GetItemSpreadIndex(scratch));
    Use(slot_);
    ExpectConsistent();
}

}  // namespace

namespace {

// A document that shows only the items marked for its show mode marks what
// is copied and pasted in it, as it marks a new item: the pasted copy of an
// unmarked box is shown there. The mark is the item's first flag word's.
TEST_F(ClipboardDocumentTest, ItemsCopiedAndPastedInAShowModeDocumentAreMarkedAndShown) {
    ItemRecord* box = Box(20, 20, 30, 30);
    ASSERT_EQ(box->flags & kItemFlagShowMode, 0);
    const std::uint16_t itemFlags = box->itemFlags;
    CurrentDocument->settings.showMode = 2;
    SetCurrentItem(box);
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    ItemRecord* pasted = CurrentItem;
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted, box);
    EXPECT_NE(pasted->flags & kItemFlagShowMode, 0);
    EXPECT_EQ(pasted->itemFlags & kItemFlagShowMode, itemFlags & kItemFlagShowMode) << "no other flag changes";
    EXPECT_TRUE(IsItemShown(pasted));
    CurrentDocument->settings.showMode = 0;
    ExpectConsistent();
}

// With only the spread's top left corner in view, a pasted item too big for
// the visible part is searched for from the middle of that part towards the
// centre: it ends inside the spread, nearer the visible corner than the
// centre is (the search steps shrink to nothing in either direction).
TEST_F(ClipboardDocumentTest, APasteIntoAPartlyVisibleSpreadComesAsCloseToTheVisiblePartAsItFits) {
    SetCurrentItem(Box(100, 200, 300, 300));
    ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
    Use(other_);
    GraphicsPort port{};
    port.portRect = {0, 0, 200, 200};
    GraphicsPort* const saved = CurrentPort();
    SetCurrentPort(&port);
    CurrentDocument->scrollH = CurrentDocument->scrollV = 0;
    CurrentDocument->settings.viewScale = kFixedOne;
    SpreadRecord* target = GetSpreadByIndex(1);
    const FixedRect area = target->geometry.box;
    PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
    SetCurrentPort(saved);
    ItemRecord* pasted = ItemsOf(target).front();
    ASSERT_EQ(CurrentItem, pasted);
    const FixedRect r = Bounds(pasted);
    EXPECT_GE(r.left, area.left);
    EXPECT_GE(r.top, area.top);
    EXPECT_TRUE(r.left < area.left + Pt(1) || r.top < area.top + Pt(1)) << "at the spread's edge nearest the view";
    EXPECT_LT(r.left + r.right, area.left + area.right) << "nearer the visible part than the centre";
    ExpectConsistent();
}

// The pasted item becomes the selection the way a click makes it one: the
// Item menu is recomputed, and under the Content tool a pasted text box
// shows its text selection.
TEST_F(ClipboardDocumentTest, APastedItemShowsItsTextSelectionAndRecomputesTheItemMenu) {
    static std::vector<ItemRecord*> shown;
    static int menus = 0;
    const ToolDisplayServices saved = GetToolDisplayServices();
    GetToolDisplayServices().showTextSelection = [](ItemRecord* box, bool show) {
        if (show) shown.push_back(box);
    };
    GetToolDisplayServices().computeItemMenuState = [] { menus++; };
    for (const std::int16_t tool : {kToolItem, kToolContent}) {
        SCOPED_TRACE(tool == kToolContent ? "content tool" : "item tool");
        Use(slot_);
        CurrentTool = kToolItem;
        ItemRecord* box = QuotedBox(spread_, OnPage(100, 200, 80, 40), "Quote");
        SetCurrentItem(box);
        ASSERT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        Use(other_);
        SetCurrentItem(nullptr);
        CurrentTool = tool;
        shown.clear();
        menus = 0;
        PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
        ItemRecord* pasted = CurrentItem;
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(shown, tool == kToolContent ? std::vector<ItemRecord*>{pasted} : std::vector<ItemRecord*>{});
        EXPECT_GT(menus, 0);
    }
    CurrentTool = kToolItem;
    GetToolDisplayServices() = saved;
}

}  // namespace
