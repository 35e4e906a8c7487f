// Start-up and quit steps that hold program-wide tables: the keyboard
// function tables, the Style menus with their shared sub-menus, the
// hyphenation methods of modules against the preferences file, and the
// display factor's hooks. Each test works in a fresh configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/published_text_records.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/keyboard_language.h"
#include "shell/main_initialisation.h"
#include "shell/preferences_file.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_word.h"
#include "ui/display_factor.h"
#include "ui/file_type_lists.h"
#include "ui/filter_registry.h"
#include "ui/key_function_tables.h"
#include "ui/menu_handle_table.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

constexpr FourCharCode kHyph = MakeFourCharCode("HYPH");

// A resource file of its own, current while the test runs (as the
// preferences file is during start-up).
class ScratchResourceFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-steps-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        previous = GetCurrentResourceFile();
        Reopen();
    }
    void TearDown() override {
        if (reference != 0) CloseResourceFile(reference);
        SetCurrentResourceFile(previous);
        fs::remove_all(root);
    }
    void Reopen() {
        const std::string path = (root / "tables").string();
        if (reference != 0) {
            ASSERT_EQ(UpdateResourceFile(reference), kResourceOk);
            CloseResourceFile(reference);
        } else {
            ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        }
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference), kResourceOk);
        SetCurrentResourceFile(reference);
    }
    void Add(FourCharCode type, std::int16_t id, const void* bytes, std::int32_t size) {
        Handle handle = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(bytes, &handle, size), 0);
        AddResource(handle, type, id, "");
        ASSERT_EQ(GetResourceError(), kResourceOk);
        WriteResourceData(handle);
    }
    std::vector<std::uint8_t> Read(FourCharCode type, std::int16_t id) {
        Handle handle = LoadResourceFromCurrentFile(type, id);
        if (handle == kNoHandle) return {};
        const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
        return std::vector<std::uint8_t>(bytes, bytes + GetHandleSize(handle));
    }
    fs::path root;
    std::int16_t previous = 0;
    std::int16_t reference = 0;
};

// ---- Keyboard function tables ---------------------------------------------------

QueueEventRecord Key(std::uint32_t virtualKey, std::uint16_t modifiers) {
    QueueEventRecord event{};
    event.message = 0x100;
    event.wParam = virtualKey;
    event.lParam = 0x001A0001;  // a scan code that the exact entries ignore
    event.modifiers = modifiers;
    return event;
}

using KeyFunctions = ScratchResourceFile;

TEST_F(KeyFunctions, TheFirstMatchingEntryWinsAndTheTablesOutliveTheirFile) {
    constexpr std::uint16_t kControl = kModifierControl, kAlt = kModifierAlt, kShift = kModifierShift;
    const std::uint32_t exact = 0x00FFFF2C;
    const KeyFunctionEntry text[] = {
        {0, 0x00FFFF00, 0x00250000},  // Left with any modifiers: no function
        {9, exact, (0xDBu << 16) | kControl},
        {27, exact, (0x35u << 16) | kControl},
        {46, exact, (0x35u << 16) | kControl},  // a second C+5: the earlier one wins
        {97, 0x0000002C, 0x00000028},
        {98, 0x00000008, 0x00000008},
    };
    const KeyFunctionEntry picture[] = {{1, exact, (0x46u << 16) | kControl | kShift}};
    Add(MakeFourCharCode("KFNC"), kTextKeyFunctions, text, sizeof text);
    Add(MakeFourCharCode("KFNC"), kPictureKeyFunctions, picture, sizeof picture);
    LoadKeyFunctionTables();
    // The file closes (a keyboard module's file is open only while its tables load).
    CloseResourceFile(reference);
    reference = 0;
    SetCurrentResourceFile(previous);

    struct { QueueEventRecord event; std::int16_t table; std::uint16_t function; const char* what; } cases[] = {
        {Key(0x25, kControl | kAlt | kShift), kTextKeyFunctions, 0, "an arrow before the catch-alls"},
        {Key(0xDB, kControl), kTextKeyFunctions, 9, "C+["},
        {Key(0x35, kControl), kTextKeyFunctions, 27, "C+5 twice: the first"},
        {Key(0x4B, kControl | kAlt), kTextKeyFunctions, 97, "C+A+K"},
        {Key(0x4B, kControl), kTextKeyFunctions, 98, "C+K"},
        {Key(0x4B, 0), kTextKeyFunctions, 0, "K alone"},
        {Key(0x46, kControl | kShift), kPictureKeyFunctions, 1, "C+S+F in a picture"},
        {Key(0x46, kControl | kShift), kLineKeyFunctions, 0, "no line table"},
        {Key(0xDB, kControl), 300, 0, "no such table"},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupKeyFunction(c.event, c.table), c.function) << c.what;

    FreeKeyFunctionTables();
    EXPECT_EQ(LookupKeyFunction(Key(0xDB, kControl), kTextKeyFunctions), 0);
}

TEST_F(KeyFunctions, TheProgramCarriesItsOwnTables) {
    constexpr std::uint16_t C = kModifierControl, A = kModifierAlt, S = kModifierShift;
    LoadKeyFunctionTables();  // the scratch file has none: the program's copies
    struct { std::uint32_t key; std::uint16_t modifiers; std::int16_t table; std::uint16_t function; } cases[] = {
        {0x25, C | A | S, kTextKeyFunctions, 0}, {0x28, 0, kTextKeyFunctions, 0},
        {0xDB, C | S, kTextKeyFunctions, 1},     {0xDD, C | A | S, kTextKeyFunctions, 4},
        {0xBE, C | A | S, kTextKeyFunctions, 8}, {0xDB, C | A, kTextKeyFunctions, 13},
        {0x30, C | A | S, kTextKeyFunctions, 11}, {0xDE, C | A, kTextKeyFunctions, 26},
        {0x35, C, kTextKeyFunctions, 27},        {0x35, C | A | S, kTextKeyFunctions, 44},
        {0x20, C | S, kTextKeyFunctions, 45},    {0x36, C | A, kTextKeyFunctions, 45},
        {0x20, S, kTextKeyFunctions, 48},        {0x0D, C, kTextKeyFunctions, 50},
        {0xDC, C, kTextKeyFunctions, 51},        {0x4B, C | A, kTextKeyFunctions, 97},
        {0x4B, C, kTextKeyFunctions, 98},        {0x4B, C | S, kTextKeyFunctions, 98},
        {0x4B, S, kTextKeyFunctions, 0},
        {0x46, C | S, kPictureKeyFunctions, 1},  {0x46, C | A | S, kPictureKeyFunctions, 2},
        {0x49, C | S, kPictureKeyFunctions, 6},  {0xBC, C | A | S, kPictureKeyFunctions, 5},
        {0xBC, C | S, kLineKeyFunctions, 1},     {0xBE, C | A | S, kLineKeyFunctions, 4},
        {0x46, C | S, kLineKeyFunctions, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupKeyFunction(Key(c.key, c.modifiers), c.table), c.function)
            << std::hex << c.key << " " << c.modifiers << " in " << std::dec << c.table;
    FreeKeyFunctionTables();
}

TEST_F(KeyFunctions, TheKeyboardLanguageIsSupportedWhenLang3ListsItOrAcceptsAll) {
    // The program's own list: U.S. English (0) and 11.
    struct { std::int32_t code, result; } own[] = {{0, 0}, {11, 0}, {5, -2}, {-4, -4}};
    for (const auto& c : own) EXPECT_EQ(CheckKeyboardLanguage(c.code), c.result) << c.code;
    const std::uint8_t any[] = {3, 0xFF};
    Add(MakeFourCharCode("LANG"), 3, any, sizeof any);
    EXPECT_EQ(CheckKeyboardLanguage(42), 0) << "0xFF accepts every language";
}

// Without any resource file there is no list to ask: -3.
TEST(KeyboardLanguage, WithoutALanguageListTheAnswerIsMinusThree) {
    CloseAllResourceFiles();
    EXPECT_EQ(CheckKeyboardLanguage(0), -3);
    ASSERT_TRUE(test_resources::OpenProgramResources());
    EXPECT_EQ(CheckKeyboardLanguage(0), 0);
}

// ---- Style menus --------------------------------------------------------------

TEST(StyleMenus, FreeingThemKeepsTheSharedSubMenus) {
    const sys::MenuHandle colour = sys::NewPopupMenu(), shade = sys::NewPopupMenu();
    sys::AppendMenuItem(colour, 0, 7000, "Black");
    sys::AppendMenuItem(shade, 0, 2101, "0%");
    // The text Style menu holds them too (Color at 3, Shade at 4).
    const sys::MenuHandle textStyle = sys::NewPopupMenu();
    for (const char* entry : {"Font", "Size", "Type Style"}) sys::AppendMenuItem(textStyle, 0, 300, entry);
    sys::AppendMenuItem(textStyle, sys::kMenuPopup, colour, "Color");
    sys::AppendMenuItem(textStyle, sys::kMenuPopup, shade, "Shade");

    const sys::MenuHandle popups = sys::NewPopupMenu();
    const sys::MenuHandle picture = sys::NewPopupMenu(), line = sys::NewPopupMenu();
    sys::AppendMenuItem(picture, sys::kMenuPopup, colour, "Color");
    sys::AppendMenuItem(picture, sys::kMenuPopup, shade, "Shade");
    sys::AppendMenuItem(picture, 0, 402, "Negative");
    for (const char* entry : {"Line Style", "Arrowheads", "Width"}) sys::AppendMenuItem(line, 0, 300, entry);
    sys::AppendMenuItem(line, sys::kMenuPopup, colour, "Color");
    sys::AppendMenuItem(line, sys::kMenuPopup, shade, "Shade");
    sys::AppendMenuItem(popups, sys::kMenuPopup, picture, "Picture");
    sys::AppendMenuItem(popups, sys::kMenuPopup, line, "Line");
    SetMenuSlot(popups, -1, kMenuSlotStylePopups);
    SetMenuSlot(popups, 0, kMenuSlotPictureStyle);
    SetMenuSlot(popups, 1, kMenuSlotLineStyle);
    SetMenuSlot(textStyle, 3, kMenuSlotColor);
    ASSERT_EQ(GetMenuSlot(kMenuSlotLineStyle), line);
    ASSERT_EQ(GetMenuSlot(kMenuSlotColor), colour);

    FreeStyleMenus();
    EXPECT_FALSE(sys::IsMenu(popups));
    EXPECT_FALSE(sys::IsMenu(picture));
    EXPECT_FALSE(sys::IsMenu(line));
    EXPECT_TRUE(sys::IsMenu(colour));
    EXPECT_TRUE(sys::IsMenu(shade));
    EXPECT_EQ(sys::GetSubMenu(textStyle, 3), colour);
    EXPECT_EQ(sys::GetMenuItemCount(colour), 1);
    EXPECT_EQ(GetMenuSlot(kMenuSlotStylePopups), 0u);
    FreeStyleMenus();  // nothing left to free
    sys::DestroyMenu(textStyle);
    SetMenuSlot(0, -1, kMenuSlotColor);
}

// ---- Hyphenation methods of modules ---------------------------------------------

struct MethodEntry {
    std::uint32_t id;
    std::uint16_t number;
    std::uint16_t version;
    std::uint8_t rest[36];
};
static_assert(sizeof(MethodEntry) == 44);

RegisteredHyphenationMethod Method(std::uint32_t id, std::uint16_t lowest, std::uint16_t highest,
                                   std::initializer_list<int> numbers) {
    RegisteredHyphenationMethod method{};
    method.methodId = id;
    method.lowestVersion = lowest;
    method.highestVersion = highest;
    for (int n : numbers) SetMethodNumber(&method, n);
    return method;
}

class ModuleHyphenation : public ScratchResourceFile {
protected:
    void TearDown() override {
        RegisteredHyphenationMethods().clear();
        ModuleMethodNumbers() = MethodNumberSets{};
        ScratchResourceFile::TearDown();
    }
    std::vector<MethodEntry> Entries() {
        std::vector<std::uint8_t> bytes = Read(kHyph, 500);
        std::vector<MethodEntry> entries(bytes.size() / sizeof(MethodEntry));
        if (!entries.empty()) std::memcpy(entries.data(), bytes.data(), entries.size() * sizeof(MethodEntry));
        return entries;
    }
};

TEST_F(ModuleHyphenation, MethodNumbersTakeTheirHalvesOfTheSet) {
    RegisteredHyphenationMethod method = Method(1, 0, 0, {0, 63, 64, 127});
    EXPECT_EQ(method.methodNumbers[8], 0x01) << "bit 0 in the second half";
    EXPECT_EQ(method.methodNumbers[15], 0x80) << "bit 63";
    EXPECT_EQ(method.methodNumbers[0], 0x01) << "bit 64 first";
    EXPECT_EQ(method.methodNumbers[7], 0x80) << "bit 127";
    EXPECT_FALSE(HasMethodNumber(method, 1));
    EXPECT_FALSE(HasMethodNumber(method, 128));
}

TEST_F(ModuleHyphenation, WithoutModulesTheListIsEmptied) {
    const MethodEntry entry{0x4D455448, 90, 1, {}};
    Add(kHyph, 500, &entry, sizeof entry);
    std::uint32_t enabled[4] = {};
    ReconcileModuleHyphenationMethods(enabled);
    Reopen();
    EXPECT_TRUE(Entries().empty());
    EXPECT_NE(LoadResourceFromCurrentFile(kHyph, 500), kNoHandle) << "emptied, not removed";
}

TEST_F(ModuleHyphenation, EntriesFollowTheMethodsModulesRegistered) {
    const MethodEntry kept{7, 90, 9, {}};      // version outside 2..5: becomes 5
    const MethodEntry unserved{8, 91, 1, {}};  // no module serves 8 any more
    const MethodEntry wrongNumber{7, 92, 3, {}};
    const MethodEntry list[] = {kept, unserved, wrongNumber};
    Add(kHyph, 500, list, sizeof list);
    RegisteredHyphenationMethods() = {Method(7, 2, 5, {90}), Method(9, 1, 1, {95, 120})};
    ModuleMethodNumbers().fromModules[95] = true;
    std::uint32_t enabled[4] = {~0u, ~0u, ~0u, ~0u};

    ReconcileModuleHyphenationMethods(enabled);
    Reopen();
    const std::vector<MethodEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 7u);
    EXPECT_EQ(entries[0].number, 90);
    EXPECT_EQ(entries[0].version, 5) << "the highest version the method serves";
    EXPECT_EQ(entries[1].id, 9u) << "a method the program cannot serve itself is listed";
    EXPECT_EQ(entries[1].number, 95) << "under its lowest number below 100";
    EXPECT_EQ(entries[1].version, 1);
    // The removed entries' methods are no longer enabled (the program has no patterns for them).
    EXPECT_EQ(enabled[91 / 32] & (1u << (91 % 32)), 0u);
    EXPECT_EQ(enabled[92 / 32] & (1u << (92 % 32)), 0u);
    EXPECT_NE(enabled[90 / 32] & (1u << (90 % 32)), 0u);
    // The registered method's number has a stored checksum of 0.
    const std::vector<std::uint8_t> checksum = Read(kHyph, 295);
    EXPECT_EQ(checksum, std::vector<std::uint8_t>(4, 0));
}

// A language a module serves that already has a list keeps the list and its
// stored checksum; only a language without one gets the empty list and 0.
TEST_F(ModuleHyphenation, AnExistingListKeepsItsChecksum) {
    std::vector<std::uint8_t> list(116, 0);
    list[0] = 3;
    Add(kHyph, 101, list.data(), static_cast<std::int32_t>(list.size()));
    const std::uint32_t checksum = RotateAddSum(list.data(), list.size());
    Add(kHyph, 201, &checksum, 4);
    ModuleMethodNumbers().fromPreferences[1] = true;
    ModuleMethodNumbers().fromModules[1] = true;
    ModuleMethodNumbers().fromModules[3] = true;
    std::uint32_t enabled[4] = {};
    ReconcileModuleHyphenationMethods(enabled);
    Reopen();
    EXPECT_EQ(Read(kHyph, 101), list);
    std::vector<std::uint8_t> stored(4);
    std::memcpy(stored.data(), &checksum, 4);
    EXPECT_EQ(Read(kHyph, 201), stored);
    EXPECT_EQ(Read(kHyph, 103), std::vector<std::uint8_t>(116, 0));
    EXPECT_EQ(Read(kHyph, 203), std::vector<std::uint8_t>(4, 0));
}

TEST_F(ModuleHyphenation, StoredChecksumsAreFoundAgainOnTheNextStart) {
    std::vector<std::uint8_t> list(116, 0);
    list[0] = 3;
    Add(kHyph, 105, list.data(), static_cast<std::int32_t>(list.size()));
    const std::uint32_t first = ComputeHyphenationSignature(false, nullptr);
    Reopen();
    const std::vector<std::uint8_t> stored = Read(kHyph, 205);
    ASSERT_EQ(stored.size(), 4u) << "the checksum is stored as HYPH 205";
    std::uint32_t checksum = 0;
    std::memcpy(&checksum, stored.data(), 4);
    EXPECT_EQ(checksum, RotateAddSum(list.data(), list.size()));
    const std::int16_t count = CountResourcesInCurrentFile(kHyph);
    EXPECT_EQ(ComputeHyphenationSignature(false, nullptr), first);
    EXPECT_EQ(CountResourcesInCurrentFile(kHyph), count) << "nothing is added twice";
}

TEST_F(ModuleHyphenation, DamagedExceptionListsAreLeftUnused) {
    std::vector<std::uint8_t> good(116, 0);
    std::vector<std::uint8_t> damaged(116, 0);
    const std::uint32_t far = 0x7FFFFFF0u;  // the bucket of 8-letter words, far past the list
    std::memcpy(damaged.data() + 4 * (8 - 4), &far, 4);
    Add(kHyph, 105, good.data(), static_cast<std::int32_t>(good.size()));
    Add(kHyph, 106, damaged.data(), static_cast<std::int32_t>(damaged.size()));
    ComputeHyphenationSignature(false, nullptr);
    EXPECT_NE(GetHyphenationExceptions(5), kNoHandle);
    EXPECT_EQ(GetHyphenationExceptions(6), kNoHandle);
    EXPECT_EQ(Read(kHyph, 106), damaged) << "the damaged list stays as it was";
    SetHyphenationExceptions(5, kNoHandle);
}

// ---- Default style sheets without a language ------------------------------------------

using DefaultStyles = ScratchResourceFile;

TEST_F(DefaultStyles, WithoutALanguageTheyTakeTheInterfaceLanguage) {
    // The preferences file of a fresh configuration, with three default paragraph styles.
    CloseResourceFile(reference);
    reference = 0;
    std::uint8_t isNew = 0, upgraded = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    ASSERT_EQ(CheckPreferencesVersion(&upgraded), 0);
    SetCurrentResourceFile(GetPreferencesFileReference());
    const Handle unrelated = AllocateHandleClear(8);
    std::vector<std::uint8_t> styles(3 * kParaStyleRecordSize, 0);
    const std::uint8_t languages[3] = {0xFF, 5, 0xFF};
    for (int i = 0; i < 3; ++i) styles[i * kParaStyleRecordSize + kStyleParaAttributes + 11] = languages[i];
    // A stored handle word is not a handle of this run.
    std::memcpy(&styles[2 * kParaStyleRecordSize + kStyleTabList], &unrelated, 4);
    Add(MakeFourCharCode("STYP"), 1, styles.data(), static_cast<std::int32_t>(styles.size()));

    SetDefaultStyleLanguages();
    EXPECT_NE(DerefHandle(unrelated), nullptr) << "the stored handle word was not freed";
    ClosePreferencesFile(true);
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    SetCurrentResourceFile(GetPreferencesFileReference());
    const std::vector<std::uint8_t> stored = Read(MakeFourCharCode("STYP"), 1);
    ASSERT_EQ(stored.size(), styles.size());
    const std::uint8_t expected[3] = {static_cast<std::uint8_t>(GetInterfaceLanguage()), 5,
                                      static_cast<std::uint8_t>(GetInterfaceLanguage())};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stored[i * kParaStyleRecordSize + kStyleParaAttributes + 11], expected[i]) << i;
    ClosePreferencesFile(false);
    FreeHandle(unrelated);
}

// ---- Display factor and filter lists ----------------------------------------------

TEST(DisplayFactorHooks, TheFrameworkStoresTheFactorTheShellUses) {
    InitDocumentTable();
    InstallDisplayFactorHooks();
    const Fixed before = GetDisplayFactor();
    EXPECT_TRUE(SetDisplayFactor(FixedDivide(IntToFixed(96), IntToFixed(72)), 1));
    EXPECT_EQ(GetDisplayFactor(), FixedDivide(IntToFixed(96), IntToFixed(72)));
    EXPECT_FALSE(SetDisplayFactor(0, 1));
    EXPECT_EQ(GetDisplayFactor(), FixedDivide(IntToFixed(96), IntToFixed(72))) << "a refused factor changes nothing";
    SetDisplayFactor(before);
    SetDisplayFactorHooks(DisplayFactorHooks{});
    ShutDownDocumentTable();
}

TEST(FilterLists, BuildingTheFileTypesResetsThemToTheBuiltInTextFilters) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    PictureImportFilterList().Add("Left over", MakeFourCharCode("XXXX"), 3, 0, 0);
    BuildFileTypeLists();
    EXPECT_EQ(PictureImportFilterList().Count(), 0);
    for (FileTypeList* list : {&TextImportFilterList(), &TextExportFilterList()}) {
        ASSERT_EQ(list->Count(), 2);
        EXPECT_STREQ(list->At(0)->name, "ASCII Text");
        EXPECT_STREQ(list->At(1)->name, "Rich Text Format");
    }
    FreeFileTypeLists();
}

// The file layer learns the types of the name suffixes from the lists, so
// that a file's type follows from its name from start-up on.
TEST(FilterLists, BuildingTheFileTypesFillsTheExtensionTable) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const struct {
        const char* name;
        FourCharCode type;
    } cases[] = {
        {"/home/a/Report.ZvD", MakeFourCharCode("ZVD\0")}, {"t.zvt", MakeFourCharCode("ZVT\0")},
        {"l.zvl", MakeFourCharCode("ZVL\0")},              {"b.zvb", MakeFourCharCode("ZVB\0")},
        {"s.asv", MakeFourCharCode("ASV\0")},              {"d.zdt", MakeFourCharCode("ZDT\0")},
        {"p.zpj", MakeFourCharCode("ZPJ\0")},              {"n.TXT", MakeFourCharCode("TXT\0")},
        {"r.rtf", MakeFourCharCode("RTF\0")},              {"g.vtg", MakeFourCharCode("VTG\0")},
        {"photo.tif", MakeFourCharCode("TIFF")},            {"nodot", 0},
    };
    // The table starts without them (other files of the run may have open references).
    for (const char* extension : {"zvd", "zvt", "zvl", "zvb", "asv", "zdt", "zpj", "txt", "rtf", "vtg", "tif"})
        RegisterFileExtension(extension, 0, true);
    EXPECT_EQ(GetFileTypeFromName("/home/a/Report.ZvD"), 0u);
    BuildFileTypeLists();
    for (const auto& c : cases) EXPECT_EQ(GetFileTypeFromName(c.name), c.type) << c.name;
    EXPECT_STREQ(GetPrimaryExtension(MakeFourCharCode("ZVD\0")), "zvd");
    // A second build (a language switch) keeps the table as it is.
    BuildFileTypeLists();
    EXPECT_EQ(GetFileTypeFromName("a.zvd"), MakeFourCharCode("ZVD\0"));
    FreeFileTypeLists();
}

// ---- PostScript vocabulary from a list that claims too much ------------------------

using PsVocabularyLists = ScratchResourceFile;

TEST_F(PsVocabularyLists, AListOfTheMostStringsEndsAndKeepsItsOffsetsInSixteenBits) {
    // A list that claims 32767 strings, of which two long ones are there: building the
    // table ends, and the group keeps what its 16-bit offsets can reach.
    std::vector<std::uint8_t> list = {0xFF, 0x7F};
    for (int s = 0; s < 2; ++s) {
        list.insert(list.end(), 40000, static_cast<std::uint8_t>('a' + s));
        list.push_back(0);
    }
    Add(kStringListType, 800, list.data(), static_cast<std::int32_t>(list.size()));
    Handle table = BuildPsVocabularyTable();
    ASSERT_NE(table, kNoHandle);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    const std::int32_t size = GetHandleSize(table);
    std::uint32_t first = 0, second = 0;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&second, bytes + 4, 4);
    std::uint16_t count = 0, at = 0;
    std::memcpy(&count, bytes + first, 2);
    std::memcpy(&at, bytes + first + 2, 2);
    EXPECT_EQ(count, 1) << "the second long string would need an offset past 16 bits";
    ASSERT_LT(first + at + 40000u, static_cast<std::uint32_t>(size));
    EXPECT_EQ(bytes[first + at], 'a');
    EXPECT_EQ(bytes[first + at + 40000], 0);
    EXPECT_LE(second - first, 0xFFFFu + 1) << "the group fits its offsets";
    std::memcpy(&count, bytes + second, 2);
    EXPECT_GT(count, 0) << "the next group is built from the program's own list";
    FreePsVocabularyTable();
}

TEST_F(PsVocabularyLists, AListClaimingTheMostEmptyStringsEnds) {
    const std::uint8_t list[] = {0xFF, 0x7F};
    Add(kStringListType, 800, list, sizeof list);
    Handle table = BuildPsVocabularyTable();
    ASSERT_NE(table, kNoHandle);
    std::uint32_t first = 0;
    std::memcpy(&first, DerefHandleAs<const std::uint8_t>(table), 4);
    std::uint16_t count = 0;
    std::memcpy(&count, DerefHandleAs<const std::uint8_t>(table) + first, 2);
    EXPECT_GT(count, 0);
    EXPECT_LE(2u + 3u * count, 0xFFFFu);
    FreePsVocabularyTable();
}

}  // namespace
