#include "print/print_styles.h"

#include <cstring>

#include "colour/print_settings.h"
#include "platform/byte_order.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "print/printer_description.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kPrintTexts = 519;
constexpr std::int16_t kTextPrinterDescription = 1;
constexpr std::int16_t kTextMedia = 2;
constexpr std::int16_t kTextDefinedByDriver = 5;
constexpr std::int16_t kTextAutomaticHeight = 18;
constexpr std::int16_t kTextNotApplicable = 34;
constexpr std::int16_t kTextCustom = 42;
constexpr std::int16_t kTextMediaSize = 47;
constexpr std::int16_t kTextScaling = 48;
constexpr std::int16_t kTextSeparations = 49;
constexpr std::int16_t kTextTiling = 50;
constexpr std::int16_t kTextOn = 51;
constexpr std::int16_t kTextOff = 52;
constexpr std::int16_t kTextManual = 53;
constexpr std::int16_t kTextAutomatic = 54;
constexpr std::int16_t kTextFitted = 55;
constexpr const char* kDescriptionSeparator = ";   ";

constexpr FourCharCode kListType = MakeFourCharCode("PJOB");
constexpr FourCharCode kFileCreator = MakeFourCharCode("VPR3");
constexpr FourCharCode kFileType = MakeFourCharCode("ZPJ ");

// The record's first 4 bytes and the settings block up to its strings, for
// files of the other byte order: 16-bit numbers, bit-field words (listed
// from the word's least significant bit in memory), 32-bit numbers and
// single bytes.
const std::int8_t kForeignRecordCodes[] = {
    2, 2,                                          // style flags, reserved
    -1, -1, -1, -2, -1, -4, -1, -1, -4,            // 0: the first settings word
    2, 2, 2,                                       // 2, 4, 6
    -1, -1, -1, -1, -1, -1, -1, -2, -2, -2, -1, -1, -1,  // 8
    -2, -1, -1, -1, -1, -2, -2, -2, -1, -1, -1, -1,      // 10
    -3, -1, -12,                                   // 12
    2, 2, 2,                                       // 14-19
    4, 4, 4, 4, 4, 4, 4, 4,                        // 20-51
    2, 2,                                          // 52-55
    1, 1, 1, 1, 1, 1, 1, 1,                        // 56-63
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,            // 64-203: seven groups of 20 bytes
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
    4, 4,                                          // 204-211
};
constexpr std::int32_t kForeignNumbersSize = 4 + 212;

std::string Text(std::int16_t index) { return GetIndexedString(kPrintTexts, index); }

std::uint16_t Swap16(std::uint16_t value) { return __builtin_bswap16(value); }

// A length-prefixed string in the other platform's character set becomes a
// NUL-terminated one in the field, cut to the field's size less one.
void PascalFieldToC(char* field, std::int32_t size) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(field);
    std::int32_t length = bytes[0];
    if (length > size - 1) length = size - 1;
    std::memmove(bytes, bytes + 1, static_cast<std::size_t>(length));
    std::memset(bytes + length, 0, static_cast<std::size_t>(size - length));
    MapCharacters(bytes, length, kFromFileForm);
}

std::string Measure(std::int16_t unit, Fixed value) {
    char buffer[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, buffer);
    return buffer;
}

std::uint16_t ReadWord(const void* bytes) {
    std::uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

Handle LoadPrintStyleList() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kNoHandle;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    const Handle resource = LoadResourceFromCurrentFile(kListType, 1);
    Handle copy = kNoHandle;
    if (resource != kNoHandle) {
        const std::int32_t size = GetHandleSize(resource);
        copy = AllocateHandle(size);
        if (copy != kNoHandle && size > 0) std::memcpy(DerefHandle(copy), DerefHandle(resource), static_cast<std::size_t>(size));
    }
    SetCurrentResourceFile(previous);
    return copy;
}

bool SavePrintStyleList(Handle list) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0 || list == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(list);
    Handle copy = AllocateHandle(size);
    if (copy == kNoHandle) return false;
    std::memcpy(DerefHandle(copy), DerefHandle(list), static_cast<std::size_t>(size));
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    if (Handle old = LoadResourceFromCurrentFile(kListType, 1); old != kNoHandle) RemoveResource(old);
    AddResource(copy, kListType, 1, "");
    const bool added = GetResourceError() == kResourceOk;
    if (added) WriteResourceData(copy);
    SetCurrentResourceFile(previous);
    if (!added) {
        FreeHandle(copy);
        return false;
    }
    return SavePreferencesFile(copy) == 0;
}

std::int32_t CountPrintStyles(Handle list) {
    if (list == kNoHandle) return 0;
    return PrintStyleCount(DerefHandleAs<const PrintStyleList>(list), GetHandleSize(list));
}

PrintStyleRecord* GetPrintStyle(Handle list, std::int32_t index) {
    if (index < 0 || index >= CountPrintStyles(list)) return nullptr;
    return PrintStyleAt(DerefHandleAs<PrintStyleList>(list), index);
}

std::string PrintStyleName(const PrintStyleRecord& record) {
    return std::string(record.name, strnlen(record.name, kPrintStyleNameSize - 1));
}

void SetPrintStyleName(PrintStyleRecord* record, const std::string& name) {
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, name.data(), std::min<std::size_t>(name.size(), kPrintStyleNameSize - 1));
}

bool AppendPrintStyle(Handle list, const PrintStyleRecord& record) {
    if (list == kNoHandle) return false;
    const std::int32_t count = CountPrintStyles(list);
    const std::int32_t size = kPrintStyleListHeaderSize + (count + 1) * kPrintStyleRecordSize;
    if (!ResizeHandle(list, size)) return false;
    auto* styles = DerefHandleAs<PrintStyleList>(list);
    std::memcpy(PrintStyleAt(styles, count), &record, sizeof record);
    styles->count = static_cast<std::uint16_t>(count + 1);
    return true;
}

void RemovePrintStyle(Handle list, std::int32_t index) {
    const std::int32_t count = CountPrintStyles(list);
    if (index < 0 || index >= count) return;
    auto* styles = DerefHandleAs<PrintStyleList>(list);
    std::memmove(PrintStyleAt(styles, index), PrintStyleAt(styles, index + 1),
                 static_cast<std::size_t>((count - index - 1) * kPrintStyleRecordSize));
    styles->count = static_cast<std::uint16_t>(count - 1);
    ResizeHandle(list, kPrintStyleListHeaderSize + (count - 1) * kPrintStyleRecordSize);
}

void MovePrintStyleRecord(Handle list, std::int32_t from, std::int32_t to) {
    const std::int32_t count = CountPrintStyles(list);
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
    auto* styles = DerefHandleAs<PrintStyleList>(list);
    const PrintStyleRecord moved = *PrintStyleAt(styles, from);
    if (from < to) {
        std::memmove(PrintStyleAt(styles, from), PrintStyleAt(styles, from + 1),
                     static_cast<std::size_t>((to - from) * kPrintStyleRecordSize));
    } else {
        std::memmove(PrintStyleAt(styles, to + 1), PrintStyleAt(styles, to),
                     static_cast<std::size_t>((from - to) * kPrintStyleRecordSize));
    }
    std::memcpy(PrintStyleAt(styles, to), &moved, sizeof moved);
}

bool PrintStyleNameTaken(Handle list, const std::string& name, std::int32_t except) {
    for (std::int32_t i = 0; i < CountPrintStyles(list); i++)
        if (i != except && CompareSystemTextNoCase(PrintStyleName(*GetPrintStyle(list, i)).c_str(), name.c_str()) == 0)
            return true;
    return false;
}

std::int32_t FindDefaultPrintStyle(Handle list) {
    for (std::int32_t i = CountPrintStyles(list); i-- > 0;)
        if (GetPrintStyle(list, i)->settings.firstWord & kPrintStyleDefault) return i;
    return -1;
}

// ---- Files ----------------------------------------------------------------------------

FileError WritePrintStyleFile(const char* path, Handle list, const std::vector<std::int32_t>& indexes) {
    FileError error = CreateEmptyFile(0, 0, path, kFileCreator, kFileType);
    if (error == kErrorFileExists) {
        DeleteFileByName(0, 0, path);
        error = CreateEmptyFile(0, 0, path, kFileCreator, kFileType);
    }
    if (error != kFileOk) return error;
    std::int16_t reference = 0;
    error = OpenFileReference(0, 0, path, kPermissionReadWrite, &reference);
    if (error != kFileOk) {
        DeleteFileByName(0, 0, path);
        return error;
    }
    const auto n = static_cast<std::int32_t>(indexes.size());
    auto write = [&](const void* data, std::int32_t length) {
        if (error != kFileOk) return;
        std::int32_t count = length;
        error = WriteToFile(reference, &count, data);
        if (error == kFileOk && count != length) error = kErrorDiskFull;
    };
    error = SetFileLength(reference, kPrintStyleFileHeaderSize + n * kPrintStyleRecordSize);
    if (error == kFileOk) error = SetFilePosition(reference, 1, 0);
    const std::uint16_t mark = kPrintStyleFileMark;
    write(&mark, 2);
    // The list's version and count; the count is then set to the file's.
    std::uint8_t header[kPrintStyleListHeaderSize] = {};
    if (list != kNoHandle && GetHandleSize(list) >= kPrintStyleListHeaderSize)
        std::memcpy(header, DerefHandle(list), sizeof header);
    write(header, sizeof header);
    for (std::int32_t index : indexes) {
        const PrintStyleRecord* held = GetPrintStyle(list, index);
        if (held == nullptr) {
            if (error == kFileOk) error = kErrorBadParameter;
            break;
        }
        PrintStyleRecord record = *held;
        record.styleFlags = 0;
        record.settings.firstWord = static_cast<std::uint16_t>(record.settings.firstWord & ~kPrintStyleDefault);
        write(&record, sizeof record);
    }
    if (error == kFileOk) error = SetFilePosition(reference, 1, 4);
    const std::uint16_t count = static_cast<std::uint16_t>(n);
    write(&count, 2);
    const FileError closed = CloseFileReference(reference);
    if (error == kFileOk) error = closed;
    if (error != kFileOk) DeleteFileByName(0, 0, path);
    return error;
}

void ConvertForeignPrintStyleName(PrintStyleRecord* record) { PascalFieldToC(record->name, kPrintStyleNameSize); }

void ConvertForeignPrintStyle(PrintStyleRecord* record) {
    SwapRecordWithTemplate(record, kForeignRecordCodes, static_cast<std::int32_t>(sizeof kForeignRecordCodes),
                           kForeignNumbersSize, kFromFileForm);
    PascalFieldToC(record->settings.descriptionName, sizeof record->settings.descriptionName);
    PascalFieldToC(record->settings.descriptionFile, sizeof record->settings.descriptionFile);
}

std::int16_t ReadPrintStyleFile(const char* path, Handle list, std::vector<std::int32_t>* added) {
    std::int16_t reference = 0;
    FileError error = OpenFileReference(0, 0, path, kPermissionRead, &reference);
    if (error != kFileOk) return error;
    auto read = [&](void* buffer, std::int32_t length) {
        std::int32_t count = length;
        const FileError result = ReadFromFile(reference, &count, buffer);
        if (result != kFileOk) return result;
        return count == length ? kFileOk : kErrorEndOfFile;
    };
    std::uint8_t header[kPrintStyleFileHeaderSize] = {};
    error = read(header, sizeof header);
    if (error != kFileOk) {
        CloseFileReference(reference);
        return error;
    }
    const bool foreign = ReadWord(header) != kPrintStyleFileMark;
    std::uint16_t version = ReadWord(header + 2), n = ReadWord(header + 4);
    if (foreign) {
        version = Swap16(version);
        n = Swap16(n);
    }
    if (version >= 1) {
        CloseFileReference(reference);
        return kErrorNewerPrintStyles;
    }
    for (std::int32_t i = 0; i < n; i++) {
        PrintStyleRecord record;
        error = read(&record, sizeof record);
        if (error != kFileOk) break;
        if (foreign) ConvertForeignPrintStyleName(&record);
        record.name[kPrintStyleNameSize - 1] = 0;
        const std::string name = PrintStyleName(record);
        bool exists = false;
        for (std::int32_t r = 0; r < CountPrintStyles(list) && !exists; r++)
            exists = PrintStyleName(*GetPrintStyle(list, r)) == name;
        if (exists) continue;
        if (foreign) ConvertForeignPrintStyle(&record);
        // An imported style is an ordinary one: the file cannot bring a
        // second default or a style that can never be deleted.
        record.styleFlags = 0;
        record.settings.firstWord = static_cast<std::uint16_t>(record.settings.firstWord & ~kPrintStyleDefault);
        record.settings.descriptionName[sizeof record.settings.descriptionName - 1] = 0;
        record.settings.descriptionFile[sizeof record.settings.descriptionFile - 1] = 0;
        if (!AppendPrintStyle(list, record)) {
            error = kErrorDiskFull;
            break;
        }
        if (added) added->push_back(CountPrintStyles(list) - 1);
    }
    CloseFileReference(reference);
    return error;
}

// ---- Description ----------------------------------------------------------------------

std::string DescribePrintStyle(Handle list, std::int32_t index) {
    const PrintStyleRecord* held = GetPrintStyle(list, index);
    PrintSettingsRecord* global = PrintSettings();
    if (held == nullptr || global == nullptr) return "";
    const PrintStyleSettings block = held->settings;
    std::memcpy(global, &block, sizeof block);
    SyncDescriptionName(0);
    SelectPrinterDescription(global->descriptionName);

    std::string text = Text(kTextPrinterDescription);
    text += std::string(global->descriptionName, strnlen(global->descriptionName, sizeof global->descriptionName));

    std::string media;
    Fixed width = 0, height = 0;
    if (global->descriptionFlags & kDescNoPageSetup) {
        media = Text(kTextDefinedByDriver);
    } else if (!(global->descriptionFlags & kDescCustomSize) || block.paperSizeIndex != 0) {
        std::int16_t size = static_cast<std::int16_t>(block.paperSizeIndex);
        std::int16_t paper[4] = {}, imageable[4] = {};
        PageSizeInfo(1, &size, &media, paper, imageable);
        size = static_cast<std::int16_t>(block.paperSizeIndex);
        PageSizeInfo(0, &size, nullptr, paper, imageable);
        width = static_cast<Fixed>((paper[2] - paper[0]) * 0x10000);
        height = static_cast<Fixed>((paper[3] - paper[1]) * 0x10000);
    } else {
        media = Text(kTextCustom);
        width = static_cast<Fixed>((block.paperWidth >> 16) * 0x10000);
        height = (block.positioning & kPaperHeightAutomatic) ? 0 : static_cast<Fixed>((block.paperHeight >> 16) * 0x10000);
    }
    text += kDescriptionSeparator + Text(kTextMedia) + media;

    std::string size;
    if (width == 0 && height == 0) {
        size = Text(kTextNotApplicable);
    } else {
        size = Measure(kUnitDocumentHorizontal, width) + " \xD7 " +
               (height == 0 ? Text(kTextAutomaticHeight) : Measure(kUnitDocumentVertical, height));
    }
    text += kDescriptionSeparator + Text(kTextMediaSize) + size;

    const std::string scaling = (block.jobFlags & kJobFitInPrintArea)
                                    ? Text(kTextFitted)
                                    : Measure(kUnitPercent, block.scale != 0 ? FixedDivide(0x10000, block.scale) : 0x10000);
    text += kDescriptionSeparator + Text(kTextScaling) + scaling;
    text += kDescriptionSeparator + Text(kTextSeparations) + Text((block.jobFlags & kJobSeparations) ? kTextOn : kTextOff);
    const std::uint32_t tiling = (block.jobFlags & kJobTilingMask) >> kJobTilingShift;
    text += kDescriptionSeparator + Text(kTextTiling) +
            Text(tiling == 2 ? kTextAutomatic : tiling == 1 ? kTextManual : kTextOff);
    return text;
}
