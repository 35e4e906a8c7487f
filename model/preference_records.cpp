#include "model/preference_records.h"

#include "platform/measurement.h"
#include "platform/resource_manager.h"

#include <cstring>
#include <vector>

namespace {

Handle gDocument = kNoHandle;

constexpr Fixed kSeventyTwo = IntToFixed(72);
// 2.1967 ciceros per centimetre times 10000, as a 16.16 value.
constexpr Fixed kCiceroNumerator = 0x55CF667F;

Fixed ShownCiceros(Fixed factor) {
    std::int64_t scaled = static_cast<std::int64_t>(factor) * 10000;
    if (scaled <= 0 || scaled > INT32_MAX) return 0;
    return FixedDivide(kCiceroNumerator, static_cast<Fixed>(scaled));
}

}  // namespace

Handle GetDefaultDocumentPreferencesHandle() { return gDocument; }

DocumentPreferences* GetDefaultDocumentPreferences() {
    if (gDocument == kNoHandle || GetHandleSize(gDocument) < 512) return nullptr;
    return DerefHandleAs<DocumentPreferences>(gDocument);
}

bool LoadApplicationPreferences() {
    if (GetApplicationPreferencesHandle() != kNoHandle) ReleaseResourceHandle(GetApplicationPreferencesHandle());
    const Handle record = LoadResourceByType(kPreferencesType, kApplicationPreferencesId);
    SetApplicationPreferencesHandle(record);
    InstallPreferenceMeasurementReader();
    if (record != kNoHandle && GetHandleSize(record) == 512) return true;
    SetApplicationPreferencesHandle(kNoHandle);
    return false;
}

bool LoadDefaultDocumentPreferences() {
    if (gDocument != kNoHandle) {
        UnlockHandle(gDocument);
        ReleaseResourceHandle(gDocument);
    }
    gDocument = LoadResourceByType(kPreferencesType, kDocumentPreferencesId);
    if (gDocument == kNoHandle || GetHandleSize(gDocument) != 512) {
        gDocument = kNoHandle;
        return false;
    }
    LockHandle(gDocument);
    InstallPreferenceMeasurementReader();
    return true;
}

void ForgetPreferenceRecords() {
    ForgetApplicationPreferences();
    gDocument = kNoHandle;
}

DocumentPreferences* GetEditedDocumentPreferences() {
    if (OpenDocumentWindowCount <= 1 || CurrentDocument == nullptr || CurrentDocumentSlot < 0)
        return GetDefaultDocumentPreferences();
    return &CurrentDocument->settings;
}

namespace {

template <typename T>
T ReadAt(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

// A factor of 0 (a damaged record) would divide by zero: it counts as 1.0.
Fixed FactorOrOne(Fixed factor) { return factor > 0 ? factor : kFixedOne; }

constexpr std::size_t kPointsPerInchFactorOffset = 88;
constexpr std::size_t kCicerosFactorOffset = 92;
constexpr std::size_t kAgateFactorOffset = 304;

}  // namespace

MeasurementSettings ReadPreferenceMeasurementSettings() {
    MeasurementSettings settings{};
    settings.horizontalUnit = settings.verticalUnit = kUnitInches;
    settings.pointsPerInchRatio = settings.cicerosRatio = settings.agateRatio = kFixedOne;
    for (auto& unit : settings.fieldUnits) unit = kUnitInches;
    if (const DocumentPreferences* document = GetEditedDocumentPreferences()) {
        settings.horizontalUnit = document->measures[0];
        settings.verticalUnit = document->measures[1];
        settings.pointsPerInchRatio = FactorOrOne(ReadAt<Fixed>(document, kPointsPerInchFactorOffset));
        settings.cicerosRatio = FactorOrOne(ReadAt<Fixed>(document, kCicerosFactorOffset));
        settings.agateRatio = FactorOrOne(ReadAt<Fixed>(document, kAgateFactorOffset));
    }
    // Codes 115 and 116 are the document's own units.
    settings.fieldUnits[115 - kUnitFieldFirst] = settings.horizontalUnit;
    settings.fieldUnits[116 - kUnitFieldFirst] = settings.verticalUnit;
    if (const ApplicationPreferences* application = GetApplicationPreferences()) {
        for (int i = 0; i < 4; i++) settings.fieldUnits[i] = application->formatUnits[i];
        settings.fieldUnits[112 - kUnitFieldFirst] = application->formatUnits2[0];
        settings.fieldUnits[113 - kUnitFieldFirst] = application->formatUnits2[1];
        settings.fieldUnits[114 - kUnitFieldFirst] = application->formatUnit114;
        settings.fieldUnits[117 - kUnitFieldFirst] = application->formatUnit117;
    }
    return settings;
}

void InstallPreferenceMeasurementReader() { SetMeasurementSettingsReader(ReadPreferenceMeasurementSettings); }

Fixed ScreenDisplayFactor(std::int16_t screenPixelsPerInch) { return FixedRatio(screenPixelsPerInch, 72); }

Fixed PointsPerInchToFactor(Fixed pointsPerInch) {
    if (pointsPerInch <= 0) return kFixedOne;
    Fixed factor = FixedDivide(kSeventyTwo, pointsPerInch);
    // Rounding may show a little more than the field accepts.
    while (factor > 0 && FixedDivide(kSeventyTwo, factor) > IntToFixed(80)) ++factor;
    return factor;
}

Fixed FactorToPointsPerInch(Fixed factor) { return factor <= 0 ? 0 : FixedDivide(kSeventyTwo, factor); }

Fixed CicerosPerCentimetreToFactor(Fixed ciceros) {
    std::int64_t scaled = static_cast<std::int64_t>(ciceros) * 10000;
    if (scaled <= 0 || scaled > INT32_MAX) return kFixedOne;
    Fixed factor = FixedDivide(kCiceroNumerator, static_cast<Fixed>(scaled));
    while (factor > 0 && ShownCiceros(factor) > IntToFixed(3)) ++factor;
    return factor;
}

Fixed FactorToCicerosPerCentimetre(Fixed factor) { return ShownCiceros(factor); }

// ---- Upgrade of older records ----------------------------------------------------------

namespace {

constexpr int kNotCarried = -1;
constexpr int kSame = -2;

// A field copied whole: new offset, width, and the old offset per group (A, B, C).
struct FieldMove {
    int offset, width;
    int from[3];
    bool onlyExactA;  // group A carries it only from a record of the exact size
};

// Bits of a 16-bit word: the new word and bits, the old word and bits per group.
struct BitMove {
    int offset;
    std::uint16_t bits;
    int from[3];
    int shiftFrom[3];  // where the old bits are: bit n of the new word comes from bit n + shift (0: same place)
    bool onlyExactA;
};

constexpr FieldMove kApplicationFields[] = {
    {0, 16, {kSame, kSame, kSame}, false},
    {48, 4, {44, 44, 46}, false},
    {67, 1, {63, 63, 65}, false},
    {68, 4, {64, 64, 66}, false},
    {72, 6, {68, 68, 70}, false},
    {78, 6, {74, 74, 76}, false},
    {84, 6, {80, 80, 82}, false},
    {90, 6, {86, 86, 88}, false},
    {96, 6, {92, 92, 94}, false},
    {102, 6, {98, 98, 100}, false},
    {108, 6, {104, 104, 106}, false},
    {120, 6, {122, 122, 124}, false},
    {126, 6, {128, 128, 130}, false},
    {132, 2, {116, 116, 118}, false},
    {134, 2, {118, 118, 120}, false},
    {150, 2, {148, 148, kSame}, false},
    {152, 2, {150, 150, kSame}, false},
    {154, 2, {152, 152, kSame}, false},
    {156, 2, {154, 154, kSame}, false},
    {114, 6, {110, 110, 112}, true},
    {160, 2, {158, 158, kSame}, true},
    {164, 4, {160, 160, 162}, true},
    {172, 1, {168, 168, 170}, true},
    {173, 1, {169, 169, 171}, true},
    {176, 4, {172, 172, 174}, true},
    {217, 1, {kNotCarried, 213, 215}, false},
    {218, 2, {kNotCarried, 214, 216}, false},
    {220, 4, {kNotCarried, 216, 218}, false},
    {45, 1, {kNotCarried, 43, kSame}, false},
};

constexpr BitMove kApplicationBits[] = {
    {24, 0x7FBC, {kSame, kSame, kSame}, {0, 0, 0}, false},
    {26, 0xC817, {kSame, kSame, kSame}, {0, 0, 0}, false},
    {174, 0x0007, {170, 170, 172}, {0, 0, 0}, true},
    {216, 0x002F, {kNotCarried, 212, 214}, {0, 0, 0}, false},
};

constexpr FieldMove kDocumentFields[] = {
    {10, 1, {41, 41, 41}, false},
    {12, 2, {70, 70, 70}, false},
    {24, 16, {54, 54, 54}, false},
    {40, 4, {72, 72, 72}, false},
    {52, 4, {88, 88, 88}, false},
    {56, 1, {95, 95, 95}, false},
    {60, 2, {98, 98, 98}, false},
    {64, 12, {100, 100, 100}, false},
    {80, 12, {116, 116, 116}, false},
    {96, 4, {132, 132, 132}, true},
    {100, 8, {136, 136, 136}, false},
    {148, 4, {188, 188, 188}, false},
    {152, 40, {192, 192, 192}, false},
    {192, 4, {232, 232, 232}, true},
    {248, 4, {256, 256, 256}, true},
    {252, 4, {kNotCarried, 260, 260}, false},
};

constexpr BitMove kDocumentBits[] = {
    {0, 0x061D, {kSame, kSame, kSame}, {0, 0, 0}, false},
    {0, 0x0060, {kNotCarried, kSame, kSame}, {0, 0, 0}, false},
    {0, 0xC000, {kSame, kSame, kSame}, {0, 0, 0}, true},
    {2, 0x0BDE, {kSame, kSame, kSame}, {0, 0, 0}, false},
    {2, 0x3000, {kSame, kSame, kSame}, {0, 0, 0}, true},
    {4, 0xDC08, {kSame, kSame, kSame}, {0, 0, 0}, false},
    {6, 0x000E, {kSame, kSame, kSame}, {0, 0, 0}, true},
    {8, 0x2002, {kSame, kSame, kSame}, {0, 0, 0}, false},
};

int GroupIndex(RecordGroup group) { return static_cast<int>(group) - 1; }

bool Read16(const std::uint8_t* bytes, std::int32_t size, int offset, std::uint16_t* value) {
    if (offset < 0 || offset + 2 > size) return false;
    std::memcpy(value, bytes + offset, 2);
    return true;
}

void SetBit(std::uint8_t* record, int offset, int bit, bool on) {
    std::uint16_t word;
    std::memcpy(&word, record + offset, 2);
    word = static_cast<std::uint16_t>(on ? word | (1u << bit) : word & ~(1u << bit));
    std::memcpy(record + offset, &word, 2);
}

bool GetBit(const std::uint8_t* bytes, std::int32_t size, int offset, int bit, bool* on) {
    std::uint16_t word;
    if (!Read16(bytes, size, offset, &word)) return false;
    *on = (word >> bit) & 1;
    return true;
}

template <std::size_t F, std::size_t B>
void Carry(const FieldMove (&fields)[F], const BitMove (&bits)[B], const std::uint8_t* old, std::int32_t oldSize,
           RecordGroup group, bool exactSize, std::uint8_t* record) {
    const int g = GroupIndex(group);
    for (const FieldMove& f : fields) {
        if (g == 0 && f.onlyExactA && !exactSize) continue;
        const int from = f.from[g] == kSame ? f.offset : f.from[g];
        if (from == kNotCarried || from + f.width > oldSize) continue;
        std::memcpy(record + f.offset, old + from, static_cast<std::size_t>(f.width));
    }
    for (const BitMove& b : bits) {
        if (g == 0 && b.onlyExactA && !exactSize) continue;
        const int from = b.from[g] == kSame ? b.offset : b.from[g];
        std::uint16_t oldWord;
        if (from == kNotCarried || !Read16(old, oldSize, from, &oldWord)) continue;
        std::uint16_t word;
        std::memcpy(&word, record + b.offset, 2);
        word = static_cast<std::uint16_t>((word & ~b.bits) | (oldWord & b.bits));
        std::memcpy(record + b.offset, &word, 2);
    }
}

}  // namespace

RecordGroup ApplicationRecordGroup(std::uint16_t version, std::int32_t oldSize) {
    if (version >= 0x0400 || oldSize <= 0) return RecordGroup::kNone;
    if (version >= 0x0300 && version <= 0x0311) return oldSize < 237 ? RecordGroup::kA : RecordGroup::kNone;
    if (version == 0x0320) return oldSize < 237 ? RecordGroup::kB : RecordGroup::kNone;
    if (version == 0x0330) return oldSize < 239 ? RecordGroup::kC : RecordGroup::kNone;
    return oldSize <= 238 ? RecordGroup::kC : RecordGroup::kNone;
}

RecordGroup DocumentRecordGroup(std::uint16_t version, std::int32_t oldSize) {
    if (version >= 0x0400 || oldSize <= 0) return RecordGroup::kNone;
    if (version >= 0x0300 && version <= 0x0311) return oldSize < 273 ? RecordGroup::kA : RecordGroup::kNone;
    if (version == 0x0320) return oldSize < 313 ? RecordGroup::kB : RecordGroup::kNone;
    return oldSize < 313 ? RecordGroup::kC : RecordGroup::kNone;
}

void UpgradeApplicationRecord(const std::uint8_t* old, std::int32_t oldSize, std::uint16_t version,
                              std::uint8_t* record) {
    const RecordGroup group = ApplicationRecordGroup(version, oldSize);
    if (group == RecordGroup::kNone) return;
    Carry(kApplicationFields, kApplicationBits, old, oldSize, group, oldSize == 236, record);
    bool on = false;
    if (group == RecordGroup::kC) {
        for (int bit : {3, 11, 12, 13})
            if (GetBit(old, oldSize, 28, bit, &on)) SetBit(record, 28, bit, on);
        if (GetBit(old, oldSize, 30, 0, &on)) SetBit(record, 30, 0, on);
        return;
    }
    if (group == RecordGroup::kA && oldSize != 236) return;
    const int moves[4][2] = {{3, 6}, {11, 12}, {12, 13}, {13, 14}};
    for (const auto& m : moves)
        if (GetBit(old, oldSize, 28, m[1], &on)) SetBit(record, 28, m[0], on);
    if (GetBit(old, oldSize, 28, 2, &on)) SetBit(record, 30, 0, on);
}

void UpgradeDocumentRecord(const std::uint8_t* old, std::int32_t oldSize, const std::uint8_t* oldApplication,
                           std::int32_t oldApplicationSize, std::uint16_t version, std::uint8_t* record) {
    const RecordGroup group = DocumentRecordGroup(version, oldSize);
    if (group == RecordGroup::kNone) return;
    Carry(kDocumentFields, kDocumentBits, old, oldSize, group, oldSize == 272, record);
    if (oldApplication == nullptr) return;
    auto take = [&](int to, int from, int width) {
        if (from + width <= oldApplicationSize) std::memcpy(record + to, oldApplication + from, static_cast<std::size_t>(width));
    };
    take(228, 16, 4);
    take(236, 20, 4);
    const bool c = group == RecordGroup::kC;
    take(240, c ? 166 : 164, 4);
    const int sources[3][2] = {{28, c ? 8 : 10}, {c ? 172 : 170, 5}, {c ? 172 : 170, 10}};
    for (int bit = 0; bit < 3; ++bit) {
        bool on = false;
        if (GetBit(oldApplication, oldApplicationSize, sources[bit][0], sources[bit][1], &on)) SetBit(record, 244, bit, on);
    }
}

void UpgradePreferenceRecords(std::uint16_t version) {
    const std::int16_t preferences = GetCurrentResourceFile();
    std::vector<std::uint8_t> oldApplication;
    bool haveApplication = false;
    for (std::int16_t id : {kApplicationPreferencesId, kDocumentPreferencesId}) {
        SetCurrentResourceFile(preferences);
        Handle record = LoadResourceFromCurrentFile(kPreferencesType, id);
        SetCurrentResourceFile(GetProgramResourceFile());
        Handle temple = LoadResourceFromCurrentFile(kPreferencesType, id);
        SetCurrentResourceFile(preferences);
        if (record == kNoHandle || temple == kNoHandle || GetHandleSize(temple) != 512) continue;
        const std::int32_t oldSize = GetHandleSize(record);
        std::vector<std::uint8_t> old(DerefHandleAs<const std::uint8_t>(record),
                                      DerefHandleAs<const std::uint8_t>(record) + oldSize);
        // Out of memory leaves the file's record as it was.
        if (!ResizeHandle(record, 512) || GetHandleSize(record) != 512) continue;
        std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(record);
        std::memcpy(bytes, DerefHandle(temple), 512);
        if (id == kApplicationPreferencesId) {
            UpgradeApplicationRecord(old.data(), oldSize, version, bytes);
            oldApplication = old;
            haveApplication = true;
        } else {
            UpgradeDocumentRecord(old.data(), oldSize, haveApplication ? oldApplication.data() : nullptr,
                                  static_cast<std::int32_t>(oldApplication.size()), version, bytes);
        }
        SetResourceAttributes(record, static_cast<std::uint16_t>(GetResourceAttributes(temple)));
        MarkResourceChanged(record);
        WriteResourceData(record);
    }
    SetCurrentResourceFile(preferences);
}
