#include "files/text/text_filters.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "ui/file_dialogs.h"
#include "platform/file_manager.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/story.h"
#include "ui/filter_registry.h"

namespace {

TextProbeRecord gProbe{};
std::uint8_t gSharedBuffer[256];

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

namespace {
TextFilterItemHooks gItemHooks;
}

void SetTextFilterItemHooks(const TextFilterItemHooks& hooks) { gItemHooks = hooks; }
const TextFilterItemHooks& GetTextFilterItemHooks() { return gItemHooks; }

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

std::uint8_t* SharedTextBuffer() { return gSharedBuffer; }

bool DescribeTextFileFormat(std::int16_t reference, FourCharCode type, std::string* name, FourCharCode* entryType) {
    const FileTypeList& imports = TextImportFilterList();
    char probeName[128] = {};
    std::int32_t takenEntry = -1;
    bool taken = ProbeTextFilterModules(reference, type, 0, probeName);
    if (!taken && type == kTextFilterGroupType) {
        std::int32_t index = 0, further = 0;
        if (FindFilterEntryByType(&imports, type, &index, &further) && imports.At(index)) {
            taken = true;
            takenEntry = index;
            gProbe.target = imports.At(index)->moduleIndex;
        }
    } else if (!taken) {
        taken = ProbeOlderTextFilters(reference, type, probeName, &takenEntry);
    }
    if (!taken) {
        const FileTypeFilterEntry* entry = imports.At(type == MakeFourCharCode("RTF\0") ? 1 : 0);
        *name = entry ? entry->name : "";
        return false;
    }
    // A module may name the format in answer to an end call.
    std::string marked;
    if (gProbe.beginId == kCallbackTextBeginImport) {
        CharAttributeSet charBlock{};
        ParaAttributeSet paraBlock{};
        TextImportCall call{};
        call.fileType = type;
        call.fileReference = reference;
        call.buffer = gSharedBuffer;
        call.charAttributes = &charBlock;
        call.paraAttributes = &paraBlock;
        call.paraStyle = call.charStyle = -1;
        std::memset(gSharedBuffer, 0, sizeof gSharedBuffer);
        DispatchModuleCallback(gProbe.target, static_cast<std::int32_t>(gProbe.endId), &call);
        std::uint32_t marker = 0;
        std::memcpy(&marker, gSharedBuffer, 4);
        if (marker == kFormatNameMarker) {
            gSharedBuffer[sizeof gSharedBuffer - 1] = 0;
            marked = reinterpret_cast<const char*>(gSharedBuffer + 4);
        }
        if (reference) SetFilePosition(reference, 1, 0);
    }
    const FileTypeFilterEntry* entry = nullptr;
    if (takenEntry < 0) {
        for (std::int32_t i = 0; i < imports.Count() && !entry; ++i)
            if (imports.At(i) && imports.At(i)->moduleIndex == gProbe.target) entry = imports.At(i);
    } else {
        entry = imports.At(takenEntry);
    }
    if (!entry) entry = imports.At(0);
    *name = !marked.empty() ? marked : probeName[0] ? std::string(probeName) : entry ? std::string(entry->name) : "";
    *entryType = entry ? entry->mainType : type;
    return true;
}

std::vector<TextLineEnd> ChainLineEnds(TextBoxRecord* box) {
    std::vector<TextLineEnd> ends;
    std::vector<TextBoxRecord*> chain;
    for (TextBoxRecord* b = box; b && chain.size() < 10000; b = TextBoxAt(b->previousBox)) box = b, chain.push_back(b);
    chain.clear();
    for (TextBoxRecord* b = box; b && chain.size() < 10000; b = TextBoxAt(b->nextBox)) chain.push_back(b);
    // Every text line with where the next one starts (the story's length after the last).
    struct Line {
        std::int32_t start;
        std::uint16_t flags;
        std::int32_t following;  // the record after it: a sentinel, or 0 for a text line
    };
    std::vector<Line> lines;
    bool storyEnded = false;
    for (TextBoxRecord* b : chain) {
        const LineRecord* records = (b->compositionFlags & kLinesValid) ? GetBoxLines(b) : nullptr;
        for (std::int32_t i = 0; records && i < b->lineCount && !storyEnded; ++i) {
            const LineRecord& r = records[i];
            if (IsLineSentinel(r.kind)) {
                if (!lines.empty() && lines.back().following == 0) lines.back().following = r.kind;
                if (r.kind == kLineStoryEnd) storyEnded = true;
                continue;
            }
            if (r.start < 0) continue;
            if (!lines.empty() && lines.back().following == 0) lines.back().following = -1;
            lines.push_back({b->firstCharOffset + r.start, r.flags, 0});
        }
        if (storyEnded) break;
    }
    const StoryRecord* s = DerefStory(GetBoxStory(box));
    const std::int32_t length = s ? s->length : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::uint8_t kind = 0;
        if (line.following == kLineBoxEnd) kind = 3;
        else if (line.following == kLineColumnEnd) kind = 2;
        else if (!(line.flags & (kLineEndsWithBreak | kLineEndsParagraph))) kind = 1;
        if (kind == 0) continue;
        if (line.flags & kLineHyphenA) kind = static_cast<std::uint8_t>(kind | 0x80);
        const std::int32_t end = i + 1 < lines.size() ? lines[i + 1].start : length;
        if (end > line.start) ends.push_back({end, kind});
    }
    return ends;
}
