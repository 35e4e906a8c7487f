#include "plugins/module_table.h"
#include "plugins/document_entries.h"
#include "plugins/plugin_tools.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "callbacks/callback_registry.h"
#include "colour/colour_models.h"
#include "colour/trap_specs.h"
#include "files/books/book_messages.h"
#include "files/document_opening.h"
#include "files/file_kinds.h"
#include "files/host_function_tables.h"
#include "files/network/net_protocol.h"
#include "model/document_slots.h"
#include "model/table_grid.h"
#include "pictures/object_menu.h"
#include "plugins/numbered_font_operations.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/kill_list.h"
#include "plugins/module_manager.h"
#include "plugins/numbered_file_operations.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/program_host_functions.h"
#include "plugins/service_entries.h"
#include "print/report_file_data.h"
#include "shell/language_switch.h"
#include "shell/module_loader_hooks.h"
#include "system/module/module.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"
#include "ui/program_languages.h"
#include "ui/system_queries.h"

namespace {

constexpr std::int32_t kCallbackTableCellChanged = 328;
constexpr std::int32_t kCallbackBeforeDocumentSave = 55;
constexpr std::int32_t kCallbackAfterDocumentSave = 56;

constexpr FourCharCode kModuleInfoType = MakeFourCharCode("VTZZ");
constexpr std::int16_t kModuleInfoId = 100;
constexpr std::int16_t kFolderNamesList = 516;
constexpr std::int16_t kModulesFolderEntry = 5;
constexpr std::int16_t kDisabledFolderEntry = 6;
constexpr std::int16_t kInformationAlert = 512;
constexpr std::uint32_t kHostIdentification = 0x56454E4E;  // "NNEV"
constexpr int kMostDataVersion = 14;

struct Slot {
    std::string path;
    std::string name;
    std::string errorText;
    std::unique_ptr<ModuleConflictRecord> conflict;
    bool resourceFileOwned = false;
};

struct Table {
    std::vector<ModuleRecord> records;  // never resized while loaded: modules hold their record's address
    std::vector<std::uint32_t> creators;  // two words per slot
    std::vector<Slot> slots;
    std::vector<std::int16_t> order;
    std::vector<std::int16_t> names;
    std::int16_t count = 0;
    bool olderLoaded = false;
};

Table gTable;

// The bridge's view of gTable, set again after every change of its vectors or count.
void UpdateTableView() {
    auto& view = module_table_detail::view;
    view.records = gTable.records.empty() ? nullptr : gTable.records.data();
    view.order = gTable.order.empty() ? nullptr : gTable.order.data();
    view.count = gTable.count;
}

// Saved copies and the cells handed to each module during activation.
HostEnvironmentRecord gEnvironment{};
HostEnvironmentRecord gEnvironmentCopy{};
ModuleActivationRecord gActivationCopy{};
ModuleSetupRecord gSetup{};
ModuleHooksRecord gHooks{};
std::uint16_t gModuleCell[2];
void* gSetupCell[2];
void* gClearedAllocator = reinterpret_cast<void*>(&AllocateHandleClear);
// The command setting's cell {flag, 128-bit set} that callback 6 hands out.
std::uint32_t gCommandCell[5] = {};

bool EndsWithNoCase(const std::string& name, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
    return true;
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// What the registry reads of the table, through its module table hooks.
std::int16_t TableModuleCount() { return gTable.count; }
ModuleRecord* TableModuleRecord(std::int16_t index) {
    return index >= 0 && index < gTable.count ? &gTable.records[std::size_t(index)] : nullptr;
}
std::uint32_t TableModuleCreator(std::int16_t index) {
    return index >= 0 && index < gTable.count ? gTable.creators[std::size_t(index) * 2] : 0;
}
std::string TableModulePath(std::int16_t index) {
    return index > 0 && index < gTable.count ? gTable.slots[std::size_t(index)].path : std::string();
}

// The module's status is kept unless one is already set.
void FailModule(std::int16_t slot, std::uint16_t status, std::uint32_t answer) {
    ModuleRecord* record = GetModuleRecord(slot);
    if (!record) return;
    WithdrawModuleSubscriptions(slot);
    record->order = 0;
    if (record->status == kModuleFine) {
        record->status = status;
        record->statusDetail = answer;
    }
}

std::uint32_t AfterHooks(ModuleRecord* module, std::uint16_t, void*, std::uint32_t answer) {
    if (answer != 0 && module) FailModule(static_cast<std::int16_t>(module - gTable.records.data()), kStatusHooksFailed, answer);
    return answer;
}
std::uint32_t AfterSetup(ModuleRecord* module, std::uint16_t, void*, std::uint32_t answer) {
    if (answer != 0 && module) FailModule(static_cast<std::int16_t>(module - gTable.records.data()), kStatusSetupFailed, answer);
    return answer;
}

// The host's own handler of callback 1: the host needs nothing at activation.
std::uint32_t HostActivation(void*) { return 0; }

// The colour models served by the program's handlers answer on callback ids
// of their own; each id's handler is one of these, by its slot.
constexpr int kModelHandlerSlots = 16;
ColorModelHandler gModelHandlers[kModelHandlerSlots] = {};
bool gModelsBound = false;
template <int N>
std::uint32_t ModelHandlerThunk(void* record) {
    return static_cast<std::uint32_t>(gModelHandlers[N](static_cast<ColorModelRequest*>(record)));
}
template <int... N>
constexpr std::array<CallbackFunction, sizeof...(N)> MakeModelThunks(std::integer_sequence<int, N...>) {
    return {&ModelHandlerThunk<N>...};
}
constexpr auto kModelThunks = MakeModelThunks(std::make_integer_sequence<int, kModelHandlerSlots>{});

std::uint32_t AllocateModelIds(std::int32_t count) {
    std::uint32_t first = 0;
    if (count <= 0 || count > 0xFFFF || AllocateCallbackIds(static_cast<std::uint16_t>(count), &first) != 0) return 0;
    return first;
}
bool SubscribeModelHandler(std::uint32_t callbackId, ColorModelHandler handler, std::int32_t order) {
    int slot = 0;
    while (slot < kModelHandlerSlots && gModelHandlers[slot] != nullptr && gModelHandlers[slot] != handler) ++slot;
    if (slot == kModelHandlerSlots) return false;
    gModelHandlers[slot] = handler;
    return RegisterCallback(static_cast<std::int32_t>(callbackId), kModelThunks[std::size_t(slot)], kSubscriptionActive,
                            static_cast<std::int16_t>(order), nullptr) == 0;
}

// The host's own handler of callback 2: it subscribes the program's handlers
// of the callbacks that modules may also answer.
std::uint32_t HostSetup(void*) {
    struct Own {
        std::int32_t id;
        CallbackFunction handler;
        std::int16_t order;
    };
    const Own own[] = {
        {kCallbackWriteFileData, WriteFileDataHandler, 100},
        {kCallbackTableCellChanged, TableGridCallback, 100},
        {kCallbackDocumentOpened, BookDocumentCallback, 900},
        {kCallbackDocumentClosing, BookDocumentCallback, 900},
        {kCallbackBeforeDocumentSave, BookDocumentCallback, 900},
        {kCallbackAfterDocumentSave, BookDocumentCallback, 900},
        // Book messages from the other copies of the program.
        {kCallbackPeerMessage, BookMessageCallback, 900},
        {kCallbackSwapTaggedData, SwapTrapRecord, kSwapTrapRecordOrder},
    };
    for (const Own& o : own) RegisterCallback(o.id, o.handler, kSubscriptionActive, o.order, nullptr);
    if (ColorModelRegistryExists()) {
        SetColorModelCallbackHost(AllocateModelIds, SubscribeModelHandler);
        gModelsBound = true;
        BindColorModelCallbacks();
    }
    return 0;
}

std::int32_t ProgramVersionWord() {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle version = LoadResourceFromCurrentFile(kVersionType, 1);
    std::uint8_t bytes[4] = {};
    if (version != kNoHandle && GetHandleSize(version) >= 4) std::memcpy(bytes, DerefHandle(version), 4);
    SetCurrentResourceFile(current);
    return static_cast<std::int32_t>((std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | bytes[3]);
}

void BuildStartupRecords() {
    gEnvironment = HostEnvironmentRecord{};
    gEnvironment.programVersion = static_cast<std::uint32_t>(ProgramVersionWord());
    gEnvironmentCopy = gEnvironment;
    gActivationCopy = ModuleActivationRecord{};
    gActivationCopy.environment = &gEnvironment;
    gActivationCopy.moduleCell = gModuleCell;
    gActivationCopy.registerModuleIdentity = reinterpret_cast<void*>(&RegisterModuleIdentity);
    gActivationCopy.registerModuleIdentityFromResource = reinterpret_cast<void*>(&RegisterModuleIdentityFromResource);
    gActivationCopy.registerSetupCallback = reinterpret_cast<void*>(&RegisterSetupCallback);
    gActivationCopy.registerAddHooksCallback = reinterpret_cast<void*>(&RegisterAddHooksCallback);
    gActivationCopy.setModuleOrder = reinterpret_cast<void*>(&SetModuleOrder);
    gActivationCopy.setModuleErrorText = reinterpret_cast<void*>(&SetModuleErrorText);
    gActivationCopy.hostIdentification = kHostIdentification;
    gActivationCopy.clearedHandleAllocator = &gClearedAllocator;
    gActivationCopy.setupCell = gSetupCell;

    gSetup = ModuleSetupRecord{};
    gSetup.registerCallback = reinterpret_cast<void*>(&RegisterCallback);
    gSetup.resolveHostFunctionNumbers = reinterpret_cast<void*>(&ResolveHostFunctionNumbers);
    gSetup.getHostFunctions = reinterpret_cast<void*>(&GetHostFunctions);
    gSetup.getModuleCallbackIdBase = reinterpret_cast<void*>(&GetModuleCallbackIdBase);
    gSetup.getModuleIdBlock = reinterpret_cast<void*>(&GetModuleIdBlock);
    gSetup.findFreeOrderGap = reinterpret_cast<void*>(&FindFreeOrderGap);
    gSetup.setModuleErrorText = reinterpret_cast<void*>(&SetModuleErrorText);
    gSetup.hostIdentification[0] = kHostIdentification;
    gSetup.hostIdentification[1] = kHostIdentification;

    gHooks = ModuleHooksRecord{};
    gHooks.allocateCallbackIds = reinterpret_cast<void*>(&AllocateCallbackIds);
    gHooks.setCallbackLimit = reinterpret_cast<void*>(&SetCallbackLimit);
    gHooks.allocateModuleIdBlock = reinterpret_cast<void*>(&AllocateModuleIdBlock);
    gHooks.registerModuleFunctionList = reinterpret_cast<void*>(&RegisterModuleFunctionList);
    gHooks.setModuleErrorText = reinterpret_cast<void*>(&SetModuleErrorText);
}

// Selection sort over positions 1 on: higher order first, lower slot on a tie.
void SortOrderIndex() {
    auto& order = gTable.order;
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const ModuleRecord& a = gTable.records[std::size_t(order[i])];
            const ModuleRecord& b = gTable.records[std::size_t(order[j])];
            if (b.order > a.order || (b.order == a.order && order[j] < order[i])) std::swap(order[i], order[j]);
        }
}

void SortNameIndex() {
    auto& names = gTable.names;
    for (std::size_t i = 2; i < names.size(); ++i) {
        const std::int16_t slot = names[i];
        std::size_t j = i;
        while (j > 1 && std::strcmp(gTable.slots[std::size_t(names[j - 1])].name.c_str(),
                                    gTable.slots[std::size_t(slot)].name.c_str()) > 0) {
            names[j] = names[j - 1];
            --j;
        }
        names[j] = slot;
    }
}

// Opens the module file as a resource file and takes the creator code from
// its information resource.
void ReadIdentityResource(std::int16_t slot) {
    ModuleRecord& record = gTable.records[std::size_t(slot)];
    const std::int16_t current = GetCurrentResourceFile();
    const std::int16_t file = OpenResourceFileOnVolume(gTable.slots[std::size_t(slot)].path.c_str(), 0, kPermissionRead);
    if (file > 0) {
        record.resourceFile = static_cast<std::uint16_t>(file);
        gTable.slots[std::size_t(slot)].resourceFileOwned = true;
        std::vector<std::uint8_t> info;
        if (ReadModuleInfo(file, &info)) gTable.creators[std::size_t(slot) * 2] = ReadU32(info, kModuleInfoCreator);
    }
    record.creatorEntry = &gTable.creators[std::size_t(slot) * 2];
    SetCurrentResourceFile(current);
    record.identityState = 0;
}

void FindEntryPoint(std::int16_t slot) {
    ModuleRecord& record = gTable.records[std::size_t(slot)];
    if (void* current = sys::FindModuleEntryPoint(record.instance, kCurrentEntryPoint)) {
        const std::uint32_t result =
            RegisterCallback(kCallbackActivate, reinterpret_cast<CallbackFunction>(current), 0x85, 200, nullptr);
        if (result == kPluginCallbackIdOutOfRange || result == kPluginNullFunction) {
            record.status = kStatusNoEntryPoint;
        } else if (result != 0) {
            record.status = kStatusMemory;
            record.statusDetail = result;
        }
        record.kind = kModuleKindCurrent;
        record.order = kCurrentInterfaceOrder;
    } else if (void* older = sys::FindModuleEntryPoint(record.instance, kOlderEntryPoint)) {
        record.entryPoint = older;
        record.kind = kModuleKindOlder;
        record.messageMask = 1;
        record.order = kOlderInterfaceOrder;
        gTable.olderLoaded = true;
        callback_registry_detail::olderLoaded = true;
    } else {
        sys::FreeLibraryModule(record.instance);
        record.instance = nullptr;
        record.status = kStatusNoEntryPoint;
        record.order = 0;
    }
}

void LoadOne(const ModuleFileEntry& entry, std::int16_t slot) {
    Slot& own = gTable.slots[std::size_t(slot)];
    ModuleRecord& record = gTable.records[std::size_t(slot)];
    own.path = entry.folder == 0 ? sys::GetProgramFolder() + "/" + entry.name
                                 : GetModulesFolder(entry.folder) + "/" + entry.name;
    SetCurrentModuleIndex(slot);
    gTable.creators[std::size_t(slot) * 2] = kUnreadCreator;
    if (entry.folder == 0) {
        record.status = kStatusOutsideModulesFolder;
        record.flags = static_cast<std::uint16_t>(record.flags & ~(kModuleEnabled | kModuleEnabledNextStart));
        record.creatorEntry = &gTable.creators[std::size_t(slot) * 2];
        return;
    }
    const bool enabled = entry.folder == 1;
    if (enabled) record.flags |= kModuleEnabled | kModuleEnabledNextStart;
    ReadIdentityResource(slot);
    // A module in the disabled folder is only described from its file: its
    // code never runs in this run, so enabling it takes effect at the next
    // start, once quit has moved the file.
    if (!enabled) {
        // Its interface is read from the file's exported entry points.
        if (sys::ModuleFileDefinesSymbol(own.path, kCurrentEntryPoint))
            record.kind = kModuleKindCurrent;
        else if (sys::ModuleFileDefinesSymbol(own.path, kOlderEntryPoint))
            record.kind = kModuleKindOlder;
        record.order = 0;
        return;
    }
    record.instance = sys::LoadLibraryModule(own.path);
    if (record.instance == nullptr) {
        record.status = kStatusNotAModule;
        record.order = 0;
        return;
    }
    if (record.resourceFile == kNoResourceFile) {
        // The loaded library may be readable where the file alone was not.
        const std::int16_t current = GetCurrentResourceFile();
        const std::int16_t file = OpenResourceFileOnVolume(own.path.c_str(), 0, kPermissionRead);
        SetCurrentResourceFile(current);
        if (file > 0) {
            record.resourceFile = static_cast<std::uint16_t>(file);
            own.resourceFileOwned = true;
        } else {
            record.resourceFile = static_cast<std::uint16_t>(GetProgramResourceFile());
        }
    }
    FindEntryPoint(slot);
}

}  // namespace

std::uint32_t FinishActivationCall(ModuleRecord* module, std::uint16_t, void*, std::uint32_t answer) {
    if (answer != 0 && module) FailModule(static_cast<std::int16_t>(module - gTable.records.data()), kStatusActivationFailed, answer);
    return answer;
}

// Each module sees the activation record as the host made it, whatever an
// earlier module did to it, with the cells filled for itself.
std::uint32_t PrepareActivationCall(ModuleRecord* module, std::uint16_t, void* record, std::uint32_t answer) {
    auto* activation = static_cast<ModuleActivationRecord*>(record);
    const CallbackHeader header = activation->header;
    *activation = gActivationCopy;
    activation->header = header;
    gEnvironment = gEnvironmentCopy;
    const std::int16_t slot = module ? static_cast<std::int16_t>(module - gTable.records.data()) : 0;
    gModuleCell[0] = module ? module->resourceFile : kNoResourceFile;
    gModuleCell[1] = static_cast<std::uint16_t>(slot);
    gSetupCell[0] = &gSetup;
    gSetupCell[1] = module;
    return answer;
}

ModuleActivationRecord GetActivationBlockCopy() { return gActivationCopy; }

void OpenModuleResourceFile(bool open, ModuleRecord* module) {
    const std::int16_t slot = ModuleSlotOf(module);
    if (slot <= 0) return;
    Slot& own = gTable.slots[std::size_t(slot)];
    if (open) {
        if (module->resourceFile != kNoResourceFile) return;
        const std::int16_t current = GetCurrentResourceFile();
        const std::int16_t file = OpenResourceFileOnVolume(own.path.c_str(), 0, kPermissionRead);
        SetCurrentResourceFile(current);
        if (file > 0) {
            module->resourceFile = static_cast<std::uint16_t>(file);
            own.resourceFileOwned = true;
        }
        return;
    }
    const std::uint16_t file = module->resourceFile;
    // Only a file the table opened is closed; the program's or the
    // preferences file stays.
    if (file != kNoResourceFile && own.resourceFileOwned && static_cast<std::int16_t>(file) != GetPreferencesFileReference())
        CloseResourceFile(static_cast<std::int16_t>(file));
    own.resourceFileOwned = false;
    module->resourceFile = kNoResourceFile;
}

void MoveModuleConflictRecord(std::int16_t from, std::int16_t to) {
    if (from <= 0 || to <= 0 || from >= gTable.count || to >= gTable.count || from == to) return;
    gTable.slots[std::size_t(to)].conflict = std::move(gTable.slots[std::size_t(from)].conflict);
}

void ReleaseOlderInterface() {
    gTable.olderLoaded = false;
    callback_registry_detail::olderLoaded = false;
    DisposeHostCallbackRecord();
}

bool CreateModuleTable(std::int16_t slots) {
    DisposeModuleTable();
    ModuleTableHooks hooks;
    hooks.moduleCount = &TableModuleCount;
    hooks.moduleRecord = &TableModuleRecord;
    hooks.moduleCreator = &TableModuleCreator;
    hooks.modulePath = &TableModulePath;
    SetModuleTableHooks(hooks);
    InstallProgramHostFunctions();
    if (slots < 1 || !CreateCallbackRegistry()) return false;
    gTable.records.assign(std::size_t(slots), ModuleRecord{});
    gTable.creators.assign(std::size_t(slots) * 2, 0);
    gTable.slots.resize(std::size_t(slots));
    gTable.order.resize(std::size_t(slots));
    gTable.names.resize(std::size_t(slots));
    for (std::int16_t i = 0; i < slots; ++i) {
        gTable.records[std::size_t(i)].resourceFile = kNoResourceFile;
        gTable.order[std::size_t(i)] = gTable.names[std::size_t(i)] = i;
    }
    gTable.count = 1;
    UpdateTableView();
    ModuleRecord& host = gTable.records[0];
    gTable.creators[0] = kHostCreator;
    host.creatorEntry = &gTable.creators[0];
    host.kind = kModuleKindCurrent;
    host.order = kHostOrder;
    host.resourceFile = static_cast<std::uint16_t>(GetProgramResourceFile());
    host.flags = kModuleHostSlot;
    host.idBlock = host.callbackIdBlock = 0xFFFFFFFF;
    SetCurrentModuleIndex(0);
    RegisterCallback(kCallbackActivate, HostActivation, kSubscriptionActive, static_cast<std::int16_t>(kHostOrder), nullptr);
    RegisterSetupCallback(HostSetup, kSubscriptionActive, static_cast<std::int16_t>(kHostOrder), nullptr);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    return true;
}

void DisposeModuleTable() {
    for (std::size_t i = 1; i < gTable.records.size(); ++i) {
        ModuleRecord& record = gTable.records[i];
        if (gTable.slots[i].resourceFileOwned && record.resourceFile != kNoResourceFile)
            CloseResourceFile(static_cast<std::int16_t>(record.resourceFile));
        if (record.instance) sys::FreeLibraryModule(record.instance);
    }
    gTable = Table{};
    UpdateTableView();
    FreeModuleSnapshots();  // what modules were shown of the table
    // The models' callback ids go with the registry.
    if (gModelsBound) {
        SetColorModelCallbackHost(nullptr, nullptr);
        UnbindColorModelCallbacks();
        for (ColorModelHandler& handler : gModelHandlers) handler = nullptr;
        gModelsBound = false;
    }
    std::memset(gCommandCell, 0, sizeof gCommandCell);
    callback_registry_detail::olderLoaded = false;
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    DisposeHostCallbackRecord();
    DisposeHostOptionRecord();
    DisposeCallbackRegistry();
}

bool IsOlderInterfaceModuleLoaded() { return gTable.olderLoaded; }

const std::uint32_t* GetModuleCommandCell() { return gCommandCell; }

void SendDisabledCommands() {
    DisabledCommandsRecord disabled{};
    disabled.setting = static_cast<std::uint16_t>(GetInterfaceLanguage());
    disabled.cell = gCommandCell;
    DispatchModuleCallback(kTargetEveryone, kCallbackDisabledCommands, &disabled);
    if (gCommandCell[0] == 0) return;
    // A module that raised the flag keeps only these of the first 100 bits.
    static constexpr int kKept[] = {7, 10, 12, 17, 21, 43, 49, 72, 73};
    std::uint32_t kept[4] = {};
    for (int bit : kKept) kept[bit / 32] |= 1u << (bit % 32);
    for (int bit = 0; bit < 100; ++bit)
        if (!(kept[bit / 32] & (1u << (bit % 32)))) gCommandCell[1 + bit / 32] &= ~(1u << (bit % 32));
}

std::vector<std::int16_t> GetModuleOrderIndex() {
    return {gTable.order.begin(), gTable.order.begin() + gTable.count};
}
module_table_detail::View module_table_detail::view;

std::int16_t GetModuleAtOrderPosition(std::int16_t position) {
    return position >= 0 && position < gTable.count ? gTable.order[std::size_t(position)] : std::int16_t(-1);
}
std::vector<std::int16_t> GetModuleNameIndex() {
    return {gTable.names.begin(), gTable.names.begin() + gTable.count};
}

std::string GetModulesFolder(int which) {
    // Read from the preferences file or the program, never a language module's copy.
    const std::string name = GetIndexedString(kFolderNamesList, which == 1 ? kModulesFolderEntry : kDisabledFolderEntry);
    return sys::GetProgramFolder() + "/" + name;
}

Handle ListModuleFiles() {
    std::vector<ModuleFileEntry> found;
    const std::string folders[3] = {sys::GetProgramFolder(), GetModulesFolder(1), GetModulesFolder(2)};
    for (int folder = 0; folder < 3; ++folder) {
        std::error_code error;
        if (folder > 0) std::filesystem::create_directories(folders[folder], error);
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(folders[folder], error)) {
            const std::string name = file.path().filename().string();
            if (file.is_regular_file(error) && EndsWithNoCase(name, "VNT")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (auto& name : names) found.push_back({std::move(name), static_cast<std::uint16_t>(folder)});
    }
    std::vector<std::uint8_t> bytes(4);
    const std::uint32_t count = static_cast<std::uint32_t>(found.size());
    std::memcpy(bytes.data(), &count, 4);
    for (const ModuleFileEntry& entry : found) {
        bytes.push_back(static_cast<std::uint8_t>(entry.folder));
        bytes.push_back(static_cast<std::uint8_t>(entry.folder >> 8));
        bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
        bytes.push_back(0);
    }
    Handle list = kNoHandle;
    if (CopyBytesToNewHandle(bytes.data(), &list, static_cast<std::int32_t>(bytes.size())) != kMemoryOk) return kNoHandle;
    return list;
}

std::vector<ModuleFileEntry> ReadModuleFileList(Handle list) {
    std::vector<ModuleFileEntry> entries;
    if (list == kNoHandle) return entries;
    const std::int32_t size = GetHandleSize(list);
    const auto* bytes = DerefHandleAs<const char>(list);
    std::uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, bytes, 4);
    for (std::int32_t at = 4; entries.size() < count && at + 2 < size;) {
        const std::uint16_t folder = static_cast<std::uint16_t>(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
        at += 2;
        const std::size_t length = strnlen(bytes + at, std::size_t(size - at));
        entries.push_back({std::string(bytes + at, length), folder});
        at += static_cast<std::int32_t>(length) + 1;
    }
    return entries;
}

std::int16_t LoadModules(Handle moduleList, bool spaceHeld) {
    const std::int16_t remembered = GetCurrentResourceFile();
    const std::vector<ModuleFileEntry> files = ReadModuleFileList(moduleList);
    if (files.size() > 0x7FFE || !CreateModuleTable(static_cast<std::int16_t>(files.size() + 1))) return 0;
    if (!CreateHostOptionRecord()) {
        DisposeModuleTable();
        return 0;
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    std::filesystem::current_path(GetModulesFolder(1), error);

    std::int16_t slot = 1;
    for (const ModuleFileEntry& entry : files) {
        if (entry.folder == 0 &&
            std::any_of(files.begin(), files.end(), [&entry](const ModuleFileEntry& other) {
                return other.folder != 0 && SameNameNoCase(other.name, entry.name);
            }))
            continue;
        gTable.count = static_cast<std::int16_t>(slot + 1);
        UpdateTableView();
        LoadOne(entry, slot);
        ++slot;
    }
    if (!directory.empty()) std::filesystem::current_path(directory, error);
    gTable.count = slot;
    UpdateTableView();
    for (ModuleRecord& record : gTable.records) {
        record.flags = static_cast<std::uint16_t>(record.flags & ~kModuleIdentityFromResource);
        record.idBlock = record.callbackIdBlock = 0xFFFFFFFF;
        record.idBlockCount = record.callbackIdBlockCount = 0;
        record.reserved[0] = 0;
        record.reserved[1] = 0x7FFF;
    }
    BuildStartupRecords();
    // Without the record the older modules are not driven; they keep their
    // slots. With it the bridge calls their `me_main` at every dispatch.
    if (gTable.olderLoaded && CreateHostCallbackRecord()) InstallOlderInterfaceBridge();

    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    for (std::int16_t i = 1; i < gTable.count; ++i) {
        char name[512] = {};
        std::strncpy(name, gTable.slots[std::size_t(i)].path.c_str(), sizeof name - 1);
        GetFileDescription(name, sizeof name, false);
        gTable.slots[std::size_t(i)].name = name;
        gTable.records[std::size_t(i)].name = gTable.slots[std::size_t(i)].name.c_str();
    }
    gTable.records[0].name = "";
    SortNameIndex();

    ModuleActivationRecord activation = gActivationCopy;
    InitializeModules(spaceHeld, &activation);

    std::int16_t newest = -1;
    for (std::int16_t i = gTable.count - 1; i >= 1 && newest < 0; --i)
        if (gTable.slots[std::size_t(i)].resourceFileOwned) newest = static_cast<std::int16_t>(gTable.records[std::size_t(i)].resourceFile);
    SetCurrentResourceFile(newest > 0 ? newest : remembered);

    for (std::int16_t i = 1; i < gTable.count; ++i) {
        const ModuleRecord& record = gTable.records[std::size_t(i)];
        if (record.kind == kModuleKindCurrent && record.identityState == 0 && record.instance) UnloadModule(i);
    }

    SetCurrentModuleIndex(0);
    SetCallbackLimit(kCallbackPrintJobEnd, 1);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    ModuleHooksRecord hooks = gHooks;
    DispatchModuleCallback(kTargetEveryone, kCallbackAddHooks, &hooks, nullptr, AfterHooks);
    SortOrderIndex();
    ModuleSetupRecord setup = gSetup;
    DispatchModuleCallback(kTargetEveryone, kCallbackSetup, &setup, nullptr, AfterSetup);

    for (std::int16_t i = 1; i < gTable.count; ++i)
        if (gTable.records[std::size_t(i)].kind == kModuleKindOlder &&
            gTable.records[std::size_t(i)].status == kStatusObsolete) {
            const std::string text = GetIndexedString(kModuleStatusList, kOlderModulesObsoleteText);
            ShowErrorAlert(kInformationAlert, kIconInformation, text.c_str(), 0);
            break;
        }
    SortOrderIndex();
    DisposeHostFunctionCopy();
    SendDisabledCommands();
    SendMenusToModules();
    return gTable.count;
}

std::int16_t ShutDownModules() {
    if (!CallbackRegistryExists()) return 0;
    CallbackHeader quit{};
    DispatchModuleCallback(kTargetEveryone, kCallbackQuitFirst, &quit);
    quit = CallbackHeader{};
    DispatchModuleCallback(kTargetEveryone, kCallbackQuitSecond, &quit);
    ReleaseModulePictureFiles();
    DisposePluginTools();
    ReleaseModuleGuideLists();
    std::int16_t error = 0;
    std::string enabledFolder, disabledFolder;
    bool namesFetched = false;
    for (std::int16_t i = 1; i < gTable.count; ++i) {
        ModuleRecord& record = gTable.records[std::size_t(i)];
        Slot& own = gTable.slots[std::size_t(i)];
        record.order = 0;
        if (record.resourceFile != kNoResourceFile && own.resourceFileOwned) {
            CloseResourceFile(static_cast<std::int16_t>(record.resourceFile));
            own.resourceFileOwned = false;
        }
        record.resourceFile = kNoResourceFile;
        if (record.instance) {
            sys::FreeLibraryModule(record.instance);
            record.instance = nullptr;
        }
        const std::uint16_t flags = record.flags;
        const bool wished = (flags & kModuleEnabledNextStart) != 0;
        const bool inEnabledFolder = (flags & kModuleEnabled) != 0;
        if (record.status == kStatusOutsideModulesFolder || wished == inEnabledFolder) continue;
        if (!namesFetched) {
            GetModuleFolderNames(&enabledFolder, &disabledFolder);
            enabledFolder += "/";
            disabledFolder += "/";
            namesFetched = true;
        }
        const std::string file = GetPathFileName(own.path);
        const std::string program = sys::GetProgramFolder() + "/";
        const std::string inEnabled = program + enabledFolder + file;
        const std::string inDisabled = program + disabledFolder + file;
        const FileError moved = inEnabledFolder ? MoveFileRefusingExisting(inEnabled.c_str(), inDisabled.c_str())
                                                : MoveFileRefusingExisting(inDisabled.c_str(), inEnabled.c_str());
        if (moved != kFileOk) error = moved;
    }
    DisposeModuleTable();
    return error;
}

namespace {

// The checks both interfaces share once the versions are past: the kill
// list, the creator code and another module holding it. A module of the
// current interface is given its kind here; an older one keeps its own.
std::uint8_t AcceptIdentity(std::int16_t slot, ModuleRecord* record, std::uint32_t creator, std::uint32_t value,
                            std::uint8_t kind) {
    if (IsInKillList(creator)) return 0;
    if (creator == 0) return 0;
    if (kind != 0) record->kind = kind;
    for (std::int16_t other = 0; other < gTable.count; ++other) {
        if (other == slot || gTable.creators[std::size_t(other) * 2] != creator) continue;
        // The creator table already holds what each file's resource says: only
        // a module that has registered its identity (or the host) holds the code.
        if (other != 0 && !(gTable.records[std::size_t(other)].flags & kModuleIdentityRegistered)) continue;
        auto conflict = std::make_unique<ModuleConflictRecord>();
        conflict->creator = creator;
        conflict->activation = GetOwnSubscriptionFunction(kCallbackActivate, record->activationTag);
        GetOwnSubscription(kCallbackActivate, nullptr, &conflict->flags, &conflict->order, record->activationTag);
        conflict->otherSlot = static_cast<std::uint16_t>(other);
        record->statusDetail = reinterpret_cast<std::uintptr_t>(conflict.get());
        gTable.slots[std::size_t(slot)].conflict = std::move(conflict);
        const bool sameName = gTable.slots[std::size_t(slot)].name == gTable.slots[std::size_t(other)].name;
        record->status = sameName ? kStatusDuplicate : kStatusIdConflict;
        return 0;
    }
    gTable.creators[std::size_t(slot) * 2] = creator;
    gTable.creators[std::size_t(slot) * 2 + 1] = value;
    record->flags |= kModuleIdentityRegistered;
    return (record->flags & kModuleEnabled) ? 1 : 0;
}

// The creator code of an information resource that lets the module register
// its identity; false when it does not.
bool CreatorFromResource(std::uint16_t resourceFile, std::uint32_t* creator) {
    std::vector<std::uint8_t> info;
    if (!ReadModuleInfo(static_cast<std::int16_t>(resourceFile), &info) || info[kModuleInfoMayRegister] == 0) return false;
    *creator = ReadU32(info, kModuleInfoCreator);
    return true;
}

// After a registration from a resource: the file must be the resource file
// of a module with that creator code.
std::uint8_t ConfirmResourceIdentity(ModuleRecord* record, std::uint16_t resourceFile, std::uint32_t creator,
                                     std::uint8_t result) {
    if (result == 0) return 0;
    for (std::int16_t i = 1; i < gTable.count; ++i)
        if (gTable.records[std::size_t(i)].resourceFile == resourceFile && gTable.creators[std::size_t(i) * 2] != creator)
            return 0;
    record->flags |= kModuleIdentityFromResource;
    return result;
}

}  // namespace

std::uint8_t RegisterModuleIdentity(std::uint32_t creator, std::uint32_t value, std::uint16_t interfaceVersion,
                                    std::uint32_t versionWord, std::uint32_t) {
    const std::int16_t slot = GetCurrentModuleIndex();
    ModuleRecord* record = GetModuleRecord(slot);
    if (!record) return 0;
    if (record->identityState != 2) record->identityState = 1;
    record->interfaceVersion = interfaceVersion;
    record->dataVersion = static_cast<std::uint16_t>(versionWord);
    if (interfaceVersion != kModuleInterfaceVersion) {
        record->status = kStatusInterfaceVersion;
        return 0;
    }
    if (static_cast<std::int16_t>(versionWord & 0xFFFF) > kMostDataVersion) {
        record->status = kStatusDataVersion;
        return 0;
    }
    const std::uint8_t stage = static_cast<std::uint8_t>(versionWord >> 24);
    const std::uint8_t release = static_cast<std::uint8_t>(versionWord >> 16);
    if (!((stage == 0x80 && release >= 49) || (stage == 0x40 && release >= 41))) {
        record->status = kStatusLibraryVersion;
        return 0;
    }
    return AcceptIdentity(slot, record, creator, value, kModuleKindCurrent);
}

std::uint8_t RegisterModuleIdentityFromResource(std::uint16_t resourceFile, std::uint32_t, std::uint16_t interfaceVersion,
                                                std::uint32_t versionWord, std::uint32_t reserved) {
    std::uint32_t creator = 0;
    if (!CreatorFromResource(resourceFile, &creator)) return 0;
    ModuleRecord* record = GetModuleRecord(GetCurrentModuleIndex());
    if (!record) return 0;
    record->identityState = 2;
    // The slot's own entry holds what its resource said; let the check of
    // conflicts see the other slots only.
    const std::uint8_t result = RegisterModuleIdentity(creator, 0, interfaceVersion, versionWord, reserved);
    return ConfirmResourceIdentity(record, resourceFile, creator, result);
}

std::uint8_t RegisterOldModuleIdentity(std::uint32_t creator, std::uint32_t value) {
    const std::int16_t slot = GetCurrentModuleIndex();
    ModuleRecord* record = GetModuleRecord(slot);
    if (!record || slot == 0) return 0;
    if (record->identityState != 2) record->identityState = 1;
    return AcceptIdentity(slot, record, creator, value, 0);
}

std::uint8_t RegisterOldModuleIdentityFromResource(std::uint16_t resourceFile, std::uint32_t) {
    std::uint32_t creator = 0;
    if (!CreatorFromResource(resourceFile, &creator)) return 0;
    ModuleRecord* record = GetModuleRecord(GetCurrentModuleIndex());
    if (!record || GetCurrentModuleIndex() == 0) return 0;
    record->identityState = 2;
    return ConfirmResourceIdentity(record, resourceFile, creator, RegisterOldModuleIdentity(creator, 0));
}

std::uint32_t SetModuleOrder(std::uint16_t order) {
    ModuleRecord* record = GetModuleRecord(GetCurrentModuleIndex());
    if (!record) return kPluginNoSuchCreator;
    record->order = order;
    return 0;
}

std::uint32_t SetModuleErrorText(const char* text) {
    if (text == nullptr) return kPluginNullResult;
    const std::int16_t slot = GetCurrentModuleIndex();
    ModuleRecord* record = GetModuleRecord(slot);
    if (!record) return kPluginNoSuchCreator;
    if (*text == '\0') {
        record->status = kStatusEmptyErrorText;
        return kPluginNullResult;
    }
    Slot& own = gTable.slots[std::size_t(slot)];
    own.errorText = text;
    record->statusDetail = reinterpret_cast<std::uintptr_t>(own.errorText.c_str());
    record->status = kStatusOwnErrorText;
    return 0;
}

std::string GetModuleErrorText(std::int16_t index) {
    return index >= 0 && index < gTable.count ? gTable.slots[std::size_t(index)].errorText : std::string();
}

std::uint32_t GetModuleInfo(std::int16_t module, std::uint8_t* info) {
    const ModuleRecord* record = GetModuleRecord(module);
    if (!record || !(record->flags & kModuleIdentityFromResource)) return kPluginLimitBelowCount;
    if (info == nullptr) return kPluginNullResult;
    std::vector<std::uint8_t> resource;
    if (!ReadModuleInfo(static_cast<std::int16_t>(record->resourceFile), &resource)) {
        const ResourceError error = GetResourceError();
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(error != kResourceOk ? error : kResourceNotFound));
    }
    std::memset(info, 0, kModuleInfoRecordSize);
    const std::uint32_t value = ReadU32(resource, kModuleInfoValue);
    std::memcpy(info, &value, 4);
    const std::uint16_t option = resource[kModuleInfoOption];
    std::memcpy(info + 12, &option, 2);
    auto text = [&](int at, int from) {
        const std::string t = ModuleInfoText(resource, from);
        std::memcpy(info + at, t.data(), t.size());
    };
    text(28, kModuleInfoText);
    if (ReadU32(resource, 0) != kModuleInfoHiddenMarker) text(92, kModuleInfoHiddenText);
    text(156, kModuleInfoName);
    return 0;
}

bool ReadModuleInfo(std::int16_t resourceFile, std::vector<std::uint8_t>* info) {
    if (resourceFile <= 0 || info == nullptr) return false;
    const std::int16_t current = GetCurrentResourceFile();
    if (SetCurrentResourceFile(resourceFile) == nullptr) return false;
    Handle resource = LoadResourceFromCurrentFile(kModuleInfoType, kModuleInfoId);
    SetCurrentResourceFile(current);
    if (resource == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(resource);
    // A resource too short for the fields the host reads is not used at all.
    if (size < kModuleInfoSize) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(resource);
    info->assign(bytes, bytes + size);
    return true;
}

std::string ModuleInfoText(const std::vector<std::uint8_t>& info, int offset) {
    if (offset < 0 || std::size_t(offset) >= info.size()) return {};
    const std::size_t most = std::min<std::size_t>(63, info.size() - std::size_t(offset));
    const char* text = reinterpret_cast<const char*>(info.data() + offset);
    return std::string(text, strnlen(text, most));
}

void InstallModuleLoaderHooks() {
    ModuleLoaderHooks hooks;
    hooks.listModuleFiles = &ListModuleFiles;
    hooks.loadModules = &LoadModules;
    hooks.shutDownModules = [] { ShutDownModules(); };
    hooks.openManager = [] { InitializeModules(true, nullptr); };
    InstallModuleManagerDialogs();
    InstallModuleStatusHooks();
    SetModuleLoaderHooks(hooks);
    InstallProgramHostFunctions();
    // The object verbs take their command ids from the modules' counter.
    SetVerbCommandAllocator(&AllocateMenuCommandId);
}
