#include "colour/colour_info.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_callbacks.h"
#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_tagged.h"
#include "colour/default_colours.h"
#include "colour/value_conversion.h"
#include "colour/value_encoding.h"
#include "model/document.h"

namespace {

// The colour's best value in ZCMK, ZRGB or ZLAB components at full shade;
// false when it cannot be converted.
bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components) {
    FourCharCode model = 0;
    char value[256];
    if (!GetColorValue(list, id, 0, &model, value)) return false;
    if (model == target) return DecodeModelValueString(model, value, components);
    char converted[256] = {};
    return ConvertColorValue(model, value, kPurposeDefined, 65535, 0, target, kPurposeDefined, converted) &&
           DecodeModelValueString(target, converted, components);
}

}  // namespace

namespace {

constexpr std::int16_t kCbFill = 259, kCbSetFromInfo = 260;
constexpr FourCharCode kRgb = MakeFourCharCode("ZRGB"), kCmyk = MakeFourCharCode("ZCMK"),
                       kLab = MakeFourCharCode("ZLAB"), kHsb = MakeFourCharCode("ZHSB");

bool IsProcessDefault(ColorId id) { return id == kColorBlack || (id >= kColorCyan && id <= kColorYellow); }

// The halftone selector 1 to 3 is reported as the screen code 5 to 7, so that
// a record read and written back keeps the colour's screen.
std::uint8_t ScreenCode(std::uint32_t selector) {
    std::uint32_t screen = selector & 7;
    return screen >= 1 && screen <= 3 ? static_cast<std::uint8_t>(screen + 4) : 0;
}

}  // namespace

std::int32_t ColorInfoCopyLength(const ColorInfoRecord& record) {
    std::size_t length = strnlen(record.name, sizeof record.name - 1);
    return kColorInfoFixedPart + static_cast<std::int32_t>((length + 2) & ~static_cast<std::size_t>(1));
}

std::int32_t FillColorInfo(Handle list, ColorId id, ColorInfoRecord* out) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbFill, list, id, 0, &result, {ColorRequestPointer(out)}))
        return static_cast<std::int32_t>(result);
    ColorEntry* found = nullptr;
    if (LookupColorEntry(list, id, &found) == 0) return SetColorError(kColorErrUnknownColor), 0;
    if (!out) return 1;  // asked only whether the colour exists
    ColorEntry entry = *found;
    std::memset(out, 0, sizeof *out);
    out->id = static_cast<std::uint8_t>(id & 0xFF);
    out->marker = 0xFFFF;
    GetColorName(list, id, 0, sizeof out->name, out->name);
    ConvertColorForInfo(list, id, kRgb, out->rgb);
    ConvertColorForInfo(list, id, kLab, out->lab);
    GetColorCmykValues(list, id, 0x10000, out->cmyk);
    RgbToHsb(out->rgb, out->hsb);
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    GetColorValue(list, id, 0, &model, value);
    if (model && SendModelOperation(model, 700, 0, 0) != 0) {
        if (!SendModelOperation(model, 704, 0, ColorRequestPointer(value), {ColorRequestPointer(out)})) {
            out->modelNumber = static_cast<std::uint8_t>(SendModelOperation(model, 701, 0, 0));
            out->labSource = static_cast<std::uint16_t>(SendModelOperation(model, 702, 0, 0));
        }
    } else if (model == kLab && (entry.stateFlags & kColorStateLabDefinition)) {
        out->modelNumber = 15;
        out->labSource = 2;
    } else {
        out->modelNumber = 1;
    }
    out->flag1 = (entry.flags & kColorFlagInfo) ? 1 : 0;
    out->separated = (entry.flags & kColorFlagSeparated) && !IsProcessDefault(id) ? 1 : 0;
    out->fixed = (entry.flags & kColorFlagFixed) ? 1 : 0;
    out->registration = (entry.flags & kColorFlagRegistration) ? 1 : 0;
    out->flag10 = (entry.flags & kColorFlagFree) ? 1 : 0;
    out->screen = ScreenCode(entry.halftone.selector);
    return 1;
}

std::int32_t SetColorFromInfo(Handle list, ColorId id, const ColorInfoRecord* record) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetFromInfo, list, id, 0, &result, {ColorRequestPointer(record)}))
        return static_cast<std::int32_t>(result);
    ColorEntry* found = nullptr;
    if (LookupColorEntry(list, id, &found) == 0) return SetColorError(kColorErrUnknownColor), 0;
    if (!record) return SetColorError(kColorErrNullOutput), 0;
    ColorInfoRecord info = *record;
    info.name[sizeof info.name - 1] = 0;
    // The name is set last, and another colour's name (ignoring case, the
    // colour's own in other letters too) is refused: refuse the record
    // before anything changes rather than answer success for half of it.
    char stored[sizeof info.name] = {};
    GetColorName(list, id, 0, sizeof stored, stored);
    if (std::strcmp(stored, info.name) != 0 && !(FindColorByName(list, info.name, 0) & kColorIdEndBit)) {
        ClearColorError();
        return 0;
    }
    if (!(found->flags & kColorFlagSeparated) && info.separated) {
        for (std::int32_t guard = 0; guard <= kMaxColorsInList * 8; ++guard) {
            std::uint16_t component = FirstColorUsingInk(list, id);
            if (component == 0 || !RemoveMultiInkComponent(list, component)) break;
        }
    }
    GetColorEntryRecord(list, LookupColorEntry(list, id))->stateFlags = kColorStateDefault;
    SetColorKind(list, id, kColorKindModel);
    ColorEntry* entry = GetColorEntryRecord(list, LookupColorEntry(list, id));
    ColorHalftoneRecord halftone{};
    halftone.selector = info.screen >= 5 && info.screen <= 7 ? info.screen - 4u : 4u;
    entry->halftone = halftone;
    ColorTrapRecord trap{};
    trap.darkness = 0xFFFFFFFFu;
    entry->trap = trap;
    const bool processDefault = IsProcessDefault(id);
    std::uint32_t flags = (info.flag1 ? kColorFlagInfo : 0) | (info.separated || processDefault ? kColorFlagSeparated : 0) |
                          (info.fixed ? kColorFlagFixed : 0) | (info.registration ? kColorFlagRegistration : 0) |
                          (info.flag10 ? kColorFlagFree : 0);
    if (id == 0 || id == 1 || (id >= 5 && id <= 8)) flags |= kColorFlagDefaultName;
    entry->flags = flags;
    SetColorName(list, id, 0, info.name);
    std::uint8_t number = processDefault ? 2 : info.modelNumber;
    FourCharCode model = 0;
    const std::uint16_t* components = info.cmyk;
    char value[kColorValueSize] = {};
    bool haveValue = false;
    switch (number) {
    case 0: model = kHsb; components = info.hsb; break;
    case 1: model = kRgb; components = info.rgb; break;
    case 2: model = kCmyk; components = info.cmyk; break;
    default:
        for (FourCharCode m = GetFirstColorModel(); m != 0 && !haveValue; m = GetNextColorModel(m))
            if (SendModelOperation(m, 700, 0, 0) && SendModelOperation(m, 701, 0, 0) == number &&
                SendModelOperation(m, 703, 0, 0, {ColorRequestPointer(&info), ColorRequestPointer(value)}) && value[0]) {
                model = m;
                haveValue = true;
            }
        if (!haveValue) {
            if (number == 15 && info.labSource == 2) {
                model = kLab;
                components = info.lab;
                GetColorEntryRecord(list, LookupColorEntry(list, id))->stateFlags |= kColorStateLabDefinition;
            } else {
                model = kCmyk;
                components = info.cmyk;
            }
        }
    }
    if (!haveValue && !EncodeModelValueString(model, components, value)) return 0;
    SetColorValue(list, id, 1, model, value);
    ClearColorError();
    return 1;
}

void KeepColorListChange() {
    if (CurrentColorDocument()) {
        MarkDocumentModified();
        return;
    }
    SaveDefaultColorList();
}

bool GetColorInfo(ColorId id, ColorInfoRecord* out) { return FillColorInfo(0, id, out) == 1; }

bool GetNthColorInfo(std::int32_t n, ColorInfoRecord* out) {
    if (n < 0) return false;
    Handle list = GetCurrentColorList();
    std::int32_t index = 0;
    for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id))
        if (index++ == n) return FillColorInfo(list, id, out) == 1;
    return false;
}

bool GetColorInfoByName(const char* name, ColorInfoRecord* out) {
    if (!name) return false;
    ColorId id = FindColorByName(0, name, 0);
    return !(id & kColorIdEndBit) && FillColorInfo(0, id, out) == 1;
}

bool SetColorInfo(ColorId id, const ColorInfoRecord* record) {
    if (SetColorFromInfo(0, id, record) != 1) return false;
    KeepColorListChange();
    return true;
}

bool AddColorFromInfo(const ColorInfoRecord* record) {
    if (!record) return false;
    ColorId id = AddNewColor(0);
    if (id & kColorIdEndBit) return false;
    if (SetColorFromInfo(0, id, record) != 1) {
        DeleteColor(0, id);
        PurgeColor(0, id);
        return false;
    }
    KeepColorListChange();
    return true;
}

bool RemoveColor(ColorId id) {
    if (!DeleteColor(0, id) || !PurgeColor(0, id)) return false;
    KeepColorListChange();
    return true;
}

std::int32_t GetColorCmykValues(Handle list, ColorId id, Fixed shade, std::uint16_t* out4) {
    list = ResolveColorList(list);
    if (!list || !out4) return 0;
    // The colour's CMYK where it has one (the process inks of a Multi-Ink
    // colour among them), else its own value, converted at the shade.
    FourCharCode model = 0;
    char value[kColorValueSize] = {}, converted[kColorValueSize] = {};
    if (!GetColorValueForModel(list, id, kCmyk, &model, value)) return 0;
    const std::int32_t strength = shade >= 0x10000 ? 65535 : std::max<Fixed>(shade, 0);
    if (!ConvertColorValue(model, value, kPurposeDefined, strength, 0, kCmyk, kPurposeSeparation, converted)) return 0;
    std::uint16_t components[8] = {};
    if (!DecodeModelValueString(kCmyk, converted, components)) return 0;
    std::copy(components, components + 4, out4);
    return 0;
}

bool GetLibraryColorInfoAt(const char* name, std::int16_t libraryId, LibrarySwatchRecord* out, std::uint16_t* location) {
    if (!name || !out) return false;
    const std::uint16_t swatch = FindLibrarySwatch(libraryId, name, kFindValueTemplates);
    if (swatch == 0 || !GetSwatchInfo(libraryId, swatch, out)) return false;
    if (location) {
        std::int32_t position = 0, index = 0;
        if (!GetSwatchPosition(libraryId, swatch, &position, &index)) return false;
        location[0] = static_cast<std::uint16_t>(position);
        location[1] = static_cast<std::uint16_t>(index);
    }
    return true;
}

bool GetLibraryColorInfo(const char* name, std::int16_t libraryId, LibrarySwatchRecord* out) {
    return GetLibraryColorInfoAt(name, libraryId, out, nullptr);
}
