// With no document open, style sheets and H&Js that modules add, replace and
// delete by number change the defaults a new document starts with, in the
// preferences file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/preference_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "plugins/hj_entries.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "plugins/style_sheet_entries.h"
#include "shell/preferences_file.h"
#include "tests/program_resources.h"
#include "text/style_records.h"
#include "ui/preferences_store.h"
#include "ui/program_languages.h"

namespace {

using Add = std::uint32_t (*)(std::int16_t*, Handle);
using Replace = std::uint32_t (*)(std::int32_t, const void*, std::uint32_t);
using Delete = std::uint32_t (*)(std::int32_t);

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

template <typename T>
Handle InHandle(const T& record) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(&record, &h, sizeof record), 0);
    return h;
}

class DefaultStyleEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_FALSE(HostDocumentIsOpen());
        char pattern[] = "/tmp/vennar-default-styles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(InstallDefaultResources(), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
    }
    void TearDown() override {
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        std::filesystem::remove_all(root_);
        ModelTest::TearDown();
    }
    // The records of a default table as the preferences file holds them,
    // read back after the file is closed and opened again.
    template <typename T>
    std::vector<T> Stored(FourCharCode type, std::int16_t id = 1) {
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        std::uint8_t isNew = 0;
        EXPECT_EQ(OpenPreferencesFile(&isNew), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
        std::vector<T> records;
        const Handle table = LoadResourceFromCurrentFile(type, id);
        for (std::int32_t i = 0; table != kNoHandle && i < GetHandleSize(table) / static_cast<std::int32_t>(sizeof(T)); i++)
            records.push_back(DerefHandleAs<T>(table)[i]);
        return records;
    }
    bool HasTabList(std::int16_t id) {
        const Handle tabs = LoadResourceFromCurrentFile(MakeFourCharCode("PTAB"), id);
        return tabs != kNoHandle;
    }
    static ParaStyleRecord Paragraph(const char* name, std::vector<Fixed> stops) {
        ParaStyleRecord record{};
        std::strncpy(record.header.name, name, sizeof record.header.name - 1);
        record.charStyle = kOwnCharStyle;
        record.paragraph.language = -1;  // 255: none
        record.paragraph.tabList = -1;
        if (!stops.empty()) {
            std::vector<TabStop> tabs;
            for (Fixed at : stops) tabs.push_back({0, 0, 0, at});
            EXPECT_EQ(CopyBytesToNewHandle(tabs.data(), &record.tabs, static_cast<std::int32_t>(8 * tabs.size())), 0);
            record.tabCount = static_cast<std::uint16_t>(stops.size());
        }
        return record;
    }
    static CharStyleRecord Character(const char* name, Fixed size) {
        CharStyleRecord record{};
        std::strncpy(record.header.name, name, sizeof record.header.name - 1);
        record.header.flags = kSheetIsCharacter;
        record.attributes.size = size;
        return record;
    }
    std::string root_;
};

std::int32_t Find(const std::vector<ParaStyleRecord>& records, const char* name) {
    for (std::size_t i = 0; i < records.size(); i++)
        if (std::strcmp(records[i].header.name, name) == 0) return static_cast<std::int32_t>(i);
    return -1;
}
// The named record, which must be there.
ParaStyleRecord Named(const std::vector<ParaStyleRecord>& records, const char* name) {
    const std::int32_t at = Find(records, name);
    EXPECT_GE(at, 0) << name;
    return at < 0 ? ParaStyleRecord{} : records[static_cast<std::size_t>(at)];
}

TEST_F(DefaultStyleEntries, ParagraphStylesAreAddedReplacedAndDeletedWithTheirTabLists) {
    const std::size_t before = Stored<ParaStyleRecord>(MakeFourCharCode("STYP")).size();
    ASSERT_GE(before, 1u);
    ParaStyleRecord tabbed = Paragraph("Module Tabbed", {Pt(36), Pt(72)});
    Handle record = InHandle(tabbed);
    std::int16_t index = -1;
    ASSERT_EQ(Entry<Add>(1849)(&index, record), 1u);
    EXPECT_EQ(index, static_cast<std::int16_t>(before));
    FreeHandle(record);

    std::vector<ParaStyleRecord> stored = Stored<ParaStyleRecord>(MakeFourCharCode("STYP"));
    ASSERT_EQ(stored.size(), before + 1);
    const ParaStyleRecord added = stored[static_cast<std::size_t>(index)];
    EXPECT_STREQ(added.header.name, "Module Tabbed");
    EXPECT_EQ(added.paragraph.language, GetInterfaceLanguage()) << "255 takes the current language";
    EXPECT_EQ(added.header.nextStyle, static_cast<std::int16_t>(before + 1)) << "no next style: itself";
    const std::int16_t tabId = static_cast<std::int16_t>(added.tabResource);
    ASSERT_GE(tabId, 128) << "the tab list has a PTAB of its own";
    const Handle stops = LoadResourceFromCurrentFile(MakeFourCharCode("PTAB"), tabId);
    ASSERT_EQ(GetHandleSize(stops), 16);
    EXPECT_EQ(DerefHandleAs<TabStop>(stops)[1].position, Pt(72));

    // Counting, finding and reading see the defaults; a copy comes with a
    // tab list of its own.
    EXPECT_EQ(Entry<std::int32_t (*)()>(1850)(), static_cast<std::int32_t>(before) + 1);
    ParaStyleRecord found{};
    std::int16_t at = -1;
    using FindByName = std::uint32_t (*)(const char*, void*, std::int16_t*);
    ASSERT_EQ(Entry<FindByName>(1845)("module tabbed", &found, &at), 1u);
    EXPECT_EQ(at, index);
    ASSERT_NE(found.tabs, kNoHandle);
    EXPECT_EQ(GetHandleSize(found.tabs), 16);
    DisposeHandleAndClear(&found.tabs);
    ParaStyleRecord read{};
    ASSERT_EQ(Entry<std::uint32_t (*)(std::int32_t, void*)>(1846)(index, &read), 1u);
    EXPECT_STREQ(read.header.name, "Module Tabbed");
    DisposeHandleAndClear(&read.tabs);
    EXPECT_EQ(Entry<FindByName>(1845)("None Such", nullptr, &at), 0u);
    EXPECT_EQ(at, static_cast<std::int16_t>(before) + 1) << "the count when absent";

    // A name the defaults hold, in any case, is refused with nothing written.
    ParaStyleRecord twin = Paragraph("MODULE TABBED", {});
    record = InHandle(twin);
    EXPECT_EQ(Entry<Add>(1849)(&index, record), 0u);
    FreeHandle(record);
    EXPECT_EQ(Stored<ParaStyleRecord>(MakeFourCharCode("STYP")).size(), before + 1);

    // Replacing: the new name and one stop, in the style's own PTAB; another
    // style's name is refused.
    auto replace = Entry<Replace>(1847);
    ParaStyleRecord clash = Paragraph(stored[0].header.name, {});
    EXPECT_EQ(replace(static_cast<std::int32_t>(before), &clash, 0), 0u);
    ParaStyleRecord renamed = Paragraph("Module Renamed", {Pt(18)});
    renamed.tabCount = 40;  // a count past the module's list is not believed
    EXPECT_EQ(replace(static_cast<std::int32_t>(before) + 1, &renamed, 0), 0u) << "no such index";
    ASSERT_EQ(replace(static_cast<std::int32_t>(before), &renamed, 0), 1u);
    DisposeHandleAndClear(&renamed.tabs);
    stored = Stored<ParaStyleRecord>(MakeFourCharCode("STYP"));
    ASSERT_EQ(Find(stored, "Module Renamed"), static_cast<std::int32_t>(before));
    EXPECT_EQ(Find(stored, "Module Tabbed"), -1);
    EXPECT_EQ(stored[before].tabResource, tabId) << "the tab resource id is kept";
    const Handle replaced = LoadResourceFromCurrentFile(MakeFourCharCode("PTAB"), tabId);
    ASSERT_EQ(GetHandleSize(replaced), 8);
    EXPECT_EQ(DerefHandleAs<TabStop>(replaced)[0].position, Pt(18));

    // Deleting takes the style and its PTAB away.
    EXPECT_EQ(Entry<Delete>(1848)(static_cast<std::int32_t>(before) + 1), 0u) << "no such index";
    ASSERT_EQ(Entry<Delete>(1848)(static_cast<std::int32_t>(before)), 1u);
    stored = Stored<ParaStyleRecord>(MakeFourCharCode("STYP"));
    EXPECT_EQ(stored.size(), before);
    EXPECT_EQ(Find(stored, "Module Renamed"), -1);
    EXPECT_FALSE(HasTabList(tabId));
    DisposeHandleAndClear(&tabbed.tabs);
}

TEST_F(DefaultStyleEntries, DeletingACharacterStyleMovesTheParagraphStylesThatUsedIt) {
    const std::size_t chars = Stored<CharStyleRecord>(MakeFourCharCode("STYT")).size();
    ASSERT_GE(chars, 1u);
    Handle first = InHandle(Character("Module Big", Pt(30)));
    Handle second = InHandle(Character("Module Small", Pt(6)));
    std::int16_t big = -1, small = -1;
    ASSERT_EQ(Entry<Add>(1857)(&big, first), 1u);
    ASSERT_EQ(Entry<Add>(1857)(&small, second), 1u);
    FreeHandle(first);
    FreeHandle(second);
    // Two paragraph styles take the character styles by number.
    ParaStyleRecord usesBig = Paragraph("Uses Big", {});
    usesBig.charStyle = static_cast<std::int16_t>(big + 1);
    ParaStyleRecord usesSmall = Paragraph("Uses Small", {});
    usesSmall.charStyle = static_cast<std::int16_t>(small + 1);
    for (const ParaStyleRecord& r : {usesBig, usesSmall}) {
        Handle h = InHandle(r);
        std::int16_t at = -1;
        ASSERT_EQ(Entry<Add>(1849)(&at, h), 1u);
        FreeHandle(h);
    }

    CharStyleRecord grown = Character("Module Bigger", Pt(40));
    ASSERT_EQ(Entry<Replace>(1855)(big, &grown, 0), 1u);
    ASSERT_EQ(Entry<Delete>(1856)(big), 1u);
    const std::vector<CharStyleRecord> stored = Stored<CharStyleRecord>(MakeFourCharCode("STYT"));
    ASSERT_EQ(stored.size(), chars + 1);
    EXPECT_STREQ(stored.back().header.name, "Module Small");
    const std::vector<ParaStyleRecord> paragraphs = Stored<ParaStyleRecord>(MakeFourCharCode("STYP"));
    const ParaStyleRecord keptBig = Named(paragraphs, "Uses Big");
    EXPECT_EQ(keptBig.charStyle, kOwnCharStyle) << "the deleted style's attributes are its own now";
    EXPECT_EQ(keptBig.ownChars.size, Pt(40));
    const ParaStyleRecord keptSmall = Named(paragraphs, "Uses Small");
    EXPECT_EQ(keptSmall.charStyle, small) << "the later style's number follows it down";
}

TEST_F(DefaultStyleEntries, HJsAreAddedReplacedAndDeletedAndTheStylesFollow) {
    const std::size_t before = Stored<HJRecord>(MakeFourCharCode("HJHL")).size();
    ASSERT_GE(before, 1u);
    auto add = [](const char* name, std::uint8_t smallest, std::int16_t* index) {
        HJRecord record{};
        record.smallestWord = smallest;
        std::strncpy(record.name, name, sizeof record.name - 1);
        Handle h = InHandle(record);
        const std::uint32_t added = Entry<decltype(&AddHJRecord)>(913)(index, h);
        FreeHandle(h);
        return added;
    };
    std::int16_t tight = -1, loose = -1;
    ASSERT_EQ(add("Module Tight", 4, &tight), 1u);
    ASSERT_EQ(add("Module Loose", 8, &loose), 1u);
    EXPECT_EQ(tight, static_cast<std::int16_t>(before));
    std::int16_t refused = 0;
    EXPECT_EQ(add("module tight", 5, &refused), 0u);
    EXPECT_EQ(refused, -1) << "65535";

    // A default paragraph style on the later H&J.
    ParaStyleRecord onLoose = Paragraph("On Loose", {});
    onLoose.paragraph.hjIndex = loose;
    Handle h = InHandle(onLoose);
    std::int16_t at = -1;
    ASSERT_EQ(Entry<Add>(1849)(&at, h), 1u);
    FreeHandle(h);

    HJRecord renamed{};
    std::strcpy(renamed.name, "Module Loose");
    EXPECT_EQ(Entry<decltype(&ReplaceHJRecord)>(912)(tight, &renamed, kNoHandle), 0u) << "another's name";
    std::strcpy(renamed.name, "Module Firm");
    renamed.smallestWord = 6;
    ASSERT_EQ(Entry<decltype(&ReplaceHJRecord)>(912)(tight, &renamed, kNoHandle), 1u);
    ASSERT_EQ(Entry<decltype(&DeleteHJRecord)>(914)(tight), 1u);
    EXPECT_EQ(Entry<decltype(&DeleteHJRecord)>(914)(static_cast<std::int32_t>(before) + 1), 0u) << "no such index";

    const std::vector<HJRecord> stored = Stored<HJRecord>(MakeFourCharCode("HJHL"));
    ASSERT_EQ(stored.size(), before + 1);
    EXPECT_STREQ(stored.back().name, "Module Loose");
    for (const HJRecord& r : stored) EXPECT_STRNE(r.name, "Module Firm");
    const std::vector<ParaStyleRecord> paragraphs = Stored<ParaStyleRecord>(MakeFourCharCode("STYP"));
    EXPECT_EQ(Named(paragraphs, "On Loose").paragraph.hjIndex, loose - 1)
        << "the style follows its H&J down";
}

// Without a preferences file nothing could keep a change: none is made.
TEST_F(DefaultStyleEntries, WithoutAPreferencesFileChangesAreRefused) {
    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    ASSERT_EQ(GetPreferencesFileReference(), 0);
    Handle paragraph = InHandle(Paragraph("Nowhere", {}));
    Handle character = InHandle(Character("Nowhere", Pt(9)));
    HJRecord hj{};
    std::strcpy(hj.name, "Nowhere");
    Handle hjRecord = InHandle(hj);
    std::int16_t index = 0;
    EXPECT_EQ(Entry<Add>(1849)(&index, paragraph), 0u);
    EXPECT_EQ(Entry<Add>(1857)(&index, character), 0u);
    EXPECT_EQ(Entry<decltype(&AddHJRecord)>(913)(&index, hjRecord), 0u);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Entry<Delete>(1848)(0), 0u);
    EXPECT_EQ(Entry<Delete>(1856)(0), 0u);
    EXPECT_EQ(Entry<decltype(&DeleteHJRecord)>(914)(0), 0u);
    EXPECT_EQ(Entry<Replace>(1847)(0, DerefHandle(paragraph), 0), 0u);
    EXPECT_EQ(Entry<decltype(&ReplaceHJRecord)>(912)(0, &hj, kNoHandle), 0u);
    for (Handle h : {paragraph, character, hjRecord}) FreeHandle(h);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);  // for the tear-down
}

}  // namespace
