#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "ui/tool_tips.h"

namespace {

constexpr FourCharCode kTtip = MakeFourCharCode("TTIP");

Handle HandleOf(const std::vector<std::uint8_t>& bytes) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size()));
    return h;
}

std::vector<std::uint8_t> Table(std::uint16_t list, const std::vector<std::uint16_t>& ids, int count = -1) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(list), static_cast<std::uint8_t>(list >> 8)};
    const std::uint16_t n = count < 0 ? static_cast<std::uint16_t>(ids.size()) : static_cast<std::uint16_t>(count);
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(static_cast<std::uint8_t>(n >> 8));
    for (std::uint16_t id : ids) {
        b.push_back(static_cast<std::uint8_t>(id));
        b.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    return b;
}

std::vector<std::uint8_t> Strings(const std::vector<std::string>& strings) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(strings.size()), 0};
    for (const std::string& s : strings) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    return b;
}

class ToolTipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseAllResourceFiles();
        InitFileManager();
        char pattern[] = "/tmp/vennar-tooltips-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        SetToolTipModuleFile(1, -1);
        SetToolTipProgramFile(-1);
        CloseAllResourceFiles();
        CloseAllFiles();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // A resource file holding the given resources, left open.
    std::int16_t MakeFile(const char* name,
                          const std::vector<std::tuple<FourCharCode, std::int16_t, std::vector<std::uint8_t>>>& resources) {
        const std::string path = dir_ + "/" + name;
        EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        std::int16_t ref = 0;
        EXPECT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &ref), kResourceOk);
        SetCurrentResourceFile(ref);
        for (const auto& [type, id, bytes] : resources) AddResource(HandleOf(bytes), type, id, nullptr);
        EXPECT_EQ(UpdateResourceFile(ref), kResourceOk);
        return ref;
    }
    std::string dir_;
};

TEST_F(ToolTipsTest, ProgramAndModuleEntriesWithTheSameIdsAreToldApart) {
    const std::int16_t program = MakeFile("program.rsrc", {
        {kTtip, 175, Table(9100, {20, 21})},
        {kTtip, 191, Table(9101, {5, 6}, 0)},  // count 0: nothing
        {kStringListType, 9100, Strings({"Program tip 20", "Program tip 21"})},
        {kStringListType, 9101, Strings({"never", "shown"})},
    });
    const std::int16_t module = MakeFile("module.rsrc", {
        {kTtip, 175, Table(300, {20, 7})},
        {kStringListType, 300, Strings({"Module tip 20"})},  // too few strings: control 7 has none
    });
    SetToolTipProgramFile(program);
    SetToolTipModuleFile(1, module);
    EXPECT_EQ(LookupToolTip(0, 0, 0), nullptr);  // loads the table
    EXPECT_EQ(CountToolTips(), 3);
    ASSERT_NE(LookupToolTip(175, 20, 0), nullptr);
    EXPECT_STREQ(LookupToolTip(175, 20, 0), "Program tip 20");
    EXPECT_STREQ(LookupToolTip(175, 21, 0), "Program tip 21");
    EXPECT_STREQ(LookupToolTip(175, 20, 1), "Module tip 20");
    EXPECT_EQ(LookupToolTip(175, 21, 1), nullptr);
    EXPECT_EQ(LookupToolTip(175, 7, 1), nullptr);
    EXPECT_EQ(LookupToolTip(191, 5, 0), nullptr);
    EXPECT_EQ(LookupToolTip(175, 20, 2), nullptr);

    SetToolTipModuleFile(1, -1);  // the module goes: its tips go with it
    EXPECT_EQ(LookupToolTip(175, 20, 1), nullptr);
    EXPECT_STREQ(LookupToolTip(175, 20, 0), "Program tip 20");
}

TEST_F(ToolTipsTest, TruncatedTablesAreReadOnlyAsFarAsTheyGo) {
    const std::int16_t program = MakeFile("short.rsrc", {
        {kTtip, 241, Table(9100, {3}, 5)},  // claims 5 ids, holds 1
        {kTtip, 242, {1, 0}},               // no count at all
        {kStringListType, 9100, Strings({"Only one"})},
    });
    SetToolTipProgramFile(program);
    EXPECT_EQ(CountToolTips(), 1);
    EXPECT_STREQ(LookupToolTip(241, 3, 0), "Only one");
}

}  // namespace
