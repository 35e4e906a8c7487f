// The merge rules between text and style sheets, and style sheets applied to
// the selection of the current text box.
#include "typography/apply_style_sheet.h"

#include <cstring>

#include "text/text_attributes.h"
#include "typography/style_tables.h"
#include "typography_fixture.h"

namespace {

CharStyleRecord CharStyle(const char* name, std::uint16_t style, Fixed size = Pt(12)) {
    CharStyleRecord record{};
    std::strcpy(record.header.name, name);
    record.header.flags = kSheetIsCharacter;
    record.attributes.font = 1;
    record.attributes.style = style;
    record.attributes.size = size;
    record.attributes.scale = kFixedOne;
    record.attributes.color = 1;
    record.attributes.shade = kFixedOne;
    return record;
}

TEST(MergeRules, CharacterFieldsEqualToTheOldStyleFollowTheNewOne) {
    struct {
        const char* what;
        std::uint16_t oldStyle, textStyle, newStyle, expected;
    } styles[] = {
        {"local bold kept", 0, kStyleBold, kStyleItalic, kStyleBold | kStyleItalic},
        {"word underline over underline", 0, kStyleWordUnderline, kStyleUnderline, kStyleWordUnderline},
        {"small caps over all caps", 0, kStyleSmallCaps, kStyleAllCaps | kStyleBold, kStyleSmallCaps | kStyleBold},
        {"removed bold stays removed", kStyleBold, 0, kStyleBold, 0},
        {"styled bits follow", kStyleItalic, kStyleItalic, kStyleBold, kStyleBold},
    };
    for (const auto& c : styles) {
        const CharStyleRecord oldStyle = CharStyle("Old", c.oldStyle), newStyle = CharStyle("New", c.newStyle);
        CharAttributeSet text = oldStyle.attributes;
        text.style = c.textStyle;
        MergeCharStyleIntoAttrs(&oldStyle, newStyle, &text, true);
        EXPECT_EQ(text.style, c.expected) << c.what;
    }
    // Size follows only with a full merge; the colour too; a local shade stays.
    CharStyleRecord oldStyle = CharStyle("Old", 0, Pt(12)), newStyle = CharStyle("New", 0, Pt(18));
    newStyle.attributes.color = 4;
    newStyle.attributes.shade = Pt(0.5);
    CharAttributeSet text = oldStyle.attributes;
    text.shade = Pt(0.2);
    CharAttributeSet partial = text;
    MergeCharStyleIntoAttrs(&oldStyle, newStyle, &text, true);
    EXPECT_EQ(text.size, Pt(18));
    EXPECT_EQ(text.color, 4);
    EXPECT_EQ(text.shade, Pt(0.2));
    MergeCharStyleIntoAttrs(&oldStyle, newStyle, &partial, false);
    EXPECT_EQ(partial.size, Pt(12));
    EXPECT_EQ(partial.color, 1);
    // No old record with a full merge: all of the new attributes.
    CharAttributeSet fresh{};
    MergeCharStyleIntoAttrs(nullptr, newStyle, &fresh, true);
    EXPECT_EQ(std::memcmp(&fresh, &newStyle.attributes, sizeof fresh), 0);
}

TEST(MergeRules, ParagraphIndentsLeadingAndTabs) {
    ParaStyleRecord oldStyle{}, newStyle{};
    oldStyle.paragraph.leftIndent = Pt(0);
    oldStyle.paragraph.rightIndent = Pt(0);
    newStyle.paragraph.leftIndent = Pt(18);
    newStyle.paragraph.rightIndent = Pt(9);
    newStyle.paragraph.alignment = 1;
    newStyle.paragraph.leading = Pt(14);
    newStyle.paragraph.flags = kParaIncrementalLeading | kParaKeepWithNext;
    ParaAttributeSet text = oldStyle.paragraph;
    text.leftIndent = Pt(36);  // set locally
    text.leading = Pt(20);     // local leading keeps the incremental bit too
    Handle newTabs = AllocateHandleClear(8);
    newStyle.tabs = newTabs;
    Handle tabs = kNoHandle;
    MergeParaStyleIntoAttrs(&oldStyle, newStyle, &text, &tabs, true);
    EXPECT_EQ(text.leftIndent, Pt(36));
    EXPECT_EQ(text.rightIndent, Pt(9));
    EXPECT_EQ(text.alignment, 1);
    EXPECT_EQ(text.leading, Pt(20));
    EXPECT_EQ(text.flags, kParaKeepWithNext);
    EXPECT_EQ(tabs, newTabs);  // no tabs in the text nor in the old style
    // Tabs of the text that differ from the old style's are its own.
    Handle ownTabs = AllocateHandleClear(16);
    tabs = ownTabs;
    MergeParaStyleIntoAttrs(&oldStyle, newStyle, &text, &tabs, true);
    EXPECT_EQ(tabs, ownTabs);
    FreeHandle(ownTabs);
    FreeHandle(newTabs);
}

class ApplyStyles : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        document_ = GetDocumentRecord(slot_);
        ASSERT_GE(GetHandleSize(document_->paragraphStyles), kParaStyleBytes);
        ASSERT_GE(GetHandleSize(document_->characterStyles), kCharStyleBytes);
        box_ = AddTextBox(slot_);
        box_->content = NewStory(slot_);
        story_ = box_->content;
        CurrentTextBox = box_;
    }
    // Appends a copy of the first record under another name; its number.
    std::uint16_t AddPara(const char* name, void (*change)(ParaStyleRecord&)) {
        const std::int32_t count = GetHandleSize(document_->paragraphStyles) / kParaStyleBytes;
        ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[0];
        std::strcpy(record.header.name, name);
        record.header.flags = 0;
        record.tabs = kNoHandle;
        change(record);
        EXPECT_TRUE(SetTableSize(&document_->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    }
    std::uint16_t AddChar(const CharStyleRecord& record) {
        const std::int32_t count = GetHandleSize(document_->characterStyles) / kCharStyleBytes;
        EXPECT_TRUE(SetTableSize(&document_->characterStyles, (count + 1) * kCharStyleBytes));
        DerefHandleAs<CharStyleRecord>(document_->characterStyles)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    }
    std::int32_t ParaValue(std::int32_t at, std::int16_t attribute) {
        SetStorySelection(story_, at, at);
        return GetParaAttribute(story_, attribute, nullptr);
    }
    DocumentRecord* document_ = nullptr;
    TextBoxRecord* box_ = nullptr;
    Handle story_ = kNoHandle;
};

TEST_F(ApplyStyles, ASelectionEndingAtAParagraphStartLeavesThatParagraph) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "One\rTwo\rThree", 13), 0);
    const std::uint16_t centred = AddPara("Centred", [](ParaStyleRecord& r) { r.paragraph.alignment = 1; });
    SetStorySelection(story_, 0, 4);  // ends at the start of "Two"
    EXPECT_TRUE(ApplyParaStyleSheet(centred, false, true));
    // The selection is given back.
    EXPECT_EQ(DerefStory(story_)->selectionStart, 0);
    EXPECT_EQ(DerefStory(story_)->selectionEnd, 4);
    EXPECT_EQ(ParaValue(0, 55), centred);
    EXPECT_EQ(ParaValue(0, 18), 1);
    EXPECT_EQ(ParaValue(5, 55), 1);
    EXPECT_EQ(ParaValue(5, 18), 0);
    // No Style keeps the attributes under no style sheet.
    SetStorySelection(story_, 1, 2);
    ApplyParaStyleSheet(kNoStyleSheet, false, true);
    EXPECT_EQ(static_cast<std::uint16_t>(ParaValue(0, 55)), kNoStyleSheet);
    EXPECT_EQ(ParaValue(0, 18), 1);
    ExpectSound(story_);
}

TEST_F(ApplyStyles, LocalIndentsStayAndIndentsOfTheOldStyleFollow) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "One\rTwo", 7), 0);
    const std::uint16_t indented = AddPara("Indented", [](ParaStyleRecord& r) {
        r.paragraph.leftIndent = Pt(24);
        r.paragraph.rightIndent = Pt(12);
    });
    SetStorySelection(story_, 0, 0);
    SetParaAttribute(story_, 26, Pt(6), nullptr);  // a local left indent in "One"
    SetStorySelection(story_, 0, 7);
    ApplyParaStyleSheet(indented, false, true);
    EXPECT_EQ(ParaValue(0, 26), Pt(6));
    EXPECT_EQ(ParaValue(0, 28), Pt(12));
    EXPECT_EQ(ParaValue(5, 26), Pt(24));
    ExpectSound(story_);
}

TEST_F(ApplyStyles, CharacterStyleKeepsLocalStylesAndNoneRemovesBothSheets) {
    ASSERT_EQ(InsertStoryBytes(story_, 0, "Words here", 10), 0);
    SetStorySelection(story_, 0, 5);
    CharFormatRecord local{};
    GetCharAttribute(story_, 0, &local.attributes, false);
    local.styleSheet = 1;
    local.attributes.style = kStyleWordUnderline | kStyleBold;
    ApplyCharFormatToSelection(story_, 0, 0, &local);
    const std::uint16_t underline = AddChar(CharStyle("Underlined", kStyleUnderline));
    SetStorySelection(story_, 0, 10);
    ApplyParaStyleSheet(underline, false, false);
    SetStorySelection(story_, 1, 2);
    EXPECT_EQ(GetCharAttribute(story_, 2, nullptr, false), kStyleWordUnderline | kStyleBold);
    EXPECT_EQ(GetCharAttribute(story_, 20, nullptr, false), underline);
    SetStorySelection(story_, 7, 8);
    EXPECT_EQ(GetCharAttribute(story_, 2, nullptr, false), kStyleUnderline);
    // None on the paragraphs takes away the paragraph and character style sheets.
    SetStorySelection(story_, 2, 3);
    ApplyParaStyleSheet(0, false, true);
    EXPECT_EQ(ParaValue(0, 55), 0);
    SetStorySelection(story_, 7, 8);
    EXPECT_EQ(GetCharAttribute(story_, 20, nullptr, false), 0);
    EXPECT_EQ(DerefStory(story_)->insertionCharStyle, 0);
    ExpectSound(story_);
}

TEST_F(ApplyStyles, AnEmptyStoryFollowsItsInsertionAttributes) {
    DerefStory(story_)->insertionChar.size = Pt(30);
    SyncEmptyStoryRuns(static_cast<ItemRecord*>(SpreadAt(box_->spread)));
    CharFormatRecord first;
    ASSERT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(story_)[0].format, &first));
    EXPECT_EQ(first.attributes.size, Pt(30));
    ExpectSound(story_);
}

}  // namespace
