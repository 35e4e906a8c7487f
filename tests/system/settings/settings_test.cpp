#include "system/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vennar-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string FileText() {
        std::ifstream in(sys::GetSettingsFilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int FilesInFolder() {
        int count = 0;
        DIR* d = opendir((dir_ + "/vennar").c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++count;
        closedir(d);
        return count;
    }
    sys::SettingsKey Create(const char* path) {
        sys::SettingsKey key = 0;
        EXPECT_EQ(sys::CreateSettingsKey(sys::kSettingsCurrentUser, path, &key), sys::kSettingsOk);
        return key;
    }
    std::string dir_;
};

TEST_F(SettingsTest, ValuesOfEveryTypeReadBackAsStored) {
    EXPECT_EQ(sys::GetConfigurationFolder(), dir_ + "/vennar");
    sys::SettingsKey key = Create("Software\\Maker\\Program\\Preferences");
    std::uint32_t number = 5;
    const char text[] = "Quote \" and \\ and \xE9";
    const std::uint8_t blob[] = {0, 1, 2, 0xFF};
    const char embedded[] = "a\0b";  // a text value holding a NUL before its end
    ASSERT_EQ(sys::SetSettingsValue(key, "MeltSpeed", sys::kSettingNumber, &number, 4), sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Name", sys::kSettingString, text, sizeof text), sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Blob", sys::kSettingBinary, blob, sizeof blob), sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Odd", sys::kSettingString, embedded, 3), sys::kSettingsOk);
    ASSERT_EQ(sys::SetSettingsValue(key, "Empty", sys::kSettingBinary, nullptr, 0), sys::kSettingsOk);
    sys::CloseSettingsKey(key);

    // Read through a fresh key, with names in another case.
    sys::SettingsKey again = 0;
    ASSERT_EQ(sys::OpenSettingsKey(sys::kSettingsCurrentUser, "software\\MAKER\\program\\preferences", false, &again),
              sys::kSettingsOk);
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string bytes;
    } cases[] = {
        {"meltspeed", sys::kSettingNumber, std::string("\x05\0\0\0", 4)},
        {"NAME", sys::kSettingString, std::string(text, sizeof text)},
        {"Blob", sys::kSettingBinary, std::string(reinterpret_cast<const char*>(blob), sizeof blob)},
        {"Odd", sys::kSettingString, std::string(embedded, 3)},
        {"Empty", sys::kSettingBinary, std::string()},
    };
    for (const auto& c : cases) {
        std::uint32_t type = 0, size = 0;
        ASSERT_EQ(sys::QuerySettingsValue(again, c.name, &type, nullptr, &size), sys::kSettingsOk) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        std::string data(size, '\0');
        ASSERT_EQ(sys::QuerySettingsValue(again, c.name, nullptr, data.data(), &size), sys::kSettingsOk);
        EXPECT_EQ(data, c.bytes) << c.name;
    }
    char small[3];
    std::uint32_t size = sizeof small;
    EXPECT_EQ(sys::QuerySettingsValue(again, "Name", nullptr, small, &size), sys::kSettingsMoreData);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(sys::QuerySettingsValue(again, "Missing", nullptr, nullptr, &size), sys::kSettingsNotFound);
    EXPECT_NE(FileText().find("\"MeltSpeed\"=dword:00000005"), std::string::npos);
}

TEST_F(SettingsTest, AFailedWriteLeavesTheStoreAsItWas) {
    sys::SettingsKey key = Create("Software\\Maker");
    std::uint32_t one = 1, two = 2;
    ASSERT_EQ(sys::SetSettingsValue(key, "Value", sys::kSettingNumber, &one, 4), sys::kSettingsOk);
    const std::string before = FileText();
    sys::FailNextSettingsWrite(10);
    EXPECT_EQ(sys::SetSettingsValue(key, "Value", sys::kSettingNumber, &two, 4), sys::kSettingsWriteFault);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(FilesInFolder(), 2);  // the store and its lock file, no temporary left behind
    std::uint32_t read = 0, size = 4;
    ASSERT_EQ(sys::QuerySettingsValue(key, "Value", nullptr, &read, &size), sys::kSettingsOk);
    EXPECT_EQ(read, 1u);  // the change that failed is not seen either
}

TEST_F(SettingsTest, ChangesOfAnotherProcessAreSeen) {
    sys::SettingsKey key = Create("Software\\Shared");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sys::SettingsKey k = 0;
        sys::OpenSettingsKey(sys::kSettingsCurrentUser, "Software\\Shared", true, &k);
        std::uint32_t value = 42;
        _exit(sys::SetSettingsValue(k, "FromChild", sys::kSettingNumber, &value, 4) == sys::kSettingsOk ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::uint32_t value = 0, size = 4;
    ASSERT_EQ(sys::QuerySettingsValue(key, "FromChild", nullptr, &value, &size), sys::kSettingsOk);
    EXPECT_EQ(value, 42u);
}

TEST_F(SettingsTest, KeysAreCreatedEnumeratedAndDeleted) {
    sys::SettingsKey program = Create("Software\\Maker\\Program");
    sys::SettingsKey cleanup = 0;
    ASSERT_EQ(sys::CreateSettingsKey(program, "Cleanup\\Deep", &cleanup), sys::kSettingsOk);
    std::uint32_t value = 1;
    sys::SetSettingsValue(cleanup, "Register", sys::kSettingNumber, &value, 4);
    Create("Software\\Maker\\Program\\Preferences");
    std::string name;
    EXPECT_EQ(sys::EnumerateSettingsKeys(program, 0, &name), sys::kSettingsOk);
    EXPECT_EQ(name, "Cleanup");
    EXPECT_EQ(sys::EnumerateSettingsKeys(program, 1, &name), sys::kSettingsOk);
    EXPECT_EQ(name, "Preferences");
    EXPECT_EQ(sys::EnumerateSettingsKeys(program, 2, &name), sys::kSettingsNoMoreItems);
    EXPECT_EQ(sys::EnumerateSettingsValues(cleanup, 0, &name), sys::kSettingsOk);
    EXPECT_EQ(name, "Register");

    ASSERT_EQ(sys::DeleteSettingsKey(program, "cleanup"), sys::kSettingsOk);
    sys::SettingsKey gone = 0;
    EXPECT_EQ(sys::OpenSettingsKey(program, "Cleanup\\Deep", false, &gone), sys::kSettingsNotFound);
    EXPECT_EQ(sys::SetSettingsValue(cleanup, "Register", sys::kSettingNumber, &value, 4), sys::kSettingsNotFound);
    EXPECT_EQ(sys::DeleteSettingsKey(program, "Cleanup"), sys::kSettingsNotFound);
    EXPECT_EQ(sys::DeleteSettingsValue(program, "Nothing"), sys::kSettingsNotFound);
    EXPECT_EQ(sys::CloseSettingsKey(program), sys::kSettingsOk);
    EXPECT_EQ(sys::CloseSettingsKey(program), sys::kSettingsInvalidHandle);
    std::uint32_t size = 4;
    EXPECT_EQ(sys::QuerySettingsValue(program, "x", nullptr, &value, &size), sys::kSettingsInvalidHandle);
}

TEST_F(SettingsTest, DamagedLinesAreSkipped) {
    sys::GetConfigurationFolder();
    std::ofstream(sys::GetSettingsFilePath()) << "VENNAR SETTINGS 1\n"
                                                 "[HKEY_CURRENT_USER\\\\Software]\n"
                                                 "\"Good\"=dword:00000007\n"
                                                 "\"Broken\"=hex(3):0\n"
                                                 "\"Unterminated=dword:1\n"
                                                 "garbage line\n"
                                                 "[NOT_A_ROOT\\\\X]\n"
                                                 "\"Lost\"=dword:00000001\n";
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::OpenSettingsKey(sys::kSettingsCurrentUser, "Software", false, &key), sys::kSettingsOk);
    std::uint32_t value = 0, size = 4;
    ASSERT_EQ(sys::QuerySettingsValue(key, "Good", nullptr, &value, &size), sys::kSettingsOk);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(sys::QuerySettingsValue(key, "Broken", nullptr, nullptr, &size), sys::kSettingsNotFound);
    EXPECT_EQ(sys::QuerySettingsValue(key, "Lost", nullptr, nullptr, &size), sys::kSettingsNotFound);
}

}  // namespace
