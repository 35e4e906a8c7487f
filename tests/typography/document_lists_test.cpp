// List definitions of a document with their descriptions, and group members
// read as ordinals of their spread's items.
#include "typography/document_data.h"
#include "typography/list_definitions.h"

#include <cstring>

#include "model/block_stream.h"
#include "platform/file_manager.h"
#include "text/style_records.h"
#include "typography/description_text.h"
#include "typography_fixture.h"
#include <unistd.h>

namespace {

ListDefinition List(const char* name) {
    ListDefinition list{};
    std::strcpy(list.name, name);
    for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
    return list;
}

using ListDefinitions = TypographyTest;

TEST_F(ListDefinitions, ANameThatDiffersOnlyInCaseIsRefused) {
    Handle table = AllocateEmptyHandle();
    std::uint16_t index = 99;
    EXPECT_TRUE(AddListDefinition(table, List("Contents"), &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(AddListDefinition(table, List("Figures"), &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(AddListDefinition(table, List("FIGURES"), &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(GetHandleSize(table), 2 * kListDefinitionSize);
    FailAllocationsAfter(0);
    EXPECT_FALSE(AddListDefinition(table, List("Tables"), &index));
    StopFailingAllocations();
    EXPECT_EQ(index, 0xFFFF);
    EXPECT_EQ(GetHandleSize(table), 2 * kListDefinitionSize);
    ListDefinition* found = nullptr;
    std::int16_t at = -1;
    EXPECT_TRUE(FindListByName("contents", &found, &at, table));
    EXPECT_EQ(at, 0);
    ListDefinition copy{};
    EXPECT_TRUE(GetListDefinition(1, &copy, table));
    EXPECT_STREQ(copy.name, "Figures");
    EXPECT_FALSE(GetListDefinition(2, &copy, table));
    FreeHandle(table);
}

TEST_F(ListDefinitions, HostFunctionsWorkOnTheCurrentDocumentAndRefuseABadIndex) {
    const ListDefinition contents = List("Contents");
    std::uint16_t index = 0;
    EXPECT_EQ(HostAddList(&contents, &index), 0u);
    EXPECT_EQ(HostAddList(&contents, &index), 0x5A000410u);
    EXPECT_EQ(HostAddList(nullptr, &index), 0x5A00040Du);
    EXPECT_EQ(HostSetList(-1, &contents), 0x5A000410u);
    EXPECT_EQ(HostDeleteList(-1), 0x5A000410u);
    EXPECT_EQ(GetHandleSize(GetDocumentRecord(slot_)->listStyles), kListDefinitionSize);
    EXPECT_EQ(HostDeleteList(0), 0u);
    EXPECT_EQ(GetHandleSize(GetDocumentRecord(slot_)->listStyles), 0);
}

TEST_F(ListDefinitions, DescriptionNamesEachEntryAndStopsAtTheEndMark) {
    Handle styles = AllocateHandleClear(2 * kParaStyleBytes);
    std::strcpy(DerefHandleAs<ParaStyleRecord>(styles)[0].header.name, "Heading");
    std::strcpy(DerefHandleAs<ParaStyleRecord>(styles)[1].header.name, "TOC");
    ListDefinition list = List("Contents");
    list.flags = kListAlphabetical;
    Handle text = AllocateEmptyHandle();
    DescribeListDefinition(list, styles, true, text);
    EXPECT_EQ(DescriptionString(text), "Name: Contents;   Alphabetical");
    list.entries[0] = {1, 1, 2, 0, 2};
    list.entries[1] = {2, 0, 0, 0, 2};
    DescribeListDefinition(list, styles, false, text);
    EXPECT_EQ(DescriptionString(text),
              "Alphabetical\r\nStyle: Heading, Level: 2, Number: Page#...Text, Format As: TOC\r\n"
              "Style: TOC, Level: 1, Number: Text only, Format As: TOC");
    // Without an end mark every one of the 32 entries is read and no more.
    list.flags = 0;
    for (ListEntry& entry : list.entries) entry = {1, 0, 1, 0, 1};
    DescribeListDefinition(list, styles, false, text);
    const std::string all = DescriptionString(text);
    std::size_t count = 0;
    for (std::size_t at = all.find("Style:"); at != std::string::npos; at = all.find("Style:", at + 1)) count++;
    EXPECT_EQ(count, 32u);
    FreeHandle(text);
    FreeHandle(styles);
}

using GroupMembers = TextTest;

TEST_F(GroupMembers, OrdinalsBecomeItemsWithTheirParentLink) {
    TextBoxRecord* a = AddTextBox(slot_);
    TextBoxRecord* b = AddTextBox(slot_);
    SpreadRecord* spread = SpreadAt(a->spread);
    ASSERT_NE(spread, nullptr);
    // The first item of the order is the last added after the spread.
    ItemRecord* first = ItemAt(spread->next);
    ASSERT_EQ(first, b);
    auto* group = static_cast<GroupRecord*>(AllocItemRecord(kItemGroup, true));
    group->kind = kItemGroup;
    group->spread = RefOf(spread);
    spread->firstGroup = RefOf(group);
    group->memberCount = 2;
    group->content = AllocateHandleClear(8);
    DerefHandleAs<std::uint32_t>(group->content)[0] = 0;
    DerefHandleAs<std::uint32_t>(group->content)[1] = 1;
    EXPECT_EQ(ItemByOrdinal(spread, 0, false), b);
    EXPECT_EQ(ItemByOrdinal(spread, 1, false), a);
    EXPECT_EQ(ResolveGroupMembers(spread, false), 0);
    EXPECT_EQ(DerefHandleAs<ItemRef>(group->content)[0], RefOf(b));
    EXPECT_EQ(DerefHandleAs<ItemRef>(group->content)[1], RefOf(a));
    EXPECT_EQ(a->group, RefOf(group));
    EXPECT_EQ(b->group, RefOf(group));
    a->group = b->group = kNoItem;
    spread->firstGroup = kNoItem;
    FreeHandle(group->content);
}

TEST_F(GroupMembers, ATableNamingNoItemRefusesTheSpreadAndChangesNothing) {
    TextBoxRecord* a = AddTextBox(slot_);
    SpreadRecord* spread = SpreadAt(a->spread);
    std::int32_t items = 0;
    for (ItemRecord* item = ItemAt(spread->next); item && item != spread; item = ItemAt(item->next)) items++;
    auto* group = static_cast<GroupRecord*>(AllocItemRecord(kItemGroup, true));
    group->kind = kItemGroup;
    spread->firstGroup = RefOf(group);
    struct {
        std::int16_t count;
        std::int32_t tableBytes;
        std::uint32_t ordinal;
    } cases[] = {
        {1, 4, static_cast<std::uint32_t>(items + 1)},  // past the items and the group
        {2, 4, 0},                                        // a table shorter than its count
        {-1, 4, 0},
    };
    for (const auto& c : cases) {
        group->memberCount = c.count;
        group->content = AllocateHandleClear(c.tableBytes);
        DerefHandleAs<std::uint32_t>(group->content)[0] = c.ordinal;
        EXPECT_EQ(ItemByOrdinal(spread, static_cast<std::int32_t>(c.ordinal), false),
                  c.ordinal == 0 ? ItemAt(spread->next) : nullptr);
        EXPECT_EQ(ResolveGroupMembers(spread, false), kBadGroupMembers) << c.count;
        EXPECT_EQ(DerefHandleAs<std::uint32_t>(group->content)[0], c.ordinal);
        EXPECT_EQ(a->group, kNoItem);
        FreeHandle(group->content);
    }
    spread->firstGroup = kNoItem;
}

// A handle written to a scratch-file stream reads back as the same bytes;
// an absent handle is a length of 0; a stream that cannot be written gives
// its error and leaves it as the stream layer's last error.
TEST_F(ListDefinitions, AHandleWrittenToAStreamReadsBackWhole) {
    ChainWriteMark mark{};
    std::int32_t reference = 0;
    ASSERT_EQ(BeginChainWrite(kPurgeStream, &mark, &reference), 0);
    Handle h = AllocateHandle(3);
    std::memcpy(DerefHandle(h), "\x07\x08\x09", 3);
    EXPECT_EQ(WriteHandleToStream(kPurgeStream, h), 0);
    EXPECT_FALSE(IsHandleLocked(h));
    EXPECT_EQ(WriteHandleToStream(kPurgeStream, kNoHandle), 0);
    ASSERT_EQ(EndChainWrite(kPurgeStream, mark), 0);
    ASSERT_EQ(SeekBlockStream(kPurgeStream, -reference), 0);
    Handle back = kNoHandle;
    ASSERT_EQ(ReadBlockStreamHandle(kPurgeStream, &back), 0);
    ASSERT_EQ(GetHandleSize(back), 3);
    EXPECT_EQ(std::memcmp(DerefHandle(back), "\x07\x08\x09", 3), 0);
    std::int32_t length = -1;
    ASSERT_EQ(ReadBlockStream(kPurgeStream, 4, &length), 0);
    EXPECT_EQ(length, 0);
    FreeHandle(back);

    BlockStreamError = 0;
    const std::int16_t error = WriteHandleToStream(99, h);
    EXPECT_NE(error, 0);
    EXPECT_EQ(BlockStreamError, error);
    FreeHandle(h);
}

}  // namespace

namespace {

TEST(FolderPaths, APathAndIdOfAKnownFolderAndNothingForAnUnknownOne) {
    char pattern[] = "/tmp/vennar-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(pattern, -1, &volume, false);
    ASSERT_GT(folder, 0);
    char path[256] = {};
    std::int32_t id = -7;
    EXPECT_EQ(GetFolderPathAndId(folder, &id, path, sizeof path), 0);
    EXPECT_STREQ(path, pattern);
    EXPECT_EQ(id, folder);
    char tiny[4] = {};
    id = -7;
    EXPECT_EQ(GetFolderPathAndId(folder, &id, tiny, sizeof tiny), -37);
    EXPECT_EQ(id, -7) << "no id when the path failed";
    EXPECT_EQ(GetFolderPathAndId(32000, &id, nullptr, 0), -51);
    EXPECT_EQ(id, -7);
    rmdir(pattern);
}

}  // namespace
