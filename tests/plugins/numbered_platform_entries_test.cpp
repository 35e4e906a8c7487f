// Platform, file, resource, memory and control entries of modules, called
// through the addresses their numbers resolve to: texts into buffers of the
// published size, folders and suffixes checked, a module's own resource
// table, data container entries copied, resized and walked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_output.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "host_function_lookup.h"
#include "platform/file_manager.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/module_error_texts.h"
#include "plugins/numbered_platform_entries.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "system/draw/draw.h"
#include "system/menu/menu.h"
#include "ui/cell_list.h"
#include "tests/ui/framework_support.h"
#include "ui/control_handlers.h"
#include "ui/data_container.h"
#include "ui/filter_registry.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"

namespace {

class NumberedPlatformEntries : public ::testing::Test {
protected:
    void SetUp() override {
        InitFileManager();
        InstallProgramHostFunctions();
        char pattern[] = "/tmp/vennar-entries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (std::int16_t f : files_) CloseResourceFile(f);
        ForgetModuleErrorTexts();
        std::filesystem::remove_all(dir_);
    }
    // A resource file holding the resources, left open.
    std::int16_t MakeResourceFile(const char* name, const std::vector<std::pair<std::int16_t, std::string>>& texts,
                                  FourCharCode type) {
        const std::string path = dir_ + "/" + name;
        EXPECT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        const std::int16_t saved = GetCurrentResourceFile();
        const std::int16_t file = OpenResourceFileOnVolume(path.c_str(), 0, kPermissionDefault);
        EXPECT_GT(file, 0);
        for (const auto& [id, text] : texts) {
            Handle h = kNoHandle;
            CopyBytesToNewHandle(text.data(), &h, static_cast<std::int32_t>(text.size()));
            AddResource(h, type, id, "");
        }
        files_.push_back(file);
        SetCurrentResourceFile(saved);
        return file;
    }
    std::string dir_;
    std::vector<std::int16_t> files_;
};

Handle TextHandle(const std::string& text) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(text.c_str(), &h, static_cast<std::int32_t>(text.size() + 1));
    return h;
}

// A registered text reads back through both numbers, cut to the published
// 256 bytes; a code nobody registered gives "" and 0; null buffers are
// refused before any write.
TEST_F(NumberedPlatformEntries, ErrorTextsIntoBuffersOfThePublishedSize) {
    auto message = As<decltype(HostGetErrorMessage)>(638);
    auto codeText = As<decltype(HostGetErrorCodeText)>(643);
    Handle own = TextHandle("Own trouble");
    Handle longText = TextHandle(std::string(400, 'x'));
    Handle negative = TextHandle("Disk trouble");
    const std::int32_t code = RegisterErrorText(own);
    const std::int32_t longCode = RegisterErrorText(longText);
    ASSERT_EQ(RegisterNegativeCode(-4242, negative), 0u);

    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(codeText(static_cast<std::int16_t>(code), buffer), 1);
    EXPECT_STREQ(buffer, "Own trouble");
    EXPECT_EQ(message(static_cast<std::int16_t>(code), buffer), 11);
    EXPECT_STREQ(buffer, "Own trouble");
    EXPECT_EQ(codeText(-4242, buffer), 1);
    EXPECT_STREQ(buffer, "Disk trouble");
    EXPECT_EQ(message(-4242, buffer), 12);

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(codeText(static_cast<std::int16_t>(longCode), buffer), 1);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], '#') << "nothing past the 256 bytes";
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(message(static_cast<std::int16_t>(longCode), buffer), 255);
    EXPECT_EQ(buffer[256], '#');

    EXPECT_EQ(codeText(static_cast<std::int16_t>(longCode + 1), buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(message(9000, buffer), 0) << "a code without a message";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(message(static_cast<std::int16_t>(code), nullptr), -50);
    EXPECT_EQ(codeText(static_cast<std::int16_t>(code), nullptr), -50);
    for (Handle h : {own, longText, negative}) FreeHandle(h);
}

// A known folder's path and number; an unknown one and a path longer than
// the published 260 bytes write nothing but an empty path.
TEST_F(NumberedPlatformEntries, FolderPathsOfKnownFoldersOnly) {
    auto resolve = As<decltype(HostResolveFolderPath)>(661);
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(dir_, -1, &volume, false);
    ASSERT_GT(folder, 0);
    char path[300];
    std::int16_t directory = -7;
    EXPECT_EQ(resolve(folder, &directory, path), 0);
    EXPECT_EQ(std::string(path), dir_);
    EXPECT_EQ(directory, folder);
    EXPECT_EQ(resolve(folder, nullptr, path), 0) << "the directory may be left out";

    std::string deep = dir_;
    while (deep.size() < 300) {
        deep += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::int16_t deepFolder = RegisterPath(deep, -1, &volume, false);
    ASSERT_GT(deepFolder, 0);
    std::memset(path, '#', sizeof path);
    directory = -7;
    EXPECT_EQ(resolve(deepFolder, &directory, path), -37);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(path[1], '#');
    EXPECT_EQ(directory, -7);

    std::memset(path, '#', sizeof path);
    EXPECT_EQ(resolve(32000, &directory, path), -51);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(directory, -7);
    EXPECT_EQ(static_cast<std::uint32_t>(resolve(folder, &directory, nullptr)), kHostErrorNullResult);
}

std::int16_t gFilterCaller = 1;
bool FilterCallerOfTest(FilterCaller* caller) {
    caller->moduleIndex = gFilterCaller;
    caller->moduleKind = kCurrentInterfaceModuleKind;
    return true;
}

// The module's filter and its suffixes; suffix lists that could carry a
// folder, a pattern or anything but a plain suffix register nothing.
TEST_F(NumberedPlatformEntries, FileFiltersWithPlainSuffixesOnly) {
    ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
    SetFilterCallerHook(&FilterCallerOfTest);
    auto reg = As<decltype(HostRegisterFileFilterEx)>(734);
    const FourCharCode type = MakeFourCharCode("MODt");
    const std::int32_t before = TextImportFilterList().Count();
    const char* refused[] = {nullptr, "", "a/b", "..", "x.y", "*", "txt;", ";txt", "toolong", "a;b;c;d;e;f;g;h;i",
                             "t\\x", "t xt"};
    for (const char* bad : refused) {
        EXPECT_EQ(reg(type, "Module Text", 0, bad), 0) << (bad ? bad : "null");
        EXPECT_EQ(TextImportFilterList().Count(), before) << (bad ? bad : "null");
    }
    std::string unended(300, 'a');
    EXPECT_EQ(reg(type, "Module Text", 0, unended.c_str()), 0) << "a list not ended within 256 bytes";

    EXPECT_EQ(reg(type, "Module Text", 0, "mtx;MTX2"), 1);
    ASSERT_EQ(TextImportFilterList().Count(), before + 1);
    const auto* suffixes = TextImportFilterList().FindSuffixes(type);
    ASSERT_NE(suffixes, nullptr);
    EXPECT_EQ(*suffixes, (std::vector<std::string>{"mtx", "mtx2"}));
    EXPECT_EQ(reg(type, "Renamed", 0, "mtx"), -1) << "the module's own entry renamed";
    gFilterCaller = 2;
    EXPECT_EQ(reg(type, "Taken", 0, "mtx"), 0) << "another module's type";
    gFilterCaller = 1;
    SetFilterCallerHook(nullptr);
    EXPECT_EQ(reg(MakeFourCharCode("NONE"), "No caller", 0, "abc"), 0);
}

ModuleRecord gModules[3]{};
std::int16_t ModuleCount() { return 3; }
ModuleRecord* ModuleAt(std::int16_t i) { return i >= 0 && i < 3 ? &gModules[i] : nullptr; }

// The calling module's own table, as much as the buffer holds, and the
// count of all of it; no module, no file of its own or the program's file
// give -193.
TEST_F(NumberedPlatformEntries, AModuleReadsItsOwnResourceTableBounded) {
    auto read = As<decltype(HostReadNeResourceTable)>(1522);
    const FourCharCode type = MakeFourCharCode("MODr");
    const std::int16_t own = MakeResourceFile("own.rsrc", {{128, "alpha"}, {129, "be"}, {130, "gamma!"}}, type);
    const std::int16_t other = MakeResourceFile("other.rsrc", {{500, "not yours"}}, type);
    gModules[1].resourceFile = static_cast<std::uint16_t>(own);
    gModules[2].resourceFile = kNoResourceFile;
    ModuleTableHooks hooks;
    hooks.moduleCount = ModuleCount;
    hooks.moduleRecord = ModuleAt;
    SetModuleTableHooks(hooks);
    SetCurrentModuleIndex(1);

    EXPECT_EQ(read(nullptr, 0), 3) << "the count alone";
    std::uint8_t bytes[40];
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(read(bytes, 30), 3) << "two entries fit in 30 bytes";
    FourCharCode t = 0;
    std::int16_t id = 0;
    std::uint32_t size = 0;
    std::memcpy(&t, bytes, 4);
    std::memcpy(&id, bytes + 4, 2);
    std::memcpy(&size, bytes + 8, 4);
    EXPECT_EQ(t, type);
    EXPECT_EQ(id, 128);
    EXPECT_EQ(size, 5u);
    std::memcpy(&id, bytes + 16, 2);
    EXPECT_EQ(id, 129);
    for (int i = 24; i < 40; ++i) ASSERT_EQ(bytes[i], 0xEE) << "byte " << i << " past the two entries";
    EXPECT_EQ(read(bytes, 40), 3);
    std::memcpy(&id, bytes + 28, 2);
    EXPECT_EQ(id, 130);

    EXPECT_EQ(read(bytes, -1), -50);
    EXPECT_EQ(read(nullptr, 12), -50);
    SetCurrentModuleIndex(2);
    EXPECT_EQ(read(bytes, 40), kResourceFileNotOpen) << "no file of its own";
    gModules[2].resourceFile = static_cast<std::uint16_t>(GetProgramResourceFile());
    if (GetProgramResourceFile() > 0) {
        EXPECT_EQ(read(bytes, 40), kResourceFileNotOpen) << "the program's file";
    }
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    EXPECT_EQ(read(bytes, 40), kResourceFileNotOpen) << "no calling module";
    SetModuleTableHooks({});
    (void)other;
}

// A resource from the one file named, never from the rest of the chain; the
// current file stays as it was.
TEST_F(NumberedPlatformEntries, ResourcesFromTheNamedFileOnly) {
    auto load = As<decltype(HostLoadResourceInFile)>(2732);
    const FourCharCode type = MakeFourCharCode("INFl");
    const std::int16_t first = MakeResourceFile("first.rsrc", {{1, "first"}}, type);
    const std::int16_t second = MakeResourceFile("second.rsrc", {{2, "second"}}, type);
    const std::int16_t current = GetCurrentResourceFile();
    Handle h = load(first, type, 1);
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(std::string(static_cast<const char*>(DerefHandle(h)), 5), "first");
    EXPECT_EQ(load(first, type, 2), kNoHandle) << "the other file's resource";
    EXPECT_NE(load(second, type, 2), kNoHandle);
    EXPECT_EQ(GetCurrentResourceFile(), current);
    for (std::int16_t bad : {0, -1, 31000}) EXPECT_EQ(load(bad, type, 1), kNoHandle) << bad;
    EXPECT_EQ(GetCurrentResourceFile(), current);
}

// Entries copied, resized and walked through their numbers; a free entry, no
// container or a negative size are refused with nothing changed.
TEST_F(NumberedPlatformEntries, ContainerEntriesCopiedResizedAndWalked) {
    DataContainer c = kNoHandle;
    ASSERT_EQ(NewDataContainer(0, &c), 0u);
    std::uint32_t a = 0, b = 0;
    void* address = nullptr;
    ASSERT_EQ(AllocContainerEntry(c, 8, &a, &address), 0u);
    std::memcpy(address, "abcdefgh", 8);

    auto copy = As<decltype(CopyContainerEntry)>(1535);
    auto resize = As<decltype(ResizeContainerEntry)>(1537);
    ASSERT_EQ(copy(c, a, &b), 0u);
    EXPECT_NE(b, a);
    char bytes[256] = {};
    ASSERT_EQ(EditContainerEntryBytes(c, b, 0, kEntryRead, 8, bytes), 0u);
    EXPECT_EQ(std::string(bytes, 8), "abcdefgh");
    ASSERT_EQ(EditContainerEntryBytes(c, b, 0, kEntryWrite, 1, const_cast<char*>("Z")), 0u);
    ASSERT_EQ(EditContainerEntryBytes(c, a, 0, kEntryRead, 1, bytes), 0u);
    EXPECT_EQ(bytes[0], 'a') << "the copy is its own";

    // Shrunk, then grown again in place: the bytes given up come back cleared.
    ASSERT_EQ(resize(c, a, 3), 0u);
    std::int32_t size = 0;
    ASSERT_EQ(GetContainerEntrySize(c, a, &size), 0u);
    EXPECT_EQ(size, 4);
    ASSERT_EQ(resize(c, a, 8), 0u);
    ASSERT_EQ(EditContainerEntryBytes(c, a, 0, kEntryRead, 8, bytes), 0u);
    EXPECT_EQ(std::string(bytes, 8), std::string("abcd\0\0\0\0", 8));
    // Outgrown: the entry moves, keeps its id and bytes, and its old place
    // serves the next small entry.
    ASSERT_EQ(resize(c, a, 200), 0u);
    ASSERT_EQ(GetContainerEntrySize(c, a, &size), 0u);
    EXPECT_EQ(size, 200);
    ASSERT_EQ(EditContainerEntryBytes(c, a, 0, kEntryRead, 200, bytes), 0u);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    EXPECT_EQ(std::string(bytes + 4, 196), std::string(196, '\0'));
    ASSERT_EQ(EditContainerEntryBytes(c, b, 0, kEntryRead, 8, bytes), 0u);
    EXPECT_EQ(std::string(bytes, 8), "Zbcdefgh") << "the other entry is untouched";

    auto count = As<decltype(CountContainerEntries)>(1529);
    auto next = As<decltype(GetNextContainerEntry)>(1530);
    auto locks = As<decltype(GetContainerLockCount)>(1531);
    auto find = As<decltype(FindContainerEntryOfAddress)>(1532);
    std::int32_t n = -1;
    ASSERT_EQ(count(c, &n), 0u);
    EXPECT_EQ(n, 2) << "the old place left behind is free, not counted";
    std::vector<std::uint32_t> walked;
    for (std::uint32_t e = 0; next(c, e, &e) == 0;) walked.push_back(e);
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{a, b}));
    std::uint32_t small = 0;
    ASSERT_EQ(AllocContainerEntry(c, 8, &small, &address), 0u);
    EXPECT_GT(small, b) << "the free place's own number";
    std::uint32_t found = 0;
    ASSERT_EQ(find(c, static_cast<char*>(address) + 7, &found), 0u);
    EXPECT_EQ(found, small);
    EXPECT_EQ(find(c, bytes, &found), kFrameworkFreeEntry);
    ASSERT_EQ(LockDataContainer(c), 0u);
    ASSERT_EQ(locks(c, &n), 0u);
    EXPECT_EQ(n, 1);
    // Locked, no entry moves: one that must move to grow is refused as it is.
    void* at = nullptr;
    ASSERT_EQ(GetContainerEntryPtr(c, a, &at), 0u);
    EXPECT_EQ(resize(c, a, 1 << 20), kFrameworkMemoryShort);
    ASSERT_EQ(GetContainerEntrySize(c, a, &size), 0u);
    EXPECT_EQ(size, 200);
    void* still = nullptr;
    ASSERT_EQ(GetContainerEntryPtr(c, a, &still), 0u);
    EXPECT_EQ(still, at);
    ASSERT_EQ(UnlockDataContainer(c), 0u);

    ASSERT_EQ(FreeContainerEntry(c, b), 0u);
    std::uint32_t out = 99;
    EXPECT_EQ(copy(c, b, &out), kFrameworkFreeEntry);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(resize(c, b, 8), kFrameworkFreeEntry);
    EXPECT_EQ(resize(c, a, -1), kFrameworkBadArgument);
    ASSERT_EQ(GetContainerEntrySize(c, a, &size), 0u);
    EXPECT_EQ(size, 200);
    EXPECT_EQ(copy(c, a, nullptr), kFrameworkBadArgument);
    EXPECT_EQ(copy(kNoHandle, a, &out), kFrameworkBadArgument);
    Handle plain = AllocateHandleClear(64);
    for (auto failed : {count(plain, &n), next(plain, 0, &out), locks(plain, &n), find(plain, bytes, &out),
                        count(c, nullptr), resize(plain, 1, 4)})
        EXPECT_EQ(failed, kFrameworkBadArgument);
    FreeHandle(plain);
    ASSERT_EQ(DisposeDataContainer(c), 0u);
}

// A container header whose counts or entry places pass what its handles
// hold (a module's bytes, say) is refused before anything is read or moved.
TEST_F(NumberedPlatformEntries, ContainersWhoseCountsPassTheirHandlesAreRefused) {
    DataContainer c = kNoHandle;
    ASSERT_EQ(NewDataContainer(0, &c), 0u);
    std::uint32_t a = 0;
    void* address = nullptr;
    ASSERT_EQ(AllocContainerEntry(c, 8, &a, &address), 0u);
    const std::int32_t headerBytes = GetHandleSize(c);
    struct Forgery {
        const char* why;
        std::int32_t offset;  // of the 32-bit word changed
        std::uint32_t value;
    } rows[] = {{"more entries than the header holds", 16, 1000},
                {"more bytes in use than the data holds", 8, 1u << 20},
                {"an entry placed past the bytes in use", 24, 4096},
                {"an entry larger than the bytes in use", 28, 4096}};
    for (const Forgery& row : rows) {
        Handle forged = AllocateHandle(headerBytes);
        ASSERT_NE(forged, kNoHandle);
        std::memcpy(DerefHandle(forged), DerefHandle(c), static_cast<std::size_t>(headerBytes));
        std::memcpy(static_cast<std::uint8_t*>(DerefHandle(forged)) + row.offset, &row.value, 4);
        std::int32_t n = -1;
        std::uint32_t out = 99;
        void* at = nullptr;
        const char bytes[4] = {};
        for (auto failed : {CountContainerEntries(forged, &n), GetNextContainerEntry(forged, 0, &out),
                            FindContainerEntryOfAddress(forged, bytes, &out), CopyContainerEntry(forged, 1, &out),
                            ResizeContainerEntry(forged, 1, 64), GetContainerEntryPtr(forged, 1, &at)})
            EXPECT_EQ(failed, kFrameworkBadArgument) << row.why;
        EXPECT_EQ(GetHandleSize(forged), headerBytes) << row.why;
        FreeHandle(forged);
    }
    std::int32_t n = 0;
    ASSERT_EQ(CountContainerEntries(c, &n), 0u);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(DisposeDataContainer(c), 0u);
}

// Menu entries from a list text and menu texts with their marks; every bad
// input leaves the menu as it was.
TEST_F(NumberedPlatformEntries, MenuEntriesFromListsAndTheirMarks) {
    auto parse = As<decltype(HostParseMenuItemList)>(2449);
    const sys::MenuHandle menu = sys::NewPopupMenu();
    ASSERT_EQ(parse(menu, "One;Two;-;Three", 500), 4);
    ASSERT_EQ(sys::GetMenuItemCount(menu), 4);
    EXPECT_EQ(sys::GetMenuItemId(menu, 0), 500);
    EXPECT_EQ(sys::GetMenuItemId(menu, 3), 503);
    EXPECT_EQ(sys::GetMenuString(menu, 503, 0), "Three");
    EXPECT_NE(sys::GetMenuState(menu, 2, sys::kMenuByPosition) & sys::kMenuSeparator, 0);

    const std::string overlong = "a;" + std::string(256, 'b');
    std::string many;
    for (int i = 0; i < 257; ++i) many += i ? ";x" : "x";
    const std::string unended(5000, 'a');
    struct Row {
        std::uintptr_t menu;
        const char* text;
        std::int32_t firstId;
    } rows[] = {{0, "a", 1},         {0x7FFF00, "a", 1},       {menu, nullptr, 1}, {menu, "a;;b", 1},
                {menu, "", 1},       {menu, overlong.c_str(), 1}, {menu, many.c_str(), 1},
                {menu, unended.c_str(), 1}, {menu, "a;b", 65535}, {menu, "a", -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(parse(r.menu, r.text, r.firstId), -50) << (r.text ? std::string(r.text).substr(0, 12) : "null");
        EXPECT_EQ(sys::GetMenuItemCount(menu), 4);
    }
    sys::DestroyMenu(menu);

    auto marks = As<decltype(HostConvertMenuAmpersands)>(1875);
    char out[300];
    EXPECT_EQ(marks("Save & Quit", 0, out), 12);
    EXPECT_STREQ(out, "Save && Quit");
    EXPECT_EQ(marks("&Open && Save", 1, out), 11);
    EXPECT_STREQ(out, "Open & Save");
    std::memset(out, '#', sizeof out);
    const std::string amps(200, '&');
    EXPECT_EQ(marks(amps.c_str(), 0, out), 255) << "doubled past the buffer: cut to it";
    EXPECT_EQ(out[256], '#');
    EXPECT_EQ(marks(nullptr, 0, out), -50);
    EXPECT_EQ(marks("a", 0, nullptr), -50);
    EXPECT_EQ(marks(unended.c_str(), 0, out), -50);
}

// The standard procedures as a copy a module cannot change; a port opened
// in a module's storage, refused when null or already open.
TEST_F(NumberedPlatformEntries, DrawingProceduresAndPortsOfModules) {
    auto procs = As<decltype(GetStandardDrawingProcs)>(2579);
    DrawingProcs standard{};
    InitDrawingProcs(&standard);
    auto* published = const_cast<DrawingProcs*>(procs());
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(std::memcmp(published, &standard, sizeof standard), 0);
    published->rect = nullptr;
    EXPECT_EQ(procs()->rect, standard.rect) << "refreshed at each call";

    auto open = As<decltype(HostOpenGraphicsPort)>(2684);
    GraphicsPort* before = CurrentPort();
    GraphicsPort port;
    std::memset(static_cast<void*>(&port), 0xA5, sizeof port);
    EXPECT_EQ(open(&port), 1);
    EXPECT_EQ(CurrentPort(), &port);
    EXPECT_EQ(open(&port), 0) << "already open";
    EXPECT_EQ(open(nullptr), 0);
    CloseGraphicsPort(&port);
    SetCurrentPort(before);
}

// Pointers checked before use and handle variables freed and cleared. A
// module reads each answer as a whole 32-bit word.
TEST_F(NumberedPlatformEntries, MemoryManagerPointersAndHandleVariables) {
    auto live = As<std::int32_t(const void*)>(2783);
    auto dispose = As<std::int32_t(Handle*)>(2784);
    void* p = AllocatePointer(16);
    int local = 0;
    EXPECT_EQ(live(p), 1);
    EXPECT_EQ(live(&local), 0);
    EXPECT_EQ(live(nullptr), 0);
    FreePointer(p);
    EXPECT_EQ(live(p), 0) << "a freed block";
    const std::int32_t handles = CountLiveHandles();
    Handle h = AllocateHandle(8);
    EXPECT_EQ(dispose(&h), 1);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_EQ(dispose(&h), 0) << "an empty variable";
    EXPECT_EQ(dispose(nullptr), 0);
}

class NumberedComboEntries : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        InstallProgramHostFunctions();
    }
};

// The rows of a module's combo box go, with what they hold; an item that is
// no list is refused.
TEST_F(NumberedComboEntries, ComboRowsAreDisposed) {
    auto dispose = As<decltype(HostDisposeComboBoxItems)>(1030);
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    ASSERT_EQ(CreateDialogControl(0, 40, kDialogControlList, sys::Rect{4, 4, 80, 80}), 0u);
    ASSERT_EQ(CreateListBoxControl(40, 3, nullptr), 0u);
    for (const char* text : {"one", "two"}) ASSERT_EQ(InsertListRowWithText(40, -3, -1, text), 0u);
    EXPECT_EQ(dispose(40, 0), kFrameworkOk);
    std::int32_t rows = -1;
    ASSERT_EQ(GetListRowCount(40, &rows), 0u);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(dispose(40, 0), kFrameworkOk) << "an empty list";
    for (std::int32_t bad : {999, -1}) EXPECT_NE(dispose(bad, 0), kFrameworkOk) << bad;
    PopCurrentWindow();
}

// A swatch of a colour of the current list with its label, drawn at the
// pen; a list the program does not hold, a null record or an unended label
// draw nothing.
TEST_F(NumberedComboEntries, LabelledSwatchesOfTheProgramsListsAtThePen) {
    auto draw = As<decltype(HostDrawLabelledSwatch)>(1037);
    ASSERT_EQ(InitCellLists(), 0u);
    InstallColourSwatchCells();
    const Handle list = GetCurrentColorList();
    const ColorId colour = GetFirstColorId(list, 0);
    ASSERT_FALSE(colour & kColorIdEndBit);

    GraphicsPort* before = CurrentPort();
    GraphicsPort port;
    OpenGraphicsPort(&port);
    sys::BitmapInfoHeader header;
    header.width = 120;
    header.height = -30;
    header.bitCount = 32;
    std::uint8_t* bits = nullptr;
    const sys::DrawObject bitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
    const sys::DrawObject old = sys::SelectDrawingObject(port.dc, bitmap);
    const sys::ColorRef magenta = sys::MakeColorRef(255, 0, 255);
    if (const sys::DrawObject brush = sys::NewSolidBrush(magenta)) {
        sys::FillRectWithBrush(port.dc, sys::DrawRect{0, 0, 120, 30}, brush);
        sys::DeleteDrawingObject(brush);
    }
    port.penLocation = ShortPoint{10, 4};

    SwatchCellDescriptor swatch{0, colour, {}};
    const std::int32_t handles = CountLiveHandles();
    EXPECT_EQ(draw(&swatch, "Label"), 1);
    EXPECT_EQ(CountLiveHandles(), handles) << "the row made for the drawing is freed";
    std::int32_t left = -1, top = -1;
    for (int y = 0; y < 30 && left < 0; ++y)
        for (int x = 0; x < 120; ++x)
            if (sys::GetPixelColor(port.dc, x, y) != magenta) {
                left = x, top = y;
                break;
            }
    EXPECT_GE(left, 10) << "nothing left of the pen";
    EXPECT_GE(top, 4) << "nothing above the pen";
    std::uint16_t rgb[3];
    ASSERT_NE(GetColorDisplayRgb(list, colour, 65535, rgb), 0);
    EXPECT_EQ(sys::GetPixelColor(port.dc, left + 8, top + 5) & 0xFFFFFFu,
              sys::MakeColorRef(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8))
        << "the swatch holds the colour";

    sys::FillRectWithBrush(port.dc, sys::DrawRect{0, 0, 120, 30}, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    Handle foreign = AllocateHandleClear(64);
    SwatchCellDescriptor other{static_cast<std::uint32_t>(foreign), colour, {}};
    const std::string unended(300, 'x');
    EXPECT_EQ(draw(&other, "Label"), 0) << "a handle that is no list of the program";
    EXPECT_EQ(draw(nullptr, "Label"), 0);
    EXPECT_EQ(draw(&swatch, nullptr), 0);
    EXPECT_EQ(draw(&swatch, unended.c_str()), 0);
    EXPECT_EQ(sys::GetPixelColor(port.dc, 18, 10) & 0xFFFFFFu, 0xFFFFFFu) << "nothing drawn";
    FreeHandle(foreign);
    sys::SelectDrawingObject(port.dc, old);
    sys::DeleteDrawingObject(bitmap);
    CloseGraphicsPort(&port);
    SetCurrentPort(before);
}

}  // namespace
