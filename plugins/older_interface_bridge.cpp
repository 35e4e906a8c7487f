// The older-interface bridge: delivers the message of a callback to the
// modules that export `me_main`, in the order index, and keeps the host
// callback record's per-call area in step around each call.
#include "plugins/older_interface_bridge.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_table.h"
#include "plugins/older_interface_thunks.h"
#include "plugins/published_copies.h"
#include "plugins/published_box_records.h"
#include "plugins/published_records.h"
#include "system/module/module.h"
#include "vennar_host_record.h"
#include "vennar_plugin.h"

namespace {

constexpr std::uint32_t kUnknownCreator = 0x3F3F3F3F;  // "????"
constexpr std::uint16_t kNoItemTypeCode = 0x7FFF;
constexpr std::uint8_t kNoDocumentIndex = 0xFF;

using OlderEntry = std::int32_t (*)(void* record, std::int32_t, std::int32_t);

int gNesting = 0;

bool TakesPart(const ModuleRecord* module) {
    if (!module) return false;
    const std::uint16_t order = module->order;
    const std::uint8_t kind = module->kind;
    return order != 0 && kind < kModuleKindCurrent;
}

// Frees a module's library once: the handle and entry point are cleared,
// so that shutting down the modules later does not free it again.
void FreeOlderLibrary(ModuleRecord* module) {
    void* instance = module->instance;
    if (!instance) return;
    sys::FreeLibraryModule(instance);
    module->instance = nullptr;
    module->entryPoint = nullptr;
}

// Copies the host's document, tool and item state into the per-call area.
[[gnu::always_inline]] inline void CopyHostStateToRecord(HostCallbackRecord* record) {
    record->call132 = static_cast<std::uint8_t>(OpenDocumentWindowCount);
    const std::int16_t slot = CurrentDocumentSlot;
    record->call133 = slot < 0 ? kNoDocumentIndex : static_cast<std::uint8_t>(slot);
    record->call134 = slot < 0 ? 0 : reinterpret_cast<std::uintptr_t>(CurrentDocument);
    record->call138 = static_cast<std::uint16_t>(CurrentTool);
    std::uint16_t type = kNoItemTypeCode;
    if (CurrentItem) {
        const std::int16_t code = BoxTypeCode(CurrentItem->kind, CurrentItem->shape);
        if (code >= 0) type = static_cast<std::uint16_t>(code);
    }
    record->call140 = type;
}

std::uint8_t CurrentDocumentIndex() {
    const std::int16_t current = CurrentDocumentSlot;
    return current < 0 ? kNoDocumentIndex : static_cast<std::uint8_t>(current);
}

// Whether the record names host state other than the host's own (what
// ApplyRecordStateToHost takes back), tested inline after every module call.
bool RecordStateDiffers(const HostCallbackRecord* record) { return record->call133 != CurrentDocumentIndex(); }

}  // namespace

void ApplyRecordStateToHost() {
    HostCallbackRecord* record = GetHostCallbackRecord();
    if (!record) return;
    // A module names the current document by its index; an index that names
    // no open document is refused and the host's current document stays.
    const std::uint8_t index = record->call133;
    const std::int16_t current = CurrentDocumentSlot;
    if (RecordStateDiffers(record)) {
        const std::int16_t wanted = index == kNoDocumentIndex ? std::int16_t(-1) : std::int16_t(index);
        if (wanted != current && wanted >= 0 && IsDocumentSlotInUse(wanted)) SetCurrentDocument(wanted);
        record->call133 = CurrentDocumentSlot < 0 ? kNoDocumentIndex : static_cast<std::uint8_t>(CurrentDocumentSlot);
        record->call134 = CurrentDocumentSlot < 0 ? 0 : reinterpret_cast<std::uintptr_t>(CurrentDocument);
    }
    TakeBackRecordHostState(record);
    // Not built: the tab list of the 248-byte block at 182 (the block is
    // not made).
}

namespace {

// Calls one module with a message. The dispatch's own loop passes the
// record's class, code and first parameter with its resource file already
// in place (fromRecord), so they are not written again.
template <bool fromRecord>
[[gnu::always_inline]] inline void CallOlderModuleIn(HostCallbackRecord* record, ModuleRecord* module, std::int16_t slot,
                                                     std::uint32_t messageClass, std::uintptr_t code,
                                                     std::uintptr_t parameter) {
    const bool nested = gNesting++ > 0;
    // The outer message's fields, kept only under a nested message.
    struct Saved {
        std::uint32_t messageClass;
        std::uintptr_t code;
        std::uint32_t mask;
        std::uint8_t flag;
        std::uint8_t stop;
        std::uintptr_t parameter;
    } saved;
    if (nested) [[unlikely]]
        saved = {record->call4, record->call8, record->call12, record->call18, record->call19, record->call68};

    CopyHostStateToRecord(record);
    if constexpr (!fromRecord) {
        record->call4 = messageClass;
        record->call8 = code;
        record->call68 = parameter;
    }
    record->call19 = 0;
    const std::int16_t resources = GetCurrentResourceFile();
    record->call2472 = static_cast<std::uint16_t>(resources);
    const std::int16_t moduleResources = static_cast<std::int16_t>(module->resourceFile);

    // The creator cell as it stood before the call; only the
    // initialisation message looks at it.
    std::uint32_t* const creator = messageClass == kOlderClassInitialise ? module->creatorEntry : nullptr;
    const std::uint32_t mask = module->messageMask;
    if (mask & messageClass) {
        if constexpr (!fromRecord) record->call2 = module->resourceFile;
        record->call12 = mask;
        record->call20 = static_cast<std::uint16_t>(slot);
        if (moduleResources != resources) SetCurrentResourceFile(moduleResources);
        void* entry = module->entryPoint;
        if (entry) reinterpret_cast<OlderEntry>(entry)(record, 0, 0);
        if (messageClass == kOlderClassInitialise) [[unlikely]] {
            module->order = kOlderInterfaceOrder;
            if (creator && creator[0] == 0) {
                creator[0] = kUnknownCreator;
                record->call12 = 0;
            }
        } else if (messageClass == kOlderClassQuit) [[unlikely]] {
            if (slot == static_cast<std::int16_t>(kNoModule)) {
                for (std::int16_t i = 1; i < GetModuleCount(); ++i) FreeOlderLibrary(GetModuleRecord(i));
                // Not built: the icon objects of item kinds that modules register.
            } else {
                FreeOlderLibrary(module);
            }
        }
        module->messageMask = record->call12;
    } else if (messageClass == kOlderClassInitialise && creator && creator[0] == 0) {
        creator[0] = kUnknownCreator;
    }

    // The host's resource file again (also when the module made another
    // current; nothing to do when it is current).
    SetCurrentResourceFile(resources);
    --gNesting;
    if (nested) [[unlikely]] {
        record->call4 = saved.messageClass;
        record->call8 = saved.code;
        record->call12 = saved.mask;
        record->call18 = saved.flag;
        record->call19 = saved.stop;
        if (saved.messageClass != kOlderClassCharFormat) record->call68 = saved.parameter;
    }
}

}  // namespace

void CallOlderModule(std::int16_t slot, std::uint32_t messageClass, std::uintptr_t code, std::uintptr_t parameter) {
    HostCallbackRecord* record = GetHostCallbackRecord();
    ModuleRecord* module = GetModuleRecord(slot);
    if (!record || !module) return;
    CallOlderModuleIn<false>(record, module, slot, messageClass, code, parameter);
}

namespace {

// What a dispatch found in the record when it began, put back when it ends.
struct RecordFields {
    std::uint16_t resourceFile;
    std::uint32_t messageClass;
    std::uintptr_t code;
    std::uintptr_t first;
};

[[gnu::always_inline]] inline std::uint32_t EndDispatch(HostCallbackRecord* record, const RecordFields& fields) {
    record->call2 = fields.resourceFile;
    record->call4 = fields.messageClass;
    record->call8 = fields.code;
    record->call68 = fields.first;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(record->call66));
}

// What a module leaves after its call is taken back at once, not only at
// the end of the dispatch: its own flag; the record's state (the next
// module's call copies the host's state into the record, which would undo
// a document this module made current); and what it changed through its
// published copies, which go into the host's records and are dropped (not
// the item copies).
[[gnu::always_inline]] inline void TakeBackAfterModule(HostCallbackRecord* record, ModuleRecord* module) {
    const std::uint16_t after = module->flags;
    module->flags = static_cast<std::uint16_t>(record->call18 ? (after | kModuleOwnFlag) : (after & ~kModuleOwnFlag));
    if (RecordStateDiffers(record)) ApplyRecordStateToHost();
    if (HavePublishedCopies()) {
        WriteBackPublishedCopies(kCopyAllKinds);
        DropPublishedCopies(kCopyAllKinds);
    }
}

// The message's modules from a position of the order index on (every older
// module up to the last position, or the one module named). False when the
// callback has no older message and nobody hears it (the dispatch ends at
// once then).
bool VisitModules(HostCallbackRecord* record, std::int16_t target, std::int32_t callbackId, void* param,
                  bool loopMessage, std::int16_t first, std::int16_t last, std::int16_t current,
                  ProcedureSlotWords* saved, bool* slotsSaved, bool* called) {
    // The table is read through its view (records and order index in
    // place, so a module loaded or an index sorted during a message is seen).
    const module_table_detail::View& table = module_table_detail::view;
    const bool everyModule = target == kTargetEveryone || target == kTargetOlderOnly || target == kTargetFirstEligible;
    const bool setup = callbackId == kCallbackSetup;
    for (std::int16_t position = first; position <= last; ++position) {
        const std::int16_t count = table.count;
        const std::int16_t slot = !everyModule ? target : position < count ? table.order[position] : std::int16_t(-1);
        if (slot < 0) break;
        ModuleRecord* module = slot < count ? &table.records[slot] : nullptr;
        if (!TakesPart(module)) continue;
        SetCurrentModuleIndex(slot);
        if (setup) module->messageMask = 1;
        record->call2 = module->resourceFile;
        const std::uint16_t flags = module->flags;
        record->call18 = (flags & kModuleOwnFlag) ? 1 : 0;
        if (record->call4 == 0) {
            // The callback has no older message: nobody hears it.
            if (!loopMessage) TranslateMessageResults(callbackId, param, false);
            SetCurrentModuleIndex(current);
            return false;
        }
        if (!*slotsSaved && (module->messageMask & record->call4) && module->entryPoint) {
            SaveProcedureSlots(record, saved);
            *slotsSaved = true;
        }
        CallOlderModuleIn<true>(record, module, slot, record->call4, record->call8, record->call68);
        *called = true;
        if (setup) {
            const std::uint16_t status = module->status;
            if (module->messageMask == 0 && status != kStatusObsolete) module->status = kStatusEmptyMask;
        }
        TakeBackAfterModule(record, module);
        SetCurrentModuleIndex(current);
        if (record->call19) break;
    }
    return true;
}

// Whether a module at a position from first to last takes part, as the
// visit would find it.
[[gnu::always_inline]] inline bool AnyTakesPart(std::int16_t first, std::int16_t last) {
    const module_table_detail::View& table = module_table_detail::view;
    for (std::int16_t position = first; position <= last; ++position) {
        const std::int16_t count = table.count;
        const std::int16_t slot = position < count ? table.order[position] : std::int16_t(-1);
        if (slot < 0) return false;
        if (slot < count && TakesPart(&table.records[slot])) return true;
    }
    return false;
}

// The common case of a message from the loop (callbacks 10 to 12) to every
// older module when exactly one module takes part, outside any other
// module's message: the same steps as the general visit, written out for
// the one module. Answers false,
// having changed nothing, when the case does not hold.
[[gnu::always_inline]] inline bool RunLoopMessageToOneModule(HostCallbackRecord* record, std::int32_t callbackId,
                                                             void* param, std::uint32_t* answer) {
    const module_table_detail::View& table = module_table_detail::view;
    const std::int16_t count = table.count;
    const std::int16_t last = static_cast<std::int16_t>(count - 1);
    // The one module that takes part: its position and record.
    std::int16_t position = 1;
    std::int16_t slot = -1;
    ModuleRecord* module = nullptr;
    ModuleRecord* const records = table.records;
    for (; position <= last; ++position) {
        const std::int16_t at = table.order[position];
        if (at < 0) return false;  // no module before the index ends
        if (at < count) {
            ModuleRecord& candidate = records[at];
            const std::uint16_t order = candidate.order;
            const std::uint8_t kind = candidate.kind;
            if (order != 0 && kind < kModuleKindCurrent) {
                slot = at;
                module = &candidate;
                break;
            }
        }
    }
    if (!module || AnyTakesPart(static_cast<std::int16_t>(position + 1), last)) return false;
    const std::uint32_t messageClass = kOlderClassQueueEvent << (callbackId - kCallbackQueueEvent);
    const std::uint32_t mask = module->messageMask;
    void* const entry = module->entryPoint;
    const bool hears = (mask & messageClass) != 0;

    const RecordFields fields = {record->call2, record->call4, record->call8, record->call68};
    const std::int16_t current = GetCurrentModuleIndex();
    SetCurrentModuleIndex(slot);
    record->call4 = messageClass;
    record->call8 = 0;
    const std::uint16_t moduleResources = module->resourceFile;
    record->call2 = moduleResources;
    record->call18 = (module->flags & kModuleOwnFlag) ? 1 : 0;
    // The procedure slots are saved only when the module will run.
    ProcedureSlotWords saved;
    const bool runs = hears && entry;
    if (runs) SaveProcedureSlots(record, &saved);

    gNesting = 1;
    CopyHostStateToRecord(record);
    record->call19 = 0;
    const std::int16_t resources = GetCurrentResourceFile();
    record->call2472 = static_cast<std::uint16_t>(resources);
    if (hears) {
        record->call12 = mask;
        record->call20 = static_cast<std::uint16_t>(slot);
        if (static_cast<std::int16_t>(moduleResources) != resources)
            SetCurrentResourceFile(static_cast<std::int16_t>(moduleResources));
        if (runs) reinterpret_cast<OlderEntry>(entry)(record, 0, 0);
        module->messageMask = record->call12;
    }
    // The host's resource file again, also when the module made another
    // current.
    SetCurrentResourceFile(resources);
    gNesting = 0;

    TakeBackAfterModule(record, module);
    SetCurrentModuleIndex(current);
    // A module that the message made take part later in the order index
    // hears it as well, as the general visit would have called it.
    if (!record->call19 && position < last && AnyTakesPart(static_cast<std::int16_t>(position + 1), last)) [[unlikely]] {
        bool slotsSaved = runs;
        bool called = true;
        VisitModules(record, kTargetEveryone, callbackId, param, true, static_cast<std::int16_t>(position + 1), last,
                     current, &saved, &slotsSaved, &called);
        if (slotsSaved) SyncProcedureSlots(saved, record);
    } else if (runs) {
        SyncProcedureSlots(saved, record);
    }
    *answer = EndDispatch(record, fields);
    return true;
}

}  // namespace

std::uint32_t RunBuiltinCallback(std::int16_t target, std::int32_t callbackId, void* param, std::uint32_t) {
    HostCallbackRecord* record = GetHostCallbackRecord();
    // Refused without the record and while the published copies are being
    // written back or refreshed (a module's message would see them half done).
    if (!record || PublishedCopiesBusy()) return kPluginNoHostRecord;

    // The message loop's callbacks (10 to 12, one for every message taken)
    // carry class and code only: nothing to write in and nothing to take
    // back, so they skip the translation's frame.
    const bool loopMessage =
        static_cast<std::uint32_t>(callbackId - kCallbackQueueEvent) <= 2 && param;
    // Every module: targets -1, -3 and -4.
    const bool everyModule = static_cast<std::uint16_t>(target + 4) <= 3 && target != kTargetSubscribersOnly;
    if (loopMessage && everyModule && gNesting == 0) [[likely]] {
        std::uint32_t answer;
        if (RunLoopMessageToOneModule(record, callbackId, param, &answer)) return answer;
    }

    const RecordFields fields = {record->call2, record->call4, record->call8, record->call68};
    // Not built: the detailed-status bit of the print settings' job options
    // lent to modules through the record.
    // The procedure slots as this dispatch finds them: only what changes
    // from here on (its modules, the messages they cause) is theirs. Each
    // dispatch keeps its own words, so a nested one takes nothing from it.
    // Only a module's own code changes them, so they are taken just before
    // the first module that hears the message runs, and a dispatch that no
    // module hears neither saves nor compares them.
    ProcedureSlotWords saved;
    bool slotsSaved = false;

    if (loopMessage) {
        record->call4 = kOlderClassQueueEvent << (callbackId - kCallbackQueueEvent);
        record->call8 = 0;
    } else {
        TranslateCallbackToMessage(callbackId, param);
    }
    // Events of items of module-defined kinds go to the module that owns the
    // item (nobody when no loaded module does).
    if (record->call4 == kOlderClassOwnItemEvent) target = OlderItemEventTarget(callbackId, param, target);

    // Every older module from the order index's second position on, or the
    // one module named.
    const bool everyAfter = target == kTargetEveryone || target == kTargetOlderOnly || target == kTargetFirstEligible;
    const std::int16_t last = everyAfter ? std::int16_t(module_table_detail::view.count - 1) : std::int16_t(1);
    const std::int16_t current = GetCurrentModuleIndex();
    bool called = false;
    if (!VisitModules(record, target, callbackId, param, loopMessage, 1, last, current, &saved, &slotsSaved, &called))
        return (EndDispatch(record, fields), 0);

    if (!loopMessage) TranslateMessageResults(callbackId, param, called);
    if (slotsSaved) SyncProcedureSlots(saved, record);
    return EndDispatch(record, fields);
}

void InstallOlderInterfaceBridge() {
    if (!GetOlderInterfaceBridge()) SetOlderInterfaceBridge(RunBuiltinCallback);
}
