#include "model/model_check.h"

#include <set>

#include "model/document.h"
#include "model/item_list.h"
#include "model/page_numbering.h"
#include "model/spread.h"

namespace {

constexpr Fixed kSpreadSlack = kFixedOne * 5 / 2;

std::string Describe(const char* what, long value) { return std::string(what) + " " + std::to_string(value); }

}  // namespace

std::vector<std::string> CheckDocumentStructure() {
    std::vector<std::string> problems;
    if (!CurrentDocument) return {"no current document"};
    const DocumentSettings& settings = CurrentDocument->settings;
    const std::int32_t masters = settings.masterSpreadCount;
    const std::int32_t entries = CountSpreadListEntries();
    if (masters + settings.documentSpreadCount != entries) {
        problems.push_back(Describe("spread list holds", entries) + " spreads, counts say " +
                           std::to_string(masters + settings.documentSpreadCount));
    }
    std::set<ItemRef> seen;
    std::int32_t masterPages = 0;
    std::int32_t nextMasterPage = 1;
    std::int32_t nextPage = 1;
    const Fixed pageWidth = settings.pageSize[0];
    if (settings.spreadWidth - kSpreadSlack > kMaxSpreadWidth) {
        problems.push_back(Describe("spread width exceeds the limit:", settings.spreadWidth));
    }
    const std::int32_t columns = pageWidth > 0 ? GetSpreadColumnCount() : 0;
    for (std::int32_t k = 0; k < entries; k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        if (!spread) {
            problems.push_back(Describe("spread list entry is not a spread:", k));
            continue;
        }
        const std::string where = "spread " + std::to_string(k);
        if (spread->spread != RefOf(spread)) problems.push_back(where + " does not refer to itself");
        if (spread->spreadNumber != k + 1 - masters) problems.push_back(where + " has a stale spread number");
        const std::int32_t pages = CountSpreadPages(spread);
        if (pages < 1) problems.push_back(where + " has no pages");
        const bool master = k < masters;
        std::int32_t& expected = master ? nextMasterPage : nextPage;
        if (spread->firstPageNumber != expected) {
            problems.push_back(where + Describe(" first page number", spread->firstPageNumber) +
                               Describe(" expected", expected));
        }
        expected += pages;
        if (master) masterPages += pages;
        // The limit holds for the pages and their pasteboard; the spread's
        // box is 2 pt wider (its width is stored 2.5 pt larger, less 0.5 pt).
        if (spread->geometry.box.right - spread->geometry.box.left - 2 * kFixedOne > kMaxSpreadWidth) {
            problems.push_back(where + " is wider than the limit");
        }
        for (std::int32_t i = 0; i < pages; i++) {
            PageEntry* page = GetPageEntry(spread, i);
            if (pageWidth > 0 && page->rect.right - page->rect.left != pageWidth) {
                problems.push_back(where + Describe(" page", i) + " is not one page wide");
            }
            if (i > 0 && page->rect.left < GetPageEntry(spread, i - 1)->rect.right) {
                problems.push_back(where + Describe(" page", i) + " overlaps the page before it");
            }
            // Document pages stand in whole columns of the pasteboard.
            const Fixed fromOffset = page->rect.left - settings.pageOffset[0];
            if (!master && pageWidth > 0 &&
                (fromOffset < 0 || fromOffset % pageWidth != 0 || fromOffset / pageWidth >= columns)) {
                problems.push_back(where + Describe(" page", i) + Describe(" stands off the columns, at", fromOffset));
            }
            if (master != (page->master == kMasterSpreadPage)) {
                problems.push_back(where + Describe(" page", i) + " has the wrong kind of master");
            }
        }
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
            const ItemRef ref = RefOf(item);
            if (!seen.insert(ref).second) problems.push_back(where + Describe(" lists item", item->itemNumber) + " twice");
            if (item->spread != RefOf(spread)) {
                problems.push_back(where + Describe(" lists item", item->itemNumber) + " of another spread");
            }
            if (item->kind == kItemSpread || item->kind == kItemGroup) {
                problems.push_back(where + Describe(" stacking list holds a spread or group:", item->itemNumber));
            }
            if (TextBoxRecord* box = AsTextBox(item)) {
                if (TextBoxRecord* next = TextBoxAt(box->nextBox); box->nextBox != kNoItem &&
                                                                   (!next || next->previousBox != ref)) {
                    problems.push_back(Describe("chain link after box", box->itemNumber) + " is not symmetric");
                }
                if (TextBoxRecord* previous = TextBoxAt(box->previousBox);
                    box->previousBox != kNoItem && (!previous || previous->nextBox != ref)) {
                    problems.push_back(Describe("chain link before box", box->itemNumber) + " is not symmetric");
                }
                ItemRecord* cursor = GetPreviousItem(box, false);
                for (int a = 0; a < box->anchoredCount; a++) {
                    if (!cursor || cursor->anchorId == 0) {
                        problems.push_back(Describe("anchored run of box", box->itemNumber) + " is short");
                        break;
                    }
                    cursor = GetPreviousItem(cursor, true);
                }
            }
            if (GroupRecord* parent = GroupAt(item->group); item->group != kNoItem) {
                if (!parent || parent->spread != item->spread) {
                    problems.push_back(Describe("item", item->itemNumber) + " is in a group of another spread");
                }
            }
        }
        for (ItemRecord* g = ItemAt(spread->firstGroup); g; g = ItemAt(g->next)) {
            GroupRecord* group = AsGroup(g);
            if (!group) {
                problems.push_back(where + " group list holds a non-group");
                break;
            }
            if (!seen.insert(RefOf(group)).second) problems.push_back(where + " lists a group twice");
            if (group->spread != RefOf(spread)) problems.push_back(where + " lists a group of another spread");
            for (std::int16_t m = 0; m < group->memberCount; m++) {
                ItemRecord* member = GetGroupMember(group, m);
                if (!member || member->group != RefOf(group)) {
                    problems.push_back(Describe("group", group->itemNumber) + " member does not point back");
                } else if (member->spread != RefOf(spread)) {
                    problems.push_back(Describe("group", group->itemNumber) + " has a member on another spread");
                }
            }
        }
    }
    if (masterPages != settings.masterPageCount) {
        problems.push_back(Describe("master pages", masterPages) + Describe(" but the count says", settings.masterPageCount));
    }
    const std::int32_t lastPage = nextPage - 1;
    if (lastPage > kMaxDocumentPages) problems.push_back(Describe("more pages than allowed:", lastPage));
    if (CurrentDocument->masterView == 0) {
        for (std::int32_t p = 1; p <= lastPage && p <= kMaxDocumentPages; p++) {
            if (GetPageNumberText(static_cast<std::int16_t>(p)).empty()) {
                problems.push_back(Describe("page", p) + " has no label");
            }
        }
    }
    return problems;
}
