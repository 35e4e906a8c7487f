#include "shell/main_initialisation.h"

#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_conversion.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/colour_swatches.h"
#include "colour/context_stack.h"
#include "editing/clipboard_document.h"
#include "editing/marker_glyphs.h"
#include "editing/system_clipboard.h"
#include "editing/track_record.h"
#include "files/document/document_reading.h"
#include "files/file_kinds.h"
#include "files/network/net_protocol.h"
#include "geometry/geometry_records.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/master_links.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/published_text_records.h"
#include "model/ruler_marks.h"
#include "model/scratch_file.h"
#include "platform/dates.h"
#include "platform/file_manager.h"
#include "platform/fixed.h"
#include "platform/font_table.h"
#include "platform/keyed_table.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "platform/scratch_graphics.h"
#include "platform/settings.h"
#include "platform/window_offscreen.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "shell/add_on_files.h"
#include "shell/dash_style_hooks.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/default_names.h"
#include "shell/document_window.h"
#include "shell/language_modules.h"
#include "shell/language_switch.h"
#include "shell/module_loader_hooks.h"
#include "shell/preferences_file.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "shell/splash_window.h"
#include "shell/startup_tables.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/locale/locale.h"
#include "system/machine/machine.h"
#include "system/window/messages.h"
#include "text/shared_drawing_records.h"
#include "text/text_draw_work.h"
#include "typography/default_para_styles.h"
#include "typography/font_change.h"
#include "typography/font_info.h"
#include "typography/font_reconcile.h"
#include "typography/hyphenation_dictionary.h"
#include "typography/hyphenation_methods.h"
#include "typography/language_block.h"
#include "typography/missing_fonts.h"
#include "ui/busy_cursor.h"
#include "ui/cell_list.h"
#include "ui/display_factor.h"
#include "ui/file_type_lists.h"
#include "ui/framework.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"
#include "ui/quote_style.h"
#include "ui/system_queries.h"
#include "ui/tool_tips.h"

namespace {

constexpr FourCharCode kLanguageType = MakeFourCharCode("LANG");
constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");
constexpr std::int16_t kCallbackStartupDone = 113;
constexpr std::int16_t kCallbackStartupLast = 114;
constexpr std::uint32_t kHyphenationSignatureOffset = 112;
constexpr std::uint32_t kTrackingSignatureOffset = 116;
constexpr std::uint32_t kFrameSignatureOffset = 208;
constexpr std::uint16_t kDefaultsUsedFlag = 0x0004;
constexpr std::uint16_t kDecimalCommaFlag = 0x0001;

std::uint32_t gStartupTime = 0;
bool gMonochrome = false;
Handle gKeyedTable = kNoHandle;
std::int32_t gKeyboardLanguage = 0;
struct DirectoryRef {
    std::string path;
    std::int16_t volume = 0;
    std::int32_t directoryId = 0;
} gProgramDirectory;

struct StartupCallbackRecord {
    std::uint32_t header[2];
};

// The font table, the Font menu, the installed font lists and the font
// information; false when no family is installed.
bool BuildInstalledFonts() { return StartFontHandling(); }
FontListBuilder gFontListBuilder = BuildInstalledFonts;

// Shows the message, runs the quit clean-up and ends start-up.
std::int16_t Fail(std::int16_t code) {
    AlertErrorCode(code);
    QuitCleanup(0, 2);
    return -1;
}

// The preferences file has shown its message already.
std::int16_t QuitAfterPreferencesFailure(std::int16_t error) {
    QuitCleanup(0, 2);
    return error;
}

template <typename T>
void PutAt(void* record, std::uint32_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof value);
}

void ReadProgramVersion() {
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle version = LoadResourceFromCurrentFile(kVersionType, 1);
    if (version != kNoHandle && GetHandleSize(version) >= 6) {
        const auto* bytes = DerefHandleAs<const std::uint8_t>(version);
        SetProgramVersionText(BuildVersionText(bytes));
        std::int16_t language = 0;
        std::memcpy(&language, bytes + 4, 2);
        SetProgramLanguage(language);
    }
    SetCurrentResourceFile(current);
}

// The slow-machine defaults of live refresh and off-screen drawing, kept
// where the user chose them himself.
void ApplyDisplayDefaults(ApplicationPreferences* preferences) {
    const bool userChoseBoth = (preferences->flags30 & (kAppFlagsOffscreenChosen | kAppFlagsDragDelayChosen)) ==
                               (kAppFlagsOffscreenChosen | kAppFlagsDragDelayChosen);
    if (userChoseBoth) return;
    const bool slow = !(SystemFlags & kSystemNt) && sys::GetSystemMetric(73) != 0;
    if (!(preferences->flags30 & kAppFlagsDragDelayChosen)) {
        if (slow) preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
        else preferences->flags30 |= kAppFlagsLiveRefresh;
    }
    if (!(preferences->flags30 & kAppFlagsOffscreenChosen)) {
        if (slow) preferences->flags26 &= static_cast<std::uint16_t>(~kAppFlagsOffscreenDrawing);
        else preferences->flags26 |= kAppFlagsOffscreenDrawing;
    }
}

// The methods modules registered against the preferences file's lists; the
// enabled set lives at byte 248 of the default document record.
void ReconcileHyphenationMethods(DocumentPreferences* defaults) {
    constexpr std::size_t kEnabledMethodsOffset = 248;
    std::uint32_t enabled[4] = {};
    auto* bytes = reinterpret_cast<std::uint8_t*>(defaults);
    if (defaults != nullptr) std::memcpy(enabled, bytes + kEnabledMethodsOffset, sizeof enabled);
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    ReconcileModuleHyphenationMethods(enabled);
    SetCurrentResourceFile(current);
    if (defaults != nullptr) std::memcpy(bytes + kEnabledMethodsOffset, enabled, sizeof enabled);
}

void TakeFrameworkLanguageValue() {
    std::int16_t value = 0;
    Handle language = LoadResourceByType(kLanguageType, 10);
    if (language != kNoHandle && GetHandleSize(language) >= 2) std::memcpy(&value, DerefHandle(language), 2);
    SetFrameworkLanguageValue(value);
}

// The system's decimal separator, period or comma, becomes the one the
// measurements are written with (byte 5 of the number format UTIL 5, held
// loaded by the language switch); the defaults record a comma.
void ApplyDecimalSeparator(DocumentPreferences* defaults) {
    constexpr std::int32_t kSeparatorByte = 5;
    const bool comma = sys::GetUserLocale().decimalSeparator == ",";
    defaults->layoutFlags &= static_cast<std::uint16_t>(~kDecimalCommaFlag);
    if (comma) defaults->layoutFlags |= kDecimalCommaFlag;
    Handle numberFormat = LoadResourceByType(kUtilityType, 5);
    if (numberFormat != kNoHandle && GetHandleSize(numberFormat) > kSeparatorByte)
        DerefHandleAs<char>(numberFormat)[kSeparatorByte] = comma ? ',' : '.';
}

}  // namespace

void SetFontListBuilder(FontListBuilder builder) { gFontListBuilder = builder ? builder : BuildInstalledFonts; }

std::int32_t GetKeyboardLanguage() { return gKeyboardLanguage; }
std::uint32_t GetStartupTime() { return gStartupTime; }

bool LoadStringTables() {
    struct { std::int16_t list; std::int16_t count; } lists[] = {{500, 527}, {501, 28}, {510, 17}};
    bool right = true;
    for (const auto& list : lists) right = right && CountIndexedStrings(list.list) == list.count;
    if (!right) AlertErrorCode(kMessageProgramDamaged);
    // The names of new windows come from the same words.
    NameFixedFileKinds();
    return right;
}

void UpdateLanguagePreference() {
    Handle language = LoadResourceByType(kLanguageType, 1);
    if (language == kNoHandle || GetHandleSize(language) < 2) return;
    std::int16_t stored = 0;
    std::memcpy(&stored, DerefHandle(language), 2);
    const std::int16_t preferences = GetPreferencesFileReference();
    bool counted = true;
    if (preferences != 0 && GetResourceHomeFile(language) != preferences) {
        // The program's copy moves into the preferences file.
        Handle copy = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(language), &copy, 2) != 0) return;
        const std::uint16_t attributes = static_cast<std::uint16_t>(GetResourceAttributes(language));
        std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(preferences);
        AddResource(copy, kLanguageType, 1, "");
        if (GetResourceError() == kResourceOk) SetResourceAttributes(copy, attributes);
        SetCurrentResourceFile(current);
        language = copy;
        counted = false;
    }
    std::int16_t chosen = stored;
    if (chosen == -1) {
        InternationalSettings international{};
        BuildInternationalSettings(&international);
        chosen = static_cast<std::int16_t>(international.region >> 8);
        if (chosen < 0 || chosen > 101) chosen = GetProgramLanguage();
    }
    if (GetLanguageModuleIndex(chosen) == 0) chosen = GetProgramLanguage();
    if (chosen != stored || !counted) {
        std::memcpy(DerefHandle(language), &chosen, 2);
        SavePreferencesFile(language);
    }
    SetInterfaceLanguageCode(chosen);
}

void SetDefaultStyleLanguages() {
    constexpr std::int32_t kLanguageByte = kStyleParaAttributes + 11;
    constexpr std::uint8_t kNoLanguage = 0xFF;
    Handle styles = LoadDefaultParaStyles(false, false);
    if (styles == kNoHandle) return;
    bool changed = false;
    for (std::int32_t i = 0; i < GetHandleSize(styles) / kParaStyleRecordSize; ++i) {
        std::uint8_t& language = DerefHandleAs<std::uint8_t>(styles)[i * kParaStyleRecordSize + kLanguageByte];
        if (language != kNoLanguage) continue;
        language = static_cast<std::uint8_t>(GetInterfaceLanguage());
        changed = true;
    }
    ReleaseDefaultParaStyles(styles, changed, false);
}

void AllocateStartupRecords() {
    FreeStartupRecords();
    AllocatePageOutputRecord();
    AllocateLanguageTableBlock();
    AllocateTextDrawWorkRecords();
}

std::int16_t AppStartup() {
    gMonochrome = IsMonochromeScreen();
    std::uint32_t size = 4, value = 0;
    if (SettingsRead(0, kSettingPreferences, kSettingShowFKeysInMenu, &value, &size) != 0 || size != 4)
        SettingsWriteNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 1);
    LoadApplicationPreferences();
    ReadProgramVersion();
    RefreshScreenColorMode();
    AllocateStartupRecords();
    OpenScratchGraphics();
    SetSplashScreenDepth(GetScreenProperties().depth);
    InitTrackRecord(&CurrentTrackRecord());
    InitTrackRecord(&DragHandleHit);
    // The program folder is the current directory until a file dialog moves it.
    GetCurrentDirectoryRef(&gProgramDirectory.path, &gProgramDirectory.volume, &gProgramDirectory.directoryId);
    // The splash is a framework window: the framework starts first.
    StartDialogFramework();
    OpenSplashWindow();

    LoadStringTables();
    // The drawing-state store: the cached contexts and bitmaps of offscreen drawing.
    InitWindowOffscreen();
    InitWindowDataTable();
    InitCellLists();
    InstallColourSwatchCells();
    RegisterMarkerGlyphCells();
    InstallDashStyleHooks();
    RegisterPrivateClipboardFormats();
    ToolTipCreate(0, 0);
    StartDialogFramework();
    gKeyedTable = CreateKeyedTable(8, 0);
    SetQuitKeyedTable(gKeyedTable);
    BuildCharacterTables();
    InstallQuoteTables(const_cast<std::uint8_t*>(GetCharacterTableBlock()));
    BuildFileTypeLists();

    ReadDisplayCompatibility();
    LoadColorCurves();
    InitColorModelRegistry();
    InitBlendStyles();
    InitColorContextStack();
    InstallPostScriptColorHooks();
    InitTrapStore();
    OpenAddOnResourceFiles(kEveryLanguage, AddOnFilesOfEveryLanguage(), "VTA");

    std::uint8_t isNew = 0, upgraded = 0;
    if (std::int16_t error = OpenPreferencesFile(&isNew)) return QuitAfterPreferencesFailure(error);
    if (std::int16_t error = CheckPreferencesVersion(&upgraded)) return QuitAfterPreferencesFailure(error);
    LoadApplicationPreferences();
    if (ApplicationPreferences* preferences = GetApplicationPreferences()) {
        SetToolTipsEnabled((preferences->flags30 & kAppFlagsShowToolTips) != 0);
        ApplyDisplayDefaults(preferences);
        SetQuoteStyle(preferences->quotesFormat);
    }
    TakeFrameworkLanguageValue();
    OpenDocumentWindowCount = 0;
    CurrentDocumentSlot = -1;
    if (Handle candidates = CollectLanguageModuleFiles(); candidates != kNoHandle) {
        RegisterLanguageModules(candidates);
        FreeHandle(candidates);
    }

    ApplicationPreferences* preferences = GetApplicationPreferences();
    const Fixed stored = preferences ? preferences->displayFactor : 0;
    InstallDisplayFactorHooks();
    SetDisplayFactor(stored != 0 ? stored : ScreenDisplayFactor(GetScreenProperties().pixelsPerInch), 1);
    if (SettingsReadNumber(0, kSettingPreferences, kSettingMouseWarp, 0) & 1) SystemFlags |= kSystemMouseWarp;
    SetPictureMemoryBudget(ComputePictureMemoryBudget(
        SettingsReadNumber(0, kSettingPreferences, kSettingMaxTempPicKB, 0), sys::GetPhysicalMemoryBytes()));
    ReadProgramVersion();
    AdjustLanguageModuleList(GetProgramLanguage());
    UpdateLanguagePreference();

    LoadDefaultDocumentPreferences();
    Handle hyphenationMap = LoadResourceByType(kLanguageType, 2);
    if (hyphenationMap != kNoHandle) SetHyphenationLanguageMap(DerefHandle(hyphenationMap), GetHandleSize(hyphenationMap));
    LoadHyphenationDictionary();
    gKeyboardLanguage = GetKeyboardLanguageCode();
    SwitchInterfaceLanguage(GetInterfaceLanguage(), !isNew);

    if (std::int16_t error = CreateScratchFiles()) {
        AlertErrorCode(error);
        QuitCleanup(0, 2);
        return error;
    }
    if (isNew) {
        if (InstallDefaultResources() != 0) return -1;
        // The defaults brought the program's LANG 1 along: the language in use is the choice.
        StoreInterfaceLanguage(GetInterfaceLanguage());
        RelocaliseDefaultNames();
    }
    SetDefaultStyleLanguages();
    InitMasterPageLists();
    InitAttachmentList();
    if (isNew || upgraded) {
        LoadApplicationPreferences();
        LoadDefaultDocumentPreferences();
        if (DocumentPreferences* defaults = GetDefaultDocumentPreferences();
            defaults != nullptr && !(defaults->preferenceFlags & kDefaultsUsedFlag)) {
            defaults->preferenceFlags |= kDefaultsUsedFlag;
            SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
        }
    }
    TakeTextResourceTables();
    BuildPsVocabularyTable();
    TakeHyphenationResourceTables();
    gStartupTime = GetCurrentDateSeconds();
    ResetLanguageScratchArea();

    if (!gFontListBuilder()) return Fail(kErrorOutOfMemory);

    std::uint32_t enabledMethods[4] = {};
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    const std::uint32_t hyphenationSignature = ComputeHyphenationSignature(upgraded != 0, enabledMethods);
    const std::uint32_t frameSignature = ComputeFrameStyleSignature();
    SetCurrentResourceFile(current);

    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (defaults != nullptr) {
        if (upgraded) std::memcpy(reinterpret_cast<std::uint8_t*>(defaults) + 248, enabledMethods, 16);
        defaults->documentVersion = 10;
        ApplyDecimalSeparator(defaults);
    }
    TakeCommandResourceTables();
    AllocateGeometryRecords(gMonochrome);
    LoadCursorTable();
    LoadShadePatterns();

    InstallDocumentWindowHooks();
    InitDocumentTable();
    BuildClipboardHolders();
    // What the document reader reports (an old document, changed tables, a
    // newer creator) is shown as the program's messages, and the keys held
    // while a document opens are the keyboard's.
    SetDocumentMessageHandler([](std::int16_t message) { AlertErrorCode(message); });
    SetModifierKeySource([](std::int16_t key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; });
    // A document found damaged on opening asks the user (519 repairs, 520
    // offers to give up the open).
    SetDamageQuestion([](std::int16_t alert) { return AlertWithWarningIcon(alert, nullptr); });
    // Stored settings that differ from the preferences' are the user's choice.
    SetPreferencesQuestion(CheckNonmatchingPrefs);
    // A document's built-in names read in the interface language.
    SetDefaultNameTranslator(RelocaliseDocumentDefaultNames);
    InitSharedDrawingRecords();
    RelocaliseStyleNames(kNoHandle, kNoHandle, kNoHandle);
    if (ApplicationPreferences* app = GetApplicationPreferences())
        SetFrameworkPreferenceSwitch((app->flags24 & kAppFlagsFrameworkSwitch) != 0);
    ResetFindChangeTexts();
    // The clipboard document's window counts as open (the count is 1 with no
    // document), so that the preference panes and commands tell the defaults
    // from a document's copy.
    CurrentDocumentSlot = -1;
    // The Content tool, and the tool a new item hands back to.
    CurrentTool = 1;
    ReturnTool = 1;
    AdjustMenus(1);
    SetPurgeProcedure(PurgeMemory);
    AllocatePrintRecords();
    InitPrintState();

    if (const ModuleLoaderHooks& loader = GetModuleLoaderHooks(); loader.listModuleFiles && loader.loadModules) {
        const Handle moduleFiles = loader.listModuleFiles();
        // No key event has been taken yet: the keyboard itself is asked whether
        // the space bar is held.
        loader.loadModules(moduleFiles, sys::IsKeyHeldNow(sys::kKeySpace));
        FreeHandle(moduleFiles);
    }
    LookupToolTip(0, 0, 0);
    // Modules register their colour models, then the colour libraries theirs.
    AnnounceColorModels();
    // Modules may take the missing-font report and the font mapping over.
    DispatchModuleCallback(kTargetEveryone, kCallbackStartupDone, GetMissingFontsHook());
    DispatchModuleCallback(kTargetEveryone, kCallbackStartupLast, GetFontMappingHook());
    // The other copies on the network learn of this one with the modules it
    // runs; a failed start leaves the program without the peer network.
    StartPeerNetwork(0);
    ReconcileHyphenationMethods(defaults);
    SetCursorById(-1);
    SetCursorById(kCursorIdArrow);
    if (defaults != nullptr) {
        PutAt<std::uint32_t>(defaults, kHyphenationSignatureOffset, hyphenationSignature);
        PutAt<std::uint32_t>(defaults, kTrackingSignatureOffset, GetKerningChecksum());
        PutAt<std::uint32_t>(defaults, kFrameSignatureOffset, frameSignature);
        MarkResourceChanged(GetDefaultDocumentPreferencesHandle());
        WriteResourceData(GetDefaultDocumentPreferencesHandle());
    }
    // The square-root and sine tables fill on first use: use them once now.
    SquareRoot64(65536);
    FixedSine(0x19220);
    FlushVolume(nullptr, 0);
    UpdateResourceFile(GetPreferencesFileReference());
    return 0;
}
