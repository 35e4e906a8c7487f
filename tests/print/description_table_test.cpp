// The printer description table on a preferences file of its own: built-in
// entries, folder scans by stamp, file order, hiding, and edit levels.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/message_parameters.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace fs = std::filesystem;

namespace {

std::string Ppd(const std::string& model, const std::string& version) {
    return "*PPD-Adobe: \"4.3\"\n*FileVersion: \"" + version + "\"\n*ModelName: \"" + model + "\"\n";
}

class DescriptionTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        folder_ = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("description_table_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "system");
        const std::string preferences = (folder_ / "preferences.rsrc").string();
        ASSERT_EQ(CreateResourceFileByName(preferences.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference_), kResourceOk);
    }
    void TearDown() override {
        while (GetDescriptionEditDepth() > 0) EndDescriptionEdit(false);
        CloseResourceFile(reference_);
        fs::remove_all(folder_);
    }
    void WritePpd(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / "system" / name, std::ios::binary) << text;
    }
    // A scan inside an edit that points the system folder at the test's own.
    void Scan() {
        ASSERT_GE(BeginDescriptionEdit(), 0);
        SetPpdFolder(kSystemPpdFolder, (folder_ / "system").string());
        ScanPpdFolders();
        EndDescriptionEdit(true);
    }
    std::vector<std::string> Names(std::int16_t mode = 0) {
        std::vector<std::string> names;
        for (std::uint16_t e = FirstDescriptionEntry(mode); e; e = NextDescriptionEntry(e, mode))
            names.push_back(GetDescriptionEntryName(e));
        return names;
    }
    fs::path folder_;
    std::int16_t reference_ = 0;
};

TEST_F(DescriptionTable, ANewTableHoldsTheBuiltInDescriptions) {
    const std::int32_t flags = BeginDescriptionEdit();
    EXPECT_EQ(flags & (kTableBuiltNew | kTableMissing), kTableBuiltNew | kTableMissing);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Generic B&W", "Generic Color", "Generic Imagesetter"}));
    const std::uint16_t entry = FindDescriptionEntryByName("generic color");
    ASSERT_NE(entry, 0);
    EXPECT_EQ(GetDescriptionEntryFlags(entry) & (kEntryBuiltIn | kEntryShown), kEntryBuiltIn | kEntryShown);
    EXPECT_EQ(FindDescriptionEntryByResource(GetDescriptionEntryResource(entry)), entry);
    // The record is copied into the preferences file under the same id.
    EXPECT_NE(LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(GetDescriptionEntryResource(entry))), kNoHandle);
    // A built-in description cannot be hidden.
    SetDescriptionShown(entry, false);
    EXPECT_TRUE(GetDescriptionEntryFlags(entry) & kEntryShown);
    EndDescriptionEdit(true);
    // Stored: the next load uses it.
    EXPECT_EQ(BeginDescriptionEdit() & kTableBuiltNew, 0);
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(DescriptionTable, ScansGroupFilesByDescriptionAndKeepFailuresLoose) {
    WritePpd("old.ppd", Ppd("Laser One", "1.0"));
    WritePpd("new.PPD", Ppd("laser one", "2.0"));
    WritePpd("broken.ppd", "*NickName: \"not a PPD\"\n");
    WritePpd("notes.txt", Ppd("Ignored", "1.0"));
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 4u);
    const std::uint16_t entry = FindDescriptionEntryByName("Laser One");
    ASSERT_NE(entry, 0);
    // The higher FileVersion gives the record.
    const std::uint16_t first = GetDescriptionEntryFile(entry);
    EXPECT_EQ(GetDescriptionFilePath(first, false), "new.PPD");
    std::uint16_t folder = 0, result = 99;
    std::uint32_t version = 0, stamp = 0;
    ASSERT_TRUE(GetDescriptionFileInfo(first, &folder, &version, &stamp, &result));
    EXPECT_EQ(folder, kSystemPpdFolder);
    EXPECT_EQ(version, 2u << 16);
    EXPECT_EQ(result, 0);
    Handle record = LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(GetDescriptionEntryResource(entry)));
    ASSERT_NE(record, kNoHandle);
    ASSERT_EQ(PoolAfterRead(record, kDescriptionPoolTag, nullptr, nullptr), 1);
    EXPECT_EQ(GetDescriptionName(record), "laser one");
    // The failed file is kept with its code and not read again while unchanged.
    auto* header = DerefHandleAs<std::uint8_t>(GetDescriptionTable()) + PoolGetRecordOffset(GetDescriptionTable(), 1);
    const std::uint16_t loose = reinterpret_cast<DescriptionTableHeader*>(header)->firstLooseFile;
    ASSERT_TRUE(GetDescriptionFileInfo(loose, &folder, &version, &stamp, &result));
    EXPECT_EQ(result, 1);
    EndDescriptionEdit(false);
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    header = DerefHandleAs<std::uint8_t>(GetDescriptionTable()) + PoolGetRecordOffset(GetDescriptionTable(), 1);
    EXPECT_EQ(reinterpret_cast<DescriptionTableHeader*>(header)->firstLooseFile, loose);
    EndDescriptionEdit(false);

    // Removing both files removes the description when the scan is committed.
    fs::remove(folder_ / "system" / "old.ppd");
    fs::remove(folder_ / "system" / "new.PPD");
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    EXPECT_EQ(FindDescriptionEntryByName("Laser One"), 0);
    EXPECT_EQ(Names(kDescriptionWalkHidden | kDescriptionWalkDeleted).size(), 3u);
}

// A description whose last file is gone takes its record with it: no LASR
// resource is left in the preferences file, where a stored name could still
// find it.
TEST_F(DescriptionTable, ARemovedDescriptionLeavesNoRecordBehind) {
    WritePpd("a.ppd", Ppd("Alpha", "1.0"));
    Scan();
    EXPECT_EQ(CountResourcesInCurrentFile(kDescriptionResourceType), 4);
    fs::remove(folder_ / "system" / "a.ppd");
    // A scan in an edit that is then discarded leaves the record as it was.
    ASSERT_GE(BeginDescriptionEdit(), 0);
    ASSERT_GE(BeginDescriptionEdit(), 0);
    ScanPpdFolders();
    EXPECT_TRUE(EndDescriptionEdit(false));
    EndDescriptionEdit(false);
    EXPECT_EQ(CountResourcesInCurrentFile(kDescriptionResourceType), 4);
    EXPECT_NE(LoadNamedResource(kDescriptionResourceType, "Alpha"), kNoHandle);
    Scan();
    EXPECT_EQ(CountResourcesInCurrentFile(kDescriptionResourceType), 3);
    EXPECT_EQ(LoadNamedResource(kDescriptionResourceType, "Alpha"), kNoHandle);
}

// Discarding the first level (the table as stored) takes away the records
// it made, never those the stored table still names.
TEST_F(DescriptionTable, DiscardingTheStoredLevelTakesAwayOnlyWhatItMade) {
    WritePpd("a.ppd", Ppd("Alpha", "1.0"));
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    WritePpd("b.ppd", Ppd("Beta", "1.0"));
    ScanPpdFolders();
    EXPECT_EQ(CountResourcesInCurrentFile(kDescriptionResourceType), 5);
    EXPECT_TRUE(EndDescriptionEdit(false));
    EXPECT_EQ(CountResourcesInCurrentFile(kDescriptionResourceType), 4);
    EXPECT_EQ(LoadNamedResource(kDescriptionResourceType, "Beta"), kNoHandle);
    for (const char* name : {"Alpha", "Generic B&W", "Generic Color", "Generic Imagesetter"})
        EXPECT_NE(LoadNamedResource(kDescriptionResourceType, name), kNoHandle) << name;
}

// A hidden description's record, made anew (its resource was lost), is
// made under an empty name too, so that lookups by name still pass it by.
TEST_F(DescriptionTable, AHiddenDescriptionsNewRecordHasNoName) {
    WritePpd("a.ppd", Ppd("Alpha", "1.0"));
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    SetDescriptionShown(FindDescriptionEntryByName("Alpha"), false);
    EndDescriptionEdit(true);
    ASSERT_GE(BeginDescriptionEdit(), 0);
    const std::uint16_t resource = GetDescriptionEntryResource(FindDescriptionEntryByName("Alpha"));
    EndDescriptionEdit(false);
    RemoveResource(LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(resource)));
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    const std::uint16_t remade = GetDescriptionEntryResource(FindDescriptionEntryByName("Alpha"));
    EndDescriptionEdit(false);
    Handle record = LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(remade));
    ASSERT_NE(record, kNoHandle);
    std::int16_t id;
    FourCharCode type;
    std::string name = "unset";
    GetResourceInfo(record, &id, &type, &name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(LoadNamedResource(kDescriptionResourceType, "Alpha"), kNoHandle);
}

// Of two files of one version, the newer gives the record, whichever the
// file names and whenever they were written.
TEST_F(DescriptionTable, OfTwoFilesOfOneVersionTheNewerGivesTheRecord) {
    const auto now = fs::file_time_type::clock::now();
    struct { const char* newer; int hoursOlder; } cases[] = {{"a.ppd", 1}, {"b.ppd", 1}, {"a.ppd", 30}, {"b.ppd", 700}};
    for (const auto& c : cases) {
        fs::remove_all(folder_ / "system");
        fs::create_directories(folder_ / "system");
        WritePpd("a.ppd", Ppd("Twin", "1.0") + "*NickName: \"a\"\n");
        WritePpd("b.ppd", Ppd("Twin", "1.0") + "*NickName: \"b\"\n");
        const std::string older = std::string(c.newer) == "a.ppd" ? "b.ppd" : "a.ppd";
        fs::last_write_time(folder_ / "system" / c.newer, now);
        fs::last_write_time(folder_ / "system" / older, now - std::chrono::hours(c.hoursOlder));
        Scan();
        ASSERT_GE(BeginDescriptionEdit(), 0);
        const std::uint16_t entry = FindDescriptionEntryByName("Twin");
        ASSERT_NE(entry, 0);
        EXPECT_EQ(GetDescriptionFilePath(GetDescriptionEntryFile(entry), false), c.newer) << c.hoursOlder;
        EndDescriptionEdit(false);
    }
}

TEST_F(DescriptionTable, HidingIsKeptOrDroppedWithItsEdit) {
    WritePpd("a.ppd", Ppd("Alpha", "1.0"));
    Scan();
    ASSERT_GE(BeginDescriptionEdit(), 0);
    ASSERT_GE(BeginDescriptionEdit(), 0);
    const std::uint16_t entry = FindDescriptionEntryByName("Alpha");
    ASSERT_NE(entry, 0);
    SetDescriptionShown(entry, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Generic B&W", "Generic Color", "Generic Imagesetter"}));
    EXPECT_EQ(Names(kDescriptionWalkHidden).size(), 4u);
    EXPECT_TRUE(EndDescriptionEdit(false));
    EXPECT_TRUE(GetDescriptionEntryFlags(FindDescriptionEntryByName("Alpha")) & kEntryShown);
    ASSERT_GE(BeginDescriptionEdit(), 0);
    SetDescriptionShown(FindDescriptionEntryByName("Alpha"), false);
    EXPECT_TRUE(EndDescriptionEdit(true));
    EXPECT_FALSE(GetDescriptionEntryFlags(FindDescriptionEntryByName("Alpha")) & kEntryShown);
}

TEST_F(DescriptionTable, ASeventeenthEditLevelIsRefused) {
    for (int level = 1; level <= kMaxDescriptionEditLevels; ++level) ASSERT_GE(BeginDescriptionEdit(), 0) << level;
    EXPECT_EQ(BeginDescriptionEdit(), -1);
    EXPECT_EQ(GetDescriptionEditDepth(), kMaxDescriptionEditLevels);
}

TEST_F(DescriptionTable, PpdPathsJoinFolderAndName) {
    EXPECT_EQ(MakePpdPath("/a|/b/|c", 1, "x.ppd"), "/b/x.ppd");
    EXPECT_EQ(MakePpdPath("/a|/b/|c", 0, "x.ppd"), "/a/x.ppd");
    EXPECT_EQ(MakePpdPath("/a|/b/|c", 2, "x.ppd"), sys::GetProgramFolder() + "/c/x.ppd");
    EXPECT_EQ(MakePpdPath("/a", 3, "x.ppd"), "x.ppd");
}

TEST_F(DescriptionTable, SettingsNamesFollowBuiltInEntries) {
    ASSERT_GE(BeginDescriptionEdit(), 0);
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    const std::uint16_t resource = GetDescriptionEntryResource(FindDescriptionEntryByName("Generic Imagesetter"));
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    std::snprintf(s.name, sizeof s.name, "generic imagesetter");
    s.firstWord = 0;
    StoreDescriptionSettings(s);
    SyncDescriptionName(1);
    s = LoadDescriptionSettings();
    EXPECT_TRUE(s.firstWord & kSettingsBuiltIn);
    EXPECT_EQ((s.firstWord & kSettingsBuiltInIdMask) >> kSettingsBuiltInShift, resource);
    std::snprintf(s.name, sizeof s.name, "renamed");
    StoreDescriptionSettings(s);
    SyncDescriptionName(0);
    EXPECT_STREQ(LoadDescriptionSettings().name, "Generic Imagesetter");
    std::snprintf(s.name, sizeof s.name, "Some PPD");
    StoreDescriptionSettings(s);
    SyncDescriptionName(1);
    EXPECT_FALSE(LoadDescriptionSettings().firstWord & (kSettingsBuiltIn | kSettingsBuiltInIdMask));
}

std::vector<std::string> gShown;
std::uint32_t gFirstShown = 0, gClosed = 0;

TEST_F(DescriptionTable, ProgressShowsWhileFilesAreReadAndStaysAMoment) {
    gShown.clear();
    gFirstShown = gClosed = 0;
    PpdScanProgress progress;
    progress.show = [](const char* text, Fixed) {
        if (gShown.empty()) gFirstShown = GetTickCount60();
        gShown.push_back(text);
    };
    progress.close = [] { gClosed = GetTickCount60(); };
    SetPpdScanProgress(progress);
    WritePpd("a.ppd", Ppd("Alpha", "1.0"));
    WritePpd("b.ppd", Ppd("Beta", "1.0"));
    Scan();
    ASSERT_FALSE(gShown.empty());
    EXPECT_EQ(gShown.front().rfind("Updating Printer Descriptions...   ", 0), 0u) << gShown.front();
    EXPECT_NE(gShown.back().find("100"), std::string::npos) << gShown.back();
    EXPECT_GE(gClosed - gFirstShown, 90u);
    // Nothing to read: nothing shown.
    gShown.clear();
    Scan();
    EXPECT_TRUE(gShown.empty());
    SetPpdScanProgress({});
}

}  // namespace
