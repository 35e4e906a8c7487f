#include "model/new_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "model/document_dispose.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/model_strings.h"
#include "model/new_item_hooks.h"
#include "model/page_numbering.h"
#include "model/spread_layout.h"
#include "model/text_reflow_hooks.h"
#include "text/text_chain.h"

bool MasterGuidesMode = false;

namespace {

NewDocumentHyphenationHooks Hyphenation;

constexpr Fixed kOnePoint = kFixedOne;
constexpr Fixed kHalfPoint = kFixedHalf;
constexpr Fixed kTwoPoints = 2 * kFixedOne;
constexpr Fixed kTenPoints = 10 * kFixedOne;
constexpr Fixed kSpreadSlack = kFixedOne * 5 / 2;

DocumentSettings& Settings() { return CurrentDocument->settings; }

void SetSpreadList(std::int32_t index, SpreadRecord* spread) {
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    list[index] = RefOf(spread);
}

void FillPageEntry(PageEntry* page, bool masterSpread) {
    FillNewPageEntry(page, masterSpread ? kMasterSpreadPage : Settings().newPageMaster);
}

void ClampGuideRun(GuideEntry* entries, std::int32_t count, Fixed edge) {
    std::int32_t moved = 0;
    for (std::int32_t i = 0; i < count; i++) {
        Fixed position = entries[i].position;
        if (position > edge) {
            moved++;
            entries[i].position = edge - kTwoPoints * moved;
        }
    }
}

struct PageSizeChange {
    Fixed width = 0;
    Fixed height = 0;
    Fixed hOffset = 0;
    Fixed vOffset = 0;
    bool any() const { return width != 0 || height != 0 || hOffset != 0 || vOffset != 0; }
};

// Moves every spread's pages and items for a new page size and offsets.
void ApplyPageSizeChange(const PageSizeChange& change, Fixed oldPageWidth, Fixed oldHOffset) {
    const Fixed pageWidth = Settings().pageSize[0];
    const Fixed pageHeight = Settings().pageSize[1];
    const Fixed h = Settings().pageOffset[0];
    const Fixed v = Settings().pageOffset[1];
    const std::int32_t masters = Settings().masterSpreadCount;
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        const std::int32_t pages = CountSpreadPages(spread);
        const Fixed width = k < masters ? kSpreadSlack + 2 * h + pages * pageWidth : Settings().spreadWidth;
        spread->geometry.box = {0, 0, Settings().spreadHeight - kHalfPoint, width - kHalfPoint};
        // Old page rectangles decide which page an item moves with.
        std::vector<FixedRect> oldRects;
        for (std::int32_t i = 0; i < pages; i++) oldRects.push_back(GetPageEntry(spread, i)->rect);
        // A page moves by its column times the change of width (the first
        // page of a facing spread may stand right of the spine), and its
        // items move with it.
        const Fixed firstLeft = pages > 0 ? oldRects[0].left : oldHOffset;
        const std::int32_t firstColumn =
            oldPageWidth > 0 ? std::max<std::int32_t>(0, FixedDivide(firstLeft - oldHOffset, oldPageWidth) >> 16) : 0;
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) items.push_back(item);
        for (ItemRecord* item : items) {
            FixedRect bounds;
            GetItemGeometryBounds(item, &bounds);
            std::int32_t column = -1;
            for (std::int32_t i = 0; i < pages && column < 0; i++) {
                if (IntersectFixedRects(bounds, oldRects[static_cast<std::size_t>(i)], nullptr)) {
                    column = firstColumn + i;
                    if ((item->flags & kItemFlagMasterLeftEdge) && item->masterItemNumber != 0 &&
                        (item->group != kNoItem || item->anchorId != 0) && i + 1 < pages) {
                        column = firstColumn + i + 1;
                    }
                }
            }
            // An item on no page moves with the column under it.
            if (column < 0 && oldPageWidth > 0)
                column = std::max<std::int32_t>(0, FixedDivide(bounds.left - oldHOffset, oldPageWidth) >> 16);
            Fixed dh = std::max<std::int32_t>(column, 0) * change.width + change.hOffset;
            if (change.width > 0 && bounds.right + dh > width - kTenPoints && bounds.right <= width) {
                dh = std::min(dh, width - kTenPoints - bounds.right);
            }
            if (dh != 0 || change.vOffset != 0) MoveItemWithGroup(item, dh, change.vOffset, false);
        }
        for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
            UpdateGroupGeometry(AsGroup(group));
        }
        for (std::int32_t i = 0; i < pages; i++) {
            PageEntry* page = GetPageEntry(spread, i);
            const Fixed left = h + (firstColumn + i) * pageWidth;
            OffsetGuideList(page->guides, left - page->rect.left);
            page->rect = {v, left, v + pageHeight, left + pageWidth};
            ClampGuides(page->guides, page->rect);
        }
        ClampGuides(spread->spreadGuides, spread->geometry.box);
    }
    // Items left beyond a spread's edges are pulled back onto the pasteboard.
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        const Fixed right = spread->geometry.box.right;
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
            GroupRecord* parent = GroupAt(item->group);
            if (!parent || (parent->groupFlags & kGroupTemporary)) items.push_back(item);
        }
        for (ItemRecord* item : items) {
            PageLocation location;
            LocateItemPage(&location, item, false);
            FixedRect bounds;
            GetItemGeometryBounds(item, &bounds);
            if (location.pageNumber == kRightOfLastPage && bounds.left > right - kTenPoints && bounds.right > right) {
                MoveItemWithGroup(item, right - kTenPoints - bounds.left, 0, true);
            } else if (location.pageNumber == kOnNoPage && bounds.right < kTenPoints && bounds.left < 0) {
                MoveItemWithGroup(item, kTenPoints - bounds.right, 0, true);
            }
        }
    }
}

std::int32_t WidestSpreadColumns() {
    std::int32_t columns = GetSpreadColumnCount();
    for (std::int32_t m = 0; m < Settings().masterSpreadCount; m++) {
        columns = std::max(columns, CountSpreadPages(GetSpreadListEntry(m)));
    }
    return std::max<std::int32_t>(columns, 1);
}

}  // namespace

void SetNewDocumentHyphenationHooks(const NewDocumentHyphenationHooks& hooks) { Hyphenation = hooks; }

void FillNewPageEntry(PageEntry* page, std::uint16_t master) {
    std::memset(page, 0, sizeof *page);
    page->guides = NewGuideList();
    page->master = master;
    page->topMargin = Settings().margins[0];
    page->bottomMargin = Settings().margins[1];
    page->insideMargin = Settings().margins[2];
    page->outsideMargin = Settings().margins[3];
    page->columns = static_cast<std::uint16_t>(Settings().columns);
    page->gutter = Settings().gutter;
}

void ClampGuides(Handle guides, const FixedRect& limit) {
    if (guides == kNoHandle) return;
    const std::int32_t size = GetHandleSize(guides);
    if (size < static_cast<std::int32_t>(sizeof(GuideListHeader))) return;
    auto* header = DerefHandleAs<GuideListHeader>(guides);
    auto* entries = reinterpret_cast<GuideEntry*>(reinterpret_cast<std::uint8_t*>(header) + sizeof(GuideListHeader));
    const std::int32_t room = (size - static_cast<std::int32_t>(sizeof(GuideListHeader))) /
                              static_cast<std::int32_t>(sizeof(GuideEntry));
    const std::int32_t vertical = std::clamp<std::int32_t>(header->verticalCount, 0, room);
    const std::int32_t horizontal = std::clamp<std::int32_t>(header->horizontalCount, 0, room - vertical);
    ClampGuideRun(entries, vertical, limit.right);
    ClampGuideRun(entries + vertical, horizontal, limit.bottom);
}

SpreadRecord* NewSpreadRecord(Fixed spreadHeight, Fixed spreadWidth, std::int16_t spreadIndex, bool twoPages,
                              bool) {
    auto* spread = AsSpread([] {
        ItemRecord* record = AllocItemRecord(kItemSpread, true);
        if (record) record->kind = kItemSpread;
        return record;
    }());
    if (!spread) return nullptr;
    const bool indexGiven = spreadIndex >= 0;
    const std::int32_t index = indexGiven ? spreadIndex : -spreadIndex - 1;
    spread->shape = kShapeRectangle;
    spread->backgroundColor = 1;
    spread->itemNumber = ++Settings().itemCounter;
    // A damaged file may give any size: the box stays within a Fixed's range.
    const auto lessHalf = [](Fixed v) {
        return static_cast<Fixed>(std::max<std::int64_t>(std::int64_t{v} - kHalfPoint, INT32_MIN));
    };
    spread->geometry.box = {0, 0, lessHalf(spreadHeight), lessHalf(spreadWidth)};
    spread->spread = RefOf(spread);
    spread->content = AllocateHandleClear(1);
    spread->spreadGuides = NewGuideList();
    if (spread->content == kNoHandle || spread->spreadGuides == kNoHandle) {
        DisposeSpreadRecord(spread);
        return nullptr;
    }
    if (!indexGiven) return spread;
    const bool masterSpread = index < Settings().masterSpreadCount;
    const std::uint16_t count = twoPages && masterSpread ? 2 : 1;
    spread->pageArray = NewPageArray(count);
    if (spread->pageArray == kNoHandle) {
        DisposeSpreadRecord(spread);
        return nullptr;
    }
    const Fixed pageWidth = Settings().pageSize[0];
    Fixed left = Settings().pageOffset[0];
    if (!masterSpread && (Settings().layoutFlags & kLayoutFacingPages) && Settings().facing > 1) {
        left += (Settings().facing - 1) * pageWidth;
    }
    for (std::uint16_t i = 0; i < count; i++) {
        PageEntry* page = GetPageEntry(spread, i);
        FillPageEntry(page, masterSpread);
        const Fixed pageLeft = left + i * pageWidth;
        page->rect = {Settings().pageOffset[1], pageLeft, Settings().pageOffset[1] + Settings().pageSize[1],
                      pageLeft + pageWidth};
        if (page->guides == kNoHandle) {
            DisposeSpreadRecord(spread);
            return nullptr;
        }
    }
    return spread;
}

std::int16_t MakeAutomaticTextBox(SpreadRecord* spread, std::uint16_t firstPageNumber, std::int16_t spreadIndex,
                                  std::int16_t pageIndex, bool facing, std::int16_t columns, Fixed gutter) {
    auto* box = AsTextBox([] {
        ItemRecord* record = AllocItemRecord(kItemTextBox, true);
        if (record) record->kind = kItemTextBox;
        return record;
    }());
    if (!box) return kMemoryFull;
    ApplyTextBoxToolSettings(box);
    const bool masterSpread = spreadIndex < Settings().masterSpreadCount;
    if (masterSpread) {
        const std::int32_t slot = firstPageNumber + pageIndex - 1;
        if (slot >= 0 && slot < GetHandleSize(CurrentDocument->masterTextBoxes) / 4) {
            DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot] = RefOf(box);
        }
    }
    box->itemNumber = ++Settings().itemCounter;
    box->runaroundType = 1;
    PageEntry* page = GetPageEntry(spread, pageIndex);
    PageLocation location{};
    location.pageIndex = static_cast<std::uint16_t>(pageIndex);
    location.column = static_cast<std::uint16_t>(page ? PageColumn(page->rect.left) : 0);
    const std::uint8_t savedMasterView = CurrentDocument->masterView;
    CurrentDocument->masterView = masterSpread ? 1 : 0;
    FixedRect rect;
    GetPageMarginRect(spread, &rect, location);
    CurrentDocument->masterView = savedMasterView;
    OffsetFixedRect(rect, kOnePoint, kOnePoint);
    box->geometry.box = rect;
    box->columnCount = static_cast<std::uint8_t>(columns);
    box->gutter = gutter;
    spread->masterItemCounter++;
    box->masterItemNumber = static_cast<std::uint16_t>(spread->masterItemCounter + (!masterSpread && facing ? 1 : 0));
    ItemRecord* first = ItemAt(spread->next);
    RelinkItemAfter(box, first ? first : spread);
    const std::int16_t error = CreateBoxStory(box, 0);
    box->autoTextFlags = static_cast<std::uint16_t>((pageIndex & 1) | (masterSpread ? 2 : 4));
    box->boxFlags |= 0x0004;
    return error;
}

bool BuildInitialSpreads(std::int16_t documentSpreads, bool automaticTextBox, std::int16_t columns, Fixed gutter,
                         bool facing) {
    const std::int32_t masters = Settings().masterSpreadCount;
    const std::int32_t total = masters + documentSpreads;
    Handle list = AllocateHandleClear(total * static_cast<std::int32_t>(sizeof(ItemRef)));
    Handle boxes = AllocateHandleClear(Settings().masterPageCount * static_cast<std::int32_t>(sizeof(ItemRef)));
    if (list == kNoHandle || boxes == kNoHandle) {
        if (list != kNoHandle) FreeHandle(list);
        if (boxes != kNoHandle) FreeHandle(boxes);
        return false;
    }
    // The record's empty tables give way to the full ones.
    if (CurrentDocument->spreadList != kNoHandle) FreeHandle(CurrentDocument->spreadList);
    if (CurrentDocument->masterTextBoxes != kNoHandle) FreeHandle(CurrentDocument->masterTextBoxes);
    CurrentDocument->spreadList = list;
    CurrentDocument->masterTextBoxes = boxes;
    Settings().documentSpreadCount = 0;
    std::uint16_t pageNumber = 1;
    bool ok = true;
    for (std::int32_t i = 0; i < total; i++) {
        const bool twoPages = i == 1 || (facing && i != 0);
        Fixed width = Settings().spreadWidth;
        if (i == 1 && !facing) width += Settings().pageSize[0];
        SpreadRecord* spread = NewSpreadRecord(Settings().spreadHeight, width, static_cast<std::int16_t>(i), twoPages, false);
        if (!spread) {
            ok = false;
            break;
        }
        if (i == masters) pageNumber = 1;
        spread->firstPageNumber = pageNumber;
        pageNumber = static_cast<std::uint16_t>(pageNumber + CountSpreadPages(spread));
        if (i >= masters) Settings().documentSpreadCount++;
        SetSpreadList(i, spread);
        if (i >= 2 && i < masters) {
            PageArrayHeader* header = GetPageArrayHeader(spread);
            header->masterOrdinal = static_cast<std::uint8_t>(i - 1);
            header->prefixNumber = static_cast<std::uint8_t>(i - 1);
        }
        if (automaticTextBox && (i >= 2 || CurrentDocument == ClipboardDocument)) {
            for (std::int32_t p = 0; p < CountSpreadPages(spread); p++) {
                if (MakeAutomaticTextBox(spread, spread->firstPageNumber, static_cast<std::int16_t>(i),
                                         static_cast<std::int16_t>(p), facing, columns, gutter) != 0) {
                    ok = false;
                }
            }
        }
    }
    if (!ok) {
        // Keep the list consistent with the spreads that were made.
        std::int32_t made = 0;
        while (made < total && DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[made] != kNoItem) made++;
        ResizeHandle(CurrentDocument->spreadList, made * static_cast<std::int32_t>(sizeof(ItemRef)));
        Settings().documentSpreadCount = static_cast<std::int16_t>(std::max(0, made - masters));
        return false;
    }
    RenumberPages();
    if (facing) {
        UpdatePageSideFlags();
        ReflowPagesIntoSpreads();
    }
    return true;
}

void ResetFacingMasterSides() {
    const Fixed pageWidth = Settings().pageSize[0];
    for (std::int16_t s = 1; s <= Settings().documentSpreadCount; s++) {
        SpreadRecord* spread = GetSpreadListEntry(Settings().masterSpreadCount + s - 1);
        PageEntry* first = GetPageEntry(spread, 0);
        if (!first) continue;
        PageLocation location;
        LocatePage(&location, static_cast<std::int16_t>(spread->firstPageNumber), true);
        const std::int32_t column = PageColumn(first->rect.left);
        if (column != 0) ShiftSpreadItems(spread, location, -column * pageWidth, 1, 1);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            if ((page->pageFlags & kPageSideMask) == 2) {
                page->pageFlags = static_cast<std::uint16_t>((page->pageFlags & ~kPageSideMask) | 1);
            }
        }
    }
}

std::int16_t ApplyDocumentSetup(bool isNew, const char* name, Fixed pageHeight, Fixed pageWidth,
                                const Fixed margins[4], bool facing, std::int16_t columns, Fixed gutter,
                                bool automaticTextBox, std::int16_t documentSpreads) {
    if (isNew) {
        std::string title;
        if (name) {
            title = name;
        } else {
            title = std::string(GetModelString(kStringDocument)) + std::to_string(NewDocumentCounter);
            NewDocumentCounter++;
        }
        const std::int16_t slot = CreateDocumentWindow(title.c_str());
        if (slot < 0) return -1;
        DocumentRecord* record = CurrentDocument;
        record->openedFromDirectory = record->documentDirectory = GetShellDirectoryId();
        GetDefaultDocumentSettings(&record->settings);
        DocumentSettings& settings = record->settings;
        settings.defaultTabInterval = IntToFixed(36);
        settings.optionFlags |= 1;
        settings.masterSpreadCount = 3;
        settings.newPageMaster = 3;
        settings.editFlags = static_cast<std::uint16_t>((settings.editFlags | 0x0020) & ~0x00DC);
        settings.viewScale = FixedMultiply(settings.viewScale, GetScreenPixelsPerPoint());
        settings.documentVersion = 10;
        record->documentFlags |= kDocumentFlagNoFile;
        settings.facing = facing ? 1 : 0;
        settings.layoutFlags = static_cast<std::uint16_t>(facing ? settings.layoutFlags | kLayoutFacingPages
                                                                 : settings.layoutFlags & ~kLayoutFacingPages);
        // The settings came afresh from the defaults: they say again whether
        // the document's H&Js hyphenate.
        if (Hyphenation.updateHjUseFlag) Hyphenation.updateHjUseFlag(record);
        if (MasterGuidesMode) {
            settings.columns = columns;
            settings.gutter = gutter;
            for (int i = 0; i < 4; i++) settings.margins[i] = margins[i] + kHalfPoint;
        }
        settings.pageOffset[0] = settings.pageOffset[1] = 0;
        settings.pageSize[0] = pageWidth;
        settings.pageSize[1] = pageHeight;
        Fixed width = pageWidth, height = pageHeight, h = 0, v = 0;
        ComputePasteboardSize(&width, &height, &h, &v, facing);
        settings.pageOffset[0] = h;
        settings.pageOffset[1] = v;
        settings.spreadHeight = kSpreadSlack + height;
        settings.spreadWidth = kSpreadSlack + width;
        settings.masterPageCount = static_cast<std::uint16_t>(4 + (facing ? 1 : 0));
        LayoutPalette.layoutReady = 0;
        if (!BuildInitialSpreads(documentSpreads, automaticTextBox, columns, gutter, facing)) {
            DisposeDocument(record);
            InvalidateLayoutPalette();
            return -1;
        }
        settings.pageZeroPoint[0] = settings.pageZeroPoint[1] = 0;
        settings.zeroPoint[0] = settings.pageOffset[1];
        settings.zeroPoint[1] = settings.pageOffset[0];
        record->currentSpread = 1;
        SetCurrentDocument(slot);
        if (Hyphenation.installHyphenationMethods) Hyphenation.installHyphenationMethods(true);
        record->changeFlags = 0;
        RequestTextReflow(0);
        // The window opens on the first page's top-left corner, wherever
        // the pasteboard puts it.
        ViewScrollToPage(1);
        InvalidateLayoutPalette();
        return slot;
    }

    if (!CurrentDocument) return -1;
    DocumentSettings& settings = Settings();
    bool changed = false;
    const bool facingNow = (settings.layoutFlags & kLayoutFacingPages) != 0;
    if (facing != facingNow) {
        settings.facing = facing ? 1 : 0;
        settings.layoutFlags = static_cast<std::uint16_t>(facing ? settings.layoutFlags | kLayoutFacingPages
                                                                 : settings.layoutFlags & ~kLayoutFacingPages);
        if (!facing) {
            ResetFacingMasterSides();
            RelayoutPasteboard(0, 0, 0);
        } else {
            RelayoutPasteboard(0, 0, 0);
            ReflowPagesIntoSpreads();
        }
        RequestTextReflow(0);
        MarkDocumentModified();
        changed = true;
    }
    bool guidesChanged = false;
    if (MasterGuidesMode) {
        SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->currentSpread);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            const Fixed wanted[4] = {margins[0] + kHalfPoint, margins[1] + kHalfPoint, margins[2] + kHalfPoint,
                                     margins[3] + kHalfPoint};
            Fixed* fields[4] = {&page->topMargin, &page->bottomMargin, &page->insideMargin, &page->outsideMargin};
            if (page->columns != static_cast<std::uint16_t>(columns) || page->gutter != gutter) {
                page->columns = static_cast<std::uint16_t>(columns);
                page->gutter = gutter;
                guidesChanged = true;
            }
            for (int m = 0; m < 4; m++) {
                if (*fields[m] != wanted[m]) {
                    *fields[m] = wanted[m];
                    guidesChanged = true;
                }
            }
        }
        if (guidesChanged) MarkDocumentModified();
    } else {
        PageSizeChange change;
        const Fixed oldWidth = settings.pageSize[0];
        const Fixed oldH = settings.pageOffset[0];
        const Fixed oldV = settings.pageOffset[1];
        change.width = pageWidth - oldWidth;
        change.height = pageHeight - settings.pageSize[1];
        const std::int32_t widest = WidestSpreadColumns();
        settings.pageSize[0] = pageWidth;
        settings.pageSize[1] = pageHeight;
        Fixed width = pageWidth, height = pageHeight, h = oldH, v = oldV;
        ComputePasteboardSize(&width, &height, &h, &v, facing);
        const std::int64_t pages = static_cast<std::int64_t>(widest) * pageWidth;
        if (pages + 2LL * h > kMaxSpreadWidth) {
            h = std::max<Fixed>(static_cast<Fixed>((kMaxSpreadWidth - pages) / 2), GetPasteboardPreferences().gap);
        }
        settings.pageOffset[0] = h;
        settings.pageOffset[1] = v;
        settings.spreadHeight = kSpreadSlack + height;
        settings.spreadWidth = kSpreadSlack + static_cast<Fixed>(pages + 2LL * h);
        change.hOffset = h - oldH;
        change.vOffset = v - oldV;
        if (change.any()) {
            ApplyPageSizeChange(change, oldWidth, oldH);
            changed = true;
        }
    }
    // The settings are packed: clamp by value.
    auto clampFixed = [](Fixed value, Fixed high) { return value < 0 ? 0 : value > high ? high : value; };
    settings.pageZeroPoint[0] = clampFixed(settings.pageZeroPoint[0], settings.pageSize[1]);
    settings.pageZeroPoint[1] = clampFixed(settings.pageZeroPoint[1], settings.pageSize[0]);
    settings.zeroPoint[0] = clampFixed(settings.zeroPoint[0], settings.spreadHeight);
    settings.zeroPoint[1] = clampFixed(settings.zeroPoint[1], settings.spreadWidth);
    if (changed) MarkDocumentModified();
    if (guidesChanged) MarkDocumentChangedNoPrompt();
    return CurrentDocumentSlot;
}
