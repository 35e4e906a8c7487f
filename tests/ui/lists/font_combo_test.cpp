// Combo boxes of font names: filled from the font table, completing what is typed.
#include <strings.h>

#include <string>

#include "platform/font_table.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/plain_dialogs.h"

namespace {

class FontComboTest : public ListsFrameworkTest {};

TEST_F(FontComboTest, FontNamesInNumberOrderAndTypedTextCompleted) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    Lists().templateId = 9104;
    const sys::WindowHandle dialog = GetFrameworkSystemWindow(Open());
    const sys::WindowHandle combo = sys::GetDialogItem(dialog, 53);
    ASSERT_NE(combo, 0u);
    FillFontComboBox(combo, 180, kFillFonts);
    const std::int16_t fonts = CountFontFamilies();
    ASSERT_GT(fonts, 1);
    EXPECT_EQ(sys::SendWindowMessage(combo, sys::kComboGetCount, 0, 0), fonts);
    for (std::int16_t number : {std::int16_t{1}, fonts}) {
        char name[kFontFamilyNameSize] = {}, row[256] = {};
        GetFontNameByNumber(number, name);
        sys::SendWindowMessage(combo, sys::kComboGetListText, number - 1, reinterpret_cast<sys::LParam>(row));
        EXPECT_STREQ(row, name);
        EXPECT_EQ(sys::SendWindowMessage(combo, sys::kComboGetItemData, number - 1, 0),
                  GetFontTechnology(static_cast<std::uint16_t>(number | 0x8000)));
    }
    EXPECT_EQ(sys::SendWindowMessage(combo, sys::kComboGetDroppedWidth, 0, 0), 180);

    // "libera" completes to the first Liberation family, the added part selected.
    std::string expected;
    for (std::int16_t number = 1; number <= fonts && expected.empty(); ++number) {
        char name[kFontFamilyNameSize] = {};
        GetFontNameByNumber(number, name);
        if (strncasecmp(name, "libera", 6) == 0) expected = name;
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(CompleteComboText(dialog, 53, "libera", 1));
    EXPECT_EQ(sys::GetWindowText(combo), expected);
    const sys::LResult selection = sys::SendWindowMessage(combo, sys::kComboGetEditSel, 0, 0);
    EXPECT_EQ(sys::LowWord(static_cast<std::uint64_t>(selection)), 6);
    EXPECT_EQ(sys::HighWord(static_cast<std::uint64_t>(selection)), expected.size());
    EXPECT_FALSE(CompleteComboText(dialog, 53, "no such family at all", 1));
    FreeFontTable();
}

TEST_F(FontComboTest, SizeListsTakeTheStandardSizes) {
    Lists().templateId = 9104;
    const sys::WindowHandle combo = sys::GetDialogItem(GetFrameworkSystemWindow(Open()), 53);
    ASSERT_NE(combo, 0u);
    FillFontComboBox(combo, 0, kFillSizes);
    const char* texts[] = {"7", "9", "10", "12", "14", "18", "24", "36", "48", "60", "72"};
    ASSERT_EQ(sys::SendWindowMessage(combo, sys::kComboGetCount, 0, 0), 11);
    for (int row = 0; row < 11; ++row) {
        char text[16] = {};
        sys::SendWindowMessage(combo, sys::kComboGetListText, row, reinterpret_cast<sys::LParam>(text));
        EXPECT_STREQ(text, texts[row]);
        EXPECT_EQ(sys::SendWindowMessage(combo, sys::kComboGetItemData, row, 0), std::stoi(texts[row]));
    }
}

}  // namespace
