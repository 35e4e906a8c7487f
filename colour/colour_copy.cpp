#include "colour/colour_copy.h"

#include <cstring>

#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"

namespace {

constexpr std::int16_t kCbCopy = 333, kCbProcessInk = 281;

ColorId MapLookup(Handle map, ColorId id) {
    if (!map) return kNoColorId;
    std::int32_t size = GetHandleSize(map);
    if (static_cast<std::int32_t>(2 * id + 2) > size) return kNoColorId;
    std::uint16_t mapped;
    std::memcpy(&mapped, static_cast<std::uint8_t*>(DerefHandle(map)) + 2 * id, 2);
    return mapped;
}

void MapStore(Handle map, ColorId id, ColorId target) {
    if (!map) return;
    std::int32_t size = GetHandleSize(map);
    if (static_cast<std::int32_t>(2 * id + 2) > size) return;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(map)) + 2 * id, &target, 2);
}

bool IsInkOfAnyComponent(Handle list, ColorId id) { return FirstColorUsingInk(list, id) != 0; }

}  // namespace

ColorId FindProcessInkColor(Handle list, FourCharCode model, std::int32_t component, std::uint32_t flags) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbProcessInk, list, kNoColorId, kNoColorId, &result,
                           {model, static_cast<std::uint32_t>(component)}))
        return static_cast<ColorId>(result);
    if (!ModelHasProcessInks(model)) return SetColorError(kColorErrNotProcessModel), kNoColorId;
    constexpr std::uint32_t kInksAndHidden = kWalkInvert | kWalkProcessInks;
    for (ColorId id = StepColorId(list, kInksAndHidden, true, kNoColorId); !(id & kColorIdEndBit);
         id = StepColorId(list, kInksAndHidden, true, id)) {
        FourCharCode found = 0;
        char value[kColorValueSize] = {};
        ColorEntry* entry = nullptr;
        LookupColorEntry(list, id, &entry);
        if (!entry || entry->model1 != model) continue;
        if (GetColorValue(list, id, 1, &found, value) && GetProcessComponentIndex(model, value) == component) return id;
    }
    ClearColorError();
    if (!(flags & kFindProcessInkCreate)) return kNoColorId;
    ColorId id = AddNewColor(list);
    if (id & kColorIdEndBit) return kNoColorId;
    char value[kColorValueSize] = {};
    ModelSingleInkValue(model, component, value);
    GetColorEntryRecord(list, LookupColorEntry(list, id))->flags = kColorFlagFixed | kColorFlagProcessInk;
    SetColorValue(list, id, 1, model, value);
    std::int32_t screen = ModelInkScreen(model, component);
    if (screen >= 0) {
        ColorEntry* entry = GetColorEntryRecord(list, LookupColorEntry(list, id));
        std::uint32_t code = screen <= 2 ? static_cast<std::uint32_t>(screen + 1) : 4;
        entry->halftone.selector = (entry->halftone.selector & ~7u) | code;
    }
    ClearColorError();
    return id;
}

std::int32_t CopyColorToList(Handle source, ColorId id, Handle target, std::uint32_t flags, Handle idMap,
                             ColorId* targetId) {
    ClearColorError();
    if (!source) return kCopyNoSource;
    std::uint32_t offered = 0;
    if (OfferColorCallback(kCbCopy, source, id, kCopyNoSource, &offered, {flags, target, ColorRequestPointer(targetId)}))
        return static_cast<std::int32_t>(offered);
    target = ResolveColorList(target);
    if (!target || !LookupColorEntry(source, id)) return SetColorError(kColorErrUnknownColor), kCopyNoSource;
    const std::int32_t kind = GetColorKind(source, id);
    ColorId existing = kNoColorId;
    if ((flags & kCopyGivenTarget) && targetId) existing = *targetId;
    else existing = MapLookup(idMap, id);
    if (existing & kColorIdEndBit) existing = kNoColorId;
    else if (!LookupColorEntry(target, existing)) existing = kNoColorId;

    if (existing == kNoColorId) {
        if (GetColorAttribute(source, id, 3) && IsColorInList(target, id) && GetColorAttribute(target, id, 3)) {
            existing = id;
        } else {
            char name[256] = {};
            GetColorName(source, id, 0, sizeof name, name);
            existing = FindColorByName(target, name, 0);
            if (existing & kColorIdEndBit) existing = kNoColorId;
        }
    }

    std::int32_t result;
    ColorId result_id = existing;
    if (GetColorAttribute(source, id, 107)) {
        ProcessInkInfo info{};
        GetProcessInkInfo(source, id, &info);
        result_id = FindProcessInkColor(target, info.model, info.component, 0);
        result = kCopyReplaced;
        if (result_id & kColorIdEndBit) {
            result_id = FindProcessInkColor(target, info.model, info.component, kFindProcessInkCreate);
            result = (result_id & kColorIdEndBit) ? kCopyNotCreated : kCopyCreated;
        }
        if (result_id & kColorIdEndBit) result_id = kNoColorId;
        if (result_id != kNoColorId) MapStore(idMap, id, result_id);
        if (targetId) *targetId = result_id;
        return result;
    }

    if (existing != kNoColorId) {
        if (!(flags & kCopyMayReplace)) {
            result = kCopyExists;
        } else {
            result = kCopyReplaced;
            if (kind != GetColorKind(target, existing) && (flags & kCopyKeepKind) && !(flags & kCopyOtherKind)) {
                result = kCopyRefused;
            } else if ((kind == kColorKindMultiInk || GetColorAttribute(source, id, 2)) &&
                       IsInkOfAnyComponent(target, existing)) {
                if (!(flags & kCopyRemoveInkUses)) {
                    result = kCopyUsedAsInk;
                } else {
                    for (std::int64_t guard = CountAllTaggedItems(target); guard >= 0; --guard) {
                        std::uint16_t c = FirstColorUsingInk(target, existing);
                        if (c == 0 || !RemoveMultiInkComponent(target, c)) break;
                    }
                    result = kCopyReplacedInk;
                }
            }
        }
    } else if (flags & kCopyNoCreate) {
        result = kCopyRefused;
    } else {
        result_id = AddNewColor(target);
        if (result_id & kColorIdEndBit) {
            result_id = kNoColorId;
            result = kCopyNotCreated;
        } else {
            char name[256] = {};
            GetColorName(source, id, 0, sizeof name, name);
            SetColorName(target, result_id, 0, name);
            result = kCopyCreated;
        }
    }
    if (result_id != kNoColorId) MapStore(idMap, id, result_id);
    if (targetId) *targetId = result_id;
    if (result < kCopyNoSource || result_id == kNoColorId) return result;

    if (GetColorKind(target, result_id) != kind) SetColorKind(target, result_id, kind);
    ColorHalftoneRecord halftone;
    ColorTrapRecord trap;
    GetColorHalftoneRecord(source, id, &halftone);
    GetColorTrapRecord(source, id, &trap);
    SetColorHalftoneRecord(target, result_id, &halftone);
    SetColorTrapRecord(target, result_id, &trap);
    if (kind == kColorKindModel) {
        SetColorAttribute(target, result_id, 1, GetColorAttribute(source, id, 1) ? 1 : 0);
        for (std::int32_t slot = 1; slot <= 2; ++slot) {
            FourCharCode model = 0;
            char value[kColorValueSize] = {};
            GetColorValue(source, id, slot, &model, value);
            SetColorValue(target, result_id, slot, model, value);
        }
    } else if (kind == kColorKindMultiInk) {
        for (std::int64_t guard = CountAllTaggedItems(target); guard >= 0; --guard) {
            std::uint16_t c = FirstMultiInkComponent(target, result_id);
            if (c == 0 || !RemoveMultiInkComponent(target, c)) break;
        }
        if (!(flags & kCopyNoComponents)) {
            std::uint32_t inkFlags = kCopyKeepKind;
            if (flags & kCopyInksMayReplace) inkFlags |= kCopyMayReplace;
            if (flags & kCopyOtherKind) inkFlags |= kCopyOtherKind;
            if ((flags & kCopyInksMayReplace) && (flags & kCopyRemoveInkUses)) inkFlags |= kCopyRemoveInkUses;
            std::int64_t limit = CountAllTaggedItems(source), steps = 0;
            for (std::uint16_t c = FirstMultiInkComponent(source, id); c != 0 && steps++ <= limit;
                 c = NextMultiInkComponent(source, c)) {
                MultiInkComponent component;
                if (!GetMultiInkComponent(source, c, &component)) continue;
                ColorId ink = kNoColorId;
                std::int32_t inkResult = CopyColorToList(source, component.ink, target, inkFlags, kNoHandle, &ink);
                (void)inkResult;
                if (ink & kColorIdEndBit) continue;
                if (CheckMultiInkComponent(target, result_id, ink) != 0) continue;
                component.color = result_id;
                component.ink = ink;
                AddMultiInkComponent(target, &component);
            }
        }
    }
    ClearColorError();
    return result;
}
