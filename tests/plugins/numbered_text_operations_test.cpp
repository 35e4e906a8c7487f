// Font look-ups and the fonts a document uses, through the addresses their
// numbers resolve to.
#include <gtest/gtest.h>

#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/display/display.h"
#include "system/window/window.h"

#include <cstring>
#include <string>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/program_host_functions.h"
#include "text/composition_records.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "text/story.h"
#include "model/item.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "typography/document_hyphenation.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/preferences_file.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "ui/program_languages.h"
#include "tests/program_resources.h"

#include <filesystem>
#include <unistd.h>

namespace {

constexpr auto kNull = static_cast<std::int32_t>(0x5A00040D);

class NumberedTextOperations : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
    }
};

FontNameEntry Entry(std::int16_t id, const char* family, const char* postScript) {
    FontNameEntry e;
    e.id = id;
    std::strcpy(e.familyName, family);
    std::strcpy(e.postScriptName, postScript);
    return e;
}

TEST_F(NumberedTextOperations, FontNamesAreFoundByEveryMode) {
    using Lookup = decltype(LookupFontName);
    Handle list = NewFontNameList();
    ASSERT_EQ(AppendFontEntry(list, Entry(3, "Serif", "Serif-Roman")), 0);
    ASSERT_EQ(AppendFontEntry(list, Entry(7, "Plain", "")), 0);
    ASSERT_EQ(AppendFontEntry(list, Entry(9, "Mixed", "Serif")), 0);
    SetFontListCount(list, 3);
    struct Case {
        std::int32_t mode;
        std::int16_t id;
        const char* name;
        bool found;
        std::int16_t idAfter;
        const char* nameAfter;
    };
    const Case cases[] = {
        {1, 0, "Plain", true, 7, "Plain"},
        {1, 0, "Serif-Roman", false, 0, "Serif-Roman"},
        {2, 0, "Serif-Roman", true, 3, "Serif-Roman"},
        {3, 0, "Serif", true, 9, "Serif"},  // a PostScript name before a family name
        {3, 0, "Plain", true, 7, "Plain"},
        {4, 9, "", true, 9, "Mixed"},
        {5, 3, "", true, 3, "Serif-Roman"},
        {5, 7, "", true, 7, "Plain"},  // no PostScript name: the family's
        {6, 0, "Serif", true, 3, "Serif-Roman"},
        {6, 0, "Plain", false, 0, "Plain"},  // nothing to copy
        {7, 0, "Serif", true, 9, "Mixed"},
        {4, 42, "x", false, 42, "x"},
        {8, 3, "x", false, 3, "x"},
        {0, 3, "x", false, 3, "x"},
    };
    for (const Case& c : cases) {
        std::int16_t id = c.id;
        char name[256];
        std::strcpy(name, c.name);
        EXPECT_EQ(As<Lookup>(775)(&id, name, c.mode, list) != 0, c.found) << c.mode << " " << c.name;
        EXPECT_EQ(id, c.idAfter) << c.mode << " " << c.name;
        EXPECT_STREQ(name, c.nameAfter) << c.mode << " " << c.name;
    }
    std::int16_t id = 0;
    EXPECT_EQ(As<Lookup>(775)(&id, nullptr, 1, list), 0);
    // A list whose count runs past its entries is damaged: nothing is read.
    SetFontListCount(list, 5);
    char name[256] = "Plain";
    EXPECT_EQ(As<Lookup>(775)(&id, name, 1, list), 0);
    FreeHandle(list);
}

TEST_F(NumberedTextOperations, UsedFontsAreListedOncePerFontAndStyle) {
    using List = decltype(ListUsedFonts);
    EXPECT_EQ(As<List>(776)(), kNoHandle) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    auto add = [](std::int16_t font, std::uint16_t style) {
        CharFormatRecord format{};
        format.attributes.font = font;
        format.attributes.style = style;
        format.attributes.size = 12 * 65536;
        bool added = false;
        ASSERT_GE(FindOrAddCharFormat(format, &added), 0);
    };
    const std::int32_t before = CountCharFormats(CurrentDocumentSlot);
    add(5, 0x0001);
    add(5, 0x0101);  // the same type style with a bit outside the compared ones
    add(5, 0x0002);
    add(6, 0x0001);
    add(5, 0x0001 | 0x0100);
    Handle list = As<List>(776)();
    ASSERT_NE(list, kNoHandle);
    const auto* pairs = DerefHandleAs<const std::uint16_t>(list);
    const std::int32_t count = GetHandleSize(list) / 4;
    // The new formats come after what the document held already.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> tail;
    for (std::int32_t i = 0; i < count; i++)
        if (i >= count - 3) tail.push_back({pairs[2 * i], pairs[2 * i + 1]});
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> want = {{5, 0x0001}, {5, 0x0002}, {6, 0x0001}};
    EXPECT_EQ(tail, want);
    EXPECT_LE(count, before + 3);
    FreeHandle(list);
}

}  // namespace

#include "files/file_kinds.h"
#include "platform/message_parameters.h"
#include "typography/font_names.h"

namespace {

// Numbers paired with questions of their areas answer as the operations do,
// also for document slots and indexes that name nothing.
TEST_F(NumberedTextOperations, AreaNumbersAnswerAsTheirOperations) {
    char name[kFontDisplayNameSize] = {};
    As<decltype(FontNameForId)>(767)(-7, name);
    EXPECT_EQ(name[0], '{') << "a font that is not installed is named by its number";
    for (const std::int16_t slot : {-1, 0, 99}) {
        EXPECT_FALSE(As<bool(std::int16_t)>(768)(slot)) << slot;
        EXPECT_FALSE(As<bool(std::int16_t)>(1836)(slot)) << slot;
    }
    EXPECT_EQ(As<int()>(1083)(), CountFileKinds());
    EXPECT_EQ(As<std::int32_t()>(851)(), CountPendingReflows());
    EXPECT_FALSE(As<bool()>(929)()) << "no text is being composed";
    SetMessageParameters("first", nullptr, nullptr, nullptr);
    EXPECT_STREQ(As<const char*(std::int16_t)>(2807)(0), "first");
    EXPECT_STREQ(As<const char*(std::int16_t)>(2807)(99), "");
    SetMessageParameters(nullptr, nullptr, nullptr, nullptr);
}

// The hyphenation method entries on the preferences (no document open): the
// fixed built-in numbers, module methods from 4 by registration order among
// those serving the language, and refusals that change nothing.
class HyphenationMethodEntries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        RegisteredHyphenationMethods().clear();
        InstallProgramHostFunctions();
        root = std::filesystem::temp_directory_path() / ("vennar-method-entries-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "vennar");
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        if (isNew) { ASSERT_EQ(InstallDefaultResources(), 0); }
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        savedCount = OpenDocumentWindowCount;
        OpenDocumentWindowCount = 1;
    }
    void TearDown() override {
        OpenDocumentWindowCount = savedCount;
        RegisteredHyphenationMethods().clear();
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        std::filesystem::remove_all(root);
        ForgetHyphenationRoutines();
        ForgetResourceTables();
        FreeStartupRecords();
    }
    static void Register(const char (&id)[5], std::initializer_list<int> languages) {
        RegisteredHyphenationMethod m{};
        std::memcpy(&m.methodId, id, 4);
        m.highestVersion = 3;
        std::strncpy(reinterpret_cast<char*>(m.description), id, 31);
        for (int n : languages) SetMethodNumber(&m, n);
        RegisteredHyphenationMethods().push_back(m);
    }
    std::filesystem::path root;
    std::string oldConfig;
    int savedCount = 0;
};

TEST_F(HyphenationMethodEntries, BuiltInAndModuleMethodsByTheirFixedNumbers) {
    using Get = decltype(GetHyphenationMethod);
    using Set = decltype(SetHyphenationMethod);
    ASSERT_TRUE(GetBuiltInMethods(0).expanded);
    ASSERT_TRUE(GetBuiltInMethods(0).standard);
    ASSERT_EQ(As<Set>(908)(0, 3), 1);
    EXPECT_EQ(As<Get>(907)(0), 3);
    ASSERT_EQ(As<Set>(908)(0, 1), 1);
    EXPECT_EQ(As<Get>(907)(0), 1);
    if (GetBuiltInMethods(0).enhanced) {
        ASSERT_EQ(As<Set>(908)(0, 2), 1);
        EXPECT_EQ(As<Get>(907)(0), 2);
    }

    // Two module methods serve language 1, one only language 2; the second
    // serving language 1 is its method 5 whatever is registered between.
    Register("ZMa1", {1});
    Register("ZMb2", {2});
    Register("ZMc1", {1, 2});
    ASSERT_EQ(As<Set>(908)(1, 5), 1);
    EXPECT_EQ(As<Get>(907)(1), 5);
    ASSERT_EQ(As<Set>(908)(2, 5), 1);
    EXPECT_EQ(As<Get>(907)(2), 5);
    EXPECT_EQ(As<Get>(907)(0), GetBuiltInMethods(0).enhanced ? 2 : 1) << "other languages keep theirs";
    // The record names the method by its id in the preferences' list.
    const Handle list = GetPreferenceMethodList();
    ASSERT_NE(list, kNoHandle);
    bool found = false;
    for (std::int32_t at = 0; at + 44 <= GetHandleSize(list); at += 44) {
        HyphenationMethodRecord r;
        std::memcpy(&r, DerefHandleAs<const std::uint8_t>(list) + at, sizeof r);
        if (r.language == 1) found = std::memcmp(&r.methodId, "ZMc1", 4) == 0;
    }
    EXPECT_TRUE(found);
    // A method no longer registered reads back as 0.
    RegisteredHyphenationMethods().erase(RegisteredHyphenationMethods().begin() + 2);
    EXPECT_EQ(As<Get>(907)(1), 0);
}

// Without a method list entry the method is read from the settings: the
// language's bit selects the second method, the third-method flag adds one
// for language 0 only.
TEST_F(HyphenationMethodEntries, BuiltInMethodsAreReadFromTheSettings) {
    using Get = decltype(GetHyphenationMethod);
    DocumentSettings* settings = GetDefaultDocumentPreferences();
    ASSERT_NE(settings, nullptr);
    // Language 0 and another language without an entry in the preferences' list.
    bool listed[100] = {};
    if (const Handle list = GetPreferenceMethodList(); list != kNoHandle) {
        for (std::int32_t at = 0; at + 44 <= GetHandleSize(list); at += 44) {
            HyphenationMethodRecord r;
            std::memcpy(&r, DerefHandleAs<const std::uint8_t>(list) + at, sizeof r);
            if (r.language >= 0 && r.language < 100) listed[r.language] = true;
        }
    }
    ASSERT_FALSE(listed[0]);
    std::int32_t other = 5;
    while (other < 32 && listed[other]) other++;
    ASSERT_LT(other, 32);
    const std::uint32_t withBits[4] = {(1u << 0) | (1u << other), 0, 0, 0}, none[4] = {};
    struct Case {
        const std::uint32_t* set;
        bool flag;
        std::int32_t language, method;
    };
    for (const Case c : {Case{withBits, true, 0, 3}, Case{withBits, false, 0, 2}, Case{withBits, true, other, 2},
                         Case{withBits, false, other, 2}, Case{none, true, other, 1}, Case{none, true, 0, 2},
                         Case{none, false, 0, 1}}) {
        SetEnhancedSet(*settings, c.set);
        SetExpandedFlag(*settings, c.flag);
        EXPECT_EQ(As<Get>(907)(c.language), c.method) << c.language << (c.flag ? " flag" : "");
    }
    EXPECT_EQ(As<Get>(907)(100), 0);
    SetEnhancedSet(*settings, none);
    SetExpandedFlag(*settings, false);
}

TEST_F(HyphenationMethodEntries, RefusalsChangeNothing) {
    using Get = decltype(GetHyphenationMethod);
    using Set = decltype(SetHyphenationMethod);
    Register("ZMa1", {1});
    ASSERT_EQ(As<Set>(908)(1, 4), 1);
    int other = 1;
    while (other < 100 && !GetBuiltInMethods(other).standard) other++;
    ASSERT_LT(other, 100);
    const struct {
        std::int32_t language, method;
    } refused[] = {{100, 1}, {-1, 1}, {1, 3}, {other, 3}, {1, 5}, {1, 0}, {1, -2}, {0, 4}};
    for (const auto& c : refused) {
        const std::int32_t before = c.language >= 0 && c.language < 100 ? As<Get>(907)(c.language) : 0;
        EXPECT_EQ(As<Set>(908)(c.language, c.method), 0) << c.language << " " << c.method;
        if (c.language >= 0 && c.language < 100) {
            EXPECT_EQ(As<Get>(907)(c.language), before) << c.language;
        }
    }
    EXPECT_EQ(As<Get>(907)(100), 0);
    EXPECT_EQ(As<Get>(907)(1), 4);
}

// A story offset is located in the composed box that shows it; a box that
// is no live text box, an offset outside the story and an uncomposed story
// give nothing, the results left as they were (the flag saying not found
// for the last).
TEST_F(NumberedTextOperations, TextOffsetsAreLocatedInTheirComposedBox) {
    using Locate = decltype(HostLocateTextOffset);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    const std::string text = "Located text\rsecond line";
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    Fixed h = -1;
    std::int16_t line = -1;
    std::uint16_t flag = 9;
    alignas(8) std::uint8_t fake[512] = {};
    EXPECT_EQ(As<Locate>(435)(reinterpret_cast<ItemRecord*>(fake), 0, &h, &line, &flag, 0), nullptr);
    EXPECT_EQ(As<Locate>(435)(box, -1, &h, &line, &flag, 0), nullptr);
    EXPECT_EQ(As<Locate>(435)(box, 1000, &h, &line, &flag, 0), nullptr);
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(line, -1);

    ReflowChangedText(1);
    if (box->lineCount == 0) GTEST_SKIP() << "no composition here";
    SetCurrentItem(box);
    EXPECT_EQ(As<Locate>(435)(nullptr, 0, &h, &line, &flag, 0), box);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(As<Locate>(435)(box, 14, &h, &line, &flag, 0), box);
    EXPECT_EQ(line, 1) << "after the return";
    EXPECT_EQ(As<Locate>(435)(box, 5, nullptr, &line, nullptr, 0), box);
    EXPECT_EQ(line, 0);
}

// 817 puts a copy of the module's lines into a live text box and clears
// its recompose mark; refused requests leave the box's lines as they were.
TEST_F(NumberedTextOperations, BoxLinesAreReplacedFromACheckedTable) {
    using Replace = decltype(ReplaceTextOfStory);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    const std::int16_t linesBefore = box->lineCount;
    LineRecord line{};
    line.start = 3;
    line.baseline = Pt(12);
    Handle two = AllocateHandleClear(2 * sizeof(LineRecord));
    std::memcpy(DerefHandleAs<std::uint8_t>(two) + sizeof(LineRecord), &line, sizeof line);
    Handle ragged = AllocateHandleClear(sizeof(LineRecord) + 1);
    Handle before = AllocateHandleClear(sizeof(LineRecord));
    LineRecord early{};
    early.start = -2;
    std::memcpy(DerefHandle(before), &early, sizeof early);
    alignas(8) std::uint8_t fake[512] = {};
    struct {
        ItemRecord* box;
        Handle lines;
    } refused[] = {
        {nullptr, two}, {reinterpret_cast<ItemRecord*>(fake), two}, {box, kNoHandle},
        {box, 0xDEAD},  {box, ragged},                               {box, before},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(As<Replace>(817)(r.box, r.lines, 0), -50);
        EXPECT_EQ(box->lineCount, linesBefore);
    }
    box->recomposeState = 1;
    ASSERT_EQ(As<Replace>(817)(box, two, 7), 0);
    EXPECT_EQ(box->lineCount, 2);
    EXPECT_EQ(box->recomposeState, 0);
    ASSERT_NE(box->lineTable, two) << "a copy, the handle stays the module's";
    LineRecord second{};
    std::memcpy(&second, DerefHandleAs<std::uint8_t>(box->lineTable) + sizeof(LineRecord), sizeof second);
    EXPECT_EQ(second.start, 3);
    EXPECT_EQ(second.baseline, Pt(12));
    FreeHandle(two);
    FreeHandle(ragged);
    FreeHandle(before);
}

// The current text box's selection and special groups by number: ranges
// outside the story and a missing or dead current box are refused with the
// selection unchanged.
TEST_F(NumberedTextOperations, CurrentBoxSelectionAndSpecialGroups) {
    using Select = decltype(SelectTextRange);
    using Boundary = decltype(FindSpecialRunEnd);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "abcdef", 6), 0);
    const std::uint8_t data[2] = {1, 2};
    ASSERT_EQ(InsertSpecialRun(box->content, 2, kSpecialOpening | 9, 2, data, nullptr), 0);
    std::int32_t length = 0, start = -1, end = -1;
    Handle story = kNoHandle;

    CurrentTextBox = nullptr;
    EXPECT_EQ(As<Select>(854)(0, 1, 0), -50);
    EXPECT_EQ(As<Boundary>(1949)(2, kGroupOpening), -1);
    alignas(8) std::uint8_t fake[512] = {};
    CurrentTextBox = reinterpret_cast<TextBoxRecord*>(fake);
    EXPECT_EQ(As<Select>(854)(0, 1, 0), -50);
    As<decltype(InvertTextSelection)>(1937)();
    CurrentTextBox = box;
    ASSERT_TRUE(GetStorySelection(box, &story, nullptr, nullptr, &length));
    EXPECT_EQ(length, 9);
    std::int32_t startBefore = -1, endBefore = -1;
    ASSERT_TRUE(GetStorySelection(box, nullptr, &startBefore, &endBefore, nullptr));
    for (auto [from, to] : {std::pair{-1, 2}, {3, 2}, {0, 10}}) {
        EXPECT_EQ(As<Select>(854)(from, to, 1), -50) << from << " " << to;
    }
    ASSERT_TRUE(GetStorySelection(box, nullptr, &start, &end, nullptr));
    EXPECT_EQ(start, startBefore);
    EXPECT_EQ(end, endBefore);
    EXPECT_EQ(As<Select>(854)(1, 9, 1), 0);
    ASSERT_TRUE(GetStorySelection(box, nullptr, &start, &end, nullptr));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 9);
    As<decltype(InvertTextSelection)>(1937)();

    // The special character at 2 with its two data characters: one group.
    EXPECT_EQ(As<Boundary>(1949)(2, kGroupOpening | kGroupData), 5);
    EXPECT_EQ(As<Boundary>(1948)(5, kGroupOpening | kGroupData), 2);
    EXPECT_EQ(As<Boundary>(1949)(0, kGroupOpening), 0) << "ordinary text";
    EXPECT_EQ(As<Boundary>(1949)(10, kGroupOpening), -1);
    EXPECT_EQ(As<Boundary>(1948)(-1, kGroupOpening), -1);
    CurrentTextBox = nullptr;
}

// 1991 selects in one document's box and places the caret in another's,
// the current document and item as they were; a bad slot, box, range or
// position changes no selection.
TEST_F(NumberedTextOperations, TextRangesAreSelectedAcrossDocuments) {
    using Ranges = decltype(SelectTextRanges);
    const auto boxWithText = [this](const char* text) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        TextBoxRecord* box = AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200),
                                                  page.left + Pt(300)});
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
        SetStorySelection(box->content, 0, 0);
        return box;
    };
    const std::int16_t first = NewDocument(false);
    ASSERT_GE(first, 0);
    TextBoxRecord* a = boxWithText("first story");
    const std::int16_t second = NewDocument(false);
    ASSERT_GE(second, 0);
    TextBoxRecord* b = boxWithText("second");
    ItemRecord* current = CurrentItem;
    const auto selection = [](TextBoxRecord* box) {
        std::int32_t start = -1, end = -1;
        GetStorySelection(box, nullptr, &start, &end, nullptr);
        return std::pair{start, end};
    };
    alignas(8) std::uint8_t fake[512] = {};
    struct {
        std::int32_t document;
        ItemRecord* box;
        std::int32_t start, end, other;
        ItemRecord* otherBox;
        std::int32_t position;
    } refused[] = {
        {-1, a, 0, 5, second, b, 2},      {24, a, 0, 5, second, b, 2},
        {first, nullptr, 0, 5, second, b, 2}, {first, reinterpret_cast<ItemRecord*>(fake), 0, 5, second, b, 2},
        {first, a, 5, 4, second, b, 2},   {first, a, 0, 12, second, b, 2},
        {first, a, 0, 5, second, b, 7},   {first, a, 0, 5, kClipboardDocumentSlot, b, 2},
        {second, a, 0, 5, second, b, 2},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(As<Ranges>(1991)(r.document, r.box, r.start, r.end, r.other, r.otherBox, r.position), -50);
        EXPECT_EQ(selection(a), (std::pair{0, 0}));
        EXPECT_EQ(selection(b), (std::pair{0, 0}));
        EXPECT_EQ(CurrentDocumentSlot, second);
    }
    ASSERT_EQ(As<Ranges>(1991)(first, a, 0, 5, second, b, 6), 0);
    EXPECT_EQ(selection(a), (std::pair{0, 5}));
    EXPECT_EQ(selection(b), (std::pair{6, 6}));
    EXPECT_EQ(CurrentDocumentSlot, second);
    EXPECT_EQ(CurrentItem, current);
}

// 1883 lists the languages whose pattern tables are set up, else (before
// start-up sets any up) the interface language alone; null results are
// refused.
TEST_F(NumberedTextOperations, LanguageListWithoutTablesIsTheInterfaceLanguage) {
    using List = decltype(GetLanguageList);
    std::int16_t count = -1;
    std::int16_t languages[100] = {};
    EXPECT_EQ(As<List>(1883)(nullptr, languages), kNull);
    EXPECT_EQ(As<List>(1883)(&count, nullptr), kNull);
    EXPECT_EQ(count, -1);
    ASSERT_EQ(As<List>(1883)(&count, languages), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(languages[0], GetInterfaceLanguage());
}

TEST_F(HyphenationMethodEntries, LanguageListFollowsTheSetUpTables) {
    using List = decltype(GetLanguageList);
    std::int16_t count = 0;
    std::int16_t languages[100] = {};
    ASSERT_EQ(As<List>(1883)(&count, languages), 0);
    ASSERT_GE(count, 1);
    for (std::int16_t i = 0; i < count; i++) {
        EXPECT_TRUE(GetHyphenationTable(HyphenationTable::kStandardPatterns, languages[i]) != kNoHandle ||
                    GetHyphenationTable(HyphenationTable::kEnhancedPatterns, languages[i]) != kNoHandle);
        if (i > 0) EXPECT_LT(languages[i - 1], languages[i]);
    }
    ASSERT_EQ(GetHyphenationTable(HyphenationTable::kEnhancedPatterns, 99), kNoHandle);
    ASSERT_EQ(GetHyphenationTable(HyphenationTable::kStandardPatterns, 99), kNoHandle);
    const Handle table = AllocateHandleClear(4);
    SetHyphenationTable(HyphenationTable::kEnhancedPatterns, 99, table);
    const std::int16_t before = count;
    ASSERT_EQ(As<List>(1883)(&count, languages), 0);
    EXPECT_EQ(count, before + 1);
    EXPECT_EQ(languages[count - 1], 99);
    SetHyphenationTable(HyphenationTable::kEnhancedPatterns, 99, kNoHandle);
    FreeHandle(table);
}

// 867 copies a composed line of a live text box with its column values;
// anything else answers 0 and writes nothing.
TEST_F(NumberedTextOperations, ABoxLineIsCopiedWithItsColumns) {
    using Line = decltype(GetBoxLine);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "one\rtwo", 7), 0);
    std::uint8_t columns[8];
    std::memset(columns, 0xEE, sizeof columns);
    LineRecord line{};
    line.start = -7;
    alignas(8) std::uint8_t fake[512] = {};
    EXPECT_EQ(As<Line>(867)(reinterpret_cast<ItemRecord*>(fake), 0, columns, &line), 0u);
    EXPECT_EQ(As<Line>(867)(box, 0, nullptr, &line), 0u);
    EXPECT_EQ(As<Line>(867)(box, 0, columns, nullptr), 0u);
    EXPECT_EQ(As<Line>(867)(box, -1, columns, &line), 0u);
    EXPECT_EQ(As<Line>(867)(box, 10000, columns, &line), 0u);
    EXPECT_EQ(line.start, -7);
    EXPECT_EQ(columns[0], 0xEE);
    ReflowChangedText(1);
    if (box->lineCount < 2) GTEST_SKIP() << "no composition here";
    ASSERT_EQ(As<Line>(867)(box, 1, columns, &line), 1u);
    LineRecord expected{};
    std::memcpy(&expected, DerefHandleAs<std::uint8_t>(box->lineTable) + sizeof(LineRecord), sizeof expected);
    EXPECT_EQ(line.start, expected.start);
    EXPECT_EQ(line.baseline, expected.baseline);
    std::int32_t count = 0;
    Fixed gutter = 0;
    std::memcpy(&count, columns, 4);
    std::memcpy(&gutter, columns + 4, 4);
    EXPECT_EQ(count, box->columnCount);
    EXPECT_EQ(gutter, box->gutter);
}

// 866 moves from a box to the box of its chain that holds the offset and
// copies that box's lines into the module's handle.
TEST_F(NumberedTextOperations, TheChainBoxHoldingAnOffsetGivesItsLines) {
    using Lines = decltype(GetBoxLines);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* first =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(40), page.left + Pt(300)});
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(InsertStoryBytes(first->content, 0, "one\rtwo", 7), 0);
    std::uint8_t columns[8] = {};
    std::int32_t offset = 3;
    ItemRecord* box = first;
    alignas(8) std::uint8_t fake[512] = {};
    ItemRecord* bad = reinterpret_cast<ItemRecord*>(fake);
    EXPECT_EQ(As<Lines>(866)(&bad, &offset, 1, columns, kNoHandle), -50);
    EXPECT_EQ(As<Lines>(866)(nullptr, &offset, 1, columns, kNoHandle), -50);
    EXPECT_EQ(As<Lines>(866)(&box, nullptr, 1, columns, kNoHandle), -50);
    EXPECT_EQ(As<Lines>(866)(&box, &offset, 1, nullptr, kNoHandle), -50);
    offset = 99;
    EXPECT_EQ(As<Lines>(866)(&box, &offset, 1, columns, kNoHandle), -50);
    EXPECT_NE(As<Lines>(866)(&box, &offset, 0, columns, 0xDEAD), 0) << "a handle that is none";
    EXPECT_EQ(offset, 99);
    EXPECT_EQ(box, first);

    offset = 5;
    const Handle lines = AllocateEmptyHandle();
    ASSERT_EQ(As<Lines>(866)(&box, &offset, 1, columns, lines), 0) << "no memory error";
    EXPECT_EQ(box, first) << "a single box holds all of its story";
    EXPECT_EQ(offset, first->firstCharOffset);
    EXPECT_EQ(GetHandleSize(lines), first->lineCount * static_cast<std::int32_t>(sizeof(LineRecord)));
    if (first->lineCount > 0)
        EXPECT_EQ(std::memcmp(DerefHandle(lines), DerefHandle(first->lineTable), GetHandleSize(lines)), 0);

    // Two linked boxes, one line each: the offset of the second line is in the second box.
    TextBoxRecord* second =
        AddStoryBox(spread, {page.top + Pt(100), page.left + Pt(20), page.top + Pt(120), page.left + Pt(300)});
    ASSERT_NE(second, nullptr);
    if (!LinkTextBoxes(first, second)) GTEST_SKIP() << "no linking here";
    ASSERT_EQ(InsertStoryBytes(first->content, 7, "\rthree\rfour\rfive\rsix\rseven\reight", 32), 0);
    ReflowChangedText(1);
    if (second->firstCharOffset <= 0 || second->firstCharOffset >= 38)
        GTEST_SKIP() << "no composition across the chain here";
    box = first;
    offset = second->firstCharOffset + 1;
    ASSERT_EQ(As<Lines>(866)(&box, &offset, 1, columns, lines), 0) << "no memory error";
    EXPECT_EQ(box, second);
    EXPECT_EQ(offset, second->firstCharOffset);
    box = first;
    offset = second->firstCharOffset + 1;
    ASSERT_EQ(As<Lines>(866)(&box, &offset, 0, columns, kNoHandle), 0);
    EXPECT_EQ(box, first) << "without following the chain";
    FreeHandle(lines);
}

// 932/933: a module's special character goes in with its data and comes out
// whole; the program's own kinds, other stories and bad offsets or data are
// refused with the story unchanged.
TEST_F(NumberedTextOperations, ModuleSpecialCharactersInsertedAndDeleted) {
    using Insert = decltype(InsertSpecialCharacter);
    using Delete = decltype(DeleteSpecialCharacter);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    const Handle story = box->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef", 6), 0);
    const auto length = [&] {
        std::int32_t n = 0;
        GetStorySelection(box, nullptr, nullptr, nullptr, &n);
        return n;
    };
    constexpr std::uint32_t kWord = (0x4D4F44u << 8) | 3;
    const std::uint8_t data[2] = {7, 8};
    const Handle other = AllocateHandleClear(64);
    struct {
        Handle story;
        std::int32_t offset;
        std::uint32_t word;
        std::int32_t dataLength;
        const void* data;
    } refused[] = {
        {other, 2, kWord, 2, data},          {story, -1, kWord, 2, data},
        {story, 7, kWord, 2, data},          {story, 2, kSpecialPageNumber, 0, nullptr},
        {story, 2, kWord | kSpecialContinuation, 0, nullptr}, {story, 2, kWord, 2, nullptr},
        {story, 2, kWord, -1, data},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(As<Insert>(932)(r.story, r.offset, r.word, r.dataLength, r.data, nullptr), -50);
        EXPECT_EQ(length(), 6);
    }
    ASSERT_EQ(As<Insert>(932)(story, 2, kWord, 2, data, nullptr), 0);
    EXPECT_EQ(length(), 9);
    EXPECT_EQ(GetSpecialKindAt(story, 2), kWord);
    EXPECT_EQ(As<Delete>(933)(story, 0, kWord, 0), -50) << "ordinary text";
    EXPECT_EQ(As<Delete>(933)(story, 2, kWord + 1, 0), -50) << "another word";
    EXPECT_EQ(As<Delete>(933)(other, 2, kWord, 0), -50);
    EXPECT_EQ(length(), 9);
    ASSERT_EQ(As<Delete>(933)(story, 2, kWord, 0), 0);
    EXPECT_EQ(length(), 6);
    EXPECT_EQ(GetSpecialKindAt(story, 2), 0u);
    FreeHandle(other);
}

}  // namespace

namespace {

// A method chosen while a document is open sets the document's text again
// with it at once.
TEST_F(NumberedTextOperations, AMethodChosenInADocumentRecomposesItsText) {
    using Set = decltype(SetHyphenationMethod);
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_GE(OpenDocumentWindowCount, 2);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* box =
        AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
    ASSERT_NE(box, nullptr);
    const std::string text = "Hyphenated text";
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ReflowChangedText(1);
    if (box->lineCount == 0) GTEST_SKIP() << "no composition here";
    ASSERT_EQ(box->recomposeState, 0);
    // Lines dropped without marking the box: only a new composition brings
    // them back.
    const std::int16_t lines = box->lineCount;
    box->lineCount = 0;
    RegisteredHyphenationMethod m{};
    std::memcpy(&m.methodId, "ZMd1", 4);
    m.highestVersion = 3;
    SetMethodNumber(&m, 1);
    RegisteredHyphenationMethods().push_back(m);
    // The document window's port becomes the current port.
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::WindowClass documentClass;
    documentClass.name = "MethodDocumentWindow";
    documentClass.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(documentClass);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "MethodDocumentWindow", "Doc", 0, 0, 0, 200, 200, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    GraphicsPort* const documentPort = OpenDocumentPort(CurrentDocumentSlot, window);
    ASSERT_NE(documentPort, nullptr);
    GraphicsPort other{};
    OpenGraphicsPort(&other);
    SetCurrentPort(&other);
    ASSERT_EQ(As<Set>(908)(1, 4), 1);
    if (box->recomposeState == 0) EXPECT_EQ(box->lineCount, lines) << "composed again";
    EXPECT_EQ(CurrentPort(), documentPort);
    CloseDocumentPort(CurrentDocumentSlot);
    CloseGraphicsPort(&other);
    SetCurrentPort(nullptr);
    sys::DestroyWindow(window);
    RegisteredHyphenationMethods().clear();
}

}  // namespace

#include "text/character_classes.h"

namespace {

// 1989 answers for the class bits 2 to 32 only; class 1 and anything that is
// not one bit of those is false whatever the table holds.
TEST_F(NumberedTextOperations, CharacterClassesByTheirBit) {
    auto* isClass = As<bool(std::uint8_t, std::int32_t)>(1989);
    const std::uint8_t* table = GetCharacterClassTable();
    ASSERT_NE(table, nullptr);
    int lettersSeen = 0;
    for (int c = 0; c < 256; c++) {
        for (const std::int32_t bit : {2, 4, 8, 16, 32})
            EXPECT_EQ(isClass(static_cast<std::uint32_t>(c), bit), (table[c] & bit) != 0) << c << " " << bit;
        for (const std::int32_t other : {1, 3, 6, 64, 128, 0, -4}) EXPECT_FALSE(isClass(static_cast<std::uint32_t>(c), other));
        lettersSeen += (table[c] & 4) != 0;
    }
    EXPECT_TRUE(isClass('a', 4)) << "a letter";
    EXPECT_FALSE(isClass('5', 4));
    EXPECT_GT(lettersSeen, 26);
}

}  // namespace
