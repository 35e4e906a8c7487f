#include "shell/quit_cleanup.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "files/file_kinds.h"
#include "files/network/net_protocol.h"
#include "geometry/clip/clip_engine.h"
#include "geometry/geometry_records.h"
#include "model/document.h"
#include "model/master_links.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "pictures/halftone_screens.h"
#include "platform/resource_manager.h"
#include "platform/scratch_graphics.h"
#include "platform/window_offscreen.h"
#include "print/print_records.h"
#include "shell/add_on_files.h"
#include "shell/application.h"
#include "shell/language_modules.h"
#include "shell/language_switch.h"
#include "shell/module_loader_hooks.h"
#include "shell/preferences_file.h"
#include "shell/resource_tables.h"
#include "shell/startup_tables.h"
#include "text/glyph_cache.h"
#include "text/line_composer.h"
#include "text/shared_drawing_records.h"
#include "text/story.h"
#include "text/text_draw_work.h"
#include "typography/font_change.h"
#include "typography/hyphenation_methods.h"
#include "typography/language_block.h"
#include "ui/busy_cursor.h"
#include "ui/cell_list.h"
#include "ui/file_type_lists.h"
#include "ui/framework.h"
#include "ui/key_function_tables.h"
#include "ui/menu_handle_table.h"
#include "ui/preferences_store.h"
#include "ui/quote_style.h"
#include "ui/system_queries.h"
#include "ui/tool_tips.h"

namespace {


bool gQuitting = false;
bool gDone = false;
Handle gKeyedTable = kNoHandle;

// The record in use is written only when it differs from the stored one.
void WriteBackApplicationPreferences() {
    ApplicationPreferences* inUse = GetApplicationPreferences();
    if (inUse == nullptr) return;
    const Fixed screen = ScreenDisplayFactor(GetScreenProperties().pixelsPerInch);
    if (GetDisplayFactor() != screen) inUse->displayFactor = GetDisplayFactor();
    Handle detached = GetApplicationPreferencesHandle();
    DetachResourceHandle(detached);
    ForgetApplicationPreferences();
    Handle stored = LoadResourceByType(kPreferencesType, kApplicationPreferencesId);
    if (stored != kNoHandle && GetHandleSize(stored) == 512 &&
        std::memcmp(DerefHandle(stored), DerefHandle(detached), 512) != 0) {
        std::memcpy(DerefHandle(stored), DerefHandle(detached), 512);
        SavePreferencesFile(stored);
    }
    FreeHandle(detached);
}

void WriteStartFolder() {
    Handle folder = LoadResourceByType(kStartFolderType, 1);
    if (folder == kNoHandle) return;
    ResizeHandle(folder, kStartFolderSize);
    if (GetHandleSize(folder) != kStartFolderSize) return;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    std::memset(DerefHandle(folder), 0, kStartFolderSize);
    std::memcpy(DerefHandle(folder), here.c_str(), std::min<std::size_t>(here.size(), kStartFolderSize - 1));
    MarkResourceChanged(folder);
    WriteResourceData(folder);
    ReleaseResourceHandle(folder);
}

}  // namespace

void FreeStartupRecords() {
    FreePrintRecords();
    FreePageOutputRecord();
    FreeLanguageTableBlock();
    FreeTextDrawWorkRecords();
    CloseScratchGraphics();
}

bool IsQuitting() { return gQuitting; }
void SetQuitKeyedTable(Handle table) { gKeyedTable = table; }

void ResetQuitCleanup() {
    gDone = false;
    gQuitting = false;
}

bool QuitCleanup(std::int16_t, std::int16_t) {
    if (gDone) return true;
    gDone = true;
    gQuitting = true;
    WriteBackApplicationPreferences();
    WriteStartFolder();
    SetCursorById(-1);
    StopPeerNetwork();
    if (const ModuleLoaderHooks& loader = GetModuleLoaderHooks(); loader.shutDownModules) loader.shutDownModules();
    ForgetModuleRegistrations();
    CloseAddOnResourceFiles(AddOnFilesOfTheLanguage());
    CloseAddOnResourceFiles(AddOnFilesOfEveryLanguage());
    CloseScratchFiles();
    if (gKeyedTable != kNoHandle) FreeHandle(gKeyedTable);
    gKeyedTable = kNoHandle;
    ShutDownDocumentTable();
    // The composer's text buffer lives in the memory that goes with the run,
    // and so did the text box the text commands last worked on.
    DisposeComposerBuffer();
    CurrentTextBox = nullptr;
    FreeFontHandling();
    ClosePreferencesFile(true);
    ForgetPreferenceRecords();
    FreeStartupRecords();
    ForgetResourceTables();
    ResetLanguageSwitch();
    PurgeGlyphCache(true);
    FreeStyleMenus();
    FreeSharedRegions();
    FreeGeometryBuffers();
    // The clipping engine keeps its tables between operations; they go with
    // the memory they live in.
    ReleaseClipTables();
    FreeLanguageModules();
    FreeKeyFunctionTables();
    FreeMasterPageLists();
    FreeAttachmentList();
    FreeFileTypeLists();
    FreePsVocabularyTable();
    InstallQuoteTables(nullptr);
    FreeCharacterTables();
    StopDialogFramework();
    DisposeCellLists();
    ToolTipDestroy();
    DisposeWindowDataTable();
    ShutdownWindowOffscreen();
    CloseTrapStore();
    DisposeColorContextStack();
    FreeHalftoneScreens();
    ShutDownColorModels();
    FreeColorCurves();
    CloseDisplayCompatibility();
    SetCursorById(kCursorIdArrow);
    FreeCursorTable();
    gQuitting = true;
    return true;
}
