#include "shell/auto_save.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include "editing/box_tracking.h"
#include "files/atomic_replace.h"
#include "files/document/document_file.h"
#include "files/document_saving.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "shell/document_window.h"
#include "system/controls/dialog.h"
#include "ui/busy_cursor.h"
#include "ui/file_dialogs.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"
#include "ui/window_geometry.h"

std::uint32_t LastDocumentKeystrokeTicks = 0;

namespace {

namespace fs = std::filesystem;

struct SlotState {
    bool hasAutoSaveFile = false;
    bool readFromAutoSave = false;
    bool readOnly = false;
    bool beingOpened = false;
    std::string templateCopy;
    std::string autoSavePath;
};
std::array<SlotState, kDocumentSlotCount> gSlots;
bool gAutoSaving = false;

constexpr std::uint32_t kEditingLockBit = 0x80;  // of the option word at offset 6 of the document settings
constexpr std::uint32_t kKeepFileBit = 0x40;     // of the word at offset 4
constexpr std::size_t kLastBackupNumberOffset = 246;
constexpr std::int32_t kMaxNameLength = 255;
constexpr FourCharCode kBackupFolderType = MakeFourCharCode("BACK");
constexpr std::int16_t kBackupFolderId = 1000;
constexpr std::size_t kBackupFolderPathOffset = 8;
constexpr char kDocumentSuffix[] = "ZVD";

SlotState* StateOf(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? &gSlots[static_cast<std::size_t>(slot)] : nullptr;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReferencePath(std::uint16_t reference) {
    std::string path;
    if (reference == 0 || GetFileReferencePath(static_cast<std::int16_t>(reference), path) != kFileOk) return {};
    return path;
}

std::string AutoSaveNameOf(const std::string& name) {
    char buffer[512];
    MakeAutoSaveFileName(name.c_str(), buffer, sizeof buffer);
    return buffer;
}

ApplicationPreferences* Preferences() { return GetApplicationPreferences(); }
std::uint8_t PreferenceByte216() {
    const ApplicationPreferences* preferences = Preferences();
    return preferences ? static_cast<std::uint8_t>(preferences->flags216 & 0xFF) : 0;
}

std::uint32_t IntervalSeconds() {
    const ApplicationPreferences* preferences = Preferences();
    if (!preferences) return 0;
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(preferences->autoSaveInterval) * 60) >> 16);
}

bool IsDocumentChanged(const DocumentRecord* record) { return (record->changeFlags & kChangedPrompt) != 0; }

bool MayAutoSave(std::int16_t slot, const DocumentRecord* record) {
    const SlotState* state = StateOf(slot);
    if (!IsDocumentChanged(record) || state->beingOpened || state->readOnly) return false;
    if (record->documentFlags & kDocumentFlagNoFile) return false;
    if (record->settings.optionFlags & kEditingLockBit) return false;
    const ItemRecord* current = ItemAt(record->currentItem);
    if (record->masterView && current && current->kind == kItemGroup &&
        (static_cast<const GroupRecord*>(current)->groupFlags & kGroupTemporary))
        return false;
    if (current && (current->itemFlags & kItemBusy)) return false;
    return true;
}

std::uint16_t LastBackupNumber(const DocumentRecord* record) {
    std::uint16_t number = 0;
    std::memcpy(&number, reinterpret_cast<const std::uint8_t*>(&record->settings) + kLastBackupNumberOffset, 2);
    return number;
}

void SetLastBackupNumber(DocumentRecord* record, std::uint16_t number) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&record->settings) + kLastBackupNumberOffset, &number, 2);
}

std::string BackupFolderFor(const std::string& documentPath) {
    if (Handle folder = LoadResourceByType(kBackupFolderType, kBackupFolderId); folder != kNoHandle) {
        const std::int32_t size = GetHandleSize(folder);
        if (size > static_cast<std::int32_t>(kBackupFolderPathOffset)) {
            const char* text = static_cast<const char*>(DerefHandle(folder)) + kBackupFolderPathOffset;
            const std::string path(text, strnlen(text, static_cast<std::size_t>(size) - kBackupFolderPathOffset));
            if (!path.empty()) return path;
        }
    }
    return FolderOf(documentPath);
}

std::string BaseNameOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void PruneBackups(const std::string& folder, const std::string& documentPath, std::int16_t keep) {
    struct Entry {
        fs::file_time_type written;
        std::int32_t number;
        std::string path;
        // Copies made within one second of each other carry equal dates:
        // the higher number is the newer one.
        bool OlderThan(const Entry& other) const {
            return written != other.written ? written < other.written : number < other.number;
        }
    };
    std::vector<Entry> table;
    std::string base = BaseNameOf(NameOf(documentPath));
    if (base.size() > static_cast<std::size_t>(kMaxNameLength - 8)) base.resize(kMaxNameLength - 8);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (strncasecmp(name.c_str(), base.c_str(), base.size()) != 0) continue;
        std::int32_t number = 0;
        if (!IsBackupOfDocument(documentPath, name, &number)) continue;
        // A file that only looks like a backup (the user's own report12) is
        // never taken: only the copies this program made carry the mark.
        if (!HasFileMark(0, kRootDirectoryId, entry.path().c_str(), kBackupMark)) continue;
        const Entry candidate{entry.last_write_time(error), number, entry.path().string()};
        auto at = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.OlderThan(candidate); });
        table.insert(at, candidate);
        if (static_cast<std::int32_t>(table.size()) > keep) {
            DeleteFileByName(0, kRootDirectoryId, table[static_cast<std::size_t>(keep)].path.c_str());
            table.erase(table.begin() + keep);
        }
    }
}

// Dialog 532 shows the copy's name in its item 3.
std::string gOrphanName;
intptr_t OrphanDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) {
        std::string text = sys::GetDialogItemText(dialog, 3);
        if (const std::size_t at = text.find("^1"); at != std::string::npos) text.replace(at, 2, gOrphanName);
        sys::SetDialogItemText(dialog, 3, text);
    }
    return HandleAlertDialogMessage(dialog, message, wParam, lParam);
}

void SetDocumentWindowTitle(std::int16_t slot, const char* title) {
    AttachDocumentWindow(slot, title);
    if (const sys::WindowHandle window = GetDocumentWindowHandle(slot)) sys::SetWindowText(window, title);
}

bool IsReadableOnly(FileError error) { return error == -54 || error == -5000 || error == -61; }

}  // namespace

std::uint32_t CountAutoSaveIntervals(std::uint32_t referenceTicks, std::uint32_t nowTicks, std::uint32_t seconds) {
    if (seconds == 0) return 0;
    return ((nowTicks - referenceTicks) / 60u) / seconds;
}

bool IsAutoSaveDue(std::int32_t stored, std::uint32_t intervals, std::uint32_t nowTicks,
                   std::uint32_t lastKeystrokeTicks) {
    const std::int32_t previous = static_cast<std::int32_t>(intervals) - 1;
    if (stored < previous) return true;
    return stored <= previous && nowTicks - lastKeystrokeTicks > kIdleTicksBeforeAutoSave;
}

void AutoSaveTick() {
    if (gAutoSaving || !(PreferenceByte216() & kPreferenceAutoSave)) return;
    const std::uint32_t seconds = IntervalSeconds();
    if (seconds == 0) return;
    const std::int16_t previousSlot = CurrentDocumentSlot;
    // A modal dialog disables the frame; the document it works on may be
    // half way through a change, so only the others are saved meanwhile.
    const sys::WindowHandle frame = GetFrameWindow();
    const bool modal = frame != 0 && !sys::IsWindowEnabled(frame);
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        if (!IsDocumentSlotInUse(slot) || (modal && slot == previousSlot)) continue;
        CheckDocumentAutoSave(slot, seconds);
    }
    if (CurrentDocumentSlot != previousSlot) SetCurrentDocument(previousSlot);
}

std::int16_t CheckDocumentAutoSave(std::int16_t slot, std::uint32_t seconds) {
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!MayAutoSave(slot, record)) return 0;
    const std::uint32_t now = GetTickCount60();
    const std::uint32_t intervals = CountAutoSaveIntervals(record->autoSaveState[0], now, seconds);
    if (!IsAutoSaveDue(static_cast<std::int32_t>(record->autoSaveState[2]), intervals, now,
                       LastDocumentKeystrokeTicks))
        return 0;
    return AutoSaveDocument(slot, 0);
}

std::int16_t AutoSaveDocumentIfDue(std::int16_t slot) {
    if (slot < 0 || slot >= kClipboardDocumentSlot || !IsDocumentSlotInUse(slot) || StateOf(slot) == nullptr)
        return kErrorBadParameter;
    if (gAutoSaving || !(PreferenceByte216() & kPreferenceAutoSave)) return 0;
    const std::uint32_t seconds = IntervalSeconds();
    if (seconds == 0) return 0;
    const std::int16_t previousSlot = CurrentDocumentSlot;
    const std::int16_t result = CheckDocumentAutoSave(slot, seconds);
    if (CurrentDocumentSlot != previousSlot) SetCurrentDocument(previousSlot);
    return result;
}

std::int16_t AutoSaveDocument(std::int16_t slot, std::int32_t) {
    SlotState* state = StateOf(slot);
    DocumentRecord* record = state && IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr;
    if (!record) return kErrorBadParameter;
    SetCursorById(kCursorAutoSave);
    gAutoSaving = true;
    const std::int16_t previousSlot = CurrentDocumentSlot;
    SetCurrentDocument(slot);

    std::int16_t result = 0;
    if (!state->hasAutoSaveFile) {
        const std::string own = ReferencePath(record->documentFileRef);
        if (own.empty()) {
            result = kErrorFileNotFound;
        } else {
            state->autoSavePath = FolderOf(own) + "/" + AutoSaveNameOf(NameOf(own));
            DeleteFileByName(0, kRootDirectoryId, state->autoSavePath.c_str());
            result = WriteDocumentToPath(slot, state->autoSavePath, false, false);
            if (result == 0)
                state->hasAutoSaveFile = true;
            else
                DeleteFileByName(0, kRootDirectoryId, state->autoSavePath.c_str());
        }
    } else {
        // While the document is read from its auto-save file, it reads from
        // the new one afterwards.
        result = WriteDocumentToPath(slot, state->autoSavePath, state->readFromAutoSave, false);
    }
    const std::uint32_t now = GetTickCount60();
    record->autoSaveState[1] = now;
    record->autoSaveState[2] = CountAutoSaveIntervals(record->autoSaveState[0], now, IntervalSeconds());

    if (previousSlot != slot) SetCurrentDocument(previousSlot);
    gAutoSaving = false;
    RefreshCursorUnderMouse();
    return result;
}

bool HasAutoSaveFile(std::int16_t slot) { return StateOf(slot) && StateOf(slot)->hasAutoSaveFile; }
bool IsReadFromAutoSaveFile(std::int16_t slot) { return StateOf(slot) && StateOf(slot)->readFromAutoSave; }
bool IsOpenedReadOnly(std::int16_t slot) { return StateOf(slot) && StateOf(slot)->readOnly; }

namespace {

// The box tools ask whether a document's text may be shown scaled.
const bool gAccessInstalled = [] {
    SetDocumentAccessHooks({IsOpenedReadOnly});
    return true;
}();

}  // namespace
void NoteTemplateCopy(std::int16_t slot, const std::string& path) {
    if (SlotState* state = StateOf(slot)) state->templateCopy = path;
}
void ForgetTemplateCopy(std::int16_t slot) {
    if (SlotState* state = StateOf(slot)) state->templateCopy.clear();
}
bool IsTemplateCopy(std::int16_t slot) { return StateOf(slot) && !StateOf(slot)->templateCopy.empty(); }
std::string AutoSaveFilePath(std::int16_t slot) {
    const SlotState* state = StateOf(slot);
    return state && state->hasAutoSaveFile ? state->autoSavePath : std::string();
}

void ResetAutoSaveState(std::int16_t slot) {
    if (SlotState* state = StateOf(slot)) *state = SlotState{};
}

void NoteDocumentSavedToOwnFile(std::int16_t slot) {
    SlotState* state = StateOf(slot);
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!state || !record) return;
    // The document reads from its newly saved own file: the old one it kept
    // while reading from the auto-save copy goes, and so does the copy.
    if (record->secondFileOpen && record->secondFileRef != 0)
        CloseFileReference(static_cast<std::int16_t>(record->secondFileRef));
    record->secondFileRef = 0;
    record->secondFileOpen = 0;
    state->readFromAutoSave = false;
    DiscardAutoSaveFile(slot);
}

void CloseDocumentFiles(std::int16_t slot) {
    SlotState* state = StateOf(slot);
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!state || !record) return;
    DiscardAutoSaveFile(slot);
    for (std::uint16_t* reference : {&record->documentFileRef, &record->secondFileRef}) {
        if (*reference != 0) CloseFileReference(static_cast<std::int16_t>(*reference));
        *reference = 0;
    }
    record->secondFileOpen = 0;
    // The untitled copy of a template is the program's own file.
    if (!state->templateCopy.empty()) DeleteFileByName(0, kRootDirectoryId, state->templateCopy.c_str());
    ForgetTemporaryDocumentCopy(slot);
    *state = SlotState{};
}

void DiscardAutoSaveFile(std::int16_t slot) {
    SlotState* state = StateOf(slot);
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!state || !record) return;
    if (state->readFromAutoSave && record->secondFileOpen) {
        // Back to the document's own file for reading.
        if (record->documentFileRef != 0) CloseFileReference(static_cast<std::int16_t>(record->documentFileRef));
        record->documentFileRef = record->secondFileRef;
        record->secondFileRef = 0;
        record->secondFileOpen = 0;
    }
    state->readFromAutoSave = false;
    if (state->hasAutoSaveFile && !state->autoSavePath.empty())
        DeleteFileByName(0, kRootDirectoryId, state->autoSavePath.c_str());
    state->hasAutoSaveFile = false;
    state->autoSavePath.clear();
}

void ForgetAutoSaveFile(std::int16_t slot) {
    if (SlotState* state = StateOf(slot)) {
        state->readFromAutoSave = false;
        state->hasAutoSaveFile = false;
        state->autoSavePath.clear();
    }
}

std::int16_t CheckDocumentFileWritable(std::int16_t folder, const char* name) {
    std::int16_t reference = 0;
    FileError error =
        OpenFileReference(0, folder == 0 ? kCurrentDirectoryId : folder, name, kPermissionReadWrite, &reference);
    if (error == kFileOk) CloseFileReference(reference);
    if (error == kErrorWriteProtected || error == -46) return 0;
    return error;
}

std::int16_t OpenFileForWriting(std::int16_t volume, std::int32_t folder, const char* name, std::int16_t* outRef) {
    *outRef = 0;
    std::int16_t reference = 0;
    const std::int32_t directory = volume != 0 ? volume : (folder == 0 ? kCurrentDirectoryId : folder);
    FileError error = OpenFileReference(0, directory, name, kPermissionReadWrite, &reference);
    if (error != kFileOk) return error;
    // Opening for writing is not proof enough on every system: the first
    // byte is written back, with the file's dates kept.
    std::uint32_t dates[3] = {};
    std::int64_t size = 0;
    const bool haveDates = GetFileDates(0, directory, name, &dates[0], &dates[1], &dates[2], &size) == kFileOk;
    std::uint8_t first = 0;
    std::int32_t count = 1;
    if (size > 0) {
        error = ReadFromFile(reference, &count, &first);
        if (error == kFileOk) error = SetFilePosition(reference, 1, 0);
        if (error == kFileOk) error = WriteToFile(reference, &count, &first);
        if (error == kFileOk) error = SetFilePosition(reference, 1, 0);
    }
    if (error == kFileOk && haveDates) SetFileDates(0, directory, name, &dates[0], &dates[1], &dates[2]);
    if (error != kFileOk) {
        CloseFileReference(reference);
        return error;
    }
    *outRef = reference;
    return 0;
}

std::int16_t OpenCurrentDocumentFile() {
    const std::int16_t slot = CurrentDocumentSlot;
    SlotState* state = StateOf(slot);
    if (!state || !CurrentDocument) return kErrorBadParameter;
    state->readOnly = false;
    const std::string title = GetDocumentWindowTitle(slot);
    const std::int16_t folder = static_cast<std::int16_t>(CurrentDocument->documentDirectory);
    std::int16_t reference = 0;
    FileError error = OpenFileForWriting(0, folder, title.c_str(), &reference);
    if (IsReadableOnly(error) || error == kErrorWriteProtected || error == -46) {
        error = OpenFileReference(0, folder == 0 ? kCurrentDirectoryId : folder, title.c_str(), kPermissionRead,
                                  &reference);
        if (error == kFileOk) state->readOnly = true;
    }
    if (error == kFileOk) {
        CurrentDocument->documentFileRef = static_cast<std::uint16_t>(reference);
        return 0;
    }
    // Only a template copy the program made itself may go; a flag read from
    // a file never deletes that file.
    if (!state->templateCopy.empty()) {
        DeleteFileByName(0, kRootDirectoryId, state->templateCopy.c_str());
        state->templateCopy.clear();
        CurrentDocument->documentFileRef = 0;
        CurrentDocument->settings.layoutFlags &= static_cast<std::uint16_t>(~kKeepFileBit);
        FlushVolume(nullptr, folder);
    }
    CurrentDocument->documentFlags |= kDocumentFlagNoFile;
    return error;
}

namespace {

// Read and write, else read-only: 0 or the error.
std::int16_t OpenNamedFile(std::int16_t folder, const char* name, std::int16_t* reference, bool* readOnly) {
    *reference = 0;
    *readOnly = false;
    FileError error = OpenFileForWriting(0, folder, name, reference);
    if (IsReadableOnly(error) || error == kErrorWriteProtected || error == -46) {
        error = OpenFileReference(0, folder == 0 ? kCurrentDirectoryId : folder, name, kPermissionRead, reference);
        *readOnly = error == kFileOk;
    }
    if (error != kFileOk) *reference = 0;
    return error;
}

}  // namespace

std::int16_t OpenDocumentFilesWithRecovery(const char* name, std::int16_t folder, DocumentFilesToRead* files) {
    *files = DocumentFilesToRead{};
    if (!name) return kErrorBadParameter;
    const std::int16_t r = CheckDocumentFileWritable(folder, name);
    if (r != 0 && !IsReadableOnly(r)) return r;
    std::string path;
    if (BuildFullPath(0, folder == 0 ? kCurrentDirectoryId : folder, name, path) != kFileOk) return kErrorBadName;
    const std::string fileName = NameOf(path);
    files->title = fileName;
    // An auto-save file is its own auto-save name.
    const bool isAutoSave = strcasecmp(AutoSaveNameOf(fileName).c_str(), fileName.c_str()) == 0;
    // The document's own file is held, the auto-save copy is read.
    auto takeBoth = [&](const std::string& documentName, const std::string& autoSaveName) -> std::int16_t {
        bool readOnly = false;
        std::int16_t error = OpenNamedFile(folder, documentName.c_str(), &files->own, &readOnly);
        if (error != 0) return error;
        error = OpenNamedFile(folder, autoSaveName.c_str(), &files->read, &files->readOnly);
        if (error != 0) {
            CloseFileReference(files->own);
            files->own = 0;
            return error;
        }
        files->title = documentName;
        files->autoSavePath = FolderOf(path) + "/" + autoSaveName;
        return 0;
    };
    if (isAutoSave) {
        const std::string documentName = BaseNameOf(fileName) + "." + kDocumentSuffix;
        if (fs::exists(FolderOf(path) + "/" + documentName)) {
            if (r != 0) return r;
            if (std::int16_t error = CheckDocumentFileWritable(folder, documentName.c_str()); error != 0) return error;
            AlertWithInfoIcon(kDialogAutoSaveRestores, nullptr);
            return takeBoth(documentName, fileName);
        }
        gOrphanName = fileName;
        if (AlertWithInfoIcon(kDialogAutoSaveOrphan, &OrphanDialog) != kAlertButtonOk) return kResultUserCancelled;
        std::int16_t error = RenameFile(0, kRootDirectoryId, path.c_str(), documentName.c_str());
        if (error != 0) return error;
        files->title = documentName;
        return OpenNamedFile(folder, documentName.c_str(), &files->read, &files->readOnly);
    }
    const std::string autoSaveName = AutoSaveNameOf(fileName);
    if (fs::exists(FolderOf(path) + "/" + autoSaveName)) {
        if (r != 0) return r;
        if (std::int16_t error = CheckDocumentFileWritable(folder, autoSaveName.c_str()); error != 0) return error;
        AlertWithInfoIcon(kDialogAutoSaveRestores, nullptr);
        return takeBoth(fileName, autoSaveName);
    }
    return 0;
}

void AttachDocumentFiles(std::int16_t slot, const DocumentFilesToRead& files) {
    SlotState* state = StateOf(slot);
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!state || !record) return;
    if (files.read != 0) record->documentFileRef = static_cast<std::uint16_t>(files.read);
    state->readOnly = files.readOnly;
    if (files.own != 0) {
        record->secondFileRef = static_cast<std::uint16_t>(files.own);
        record->secondFileOpen = 1;
        state->hasAutoSaveFile = state->readFromAutoSave = true;
        state->autoSavePath = files.autoSavePath;
    }
}

std::int16_t OpenDocumentWithRecovery(const char* name, std::int16_t folder, std::int16_t* outRef) {
    *outRef = 0;
    const std::int16_t slot = CurrentDocumentSlot;
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!record || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    DocumentFilesToRead files;
    const std::int16_t result = OpenDocumentFilesWithRecovery(name, folder, &files);
    if (result == 0) {
        AttachDocumentFiles(slot, files);
        if (files.title != GetDocumentWindowTitle(slot)) SetDocumentWindowTitle(slot, files.title.c_str());
    }
    *outRef = static_cast<std::int16_t>(record->documentFileRef);
    return result;
}

bool IsBackupOfDocument(const std::string& documentPath, const std::string& candidate, std::int32_t* number) {
    const std::string name = NameOf(documentPath);
    std::size_t at = 0;
    while (at < name.size() && at < candidate.size() &&
           std::tolower(static_cast<unsigned char>(name[at])) == std::tolower(static_cast<unsigned char>(candidate[at])))
        at++;
    std::size_t digits = at;
    std::int32_t value = 0;
    while (digits < candidate.size() && std::isdigit(static_cast<unsigned char>(candidate[digits])) &&
           digits - at < 5) {
        value = value * 10 + (candidate[digits] - '0');
        digits++;
    }
    if (digits == at || value >= 10000 || digits >= candidate.size() || candidate[digits] != '.') return false;
    if (number) *number = value;
    return true;
}

namespace {
BackupReservedHook ReservedHook = nullptr;
}  // namespace

void SetBackupReservedHook(BackupReservedHook hook) { ReservedHook = hook; }

std::int16_t MoveFileForBackup(const std::string& source, const std::string& destination) {
    // The old file is copied, never renamed away or deleted: until its
    // successor replaces it, the document's name must go on naming a whole
    // file, whatever happens to the program in between. The backup name is
    // held from the moment it is chosen, so that a file another program
    // puts there is never written over.
    ReservedFile reserved;
    std::int16_t error = ReserveFileName(destination, &reserved);
    if (error != 0) return error;
    if (ReservedHook) ReservedHook(destination);
    error = CopyFileOverReservedFile(source, destination, reserved);
    if (error != 0) ReleaseReservedFile(destination, reserved);
    return error;
}

std::int16_t BackupDocumentFile(const std::string& documentPath, std::int16_t keep, bool prune) {
    DocumentRecord* record = CurrentDocument;
    if (!record) return kErrorBadParameter;
    const std::string folder = BackupFolderFor(documentPath);
    if (!fs::is_directory(folder)) {
        // The reason the folder could not be made is what the user is told.
        std::error_code made;
        fs::create_directories(folder, made);
        if (!fs::is_directory(folder)) {
            if (!made) made = std::make_error_code(std::errc::not_a_directory);
            return MapSystemErrorCode(SystemErrorFromErrno(made.value()));
        }
    }
    const std::string base = BaseNameOf(NameOf(documentPath));
    std::int32_t number = LastBackupNumber(record) + 1;
    std::int16_t result = kErrorFileExists;
    for (std::int32_t attempt = 0; attempt < kMaxBackupNumber && result == kErrorFileExists; attempt++) {
        if (number > kMaxBackupNumber) number = 1;
        const std::string digits = std::to_string(number);
        std::string stem = base;
        if (static_cast<std::int32_t>(stem.size() + digits.size()) > kMaxNameLength - 4)
            stem.resize(stem.size() > digits.size() ? stem.size() - digits.size() : 0);
        const std::string target = folder + "/" + stem + digits + "." + kDocumentSuffix;
        result = MoveFileForBackup(documentPath, target);
        if (result == 0) SetFileMark(0, kRootDirectoryId, target.c_str(), kBackupMark);
        if (result == kErrorFileExists) number++;
    }
    SetLastBackupNumber(record, static_cast<std::uint16_t>(number % kMaxBackupNumber));
    if (result == 0 && prune) PruneBackups(folder, documentPath, keep);
    return result;
}

void PruneDocumentBackups(const std::string& documentPath, std::int16_t keep) {
    const std::string folder = BackupFolderFor(documentPath);
    if (fs::is_directory(folder)) PruneBackups(folder, documentPath, keep);
}
