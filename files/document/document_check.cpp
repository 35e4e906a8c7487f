#include "files/document/document_check.h"

#include <cstring>
#include <utility>
#include <vector>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_validation.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/default_para_styles.h"

namespace {

// Once a pass has checked the colour list, the list stays as it is, so each
// colour id is looked up in it once: the list's bucket chains lengthen with
// its colours, and the pass asks about two or three colours of every item.
struct ColorAnswers {
    Handle list = kNoHandle;
    std::vector<std::uint8_t> known;  // by id: 0 not asked yet, 1 in the list, 2 not
};
ColorAnswers* gColorAnswers = nullptr;

// The document's own colour list, when it has one, decides.
bool ColorInDocumentList(std::uint16_t color) {
    if (!CurrentDocument || CurrentDocument->colorList == kNoHandle) return true;
    ColorAnswers* answers = gColorAnswers;
    if (!answers || answers->list != CurrentDocument->colorList) return IsColorInList(CurrentDocument->colorList, color);
    std::uint8_t& known = answers->known[color];
    if (known == 0) known = IsColorInList(CurrentDocument->colorList, color) ? 1 : 2;
    return known == 1;
}
bool CheckDocumentColorList(bool repair) {
    if (!CurrentDocument || CurrentDocument->colorList == kNoHandle) return false;
    return ValidateColorList(CurrentDocument->colorList, repair) != 0;
}

ColorIdTest gColorKnown = &ColorInDocumentList;
ColorListCheck gColorListCheck = &CheckDocumentColorList;
std::uint32_t gLastFlags = 0;

constexpr std::uint16_t kBlack = 1;
constexpr std::int16_t kNoCharStyle = -2;
// Offsets inside the stored records.
constexpr std::size_t kCharFormatColor = offsetof(CharFormatRecord, attributes) + offsetof(CharAttributeSet, color);
constexpr std::size_t kParaFormatHj = offsetof(ParaFormatRecord, attributes) + offsetof(ParaAttributeSet, hjIndex);
constexpr std::size_t kParaFormatRuleColors[2] = {
    offsetof(ParaFormatRecord, attributes) + offsetof(ParaAttributeSet, ruleAbove) + offsetof(ParaRule, color),
    offsetof(ParaFormatRecord, attributes) + offsetof(ParaAttributeSet, ruleBelow) + offsetof(ParaRule, color)};
constexpr std::size_t kCharStyleColor = kCharStyleAttributes + offsetof(CharAttributeSet, color);
constexpr std::size_t kParaStyleHj = kParaStyleAttributes + offsetof(ParaAttributeSet, hjIndex);
constexpr std::size_t kParaStyleRuleColors[2] = {
    kParaStyleAttributes + offsetof(ParaAttributeSet, ruleAbove) + offsetof(ParaRule, color),
    kParaStyleAttributes + offsetof(ParaAttributeSet, ruleBelow) + offsetof(ParaRule, color)};

bool Repairing(std::int16_t mode) { return mode == kCheckRepair; }

template <typename T>
T Read(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T>
void Write(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

std::uint8_t* Bytes(Handle handle) { return handle ? static_cast<std::uint8_t*>(DerefHandle(handle)) : nullptr; }

// Whole records only: a stray tail is cut off in either mode.
std::int32_t WholeRecords(Handle table, std::int32_t recordSize) {
    if (table == kNoHandle) return 0;
    const std::int32_t size = GetHandleSize(table);
    const std::int32_t count = size / recordSize;
    if (size != count * recordSize) ResizeHandle(table, count * recordSize);
    return count;
}

std::uint32_t TestColorAt(std::uint8_t* at, std::int16_t mode) {
    std::uint16_t color = Read<std::uint16_t>(at);
    const std::uint32_t found = CheckColorReference(&color, mode);
    if (found) Write(at, color);
    return found;
}

Handle CopyOfResource(const char (&type)[5], std::int16_t id) {
    const Handle resource = LoadResourceByType(MakeFourCharCode(type), id);
    if (resource == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    const std::int32_t size = GetHandleSize(resource);
    if (size <= 0) return AllocateHandle(0);
    CopyBytesToNewHandle(DerefHandle(resource), &copy, size);
    return copy;
}

void ReplaceTable(Handle* field, Handle replacement) {
    if (replacement == kNoHandle) return;
    if (*field != kNoHandle) FreeHandle(*field);
    *field = replacement;
}

bool IsAnchorFormat(const CharFormatRecord& format) {
    return format.attributes.specialKind == kSpecialAnchor;
}

// A table of runs: formats counted down, lengths summed, mended in repair mode.
std::uint32_t CheckRuns(Handle runs, std::int32_t* runCount, std::int32_t length, bool character,
                        std::vector<std::int32_t>& uses, Handle pool, std::int32_t poolCount, std::int16_t mode,
                        std::int32_t* anchorRuns, bool* changed) {
    std::uint32_t flags = 0;
    if (runs == kNoHandle || *runCount <= 0) return 0;
    const std::int32_t available = GetHandleSize(runs) / std::int32_t(sizeof(TextRunEntry));
    if (*runCount > available) return kDamageSerious | (character ? kDamageCharRunLength : kDamageParaRunLength);
    const std::uint32_t formatFlag = character ? kDamageCharRunFormat : kDamageParaRunFormat;
    std::int64_t sum = 0;
    std::int32_t longest = 0, longestIndex = -1;
    for (std::int32_t i = *runCount - 1; i >= 0; i--) {
        auto* entries = static_cast<TextRunEntry*>(DerefHandle(runs));
        TextRunEntry& run = entries[i];
        if (run.format >= 0 && run.format < poolCount) {
            uses[static_cast<std::size_t>(run.format)]--;
            if (character && IsAnchorFormat(static_cast<const CharFormatRecord*>(DerefHandle(pool))[run.format]))
                ++*anchorRuns;
        } else {
            flags |= formatFlag;
            if (Repairing(mode) && poolCount > 0) {
                run.format = 0;
                if (character)
                    static_cast<CharFormatRecord*>(DerefHandle(pool))[0].useCount++;
                else
                    static_cast<ParaFormatRecord*>(DerefHandle(pool))[0].useCount++;
                *changed = true;
            }
        }
        if (run.length < 0 || run.length > length) {
            flags |= kDamageSerious | (character ? kDamageCharRunLength : kDamageParaRunLength);
            continue;
        }
        // An empty paragraph run is the paragraph after a story's last
        // return: only empty character runs are damage.
        if (run.length == 0 && length > 0 && !character) continue;
        if (run.length == 0 && length > 0) {
            flags |= kDamageCharRunLength;
            if (Repairing(mode)) {
                // The empty run goes; its format is not used by it.
                if (run.format >= 0 && run.format < poolCount) uses[static_cast<std::size_t>(run.format)]++;
                std::memmove(&entries[i], &entries[i + 1], std::size_t(*runCount - i - 1) * sizeof(TextRunEntry));
                --*runCount;
                ResizeHandle(runs, *runCount * std::int32_t(sizeof(TextRunEntry)));
                if (longestIndex > i) longestIndex--;
                *changed = true;
            }
            continue;
        }
        sum += run.length;
        if (run.length > longest) {
            longest = run.length;
            longestIndex = i;
        }
    }
    if (sum != length && !(flags & kDamageSerious)) {
        flags |= kDamageRunSum;
        const std::int64_t surplus = sum - length;
        if (surplus >= longest && surplus > 0) {
            flags |= kDamageSerious;
        } else if (Repairing(mode) && *runCount > 0) {
            auto* entries = static_cast<TextRunEntry*>(DerefHandle(runs));
            if (surplus < 0)
                entries[*runCount - 1].length += static_cast<std::int32_t>(-surplus);
            else if (longestIndex >= 0)
                entries[longestIndex].length -= static_cast<std::int32_t>(surplus);
            *changed = true;
        }
    }
    return flags;
}

struct Tables {
    std::int32_t charFormats = 0, paraFormats = 0;
};
Tables gTables;

// Deletes the anchor characters (each with its two id characters) whose
// anchored item cannot be found, from the end of the story back.
void DeleteOrphanAnchors(TextBoxRecord* box) {
    const Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    if (!record || record->charRuns == kNoHandle) return;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;  // anchor runs: start, end
    std::int32_t at = 0;
    const auto* runs = static_cast<const TextRunEntry*>(DerefHandle(record->charRuns));
    for (std::int32_t i = 0; i < record->charRunCount; i++) {
        const std::int32_t format = runs[i].format;
        if (format >= 0 && format < gTables.charFormats &&
            IsAnchorFormat(static_cast<const CharFormatRecord*>(DerefHandle(CurrentDocument->charFormatPool))[format]))
            ranges.emplace_back(at, at + runs[i].length);
        at += runs[i].length;
    }
    bool changed = false;
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        for (std::int32_t offset = range->second - 1; offset >= range->first; offset--) {
            if (GetAnchorIdAt(story, offset) == 0 || FindStoryAnchoredItem(story, offset)) continue;
            DeleteStoryText(box, offset, offset + 3);
            changed = true;
        }
    if (changed)
        if (StoryRecord* s = DerefStory(story)) s->flagByte |= kStoryFormatChanged;
}

}  // namespace

void SetColorChecks(ColorIdTest known, ColorListCheck listCheck) {
    gColorKnown = known ? known : &ColorInDocumentList;
    gColorListCheck = listCheck ? listCheck : &CheckDocumentColorList;
}

std::uint32_t GetLastDamageFlags() { return gLastFlags; }

std::uint32_t CheckColorReference(std::uint16_t* color, std::int16_t mode) {
    if (!color || !gColorKnown || gColorKnown(*color)) return 0;
    if (Repairing(mode)) *color = kBlack;
    return kDamageColor;
}

std::uint32_t CheckBlendColor(ItemRecord* item, std::int16_t mode) {
    BlendAttachment blend{};
    if (!item || !GetBlendAttachment(item, &blend)) return 0;
    // A blend into None is one the user made: it is no missing colour.
    if (blend.secondColor == kPaletteNone) return 0;
    const std::uint32_t found = CheckColorReference(&blend.secondColor, mode);
    if (found && Repairing(mode)) {
        Handle data = kNoHandle;
        if (CopyBytesToNewHandle(&blend, &data, sizeof blend) == 0 &&
            SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data) != kTaggedDone)
            FreeHandle(data);
    }
    return found;
}

bool SpreadHasTextBox(SpreadRecord* spread) {
    for (ItemRecord* item = spread ? GetNextItem(spread, false) : nullptr; item; item = GetNextItem(item, false))
        if (item->kind == kItemTextBox) return true;
    return false;
}

std::uint32_t CheckSpreadItems(SpreadRecord* spread, std::vector<std::int32_t>& charUses,
                               std::vector<std::int32_t>& paraUses, std::int16_t mode, std::int32_t* anchorRuns,
                               std::int32_t* anchoredItems) {
    std::uint32_t flags = 0;
    if (!spread) return 0;
    // Groups whose member table holds an empty entry or the group itself.
    bool restart = true;
    for (int guard = 0; restart && guard < 100000; guard++) {
        restart = false;
        for (GroupRecord* group = static_cast<GroupRecord*>(ItemAt(spread->firstGroup)); group;
             group = static_cast<GroupRecord*>(ItemAt(group->next))) {
            const std::int32_t size = group->content ? GetHandleSize(group->content) : 0;
            const std::int32_t entries = std::min<std::int32_t>(group->memberCount, size / std::int32_t(sizeof(ItemRef)));
            const ItemRef* members = group->content ? static_cast<const ItemRef*>(DerefHandle(group->content)) : nullptr;
            bool broken = entries < group->memberCount;
            for (std::int32_t i = 0; !broken && i < entries; i++)
                broken = members[i] == kNoItem || members[i] == RefOf(group) || !ItemAt(members[i]);
            if (!broken) continue;
            flags = kDamageGroup;
            if (Repairing(mode)) {
                group->memberCount = static_cast<std::int16_t>(entries);
                const ItemRef dissolved = RefOf(group);
                DissolveGroup(group);
                // Members the broken table no longer named still point at
                // the group that is gone: they lose their parent too.
                for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false))
                    if (item->group == dissolved) item->group = kNoItem;
                for (ItemRecord* other = ItemAt(spread->firstGroup); other; other = ItemAt(other->next))
                    if (other->group == dissolved) other->group = kNoItem;
                restart = true;
            }
            break;
        }
    }
    for (ItemRecord* item = GetNextItem(spread, false); item; item = GetNextItem(item, false)) {
        if (item->kind == kItemPlain || item->kind == kItemTextBox || item->kind == kItemPictureBox ||
            item->kind == kItemModule) {
            flags |= CheckColorReference(&item->backgroundColor, mode);
            flags |= CheckColorReference(&item->frameColor, mode);
            flags |= CheckBlendColor(item, mode);
        }
        if (item->kind == kItemPictureBox) {
            auto* box = static_cast<PictureBoxRecord*>(item);
            std::uint16_t color = GetPictureColor(box);
            flags |= CheckColorReference(&color, mode);
            SetPictureColor(box, color);
        }
        if (item->anchorId != 0) ++*anchoredItems;
        if (item->kind != kItemTextBox) continue;
        auto* box = static_cast<TextBoxRecord*>(item);
        if (box->previousBox != kNoItem) continue;
        const Handle story = GetBoxStory(box);
        StoryRecord* record = DerefStory(story);
        if (!record) continue;
        bool changed = false;
        const std::int32_t length = record->length;
        std::int32_t charRunCount = record->charRunCount, paraRunCount = record->paraRunCount;
        flags |= CheckRuns(record->charRuns, &charRunCount, length, true, charUses, CurrentDocument->charFormatPool,
                           gTables.charFormats, mode, anchorRuns, &changed);
        record = DerefStory(story);
        record->charRunCount = charRunCount;
        flags |= CheckRuns(record->paraRuns, &paraRunCount, length, false, paraUses, CurrentDocument->paraFormatPool,
                           gTables.paraFormats, mode, anchorRuns, &changed);
        record = DerefStory(story);
        record->paraRunCount = paraRunCount;
        // Text pages: counts within a page, none in the scratch file on the
        // first pass, adding up to the story.
        const std::int32_t pages = record->pageTable ? GetHandleSize(record->pageTable) / std::int32_t(sizeof(TextPageEntry)) : 0;
        const std::int32_t pageCount = std::min(record->pageCount, pages);
        const auto* page = record->pageTable ? static_cast<const TextPageEntry*>(DerefHandle(record->pageTable)) : nullptr;
        std::int64_t pageSum = 0;
        for (std::int32_t i = 0; i < pageCount; i++) {
            if (page[i].count < 0 || page[i].count > kTextPageSize) flags |= kDamagePageCount | kDamageSerious;
            if ((mode & kCheckScratchPages) && page[i].page < 0) flags |= kDamagePageInScratch | kDamageSerious;
            pageSum += page[i].count;
        }
        if (pageSum != length || record->pageCount > pages) flags |= kDamagePageSum | kDamageSerious;
        if (changed) record->flagByte |= kStoryFormatChanged;
    }
    return flags;
}

std::int16_t CheckDocumentTables(std::int16_t mode) {
    DocumentRecord* document = CurrentDocument;
    gLastFlags = 0;
    if (!document) return 0;
    const bool repair = Repairing(mode);
    std::uint32_t flags = 0;

    bool text = false;
    for (std::int32_t i = CountSpreadListEntries() - 1; i >= 0 && !text; i--) text = SpreadHasTextBox(GetSpreadListEntry(i));
    gTables.charFormats = WholeRecords(document->charFormatPool, sizeof(CharFormatRecord));
    gTables.paraFormats = WholeRecords(document->paraFormatPool, sizeof(ParaFormatRecord));
    if (text && gTables.charFormats == 0) {
        flags |= kDamageNoCharFormats;
        if (repair) {
            if (!ResizeHandle(document->charFormatPool, sizeof(CharFormatRecord))) return kMemoryFull;
            CharFormatRecord format{};
            format.useCount = 1;
            if (Handle styles = LoadResourceByType(MakeFourCharCode("STYT"), 1);
                styles && GetHandleSize(styles) >= kCharStyleAttributes + std::int32_t(sizeof(CharAttributeSet)))
                std::memcpy(&format.attributes, Bytes(styles) + kCharStyleAttributes, sizeof(CharAttributeSet));
            std::memcpy(DerefHandle(document->charFormatPool), &format, sizeof format);
            gTables.charFormats = 1;
        }
    }
    if (text && gTables.paraFormats == 0) {
        flags |= kDamageNoParaFormats;
        if (repair) {
            if (!ResizeHandle(document->paraFormatPool, sizeof(ParaFormatRecord))) return kMemoryFull;
            ParaFormatRecord format{};
            format.useCount = 1;
            if (Handle styles = LoadDefaultParaStyles(false, false);
                styles && GetHandleSize(styles) >= kParaStyleAttributes + std::int32_t(sizeof(ParaAttributeSet))) {
                std::memcpy(&format.attributes, Bytes(styles) + kParaStyleAttributes, sizeof(ParaAttributeSet));
                ReleaseDefaultParaStyles(styles, false, false);
            }
            format.attributes.tabList = -1;
            std::memcpy(DerefHandle(document->paraFormatPool), &format, sizeof format);
            gTables.paraFormats = 1;
        }
    }
    // The uses each format should have, counted down by the runs found.
    std::vector<std::int32_t> charUses, paraUses;
    try {
        charUses.resize(static_cast<std::size_t>(gTables.charFormats));
        paraUses.resize(static_cast<std::size_t>(gTables.paraFormats));
    } catch (...) {
        return kMemoryFull;
    }
    for (std::int32_t i = 0; i < gTables.charFormats; i++)
        charUses[std::size_t(i)] = static_cast<const CharFormatRecord*>(DerefHandle(document->charFormatPool))[i].useCount;
    for (std::int32_t i = 0; i < gTables.paraFormats; i++)
        paraUses[std::size_t(i)] = static_cast<const ParaFormatRecord*>(DerefHandle(document->paraFormatPool))[i].useCount;

    if (gColorListCheck && gColorListCheck(repair)) flags |= kDamageColorList;
    ColorAnswers answers{document->colorList, std::vector<std::uint8_t>(65536)};
    gColorAnswers = &answers;
    struct Forget {
        ~Forget() { gColorAnswers = nullptr; }
    } forget;

    std::int32_t hjs = WholeRecords(document->hjList, kHjRecordSize);
    std::int32_t lastHj = hjs - 1;
    if (hjs == 0 || lastHj >= kMaxHjs) {
        flags |= kDamageHjTable;
        if (repair) ReplaceTable(&document->hjList, CopyOfResource("HJHL", 1));
        lastHj = 0;
    }

    std::int32_t charStyles = WholeRecords(document->characterStyles, kCharStyleRecordSize);
    for (std::int32_t n = 0; n < charStyles; n++)
        flags |= TestColorAt(Bytes(document->characterStyles) + n * kCharStyleRecordSize + kCharStyleColor, mode);
    if (charStyles == 0 || charStyles >= kMaxStyleSheets) {
        flags |= kDamageStyleTable;
        if (repair) {
            ReplaceTable(&document->characterStyles, CopyOfResource("STYT", 1));
            charStyles = WholeRecords(document->characterStyles, kCharStyleRecordSize);
        }
    } else {
        for (std::int32_t n = 1; n <= charStyles; n++) {
            std::uint8_t* record = Bytes(document->characterStyles) + (n - 1) * kCharStyleRecordSize;
            const auto based = Read<std::int16_t>(record + kStyleBasedOn);
            const auto next = Read<std::int16_t>(record + kStyleNextStyle);
            if (based < 0 || based > charStyles || based == n) {
                flags |= kDamageStyleReference;
                if (repair) Write<std::int16_t>(record + kStyleBasedOn, 0);
            }
            if (next < -1 || next > charStyles) {
                flags |= kDamageStyleReference;
                if (repair) Write<std::int16_t>(record + kStyleNextStyle, 0);
            }
        }
    }

    std::int32_t paraStyles = WholeRecords(document->paragraphStyles, kParaStyleRecordSize);
    if (paraStyles == 0 || paraStyles >= kMaxStyleSheets) {
        flags |= kDamageStyleTable;
        if (repair) {
            if (Handle defaults = LoadDefaultParaStyles(false, false)) {
                Handle copy = kNoHandle;
                CopyBytesToNewHandle(DerefHandle(defaults), &copy, GetHandleSize(defaults));
                ReleaseDefaultParaStyles(defaults, false, false);
                ReplaceTable(&document->paragraphStyles, copy);
            }
            paraStyles = WholeRecords(document->paragraphStyles, kParaStyleRecordSize);
        }
    } else {
        for (std::int32_t n = 1; n <= paraStyles; n++) {
            std::uint8_t* record = Bytes(document->paragraphStyles) + (n - 1) * kParaStyleRecordSize;
            const auto based = Read<std::int16_t>(record + kStyleBasedOn);
            const auto next = Read<std::int16_t>(record + kStyleNextStyle);
            if (based < 0 || based > paraStyles || based == n) {
                flags |= kDamageStyleReference;
                if (repair) Write<std::int16_t>(record + kStyleBasedOn, 0);
            }
            if (next < -1 || next > paraStyles) {
                flags |= kDamageStyleReference;
                if (repair) Write<std::int16_t>(record + kStyleNextStyle, 0);
            }
            const auto hj = Read<std::int16_t>(record + kParaStyleHj);
            if (hj < 0 || hj > lastHj) {
                flags |= kDamageHjIndex;
                if (repair) Write<std::int16_t>(record + kParaStyleHj, 0);
            }
            for (std::size_t color : kParaStyleRuleColors) flags |= TestColorAt(record + color, mode);
        }
    }

    std::int32_t anchorRuns = 0, anchoredItems = 0;
    for (std::int32_t i = CountSpreadListEntries() - 1; i >= 0; i--)
        flags |= CheckSpreadItems(GetSpreadListEntry(i), charUses, paraUses, mode, &anchorRuns, &anchoredItems);
    if (anchorRuns > anchoredItems) {
        flags |= kDamageAnchors;
        if (repair) {
            for (std::int32_t i = CountSpreadListEntries() - 1; i >= 0; i--) {
                SpreadRecord* spread = GetSpreadListEntry(i);
                for (ItemRecord* item = spread ? GetNextItem(spread, false) : nullptr; item;
                     item = GetNextItem(item, false))
                    if (item->kind == kItemTextBox && static_cast<TextBoxRecord*>(item)->previousBox == kNoItem)
                        DeleteOrphanAnchors(static_cast<TextBoxRecord*>(item));
            }
        }
    }

    std::int32_t freeChar = 0;
    for (std::int32_t i = gTables.charFormats - 1; i >= 0; i--) {
        auto* format = static_cast<CharFormatRecord*>(DerefHandle(document->charFormatPool)) + i;
        const std::int32_t d = charUses[std::size_t(i)];
        if (d != 0) {
            flags |= kDamageCharUseCount;
            if (repair) format->useCount -= d;
        }
        if (repair ? format->useCount == 0 : format->useCount == d) {
            freeChar++;
            continue;
        }
        flags |= TestColorAt(reinterpret_cast<std::uint8_t*>(format) + kCharFormatColor, mode);
        const auto style = static_cast<std::int16_t>(format->styleSheet);
        if (style != kNoCharStyle && (style < 0 || style > charStyles)) {
            flags |= kDamageStyleReference;
            if (repair) format->styleSheet = 0;
        }
    }
    if (freeChar != document->charFormatFreeCount) {
        flags |= kDamageFreeCharCount;
        if (repair) document->charFormatFreeCount = static_cast<std::uint16_t>(freeChar);
    }
    std::int32_t freePara = 0;
    for (std::int32_t i = gTables.paraFormats - 1; i >= 0; i--) {
        auto* format = static_cast<ParaFormatRecord*>(DerefHandle(document->paraFormatPool)) + i;
        const std::int32_t d = paraUses[std::size_t(i)];
        if (d != 0) {
            flags |= kDamageParaUseCount;
            if (repair) format->useCount -= d;
        }
        if (repair ? format->useCount == 0 : format->useCount == d) {
            freePara++;
            continue;
        }
        auto* bytes = reinterpret_cast<std::uint8_t*>(format);
        for (std::size_t color : kParaFormatRuleColors) flags |= TestColorAt(bytes + color, mode);
        const auto hj = Read<std::int16_t>(bytes + kParaFormatHj);
        if (hj < 0 || hj > lastHj) {
            flags |= kDamageHjIndex;
            if (repair) Write<std::int16_t>(bytes + kParaFormatHj, 0);
        }
        const auto style = static_cast<std::int16_t>(format->styleSheet);
        if (style < 0 || style > paraStyles) {
            flags |= kDamageStyleReference;
            if (repair) format->styleSheet = 0;
        }
    }
    if (freePara != document->paraFormatFreeCount) {
        flags |= kDamageFreeParaCount;
        if (repair) document->paraFormatFreeCount = static_cast<std::uint16_t>(freePara);
    }
    gLastFlags = flags;
    if (flags == 0) return 0;
    return (flags & kDamageSerious) ? 2 : 1;
}
