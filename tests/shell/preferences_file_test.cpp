// Finding, creating and checking the preferences file in a fresh
// configuration folder for each test.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editing/dash_dialog.h"
#include "model/document.h"
#include "model/preference_records.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/preferences_file.h"
#include "shell/quit_cleanup.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/application_preferences.h"
#include "ui/preferences_store.h"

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
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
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

// Without a document the Dashes & Stripes dialog edits the default list,
// which its Save writes to the preferences file.
TEST_F(PreferencesFileTest, DefaultDashStylesSavedWithoutADocumentReachTheFile) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ASSERT_EQ(CurrentDocument, nullptr);
    DashDialogRecord record;
    ASSERT_TRUE(OpenDashDialogRecord(&record));
    DashStyleRecord fresh = NewDialogDashStyle(&record, kDashKind);
    fresh.count = 2;
    fresh.segments[0] = fresh.segments[1] = 0x8000;
    ASSERT_GE(StoreDialogDashStyle(&record, fresh, -1), 0);
    EXPECT_TRUE(SaveDashDialog(&record));
    CloseDashDialogRecord(&record);
    EXPECT_EQ(DefaultDashStyleListUseCount(), 0) << "the list is given back";
    ClosePreferencesFile(false);

    std::int16_t ref = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, (folder / "Vennar Preferences").c_str(), kPermissionReadWrite, &ref),
              kResourceOk);
    Handle saved = LoadResourceFromCurrentFile(MakeFourCharCode("LNDF"), 1);
    ASSERT_NE(saved, kNoHandle);
    DashStyleRecord found{};
    EXPECT_TRUE(FindDashStyleByName("New Dash", &found, saved));
    EXPECT_NE(found.id, 0xFFFF) << "saved with an id of its own";
    CloseResourceFile(ref);
}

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

// The Get Text options the user chose last (bits 15 and 14 of the option
// word at byte 26) are written back when the program quits and are where
// the next start begins.
TEST_F(PreferencesFileTest, TheGetTextOptionsAreKeptOverARestart) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* prefs = GetApplicationPreferences();
    ASSERT_NE(prefs, nullptr);
    const std::uint16_t chosen = static_cast<std::uint16_t>(~prefs->flags26 & 0xC000);
    prefs->flags26 = static_cast<std::uint16_t>((prefs->flags26 & 0x3FFF) | chosen);
    EXPECT_TRUE(QuitCleanup(0, 0));
    ResetQuitCleanup();
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());

    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ASSERT_TRUE(LoadApplicationPreferences());
    ASSERT_NE(GetApplicationPreferences(), nullptr);
    EXPECT_EQ(GetApplicationPreferences()->flags26 & 0xC000, chosen);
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

void SetPreferencesSetting(const std::string& path) {
    ASSERT_EQ(SettingsWrite(0, kSettingPreferences, kSettingVennarPrefs, path.c_str(),
                            static_cast<std::uint32_t>(path.size() + 1), 1),
              0);
}

TEST_F(PreferencesFileTest, TheSettingsPathComesFirstAndABadOneFallsBackWithMessage108) {
    // A folder in the setting: the file is looked for, and created, inside it... when it can be.
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ClosePreferencesFile(true);
    fs::rename(folder / "Vennar Preferences", elsewhere / "Vennar Preferences");
    SetPreferencesSetting(elsewhere.string());
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(GetPreferencesFilePath(), (elsewhere / "Vennar Preferences").string());
    ClosePreferencesFile(false);

    // A path that cannot be made: message 108, then the usual place.
    SetPreferencesSetting((root / "missing" / "folder" / "Prefs").string());
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageRegistryPathInvalid});
    EXPECT_EQ(GetPreferencesFilePath(), (folder / "Vennar Preferences").string());
    SettingsDeleteKey(0, kSettingPreferences);
}

// A settings path in a read-only place is as bad a path as any: message 108,
// and the file is made in the usual place.
std::string gReadOnlyPlace;
std::int16_t CreateUnlessReadOnly(const char* path) {
    if (std::string(path).rfind(gReadOnlyPlace, 0) == 0) return kErrorWriteProtected;
    return CreateResourceFileByName(path);
}

TEST_F(PreferencesFileTest, ASettingsPathInAReadOnlyPlaceFallsBackWithMessage108) {
    gReadOnlyPlace = (root / "read-only").string();
    SetPreferencesSetting(gReadOnlyPlace + "/Prefs");
    SetPreferencesFileOperations({nullptr, CreateUnlessReadOnly});
    std::uint8_t isNew = 0, upgraded = 0;
    EXPECT_EQ(Start(&isNew, &upgraded), 0);
    SetPreferencesFileOperations({});
    SettingsDeleteKey(0, kSettingPreferences);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageRegistryPathInvalid});
    EXPECT_EQ(GetPreferencesFilePath(), (folder / "Vennar Preferences").string());
}

TEST_F(PreferencesFileTest, ANewFileReceivesTheDefaultsOfTheInstallList) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    ASSERT_EQ(InstallDefaultResources(), 0);
    for (FourCharCode type : {MakeFourCharCode("UTIL"), MakeFourCharCode("LANG"), MakeFourCharCode("CEST"),
                              MakeFourCharCode("DAUX"), MakeFourCharCode("HJHL"), MakeFourCharCode("PJOB"),
                              MakeFourCharCode("STYP"), MakeFourCharCode("STYT"), MakeFourCharCode("LNDF")})
        EXPECT_GT(CountResourcesInCurrentFile(type), 0) << type;
    Handle application = LoadResourceFromCurrentFile(kPreferencesType, kApplicationPreferencesId);
    ASSERT_NE(application, 0u);
    EXPECT_EQ(GetHandleSize(application), 512);
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(PreferencesFileTest, AnOlderFilesRecordsAreRebuiltFromTheTemplates) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    // A 3.1 application record of 236 bytes: scrolling speed at 148, grid colour at 110.
    std::vector<std::uint8_t> old(236, 0);
    old[148] = 99;
    old[110] = 0x12;
    old[158] = 30;
    Handle record = 0;
    ASSERT_EQ(CopyBytesToNewHandle(old.data(), &record, 236), 0);
    AddResource(record, kPreferencesType, kApplicationPreferencesId, "");
    ASSERT_EQ(GetResourceError(), kResourceOk);
    ClosePreferencesFile(true);
    SetFileVersion(0x03108000);
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    EXPECT_EQ(upgraded, 1);
    Handle upgradedRecord = LoadResourceFromCurrentFile(kPreferencesType, kApplicationPreferencesId);
    ASSERT_NE(upgradedRecord, 0u);
    ASSERT_EQ(GetHandleSize(upgradedRecord), 512);
    const auto* preferences = DerefHandleAs<const ApplicationPreferences>(upgradedRecord);
    EXPECT_EQ(preferences->scrollSpeed, 99);
    EXPECT_EQ(preferences->colours[7].red, 0x12) << "the grid colour moved from 110 to 114";
    EXPECT_EQ(preferences->dragDelay, 30);
    EXPECT_EQ(preferences->autoSaveInterval, IntToFixed(5)) << "what 3.1 did not have keeps its default";
}

TEST_F(PreferencesFileTest, AWriteThatFailsIsReportedNotDropped) {
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(Start(&isNew, &upgraded), 0);
    Handle kerning = LoadResourceFromCurrentFile(MakeFourCharCode("KTFN"), 0);
    ASSERT_NE(kerning, 0u);
    FailFileTransfersAfter(0, 100, EIO);
    EXPECT_NE(SavePreferencesFile(kerning), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessagePreferencesAccess});
}

}  // namespace
