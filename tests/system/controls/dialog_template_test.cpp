// Dialog templates as the resource compiler writes them, read back through
// the module reader; damaged templates are refused.
#include <gtest/gtest.h>

#include "system/controls/dialog_template.h"
#include "system/module/module.h"

namespace {

std::vector<uint8_t> LoadDialog(uint16_t id) {
    sys::ModuleResourceTable table;
    EXPECT_EQ(sys::ReadModuleResources(CONTROLS_FIXTURE, table), sys::ModuleError::kNone);
    const sys::ModuleResourceEntry* e =
        sys::FindModuleResource(table, sys::ResourceKey::Id(sys::kResourceTypeDialog), sys::ResourceKey::Id(id));
    std::vector<uint8_t> data;
    if (e) {
        EXPECT_TRUE(sys::LoadModuleResource(table, *e, data));
    }
    return data;
}

TEST(DialogTemplate, ReadsHeaderFontAndItems) {
    std::vector<uint8_t> data = LoadDialog(100);
    sys::DialogTemplate d;
    ASSERT_EQ(sys::ParseDialogTemplate(data.data(), data.size(), d), sys::DialogTemplateError::kNone);
    EXPECT_EQ(d.title, "Sample Controls");
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.weight, 400);
    EXPECT_EQ(d.faceName, "DejaVu Sans");
    EXPECT_EQ(d.cx, 280);
    EXPECT_EQ(d.cy, 196);
    ASSERT_EQ(d.items.size(), 18u);
    EXPECT_EQ(d.items[1].id, 10u);
    EXPECT_EQ(d.items[1].ClassName(), "Edit");
    EXPECT_EQ(d.items[0].text.name, "&Name:");
    EXPECT_EQ(d.items[12].ClassName(), "UpDown");
    EXPECT_EQ(d.items[16].text.name, "OK");
    EXPECT_EQ(d.items[16].style & 0xF, 1u);
}

TEST(DialogTemplate, ReadsNamesOrdinalsAndCreationData) {
    std::vector<uint8_t> data = LoadDialog(102);
    sys::DialogTemplate d;
    ASSERT_EQ(sys::ParseDialogTemplate(data.data(), data.size(), d), sys::DialogTemplateError::kNone);
    EXPECT_EQ(d.title, "Caf\xE9") << "window texts are in the program's code page";
    EXPECT_EQ(d.menu.name, "MAIN");
    EXPECT_EQ(d.windowClass.name, "MyDialogClass");
    EXPECT_EQ(d.helpId, 77u);
    EXPECT_EQ(d.exStyle, 0x10u);
    EXPECT_EQ(d.x, -4);
    // Style 0x08 alone also carries a font block (zeros here).
    EXPECT_TRUE(d.hasFont);
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].id, 0x12345u);
    EXPECT_EQ(d.items[0].windowClass.name, "SomeClass");
    EXPECT_EQ(d.items[0].helpId, 9u);
    EXPECT_EQ(d.items[0].exStyle, 0x200u);
    EXPECT_EQ(d.items[0].creationData, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(d.items[1].text.IsOrdinal());
    EXPECT_EQ(d.items[1].text.ordinal, 7);
    EXPECT_EQ(d.items[1].id, 0xFFFFu);
}

TEST(DialogTemplate, WritesWhatItReads) {
    for (uint16_t id : {100, 101, 102}) {
        std::vector<uint8_t> data = LoadDialog(id);
        sys::DialogTemplate d;
        ASSERT_EQ(sys::ParseDialogTemplate(data.data(), data.size(), d), sys::DialogTemplateError::kNone);
        std::vector<uint8_t> again = sys::WriteDialogTemplate(d);
        // The compiler pads the end to four bytes; the writer does not.
        ASSERT_LE(again.size(), data.size());
        auto mismatch = std::mismatch(again.begin(), again.end(), data.begin());
        EXPECT_EQ(mismatch.first, again.end()) << id << " differs at " << (mismatch.first - again.begin());
    }
}

TEST(DialogTemplate, RefusesDamagedTemplates) {
    std::vector<uint8_t> good = LoadDialog(100);
    sys::DialogTemplate d;
    // Every truncation is refused cleanly (the last item may lose only its padding).
    for (size_t n = 0; n + 4 < good.size(); ++n) {
        sys::DialogTemplateError e = sys::ParseDialogTemplate(good.data(), n, d);
        ASSERT_NE(e, sys::DialogTemplateError::kNone) << n;
        EXPECT_TRUE(d.items.empty());
    }
    std::vector<uint8_t> bad = good;
    bad[0] = 0;  // the classic layout is not read
    EXPECT_EQ(sys::ParseDialogTemplate(bad.data(), bad.size(), d), sys::DialogTemplateError::kNotExtended);
    bad = good;
    bad[16] = 0xFF;  // item count 0xFFxx
    bad[17] = 0xFF;
    EXPECT_EQ(sys::ParseDialogTemplate(bad.data(), bad.size(), d), sys::DialogTemplateError::kTooManyItems);
    EXPECT_NE(sys::ParseDialogTemplate(nullptr, 100, d), sys::DialogTemplateError::kNone);
}

TEST(DialogTemplate, Utf16Conversion) {
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"abc", "abc"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sys::Utf16ToUtf8(c.in), c.out);
        if (c.in.size() != 1 || c.in[0] != 0xD800) {
            EXPECT_EQ(sys::Utf8ToUtf16(c.out), c.in);
        }
    }
    EXPECT_EQ(sys::Utf8ToUtf16("\xFF" "a"), u"\uFFFDa");
}

}  // namespace

namespace {

// The program's texts reach controls in its code page and come back from
// them unchanged: a degree sign, curly quotes, the euro, and the bytes the
// code page leaves undefined; a character it lacks comes back as "?".
TEST(WindowTexts, RoundTripInTheProgramsCodePage) {
    const std::string text = "45\xB0 \x93quoted\x94 \x80 \x81\x8D\x8F\x90\x9D caf\xE9";
    EXPECT_EQ(sys::Utf16ToText(sys::TextToUtf16(text)), text);
    EXPECT_EQ(sys::TextToUtf16("\xB0\x80"), u"\u00B0\u20AC");
    EXPECT_EQ(sys::Utf16ToText(u"\u4E00a"), "?a");
}

}  // namespace
