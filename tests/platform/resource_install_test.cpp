#include "platform/resource_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

constexpr FourCharCode kPref = MakeFourCharCode("PREF");
constexpr FourCharCode kMask = MakeFourCharCode("MASK");

InstallListEntry Entry(const char (&type)[5], std::int16_t first, std::int16_t last, std::uint16_t flags) {
    return InstallListEntry{MakeFourCharCode(type), first, last, flags, -1, 0, 0, 0, 0};
}

Handle ListOf(const std::vector<InstallListEntry>& entries) {
    std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    Handle list = AllocateHandle(static_cast<std::int32_t>(4 + 24 * entries.size()));
    std::memcpy(DerefHandle(list), &count, 4);
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + 4, entries.data(), 24 * entries.size());
    return list;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseAllResourceFiles();
        InitFileManager();
        char pattern[] = "/tmp/vennar-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        source_ = NewFile("source");
        destination_ = NewFile("destination");
    }
    void TearDown() override {
        CloseAllResourceFiles();
        CloseAllFiles();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::int16_t NewFile(const char* name) {
        std::string path = dir_ + "/" + name;
        EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        std::int16_t ref = 0;
        EXPECT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &ref), kResourceOk);
        return ref;
    }
    void Put(std::int16_t file, FourCharCode type, std::int16_t id, const std::string& data,
             std::uint16_t attributes = 0, const char* name = nullptr) {
        SetCurrentResourceFile(file);
        Handle h = kNoHandle;
        CopyBytesToNewHandle(data.data(), &h, static_cast<std::int32_t>(data.size()));
        AddResource(h, type, id, name);
        ASSERT_EQ(GetResourceError(), kResourceOk);
        if (attributes) SetResourceAttributes(h, attributes | kResourceChanged);
    }
    std::string Get(std::int16_t file, FourCharCode type, std::int16_t id) {
        SetCurrentResourceFile(file);
        Handle h = LoadResourceFromCurrentFile(type, id);
        if (h == kNoHandle) return "<none>";
        return std::string(DerefHandleAs<char>(h), static_cast<std::size_t>(GetHandleSize(h)));
    }
    std::string dir_;
    std::int16_t source_ = 0, destination_ = 0;
};

TEST_F(InstallTest, CopiesKeepsReplacesAndCreates) {
    Put(source_, kPref, 3, "three", 0, "Third");
    Put(source_, kPref, 4, "four");
    Put(source_, kPref, 5, "five", kResourceLocked);
    Put(destination_, kPref, 4, "old4");
    Put(source_, MakeFourCharCode("REPL"), 1, "new");
    Put(destination_, MakeFourCharCode("REPL"), 1, "old", kResourceProtected);
    Put(source_, MakeFourCharCode("ALLT"), 10, "a");
    Put(source_, MakeFourCharCode("ALLT"), 20, "b");
    Handle list = ListOf({
        Entry("PREF", 5, 3, kInstallKeep),  // reversed range: ids 3 to 5
        Entry("REPL", 1, 1, kInstallReplace | kInstallRequired),
        Entry("ALLT", -1, -1, 0),
        Entry("EMPT", 7, 7, kInstallCreateEmpty | kInstallKeep),
    });
    EXPECT_EQ(InstallResources(list, source_, destination_, 0), 0);
    EXPECT_EQ(Get(destination_, kPref, 3), "three");
    EXPECT_EQ(Get(destination_, kPref, 4), "old4");  // kept
    EXPECT_EQ(Get(destination_, kPref, 5), "five");
    EXPECT_EQ(Get(destination_, MakeFourCharCode("REPL"), 1), "new");  // replaced, though protected
    EXPECT_EQ(Get(destination_, MakeFourCharCode("ALLT"), 10), "a");
    EXPECT_EQ(Get(destination_, MakeFourCharCode("ALLT"), 20), "b");
    EXPECT_EQ(Get(destination_, MakeFourCharCode("EMPT"), 7), "");
    SetCurrentResourceFile(destination_);
    Handle five = LoadResourceFromCurrentFile(kPref, 5);
    EXPECT_TRUE(IsHandleLocked(five));
    std::string name;
    GetResourceInfo(LoadResourceFromCurrentFile(kPref, 3), nullptr, nullptr, &name);
    EXPECT_EQ(name, "Third");
    FreeHandle(list);

    // The destination was written: it reads back after reopening.
    std::string path;
    GetFileReferencePath(destination_, path);
    CloseResourceFile(destination_);
    destination_ = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionRead, &destination_), kResourceOk);
    EXPECT_EQ(Get(destination_, kPref, 3), "three");
    EXPECT_EQ(Get(destination_, MakeFourCharCode("EMPT"), 7), "");
}

TEST_F(InstallTest, RemovesAndStopsAtAMissingRequiredResource) {
    Put(destination_, MakeFourCharCode("GONE"), 1, "x");
    Put(destination_, MakeFourCharCode("GONE"), 2, "y");
    Put(destination_, kPref, 8, "z");
    Put(source_, kPref, 1, "one");
    Handle list = ListOf({
        Entry("GONE", -1, -1, kInstallRemove),
        Entry("PREF", 8, 8, kInstallRemove),
        Entry("PREF", 1, 2, kInstallRequired),  // 2 is missing: an error, after 1 is installed
        Entry("LATE", 1, 1, kInstallCreateEmpty | kInstallKeep),
    });
    EXPECT_EQ(InstallResources(list, source_, destination_, 0), kResourceNotFound);
    SetCurrentResourceFile(destination_);
    EXPECT_EQ(CountResourcesInCurrentFile(MakeFourCharCode("GONE")), 0);
    EXPECT_EQ(Get(destination_, kPref, 8), "<none>");
    EXPECT_EQ(Get(destination_, kPref, 1), "one");
    EXPECT_EQ(Get(destination_, MakeFourCharCode("LATE"), 1), "<none>");  // the list ended
    FreeHandle(list);

    // A list whose count claims more entries than it holds is refused.
    Handle broken = ListOf({Entry("PREF", 1, 1, 0)});
    std::uint32_t count = 1000;
    std::memcpy(DerefHandle(broken), &count, 4);
    EXPECT_EQ(InstallResources(broken, source_, destination_, 0), kResourceNotFound);
    FreeHandle(broken);
}

TEST_F(InstallTest, MergesUnderAMask) {
    std::int16_t masks = NewFile("masks");
    Put(source_, kPref, 1, std::string("\xFF\xFF\xFF\xFF\xFF", 5));
    Put(destination_, kPref, 1, std::string("\x00\x00\x00\x00\x00", 5));
    Put(masks, kMask, 1, std::string("\x0F\x00\xF0\x00\x81", 5));
    InstallListEntry merge = Entry("PREF", 1, 1, kInstallMerge);
    merge.maskType = kMask;
    Handle list = ListOf({merge});
    EXPECT_EQ(InstallResources(list, source_, destination_, masks), 0);
    EXPECT_EQ(Get(destination_, kPref, 1), std::string("\x0F\x00\xF0\x00\x81", 5));
    FreeHandle(list);

    // Without a mask the source is copied over; sizes that differ fail.
    Handle a = kNoHandle, b = kNoHandle, c = kNoHandle;
    CopyBytesToNewHandle("abc", &a, 3);
    CopyBytesToNewHandle("xyz", &b, 3);
    CopyBytesToNewHandle("xy", &c, 2);
    EXPECT_EQ(MergeHandleDataByMask(a, b, kNoHandle), 0);
    EXPECT_EQ(std::memcmp(DerefHandle(b), "abc", 3), 0);
    EXPECT_EQ(MergeHandleDataByMask(a, c, kNoHandle), kResourceNotFound);
    EXPECT_EQ(MergeHandleDataByMask(a, b, c), 0);  // a mask of another size is not used
    EXPECT_EQ(MergeHandleDataByMask(kNoHandle, b, kNoHandle), kResourceNotFound);
    for (Handle h : {a, b, c}) FreeHandle(h);
}

TEST_F(InstallTest, TheProgramListsAreWellFormed) {
    ASSERT_TRUE(test_resources::OpenProgramResources());
    for (std::int16_t id : {128, 129}) {
        Handle list = LoadResourceByType(kInstallListType, id);
        ASSERT_NE(list, kNoHandle) << id;
        std::uint32_t count = 0;
        std::memcpy(&count, DerefHandle(list), 4);
        EXPECT_EQ(count, id == 128 ? 23u : 16u);
        EXPECT_EQ(GetHandleSize(list), static_cast<std::int32_t>(4 + 24 * count));
        InstallListEntry first, last;
        std::memcpy(&first, DerefHandleAs<std::uint8_t>(list) + 4, 24);
        std::memcpy(&last, DerefHandleAs<std::uint8_t>(list) + 4 + 24 * (count - 1), 24);
        // The entries run in their published order: an older file's obsolete
        // records go before the ones that replace them.
        EXPECT_EQ(first.type, MakeFourCharCode(id == 128 ? "CEST" : "BKPR"));
        EXPECT_EQ(last.type, MakeFourCharCode(id == 128 ? "LIST" : "WLOC"));
        EXPECT_EQ(last.flags, id == 128 ? kInstallCreateEmpty | kInstallKeep : kInstallReplace);
        EXPECT_EQ(last.maskId, -1);
        if (id == 129) {
            InstallListEntry fourth, fifth;
            std::memcpy(&fourth, DerefHandleAs<std::uint8_t>(list) + 4 + 24 * 3, 24);
            std::memcpy(&fifth, DerefHandleAs<std::uint8_t>(list) + 4 + 24 * 4, 24);
            EXPECT_EQ(fourth.type, MakeFourCharCode("LASR"));
            EXPECT_EQ(fourth.flags, kInstallRemove);
            EXPECT_EQ(fifth.type, MakeFourCharCode("LASR"));
            EXPECT_EQ(fifth.flags, kInstallReplace);
        }
    }
}

}  // namespace
