// Registering interface language modules: build range, one module per
// language, the program's own language among the choices, and loading the
// chosen module ahead of the program's resources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "shell/language_modules.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

namespace fs = std::filesystem;

const std::string kLexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
constexpr std::int16_t kInternationalEnglish = 2;
constexpr std::int16_t kUsEnglish = 0;

Handle NameList(const std::vector<std::string>& names) {
    std::vector<char> bytes(4, 0);
    const std::uint32_t count = static_cast<std::uint32_t>(names.size());
    std::memcpy(bytes.data(), &count, 4);
    for (const std::string& name : names) bytes.insert(bytes.end(), name.c_str(), name.c_str() + name.size() + 1);
    Handle list = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &list, static_cast<std::int32_t>(bytes.size())), 0);
    return list;
}

class LanguageModules : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(fs::exists(kLexopak));
        folder = fs::temp_directory_path() / ("vennar-languages-" + std::to_string(getpid()));
        fs::create_directories(folder);
        ResetLanguageModules();
    }
    void TearDown() override {
        ResetLanguageModules();
        fs::remove_all(folder);
    }
    void Register(const std::vector<std::string>& names) {
        Handle list = NameList(names);
        RegisterLanguageModules(list);
        FreeHandle(list);
    }
    // A copy of the module whose build numbers read `build`.
    std::string WithBuild(std::int16_t build) {
        std::ifstream in(kLexopak, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The edition (two letters, two zeros) and the product ("ZVP", a zero) before the build.
        const std::string tag("PE\0\0ZVP\0", 8);
        int patched = 0;
        for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
            std::memcpy(&bytes[at + tag.size()], &build, 2);
            ++patched;
        }
        EXPECT_GT(patched, 0);
        const fs::path path = folder / ("Build" + std::to_string(build) + ".so");
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path folder;
};

TEST_F(LanguageModules, FirstOfALanguageWinsAndTheProgramsLanguageJoins) {
    const std::string copy = (folder / "Second.so").string();
    fs::copy_file(kLexopak, copy);
    Register({(folder / "Missing.so").string(), kLexopak, copy});
    ASSERT_EQ(GetLanguageModuleCount(), 1);
    EXPECT_EQ(GetLanguageModuleIndex(kInternationalEnglish), 2) << "the unopenable candidate is skipped, not counted";
    EXPECT_EQ(GetLanguageModulePath(kInternationalEnglish), kLexopak);
    AdjustLanguageModuleList(kUsEnglish);
    EXPECT_EQ(GetLanguageModuleCount(), 2);
    EXPECT_EQ(GetLanguageCodeList(), (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(GetLanguageModuleIndex(kUsEnglish), 0) << "the program's own texts serve it";
}

TEST_F(LanguageModules, ALoneModuleOfTheProgramsLanguageOffersNoChoice) {
    Register({kLexopak});
    AdjustLanguageModuleList(kInternationalEnglish);
    EXPECT_EQ(GetLanguageModuleCount(), 0);
    EXPECT_TRUE(GetLanguageModulePath(kInternationalEnglish).empty());
}

// The program's newest and oldest accepted builds, and the module's own: 148,
// behind the edition tag and the product tag "ZVP".
TEST_F(LanguageModules, BuildRecordsHoldBuild148) {
    const std::vector<std::uint8_t> expected = {4, 0, 0, 0, 'P', 'E', 0, 0, 'Z', 'V', 'P', 0, 148, 0};
    const std::int16_t module = OpenResourceFileOnVolume(kLexopak.c_str(), 0, 1);
    ASSERT_GT(module, 0);
    const std::int16_t current = GetCurrentResourceFile();
    for (auto [file, id] : {std::pair{GetProgramResourceFile(), 1}, {GetProgramResourceFile(), 2}, {module, 1}}) {
        SetCurrentResourceFile(file);
        const Handle record = LoadResourceFromCurrentFile(MakeFourCharCode("BNUM"), static_cast<std::int16_t>(id));
        ASSERT_NE(record, kNoHandle) << file << " " << id;
        const auto* bytes = DerefHandleAs<const std::uint8_t>(record);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + GetHandleSize(record)), expected) << file << " " << id;
    }
    SetCurrentResourceFile(current);
    CloseResourceFile(module);
}

// At most 102 modules: a qualifying file after them is not looked at.
TEST_F(LanguageModules, TheHundredAndThirdModuleIsNotRegistered) {
    std::vector<std::string> names;
    for (std::int16_t language = 1; language <= 103; ++language) {
        const std::string path = (folder / ("Module" + std::to_string(language))).string();
        ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        std::int16_t file = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
        const std::int16_t previous = GetCurrentResourceFile();
        SetCurrentResourceFile(file);
        const std::uint8_t build[14] = {4, 0, 0, 0, 'P', 'E', 0, 0, 'Z', 'V', 'P', 0, 148, 0};
        std::uint8_t version[8] = {4, 0, 0x80, 0, 0, 0, 0, 0};
        std::memcpy(version + 4, &language, 2);
        for (auto [type, bytes, size] : {std::tuple{MakeFourCharCode("BNUM"), build, std::int32_t{14}},
                                         std::tuple{kVersionType, static_cast<const std::uint8_t*>(version), std::int32_t{8}}}) {
            Handle handle = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(bytes, &handle, size), 0);
            AddResource(handle, type, 1, "");
            WriteResourceData(handle);
        }
        ASSERT_EQ(UpdateResourceFile(file), kResourceOk);
        CloseResourceFile(file);
        SetCurrentResourceFile(previous);
        names.push_back(path);
    }
    Register(names);
    EXPECT_EQ(GetLanguageModuleCount(), 102);
    EXPECT_EQ(GetLanguageModuleIndex(102), 102);
    EXPECT_EQ(GetLanguageModuleIndex(103), 0);
    AdjustLanguageModuleList(kUsEnglish);
    EXPECT_EQ(GetLanguageCodeList().size(), 102u) << "no room is made for the program's own language";
}

TEST_F(LanguageModules, AcceptedBuildsAreTheProgramsRangeInclusive) {
    struct Case {
        std::int16_t build;
        bool accepted;
    } cases[] = {{147, false}, {148, true}, {149, false}};
    for (const Case& c : cases) {
        Register({WithBuild(c.build)});
        EXPECT_EQ(GetLanguageModuleCount(), c.accepted ? 1 : 0) << c.build;
    }
}

TEST_F(LanguageModules, TheChosenModuleIsOpenedAheadOfTheProgramAndFreedAgain) {
    Register({kLexopak});
    AdjustLanguageModuleList(kUsEnglish);
    LoadInterfaceLanguageModule(kUsEnglish);
    EXPECT_EQ(GetInterfaceLanguageResourceFile(), -1) << "the program's own resources serve its language";

    LoadInterfaceLanguageModule(kInternationalEnglish);
    const std::int16_t file = GetInterfaceLanguageResourceFile();
    ASSERT_GT(file, 0);
    EXPECT_EQ(GetCurrentResourceFile(), file) << "the newest resource file";
    Handle version = LoadResourceByType(kVersionType, 1);
    ASSERT_NE(version, kNoHandle);
    EXPECT_EQ(GetResourceHomeFile(version), file) << "found in the module before the program";

    FreeLanguageModules();
    EXPECT_EQ(FindResourceMapByRef(file), nullptr) << "its resource file is closed";
    EXPECT_EQ(GetInterfaceLanguageResourceFile(), -1) << "the program's own resources serve again";
}

}  // namespace
