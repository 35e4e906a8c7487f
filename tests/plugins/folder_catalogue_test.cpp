// The folder catalogue: edit levels and what a commit writes to the
// preferences file, keys reported only when their fate is final, folder
// paths, client records, damaged stored databases, and the update over real
// folders (changed, vanished and new files, groups and their keys).
#include "plugins/folder_catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "plugins/module_table.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kClient = 0x54534554;  // "TEST"
constexpr std::int32_t kCallback = 250;

struct Seen {
    std::uint32_t kind;
    std::uint32_t key;
    std::string name;
    std::uint16_t group;
};
std::vector<Seen> gSeen;
std::function<void(FolderDbRequest*)> gAnswer;

std::uint32_t Client(void* record) {
    auto* request = static_cast<FolderDbRequest*>(record);
    gSeen.push_back({request->kind, request->key, request->name, request->group});
    if (gAnswer) gAnswer(request);
    return 0;
}

std::string Kinds() {
    std::string out;
    for (const Seen& s : gSeen) out += std::to_string(s.kind);
    return out;
}

class FolderCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        root_ = fs::temp_directory_path() / ("folder_catalogue_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "files");
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_TRUE(CreateModuleTable(1));
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(kCallback, &Client, kSubscriptionActive, 100, &tag), 0u);
        gSeen.clear();
        gAnswer = nullptr;
    }
    void TearDown() override {
        DisposeFolderCatalogue();
        DisposeModuleTable();
        ClosePreferencesFile(false);
        if (oldConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        gAnswer = nullptr;
        fs::remove_all(root_);
    }

    // Writes the preferences file out and reads the catalogue afresh, as the
    // next run of the program would.
    static void NextRun() {
        DisposeFolderCatalogue();
        ASSERT_EQ(ClosePreferencesFile(true), 0);
        std::uint8_t isNew = 1;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(isNew, 0);
    }
    static Handle Stored(std::int16_t id) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        const Handle h = LoadResourceFromCurrentFile(kFolderDbType, id);
        SetCurrentResourceFile(current);
        return h;
    }
    static std::int16_t CountStored() {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        const std::int16_t n = CountResourcesInCurrentFile(kFolderDbType);
        SetCurrentResourceFile(current);
        return n;
    }
    static FolderDbHeader HeaderOf(Handle db) {
        FolderDbHeader header{};
        std::int32_t offset = 0;
        if (PoolGetRecordSize(db, 1, &offset) >= 16) std::memcpy(&header, DerefHandleAs<std::uint8_t>(db) + offset, 16);
        return header;
    }
    static std::int32_t CountFolders(Handle db) {
        std::int32_t n = 0;
        for (std::uint16_t f = FolderDbGetFirstFolder(db); f != 0 && n < 100; f = FolderDbGetNextFolder(db, f)) ++n;
        return n;
    }

    // A database over the files folder with the given patterns.
    Handle Watched(std::initializer_list<const char*> patterns) {
        const Handle db = FolderDbCreate(kClient, kCallback, 77);
        const std::uint16_t folder = FolderDbAddFolder(db);
        EXPECT_TRUE(FolderDbSetFolderInfo(db, folder, kFolderKindAbsolute, (root_ / "files").c_str()));
        for (const char* p : patterns) EXPECT_NE(FolderDbAddFileType(db, p), 0);
        return db;
    }
    void Touch(const std::string& name, int secondsAgo = 100) {
        const fs::path path = root_ / "files" / name;
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
    static std::vector<std::string> Names(Handle db, std::uint16_t first) {
        std::vector<std::string> names;
        char name[64];
        for (std::uint16_t i = first; i != 0 && names.size() < 100; i = FolderDbGetNextItem(db, i)) {
            FolderDbGetItemName(db, i, 0, sizeof name, name);
            names.push_back(name);
        }
        return names;
    }

    fs::path root_;
    std::string oldConfig_;
};

TEST_F(FolderCatalogue, EditLevelsNestCommitAndCancel) {
    EXPECT_EQ(FolderDbOpen(kClient, kCallback, 0), kNoHandle) << "no database under the code yet";
    const Handle one = FolderDbCreate(kClient, kCallback, 1);
    ASSERT_NE(one, kNoHandle);
    EXPECT_EQ(FolderDbCreate(kClient, kCallback, 1), kNoHandle) << "the code exists";
    EXPECT_EQ(+HeaderOf(one).fresh, 1);
    ASSERT_NE(FolderDbAddFolder(one), 0);

    const Handle two = FolderDbOpen(kClient, kCallback, 2);
    ASSERT_NE(two, kNoHandle);
    EXPECT_EQ(+HeaderOf(two).level, 2);
    EXPECT_EQ(+HeaderOf(one).current, 0);
    EXPECT_EQ(FolderDbGetCurrent(kClient), two);
    EXPECT_FALSE(FolderDbClose(one, true)) << "level 1 cannot close while level 2 is open";
    EXPECT_EQ(CountFolders(one), 1);
    ASSERT_NE(FolderDbAddFolder(two), 0);
    EXPECT_EQ(CountFolders(two), 2);
    EXPECT_FALSE(FolderDbClose(two, false));
    EXPECT_EQ(FolderDbGetCurrent(kClient), one);
    EXPECT_EQ(+HeaderOf(one).current, 1);
    EXPECT_EQ(CountFolders(one), 1) << "the cancelled level's folder is gone";

    // A committed inner level becomes the outer one.
    const Handle again = FolderDbOpen(kClient, kCallback, 2);
    ASSERT_NE(FolderDbAddFolder(again), 0);
    EXPECT_TRUE(FolderDbClose(again, true));
    const Handle outer = FolderDbGetCurrent(kClient);
    EXPECT_EQ(CountFolders(outer), 2);
    EXPECT_EQ(+HeaderOf(outer).level, 1);
    EXPECT_EQ(+HeaderOf(outer).fresh, 1) << "a commit keeps the outer copy's fresh flag";

    EXPECT_EQ(CountStored(), 0);
    EXPECT_TRUE(FolderDbClose(outer, true));
    EXPECT_EQ(CountStored(), 1) << "a commit of level 1 writes an FLDB resource";
    EXPECT_EQ(FolderDbGetCurrent(kClient), kNoHandle);

    NextRun();
    EXPECT_TRUE(FolderDbExists(kClient));
    const Handle reopened = FolderDbOpen(kClient, kCallback, 3);
    ASSERT_NE(reopened, kNoHandle);
    EXPECT_EQ(+HeaderOf(reopened).fresh, 0);
    EXPECT_EQ(+HeaderOf(reopened).level, 1);
    EXPECT_EQ(CountFolders(reopened), 2);
    EXPECT_FALSE(FolderDbClose(reopened, false));
    EXPECT_TRUE(FolderDbExists(kClient)) << "cancelling a stored database keeps it";
}

TEST_F(FolderCatalogue, ANinthLevelIsRefusedAndANeverStoredCancelForgetsTheCode) {
    std::vector<Handle> levels{FolderDbCreate(kClient, kCallback, 0)};
    for (int level = 2; level <= 8; ++level) levels.push_back(FolderDbOpen(kClient, kCallback, 0));
    for (Handle h : levels) ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(FolderDbOpen(kClient, kCallback, 0), kNoHandle) << "eight levels at most";
    EXPECT_EQ(FolderDbGetCurrent(kClient), levels.back());
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) EXPECT_FALSE(FolderDbClose(*it, false));
    EXPECT_FALSE(FolderDbExists(kClient));
    EXPECT_EQ(CountStored(), 0);
}

// Memory running out at any step of an update, an open or a commit loses
// nothing already there: the level stays as it was and can be closed.
TEST_F(FolderCatalogue, MemoryRunningOutChangesNothing) {
    Touch("a.dat");
    Touch("b.dat");
    const Handle db = Watched({".dat"});
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) r->answer = kFolderDbFileUngrouped;
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    ASSERT_TRUE(FolderDbClose(db, true));
    for (int successes = 0; successes < 40; ++successes) {
        const Handle one = FolderDbOpen(kClient, kCallback, 0);
        ASSERT_NE(one, kNoHandle);
        FailAllocationsAfter(successes);
        const Handle two = FolderDbOpen(kClient, kCallback, 0);
        const bool updated = two != kNoHandle && FolderDbUpdate(two);
        const bool committed = two != kNoHandle && FolderDbClose(two, true);
        StopFailingAllocations();
        EXPECT_EQ(FolderDbGetCurrent(kClient), committed || two == kNoHandle ? one : two) << successes;
        if (two != kNoHandle && !committed) FolderDbClose(two, false);
        EXPECT_EQ(Names(one, FolderDbGetFirstUngroupedItem(one)).size(), 2u)
            << successes << (updated ? " updated" : "");
        EXPECT_FALSE(FolderDbClose(one, false));
    }
    const Handle last = FolderDbOpen(kClient, kCallback, 0);
    ASSERT_NE(last, kNoHandle);
    EXPECT_EQ(Names(last, FolderDbGetFirstUngroupedItem(last)).size(), 2u);
    FolderDbClose(last, false);
}

TEST_F(FolderCatalogue, KeysAreReportedOnlyWhenTheirFateIsFinal) {
    const Handle one = FolderDbCreate(kClient, kCallback, 0);
    const std::int32_t entry = FolderDbFind(kClient);
    FolderDbAddChange(entry, 1, 10, 1);
    const Handle two = FolderDbOpen(kClient, kCallback, 0);
    FolderDbAddChange(entry, 2, 20, 1);    // made at 2, discarded with it
    FolderDbAddChange(entry, 2, 10, 2);    // given up at 2, restored by the cancel
    FolderDbAddChange(entry, 2, 3000, 1);  // above 2000: not tracked
    EXPECT_TRUE(gSeen.empty());
    FolderDbClose(two, false);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].kind, kFolderDbKeyGone);
    EXPECT_EQ(gSeen[0].key, 20u);

    gSeen.clear();
    const Handle three = FolderDbOpen(kClient, kCallback, 0);
    FolderDbAddChange(entry, 2, 40, 2);  // a key of an earlier run
    FolderDbAddChange(entry, 2, 10, 2);  // made at level 1
    FolderDbClose(three, true);
    ASSERT_EQ(gSeen.size(), 1u) << "made at 1 and, committed, given up at 1: its making is discarded";
    EXPECT_EQ(gSeen[0].key, 10u);
    gSeen.clear();
    FolderDbAddChange(entry, 1, 30, 1);
    FolderDbAddChange(entry, 1, 30, 2);
    ASSERT_EQ(gSeen.size(), 1u) << "made and given up at the same level: reported at once";
    EXPECT_EQ(gSeen[0].key, 30u);
    gSeen.clear();
    FolderDbClose(one, true);
    ASSERT_EQ(gSeen.size(), 1u) << "given up at 2, committed to 1: final only through level 1";
    EXPECT_EQ(gSeen[0].key, 40u);
}

TEST_F(FolderCatalogue, FolderPathsFileTypesAndClientRecords) {
    const Handle db = FolderDbCreate(kClient, kCallback, 0);
    const std::string program = sys::GetProgramFolder() + "/";
    struct Case {
        std::uint32_t kind;
        const char* stored;
        std::string path;
    };
    for (const Case& c : {Case{kFolderKindProgramRelative, "Sub", program + "Sub/"},
                          Case{kFolderKindProgram, nullptr, program}, Case{kFolderKindAbsolute, "/tmp/x/", "/tmp/x/"},
                          Case{kFolderKindAbsolute, "/tmp/y", "/tmp/y/"}, Case{7, "/ignored", "untouched"}}) {
        const std::uint16_t folder = FolderDbAddFolder(db);
        ASSERT_TRUE(FolderDbSetFolderInfo(db, folder, c.kind, c.stored));
        char path[300] = "untouched";
        std::uint32_t kind = 0;
        ASSERT_TRUE(FolderDbGetFolderInfo(db, folder, &kind, sizeof path, path));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(path, c.path) << c.kind;
    }
    const std::uint16_t bare = FolderDbAddFolder(db);
    char path[8] = "x";
    ASSERT_TRUE(FolderDbGetFolderInfo(db, bare, nullptr, sizeof path, path));
    EXPECT_STREQ(path, "") << "a folder without a path string";
    EXPECT_FALSE(FolderDbGetFolderInfo(db, 0, nullptr, sizeof path, path));
    EXPECT_FALSE(FolderDbGetFolderInfo(db, 999, nullptr, sizeof path, path));

    EXPECT_EQ(FolderDbAddFileType(db, "0123456789abcdefg"), 0) << "longer than 15 characters";
    const std::uint16_t type = FolderDbAddFileType(db, ".vnt");
    char pattern[16];
    ASSERT_TRUE(FolderDbGetFileTypeInfo(db, type, nullptr, nullptr, pattern));
    EXPECT_STREQ(pattern, ".vnt");

    const char data[] = "client data";
    const std::uint16_t record = FolderDbAddRecord(db, sizeof data, data);
    ASSERT_NE(record, 0);
    char out[32] = "unchanged";
    EXPECT_EQ(FolderDbGetRecord(db, record, 0, out), 0);
    EXPECT_STREQ(out, "unchanged") << "max size 0 copies nothing";
    EXPECT_EQ(FolderDbGetRecord(db, record, 6, out), static_cast<std::int32_t>(sizeof data));
    EXPECT_EQ(std::string(out, 6), "client");
    EXPECT_EQ(FolderDbSetRecord(db, record, 3, "abc"), 3);
    EXPECT_EQ(FolderDbGetRecord(db, 999, 4, out), -1);
    EXPECT_EQ(FolderDbSetRecord(db, 1, 3, "abc"), -1) << "the header is the catalogue's";
    EXPECT_FALSE(FolderDbDeleteRecord(db, 1));
    EXPECT_TRUE(FolderDbDeleteRecord(db, record));
    EXPECT_EQ(FolderDbGetRecord(db, record, 4, out), -1);
    EXPECT_EQ(FolderDbGetFirstFolder(kNoHandle), 0);
    FolderDbClose(db, false);
}

TEST_F(FolderCatalogue, DamagedStoredDatabasesAreRefusedAndLeftAsTheyWere) {
    // A block that is no pool, and a pool whose folder list loops.
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle garbage = AllocateHandle(64);
    std::memset(DerefHandle(garbage), 0x5A, 64);
    AddResource(garbage, kFolderDbType, 300, "");
    Handle looping = PoolCreate(kFolderDbType);
    std::int32_t offset = 0;
    ASSERT_EQ(PoolAddRecord(looping, 16, &offset), 1);
    const FolderDbHeader header{0x504F4F4C, 1, 0, 0, 0, 0, 0, 2};
    std::memcpy(DerefHandleAs<std::uint8_t>(looping) + offset, &header, 16);
    ASSERT_EQ(PoolAddRecord(looping, 12, &offset), 2);
    // Its own path, next and item; the header as its previous folder.
    const FolderDbFolder folder{kFolderKindAbsolute, 2, 1, 2, 2};
    std::memcpy(DerefHandleAs<std::uint8_t>(looping) + offset, &folder, 12);
    AddResource(looping, kFolderDbType, 301, "");
    SetCurrentResourceFile(current);
    NextRun();

    EXPECT_EQ(FolderDbOpen(0x5A5A5A5A, kCallback, 0), kNoHandle);
    const Handle db = FolderDbOpen(0x504F4F4C, kCallback, 0);
    ASSERT_NE(db, kNoHandle);
    EXPECT_EQ(FolderDbGetNextFolder(db, 2), 2) << "the link as stored";
    char path[64] = "x";
    EXPECT_TRUE(FolderDbGetFolderInfo(db, 2, nullptr, sizeof path, path));
    EXPECT_STREQ(path, "") << "a path id that is no string gives no path";
    EXPECT_NE(FolderDbAddFolder(db), 0) << "the walk to the list's end stops";
    EXPECT_TRUE(FolderDbUpdate(db)) << "every walk ends; folders without a path scan nothing";
    EXPECT_FALSE(FolderDbGetFolderInfo(db, 1, nullptr, sizeof path, path)) << "the header is no folder";
    EXPECT_TRUE(FolderDbDeleteFolder(db, 2));
    EXPECT_EQ(+HeaderOf(db).firstUngrouped, 0) << "unlinking did not write into the header";
    EXPECT_EQ(+HeaderOf(db).clientCode, 0x504F4F4Cu);
    EXPECT_FALSE(FolderDbClose(db, false));
    const Handle stored = Stored(300);
    ASSERT_NE(stored, kNoHandle);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(stored)[10], 0x5A) << "the damaged block is not rewritten";
}

TEST_F(FolderCatalogue, ChangedFilesAreDroppedAndOfferedAgain) {
    Touch("a.dat");
    Touch("b.DAT");
    Touch("c.txt");
    Touch(std::string(64, 'n') + ".dat");  // too long for an item's name
    const Handle db = Watched({".dat"});
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) r->answer = kFolderDbFileUngrouped;
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    EXPECT_EQ(Kinds(), "11") << "patterns match without regard to case; long names are left out";
    auto names = Names(db, FolderDbGetFirstUngroupedItem(db));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.DAT"}));

    gSeen.clear();
    ASSERT_TRUE(FolderDbUpdate(db));
    EXPECT_EQ(Kinds(), "") << "nothing changed";

    Touch("a.dat", 5000);
    gSeen.clear();
    ASSERT_TRUE(FolderDbUpdate(db));
    ASSERT_EQ(Kinds(), "81");
    EXPECT_EQ(gSeen[0].name, "a.dat");
    EXPECT_EQ(gSeen[1].name, "a.dat");

    fs::remove(root_ / "files" / "a.dat");
    fs::remove(root_ / "files" / "b.DAT");
    gSeen.clear();
    ASSERT_TRUE(FolderDbUpdate(db)) << "an empty folder is no failure";
    EXPECT_EQ(Kinds(), "88");
    EXPECT_EQ(FolderDbGetFirstUngroupedItem(db), 0);
    FolderDbClose(db, false);
}

TEST_F(FolderCatalogue, FilesNobodyTakesAreNotFiledAgainAtEveryUpdate) {
    Touch("a.dat");
    const Handle db = Watched({".dat"});
    ASSERT_TRUE(FolderDbUpdate(db));
    ASSERT_TRUE(FolderDbUpdate(db));
    const std::uint16_t folder = FolderDbGetFirstFolder(db);
    FolderDbFolder record{};
    std::int32_t offset = 0;
    PoolGetRecordSize(db, folder, &offset);
    std::memcpy(&record, DerefHandleAs<std::uint8_t>(db) + offset, sizeof record);
    ASSERT_NE(record.firstItem, 0);
    FolderDbItem item{};
    PoolGetRecordSize(db, record.firstItem, &offset);
    std::memcpy(&item, DerefHandleAs<std::uint8_t>(db) + offset, sizeof item);
    EXPECT_EQ(+item.nextInFolder, 0) << "one item for the one file";
    EXPECT_EQ(Kinds(), "1");
    FolderDbClose(db, false);
}

TEST_F(FolderCatalogue, TwoPatternsListAFileTwice) {
    Touch("a.dat");
    const Handle db = Watched({".dat", "a*"});
    ASSERT_TRUE(FolderDbUpdate(db));
    EXPECT_EQ(Kinds(), "11");
    FolderDbClose(db, false);
}

TEST_F(FolderCatalogue, AGroupsKeyFollowsItsFirstItem) {
    Touch("five.dat");
    Touch("seven.dat");
    const Handle db = Watched({".dat"});
    std::uint32_t nextKey = 100;
    gAnswer = [&](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) {
            r->answer = kFolderDbFileInGroup;
            std::strcpy(r->groupName, "Fonts");
            std::strcpy(r->matchName, "fonts");
            std::memset(r->sortKeys, 0, sizeof r->sortKeys);
            r->sortKeys[0] = std::string(r->name) == "five.dat" ? 5 : 7;
        } else if (r->kind == kFolderDbNewFirstItem) {
            r->key = nextKey++;
            r->answer = 1;
        }
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    // Whichever file comes first founds the group (kind 3); seven, with the
    // higher key, is first in the end.
    const std::uint16_t group = FolderDbFindGroup(db, "FONTS");
    ASSERT_NE(group, 0);
    EXPECT_EQ(Names(db, FolderDbGetGroupFirstItem(db, group)), (std::vector<std::string>{"seven.dat", "five.dat"}));
    // Five first: its key (100) is given up for seven's (101) within the
    // level that made it, so the client hears of it at once (kind 4).
    const bool fiveFirst = gSeen[0].name == "five.dat";
    EXPECT_EQ(Kinds(), fiveFirst ? "13134" : "1312");
    const std::uint32_t key = fiveFirst ? 101u : 100u;
    EXPECT_EQ(FolderDbGetGroupKey(db, group), key);
    char name[16];
    ASSERT_TRUE(FolderDbGetGroupName(db, group, sizeof name, name));
    EXPECT_STREQ(name, "Fonts");
    ASSERT_TRUE(FolderDbClose(db, true));

    // The first item vanishes in a level 2: its key is given up, and the rest
    // are offered again until the client accepts one; when it accepts none
    // the group goes. The key's end is final only through level 1.
    Handle one = FolderDbOpen(kClient, kCallback, 0);
    Handle two = FolderDbOpen(kClient, kCallback, 0);
    ASSERT_NE(two, kNoHandle);
    fs::remove(root_ / "files" / "seven.dat");
    gSeen.clear();
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) r->answer = kFolderDbIgnoreFile;
    };
    ASSERT_TRUE(FolderDbUpdate(two));
    EXPECT_EQ(Kinds(), "5819") << "still valid?, gone, offered again, group removed";
    EXPECT_EQ(gSeen[2].name, "five.dat");
    EXPECT_EQ(FolderDbGetFirstGroup(two), 0);
    gSeen.clear();
    EXPECT_TRUE(FolderDbClose(two, true));
    EXPECT_EQ(Kinds(), "");
    EXPECT_EQ(FolderDbGetFirstGroup(one), 0);
    EXPECT_TRUE(FolderDbClose(one, true));
    ASSERT_EQ(Kinds(), "4");
    EXPECT_EQ(gSeen[0].key, key);
}

TEST_F(FolderCatalogue, UpdatesFailWithoutFoldersOrCallback) {
    const Handle bare = FolderDbCreate(kClient, kCallback, 0);
    EXPECT_FALSE(FolderDbUpdate(bare)) << "no folder";
    FolderDbClose(bare, false);
    Touch("a.dat");
    const Handle silent = FolderDbCreate(0x4C4E4953, 0, 0);
    const std::uint16_t folder = FolderDbAddFolder(silent);
    FolderDbSetFolderInfo(silent, folder, kFolderKindAbsolute, (root_ / "files").c_str());
    FolderDbAddFileType(silent, ".dat");
    EXPECT_FALSE(FolderDbUpdate(silent)) << "a level without callback id";
    FolderDbClose(silent, false);
}

// The stamp of every item equals the one computed from what stat(1) says of
// the same file's modification time.
TEST_F(FolderCatalogue, StampsAgreeWithStat) {
    for (int i = 0; i < 5; ++i) Touch("file" + std::to_string(i) + ".dat", 1000 * i + 7);
    const Handle db = Watched({".dat"});
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) r->answer = kFolderDbFileUngrouped;
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    int checked = 0;
    for (std::uint16_t item = FolderDbGetFirstUngroupedItem(db); item != 0; item = FolderDbGetNextItem(db, item)) {
        char path[512];
        ASSERT_TRUE(FolderDbGetItemName(db, item, 1, sizeof path, path));
        std::uint32_t stamp = 0;
        ASSERT_TRUE(FolderDbGetItemInfo(db, item, nullptr, nullptr, nullptr, &stamp, nullptr, nullptr, nullptr));
        const std::string command = std::string("TZ=UTC stat -c %y '") + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        // "2027-01-03 06:35:50.123456789 +0000"
        int year, month, day, hour, minute, second;
        long nanos = 0;
        ASSERT_EQ(std::sscanf(line, "%d-%d-%d %d:%d:%d.%ld", &year, &month, &day, &hour, &minute, &second, &nanos), 7)
            << line;
        // 100-ns units since the start of 1601, shifted right by 24.
        using std::chrono::sys_days;
        const auto days = (sys_days{std::chrono::year{year} / month / day} -
                           sys_days{std::chrono::year{1601} / 1 / 1}).count();
        const std::uint64_t seconds = std::uint64_t(days) * 86400 + hour * 3600 + minute * 60 + second;
        const std::uint64_t units = seconds * 10000000 + std::uint64_t(nanos) / 100;
        EXPECT_EQ(stamp, static_cast<std::uint32_t>(units >> 24)) << path;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
    char tooSmall[8];
    EXPECT_FALSE(FolderDbGetItemName(db, FolderDbGetFirstUngroupedItem(db), 1, sizeof tooSmall, tooSmall))
        << "a full path that does not fit is not cut";
    FolderDbClose(db, false);
}

}  // namespace

namespace {

// What the client writes into its database while it hears of a key at the
// commit of level 1 is part of what is stored.
TEST_F(FolderCatalogue, WhatTheClientWritesWhileHearingOfAKeyIsCommitted) {
    const Handle db = FolderDbCreate(kClient, kCallback, 0);
    ASSERT_TRUE(FolderDbClose(db, true));
    const Handle one = FolderDbOpen(kClient, kCallback, 0);  // the stored copy, in the same run
    ASSERT_NE(one, kNoHandle);
    FolderDbAddChange(FolderDbFind(kClient), 1, 12, 2);  // a key of an earlier run, given up now
    std::uint16_t written = 0;
    gAnswer = [&](FolderDbRequest* r) {
        if (r->kind == kFolderDbKeyGone) written = FolderDbAddRecord(r->database, 4, "key");
    };
    ASSERT_NE(FolderDbAddFolder(one), 0);
    ASSERT_TRUE(FolderDbClose(one, true));
    ASSERT_EQ(Kinds(), "4");
    ASSERT_NE(written, 0);
    EXPECT_EQ(CountStored(), 1) << "the stored database is rewritten, not added again";

    NextRun();
    const Handle again = FolderDbOpen(kClient, kCallback, 0);
    ASSERT_NE(again, kNoHandle);
    EXPECT_EQ(CountFolders(again), 1);
    char out[8] = {};
    EXPECT_EQ(FolderDbGetRecord(again, written, sizeof out, out), 4);
    EXPECT_STREQ(out, "key");
    FolderDbClose(again, false);
}

}  // namespace

namespace {

// When a group's first item vanishes, its other items are offered in turn:
// the ones the client turns down go, the one it takes heads the group with a
// new key, and the old key ends when that is committed through level 1.
TEST_F(FolderCatalogue, AGroupWhoseFirstItemVanishesTakesTheItemTheClientAccepts) {
    for (const char* name : {"nine.dat", "five.dat", "three.dat"}) Touch(name);
    const Handle db = Watched({".dat"});
    std::uint32_t nextKey = 500;
    gAnswer = [&](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) {
            const std::string name = r->name;
            r->answer = kFolderDbFileInGroup;
            std::strcpy(r->groupName, "Set");
            std::strcpy(r->matchName, "set");
            std::memset(r->sortKeys, 0, sizeof r->sortKeys);
            r->sortKeys[0] = name == "nine.dat" ? 9 : name == "five.dat" ? 5 : 3;
        } else if (r->kind == kFolderDbNewFirstItem) {
            r->key = nextKey++;
            r->answer = 1;
        }
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    const std::uint16_t group = FolderDbFindGroup(db, "set");
    ASSERT_NE(group, 0);
    ASSERT_EQ(Names(db, FolderDbGetGroupFirstItem(db, group)),
              (std::vector<std::string>{"nine.dat", "five.dat", "three.dat"}));
    const std::uint32_t oldKey = FolderDbGetGroupKey(db, group);
    ASSERT_TRUE(FolderDbClose(db, true));

    const Handle one = FolderDbOpen(kClient, kCallback, 0);
    fs::remove(root_ / "files" / "nine.dat");
    gSeen.clear();
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) r->answer = std::string(r->name) == "five.dat" ? kFolderDbIgnoreFile : kFolderDbFileInGroup;
        if (r->kind == kFolderDbNewFirstItem) {
            r->key = 900;
            r->answer = 1;
        }
    };
    ASSERT_TRUE(FolderDbUpdate(one));
    EXPECT_EQ(Kinds(), "58113") << "still valid?, gone, five turned down, three taken and keyed";
    ASSERT_EQ(FolderDbGetFirstGroup(one), group);
    EXPECT_EQ(Names(one, FolderDbGetGroupFirstItem(one, group)), (std::vector<std::string>{"three.dat"}));
    EXPECT_EQ(FolderDbGetGroupKey(one, group), 900u);
    gSeen.clear();
    ASSERT_TRUE(FolderDbClose(one, true));
    ASSERT_EQ(Kinds(), "4");
    EXPECT_EQ(gSeen[0].key, oldKey);
}

}  // namespace

namespace {

// A deleted folder's items stay in their groups without a folder.
TEST_F(FolderCatalogue, ADeletedFoldersItemsStayInTheirGroups) {
    Touch("a.dat");
    const Handle db = Watched({".dat"});
    const std::uint16_t second = FolderDbAddFolder(db);
    gAnswer = [](FolderDbRequest* r) {
        if (r->kind == kFolderDbNewFile) {
            r->answer = kFolderDbFileInGroup;
            std::strcpy(r->groupName, "G");
            std::strcpy(r->matchName, "g");
        }
    };
    ASSERT_TRUE(FolderDbUpdate(db));
    const std::uint16_t folder = FolderDbGetFirstFolder(db);
    const std::uint16_t group = FolderDbGetFirstGroup(db);
    const std::uint16_t item = FolderDbGetGroupFirstItem(db, group);
    ASSERT_NE(item, 0);
    ASSERT_TRUE(FolderDbDeleteFolder(db, folder));
    EXPECT_EQ(FolderDbGetFirstFolder(db), second);
    EXPECT_EQ(FolderDbGetNextFolder(db, second), 0);
    std::uint16_t itemFolder = 9, itemGroup = 0;
    ASSERT_TRUE(FolderDbGetItemInfo(db, item, nullptr, nullptr, nullptr, nullptr, nullptr, &itemFolder, &itemGroup));
    EXPECT_EQ(itemFolder, 0);
    EXPECT_EQ(itemGroup, group);
    EXPECT_EQ(FolderDbGetGroupFirstItem(db, group), item);
    EXPECT_FALSE(FolderDbDeleteFolder(db, folder)) << "no longer a record";
    FolderDbClose(db, false);
}

}  // namespace
