#include "files/append/append_dependencies.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "colour/colour_entries.h"
#include "colour/colour_tagged.h"
#include "files/append/append_merge.h"
#include "typography/warning_dialog.h"
#include "ui/application_preferences.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kDependencyWarning = 34;
constexpr std::uint8_t kWarningOffBit = 0x08;  // byte 31

std::int16_t Word(Handle table, std::int32_t size, std::int32_t index, std::int32_t at) {
    std::int16_t v;
    std::memcpy(&v, DerefHandleAs<std::uint8_t>(table) + index * size + at, 2);
    return v;
}
std::int32_t Count(Handle table, std::int32_t size) { return table ? GetHandleSize(table) / size : 0; }
const char* Name(Handle table, std::int32_t size, std::int32_t index, std::int32_t at) {
    return DerefHandleAs<char>(table) + index * size + at;
}

bool Included(const std::vector<AppendRow>& rows, const AppendRow& row) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const AppendRow& r) { return r.index == row.index && r.styleKind == row.styleKind; });
}

class Dependencies {
public:
    explicit Dependencies(TableEditRecord* record) : r_(record) {}

    std::int32_t Run() {
        IncludeListStyles();
        IncludeStyleReferences();
        IncludeInks();
        r_->extraColourCount = static_cast<std::int16_t>(r_->extraColourMap.size());
        return met_;
    }

private:
    TableEditRecord* r_;
    std::int32_t met_ = 0;

    // A row put into its place in row order, when it is still available.
    bool Include(int pane, const AppendRow& row, bool atEnd) {
        std::vector<AppendRow>& rows = r_->included[pane];
        if (Included(rows, row)) return false;
        if (atEnd) {
            rows.push_back(row);
        } else {
            const auto at = std::find_if(rows.begin(), rows.end(),
                                         [&](const AppendRow& r) { return AppendRowBefore(*r_, pane, row, r); });
            rows.insert(at, row);
        }
        return true;
    }

    void Style(std::int16_t reference, std::uint8_t kind) {
        if (reference < 1) return;
        met_++;
        const Handle table = kind == 0 ? r_->source.paraStyles : r_->source.charStyles;
        if (reference <= Count(table, kind == 0 ? 244 : 140))
            Include(kAppendStyleSheets, {kind, static_cast<std::int16_t>(reference - 1)}, true);
    }

    void IncludeListStyles() {
        const Handle lists = r_->source.lists;
        for (const AppendRow& row : std::vector<AppendRow>(r_->included[kAppendLists])) {
            if (row.index < 0 || row.index >= Count(lists, 324)) continue;
            for (const std::int32_t offset : {0, 6}) {
                for (std::int32_t level = 0; level < 32; level++) {
                    const std::int16_t reference = Word(lists, 324, row.index, 68 + level * 8 + offset);
                    if (reference < 1) break;
                    Style(reference, 0);
                }
            }
        }
        SortAdded(kAppendStyleSheets, 0);
    }

    // A colour a definition names: a colour of the source's list goes to
    // its place in row order (at the end while inks are worked through);
    // an ink the list does not show goes into the extra colour map.
    void Colour(std::int16_t id, bool atEnd = false) {
        const Handle colours = r_->source.colours;
        if (!colours) return;
        met_++;
        const ColorId colour = static_cast<ColorId>(id);
        if (!IsColorInList(colours, colour)) return;
        if (GetColorAttribute(colours, colour, 107)) {
            std::vector<LongMapEntry>& extra = r_->extraColourMap;
            if (std::any_of(extra.begin(), extra.end(), [&](const LongMapEntry& e) { return e.sourceId == colour; }))
                return;
            // Room for ten entries more at a time.
            if (extra.size() == extra.capacity()) extra.reserve(extra.size() + 10);
            extra.push_back({colour, kNoMapIndex, kMapCopied});
            return;
        }
        Include(kAppendColours, {0, id}, atEnd);
    }

    // The inks of every included Multi-Ink colour, and theirs in turn;
    // the rows added are put in row order afterwards.
    void IncludeInks() {
        const Handle colours = r_->source.colours;
        if (!colours) return;
        std::vector<AppendRow>& rows = r_->included[kAppendColours];
        const std::size_t start = rows.size();
        for (std::size_t n = 0; n < rows.size(); n++) {
            const ColorId id = static_cast<ColorId>(rows[n].index);
            if (GetColorKind(colours, id) != kColorKindMultiInk) continue;
            std::vector<ColorId> inks;
            const std::int64_t limit = CountAllTaggedItems(colours);
            std::int64_t steps = 0;
            for (std::uint16_t c = FirstMultiInkComponent(colours, id); c != 0 && steps++ <= limit;
                 c = NextMultiInkComponent(colours, c)) {
                MultiInkComponent component;
                if (GetMultiInkComponent(colours, c, &component)) inks.push_back(component.ink);
            }
            for (const ColorId ink : inks) Colour(static_cast<std::int16_t>(ink), true);
        }
        if (rows.size() > start) SortAdded(kAppendColours, start);
    }

    void IncludeStyleReferences() {
        std::vector<AppendRow>& rows = r_->included[kAppendStyleSheets];
        const std::size_t start = rows.size();
        const Handle para = r_->source.paraStyles, chars = r_->source.charStyles;
        for (std::size_t n = 0; n < rows.size(); n++) {
            const AppendRow row = rows[n];
            if (row.styleKind == 0 && row.index < Count(para, 244)) {
                const std::int16_t next = Word(para, 244, row.index, 74);
                if (next != row.index + 1 && next != -1) Style(next, 0);
                Style(Word(para, 244, row.index, 72), 0);
                Style(Word(para, 244, row.index, 84), 1);
                if (r_->source.hjs) {
                    const std::int16_t hj = Word(para, 244, row.index, 104);
                    met_++;
                    if (hj >= 0 && hj < Count(r_->source.hjs, 112)) Include(kAppendHJs, {0, hj}, false);
                }
                if (r_->source.dashes) {
                    for (const std::int32_t at : {140, 164}) {
                        const std::uint16_t id = static_cast<std::uint16_t>(Word(para, 244, row.index, at));
                        met_++;
                        for (std::int16_t d = 0; d < Count(r_->source.dashes, 252); d++)
                            if (static_cast<std::uint16_t>(Word(r_->source.dashes, 252, d, 168)) == id)
                                Include(kAppendDashes, {0, d}, false);
                    }
                }
                Colour(Word(para, 244, row.index, 142));
                Colour(Word(para, 244, row.index, 166));
                if (Word(para, 244, row.index, 68) != 1) Colour(Word(para, 244, row.index, 200));
            } else if (row.styleKind == 1 && row.index < Count(chars, 140)) {
                const std::int16_t next = Word(chars, 140, row.index, 74);
                if (next != row.index + 1 && next != -1) Style(next, 1);
                Style(Word(chars, 140, row.index, 72), 1);
                Colour(Word(chars, 140, row.index, 96));
            }
        }
        if (rows.size() > start) SortAdded(kAppendStyleSheets, start);
    }

    // The rows behind the end the list had move one by one to their place.
    void SortAdded(int pane, std::size_t start) {
        std::vector<AppendRow>& rows = r_->included[pane];
        if (start >= rows.size()) return;
        std::vector<AppendRow> added(rows.begin() + static_cast<std::ptrdiff_t>(start), rows.end());
        rows.resize(start);
        for (const AppendRow& row : added) {
            const auto at = std::find_if(rows.begin(), rows.end(),
                                         [&](const AppendRow& r) { return AppendRowBefore(*r_, pane, row, r); });
            rows.insert(at, row);
        }
    }
};

}  // namespace

bool AppendRowBefore(const TableEditRecord& record, int pane, const AppendRow& a, const AppendRow& b) {
    const AppendTableSet& s = record.source;
    switch (pane) {
    case kAppendStyleSheets: {
        const auto name = [&](const AppendRow& r) {
            return r.styleKind == 0 ? Name(s.paraStyles, 244, r.index, 0) : Name(s.charStyles, 140, r.index, 0);
        };
        const int order = strncasecmp(name(a), name(b), 64);
        return order != 0 ? order < 0 : a.styleKind < b.styleKind;
    }
    case kAppendDashes: {
        const std::uint8_t ka = DerefHandleAs<std::uint8_t>(s.dashes)[a.index * 252 + 170];
        const std::uint8_t kb = DerefHandleAs<std::uint8_t>(s.dashes)[b.index * 252 + 170];
        if (ka != kb) return ka < kb;
        return strncasecmp(Name(s.dashes, 252, a.index, 176), Name(s.dashes, 252, b.index, 176), 64) < 0;
    }
    case kAppendHJs: return strncasecmp(Name(s.hjs, 112, a.index, 48), Name(s.hjs, 112, b.index, 48), 64) < 0;
    case kAppendLists: return strncasecmp(Name(s.lists, 324, a.index, 0), Name(s.lists, 324, b.index, 0), 64) < 0;
    case kAppendColours: {
        if (!s.colours) return false;
        char na[256] = {}, nb[256] = {};
        GetColorName(s.colours, static_cast<ColorId>(a.index), 0, sizeof na, na);
        GetColorName(s.colours, static_cast<ColorId>(b.index), 0, sizeof nb, nb);
        return strcasecmp(na, nb) < 0;
    }
    default: return false;
    }
}

std::int32_t IncludeAppendDependencies(TableEditRecord* record) { return Dependencies(record).Run(); }

bool ValidateAppendDialog(TableEditRecord* record) {
    const std::int32_t met = IncludeAppendDependencies(record);
    auto* preferences = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    if (met > 0 && !(preferences && (preferences[31] & kWarningOffBit))) {
        const std::int16_t ticked = ShowAlertMessage(kDependencyWarning, -1, -1, -1);  // the default template and information icon
        if (ticked == 1 && preferences) preferences[31] = static_cast<std::uint8_t>(preferences[31] | kWarningOffBit);
    }
    return !PerformAppend(record);
}
