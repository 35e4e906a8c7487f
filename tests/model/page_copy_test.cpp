// Pages copied between documents: what they use of the source's tables
// (styles, colours, H&Js, dashes, masters) comes along under the
// destination's numbers, tables keep their cell order, and a refused copy
// leaves both documents as they were.
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_operations.h"
#include "model/master_apply.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model_fixture.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/style_copy.h"

namespace {

class PageCopyTest : public ModelTest {
protected:
    // The copies that run out of memory on purpose are told so.
    const AnsweredAlerts alerts_;
    void SetUp() override {
        // The default style tables of new documents come from the program's resources.
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ModelTest::SetUp();
    }
    void TearDown() override {
        SetScratchFreeSpaceSource(nullptr);
        TakeTextStorageError();
        ModelTest::TearDown();
        CloseAllResourceFiles();
    }

    static DocumentRecord* Doc(std::int16_t slot) { return GetDocumentRecord(slot); }
    static std::uint16_t AddColor(std::int16_t slot, const char* name) {
        const Handle list = Doc(slot)->colorList;
        const ColorId id = AddNewColor(list);
        EXPECT_EQ(SetColorName(list, id, 0, name), 1);
        return id;
    }
    static std::string ColorName(std::int16_t slot, std::uint16_t id) {
        char name[256] = {};
        GetColorName(Doc(slot)->colorList, id, 0, sizeof name, name);
        return name;
    }
    static std::uint16_t AddParaStyle(std::int16_t slot, const char* name) {
        Handle& table = Doc(slot)->paragraphStyles;
        const std::int32_t count = GetHandleSize(table) / kParaStyleBytes;
        ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(table)[0];
        std::memset(record.header.name, 0, sizeof record.header.name);
        std::strcpy(record.header.name, name);
        record.header.keyCode = record.header.keyModifiers = 0;
        record.header.nextStyle = static_cast<std::int16_t>(count + 1);
        record.tabs = kNoHandle;
        record.tabCount = 0;
        EXPECT_TRUE(SetTableSize(&table, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(table)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    }
    static std::string ParaStyleName(std::int16_t slot, std::uint16_t number) {
        if (number == 0 || number > GetHandleSize(Doc(slot)->paragraphStyles) / kParaStyleBytes) return "";
        return DerefHandleAs<ParaStyleRecord>(Doc(slot)->paragraphStyles)[number - 1].header.name;
    }
    static std::int16_t AddHJ(std::int16_t slot, const char* name) {
        Handle& table = Doc(slot)->hjList;
        const std::int32_t count = GetHandleSize(table) / kHJBytes;
        HJRecord record = DerefHandleAs<HJRecord>(table)[0];
        std::memset(record.name, 0, sizeof record.name);
        std::strcpy(record.name, name);
        EXPECT_TRUE(SetTableSize(&table, (count + 1) * kHJBytes));
        DerefHandleAs<HJRecord>(table)[count] = record;
        return static_cast<std::int16_t>(count);
    }
    static std::string HJName(std::int16_t slot, std::int16_t index) {
        if (index < 0 || index >= GetHandleSize(Doc(slot)->hjList) / kHJBytes) return "";
        return DerefHandleAs<HJRecord>(Doc(slot)->hjList)[index].name;
    }
    static void AddDash(std::int16_t slot, const char* name, std::uint16_t id) {
        Handle& table = Doc(slot)->dashStyles;
        const auto size = static_cast<std::int32_t>(sizeof(DashStyleRecord));
        const std::int32_t count = GetHandleSize(table) / size;
        DashStyleRecord record = DerefHandleAs<DashStyleRecord>(table)[0];
        std::memset(record.name, 0, sizeof record.name);
        std::strcpy(record.name, name);
        record.id = id;
        ASSERT_TRUE(ResizeHandle(table, (count + 1) * size));
        DerefHandleAs<DashStyleRecord>(table)[count] = record;
    }
    static std::string DashName(std::int16_t slot, std::uint16_t id) {
        const DashStyleRecord* found = FindDashStyleById(Doc(slot)->dashStyles, id);
        return found ? found->name : "";
    }
    // A box on the page of the current document, behind the page's other items.
    static ItemRecord* BoxOnPage(std::int16_t pageNumber, std::uint8_t kind, Fixed left) {
        PageLocation location;
        LocatePage(&location, pageNumber, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        const FixedRect& page = GetPageEntry(spread, location.pageIndex)->rect;
        return AddBox(spread, kind, {page.top + Pt(50), page.left + left, page.top + Pt(100), page.left + left + Pt(60)},
                      GetSpreadLastItem(spread, 0));
    }
    static std::int32_t PageOf(ItemRecord* item) {
        PageLocation location;
        LocateItemPage(&location, item, true);
        return location.pageNumber;
    }
    // The items of the current document's page, front to back.
    static std::vector<ItemRecord*> ItemsOnPage(std::int16_t pageNumber) {
        std::vector<ItemRecord*> items;
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++)
            for (ItemRecord* item = GetNextItem(GetSpreadByIndex(s), true); item; item = GetNextItem(item, true))
                if (PageOf(item) == pageNumber) items.push_back(item);
        return items;
    }
    struct Formats {
        std::uint16_t paraStyle;
        std::int16_t hj;
        std::uint16_t color;
    };
    static Formats FirstFormats(Handle story) {
        const std::int16_t slot = GetStoryDocument(story);
        ParaFormatRecord para{};
        CharFormatRecord chars{};
        EXPECT_TRUE(GetParaFormatRecord(slot, GetParaRuns(story)[0].format, &para));
        EXPECT_TRUE(GetCharFormatRecord(slot, GetCharRuns(story)[0].format, &chars));
        return {para.styleSheet, para.attributes.hjIndex, chars.attributes.color};
    }
    static std::string Text(Handle story) {
        std::string text(static_cast<std::size_t>(GetStoryLength(story)), '\0');
        ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data());
        return text;
    }
};

// The source: five pages, a chain of text boxes through pages 2 to 5 whose
// text has the paragraph style "Quote", the H&J "Tight" and the colour
// "Teal", and on every page a box framed in "Teal" with the dash "Dotty".
// The destination has tables of its own, so that every number differs.
TEST_F(PageCopyTest, CopiedPagesAndChainsKeepTheirStylesColoursHJsAndDashesUnderTheDestinationsNumbers) {
    const std::string text = "Quoted text runs through the whole chain.";
    struct Case {
        std::vector<std::int16_t> pages;
        const char* what;
    };
    for (const Case& c : {Case{{3, 4}, "a chain cut before its first box"}, Case{{2, 3}, "a chain with its first box"}}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_GE(source, 0);
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        const std::uint16_t teal = AddColor(source, "Teal");
        const std::uint16_t quote = AddParaStyle(source, "Quote");
        const std::int16_t tight = AddHJ(source, "Tight");
        AddDash(source, "Dotty", 50);
        std::vector<TextBoxRecord*> chain;
        for (std::int16_t p = 2; p <= 5; p++) {
            chain.push_back(AsTextBox(BoxOnPage(p, kItemTextBox, Pt(50))));
            ItemRecord* framed = BoxOnPage(p, kItemPlain, Pt(200));
            framed->frameColor = teal;
            framed->frameStyle = 50;
            framed->frameWidth = Pt(2);
        }
        ASSERT_EQ(CreateBoxStory(chain[0], 0), 0);
        const Handle story = chain[0]->content;
        ASSERT_EQ(InsertStoryBytes(story, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        for (std::size_t i = 1; i < chain.size(); i++) LinkTextBoxes(chain[i - 1], chain[i]);
        SetStorySelection(story, 0, static_cast<std::int32_t>(text.size()));
        SetParaAttribute(story, 55, quote, nullptr);
        SetParaAttribute(story, 24, tight, nullptr);
        SetCharAttribute(story, 5, teal, nullptr, false);
        const Formats sourceFormats = FirstFormats(story);
        ASSERT_EQ(sourceFormats.paraStyle, quote);
        ASSERT_EQ(sourceFormats.hj, tight);
        ASSERT_EQ(sourceFormats.color, teal);
        const std::int32_t sourceColors = CountColors(Doc(source)->colorList, 0);

        const std::int16_t target = NewDocument(false);
        ASSERT_GE(target, 0);
        AddColor(target, "Rust");
        AddParaStyle(target, "Other");
        AddHJ(target, "Loose");
        ASSERT_TRUE(CopyPagesToDocument(source, target, c.pages, 1, 0)) << c.what;
        EXPECT_FALSE(StyleTablesForCopyUnderWay(source, target)) << "the maps are released";

        SetCurrentDocument(target);
        ExpectConsistent();
        ASSERT_EQ(GetLastPageNumber(), 3);
        TextBoxRecord* head = nullptr;
        ItemRecord* framed = nullptr;
        for (ItemRecord* item : ItemsOnPage(2)) {
            if (AsTextBox(item)) head = AsTextBox(item);
            else framed = item;
        }
        ASSERT_NE(head, nullptr) << c.what;
        ASSERT_NE(framed, nullptr) << c.what;
        EXPECT_EQ(head->previousBox, kNoItem) << c.what;
        ASSERT_NE(TextBoxAt(head->nextBox), nullptr) << c.what;
        EXPECT_EQ(TextBoxAt(head->nextBox)->content, head->content);
        EXPECT_EQ(Text(head->content), text) << c.what;
        ASSERT_EQ(GetStoryDocument(head->content), target);
        const Formats copied = FirstFormats(head->content);
        EXPECT_EQ(ParaStyleName(target, copied.paraStyle), "Quote") << c.what;
        EXPECT_NE(copied.paraStyle, quote) << "the destination's own number";
        EXPECT_EQ(HJName(target, copied.hj), "Tight") << c.what;
        EXPECT_EQ(ColorName(target, copied.color), "Teal") << c.what;
        EXPECT_NE(copied.color, teal) << "the destination's own id";
        EXPECT_EQ(ColorName(target, framed->frameColor), "Teal") << c.what;
        EXPECT_EQ(DashName(target, framed->frameStyle), "Dotty") << c.what;
        // Teal was added once for the text and the boxes.
        std::int32_t teals = 0;
        for (std::uint16_t id = 0; id < 40; id++) teals += ColorName(target, id) == "Teal";
        EXPECT_EQ(teals, 1);

        // The source keeps its own tables, chain and numbers.
        SetCurrentDocument(source);
        ExpectConsistent();
        EXPECT_EQ(CountColors(Doc(source)->colorList, 0), sourceColors);
        const Formats after = FirstFormats(story);
        EXPECT_EQ(after.paraStyle, quote);
        EXPECT_EQ(after.hj, tight);
        EXPECT_EQ(after.color, teal);
        EXPECT_EQ(TextBoxAt(chain[1]->nextBox), chain[2]);
        EXPECT_EQ(ItemsOnPage(3).size(), 2u);
    }
}

// A copied page's chains link among the copies on the inserted page, within
// one document and between two: the copy of a chain's first box runs on to
// the copy of its next box and to no box of the source, a copy whose chain
// starts on a page not copied heads a chain of its own with the whole story,
// and the source's chains stay as they were.
TEST_F(PageCopyTest, ACopiedChainLinksAmongItsCopiesAndNotToTheSources) {
    struct Case {
        bool between;
        std::int16_t after;
        std::int16_t newPage;
    };
    for (const Case& c : {Case{false, 3, 4}, Case{true, 1, 2}}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_GE(source, 0);
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        auto* a = AsTextBox(BoxOnPage(2, kItemTextBox, Pt(50)));
        auto* b = AsTextBox(BoxOnPage(2, kItemTextBox, Pt(200)));
        auto* d = AsTextBox(BoxOnPage(2, kItemTextBox, Pt(350)));
        auto* head = AsTextBox(BoxOnPage(1, kItemTextBox, Pt(50)));
        for (TextBoxRecord* box : {a, head}) ASSERT_EQ(CreateBoxStory(box, 0), 0);
        ASSERT_EQ(InsertStoryBytes(a->content, 0, "Page two", 8), 0);
        ASSERT_EQ(InsertStoryBytes(head->content, 0, "From page one", 13), 0);
        LinkTextBoxes(a, b);
        LinkTextBoxes(head, d);
        const std::int16_t target = c.between ? NewDocument(false) : source;
        ASSERT_GE(target, 0);
        ASSERT_TRUE(CopyPagesToDocument(source, target, {2}, c.after, 0)) << c.between;

        SetCurrentDocument(target);
        ExpectConsistent();
        std::vector<TextBoxRecord*> boxes;
        for (ItemRecord* item : ItemsOnPage(c.newPage))
            if (AsTextBox(item)) boxes.push_back(AsTextBox(item));
        ASSERT_EQ(boxes.size(), 3u) << c.between;
        TextBoxRecord *copyA = nullptr, *copyB = nullptr, *copyD = nullptr;
        for (TextBoxRecord* box : boxes) {
            std::string text = Text(box->content);
            if (box->previousBox == kNoItem && text == "Page two") copyA = box;
            else if (box->previousBox == kNoItem && text == "From page one") copyD = box;
            else copyB = box;
        }
        ASSERT_NE(copyA, nullptr) << c.between;
        ASSERT_NE(copyB, nullptr) << c.between;
        ASSERT_NE(copyD, nullptr) << c.between << ": the orphaned copy heads its chain with the whole story";
        EXPECT_EQ(TextBoxAt(copyA->nextBox), copyB) << c.between;
        EXPECT_EQ(TextBoxAt(copyB->previousBox), copyA) << c.between;
        EXPECT_EQ(copyB->content, copyA->content) << c.between;
        EXPECT_EQ(copyB->nextBox, kNoItem) << c.between;
        EXPECT_EQ(copyD->nextBox, kNoItem) << c.between;
        EXPECT_NE(copyA->content, a->content) << c.between;
        EXPECT_NE(copyD->content, head->content) << c.between;

        SetCurrentDocument(source);
        ExpectConsistent();
        EXPECT_EQ(TextBoxAt(a->nextBox), b);
        EXPECT_EQ(TextBoxAt(b->previousBox), a);
        EXPECT_EQ(b->nextBox, kNoItem);
        EXPECT_EQ(TextBoxAt(head->nextBox), d);
        EXPECT_EQ(TextBoxAt(d->previousBox), head);
        EXPECT_EQ(d->content, head->content);
    }
}

// An item anchored in a chain's text comes along with the text: the copy's
// story holds its own copy of the item at the anchor, whether the chain's
// first box was copied or its copies start a chain of their own.
TEST_F(PageCopyTest, ItemsAnchoredInACopiedChainsTextComeWithTheText) {
    for (const std::vector<std::int16_t>& pages : {std::vector<std::int16_t>{3, 4}, std::vector<std::int16_t>{2, 3}}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        std::vector<TextBoxRecord*> chain;
        for (std::int16_t p = 2; p <= 5; p++) chain.push_back(AsTextBox(BoxOnPage(p, kItemTextBox, Pt(50))));
        ASSERT_EQ(CreateBoxStory(chain[0], 0), 0);
        const Handle story = chain[0]->content;
        ASSERT_EQ(InsertStoryBytes(story, 0, "before after", 12), 0);
        for (std::size_t i = 1; i < chain.size(); i++) LinkTextBoxes(chain[i - 1], chain[i]);
        std::uint16_t id = 0;
        ASSERT_EQ(InsertAnchorGroup(story, 7, &id), 0);
        const FixedRect& page = GetPageEntry(SpreadAt(chain[1]->spread), 0)->rect;
        ItemRecord* anchored =
            AddAnchored(chain[1], {page.top + Pt(60), page.left + Pt(60), page.top + Pt(70), page.left + Pt(70)});
        anchored->anchorId = id;
        anchored->frameColor = AddColor(source, "Teal");
        ExpectConsistent();
        const std::int32_t offset = FindAnchorOffset(story, anchored);
        ASSERT_GE(offset, 0);
        const std::int16_t target = NewDocument(false);
        AddColor(target, "Rust");
        ASSERT_TRUE(CopyPagesToDocument(source, target, pages, 1, 0));
        SetCurrentDocument(target);
        ExpectConsistent();
        TextBoxRecord* head = nullptr;
        for (ItemRecord* item : ItemsOnPage(2))
            if (AsTextBox(item)) head = AsTextBox(item);
        ASSERT_NE(head, nullptr);
        ASSERT_EQ(GetStoryLength(head->content), GetStoryLength(story));
        ItemRecord* twin = FindStoryAnchoredItem(head->content, offset);
        ASSERT_NE(twin, nullptr) << pages[0];
        EXPECT_NE(twin, anchored);
        EXPECT_EQ(twin->anchorId, GetAnchorIdAt(head->content, offset));
        EXPECT_EQ(PageOf(twin), PageOf(head)) << "it stands with the box it came with";
        EXPECT_EQ(ColorName(target, twin->frameColor), "Teal");
        SetCurrentDocument(source);
        ExpectConsistent();
        EXPECT_EQ(FindStoryAnchoredItem(story, offset), anchored);
        // Running out of memory at any point: the source keeps its chain and
        // text, and either the copy is whole, every box with a story, or it is
        // refused and the destination is as it was.
        const std::int16_t again = NewDocument(false);
        bool failedOnce = false;
        for (int successes = 0; successes < 600; successes++) {
            const std::int32_t handles = CountLiveHandles();
            FailAllocationsAfter(successes, -1);
            const bool copied = CopyPagesToDocument(source, again, pages, 1, 0);
            FailAllocationsAfter(0, 0);
            TakeTextStorageError();
            ASSERT_EQ(GetStoryLength(story), 15) << "the source keeps its text, " << successes;
            for (std::size_t i = 1; i < chain.size(); i++) {
                ASSERT_EQ(TextBoxAt(chain[i - 1]->nextBox), chain[i]) << successes;
                ASSERT_EQ(TextBoxAt(chain[i]->previousBox), chain[i - 1]) << successes;
                ASSERT_EQ(chain[i]->content, story) << successes;
            }
            SetCurrentDocument(again);
            ExpectConsistent();
            for (std::int16_t s = 1; s <= CountViewSpreads(); s++)
                for (ItemRecord* item = GetNextItem(GetSpreadByIndex(s), true); item; item = GetNextItem(item, true))
                    if (TextBoxRecord* box = AsTextBox(item)) { EXPECT_NE(GetBoxStory(box), kNoHandle) << successes; }
            if (copied) break;
            failedOnce = true;
            ASSERT_EQ(GetLastPageNumber(), 1) << successes;
            EXPECT_EQ(CountLiveHandles(), handles) << "nothing leaks, " << successes;
        }
        EXPECT_TRUE(failedOnce);
        EXPECT_EQ(GetLastPageNumber(), 3) << "the copy was made in the end";
    }
}

// A user master comes along as a master of the destination: its automatic
// text box stays automatic, so new pages made from it chain their text; the
// copied page's box still ends the automatic chain.
TEST_F(PageCopyTest, ABroughtMasterKeepsItsAutomaticTextBox) {
    const std::int16_t source = NewDocument(false, true);
    ASSERT_GE(source, 0);
    bool endsChain = false;
    for (ItemRecord* item : ItemsOnPage(1))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->autoTextFlags & 0x0004)) endsChain = true;
    ASSERT_TRUE(endsChain) << "page 1's automatic box ends the automatic chain";
    const std::int16_t target = NewDocument(false);
    ASSERT_GE(target, 0);
    ASSERT_TRUE(CopyPagesToDocument(source, target, {1}, 1, 0));
    SetCurrentDocument(target);
    ExpectConsistent();
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 4) << "the source's master differs from the destination's";
    EXPECT_EQ(DocumentPage(2)->master, 4);
    endsChain = false;
    for (ItemRecord* item : ItemsOnPage(2))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->autoTextFlags & 0x0004)) endsChain = true;
    EXPECT_TRUE(endsChain) << "so does its copy";
    SpreadRecord* master = GetSpreadListEntry(3);
    const std::int32_t slot = master->firstPageNumber - 1;
    ASSERT_LT(slot, GetHandleSize(CurrentDocument->masterTextBoxes) / 4);
    TextBoxRecord* automatic = TextBoxAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot]);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(SpreadAt(automatic->spread), master);
    EXPECT_TRUE(automatic->autoTextFlags & 0x0002);
    // A page made from the brought master gets its copy of the automatic box.
    CurrentDocument->settings.newPageMaster = 4;
    ASSERT_TRUE(InsertPages(2, 1, kInsertApplyMaster, nullptr));
    ExpectConsistent();
    bool automaticCopy = false;
    for (ItemRecord* item : ItemsOnPage(3))
        if (TextBoxRecord* box = AsTextBox(item); box && (box->autoTextFlags & 0x0004)) automaticCopy = true;
    EXPECT_TRUE(automaticCopy);
}

// A spread's items copy into a spread of the same page count only; the
// copy of the automatic text box of its first page comes back as the left box.
TEST_F(PageCopyTest, ASpreadCopiesIntoASpreadOfItsPageCountWithItsAutomaticBox) {
    const std::int16_t source = NewDocument(false, true);
    SpreadRecord* master = GetSpreadListEntry(2);
    const std::int16_t target = NewDocument(true);
    SpreadRecord* facingMaster = GetSpreadListEntry(2);
    SpreadRecord* page = GetSpreadByIndex(1);
    ASSERT_EQ(CountSpreadPages(facingMaster), 2);
    ASSERT_EQ(CountSpreadPages(page), 1);
    const std::int32_t items = CountLiveItems();
    TextBoxRecord* left = nullptr;
    TextBoxRecord* right = nullptr;
    EXPECT_FALSE(CopySpreadItems(source, master, target, facingMaster, &left, &right));
    EXPECT_EQ(CountLiveItems(), items) << "nothing was copied";
    ASSERT_TRUE(CopySpreadItems(source, master, target, page, &left, &right));
    EXPECT_FALSE(StyleTablesForCopyUnderWay(source, target));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right, nullptr);
    EXPECT_EQ(SpreadAt(left->spread), page);
    EXPECT_TRUE(left->autoTextFlags & 0x0002) << "as on its master";
    EXPECT_EQ(GetStoryDocument(GetBoxStory(left)), target);
}

// A chain inside the copied spread is a chain of the copies; a box
// continuing a chain that starts on another spread is copied as the head of
// a chain of its own with the whole story; the source's chains keep their
// links.
TEST_F(PageCopyTest, ASpreadsChainIsCopiedAsAChainOfItsCopies) {
    const std::int16_t source = NewDocument(false);
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    SpreadRecord* from = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(from, 0)->rect;
    TextBoxRecord* a = AddStoryBox(from, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(from, {Pt(160), page.left + Pt(40), Pt(190), page.left + Pt(90)}, a);
    ASSERT_EQ(InsertStoryBytes(a->content, 0, "Spread text", 11), 0);
    LinkTextBoxes(a, b);
    SpreadRecord* elsewhere = GetSpreadByIndex(2);
    const FixedRect other = GetPageEntry(elsewhere, 0)->rect;
    TextBoxRecord* head = AddStoryBox(elsewhere, {Pt(60), other.left + Pt(40), Pt(90), other.left + Pt(90)});
    ASSERT_EQ(InsertStoryBytes(head->content, 0, "Elsewhere", 9), 0);
    TextBoxRecord* d = AddStoryBox(from, {Pt(260), page.left + Pt(40), Pt(290), page.left + Pt(90)}, b);
    LinkTextBoxes(head, d);
    const std::int32_t reference = d->contentReference;
    const std::int16_t target = NewDocument(false);
    SpreadRecord* to = GetSpreadByIndex(1);
    ASSERT_TRUE(CopySpreadItems(source, from, target, to, nullptr, nullptr));
    SetCurrentDocument(target);
    ExpectConsistent();
    std::vector<TextBoxRecord*> boxes;
    for (ItemRecord* item = GetNextItem(to, true); item; item = GetNextItem(item, true))
        if (AsTextBox(item)) boxes.push_back(AsTextBox(item));
    ASSERT_EQ(boxes.size(), 3u);
    TextBoxRecord *first = nullptr, *second = nullptr, *alone = nullptr;
    for (TextBoxRecord* box : boxes) {
        if (box->previousBox != kNoItem) second = box;
        else if (box->nextBox != kNoItem) first = box;
        else alone = box;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(alone, nullptr) << "the copy of the continuing box heads a chain of its own";
    EXPECT_EQ(Text(alone->content), "Elsewhere");
    EXPECT_EQ(GetStoryDocument(alone->content), target);
    EXPECT_EQ(TextBoxAt(first->nextBox), second);
    EXPECT_EQ(TextBoxAt(second->previousBox), first);
    EXPECT_EQ(second->content, first->content);
    EXPECT_EQ(Text(first->content), "Spread text");
    EXPECT_EQ(GetStoryDocument(first->content), target);
    SetCurrentDocument(source);
    ExpectConsistent();
    EXPECT_EQ(TextBoxAt(a->nextBox), b);
    EXPECT_EQ(TextBoxAt(b->previousBox), a);
    EXPECT_EQ(b->content, a->content);
    EXPECT_EQ(TextBoxAt(head->nextBox), d);
    EXPECT_EQ(TextBoxAt(d->previousBox), head);
    EXPECT_EQ(d->contentReference, reference) << "no copy number is left on the source";
}

// A group with the table flag takes its copy's member order from the copy's
// stacking order (rearmost first); any other group keeps its sources' order.
TEST_F(PageCopyTest, ACopiedTableGroupTakesItsMemberOrderFromItsStacking) {
    struct Case {
        bool table;
        std::vector<Fixed> lefts;  // of the copy's members, in member order
    };
    for (const Case& c : {Case{true, {Pt(250), Pt(150), Pt(50)}}, Case{false, {Pt(50), Pt(150), Pt(250)}}}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        // Front to back a, b, c; members in the order a, b, c.
        ItemRecord* a = BoxOnPage(1, kItemPlain, Pt(50));
        ItemRecord* b = BoxOnPage(1, kItemPlain, Pt(150));
        ItemRecord* d = BoxOnPage(1, kItemPlain, Pt(250));
        GroupRecord* group = MakePermanentGroup(SpreadAt(a->spread), {a, b, d});
        if (c.table) group->itemFlags |= kItemTableFlag;
        const std::int16_t target = NewDocument(false);
        ASSERT_TRUE(CopyPagesToDocument(source, target, {1}, 1, 0));
        SetCurrentDocument(target);
        GroupRecord* copy = GroupAt(GetSpreadByIndex(2)->firstGroup);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->memberCount, 3);
        const Fixed pageLeft = GetPageEntry(GetSpreadByIndex(2), 0)->rect.left;
        std::vector<Fixed> lefts;
        for (std::int16_t i = 0; i < 3; i++) lefts.push_back(GetGroupMember(copy, i)->geometry.box.left - pageLeft);
        EXPECT_EQ(lefts, c.lefts) << c.table;
        for (std::int16_t i = 0; i < 3; i++) EXPECT_EQ(GroupAt(GetGroupMember(copy, i)->group), copy);
        SetCurrentDocument(source);
        EXPECT_EQ(GetGroupMember(group, 0), a) << "the source keeps its order";
    }
}

// A copy refused for want of scratch room or of pages leaves both documents
// as they were, with no maps left behind for the pair.
TEST_F(PageCopyTest, ARefusedCopyChangesNothing) {
    const std::int16_t source = NewDocument(false);
    const std::uint16_t teal = AddColor(source, "Teal");
    AddParaStyle(source, "Quote");
    ItemRecord* framed = BoxOnPage(1, kItemPictureBox, Pt(50));
    framed->frameColor = teal;
    std::vector<std::uint8_t> data(3 << 20, 1);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &framed->content, static_cast<std::int32_t>(data.size())), 0);
    const std::int16_t target = NewDocument(false);
    struct Snapshot {
        std::int32_t pages, masters, colors, paraStyles, hjs, dashes, items, handles;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](std::int16_t slot) {
        SetCurrentDocument(slot);
        DocumentRecord* d = Doc(slot);
        return Snapshot{GetLastPageNumber(), d->settings.masterSpreadCount, CountColors(d->colorList, 0),
                        GetHandleSize(d->paragraphStyles), GetHandleSize(d->hjList), GetHandleSize(d->dashStyles),
                        CountLiveItems(), 0};
    };
    struct Refusal {
        const char* what;
        std::int16_t pagesBefore;  // pages added to the destination first
        bool noScratchRoom;
    };
    for (const Refusal& r : {Refusal{"no scratch room", 0, true}, Refusal{"2000 pages", 2000, false}}) {
        if (r.pagesBefore) {
            SetCurrentDocument(target);
            ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(r.pagesBefore - GetLastPageNumber()), 0, nullptr));
        }
        const Snapshot sourceBefore = snapshot(source), targetBefore = snapshot(target);
        const std::int32_t handles = CountLiveHandles();
        if (r.noScratchRoom) {
            SetScratchFreeSpaceSource([](std::int64_t* freeBytes) {
                *freeBytes = 2 << 20;
                return true;
            });
        }
        EXPECT_FALSE(CopyPagesToDocument(source, target, {1}, 1, 0)) << r.what;
        SetScratchFreeSpaceSource(nullptr);
        TakeTextStorageError();
        EXPECT_FALSE(StyleTablesForCopyUnderWay(source, target)) << r.what;
        EXPECT_EQ(CountLiveHandles(), handles) << r.what;
        EXPECT_TRUE(snapshot(source) == sourceBefore) << r.what;
        EXPECT_TRUE(snapshot(target) == targetBefore) << r.what;
        SetCurrentDocument(target);
        ExpectConsistent();
    }
}


// Chains through copied pages, between documents and within one (after and
// before the source pages, and onto the source's own spread, where the
// copies' numbers carry the copy mark). The source has a chain A through
// pages 2 to 5 and a chain B wholly on pages 3 and 4. The copies on the new
// pages link among themselves (a copy whose chain's first box stayed
// behind heads a chain with the whole story); the source's chains and
// their boxes' fields stay as they were.
TEST_F(PageCopyTest, CopiedChainsAreRelinkedByTheirNumbersAndTheSourceStaysAsItWas) {
    const std::string textA = "Alpha runs from page two to page five.";
    const std::string textB = "Beta lives on pages three and four.";
    struct Chain {
        const std::string* text;
        std::vector<std::int16_t> newPages;  // the copies' pages, counted from the first new page
    };
    struct Case {
        const char* what;
        bool between;
        std::vector<std::int16_t> pages;
        std::int16_t after;
        std::uint16_t flags;
        std::int16_t sourceShift;  // how far the source's pages 2 to 5 move
        std::vector<Chain> chains;
    };
    const std::vector<Case> cases = {
        {"into another document", true, {3, 4}, 1, 0, 0, {{&textA, {0, 1}}, {&textB, {0, 1}}}},
        {"after the source pages", false, {3, 4}, 5, 0, 0, {{&textA, {0, 1}}, {&textB, {0, 1}}}},
        {"before the source pages", false, {3, 4}, 1, 0, 2, {{&textA, {0, 1}}, {&textB, {0, 1}}}},
        {"onto the source's own spread", false, {4, 5}, 4, kInsertIntoAnchorSpread, 0, {{&textA, {0, 1}}, {&textB, {0}}}},
    };
    for (const Case& c : cases) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_GE(source, 0);
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        std::vector<TextBoxRecord*> a, b;
        for (std::int16_t p = 2; p <= 5; p++) a.push_back(AsTextBox(BoxOnPage(p, kItemTextBox, Pt(50))));
        for (std::int16_t p = 3; p <= 4; p++) b.push_back(AsTextBox(BoxOnPage(p, kItemTextBox, Pt(200))));
        for (auto* chain : {&a, &b}) {
            ASSERT_EQ(CreateBoxStory((*chain)[0], 0), 0);
            const std::string& text = chain == &a ? textA : textB;
            ASSERT_EQ(InsertStoryBytes((*chain)[0]->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
            for (std::size_t i = 1; i < chain->size(); i++) LinkTextBoxes((*chain)[i - 1], (*chain)[i]);
        }
        const std::int16_t target = c.between ? NewDocument(false) : source;
        ASSERT_GE(target, 0);
        ASSERT_TRUE(CopyPagesToDocument(source, target, c.pages, c.after, c.flags)) << c.what;

        SetCurrentDocument(target);
        ExpectConsistent();
        const auto firstNew = static_cast<std::int16_t>(c.after + 1);
        for (const Chain& expected : c.chains) {
            // The copy on the first new page that shows the chain's whole text heads it.
            TextBoxRecord* head = nullptr;
            for (ItemRecord* item : ItemsOnPage(firstNew))
                if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem && Text(box->content) == *expected.text)
                    head = box;
            ASSERT_NE(head, nullptr) << c.what << ": " << *expected.text;
            EXPECT_EQ(GetStoryDocument(head->content), target) << c.what;
            std::vector<std::int16_t> pages;
            for (TextBoxRecord* box = head; box; box = TextBoxAt(box->nextBox)) {
                pages.push_back(static_cast<std::int16_t>(PageOf(box) - firstNew));
                EXPECT_EQ(box->content, head->content) << c.what;
                EXPECT_EQ(GetChainNumber(box), 0) << c.what;
                if (box != head) EXPECT_EQ(box->contentReference, 0) << c.what;
                if (box->nextBox == kNoItem || pages.size() > 4) break;
            }
            EXPECT_EQ(pages, expected.newPages) << c.what << ": " << *expected.text;
            for (TextBoxRecord* source : a) EXPECT_NE(head->content, source->content) << c.what;
        }

        SetCurrentDocument(source);
        ExpectConsistent();
        for (auto* chain : {&a, &b}) {
            const std::string& text = chain == &a ? textA : textB;
            EXPECT_EQ(Text((*chain)[0]->content), text) << c.what;
            EXPECT_EQ((*chain)[0]->previousBox, kNoItem) << c.what;
            for (std::size_t i = 0; i < chain->size(); i++) {
                TextBoxRecord* box = (*chain)[i];
                EXPECT_EQ(TextBoxAt(box->nextBox), i + 1 < chain->size() ? (*chain)[i + 1] : nullptr) << c.what << " " << i;
                EXPECT_EQ(box->content, (*chain)[0]->content) << c.what;
                EXPECT_EQ(GetChainNumber(box), 0) << c.what;
                if (i > 0) EXPECT_EQ(box->contentReference, 0) << c.what;
            }
        }
        EXPECT_EQ(PageOf(a[0]), 2 + c.sourceShift) << c.what;
        EXPECT_EQ(PageOf(b[0]), 3 + c.sourceShift) << c.what;
    }
}

// A copy that runs out of memory part of the way leaves both documents'
// chains linked as they were, with no numbers left in them.
TEST_F(PageCopyTest, AFailedCopyLeavesEveryChainLinked) {
    for (const bool between : {true, false}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        std::vector<TextBoxRecord*> chain;
        for (std::int16_t p = 1; p <= 3; p++) chain.push_back(AsTextBox(BoxOnPage(p, kItemTextBox, Pt(50))));
        ASSERT_EQ(CreateBoxStory(chain[0], 0), 0);
        ASSERT_EQ(InsertStoryBytes(chain[0]->content, 0, "Three boxes", 11), 0);
        for (std::size_t i = 1; i < chain.size(); i++) LinkTextBoxes(chain[i - 1], chain[i]);
        const std::int16_t target = between ? NewDocument(false) : source;
        TextBoxRecord *own = nullptr, *ownNext = nullptr;
        if (between) {
            ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
            own = AsTextBox(BoxOnPage(1, kItemTextBox, Pt(50)));
            ownNext = AsTextBox(BoxOnPage(2, kItemTextBox, Pt(50)));
            ASSERT_EQ(CreateBoxStory(own, 0), 0);
            LinkTextBoxes(own, ownNext);
        }
        bool failedOnce = false;
        for (int successes = 0; successes < 400; successes++) {
            FailAllocationsAfter(successes, -1);
            const bool copied = CopyPagesToDocument(source, target, {2, 3}, 1, 0);
            FailAllocationsAfter(0, 0);
            TakeTextStorageError();
            SetCurrentDocument(source);
            ExpectConsistent();
            for (std::size_t i = 0; i < chain.size(); i++) {
                EXPECT_EQ(TextBoxAt(chain[i]->nextBox), i + 1 < chain.size() ? chain[i + 1] : nullptr) << successes;
                EXPECT_EQ(chain[i]->content, chain[0]->content) << successes;
                if (i > 0) EXPECT_EQ(chain[i]->contentReference, 0) << successes;
            }
            if (between) {
                SetCurrentDocument(target);
                ExpectConsistent();
                EXPECT_EQ(TextBoxAt(own->nextBox), ownNext) << successes;
                EXPECT_EQ(ownNext->contentReference, 0) << successes;
            }
            if (copied) break;
            failedOnce = true;
        }
        EXPECT_TRUE(failedOnce) << between;
    }
}

// More chained boxes than 16 bits count: 65,535 two-box chains on page 1
// take the chain and sequence numbers up to 65,535, so that the three-box
// chain on page 2 is chain 65,536 and its boxes are numbered 65,536 and
// 65,537. A copy of page 2 is still a chain in its order, and so is its
// source.
TEST_F(PageCopyTest, SequenceNumbersBeyondSixteenBitsKeepTheChainsOrder) {
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    ItemRecord* behind = BoxOnPage(1, kItemPlain, Pt(50));
    SpreadRecord* spread = SpreadAt(behind->spread);
    const FixedRect rect = behind->geometry.box;
    TextBoxRecord* last = nullptr;
    for (int i = 0; i < 65535; i++) {
        // Linked by hand, each box behind the one before: no walks of the list.
        auto* head = AsTextBox(AddBox(spread, kItemTextBox, rect, behind));
        last = AsTextBox(AddBox(spread, kItemTextBox, rect, head));
        last->previousBox = RefOf(head);
        head->nextBox = RefOf(last);
        behind = last;
    }
    std::vector<TextBoxRecord*> chain;
    for (Fixed left : {Pt(50), Pt(200), Pt(350)}) chain.push_back(AsTextBox(BoxOnPage(2, kItemTextBox, left)));
    ASSERT_EQ(CreateBoxStory(chain[0], 0), 0);
    ASSERT_EQ(InsertStoryBytes(chain[0]->content, 0, "Three", 5), 0);
    LinkTextBoxes(chain[0], chain[1]);
    LinkTextBoxes(chain[1], chain[2]);

    ASSERT_TRUE(CopyPagesToDocument(slot, slot, {2}, 2, 0));
    SetCurrentDocument(slot);
    EXPECT_EQ(TextBoxAt(chain[0]->nextBox), chain[1]);
    EXPECT_EQ(TextBoxAt(chain[1]->nextBox), chain[2]);
    EXPECT_EQ(TextBoxAt(last->previousBox)->nextBox, RefOf(last));
    TextBoxRecord* copy = nullptr;
    for (ItemRecord* item : ItemsOnPage(3))
        if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem) copy = box;
    ASSERT_NE(copy, nullptr);
    std::vector<std::pair<std::int32_t, Fixed>> boxes;
    for (TextBoxRecord* box = copy; box && boxes.size() < 4; box = TextBoxAt(box->nextBox))
        boxes.emplace_back(PageOf(box), box->geometry.box.left - copy->geometry.box.left);
    EXPECT_EQ(boxes, (std::vector<std::pair<std::int32_t, Fixed>>{{3, 0}, {3, Pt(150)}, {3, Pt(300)}}));
    EXPECT_EQ(chain[2]->nextBox, kNoItem);
    EXPECT_EQ(TextBoxAt(chain[2]->previousBox), chain[1]);
    ShutDownDocumentTable();
    InitDocumentTable();
}

// The copy recomposes the text of the destination page's spread and of the
// spreads it adds; the text of the other spreads is left as it was composed.
TEST_F(PageCopyTest, OnlyTheSpreadsTheCopyChangesAreRecomposed) {
    const std::int16_t source = NewDocument(false);
    ASSERT_GE(source, 0);
    auto* copied = AsTextBox(BoxOnPage(1, kItemTextBox, Pt(50)));
    ASSERT_EQ(CreateBoxStory(copied, 0), 0);
    ASSERT_EQ(InsertStoryBytes(copied->content, 0, "Copied", 6), 0);
    const std::int16_t target = NewDocument(false);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
    TextBoxRecord* boxes[3];
    for (std::int16_t p = 1; p <= 3; p++) {
        boxes[p - 1] = AsTextBox(BoxOnPage(p, kItemTextBox, Pt(50)));
        ASSERT_EQ(CreateBoxStory(boxes[p - 1], 0), 0);
        ASSERT_EQ(InsertStoryBytes(boxes[p - 1]->content, 0, "Stays", 5), 0);
    }
    ReflowAllSpreads();
    for (TextBoxRecord* box : boxes) {
        ASSERT_EQ(box->recomposeState, kStateComposed);
        ASSERT_GT(box->lineCount, 0);
        // A mark no composition leaves: set again only when the box is composed.
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
    }
    ASSERT_TRUE(CopyPagesToDocument(source, target, {1}, 2, 0));
    SetCurrentDocument(target);
    EXPECT_FALSE(boxes[0]->compositionFlags & kLinesValid) << "page 1's spread is not touched";
    EXPECT_TRUE(boxes[1]->compositionFlags & kLinesValid) << "the destination page's spread";
    EXPECT_FALSE(boxes[2]->compositionFlags & kLinesValid) << "page 4's spread only moved";
    TextBoxRecord* copy = nullptr;
    for (ItemRecord* item : ItemsOnPage(3)) copy = AsTextBox(item) ? AsTextBox(item) : copy;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->recomposeState, kStateComposed);
    EXPECT_GT(copy->lineCount, 0);
}

// A relinked chain's story takes its insertion formats from its text again,
// in the copies (whether the chain's first box was copied or not) and in
// the source: a stale insertion size gives way to the size of the text.
TEST_F(PageCopyTest, ARelinkedChainTakesItsInsertionFormatsFromItsText) {
    for (const std::vector<std::int16_t>& pages : {std::vector<std::int16_t>{2, 3}, std::vector<std::int16_t>{3}}) {
        SCOPED_TRACE(pages.size() == 2 ? "first box copied" : "first box left behind");
        ShutDownDocumentTable();
        InitDocumentTable();
        const std::int16_t source = NewDocument(false);
        ASSERT_GE(source, 0);
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        auto* head = AsTextBox(BoxOnPage(2, kItemTextBox, Pt(50)));
        auto* next = AsTextBox(BoxOnPage(3, kItemTextBox, Pt(50)));
        ASSERT_EQ(CreateBoxStory(head, 0), 0);
        ASSERT_EQ(InsertStoryBytes(head->content, 0, "Chained text", 12), 0);
        LinkTextBoxes(head, next);
        CharFormatRecord run{};
        ASSERT_TRUE(GetCharFormatRecord(source, GetCharRuns(head->content)[0].format, &run));
        const Fixed textSize = run.attributes.size;
        DerefStory(head->content)->insertionChar.size = textSize + Pt(30);
        const std::int16_t target = NewDocument(false);
        ASSERT_GE(target, 0);
        ASSERT_TRUE(CopyPagesToDocument(source, target, pages, 1, 0));

        SetCurrentDocument(target);
        TextBoxRecord* copy = nullptr;
        for (ItemRecord* item : ItemsOnPage(2))
            if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem) copy = box;
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(Text(copy->content), "Chained text");
        EXPECT_EQ(DerefStory(copy->content)->insertionChar.size, textSize);
        SetCurrentDocument(source);
        EXPECT_EQ(DerefStory(head->content)->insertionChar.size, textSize);
    }
}

// A duplicated master is copied as a spread is: its chain across its pages
// is a chain of the copies holding a copy of the story, its items keep their
// master numbers, its automatic boxes are the new master's, and the master
// it came from keeps its own chain. Master view's snapshot of a master still
// links its copies as the master's boxes are linked.
TEST_F(PageCopyTest, ADuplicatedMasterIsCopiedAsASpreadWithItsChainAndNumbers) {
    ASSERT_GE(NewDocument(true, true), 0);
    SpreadRecord* base = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(base), 2);
    const FixedRect left = GetPageEntry(base, 0)->rect, right = GetPageEntry(base, 1)->rect;
    TextBoxRecord* a = AddStoryBox(base, {left.top + Pt(40), left.left + Pt(40), left.top + Pt(90), left.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(base, {right.top + Pt(40), right.left + Pt(40), right.top + Pt(90), right.left + Pt(90)}, a);
    ASSERT_EQ(InsertStoryBytes(a->content, 0, "Master text", 11), 0);
    LinkTextBoxes(a, b);
    const std::int32_t bReference = b->contentReference;
    for (ItemRecord* item = GetNextItem(base, true); item; item = GetNextItem(item, true))
        if (item->masterItemNumber == 0) item->masterItemNumber = ++base->masterItemCounter;
    std::vector<ItemRecord*> sources;
    for (ItemRecord* item = GetNextItem(base, true); item; item = GetNextItem(item, true)) sources.push_back(item);
    const std::int32_t items = CountLiveItems();

    CurrentDocument->settings.newPageMaster = 3;
    ASSERT_TRUE(AddMasterPage(false));
    ExpectConsistent();
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    SpreadRecord* copy = GetSpreadListEntry(3);
    EXPECT_EQ(CountLiveItems(), items + 1 + static_cast<std::int32_t>(sources.size())) << "the spread and its items";
    EXPECT_EQ(copy->masterItemCounter, base->masterItemCounter);
    std::vector<ItemRecord*> copies;
    for (ItemRecord* item = GetNextItem(copy, true); item; item = GetNextItem(item, true)) copies.push_back(item);
    ASSERT_EQ(copies.size(), sources.size());
    for (std::size_t i = 0; i < copies.size(); i++) {
        EXPECT_EQ(copies[i]->masterItemNumber, sources[i]->masterItemNumber) << i;
        EXPECT_NE(copies[i]->masterItemNumber, 0u) << i;
    }
    TextBoxRecord* first = nullptr;
    TextBoxRecord* second = nullptr;
    for (ItemRecord* item : copies) {
        if (item->masterItemNumber == a->masterItemNumber) first = AsTextBox(item);
        if (item->masterItemNumber == b->masterItemNumber) second = AsTextBox(item);
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(TextBoxAt(first->nextBox), second);
    EXPECT_EQ(TextBoxAt(second->previousBox), first);
    EXPECT_EQ(first->previousBox, kNoItem);
    EXPECT_EQ(second->nextBox, kNoItem);
    EXPECT_EQ(second->content, first->content);
    EXPECT_NE(first->content, a->content) << "a story of its own";
    EXPECT_EQ(Text(first->content), "Master text");
    EXPECT_EQ(second->contentReference, bReference);
    EXPECT_EQ(GetChainNumber(first), 0u);
    EXPECT_EQ(GetChainNumber(second), 0u);
    // The master it came from is as it was.
    EXPECT_EQ(TextBoxAt(a->nextBox), b);
    EXPECT_EQ(TextBoxAt(b->previousBox), a);
    EXPECT_EQ(b->content, a->content);
    EXPECT_EQ(b->contentReference, bReference);
    EXPECT_EQ(Text(a->content), "Master text");
    // Its automatic boxes fill its slots, with the automatic flag and the right page's.
    for (std::int16_t side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        const ItemRef baseRef = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[base->firstPageNumber + side - 1];
        const ItemRef ref = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[copy->firstPageNumber + side - 1];
        TextBoxRecord* automatic = TextBoxAt(ref);
        ASSERT_NE(automatic, nullptr);
        EXPECT_NE(ref, baseRef);
        EXPECT_EQ(SpreadAt(automatic->spread), copy);
        EXPECT_EQ(automatic->autoTextFlags & 0x0003, side == 0 ? 0x0002 : 0x0003);
        EXPECT_EQ(automatic->masterItemNumber, ItemAt(baseRef)->masterItemNumber);
    }

    // (A chain across a master's pages keeps master view open: it is not left here.)
    ASSERT_TRUE(EnterMasterView(3));
    SpreadRecord* snapshot = SpreadAt(CurrentDocument->masterViewState);
    ASSERT_NE(snapshot, nullptr);
    TextBoxRecord* snapA = nullptr;
    TextBoxRecord* snapB = nullptr;
    for (ItemRecord* item = GetNextItem(snapshot, true); item; item = GetNextItem(item, true)) {
        if (item->masterItemNumber == a->masterItemNumber) snapA = AsTextBox(item);
        if (item->masterItemNumber == b->masterItemNumber) snapB = AsTextBox(item);
    }
    ASSERT_TRUE(snapA && snapB);
    EXPECT_EQ(TextBoxAt(snapA->nextBox), snapB);
    EXPECT_EQ(snapB->content, snapA->content);
    EXPECT_EQ(TextBoxAt(a->nextBox), b);
    ExpectConsistent();
}

// A single master's duplicate: its groups are groups of the copies, and
// its one automatic box (the end of the automatic chain) is the new
// master's, flagged as a left or single page's.
TEST_F(PageCopyTest, ADuplicatedSingleMasterKeepsItsGroupsAndItsAutomaticBox) {
    ASSERT_GE(NewDocument(false, true), 0);
    SpreadRecord* base = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(base), 1);
    const FixedRect page = GetPageEntry(base, 0)->rect;
    ItemRecord* a = AddBox(base, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(60), page.left + Pt(60)});
    ItemRecord* b = AddBox(base, kItemPlain, {page.top + Pt(70), page.left + Pt(40), page.top + Pt(90), page.left + Pt(60)}, a);
    GroupRecord* group = MakePermanentGroup(base, {a, b});
    for (ItemRecord* item = GetNextItem(base, true); item; item = GetNextItem(item, true))
        if (item->masterItemNumber == 0) item->masterItemNumber = ++base->masterItemCounter;
    group->masterItemNumber = ++base->masterItemCounter;
    const ItemRef baseBox = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[base->firstPageNumber - 1];
    ASSERT_NE(TextBoxAt(baseBox), nullptr);
    TextBoxAt(baseBox)->autoTextFlags |= 0x0004;  // the end of the automatic chain

    const std::uint16_t masterPages = CurrentDocument->settings.masterPageCount;
    CurrentDocument->settings.newPageMaster = 3;
    ASSERT_TRUE(AddMasterPage(false));
    ExpectConsistent();
    SpreadRecord* copy = GetSpreadListEntry(3);
    ASSERT_EQ(CountSpreadPages(copy), 1);
    EXPECT_EQ(CurrentDocument->settings.masterPageCount, masterPages + 1);
    EXPECT_EQ(GetPageEntry(copy, 0)->master, kMasterSpreadPage);
    GroupRecord* copied = AsGroup(ItemAt(copy->firstGroup));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, group);
    EXPECT_EQ(copied->masterItemNumber, group->masterItemNumber);
    ASSERT_EQ(copied->memberCount, 2);
    for (std::int16_t i = 0; i < 2; i++) {
        ItemRecord* member = GetGroupMember(copied, i);
        EXPECT_EQ(SpreadAt(member->spread), copy) << i;
        EXPECT_EQ(member->masterItemNumber, GetGroupMember(group, i)->masterItemNumber) << i;
        EXPECT_EQ(ItemAt(member->group), copied) << i;
    }
    TextBoxRecord* automatic = TextBoxAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[copy->firstPageNumber - 1]);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(SpreadAt(automatic->spread), copy);
    EXPECT_EQ(automatic->autoTextFlags & 0x0007, 0x0006);
}

}  // namespace
