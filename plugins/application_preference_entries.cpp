#include "plugins/application_preference_entries.h"
#include "callbacks/host_function_address.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "editing/selection_marks.h"
#include "model/document.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "shell/item_commands.h"
#include "shell/preferences_dialogs.h"
#include "shell/startup_tables.h"
#include "system/window/window.h"
#include "ui/display_factor.h"
#include "ui/quote_style.h"
#include "ui/tool_tips.h"

namespace {

constexpr std::uint16_t kUpdateMeasurementsOnEdit = 0x0020;  // flags24
constexpr std::uint16_t kAutoSaveOn = 0x0004;                // flags216
constexpr std::uint16_t kDefaultEditOption = 0x000C;         // the default record's edit word
constexpr int kMarginColour = 6, kGridColour = 7, kRulerColour = 8;

std::uint16_t With(std::uint16_t word, std::uint16_t bits, bool on) {
    return static_cast<std::uint16_t>(on ? (word | bits) : (word & ~bits));
}

}  // namespace

std::uint32_t GetDisplayDpi(Fixed* dpi) {
    if (!dpi) return kHostErrorNullResult;
    *dpi = static_cast<Fixed>(static_cast<std::int64_t>(GetDisplayFactor()) * 72);
    return 0;
}

std::uint32_t SetDisplayDpi(Fixed dpi) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    const Fixed factor = static_cast<Fixed>((static_cast<std::int64_t>(dpi) + 36) / 72);
    app->displayFactor = factor;
    if (factor != GetDisplayFactor()) SetDisplayFactor(factor, 1);
    return 0;
}

std::uint32_t GetGuideColors(PreferenceColour* margin, PreferenceColour* ruler, PreferenceColour* grid) {
    if (!margin || !ruler || !grid) return kHostErrorNullResult;
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    *margin = app->colours[kMarginColour];
    *ruler = app->colours[kRulerColour];
    *grid = app->colours[kGridColour];
    return 0;
}

std::uint32_t SetGuideColors(const PreferenceColour* margin, const PreferenceColour* ruler,
                             const PreferenceColour* grid) {
    if (!margin || !ruler || !grid) return kHostErrorNullResult;
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    bool changed = false;
    const struct {
        int slot;
        const PreferenceColour* colour;
    } colours[] = {{kMarginColour, margin}, {kRulerColour, ruler}, {kGridColour, grid}};
    for (const auto& c : colours) {
        if (std::memcmp(&app->colours[c.slot], c.colour, sizeof(PreferenceColour)) != 0) changed = true;
        app->colours[c.slot] = *c.colour;
    }
    if (!changed || IsMonochromeScreen()) return 0;
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot) {
        if (!IsDocumentSlotInUse(slot) || IsLibrarySlot(slot)) continue;
        const GraphicsPort* port = GetDocumentPort(slot);
        if (port && port->window) sys::InvalidateWindowRect(port->window, nullptr, true);
    }
    return 0;
}

std::uint32_t SetQuotesFormat(std::uint32_t format) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    app->quotesFormat = static_cast<std::uint8_t>(format);
    SetQuoteStyle(static_cast<std::int16_t>(app->quotesFormat));
    return 0;
}

std::uint32_t SetShowToolTips(std::uint32_t on) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    const bool show = (on & 0xFF) != 0;
    if (show == ((app->flags30 & kAppFlagsShowToolTips) != 0)) return 0;
    app->flags30 = With(app->flags30, kAppFlagsShowToolTips, show);
    SetToolTipsEnabled(show);
    return 0;
}

std::uint32_t SetLiveRefresh(std::uint32_t on) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    const bool live = (on & 0xFF) != 0;
    if (live == ((app->flags30 & kAppFlagsLiveRefresh) != 0)) return 0;
    app->flags30 = With(With(app->flags30, kAppFlagsDragDelayChosen, true), kAppFlagsLiveRefresh, live);
    return 0;
}

std::uint32_t GetDragDelay(Fixed* seconds) {
    if (!seconds) return kHostErrorNullResult;
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    *seconds = static_cast<Fixed>((static_cast<std::int64_t>(app->dragDelay) << 16) / 60);
    return 0;
}

std::uint32_t SetDragDelay(Fixed seconds) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    app->dragDelay = static_cast<std::int16_t>((static_cast<std::int64_t>(seconds) * 60 + 0x8000) >> 16);
    return 0;
}

std::uint32_t SetPasteboardWidth(Fixed fraction) {
    if (!HostDocumentIsOpen()) return kHostErrorNoObject;
    if (fraction < 0 || fraction > kFixedOne) return kHostErrorOutOfRange;
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    const bool changed = fraction != app->pasteboardWidth;
    app->pasteboardWidth = fraction;
    if (changed) RebuildPasteboards();
    return 0;
}

std::uint32_t SetAutoSaveInterval(Fixed minutes) {
    ApplicationPreferences* app = GetApplicationPreferences();
    if (!app) return kHostErrorNoObject;
    const bool changed = minutes != app->autoSaveInterval;
    app->autoSaveInterval = minutes;
    if (!changed || !(app->flags216 & kAutoSaveOn)) return 0;
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot)
        if (DocumentRecord* record = IsDocumentSlotInUse(slot) ? GetDocumentRecord(slot) : nullptr) {
            record->autoSaveState[0] = 0;  // the reference time
            record->autoSaveState[2] = 0;  // the intervals counted
        }
    return 0;
}

std::uint32_t SetEditMode(std::uint32_t command) {
    if (command != kCommandEditShape && command != kCommandEditRunaround && command != kCommandEditClippingPath)
        return kHostErrorBadCommand;
    if (!HostDocumentIsOpen()) return kHostErrorNoObject;
    ItemRecord* item = CurrentItem;
    if (item) {
        SetSpreadOrigin(GetItemSpreadIndex(item));
        DrawSelectionMarks(nullptr, 0);  // removes the marks and deselects the points
    }
    DocumentSettings& settings = CurrentDocument->settings;
    settings.editFlags = NextPathEditingMode(settings.editFlags, static_cast<std::uint16_t>(command));
    if (item) DrawSelectionMarks(nullptr, 1);
    const ApplicationPreferences* app = GetApplicationPreferences();
    if (app && (app->flags24 & kUpdateMeasurementsOnEdit)) UpdateMeasurements(kMeasureCurrentItem);
    return 0;
}

std::uint32_t SetDefaultEditOption(std::uint32_t option) {
    DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (!defaults) return kHostErrorNoObject;
    const auto bits = static_cast<std::uint16_t>((option & 3) << 2);
    if ((defaults->editFlags & kDefaultEditOption) == bits) return 0;
    defaults->editFlags = static_cast<std::uint16_t>((defaults->editFlags & ~kDefaultEditOption) | bits);
    MarkResourceChanged(GetDefaultDocumentPreferencesHandle());
    return 0;
}

void RegisterApplicationPreferenceEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {1382, HostAddress<&GetDisplayDpi>()},      {1383, HostAddress<&SetDisplayDpi>()},
        {1390, HostAddress<&GetGuideColors>()},     {1391, HostAddress<&SetGuideColors>()},
        {1399, HostAddress<&SetQuotesFormat>()},    {1405, HostAddress<&SetShowToolTips>()},
        {1413, HostAddress<&SetLiveRefresh>()},     {1414, HostAddress<&GetDragDelay>()},
        {1415, HostAddress<&SetDragDelay>()},       {1411, HostAddress<&SetPasteboardWidth>()},
        {1421, HostAddress<&SetAutoSaveInterval>()}, {582, HostAddress<&SetEditMode>()},
        {1427, HostAddress<&SetDefaultEditOption>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
