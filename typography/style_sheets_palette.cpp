#include "typography/style_sheets_palette.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/selection.h"
#include "platform/four_char_code.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_selection_display.h"
#include "typography/apply_style_sheet.h"
#include "typography/edit_char_style_dialog.h"
#include "typography/paragraph_dialog.h"
#include "typography/style_edit.h"
#include "typography/style_keys.h"
#include "typography/style_sheets_dialog.h"
#include "ui/owner_drawn_menus.h"
#include "typography/style_tables.h"
#include "ui/application_preferences.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

constexpr int kVirtualShift = 0x10, kVirtualControl = 0x11, kVirtualAlt = 0x12;
constexpr std::int32_t kParagraphList = 1, kCharacterList = 2, kDivider = 3, kContextMenu = 4;
constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kNoStyleText = 180;
constexpr std::int16_t kNoneText = 360;
constexpr std::int16_t kNewWord = 356, kEditWord = 357, kDuplicateWord = 358, kDeleteWord = 359;
constexpr std::int16_t kParagraphKindWord = 253, kCharacterKindWord = 254;
constexpr std::int16_t kDeleteQuestion = 66;
constexpr std::int16_t kDeleteAlert = 513;
constexpr std::int16_t kLeastRows = 3;
constexpr std::uint16_t kStyleChangeBroadcast = 2;
constexpr std::int16_t kNone = -2, kMixed = -99;
constexpr FourCharCode kLayoutType = MakeFourCharCode("CLOC");
constexpr std::uint16_t kShownFlag = 0x0001;  // of the application preferences' word at 174

struct PaletteState {
    Handle paraOrder = kNoHandle;
    Handle charOrder = kNoHandle;
    std::int32_t rowHeight = 1;
    std::int16_t currentPara = kNone, currentChar = kNone;
    std::int16_t plusPara = kNone, plusChar = kNone;
    std::int16_t shownDocument = kNone;
    std::int16_t appliedPara = kNone, appliedChar = kNone;
    std::int32_t contextRow = -1;
    bool enabled = false;
    bool contextIsParagraph = true;
    Handle layout = kNoHandle;
    std::int16_t laidOut = 0;
    bool filling = false;
    std::int32_t cachedStart[2] = {-1, -1}, cachedEnd[2] = {-1, -1};
    sys::WindowProcedure previous[2] = {nullptr, nullptr};
    sys::WindowHandle listWindow[2] = {0, 0};
    std::uint32_t windowId = 0;
    bool animating = false;  // the first list's colour-cycling timer runs
    bool selectionClicked = false;  // the click being handled changed a list's selection
    sys::WindowHandle window = 0;                  // the palette's own window
    sys::WindowProcedure previousWindow = nullptr;  // and its procedure before ours
    std::int32_t fixedHeight = 0;  // the palette's height less its lists' rows
    bool sizing = false;           // the palette sets its own size
};
PaletteState* gState = nullptr;
std::uint32_t gNameChecksum[2] = {0, 0};

std::int32_t Kind(bool isParagraph) { return isParagraph ? 0 : 1; }
std::int32_t ListOf(bool isParagraph) { return isParagraph ? kParagraphList : kCharacterList; }
std::int32_t RecordSize(bool isParagraph) { return isParagraph ? kParaStyleBytes : kCharStyleBytes; }

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}
Handle Table(bool isParagraph) {
    if (!HasDocument()) return kNoHandle;
    return isParagraph ? CurrentDocument->paragraphStyles : CurrentDocument->characterStyles;
}
Handle& Order(PaletteState& s, bool isParagraph) { return isParagraph ? s.paraOrder : s.charOrder; }
std::int32_t OrderCount(Handle order) { return GetHandleSize(order) > 0 ? GetHandleSize(order) / 2 : 0; }
std::uint16_t OrderAt(Handle order, std::int32_t i) { return DerefHandleAs<std::uint16_t>(order)[i]; }

const StyleSheetHeader* HeaderAt(bool isParagraph, std::int32_t position) {
    const Handle table = Table(isParagraph);
    const std::int32_t size = RecordSize(isParagraph);
    if (position < 0 || position >= GetHandleSize(table) / size) return nullptr;
    return reinterpret_cast<const StyleSheetHeader*>(DerefHandleAs<std::uint8_t>(table) + position * size);
}

// Row cells: the kind icon, the blank or plus sign, the name with the
// keyboard equivalent in palette form.
CellList RowCells(std::int16_t iconKind, bool plus, const char* name, const StyleSheetHeader* header) {
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != kFrameworkOk) return kNoHandle;
    const Handle icon = GetStyleIconImage(iconKind);
    if (icon == kNoHandle || AddIconHandleCell(cells, kPositionLast, 0, icon, 13, 16) != kFrameworkOk)
        AddSpaceCell(cells, kPositionLast, 0, 13, 16);
    const Handle mark = GetStyleIconImage(plus ? kIconLocal : kIconBlank);
    if (mark == kNoHandle || AddIconHandleCell(cells, kPositionLast, 0, mark, 6, 16) != kFrameworkOk)
        AddSpaceCell(cells, kPositionLast, 0, 6, 16);
    AddTextCell(cells, kPositionLast, 0, 0, 0, name);
    if (header && !(header->keyModifiers & kKeyNoEquivalent)) {
        CellList key = kNoHandle;
        if (BuildKeyName(header->keyCode, header->keyModifiers, true, &key) & 1) {
            AddSpaceCell(cells, kPositionLast, 0, 6, 1);
            std::int32_t count = 0;
            GetCellCount(key, &count);
            for (std::int32_t i = 0; i < count; i++) {
                char piece[64] = {};
                GetTextCell(key, i, sizeof piece, nullptr, piece);
                AddTextCell(cells, kPositionLast, 0, 0, 0, piece);
            }
        }
        DisposeCellList(key);
    }
    return cells;
}

std::string RowName(bool isParagraph, std::int32_t row) {
    if (!gState) return "";
    const Handle order = Order(*gState, isParagraph);
    if (row == 0) return GetIndexedString(kTexts, kNoStyleText);
    if (row < 0 || row >= OrderCount(order)) return GetIndexedString(kTexts, kNoneText);
    const StyleSheetHeader* h = HeaderAt(isParagraph, OrderAt(order, row));
    return h ? std::string(h->name, strnlen(h->name, kStyleNameBytes - 1)) : std::string();
}

void SetRow(bool isParagraph, std::int32_t row, std::int16_t iconKind, bool plus) {
    const Handle order = Order(*gState, isParagraph);
    const StyleSheetHeader* header = row > 0 && row < OrderCount(order) ? HeaderAt(isParagraph, OrderAt(order, row)) : nullptr;
    const std::string name = RowName(isParagraph, row);
    CellList cells = RowCells(iconKind, plus && row > 0, name.c_str(), row > 0 ? header : nullptr);
    if (cells != kNoHandle) SetListRowCellList(ListOf(isParagraph), row, cells);
}

void RefillStyleList(bool isParagraph) {
    const std::int32_t list = ListOf(isParagraph);
    gState->filling = true;
    SetListRedraw(list, false);
    DeleteAllListRows(list);
    const std::int16_t solid = isParagraph ? kIconParagraph : kIconCharacter;
    for (std::int32_t row = 0; row < std::max<std::int32_t>(1, OrderCount(Order(*gState, isParagraph))); row++) {
        std::int32_t made = 0;
        InsertListRow(list, kPositionLast, &made);
        SetListRowText(list, made, -1, RowName(isParagraph, row).c_str());
        SetRow(isParagraph, made, solid, false);
    }
    SetListRedraw(list, true);
    gState->filling = false;
}

bool StyleNamesChanged(bool isParagraph) {
    const std::uint32_t sum = StyleNameChecksum(Table(isParagraph));
    std::uint32_t& cached = gNameChecksum[Kind(isParagraph)];
    if (cached == 0) {
        cached = sum;
        return false;
    }
    if (cached == sum) return false;
    RefillStyleList(isParagraph);
    cached = sum;
    return true;
}

std::int32_t RowOfStyle(std::int16_t number, Handle order) {
    if (number == kNone) return -2;
    if (number < 0) return -1;
    for (std::int32_t row = OrderCount(order) - 1; row >= 1; row--)
        if (OrderAt(order, row) == number - 1) return row;
    return number == 0 ? 0 : -2;
}

void SetKindIcons(bool isParagraph, std::int16_t iconKind, std::int32_t firstRow, std::int32_t lastRow) {
    std::int32_t count = 0;
    GetListRowCount(ListOf(isParagraph), &count);
    if (firstRow < 0) {
        firstRow = 0;
        lastRow = count - 1;
    }
    const std::int16_t plus = isParagraph ? gState->plusPara : gState->plusChar;
    const std::int32_t plusRow = RowOfStyle(plus, Order(*gState, isParagraph));
    for (std::int32_t row = firstRow; row <= lastRow && row < count; row++) SetRow(isParagraph, row, iconKind, row == plusRow);
}

bool TextSelectionShown() {
    return HasDocument() && CurrentTextBox && CurrentItem == CurrentTextBox && CurrentTool == kToolContent &&
           CurrentTextBox->content != kNoHandle && DerefStory(CurrentTextBox->content) &&
           DerefStory(CurrentTextBox->content)->selectionDisplayCount != 0;
}

void SelectRow(bool isParagraph, std::int32_t row) {
    gState->filling = true;
    SelectListRow(ListOf(isParagraph), -1);
    if (row >= 0) SelectListRow(ListOf(isParagraph), row);
    gState->filling = false;
}

}  // namespace

std::vector<std::uint16_t> StyleSheetsInSelection(Handle story, bool isParagraph) {
    std::vector<std::uint16_t> used;
    const StoryRecord* s = DerefStory(story);
    if (!s) return used;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const std::int32_t last = std::max(start, end - 1);
    if (isParagraph) {
        for (std::int32_t at = start; at <= last;) {
            SetStorySelection(story, at, at + 1);
            used.push_back(static_cast<std::uint16_t>(GetParaAttribute(story, 55, nullptr) & 0xFFFF));
            std::int32_t runIndex = 0, runStart = 0;
            FindParaRunAt(story, at, &runIndex, &runStart);
            const TextRunEntry* runs = GetParaRuns(story);
            at = runs ? runStart + std::max<std::int32_t>(1, runs[runIndex].length) : last + 1;
        }
        SetStorySelection(story, start, end);
        return used;
    }
    // Each character run's own format, those of modules' special
    // characters (kind 32 or more) left out.
    const std::int16_t slot = GetStoryDocument(story);
    for (std::int32_t at = start; at <= last;) {
        std::int32_t runIndex = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(story, at, &runIndex, &runStart, true);
        const TextRunEntry* runs = GetCharRuns(story);
        if (format < 0 || !runs) break;
        CharFormatRecord record{};
        if (GetCharFormatRecord(slot, format, &record) && record.attributes.specialKind < 32)
            used.push_back(record.styleSheet);
        at = runStart + std::max<std::int32_t>(1, runs[runIndex].length);
    }
    return used;
}

namespace {

std::int16_t UpdateCurrentStyle(std::int16_t current, bool isParagraph) {
    if (!TextSelectionShown()) return -1;
    const Handle story = CurrentTextBox->content;
    StoryRecord* s = DerefStory(story);
    std::int32_t value = 0;
    if (isParagraph) value = GetParaAttribute(story, 55, nullptr) & 0xFFFF;
    else value = s->selectionStart != s->selectionEnd ? GetCharAttribute(story, 20, nullptr, false) & 0xFFFF
                                                      : s->insertionCharStyle;
    const std::int32_t k = Kind(isParagraph);
    const std::int16_t solid = isParagraph ? kIconParagraph : kIconCharacter;
    const std::int16_t dotted = isParagraph ? kIconParagraphMixed : kIconCharacterMixed;
    if (value == 0xFFFF) {
        s = DerefStory(story);
        if (s->selectionStart == gState->cachedStart[k] && s->selectionEnd == gState->cachedEnd[k]) return -1;
        SetListRedraw(ListOf(isParagraph), false);
        if (current == kMixed) SetKindIcons(isParagraph, solid, -1, -1);
        // The style sheets used in the selection get the dotted icon.
        for (std::uint16_t number : StyleSheetsInSelection(story, isParagraph)) {
            const std::int32_t row = RowOfStyle(static_cast<std::int16_t>(number == kNoStyleSheet ? 0 : number),
                                                Order(*gState, isParagraph));
            if (row >= 0) SetKindIcons(isParagraph, dotted, row, row);
        }
        gState->cachedStart[k] = DerefStory(story)->selectionStart;
        gState->cachedEnd[k] = DerefStory(story)->selectionEnd;
        SelectRow(isParagraph, -1);
        SetListRedraw(ListOf(isParagraph), true);
        return kMixed;
    }
    if (value == kNoStyleSheet) SelectRow(isParagraph, -1);
    else gState->cachedStart[k] = gState->cachedEnd[k] = -1;
    // No style sheet is -2 (none): a later caret in a style sheet's text
    // differs from it and selects that row again.
    const auto number = static_cast<std::int16_t>(value);
    if (number != current) {
        SetListRedraw(ListOf(isParagraph), false);
        SetKindIcons(isParagraph, solid, -1, -1);
        SelectRow(isParagraph, RowOfStyle(number, Order(*gState, isParagraph)));
        SetListRedraw(ListOf(isParagraph), true);
    }
    return number;
}

void SetStylePlus(std::int16_t number, bool show, bool isParagraph) {
    const std::int32_t row = RowOfStyle(number, Order(*gState, isParagraph));
    if (row < 1) return;
    std::int16_t& current = isParagraph ? gState->currentPara : gState->currentChar;
    const std::int16_t iconKind = current == kMixed ? (isParagraph ? kIconParagraphMixed : kIconCharacterMixed)
                                                    : (isParagraph ? kIconParagraph : kIconCharacter);
    SetRow(isParagraph, row, iconKind, show);
}

void UpdatePlusSigns() {
    const bool shown = gState->enabled && TextSelectionShown();
    const StoryRecord* s = shown ? DerefStory(CurrentTextBox->content) : nullptr;
    std::int16_t newPlus = kNone;
    if (s) {
        gState->appliedPara = static_cast<std::int16_t>(s->insertionParaStyle);
        const StyleSheetHeader* h = gState->appliedPara >= 1 ? HeaderAt(true, gState->appliedPara - 1) : nullptr;
        if (h) {
            const auto* style = reinterpret_cast<const ParaStyleRecord*>(h);
            CharAttributeSet chars = style->ownChars;
            if (style->charStyle > 0) {
                if (const StyleSheetHeader* c = HeaderAt(false, style->charStyle - 1))
                    chars = reinterpret_cast<const CharStyleRecord*>(c)->attributes;
            }
            ParaAttributeSet paragraph = style->paragraph;
            paragraph.tabList = s->insertionPara.tabList;
            const std::uint16_t wantedChar = style->charStyle == kOwnCharStyle ? 0 : static_cast<std::uint16_t>(style->charStyle);
            bool differs = !SelectionMatchesCharAttributes(chars) ||
                           (s->insertionCharStyle != wantedChar && !(wantedChar == 0 && s->insertionCharStyle == kNoStyleSheet)) ||
                           std::memcmp(&paragraph, &s->insertionPara, sizeof paragraph) != 0;
            if (!differs) {
                const TabListEntry* tabs = GetTabListEntry(CurrentDocumentSlot, s->insertionPara.tabList);
                const std::int32_t mine = style->tabs != kNoHandle ? GetHandleSize(style->tabs) : 0;
                const std::int32_t theirs = tabs && tabs->stops != kNoHandle ? GetHandleSize(tabs->stops) : 0;
                differs = mine != theirs ||
                          (mine > 0 && std::memcmp(DerefHandle(style->tabs), DerefHandle(tabs->stops), static_cast<std::size_t>(mine)) != 0);
            }
            if (differs) newPlus = gState->appliedPara;
        }
    }
    if (newPlus != gState->plusPara) {
        if (gState->plusPara >= 1) SetStylePlus(gState->plusPara, false, true);
        if (newPlus >= 1) SetStylePlus(newPlus, true, true);
        gState->plusPara = newPlus;
    }
    newPlus = kNone;
    if (s) {
        gState->appliedChar = static_cast<std::int16_t>(s->insertionCharStyle);
        const StyleSheetHeader* h = gState->appliedChar >= 1 && gState->appliedChar != static_cast<std::int16_t>(kNoStyleSheet)
                                        ? HeaderAt(false, gState->appliedChar - 1)
                                        : nullptr;
        if (h && !SelectionMatchesCharAttributes(reinterpret_cast<const CharStyleRecord*>(h)->attributes))
            newPlus = gState->appliedChar;
    }
    if (newPlus != gState->plusChar) {
        if (gState->plusChar >= 1) SetStylePlus(gState->plusChar, false, false);
        if (newPlus >= 1) SetStylePlus(newPlus, true, false);
        gState->plusChar = newPlus;
    }
}

void Update(std::uint16_t flags) {
    if (!(flags & kStyleChangeBroadcast) && CurrentDocumentSlot == gState->shownDocument) {
        for (bool isParagraph : {true, false}) {
            std::int16_t& current = isParagraph ? gState->currentPara : gState->currentChar;
            const std::int16_t result = UpdateCurrentStyle(current, isParagraph);
            if (result != -1) current = result;
            if (result == kMixed) {
                std::int16_t& plus = isParagraph ? gState->plusPara : gState->plusChar;
                if (plus >= 1) SetStylePlus(plus, false, isParagraph);
                plus = kMixed;
            }
        }
    } else {
        if (CurrentDocumentSlot != gState->shownDocument) gNameChecksum[0] = gNameChecksum[1] = 1;
        if (HasDocument()) {
            for (bool isParagraph : {true, false}) {
                Handle& order = Order(*gState, isParagraph);
                DisposeHandleAndClear(&order);
                order = BuildStyleOrderOf(Table(isParagraph));
                if (StyleNamesChanged(isParagraph)) {
                    (isParagraph ? gState->currentPara : gState->currentChar) = kNone;
                    (isParagraph ? gState->plusPara : gState->plusChar) = kNone;
                }
                std::int16_t& current = isParagraph ? gState->currentPara : gState->currentChar;
                const std::int16_t result = UpdateCurrentStyle(current, isParagraph);
                if (result != -1) current = result;
            }
        } else if (gState->shownDocument != kNone) {
            DeleteAllListRows(kParagraphList);
            DeleteAllListRows(kCharacterList);
        }
    }
    const bool enabled = TextSelectionShown();
    for (std::int32_t list : {kParagraphList, kCharacterList}) SetControlState(list, enabled ? kControlEnabled : kControlDimmed);
    gState->enabled = enabled;
    gState->shownDocument = HasDocument() ? CurrentDocumentSlot : kNone;
    UpdatePlusSigns();
}

void ApplyStyleFromPalette(std::uint16_t number, bool withoutLocal, bool isParagraph) {
    if (withoutLocal && number != 0) ApplyParaStyleSheet(0, true, isParagraph);
    ApplyParaStyleSheet(number, !withoutLocal, isParagraph);
    ReflowChangedText(0);
    if (CurrentTextBox) ShowTextSelection(CurrentTextBox);
    MarkDocumentModified();
}

std::uint16_t ModifierKeys() {
    ReadModifierKeys();
    std::uint16_t keys = 0;
    GetModifierKeys(&keys);
    return keys & (kModifierShift | kModifierControl | kModifierAlt);
}

void ListClicked(bool isParagraph) {
    if (gState->filling || !gState->enabled) return;
    gState->selectionClicked = true;
    const std::int32_t list = ListOf(isParagraph);
    std::int32_t row = -1;
    GetListSelection(list, &row);
    std::int16_t& current = isParagraph ? gState->currentPara : gState->currentChar;
    const std::int32_t currentRow = RowOfStyle(current, Order(*gState, isParagraph));
    const std::uint16_t keys = ModifierKeys();
    if (row < 0) {
        SelectRow(isParagraph, currentRow);
        return;
    }
    if (keys == kModifierControl) {
        if (row > 0) RunStyleSheetsDialog(isParagraph, RowName(isParagraph, row).c_str());
        return;
    }
    if (row == currentRow && keys != kModifierAlt) return;
    const std::uint16_t number = row == 0 ? 0 : static_cast<std::uint16_t>(OrderAt(Order(*gState, isParagraph), row) + 1);
    SetListRedraw(list, false);
    SetKindIcons(isParagraph, isParagraph ? kIconParagraph : kIconCharacter, -1, -1);
    ApplyStyleFromPalette(number, keys == kModifierAlt, isParagraph);
    SelectRow(isParagraph, row);
    current = static_cast<std::int16_t>(number);
    SetListRedraw(list, true);
}

// ---- The context menu --------------------------------------------------------------

void BuildStyleContextMenu(std::int32_t row, bool isParagraph) {
    DeleteAllListRows(kContextMenu);
    const std::string name = RowName(isParagraph, row);
    const bool isStyle = row > 0 && row < OrderCount(Order(*gState, isParagraph));
    const bool isFirst = isStyle && OrderAt(Order(*gState, isParagraph), row) == 0;
    // Each entry is two text cells, the word with a space after it and the
    // name; the name is greyed when the row is no style sheet.
    const bool greyName = row <= 0;
    auto entry = [&](std::int16_t word, const std::string& text, bool enabled) {
        std::int32_t made = 0;
        InsertListRow(kContextMenu, kPositionLast, &made);
        CellList cells = kNoHandle;
        if (NewControlList(&cells) == kFrameworkOk) {
            AddTextCell(cells, kPositionLast, 0, 0, 0, (GetIndexedString(kTexts, word) + " ").c_str());
            AddTextCell(cells, kPositionLast, greyName ? kCellGreyed : 0, 0, 0, text.c_str());
            if (SetListRowCellList(kContextMenu, made, cells) != kFrameworkOk) DisposeCellList(cells);
        }
        EnableListRow(kContextMenu, made, enabled);
    };
    entry(kEditWord, name + "...", isStyle);
    entry(kDuplicateWord, name + "...", isStyle);
    entry(kDeleteWord, name, isStyle && !isFirst);
    std::int32_t separator = 0;
    InsertListRow(kContextMenu, kPositionLast, &separator);
    SetListRowText(kContextMenu, separator, -1, "-");
    EnableListRow(kContextMenu, separator, false);
    std::int32_t made = 0;
    InsertListRow(kContextMenu, kPositionLast, &made);
    SetListRowText(kContextMenu, made, -1, (GetIndexedString(kTexts, kNewWord) + "...").c_str());
}

bool EditInTransaction(std::int16_t mode, const std::string& name, bool isParagraph, bool locked) {
    BeginStyleEdit();
    SetStyleNameLocked(locked);
    PrepareStyleWorkRecord(mode, name.c_str(), !isParagraph);
    if (isParagraph) RunEditParagraphStyleDialog();
    else RunEditCharStyleDialog();
    CommitStyleEdit();
    EndStyleEdit();
    return true;
}

std::string DeleteQuestionText(const std::string& kind, const std::string& name) {
    std::string text = GetIndexedString(kAlertTextList, kDeleteQuestion);
    for (const std::string* part : {&kind, &name}) {
        const std::size_t at = text.find('^');
        if (at != std::string::npos) text.replace(at, 1, *part);
    }
    return text;
}


void DeleteFromPalette(std::int32_t row, bool isParagraph) {
    const std::uint16_t position = OrderAt(Order(*gState, isParagraph), row);
    const StyleSheetHeader* h = HeaderAt(isParagraph, position);
    if (!h) return;
    const std::string name(h->name, strnlen(h->name, kStyleNameBytes - 1));
    if (!IsStyleSheetUsed(static_cast<std::int16_t>(position + 1), !isParagraph)) {
        const std::string question =
            DeleteQuestionText(GetIndexedString(kTexts, isParagraph ? kParagraphKindWord : kCharacterKindWord), name);
        SetMessageParameters(question.c_str(), question.c_str(), nullptr, nullptr);
        const std::int16_t answer = AlertWithWarningIcon(kDeleteAlert, nullptr);
        SetMessageParameters(nullptr, nullptr, nullptr, nullptr);
        if (answer != kAlertButtonOk) return;
    }
    BeginStyleEdit();
    if (DeleteStyleSheetAt(static_cast<std::int16_t>(position), isParagraph)) {
        CommitStyleEdit();
        gNameChecksum[Kind(isParagraph)] = 1;
    }
    EndStyleEdit();
}

void ContextChosen(std::int32_t entry) {
    const bool isParagraph = gState->contextIsParagraph;
    const std::int32_t row = gState->contextRow;
    const bool isStyle = row > 0 && row < OrderCount(Order(*gState, isParagraph));
    const std::string name = RowName(isParagraph, row);
    const bool isFirst = isStyle && OrderAt(Order(*gState, isParagraph), row) == 0;
    switch (entry) {
        case 0:
            if (isStyle) EditInTransaction(kPrepareEdit, name, isParagraph, isFirst);
            break;
        case 1:
            if (isStyle) EditInTransaction(kPrepareDuplicate, name, isParagraph, false);
            break;
        case 2:
            if (isStyle && !isFirst) DeleteFromPalette(row, isParagraph);
            break;
        case 4: EditInTransaction(kPrepareNew, "", isParagraph, false); break;
        default: break;
    }
}

sys::LResult ListWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    PaletteState* s = gState;
    const int k = s && window == s->listWindow[0] ? 0 : 1;
    const sys::WindowProcedure previous = s ? s->previous[k] : nullptr;
    // With the entries' colours cycling, a context click with Shift,
    // Control and Alt held in the first list starts their animation, and
    // stops it the next time; a tick with the mode off stops it too.
    constexpr std::uint64_t kCyclingTimer = 0x5C;
    constexpr std::uint32_t kCyclingPeriod = 100;  // ms
    const auto held = [](int key) { return (sys::GetKeyState(key) & 0x8000) != 0; };
    if (s && k == 0 && message == sys::kMessageRightButtonDown && held(kVirtualShift) && held(kVirtualControl) &&
        held(kVirtualAlt) && GetEntryColourAdvance()) {
        s->animating = !s->animating;
        if (s->animating) sys::SetWindowTimer(window, kCyclingTimer, kCyclingPeriod);
        else sys::KillWindowTimer(window, kCyclingTimer);
        return 0;
    }
    if (s && k == 0 && message == sys::kMessageTimer && wParam == kCyclingTimer) {
        if (const EntryColourAdvance advance = GetEntryColourAdvance()) {
            advance();
        } else {
            s->animating = false;
            sys::KillWindowTimer(window, kCyclingTimer);
        }
        return 0;
    }
    if (s && (message == sys::kMessageLeftButtonDown || message == sys::kMessageLeftButtonDoubleClick)) {
        // The list takes the click (a changed selection applies its row);
        // a click on the row already selected applies it again only with
        // Alt alone. Every click ends with the palette's command 1, which
        // gives the focus back to the document.
        s->selectionClicked = false;
        const sys::LResult result = previous ? sys::CallWindowProcedure(previous, window, message, wParam, lParam)
                                             : sys::DefaultWindowProcedure(window, message, wParam, lParam);
        if (gState != s || !s->enabled) return result;
        const bool isParagraph = k == 0;
        if (!s->selectionClicked && PushCurrentWindow(s->windowId) == kFrameworkOk) {
            std::int32_t selected = -1;
            GetListSelection(ListOf(isParagraph), &selected);
            sys::Rect r{};
            const auto y = static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lParam)));
            if (selected >= 0 && GetListRowRect(ListOf(isParagraph), selected, &r) == kFrameworkOk && y >= r.top &&
                y < r.bottom && ModifierKeys() == kModifierAlt) {
                const std::int32_t list = ListOf(isParagraph);
                const std::uint16_t number =
                    selected == 0 ? 0 : static_cast<std::uint16_t>(OrderAt(Order(*s, isParagraph), selected) + 1);
                SetListRedraw(list, false);
                SetKindIcons(isParagraph, isParagraph ? kIconParagraph : kIconCharacter, -1, -1);
                ApplyStyleFromPalette(number, true, isParagraph);
                (isParagraph ? s->currentPara : s->currentChar) = static_cast<std::int16_t>(number);
                SetListRedraw(list, true);
            }
            PopCurrentWindow();
        }
        if (s->window) sys::PostWindowMessage(s->window, sys::kMessageCommand, 1, 0);
        return result;
    }
    if (s && message == sys::kMessageRightButtonDown) {
        const bool isParagraph = k == 0;
        const sys::Point screen = sys::GetCursorPosition();
        PushCurrentWindow(s->windowId);
        std::int32_t count = 0, hit = -1;
        GetListRowCount(ListOf(isParagraph), &count);
        const sys::Point local = sys::ScreenToClient(window, screen);
        for (std::int32_t row = 0; row < count; row++) {
            sys::Rect r{};
            GetListRowRect(ListOf(isParagraph), row, &r);
            if (local.y >= r.top && local.y < r.bottom) hit = row;
        }
        s->contextRow = hit;
        s->contextIsParagraph = isParagraph;
        BuildStyleContextMenu(hit, isParagraph);
        std::int32_t chosen = -1;
        ShowPopupMenuControl(kContextMenu, screen, &chosen);
        if (chosen >= 0) ContextChosen(chosen);
        PopCurrentWindow();
        return 0;
    }
    return previous ? sys::CallWindowProcedure(previous, window, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

constexpr std::int32_t kLeastWidth = 160;

// The height a list's frame adds to its client area (both lists have the same).
std::int32_t ListFrameHeight() {
    sys::WindowHandle list = 0;
    if (GetControlWindow(kParagraphList, &list) != kFrameworkOk || !list) return 0;
    return std::max(0, sys::GetWindowRect(list).Height() - sys::GetClientRect(list).Height());
}

void LayOut(bool snapToRows = false) {
    std::int16_t rows[2] = {kLeastRows, kLeastRows};
    if (GetHandleSize(gState->layout) >= 4) std::memcpy(rows, DerefHandle(gState->layout), 4);
    // The row height is measured while the lists hold a row; later layouts
    // (the divider, a resize) keep it, whether or not a row is there.
    std::int32_t rowHeight = 0;
    if (GetListRowHeight(kParagraphList, 0, &rowHeight) == kFrameworkOk && rowHeight > 0) gState->rowHeight = rowHeight;
    gState->rowHeight = std::max<std::int32_t>(1, gState->rowHeight);
    const std::int32_t fitting = sys::GetSystemMetric(sys::kMetricScreenHeight) / gState->rowHeight;
    LimitPaletteRows(&rows[0], &rows[1], fitting);
    sys::Rect first{}, second{};
    GetControlBounds(kParagraphList, &first);
    GetControlBounds(kCharacterList, &second);
    const std::int32_t oldHeight = second.bottom - first.top;
    // Each list's client area holds its rows; the frame around it, if any, comes on top.
    const std::int32_t frame = ListFrameHeight();
    const std::int32_t firstHeight = rows[0] * gState->rowHeight + frame,
                       secondHeight = rows[1] * gState->rowHeight + frame;
    SetControlBounds(kParagraphList, {first.left, first.top, first.right, first.top + firstHeight}, true);
    SetControlBounds(kCharacterList,
                     {second.left, first.top + firstHeight + 1, second.right, first.top + firstHeight + 1 + secondHeight}, true);
    SetControlBounds(kDivider, {first.left, first.top + firstHeight - 2, first.right, first.top + firstHeight + 3}, true);
    // The divider moves a row at a time and leaves each list its least rows.
    const std::int32_t dividerTop = first.top + frame - 2;
    CreateSplitterBar(kDivider, dividerTop + kLeastRows * gState->rowHeight,
                      dividerTop + (rows[0] + rows[1] - kLeastRows) * gState->rowHeight, gState->rowHeight);
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    const sys::Rect outer = sys::GetWindowRect(window);
    const std::int32_t listRows = (rows[0] + rows[1]) * gState->rowHeight;
    // Resized by the user, the palette takes the height of its whole rows.
    const std::int32_t height = snapToRows && gState->fixedHeight > 0
                                    ? gState->fixedHeight + listRows + 1
                                    : outer.bottom - outer.top + firstHeight + 1 + secondHeight - oldHeight;
    gState->sizing = true;
    sys::SetWindowPosition(window, 0, 0, 0, outer.right - outer.left, height,
                           sys::kPosNoMove | sys::kPosNoZOrder | sys::kPosNoActivate);
    gState->sizing = false;
    gState->fixedHeight = height - listRows - 1;
    if (GetHandleSize(gState->layout) >= 4) std::memcpy(DerefHandle(gState->layout), rows, 4);
}

void StoreRows(std::int16_t paragraph, std::int16_t character) {
    if (GetHandleSize(gState->layout) < 4) return;
    const std::int16_t rows[2] = {paragraph, character};
    std::memcpy(DerefHandle(gState->layout), rows, 4);
}

std::int16_t StoredRows(int which) {
    std::int16_t rows[2] = {kLeastRows, kLeastRows};
    if (GetHandleSize(gState->layout) >= 4) std::memcpy(rows, DerefHandle(gState->layout), 4);
    return rows[which];
}

// The divider let go: its move, in whole rows, goes to the first list and
// comes from the second.
void DividerReleased() {
    sys::Rect first{}, bar{};
    GetControlBounds(kParagraphList, &first);
    GetControlBounds(kDivider, &bar);
    const std::int32_t frame = ListFrameHeight();
    const std::int32_t wanted = (bar.top + 2 - frame - first.top) / gState->rowHeight;
    std::int16_t paragraph = StoredRows(0), character = StoredRows(1);
    DividePaletteRows(&paragraph, &character, wanted);
    StoreRows(paragraph, character);
    LayOut();
}

// The palette's own window: its least size, and the lists following a size
// the user gave it.
sys::LResult PaletteWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    PaletteState* s = gState;
    const sys::WindowProcedure previous = s ? s->previousWindow : nullptr;
    const auto pass = [&] {
        return previous ? sys::CallWindowProcedure(previous, window, message, wParam, lParam)
                        : sys::DefaultWindowProcedure(window, message, wParam, lParam);
    };
    if (!s || window != s->window) return pass();
    if (message == sys::kMessageGetMinMaxInfo && lParam != 0) {
        const sys::LResult result = pass();
        auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
        info->minTrackSize = {kLeastWidth, s->fixedHeight + 2 * kLeastRows * s->rowHeight + 1};
        return result;
    }
    if (message != sys::kMessageSize) return pass();
    // The first size (the palette's own first layout) only says that the
    // palette has been laid out.
    if (!s->laidOut) {
        s->laidOut = 1;
        return pass();
    }
    if (s->sizing) return pass();
    const sys::LResult result = pass();
    if (PushCurrentWindow(s->windowId) != kFrameworkOk) return result;
    const sys::Rect outer = sys::GetWindowRect(window);
    const std::int32_t rowsNow = (outer.bottom - outer.top - s->fixedHeight - 1) / s->rowHeight;
    std::int16_t paragraph = StoredRows(0), character = StoredRows(1);
    ResizePaletteRows(&paragraph, &character, rowsNow);
    StoreRows(paragraph, character);
    // The lists take the palette's width.
    const sys::Rect client = sys::GetClientRect(window);
    for (std::int32_t list : {kParagraphList, kCharacterList, kDivider}) {
        sys::Rect r{};
        GetControlBounds(list, &r);
        SetControlBounds(list, {r.left, r.top, std::max(r.left + 1, client.right - r.left), r.bottom}, true);
    }
    LayOut(true);
    PopCurrentWindow();
    return result;
}

}  // namespace

bool SelectionMatchesCharAttributes(CharAttributeSet attributes) {
    if (!CurrentTextBox) return false;
    const Handle story = CurrentTextBox->content;
    const StoryRecord* s = DerefStory(story);
    if (!s) return false;
    attributes.specialKind = s->insertionChar.specialKind;
    if (s->insertionChar.style & kStyleInternal) attributes.style |= kStyleInternal;
    // The insertion format is the selection's start: a range whose runs
    // differ in their type styles matches no style sheet that has some.
    const auto styles = static_cast<std::uint16_t>(attributes.style & ~kStyleInternal);
    if (styles != 0 && s->insertionChar.style != 0xFFFF && s->selectionStart != s->selectionEnd) {
        const TextRunEntry* runs = GetCharRuns(story);
        std::int32_t at = 0;
        for (std::int32_t i = 0; runs && i < s->charRunCount && at < s->selectionEnd; i++) {
            const std::int32_t end = at + runs[i].length;
            CharFormatRecord record{};
            if (end > s->selectionStart && GetCharFormatRecord(GetStoryDocument(story), runs[i].format, &record) &&
                record.attributes.specialKind <= 31 &&
                static_cast<std::uint16_t>(record.attributes.style & ~kStyleInternal) != styles)
                return false;
            at = end;
            runs = GetCharRuns(story);
            s = DerefStory(story);
        }
    }
    return std::memcmp(&attributes, &s->insertionChar, sizeof attributes) == 0;
}

std::uint32_t StyleNameChecksum(Handle table) {
    if (GetHandleSize(table) <= 0) return 0;
    const std::int32_t size = IsCharStyleTable(table) ? kCharStyleBytes : kParaStyleBytes;
    const std::int32_t count = GetHandleSize(table) / size;
    std::uint32_t sum = 0;
    for (std::int32_t i = count - 1; i >= 0; i--) {
        const auto* bytes = DerefHandleAs<std::uint8_t>(table) + i * size;
        for (std::int32_t w = 0; w < 34; w++) {
            std::uint16_t word = 0;
            std::memcpy(&word, bytes + w * 2, 2);
            const bool negative = static_cast<std::int32_t>(sum) < 0;
            sum = 2 * (sum + word) + (negative ? 1 : 0);
        }
    }
    return sum;
}

Handle BuildStyleOrderOf(Handle table) {
    const std::int32_t size = IsCharStyleTable(table) ? kCharStyleBytes : kParaStyleBytes;
    const std::int32_t count = GetHandleSize(table) > 0 ? GetHandleSize(table) / size : 0;
    std::vector<std::int16_t> order;
    auto name = [&](std::int32_t i) {
        const char* n = DerefHandleAs<char>(table) + i * size;
        return std::string(n, strnlen(n, kStyleNameBytes - 1));
    };
    for (std::int32_t i = 0; i < count; i++) {
        std::size_t at = 0;
        const std::string mine = name(i);
        while (at < order.size() && CompareSystemText(name(order[at]).c_str(), mine.c_str()) <= 0) at++;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::int16_t>(i));
    }
    order.insert(order.begin(), static_cast<std::int16_t>(-1));
    Handle result = kNoHandle;
    CopyBytesToNewHandle(order.data(), &result, static_cast<std::int32_t>(order.size() * 2));
    return result;
}

void DividePaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t wantedParagraphRows) {
    const std::int32_t total = *paragraphRows + *characterRows;
    if (total < 2 * kLeastRows) return;
    const std::int32_t p = std::clamp<std::int32_t>(wantedParagraphRows, kLeastRows, total - kLeastRows);
    *paragraphRows = static_cast<std::int16_t>(p);
    *characterRows = static_cast<std::int16_t>(total - p);
}

void ResizePaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t totalRows) {
    const std::int32_t total = std::max<std::int32_t>(2 * kLeastRows, totalRows);
    // The change goes to the character list while it keeps its least rows.
    std::int32_t c = total - *paragraphRows;
    std::int32_t p = *paragraphRows;
    if (c < kLeastRows) {
        c = kLeastRows;
        p = total - kLeastRows;
    }
    *paragraphRows = static_cast<std::int16_t>(p);
    *characterRows = static_cast<std::int16_t>(c);
}

void LimitPaletteRows(std::int16_t* paragraphRows, std::int16_t* characterRows, std::int32_t fittingRows) {
    // Numbers from the preferences file are taken only within these bounds.
    const std::int32_t most = std::max<std::int32_t>(2 * kLeastRows, fittingRows);
    std::int32_t p = std::max<std::int32_t>(kLeastRows, *paragraphRows);
    std::int32_t c = std::max<std::int32_t>(kLeastRows, *characterRows);
    if (p + c > most) {
        c = std::max<std::int32_t>(kLeastRows, most - p);
        p = std::max<std::int32_t>(kLeastRows, most - c);
    }
    *paragraphRows = static_cast<std::int16_t>(p);
    *characterRows = static_cast<std::int16_t>(c);
}

void StyleSheetsPaletteCallback(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kStyleSheetsPaletteTemplate;
            answer->kind = kWindowPalette;
            return;
        }
        case kEventAfterCreation: {
            // Without memory for its state the palette says so and stays empty.
            gState = new (std::nothrow) PaletteState;
            if (!gState) {
                AlertErrorCode(-108);
                return;
            }
            gState->paraOrder = AllocateEmptyHandle();
            gState->charOrder = AllocateEmptyHandle();
            gState->layout = LoadResourceByType(kLayoutType, kStyleSheetsPaletteTemplate);
            GetCurrentWindowId(&gState->windowId);
            if (ApplicationPreferences* preferences = GetApplicationPreferences()) preferences->flags174 |= kShownFlag;
            gNameChecksum[0] = gNameChecksum[1] = 0;
            return;
        }
        case kEventCreateControls: {
            for (std::int32_t list : {kParagraphList, kCharacterList}) CreateListBoxControl(list, 0, nullptr);
            std::int32_t menu = kContextMenu;
            CreatePopupMenuControl(&menu, 0, nullptr);
            CreateSplitterBar(kDivider, 0, 0, 1);
            return;
        }
        case kEventInitialise: {
            if (!gState) return;
            for (bool isParagraph : {true, false}) {
                std::int32_t row = 0;
                InsertListRow(ListOf(isParagraph), kPositionLast, &row);
                SetListRowText(ListOf(isParagraph), row, -1, GetIndexedString(kTexts, kNoStyleText).c_str());
            }
            GetCurrentWindowHandle(&gState->window);
            if (gState->window) gState->previousWindow = sys::SetWindowProcedure(gState->window, PaletteWindowProc);
            LayOut();
            DeleteAllListRows(kParagraphList);
            DeleteAllListRows(kCharacterList);
            for (int k = 0; k < 2; k++) {
                sys::WindowHandle w = 0;
                GetControlWindow(k == 0 ? kParagraphList : kCharacterList, &w);
                gState->listWindow[k] = w;
                if (w) gState->previous[k] = sys::SetWindowProcedure(w, ListWindowProc);
            }
            Update(kStyleChangeBroadcast);
            return;
        }
        case kEventUpdate:
            if (gState) Update(static_cast<std::uint16_t>(event->data1));
            return;
        case kEventItemHit:
            if (gState && (event->item == kParagraphList || event->item == kCharacterList) &&
                event->data1 == kHitSelectionChanged) {
                ListClicked(event->item == kParagraphList);
                return;
            }
            // The command each click ends with: the palette gives the focus
            // back (its window class does), nothing else.
            if (event->item == 1) return;
            if (gState && event->item == kDivider) {
                if (event->data1 == kHitDragEnd) DividerReleased();
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventCloseRequest:
            if (ApplicationPreferences* preferences = GetApplicationPreferences())
                preferences->flags174 = static_cast<std::uint16_t>(preferences->flags174 & ~kShownFlag);
            return;
        case kEventWindowEnds:
            if (gState) {
                for (int k = 0; k < 2; k++)
                    if (gState->listWindow[k] && gState->previous[k] && sys::IsWindow(gState->listWindow[k]))
                        sys::SetWindowProcedure(gState->listWindow[k], gState->previous[k]);
                if (gState->window && gState->previousWindow && sys::IsWindow(gState->window))
                    sys::SetWindowProcedure(gState->window, gState->previousWindow);
                if (gState->layout != kNoHandle) {
                    MarkResourceChanged(gState->layout);
                    WriteResourceData(gState->layout);
                    ReleaseResourceHandle(gState->layout);
                }
                DisposeHandleAndClear(&gState->paraOrder);
                DisposeHandleAndClear(&gState->charOrder);
                delete gState;
                gState = nullptr;
            }
            return;
        default: event->result = kEventNotHandled; return;
    }
}
