#include "shell/command_dispatch.h"

#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/click_selection.h"
#include "editing/current_tool.h"
#include "editing/edit_commands.h"
#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "shell/clipboard_window.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/item_merge.h"
#include "shell/item_shape.h"
#include "shell/item_split.h"
#include "shell/keyboard_commands.h"
#include "shell/menu_adjustment.h"
#include "shell/new_document_dialog.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/control_messages.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "typography/suggested_hyphenation.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/framework_errors.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"

bool AcceleratorCommand = false;

namespace {

// The shell's own commands; registrations of the same ids win over them.
struct CommandEntry {
    std::uint16_t first, last;
    RegisteredCommand command;
};

// Reported when no document writer is installed: the save did not happen.
constexpr std::int16_t kMessageCannotComplete = 136;

void CloseActiveDocument(std::uint16_t, CommandOutcome*) {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return;
    const auto active = static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiGetActive));
    if (active != 0) sys::SendWindowMessage(active, sys::kMessageClose);
}

void Save(std::uint16_t, CommandOutcome*) { SaveCurrentDocument(); }

void SaveAs(std::uint16_t, CommandOutcome*) {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return;
    const DocumentWriter& writer = GetDocumentWriter();
    const std::int16_t result = writer.saveDocumentAs ? writer.saveDocumentAs() : kMessageCannotComplete;
    if (result != 0) AlertErrorCode(result);
}

void Exit(std::uint16_t, CommandOutcome*) {
    if (sys::WindowHandle frame = GetFrameWindow()) sys::SendWindowMessage(frame, sys::kMessageClose);
}

void NewDocument(std::uint16_t, CommandOutcome*) { RunNewDocumentDialog(); }

void DocumentSetup(std::uint16_t, CommandOutcome*) {
    if (CurrentDocument) RunDocumentSetupDialog();
}

void MasterGuides(std::uint16_t, CommandOutcome*) {
    if (CurrentDocument) RunMasterGuidesDialog();
}

void ShowClipboard(std::uint16_t, CommandOutcome*) { ShowClipboardWindow(); }

// Find/Change opens, or comes forward when it is open already.
void FindChange(std::uint16_t, CommandOutcome*) {
    ShowFindChange(GetShortcutWindowId(kShortcutFindChangeDialog) == 0 ? 1 : 0);
}

void SuggestedHyphenation(std::uint16_t, CommandOutcome*) { RunSuggestedHyphenation(); }

void LockCurrentItem(std::uint16_t, CommandOutcome*) {
    if (CurrentItem) ToggleItemLock(CurrentItem, (CurrentItem->flags & kItemFlagLocked) ? 0 : 1);
}

// The window of the current document (not the clipboard's), 0 when none.
sys::WindowHandle CurrentDocumentWindow() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return 0;
    return GetDocumentWindowHandle(CurrentDocumentSlot);
}

// Not while a modal dialog holds the frame disabled.
void RepaintDocument(std::uint16_t, CommandOutcome*) {
    const sys::WindowHandle window = CurrentDocumentWindow();
    const sys::WindowHandle frame = GetFrameWindow();
    if (window == 0 || (frame != 0 && !sys::IsWindowEnabled(frame))) return;
    sys::InvalidateWindowRect(window, nullptr, false);
    sys::UpdateWindow(window);
}

void ZoomDocumentWindow(std::uint16_t, CommandOutcome*) {
    const sys::WindowHandle window = CurrentDocumentWindow();
    const sys::WindowHandle client = GetMdiClientWindow();
    if (window == 0 || client == 0) return;
    sys::SendWindowMessage(client, sys::IsZoomed(window) ? sys::kMessageMdiRestore : sys::kMessageMdiMaximize, window, 0);
}

void FocusViewField(std::uint16_t, CommandOutcome*) {
    const sys::WindowHandle window = CurrentDocumentWindow();
    if (window == 0 || sys::IsIconic(window)) return;
    const sys::WindowHandle field = sys::GetDialogItemWindow(sys::GetDialogItemWindow(window, 5), 4);
    if (field == 0) return;
    sys::SetFocusWindow(field);
    sys::SendWindowMessage(field, sys::kEditSetSel, 0, 0x7FFF);
}

// Select All: with the Item tool every shown item of the page's spread;
// with the Content tool in a text box its whole story, redrawn.
void SelectAll(std::uint16_t, CommandOutcome* outcome) {
    if (!CurrentDocumentWindow()) return;
    PrepareUndo(kUndoNothing);
    if (CurrentTool == kToolItem) {
        SelectAllOrMarquee(true);
        outcome->adjustMenus = true;
        return;
    }
    TextBoxRecord* box = CurrentTool == kToolContent ? AsTextBox(CurrentItem) : nullptr;
    StoryRecord* story = box ? DerefStory(GetBoxStory(box)) : nullptr;
    if (!story || (story->selectionStart == 0 && story->selectionEnd == story->length)) return;
    const bool shown = story->selectionDisplayCount != 0 && UseCurrentDocumentPort();
    if (shown) HideTextSelection(box);
    SetStorySelection(GetBoxStory(box), 0, story->length);
    if (shown) ShowTextSelection(box);
}

// Item > Shape, Merge and Split. The Bezier box chosen with Alt held is
// made from the line's own path.
void ShapeItem(std::uint16_t command, CommandOutcome*) {
    const bool fromPath = command == kCommandShapeBezierBox && (EventModifiers & kModifierAlt);
    DoShapeCommand(fromPath ? kCommandShapeBezierBoxFromPath : static_cast<std::int16_t>(command));
}
void MergeItems(std::uint16_t command, CommandOutcome*) { DoMergeCommand(static_cast<std::int16_t>(command)); }
void SplitItem(std::uint16_t command, CommandOutcome*) { DoSplitCommand(static_cast<std::int16_t>(command)); }

const std::vector<CommandEntry>& Table() {
    static const std::vector<CommandEntry> table = {
        {kCommandNewDocument, kCommandNewDocument, {NewDocument, true, true}},
        {kCommandClose, kCommandClose, {CloseActiveDocument, true, true}},
        {kCommandSave, kCommandSave, {Save, false, true}},
        {kCommandSaveAs, kCommandSaveAs, {SaveAs, false, true}},
        {kCommandExit, kCommandExit, {Exit, false, false}},
        {kCommandDocumentSetup, kCommandDocumentSetup, {DocumentSetup, false, true}},
        {kCommandMasterGuides, kCommandMasterGuides, {MasterGuides, false, true}},
        {kCommandShowClipboard, kCommandShowClipboard, {ShowClipboard, true, false}},
        {kCommandFindChange, kCommandFindChange, {FindChange, false, true}},
        {kCommandSelectAll, kCommandSelectAll, {SelectAll, false, true}},
        {kCommandSuggestedHyphenation, kCommandSuggestedHyphenation, {SuggestedHyphenation, false, false}},
        {kCommandLock, kCommandLock, {LockCurrentItem, true, true}},
        {kCommandRepaintDocument, kCommandRepaintDocument, {RepaintDocument, false, true}},
        {kCommandZoomDocumentWindow, kCommandZoomDocumentWindow, {ZoomDocumentWindow, false, true}},
        {kCommandFocusViewField, kCommandFocusViewField, {FocusViewField, false, true}},
        {kCommandShapeFirst, kCommandShapeLast, {ShapeItem, true, true}},
        {kCommandMergeIntersection, kCommandMergeJoinEndpoints, {MergeItems, true, true}},
        {kCommandSplitOutsidePaths, kCommandSplitAllPaths, {SplitItem, true, true}},
    };
    return table;
}

const RegisteredCommand* FindEntry(std::uint16_t command) {
    if (const RegisteredCommand* registered = FindRegisteredCommand(command)) return registered;
    const std::vector<CommandEntry>& table = Table();
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry)
        if (command >= entry->first && command <= entry->last) return &entry->command;
    return nullptr;
}

}  // namespace

bool HasCommandHandler(std::uint16_t command) { return FindEntry(command) != nullptr; }



std::int16_t SaveCurrentDocument() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot)
        return kMessageCannotComplete;
    const DocumentWriter& writer = GetDocumentWriter();
    const std::int16_t result = writer.saveDocument ? writer.saveDocument() : kMessageCannotComplete;
    if (result != 0) AlertErrorCode(result);
    return result;
}

void DispatchMenuCommand(std::uint16_t command) {
    const sys::WindowHandle frame = GetFrameWindow();
    const std::int32_t flags = GetMenuEntryFlags(GetMainMenuBar(), command, false);
    if (flags != -1 && !IsMenuEntryAvailable(flags)) return;
    if (flags == -1 && frame != 0 && sys::IsIconic(frame)) return;

    const QueueEventRecord& event = GetCurrentEvent();
    AcceleratorCommand = event.message == sys::kMessageCommand && ((event.wParam >> 16) & 0xFFFF) == 1;

    CommandRequestRecord request{kCallbackCommand, 0, command, 0, 0, {}};
    DispatchModuleCallback(kTargetEveryone, kCallbackCommand, &request);
    if (request.handled != 0) return;
    command = request.command;

    // The palette shortcuts come before the table; only the broadcast follows them.
    if (const std::int32_t shortcut = HandlePaletteShortcut(command); shortcut != kShortcutNotHandled) {
        if (shortcut & kShortcutUpdate) QueueUpdateBroadcast(1);
        return;
    }

    // Next and previous font are the font command of the neighbouring font.
    if (command == kCommandNextFont || command == kCommandPreviousFont) {
        command = FontCommandForStep(command);
        if (command == 0) return;
    }

    // While a palette's own field holds the focus, Cut, Copy, Paste and
    // Delete are the palette's, as they would be a library's: the document
    // behind it is left alone.
    if (const sys::WindowHandle palette = FocusedPaletteWindow();
        palette != 0 && (command == kCommandCut || command == kCommandCopy || command == kCommandPaste ||
                         command == kCommandDelete)) {
        // Copy ends the tool state first, whoever takes it.
        if (command == kCommandCopy) PrepareUndo(kUndoNothing);
        sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(command, 1), 0);
        AdjustMenus(0);
        QueueUpdateBroadcast(1);
        return;
    }

    CommandOutcome outcome;
    if (const RegisteredCommand* entry = FindEntry(command)) {
        outcome.adjustMenus = entry->adjust;
        outcome.updateBroadcast = entry->update;
        entry->handler(command, &outcome);
    } else {
        // Window-menu entries activate their documents; others do nothing.
        if (frame != 0)
            sys::DefaultFrameProcedure(frame, GetMdiClientWindow(), sys::kMessageCommand, command, 0);
        outcome.updateBroadcast = false;
    }
    if (outcome.adjustMenus) AdjustMenus(0);
    if (outcome.updateBroadcast) QueueUpdateBroadcast(1);
}

void InstallMenuAdjustment() { SetBaseMenuAdjustment(&RunMenuAdjustment); }
