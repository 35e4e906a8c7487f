// Printer description records and the selection of the job's description.
#include "print/printer_description.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/fixed.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"

namespace {

template <typename T>
T* At(Handle pool, std::int32_t offset) {
    return offset ? reinterpret_cast<T*>(DerefHandleAs<std::uint8_t>(pool) + offset) : nullptr;
}

template <typename T>
T* Record(Handle pool, std::uint16_t id) {
    return At<T>(pool, id ? PoolGetTypedRecordOffset(pool, id, 0) : 0);
}

DescriptionDirectory* Directory(Handle pool) { return Record<DescriptionDirectory>(pool, 1); }

std::uint16_t FixedRecordId(Handle pool, int which) {
    DescriptionDirectory* directory = Directory(pool);
    if (!directory) return 0;
    switch (which) {
        case 1: return directory->device;
        case 2: return directory->pageSetup;
        case 3: return directory->jobCodeHolder;
        case 4: return directory->featureHolder;
    }
    return 0;
}

void WriteSpacing(bool lineEnd, bool space) {
    if (lineEnd) WritePsData("\r\n", 2);
    else if (space) WritePsData(" ", 1);
}

}  // namespace

Handle CreatePrinterDescriptionRecord() {
    Handle pool = PoolCreate(kDescriptionPoolTag);
    if (pool == kNoHandle) return kNoHandle;
    const std::int32_t* kSizes = kDescriptionFixedRecordSizes;
    std::uint16_t ids[5];
    for (int i = 0; i < 5; ++i) {
        std::int32_t offset = 0;
        ids[i] = PoolAddRecord(pool, kSizes[i], &offset);
        if (ids[i] == 0) {
            PoolDispose(pool);
            return kNoHandle;
        }
        std::memset(DerefHandleAs<std::uint8_t>(pool) + offset, 0, kSizes[i]);
    }
    DescriptionDirectory* directory = Record<DescriptionDirectory>(pool, ids[0]);
    directory->device = ids[1];
    directory->pageSetup = ids[2];
    directory->jobCodeHolder = ids[3];
    directory->featureHolder = ids[4];
    return pool;
}

void CompactPrinterDescriptionRecord(Handle record) { PoolCompact(record); }

std::int32_t GetPrinterDescriptionField(Handle record, std::uint32_t selector, std::uint16_t* id) {
    if (id) *id = 0;
    if (record == kNoHandle) return 0;
    const std::uint32_t which = selector >> 16;
    std::uint16_t found = 0;
    if (which >= 1 && which <= 4) {
        found = FixedRecordId(record, static_cast<int>(which));
    } else if (which == 5 || which == 6) {
        std::uint16_t next = 0;
        if (which == 5) {
            auto* setup = Record<DescriptionPageSetup>(record, FixedRecordId(record, 2));
            next = setup ? setup->firstPageSize : 0;
        } else {
            auto* holder = Record<DescriptionJobCodeHolder>(record, FixedRecordId(record, 3));
            next = holder ? holder->first : 0;
        }
        // A damaged chain could loop: never step further than the pool has ids.
        std::uint32_t steps = selector & 0xFFFF;
        const std::uint32_t limit = DerefHandleAs<PoolHeader>(record)->highestId;
        for (std::uint32_t i = 0; next && i < steps && i <= limit; ++i) {
            auto* element = Record<std::uint16_t>(record, next);
            next = element ? *element : 0;
        }
        if (steps > limit) next = 0;
        found = next;
    }
    const std::int32_t offset = found ? PoolGetTypedRecordOffset(record, found, 0) : 0;
    if (offset && id) *id = found;
    return offset;
}

std::int32_t FindDescriptionItem(Handle record, std::int16_t kind, std::int16_t index, std::uint16_t* id) {
    if (kind < 1 || kind > 6) {
        if (id) *id = 0;
        return 0;
    }
    std::uint32_t selector = static_cast<std::uint32_t>(kind) << 16;
    if (kind >= 5) selector += static_cast<std::uint16_t>(index);
    return GetPrinterDescriptionField(record, selector, id);
}

std::int32_t FindOrAddInkName(Handle record, const char* name, std::int32_t flags) {
    const std::uint16_t holderId = FixedRecordId(record, 4);
    auto* holder = Record<DescriptionFeatureHolder>(record, holderId);
    if (!holder) return 0;
    std::int32_t position = 0;
    std::uint16_t last = 0;
    const std::int32_t limit = DerefHandleAs<PoolHeader>(record)->highestId;
    for (std::uint16_t id = holder->firstInkName; id && position <= limit;) {
        auto* element = Record<DescriptionInkName>(record, id);
        if (!element) break;
        ++position;
        if (PoolCompareString(record, element->name, name, 0) == 0) return position;
        last = id;
        id = element->next;
    }
    if (!(flags & kAddInkName)) return 0;
    std::int32_t offset = 0;
    const std::uint16_t elementId = PoolAddRecord(record, sizeof(DescriptionInkName), &offset);
    if (!elementId) return 0;
    const std::uint16_t nameId = PoolAddString(record, name);
    if (!nameId) return 0;
    auto* element = Record<DescriptionInkName>(record, elementId);
    *element = DescriptionInkName{0, nameId, 0};
    if (last) Record<DescriptionInkName>(record, last)->next = elementId;
    else Record<DescriptionFeatureHolder>(record, holderId)->firstInkName = elementId;
    return position + 1;
}

bool CustomSizeOrdersValid(const DescriptionPageSetup& setup) {
    unsigned seen = 0;
    for (const CustomSizeParameter& p : setup.parameters) {
        if (p.order < 1 || p.order > 5 || (seen & (1u << p.order))) return false;
        seen |= 1u << p.order;
    }
    return true;
}

std::int32_t WriteDescriptionString(Handle record, std::uint16_t stringId, std::int16_t flags) {
    WriteSpacing(flags & kPsLineBefore, flags & kPsSpaceBefore);
    std::int32_t offset = 0;
    const std::int32_t size =
        stringId && record != kNoHandle ? PoolGetTypedRecordSize(record, stringId, kPoolStringType, &offset) : -1;
    if (size > 0) {
        PoolLock(record);
        WritePsData(DerefHandleAs<std::uint8_t>(record) + offset, size);
        PoolUnlock(record);
    }
    WriteSpacing(flags & kPsLineAfter, flags & kPsSpaceAfter);
    return size;
}

std::int32_t WriteCustomPageSize(Handle record, std::int16_t flags, Fixed width, Fixed height, Fixed widthOffset,
                                 Fixed heightOffset, std::int32_t orientation) {
    auto* found = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    if (!found || found->customSize == 0) return 0;
    const DescriptionPageSetup setup = *found;
    // A stored record may carry orders that do not name five distinct slots.
    if (!CustomSizeOrdersValid(setup)) return 0;
    WriteSpacing(flags & kPsLineBefore, flags & kPsSpaceBefore);
    const Fixed given[5] = {width, height, widthOffset, heightOffset, static_cast<Fixed>(orientation * 65536)};
    Fixed slots[5] = {};
    for (int i = 0; i < 5; ++i) {
        Fixed value = given[i];
        // Copied out: the record's fields are packed.
        const Fixed maximum = setup.parameters[i].maximum;
        const auto order = setup.parameters[i].order;
        // A width or height maximum of 0 is one too large to be read (100,000
        // points, say): no device takes a page of no width or height, so it
        // sets no limit. An offset held at 0 is a real limit.
        const bool unlimited = i < 2 && maximum <= 0;
        if (i < 4 && !unlimited) value = std::min(value, maximum);
        slots[order - 1] = value;
    }
    for (Fixed value : slots) WritePsInteger(static_cast<std::int16_t>(value >> 16));
    WriteDescriptionString(record, setup.customSizeCode, kPsLineBefore);
    WriteSpacing(flags & kPsLineAfter, flags & kPsSpaceAfter);
    return 1;
}

std::string GetDescriptionName(Handle record) {
    if (record == kNoHandle) return {};
    for (std::uint16_t id = PoolFirstRecordId(record); id; id = PoolNextRecordId(record, id)) {
        if (id <= 5 || PoolGetRecordType(record, id) != kPoolStringType) continue;
        char buffer[256];
        PoolGetString(record, id, 0, sizeof buffer, buffer);
        return buffer;
    }
    return {};
}

std::int16_t DescriptionPoints(Fixed value) {
    const std::int64_t points = (static_cast<std::int64_t>(value) + 0x8000) >> 16;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(points, -32768, 32767));
}

// ---- The selected description -------------------------------------------------------

namespace {

DescriptionSettingsRecord& Extras() {
    static DescriptionSettingsRecord extras;
    return extras;
}

template <typename T>
T SettingsValue(const std::uint8_t* settings, std::int32_t offset) {
    T value;
    std::memcpy(&value, settings + offset, sizeof value);
    return value;
}
template <typename T>
void SetSettingsValue(std::uint8_t* settings, std::int32_t offset, T value) {
    std::memcpy(settings + offset, &value, sizeof value);
}

}  // namespace

DescriptionSettingsRecord LoadDescriptionSettings() {
    DescriptionSettingsRecord s = Extras();
    const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord());
    if (!r) return s;
    s.firstWord = SettingsValue<std::uint32_t>(r, kSettingsFirstWordOffset);
    s.outputFlags = SettingsValue<std::uint32_t>(r, kSettingsOutputFlagsOffset);
    s.automaticHeight = SettingsValue<std::uint32_t>(r, kSettingsPositionOffset) & kSettingsAutomaticHeight;
    s.pageSize = SettingsValue<std::int16_t>(r, kSettingsPageSizeOffset);
    s.customWidth = SettingsValue<Fixed>(r, kSettingsPaperWidthOffset);
    s.customHeight = SettingsValue<Fixed>(r, kSettingsPaperHeightOffset);
    s.customWidthOffset = SettingsValue<Fixed>(r, kSettingsPaperOffsetOffset);
    s.scale = SettingsValue<Fixed>(r, kSettingsScaleOffset);
    std::memcpy(s.name, r + kSettingsDescriptionNameOffset, sizeof s.name);
    std::memcpy(s.fileName, r + kSettingsDescriptionFileOffset, sizeof s.fileName);
    s.name[sizeof s.name - 1] = s.fileName[sizeof s.fileName - 1] = 0;
    s.flags = SettingsValue<std::uint32_t>(r, kSettingsDescriptionFlagsOffset);
    s.resolution = SettingsValue<std::int16_t>(r, kSettingsDescriptionResolutionOffset);
    s.pageSizeCount = SettingsValue<std::int16_t>(r, kSettingsPageSizeCountOffset);
    s.maxMediaWidth = SettingsValue<std::int16_t>(r, kSettingsMaxMediaWidthOffset);
    s.maxMediaHeight = SettingsValue<std::int16_t>(r, kSettingsMaxMediaHeightOffset);
    s.defaultScreenFrequency = SettingsValue<Fixed>(r, kSettingsDefaultScreenOffset);
    s.record = SettingsValue<Handle>(r, kSettingsDescriptionRecordOffset);
    s.screenSets = SettingsValue<Handle>(r, kSettingsScreenSetsOffset);
    return s;
}

void StoreDescriptionSettings(const DescriptionSettingsRecord& s) {
    Extras() = s;
    auto* r = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    if (!r) return;
    SetSettingsValue(r, kSettingsFirstWordOffset, s.firstWord);
    SetSettingsValue(r, kSettingsOutputFlagsOffset, s.outputFlags);
    std::uint32_t position = SettingsValue<std::uint32_t>(r, kSettingsPositionOffset);
    position = s.automaticHeight ? position | kSettingsAutomaticHeight : position & ~kSettingsAutomaticHeight;
    SetSettingsValue(r, kSettingsPositionOffset, position);
    SetSettingsValue(r, kSettingsPageSizeOffset, s.pageSize);
    SetSettingsValue(r, kSettingsPaperWidthOffset, s.customWidth);
    SetSettingsValue(r, kSettingsPaperHeightOffset, s.customHeight);
    SetSettingsValue(r, kSettingsPaperOffsetOffset, s.customWidthOffset);
    std::memcpy(r + kSettingsDescriptionNameOffset, s.name, sizeof s.name);
    std::memcpy(r + kSettingsDescriptionFileOffset, s.fileName, sizeof s.fileName);
    SetSettingsValue(r, kSettingsDescriptionFlagsOffset, s.flags);
    SetSettingsValue(r, kSettingsDescriptionResolutionOffset, s.resolution);
    SetSettingsValue(r, kSettingsPageSizeCountOffset, s.pageSizeCount);
    SetSettingsValue(r, kSettingsMaxMediaWidthOffset, s.maxMediaWidth);
    SetSettingsValue(r, kSettingsMaxMediaHeightOffset, s.maxMediaHeight);
    SetSettingsValue(r, kSettingsDefaultScreenOffset, s.defaultScreenFrequency);
    SetSettingsValue(r, kSettingsDescriptionRecordOffset, s.record);
    SetSettingsValue(r, kSettingsScreenSetsOffset, s.screenSets);
}

void ReleasePrinterDescription() {
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    if (s.record != kNoHandle) ReleaseResourceHandle(s.record);
    s.record = kNoHandle;
    DisposeHandleAndClear(&s.screenSets);
    StoreDescriptionSettings(s);
}

namespace {

Handle LoadBuiltInRecord() {
    // Record 0 of the program's own resources, reloaded by its name so that a
    // copy in a later file is the one kept.
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle builtIn = LoadResourceFromCurrentFile(kDescriptionResourceType, 0);
    std::string name;
    if (builtIn != kNoHandle) {
        std::int16_t id;
        FourCharCode type;
        GetResourceInfo(builtIn, &id, &type, &name);
    }
    SetCurrentResourceFile(current);
    if (!name.empty()) {
        Handle named = LoadNamedResource(kDescriptionResourceType, name.c_str());
        if (named != kNoHandle) return named;
    }
    return builtIn;
}

}  // namespace

void SelectPrinterDescription(const char* name) {
    std::string wanted = name ? name : LoadDescriptionSettings().name;
    ReleasePrinterDescription();
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    Handle record = wanted.empty() ? kNoHandle : LoadNamedResource(kDescriptionResourceType, wanted.c_str());
    if (record == kNoHandle || PoolAfterRead(record, kDescriptionPoolTag, nullptr, nullptr) == 0) {
        record = LoadBuiltInRecord();
        s.firstWord = (s.firstWord & ~kSettingsBuiltInIdMask) | kSettingsBuiltIn;
        s.pageSize = 0;
        s.halftoneName[0] = 0;
        s.fileName[0] = 0;
        if (record != kNoHandle) {
            std::int16_t id;
            FourCharCode type;
            std::string resourceName;
            GetResourceInfo(record, &id, &type, &resourceName);
            wanted = resourceName;
        }
    }
    std::snprintf(s.name, sizeof s.name, "%s", wanted.c_str());
    s.record = record;
    if (record == kNoHandle) {
        StoreDescriptionSettings(s);
        return;
    }
    MakeHandleUnpurgeable(record);

    DescriptionPageSetup setup{};
    if (auto* p = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr)))
        setup = *p;
    DescriptionDevice device{};
    if (auto* d = At<DescriptionDevice>(record, GetPrinterDescriptionField(record, kSelectDevice, nullptr)))
        device = *d;
    const bool custom = setup.customSize != 0 && CustomSizeOrdersValid(setup);
    s.pageSizeCount = static_cast<std::int16_t>(setup.pageSizeCount);
    if (s.pageSize <= 0 || s.pageSize > s.pageSizeCount) s.pageSize = s.pageSizeCount > 0 && !custom ? 1 : 0;

    std::uint16_t flags = 0;
    if (custom) flags |= kDescCustomSize;
    if (device.colourKind != kColourKindBlackWhite) flags |= kDescColourDevice;
    if (device.flags & 0x1) flags |= kDescLevel2;
    if (device.flags & 0x2) flags |= kDescOption1;
    if (device.flags & 0x4) flags |= kDescOption2;
    flags |= static_cast<std::uint16_t>(((device.flags >> 3) & 3) << kDescOptionPairShift);
    if (setup.pageSizeCount == 0 && !custom) flags |= kDescNoPageSetup;
    s.flags = flags;
    s.resolution = device.resolution;
    s.maxMediaWidth = setup.maxMediaWidth;
    s.maxMediaHeight = setup.maxMediaHeight;

    StoreDescriptionSettings(s);
    BuildScreenSetTable();
    s = LoadDescriptionSettings();
    s.defaultScreenFrequency = 60 << 16;
    if (s.screenSets != kNoHandle) {
        const auto* sets = DerefHandleAs<ScreenSetEntry>(s.screenSets);
        const std::int32_t count = GetHandleSize(s.screenSets) / static_cast<std::int32_t>(sizeof(ScreenSetEntry));
        for (std::int32_t i = 0; i < count; ++i)
            if (sets[i].resolution == s.resolution) {
                s.defaultScreenFrequency = sets[i].frequency;
                break;
            }
    }

    s.firstWord &= ~(kSettingsLevel2 | kSettingsOption2 | (3u << kSettingsOptionPairShift));
    if (flags & kDescLevel2) s.firstWord |= kSettingsLevel2;
    if (flags & kDescOption2) s.firstWord |= kSettingsOption2;
    s.firstWord |= ((flags >> kDescOptionPairShift) & 3u) << kSettingsOptionPairShift;
    if (!(flags & kDescColourDevice)) s.firstWord &= ~kSettingsColourOutput;
    if ((flags & kDescNoPageSetup) || !custom || s.pageSize != 0) {
        s.customHeight = 0;
        s.automaticHeight = true;
    }
    StoreDescriptionSettings(s);
}

void BuildScreenSetTable() {
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    DisposeHandleAndClear(&s.screenSets);
    StoreDescriptionSettings(s);
    Handle record = s.record;
    auto* holder = At<DescriptionFeatureHolder>(record, GetPrinterDescriptionField(record, kSelectFeatureHolder, nullptr));
    if (!holder) return;
    std::vector<ScreenSetEntry> sets;
    const std::uint32_t limit = DerefHandleAs<PoolHeader>(record)->highestId;
    std::uint32_t steps = 0;
    for (std::uint16_t id = holder->firstFeature; id && steps++ <= limit;) {
        auto* feature = Record<DescriptionFeature>(record, id);
        if (!feature) break;
        id = feature->next;
        if (feature->kind != kFeatureScreenSet) continue;
        ScreenSetEntry entry{};
        entry.resolution = feature->resolution;
        entry.frequency = entry.highestFrequency = static_cast<Fixed>(feature->frequency) << 16;
        std::uint32_t screenSteps = 0;
        for (std::uint16_t sid = feature->link; sid && screenSteps++ <= limit;) {
            auto* screen = Record<DescriptionPlateScreen>(record, sid);
            if (!screen) break;
            if (screen->plate >= 0 && screen->plate <= 3) {
                entry.plateFrequency[screen->plate] = screen->frequency;
                entry.plateAngle[screen->plate] = screen->angle;
            }
            sid = screen->next;
        }
        bool complete = true;
        for (int plate = 0; plate < 4; ++plate) complete = complete && entry.plateFrequency[plate] != 0;
        if (!complete) continue;
        auto at = std::upper_bound(sets.begin(), sets.end(), entry, [](const ScreenSetEntry& a, const ScreenSetEntry& b) {
            return a.resolution != b.resolution ? a.resolution < b.resolution : a.frequency < b.frequency;
        });
        sets.insert(at, entry);
    }
    if (sets.empty()) return;
    CopyBytesToNewHandle(sets.data(), &s.screenSets, static_cast<std::int32_t>(sets.size() * sizeof(ScreenSetEntry)));
    StoreDescriptionSettings(s);
}

std::int16_t PageSizeInfo(std::int16_t mode, std::int16_t* index, std::string* name, std::int16_t paper[4],
                          std::int16_t imageable[4]) {
    const DescriptionSettingsRecord s = LoadDescriptionSettings();
    Handle record = s.record;
    // Only 1 to the count name a page size: below that the selector would
    // name the record before the page size list.
    auto entryAt = [&](std::int16_t i) -> DescriptionPageSize* {
        if (i < 1 || i > s.pageSizeCount) return nullptr;
        return At<DescriptionPageSize>(record, GetPrinterDescriptionField(record, kSelectPageSize + (i - 1), nullptr));
    };
    auto nameOf = [&](const DescriptionPageSize* e) {
        char buffer[256] = {};
        if (e) PoolGetString(record, e->name, 0, sizeof buffer, buffer);
        return std::string(buffer);
    };
    switch (mode) {
        case 0: {
            if (*index <= 0 || *index > s.pageSizeCount) *index = 1;
            const DescriptionPageSize* e = entryAt(*index);
            if (!e) return -1;
            std::memcpy(paper, e->paper, sizeof e->paper);
            std::memcpy(imageable, e->imageable, sizeof e->imageable);
            return 0;
        }
        case 1:
            if (name) *name = s.pageSizeCount > 0 ? nameOf(entryAt(*index)) : std::string();
            return 0;
        case 2:
            if (++*index > s.pageSizeCount) {
                *index = 0;
                return -1;
            }
            if (name) *name = nameOf(entryAt(*index));
            return 0;
        case 3:
            for (std::int16_t i = 1; i <= s.pageSizeCount; ++i)
                if (name && nameOf(entryAt(i)) == *name) {
                    *index = i;
                    return 0;
                }
            *index = 0;
            return -1;
    }
    return -1;
}

namespace {

template <typename Visit>
void ForEachHalftone(Handle record, Visit visit) {
    auto* holder = At<DescriptionFeatureHolder>(record, GetPrinterDescriptionField(record, kSelectFeatureHolder, nullptr));
    if (!holder) return;
    const std::uint32_t limit = DerefHandleAs<PoolHeader>(record)->highestId;
    std::uint32_t steps = 0;
    for (std::uint16_t id = holder->firstFeature; id && steps++ <= limit;) {
        auto* feature = Record<DescriptionFeature>(record, id);
        if (!feature) break;
        id = feature->next;
        if (feature->kind != kFeatureHalftone) continue;
        char buffer[256];
        PoolGetString(record, feature->name, 0, sizeof buffer, buffer);
        if (visit(std::string(buffer), feature->link)) return;
    }
}

}  // namespace

Handle ListHalftoneNames() {
    std::vector<std::string> names;
    ForEachHalftone(LoadDescriptionSettings().record, [&](const std::string& n, std::uint16_t) {
        auto at = std::find_if(names.begin(), names.end(), [&](const std::string& other) {
            return strcasecmp(other.c_str(), n.c_str()) > 0;
        });
        names.insert(at, n);
        return false;
    });
    std::vector<std::uint8_t> bytes(2);
    const auto count = static_cast<std::uint16_t>(names.size());
    std::memcpy(bytes.data(), &count, 2);
    for (const std::string& n : names) bytes.insert(bytes.end(), n.c_str(), n.c_str() + n.size() + 1);
    Handle list = kNoHandle;
    CopyBytesToNewHandle(bytes.data(), &list, static_cast<std::int32_t>(bytes.size()));
    return list;
}

std::int16_t WriteHalftoneCode(const char* name) {
    std::uint16_t code = 0;
    bool found = false;
    ForEachHalftone(LoadDescriptionSettings().record, [&](const std::string& n, std::uint16_t link) {
        if (n != name) return false;
        code = link;
        return found = true;
    });
    if (!found) return -1;
    WriteDescriptionString(LoadDescriptionSettings().record, code, 0);
    return 0;
}

void WriteDescriptionCode(std::int16_t kind) {
    Handle record = LoadDescriptionSettings().record;
    const std::uint32_t limit = record ? DerefHandleAs<PoolHeader>(record)->highestId : 0;
    for (std::uint32_t n = 0; n <= limit; ++n) {
        auto* entry = At<DescriptionJobCode>(record, GetPrinterDescriptionField(record, kSelectJobCode + n, nullptr));
        if (!entry) return;
        if (entry->kind == kind) {
            WriteDescriptionString(record, entry->code, kPsLineBefore | kPsLineAfter);
            return;
        }
    }
}

void WritePageSetupCode() {
    const DescriptionSettingsRecord s = LoadDescriptionSettings();
    if (s.flags & kDescNoPageSetup) return;
    WritePsOperator(801, 62, 0);
    WritePsOperator(802, 2, 0);
    if (s.pageSize > 0 && s.pageSize <= s.pageSizeCount) {
        auto* e = At<DescriptionPageSize>(s.record, GetPrinterDescriptionField(s.record, kSelectPageSize + (s.pageSize - 1), nullptr));
        if (e) {
            const DescriptionPageSize entry = *e;
            if (entry.sizeCode) WriteDescriptionString(s.record, entry.sizeCode, 0);
            WriteDescriptionString(s.record, entry.regionCode, kPsLineBefore | kPsLineAfter);
        }
    } else if (s.flags & kDescCustomSize) {
        WriteCustomPageSize(s.record, kPsLineBefore | kPsLineAfter, s.customWidth, s.customHeight + s.customExtraHeight,
                            s.customWidthOffset, 0, 1);
    }
    WritePsOperator(801, 57, kPsLineAfter);
}

void SyncDescriptionName(std::int16_t mode) {
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    const bool opened = GetDescriptionEditDepth() == 0;
    if (opened && BeginDescriptionEdit() < 0) return;
    if (mode == 0) {
        if (s.firstWord & kSettingsBuiltIn) {
            const auto resource = static_cast<std::uint16_t>((s.firstWord & kSettingsBuiltInIdMask) >> kSettingsBuiltInShift);
            if (const std::uint16_t entry = FindDescriptionEntryByResource(resource))
                std::snprintf(s.name, sizeof s.name, "%s", GetDescriptionEntryName(entry).c_str());
        }
    } else {
        const std::uint16_t entry = FindDescriptionEntryByName(s.name);
        s.firstWord &= ~(kSettingsBuiltIn | kSettingsBuiltInIdMask);
        if (entry && (GetDescriptionEntryFlags(entry) & kEntryBuiltIn))
            s.firstWord |= kSettingsBuiltIn | ((GetDescriptionEntryResource(entry) << kSettingsBuiltInShift) & kSettingsBuiltInIdMask);
    }
    if (opened) EndDescriptionEdit(false);
    StoreDescriptionSettings(s);
}

namespace {
RollHeightProvider gRollHeight = nullptr;
bool gRollHeightSuppressed = false;
}

void SetRollHeightProvider(RollHeightProvider provider) { gRollHeight = provider; }
void SuppressRollHeight(bool suppressed) { gRollHeightSuppressed = suppressed; }

void SetPaperRectangle() {
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    if (s.pageSizeCount == 0 && !(s.flags & kDescCustomSize)) return;
    std::int16_t paper[4] = {}, imageable[4] = {};
    const bool portrait = s.outputFlags & kOutputOrientation;
    auto turn = [&](std::int16_t r[4]) {
        if (portrait) return;
        std::swap(r[0], r[1]);
        std::swap(r[2], r[3]);
    };
    if (s.pageSize > 0 || !(s.flags & kDescCustomSize)) {
        std::int16_t index = s.pageSize;
        const std::int32_t offset = GetPrinterDescriptionField(
            s.record, kSelectPageSize + ((index <= 0 || index > s.pageSizeCount) ? 0 : index - 1), nullptr);
        if (!offset) return;
        const DescriptionPageSize entry = *At<DescriptionPageSize>(s.record, offset);
        s.flags = (s.flags & ~kDescRotationMask) | ((entry.turned & 3u) << kDescRotationShift);
        std::copy(entry.paper, entry.paper + 4, paper);
        std::copy(entry.imageable, entry.imageable + 4, imageable);
    } else {
        if (s.automaticHeight && gRollHeight && !gRollHeightSuppressed) s.customHeight = gRollHeight();
        paper[2] = static_cast<std::int16_t>(s.customWidth >> 16);
        paper[3] = static_cast<std::int16_t>(s.customHeight >> 16);
        std::copy(paper, paper + 4, imageable);
    }
    turn(paper);
    turn(imageable);
    // In page points: a reduced page (a stored scale above 1) fits more of
    // the page on the paper.
    auto scale = [&](std::int16_t r[4]) {
        for (int i = 0; i < 4; ++i) {
            const Fixed scaled = s.scale ? FixedMultiply(static_cast<Fixed>(r[i]) << 16, s.scale) : static_cast<Fixed>(r[i]) << 16;
            r[i] = static_cast<std::int16_t>(std::clamp<Fixed>(scaled >> 16, -32768, 32767));
        }
    };
    scale(paper);
    scale(imageable);
    std::copy(paper, paper + 4, s.paper);
    std::copy(imageable, imageable + 4, s.imageable);
    StoreDescriptionSettings(s);
}
