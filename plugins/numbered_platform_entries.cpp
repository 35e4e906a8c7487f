#include "plugins/numbered_platform_entries.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "platform/resource_file.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/module_error_texts.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/preference_field_entries.h"
#include "system/menu/menu.h"
#include "typography/document_data.h"
#include "ui/cell_list.h"
#include "ui/data_container.h"
#include "ui/filter_registry.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kBadArgument = -50;

std::int32_t CopyOut(const std::string& text, char* out, std::int32_t size) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<std::int32_t>(n);
}

// The text when it ends within `limit` bytes, else false.
bool BoundedText(const char* text, std::size_t limit, std::string* out) {
    if (text == nullptr) return false;
    const std::size_t length = strnlen(text, limit);
    if (length == limit) return false;
    out->assign(text, length);
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

void PutWord16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }
void PutWord32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

std::int32_t HostGetErrorMessage(std::int16_t code, char* buffer) {
    if (buffer == nullptr) return kBadArgument;
    return CopyOut(GetErrorMessageText(code), buffer, kHostStringBytes);
}

std::int32_t HostGetErrorCodeText(std::int16_t code, char* buffer) {
    if (buffer == nullptr) return kBadArgument;
    if (ReadModuleErrorText(code, buffer, kHostStringBytes)) return 1;
    buffer[0] = 0;
    return 0;
}

std::int32_t HostResolveFolderPath(std::int16_t folder, std::int16_t* directory, char* path) {
    if (path == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    path[0] = 0;
    // Built into a buffer of the published size, so a path never runs past it.
    char full[kHostPathBytes] = {};
    std::int32_t id = 0;
    const std::int16_t error = GetFolderPathAndId(folder, directory ? &id : nullptr, full, kHostPathBytes);
    if (error != 0) return error;
    std::memcpy(path, full, std::strlen(full) + 1);
    if (directory) *directory = static_cast<std::int16_t>(id);
    return 0;
}

std::int32_t HostRegisterFileFilterEx(FourCharCode type, const char* name, std::uint32_t flags, const char* suffixes) {
    constexpr std::size_t kMostSuffixes = 8;
    std::string list;
    if (!BoundedText(suffixes, kHostStringBytes, &list)) return 0;
    const std::vector<std::string> parts = Split(list, ';');
    if (parts.size() > kMostSuffixes) return 0;
    // Letters and digits only: a suffix never carries a folder, a wildcard or
    // a second dot into the dialogs' patterns or the file layer.
    for (const std::string& s : parts) {
        if (s.empty() || s.size() > 4) return 0;
        for (char c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    }
    const std::int32_t result = RegisterTextImportFilter(type, name, flags);
    if (result == 0) return 0;
    for (const std::string& s : parts) {
        FourCharCode code = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
            code |= static_cast<FourCharCode>(c) << (8 * i);
        }
        AddImportFilterExtension(type, code);
    }
    return result;
}

std::int32_t HostReadNeResourceTable(void* buffer, std::int32_t capacity) {
    if (capacity < 0 || (buffer == nullptr && capacity > 0)) return kBadArgument;
    const ModuleRecord* module = GetModuleRecord(GetCurrentModuleIndex());
    if (module == nullptr) return kResourceFileNotOpen;
    const std::uint16_t file = module->resourceFile;
    const ResourceMap* map = file == kNoResourceFile || file == 0 ? nullptr
                                                                  : FindResourceMapByRef(static_cast<std::int16_t>(file));
    // The program's own file is no module's to publish.
    if (map == nullptr || map->reference == GetProgramResourceFile()) return kResourceFileNotOpen;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int32_t room = capacity / kPublishedResourceEntrySize;
    std::int32_t count = 0;
    for (const ResourceTypeEntry& type : map->types)
        for (const ResourceRefEntry& ref : type.references) {
            if (count < room) {
                std::uint8_t* at = out + std::size_t(count) * kPublishedResourceEntrySize;
                std::uint32_t size = 0xFFFFFFFF;
                if (ref.handle != kNoHandle && GetHandleSize(ref.handle) >= 0)
                    size = static_cast<std::uint32_t>(GetHandleSize(ref.handle));
                else if (ref.dataSize != kSizeFromLengthWord)
                    size = ref.dataSize;
                PutWord32(at, type.type);
                PutWord16(at + 4, ref.id);
                PutWord16(at + 6, ref.attributes);
                PutWord32(at + 8, size);
            }
            if (count < 0x7FFFFFFF) ++count;
        }
    return count;
}

std::uint32_t HostDisposeComboBoxItems(std::int32_t item, std::uint32_t /*argument*/) {
    ClearFrameworkError();
    std::int32_t count = 0;
    if (std::uint32_t error = GetListRowCount(item, &count)) return error;
    return count > 0 ? DeleteAllListRows(item) : 0;
}

std::int32_t HostDrawLabelledSwatch(const void* swatch, const char* text) {
    std::string label;
    if (swatch == nullptr || !BoundedText(text, kHostStringBytes, &label) || !CellListsStarted()) return 0;
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == 0) return 0;
    SwatchCellDescriptor d;
    std::memcpy(&d, swatch, sizeof d);
    // Only a list the program itself holds is read for the colour.
    const auto list = static_cast<Handle>(d.list);
    if (list != kNoHandle && list != GetCurrentColorList() && list != GetDefaultColorList()) return 0;
    std::memset(d.zero, 0, sizeof d.zero);
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != 0) return 0;
    const auto dc = static_cast<std::uintptr_t>(port->dc);
    std::int32_t width = 0, height = 0;
    bool drawn = AddSwatchCell(cells, kPositionLast, 0, &d) == 0 &&
                 AddTextCell(cells, kPositionLast, 0, 0, 0, label.c_str()) == 0 &&
                 MeasureCellList(cells, dc, &width, &height) == 0;
    if (drawn) {
        const ShortPoint pen = port->penLocation;
        drawn = DrawCellList(cells, dc, pen.h, pen.v, pen.h + width, pen.v + height) == 0;
    }
    DisposeCellList(cells);
    return drawn ? 1 : 0;
}

std::int32_t HostConvertMenuAmpersands(const char* text, std::int32_t strip, char* out) {
    std::string in;
    if (out == nullptr || !BoundedText(text, kHostStringBytes, &in)) return kBadArgument;
    return CopyOut(ConvertMenuAmpersands(in, strip != 0), out, kHostStringBytes);
}

std::int32_t HostParseMenuItemList(std::uintptr_t menu, const char* text, std::int32_t firstId) {
    constexpr std::size_t kMostBytes = 4096, kMostEntries = 256, kMostEntryBytes = 255;
    const auto handle = static_cast<sys::MenuHandle>(menu);
    std::string list;
    if (menu == 0 || menu > 0xFFFFFFFFu || !sys::IsMenu(handle) || !BoundedText(text, kMostBytes, &list))
        return kBadArgument;
    const std::vector<std::string> entries = Split(list, ';');
    if (entries.size() > kMostEntries || firstId < 0 ||
        std::int64_t{firstId} + std::int64_t(entries.size()) - 1 > 0xFFFF)
        return kBadArgument;
    for (const std::string& e : entries)
        if (e.empty() || e.size() > kMostEntryBytes) return kBadArgument;
    std::int32_t appended = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool separator = entries[i] == "-";
        const std::uint64_t id = separator ? 0 : static_cast<std::uint64_t>(firstId) + i;
        if (!AppendMenuEntry(handle, separator ? sys::kMenuSeparator : sys::kMenuString, id,
                             separator ? "" : entries[i].c_str()))
            return -108;
        ++appended;
    }
    return appended;
}

const DrawingProcs* GetStandardDrawingProcs() {
    static DrawingProcs published;
    InitDrawingProcs(&published);
    return &published;
}

namespace {
bool FindOpenPort(GraphicsPort* port, void* data) {
    auto* wanted = static_cast<std::pair<const GraphicsPort*, bool>*>(data);
    if (port == wanted->first) wanted->second = true;
    return !wanted->second;
}
}  // namespace

std::int32_t HostOpenGraphicsPort(GraphicsPort* port) {
    if (port == nullptr) return 0;
    std::pair<const GraphicsPort*, bool> wanted{port, false};
    ForEachGraphicsPort(&FindOpenPort, &wanted);
    if (wanted.second) return 0;
    OpenGraphicsPort(port);
    return 1;
}

Handle HostLoadResourceInFile(std::int16_t file, FourCharCode type, std::int16_t id) {
    if (file <= 0 || FindResourceMapByRef(file) == nullptr) return kNoHandle;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    Handle found = LoadResourceFromCurrentFile(type, id);
    SetCurrentResourceFile(current);
    return found;
}


void RegisterNumberedPlatformEntries() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {638, HostAddress<&HostGetErrorMessage>()},
        {643, HostAddress<&HostGetErrorCodeText>()},
        {661, HostAddress<&HostResolveFolderPath>()},
        {734, HostAddress<&HostRegisterFileFilterEx>()},
        {1522, HostAddress<&HostReadNeResourceTable>()},
        {1535, HostAddress<&CopyContainerEntry>()},
        {1537, HostAddress<&ResizeContainerEntry>()},
        {2449, HostAddress<&HostParseMenuItemList>()},
        {2579, HostAddress<&GetStandardDrawingProcs>()},
        {2684, HostAddress<&HostOpenGraphicsPort>()},
        {2732, HostAddress<&HostLoadResourceInFile>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here.
    static const Entry areaEntries[] = {
        // Window utilities (bitmaps, fonts, menu items, tracking loops).
        {1875, HostAddress<&HostConvertMenuAmpersands>()},
        // List data containers: walking a container's entries.
        {1529, HostAddress<&CountContainerEntries>()},
        {1530, HostAddress<&GetNextContainerEntry>()},
        {1531, HostAddress<&GetContainerLockCount>()},
        {1532, HostAddress<&FindContainerEntryOfAddress>()},
        // The memory manager (pointers and relocatable handles).
        {2783, HostAddress<&IsLivePointer>()},
        {2784, HostAddress<&DisposeHandleAndClear>()},
        // Dialog combo boxes and colour swatches.
        {1030, HostAddress<&HostDisposeComboBoxItems>()},
        {1037, HostAddress<&HostDrawLabelledSwatch>()},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
}
