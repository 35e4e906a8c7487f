// Fonts of the font table checked for the ANSI character set.
#include <gtest/gtest.h>

#include "platform/font_table.h"
#include "system/font/font.h"
#include "ui/font_checks.h"

namespace {

TEST(FontChecks, TextFontsAreAnsiAndSymbolFontsAreNot) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    bool trueType = false;
    const std::int16_t sans = FontNumberOfName("Liberation Sans");
    ASSERT_GT(sans, 0);
    EXPECT_TRUE(IsAnsiTextFont(sans, 0, &trueType));
    EXPECT_TRUE(trueType);
    EXPECT_TRUE(IsAnsiTextFont(sans, 3, &trueType));  // bold italic
    // A symbol font of the installed families, when there is one.
    for (const sys::FontFamilyEntry& family : sys::ListFontFamilies()) {
        if (!family.symbol) continue;
        const std::int16_t number = AddFontFamilyByName(family.name.c_str());
        if (number <= 0) continue;
        EXPECT_FALSE(IsAnsiTextFont(number, 0, &trueType)) << family.name;
        break;
    }
    EXPECT_FALSE(IsAnsiTextFont(CountFontFamilies() + 5, 0, &trueType));
    EXPECT_FALSE(trueType);
    FreeFontTable();
}

}  // namespace
