#include "editing/colour_cycling.h"

#include <cstdlib>
#include <cstring>

#include "geometry/stroke/dash_stripe.h"
#include "platform/keyed_table.h"
#include "platform/settings.h"
#include "ui/owner_drawn_menus.h"

bool CyclingOn = false;
std::uint8_t CyclingVariant = 0;

namespace {

constexpr std::int32_t kHueSteps = 359;
constexpr std::int32_t kRowStep = 30;
constexpr std::int32_t kOpposite = 180;
constexpr std::int32_t kAdvanceStep = 16;
constexpr const char* kRandomPhrase = "fold up, seashore";
constexpr const char* kHueRowPhrase = "plant six oranges";

Handle HueTable = kNoHandle;  // window -> 16-bit hue

void EnsureHueTable() {
    if (!HueTable) HueTable = CreateKeyedTable(sizeof(std::uint16_t), 0);
}

std::uint16_t HueOf(sys::WindowHandle window) {
    std::uint16_t hue = 0;
    if (LookupKeyedRecord(HueTable, window, &hue)) return hue;
    hue = static_cast<std::uint16_t>(std::rand() % kHueSteps);
    StoreKeyedRecord(HueTable, window, &hue, true, false);
    return hue;
}

bool Advance(Handle table, std::uint32_t key, void* buffer, std::intptr_t) {
    const auto window = static_cast<sys::WindowHandle>(key);
    if (!sys::IsWindow(window)) {
        RemoveKeyedRecord(table, key);
        return true;
    }
    const auto hue = static_cast<std::uint16_t>((*static_cast<std::uint16_t*>(buffer) + kAdvanceStep) % kHueSteps);
    StoreKeyedRecord(table, key, &hue, false, true);
    sys::InvalidateWindowRect(window, nullptr, false);
    return true;
}

}  // namespace

void AdvanceCycleColors() { GetCycleColor(false, 0, 0, kCycleAdvance); }

sys::ColorRef HueToColor(std::int32_t h) {
    int r = 0, g = 0, b = 0;
    if (h < 60) r = h * 255 / 60, g = 255;
    else if (h < 120) r = 255, g = (120 - h) * 255 / 60;
    else if (h < 180) r = 255, b = (h - 120) * 255 / 60;
    else if (h < 240) r = (240 - h) * 255 / 60, b = 255;
    else if (h < 300) g = (h - 240) * 255 / 60, b = 255;
    else g = 255, b = (360 - h) * 255 / 60;
    return sys::MakeColorRef(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

sys::ColorRef GetCycleColor(bool highlighted, std::int32_t row, sys::WindowHandle window, std::int16_t operation) {
    switch (operation) {
        case kCycleFreeHues:
            if (HueTable) DisposeKeyedTable(HueTable);
            HueTable = kNoHandle;
            return 0;
        case kCycleRandom: {
            const int light = highlighted ? 0 : 128;
            const int green = std::rand() % 128 + light, blue = std::rand() % 128 + light, red = std::rand() % 128 + light;
            if (HueTable && !GetKeyedRecordData(HueTable, window)) HueOf(window);
            return sys::MakeColorRef(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                     static_cast<std::uint8_t>(blue));
        }
        case kCycleHueRow: {
            EnsureHueTable();
            std::int32_t hue = (row * kRowStep + HueOf(window)) % kHueSteps;
            if (hue < 0) hue += kHueSteps;
            if (highlighted) hue = (hue + kOpposite) % kHueSteps;
            return HueToColor(hue);
        }
        case kCycleAdvance: {
            EnsureHueTable();
            std::uint16_t hue = 0;
            ForEachKeyedRecord(HueTable, Advance, 0, &hue, true);
            return 0;
        }
        default:
            return 0;
    }
}

bool HasCycleHueTable() { return HueTable != kNoHandle; }

sys::ColorRef CyclingEntryBackground(bool selected, std::int32_t row, sys::WindowHandle window) {
    if (!CyclingOn) return sys::kInvalidColor;
    return GetCycleColor(selected, row, window, CyclingVariant == 1 ? kCycleHueRow : kCycleRandom);
}

void SwitchColorCycling(Handle workingList) {
    if (SettingsReadNumber(0, SettingName(kSettingPreferences), SettingName(kSettingHumour), kDefaultHumour) == 0)
        return;
    const bool before = CyclingOn;
    CyclingOn = false;
    const std::int16_t count = workingList ? CountDashStyles(workingList) : 0;
    for (std::int16_t i = 0; i < count; ++i) {
        DashStyleRecord record{};
        if (!GetDashStyleAt(i, &record, workingList)) break;
        record.name[sizeof record.name - 1] = 0;
        if (std::strcmp(record.name, kRandomPhrase) == 0) {
            CyclingOn = true, CyclingVariant = 0;
            break;
        }
        if (std::strcmp(record.name, kHueRowPhrase) == 0) {
            CyclingOn = true, CyclingVariant = 1;
            break;
        }
    }
    if (!CyclingOn) GetCycleColor(false, 0, 0, kCycleFreeHues);
    SetEntryBackgroundHook(CyclingOn ? CyclingEntryBackground : nullptr);
    SetEntryColourAdvance(CyclingOn ? AdvanceCycleColors : nullptr);
    if (CyclingOn != before)
        for (sys::WindowHandle window : sys::GetTopLevelWindows()) sys::InvalidateWindowRect(window, nullptr, true);
}
