// Strings of any list-shaped resource, the keyboard's language from the
// user's settings, and long path names.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.h"
#include "platform/resource_file.h"
#include "system/settings/settings.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/system_queries.h"

namespace {

class SystemQueriesTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        char pattern[] = "/tmp/vennar-queries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
        ListsFrameworkTest::TearDown();
    }
    std::string dir_;
};

TEST_F(SystemQueriesTest, EntriesOfListShapedResourcesOfAnyType) {
    constexpr FourCharCode kType = MakeFourCharCode("CLST");
    struct Case {
        std::int16_t id, index;
        const char* text;
    };
    const Case cases[] = {{9130, 1, "one"}, {9130, 3, "three"}, {9130, 4, ""}, {9130, 0, ""},
                          {9131, 1, "only"}, {9131, 2, ""},  // the second string has no end
                          {9199, 1, ""}};
    for (const Case& c : cases) {
        char buffer[16] = "junk";
        GetIndexedStringOfType(buffer, sizeof buffer, c.id, c.index, kType);
        EXPECT_STREQ(buffer, c.text) << c.id << " " << c.index;
    }
    char buffer[16];
    EXPECT_EQ(GetIndexedStringOfType(buffer, sizeof buffer, 9199, 1, kType), kResourceNotFound);
    EXPECT_EQ(GetIndexedStringOfType(buffer, sizeof buffer, 9130, 2, kType), kResourceOk);
    char small[3];
    GetIndexedStringOfType(small, sizeof small, 9130, 3, kType);
    EXPECT_STREQ(small, "th");
}

TEST_F(SystemQueriesTest, TheKeyboardLanguageComesFromThePreloadSetting) {
    EXPECT_LT(GetKeyboardLanguageCode(), 0);  // nothing to read
    EXPECT_EQ(GetKeyboardLanguageCode() & 0xFFFF, RegionCodeForLanguage(0x0409));
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::CreateSettingsKey(sys::kSettingsCurrentUser, "Keyboard Layout\\Preload", &key), sys::kSettingsOk);
    const char* german = "00000407";
    ASSERT_EQ(sys::SetSettingsValue(key, "", sys::kSettingString, german, 9), sys::kSettingsOk);
    EXPECT_EQ(GetKeyboardLanguageCode(), RegionCodeForLanguage(0x0407));
    const char* french = "0000040c";
    ASSERT_EQ(sys::SetSettingsValue(key, "1", sys::kSettingString, french, 9), sys::kSettingsOk);
    EXPECT_EQ(GetKeyboardLanguageCode(), RegionCodeForLanguage(0x040C));  // value 1 comes first
    ASSERT_EQ(sys::SetSettingsValue(key, "1", sys::kSettingString, "n/a", 4), sys::kSettingsOk);
    EXPECT_EQ(GetKeyboardLanguageCode(), RegionCodeForLanguage(0x0407));
    sys::CloseSettingsKey(key);
}

TEST_F(SystemQueriesTest, PathComponentsTakeTheirNamesOnDisk) {
    std::filesystem::create_directories(dir_ + "/Reports/March");
    std::ofstream(dir_ + "/Reports/March/Summary.TXT") << "x";
    EXPECT_EQ(ExpandToLongPathName(dir_ + "/reports/MARCH/summary.txt"), dir_ + "/Reports/March/Summary.TXT");
    EXPECT_EQ(ExpandToLongPathName(dir_ + "/Reports/missing/summary.txt"), dir_ + "/Reports/missing/summary.txt");
    EXPECT_EQ(ExpandToLongPathName(""), "");
}

// Folders of a path text join the list after those it has, numbered on.
TEST_F(SystemQueriesTest, SearchFoldersJoinTheListNumberedOn) {
    const char* first[] = {"/usr/share/fonts"};
    Handle list = NewFolderList(first, 1);
    ASSERT_NE(list, kNoHandle);
    std::uint16_t from = 0, to = 9;
    ASSERT_TRUE(AddSearchFolders(list, " /opt/filters | Plugins;;/tmp/more ", &from, &to));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 4);
    ASSERT_EQ(CountFolderListEntries(list), 4);
    char path[1024];
    char program[1024];
    MakeSpecialFolderPath(program, "Plugins", kFolderProgram);
    ASSERT_TRUE(GetFolderListEntry(path, sizeof path, "x.so", list, 3));
    EXPECT_EQ(std::string(path), std::string(program) + "/x.so");
    ASSERT_TRUE(GetFolderListEntry(path, sizeof path, nullptr, list, 2));
    EXPECT_EQ(std::string(path), "/opt/filters/");
    from = 7;
    ASSERT_TRUE(AddSearchFolders(list, " ; | ", &from, &to));  // names none: nothing changes
    EXPECT_EQ(from, 7);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(CountFolderListEntries(list), 4);
    FreeHandle(list);
}

// A module with a version resource is named by its description; one without by its file name.
TEST_F(SystemQueriesTest, ModulesAreNamedByTheirDescriptions) {
    const std::string lexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
    char path[256];
    std::snprintf(path, sizeof path, "%s", lexopak.c_str());
    GetFileDescription(path, sizeof path, true);
    EXPECT_STREQ(path, "ZovakVennar Tessoran International English (Lexopak.so)");
    std::snprintf(path, sizeof path, "%s", lexopak.c_str());
    GetFileDescription(path, sizeof path, false);
    EXPECT_STREQ(path, "ZovakVennar Tessoran International English");
    std::snprintf(path, sizeof path, "%s", UI_LISTS_FIXTURE);
    GetFileDescription(path, sizeof path, true);
    EXPECT_STREQ(path, "ui_lists_fixture.so");
    char small[8];
    std::snprintf(small, sizeof small, "%s", "/a/b.so");
    GetFileDescription(small, sizeof small, true);
    EXPECT_STREQ(small, "b.so");
}

// The display settings are read afresh each time: missing ones are 0.
TEST_F(SystemQueriesTest, DisplayCompatibilityComesFromTheDeviceKey) {
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::CreateSettingsKey(sys::kSettingsLocalMachine, kDisplayDeviceKey, &key), sys::kSettingsOk);
    const std::uint32_t rops = 3, depth = 24;
    ASSERT_EQ(sys::SetSettingsValue(key, "Brush ROPs to BitBlt", sys::kSettingNumber, &rops, 4), sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Color Depth", sys::kSettingNumber, &depth, 4), sys::kSettingsOk);
    ReadDisplayCompatibility();
    EXPECT_EQ(GetDisplayCompatibilityValue(), 3);
    EXPECT_EQ(GetDisplayColorDepthSetting(), 24);
    EXPECT_EQ(GetDisplayBrushRopsSetting(), 0);
    ASSERT_EQ(sys::DeleteSettingsValue(key, "Brush ROPs to BitBlt"), sys::kSettingsOk);
    sys::CloseSettingsKey(key);
    ReadDisplayCompatibility();
    EXPECT_EQ(GetDisplayCompatibilityValue(), 0);
    EXPECT_EQ(GetDisplayColorDepthSetting(), 24);
    EXPECT_EQ(CloseDisplayCompatibility(), 0);
}

}  // namespace
