// Descriptions of paragraph and character style sheets, by their differences
// from the style sheet they are based on.
#include "typography/style_descriptions.h"

#include <cstring>

#include "typography/description_text.h"
#include "typography/font_lists.h"
#include "typography_fixture.h"

namespace {

class Descriptions : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        document_ = GetDocumentRecord(slot_);
        normal_ = DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[0];
        normalChars_ = DerefHandleAs<CharStyleRecord>(document_->characterStyles)[0];
        text_ = AllocateEmptyHandle();
    }
    void TearDown() override {
        FreeHandle(text_);
        TypographyTest::TearDown();
    }
    std::string Para(const ParaStyleRecord& record, bool expand = false) {
        std::int16_t size = 0;
        DescribeParaStyle(record, true, text_, &size, document_->paragraphStyles, document_->characterStyles, expand,
                          kNoHandle, kNoHandle, document_->hjList);
        EXPECT_GE(size, DescriptionLength(text_) + 1);
        return DescriptionString(text_);
    }
    ParaStyleRecord BasedOnNormal(const char* name) {
        ParaStyleRecord record = normal_;
        std::memset(record.header.name, 0, sizeof record.header.name);
        std::strcpy(record.header.name, name);
        record.header.basedOn = 1;
        return record;
    }
    DocumentRecord* document_ = nullptr;
    ParaStyleRecord normal_{};
    CharStyleRecord normalChars_{};
    Handle text_ = kNoHandle;
};

TEST_F(Descriptions, ABasedOnStyleIsDescribedByItsDifferences) {
    ParaStyleRecord centred = BasedOnNormal("Centred");
    centred.paragraph.alignment = 1;
    EXPECT_EQ(Para(centred), "Name: Centred;   Normal + Alignment: Centered");
    EXPECT_EQ(Para(BasedOnNormal("Same")), "Name: Same;   Based On: Normal");
    // The same keep-lines settings give no item, with or without the all-lines bit.
    ParaStyleRecord keep = BasedOnNormal("Keep");
    keep.paragraph.flags |= kParaKeepAllLines;
    EXPECT_EQ(Para(keep), "Name: Keep;   Based On: Normal");
}

TEST_F(Descriptions, SevenTabsShowFiveAndAnEllipsis) {
    ParaStyleRecord tabbed = BasedOnNormal("Tabbed");
    tabbed.tabs = AllocateHandleClear(7 * 8);
    for (int i = 0; i < 7; i++) DerefHandleAs<TabStop>(tabbed.tabs)[i].position = Pt(36 * (i + 1));
    const std::string text = Para(tabbed);
    FreeHandle(tabbed.tabs);
    const std::size_t at = text.find("Tabs: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string tabs = text.substr(at);
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), ','), 5) << tabs;
    EXPECT_EQ(tabs.substr(tabs.size() - 5), ", ...") << tabs;
}

TEST_F(Descriptions, CharacterStylesListRemovedAndAddedStylesInListOrder) {
    CharStyleRecord bold = normalChars_;
    std::strcpy(bold.header.name, "Strong");
    bold.attributes.style = kStyleBold;
    const std::int32_t count = GetHandleSize(document_->characterStyles) / kCharStyleBytes;
    ASSERT_TRUE(SetTableSize(&document_->characterStyles, (count + 1) * kCharStyleBytes));
    DerefHandleAs<CharStyleRecord>(document_->characterStyles)[count] = bold;
    CharStyleRecord italic = bold;
    std::strcpy(italic.header.name, "Slanted");
    italic.header.basedOn = static_cast<std::int16_t>(count + 1);
    italic.attributes.style = kStyleItalic;
    std::int16_t size = 0;
    DescribeCharStyle(italic, true, text_, &size, document_->characterStyles, kNoHandle, kNoHandle);
    EXPECT_EQ(DescriptionString(text_), "Name: Slanted;   Strong + -Bold +Italic");
}

TEST_F(Descriptions, AMissingFontIsNamedFromTheFontList) {
    Handle names = NewFontNameList();
    FontNameEntry entry;
    entry.id = -2;
    std::strcpy(entry.familyName, "Fantasia");
    ASSERT_EQ(AppendFontEntry(names, entry), 0);
    SetFontListCount(names, 1);
    CharStyleRecord missing = normalChars_;
    missing.attributes.font = -2;
    std::int16_t size = 0;
    DescribeCharStyle(missing, false, text_, &size, document_->characterStyles, kNoHandle, names);
    const std::string text = DescriptionString(text_);
    EXPECT_EQ(text.substr(0, 12), "-2,Fantasia;") << text;
    FreeHandle(names);
}

TEST_F(Descriptions, TheCharacterStyleIsNamedOrDescribedWhole) {
    ParaStyleRecord plain = normal_;
    const std::string named = Para(plain);
    EXPECT_NE(named.find(";   Character: Normal"), std::string::npos) << named;
    const std::string expanded = Para(plain, true);
    EXPECT_NE(expanded.find(";   Character: (Name: Normal;   "), std::string::npos) << expanded;
    EXPECT_EQ(expanded.back(), ')');
}

}  // namespace
