// A module loaded from the modules folder resolves its services at setup
// and uses them on a document through the addresses it got: a guide, an
// item's name, a tool, a file type, a hyphenated word, a style sheet
// added and applied, and an item copied, changed and put back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "files/file_kinds.h"
#include "model/item.h"
#include "module_folders.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "plugins/module_table.h"
#include "plugins/plugin_tools.h"
#include "model/text_records.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/style_tables.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tests/typography/hyphenation_document.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"

namespace fs = std::filesystem;

namespace {

class ModuleServices : public ModelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        const Handle map = LoadResourceByType(MakeFourCharCode("LANG"), 2);
        ASSERT_NE(map, kNoHandle);
        SetHyphenationLanguageMap(DerefHandle(map), GetHandleSize(map));
        char pattern[] = "/tmp/vennar-services-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        ForgetPluginTools();
    }
    void TearDown() override {
        if (module) sys::FreeLibraryModule(module);
        ShutDownModules();
        ForgetPluginTools();
        ForgetResourceTables();
        FreeStartupRecords();
        ModelTest::TearDown();
        fs::remove_all(config);
    }
    module_folders::Folders folders;
    std::string config;
    void* module = nullptr;
};

TEST_F(ModuleServices, AModuleUsesWhatItResolvedOnADocument) {
    folders.Put("Services");
    const Handle list = ListModuleFiles();
    ASSERT_EQ(LoadModules(list, false), 2);
    FreeHandle(list);
    const std::int16_t slot = module_folders::Slot("Services");
    ASSERT_GT(slot, 0);
    module = sys::LoadLibraryModule(GetModulePath(slot));
    ASSERT_NE(module, nullptr);
    const auto* unresolved =
        static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(module, "test_module_services_unresolved"));
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(*unresolved, 0) << "every service the module asked for resolved";

    ASSERT_GE(NewDocument(false), 0);
    CurrentHyphenationSettings() = HyphenationSettings{};
    ResetDocumentHyphenation();
    CurrentHyphenationSettings().minimumBefore = 2;
    CurrentHyphenationSettings().smallestWord = 3;
    const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain,
                             {page.top + Pt(10), page.left + Pt(10), page.top + Pt(60), page.left + Pt(60)});
    TextBoxRecord* text = AddStoryBox(GetSpreadByIndex(1), {page.top + Pt(100), page.left + Pt(10),
                                                           page.top + Pt(200), page.left + Pt(200)});
    ASSERT_NE(text, nullptr);
    SetCurrentItem(text);
    CurrentTextBox = text;
    const std::int32_t styles = CountStyleSheets(true);
    const std::int32_t kinds = CountFileKinds();
    const FixedRect boxRect = box->geometry.box;
    std::int32_t items = 0;
    for (ItemRecord* at = ItemAt(GetSpreadByIndex(1)->next); at; at = ItemAt(at->next)) items++;

    auto use = reinterpret_cast<void (*)(void*)>(sys::FindModuleEntryPoint(module, "test_module_use_services"));
    ASSERT_NE(use, nullptr);
    SetCurrentModuleIndex(slot);
    use(box);
    SetCurrentModuleIndex(-1);

    const auto* results = static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(module, "test_module_service_results"));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results[0], 1) << "the guide was added";
    EXPECT_EQ(results[1], 1) << "and is counted";
    EXPECT_EQ(results[2], 0) << "the name was set";
    EXPECT_EQ(results[3], 5) << "and reads back";
    EXPECT_EQ(results[4], 5) << "the tool took slot 5";
    ASSERT_NE(GetPluginToolSlot(5), nullptr);
    EXPECT_EQ(GetPluginToolSlot(5)->module, slot) << "the tool is the calling module's";
    EXPECT_EQ(results[5], -1) << "the file type was added";
    EXPECT_EQ(CountFileKinds(), kinds + 1);
    EXPECT_EQ(results[6], 1);
    EXPECT_STREQ(static_cast<const char*>(sys::FindModuleEntryPoint(module, "test_module_word")), "com-put-er");
    EXPECT_EQ(results[7], 1) << "the style sheet was added";
    EXPECT_EQ(results[8], styles);
    EXPECT_EQ(CountStyleSheets(true), styles + 1);
    EXPECT_EQ(results[9], 1) << "and applied to the current box";
    const StoryRecord* story = DerefStory(text->content);
    ParaFormatRecord format{};
    ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, DerefHandleAs<TextRunEntry>(story->paraRuns)[0].format, &format));
    EXPECT_EQ(format.styleSheet, styles + 1);
    EXPECT_EQ(results[10], 0) << "the changed copy replaced the item";
    EXPECT_EQ(box->angle, Pt(20));
    EXPECT_EQ(box->geometry.box.top, boxRect.top + Pt(10));
    EXPECT_EQ(box->geometry.box.bottom, boxRect.bottom + Pt(10));
    EXPECT_EQ(box->geometry.box.right, boxRect.right);
    EXPECT_EQ(results[11], 1) << "and made a new item";
    std::int32_t after = 0;
    for (ItemRecord* at = ItemAt(GetSpreadByIndex(1)->next); at; at = ItemAt(at->next)) after++;
    EXPECT_EQ(after, items + 1);
    ExpectConsistent();
    CurrentTextBox = nullptr;
}

}  // namespace
