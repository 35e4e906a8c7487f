#include "files/document_saving.h"

#include <cstring>

#include "files/atomic_replace.h"
#include "files/document_entry_points.h"
#include "files/document_opening.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "shell/auto_save.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/document_window.h"
#include "shell/file_type_lists.h"
#include "shell/frame_window.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "shell/revert_to_saved.h"
#include "system/window/window.h"
#include "ui/file_dialogs.h"

namespace {

constexpr std::int16_t kSaveFileTypeList = 635;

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

void OpenCommand(std::uint16_t, CommandOutcome*) { RunOpenCommand(); }
void RevertCommand(std::uint16_t, CommandOutcome*) { RevertToSaved(0); }

std::int16_t CheckFileForCommandLine(const FileDialogReply& reply) {
    const auto& entryPoints = GetDocumentFileEntryPoints();
    return entryPoints.isProgramDocument && entryPoints.isProgramDocument(reply) ? 0 : kMessageBadFileFormat;
}

}  // namespace

std::int16_t WriteDocumentFile(const std::string& path, std::int16_t targetReference,
                               const std::function<std::int16_t()>& beforeCommit) {
    const auto& entryPoints = GetDocumentFileEntryPoints();
    if (!entryPoints.writeDocument) return kErrorIO;
    FileReplacement replacement;
    std::int16_t error = BeginFileReplacement(path, &replacement);
    if (error != 0) return error;
    error = entryPoints.writeDocument(replacement.reference);
    if (error == 0 && beforeCommit) error = beforeCommit();
    if (error == 0) error = CommitFileReplacement(&replacement, targetReference);
    if (error != 0) {
        AbandonFileReplacement(&replacement);
        return error;
    }
    if (targetReference != 0 && entryPoints.documentFileReplaced) entryPoints.documentFileReplaced(targetReference);
    return 0;
}

std::int16_t SaveDocument() {
    DocumentRecord* record = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!record || slot < 0 || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    if (record->documentFlags & kDocumentFlagNoFile) return SaveDocumentAs();
    if (IsOpenedReadOnly(slot)) return kErrorWritePermission;
    const std::uint16_t own = record->secondFileOpen ? record->secondFileRef : record->documentFileRef;
    const std::string path = ReferencePath(own);
    if (path.empty()) return SaveDocumentAs();
    std::function<std::int16_t()> backup;
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (preferences && (preferences->flags216 & kPreferenceAutoBackup)) {
        const auto keep = static_cast<std::int16_t>(preferences->flags216 >> 8);
        // The old file is backed up only once its successor is whole, so
        // that no failure leaves the document without its file.
        backup = [path, keep] { return BackupDocumentFile(path, keep); };
    }
    const std::int16_t error = WriteDocumentFile(path, static_cast<std::int16_t>(own), backup);
    if (error != 0) return error;
    DiscardAutoSaveFile(slot);
    record->changeFlags = 0;
    return 0;
}

std::int16_t SaveDocumentToPath(const std::string& path) {
    DocumentRecord* record = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!record || slot < 0 || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    const std::uint16_t own = record->secondFileOpen ? record->secondFileRef : record->documentFileRef;
    if (own != 0 && ReferencePath(own) == path) return SaveDocument();
    std::int16_t error = WriteDocumentFile(path, 0);
    if (error != 0) return error;
    std::int16_t reference = 0;
    error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &reference);
    if (error != 0) return error;
    // The document now lives in the new file: its old files are let go.
    DiscardAutoSaveFile(slot);
    if (record->documentFileRef != 0) CloseFileReference(static_cast<std::int16_t>(record->documentFileRef));
    record->documentFileRef = static_cast<std::uint16_t>(reference);
    const auto& entryPoints = GetDocumentFileEntryPoints();
    if (entryPoints.documentFileReplaced) entryPoints.documentFileReplaced(reference);
    std::int16_t volume = 0;
    record->documentDirectory =
        static_cast<std::uint16_t>(RegisterPath(FolderOf(path), -1, &volume, false));
    record->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
    const std::string name = NameOf(path);
    AttachDocumentWindow(slot, name.c_str());
    if (const sys::WindowHandle window = GetDocumentWindowHandle(slot)) sys::SetWindowText(window, name);
    record->changeFlags = 0;
    return 0;
}

std::int16_t SaveDocumentAs() {
    if (!CurrentDocument) return kErrorBadParameter;
    FileDialogReply reply{};
    const std::string title = GetDocumentWindowTitle(CurrentDocumentSlot);
    if (!RunSaveFileDialog(GetFrameWindow(), 0, nullptr, GetFileTypeList(kSaveFileTypeList), nullptr, nullptr, &reply,
                           nullptr, title.c_str()))
        return kResultCancelledSave;
    return SaveDocumentToPath(reply.path);
}

void InstallDocumentFileOperations() {
    DocumentWriter writer;
    writer.saveDocument = &SaveDocument;
    writer.saveDocumentAs = &SaveDocumentAs;
    SetDocumentWriter(writer);
    CommandLineServices services = GetCommandLineServices();
    services.checkDocumentFile = &CheckFileForCommandLine;
    services.openDocumentWindow = &OpenDocumentWindow;
    SetCommandLineServices(services);
    RegisterCommandHandler(kCommandOpen, kCommandOpen, &OpenCommand, true, true);
    RegisterCommandHandler(kCommandRevertToSaved, kCommandRevertToSaved, &RevertCommand, true, true);
}
