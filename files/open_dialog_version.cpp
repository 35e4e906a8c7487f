#include "files/open_dialog_version.h"

#include <cstring>
#include <filesystem>

#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/file_kinds.h"
#include "model/block_stream.h"
#include "platform/byte_order.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/dialogs/file_dialog.h"
#include "ui/application_preferences.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kVersionNames = 511;
constexpr std::int16_t kVersionLabel = 204;
constexpr std::int16_t kCreatedLabel = 205;
constexpr std::int16_t kUnknown = 206;
constexpr std::int16_t kMacOS = 340;
constexpr std::int16_t kEarlyAccess = 341;
constexpr FourCharCode kVersionTableType = MakeFourCharCode("DOCV");
constexpr std::uint8_t kVariantType[4] = {'V', 'P', 'R', 'a'};

struct LastShown {
    FourCharCode type = static_cast<FourCharCode>(-1);
    std::string path;
};
LastShown Last;

// The name index of a DOCV table at a position; 0 outside the table,
// whose entries are all the tables hold (a version or creator beyond them
// is unknown).
std::int32_t VersionIndex(std::int16_t table, std::int32_t position) {
    const Handle h = LoadResourceByType(kVersionTableType, table);
    if (h == kNoHandle || position < 0 || position >= GetHandleSize(h)) return 0;
    return DerefHandleAs<std::uint8_t>(h)[position];
}

std::string VersionName(std::int32_t index) {
    if (index < 1 || index > CountIndexedStrings(kVersionNames)) return GetIndexedString(kStartupStrings, kUnknown);
    return GetIndexedString(kVersionNames, static_cast<std::int16_t>(index));
}

bool PreviewTurnedOff() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(GetApplicationPreferences());
    return bytes && !(bytes[25] & 0x02) && (bytes[225] & 0x20);
}

std::int32_t HeaderBlockSize(std::uint16_t version, bool big) {
    if (version <= 47) return 0;
    if (big ? version <= 57 : version <= 61) return 272;
    if (version <= 63) return 312;
    return 512;
}

}  // namespace

void ForgetLastVersionFile() { Last = LastShown{}; }

std::int16_t ReadCreatorVersion(std::int16_t fileRef, std::uint16_t formatVersion, std::int16_t* out) {
    *out = 0;
    const bool big = ReadingByteOrder == kByteOrderMotorola;
    const std::int32_t size = HeaderBlockSize(formatVersion, big);
    if (size == 0) return 0;
    std::uint8_t block[512] = {};
    std::int32_t count = size;
    const FileError error = ReadFromFile(fileRef, &count, block);
    if (error != kFileOk) return static_cast<std::int16_t>(error);
    const std::int16_t templateId = formatVersion < 59 ? 14 : formatVersion <= 62 ? 4 : formatVersion == 63 ? 39 : 46;
    const std::int32_t at = size == 512 ? 110 : 146;
    if (big && !SwapRecordByTemplate(block, templateId, size, kFromFileForm)) {
        // Without the template the field is read in the file's order.
        *out = static_cast<std::int16_t>(block[at] << 8 | block[at + 1]);
        return 0;
    }
    std::memcpy(out, block + at, 2);
    return 0;
}

std::string BuildVersionLine(FourCharCode type, const char* path) {
    std::string version, creator;
    HeaderSummary summary{};
    std::int16_t check = -1;
    std::int16_t creatorVersion = 0;
    const bool quiet = QuietDocumentRead;
    QuietDocumentRead = true;
    if (type != 0 && path && *path) {
        std::int16_t reference = 0;
        if (OpenFileReference(0, kRootDirectoryId, path, kPermissionRead, &reference) == kFileOk) {
            check = CheckDocumentHeader(path, reference, &summary, nullptr);
            if (check == 0 && type != kKindBook) {
                if (summary.formatVersion < 39) SetFilePosition(reference, 3, 82);
                ReadCreatorVersion(reference, summary.formatVersion, &creatorVersion);
            }
            CloseFileReference(reference);
        }
    }
    QuietDocumentRead = quiet;
    ReadingByteOrder = kByteOrderIntel;
    if (check != 0 && check != kErrorCannotOpenVersion) return "";

    const bool big = summary.byteOrder == kByteOrderMotorola;
    const bool book = summary.bookMark == kBookMark;
    const bool variant = std::memcmp(&summary.fileType, kVariantType, 4) == 0;
    const std::int32_t format = static_cast<std::int16_t>(summary.formatVersion);
    std::int32_t versionIndex = -1;
    version = GetIndexedString(kStartupStrings, kVersionLabel);
    if (format < 0) {
        version += GetIndexedString(kStartupStrings, kUnknown);
    } else if (book) {
        versionIndex = VersionIndex(132, format - 11);
        version += VersionName(versionIndex);
        if (big) version += GetIndexedString(kStartupStrings, kMacOS);
    } else if (big && format >= 32 && format <= 65) {
        versionIndex = VersionIndex(128, format - 32);
        if (variant && format == 58) versionIndex--;
        version += VersionName(versionIndex);
    } else if (!big && format >= 56 && format <= 65) {
        versionIndex = VersionIndex(130, format >= 58 ? format - 58 : format - 56);
        version += VersionName(versionIndex);
    } else {
        version += GetIndexedString(kStartupStrings, kUnknown);
    }
    if (versionIndex == 0) versionIndex = -1;
    if (check == 0 && !book) {
        if (variant) version += GetIndexedString(kStartupStrings, kEarlyAccess);
        std::int32_t creatorIndex = -1;
        creator = GetIndexedString(kStartupStrings, kCreatedLabel);
        if (creatorVersion >= 1 && creatorVersion <= 10) {
            creatorIndex = VersionIndex(big ? 129 : 131, creatorVersion - 1);
            if (variant && creatorVersion == 6) creatorIndex--;
            if (creatorIndex < 1) creatorIndex = -1;
        }
        creator += VersionName(creatorIndex);
        if (big) version += GetIndexedString(kStartupStrings, kMacOS);
        if (creatorIndex < versionIndex) version += " " + creator;
    }
    // The dialogs' own type match decides the kind where it knows one.
    FourCharCode matched = type;
    if (!MatchFileTypeFilter(path, 0, 0, &matched, nullptr, 0) || FindFileKind(matched) < 0) matched = type;
    const int kind = FindFileKind(matched);
    if (kind < 0) return version;
    std::string line = GetFileKind(kind)->name;
    if (kind == 0) line += " ";
    if (kind >= 5 && kind <= 9) return line;
    return line + version;
}

void OpenDialogVersionHook(sys::WindowHandle dialog, FourCharCode type, const char* path) {
    const std::string chosen = path ? path : "";
    const sys::WindowHandle item = sys::GetDialogItem(dialog, kOpenDialogVersionItem);
    if (type == Last.type && chosen == Last.path) {
        sys::SetWindowText(item, "");
        sys::ShowWindow(item, sys::kShowHide);
        Last.path.clear();
        return;
    }
    Last.type = type;
    Last.path = chosen;
    const std::string line = BuildVersionLine(type, chosen.c_str());
    sys::SetWindowText(item, line.c_str());
    sys::ShowWindow(item, line.empty() ? sys::kShowHide : sys::kShowNormal);
}

intptr_t OpenFileDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) {
        ForgetLastVersionFile();
        return 1;
    }
    if (message != sys::kMessageNotify) return 0;
    const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
    switch (notify->header.code) {
    case sys::kFileNotifyTypeChange: SetDefaultExtFromFilter(notify); break;
    case sys::kFileNotifyFileOk:
        ReadModifierKeys();
        CopyModifiersToEvent(&GetCurrentEvent());
        break;
    case sys::kFileNotifyInitDone: CenterWindowOverParent(sys::GetParentWindow(page)); break;
    case sys::kFileNotifySelChange: {
        char path[260] = {};
        const intptr_t length = sys::SendWindowMessage(sys::GetParentWindow(page), sys::kFileDialogGetFilePath,
                                                        sizeof path, reinterpret_cast<sys::LParam>(path));
        std::error_code ignored;
        std::string chosen = length > 0 ? path : "";
        if (!chosen.empty() && std::filesystem::is_directory(chosen, ignored)) chosen.clear();
        const FourCharCode type = chosen.empty() ? 0 : GetFileTypeFromName(chosen.c_str());
        FileDialogReply& reply = LastFileDialogReply();
        std::strncpy(reply.path, chosen.c_str(), sizeof reply.path - 1);
        reply.fileType = type;
        if (!PreviewTurnedOff()) OpenDialogVersionHook(page, type, chosen.c_str());
        break;
    }
    default: break;
    }
    return 0;
}
