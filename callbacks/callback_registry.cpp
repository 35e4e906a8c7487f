#include "callbacks/callback_registry.h"

#include <string>
#include <vector>

#include "callbacks/host_options.h"
#include "platform/resource_manager.h"

// What the inline subscription test reads: each entry's count, in step.
namespace callback_registry_detail {
std::vector<std::uint16_t> gCounts;
const std::uint16_t* counts = nullptr;
std::uint32_t idCount = 0;
bool olderLoaded = false;
std::int16_t currentModule = static_cast<std::int16_t>(kNoModule);
ModuleTableHooks modules;
}  // namespace callback_registry_detail

namespace {

constexpr std::uint32_t kMostCallbackIds = 65535;
constexpr std::uint16_t kNoLimit = 0xFFFF;
constexpr std::uint16_t kUntagged = 0xFFFF;
constexpr std::uint16_t kListStep = 4;
constexpr std::size_t kFrameStep = 10;
constexpr std::int32_t kHighestBridgedId = 203;

struct Entry {
    std::uint16_t count = 0;
    std::uint16_t capacity = 0;
    std::uint16_t limit = kNoLimit;
    std::vector<CallbackSubscription> list;  // capacity places
};

struct Registry {
    bool exists = false;
    std::vector<Entry> entries;
    std::uint32_t idCount = 0;
};

Registry gRegistry;
std::vector<CallbackCallFrame> gFrames;
std::uint16_t gDepth = 0;
std::int32_t gLastFrame = -1;
bool gStop = false;
bool gShortcut = false;
bool gTaggedShortcut = false;
bool gChanged = false;
std::uint32_t gNextModuleId = 0;
OlderInterfaceBridge gBridge = nullptr;
// The module being loaded or called; the dispatcher keeps it around every
// call (the inline accessors of the header read it).
std::int16_t& gCurrent = callback_registry_detail::currentModule;

std::uint16_t gContexts[kCallContextCapacity];
std::int16_t gContextDepth = 0;

ModuleTableHooks& gModules = callback_registry_detail::modules;

// The inline subscription test reads a copy of each entry's count.
void SyncCounts() {
    namespace d = callback_registry_detail;
    d::gCounts.resize(gRegistry.entries.size());
    for (std::size_t i = 0; i < gRegistry.entries.size(); ++i) d::gCounts[i] = gRegistry.entries[i].count;
    d::counts = d::gCounts.data();
    d::idCount = gRegistry.exists ? gRegistry.idCount : 0;
}
void SyncCount(std::int32_t id) { callback_registry_detail::gCounts[std::size_t(id)] = gRegistry.entries[std::size_t(id)].count; }

bool ValidId(std::int32_t id) { return gRegistry.exists && id >= 1 && std::uint32_t(id) < gRegistry.idCount; }

Entry* EntryOf(std::int32_t id) { return ValidId(id) ? &gRegistry.entries[std::size_t(id)] : nullptr; }

// The first place whose order is less than the order, skipping one place.
std::uint16_t PlaceFor(const Entry& entry, std::int16_t order, int skip = -1) {
    std::uint16_t at = 0;
    for (; at < entry.count; ++at)
        if (at != skip && entry.list[at].order < order) break;
    return at;
}

CallbackCallFrame& PrepareFrame(const CallbackSubscription& s, std::int16_t target, std::uint16_t tagFilter,
                                std::int32_t id) {
    if (gDepth >= gFrames.size()) gFrames.resize(gFrames.size() + kFrameStep);
    CallbackCallFrame& frame = gFrames[gDepth];
    frame.subscription = s;
    frame.flags = s.flags;
    frame.module = s.module;
    frame.order = s.order;
    frame.tag = s.tag;
    frame.target = target;
    frame.tagFilter = tagFilter;
    frame.function = s.function;
    frame.moduleRecord = GetModuleRecord(static_cast<std::int16_t>(s.module));
    frame.callbackId = id;
    gLastFrame = gDepth;
    gChanged = false;
    return frame;
}

bool Eligible(const CallbackSubscription& s) {
    const ModuleRecord* module = GetModuleRecord(static_cast<std::int16_t>(s.module));
    return s.order != 0 && (s.flags & kSubscriptionActive) && module != nullptr && module->order != 0;
}

// Calls one subscription with the dispatcher's bookkeeping around it.
void (*gCallEndHook)() = nullptr;

std::uint32_t CallSubscription(const CallbackCallFrame& frame, void* record, CallbackHook before, CallbackHook after) {
    ++gDepth;
    const std::int16_t previous = gCurrent;
    gCurrent = static_cast<std::int16_t>(frame.module);
    ModuleRecord* module = frame.moduleRecord;
    if (module) ++module->callNesting;
    std::uint32_t answer = 0;
    if (before) answer = before(module, frame.tag, record, answer);
    const bool ownResources = (frame.flags & kSubscriptionOwnResources) && module &&
                              module->resourceFile != kNoResourceFile;
    const std::int16_t resources = ownResources ? GetCurrentResourceFile() : 0;
    if (ownResources) SetCurrentResourceFile(static_cast<std::int16_t>(module->resourceFile));
    if (answer != kPluginEndDispatch) answer = frame.function(record);
    if (ownResources) SetCurrentResourceFile(resources);
    if (gCallEndHook) [[unlikely]] gCallEndHook();
    if (after) answer = after(module, frame.tag, record, answer);
    if (module) --module->callNesting;
    --gDepth;
    gCurrent = gDepth == 0 ? static_cast<std::int16_t>(kNoModule) : previous;
    return answer;
}

bool BridgeTakesPart(std::int16_t target) {
    if (!callback_registry_detail::olderLoaded) return false;
    if (target == kTargetEveryone || target == kTargetOlderOnly || target == kTargetFirstEligible) return true;
    const ModuleRecord* module = target >= 0 ? GetModuleRecord(target) : nullptr;
    return module && module->kind == kModuleKindOlder;
}

std::int16_t Current() { return gCurrent; }

CallbackSubscription* FindOwn(Entry& entry, std::uint16_t tag, std::uint16_t* index = nullptr) {
    const std::uint16_t module = static_cast<std::uint16_t>(Current());
    for (std::uint16_t i = 0; i < entry.count; ++i) {
        CallbackSubscription& s = entry.list[i];
        if (s.module == module && (tag == 0 || s.tag == tag)) {
            if (index) *index = i;
            return &s;
        }
    }
    return nullptr;
}

template <typename Visit>
std::uint32_t ForModuleSubscriptions(std::int32_t id, std::int16_t module, std::uint16_t order, Visit visit) {
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    bool matched = false;
    for (std::uint16_t i = 0; i < entry->count; ++i) {
        CallbackSubscription& s = entry->list[i];
        if (s.module != std::uint16_t(module)) continue;
        if (order != 0xFFFF && std::uint16_t(s.order) != order) continue;
        visit(s);
        matched = true;
    }
    gChanged = true;
    return matched ? 0 : kPluginNoMatchingSubscription;
}

ModuleRecord* UsableModuleByCreator(std::uint32_t creator) {
    const std::uint16_t slot = FindModuleByCreator(creator);
    ModuleRecord* module = slot == kNoModule ? nullptr : GetModuleRecord(static_cast<std::int16_t>(slot));
    if (!module || module->order == 0) return nullptr;
    if (module->status > 1 && !(module->flags & kModuleMayRunListed)) return nullptr;
    return module;
}

}  // namespace

bool CreateCallbackRegistry() {
    DisposeCallbackRegistry();
    gRegistry.entries.assign(kHostCallbackIdCount, Entry{});
    gRegistry.idCount = kHostCallbackIdCount;
    gRegistry.exists = true;
    SyncCounts();
    return true;
}

void DisposeCallbackRegistry() {
    gRegistry = Registry{};
    gFrames.clear();
    gDepth = 0;
    gLastFrame = -1;
    gStop = gShortcut = gTaggedShortcut = false;
    gChanged = true;
    gNextModuleId = 0;
    gContextDepth = 0;
    SyncCounts();
}

bool CallbackRegistryExists() { return gRegistry.exists; }

void SetCallEndHook(void (*hook)()) { gCallEndHook = hook; }

namespace {

// The dispatch's walk over the id's subscriptions, and the bridge after it;
// out of line, so that the front below needs no frame of its own.
[[gnu::noinline]] std::uint32_t DispatchToSubscribers(std::int16_t target, std::int32_t id, void* record,
                                                      CallbackHook before, CallbackHook after) {
    if (!gRegistry.exists) return kPluginCallbackIdOutOfRange;
    if (target >= 0 && target >= GetModuleCount()) return kPluginTargetOutOfRange;
    // Each dispatch has its own scratch record: a nested one must not change
    // the id that the later subscribers of this one read.
    std::uint32_t scratch[2];
    if (record == nullptr) record = scratch;
    auto* header = static_cast<CallbackHeader*>(record);
    header->callbackId = static_cast<std::uint32_t>(id);
    header->zero = 0;

    std::uint32_t answer = 0;
    bool ended = false;
    if (gShortcut && !gChanged && gLastFrame >= 0 && gFrames[std::size_t(gLastFrame)].tagFilter == kUntagged &&
        gFrames[std::size_t(gLastFrame)].target == target && gFrames[std::size_t(gLastFrame)].callbackId == id) {
        const CallbackCallFrame frame = gFrames[std::size_t(gLastFrame)];
        answer = CallSubscription(frame, record, before, after);
        if (answer == kPluginEndDispatch) {
            answer = 0;
            ended = true;
        }
    } else {
        if (!ValidId(id)) return kPluginCallbackIdOutOfRange;
        gShortcut = false;
        Entry* entry = &gRegistry.entries[std::size_t(id)];
        const std::uint16_t count = entry->count;
        if (count != 0 && target != kTargetOlderOnly) {
            gStop = false;
            const std::int32_t depth = gDepth;
            bool shortcut = false;
            for (std::uint16_t i = 0; i < count && !gStop; ++i) {
                // A nested registration may have moved the list: take the place afresh.
                entry = &gRegistry.entries[std::size_t(id)];
                if (i >= entry->count) break;
                const CallbackSubscription s = entry->list[i];
                if (target >= 0 && s.module != std::uint16_t(target)) continue;
                const CallbackCallFrame frame = PrepareFrame(s, target, kUntagged, id);
                if (!Eligible(s)) continue;
                if (entry->count == 1 || target == kTargetFirstEligible) shortcut = true;
                answer = CallSubscription(frame, record, before, after);
                if (answer == kPluginEndDispatch) {
                    answer = 0;
                    gStop = true;
                }
                if (target == kTargetFirstEligible) gStop = true;
            }
            ended = gStop;
            gStop = false;
            // Only while the last frame prepared is the one this walk called may
            // the next dispatch repeat it: a nested dispatch prepares frames of
            // its own and sets the flag for its own list.
            gShortcut = shortcut && gLastFrame == depth;
        }
    }
    if (!ended && BridgeTakesPart(target) && gBridge) answer = gBridge(target, id, record, answer);
    return answer;
}

}  // namespace

std::uint32_t DispatchModuleCallback(std::int16_t target, std::int32_t id, void* record, CallbackHook before,
                                     CallbackHook after) {
    // An id that nobody subscribes to, sent to every module with a record of
    // the caller's (every message of the loop while only older modules are
    // loaded): nothing to walk, so the bridge is reached at once, without
    // the walk's frame. The walk would do the same: mark the record, call
    // the bridge when it takes part, answer 0 otherwise.
    if (!gShortcut && target < 0 && record != nullptr && ValidId(id) &&
        gRegistry.entries[std::size_t(id)].count == 0) {
        auto* header = static_cast<CallbackHeader*>(record);
        header->callbackId = static_cast<std::uint32_t>(id);
        header->zero = 0;
        if (BridgeTakesPart(target) && gBridge) return gBridge(target, id, record, 0);
        return 0;
    }
    return DispatchToSubscribers(target, id, record, before, after);
}

std::uint32_t DispatchCallbackByTag(std::uint16_t tag, std::int32_t id, void* record, CallbackHook before,
                                    CallbackHook after) {
    if (!gRegistry.exists) return kPluginCallbackIdOutOfRange;
    std::uint32_t scratch[2];
    if (record == nullptr) record = scratch;
    auto* header = static_cast<CallbackHeader*>(record);
    header->callbackId = static_cast<std::uint32_t>(id);
    header->zero = 0;
    if (gTaggedShortcut && !gChanged && gLastFrame >= 0 && gFrames[std::size_t(gLastFrame)].tagFilter == tag &&
        gFrames[std::size_t(gLastFrame)].callbackId == id) {
        const CallbackCallFrame frame = gFrames[std::size_t(gLastFrame)];
        const std::uint32_t answer = CallSubscription(frame, record, before, after);
        return answer == kPluginEndDispatch ? 0 : answer;
    }
    if (!ValidId(id)) return kPluginCallbackIdOutOfRange;
    gTaggedShortcut = false;
    Entry* entry = &gRegistry.entries[std::size_t(id)];
    if (entry->count == 0) return kPluginNoSubscription;
    const std::uint16_t count = entry->count;
    const std::int32_t depth = gDepth;
    bool shortcut = false;
    std::uint32_t answer = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        entry = &gRegistry.entries[std::size_t(id)];
        if (i >= entry->count) break;
        const CallbackSubscription s = entry->list[i];
        if (s.tag != tag) continue;
        const CallbackCallFrame frame = PrepareFrame(s, kTargetSubscribersOnly, tag, id);
        if (!Eligible(s)) continue;
        if (entry->count == 1) shortcut = true;
        answer = CallSubscription(frame, record, before, after);
        gTaggedShortcut = shortcut && gLastFrame == depth;
        if (answer == kPluginEndDispatch) return 0;
    }
    return answer;
}

std::uint32_t CallModuleByCreator(std::uint32_t creator, std::int32_t id, void* record, CallbackHook before,
                                  CallbackHook after) {
    // Only a loaded module answers: a disabled or refused one keeps its
    // creator code in the table without any code behind it.
    const std::int16_t count = GetModuleCount();
    for (std::int16_t slot = 0; slot < count; ++slot) {
        const ModuleRecord* module = GetModuleRecord(slot);
        if (GetModuleCreator(slot) == creator && (slot == 0 || module->instance != nullptr))
            return DispatchModuleCallback(slot, id, record, before, after);
    }
    return kPluginNoSuchCreator;
}

std::uint32_t SendModuleMessage(std::uint32_t creator, std::uint32_t value1, std::uint32_t value2) {
    const std::uint16_t slot = FindModuleByCreator(creator);
    if (slot == kNoModule) return 0;
    std::uint32_t record[4] = {0, 0, value1, value2};
    return DispatchModuleCallback(static_cast<std::int16_t>(slot), kCallbackModuleMessage, record);
}


std::uint16_t FindModuleByCreator(std::uint32_t creator) {
    const std::int16_t count = GetModuleCount();
    for (std::int16_t i = 0; i < count; ++i)
        if (GetModuleCreator(i) == creator) return static_cast<std::uint16_t>(i);
    return kNoModule;
}

const CallbackCallFrame* GetRunningCallFrame() {
    return gDepth == 0 || gFrames.size() < gDepth ? nullptr : &gFrames[gDepth - 1u];
}

std::uint16_t GetDispatchDepth() { return gDepth; }

std::uint32_t RegisterCallback(std::int32_t id, CallbackFunction function, std::uint16_t flags, std::int16_t order,
                               std::uint16_t* outTag) {
    if (outTag) *outTag = 0;
    if (function == nullptr) return kPluginNullFunction;
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    const std::int16_t module = Current();
    const ModuleRecord* record = GetModuleRecord(module);
    if (order == 0) order = record ? static_cast<std::int16_t>(record->order) : 0;
    if (std::uint32_t(entry->count) + 1 > entry->limit) return kPluginTooManySubscriptions;
    if (entry->count == entry->capacity) {
        entry->list.resize(std::size_t(entry->capacity) + kListStep);
        entry->capacity = static_cast<std::uint16_t>(entry->capacity + kListStep);
    }
    const std::uint16_t at = PlaceFor(*entry, order);
    for (std::uint16_t i = entry->count; i > at; --i) entry->list[i] = entry->list[i - 1u];
    if (id == kCallbackActivate) {
        if (ModuleRecord* own = GetModuleRecord(module))
            own->activationTag = static_cast<std::uint16_t>(entry->count + 1);
    }
    if (id == kCallbackTextFilters) flags |= kSubscriptionStartup;
    ++entry->count;
    entry->list[at] = {static_cast<std::uint16_t>(module), flags, order, entry->count, function};
    SyncCount(id);
    gChanged = true;
    if (outTag) *outTag = entry->count;
    return 0;
}

std::uint32_t RegisterSetupCallback(CallbackFunction function, std::uint16_t flags, std::int16_t order,
                                    std::uint16_t* outTag) {
    return RegisterCallback(kCallbackSetup, function, flags | kSubscriptionStartup, order, outTag);
}

std::uint32_t RegisterAddHooksCallback(CallbackFunction function, std::uint16_t flags, std::int16_t order,
                                       std::uint16_t* outTag) {
    return RegisterCallback(kCallbackAddHooks, function, flags | kSubscriptionStartup, order, outTag);
}

std::uint32_t GetOwnSubscription(std::int32_t id, std::uint32_t* outFunction, std::uint16_t* outFlags,
                                 std::uint16_t* outOrder, std::uint16_t tag) {
    if (!outFunction && !outFlags && !outOrder) return 0;
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    const CallbackSubscription* s = FindOwn(*entry, tag);
    if (!s) return kPluginNoSubscription;
    // The 32-bit word of the published call keeps the address's low half.
    if (outFunction) *outFunction = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s->function));
    if (outFlags) *outFlags = s->flags;
    if (outOrder) *outOrder = static_cast<std::uint16_t>(s->order);
    return 0;
}

CallbackFunction GetOwnSubscriptionFunction(std::int32_t id, std::uint16_t tag) {
    Entry* entry = EntryOf(id);
    const CallbackSubscription* s = entry ? FindOwn(*entry, tag) : nullptr;
    return s ? s->function : nullptr;
}

std::uint32_t ChangeOwnSubscription(std::int32_t id, CallbackFunction function, std::uint16_t flags,
                                    std::int16_t order, std::uint16_t tag) {
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    std::uint16_t old = 0;
    CallbackSubscription* s = FindOwn(*entry, tag, &old);
    if (!s) return kPluginNoSubscription;
    if (function) s->function = function;
    s->flags = flags;
    gChanged = true;
    if (std::uint16_t(order) == 0xFFFF || order == s->order) return 0;
    s->order = order;
    const CallbackSubscription moved = *s;
    const std::uint16_t p = PlaceFor(*entry, order, old);
    if (p < old) {
        for (std::uint16_t i = old; i > p; --i) entry->list[i] = entry->list[i - 1u];
        entry->list[p] = moved;
    } else if (p > old) {
        for (std::uint16_t i = old; i + 1u < p; ++i) entry->list[i] = entry->list[i + 1u];
        entry->list[p - 1u] = moved;
    }
    return 0;
}

std::uint32_t SetSubscriptionFlags(std::int32_t id, std::int16_t module, std::uint16_t flags, std::uint16_t order) {
    return ForModuleSubscriptions(id, module, order, [flags](CallbackSubscription& s) { s.flags = flags; });
}

std::uint32_t DeactivateSubscriptions(std::int32_t id, std::int16_t module, std::uint16_t order) {
    return ForModuleSubscriptions(id, module, order, [](CallbackSubscription& s) { s.order = 0; });
}

std::uint32_t GetSubscriptionFlags(std::int32_t id, std::int16_t module, std::uint16_t* outFlags,
                                   std::uint16_t order) {
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    for (std::uint16_t i = 0; i < entry->count; ++i) {
        const CallbackSubscription& s = entry->list[i];
        if (s.module != std::uint16_t(module)) continue;
        if (order == 0xFFFF ? s.order == 0 : std::uint16_t(s.order) != order) continue;
        if (outFlags) *outFlags = s.flags;
        return 0;
    }
    return kPluginNoMatchingSubscription;
}

std::uint32_t SetOwnSubscriptionFlags(std::int32_t id, std::uint16_t flags) {
    return SetSubscriptionFlags(id, Current(), flags, 0xFFFF);
}
std::uint32_t GetOwnSubscriptionFlags(std::int32_t id, std::uint16_t* outFlags) {
    return GetSubscriptionFlags(id, Current(), outFlags, 0xFFFF);
}
std::uint32_t ClearOwnSubscriptionFlags(std::int32_t id) { return SetSubscriptionFlags(id, Current(), 0, 0xFFFF); }

std::uint32_t SetCallbackLimit(std::int32_t id, std::uint16_t limit) {
    Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    const std::int16_t module = Current();
    const ModuleRecord* record = GetModuleRecord(module);
    // Host switch 0 lets a module limit any id.
    const HostOptionRecord* options = GetHostOptionRecord();
    const bool anyId = options && options->switches[0] != 0;
    if (module > 0 && record && !anyId) {
        const std::uint32_t first = record->callbackIdBlock;
        if (first == 0xFFFFFFFF || std::uint32_t(id) < first || std::uint32_t(id) >= first + record->callbackIdBlockCount)
            return kPluginIdOutsideBlock;
    }
    if (entry->count > limit) return kPluginLimitBelowCount;
    entry->limit = limit;
    gChanged = true;
    return 0;
}

void WithdrawModuleSubscriptions(std::int16_t module) {
    for (Entry& entry : gRegistry.entries)
        for (std::uint16_t i = 0; i < entry.count; ++i)
            if (entry.list[i].module == std::uint16_t(module)) {
                entry.list[i].order = 0;
                entry.list[i].flags = 0;
            }
    gChanged = true;
}

void UnloadModule(std::int16_t module) {
    ModuleRecord* record = GetModuleRecord(module);
    if (!record) return;
    DispatchModuleCallback(module, kCallbackQuitFirst, nullptr);
    DispatchModuleCallback(module, kCallbackQuitSecond, nullptr);
    if (record->kind == kModuleKindCurrent) WithdrawModuleSubscriptions(module);
    record->order = 0;
}

bool GetCallbackEntry(std::int32_t id, std::uint16_t* count, std::uint16_t* capacity, std::uint16_t* limit) {
    const Entry* entry = EntryOf(id);
    if (!entry) return false;
    if (count) *count = entry->count;
    if (capacity) *capacity = entry->capacity;
    if (limit) *limit = entry->limit;
    return true;
}

const CallbackSubscription* GetCallbackSubscription(std::int32_t id, std::uint16_t index) {
    const Entry* entry = EntryOf(id);
    return entry && index < entry->count ? &entry->list[index] : nullptr;
}

std::uint32_t AllocateCallbackIds(std::uint16_t count, std::uint32_t* outFirst) {
    if (!gRegistry.exists) return kPluginNoCallbackIds;
    // New ids follow every entry there is, also when a smaller id count hides
    // some of them: those keep their subscriptions.
    const std::uint32_t first = static_cast<std::uint32_t>(gRegistry.entries.size());
    if (first + count > kMostCallbackIds) return kPluginNoCallbackIds;
    gRegistry.entries.resize(std::size_t(first) + count);
    gRegistry.idCount = first + count;
    SyncCounts();
    if (outFirst) *outFirst = first;
    if (ModuleRecord* record = GetModuleRecord(Current()); record && Current() > 0 &&
                                                           record->callbackIdBlock == 0xFFFFFFFF) {
        record->callbackIdBlock = first;
        record->callbackIdBlockCount = count;
    }
    return 0;
}

std::uint32_t GetCallbackIdCount(std::uint32_t* outCount) {
    if (!outCount) return kPluginNullResult;
    *outCount = gRegistry.idCount;
    return 0;
}

std::uint32_t SetCallbackIdCount(std::uint32_t count) {
    // Ids past the registry's entries would index entries that do not exist.
    if (count > gRegistry.entries.size()) return kPluginValueOutOfRange;
    gRegistry.idCount = count;
    SyncCounts();
    gChanged = true;
    return 0;
}

std::uint32_t GetModuleCallbackIdBase(std::uint32_t creator, std::uint32_t* outFirst) {
    const ModuleRecord* module = UsableModuleByCreator(creator);
    if (!module) return kPluginModuleNotFound;
    if (module->callbackIdBlock == 0xFFFFFFFF) return kPluginNoCallbackIds;
    if (outFirst) *outFirst = module->callbackIdBlock;
    return 0;
}

std::uint32_t AllocateModuleIdBlock(std::uint16_t count, std::uint32_t* outFirst) {
    ModuleRecord* record = GetModuleRecord(Current());
    if (!record || record->idBlock != 0xFFFFFFFF || gNextModuleId + count > kMostCallbackIds)
        return kPluginIdBlockUnavailable;
    record->idBlock = gNextModuleId;
    record->idBlockCount = count;
    if (outFirst) *outFirst = gNextModuleId;
    gNextModuleId += count;
    return 0;
}

std::uint32_t GetModuleIdBlock(std::uint32_t creator, std::uint32_t* outFirst) {
    const ModuleRecord* module = UsableModuleByCreator(creator);
    if (!module) return kPluginModuleNotFound;
    if (module->idBlock == 0xFFFFFFFF) return kPluginIdBlockUnavailable;
    if (outFirst) *outFirst = module->idBlock;
    return 0;
}

std::uint32_t FindFreeOrderGap(std::int32_t id, std::int16_t order, std::uint16_t* outAbove,
                               std::uint16_t* outBelow) {
    if (outAbove) *outAbove = static_cast<std::uint16_t>(order + 1);
    if (outBelow) *outBelow = static_cast<std::uint16_t>(order - 1);
    const Entry* entry = EntryOf(id);
    if (!entry) return kPluginCallbackIdOutOfRange;
    if (entry->count == 0) return 0;
    const std::int16_t highest = entry->list[0].order;
    const std::int16_t lowest = entry->list[entry->count - 1u].order;
    if (highest < order && lowest == order - 1 && outBelow) *outBelow = static_cast<std::uint16_t>(highest - 1);
    return 0;
}

std::uint32_t QueryUnavailable(void* out) { return out ? kPluginValueOutOfRange : kPluginNullResult; }

void PushCallContext(bool push, std::uint16_t contextId) {
    if (push) {
        // Contexts nest shallowly; past the capacity a push is only counted, so
        // that the matching pop still balances.
        if (gContextDepth < kCallContextCapacity) gContexts[gContextDepth] = contextId;
        if (gContextDepth < INT16_MAX) ++gContextDepth;
    } else if (gContextDepth > 0) {
        --gContextDepth;
    }
}

bool IsInCallContext(std::uint16_t contextId) {
    if (gContextDepth <= 0) return false;
    if (contextId == kAnyCallContext) return true;
    const std::int16_t stored = gContextDepth < kCallContextCapacity ? gContextDepth : kCallContextCapacity;
    for (std::int16_t i = 0; i < stored; ++i)
        if (gContexts[i] == contextId) return true;
    return false;
}

void SetOlderInterfaceBridge(OlderInterfaceBridge bridge) { gBridge = bridge; }
OlderInterfaceBridge GetOlderInterfaceBridge() { return gBridge; }

void SetModuleTableHooks(const ModuleTableHooks& hooks) { gModules = hooks; }

std::uint32_t GetModuleCreator(std::int16_t index) {
    return gModules.moduleCreator ? gModules.moduleCreator(index) : 0;
}
std::string GetModulePath(std::int16_t index) {
    return gModules.modulePath ? gModules.modulePath(index) : std::string();
}

