// Separation plates and halftone screens over the print settings record.
#include "print/plates.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "model/preference_records.h"
#include "print/print_records.h"
#include "print/printer_description.h"

namespace {

constexpr FourCharCode kProcessModel = MakeFourCharCode("ZCMK");
constexpr std::int32_t kPlatesGrowth = 10;

ModelInkColours gModelInks = nullptr;

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }

PlateRecord* ProcessPlate(std::int16_t set, std::int16_t plate) {
    std::uint8_t* s = Settings();
    if (!s || plate < 0 || plate > 3) return nullptr;
    return reinterpret_cast<PlateRecord*>(s + (set == 0 ? kSettingsPlateSet0Offset : kSettingsPlateSet1Offset)) + plate;
}

Handle FurtherPlates() {
    std::uint8_t* s = Settings();
    if (!s) return kNoHandle;
    Handle h;
    std::memcpy(&h, s + kSettingsFurtherPlatesOffset, sizeof h);
    return h;
}

std::int32_t RecordCount(Handle plates) {
    const std::int32_t size = plates ? GetHandleSize(plates) : 0;
    return size >= 4 ? (size - 4) / static_cast<std::int32_t>(sizeof(PlateRecord)) : 0;
}
std::int32_t SpotCount(Handle plates) {
    if (RecordCount(plates) == 0) return 0;
    std::int32_t count;
    std::memcpy(&count, DerefHandle(plates), 4);
    return std::clamp(count, 0, RecordCount(plates));
}
PlateRecord* FurtherPlate(Handle plates, std::int32_t index) {
    if (index < 0 || index >= RecordCount(plates)) return nullptr;
    return reinterpret_cast<PlateRecord*>(DerefHandleAs<std::uint8_t>(plates) + 4) + index;
}

PlateRecord* Plate(std::int16_t set, std::int16_t plate) {
    if (plate < 4) return ProcessPlate(set, plate);
    return set == 1 ? FurtherPlate(FurtherPlates(), plate - 4) : nullptr;
}

// The first screen set of the job's resolution and line screen gives the
// process plates' defaults; else the line screen and the preferences' angles.
void ProcessDefault(std::int16_t plate, Fixed* frequency, Fixed* angle) {
    const std::uint8_t* s = Settings();
    std::int16_t resolution;
    Fixed lineScreen;
    std::memcpy(&resolution, s + kSettingsResolutionOffset, 2);
    std::memcpy(&lineScreen, s + kSettingsLineScreenOffset, 4);
    *frequency = lineScreen;
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    *angle = preferences ? preferences->angles[plate] : 0;
    Handle sets = LoadDescriptionSettings().screenSets;
    const std::int32_t count = sets ? GetHandleSize(sets) / static_cast<std::int32_t>(sizeof(ScreenSetEntry)) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const ScreenSetEntry& e = DerefHandleAs<ScreenSetEntry>(sets)[i];
        if (e.resolution == resolution && e.frequency == lineScreen) {
            *frequency = e.plateFrequency[plate];
            *angle = e.plateAngle[plate];
            return;
        }
    }
}

PlateRecord DefaultScreen(std::int16_t set, std::int16_t plate, const PlateRecord& of) {
    PlateRecord d{};
    d.colour = of.colour;
    d.printState = of.printState;
    d.halftone = plate < 4 ? static_cast<std::uint8_t>(plate) : std::min<std::uint8_t>(of.halftone, 3);
    if (plate < 4) ProcessDefault(plate, &d.frequency, &d.angle);
    (void)set;
    return d;
}

PlateRecord EffectiveScreen(std::int16_t set, std::int16_t plate, const PlateRecord& of) {
    PlateRecord e = of;
    PlateRecord base{};
    if (plate < 4) {
        base = DefaultScreen(set, plate, of);
    } else {
        const std::int16_t followed = std::min<std::int16_t>(of.halftone, 3);
        if (const PlateRecord* process = ProcessPlate(set, followed)) base = EffectiveScreen(set, followed, *process);
    }
    if (!of.frequencySet) e.frequency = base.frequency;
    if (!of.angleSet) e.angle = base.angle;
    return e;
}

// The stored screen of a colour: flags (low three bits the screen 1 to 4),
// the two explicit flags, the function, then frequency and angle.
struct ColourScreen {
    std::uint32_t flags;
    std::uint8_t frequencySet, angleSet, function, pad;
    Fixed frequency, angle;
    std::uint8_t reserved[8];
};
static_assert(sizeof(ColourScreen) == sizeof(ColorHalftoneRecord));

PlateRecord PlateFromColour(Handle colours, std::int16_t id) {
    PlateRecord p{};
    p.colour = id;
    ColorHalftoneRecord stored{};
    ColourScreen screen{};
    if (GetColorHalftoneRecord(colours, static_cast<ColorId>(id), &stored) == 1) std::memcpy(&screen, &stored, sizeof screen);
    const std::uint32_t which = screen.flags & 7;
    if (which >= 1 && which <= 4) {
        p.halftone = static_cast<std::uint8_t>(which - 1);
        p.frequencySet = screen.frequencySet;
        p.angleSet = screen.angleSet;
        p.function = screen.function;
        p.frequency = screen.frequency;
        p.angle = screen.angle;
    } else {
        p.halftone = 3;
    }
    return p;
}

void StorePlates(Handle plates, std::int32_t spotCount, const std::vector<PlateRecord>& records) {
    const std::int32_t size = 4 + static_cast<std::int32_t>(records.size() * sizeof(PlateRecord));
    if (!ResizeHandle(plates, size)) return;
    std::memcpy(DerefHandle(plates), &spotCount, 4);
    if (!records.empty()) std::memcpy(DerefHandleAs<std::uint8_t>(plates) + 4, records.data(), records.size() * sizeof(PlateRecord));
}

}  // namespace

void SetModelInkColours(ModelInkColours provider) { gModelInks = provider; }

std::int16_t PlateScreenSettings(std::int16_t plate, std::int16_t mode, std::int16_t set, PlateRecord* record) {
    PlateRecord* p = Plate(set, plate);
    if (!p || !record) return -1;
    if (mode == kPlateGetEffective) {
        *record = EffectiveScreen(set, plate, *p);
        return 0;
    }
    if (mode == kPlateGetDefault || mode == kPlateResetToDefault) {
        const PlateRecord d = DefaultScreen(set, plate, *p);
        *record = d;
        if (mode == kPlateResetToDefault) *Plate(set, plate) = d;
        return 0;
    }
    PlateRecord changed = *p;
    const PlateRecord given = *record;
    if (mode & kPlateSetHalftone) {
        const std::uint8_t halftone = plate < 4 ? changed.halftone : std::min<std::uint8_t>(given.halftone, 3);
        if (halftone != changed.halftone) {
            changed.halftone = halftone;
            changed.frequencySet = changed.angleSet = changed.function = 0;
            changed.frequency = changed.angle = 0;
        }
    }
    if (mode & (kPlateSetFrequency | kPlateSetAngle)) {
        PlateRecord base{};
        if (plate < 4) base = DefaultScreen(set, plate, changed);
        auto apply = [&](std::uint8_t PlateRecord::*flag, Fixed PlateRecord::*value) {
            std::uint8_t f = given.*flag;
            // Setting a process plate to exactly its default makes it default again.
            if (plate < 4 && f == 2 && given.*value == base.*value) f = 0;
            changed.*flag = f;
            changed.*value = f ? given.*value : base.*value;
        };
        if (mode & kPlateSetFrequency) apply(&PlateRecord::frequencySet, &PlateRecord::frequency);
        if (mode & kPlateSetAngle) apply(&PlateRecord::angleSet, &PlateRecord::angle);
    }
    if (mode & kPlateSetFunction) changed.function = given.function;
    if (mode & kPlateSetPrintState) changed.printState = given.printState;
    *Plate(set, plate) = changed;
    return 0;
}

void ResetPlateScreens(std::int16_t flags) {
    PlateRecord scratch;
    for (std::int16_t plate = 0; plate < 4; ++plate) {
        if (flags & 1) PlateScreenSettings(plate, kPlateResetToDefault, 0, &scratch);
        if (flags & 2) PlateScreenSettings(plate, kPlateResetToDefault, 1, &scratch);
    }
    if (flags & 4)
        for (std::int32_t i = 0; i < RecordCount(FurtherPlates()); ++i)
            PlateScreenSettings(static_cast<std::int16_t>(4 + i), kPlateResetToDefault, 1, &scratch);
}

std::int16_t NextPlate(std::int16_t plate, std::int16_t colour, std::int16_t mode, PlateRecord* record) {
    const std::int32_t further = RecordCount(FurtherPlates());
    const std::int32_t modelPlates = further - SpotCount(FurtherPlates());
    std::int32_t last;
    switch (mode) {
        case 0: last = 3; break;
        case 1: last = 3 + further; break;
        case 2: last = 3 + modelPlates; break;
        case 3: {
            for (std::int16_t i = 0; i < 4 + further; ++i) {
                const PlateRecord* p = Plate(1, i);
                if (p && p->colour == colour) {
                    if (record) PlateScreenSettings(i, kPlateGetEffective, 1, record);
                    return i;
                }
            }
            return -1;
        }
        default: return -1;
    }
    // The record tells of the plate the caller stands on, not the next one.
    if (record && plate >= 0 && plate <= last) PlateScreenSettings(plate, kPlateGetEffective, mode == 0 ? 0 : 1, record);
    const std::int16_t next = static_cast<std::int16_t>(plate < 0 ? 0 : plate + 1);
    if (next > last) return -1;
    return next;
}

void SyncPlatesWithColors(std::int16_t flags, Handle colours, FourCharCode model, Handle plates) {
    if (plates == kNoHandle) plates = FurtherPlates();
    if (plates == kNoHandle) return;
    if (GetHandleSize(plates) < 4 && !ResizeHandle(plates, 4)) return;
    const std::int32_t total = RecordCount(plates);
    const std::int32_t spots = SpotCount(plates);
    std::vector<PlateRecord> modelRecords, spotRecords;
    for (std::int32_t i = 0; i < total; ++i) (i < total - spots ? modelRecords : spotRecords).push_back(*FurtherPlate(plates, i));

    if (flags & kSyncSpotPlates) {
        spotRecords.clear();
        for (ColorId id = GetFirstColorId(colours, 0); !(id & kColorIdEndBit); id = GetNextColorId(colours, 0, id)) {
            if (!GetColorAttribute(colours, id, 1)) continue;  // not a spot colour
            spotRecords.push_back(PlateFromColour(colours, static_cast<std::int16_t>(id)));
        }
    }
    if (flags & kSyncModelPlates) {
        FourCharCode current = kProcessModel;
        if (!modelRecords.empty()) {
            char value[kColorValueSize];
            GetColorValue(colours, static_cast<ColorId>(modelRecords[0].colour), 0, &current, value);
        }
        std::uint8_t processState = model == kProcessModel ? 0 : 2;
        if (current == model) {
            if (flags & kSyncSpotPlates) processState = 0;
            else processState = 0xFF;
        } else {
            modelRecords.clear();
            std::int16_t inks[16];
            const std::int32_t count = model == kProcessModel || !gModelInks ? 0 : gModelInks(colours, model, inks, 16);
            for (std::int32_t i = 0; i < std::clamp(count, 0, 16); ++i) modelRecords.push_back(PlateFromColour(colours, inks[i]));
        }
        if (processState != 0xFF)
            for (std::int16_t plate = 0; plate < 4; ++plate) ProcessPlate(1, plate)->printState = processState;
    }
    if (flags & (kSyncSpotPlates | kSyncModelPlates)) {
        std::vector<PlateRecord> all = modelRecords;
        all.insert(all.end(), spotRecords.begin(), spotRecords.end());
        StorePlates(plates, static_cast<std::int32_t>(spotRecords.size()), all);
    }
    if (flags & kSyncWriteBack) {
        for (std::int32_t i = 0; i < RecordCount(plates); ++i) {
            const PlateRecord p = *FurtherPlate(plates, i);
            ColourScreen screen{};
            screen.flags = static_cast<std::uint32_t>(std::min<std::uint8_t>(p.halftone, 3) + 1);
            screen.frequencySet = p.frequencySet;
            screen.angleSet = p.angleSet;
            screen.function = p.function;
            screen.frequency = p.frequency;
            screen.angle = p.angle;
            ColorHalftoneRecord stored;
            std::memcpy(&stored, &screen, sizeof stored);
            SetColorHalftoneRecord(colours, static_cast<ColorId>(p.colour), &stored);
        }
    }
}
