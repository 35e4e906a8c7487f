#include "shell/command_line.h"

#include <cstring>
#include <filesystem>
#include <strings.h>

#include "model/document.h"
#include "model/item.h"
#include "platform/file_manager.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/splash_window.h"
#include "system/controls/dialog_template.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"

std::int16_t BookState = 0;

namespace {

const CommandLineServices& Services() { return GetCommandLineServices(); }

char* gTokenPosition = nullptr;

constexpr std::int16_t kMaxOpenDocuments = 25;

// Each component replaced by what the file system calls it; a name that
// does not exist stays as it was given.
std::string ExpandToLongPathName(const char* token) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(token, error);
    if (error) return token;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.string() : canonical.string();
}

std::int16_t FindOpenDocument(const FileDialogReply& request, const std::string& name, std::int16_t* openCount) {
    *openCount = 0;
    for (std::int16_t slot = 0; slot < kMaxOpenDocuments; slot++) {
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (!IsDocumentSlotInUse(slot)) continue;
        ++*openCount;
        if ((record->documentFlags & kDocumentFlagNoFile) != 0) continue;
        if (static_cast<std::int16_t>(record->documentDirectory) != request.folder) continue;
        if (strcasecmp(GetDocumentWindowTitle(slot).c_str(), name.c_str()) == 0) return slot;
    }
    return -1;
}

void AfterFileToken() {
    AdjustMenus(0);
    QueueUpdateBroadcast(1);
    BroadcastPendingUpdates();
}

constexpr std::uint16_t kAutomaticTextBoxFlag = 0x0004;  // of a text box's boxFlags
constexpr std::int16_t kMessageAutomaticBoxTakesNoText = 40;

// The automatic text box of the master page being shown holds no text of
// its own: it is refused with its message.
bool RefuseMasterAutoTextBox() {
    if (!CurrentDocument || CurrentDocument->masterView == 0) return false;
    const TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box || (box->boxFlags & kAutomaticTextBoxFlag) == 0) return false;
    AlertErrorCode(kMessageAutomaticBoxTakesNoText);
    return true;
}

// Mode 2: a file that is no document goes into the current box.
void ImportDroppedFile(const FileDialogReply& request, const std::string& path) {
    if (request.fileType == kFileTypeDocument) {
        AlertErrorCode(kMessageBadFileFormat);
        return;
    }
    if (CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kMaxOpenDocuments || !CurrentDocument) {
        AlertErrorCode(kMessageNoOpenDocument);
        return;
    }
    if (!CurrentItem) {
        AlertErrorCode(kMessageNoBoxActive);
        return;
    }
    const FourCharCode picture =
        Services().pictureTypeOfFile ? Services().pictureTypeOfFile(path) : kUnknownPictureType;
    const bool isPicture = picture != kUnknownPictureType;
    if (CurrentItem->kind == kItemPictureBox) {
        if (!isPicture) {
            AlertErrorCode(kMessageNotPictureType);
            return;
        }
    } else if (CurrentItem->kind == kItemTextBox) {
        if (RefuseMasterAutoTextBox()) return;
        if (isPicture) {
            if (AlertWithWarningIcon(kAlertPictureIntoTextBox, nullptr) != kAlertButtonOk) return;
        }
    } else {
        return;
    }
    if (Services().importFileIntoBox) {
        const std::int16_t error = Services().importFileIntoBox(path);
        if (error != 0) AlertErrorCode(error);
    }
}

}  // namespace


char* NextCommandLineToken(char* text) {
    if (text) gTokenPosition = text;
    char* p = gTokenPosition;
    if (!p) return nullptr;
    while (*p == ' ') p++;
    if (*p == '\0') {
        gTokenPosition = p;
        return nullptr;
    }
    if (*p == '"') {
        char* close = std::strchr(p + 1, '"');
        if (!close) {
            gTokenPosition = nullptr;
            return nullptr;
        }
        *close = '\0';
        gTokenPosition = close + 1;
        return p + 1;
    }
    // A token ends at a space; a quote inside it has no meaning of its own.
    char* space = std::strchr(p, ' ');
    if (!space) {
        gTokenPosition = p + std::strlen(p);
        return p;
    }
    *space = '\0';
    gTokenPosition = space + 1;
    return p;
}

bool ProcessCommandLine(const char* text, std::int16_t mode) {
    const sys::WindowHandle frame = GetFrameWindow();
    if (frame != 0 && !sys::IsWindowEnabled(frame)) return false;
    BookState = 0;
    if (!text) return false;
    const std::size_t length = strnlen(text, kMaxCommandLineBytes + 1);
    if (length == 0) return false;
    if (length > kMaxCommandLineBytes) {
        sys::MessageBeep(0x30);
        return false;
    }
    // Our own copy: the tokenizer cuts it in place.
    std::string buffer(text, length);
    char* token = NextCommandLineToken(buffer.data());
    if (!token) return false;
    if (mode == kCommandLineMode) {
        token = NextCommandLineToken(nullptr);
        if (!token) return false;
    }
    if (frame != 0) sys::SendWindowMessage(frame, kMessageCloseSplash, 0, 0);

    bool printMode = false;
    for (; token; token = NextCommandLineToken(nullptr)) {
        if (strcasecmp(token, "/P") == 0) {
            printMode = true;
            continue;
        }
        if (strcasecmp(token, "/D") == 0) {
            NextCommandLineToken(nullptr);
            break;
        }
        const std::string path = ExpandToLongPathName(token);
        // A name that names no file is reported as such, not as a file of
        // the wrong kind; it is not processed further.
        FileSpec spec{};
        const FileError made = MakeFileSpec(0, 0, path.c_str(), &spec);
        if (made == kErrorFileNotFound) {
            AlertErrorCode(kErrorFileNotFound);
            continue;
        }
        FileDialogReply request{};
        if (made != kFileOk || !FillFileDialogReply(&request, path.c_str(), nullptr)) continue;
        request.fileType = GetFileTypeFromName(path.c_str());
        const std::string name = std::filesystem::path(path).filename().string();

        std::int16_t openCount = 0;
        const std::int16_t open = FindOpenDocument(request, name, &openCount);
        if (open >= 0) {
            FocusDocumentWindow(open);
            AfterFileToken();
            continue;
        }
        const std::int16_t checked =
            Services().checkDocumentFile ? Services().checkDocumentFile(request) : kMessageNotValidFile;
        const bool library = request.fileType == kFileTypeLibrary, book = request.fileType == kFileTypeBook;
        if (checked == 0) {
            if (library || book) {
                if (!printMode && library && Services().openLibraryFile) Services().openLibraryFile(request);
                if (!printMode && book && Services().openBookFile) Services().openBookFile(request);
                if (printMode) AlertErrorCode(kMessageNotValidFile);
            } else if (openCount < kMaxOpenDocuments) {
                SetCursorById(-1);
                std::int16_t openError = -1;
                if (Services().openDocumentWindow) openError = Services().openDocumentWindow(request, 2);
                const bool openedNow = openError == 0;
                AfterFileToken();
                if (printMode && openedNow) {
                    if (Services().printCurrentDocument) Services().printCurrentDocument();
                    DispatchMenuCommand(kCommandClose);
                }
            } else {
                printMode = false;
            }
        } else if (!printMode && library) {
            if (Services().openLibraryFile) Services().openLibraryFile(request);
        } else if (!printMode && book) {
            if (Services().openBookFile) Services().openBookFile(request);
        } else if (mode == kCommandLineMode) {
            AlertErrorCode(kMessageNotValidFile);
        } else {
            ImportDroppedFile(request, path);
        }
        AfterFileToken();
    }
    return printMode;
}

std::string BuildDroppedFileList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        if (path.empty() || path.find('"') != std::string::npos) continue;
        const bool quote = path.find(' ') != std::string::npos;
        const std::size_t need = path.size() + (quote ? 2 : 0) + 1;
        if (list.size() + need + 1 > kDroppedFileListBytes) break;
        if (quote) list += '"';
        list += path;
        if (quote) list += '"';
        list += ' ';
    }
    return list;
}

namespace {

void HandOverToProcessing(const std::u16string& commandLine, bool own) {
    // File names on this system are UTF-8.
    const std::string text = sys::Utf16ToUtf8(commandLine);
    const sys::WindowHandle frame = GetFrameWindow();
    if (frame != 0 && (!sys::IsWindowVisible(frame) || !sys::IsWindowEnabled(frame))) {
        sys::MessageBeep(0x30);
        return;
    }
    if (ProcessCommandLine(text.c_str(), kCommandLineMode) && own && frame != 0)
        sys::PostWindowMessage(frame, sys::kMessageClose, 0, 0);
}

}  // namespace

void InstallCommandLineHandler() { SetCommandLineHandler(HandOverToProcessing); }
