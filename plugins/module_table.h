// The module table: one slot per plug-in module, slot 0 the host itself, with
// the creator table, the order index and the name index beside it; listing
// the module files of the two modules folders, loading them and taking them
// through the start-up callbacks; identity registration and the module's own
// order and error text. The main initialisation calls ListModuleFiles and
// LoadModules; the quit routine calls ShutDownModules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "vennar_plugin.h"

constexpr std::uint32_t kHostCreator = 0x54565056;  // "VPVT" as stored (first character lowest)
constexpr std::uint32_t kUnreadCreator = 0x5F5F5F5F;  // "____"
constexpr std::uint16_t kHostOrder = 900;
constexpr std::uint16_t kCurrentInterfaceOrder = 200;
constexpr std::uint16_t kOlderInterfaceOrder = 20;

// Status codes of a module (entries of STRZ 392).
enum ModuleStatus : std::uint16_t {
    kModuleFine = 0,
    kStatusEmptyErrorText = 2,
    kStatusNoEntryPoint = 3,
    kStatusNotAModule = 4,
    kStatusInterfaceVersion = 5,
    kStatusDataVersion = 6,
    kStatusObsolete = 7,
    kStatusInvalidFunction = 8,
    kStatusIdConflict = 9,
    kStatusOwnErrorText = 16,
    kStatusActivationFailed = 17,
    kStatusSetupFailed = 18,
    kStatusMemory = 19,
    kStatusDuplicate = 22,
    kStatusOutsideModulesFolder = 23,
    kStatusHooksFailed = 25,
    kStatusEmptyMask = 27,
    kStatusLibraryVersion = 29,
};
constexpr std::int16_t kModuleStatusList = 392;
constexpr std::int16_t kOlderModulesObsoleteText = 28;

// Status detail of 9 and 22: who else holds the creator code.
#pragma pack(push, 2)
struct ModuleConflictRecord {
    std::uint32_t creator;
    CallbackFunction activation;
    std::uint16_t order;
    std::uint16_t flags;
    std::uint16_t otherSlot;
    std::uint8_t zero;
    std::uint8_t pad;
};
#pragma pack(pop)
static_assert(sizeof(ModuleConflictRecord) == 20);

// Creates the registry and a module table of slots (slot 0 the host, its
// activation handler subscribed), hands the registry its module table hooks
// and the host-function table the program's own functions; false when memory
// runs out. The loader starts this way, and so does
// a host that runs without modules.
bool CreateModuleTable(std::int16_t slots);
void DisposeModuleTable();
bool IsOlderInterfaceModuleLoaded();
// Callback 6 with the interface language as the command setting and the
// host's cell {flag, 128-bit set}: when a module raises the flag, bits 0 to
// 99 of the set are cleared but for 7, 10, 12, 17, 21, 43, 49, 72 and 73.
void SendDisabledCommands();
const std::uint32_t* GetModuleCommandCell();
// Slots in calling order (descending module order) and by display name.
std::vector<std::int16_t> GetModuleOrderIndex();
// The slot at a position of the order index, -1 past its end (no copy made).
std::int16_t GetModuleAtOrderPosition(std::int16_t position);
// The table's records, order index and count as the older-interface bridge
// reads them for every module it calls: kept in step by the table whenever
// it is made, disposed or its count changes (the records are never moved
// while modules are loaded; the order index is sorted in place).
namespace module_table_detail {
struct View {
    ModuleRecord* records = nullptr;
    const std::int16_t* order = nullptr;
    std::int16_t count = 0;
};
extern View view;
}  // namespace module_table_detail
std::vector<std::int16_t> GetModuleNameIndex();

// One module file found: its name and its folder (0 the program folder,
// 1 the modules folder, 2 the disabled-modules folder).
struct ModuleFileEntry {
    std::string name;
    std::uint16_t folder;
};
// A handle: u32 count, then for each file u16 folder and its NUL-terminated
// name. Creates both modules folders; 0 when memory runs out.
Handle ListModuleFiles();
std::vector<ModuleFileEntry> ReadModuleFileList(Handle list);
std::string GetModulesFolder(int which);  // 1 enabled, 2 disabled
// Loads the listed modules, takes them through activation, hooks and setup,
// and answers the module count (0 when the table cannot be made).
std::int16_t LoadModules(Handle moduleList, bool spaceHeld);
// Callbacks 3 and 4 to everyone; then each module's resource file closes,
// its library goes, and a file whose wish (flag 0x80) differs from its folder
// (flag 0x40) moves to the other folder, refusing a file of that name there.
// The table goes last. Answers the last error met, 0 when none.
std::int16_t ShutDownModules();
// The hooks of the activation callback: each module sees the block and the
// environment record as the host made them, with its own cells filled in;
// a module that answers non-zero is taken out of every dispatch (status 17).
std::uint32_t PrepareActivationCall(ModuleRecord* module, std::uint16_t tag, void* record, std::uint32_t answer);
std::uint32_t FinishActivationCall(ModuleRecord* module, std::uint16_t tag, void* record, std::uint32_t answer);
ModuleActivationRecord GetActivationBlockCopy();
// With open, opens the module's file as its resource file when it has none;
// otherwise closes the one it opened (never the preferences file) and sets -1.
void OpenModuleResourceFile(bool open, ModuleRecord* module);
// The conflict record moves with the refusal from one slot to another.
void MoveModuleConflictRecord(std::int16_t from, std::int16_t to);
// No older-interface module remains: the bridge is off and the host
// callback record goes.
void ReleaseOlderInterface();
// Hands the shell's start-up and quit routine the three functions above
// (shell/module_loader_hooks.h) and the host-function table the program's
// own functions; the program's entry calls it first.
void InstallModuleLoaderHooks();

// The module services handed out in the activation and setup records.
std::uint8_t RegisterModuleIdentity(std::uint32_t creator, std::uint32_t value, std::uint16_t interfaceVersion,
                                    std::uint32_t versionWord, std::uint32_t reserved);
std::uint8_t RegisterModuleIdentityFromResource(std::uint16_t resourceFile, std::uint32_t reserved,
                                                std::uint16_t interfaceVersion, std::uint32_t versionWord,
                                                std::uint32_t reserved2);
// The same for a module of the older interface, without the version checks;
// handed out through the host callback record.
std::uint8_t RegisterOldModuleIdentity(std::uint32_t creator, std::uint32_t value);
std::uint8_t RegisterOldModuleIdentityFromResource(std::uint16_t resourceFile, std::uint32_t reserved);
std::uint32_t SetModuleOrder(std::uint16_t order);
std::uint32_t SetModuleErrorText(const char* text);
// The module's own error text (status 16), or empty.
std::string GetModuleErrorText(std::int16_t index);

// The module's information record (220 bytes) from its information
// resource: the value at 0, the option at 12, the texts at 28, 92 and 156,
// each cut to 63 characters. 0x5A000410 unless the identity came from the
// resource; a resource error when the file or the resource cannot be used.
constexpr int kModuleInfoRecordSize = 220;
std::uint32_t GetModuleInfo(std::int16_t module, std::uint8_t* info);

// The module information resource of a slot's file, checked for its size.
bool ReadModuleInfo(std::int16_t resourceFile, std::vector<std::uint8_t>* info);
// A NUL-terminated text of the information resource, at most 63 characters,
// never read past the resource.
std::string ModuleInfoText(const std::vector<std::uint8_t>& info, int offset);
