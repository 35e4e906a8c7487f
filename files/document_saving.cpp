#include "files/document_saving.h"

#include "files/append/append_request.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "files/atomic_replace.h"
#include "files/document/document_file.h"
#include "files/document_opening.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"
#include "shell/auto_save.h"
#include "shell/document_window.h"
#include "shell/revert_to_saved.h"
#include "system/window/window.h"
#include "plugins/include/vennar_plugin.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"
#include "ui/document_windows.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int16_t kSaveFileTypeList = 635;

DocumentFileWriter gWriter = &WriteDocumentFile;

std::string ReferencePath(std::uint16_t reference) {
    std::string path;
    if (reference == 0 || GetFileReferencePath(static_cast<std::int16_t>(reference), path) != kFileOk) return {};
    return path;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

struct SaveContext {
    std::int16_t slot;
    std::string path;
    std::int16_t keep;
    bool backup;
};

std::int16_t WriteStep(std::int16_t reference, void* context) {
    return gWriter(static_cast<SaveContext*>(context)->slot, reference);
}

// The old file is backed up only once its successor is whole, so that no
// failure leaves the document without its file.
// Old backups are pruned only after the replacement, so that a save that
// fails at its end has cost no earlier version.
std::int16_t BackupStep(void* context) {
    const auto* save = static_cast<SaveContext*>(context);
    return save->backup ? BackupDocumentFile(save->path, save->keep, false) : 0;
}

void OpenCommand(std::uint16_t, CommandOutcome*) { RunOpenCommand(); }
void AppendCommand(std::uint16_t, CommandOutcome*) { RunAppendCommand(nullptr); }
void RevertCommand(std::uint16_t, CommandOutcome*) { RevertToSaved(0); }

std::int16_t CheckFileForCommandLine(const FileDialogReply& reply) {
    return IsProgramDocument(reply) ? 0 : kErrorBadFileFormat;
}

// Where the window stands goes into the document, so that opening it again
// puts the window back there: the state in bits 2-3 of the word at 264, the
// normal rectangle at 268 and the client area's rectangle at 276.
void StoreWindowPlacement(std::int16_t slot) {
    DocumentRecord* record = GetDocumentRecord(slot);
    const sys::WindowHandle window = GetDocumentWindowHandle(slot);
    const sys::WindowHandle client = GetMdiClientWindow();
    sys::WindowPlacementInfo placement;
    if (!record || !window || !client || !sys::GetWindowPlacementInfo(window, &placement)) return;
    const std::uint16_t state = sys::IsIconic(window) ? 3 : sys::IsZoomed(window) ? 2 : 1;
    auto* settings = reinterpret_cast<std::uint8_t*>(&record->settings);
    std::uint16_t word = 0;
    std::memcpy(&word, settings + 264, 2);
    word = static_cast<std::uint16_t>((word & ~0x000C) | (state << 2));
    std::memcpy(settings + 264, &word, 2);
    const sys::Rect area = sys::GetClientRect(client);
    const std::int16_t rects[8] = {
        static_cast<std::int16_t>(placement.normalRect.left), static_cast<std::int16_t>(placement.normalRect.top),
        static_cast<std::int16_t>(placement.normalRect.right), static_cast<std::int16_t>(placement.normalRect.bottom),
        static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top),
        static_cast<std::int16_t>(area.right), static_cast<std::int16_t>(area.bottom)};
    std::memcpy(settings + 268, rects, sizeof rects);
}

}  // namespace

void SetDocumentFileWriter(DocumentFileWriter writer) { gWriter = writer ? writer : &WriteDocumentFile; }

std::int16_t WriteDocumentToPath(std::int16_t slot, const std::string& path, bool adopt, bool withBackup) {
    SaveContext context{slot, path, 0, withBackup};
    if (withBackup) {
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        context.keep = preferences ? static_cast<std::int16_t>(preferences->flags216 >> 8) : 1;
    }
    std::int16_t adopted = 0;
    std::int16_t error = ReplaceFile(path, &WriteStep, &context, &BackupStep, adopt ? &adopted : nullptr);
    if (error == 0 && withBackup) PruneDocumentBackups(path, context.keep);
    if (error != 0 || !adopt) return error;
    if (adopted == 0) return kErrorIO;
    // The document reads its pages and stored data from the new file; its
    // old file is closed.
    error = AdoptWrittenDocumentFile(slot, adopted);
    if (error != 0) CloseFileReference(adopted);
    return error;
}

namespace {

void AnnounceSave(std::int32_t callback, std::int16_t value) {
    DocumentSaveCallbackRecord record{callback, 0, value, 0};
    DispatchModuleCallback(kTargetEveryone, callback, &record);
}

// The write of a save between its two callbacks.
std::int16_t WriteAnnounced(std::int16_t slot, const std::string& path, bool withBackup) {
    std::int16_t volume = 0;
    const auto folder = static_cast<std::int16_t>(RegisterPath(FolderOf(path), -1, &volume, false));
    AnnounceSave(kCallbackBeforeDocumentSave, folder);
    const std::int16_t error = WriteDocumentToPath(slot, path, true, withBackup);
    return error;
}

}  // namespace

std::int16_t SaveDocument() {
    DocumentRecord* record = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!record || slot < 0 || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    if (record->documentFlags & kDocumentFlagNoFile) return SaveDocumentAs();
    if (IsOpenedReadOnly(slot)) return kErrorWritePermission;
    // Recovered from its auto-save file, the document is saved into its own.
    const std::uint16_t own = record->secondFileOpen ? record->secondFileRef : record->documentFileRef;
    const std::string path = ReferencePath(own);
    if (path.empty()) return SaveDocumentAs();
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    const bool backup = preferences && (preferences->flags216 & kPreferenceAutoBackup);
    StoreWindowPlacement(slot);
    const std::int16_t error = WriteAnnounced(slot, path, backup);
    if (error != 0) {
        AnnounceSave(kCallbackAfterDocumentSave, error);
        return error;
    }
    NoteDocumentSavedToOwnFile(slot);
    record->changeFlags = 0;
    AnnounceSave(kCallbackAfterDocumentSave, 0);
    return 0;
}

std::int16_t SaveDocumentToPath(const std::string& path) {
    DocumentRecord* record = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!record || slot < 0 || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    const std::uint16_t own = record->secondFileOpen ? record->secondFileRef : record->documentFileRef;
    if (own != 0 && ReferencePath(own) == path) return SaveDocument();
    StoreWindowPlacement(slot);
    const std::int16_t error = WriteAnnounced(slot, path, false);
    if (error != 0) {
        AnnounceSave(kCallbackAfterDocumentSave, error);
        return error;
    }
    NoteDocumentSavedToOwnFile(slot);
    std::int16_t volume = 0;
    record->documentDirectory = static_cast<std::uint16_t>(RegisterPath(FolderOf(path), -1, &volume, false));
    record->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
    ForgetTemplateCopy(slot);
    ForgetTemporaryDocumentCopy(slot);
    const std::string name = NameOf(path);
    AttachDocumentWindow(slot, name.c_str());
    if (const sys::WindowHandle window = GetDocumentWindowHandle(slot)) sys::SetWindowText(window, name);
    record->changeFlags = 0;
    AnnounceSave(kCallbackAfterDocumentSave, 0);
    return 0;
}

std::int16_t SaveDocumentAs() {
    if (!CurrentDocument) return kErrorBadParameter;
    FileDialogReply reply{};
    const std::string title = GetDocumentWindowTitle(CurrentDocumentSlot);
    if (!RunSaveFileDialog(GetFrameWindow(), 0, nullptr, GetFileTypeList(kSaveFileTypeList), nullptr, nullptr, &reply,
                           nullptr, title.c_str()))
        return kResultCancelled;
    return SaveDocumentToPath(reply.path);
}

// Entries already installed (by a test harness) are kept.
void InstallDocumentFileOperations() {
    DocumentWriter writer = GetDocumentWriter();
    if (!writer.saveDocument) writer.saveDocument = &SaveDocument;
    if (!writer.saveDocumentAs) writer.saveDocumentAs = &SaveDocumentAs;
    SetDocumentWriter(writer);
    CommandLineServices services = GetCommandLineServices();
    if (!services.checkDocumentFile) services.checkDocumentFile = &CheckFileForCommandLine;
    if (!services.openDocumentWindow) services.openDocumentWindow = &OpenDocumentWindow;
    SetCommandLineServices(services);
    RegisterCommandHandler(kCommandOpen, kCommandOpen, &OpenCommand, true, true);
    RegisterCommandHandler(kCommandAppend, kCommandAppend, &AppendCommand, true, true);
    RegisterCommandHandler(kCommandRevertToSaved, kCommandRevertToSaved, &RevertCommand, true, false);
}
