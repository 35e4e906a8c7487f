#include "typography/edit_char_style_dialog.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "text/style_records.h"
#include "typography/character_dialog.h"
#include "typography/style_edit.h"
#include "typography/style_keys.h"
#include "typography/style_sheets_dialog.h"
#include "typography/style_tables.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace {

constexpr std::int32_t kOk = 1, kNameLabel = 4, kName = 5, kKeyLabel = 6, kKey = 7, kBasedOnLabel = 8, kBasedOn = 9,
                       kTabs = 10, kDescription = 11;
constexpr std::int16_t kNameMissing = 150;
constexpr std::int16_t kNameInUse = 151;
constexpr std::int16_t kKeyInUse = 75;
constexpr std::int16_t kInvalidCharacter = 149;

constexpr std::int16_t kCharacterStyleSheetText = 237;
constexpr std::uint32_t kEventSwap = kEventRevert;

struct Snapshot {
    char name[kStyleNameBytes];
    std::uint16_t keyCode;
    std::uint8_t keyModifiers;
    std::uint8_t keyScanCode;
    std::int16_t basedOn;
};

// The edit copies as they were before the undo toggle first stored the
// dialog's values, so that Cancel can put them back.
struct StoredTables {
    bool taken = false;
    std::vector<std::uint8_t> table, basedOnUse, nextUse, styleUse, keys, work;
    std::int16_t charCount = 0, keyCount = 0;
};

std::vector<std::uint8_t> BytesOf(Handle h) {
    const std::int32_t size = GetHandleSize(h);
    if (h == kNoHandle || size <= 0) return {};
    const auto* bytes = DerefHandleAs<std::uint8_t>(h);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void PutBytes(Handle* h, const std::vector<std::uint8_t>& bytes) {
    if (*h == kNoHandle && bytes.empty()) return;
    if (!SetTableSize(h, static_cast<std::int32_t>(bytes.size()))) return;
    if (!bytes.empty()) std::memcpy(DerefHandle(*h), bytes.data(), bytes.size());
}

struct CharDialog {
    CharStyleRecord record{};
    Snapshot opening{};
    Snapshot latest{};
    bool hasLatest = false;
    bool swapped = false;
    bool changedAfterSwap = false;
    Handle savedExcluded = kNoHandle;
    CharDialogParameters page{};
    bool accepted = false;
    std::int32_t storedAt = -1;  // where a new style sheet was appended
    StoredTables beforeStore;
};
CharDialog* gDialog = nullptr;
bool gAccepted = false;

StyleEditState& State() { return GetStyleEditState(); }
CharStyleRecord& Work() { return *DerefHandleAs<CharStyleRecord>(State().charWork); }

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

bool SameKey(const StyleSheetHeader& a, const StyleSheetHeader& b) {
    return a.keyCode == b.keyCode && StyleModifierWord(a) == StyleModifierWord(b);
}

void SetCharDialogControls(const Snapshot& s) {
    SetDialogItemText(kName, s.name);
    std::string key;
    const std::uint16_t word = static_cast<std::uint16_t>(s.keyScanCode << 8 | s.keyModifiers);
    if (!(word & kKeyNoEquivalent)) KeyEquivalentText(s.keyCode, word, &key);
    SetDialogItemText(kKey, key.c_str());
    std::int32_t row = 0;
    if (s.basedOn != 0) {
        char name[kStyleNameBytes] = {};
        std::int16_t at = s.basedOn;
        if (LookupStyleSheetOfKind(State().charTable, false, name, &at, kLookupByNumber)) {
            const std::int32_t found = FindStyleRow(kBasedOn, name, true);
            if (found >= 0) row = found;
        }
    }
    SelectListRow(kBasedOn, row);
}

Snapshot TakeCharDialogSnapshot(const CharDialog& d) {
    Snapshot s{};
    std::strncpy(s.name, FieldText(kName).c_str(), kStyleNameBytes - 1);
    s.keyCode = d.record.header.keyCode;
    s.keyModifiers = d.record.header.keyModifiers;
    s.keyScanCode = d.record.header.keyScanCode;
    s.basedOn = d.record.header.basedOn;
    return s;
}

void RestoreCharDialogSnapshot(CharDialog& d, const Snapshot& s) {
    d.record.header.keyCode = s.keyCode;
    d.record.header.keyModifiers = s.keyModifiers;
    d.record.header.keyScanCode = s.keyScanCode;
    SetCharDialogControls(s);
}

void NoteCharStyleDialogChange(CharDialog& d) {
    if (d.swapped) d.changedAfterSwap = true;
    d.hasLatest = false;
    d.swapped = false;
    ShowStyleDescription(kBasedOn, 2, kDescription);
}

void Initialise(CharDialog& d) {
    MoveCurrentWindowToStoredPlace(kEditCharStyleTemplate);
    d.page.target = &d.record.attributes;
    d.page.embedded = 1;
    d.page.mode = 1;
    AddTabPage(kTabs, CharacterAttributesPanel, kPositionLast, kCharacterAttributesTemplate,
               reinterpret_cast<std::intptr_t>(&d.page));
    SelectTabPage(kTabs, 0);
    SetFieldMaxLength(kName, kStyleNameBytes - 1);
    FillStyleSheetList(kBasedOn, State().charTable, "", 0, kFillNoStyleRow | kFillEmptyFirst);
    if (State().charEditIndex >= 0) PruneBasedOnChoices(State().charEditIndex, true, kBasedOn);
    Snapshot shown{};
    std::memcpy(shown.name, d.record.header.name, kStyleNameBytes - 1);
    shown.keyCode = d.record.header.keyCode;
    shown.keyModifiers = d.record.header.keyModifiers;
    shown.keyScanCode = d.record.header.keyScanCode;
    shown.basedOn = d.record.header.basedOn;
    SetCharDialogControls(shown);
    d.opening = shown;
    if (IsStyleNameLocked()) {
        SetControlState(kName, kControlDisabled);
        SetControlFocus(kKey, 0);
    } else {
        SetControlState(kName, kControlEnabled);
        SetControlFocus(kName, 0);
    }
    ShowStyleDescription(kBasedOn, 2, kDescription);
    AttachKeyEquivalentField(kKey, [] { return gDialog ? &gDialog->record.header : nullptr; },
                             [] { if (gDialog) NoteCharStyleDialogChange(*gDialog); });
}

bool Validate(CharDialog& d) {
    std::string name = FieldText(kName);
    std::size_t first = 0;
    while (first < name.size() && (name[first] == ' ' || static_cast<unsigned char>(name[first]) == 0xA0)) first++;
    bool posted = false;
    if (first == name.size()) {
        PostControlError(kNameMissing, kName, kName, &posted);
        return false;
    }
    char buffer[512] = {};
    std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    char own[kStyleNameBytes] = {};
    // A new style sheet already stored by the undo toggle keeps its place and name.
    std::int16_t at = static_cast<std::int16_t>(State().charEditIndex >= 0 ? State().charEditIndex : d.storedAt);
    const bool hasOwn = at >= 0 && LookupStyleSheetOfKind(State().charTable, false, own, &at, kLookupByIndex) != nullptr;
    if (!ValidateStyleSheetName(State().charTable, buffer, hasOwn ? own : nullptr)) {
        const std::string kind = GetIndexedString(500, kCharacterStyleSheetText);
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        PostControlError(kNameInUse, kName, kName, &posted);
        return false;
    }
    SetDialogItemText(kName, buffer);
    const StyleSheetHeader& work = Work().header;
    const StyleSheetHeader& mine = d.record.header;
    if (!SameKey(work, mine) && (mine.keyCode != 0 || StyleModifierWord(mine) != 0) &&
        IsKeyEquivalentInUse(mine.keyCode, StyleModifierWord(mine))) {
        PostControlError(kKeyInUse, kKey, kKey, &posted);
        return false;
    }
    return true;
}

// Stores the dialog's record into the edit copy: a new style sheet is
// appended the first time only, and stored in its place afterwards.
void Accept(CharDialog& d) {
    StyleEditState& state = State();
    std::strncpy(d.record.header.name, FieldText(kName).c_str(), kStyleNameBytes - 1);
    if (d.record.header.nextStyle == -1)
        d.record.header.nextStyle = static_cast<std::int16_t>(GetHandleSize(state.charTable) / kCharStyleBytes + 1);
    const StyleSheetHeader& work = Work().header;
    if (!SameKey(work, d.record.header)) {
        AddKeyEquivalentInUse(d.record.header.keyCode, StyleModifierWord(d.record.header));
        RemoveKeyEquivalentInUse(work.keyCode, StyleModifierWord(work));
    }
    if (state.charEditIndex >= 0 && StyleUseCount(state.charBasedOnUse, state.charEditIndex) > 0)
        PropagateStyleChange(state.charTable, DerefHandleAs<std::uint8_t>(state.charWork),
                             reinterpret_cast<std::uint8_t*>(&d.record), static_cast<std::int16_t>(state.charEditIndex + 1));
    Work() = d.record;
    std::int32_t target = state.charEditIndex >= 0 ? state.charEditIndex : d.storedAt;
    if (target < 0) {
        target = GetHandleSize(state.charTable) > 0 ? GetHandleSize(state.charTable) / kCharStyleBytes : 0;
        if (!SetTableSize(&state.charTable, (target + 1) * kCharStyleBytes)) return;
        std::memset(DerefHandleAs<std::uint8_t>(state.charTable) + target * kCharStyleBytes, 0, kCharStyleBytes);
        state.charCount++;
        for (Handle* counters : {&state.charBasedOnUse, &state.charNextUse, &state.charStyleUse}) {
            const std::int32_t n = GetHandleSize(*counters) > 0 ? GetHandleSize(*counters) / 2 : 0;
            if (SetTableSize(counters, (n + 1) * 2)) DerefHandleAs<std::int16_t>(*counters)[n] = 0;
        }
        // Appended once: a later store (the swap's) puts it in its place.
        d.storedAt = target;
    }
    CharStyleRecord& stored = DerefHandleAs<CharStyleRecord>(state.charTable)[target];
    CharStyleRecord& w = Work();
    if (static_cast<std::int16_t>(w.header.workingNumber) < 0) w.header.workingNumber = 0;
    else if (w.header.workingNumber >= 1 && std::memcmp(&w, &stored, sizeof w) != 0) w.header.flags |= kSheetChangedInEdit;
    stored = w;
    stored.header.flags |= kSheetIsCharacter;
    d.record = w;
    d.accepted = true;
    gAccepted = true;
}

void KeepTablesBeforeStore(CharDialog& d) {
    StoredTables& b = d.beforeStore;
    if (b.taken) return;
    const StyleEditState& state = State();
    b.table = BytesOf(state.charTable);
    b.basedOnUse = BytesOf(state.charBasedOnUse);
    b.nextUse = BytesOf(state.charNextUse);
    b.styleUse = BytesOf(state.charStyleUse);
    b.keys = BytesOf(state.keyList);
    b.work = BytesOf(state.charWork);
    b.charCount = state.charCount;
    b.keyCount = state.keyCount;
    b.taken = true;
}

// Cancel after the undo toggle stored: the style sheets, their counters,
// the keyboard equivalents and the work record as the dialog found them.
void PutTablesBack(CharDialog& d) {
    StoredTables& b = d.beforeStore;
    if (!b.taken) return;
    StyleEditState& state = State();
    PutBytes(&state.charTable, b.table);
    PutBytes(&state.charBasedOnUse, b.basedOnUse);
    PutBytes(&state.charNextUse, b.nextUse);
    PutBytes(&state.charStyleUse, b.styleUse);
    PutBytes(&state.keyList, b.keys);
    PutBytes(&state.charWork, b.work);
    state.charCount = b.charCount;
    state.keyCount = b.keyCount;
    b.taken = false;
    d.storedAt = -1;
    d.accepted = false;
    gAccepted = false;
}

void Swap(CharDialog& d) {
    // Values changed while the opening ones were shown are stored first.
    if (d.changedAfterSwap) {
        d.changedAfterSwap = false;
        KeepTablesBeforeStore(d);
        AcceptWithoutClosing();
    }
    if (!d.swapped) {
        if (!d.hasLatest) {
            d.latest = TakeCharDialogSnapshot(d);
            d.hasLatest = true;
        }
        RestoreCharDialogSnapshot(d, d.opening);
        d.swapped = true;
    } else {
        RestoreCharDialogSnapshot(d, d.latest);
        d.swapped = false;
    }
}

}  // namespace

void EditCharStyleDialog(DialogEventRecord* event) {
    event->result = kEventHandled;
    CharDialog* d = gDialog;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditCharStyleTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            d = gDialog = new CharDialog;
            d->record = Work();
            if (d->record.header.workingNumber == 0) d->record.header.workingNumber = 0xFFFF;
            d->savedExcluded = GetExcludedBases();
            Handle fresh = kNoHandle;
            if (d->savedExcluded != kNoHandle) {
                CopyBytesToNewHandle(DerefHandle(d->savedExcluded), &fresh, GetHandleSize(d->savedExcluded));
                if (fresh != kNoHandle) ResizeHandle(fresh, 0);
            } else {
                fresh = AllocateEmptyHandle();
            }
            SetExcludedBases(fresh);
            return;
        }
        case kEventCreateControls:
            CreateEditField(kName, 0, 0, kUnitText, 0, 0, 0);
            FilterStyleNameField(kName);
            CreateEditField(kKey, 0, 0, kUnitText, 0, 0, 0);
            CreatePopupControl(kBasedOn, kBasedOnLabel, 0, nullptr);
            CreateTabControl(kTabs, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            (void)kNameLabel;
            (void)kKeyLabel;
            return;
        case kEventInitialise:
            if (d) Initialise(*d);
            return;
        case kEventItemHit:
            if (!d) return;
            if (event->item == kBasedOn && event->data1 == kHitSelectionChanged) {
                std::int32_t row = -1;
                GetListSelection(kBasedOn, &row);
                char name[kListCellTextSize] = {};
                if (row > 0) GetStyleRowInfo(kBasedOn, row, name, sizeof name, nullptr);
                ChangeBasedOn(row > 0 ? name : nullptr, reinterpret_cast<std::uint8_t*>(&d->record));
                std::int32_t answer = 0;
                SendEventToTabPages(kTabs, kAllTabPages, kEventReloadAttributes, 0,
                                    reinterpret_cast<std::intptr_t>(&d->record.attributes), 0, &answer);
                NoteCharStyleDialogChange(*d);
                return;
            }
            event->result = kEventNotHandled;
            return;
        case 4:  // the text of a field changed
            if (d && event->item == kName && FieldText(kName) != d->record.header.name) NoteCharStyleDialogChange(*d);
            return;
        case kEventAttributesChanged:
            if (d) NoteCharStyleDialogChange(*d);
            return;
        case kEventSwap:
            if (d) Swap(*d);
            return;
        case kEventValidate:
            if (d && !Validate(*d)) event->result = kEventRefused;
            return;
        case kEventAccept:
        case kEventApply:
            if (d) Accept(*d);
            return;
        case kEventCancel: {
            if (d) PutTablesBack(*d);
            // Backspace freed the equivalent at once; the style sheet keeps it,
            // so it stays taken.
            const StyleSheetHeader& work = Work().header;
            const std::uint16_t word = StyleModifierWord(work);
            if ((work.keyCode != 0 || word != 0) && !IsKeyEquivalentInUse(work.keyCode, word))
                AddKeyEquivalentInUse(work.keyCode, word);
            return;
        }
        case kEventWindowEnds: {
            sys::Rect r{};
            if (GetWindowScreenRect(&r) == kFrameworkOk)
                StoreWindowData(kEditCharStyleTemplate, (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                                                            static_cast<std::uint16_t>(r.left));
            DetachKeyEquivalentField();
            if (d) {
                Handle used = GetExcludedBases();
                DisposeHandleAndClear(&used);
                SetExcludedBases(d->savedExcluded);
            }
            gDialog = nullptr;
            delete d;
            return;
        }
        default: event->result = kEventNotHandled; return;
    }
}

bool RunEditCharStyleDialog() {
    if (GetStyleEditState().charWork == kNoHandle) return false;
    std::uint32_t id = 0;
    CharDialog* outer = gDialog;
    gAccepted = false;
    const bool opened = OpenDialogFromCallback(EditCharStyleDialog, 0, &id) == kFrameworkOk;
    gDialog = outer;
    return opened && gAccepted;
}

void FilterStyleNameField(std::int32_t item) {
    constexpr FourCharCode kConversionType = MakeFourCharCode("CONV");
    constexpr std::int16_t kNameTable = 7;
    Handle table = LoadResourceByType(kConversionType, kNameTable);
    if (table == kNoHandle || GetHandleSize(table) < 256) return;
    SetFieldCharacterTable(item, DerefHandleAs<std::uint8_t>(table), kInvalidCharacter);
}
