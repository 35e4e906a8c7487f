// Menu adjustment on a menu bar built here (File to Help, the three Style
// menus and the sub-menus the rules address), with the program's texts:
// the rules for New and Open, the Edit entries without a document, the Undo
// and Redo texts, Kern/Track, the Shade check, the Style menu that fits the
// current item (a module's through callback 161), callback 8 and the redraw
// of the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "plugins/module_table.h"
#include "shell/menu_adjustment.h"
#include "shell/message_loop.h"
#include "system/menu/accelerator.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/undo_record.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"

namespace {

// A pop-up whose entries at positions 1..count carry base + position.
sys::MenuHandle Numbered(std::uint32_t base, int count) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    for (int i = 1; i <= count; i++) sys::AppendMenuItem(menu, sys::kMenuString, base + i, "entry");
    return menu;
}

// A pop-up entry replaced at the 1-based position.
void PutSubMenu(sys::MenuHandle menu, int position, sys::MenuHandle sub, int slot) {
    sys::ModifyMenuItem(menu, static_cast<std::uint32_t>(position - 1), sys::kMenuByPosition | sys::kMenuPopup, sub, "sub");
    SetMenuSlot(sub, -1, slot);
}

std::uint32_t gMaskFromModule = 0;
std::uint8_t gModuleStyleAnswer = 0;
std::vector<std::int32_t> gStyleRequests;

std::uint32_t ChangeMask(void* record) {
    static_cast<MenusAdjustedRecord*>(record)->mask = gMaskFromModule;
    return 0;
}
std::uint32_t AnswerStyleMenu(void* record) {
    auto* r = static_cast<ModuleStyleMenuRecord*>(record);
    gStyleRequests.push_back(r->request);
    if (r->request == 0) r->answer = gModuleStyleAnswer;
    return 0;
}

class MenuAdjustmentTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ResetMenuAdjustment();
        bar_ = sys::NewMenuBar();
        const std::uint32_t bases[] = {100, 200, 300, 500, 600, 700, 800, 2700, 2600};
        const int counts[] = {19, 24, 22, 27, 12, 20, 11, 5, 2};
        const int slots[] = {kMenuSlotFile, kMenuSlotEdit,      kMenuSlotTextStyle, kMenuSlotItem, kMenuSlotPage,
                             kMenuSlotView, kMenuSlotUtilities, kMenuSlotWindow,    kMenuSlotHelp};
        for (int i = 0; i < 9; i++) {
            const sys::MenuHandle menu = Numbered(bases[i], counts[i]);
            sys::AppendMenuItem(bar_, sys::kMenuPopup, menu, "menu");
            SetMenuSlot(menu, -1, slots[i]);
        }
        PutSubMenu(GetMenuSlot(kMenuSlotFile), 1, Numbered(2300, 3), kMenuSlotNew);
        PutSubMenu(GetMenuSlot(kMenuSlotEdit), 17, Numbered(1900, 2), kMenuSlotPreferences);
        PutSubMenu(GetMenuSlot(kMenuSlotTextStyle), 4, Numbered(1000, 13), kMenuSlotTypeStyle);
        PutSubMenu(GetMenuSlot(kMenuSlotTextStyle), 5, Numbered(2100, 12), kMenuSlotShade);
        PutSubMenu(GetMenuSlot(kMenuSlotItem), 25, Numbered(1400, 3), kMenuSlotItemEdit);
        PutSubMenu(GetMenuSlot(kMenuSlotItem), 27, Numbered(1500, 6), kMenuSlotPointSegmentType);
        PutSubMenu(GetMenuSlot(kMenuSlotItem), 23, Numbered(1300, 9), kMenuSlotShape);
        PutSubMenu(GetMenuSlot(kMenuSlotItem), 24, Numbered(1800, 3), kMenuSlotContent);
        PutSubMenu(GetMenuSlot(kMenuSlotPage), 7, Numbered(11199, 2), kMenuSlotDisplay);
        SetMenuSlot(Numbered(400, 10), -1, kMenuSlotPictureStyle);
        SetMenuSlot(Numbered(1200, 8), -1, kMenuSlotLineStyle);
        SetMainMenuBar(bar_);
        CurrentTool = kToolItem;
        UndoState = {};
        UndoState.documentSlot = -1;
    }
    void TearDown() override {
        SetMainMenuBar(0);
        for (int slot = 0; slot < kMenuSlotCount; slot++) SetMenuSlot(0, -1, slot);
        ResetMenuAdjustment();
        UndoState = {};
        CurrentTool = kToolItem;
        ModelTest::TearDown();
    }
    static bool Greyed(std::int32_t id) { return (GetMenuEntryFlags(GetMainMenuBar(), id, false) & 0x01) != 0; }
    static bool GreyedAt(int slot, int position) {
        return (GetMenuEntryFlags(GetMenuSlot(slot), position, true) & 0x01) != 0;
    }
    static bool Checked(int slot, int position) {
        return (GetMenuEntryFlags(GetMenuSlot(slot), position, true) & 0x08) != 0;
    }
    static std::string TextOf(std::int32_t id) {
        return sys::GetMenuString(GetMainMenuBar(), static_cast<std::uint32_t>(id), sys::kMenuByCommand);
    }
    // A document current, its window in front.
    MenuFacts WithDocument() {
        slot_ = NewDocument(false);
        MenuFacts f;
        f.documents = 2;
        f.documentSlot = slot_;
        f.frontWindow = true;
        return f;
    }
    static constexpr int kItemMenuGroupPosition = 10;
    static FixedRect Rect() { return {Pt(100), Pt(100), Pt(200), Pt(200)}; }
    static SpreadRecord* Spread() { return GetSpreadByIndex(1); }

    sys::MenuHandle bar_ = 0;
    std::int16_t slot_ = -1;
};

TEST_F(MenuAdjustmentTest, NewAndOpenFollowTheOpenDocumentsLibrariesAndBooks) {
    struct Case {
        std::int16_t documents, libraries, books;
        bool document, library, book, open, newMenu;
    };
    const Case cases[] = {
        {1, 0, 0, true, true, true, true, true},
        // 25 documents and libraries and the clipboard document: no more of them.
        {20, 6, 0, false, false, true, true, true},
        {20, 6, 25, false, false, false, false, true},
        // Greys New and Open, and stops there: the New entries keep their state.
        {20, 6, 26, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        ResetMenuAdjustment();
        for (std::int32_t id : {2301, 2302, 2303}) EnableMenuEntry(GetMainMenuBar(), id, true);
        MenuFacts f;
        f.documents = c.documents;
        f.libraries = c.libraries;
        f.books = c.books;
        AdjustMenusWith(f, 0);
        const std::string name = std::to_string(c.documents + c.libraries) + "/" + std::to_string(c.books);
        EXPECT_EQ(!Greyed(2301), c.document) << name;
        EXPECT_EQ(!Greyed(2302), c.library) << name;
        EXPECT_EQ(!Greyed(2303), c.book) << name;
        EXPECT_EQ(!GreyedAt(kMenuSlotFile, 2), c.open) << name;
        EXPECT_EQ(!GreyedAt(kMenuSlotFile, 1), c.newMenu) << name;
    }
}

TEST_F(MenuAdjustmentTest, WithoutADocumentTheClipboardInFrontLeavesNothingToEdit) {
    MenuFacts f;
    f.frontWindow = true;
    f.frontIsClipboard = true;
    f.clipboardWindowShown = true;
    AdjustMenusWith(f, 0);
    for (int position = 1; position <= 7; position++) EXPECT_TRUE(GreyedAt(kMenuSlotEdit, position)) << position;
    EXPECT_EQ(TextOf(201), "Can't Undo");
    EXPECT_EQ(TextOf(214), "Hide Clip&board");
    // Window joins the bar for the visible clipboard window; Style and Item stay out.
    EXPECT_EQ(GetLastAppliedMenuMask(), 0x1E3u);

    // A document window of no document in front: the edit entries are offered.
    f.frontIsClipboard = false;
    f.clipboardWindowShown = false;
    AdjustMenusWith(f, 0);
    for (int position : {1, 3, 4, 5, 7}) EXPECT_FALSE(GreyedAt(kMenuSlotEdit, position)) << position;
    EXPECT_TRUE(GreyedAt(kMenuSlotEdit, 8));  // Select All
    EXPECT_EQ(TextOf(201), "Undo");
    EXPECT_EQ(TextOf(214), "Show Clip&board");
    EXPECT_EQ(GetLastAppliedMenuMask(), 0x163u);
}

// A palette that holds the focus stands in front of the document: the
// menus take the rules without a document (no Item or Style menu), and the
// Edit entries are the palette's: Cut, Copy and Delete offered, Undo and
// Select All not, Paste only for text on the clipboard.
TEST_F(MenuAdjustmentTest, APaletteInFrontOffersTheEditEntriesOfItsField) {
    MenuFacts f = WithDocument();
    f.documentSlot = -1;
    f.frontIsPalette = true;
    f.activePalette = true;
    for (std::int16_t kind : {0, 1, 3}) {
        f.clipboardKind = kind;
        AdjustMenusWith(f, 0);
        for (int position : {3, 4, 7}) EXPECT_FALSE(GreyedAt(kMenuSlotEdit, position)) << kind << " " << position;
        EXPECT_TRUE(GreyedAt(kMenuSlotEdit, 1)) << kind;  // Undo
        EXPECT_TRUE(GreyedAt(kMenuSlotEdit, 8)) << kind;  // Select All
        EXPECT_EQ(GreyedAt(kMenuSlotEdit, 5), kind != 1) << kind;  // Paste
        EXPECT_EQ(GetLastAppliedMenuMask(), 0x1E3u) << kind;
    }

    // A palette in front that is not the active one leaves nothing to edit.
    f.activePalette = false;
    AdjustMenusWith(f, 0);
    for (int position = 1; position <= 7; position++) EXPECT_TRUE(GreyedAt(kMenuSlotEdit, position)) << position;
    EXPECT_EQ(TextOf(201), "Can't Undo");
}

TEST_F(MenuAdjustmentTest, UndoAndRedoNameTheOperationOfTheDocument) {
    const MenuFacts f = WithDocument();
    UndoState.documentSlot = slot_;
    UndoState.recorded = 1;  // Typing
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(201), "&Undo Typing\tCtrl+Z");
    EXPECT_FALSE(Greyed(201));
    UndoState.recorded = -1;
    UndoState.undone = 5;  // a font change undone
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(201), "&Redo Font Change\tCtrl+Z");
    // A Cut needs the program's data on the clipboard: another program's
    // clipboard ends it.
    UndoState.undone = 0;
    UndoState.recorded = 2;
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(201), "Can't Undo");
    UndoState.recorded = 1;
    // Another document's undo is not this one's.
    UndoState.documentSlot = static_cast<std::int16_t>(slot_ + 1);
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(201), "Can't Undo");
    EXPECT_TRUE(Greyed(201));
}

TEST_F(MenuAdjustmentTest, KernIsGreyedAtTheStartOfAStoryAndShadesShowOther) {
    const MenuFacts f = WithDocument();
    TextBoxRecord* box = AddStoryBox(Spread(), Rect());
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    StoryRecord* story = DerefStory(GetBoxStory(box));
    ASSERT_NE(story, nullptr);
    story->selectionStart = story->selectionEnd = 0;
    story->insertionChar.shade = 0x547A;  // 33 %
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(307), "&Kern...");
    EXPECT_TRUE(Greyed(307));
    EXPECT_TRUE(Checked(kMenuSlotShade, 1));  // Other...
    for (int p = 2; p <= 12; p++) EXPECT_FALSE(Checked(kMenuSlotShade, p)) << p;
    // 30 % is a preset.
    story->insertionChar.shade = (3 * 65536 + 5) / 10;
    AdjustMenusWith(f, 0);
    EXPECT_TRUE(Checked(kMenuSlotShade, 5));
    EXPECT_FALSE(Checked(kMenuSlotShade, 1));
    // The text Style menu is in the bar while text is edited.
    EXPECT_NE(GetLastAppliedMenuMask() & kBarTextStyle, 0u);
}

TEST_F(MenuAdjustmentTest, AnchoredItemsAloneHaveNoTextFormats) {
    const MenuFacts f = WithDocument();
    TextBoxRecord* box = AddStoryBox(Spread(), Rect());
    const Handle story = GetBoxStory(box);
    ASSERT_EQ(InsertStoryBytes(story, 0, "ab", 2), 0);
    CharFormatRecord anchor{};
    anchor.attributes = DerefStory(story)->insertionChar;
    anchor.attributes.specialKind = kSpecialAnchor;
    ASSERT_EQ(SetCharRunFormat(story, 1, 2, FindOrAddCharFormat(anchor, nullptr)), 0);
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    DerefStory(story)->selectionStart = 1;
    DerefStory(story)->selectionEnd = 2;
    AdjustMenusWith(f, 0);
    for (int position : {1, 2, 3, 4, 5, 6, 9}) EXPECT_TRUE(GreyedAt(kMenuSlotTextStyle, position)) << position;
    EXPECT_EQ(TextOf(307), "Trac&k...");
    // With the letter in the selection they come back.
    DerefStory(story)->selectionStart = 0;
    AdjustMenusWith(f, 0);
    for (int position : {1, 2, 3, 4, 5, 6, 9}) EXPECT_FALSE(GreyedAt(kMenuSlotTextStyle, position)) << position;
    EXPECT_FALSE(Greyed(307));
}

TEST_F(MenuAdjustmentTest, ACaretKernsAfterALetterOrAnAnchoredItemOnly) {
    struct Case {
        const char* text;
        bool anchor;  // the last character is an anchored item
        bool kern;
    };
    const Case cases[] = {
        {"ab", false, true},
        {"a\x04", true, true},
        // A code 4 that anchors nothing, and a tab, give nothing to kern against.
        {"a\x04", false, false},
        {"a\t", false, false},
    };
    const MenuFacts f = WithDocument();
    for (const Case& c : cases) {
        TextBoxRecord* box = AddStoryBox(Spread(), Rect());
        const Handle story = GetBoxStory(box);
        ASSERT_EQ(InsertStoryBytes(story, 0, c.text, 2), 0);
        if (c.anchor) {
            CharFormatRecord anchor{};
            anchor.attributes = DerefStory(story)->insertionChar;
            anchor.attributes.specialKind = kSpecialAnchor;
            ASSERT_EQ(SetCharRunFormat(story, 1, 2, FindOrAddCharFormat(anchor, nullptr)), 0);
        }
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        DerefStory(story)->selectionStart = DerefStory(story)->selectionEnd = 2;
        AdjustMenusWith(f, 0);
        EXPECT_EQ(TextOf(307), "&Kern...");
        EXPECT_EQ(!Greyed(307), c.kern) << static_cast<int>(c.text[1]) << " anchor " << c.anchor;
    }
}

TEST_F(MenuAdjustmentTest, TheBarIsDrawnAgainOnlyWhenItsMaskChangesOrRedrawIsAsked) {
    MenuFacts f;
    const std::uint32_t before = GetMenuBarRedrawCount();
    AdjustMenusWith(f, 0);
    AdjustMenusWith(f, 0);
    EXPECT_EQ(GetMenuBarRedrawCount(), before + 1);
    AdjustMenusWith(f, 1);
    EXPECT_EQ(GetMenuBarRedrawCount(), before + 2);
    // Bar entries follow the mask: Style (position 3) and Item are out.
    EXPECT_NE(sys::GetMenuState(bar_, 2, sys::kMenuByPosition) & sys::kMenuGrayed, 0);
    EXPECT_NE(sys::GetMenuState(bar_, 3, sys::kMenuByPosition) & sys::kMenuGrayed, 0);
    EXPECT_EQ(sys::GetMenuState(bar_, 0, sys::kMenuByPosition) & sys::kMenuGrayed, 0);
}

TEST_F(MenuAdjustmentTest, TheItemPageAndViewMenusFollowTheDocument) {
    MenuFacts f = WithDocument();
    ItemRecord* box = AddBox(Spread(), kItemPictureBox, Rect());
    SetCurrentItem(box);
    f.page = 1;
    f.lastPage = 3;
    CurrentDocument->settings.displayFlags |= 0x0040;  // guides shown
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~0x0004);  // rulers hidden
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(513), "&Lock");
    EXPECT_EQ(TextOf(512), "&Constrain");
    EXPECT_TRUE(Checked(kMenuSlotShape, 1));  // a rectangle
    EXPECT_TRUE(Checked(kMenuSlotContent, 1));  // Picture
    EXPECT_FALSE(Checked(kMenuSlotContent, 2));
    EXPECT_TRUE(GreyedAt(kMenuSlotItem, kItemMenuGroupPosition));
    // The first of three pages: no way back, a way on.
    EXPECT_TRUE(GreyedAt(kMenuSlotPage, 8));
    EXPECT_TRUE(GreyedAt(kMenuSlotPage, 10));
    EXPECT_FALSE(GreyedAt(kMenuSlotPage, 9));
    EXPECT_FALSE(GreyedAt(kMenuSlotPage, 2));  // Delete, with more than one page
    EXPECT_TRUE(Checked(kMenuSlotDisplay, 1));  // Document
    EXPECT_EQ(TextOf(708), "Hide &Guides");
    EXPECT_EQ(TextOf(711), "Show &Rulers");

    box->flags |= kItemFlagLocked;
    f.page = 3;
    AdjustMenusWith(f, 0);
    EXPECT_EQ(TextOf(513), "Un&lock");
    EXPECT_FALSE(GreyedAt(kMenuSlotPage, 8));
    EXPECT_TRUE(GreyedAt(kMenuSlotPage, 11));
    // A read-only document: nothing to insert or delete.
    CurrentDocument->settings.optionFlags |= 0x0080;
    AdjustMenusWith(f, 0);
    for (int position : {1, 2, 3, 6}) EXPECT_TRUE(GreyedAt(kMenuSlotPage, position)) << position;
    EXPECT_TRUE(Greyed(106));  // Save as
}

// With key names installed, an entry shows the first shown shortcut of its
// command right-aligned; one marked no-invert is never shown.
TEST_F(MenuAdjustmentTest, AnEntryShowsTheShortcutOfItsCommand) {
    const sys::AcceleratorHandle main = sys::NewAcceleratorTable({
        {sys::kAcceleratorVirtualKey | sys::kAcceleratorNoInvert | sys::kAcceleratorControl, 'Q', 201, 0},
        {sys::kAcceleratorVirtualKey | sys::kAcceleratorControl, 'Z', 201, 0},
        {sys::kAcceleratorVirtualKey | sys::kAcceleratorNoInvert | sys::kAcceleratorControl, 'P', 205, 0},
    });
    MessageLoopTables tables = GetMessageLoopTables();
    const MessageLoopTables saved = tables;
    tables.main = main;
    SetMessageLoopTables(tables);
    SetShortcutKeyNamer([](const sys::AcceleratorEntry& e) { return std::string("Ctrl+") + static_cast<char>(e.key); });
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotEdit), 201, "&Undo Typing\tCtrl+Q");
    EXPECT_EQ(TextOf(201), "&Undo Typing\bCtrl+Z");
    SetMenuTextWithShortcut(GetMenuSlot(kMenuSlotEdit), 205, "&Paste");
    EXPECT_EQ(TextOf(205), "&Paste");
    SetShortcutKeyNamer(nullptr);
    SetMessageLoopTables(saved);
    sys::DestroyAcceleratorTable(main);
}

class ModuleMenuTest : public MenuAdjustmentTest {
protected:
    void SetUp() override {
        MenuAdjustmentTest::SetUp();
        ASSERT_TRUE(CreateModuleTable(1));
        SetCurrentModuleIndex(0);
        gStyleRequests.clear();
        gModuleStyleAnswer = 0;
    }
    void TearDown() override {
        DisposeModuleTable();
        MenuAdjustmentTest::TearDown();
    }
};

TEST_F(ModuleMenuTest, ACallbackEightModuleChangesTheMaskThatIsApplied) {
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(kCallbackMenusAdjusted, ChangeMask, kSubscriptionActive, 0, &tag), 0u);
    gMaskFromModule = 0x003;  // File and Edit only
    AdjustMenusWith(MenuFacts{}, 0);
    EXPECT_EQ(GetLastAppliedMenuMask(), 0x003u);
    EXPECT_NE(sys::GetMenuState(bar_, 5, sys::kMenuByPosition) & sys::kMenuGrayed, 0);  // View
}

TEST_F(ModuleMenuTest, TheStyleMenuInTheBarFollowsTheCurrentItem) {
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(kCallbackModuleStyleMenu, AnswerStyleMenu, kSubscriptionActive, 0, &tag), 0u);
    const MenuFacts f = WithDocument();
    ItemRecord* picture = AddBox(Spread(), kItemPictureBox, Rect());
    ItemRecord* line = AddBox(Spread(), kItemPlain, Rect());
    line->shape = kShapeLine;
    ItemRecord* path = AddStoryBox(Spread(), Rect());
    path->shape = kShapeLine;  // a text path
    ItemRecord* module = AddBox(Spread(), kItemModule, Rect());
    struct Case {
        ItemRecord* item;
        std::int16_t tool;
        std::uint8_t moduleAnswer;
        std::int16_t kind;
        int slot;  // the menu at bar position 3, or -1 for the module's own
    };
    const Case cases[] = {
        {nullptr, kToolItem, 0, kStyleMenuText, kMenuSlotTextStyle},
        {picture, kToolItem, 0, kStyleMenuPicture, kMenuSlotPictureStyle},
        {line, kToolItem, 0, kStyleMenuLine, kMenuSlotLineStyle},
        {path, kToolItem, 0, kStyleMenuLine, kMenuSlotLineStyle},
        {path, kToolContent, 0, kStyleMenuText, kMenuSlotTextStyle},
        {module, kToolItem, 1, kStyleMenuModule, -1},
        {module, kToolItem, 0, kStyleMenuText, kMenuSlotTextStyle},
    };
    int index = 0;
    for (const Case& c : cases) {
        SetCurrentItem(c.item);
        CurrentTool = c.tool;
        gModuleStyleAnswer = c.moduleAnswer;
        gStyleRequests.clear();
        AdjustMenusWith(f, 0);
        EXPECT_EQ(GetStyleMenuKind(), c.kind) << index;
        if (c.slot >= 0) {
            EXPECT_EQ(sys::GetSubMenu(bar_, 2), GetMenuSlot(c.slot)) << index;
        } else {
            // The module puts its menu in: the text Style menu left the bar.
            EXPECT_NE(std::find(gStyleRequests.begin(), gStyleRequests.end(), 5), gStyleRequests.end());
            EXPECT_NE(sys::GetSubMenu(bar_, 2), GetMenuSlot(kMenuSlotTextStyle));
        }
        index++;
    }
    // From the module's menu back to the text menu: the module is told to remove it.
    EXPECT_NE(std::find(gStyleRequests.begin(), gStyleRequests.end(), -1), gStyleRequests.end());
    EXPECT_EQ(sys::GetMenuItemCount(bar_), 9);
}

}  // namespace
