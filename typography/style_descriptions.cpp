#include "typography/style_descriptions.h"

#include <cstring>
#include <memory>

#include "model/document.h"
#include "platform/four_char_code.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "typography/description_text.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"

namespace {

constexpr std::int16_t kWords = 504;
constexpr std::int16_t kUnitHorizontalField = 108;
constexpr std::int16_t kUnitVerticalField = 109;
constexpr std::int16_t kUnitLeadingField = 110;
constexpr std::size_t kMostStyleText = 254;

DescriptionColorNameReader gColorNames = nullptr;

std::string Word(std::int16_t index) { return GetIndexedString(kWords, index); }

std::string Measure(std::int16_t unit, Fixed value) {
    char buffer[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, buffer);
    return buffer;
}

std::string Name(const char* name) { return std::string(name, strnlen(name, kStyleNameBytes - 1)); }

std::string Replace(std::string text, const char* marker, const std::string& value) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, std::strlen(marker), value);
    return text;
}

std::string ColorName(Handle colorList, std::uint16_t id) {
    if (gColorNames) return gColorNames(colorList, id);
    return id <= 8 ? GetIndexedString(7000, static_cast<std::int16_t>(id + 1)) : std::string();
}

std::string LeadingText(Fixed leading, bool incremental) {
    if (leading == 0 && !incremental) return GetIndexedString(500, 48);
    std::string text = Measure(kUnitLeadingField, leading);
    if (incremental && leading >= 0) text = "+" + text;
    return text;
}

std::string FontName(std::int16_t font, Handle fontList) {
    char installed[kFontFamilyNameSize] = {};
    if (font >= 1) GetFontNameByNumber(font, installed);
    if (installed[0]) return installed;
    std::string text = std::to_string(font) + ",";
    Handle names = fontList;
    bool loaded = false;
    if (names == kNoHandle && CurrentDocumentSlot >= 0) {
        if (DocumentRecord* document = GetDocumentRecord(CurrentDocumentSlot)) names = document->fontNameTables[0];
    }
    if (names == kNoHandle) {
        names = LoadResourceByType(MakeFourCharCode("FHDL"), 1);
        loaded = names != kNoHandle;
        if (loaded) DetachResourceHandle(names);
    }
    FontNameEntry entry;
    std::string found;
    if (FindFontEntry(names, kNoHandle, font, &entry, nullptr))
        found = entry.familyName[0] ? entry.familyName : entry.postScriptName;
    if (loaded) FreeHandle(names);
    if (found.empty()) found = installed;
    if (found.empty()) found = GetIndexedString(500, 100);
    return text + found;
}

// The frame both descriptions share: the name item, then the based-on
// marker, then the items that differ.
class Frame {
public:
    Frame(Handle text, std::int16_t* size, bool withName, const char* name) : text_(text), size_(size) {
        ClearDescription(text_, size_);
        if (withName) AppendDescription(text_, size_, Word(80).c_str(), Name(name).c_str());
        start_ = DescriptionLength(text_);
    }
    void Marker(const std::string& basedOnName) {
        basedOn_ = basedOnName;
        marker_ = basedOnName + " + ";
        AppendDescription(text_, size_, marker_.c_str(), nullptr);
    }
    void Item(const std::string& label, const std::string& value = std::string()) {
        AppendDescription(text_, size_, label.c_str(), value.c_str());
    }
    Handle text() const { return text_; }
    std::int16_t* size() const { return size_; }
    void Finish() {
        if (marker_.empty()) return;
        const std::string all = DescriptionString(text_);
        const std::size_t markerAt = start_ > 0 ? static_cast<std::size_t>(start_) + 4 : 0;
        if (all.substr(markerAt) == marker_) {
            TruncateDescription(text_, start_);
            Item(Word(33), basedOn_);
            return;
        }
        // The first difference continues the marker directly.
        const std::size_t afterMarker = markerAt + marker_.size();
        std::string joined = all.substr(0, afterMarker) + all.substr(afterMarker + 4);
        TruncateDescription(text_, 0);
        AppendDescriptionRaw(text_, size_, joined);
    }

private:
    Handle text_;
    std::int16_t* size_;
    std::int32_t start_ = 0;
    std::string marker_, basedOn_;
};

void CharacterItems(Frame& frame, const CharAttributeSet& c, const CharAttributeSet* base, Handle colorList,
                    Handle fontList) {
    if (!base || c.font != base->font) frame.Item(FontName(c.font, fontList));
    if (!base || c.size != base->size) frame.Item(Measure(kUnitPoints, c.size));
    static constexpr std::uint16_t kOrder[] = {kStyleBold,         kStyleItalic,    kStyleUnderline, kStyleWordUnderline,
                                               kStyleStrikeThrough, kStyleOutline,  kStyleShadow,    kStyleAllCaps,
                                               kStyleSmallCaps,    kStyleSuperscript, kStyleSubscript, kStyleSuperior};
    const std::uint16_t baseStyle = base ? base->style : 0;
    std::string styles;
    for (std::size_t i = 0; i < std::size(kOrder); i++) {
        const std::uint16_t bit = kOrder[i];
        if ((c.style & bit) == (baseStyle & bit)) continue;
        const std::string piece = std::string((c.style & bit) ? "+" : "-") + Word(static_cast<std::int16_t>(i + 2));
        const std::size_t added = (styles.empty() ? 0 : 1) + piece.size();
        if (static_cast<std::size_t>(DescriptionLength(frame.text())) + styles.size() + added > kMostStyleText) break;
        if (!styles.empty()) styles += ' ';
        styles += piece;
    }
    if (!styles.empty()) frame.Item(styles);
    else if (!base && c.style == 0) frame.Item(Word(1));
    if (!base || c.color != base->color) frame.Item(ColorName(colorList, c.color));
    if (!base || c.shade != base->shade) frame.Item(Word(16), Measure(kUnitPercent, c.shade));
    const bool vertical = c.flags & kCharScaleVertical;
    if (!base || c.scale != base->scale || vertical != static_cast<bool>(base->flags & kCharScaleVertical))
        frame.Item(Word(vertical ? 32 : 17), Measure(kUnitPercent, c.scale));
    if (!base || c.track != base->track) frame.Item(Word(49), Measure(kUnitNumber, c.track));
    if (!base || c.baselineShift != base->baselineShift || c.size != base->size) {
        const Fixed shift = static_cast<Fixed>(-(static_cast<std::int64_t>(c.baselineShift) * c.size >> 16));
        if (!base || c.baselineShift != base->baselineShift) frame.Item(Word(50), Measure(kUnitHorizontalField, shift));
    }
}

const CharStyleRecord* CharStyleAt(Handle table, std::int32_t number) {
    if (number < 1) return nullptr;
    std::int16_t index = static_cast<std::int16_t>(number);
    return reinterpret_cast<const CharStyleRecord*>(LookupStyleSheetOfKind(table, false, nullptr, &index, kLookupByNumber));
}

const ParaStyleRecord* ParaStyleAt(Handle table, std::int32_t number) {
    if (number < 1) return nullptr;
    std::int16_t index = static_cast<std::int16_t>(number);
    return reinterpret_cast<const ParaStyleRecord*>(LookupStyleSheetOfKind(table, true, nullptr, &index, kLookupByNumber));
}

// Locks a table while record pointers into it are held.
class Locked {
public:
    explicit Locked(Handle table) : table_(table), state_(GetHandleState(table)) {
        if (table_) LockHandle(table_);
    }
    ~Locked() {
        if (table_) SetHandleState(table_, state_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Handle table_;
    std::uint8_t state_;
};

bool SameTabs(Handle a, Handle b) {
    const std::int32_t sa = GetHandleSize(a), sb = GetHandleSize(b);
    return sa == sb && (sa == 0 || std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(sa)) == 0);
}

}  // namespace

void SetDescriptionColorNameReader(DescriptionColorNameReader reader) { gColorNames = reader; }

void DescribeCharStyle(const CharStyleRecord& record, bool withName, Handle text, std::int16_t* size,
                       Handle charTable, Handle colorList, Handle fontList) {
    const Locked lock(charTable);
    Frame frame(text, size, withName, record.header.name);
    const CharStyleRecord* base = record.header.basedOn > 0 ? CharStyleAt(charTable, record.header.basedOn) : nullptr;
    if (base) frame.Marker(Name(base->header.name));
    CharacterItems(frame, record.attributes, base ? &base->attributes : nullptr, colorList, fontList);
    frame.Finish();
}

void DescribeParaStyle(const ParaStyleRecord& record, bool withName, Handle text, std::int16_t* size,
                       Handle paraTable, Handle charTable, bool expandCharacter, Handle colorList, Handle fontList,
                       Handle hjTable) {
    const Locked lockParagraphs(paraTable);
    const Locked lockCharacters(charTable);
    Frame frame(text, size, withName, record.header.name);
    const ParaStyleRecord* baseRecord =
        record.header.basedOn > 0 ? ParaStyleAt(paraTable, record.header.basedOn) : nullptr;
    if (baseRecord) frame.Marker(Name(baseRecord->header.name));
    const ParaAttributeSet& p = record.paragraph;
    const ParaAttributeSet* b = baseRecord ? &baseRecord->paragraph : nullptr;
    auto differs = [&](auto ParaAttributeSet::*field) { return !b || p.*field != b->*field; };
    auto bitDiffers = [&](std::uint16_t bit) { return !b || (p.flags & bit) != (b->flags & bit); };

    if (differs(&ParaAttributeSet::language)) {
        const std::string language =
            GetIndexedString(499, static_cast<std::int16_t>(static_cast<std::uint8_t>(p.language) + 1));
        if (!language.empty()) frame.Item(language);
    }
    if (differs(&ParaAttributeSet::alignment) && p.alignment <= 4)
        frame.Item(Word(18), Word(static_cast<std::int16_t>(19 + p.alignment)));
    if ((!b && p.dropCapLines != 0) || (b && (p.dropCapLines != b->dropCapLines || p.dropCapChars != b->dropCapChars))) {
        if (p.dropCapLines == 0) frame.Item(Word(24));
        else
            frame.Item(Replace(Replace(Word(25), "^1", std::to_string(p.dropCapChars)), "^2",
                               std::to_string(p.dropCapLines)));
    }
    if (differs(&ParaAttributeSet::leftIndent)) frame.Item(Word(26), Measure(kUnitHorizontalField, p.leftIndent));
    if (differs(&ParaAttributeSet::firstIndent)) frame.Item(Word(27), Measure(kUnitHorizontalField, p.firstIndent));
    if (differs(&ParaAttributeSet::rightIndent)) frame.Item(Word(28), Measure(kUnitHorizontalField, p.rightIndent));
    if (differs(&ParaAttributeSet::leading) || bitDiffers(kParaIncrementalLeading))
        frame.Item(Word(29), LeadingText(p.leading, p.flags & kParaIncrementalLeading));
    for (auto [bit, on, off] : {std::tuple{kParaRuleAbove, 37, 36}, std::tuple{kParaRuleBelow, 39, 38}}) {
        if (p.flags & bit) {
            if (bitDiffers(bit)) frame.Item(Word(static_cast<std::int16_t>(on)));
        } else if (b && bitDiffers(bit)) {
            frame.Item(Word(static_cast<std::int16_t>(off)));
        }
    }
    if (differs(&ParaAttributeSet::spaceBefore)) frame.Item(Word(30), Measure(kUnitVerticalField, p.spaceBefore));
    if (differs(&ParaAttributeSet::spaceAfter)) frame.Item(Word(31), Measure(kUnitVerticalField, p.spaceAfter));
    if (differs(&ParaAttributeSet::hjIndex)) {
        std::int16_t index = p.hjIndex;
        if (const HJRecord* hj = LookupHJRecord(hjTable, nullptr, &index, kLookupByIndex); hj && hjTable)
            frame.Item(Word(41), Name(hj->name));
    }
    {
        const bool keep = p.flags & kParaKeepTogether, all = p.flags & kParaKeepAllLines;
        bool same = b && keep == static_cast<bool>(b->flags & kParaKeepTogether);
        if (same && keep) {
            same = all == static_cast<bool>(b->flags & kParaKeepAllLines) &&
                   (all || (p.keepStartLines == b->keepStartLines && p.keepEndLines == b->keepEndLines));
        }
        if (!same && (keep || b)) {
            if (!keep) frame.Item(Word(44));
            else if (all) frame.Item(Word(43));
            else
                frame.Item(Replace(Replace(Word(42), "^1", std::to_string(p.keepStartLines)), "^2",
                                   std::to_string(p.keepEndLines)));
        }
    }
    for (auto [bit, on, off] : {std::tuple{kParaKeepWithNext, 45, 46}, std::tuple{kParaLockToGrid, 47, 48}}) {
        if (p.flags & bit) {
            if (bitDiffers(bit)) frame.Item(Word(static_cast<std::int16_t>(on)));
        } else if (b && bitDiffers(bit)) {
            frame.Item(Word(static_cast<std::int16_t>(off)));
        }
    }
    const Handle tabs = record.tabs;
    const std::int32_t tabCount = GetHandleSize(tabs) / 8;
    if ((!baseRecord && tabCount > 0) || (baseRecord && !SameTabs(tabs, baseRecord->tabs))) {
        std::string label = Word(40);
        for (std::int32_t i = 0; i < tabCount && i < 5; i++) {
            if (i > 0) label += ", ";
            label += Measure(kUnitHorizontalField, DerefHandleAs<TabStop>(tabs)[i].position);
        }
        if (tabCount > 5) label += ", ...";
        frame.Item(label);
    }
    if (!baseRecord || record.header.nextStyle != baseRecord->header.nextStyle) {
        if (record.header.nextStyle == -1) {
            frame.Item(Word(34), Word(35));
        } else if (const ParaStyleRecord* next = ParaStyleAt(paraTable, record.header.nextStyle)) {
            frame.Item(Word(34), Name(next->header.name));
        }
    }
    if (charTable != kNoHandle && (!baseRecord || record.charStyle != baseRecord->charStyle ||
                                   (record.charStyle == kOwnCharStyle &&
                                    std::memcmp(&record.ownChars, &baseRecord->ownChars, sizeof record.ownChars) != 0))) {
        std::unique_ptr<CharStyleRecord> own;
        const CharStyleRecord* character = nullptr;
        if (record.charStyle == kOwnCharStyle) {
            own = std::make_unique<CharStyleRecord>();
            std::memset(own.get(), 0, sizeof *own);
            own->attributes = record.ownChars;
            character = own.get();
        } else {
            character = CharStyleAt(charTable, record.charStyle);
        }
        if (character && !expandCharacter) {
            frame.Item(Word(51), Name(character->header.name));
        } else if (character) {
            Handle inner = AllocateEmptyHandle();
            std::int16_t innerSize = 0;
            DescribeCharStyle(*character, !own, inner, &innerSize, charTable, colorList, fontList);
            const std::string described = DescriptionString(inner);
            FreeHandle(inner);
            AppendDescriptionRaw(frame.text(), frame.size(),
                                 (DescriptionLength(frame.text()) > 0 ? ";   " : "") + Word(51) + " (" + described + ")");
        }
    }
    frame.Finish();
}
