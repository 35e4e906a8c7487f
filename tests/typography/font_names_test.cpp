// The names shown for fonts, and the fonts a document's formats use.
#include "typography/font_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/document.h"
#include "model/text_records.h"
#include "platform/font_table.h"
#include "typography/font_lists.h"

namespace {

TEST(FontNames, PlaceholderForFontsThatAreNotInstalled) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    char name[kFontDisplayNameSize];
    FontNameForId(FontNumberOfName("Liberation Serif"), name);
    EXPECT_STREQ(name, "Liberation Serif");
    std::int16_t missing = static_cast<std::int16_t>(CountFontFamilies() + 57);
    FontNameForId(missing, name);
    EXPECT_EQ(std::string(name), "{" + std::to_string(missing) + ",unknown}");
    FontNameForId(0, name);
    EXPECT_STREQ(name, "Liberation Sans") << "number 0 is the system font";
    FreeFontTable();
}

TEST(FontNames, PlaceholderCarriesTheNameTheDocumentStored) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    InitDocumentTable();
    DocumentRecord* doc = CurrentDocument;
    ASSERT_NE(doc, nullptr);
    Handle saved = doc->fontNameTables[0];
    doc->fontNameTables[0] = NewFontNameList();
    struct Stored {
        std::int16_t id;
        const char* family;
        const char* postScript;
    };
    const Stored stored[] = {{-2, "Gone Sans", "GoneSans-Regular"}, {-3, "", "OnlyPostScript"}, {-4, "", ""}};
    for (const Stored& s : stored) {
        FontNameEntry entry;
        entry.id = s.id;
        std::strcpy(entry.familyName, s.family);
        std::strcpy(entry.postScriptName, s.postScript);
        ASSERT_EQ(AppendFontEntry(doc->fontNameTables[0], entry), 0);
    }
    SetFontListCount(doc->fontNameTables[0], 3);
    const struct {
        std::int16_t id;
        const char* expected;
    } cases[] = {{-2, "{-2,Gone Sans}"}, {-3, "{-3,OnlyPostScript}"}, {-4, "{-4,unknown}"}, {-5, "{-5,unknown}"}};
    char name[kFontDisplayNameSize];
    for (const auto& c : cases) {
        FontNameForId(c.id, name);
        EXPECT_STREQ(name, c.expected) << c.id;
    }
    FreeHandle(doc->fontNameTables[0]);
    doc->fontNameTables[0] = saved;
    ShutDownDocumentTable();
    FreeFontTable();
}

TEST(FontNames, UsedFontsInNameOrder) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    InitDocumentTable();
    DocumentRecord* doc = CurrentDocument;
    ASSERT_NE(doc, nullptr);
    Handle saved = doc->charFormatPool;
    CharFormatRecord records[4] = {};
    std::int16_t serif = FontNumberOfName("Liberation Serif"), mono = FontNumberOfName("Liberation Mono");
    records[0].useCount = 2;
    records[0].attributes.font = serif;
    records[1].useCount = 0;  // a free slot
    records[1].attributes.font = FontNumberOfName("Liberation Sans");
    records[2].useCount = 1;
    records[2].attributes.font = mono;
    records[3].useCount = 1;
    records[3].attributes.font = kNoFontId;  // a format without a font
    CopyBytesToNewHandle(records, &doc->charFormatPool, sizeof records);
    Handle list = kNoHandle;
    std::int32_t count = 0;
    std::int16_t changed = -1;
    EXPECT_TRUE(CollectUsedFonts(&list, &count, serif, &changed));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(list)[0], mono) << "Liberation Mono sorts first";
    EXPECT_EQ(DerefHandleAs<std::int16_t>(list)[1], serif);
    EXPECT_FALSE(CollectUsedFonts(&list, &count, FontNumberOfName("Liberation Sans"), &changed));
    EXPECT_EQ(changed, 0) << "same names as before";
    FreeHandle(list);
    FreeHandle(doc->charFormatPool);
    doc->charFormatPool = saved;
    ShutDownDocumentTable();
    FreeFontTable();
}

}  // namespace
