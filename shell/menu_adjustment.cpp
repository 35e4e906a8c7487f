#include "shell/menu_adjustment.h"

#include "files/books/books.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/system_clipboard.h"
#include "editing/undo_state.h"
#include "editing/window_drop.h"
#include "files/library/library_palette_state.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/master_pages.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "pictures/object_menu.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/auto_save.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/item_menu_mask.h"
#include "shell/language_modules.h"
#include "shell/language_switch.h"
#include "shell/main_initialisation.h"
#include "shell/menu_bar.h"
#include "shell/message_loop.h"
#include "system/menu/menu_tracking.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "text/current_format.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/undo_record.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int16_t kList = 500;
// Texts of list 500.
constexpr std::int16_t kGetText = 7, kGetPicture = 8, kGetTextPicture = 9;
constexpr std::int16_t kShowClipboard = 10, kHideClipboard = 11;
constexpr std::int16_t kKern = 12, kTrack = 13, kKernTrack = 14;
constexpr std::int16_t kLock = 19, kUnlock = 20, kConstrain = 21, kUnconstrain = 22;
constexpr std::int16_t kShowGuides = 23, kShowBaselineGrid = 25, kShowRulers = 27, kShowInvisibles = 29;
constexpr std::int16_t kSpellDocument = 45, kSpellMasters = 46;
constexpr std::int16_t kFlipHorizontalText = 441, kFlipText = 442;
constexpr std::int16_t kStyleTitleText = 457, kStyleTitleLine = 458, kStyleTitlePicture = 459;
constexpr std::int16_t kUndoPlain = 496, kCantUndo = 497, kUndoTexts = 497, kRedoTexts = 512;

// Document preference flags read here.
constexpr std::uint32_t kEditingLock = 0x0080;  // read-only
constexpr std::uint32_t kNoPrinting = 0x0200;
constexpr std::uint16_t kViewRulers = 0x0004, kViewInvisibles = 0x0008, kViewSnap = 0x0010, kViewGuides = 0x0040,
                        kViewFit = 0x0080, kViewThumbs = 0x0200, kViewBaselineGrid = 0x1000;
constexpr std::uint16_t kLayoutKeepFile = 0x0040;
constexpr std::uint16_t kFlagHasNoFile = 0x0010, kFlagNeedsSave = 0x0020, kFlagNewCopy = 0x0200;

struct Caches {
    std::uint32_t lastMask = 0;
    std::int16_t styleKind = kStyleMenuText;
    std::int16_t font = -1;
    std::uint16_t typeStyle = 0xFFFF;
    std::uint32_t size = 0x80000000u;
    Fixed sizeFactor = 0;
    std::uint32_t redraws = 0;
};
Caches gCaches;
ShortcutKeyNamer gKeyNamer = nullptr;

sys::MenuHandle Slot(int slot) { return GetMenuSlot(slot); }
std::string Text(std::int16_t index) { return GetIndexedString(kList, index); }

void SetText(sys::MenuHandle menu, std::int32_t entry, std::int16_t index) {
    SetMenuTextWithShortcut(menu, entry, Text(index));
}

bool ReadOnly(const DocumentRecord* d) { return (d->settings.optionFlags & kEditingLock) != 0; }
bool Thumbnails(const DocumentRecord* d) { return (d->settings.displayFlags & kViewThumbs) != 0; }
bool LineShape(const ItemRecord* item) { return item && ShapeInMask(item->shape, kLineShapeMask); }
bool HoldsPicture(const PictureBoxRecord* box) { return box && box->pictureRecord != kNoHandle; }
// The line's colour is None (bit 0 of its line flags).
constexpr std::uint8_t kLineColorNoneFlag = 0x01;

// The state of the text box being typed in, when it is.
struct TextState {
    bool editing = false;
    StoryRecord* story = nullptr;
    Handle storyHandle = kNoHandle;
    bool selectionEmpty = true;
};

TextState ReadTextState() {
    TextState t;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box || CurrentTool != kToolContent) return t;
    t.storyHandle = GetBoxStory(box);
    t.story = DerefStory(t.storyHandle);
    if (!t.story || (t.story->flagsWord & kStoryHiddenBySuppression)) return TextState{};
    t.editing = true;
    t.selectionEmpty = t.story->selectionStart == t.story->selectionEnd;
    return t;
}

// Kern/Track with a caret: not at the story's start, and after a character
// that can be kerned against (an anchored item's place counts).
bool CaretCanKern(const TextState& t) {
    if (t.story->selectionStart <= 0) return false;
    // The character's format is made current for the document's port.
    UseCurrentDocumentPort();
    const std::uint8_t before = GetCharBeforeSpecialGroup(t.storyHandle, t.story->selectionStart);
    return before >= 0x20 || (before == kCharSpecial &&
                              (CurrentTextFormats.character.attributes.specialKind & 0xFF) == kSpecialAnchor);
}

Fixed FixedMultiply(Fixed a, Fixed b) { return static_cast<Fixed>((static_cast<std::int64_t>(a) * b) >> 16); }

Fixed PointsFactor() {
    if (!CurrentDocument) return 0x10000;
    Fixed factor = 0;
    std::memcpy(&factor, CurrentDocument->settings.preferences88, sizeof factor);
    return factor ? factor : 0x10000;
}

// ---- New, Open, front window -------------------------------------------------------

void AdjustNewAndOpen(const MenuFacts& f) {
    const sys::MenuHandle file = Slot(kMenuSlotFile);
    const int dl = f.documents + f.libraries;
    if (dl <= 25) {
        EnableEntry(file, 1, true);
        EnableEntry(file, 2, true);
        EnableEntry(file, 2301, true);
        EnableEntry(file, 2302, true);
    } else if (f.books <= 25) {
        EnableEntry(file, 2301, false);
        EnableEntry(file, 2302, false);
    } else {
        EnableEntry(file, 1, false);
        EnableEntry(file, 2, false);
        return;
    }
    EnableEntry(file, 2303, f.books < 25);
    EnableEntry(file, 2, dl < 25 || f.books < 25);
}

void AdjustPaletteTexts(const MenuFacts& f) {
    SetText(Slot(kMenuSlotEdit), 214, f.clipboardWindowShown && f.frontIsClipboard ? kHideClipboard : kShowClipboard);
    struct Entry {
        std::int32_t id;
        const std::uint16_t MenuFacts::*flags;
        std::uint16_t bit;
        std::int16_t show;
    };
    static const Entry entries[] = {
        {714, &MenuFacts::paletteFlags24, 0x0010, 31},  {715, &MenuFacts::paletteFlags24, 0x0020, 33},
        {716, &MenuFacts::paletteFlags24, 0x0080, 35},  {717, &MenuFacts::paletteFlags174, 0x0001, 37},
        {718, &MenuFacts::paletteFlags174, 0x0002, 41}, {719, &MenuFacts::paletteFlags174, 0x0004, 43},
        {720, &MenuFacts::paletteFlags30, 0x0040, 39},
    };
    for (const Entry& e : entries)
        SetText(Slot(kMenuSlotView), e.id, static_cast<std::int16_t>(e.show + ((f.*e.flags & e.bit) ? 1 : 0)));
}

// The Utilities entries by their layout.
struct UtilityIds {
    std::int32_t auxiliary, editAuxiliary, suggested, exceptions, usage, modules, ppd;
};
UtilityIds Utilities(const MenuFacts& f) {
    if (f.spellingEntries) return {802, 803, 805, 806, 808, 810, 811};
    return {0, 0, 801, 802, 804, 806, 807};
}

// ---- Without a document --------------------------------------------------------------

std::uint32_t RulesWithoutDocument(const MenuFacts& f) {
    std::uint32_t mask = f.documents > 1 || f.clipboardWindowShown ? 0x1E3 : 0x163;
    const sys::MenuHandle file = Slot(kMenuSlotFile), edit = Slot(kMenuSlotEdit), view = Slot(kMenuSlotView),
                          util = Slot(kMenuSlotUtilities);
    SetText(file, 109, kGetTextPicture);
    DisableMenuRange(file, 5, 17);
    EnableEntry(file, 111, f.documents <= 1);
    EnableEntry(edit, 216, true);
    EnableEntry(Slot(kMenuSlotPreferences), 2, true);
    (f.documents <= 1 ? EnableMenuRange : DisableMenuRange)(edit, 17, 22);
    EnableEntry(edit, 24, f.documents <= 1);

    const bool noTarget = !f.frontWindow || f.frontIsClipboard ||
                          (!f.activePalette && f.frontIsPalette && !f.libraryEntrySelected);
    if (noTarget) {
        DisableMenuRange(edit, 1, 7);
        SetText(edit, 201, kCantUndo);
    } else {
        for (int position : {3, 4, 7, 1, 5}) EnableEntry(edit, position, true);
        if (!f.libraryEntrySelected) {
            SetText(edit, 201, kUndoPlain);
        } else {
            EnableEntry(edit, 201, false);
            SetText(edit, 201, kCantUndo);
            if (f.clipboardKind != 3) EnableEntry(edit, 205, false);
            if (f.libraryEntryNegative)
                for (int id : {203, 204, 207}) EnableEntry(edit, id, false);
        }
    }
    if (f.activePalette && !f.libraryEntrySelected && !noTarget) {
        EnableEntry(edit, 201, false);
        EnableEntry(edit, 208, false);
        if (f.clipboardKind != 1) EnableEntry(edit, 205, false);
    } else {
        EnableEntry(edit, 208, false);
    }
    CheckEntry(Slot(kMenuSlotColor), 0, false);
    CheckEntry(Slot(kMenuSlotShade), 0, false);
    SetText(Slot(kMenuSlotTextStyle), 307, kKernTrack);
    SetText(view, 708, kShowGuides + 1);
    SetText(view, 709, kShowBaselineGrid + 1);
    SetText(view, 711, kShowRulers);
    SetText(view, 712, kShowInvisibles);
    CheckEntry(view, 710, false);
    for (int position = 1; position <= 6; position++) CheckEntry(view, position, false);
    const UtilityIds u = Utilities(f);
    if (f.spellingEntries) {
        EnableEntry(util, 1, false);
        for (int id = 2001; id <= 2003; id++) EnableEntry(util, id, false);
        EnableEntry(util, u.auxiliary, f.documents <= 1);
        EnableEntry(util, u.editAuxiliary, f.applicationAuxiliaryDictionary);
    }
    EnableEntry(util, u.exceptions, f.documents <= 1);
    EnableEntry(util, u.modules, f.documents <= 1);
    EnableEntry(util, u.ppd, f.documents <= 1);
    EnableEntry(util, u.suggested, false);
    EnableEntry(util, u.usage, false);
    return mask;
}

// ---- The Style menu in the bar ---------------------------------------------------------

void ModuleStyleMenu(std::int32_t request, ModuleStyleMenuRecord* record) {
    *record = ModuleStyleMenuRecord{};
    record->request = request;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleStyleMenu, record);
}

std::int16_t WantedStyleKind() {
    ItemRecord* item = CurrentItem;
    if (!item) return kStyleMenuText;
    if (item->kind == kItemPictureBox) return kStyleMenuPicture;
    if (LineShape(item) && !(item->kind == kItemTextBox && CurrentTool == kToolContent)) return kStyleMenuLine;
    if (item->kind == kItemModule) {
        ModuleStyleMenuRecord record;
        ModuleStyleMenu(0, &record);
        return record.answer ? kStyleMenuModule : kStyleMenuText;
    }
    return kStyleMenuText;
}

int StyleMenuSlot(std::int16_t kind) {
    return kind == kStyleMenuText ? kMenuSlotTextStyle : kind == kStyleMenuLine ? kMenuSlotLineStyle : kMenuSlotPictureStyle;
}

void SwapStyleMenu(std::int16_t kind, const MenuFacts& f, std::int16_t* redraw) {
    if (kind == gCaches.styleKind) return;
    const sys::MenuHandle bar = GetMainMenuBar();
    const std::uint32_t position = (f.barOffset ? 1u : 0u) + 2u;
    const sys::MenuHandle menu = kind == kStyleMenuModule ? 0 : Slot(StyleMenuSlot(kind));
    // A menu bar built without that Style menu keeps the one it has, which
    // then stands for the item's kind.
    const bool swap = kind == kStyleMenuModule || menu != 0;
    ModuleStyleMenuRecord record;
    if (swap) {
        if (gCaches.styleKind == kStyleMenuModule) ModuleStyleMenu(-1, &record);
        else if (bar) sys::RemoveMenuItem(bar, position, sys::kMenuByPosition);
    }
    if (swap && kind == kStyleMenuModule) {
        ModuleStyleMenu(5, &record);
    } else if (swap && bar) {
        const std::int16_t title = kind == kStyleMenuText ? kStyleTitleText
                                   : kind == kStyleMenuLine ? kStyleTitleLine : kStyleTitlePicture;
        const std::uint32_t bit = kind == kStyleMenuText ? kBarTextStyle
                                  : kind == kStyleMenuLine ? kBarLineStyle : kBarPictureStyle;
        const std::uint32_t grey = (gCaches.lastMask & bit) ? 0 : sys::kMenuGrayed;
        sys::InsertMenuItem(bar, position, sys::kMenuByPosition | sys::kMenuPopup | grey, menu, Text(title));
    }
    gCaches.styleKind = kind;
    *redraw = 1;
}

// ---- Item menu ------------------------------------------------------------------------

void AdjustPathEditingMenus(ItemRecord* item) {
    const sys::MenuHandle menu = Slot(kMenuSlotItem);
    const bool ok = item->kind != kItemGroup;
    const bool building = (item->itemFlags & kItemUnderConstruction) != 0;
    PictureBoxRecord* picture = AsPictureBox(item);
    EnableEntry(menu, kItemMenuClipping, ok && picture && HoldsPicture(picture) && !building);
    GroupRecord* group = AsGroup(item);
    bool flatGroup = group != nullptr, allLines = group != nullptr;
    for (std::int16_t i = 0; group && i < CountGroupMembers(group); i++) {
        const ItemRecord* member = GetGroupMember(group, i);
        if (member && member->kind == kItemGroup) flatGroup = false;
        if (!LineShape(member)) allLines = false;
    }
    EnableEntry(menu, kItemMenuMerge, flatGroup);
    EnableEntry(Slot(kMenuSlotMerge), 7, flatGroup && allLines);
    bool split = false;
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && !LineShape(item) && item->anchorId == 0 && !building) {
        // A member that stands for its group keeps its own path: ask the path.
        const Handle path = GetItemPath(item);
        if (path != kNoHandle && PathData(path)) split = !IsPathSimple(path) || PathData(path)->subPathCount > 1;
    }
    EnableEntry(menu, kItemMenuSplit, split);
    const bool runaroundKind = LineShape(item) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                               item->kind == kItemPictureBox || item->kind == kItemModule;
    const bool runaround = ok && runaroundKind && !building;
    EnableEntry(menu, kItemMenuRunaround, runaround);
    EnableEntry(menu, kItemMenuPointSegmentType, false);
    if (building) {
        EnableEntry(menu, kItemMenuEdit, false);
        return;
    }
    EnableEntry(menu, kItemMenuEdit, true);
    const bool editRunaround = runaround && item->runaroundType >= 2 && item->runaroundType != 7 &&
                               item->runaroundType != 8 && item->runaroundPath != kNoHandle;
    const bool editClipping = picture && picture->clippingType >= 2 && picture->clippingPath != kNoHandle &&
                              item->runaroundType != 8;
    const sys::MenuHandle edit = Slot(kMenuSlotItemEdit);
    EnableEntry(edit, kCommandEditShape, true);
    EnableEntry(edit, kCommandEditRunaround, editRunaround);
    EnableEntry(edit, kCommandEditClippingPath, editClipping);
    for (std::int32_t id : {kCommandEditShape, kCommandEditRunaround, kCommandEditClippingPath}) CheckEntry(edit, id, false);
    const std::uint16_t mode = CurrentDocument ? CurrentDocument->settings.editFlags : 0;
    Handle path = kNoHandle;
    if ((mode & kEditModeRunaround) && editRunaround) {
        CheckEntry(edit, kCommandEditRunaround, true);
        path = item->runaroundPath;
    } else if ((mode & kEditModeClippingPath) && editClipping) {
        CheckEntry(edit, kCommandEditClippingPath, true);
        path = picture->clippingPath;
    } else if (mode & kEditModeShape) {
        CheckEntry(edit, kCommandEditShape, true);
        if (ShapeInMask(item->shape, kOwnPathShapeMask)) path = GetItemPath(item);
    }
    if (path == kNoHandle) return;
    const PointSegmentCounts counts = CountSelectedPointTypes(path);
    if (!counts.Any()) return;
    EnableEntry(menu, kItemMenuPointSegmentType, true);
    ApplyPointSegmentCounts(counts);
}

int ShapePosition(const ItemRecord* item) {
    switch (item->shape) {
        case 5: case 12: return 1;
        case 6: return 2;
        case 8: return 3;
        case 7: return 4;
        case 9: return 5;
        case 10: case 11: return 6;
        case 1: return 7;
        case 2: return 8;
        case 3: case 4: return 9;
        default: return 0;
    }
}

std::uint32_t AdjustItemMenu(std::uint32_t mask) {
    ItemRecord* item = CurrentItem;
    const sys::MenuHandle menu = Slot(kMenuSlotItem);
    if (!item) return mask & ~kBarItem;
    const std::uint32_t applicable = ComputeItemMenuState();
    const int count = menu ? sys::GetMenuItemCount(menu) : 0;
    for (int k = 1; k <= count && k < 32; k++) EnableEntry(menu, k, (applicable >> k) & 1);
    SetText(menu, 513, (item->flags & kItemFlagLocked) ? kUnlock : kLock);
    const bool building = (item->itemFlags & kItemUnderConstruction) != 0;
    if (building)
        for (int position : {kItemMenuDuplicate, kItemMenuStepAndRepeat, kItemMenuLock}) EnableEntry(menu, position, false);
    const GroupRecord* parent = AsGroup(item) ? AsGroup(item) : GroupAt(item->group);
    const bool constrained = parent && (parent->groupFlags & kGroupConstrained);
    SetText(menu, 512, (applicable & ItemMenuBit(kItemMenuConstrain)) && constrained ? kUnconstrain : kConstrain);
    AdjustPathEditingMenus(item);
    const bool boundMember = (item->itemFlags & kItemBoundMember) != 0;
    const bool noContent = item->kind == kItemGroup || boundMember || building || item->kind == kItemModule ||
                           (item->anchorId != 0 && LineShape(item));
    EnableEntry(menu, kItemMenuContent, !noContent);
    const sys::MenuHandle content = Slot(kMenuSlotContent);
    if (!noContent) {
        EnableEntry(content, 1802, true);
        EnableEntry(content, 1803, true);
        EnableEntry(content, 1801, !LineShape(item));
    }
    CheckEntry(content, 1801, item->kind == kItemPictureBox);
    CheckEntry(content, 1802, item->kind == kItemTextBox);
    CheckEntry(content, 1803, item->kind == kItemPlain);
    const bool noShape = building || item->kind == kItemGroup || item->kind == kItemSpread || boundMember ||
                         (!LineShape(item) && item->shape < 5);
    CheckMenuRadio(Slot(kMenuSlotShape), 1, 9, noShape ? 0 : ShapePosition(item));
    return mask;
}

// ---- Page menu ------------------------------------------------------------------------

void AdjustPageMenu(const MenuFacts& f, const DocumentRecord* d) {
    const sys::MenuHandle page = Slot(kMenuSlotPage), display = Slot(kMenuSlotDisplay);
    const bool readOnly = ReadOnly(d);
    const int entries = display ? sys::GetMenuItemCount(display) : 0;
    if (!d->masterView) {
        EnableEntry(page, 8, f.page != 1);
        EnableEntry(page, 10, f.page != 1);
        EnableEntry(page, 9, f.page != f.lastPage);
        EnableEntry(page, 11, f.page != f.lastPage);
        EnableEntry(page, 612, true);
        EnableEntry(page, 605, false);
        EnableEntry(page, 1, !readOnly);
        EnableEntry(page, 6, !readOnly);
        EnableEntry(page, 2, !readOnly && f.lastPage > 1);
        EnableEntry(page, 3, !readOnly && f.lastPage > 1);
        CheckEntry(display, 1, true);
        for (int i = 2; i <= entries; i++) CheckEntry(display, i, false);
    } else {
        for (int position : {1, 2, 3, 6, 8, 9, 10, 11, 12}) EnableEntry(page, position, false);
        EnableEntry(page, 605, !readOnly);
        CheckEntry(display, 1, false);
        for (int i = 2; i <= entries; i++) {
            const auto id = static_cast<std::uint32_t>(sys::GetMenuItemId(display, i - 1));
            CheckEntry(display, i, MasterIndexOfDisplayEntry(id) == d->shownMasterPage && d->shownMasterPage != 0);
        }
    }
}

// ---- Text Style menu --------------------------------------------------------------------

void AdjustTextStyleFixed(const TextState& t) {
    const sys::MenuHandle style = Slot(kMenuSlotTextStyle);
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (!box) {
        for (int id : {311, 320, 321}) EnableEntry(style, id, false);
        CheckEntry(style, 320, false);
        CheckEntry(style, 321, false);
        return;
    }
    (void)t;
    EnableEntry(style, 311, !IsSelectionEmpty(GetBoxStory(box)));
    EnableEntry(style, 320, true);
    CheckEntry(style, 320, (box->itemFlags & kItemFlipHorizontal) != 0);
    const bool line = LineShape(box);
    EnableEntry(style, 321, !line);
    CheckEntry(style, 321, !line && (box->itemFlags & kItemFlipVertical));
}

// Style entries that depend on the item, and the edit mask.
std::uint32_t AdjustItemStyle(const MenuFacts& f, const DocumentRecord* d, const TextState& t, std::uint32_t* mask) {
    std::uint32_t editMask = 0;
    ItemRecord* item = CurrentItem;
    const sys::MenuHandle file = Slot(kMenuSlotFile), style = Slot(kMenuSlotTextStyle),
                          picture = Slot(kMenuSlotPictureStyle);
    const bool thumbs = Thumbnails(d);
    if (!item) {
        if (f.clipboardKind == 3 && !thumbs) editMask |= 0x04;
        EnableEntry(file, 109, false);
        return editMask;
    }
    PictureBoxRecord* box = AsPictureBox(item);
    const bool contentTool = CurrentTool == kToolContent;
    if (contentTool || (CurrentTool == kToolItem && box)) {
        EnableEntry(file, 109, t.editing || (box && !IsPictureLocked(box)));
        if (item->kind == kItemPlain) {
            *mask |= kBarLineStyle;
        } else if (item->kind == kItemTextBox) {
            if (t.editing) *mask |= kBarTextStyle;
            const bool selection = t.story && !t.selectionEmpty;
            editMask = selection ? 0x13 : 0;
            if (t.editing && (f.clipboardKind == 1 || f.clipboardKind == 3)) editMask |= 0x04;
            // Formats mean nothing for a selection of anchored items alone.
            const bool on = t.editing && !IsSelectionOnlyAnchoredItems(t.storyHandle);
            for (int position : {1, 2, 3, 4, 5, 6, 9}) EnableEntry(style, position, on);
            for (int slot : {kMenuSlotSize, kMenuSlotFont, kMenuSlotTypeStyle, kMenuSlotColor, kMenuSlotShade})
                EnableEntry(Slot(slot), 0, on);
            SetText(style, 307, t.editing && t.selectionEmpty ? kKern : kTrack);
            SetText(style, 320, LineShape(item) ? kFlipText : kFlipHorizontalText);
            const bool kern = t.editing && (!t.selectionEmpty || CaretCanKern(t));
            EnableEntry(style, 307, kern);
        } else if (box) {
            for (int position : {3, 4, 5, 6}) CheckEntry(picture, position, false);
            const std::uint8_t kind = box->pictureContentType;
            bool flips = false;
            if (kind == 0) {
                if (HoldsPicture(box)) {
                    *mask |= kBarPictureStyle;
                    EnableEntry(picture, 0, false);
                    flips = true;
                }
            } else {
                *mask |= kBarPictureStyle;
                // Colour and shade mean something only for pictures of one or grey channels.
                EnableEntry(picture, 1, kind < 3);
                EnableEntry(picture, 2, kind < 3);
                EnableEntry(Slot(kMenuSlotColor), 0, kind < 3);
                EnableEntry(Slot(kMenuSlotShade), 0, kind < 3);
                EnableEntry(picture, 403, true);
                CheckEntry(picture, 403, (box->pictureFlags & kPictureNegative) != 0);
                CheckEntry(picture, 405, box->pictureSettings[picture_fields::kContrastKind] != 0);
                EnableEntry(picture, 405, kind > 1);
                EnableEntry(picture, 406, kind == 1 || kind == 2);
                flips = true;
            }
            if (flips) {
                EnableEntry(picture, 8, true);
                EnableEntry(picture, 9, true);
                CheckEntry(picture, 408, (item->itemFlags & kItemFlipHorizontal) != 0);
                CheckEntry(picture, 409, (item->itemFlags & kItemFlipVertical) != 0);
            }
            const bool locked = IsPictureLocked(box);
            if (CurrentTool == kToolItem) {
                editMask = 0x03 | (item->anchorId == 0 ? 0x10 : 0);
                if ((f.clipboardKind == 3 && !thumbs) || (f.clipboardKind == 2 && !locked)) editMask |= 0x04;
            } else {
                if (HoldsPicture(box)) editMask = locked ? 0x02 : 0x13;
                if (f.clipboardKind == 2 && !locked) editMask |= 0x04;
            }
        }
        return editMask;
    }
    const bool textPath = item->kind == kItemTextBox && contentTool;
    if (LineShape(item) && !textPath) *mask |= kBarLineStyle;
    editMask = 0x03 | (item->anchorId == 0 ? 0x10 : 0);
    const bool autoConstrain = (d->settings.layoutFlags & kLayoutAutoConstrain) != 0;
    if (f.clipboardKind == 3 && !thumbs && (!LineShape(item) || !autoConstrain)) editMask |= 0x04;
    EnableEntry(file, 109, false);
    if (item->kind == kItemTextBox && !LineShape(item)) SetText(style, 307, kKernTrack);
    return editMask;
}

void CheckShade(Fixed shade) {
    const sys::MenuHandle menu = Slot(kMenuSlotShade);
    int chosen = 1;
    for (int p = 12; p >= 2; p--) {
        if (shade == ((p - 2) * 65536 + 5) / 10) {
            chosen = p;
            break;
        }
    }
    CheckMenuRadio(menu, 1, 12, chosen);
}

void AdjustLineAndTextChecks(const TextState& t) {
    ItemRecord* item = CurrentItem;
    const bool textPath = item && item->kind == kItemTextBox && CurrentTool == kToolContent;
    const Fixed factor = PointsFactor();
    if (gCaches.styleKind == kStyleMenuLine && item) {
        const sys::MenuHandle arrows = Slot(kMenuSlotArrowheads);
        CheckEntry(Slot(kMenuSlotLineStyleList), 0, false);
        CheckEntry(arrows, 0, false);
        CheckEntry(arrows, ((item->lineFlags >> 2) & 0x0F) + 1, true);
        const sys::MenuHandle styles = Slot(kMenuSlotLineStyleList);
        const Handle list = CurrentDocument ? CurrentDocument->dashStyles : kNoHandle;
        if (styles && sys::GetMenuItemCount(styles) > 0 && list != kNoHandle) {
            const std::int32_t count = GetHandleSize(list) / static_cast<std::int32_t>(sizeof(DashStyleRecord));
            for (std::int32_t i = 0; i < count; i++) {
                if (DerefHandleAs<DashStyleRecord>(list)[i].id == item->frameStyle) {
                    // By position: a long list has positions past 99.
                    sys::CheckMenuItem(styles, static_cast<std::uint32_t>(i), sys::kMenuByPosition | sys::kMenuChecked);
                    break;
                }
            }
        }
    }
    if (item && LineShape(item) && !textPath) {
        const sys::MenuHandle width = Slot(kMenuSlotWidth);
        bool matched = false;
        const int count = width ? sys::GetMenuItemCount(width) : 0;
        for (int p = count; p >= 2; p--) {
            // An entry whose text is no measurement (Hairline) stands for width 0.
            const bool hit = !matched && FixedMultiply(GetWidthPreset(p), factor) == item->frameWidth;
            CheckEntry(width, p, hit);
            matched = matched || hit;
        }
        CheckEntry(width, 1, !matched);
    }
    // Font.
    if (t.editing && t.story->insertionChar.font != gCaches.font && AsTextBox(item)) {
        gCaches.font = t.story->insertionChar.font;
        const sys::MenuHandle font = Slot(kMenuSlotFont);
        const int count = font ? sys::GetMenuItemCount(font) : 0;
        for (int i = 0; i < count; i++) {
            const std::int32_t id = sys::GetMenuItemId(font, i);
            if (id >= 11556) CheckEntry(font, id, id == 11555 + gCaches.font);
        }
    }
    // Type Style.
    const std::uint16_t word = t.editing ? t.story->insertionChar.style : 0xFFFF;
    if (word != gCaches.typeStyle) {
        gCaches.typeStyle = word;
        static const std::uint16_t bits[14] = {0, 0, 0x0001, 0x0002, 0x0004, 0x1000, 0x0200,
                                               0x0008, 0x0010, 0x0400, 0x0800, 0x0020, 0x0040, 0x0100};
        const sys::MenuHandle menu = Slot(kMenuSlotTypeStyle);
        CheckEntry(menu, 1, t.editing && (word & ~0x0080) == 0);
        for (int p = 2; p <= 13; p++) CheckEntry(menu, p, t.editing && (word & bits[p]));
    }
    // Color and Shade.
    std::int32_t colour = t.editing ? t.story->insertionChar.color : -1;
    Fixed shade = t.editing ? t.story->insertionChar.shade : static_cast<Fixed>(0x80000000);
    if (item && (!LineShape(item) || textPath)) {
        if (const PictureBoxRecord* box = AsPictureBox(item)) {
            colour = GetPictureColor(box);
            shade = GetPictureField(box, picture_fields::kShade);
        }
    } else if (item) {
        colour = (item->lineFlags & kLineColorNoneFlag) ? kColorNoneId : item->frameColor;
        shade = static_cast<Fixed>(item->frameShade);
        const bool shades = !(item->lineFlags & kLineColorNoneFlag) && item->frameColor != 0;
        EnableEntry(Slot(kMenuSlotShade), 0, shades);
    }
    const sys::MenuHandle colours = Slot(kMenuSlotColor);
    for (std::int32_t k = 0; k < ColorMenuEntryCount(); k++)
        CheckEntry(colours, kCommandFirstColor + k, ColorMenuIdAt(k) == colour);
    CheckShade(shade);
    // Size and alignment.
    if (AsTextBox(item)) {
        const sys::MenuHandle style = Slot(kMenuSlotTextStyle);
        CheckEntry(style, 306, t.editing && t.story->insertionChar.scale != 0x10000);
        CheckEntry(style, 308, t.editing && t.story->insertionChar.baselineShift != 0);
        CheckEntry(style, 307, t.editing && (t.selectionEmpty ? t.story->insertionChar.kern : t.story->insertionChar.track) != 0);
        const std::uint32_t size = t.editing ? static_cast<std::uint32_t>(t.story->insertionChar.size) : 0x80000000u;
        if (size != gCaches.size || factor != gCaches.sizeFactor) {
            gCaches.size = size;
            gCaches.sizeFactor = factor;
            const sys::MenuHandle menu = Slot(kMenuSlotSize);
            const int count = menu ? sys::GetMenuItemCount(menu) : 0;
            int chosen = 0;
            for (int p = count; p >= 2 && size != 0x80000000u; p--) {
                const Fixed preset = GetSizePreset(p);
                if (preset != 0 && static_cast<std::uint32_t>(FixedMultiply(preset, factor)) == size) {
                    chosen = p;
                    break;
                }
            }
            if (!chosen && size != 0x80000000u) chosen = 1;
            CheckMenuRadio(menu, 1, count, chosen);
        }
        const int alignment = t.editing ? t.story->insertionPara.alignment : -1;
        CheckMenuRadio(Slot(kMenuSlotAlignment), 1, 5, alignment >= 0 && alignment <= 4 ? alignment + 1 : 0);
        // The style sheets of the text being edited; none checked otherwise.
        CheckStyleSheetMenuItems(t.editing ? GetBoxStory(AsTextBox(item)) : kNoHandle);
    }
}

// ---- With a document ---------------------------------------------------------------------

std::uint32_t RulesWithDocument(const MenuFacts& f, std::int16_t* redraw) {
    DocumentRecord* d = CurrentDocument;
    std::uint32_t mask = 0x1FB;
    const sys::MenuHandle file = Slot(kMenuSlotFile), edit = Slot(kMenuSlotEdit), view = Slot(kMenuSlotView),
                          util = Slot(kMenuSlotUtilities);
    const bool readOnly = ReadOnly(d), thumbs = Thumbnails(d), master = d->masterView != 0;
    const bool changed = d->changeFlags != 0;
    const bool hasFile = !(d->documentFlags & kFlagHasNoFile);
    const bool keepFile = (d->settings.layoutFlags & kLayoutKeepFile) != 0;
    ItemRecord* item = CurrentItem;
    const TextState t = ReadTextState();

    EnableEntry(file, 106, !readOnly);
    EnableEntry(file, 107, (changed && (hasFile || (keepFile && !(d->documentFlags & kFlagNewCopy))) && !readOnly) ||
                               (f.autoSaved && hasFile));
    EnableEntry(file, 105, !readOnly && (changed || !hasFile || keepFile || (d->documentFlags & kFlagNeedsSave) ||
                                         f.autoSaved));
    SetText(file, 109, AsPictureBox(item) ? kGetPicture : AsTextBox(item) ? kGetText : kGetTextPicture);
    EnableEntry(file, 110, AsTextBox(item) && CurrentTool == kToolContent);
    if (!readOnly) {
        for (int position : {11, 16, 17}) EnableEntry(file, position, true);
        for (int position : {12, 13, 15}) EnableEntry(file, position, !master);
    } else {
        for (int position : {11, 12, 13, 15, 16}) EnableEntry(file, position, false);
    }
    EnableEntry(file, 117, !(d->settings.optionFlags & kNoPrinting));

    // Undo, Redo.
    const bool pending = (UndoState.recorded != 0 || UndoState.undone != 0) && UndoState.documentSlot == CurrentDocumentSlot;
    if (pending) {
        EnableEntry(edit, 201, true);
        const std::int16_t index = UndoState.undone != 0 ? static_cast<std::int16_t>(kRedoTexts + UndoState.undone)
                                                         : static_cast<std::int16_t>(kUndoTexts + UndoState.recorded);
        SetText(edit, 201, index);
    } else {
        EnableEntry(edit, 201, false);
        SetText(edit, 201, kCantUndo);
    }
    EnableEntry(edit, 216, !thumbs);
    EnableEntry(edit, 17, true);
    EnableEntry(edit, 24, true);
    EnableEntry(Slot(kMenuSlotPreferences), 2, !readOnly);
    (readOnly ? DisableMenuRange : EnableMenuRange)(edit, 18, 22);

    const std::int16_t kind = WantedStyleKind();
    const bool swapped = kind != gCaches.styleKind;
    SwapStyleMenu(kind, f, redraw);
    // The keys of the Style menu in the bar come with it.
    if (swapped && kind != kStyleMenuModule)
        UseStyleAcceleratorTable(kind == kStyleMenuLine      ? AcceleratorTable::kLineStyle
                                 : kind == kStyleMenuPicture ? AcceleratorTable::kPictureStyle
                                                             : AcceleratorTable::kTextStyle);
    AdjustTextStyleFixed(t);
    mask = AdjustItemMenu(mask);
    AdjustPageMenu(f, d);

    const std::uint16_t v = d->settings.displayFlags;
    SetText(view, 708, (v & kViewGuides) ? kShowGuides + 1 : kShowGuides);
    SetText(view, 709, (v & kViewBaselineGrid) ? kShowBaselineGrid + 1 : kShowBaselineGrid);
    CheckEntry(view, 710, (v & kViewSnap) != 0);
    EnableEntry(view, 710, !readOnly);
    SetText(view, 711, (v & kViewRulers) ? kShowRulers + 1 : kShowRulers);
    SetText(view, 712, (v & kViewInvisibles) ? kShowInvisibles + 1 : kShowInvisibles);
    CheckEntry(view, 701, (v & kViewFit) != 0);
    CheckEntry(view, 706, (v & kViewThumbs) != 0);
    EnableEntry(view, 706, !master);
    // The zoom entries name the scale as the user sees it, not in screen pixels.
    static const Fixed zooms[4] = {0x8000, 0xC000, 0x10000, 0x20000};
    const Fixed shown = GetDisplayScale(d);
    int chosen = 0;
    if (!(v & (kViewFit | kViewThumbs)))
        for (int i = 0; i < 4 && !chosen; i++)
            if (shown == zooms[i]) chosen = i + 2;
    for (int position = 2; position <= 5; position++) CheckEntry(view, position, position == chosen);

    const UtilityIds u = Utilities(f);
    if (f.spellingEntries) {
        EnableEntry(util, 1, true);
        for (int id = 2001; id <= 2003; id++) EnableEntry(util, id, true);
        SetText(Slot(kMenuSlotCheckSpelling), 2003, master ? kSpellMasters : kSpellDocument);
        if (!t.editing) {
            EnableEntry(util, 2001, false);
            EnableEntry(util, 2002, false);
            const bool document = CurrentTool == kToolContent && !thumbs;
            EnableEntry(util, 2003, document);
            EnableEntry(util, 1, document);
        }
        EnableEntry(util, u.auxiliary, !readOnly);
        EnableEntry(util, u.editAuxiliary, d->auxiliaryDictionary != kNoHandle && !readOnly);
    }
    EnableEntry(util, u.usage, !readOnly && !thumbs);
    EnableEntry(util, u.exceptions, !readOnly);
    EnableEntry(util, u.suggested, t.editing && !readOnly);
    EnableEntry(util, u.modules, true);
    EnableEntry(util, u.ppd, true);

    const std::uint32_t editMask = AdjustItemStyle(f, d, t, &mask);
    static const std::int32_t clipboardIds[5] = {203, 204, 205, 206, 207};
    for (int bit = 0; bit < 5; bit++) EnableEntry(edit, clipboardIds[bit], (editMask >> bit) & 1);

    bool spreadHasItems = false;
    if (CurrentTool == kToolItem && CurrentDocument) {
        spreadHasItems = GetSpreadFirstItem(CurrentDocument->currentSpread, false) != nullptr;
    }
    EnableEntry(edit, 208, !readOnly && !thumbs && (t.editing || (CurrentTool == kToolItem && spreadHasItems)));

    AdjustLineAndTextChecks(t);
    return mask;
}

void ApplyMask(std::uint32_t mask, const MenuFacts& f, std::int16_t redraw) {
    if (mask == gCaches.lastMask && redraw == 0) return;
    std::uint32_t bar = mask;
    if (gCaches.styleKind == kStyleMenuPicture) bar = (bar & ~kBarTextStyle) | ((mask & kBarPictureStyle) ? kBarTextStyle : 0);
    else if (gCaches.styleKind == kStyleMenuLine) bar = (bar & ~kBarTextStyle) | ((mask & kBarLineStyle) ? kBarTextStyle : 0);
    else if (gCaches.styleKind == kStyleMenuModule) bar &= ~kBarTextStyle;
    gCaches.lastMask = mask;
    const sys::MenuHandle menuBar = GetMainMenuBar();
    const std::uint32_t offset = f.maximisedChild ? 1 : 0;
    for (std::uint32_t i = 1; i <= 8 && menuBar; i++)
        sys::EnableMenuItem(menuBar, offset + i - 1,
                            sys::kMenuByPosition | (((bar >> (i - 1)) & 1) ? sys::kMenuEnabled : sys::kMenuGrayed));
    const auto all = [](int slot, bool on) {
        if (const sys::MenuHandle menu = Slot(slot)) EnableEntry(menu, 0, on);
    };
    for (int slot : {kMenuSlotFont, kMenuSlotSize, kMenuSlotTypeStyle, kMenuSlotAlignment, kMenuSlotCharacterStyleSheet,
                     kMenuSlotParagraphStyleSheet})
        all(slot, mask & kBarTextStyle);
    all(kMenuSlotColor, mask & kBarColourShade);
    all(kMenuSlotShade, mask & kBarColourShade);
    for (int slot : {kMenuSlotWidth, kMenuSlotLineStyleList, kMenuSlotArrowheads}) all(slot, mask & kBarLineStyle);
    if (Slot(kMenuSlotProgramLanguage)) all(kMenuSlotProgramLanguage, mask & kBarEdit);
    all(kMenuSlotDisplay, mask & kBarPage);
    all(kMenuSlotShape, mask & kBarItem);
    all(kMenuSlotPreferences, mask & kBarEdit);
    all(kMenuSlotCheckSpelling, mask & kBarUtilities);
    gCaches.redraws++;
    if (const sys::WindowHandle frame = GetFrameWindow()) sys::DrawMenuBar(frame);
}


std::int32_t Position(sys::MenuHandle menu, std::int32_t entry, std::uint32_t* flags) {
    if (entry >= 100) {
        *flags = sys::kMenuByCommand;
        return entry;
    }
    *flags = sys::kMenuByPosition;
    (void)menu;
    return entry - 1;
}

}  // namespace

// ---- Entry operations ------------------------------------------------------------------------

void EnableEntry(sys::MenuHandle menu, std::int32_t entry, bool enable) {
    if (entry >= 100) {
        EnableMenuEntry(GetMainMenuBar(), entry, enable);
        // Entries of the Style menus that are not in the bar.
        if (menu) sys::EnableMenuItem(menu, static_cast<std::uint32_t>(entry),
                                      sys::kMenuByCommand | (enable ? sys::kMenuEnabled : sys::kMenuGrayed));
        return;
    }
    if (menu) EnableMenuEntry(menu, entry, enable);
}

void CheckEntry(sys::MenuHandle menu, std::int32_t entry, bool checked) {
    const std::uint32_t state = checked ? sys::kMenuChecked : sys::kMenuUnchecked;
    if (entry == 0) {
        const int count = menu ? sys::GetMenuItemCount(menu) : 0;
        for (int i = 0; i < count; i++) sys::CheckMenuItem(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition | state);
        return;
    }
    std::uint32_t flags = 0;
    const std::int32_t item = Position(menu, entry, &flags);
    if (entry >= 100) {
        if (menu && sys::CheckMenuItem(menu, static_cast<std::uint32_t>(item), flags | state) != -1) return;
        if (GetMainMenuBar()) sys::CheckMenuItem(GetMainMenuBar(), static_cast<std::uint32_t>(item), flags | state);
        return;
    }
    if (menu) sys::CheckMenuItem(menu, static_cast<std::uint32_t>(item), flags | state);
}

void EnableMenuEntriesByMask(sys::MenuHandle menu, std::uint32_t mask) {
    const int count = menu ? sys::GetMenuItemCount(menu) : 0;
    for (int k = 1; k <= count && k < 32; k++)
        if ((mask >> k) & 1) EnableEntry(menu, k, true);
}
void DisableMenuEntriesByMask(sys::MenuHandle menu, std::uint32_t mask) {
    const int count = menu ? sys::GetMenuItemCount(menu) : 0;
    for (int k = 1; k <= count && k < 32; k++)
        if ((mask >> k) & 1) EnableEntry(menu, k, false);
}
void EnableMenuRange(sys::MenuHandle menu, std::int32_t first, std::int32_t last) {
    for (std::int32_t entry = first; entry <= last; entry++) EnableEntry(menu, entry, true);
}
void DisableMenuRange(sys::MenuHandle menu, std::int32_t first, std::int32_t last) {
    for (std::int32_t entry = first; entry <= last; entry++) EnableEntry(menu, entry, false);
}
void CheckMenuRadio(sys::MenuHandle menu, std::int32_t first, std::int32_t last, std::int32_t chosen) {
    for (std::int32_t entry = first; entry <= last; entry++) CheckEntry(menu, entry, entry == chosen);
}

void SetShortcutKeyNamer(ShortcutKeyNamer namer) { gKeyNamer = namer; }

bool OwnClipboardDataAbsent() { return !IsPrivateClipboardDataPresent(); }

void SetMenuTextWithShortcut(sys::MenuHandle menu, std::int32_t entry, const std::string& given) {
    if (!menu && entry < 100) return;
    // Without key names the text keeps the shortcut it was written with.
    std::string text = gKeyNamer ? given.substr(0, given.find_first_of("\t\b")) : given;
    if (gKeyNamer) {
        const MessageLoopTables& tables = GetMessageLoopTables();
        // Each Style menu has its own keys, whichever of them stands in the bar.
        sys::AcceleratorHandle styleTable = 0;
        bool styleMenu = false;
        if (menu && menu == Slot(kMenuSlotPictureStyle)) {
            styleMenu = true;
            styleTable = GetAcceleratorTable(AcceleratorTable::kPictureStyle);
        } else if (menu && menu == Slot(kMenuSlotLineStyle)) {
            styleMenu = true;
            styleTable = GetAcceleratorTable(AcceleratorTable::kLineStyle);
        } else if (menu && (menu == Slot(kMenuSlotTextStyle) || menu == Slot(kMenuSlotTypeStyle))) {
            styleMenu = true;
            styleTable = GetAcceleratorTable(AcceleratorTable::kTextStyle);
        }
        const auto find = [&](sys::AcceleratorHandle table) -> bool {
            for (const sys::AcceleratorEntry& e : sys::GetAcceleratorEntries(table)) {
                if (e.command == entry && !(e.flags & sys::kAcceleratorNoInvert)) {
                    text += '\b' + gKeyNamer(e);
                    return true;
                }
            }
            return false;
        };
        if (styleMenu) find(styleTable);
        else if (!find(tables.main) && SettingsReadNumber(0, kSettingPreferences, kSettingShowFKeysInMenu, 0) != 0)
            find(tables.functionKeys);
    }
    sys::MenuHandle owner = menu;
    std::uint32_t item = static_cast<std::uint32_t>(entry - 1);
    std::uint32_t flags = sys::kMenuByPosition;
    if (entry >= 100) {
        int position = -1;
        sys::MenuHandle found = 0;
        if (!(menu && sys::FindMenuItem(menu, static_cast<std::uint32_t>(entry), 0, &found, &position)) &&
            !sys::FindMenuItem(GetMainMenuBar(), static_cast<std::uint32_t>(entry), 0, &found, &position))
            return;
        owner = found;
        item = static_cast<std::uint32_t>(position);
    }
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoText;
    info.text = text;
    sys::SetMenuItemInfo(owner, item, (flags & sys::kMenuByPosition) != 0, info);
}

// ---- The procedure -----------------------------------------------------------------------------

namespace {

// The palette of an open library (the window its slot names, or the window
// the library palette reports for it), or a window inside one.
bool IsLibraryPaletteWindow(sys::WindowHandle window) {
    const LibraryPaletteHooks& hooks = GetLibraryPaletteHooks();
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        sys::WindowHandle palette = 0;
        if (const PrintSlotRecord* record = GetPrintSlotRecord(slot); record && record->libraryWindow != 0)
            palette = record->libraryWindow;
        LibraryPaletteView view;
        if (!palette && hooks.palette && hooks.palette(slot, &view)) palette = view.window;
        if (palette != 0 && (palette == window || sys::IsChildWindow(palette, window))) return true;
    }
    return false;
}

}  // namespace

MenuFacts GatherMenuFacts() {
    MenuFacts f;
    // Libraries take document slots too; the clipboard document counts as one.
    std::int16_t documents = 0, libraries = 0;
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        if (!IsDocumentSlotInUse(slot)) continue;
        if (IsLibrarySlot(slot)) libraries++;
        else documents++;
    }
    f.documents = documents;
    f.libraries = libraries;
    f.books = CountOpenBooks();
    f.clipboardKind = GetClipboardKind();
    const sys::WindowHandle clipboard = GetClipboardWindow();
    f.clipboardWindowShown = clipboard != 0 && sys::IsWindowVisible(clipboard);
    // The palette that had the focus last, else the top document window.
    sys::WindowHandle front = 0;
    const sys::WindowHandle focused = FocusedPaletteWindow();
    sys::WindowHandle active = focused ? focused : sys::GetActiveWindow();
    // A click on a tool palette's caption or empty area makes it the active
    // window without giving it anything to edit: the document in front keeps
    // its menus. A library palette holds entries the Edit menu works on.
    if (!focused && active && IsFloatingPalette(active) && !IsLibraryPaletteWindow(active)) active = 0;
    if (active && IsFloatingPalette(active)) {
        front = active;
        f.activePalette = true;
    }
    const sys::WindowHandle client = GetMdiClientWindow();
    const sys::WindowHandle top =
        client ? static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiGetActive)) : 0;
    if (!front) front = top;
    f.frontWindow = front != 0;
    f.frontIsClipboard = front != 0 && front == clipboard;
    f.frontIsPalette = front != 0 && IsFloatingPalette(front);
    // A library palette in front: its selected entry or insertion mark.
    const LibrarySelection& selection = GetLibrarySelection();
    if (const LibraryWindowRecord* library = GetLibraryWindowRecord(selection.library);
        front != 0 && library && library->open && library->palette == front && selection.position != 0) {
        f.libraryEntrySelected = true;
        f.libraryEntryNegative = selection.position < 0;
    }
    f.maximisedChild = top != 0 && sys::IsWindowVisible(top) && sys::IsZoomed(top);
    if (const sys::MenuHandle bar = GetMainMenuBar())
        f.barOffset = sys::GetMenuItemCount(bar) > 0 && sys::GetSubMenu(bar, 0) != GetMenuSlot(kMenuSlotFile);
    if (f.documents > 1 && front && IsDocumentWindow(front)) {
        const std::uint16_t word = static_cast<std::uint16_t>(sys::GetWindowWordValue(front, 0));
        f.documentSlot = (word & kDocumentWindowWordBit) ? static_cast<std::int16_t>(word & 0xFF) : -1;
        if (f.documentSlot < 0) SetCurrentDocument(-1);
    } else {
        // No document window in front: the document stays current only for a
        // palette working on it, or behind another window of the client
        // (the clipboard document never).
        const bool forPalette = f.documents > 1 && f.frontIsPalette && f.activePalette;
        const bool behindChild = front != 0 && front == top && CurrentDocumentSlot != kClipboardDocumentSlot;
        // Without a menu bar the program's windows are not made (nothing can
        // stand in front): the document its caller made current stays so.
        if (GetMainMenuBar() != 0 && !forPalette && !behindChild) SetCurrentDocument(-1);
    }
    if (f.documentSlot >= 0) {
        SetCurrentDocument(f.documentSlot);
        f.page = GetCurrentPageIndex();
        f.lastPage = static_cast<std::int16_t>(GetViewLastPageNumber());
        f.autoSaved = HasAutoSaveFile(f.documentSlot);
    }
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        f.paletteFlags24 = prefs->flags24;
        f.paletteFlags30 = prefs->flags30;
        f.paletteFlags174 = prefs->flags174;
    }
    if (const std::uint8_t* language = GetLanguageCharacterRecord()) f.spellingEntries = language[12] != 0;
    f.languageModules = GetLanguageModuleCount() > 0;
    if (f.languageModules) f.languageMenuPosition = GetLanguageMenuPosition(GetInterfaceLanguage());
    return f;
}

void AdjustMenusWith(const MenuFacts& facts, std::int16_t redraw) {
    GraphicsPort* const savedPort = CurrentPort();
    if (OwnClipboardDataAbsent()) {
        // Another program took the clipboard: the program's own content is gone.
        DropStaleClipboardState();
    }
    if (redraw) gCaches.styleKind = kStyleMenuText;
    AdjustNewAndOpen(facts);
    EnableEntry(Slot(kMenuSlotFile), kCommandClose,
                (facts.documents > 1 && facts.documentSlot >= 0) || (facts.frontWindow && !facts.frontIsPalette));
    AdjustPaletteTexts(facts);
    const sys::MenuHandle view = Slot(kMenuSlotView);
    const bool document = facts.documentSlot >= 0 && CurrentDocument;
    if (document) {
        EnableMenuRange(view, 1, 6);
        EnableMenuRange(view, 8, 12);
    } else {
        DisableMenuRange(view, 1, 12);
    }
    if (facts.languageModules) {
        const sys::MenuHandle languages = Slot(kMenuSlotProgramLanguage);
        const int count = languages ? sys::GetMenuItemCount(languages) : 0;
        CheckMenuRadio(languages, 1, count, facts.languageMenuPosition);
    }
    std::uint32_t mask = 0;
    std::int16_t draw = redraw;
    if (!document) {
        mask = RulesWithoutDocument(facts);
        // The text Style menu goes back in the bar.
        if (gCaches.styleKind != kStyleMenuText) SwapStyleMenu(kStyleMenuText, facts, &draw);
    } else {
        mask = RulesWithDocument(facts, &draw);
    }
    if (IsCallbackSubscribed(kCallbackMenusAdjusted)) {
        MenusAdjustedRecord record{};
        record.redraw = static_cast<std::uint16_t>(draw);
        record.font = gCaches.font;
        record.mask = mask;
        DispatchModuleCallback(kTargetEveryone, kCallbackMenusAdjusted, &record);
        draw = static_cast<std::int16_t>(record.redraw);
        mask = record.mask;
    }
    QueueUpdateBroadcast(1);
    ApplyMask(mask, facts, draw);
    if (AsTextBox(CurrentItem) && !(gCaches.lastMask & kBarTextStyle)) {
        CheckEntry(Slot(kMenuSlotTypeStyle), 0, false);
        CheckEntry(Slot(kMenuSlotSize), 0, false);
        CheckEntry(Slot(kMenuSlotTextStyle), 307, false);
        ResetMenuCheckCaches();
    }
    AdjustOleMenuItems(GetFrameWindow(), GetMainMenuBar());
    SetCurrentPort(savedPort);
}

void RunMenuAdjustment(std::int16_t redraw) { AdjustMenusWith(GatherMenuFacts(), redraw); }

std::int16_t GetStyleMenuKind() { return gCaches.styleKind; }
std::uint32_t GetLastAppliedMenuMask() { return gCaches.lastMask; }
std::uint32_t GetMenuBarRedrawCount() { return gCaches.redraws; }

void ResetMenuCheckCaches() {
    gCaches.font = -1;
    gCaches.typeStyle = 0xFFFF;
    gCaches.size = 0x80000000u;
}

void ResetMenuAdjustment() { gCaches = Caches{}; }
