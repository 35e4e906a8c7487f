// The default style sheet and H&J resources, lookups in the named tables,
// the shared tab lists of a document and copies of paragraph style tables.
#include "typography/style_tables.h"

#include <cstring>
#include <string>
#include <vector>

#include "typography_fixture.h"
#include "typography/list_definitions.h"
#include "platform/four_char_code.h"
#include "system/module/module.h"
#include "text/current_format.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"

namespace {

std::vector<std::uint8_t> ProgramResource(const char* type, std::uint16_t id) {
    sys::ModuleResourceTable table;
    std::vector<std::uint8_t> data;
    if (sys::ReadModuleResources(sys::GetProgramModulePath(), table) != sys::ModuleError::kNone) return data;
    const sys::ModuleResourceEntry* entry =
        sys::FindModuleResource(table, sys::ResourceKey::Name(type), sys::ResourceKey::Id(id));
    if (entry) sys::LoadModuleResource(table, *entry, data);
    return data;
}

// Every byte not listed is zero.
struct Field {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};
std::vector<std::uint8_t> Expected(std::size_t size, const std::vector<Field>& fields) {
    std::vector<std::uint8_t> out(size, 0);
    for (const Field& f : fields) std::memcpy(out.data() + f.offset, f.bytes.data(), f.bytes.size());
    return out;
}
std::vector<std::uint8_t> Name(const char* text) { return {text, text + std::strlen(text)}; }

TEST(DefaultStyleResources, AreByteExact) {
    const auto one16 = std::vector<std::uint8_t>{1, 0};
    const auto fixedOne = std::vector<std::uint8_t>{0, 0, 1, 0};
    EXPECT_EQ(ProgramResource("STYP", 1),
              Expected(244, {{0, Name("Normal")}, {68, one16}, {70, {0x00, 0x06}}, {74, one16}, {84, one16},
                             {96, {0x10, 0x06}}, {98, {2}}, {102, {2, 2}}, {107, {255}}, {136, fixedOne},
                             {142, one16}, {144, fixedOne}, {160, fixedOne}, {166, one16}, {168, fixedOne},
                             {184, {0xFF, 0xFF}}}));
    EXPECT_EQ(ProgramResource("STYT", 1),
              Expected(140, {{0, Name("Normal")}, {68, one16}, {70, {0x00, 0x26}}, {74, one16}, {84, one16},
                             {88, {0, 0, 12, 0}}, {92, fixedOne}, {96, one16}, {100, fixedOne}}));
    EXPECT_EQ(ProgramResource("HJHL", 1),
              Expected(112, {{0, one16}, {2, {0x00, 0x06}}, {4, {6, 3, 2}}, {14, {1, 1}},
                             {16, {0x9A, 0xD9, 0xFF, 0xFF}}, {24, {0x9A, 0x19, 0, 0}}, {32, {0, 0x80, 1, 0}},
                             {36, {0x3D, 0x0A, 0, 0}}, {48, Name("Standard")}}));
}

Handle StyleTable(const std::vector<const char*>& names, bool character) {
    const std::int32_t size = character ? kCharStyleBytes : kParaStyleBytes;
    Handle table = AllocateHandleClear(size * static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); i++) {
        auto* header = reinterpret_cast<StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(table) + i * size);
        std::strcpy(header->name, names[i]);
        if (character) header->flags = kSheetIsCharacter;
    }
    return table;
}

TEST(StyleLookup, ModesAndTheIndexTheyLeave) {
    Handle table = StyleTable({"Normal", "Heading", "Body"}, true);
    struct {
        std::int16_t mode;
        std::int16_t index;
        const char* name;
        const char* found;  // null: none
        std::int16_t indexAfter;
    } cases[] = {
        {kLookupByNumber, 1, nullptr, "Normal", 0},
        {kLookupByNumber, 0, nullptr, nullptr, -1},
        {kLookupByNumber, 4, nullptr, nullptr, 3},
        {kLookupByIndex, 2, nullptr, "Body", 2},
        {kLookupByIndex, -1, nullptr, nullptr, -1},
        {kLookupByName, 9, "HEADING", "Heading", 1},
        {kLookupByName, 9, "Missing", nullptr, 3},
        {7, 0, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        char name[64] = {};
        if (c.name) std::strcpy(name, c.name);
        std::int16_t index = c.index;
        const std::uint8_t* record = LookupStyleSheet(table, name, &index, c.mode);
        EXPECT_EQ(index, c.indexAfter) << c.mode << " " << c.index;
        if (!c.found) {
            EXPECT_EQ(record, nullptr) << c.mode << " " << c.index;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.mode << " " << c.index;
        EXPECT_STREQ(reinterpret_cast<const char*>(record), c.found);
        if (c.mode != kLookupByName) {
            EXPECT_STREQ(name, c.found);
        }
    }
    // A 140-byte stride: the table knows it is a character table.
    std::int16_t last = 2;
    EXPECT_EQ(LookupStyleSheet(table, nullptr, &last, kLookupByIndex),
              DerefHandleAs<std::uint8_t>(table) + 2 * kCharStyleBytes);
    FreeHandle(table);
}

TEST(StyleLookup, HJsByNameLeaveTheIndexWhenAbsent) {
    Handle table = AllocateHandleClear(2 * kHJBytes);
    std::strcpy(DerefHandleAs<HJRecord>(table)[0].name, "Standard");
    std::strcpy(DerefHandleAs<HJRecord>(table)[1].name, "Tight");
    char name[64] = "tIGHT";
    std::int16_t index = 42;
    EXPECT_EQ(LookupHJRecord(table, name, &index, kLookupByName), DerefHandleAs<HJRecord>(table) + 1);
    EXPECT_EQ(index, 1);
    std::strcpy(name, "Loose");
    index = 42;
    EXPECT_EQ(LookupHJRecord(table, name, &index, kLookupByName), nullptr);
    EXPECT_EQ(index, 42);
    Handle probe = AllocateHandleClear(kHJBytes);
    std::strcpy(DerefHandleAs<HJRecord>(probe)->name, "STANDARD");
    EXPECT_FALSE(IsHJNameFree(table, probe, &index));
    EXPECT_EQ(index, 0);
    std::strcpy(DerefHandleAs<HJRecord>(probe)->name, "Loose");
    EXPECT_TRUE(IsHJNameFree(table, probe, &index));
    EXPECT_EQ(index, 2);
    FreeHandle(probe);
    FreeHandle(table);
}

Handle Stops(std::initializer_list<double> positions) {
    Handle h = AllocateHandleClear(static_cast<std::int32_t>(positions.size()) * 8);
    std::int32_t i = 0;
    for (double p : positions) DerefHandleAs<TabStop>(h)[i++].position = Pt(p);
    return h;
}

using SharedTabLists = TextTest;

TEST_F(SharedTabLists, EqualListsShareAndTheUseCountStopsAt65535) {
    Handle a = Stops({36, 72}), b = Stops({10});
    const std::int16_t first = AddSharedTabList(a);
    ASSERT_GE(first, 0);
    EXPECT_EQ(AddSharedTabList(b), first + 1);
    EXPECT_EQ(AddSharedTabList(a), first);
    EXPECT_EQ(GetTabListEntry(slot_, first)->useCount, 2);
    EXPECT_NE(GetTabListEntry(slot_, first)->stops, a);  // the caller keeps its own handle
    DerefHandleAs<TabListEntry>(GetDocumentRecord(slot_)->tabLists)[first].useCount = 65535;
    EXPECT_EQ(AddSharedTabList(a), first);
    EXPECT_EQ(GetTabListEntry(slot_, first)->useCount, 65535);
    FreeHandle(a);
    FreeHandle(b);
}

TEST_F(SharedTabLists, ReleasingCutsTheFreeTailAndAMiddleEntryIsReused) {
    Handle a = Stops({1}), b = Stops({2}), c = Stops({3}), d = Stops({4});
    const std::int16_t ia = AddSharedTabList(a), ib = AddSharedTabList(b), ic = AddSharedTabList(c);
    Handle& table = GetDocumentRecord(slot_)->tabLists;
    ASSERT_EQ(GetHandleSize(table), 3 * 8);
    ReleaseSharedTabList(ib);
    EXPECT_EQ(GetHandleSize(table), 3 * 8);  // a free entry in the middle stays
    EXPECT_EQ(AddSharedTabList(d), ib);      // and is taken next
    ReleaseSharedTabList(ib);
    CurrentTextFormats.tabListIndex = ic;
    ReleaseSharedTabList(ic);
    // Past every free entry before it.
    EXPECT_EQ(GetHandleSize(table), 1 * 8);
    EXPECT_EQ(CurrentTextFormats.tabListIndex, -1);
    ReleaseSharedTabList(7);  // out of the table: ignored
    ReleaseSharedTabList(ia);
    EXPECT_EQ(GetHandleSize(table), 0);
    for (Handle h : {a, b, c, d}) FreeHandle(h);
}

TEST_F(SharedTabLists, AFailedCopyLeavesTheTableAsItWas) {
    Handle a = Stops({1}), b = Stops({2});
    ASSERT_GE(AddSharedTabList(a), 0);
    FailAllocationsAfter(0);
    EXPECT_EQ(AddSharedTabList(b), -1);
    StopFailingAllocations();
    EXPECT_EQ(GetHandleSize(GetDocumentRecord(slot_)->tabLists), 8);
    FreeHandle(a);
    FreeHandle(b);
}

TEST(ParaStyleTables, AFailedTabCopySharesNoHandleWithTheOriginal) {
    Handle table = StyleTable({"One", "Two", "Three"}, false);
    Handle tabs[3] = {Stops({1}), kNoHandle, Stops({2, 3})};
    for (int i = 0; i < 3; i++) {
        DerefHandleAs<ParaStyleRecord>(table)[i].tabs = tabs[i];
        DerefHandleAs<ParaStyleRecord>(table)[i].tabCount = tabs[i] ? GetHandleSize(tabs[i]) / 8 : 0;
    }
    Handle clone = AllocateHandle(GetHandleSize(table));
    ASSERT_EQ(CopyHandleData(table, clone), 0);
    // Room for the first copy only.
    const std::int64_t before = GetAllocationCount();
    Handle probe = Stops({9});
    const std::int64_t perCopy = GetAllocationCount() - before;
    FreeHandle(probe);
    FailAllocationsAfter(perCopy);
    EXPECT_EQ(CloneParaStyleTabLists(clone), kMemoryFull);
    StopFailingAllocations();
    const ParaStyleRecord* copies = DerefHandleAs<ParaStyleRecord>(clone);
    ASSERT_NE(copies[0].tabs, kNoHandle);
    EXPECT_NE(copies[0].tabs, tabs[0]);
    EXPECT_EQ(std::memcmp(DerefHandle(copies[0].tabs), DerefHandle(tabs[0]), 8), 0);
    EXPECT_EQ(copies[1].tabs, kNoHandle);
    EXPECT_EQ(copies[2].tabs, kNoHandle);
    EXPECT_EQ(copies[2].tabCount, 0);
    // Each table frees its own handles without freeing the other's.
    const std::int32_t live = CountLiveHandles();
    DisposeParaStyleList(clone);
    EXPECT_EQ(CountLiveHandles(), live - 2);
    EXPECT_EQ(GetHandleSize(tabs[2]), 16);
    DisposeParaStyleList(table);
}

}  // namespace

namespace {

class StyleUse : public TypographyTest {};

TEST_F(StyleUse, TextOrAListMakesAStyleSheetUsed) {
    Handle story = MakeStory("text");
    SetStorySelection(story, 0, 4);
    SetParaAttribute(story, 55, 3, nullptr);
    SetCharAttribute(story, 20, 2, nullptr, false);
    EXPECT_TRUE(IsStyleSheetUsed(3, false));
    EXPECT_TRUE(IsStyleSheetUsed(2, true));
    EXPECT_FALSE(IsStyleSheetUsed(2, false));
    EXPECT_FALSE(IsStyleSheetUsed(3, true));
    // A list entry's format-as style counts for paragraphs.
    ListDefinition list{};
    std::strcpy(list.name, "Contents");
    for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
    list.entries[0] = {4, 0, 0, 0, 5};
    std::uint16_t index = 0;
    DocumentRecord* document = GetDocumentRecord(slot_);
    if (!document->listStyles) document->listStyles = AllocateEmptyHandle();
    ASSERT_TRUE(AddListDefinition(document->listStyles, list, &index));
    EXPECT_TRUE(IsStyleSheetUsed(5, false));
    EXPECT_FALSE(IsStyleSheetUsed(6, false));
}

TEST_F(StyleUse, WithoutADocumentTheDefaultsAnswer) {
    const std::int16_t saved = CurrentDocumentSlot;
    DocumentRecord* savedDocument = CurrentDocument;
    CurrentDocumentSlot = -1;
    EXPECT_EQ(CountStyleSheets(true), 1);
    EXPECT_EQ(CountStyleSheets(false), 1);
    EXPECT_EQ(CountCurrentHjSets(), 1);
    std::uint8_t* record = nullptr;
    std::int16_t index = -1;
    EXPECT_TRUE(FindStyleSheetByName("NORMAL", &record, &index, kNoHandle, false));
    EXPECT_EQ(index, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<CharStyleRecord*>(record)->attributes.size, Pt(12));
    EXPECT_FALSE(GetStyleSheetByIndex(1, nullptr, kNoHandle, true));
    CurrentDocumentSlot = saved;
    CurrentDocument = savedDocument;
}

}  // namespace
