#include "files/books/book_sync.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "files/document_saving.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/resource_manager.h"
#include "typography/style_edit.h"
#include "ui/event_polling.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kDashSize = 252, kDashName = 176, kDashId = 168, kDashAdded = 171;
constexpr std::int32_t kHjSize = 112, kHjName = 48;
constexpr std::int32_t kParagraphStyleSize = 244;
constexpr std::int32_t kListSize = 324, kListLevels = 32, kListLevelSize = 8, kListLevelsAt = 68;
constexpr std::int16_t kDefaultDashNames = 7001;
constexpr std::int16_t kQuestionAlert = 513;

// What the master's definitions became in the chapter.
struct Mapping {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> dashes;   // master id, chapter id
    std::vector<std::pair<ColorId, ColorId>> colours;             // master id, chapter id
    std::vector<std::int16_t> hjs;                                // by master index: chapter index
    std::vector<std::int32_t> characters, paragraphs;             // by master index: chapter index
};

std::int32_t Count(Handle table, std::int32_t size) {
    return table == kNoHandle ? 0 : std::max<std::int32_t>(0, GetHandleSize(table)) / size;
}
std::uint8_t* RecordAt(Handle table, std::int32_t size, std::int32_t index) {
    return DerefHandleAs<std::uint8_t>(table) + index * size;
}
std::string NameOf(const std::uint8_t* record, std::int32_t at, std::int32_t room) {
    const char* text = reinterpret_cast<const char*>(record + at);
    return std::string(text, strnlen(text, static_cast<std::size_t>(room)));
}

// A built-in dash or stripe is known by its default name in the interface language.
std::string DashName(const std::uint8_t* record) {
    if (record[kDashAdded] == 0) {
        std::uint16_t id = 0;
        std::memcpy(&id, record + kDashId, 2);
        const std::string name = GetIndexedString(kDefaultDashNames, static_cast<std::int16_t>(id + 1));
        if (!name.empty()) return name;
    }
    return NameOf(record, kDashName, kDashSize - kDashName);
}

std::int32_t FindByName(Handle table, std::int32_t size, const std::string& name,
                        std::string (*nameOf)(const std::uint8_t*)) {
    for (std::int32_t i = 0; i < Count(table, size); ++i)
        if (strcasecmp(nameOf(RecordAt(table, size, i)).c_str(), name.c_str()) == 0) return i;
    return -1;
}

std::string HjName(const std::uint8_t* r) { return NameOf(r, kHjName, kHjSize - kHjName); }
std::string ListName(const std::uint8_t* r) { return NameOf(r, 0, 64); }
std::string ParagraphName(const std::uint8_t* r) { return NameOf(r, 0, 64); }

bool Append(Handle* table, const std::uint8_t* record, std::int32_t size) {
    if (*table == kNoHandle) *table = AllocateHandle(0);
    if (*table == kNoHandle) return false;
    const std::int32_t old = GetHandleSize(*table);
    if (!ResizeHandle(*table, old + size)) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(*table) + old, record, static_cast<std::size_t>(size));
    return true;
}

// Dashes and stripes: a namesake keeps its id and takes the master's definition.
bool MergeDashes(const DocumentRecord& master, DocumentRecord& chapter, Mapping& map) {
    bool changed = false;
    for (std::int32_t i = 0; i < Count(master.dashStyles, kDashSize); ++i) {
        std::uint8_t copy[kDashSize];
        std::memcpy(copy, RecordAt(master.dashStyles, kDashSize, i), kDashSize);
        const std::int32_t at = FindByName(chapter.dashStyles, kDashSize, DashName(copy), DashName);
        if (at < 0) {
            std::uint16_t id = 1;
            for (std::int32_t j = 0; j < Count(chapter.dashStyles, kDashSize); ++j) {
                std::uint16_t used = 0;
                std::memcpy(&used, RecordAt(chapter.dashStyles, kDashSize, j) + kDashId, 2);
                if (used >= id) id = static_cast<std::uint16_t>(used + 1);
            }
            std::memcpy(copy + kDashId, &id, 2);
            copy[kDashAdded] = 1;
            std::uint16_t masterId = 0;
            std::memcpy(&masterId, RecordAt(master.dashStyles, kDashSize, i) + kDashId, 2);
            map.dashes.emplace_back(masterId, id);
            Handle table = chapter.dashStyles;
            if (Append(&table, copy, kDashSize)) changed = true;
            chapter.dashStyles = table;
            continue;
        }
        std::uint8_t* mine = RecordAt(chapter.dashStyles, kDashSize, at);
        std::uint16_t id = 0, masterId = 0;
        std::memcpy(&id, mine + kDashId, 2);
        std::memcpy(&masterId, copy + kDashId, 2);
        map.dashes.emplace_back(masterId, id);
        if (id == 0) continue;  // Solid is never overwritten
        std::memcpy(copy + kDashId, &id, 2);
        copy[kDashAdded] = mine[kDashAdded];
        if (std::memcmp(copy, mine, kDashSize) != 0) {
            std::memcpy(mine, copy, kDashSize);
            changed = true;
        }
    }
    return changed;
}

// What a colour looks like in a list: its kind and its screen colour.
struct ColourLook {
    std::int32_t kind = -1;
    std::uint16_t rgb[3] = {};
    bool operator==(const ColourLook& o) const {
        return kind == o.kind && std::memcmp(rgb, o.rgb, sizeof rgb) == 0;
    }
};
ColourLook LookOf(Handle list, ColorId id) {
    ColourLook look;
    look.kind = GetColorKind(list, id);
    GetColorDisplayRgb(list, id, 0x10000, look.rgb);
    return look;
}

// The look of every colour of a list, by id.
std::vector<std::pair<ColorId, ColourLook>> LooksOf(Handle list) {
    std::vector<std::pair<ColorId, ColourLook>> looks;
    ColorId id = 0x8000;
    for (int guard = 0; guard < 10000; ++guard) {
        id = StepColorId(list, 0, true, id);
        if (id == 0xFFFC) break;
        looks.emplace_back(id, LookOf(list, id));
    }
    std::sort(looks.begin(), looks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return looks;
}

// Every master colour into the chapter's list, a matching one reused: a
// change when one is added or one of the chapter's now looks otherwise.
bool MergeColours(const DocumentRecord& master, DocumentRecord& chapter, Mapping& map) {
    const auto before = LooksOf(chapter.colorList);
    ColorId id = 0x8000;
    for (int guard = 0; guard < 10000; ++guard) {
        id = StepColorId(master.colorList, 0, true, id);
        if (id == 0xFFFC) break;
        ColorId made = 0;
        const std::int32_t result = CopyColorToList(master.colorList, id, chapter.colorList, 0x1E, kNoHandle, &made);
        if (result > kCopyNoSource) map.colours.emplace_back(id, made);
    }
    return LooksOf(chapter.colorList) != before;
}

bool MergeHjs(const DocumentRecord& master, DocumentRecord& chapter, Mapping& map) {
    bool changed = false;
    map.hjs.assign(static_cast<std::size_t>(Count(master.hjList, kHjSize)), -1);
    for (std::int32_t i = 0; i < Count(master.hjList, kHjSize); ++i) {
        std::uint8_t copy[kHjSize];
        std::memcpy(copy, RecordAt(master.hjList, kHjSize, i), kHjSize);
        const std::string name = i == 0 ? HjName(RecordAt(chapter.hjList, kHjSize, 0)) : HjName(copy);
        const std::int32_t at = i == 0 && Count(chapter.hjList, kHjSize) > 0 ? 0 : FindByName(chapter.hjList, kHjSize, name, HjName);
        if (at < 0) {
            Handle table = chapter.hjList;
            if (Append(&table, copy, kHjSize)) changed = true;
            chapter.hjList = table;
            map.hjs[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(Count(chapter.hjList, kHjSize) - 1);
            continue;
        }
        map.hjs[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(at);
        std::uint8_t* mine = RecordAt(chapter.hjList, kHjSize, at);
        std::memcpy(copy, mine, 2);  // the chapter's own first field stays
        if (std::memcmp(copy, mine, kHjSize) != 0) {
            std::memcpy(mine, copy, kHjSize);
            changed = true;
        }
    }
    return changed;
}

// The chapter's paragraph style (1-based) of the master's style's name; 0
// when the chapter has none of that name.
std::int16_t ParagraphStyleOf(const DocumentRecord& master, const DocumentRecord& chapter, std::int16_t style) {
    if (style < 1 || style > Count(master.paragraphStyles, kParagraphStyleSize)) return 0;
    const std::string name = ParagraphName(RecordAt(master.paragraphStyles, kParagraphStyleSize, style - 1));
    const std::int32_t at = FindByName(chapter.paragraphStyles, kParagraphStyleSize, name, ParagraphName);
    return static_cast<std::int16_t>(at + 1);
}

bool MergeLists(const DocumentRecord& master, DocumentRecord& chapter) {
    bool changed = false;
    for (std::int32_t i = 0; i < Count(master.listStyles, kListSize); ++i) {
        std::uint8_t copy[kListSize];
        std::memcpy(copy, RecordAt(master.listStyles, kListSize, i), kListSize);
        // The levels' style references, from the master's numbering into the chapter's.
        for (std::int32_t level = 0; level < kListLevels; ++level) {
            std::uint8_t* entry = copy + kListLevelsAt + level * kListLevelSize;
            std::int16_t style = 0, formatAs = 0;
            std::memcpy(&style, entry, 2);
            if (style == -1) break;
            std::memcpy(&formatAs, entry + 6, 2);
            // A reference without a namesake in the chapter is left as the master has it.
            if (const std::int16_t mine = ParagraphStyleOf(master, chapter, style)) std::memcpy(entry, &mine, 2);
            if (const std::int16_t mine = ParagraphStyleOf(master, chapter, formatAs)) std::memcpy(entry + 6, &mine, 2);
        }
        const std::int32_t at = FindByName(chapter.listStyles, kListSize, ListName(copy), ListName);
        if (at < 0) {
            Handle table = chapter.listStyles;
            if (Append(&table, copy, kListSize)) changed = true;
            chapter.listStyles = table;
        } else if (std::memcmp(RecordAt(chapter.listStyles, kListSize, at), copy, kListSize) != 0) {
            std::memcpy(RecordAt(chapter.listStyles, kListSize, at), copy, kListSize);
            changed = true;
        }
    }
    return changed;
}

template <typename T>
T Field(const std::uint8_t* record, std::int32_t at) {
    T value{};
    std::memcpy(&value, record + at, sizeof value);
    return value;
}
template <typename T>
void SetField(std::uint8_t* record, std::int32_t at, T value) {
    std::memcpy(record + at, &value, sizeof value);
}

// A 1-based style reference through a mapping of 0-based indexes; 0 and
// the other values below 1 stay as they are, as does one past the master's.
std::int16_t Translated(std::int16_t reference, const std::vector<std::int32_t>& map) {
    if (reference < 1 || reference > static_cast<std::int32_t>(map.size())) return reference;
    const std::int32_t mine = map[static_cast<std::size_t>(reference - 1)];
    return mine < 0 ? reference : static_cast<std::int16_t>(mine + 1);
}
template <typename K>
K Through(K key, const std::vector<std::pair<K, K>>& map) {
    for (const auto& [from, to] : map)
        if (from == key) return to;
    return key;
}

constexpr std::int32_t kWorkingNumber = 68, kSheetFlags = 70, kBasedOn = 72, kNextStyle = 74;
constexpr std::int32_t kCharColour = 84 + 12;
constexpr std::int32_t kParaCharStyle = 84, kParaTabs = 92, kParaAttributes = 96;
constexpr std::int32_t kParaHj = kParaAttributes + 8;
constexpr std::int32_t kRuleAbove = kParaAttributes + 40, kRuleBelow = kParaAttributes + 64;
constexpr std::uint16_t kAddedBySync = 0x2000, kChangedBySync = 0x0800;

Handle CopyOf(Handle handle) {
    if (handle == kNoHandle || handle == 0xFFFFFFFFu) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(handle), &copy, GetHandleSize(handle)) != 0) return kNoHandle;
    return copy;
}

bool SameTabs(Handle a, Handle b) {
    const std::int32_t sa = a == kNoHandle ? 0 : GetHandleSize(a), sb = b == kNoHandle ? 0 : GetHandleSize(b);
    return sa == sb && (sa == 0 || std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(sa)) == 0);
}

// Two paragraph sheets alike but for their tab handles (their tabs compared
// by content) and, in the second pass, their character style reference.
bool SameParagraphSheet(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint8_t x[kParagraphStyleSize], y[kParagraphStyleSize];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    for (std::uint8_t* r : {x, y}) {
        std::memset(r + kParaCharStyle, 0, 2);
        std::memset(r + kParaTabs, 0, 4);
    }
    return std::memcmp(x, y, sizeof x) == 0 && SameTabs(Field<Handle>(a, kParaTabs), Field<Handle>(b, kParaTabs));
}

// The master's character (or paragraph) style sheets into the chapter's:
// the missing added with the next position number, the namesakes taking
// the master's record, the references translated, and the table committed
// so that the text formatted with a changed sheet takes the new one.
bool MergeStyleSheets(const DocumentRecord& master, DocumentRecord& chapter, Mapping& map, bool character) {
    const std::int32_t size = character ? 140 : kParagraphStyleSize;
    const Handle masterTable = character ? master.characterStyles : master.paragraphStyles;
    const Handle chapterTable = character ? chapter.characterStyles : chapter.paragraphStyles;
    const std::int32_t masterCount = Count(masterTable, size), own = Count(chapterTable, size);
    std::vector<std::int32_t>& sheets = character ? map.characters : map.paragraphs;
    sheets.assign(static_cast<std::size_t>(masterCount), -1);
    if (masterCount == 0) return false;
    // The chapter's table as it will be, each sheet with its position and
    // (paragraph sheets) a tab list of its own.
    std::vector<std::vector<std::uint8_t>> table;
    for (std::int32_t i = 0; i < own; ++i) {
        const std::uint8_t* record = RecordAt(chapterTable, size, i);
        table.emplace_back(record, record + size);
        SetField<std::uint16_t>(table.back().data(), kWorkingNumber, static_cast<std::uint16_t>(i + 1));
        if (!character) SetField<Handle>(table.back().data(), kParaTabs, CopyOf(Field<Handle>(record, kParaTabs)));
    }
    auto nameOf = [](const std::vector<std::uint8_t>& r) { return NameOf(r.data(), 0, 64); };
    bool changed = false;
    for (std::int32_t i = 0; i < masterCount; ++i) {
        const std::uint8_t* record = RecordAt(masterTable, size, i);
        const std::string name = NameOf(record, 0, 64);
        std::int32_t at = -1;
        for (std::size_t j = 0; j < table.size() && at < 0; ++j)
            if (strcasecmp(nameOf(table[j]).c_str(), name.c_str()) == 0) at = static_cast<std::int32_t>(j);
        if (at < 0) {
            table.emplace_back(record, record + size);
            std::uint8_t* added = table.back().data();
            SetField<std::uint16_t>(added, kWorkingNumber, static_cast<std::uint16_t>(table.size()));
            if (character) {
                SetField<std::uint16_t>(added, kSheetFlags, Field<std::uint16_t>(added, kSheetFlags) | kAddedBySync);
                if (Field<std::int16_t>(added, kNextStyle) == 0) SetField<std::int16_t>(added, kNextStyle, -1);
            } else {
                SetField<Handle>(added, kParaTabs, CopyOf(Field<Handle>(record, kParaTabs)));
            }
            at = static_cast<std::int32_t>(table.size()) - 1;
            changed = true;
        }
        sheets[static_cast<std::size_t>(i)] = at;
    }
    for (std::int32_t i = 0; i < masterCount; ++i) {
        const std::int32_t at = sheets[static_cast<std::size_t>(i)];
        std::vector<std::uint8_t>& mine = table[static_cast<std::size_t>(at)];
        const std::vector<std::uint8_t> before = mine;
        std::vector<std::uint8_t> next = mine;
        if (at < own) {
            const std::uint8_t* record = RecordAt(masterTable, size, i);
            next.assign(record, record + size);
            if (!character) SetField<Handle>(next.data(), kParaTabs, CopyOf(Field<Handle>(record, kParaTabs)));
        }
        const std::vector<std::int32_t>& sameKind = character ? map.characters : map.paragraphs;
        SetField<std::int16_t>(next.data(), kBasedOn, Translated(Field<std::int16_t>(next.data(), kBasedOn), sameKind));
        SetField<std::int16_t>(next.data(), kNextStyle, Translated(Field<std::int16_t>(next.data(), kNextStyle), sameKind));
        SetField<std::uint16_t>(next.data(), kWorkingNumber, Field<std::uint16_t>(before.data(), kWorkingNumber));
        if (character) {
            // As when it was added, so that a second run finds it alike.
            if (Field<std::int16_t>(next.data(), kNextStyle) == 0) SetField<std::int16_t>(next.data(), kNextStyle, -1);
            SetField<ColorId>(next.data(), kCharColour, Through(Field<ColorId>(next.data(), kCharColour), map.colours));
        } else {
            SetField<std::int16_t>(next.data(), kParaCharStyle,
                                   Translated(Field<std::int16_t>(next.data(), kParaCharStyle), map.characters));
            const std::int16_t hj = Field<std::int16_t>(next.data(), kParaHj);
            if (hj >= 0 && hj < static_cast<std::int16_t>(map.hjs.size()) && map.hjs[static_cast<std::size_t>(hj)] >= 0)
                SetField<std::int16_t>(next.data(), kParaHj, map.hjs[static_cast<std::size_t>(hj)]);
            for (std::int32_t rule : {kRuleAbove, kRuleBelow}) {
                SetField<std::uint16_t>(next.data(), rule + 4, Through(Field<std::uint16_t>(next.data(), rule + 4), map.dashes));
                SetField<ColorId>(next.data(), rule + 6, Through(Field<ColorId>(next.data(), rule + 6), map.colours));
            }
        }
        const bool same = character ? next == before : SameParagraphSheet(next.data(), before.data());
        if (same) {
            if (!character && Field<Handle>(next.data(), kParaTabs) != Field<Handle>(before.data(), kParaTabs))
                DisposeHandleAndClear(reinterpret_cast<Handle*>(next.data() + kParaTabs));
            continue;
        }
        if (!character) {
            // The sheet keeps the chapter's own character style reference
            // when that was all that differed.
            Handle oldTabs = Field<Handle>(before.data(), kParaTabs);
            if (oldTabs != Field<Handle>(next.data(), kParaTabs) && oldTabs != kNoHandle) FreeHandle(oldTabs);
        }
        SetField<std::uint16_t>(next.data(), kSheetFlags, Field<std::uint16_t>(next.data(), kSheetFlags) | kChangedBySync);
        mine = next;
        changed = true;
    }
    if (!changed) {
        for (std::size_t j = 0; !character && j < table.size(); ++j) {
            Handle tabs = Field<Handle>(table[j].data(), kParaTabs);
            if (tabs != kNoHandle) FreeHandle(tabs);
        }
        return false;
    }
    Handle fresh = AllocateHandle(static_cast<std::int32_t>(table.size()) * size);
    if (fresh == kNoHandle) return false;
    for (std::size_t j = 0; j < table.size(); ++j)
        std::memcpy(DerefHandleAs<std::uint8_t>(fresh) + j * static_cast<std::size_t>(size), table[j].data(),
                    static_cast<std::size_t>(size));
    // The text formatted with a changed sheet takes the new one.
    CommitEditedStyleTable(fresh, true, false);
    Handle old = character ? chapter.characterStyles : chapter.paragraphStyles;
    if (!character) {
        for (std::int32_t i = 0; i < Count(old, size); ++i) {
            const Handle tabs = Field<Handle>(RecordAt(old, size, i), kParaTabs);
            if (tabs != kNoHandle && tabs != 0xFFFFFFFFu) FreeHandle(tabs);
        }
    }
    if (old != kNoHandle) FreeHandle(old);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(table.size()); ++i)
        SetField<std::uint16_t>(RecordAt(fresh, size, i), kWorkingNumber, 0);
    (character ? chapter.characterStyles : chapter.paragraphStyles) = fresh;
    return true;
}

bool EscapeWaiting() {
    QueueEventRecord event{};
    return PollEventQueue(kMaskKeyDown, &event) && event.wParam == 27 && TakeQueuedEvent(kMaskKeyDown, &event);
}

void Redraw(BookRecord* book, std::int32_t row) {
    if (GetBookPaletteHooks().redrawRow) GetBookPaletteHooks().redrawRow(book, row);
}

}  // namespace

bool MergeMasterDefinitions(std::int16_t masterSlot, std::int16_t chapterSlot) {
    const DocumentRecord* master = GetDocumentRecord(masterSlot);
    DocumentRecord* chapter = GetDocumentRecord(chapterSlot);
    if (!master || !chapter || master == chapter) return false;
    // The chapter is current: its style sheet tables commit into it.
    SetCurrentDocument(chapterSlot);
    Mapping map;
    bool changed = MergeDashes(*master, *chapter, map);
    changed = MergeColours(*master, *chapter, map) || changed;
    changed = MergeHjs(*master, *chapter, map) || changed;
    changed = MergeStyleSheets(*master, *chapter, map, true) || changed;
    changed = MergeStyleSheets(*master, *chapter, map, false) || changed;
    changed = MergeLists(*master, *chapter) || changed;
    return changed;
}

bool MasterFontsMissing(std::int16_t masterSlot) {
    const DocumentRecord* master = GetDocumentRecord(masterSlot);
    if (!master) return false;
    constexpr std::int32_t kCharacterStyleSize = 140, kFontAt = 84;
    for (std::int32_t i = 0; i < Count(master->characterStyles, kCharacterStyleSize); ++i) {
        std::int16_t font = 0;
        std::memcpy(&font, RecordAt(master->characterStyles, kCharacterStyleSize, i) + kFontAt, 2);
        if (font < 0) return true;
    }
    return false;
}

std::int32_t CollectFailedChapters(BookRecord* book) {
    std::int32_t count = 0;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) {
        ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
        if (!(record.flags & kChapterFailed)) continue;
        record.flags &= static_cast<std::uint16_t>(~kChapterFailed);
        Redraw(book, row);
        if (GetBookPaletteHooks().addToSelection) GetBookPaletteHooks().addToSelection(book, row);
        ++count;
    }
    return count;
}

void SynchronizeBook(BookRecord* book) {
    SetAlertTextsFromList(0, kAlertSynchronize, 0, 0);
    if (RunAlert(kIconInformation, kQuestionAlert, nullptr) != kAlertButtonOk) return;
    const std::int32_t masterRow = FindMasterChapter(*book);
    if (masterRow < 0) return;
    bool masterWasOpen = false;
    if (OpenChapter(book, masterRow, kChapterOpenFlagsQuiet, 1, false, &masterWasOpen, true, true) != 0) return;
    Redraw(book, masterRow);
    const std::int16_t masterSlot = ChapterDocumentSlot(book->chapters[static_cast<std::size_t>(masterRow)]);
    // A master opened for the run is closed again however the run ends.
    auto closeMaster = [&]() {
        if (masterWasOpen || !GetBookPaletteHooks().closeDocumentWindow) return;
        SetBookHooksSuppressed(true);
        GetBookPaletteHooks().closeDocumentWindow(masterSlot, 2);
        SetBookHooksSuppressed(false);
        ChapterRecord& record = book->chapters[static_cast<std::size_t>(masterRow)];
        if (!IsDocumentSlotInUse(masterSlot)) {
            record.status = kChapterAvailable;
            SetChapterDocument(&record, -1);
            std::memset(record.userName, 0, sizeof record.userName);
        }
        Redraw(book, masterRow);
    };
    const DocumentRecord* master = GetDocumentRecord(masterSlot);
    if (!master) {
        closeMaster();
        return;
    }
    // The book's list definitions become the master's; its built lists go.
    Handle lists = kNoHandle;
    if (master->listStyles != kNoHandle &&
        CopyBytesToNewHandle(DerefHandle(master->listStyles), &lists, GetHandleSize(master->listStyles)) != 0) {
        AlertErrorCode(kMemoryFull);
        closeMaster();
        return;
    }
    DisposeHandleAndClear(&book->listDefinitions);
    book->listDefinitions = lists;
    DisposeHandleAndClear(&book->builtLists);
    MarkBookChanged(book);
    if (MasterFontsMissing(masterSlot)) {
        AlertErrorCode(kMessageMasterFontsMissing);
        closeMaster();
        SaveBook(book);
        return;
    }
    bool cancelled = false, anyChanged = false;
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) {
        if (row == masterRow) continue;
        if (EscapeWaiting()) {
            cancelled = true;
            break;
        }
        bool wasOpen = false;
        if (OpenChapter(book, row, kChapterOpenFlagsQuiet, 1, false, &wasOpen, true, false) != 0) {
            book->chapters[static_cast<std::size_t>(row)].flags |= kChapterFailed;
            Redraw(book, row);
            continue;
        }
        Redraw(book, row);
        NotifyBookPeers(kBookChapterOpened, book, row, 0, 0, 0);
        const std::int16_t slot = ChapterDocumentSlot(book->chapters[static_cast<std::size_t>(row)]);
        SetCurrentDocument(slot);
        const bool changed = MergeMasterDefinitions(masterSlot, slot);
        if (changed) {
            anyChanged = true;
            SetCurrentDocument(slot);
            MarkDocumentModified();
            SetBookHooksSuppressed(true);
            const std::int16_t saved = SaveDocument();
            SetBookHooksSuppressed(false);
            if (saved != 0) book->chapters[static_cast<std::size_t>(row)].flags |= kChapterFailed;
        }
        if (!wasOpen && GetBookPaletteHooks().closeDocumentWindow) {
            SetBookHooksSuppressed(true);
            GetBookPaletteHooks().closeDocumentWindow(slot, 2);
            SetBookHooksSuppressed(false);
            ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
            if (!IsDocumentSlotInUse(slot)) {
                record.status = kChapterAvailable;
                SetChapterDocument(&record, -1);
                std::memset(record.userName, 0, sizeof record.userName);
            }
        }
        Redraw(book, row);
    }
    if (anyChanged) QueueUpdateBroadcast(kUpdateStyleSheets | kUpdateLists);
    closeMaster();
    SaveBook(book);
    if (!cancelled) {
        const std::int32_t failed = CollectFailedChapters(book);
        if (failed > 0) AlertErrorCode(failed == 1 ? kMessageChapterNotSynchronized : kMessageChaptersNotSynchronized);
    }
}
