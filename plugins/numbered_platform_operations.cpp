#include "plugins/numbered_platform_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "platform/attention.h"
#include "platform/control_resources.h"
#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/menus.h"
#include "platform/message_parameters.h"
#include "platform/pixel_map.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "shell/language_modules.h"
#include "system/draw/draw.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/preference_field_entries.h"

namespace {

void CopyOut(const std::string& text, char* out, std::int32_t size) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

std::uint32_t GetResourceInstance() {
    const std::int16_t module = GetInterfaceLanguageResourceFile();
    const std::int16_t file = module > 0 ? module : GetProgramResourceFile();
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(file));
}

std::int16_t HostOpenResourceFileByName(const char* name) {
    if (name == nullptr || name[0] == 0) return -1;
    return OpenResourceFileOnVolume(name, 0, kPermissionDefault);
}

void HostGetResourceInfo(Handle handle, std::int16_t* id, FourCharCode* type, char* name) {
    std::int16_t foundId = 0;
    FourCharCode foundType = 0;
    std::string foundName;
    GetResourceInfo(handle, &foundId, &foundType, &foundName);
    if (GetResourceError() != kResourceOk) return;
    if (id) *id = foundId;
    if (type) *type = foundType;
    if (name) CopyOut(foundName, name, kHostStringBytes);
}

std::int32_t HostBuildFullPath(std::int16_t volume, std::int32_t directory, const char* name, char* path) {
    if (path == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    std::string full;
    const FileError error = BuildFullPath(volume, directory, name ? name : "", full);
    CopyOut(error == kFileOk ? full : std::string(), path, kHostPathBytes);
    return error;
}

Fixed FixedAtan2(Fixed a, Fixed b) { return FixedArcTangent(b, a); }

Fixed FixedSquareRoot(Fixed a) {
    if (a <= 0) return 0;
    return static_cast<Fixed>(std::llround(std::sqrt(static_cast<double>(a) * 65536.0)));
}

void HostSetMenuEntryCheck(std::uint32_t menu, std::int32_t position, std::int32_t checked, std::int32_t byPosition) {
    CheckMenuEntry(static_cast<sys::MenuHandle>(menu), position, checked != 0, byPosition != 0);
}

void HostResetPrintRecord(Handle record) {
    if (record != kNoHandle) SetPrintRecordDefaults(record);
}

std::int32_t HostRunPrintSetupDialog(Handle record) {
    if (record == kNoHandle || GetHandleSize(record) < kPrintRecordFixedSize) return 0;
    return PrinterPropertiesForRecord(record) ? 1 : 0;
}

std::int16_t HostNewOffscreenWorld(OffscreenWorld** out, std::int32_t depth, const ShortRect* bounds, Handle colorTable,
                                   Handle device, std::uint32_t flags) {
    if (out == nullptr || bounds == nullptr) return kWorldBadArgument;
    return NewOffscreenWorld(out, depth, *bounds, colorTable, device, flags);
}

Handle HostNewWorldDevice(std::int32_t depth, const ShortRect* bounds, Handle colorTable) {
    if (bounds == nullptr) return kNoHandle;
    return NewWorldDevice(depth, *bounds, colorTable);
}

void HostDisposeOffscreenBuffer(Handle buffer) {
    if (IsOffscreenBuffer(buffer)) DisposeOffscreenBuffer(buffer);
}

PixelMapRecord* HostLockOffscreenBuffer(Handle buffer) {
    return IsOffscreenBuffer(buffer) ? LockOffscreenBuffer(buffer) : nullptr;
}

void HostUnlockOffscreenBuffer(Handle buffer) {
    if (IsOffscreenBuffer(buffer)) UnlockOffscreenBuffer(buffer);
}

PixelMapRecord* HostSelectOffscreenBuffer(Handle buffer) {
    return IsOffscreenBuffer(buffer) ? SelectOffscreenBuffer(buffer) : nullptr;
}

void HostCopyPixelMapRecord(Handle from, Handle to) {
    constexpr auto kSize = static_cast<std::int32_t>(sizeof(PixelMapRecord));
    if (from == kNoHandle || to == kNoHandle || GetHandleSize(from) < kSize || GetHandleSize(to) < kSize) return;
    CopyPixelMapRecord(from, to);
}

const std::uint8_t* GetDibBits(const void* record) {
    if (record == nullptr) return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, bytes, 4);
    constexpr std::uint32_t kMostColors = 256;
    if (headerSize == 12) {
        std::uint16_t depth = 0;
        std::memcpy(&depth, bytes + 10, 2);
        const std::uint32_t entries = depth <= 8 ? 1u << depth : 0;
        return bytes + 12 + entries * 3;
    }
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return nullptr;
    sys::BitmapInfoHeader header;
    std::memcpy(&header, bytes, sizeof header);
    std::uint32_t entries = header.clrUsed != 0 ? header.clrUsed : (header.bitCount <= 8 ? 1u << header.bitCount : 0);
    if (header.bitCount <= 8) entries = std::min(entries, 1u << header.bitCount);
    entries = std::min(entries, kMostColors);
    const std::uint32_t masks = header.compression == sys::kCompressionBitFields && headerSize == 40 ? 12 : 0;
    return bytes + headerSize + masks + entries * 4;
}

const std::uint8_t* GetPatternTableAddress() {
    constexpr int kPatterns = 5, kPatternBytes = 8;
    static std::uint8_t published[kPatterns * kPatternBytes];
    for (int i = 0; i < kPatterns; i++)
        std::memcpy(published + i * kPatternBytes, StandardPatternBits(static_cast<StandardPattern>(i)), kPatternBytes);
    return published;
}

std::int32_t AddStringToResource(Handle list, const char* text, std::int32_t position, std::int32_t /*reserved*/) {
    constexpr std::int32_t kBad = -50;
    const std::int32_t size = list != kNoHandle ? GetHandleSize(list) : 0;
    if (size < 2 || text == nullptr) return kBad;
    const std::size_t textLength = strnlen(text, 256);
    if (textLength == 256) return kBad;
    const auto* data = DerefHandleAs<std::uint8_t>(list);
    const std::uint16_t count = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    if (count == 0xFFFF) return kBad;
    // Every string the count names must end within the list.
    std::vector<std::int32_t> starts;
    std::int32_t at = 2;
    for (std::uint16_t i = 0; i < count; i++) {
        const void* nul = std::memchr(data + at, 0, static_cast<std::size_t>(size - at));
        if (nul == nullptr) return kBad;
        starts.push_back(at);
        at = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - data) + 1;
    }
    const std::int32_t index = position >= 1 && position <= count ? position : count + 1;
    const std::int32_t insertAt = index <= count ? starts[std::size_t(index - 1)] : at;
    const auto added = static_cast<std::int32_t>(textLength + 1);
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.insert(bytes.begin() + insertAt, reinterpret_cast<const std::uint8_t*>(text),
                 reinterpret_cast<const std::uint8_t*>(text) + added);
    const std::uint16_t grown = static_cast<std::uint16_t>(count + 1);
    bytes[0] = static_cast<std::uint8_t>(grown & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(grown >> 8);
    if (!ResizeHandle(list, size + added) || GetHandleSize(list) != size + added) {
        // A failed resize leaves the old block; put its size back if it moved.
        if (GetHandleSize(list) != size) ResizeHandle(list, size);
        return -108;
    }
    std::memcpy(DerefHandle(list), bytes.data(), bytes.size());
    return index;
}

void RegisterNumberedPlatformOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        // Files and folders.
        {2712, HostAddress<&RenameFile>()},
        {2713, HostAddress<&ResetFileLock>()},
        {2716, HostAddress<&SetCurrentDirectoryRef>()},
        {2864, HostAddress<&HostBuildFullPath>()},
        // Resources.
        {2723, HostAddress<&CountTypesInCurrentFile>()},
        {2726, HostAddress<&CountAllTypes>()},
        {2727, HostAddress<&HostOpenResourceFileByName>()},
        {2731, HostAddress<&GetNthTypeInCurrentFile>()},
        {2734, HostAddress<&GetNthTypeInAllFiles>()},
        {2739, HostAddress<&HostGetResourceInfo>()},
        {2756, HostAddress<&GetUnusedResourceIdInAllFiles>()},
        // Fixed-point arithmetic.
        {2780, HostAddress<&FixedAtan2>()},
        {2785, HostAddress<&FixedSquareRoot>()},
        // Menus.
        {2819, HostAddress<&HostSetMenuEntryCheck>()},
        // Print records.
        {2828, HostAddress<&HostResetPrintRecord>()},
        {2830, HostAddress<&CopyPrintSettings>()},
        {2835, HostAddress<&HostRunPrintSetupDialog>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here.
    static const Entry areaEntries[] = {
        // Other operations of the platform layer.
        {181, HostAddress<&SetFileLock>()},
        {182, HostAddress<&CountIndexedStrings>()},
        {636, HostAddress<&GetProgramResourceFile>()},
        {156, HostAddress<&GetResourceInstance>()},
        {649, HostAddress<&GetResourceAutoLoad>()},
        {2431, HostAddress<&GetFileFolderNumber>()},
        // Cursors, graphics devices and palettes.
        {2698, HostAddress<&GetScreenDepth>()},
        {2771, HostAddress<&GetScreenResolution>()},
        {2773, HostAddress<&IsGraphicsStarted>()},
        // Icon drawing and offscreen graphics worlds.
        {2774, HostAddress<&HostNewOffscreenWorld>()},
        {2912, HostAddress<&HostNewWorldDevice>()},
        // Dialog and control utilities of the platform layer.
        {2802, HostAddress<&SetControlHilite>()},
        {2803, HostAddress<&LoadDialogTemplate>()},
        {2807, HostAddress<&GetMessageParameterText>()},
        {2853, HostAddress<&LoadBitmapFromResource>()},
        {2854, HostAddress<&LoadIconOfType>()},
        {2855, HostAddress<&GetAttentionFlashCount>()},
        // Pixel maps and pixel copying.
        {2591, HostAddress<&TransferModeRop>()},
        {2666, HostAddress<&HostCopyPixelMapRecord>()},
        {2668, HostAddress<&MakeInverseColorTable>()},
        {2678, HostAddress<&StandardColorCount>()},
        {2679, HostAddress<&NextColorTableSeed>()},
        {2859, HostAddress<&ColorTableCount>()},
        {1164, HostAddress<&GetDibBits>()},
        {1870, HostAddress<&GetPatternTableAddress>()},
        {1835, HostAddress<&AddStringToResource>()},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
}
