#include "files/document_opening.h"

#include "files/open_dialog_version.h"
#include "ui/plain_dialogs.h"
#include "files/picture_check.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "callbacks/callback_registry.h"
#include "files/document/document_file.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "shell/auto_save.h"
#include "shell/document_window.h"
#include "ui/busy_cursor.h"
#include "ui/command_line_services.h"
#include "ui/document_windows.h"
#include "ui/file_type_lists.h"
#include "ui/filter_registry.h"
#include "ui/framework_errors.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"
#include "ui/window_geometry.h"

std::uint16_t DocumentOpenOptions = 0;
bool DocumentsReady = true;

namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kOpenFileTypeList = 610;
constexpr std::int16_t kStringListMain = 500;
constexpr std::int16_t kStringDocument = 281;
constexpr std::int16_t kStringListLabels = 600;
constexpr std::int32_t kMaxTemplateCounter = 9999;
constexpr std::uint16_t kBookMark = 0x4B42;
// Document preferences: the window state in bits 2-3 of the word at 264,
// the normal rectangle at 268 and the client rectangle at 276.
constexpr std::size_t kWindowStateOffset = 264;
constexpr std::size_t kWindowRectOffset = 268;
constexpr std::size_t kClientRectOffset = 276;

std::int32_t gTemplateCounter = 1;
OpenLibraryCounter gLibraryCounter = nullptr;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::uint16_t WindowState(const DocumentSettings& settings) {
    std::uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&settings) + kWindowStateOffset, 2);
    return static_cast<std::uint16_t>((word >> 2) & 3);
}

sys::Rect StoredRect(const DocumentSettings& settings, std::size_t offset) {
    std::int16_t values[4];
    std::memcpy(values, reinterpret_cast<const std::uint8_t*>(&settings) + offset, sizeof values);
    return {values[0], values[1], values[2], values[3]};
}

// The slot of an open window of the reply's file, -1 for none.
std::int16_t FindOpenWindow(const FileDialogReply& reply) {
    const std::string name = NameOf(reply.path);
    for (std::int16_t slot = 0; slot < kMaxOpenDocumentsAndLibraries; slot++) {
        if (!IsDocumentSlotInUse(slot)) continue;
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (record->documentFlags & kDocumentFlagNoFile) continue;
        if (static_cast<std::int16_t>(record->documentDirectory) != reply.folder) continue;
        const std::string title = GetDocumentWindowTitle(slot);
        if (strcasecmp(title.c_str(), name.c_str()) == 0) return slot;
        char autoSave[512];
        MakeAutoSaveFileName(title.c_str(), autoSave, sizeof autoSave);
        if (strcasecmp(autoSave, name.c_str()) == 0) return slot;
    }
    return -1;
}

std::int16_t CountOpenDocumentsAndLibraries() {
    std::int16_t count = gLibraryCounter ? gLibraryCounter() : 0;
    for (std::int16_t slot = 0; slot < kMaxOpenDocumentsAndLibraries; slot++)
        if (IsDocumentSlotInUse(slot)) count++;
    return count;
}

// Makes the untitled copy of a template: "Document" and the next counter
// value, in the temporary folder (the template's own when there is none).
std::int16_t CopyTemplate(const std::string& templatePath, std::string* copyPath, std::string* copyName) {
    std::error_code error;
    std::string folder = fs::temp_directory_path(error).string();
    if (error || !fs::is_directory(folder)) folder = FolderOf(templatePath);
    const std::string base = GetIndexedString(kStringListMain, kStringDocument);
    std::int16_t result = kErrorFileExists;
    while (result == kErrorFileExists && gTemplateCounter <= kMaxTemplateCounter) {
        *copyName = (base.empty() ? std::string("Document") : base) + std::to_string(gTemplateCounter++);
        *copyPath = folder + "/" + *copyName;
        result = CreateEmptyFile(0, kRootDirectoryId, copyPath->c_str(), 0, 0);
    }
    if (result == 0) result = DeleteFileByName(0, kRootDirectoryId, copyPath->c_str());
    if (result == 0) {
        result = CopyFileWithAttributes(templatePath.c_str(), copyPath->c_str(), 0, 0, true, 0, true);
        if (result != 0) DeleteFileByName(0, kRootDirectoryId, copyPath->c_str());
    }
    if (result != 0) AlertErrorCode(result);
    return result;
}

struct DocumentOpenedRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int16_t folder;
    std::int16_t value;
    std::int16_t modeThree;
    std::int16_t reserved;
};

}  // namespace

FileError ModuleFileSpecFromReply(const FileDialogReply& reply, ModuleFileSpecRecord* record) {
    ModuleFileSpecRecord chosen{};
    chosen.good = reply.good;
    chosen.fileType = reply.fileType;
    const std::string path(reply.path, strnlen(reply.path, sizeof reply.path));
    const std::string name = NameOf(path);
    MakeFileSpec(0, reply.folder, name.c_str(), &chosen.file);
    FileInfoRecord info{};
    const FileError error = GetFileInfo(0, reply.folder, name.c_str(), &info);
    if (error == kFileOk) chosen.information = info.flags;
    std::error_code failed;
    chosen.isFolder = std::filesystem::is_directory(path, failed) ? 1 : 0;
    std::memcpy(record, &chosen, sizeof chosen);
    return error;
}

FileError ReplyFromModuleFileSpec(const ModuleFileSpecRecord& record, FileDialogReply* reply) {
    std::memset(reply, 0, sizeof *reply);
    ModuleFileSpecRecord given;
    std::memcpy(&given, &record, sizeof given);
    const std::size_t length = strnlen(given.file.name, sizeof given.file.name);
    if (length == 0) return kFileOk;
    if (length == sizeof given.file.name) return kErrorBadName;
    std::string path;
    if (const FileError error = BuildFullPath(given.file.volume, given.file.directoryId, given.file.name, path))
        return error;
    if (path.size() >= sizeof reply->path) return kErrorBadName;
    std::int16_t volume = 0;
    reply->good = given.good;
    reply->fileType = given.fileType;
    reply->folder = RegisterPath(FolderOf(path), -1, &volume, false);
    std::memcpy(reply->path, path.c_str(), path.size() + 1);
    return kFileOk;
}

void SetOpenLibraryCounter(OpenLibraryCounter counter) { gLibraryCounter = counter; }

std::int16_t OpenDocumentWindow(const FileDialogReply& reply, std::int16_t mode) {
    if (reply.good == 0) return -1;
    if (const std::int16_t open = FindOpenWindow(reply); open >= 0) {
        FocusDocumentWindow(open);
        return 0;
    }
    // 25 slots hold documents and libraries: the 25th open one fills the
    // last, so a further one is refused.
    if (CountOpenDocumentsAndLibraries() >= kMaxOpenDocumentsAndLibraries) return kMessageTooManyOpen;
    if (reply.fileType == kKindLibrary) {
        if (const auto open = GetCommandLineServices().openLibraryFile) open(reply);
        return 0;
    }
    const int kind = FindFileKind(reply.fileType);
    if (kind >= kFixedFileKinds) {
        ModuleFileSpecRecord chosen{};
        ModuleFileSpecFromReply(reply, &chosen);
        struct {
            std::int32_t callback;
            std::int32_t result;
            ModuleFileSpecRecord* file;
        } request{kCallbackOpenModuleFile, 0, &chosen};
        // Only the module that registered the kind opens its files.
        CallModuleByCreator(GetFileKind(kind)->value, kCallbackOpenModuleFile, &request);
        return static_cast<std::int16_t>(request.result);
    }

    DocumentsReady = false;
    // The palette draws nothing while the document's spreads are being read.
    LayoutPalette.layoutReady = 0;
    const bool isTemplate = reply.fileType == kKindTemplate;
    std::string path = reply.path, copyName;
    if (isTemplate) {
        std::string copy;
        if (const std::int16_t error = CopyTemplate(reply.path, &copy, &copyName); error != 0) {
            DocumentsReady = true;
            return error;
        }
        path = copy;
    }
    std::int16_t folderReference = reply.folder;
    if (isTemplate) {
        std::int16_t volume = 0;
        folderReference = RegisterPath(FolderOf(path), -1, &volume, false);
    }
    // The file to read: the document's, or its auto-save copy after an
    // interruption (the user is told, or asked when the document is gone).
    DocumentFilesToRead files;
    std::int16_t result = OpenDocumentFilesWithRecovery(NameOf(path).c_str(), folderReference, &files);
    if (result == 0 && files.read == 0) {
        result = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionDefault, &files.read);
    }
    if (result == 0) {
        result = DocumentOpen(files.title.c_str(), folderReference, files.read, reply.fileType);
        if (result != 0) {
            files.read = 0;  // closed by the reader
            if (files.own != 0) CloseFileReference(files.own);
        }
    } else if (files.read != 0) {
        CloseFileReference(files.read);
    }
    std::int16_t openedSlot = -1;
    if (result != 0) {
        if (isTemplate) DeleteFileByName(0, kRootDirectoryId, path.c_str());
        // 1: the user cancelled at the auto-save question; nothing to report.
        if (!(DocumentOpenOptions & kOpenOptionNoAlert) && result != kResultUserCancelled) AlertErrorCode(result);
    } else {
        const std::int16_t slot = CurrentDocumentSlot;
        openedSlot = slot;
        DocumentRecord* record = CurrentDocument;
        ResetAutoSaveState(slot);
        AttachDocumentFiles(slot, files);
        if (isTemplate && record) {
            // An untitled document whose file is the program's own copy:
            // only that copy may ever be deleted by the program.
            record->documentFlags |= kDocumentFlagNoFile;
            NoteTemplateCopy(slot, path);
            NoteTemporaryDocumentCopy(slot, path);
            const ApplicationPreferences* preferences = GetApplicationPreferences();
            const bool keepTemporary = preferences && (preferences->flags216 & 0x40);
            if (!keepTemporary) {
                std::int16_t volume = 0;
                record->documentDirectory =
                    static_cast<std::uint16_t>(RegisterPath(FolderOf(reply.path), -1, &volume, false));
            }
            AttachDocumentWindow(slot, copyName.c_str());
            if (const sys::WindowHandle window = GetDocumentWindowHandle(slot)) sys::SetWindowText(window, copyName);
        }
        if (!(DocumentOpenOptions & kOpenOptionHidden) && record) {
            const DocumentPreferences* defaults = GetDefaultDocumentPreferences();
            if (defaults && WindowState(*defaults) == 1 && WindowState(record->settings) >= 1)
                RestoreDocumentPlacement(GetDocumentWindowHandle(slot), slot);
            ShowDocumentWindow(slot);
        }
        DocumentOpenedRecord opened{kCallbackDocumentOpened, 0, folderReference, 0,
                                    static_cast<std::int16_t>(mode == 3 ? 1 : 0), 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackDocumentOpened, &opened);
    }
    DocumentsReady = true;
    InvalidateLayoutPalette();
    // The pictures, as the document's auto picture import setting asks.
    if (result == 0 && mode != 0) CheckDocumentPictures(openedSlot, mode == 3);
    return result;
}

void RestoreDocumentPlacement(sys::WindowHandle window, std::int16_t slot) {
    const DocumentRecord* record = GetDocumentRecord(slot);
    if (!window || !record) return;
    const std::uint16_t state = WindowState(record->settings);
    const sys::Rect saved = StoredRect(record->settings, kWindowRectOffset);
    if (state == 0 || saved == sys::Rect{}) return;
    const sys::WindowHandle client = GetMdiClientWindow();
    if (!client) return;
    const sys::Rect area = sys::GetClientRect(client);
    const sys::Rect savedClient = StoredRect(record->settings, kClientRectOffset);
    const bool fits = area == savedClient && area.Contains({saved.left, saved.top}) &&
                      area.Contains({saved.right - 1, saved.bottom - 1});
    if (!fits) {
        // The caption strip must stay reachable by the framework's rule for
        // document windows (the scroll bars' room left out); a rectangle the
        // rule would have to move is not restored.
        ShortRect rect{std::int16_t(saved.left), std::int16_t(saved.top), std::int16_t(saved.right),
                       std::int16_t(saved.bottom)};
        const ShortRect strip{rect.left, rect.top, rect.right,
                              std::int16_t(saved.top + std::max(1, sys::GetSystemMetric(sys::kMetricCaptionHeight)))};
        if (FitRectToClientArea(&rect, 0, &strip, 1)) return;
    }
    sys::WindowPlacementInfo placement;
    if (!sys::GetWindowPlacementInfo(window, &placement)) return;
    if (state == 2) placement.showCommand = sys::kShowMaximized;
    if (state == 3) placement.showCommand = sys::kShowMinimized;
    placement.normalRect = saved;
    sys::SetWindowPlacementInfo(window, placement);
}

namespace {

// Copies an entry with its suffixes unless the list has its type already.
void TakeEntry(FileTypeList* into, const FileTypeList& from, const FileTypeFilterEntry& e) {
    const FourCharCode type = e.mainType;
    if (FindFileTypeInList(into, type)) return;
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    into->Add(name, type, e.moduleIndex, e.creator, e.flags);
    if (const auto* suffixes = from.FindSuffixes(type))
        for (const std::string& s : *suffixes) AddFileTypeSuffix(into, type, s.c_str());
}

// A module's file type is known on disk by its characters in lower case
// (up to the first blank or NUL), as the program's own types are.
std::string SuffixOfType(FourCharCode type) {
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((type >> (8 * i)) & 0xFF);
        if (c == '\0' || c == ' ') break;
        suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return suffix;
}

}  // namespace

std::unique_ptr<FileTypeList> BuildOpenDialogTypes() {
    auto list = std::make_unique<FileTypeList>();
    if (const FileTypeList* own = GetFileTypeList(kOpenFileTypeList))
        for (std::int32_t i = 0; i < own->Count(); ++i) TakeEntry(list.get(), *own, *own->At(i));
    for (int kind = kFixedFileKinds; kind < CountFileKinds(); ++kind) {
        const FileKind* k = GetFileKind(kind);
        if (k == nullptr || k->type == 0 || FindFileTypeInList(list.get(), k->type)) continue;
        list->Add(k->name.c_str(), k->type, -1, k->value, 0);
        // Registered in the file layer too, so that a chosen file of the
        // suffix has the module's type and takes the module's road.
        RegisterFileTypeExtension(list.get(), k->type, SuffixOfType(k->type).c_str());
    }
    const FileTypeList& offered = OpenableFileTypeList();
    for (std::int32_t i = 0; i < offered.Count(); ++i) TakeEntry(list.get(), offered, *offered.At(i));
    return list;
}

void RunOpenCommand() {
    FileDialogReply& reply = LastFileDialogReply();
    const std::unique_ptr<FileTypeList> types = BuildOpenDialogTypes();
    const std::string label = GetIndexedString(kStringListLabels, 2);
    // The version line under the file list (template 170, item 22).
    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kOpenDialogTemplate, &page);
    const bool chosen = RunOpenFileDialog(GetFrameWindow(), 0, nullptr, types.get(),
                                          havePage ? &OpenFileDialogHook : nullptr, havePage ? &page : nullptr, &reply,
                                          label.c_str(), nullptr);
    if (!chosen || reply.good == 0) return;
    RefreshCursorUnderMouse();
    std::int16_t reference = 0;
    HeaderSummary summary{};
    bool isBook = false;
    if (OpenFileReference(0, kRootDirectoryId, reply.path, kPermissionRead, &reference) == kFileOk) {
        isBook = CheckDocumentHeader(reply.path, reference, &summary, nullptr) == 0 && summary.bookMark == kBookMark;
        CloseFileReference(reference);
    }
    if (isBook) {
        if (const auto open = GetCommandLineServices().openBookFile) open(reply);
        return;
    }
    const std::int16_t result = OpenDocumentWindow(reply, 2);
    if (result == kMessageTooManyOpen) AlertErrorCode(result);
}
