// Finding, creating and checking the preferences file in a fresh
// configuration folder for each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::int16_t> gMessages;
void RecordMessage(std::int16_t message) { gMessages.push_back(message); }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool resources = false;
        if (!resources) {
            ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);
            resources = true;
        }
        char pattern[] = "/tmp/vennar-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        folder = root / "vennar";
        gMessages.clear();
        SetPreferencesMessageHandler(RecordMessage);
        ASSERT_FALSE(fs::exists(fs::path(sys::GetProgramFolder()) / "Vennar Preferences"));
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        SetPreferencesMessageHandler(nullptr);
        fs::remove_all(root);
    }
    // Opens and checks the way start-up does; answers 0 or -1.
    std::int16_t Start(std::uint8_t* isNew, std::uint8_t* upgraded) {
        if (OpenPreferencesFile(isNew) != 0) return -1;
        return CheckPreferencesVersion(upgraded);
    }
    // Rewrites vers 128 of a closed file with the version given.
    void SetFileVersion(std::uint32_t version) {
        std::int16_t ref = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, (folder / "Vennar Preferences").c_str(), kPermissionReadWrite, &ref),
                  kResourceOk);
        Handle record = LoadResourceFromCurrentFile(MakeFourCharCode("vers"), 128);
        ASSERT_NE(record, 0u);
        auto* bytes = static_cast<std::uint8_t*>(DerefHandle(record));
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
        MarkResourceChanged(record);
        ASSERT_EQ(UpdateResourceFile(ref), kResourceOk);
        CloseResourceFile(ref);
    }
    fs::path root, folder;
};

TEST_F(PreferencesFileTest, AColdStartCreatesTheFileAndASecondStartReadsIt) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(upgraded, 0);
    EXPECT_EQ(GetPreferencesFilePath(), (folder / "Vennar Preferences").string());
    Handle fonts = LoadResourceFromCurrentFile(MakeFourCharCode("KTFN"), 0);
    ASSERT_NE(fonts, 0u);
    EXPECT_EQ(GetHandleSize(fonts), 158);
    EXPECT_EQ(*static_cast<std::uint32_t*>(DerefHandle(fonts)), 158u);
    EXPECT_NE(LoadResourceFromCurrentFile(MakeFourCharCode("vers"), 129), 0u);
    EXPECT_EQ(ClosePreferencesFile(true), 0);

    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(upgraded, 0);
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(PreferencesFileTest, AFileOfTheOlderNameIsRenamedAndKept) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ClosePreferencesFile(true);
    fs::rename(folder / "Vennar Preferences", folder / "Vennar.prf");
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(isNew, 0);
    EXPECT_TRUE(fs::exists(folder / "Vennar Preferences"));
    EXPECT_FALSE(fs::exists(folder / "Vennar.prf"));
}

TEST_F(PreferencesFileTest, ANewerFileStopsStartUpAndIsLeftUntouched) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ClosePreferencesFile(true);
    SetFileVersion(0x05000000);
    std::string before = ReadAll(folder / "Vennar Preferences");
    EXPECT_EQ(Start(&isNew, &upgraded), -1);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessagePreferencesIncompatible});
    EXPECT_EQ(GetPreferencesFileReference(), 0);
    EXPECT_EQ(ReadAll(folder / "Vennar Preferences"), before);
}

TEST_F(PreferencesFileTest, AnOlderFileIsUpgradedToTheProgramsVersion) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ClosePreferencesFile(true);
    SetFileVersion(0x03108000);
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(upgraded, 1);
    ClosePreferencesFile(true);
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(upgraded, 0);
}

TEST_F(PreferencesFileTest, AFileThatIsNotAResourceFileShowsMessage12) {
    fs::create_directories(folder);
    std::ofstream(folder / "Vennar Preferences") << "not a resource file";
    std::uint8_t isNew = 0;
    EXPECT_EQ(OpenPreferencesFile(&isNew), -1);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessagePreferencesAccess});
}

}  // namespace
