// Plug-in sets: the byte image of a set and its refusals, the set table in
// the preferences file across a save and a load, missing modules, and the
// import of set files with its questions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "plugins/module_manager.h"
#include "plugins/module_sets.h"
#include "shell/preferences_file.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T Value(T v) {
    return v;
}

// One module entry of a block.
std::vector<std::uint8_t> Entry(std::uint32_t creator, std::uint32_t flags, const std::string& name,
                                const std::string& file = "", const char* company = "") {
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &creator, 4);
    std::memcpy(bytes.data() + 4, &flags, 4);
    for (const std::string& s : {name, file, std::string(company), std::string("help"), std::string("news"),
                                 std::string("what it does"), std::string(kSetEndMarker)}) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    return bytes;
}

ModuleSet MakeSet(const std::string& name, std::vector<std::vector<std::uint8_t>> entries) {
    ModuleSet set;
    set.name = name;
    for (const auto& e : entries) set.block.insert(set.block.end(), e.begin(), e.end());
    set.count = static_cast<std::uint16_t>(entries.size());
    return set;
}

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

int gQuestions = 0;
bool Rename(std::int16_t, const ModuleSet&) {
    ++gQuestions;
    return true;
}
bool UseExisting(std::int16_t, const ModuleSet&) {
    ++gQuestions;
    return false;
}

std::vector<std::pair<std::uint32_t, std::int16_t>> gNotes;
void Note(std::uint32_t event, std::int16_t set) { gNotes.emplace_back(event, set); }

}  // namespace

TEST(SetImages, AnImageOf49PlusNBytesCarriesABlockOfN) {
    const ModuleSet set = MakeSet("Office", {Entry(0x314C4154, kSetEntryEnabled, "Alpha Tools", "Alpha.VNT"),
                                             Entry(0x32454254, kSetEntryDisabled | kSetEntryOlder, "Beta Tools")});
    std::vector<std::uint8_t> image;
    ASSERT_FALSE(BuildSetImage(set, &image));
    ASSERT_EQ(image.size(), 49 + set.block.size());
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "VSET");
    const std::uint32_t version = image[4] | image[5] << 8;
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(image[8], 1);
    EXPECT_EQ(image[10], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 16), "Office");

    image.back() = 0xEE;  // the spare byte carries nothing
    ModuleSet read;
    ASSERT_EQ(ParseSetImage(image.data(), image.size(), &read), 0u);
    EXPECT_EQ(read.name, "Office");
    EXPECT_EQ(read.block, set.block);
    EXPECT_TRUE(SetsAreEqual(read, set));
    std::vector<SetModuleEntry> entries;
    ASSERT_TRUE(ReadSetEntries(read.block, read.count, &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "Beta Tools");
    EXPECT_EQ(entries[1].flags, kSetEntryDisabled | kSetEntryOlder);
    EXPECT_EQ(entries[0].strings[3], "what it does");

    // Only creator, flags and name count for equality.
    ModuleSet other = MakeSet("Office", {Entry(0x314C4154, kSetEntryEnabled, "Alpha Tools", "Other.VNT"),
                                         Entry(0x32454254, kSetEntryDisabled | kSetEntryOlder, "Beta Tools")});
    EXPECT_TRUE(SetsAreEqual(other, set)) << "the file name is not compared";
    other.block.push_back(0);
    EXPECT_FALSE(SetsAreEqual(other, set)) << "blocks of different length";
    ModuleSet flipped = MakeSet("Office", {Entry(0x314C4154, kSetEntryDisabled, "Alpha Tools", "Alpha.VNT"),
                                           Entry(0x32454254, kSetEntryDisabled | kSetEntryOlder, "Beta Tools")});
    EXPECT_FALSE(SetsAreEqual(flipped, set));
}

TEST(SetImages, AnImageThatIsNotAWholeSetIsRefused) {
    const ModuleSet set = MakeSet("Office", {Entry(1, kSetEntryEnabled, "Alpha Tools")});
    std::vector<std::uint8_t> good;
    ASSERT_FALSE(BuildSetImage(set, &good));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)});
    cases.push_back({"header without the spare byte", std::vector<std::uint8_t>(good.begin(), good.begin() + 48)});
    cases.push_back({"cut inside an entry", std::vector<std::uint8_t>(good.begin(), good.end() - 12)});
    auto past = good;
    past[10] = 2;  // two entries, one there
    cases.push_back({"count past the block", past});
    auto noNul = good;
    std::memset(noNul.data() + 48 + 8, 'x', good.size() - 48 - 8 - 1);
    cases.push_back({"strings without a NUL", noNul});
    auto tag = good;
    tag[0] = 'W';
    cases.push_back({"no tag", tag});
    auto huge = MakeSet("Huge", {});
    huge.block.assign(32767 - 48, 0);
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(BuildSetImage(huge, &image)) << "an image over 32767 bytes cannot be made";
    std::vector<std::uint8_t> over(32768, 0);
    std::memcpy(over.data(), "VSET", 4);
    cases.push_back({"over 32767 bytes", over});
    for (const Case& c : cases) {
        ModuleSet out;
        out.name = "untouched";
        EXPECT_EQ(ParseSetImage(c.image.data(), c.image.size(), &out), 1u) << c.name;
        EXPECT_EQ(out.name, "untouched") << c.name;
    }
    // A name without a NUL in its 32 bytes keeps 31 characters.
    auto longName = good;
    std::memset(longName.data() + 16, 'N', 32);
    ModuleSet out;
    ASSERT_EQ(ParseSetImage(longName.data(), longName.size(), &out), 0u);
    EXPECT_EQ(out.name, std::string(31, 'N'));
}

class SetTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-sets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(LoadSets(), 0u);
        ASSERT_FALSE(NewMissingModuleList());
        gAlerts.clear();
        gNotes.clear();
        gQuestions = 0;
        previousHook = SetAlertAnswerHook(RecordAlert);
        SetModuleSetNotifier(Note);
    }
    void TearDown() override {
        SetModuleSetNotifier(nullptr);
        SetSetConflictChooser(nullptr);
        ReleaseManagerData();
        ClosePreferencesFile(false);
        SetAlertAnswerHook(previousHook);
        fs::remove_all(config);
    }
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = config + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string config;
    AlertAnswerHook previousHook = nullptr;
};

// Sets 0 to 4 with set 2 deleted: saved under ids 0, 1, 3 and 4, they load
// back as sets 0 to 3, and the current set 3 is stored as 2.
TEST_F(SetTable, DeletedSetsLeaveGapsThatTheNextLoadCloses) {
    ASSERT_EQ(CountSets(), 1) << "a first start makes set 0";
    for (const char* name : {"One", "Two", "Three", "Four"})
        ASSERT_NE(AppendSet(MakeSet(name, {Entry(1, kSetEntryEnabled, name)})), kNewSet);
    MarkSetDeleted(2);
    MarkSetDeleted(0);
    EXPECT_FALSE(IsSetDeleted(0)) << "set 0 is never deleted";
    EXPECT_EQ(FindSetByName("Two"), kNewSet);
    EXPECT_EQ(3 - CountDeletedSetsBelow(3), 2);
    SaveSets();

    const std::int16_t preferences = GetPreferencesFileReference();
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    std::vector<std::int16_t> ids;
    for (std::int16_t n = 1; n <= CountResourcesInCurrentFile(MakeFourCharCode("RMTV")); ++n) {
        std::int16_t id = 0;
        GetResourceInfo(GetNthResourceInCurrentFile(MakeFourCharCode("RMTV"), n), &id, nullptr, nullptr);
        ids.push_back(id);
    }
    SetCurrentResourceFile(current);
    EXPECT_EQ(ids, (std::vector<std::int16_t>{0, 1, 3, 4}));

    DisposeSets();
    ASSERT_EQ(LoadSets(), 0u);
    ASSERT_EQ(CountSets(), 4);
    std::string name;
    ASSERT_TRUE(GetSetName(2, &name));
    EXPECT_EQ(name, "Three");
    EXPECT_EQ(FindSetByName("Four"), 3);
}

TEST_F(SetTable, ASetNamingAModuleNotInstalledListsItAsNotFoundWithItsStrings) {
    const std::int16_t index = AppendSet(MakeSet("Away", {Entry(0x41424344, kSetEntryEnabled | kSetEntryOlder,
                                                              "Gone Tools", "Gone.VNT", "Gone Inc")}));
    ApplySet(ModulesInDisplayOrder(), index);
    const std::vector<ModuleRecord*> missing = GetMissingModuleRecords();
    ASSERT_EQ(missing.size(), 1u);
    const ModuleRecord* record = missing[0];
    EXPECT_EQ(Value(record->status), kStatusNotFound);
    EXPECT_STREQ(record->name, "Gone Tools");
    EXPECT_EQ(Value(record->kind), kModuleKindOlder);
    EXPECT_EQ(Value(record->flags) & (kModuleEnabledNextStart | kModuleEnabledAtOpen),
              kModuleEnabledNextStart | kModuleEnabledAtOpen);
    EXPECT_EQ(GetMissingModuleString(record, 0), "Gone Inc");
    EXPECT_EQ(gNotes, (std::vector<std::pair<std::uint32_t, std::int16_t>>{{kMissingRowsRemove, index},
                                                                          {kMissingRowsAdd, index}}));

    // Stored from the list, the entry keeps its strings but not its file name.
    std::int16_t stored = 0;
    StoreModulesInSet(missing, nullptr, &stored, true);
    std::vector<SetModuleEntry> entries;
    ASSERT_TRUE(ReadSetEntries(GetSet(0)->block, GetSet(0)->count, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].creator, 0x41424344u);
    EXPECT_EQ(entries[0].flags, kSetEntryEnabled | kSetEntryOlder);
    EXPECT_EQ(entries[0].fileName, "");
    EXPECT_EQ(entries[0].strings[0], "Gone Inc");
    EXPECT_EQ(entries[0].strings[3], "what it does");

    // Applying another set empties the list first.
    ApplySet(ModulesInDisplayOrder(), kAllEnabledSet);
    EXPECT_TRUE(GetMissingModuleRecords().empty());
}

TEST_F(SetTable, ImportingRefusesWhatIsNotASetAndAddsNothing) {
    const ModuleSet set = MakeSet("Office", {Entry(1, kSetEntryEnabled, "Alpha Tools")});
    std::vector<std::uint8_t> good;
    ASSERT_FALSE(BuildSetImage(set, &good));
    auto past = good;
    past[10] = 9;
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"plain text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"count past the block", past},
        {"over 32767 bytes", [&] {
             auto big = good;
             big.resize(40000, 1);
             return big;
         }()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        gAlerts.clear();
        EXPECT_EQ(ImportSetFromFile(WriteFile("bad.vts", bytes)), 0);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "The selected file is not a valid Vennmods Set.");
        EXPECT_EQ(CountSets(), 1);
        EXPECT_TRUE(gNotes.empty());
    }
    EXPECT_NE(ImportSetFromFile(config + "/none.vts"), 0) << "a read error is answered without a message";
}

TEST_F(SetTable, ImportingASetOfAKnownNameSelectsOrRenames) {
    const ModuleSet set = MakeSet("Office", {Entry(1, kSetEntryEnabled, "Alpha Tools")});
    const std::int16_t office = AppendSet(set);
    std::vector<std::uint8_t> same;
    ASSERT_FALSE(BuildSetImage(set, &same));
    SetSetConflictChooser(Rename);
    EXPECT_EQ(ImportSetFromFile(WriteFile("same.vts", same)), 0);
    EXPECT_EQ(gQuestions, 0) << "an equal set is chosen without a question";
    EXPECT_EQ(gNotes.back(), std::make_pair(kSetChosen, office));

    std::vector<std::uint8_t> different;
    ASSERT_FALSE(BuildSetImage(MakeSet("Office", {Entry(1, kSetEntryDisabled, "Alpha Tools")}), &different));
    const std::string path = WriteFile("different.vts", different);
    for (const char* expected : {"Office (2)", "Office (3)", "Office (4)"}) {
        ASSERT_EQ(ImportSetFromFile(path), 0);
        EXPECT_EQ(gNotes.back().first, kSetAdded);
        std::string name;
        ASSERT_TRUE(GetSetName(gNotes.back().second, &name));
        EXPECT_EQ(name, expected);
    }
    SetSetConflictChooser(UseExisting);
    const std::int16_t before = CountSets();
    ASSERT_EQ(ImportSetFromFile(path), 0);
    EXPECT_EQ(CountSets(), before);
    EXPECT_EQ(gNotes.back(), std::make_pair(kSetChosen, office));

    // Export writes the stored image; importing it back finds it equal.
    const std::string exported = config + "/out.vts";
    ASSERT_EQ(ExportSetToFile(office, exported), 0);
    EXPECT_EQ(fs::file_size(exported), same.size());
    gQuestions = 0;
    ASSERT_EQ(ImportSetFromFile(exported), 0);
    EXPECT_EQ(gQuestions, 0);
}
