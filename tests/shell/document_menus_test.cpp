// The document-dependent menus (rebuilt only for a new document, never kept
// for the defaults; None only for a solid line; style sheets sorted by name
// with ids in list order), the shortcut and leading texts, the names of a
// name list and the Page > Display entries' masters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "files/text/rtf_reader.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/group.h"
#include "model/master_pages.h"
#include "model/text_records.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "shell/document_menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "ui/menu_handle_table.h"

namespace {

class DocumentMenusTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ResetDocumentMenus();
        for (int slot : {kMenuSlotLineStyleList, kMenuSlotColor}) SetMenuSlot(sys::NewPopupMenu(), -1, slot);
        slot_ = NewDocument(false);
        ASSERT_GE(slot_, 0);
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        for (int slot : {kMenuSlotLineStyleList, kMenuSlotColor, kMenuSlotCharacterStyleSheet}) {
            sys::DestroyMenu(GetMenuSlot(slot));
            SetMenuSlot(0, -1, slot);
        }
        ResetDocumentMenus();
        ModelTest::TearDown();
    }
    std::int16_t slot_ = -1;
};

TEST_F(DocumentMenusTest, MenusAreRebuiltOnlyForAnotherDocumentAndTheDefaultsAreNeverKept) {
    CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
    EXPECT_TRUE(RebuildLineStyleMenu(slot_));
    const int entries = sys::GetMenuItemCount(GetMenuSlot(kMenuSlotLineStyleList));
    EXPECT_GT(entries, 0);
    EXPECT_EQ(sys::GetMenuItemId(GetMenuSlot(kMenuSlotLineStyleList), 0), kCommandFirstLineStyle);
    EXPECT_FALSE(RebuildLineStyleMenu(slot_));
    EXPECT_TRUE(RebuildLineStyleMenu(kDefaultsSlot));
    EXPECT_TRUE(RebuildLineStyleMenu(kDefaultsSlot));
    EXPECT_TRUE(RebuildLineStyleMenu(slot_));
    EXPECT_TRUE(RebuildLineStyleMenu(-1));
    EXPECT_EQ(sys::GetMenuItemCount(GetMenuSlot(kMenuSlotLineStyleList)), 0);

    EXPECT_TRUE(RebuildColorMenu(slot_));
    EXPECT_FALSE(RebuildColorMenu(slot_));
    EXPECT_GT(ColorMenuEntryCount(), 0);
    EXPECT_EQ(sys::GetMenuItemCount(GetMenuSlot(kMenuSlotColor)), ColorMenuEntryCount());
}

// An RTF colour table can add colours to the document: the menu built for
// it is built again when it next opens.
TEST_F(DocumentMenusTest, AnRtfColourTableHasTheColourMenuBuiltAgain) {
    ASSERT_TRUE(RebuildColorMenu(slot_));
    ASSERT_FALSE(RebuildColorMenu(slot_));
    const std::int32_t colours = ColorMenuEntryCount();
    Handle story = NewStory(slot_);
    ASSERT_NE(story, kNoHandle);
    const std::string rtf = "{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}\\cf1 x}";
    Handle block = AllocateHandle(static_cast<std::int32_t>(rtf.size()));
    std::memcpy(DerefHandle(block), rtf.data(), rtf.size());
    EXPECT_EQ(RtfImportFromMemory(block, story, 0, 0), 0);
    FreeHandle(block);
    DisposeStory(story);
    EXPECT_TRUE(RebuildColorMenu(slot_));
    EXPECT_EQ(ColorMenuEntryCount(), colours + 1);
}

// Style sheets an RTF import adds are in the style sheet menu as soon as
// the import ends, though the menu was built for the document before.
TEST_F(DocumentMenusTest, StyleSheetsAnRtfImportAddsAreInTheMenuAtOnce) {
    SetMenuSlot(sys::NewPopupMenu(), -1, kMenuSlotParagraphStyleSheet);
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotParagraphStyleSheet);
    sys::AppendMenuItem(menu, 0, kCommandFirstParagraphStyleSheet, "No Style");
    ASSERT_TRUE(RebuildStyleSheetMenus(slot_));
    const int entries = sys::GetMenuItemCount(menu);
    Handle story = NewStory(slot_);
    ASSERT_NE(story, kNoHandle);
    const std::string rtf = "{\\rtf1{\\stylesheet{\\s1\\qc Imported Head;}}\\pard\\s1 x}";
    Handle block = AllocateHandle(static_cast<std::int32_t>(rtf.size()));
    std::memcpy(DerefHandle(block), rtf.data(), rtf.size());
    EXPECT_EQ(RtfImportFromMemory(block, story, 0, 1), 0);
    FreeHandle(block);
    DisposeStory(story);
    EXPECT_EQ(sys::GetMenuItemCount(menu), entries + 1);
    EXPECT_FALSE(RebuildStyleSheetMenus(slot_)) << "built for the document again";
    sys::DestroyMenu(menu);
    SetMenuSlot(0, -1, kMenuSlotParagraphStyleSheet);
}

TEST_F(DocumentMenusTest, OnlyASolidLineIsOfferedNone) {
    ItemRecord* line = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(200)});
    line->shape = kShapeLine;
    line->frameStyle = 3;  // dashed
    SetCurrentItem(line);
    ASSERT_TRUE(RebuildColorMenu(slot_));
    EXPECT_NE(ColorMenuIdAt(0), kColorNoneId);
    const std::int32_t colours = ColorMenuEntryCount();
    line->frameStyle = 0;  // solid: the same document, built again with None first
    EXPECT_TRUE(RebuildColorMenu(slot_));
    EXPECT_EQ(ColorMenuIdAt(0), kColorNoneId);
    EXPECT_EQ(ColorMenuEntryCount(), colours + 1);
    EXPECT_EQ(sys::GetMenuItemId(GetMenuSlot(kMenuSlotColor), 1), kCommandFirstColor + 1);
    EXPECT_FALSE(RebuildColorMenu(slot_));
    // A box never has None.
    line->shape = kShapeRectangle;
    EXPECT_TRUE(RebuildColorMenu(slot_));
    EXPECT_NE(ColorMenuIdAt(0), kColorNoneId);
}

// A character style sheet list of the names, shortcuts given by key and modifiers.
Handle CharacterStyles(std::vector<std::pair<const char*, std::uint16_t>> sheets) {
    Handle list = AllocateHandleClear(static_cast<std::int32_t>(sheets.size()) * kCharStyleBytes);
    for (std::size_t i = 0; i < sheets.size(); i++) {
        auto* header = reinterpret_cast<StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(list) + i * kCharStyleBytes);
        std::strcpy(header->name, sheets[i].first);
        header->keyCode = sheets[i].second;
        header->keyModifiers = sheets[i].second ? 0x04 : 0x80;
        header->flags = kSheetIsCharacter;
    }
    return list;
}

TEST_F(DocumentMenusTest, StyleSheetsAreSortedByNameWhileTheirIdsFollowTheList) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    SetMenuSlot(menu, -1, kMenuSlotCharacterStyleSheet);
    sys::AppendMenuItem(menu, sys::kMenuString, kCommandFirstCharacterStyleSheet, "No Style");
    Handle list = CharacterStyles({{"beta", 0}, {"Alpha", 0x71}, {"alpha", 0}, {"Gamma", 0}});
    EXPECT_EQ(AddStyleSheetMenuEntries(menu, list), 4);
    ASSERT_EQ(sys::GetMenuItemCount(menu), 5);
    const std::uint32_t ids[] = {4900, 4902, 4903, 4901, 4904};
    for (int i = 0; i < 5; i++) EXPECT_EQ(sys::GetMenuItemId(menu, i), static_cast<std::int32_t>(ids[i])) << i;
    bool found = false;
    EXPECT_EQ(sys::GetMenuString(menu, 1, sys::kMenuByPosition, &found), "Alpha\bShift+F2");
    EXPECT_EQ(StyleSheetAtMenuPosition(false, 1), 2);
    EXPECT_EQ(StyleSheetAtMenuPosition(false, 3), 1);
    FreeHandle(list);

    // The story's character style sheet is checked, by its number.
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(100), Pt(100)});
    DerefStory(GetBoxStory(box))->insertionCharStyle = 3;
    CheckStyleSheetMenuItems(GetBoxStory(box));
    for (int i = 0; i < 5; i++) {
        const bool checked = (sys::GetMenuState(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition) & sys::kMenuChecked) != 0;
        EXPECT_EQ(checked, i == 2) << i;  // "alpha", the third of the list
    }

    // An empty list adds nothing (it has no first record to tell its kind).
    Handle empty = AllocateHandleClear(0);
    EXPECT_EQ(AddStyleSheetMenuEntries(menu, empty), 0);
    EXPECT_EQ(sys::GetMenuItemCount(menu), 5);
    FreeHandle(empty);
}

TEST_F(DocumentMenusTest, TypeStylesOfTheSelection) {
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(200), Pt(200)});
    ASSERT_NE(box, nullptr);
    const Handle story = GetBoxStory(box);
    ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef", 6), 0);
    const auto format = [&](std::uint16_t style, std::uint32_t special) {
        CharFormatRecord record{};
        record.attributes = DerefStory(story)->insertionChar;
        record.attributes.style = style;
        record.attributes.specialKind = special;
        return FindOrAddCharFormat(record, nullptr);
    };
    ASSERT_EQ(SetCharRunFormat(story, 0, 2, format(0x0081, 0)), 0);  // bold (0x80 means nothing here)
    ASSERT_EQ(SetCharRunFormat(story, 2, 4, format(0, 0)), 0);
    ASSERT_EQ(SetCharRunFormat(story, 4, 6, format(0, kSpecialAnchor)), 0);
    SetCurrentItem(box);
    const auto select = [&](std::int32_t from, std::int32_t to) {
        DerefStory(story)->selectionStart = from;
        DerefStory(story)->selectionEnd = to;
    };
    struct Case {
        std::int32_t from, to;
        std::uint16_t common, mixed;
        bool plain;
    };
    const Case cases[] = {
        {0, 2, 0x0001, 0, false},
        {0, 4, 0, 0x0001, true},
        {1, 6, 0, 0x0001, true},
        {4, 6, 0, 0, true},  // an anchored item is no special run
    };
    for (const Case& c : cases) {
        select(c.from, c.to);
        const SelectionTypeStyles styles = GetSelectionTypeStyles(0, 0);
        EXPECT_EQ(styles.common, c.common) << c.from << "-" << c.to;
        EXPECT_EQ(styles.mixed, c.mixed) << c.from << "-" << c.to;
        EXPECT_EQ(styles.hasPlain, c.plain) << c.from << "-" << c.to;
    }
    // A caret takes the given bits.
    select(3, 3);
    const SelectionTypeStyles caret = GetSelectionTypeStyles(0, 0x0083);
    EXPECT_EQ(caret.common, 0x0003);
    EXPECT_EQ(caret.mixed, 0);
    EXPECT_FALSE(caret.hasPlain);
    EXPECT_TRUE(GetSelectionTypeStyles(0, 0x0080).hasPlain);
}

TEST_F(DocumentMenusTest, ShortcutTextsFollowTheKeyLimits) {
    struct Case {
        std::uint16_t key, modifiers;
        const char* text;  // null: none
    };
    const Case cases[] = {
        {0x61, 0x08, "Ctrl+KP 1"},     {0x74, 0x0C, "Ctrl+Shift+F5"}, {0x79, 0x04, nullptr},  // F10
        {0x70, 0x04, "Shift+F1"},      {0x70, 0x0C, nullptr},         {0x73, 0x04, "Shift+F4"},
        {0x73, 0x24, nullptr},         {0x75, 0x08, nullptr},         {0x74, 0x80, nullptr},
        {0x41, 0x08, nullptr},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(FormatShortcutText(c.key, c.modifiers, &text), c.text != nullptr) << c.key;
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.key;
        }
    }
}

TEST_F(DocumentMenusTest, LeadingTexts) {
    SetMeasurementSettingsReader([] {
        MeasurementSettings s{};
        s.horizontalUnit = s.verticalUnit = kUnitPoints;
        s.pointsPerInchRatio = s.cicerosRatio = s.agateRatio = 0x10000;
        for (std::int16_t& unit : s.fieldUnits) unit = kUnitPoints;
        return s;
    });
    EXPECT_EQ(FormatLeadingText(0, 0), "auto");
    EXPECT_EQ(FormatLeadingText(Pt(2), 1), "+2 pt");
    EXPECT_EQ(FormatLeadingText(Pt(-2), 1), "-2 pt");
    EXPECT_EQ(FormatLeadingText(Pt(14), 0), "14 pt");
    EXPECT_EQ(FormatLeadingText(static_cast<Fixed>(0x80000000), 0), "");
    EXPECT_EQ(FormatLeadingText(Pt(2), -1), "");
    SetMeasurementSettingsReader(nullptr);
}

TEST_F(DocumentMenusTest, ListedNamesAndTabsAreCutSafely) {
    const char bytes[] = "\x02\0\0\0first\0second";  // the last name runs to the end of the handle
    Handle list = AllocateHandleClear(sizeof(bytes) - 1);
    std::memcpy(DerefHandle(list), bytes, sizeof(bytes) - 1);
    EXPECT_STREQ(CopyListedName(list, 1), "first");
    EXPECT_STREQ(CopyListedName(list, 2), "second");
    EXPECT_STREQ(CopyListedName(list, 3), "");
    EXPECT_STREQ(CopyListedName(list, 40), "");
    EXPECT_STREQ(CopyListedName(list, 0), "");
    FreeHandle(list);

    char text[] = "Name\bCtrl+F5";
    EXPECT_STREQ(SplitAtTabOrBackspace(text), "Ctrl+F5");
    EXPECT_STREQ(text, "Name");
    char plain[] = "Name";
    EXPECT_EQ(SplitAtTabOrBackspace(plain), nullptr);
}

TEST_F(DocumentMenusTest, DisplayEntriesNameTheirMasters) {
    EXPECT_EQ(MasterIndexOfDisplayEntry(11200), 0);
    const std::uint16_t first = FindMasterByOrdinal(1);
    ASSERT_NE(first, 0);
    EXPECT_EQ(MasterIndexOfDisplayEntry(11201), first);
    EXPECT_EQ(MasterIndexOfDisplayEntry(11202), 0);  // no second user master
    EXPECT_EQ(MasterIndexOfDisplayEntry(42), 0);
}

}  // namespace
