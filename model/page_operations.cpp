#include "model/page_operations.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "callbacks/callback_registry.h"
#include "model/document_dispose.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/master_apply.h"
#include "model/master_compare.h"
#include "model/master_links.h"
#include "model/master_pages.h"
#include "model/model_strings.h"
#include "model/new_document.h"
#include "model/page_moves.h"
#include "model/page_numbering.h"
#include "model/page_refresh.h"
#include "model/scratch_file.h"
#include "model/spread_layout.h"
#include "model/story_copy_hooks.h"
#include "model/text_reflow_hooks.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "typography/style_copy.h"
#include "ui/palette.h"

bool QuietLinkCheck = false;
std::int16_t LastModelMessage = 0;

namespace {
ModelMessageReporter gModelMessageReporter = nullptr;

// A run of insertions (the pages a flow of text adds one by one): the whole
// document is renumbered and the pasteboard laid out once, as it ends.
std::int32_t gInsertionRunDepth = 0;
bool gInsertionRunPending = false;

void LayOutPasteboardAfterInsertion() {
    if (gInsertionRunDepth > 0) gInsertionRunPending = true;
    else RelayoutPasteboard(0, 0, 0);
}
}  // namespace

void BeginPageInsertionRun() { gInsertionRunDepth++; }

void EndPageInsertionRun() {
    if (gInsertionRunDepth <= 0 || --gInsertionRunDepth > 0 || !gInsertionRunPending) return;
    gInsertionRunPending = false;
    if (!CurrentDocument) return;
    RenumberPages();
    RelayoutPasteboard(0, 0, 0);
}

void ReportModelMessage(std::int16_t message) {
    LastModelMessage = message;
    if (gModelMessageReporter) gModelMessageReporter(message);
}

void SetModelMessageReporter(ModelMessageReporter reporter) { gModelMessageReporter = reporter; }

namespace {

// A text box's automatic-text bits: bit 2 the box that ends an automatic chain.
constexpr std::uint16_t kAutomaticChainEnd = 0x0004;

DocumentSettings& Settings() { return CurrentDocument->settings; }
std::int32_t MasterCount() { return Settings().masterSpreadCount; }
SpreadRecord* DocumentSpread(std::int32_t index) { return GetSpreadListEntry(MasterCount() + index - 1); }

struct SectionStart {
    bool kept = false;
    char prefix[4] = {0, 0, 0, 0};
    std::uint16_t number = 0;
    std::int8_t format = 0;
    std::uint16_t flags = 0;
};

// Page 1's section start is set aside while pages before it change and
// given to whichever page is page 1 afterwards, unless that page starts a
// section of its own (the user's settings there are kept).
SectionStart TakeFirstSectionStart() {
    SectionStart start;
    PageEntry* first = FindPageEntry(1, true);
    if (!first || first->numberFormat <= 0) return start;
    start.kept = true;
    std::memcpy(start.prefix, first->sectionPrefix, 4);
    start.number = first->sectionNumber;
    start.format = first->numberFormat;
    start.flags = first->pageFlags & kPageBookChapterStart;
    first->numberFormat = static_cast<std::int8_t>(-first->numberFormat);
    first->pageFlags &= static_cast<std::uint16_t>(~kPageBookChapterStart);
    return start;
}

void GiveFirstSectionStart(const SectionStart& start) {
    if (!start.kept) return;
    PageEntry* first = FindPageEntry(1, true);
    if (!first || first->numberFormat > 0) return;
    std::memcpy(first->sectionPrefix, start.prefix, 4);
    first->sectionNumber = start.number;
    first->numberFormat = start.format;
    first->pageFlags = static_cast<std::uint16_t>(first->pageFlags | start.flags);
}

std::uint16_t BlankMasterFor(std::uint16_t master) {
    return IsFacingMasterSpread(master) ? kMasterBlankFacing : kMasterBlankSingle;
}

// A one-page document spread for list position `position` (0-based in the
// whole spread list), not yet in the list.
SpreadRecord* MakeOnePageSpread(std::int32_t position) {
    SpreadRecord* spread =
        NewSpreadRecord(Settings().spreadHeight, Settings().spreadWidth, static_cast<std::int16_t>(position), false, false);
    if (!spread) return nullptr;
    PageEntry* page = GetPageEntry(spread, 0);
    page->master = BlankMasterFor(Settings().newPageMaster);
    return spread;
}

// The document spreads first..last are redrawn where the view shows them.
void RedrawDocumentSpreads(std::int32_t first, std::int32_t last) {
    if (CurrentDocument->masterView) return;
    for (std::int32_t s = std::max<std::int32_t>(1, first); s <= last; s++) InvalidateSpread(static_cast<std::int16_t>(s));
}

// Takes the document spreads index+1 .. index+count out of the list and frees them.
void RemoveDocumentSpreads(std::int32_t index, std::int32_t count) {
    if (count <= 0) return;
    RehomePasteboardItems(static_cast<std::int16_t>(index + 1), static_cast<std::int16_t>(index + count), true);
}

struct PageRef {
    SpreadRecord* spread;
    std::int16_t index;
};

// The spread and index of a document page; none for page 0 (the place
// before page 1), which no spread holds.
PageRef LocateDocumentPage(std::int16_t pageNumber) {
    PageLocation location;
    LocatePage(&location, pageNumber, true);
    if (pageNumber < 1 || location.pageNumber != pageNumber) return {nullptr, 0};
    return {DocumentSpread(location.spreadIndex), static_cast<std::int16_t>(location.pageIndex)};
}

std::int32_t DocumentIndexOf(SpreadRecord* spread) {
    // The spread's number is its index unless the list changed since the
    // pages were last numbered; the list is searched only then.
    const std::int32_t number = spread ? spread->spreadNumber : 0;
    if (number >= 1 && number <= Settings().documentSpreadCount && DocumentSpread(number) == spread) return number;
    for (std::int32_t s = 1; s <= Settings().documentSpreadCount; s++) {
        if (DocumentSpread(s) == spread) return s;
    }
    return 0;
}

bool OnPage(ItemRecord* item, SpreadRecord* spread, std::int16_t pageIndex) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    return location.pageNumber < kOnNoPage && location.pageIndex == pageIndex && SpreadAt(item->spread) == spread;
}

// A range that stays in its spread is reordered there, page by page, with
// no placeholder pages; false when the range or its new place lies in
// another spread.
bool MoveRangeWithinItsSpread(std::int16_t first, std::int16_t last, std::int16_t after, std::uint16_t flags) {
    if (flags & kInsertNewSpreads) return false;
    const PageRef a = LocateDocumentPage(first), b = LocateDocumentPage(last);
    if (!a.spread || a.spread != b.spread) return false;
    // The page the range goes after, or (before the spread's first page) its first page.
    const std::int16_t anchorPage = after >= a.spread->firstPageNumber ? after : static_cast<std::int16_t>(after + 1);
    if (LocateDocumentPage(anchorPage).spread != a.spread) return false;
    const std::int16_t n = static_cast<std::int16_t>(last - first + 1);
    const std::int16_t firstIndex = a.index;
    const std::int16_t afterIndex = static_cast<std::int16_t>(after - a.spread->firstPageNumber);
    for (std::int16_t k = 0; k < n; k++) {
        // Moving right: the range's first page goes behind the anchor each time;
        // moving left: each page in turn goes after the pages already moved.
        const std::int16_t fromIndex = afterIndex > firstIndex ? firstIndex : static_cast<std::int16_t>(firstIndex + k);
        const std::int16_t toIndex = afterIndex > firstIndex ? afterIndex : static_cast<std::int16_t>(afterIndex + 1 + k);
        PageLocation from, to;
        LocatePage(&from, static_cast<std::int16_t>(a.spread->firstPageNumber + fromIndex), true);
        LocatePage(&to, static_cast<std::int16_t>(a.spread->firstPageNumber + toIndex), true);
        MovePagesWithinSpread(a.spread, from, to, static_cast<std::uint16_t>(flags & kInsertLeftwards));
    }
    return true;
}

// Deletes pages first..last with their items (no module is asked).
void RemovePageRange(std::int16_t first, std::int16_t last);

// How a page operation ends.
struct PageChangeEnd {
    std::uint16_t flags = 0;  // kInsertNumberGroups numbers the spread groups
    bool repair = false;      // re-pair facing pages
    bool chained = false;     // a text chain was involved (the linking tools show it)
    bool quiet = false;       // the view refresh is left to the caller
    bool reflowText = true;
    bool succeeded = true;
};

void FinishPageChange(const PageChangeEnd& end) {
    if (gInsertionRunDepth > 0 && end.succeeded) {
        // The insertion renumbered the spreads it changed; the whole
        // document is renumbered and laid out once the run ends.
        gInsertionRunPending = true;
    } else {
        RenumberPages();
        RelayoutPasteboard(0, 0, 0);
    }
    RedrawViewForChains(end.chained);
    if (end.repair) ReflowPagesIntoSpreads();
    if (!end.quiet) RefreshViewAfterPageChange(end.reflowText);
    if (end.flags & kInsertNumberGroups) NumberSpreadGroups();
    RefreshMenusAndLayoutPalette();
    MarkDocumentModified();
    if (end.succeeded) QueueUpdateBroadcast(kUpdatePages);
}

// A move that cannot make its placeholder pages moves nothing more.
bool RefuseMove(const SectionStart& section, std::uint16_t flags, bool chained) {
    GiveFirstSectionStart(section);
    FinishPageChange({.flags = flags, .chained = chained, .succeeded = false});
    return false;
}

}  // namespace

namespace {

// The colours, dash and frame styles of an item copied into another
// document name the destination's entries (added to it when it lacks them).
// Its text was translated as it was copied; the walk is kept off it.
void MapCopiedItemStyles(ItemRecord* copy, std::int16_t source, std::int16_t destination, const StyleCopyMaps& maps) {
    TextBoxRecord* box = AsTextBox(copy);
    const Handle story = box ? box->content : kNoHandle;
    if (box) box->content = kNoHandle;
    MergeStyleTablesForCopy(copy, source, destination, destination, kWalkCollect, true, maps);
    if (box) box->content = story;
}

// The style maps of a copy between two documents: those of a copy under
// way for the pair, or maps of its own that it releases when it ends.
class CopyStyleMaps {
public:
    CopyStyleMaps(std::int16_t source, std::int16_t destination) : source_(source), destination_(destination) {
        if (source == destination) return;
        const bool underWay = StyleTablesForCopyUnderWay(source, destination);
        ok_ = GetStyleTablesForCopy(source, destination, &maps_);
        own_ = ok_ && !underWay;
    }
    ~CopyStyleMaps() {
        if (own_) ReleaseStyleTablesForCopy(source_, destination_, &maps_);
    }
    CopyStyleMaps(const CopyStyleMaps&) = delete;
    CopyStyleMaps& operator=(const CopyStyleMaps&) = delete;
    bool between() const { return source_ != destination_; }
    // False when the maps of a copy between documents could not be made.
    bool ok() const { return !between() || ok_; }
    void Map(ItemRecord* copy) const {
        if (between() && ok_) MapCopiedItemStyles(copy, source_, destination_, maps_);
    }

private:
    std::int16_t source_, destination_;
    StyleCopyMaps maps_;
    bool ok_ = false, own_ = false;
};

// Whether a box of the chain from `box` on holds items anchored in the text.
bool ChainHoldsAnchoredItems(TextBoxRecord* box) {
    for (; box; box = TextBoxAt(box->nextBox)) {
        if (box->anchoredCount > 0) return true;
        if (box->nextBox == kNoItem) break;
    }
    return false;
}

// A copy that heads its chain gets the whole story of the source's chain
// with copies of every item anchored in it. Without room for that the
// story it has stays (a copy of the text alone, made when it shows none of
// its own yet), and without memory for that an empty one: no box is left
// without a story.
// false when not even that could be made. The items' copies stand where
// their sources stand relative to the copy's source box.
bool GiveCopyTheWholeStory(TextBoxRecord* head, TextBoxRecord* source, std::int16_t targetSlot, TextBoxRecord* copy) {
    const Handle before = copy->content;
    const bool own = before != kNoHandle && before != head->content;
    GetStoryCopyHooks().copyStoryIntoBox(GetStoryDocument(head->content), head, targetSlot, copy);
    if (copy->content != before) {
        FixedRect from, to;
        GetModelItemShapeRect(source, &from, false);
        GetModelItemShapeRect(copy, &to, false);
        const CopyStyleMaps maps(GetStoryDocument(head->content), targetSlot);
        for (ItemRecord* anchored : GetAnchoredItems(copy)) {
            OffsetItemGeometry(anchored, to.left - from.left, to.top - from.top, true);
            maps.Map(anchored);
        }
    }
    if (copy->content != before || own) return copy->content != kNoHandle;
    copy->content = DuplicateStory(head->content, targetSlot);
    copy->firstCharOffset = 0;
    if (copy->content == kNoHandle && CreateBoxStory(copy, 0) != 0) copy->content = kNoHandle;
    return copy->content != kNoHandle;
}

// A copied box gets copies of the items anchored in its text; the copy of
// a chain's first box gets the whole story when boxes further down the
// chain hold anchored items.
void GiveCopyItsAnchoredItems(TextBoxRecord* from, TextBoxRecord* copy, std::int16_t targetSlot) {
    if (!from || !copy) return;
    if (from->previousBox == kNoItem && from->nextBox != kNoItem && ChainHoldsAnchoredItems(TextBoxAt(from->nextBox))) {
        GiveCopyTheWholeStory(from, from, targetSlot, copy);
        return;
    }
    if (from->anchoredCount == 0) return;
    const CopyStyleMaps maps(GetStoryDocument(from->content), targetSlot);
    if (CopyAnchoredItemsInto(copy, from) == 0)
        for (ItemRecord* anchored : GetAnchoredItems(copy)) maps.Map(anchored);
}

// Deletes every copy of a failed copy, chains among the copies included.
void DiscardAllCopies(const std::map<ItemRecord*, ItemRecord*>& copies) {
    std::vector<ItemRecord*> made;
    for (const auto& [item, copy] : copies) {
        // The copies that follow a head go with it: it frees its own story.
        if (TextBoxRecord* box = AsTextBox(copy); box && box->previousBox == kNoItem) box->nextBox = kNoItem;
        made.push_back(copy);
    }
    DiscardItemCopies(made);
}

}  // namespace

// Copies of the items on one page of a spread (every item with page -1), behind the target spread's
// last item, moved by distance; copies of groups get their members as their
// sources had them. Each item is copied by the item transfer of the editing
// layer, its text box chain links kept for the caller to relink. Pairs of
// (source, copy) are added to `copies`. false when a copy could not be made
// (the copies made so far are deleted again).
bool CopyPageItems(std::int16_t sourceSlot, SpreadRecord* source, std::int16_t sourceIndex, std::int16_t targetSlot,
                   SpreadRecord* target, Fixed distance, std::map<ItemRecord*, ItemRecord*>& copies,
                   bool numberedChains) {
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = GetNextItem(source, true); item; item = GetNextItem(item, true)) {
        if (sourceIndex < 0 || OnPage(item, source, sourceIndex)) items.push_back(item);
    }
    std::vector<ItemRecord*> groups;
    for (ItemRecord* group = ItemAt(source->firstGroup); group; group = ItemAt(group->next)) {
        if (sourceIndex < 0 || OnPage(group, source, sourceIndex)) groups.push_back(group);
    }
    std::vector<ItemRecord*> made;
    auto undo = [&] {
        // A copy's kept links name the source's boxes (or numbers): they go first.
        for (ItemRecord* copy : made) {
            if (TextBoxRecord* box = AsTextBox(copy); box && box->previousBox == kNoItem) box->nextBox = kNoItem;
        }
        DiscardItemCopies(made);
        for (ItemRecord* item : items) copies.erase(item);
        for (ItemRecord* group : groups) copies.erase(group);
    };
    const CopyStyleMaps maps(sourceSlot, targetSlot);
    if (!maps.ok()) return false;
    for (ItemRecord* group : groups) {
        ItemRecord* copy = nullptr;
        if (DuplicateItemRecord(sourceSlot, targetSlot, group, &copy) != 0) {
            undo();
            return false;
        }
        copy->spread = RefOf(target);
        RelinkItemAfter(copy, target);
        made.push_back(copy);
        copies[group] = copy;
    }
    for (ItemRecord* item : items) {
        // The transfer maps the copy's colours and styles into the target;
        // the items anchored in a text box come with its text further down.
        ItemRecord* last = GetSpreadLastItem(target, 0);
        ItemRecord* copy =
            TransferItemThroughHooks(sourceSlot, item, targetSlot, last ? last : target, true, true, true);
        if (!copy) {
            undo();
            return false;
        }
        made.push_back(copy);
        copies[item] = copy;
        if (TextBoxRecord* box = AsTextBox(copy); box && (box->autoTextFlags & 0x0002)) {
            box->autoTextFlags = static_cast<std::uint16_t>((box->autoTextFlags & 1) | kAutomaticChainEnd);
        }
    }
    // Members in their sources' order (a constrained group's box stays first).
    for (ItemRecord* group : groups) {
        GroupRecord* from = AsGroup(group);
        GroupRecord* to = AsGroup(copies[group]);
        ItemRecord* saved = CurrentItem;
        SetCurrentItem(to);
        for (std::int16_t i = 0; i < from->memberCount; i++) {
            auto found = copies.find(GetGroupMember(from, i));
            if (found != copies.end()) AddItemToGroup(found->second, false);
        }
        SetCurrentItem(saved);
    }
    // A table's cells are in its stacking order: the copy takes its order from its own.
    for (ItemRecord* group : groups) {
        if (copies[group]->itemFlags & kItemTableFlag) RebuildGroupMembers(AsGroup(copies[group]));
    }
    for (ItemRecord* item : items) {
        OffsetItem(copies[item], distance, 0, false);
        // A chain's first box is given its items when the caller has its
        // chain links back (they are numbers meanwhile).
        TextBoxRecord* from = AsTextBox(item);
        if (from && !(numberedChains && from->previousBox == kNoItem && from->nextBox != kNoItem))
            GiveCopyItsAnchoredItems(from, AsTextBox(copies[item]), targetSlot);
    }
    for (ItemRecord* group : groups) OffsetItem(copies[group], distance, 0, false);
    for (ItemRecord* group : groups) UpdateGroupGeometry(AsGroup(copies[group]));
    return true;
}

void GiveChainHeadsTheirItems(const std::map<ItemRecord*, ItemRecord*>& copies, std::int16_t targetSlot) {
    for (const auto& [item, copy] : copies) {
        TextBoxRecord* from = AsTextBox(item);
        if (!from || from->previousBox != kNoItem || from->nextBox == kNoItem) continue;
        // The copy's kept link names no box of the target yet: it is held off meanwhile.
        TextBoxRecord* box = AsTextBox(copy);
        const ItemRef kept = box->nextBox;
        box->nextBox = kNoItem;
        GiveCopyItsAnchoredItems(from, box, targetSlot);
        box->nextBox = kept;
    }
}
// Links the copies of chained boxes as their sources are linked. A copy
// whose source continues a chain whose earlier boxes were not copied heads
// a chain of its own with a copy of the whole story.
bool LinkCopiesAsTheirSources(const std::map<ItemRecord*, ItemRecord*>& copies, std::int16_t targetSlot) {
    bool storied = true;
    std::set<TextBoxRecord*> handled;
    for (const auto& [source, copy] : copies) {
        TextBoxRecord* box = AsTextBox(source);
        if (!box || (box->previousBox == kNoItem && box->nextBox == kNoItem) || handled.count(box)) continue;
        TextBoxRecord* head = GetChainHead(box);
        TextBoxRecord* previousCopy = nullptr;
        for (TextBoxRecord* cursor = head; cursor; cursor = TextBoxAt(cursor->nextBox)) {
            handled.insert(cursor);
            auto found = copies.find(cursor);
            if (found != copies.end()) {
                auto* copyBox = AsTextBox(found->second);
                copyBox->previousBox = copyBox->nextBox = kNoItem;
                // Without a mark: the copies are linked here by their sources.
                copyBox->contentReference = cursor->contentReference;
                if (previousCopy) {
                    copyBox->content = kNoHandle;
                    LinkTextBoxes(previousCopy, copyBox);
                } else if (cursor != head) {
                    // The story's beginning stayed behind: this copy takes all of it.
                    copyBox->content = head->content;
                    copyBox->firstCharOffset = 0;
                    storied = GiveCopyTheWholeStory(head, cursor, targetSlot, copyBox) && storied;
                }
                previousCopy = copyBox;
            }
            if (cursor->nextBox == kNoItem) break;
        }
    }
    return storied;
}

namespace {

// The chain numbers of the boxes while a copy of pages holds its chains as
// numbers. The text box record has no room for them: its stored part is
// written to files as it is laid out, and every field of its unsaved tail
// is a live cache of composition or drawing; so they are kept here, for
// the one copy under way, and forgotten when it ends.
std::map<const TextBoxRecord*, std::uint32_t> gChainNumbers;

template <typename Visit>
void ForEachDocumentBox(Visit visit) {
    for (std::int32_t s = 1; s <= Settings().documentSpreadCount; s++) {
        SpreadRecord* spread = DocumentSpread(s);
        for (ItemRecord* item = spread ? GetNextItem(spread, false) : nullptr; item; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item)) visit(box);
    }
}

// Whether FindNextChainBox may take the box.
bool TakesPartInChain(const TextBoxRecord* box) {
    return box && GetChainNumber(box) != 0 && (box->previousBox == kNoItem || box->contentReference > 0);
}

}  // namespace

std::uint32_t GetChainNumber(const TextBoxRecord* box) {
    const auto found = gChainNumbers.find(box);
    return found == gChainNumbers.end() ? 0 : found->second;
}

void SetChainNumber(const TextBoxRecord* box, std::uint32_t number) {
    if (number == 0) gChainNumbers.erase(box);
    else gChainNumbers[box] = number;
}

void EndChainNumbering() { gChainNumbers.clear(); }

void NumberDocumentChains(std::uint32_t* sequence, std::uint32_t* chain) {
    ForEachDocumentBox([&](TextBoxRecord* head) {
        if (head->previousBox != kNoItem || head->nextBox == kNoItem || GetChainNumber(head) != 0) return;
        const std::uint32_t number = (*chain)++;
        SetChainNumber(head, number);
        // Along the chain, so that the order of the numbers is the chain's.
        for (TextBoxRecord* box = TextBoxAt(head->nextBox); box && GetChainNumber(box) == 0; box = TextBoxAt(box->nextBox)) {
            SetChainNumber(box, number);
            box->contentReference = static_cast<std::int32_t>((*sequence)++);
            if (box->nextBox == kNoItem) break;
        }
    });
}

void DocumentChainLinksToNumbers() {
    ForEachDocumentBox([&](TextBoxRecord* head) {
        if (head->previousBox != kNoItem || head->nextBox == kNoItem || GetChainNumber(head) == 0) return;
        for (TextBoxRecord* box = head; box->nextBox != kNoItem;) {
            TextBoxRecord* next = TextBoxAt(box->nextBox);
            if (!next || GetChainNumber(next) == 0) {
                box->nextBox = kNoItem;
                break;
            }
            box->nextBox = static_cast<ItemRef>(next->contentReference);
            box = next;
        }
    });
}

TextBoxRecord* FindNextChainBox(TextBoxRecord* const* boxes, std::size_t count) {
    TextBoxRecord* smallest = nullptr;
    for (std::size_t i = 0; i < count; i++) {
        TextBoxRecord* box = boxes[i];
        if (!TakesPartInChain(box)) continue;
        if (box->previousBox == kNoItem) return box;
        if (!smallest || box->contentReference < smallest->contentReference) smallest = box;
    }
    return smallest;
}

bool RelinkCopiedChains(std::int16_t sourceSlot, const std::set<ItemRecord*>* copies, bool copiesOnly) {
    (void)sourceSlot;  // its style maps are those under way for the copy
    const std::int16_t targetSlot = CurrentDocumentSlot;
    // Every chain number's boxes, in spread and stacking order.
    std::vector<std::uint32_t> order;
    std::map<std::uint32_t, std::vector<TextBoxRecord*>> chains;
    ForEachDocumentBox([&](TextBoxRecord* box) {
        const std::uint32_t number = GetChainNumber(box);
        if (number == 0 || (copies && (copies->count(box) != 0) != copiesOnly)) return;
        auto& boxes = chains[number];
        if (boxes.empty()) order.push_back(number);
        boxes.push_back(box);
    });
    bool storied = true;
    for (const std::uint32_t number : order) {
        std::vector<TextBoxRecord*>& boxes = chains[number];
        // In the order FindNextChainBox takes them from what is left (first
        // boxes, then ascending sequence numbers), so that each step takes
        // the next box at once rather than searching the whole chain.
        auto rank = [](const TextBoxRecord* box) {
            if (box->previousBox == kNoItem) return std::int64_t{-1};
            return box->contentReference > 0 ? std::int64_t{box->contentReference} : INT64_MAX;
        };
        std::stable_sort(boxes.begin(), boxes.end(),
                         [&](const TextBoxRecord* x, const TextBoxRecord* y) { return rank(x) < rank(y); });
        std::size_t left = 0;
        auto take = [&] {
            TextBoxRecord* box = left < boxes.size() && TakesPartInChain(boxes[left]) ? boxes[left] : nullptr;
            if (box) {
                SetChainNumber(box, 0);
                left++;
            }
            return box;
        };
        // Boxes left when a chain ends before them start a chain of their own.
        while (left < boxes.size() && FindNextChainBox(boxes.data() + left, boxes.size() - left)) {
            TextBoxRecord* head = take();
            if (!head) break;
            if (head->previousBox != kNoItem) {
                // Its predecessor was not copied: the copy heads a chain
                // with the whole story of its source's (relinked already).
                TextBoxRecord* before = TextBoxAt(head->previousBox);
                TextBoxRecord* source = before ? TextBoxAt(before->nextBox) : nullptr;
                TextBoxRecord* sourceHead = before ? GetChainHead(before) : nullptr;
                head->previousBox = kNoItem;
                head->contentReference = 0;
                head->firstCharOffset = 0;
                if (sourceHead && source) {
                    head->content = sourceHead->content;
                    storied = GiveCopyTheWholeStory(sourceHead, source, targetSlot, head) && storied;
                } else {
                    head->content = kNoHandle;
                    storied = CreateBoxStory(head, 0) == 0 && storied;
                }
            }
            TextBoxRecord* current = head;
            while (current->nextBox != kNoItem) {
                TextBoxRecord* next = take();
                if (!next) {
                    current->nextBox = kNoItem;
                    break;
                }
                current->nextBox = RefOf(next);
                next->previousBox = RefOf(current);
                next->content = head->content;
                next->contentReference = 0;
                current = next;
            }
            // The story takes its insertion formats from its text again.
            if (head->content != kNoHandle) GetStoryCopyHooks().refreshInsertionFormats(head->content);
        }
    }
    return storied;
}

bool InsertEmptySpreads(std::int16_t index, std::int16_t count) {
    const std::int32_t n = count < 0 ? -count : count;
    if (!CurrentDocument || index < 0 || index > Settings().documentSpreadCount) return false;
    // Room for the items of the master new pages take, once per spread.
    std::int32_t masterData = 0;
    if (const auto master = static_cast<std::uint16_t>(Settings().newPageMaster); master >= 1 && master <= MasterCount()) {
        SpreadRecord* spread = GetSpreadListEntry(master - 1);
        for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
            masterData += EstimateItemDataSize(item, true, false, false);
        }
    }
    if (!CheckScratchSpace(masterData * n)) return false;
    std::vector<SpreadRecord*> made;
    for (std::int32_t i = 0; i < n; i++) {
        SpreadRecord* spread = MakeOnePageSpread(MasterCount() + index + i);
        if (!spread) break;
        made.push_back(spread);
    }
    const std::int32_t total = CountSpreadListEntries();
    if (static_cast<std::int32_t>(made.size()) != n ||
        !ResizeHandle(CurrentDocument->spreadList, (total + n) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
        for (SpreadRecord* spread : made) DisposeSpreadRecord(spread);
        return false;
    }
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    const std::int32_t at = MasterCount() + index;
    std::memmove(list + at + n, list + at, static_cast<std::size_t>(total - at) * sizeof(ItemRef));
    for (std::int32_t i = 0; i < n; i++) list[at + i] = RefOf(made[static_cast<std::size_t>(i)]);
    Settings().documentSpreadCount = static_cast<std::int16_t>(Settings().documentSpreadCount + n);
    RenumberPagesFrom(at);
    // Every spread from the first new one on now shows something else.
    if (count > 0) RedrawDocumentSpreads(index + 1, Settings().documentSpreadCount);
    return true;
}

bool ApplyMasterToNewPage(SpreadRecord* master, SpreadRecord* spread, std::int16_t masterIndex,
                          std::int16_t pageIndex, TextBoxRecord** autoBox) {
    *autoBox = nullptr;
    PageEntry* masterPage = GetPageEntry(master, masterIndex);
    PageEntry* page = GetPageEntry(spread, pageIndex);
    if (!masterPage || !page) return false;
    const Fixed distance = page->rect.left - masterPage->rect.left;
    const std::uint16_t keptMaster = page->master;
    const std::uint16_t keptGroup = page->spreadGroup;
    CopyPageEntry(master, spread, masterIndex, pageIndex, distance);
    page = GetPageEntry(spread, pageIndex);
    page->master = keptMaster;
    page->spreadGroup = keptGroup;
    page->numberFormat = 0;
    page->pageFlags = static_cast<std::uint16_t>((page->pageFlags & ~kPageSideMask) | (masterIndex & 1));
    std::int32_t needed = 0;
    for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true)) {
        if (OnPage(item, master, masterIndex)) needed += EstimateItemDataSize(item, true, false, false);
    }
    if (!CheckScratchSpace(needed)) return false;
    const std::int16_t slot = CurrentDocumentSlot;
    // The master's chains are held as numbers while they are copied.
    NumberChainBoxes(master, master, 1);
    ChainLinksToNumbers(master, master);
    std::map<ItemRecord*, ItemRecord*> copies;
    const bool copied = CopyPageItems(slot, master, masterIndex, slot, spread, distance, copies, true);
    RelinkTextChains(master, master, 65535);
    if (!copied) return false;
    GiveChainHeadsTheirItems(copies, slot);
    // A copy continuing a chain whose earlier boxes stand on the other
    // master page starts a chain of its own, with an empty story.
    for (const auto& [source, copy] : copies) {
        TextBoxRecord* box = AsTextBox(copy);
        if (!box || box->previousBox == kNoItem || copies.count(ItemAt(box->previousBox))) continue;
        box->previousBox = kNoItem;
        box->contentReference = 0;
        box->firstCharOffset = 0;
        box->content = kNoHandle;
        if (CreateBoxStory(box, 0) != 0) box->content = kNoHandle;
    }
    // Only the copies' chains are numbered: the spread's other chains are left alone.
    const auto pageNumber = static_cast<std::uint16_t>(spread->firstPageNumber + pageIndex);
    for (const auto& [source, copy] : copies) {
        TextBoxRecord* box = AsTextBox(copy);
        if (box && box->previousBox == kNoItem && box->nextBox != kNoItem) RelinkTextChains(box, spread, pageNumber);
    }
    for (const auto& [source, copy] : copies) {
        TextBoxRecord* box = AsTextBox(copy);
        if (box && (AsTextBox(source)->autoTextFlags & 0x0002) && box->previousBox == kNoItem) *autoBox = box;
    }
    return true;
}

namespace {

// The top-level items and groups standing on a page of the spread.
std::vector<ItemRecord*> ObjectsOnPage(SpreadRecord* spread, std::int16_t pageIndex) {
    std::vector<ItemRecord*> found;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (item->group == kNoItem && OnPage(item, spread, pageIndex)) found.push_back(item);
    }
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
        if (group->group == kNoItem && OnPage(group, spread, pageIndex)) found.push_back(group);
    }
    return found;
}

FixedRect PageRectAtColumn(std::int32_t column) {
    const Fixed width = Settings().pageSize[0];
    const Fixed left = Settings().pageOffset[0] + column * width;
    return {Settings().pageOffset[1], left, Settings().pageOffset[1] + Settings().pageSize[1], left + width};
}

// n empty guide lists for new pages, made before anything changes; none
// when memory is out.
std::vector<Handle> NewGuideLists(std::int32_t n) {
    std::vector<Handle> lists;
    for (std::int32_t i = 0; i < n; i++) {
        Handle list = NewGuideList();
        if (list == kNoHandle) {
            for (Handle made : lists) FreeHandle(made);
            return {};
        }
        lists.push_back(list);
    }
    return lists;
}

// A fresh page entry (the guide list given, the document's margins) at the
// column; the slot's old handles go first.
void WriteNewPage(SpreadRecord* spread, std::int32_t index, std::int32_t column, std::uint16_t group, Handle guides) {
    PageEntry* page = GetPageEntry(spread, index);
    DisposeHandleAndClear(&page->guides);
    DisposeHandleAndClear(&page->taggedData);
    FillNewPageEntry(page, BlankMasterFor(Settings().newPageMaster));
    DisposeHandleAndClear(&page->guides);
    page->guides = guides;
    page->spreadGroup = group;
    page->rect = PageRectAtColumn(column);
}

bool GrowPageArray(SpreadRecord* spread, std::int32_t count) {
    return ResizeHandle(spread->pageArray, static_cast<std::int32_t>(sizeof(PageArrayHeader) + sizeof(PageEntry) * count));
}

// The spread group word of new pages: pages placed as a block (into the
// anchor's spread or into new spreads by request) are marked so.
std::uint16_t NewPageGroup(std::uint16_t flags) {
    return (flags & (kInsertIntoAnchorSpread | kInsertNewSpreads)) ? kSpreadGroupBlock : 0;
}

// All new pages join the anchor's spread at index `at`, beside the anchor
// page (after it, or before it with kInsertBefore). Rightwards the anchor's
// following pages (from `at` on) and the items in their columns move right
// by n columns; leftwards (facing documents only) the pages up to `at` and
// the items in their columns move left, the spine moving right first when
// the first page would pass column 0. The pasteboard widens when the spread
// needs more columns.
bool InsertIntoSpread(SpreadRecord* spread, std::int32_t at, std::int32_t n, std::uint16_t flags,
                      std::vector<PageRef>& fresh) {
    const std::int32_t pages = CountSpreadPages(spread);
    const bool leftwards = (flags & kInsertLeftwards) && IsFacingDocument();
    const bool before = at == 0 || (flags & kInsertBefore);
    const std::int32_t anchorIndex = before ? at : at - 1;
    auto columnOf = [&](std::int32_t i) { return static_cast<std::int32_t>(PageColumn(GetPageEntry(spread, i)->rect.left)); };
    const std::int32_t missing = leftwards ? std::max<std::int32_t>(0, n - columnOf(0)) : 0;
    const std::int32_t columns = leftwards ? missing + GetSpreadColumnCount() : columnOf(pages - 1) + n + 1;
    if (columns > GetSpreadColumnCount() &&
        !RelayoutPasteboard(static_cast<std::int16_t>(columns), static_cast<std::uint16_t>(Settings().facing + missing), 0)) {
        return false;
    }
    std::vector<Handle> guides = NewGuideLists(n);
    if (guides.empty() || !GrowPageArray(spread, pages + n)) {
        for (Handle made : guides) FreeHandle(made);
        return false;
    }
    // The side that gives way: its items (placed while the pages still
    // stand where they lie), then its pages.
    const Fixed width = Settings().pageSize[0];
    const std::int32_t anchorColumn = columnOf(anchorIndex);
    const std::int32_t k = before ? 0 : 1;
    const std::int32_t firstNewColumn = leftwards ? anchorColumn + k - n : anchorColumn + k;
    const Fixed shift = leftwards ? -n * width : n * width;
    if (leftwards) {
        MoveItemsInColumns(spread, INT32_MIN, anchorColumn + k - 1, shift);
    } else {
        MoveItemsInColumns(spread, anchorColumn + k, INT32_MAX, shift);
    }
    for (std::int32_t i = leftwards ? 0 : at; i < (leftwards ? at : pages); i++) {
        PageEntry* page = GetPageEntry(spread, i);
        OffsetFixedRect(page->rect, shift, 0);
        OffsetGuideList(page->guides, shift);
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(GetPageArrayHeader(spread)) + sizeof(PageArrayHeader);
    std::memmove(bytes + (at + n) * sizeof(PageEntry), bytes + at * sizeof(PageEntry),
                 static_cast<std::size_t>(pages - at) * sizeof(PageEntry));
    std::memset(bytes + at * sizeof(PageEntry), 0, static_cast<std::size_t>(n) * sizeof(PageEntry));
    GetPageArrayHeader(spread)->pageCount = static_cast<std::uint16_t>(pages + n);
    for (std::int32_t i = 0; i < n; i++) {
        WriteNewPage(spread, at + i, firstNewColumn + i, NewPageGroup(flags), guides[static_cast<std::size_t>(i)]);
        fresh.push_back({spread, static_cast<std::int16_t>(at + i)});
    }
    const std::int32_t index = DocumentIndexOf(spread);
    RenumberPagesFrom(MasterCount() + index - 1);
    RedrawDocumentSpreads(index, index);
    return true;
}

struct PageSlot {
    SpreadRecord* spread;
    std::int32_t index;
    std::int32_t column;
};

// A facing spread's pages touch the spine when its first page stands at or
// left of column facing and its last at or right of column facing - 1; the
// distance that makes them.
Fixed DistanceToSpine(SpreadRecord* spread) {
    const std::int32_t spine = Settings().facing;
    const std::int32_t first = PageColumn(GetPageEntry(spread, 0)->rect.left);
    const std::int32_t last = PageColumn(GetPageEntry(spread, CountSpreadPages(spread) - 1)->rect.left);
    const Fixed width = Settings().pageSize[0];
    if (first > spine) return (spine - first) * width;
    if (last < spine - 1) return (spine - 1 - last) * width;
    return 0;
}

// The new pages need more room than the anchor's spread has: new spreads
// follow it, and the pages of the anchor's spread after the insertion
// point (the tail) are carried past the new pages, each moving on by n
// places through the anchor's free columns and then the new spreads. A
// new spread's places start at column 0 in a single-sided document, and
// beside the spine (column facing - 1) in a facing one, unless the anchor's
// spread is not a plain facing spread and more than two pages are carried
// or inserted; a spread holds p pages, and no places past the last column.
// The new pages take the places left free, in order. In a facing document
// whose anchor spread is not plain, the spreads that kept or received tail
// pages are then moved sideways until their pages touch the spine. Nothing
// is changed when the new spreads or page entries cannot be had.
bool InsertCarryingTail(SpreadRecord* anchor, std::int32_t at, std::int32_t n, std::int32_t room, std::int32_t p,
                        std::vector<PageRef>& fresh) {
    const std::int32_t pages = CountSpreadPages(anchor);
    const std::int32_t tail = pages - at;
    const bool facing = IsFacingDocument();
    const std::int32_t spine = Settings().facing;
    const bool plain = !facing || IsPlainFacingSpread(static_cast<std::int16_t>(anchor->firstPageNumber));
    const std::int32_t startColumn = !facing || (!plain && (tail > 2 || n > 2)) ? 0 : spine - 1;
    auto fits = [&](std::int32_t column) { return facing && p == 2 ? column <= spine : column < p; };
    std::int32_t perSpread = 0;
    while (perSpread < p && fits(startColumn + perSpread)) perSpread++;
    perSpread = std::max<std::int32_t>(1, perSpread);
    const std::int32_t spreads = (n - room + perSpread - 1) / perSpread;
    const std::int32_t anchorIndex = DocumentIndexOf(anchor);
    if (anchorIndex == 0 || !InsertEmptySpreads(static_cast<std::int16_t>(anchorIndex), static_cast<std::int16_t>(spreads))) {
        return false;
    }
    // The places in order: the anchor's from the insertion point through
    // its free columns, then those of each new spread.
    std::vector<PageSlot> slots;
    const std::int32_t atColumn = at > 0 ? PageColumn(GetPageEntry(anchor, at - 1)->rect.left) + 1
                                         : PageColumn(GetPageEntry(anchor, 0)->rect.left);
    for (std::int32_t i = at; i < pages + room; i++) slots.push_back({anchor, i, atColumn + i - at});
    for (std::int32_t s = 0; s < spreads; s++) {
        SpreadRecord* spread = DocumentSpread(anchorIndex + 1 + s);
        for (std::int32_t j = 0; j < perSpread; j++) slots.push_back({spread, j, startColumn + j});
    }
    slots.resize(static_cast<std::size_t>(n + tail));
    std::map<SpreadRecord*, std::int32_t> used;
    for (const PageSlot& slot : slots) used[slot.spread] = std::max(used[slot.spread], slot.index + 1);
    used[anchor] = std::max(used[anchor], pages);
    std::vector<Handle> guides = NewGuideLists(n);
    bool grown = !guides.empty();
    for (const auto& [spread, count] : used) grown = grown && GrowPageArray(spread, count);
    if (!grown) {
        for (Handle made : guides) FreeHandle(made);
        RemoveDocumentSpreads(anchorIndex, spreads);
        return false;
    }
    // The constructor's page of each new spread makes way: every place is written once below.
    for (const auto& [spread, count] : used) {
        const std::int32_t had = CountSpreadPages(spread);
        for (std::int32_t i = spread == anchor ? had : 0; i < count; i++) {
            PageEntry* page = reinterpret_cast<PageEntry*>(reinterpret_cast<std::uint8_t*>(GetPageArrayHeader(spread)) +
                                                           sizeof(PageArrayHeader)) + i;
            if (i < had) {
                DisposeHandleAndClear(&page->guides);
                DisposeHandleAndClear(&page->taggedData);
            }
            std::memset(page, 0, sizeof *page);
        }
        GetPageArrayHeader(spread)->pageCount = static_cast<std::uint16_t>(count);
    }
    std::vector<std::vector<ItemRecord*>> carried;
    for (std::int32_t j = 0; j < tail; j++) carried.push_back(ObjectsOnPage(anchor, static_cast<std::int16_t>(at + j)));
    for (std::int32_t j = tail - 1; j >= 0; j--) {
        const PageSlot& to = slots[static_cast<std::size_t>(n + j)];
        PageEntry* source = GetPageEntry(anchor, at + j);
        PageEntry* destination = GetPageEntry(to.spread, to.index);
        const Fixed distance = PageRectAtColumn(to.column).left - source->rect.left;
        // The entry moves whole, its guide list and tagged data with it.
        *destination = *source;
        std::memset(source, 0, sizeof *source);
        OffsetFixedRect(destination->rect, distance, 0);
        OffsetGuideList(destination->guides, distance);
        for (ItemRecord* item : carried[static_cast<std::size_t>(j)]) {
            if (item == CurrentItem || IsItemInGroup(CurrentItem, item)) SetCurrentItem(nullptr);
            MoveItemHorizontally(item, distance);
            if (to.spread == anchor) continue;
            if (item->kind == kItemGroup) {
                RelinkItemAfter(item, to.spread);
            } else {
                ItemRecord* last = GetSpreadLastItem(to.spread, 0);
                RelinkItemAfter(item, last ? last : to.spread);
            }
        }
    }
    for (std::int32_t i = 0; i < n; i++) {
        const PageSlot& slot = slots[static_cast<std::size_t>(i)];
        WriteNewPage(slot.spread, slot.index, slot.column, 0, guides[static_cast<std::size_t>(i)]);
        fresh.push_back({slot.spread, static_cast<std::int16_t>(slot.index)});
    }
    RenumberPagesFrom(MasterCount() + anchorIndex - 1);
    if (tail > 0 || room > 0) RedrawDocumentSpreads(anchorIndex, anchorIndex);
    if (!plain) {
        // The spreads that kept or received tail pages, and the new spreads
        // that hold only new pages: placed from column 0, these too must
        // reach the spine, or a later re-layout would push them off the
        // pasteboard's columns.
        std::vector<SpreadRecord*> carriedInto;
        for (std::size_t j = 0; j < slots.size(); j++) {
            SpreadRecord* spread = slots[j].spread;
            if (j < static_cast<std::size_t>(n) && spread == anchor) continue;
            if (std::find(carriedInto.begin(), carriedInto.end(), spread) == carriedInto.end()) carriedInto.push_back(spread);
        }
        // Each shift may move the spine (the pasteboard is re-laid), so the
        // distance is taken afresh for every spread.
        for (SpreadRecord* spread : carriedInto) {
            const Fixed distance = DistanceToSpine(spread);
            if (distance == 0) continue;
            PageLocation first;
            LocatePage(&first, static_cast<std::int16_t>(spread->firstPageNumber), true);
            ShiftSpreadItems(spread, first, distance, 1, 1);
        }
    }
    LayOutPasteboardAfterInsertion();
    return true;
}

// The pages go into new spreads of their own after the page at position
// (its spread is split there); in a facing document they are paired, the
// first standing alone as a right-hand page unless pairing starts from it.
bool InsertIntoNewSpreads(std::int16_t position, std::int32_t n, std::uint16_t flags, std::vector<PageRef>& fresh) {
    std::int32_t after = 0;
    PageLocation location{};
    SpreadRecord* split = nullptr;
    if (position >= 1) {
        LocatePage(&location, position, true);
        after = location.spreadIndex;
        SpreadRecord* spread = DocumentSpread(after);
        if (location.pageIndex + 1 < CountSpreadPages(spread)) split = spread;
    }
    if (!InsertEmptySpreads(static_cast<std::int16_t>(after), static_cast<std::int16_t>(n))) return false;
    if (split) {
        // The pages after position leave for a spread of their own, which
        // then stands after the new ones.
        if (!SplitSpread(location, split, true)) {
            RemoveDocumentSpreads(after, n);
            return false;
        }
        if (IsFacingDocument()) {
            // The pages that left start beside the spine; many of them (from
            // a wide spread) would run past the pasteboard's last column, so
            // they move left as far as that needs while still reaching it.
            SpreadRecord* rest = DocumentSpread(after + 1);
            const std::int32_t spine = Settings().facing;
            const std::int32_t columns = GetSpreadColumnCount();
            const std::int32_t count = CountSpreadPages(rest);
            const std::int32_t column = PageColumn(GetPageEntry(rest, 0)->rect.left);
            const std::int32_t wanted = std::max<std::int32_t>(0, columns - count);
            if (column + count > columns && wanted < column && wanted + count - 1 >= spine - 1) {
                PageLocation first;
                LocatePage(&first, static_cast<std::int16_t>(rest->firstPageNumber), true);
                ShiftSpreadItems(rest, first, (wanted - column) * Settings().pageSize[0], 1, 1);
            }
        }
        auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList) + MasterCount() + after;
        std::rotate(list, list + 1, list + 1 + n);
        RenumberPages();
    }
    for (std::int32_t i = 0; i < n; i++) {
        SpreadRecord* spread = DocumentSpread(after + 1 + i);
        GetPageEntry(spread, 0)->spreadGroup = kSpreadGroupBlock;
        fresh.push_back({spread, 0});
    }
    if (!IsFacingDocument()) return true;
    std::int32_t i = (flags & kInsertPairFromFirst) ? 0 : 1;
    if (i == 1) {
        PageLocation location;
        LocatePage(&location, static_cast<std::int16_t>(fresh[0].spread->firstPageNumber), true);
        ShiftSpreadItems(fresh[0].spread, location, Settings().pageSize[0], 1, 1);
    }
    for (; i + 1 < n; i += 2) {
        SpreadRecord* left = fresh[static_cast<std::size_t>(i)].spread;
        SpreadRecord* right = fresh[static_cast<std::size_t>(i + 1)].spread;
        MovePageToSpread(right, left, 0, 1);
        RemoveDocumentSpreads(DocumentIndexOf(right) - 1, 1);
        fresh[static_cast<std::size_t>(i + 1)] = {left, 1};
    }
    return true;
}

}  // namespace

bool InsertPages(std::int16_t position, std::int16_t count, std::uint16_t flags, TextBoxRecord* textBox) {
    if (!CurrentDocument) return false;
    const std::int32_t n = count < 0 ? -count : count;
    if (n == 0) return true;
    const std::int32_t lastPage = GetViewLastPageNumber();
    if (lastPage + n > kMaxDocumentPages) {
        ReportModelMessage(kMessageTooManyPages);
        return false;
    }
    if (position < 0 || position > lastPage) return false;
    PageCallbackRecord record{};
    record.first = position;
    record.last = static_cast<std::int16_t>(n);
    record.flags = flags;
    record.textBox = textBox;
    DispatchModuleCallback(kTargetEveryone, kCallbackInsertPages, &record);
    const SectionStart section = position == 0 ? TakeFirstSectionStart() : SectionStart{};
    ShowPageWorkCursor();
    const bool chained = textBox != nullptr || IsCurrentItemChained();
    std::vector<PageRef> fresh;
    bool ok = true;
    if (flags & kInsertNewSpreads) {
        ok = InsertIntoNewSpreads(position, n, flags, fresh);
    } else {
        // The anchor: page position + 1 with the pages going before it, else page position.
        const std::int16_t anchorPage = static_cast<std::int16_t>((flags & kInsertBefore) ? position + 1 : position);
        const PageRef anchor = LocateDocumentPage(std::max<std::int16_t>(1, anchorPage));
        ok = anchor.spread != nullptr;
        const std::int32_t at = (flags & kInsertBefore) || anchorPage < 1 ? anchor.index : anchor.index + 1;
        if (ok && (flags & kInsertIntoAnchorSpread)) {
            ok = InsertIntoSpread(anchor.spread, at, n, flags, fresh);
        } else if (ok) {
            // How many pages a spread may hold, and how many more the anchor's can take.
            const std::int32_t pages = CountSpreadPages(anchor.spread);
            const bool facing = IsFacingDocument();
            const std::int32_t p = facing && pages <= 2 ? 2 : std::max<std::int32_t>(1, GetSpreadColumnCount());
            const std::int32_t lastColumn = PageColumn(GetPageEntry(anchor.spread, pages - 1)->rect.left);
            std::int32_t room = 0;
            if (facing && pages == 1) {
                room = lastColumn != Settings().facing ? 1 : 0;  // a left-hand page alone
            } else if (pages < p) {
                room = std::clamp<std::int32_t>(GetSpreadColumnCount() - lastColumn - 1, 0, p - pages);
            }
            ok = room >= n ? InsertIntoSpread(anchor.spread, at, n, static_cast<std::uint16_t>(flags & ~kInsertLeftwards), fresh)
                           : InsertCarryingTail(anchor.spread, at, n, room, p, fresh);
        }
    }
    if (!ok) {
        // Nothing half-made stays: the pages made so far go again.
        if (!fresh.empty()) RemovePageRange(static_cast<std::int16_t>(position + 1), static_cast<std::int16_t>(position + n));
        GiveFirstSectionStart(section);
        FinishPageChange({.chained = chained, .quiet = count < 0, .succeeded = false});
        return false;
    }
    // The master's items and the chain of automatic text boxes.
    bool mastersOk = true;
    const auto newMaster = static_cast<std::uint16_t>(Settings().newPageMaster);
    if ((flags & kInsertApplyMaster) && newMaster >= 1 && newMaster <= MasterCount()) {
        SpreadRecord* master = GetSpreadListEntry(newMaster - 1);
        const bool facingMaster = CountSpreadPages(master) > 1;
        for (const PageRef& ref : fresh) {
            PageEntry* page = GetPageEntry(ref.spread, ref.index);
            const std::int16_t side =
                facingMaster && PageColumn(page->rect.left) >= Settings().facing ? 1 : 0;
            TextBoxRecord* autoBox = nullptr;
            if (!ApplyMasterToNewPage(master, ref.spread, side, ref.index, &autoBox)) {
                mastersOk = false;
                continue;
            }
            GetPageEntry(ref.spread, ref.index)->master = newMaster;
            if (!autoBox) continue;
            // The master's automatic box may run on into further boxes of
            // its page: the next page's chain continues from the last one.
            std::vector<TextBoxRecord*> boxes{autoBox};
            while (boxes.size() < 0x10000) {
                TextBoxRecord* next = TextBoxAt(boxes.back()->nextBox);
                if (!next) break;
                boxes.push_back(next);
            }
            boxes.back()->autoTextFlags |= kAutomaticChainEnd;
            if (!textBox) continue;
            // Box by box, so that the copy's chain stays whole behind the given box.
            for (TextBoxRecord* box : boxes) {
                LinkTextBoxes(textBox, box);
                textBox = box;
            }
        }
    }
    GiveFirstSectionStart(section);
    // A section start given back to page 1 numbers every page anew.
    if (gInsertionRunDepth > 0 && section.kept) RenumberPages();
    FinishPageChange({.flags = flags,
                      .repair = !(flags & (kInsertNoRepair | kInsertNewSpreads)),
                      .chained = chained,
                      .quiet = count < 0});
    return ok && mastersOk;
}

void DeletePageItems(std::int16_t first, std::int16_t last) {
    PageLocation location;
    LocatePage(&location, first, true);
    SpreadRecord* spread = DocumentSpread(location.spreadIndex);
    if (!spread) return;
    std::vector<ItemRecord*> doomed;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (item->group != kNoItem) continue;
        PageLocation where;
        LocateItemPage(&where, item, true);
        if (where.pageNumber >= first && where.pageNumber <= last) doomed.push_back(item);
    }
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
        if (group->group != kNoItem) continue;
        PageLocation where;
        LocateItemPage(&where, group, true);
        if (where.pageNumber >= first && where.pageNumber <= last) doomed.push_back(group);
    }
    for (ItemRecord* item : doomed) {
        if (item == CurrentItem || IsItemInGroup(CurrentItem, item)) SetCurrentItem(nullptr);
        DisposeItem(item, true);
    }
    for (std::int16_t p = first; p <= last; p++) {
        if (PageEntry* page = FindPageEntry(p, true); page && page->numberFormat > 0 && p != 1) page->numberFormat = 0;
    }
}

bool GetWholeSpreadRange(std::int16_t first, std::int16_t last, std::uint16_t* firstSpread, std::uint16_t* lastSpread) {
    *firstSpread = *lastSpread = 0;
    PageLocation a, b;
    LocatePage(&a, first, true);
    LocatePage(&b, last, true);
    if (a.pageNumber != first || b.pageNumber != last) return false;
    std::int32_t lo = a.spreadIndex, hi = b.spreadIndex;
    if (a.pageIndex != 0) lo++;
    if (b.pageIndex + 1 != CountSpreadPages(DocumentSpread(b.spreadIndex))) hi--;
    if (lo <= hi) {
        *firstSpread = static_cast<std::uint16_t>(lo);
        *lastSpread = static_cast<std::uint16_t>(hi);
    }
    return lo == a.spreadIndex && hi == b.spreadIndex;
}

bool DeletePages(std::int16_t first, std::int16_t last, std::uint16_t flags) {
    if (!CurrentDocument) return false;
    const std::int32_t lastPage = GetViewLastPageNumber();
    if (first < 1 || last < first || last > lastPage) return false;
    // A document keeps at least one page, whoever asks.
    if (first == 1 && last == lastPage) {
        ReportModelMessage(kMessageDeleteAllPages);
        return false;
    }
    PageCallbackRecord record{};
    record.first = first;
    record.last = last;
    record.flags = flags;
    DispatchModuleCallback(kTargetEveryone, kCallbackDeletePages, &record);
    if (record.cancel != 0) return false;
    const SectionStart section = first == 1 ? TakeFirstSectionStart() : SectionStart{};
    ShowPageWorkCursor();
    const bool chained = IsCurrentItemChained();
    RemovePageRange(first, last);
    // The deleted pages leave their place on the screen, with their guides,
    // and the pages after them move: the view is drawn again.
    if (const PageRefreshHooks hooks = GetPageRefreshHooks(); hooks.invalidateView) hooks.invalidateView();
    if (section.kept) {
        SectionStart given = section;
        given.format = static_cast<std::int8_t>(section.format < 0 ? -section.format : section.format);
        GiveFirstSectionStart(given);
    }
    FinishPageChange({.flags = flags,
                      .repair = !(flags & kInsertNoRepair),
                      .chained = chained,
                      .reflowText = !(flags & kDeleteNoReflow)});
    return true;
}

namespace {

void RemovePageRange(std::int16_t first, std::int16_t last) {
    std::uint16_t wholeFirst = 0, wholeLast = 0;
    GetWholeSpreadRange(first, last, &wholeFirst, &wholeLast);
    std::int16_t page = last;
    while (page >= first) {
        PageLocation location;
        LocatePage(&location, page, true);
        if (wholeFirst != 0 && location.spreadIndex >= wholeFirst && location.spreadIndex <= wholeLast) {
            page = static_cast<std::int16_t>(DocumentSpread(location.spreadIndex)->firstPageNumber - 1);
            continue;
        }
        SpreadRecord* spread = DocumentSpread(location.spreadIndex);
        const std::int16_t low = std::max<std::int16_t>(first, static_cast<std::int16_t>(spread->firstPageNumber));
        DeletePageItems(low, page);
        for (std::int16_t p = page; p >= low; p--) {
            RemovePageFromSpread(spread, static_cast<std::int16_t>(p - spread->firstPageNumber));
        }
        page = static_cast<std::int16_t>(low - 1);
    }
    if (wholeFirst != 0) RehomePasteboardItems(static_cast<std::int16_t>(wholeFirst), static_cast<std::int16_t>(wholeLast), true);
}

}  // namespace

void ReversePageEntries(SpreadRecord* spread, std::int16_t from, std::int16_t to) {
    const bool single = !IsFacingDocument();
    while (from < to) {
        PageEntry* a = GetPageEntry(spread, from);
        PageEntry* b = GetPageEntry(spread, to);
        if (!a || !b) return;
        std::swap(*a, *b);
        if (single) std::swap(a->rect, b->rect);  // rectangles stay with the positions
        from++;
        to--;
    }
}

void MovePagesWithinSpread(SpreadRecord* spread, const PageLocation& from, const PageLocation& to, std::uint16_t flags) {
    if (!spread || from.pageIndex == to.pageIndex) return;
    const PageEntry* moved = GetPageEntry(spread, from.pageIndex);
    const PageEntry* target = GetPageEntry(spread, to.pageIndex);
    if (!moved || !target) return;
    const bool facing = IsFacingDocument();
    const Fixed w = Settings().pageSize[0];
    const std::int32_t s = from.column, t = to.column, a = (flags & kInsertBefore) ? 1 : 0;
    const bool leftwards = (flags & kInsertLeftwards) != 0;
    const bool leftHand = facing && s < Settings().facing;
    // A left-hand page moving left, or (growing leftwards) a right-hand
    // page moving right, stays on its side of the spine: the pages it
    // passes give way by one page width, as in a single-sided spread. The
    // spine rules below would put two pages into one column.
    const bool sameSide = facing && ((!leftwards && leftHand && t < s) || (leftwards && !leftHand && t > s));
    Fixed d = target->rect.left - moved->rect.left;
    if (facing && !sameSide && !leftwards && leftHand) d += w;
    if (facing && !sameSide && leftwards && !leftHand) d -= w;
    // Each page's distance by its column: the moved page d, the pages it
    // passes one page width the other way.
    auto distanceOf = [&](std::int32_t c) -> Fixed {
        if (c == s) return d;
        if (!facing || sameSide || (!leftHand && !leftwards)) {
            if (d >= 0) return s < c && c <= t ? -w : 0;
            return t <= c && c < s ? w : 0;
        }
        if (!leftwards) return c < s || c > t ? w : 0;
        if (!leftHand) return t - a <= c && c <= s ? 0 : -w;
        if (d >= 0) return s < c && c <= t ? -w : 0;
        return t - a <= c && c < s ? w : 0;
    };
    std::vector<Fixed> distances;
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        distances.push_back(distanceOf(PageColumn(GetPageEntry(spread, i)->rect.left)));
    }
    // Items on no page stay where they are.
    std::vector<std::pair<ItemRecord*, Fixed>> moves;
    auto collect = [&](ItemRecord* item) {
        if (item->group != kNoItem) return;
        PageLocation where;
        LocateItemPage(&where, item, true);
        if (where.pageNumber < kOnNoPage && where.pageIndex < distances.size()) {
            moves.push_back({item, distances[where.pageIndex]});
        }
    };
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) collect(item);
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) collect(group);
    for (const auto& [item, distance] : moves) MoveItemHorizontally(item, distance);
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        PageEntry* page = GetPageEntry(spread, i);
        OffsetGuideList(page->guides, distances[static_cast<std::size_t>(i)]);
        if (facing) OffsetFixedRect(page->rect, distances[static_cast<std::size_t>(i)], 0);
    }
    const std::int16_t f = static_cast<std::int16_t>(from.pageIndex), g = static_cast<std::int16_t>(to.pageIndex);
    if (g > f) {
        ReversePageEntries(spread, f, g);
        ReversePageEntries(spread, f, static_cast<std::int16_t>(g - 1));
    } else {
        ReversePageEntries(spread, g, static_cast<std::int16_t>(f - 1));
        ReversePageEntries(spread, g, f);
    }
    RenumberPages();
}

bool MovePages(std::int16_t first, std::int16_t last, std::int16_t target, std::uint16_t flags) {
    if (!CurrentDocument) return false;
    const std::int32_t lastPage = GetViewLastPageNumber();
    if (first < 1 || last < first || last > lastPage || target < 0 || target > lastPage) return false;
    // Before page target + 1 and after page target are the same place.
    const std::int16_t after = target;
    if (after >= first - 1 && after <= last) return true;  // the pages stay where they are
    PageCallbackRecord record{};
    record.first = first;
    record.last = last;
    record.target = target;
    record.flags = flags;
    DispatchModuleCallback(kTargetEveryone, kCallbackMovePages, &record);
    const std::uint16_t numberGroups = flags & kInsertNumberGroups;
    flags &= static_cast<std::uint16_t>(~kInsertNumberGroups);
    const SectionStart section = (first == 1 || after == 0) ? TakeFirstSectionStart() : SectionStart{};
    ShowPageWorkCursor();
    const bool chained = IsCurrentItemChained();
    std::uint16_t wholeFirst = 0, wholeLast = 0;
    const bool whole = GetWholeSpreadRange(first, last, &wholeFirst, &wholeLast);
    // On a one-column pasteboard every spread is one page: pages move as spreads.
    if (((flags & kInsertNewSpreads) && whole) || (whole && !(flags & kInsertIntoAnchorSpread) && GetSpreadColumnCount() == 1)) {
        // Whole spreads only change their place in the list.
        PageLocation at;
        LocatePage(&at, std::max<std::int16_t>(1, after), true);
        const std::int32_t t = after == 0 ? 0 : at.spreadIndex;
        auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList) + MasterCount() - 1;
        auto reverse = [&](std::int32_t i, std::int32_t j) { std::reverse(list + i, list + j + 1); };
        const std::int32_t f = wholeFirst, l = wholeLast;
        reverse(f, l);
        if (t < f) {
            reverse(t + 1, f - 1);
            reverse(t + 1, l);
        } else {
            reverse(l + 1, t);
            reverse(f, t);
        }
        RenumberPages();
    } else if (MoveRangeWithinItsSpread(first, last, after, flags)) {
        // The pages only changed places inside their spread.
    } else {
        std::int16_t from = first, to = last, behind = after;
        // How to put back pages reordered inside the target's spread.
        std::int16_t undoFirst = 0, undoLast = 0, undoAfter = 0;
        // Pages of the range that stand in the target's spread are first
        // reordered there; the rest follow them (or, when the range ends in
        // that spread, go before them).
        const auto targetPage = static_cast<std::int16_t>((flags & kInsertBefore) ? after + 1 : after);
        const PageRef targetRef = LocateDocumentPage(targetPage);
        if (!(flags & kInsertNewSpreads) && targetRef.spread) {
            const auto spreadFirst = static_cast<std::int16_t>(targetRef.spread->firstPageNumber);
            const auto spreadLast = static_cast<std::int16_t>(spreadFirst + CountSpreadPages(targetRef.spread) - 1);
            if (first >= spreadFirst && first <= spreadLast) {
                const std::int16_t inside = static_cast<std::int16_t>(spreadLast - first + 1);
                if (GetViewLastPageNumber() + (last - spreadLast) > kMaxDocumentPages) return RefuseMove(section, numberGroups, chained);
                MoveRangeWithinItsSpread(first, spreadLast, after, flags);
                from = static_cast<std::int16_t>(spreadLast + 1);
                behind = static_cast<std::int16_t>(after + inside);
                undoFirst = static_cast<std::int16_t>(after + 1);
                undoLast = behind;
                undoAfter = spreadLast;
            } else if (last >= spreadFirst && last <= spreadLast) {
                const std::int16_t inside = static_cast<std::int16_t>(last - spreadFirst + 1);
                if (GetViewLastPageNumber() + (spreadFirst - first) > kMaxDocumentPages) return RefuseMove(section, numberGroups, chained);
                MoveRangeWithinItsSpread(spreadFirst, last, after, flags);
                to = static_cast<std::int16_t>(spreadFirst - 1);
                behind = static_cast<std::int16_t>(after - inside);
                undoFirst = static_cast<std::int16_t>(behind + 1);
                undoLast = after;
                undoAfter = static_cast<std::int16_t>(spreadFirst - 1);
            }
        }
        const std::int16_t n = static_cast<std::int16_t>(to - from + 1);
        // The placeholders stay empty: each takes a page that brings its own items.
        const auto placeholderFlags = static_cast<std::uint16_t>((flags | kInsertNoRepair) & ~kInsertApplyMaster);
        if (!InsertPages(behind, static_cast<std::int16_t>(-n), placeholderFlags, nullptr)) {
            if (undoFirst != 0) MoveRangeWithinItsSpread(undoFirst, undoLast, undoAfter, flags);
            return RefuseMove(section, numberGroups, chained);
        }
        // From the last page down, each page fills its placeholder. Pages
        // that move backwards stand after every placeholder, so their
        // numbers hold; pages that move forwards stand before them, and
        // each page that leaves takes one off the placeholders' numbers.
        const bool backwards = from > behind;
        for (std::int16_t k = static_cast<std::int16_t>(n - 1); k >= 0; k--) {
            const std::int16_t moved = static_cast<std::int16_t>(n - 1 - k);
            const PageRef source = LocateDocumentPage(static_cast<std::int16_t>(from + k + (backwards ? n : 0)));
            const PageRef placeholder =
                LocateDocumentPage(static_cast<std::int16_t>(behind + 1 + k - (backwards ? 0 : moved)));
            if (!source.spread || !placeholder.spread) continue;
            const bool emptiesSource = CountSpreadPages(source.spread) == 1;
            if (!MovePageToSpread(source.spread, placeholder.spread, source.index, placeholder.index)) continue;
            GetPageEntry(placeholder.spread, placeholder.index)->spreadGroup =
                (flags & (kInsertIntoAnchorSpread | kInsertNewSpreads)) ? kSpreadGroupBlock : 0;
            if (emptiesSource) RemoveDocumentSpreads(DocumentIndexOf(source.spread) - 1, 1);
        }
    }
    GiveFirstSectionStart(section);
    FinishPageChange({.flags = numberGroups, .repair = !(flags & kInsertNoRepair), .chained = chained});
    return true;
}

bool CheckGroupLinksCopyable(ItemRecord* group, ItemRecord* selection) {
    GroupRecord* g = AsGroup(group);
    if (!g) return true;
    const GroupMembers members(g);
    for (std::int16_t i = static_cast<std::int16_t>(members.Count() - 1); i >= 0; i--) {
        ItemRecord* member = members[i];
        bool ok = true;
        if (TextBoxRecord* box = AsTextBox(member); box && (box->previousBox != kNoItem || box->nextBox != kNoItem)) {
            for (TextBoxRecord* cursor = GetChainHead(box); cursor && ok; cursor = TextBoxAt(cursor->nextBox)) {
                ok = IsItemInGroup(cursor, selection);
                if (cursor->nextBox == kNoItem) break;
            }
        } else if (member && member->kind == kItemGroup) {
            const bool quiet = QuietLinkCheck;
            QuietLinkCheck = true;
            ok = CheckGroupLinksCopyable(member, selection);
            QuietLinkCheck = quiet;
        }
        if (!ok) {
            if (!QuietLinkCheck) ReportModelMessage(kMessageLinksCannotBeDuplicated);
            return false;
        }
    }
    return true;
}

bool CopySpreadItems(std::int16_t sourceSlot, SpreadRecord* source, std::int16_t destinationSlot,
                     SpreadRecord* destination, TextBoxRecord** leftBox, TextBoxRecord** rightBox) {
    if (leftBox) *leftBox = nullptr;
    if (rightBox) *rightBox = nullptr;
    if (!source || !destination || !GetDocumentRecord(sourceSlot) || !GetDocumentRecord(destinationSlot)) return false;
    const std::int16_t pages = CountSpreadPages(source);
    if (pages != CountSpreadPages(destination)) return false;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    const CopyStyleMaps maps(sourceSlot, destinationSlot);
    if (!maps.ok()) return false;
    // Room for everything the spread holds, before anything changes.
    SetCurrentDocument(sourceSlot);
    std::int32_t needed = 0;
    for (ItemRecord* item = GetNextItem(source, true); item; item = GetNextItem(item, true))
        needed += EstimateItemDataSize(item, true, false, true);
    if (!CheckScratchSpace(needed)) {
        SetCurrentDocument(savedSlot);
        return false;
    }
    const Fixed distance = GetPageEntry(destination, 0)->rect.left - GetPageEntry(source, 0)->rect.left;
    // The source spread's chains are held as numbers while they are copied.
    // A box continuing a chain from another spread is numbered but not
    // relinked: its own reference is put back afterwards.
    std::vector<std::pair<TextBoxRecord*, std::int32_t>> references;
    for (ItemRecord* item = GetNextItem(source, true); item; item = GetNextItem(item, true))
        if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox != kNoItem)
            references.emplace_back(box, box->contentReference);
    NumberChainBoxes(source, source, 1);
    ChainLinksToNumbers(source, source);
    std::map<ItemRecord*, ItemRecord*> copies;
    const bool copied = CopyPageItems(sourceSlot, source, -1, destinationSlot, destination, distance, copies, true);
    SetCurrentDocument(sourceSlot);
    RelinkTextChains(source, source, 65535);
    for (const auto& [box, reference] : references) box->contentReference = reference;
    if (!copied) {
        SetCurrentDocument(savedSlot);
        return false;
    }
    SetCurrentDocument(destinationSlot);
    GiveChainHeadsTheirItems(copies, destinationSlot);
    // A copy continuing a chain that comes from another spread heads a chain
    // of its own with the whole story, so that no text is lost.
    bool storied = true;
    for (const auto& [item, copy] : copies) {
        TextBoxRecord* box = AsTextBox(copy);
        if (!box || box->previousBox == kNoItem || copies.count(ItemAt(box->previousBox))) continue;
        TextBoxRecord* head = GetChainHead(AsTextBox(item));
        const ItemRef kept = box->nextBox;
        box->previousBox = box->nextBox = kNoItem;
        box->contentReference = 0;
        box->content = head->content;
        box->firstCharOffset = 0;
        storied = GiveCopyTheWholeStory(head, AsTextBox(item), destinationSlot, box) && storied;
        box->nextBox = kept;
    }
    for (const auto& [item, copy] : copies) {
        TextBoxRecord* box = AsTextBox(copy);
        if (box && box->previousBox == kNoItem && box->nextBox != kNoItem) RelinkTextChains(box, destination, 65535);
    }
    if (!storied) {
        DiscardAllCopies(copies);
        SetCurrentDocument(savedSlot);
        return false;
    }
    for (std::int16_t i = 0; i < pages; i++) {
        const FixedRect rect = GetPageEntry(destination, i)->rect;
        CopyPageEntry(source, destination, i, i, rect.left - GetPageEntry(source, i)->rect.left);
        GetPageEntry(destination, i)->rect = rect;
    }
    for (const auto& [item, copy] : copies) {
        TextBoxRecord* from = AsTextBox(item);
        TextBoxRecord* box = AsTextBox(copy);
        if (!from || !box || !(from->autoTextFlags & 0x0002)) continue;
        // A spread's copy keeps its automatic boxes as they were (page copies of a master's do not).
        box->autoTextFlags = from->autoTextFlags;
        PageLocation location;
        LocateItemPage(&location, copy, true);
        if (location.pageNumber >= kOnNoPage) continue;
        TextBoxRecord** out = location.pageIndex == 0 ? leftBox : rightBox;
        if (out) *out = box;
    }
    SetCurrentDocument(savedSlot);
    return true;
}

namespace {

// Gives the destination (the current document) a copy of the source's user
// master, or finds an identical one; its index, or 0 when it cannot be made.
std::uint16_t BringMasterAlong(std::int16_t sourceSlot, std::uint16_t sourceMaster, std::int16_t destinationSlot) {
    SetCurrentDocument(sourceSlot);
    SpreadRecord* from = GetSpreadListEntry(sourceMaster - 1);
    const bool facing = CountSpreadPages(from) > 1;
    std::string name;
    if (from && from->content != kNoHandle && GetHandleSize(from->content) > 0) {
        name.assign(DerefHandleAs<char>(from->content), strnlen(DerefHandleAs<char>(from->content),
                                                                 static_cast<std::size_t>(GetHandleSize(from->content))));
    }
    SetCurrentDocument(destinationSlot);
    if (!from) return 0;
    const std::uint16_t savedNew = Settings().newPageMaster;
    Settings().newPageMaster = static_cast<std::uint16_t>(facing ? -2 : -1);
    const bool added = AddMasterPage(false);
    Settings().newPageMaster = savedNew;
    if (!added) return 0;
    const auto index = static_cast<std::uint16_t>(MasterCount());
    SpreadRecord* to = GetSpreadListEntry(index - 1);
    TextBoxRecord* automatic[2] = {nullptr, nullptr};
    const bool copied = CopySpreadItems(sourceSlot, from, destinationSlot, to, &automatic[0], &automatic[1]);
    SetCurrentDocument(destinationSlot);
    if (!copied) {
        DeleteMasterPage(static_cast<std::int16_t>(index));
        return 0;
    }
    for (std::int16_t i = 0; i < CountSpreadPages(to); i++) GetPageEntry(to, i)->master = kMasterSpreadPage;
    to->masterItemCounter = from->masterItemCounter;
    if (!name.empty()) SetMasterSpreadName(index, name.c_str());
    // Its automatic text boxes are the new master's: they take its slots.
    for (std::int16_t side = 0; side < 2 && side < CountSpreadPages(to); side++) {
        TextBoxRecord* box = automatic[side];
        if (!box) continue;
        box->autoTextFlags =
            static_cast<std::uint16_t>((box->autoTextFlags & ~0x0003) | 0x0002 | (side == 1 ? 0x0001 : 0));
        const std::int32_t slot = to->firstPageNumber + side - 1;
        if (slot >= 0 && slot < GetHandleSize(CurrentDocument->masterTextBoxes) / 4)
            DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot] = RefOf(box);
    }
    for (std::uint16_t m = kMasterBlankFacing + 1; m < index; m++) {
        if (MasterSpreadsEqual(GetSpreadListEntry(m - 1), to)) {
            DeleteMasterPage(static_cast<std::int16_t>(index));
            return m;
        }
    }
    return index;
}

}  // namespace

bool CopyPagesToDocument(std::int16_t sourceSlot, std::int16_t destinationSlot,
                         const std::vector<std::int16_t>& sourcePages, std::int16_t destinationPage,
                         std::uint16_t flags) {
    DocumentRecord* source = GetDocumentRecord(sourceSlot);
    DocumentRecord* destination = GetDocumentRecord(destinationSlot);
    if (!source || !destination || !source->self || !destination->self || sourcePages.empty()) return false;
    SetCurrentDocument(sourceSlot);
    std::int32_t needed = 0;
    std::set<std::uint16_t> mastersBrought;
    for (std::int16_t number : sourcePages) {
        PageRef ref = LocateDocumentPage(number);
        if (!ref.spread) return false;
        for (ItemRecord* item = GetNextItem(ref.spread, true); item; item = GetNextItem(item, true)) {
            if (OnPage(item, ref.spread, ref.index)) needed += EstimateItemDataSize(item, true, false, true);
        }
        // A user master a listed page uses counts once, with all its items.
        const std::uint16_t master = GetPageEntry(ref.spread, ref.index)->master;
        if (master > kMasterBlankFacing && mastersBrought.insert(master).second) {
            if (SpreadRecord* masterSpread = GetSpreadListEntry(master - 1)) {
                for (ItemRecord* item = GetNextItem(masterSpread, true); item; item = GetNextItem(item, true))
                    needed += EstimateItemDataSize(item, true, false, true);
            }
        }
    }
    if (!CheckScratchSpace(needed)) return false;
    // One set of maps for every item, text and master the copy brings.
    const CopyStyleMaps maps(sourceSlot, destinationSlot);
    if (!maps.ok()) return false;
    const auto n = static_cast<std::int16_t>(sourcePages.size());
    SetCurrentDocument(destinationSlot);
    // The text to recompose afterwards: the destination page's spread and
    // the spreads the copy adds after it.
    const PageRef anchor = LocateDocumentPage(destinationPage);
    const std::int32_t firstSpread = anchor.spread ? DocumentIndexOf(anchor.spread) : 1;
    const std::int32_t spreadsBefore = Settings().documentSpreadCount;
    // Empty pages: the copies bring the items, the master's among them.
    if (!InsertPages(destinationPage, static_cast<std::int16_t>(-n), static_cast<std::uint16_t>(flags & ~kInsertApplyMaster),
                     nullptr)) {
        SetCurrentDocument(sourceSlot);
        return false;
    }
    const bool sameDocument = sourceSlot == destinationSlot;
    // The chains are held as numbers while their boxes are copied: the
    // destination's first, then the source's with the same counters.
    std::uint32_t sequence = 1, chain = 1;
    NumberDocumentChains(&sequence, &chain);
    DocumentChainLinksToNumbers();
    if (!sameDocument) {
        SetCurrentDocument(sourceSlot);
        NumberDocumentChains(&sequence, &chain);
        DocumentChainLinksToNumbers();
        SetCurrentDocument(destinationSlot);
    }
    std::map<ItemRecord*, ItemRecord*> copies;
    std::map<std::uint16_t, std::uint16_t> masterMap;
    bool localCopies = false;
    bool ok = true;
    for (std::int16_t k = 0; k < n && ok; k++) {
        std::int16_t number = sourcePages[static_cast<std::size_t>(k)];
        if (sameDocument && number > destinationPage) number = static_cast<std::int16_t>(number + n);
        SetCurrentDocument(sourceSlot);
        PageRef from = LocateDocumentPage(number);
        // Its side in its own document: columns are counted in the source's page width.
        const bool rightSide = from.spread && IsFacingDocument() &&
                               PageColumn(GetPageEntry(from.spread, from.index)->rect.left) >= CurrentDocument->settings.facing;
        SetCurrentDocument(destinationSlot);
        PageRef to = LocateDocumentPage(static_cast<std::int16_t>(destinationPage + 1 + k));
        if (!from.spread || !to.spread) {
            ok = false;
            break;
        }
        PageEntry* fromPage = GetPageEntry(from.spread, from.index);
        PageEntry* toPage = GetPageEntry(to.spread, to.index);
        const Fixed distance = toPage->rect.left - fromPage->rect.left;
        const FixedRect rect = toPage->rect;
        const std::uint16_t group = (flags & (kInsertIntoAnchorSpread | kInsertNewSpreads)) ? kSpreadGroupBlock : 0;
        CopyPageEntry(from.spread, to.spread, from.index, to.index, distance);
        toPage = GetPageEntry(to.spread, to.index);
        toPage->rect = rect;
        toPage->spreadGroup = group;
        if (!sameDocument && toPage->master > kMasterBlankFacing) {
            // A user master comes along once; an identical master the
            // destination has already is used instead.
            const std::uint16_t sourceMaster = fromPage->master;
            auto mapped = masterMap.find(sourceMaster);
            std::uint16_t master = 0;
            if (mapped != masterMap.end()) {
                master = mapped->second;
            } else {
                master = BringMasterAlong(sourceSlot, sourceMaster, destinationSlot);
                masterMap[sourceMaster] = master;
            }
            toPage = GetPageEntry(to.spread, to.index);
            if (master == 0) {
                SetCurrentDocument(sourceSlot);
                const bool facingMaster = IsFacingMasterSpread(sourceMaster);
                SetCurrentDocument(destinationSlot);
                toPage->master = facingMaster ? kMasterBlankFacing : kMasterBlankSingle;
                localCopies = true;
            } else {
                toPage->master = master;
            }
        }
        const bool facingMaster = IsFacingMasterSpread(toPage->master);
        toPage->pageFlags = static_cast<std::uint16_t>((toPage->pageFlags & ~kPageSideMask) |
                                                       (facingMaster && rightSide ? 1 : 0));
        SetCurrentDocument(sourceSlot);
        ok = CopyPageItems(sourceSlot, from.spread, from.index, destinationSlot, to.spread, distance, copies, true);
    }
    std::set<ItemRecord*> made;
    for (const auto& [item, copy] : copies) {
        made.insert(copy);
        TextBoxRecord* from = AsTextBox(item);
        TextBoxRecord* box = AsTextBox(copy);
        if (!ok || !from || !box || GetChainNumber(from) == 0) continue;
        // The copy carries its source's chain number. A copy made on its
        // source's own spread had its numbers raised by kChainCopyMark; the
        // copies of a chain are told from their sources by `made`, so the
        // mark is taken off again to keep their numbers in chain order.
        SetChainNumber(box, GetChainNumber(from));
        if (copy->spread == item->spread) {
            if (box->previousBox != kNoItem && box->contentReference > kChainCopyMark) box->contentReference -= kChainCopyMark;
            if (box->nextBox != kNoItem) box->nextBox -= kChainCopyMark;
        }
    }
    if (!ok) {
        // The copies go before the chains they were copied from are linked again.
        DiscardAllCopies(copies);
        copies.clear();
    }
    // The source's chains are linked again first: a copy whose chain's
    // first box stayed behind takes its story from them.
    SetCurrentDocument(sourceSlot);
    RelinkCopiedChains(sourceSlot, sameDocument ? &made : nullptr, false);
    SetCurrentDocument(destinationSlot);
    if (ok) {
        GiveChainHeadsTheirItems(copies, destinationSlot);
        ok = RelinkCopiedChains(sourceSlot, sameDocument ? &made : nullptr, sameDocument);
    } else if (!sameDocument) {
        RelinkCopiedChains(sourceSlot);
    }
    EndChainNumbering();
    if (!ok) {
        // Nothing half-copied stays: the placeholders go again.
        DiscardAllCopies(copies);
        DeletePages(static_cast<std::int16_t>(destinationPage + 1), static_cast<std::int16_t>(destinationPage + n),
                    kInsertNoRepair);
        FinishPageChange({.repair = true, .succeeded = false});
        SetCurrentDocument(sourceSlot);
        return false;
    }
    // A box that ends an automatic chain still ends it on the copied page.
    for (auto& [item, copy] : copies) {
        TextBoxRecord* from = AsTextBox(item);
        if (TextBoxRecord* box = AsTextBox(copy); box && from && (from->autoTextFlags & kAutomaticChainEnd))
            box->autoTextFlags |= kAutomaticChainEnd;
    }
    if (!sameDocument && localCopies) {
        // Copies on pages whose master could not come along are local items.
        for (auto& [item, copy] : copies) {
            PageLocation location;
            LocateItemPage(&location, copy, true);
            PageEntry* page = location.pageNumber < kOnNoPage ? FindPageEntry(static_cast<std::int16_t>(location.pageNumber), true)
                                                              : nullptr;
            if (!page || page->master <= kMasterBlankFacing) copy->masterItemNumber = 0;
        }
    }
    FinishPageChange({.flags = flags, .repair = true, .reflowText = false});
    NumberSpreadGroups();
    const std::int32_t lastSpread =
        std::min<std::int32_t>(firstSpread + Settings().documentSpreadCount - spreadsBefore, Settings().documentSpreadCount);
    for (std::int32_t s = std::max<std::int32_t>(firstSpread, 1); s <= lastSpread; s++) {
        SpreadRecord* spread = DocumentSpread(s);
        for (ItemRecord* item = spread ? GetNextItem(spread, false) : nullptr; item; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item)) RequestBoxReflow(box);
    }
    RequestTextReflow(0);
    SetCurrentDocument(sourceSlot);
    return true;
}
