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
bool MergeDashes(const DocumentRecord& master, DocumentRecord& chapter) {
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
            Handle table = chapter.dashStyles;
            if (Append(&table, copy, kDashSize)) changed = true;
            chapter.dashStyles = table;
            continue;
        }
        std::uint8_t* mine = RecordAt(chapter.dashStyles, kDashSize, at);
        std::uint16_t id = 0;
        std::memcpy(&id, mine + kDashId, 2);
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
bool MergeColours(const DocumentRecord& master, DocumentRecord& chapter) {
    const auto before = LooksOf(chapter.colorList);
    ColorId id = 0x8000;
    for (int guard = 0; guard < 10000; ++guard) {
        id = StepColorId(master.colorList, 0, true, id);
        if (id == 0xFFFC) break;
        ColorId made = 0;
        CopyColorToList(master.colorList, id, chapter.colorList, 0x1E, kNoHandle, &made);
    }
    return LooksOf(chapter.colorList) != before;
}

bool MergeHjs(const DocumentRecord& master, DocumentRecord& chapter) {
    bool changed = false;
    for (std::int32_t i = 0; i < Count(master.hjList, kHjSize); ++i) {
        std::uint8_t copy[kHjSize];
        std::memcpy(copy, RecordAt(master.hjList, kHjSize, i), kHjSize);
        const std::string name = i == 0 ? HjName(RecordAt(chapter.hjList, kHjSize, 0)) : HjName(copy);
        const std::int32_t at = i == 0 && Count(chapter.hjList, kHjSize) > 0 ? 0 : FindByName(chapter.hjList, kHjSize, name, HjName);
        if (at < 0) {
            Handle table = chapter.hjList;
            if (Append(&table, copy, kHjSize)) changed = true;
            chapter.hjList = table;
            continue;
        }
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
    bool changed = MergeDashes(*master, *chapter);
    changed = MergeColours(*master, *chapter) || changed;
    changed = MergeHjs(*master, *chapter) || changed;
    // Not built: the character and paragraph style sheets of the master
    // (added, replaced, their references translated and committed).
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
    const DocumentRecord* master = GetDocumentRecord(masterSlot);
    if (!master) return;
    // The book's list definitions become the master's; its built lists go.
    Handle lists = kNoHandle;
    if (master->listStyles != kNoHandle &&
        CopyBytesToNewHandle(DerefHandle(master->listStyles), &lists, GetHandleSize(master->listStyles)) != 0) {
        AlertErrorCode(kMemoryFull);
        return;
    }
    DisposeHandleAndClear(&book->listDefinitions);
    book->listDefinitions = lists;
    DisposeHandleAndClear(&book->builtLists);
    MarkBookChanged(book);
    if (MasterFontsMissing(masterSlot)) {
        AlertErrorCode(kMessageMasterFontsMissing);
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
    if (!masterWasOpen && GetBookPaletteHooks().closeDocumentWindow) {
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
    }
    SaveBook(book);
    if (!cancelled) {
        const std::int32_t failed = CollectFailedChapters(book);
        if (failed > 0) AlertErrorCode(failed == 1 ? kMessageChapterNotSynchronized : kMessageChaptersNotSynchronized);
    }
}
