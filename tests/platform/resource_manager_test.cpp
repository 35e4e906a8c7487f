#include "platform/resource_manager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_manager.h"
#include "system/module/module.h"

namespace {

constexpr FourCharCode kTest = MakeFourCharCode("TEST");
constexpr FourCharCode kData = MakeFourCharCode("DATA");

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
Handle HandleOf(const std::string& text) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(text.data(), &h, static_cast<std::int32_t>(text.size()));
    return h;
}
std::string TextOf(Handle h) {
    return std::string(DerefHandleAs<char>(h), static_cast<std::size_t>(GetHandleSize(h)));
}

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseAllResourceFiles();
        InitFileManager();
        StopFailingAllocations();
        char pattern[] = "/tmp/vennar-resources-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        FailFileTransfersAfter(-1, 0, 0);
        StopFailingAllocations();
        CloseAllResourceFiles();
        CloseAllFiles();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const char* name) { return dir_ + "/" + name; }
    std::int16_t Open(const std::string& path, std::int16_t permission = kPermissionReadWrite) {
        std::int16_t reference = 0;
        EXPECT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), permission, &reference), kResourceOk) << path;
        return reference;
    }
    // A new, empty file in either byte order.
    std::string NewFile(const char* name, bool bigEndian) {
        std::string path = Path(name);
        if (!bigEndian) {
            EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        } else {
            std::vector<std::uint8_t> empty(22, 0);
            empty[3] = 12;
            empty[11] = 12;
            WriteFile(path, empty);
        }
        return path;
    }
    void Add(FourCharCode type, std::int16_t id, const std::string& data, const char* name = nullptr) {
        Handle h = HandleOf(data);
        AddResource(h, type, id, name);
        ASSERT_EQ(GetResourceError(), kResourceOk);
    }
    std::string dir_;
};

TEST_F(ResourceTest, NewFileIsAnEmptyMap) {
    std::string path = NewFile("new.rsrc", false);
    std::vector<std::uint8_t> expected(22, 0);
    expected[0] = 12;
    expected[8] = 12;
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(CreateResourceFileByName(path.c_str()), kErrorFileExists);
    std::int16_t ref = Open(path);
    EXPECT_EQ(CountTypesInCurrentFile(), 0);
    EXPECT_EQ(GetCurrentResourceFile(), ref);
}

// Written, reopened, changed, compacted and read back, in both byte orders.
TEST_F(ResourceTest, RoundTripInBothByteOrders) {
    std::vector<std::uint8_t> files[2];
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string path = NewFile(big ? "big.rsrc" : "little.rsrc", big);
        std::int16_t ref = Open(path);
        Add(kTest, 1, "first", "One");
        Add(kTest, 2, std::string(1000, 'x'));
        Add(kData, 130, "gone soon", "Doomed");
        Add(kData, 131, "stays", "Kept");
        ASSERT_EQ(UpdateResourceFile(ref), kResourceOk);
        ASSERT_EQ(CloseResourceFile(ref), kResourceOk);

        ref = Open(path);
        Handle one = LoadNamedResource(kTest, "One");
        ASSERT_NE(one, kNoHandle);
        EXPECT_EQ(TextOf(one), "first");
        EXPECT_EQ(LoadNamedResource(kTest, "one"), kNoHandle);  // names keep their case in own files
        Handle two = LoadResourceByType(kTest, 2);
        EXPECT_EQ(GetHandleSize(two), 1000);
        EXPECT_EQ(GetResourceSizeOnDisk(two), 1000);

        // Shrink one, grow one, remove one, add one.
        ResizeHandle(two, 10);
        MarkResourceChanged(two);
        ReallocateHandleData(one, 2000);
        std::memset(DerefHandle(one), 'y', 2000);
        MarkResourceChanged(one);
        RemoveResource(LoadResourceByType(kData, 130));
        ASSERT_EQ(GetResourceError(), kResourceOk);
        Add(kTest, 3, "third", "Three");
        ASSERT_EQ(UpdateResourceFile(ref), kResourceOk);
        ASSERT_EQ(CloseResourceFile(ref), kResourceOk);

        // Compacted: the file holds exactly the four blocks and the map.
        std::vector<std::uint8_t> bytes = ReadFile(path);
        std::size_t data = (2000 + 4) + (10 + 4) + (5 + 4) + (5 + 4);
        std::size_t names = std::strlen("One") + 1 + std::strlen("Kept") + 1 + std::strlen("Three") + 1;
        EXPECT_EQ(bytes.size(), 12 + data + 10 + 2 * 10 + 4 * 14 + names);

        ref = Open(path);
        EXPECT_EQ(TextOf(LoadResourceByType(kTest, 1)), std::string(2000, 'y'));
        EXPECT_EQ(TextOf(LoadResourceByType(kTest, 2)), std::string(10, 'x'));
        EXPECT_EQ(TextOf(LoadNamedResource(kTest, "Three")), "third");
        EXPECT_EQ(TextOf(LoadNamedResource(kData, "Kept")), "stays");
        EXPECT_EQ(LoadResourceByType(kData, 130), kNoHandle);
        EXPECT_EQ(GetResourceError(), kResourceNotFound);
        CloseResourceFile(ref);
        files[big] = bytes;
    }
    // The two files differ only in the byte order of their numbers.
    ASSERT_EQ(files[0].size(), files[1].size());
    EXPECT_EQ(files[1][3], 12);
    EXPECT_EQ(files[0][0], 12);
    EXPECT_NE(files[0], files[1]);
}

TEST_F(ResourceTest, ChainIsSearchedNewestFirst) {
    std::string older = NewFile("older.rsrc", false), newer = NewFile("newer.rsrc", false);
    std::int16_t a = Open(older);
    Add(kTest, 5, "older");
    Add(kTest, 6, "only in older");
    std::int16_t b = Open(newer);
    Add(kTest, 5, "newer");
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 5)), "newer");
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 6)), "only in older");  // found further down
    EXPECT_EQ(LoadResourceFromCurrentFile(kTest, 6), kNoHandle);
    EXPECT_EQ(CountResourcesOfType(kTest), 3);
    EXPECT_EQ(CountResourcesInCurrentFile(kTest), 1);
    EXPECT_EQ(CountAllTypes(), 2);
    EXPECT_EQ(TextOf(GetNthResource(kTest, 2)), "older");
    EXPECT_EQ(GetNthResource(kTest, 4), kNoHandle);
    ASSERT_NE(SetCurrentResourceFile(a), nullptr);
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 5)), "older");
    EXPECT_EQ(SetCurrentResourceFile(999), nullptr);
    EXPECT_EQ(GetResourceError(), kResourceFileNotOpen);
    EXPECT_EQ(GetCurrentResourceFile(), a);
    SetCurrentResourceFile(b);
    Handle newest = LoadResourceByType(kTest, 5);
    EXPECT_EQ(GetResourceHomeFile(newest), b);
    CloseResourceFile(b);
    EXPECT_EQ(GetCurrentResourceFile(), a);
    EXPECT_EQ(GetResourceHomeFile(newest), -1);  // freed with its file
    EXPECT_EQ(CloseResourceFile(b), kResourceFileNotOpen);
    EXPECT_EQ(CloseResourceFile(-5), kResourceFileNotOpen);
}

// Switching back and forth between two files, then closing the one that
// was current before: a switch to it must fail and leave the current file.
TEST_F(ResourceTest, SwitchingBackToAClosedFileFails) {
    std::int16_t a = Open(NewFile("first.rsrc", false));
    Add(kTest, 5, "first");
    std::int16_t b = Open(NewFile("second.rsrc", false));
    Add(kTest, 5, "second");
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(SetCurrentResourceFile(a), nullptr);
        EXPECT_EQ(TextOf(LoadResourceByType(kTest, 5)), "first");
        ASSERT_NE(SetCurrentResourceFile(b), nullptr);
        EXPECT_EQ(TextOf(LoadResourceByType(kTest, 5)), "second");
    }
    ASSERT_NE(SetCurrentResourceFile(b), nullptr);  // already current
    EXPECT_EQ(GetResourceError(), kResourceOk);
    EXPECT_EQ(CloseResourceFile(a), kResourceOk);
    EXPECT_EQ(SetCurrentResourceFile(a), nullptr);
    EXPECT_EQ(GetResourceError(), kResourceFileNotOpen);
    EXPECT_EQ(GetCurrentResourceFile(), b);
    EXPECT_EQ(GetResourceError(), kResourceOk) << "asking for the current file clears the error";
    EXPECT_EQ(SetCurrentResourceFile(a), nullptr);
    ASSERT_NE(SetCurrentResourceFile(b), nullptr);
    EXPECT_EQ(GetResourceError(), kResourceOk) << "a switch to the current file clears the error";
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 5)), "second");
}

TEST_F(ResourceTest, IndexedStrings) {
    Open(NewFile("strings.rsrc", false));
    std::string list("\x03\x00" "Alpha\0Beta\0Gamma\0", 19);
    Add(kStringListType, 700, list);
    std::string damaged("\x05\x00" "One\0Two", 9);  // claims five, the second unterminated
    Add(kStringListType, 701, damaged);
    struct Case {
        std::int16_t list, index;
        const char* expected;
    } cases[] = {{700, 1, "Alpha"}, {700, 3, "Gamma"}, {700, 0, ""}, {700, -1, ""}, {700, 4, ""},
                 {702, 1, ""},      {701, 1, "One"},   {701, 2, ""}, {701, 5, ""}};
    for (auto c : cases) {
        char buffer[32] = "junk";
        GetIndexedString(buffer, sizeof buffer, c.list, c.index);
        EXPECT_STREQ(buffer, c.expected) << c.list << " " << c.index;
        EXPECT_EQ(GetIndexedString(c.list, c.index), c.expected);
    }
    char small[4];
    GetIndexedString(small, sizeof small, 700, 2);
    EXPECT_STREQ(small, "Bet");
    EXPECT_EQ(CountIndexedStrings(700), 3);
}

TEST_F(ResourceTest, DamagedFilesGiveErrorsNotCrashes) {
    std::string path = NewFile("good.rsrc", false);
    std::int16_t ref = Open(path);
    Add(kTest, 1, "data", "Name");
    Add(kTest, 2, "more");
    UpdateResourceFile(ref);
    CloseResourceFile(ref);
    const std::vector<std::uint8_t> good = ReadFile(path);
    ASSERT_EQ(good.size(), 12u + 8 + 8 + 10 + 10 + 28 + 5);
    const std::size_t map = 28;
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        bool opens;  // the map is sound; only loading the data fails
    } damages[] = {
        {"data offset not 12", [&](auto& b) { put32(b, 0, 13); }, false},
        {"data area past the map", [&](auto& b) { put32(b, 4, 0x7FFFFFF0); }, false},
        {"map offset past the end", [&](auto& b) { put32(b, 8, 100000); }, false},
        {"type count beyond the file", [&](auto& b) { put16(b, map + 8, 5000); }, false},
        {"reference count beyond the file", [&](auto& b) { put16(b, map + 14, 60000); }, false},
        {"type list offset beyond the file", [&](auto& b) { put16(b, map + 2, 60000); }, false},
        {"name list beyond the file", [&](auto& b) { put16(b, map + 6, 4000); }, false},
        {"name offset outside the names", [&](auto& b) { put16(b, map + 20 + 2, 300); }, false},
        {"data offset beyond the data", [&](auto& b) { put32(b, map + 20 + 6, 9000); }, false},
        {"truncated map", [&](auto& b) { b.resize(map + 15); }, false},
        {"truncated header", [&](auto& b) { b.resize(10); }, false},
        {"length word past the data", [&](auto& b) { put32(b, 12, 0x10000); }, true},
    };
    for (const auto& damage : damages) {
        std::vector<std::uint8_t> bytes = good;
        damage.apply(bytes);
        WriteFile(path, bytes);
        std::int16_t reference = 0;
        ResourceError error = OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionRead, &reference);
        if (!damage.opens) {
            EXPECT_EQ(error, kResourceUnreadable) << damage.what;
            continue;
        }
        ASSERT_EQ(error, kResourceOk) << damage.what;
        EXPECT_EQ(LoadResourceByType(kTest, 1), kNoHandle) << damage.what;
        EXPECT_EQ(GetResourceError(), kResourceUnreadable);
        CloseResourceFile(reference);
    }
    std::int16_t reference = 0;
    EXPECT_EQ(OpenResourceFileWithRef(0, 0, Path("missing").c_str(), kPermissionRead, &reference),
              kErrorFileNotFound);
}

TEST_F(ResourceTest, FailedUpdatesLeaveTheFileAsItWas) {
    std::string path = NewFile("safe.rsrc", false);
    std::int16_t ref = Open(path);
    Add(kTest, 1, "original");
    ASSERT_EQ(UpdateResourceFile(ref), kResourceOk);
    const std::vector<std::uint8_t> before = ReadFile(path);
    Handle h = LoadResourceByType(kTest, 1);
    ReallocateHandleData(h, 5000);
    std::memset(DerefHandle(h), 'z', 5000);
    MarkResourceChanged(h);
    Add(kTest, 2, "new");
    // Fail each transfer of the update in turn: the file stays as it was, the
    // changes stay pending, and a later update succeeds.
    for (int step = 0; step < 6; ++step) {
        FailFileTransfersAfter(step, 1, EIO);
        ResourceError error = UpdateResourceFile(ref);
        FailFileTransfersAfter(-1, 0, 0);
        if (error == kResourceOk) break;
        EXPECT_EQ(ReadFile(path), before) << step;
        EXPECT_EQ(GetResourceAttributes(h) & kResourceChanged, kResourceChanged) << step;
    }
    ASSERT_EQ(UpdateResourceFile(ref), kResourceOk);
    CloseResourceFile(ref);
    ref = Open(path);
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 1)), std::string(5000, 'z'));
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 2)), "new");
}

TEST_F(ResourceTest, AddingRemovingAndReleasing) {
    std::string path = NewFile("edit.rsrc", false);
    std::int16_t ref = Open(path);
    Handle plain = HandleOf("x");
    AddResource(kNoHandle, kTest, 1, nullptr);
    EXPECT_EQ(GetResourceError(), kAddResourceFailed);
    Handle empty = AllocateEmptyHandle();
    AddResource(empty, kTest, 1, nullptr);
    EXPECT_EQ(GetResourceError(), kNilHandle);
    FreeHandle(empty);
    AddResource(plain, kTest, 1, nullptr);
    EXPECT_EQ(GetHandleState(plain) & kHandleResourceBit, kHandleResourceBit);
    AddResource(plain, kTest, 2, nullptr);
    EXPECT_EQ(GetResourceError(), kAddResourceFailed);  // already a resource

    ReleaseResourceHandle(plain);
    EXPECT_EQ(GetResourceError(), kResourceStillChanged);  // not written yet
    UpdateResourceFile(ref);
    ReleaseResourceHandle(plain);
    EXPECT_EQ(GetResourceError(), kResourceOk);
    Handle loaded = LoadResourceByType(kTest, 1);
    EXPECT_EQ(TextOf(loaded), "x");
    SetResourceAttributes(loaded, kResourceKeepCopy | kResourcePurgeable);
    EXPECT_EQ(GetResourceAttributes(loaded), kResourcePurgeable);  // keep-copy is not reported
    DetachResourceHandle(loaded);
    EXPECT_EQ(GetHandleState(loaded) & kHandleResourceBit, 0);
    EXPECT_EQ(GetResourceHomeFile(loaded), -1);
    FreeHandle(loaded);

    std::int16_t id = 0;
    FourCharCode type = 0;
    std::string name;
    Handle again = LoadResourceByType(kTest, 1);
    SetResourceInfo(again, 9, "Nine");
    GetResourceInfo(again, &id, &type, &name);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(type, kTest);
    EXPECT_EQ(name, "Nine");

    // Removing the only resource leaves a map without types, which is not written back.
    RemoveResource(again);
    EXPECT_EQ(GetResourceError(), kResourceOk);
    FreeHandle(again);
    EXPECT_EQ(CountTypesInCurrentFile(), 0);
    std::vector<std::uint8_t> onDisk = ReadFile(path);
    EXPECT_EQ(UpdateResourceFile(ref), kResourceFileNotOpen);
    EXPECT_EQ(ReadFile(path), onDisk);
    EXPECT_EQ(UpdateResourceFile(0), kBaseMapUpdate);
}

TEST_F(ResourceTest, ReadOnlyFilesAndProtection) {
    std::string path = NewFile("ro.rsrc", false);
    std::int16_t ref = Open(path);
    Add(kTest, 1, "fixed");
    Handle h = LoadResourceByType(kTest, 1);
    SetResourceAttributes(h, kResourceProtected);
    RemoveResource(h);
    EXPECT_EQ(GetResourceError(), kRemoveResourceFailed);
    SetResourceAttributes(h, 0);
    UpdateResourceFile(ref);
    CloseResourceFile(ref);

    ref = Open(path, kPermissionRead);
    Handle plain = HandleOf("no");
    AddResource(plain, kTest, 2, nullptr);
    EXPECT_EQ(GetResourceError(), kResourceReadOnly);
    EXPECT_EQ(GetHandleState(plain) & kHandleResourceBit, 0);  // still a plain handle
    FreeHandle(plain);
    MarkResourceChanged(LoadResourceByType(kTest, 1));
    EXPECT_EQ(GetResourceError(), kResourceReadOnly);
    SetCurrentResourceFile(0);
    plain = HandleOf("base");
    AddResource(plain, kTest, 3, nullptr);
    EXPECT_EQ(GetResourceError(), kResourceReadOnly);
    FreeHandle(plain);
}

TEST_F(ResourceTest, AutoLoadAndTracking) {
    std::string path = NewFile("lazy.rsrc", false);
    std::int16_t ref = Open(path);
    Add(kTest, 1, "lazy");
    Handle purgeable = HandleOf("purge me");
    AddResource(purgeable, kTest, 2, nullptr);
    SetResourceAttributes(purgeable, kResourceChanged | kResourcePurgeable);
    UpdateResourceFile(ref);
    CloseResourceFile(ref);
    ref = Open(path);

    SetResourceAutoLoad(false);
    Handle h = LoadResourceByType(kTest, 1);
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(DerefHandle(h), nullptr);
    SetResourceAutoLoad(true);
    ReloadResourceData(h);
    EXPECT_EQ(TextOf(h), "lazy");
    ReleaseResourceHandle(h);

    std::int16_t loadedHere = -1;
    h = GetResourceTrackingLoad(kTest, 1, &loadedHere);
    EXPECT_EQ(loadedHere, 1);
    EXPECT_TRUE(GetResourceAutoLoad());
    Handle p = GetResourceTrackingLoad(kTest, 2, &loadedHere);
    EXPECT_EQ(loadedHere, 0);  // purgeable: the caller need not release it
    EXPECT_EQ(GetHandleState(p) & kHandlePurgeableBit, kHandlePurgeableBit);
    ReleasePurgeableResources();
    EXPECT_EQ(GetResourceHomeFile(p), -1);
    EXPECT_EQ(GetResourceHomeFile(h), ref);

    // Memory failure while loading: an error, nothing half made.
    ReleaseResourceHandle(h);
    FailAllocationsAfter(0);
    EXPECT_EQ(LoadResourceByType(kTest, 1), kNoHandle);
    EXPECT_EQ(GetResourceError(), kMemoryFull);
    StopFailingAllocations();
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 1)), "lazy");
}

TEST_F(ResourceTest, SwapTemplatesComeFromResources) {
    Open(NewFile("templates.rsrc", false));
    Add(kSwapTemplateType, 901, std::string("\x04\x02\x63", 3));  // 4, 2, 99
    std::uint8_t record[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SwapRecordByTemplate(record, 901, 6, kFromFileForm), 1);
    const std::uint8_t expected[6] = {4, 3, 2, 1, 6, 5};
    EXPECT_EQ(std::memcmp(record, expected, 6), 0);
    Add(kSwapTemplateType, 902, std::string("\x63", 1));  // a template that never moves on
    EXPECT_EQ(SwapRecordByTemplate(record, 902, 6, kFromFileForm), 0);
    EXPECT_EQ(std::memcmp(record, expected, 6), 0);
}

TEST_F(ResourceTest, UnusedIds) {
    std::int16_t ref = Open(NewFile("ids.rsrc", false));
    (void)ref;
    EXPECT_EQ(GetUnusedResourceId(kTest), 128);
    Add(kTest, 5, "a");
    EXPECT_EQ(GetUnusedResourceId(kTest), 128);
    Add(kTest, 130, "b");
    EXPECT_EQ(GetUnusedResourceId(kTest), 131);
    Add(kTest, 32767, "c");
    EXPECT_EQ(GetUnusedResourceId(kTest), 128);
    EXPECT_EQ(GetUnusedResourceIdInAllFiles(kData), 128);
}

TEST_F(ResourceTest, GrowingReusesAnExactFit) {
    std::string path = NewFile("fit.rsrc", false);
    std::int16_t ref = Open(path);
    Add(kTest, 1, std::string(20, 'a'));  // block of 24 at 0
    Add(kTest, 2, std::string(4, 'b'));   // block of 8 at 24
    Add(kTest, 3, std::string(8, 'c'));   // block of 12 at 32
    UpdateResourceFile(ref);
    Handle one = LoadResourceByType(kTest, 1), three = LoadResourceByType(kTest, 3);
    // Shrinking 1 to 4 frees 16 bytes after it; growing 3 to 12 needs exactly 16.
    ResizeHandle(one, 4);
    MarkResourceChanged(one);
    WriteResourceData(one);
    ResizeHandle(three, 12);
    std::memset(DerefHandle(three), 'C', 12);
    MarkResourceChanged(three);
    WriteResourceData(three);
    ASSERT_EQ(GetResourceError(), kResourceOk);
    EXPECT_EQ(FindResourceEntryByHandle(three, nullptr, nullptr)->dataOffset, 8u);
    CloseResourceFile(ref);
    ref = Open(path);
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 1)), std::string(4, 'a'));
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 2)), std::string(4, 'b'));
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 3)), std::string(12, 'C'));
}

TEST_F(ResourceTest, FixtureModuleIsReadAsResourceFile) {
    std::int16_t ref = Open(PLATFORM_FIXTURE_MODULE, kPermissionRead);
    ASSERT_NE(ref, 0);
    EXPECT_EQ(GetResourceFileAttributes(ref) & kMapReadOnly, kMapReadOnly);
    Handle numbered = LoadResourceByType(kTest, 128);
    ASSERT_EQ(GetHandleSize(numbered), 4);
    // "%200": id 200, named by the text at the start of its data, which the data then excludes.
    Handle named = LoadResourceByType(kTest, 200);
    ASSERT_NE(named, kNoHandle);
    EXPECT_EQ(TextOf(named), "\x07\x08\x09");
    std::string name;
    GetResourceInfo(named, nullptr, nullptr, &name);
    EXPECT_EQ(name, "Two hundred");
    EXPECT_EQ(TextOf(LoadResourceByType(kTest, 0)), "\x05");
    Handle plain = LoadNamedResource(kTest, "PLAIN");  // module names ignore case
    ASSERT_NE(plain, kNoHandle);
    std::int16_t id = 0;
    GetResourceInfo(plain, &id, nullptr, nullptr);
    EXPECT_GE(id, 128);
    EXPECT_NE(LoadResourceByType(MakeFourCharCode("ABC\0"), 1), kNoHandle);  // three characters
    EXPECT_EQ(LoadResourceByType(MakeFourCharCode("ABC "), 1), LoadResourceByType(MakeFourCharCode("ABC\0"), 1))
        << "a four-character code padded with spaces names the short type";
    EXPECT_NE(LoadResourceByType(7, 1), kNoHandle);                          // numbered types keep their number
    EXPECT_EQ(LoadResourceByType(300, 1), kNoHandle);                        // too large for a type
    EXPECT_EQ(LoadResourceByType(MakeFourCharCode("test"), 128), numbered);  // upper-case module types
    EXPECT_EQ(GetIndexedString(500, 2), "two");

    // vers 1 and 2 are built from the version block; an existing vers 2 gives its region.
    Handle vers1 = LoadResourceByType(kVersionType, 1);
    Handle vers2 = LoadResourceByType(kVersionType, 2);
    ASSERT_EQ(GetHandleSize(vers1), 518);
    ASSERT_EQ(GetHandleSize(vers2), 518);
    auto* v1 = DerefHandleAs<std::uint8_t>(vers1);
    auto* v2 = DerefHandleAs<std::uint8_t>(vers2);
    EXPECT_EQ(v1[0], 0x04);
    EXPECT_EQ(v1[1], 0x01);
    EXPECT_EQ(v1[2], 0x40);  // third number 2, times 32
    EXPECT_EQ(v1[3], 0x03);
    EXPECT_EQ(v1[4] | v1[5] << 8, 1);  // French
    EXPECT_STREQ(reinterpret_cast<char*>(v1 + 6), "4.1.2");
    EXPECT_STREQ(reinterpret_cast<char*>(v1 + 262), "Copyright Zovak");
    EXPECT_EQ(v2[0], 0x05);
    EXPECT_EQ(v2[2], 0x80);
    EXPECT_EQ(v2[4] | v2[5] << 8, 77);
    EXPECT_STREQ(reinterpret_cast<char*>(v2 + 262), "A trademark");
    EXPECT_EQ(CountResourcesInCurrentFile(kVersionType), 2);
    RemoveResource(vers1);
    EXPECT_EQ(GetResourceError(), kRemoveResourceFailed);  // protected
    Handle extra = HandleOf("no");
    AddResource(extra, kTest, 5, nullptr);
    EXPECT_EQ(GetResourceError(), kResourceReadOnly);
    FreeHandle(extra);
    EXPECT_EQ(CloseResourceFile(ref), kResourceOk);
}

TEST_F(ResourceTest, LanguageModuleAboveTheProgram) {
    std::int16_t program = InitResourceManager(sys::GetProgramModulePath().c_str());
    ASSERT_GT(program, 0);
    EXPECT_EQ(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);  // once only
    EXPECT_EQ(GetProgramResourceFile(), program);
    std::int16_t language = Open(std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so", kPermissionRead);
    ASSERT_NE(language, 0);
    Handle vers = LoadResourceByType(kVersionType, 1);
    EXPECT_EQ(GetResourceHomeFile(vers), language);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(vers)[4], 2);  // International English: region 2
    SetCurrentResourceFile(program);
    EXPECT_EQ(GetResourceHomeFile(LoadResourceFromCurrentFile(kVersionType, 1)), program);
    EXPECT_EQ(GetIndexedString(499, 3), "International English");
}

TEST(PackBits, RoundTripsAndStaysInBounds) {
    std::vector<std::vector<std::uint8_t>> inputs = {
        std::vector<std::uint8_t>(200, 7), {1}, {1, 2, 3, 3, 3, 4}, {5, 5}, {1, 2, 2},
    };
    std::vector<std::uint8_t> mixed;
    for (int i = 0; i < 1000; ++i) mixed.push_back(static_cast<std::uint8_t>((i * 37) % 11 < 3 ? 9 : i));
    inputs.push_back(mixed);
    for (const auto& input : inputs) {
        std::vector<std::uint8_t> packed(PackBitsMaxSize(static_cast<std::int32_t>(input.size())) + 8);
        const std::uint8_t* in = input.data();
        std::uint8_t* out = packed.data();
        PackBitsEncode(&in, &out, static_cast<std::int32_t>(input.size()));
        EXPECT_EQ(in, input.data() + input.size());
        std::int32_t packedSize = static_cast<std::int32_t>(out - packed.data());
        EXPECT_LE(packedSize, PackBitsMaxSize(static_cast<std::int32_t>(input.size())));
        std::vector<std::uint8_t> unpacked(input.size());
        const std::uint8_t* source = packed.data();
        std::uint8_t* destination = unpacked.data();
        EXPECT_EQ(PackBitsDecode(&source, packedSize, &destination, static_cast<std::int32_t>(input.size())), 0);
        EXPECT_EQ(unpacked, input);
    }
    std::vector<std::uint8_t> run(200, 7), packed(16);
    const std::uint8_t* in = run.data();
    std::uint8_t* out = packed.data();
    PackBitsEncode(&in, &out, 200);
    ASSERT_EQ(out - packed.data(), 4);  // two groups: 128 and 72
    EXPECT_EQ(packed[0], static_cast<std::uint8_t>(1 - 128));
    EXPECT_EQ(packed[2], static_cast<std::uint8_t>(1 - 72));

    // A source that ends early stops the decoder without reading past it.
    const std::uint8_t truncated[] = {5, 1, 2};
    std::uint8_t target[16] = {};
    const std::uint8_t* source = truncated;
    std::uint8_t* destination = target;
    EXPECT_EQ(PackBitsDecode(&source, sizeof truncated, &destination, 6), -1);
    const std::uint8_t longRun[] = {0x81, 4};  // 129 bytes asked, only 3 wanted
    source = longRun;
    destination = target;
    EXPECT_EQ(PackBitsDecode(&source, sizeof longRun, &destination, 3), 0);
    EXPECT_EQ(destination - target, 3);
}

}  // namespace
