#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vennar-program-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
    }
    void TearDown() override {
        CloseAllResourceFiles();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string dir_;
};

TEST_F(ProgramSettingsTest, NumbersByIdAndByText) {
    EXPECT_EQ(SettingsReadNumber(0, kSettingPreferences, kSettingMeltSpeed, kDefaultMeltSpeed), 5u);
    EXPECT_EQ(SettingsWriteNumber(0, kSettingPreferences, kSettingMeltSpeed, 9), 9u);
    EXPECT_EQ(SettingsReadNumber(0, kSettingPreferences, kSettingMeltSpeed, kDefaultMeltSpeed), 9u);
    // The same value by its text, the names coming from the string table.
    EXPECT_EQ(SettingsReadNumber(0, "Preferences", "MeltSpeed", 0), 9u);
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::OpenSettingsKey(sys::kSettingsCurrentUser, "Software\\Zovak\\ZovakVennar Tessoran\\Preferences",
                                   false, &key),
              sys::kSettingsOk);
    std::uint32_t value = 0, size = 4;
    EXPECT_EQ(sys::QuerySettingsValue(key, "MeltSpeed", nullptr, &value, &size), sys::kSettingsOk);
    EXPECT_EQ(value, 9u);
    sys::CloseSettingsKey(key);
}

TEST_F(ProgramSettingsTest, TextValuesKeepTheirTerminator) {
    const char fonts[] = "Symbol;Wingdings";
    SettingsWrite(0, kSettingPreferences, kSettingDoNotTranslate, fonts, 3, sys::kSettingString);
    char buffer[64] = {};
    std::uint32_t size = sizeof buffer, type = 0;
    ASSERT_EQ(SettingsRead(0, kSettingPreferences, kSettingDoNotTranslate, buffer, &size, &type), 0);
    EXPECT_EQ(size, sizeof fonts);
    EXPECT_EQ(type, sys::kSettingString);
    EXPECT_STREQ(buffer, fonts);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(SettingsRead(0, kSettingPreferences, kSettingDoNotTranslate, small, &size), static_cast<int>(sizeof fonts));
}

TEST_F(ProgramSettingsTest, MissingNamesAndKeys) {
    // An id the string table does not hold fails before the store is touched.
    std::uint32_t value = 0, size = 4;
    EXPECT_EQ(SettingsRead(0, kSettingPreferences, 132, &value, &size), -1);
    EXPECT_EQ(SettingsRead(0, 4000, kSettingMeltSpeed, &value, &size), -1);
    EXPECT_EQ(SettingsRead(0, "NoSuchKey", "Value", &value, &size), -1);
    EXPECT_EQ(SettingsReadNumber(0, kSettingVennarCleanup, kSettingRegisterCleanup, kDefaultRegisterCleanup), 0u);
    SettingsWriteNumber(0, kSettingVennarCleanup, kSettingRegisterCleanup, 1);
    EXPECT_EQ(SettingsReadNumber(0, kSettingVennarCleanup, kSettingRegisterCleanup, 0), 1u);
    EXPECT_EQ(SettingsDeleteKey(0, kSettingVennarCleanup), 0);
    EXPECT_EQ(SettingsReadNumber(0, kSettingVennarCleanup, kSettingRegisterCleanup, 7), 7u);
    EXPECT_NE(SettingsDeleteKey(0, kSettingVennarCleanup), 0);
}

}  // namespace
