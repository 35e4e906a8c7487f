#include "shell/revert_to_saved.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/undo_state.h"
#include "files/document/document_file.h"
#include "files/file_kinds.h"
#include "files/picture_check.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_dispose.h"
#include "model/group.h"
#include "model/layout_palette.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/message_parameters.h"
#include "shell/auto_save.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_selection_display.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint16_t kDocumentFlagKeepsFile = 0x0010;
// What the document menus are reset to: built for no document.
constexpr std::int16_t kNoDocumentMenus = -1;

#pragma pack(push, 1)
struct RevertCommandRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint8_t argument;
    std::uint8_t handled;
    std::uint8_t reserved[2];
};
struct RevertQuestionRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint8_t* answer;
};
struct DocumentNumberRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int16_t document;
    std::int16_t reserved;
};
#pragma pack(pop)

// The window's displays of the current item go before the document is
// emptied: the text selection of a box (or a module item's, through its
// module) under the Content tool, drawn at the item's spread.
void HideCurrentItemDisplays() {
    UseCurrentDocumentPort();
    ItemRecord* current = CurrentItem;
    if (!current || CurrentTool != kToolContent) return;
    SetCurrentSpreadOrigin();
    if (current->kind == kItemTextBox) HideTextSelection(AsTextBox(current));
    else if (current->kind == kItemModule) SendModuleItemEvent(kCallbackModuleItemDeactivated, current);
    ResetViewOrigin();
}

void EmptyDocument(std::int16_t slot, DocumentRecord* record) {
    std::vector<SpreadRecord*> spreads;
    for (std::int32_t i = 0; i < CountSpreadListEntries(); i++) spreads.push_back(GetSpreadListEntry(i));
    for (SpreadRecord* spread : spreads) DisposeSpreadRecord(spread);
    ResizeHandle(record->spreadList, 0);
    record->masterView = 0;
    record->currentItem = kNoItem;
    record->editItem = kNoItem;
    SetCurrentItem(nullptr);
    record->documentFlags &= static_cast<std::uint16_t>(~0x0008);  // linking in progress
    for (Handle table : {record->paragraphStyles, record->characterStyles, record->hjList, record->dashStyles,
                         record->listStyles})
        if (table != kNoHandle) ResizeHandle(table, 0);
    // The automatic text boxes of the master pages went with the spreads.
    if (record->masterTextBoxes != kNoHandle) ResizeHandle(record->masterTextBoxes, 0);
    // Tables loaded on demand belong to the file read before; the reading
    // brings its own.
    if (record->cacheFlags & kDocumentHoldsTables) PurgeDocumentCaches(true, 0);
    // The menus that list the document's colours, dashes and style sheets
    // are built again from the tables read.
    RebuildColorMenu(kNoDocumentMenus);
    RebuildLineStyleMenu(kNoDocumentMenus);
    RebuildStyleSheetMenus(kNoDocumentMenus);
    RebuildDisplayMenu(kNoDocumentMenus);
    ForgetDocumentMenus(slot);
}

}  // namespace

void RevertToSaved(std::uint8_t argument) {
    DocumentRecord* record = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!record || slot < 0 || slot >= kClipboardDocumentSlot) return;
    RevertCommandRecord command{kCallbackRevertCommand, 0, argument, 0, {}};
    DispatchModuleCallback(kTargetEveryone, kCallbackRevertCommand, &command);
    if (command.handled) return;

    SetAlertTextsFromList(0, kAlertTextRevert, 0, 0);
    std::uint8_t answer = 0;
    RevertQuestionRecord question{kCallbackRevertQuestion, 0, &answer};
    DispatchModuleCallback(kTargetEveryone, kCallbackRevertQuestion, &question);
    const bool moduleAnswered = answer != 0;
    if (moduleAnswered)
        DocumentOpenFlags = 0x02;
    else if (AlertWithWarningIcon(kAlertQuestion, nullptr) != kAlertButtonOk)
        return;

    HideCurrentItemDisplays();
    // The tool state in progress ends without an Undo step.
    PrepareUndo(kUndoNothing);
    DocumentNumberRecord before{kCallbackBeforeRevert, 0, slot, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackBeforeRevert, &before);
    EmptyDocument(slot, record);
    const sys::WindowHandle window = GetDocumentWindowHandle(slot);
    const bool visible = window && sys::IsWindowVisible(window);
    if (visible) sys::SendWindowMessage(window, sys::kMessageSetRedraw, 0, 0);

    const bool altOnly = (EventModifiers & kModifierAlt) && !(EventModifiers & kModifierControl);
    const bool fromCurrentFile = !IsReadFromAutoSaveFile(slot) || (record->documentFlags & kDocumentFlagKeepsFile) ||
                                 altOnly;
    std::string path;
    std::int16_t result = 0;
    if (fromCurrentFile) {
        GetFileReferencePath(static_cast<std::int16_t>(record->documentFileRef), path);
        result = DocumentOpen(nullptr, static_cast<std::int16_t>(record->documentDirectory),
                              static_cast<std::int16_t>(record->documentFileRef), GetFileTypeFromName(path.c_str()));
    } else {
        // Back from the auto-save copy to the last manual save.
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const std::uint32_t seconds =
            preferences ? static_cast<std::uint32_t>((std::int64_t(preferences->autoSaveInterval) * 60) >> 16) : 0;
        record->autoSaveState[2] = CountAutoSaveIntervals(record->autoSaveState[0], GetTickCount60(), seconds);
        const std::int16_t autoSaveReference = static_cast<std::int16_t>(record->documentFileRef);
        DocumentFilesToRead autoSave;
        autoSave.read = autoSaveReference;
        autoSave.own = static_cast<std::int16_t>(record->secondFileRef);
        autoSave.readOnly = IsOpenedReadOnly(slot);
        autoSave.autoSavePath = AutoSaveFilePath(slot);
        // The document has no auto-save file while it reads its own: a
        // failed reading must not take the copy with it.
        ForgetAutoSaveFile(slot);
        record->documentFileRef = record->secondFileRef;
        record->secondFileRef = 0;
        record->secondFileOpen = 0;
        GetFileReferencePath(static_cast<std::int16_t>(record->documentFileRef), path);
        result = DocumentOpen(nullptr, static_cast<std::int16_t>(record->documentDirectory),
                              static_cast<std::int16_t>(record->documentFileRef), GetFileTypeFromName(path.c_str()));
        if (result == 0) {
            result = CloseFileReference(autoSaveReference);
            if (!autoSave.autoSavePath.empty())
                if (const std::int16_t error = DeleteFileByName(0, kRootDirectoryId, autoSave.autoSavePath.c_str()))
                    AlertErrorCode(error);
        } else {
            AlertErrorCode(result);
            // The copy stays on disk; a document still open keeps it as the
            // file it has.
            if (record->self) {
                autoSave.own = static_cast<std::int16_t>(record->documentFileRef);
                AttachDocumentFiles(slot, autoSave);
            } else {
                CloseFileReference(autoSaveReference);
            }
        }
    }
    if (fromCurrentFile && result != 0) AlertErrorCode(result);

    if (visible) sys::SendWindowMessage(window, sys::kMessageSetRedraw, 1, 0);
    if (window) sys::InvalidateWindowRect(window, nullptr, true);
    if (result == 0) {
        DocumentNumberRecord after{kCallbackAfterRevert, 0, slot, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackAfterRevert, &after);
        CheckDocumentPictures(slot, false);
    }
    if (const ApplicationPreferences* preferences = GetApplicationPreferences();
        preferences && (preferences->flags24 & kAppFlagsLayoutPaletteShown))
        InvalidateLayoutPalette();
    WindowListChanged = 1;
    QueueUpdateBroadcast(0x0E);
    if (moduleAnswered) DocumentOpenFlags = 0;
}
