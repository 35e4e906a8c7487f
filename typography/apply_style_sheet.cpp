#include "typography/apply_style_sheet.h"

#include <cstring>
#include <memory>

#include "model/document.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "typography/style_tables.h"

namespace {

constexpr std::int16_t kCharStyleAttribute = 20;
constexpr std::int16_t kParaStyleAttribute = 55;

template <typename T>
void Follow(T& text, const T& oldValue, const T& newValue) {
    if (text == oldValue) text = newValue;
}

// The merge rule for a field: with no old record the new value is taken.
template <typename T>
void Merge(T& text, const T* oldValue, const T& newValue) {
    if (!oldValue || text == *oldValue) text = newValue;
}

bool SameTabs(Handle a, Handle b) {
    const std::int32_t sa = GetHandleSize(a), sb = GetHandleSize(b);
    if (sa != sb) return false;
    return sa == 0 || std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(sa)) == 0;
}

std::unique_ptr<CharStyleRecord> OwnCharacterRecord(const ParaStyleRecord& paragraph) {
    auto record = std::make_unique<CharStyleRecord>();
    std::memset(record.get(), 0, sizeof *record);
    record->header.workingNumber = static_cast<std::uint16_t>(kOwnCharStyle);
    record->header.flags = kSheetIsCharacter;
    record->attributes = paragraph.ownChars;
    return record;
}

const ParaStyleRecord* ParaStyleAt(Handle table, std::int32_t number) {
    if (number < 1) return nullptr;
    std::int16_t index = static_cast<std::int16_t>(number);
    return reinterpret_cast<const ParaStyleRecord*>(LookupStyleSheetOfKind(table, true, nullptr, &index, kLookupByNumber));
}

CharStyleRecord* CharStyleAt(Handle table, std::int32_t number) {
    if (number < 1 || number >= kConvertedStyleSheet) return nullptr;
    std::int16_t index = static_cast<std::int16_t>(number);
    return reinterpret_cast<CharStyleRecord*>(LookupStyleSheetOfKind(table, false, nullptr, &index, kLookupByNumber));
}

// Locks a table for as long as record pointers into it are held.
class TableLock {
public:
    explicit TableLock(Handle table) : table_(table), state_(GetHandleState(table)) {
        if (table_) LockHandle(table_);
    }
    ~TableLock() {
        if (table_) SetHandleState(table_, state_);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    Handle table_;
    std::uint8_t state_;
};

DocumentRecord* StoryDocument(Handle story) { return GetDocumentRecord(GetStoryDocument(story)); }

}  // namespace

void MergeCharStyleIntoAttrs(const CharStyleRecord* oldStyle, const CharStyleRecord& newStyle,
                             CharAttributeSet* attributes, bool fullMerge) {
    CharAttributeSet& text = *attributes;
    const CharAttributeSet& next = newStyle.attributes;
    const CharAttributeSet* old = oldStyle ? &oldStyle->attributes : nullptr;
    if (!old && fullMerge) {
        text = next;
        return;
    }
    if (old && fullMerge) {
        if (text.font == old->font) {
            text.font = next.font;
            text.script = next.script;
        }
        Follow(text.size, old->size, next.size);
    }
    // Type styles: bits the text added are its own, and so is each pair
    // that one of them belongs to.
    const std::uint16_t kept = old ? static_cast<std::uint16_t>(text.style & ~old->style) : text.style;
    std::uint16_t mask = old ? static_cast<std::uint16_t>(text.style ^ old->style) : text.style;
    for (std::uint16_t pair : {kStylePairUnderline, kStylePairCaps, kStylePairScript}) {
        if (kept & pair) mask |= pair;
    }
    text.style = static_cast<std::uint16_t>((next.style & ~mask) | kept);
    const std::uint16_t vertical = text.flags & kCharScaleVertical;
    if (!old || (text.scale == old->scale && vertical == (old->flags & kCharScaleVertical))) {
        text.scale = next.scale;
        text.flags = static_cast<std::uint16_t>((text.flags & ~kCharScaleVertical) | (next.flags & kCharScaleVertical));
    }
    if (!old) text.color = next.color;
    else if (fullMerge) Follow(text.color, old->color, next.color);
    Merge(text.shade, old ? &old->shade : nullptr, next.shade);
    Merge(text.kern, old ? &old->kern : nullptr, next.kern);
    Merge(text.track, old ? &old->track : nullptr, next.track);
    Merge(text.baselineShift, old ? &old->baselineShift : nullptr, next.baselineShift);
    Merge(text.specialKind, old ? &old->specialKind : nullptr, next.specialKind);
}

void MergeParaStyleIntoAttrs(const ParaStyleRecord* oldStyle, const ParaStyleRecord& newStyle,
                             ParaAttributeSet* attributes, Handle* tabs, bool fullMerge) {
    ParaAttributeSet& text = *attributes;
    const ParaAttributeSet& next = newStyle.paragraph;
    const ParaAttributeSet* old = oldStyle ? &oldStyle->paragraph : nullptr;
    auto merge = [&](auto& field, const auto& oldField, const auto& newField) {
        if (!old || field == oldField) field = newField;
    };
    const ParaAttributeSet none{};
    const ParaAttributeSet& o = old ? *old : none;
    merge(text.byte2, o.byte2, next.byte2);
    merge(text.alignment, o.alignment, next.alignment);
    merge(text.dropCapLines, o.dropCapLines, next.dropCapLines);
    merge(text.dropCapChars, o.dropCapChars, next.dropCapChars);
    merge(text.keepStartLines, o.keepStartLines, next.keepStartLines);
    merge(text.keepEndLines, o.keepEndLines, next.keepEndLines);
    // Flag bits one by one; incremental leading only together with the leading.
    std::uint16_t flags = text.flags;
    for (std::uint16_t bit = 0x0001; bit <= 0x0400; bit = static_cast<std::uint16_t>(bit << 1)) {
        if (bit == kParaIncrementalLeading) continue;
        if (!old || (flags & bit) == (o.flags & bit)) flags = static_cast<std::uint16_t>((flags & ~bit) | (next.flags & bit));
    }
    if (!old || ((text.flags & kParaIncrementalLeading) == (o.flags & kParaIncrementalLeading) && text.leading == o.leading)) {
        flags = static_cast<std::uint16_t>((flags & ~kParaIncrementalLeading) | (next.flags & kParaIncrementalLeading));
        text.leading = next.leading;
    }
    constexpr std::uint16_t kHighBits = 0xF800;
    if (!old || (text.flags & kHighBits) == (o.flags & kHighBits))
        flags = static_cast<std::uint16_t>((flags & ~kHighBits) | (next.flags & kHighBits));
    text.flags = flags;
    if (fullMerge || !old) {
        merge(text.hjIndex, o.hjIndex, next.hjIndex);
        merge(text.ruleAbove.color, o.ruleAbove.color, next.ruleAbove.color);
        merge(text.ruleBelow.color, o.ruleBelow.color, next.ruleBelow.color);
    }
    merge(text.language, o.language, next.language);
    merge(text.leftIndent, o.leftIndent, next.leftIndent);
    merge(text.firstIndent, o.firstIndent, next.firstIndent);
    merge(text.rightIndent, o.rightIndent, next.rightIndent);
    merge(text.spaceBefore, o.spaceBefore, next.spaceBefore);
    merge(text.spaceAfter, o.spaceAfter, next.spaceAfter);
    merge(text.reserved36, o.reserved36, next.reserved36);
    for (auto [t, ol, ne] : {std::tuple{&text.ruleAbove, &o.ruleAbove, &next.ruleAbove},
                             std::tuple{&text.ruleBelow, &o.ruleBelow, &next.ruleBelow}}) {
        merge(t->width, ol->width, ne->width);
        merge(t->style, ol->style, ne->style);
        merge(t->shade, ol->shade, ne->shade);
        merge(t->fromLeft, ol->fromLeft, ne->fromLeft);
        merge(t->fromRight, ol->fromRight, ne->fromRight);
        merge(t->offset, ol->offset, ne->offset);
    }
    merge(text.tabList, o.tabList, next.tabList);
    if (!tabs) return;
    const Handle oldTabs = oldStyle ? oldStyle->tabs : kNoHandle;
    if (*tabs != kNoHandle) {
        if (oldTabs != kNoHandle && SameTabs(*tabs, oldTabs)) *tabs = newStyle.tabs;
    } else if (oldTabs == kNoHandle || GetHandleSize(oldTabs) == 0) {
        *tabs = newStyle.tabs;
    }
}

void ApplyCharFormatToSelection(Handle story, std::int16_t selector, std::int32_t value,
                                const CharFormatRecord* format) {
    // Each run keeps its own special-kind word as the set is laid over it.
    if (selector == 0) {
        if (!format) return;
        SetCharAttribute(story, 0, 0, &format->attributes, true);
        SetCharAttribute(story, kCharStyleAttribute, format->styleSheet, nullptr, true);
        return;
    }
    SetCharAttribute(story, selector, value, nullptr, true);
}

void ReapplyCharStyleToRange(Handle story, const CharStyleRecord* oldStyle, const CharStyleRecord* newStyle,
                             Handle charTable) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    const std::int16_t slot = GetStoryDocument(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const TableLock lock(charTable);
    bool changed = false;
    for (std::int32_t at = start; at < end;) {
        std::int32_t runIndex = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(story, at, &runIndex, &runStart, true);
        const TextRunEntry* runs = GetCharRuns(story);
        if (format < 0 || !runs) break;
        const std::int32_t pieceEnd = std::min(end, runStart + runs[runIndex].length);
        if (pieceEnd <= at) break;
        CharFormatRecord record;
        if (GetCharFormatRecord(slot, format, &record) &&
            (!oldStyle || record.styleSheet == oldStyle->header.workingNumber)) {
            SetStorySelection(story, at, pieceEnd);
            if (newStyle) {
                CharFormatRecord merged = record;
                if (record.styleSheet != 0) {
                    const CharStyleRecord* oldSide = oldStyle ? oldStyle : CharStyleAt(charTable, record.styleSheet);
                    MergeCharStyleIntoAttrs(oldSide, *newStyle, &merged.attributes, true);
                } else {
                    merged.attributes = newStyle->attributes;
                }
                merged.styleSheet = newStyle->header.workingNumber;
                ApplyCharFormatToSelection(story, 0, 0, &merged);
            } else {
                SetCharAttribute(story, kCharStyleAttribute, 0, nullptr, true);
            }
            changed = true;
        }
        at = pieceEnd;
    }
    SetStorySelection(story, start, end);
    if (changed) NoteStoryTextChange(story, start, end - start, kChangeRestyle);
}

void ReapplyParaStyleToRange(Handle story, const std::uint8_t* oldBytes, const std::uint8_t* newBytes,
                             Handle paraTable, Handle charTable, std::int32_t firstRun, std::int32_t endRun,
                             std::int32_t offset) {
    if (!DerefStory(story)) return;
    const std::int16_t slot = GetStoryDocument(story);
    const TableLock lock(charTable);
    auto isCharacter = [](const std::uint8_t* bytes) {
        return bytes && (reinterpret_cast<const StyleSheetHeader*>(bytes)->flags & kSheetIsCharacter);
    };
    const auto* oldStyle = reinterpret_cast<const ParaStyleRecord*>(oldBytes);
    const auto* newStyle = reinterpret_cast<const ParaStyleRecord*>(newBytes);
    std::int32_t at = offset;
    for (std::int32_t run = firstRun; run < endRun; run++) {
        const TextRunEntry* runs = GetParaRuns(story);
        const StoryRecord* s = DerefStory(story);
        if (!runs || run >= s->paraRunCount) break;
        const TextRunEntry entry = runs[run];
        const std::int32_t paragraphEnd = at + entry.length;
        SetStorySelection(story, at, paragraphEnd);
        if (isCharacter(oldBytes) || isCharacter(newBytes)) {
            ReapplyCharStyleToRange(story, reinterpret_cast<const CharStyleRecord*>(oldBytes),
                                    reinterpret_cast<const CharStyleRecord*>(newBytes), charTable);
            at = paragraphEnd;
            continue;
        }
        ParaFormatRecord format;
        if (!GetParaFormatRecord(slot, entry.format, &format) ||
            (oldStyle && format.styleSheet != oldStyle->header.workingNumber)) {
            at = paragraphEnd;
            continue;
        }
        const ParaStyleRecord* current = oldStyle ? oldStyle : ParaStyleAt(paraTable, format.styleSheet);
        const std::int16_t oldChar = current ? current->charStyle : 0;
        const std::int16_t newChar = newStyle ? newStyle->charStyle : 0;
        if (newStyle) {
            ParaFormatRecord whole = format;
            Handle tabs = kNoHandle;
            if (current) {
                if (const TabListEntry* shared = GetTabListEntry(slot, format.attributes.tabList)) tabs = shared->stops;
                MergeParaStyleIntoAttrs(current, *newStyle, &whole.attributes, &tabs, true);
            } else {
                whole.attributes = newStyle->paragraph;
                tabs = newStyle->tabs;
            }
            whole.styleSheet = newStyle->header.workingNumber;
            // The format refers to its tabs through the document's shared lists.
            std::int16_t held = -1;
            if (GetHandleSize(tabs) > 0) held = AddSharedTabListIn(slot, DerefHandleAs<TabStop>(tabs), GetHandleSize(tabs) / 8);
            whole.attributes.tabList = held;
            SetParaAttribute(story, 0, 0, &whole);
            if (held >= 0) ReleaseSharedTabListIn(slot, held);
        } else {
            SetParaAttribute(story, kParaStyleAttribute, 0, nullptr);
        }
        if (entry.length == 0 || (oldChar == newChar && oldChar != kOwnCharStyle)) {
            at = paragraphEnd;
            continue;
        }
        std::unique_ptr<CharStyleRecord> oldOwn, newOwn;
        CharStyleRecord* oldSide = nullptr;
        CharStyleRecord* newSide = nullptr;
        if (oldChar == kOwnCharStyle && current) oldSide = (oldOwn = OwnCharacterRecord(*current)).get();
        else if ((oldSide = CharStyleAt(charTable, oldChar))) oldSide->header.workingNumber = static_cast<std::uint16_t>(oldChar);
        if (newChar == kOwnCharStyle && newStyle) newSide = (newOwn = OwnCharacterRecord(*newStyle)).get();
        else if ((newSide = CharStyleAt(charTable, newChar))) newSide->header.workingNumber = static_cast<std::uint16_t>(newChar);
        SetStorySelection(story, at, paragraphEnd);
        ReapplyCharStyleToRange(story, oldSide, newSide, charTable);
        if (oldSide && !oldOwn) oldSide->header.workingNumber = 0;
        if (newSide && !newOwn) newSide->header.workingNumber = 0;
        at = paragraphEnd;
    }
}

bool ApplyParaStyleSheet(std::uint16_t number, bool /*hideSelection*/, bool isParagraph) {
    const Handle story = GetBoxStory(CurrentTextBox);
    StoryRecord* s = DerefStory(story);
    DocumentRecord* document = StoryDocument(story);
    if (!s || !document) return true;
    const std::int16_t slot = GetStoryDocument(story);
    const std::int32_t index = number >= 1 && number < kNoStyleSheet ? number - 1 : number == kNoStyleSheet ? -2 : -1;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const bool empty = start == end;
    const std::uint16_t rememberedChar = s->insertionCharStyle;
    const Handle paraTable = document->paragraphStyles, charTable = document->characterStyles;
    // The own character attributes of the insertion point's paragraph style
    // sheet stand for its character style when that is No Style.
    std::unique_ptr<CharStyleRecord> ownOld;
    if (empty && rememberedChar == kNoStyleSheet) {
        if (const ParaStyleRecord* para = ParaStyleAt(paraTable, s->insertionParaStyle)) ownOld = OwnCharacterRecord(*para);
    }
    std::unique_ptr<CharStyleRecord> captured;
    bool insertionSet = false;
    if (!isParagraph) {
        if (empty) {
            if (index == -2) {
                captured = std::make_unique<CharStyleRecord>();
                std::memset(captured.get(), 0, sizeof *captured);
                captured->attributes = s->insertionChar;
                s->insertionCharStyle = kNoStyleSheet;
            } else {
                s->insertionCharStyle = index >= 0 ? number : 0;
            }
            insertionSet = true;
        } else if (index == -1) {
            SetCharAttribute(story, kCharStyleAttribute, 0, nullptr, true);
            DerefStory(story)->insertionCharStyle = 0;
        } else if (index >= 0) {
            const TableLock lock(charTable);
            if (CharStyleRecord* style = CharStyleAt(charTable, number)) {
                style->header.workingNumber = number;
                std::unique_ptr<CharStyleRecord> oldSide;
                if (rememberedChar == kNoStyleSheet) {
                    if (const ParaStyleRecord* para = ParaStyleAt(paraTable, s->insertionParaStyle))
                        oldSide = OwnCharacterRecord(*para);
                }
                ReapplyCharStyleToRange(story, oldSide.get(), style, charTable);
                style->header.workingNumber = 0;
            }
        }
    } else {
        // A selection ending at the start of a paragraph leaves that paragraph alone.
        const std::int32_t last = !empty && end < s->length ? end - 1 : end;
        std::int32_t firstRun = 0, lastRun = 0, firstStart = 0, lastStart = 0;
        FindParaRunAt(story, start, &firstRun, &firstStart);
        FindParaRunAt(story, last, &lastRun, &lastStart);
        if (index == -1) {
            const TextRunEntry* runs = GetParaRuns(story);
            SetStorySelection(story, firstStart, lastStart + runs[lastRun].length);
            SetCharAttribute(story, kCharStyleAttribute, 0, nullptr, true);
            SetParaAttribute(story, kParaStyleAttribute, 0, nullptr);
            DerefStory(story)->insertionCharStyle = 0;
        } else if (index == -2) {
            // No Style: the paragraphs keep their attributes under no style sheet.
            const TextRunEntry* runs = GetParaRuns(story);
            SetStorySelection(story, firstStart, lastStart + runs[lastRun].length);
            SetParaAttribute(story, kParaStyleAttribute, kNoStyleSheet, nullptr);
        } else {
            const TableLock lock(paraTable);
            auto* style = reinterpret_cast<ParaStyleRecord*>(
                index >= 0 ? const_cast<ParaStyleRecord*>(ParaStyleAt(paraTable, number)) : nullptr);
            if (style) {
                const TextRunEntry* runs = GetParaRuns(story);
                if (runs[lastRun].length == 0) {
                    DerefStory(story)->insertionCharStyle =
                        style->charStyle == kOwnCharStyle ? kNoStyleSheet : static_cast<std::uint16_t>(style->charStyle);
                    if (style->charStyle == kOwnCharStyle) captured = OwnCharacterRecord(*style);
                    insertionSet = true;
                }
                style->header.workingNumber = number;
                ReapplyParaStyleToRange(story, nullptr, reinterpret_cast<const std::uint8_t*>(style), paraTable,
                                        charTable, firstRun, lastRun + 1, firstStart);
                style->header.workingNumber = 0;
            }
        }
    }
    SetStorySelection(story, start, end);
    s = DerefStory(story);
    if (!empty || !insertionSet) {
        UpdateInsertionCharFormat(story);
    } else {
        const std::uint16_t now = s->insertionCharStyle;
        const TableLock lock(charTable);
        if (now != kNoStyleSheet && now != 0 && now != rememberedChar) {
            if (const CharStyleRecord* style = CharStyleAt(charTable, now)) {
                const CharStyleRecord* oldSide =
                    rememberedChar == kNoStyleSheet ? ownOld.get() : CharStyleAt(charTable, rememberedChar);
                CharAttributeSet attributes = s->insertionChar;
                if (oldSide) MergeCharStyleIntoAttrs(oldSide, *style, &attributes, true);
                else attributes = style->attributes;
                DerefStory(story)->insertionChar = attributes;
            }
        } else if (now == kNoStyleSheet && captured) {
            const CharStyleRecord* oldSide =
                rememberedChar == kNoStyleSheet ? ownOld.get() : CharStyleAt(charTable, rememberedChar);
            CharAttributeSet attributes = s->insertionChar;
            if (oldSide) MergeCharStyleIntoAttrs(oldSide, *captured, &attributes, true);
            else attributes = captured->attributes;
            DerefStory(story)->insertionChar = attributes;
        }
        if (DerefStory(story)->length == 0) {
            const std::int16_t savedSlot = CurrentDocumentSlot;
            DocumentRecord* saved = CurrentDocument;
            CurrentDocumentSlot = slot;
            CurrentDocument = document;
            MarkDocumentModified();
            CurrentDocumentSlot = savedSlot;
            CurrentDocument = saved;
        }
    }
    return true;
}

void SyncEmptyStoryRuns(ItemRecord* item) {
    if (!item) return;
    auto one = [](ItemRecord* box) {
        if (box->kind != kItemTextBox) return;
        const TextBoxRecord* text = static_cast<TextBoxRecord*>(box);
        if (text->previousBox != kNoItem) return;
        SyncEmptyStoryRuns(GetBoxStory(box));
    };
    if (item->kind != kItemSpread) {
        one(item);
        return;
    }
    for (ItemRecord* at = ItemAt(item->next); at && at != item; at = ItemAt(at->next)) one(at);
}
