#include <algorithm>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/document_slots.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/menu/menu.h"
#include "text/text_attributes.h"
#include "typography/paragraph_dialog.h"
#include "typography/paragraph_panes.h"
#include "ui/menu_utilities.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int32_t kLeft = 4, kFirst = 5, kRight = 6, kLeading = 7, kBefore = 8, kAfter = 9, kCharCount = 10,
                       kLineCount = 11, kStart = 12, kEnd = 13, kLockGrid = 14, kDropCaps = 15, kKeepNext = 16,
                       kKeepTogether = 17, kAllLines = 18, kStartRadio = 19, kDropGroup = 20, kKeepGroup = 21,
                       kAlignment = 22, kHj = 23, kLanguage = 24, kRuler = 1;
// Labels of the template.
constexpr std::int32_t kLeadingLabel = 33, kAlignmentLabel = 36, kHjLabel = 37, kLanguageLabel = 38,
                       kCharCountLabel = 39, kLineCountLabel = 40, kEndLabel = 41;
constexpr std::int16_t kLeadingUnit = 110;
constexpr std::int16_t kTexts = 500, kAutoRow = 48, kAutoWord = 47, kMixedHjs = 309, kMixedAlignments = 310,
                       kMixedLanguages = 311;
constexpr std::int16_t kLanguageNames = 499;
constexpr std::int16_t kImproperNumber = 25;

// Bits of the mask of values mixed on loading.
constexpr std::uint16_t kMixedAlignment = 0x1, kMixedLines = 0x2, kMixedChars = 0x4, kMixedKeepNext = 0x8,
                        kMixedAllLines = 0x10, kMixedKeepStart = 0x20, kMixedKeepEnd = 0x40, kMixedLockGrid = 0x80,
                        kMixedHj = 0x100, kMixedLanguage = 0x200;

struct FormatsState {
    std::uint16_t mixed = 0;
    std::uint16_t typed = 0;
    std::int32_t temporaryLanguageRow = -1;
    std::string leadingShown;
    Fixed leadingShownValue = 0;
    bool hasAlignmentRow = false, hasHjRow = false, hasLanguageRow = false;
    bool loaded = false;
    bool filling = false;  // the fields' own changes are not typing
    Fixed foundLeft = 0, foundFirst = 0;
    std::uint16_t foundDropCaps = 0, foundKeepTogether = 0, foundAllLines = 0;
};
FormatsState gPane;

ParagraphPaneHooks gHooks;

std::string Text(std::int16_t index) { return GetIndexedString(kTexts, index); }

bool Mixed32(Fixed v) { return v == kMixedValue; }

void SetSwitchBox(std::int32_t item, std::uint16_t value) {
    SetCheckBoxValue(item, value == kSwitchMixed ? 2 : static_cast<std::int16_t>(value != 0));
}

std::uint16_t ReadSwitchBox(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value == 2 ? kSwitchMixed : static_cast<std::uint16_t>(value != 0);
}

std::int32_t RowCount(std::int32_t item) {
    std::int32_t n = 0;
    GetListRowCount(item, &n);
    return n;
}

std::int32_t RowValue(std::int32_t item, std::int32_t row) {
    std::int32_t value = -1;
    GetListRowValue(item, row, &value);
    return value;
}

std::int32_t RowOfValue(std::int32_t item, std::int32_t value, bool skipFirst) {
    for (std::int32_t row = skipFirst ? 1 : 0; row < RowCount(item); row++)
        if (RowValue(item, row) == value) return row;
    return -1;
}

// The mixed row sits on top while the value is mixed.
bool UpdateMixedRow(std::int32_t item, std::int32_t value, const std::string& text, bool hasMixedRow) {
    if (value == kMixedByte && !hasMixedRow) {
        InsertListRowWithText(item, 0, -1, text.c_str());
        SetListRowValue(item, 0, kMixedByte);
        return true;
    }
    if (value != kMixedByte && hasMixedRow) {
        DeleteListRow(item, 0);
        if (gPane.temporaryLanguageRow > 0 && item == kLanguage) gPane.temporaryLanguageRow--;
        return false;
    }
    return hasMixedRow;
}

void EnableDropCapAndKeepFields(std::uint16_t dropCaps, std::uint16_t keepTogether) {
    const std::int16_t drop = dropCaps == 1 ? kControlEnabled : kControlDisabled;
    for (std::int32_t item : {kCharCountLabel, kCharCount, kLineCountLabel, kLineCount}) SetControlState(item, drop);
    const std::int16_t keep = keepTogether == 1 ? kControlEnabled : kControlDisabled;
    for (std::int32_t item : {kAllLines, kStartRadio, kStart, kEndLabel, kEnd}) SetControlState(item, keep);
}

void RemoveTemporaryLanguage() {
    if (gPane.temporaryLanguageRow < 0) return;
    DeleteListRow(kLanguage, gPane.temporaryLanguageRow);
    gPane.temporaryLanguageRow = -1;
}

// A language the pop-up does not list is shown in a row of its own, in
// alphabetical place, while the pane is open.
std::int32_t LanguageRow(std::int32_t code) {
    const std::int32_t row = RowOfValue(kLanguage, code, gPane.hasLanguageRow);
    if (row >= 0) return row;
    RemoveTemporaryLanguage();
    const std::string name = GetIndexedString(kLanguageNames, static_cast<std::int16_t>(code + 1));
    std::int32_t at = gPane.hasLanguageRow ? 1 : 0;
    for (; at < RowCount(kLanguage); at++) {
        char text[256] = {};
        GetListRowText(kLanguage, at, sizeof text, text, nullptr);
        if (CompareSystemTextNoCase(text, name.c_str()) > 0) break;
    }
    InsertListRowWithText(kLanguage, at, -1, name.c_str());
    SetListRowValue(kLanguage, at, code);
    gPane.temporaryLanguageRow = at;
    return at;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The auto word in any capitals, as the leading reads it.
bool IsAutoWord(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first != std::string::npos && CompareSystemTextNoCase(text.c_str() + first, Text(kAutoWord).c_str()) == 0;
}

std::string LeadingText(Fixed leading) {
    if (!gHooks.formatLeading) return "";
    if (Mixed32(leading)) return gHooks.formatLeading(leading, 0);
    return gHooks.formatLeading(leading & ~1, static_cast<std::int16_t>(leading & 1));
}

void FillParaFormatsControlsNow(const ParaDialogWork& work);

void FillParaFormatsControls(const ParaDialogWork& work) {
    gPane.filling = true;
    FillParaFormatsControlsNow(work);
    gPane.filling = false;
}

void FillParaFormatsControlsNow(const ParaDialogWork& work) {
    const ParaAttributeSet& a = work.record.paragraph;
    const std::uint16_t* s = work.switches;
    gPane.hasAlignmentRow = UpdateMixedRow(kAlignment, a.alignment, Text(kMixedAlignments), gPane.hasAlignmentRow);
    gPane.hasHjRow = UpdateMixedRow(kHj, a.hjIndex == kMixedByte ? kMixedByte : a.hjIndex, Text(kMixedHjs), gPane.hasHjRow);
    const std::int32_t language = static_cast<std::uint8_t>(a.language) == kMixedByte ? kMixedByte : a.language;
    gPane.hasLanguageRow = UpdateMixedRow(kLanguage, language, Text(kMixedLanguages), gPane.hasLanguageRow);
    if (!gPane.loaded) {
        gPane.loaded = true;
        gPane.foundLeft = a.leftIndent;
        gPane.foundFirst = a.firstIndent;
        gPane.foundDropCaps = s[kSwitchDropCaps];
        gPane.foundKeepTogether = s[kSwitchKeepTogether];
        gPane.foundAllLines = s[kSwitchAllLines];
        std::uint16_t& m = gPane.mixed;
        m = 0;
        if (gPane.hasAlignmentRow) m |= kMixedAlignment;
        if (gPane.hasHjRow) m |= kMixedHj;
        if (gPane.hasLanguageRow) m |= kMixedLanguage;
        if (a.dropCapLines == kMixedByte) m |= kMixedLines;
        if (a.dropCapChars == kMixedByte) m |= kMixedChars;
        if (s[kSwitchKeepWithNext] == kSwitchMixed) m |= kMixedKeepNext;
        if (s[kSwitchAllLines] == kSwitchMixed) m |= kMixedAllLines;
        if (a.keepStartLines == kMixedByte) m |= kMixedKeepStart;
        if (a.keepEndLines == kMixedByte) m |= kMixedKeepEnd;
        if (s[kSwitchLockToGrid] == kSwitchMixed) m |= kMixedLockGrid;
    }
    SetSwitchBox(kLockGrid, s[kSwitchLockToGrid]);
    SetSwitchBox(kKeepNext, s[kSwitchKeepWithNext]);
    SetSwitchBox(kKeepTogether, s[kSwitchKeepTogether]);
    SetSwitchBox(kDropCaps, s[kSwitchDropCaps]);
    if (s[kSwitchKeepTogether] == 1 && s[kSwitchAllLines] != kSwitchMixed)
        SetRadioGroupValue(s[kSwitchAllLines] ? kAllLines : kStartRadio);
    else
        ClearRadioGroup(kAllLines);
    auto count = [](std::uint8_t value, bool off, std::uint8_t shown) -> Fixed {
        if (value == kMixedByte) return kMixedValue;
        return IntToFixed(off || value == 0 ? shown : value);
    };
    const bool keepOff = s[kSwitchKeepTogether] != 1;
    SetFieldValue(kStart, nullptr, a.keepStartLines == 0 || keepOff ? count(a.keepStartLines, true, 2) : count(a.keepStartLines, false, 2));
    SetFieldValue(kEnd, nullptr, a.keepEndLines == 0 || keepOff ? count(a.keepEndLines, true, 2) : count(a.keepEndLines, false, 2));
    SetFieldValue(kCharCount, nullptr, count(a.dropCapChars, false, 1));
    SetFieldValue(kLineCount, nullptr, count(a.dropCapLines, false, 3));
    EnableDropCapAndKeepFields(s[kSwitchDropCaps], s[kSwitchKeepTogether]);
    SelectListRow(kHj, a.hjIndex == kMixedByte ? 0 : std::max<std::int32_t>(0, RowOfValue(kHj, a.hjIndex, gPane.hasHjRow)));
    SelectListRow(kAlignment, a.alignment == kMixedByte ? 0 : a.alignment + (gPane.hasAlignmentRow ? 1 : 0));
    SelectListRow(kLanguage, language == kMixedByte ? 0 : LanguageRow(language));
    SetFieldValue(kLeft, nullptr, a.leftIndent);
    SetFieldValue(kFirst, nullptr, a.firstIndent);
    SetFieldValue(kRight, nullptr, a.rightIndent);
    SetFieldValue(kBefore, nullptr, a.spaceBefore);
    SetFieldValue(kAfter, nullptr, a.spaceAfter);
    gPane.leadingShown = LeadingText(a.leading);
    gPane.leadingShownValue = a.leading;
    // The field shows the leading's own text: "auto", or a sign for an increment.
    if (a.leading == 0) SetComboFieldValue(kLeading, nullptr, 0, 0);
    else SetComboFieldValue(kLeading, nullptr, Mixed32(a.leading) ? a.leading : a.leading & ~1, -1);
    SetDialogItemText(kLeading, gPane.leadingShown.c_str());
}

Fixed ReadField(std::int32_t item, Fixed keep) {
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(item, nullptr, &value, &invalid);
    return invalid ? keep : value;
}

std::uint8_t ReadCount(std::int32_t item, std::uint8_t keep) {
    const Fixed value = ReadField(item, keep == kMixedByte ? kMixedValue : IntToFixed(keep));
    if (Mixed32(value)) return kMixedByte;
    return static_cast<std::uint8_t>(std::clamp(value >> 16, 0, 254));
}

void ReadParaFormatsControls(ParaDialogWork* work) {
    ParaAttributeSet& a = work->record.paragraph;
    std::uint16_t* s = work->switches;
    s[kSwitchLockToGrid] = ReadSwitchBox(kLockGrid);
    s[kSwitchKeepWithNext] = ReadSwitchBox(kKeepNext);
    s[kSwitchDropCaps] = ReadSwitchBox(kDropCaps);
    if (s[kSwitchDropCaps] == 1) {
        a.dropCapChars = ReadCount(kCharCount, a.dropCapChars);
        a.dropCapLines = ReadCount(kLineCount, a.dropCapLines);
    } else if (s[kSwitchDropCaps] == 0) {
        a.dropCapChars = 0;
        a.dropCapLines = 0;
    }
    s[kSwitchKeepTogether] = ReadSwitchBox(kKeepTogether);
    if (s[kSwitchKeepTogether] == 1) {
        std::int32_t radio = 0;
        GetRadioGroupValue(kAllLines, &radio);
        if (radio == kStartRadio) {
            s[kSwitchAllLines] = 0;
            a.keepStartLines = ReadCount(kStart, a.keepStartLines);
            a.keepEndLines = ReadCount(kEnd, a.keepEndLines);
        } else {
            s[kSwitchAllLines] = radio == kAllLines ? 1 : kSwitchMixed;
        }
    }
    std::int32_t row = 0;
    GetListSelection(kAlignment, &row);
    a.alignment = gPane.hasAlignmentRow && row == 0 ? kMixedByte
                                                    : static_cast<std::uint8_t>(row - (gPane.hasAlignmentRow ? 1 : 0));
    GetListSelection(kHj, &row);
    // The mixed row leaves each paragraph its own H&J, even after another row was chosen.
    if (gPane.hasHjRow && row == 0) a.hjIndex = kMixedByte;
    else if (row >= 0) a.hjIndex = static_cast<std::int16_t>(RowValue(kHj, row));
    GetListSelection(kLanguage, &row);
    if (row >= 0) {
        const std::int32_t code = RowValue(kLanguage, row);
        a.language = static_cast<std::int8_t>(gPane.hasLanguageRow && row == 0 ? kMixedByte : code);
    }
    a.leftIndent = ReadField(kLeft, a.leftIndent);
    a.firstIndent = ReadField(kFirst, a.firstIndent);
    a.rightIndent = ReadField(kRight, a.rightIndent);
    a.spaceBefore = ReadField(kBefore, a.spaceBefore);
    a.spaceAfter = ReadField(kAfter, a.spaceAfter);
    char text[256] = {};
    std::int32_t value = 0, picked = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kLeading, text, &value, &invalid, &picked);
    if (!invalid || Blank(text) || text == gPane.leadingShown || IsAutoWord(text))
        a.leading = ReadLeadingText(text, gPane.leadingShown, gPane.leadingShownValue, value, Text(kAutoWord));
}

// The Style menu's Alignment rows, found by the command of their first row
// (Left) so that every interface language finds them.
void FillAlignmentPopup() {
    constexpr std::int32_t kAlignLeftCommand = 1101;
    sys::MenuHandle root = 0;
    if (const sys::MenuHandle alignments = LoadSubmenuStartingWith(kAlignLeftCommand, &root)) {
        FillPopupFromMenu(kAlignment, alignments, 0);
        for (std::int32_t row = 0; row < RowCount(kAlignment); row++) SetListRowValue(kAlignment, row, row);
    }
    if (root) sys::DestroyMenu(root);
}

void FillHjPopup() {
    const bool document = CurrentDocumentSlot >= 0 && CurrentDocument;
    const Handle table = document ? CurrentDocument->hjList : LoadResourceByType(MakeFourCharCode("HJHL"), 1);
    const std::int32_t count = table != kNoHandle ? GetHandleSize(table) / kHJBytes : 0;
    for (std::int32_t i = 0; i < count; i++) {
        char name[kStyleNameBytes] = {};
        std::memcpy(name, DerefHandleAs<HJRecord>(table)[i].name, kStyleNameBytes - 1);
        std::int32_t at = 0;
        for (; at < RowCount(kHj); at++) {
            char text[256] = {};
            GetListRowText(kHj, at, sizeof text, text, nullptr);
            if (CompareSystemTextNoCase(text, name) > 0) break;
        }
        InsertListRowWithText(kHj, at, -1, name);
        SetListRowValue(kHj, at, i);
    }
    if (!document && table != kNoHandle) ReleaseResourceHandle(table);
}

void FillLanguagePopup() {
    if (!gHooks.buildLanguagePopup) return;
    const sys::MenuHandle menu = sys::NewPopupMenu();
    std::int16_t codes[100] = {};
    gHooks.buildLanguagePopup(menu, codes, false);
    FillPopupFromMenu(kLanguage, menu, 0);
    for (std::int32_t row = 0; row < RowCount(kLanguage) && row < 100; row++) SetListRowValue(kLanguage, row, codes[row]);
    sys::DestroyMenu(menu);
}

// An indent typed into field 4, 5 or 6 that reads as a value goes into the working record.
void MoveMarkerToTypedIndent(ParaDialogWork* work, std::int32_t item) {
    char text[256] = {};
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(item, text, &value, &invalid);
    if (invalid || text[0] == 0 || value == kMixedValue) return;
    ParaAttributeSet& a = work->record.paragraph;
    (item == kLeft ? a.leftIndent : item == kFirst ? a.firstIndent : a.rightIndent) = value;
    RefreshParagraphRuler();
}

void Initialise(const ParaDialogWork& work) {
    gPane = FormatsState{};
    AddComboFieldRow(kLeading, Text(kAutoRow).c_str(), 0);
    FillHjPopup();
    FillAlignmentPopup();
    FillLanguagePopup();
    FillParaFormatsControls(work);
    // Over the text box the ruler is a window of its own.
    if (GetParagraphRulerWindow()) SetControlState(kRuler, kControlHidden);
    RefreshParagraphRuler();
}

// The framework checks edit fields only: the leading's text (other than the
// one it was shown with, the auto word or nothing) is checked here, between
// the bounds given, in the field's unit.
bool LeadingInRange(Fixed low, Fixed high) {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kLeading, text, &value, &invalid, &row);
    if (row >= 0 || Blank(text) || IsAutoWord(text)) return true;
    if (!invalid && value >= low && value <= high) return true;
    if (invalid && text == gPane.leadingShown) return true;
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    Fixed parsed = 0;
    constexpr std::int16_t kWord = static_cast<std::int16_t>(kLeading << 8 | kLeading);
    return !ReadItemValueInRange(GetFrameworkSystemWindow(pane), kLeading, low, high, kLeadingUnit, 0,
                                 kMessageValueRange, kWord, &parsed);
}

bool PostRange(std::int32_t item, Fixed low, Fixed high, std::int16_t priority) {
    std::int16_t outside = 0;
    bool posted = false;
    CheckFieldRange(item, &low, &high, priority, &outside, &posted);
    return outside == 0;
}

bool Validate(ParaDialogWork* work) {
    ReadParaFormatsControls(work);
    const ParaAttributeSet& a = work->record.paragraph;
    const Fixed largest = GetLargestParagraphIndent();
    bool good = true;
    const ParaFoundValues* found = GetParagraphFoundValues();
    const ParaIndentExtremes extremes = found ? found->extremes : ParaIndentExtremes{};
    const ParaIndentRanges r = GetParaIndentRanges(a.leftIndent, a.firstIndent, gPane.foundLeft, gPane.foundFirst, extremes, largest);
    if (r.checkLeft) good = PostRange(kLeft, r.left.low, r.left.high, static_cast<std::int16_t>(kLeft)) && good;
    if (r.checkFirst) good = PostRange(kFirst, r.first.low, r.first.high, static_cast<std::int16_t>(kFirst)) && good;
    // An absolute leading may not be negative; an increment may.
    const bool absolute = !Mixed32(a.leading) && !(a.leading & 1);
    good = LeadingInRange(absolute ? 0 : IntToFixed(-1080), IntToFixed(1080)) && good;
    // A style sheet always has a leading of its own, so emptying it is refused
    // there too.
    if (Mixed32(a.leading) && !Mixed32(gPane.leadingShownValue)) {
        // The priority word 0xFF07: a negative priority byte, ahead of every
        // other message, and the leading (item 7) to take the focus.
        constexpr std::int16_t kAheadOfAll = -249;
        PostPendingError(kImproperNumber, kAheadOfAll);
        good = false;
    }
    if (!IsParagraphDialogStyleMode()) {
        // Counts left empty where the selection's paragraphs are to get them.
        bool posted = false;
        const std::uint16_t* s = work->switches;
        auto empty = [](std::int32_t item) {
            char text[64] = {};
            GetDialogItemText(item, text, sizeof text);
            return Blank(text);
        };
        std::int32_t radio = 0;
        GetRadioGroupValue(kAllLines, &radio);
        // Only where this dialog turns them on: an empty count of paragraphs
        // that had them already leaves each its own.
        const bool startWasOn = gPane.foundKeepTogether == 1 && gPane.foundAllLines == 0;
        if (s[kSwitchKeepTogether] == 1 && radio == kStartRadio && !startWasOn) {
            for (std::int32_t item : {kStart, kEnd})
                if (empty(item)) {
                    PostControlError(kImproperNumber, static_cast<std::int16_t>(item), item, &posted);
                    good = false;
                }
        }
        if (s[kSwitchDropCaps] == 1 && gPane.foundDropCaps != 1) {
            for (std::int32_t item : {kCharCount, kLineCount})
                if (empty(item)) {
                    PostControlError(kImproperNumber, static_cast<std::int16_t>(item), item, &posted);
                    good = false;
                }
        }
    }
    return good;
}

// Selection mode: each value that differs from the selection's and is not
// mixed is set, in this order.
void ApplyFormatsToSelection(const ParaDialogWork& work) {
    const Handle story = GetParagraphDialogStory();
    if (story == kNoHandle) return;
    const ParaAttributeSet& a = work.record.paragraph;
    const std::uint16_t* s = work.switches;
    bool changed = false;
    auto current = [&](std::int16_t n) { return GetParaAttribute(story, n, nullptr); };
    auto set = [&](std::int16_t n, std::int32_t value) {
        SetParaAttribute(story, n, value, nullptr);
        changed = true;
    };
    auto setFixed = [&](std::int16_t n, Fixed value) {
        if (!Mixed32(value) && value != current(n)) set(n, value);
    };
    auto setSwitch = [&](std::int16_t n, std::uint16_t value) {
        if (value != kSwitchMixed && static_cast<std::int32_t>(value) != current(n)) set(n, value);
    };
    auto setByte = [&](std::int16_t n, std::int32_t value) {
        if (value != kMixedByte && value != current(n)) set(n, value);
    };
    setFixed(26, a.leftIndent);
    setFixed(27, a.firstIndent);
    setFixed(28, a.rightIndent);
    setFixed(30, a.spaceBefore);
    setFixed(31, a.spaceAfter);
    if (!Mixed32(a.leading)) {
        const std::int32_t leading = current(29);
        if (Mixed32(leading) || (leading & ~1) != (a.leading & ~1)) set(29, a.leading & ~1);
        const std::int32_t incremental = current(3);
        if (incremental != (a.leading & 1) || Mixed32(gPane.leadingShownValue)) set(3, a.leading & 1);
    }
    setSwitch(2, s[kSwitchLockToGrid]);
    setSwitch(1, s[kSwitchKeepWithNext]);
    setSwitch(4, s[kSwitchKeepTogether]);
    setSwitch(5, s[kSwitchAllLines]);
    setByte(21, a.keepStartLines);
    setByte(22, a.keepEndLines);
    setByte(24, a.hjIndex);
    setByte(18, a.alignment);
    setByte(19, a.dropCapLines);
    setByte(20, a.dropCapChars);
    setByte(25, static_cast<std::uint8_t>(a.language));
    if (changed) MarkParagraphDialogChanged();
}

void NoteTypedChange() {
    if (gPane.typed == 0) return;
    gPane.typed = 0;
    NoteParagraphDialogChange();
}

}  // namespace

void SetParagraphPaneHooks(const ParagraphPaneHooks& hooks) { gHooks = hooks; }

void ShowIndentsOnFormatsPage(const ParaDialogWork& work, const ParaAttributeSet& before) {
    const std::uint32_t page = GetParagraphFormatsPage();
    if (page == 0 || PushCurrentWindow(page) != kFrameworkOk) return;
    const ParaAttributeSet& a = work.record.paragraph;
    gPane.filling = true;
    if (a.leftIndent != before.leftIndent) SetFieldValue(kLeft, nullptr, a.leftIndent);
    if (a.firstIndent != before.firstIndent) SetFieldValue(kFirst, nullptr, a.firstIndent);
    if (a.rightIndent != before.rightIndent) SetFieldValue(kRight, nullptr, a.rightIndent);
    gPane.filling = false;
    PopCurrentWindow();
}
const ParagraphPaneHooks& GetParagraphPaneHooks() { return gHooks; }

void DeriveParaSwitches(ParaDialogWork* work) {
    const ParaAttributeSet& a = work->record.paragraph;
    std::uint16_t* s = work->switches;
    s[kSwitchDropCaps] = a.dropCapLines != 0 || a.dropCapChars != 0;
    constexpr int kAttributes[kParaSwitchCount] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 1; i < kParaSwitchCount; i++) s[i] = (a.flags & ParaFlagBit(kAttributes[i])) ? 1 : 0;
    work->record.paragraph.leading = (a.leading & ~1) | ((a.flags & ParaFlagBit(3)) ? 1 : 0);
}

void StoreFormatsIntoStyle(const ParaDialogWork& work, ParaStyleRecord* style) {
    const ParaAttributeSet& a = work.record.paragraph;
    ParaAttributeSet& to = style->paragraph;
    to.alignment = a.alignment;
    to.dropCapLines = a.dropCapLines;
    to.dropCapChars = a.dropCapChars;
    to.keepStartLines = a.keepStartLines;
    to.keepEndLines = a.keepEndLines;
    to.hjIndex = a.hjIndex;
    to.language = a.language;
    to.leftIndent = a.leftIndent;
    to.firstIndent = a.firstIndent;
    to.rightIndent = a.rightIndent;
    to.spaceBefore = a.spaceBefore;
    to.spaceAfter = a.spaceAfter;
    to.leading = a.leading & ~1;
    const std::uint16_t* s = work.switches;
    const std::pair<int, bool> bits[] = {{1, s[kSwitchKeepWithNext] == 1},
                                         {2, s[kSwitchLockToGrid] == 1},
                                         {3, (a.leading & 1) != 0},
                                         {4, s[kSwitchKeepTogether] == 1},
                                         {5, s[kSwitchAllLines] == 1}};
    for (const auto& [attribute, on] : bits)
        to.flags = static_cast<std::uint16_t>(on ? to.flags | ParaFlagBit(attribute) : to.flags & ~ParaFlagBit(attribute));
}

Fixed ReadLeadingText(const std::string& text, const std::string& shown, Fixed shownValue, Fixed parsed,
                      const std::string& autoWord) {
    if (text == shown) return shownValue;
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return kMixedValue;
    const std::string trimmed = text.substr(first);
    if (CompareSystemTextNoCase(trimmed.c_str(), autoWord.c_str()) == 0) return 0;
    const bool incremental = trimmed[0] == '+' || trimmed[0] == '-';
    return (parsed & ~1) | (incremental ? 1 : 0);
}

std::uint16_t NextCheckBoxValue(std::uint16_t value, bool mixedOnLoading) {
    if (!mixedOnLoading) return value == 1 ? 0 : 1;
    if (value == 1) return 0;
    if (value == 0) return kSwitchMixed;
    return 1;
}

FixedBounds FirstLineBounds(Fixed left, Fixed smallestLeft, Fixed largestLeft, Fixed largest) {
    if (Mixed32(left)) return {-smallestLeft, largest - largestLeft};
    return {-left, largest - left};
}

ParaIndentRanges GetParaIndentRanges(Fixed left, Fixed first, Fixed foundLeft, Fixed foundFirst,
                                     const ParaIndentExtremes& extremes, Fixed largest) {
    ParaIndentRanges r;
    r.checkLeft = !Mixed32(left);
    r.left = {0, largest};
    Fixed smallestFirst = 0, largestFirst = 0;
    if (Mixed32(foundLeft) && Mixed32(foundFirst) && Mixed32(first)) {
        smallestFirst = extremes.smallestFirst;
        largestFirst = extremes.largestFirst;
    } else if (!Mixed32(first) && first == foundFirst && left != foundLeft) {
        smallestFirst = largestFirst = first;
    }
    if (smallestFirst < 0) r.left.low = -smallestFirst;
    if (largestFirst > 0) r.left.high = largest - largestFirst;
    r.checkFirst = !Mixed32(first);
    r.first = FirstLineBounds(left, extremes.smallestLeft, extremes.largestLeft, largest);
    return r;
}

// After a load or a refresh the focus goes back to the field the dialog was
// opened for (Leading...'s leading) while this page is shown.
static void FocusGivenItem() {
    const std::int32_t item = GetParagraphDialogFocusItem();
    if (item == 0) return;
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    if (IsCurrentTabPage(pane)) SetControlFocus(item, 0);
}

void ParaFormatsPane(DialogEventRecord* event) {
    event->result = kEventHandled;
    ParaDialogWork* work = GetParagraphDialogWork();
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kFormatsPaneTemplate;
            return;
        case kEventCreateControls: {
            const Fixed largest = GetLargestParagraphIndent();
            CreateEditField(kLeft, 0, 0, kUnitDocumentHorizontal, 0, largest, 0);
            CreateEditField(kFirst, 0, 0, kUnitDocumentHorizontal, -largest, largest, 0);
            CreateEditField(kRight, 0, 0, kUnitDocumentHorizontal, 0, largest, 0);
            CreateComboField(0, 0, 0, kLeadingUnit, IntToFixed(-1080), IntToFixed(1080), 0, kLeading, kLeadingLabel, 0,
                             nullptr);
            CreateEditField(kBefore, 0, 0, kUnitDocumentVertical, 0, IntToFixed(1080), 0);
            CreateEditField(kAfter, 0, 0, kUnitDocumentVertical, 0, IntToFixed(1080), 0);
            CreateEditField(kCharCount, 0, 0, kUnitNumber, IntToFixed(1), IntToFixed(127), 0);
            CreateEditField(kLineCount, 0, 0, kUnitNumber, IntToFixed(2), IntToFixed(16), 0);
            CreateEditField(kStart, 0, 0, kUnitNumber, IntToFixed(1), IntToFixed(50), 0);
            CreateEditField(kEnd, 0, 0, kUnitNumber, IntToFixed(1), IntToFixed(50), 0);
            CreateRadioGroup(kAllLines, kStartRadio, 0);
            CreatePopupControl(kAlignment, kAlignmentLabel, 0, nullptr);
            CreatePopupControl(kHj, kHjLabel, 0, nullptr);
            CreatePopupControl(kLanguage, kLanguageLabel, 0, nullptr);
            for (std::int32_t item : {kLockGrid, kKeepNext, kKeepTogether, kDropCaps}) CreateCheckBox(item, 0);
            (void)kDropGroup;
            (void)kKeepGroup;
            CreateTabRuler(kRuler);
            return;
        }
        case kEventInitialise:
            if (work) Initialise(*work);
            return;
        case 4:  // typing
            if (gPane.filling) return;
            if (event->item >= kLeft && event->item <= kAfter) {
                gPane.typed |= static_cast<std::uint16_t>(1u << (event->item - kLeft));
                // The ruler over the text box shows a typed indent at once.
                if (event->item <= kRight && work && GetParagraphRulerWindow()) MoveMarkerToTypedIndent(work, event->item);
            } else if ((event->item == kCharCount || event->item == kLineCount) && work &&
                       work->switches[kSwitchDropCaps] != 1) {
                work->switches[kSwitchDropCaps] = 1;
                SetSwitchBox(kDropCaps, 1);
                EnableDropCapAndKeepFields(1, work->switches[kSwitchKeepTogether]);
                gPane.typed |= static_cast<std::uint16_t>(1u << (event->item - kLeft));
            } else if ((event->item == kStart || event->item == kEnd) && work) {
                SetRadioGroupValue(kStartRadio);
                work->switches[kSwitchAllLines] = 0;
                if (work->switches[kSwitchKeepTogether] != 1) {
                    work->switches[kSwitchKeepTogether] = 1;
                    SetSwitchBox(kKeepTogether, 1);
                    EnableDropCapAndKeepFields(work->switches[kSwitchDropCaps], 1);
                }
                gPane.typed |= static_cast<std::uint16_t>(1u << (event->item - kLeft));
            } else if (event->item == kCharCount || event->item == kLineCount) {
                gPane.typed |= static_cast<std::uint16_t>(1u << (event->item - kLeft));
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kEventFieldLeft: NoteTypedChange(); return;
        case kEventItemHit: {
            if (!work || gPane.filling) return;
            if (event->item == kRuler) {
                // Indents typed but not yet read count before a marker moves.
                if (event->data1 == kRulerMouseDown) ReadParaFormatsControls(work);
                gPane.filling = true;
                HandleParagraphRulerHit(event, work, true);
                gPane.filling = false;
                return;
            }
            std::uint16_t* s = work->switches;
            switch (event->item) {
                case kLockGrid:
                case kKeepNext: {
                    const bool lock = event->item == kLockGrid;
                    std::uint16_t& v = s[lock ? kSwitchLockToGrid : kSwitchKeepWithNext];
                    v = NextCheckBoxValue(v, (gPane.mixed & (lock ? kMixedLockGrid : kMixedKeepNext)) != 0);
                    SetSwitchBox(event->item, v);
                    NoteParagraphDialogChange();
                    return;
                }
                case kDropCaps: {
                    std::uint16_t& v = s[kSwitchDropCaps];
                    v = v == 0 ? 1 : 0;
                    SetSwitchBox(kDropCaps, v);
                    if (v == 1) {
                        ParaAttributeSet& a = work->record.paragraph;
                        SetFieldValue(kCharCount, nullptr, IntToFixed(a.dropCapChars == 0 || a.dropCapChars == kMixedByte ? 1 : a.dropCapChars));
                        SetFieldValue(kLineCount, nullptr, IntToFixed(a.dropCapLines == 0 || a.dropCapLines == kMixedByte ? 3 : a.dropCapLines));
                    }
                    EnableDropCapAndKeepFields(v, s[kSwitchKeepTogether]);
                    NoteParagraphDialogChange();
                    return;
                }
                case kKeepTogether: {
                    std::uint16_t& v = s[kSwitchKeepTogether];
                    v = v == 0 ? 1 : 0;
                    SetSwitchBox(kKeepTogether, v);
                    if (v == 1 && s[kSwitchAllLines] != kSwitchMixed)
                        SetRadioGroupValue(s[kSwitchAllLines] ? kAllLines : kStartRadio);
                    else if (v == 1)
                        ClearRadioGroup(kAllLines);
                    EnableDropCapAndKeepFields(s[kSwitchDropCaps], v);
                    NoteParagraphDialogChange();
                    return;
                }
                case kAllLines:
                case kStartRadio:
                    s[kSwitchAllLines] = event->item == kAllLines ? 1 : 0;
                    if (s[kSwitchKeepTogether] != 1) {
                        s[kSwitchKeepTogether] = 1;
                        SetSwitchBox(kKeepTogether, 1);
                        EnableDropCapAndKeepFields(s[kSwitchDropCaps], 1);
                    }
                    NoteParagraphDialogChange();
                    return;
                case kAlignment:
                case kHj:
                case kLanguage:
                    if (event->data1 == kHitSelectionChanged) {
                        ReadParaFormatsControls(work);
                        NoteParagraphDialogChange();
                    }
                    return;
                case kLeading:
                    if (event->data1 == kHitSelectionChanged) NoteParagraphDialogChange();
                    return;
                default: event->result = kEventNotHandled; return;
            }
        }
        case kEventPageShown:
            NoteParagraphPageShown(true);
            if (work && !IsParagraphDialogStyleMode()) {
                SetFieldValue(kLeft, nullptr, work->record.paragraph.leftIndent);
                SetFieldValue(kFirst, nullptr, work->record.paragraph.firstIndent);
                SetFieldValue(kRight, nullptr, work->record.paragraph.rightIndent);
            }
            RefreshParagraphRuler();
            return;
        case kEventPageHidden:
            if (work && IsParagraphDialogStyleMode()) {
                ReadParaFormatsControls(work);
                if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreFormatsIntoStyle(*work, style);
            }
            return;
        case kEventValidate:
            if (work && !Validate(work)) event->result = kEventRefused;
            return;
        case kEventAccept:
        case kEventApply:
            if (!work || !ParagraphPaneApplies()) return;
            if (!IsParagraphDialogStyleMode() && !PrepareParagraphTextChange()) return;
            ReadParaFormatsControls(work);
            if (IsParagraphDialogStyleMode()) {
                if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreFormatsIntoStyle(*work, style);
            } else {
                ApplyFormatsToSelection(*work);
            }
            return;
        case kEventPageStore:
            if (event->data1) ReadParaFormatsControls(reinterpret_cast<ParaDialogWork*>(event->data1));
            return;
        case kEventPageLoad:
            if (event->data1 && work) {
                FillParaFormatsControls(*reinterpret_cast<ParaDialogWork*>(event->data1));
                ReadParaFormatsControls(work);
                RefreshParagraphRuler();
                FocusGivenItem();
            }
            return;
        case kEventPageRefresh:
            if (work) {
                FillParaFormatsControls(*work);
                RefreshParagraphRuler();
                FocusGivenItem();
            }
            return;
        case kEventWindowEnds:
            NoteParagraphPaneClosed();
            RemoveTemporaryLanguage();
            gPane = FormatsState{};
            return;
        default: event->result = kEventNotHandled; return;
    }
}
