// The frame's menus as the program builds them from its resources: every
// entry at its place with its command and text and the shortcut behind it,
// the presets read from the Size and Width entries, the pictures of Shape and
// Arrowheads, the shared Color and Shade sub-menus; the accelerator tables
// with their fallback, the shortcut texts, and the keyboard layout choosing
// the tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editing/line_width.h"
#include "model/preference_records.h"
#include "platform/file_manager.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/keyboard_language.h"
#include "shell/language_modules.h"
#include "shell/menu_bar.h"
#include "shell/message_loop.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/menu/menu.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/key_function_tables.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"

namespace fs = std::filesystem;

namespace {

const std::string kLexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
constexpr FourCharCode kAccelerators = sys::kResourceTypeAccelerator;

// The program's resources, a configuration folder of the test's own and a
// menu bar as the frame would have made it from menu 1.
class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-menus-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ResetLanguageModules();
        ResetMenuBar();
        ResetKeyboardModule();
        sys::SetKeyboardLanguageOverride(sys::kNoKeyboardOverride);
        for (int slot = 0; slot < kMenuSlotCount; ++slot) SetMenuSlot(0, -1, slot);
        bar = LoadMenuResource(1);
        ASSERT_NE(bar, 0u);
        SetMainMenuBar(bar);
    }
    void TearDown() override {
        SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 0);
        SettingsWriteNumber(0, kSettingPreferences, kSettingMacKBCommands, 0);
        sys::SetKeyboardLanguageOverride(sys::kNoKeyboardOverride);
        FreeKeyFunctionTables();
        ResetMenuBar();
        ResetKeyboardModule();
        FreeStyleMenus();
        SetMainMenuBar(0);
        if (bar != 0) sys::DestroyMenu(bar);
        for (int slot = 0; slot < kMenuSlotCount; ++slot) SetMenuSlot(0, -1, slot);
        fs::remove_all(root);
    }
    // Builds the menus with the program's tables for the U.S. keyboard.
    void Build() {
        ASSERT_TRUE(LoadAcceleratorTables(0));
        BuildMenuBar();
    }
    static std::string Text(sys::MenuHandle menu, int position) {
        return sys::GetMenuString(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
    }
    // "id text" per entry ("-" a separator, "> text" a sub-menu).
    static std::vector<std::string> Entries(sys::MenuHandle menu) {
        std::vector<std::string> out;
        for (int i = 0; i < sys::GetMenuItemCount(menu); ++i) {
            sys::MenuItemInfo info;
            info.mask = sys::kMenuInfoType;
            sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(i), true, info);
            if (info.type & sys::kMenuSeparator) out.push_back("-");
            else if (sys::GetSubMenu(menu, i) != 0) out.push_back("> " + Text(menu, i));
            else out.push_back(std::to_string(sys::GetMenuItemId(menu, i)) + " " + Text(menu, i));
        }
        return out;
    }
    static std::vector<sys::AcceleratorEntry> ResourceEntries(std::int16_t id) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        const Handle table = LoadResourceFromCurrentFile(kAccelerators, id);
        SetCurrentResourceFile(current);
        std::vector<sys::AcceleratorEntry> entries;
        if (table != kNoHandle)
            sys::ParseAcceleratorResource(DerefHandleAs<const std::uint8_t>(table),
                                          static_cast<std::size_t>(GetHandleSize(table)), entries);
        for (auto& entry : entries) entry.flags &= static_cast<std::uint16_t>(~sys::kAcceleratorLast);
        return entries;
    }
    static bool SameEntries(const std::vector<sys::AcceleratorEntry>& a, const std::vector<sys::AcceleratorEntry>& b) {
        if (a.size() != b.size() || a.empty()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].flags != b[i].flags || a[i].key != b[i].key || a[i].command != b[i].command) return false;
        return true;
    }
    static std::vector<sys::AcceleratorEntry> Loaded(AcceleratorTable table) {
        return sys::GetAcceleratorEntries(GetAcceleratorTable(table));
    }
    fs::path root;
    sys::MenuHandle bar = 0;
};

// Every menu by its path ("Style/Size"; menu 2's two as "picture Style" and
// "line Style"), each entry as "id text", "-" or "> title".
std::map<std::string, std::vector<std::string>> MenusByPath(sys::MenuHandle bar) {
    std::map<std::string, std::vector<std::string>> menus;
    std::function<void(sys::MenuHandle, const std::string&)> walk = [&](sys::MenuHandle menu, const std::string& path) {
        std::vector<std::string> entries;
        for (int i = 0; i < sys::GetMenuItemCount(menu); ++i) {
            sys::MenuItemInfo info;
            info.mask = sys::kMenuInfoType;
            sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(i), true, info);
            const std::string text = sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
            const sys::MenuHandle sub = sys::GetSubMenu(menu, i);
            if (info.type & sys::kMenuSeparator) entries.push_back("-");
            else if (sub != 0) entries.push_back("> " + text);
            else entries.push_back(std::to_string(sys::GetMenuItemId(menu, i)) + " " + text);
            // The shared Color and Shade menus are listed once, under the text Style menu.
            if (sub != 0 && sub != GetMenuSlot(kMenuSlotColor) && sub != GetMenuSlot(kMenuSlotShade))
                walk(sub, path + "/" + text);
            else if (sub != 0 && path == "bar/&Style")
                walk(sub, path + "/" + text);
        }
        menus[path] = entries;
    };
    walk(bar, "bar");
    walk(GetMenuSlot(kMenuSlotPictureStyle), "picture Style");
    walk(GetMenuSlot(kMenuSlotLineStyle), "line Style");
    std::map<std::string, std::vector<std::string>> out;
    for (auto& [path, entries] : menus) out[path.rfind("bar/", 0) == 0 ? path.substr(4) : path] = entries;
    return out;
}

// From the program's resources and its U.S. tables, without language modules
// (so no Program Language) and without "ShowFKeysInMenu" (so no function keys);
// the line styles are the defaults, drawn by the program.
TEST_F(MenuBar, EveryEntryStandsInItsPlaceWithItsCommandTextAndShortcut) {
    Build();
    const std::map<std::string, std::vector<std::string>> expected = {
        {"bar",
         {"> &File", "> &Edit", "> &Style", "> &Item", "> &Page", "> &View", "> &Utilities", "> &Window", "> &Help"}},
        {"&File",
         {"> &New", "102 &Open...\bCtrl+O", "-", "104 &Close\bCtrl+F4", "105 &Save\bCtrl+S", "106 Save &as...\bCtrl+Alt+S", "107 &Revert to Saved", "-", "109 &Get Picture...\bCtrl+E", "110 Sa&ve Text...\bCtrl+Alt+E", "111 A&ppend...", "112 Save Page as &EPS...\bCtrl+Alt+Shift+S", "113 Co&llect for Output...", "-", "115 Document Set&up...\bCtrl+Alt+Shift+P", "116 Page Se&tup...\bCtrl+Alt+P", "117 &Print...\bCtrl+P", "-", "119 E&xit\bCtrl+Q"}},
        {"&File/&New",
         {"2301 &Document...\bCtrl+N", "2302 &Library...\bCtrl+Alt+N", "2303 &Book..."}},
        {"&Edit",
         {"201 &Undo\bCtrl+Z", "-", "203 Cu&t\bCtrl+X", "204 &Copy\bCtrl+C", "205 &Paste\bCtrl+V", "206 Paste &Special...", "207 Cle&ar\bCtrl+K", "208 Select A&ll\bCtrl+A", "-", "210 Lin&ks...", "211 &Object", "212 &Insert Object...", "-", "214 Show Clip&board", "-", "216 &Find/Change...\bCtrl+F", "> P&references", "218 St&yle Sheets...", "219 C&olors...", "220 &H&&Js...", "221 Li&sts...", "222 &Dashes && Stripes...", "-", "224 Print St&yles..."}},
        {"&Edit/P&references",
         {"1901 &Application...\bCtrl+Alt+Shift+Y", "1902 &Document...\bCtrl+Y"}},
        {"&Style",
         {"> &Font", "> &Size", "> Typ&e Style", "> &Color", "> Sha&de", "306 &Horizontal/Vertical Scale...", "307 &Kern/Track...", "308 &Baseline Shift...", "309 Cha&racter...\bCtrl+Shift+D", "> Character St&yle Sheet", "311 Text to Bo&x", "-", "> &Alignment", "314 &Leading...\bCtrl+Shift+E", "315 For&mats...\bCtrl+Shift+F", "316 &Tabs...\bCtrl+Shift+T", "317 R&ules...\bCtrl+Shift+N", "> &Paragraph Style Sheet", "-", "320 Flip Hori&zontal", "321 Flip &Vertical"}},
        {"&Style/&Font",
         {"11556 "}},
        {"&Style/&Size",
         {"2201 &Other...\bCtrl+Shift+\\", "2202 &7 pt", "2203 &9 pt", "2204 1&0 pt", "2205 1&2 pt", "2206 1&4 pt", "2207 1&8 pt", "2208 &24 pt", "2209 &36 pt", "2210 &48 pt", "2211 &60 pt", "2212 7&2 pt"}},
        {"&Style/Typ&e Style",
         {"1001 &Plain\bCtrl+Shift+P", "1002 &Bold\bCtrl+Shift+B", "1003 &Italic\bCtrl+Shift+I", "1004 &Underline\bCtrl+Shift+U", "1005 &Word Underline\bCtrl+Shift+W", "1006 Stri&ke Thru\bCtrl+Shift+/", "1007 &Outline\bCtrl+Shift+O", "1008 S&hadow\bCtrl+Shift+S", "1009 A&LL CAPS\bCtrl+Shift+K", "1010 S&mall Caps\bCtrl+Shift+H", "1011 Supe&rscript\bCtrl+Shift+0", "1012 Subscrip&t\bCtrl+Shift+9", "1013 Sup&erior\bCtrl+Shift+V"}},
        {"&Style/&Color",
         {"7000 "}},
        {"&Style/Sha&de",
         {"2101 &Other...", "2102 &0%", "2103 &10%", "2104 &20%", "2105 &30%", "2106 &40%", "2107 &50%", "2108 &60%", "2109 &70%", "2110 &80%", "2111 &90%", "2112 10&0%"}},
        {"&Style/Character St&yle Sheet",
         {"4900 No Style"}},
        {"&Style/&Alignment",
         {"1101 &Left\bCtrl+Shift+L", "1102 &Centered\bCtrl+Shift+C", "1103 &Right\bCtrl+Shift+R", "1104 &Justified\bCtrl+Shift+J", "1105 &Forced\bCtrl+Alt+Shift+J"}},
        {"&Style/&Paragraph Style Sheet",
         {"2800 No Style"}},
        {"&Item",
         {"501 &Modify...\bCtrl+M", "502 &Frame...\bCtrl+B", "503 R&unaround...\bCtrl+T", "504 Clippin&g...\bCtrl+Alt+T", "-", "506 &Duplicate\bCtrl+D", "507 Step and Re&peat...\bCtrl+Alt+D", "508 &Delete", "-", "510 &Group\bCtrl+G", "511 &Ungroup\bCtrl+U", "512 &Constrain", "513 &Lock", "> Me&rge", "> Spli&t", "-", "517 Send Bac&kward", "518 Send to &Back", "519 Bring For&ward", "520 Bring to &Front", "521 &Space/Align...\bCtrl+,", "-", "> S&hape", "> C&ontent", "> &Edit", "-", "> Point/SegmentT&ype"}},
        {"&Item/Me&rge",
         {"1601 &Intersection", "1602 &Union", "1603 &Difference", "1604 &Reverse Difference", "1605 &Exclusive Or", "1606 &Combine", "1607 &Join Endpoints"}},
        {"&Item/Spli&t",
         {"1701 &Outside Paths", "1702 &All Paths"}},
        {"&Item/S&hape",
         {"1301 ", "1302 ", "1303 ", "1304 ", "1305 ", "1306 ", "1307 ", "1308 ", "1309 "}},
        {"&Item/C&ontent",
         {"1801 &Picture", "1802 &Text", "1803 &None"}},
        {"&Item/&Edit",
         {"1401 &Shape", "1402 &Runaround", "1403 &Clipping Path"}},
        {"&Item/Point/SegmentT&ype",
         {"1501 &Corner Point", "1502 &Smooth Point", "1503 S&ymmetrical Point", "-", "1505 S&traight Segment", "1506 C&urved Segment"}},
        {"&Page",
         {"601 &Insert...", "602 &Delete...", "603 &Move...", "-", "605 Master &Guides...", "606 &Section...", "-", "608 &Previous", "609 &Next", "610 &First", "611 &Last", "612 &Go to...\bCtrl+J", "-", "> Displa&y"}},
        {"&Page/Displa&y",
         {"11200 Document"}},
        {"&View",
         {"701 &Fit in Window\bCtrl+0", "702 &50%", "703 &75%", "704 &Actual Size\bCtrl+1", "705 &200%", "706 T&humbnails", "-", "708 Hide &Guides", "709 Show &Baseline Grid", "710 &Snap to Guides", "711 Hide &Rulers\bCtrl+R", "712 Show &Invisibles\bCtrl+I", "-", "714 Show &Tools", "715 Show &Measurements", "716 Show &Document Layout", "717 Show St&yle Sheets", "718 Show &Colors", "719 Show Tra&p Information", "720 Show &Lists"}},
        {"&Utilities",
         {"> &Check Spelling", "802 &Auxiliary Dictionary...", "803 &Edit Auxiliary...", "-", "805 Suggested &Hyphenation...\bCtrl+H", "806 Hyphenation E&xceptions...", "-", "808 &Usage...", "-", "810 &Vennmods Manager...", "811 &PPD Manager..."}},
        {"&Utilities/&Check Spelling",
         {"2001 &Word...\bCtrl+W", "2002 &Story...\bCtrl+Alt+W", "2003 &Document...\bCtrl+Alt+Shift+W"}},
        {"&Window",
         {"2701 Tile &Horizontally", "2702 Tile &Vertically", "2703 &Cascade", "2704 &Arrange Icons", "2705 Close &All"}},
        {"&Help",
         {"2600 &Help Topics", "2601 &What's This?", "-", "2602 &About Vennar..."}},
        {"picture Style",
         {"> &Color", "> Sha&de", "403 &Negative\bCtrl+Shift+-", "-", "405 C&ontrast...\bCtrl+Shift+C", "406 &Halftone...\bCtrl+Shift+H", "-", "408 Flip Hori&zontal", "409 Flip &Vertical"}},
        {"line Style",
         {"> &Line Style", "> &Arrowheads", "> &Width", "> &Color", "> Sha&de"}},
        {"line Style/&Line Style",
         {"9100 ", "9101 ", "9102 ", "9103 ", "9104 ", "9105 ", "9106 ", "9107 ", "9108 ", "9109 ", "9110 "}},
        {"line Style/&Arrowheads",
         {"2500 ", "2501 ", "2502 ", "2503 ", "2504 ", "2505 "}},
        {"line Style/&Width",
         {"1201 &Other...\bCtrl+Shift+\\", "1202 &Hairline", "1203 1 pt", "1204 2 pt", "1205 4 pt", "1206 6 pt", "1207 8 pt", "1208 12 pt"}},
    };
    const auto actual = MenusByPath(bar);
    for (const auto& [path, entries] : expected) {
        const auto found = actual.find(path);
        ASSERT_NE(found, actual.end()) << path;
        EXPECT_EQ(found->second, entries) << path;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

TEST_F(MenuBar, TheMenusAreFiledAndShareOneColorAndOneShadeMenu) {
    Build();
    const sys::MenuHandle color = GetMenuSlot(kMenuSlotColor), shade = GetMenuSlot(kMenuSlotShade);
    ASSERT_NE(color, 0u);
    ASSERT_NE(shade, 0u);
    const sys::MenuHandle picture = GetMenuSlot(kMenuSlotPictureStyle), line = GetMenuSlot(kMenuSlotLineStyle);
    EXPECT_EQ(sys::GetSubMenu(picture, 0), color);
    EXPECT_EQ(sys::GetSubMenu(picture, 1), shade);
    EXPECT_EQ(sys::GetSubMenu(line, 3), color);
    EXPECT_EQ(sys::GetSubMenu(line, 4), shade);
    EXPECT_EQ(Text(picture, 0), "&Color");
    EXPECT_EQ(Text(line, 4), "Sha&de");
    struct { int slot; std::uint32_t firstCommand; } filed[] = {
        {kMenuSlotNew, 2301}, {kMenuSlotPreferences, 1901}, {kMenuSlotSize, 2201}, {kMenuSlotTypeStyle, 1001},
        {kMenuSlotAlignment, 1101}, {kMenuSlotCharacterStyleSheet, 4900}, {kMenuSlotParagraphStyleSheet, 2800},
        {kMenuSlotWidth, 1201}, {kMenuSlotArrowheads, 2500}, {kMenuSlotLineStyleList, 9100}, {kMenuSlotShape, 1301},
        {kMenuSlotItemEdit, 1401}, {kMenuSlotMerge, 1601}, {kMenuSlotSplit, 1701}, {kMenuSlotPointSegmentType, 1501},
        {kMenuSlotContent, 1801}, {kMenuSlotDisplay, 11200}, {kMenuSlotCheckSpelling, 2001}, {kMenuSlotShade, 2101},
    };
    for (const auto& f : filed) {
        ASSERT_NE(GetMenuSlot(f.slot), 0u) << f.slot;
        EXPECT_EQ(sys::GetMenuItemId(GetMenuSlot(f.slot), 0), static_cast<std::int32_t>(f.firstCommand)) << f.slot;
    }
    EXPECT_EQ(GetMenuSlot(kMenuSlotProgramLanguage), 0u) << "no modules: no Program Language";
    EXPECT_EQ(GetTypeStyleEntryCount(), 13);
    // Destroying menu 2 leaves the shared menus to the text Style menu.
    FreeStyleMenus();
    EXPECT_TRUE(sys::IsMenu(color));
    EXPECT_EQ(sys::GetSubMenu(GetMenuSlot(kMenuSlotTextStyle), 3), color);
}

TEST_F(MenuBar, PresetsComeFromTheEntryTexts) {
    // The line commands' width list is read from the Width menu's texts.
    for (int index = 0; index < kLineWidthListSize; ++index) SetLineWidthListEntry(index, -1);
    Build();
    for (int index = 0; index < kLineWidthListSize; ++index)
        EXPECT_EQ(GetLineWidthListEntry(index), GetWidthPreset(index + 2)) << "width list entry " << index;
    EXPECT_EQ(GetLineWidthListEntry(6), 12 << 16);
    struct { Fixed (*preset)(int); int position; Fixed value; const char* what; } cases[] = {
        {GetSizePreset, 2, 7 << 16, "\"&7 pt\": the ampersand does not disturb the parse"},
        {GetSizePreset, 4, 10 << 16, "\"1&0 pt\""},
        {GetSizePreset, 12, 72 << 16, "\"7&2 pt\", the last"},
        {GetSizePreset, 1, 0, "Other... is no preset"},
        {GetSizePreset, 13, 0, "past the menu"},
        {GetWidthPreset, 2, 0, "Hairline stands for width 0"},
        {GetWidthPreset, 3, 1 << 16, "1 pt"},
        {GetWidthPreset, 8, 12 << 16, "12 pt"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.preset(c.position), c.value) << c.what;
}

// Font sizes shown in millimetres: the Size entries read in that unit, their
// presets stay the points their texts gave.
TEST_F(MenuBar, SizeEntriesFollowTheFontSizeUnit) {
    ASSERT_TRUE(LoadApplicationPreferences());
    GetApplicationPreferences()->formatUnits[1] = kUnitMillimetres;
    Build();
    char seven[kMeasurementTextSize];
    MeasurementToText(109, 7 << 16, seven);
    const sys::MenuHandle size = GetMenuSlot(kMenuSlotSize);
    EXPECT_EQ(Text(size, 1), seven);
    EXPECT_NE(std::string(seven).find("mm"), std::string::npos) << seven;
    EXPECT_EQ(GetSizePreset(2), 7 << 16);
    EXPECT_EQ(GetSizePreset(12), 72 << 16);
    EXPECT_EQ(Text(size, 0), "&Other...\bCtrl+Shift+\\") << "Other... is no measurement";
    GetApplicationPreferences()->formatUnits[1] = kUnitPoints;
}

TEST_F(MenuBar, ShapeAndArrowheadEntriesDrawTheirPictures) {
    Build();
    struct { int slot; std::uint32_t first; int count; std::uint64_t firstPicture; } menus[] = {
        {kMenuSlotShape, 1301, 9, 270}, {kMenuSlotArrowheads, 2500, 6, 342}};
    for (const auto& m : menus) {
        const sys::MenuHandle menu = GetMenuSlot(m.slot);
        ASSERT_EQ(sys::GetMenuItemCount(menu), m.count);
        for (int i = 0; i < m.count; ++i) {
            sys::MenuItemInfo info;
            info.mask = sys::kMenuInfoType | sys::kMenuInfoData | sys::kMenuInfoId;
            ASSERT_TRUE(sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(i), true, info));
            EXPECT_TRUE(info.type & sys::kMenuOwnerDraw) << m.first + i;
            EXPECT_EQ(info.id, m.first + static_cast<std::uint32_t>(i));
            EXPECT_EQ(info.itemData, m.firstPicture + static_cast<std::uint64_t>(i)) << "the picture its text named";
        }
    }
    for (std::uint32_t command : {2800u, 4900u, 11200u})
        EXPECT_TRUE(sys::GetMenuState(bar, command, sys::kMenuByCommand) & sys::kMenuOwnerDraw) << command;
}

TEST_F(MenuBar, FunctionKeysShowOnlyWhenTheSettingAsks) {
    Build();
    const auto lock = [&] { return sys::GetMenuString(bar, 513, sys::kMenuByCommand); };
    EXPECT_EQ(lock(), "&Lock") << "Lock has only a function key";
    SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 1);
    AddShortcutsToMenus(0);
    EXPECT_EQ(lock(), "&Lock\bF6");
    EXPECT_EQ(sys::GetMenuString(bar, 102, sys::kMenuByCommand), "&Open...\bCtrl+O") << "written once, not twice";
    // An owner-drawn entry draws its text with the shortcut behind it.
    const OwnerDrawnMenuEntry* document = FindOwnerDrawnMenuEntry(11200);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->text, "Document\bShift+F4") << "Page > Display > Document";
    AddShortcutsToMenus(0);
    EXPECT_EQ(FindOwnerDrawnMenuEntry(11200)->text, "Document\bShift+F4") << "written once, not twice";
}

TEST_F(MenuBar, KeyNamesGiveModifiersInOrderThenTheCharacterOrTheName) {
    using sys::kAcceleratorAlt, sys::kAcceleratorControl, sys::kAcceleratorShift, sys::kAcceleratorVirtualKey;
    struct { std::uint16_t flags, key; const char* text; } cases[] = {
        {kAcceleratorVirtualKey | kAcceleratorShift | kAcceleratorAlt | kAcceleratorControl, 'S', "Ctrl+Alt+Shift+S"},
        {kAcceleratorVirtualKey | kAcceleratorControl, 0x73, "Ctrl+F4"},
        {kAcceleratorVirtualKey | kAcceleratorShift, 0x2E, "Shift+Delete"},
        {kAcceleratorVirtualKey | kAcceleratorControl, 0xBC, "Ctrl+,"},
        {kAcceleratorVirtualKey | kAcceleratorAlt, 0xDB, "Alt+["},
        {kAcceleratorVirtualKey | kAcceleratorAlt | kAcceleratorControl, 0x09, "Ctrl+Alt+Tab"},
        {kAcceleratorVirtualKey, 0x1B, "Esc"},
        {kAcceleratorControl, 'z', "Ctrl+z"},  // a character entry names its character
    };
    for (const auto& c : cases) {
        sys::AcceleratorEntry entry;
        entry.flags = c.flags;
        entry.key = c.key;
        EXPECT_EQ(KeyNameText(entry), c.text);
    }
}

TEST_F(MenuBar, TablesComeFromTheProgramThenTheKeyboardModuleThenNone) {
    ASSERT_TRUE(LoadAcceleratorTables(11));
    EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kMain), ResourceEntries(111)));
    EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kPalette), ResourceEntries(611)));
    EXPECT_EQ(GetMessageLoopTables().main, GetAcceleratorTable(AcceleratorTable::kMain));
    EXPECT_EQ(GetMessageLoopTables().style, GetAcceleratorTable(AcceleratorTable::kTextStyle));
    EXPECT_EQ(GetMessageLoopTables().functionKeys, GetAcceleratorTable(AcceleratorTable::kFunctionKeys));
    EXPECT_EQ(GetPaletteAcceleratorTable(), GetAcceleratorTable(AcceleratorTable::kPalette));

    SettingsWriteNumber(0, kSettingPreferences, kSettingMacKBCommands, 1);
    ASSERT_TRUE(LoadAcceleratorTables(11));
    EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kMain), ResourceEntries(1111)));
    SettingsWriteNumber(0, kSettingPreferences, kSettingMacKBCommands, 0);

    // A language without program tables: the keyboard module's plain ones.
    const std::int16_t module = OpenResourceFileOnVolume(kLexopak.c_str(), 0, 1);
    ASSERT_GT(module, 0);
    EXPECT_TRUE(LoadAcceleratorTables(3, module));
    EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kLineStyle), ResourceEntries(300)));
    CloseResourceFile(module);
    EXPECT_FALSE(Loaded(AcceleratorTable::kLineStyle).empty()) << "the tables outlive the module's file";

    // Neither has them: nothing is left for the message loop.
    constexpr std::int16_t kNoFile = 30000;
    EXPECT_FALSE(LoadAcceleratorTables(3, kNoFile));
    for (auto table : {AcceleratorTable::kMain, AcceleratorTable::kTextStyle, AcceleratorTable::kLineStyle,
                       AcceleratorTable::kPictureStyle, AcceleratorTable::kFunctionKeys, AcceleratorTable::kPalette})
        EXPECT_EQ(GetAcceleratorTable(table), 0u);
    EXPECT_EQ(GetMessageLoopTables().main, 0u);
}

TEST_F(MenuBar, TheKeyboardLayoutChoosesTheTablesAndTheShortcutTexts) {
    BuildMenuBar();
    struct { int layout; std::int16_t tables; const char* what; } cases[] = {
        {11, 111, "Canadian French: the program's own tables"},
        {3, 100, "German, which the program does not list: its own language's"},
        {0, 100, "U.S. English"},
    };
    for (const auto& c : cases) {
        sys::SetKeyboardLanguageOverride(c.layout);
        ChooseKeyboardModule(true);
        EXPECT_EQ(GetHeldKeyboardLanguage(), c.layout) << "the layout itself is held for the next comparison";
        EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kMain), ResourceEntries(c.tables))) << c.what;
        EXPECT_TRUE(SameEntries(Loaded(AcceleratorTable::kFunctionKeys), ResourceEntries(c.tables + 400))) << c.what;
    }
    EXPECT_EQ(sys::GetMenuString(bar, 105, sys::kMenuByCommand), "&Save\bCtrl+S");
    // The same layout again changes nothing.
    const sys::AcceleratorHandle main = GetAcceleratorTable(AcceleratorTable::kMain);
    ChooseKeyboardModule(true);
    EXPECT_EQ(GetAcceleratorTable(AcceleratorTable::kMain), main);
}

// A menu bar shorter than the program's (a module's, say): what is missing
// stays unfiled and nothing is read or deleted beyond the entries there are.
TEST_F(MenuBar, AShortMenuBarBuildsWithWhatItHas) {
    SetMainMenuBar(0);
    sys::DestroyMenu(bar);
    bar = sys::NewMenuBar();
    const sys::MenuHandle file = sys::NewPopupMenu(), edit = sys::NewPopupMenu(), style = sys::NewPopupMenu();
    sys::AppendMenuItem(file, 0, 102, "&Open...");
    sys::AppendMenuItem(edit, 0, 201, "&Undo");
    const sys::MenuHandle font = sys::NewPopupMenu();
    sys::AppendMenuItem(font, 0, 11556, "");
    sys::AppendMenuItem(style, sys::kMenuPopup, font, "&Font");
    sys::AppendMenuItem(bar, sys::kMenuPopup, file, "&File");
    sys::AppendMenuItem(bar, sys::kMenuPopup, edit, "&Edit");
    sys::AppendMenuItem(bar, sys::kMenuPopup, style, "&Style");
    SetMainMenuBar(bar);
    Build();
    EXPECT_EQ(GetMenuSlot(kMenuSlotFile), file);
    EXPECT_EQ(GetMenuSlot(kMenuSlotFont), font);
    for (int slot : {kMenuSlotItem, kMenuSlotHelp, kMenuSlotSize, kMenuSlotShape, kMenuSlotDisplay, kMenuSlotNew})
        EXPECT_EQ(GetMenuSlot(slot), 0u) << slot;
    EXPECT_EQ(sys::GetMenuItemCount(edit), 1);
    EXPECT_EQ(sys::GetMenuItemCount(style), 1);
    EXPECT_EQ(GetSizePreset(2), 0);
    EXPECT_EQ(sys::GetMenuString(bar, 102, sys::kMenuByCommand), "&Open...\bCtrl+O");
}

// A table whose size is no multiple of an entry's: the whole entries count,
// the rest is never read.
TEST_F(MenuBar, AKeyFunctionTableOfFortySevenBytesGivesItsFourEntries) {
    const fs::path path = root / "keyboard";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t file = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    std::vector<std::uint8_t> bytes(47, 0xFF);  // the seven after the four entries match everything
    const KeyFunctionEntry entries[4] = {{1, 0x00FFFF2C, 0x00410008}, {2, 0x00FFFF2C, 0x00420008},
                                         {3, 0x00FFFF2C, 0x00430008}, {4, 0x00FFFF2C, 0x00440008}};
    std::memcpy(bytes.data(), entries, sizeof entries);
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &handle, static_cast<std::int32_t>(bytes.size())), 0);
    AddResource(handle, MakeFourCharCode("KFNC"), kTextKeyFunctions, "");
    ASSERT_EQ(GetResourceError(), kResourceOk);
    WriteResourceData(handle);
    ASSERT_EQ(UpdateResourceFile(file), kResourceOk);
    LoadKeyFunctionTables();
    CloseResourceFile(file);
    SetCurrentResourceFile(previous);
    QueueEventRecord event{};
    event.message = 0x100;
    event.modifiers = kModifierControl;
    struct { std::uint32_t key; std::uint16_t function; } cases[] = {{'A', 1}, {'D', 4}, {'E', 0}, {0x25, 0}};
    for (const auto& c : cases) {
        event.wParam = c.key;
        EXPECT_EQ(LookupKeyFunction(event, kTextKeyFunctions), c.function) << c.key;
    }
}

// A keyboard language the program accepts (LANG 3 holds 0xFF) but has no
// tables for: the module of that language serves them, read while they load.
TEST_F(MenuBar, AnAcceptedLanguageWithoutProgramTablesTakesItsModulesTables) {
    const fs::path path = root / "accepting";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t file = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    const std::uint8_t any[] = {0xFF};
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(any, &handle, 1), 0);
    AddResource(handle, MakeFourCharCode("LANG"), 3, "");
    WriteResourceData(handle);
    ASSERT_EQ(UpdateResourceFile(file), kResourceOk);

    std::vector<char> names(4, 0);
    names[0] = 1;
    names.insert(names.end(), kLexopak.c_str(), kLexopak.c_str() + kLexopak.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    RegisterLanguageModules(list);
    FreeHandle(list);
    AdjustLanguageModuleList(0);
    ASSERT_NE(GetLanguageModuleIndex(2), 0);

    BuildMenuBar();
    const std::int16_t before = GetCurrentResourceFile();
    sys::SetKeyboardLanguageOverride(2);
    ChooseKeyboardModule(false);
    EXPECT_EQ(GetHeldKeyboardLanguage(), 2);
    EXPECT_FALSE(Loaded(AcceleratorTable::kMain).empty()) << "the module's table 100";
    EXPECT_EQ(GetCurrentResourceFile(), before) << "the module's file is closed after the loading";
    EXPECT_EQ(sys::GetMenuString(bar, 105, sys::kMenuByCommand), "&Save\bCtrl+S");
    CloseResourceFile(file);
    SetCurrentResourceFile(previous);
    ResetLanguageModules();
}

TEST_F(MenuBar, AnEntryOfAMenuResourceByIndex) {
    EXPECT_EQ(GetMenuResourceEntryText(1, 0), "&File");
    EXPECT_EQ(GetMenuResourceEntryText(1, 9), "");
    EXPECT_EQ(GetMenuResourceEntryText(2, 1), "&Style");
    EXPECT_EQ(GetMenuResourceEntryText(31000, 0), "") << "no such menu";
}

TEST(KeyboardLayouts, XkbLayoutsGiveRegionCodes) {
    struct { const char* layout; int code; } cases[] = {
        {"us", 0}, {"ca", 11}, {"ca(eng)", 0}, {"fr", 1}, {"gb", 2}, {"de", 3}, {"ch(fr)", 18}, {"ch", 19},
        {"ch(de_nodeadkeys)", 19}, {"bg", 72}, {"ro", 73}, {"xx", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::RegionCodeOfXkbLayout(c.layout), c.code) << c.layout;
}

// A module is read as data: loading it maps none of its code into the program.
TEST(LanguageModuleFiles, AModuleIsReadNotLoaded) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const fs::path copy = fs::temp_directory_path() / ("vennar-data-only-" + std::to_string(getpid()) + ".so");
    fs::copy_file(kLexopak, copy, fs::copy_options::overwrite_existing);
    std::vector<char> names(4, 0);
    names[0] = 1;
    const std::string path = copy.string();
    names.insert(names.end(), path.c_str(), path.c_str() + path.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    ResetLanguageModules();
    RegisterLanguageModules(list);
    FreeHandle(list);
    AdjustLanguageModuleList(0);
    LoadInterfaceLanguageModule(2);
    EXPECT_GT(GetInterfaceLanguageResourceFile(), 0);
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find(path), std::string::npos);
    ResetLanguageModules();
    fs::remove(copy);
}

}  // namespace
