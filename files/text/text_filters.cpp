#include "files/text/text_filters.h"

#include "callbacks/callback_registry.h"
#include "platform/file_manager.h"
#include "ui/filter_registry.h"

namespace {

TextProbeRecord gProbe{};

constexpr std::uint32_t kNotAFile = 0x40000000;

void DefaultIds(TextProbeRecord& probe) {
    probe.beginId = kCallbackTextBeginImport;
    probe.readId = kCallbackTextReadImport;
    probe.endId = kCallbackTextEndImport;
}

std::uint32_t BeginCall(std::int16_t target, std::uint32_t id, TextImportCall* call) {
    return DispatchModuleCallback(target, static_cast<std::int32_t>(id), call);
}

}  // namespace

TextProbeRecord& CurrentTextProbe() { return gProbe; }

bool IsOlderFilterModule(std::int16_t module) {
    const ModuleRecord* record = module >= 0 ? GetModuleRecord(module) : nullptr;
    return record && record->kind < kModuleKindCurrent;
}

std::uint32_t TextProbeCompletion(ModuleRecord*, std::uint16_t, void* record, std::uint32_t answer) {
    auto* probe = static_cast<TextProbeRecord*>(record);
    if (probe->taken && probe->readId != 0) return kPluginEndDispatch;
    if (!(probe->flags & kNotAFile) && probe->fileReference) SetFilePosition(probe->fileReference, 1, 0);
    return answer;
}

bool ProbeTextFilterModules(std::int16_t reference, FourCharCode type, std::uint32_t flags, char* nameBuffer) {
    gProbe = TextProbeRecord{};
    gProbe.flags = flags;
    gProbe.fileType = type;
    gProbe.fileReference = reference;
    gProbe.target = kTextTargetProbing;
    gProbe.nameBuffer = nameBuffer;
    DispatchModuleCallback(kTargetSubscribersOnly, kCallbackTextProbe, &gProbe, nullptr, &TextProbeCompletion);
    if (!gProbe.taken) {
        DefaultIds(gProbe);
        gProbe.target = kTextTargetNobody;
    }
    return gProbe.taken != 0;
}

bool ProbeOlderTextFilters(std::int16_t reference, FourCharCode type, char* nameBuffer, std::int32_t* entry) {
    if (type == kTextFilterGroupType) return false;
    const FileTypeList& imports = TextImportFilterList();
    for (std::int32_t i = 2; i < imports.Count(); ++i) {
        const FileTypeFilterEntry* e = imports.At(i);
        if (!e || e->moduleIndex == -1 || e->mainType == kTextFilterGroupType || !IsOlderFilterModule(e->moduleIndex))
            continue;
        gProbe = TextProbeRecord{};
        gProbe.fileType = type;
        gProbe.fileReference = reference;
        gProbe.target = kTextTargetProbing;
        gProbe.nameBuffer = nameBuffer;
        DispatchModuleCallback(e->moduleIndex, kCallbackTextProbe, &gProbe, nullptr, &TextProbeCompletion);
        if (reference) SetFilePosition(reference, 1, 0);
        if (gProbe.taken) {
            // The later import finds the module through its entry.
            gProbe.taken = 0;
            gProbe.target = e->moduleIndex;
            DefaultIds(gProbe);
            if (entry) *entry = i;
            return true;
        }
    }
    DefaultIds(gProbe);
    gProbe.target = kTextTargetNobody;
    return false;
}

bool ChooseTextImportFilter(TextImportCall* call, FourCharCode* type) {
    const FileTypeList& imports = TextImportFilterList();
    auto older = [&](std::int32_t i, bool skipGroups) {
        const FileTypeFilterEntry* e = imports.At(i);
        return e && e->moduleIndex != -1 && IsOlderFilterModule(e->moduleIndex) &&
               !(skipGroups && e->mainType == kTextFilterGroupType);
    };
    // The entry registered for the file's own type is asked first.
    std::int32_t matching = -1;
    for (std::int32_t i = 2; i < imports.Count() && matching < 0; ++i)
        if (older(i, false) && imports.At(i)->mainType == *type) matching = i;
    std::int32_t next = 2;
    bool matchingAsked = false;
    for (;;) {
        std::int32_t candidate = -1;
        bool ownEntry = false;
        if (matching >= 0 && !matchingAsked) {
            candidate = matching;
            matchingAsked = true;
            ownEntry = true;
        } else {
            for (std::int32_t i = next; i < imports.Count() && candidate < 0; ++i)
                if (older(i, true)) candidate = i;
        }
        if (candidate < 0) break;
        // A group file goes to no filter but its own entry.
        if (!ownEntry && *type == kTextFilterGroupType) break;
        const FileTypeFilterEntry* e = imports.At(candidate);
        gProbe.target = e->moduleIndex;
        DefaultIds(gProbe);
        call->fileType = *type;
        const std::uint32_t answer = BeginCall(e->moduleIndex, gProbe.beginId, call);
        if (!(call->flags & kNotAFile) && call->fileReference) SetFilePosition(call->fileReference, 1, 0);
        if (answer == 0) return true;
        // A refusal: the walk goes on after the refusing entry (from entry 2
        // when the type's own entry refused, so every filter gets its turn).
        if (!ownEntry) next = candidate + 1;
    }
    // Plain text; a module that took over "ASCII Text" reads it instead.
    *type = MakeFourCharCode("TXT\0");
    const FileTypeFilterEntry* ascii = imports.At(0);
    if (ascii && ascii->moduleIndex != -1) {
        gProbe.target = ascii->moduleIndex;
        DefaultIds(gProbe);
        call->fileType = *type;
        BeginCall(ascii->moduleIndex, gProbe.beginId, call);
        if (!(call->flags & kNotAFile) && call->fileReference) SetFilePosition(call->fileReference, 1, 0);
        return true;
    }
    return false;
}
