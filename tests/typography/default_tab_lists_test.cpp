// The tab lists of the default paragraph style sheets written back to the
// preferences file as PTAB resources.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kStyles = MakeFourCharCode("STYP");
constexpr FourCharCode kTabs = MakeFourCharCode("PTAB");

class DefaultTabLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-tabs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        std::filesystem::remove_all(root_);
    }
    // STYP 1 of the preferences file: one record naming PTAB id.
    void StoreStyle(std::int16_t tabId, const void* stops, std::int32_t stopBytes) {
        ParaStyleRecord record{};
        std::strcpy(record.header.name, "Tabbed");
        record.tabResource = static_cast<std::uint16_t>(tabId);
        Handle styles = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&record, &styles, sizeof record), 0);
        if (Handle old = LoadResourceFromCurrentFile(kStyles, 1)) {
            RemoveResource(old);
            FreeHandle(old);
        }
        AddResource(styles, kStyles, 1, "");
        WriteResourceData(styles);
        if (stops) {
            Handle tabs = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(stops, &tabs, stopBytes), 0);
            AddResource(tabs, kTabs, tabId, "");
            WriteResourceData(tabs);
        }
    }
    ParaStyleRecord Stored() {
        ParaStyleRecord record{};
        Handle styles = LoadResourceFromCurrentFile(kStyles, 1);
        if (GetHandleSize(styles) >= kParaStyleBytes) std::memcpy(&record, DerefHandle(styles), sizeof record);
        return record;
    }
    std::string root_;
};

TEST_F(DefaultTabLists, TabsWhoseListTheFileLostGetANewOne) {
    StoreStyle(200, nullptr, 0);
    Handle table = LoadDefaultParaStyles(true, false);
    ASSERT_EQ(GetHandleSize(table), kParaStyleBytes);
    EXPECT_EQ(DerefHandleAs<ParaStyleRecord>(table)->tabs, kNoHandle);
    TabStop stops[2] = {{0, 0, 0, 36 << 16}, {2, 0, 0, 72 << 16}};
    Handle tabs = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(stops, &tabs, sizeof stops), 0);
    DerefHandleAs<ParaStyleRecord>(table)->tabs = tabs;
    DerefHandleAs<ParaStyleRecord>(table)->tabCount = 2;
    ReleaseDefaultParaStyles(table, true, true);
    const ParaStyleRecord stored = Stored();
    EXPECT_GE(stored.tabResource, 128);
    EXPECT_NE(stored.tabResource, 200);
    Handle list = LoadResourceFromCurrentFile(kTabs, static_cast<std::int16_t>(stored.tabResource));
    ASSERT_EQ(GetHandleSize(list), 16);
    EXPECT_EQ(std::memcmp(DerefHandle(list), stops, sizeof stops), 0);
}

TEST_F(DefaultTabLists, ARecordThatLostItsTabsLosesItsList) {
    const TabStop stop{0, 0, 0, 18 << 16};
    StoreStyle(300, &stop, sizeof stop);
    Handle table = LoadDefaultParaStyles(true, false);
    ASSERT_NE(DerefHandleAs<ParaStyleRecord>(table)->tabs, kNoHandle);
    FreeHandle(DerefHandleAs<ParaStyleRecord>(table)->tabs);
    DerefHandleAs<ParaStyleRecord>(table)->tabs = kNoHandle;
    ReleaseDefaultParaStyles(table, true, true);
    EXPECT_EQ(Stored().tabResource, 0);
    EXPECT_EQ(LoadResourceFromCurrentFile(kTabs, 300), kNoHandle);
}

}  // namespace
