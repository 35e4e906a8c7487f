#include "typography/preference_panes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/item_invalidation.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "text/font_refresh.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

// Bits of the first preference word.
constexpr std::uint16_t kPrefTypesetting = 0x0001;
constexpr std::uint16_t kPrefLeadingPercent = 0x0010;
constexpr std::uint16_t kPrefAutoKern = 0x0200;
constexpr std::uint16_t kPrefStandardEmSpace = 0x0800;
constexpr std::uint16_t kPrefAccentsForAllCaps = 0x2000;
// A mark text composition reads; any change of the Character pane clears it.
constexpr std::uint16_t kPrefCompositionMark = 0xC000;
// Bit of the option word: maintain leading is off.
constexpr std::uint32_t kOptionLeadingNotMaintained = 0x0002;

constexpr Fixed kOnePercent = 655;
constexpr Fixed kLargestIncrement = 63 << 16;
constexpr std::int16_t kIncrementFormat = 110;
constexpr std::int16_t kGridStartFormat = 116;
constexpr std::int16_t kGridIncrementFormat = 111;
constexpr std::int16_t kKernSizeFormat = 109;
constexpr std::int16_t kModeMenu = 36;
constexpr std::uint16_t kFirstAccentsVersion = 6;

std::uint16_t WithBits(std::uint16_t word, std::uint16_t mask, bool on) {
    return static_cast<std::uint16_t>(on ? word | mask : word & ~mask);
}

bool NoDocumentOpen() { return GetEditedDocumentPreferences() == GetDefaultDocumentPreferences(); }

bool Checked(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value == 1;
}

Fixed FieldValue(std::int32_t item) {
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(item, nullptr, &value, &invalid);
    return value;
}

void Enable(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); }

void RedrawDocumentView() {
    if (const GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot))
        if (port->window) sys::InvalidateWindowRect(port->window, nullptr, true);
}

// The record changed: the defaults go to the preferences file at once; a
// document's text is set again with the new values.
PrefsCommit Stored(bool document) {
    if (!document) {
        SavePreferencesFile(GetDefaultDocumentPreferencesHandle());
        return PrefsCommit::kDefaults;
    }
    MarkDocumentModified();
    RedrawDocumentView();
    ResetTextFontCache();
    RecomposeAllText(true);
    return PrefsCommit::kDocument;
}

}  // namespace

// ---- Paragraph pane -------------------------------------------------------------------

ParagraphPrefs ReadParagraphPrefs(const DocumentSettings& s) {
    ParagraphPrefs p;
    p.autoLeading = s.autoLeading;
    p.percent = s.preferenceFlags & kPrefLeadingPercent;
    p.typesetting = s.preferenceFlags & kPrefTypesetting;
    p.maintainLeading = !(s.optionFlags & kOptionLeadingNotMaintained);
    p.gridStart = s.baselineGridStart;
    p.gridIncrement = s.baselineGridIncrement;
    return p;
}

void StoreParagraphPrefs(DocumentSettings& s, const ParagraphPrefs& p) {
    s.autoLeading = p.autoLeading;
    s.preferenceFlags = WithBits(s.preferenceFlags, kPrefLeadingPercent, p.percent);
    s.preferenceFlags = WithBits(s.preferenceFlags, kPrefTypesetting, p.typesetting);
    s.optionFlags = p.maintainLeading ? s.optionFlags & ~kOptionLeadingNotMaintained
                                      : s.optionFlags | kOptionLeadingNotMaintained;
    s.baselineGridStart = p.gridStart;
    s.baselineGridIncrement = p.gridIncrement;
}

AutoLeadingParse ParseAutoLeading(const char* text, Fixed* outValue, bool* outPercent) {
    const std::string t = text ? text : "";
    bool percent = true;
    for (auto it = t.rbegin(); it != t.rend() && percent; ++it)
        percent = (*it >= '0' && *it <= '9') || *it == '.' || *it == ' ' || *it == '%';
    if (outPercent) *outPercent = percent;
    // The measurement reader takes no plus sign; "+2 pt" is the increment 2 pt.
    std::string number = t;
    const std::size_t first = number.find_first_not_of(' ');
    if (!percent && first != std::string::npos && number[first] == '+') number.erase(first, 1);
    Fixed value = 0;
    if (number.find_first_not_of(' ') == std::string::npos ||
        !TextToMeasurement(percent ? static_cast<std::int16_t>(kUnitPercent) : kIncrementFormat, 0, &value, number.c_str()))
        return AutoLeadingParse::kUnreadable;
    const Fixed low = percent ? 0 : -kLargestIncrement, high = percent ? kFixedOne : kLargestIncrement;
    if (value < low || value > high) return AutoLeadingParse::kOutOfRange;
    if (outValue) *outValue = value;
    return AutoLeadingParse::kGood;
}

void FormatAutoLeading(Fixed value, bool percent, char* buffer) {
    if (percent) {
        MeasurementToText(kUnitPercent, value, buffer);
        return;
    }
    char text[kMeasurementTextSize] = {};
    MeasurementToText(kIncrementFormat, value, text);
    std::snprintf(buffer, kMeasurementTextSize, "%s%s", value >= 0 ? "+" : "", text);
}

PrefsCommit CommitParagraphPrefs(const ParagraphPrefs& shown, const ParagraphPrefs& chosen,
                                 const MethodChoice choices[kMethodChoiceLanguages]) {
    DocumentSettings* s = GetEditedDocumentPreferences();
    if (s == nullptr) return PrefsCommit::kNothing;
    bool methodsChanged = false;
    for (int n = 0; n < kMethodChoiceLanguages && choices; ++n) methodsChanged |= choices[n].current != choices[n].initial;
    const bool document = !NoDocumentOpen();
    if (document && !methodsChanged && chosen == shown) return PrefsCommit::kNothing;
    StoreParagraphPrefs(*s, chosen);
    if (document && (s->displayFlags & kViewBaselineGrid) &&
        (chosen.gridStart != shown.gridStart || chosen.gridIncrement != shown.gridIncrement))
        RedrawDocumentView();
    // The methods' commit marks a document's list as its own, so it runs only for a change.
    if (methodsChanged) CommitMethodChoices(choices);
    return Stored(document);
}

namespace {

constexpr std::int32_t kAutoLeading = 7, kGridStart = 9, kGridIncrement = 13, kModePopup = 15, kModeLabel = 14,
                       kMaintainLeading = 16, kMethodPopup = 18, kMethodHeader = 20, kMethodList = 22;

struct ParagraphPaneState {
    ParagraphPrefs shown;
    // The auto leading as last read from its field.
    Fixed autoLeading = 0;
    bool percent = true;
    std::string shownText;  // the Auto Leading text as shown
    MethodChoice choices[kMethodChoiceLanguages];
    std::int32_t popupRow = -1;  // the list row whose method pop-up is open
};
ParagraphPaneState gParagraph;

void ShowAutoLeading(Fixed value, bool percent) {
    char text[kMeasurementTextSize] = {};
    FormatAutoLeading(value, percent, text);
    SetFieldValue(kAutoLeading, text, 0);
    gParagraph.shownText = text;
}

// The Auto Leading field read and checked; false (with error 27 posted for
// the field) when it holds no usable value.
bool TakeAutoLeading() {
    char text[256] = {};
    std::int32_t unused = 0;
    std::int16_t invalid = 0;
    ReadFieldValue(kAutoLeading, text, &unused, &invalid);
    // The shown text is rounded: left as shown, it keeps the stored value exactly.
    if (gParagraph.shownText == text) {
        gParagraph.autoLeading = gParagraph.shown.autoLeading;
        gParagraph.percent = gParagraph.shown.percent;
        return true;
    }
    Fixed value = 0;
    bool percent = true;
    if (ParseAutoLeading(text, &value, &percent) == AutoLeadingParse::kGood) {
        gParagraph.autoLeading = value;
        gParagraph.percent = percent;
        return true;
    }
    if (percent) SetMessageParams(kUnitPercent, 0, 0, kFixedOne, 0);
    else SetMessageParams(kIncrementFormat, 0, -kLargestIncrement, kLargestIncrement, 0);
    bool posted = false;
    PostControlError(kMessageValueRange, 0, kAutoLeading, &posted);
    return false;
}

void FillMethodList() {
    SetListRedraw(kMethodList, false);
    DeleteAllListRows(kMethodList);
    for (const MethodRow& row : MethodListRows(gParagraph.choices)) {
        std::int32_t at = -1;
        if (InsertListRow(kMethodList, kPositionLast, &at) != kFrameworkOk) break;
        SetListColumnText(kMethodList, at, 0, -1, row.languageName.c_str());
        SetListColumnText(kMethodList, at, 1, -1, row.methodName.c_str());
        SetListRowValue(kMethodList, at, row.language);
    }
    SetListRedraw(kMethodList, true);
}

// The method pop-up of a row: the language's methods, its current one chosen,
// shown under the row's method cell.
void FillMethodPopup(std::int32_t row) {
    std::int32_t language = -1;
    if (GetListRowValue(kMethodList, row, &language) != kFrameworkOk || language < 0 ||
        language >= kMethodChoiceLanguages)
        return;
    int selected = -1;
    const std::vector<std::string> names = MethodPopupNames(language, gParagraph.choices[language], &selected);
    DeleteAllListRows(kMethodPopup);
    for (const std::string& name : names) InsertListRowWithText(kMethodPopup, kPositionLast, -1, name.c_str());
    SelectListRow(kMethodPopup, selected);
    gParagraph.popupRow = row;
    sys::Rect cell{}, line{};
    GetListColumnRect(kMethodList, 1, &cell);
    GetListRowRect(kMethodList, row, &line);
    sys::WindowHandle pane = 0;
    GetCurrentWindowHandle(&pane);
    const sys::WindowHandle list = sys::GetDialogItem(pane, kMethodList);
    const sys::Point at = sys::ClientToScreen(list, sys::Point{cell.left, line.bottom});
    std::int32_t chosen = -1;
    ShowPopupMenuControl(kMethodPopup, at, &chosen);
}

void ChooseMethod(std::int32_t index) {
    const std::int32_t row = gParagraph.popupRow;
    std::int32_t language = -1;
    if (row < 0 || index < 0 || GetListRowValue(kMethodList, row, &language) != kFrameworkOk || language < 0 ||
        language >= kMethodChoiceLanguages)
        return;
    std::string name;
    if (!GetHyphenationMethodName(language, index + 1, &name)) return;
    gParagraph.choices[language].current = index;
    SetListColumnText(kMethodList, row, 1, -1, name.c_str());
}

void CreateParagraphControls() {
    CreateListControl(kMethodList, 0);
    std::int32_t popup = kMethodPopup, column = 0;
    CreatePopupMenuControl(&popup, 0, nullptr);
    AddListColumn(kMethodList, 0, kMethodHeader, popup, nullptr, &column);
    LayoutListColumns(kMethodList);
    CreatePopupControl(kModePopup, kModeLabel, 0, nullptr);
    CreateEditField(kGridStart, 0, 0, kGridStartFormat, 0, IntToFixed(1000), 0);
    CreateEditField(kGridIncrement, 0, 0, kGridIncrementFormat, kFixedOne, IntToFixed(144), 0);
    CreateEditField(kAutoLeading, 0, 0, kUnitText, 0, 0, 0);
    CreateCheckBox(kMaintainLeading, 0);
}

}  // namespace

void LoadParagraphPrefsPane() {
    const DocumentSettings* s = GetEditedDocumentPreferences();
    if (s == nullptr) return;
    gParagraph.shown = ReadParagraphPrefs(*s);
    gParagraph.autoLeading = gParagraph.shown.autoLeading;
    gParagraph.percent = gParagraph.shown.percent;
    LoadMethodChoices(gParagraph.choices);
    FillMethodList();
    sys::MenuHandle menu = LoadMenuResource(kModeMenu);
    if (menu) {
        const sys::MenuHandle rows = sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
        FillPopupFromMenu(kModePopup, rows, 0);
        sys::DestroyMenu(menu);
    }
    SelectListRow(kModePopup, gParagraph.shown.typesetting ? 1 : 0);
    ShowAutoLeading(gParagraph.shown.autoLeading, gParagraph.shown.percent);
    SetCheckBoxValue(kMaintainLeading, gParagraph.shown.maintainLeading ? 1 : 0);
    SetFieldValue(kGridStart, nullptr, gParagraph.shown.gridStart);
    SetFieldValue(kGridIncrement, nullptr, gParagraph.shown.gridIncrement);
}

void CommitParagraphPrefsPane() {
    ParagraphPrefs chosen = gParagraph.shown;
    chosen.maintainLeading = Checked(kMaintainLeading);
    chosen.gridStart = FieldValue(kGridStart);
    chosen.gridIncrement = FieldValue(kGridIncrement);
    std::int32_t mode = 0;
    GetListSelection(kModePopup, &mode);
    chosen.typesetting = mode == 1;
    chosen.autoLeading = gParagraph.autoLeading;
    chosen.percent = gParagraph.percent;
    CommitParagraphPrefs(gParagraph.shown, chosen, gParagraph.choices);
}

void ParagraphPrefsPaneProc(DialogEventRecord* event) {
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kParagraphPrefsTemplate;
        event->result = kEventHandled;
        return;
    }
    event->result = kEventHandled;
    switch (event->event) {
        case kEventAfterCreation: gParagraph = ParagraphPaneState{}; return;
        case kEventCreateControls: CreateParagraphControls(); return;
        case kEventInitialise: LoadParagraphPrefsPane(); return;
        case kEventFieldLeft:
            if (event->item != kAutoLeading) break;
            ClearPendingError();
            if (!TakeAutoLeading()) {
                AlertPendingError();
                event->result = kEventRefused;
            }
            return;
        case kEventItemHit:
            if (event->item == kMethodList && event->data1 == kHitCellClick && event->data2) {
                const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
                if (click->column == 1) FillMethodPopup(click->row);
                return;
            }
            if (event->item == kMethodPopup && event->data1 == kHitPopupMenuChoice) {
                ChooseMethod(static_cast<std::int32_t>(event->data2));
                return;
            }
            break;
        case kEventValidate:
            // The field may still hold typing that was never checked on leaving it.
            event->result = TakeAutoLeading() ? kEventNotHandled : kEventRefused;
            return;
        case kEventAccept: CommitParagraphPrefsPane(); return;
        default: break;
    }
    event->result = kEventNotHandled;
}

// ---- Character pane -------------------------------------------------------------------

CharacterPrefs ReadCharacterPrefs(const DocumentSettings& s) {
    CharacterPrefs c;
    std::memcpy(c.superscript, s.superscript, sizeof c.superscript);
    std::memcpy(c.subscript, s.subscript, sizeof c.subscript);
    std::memcpy(c.superior, s.superior, sizeof c.superior);
    std::memcpy(c.smallCaps, s.smallCaps, sizeof c.smallCaps);
    c.flexSpaceWidth = s.flexSpaceWidth;
    c.autoKern = s.preferenceFlags & kPrefAutoKern;
    c.autoKernAbove = s.autoKernAbove;
    c.standardEmSpace = s.preferenceFlags & kPrefStandardEmSpace;
    c.accentsForAllCaps = s.preferenceFlags & kPrefAccentsForAllCaps;
    return c;
}

void StoreCharacterPrefs(DocumentSettings& s, const CharacterPrefs& c) {
    s.preferenceFlags = WithBits(s.preferenceFlags, kPrefAutoKern, c.autoKern);
    s.preferenceFlags = WithBits(s.preferenceFlags, kPrefStandardEmSpace, c.standardEmSpace);
    s.preferenceFlags = WithBits(s.preferenceFlags, kPrefAccentsForAllCaps, c.accentsForAllCaps);
    if (c.autoKern) s.autoKernAbove = c.autoKernAbove;
    s.flexSpaceWidth = c.flexSpaceWidth;
    std::memcpy(s.superscript, c.superscript, sizeof c.superscript);
    std::memcpy(s.subscript, c.subscript, sizeof c.subscript);
    std::memcpy(s.superior, c.superior, sizeof c.superior);
    std::memcpy(s.smallCaps, c.smallCaps, sizeof c.smallCaps);
    s.preferenceFlags = static_cast<std::uint16_t>(s.preferenceFlags & ~kPrefCompositionMark);
}

bool ShowsAccentsForAllCaps(std::uint16_t documentVersion) { return documentVersion >= kFirstAccentsVersion; }

PrefsCommit CommitCharacterPrefs(const CharacterPrefs& chosen) {
    DocumentSettings* s = GetEditedDocumentPreferences();
    if (s == nullptr) return PrefsCommit::kNothing;
    const bool document = !NoDocumentOpen();
    CharacterPrefs compared = chosen;
    // A size typed while auto kerning is off is not kept, so it is no change.
    if (!chosen.autoKern) compared.autoKernAbove = s->autoKernAbove;
    if (document && compared == ReadCharacterPrefs(*s) && !(s->preferenceFlags & kPrefCompositionMark))
        return PrefsCommit::kNothing;
    StoreCharacterPrefs(*s, chosen);
    return Stored(document);
}

namespace {

// The ten scale fields in the pane's order, and where each goes in the record's.
constexpr std::int32_t kFirstScale = 14, kLastScale = 23, kAutoKernCheck = 24, kAutoKernField = 25, kFlexSpace = 27,
                       kStandardEmSpace = 28, kAccents = 29;

Fixed* ScaleOf(CharacterPrefs& c, std::int32_t item) {
    switch (item) {
        case 14: return &c.superscript[0];
        case 15: return &c.superscript[1];
        case 16: return &c.superscript[2];
        case 17: return &c.subscript[0];
        case 18: return &c.subscript[1];
        case 19: return &c.subscript[2];
        case 20: return &c.smallCaps[0];
        case 21: return &c.smallCaps[1];
        case 22: return &c.superior[0];
        case 23: return &c.superior[1];
        default: return nullptr;
    }
}

// The offsets may be 0 %, the scales not.
bool IsOffsetField(std::int32_t item) { return item == 14 || item == 17; }

CharacterPrefs gCharacterShown;

void CreateCharacterControls() {
    for (std::int32_t item = kFirstScale; item <= kLastScale; ++item)
        CreateEditField(item, 0, 0, kUnitPercent, IsOffsetField(item) ? 0 : kOnePercent, kFixedOne, 0);
    CreateEditField(kFlexSpace, 0, 0, kUnitPercent, kOnePercent, 4 * kFixedOne, 0);
    CreateEditField(kAutoKernField, 0, 0, kKernSizeFormat, IntToFixed(2), IntToFixed(720), 0);
    for (std::int32_t item : {kAutoKernCheck, kStandardEmSpace, kAccents}) CreateCheckBox(item, 0);
}

}  // namespace

void LoadCharacterPrefsPane() {
    const DocumentSettings* s = GetEditedDocumentPreferences();
    if (s == nullptr) return;
    CharacterPrefs c = ReadCharacterPrefs(*s);
    gCharacterShown = c;
    for (std::int32_t item = kFirstScale; item <= kLastScale; ++item) SetFieldValue(item, nullptr, *ScaleOf(c, item));
    SetFieldValue(kFlexSpace, nullptr, c.flexSpaceWidth);
    SetFieldValue(kAutoKernField, nullptr, c.autoKernAbove);
    SetCheckBoxValue(kAutoKernCheck, c.autoKern ? 1 : 0);
    Enable(kAutoKernField, c.autoKern);
    SetCheckBoxValue(kStandardEmSpace, c.standardEmSpace ? 1 : 0);
    SetCheckBoxValue(kAccents, c.accentsForAllCaps ? 1 : 0);
    if (!NoDocumentOpen() && !ShowsAccentsForAllCaps(s->documentVersion)) SetControlState(kAccents, kControlHidden);
}

void CommitCharacterPrefsPane() {
    CharacterPrefs c = gCharacterShown;
    for (std::int32_t item = kFirstScale; item <= kLastScale; ++item) *ScaleOf(c, item) = FieldValue(item);
    c.flexSpaceWidth = FieldValue(kFlexSpace);
    c.autoKern = Checked(kAutoKernCheck);
    if (c.autoKern) c.autoKernAbove = FieldValue(kAutoKernField);
    c.standardEmSpace = Checked(kStandardEmSpace);
    // A hidden box keeps the stored choice.
    std::int16_t state = kControlEnabled;
    GetControlState(kAccents, &state);
    if (state != kControlHidden) c.accentsForAllCaps = Checked(kAccents);
    CommitCharacterPrefs(c);
}

void CharacterPrefsPaneProc(DialogEventRecord* event) {
    if (event->event == kEventTemplateQuery) {
        reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kCharacterPrefsTemplate;
        event->result = kEventHandled;
        return;
    }
    event->result = kEventHandled;
    switch (event->event) {
        case kEventCreateControls: CreateCharacterControls(); return;
        case kEventInitialise: LoadCharacterPrefsPane(); return;
        case kEventItemHit:
            if (event->item != kAutoKernCheck) break;
            Enable(kAutoKernField, Checked(kAutoKernCheck));
            return;
        case kEventAccept: CommitCharacterPrefsPane(); return;
        default: break;
    }
    event->result = kEventNotHandled;
}
