// Switching the interface language while the program runs: to the
// International English module and back through Edit > Program Language, the menus, a shown palette and the
// string lists follow the language, modules hear callbacks 6 and 7, the
// choice is stored, and the text filters modules registered survive.
#include "tests/program_resources.h"
#include "program_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "shell/command_dispatch.h"
#include "shell/language_modules.h"
#include "files/file_kinds.h"
#include "shell/language_switch.h"
#include "system/menu/menu.h"
#include "system/window/input.h"
#include "tests/callback_subscriber.h"
#include "ui/filter_registry.h"
#include "ui/framework_errors.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"

namespace e2e {
namespace {

constexpr std::uint16_t kShowColors = 718;
constexpr std::uint16_t kColorsShownBit = 0x02;
constexpr std::uint16_t kColorsCommand = 219;
constexpr std::int16_t kInternationalEnglish = 2;

struct Heard {
    std::int16_t callback;
    std::uint16_t language = 0;
    std::uint32_t module = 0;
    sys::MenuHandle utilities = 0, edit = 0, window = 0;
};
std::vector<Heard> gHeard;

std::uint32_t RecordCallbacks(void* record) {
    const auto callback = static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record));
    Heard heard{callback};
    if (callback == kCallbackLanguageChanged) {
        const auto* changed = static_cast<const LanguageChangedRecord*>(record);
        heard.language = changed->language;
        heard.module = changed->module;
    } else if (callback == kCallbackMenusRebuilt) {
        const auto* menus = static_cast<const MenusRebuiltRecord*>(record);
        heard.utilities = menus->utilities;
        heard.edit = menus->edit;
        heard.window = menus->window;
    } else {
        return 0;
    }
    gHeard.push_back(heard);
    return 0;
}
void Listen(bool on) {
    for (std::int32_t id : {kCallbackLanguageChanged, kCallbackMenusRebuilt}) {
        if (on) test_callbacks::Subscribe(id, RecordCallbacks);
        else DeactivateSubscriptions(id, 0, 0xFFFF);
    }
}

// A Colors palette stand-in: its View command opens or closes it, its title
// comes from the interface language, and it keeps its shown bit as palettes do.
sys::WindowHandle gColors = 0;
int gColorsOpened = 0;
sys::LResult ColorsProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}
void ToggleColors(std::uint16_t, CommandOutcome*) {
    ApplicationPreferences* preferences = GetApplicationPreferences();
    if (gColors != 0) {
        sys::DestroyWindow(gColors);
        gColors = 0;
        preferences->flags174 &= static_cast<std::uint16_t>(~kColorsShownBit);
        return;
    }
    gColors = CreatePaletteWindow(GetProgramInstance(), 0, GetFrameWindow(), ColorsProc, kShowColors);
    sys::SetWindowText(gColors, GetIndexedString(500, 226));
    preferences->flags174 |= kColorsShownBit;
    ++gColorsOpened;
}

bool ModuleCalling(FilterCaller* caller) {
    *caller = FilterCaller{1, kCurrentInterfaceModuleKind};
    return true;
}

struct Seen {
    std::string menuText, paletteTitle, colourWord, clipboardTitle;
    std::int16_t storedLanguage = -1;
    std::uint32_t registryLanguage = 99;
    std::int32_t importFilters = 0;
    std::string firstFilter;
    bool spellingEntries = false;
    std::vector<std::string> languages;  // Edit > Program Language
    bool languageEntry = false;
};

Seen Look() {
    Seen seen;
    seen.menuText = sys::GetMenuString(GetMainMenuBar(), kColorsCommand, 0);
    seen.paletteTitle = gColors != 0 ? sys::GetWindowText(gColors) : "";
    seen.colourWord = GetIndexedString(500, 226);
    if (Handle stored = LoadResourceByType(MakeFourCharCode("LANG"), 1); stored != kNoHandle)
        std::memcpy(&seen.storedLanguage, DerefHandle(stored), 2);
    seen.registryLanguage = SettingsReadNumber(0, kSettingPreferences, kSettingProgLanguageID, 99);
    seen.importFilters = TextImportFilterList().Count();
    if (seen.importFilters > 0) seen.firstFilter = TextImportFilterList().At(0)->name;
    const std::uint8_t* characters = GetLanguageCharacterRecord();
    seen.spellingEntries = characters != nullptr && characters[12] == 1;
    sys::MenuHandle owner = 0;
    int position = -1;
    seen.languageEntry = sys::FindMenuItem(GetMainMenuBar(), 225, 0, &owner, &position);
    for (int i = 0; owner != 0 && i < sys::GetMenuItemCount(owner); ++i)
        seen.languages.push_back(sys::GetMenuString(owner, static_cast<std::uint32_t>(i), sys::kMenuByPosition));
    return seen;
}

// Registers the module file as start-up would find it beside the program.
void RegisterModuleFile(const std::string& path) {
    std::vector<char> names(4, 0);
    names[0] = 1;
    names.insert(names.end(), path.c_str(), path.c_str() + path.size() + 1);
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(names.data(), &list, static_cast<std::int32_t>(names.size())), 0);
    RegisterLanguageModules(list);
    FreeHandle(list);
    AdjustLanguageModuleList(0);
}

const std::string kLexopak = std::string(VENNAR_PROGRAM_DIR) + "/Lexopak.so";

using LanguageSwitchRun = ProgramTest;

TEST_F(LanguageSwitchRun, ToTheModuleAndBack) {
    gHeard.clear();
    Seen before, english, back;
    sys::WindowHandle paletteBefore = 0;
    std::string printStyle;
    int englishPosition = 0, usPosition = 0;
    int kindsAfter = 0;
    bool folderKept = false;
    std::string documentKind, documentWord;
    Rec().onTick = [&](int) {
        RegisterModuleFile(kLexopak);
        ASSERT_NE(GetLanguageModuleIndex(kInternationalEnglish), 0);

        ASSERT_TRUE(RegisterPaletteClass(GetProgramInstance()));
        RegisterCommandHandler(kShowColors, kShowColors, ToggleColors, false, false);
        DispatchMenuCommand(kShowColors);
        paletteBefore = gColors;
        SetFilterCallerHook(ModuleCalling);
        RegisterTextImportFilter(MakeFourCharCode("WRD "), "Word Processor", 0);
        SetFilterCallerHook(nullptr);
        Listen(true);
        before = Look();

        // A default print style named in another language takes this one's word.
        Handle styles = LoadResourceByType(MakeFourCharCode("PJOB"), 1);
        ASSERT_EQ(GetHandleSize(styles), 444);
        std::strcpy(DerefHandleAs<char>(styles) + 4 + 376, "Vorgabe");
        // A module's file kind, and a new-window name of another language.
        ASSERT_EQ(AddFileKind(MakeFourCharCode("MODK"), 77, "Module"), kFixedFileKinds);
        const_cast<FileKind*>(GetFileKind(0))->name = "Dokument";
        SwitchInterfaceLanguage(kInternationalEnglish, true);
        kindsAfter = CountFileKinds();
        documentKind = GetFileKind(0)->name;
        documentWord = GetIndexedString(500, 281);
        english = Look();
        printStyle = DerefHandleAs<const char>(LoadResourceByType(MakeFourCharCode("PJOB"), 1)) + 4 + 376;
        englishPosition = GetLanguageMenuPosition(kInternationalEnglish);
        usPosition = GetLanguageMenuPosition(0);
        const std::filesystem::path folderBefore = std::filesystem::current_path();
        DispatchMenuCommand(226);  // Edit > Program Language > U.S. English
        folderKept = std::filesystem::current_path() == folderBefore;
        back = Look();

        Listen(false);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);

    // The function keys show (start-up sets "ShowFKeysInMenu"), and every
    // new bar gets the shortcuts of the tables loaded at start.
    EXPECT_EQ(before.menuText, "C&olors...\bShift+F12");
    EXPECT_EQ(english.menuText, "C&olours...\bShift+F12") << "the menu bar comes from the module";
    EXPECT_EQ(back.menuText, "C&olors...\bShift+F12");
    EXPECT_EQ(before.paletteTitle, "Colors");
    EXPECT_EQ(english.paletteTitle, "Colours") << "the shown palette is closed and reopened in the new language";
    EXPECT_EQ(back.paletteTitle, "Colors");
    EXPECT_EQ(gColorsOpened, 3);
    EXPECT_NE(paletteBefore, 0u);
    EXPECT_EQ(english.colourWord, "Colours");
    EXPECT_EQ(printStyle, "Default");
    EXPECT_EQ(kindsAfter, kFixedFileKinds) << "the new-window names are cut back to the fixed five";
    EXPECT_EQ(documentKind, documentWord) << "and take the new language's words";
    EXPECT_EQ(back.colourWord, "Colors");
    EXPECT_TRUE(folderKept) << "the current folder is the same after the switch";

    EXPECT_EQ(before.storedLanguage, 0) << "none chosen: the system's language has no module, the program's serves";
    EXPECT_FALSE(before.languageEntry) << "started without modules: no Program Language entry";
    EXPECT_EQ(english.languages, (std::vector<std::string>{"International English", "U.S. English"}));
    EXPECT_EQ(englishPosition, 1);
    EXPECT_EQ(usPosition, 2);
    EXPECT_EQ(back.languages, english.languages);
    EXPECT_EQ(english.storedLanguage, kInternationalEnglish);
    EXPECT_EQ(english.registryLanguage, static_cast<std::uint32_t>(kInternationalEnglish));
    EXPECT_EQ(back.storedLanguage, 0);
    EXPECT_EQ(back.registryLanguage, 0u);
    EXPECT_TRUE(english.spellingEntries && back.spellingEntries);

    // Both switches: the language first, then the rebuilt menus.
    ASSERT_EQ(gHeard.size(), 4u);
    EXPECT_EQ(gHeard[0].callback, kCallbackLanguageChanged);
    EXPECT_EQ(gHeard[0].language, kInternationalEnglish);
    EXPECT_NE(gHeard[0].module, 0u) << "the module is loaded";
    EXPECT_EQ(gHeard[1].callback, kCallbackMenusRebuilt);
    EXPECT_NE(gHeard[1].utilities, 0u);
    EXPECT_NE(gHeard[1].edit, 0u);
    EXPECT_NE(gHeard[1].window, 0u);
    EXPECT_EQ(gHeard[2].language, 0);
    EXPECT_EQ(gHeard[2].module, 0u) << "the program's own resources serve";
    EXPECT_EQ(gHeard[3].callback, kCallbackMenusRebuilt);

    // The module's filter outlives the switches; the built-in ones keep their names.
    EXPECT_EQ(before.importFilters, 3);
    EXPECT_EQ(english.importFilters, 3);
    EXPECT_EQ(back.importFilters, 3);
    EXPECT_EQ(english.firstFilter, "ASCII Text");
}

// A module that went missing after start-up registered it: the switch goes on
// with the program's own resources and tells the modules so.
TEST_F(LanguageSwitchRun, AModuleThatCannotBeLoadedLeavesTheProgramsResources) {
    gHeard.clear();
    Seen seen;
    std::int16_t resourceFile = 0;
    Rec().onTick = [&](int) {
        const fs::path copy = root / "Gone.so";
        fs::copy_file(kLexopak, copy);
        RegisterModuleFile(copy.string());
        fs::remove(copy);
        Listen(true);
        SwitchInterfaceLanguage(kInternationalEnglish);
        Listen(false);
        seen = Look();
        resourceFile = GetInterfaceLanguageResourceFile();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(resourceFile, -1);
    EXPECT_EQ(seen.menuText, "C&olors...\bShift+F12");
    EXPECT_EQ(seen.colourWord, "Colors");
    EXPECT_EQ(seen.storedLanguage, kInternationalEnglish) << "the choice is kept for when the module is back";
    ASSERT_FALSE(gHeard.empty());
    EXPECT_EQ(gHeard[0].language, kInternationalEnglish);
    EXPECT_EQ(gHeard[0].module, 0u);
}

// An open document's built-in names follow the switch too: its built-in
// colours, its built-in line styles and its first H&J.
TEST_F(LanguageSwitchRun, OpenDocumentsTakeTheNewNames) {
    std::string dotted, own, hj, red, ownColour;
    bool opened = false;
    Rec().onTick = [&](int tick) {
        if (tick == 1) {
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandNewDocument, 0);
            return;
        }
        if (tick == 2) {
            sys::InjectKeyStroke(sys::kKeyReturn);  // OK in the New Document dialog
            return;
        }
        DocumentRecord* document = IsDocumentSlotInUse(0) ? GetDocumentRecord(0) : nullptr;
        opened = document != nullptr;
        if (document != nullptr) {
            Handle dashes = test_resources::DefaultDashStyles();
            std::strcpy(FindDashStyleById(dashes, 1)->name, "Gepunktet");
            FindDashStyleById(dashes, 3)->added = 1;
            std::strcpy(FindDashStyleById(dashes, 3)->name, "Mine");
            if (document->dashStyles != kNoHandle) FreeHandle(document->dashStyles);
            document->dashStyles = dashes;
            Handle hjs = AllocateHandleClear(112);
            std::strcpy(DerefHandleAs<char>(hjs) + 48, "Standaard");
            if (document->hjList != kNoHandle) FreeHandle(document->hjList);
            document->hjList = hjs;
            if (document->paragraphStyles == kNoHandle) document->paragraphStyles = AllocateHandle(0);
            if (document->characterStyles == kNoHandle) document->characterStyles = AllocateHandle(0);

            EXPECT_EQ(SetColorName(document->colorList, 2, 0, "Rot"), 1);
            const ColorId mine = AddNewColor(document->colorList);
            EXPECT_EQ(SetColorName(document->colorList, mine, 0, "Hausfarbe"), 1);

            RegisterModuleFile(kLexopak);
            SwitchInterfaceLanguage(kInternationalEnglish);
            char name[64] = {};
            GetColorName(document->colorList, 2, 0, sizeof name, name);
            red = name;
            GetColorName(document->colorList, mine, 0, sizeof name, name);
            ownColour = name;
            dotted = FindDashStyleById(document->dashStyles, 1)->name;
            own = FindDashStyleById(document->dashStyles, 3)->name;
            hj = DerefHandleAs<const char>(document->hjList) + 48;
        }
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(dotted, "Dotted");
    EXPECT_EQ(own, "Mine") << "the user's own style keeps its name";
    EXPECT_EQ(hj, "Standard");
    EXPECT_EQ(red, "Red");
    EXPECT_EQ(ownColour, "Hausfarbe");
}

}  // namespace
}  // namespace e2e
