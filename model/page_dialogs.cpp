#include "model/page_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/layout_palette.h"
#include "model/master_pages.h"
#include "model/model_strings.h"
#include "model/mouse_hits.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "model/text_reflow_hooks.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/menus.h"
#include "shell/page_field.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "ui/command_handlers.h"
#include "ui/interface_resources.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

// Where a dialog stood when it last closed; centred over its parent the
// first time.
struct DialogPlace {
    bool known = false;
    sys::Point topLeft{};
};

void PlaceDialog(sys::WindowHandle dialog, const DialogPlace& place) {
    if (!place.known) {
        CenterWindowOverParent(dialog);
        return;
    }
    sys::SetWindowPosition(dialog, 0, place.topLeft.x, place.topLeft.y, 0, 0,
                           sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void RememberPlace(sys::WindowHandle dialog, DialogPlace* place) {
    const sys::Rect r = sys::GetWindowRect(dialog);
    place->known = true;
    place->topLeft = {r.left, r.top};
}

std::string ItemText(sys::WindowHandle dialog, std::int32_t item) {
    return sys::GetDialogItemText(dialog, static_cast<std::uint32_t>(item));
}

bool HasText(sys::WindowHandle dialog, std::int32_t item) {
    const std::string text = ItemText(dialog, item);
    return text.find_first_not_of(" \t") != std::string::npos;
}

void ShowPageText(sys::WindowHandle dialog, std::int32_t item, std::int16_t page) {
    char text[64] = {};
    GetPageNumberText(page, text, sizeof text);
    sys::SetDialogItemText(dialog, item, text);
}

void SelectField(sys::WindowHandle dialog, std::int32_t item) {
    sys::MoveDialogFocus(dialog, sys::GetDialogItem(dialog, item));
    sys::SendDialogItemMessage(dialog, static_cast<std::uint32_t>(item), sys::kEditSetSel, 0, -1);
}

// Shows the pending error; its field (the priority word's low byte) gets
// the focus with its text selected. True when one was pending.
bool ShowPendingError(sys::WindowHandle dialog) {
    if (GetPendingErrorPriority() == kNoPendingError) return false;
    const std::int16_t priority = AlertPendingError();
    const std::int32_t item = priority & 0xFF;
    if (item != 0) SelectField(dialog, item);
    return true;
}

void EnableItem(sys::WindowHandle dialog, std::int32_t item, bool enable) {
    sys::EnableWindow(sys::GetDialogItem(dialog, item), enable);
}

// A page field read as the page it names (0 with message 62 posted).
std::int16_t ReadPageField(sys::WindowHandle dialog, std::int32_t item) {
    return ParsePageNumberText(ItemText(dialog, item).c_str(), static_cast<std::int16_t>(item));
}

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool Facing() { return (Settings().layoutFlags & kLayoutFacingPages) != 0; }

}  // namespace

void EndToolState() { PrepareUndo(0); }

// The room in a spread is checked with the Document Layout palette's drops
// (model/layout_drop.cpp), which count the pages that move.

// ---- Insert Pages -----------------------------------------------------------------

namespace {

constexpr std::int32_t kInsertCount = 3, kInsertPage = 4, kInsertBeforeRadio = 5, kInsertAfterRadio = 6,
                       kInsertAtEndRadio = 7, kInsertLink = 11, kInsertMasterList = 13;

struct InsertState {
    DialogPlace place;
    std::int16_t choice = 1;         // 0 before, 1 after, 2 at the end
    std::int16_t initialChoice = 1;
    std::int16_t presetPage = -1;
    std::uint16_t presetFlags = 0;
    // What OK decided, for the insertion after the dialog has closed.
    std::int16_t position = 0, count = 0;
    std::uint16_t flags = 0;
    bool link = false;
} gInsert;

// The master (1 blank single, 2 blank facing, 3 on by display ordinal) of a
// list position, and back.
std::uint16_t MasterOfListPosition(std::int32_t position) {
    std::int32_t value = position + 1;
    if (!Facing() && position >= 1) ++value;
    if (value <= 2) return static_cast<std::uint16_t>(value);
    return FindMasterByOrdinal(static_cast<std::uint8_t>(value - 2));
}

std::int32_t ListPositionOfMaster(std::uint16_t master) {
    if (master == 1 || master == 2) return master - 1;
    SpreadRecord* spread = GetSpreadListEntry(master - 1);
    const PageArrayHeader* header = spread ? GetPageArrayHeader(spread) : nullptr;
    if (!header) return 0;
    return header->masterOrdinal + (Facing() ? 2 : 1) - 1;
}

// Whether page index of the master holds an automatic text box (the box
// that starts the page's automatic chain).
bool MasterPageHasAutomaticBox(std::uint16_t master, std::int32_t index) {
    SpreadRecord* spread = GetSpreadListEntry(master - 1);
    const PageEntry* page = spread ? GetPageEntry(spread, index) : nullptr;
    if (!page) return false;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        const TextBoxRecord* box = AsTextBox(item);
        if (!box || !(box->autoTextFlags & 0x0002)) continue;
        const Fixed left = item->geometry.box.left;
        if (left >= page->rect.left && left < page->rect.right) return true;
    }
    return false;
}

bool MasterTakesLink(std::uint16_t master) {
    if (master < 1 || master > Settings().masterSpreadCount) return false;
    if (!MasterPageHasAutomaticBox(master, 0)) return false;
    return !IsFacingMasterSpread(master) || MasterPageHasAutomaticBox(master, 1);
}

bool SelectedTextBoxCanLink() {
    return AsTextBox(CurrentItem) != nullptr && !IsTableCell(CurrentItem);
}

std::int16_t InsertPresetOrCurrentPage() {
    return gInsert.presetPage > 0 ? gInsert.presetPage : GetCurrentPageIndex();
}

void FillMasterList(sys::WindowHandle dialog) {
    sys::SendDialogItemMessage(dialog, kInsertMasterList, sys::kComboResetContent, 0, 0);
    auto add = [&](const std::string& text) {
        sys::SendDialogItemMessage(dialog, kInsertMasterList, sys::kComboAddString, 0,
                                   reinterpret_cast<sys::LParam>(text.c_str()));
    };
    add(GetMasterPageName(1));
    if (Facing()) add(GetMasterPageName(2));
    const std::int32_t masters = Settings().masterSpreadCount;
    for (std::int32_t ordinal = 1; ordinal <= masters - 2; ++ordinal) {
        const std::uint16_t master = FindMasterByOrdinal(static_cast<std::uint8_t>(ordinal));
        if (master != 0) add(GetMasterPageName(master));
    }
}

std::int32_t SelectedListPosition(sys::WindowHandle dialog) {
    const auto at = static_cast<std::int32_t>(sys::SendDialogItemMessage(dialog, kInsertMasterList, sys::kComboGetCurSel, 0, 0));
    return std::max(0, at);
}

void SetChoice(sys::WindowHandle dialog, std::int16_t choice) {
    gInsert.choice = choice;
    sys::CheckRadioButton(dialog, kInsertBeforeRadio, kInsertAtEndRadio, kInsertBeforeRadio + choice);
}

void OpenInsertPages(sys::WindowHandle dialog) {
    PlaceDialog(dialog, gInsert.place);
    FillMasterList(dialog);
    if (!Facing() && Settings().newPageMaster == 2) Settings().newPageMaster = 1;
    const std::uint16_t base = Settings().newPageMaster;
    EnableItem(dialog, kInsertLink, SelectedTextBoxCanLink() && MasterTakesLink(base));
    sys::SetDialogItemText(dialog, kInsertCount, "1");
    const std::int16_t choice = (gInsert.presetFlags & kInsertBefore) ? 0 : 1;
    SetChoice(dialog, choice);
    gInsert.initialChoice = choice;
    ShowPageText(dialog, kInsertPage, InsertPresetOrCurrentPage());
    sys::SendDialogItemMessage(dialog, kInsertMasterList, sys::kComboSetCurSel,
                               static_cast<sys::WParam>(ListPositionOfMaster(base)), 0);
    SelectField(dialog, kInsertCount);
}

// OK's checks; true when the dialog may close.
bool AcceptInsertPages(sys::WindowHandle dialog) {
    ClearPendingError();
    std::int32_t count = 0;
    ParseIntegerInRange(ItemText(dialog, kInsertCount).c_str(), 1, 100, 0, 0, kMessageNumberRange, kInsertCount, &count);
    const std::int32_t last = GetLastPageNumber();
    if (GetPendingErrorPriority() == kNoPendingError && last + count > 2000)
        PostPendingError(kMessageTooManyPages, kInsertCount);
    std::int16_t typed = 0;
    std::int32_t p = last;
    if (gInsert.choice != 2) {
        typed = ReadPageField(dialog, kInsertPage);
        p = typed - (gInsert.choice == 0 ? 1 : 0);
    }
    if (ShowPendingError(dialog)) return false;
    std::uint16_t flags = 0;
    if (gInsert.presetFlags != 0 && gInsert.presetPage == typed && gInsert.choice == gInsert.initialChoice) {
        flags = gInsert.presetFlags;
    } else {
        flags = p == 0 ? static_cast<std::uint16_t>(kInsertNumberGroups | kInsertApplyMaster | kInsertBefore)
                       : static_cast<std::uint16_t>(kInsertNumberGroups | kInsertApplyMaster);
    }
    if (Facing() && !(flags & kInsertIntoAnchorSpread) && p >= 1) {
        PageLocation at{};
        if (LocatePage(&at, static_cast<std::int16_t>(p), false)) {
            const std::int32_t facing = Settings().facing;
            SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(at.spreadIndex));
            const std::int32_t pages = spread ? CountSpreadPages(spread) : 0;
            if (at.column < facing && (pages > 2 || at.column == facing - 2))
                flags = static_cast<std::uint16_t>(flags | kInsertIntoAnchorSpread | kInsertLeftwards);
        }
    }
    if (flags & kInsertIntoAnchorSpread) {
        const std::int32_t anchor = (flags & kInsertBefore) ? p + 1 : p;
        PageLocation at{};
        SpreadRecord* spread = nullptr;
        if (anchor >= 1 && LocatePage(&at, static_cast<std::int16_t>(anchor), false))
            spread = GetSpreadByIndex(static_cast<std::int16_t>(at.spreadIndex));
        const auto pages = static_cast<std::int16_t>(spread ? CountSpreadPages(spread) : 0);
        if (!spread || !CanAddPagesToSpread(static_cast<std::int16_t>(count), -1, pages,
                                            static_cast<std::int16_t>(at.spreadIndex), flags, 0)) {
            PostPendingError(kMessageSpreadTooWide, kInsertCount);
            ShowPendingError(dialog);
            return false;
        }
    }
    const std::uint16_t master = MasterOfListPosition(SelectedListPosition(dialog));
    if (master != 0) Settings().newPageMaster = master;
    gInsert.position = static_cast<std::int16_t>(p);
    gInsert.count = static_cast<std::int16_t>(count);
    gInsert.flags = flags;
    gInsert.link = sys::IsDialogButtonChecked(dialog, kInsertLink) != 0;
    return true;
}

}  // namespace

void PresetInsertPages(std::int16_t page, std::uint16_t flags) {
    gInsert.presetPage = page;
    gInsert.presetFlags = flags;
}

void DrawMasterListEntry(const sys::DrawItemRecord* drawItem) {
    if (!drawItem || drawItem->itemId == 0xFFFFFFFFu) return;
    const sys::WindowHandle combo = drawItem->item;
    const bool inEdit = (drawItem->itemState & sys::kOwnerDrawStateComboBoxEdit) != 0;
    const auto length = static_cast<std::int32_t>(
        sys::SendWindowMessage(combo, sys::kComboGetListTextLength, drawItem->itemId, 0));
    std::string text(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
    if (length > 0)
        sys::SendWindowMessage(combo, sys::kComboGetListText, drawItem->itemId, reinterpret_cast<sys::LParam>(text.data()));
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    const sys::DeviceContext dc = drawItem->dc;
    const bool selected = (drawItem->itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool disabled = (drawItem->itemState & sys::kOwnerDrawStateDisabled) != 0;
    sys::SetBackgroundColor(dc, sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::SetTextColor(dc, sys::GetSystemColor(disabled   ? sys::kColorGrayText
                                              : selected ? sys::kColorHighlightText
                                                         : sys::kColorWindowText));
    // The two blank masters stand first, in italic.
    const bool blank = drawItem->itemId == 0 || (drawItem->itemId == 1 && CurrentDocument && Facing());
    const InterfaceResources& fonts = GetInterfaceResources();
    const std::uint32_t font = blank ? fonts.dialogItalicFont : fonts.dialogFont;
    const sys::DrawObject previous = font ? sys::SelectDrawingObject(dc, font) : 0;
    const sys::DrawRect r{drawItem->rect.left, drawItem->rect.top, drawItem->rect.right, drawItem->rect.bottom};
    sys::DrawTextExtended(dc, r.left + 2, r.top, sys::kTextOpaque | sys::kTextClipped, &r, text.c_str(),
                          static_cast<int>(text.size()), nullptr);
    if (previous) sys::SelectDrawingObject(dc, previous);
    (void)inEdit;
}

intptr_t InsertPagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenInsertPages(dialog); return 0;
        case sys::kMessageDrawItem:
            DrawMasterListEntry(reinterpret_cast<const sys::DrawItemRecord*>(lParam));
            return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kRefreshCommand) {
                OpenInsertPages(dialog);
            } else if (id == kInsertPage && code == sys::kEditChange) {
                if (gInsert.choice == 2) SetChoice(dialog, 1);
            } else if (id >= kInsertBeforeRadio && id <= kInsertAtEndRadio && code == sys::kButtonClicked) {
                const std::int16_t before = gInsert.choice;
                const auto choice = static_cast<std::int16_t>(id - kInsertBeforeRadio);
                if (choice == 2 && before != 2) sys::SetDialogItemText(dialog, kInsertPage, "");
                else if (choice != 2 && before == 2) ShowPageText(dialog, kInsertPage, InsertPresetOrCurrentPage());
                SetChoice(dialog, choice);
            } else if (id == kInsertMasterList && code == sys::kComboSelChange) {
                sys::CheckDialogButton(dialog, kInsertLink, 0);
                EnableItem(dialog, kInsertLink,
                           SelectedTextBoxCanLink() && MasterTakesLink(MasterOfListPosition(SelectedListPosition(dialog))));
            } else if (id == sys::kIdCancel) {
                gInsert.presetFlags = 0;
                RememberPlace(dialog, &gInsert.place);
                sys::EndDialog(dialog, sys::kIdCancel);
            } else if (id == sys::kIdOk) {
                if (!AcceptInsertPages(dialog)) return 1;
                RememberPlace(dialog, &gInsert.place);
                sys::EndDialog(dialog, sys::kIdOk);
            }
            return 1;
        }
        default: return 0;
    }
}

bool RunInsertPagesDialog() {
    if (!CurrentDocument) return false;
    const std::int16_t slot = CurrentDocumentSlot;
    const intptr_t answer = RunModalDialog(0, 0, InsertPagesDialogProc, kInsertPagesTemplate, 0);
    gInsert.presetPage = -1;
    const std::uint16_t preset = gInsert.presetFlags;
    gInsert.presetFlags = 0;
    (void)preset;
    if (answer != sys::kIdOk) return false;
    SetCurrentDocument(slot);
    EndToolState();
    TextBoxRecord* linkBox = nullptr;
    if (gInsert.link) {
        for (TextBoxRecord* box = AsTextBox(CurrentItem); box; box = TextBoxAt(box->nextBox)) linkBox = box;
    }
    if (!InsertPages(gInsert.position, gInsert.count, gInsert.flags, linkBox)) return false;
    MarkDocumentModified();
    return true;
}

// ---- Delete Pages and Move Pages --------------------------------------------------

namespace {

constexpr std::int32_t kRangeFirst = 3, kRangeLast = 4;
constexpr std::int32_t kDeleteThruLabel = 7;
constexpr std::int32_t kMoveTarget = 5, kMoveBeforeRadio = 6, kMoveAfterRadio = 7, kMoveAtEndRadio = 8,
                       kMoveThruLabel = 11;

DialogPlace gDeletePlace, gMovePlace;
std::int16_t gMoveChoice = 1;
struct PageRange {
    std::int16_t first = 0, last = 0, target = 0;
    std::uint16_t flags = 0;
} gRange;

// Reads first and last (last = first when its field is empty); message 63
// on the last field when it comes before the first.
void ReadRange(sys::WindowHandle dialog) {
    gRange.first = ReadPageField(dialog, kRangeFirst);
    gRange.last = gRange.first;
    if (HasText(dialog, kRangeLast)) {
        gRange.last = ReadPageField(dialog, kRangeLast);
        if (gRange.last != 0 && gRange.first != 0 && gRange.last < gRange.first)
            PostPendingError(kMessageInvalidPageRange, kRangeLast);
    }
}

void OpenDeletePages(sys::WindowHandle dialog) {
    PlaceDialog(dialog, gDeletePlace);
    ShowPageText(dialog, kRangeFirst, GetCurrentPageIndex());
    SelectField(dialog, kRangeFirst);
    EnableItem(dialog, kDeleteThruLabel, false);
}

bool AcceptDeletePages(sys::WindowHandle dialog) {
    ClearPendingError();
    ReadRange(dialog);
    if (gRange.first == 1 && gRange.last == GetLastPageNumber())
        PostPendingError(kMessageDeleteAllPages, kRangeFirst);
    return !ShowPendingError(dialog);
}

void SetMoveChoice(sys::WindowHandle dialog, std::int16_t choice) {
    gMoveChoice = choice;
    sys::CheckRadioButton(dialog, kMoveBeforeRadio, kMoveAtEndRadio, kMoveBeforeRadio + choice);
}

void OpenMovePages(sys::WindowHandle dialog) {
    PlaceDialog(dialog, gMovePlace);
    SetMoveChoice(dialog, 1);
    ShowPageText(dialog, kMoveTarget, GetCurrentPageIndex());
    SelectField(dialog, kRangeFirst);
    EnableItem(dialog, kMoveThruLabel, false);
}

bool AcceptMovePages(sys::WindowHandle dialog) {
    ClearPendingError();
    ReadRange(dialog);
    gRange.flags = kInsertNumberGroups;
    std::int32_t target = GetLastPageNumber();
    if (gMoveChoice != 2) {
        const std::int16_t page = ReadPageField(dialog, kMoveTarget);
        target = page - (gMoveChoice == 0 ? 1 : 0);
        if (page == 0) target = -1;  // already refused with 62
    }
    if (target == 0) gRange.flags = kInsertNumberGroups | kInsertBefore;
    if (target >= 0 && gRange.first != 0 && gRange.last != 0 && gRange.first - 1 <= target && target <= gRange.last)
        PostPendingError(kMessageCannotMoveRange, kMoveTarget);
    gRange.target = static_cast<std::int16_t>(target);
    return !ShowPendingError(dialog);
}

}  // namespace

intptr_t DeletePagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenDeletePages(dialog); return 0;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            if (id == kRefreshCommand) {
                OpenDeletePages(dialog);
            } else if (id == sys::kIdOk) {
                if (!AcceptDeletePages(dialog)) return 1;
                RememberPlace(dialog, &gDeletePlace);
                sys::EndDialog(dialog, sys::kIdOk);
            } else if (id == sys::kIdCancel) {
                RememberPlace(dialog, &gDeletePlace);
                sys::EndDialog(dialog, sys::kIdCancel);
            } else {
                EnableItem(dialog, kDeleteThruLabel, HasText(dialog, kRangeLast));
            }
            return 1;
        }
        default: return 0;
    }
}

intptr_t MovePagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenMovePages(dialog); return 0;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kRefreshCommand) {
                OpenMovePages(dialog);
            } else if (id == kMoveTarget && code == sys::kEditChange) {
                if (gMoveChoice == 2) SetMoveChoice(dialog, 1);
            } else if (id >= kMoveBeforeRadio && id <= kMoveAtEndRadio && code == sys::kButtonClicked) {
                const auto choice = static_cast<std::int16_t>(id - kMoveBeforeRadio);
                // Emptied before the choice is taken: the field's change
                // notice would otherwise choose "after" again.
                if (choice == 2) sys::SetDialogItemText(dialog, kMoveTarget, "");
                SetMoveChoice(dialog, choice);
            } else if (id == sys::kIdOk) {
                if (!AcceptMovePages(dialog)) return 1;
                RememberPlace(dialog, &gMovePlace);
                sys::EndDialog(dialog, sys::kIdOk);
            } else if (id == sys::kIdCancel) {
                RememberPlace(dialog, &gMovePlace);
                sys::EndDialog(dialog, sys::kIdCancel);
            } else {
                EnableItem(dialog, kMoveThruLabel, HasText(dialog, kRangeLast));
            }
            return 1;
        }
        default: return 0;
    }
}

bool RunDeletePagesDialog() {
    if (!CurrentDocument) return false;
    const std::int16_t slot = CurrentDocumentSlot;
    if (RunModalDialog(0, 0, DeletePagesDialogProc, kDeletePagesTemplate, 0) != sys::kIdOk) return false;
    SetCurrentDocument(slot);
    EndToolState();
    if (!DeletePages(gRange.first, gRange.last, kInsertNumberGroups)) return false;
    MarkDocumentModified();
    return true;
}

bool RunMovePagesDialog() {
    if (!CurrentDocument) return false;
    const std::int16_t slot = CurrentDocumentSlot;
    if (RunModalDialog(0, 0, MovePagesDialogProc, kMovePagesTemplate, 0) != sys::kIdOk) return false;
    SetCurrentDocument(slot);
    EndToolState();
    const bool moved = MovePages(gRange.first, gRange.last, gRange.target, gRange.flags);
    if (!CurrentItem) LastClickedSpread = -1;
    if (moved) MarkDocumentModified();
    return moved;
}

// ---- Section ----------------------------------------------------------------------

namespace {

constexpr std::int32_t kSectionStartBox = 3, kPrefixField = 4, kStartField = 5, kFormatList = 6, kPrefixLabel = 9,
                       kStartLabel = 10, kFormatLabel = 11, kChapterBox = 13;
constexpr std::int16_t kNumberingFormatsMenu = 83;
constexpr std::uint32_t kMessageSectionQuery = 2024;
constexpr std::uint16_t kPageChapterStart = 0x0100;
constexpr std::uint32_t kTagBook = MakeTag("VZBO");
constexpr std::uint32_t kTagBookNumbering = MakeTag("VZSS");

struct SectionState {
    std::int16_t pageNumber = 0;  // 0 the current page
    std::int16_t page = 0;        // the page located on opening
    std::int16_t format = 0, lastFormat = 1;
    std::int32_t start = 1;
    char prefix[5] = {};
    bool chapterFlag = false, isBookChapter = false, hasBookNumbering = false, removeBookNumbering = false;
    char bookPrefix[5] = {};
    std::int32_t bookStart = 1;
    std::int16_t bookFormat = 0;
    sys::WindowHandle dialog = 0;
} gSection;
DialogPlace gSectionPlace;

void CopyPrefix(char out[5], const char* in, std::size_t n) {
    std::memset(out, 0, 5);
    for (std::size_t i = 0; i < 4 && i < n && in[i]; ++i) out[i] = in[i];
}

void ShowSectionState() {
    UpdateSectionControls(gSection.format, gSection.start, gSection.prefix, gSection.chapterFlag,
                          gSection.isBookChapter);
}

void OpenSection(sys::WindowHandle dialog, sys::LParam parameter) {
    gSection = SectionState{};
    gSection.dialog = dialog;
    CenterWindowOverParent(dialog);
    PlaceDialog(dialog, gSectionPlace);
    if (sys::MenuHandle menu = LoadMenuResource(kNumberingFormatsMenu)) {
        const sys::MenuHandle formats = sys::GetSubMenu(menu, 0);
        FillComboBoxFromMenu(dialog, kFormatList, formats != 0 ? formats : menu, 1, 5, true);
        sys::DestroyMenu(menu);
    }
    gSection.pageNumber = static_cast<std::int16_t>(parameter);
    gSection.page = gSection.pageNumber > 0 ? gSection.pageNumber : GetCurrentPageIndex();
    PageEntry* page = FindPageEntry(gSection.page, false);
    if (!page) return;
    if (gSection.page == 1) {
        gSection.isBookChapter = HasTaggedData(0, kTaggedDocument, kTagBook);
        std::uint8_t numbering[8] = {};
        // Book numbering shorter than its eight bytes is no numbering.
        const std::int32_t size = ReadTaggedData(0, kTaggedDocument, kTagBookNumbering, numbering, sizeof numbering);
        if (size < 8) {
            page->pageFlags = static_cast<std::uint16_t>(page->pageFlags & ~kPageChapterStart);
        } else {
            gSection.hasBookNumbering = true;
            CopyPrefix(gSection.bookPrefix, reinterpret_cast<const char*>(numbering), 4);
            std::uint16_t start = 0;
            std::memcpy(&start, numbering + 4, 2);
            gSection.bookStart = start;
            gSection.bookFormat = static_cast<std::int8_t>(numbering[6]);
        }
    }
    gSection.format = std::max<std::int16_t>(0, page->numberFormat);
    sys::SendDialogItemMessage(dialog, kFormatList, sys::kComboSetCurSel,
                               static_cast<sys::WParam>(gSection.format > 0 ? gSection.format - 1 : 0), 0);
    gSection.chapterFlag = false;
    if (gSection.format != 0) {
        gSection.chapterFlag = (page->pageFlags & kPageChapterStart) != 0;
        gSection.lastFormat = gSection.format;
        gSection.start = page->sectionNumber == 0 ? 1 : page->sectionNumber;
        CopyPrefix(gSection.prefix, page->sectionPrefix, 4);
    }
    ShowSectionState();
}

bool AcceptSection(sys::WindowHandle dialog) {
    PageEntry* page = FindPageEntry(gSection.page, false);
    if (!page) return true;
    std::int16_t format = gSection.format;
    std::int32_t start = gSection.start;
    char prefix[5] = {};
    CopyPrefix(prefix, gSection.prefix, 4);
    if (format == 0) {
        sys::SetDialogItemText(dialog, kStartField, "1");
        sys::SetDialogItemText(dialog, kPrefixField, "");
        format = page->numberFormat < 0 ? page->numberFormat : 0;
        start = page->sectionNumber;
        CopyPrefix(prefix, page->sectionPrefix, 4);
    } else {
        ClearPendingError();
        ParseIntegerInRange(ItemText(dialog, kStartField).c_str(), 1, 9999, 0, 0, kMessageNumberRange, kStartField, &start);
        const std::string typed = ItemText(dialog, kPrefixField);
        if (typed.size() > 4) PostPendingError(kMessagePrefixTooLong, kPrefixField);
        if (ShowPendingError(dialog)) return false;
        CopyPrefix(prefix, typed.c_str(), typed.size());
    }
    gSection.format = format;
    gSection.start = start;
    CopyPrefix(gSection.prefix, prefix, 4);
    return true;
}

void ApplySection() {
    PageEntry* page = FindPageEntry(gSection.page, false);
    if (!page) return;
    const bool chapter = (page->pageFlags & kPageChapterStart) != 0;
    const bool changed = gSection.start != page->sectionNumber || gSection.format != page->numberFormat ||
                         std::memcmp(gSection.prefix, page->sectionPrefix, 4) != 0 || gSection.chapterFlag != chapter;
    if (changed) {
        page->sectionNumber = static_cast<std::uint16_t>(gSection.start);
        page->numberFormat = static_cast<std::int8_t>(gSection.format);
        page->pageFlags = static_cast<std::uint16_t>(gSection.chapterFlag ? page->pageFlags | kPageChapterStart
                                                                          : page->pageFlags & ~kPageChapterStart);
        std::memcpy(page->sectionPrefix, gSection.prefix, 4);
        MarkDocumentModified();
        QueueUpdateBroadcast(4);
        RenumberPages();
        ReflowPagesIntoSpreads();
        RequestReflowOfAllSpreads();
        ResetViewOrigin();
        ViewUpdatePageField(0);
    }
    if (gSection.removeBookNumbering) SetTaggedData(0, kTaggedDocument, kTagBookNumbering, kNoHandle);
}

}  // namespace

void UpdateSectionControls(std::int16_t format, std::int32_t start, const char* prefix, bool chapterFlag,
                           bool isBookChapter) {
    const sys::WindowHandle dialog = gSection.dialog;
    if (!dialog) return;
    const bool fields = format != 0 && !chapterFlag;
    for (std::int32_t item : {kPrefixField, kStartField, kPrefixLabel, kStartLabel, kFormatLabel, kFormatList})
        EnableItem(dialog, item, fields);
    EnableItem(dialog, kChapterBox, !isBookChapter && chapterFlag);
    if (format != 0 || chapterFlag) {
        char shown[5] = {};
        CopyPrefix(shown, prefix ? prefix : "", 4);
        sys::SetDialogItemText(dialog, kPrefixField, shown);
        sys::SetDialogItemText(dialog, kStartField, std::to_string(start).c_str());
    }
    sys::CheckDialogButton(dialog, kSectionStartBox, fields ? 1 : 0);
    sys::CheckDialogButton(dialog, kChapterBox, chapterFlag ? 1 : 0);
}

intptr_t SectionDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenSection(dialog, lParam); return 0;
        case kMessageSectionQuery: return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == kFormatList && code == sys::kComboSelChange) {
                const auto at = sys::SendDialogItemMessage(dialog, kFormatList, sys::kComboGetCurSel, 0, 0);
                if (at >= 0) gSection.format = static_cast<std::int16_t>(at + 1);
            } else if (id == kSectionStartBox && code == sys::kButtonClicked) {
                if (gSection.format == 0 || gSection.chapterFlag) {
                    gSection.chapterFlag = false;
                    gSection.format = gSection.lastFormat;
                } else {
                    gSection.lastFormat = gSection.format;
                    if (!gSection.hasBookNumbering) {
                        gSection.format = 0;
                        std::int32_t start = std::atoi(ItemText(dialog, kStartField).c_str());
                        gSection.start = start == 0 ? 1 : start;
                        const std::string typed = ItemText(dialog, kPrefixField);
                        CopyPrefix(gSection.prefix, typed.c_str(), typed.size());
                    } else {
                        gSection.format = gSection.bookFormat;
                        gSection.start = gSection.bookStart;
                        CopyPrefix(gSection.prefix, gSection.bookPrefix, 4);
                        gSection.chapterFlag = true;
                    }
                }
                ShowSectionState();
            } else if (id == kChapterBox && code == sys::kButtonClicked) {
                gSection.format = 0;
                std::memset(gSection.prefix, 0, sizeof gSection.prefix);
                gSection.lastFormat = 1;
                gSection.start = 1;
                gSection.removeBookNumbering = true;
                gSection.chapterFlag = false;
                gSection.hasBookNumbering = false;
                ShowSectionState();
            } else if (id == sys::kIdCancel) {
                gSection.pageNumber = 0;
                RememberPlace(dialog, &gSectionPlace);
                sys::EndDialog(dialog, sys::kIdCancel);
            } else if (id == sys::kIdOk) {
                if (!AcceptSection(dialog)) return 1;
                RememberPlace(dialog, &gSectionPlace);
                sys::EndDialog(dialog, sys::kIdOk);
            }
            return 1;
        }
        default: return 0;
    }
}

bool RunSectionDialog(std::int16_t pageNumber) {
    if (!CurrentDocument) return false;
    const intptr_t answer = RunModalDialog(0, 0, SectionDialogProc, kSectionTemplate, pageNumber);
    gSection.dialog = 0;
    if (answer != sys::kIdOk) return false;
    ApplySection();
    InvalidateLayoutPalette();
    return true;
}

namespace {

void PageDialogCommand(std::uint16_t command, CommandOutcome*) {
    switch (command) {
        case kCommandInsertPages: RunInsertPagesDialog(); break;
        case kCommandDeletePages: RunDeletePagesDialog(); break;
        case kCommandMovePages: RunMovePagesDialog(); break;
        case kCommandSection: RunSectionDialog(0); break;
        default: break;
    }
}

}  // namespace

void RegisterPageDialogCommands() {
    RegisterCommandHandler(kCommandInsertPages, kCommandMovePages, &PageDialogCommand, false, true);
    RegisterCommandHandler(kCommandSection, kCommandSection, &PageDialogCommand, false, true);
}
