#include "shell/colour_usage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/line_drawing.h"
#include "model/spread.h"
#include "model/picture_fields.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "pictures/eps_header.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "shell/tool_defaults.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"
#include "typography/style_copy.h"
#include "ui/busy_cursor.h"
#include "ui/preferences_store.h"

namespace {

struct UsageHeader {
    std::uint32_t flags;
    std::uint32_t capacity;
};
constexpr std::uint32_t kSlotStep = 64;
constexpr std::int16_t kZoomTool = 3;
constexpr FourCharCode kCharStylesType = MakeFourCharCode("STYT");
constexpr FourCharCode kEpsType = MakeFourCharCode("EPSF"), kEpsPreviewType = MakeFourCharCode("EPSP");

UsageHeader* Header(Handle table) {
    return table != kNoHandle && GetHandleSize(table) >= static_cast<std::int32_t>(sizeof(UsageHeader))
               ? DerefHandleAs<UsageHeader>(table)
               : nullptr;
}
std::uint16_t* Slots(Handle table) {
    return reinterpret_cast<std::uint16_t*>(DerefHandleAs<std::uint8_t>(table) + sizeof(UsageHeader));
}

bool DocumentOpen() { return CurrentDocument != nullptr && OpenDocumentWindowCount != 1; }

template <typename Visit>
void ForEachParaStyleColor(Handle table, Visit visit) {
    if (table == kNoHandle) return;
    const std::int32_t count = GetHandleSize(table) / static_cast<std::int32_t>(sizeof(ParaStyleRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        ParaStyleRecord& r = DerefHandleAs<ParaStyleRecord>(table)[i];
        visit(&r.paragraph.ruleAbove.color);
        visit(&r.paragraph.ruleBelow.color);
        visit(&r.ownChars.color);
    }
}
template <typename Visit>
void ForEachCharStyleColor(Handle table, Visit visit) {
    if (table == kNoHandle) return;
    const std::int32_t count = GetHandleSize(table) / static_cast<std::int32_t>(sizeof(CharStyleRecord));
    for (std::int32_t i = 0; i < count; ++i) visit(&DerefHandleAs<CharStyleRecord>(table)[i].attributes.color);
}

// The colour fields of a tool's default item: for kinds other than spreads
// and groups its background, frame and gap; a picture box's picture too.
template <typename Visit>
bool ForEachToolDefaultColor(ItemRecord* item, Visit visit) {
    if (item->kind == kItemSpread || item->kind == kItemGroup) return false;
    bool changed = visit(&item->backgroundColor);
    changed |= visit(&item->frameColor);
    std::uint16_t gap = GetLineGapColor(item);
    if (visit(&gap)) {
        SetLineGapColor(item, gap, GetLineGapShade(item));
        changed = true;
    }
    if (item->kind == kItemPictureBox) {
        auto* box = static_cast<PictureBoxRecord*>(item);
        std::uint16_t color = GetPictureColor(box);
        if (visit(&color)) {
            SetPictureColor(box, color);
            changed = true;
        }
    }
    return changed;
}

std::vector<std::int16_t> ToolIds() {
    std::vector<std::int16_t> tools;
    Handle ids = ListToolDefaultIds();
    if (ids == kNoHandle) return tools;
    const std::int32_t size = GetHandleSize(ids);
    if (size >= 2) {
        const auto* words = DerefHandleAs<std::int16_t>(ids);
        const std::int32_t count = std::min<std::int32_t>(words[0], size / 2 - 1);
        for (std::int32_t i = 0; i < count; ++i)
            if (words[i + 1] != kZoomTool) tools.push_back(words[i + 1]);
    }
    FreeHandle(ids);
    return tools;
}

void MarkPictureColors(Handle table, PictureBoxRecord* box) {
    MarkColorUsage(table, GetPictureColor(box), kUsedByItem);
    if (box->pictureRecord == kNoHandle || GetHandleSize(box->pictureRecord) < 4) return;
    const std::uint32_t type = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord)->fileType;
    if (type != kEpsType && type != kEpsPreviewType) return;
    SetColorUsageFlags(table, kUsageEpsExamined);
    EpsInfoRecord record{};
    if (ParseEpsHeader(box, 2, &record) != 0) {
        SetColorUsageFlags(table, kUsageEpsUnknown);
        return;
    }
    const Handle list = GetCurrentColorList();
    for (const std::string& line : EpsListStrings(record.cmykCustomColors)) {
        std::string name;
        if (!ParseCmykCustomColor(line, nullptr, &name, true)) {
            SetColorUsageFlags(table, kUsageEpsUnknown);
            break;
        }
        const std::uint32_t found = FindColorByPlateName(name.c_str());
        if (found & 0x8000) continue;
        MarkColorUsage(table, MapProcessColorId(list, static_cast<ColorId>(found)), kUsedByEps);
    }
    FreeEpsInfoRecord(&record);
}

void MarkModuleItemColors(Handle table, ItemRecord* item) {
    if (item->itemFlags & kItemTableFlag) {
        constexpr std::int32_t kEntry = 12, kColorAt = 6;
        if (Handle lines = item->taggedData != kNoHandle ? GetTaggedData(TaggedItem(item), kTaggedItem, kTagTableLines)
                                                          : kNoHandle) {
            const std::int32_t size = GetHandleSize(lines);
            for (std::int32_t at = 0; size % kEntry == 0 && at + kEntry <= size; at += kEntry) {
                std::uint16_t color;
                std::memcpy(&color, DerefHandleAs<std::uint8_t>(lines) + at + kColorAt, 2);
                MarkColorUsage(table, color, kUsedByItem);
            }
            FreeHandle(lines);
        }
    }
    if (item->contentReference < 0 || IsCallbackSubscribed(kCallbackItemColors) <= 0) return;
    ItemColorsCallback record{{0, 0}, AllocateEmptyHandle(), item, 1, 0};
    if (record.data == kNoHandle) return;
    DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
    const std::int32_t count = GetHandleSize(record.data) / 2;
    for (std::int32_t i = 0; i < count; ++i) MarkColorUsage(table, DerefHandleAs<std::uint16_t>(record.data)[i], kUsedByItem);
    FreeHandle(record.data);
}

}  // namespace

std::uint16_t GetColorUsage(Handle table, ColorId id) {
    const UsageHeader* header = Header(table);
    if (!header || (id & 0x8000) || id >= header->capacity) return 0;
    return Slots(table)[id];
}

std::uint32_t GetColorUsageFlags(Handle table) {
    const UsageHeader* header = Header(table);
    return header ? header->flags : 0;
}

void SetColorUsageFlags(Handle table, std::uint32_t bits) {
    if (UsageHeader* header = Header(table)) header->flags |= bits;
}

void MarkColorUsage(Handle table, ColorId id, std::uint16_t bits) {
    UsageHeader* header = Header(table);
    if (!header || (id & 0x8000)) return;
    if (id >= header->capacity) {
        const std::uint32_t capacity = (static_cast<std::uint32_t>(id) / kSlotStep + 1) * kSlotStep;
        const std::uint32_t old = header->capacity;
        if (!ResizeHandle(table, static_cast<std::int32_t>(sizeof(UsageHeader) + capacity * 2))) return;
        std::memset(Slots(table) + old, 0, (capacity - old) * 2);
        DerefHandleAs<UsageHeader>(table)->capacity = capacity;
    }
    Slots(table)[id] |= bits;
}

void FreeColorUsage(Handle table) {
    if (table != kNoHandle) FreeHandle(table);
}

void MarkItemColors(Handle table, ItemRecord* item) {
    const bool line = item->shape >= kShapeLine && item->shape <= kShapePathLine;
    if (!line) {
        BlendAttachment blend{};
        if (GetItemBlend(item, &blend)) {
            MarkColorUsage(table, blend.secondColor, kUsedByItem);
            MarkColorUsage(table, item->backgroundColor, kUsedByItem);
        } else if ((item->flags & 1) == 0) {
            MarkColorUsage(table, item->backgroundColor, kUsedByItem);
        }
    }
    MarkColorUsage(table, item->frameColor, kUsedByItem);
    MarkColorUsage(table, GetLineGapColor(item), kUsedByItem);
    if (PictureBoxRecord* box = AsPictureBox(item)) MarkPictureColors(table, box);
    if (item->kind == kItemModule) MarkModuleItemColors(table, item);
}

Handle CollectColorUsage() {
    SetCursorById(-1);
    Handle table = AllocateHandle(static_cast<std::int32_t>(sizeof(UsageHeader) + kSlotStep * 2));
    if (table == kNoHandle) {
        SetCursorById(0);
        return kNoHandle;
    }
    std::memset(DerefHandleAs<std::uint8_t>(table), 0, sizeof(UsageHeader) + kSlotStep * 2);
    DerefHandleAs<UsageHeader>(table)->capacity = kSlotStep;
    auto mark = [table](std::uint16_t bits) {
        return [table, bits](std::uint16_t* field) {
            MarkColorUsage(table, *field, bits);
            return false;
        };
    };
    const bool document = DocumentOpen();
    // Style sheets: the document's, or the defaults.
    if (document) {
        ForEachParaStyleColor(CurrentDocument->paragraphStyles, mark(kUsedByStyleSheet));
        ForEachCharStyleColor(CurrentDocument->characterStyles, mark(kUsedByStyleSheet));
    } else {
        if (Handle defaults = LoadDefaultParaStyles(false, false)) {
            ForEachParaStyleColor(defaults, mark(kUsedByStyleSheet));
            ReleaseDefaultParaStyles(defaults, false, false);
        }
        if (Handle characters = LoadResourceByType(kCharStylesType, 1)) ForEachCharStyleColor(characters, mark(kUsedByStyleSheet));
    }
    // The formats of the document's text.
    if (document) {
        if (Handle pool = CurrentDocument->charFormatPool) {
            const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(CharFormatRecord));
            for (std::int32_t i = 0; i < count; ++i) {
                const CharFormatRecord& r = DerefHandleAs<CharFormatRecord>(pool)[i];
                if (r.useCount != 0) MarkColorUsage(table, r.attributes.color, kUsedByText);
            }
        }
        if (Handle pool = CurrentDocument->paraFormatPool) {
            const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord));
            for (std::int32_t i = 0; i < count; ++i) {
                const ParaFormatRecord& r = DerefHandleAs<ParaFormatRecord>(pool)[i];
                if (r.useCount == 0) continue;
                MarkColorUsage(table, r.attributes.ruleAbove.color, kUsedByText);
                MarkColorUsage(table, r.attributes.ruleBelow.color, kUsedByText);
            }
        }
    }
    // The tools' default items.
    for (std::int16_t tool : ToolIds())
        if (auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(tool, ToolDefaultsAtDocumentLevel()
                                                                               ? kToolDefaultsFromDocument
                                                                               : kToolDefaultsFromPreferences))) {
            ForEachToolDefaultColor(item, mark(kUsedByToolDefault));
            FreePointer(item);
        }
    // Every item of every spread.
    if (document) {
        const std::int32_t spreads = std::int32_t(CurrentDocument->settings.masterSpreadCount) +
                                     CurrentDocument->settings.documentSpreadCount;
        for (std::int32_t s = 0; s < spreads; ++s) {
            SpreadRecord* spread = GetSpreadListEntry(s);
            if (!spread) continue;
            const std::int16_t index = GetItemSpreadIndex(spread);
            for (ItemRecord* item = GetSpreadFirstItem(index, false); item && item != spread;
                 item = GetNextItem(item, false))
                if (item->kind != kItemGroup && item->kind != kItemSpread) MarkItemColors(table, item);
        }
    }
    // What no one else uses, the modules are asked about.
    const Handle list = GetCurrentColorList();
    if (IsCallbackSubscribed(kCallbackItemColors) > 0)
        for (ColorId id = GetFirstColorId(list, 0); (id & 0x8000) == 0; id = GetNextColorId(list, 0, id)) {
            if (GetColorUsage(table, id) != 0) continue;
            ItemColorsCallback record{{0, 0}, static_cast<Handle>(id), nullptr, 0, 0};
            DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
            if (record.answer) MarkColorUsage(table, id, kUsedByModule);
        }
    SetCursorById(0);
    return table;
}

void ReplaceToolDefaultColor(ColorId oldId, ColorId newId) {
    for (std::int16_t tool : ToolIds()) {
        auto* item = static_cast<ItemRecord*>(ObtainToolDefaultItem(
            tool, ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument : kToolDefaultsFromPreferences));
        if (!item) continue;
        const bool changed = ForEachToolDefaultColor(item, [oldId, newId](std::uint16_t* field) {
            if (*field != oldId) return false;
            *field = newId;
            return true;
        });
        if (changed) SaveToolDefaults(item, tool, true);
        else FreePointer(item);
    }
}

std::int32_t ReplaceColorIds(Handle oldIds, Handle newIds, ColorId maxId) {
    if (oldIds == kNoHandle) return 0;
    const std::int32_t pairs = GetHandleSize(oldIds) / 2;
    if (pairs <= 0 || (newIds != kNoHandle && GetHandleSize(newIds) / 2 < pairs)) return 0;
    const std::int32_t entries = static_cast<std::int32_t>(maxId) + 1;
    StyleCopyMaps maps;
    maps.color = AllocateHandle(entries * 2);
    if (maps.color == kNoHandle) return 0;
    auto* map = DerefHandleAs<std::uint16_t>(maps.color);
    for (std::int32_t i = 0; i < entries; ++i) map[i] = kColorLeaveUnchanged;
    for (std::int32_t i = pairs - 1; i >= 0; --i) {
        const std::uint16_t from = DerefHandleAs<std::uint16_t>(oldIds)[i];
        const std::uint16_t to = newIds != kNoHandle ? DerefHandleAs<std::uint16_t>(newIds)[i] : kColorBlack;
        // An id beyond the list (a damaged file's) has no slot in the map.
        if (from < entries) DerefHandleAs<std::uint16_t>(maps.color)[from] = to;
    }
    ItemColorsCallback record{{0, 0}, maps.color, nullptr, 2, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
    for (std::int32_t i = 0; i < pairs; ++i) {
        const std::uint16_t from = DerefHandleAs<std::uint16_t>(oldIds)[i];
        ReplaceToolDefaultColor(from, newIds != kNoHandle ? DerefHandleAs<std::uint16_t>(newIds)[i] : kColorBlack);
    }
    auto remap = [&maps, entries](std::uint16_t* field) {
        if (*field >= entries) return;  // special ids and ids of damaged files stay
        const std::uint16_t to = DerefHandleAs<std::uint16_t>(maps.color)[*field];
        if (to != kColorLeaveUnchanged) *field = to;
    };
    bool changed = false;
    auto remapCounting = [&remap, &changed](std::uint16_t* field) {
        const std::uint16_t before = *field;
        remap(field);
        changed |= *field != before;
    };
    const std::int32_t result = 1;
    if (DocumentOpen()) {
        ForEachParaStyleColor(CurrentDocument->paragraphStyles, remap);
        ForEachCharStyleColor(CurrentDocument->characterStyles, remap);
        const std::int32_t spreads = std::int32_t(CurrentDocument->settings.masterSpreadCount) +
                                     CurrentDocument->settings.documentSpreadCount;
        for (std::int32_t s = 0; s < spreads; ++s)
            if (SpreadRecord* spread = GetSpreadListEntry(s))
                MergeStyleTablesForCopy(spread, CurrentDocumentSlot, CurrentDocumentSlot, -1, kWalkReplace, true, maps);
        MarkDocumentModified();
    } else {
        if (Handle defaults = LoadDefaultParaStyles(false, false)) {
            changed = false;
            ForEachParaStyleColor(defaults, remapCounting);
            ReleaseDefaultParaStyles(defaults, changed, false);
        }
        if (Handle characters = LoadResourceByType(kCharStylesType, 1)) {
            changed = false;
            ForEachCharStyleColor(characters, remapCounting);
            if (changed) {
                MarkResourceChanged(characters);
                SavePreferencesFile(characters);
            }
            ReleaseResourceHandle(characters);
        }
    }
    DisposeHandleAndClear(&maps.color);
    return result;
}
