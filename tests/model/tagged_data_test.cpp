#include <cstring>
#include <string>

#include "model/group.h"
#include "model/tagged_data.h"
#include "model_fixture.h"
#include "text/story.h"

namespace {

constexpr std::uint32_t kTagA = MakeTag("ZZZZ");
constexpr std::uint32_t kTagB = MakeTag("VPT1");

Handle Bytes(const std::string& text) {
    Handle handle = kNoHandle;
    CopyBytesToNewHandle(text.data(), &handle, static_cast<std::int32_t>(text.size()));
    return handle;
}

std::string Read(TaggedObject object, std::int16_t kind, std::uint32_t tag) {
    char buffer[64] = {};
    const std::int32_t size = ReadTaggedData(object, kind, tag, buffer, sizeof buffer);
    return size < 0 ? "<none>" : std::string(buffer, static_cast<std::size_t>(size));
}

class TaggedDataTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false, true), 0);
        box = AsTextBox(GetSpreadFirstItem(1, true));
        ASSERT_NE(box, nullptr);
    }
    std::int16_t Set(TaggedObject object, std::int16_t kind, std::uint32_t tag, const std::string& text) {
        Handle data = Bytes(text);
        const std::int16_t result = SetTaggedData(object, kind, tag, data);
        FreeHandle(data);
        return result;
    }
    TextBoxRecord* box = nullptr;
};

TEST_F(TaggedDataTest, EveryObjectKindStoresItsOwnList) {
    struct Case {
        TaggedObject object;
        std::int16_t kind;
        const char* text;
    };
    const Case cases[] = {
        {TaggedItem(box), kTaggedItem, "item"},
        {TaggedItem(box), kTaggedContent, "story"},
        {TaggedPage(1), kTaggedPage, "page"},
        {0, kTaggedDocument, "document"},
    };
    for (const Case& c : cases) EXPECT_EQ(Set(c.object, c.kind, kTagA, c.text), kTaggedDone) << c.text;
    for (const Case& c : cases) EXPECT_EQ(Read(c.object, c.kind, kTagA), c.text);
    EXPECT_NE(box->taggedData, kNoHandle);
    EXPECT_NE(DerefStory(box->content)->taggedData, kNoHandle);
    EXPECT_NE(GetPageEntry(GetSpreadByIndex(1), 0)->taggedData, kNoHandle);
    // Kind 99 reaches the story of a text box; kind 3 the item itself.
    EXPECT_EQ(Read(TaggedItem(box), kTaggedStoryOrItem, kTagA), "story");
    EXPECT_EQ(Read(TaggedItem(box), kTaggedItemAlso, kTagA), "item");
    // A null object is the current item.
    SetCurrentItem(box);
    EXPECT_EQ(Read(0, kTaggedItem, kTagA), "item");
}

TEST_F(TaggedDataTest, AReplacedEntryMovesToTheEndAndTheFlagBitIsIgnored) {
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagA, "first"), kTaggedDone);
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagB, "other"), kTaggedDone);
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagA | kTagFlagBit, "second"), kTaggedDone);
    EXPECT_EQ(Read(TaggedItem(box), kTaggedItem, kTagA), "second");
    auto* bytes = DerefHandleAs<std::uint8_t>(box->taggedData);
    std::uint32_t firstTag, secondTag;
    std::memcpy(&firstTag, bytes + 4, 4);
    std::memcpy(&secondTag, bytes + 12 + 6 + 4, 4);  // "other" is padded to 6
    EXPECT_EQ(firstTag, kTagB);
    EXPECT_EQ(secondTag, kTagA | kTagFlagBit);  // stored as given
    EXPECT_EQ(GetHandleSize(box->taggedData), 12 + 6 + 12 + 6);
}

TEST_F(TaggedDataTest, OddSizesArePaddedAndShortBuffersGetThePrefix) {
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagA, "abc"), kTaggedDone);
    EXPECT_EQ(GetHandleSize(box->taggedData), 12 + 4);
    char buffer[2] = {};
    EXPECT_EQ(ReadTaggedData(TaggedItem(box), kTaggedItem, kTagA, buffer, 2), 3);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    Handle copy = GetTaggedData(TaggedItem(box), kTaggedItem, kTagA);
    ASSERT_NE(copy, kNoHandle);
    EXPECT_EQ(GetHandleSize(copy), 3);
    FreeHandle(copy);
}

TEST_F(TaggedDataTest, RemovingTheLastEntryFreesTheList) {
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagA, "x"), kTaggedDone);
    EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kTagA | kTagFlagBit, kNoHandle), kTaggedDone);
    EXPECT_EQ(box->taggedData, kNoHandle);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, kTagA));
    EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kTagA, kNoHandle), kTaggedNothing);
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagA, "x"), kTaggedDone);
    ASSERT_EQ(Set(TaggedItem(box), kTaggedItem, kTagB, "y"), kTaggedDone);
    EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, 0, kNoHandle), kTaggedDone);  // tag 0: all
    EXPECT_EQ(box->taggedData, kNoHandle);
}

TEST_F(TaggedDataTest, ObjectsThatDoNotResolveFail) {
    EXPECT_EQ(Set(TaggedPage(2), kTaggedPage, kTagA, "x"), kTaggedNoObject);
    EXPECT_EQ(Set(TaggedPage(0), kTaggedPage, kTagA, "x"), kTaggedNoObject);
    EXPECT_EQ(Set(0, kTaggedItem, kTagA, "x"), kTaggedNoObject);  // no current item
    EXPECT_EQ(Set(0, 7, kTagA, "x"), kTaggedNoObject);
    ItemRecord* line = AddBox(GetSpreadByIndex(1), kItemPlain, {0, 0, Pt(10), Pt(10)});
    EXPECT_EQ(Set(TaggedItem(line), kTaggedContent, kTagA, "x"), kTaggedNoObject);
    EXPECT_EQ(Read(TaggedItem(line), kTaggedContent, kTagA), "<none>");
}

TEST_F(TaggedDataTest, DocumentDataNeedsAUserDocument) {
    ShutDownDocumentTable();
    InitDocumentTable();  // only the clipboard document
    EXPECT_EQ(OpenDocumentWindowCount, 1);
    EXPECT_EQ(Set(0, kTaggedDocument, kTagA, "x"), kTaggedNoObject);
    EXPECT_EQ(ReadTaggedData(0, kTaggedDocument, kTagA, nullptr, 0), -1);
    EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kTagA));
}

TEST_F(TaggedDataTest, MalformedListsAreRefusedAndLeftAsTheyStand) {
    // An entry whose length runs past the end of the list.
    std::uint8_t bytes[16] = {};
    const std::uint32_t hugeLength = 1000, tag = kTagA, three = 3;
    std::memcpy(bytes, &hugeLength, 4);
    std::memcpy(bytes + 4, &tag, 4);
    std::memcpy(bytes + 8, &three, 4);
    EXPECT_FALSE(IsTaggedDataListWellFormed(bytes, sizeof bytes));
    Handle out = 99;
    EXPECT_EQ(ReadTaggedDataBlock(bytes, sizeof bytes, false, &out), -1);
    EXPECT_EQ(out, kNoHandle);
    CopyBytesToNewHandle(bytes, &box->taggedData, sizeof bytes);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, kTagA));
    EXPECT_EQ(Set(TaggedItem(box), kTaggedItem, kTagB, "x"), kTaggedNothing);
    EXPECT_EQ(GetHandleSize(box->taggedData), 16);
    EXPECT_EQ(std::memcmp(DerefHandle(box->taggedData), bytes, 16), 0);
    // A truncated header and a missing pad byte are malformed too.
    EXPECT_FALSE(IsTaggedDataListWellFormed(bytes, 11));
    const std::uint32_t one = 1;
    std::memcpy(bytes, &one, 4);
    EXPECT_FALSE(IsTaggedDataListWellFormed(bytes, 13));
    EXPECT_TRUE(IsTaggedDataListWellFormed(bytes, 14));
    // Two entries of one tag (bit 31 ignored) cannot both be reached.
    const std::uint8_t twice[] = {0, 0, 'Z', 'Z', 'Z', 'Z', 0, 0, 'Z', 'Z', 'Z', 'Z' | 0x80};
    Handle list = kNoHandle;
    EXPECT_EQ(ReadTaggedDataBlock(twice, sizeof twice, true, &list), -1);
    EXPECT_EQ(list, kNoHandle);
}

TEST_F(TaggedDataTest, OlderListsAreConvertedToTheCurrentForm) {
    // {16-bit size, tag, data padded to even}
    const std::uint8_t older[] = {3, 0, 'Z', 'Z', 'Z', 'Z', 'a', 'b', 'c', 0, 2, 0, 'V', 'P', 'T', '1', 'x', 'y'};
    Handle list = kNoHandle;
    ASSERT_EQ(ReadTaggedDataBlock(older, sizeof older, true, &list), 0);
    ASSERT_NE(list, kNoHandle);
    EXPECT_EQ(GetHandleSize(list), 12 + 4 + 12 + 2);
    EXPECT_TRUE(IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(list), GetHandleSize(list)));
    box->taggedData = list;
    EXPECT_EQ(Read(TaggedItem(box), kTaggedItem, kTagA), "abc");
    EXPECT_EQ(Read(TaggedItem(box), kTaggedItem, kTagB), "xy");
    EXPECT_EQ(ReadTaggedDataBlock(older, 8, true, &list), -1);  // data cut short
}

}  // namespace

namespace {

class TaggedCopyTest : public ModelTest {};

TEST_F(TaggedCopyTest, ACopyThatCannotBeAllocatedIsNotReportedAsFound) {
    ASSERT_EQ(NewDocument(false), 0);
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)});
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("abcdef", &data, 6), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("Vtst"), data), kTaggedDone);
    FreeHandle(data);
    Handle copy = kNoHandle;
    FailAllocationsAfter(0, 1);
    EXPECT_FALSE(FindTaggedData(TaggedItem(box), kTaggedItem, MakeTag("Vtst"), &copy, nullptr, nullptr));
    FailAllocationsAfter(0, 0);
    EXPECT_EQ(copy, kNoHandle);
    EXPECT_EQ(GetMemoryError(), kMemoryFull);
    std::int32_t size = 0;
    EXPECT_TRUE(FindTaggedData(TaggedItem(box), kTaggedItem, MakeTag("Vtst"), nullptr, nullptr, &size));
    EXPECT_EQ(size, 6);
}

}  // namespace
