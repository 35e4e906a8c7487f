// Lists collected from the paragraphs of a document and built into a
// story between markers that a later Build finds again.
#include "typography/list_building.h"

#include <cstring>

#include "model/group.h"
#include "model/selection.h"
#include "text/text_attributes.h"
#include "typography/apply_style_sheet.h"
#include "ui/alert_answers.h"
#include "typography_fixture.h"

namespace {

std::int16_t gAnswer = kBuildInsert;
std::int32_t gAsked = 0;
std::int16_t Answer(const AlertQuestion& question) {
    if (question.alertId != kListExistsAlert) return -1;
    gAsked++;
    return gAnswer;
}

ListDefinition Definition(const char* name, std::initializer_list<ListEntry> entries, std::uint16_t flags = 0) {
    ListDefinition list{};
    std::strcpy(list.name, name);
    list.flags = flags;
    for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
    std::size_t i = 0;
    for (const ListEntry& entry : entries) list.entries[i++] = entry;
    return list;
}

std::vector<std::string> Texts(const std::vector<ListEntryRow>& rows) {
    std::vector<std::string> texts;
    for (const ListEntryRow& row : rows) texts.push_back(row.text);
    return texts;
}

class ListBuilding : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        document_ = GetDocumentRecord(slot_);
        heading_ = AddPara("Heading");
        sub_ = AddPara("Sub");
        box_ = AddTextBox(slot_);
        page_ = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        box_->geometry.box = {page_.top + Pt(36), page_.left + Pt(36), page_.top + Pt(300), page_.left + Pt(300)};
        box_->content = NewStory(slot_);
        story_ = box_->content;
        CurrentTextBox = box_;
        SetCurrentItem(box_);
        previousHook_ = SetAlertAnswerHook(&Answer);
        gAsked = 0;
        gAnswer = kBuildInsert;
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook_);
        SetCurrentItem(nullptr);
        TypographyTest::TearDown();
    }
    std::int16_t AddPara(const char* name) {
        const std::int32_t count = GetHandleSize(document_->paragraphStyles) / kParaStyleBytes;
        ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[0];
        std::memset(record.header.name, 0, sizeof record.header.name);
        std::strcpy(record.header.name, name);
        record.header.flags = 0;
        record.tabs = kNoHandle;
        EXPECT_TRUE(SetTableSize(&document_->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[count] = record;
        return static_cast<std::int16_t>(count + 1);
    }
    // Paragraphs of the text, each with its style sheet.
    void Write(Handle story, std::initializer_list<std::pair<std::string, std::int16_t>> paragraphs) {
        TextBoxRecord* saved = CurrentTextBox;
        for (TextBoxRecord* box : {box_, other_})
            if (box && box->content == story) CurrentTextBox = box;
        std::int32_t at = DerefStory(story)->length;
        bool first = at == 0;
        for (const auto& [text, style] : paragraphs) {
            const std::string piece = (first ? "" : "\r") + text;
            ASSERT_EQ(InsertStoryBytes(story, at, piece.data(), static_cast<std::int32_t>(piece.size())), 0);
            const std::int32_t start = at + (first ? 0 : 1);
            at += static_cast<std::int32_t>(piece.size());
            SetStorySelection(story, start, at);
            ApplyParaStyleSheet(static_cast<std::uint16_t>(style), false, true);
            first = false;
        }
        CurrentTextBox = saved;
    }
    std::int32_t CountLists(const char* name) {
        std::int16_t spread = 1;
        ItemRecord* item = nullptr;
        std::int32_t offset = 0, end = 0, count = 0;
        bool fromStart = true;
        while (FindBuiltList(&spread, &item, &offset, &end, name, fromStart)) {
            count++;
            fromStart = false;
            offset = end;
        }
        return count;
    }
    DocumentRecord* document_ = nullptr;
    TextBoxRecord* box_ = nullptr;
    TextBoxRecord* other_ = nullptr;
    Handle story_ = kNoHandle;
    std::int16_t heading_ = 0, sub_ = 0;
    FixedRect page_{};
    AlertAnswerHook previousHook_ = nullptr;
};

TEST_F(ListBuilding, ParagraphsOfTheNamedStylesAreCollectedWithTheLaterEntryOfAStyle) {
    const std::string longText(300, 'x');
    Write(story_, {{"Intro", 1}, {"First", heading_}, {"Detail", sub_}, {"", heading_}, {longText, heading_},
                   {"Line\x07" "break", sub_}});
    // Two entries name Sub: the later one's level and numbering apply.
    const ListDefinition list = Definition("Contents", {{heading_, 0, 1, 0, 1}, {sub_, 1, 0, 0, 1}, {sub_, 2, 2, 0, heading_}});
    const std::vector<ListEntryRow> rows = CollectListEntryRows(list, 0, 0, kNoHandle);
    ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(Texts(rows));  // the empty Heading paragraph is skipped
    EXPECT_EQ(rows[0].text, "First");
    EXPECT_EQ(rows[0].data.level, 0);
    EXPECT_EQ(rows[0].data.numbering, 1);
    EXPECT_EQ(rows[1].text, "Detail");
    EXPECT_EQ(rows[1].data.level, 2);
    EXPECT_EQ(rows[1].data.numbering, 2);
    EXPECT_EQ(rows[1].data.formatAs, heading_);
    EXPECT_EQ(rows[2].text, std::string(255, 'x'));
    EXPECT_EQ(rows[3].text, "Line break");
    EXPECT_STREQ(rows[0].data.pageText, "1");
    EXPECT_EQ(rows[0].data.orderKey, 1);
    EXPECT_EQ(rows[0].data.itemId, box_->itemNumber);
    EXPECT_EQ(rows[1].data.storyOffset, 12);
    // A style sheet no paragraph uses, and a definition without entries, collect nothing.
    EXPECT_TRUE(CollectListEntryRows(Definition("None", {{AddPara("Unused"), 0, 0, 0, 1}}), 0, 0, kNoHandle).empty());
    EXPECT_TRUE(CollectListEntryRows(Definition("Empty", {}), 0, 0, kNoHandle).empty());
}

TEST_F(ListBuilding, RowsGoByOrderKeyOrAlphabetically) {
    auto row = [](const char* text, std::int32_t key) {
        ListEntryRow r;
        r.text = text;
        r.data.orderKey = key;
        return r;
    };
    const std::vector<ListEntryRow> rows = {row("b", 1), row("D", 3), row("c", 3), row("e", 5)};
    struct {
        const char* text;
        std::int32_t key;
        bool alphabetical;
        std::size_t expected;
    } cases[] = {
        {"z", 5, false, 4},   // not below the last: appended
        {"z", 3, false, 3},   // equal keys keep the order of collection
        {"z", -1999, false, 0},  // the pasteboard before every page
        {"a", 9, true, 0},
        {"C", 0, true, 3},    // after "c" without regard to case
        {"f", 0, true, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryRowPosition(rows, row(c.text, c.key), c.alphabetical), c.expected) << c.text;
}

TEST_F(ListBuilding, AnEntryOnThePasteboardShowsPBAndSortsFirst) {
    Write(story_, {{"On the page", heading_}});
    other_ = AddTextBox(slot_);
    other_->geometry.box = {page_.top + Pt(36), page_.left - Pt(300), page_.top + Pt(200), page_.left - Pt(100)};
    other_->content = NewStory(slot_);
    Write(other_->content, {{"Off the page", heading_}});
    const std::vector<ListEntryRow> rows = CollectListEntryRows(Definition("Contents", {{heading_, 0, 0, 0, 1}}), 0, 0, kNoHandle);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Off the page");
    EXPECT_STREQ(rows[0].data.pageText, "PB 1");
    EXPECT_EQ(rows[0].data.orderKey, 1 - kPasteboardKeyOffset);
    EXPECT_EQ(rows[1].text, "On the page");
    DisposeStory(other_->content);
    other_->content = kNoHandle;
}

TEST_F(ListBuilding, ABookHandleGetsARecordPerEntryAndKeepsThemWhenItCannotGrow) {
    Write(story_, {{"One", heading_}, {"Two", heading_}});
    const ListDefinition list = Definition("Contents", {{heading_, 3, 0, 0, 1}});
    Handle entries = AllocateEmptyHandle();
    EXPECT_EQ(CollectListEntryRows(list, 4, 2, entries).size(), 2u);
    ASSERT_EQ(GetHandleSize(entries), 2 * static_cast<std::int32_t>(sizeof(BookListEntryRecord)));
    const BookListEntryRecord second = DerefHandleAs<BookListEntryRecord>(entries)[1];
    EXPECT_EQ(second.listIndex, 4);
    EXPECT_EQ(second.level, 3);
    EXPECT_EQ(second.chapter, 2);
    EXPECT_STREQ(second.text, "Two");
    EXPECT_STREQ(second.pageText, "1");
    FreeHandle(entries);
    entries = AllocateEmptyHandle();
    FailAllocationsAfter(0);
    const std::size_t kept = CollectListEntryRows(list, 0, 0, entries).size();
    StopFailingAllocations();
    EXPECT_EQ(kept, 0u);
    EXPECT_EQ(GetHandleSize(entries), 0);
    FreeHandle(entries);
}

// A chapter's records follow its list's order, after those of the chapters
// before it, and a collection past the handle's first 50 records leaves it
// exactly as long as its records.
TEST_F(ListBuilding, BookRecordsFollowTheListOrderAndFillTheHandleExactly) {
    const ListDefinition list = Definition("Index", {{heading_, 0, 0, 0, 1}}, kListAlphabetical);
    Handle entries = AllocateEmptyHandle();
    Write(story_, {{"Pear", heading_}, {"Apple", heading_}});
    ASSERT_EQ(CollectListEntryRows(list, 0, 0, entries).size(), 2u);
    for (int i = 0; i < 51; i++) Write(story_, {{"Fig", heading_}});
    ASSERT_EQ(CollectListEntryRows(list, 0, 1, entries).size(), 53u);
    constexpr auto kRecord = static_cast<std::int32_t>(sizeof(BookListEntryRecord));
    ASSERT_EQ(GetHandleSize(entries), 55 * kRecord);
    const BookListEntryRecord* records = DerefHandleAs<BookListEntryRecord>(entries);
    EXPECT_STREQ(records[0].text, "Apple");
    EXPECT_STREQ(records[1].text, "Pear");
    EXPECT_STREQ(records[2].text, "Apple");
    EXPECT_EQ(+records[2].chapter, 1);
    EXPECT_STREQ(records[3].text, "Fig");
    EXPECT_STREQ(records[54].text, "Pear");
    FreeHandle(entries);
}

TEST_F(ListBuilding, BuildWritesMarkedEntriesInTheirOwnParagraphs) {
    Write(story_, {{"Chapter", heading_}, {"Body text", 1}});
    const std::vector<ListEntryRow> rows =
        CollectListEntryRows(Definition("Contents", {{heading_, 0, 1, 0, sub_}}), 0, 0, kNoHandle);
    ASSERT_EQ(rows.size(), 1u);
    SetStorySelection(story_, 12, 12);  // inside "Body text"
    document_->changeFlags = 0;
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(gAsked, 0);
    EXPECT_NE(document_->changeFlags, 0) << "the document is marked changed";
    // Chapter \r Body[\r list \r] text: the list has a paragraph of its own.
    std::string plain;
    for (char c : Text(story_))
        if (c != kCharSpecial) plain += c;
    EXPECT_NE(plain.find("Chapter\rBody\r"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\r text"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Chapter\t1"), plain.rfind("Chapter\rBody"));
    EXPECT_EQ(CountLists("CONTENTS"), 1);
    EXPECT_EQ(CountLists("Other"), 0);
    // The entry's paragraph takes the format-as style sheet.
    const std::size_t entryAt = Text(story_).find("Chapter\t1");
    ASSERT_NE(entryAt, std::string::npos) << ::testing::PrintToString(Text(story_));
    SetStorySelection(story_, static_cast<std::int32_t>(entryAt), static_cast<std::int32_t>(entryAt));
    EXPECT_EQ(GetParaAttribute(story_, 55, nullptr), sub_);
    ExpectSound(story_);
}

TEST_F(ListBuilding, InsertTwiceThenReplaceRebuildsBoth) {
    Write(story_, {{"Alpha", heading_}, {"Gamma", heading_}});
    std::vector<ListEntryRow> rows = CollectListEntryRows(Definition("Contents", {{heading_, 0, 2, 0, 1}}), 0, 0, kNoHandle);
    const std::int32_t end = DerefStory(story_)->length;
    SetStorySelection(story_, end, end);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    gAnswer = kBuildInsert;
    SetStorySelection(story_, 0, 0);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(CountLists("Contents"), 2);
    // Cancel leaves the text alone.
    const std::string before = Text(story_);
    gAnswer = kBuildCancel;
    EXPECT_FALSE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(Text(story_), before);
    // Replace writes the new entries into both occurrences.
    rows[0].text = "Beta";
    gAnswer = kBuildReplace;
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(gAsked, 3);
    EXPECT_EQ(CountLists("Contents"), 2);
    const std::string after = Text(story_);
    EXPECT_EQ(after.find("1\tAlpha"), std::string::npos) << after;
    const std::size_t first = after.find("1\tBeta");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(after.find("1\tBeta", first + 1), std::string::npos);
    ExpectSound(story_);
}

TEST_F(ListBuilding, TheNameOfABuiltListIsBoundedByItsDataAndAStartWithoutEndIsNoList) {
    Write(story_, {{"Text", 1}});
    // A start marker with no end marker after it.
    ASSERT_EQ(InsertSpecialRun(story_, 0, kBuiltListStart, 0, nullptr, nullptr), 0);
    EXPECT_EQ(CountLists(""), 0);
    EXPECT_EQ(CountLists("Text"), 0);
    // An end marker whose name is followed by ordinary text, and a name over 63 characters.
    const std::int32_t at = DerefStory(story_)->length;
    ASSERT_EQ(InsertSpecialRun(story_, at, kBuiltListEnd, 5, "Index", nullptr), 0);
    ASSERT_EQ(InsertStoryBytes(story_, DerefStory(story_)->length, " more", 5), 0);
    EXPECT_EQ(BuiltListNameAt(story_, at), "Index");
    EXPECT_EQ(CountLists("Index"), 1);
    EXPECT_EQ(CountLists("Index more"), 0);
    const std::string longName(80, 'n');
    const std::int32_t second = DerefStory(story_)->length;
    ASSERT_EQ(InsertSpecialRun(story_, second, kBuiltListStart, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story_, second + 1, kBuiltListEnd, 80, longName.data(), nullptr), 0);
    EXPECT_EQ(BuiltListNameAt(story_, second + 1), std::string(63, 'n'));
    EXPECT_EQ(CountLists(std::string(63, 'n').c_str()), 1);
}

TEST_F(ListBuilding, ReplaceRebuildsTheListInEveryStoryAndPassesAStartWithoutEnd) {
    Write(story_, {{"Alpha", heading_}});
    other_ = AddTextBox(slot_);
    other_->geometry.box = {page_.top + Pt(320), page_.left + Pt(36), page_.top + Pt(500), page_.left + Pt(300)};
    other_->content = NewStory(slot_);
    Write(other_->content, {{"Other", 1}});
    std::vector<ListEntryRow> rows = CollectListEntryRows(Definition("Contents", {{heading_, 0, 1, 0, 1}}), 0, 0, kNoHandle);
    ASSERT_EQ(rows.size(), 1u);
    // A stray start marker ends the first story; the list itself stands in the second.
    ASSERT_EQ(InsertSpecialRun(story_, DerefStory(story_)->length, kBuiltListStart, 0, nullptr, nullptr), 0);
    CurrentTextBox = other_;
    SetCurrentItem(other_);
    SetStorySelection(other_->content, 0, 0);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(CountLists("Contents"), 1);
    // A second list in the first story, then Replace with new rows from the first box.
    CurrentTextBox = box_;
    SetCurrentItem(box_);
    SetStorySelection(story_, 0, 0);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(gAsked, 1);
    EXPECT_EQ(CountLists("Contents"), 2);
    rows[0].text = "Omega";
    gAnswer = kBuildReplace;
    CurrentTextBox = box_;
    SetCurrentItem(box_);
    ASSERT_TRUE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(CountLists("Contents"), 2);
    for (Handle story : {story_, other_->content}) {
        const std::string text = Text(story);
        EXPECT_NE(text.find("Omega\t1"), std::string::npos) << ::testing::PrintToString(text);
        EXPECT_EQ(text.find("Alpha\t1"), std::string::npos) << ::testing::PrintToString(text);
        ExpectSound(story);
    }
    DisposeStory(other_->content);
    other_->content = kNoHandle;
}

TEST_F(ListBuilding, NothingIsBuiltWithoutACurrentTextBox) {
    Write(story_, {{"Alpha", heading_}});
    const std::vector<ListEntryRow> rows = CollectListEntryRows(Definition("Contents", {{heading_, 0, 0, 0, 1}}), 0, 0, kNoHandle);
    SetCurrentItem(nullptr);
    const std::string before = Text(story_);
    EXPECT_FALSE(BuildListIntoStory(rows, "Contents"));
    EXPECT_EQ(Text(story_), before);
}

}  // namespace
