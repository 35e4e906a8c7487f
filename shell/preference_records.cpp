#include "shell/preference_records.h"

#include "platform/resource_manager.h"

namespace {

Handle gApplication = kNoHandle;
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

Handle GetApplicationPreferencesHandle() { return gApplication; }
Handle GetDefaultDocumentPreferencesHandle() { return gDocument; }

ApplicationPreferences* GetApplicationPreferences() {
    if (gApplication == kNoHandle || GetHandleSize(gApplication) < 512) return nullptr;
    return DerefHandleAs<ApplicationPreferences>(gApplication);
}

DocumentPreferences* GetDefaultDocumentPreferences() {
    if (gDocument == kNoHandle || GetHandleSize(gDocument) < 512) return nullptr;
    return DerefHandleAs<DocumentPreferences>(gDocument);
}

bool LoadApplicationPreferences() {
    if (gApplication != kNoHandle) ReleaseResourceHandle(gApplication);
    gApplication = LoadResourceByType(kPreferencesType, kApplicationPreferencesId);
    if (gApplication != kNoHandle && GetHandleSize(gApplication) == 512) return true;
    gApplication = kNoHandle;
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
    return true;
}

void ForgetApplicationPreferences() { gApplication = kNoHandle; }

void ForgetPreferenceRecords() {
    gApplication = kNoHandle;
    gDocument = kNoHandle;
}

DocumentPreferences* GetEditedDocumentPreferences() {
    if (OpenDocumentWindowCount <= 1 || CurrentDocument == nullptr || CurrentDocumentSlot < 0)
        return GetDefaultDocumentPreferences();
    return &CurrentDocument->settings;
}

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
