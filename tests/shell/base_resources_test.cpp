// The resources start-up reads: the string lists whose counts it checks, the
// shared patterns, the About layout and the cursors, in the program and in
// the International English module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
        {500, 527}, {501, 28}, {502, 181}, {507, 75}, {510, 17}};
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
        {510, 1, "Overprint", "Overprint"},
        {510, 17, "Multi-color range", "Multi-colour range"},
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

}  // namespace
