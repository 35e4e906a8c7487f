#include "typography/find_change_dialog.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "model/document.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/control_resources.h"
#include "platform/fixed.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/controls/control_messages.h"
#include "shell/palette_shortcuts.h"
#include "system/clipboard/clipboard.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/menu/accelerator.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/character_dialog.h"
#include "typography/find_change.h"
#include "typography/style_sheets_dialog.h"
#include "typography/style_tables.h"
#include "typography/usage_dialog.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int16_t kStringList = 500;
constexpr std::int16_t kDocumentText = 94, kMastersText = 95, kFindFirstText = 344, kFindNextText = 345,
                       kProgramName = 397;
constexpr std::int16_t kMessageWildcard = 59;
constexpr std::uint16_t kParagraphRowTag = 600;
constexpr std::int32_t kFieldCapacity = 80;
constexpr std::int32_t kPasteCapacity = 254;
constexpr std::uint32_t kLabelTimerMs = 200;
// Ignore Attributes takes the attribute rows away: 58 dialog units and a pixel.
constexpr std::int32_t kAttributeRowsUnits = 58;
// Collapsing keeps the buttons alone.
constexpr std::int32_t kCollapseShrink = 171, kCollapseShrinkIgnoring = 77;
constexpr std::int32_t kSizeAttribute = 3, kStyleAttribute = 2;
constexpr std::int16_t kSizeUnit = 109;  // points, as the Size menu gives them
constexpr std::int32_t kParagraphStyleAttribute = 55;

constexpr std::int32_t kFindCriteria[] = {kFindTextBox, kFindSheetBox, kFindFontBox, kFindSizeBox, kFindStyleBox};
constexpr std::int32_t kChangeCriteria[] = {kChangeTextBox, kChangeSheetBox, kChangeFontBox, kChangeSizeBox,
                                            kChangeStyleBox};

// The check box, its saved bit, and the control it enables.
struct Criterion {
    std::int32_t box;
    std::uint16_t bit;
    std::int32_t control;  // the field or pop-up; the type style boxes enable their buttons
};
constexpr Criterion kCriteria[] = {
    {kFindTextBox, kMaskFindText, kFindTextField},       {kChangeTextBox, kMaskChangeText, kChangeTextField},
    {kFindSheetBox, kMaskFindSheet, kFindSheetPopup},    {kChangeSheetBox, kMaskChangeSheet, kChangeSheetPopup},
    {kFindFontBox, kMaskFindFont, kFindFontPopup},       {kChangeFontBox, kMaskChangeFont, kChangeFontPopup},
    {kFindSizeBox, kMaskFindSize, kFindSizePopup},       {kChangeSizeBox, kMaskChangeSize, kChangeSizePopup},
    {kFindStyleBox, kMaskFindStyle, kFindFirstStyleButton}, {kChangeStyleBox, kMaskChangeStyle, kChangeFirstStyleButton},
};

// The exclusive pairs: Underline/Word Underline, All Caps/Small Caps,
// Superscript/Subscript.
constexpr std::int32_t kStylePartner[kFindStyleCount] = {-1, -1, -1, 4, 3, -1, -1, -1, 9, 8, 11, 10, -1};

// One row of the style sheet pop-ups.
struct SheetRow {
    std::string name;
    bool paragraph;
    std::int16_t number;  // 1-based in its table
};

// What lives for the running program.
struct Remembered {
    bool opened = false;
    std::uint16_t mask = 0;
    bool collapsed = false;
    std::uint8_t triStates[2 * kFindStyleCount] = {};
};
Remembered gKept;

// What lives while the window is open.
struct OpenState {
    std::uint32_t window = 0;
    std::uint32_t timer = 0;
    bool altLabel = false;
    std::vector<SheetRow> sheets;
    std::uint32_t sheetChecksum = 0;
    std::uint8_t styles[2][kFindStyleCount] = {};
    bool collapsed = false;
    // Where every control stood before a collapse, and the window's height.
    std::vector<std::pair<std::int32_t, bool>> hiddenByCollapse;
    bool laidOutIgnoring = false;
    bool laidOut = false;
    sys::WindowProcedure previousProcedure = nullptr;
    sys::WindowHandle systemWindow = 0;
    sys::DrawObject fieldFont = 0;
    // The labels of the type style buttons: each style's face, and the grey
    // face of a style that may be either (Plain never is).
    CellList faces[2][kFindStyleCount] = {};
    CellList eitherFaces[2][kFindStyleCount] = {};
};
OpenState gOpen;

constexpr std::int16_t kFirstStyleIcon = 8500;        // Plain to Superior
constexpr std::int16_t kFirstEitherStyleIcon = 8512;  // + 1 Bold to + 12 Superior

std::int32_t StyleButton(std::int32_t group, std::int32_t index) {
    return (group == 0 ? kFindFirstStyleButton : kChangeFirstStyleButton) + index;
}

CellList IconLabel(std::int16_t icon) {
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != kFrameworkOk) return kNoHandle;
    const Handle image = LoadIconGroupImage(icon);
    if (image == kNoHandle || AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16) != kFrameworkOk) {
        DisposeCellList(cells);
        return kNoHandle;
    }
    return cells;
}

std::string Text(std::int16_t index) { return GetIndexedString(kStringList, index); }

std::int16_t CheckValue(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value;
}

bool Checked(std::int32_t item) { return CheckValue(item) == 1; }

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetControlText(item, text, sizeof text);
    return text;
}

FindEscapeTables Tables() { return GetFindEscapeTables(); }

bool HasLayoutWindow() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot &&
           !IsLibrarySlot(CurrentDocumentSlot);
}

std::uint16_t CriterionMask() {
    std::uint16_t mask = 0;
    for (const Criterion& c : kCriteria)
        if (Checked(c.box)) mask |= c.bit;
    return mask;
}

// ---- Style sheets ------------------------------------------------------------------

// Every paragraph and character style sheet name added with a shift-and-add
// over its 16-bit words: a change of any name changes it.
std::uint32_t SheetNameChecksum() {
    std::uint32_t sum = 0;
    for (bool paragraph : {true, false}) {
        const std::int32_t count = CountStyleSheets(paragraph);
        for (std::int32_t i = 0; i < count; i++) {
            std::uint8_t* record = nullptr;
            if (!GetStyleSheetByIndex(static_cast<std::int16_t>(i), &record, kNoHandle, paragraph) || !record) continue;
            const auto* header = reinterpret_cast<const StyleSheetHeader*>(record);
            char name[kStyleNameBytes] = {};
            std::memcpy(name, header->name, kStyleNameBytes - 1);
            const std::size_t length = std::strlen(name);
            for (std::size_t at = 0; at < length; at += 2) {
                const std::uint16_t word = static_cast<std::uint16_t>(
                    (static_cast<std::uint8_t>(name[at]) << 8) | (at + 1 < length ? static_cast<std::uint8_t>(name[at + 1]) : 0));
                sum = (sum << 1) + word;
            }
        }
    }
    return sum;
}

// The merged index: with a document sorted by name (the system's order, case
// counting); the default tables in their own order without one.
std::vector<SheetRow> BuildSheetIndex() {
    std::vector<SheetRow> rows;
    for (bool paragraph : {true, false}) {
        const std::int32_t count = CountStyleSheets(paragraph);
        for (std::int32_t i = 0; i < count; i++) {
            std::uint8_t* record = nullptr;
            if (!GetStyleSheetByIndex(static_cast<std::int16_t>(i), &record, kNoHandle, paragraph) || !record) continue;
            const auto* header = reinterpret_cast<const StyleSheetHeader*>(record);
            char name[kStyleNameBytes] = {};
            std::memcpy(name, header->name, kStyleNameBytes - 1);
            rows.push_back({name, paragraph, static_cast<std::int16_t>(i + 1)});
        }
    }
    if (HasLayoutWindow())
        std::stable_sort(rows.begin(), rows.end(), [](const SheetRow& a, const SheetRow& b) {
            return CompareSystemText(a.name.c_str(), b.name.c_str()) < 0;
        });
    return rows;
}

// The row of the current paragraph's style sheet, -1 when none.
std::int32_t CurrentParagraphSheetRow() {
    Handle story = GetBoxStory(CurrentTextBox);
    if (!story) return -1;
    const std::int32_t number = GetParaAttribute(story, kParagraphStyleAttribute, nullptr);
    for (std::size_t r = 0; r < gOpen.sheets.size(); r++)
        if (gOpen.sheets[r].paragraph && gOpen.sheets[r].number == number) return static_cast<std::int32_t>(r);
    return -1;
}

void FillSheetPopups() {
    gOpen.sheets = BuildSheetIndex();
    gOpen.sheetChecksum = SheetNameChecksum();
    for (std::int32_t popup : {kFindSheetPopup, kChangeSheetPopup}) {
        std::int32_t kept = -1;
        GetListSelection(popup, &kept);
        DeleteAllListRows(popup);
        for (const SheetRow& sheet : gOpen.sheets) {
            CellList cells = kNoHandle;
            if (MakeStyleRowCells(sheet.paragraph ? kIconParagraph : kIconCharacter,
                                  sheet.paragraph ? kParagraphRowTag : 0, sheet.name.c_str(), &cells) != kFrameworkOk)
                continue;
            std::int32_t row = 0;
            if (InsertListRow(popup, kPositionLast, &row) != kFrameworkOk) {
                DisposeCellList(cells);
                continue;
            }
            SetListRowText(popup, row, -1, sheet.name.c_str());
            SetListRowCellList(popup, row, cells);
        }
        const std::int32_t row = CurrentParagraphSheetRow();
        SelectListRow(popup, row >= 0 ? row : (kept >= 0 && kept < static_cast<std::int32_t>(gOpen.sheets.size()) ? kept : 0));
    }
}

const SheetRow* ChosenSheet(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    if (row < 0 || row >= static_cast<std::int32_t>(gOpen.sheets.size())) return nullptr;
    return &gOpen.sheets[static_cast<std::size_t>(row)];
}

// ---- Fonts and sizes ------------------------------------------------------------------

std::string FontName(std::int16_t font) {
    char name[256] = {};
    GetFontNameByNumber(font, name);
    return name;
}

// The installed fonts of the text of the current view's stories, read from
// their runs as they are (the list follows every change of the document, so
// it leaves the format pool alone).
std::vector<std::int16_t> FontsOfDocumentText() {
    std::vector<std::int16_t> fonts;
    if (!HasLayoutWindow()) return fonts;
    ForEachDocumentTextFormat([&](const CharFormatRecord& format) {
        const std::int16_t font = format.attributes.font;
        if (font > 0 && std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    });
    return fonts;
}

// The Find What list: the fonts of the document's text, by name.
void FillFindFontList() {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kFindFontPopup, text, &value, &invalid, &row);
    DeleteComboFieldRows(kFindFontPopup);
    const std::vector<std::int16_t> fonts = FontsOfDocumentText();
    std::vector<std::string> names;
    for (std::int16_t font : fonts) names.push_back(FontName(font));
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareSystemText(a.c_str(), b.c_str()) < 0; });
    for (const std::string& name : names) {
        std::int16_t number = 0;
        FindFontNumberByName(name.c_str(), &number);
        AddComboFieldRow(kFindFontPopup, name.c_str(), number);
    }
    if (text[0]) SetComboFieldValue(kFindFontPopup, text, 0, -1);
}

void FillSizePopups() {
    for (std::int32_t popup : {kFindSizePopup, kChangeSizePopup}) {
        DeleteComboFieldRows(popup);
        // The Size menu's rows (in the interface language) without "Other...".
        for (const auto& [label, value] : StyleMenuRows(kSizeOtherCommand)) AddComboFieldRow(popup, label.c_str(), value);
    }
}

// The size at the selection, or the empty field without a text box or a
// positive size.
void ShowSelectionSize() {
    Handle story = GetBoxStory(CurrentTextBox);
    std::int32_t size = story ? GetCharAttribute(story, kSizeAttribute, nullptr, false) : 0;
    if (size <= 0) size = kMixedValue;
    for (std::int32_t popup : {kFindSizePopup, kChangeSizePopup}) SetComboFieldValue(popup, nullptr, size, -1);
}

std::int16_t ChosenFont(std::int32_t popup) {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(popup, text, &value, &invalid, &row);
    std::int16_t number = 0;
    if (text[0]) FindFontNumberByName(text, &number);
    return number;
}

Fixed ChosenSize(std::int32_t popup) {
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(popup, nullptr, &value, &invalid, &row);
    return invalid ? 0 : value;
}

// ---- Type style buttons ----------------------------------------------------------------

// Each button shows its state: set sunken, either with the grey face, clear raised.
void ShowStyleButtons() {
    for (std::int32_t group = 0; group < 2; group++)
        for (std::int32_t i = 0; i < kFindStyleCount; i++) {
            const std::uint8_t state = gOpen.styles[group][i];
            const std::int32_t item = StyleButton(group, i);
            const CellList either = gOpen.eitherFaces[group][i];
            const CellList face = state == 2 && either ? either : gOpen.faces[group][i];
            if (face) SetButtonCellList(item, face);
            SetButtonTriState(item, state);
        }
}

void SetFindStylesFromSelection() {
    Handle story = GetBoxStory(CurrentTextBox);
    if (!story) return;
    const std::int32_t shared = GetCharAttribute(story, kStyleAttribute, nullptr, false);
    const std::int32_t either = GetCharAttribute(story, kStyleAttribute, nullptr, true);
    for (auto& group : gOpen.styles)
        StyleStatesFromSelection(static_cast<std::uint16_t>(shared < 0 ? 0 : shared), static_cast<std::uint16_t>(either),
                                 group);
    ShowStyleButtons();
}

std::uint8_t gTriStates[2 * kFindStyleCount] = {};

void CollectStyleTriStates() {
    const bool ignoring = FindSettings.ignoreAttributes;
    TriStatesOfGroup(gOpen.styles[0], Checked(kFindStyleBox), ignoring, gTriStates);
    TriStatesOfGroup(gOpen.styles[1], Checked(kChangeStyleBox), ignoring, gTriStates + kFindStyleCount);
}

void SaveTriStates() { std::memcpy(gKept.triStates, gTriStates, sizeof gKept.triStates); }

// ---- The engine's settings --------------------------------------------------------------

void CopyFindChangeTexts() {
    SetFindText(FindSettings.findWhat, FieldText(kFindTextField).c_str());
    SetFindText(FindSettings.changeTo, FieldText(kChangeTextField).c_str());
}

// The criteria of both groups as the engine takes them.
void CollectCriteria() {
    const std::uint16_t mask = CriterionMask();
    FindSettings.findText = (mask & kMaskFindText) != 0;
    FindSettings.changeText = (mask & kMaskChangeText) != 0;
    for (int group = 0; group < 2; group++) {
        const bool find = group == 0;
        FindAttributeCriteria c;
        if (mask & (find ? kMaskFindSize : kMaskChangeSize)) {
            c.size = ChosenSize(find ? kFindSizePopup : kChangeSizePopup);
            c.mask |= kCriterionSize;
        }
        if (mask & (find ? kMaskFindFont : kMaskChangeFont)) {
            c.font = ChosenFont(find ? kFindFontPopup : kChangeFontPopup);
            if (c.font > 0) c.mask |= kCriterionFont;
        }
        if (mask & (find ? kMaskFindStyle : kMaskChangeStyle)) {
            std::uint16_t on = 0, either = 0;
            StyleBitsFromTriStates(gTriStates + (find ? 0 : kFindStyleCount), &on, &either);
            c.style = on;
            c.styleCare = static_cast<std::uint16_t>(~either);
            c.mask |= kCriterionStyle;
        }
        if (mask & (find ? kMaskFindSheet : kMaskChangeSheet)) {
            if (const SheetRow* sheet = ChosenSheet(find ? kFindSheetPopup : kChangeSheetPopup)) {
                c.styleSheet = sheet->number;
                c.paragraphStyleSheet = sheet->paragraph;
                c.mask |= kCriterionStyleSheet;
            }
        }
        (find ? FindSettings.findAttributes : FindSettings.changeAttributes) = c;
    }
}

// ---- Buttons ----------------------------------------------------------------------------

bool SelectionIsMatch() {
    const StoryRecord* record = DerefStory(GetBoxStory(CurrentTextBox));
    return record && FindState.foundStart < FindState.foundEnd && record->selectionStart == FindState.foundStart &&
           record->selectionEnd == FindState.foundEnd && FindState.currentBox == CurrentTextBox;
}

void UpdateFindChangeButtons(bool found, std::int32_t, std::int32_t) {
    FindChangeButtonInputs in;
    in.layoutWindow = HasLayoutWindow();
    in.ignoreAttributes = FindSettings.ignoreAttributes;
    in.mask = CriterionMask();
    in.findTextEmpty = FieldText(kFindTextField).empty();
    in.found = found;
    in.selectionIsMatch = SelectionIsMatch();
    const FindChangeButtonStates states = DecideFindChangeButtons(in);
    SetControlState(kFindNextButton, states.findNext ? kControlEnabled : kControlDisabled);
    sys::WindowHandle focusWindow = 0;
    std::int32_t focused = -1;
    GetFocusedControl(&focusWindow, &focused);
    for (std::int32_t item : {kChangeThenFindButton, kChangeButton, kChangeAllButton})
        SetControlState(item, states.change ? kControlEnabled : kControlDisabled);
    // A disabled button gives the focus to Find Next, or to the window.
    if (!states.change && (focused == kChangeThenFindButton || focused == kChangeButton || focused == kChangeAllButton)) {
        if (states.findNext) SetControlFocus(kFindNextButton, 0);
        else if (gOpen.systemWindow) sys::SetFocusWindow(gOpen.systemWindow);
    }
}

void UpdateButtons() { UpdateFindChangeButtons(FindState.found, FindState.foundStart, FindState.foundEnd); }

bool AltAlone() {
    const std::uint16_t m = ModifierWord();
    return (m & kModifierAlt) && !(m & (kModifierControl | kModifierShift));
}

bool AltKeyAlone() {
    const bool alt = sys::GetKeyState(sys::kKeyMenu) & 0x8000;
    const bool control = sys::GetKeyState(sys::kKeyControl) & 0x8000;
    const bool shift = sys::GetKeyState(sys::kKeyShift) & 0x8000;
    return alt && !control && !shift;
}

void ShowFindButtonLabel(bool alt) {
    if (alt == gOpen.altLabel) return;
    gOpen.altLabel = alt;
    SetDialogItemText(kFindNextButton, Text(alt ? kFindFirstText : kFindNextText).c_str());
}

void ShowScopeLabel() {
    const bool masters = CurrentDocument && CurrentDocument->masterView;
    SetDialogItemText(kScopeBox, Text(masters ? kMastersText : kDocumentText).c_str());
}

// ---- Layout ----------------------------------------------------------------------------

// Every control of the template but the four buttons, the groups and the options.
std::vector<std::int32_t> AttributeControls() {
    std::vector<std::int32_t> items = {kFindSheetBox, kFindSheetPopup, kChangeSheetBox, kChangeSheetPopup,
                                       kFindFontBox,  kFindFontPopup,  kChangeFontBox,  kChangeFontPopup,
                                       kFindSizeBox,  kFindSizePopup,  kChangeSizeBox,  kChangeSizePopup,
                                       kFindStyleBox, kChangeStyleBox};
    for (std::int32_t i = 0; i < kFindStyleCount; i++) {
        items.push_back(kFindFirstStyleButton + i);
        items.push_back(kChangeFirstStyleButton + i);
    }
    return items;
}

// The criterion check box's control (for type style, its 13 buttons) enabled or disabled.
void EnableCriterion(const Criterion& c) {
    const std::int16_t state = Checked(c.box) ? kControlEnabled : kControlDisabled;
    if (c.box == kFindStyleBox || c.box == kChangeStyleBox) {
        for (std::int32_t i = 0; i < kFindStyleCount; i++) SetControlState(c.control + i, state);
        return;
    }
    SetControlState(c.control, state);
}

std::int32_t UnitsToPixels(std::int32_t units) {
    return sys::MapDialogRect(gOpen.systemWindow, sys::Rect{0, 0, 0, units}).bottom;
}

void MoveBy(std::int32_t item, std::int32_t dv) {
    sys::Rect r{};
    if (GetControlBounds(item, &r) == kFrameworkOk) MoveControlTo(item, r.left, r.top + dv, true);
}

void ResizeWindowBy(std::int32_t dv) {
    sys::Rect outer{};
    if (GetWindowScreenRect(&outer) != kFrameworkOk) return;
    sys::SetWindowPosition(gOpen.systemWindow, 0, 0, 0, outer.Width(), outer.Height() + dv,
                           sys::kPosNoMove | sys::kPosNoZOrder | sys::kPosNoActivate);
}

void GrowGroupBy(std::int32_t item, std::int32_t dv) {
    sys::Rect r{};
    if (GetControlBounds(item, &r) != kFrameworkOk) return;
    r.bottom += dv;
    SetControlBounds(item, r, true);
}

void LayoutFindChangeDialog(bool ignoreAttributes, std::int16_t mode) {
    (void)mode;
    if (!gOpen.laidOut || gOpen.laidOutIgnoring != ignoreAttributes) {
        const std::int32_t shift = UnitsToPixels(kAttributeRowsUnits) + 1;
        // From the template's full form on the first layout.
        const std::int32_t dv = !gOpen.laidOut ? (ignoreAttributes ? -shift : 0) : (ignoreAttributes ? -shift : shift);
        if (dv != 0) {
            for (std::int32_t item : {kScopeBox, kWholeWordBox, kIgnoreCaseBox, kIgnoreAttributesBox, kFindNextButton,
                                      kChangeThenFindButton, kChangeButton, kChangeAllButton})
                MoveBy(item, dv);
            GrowGroupBy(kFindWhatGroup, dv);
            GrowGroupBy(kChangeToGroup, dv);
            if (!gOpen.collapsed) ResizeWindowBy(dv);
        }
        gOpen.laidOut = true;
        gOpen.laidOutIgnoring = ignoreAttributes;
    }
    if (gOpen.collapsed) return;
    if (ignoreAttributes) {
        for (std::int32_t item : AttributeControls()) SetControlState(item, kControlHidden);
        SetControlState(kFindTextBox, kControlHidden);
        SetControlState(kChangeTextBox, kControlHidden);
        SetControlState(kFindTextField, kControlEnabled);
        SetControlState(kChangeTextField, kControlEnabled);
        return;
    }
    for (std::int32_t item : AttributeControls()) SetControlState(item, kControlEnabled);
    SetControlState(kFindTextBox, kControlEnabled);
    SetControlState(kChangeTextBox, kControlEnabled);
    // The Text boxes follow whether there is a text to find.
    const std::int16_t text = FieldText(kFindTextField).empty() ? 0 : 1;
    SetCheckBoxValue(kFindTextBox, text);
    SetCheckBoxValue(kChangeTextBox, text);
    for (const Criterion& c : kCriteria) EnableCriterion(c);
    ShowSelectionSize();
}

// Every control's visibility before the collapse, so expanding gives it back.
std::vector<std::int32_t> AllItems() {
    std::vector<std::int32_t> items = AttributeControls();
    for (std::int32_t item : {kFindTextBox, kFindTextField, kChangeTextBox, kChangeTextField, kScopeBox, kWholeWordBox,
                              kIgnoreCaseBox, kIgnoreAttributesBox, kFindWhatGroup, kChangeToGroup})
        items.push_back(item);
    return items;
}

void CollapseFindChangeDialog(bool collapse) {
    if (collapse == gOpen.collapsed) return;
    const std::int32_t shrink = FindSettings.ignoreAttributes ? kCollapseShrinkIgnoring : kCollapseShrink;
    if (collapse) {
        gOpen.hiddenByCollapse.clear();
        for (std::int32_t item : AllItems()) {
            sys::WindowHandle w = 0;
            GetControlWindow(item, &w);
            gOpen.hiddenByCollapse.emplace_back(item, w && sys::IsWindowVisible(w));
            sys::ShowWindow(w, sys::kShowHide);
        }
        for (std::int32_t item : {kFindNextButton, kChangeThenFindButton, kChangeButton, kChangeAllButton})
            MoveBy(item, -shrink);
        ResizeWindowBy(-shrink);
        gOpen.collapsed = true;
    } else {
        for (const auto& [item, visible] : gOpen.hiddenByCollapse) {
            sys::WindowHandle w = 0;
            GetControlWindow(item, &w);
            if (visible) sys::ShowWindow(w, sys::kShowNormal);
        }
        for (std::int32_t item : {kFindNextButton, kChangeThenFindButton, kChangeButton, kChangeAllButton})
            MoveBy(item, shrink);
        ResizeWindowBy(shrink);
        gOpen.collapsed = false;
        // The focus goes to the first criterion field that takes input.
        std::int32_t focus = kFindTextField;
        if (!FindSettings.ignoreAttributes && !Checked(kFindTextBox)) {
            focus = 0;
            for (const Criterion& c : kCriteria)
                if (focus == 0 && Checked(c.box) && c.control != kFindTextField) focus = c.control;
        }
        if (focus) SetControlFocus(focus, 0);
    }
    gKept.collapsed = gOpen.collapsed;
}

// The zoom command of the window collapses or expands it.
sys::LResult FindChangeWindowProc(sys::WindowHandle w, std::uint32_t message, sys::WParam wp, sys::LParam lp) {
    if (message == sys::kMessageSysCommand && (wp & 0xFFF0) == sys::kSysCommandMaximize && gOpen.window) {
        PushCurrentWindow(gOpen.window);
        CollapseFindChangeDialog(!gOpen.collapsed);
        PopCurrentWindow();
        return 0;
    }
    return sys::CallWindowProcedure(gOpen.previousProcedure, w, message, wp, lp);
}

// ---- Fields ----------------------------------------------------------------------------

void InsertIntoField(std::int32_t item, const std::string& text) {
    sys::WindowHandle w = 0;
    if (GetControlWindow(item, &w) != kFrameworkOk || !w) return;
    sys::SendWindowMessage(w, sys::kEditReplaceSel, 1, reinterpret_cast<sys::LParam>(text.c_str()));
}

std::int32_t FocusedField() {
    sys::WindowHandle w = 0;
    std::int32_t item = -1;
    GetFocusedControl(&w, &item);
    return item == kFindTextField || item == kChangeTextField ? item : -1;
}

std::string EscapeOf(std::int32_t position) {
    const FindEscapeTables t = Tables();
    return std::string(1, static_cast<char>(t.escape)) + static_cast<char>(t.letters[position]);
}

void CheckChangeField() {
    std::string text = FieldText(kChangeTextField);
    if (!CheckChangeTextForWildcards(&text)) return;
    AlertErrorCode(kMessageWildcard);
    SetControlText(kChangeTextField, text.c_str());
}

// The program's own text comes from the text clipboard's story (its first
// 256 characters), whose new lines and breaks the desktop's plain text
// lacks; any other text from the system clipboard. False when there is none.
bool ClipboardTextForField(std::string* pasted) {
    if (ProgramHoldsClipboardText()) {
        if (const Handle holder = GetHolderStory(kClipboardTextHolder)) {
            char text[256];
            const std::int32_t n = ReadStoryText(holder, 0, static_cast<std::int32_t>(sizeof text), text);
            if (n > 0) {
                pasted->assign(text, static_cast<std::size_t>(n));
                return true;
            }
        }
    }
    std::vector<std::uint8_t> data;
    if (!sys::OpenClipboard(gOpen.systemWindow)) return false;
    const bool got = sys::GetClipboardData(sys::kClipboardText, &data);
    sys::CloseClipboard();
    if (!got) return false;
    pasted->assign(data.begin(), std::find(data.begin(), data.end(), 0));
    return true;
}

void PasteIntoFindField(std::int32_t item) {
    std::string pasted;
    if (!ClipboardTextForField(&pasted)) return;
    InsertIntoField(item, NormalisePastedFindText(pasted));
    if (item == kChangeTextField) CheckChangeField();
    UpdateButtons();
}

void CopyFromFindField(std::int32_t item, bool cut) {
    sys::WindowHandle w = 0;
    if (GetControlWindow(item, &w) != kFrameworkOk || !w) return;
    std::uint32_t start = 0, end = 0;
    sys::SendWindowMessage(w, sys::kEditGetSel, reinterpret_cast<sys::WParam>(&start), reinterpret_cast<sys::LParam>(&end));
    const std::string text = FieldText(item);
    if (end > text.size()) end = static_cast<std::uint32_t>(text.size());
    if (start >= end) return;
    const std::string out = FieldTextForClipboard(text.substr(start, end - start));
    if (sys::OpenClipboard(gOpen.systemWindow)) {
        sys::EmptyClipboard();
        sys::SetClipboardData(sys::kClipboardText, out.c_str(), out.size() + 1);
        sys::CloseClipboard();
    }
    if (cut) {
        sys::SendWindowMessage(w, sys::kMessageClear, 0, 0);
        UpdateButtons();
    }
}

// A key pressed in a text field: the Control table's escapes, and the
// clipboard keys, which take the field's own rules.
bool FieldKey(std::int32_t item, std::uint32_t key) {
    if (item != kFindTextField && item != kChangeTextField) return false;
    const bool control = sys::GetKeyState(sys::kKeyControl) & 0x8000;
    const bool shift = sys::GetKeyState(sys::kKeyShift) & 0x8000;
    const bool alt = sys::GetKeyState(sys::kKeyMenu) & 0x8000;
    if ((control && !alt && key == 'V') || (shift && !control && key == sys::kKeyInsert)) {
        PasteIntoFindField(item);
        return true;
    }
    if ((control && !alt && (key == 'C' || key == 'X')) || (control && key == sys::kKeyInsert) ||
        (shift && key == sys::kKeyDelete)) {
        CopyFromFindField(item, key == 'X' || key == sys::kKeyDelete);
        return true;
    }
    if (!control || alt) return false;
    const Handle table = LoadResourceByType(MakeFourCharCode("UTIL"), 10);
    if (table == kNoHandle || GetHandleSize(table) < 13) return false;
    const std::uint8_t* keys = DerefHandleAs<const std::uint8_t>(table);
    // The Enter and key code 3 entries come in pairs: plain, then with Shift.
    for (std::int32_t i = 0; i < 13; i++) {
        if (keys[i] == 0 || keys[i] != key) continue;
        if (i + 1 < 13 && keys[i + 1] == keys[i] && shift) continue;
        if (i > 0 && keys[i - 1] == keys[i] && !shift) continue;
        InsertIntoField(item, EscapeOf(i));
        if (item == kChangeTextField) CheckChangeField();
        UpdateButtons();
        return true;
    }
    return false;
}

// The character of a keyboard command 29007 to 29017 (UTIL 11), 0 when none.
std::uint8_t SpecialCharacterOfCommand(std::int32_t command) {
    const Handle table = LoadResourceByType(MakeFourCharCode("UTIL"), 11);
    const std::int32_t at = command - kCommandFirstSpecialChar;
    if (table == kNoHandle || at < 0 || GetHandleSize(table) <= at) return 0;
    return DerefHandleAs<const std::uint8_t>(table)[at];
}

// ---- The search ------------------------------------------------------------------------

void TakeSearchStart() {
    std::int32_t start = 0, end = 0;
    TextBoxRecord* box = nullptr;
    PrepareFindStart(&start, &end, &box);
    if (!FindSettings.ignoreAttributes) FillFindFontList();
}

void Reflow() {
    ReflowChangedText(0);
    MarkDocumentModified();
}

void PressSearchButton(std::int32_t button) {
    const bool alt = AltKeyAlone() || AltAlone();
    TakeSearchStart();
    if (CurrentTextBox && GetBoxStory(CurrentTextBox)) {
        std::int32_t start = FindState.foundStart, end = FindState.foundEnd;
        bool found = false;
        FindTextInStory(0, nullptr, &found, &start, &end);
        FindState.found = found;
    } else if (FindSettings.documentScope) {
        FindState.foundStart = FindState.foundEnd = 0;
    }
    CollectStyleTriStates();
    CopyFindChangeTexts();
    CollectCriteria();
    if (button == kChangeThenFindButton || button == kChangeButton) {
        if (ChangeFoundText() == 0) Reflow();
        if (TextBoxRecord* box = CurrentTextBox) ScrollTextRangeIntoView(box, FindState.foundStart, FindState.foundEnd);
    }
    if (button == kFindNextButton || button == kChangeThenFindButton) {
        // Find First: from the story's start, or the first spread.
        FindNextInStory(alt);
    }
    if (button == kChangeButton) FindState.found = false;
    SaveTriStates();
    UpdateButtons();
}

void ShowChangedCount(std::int32_t count) {
    char text[128] = {};
    CountChangedMessage(count, text, sizeof text);
    const AlertQuestion question{0, 0, text, kAlertOffersOk};
    if (AnswerAlertWithoutScreen(question) >= 0) return;
    sys::ShowMessageBox(gOpen.systemWindow, text, Text(kProgramName), sys::kMessageBoxOk | sys::kMessageBoxIconAsterisk);
}

void PressChangeAll() {
    CollectStyleTriStates();
    CopyFindChangeTexts();
    CollectCriteria();
    std::int32_t count = 0;
    SetCursorById(-1);
    FindState.changeAll = true;
    TakeSearchStart();
    count = ChangeAllFound();
    FindState.changeAll = false;
    SetCursorById(0);
    if (count >= 0) {
        Reflow();
        if (TextBoxRecord* box = CurrentTextBox) {
            const StoryRecord* record = DerefStory(GetBoxStory(box));
            if (record && record->selectionDisplayCount > 0)
                ScrollTextRangeIntoView(box, FindState.foundStart, FindState.foundEnd);
        }
        ShowChangedCount(count);
    }
    FindState.found = false;
    TakeSearchStart();
    SaveTriStates();
    UpdateButtons();
}

// ---- Opening and closing -----------------------------------------------------------------

void CreateControls() {
    for (std::int32_t item : kFindCriteria) CreateCheckBox(item, 0);
    for (std::int32_t item : kChangeCriteria) CreateCheckBox(item, 0);
    for (std::int32_t item : {kScopeBox, kWholeWordBox, kIgnoreCaseBox, kIgnoreAttributesBox}) CreateCheckBox(item, 0);
    for (std::int32_t item : {kFindTextField, kChangeTextField}) {
        CreateEditField(item, 0, 0, kUnitText, 0, 0, 0);
        SetFieldMaxLength(item, kFieldCapacity);
    }
    CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kFindFontPopup, kFindFontBox, 0, nullptr);
    CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kChangeFontPopup, kChangeFontBox, 0, nullptr);
    for (std::int32_t item : {kFindSizePopup, kChangeSizePopup}) {
        CreateComboField(0, 0, 0, kSizeUnit, 0, IntToFixed(720), 0, item, item == kFindSizePopup ? kFindSizeBox : kChangeSizeBox,
                         0, nullptr);
        SetFieldRangeMessage(item, 27);
    }
    CreatePopupControl(kFindSheetPopup, kFindSheetBox, 0, nullptr);
    CreatePopupControl(kChangeSheetPopup, kChangeSheetBox, 0, nullptr);
    // The type style buttons show their icons; without them, the template's letters.
    for (std::int32_t group = 0; group < 2; group++)
        for (std::int32_t i = 0; i < kFindStyleCount; i++) {
            gOpen.faces[group][i] = IconLabel(static_cast<std::int16_t>(kFirstStyleIcon + i));
            if (i > 0) gOpen.eitherFaces[group][i] = IconLabel(static_cast<std::int16_t>(kFirstEitherStyleIcon + i));
            CreateButtonControl(StyleButton(group, i), gOpen.faces[group][i], 0, 0);
        }
    CreatePushButton(kFindNextButton, 0, kPushButtonDefault);
    for (std::int32_t item : {kChangeThenFindButton, kChangeButton, kChangeAllButton}) CreatePushButton(item, 0, 0);
}

// The text fields show the system font at the height of the dialog's font.
void GiveFieldsTheirFont() {
    sys::LogicalFont font{}, dialog{};
    if (!sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockSystemFont), &font) ||
        !sys::GetFontRecord(sys::GetDialogFont(gOpen.systemWindow), &dialog))
        return;
    font.height = dialog.height;
    gOpen.fieldFont = sys::NewFontFromRecord(font);
    if (!gOpen.fieldFont) return;
    for (std::int32_t item : {kFindTextField, kChangeTextField}) {
        sys::WindowHandle w = 0;
        if (GetControlWindow(item, &w) == kFrameworkOk && w)
            sys::SendWindowMessage(w, sys::kMessageSetFont, static_cast<sys::WParam>(gOpen.fieldFont), 1);
    }
}

// The window's own keys: the typographer's characters of the text keys
// (commands 29007 to 29017, typed into the focused field) and Escape, which
// closes the window rather than pressing button 2.
void InstallWindowKeys() {
    constexpr std::uint16_t alt = sys::kAcceleratorVirtualKey | sys::kAcceleratorAlt;
    constexpr std::uint16_t shiftAlt = alt | sys::kAcceleratorShift;
    static const WindowKeyEntry keys[] = {
        {alt, 0xDB, 29007},      {alt, 0xDD, 29008},      {shiftAlt, 0xDB, 29009}, {shiftAlt, 0xDD, 29010},
        {shiftAlt, '8', 29011},  {shiftAlt, '7', 29012},  {shiftAlt, '6', 29013},  {shiftAlt, '2', 29014},
        {shiftAlt, 'T', 29015},  {shiftAlt, 'R', 29016},  {shiftAlt, 'C', 29017},
        {sys::kAcceleratorVirtualKey, sys::kKeyEscape, kCommandCloseWindow},
    };
    SetWindowKeys(0, keys, static_cast<std::int32_t>(std::size(keys)));
}

void Initialise() {
    GetCurrentWindowHandle(&gOpen.systemWindow);
    MoveCurrentWindowToStoredPlace(kFindChangeTemplate);
    InstallWindowKeys();
    GiveFieldsTheirFont();
    // The options and check boxes as they were left; the first opening
    // starts with both Text boxes on when attributes count.
    if (!gKept.opened && !FindSettings.ignoreAttributes) gKept.mask |= kMaskFindText | kMaskChangeText;
    for (const Criterion& c : kCriteria) SetCheckBoxValue(c.box, (gKept.mask & c.bit) ? 1 : 0);
    SetCheckBoxValue(kScopeBox, FindSettings.documentScope ? 1 : 0);
    SetCheckBoxValue(kWholeWordBox, FindSettings.wholeWord ? 1 : 0);
    SetCheckBoxValue(kIgnoreCaseBox, FindSettings.ignoreCase ? 1 : 0);
    SetCheckBoxValue(kIgnoreAttributesBox, FindSettings.ignoreAttributes ? 1 : 0);
    const auto text = [](const std::uint8_t* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); };
    SetControlText(kFindTextField, text(FindSettings.findWhat).c_str());
    SetControlText(kChangeTextField, text(FindSettings.changeTo).c_str());
    gKept.opened = true;
    for (auto& group : gOpen.styles) {
        std::fill(std::begin(group), std::end(group), 0);
        group[0] = 1;
    }
    ShowStyleButtons();
    FillSheetPopups();
    FillFontPopup(kChangeFontPopup, true);
    std::int32_t changeRow = -1;
    {
        char t[256] = {};
        std::int32_t value = 0;
        std::int16_t invalid = 0;
        ReadComboFieldValue(kChangeFontPopup, t, &value, &invalid, &changeRow);
        if (!t[0]) SetComboFieldValue(kChangeFontPopup, nullptr, 0, 0);
    }
    FillSizePopups();
    TakeSearchStart();
    {
        // The Find What font goes to the Change To font field when that has none.
        char findFont[256] = {}, changeFont[256] = {};
        std::int32_t value = 0, row = -1;
        std::int16_t invalid = 0;
        ReadComboFieldValue(kFindFontPopup, findFont, &value, &invalid, &row);
        ReadComboFieldValue(kChangeFontPopup, changeFont, &value, &invalid, &row);
        if (findFont[0] && row < 0 && !changeFont[0]) SetComboFieldValue(kChangeFontPopup, findFont, 0, -1);
    }
    if (!FindSettings.ignoreAttributes) SetFindStylesFromSelection();
    ShowScopeLabel();
    gOpen.altLabel = true;
    ShowFindButtonLabel(false);
    StartWindowTimer(kLabelTimerMs, 0, &gOpen.timer);
    gOpen.laidOut = false;
    LayoutFindChangeDialog(FindSettings.ignoreAttributes, 0);
    UpdateButtons();
    if (gOpen.systemWindow) gOpen.previousProcedure = sys::SetWindowProcedure(gOpen.systemWindow, FindChangeWindowProc);
    if (gKept.collapsed) CollapseFindChangeDialog(true);
}

void CloseDown() {
    gKept.mask = CriterionMask();
    CopyFindChangeTexts();
    StoreWindowData(kFindChangeTemplate, PackedCurrentWindowPlace());
    if (gOpen.timer) StopWindowTimer(gOpen.timer);
    if (gOpen.systemWindow && gOpen.previousProcedure)
        sys::SetWindowProcedure(gOpen.systemWindow, gOpen.previousProcedure);
    if (gOpen.fieldFont) {
        for (std::int32_t item : {kFindTextField, kChangeTextField}) {
            sys::WindowHandle w = 0;
            if (GetControlWindow(item, &w) == kFrameworkOk && w) sys::SendWindowMessage(w, sys::kMessageSetFont, 0, 0);
        }
        sys::DeleteDrawingObject(gOpen.fieldFont);
    }
    for (std::int32_t group = 0; group < 2; group++)
        for (std::int32_t i = 0; i < kFindStyleCount; i++) {
            if (gOpen.faces[group][i]) DisposeCellList(gOpen.faces[group][i]);
            if (gOpen.eitherFaces[group][i]) DisposeCellList(gOpen.eitherFaces[group][i]);
        }
    gOpen = OpenState{};
}

// A document or selection changed: the lists and the style buttons follow.
void DocumentChanged() {
    if (!FindSettings.ignoreAttributes) {
        FillFindFontList();
        if (SheetNameChecksum() != gOpen.sheetChecksum) FillSheetPopups();
        SetFindStylesFromSelection();
    }
    ShowScopeLabel();
    CollectStyleTriStates();
    SaveTriStates();
    UpdateButtons();
}

bool IsStyleButton(std::int32_t item, std::int32_t* group, std::int32_t* index) {
    if (item >= kFindFirstStyleButton && item < kFindFirstStyleButton + kFindStyleCount) {
        *group = 0;
        *index = item - kFindFirstStyleButton;
        return true;
    }
    if (item >= kChangeFirstStyleButton && item < kChangeFirstStyleButton + kFindStyleCount) {
        *group = 1;
        *index = item - kChangeFirstStyleButton;
        return true;
    }
    return false;
}

void ItemHit(DialogEventRecord* event) {
    const std::int32_t item = event->item;
    std::int32_t group = 0, index = 0;
    if (IsStyleButton(item, &group, &index)) {
        ClickFindStyleButton(gOpen.styles[group], index);
        ShowStyleButtons();
        UpdateButtons();
        return;
    }
    for (const Criterion& c : kCriteria) {
        if (c.box != item) continue;
        EnableCriterion(c);
        gKept.mask = CriterionMask();
        UpdateButtons();
        return;
    }
    switch (item) {
        case kScopeBox:
            FindSettings.documentScope = Checked(kScopeBox);
            if (FindSettings.documentScope) TakeSearchStart();
            UpdateButtons();
            return;
        case kWholeWordBox: FindSettings.wholeWord = Checked(kWholeWordBox); return;
        case kIgnoreCaseBox: FindSettings.ignoreCase = Checked(kIgnoreCaseBox); return;
        case kIgnoreAttributesBox:
            FindSettings.ignoreAttributes = Checked(kIgnoreAttributesBox);
            LayoutFindChangeDialog(FindSettings.ignoreAttributes, 1);
            TakeSearchStart();
            if (!FindSettings.ignoreAttributes) SetFindStylesFromSelection();
            UpdateButtons();
            return;
        case kFindNextButton:
        case kChangeThenFindButton:
        case kChangeButton: PressSearchButton(item); return;
        case kChangeAllButton: PressChangeAll(); return;
        case kCommandTabEscape: case kCommandParagraphEscape: case kCommandNewLineEscape: {
            const std::int32_t field = FocusedField();
            if (field < 0) {
                event->result = kEventNotHandled;
                return;
            }
            InsertIntoField(field, EscapeOf(item == kCommandTabEscape ? 0 : item == kCommandParagraphEscape ? 1 : 2));
            UpdateButtons();
            return;
        }
        case kCommandPressFindNext:
            if (FlashButton(kFindNextButton) == kFrameworkOk) PressSearchButton(kFindNextButton);
            return;
        case kCommandCloseWindow: CloseCurrentDialog(kCloseAtOnce, 1, nullptr); return;
        default:
            if (item >= kCommandFirstSpecialChar && item <= kCommandLastSpecialChar) {
                const std::int32_t field = FocusedField();
                const std::uint8_t c = SpecialCharacterOfCommand(item);
                if (field >= 0 && c) {
                    InsertIntoField(field, EncodeCharForField(c));
                    UpdateButtons();
                    return;
                }
            }
            event->result = kEventNotHandled;
            return;
    }
}

}  // namespace

// ---- Rules ---------------------------------------------------------------------------------

FindChangeButtonStates DecideFindChangeButtons(const FindChangeButtonInputs& in) {
    FindChangeButtonStates out;
    if (!in.layoutWindow) return out;
    if (in.ignoreAttributes) {
        out.findNext = !in.findTextEmpty;
        out.change = in.selectionIsMatch;
        return out;
    }
    out.findNext = (in.mask & (kMaskFindStyle | kMaskFindSheet | kMaskFindFont | kMaskFindSize)) != 0 ||
                   ((in.mask & kMaskFindText) && !in.findTextEmpty);
    if (!out.findNext) return out;
    const bool changeCriterion = (in.mask & (kMaskChangeStyle | kMaskChangeFont | kMaskChangeSize | kMaskChangeSheet)) != 0 ||
                                 ((in.mask & kMaskChangeText) && in.found);
    out.change = changeCriterion && in.selectionIsMatch;
    return out;
}

void ClickFindStyleButton(std::uint8_t states[kFindStyleCount], std::int32_t index) {
    if (index < 0 || index >= kFindStyleCount) return;
    const auto anyOther = [&] {
        for (std::int32_t i = 1; i < kFindStyleCount; i++)
            if (states[i] != 0) return true;
        return false;
    };
    if (index == 0) {
        if (states[0] == 1 && anyOther()) {
            states[0] = 0;
        } else {
            states[0] = 1;
            for (std::int32_t i = 1; i < kFindStyleCount; i++) states[i] = 0;
        }
        return;
    }
    std::uint8_t& s = states[index];
    const std::uint8_t next = s == 0 ? 2 : s == 2 ? 1 : 0;
    const std::int32_t partner = kStylePartner[index];
    if (partner >= 0) {
        if (s == 0 && next == 2 && states[partner] == 1) states[partner] = 0;
        if (s == 2 && next == 1 && states[partner] == 2) states[partner] = 0;
    }
    s = next;
    if (next == 1) states[0] = 0;
    if (next == 0 && !anyOther()) states[0] = 1;
}

void TriStatesOfGroup(const std::uint8_t states[kFindStyleCount], bool groupOn, bool ignoreAttributes,
                      std::uint8_t out[kFindStyleCount]) {
    for (std::int32_t i = 0; i < kFindStyleCount; i++) {
        if (!groupOn || ignoreAttributes) out[i] = 0;
        else out[i] = states[i] == 1 ? 1 : states[i] == 2 ? kTriStateEither : 0;
    }
}

void StyleStatesFromSelection(std::uint16_t shared, std::uint16_t either, std::uint8_t states[kFindStyleCount]) {
    bool anySet = false;
    for (std::int32_t i = 1; i < kFindStyleCount; i++) {
        const std::uint16_t bit = kTypeStyleBits[i];
        states[i] = (shared & bit) ? 1 : (either & bit) ? 2 : 0;
        anySet = anySet || states[i] == 1;
    }
    states[0] = anySet ? 0 : 1;
}

std::string EncodeCharForField(std::uint8_t c) {
    const FindEscapeTables t = GetFindEscapeTables();
    for (std::int32_t i = 0; i < 13; i++)
        if (t.codes[i] == c) return std::string(1, static_cast<char>(t.escape)) + static_cast<char>(t.letters[i]);
    if (c < 0x15) return {};
    return std::string(1, static_cast<char>(c));
}

std::string NormalisePastedFindText(const std::string& pasted) {
    std::string out;
    for (std::size_t i = 0; i < pasted.size(); i++) {
        char ch = pasted[i];
        // A line end of the desktop's text is one paragraph end.
        if (ch == '\n') {
            if (i > 0 && pasted[i - 1] == '\r') continue;
            ch = '\r';
        }
        const std::string piece = EncodeCharForField(static_cast<std::uint8_t>(ch));
        if (out.size() + piece.size() > static_cast<std::size_t>(kPasteCapacity)) break;
        out += piece;
    }
    return out;
}

std::string FieldTextForClipboard(const std::string& field) {
    const FindEscapeTables t = GetFindEscapeTables();
    std::uint8_t in[256] = {}, expanded[256] = {};
    const std::size_t length = std::min<std::size_t>(field.size(), 255);
    in[0] = static_cast<std::uint8_t>(length);
    std::memcpy(in + 1, field.data(), length);
    ExpandEscapes(expanded, in);
    std::string out;
    for (int i = 1; i <= expanded[0]; i++)
        out += expanded[i] == kFindWildcard ? static_cast<char>(t.wildcards[0]) : static_cast<char>(expanded[i]);
    return out;
}

bool CheckChangeTextForWildcards(std::string* text) {
    const FindEscapeTables t = GetFindEscapeTables();
    bool removed = false;
    std::string out;
    for (std::size_t i = 0; i < text->size(); i++) {
        const std::uint8_t c = static_cast<std::uint8_t>((*text)[i]);
        if (c == t.escape && i + 1 < text->size()) {
            const std::uint8_t next = static_cast<std::uint8_t>((*text)[i + 1]);
            if (next == t.wildcards[0] || next == t.wildcards[1]) {
                removed = true;
                i++;
                continue;
            }
            // An escaped character is kept with its escape.
            out += static_cast<char>(c);
            out += static_cast<char>(next);
            i++;
            continue;
        }
        out += static_cast<char>(c);
    }
    *text = out;
    return removed;
}

// ---- The window's callback -------------------------------------------------------------------

void FindChangeDialogProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kFindChangeTemplate;
            answer->kind = kWindowPalette;
            return;
        }
        case kEventAfterCreation:
            gOpen = OpenState{};
            GetCurrentWindowId(&gOpen.window);
            SetWindowRecordFlags(0, kWindowFieldKeys, kWindowFieldKeys);
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit: ItemHit(event); return;
        case 4:  // a text field changed
            if (event->item == kChangeTextField) CheckChangeField();
            if (event->item == kFindTextField || event->item == kChangeTextField) UpdateButtons();
            return;
        case kEventFieldKey:
            event->result = FieldKey(event->item, static_cast<std::uint32_t>(event->data1)) ? kEventHandled : kEventNotHandled;
            return;
        case kEventTimer: {
            ShowFindButtonLabel(AltKeyAlone());
            if (auto* timer = reinterpret_cast<TimerEventData*>(event->data1)) timer->rearm = kLabelTimerMs;
            return;
        }
        case kEventUpdate: DocumentChanged(); return;
        case kEventBringForward:
            if (gOpen.systemWindow) sys::SetActiveWindow(gOpen.systemWindow);
            return;
        case kEventCloseRequest: return;
        case kEventWindowEnds: CloseDown(); return;
        default: event->result = kEventNotHandled; return;
    }
}

void InstallFindChangeDialog() { SetShortcutWindowCallback(kShortcutFindChangeDialog, FindChangeDialogProc); }
