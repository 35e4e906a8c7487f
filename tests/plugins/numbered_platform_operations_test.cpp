// Platform operations whose published form differs from the program's,
// called through the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_function_lookup.h"
#include "files/host_function_tables.h"
#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/pixel_map.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "plugins/numbered_platform_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "shell/language_modules.h"
#include "tests/program_resources.h"

namespace {

class NumberedPlatformOperations : public ::testing::Test {
protected:
    void SetUp() override {
        InitFileManager();
        InstallProgramHostFunctions();
        char pattern[] = "/tmp/vennar-numbered-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (file_ > 0) CloseResourceFile(file_);
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
    std::int16_t file_ = 0;
};

Handle HandleOf(const char* text) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(text, &h, static_cast<std::int32_t>(std::strlen(text)));
    return h;
}

TEST_F(NumberedPlatformOperations, ResourceTypesAndInfoOfAFileOpenedByName) {
    EXPECT_EQ(As<decltype(HostOpenResourceFileByName)>(2727)(nullptr), -1);
    EXPECT_EQ(As<decltype(HostOpenResourceFileByName)>(2727)(Path("missing").c_str()), -1);
    const std::string path = Path("types.rsrc");
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    file_ = As<decltype(HostOpenResourceFileByName)>(2727)(path.c_str());
    ASSERT_GT(file_, 0);
    ASSERT_EQ(GetCurrentResourceFile(), file_);
    const FourCharCode one = MakeFourCharCode("ONEt"), two = MakeFourCharCode("TWOt");
    Handle first = HandleOf("first");
    AddResource(first, one, 200, "Named");
    AddResource(HandleOf("second"), two, 300, "");

    EXPECT_EQ(As<decltype(CountTypesInCurrentFile)>(2723)(), 2);
    EXPECT_GE(As<decltype(CountAllTypes)>(2726)(), 2);
    FourCharCode type = 1;
    As<decltype(GetNthTypeInCurrentFile)>(2731)(&type, 2);
    EXPECT_EQ(type, two);
    As<decltype(GetNthTypeInCurrentFile)>(2731)(&type, 3);
    EXPECT_EQ(type, 0u) << "an index past the types gives 0";
    As<decltype(GetNthTypeInAllFiles)>(2734)(&type, 1);
    EXPECT_EQ(type, one) << "the newest file is searched first";
    EXPECT_GT(As<decltype(GetUnusedResourceIdInAllFiles)>(2756)(one), 200);

    std::int16_t id = 0;
    FourCharCode found = 0;
    char name[256] = "x";
    As<decltype(HostGetResourceInfo)>(2739)(first, &id, &found, name);
    EXPECT_EQ(id, 200);
    EXPECT_EQ(found, one);
    EXPECT_STREQ(name, "Named");
    // Any result may be left out; a plain handle changes none of them.
    As<decltype(HostGetResourceInfo)>(2739)(first, nullptr, nullptr, nullptr);
    Handle plain = HandleOf("plain");
    As<decltype(HostGetResourceInfo)>(2739)(plain, &id, &found, name);
    EXPECT_EQ(GetResourceError(), kResourceNotFound);
    EXPECT_EQ(id, 200);
    EXPECT_STREQ(name, "Named");
    FreeHandle(plain);
}

TEST_F(NumberedPlatformOperations, FilesByFolderAndName) {
    std::string previous;
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    ASSERT_EQ(GetCurrentDirectoryRef(&previous, &volume, &folder), kFileOk);
    ASSERT_EQ(As<decltype(SetCurrentDirectoryRef)>(2716)(dir_.c_str(), 0, 0), kFileOk);
    std::string current;
    ASSERT_EQ(GetCurrentDirectoryRef(&current, &volume, &folder), kFileOk);
    EXPECT_EQ(std::filesystem::path(current), std::filesystem::path(dir_));

    ASSERT_EQ(CreateEmptyFile(volume, folder, "a.txt", 0, 0), kFileOk);
    using Rename = decltype(RenameFile);
    EXPECT_EQ(As<Rename>(2712)(volume, folder, "a.txt", "b.txt"), kFileOk);
    EXPECT_TRUE(std::filesystem::exists(Path("b.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("a.txt")));
    ASSERT_EQ(CreateEmptyFile(volume, folder, "a.txt", 0, 0), kFileOk);
    EXPECT_NE(As<Rename>(2712)(volume, folder, "a.txt", "b.txt"), kFileOk) << "nothing is renamed over a file";

    // Locked, then the read-only attribute cleared again.
    using ByName = FileError(std::int16_t, std::int32_t, const char*);
    ASSERT_EQ(As<ByName>(181)(volume, folder, "b.txt"), kFileOk);
    const auto writable = [&] {
        return (std::filesystem::status(Path("b.txt")).permissions() & std::filesystem::perms::owner_write) !=
               std::filesystem::perms::none;
    };
    EXPECT_FALSE(writable());
    ASSERT_EQ(As<ByName>(2713)(volume, folder, "b.txt"), kFileOk);
    EXPECT_TRUE(writable());

    using Full = decltype(HostBuildFullPath);
    char path[260] = "x";
    EXPECT_EQ(As<Full>(2864)(volume, folder, "b.txt", nullptr), static_cast<std::int32_t>(kHostErrorNullResult));
    ASSERT_EQ(As<Full>(2864)(volume, folder, "b.txt", path), kFileOk);
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(Path("b.txt")));
    // A path longer than the buffer is cut, never written past it.
    const std::string longName(400, 'n');
    As<Full>(2864)(volume, folder, longName.c_str(), path);
    EXPECT_EQ(std::strlen(path), 259u);
    EXPECT_NE(As<Full>(2864)(volume, folder, nullptr, path), kFileOk);
    EXPECT_STREQ(path, "");
    SetCurrentDirectoryRef(previous.c_str(), 0, 0);
}

TEST_F(NumberedPlatformOperations, FixedArctangentAndSquareRoot) {
    struct Case {
        Fixed a, b;
        double atan, root;
    };
    const Case cases[] = {
        {kFixedOne, kFixedOne, 0.785398, 1.0},
        {kFixedOne, -kFixedOne, 2.356194, 1.0},
        {-kFixedOne, 0, -1.570796, 0.0},  // no root of a negative value
        {4 * kFixedOne, kFixedOne, 1.325818, 2.0},
        {kFixedOne / 4, kFixedOne, 0.244979, 0.5},
        {0x7FFFFFFF, kFixedOne, 1.570781, 181.0193},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(As<decltype(FixedAtan2)>(2780)(c.a, c.b) / 65536.0, c.atan, 2e-4) << c.a << "/" << c.b;
        EXPECT_NEAR(As<decltype(FixedSquareRoot)>(2785)(c.a) / 65536.0, c.root, 2e-4) << c.a;
    }
}

TEST_F(NumberedPlatformOperations, PrintRecordsResetAndCopied) {
    Handle source = AllocateHandle(4);
    Handle target = AllocateHandle(4);
    As<decltype(HostResetPrintRecord)>(2828)(source);
    As<decltype(HostResetPrintRecord)>(2828)(target);
    As<decltype(HostResetPrintRecord)>(2828)(kNoHandle);
    ASSERT_GE(GetHandleSize(source), kPrintRecordFixedSize);
    PrintRecordFixed fixed;
    std::memcpy(&fixed, DerefHandle(source), sizeof fixed);
    EXPECT_EQ(fixed.firstPage, 1);
    EXPECT_EQ(fixed.lastPage, 9999);
    EXPECT_EQ(fixed.copies, 1);
    fixed.firstPage = 3;
    fixed.lastPage = 7;
    fixed.copies = 2;
    std::memcpy(DerefHandle(source), &fixed, sizeof fixed);
    As<decltype(CopyPrintSettings)>(2830)(source, target);
    PrintRecordFixed copied;
    std::memcpy(&copied, DerefHandle(target), sizeof copied);
    EXPECT_EQ(copied.firstPage, 3);
    EXPECT_EQ(copied.lastPage, 7);
    EXPECT_EQ(copied.copies, 2);
    // No dialog for a handle that is no print record.
    Handle small = AllocateHandle(8);
    EXPECT_EQ(As<decltype(HostRunPrintSetupDialog)>(2835)(kNoHandle), 0);
    EXPECT_EQ(As<decltype(HostRunPrintSetupDialog)>(2835)(small), 0);
    for (Handle h : {source, target, small}) FreeHandle(h);
}

TEST_F(NumberedPlatformOperations, OffscreenWorldsAndPixelMapsRefuseWhatTheyCannotUse) {
    OffscreenWorld* world = nullptr;
    using World = decltype(HostNewOffscreenWorld);
    EXPECT_EQ(As<World>(2774)(&world, 8, nullptr, kNoHandle, kNoHandle, 0), kWorldBadArgument);
    const ShortRect bounds{0, 0, 30, 20};  // left, top, right, bottom
    EXPECT_EQ(As<World>(2774)(nullptr, 8, &bounds, kNoHandle, kNoHandle, 0), kWorldBadArgument);
    EXPECT_EQ(As<decltype(HostNewWorldDevice)>(2912)(8, nullptr, kNoHandle), kNoHandle);
    Handle device = As<decltype(HostNewWorldDevice)>(2912)(8, &bounds, kNoHandle);
    ASSERT_NE(device, kNoHandle);
    const PixelMapRecord* map = DevicePixelMap(device);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->bounds.bottom, 20);
    DisposeGraphicsDevice(device);

    // A pixel map record is copied only between handles that hold one.
    Handle from = NewPixelMapRecord();
    Handle to = NewPixelMapRecord();
    Handle small = AllocateHandleClear(4);
    DerefHandleAs<PixelMapRecord>(from)->bounds = bounds;
    As<decltype(HostCopyPixelMapRecord)>(2666)(from, small);
    EXPECT_EQ(GetHandleSize(small), 4);
    const ShortRect before = DerefHandleAs<PixelMapRecord>(to)->bounds;
    As<decltype(HostCopyPixelMapRecord)>(2666)(small, to);
    EXPECT_EQ(DerefHandleAs<PixelMapRecord>(to)->bounds, before);
    As<decltype(HostCopyPixelMapRecord)>(2666)(from, to);
    EXPECT_EQ(DerefHandleAs<PixelMapRecord>(to)->bounds.bottom, 20);
    EXPECT_EQ(As<decltype(ColorTableCount)>(2859)(small), 0);
    EXPECT_EQ(As<decltype(StandardColorCount)>(2678)(4), 16);
    for (Handle h : {from, to}) DisposePixelMapRecord(h);
    FreeHandle(small);
}

// The pixels of a device-independent bitmap lie after its header and colour
// table, however the table's length is given; a header size no bitmap has,
// or no record, gives null.
TEST_F(NumberedPlatformOperations, DibBitsFollowTheHeaderAndColourTable) {
    using Bits = decltype(GetDibBits);
    struct Case {
        std::uint32_t size;
        std::uint16_t depth;
        std::uint32_t compression, used;
        std::ptrdiff_t offset;  // -1: null
    };
    const Case cases[] = {
        {40, 8, 0, 0, 40 + 256 * 4},  {40, 8, 0, 16, 40 + 16 * 4},  {40, 1, 0, 0, 40 + 2 * 4},
        {40, 24, 0, 0, 40},           {40, 16, 3, 0, 40 + 12},      {124, 32, 3, 0, 124},
        {40, 4, 0, 70000, 40 + 16 * 4}, {40, 24, 0, 900000, 40 + 256 * 4},
        {12, 8, 0, 0, 12 + 256 * 3},  {41, 8, 0, 0, -1},            {0x7FFFFFFF, 8, 0, 0, -1},
    };
    for (const Case& c : cases) {
        std::uint8_t record[1200] = {};
        std::memcpy(record, &c.size, 4);
        std::memcpy(record + (c.size == 12 ? 10 : 14), &c.depth, 2);
        std::memcpy(record + 16, &c.compression, 4);
        std::memcpy(record + 32, &c.used, 4);
        const std::uint8_t* bits = As<Bits>(1164)(record);
        if (c.offset < 0) EXPECT_EQ(bits, nullptr) << c.size;
        else EXPECT_EQ(bits - record, c.offset) << c.size << " " << c.depth << " " << c.used;
    }
    EXPECT_EQ(As<Bits>(1164)(nullptr), nullptr);
}

// 1870 hands out a copy of the five standard patterns in their order; a
// module writing into it leaves the program's patterns as they were.
TEST_F(NumberedPlatformOperations, PatternTableIsAPublishedCopy) {
    using Table = decltype(GetPatternTableAddress);
    auto* table = const_cast<std::uint8_t*>(As<Table>(1870)());
    ASSERT_NE(table, nullptr);
    const StandardPattern order[] = {StandardPattern::Black, StandardPattern::DarkGrey, StandardPattern::Grey,
                                     StandardPattern::LightGrey, StandardPattern::White};
    for (int i = 0; i < 5; i++) EXPECT_EQ(std::memcmp(table + 8 * i, StandardPatternBits(order[i]), 8), 0) << i;
    EXPECT_EQ(table[0], 0xFF) << "black first";
    EXPECT_EQ(table[32], 0x00) << "white last";
    std::memset(table, 0x55, 40);
    EXPECT_EQ(StandardPatternBits(StandardPattern::Black)[0], 0xFF);
    EXPECT_EQ(As<Table>(1870)()[0], 0xFF);
}

// 1835 adds a string to a list in the resources' layout, before a position
// or at the end; a list whose count runs past its strings, a text without
// its end or a dead handle is refused with the list unchanged.
TEST_F(NumberedPlatformOperations, StringsAddedToAStringList) {
    using Add = decltype(AddStringToResource);
    const auto listOf = [](std::string bytes) {
        Handle h = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
        return h;
    };
    const auto bytesOf = [](Handle h) {
        return std::string(DerefHandleAs<char>(h), static_cast<std::size_t>(GetHandleSize(h)));
    };
    using namespace std::string_literals;
    const Handle list = listOf("\x02\x00"s "one\0two\0"s);
    const Handle broken = listOf("\x03\x00"s "one\0two\0"s);
    const std::string unended(300, 'x');
    EXPECT_EQ(As<Add>(1835)(broken, "x", 0, 0), -50);
    EXPECT_EQ(bytesOf(broken), "\x03\x00"s "one\0two\0"s);
    EXPECT_EQ(As<Add>(1835)(list, unended.c_str(), 0, 0), -50);
    EXPECT_EQ(As<Add>(1835)(list, nullptr, 0, 0), -50);
    EXPECT_EQ(As<Add>(1835)(0xDEAD, "x", 0, 0), -50);
    EXPECT_EQ(bytesOf(list), "\x02\x00"s "one\0two\0"s);

    EXPECT_EQ(As<Add>(1835)(list, "three", 0, 0), 3);
    EXPECT_EQ(As<Add>(1835)(list, "zero", 1, 0), 1);
    EXPECT_EQ(As<Add>(1835)(list, "last", 99, 0), 5);
    EXPECT_EQ(bytesOf(list), "\x05\x00"s "zero\0one\0two\0three\0last\0"s);
    FreeHandle(list);
    FreeHandle(broken);
}

// 156 follows the interface: the language module's resource file while one
// is loaded, the program's own before and after.
TEST(NumberedResourceInstance, FollowsTheInterfaceLanguageModule) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    InstallProgramHostFunctions();
    using Instance = decltype(GetResourceInstance);
    const auto program = static_cast<std::uint32_t>(static_cast<std::int32_t>(GetProgramResourceFile()));
    ResetLanguageModules();
    EXPECT_EQ(As<Instance>(156)(), program) << "no module loaded";
    const std::string lexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";
    std::vector<char> names(4, 0);
    names[0] = 1;
    names.insert(names.end(), lexopak.c_str(), lexopak.c_str() + lexopak.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    RegisterLanguageModules(list);
    FreeHandle(list);
    AdjustLanguageModuleList(0);
    LoadInterfaceLanguageModule(0);
    EXPECT_EQ(As<Instance>(156)(), program) << "the program's own language: its own resources serve";
    LoadInterfaceLanguageModule(2);
    const std::int16_t module = GetInterfaceLanguageResourceFile();
    ASSERT_GT(module, 0);
    EXPECT_EQ(As<Instance>(156)(), static_cast<std::uint32_t>(module));
    FreeLanguageModules();
    EXPECT_EQ(As<Instance>(156)(), program);
    ResetLanguageModules();
}

}  // namespace
