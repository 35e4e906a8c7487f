// The callback registry and the dispatcher: one entry per callback id, each
// with its subscriptions sorted by descending order, and the dispatch that
// calls them in turn until one ends it. Every host event point that modules
// may hear sends its id through DispatchModuleCallback; the module loader
// creates the registry, modules register through the records it hands them.
// The module table itself belongs to the loader, above every event point:
// the registry reads it through the hooks the loader sets.
#pragma once

#include <cstdint>
#include <string>

#include "vennar_plugin.h"

constexpr std::uint16_t kNoModule = 0xFFFF;
constexpr std::uint16_t kNoResourceFile = 0xFFFF;  // a module without a resource file of its own

// The module table as the registry and the event points below the loader
// see it. The loader sets the hooks when it makes the table; left empty,
// there are no modules: no slots, no records, no creators, no paths.
struct ModuleTableHooks {
    std::int16_t (*moduleCount)() = nullptr;
    ModuleRecord* (*moduleRecord)(std::int16_t index) = nullptr;
    std::uint32_t (*moduleCreator)(std::int16_t index) = nullptr;
    std::string (*modulePath)(std::int16_t index) = nullptr;
};
void SetModuleTableHooks(const ModuleTableHooks& hooks);
// Inline: the dispatcher and the older-interface bridge ask them for every
// module they call.
namespace callback_registry_detail {
extern ModuleTableHooks modules;
}
inline std::int16_t GetModuleCount() {
    const auto count = callback_registry_detail::modules.moduleCount;
    return count ? count() : 0;
}
inline ModuleRecord* GetModuleRecord(std::int16_t index) {  // null outside the table
    const auto record = callback_registry_detail::modules.moduleRecord;
    return record ? record(index) : nullptr;
}
std::uint32_t GetModuleCreator(std::int16_t index);
// The full path of the slot's file; empty for the host.
std::string GetModulePath(std::int16_t index);

// The module being loaded or called (kNoModule between calls).
namespace callback_registry_detail {
extern std::int16_t currentModule;
}
inline std::int16_t GetCurrentModuleIndex() { return callback_registry_detail::currentModule; }
inline void SetCurrentModuleIndex(std::int16_t index) { callback_registry_detail::currentModule = index; }

struct CallbackSubscription {
    std::uint16_t module;  // slot in the module table; 0 the host
    std::uint16_t flags;
    std::int16_t order;    // 0 withdrawn
    std::uint16_t tag;     // the list's count just after it was added
    CallbackFunction function;
};

// What the dispatcher keeps of the call running at one nesting level.
struct CallbackCallFrame {
    CallbackSubscription subscription;
    std::uint16_t flags;
    std::uint16_t module;
    std::int16_t order;
    std::uint16_t tag;
    std::int16_t target;
    std::uint16_t tagFilter;  // 0xFFFF for untagged dispatches
    CallbackFunction function;
    ModuleRecord* moduleRecord;
    std::int32_t callbackId;
};

// Creates the registry with the host's 392 empty entries (count, capacity 0,
// limit 0xFFFF) and the id count 392; a registry already there goes first.
bool CreateCallbackRegistry();
void DisposeCallbackRegistry();
bool CallbackRegistryExists();

// Dispatch. target: a module index, or one of the kTarget values. before and
// after may be null. The answer is that of the last call made; 0 when a
// subscriber ended the dispatch or nobody was called.
// While set, runs after each subscriber a dispatch calls, before anything
// else: the host takes back what a module changed in what it was handed.
// Null (the start) runs nothing.
void SetCallEndHook(void (*hook)());
std::uint32_t DispatchModuleCallback(std::int16_t target, std::int32_t callbackId, void* record,
                                     CallbackHook before = nullptr, CallbackHook after = nullptr);
std::uint32_t DispatchCallbackByTag(std::uint16_t tag, std::int32_t callbackId, void* record,
                                    CallbackHook before = nullptr, CallbackHook after = nullptr);
std::uint32_t CallModuleByCreator(std::uint32_t creator, std::int32_t callbackId, void* record,
                                  CallbackHook before = nullptr, CallbackHook after = nullptr);
std::uint32_t SendModuleMessage(std::uint32_t creator, std::uint32_t value1, std::uint32_t value2);
// The number of subscriptions of the id (0 outside the registry); -1 when it
// has none, the id is a low host id and an older-interface module may answer.
// Inline: event points ask it for every message and every drawn item.
namespace callback_registry_detail {
extern const std::uint16_t* counts;
extern std::uint32_t idCount;
extern bool olderLoaded;
}  // namespace callback_registry_detail
inline std::int16_t IsCallbackSubscribed(std::int32_t callbackId) {
    namespace d = callback_registry_detail;
    if (callbackId < 1 || std::uint32_t(callbackId) >= d::idCount) return 0;
    const std::uint16_t count = d::counts[callbackId];
    if (count == 0 && callbackId <= 203 && d::olderLoaded) return -1;
    return static_cast<std::int16_t>(count);
}
std::uint16_t FindModuleByCreator(std::uint32_t creator);
// The frame of the innermost call running, or null.
const CallbackCallFrame* GetRunningCallFrame();
std::uint16_t GetDispatchDepth();

// Registration, for the current module.
std::uint32_t RegisterCallback(std::int32_t callbackId, CallbackFunction function, std::uint16_t flags,
                               std::int16_t order, std::uint16_t* outTag);
std::uint32_t RegisterSetupCallback(CallbackFunction function, std::uint16_t flags, std::int16_t order,
                                    std::uint16_t* outTag);
std::uint32_t RegisterAddHooksCallback(CallbackFunction function, std::uint16_t flags, std::int16_t order,
                                       std::uint16_t* outTag);
std::uint32_t GetOwnSubscription(std::int32_t callbackId, std::uint32_t* outFunction, std::uint16_t* outFlags,
                                 std::uint16_t* outOrder, std::uint16_t tag);
// The function in full width, for the host's own records.
CallbackFunction GetOwnSubscriptionFunction(std::int32_t callbackId, std::uint16_t tag);
std::uint32_t ChangeOwnSubscription(std::int32_t callbackId, CallbackFunction function, std::uint16_t flags,
                                    std::int16_t order, std::uint16_t tag);
std::uint32_t SetSubscriptionFlags(std::int32_t callbackId, std::int16_t module, std::uint16_t flags,
                                   std::uint16_t order);
std::uint32_t DeactivateSubscriptions(std::int32_t callbackId, std::int16_t module, std::uint16_t order);
std::uint32_t GetSubscriptionFlags(std::int32_t callbackId, std::int16_t module, std::uint16_t* outFlags,
                                   std::uint16_t order);
std::uint32_t SetOwnSubscriptionFlags(std::int32_t callbackId, std::uint16_t flags);
std::uint32_t GetOwnSubscriptionFlags(std::int32_t callbackId, std::uint16_t* outFlags);
std::uint32_t ClearOwnSubscriptionFlags(std::int32_t callbackId);
std::uint32_t SetCallbackLimit(std::int32_t callbackId, std::uint16_t limit);
// Withdraws every subscription of the module on every id (order 0, flags 0).
void WithdrawModuleSubscriptions(std::int16_t module);
void UnloadModule(std::int16_t module);

// The entry as it stands (count, capacity, limit), for the loader and tests.
bool GetCallbackEntry(std::int32_t callbackId, std::uint16_t* count, std::uint16_t* capacity,
                      std::uint16_t* limit);
const CallbackSubscription* GetCallbackSubscription(std::int32_t callbackId, std::uint16_t index);

// Callback ids and id blocks.
std::uint32_t AllocateCallbackIds(std::uint16_t count, std::uint32_t* outFirst);
std::uint32_t GetCallbackIdCount(std::uint32_t* outCount);
// Refuses a count above the registry's entries (0x5A000412).
std::uint32_t SetCallbackIdCount(std::uint32_t count);
std::uint32_t GetModuleCallbackIdBase(std::uint32_t creator, std::uint32_t* outFirst);
std::uint32_t AllocateModuleIdBlock(std::uint16_t count, std::uint32_t* outFirst);
std::uint32_t GetModuleIdBlock(std::uint32_t creator, std::uint32_t* outFirst);
std::uint32_t FindFreeOrderGap(std::int32_t callbackId, std::int16_t order, std::uint16_t* outAbove,
                               std::uint16_t* outBelow);
std::uint32_t QueryUnavailable(void* out);

// The call-context stack of the host functions (1000 matches any context).
constexpr std::uint16_t kAnyCallContext = 1000;
constexpr int kCallContextCapacity = 16;
void PushCallContext(bool push, std::uint16_t contextId);
bool IsInCallContext(std::uint16_t contextId);

// The older-interface bridge, called at the end of a dispatch that older
// modules take part in; without one the answer passes unchanged. The module
// loader installs plugins/older_interface_bridge.h's when it makes the host
// callback record.

using OlderInterfaceBridge = std::uint32_t (*)(std::int16_t target, std::int32_t callbackId, void* record,
                                               std::uint32_t answer);
void SetOlderInterfaceBridge(OlderInterfaceBridge bridge);
OlderInterfaceBridge GetOlderInterfaceBridge();
