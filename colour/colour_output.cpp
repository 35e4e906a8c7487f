#include "colour/colour_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_callbacks.h"
#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/value_conversion.h"
#include "platform/record_pool.h"

namespace {

constexpr std::int16_t kCallbackValueForModel = 127;
constexpr std::int16_t kCallbackSeparation = 129;
constexpr std::int16_t kCallbackResolve = 301;
constexpr std::int16_t kCallbackForOutput = 302;
constexpr std::int16_t kCallbackRecompute = 280;

// Pointers reach modules as request tokens, which lead back to the buffer.
std::uint32_t Low(const void* p) { return ColorRequestPointer(p); }

#pragma pack(push, 1)
struct DisplayCacheRecord {
    FourCharCode model;
    std::uint32_t three;
    std::uint32_t stamp;  // the list's change counter when filled; 0 stale
    std::uint16_t rgb[3];
    std::uint8_t reserved[18];
};
#pragma pack(pop)
static_assert(sizeof(DisplayCacheRecord) == 36);

std::uint16_t Cap(std::int64_t shade) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(shade, 0, 65535)); }

bool IsProcessInk(Handle list, ColorId id) { return GetColorAttribute(list, id, 107) != 0; }

// The cached screen colour of an entry when it is still fresh.
bool CachedDisplay(Handle list, ColorId id, std::uint16_t* rgb) {
    ColorEntry* entry = nullptr;
    if (LookupColorEntry(list, id, &entry) == 0 || entry == nullptr) return false;
    return CachedEntryDisplayRgb(list, *entry, rgb);
}

// The display colours remembered while a memo scope is open: a few slots,
// one per colour id modulo their count, each for one list. Whatever makes a
// display cache record stale (a colour changed, the list's change count
// moved) forgets them all.
struct DisplayMemoSlot {
    Handle list = kNoHandle;
    ColorId id = kNoColorId;
    bool used = false;
    std::uint16_t rgb[3] = {};
};
constexpr std::size_t kDisplayMemoSlots = 32;
struct DisplayMemo {
    std::int32_t depth = 0;
    DisplayMemoSlot slots[kDisplayMemoSlots];
} gMemo;

bool RecallDisplay(Handle list, ColorId id, std::uint16_t* rgb) {
    const DisplayMemoSlot& slot = gMemo.slots[id % kDisplayMemoSlots];
    if (!slot.used || slot.list != list || slot.id != id) return false;
    std::copy(slot.rgb, slot.rgb + 3, rgb);
    return true;
}

void RememberDisplay(Handle list, ColorId id, const std::uint16_t* rgb) {
    DisplayMemoSlot& slot = gMemo.slots[id % kDisplayMemoSlots];
    slot.list = list;
    slot.id = id;
    slot.used = true;
    std::copy(rgb, rgb + 3, slot.rgb);
}

void StoreDisplay(Handle list, ColorId id, const std::uint16_t* rgb) {
    ColorEntry* entry = nullptr;
    if (LookupColorEntry(list, id, &entry) == 0 || entry == nullptr) return;
    std::uint16_t record = entry->displayId;
    std::int32_t offset = 0;
    if (record == 0 || PoolGetTypedRecordSize(list, record, kColorDisplayType, &offset) < 36) {
        record = PoolAddTypedRecord(list, sizeof(DisplayCacheRecord), kColorDisplayType, &offset);
        if (record == 0) return;
        // Adding a record may move the block: find the entry again.
        if (LookupColorEntry(list, id, &entry) == 0 || entry == nullptr) return;
        entry->displayId = record;
    }
    const ColorListHeader* header = GetColorListHeader(list);
    DisplayCacheRecord data{};
    data.model = kModelRgb;
    data.three = 3;
    data.stamp = header != nullptr ? header->changeCounter : 0;
    std::copy(rgb, rgb + 3, data.rgb);
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(list)) + offset, &data, sizeof data);
}

std::int32_t ComponentIndexOfInk(Handle list, ColorId ink, FourCharCode* model) {
    char value[kColorValueSize] = {};
    *model = 0;
    if (!GetColorValue(list, ink, 1, model, value)) return -1;
    return GetProcessComponentIndex(*model, value);
}

void PrepareSpots(Handle spots, std::int32_t count) {
    if (spots == kNoHandle) return;
    const std::int32_t size = 16 + 4 * std::max(count, 0);
    if (GetHandleSize(spots) < size) ResizeHandle(spots, size);
    if (auto* p = DerefHandleAs<std::uint8_t>(spots)) std::memset(p, 0, static_cast<std::size_t>(GetHandleSize(spots)));
}

void SetSpotCount(Handle spots, std::uint16_t count) {
    if (auto* p = DerefHandleAs<std::uint8_t>(spots)) std::memcpy(p, &count, 2);
}

void PutSpot(Handle spots, std::int32_t index, ColorId id, std::uint16_t shade) {
    auto* p = DerefHandleAs<std::uint8_t>(spots);
    if (p == nullptr || GetHandleSize(spots) < 16 + 4 * (index + 1)) return;
    const SpotListEntry entry{id, shade};
    std::memcpy(p + 16 + 4 * index, &entry, 4);
}

// The plate's component in the separation model, -1 when the plate is not
// one of its process inks.
std::int32_t PlateComponent(Handle list, ColorId plate, FourCharCode separation) {
    if (plate & kCompositePlate) return -1;
    if (!IsProcessInk(list, plate)) {
        // A list without process inks keeps the four process plates under
        // the default colours' ids.
        if (separation != kModelCmyk) return -1;
        switch (plate) {
            case kColorCyan: return 0;
            case kColorMagenta: return 1;
            case kColorYellow: return 2;
            case kColorBlack: return 3;
            default: return -1;
        }
    }
    FourCharCode model = 0;
    const std::int32_t k = ComponentIndexOfInk(list, plate, &model);
    return model == separation ? k : -1;
}

bool ConvertInto(FourCharCode model, const char* value, std::int32_t shade, std::uint32_t mode,
                 FourCharCode separation, std::uint16_t* out) {
    char converted[kColorValueSize] = {};
    if (!ConvertColorValue(model, value, kPurposeDefined, shade, mode, separation, kPurposeSeparation, converted))
        return false;
    return DecodeModelValueString(separation, converted, out);
}

// A value converted to the separation model, as the plate asks for it:
// every component for the composite, else the plate's own component k; 1.
std::int32_t PutConvertedPlateValues(FourCharCode from, const char* value, std::int32_t shade, std::uint32_t mode,
                                     FourCharCode separation, bool composite, std::int32_t k, FourCharCode* model,
                                     std::uint16_t* values) {
    std::uint16_t converted[8] = {};
    if (!ConvertInto(from, value, shade, mode, separation, converted)) return 1;
    if (composite) {
        *model = separation;
        std::copy(converted, converted + std::max(GetModelComponentCount(separation), 0), values);
    } else {
        values[0] = converted[k];
    }
    return 1;
}

}  // namespace

std::int32_t ResolveColorForOutput(Handle list, ColorId id, ColorOutputDescription* out) {
    list = ResolveColorList(list);
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackResolve, list, id, 0, &result, {Low(out)})) return static_cast<std::int32_t>(result);
    if (out == nullptr) return SetColorError(kColorErrNullOutput), 0;
    std::memset(out, 0, sizeof *out);
    out->id = id;
    const std::int32_t kind = GetColorKind(list, id);
    if (GetColorError() == kColorErrUnknownColor) return 0;
    if (kind != kColorKindMultiInk) {
        out->effective = id;
        out->spot = GetColorAttribute(list, id, 1) != 0 ? 1 : 0;
        return 1;
    }
    std::uint16_t components[8] = {};
    FourCharCode processModel = 0;
    ColorId spot = kNoColorId;
    bool anyProcess = false;
    const std::int64_t limit = CountAllTaggedItems(list) + 1;
    std::int64_t steps = 0;
    for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && steps++ <= limit;
         c = NextMultiInkComponent(list, c)) {
        MultiInkComponent component{};
        if (!GetMultiInkComponent(list, c, &component)) continue;
        if (!IsProcessInk(list, component.ink)) {
            // A spot ink can only be the colour's single ink at full strength.
            if (spot != kNoColorId || anyProcess || component.shade < 65535) return 0;
            spot = component.ink;
            continue;
        }
        if (spot != kNoColorId) return 0;
        FourCharCode model = 0;
        const std::int32_t index = ComponentIndexOfInk(list, component.ink, &model);
        if (!anyProcess && !IsColorModelRegistered(model)) return 0;
        anyProcess = true;
        processModel = model;
        if (index >= 0 && index < 8) components[index] = Cap(component.shade);
    }
    out->multiInk = 1;
    if (spot != kNoColorId) {
        out->effective = spot;
        out->spot = 1;
    } else if (!anyProcess) {
        out->effective = kColorWhite;
    } else {
        out->effective = kProcessValueColor;
        out->model = processModel;
        EncodeModelValueString(processModel, components, out->value);
    }
    return 1;
}

std::int32_t GetColorValueForModel(Handle list, ColorId id, FourCharCode wanted, FourCharCode* model, char* value) {
    list = ResolveColorList(list);
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackValueForModel, list, id, 0, &result, {wanted, Low(model), Low(value)}))
        return static_cast<std::int32_t>(result);
    ColorOutputDescription description;
    const bool resolved = ResolveColorForOutput(list, id, &description) != 0;
    if (!resolved || (description.effective == kProcessValueColor && description.model != wanted))
        return GetColorValue(list, id, 3, model, value);
    if (description.effective == kProcessValueColor) {
        *model = description.model;
        std::memcpy(value, description.value, sizeof description.value);
        return 1;
    }
    const ColorId effective = description.effective;
    FourCharCode first = 0;
    char buffer[kColorValueSize] = {};
    if (GetColorValue(list, effective, 1, &first, buffer) && IsColorModelRegistered(first)) {
        *model = first;
        std::memcpy(value, buffer, sizeof buffer);
        return 1;
    }
    FourCharCode second = 0;
    if (GetColorValue(list, effective, 2, &second, buffer) && IsColorModelRegistered(second) && second == wanted) {
        *model = second;
        std::memcpy(value, buffer, sizeof buffer);
        return 1;
    }
    return GetColorValue(list, effective, 3, model, value);
}

std::int32_t GetColorForOutput(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose, ColorId plate,
                               FourCharCode* model, std::uint16_t* components, Handle extra) {
    list = ResolveColorList(list);
    const std::uint32_t kind = purpose & ~kPurposeFlags;
    const std::uint32_t flags = purpose & kPurposeFlags;
    if (kind == kPurposeScreen) {
        const bool memo = gMemo.depth > 0 && list != kNoHandle;
        bool found = memo && RecallDisplay(list, id, components);
        if (!found && CachedDisplay(list, id, components)) {
            found = true;
            if (memo) RememberDisplay(list, id, components);
        }
        if (found) {
            *model = kModelRgb;
            ShadeRgb(components, shade);
            return 1;
        }
    }
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackForOutput, list, id, 1, &result,
                           {static_cast<std::uint32_t>(shade), purpose, plate, Low(model), Low(components), extra}))
        return static_cast<std::int32_t>(result);
    if (!(flags & kPurposeGreyOnly)) *model = OutputModelForPurpose(purpose);
    if (kind == kPurposeSeparation)
        return GetSeparationValue(list, id, shade, purpose, plate, model, components, extra);
    if (kind == kPurposeComposite && (flags & kPurposeGreyOnly)) {
        *model = kModelGray;
        components[0] = id == kColorWhite ? 0 : Cap(shade);
        return 1;
    }
    if (kind == kPurposeComposite && (flags & kPurposeProcessDevice) && (flags & kPurposeColorDevice) && extra != kNoHandle)
        return GetSeparationValue(list, id, shade, purpose, kNoColorId, model, components, extra);
    FourCharCode from = 0;
    char value[kColorValueSize] = {}, converted[kColorValueSize] = {};
    if (!GetColorValueForModel(list, id, *model, &from, value)) return 1;
    if (kind == kPurposeScreen) {
        if (!ConvertColorValue(from, value, kPurposeDefined, 65535, flags, kModelRgb, purpose, converted)) return 1;
        if (!DecodeModelValueString(kModelRgb, converted, components)) return 1;
        StoreDisplay(list, id, components);
        ShadeRgb(components, shade);
        return 1;
    }
    if (!ConvertColorValue(from, value, kPurposeDefined, shade, flags, *model, purpose, converted)) return 1;
    DecodeModelValueString(*model, converted, components);
    return 1;
}

ScopedDisplayColorMemo::ScopedDisplayColorMemo() { ++gMemo.depth; }

ScopedDisplayColorMemo::~ScopedDisplayColorMemo() {
    if (--gMemo.depth == 0) ForgetRememberedDisplayColors();
}

void ForgetRememberedDisplayColors() {
    for (DisplayMemoSlot& slot : gMemo.slots) slot = DisplayMemoSlot{};
}

std::int32_t GetSeparationValue(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose, ColorId plate,
                                FourCharCode* model, std::uint16_t* components, Handle extra) {
    list = ResolveColorList(list);
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackSeparation, list, id, 1, &result,
                           {static_cast<std::uint32_t>(shade), purpose, plate, Low(model), Low(components), extra}))
        return static_cast<std::int32_t>(result);
    ColorOutputDescription description;
    if (ResolveColorForOutput(list, id, &description))
        return GetSimpleColorPlateValues(list, description, shade, purpose, plate, model, components, extra);
    return GetMultiInkPlateValues(list, id, shade, purpose, plate, model, components, extra);
}

bool CachedEntryDisplayRgb(Handle list, const ColorEntry& entry, std::uint16_t* rgb) {
    if (entry.displayId == 0) return false;
    const std::uint8_t* data = PoolGetTypedRecordData(list, entry.displayId, kColorDisplayType, 36);
    const ColorListHeader* header = GetColorListHeader(list);
    if (data == nullptr) return false;
    DisplayCacheRecord record;
    std::memcpy(&record, data, sizeof record);
    if (header == nullptr || record.stamp == 0 || record.stamp != header->changeCounter || record.three != 3 ||
        record.model != kModelRgb)
        return false;
    std::copy(record.rgb, record.rgb + 3, rgb);
    return true;
}

std::int32_t GetColorDisplayRgb(Handle list, ColorId id, std::int32_t shade, std::uint16_t* rgb) {
    if (rgb == nullptr) return SetColorError(kColorErrNullOutput), 0;
    FourCharCode model = 0;
    std::uint16_t components[8] = {};
    const std::int32_t result = GetColorForOutput(list, id, shade, kPurposeScreen, kNoColorId, &model, components, kNoHandle);
    std::copy(components, components + 3, rgb);
    return result;
}

std::uint16_t GetColorGreyValue(Handle list, ColorId id, std::int32_t shade, std::uint32_t purpose) {
    FourCharCode model = 0;
    char value[kColorValueSize] = {}, converted[kColorValueSize] = {};
    if (!GetColorValueForModel(list, id, kModelGray, &model, value)) return 0;
    if (!ConvertColorValue(model, value, kPurposeDefined, shade, 0, kModelGray, purpose, converted)) return 0;
    std::uint16_t grey[8] = {};
    DecodeModelValueString(kModelGray, converted, grey);
    return grey[0];
}

std::int32_t RecomputeColorLab(Handle list, ColorId id, std::uint32_t mask) {
    list = ResolveColorList(list);
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackRecompute, list, id, 1, &result, {mask})) return static_cast<std::int32_t>(result);
    ColorEntry* entry = nullptr;
    if (LookupColorEntry(list, id, &entry) == 0 || entry == nullptr) return SetColorError(kColorErrUnknownColor), 0;
    entry->flags &= ~kColorFlagApproximate;
    const std::uint16_t kind = entry->kind;
    std::uint16_t measuredKind = kTaggedLab;
    std::uint16_t measured[3] = {65535, 32768, 32768};
    std::uint32_t darkness = 0;
    bool approximate = false;
    char value[kColorValueSize] = {}, lab[kColorValueSize] = {};
    FourCharCode model = 0;
    // Without the curves there is no LAB to measure: the old value stays.
    bool haveMeasured = true;
    auto toLab = [&](FourCharCode from, const char* text, std::uint32_t purpose = kPurposeDefined) {
        haveMeasured = ColorCurvesLoaded() &&
                       ConvertColorValue(from, text, purpose, 65535, 0, kModelLab, kPurposeDefined, lab) &&
                       DecodeModelValueString(kModelLab, lab, measured);
    };
    if (kind == kColorKindModel) {
        if (!GetColorValue(list, id, 0, &model, value)) return 1;
        darkness = static_cast<std::uint32_t>(ModelTrapDarkness(model, value));
        if (model == kModelXyz || model == kModelLab) {
            measuredKind = model == kModelXyz ? kTaggedXyz : kTaggedLab;
            DecodeModelValueString(model, value, measured);
        } else {
            toLab(model, value);
        }
    } else if (kind == kColorKindMultiInk) {
        std::uint16_t components[8] = {};
        FourCharCode processModel = 0;
        std::vector<MultiInkComponent> others;
        const std::int64_t limit = CountAllTaggedItems(list) + 1;
        std::int64_t steps = 0;
        for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && steps++ <= limit;
             c = NextMultiInkComponent(list, c)) {
            MultiInkComponent component{};
            if (!GetMultiInkComponent(list, c, &component)) continue;
            FourCharCode inkModel = 0;
            const std::int32_t index = IsProcessInk(list, component.ink) ? ComponentIndexOfInk(list, component.ink, &inkModel) : -1;
            if (index >= 0 && index < 8 && IsColorModelRegistered(inkModel)) {
                processModel = inkModel;
                components[index] = Cap(component.shade);
            } else {
                others.push_back(component);
            }
        }
        const bool process = processModel != 0;
        if (!process && others.empty()) {
            // No ink: paper white, no darkness.
        } else if (others.empty() || (!process && others.size() == 1)) {
            if (process) {
                EncodeModelValueString(processModel, components, value);
                model = processModel;
            } else {
                // The 16.16 shade on the 0 ... 65535 scale.
                std::uint32_t shade = std::min<std::uint32_t>(others[0].shade, 0x10000);
                if (shade > 32768) --shade;
                std::uint16_t rgb[3];
                GetColorDisplayRgb(list, others[0].ink, static_cast<std::int32_t>(shade), rgb);
                EncodeModelValueString(kModelRgb, rgb, value);
                model = kModelRgb;
            }
            toLab(model, value);
            darkness = static_cast<std::uint32_t>(ModelTrapDarkness(model, value));
        } else {
            // Inks that cannot be one value: a multiplicative screen mix.
            std::uint16_t mix[3] = {65535, 65535, 65535};
            if (process) {
                char converted[kColorValueSize] = {};
                EncodeModelValueString(processModel, components, value);
                if (ConvertColorValue(processModel, value, kPurposeDefined, 65535, 0, kModelRgb, kPurposeInkMixing,
                                      converted))
                    DecodeModelValueString(kModelRgb, converted, mix);
            }
            for (const MultiInkComponent& ink : others) {
                FourCharCode inkModel = 0;
                std::uint16_t rgb[8] = {};
                GetColorForOutput(list, ink.ink, 65535, kPurposeInkMixing, kNoColorId, &inkModel, rgb, kNoHandle);
                ShadeRgb(rgb, static_cast<std::int32_t>(std::min<std::uint32_t>(ink.shade, 65535)));
                for (int i = 0; i < 3; ++i) mix[i] = static_cast<std::uint16_t>(mix[i] * static_cast<std::uint32_t>(rgb[i]) / 65535);
            }
            EncodeModelValueString(kModelRgb, mix, value);
            // The mix is a screen colour of inks.
            toLab(kModelRgb, value, kPurposeInkMixing);
            darkness = 0xFFFF0000u;
            approximate = process && others.size() >= 2;
        }
    } else {
        return 1;
    }
    // Conversions may add records and move the list: find the entry again.
    if (LookupColorEntry(list, id, &entry) == 0 || entry == nullptr) return 1;
    if (haveMeasured) {
        entry->measuredKind = measuredKind;
        std::copy(measured, measured + 3, entry->measured);
    }
    entry->trap = ColorTrapRecord{};
    entry->trap.darkness = darkness;
    if (approximate) entry->flags |= kColorFlagApproximate;
    return 1;
}

FourCharCode GetSeparationModel(std::uint32_t mode) { return OutputModelForPurpose(mode); }

std::int32_t GetPlateComponent(Handle list, ColorId plate, FourCharCode separation) {
    return PlateComponent(list ? list : GetCurrentColorList(), plate, separation);
}

std::int32_t GetSimpleColorPlateValues(Handle list, const ColorOutputDescription& colour, std::int32_t shade,
                                       std::uint32_t mode, ColorId plate, FourCharCode* model,
                                       std::uint16_t* values, Handle spots) {
    const bool composite = (plate & kCompositePlate) != 0;
    *model = composite ? 0 : kModelGray;
    values[0] = 0;
    PrepareSpots(spots, 0);
    const FourCharCode separation = GetSeparationModel(mode);
    const std::int32_t k = PlateComponent(list, plate, separation);
    const ColorId printing = colour.effective;
    if (printing != kProcessValueColor && GetColorAttribute(list, printing, 104) != 0) {
        if (composite)
            SetSpotCount(spots, kSpotOnEveryPlate);
        else
            values[0] = Cap(shade);
        return 1;
    }
    if (printing != kProcessValueColor && colour.spot != 0 && !(mode & kPurposeConvertSpots)) {
        if (!composite) {
            values[0] = plate == printing ? Cap(shade) : 0;
        } else if (spots != kNoHandle) {
            PrepareSpots(spots, 1);
            SetSpotCount(spots, 1);
            PutSpot(spots, 0, printing, Cap(shade));
        }
        return 1;
    }
    if (!composite && k < 0) return 1;
    FourCharCode from = 0;
    char value[kColorValueSize] = {};
    if (colour.effective == kProcessValueColor) {
        from = colour.model;
        std::memcpy(value, colour.value, sizeof value);
    } else if (!GetColorValueForModel(list, colour.id, separation, &from, value)) {
        return 1;
    }
    return PutConvertedPlateValues(from, value, shade, mode, separation, composite, k, model, values);
}

std::int32_t GetMultiInkPlateValues(Handle list, ColorId id, std::int32_t shade, std::uint32_t mode, ColorId plate,
                                    FourCharCode* model, std::uint16_t* values, Handle spots) {
    const bool composite = (plate & kCompositePlate) != 0;
    *model = composite ? 0 : kModelGray;
    values[0] = 0;
    PrepareSpots(spots, 0);
    const FourCharCode separation = GetSeparationModel(mode);
    const std::int32_t k = PlateComponent(list, plate, separation);
    std::uint16_t sums[8] = {};
    FourCharCode processModel = 0;
    bool anyProcess = false;
    std::vector<MultiInkComponent> spotComponents;
    const MultiInkComponent* onPlate = nullptr;
    const std::int64_t limit = CountAllTaggedItems(list) + 1;
    std::int64_t steps = 0;
    std::vector<MultiInkComponent> all;
    for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && steps++ <= limit;
         c = NextMultiInkComponent(list, c)) {
        MultiInkComponent component{};
        if (GetMultiInkComponent(list, c, &component)) all.push_back(component);
    }
    for (const MultiInkComponent& component : all) {
        if (IsProcessInk(list, component.ink)) {
            FourCharCode inkModel = 0;
            const std::int32_t index = ComponentIndexOfInk(list, component.ink, &inkModel);
            if (!anyProcess) processModel = inkModel;
            anyProcess = true;
            if (IsColorModelRegistered(processModel) && inkModel == processModel && index >= 0 && index < 8)
                sums[index] = Cap(component.shade);
        } else {
            spotComponents.push_back(component);
        }
    }
    for (const MultiInkComponent& component : spotComponents)
        if (!composite && component.ink == plate) onPlate = &component;
    const bool processPlate = composite || k >= 0;
    // Process inks of another model than the output's cannot keep their
    // spot inks apart; a colour of spot inks only always can.
    if ((mode & kPurposeConvertSpots) || spotComponents.empty() || (anyProcess && processModel != separation)) {
        if (!processPlate) return 1;
        FourCharCode from = 0;
        char value[kColorValueSize] = {};
        if (!GetColorValue(list, id, 3, &from, value) && !GetColorValueForModel(list, id, separation, &from, value))
            return 1;
        return PutConvertedPlateValues(from, value, shade, mode, separation, composite, k, model, values);
    }
    if (anyProcess && processPlate) {
        char value[kColorValueSize] = {};
        std::uint16_t converted[8] = {};
        if (EncodeModelValueString(processModel, sums, value) &&
            ConvertInto(processModel, value, shade, mode, separation, converted))
            std::copy(converted, converted + 8, sums);
    }
    if (k >= 0) {
        values[0] = anyProcess ? sums[k] : 0;
    } else if (!composite) {
        values[0] = onPlate != nullptr ? Cap(FixedMultiply(static_cast<Fixed>(onPlate->shade), shade)) : 0;
    } else {
        *model = anyProcess ? processModel : 0;
        if (anyProcess) std::copy(sums, sums + std::max(GetModelComponentCount(separation), 0), values);
        const auto count = static_cast<std::int32_t>(spotComponents.size());
        if (spots != kNoHandle) {
            PrepareSpots(spots, count);
            SetSpotCount(spots, static_cast<std::uint16_t>(count));
            // Filled from the last place backwards: the list comes out reversed.
            for (std::int32_t i = 0; i < count; ++i)
                PutSpot(spots, count - 1 - i, spotComponents[i].ink,
                        Cap(FixedMultiply(static_cast<Fixed>(spotComponents[i].shade), shade)));
        }
    }
    return 1;
}
