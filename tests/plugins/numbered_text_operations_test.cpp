// Font look-ups and the fonts a document uses, through the addresses their
// numbers resolve to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/program_host_functions.h"
#include "text/reflow.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"

namespace {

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

}  // namespace
