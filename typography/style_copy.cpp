#include "typography/style_copy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "colour/trap_record_copy.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/line_drawing.h"
#include "model/picture_fields.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "shell/document_menus.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "typography/dash_style_copy.h"
#include "typography/default_para_styles.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"
#include "ui/palette.h"

namespace {

constexpr std::uint16_t kColorNotMapped = 1;
constexpr std::uint16_t kUpdateStyleMenus = 2;

// The maps of each document pair whose move is under way.
struct PairMaps {
    std::int16_t source;
    std::int16_t destination;
    StyleCopyMaps maps;
};
std::vector<PairMaps>& Moves() {
    static std::vector<PairMaps> moves;
    return moves;
}

PairMaps* FindMove(std::int16_t source, std::int16_t destination) {
    for (PairMaps& move : Moves())
        if (move.source == source && move.destination == destination) return &move;
    return nullptr;
}

std::int32_t Entries(Handle map) { return GetHandleSize(map) / 2; }
std::uint16_t Entry(Handle map, std::int32_t index) {
    return index >= 0 && index < Entries(map) ? DerefHandleAs<std::uint16_t>(map)[index] : 0;
}
void SetEntry(Handle map, std::int32_t index, std::uint16_t value) {
    if (index >= 0 && index < Entries(map)) DerefHandleAs<std::uint16_t>(map)[index] = value;
}

Handle NewMap(std::int32_t entries, std::uint16_t value) {
    Handle map = AllocateHandle(entries * 2);
    if (map == kNoHandle) return map;
    for (std::int32_t i = 0; i < entries; i++) DerefHandleAs<std::uint16_t>(map)[i] = value;
    return map;
}

void FreeMaps(StyleCopyMaps* maps) {
    for (Handle* map : {&maps->color, &maps->hj, &maps->paraStyle, &maps->charStyle, &maps->dash})
        DisposeHandleAndClear(map);
}

std::int32_t Count(Handle table, std::int32_t size) { return GetHandleSize(table) / size; }

Handle ColorListOf(std::int16_t slot) {
    const DocumentRecord* document = GetDocumentRecord(slot);
    return document ? document->colorList : kNoHandle;
}
bool HasColorList(std::int16_t slot) { return ColorListOf(slot) != kNoHandle; }

// The walk over every colour a list holds (deleted ones left out).
constexpr std::uint32_t kEveryColor = kWalkHidden | kWalkProcessInks;
constexpr std::int32_t kColorMarkAttribute = 5;

// Copies the colour into the destination list (an equal colour is reused):
// the destination id, with bit 0x8000 set on failure.
std::uint16_t CopyColorBetween(std::int16_t source, std::int16_t destination, std::uint16_t id) {
    ColorId target = kNoColorId;
    const std::int32_t result = CopyColorToList(ColorListOf(source), id, ColorListOf(destination), 0, kNoHandle, &target);
    const bool copied = result == kCopyExists || result == kCopyCreated || result == kCopyReplaced ||
                        result == kCopyReplacedInk;
    return copied && !(target & kColorIdEndBit) ? target : static_cast<std::uint16_t>(0x8000);
}

// The temporary mark of every colour the destination held before a move.
void MarkAllColors(std::int16_t slot) {
    const Handle list = ColorListOf(slot);
    for (ColorId id = GetFirstColorId(list, kEveryColor); !(id & kColorIdEndBit); id = GetNextColorId(list, kEveryColor, id))
        SetColorAttribute(list, id, kColorMarkAttribute, 1);
}

// The ids of the colours without the mark; the marks are cleared.
std::vector<std::uint16_t> TakeUnmarkedColors(std::int16_t slot) {
    const Handle list = ColorListOf(slot);
    std::vector<std::uint16_t> unmarked;
    for (ColorId id = GetFirstColorId(list, kEveryColor); !(id & kColorIdEndBit);
         id = GetNextColorId(list, kEveryColor, id)) {
        if (GetColorAttribute(list, id, kColorMarkAttribute)) SetColorAttribute(list, id, kColorMarkAttribute, 0);
        else unmarked.push_back(id);
    }
    return unmarked;
}

// Reset of the clipboard document before something is moved into it.
void ResetClipboardTables(DocumentRecord* clipboard) {
    if (Handle colors = NewDocumentColorList(); colors != kNoHandle) {
        if (clipboard->colorList != kNoHandle) DisposeColorList(clipboard->colorList);
        clipboard->colorList = colors;
    }
    if (Handle styles = LoadDefaultParaStyles(true, true); styles != kNoHandle) {
        DetachResourceHandle(styles);
        DisposeParaStyleList(clipboard->paragraphStyles);
        clipboard->paragraphStyles = styles;
    }
    for (auto [table, type] : {std::pair{&clipboard->characterStyles, MakeFourCharCode("STYT")},
                               std::pair{&clipboard->hjList, MakeFourCharCode("HJHL")}}) {
        Handle defaults = LoadResourceByType(type, 1);
        if (defaults == kNoHandle) continue;
        DetachResourceHandle(defaults);
        DisposeHandleAndClear(table);
        *table = defaults;
    }
}

bool BuildMaps(std::int16_t source, std::int16_t destination, StyleCopyMaps* maps) {
    DocumentRecord* from = GetDocumentRecord(source);
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!from || !to) return false;
    const ColorId highest = HasColorList(source) ? GetHighestColorId(ColorListOf(source)) : kNoColorId;
    const std::int32_t colors = highest & kColorIdEndBit ? 9 : highest + 1;
    StyleCopyMaps made;
    made.color = NewMap(colors, kColorNotMapped);
    made.hj = NewMap(Count(from->hjList, kHJBytes) + 1, 0);
    made.paraStyle = NewMap(Count(from->paragraphStyles, kParaStyleBytes) + 1, 0);
    made.charStyle = NewMap(Count(from->characterStyles, kCharStyleBytes) + 1, 0);
    made.dash = NewMap(Count(from->dashStyles, static_cast<std::int32_t>(sizeof(DashStyleRecord))) + 1, 0);
    if (!made.color || !made.hj || !made.paraStyle || !made.charStyle || !made.dash) {
        FreeMaps(&made);
        return false;
    }
    *maps = made;
    return true;
}

std::uint16_t ColorAfter(std::int16_t source, std::int16_t destination, Handle map, std::uint16_t id) {
    if (id == 1) return 1;
    // Every colour field of every copied item comes here: the map is looked up once.
    auto* entries = id < Entries(map) ? DerefHandleAs<std::uint16_t>(map) : nullptr;
    if (!entries) {
        const std::uint16_t direct = MapColorForCopy(source, destination, id);
        return direct == kMapFailed ? 1 : direct;
    }
    std::uint16_t entry = entries[id];
    if (entry == kColorNotMapped) SetEntry(map, id, entry = MapColorForCopy(source, destination, id));
    return entry == kMapFailed ? 1 : entry;
}

// A replacement map (the replace walk, which applies nothing) holds the
// new ids themselves: Black (1) is a replacement there, not a colour still
// to be mapped.
std::uint16_t ReplacedColor(Handle map, std::uint16_t id) {
    const std::uint16_t entry = id < Entries(map) ? Entry(map, id) : kColorLeaveUnchanged;
    return entry == kColorLeaveUnchanged ? id : entry;
}

void CollectColor(std::int16_t source, std::int16_t destination, Handle map, std::uint16_t id) {
    if (id != 1 && id < Entries(map) && Entry(map, id) == kColorNotMapped)
        SetEntry(map, id, MapColorForCopy(source, destination, id));
}

std::uint16_t MapDash(std::int16_t source, std::int16_t destination, Handle map, std::uint16_t id) {
    if (id == 0) return 0;
    DocumentRecord* from = GetDocumentRecord(source);
    const std::int32_t count = Count(from->dashStyles, static_cast<std::int32_t>(sizeof(DashStyleRecord)));
    std::int32_t position = -1;
    for (std::int32_t i = 0; i < count && position < 0; i++)
        if (DerefHandleAs<DashStyleRecord>(from->dashStyles)[i].id == id) position = i;
    if (position < 0) return 0;
    std::uint16_t entry = Entry(map, position);
    if (entry == 0) SetEntry(map, position, entry = MapDashStyleFromDocument(source, destination, id));
    return entry == kMapFailed ? 0 : entry;
}

// The destination's number of a style sheet, copying it when not mapped yet.
std::uint16_t StyleAfter(std::int16_t source, std::int16_t destination, std::uint16_t number, bool paragraph,
                         const StyleCopyMaps& maps) {
    if (number == 0 || number >= kConvertedStyleSheet) return number;
    Handle map = paragraph ? maps.paraStyle : maps.charStyle;
    if (number >= Entries(map)) return 0;
    if (Entry(map, number) == 0) {
        if (paragraph) CopyParaStyleToDocument(source, destination, number, maps);
        else CopyCharStyleToDocument(source, destination, number, maps.color, maps.charStyle);
    }
    const std::uint16_t entry = Entry(map, number);
    return entry == kMapFailed ? 0 : entry;
}

std::uint16_t HJAfter(std::int16_t source, std::int16_t destination, std::int16_t index, Handle map) {
    if (index <= 0) return 0;
    if (index >= Entries(map)) return 0;
    if (Entry(map, index) == 0) SetEntry(map, index, CopyHJRecordToDocument(source, destination, index));
    const std::uint16_t entry = Entry(map, index);
    return entry == kMapFailed ? 0 : entry;
}

// Whether one of the table's first count records holds the copy's keyboard equivalent.
bool KeyTaken(Handle table, std::int32_t size, std::int32_t count, const StyleSheetHeader& copy) {
    if (copy.keyCode == 0 && copy.keyModifiers == 0) return false;
    for (std::int32_t i = 0; i < count; i++) {
        const auto* other = reinterpret_cast<const StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(table) + i * size);
        if (other->keyCode == copy.keyCode && other->keyModifiers == copy.keyModifiers) return true;
    }
    return false;
}

// Looks the copy's name up in the destination; else appends it. The map
// entry of the number: the found or appended record's number, or 2000.
// -1 when the name was found (nothing more to do).
std::int32_t FindOrAppendStyle(Handle* table, std::int32_t size, std::uint8_t* copy, Handle map,
                               std::uint16_t number) {
    std::int16_t index = 0;
    if (LookupStyleSheetOfKind(*table, size == kParaStyleBytes, reinterpret_cast<char*>(copy), &index, kLookupByName)) {
        SetEntry(map, number, static_cast<std::uint16_t>(index + 1));
        return -1;
    }
    const std::int32_t count = Count(*table, size);
    if (count >= kMostTableEntries || !SetTableSize(table, (count + 1) * size)) {
        SetEntry(map, number, kMapFailed);
        return -1;
    }
    auto* header = reinterpret_cast<StyleSheetHeader*>(copy);
    header->workingNumber = 0;
    // The slot just grown holds whatever bytes the handle had there: only the records before it count.
    if (KeyTaken(*table, size, count, *header)) {
        header->keyCode = 0;
        header->keyModifiers = 0;
        header->keyScanCode = 0;
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(*table) + count * size, copy, static_cast<std::size_t>(size));
    SetEntry(map, number, static_cast<std::uint16_t>(count + 1));
    return count;
}

// Based on and next style of an appended record, mapped in the same table.
void MapStyleLinks(std::int16_t source, std::int16_t destination, bool paragraph, std::int32_t at,
                   const StyleCopyMaps& maps) {
    DocumentRecord* to = GetDocumentRecord(destination);
    const std::int32_t size = paragraph ? kParaStyleBytes : kCharStyleBytes;
    auto header = [&]() {
        return reinterpret_cast<StyleSheetHeader*>(
            DerefHandleAs<std::uint8_t>(paragraph ? to->paragraphStyles : to->characterStyles) + at * size);
    };
    const std::int16_t basedOn = header()->basedOn, next = header()->nextStyle;
    if (basedOn > 0) {
        const std::uint16_t mapped = StyleAfter(source, destination, static_cast<std::uint16_t>(basedOn), paragraph, maps);
        header()->basedOn = static_cast<std::int16_t>(mapped);
    }
    if (next > 0) {
        Handle map = paragraph ? maps.paraStyle : maps.charStyle;
        StyleAfter(source, destination, static_cast<std::uint16_t>(next), paragraph, maps);
        const std::uint16_t entry = Entry(map, next);
        header()->nextStyle = static_cast<std::int16_t>(entry == kMapFailed || entry == 0 ? at + 1 : entry);
    }
}

// Whether a query found the colour, for one colour field of the walk.
struct Walk {
    std::int16_t source, destination, destinationIndex, mode;
    std::int16_t itemMode;  // -3 collects the text only
    bool mapFlag;
    const StyleCopyMaps& maps;
    bool found = false;
    // The item's last colour mapped through the table: an item's colour
    // fields mostly name the same colour, which maps to the same entry.
    bool lastMapped = false;
    std::uint16_t lastId = 0, lastColor = 0;

    bool apply() const { return destinationIndex >= 0; }
    // One colour field: query, collect or replace.
    void Color(std::uint16_t* field) {
        if (mode >= 0) {
            if (*field == static_cast<std::uint16_t>(mode)) found = true;
            return;
        }
        if (apply()) {
            const std::uint16_t id = *field;
            if (lastMapped && id == lastId) {
                *field = lastColor;
                return;
            }
            *field = ColorAfter(source, destination, maps.color, id);
            // Only a colour the table holds maps the same way twice.
            lastMapped = id != 1 && id < Entries(maps.color);
            lastId = id;
            lastColor = *field;
            return;
        }
        // Applying maps the colour itself, as collecting would.
        if (itemMode == kWalkCollect && !apply()) CollectColor(source, destination, maps.color, *field);
        if (apply()) {
            *field = ColorAfter(source, destination, maps.color, *field);
        } else if (mode == kWalkReplace && *field < Entries(maps.color) &&
                   Entry(maps.color, *field) != kColorLeaveUnchanged) {
            *field = ReplacedColor(maps.color, *field);
        }
    }
};

void WalkText(Walk& walk, TextBoxRecord* box) {
    const Handle story = GetBoxStory(box);
    StoryRecord* s = DerefStory(story);
    if (!s || box->previousBox != kNoItem) return;
    const std::int16_t from = walk.source;
    const std::int16_t to = walk.apply() ? walk.destination : walk.source;
    const bool query = walk.mode >= 0, collect = walk.mode <= kWalkCollect, replace = walk.mode == kWalkReplace;
    const StyleCopyMaps& maps = walk.maps;
    bool reformatted = false;
    for (std::int32_t i = 0; i < DerefStory(story)->charRunCount; i++) {
        const std::int32_t old = GetCharRuns(story)[i].format;
        CharFormatRecord format;
        if (!GetCharFormatRecord(from, old, &format)) continue;
        const std::uint16_t color = format.attributes.color;
        if (walk.mapFlag) {
            if (query && color == static_cast<std::uint16_t>(walk.mode)) return void(walk.found = true);
            if (collect) {
                CollectColor(from, walk.destination, maps.color, color);
                StyleAfter(from, walk.destination, format.styleSheet, false, maps);
            }
        }
        if (!(walk.apply() || (replace && Entry(maps.color, color) != kColorLeaveUnchanged))) continue;
        reformatted = true;
        if (walk.mapFlag)
            format.attributes.color = walk.apply() ? ColorAfter(from, walk.destination, maps.color, color)
                                                   : ReplacedColor(maps.color, color);
        if (walk.apply()) {
            format.styleSheet = StyleAfter(from, walk.destination, format.styleSheet, false, maps);
            if (format.attributes.font < 0) MapFontIdToDocument(from, walk.destination, &format.attributes.font);
        }
        if (from == to) ReleaseCharFormatIn(from, old, false);
        format.useCount = 0;
        const std::int32_t pooled = FindOrAddCharFormatIn(to, format, nullptr);
        if (pooled < 0) {
            if (from == to) RetainCharFormatIn(from, old);
            continue;
        }
        DerefHandleAs<TextRunEntry>(DerefStory(story)->charRuns)[i].format = pooled;
    }
    s = DerefStory(story);
    if (query && s->insertionChar.color == static_cast<std::uint16_t>(walk.mode)) return void(walk.found = true);
    if (replace && !walk.apply()) {
        // The caret types in the colour of the text at the selection again.
        const std::int32_t at = s->selectionStart == s->selectionEnd ? std::max(0, s->selectionStart - 1) : s->selectionStart;
        CharFormatRecord format;
        if (GetCharFormatRecord(from, FindCharRunAt(story, at, nullptr, nullptr, false), &format))
            DerefStory(story)->insertionChar.color = format.attributes.color;
        s = DerefStory(story);
    }
    if (collect) CollectColor(from, walk.destination, maps.color, s->insertionChar.color);
    if (walk.apply()) {
        std::uint16_t color = s->insertionChar.color;
        color = ColorAfter(from, walk.destination, maps.color, color);
        DerefStory(story)->insertionChar.color = color;
        if (DerefStory(story)->length == 0 && DerefStory(story)->insertionChar.font < 0)
            MapFontIdToDocument(from, walk.destination, &DerefStory(story)->insertionChar.font);
    }
    for (std::int32_t i = 0; i < DerefStory(story)->paraRunCount; i++) {
        const std::int32_t old = GetParaRuns(story)[i].format;
        ParaFormatRecord format;
        if (!GetParaFormatRecord(from, old, &format)) continue;
        ParaAttributeSet& p = format.attributes;
        if (walk.mapFlag || query) {
            if (query && (p.ruleAbove.color == static_cast<std::uint16_t>(walk.mode) ||
                          p.ruleBelow.color == static_cast<std::uint16_t>(walk.mode)))
                return void(walk.found = true);
            if (collect) {
                CollectColor(from, walk.destination, maps.color, p.ruleAbove.color);
                CollectColor(from, walk.destination, maps.color, p.ruleBelow.color);
                HJAfter(from, walk.destination, p.hjIndex, maps.hj);
                MapDash(from, walk.destination, maps.dash, p.ruleAbove.style);
                MapDash(from, walk.destination, maps.dash, p.ruleBelow.style);
                StyleAfter(from, walk.destination, format.styleSheet, true, maps);
            }
        }
        const bool replaceHere = replace && (Entry(maps.color, p.ruleAbove.color) != kColorLeaveUnchanged ||
                                             Entry(maps.color, p.ruleBelow.color) != kColorLeaveUnchanged);
        if (!(walk.apply() || replaceHere)) continue;
        reformatted = true;
        // Replacing one rule colour leaves the other as it is.
        for (std::uint16_t* rule : {&p.ruleAbove.color, &p.ruleBelow.color})
            if (walk.apply()) *rule = ColorAfter(from, walk.destination, maps.color, *rule);
            else *rule = ReplacedColor(maps.color, *rule);
        if (walk.apply()) {
            p.hjIndex = static_cast<std::int16_t>(HJAfter(from, walk.destination, p.hjIndex, maps.hj));
            p.ruleAbove.style = MapDash(from, walk.destination, maps.dash, p.ruleAbove.style);
            p.ruleBelow.style = MapDash(from, walk.destination, maps.dash, p.ruleBelow.style);
            format.styleSheet = StyleAfter(from, walk.destination, format.styleSheet, true, maps);
        }
        std::int16_t held = -1;
        if (from == to) {
            ReleaseParaFormatIn(from, old, false);
        } else if (const TabListEntry* tabs = GetTabListEntry(from, p.tabList)) {
            held = AddSharedTabListIn(to, DerefHandleAs<TabStop>(tabs->stops), tabs->stopCount);
            p.tabList = held;
            if (held < 0) continue;
        } else {
            p.tabList = -1;
        }
        format.useCount = 0;
        const std::int32_t pooled = FindOrAddParaFormatIn(to, format, nullptr);
        if (held >= 0) ReleaseSharedTabListIn(to, held);
        if (pooled < 0) {
            if (from == to) RetainParaFormatIn(from, old);
            continue;
        }
        DerefHandleAs<TextRunEntry>(DerefStory(story)->paraRuns)[i].format = pooled;
    }
    if (reformatted) DerefStory(story)->flagByte |= kStoryFormatChanged;
    if (walk.apply() && from != to) {
        // The runs now name the destination's pools.
        DetachStoryFromFile(story);
        SetStoryDocument(story, to);
        DerefStory(story)->insertionPara.tabList = -1;
        UpdateInsertionCharFormat(story);
        UpdateInsertionParaFormat(story);
    }
}

// Step by step as ForEachItemColor lists them.
template <typename Visit>
void ForEachFieldColor(ItemRecord* item, bool box, Visit visit) {
    visit(&item->frameColor);
    std::uint16_t gap = GetLineGapColor(item);
    const std::uint16_t gapBefore = gap;
    visit(&gap);
    if (gap != gapBefore) SetLineGapColor(item, gap, GetLineGapShade(item));
    if (!box) return;
    visit(&item->backgroundColor);
    BlendAttachment blend{};
    // A blend without a second colour (None) has nothing to map; an item
    // without tagged data has no blend.
    if (item->taggedData != kNoHandle && GetBlendAttachment(item, &blend) && !(blend.secondColor & 0x8000)) {
        const std::uint16_t before = blend.secondColor;
        visit(&blend.secondColor);
        if (blend.secondColor != before) {
            Handle data = kNoHandle;
            if (CopyBytesToNewHandle(&blend, &data, sizeof blend) == 0 &&
                SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data) != kTaggedDone)
                FreeHandle(data);
        }
    }
    if (item->kind != kItemPictureBox) return;
    auto* picture = static_cast<PictureBoxRecord*>(item);
    std::uint16_t color = GetPictureColor(picture);
    const std::uint16_t colorBefore = color;
    visit(&color);
    if (color != colorBefore) SetPictureColor(picture, color);
}

// The grid line colours a table carries in its "ZZZY" data (12-byte
// entries, the colour id at offset 6); the data is stored back when one changed.
template <typename Visit>
void ForEachGridLineColor(ItemRecord* item, Visit visit) {
    constexpr std::int32_t kEntry = 12, kColorAt = 6;
    if (item->taggedData == kNoHandle) return;
    Handle lines = GetTaggedData(TaggedItem(item), kTaggedItem, kTagTableLines);  // a copy
    if (lines == kNoHandle) return;
    const std::int32_t size = GetHandleSize(lines);
    bool changed = false;
    for (std::int32_t at = 0; size % kEntry == 0 && at < size; at += kEntry) {
        std::uint16_t color;
        std::memcpy(&color, DerefHandleAs<std::uint8_t>(lines) + at + kColorAt, 2);
        const std::uint16_t before = color;
        visit(&color);
        if (color == before) continue;
        std::memcpy(DerefHandleAs<std::uint8_t>(lines) + at + kColorAt, &color, 2);
        changed = true;
    }
    if (changed && SetTaggedData(TaggedItem(item), kTaggedItem, kTagTableLines, lines) == kTaggedDone) return;
    FreeHandle(lines);
}

// The colour fields of an item, in the walk's order: the frame (a line's)
// colour and the gap colour of its style; for boxes also the background
// colour and the blend's second colour; for picture boxes the picture
// colour; then a table's grid line colours. A blend colour that changed is
// stored back into its tagged data.
template <typename Visit>
void ForEachItemColor(ItemRecord* item, Visit visit) {
    const bool line = item->shape >= kShapeLine && item->shape <= kShapePathLine;
    const bool box = item->shape >= kShapeRectangle && item->kind != kItemSpread && item->kind != kItemGroup;
    if (line || box) ForEachFieldColor(item, box, visit);
    ForEachGridLineColor(item, visit);
}

// The colours a module's data of the item uses: asked (query), listed and
// mapped (collect), then translated through the map.
void AskModulesForColors(Walk& walk, ItemRecord* item) {
    ItemColorsCallback record{{0, 0}, kNoHandle, item, 0, 0};
    if (walk.mode >= 0) {
        record.kind = 0;
        DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
        if (record.answer) walk.found = true;
    } else if (walk.mode <= kWalkReplace) {
        if (walk.mode == kWalkCollect) {
            // Modules list the colour ids their data uses; each is mapped.
            record.kind = 1;
            record.data = AllocateEmptyHandle();
            DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
            const std::int32_t count = GetHandleSize(record.data) / 2;
            for (std::int32_t i = 0; i < count; i++)
                CollectColor(walk.source, walk.destination, walk.maps.color, DerefHandleAs<std::uint16_t>(record.data)[i]);
            DisposeHandleAndClear(&record.data);
        }
        record.kind = 2;
        record.data = walk.maps.color;
        DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &record);
    }
}

void WalkOne(Walk& walk, ItemRecord* item) {
    const bool query = walk.mode >= 0;
    if (item->kind == kItemTextBox) WalkText(walk, static_cast<TextBoxRecord*>(item));
    if (walk.found) return;
    if ((walk.apply() && walk.mapFlag) || query || walk.mode == kWalkReplace) {
        ForEachItemColor(item, [&walk](std::uint16_t* field) {
            if (!walk.found) walk.Color(field);
        });
    } else if (walk.itemMode == kWalkCollect) {
        ForEachItemColor(item, [&walk](std::uint16_t* field) {
            CollectColor(walk.source, walk.destination, walk.maps.color, *field);
        });
    }
    if (walk.found) return;
    // Nothing to ask when no module listens (the walk runs for every item copied).
    if (IsCallbackSubscribed(kCallbackItemColors) != 0) AskModulesForColors(walk, item);
    if (walk.mapFlag && walk.apply() && item->frameStyle != 0 && item->frameKind == 0)
        item->frameStyle = MapDash(walk.source, walk.destination, walk.maps.dash, item->frameStyle);
}

}  // namespace

bool GetStyleTablesForCopy(std::int16_t source, std::int16_t destination, StyleCopyMaps* maps) {
    if (!maps) return false;
    // A move is keyed by its document pair: another pair gets maps of its own.
    if (PairMaps* move = FindMove(source, destination)) {
        *maps = move->maps;
        return true;
    }
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!to || !GetDocumentRecord(source)) return false;
    if (destination == kClipboardDocumentSlot) ResetClipboardTables(to);
    StyleCopyMaps made;
    if (!BuildMaps(source, destination, &made)) return false;
    if (HasColorList(destination)) MarkAllColors(destination);
    Moves().push_back({source, destination, made});
    *maps = made;
    return true;
}

bool MergeStyleTablesForCopy(ItemRecord* item, std::int16_t source, std::int16_t destination,
                             std::int16_t destinationIndex, std::int16_t colorQuery, bool mapFlag,
                             const StyleCopyMaps& maps) {
    if (!item || !GetDocumentRecord(source)) return false;
    if (destinationIndex >= 0 && !GetDocumentRecord(destination)) return false;
    Walk walk{source, destination, destinationIndex, colorQuery == kWalkCollectText ? kWalkCollect : colorQuery,
              colorQuery, mapFlag, maps};
    WalkOne(walk, item);
    if (item->kind == kItemSpread) {
        for (ItemRecord* at = ItemAt(item->next); at && at != item && !walk.found; at = ItemAt(at->next))
            WalkOne(walk, at);
    }
    return colorQuery >= 0 && walk.found;
}

bool MergeStyleTablesForCopyItems(ItemRecord* const* items, std::int32_t count, std::int16_t source,
                                  std::int16_t destination, std::int16_t destinationIndex, std::int16_t colorQuery,
                                  bool mapFlag, const StyleCopyMaps& maps) {
    if (!items || count <= 0 || !GetDocumentRecord(source)) return false;
    if (destinationIndex >= 0 && !GetDocumentRecord(destination)) return false;
    Walk walk{source, destination, destinationIndex, colorQuery == kWalkCollectText ? kWalkCollect : colorQuery,
              colorQuery, mapFlag, maps};
    for (std::int32_t i = 0; i < count && !walk.found; ++i) {
        ItemRecord* item = items[i];
        if (!item) continue;
        WalkOne(walk, item);
        if (item->kind == kItemSpread) {
            for (ItemRecord* at = ItemAt(item->next); at && at != item && !walk.found; at = ItemAt(at->next))
                WalkOne(walk, at);
        }
    }
    return colorQuery >= 0 && walk.found;
}

void ReleaseStyleTablesForCopy(std::int16_t source, std::int16_t destination, StyleCopyMaps* maps) {
    std::vector<PairMaps>& moves = Moves();
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        if (it->source != source || it->destination != destination) continue;
        moves.erase(it);
        break;
    }
    if (!maps) return;
    if (HasColorList(destination)) {
        std::vector<TrapColorPair> added;
        for (std::uint16_t id : TakeUnmarkedColors(destination)) {
            for (std::int32_t i = Entries(maps->color) - 1; i >= 0; i--) {
                if (Entry(maps->color, i) != id) continue;
                added.push_back({static_cast<std::uint16_t>(i), id, 4});
                break;
            }
        }
        if (!added.empty())
            CopyTrapSpecsForColors(added.data(), static_cast<std::int32_t>(added.size()), ColorListOf(source),
                                   ColorListOf(destination));
    }
    FreeMaps(maps);
    if (destination == kClipboardDocumentSlot) return;
    QueueUpdateBroadcast(kUpdateStyleMenus);
    // The destination's line style, colour, style sheet and master page
    // menus list what the move added; menus shown for another document are
    // built for the destination when it comes to the front.
    ForgetDocumentMenus(destination);
    if (destination == CurrentDocumentSlot && CurrentDocument) RebuildDocumentMenus();
}

std::uint16_t MapColorForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id) {
    if (id == 0 || id == 1 || (id >= 5 && id <= 8)) return id;
    if (!HasColorList(source) || !HasColorList(destination)) return kMapFailed;
    const std::uint16_t copied = CopyColorBetween(source, destination, id);
    return (copied & 0x8000) ? 1 : copied;
}

std::uint16_t CopyHJRecordToDocument(std::int16_t source, std::int16_t destination, std::int16_t index) {
    if (index == 0) return 0;
    DocumentRecord* from = GetDocumentRecord(source);
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!from || !to || index < 0 || index >= Count(from->hjList, kHJBytes)) return kMapFailed;
    HJRecord copy = DerefHandleAs<HJRecord>(from->hjList)[index];
    copy.workingNumber = 0;
    std::int16_t found = 0;
    if (LookupHJRecord(to->hjList, copy.name, &found, kLookupByName))
        return found >= kMostTableEntries ? kMapFailed : static_cast<std::uint16_t>(found);
    const std::int32_t count = Count(to->hjList, kHJBytes);
    if (count >= kMostTableEntries || !SetTableSize(&to->hjList, (count + 1) * kHJBytes)) return kMapFailed;
    DerefHandleAs<HJRecord>(to->hjList)[count] = copy;
    return static_cast<std::uint16_t>(count);
}

void CopyCharStyleToDocument(std::int16_t source, std::int16_t destination, std::uint16_t number, Handle colorMap,
                             Handle charStyleMap) {
    DocumentRecord* from = GetDocumentRecord(source);
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!from || !to || number == 0 || number > Count(from->characterStyles, kCharStyleBytes)) return;
    CharStyleRecord copy = DerefHandleAs<CharStyleRecord>(from->characterStyles)[number - 1];
    const std::int32_t at = FindOrAppendStyle(&to->characterStyles, kCharStyleBytes,
                                              reinterpret_cast<std::uint8_t*>(&copy), charStyleMap, number);
    if (at < 0) return;
    StyleCopyMaps maps;
    maps.color = colorMap;
    maps.charStyle = charStyleMap;
    MapStyleLinks(source, destination, false, at, maps);
    CharStyleRecord& added = DerefHandleAs<CharStyleRecord>(to->characterStyles)[at];
    std::int16_t font = added.attributes.font;
    if (font < 0 && font != kNoFontId) MapFontIdToDocument(source, destination, &font);
    const std::uint16_t color = ColorAfter(source, destination, colorMap, added.attributes.color);
    CharStyleRecord& stored = DerefHandleAs<CharStyleRecord>(to->characterStyles)[at];
    stored.attributes.font = font;
    stored.attributes.color = color;
    QueueUpdateBroadcast(kUpdateStyleMenus);
}

void CopyParaStyleToDocument(std::int16_t source, std::int16_t destination, std::uint16_t number,
                             const StyleCopyMaps& maps) {
    DocumentRecord* from = GetDocumentRecord(source);
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!from || !to || number == 0 || number > Count(from->paragraphStyles, kParaStyleBytes)) return;
    ParaStyleRecord copy = DerefHandleAs<ParaStyleRecord>(from->paragraphStyles)[number - 1];
    std::int16_t index = 0;
    if (LookupStyleSheetOfKind(to->paragraphStyles, true, copy.header.name, &index, kLookupByName)) {
        SetEntry(maps.paraStyle, number, static_cast<std::uint16_t>(index + 1));
        return;
    }
    // A full table takes nothing: neither the record nor what it refers to.
    if (Count(to->paragraphStyles, kParaStyleBytes) >= kMostTableEntries) {
        SetEntry(maps.paraStyle, number, kMapFailed);
        return;
    }
    // What the record refers to is mapped before it is appended.
    if (copy.charStyle > 0) {
        copy.charStyle = static_cast<std::int16_t>(StyleAfter(source, destination, static_cast<std::uint16_t>(copy.charStyle), false, maps));
    } else if (copy.charStyle < 0) {
        copy.charStyle = kOwnCharStyle;
    }
    ParaAttributeSet& p = copy.paragraph;
    p.ruleAbove.color = ColorAfter(source, destination, maps.color, p.ruleAbove.color);
    p.ruleBelow.color = ColorAfter(source, destination, maps.color, p.ruleBelow.color);
    p.hjIndex = static_cast<std::int16_t>(HJAfter(source, destination, p.hjIndex, maps.hj));
    p.ruleAbove.style = MapDash(source, destination, maps.dash, p.ruleAbove.style);
    p.ruleBelow.style = MapDash(source, destination, maps.dash, p.ruleBelow.style);
    if (copy.charStyle == kOwnCharStyle) {
        copy.ownChars.color = ColorAfter(source, destination, maps.color, copy.ownChars.color);
        if (copy.ownChars.font < 0 && copy.ownChars.font != kNoFontId)
            MapFontIdToDocument(source, destination, &copy.ownChars.font);
    }
    // Its own tab list: the source record keeps its handle.
    const Handle sourceTabs = copy.tabs;
    copy.tabs = kNoHandle;
    if (GetHandleSize(sourceTabs) > 0 &&
        CopyBytesToNewHandle(DerefHandle(sourceTabs), &copy.tabs, GetHandleSize(sourceTabs)) != kMemoryOk) {
        copy.tabs = kNoHandle;
    }
    if (copy.tabs == kNoHandle) copy.tabCount = 0;
    copy.tabResource = 0;
    const std::int32_t at = FindOrAppendStyle(&to->paragraphStyles, kParaStyleBytes,
                                              reinterpret_cast<std::uint8_t*>(&copy), maps.paraStyle, number);
    if (at < 0) {
        DisposeHandleAndClear(&copy.tabs);
        return;
    }
    MapStyleLinks(source, destination, true, at, maps);
    QueueUpdateBroadcast(kUpdateStyleMenus);
}

void MapFontIdToDocument(std::int16_t source, std::int16_t destination, std::int16_t* fontId) {
    DocumentRecord* from = GetDocumentRecord(source);
    DocumentRecord* to = GetDocumentRecord(destination);
    if (!from || !to || !fontId) return;
    MapFontIdBetweenLists(from->fontNameTables[0], from->fontNameTables[1], &to->fontNameTables[0],
                          &to->fontNameTables[1], fontId);
}

void MapFontIdBetweenLists(Handle fromNames, Handle fromFaces, Handle* toNames, Handle* toFaces,
                           std::int16_t* fontId) {
    if (!toNames || !toFaces || !fontId) return;
    FontNameEntry wanted;
    FontFaceRecord wantedFaces;
    if (!FindFontEntry(fromNames, fromFaces, *fontId, &wanted, &wantedFaces)) return;
    Handle& names = *toNames;
    Handle& faces = *toFaces;
    // Made here when the destination has no lists yet; given up when the entry cannot be added.
    Handle newNames = kNoHandle, newFaces = kNoHandle;
    std::int16_t lowest = 0;
    std::int16_t match = 0;
    bool matched = false;
    if (!HasFaceRecords(faces) && GetFontListCount(names) == 0) {
        newNames = NewFontNameList();
        newFaces = NewFontFaceList();
        if (!newNames || !newFaces) {
            FreeHandle(newNames);
            FreeHandle(newFaces);
            return;
        }
    } else if (HasFaceRecords(faces)) {
        const std::string family = wanted.familyName, postScript = wanted.postScriptName;
        std::int16_t byBold = 0, byPostScript = 0, byFamily = 0;
        bool haveBold = false, havePostScript = false, haveFamily = false;
        std::int32_t offset = kFontFaceListHeaderSize;
        for (std::int16_t i = 0; i < GetFontListCount(names); i++) {
            FontNameEntry entry;
            FontFaceRecord record;
            if (ReadFontFaceEntry(names, faces, &entry, &record, &offset) != 0) break;
            if (entry.id < lowest) lowest = entry.id;
            const bool samePostScript = postScript == entry.postScriptName;
            const bool sameFamily = family == entry.familyName;
            bool exact = false;
            if (family.empty() && postScript.empty()) exact = !entry.familyName[0] && !entry.postScriptName[0];
            else if (postScript.empty()) exact = sameFamily;
            else
                exact = wanted.scriptCode == entry.scriptCode && samePostScript && sameFamily &&
                        std::strcmp(wantedFaces.faceNames[0], record.faceNames[0]) == 0 &&
                        std::strcmp(wantedFaces.faceNames[1], record.faceNames[1]) == 0 &&
                        std::strcmp(wantedFaces.faceNames[2], record.faceNames[2]) == 0;
            if (exact) {
                match = entry.id;
                matched = true;
                break;
            }
            if (!haveBold && samePostScript && std::strcmp(wantedFaces.faceNames[0], record.faceNames[0]) == 0) {
                haveBold = true;
                byBold = entry.id;
            }
            if (!havePostScript && samePostScript && !postScript.empty()) {
                havePostScript = true;
                byPostScript = entry.id;
            }
            if (!haveFamily && sameFamily && !family.empty()) {
                haveFamily = true;
                byFamily = entry.id;
            }
        }
        if (!matched && (haveBold || havePostScript || haveFamily)) {
            matched = true;
            match = haveBold ? byBold : havePostScript ? byPostScript : byFamily;
        }
    } else {
        // Names without face records: matched by the family name.
        std::int32_t offset = kFontNameListHeaderSize;
        for (std::int16_t i = 0; i < GetFontListCount(names); i++) {
            FontNameEntry entry;
            if (ReadFontEntry(names, &entry, &offset) != 0) break;
            if (entry.id < lowest) lowest = entry.id;
            if (!matched && std::strcmp(entry.familyName, wanted.familyName) == 0) {
                matched = true;
                match = entry.id;
            }
        }
    }
    if (matched) {
        *fontId = match;
        return;
    }
    const std::int16_t newId = lowest <= kFirstMissingFontId ? static_cast<std::int16_t>(lowest - 1) : kFirstMissingFontId;
    FontNameEntry entry = wanted;
    entry.id = newId;
    const Handle targetNames = newNames ? newNames : names;
    const Handle targetFaces = newFaces ? newFaces : faces;
    std::int16_t error = 0;
    if (HasFaceRecords(targetFaces) || newFaces) {
        FontFaceRecord record = wantedFaces;
        error = AppendFontFaceEntry(targetNames, targetFaces, entry, record);
    } else {
        error = AppendFontEntry(targetNames, entry);
    }
    if (error != 0) {
        // Out of memory: the destination keeps its lists, the id stays.
        FreeHandle(newNames);
        FreeHandle(newFaces);
        return;
    }
    SetFontListCount(targetNames, static_cast<std::int16_t>(GetFontListCount(targetNames) + 1));
    if (newNames) {
        DisposeHandleAndClear(&names);
        DisposeHandleAndClear(&faces);
        names = newNames;
        faces = newFaces;
    }
    *fontId = newId;
}

namespace {

// The maps of a move under way for the pair, or maps made for one call.
class CallMaps {
public:
    CallMaps(std::int16_t source, std::int16_t destination) : source_(source), destination_(destination) {
        if (PairMaps* move = FindMove(source, destination)) {
            maps_ = move->maps;
            ok_ = true;
        } else {
            ok_ = BuildMaps(source, destination, &maps_);
            own_ = ok_;
        }
    }
    ~CallMaps() {
        if (own_) FreeMaps(&maps_);
    }
    CallMaps(const CallMaps&) = delete;
    CallMaps& operator=(const CallMaps&) = delete;
    bool ok() const { return ok_; }
    const StyleCopyMaps& maps() const { return maps_; }

private:
    std::int16_t source_, destination_;
    StyleCopyMaps maps_;
    bool ok_ = false, own_ = false;
};

}  // namespace

std::uint16_t MapParaStyleSheetForCopy(std::int16_t source, std::int16_t destination, std::uint16_t number) {
    if (source == destination) return number;
    const CallMaps maps(source, destination);
    return maps.ok() ? StyleAfter(source, destination, number, true, maps.maps()) : 0;
}

std::uint16_t MapCharStyleSheetForCopy(std::int16_t source, std::int16_t destination, std::uint16_t number) {
    if (source == destination) return number;
    const CallMaps maps(source, destination);
    return maps.ok() ? StyleAfter(source, destination, number, false, maps.maps()) : 0;
}

std::int16_t MapHJIndexForCopy(std::int16_t source, std::int16_t destination, std::int16_t index) {
    if (source == destination) return index;
    const CallMaps maps(source, destination);
    return maps.ok() ? static_cast<std::int16_t>(HJAfter(source, destination, index, maps.maps().hj)) : 0;
}

std::uint16_t MapTextColorForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id) {
    if (source == destination) return id;
    const CallMaps maps(source, destination);
    if (!maps.ok()) {
        const std::uint16_t direct = MapColorForCopy(source, destination, id);
        return direct == kMapFailed ? 1 : direct;
    }
    return ColorAfter(source, destination, maps.maps().color, id);
}

std::uint16_t MapDashStyleForCopy(std::int16_t source, std::int16_t destination, std::uint16_t id) {
    if (source == destination || id == 0) return id;
    const CallMaps maps(source, destination);
    return maps.ok() ? MapDash(source, destination, maps.maps().dash, id) : 0;
}

bool StyleTablesForCopyUnderWay(std::int16_t source, std::int16_t destination) {
    return FindMove(source, destination) != nullptr;
}
