#include "editing/dash_styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editing/measurements.h"
#include "model/document.h"
#include "model/item.h"
#include "model/measurements_requests.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "typography/default_para_styles.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"

namespace {

DashStyleServiceHooks Hooks;

// The labels and words of the description, in the interface list.
constexpr std::int16_t kDescriptionList = 504;
constexpr std::int16_t kWordName = 80, kWordDash = 85, kWordStripe = 86, kWordSegmentCount = 87,
                       kWordMiterStyle = 88, kWordFirstMiter = 89, kWordEndcapStyle = 92, kWordFirstEndcap = 93,
                       kWordPatternLength = 96, kWordSegments = 97, kWordStretch = 98;
constexpr const char* kItemSeparator = ";   ";
constexpr int kSegmentsDescribed = 5;

std::string Word(std::int16_t index) { return GetIndexedString(kDescriptionList, index); }

bool RulesUse(const ParaAttributeSet& a, std::uint16_t id) { return a.ruleAbove.style == id || a.ruleBelow.style == id; }

bool ItemsUse(std::uint16_t id) {
    bool used = false;
    ForEachDocumentItem([&](ItemRecord* item) { used = used || (item->frameKind == 0 && item->frameStyle == id); });
    return used;
}

bool StyleSheetsUse(Handle table, std::uint16_t id) {
    const std::int32_t n = table ? GetHandleSize(table) / static_cast<std::int32_t>(sizeof(ParaStyleRecord)) : 0;
    for (std::int32_t i = 0; i < n; i++)
        if (RulesUse(DerefHandleAs<ParaStyleRecord>(table)[i].paragraph, id)) return true;
    return false;
}

bool ParagraphFormatsUse(std::uint16_t id) {
    const Handle pool = CurrentDocument->paraFormatPool;
    const std::int32_t n = pool ? GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord)) : 0;
    for (std::int32_t i = 0; i < n; i++) {
        const ParaFormatRecord& format = DerefHandleAs<ParaFormatRecord>(pool)[i];
        if (format.useCount != 0 && RulesUse(format.attributes, id)) return true;
    }
    return false;
}

// Up to three decimals, trailing zeros dropped.
std::string PlainNumber(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Percentage(Fixed share) { return PlainNumber(FixedToDouble(share) * 100.0, 1) + "%"; }

}  // namespace

void SetDashStyleServiceHooks(const DashStyleServiceHooks& hooks) { Hooks = hooks; }

void ForEachDocumentItem(const std::function<void(ItemRecord*)>& visit) {
    if (!CurrentDocument) return;
    // Master spreads and document spreads alike, whichever the window shows.
    const std::int32_t spreads = CountSpreadListEntries();
    for (std::int32_t i = 0; i < spreads; i++) {
        SpreadRecord* spread = GetSpreadListEntry(i);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (ItemAt(item->spread) != spread) break;
            visit(item);
        }
    }
}

bool IsDashStyleInUse(std::uint16_t id) {
    if (CurrentDocument && ItemsUse(id)) return true;
    if (CurrentDocument) {
        if (StyleSheetsUse(CurrentDocument->paragraphStyles, id)) return true;
    } else if (Handle defaults = LoadDefaultParaStyles(false, false); defaults != kNoHandle) {
        const bool used = StyleSheetsUse(defaults, id);
        ReleaseDefaultParaStyles(defaults, false, false);
        if (used) return true;
    }
    if (CurrentDocument && ParagraphFormatsUse(id)) return true;
    return Hooks.toolDefaultUsesDashStyle && Hooks.toolDefaultUsesDashStyle(id);
}

void NotifyDashStylesChanged(Handle list) {
    if (CurrentDocument) {
        if (Hooks.rebuildLineStyleMenu) Hooks.rebuildLineStyleMenu(false);
    } else {
        // The default list is written back to the preferences file; a list
        // still found in the program's own file gets its copy there.
        const std::int16_t preferences = GetPreferencesFileReference();
        if (list != kNoHandle && preferences != 0) {
            if (GetResourceHomeFile(list) == preferences) {
                SavePreferencesFile(list);
            } else if (GetResourceHomeFile(list) >= 0) {
                Handle copy = kNoHandle;
                CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list));
                const std::int16_t previous = GetCurrentResourceFile();
                SetCurrentResourceFile(preferences);
                if (copy) AddResource(copy, MakeFourCharCode("LNDF"), 1, "");
                SetCurrentResourceFile(previous);
                if (copy && GetResourceError() == kResourceOk) SavePreferencesFile(copy);
            }
        }
        if (Hooks.rebuildLineStyleMenu) Hooks.rebuildLineStyleMenu(true);
    }
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureForcedCurrentItem);
    QueueUpdateBroadcast(1);
}

bool DescribeDashStripe(const DashStyleRecord& record, bool withName, std::string* text) {
    if (!text) return false;
    std::vector<std::string> items;
    auto add = [&](std::int16_t label, const std::string& value) {
        items.push_back(value.empty() ? Word(label) : Word(label) + " " + value);
    };
    const bool stripe = record.kind == kStripeKind;
    if (withName) {
        char name[sizeof record.name];
        std::memcpy(name, record.name, sizeof name);
        name[sizeof name - 1] = 0;
        add(kWordName, name);
    }
    items.push_back(Word(stripe ? kWordStripe : kWordDash));
    add(kWordSegmentCount, std::to_string(record.count));
    add(kWordMiterStyle, Word(static_cast<std::int16_t>(kWordFirstMiter + (record.miterStyle <= 2 ? record.miterStyle : 0))));
    if (!stripe) {
        add(kWordEndcapStyle,
            Word(static_cast<std::int16_t>(kWordFirstEndcap + (record.endcapStyle <= 2 ? record.endcapStyle : 0))));
        add(kWordPatternLength, record.proportional ? PlainNumber(FixedToDouble(record.patternLength), 3)
                                                    : FormatMeasurement(kCodeHorizontal, record.patternLength));
    }
    const int count = std::clamp<int>(record.count, 0, kDashStyleMaxSegments);
    if (count != 0) {
        std::string values;
        for (int i = 0; i < count && i < kSegmentsDescribed; i++) {
            if (i) values += ", ";
            values += stripe || record.proportional ? Percentage(record.segments[i])
                                                    : FormatMeasurement(kCodeHorizontal, record.segments[i]);
        }
        if (count > kSegmentsDescribed) values += "...";
        items.push_back(Word(kWordSegments) + values);
    }
    if (!stripe && record.stretchToCorners) items.push_back(Word(kWordStretch));
    text->clear();
    for (std::size_t i = 0; i < items.size(); i++) {
        if (i) *text += kItemSeparator;
        *text += items[i];
    }
    return true;
}

bool DescribeDashStripe(const DashStyleRecord& record, bool withName, Handle text) {
    std::string described;
    if (text == kNoHandle || !DescribeDashStripe(record, withName, &described)) return false;
    const auto size = static_cast<std::int32_t>(described.size());
    if (!ResizeHandle(text, size)) return false;
    if (size > 0) std::memcpy(DerefHandle(text), described.data(), described.size());
    return true;
}

void ReplaceDashStyleInToolDefaults(std::uint16_t from, std::uint16_t to) {
    if (Hooks.replaceInLineToolDefaults) Hooks.replaceInLineToolDefaults(from, to);
}

void InvalidateDocumentViewForStyles() {
    if (Hooks.invalidateDocumentView) Hooks.invalidateDocumentView();
}

void InstallDashStyleServices() { SetDashStyleNotifier(NotifyDashStylesChanged); }
