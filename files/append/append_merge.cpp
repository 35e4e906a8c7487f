#include "files/append/append_merge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_tagged.h"
#include "colour/trap_record_copy.h"
#include "colour/trap_specs.h"
#include "colour/default_colours.h"
#include "files/document/document_header.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "typography/default_para_styles.h"
#include "typography/list_definitions.h"
#include "typography/style_copy.h"
#include "typography/style_descriptions.h"
#include "typography/style_tables.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kDifferenceTexts = 504;
constexpr std::int32_t kNameBytes = 64;

AppendConflictDialogs Dialogs;
AppendDescriptionHooks Describers;

Handle TextHandle(const std::string& text) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(text.data(), &h, static_cast<std::int32_t>(text.size()));
    return h;
}

enum class Kind { kHJ, kDash, kPara, kChar, kList };

struct KindInfo {
    Kind kind;
    std::int32_t size;
    std::int32_t nameAt;
    Handle AppendTableSet::*table;
    int pane;
    std::uint8_t styleKind;   // the pane rows of this kind (style sheets)
    std::int16_t singular;    // STRZ 500
    std::int16_t plural;
    std::uint16_t appendedFlag;
    AppendNameTest nameFree;
    std::int16_t otherDifferences;  // STRZ 504
};

const KindInfo kHJInfo{Kind::kHJ, 112, 48, &AppendTableSet::hjs, kAppendHJs, 0, 238, 230, kAppendedHJs, &IsHJNameFreeIn, 81};
const KindInfo kDashInfo{Kind::kDash, 252, 176, &AppendTableSet::dashes, kAppendDashes, 0, 239, 231, kAppendedDashes,
                         &IsDashNameFreeIn, 83};
const KindInfo kParaInfo{Kind::kPara, 244, 0, &AppendTableSet::paraStyles, kAppendStyleSheets, 0, 236, 227,
                         kAppendedParaStyles, &IsParaStyleNameFreeIn, 81};
const KindInfo kCharInfo{Kind::kChar, 140, 0, &AppendTableSet::charStyles, kAppendStyleSheets, 1, 237, 227,
                         kAppendedCharStyles, &IsCharStyleNameFreeIn, 81};
const KindInfo kListInfo{Kind::kList, 324, 0, &AppendTableSet::lists, kAppendLists, 0, 240, 232, kAppendedLists,
                         &IsListNameFreeIn, 81};

std::uint16_t Get16(const std::uint8_t* r, std::int32_t at) {
    std::uint16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
void Set16(std::uint8_t* r, std::int32_t at, std::uint16_t v) { std::memcpy(r + at, &v, 2); }
std::uint32_t Get32(const std::uint8_t* r, std::int32_t at) {
    std::uint32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
void Set32(std::uint8_t* r, std::int32_t at, std::uint32_t v) { std::memcpy(r + at, &v, 4); }

std::int32_t Count(Handle table, std::int32_t size) { return table == kNoHandle ? 0 : GetHandleSize(table) / size; }
std::uint8_t* At(Handle table, std::int32_t size, std::int32_t index) {
    return DerefHandleAs<std::uint8_t>(table) + index * size;
}
std::string NameAt(const std::uint8_t* record, std::int32_t nameAt) {
    const char* name = reinterpret_cast<const char*>(record + nameAt);
    return std::string(name, strnlen(name, kNameBytes - 1));
}
void SetName(std::uint8_t* record, std::int32_t nameAt, const char* name) {
    std::memset(record + nameAt, 0, kNameBytes);
    std::memcpy(record + nameAt, name, std::min<std::size_t>(std::strlen(name), kNameBytes - 1));
}

// The index of the record with the name (without regard to case), -1.
std::int32_t FindByName(Handle table, std::int32_t size, std::int32_t nameAt, const char* name) {
    for (std::int32_t i = 0; i < Count(table, size); i++)
        if (SameTableName(NameAt(At(table, size, i), nameAt).c_str(), name)) return i;
    return -1;
}

bool NameFree(Handle table, std::int32_t size, std::int32_t nameAt, const char* name) {
    return FindByName(table, size, nameAt, name) < 0;
}

Handle Duplicate(Handle h) {
    if (h == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    CopyBytesToNewHandle(DerefHandle(h), &copy, GetHandleSize(h));
    return copy;
}

// A whole copy of a set; the colour list as an edit copy of the working
// one, so that a cancel writes it back over the same list object.
AppendTableSet DuplicateSet(const AppendTableSet& set, bool withParaStyles) {
    AppendTableSet copy;
    copy.fontList1 = Duplicate(set.fontList1);
    copy.fontList2 = Duplicate(set.fontList2);
    copy.hjs = Duplicate(set.hjs);
    copy.charStyles = Duplicate(set.charStyles);
    copy.dashes = Duplicate(set.dashes);
    copy.lists = Duplicate(set.lists);
    if (withParaStyles && set.paraStyles) {
        copy.paraStyles = Duplicate(set.paraStyles);
        if (copy.paraStyles) CloneParaStyleTabLists(copy.paraStyles);
    }
    if (set.colours) copy.colours = BeginColorListEdit(set.colours);
    copy.colourEditCopy = set.colourEditCopy;
    return copy;
}

// Frees a backup (its colour list an edit copy of the working list).
void DropBackup(AppendTableSet* backup) {
    if (backup->colours) CancelColorListEdit(backup->colours);
    backup->colours = kNoHandle;
    backup->colourEditCopy = 0;
    FreeTableSet(backup, false);
}

// The working set takes the backup's tables; its colour list keeps its
// handle and takes the backup's colours.
void RestoreFromBackup(AppendTableSet* working, AppendTableSet* backup, bool paraStylesBackedUp) {
    const Handle colours = working->colours;
    const std::int32_t editCopy = working->colourEditCopy;
    if (backup->colours) CommitColorListEdit(backup->colours);
    backup->colours = kNoHandle;
    working->colours = kNoHandle;
    Handle keptPara = kNoHandle;
    if (!paraStylesBackedUp) {
        keptPara = working->paraStyles;
        working->paraStyles = kNoHandle;
    }
    FreeTableSet(working, false);
    *working = *backup;
    working->colours = colours;
    working->colourEditCopy = editCopy;
    if (!paraStylesBackedUp) working->paraStyles = keptPara;
    *backup = AppendTableSet{};
}

// Map access by kind.
struct MapRef {
    std::vector<ShortMapEntry>* shortMap = nullptr;
    std::vector<LongMapEntry>* longMap = nullptr;
    std::uint16_t Status(std::int32_t i) const { return shortMap ? (*shortMap)[i].status : (*longMap)[i].status; }
    std::uint16_t Target(std::int32_t i) const {
        return shortMap ? (*shortMap)[i].targetIndex : (*longMap)[i].targetId;
    }
    void Reset(std::int32_t i) const {
        if (shortMap) (*shortMap)[i] = ShortMapEntry{};
        else (*longMap)[i] = LongMapEntry{};
    }
    std::size_t Size() const { return shortMap ? shortMap->size() : longMap->size(); }
    void Make(std::int32_t n) const {
        if (shortMap) shortMap->assign(static_cast<std::size_t>(n), ShortMapEntry{});
        else longMap->assign(static_cast<std::size_t>(n), LongMapEntry{});
    }
};

MapRef MapOf(TableEditRecord* r, Kind kind) {
    switch (kind) {
    case Kind::kHJ: return {&r->hjMap, nullptr};
    case Kind::kDash: return {nullptr, &r->dashMap};
    case Kind::kPara: return {&r->paraStyleMap, nullptr};
    case Kind::kChar: return {&r->charStyleMap, nullptr};
    case Kind::kList: return {&r->listMap, nullptr};
    }
    return {};
}

bool DocumentOpen() { return AppendDocumentOpen(); }

// Whether the byte at 86 of paragraph styles takes part in the comparison:
// never when the open document's preference flags (offset 6) have bit 4
// clear; otherwise as the same bit of the default preferences says.
bool CompareParaByte86() {
    if (DocumentOpen() && (HeaderWord(CurrentDocument->settings, 6) & 0x10) == 0) return false;
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    return (HeaderWord(defaults, 6) & 0x10) != 0;
}

// The name of the style a 1-based reference names in its table, "" for none.
std::string StyleName(Handle table, std::int32_t size, std::int16_t reference) {
    if (reference < 1 || reference > Count(table, size)) return "";
    return NameAt(At(table, size, reference - 1), 0);
}

class Merge {
public:
    Merge(TableEditRecord* record) : r_(record) {}

    // One kind: false on a cancel.
    bool AppendKind(const KindInfo& info) {
        Handle source = r_->source.*info.table;
        if (source == kNoHandle) return true;
        std::vector<std::int16_t> rows;
        for (const AppendRow& row : r_->included[info.pane])
            if (info.pane != kAppendStyleSheets || row.styleKind == info.styleKind) rows.push_back(row.index);
        if (rows.empty()) return true;
        const std::int32_t sourceCount = Count(source, info.size);
        const MapRef map = MapOf(r_, info.kind);
        if (map.Size() != static_cast<std::size_t>(sourceCount)) {
            try {
                map.Make(sourceCount);
            } catch (const std::bad_alloc&) {
                // Without its map the kind appends nothing.
                AlertErrorCode(kMemoryFull);
                return true;
            }
        } else {
            for (std::int32_t i = 0; i < sourceCount; i++)
                if (std::find(rows.begin(), rows.end(), i) == rows.end()) map.Reset(i);
        }
        for (const std::int16_t row : rows) {
            if (row < 0 || row >= sourceCount) continue;
            if (Count(r_->target.*info.table, info.size) >= kMaxAppendTableEntries) {
                const std::string plural = GetIndexedString(kStartupStrings, info.plural);
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(plural.c_str()),
                                 reinterpret_cast<std::intptr_t>(plural.c_str()), 0);
                AlertErrorCode(kMessageAppendLimit);
                return false;
            }
            if (!AppendEntry(info, row, map)) return false;
        }
        if (info.kind == Kind::kDash) r_->dashCount = sourceCount;
        RewriteReferences(info);
        r_->flags = static_cast<std::uint16_t>(r_->flags | info.appendedFlag);
        return true;
    }

    // The colours: by name in the target list, copied with the colour
    // layer, their ids carried into the source's style sheets.
    bool AppendColours() {
        const Handle source = r_->source.colours;
        Handle target = r_->target.colours;
        if (source == kNoHandle || target == kNoHandle) return true;
        const std::vector<AppendRow>& rows = r_->included[kAppendColours];
        if (rows.empty()) return true;
        std::vector<LongMapEntry>& map = r_->colourMap;
        const auto entryOf = [&](std::uint16_t id) -> LongMapEntry& {
            for (LongMapEntry& e : map)
                if (e.sourceId == id) return e;
            map.push_back(LongMapEntry{});
            return map.back();
        };
        for (LongMapEntry& e : map) {
            const bool included = std::any_of(rows.begin(), rows.end(),
                                              [&](const AppendRow& row) { return static_cast<std::uint16_t>(row.index) == e.sourceId; });
            if (!included) e = LongMapEntry{};
        }
        // Colours that others need though the list does not show them.
        for (LongMapEntry& e : r_->extraColourMap) {
            ColorId id = kNoColorId;
            CopyColorToList(source, e.sourceId, target, 0, kNoHandle, &id);
            e.targetId = id;
        }
        const std::string kindName = GetIndexedString(kStartupStrings, 234);
        for (const AppendRow& row : rows) {
            const ColorId id = static_cast<ColorId>(row.index);
            if (!IsColorInList(source, id)) continue;
            if (CountColors(target, 0) >= kMaxAppendTableEntries) {
                const std::string plural = GetIndexedString(kStartupStrings, 226);
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(plural.c_str()),
                                 reinterpret_cast<std::intptr_t>(plural.c_str()), 0);
                AlertErrorCode(kMessageAppendLimit);
                return false;
            }
            LongMapEntry& entry = entryOf(id);
            char name[256] = {};
            GetColorName(source, id, 0, sizeof name, name);
            ColorId existing = FindColorByName(target, name, 0);
            if (existing & kColorIdEndBit) existing = kNoColorId;
            std::uint16_t status = entry.status;
            std::int16_t choice = 0;
            if (status == kMapUndecided) {
                if (existing == kNoColorId) {
                    choice = kMapCopied;
                } else if (ColorsEqual(source, id, target, existing) && TrapSpecsMatch(source, id, target, existing)) {
                    choice = kChoiceUseExisting;
                } else {
                    char newName[256] = {};
                    std::strncpy(newName, name, kNameBytes - 1);
                    Handle existingText = kNoHandle, newText = kNoHandle;
                    if (!r_->repeatFlags) {
                        DescribeColor(target, existing, &existingText);
                        DescribeColor(source, id, &newText);
                    }
                    for (;;) {
                        choice = ShowAppendConflict(r_, kindName.c_str(), name, existingText, newText, 82);
                        if (choice == kChoiceCancel) break;
                        bool useFound = false;
                        if (!ResolveAppendConflict(r_, choice, kindName.c_str(), newText, kNameBytes, &ColourNameFree,
                                                   newName, target, &useFound))
                            break;
                    }
                    if (existingText) FreeHandle(existingText);
                    if (newText) FreeHandle(newText);
                    if (choice == kChoiceCancel) return false;
                    if (choice == kChoiceRename || choice == kChoiceAutoRename) SetColorName(source, id, 0, newName);
                }
            } else {
                choice = static_cast<std::int16_t>(status);
            }
            ColorId result = kNoColorId;
            if (choice == kChoiceUseExisting) {
                result = status == kMapUseExisting ? entry.targetId : existing;
            } else {
                const bool renamed = choice == kChoiceRename || choice == kChoiceAutoRename;
                // A renamed colour is a new one: the source's default-colour
                // mark would match it to the target's colour of its id.
                const std::uint32_t mark = GetColorAttribute(source, id, 3);
                if (renamed && mark) SetColorAttribute(source, id, 3, 0);
                CopyColorToList(source, id, target, (choice == kChoiceUseNew ? kCopyMayReplace : 0) | kCopyNoComponents,
                                kNoHandle, &result);
                if (renamed && mark) SetColorAttribute(source, id, 3, mark);
                if (result != kNoColorId) SetColorAttribute(target, result, 3, renamed ? 0 : mark);
            }
            entry = {id, result, static_cast<std::uint16_t>(choice)};
        }
        CopyMultiInkComponents();
        // The map holds the appended colours only (found by source id); the
        // count is that of the source's colours.
        r_->colourCount = static_cast<std::int16_t>(CountColors(source, 0));
        CopyTrapSpecs(map.data(), static_cast<std::int32_t>(map.size()), source, target);
        // A style may name an ink the colour list does not show: it came
        // through the extra colour map.
        const auto mapId = [&](std::uint16_t colour) {
            for (const std::vector<LongMapEntry>* m : {&map, &r_->extraColourMap})
                for (const LongMapEntry& e : *m)
                    if (e.sourceId == colour && e.status != kMapUndecided && e.targetId != kNoColorId) return e.targetId;
            return colour;
        };
        for (std::int32_t i = 0; i < Count(r_->source.paraStyles, 244); i++) {
            std::uint8_t* p = At(r_->source.paraStyles, 244, i);
            Set16(p, 142, mapId(Get16(p, 142)));
            Set16(p, 166, mapId(Get16(p, 166)));
            if (Get16(p, 68) != 1) Set16(p, 200, mapId(Get16(p, 200)));
        }
        for (std::int32_t i = 0; i < Count(r_->source.charStyles, 140); i++) {
            std::uint8_t* c = At(r_->source.charStyles, 140, i);
            Set16(c, 96, mapId(Get16(c, 96)));
        }
        r_->flags = static_cast<std::uint16_t>(r_->flags | kAppendedColours);
        return true;
    }

private:
    TableEditRecord* r_;

    // The target id of a source ink: through the extra colour map for an
    // ink the colour list does not show, else through the colour map; an
    // ink of neither stays as it is.
    ColorId TargetInk(ColorId ink) const {
        const bool hidden = GetColorAttribute(r_->source.colours, ink, 107) != 0;
        for (const LongMapEntry& e : hidden ? r_->extraColourMap : r_->colourMap)
            if (e.sourceId == ink && e.status != kMapUndecided && e.targetId != kNoColorId) return e.targetId;
        return ink;
    }

    // The components of every appended Multi-Ink colour (not those mapped
    // onto an existing colour), owned by its target colour and naming the
    // target's inks; an ink that is Multi-Ink itself, or that the colour
    // layer does not take as an ink, is left out.
    void CopyMultiInkComponents() {
        const Handle source = r_->source.colours, target = r_->target.colours;
        for (const LongMapEntry& e : std::vector<LongMapEntry>(r_->colourMap)) {
            if (e.status == kMapUndecided || e.status == kMapUseExisting || e.targetId == kNoColorId) continue;
            if (GetColorKind(source, e.sourceId) != kColorKindMultiInk) continue;
            if (GetColorKind(target, e.targetId) != kColorKindMultiInk) continue;
            const std::int64_t limit = CountAllTaggedItems(source);
            std::int64_t steps = 0;
            for (std::uint16_t c = FirstMultiInkComponent(source, e.sourceId); c != 0 && steps++ <= limit;
                 c = NextMultiInkComponent(source, c)) {
                MultiInkComponent component;
                if (!GetMultiInkComponent(source, c, &component)) continue;
                component.color = e.targetId;
                component.ink = TargetInk(component.ink);
                if (!IsColorInList(target, component.ink) ||
                    GetColorKind(target, component.ink) == kColorKindMultiInk ||
                    !GetColorAttribute(target, component.ink, 110) ||
                    FindMultiInkComponent(target, e.targetId, component.ink) != 0)
                    continue;
                AddMultiInkComponent(target, &component);
            }
        }
    }

    // Every trap record the source colour holds is in the target
    // too: its other colour found by name there, the same pair in the same
    // direction holding an equal value.
    static bool TrapSpecsMatch(Handle source, ColorId id, Handle target, ColorId existing) {
        const std::int64_t limit = CountAllTaggedItems(source);
        std::int64_t steps = 0;
        std::int16_t slot = 0;
        for (std::uint16_t record = FirstTaggedRecordOfColor(source, id, kColorCreatorProgram, kTrapSpecType, -1, &slot);
             record != 0 && steps++ <= limit;
             record = NextTaggedRecordOfColor(source, record, slot, kColorCreatorProgram, kTrapSpecType, -1, &slot)) {
            TrapSpecData spec{};
            if (!ReadTrapRecord(source, record, &spec)) continue;
            const bool isObject = spec.object == id;
            const std::uint16_t other = isObject ? spec.background : spec.object;
            std::uint16_t otherTarget = kTrapIndeterminate;
            if (other == id) {
                otherTarget = existing;
            } else if (other != kTrapIndeterminate && !(other & kColorIdEndBit)) {
                char name[256] = {};
                GetColorName(source, other, 0, sizeof name, name);
                const ColorId found = FindColorByName(target, name, 0);
                if (found & kColorIdEndBit) return false;
                otherTarget = found;
            }
            const std::uint16_t pair = isObject ? FindTrapRecord(target, existing, otherTarget)
                                                : FindTrapRecord(target, otherTarget, existing);
            TrapSpecData theirs{};
            if (pair == 0 || !ReadTrapRecord(target, pair, &theirs) || theirs.value != spec.value) return false;
        }
        return true;
    }

    static bool ColourNameFree(Handle list, const char* name) {
        return (FindColorByName(list, name, 0) & kColorIdEndBit) != 0;
    }

    void Record(const KindInfo& info, const MapRef& map, std::int32_t row, std::uint16_t target, std::uint16_t status) {
        if (map.shortMap) {
            (*map.shortMap)[row] = {target, status};
        } else {
            const std::uint8_t* source = At(r_->source.*info.table, info.size, row);
            (*map.longMap)[row] = {Get16(source, 168), target, status};
        }
    }

    // The source record as it goes into the target.
    std::vector<std::uint8_t> Prepared(const KindInfo& info, std::int32_t row) {
        const std::uint8_t* source = At(r_->source.*info.table, info.size, row);
        std::vector<std::uint8_t> copy(source, source + info.size);
        if (info.kind == Kind::kList) MapListLevels(copy.data());
        return copy;
    }

    void MapListLevels(std::uint8_t* list) {
        const auto mapOne = [&](std::int32_t at) {
            const std::int16_t ref = static_cast<std::int16_t>(Get16(list, at));
            if (ref < 1) return false;
            const std::uint16_t target = ref - 1 < static_cast<std::int32_t>(r_->paraStyleMap.size())
                                             ? r_->paraStyleMap[static_cast<std::size_t>(ref - 1)].targetIndex
                                             : kNoMapIndex;
            Set16(list, at, static_cast<std::uint16_t>(target + 1));
            return true;
        };
        for (const std::int32_t offset : {0, 6})
            for (std::int32_t level = 0; level < 32; level++)
                if (!mapOne(68 + level * 8 + offset)) break;
    }

    bool Equal(const KindInfo& info, const std::uint8_t* existing, std::vector<std::uint8_t> fresh) {
        std::uint8_t* n = fresh.data();
        const bool caseEqual = std::strncmp(reinterpret_cast<const char*>(existing + info.nameAt),
                                            reinterpret_cast<const char*>(n + info.nameAt), kNameBytes) == 0;
        const auto take = [&](std::int32_t at, std::int32_t count) { std::memcpy(n + at, existing + at, count); };
        switch (info.kind) {
        case Kind::kHJ:
            if (!caseEqual) return false;
            take(0, 4);
            Set16(n, 12, static_cast<std::uint16_t>((Get16(n, 12) & 0x0080) | (Get16(existing, 12) & 0xFF7F)));
            break;
        case Kind::kDash:
            if (!caseEqual) return false;
            take(168, 2);
            break;
        case Kind::kPara: {
            if (!caseEqual) return false;
            const Handle sourceTable = r_->source.paraStyles, targetTable = r_->target.paraStyles;
            const Handle sourceChars = r_->source.charStyles, targetChars = r_->target.charStyles;
            for (const std::int32_t at : {72, 74}) {
                const std::int16_t a = static_cast<std::int16_t>(Get16(existing, at)), b = static_cast<std::int16_t>(Get16(n, at));
                if ((a >= 1) != (b >= 1)) return false;
                if (a >= 1 && !SameTableName(StyleName(targetTable, 244, a).c_str(), StyleName(sourceTable, 244, b).c_str()))
                    return false;
            }
            const std::int16_t ca = static_cast<std::int16_t>(Get16(existing, 84)), cb = static_cast<std::int16_t>(Get16(n, 84));
            if ((ca >= 1) != (cb >= 1)) return false;
            if (ca >= 1 && !SameTableName(StyleName(targetChars, 140, ca).c_str(), StyleName(sourceChars, 140, cb).c_str()))
                return false;
            // The tab lists: the same count of equal 8-byte tabs.
            const Handle ta = static_cast<Handle>(Get32(existing, 92)), tb = static_cast<Handle>(Get32(n, 92));
            const std::int32_t sa = ta ? GetHandleSize(ta) : 0, sb = tb ? GetHandleSize(tb) : 0;
            if (sa != sb || (sa > 0 && std::memcmp(DerefHandle(ta), DerefHandle(tb), static_cast<std::size_t>(sa)) != 0))
                return false;
            take(72, 4);
            take(84, 2);
            take(64, 4);
            take(68, 2);
            take(70, 2);
            take(80, 2);
            take(82, 2);
            take(87, 1);
            take(88, 2);
            take(92, 4);
            Set16(n, 96, static_cast<std::uint16_t>((Get16(n, 96) & 0x07FF) | (Get16(existing, 96) & 0xF800)));
            take(98, 2);
            take(132, 4);
            take(184, 2);
            if (!CompareParaByte86()) take(86, 1);
            break;
        }
        case Kind::kChar: {
            if (!caseEqual) return false;
            for (const std::int32_t at : {72, 74}) {
                const std::int16_t a = static_cast<std::int16_t>(Get16(existing, at)), b = static_cast<std::int16_t>(Get16(n, at));
                if ((a >= 1) != (b >= 1)) return false;
                if (a >= 1 && !SameTableName(StyleName(r_->target.charStyles, 140, a).c_str(),
                                             StyleName(r_->source.charStyles, 140, b).c_str()))
                    return false;
            }
            take(72, 4);
            take(64, 4);
            take(68, 2);
            take(70, 2);
            for (const std::int32_t at : {80, 82, 128, 130}) take(at, 2);
            take(132, 4);
            Set16(n, 98, static_cast<std::uint16_t>((Get16(n, 98) & 0x001D) | (Get16(existing, 98) & ~0x001D)));
            break;
        }
        case Kind::kList:
            // The first field and the level entries (already mapped).
            return std::memcmp(existing + 64, n + 64, 2) == 0 && std::memcmp(existing + 68, n + 68, 256) == 0;
        }
        return std::memcmp(existing, n, static_cast<std::size_t>(info.size)) == 0;
    }

    // The target position of an entry placed at the end.
    std::uint16_t PlaceAtEnd(const KindInfo& info, std::int32_t row, std::vector<std::uint8_t>& entry) {
        Handle* table = &(r_->target.*info.table);
        const std::int32_t count = Count(*table, info.size);
        PrepareCopy(info, row, entry, -1);
        if (*table == kNoHandle) *table = AllocateHandle(0);
        if (!ResizeHandle(*table, (count + 1) * info.size)) return kNoMapIndex;
        std::memcpy(At(*table, info.size, count), entry.data(), static_cast<std::size_t>(info.size));
        return info.kind == Kind::kDash ? Get16(entry.data(), 168) : static_cast<std::uint16_t>(count);
    }

    // Use New: the entry takes the existing one's place.
    std::uint16_t PlaceOver(const KindInfo& info, std::int32_t row, std::vector<std::uint8_t>& entry, std::int32_t index) {
        Handle table = r_->target.*info.table;
        std::uint8_t* old = At(table, info.size, index);
        if (info.kind == Kind::kDash) Set16(entry.data(), 168, Get16(old, 168));
        if (info.kind == Kind::kPara) {
            if (Handle tabs = static_cast<Handle>(Get32(old, 92))) FreeHandle(tabs);
            Set32(old, 92, 0);
        }
        PrepareCopy(info, row, entry, index);
        std::memcpy(At(table, info.size, index), entry.data(), static_cast<std::size_t>(info.size));
        return info.kind == Kind::kDash ? Get16(entry.data(), 168) : static_cast<std::uint16_t>(index);
    }

    // A font number still unresolved (negative) in a style's character
    // attributes, resolved against the source's and the target's font
    // lists (the target's may gain the font) and written back into the
    // source record as well.
    void ResolveFont(const KindInfo& info, std::int32_t row, std::uint8_t* e) {
        const std::int32_t fontAt = info.kind == Kind::kPara ? 188 : 84;
        std::int16_t font = static_cast<std::int16_t>(Get16(e, fontAt));
        if (font >= 0) return;
        MapFontIdBetweenLists(r_->source.fontList1, r_->source.fontList2, &r_->target.fontList1, &r_->target.fontList2,
                              &font);
        Set16(e, fontAt, static_cast<std::uint16_t>(font));
        Set16(At(r_->source.*info.table, info.size, row), fontAt, static_cast<std::uint16_t>(font));
    }

    // What copying does to an entry of each kind (index: its place, -1 at the end).
    void PrepareCopy(const KindInfo& info, std::int32_t row, std::vector<std::uint8_t>& entry, std::int32_t index) {
        std::uint8_t* e = entry.data();
        // Every character style; a paragraph style unless its position
        // field is 1 (its characters are the first character style's).
        if (info.kind == Kind::kChar || (info.kind == Kind::kPara && Get16(e, 68) != 1)) ResolveFont(info, row, e);
        switch (info.kind) {
        case Kind::kDash:
            if (index < 0) {
                auto* dash = reinterpret_cast<DashStyleRecord*>(e);
                AssignNewDashStyleId(r_->target.dashes, dash);
            }
            break;
        case Kind::kPara:
        case Kind::kChar:
            if (index >= 0) {
                Set16(e, 68, static_cast<std::uint16_t>(index + 1));
                Set16(e, 70, static_cast<std::uint16_t>(Get16(e, 70) | 0x0800));
            } else {
                Set16(e, 68, 0);
            }
            DropUsedKeyboardEquivalent(e, info.kind == Kind::kPara, index);
            if (info.kind == Kind::kPara) {
                if (Handle tabs = static_cast<Handle>(Get32(e, 92))) Set32(e, 92, Duplicate(tabs));
            }
            break;
        default: break;
        }
    }

    // A key and modifiers another target style uses leave the appended style.
    void DropUsedKeyboardEquivalent(std::uint8_t* e, bool paragraph, std::int32_t index) {
        const std::uint32_t key = Get32(e, 64);
        if ((key & 0xFFFF) == 0) return;
        for (const bool para : {true, false}) {
            const Handle table = para ? r_->target.paraStyles : r_->target.charStyles;
            const std::int32_t size = para ? 244 : 140;
            for (std::int32_t i = 0; i < Count(table, size); i++) {
                if (para == paragraph && i == index) continue;
                if (Get32(At(table, size, i), 64) == key) {
                    Set32(e, 64, 0);
                    return;
                }
            }
        }
    }

    void WriteSourceName(const KindInfo& info, std::int32_t row, const char* name) {
        SetName(At(r_->source.*info.table, info.size, row), info.nameAt, name);
    }

    // Renamed entries lose the flags of their old name.
    void AfterRename(const KindInfo& info, std::vector<std::uint8_t>& entry, const char* name) {
        std::uint8_t* e = entry.data();
        SetName(e, info.nameAt, name);
        if (info.kind == Kind::kHJ) Set16(e, 2, static_cast<std::uint16_t>(Get16(e, 2) & ~0x0700));
        if (info.kind == Kind::kPara || info.kind == Kind::kChar) {
            Set16(e, 70, static_cast<std::uint16_t>(Get16(e, 70) & ~0x0700));
            if (info.kind == Kind::kPara && Get16(e, 68) == 1 && Count(r_->source.charStyles, 140) > 0)
                std::memcpy(e + 188, At(r_->source.charStyles, 140, 0) + 84, 56);
        }
    }

    // The text of an entry of a kind, as the conflict dialog shows it; the
    // tables are those its numbers refer to.
    Handle Describe(const KindInfo& info, const std::uint8_t* record, const AppendTableSet& set) {
        Handle text = AllocateHandle(0);
        if (text == kNoHandle) return kNoHandle;
        std::int16_t size = 0;
        switch (info.kind) {
        case Kind::kPara:
            DescribeParaStyle(*reinterpret_cast<const ParaStyleRecord*>(record), true, text, &size, set.paraStyles,
                              set.charStyles, false, set.colours, set.fontList1, set.hjs);
            return text;
        case Kind::kChar:
            DescribeCharStyle(*reinterpret_cast<const CharStyleRecord*>(record), true, text, &size, set.charStyles,
                              set.colours, set.fontList1);
            return text;
        case Kind::kList:
            DescribeListDefinition(*reinterpret_cast<const ListDefinition*>(record), set.paraStyles, true, text);
            return text;
        case Kind::kDash:
            if (Describers.describeDash && Describers.describeDash(record, text)) return text;
            break;
        case Kind::kHJ:
            if (Describers.describeHj && Describers.describeHj(record, text)) return text;
            break;
        }
        FreeHandle(text);
        // Without a describer (a program without its shell) the name stands for it.
        return TextHandle(NameAt(record, info.nameAt));
    }

public:
    // A pane row's description: of the target entry when an earlier
    // Append of this run kept the existing one, else of the source entry.
    Handle DescribeRow(int pane, const AppendRow& row) {
        if (pane == kAppendColours) {
            Handle text = kNoHandle;
            for (const LongMapEntry& e : r_->colourMap)
                if (e.sourceId == static_cast<std::uint16_t>(row.index) && e.status == kMapUseExisting &&
                    e.targetId != kNoMapIndex) {
                    DescribeColor(r_->target.colours, e.targetId, &text);
                    return text;
                }
            DescribeColor(r_->source.colours, static_cast<ColorId>(row.index), &text);
            return text;
        }
        const KindInfo& info = pane == kAppendStyleSheets ? (row.styleKind ? kCharInfo : kParaInfo)
                               : pane == kAppendHJs       ? kHJInfo
                               : pane == kAppendDashes    ? kDashInfo
                                                          : kListInfo;
        const MapRef map = MapOf(r_, info.kind);
        if (row.index >= 0 && static_cast<std::size_t>(row.index) < map.Size() &&
            map.Status(row.index) == kMapUseExisting && map.Target(row.index) < Count(r_->target.*info.table, info.size))
            return Describe(info, At(r_->target.*info.table, info.size, map.Target(row.index)), r_->target);
        if (row.index < 0 || row.index >= Count(r_->source.*info.table, info.size)) return kNoHandle;
        return Describe(info, At(r_->source.*info.table, info.size, row.index), r_->source);
    }

private:
    bool AppendEntry(const KindInfo& info, std::int32_t row, const MapRef& map) {
        std::vector<std::uint8_t> entry = Prepared(info, row);
        const std::uint16_t status = map.Status(row);
        Handle target = r_->target.*info.table;
        const std::string name = NameAt(entry.data(), info.nameAt);
        if (status != kMapUndecided && info.kind != Kind::kHJ) return Repeat(info, row, map, entry, status);
        const std::int32_t found = FindByName(target, info.size, info.nameAt, name.c_str());
        if (found < 0) {
            if (status != kMapUndecided) return Repeat(info, row, map, entry, status);
            const std::uint16_t at = PlaceAtEnd(info, row, entry);
            Record(info, map, row, at, kMapCopied);
            return true;
        }
        if (Equal(info, At(target, info.size, found), entry)) {
            Record(info, map, row, info.kind == Kind::kDash ? Get16(At(target, info.size, found), 168)
                                                            : static_cast<std::uint16_t>(found),
                   kMapUseExisting);
            return true;
        }
        const std::string kindName = GetIndexedString(kStartupStrings, info.singular);
        char newName[256] = {};
        std::strncpy(newName, name.c_str(), kNameBytes - 1);
        // Descriptions only when a dialog is to show them.
        Handle existingText = kNoHandle, newText = kNoHandle;
        if (!r_->repeatFlags) {
            existingText = Describe(info, At(target, info.size, found), r_->target);
            newText = Describe(info, At(r_->source.*info.table, info.size, row), r_->source);
        }
        const auto drop = [&] {
            if (existingText) FreeHandle(existingText);
            if (newText) FreeHandle(newText);
        };
        for (;;) {
            const std::int16_t choice = ShowAppendConflict(r_, kindName.c_str(), name.c_str(), existingText, newText,
                                                           info.otherDifferences);
            if (choice == kChoiceCancel) {
                drop();
                return false;
            }
            bool useFound = false;
            if (ResolveAppendConflict(r_, choice, kindName.c_str(), newText, kNameBytes, info.nameFree, newName,
                                      r_->target.*info.table, &useFound))
                continue;
            drop();
            if (choice == kChoiceUseNew) {
                const std::uint16_t at = PlaceOver(info, row, entry, found);
                Record(info, map, row, at, kMapUseNew);
            } else if (choice == kChoiceUseExisting) {
                Record(info, map, row, info.kind == Kind::kDash ? Get16(At(target, info.size, found), 168)
                                                                : static_cast<std::uint16_t>(found),
                       kMapUseExisting);
            } else {
                WriteSourceName(info, row, newName);
                AfterRename(info, entry, newName);
                const std::uint16_t at = PlaceAtEnd(info, row, entry);
                Record(info, map, row, at, static_cast<std::uint16_t>(choice));
            }
            return true;
        }
    }

    // A decision of an earlier Append within the same dialog, repeated.
    bool Repeat(const KindInfo& info, std::int32_t row, const MapRef& map, std::vector<std::uint8_t>& entry,
                std::uint16_t status) {
        Handle target = r_->target.*info.table;
        std::uint16_t at = map.Target(row);
        if (status == kMapUseExisting) {
            Record(info, map, row, at, status);
            return true;
        }
        if (status == kMapUseNew) {
            std::int32_t index = at;
            if (info.kind == Kind::kDash) {
                index = -1;
                for (std::int32_t i = 0; i < Count(target, info.size); i++)
                    if (Get16(At(target, info.size, i), 168) == at) index = i;
            }
            if (index >= 0 && index < Count(target, info.size)) {
                Record(info, map, row, PlaceOver(info, row, entry, index), status);
                return true;
            }
        }
        Record(info, map, row, PlaceAtEnd(info, row, entry), status == kMapUseNew ? kMapCopied : status);
        return true;
    }

    std::uint16_t MapShort(const std::vector<ShortMapEntry>& map, std::uint16_t index) {
        return index < map.size() ? map[index].targetIndex : kNoMapIndex;
    }
    std::uint16_t MapStyleRef(const std::vector<ShortMapEntry>& map, std::int16_t ref) {
        if (ref < 1) return static_cast<std::uint16_t>(ref);
        return static_cast<std::uint16_t>(MapShort(map, static_cast<std::uint16_t>(ref - 1)) + 1);
    }
    // Target records this Append put there (not those mapped onto existing ones).
    template <typename Visit>
    void ForAppended(const std::vector<ShortMapEntry>& map, Handle table, std::int32_t size, Visit visit) {
        for (const ShortMapEntry& e : map)
            if (e.status != kMapUndecided && e.status != kMapUseExisting && e.targetIndex < Count(table, size))
                visit(At(table, size, e.targetIndex));
    }

    void RewriteReferences(const KindInfo& info) {
        switch (info.kind) {
        case Kind::kHJ: {
            for (std::int32_t i = 0; i < Count(r_->source.paraStyles, 244); i++) {
                std::uint8_t* p = At(r_->source.paraStyles, 244, i);
                Set16(p, 104, MapShort(r_->hjMap, Get16(p, 104)));
            }
            break;
        }
        case Kind::kDash: {
            const auto mapId = [&](std::uint16_t id) {
                for (const LongMapEntry& e : r_->dashMap)
                    if (e.sourceId == id && e.status != kMapUndecided) return e.targetId;
                return id;
            };
            for (std::int32_t i = 0; i < Count(r_->source.paraStyles, 244); i++) {
                std::uint8_t* p = At(r_->source.paraStyles, 244, i);
                Set16(p, 140, mapId(Get16(p, 140)));
                Set16(p, 164, mapId(Get16(p, 164)));
            }
            break;
        }
        case Kind::kPara:
            ForAppended(r_->paraStyleMap, r_->target.paraStyles, 244, [&](std::uint8_t* p) {
                for (const std::int32_t at : {72, 74}) Set16(p, at, MapStyleRef(r_->paraStyleMap, static_cast<std::int16_t>(Get16(p, at))));
            });
            break;
        case Kind::kChar:
            ForAppended(r_->paraStyleMap, r_->target.paraStyles, 244, [&](std::uint8_t* p) {
                Set16(p, 84, MapStyleRef(r_->charStyleMap, static_cast<std::int16_t>(Get16(p, 84))));
            });
            ForAppended(r_->charStyleMap, r_->target.charStyles, 140, [&](std::uint8_t* c) {
                for (const std::int32_t at : {72, 74}) Set16(c, at, MapStyleRef(r_->charStyleMap, static_cast<std::int16_t>(Get16(c, at))));
            });
            break;
        case Kind::kList: break;
        }
    }
};

}  // namespace

void SetAppendConflictDialogs(const AppendConflictDialogs& dialogs) { Dialogs = dialogs; }

Handle DescribeAppendRow(TableEditRecord* record, int pane, const AppendRow& row) {
    return Merge(record).DescribeRow(pane, row);
}
void SetAppendDescriptionHooks(const AppendDescriptionHooks& hooks) { Describers = hooks; }

std::int32_t CopyTrapSpecs(const LongMapEntry* colourMap, std::int32_t count, Handle sourceList, Handle targetList) {
    std::vector<TrapColorPair> pairs;
    for (std::int32_t i = 0; i < count; i++)
        if (colourMap[i].targetId != kNoMapIndex && colourMap[i].targetId != kNoColorId &&
            colourMap[i].status != kMapUndecided)
            pairs.push_back({colourMap[i].sourceId, colourMap[i].targetId, 4});
    if (pairs.empty()) return 0;
    return CopyTrapSpecsForColors(pairs.data(), static_cast<std::int32_t>(pairs.size()), sourceList, targetList);
}

bool IsHJNameFreeIn(Handle table, const char* name) { return NameFree(table, 112, 48, name); }
bool IsDashNameFreeIn(Handle table, const char* name) { return IsDashNameFree(name, table, -1, nullptr); }

bool IsDashNameFree(const char* name, Handle list, std::int32_t ownIndex, std::int32_t* outIndex) {
    if (!name) return true;
    for (std::int32_t i = 0; i < Count(list, 252); i++) {
        if (i == ownIndex || !SameTableName(NameAt(At(list, 252, i), 176).c_str(), name)) continue;
        if (outIndex) *outIndex = i;
        return false;
    }
    return true;
}
bool IsParaStyleNameFreeIn(Handle table, const char* name) { return NameFree(table, 244, 0, name); }
bool IsCharStyleNameFreeIn(Handle table, const char* name) { return NameFree(table, 140, 0, name); }
bool IsListNameFreeIn(Handle table, const char* name) { return NameFree(table, 324, 0, name); }

void AutoRenameEntry(char* name, std::int16_t maxLength, AppendNameTest isNameFree, Handle table) {
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int16_t>(maxLength, 2) - 1);
    std::string current(name, strnlen(name, keep));
    std::uint32_t variant = 0;
    do {
        std::string next = ("*" + current).substr(0, keep);
        if (next == current) {
            // Asterisks in front change nothing any more: the last
            // characters take a number instead.
            const std::string number = std::to_string(++variant);
            next = current.substr(0, keep - std::min(keep, number.size())) + number;
        }
        current = next;
    } while (!isNameFree(table, current.c_str()));
    std::memcpy(name, current.c_str(), current.size() + 1);
}

std::int16_t ShowAppendConflict(TableEditRecord* record, const char* kindName, const char* entryName,
                                Handle existingDescription, Handle newDescription, std::int16_t otherDifferencesIndex) {
    const std::uint16_t repeat = record->repeatFlags;
    if (repeat & kRepeatRename) return record->choice = kChoiceRename;
    if (repeat & kRepeatAutoRename) return record->choice = kChoiceAutoRename;
    if (repeat & kRepeatUseNew) return record->choice = kChoiceUseNew;
    if (repeat & kRepeatUseExisting) return record->choice = kChoiceUseExisting;
    const std::string other = GetIndexedString(kDifferenceTexts, otherDifferencesIndex);
    bool repeatTicked = false;
    const std::int16_t choice =
        Dialogs.conflict ? Dialogs.conflict(record, kindName, entryName, existingDescription, newDescription,
                                            other.c_str(), &repeatTicked)
                         : kChoiceUseExisting;
    if (repeatTicked) {
        const std::uint16_t bit = choice == kChoiceRename       ? kRepeatRename
                                  : choice == kChoiceAutoRename ? kRepeatAutoRename
                                  : choice == kChoiceUseNew     ? kRepeatUseNew
                                  : choice == kChoiceUseExisting ? kRepeatUseExisting
                                                                 : 0;
        record->repeatFlags = static_cast<std::uint16_t>(record->repeatFlags | bit);
    }
    return record->choice = choice;
}

bool ResolveAppendConflict(TableEditRecord* record, std::int16_t choice, const char* kindName, Handle description,
                           std::int16_t maxLength, AppendNameTest isNameFree, char* nameInOut, Handle table,
                           bool* useFoundOut) {
    *useFoundOut = false;
    switch (choice) {
    case kChoiceCancel: return false;
    case kChoiceUseNew:
    case kChoiceUseExisting: *useFoundOut = true; return false;
    case kChoiceRename: {
        char typed[256] = {};
        std::strncpy(typed, nameInOut, sizeof typed - 1);
        // The dialog tests the typed name itself, against this table.
        record->conflict.isNameFree = isNameFree;
        record->conflict.table = table;
        record->conflict.maxNameLength = maxLength;
        for (;;) {
            const std::int16_t answer =
                Dialogs.rename ? Dialogs.rename(record, kindName, typed, description) : kChoiceCancel;
            if (answer != kChoiceRename) {
                record->repeatFlags = 0;
                return true;
            }
            typed[std::max<std::int16_t>(maxLength, 2) - 1] = 0;
            if (typed[0] != 0 && isNameFree(table, typed)) break;
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(kindName), 0, 0);
            AlertErrorCode(kMessageNameInUse);
        }
        std::strcpy(nameInOut, typed);
        return false;
    }
    case kChoiceAutoRename: AutoRenameEntry(nameInOut, maxLength, isNameFree, table); return false;
    default: return false;
    }
}

bool PerformAppend(TableEditRecord* record) {
    const bool singleStyles = (record->flags & kAppendCallingDialog) && AppendRequestKind(*record) == kAppendStyleSheets;
    const bool reloadDefaults = !DocumentOpen() && !singleStyles;
    AppendTableSet targetBackup = DuplicateSet(record->target, !reloadDefaults);
    AppendTableSet sourceBackup = DuplicateSet(record->source, true);
    const TableEditRecord maps = *record;  // the maps and flags as they were

    Merge merge(record);
    bool cancelled = false;
    for (const KindInfo* info : {&kHJInfo, &kDashInfo, &kParaInfo, &kCharInfo, &kListInfo}) {
        if (info == &kParaInfo && !merge.AppendColours()) {
            cancelled = true;
            break;
        }
        if (!merge.AppendKind(*info)) {
            cancelled = true;
            break;
        }
    }
    if (!cancelled) {
        DropBackup(&targetBackup);
        DropBackup(&sourceBackup);
        return false;
    }
    // Names typed for entries stay on the source entries, in the order
    // the kinds are appended.
    for (const KindInfo* info : std::initializer_list<const KindInfo*>{&kHJInfo, &kDashInfo, nullptr, &kParaInfo, &kCharInfo, &kListInfo}) {
        if (!info) {
            for (const LongMapEntry& e : record->colourMap) {
                if (e.status != kMapRenamed && e.status != kMapAutoRenamed) continue;
                if (!sourceBackup.colours || !IsColorInList(sourceBackup.colours, e.sourceId)) continue;
                char name[256] = {};
                GetColorName(record->source.colours, e.sourceId, 0, sizeof name, name);
                SetColorName(sourceBackup.colours, e.sourceId, 0, name);
            }
            continue;
        }
        const MapRef map = MapOf(record, info->kind);
        Handle working = record->source.*info->table, backup = sourceBackup.*info->table;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(map.Size()) && i < Count(backup, info->size); i++) {
            const std::uint16_t status = map.Status(i);
            if (status == kMapRenamed || status == kMapAutoRenamed)
                std::memcpy(At(backup, info->size, i) + info->nameAt, At(working, info->size, i) + info->nameAt, kNameBytes);
        }
    }
    RestoreFromBackup(&record->source, &sourceBackup, true);
    if (reloadDefaults) {
        if (record->target.paraStyles) ReleaseDefaultParaStyles(record->target.paraStyles, false, true);
        record->target.paraStyles = kNoHandle;
        RestoreFromBackup(&record->target, &targetBackup, false);
        record->target.paraStyles = LoadDefaultParaStyles(true, false);
    } else {
        RestoreFromBackup(&record->target, &targetBackup, true);
    }
    record->hjMap = maps.hjMap;
    record->paraStyleMap = maps.paraStyleMap;
    record->charStyleMap = maps.charStyleMap;
    record->dashMap = maps.dashMap;
    record->listMap = maps.listMap;
    record->colourMap = maps.colourMap;
    record->extraColourMap = maps.extraColourMap;
    record->flags = maps.flags;
    return true;
}
