#include "print/collect_output.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "callbacks/callback_registry.h"
#include "files/document_saving.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/item.h"
#include "platform/control_resources.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"
#include "print/collect_report.h"
#include "system/controls/control_messages.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "typography/usage_dialog.h"
#include "ui/application_preferences.h"
#include "ui/busy_cursor.h"
#include "ui/file_dialogs.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"
#include "ui/text_utilities.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCollectButtonText = 107;  // "&Collect"
constexpr std::int16_t kDiskFull = -34;
constexpr std::int16_t kMemoryFullError = -108;
constexpr std::int16_t kFileExists = -48;
constexpr std::uint16_t kPictPreference = 0x0200;  // byte 27, bit 1, of the application preferences
constexpr std::int32_t kProgressText = 3, kProgressBar = 4;

std::uint16_t gState = 0;
std::vector<CollectedPicture> gList;

struct Progress {
    sys::WindowHandle window = 0;
    std::int32_t current = 0, total = 0;
} gProgress;

#pragma pack(push, 2)
struct CollectStartingRecord {
    std::uint32_t callbackId, zero;
    std::int32_t folder;
    std::uint16_t* options;
    std::uint8_t taken;
};
struct CollectPictureRecord {
    std::uint32_t callbackId, zero;
    CollectedPicture* picture;
    std::int16_t destination;
    std::uint8_t taken;
    std::uint8_t zero2;
};
struct CollectFinishedRecord {
    std::uint32_t callbackId, zero;
    std::uint32_t zero2;
    std::int16_t destination;
    std::uint8_t zero3, zero4;
};
#pragma pack(pop)

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                                                  std::tolower(static_cast<unsigned char>(y)); });
}

// Only "/" separates: a backslash or a colon is a letter of a file name
// here, and a name cut there would name another file of the folder.
std::string NamePart(const std::string& path) {
    const std::size_t at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}
std::string FolderPart(const std::string& path) {
    const std::size_t at = path.find_last_of('/');
    return at == std::string::npos ? std::string(".") : at == 0 ? std::string("/") : path.substr(0, at);
}

// A file name of the copy's own made from a whole path: no separator of
// any system stays, so the copy lands in the destination folder itself.
std::string NameFromPath(const std::string& path) {
    std::string name = path;
    AbbreviatePath(name, kCollectNameLimit);
    for (char& c : name)
        if (c == '\\' || c == ':' || c == '/') c = '_';
    if (name == "." || name == "..") std::replace(name.begin(), name.end(), '.', '_');
    if (name.empty()) name = "_";
    return name;
}

void SetLink(CollectedPicture& entry, const std::string& name) {
    if (!entry.item || entry.item->pictureRecord == kNoHandle) return;
    const std::string link = (entry.folderPath == "/" ? std::string() : entry.folderPath) + "/" + name;
    SetPictureFileRecordPath(entry.item->pictureRecord, link.c_str());
}

void RestoreLinks() {
    for (CollectedPicture& entry : gList)
        if (entry.newName) SetLink(entry, entry.source);
}

void RegisterFromReport(PictureBoxRecord* box) {
    if (!box || box->pictureRecord == kNoHandle) return;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const std::string path = PictureLinkLookupPath(GetPictureFileRecordPath(box->pictureRecord));
    AddCollectedPicture(box, head.volume, path.c_str(), head.fileType, head.directory);
}

// A DCS plate file keeps no link of its own: a new name changes no picture.
void RegisterPlateFromReport(const char* path) {
    if (path) AddCollectedPicture(nullptr, 0, path, MakeFourCharCode("EPSF"), 0);
}

// ---- Progress -------------------------------------------------------------------

intptr_t ProgressProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            const sys::WindowHandle parent = sys::GetParentWindow(dialog);
            const sys::Rect area = parent ? sys::GetWindowRect(parent) : sys::Rect{0, 0, 640, 480};
            const sys::Rect r = sys::GetWindowRect(dialog);
            sys::MoveWindow(dialog, area.left + (area.Width() - r.Width()) / 2,
                            area.top + (area.Height() - r.Height()) / 2, r.Width(), r.Height(), false);
            sys::SendDialogItemMessage(dialog, kProgressBar, sys::kProgressSetRange32, 0, 100);
            return 1;
        }
        case sys::kMessageCommand:
            if (sys::LowWord(wParam) == 2) {
                sys::DestroyWindow(dialog);
                gProgress.window = 0;
            }
            return 1;
        case sys::kMessageClose:
            sys::DestroyWindow(dialog);
            gProgress.window = 0;
            return 1;
        default: return 0;
    }
}

void OpenCollectProgress() {
    gProgress = Progress{};
    void* copy = LoadDialogTemplate(kCollectProgressTemplate);
    if (!copy) return;
    gProgress.window = sys::CreateDialogFromTemplateData(static_cast<const std::uint8_t*>(copy),
                                                         static_cast<std::size_t>(GetPointerSize(copy)),
                                                         GetFrameWindow(), ProgressProc, 0);
    FreePointer(copy);
    if (gProgress.window) {
        sys::ShowWindow(gProgress.window, sys::kShowNormal);
        sys::UpdateWindow(gProgress.window);
    }
}

void CloseCollectProgress() {
    if (gProgress.window && sys::IsWindow(gProgress.window)) sys::DestroyWindow(gProgress.window);
    gProgress.window = 0;
}

// Dialog messages go to the progress window, others are dispatched; an
// Escape waiting in the queue cancels.
bool PumpCollectProgressMessages() {
    bool escape = false;
    sys::QueuedMessage message{};
    while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
        if (message.message == sys::kMessageKeyDown && message.wParam == sys::kKeyEscape) {
            escape = true;
            continue;
        }
        if (gProgress.window && sys::HandleDialogMessage(gProgress.window, message)) continue;
        sys::DispatchWindowMessage(message);
    }
    return escape;
}

// The text with an ellipsis where the label and it would be wider than the
// progress window's text item.
std::string FitToProgressText(const std::string& label, const std::string& text) {
    const sys::WindowHandle item = sys::GetDialogItem(gProgress.window, kProgressText);
    const std::uintptr_t dc = item ? sys::GetWindowDeviceContext(gProgress.window) : 0;
    if (!dc) return text;
    const sys::Rect r = sys::GetWindowRect(item);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    const std::int32_t width = r.Width() - MeasureTextWidth(label.c_str(), sys::DeviceContext(dc));
    if (width > 0) TruncateTextToWidth(buffer.data(), width, sys::DeviceContext(dc));
    else buffer[0] = 0;
    sys::ReleaseWindowDeviceContext(gProgress.window, dc);
    return buffer.data();
}

bool ShowCollectProgress(std::int16_t labelIndex, const std::string& text) {
    const bool wasOpen = gProgress.window != 0;
    if (gProgress.window) {
        if (labelIndex == 0) {
            sys::SendDialogItemMessage(gProgress.window, kProgressBar, sys::kProgressSetPos, 0, 0);
        } else {
            const std::string label = GetIndexedString(kReportTexts, labelIndex);
            sys::SetDialogItemText(gProgress.window, kProgressText, label + FitToProgressText(label, text));
            const std::int32_t share =
                gProgress.current == 0 || gProgress.total == 0 ? 0 : 100 * gProgress.current / gProgress.total;
            sys::SendDialogItemMessage(gProgress.window, kProgressBar, sys::kProgressSetPos,
                                       static_cast<sys::WParam>(std::min(share, 100)), 0);
            ++gProgress.current;
        }
    }
    const bool escape = PumpCollectProgressMessages();
    return escape || (wasOpen && gProgress.window == 0);
}

void ResetProgress(std::int32_t total) {
    gProgress.current = 1;
    gProgress.total = total;
    ShowCollectProgress(0, "");
}

// ---- The save dialog's page -------------------------------------------------------

intptr_t NewDirectoryProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog:
            sys::SetWindowLongValue(dialog, sys::kLongUserData, lParam);
            return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == 1) {
                auto* out = reinterpret_cast<std::string*>(sys::GetWindowLongValue(dialog, sys::kLongUserData));
                if (out) *out = sys::GetDialogItemText(dialog, kNewDirectoryName);
                sys::EndDialog(dialog, 1);
            } else if (id == 2) {
                sys::EndDialog(dialog, 2);
            }
            return 1;
        }
        default: return 0;
    }
}

void NewFolder(sys::WindowHandle page) {
    const sys::WindowHandle dialog = sys::GetParentWindow(page);
    std::string name;
    if (RunModalDialog(0, dialog, NewDirectoryProc, kNewDirectoryTemplate, reinterpret_cast<sys::LParam>(&name)) != 1 ||
        name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return;
    char folder[1024] = {};
    sys::SendWindowMessage(dialog, sys::kFileDialogGetFolderPath, sizeof folder, reinterpret_cast<sys::LParam>(folder));
    std::error_code error;
    fs::create_directory(fs::path(folder[0] ? folder : ".") / name, error);
    if (error) AlertErrorCode(kErrorIO);
}

// New Folder takes the left edge and width of the dialog's OK button.
void AlignNewFolderButton(sys::WindowHandle dialog, sys::WindowHandle page) {
    const sys::WindowHandle ok = sys::GetDialogItem(dialog, sys::kIdOk);
    const sys::WindowHandle button = sys::GetDialogItem(page, kCollectNewFolder);
    if (!ok || !button) return;
    const sys::Rect okRect = sys::GetWindowRect(ok);
    const sys::Rect own = sys::GetWindowRect(button);
    const sys::Point at = sys::ScreenToClient(page, sys::Point{okRect.left, own.top});
    sys::MoveWindow(button, at.x, at.y, okRect.Width(), own.Height(), true);
}

// The selected file becomes the reply's path (empty for a folder) with its type.
void NoteSelection(sys::WindowHandle dialog) {
    char path[261] = {};
    if (sys::SendWindowMessage(dialog, sys::kFileDialogGetFilePath, sizeof path, reinterpret_cast<sys::LParam>(path)) < 0)
        path[0] = 0;
    std::error_code error;
    if (path[0] && fs::is_directory(path, error)) path[0] = 0;
    FileDialogReply& reply = LastFileDialogReply();
    if (!FillFileDialogReply(&reply, path, nullptr)) reply.path[0] = 0;
}

}  // namespace

std::uint16_t& CollectState() { return gState; }

std::uint32_t RunUsageCheck() {
    const std::uint16_t inProgress = gState & kCollectInProgress;
    gState = static_cast<std::uint16_t>((gState | kCollectInProgress) & ~kCollectContinue);
    // The missing and modified pictures, listed for the user, who goes on
    // with the page's Collect button.
    if (RunPictureUsageCheck(kPictureUsageOutputCollect)) gState = static_cast<std::uint16_t>(gState | kCollectContinue);
    gState = static_cast<std::uint16_t>((gState & ~kCollectInProgress) | inProgress);
    return (gState & kCollectContinue) ? 1u : 0u;
}

// ---- The registration list ------------------------------------------------------------

bool FindCollectedPicture(const CollectedPicture& entry, bool* clash) {
    if (clash) *clash = false;
    for (const CollectedPicture& other : gList) {
        if (!SameName(other.destination, entry.destination)) continue;
        // Links hold full paths (folder reference and id 0), so the folder's
        // path tells files apart too; and names that differ only in case are
        // two files of a folder here, whose copies would still clash on a
        // destination that ignores case.
        if (other.fileType == entry.fileType && other.folder == entry.folder && other.folderId == entry.folderId &&
            other.folderPath == entry.folderPath && other.destination == entry.destination)
            return false;
        if (clash) *clash = true;
    }
    return true;
}

bool GetCollectedPicture(std::int32_t index, CollectedPicture* entry) {
    if (index < 0 || index >= CountCollectedPictures() || !entry) return false;
    *entry = gList[static_cast<std::size_t>(index)];
    return true;
}

void AppendCollectedPicture(const CollectedPicture& entry) {
    try {
        gList.push_back(entry);
    } catch (const std::bad_alloc&) {
        AlertErrorCode(kMemoryFullError);
    }
}

std::int32_t CountCollectedPictures() { return static_cast<std::int32_t>(gList.size()); }
void ClearCollectedPictures() { gList.clear(); }

void AddCollectedPicture(PictureBoxRecord* item, std::int16_t folder, const char* path, std::uint32_t fileType,
                         std::int32_t folderId) {
    if (!path) return;
    CollectedPicture entry;
    entry.item = item;
    entry.fileType = fileType;
    entry.folder = folder;
    entry.folderId = folderId;
    entry.destination = NamePart(path);
    entry.folderPath = FolderPart(path);
    bool clash = false;
    if (!FindCollectedPicture(entry, &clash)) return;
    if (clash) {
        entry.newName = 1;
        gState |= kCollectRenamed;
        entry.source = entry.destination;
        const std::string base = NameFromPath(path);
        entry.destination = base;
        while (FindCollectedPicture(entry, &clash) && clash) {
            ++entry.counter;
            const std::string digits = std::to_string(entry.counter);
            std::string name = base;
            if (name.size() + digits.size() > kCollectNameLimit) name.erase(0, name.size() + digits.size() - kCollectNameLimit);
            entry.destination = name + digits;
            if (entry.counter == 255) break;
        }
        SetLink(entry, entry.destination);
    }
    AppendCollectedPicture(entry);
}

// ---- Paths ----------------------------------------------------------------------------

void TruncateWithEllipsis(std::string& text, std::size_t n) {
    if (text.size() < n) return;
    const std::size_t at = n <= 3 ? 0 : n - 3;
    text.resize(at);
    text += "...";
    text.resize(n);
}

void AbbreviatePath(std::string& path, std::size_t limit) {
    const std::size_t separators = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    if (path.size() > limit && separators >= 2) {
        const std::size_t first = path.find('/');
        std::string head = path.substr(0, first + 1);
        std::vector<std::string> folders;
        std::size_t at = first + 1;
        for (std::size_t next; (next = path.find('/', at)) != std::string::npos; at = next + 1)
            folders.push_back(path.substr(at, next - at));
        const std::string file = path.substr(at);
        std::size_t dropped = 0;
        const auto build = [&] {
            std::string s = head + ".../";
            for (std::size_t i = dropped; i < folders.size(); ++i) s += folders[i] + "/";
            return s + file;
        };
        path = build();
        while (path.size() > limit && dropped < folders.size()) {
            ++dropped;
            path = build();
        }
        if (path.size() > limit && first > 3) {
            head = ".../";
            path = build();
        }
    }
    TruncateWithEllipsis(path, limit);
}

// ---- The save dialog's hook -----------------------------------------------------------

intptr_t CollectSaveDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const sys::WindowHandle dialog = sys::GetParentWindow(page);
    switch (message) {
        case sys::kMessageInitDialog:
            sys::SendWindowMessage(dialog, sys::kFileDialogSetControlText, 1,
                                   reinterpret_cast<sys::LParam>(GetIndexedString(kInterfaceTexts, kCollectButtonText).c_str()));
            sys::SendWindowMessage(dialog, sys::kFileDialogSetControlText, sys::kFileNameLabelId,
                                   reinterpret_cast<sys::LParam>(
                                       GetIndexedString(kReportTexts, report_text::kReportNameLabel).c_str()));
            // Shell dialogs make folders themselves; else New Folder stands
            // in the column of the dialog's own buttons.
            if (PlatformFlags() & kPlatformFlagNewShell) {
                if (const sys::WindowHandle button = sys::GetDialogItem(page, kCollectNewFolder))
                    sys::ShowWindow(button, sys::kShowHide);
            } else {
                AlignNewFolderButton(dialog, page);
            }
            sys::CheckDialogButton(page, kCollectReportOnlyBox,
                                   (gState & kCollectReportOnly) ? sys::kCheckChecked : sys::kCheckUnchecked);
            return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == kCollectReportOnlyBox) {
                const bool on = sys::IsDialogButtonChecked(page, kCollectReportOnlyBox) == sys::kCheckChecked;
                gState = static_cast<std::uint16_t>(on ? gState | kCollectReportOnly : gState & ~kCollectReportOnly);
            } else if (id == kCollectNewFolder) {
                NewFolder(page);
            }
            return 0;
        }
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(dialog);
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            if (notify->header.code == sys::kFileNotifySelChange) NoteSelection(dialog);
            return 0;
        }
        default: return 0;
    }
}

// ---- The command ----------------------------------------------------------------------

std::int16_t CollectForOutput() {
    DocumentRecord* document = CurrentDocument;
    if (!document) return kCollectNothingDone;
    std::uint16_t options = kCollectReportOptions;
    if (IsCallbackSubscribed(kCallbackCollectStarting) > 0) {
        CollectStartingRecord record{kCallbackCollectStarting, 0, document->documentDirectory, &options, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackCollectStarting, &record);
        if (record.taken) return kCollectNothingDone;
    }
    if (HasMissingPictures()) {
        if (AlertWithWarningIcon(kAlertMissingPictures, nullptr) == kAlertButtonOk && RunUsageCheck() == 0)
            return kCollectNothingDone;
    }
    // Only the saved file is collected.
    if ((document->changeFlags & kChangedPrompt) == kChangedPrompt || (document->documentFlags & kDocumentFlagNoFile))
        return kCollectNothingDone;
    std::string documentPath;
    if (document->documentFileRef == 0 ||
        GetFileReferencePath(static_cast<std::int16_t>(document->documentFileRef), documentPath) != kFileOk)
        return kCollectNothingDone;

    std::string title = GetDocumentFileName() ? GetDocumentFileName() : "";
    if (const std::size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
    std::string name = GetIndexedString(kReportTexts, report_text::kReportNamePattern);
    const std::string prefixed = GetIndexedString(kReportTexts, report_text::kReportNamePrefix) + title;
    if (const std::size_t at = name.find("^1"); at != std::string::npos) name.replace(at, 2, prefixed);
    if (name.size() > 255) name.resize(255);

    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kCollectDialogTemplate, &page);
    const std::string dialogTitle = GetIndexedString(kReportTexts, report_text::kCollectTitle);
    FileDialogReply reply{};
    if (!RunSaveFileDialog(GetFrameWindow(), 0, dialogTitle.c_str(), nullptr, havePage ? &CollectSaveDialogHook : nullptr,
                           havePage ? &page : nullptr, &reply, nullptr, name.c_str()) ||
        !reply.good)
        return kCollectNothingDone;
    return CollectIntoFolder(reply.path, options);
}

std::int16_t CollectIntoFolder(const std::string& reportPath, std::uint16_t options) {
    DocumentRecord* document = CurrentDocument;
    std::string documentPath;
    if (!document || document->documentFileRef == 0 ||
        GetFileReferencePath(static_cast<std::int16_t>(document->documentFileRef), documentPath) != kFileOk)
        return kCollectNothingDone;
    std::string title = GetDocumentFileName() ? GetDocumentFileName() : NamePart(documentPath);
    std::vector<char> scratch(kReportScratchSize, 0);
    const std::string destination = FolderPart(reportPath);
    FileError error = CreateEmptyFile(0, 0, reportPath.c_str(), MakeFourCharCode("EDIT"), MakeFourCharCode("TXT "));
    if (error == kFileExists) {
        DeleteFileByName(0, 0, reportPath.c_str());
        error = CreateEmptyFile(0, 0, reportPath.c_str(), MakeFourCharCode("EDIT"), MakeFourCharCode("TXT "));
    }
    if (error != 0) return error;

    SetCursorById(-1);
    ClearCollectedPictures();
    OpenCollectProgress();
    gState = static_cast<std::uint16_t>(gState & ~kCollectRenamed);
    ResetProgress(2);
    bool cancelled = ShowCollectProgress(report_text::kReportProgress, reportPath);

    std::int16_t file = 0;
    std::int16_t lastError = OpenFileReference(0, 0, reportPath.c_str(), kPermissionReadWrite, &file);
    if (lastError == 0) {
        SetFilePosition(file, 1, 0);
        SetReportFile(file);
        SetReportScratchLine(scratch.data());
        SetReportDestination(destination);
        SetReportPictureRegistrar(&RegisterFromReport);
        SetReportPlateRegistrar(&RegisterPlateFromReport);
        lastError = CollectReportWrite(options);
        SetReportPictureRegistrar(nullptr);
        SetReportPlateRegistrar(nullptr);
        const std::int16_t closed = CloseFileReference(file);
        if (lastError == 0) lastError = closed;
        // A report counts as written once it and its name are on disk.
        if (lastError == 0) lastError = FlushFileByName(reportPath.c_str());
        if (lastError == 0) lastError = FlushFileByName(destination.c_str());
    }
    cancelled = ShowCollectProgress(report_text::kReportProgress, reportPath) || cancelled;
    if (lastError != 0) {
        AlertErrorCode(lastError);
        if (lastError == kDiskFull) DeleteFileByName(0, 0, reportPath.c_str());
        cancelled = true;
    }
    if (gState & kCollectRenamed) {
        if (!cancelled) {
            MarkDocumentChangedNoPrompt();
            if (const std::int16_t saved = SaveDocument(); saved != 0) AlertErrorCode(saved);
        } else {
            gState = static_cast<std::uint16_t>(gState & ~kCollectRenamed);
        }
    }
    std::int16_t volume = 0;
    const std::int16_t destinationFolder = RegisterPath(destination, -1, &volume, false);
    if (!(gState & kCollectReportOnly)) {
        // The copies are new files of one folder: they take their names
        // together once all of them are on disk (see CommitFileCopies).
        FileCopyBatch copies;
        std::error_code same;
        const bool ownFolder = fs::equivalent(FolderPart(documentPath), destination, same);
        if (!cancelled && !ownFolder) {
            ResetProgress(2);
            cancelled = ShowCollectProgress(report_text::kDocumentProgress, title);
            if (!cancelled) {
                const std::int16_t sourceFolder = RegisterPath(FolderPart(documentPath), -1, &volume, false);
                const std::string documentName = NamePart(documentPath);
                const std::int16_t copied = StageFileCopy(documentName.c_str(), documentName.c_str(), sourceFolder,
                                                          destinationFolder, true, 0, true, &copies);
                if (copied != 0 && copied != kCollectNothingDone) {
                    lastError = copied;
                    AlertErrorCode(copied);
                    cancelled = true;
                }
            }
        }
        cancelled = ShowCollectProgress(report_text::kDocumentProgress, title) || cancelled;
        ResetProgress(CountCollectedPictures());
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const bool copyPict = preferences && (preferences->flags26 & kPictPreference);
        for (CollectedPicture& entry : gList) {
            if (!cancelled && (entry.fileType != MakeFourCharCode("PICT") || copyPict)) {
                const std::string sourceName = entry.newName ? entry.source : entry.destination;
                cancelled = ShowCollectProgress(report_text::kPictureProgress, sourceName);
                CollectPictureRecord record{kCallbackCollectPicture, 0, &entry, destinationFolder, 0, 0};
                if (!cancelled && IsCallbackSubscribed(kCallbackCollectPicture) > 0)
                    DispatchModuleCallback(kTargetEveryone, kCallbackCollectPicture, &record);
                std::error_code e;
                const bool sameFolder = fs::equivalent(entry.folderPath, destination, e);
                if (!cancelled && !record.taken && (!sameFolder || !SameName(sourceName, entry.destination))) {
                    const std::int16_t sourceFolder = RegisterPath(entry.folderPath, -1, &volume, false);
                    // A failed copy leaves nothing behind: its partial file is
                    // deleted and a file it was to replace stays whole.
                    const std::int16_t copied = StageFileCopy(sourceName.c_str(), entry.destination.c_str(), sourceFolder,
                                                              destinationFolder, true, 0, true, &copies);
                    if (copied != 0 && copied != kCollectNothingDone) {
                        lastError = copied;
                        AlertErrorCode(copied);
                        if (copied == kDiskFull) cancelled = true;
                    }
                }
            }
            if (entry.newName) SetLink(entry, entry.source);
        }
        // What was copied before a cancel or a full disk is whole and kept.
        if (const std::int16_t committed = CommitFileCopies(&copies); committed != 0) {
            lastError = committed;
            AlertErrorCode(committed);
            cancelled = true;
        }
        if (!cancelled && IsCallbackSubscribed(kCallbackCollectFinished) > 0) {
            CollectFinishedRecord record{kCallbackCollectFinished, 0, 0, destinationFolder, 0, 0};
            DispatchModuleCallback(kTargetEveryone, kCallbackCollectFinished, &record);
        }
    } else {
        RestoreLinks();
    }
    if (gState & kCollectRenamed) {
        MarkDocumentChangedNoPrompt();
        if (const std::int16_t saved = SaveDocument(); saved != 0) AlertErrorCode(saved);
    }
    CloseCollectProgress();
    ClearCollectedPictures();
    SetCursorById(0);
    return lastError;
}

void CollectForOutputCommand(bool altDown) {
    gState = static_cast<std::uint16_t>(altDown ? gState | kCollectReportOnly : gState & ~kCollectReportOnly);
    CollectForOutput();
}
