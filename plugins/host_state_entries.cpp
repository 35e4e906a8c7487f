#include "plugins/host_state_entries.h"
#include "callbacks/host_function_address.h"

#include <utility>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/group.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "shell/quit_cleanup.h"
#include "ui/framework_errors.h"
#include "ui/preferences_store.h"
#include "ui/program_languages.h"
#include "vennar_plugin.h"

namespace {

constexpr std::uint16_t kModuleOwnFlag = 0x0008;  // the older-interface module's own flag

// Values only modules read and write.
std::uint32_t gReservedValue2 = 2;
std::uint8_t gParamBlockFlag = 0;

template <typename T>
std::uint32_t Put(T* out, T value) {
    if (!out) return kFrameworkNullResult;
    *out = value;
    return 0;
}

// The calling module's record, or null while no module is being called.
ModuleRecord* CallingModule() {
    const std::int16_t index = GetCurrentModuleIndex();
    return index == -1 ? nullptr : GetModuleRecord(index);
}

// Documents, windows and the current objects.
std::uint32_t GetDocumentRecordCount(std::uint32_t* out) {
    return Put(out, static_cast<std::uint32_t>(OpenDocumentWindowCount));
}
std::uint32_t GetCurrentDocumentEntry(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(CurrentDocument));
}
std::uint32_t SetCurrentDocumentPointer(std::uintptr_t document) {
    CurrentDocument = reinterpret_cast<DocumentRecord*>(document);
    return 0;
}
std::uint32_t GetCurrentDocumentAddress(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&CurrentDocument));
}
std::uint32_t GetCurrentDocumentIndexAddress(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&CurrentDocumentSlot));
}
std::uint32_t GetCurrentDocumentIndex(std::int16_t* out) { return Put(out, CurrentDocumentSlot); }
std::uint32_t SetCurrentDocumentIndex(std::uint32_t index) {
    CurrentDocumentSlot = static_cast<std::int16_t>(index);
    return 0;
}
std::uint32_t GetCurrentItemAddress(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&CurrentItem));
}
std::uint32_t GetCurrentItemEntry(std::uintptr_t* out) { return Put(out, reinterpret_cast<std::uintptr_t>(CurrentItem)); }
std::uint32_t SetCurrentItemEntry(ItemRecord* item) {
    SetCurrentItem(item);
    return 0;
}
// The buffer the measurement and message services fetch their texts into.
std::uint32_t GetSharedStringBuffer(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(GetSharedMeasurementText()));
}
std::uint32_t IsQuittingEntry(std::uint8_t* out) { return Put<std::uint8_t>(out, IsQuitting() ? 1 : 0); }

// Files, resources and language.
std::uint32_t GetProgramResourceFileEntry(std::int16_t* out) { return Put(out, GetProgramResourceFile()); }
std::uint32_t GetPreferencesResourceFile(std::int16_t* out) { return Put(out, GetPreferencesFileReference()); }
std::uint32_t GetInterfaceLanguageEntry(std::int16_t* out) { return Put(out, GetInterfaceLanguage()); }

// Plug-in modules.
std::uint32_t GetNotImplementedEntry(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&NotImplementedHostFunction));
}
std::uint32_t GetModuleCountEntry(std::int16_t* out) { return Put(out, GetModuleCount()); }
std::uint32_t GetHostVersion11(std::uint32_t* out) { return Put(out, kHostVersion11); }
std::uint32_t GetHostRecordVersion(std::uint32_t* out) { return Put(out, kHostRecordVersion); }
std::uint32_t GetModuleStatus(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const ModuleRecord* module = CallingModule();
    if (!module) return kPluginNoSuchCreator;
    *out = module->status;
    return 0;
}
std::uint32_t GetCallingModuleOrder(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const ModuleRecord* module = CallingModule();
    if (!module) return kPluginNoSuchCreator;
    *out = module->order;
    return 0;
}
std::uint32_t GetModuleResourceFile(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const ModuleRecord* module = CallingModule();
    if (!module) return kPluginNoSuchCreator;
    *out = module->resourceFile;
    return 0;
}
std::uint32_t GetModuleFlag3(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const ModuleRecord* module = CallingModule();
    if (!module) return kPluginNoSuchCreator;
    *out = (module->flags & kModuleOwnFlag) ? 1 : 0;
    return 0;
}
std::uint32_t SetModuleFlag3(std::uint32_t value) {
    ModuleRecord* module = CallingModule();
    if (!module) return kPluginNoSuchCreator;
    module->flags = static_cast<std::uint16_t>((value & 1) ? (module->flags | kModuleOwnFlag)
                                                           : (module->flags & ~kModuleOwnFlag));
    return 0;
}

template <std::uint32_t Value>
std::uint32_t GetConstant(std::uint32_t* out) {
    return Put(out, Value);
}
std::uint32_t GetReservedFlag(std::uint8_t* out) { return Put<std::uint8_t>(out, 0); }
std::uint32_t GetReservedValue2(std::uint32_t* out) { return Put(out, gReservedValue2); }
std::uint32_t SetReservedValue2(std::uint32_t value) {
    gReservedValue2 = value;
    return 0;
}

// The host option record (the cells' blocks or the older record's fields).
std::uint32_t GetHostOptionValue(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    *out = *options->cell0;
    return 0;
}
std::uint32_t SetHostOptionValue(std::uint32_t value) {
    HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    *options->cell0 = static_cast<std::uint16_t>(value);
    return 0;
}
std::uint32_t GetHostOptionValue2(std::uint16_t* out) {
    if (!out) return kFrameworkNullResult;
    const HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    *out = *options->cell1;
    return 0;
}
std::uint32_t GetHostOptionByteAddress(std::uintptr_t* out) {
    if (!out) return kFrameworkNullResult;
    const HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    *out = reinterpret_cast<std::uintptr_t>(options->cell2);
    return 0;
}
std::uint32_t GetHostOptionByte2Address(std::uintptr_t* out) {
    if (!out) return kFrameworkNullResult;
    const HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    *out = reinterpret_cast<std::uintptr_t>(options->cell3);
    return 0;
}
template <int N>
std::uint32_t SetHostSwitch(std::uint32_t value) {
    HostOptionRecord* options = GetHostOptionRecord();
    if (!options) return kPluginLimitBelowCount;
    options->switches[N] = (value & 0xFF) != 0 ? 1 : 0;
    return 0;
}
}  // namespace

bool GetStateSyncFlag() { return gParamBlockFlag != 0; }

namespace {
std::uint32_t GetParamBlockFlag(std::uint8_t* out) { return Put(out, gParamBlockFlag); }
std::uint32_t SetParamBlockFlag(std::uint32_t value) {
    gParamBlockFlag = (value & 0xFF) != 0 ? 1 : 0;
    return 0;
}

template <std::size_t... N>
void RegisterSwitches(std::index_sequence<N...>) {
    (RegisterHostFunction(159 + N, HostAddress<&SetHostSwitch<N>>()), ...);
}

}  // namespace

std::uint32_t GetWindowListChangedEntry(std::uint8_t* value) {
    if (!value) return kFrameworkNullResult;
    *value = WindowListChanged;
    return 0;
}

std::uint32_t SetWindowListChangedEntry(std::uint32_t value) {
    WindowListChanged = (value & 0xFF) != 0 ? 1 : 0;
    return 0;
}

std::uint32_t GetFileTypeCount(std::uint16_t* count) {
    return Put(count, static_cast<std::uint16_t>(CountFileKinds()));
}

// The table's entries past the count would be left without their names, so
// the count is only set back to the program's own five (the modules' entries
// go) or left as it is; any other value is refused.
std::uint32_t SetFileTypeCount(std::uint32_t value) {
    const auto count = static_cast<std::uint16_t>(value);
    if (count == CountFileKinds()) return 0;
    if (count != kFixedFileKinds) return kPluginValueOutOfRange;
    ResetFileKinds();
    return 0;
}

void RegisterHostStateEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {kHostGetWindowListChanged, HostAddress<&GetWindowListChangedEntry>()},
        {kHostSetWindowListChanged, HostAddress<&SetWindowListChangedEntry>()},
        {516, HostAddress<&GetFileTypeCount>()},
        {517, HostAddress<&SetFileTypeCount>()},
        {504, HostAddress<&GetDocumentRecordCount>()},
        {509, HostAddress<&GetCurrentDocumentEntry>()},
        {510, HostAddress<&SetCurrentDocumentPointer>()},
        {511, HostAddress<&GetCurrentDocumentAddress>()},
        {506, HostAddress<&GetCurrentDocumentIndexAddress>()},
        {507, HostAddress<&GetCurrentDocumentIndex>()},
        {508, HostAddress<&SetCurrentDocumentIndex>()},
        {216, HostAddress<&GetCurrentItemAddress>()},
        {217, HostAddress<&GetCurrentItemEntry>()},
        {218, HostAddress<&SetCurrentItemEntry>()},
        {143, HostAddress<&IsQuittingEntry>()},
        {144, HostAddress<&GetSharedStringBuffer>()},
        {1523, HostAddress<&GetProgramResourceFileEntry>()},
        {1524, HostAddress<&GetPreferencesResourceFile>()},
        {146, HostAddress<&GetInterfaceLanguageEntry>()},
        {2526, HostAddress<&GetNotImplementedEntry>()},
        {2527, HostAddress<&GetModuleCountEntry>()},
        {2528, HostAddress<&GetHostVersion11>()},
        {2529, HostAddress<&GetHostRecordVersion>()},
        {2524, HostAddress<&GetModuleStatus>()},
        {2533, HostAddress<&GetCallingModuleOrder>()},
        {2530, HostAddress<&GetModuleResourceFile>()},
        {2531, HostAddress<&GetModuleFlag3>()},
        {2532, HostAddress<&SetModuleFlag3>()},
        {152, HostAddress<&GetReservedFlag>()},
        {147, HostAddress<&GetConstant<66>>()},
        {1692, HostAddress<&GetConstant<0x102>>()},
        {154, HostAddress<&GetConstant<0x204>>()},
        {2548, HostAddress<&GetConstant<5>>()},
        {2549, HostAddress<&GetConstant<6>>()},
        {535, HostAddress<&GetConstant<0>>()},
        {2552, HostAddress<&GetConstant<0>>()},
        {2553, HostAddress<&GetConstant<0>>()},
        {672, HostAddress<&GetReservedValue2>()},
        {673, HostAddress<&SetReservedValue2>()},
        {148, HostAddress<&GetHostOptionValue>()},
        {149, HostAddress<&SetHostOptionValue>()},
        {155, HostAddress<&GetHostOptionValue2>()},
        {150, HostAddress<&GetHostOptionByteAddress>()},
        {151, HostAddress<&GetHostOptionByte2Address>()},
        {2539, HostAddress<&GetParamBlockFlag>()},
        {2540, HostAddress<&SetParamBlockFlag>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
    RegisterSwitches(std::make_index_sequence<12>{});
    RegisterHostStateWords();
}
