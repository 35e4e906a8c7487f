// The resources start-up reads: the string lists whose counts it checks, the
// shared patterns, the About layout and the cursors, in the program and in
// the International English module.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "system/menu/menu.h"
#include "system/controls/dialog_template.h"
#include "system/module/module.h"

namespace {

struct Module {
    sys::ModuleResourceTable table;
    bool Load(const std::string& path) { return sys::ReadModuleResources(path, table) == sys::ModuleError::kNone; }
    bool Data(const sys::ResourceKey& type, std::uint16_t id, std::vector<std::uint8_t>& data) const {
        const sys::ModuleResourceEntry* entry = sys::FindModuleResource(table, type, sys::ResourceKey::Id(id));
        return entry != nullptr && sys::LoadModuleResource(table, *entry, data);
    }
    // A string list: a 16-bit count, then that many NUL-terminated strings.
    std::vector<std::string> Strings(std::uint16_t id) const {
        std::vector<std::uint8_t> data;
        std::vector<std::string> out;
        if (!Data(sys::ResourceKey::Name("STRZ"), id, data) || data.size() < 2) return out;
        std::size_t count = data[0] | (data[1] << 8), at = 2;
        for (std::size_t i = 0; i < count && at < data.size(); ++i) {
            std::size_t end = at;
            while (end < data.size() && data[end] != 0) ++end;
            out.emplace_back(reinterpret_cast<const char*>(data.data()) + at, end - at);
            at = end + 1;
        }
        EXPECT_EQ(out.size(), count) << "list " << id << " ends before its count";
        EXPECT_EQ(at, data.size()) << "list " << id << " has bytes after its last string";
        return out;
    }
};

class BaseResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(program.Load(sys::GetProgramModulePath()));
        ASSERT_TRUE(lexopak.Load(std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so"));
    }
    static Module program, lexopak;
};
Module BaseResources::program, BaseResources::lexopak;

TEST_F(BaseResources, ListsHoldTheCountsStartUpChecksInBothModules) {
    struct { std::uint16_t id; std::size_t count; } lists[] = {
        {500, 527}, {501, 28}, {502, 181}, {507, 83}, {510, 17}};
    for (const auto& list : lists) {
        EXPECT_EQ(program.Strings(list.id).size(), list.count) << list.id;
        EXPECT_EQ(lexopak.Strings(list.id).size(), list.count) << list.id;
    }
}

TEST_F(BaseResources, TextsAtTheirIndexes) {
    struct { std::uint16_t id; int index; const char* programText; const char* moduleText; } cases[] = {
        {500, 4, "Vennar Preferences", "Vennar Preferences"},
        {500, 5, "Vennar.prf", "Vennar.prf"},
        {500, 276, "Find \"", "Find \""},
        {500, 277, "\"", "\""},
        {500, 279, "Creating Vennar Preferences file.", "Creating Vennar Preferences file."},
        {500, 397, "ZovakVennar Tessoran (tm)", "ZovakVennar Tessoran (tm)"},
        {500, 226, "Colors", "Colours"},
        {500, 498, "&Undo Typing\tCtrl+Z", "&Undo Typing\tCtrl+Z"},
        {500, 527, "&Redo Split Box", "&Redo Split Box"},
        {501, 21, "Out of memory.", "Out of memory."},
        {502, 2, "ZovakVennar Tessoran has been damaged. Please contact Zovak for assistance.",
         "ZovakVennar Tessoran has been damaged. Please contact Zovak for assistance."},
        {507, 75, "OK to delete the existing clipping for this picture?",
         "OK to delete the existing clipping for this picture?"},
        {507, 76, "This will delete an item from the library and cannot be undone.  OK to continue?",
         "This will delete an item from the library and cannot be undone.  OK to continue?"},
        {507, 83, "Static object", "Static object"},
        {510, 1, "Overprint", "Overprint"},
        {510, 17, "Multi-color range", "Multi-colour range"},
        {393, 15, "4.0 Optimized", "4.0 Optimised"},
        {392, 29, "Vennmods software has an invalid Vennmod library version (vtlibver).",
         "Vennmods software has an invalid Vennmod library version (vtlibver)."},
        {504, 84, "Style: ^1, Level: ^2, Number: ^3, Format As: ^4", "Style: ^1, Level: ^2, Number: ^3, Format As: ^4"},
        {538, 1, "Gray", "Grey"},
        {600, 2, "All ZovakVennar Files", "All ZovakVennar Files"},
        {700, 12, "B\xe9zier Picture Box tool", "B\xe9zier Picture Box tool"},
        {702, 2, "Center Tab", "Centre Tab"},
        {7000, 9, "Registration", "Registration"},
        {7001, 11, "Triple", "Triple"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> p = program.Strings(c.id), m = lexopak.Strings(c.id);
        ASSERT_GE(p.size(), std::size_t(c.index));
        ASSERT_GE(m.size(), std::size_t(c.index));
        EXPECT_EQ(p[c.index - 1], c.programText) << c.id << "/" << c.index;
        EXPECT_EQ(m[c.index - 1], c.moduleText) << c.id << "/" << c.index;
    }
}

TEST_F(BaseResources, PatternsAndAboutLayout) {
    const std::uint8_t patterns[5][8] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE},
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11},
        {0, 0, 0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(program.Data(sys::ResourceKey::Name("PAT "), i + 1, data) ||
                    program.Data(sys::ResourceKey::Name("PAT"), i + 1, data)) << i + 1;
        ASSERT_EQ(data.size(), 8u);
        EXPECT_EQ(std::memcmp(data.data(), patterns[i], 8), 0) << i + 1;
    }
    const std::int16_t layout[12] = {25, 114, 25, 260, 131, 0, 244, 35, 243, 130, 217, 185};
    for (const Module* module : {&program, &lexopak}) {
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(module->Data(sys::ResourceKey::Name("XYOF"), 1, data));
        ASSERT_EQ(data.size(), 24u);
        EXPECT_EQ(std::memcmp(data.data(), layout, 24), 0);
        ASSERT_TRUE(module->Data(sys::ResourceKey::Name("UTIL"), 5, data));
        ASSERT_EQ(data.size(), 16u);
        EXPECT_EQ(data[9], '?');
        EXPECT_EQ(data[10], '/');
        EXPECT_EQ(data[11], '\\');
        EXPECT_EQ(data[12], 1) << "the Utilities menu carries the spelling entries";
    }
    // Find/Change's escape keys: one table in both, one key per escape letter.
    std::vector<std::uint8_t> programKeys, moduleKeys;
    ASSERT_TRUE(program.Data(sys::ResourceKey::Name("UTIL"), 10, programKeys));
    ASSERT_TRUE(lexopak.Data(sys::ResourceKey::Name("UTIL"), 10, moduleKeys));
    EXPECT_EQ(programKeys.size(), 13u);
    EXPECT_EQ(programKeys, moduleKeys);
}

TEST_F(BaseResources, EveryCursorOfTheCursorTableIsPresent) {
    const std::uint16_t ids[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012,
                                 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1022, 1023, 1024, 1025,
                                 1026, 1027, 1028, 1029, 1030, 1032, 1033, 1034, 1035, 1036, 1037, 1038,
                                 1039, 1040, 1041, 1042, 1050, 1051, 1052, 1053, 1054};
    for (std::uint16_t id : ids) {
        std::vector<std::uint8_t> data;
        EXPECT_TRUE(program.Data(sys::ResourceKey::Id(sys::kResourceTypeGroupCursor), id, data)) << id;
    }
}

// The module carries every interface resource of the program that a language
// module holds: string lists, dialogs, menus, string-table blocks, accelerator
// and key tables, and UTIL 5 and 10. Those without texts of their own are the
// program's bytes exactly; the program's own lists, templates, menus and blocks
// that no module carries stay out.
TEST_F(BaseResources, TheModuleCarriesTheProgramsInterfaceResources) {
    struct Kind {
        sys::ResourceKey type;
        std::vector<std::pair<int, int>> programOnly;  // id ranges, inclusive
        std::vector<int> ownTexts;
    };
    const Kind kinds[] = {
        {sys::ResourceKey::Name("STRZ"),
         {{503, 503}, {511, 511}, {516, 517}, {520, 520}, {546, 548}, {550, 550}, {800, 806}, {998, 999}, {1042, 1042}},
         {391, 392, 393, 395, 495, 500, 502, 504, 507, 510, 513, 519, 530, 538, 544, 545, 701, 702, 707, 716, 717}},
        {sys::ResourceKey::Id(sys::kResourceTypeDialog), {{241, 242}},
         {134, 154, 162, 169, 195, 226, 231, 247, 248, 266, 292, 294, 295, 299, 300, 304, 404, 524, 1131, 1133, 1134,
          1136}},
        {sys::ResourceKey::Id(sys::kResourceTypeMenu), {{502, 504}},
         {1, 2, 4, 20, 62, 63, 72, 73, 83, 131, 138, 200, 390, 512}},
        {sys::ResourceKey::Id(sys::kResourceTypeString), {{9, 11}}, {}},
        {sys::ResourceKey::Id(sys::kResourceTypeAccelerator), {{111, 111}, {211, 211}, {311, 311}, {411, 411},
                                                               {511, 511}, {611, 611}, {1111, 1111}}, {}},
        {sys::ResourceKey::Name("KFNC"), {{211, 211}, {411, 411}, {511, 511}}, {}},
        {sys::ResourceKey::Name("TTIP"), {}, {}},
        {sys::ResourceKey::Name("HELP"), {}, {}},
    };
    int compared = 0;
    for (const Kind& kind : kinds)
        for (const sys::ModuleResourceEntry& entry : program.table.entries) {
            if (!entry.type.Matches(kind.type) || entry.name.isName) continue;
            const int id = entry.name.id;
            bool programOnly = false;
            for (const auto& range : kind.programOnly) programOnly = programOnly || (id >= range.first && id <= range.second);
            std::vector<std::uint8_t> mine, theirs;
            const bool carried = lexopak.Data(kind.type, static_cast<std::uint16_t>(id), theirs);
            EXPECT_EQ(carried, !programOnly) << kind.type.ToString() << " " << id;
            if (!carried || programOnly) continue;
            if (std::find(kind.ownTexts.begin(), kind.ownTexts.end(), id) != kind.ownTexts.end()) continue;
            ASSERT_TRUE(program.Data(kind.type, static_cast<std::uint16_t>(id), mine));
            EXPECT_EQ(mine, theirs) << kind.type.ToString() << " " << id << " differs from the program's";
            ++compared;
        }
    EXPECT_GT(compared, 20);
    // The module's string lists: the 64 of the interface, the texts of the
    // library file dialogs (552), of the book palette (553) and of the Save
    // Page as EPS page (168).
    std::vector<int> lists, expected;
    for (const sys::ModuleResourceEntry& entry : lexopak.table.entries)
        if (entry.type.Matches(sys::ResourceKey::Name("STRZ")) && !entry.name.isName) lists.push_back(entry.name.id);
    std::sort(lists.begin(), lists.end());
    for (const auto& range : std::vector<std::pair<int, int>>{
             {168, 168}, {390, 395}, {495, 502}, {504, 507}, {510, 510}, {513, 513}, {518, 519}, {530, 538}, {544, 545},
             {551, 553}, {600, 600}, {605, 605}, {610, 610}, {615, 622}, {625, 625}, {627, 628}, {630, 630},
             {635, 635}, {640, 641}, {700, 707}, {716, 717}, {7000, 7001}})
        for (int id = range.first; id <= range.second; ++id) expected.push_back(id);
    EXPECT_EQ(lists, expected);
    for (std::uint16_t id : {5, 10}) {
        std::vector<std::uint8_t> mine, theirs;
        ASSERT_TRUE(program.Data(sys::ResourceKey::Name("UTIL"), id, mine));
        ASSERT_TRUE(lexopak.Data(sys::ResourceKey::Name("UTIL"), id, theirs)) << id;
        EXPECT_EQ(mine, theirs) << "UTIL " << id;
    }
}

// The module's menu bar is the program's with the language's spellings: the
// same entries, ids and pop-ups in the same places.
TEST_F(BaseResources, TheModulesMenuBarMatchesTheProgramsEntryForEntry) {
    std::vector<std::uint8_t> mine, theirs;
    ASSERT_TRUE(program.Data(sys::ResourceKey::Id(sys::kResourceTypeMenu), 1, mine));
    ASSERT_TRUE(lexopak.Data(sys::ResourceKey::Id(sys::kResourceTypeMenu), 1, theirs));
    const sys::MenuHandle a = sys::LoadMenuFromTemplate(mine.data(), mine.size());
    const sys::MenuHandle b = sys::LoadMenuFromTemplate(theirs.data(), theirs.size());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    std::vector<std::string> differing;
    std::function<void(sys::MenuHandle, sys::MenuHandle)> walk = [&](sys::MenuHandle x, sys::MenuHandle y) {
        ASSERT_EQ(sys::GetMenuItemCount(x), sys::GetMenuItemCount(y));
        for (int i = 0; i < sys::GetMenuItemCount(x); ++i) {
            EXPECT_EQ(sys::GetMenuItemId(x, i), sys::GetMenuItemId(y, i));
            const std::string left = sys::GetMenuString(x, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
            const std::string right = sys::GetMenuString(y, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
            if (left != right) differing.push_back(left + " / " + right);
            const sys::MenuHandle subX = sys::GetSubMenu(x, i), subY = sys::GetSubMenu(y, i);
            ASSERT_EQ(subX != 0, subY != 0);
            if (subX != 0) walk(subX, subY);
        }
    };
    walk(a, b);
    // Only the spellings differ; the Story Language entry names the language itself.
    EXPECT_EQ(differing, (std::vector<std::string>{"C&olors... / C&olours...", "&Color / &Colour",
                                                   "&Centered / &Centred", "U.S. English / International English",
                                                   "Show &Colors / Show &Colours"}));
    sys::DestroyMenu(a);
    sys::DestroyMenu(b);
}

// No label of a dialog lies over a field beside it: the label would paint
// over the start of the field's text. The Measurements palette is left out:
// its modes show other fields at the same places.
TEST_F(BaseResources, NoLabelCoversAFieldInAnyDialog) {
    using sys::kClassAtomComboBox, sys::kClassAtomEdit, sys::kClassAtomStatic;
    const std::uint16_t kAlternateLayouts[] = {175};
    for (const Module* module : {&program, &lexopak}) {
        int checked = 0;
        for (const sys::ModuleResourceEntry& entry : module->table.entries) {
            if (!entry.type.Matches(sys::ResourceKey::Id(sys::kResourceTypeDialog)) || entry.name.isName) continue;
            const auto id = static_cast<std::uint16_t>(entry.name.id);
            if (std::find(std::begin(kAlternateLayouts), std::end(kAlternateLayouts), id) != std::end(kAlternateLayouts))
                continue;
            std::vector<std::uint8_t> data;
            ASSERT_TRUE(sys::LoadModuleResource(module->table, entry, data));
            sys::DialogTemplate dialog;
            if (sys::ParseDialogTemplate(data.data(), data.size(), dialog) != sys::DialogTemplateError::kNone) continue;
            ++checked;
            auto atom = [](const sys::DialogItemTemplate& item) {
                return item.windowClass.IsOrdinal() ? item.windowClass.ordinal : 0;
            };
            for (const auto& label : dialog.items) {
                if (atom(label) != kClassAtomStatic) continue;
                for (const auto& field : dialog.items) {
                    if (atom(field) != kClassAtomEdit && atom(field) != kClassAtomComboBox) continue;
                    // A combo box's height holds its drop-down list: its field is 12 units high.
                    const int fieldHeight = atom(field) == kClassAtomComboBox ? std::min<int>(field.cy, 12) : field.cy;
                    const bool overlap = label.x < field.x + field.cx && field.x < label.x + label.cx &&
                                         label.y < field.y + fieldHeight && field.y < label.y + label.cy;
                    EXPECT_FALSE(overlap) << "dialog " << id << ": label " << label.id << " over field " << field.id;
                }
            }
        }
        EXPECT_GT(checked, 100);
    }
}

}  // namespace
