// Add-on resource files in the program folder: those whose version range
// admits the program are opened into the resource chain (ten at most), the
// others are told to the user and closed, and the next call closes the
// previous call's files. Each test's files have a suffix of their own, so
// that tests running side by side in the program folder do not meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/add_on_files.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

namespace fs = std::filesystem;

namespace {

constexpr FourCharCode kProbe = MakeFourCharCode("PROB");

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text);
    return 1;
}

std::int32_t ProgramVersion() {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle version = LoadResourceFromCurrentFile(kVersionType, 1);
    SetCurrentResourceFile(current);
    const auto* b = DerefHandleAs<const std::uint8_t>(version);
    return static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
}

class AddOnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-addons-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("XDG_CONFIG_HOME", pattern, 1);
        config = pattern;
        gAlerts.clear();
        previousHook = SetAlertAnswerHook(RecordAlert);
        program = ProgramVersion();
    }
    void TearDown() override {
        CloseAddOnResourceFiles(&opened);
        SetAlertAnswerHook(previousHook);
        for (const fs::path& file : made) fs::remove(file);
        fs::remove_all(config);
    }
    // An add-on file in the program folder; a version of 0 leaves that record out.
    fs::path Make(const std::string& name, std::int32_t lowest, std::int32_t highest, std::int16_t probe = 1) {
        const fs::path path = fs::path(sys::GetProgramFolder()) / (name + "." + suffix);
        made.push_back(path);
        EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        std::int16_t reference = 0;
        EXPECT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference), kResourceOk);
        auto add = [](FourCharCode type, std::int16_t id, std::int32_t value) {
            const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                           std::uint8_t(value)};
            Handle handle = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(bytes, &handle, 4), 0);
            AddResource(handle, type, id, "");
        };
        if (lowest != 0) add(kVersionType, 128, lowest);
        if (highest != 0) add(kVersionType, 129, highest);
        add(kProbe, probe, probe);
        EXPECT_EQ(UpdateResourceFile(reference), kResourceOk);
        CloseResourceFile(reference);
        return path;
    }
    std::int32_t Listed() {
        std::int32_t count = 0;
        for (std::int32_t i = 0; opened != kNoHandle && i < GetHandleSize(opened) / 2; ++i)
            count += reinterpret_cast<const std::int16_t*>(DerefHandle(opened))[i] > 0;
        return count;
    }
    fs::path config;
    std::vector<fs::path> made;
    AlertAnswerHook previousHook = nullptr;
    Handle opened = kNoHandle;
    std::int32_t program = 0;
    std::string suffix;
};

TEST_F(AddOnFiles, OnlyFilesWhoseVersionsAdmitTheProgramAreOpened) {
    suffix = "VTX";
    Make("fits", program, program + 0x100, 7);
    Make("too-old", program - 0x10000, program - 0x100);
    Make("no-highest", program, 0);
    const fs::path broken = fs::path(sys::GetProgramFolder()) / ("broken." + suffix);
    made.push_back(broken);
    std::ofstream(broken) << "not a resource file";

    EXPECT_EQ(OpenAddOnResourceFiles(kEveryLanguage, &opened, suffix.c_str()), 1);
    EXPECT_EQ(Listed(), 1);
    ASSERT_EQ(GetHandleSize(opened), 4 * 2) << "one place per file found";
    EXPECT_NE(LoadResourceByType(kProbe, 7), kNoHandle) << "the accepted file is in the chain";
    std::vector<std::string> expected = {
        "The file \"too-old.VTX\" is incompatible with this version of ZovakVennar Tessoran and will not be used.",
        "The file \"no-highest.VTX\" is incompatible with this version of ZovakVennar Tessoran and will not be used.",
        "The file \"broken.VTX\" could not be opened.",
    };
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> seen = gAlerts;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);

    // The next call (a language switch) closes them first.
    for (const fs::path& file : made) fs::remove(file);
    made.clear();
    EXPECT_EQ(OpenAddOnResourceFiles(0, &opened, suffix.c_str()), 0);
    EXPECT_EQ(opened, kNoHandle);
    EXPECT_EQ(LoadResourceByType(kProbe, 7), kNoHandle);
}

TEST_F(AddOnFiles, TenAtMost) {
    suffix = "VTY";
    for (int i = 0; i < 12; ++i) Make("many" + std::to_string(i), program, program, static_cast<std::int16_t>(100 + i));
    EXPECT_EQ(OpenAddOnResourceFiles(kEveryLanguage, &opened, suffix.c_str()), kMostAddOnFiles);
    EXPECT_EQ(Listed(), kMostAddOnFiles);
    EXPECT_TRUE(gAlerts.empty()) << "the last two are not looked at";
}

}  // namespace
