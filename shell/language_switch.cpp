#include "shell/language_switch.h"
#include "shell/library_palette.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/master_pages.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/folders.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/add_on_files.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/default_names.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/keyboard_language.h"
#include "shell/language_modules.h"
#include "files/file_kinds.h"
#include "shell/main_initialisation.h"
#include "shell/menu_bar.h"
#include "shell/page_field.h"
#include "shell/palette_shortcuts.h"
#include "shell/resource_tables.h"
#include "system/menu/menu_tracking.h"
#include "system/window/messages.h"
#include "typography/hyphenation_methods.h"
#include "ui/busy_cursor.h"
#include "ui/file_type_lists.h"
#include "ui/framework_errors.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/preferences_store.h"
#include "ui/tool_tips.h"

namespace {

constexpr FourCharCode kLanguageType = MakeFourCharCode("LANG");
constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");
constexpr int kUtilitiesSplitPosition = 12;
constexpr std::int16_t kInterfaceWords = 500;
constexpr std::int16_t kHelpFileString = 3;
constexpr std::int16_t kClipboardTitleString = 280;
constexpr std::int16_t kThumbString = 287;

Handle gCharacterRecord = kNoHandle;
LanguageSwitchHooks gHooks;
std::string gHelpFile;

// The palettes a switch closes before it and reopens after it, in that
// order: their View command and their shown bit in the application preferences.
struct ShownPalette {
    std::uint16_t command;
    std::uint16_t ApplicationPreferences::*word;
    std::uint16_t bit;
};
constexpr ShownPalette kShownPalettes[] = {
    {715, &ApplicationPreferences::flags24, 0x20},   // Measurements
    {716, &ApplicationPreferences::flags24, 0x80},   // Document Layout
    {717, &ApplicationPreferences::flags174, 0x01},  // Style Sheets
    {718, &ApplicationPreferences::flags174, 0x02},  // Colors
    {714, &ApplicationPreferences::flags24, 0x10},   // Tools
    {719, &ApplicationPreferences::flags174, 0x04},  // Trap Information
    {720, &ApplicationPreferences::flags30, 0x40},   // Lists
};

bool Shown(const ShownPalette& palette) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences != nullptr && (preferences->*palette.word & palette.bit) != 0;
}

void MarkShown(const ShownPalette& palette, bool shown) {
    ApplicationPreferences* preferences = GetApplicationPreferences();
    if (preferences == nullptr) return;
    std::uint16_t& word = preferences->*palette.word;
    word = static_cast<std::uint16_t>(shown ? word | palette.bit : word & ~palette.bit);
}

// The palettes close through their own View commands (which clear their
// shown bits); the bits are set again so that the reopening finds them.
void ClosePalettes(bool reopen[std::size(kShownPalettes)]) {
    for (std::size_t i = 0; i < std::size(kShownPalettes); ++i) {
        reopen[i] = Shown(kShownPalettes[i]);
        if (!reopen[i]) continue;
        DispatchMenuCommand(kShownPalettes[i].command);
        MarkShown(kShownPalettes[i], true);
    }
}

void ReopenPalettes(const bool reopen[std::size(kShownPalettes)]) {
    for (std::size_t i = 0; i < std::size(kShownPalettes); ++i) {
        if (!reopen[i] || !Shown(kShownPalettes[i])) continue;
        MarkShown(kShownPalettes[i], false);
        DispatchMenuCommand(kShownPalettes[i].command);
        // A palette nobody reopened stays marked as shown: the user's choice
        // is kept for the next start.
        if (!Shown(kShownPalettes[i])) MarkShown(kShownPalettes[i], true);
    }
}


void TakeCharacterRecord() {
    if (gCharacterRecord != kNoHandle) UnlockHandle(gCharacterRecord);
    gCharacterRecord = LoadResourceByType(kUtilityType, 5);
    if (gCharacterRecord != kNoHandle) LockHandle(gCharacterRecord);
}

std::uint32_t LoadedModuleId() {
    // Modules only compare it with 0 (the program's own resources serve) and
    // with what they were given before: the module's resource file stands for it.
    const std::int16_t file = GetInterfaceLanguageResourceFile();
    return file > 0 ? static_cast<std::uint32_t>(file) : 0;
}

// Callback 7 around a separator at the end of the Utilities menu: when the
// modules added nothing below it (entries they insert above it do not count)
// the separator goes again, otherwise a menu too tall for the screen is
// split into columns.
void SendMenusRebuilt() {
    const sys::MenuHandle utilities = GetMenuSlot(kMenuSlotUtilities);
    if (utilities != 0) sys::AppendMenuItem(utilities, sys::kMenuSeparator, 0, "");
    MenusRebuiltRecord record{};
    record.utilities = utilities;
    record.typeStyle = GetMenuSlot(kMenuSlotTypeStyle);
    record.view = GetMenuSlot(kMenuSlotView);
    record.page = GetMenuSlot(kMenuSlotPage);
    record.preferences = GetMenuSlot(kMenuSlotPreferences);
    record.style = GetMenuSlot(kMenuSlotTextStyle);
    record.color = GetMenuSlot(kMenuSlotColor);
    record.shade = GetMenuSlot(kMenuSlotShade);
    record.size = GetMenuSlot(kMenuSlotSize);
    record.item = GetMenuSlot(kMenuSlotItem);
    record.pictureStyle = GetMenuSlot(kMenuSlotPictureStyle);
    record.lineStyle = GetMenuSlot(kMenuSlotLineStyle);
    record.newMenu = GetMenuSlot(kMenuSlotNew);
    record.edit = GetMenuSlot(kMenuSlotEdit);
    record.file = GetMenuSlot(kMenuSlotFile);
    record.font = GetMenuSlot(kMenuSlotFont);
    record.help = GetMenuSlot(kMenuSlotHelp);
    record.window = GetMenuSlot(kMenuSlotWindow);
    DispatchModuleCallback(kTargetEveryone, kCallbackMenusRebuilt, &record);
    if (utilities == 0) return;
    const int count = sys::GetMenuItemCount(utilities);
    const int last = count - 1;
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoType;
    const bool separatorLast = last >= 0 && sys::GetMenuItemInfo(utilities, static_cast<std::uint32_t>(last), true, info) &&
                               (info.type & sys::kMenuSeparator) != 0;
    if (separatorLast)
        sys::DeleteMenuItem(utilities, static_cast<std::uint32_t>(last), sys::kMenuByPosition);
    else
        SplitOverlongMenu(utilities, kUtilitiesSplitPosition);
}

// Every open document's built-in colours and line styles take the new
// language's names, each document current while its lists change.
void RelocaliseOpenDocumentLists() {
    const std::int16_t previousSlot = CurrentDocumentSlot;
    DocumentRecord* const previousDocument = CurrentDocument;
    ItemRecord* const previousItem = CurrentItem;
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; ++slot) {
        if (!IsDocumentSlotInUse(slot) || GetDocumentRecord(slot) == nullptr) continue;
        SetCurrentDocument(slot);
        if (CurrentDocument->colorList != kNoHandle) RelocaliseColorNames(CurrentDocument->colorList);
        if (CurrentDocument->dashStyles != kNoHandle) RelocaliseLineStyleNames(CurrentDocument->dashStyles);
    }
    CurrentDocumentSlot = previousSlot;
    CurrentDocument = previousDocument;
    CurrentItem = previousItem;
}

// Every open document's normal style sheets and standard H&J likewise; a
// table a document lacks is left out rather than standing for the defaults.
void RelocaliseOpenDocumentStyles() {
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; ++slot) {
        if (!IsDocumentSlotInUse(slot)) continue;
        DocumentRecord* document = GetDocumentRecord(slot);
        if (document == nullptr) continue;
        if (document->paragraphStyles != kNoHandle && document->characterStyles != kNoHandle &&
            document->hjList != kNoHandle)
            RelocaliseStyleNames(document->paragraphStyles, document->characterStyles, document->hjList);
    }
}

// Document windows shown as thumbnails say so in the new language.
void RenameThumbnailViews() {
    const std::string thumb = GetIndexedString(kInterfaceWords, kThumbString);
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; ++slot) {
        const DocumentRecord* document = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr;
        if (document == nullptr || (document->settings.displayFlags & kViewThumbnails) == 0) continue;
        if (const sys::WindowHandle window = GetDocumentWindowHandle(slot); window != 0)
            if (const sys::WindowHandle field = GetViewPercentField(window); field != 0) sys::SetWindowText(field, thumb);
    }
}

}  // namespace

void SendMenusToModules() { SendMenusRebuilt(); }

void SetLanguageSwitchHooks(const LanguageSwitchHooks& hooks) { gHooks = hooks; }

void StoreInterfaceLanguage(std::int16_t language) {
    Handle stored = LoadResourceByType(kLanguageType, 1);
    // Only the preferences file's copy is the user's choice; start-up moved it there.
    if (stored == kNoHandle || GetHandleSize(stored) < 2 || GetPreferencesFileReference() == 0 ||
        GetResourceHomeFile(stored) != GetPreferencesFileReference())
        return;
    std::memcpy(DerefHandle(stored), &language, 2);
    MarkResourceChanged(stored);
    SavePreferencesFile(stored);
}

void SwitchInterfaceLanguage(std::int16_t language, bool renameDefaults) {
    SetCursorById(-1);
    const bool first = GetInterfaceLanguageResourceFile() == 0;
    if (!first) {
        char path[1024];
        MakeSpecialFolderPath(path, GetIndexedString(kInterfaceWords, kHelpFileString).c_str(), kFolderProgram);
        gHelpFile = path;
    }
    const bool reloadStrings = !first || language != GetProgramLanguage();
    if (reloadStrings)
        for (std::int16_t list : {500, 501, 502, 510}) ReleaseResourceHandle(LoadResourceByType(kStringListType, list));
    bool reopen[std::size(kShownPalettes)] = {};
    if (!first) {
        // The lists that documents put into the menus go with the old menus.
        RebuildColorMenu(-1);
        RebuildLineStyleMenu(-1);
        RebuildStyleSheetMenus(-1);
        FillMasterPageMenu(-1);
        ClosePalettes(reopen);
        // Find/Change would keep the old language's texts.
        ShowFindChange(-1);
        // The previous module goes before anything is stored, so that no
        // look-up finds its copies any more.
        FreeLanguageModules();
    }
    if (language != GetInterfaceLanguage()) {
        SetInterfaceLanguageCode(language);
        StoreInterfaceLanguage(language);
    }
    OpenAddOnResourceFiles(static_cast<std::uint16_t>(language), AddOnFilesOfTheLanguage(), "VTB");
    LoadInterfaceLanguageModule(language);
    TakeCharacterRecord();
    // The kinds modules added go with the old language; modules add them
    // again when they hear of the new one.
    if (!first) ResetFileKinds();
    if (reloadStrings) {
        LoadStringTables();
        BuildFileTypeLists();
    }
    // Their texts are in the old language.
    if (gHooks.forgetModuleErrorTexts) gHooks.forgetModuleErrorTexts();
    BuildMenuBar();
    const std::int16_t interfaceFile = GetInterfaceLanguageResourceFile();
    SetToolTipProgramFile(interfaceFile > 0 ? interfaceFile : -1);
    // The keyboard's tables follow its layout, not later switches.
    if (first) ChooseKeyboardModule(false);
    if (renameDefaults) RelocaliseDefaultNames();
    if (!first) {
        RelocaliseOpenDocumentLists();
        SettingsWriteNumber(0, kSettingPreferences, kSettingProgLanguageID, static_cast<std::uint16_t>(language));
        LookupToolTip(0, 0, 0);
        LanguageChangedRecord changed{};
        changed.language = static_cast<std::uint16_t>(language);
        changed.module = LoadedModuleId();
        DispatchModuleCallback(kTargetEveryone, kCallbackLanguageChanged, &changed);
        SendMenusRebuilt();
        RelabelAllLibraryMenus();
        AdjustMenus(1);
        if (const sys::WindowHandle clipboard = GetClipboardWindow(); clipboard != 0)
            sys::SetWindowText(clipboard, GetIndexedString(kInterfaceWords, kClipboardTitleString));
        RenameThumbnailViews();
        RelocaliseStyleNames(kNoHandle, kNoHandle, kNoHandle);
        RelocaliseOpenDocumentStyles();
        ReopenPalettes(reopen);
    }
    SetCursorById(kCursorIdArrow);
}

int BuildLanguagePopup(sys::MenuHandle menu, std::int16_t codes[kLanguagePopupCodes], bool findCurrent) {
    constexpr std::int16_t kLanguageNames = 499;
    std::vector<std::string> names;  // of the entries inserted so far, by position
    for (int i = 0; i < kLanguagePopupCodes; ++i) codes[i] = -1;
    for (int code = 0; code < kHyphenationLanguageCount; ++code) {
        bool offered = GetHyphenationTable(HyphenationTable::kStandardPatterns, code) != kNoHandle ||
                       GetHyphenationTable(HyphenationTable::kEnhancedPatterns, code) != kNoHandle;
        for (const RegisteredHyphenationMethod& method : RegisteredHyphenationMethods())
            offered = offered || HasMethodNumber(method, code);
        if (!offered) continue;
        const std::string name = GetIndexedString(kLanguageNames, static_cast<std::int16_t>(code + 1));
        std::size_t at = 0;
        while (at < names.size() && strcasecmp(names[at].c_str(), name.c_str()) <= 0) ++at;
        sys::InsertMenuItem(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition, static_cast<std::uint64_t>(code + 1),
                            name);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
        for (std::size_t i = names.size() - 1; i > at; --i) codes[i] = codes[i - 1];
        codes[at] = static_cast<std::int16_t>(code);
    }
    if (names.empty()) {
        const std::int16_t current = GetInterfaceLanguage();
        sys::AppendMenuItem(menu, sys::kMenuGrayed, 1,
                            GetIndexedString(kLanguageNames, static_cast<std::int16_t>(current + 1)));
        return 1;
    }
    if (!findCurrent) return 1;
    for (std::int16_t wanted : {GetInterfaceLanguage(), std::int16_t{0}})
        for (std::size_t i = 0; i < names.size(); ++i)
            if (codes[i] == wanted) return static_cast<int>(i) + 1;
    return 1;
}

const std::uint8_t* GetLanguageCharacterRecord() {
    return gCharacterRecord != kNoHandle && GetHandleSize(gCharacterRecord) >= 16
               ? DerefHandleAs<const std::uint8_t>(gCharacterRecord)
               : nullptr;
}

const std::string& GetHelpFilePath() { return gHelpFile; }

void ResetLanguageSwitch() {
    gCharacterRecord = kNoHandle;
    gHelpFile.clear();
    ResetMenuBar();
    ResetKeyboardModule();
    // The modules go too, so that a later run's first switch is a first one.
    ResetLanguageModules();
}
