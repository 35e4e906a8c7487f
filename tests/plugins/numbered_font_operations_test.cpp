// The font and print operations modules reach by number: the installed
// font lists rebuilt, read and replaced only by copies that read whole,
// documents named by pointers that must be open, a kerning table that must
// be whole, a printer font selected only in PostScript output, and the
// module table and sets shown as snapshots the host owns.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "files/host_function_tables.h"
#include "model/document.h"
#include "model/item_services.h"
#include "platform/memory.h"
#include "callbacks/host_options.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_table.h"
#include "plugins/numbered_font_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "print/postscript_stream.h"
#include "tests/typography/font_fixture.h"
#include "typography/font_lists.h"
#include "system/font/font.h"
#include "vennar_host_record.h"
#include "vennar_plugin.h"

namespace {

namespace fs = std::filesystem;

// The address a module gets for a number, as the signature given.
template <typename F>
F* Entry(std::uint32_t number) {
    InstallProgramHostFunctions();
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F*>(word);
}

Handle HandleOf(const void* bytes, std::int32_t size) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes, &h, size), 0);
    return h;
}

class NumberedFontLists : public font_fixture::FontFolderTest {};

TEST_F(NumberedFontLists, TheInstalledListsAreRebuiltReadAndReplacedOnlyByWholeCopies) {
    ASSERT_EQ(Entry<std::int16_t()>(976)(), 0);
    ASSERT_EQ(GetFontListCount(GetInstalledFontNameList()), 3);
    Handle faces = kNoHandle;
    EXPECT_EQ(Entry<std::uint32_t(Handle*)>(991)(&faces), 0u);
    EXPECT_EQ(faces, GetInstalledFontFaceList());
    EXPECT_EQ(Entry<std::uint32_t(Handle*)>(991)(nullptr), kHostErrorNullResult);

    // A list of five entries that holds none: refused, the installed list kept.
    const Handle installed = GetInstalledFontNameList();
    const std::int16_t five = 5;
    const Handle damaged = HandleOf(&five, 2);
    const auto setNames = Entry<std::uint32_t(Handle)>(990);
    const auto setFaces = Entry<std::uint32_t(Handle)>(992);
    EXPECT_NE(setNames(damaged), 0u);
    EXPECT_NE(setFaces(damaged), 0u) << "shorter than a face list's header";
    EXPECT_NE(setNames(kNoHandle), 0u);
    EXPECT_EQ(GetInstalledFontNameList(), installed);
    FreeHandle(damaged);

    // A whole list is taken as a copy: the module frees its own.
    const Handle own = HandleOf(DerefHandle(installed), GetHandleSize(installed));
    EXPECT_EQ(setNames(own), 0u);
    EXPECT_NE(GetInstalledFontNameList(), own);
    FreeHandle(own);
    EXPECT_EQ(ValidateFontLists(GetInstalledFontNameList(), GetInstalledFontFaceList()), 0);
    EXPECT_EQ(GetFontListCount(GetInstalledFontNameList()), 3);

    Entry<void()>(977)();  // the platform table, the menu and the lists again
    EXPECT_EQ(GetFontListCount(GetInstalledFontNameList()), 3);
}

TEST_F(NumberedFontLists, AFontFileIsFoundByItsName) {
    const auto find = Entry<bool(const char*, std::int16_t, std::int16_t, char*)>(2843);
    char path[1024] = {};
    EXPECT_TRUE(find("DejaVu Serif", kFontTechnologyTrueType, 0, path));
    EXPECT_NE(std::strstr(path, "DejaVuSerif"), nullptr) << path;
    EXPECT_FALSE(find(nullptr, kFontTechnologyTrueType, 0, path));
    EXPECT_FALSE(find("DejaVu Serif", kFontTechnologyTrueType, 0, nullptr));
}

// A module's font list (no script byte after an entry's id) makes a font
// that the system has but the program's table lacks available.
TEST_F(NumberedFontLists, AModulesFontListMakesItsFontsAvailable) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    ASSERT_TRUE(CreateHostOptionRecord());
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    font_fixture::Link(fs::path(font_fixture::kUrwFolder) / "NimbusRoman-Regular.t1", fonts_);
    font_fixture::Link(fs::path(font_fixture::kUrwFolder) / "NimbusRoman-Regular.afm", fonts_);
    sys::ReloadInstalledFonts();
    std::vector<std::uint8_t> list = {1, 0, 9, 0};
    for (const char* name : {"Nimbus Roman", "NimbusRoman-Regular"}) list.insert(list.end(), name, name + std::strlen(name) + 1);
    const Handle fonts = HandleOf(list.data(), static_cast<std::int32_t>(list.size()));
    std::uintptr_t routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offsetof(HostCallbackRecord, AddFontsToDocument),
                sizeof routine);
    reinterpret_cast<void (*)(std::uintptr_t, std::uintptr_t)>(routine)(fonts, 1);
    EXPECT_EQ(CountFontFamilies(), 4) << "the family named by the entry's first name";
    EXPECT_EQ(GetFontListCount(GetInstalledFontNameList()), 4) << "the lists rebuilt";
    FreeHandle(fonts);
    DisposeHostCallbackRecord();
}

class NumberedFontOperations : public ModelTest {};

// A module names a document by its record: only an open one is worked on.
TEST_F(NumberedFontOperations, DocumentsAreWorkedOnOnlyWhenTheRecordIsAnOpenDocuments) {
    const auto check = Entry<std::int16_t(DocumentRecord*)>(766);
    const auto update = Entry<void(DocumentRecord*)>(490);
    DocumentRecord* scratch = font_fixture::ScratchDocument();
    EXPECT_EQ(check(scratch), -50);
    EXPECT_EQ(check(nullptr), -50);
    update(scratch);  // nothing
    update(nullptr);
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(check(CurrentDocument), 0);
    const std::int16_t slot = CurrentDocumentSlot;
    update(CurrentDocument);
    EXPECT_EQ(CurrentDocumentSlot, slot);
}

TEST_F(NumberedFontOperations, AKernTableThatDoesNotReadWholeIsRefused) {
    ASSERT_GE(NewDocument(false), 0);
    const std::uint8_t bytes[6] = {0xFF, 0x7F, 1, 0, 0, 0};  // style entries far past the handle
    const Handle table = HandleOf(bytes, sizeof bytes);
    EXPECT_EQ(Entry<std::int16_t(Handle, std::int32_t)>(972)(table, 1), -50);
    EXPECT_EQ(GetHandleSize(table), 6) << "still the module's";
    FreeHandle(table);
}

TEST_F(NumberedFontOperations, APrinterFontIsSelectedOnlyInPostScriptOutput) {
    ASSERT_EQ(PrintDeviceKind(), 0);
    SetPsStreamError(0);
    EXPECT_TRUE((Entry<bool(std::int16_t, std::int16_t, Fixed, Fixed, std::int32_t, std::int32_t, Fixed)>(1942)(
        1, 0, IntToFixed(12), IntToFixed(12), 0, 0, 0)));
    EXPECT_EQ(GetPsStreamError(), 0) << "nothing written without a job";
}

// The snapshots are the host's: each call makes a new one and frees the
// last, and the table's end frees them.
TEST_F(NumberedFontOperations, TheModuleTableAndSetsAreShownAsSnapshotsTheHostOwns) {
    ASSERT_TRUE(CreateModuleTable(1));
    const auto table = Entry<std::uint32_t(Handle*)>(2537);
    const auto sets = Entry<std::uint32_t(Handle*)>(2538);
    const std::int32_t before = CountLiveHandles();
    Handle first = kNoHandle, second = kNoHandle, setList = kNoHandle;
    ASSERT_EQ(table(&first), 0u);
    ASSERT_EQ(table(&second), 0u);
    EXPECT_EQ(CountLiveHandles(), before + 1) << "the first snapshot freed";
    const auto* bytes = DerefHandleAs<const std::uint8_t>(second);
    std::int16_t count = 0;
    std::uint16_t size = 0;
    std::memcpy(&count, bytes, 2);
    std::memcpy(&size, bytes + 2, 2);
    EXPECT_EQ(count, GetModuleCount());
    EXPECT_EQ(size, sizeof(ModuleRecord));
    ASSERT_EQ(GetHandleSize(second), 4 + count * static_cast<std::int32_t>(sizeof(ModuleRecord)));
    ModuleRecord host{};
    std::memcpy(&host, bytes + 4, sizeof host);
    EXPECT_EQ(+host.order, kHostOrder) << "slot 0 is the host";

    ASSERT_EQ(sets(&setList), 0u);
    std::memcpy(&count, DerefHandle(setList), 2);
    EXPECT_EQ(count, 0) << "no sets loaded";
    EXPECT_EQ(table(nullptr), kHostErrorNullResult);
    EXPECT_EQ(sets(nullptr), kHostErrorNullResult);
    DisposeModuleTable();
    EXPECT_EQ(CountLiveHandles(), before) << "the snapshots go with the table";
}

}  // namespace
