#include "typography/aux_dictionary_command.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "model/document.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/four_char_code.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/messages.h"
#include "typography/language_block.h"
#include "typography/spelling_auxiliary.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/interface_resources.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kDocumentTitle = 258;
constexpr std::int16_t kDefaultTitle = 260;
constexpr std::int16_t kDefaultGroupLabel = 75;
constexpr std::int16_t kNoneText = 78;
constexpr std::int16_t kDictionaryTypes = 617;
constexpr FourCharCode kRecordType = MakeFourCharCode("DAUX");
constexpr std::int16_t kSettingRecord = 1;
constexpr std::int16_t kDefaultRecord = 2;
constexpr std::int32_t kTypedPathLimit = 260;

struct AuxCommandSession {
    std::string name;  // the attached dictionary's file name, for display
    bool newPressed = false;
    sys::FileDialogRequest* request = nullptr;
};
AuxCommandSession gAux;

bool HaveDocument() {
    return CurrentDocument != nullptr && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

bool Attached() {
    return HaveDocument() ? CurrentDocument->auxiliaryDictionary != kNoHandle : GetAuxiliaryDictionarySetting() != 0;
}

// A resource of the preferences file takes the bytes: resized where the
// file has it, else added there; then the file is written.
void WritePreferenceResource(std::int16_t id, const void* bytes, std::int32_t size) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    Handle resource = LoadResourceByType(kRecordType, id);
    if (resource != kNoHandle && GetResourceHomeFile(resource) == preferences) {
        if (!ResizeHandle(resource, size)) return;
        std::memcpy(DerefHandle(resource), bytes, static_cast<std::size_t>(size));
        SavePreferencesFile(resource);
        return;
    }
    Handle copy = AllocateHandle(size);
    if (copy == kNoHandle) return;
    std::memcpy(DerefHandle(copy), bytes, static_cast<std::size_t>(size));
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    AddResource(copy, kRecordType, id, "");
    SetCurrentResourceFile(previous);
    if (GetResourceError() == kResourceOk) SavePreferencesFile(copy);
}

void SetDefaultFlag(std::uint8_t on) {
    WritePreferenceResource(kSettingRecord, &on, 1);
    SetAuxiliaryDictionarySetting(on);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsExistingFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

bool IsFolderPath(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

void ShowName(sys::WindowHandle page) {
    const bool attached = Attached();
    const sys::WindowHandle name = sys::GetDialogItem(page, kAuxPageName);
    const InterfaceResources& fonts = GetInterfaceResources();
    if (name) {
        sys::SendWindowMessage(name, sys::kMessageSetFont, attached ? fonts.dialogFont : fonts.dialogItalicFont, 0);
        sys::SetWindowText(name, attached ? gAux.name : GetIndexedString(kInterfaceTexts, kNoneText));
    }
    sys::EnableWindow(sys::GetDialogItem(page, kAuxPageClose), attached);
}

void PressedNew(sys::WindowHandle page) {
    const sys::WindowHandle dialog = sys::GetParentWindow(page);
    char typed[kTypedPathLimit + 1] = {};
    sys::SendWindowMessage(dialog, sys::kFileDialogGetFilePath, kTypedPathLimit, reinterpret_cast<sys::LParam>(typed));
    typed[kTypedPathLimit] = '\0';
    const std::string path = typed;
    const std::string field = sys::GetDialogItemText(dialog, sys::kFileNameEditId);
    if (path.empty() || field.empty() || IsFolderPath(path)) return;
    if (IsExistingFile(path)) {
        SetMessageParameters(path.c_str(), "", "", "");
        if (AlertWithWarningIcon(kAlertOverwriteFile, nullptr) == kAlertButtonNo) return;
    }
    if (gAux.request) gAux.request->flags &= ~sys::kFileMustExist;
    gAux.newPressed = true;
    sys::SendWindowMessage(dialog, sys::kFileDialogSetControlText, sys::kFileNameEditId,
                           reinterpret_cast<sys::LParam>(path.c_str()));
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
}

void PressedClose(sys::WindowHandle page) {
    if (!HaveDocument()) {
        SetDefaultFlag(0);
    } else {
        DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
        MarkDocumentModified();
    }
    sys::SendWindowMessage(sys::GetParentWindow(page), sys::kMessageCommand,
                           sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
}

}  // namespace

intptr_t AuxiliaryDictionaryDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam,
                                       sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog:
            gAux.request = reinterpret_cast<sys::FileDialogRequest*>(lParam);
            if (!HaveDocument())
                sys::SetDialogItemText(page, kAuxPageGroup, GetIndexedString(kInterfaceTexts, kDefaultGroupLabel));
            ShowName(page);
            return 1;
        case sys::kMessageNotify: {
            const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
            if (notify == nullptr) return 0;
            if (notify->header.code == sys::kFileNotifyTypeChange) SetDefaultExtFromFilter(notify);
            else if (notify->header.code == sys::kFileNotifyInitDone) CenterWindowOverParent(sys::GetParentWindow(page));
            return 0;
        }
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (code != sys::kButtonClicked) return 0;
            if (id == kAuxPageNew) PressedNew(page);
            else if (id == kAuxPageClose) PressedClose(page);
            else return 0;
            return 1;
        }
        default: return 0;
    }
}

void ChooseAuxiliaryDictionary() {
    gAux = AuxCommandSession{};
    std::string savedFolder;
    std::int16_t savedVolume = 0;
    std::int32_t savedDirectory = 0;
    const bool haveSaved = GetCurrentDirectoryRef(&savedFolder, &savedVolume, &savedDirectory) == kFileOk;
    const bool document = HaveDocument();
    std::string current;
    if (Attached() && GetAuxiliaryDictionaryPath(&current)) {
        std::int16_t volume = 0;
        const std::int16_t file = OpenFileReadOnlyWithFallback(&volume, 0, current.c_str());
        if (file != 0) {
            const std::size_t slash = current.find_last_of('/');
            if (slash != std::string::npos && slash > 0) SetCurrentDirectoryRef(current.substr(0, slash).c_str(), 0, 0);
            CloseFileReference(file);
        }
        gAux.name = BaseName(current);
    }
    const std::string title = GetIndexedString(kInterfaceTexts, document ? kDocumentTitle : kDefaultTitle);
    sys::DialogTemplate page;
    const bool havePage = ReadDialogTemplate(kAuxiliaryDictionaryPage, &page);
    FileDialogReply reply{};
    const bool chosen = RunOpenFileDialog(0, 0, title.c_str(), GetFileTypeList(kDictionaryTypes),
                                          AuxiliaryDictionaryDialogHook, havePage ? &page : nullptr, &reply, nullptr,
                                          nullptr) && reply.good;
    std::string path;
    if (chosen && !gAux.newPressed) {
        const std::int16_t error = ValidateAuxiliaryDictionary(0, 0, reply.path);
        if (error != 0) AlertErrorCode(error);
        else path = reply.path;
    } else if (chosen && gAux.newPressed && reply.path[0] != '\0') {
        FileSpec spec{};
        FileError error = MakeFileSpec(0, 0, reply.path, &spec);
        if (error == kFileOk)
            error = CreateAndOpenFile(&spec, nullptr, MakeFourCharCode("VPR3"), MakeFourCharCode("VDCT"), 0, nullptr);
        if (error != kFileOk) AlertErrorCode(error);
        else path = reply.path;
    }
    if (!path.empty()) {
        char full[256] = {};
        std::strncpy(full, path.c_str(), sizeof full - 1);
        std::int16_t volume = 0;
        std::int32_t directory = 0;
        const FileError error = ExpandToFullPath(full, 0, &volume, &directory);
        if (error != kFileOk) {
            AlertErrorCode(error);
        } else if (Handle record = NewAuxiliaryDictionaryRecord(full, volume, directory); record != kNoHandle) {
            if (!document) {
                WritePreferenceResource(kDefaultRecord, DerefHandle(record), GetHandleSize(record));
                FreeHandle(record);
                SetDefaultFlag(1);
            } else {
                DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
                CurrentDocument->auxiliaryDictionary = record;
                MarkDocumentModified();
            }
        }
    }
    if (haveSaved) SetCurrentDirectoryRef(savedFolder.c_str(), savedVolume, savedDirectory);
    gAux = AuxCommandSession{};
}
