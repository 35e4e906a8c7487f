// The check of a read document's tables and stories, and its repairs.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "colour/blends.h"
#include "files/document/document_check.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "pictures/picture_box.h"
#include "tests/model/model_fixture.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

// The stories here are new, so their pages are in the scratch file: the
// check runs without the scratch-page test of a freshly read document.
constexpr std::int16_t kCheckReport = 0;
constexpr Fixed P(int points) { return static_cast<Fixed>(points * 65536); }

class DocumentCheck : public ModelTest {
protected:
    // One H&J and one style sheet of each kind, as the defaults give a new
    // document when the program's resources are loaded.
    static void GiveTables() {
        for (auto [table, size] : {std::pair{&DocumentRecord::hjList, kHjRecordSize},
                                   std::pair{&DocumentRecord::characterStyles, kCharStyleRecordSize},
                                   std::pair{&DocumentRecord::paragraphStyles, kParaStyleRecordSize}}) {
            Handle& field = CurrentDocument->*table;
            if (field != kNoHandle) FreeHandle(field);
            field = AllocateHandleClear(size);
        }
    }
    void NewDocumentWithTables() {
        NewDocument(false);
        GiveTables();
    }
    TextBoxRecord* DocumentWithText(const char* text) {
        NewDocumentWithTables();
        TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {P(10), P(10), P(200), P(200)});
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
        return box;
    }
    static TextRunEntry* CharRuns(TextBoxRecord* box) {
        return static_cast<TextRunEntry*>(DerefHandle(DerefStory(box->content)->charRuns));
    }
};

TEST_F(DocumentCheck, ASoundDocumentPassesAndOneWithoutTextNeedsNoFormats) {
    NewDocumentWithTables();
    AddBox(GetSpreadByIndex(1), kItemPictureBox, {P(10), P(10), P(50), P(50)});
    ResizeHandle(CurrentDocument->charFormatPool, 0);
    ResizeHandle(CurrentDocument->paraFormatPool, 0);
    CurrentDocument->charFormatFreeCount = CurrentDocument->paraFormatFreeCount = 0;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();
    ShutDownDocumentTable();
    InitDocumentTable();
    DocumentWithText("Hello world");
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();
}

TEST_F(DocumentCheck, RunsOneShortAreLengthenedAndARunPastTheStoryIsSerious) {
    TextBoxRecord* box = DocumentWithText("Hello world");
    StoryRecord* story = DerefStory(box->content);
    ASSERT_GE(story->charRunCount, 1);
    CharRuns(box)[story->charRunCount - 1].length -= 1;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 1);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageRunSum);
    EXPECT_EQ(CheckDocumentTables(kCheckRepair), 1);
    EXPECT_TRUE(DerefStory(box->content)->flagByte & kStoryFormatChanged) << "a repaired story is recomposed";
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();

    CharRuns(box)[0].length = 1000;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 2);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageSerious);
}

TEST_F(DocumentCheck, BadReferencesAreResetAndPagesThatDoNotAddUpAreSerious) {
    TextBoxRecord* box = DocumentWithText("Hello");
    auto* styles = static_cast<std::uint8_t*>(DerefHandle(CurrentDocument->characterStyles));
    std::int16_t self = 1;
    std::memcpy(styles + kStyleBasedOn, &self, 2);
    CharRuns(box)[0].format = 500;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 1);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageStyleReference);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageCharRunFormat);
    EXPECT_EQ(CheckDocumentTables(kCheckRepair), 1);
    std::int16_t based = -1;
    std::memcpy(&based, static_cast<std::uint8_t*>(DerefHandle(CurrentDocument->characterStyles)) + kStyleBasedOn, 2);
    EXPECT_EQ(based, 0) << "a style sheet based on itself is based on none";
    EXPECT_EQ(CharRuns(box)[0].format, 0);
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();

    StoryRecord* story = DerefStory(box->content);
    static_cast<TextPageEntry*>(DerefHandle(story->pageTable))[0].count = 300;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 2);
    EXPECT_TRUE(GetLastDamageFlags() & kDamagePageCount);
    static_cast<TextPageEntry*>(DerefHandle(story->pageTable))[0].count = 5;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0);
    EXPECT_EQ(CheckDocumentTables(kCheckOnOpen), 2) << "a page in the scratch file right after reading";
    EXPECT_TRUE(GetLastDamageFlags() & kDamagePageInScratch);
}

TEST_F(DocumentCheck, AnchorCharactersWithoutTheirItemAreDeleted) {
    TextBoxRecord* box = DocumentWithText("ab");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 1, &id), 0);
    const std::int32_t length = DerefStory(box->content)->length;
    ASSERT_EQ(length, 5);
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 1);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageAnchors);
    EXPECT_EQ(CheckDocumentTables(kCheckRepair), 1);
    EXPECT_EQ(DerefStory(box->content)->length, 2) << "the anchor character and its id went";
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();
}

TEST_F(DocumentCheck, AColourTheListLacksBecomesBlack) {
    TextBoxRecord* box = DocumentWithText("Hello");
    // A list of the first few ids stands in for the document's.
    SetColorChecks([](std::uint16_t color) { return color < 10; }, nullptr);
    box->backgroundColor = 1;
    box->frameColor = 1;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();
    box->frameColor = 999;
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 1);
    EXPECT_TRUE(GetLastDamageFlags() & kDamageColor);
    EXPECT_EQ(CheckDocumentTables(kCheckRepair), 1);
    EXPECT_EQ(box->frameColor, 1);
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();
    SetColorChecks(nullptr, nullptr);
}

// The blend's second colour and a picture's colour are item colours too: a
// missing one is found and repaired to Black, the repaired blend stored back.
TEST_F(DocumentCheck, ABlendsSecondColourAndAPicturesColourTheListLacksBecomeBlack) {
    TextBoxRecord* text = DocumentWithText("Hello");
    SetColorChecks([](std::uint16_t color) { return color < 10; }, nullptr);
    auto* picture = static_cast<PictureBoxRecord*>(AddBox(GetSpreadByIndex(1), kItemPictureBox, {P(300), P(10), P(400), P(100)}));
    ASSERT_NE(picture, nullptr);
    SetPictureColor(picture, 2);
    auto attach = [](ItemRecord* item, std::uint16_t second) {
        BlendAttachment blend{};
        blend.styleId = kLinearBlendStyleId;
        blend.secondColor = second;
        blend.angle = P(45);
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data), kTaggedDone);
    };
    auto second = [](ItemRecord* item) {
        BlendAttachment blend{};
        EXPECT_TRUE(GetBlendAttachment(item, &blend));
        return blend.secondColor;
    };
    attach(text, 3);
    attach(picture, kPaletteNone);  // a blend into None
    EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << std::hex << GetLastDamageFlags();

    struct Case {
        const char* what;
        std::uint16_t blendOfText, pictureColor;
    };
    for (const Case& c : {Case{"the blend", 999, 2}, Case{"the picture", 3, 999}, Case{"both", 500, 600}}) {
        attach(text, c.blendOfText);
        SetPictureColor(picture, c.pictureColor);
        EXPECT_EQ(CheckDocumentTables(kCheckReport), 1) << c.what;
        EXPECT_EQ(GetLastDamageFlags(), kDamageColor) << c.what;
        EXPECT_EQ(second(text), c.blendOfText) << "a check alone changes nothing: " << c.what;
        EXPECT_EQ(GetPictureColor(picture), c.pictureColor) << c.what;
        EXPECT_EQ(CheckDocumentTables(kCheckRepair), 1) << c.what;
        EXPECT_EQ(second(text), c.blendOfText < 10 ? c.blendOfText : 1) << c.what;
        EXPECT_EQ(GetPictureColor(picture), c.pictureColor < 10 ? c.pictureColor : 1) << c.what;
        EXPECT_EQ(second(picture), kPaletteNone) << c.what;
        EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << c.what << std::hex << GetLastDamageFlags();
    }
    SetColorChecks(nullptr, nullptr);
}

// A group whose member table has an empty entry, names the group itself or
// is shorter than its count is dissolved on repair: its members stay on the
// spread without a parent, the group goes, and a sound group beside it stays.
TEST_F(DocumentCheck, AGroupWithABrokenMemberTableIsDissolved) {
    enum Damage { kEmptyEntry, kItself, kTooShort };
    for (const Damage damage : {kEmptyEntry, kItself, kTooShort}) {
        NewDocumentWithTables();
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* a = AddBox(spread, kItemPictureBox, {P(10), P(10), P(50), P(50)});
        ItemRecord* b = AddBox(spread, kItemPictureBox, {P(60), P(10), P(90), P(50)});
        ItemRecord* c = AddBox(spread, kItemPictureBox, {P(100), P(10), P(150), P(50)});
        ItemRecord* d = AddBox(spread, kItemPictureBox, {P(160), P(10), P(190), P(50)});
        GroupRecord* broken = MakePermanentGroup(spread, {a, b});
        GroupRecord* sound = MakePermanentGroup(spread, {c, d});
        ASSERT_EQ(CheckDocumentTables(kCheckReport), 0) << damage << std::hex << GetLastDamageFlags();
        auto* members = static_cast<ItemRef*>(DerefHandle(broken->content));
        if (damage == kEmptyEntry) members[1] = kNoItem;
        if (damage == kItself) members[1] = RefOf(broken);
        if (damage == kTooShort) ResizeHandle(broken->content, sizeof(ItemRef));
        EXPECT_NE(CheckDocumentTables(kCheckReport), 0) << damage;
        EXPECT_EQ(GetLastDamageFlags() & 0x30u, 0x30u) << damage;
        CheckDocumentTables(kCheckRepair);
        int groups = 0;
        for (ItemRecord* g = ItemAt(spread->firstGroup); g; g = ItemAt(g->next)) {
            EXPECT_EQ(g, static_cast<ItemRecord*>(sound)) << "only the sound group is left, " << damage;
            groups++;
        }
        EXPECT_EQ(groups, 1) << damage;
        EXPECT_EQ(a->group, kNoItem) << damage;
        EXPECT_EQ(b->group, kNoItem) << damage;
        EXPECT_EQ(c->group, RefOf(sound)) << damage;
        EXPECT_EQ(d->group, RefOf(sound)) << damage;
        int items = 0;
        for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false)) items++;
        EXPECT_EQ(items, 4) << "no member is lost, " << damage;
        EXPECT_EQ(CheckDocumentTables(kCheckReport), 0) << damage << std::hex << GetLastDamageFlags();
        ShutDownDocumentTable();
        InitDocumentTable();
    }
}

TEST_F(DocumentCheck, TableSizeLimits) {
    struct Case {
        Handle DocumentRecord::*table;
        std::int32_t recordSize, count;
        std::uint32_t flag;
        bool replaced;
    };
    const Case cases[] = {{&DocumentRecord::hjList, kHjRecordSize, 2000, kDamageHjTable, false},
                          {&DocumentRecord::hjList, kHjRecordSize, 2001, kDamageHjTable, true},
                          {&DocumentRecord::characterStyles, kCharStyleRecordSize, 1999, kDamageStyleTable, false},
                          {&DocumentRecord::characterStyles, kCharStyleRecordSize, 2000, kDamageStyleTable, true}};
    for (const Case& c : cases) {
        ShutDownDocumentTable();
        InitDocumentTable();
        NewDocumentWithTables();
        Handle& table = CurrentDocument->*c.table;
        // Copies of the first record, so that every reference stays sound.
        std::vector<std::uint8_t> first(static_cast<std::uint8_t*>(DerefHandle(table)),
                                        static_cast<std::uint8_t*>(DerefHandle(table)) + c.recordSize);
        ASSERT_TRUE(ResizeHandle(table, c.count * c.recordSize));
        for (std::int32_t i = 0; i < c.count; i++)
            std::memcpy(static_cast<std::uint8_t*>(DerefHandle(table)) + i * c.recordSize, first.data(), first.size());
        CheckDocumentTables(kCheckReport);
        EXPECT_EQ((GetLastDamageFlags() & c.flag) != 0, c.replaced) << c.count;
    }
}

}  // namespace
