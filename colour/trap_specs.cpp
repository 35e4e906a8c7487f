#include "colour/trap_specs.h"

#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/item_trap.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"

namespace {

std::uint16_t gTrapError = 0;

constexpr std::int16_t kTrapTexts = 544;
constexpr std::int16_t kOverprintText = 11, kKnockoutText = 12, kAutoPlusText = 13, kAutoMinusText = 14,
                       kDefaultText = 15, kIndetText = 16;
// Points, through the measurement field kind of trap values.
constexpr std::int16_t kTrapUnit = 112;

bool IsColour(ColorId id) { return !(id & kColorIdEndBit); }

// The record's type when it is a trap record of the list, else 0.
FourCharCode TrapRecordType(Handle list, std::uint16_t record) {
    const ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged || tagged->creator != kColorCreatorProgram) return 0;
    const FourCharCode type = tagged->type;
    const std::int16_t needed = type == kTrapSpecThirdType ? 3 : 2;
    if ((type != kTrapSpecType && type != kTrapSpecThirdType) || tagged->itemCount < needed) return 0;
    return type;
}

ColorId Key(Handle list, std::uint16_t record, std::int16_t index) {
    ColorId id = kNoColorId;
    if (GetTaggedRecordItem(list, record, index, &id, nullptr) != 1) return kNoColorId;
    return id;
}

// The record's keys as its colour items give them.
TrapSpecData Keys(Handle list, std::uint16_t record, FourCharCode type) {
    TrapSpecData keys{kNoColorId, kNoColorId, kTrapIndeterminate, kTrapDefault, 0};
    keys.object = Key(list, record, 0);
    keys.background = Key(list, record, 1);
    if (type == kTrapSpecThirdType) keys.third = Key(list, record, 2);
    return keys;
}

bool SameKeys(const TrapSpecData& a, const TrapSpecData& b) {
    const auto none = [](ColorId id) { return IsColour(id) ? id : kTrapIndeterminate; };
    return a.object == b.object && none(a.background) == none(b.background) && none(a.third) == none(b.third);
}

// What a record stands for; false when the record is no trap record.
bool ReadChecked(Handle list, std::uint16_t record, TrapSpecData* out) {
    const FourCharCode type = TrapRecordType(list, record);
    if (type == 0) return false;
    const TrapSpecData keys = Keys(list, record, type);
    *out = keys;
    TrapSpecData data{};
    // The size answered is the data's whole size, whatever was copied.
    if (GetTaggedRecordData(list, record, sizeof data, &data) != static_cast<std::int32_t>(sizeof data)) return true;
    if (!SameKeys(data, keys) || !IsStoredTrapValue(data.value)) return true;
    *out = data;
    return true;
}

std::string Text(std::int16_t index) { return GetIndexedString(kTrapTexts, index); }

// Points a record's item at a colour. The item call answers 0 either way and
// reports an unknown colour or record through the colour error word.
bool PointItem(Handle list, std::uint16_t record, std::int16_t index, ColorId id) {
    return SetTaggedRecordItem(list, record, index, id, 0) == 0 && GetColorError() == kColorErrNone;
}

}  // namespace

bool IsStoredTrapValue(std::int32_t value) {
    switch (value) {
        case kTrapDefault:
        case kTrapOverprint:
        case kTrapNeutral:
        case kTrapKnockoutSpec:
        case kTrapAutoPlus:
        case kTrapAutoMinus: return true;
        default: return value >= -kTrapCustomLimit && value <= kTrapCustomLimit;
    }
}

std::uint16_t ClearTrapError() { return SetTrapError(kTrapErrorNone); }
std::uint16_t SetTrapError(std::uint16_t code) {
    const std::uint16_t previous = gTrapError;
    gTrapError = code;
    return previous;
}
std::uint16_t GetTrapError() { return gTrapError; }

std::uint16_t FindTrapRecord(Handle list, ColorId object, ColorId background, ColorId third) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    for (const FourCharCode type : {kTrapSpecThirdType, kTrapSpecType}) {
        if (type == kTrapSpecThirdType && !IsColour(third)) continue;
        std::int16_t index = -1;
        for (std::uint16_t record = FirstTaggedRecordOfColor(list, object, kColorCreatorProgram, type, 0, &index);
             record != 0; record = NextTaggedRecordOfColor(list, record, index, kColorCreatorProgram, type, 0, &index)) {
            if (TrapRecordType(list, record) != type || Key(list, record, 1) != background) continue;
            if (type == kTrapSpecType || Key(list, record, 2) == third) return record;
        }
    }
    return 0;
}

bool ReadTrapRecord(Handle list, std::uint16_t record, TrapSpecData* out) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return false;
    ClearTrapError();
    TrapSpecData data{};
    if (!ReadChecked(list, record, &data)) return SetTrapError(kTrapErrorNoRecord), false;
    if (out) *out = data;
    return true;
}

std::int32_t UpdateTrapRecord(Handle list, std::uint16_t record, const TrapSpecData* data) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    const FourCharCode type = TrapRecordType(list, record);
    if (type == 0 || !data) return SetTrapError(kTrapErrorNoRecord), 0;
    const TrapSpecData update = *data;
    if (!IsStoredTrapValue(update.value)) return SetTrapError(kTrapErrorValue), 0;
    // The record is found by its colour items, so they decide, whether or
    // not its present data can be read; a readable record must agree too.
    const bool third = type == kTrapSpecThirdType;
    if (third != IsColour(update.third) || !SameKeys(Keys(list, record, type), update))
        return SetTrapError(kTrapErrorKeys), 0;
    TrapSpecData current{};
    if (GetTaggedRecordData(list, record, sizeof current, &current) == static_cast<std::int32_t>(sizeof current) &&
        (current.object != update.object || current.background != update.background || current.third != update.third))
        return SetTrapError(kTrapErrorKeys), 0;
    return SetTaggedRecordData(list, record, sizeof update, &update);
}

std::uint16_t CreateTrapRecord(Handle list, const TrapSpecData* data) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    if (!data) return SetTrapError(kTrapErrorCreate), 0;
    TrapSpecData made = *data;
    if (!IsStoredTrapValue(made.value)) return SetTrapError(kTrapErrorValue), 0;
    const bool third = IsColour(made.third);
    if (!third) made.third = kTrapIndeterminate;
    const std::uint16_t record =
        AddColorTaggedRecord(list, kColorCreatorProgram, third ? kTrapSpecThirdType : kTrapSpecType, third ? 3 : 2);
    if (record == 0) return SetTrapError(kTrapErrorCreate), 0;
    // An indeterminate background is kept in the data only; its item points at no colour.
    if (!PointItem(list, record, 0, made.object) || (IsColour(made.background) && !PointItem(list, record, 1, made.background)) ||
        (third && !PointItem(list, record, 2, made.third)) ||
        SetTaggedRecordData(list, record, sizeof made, &made) != 1) {
        DeleteTaggedRecord(list, record);
        return SetTrapError(kTrapErrorCreate), 0;
    }
    return record;
}

std::int32_t DeleteTrapRecord(Handle list, std::uint16_t record) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    if (TrapRecordType(list, record) == 0) return SetTrapError(kTrapErrorNoRecord), 0;
    return DeleteTaggedRecord(list, record);
}

std::uint16_t SetTrapSpec(Handle list, const TrapSpecData* data) {
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    if (!data) return SetTrapError(kTrapErrorNoRecord), 0;
    TrapSpecData spec = *data;
    if (!IsColour(spec.third)) spec.third = kTrapIndeterminate;
    if (!IsColour(spec.background)) spec.background = kTrapIndeterminate;
    if (LookupColorEntry(list, spec.object) == 0 ||
        (IsColour(spec.background) && LookupColorEntry(list, spec.background) == 0))
        return SetTrapError(kTrapErrorUnknownColor), 0;
    if (IsColour(spec.third) && GetColorAttribute(list, spec.third, 106) == 0)
        return SetTrapError(kTrapErrorThirdColor), 0;
    if (!IsStoredTrapValue(spec.value)) return SetTrapError(kTrapErrorValue), 0;
    const std::uint16_t found = FindTrapRecord(list, spec.object, spec.background, spec.third);
    const bool foundThird = found != 0 && TrapRecordType(list, found) == kTrapSpecThirdType;
    if (spec.value == kTrapDefault && !(spec.flags & kTrapSpecIndependent)) {
        // Only the record of the kind asked for goes: the pair's own record stays
        // when a third colour was named and only the pair had one.
        if (found != 0 && foundThird == IsColour(spec.third)) DeleteTrapRecord(list, found);
        return found;
    }
    if (found != 0 && foundThird == IsColour(spec.third)) return UpdateTrapRecord(list, found, &spec) == 1 ? found : 0;
    return CreateTrapRecord(list, &spec);
}

std::int32_t ResolveTrap(Handle list, ColorId object, ColorId background, ColorId third, std::int16_t mode,
                         bool* specified) {
    if (specified) *specified = false;
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    ClearTrapError();
    std::int32_t value = kTrapDefault;
    if (const std::uint16_t record = FindTrapRecord(list, object, background, third)) {
        TrapSpecData data{};
        if (ReadChecked(list, record, &data)) value = data.value;
    }
    ClearTrapError();
    if (specified) *specified = value != kTrapDefault;
    if (mode == kResolveStored) return value;
    const TrappingPreferences prefs = GetTrappingPreferences();
    if (value != kTrapDefault) {
        if (mode != kResolveNumeric) return value;
        switch (value) {
            case kTrapAutoMinus: return prefs.autoAmount == kTrapOverprint ? kTrapOverprint : -prefs.autoAmount;
            case kTrapAutoPlus: return prefs.autoAmount;
            case kTrapKnockoutSpec: return 0;
            default: return value;
        }
    }
    if (IsColour(background)) {
        const std::int32_t automatic = ComputeDefaultTrap(list, object, kFixedOne, background, kFixedOne);
        if (mode == kResolveNumeric || automatic == kTrapOverprint) return automatic;
        if (automatic == 0) return kTrapKnockoutSpec;
        return automatic > 0 ? kTrapAutoPlus : kTrapAutoMinus;
    }
    return mode == kResolveNumeric ? prefs.indeterminate : kTrapIndetValue;
}

std::int32_t TrapValueText(Handle list, ColorId object, ColorId background, ColorId third, std::int32_t maxLength,
                           char* out) {
    list = ResolveColorList(list);
    if (list == kNoHandle || !out || maxLength < 1) return 0;
    bool specified = false;
    const std::int32_t value = ResolveTrap(list, object, background, third, kResolveNumeric, &specified);
    std::string text;
    switch (value) {
        case kTrapOverprint:
        case kTrapNeutral: text = Text(kOverprintText); break;
        case 0:
        case kTrapKnockoutSpec: text = Text(kKnockoutText); break;
        case kTrapDefault: text = Text(kDefaultText); break;
        case kTrapAutoPlus: text = Text(kAutoPlusText); break;
        case kTrapAutoMinus: text = Text(kAutoMinusText); break;
        case kTrapIndetValue: text = Text(kIndetText); break;
        default:
            if (value >= -kTrapCustomLimit && value <= kTrapCustomLimit) {
                char buffer[kMeasurementTextSize] = {};
                text = MeasurementToText(kTrapUnit, value, buffer);
            }
            break;
    }
    if (specified) text += "*";
    CopyStringBounded(text.c_str(), maxLength, out);
    return static_cast<std::int32_t>(std::strlen(out));
}

std::uint32_t SwapTrapRecord(void* request) {
    auto* offer = static_cast<ColorCallbackRecord*>(request);
    if (!offer || offer->handled != 0 || offer->args[0] != kColorCreatorProgram) return 0;
    if (offer->args[1] != kTrapSpecType && offer->args[1] != kTrapSpecThirdType) return 0;
    // A payload of another size is no trap record of this form: reading
    // takes it as no pair trap, so it is left as it came.
    if (offer->args[3] != sizeof(TrapSpecData)) return 0;
    auto* p = static_cast<std::uint8_t*>(ColorRequestAddress(offer->args[2]));
    if (!p) return 0;
    for (int at : {0, 2, 4}) std::swap(p[at], p[at + 1]);
    for (int at : {6, 10}) {
        std::swap(p[at], p[at + 3]);
        std::swap(p[at + 1], p[at + 2]);
    }
    offer->handled = 1;
    return 0;
}

std::int32_t SubscribeTrapByteOrderHandler() {
    return static_cast<std::int32_t>(
        RegisterCallback(kCallbackSwapTaggedData, SwapTrapRecord, kSubscriptionActive, kSwapTrapRecordOrder, nullptr));
}
std::int32_t TrapServicesPresent() { return 1; }
std::int32_t TrapThirdArgumentSet(std::uint32_t, std::uint32_t, std::uint32_t third) { return third != 0; }
