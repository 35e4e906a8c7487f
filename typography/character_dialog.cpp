#include "typography/character_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "colour/colour_list.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/measurements_requests.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "text/current_format.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection_display.h"
#include "colour/colour_swatches.h"
#include "platform/control_resources.h"
#include "platform/fixed.h"
#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int32_t kOk = 1, kCancel = 2, kApply = 3, kFont = 4, kFontLabel = 5, kSize = 6, kSizeLabel = 9,
                       kShade = 8, kShadeLabel = 7, kScale = 10, kKern = 11, kBaseline = 12, kFirstStyle = 13,
                       kKernLabel = 33, kColourLabel = 34, kColour = 35, kScaleKind = 36, kScaleLabel = 37,
                       kBaselineLabel = 38;
constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kTitledCaption = 139;
constexpr std::int16_t kMixedColours = 308;
constexpr std::int16_t kTrackLabelText = 56;
constexpr std::int16_t kKernLabelText = 57;
constexpr std::int16_t kScaleKindMenu = 96;
constexpr std::int16_t kDropCapSizeMenu = 170;
constexpr std::int16_t kNoSuchFont = 61;
constexpr std::int16_t kSizeUnit = 109;
constexpr std::int16_t kShiftUnit = 4117;
constexpr std::uint16_t kMixedColour = 0xFFFE;
constexpr Fixed kMixedFixed = static_cast<Fixed>(0x80000000);

// Partner of each style (index), -1 none: Underline/Word Underline,
// All Caps/Small Caps, Superscript/Subscript.
constexpr std::int32_t kPartners[kTypeStyleCount] = {-1, -1, -1, 4, 3, -1, -1, -1, 9, 8, 11, 10, -1};

// The edit buffer: the set, the baseline shift in points and the type style states.
struct CharSnapshot {
    CharAttributeSet edit{};
    Fixed shiftPoints = 0;
    std::uint8_t styles[kTypeStyleCount] = {};
};
constexpr int kSnapshotBefore = 0, kSnapshotApplied = 1, kSnapshotEdited = 2;

struct Panel {
    CharDialogParameters parameters;
    CharAttributeSet edit{};
    Fixed shiftPoints = 0;
    std::uint8_t styles[kTypeStyleCount] = {};
    std::uint8_t found[kTypeStyleCount] = {};
    bool kernAtCaret = false;
    bool accepted = false;
    CharAttributeSet before{};
    // Over the selected text: the box, and the text's values as they are
    // now, which each Apply compares the edit buffer with.
    bool selection = false;
    TextBoxRecord* box = nullptr;
    bool kernImpossible = false;
    // The story's text runs vertically: the scale kind pop-up's rows mean
    // the other kind of scale.
    bool vertical = false;
    // The story was locked by the dialog, which unlocks it as it closes.
    Handle lockedStory = kNoHandle;
    // The kind of the dialog's undo step (Font Change or Style Change),
    // chosen by its first change; 0 until then.
    std::int16_t undoKind = 0;
    Fixed reference = 0;  // the drop cap's size; 0: sizes are absolute
    CharSnapshot text{};
    bool applied = false;     // Cancel takes every change back
    bool continuous = false;  // each change is applied at once
    bool pressing = false;    // continuous apply's own Apply is running
    bool restoring = false;  // values are being shown: no change to report
    std::int16_t undoToggle = 0;
    CharSnapshot* snapshots[3] = {};
};
Panel* gPanel = nullptr;
bool gLastAccepted = false;
const CharDialogParameters* gOpening = nullptr;
CharacterDialogHooks gHooks;

// The box whose text the Content tool edits in the current document.
TextBoxRecord* EditedTextBox() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return nullptr;
    if (CurrentTool != kToolContent || !CurrentItem || CurrentItem->kind != kItemTextBox) return nullptr;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    return box && GetBoxStory(box) != kNoHandle ? box : nullptr;
}

// The dialog's text, while its box is still the one being edited.
Handle PanelStory(const Panel& p) {
    return p.selection && p.box && EditedTextBox() == p.box ? GetBoxStory(p.box) : kNoHandle;
}

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

void ShowStyles(const Panel& p) {
    for (std::int32_t i = 0; i < kTypeStyleCount; i++) SetCheckBoxValue(kFirstStyle + i, p.styles[i]);
}

std::int32_t ColourRow(ColorId id) {
    std::int32_t count = 0;
    GetListRowCount(kColour, &count);
    for (std::int32_t row = 0; row < count; row++) {
        ColorId at = 0;
        if (GetColorPopupItemId(kColour, row, &at) == kFrameworkOk && at == id) return row;
    }
    return -1;
}

// Every control from the edit buffer.
void FillCharControls(Panel& p) {
    // Showing values is no change: the pop-ups' selections report none.
    const bool restoring = p.restoring;
    p.restoring = true;
    const CharAttributeSet& a = p.edit;
    char name[256] = {};
    if (a.font != -1) GetFontNameByNumber(a.font, name);
    SetComboFieldValue(kFont, name, 0, -1);
    // Inside a drop cap the size is a share of the drop cap's.
    const Fixed size = p.reference > 0 && a.size != kMixedFixed ? FixedDivide(a.size, p.reference) : a.size;
    SetComboFieldValue(kSize, nullptr, size, -1);
    // The mixed row is there only while the colours are mixed.
    std::int32_t count = 0;
    GetListRowCount(kColour, &count);
    ColorId first = 0;
    const bool hasMixedRow = count > 0 && GetColorPopupItemId(kColour, 0, &first) == kFrameworkOk && first == kMixedColour;
    if (a.color == kMixedColour && !hasMixedRow) {
        AppendColorPopupRow(kColour, 0, GetCurrentColorList(), kMixedColour, 1, Text(kTexts, kMixedColours).c_str());
    } else if (a.color != kMixedColour && hasMixedRow) {
        DeleteListRow(kColour, 0);
    }
    SelectListRow(kColour, ColourRow(a.color));
    SetComboFieldValue(kShade, nullptr, a.shade, -1);
    SetControlState(kShade, a.color == 0 ? kControlDisabled : kControlEnabled);
    SelectListRow(kScaleKind, a.flags == 0xFFFF ? -1 : ((a.flags & kCharScaleVertical) != 0) != p.vertical ? 1 : 0);
    SetFieldValue(kScale, nullptr, a.scale);
    SetFieldValue(kKern, nullptr, p.kernAtCaret ? a.kern : a.track);
    SetFieldValue(kBaseline, nullptr, p.shiftPoints);
    ShowStyles(p);
    p.restoring = restoring;
}

// Every control into the edit buffer; false when a field does not read.
bool ReadCharControls(Panel& p) {
    CharAttributeSet& a = p.edit;
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kFont, text, &value, &invalid, &row);
    if (text[0]) {
        std::int16_t number = 0;
        FindFontNumberByName(text, &number);
        if (number > 0) a.font = number;
    }
    ReadComboFieldValue(kSize, nullptr, &value, &invalid, &row);
    if (invalid) return false;
    a.size = p.reference > 0 && value != kMixedFixed ? FixedMultiply(value, p.reference) : value;
    std::int32_t colourRow = -1;
    GetListSelection(kColour, &colourRow);
    ColorId colour = a.color;
    if (colourRow >= 0 && GetColorPopupItemId(kColour, colourRow, &colour) == kFrameworkOk) a.color = colour;
    ReadComboFieldValue(kShade, nullptr, &value, &invalid, &row);
    if (invalid) return false;
    a.shade = value;
    std::int32_t kind = 0;
    GetListSelection(kScaleKind, &kind);
    // For a vertical story the row shown as the other kind is this one.
    if (kind >= 0)
        a.flags = static_cast<std::uint16_t>((a.flags == 0xFFFF ? 0 : a.flags & ~kCharScaleVertical) |
                                             ((kind == 1) != p.vertical ? kCharScaleVertical : 0u));
    ReadFieldValue(kScale, nullptr, &value, &invalid);
    if (invalid) return false;
    a.scale = value;
    SetFieldRange(kKern, IntToFixed(-500), IntToFixed(500));
    ReadFieldValue(kKern, nullptr, &value, &invalid);
    if (invalid) return false;
    (p.kernAtCaret ? a.kern : a.track) = value;
    ReadFieldValue(kBaseline, nullptr, &value, &invalid);
    if (invalid) return false;
    p.shiftPoints = value;
    a.baselineShift = value == kMixedFixed || a.size == kMixedFixed || a.size == 0
                          ? kMixedFixed
                          : -FixedDivide(value, a.size);
    a.style = TypeStyleWord(p.styles);
    return true;
}

// The selection's values: the runs' attributes combined (a caret: the
// insertion format, with the kern of the pair at the caret), mixed where
// they differ.
void ReadSelectionValues(Panel& p, Handle story) {
    const bool caret = IsSelectionEmpty(story);
    CharAttributeSet whole{};
    GetCharAttribute(story, 0, &whole, caret);
    if (caret) whole.kern = GetCharAttribute(story, 8, nullptr, false);
    // The scale kind of runs that differ in it shows neither kind.
    const std::int32_t horizontal = GetCharAttribute(story, 4, nullptr, caret);
    const std::int32_t vertical = GetCharAttribute(story, 13, nullptr, caret);
    if (horizontal == kMixedFixed && vertical == kMixedFixed) whole.flags = 0xFFFF;
    else if (whole.flags & kCharScaleVertical) whole.scale = vertical;
    else whole.scale = horizontal;
    p.text.edit = whole;
    p.text.shiftPoints = GetSelectionBaselineShift(story);
    SelectionTypeStyleStates(story, p.text.styles);
    p.text.edit.style = TypeStyleWord(p.text.styles);
}

void LoadCharDialogValues(Panel& p) {
    if (p.selection) {
        p.edit = p.text.edit;
        p.shiftPoints = p.text.shiftPoints;
        std::memcpy(p.styles, p.text.styles, sizeof p.styles);
    } else {
        p.shiftPoints = p.edit.baselineShift == kMixedFixed ? kMixedFixed : -FixedMultiply(p.edit.baselineShift, p.edit.size);
        TypeStyleStates(p.edit.style, p.styles);
    }
    std::memcpy(p.found, p.styles, sizeof p.found);
    FillCharControls(p);
}

void FillFromStyleSubmenu(std::int32_t item, std::int32_t firstCommand) {
    for (const auto& [label, value] : StyleMenuRows(firstCommand)) AddComboFieldRow(item, label.c_str(), value);
}

void FillShadePopup() { FillFromStyleSubmenu(kShade, kShadeOtherCommand); }

// The sizes inside a drop cap: menu 170's shares, 25% to 400%.
void FillDropCapSizePopup() {
    const sys::MenuHandle menu = LoadMenuResource(kDropCapSizeMenu);
    const sys::MenuHandle rows = menu && sys::GetSubMenu(menu, 0) ? sys::GetSubMenu(menu, 0) : menu;
    for (int i = 0; rows && i < sys::GetMenuItemCount(rows); i++) {
        const std::string label = sys::GetMenuString(rows, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        AddComboFieldRow(kSize, label.c_str(), FixedRatio(std::atoi(label.c_str()), 100));
    }
    if (menu) sys::DestroyMenu(menu);
}

CharSnapshot* TakeCharSnapshot(Panel& p) {
    auto* snapshot = new (std::nothrow) CharSnapshot;
    if (!snapshot) {
        SetFrameworkError(kFrameworkMemoryShort);
        return nullptr;
    }
    ReadCharControls(p);
    snapshot->edit = p.edit;
    snapshot->shiftPoints = p.shiftPoints;
    std::memcpy(snapshot->styles, p.styles, sizeof p.styles);
    return snapshot;
}

void ReleaseCharSnapshot(Panel& p, int which) {
    CharSnapshot*& slot = p.snapshots[which];
    if (!slot) return;
    bool shared = false;
    for (int i = 0; i < 3; i++) shared = shared || (i != which && p.snapshots[i] == slot);
    if (!shared) delete slot;
    slot = nullptr;
}

// The selection around a caret's kern: the character (or special group)
// before the caret, which carries the kern of the pair.
struct KernSelection {
    Handle story = kNoHandle;
    std::int32_t caret = -1;
    void Select() {
        if (caret > 0) SetStorySelection(story, GetSpecialGroupStart(story, caret), caret);
    }
    void Restore() {
        if (caret >= 0) SetStorySelection(story, caret, caret);
    }
};

KernSelection CaretKernSelection(const Panel& p, Handle story) {
    KernSelection k;
    const StoryRecord* s = DerefStory(story);
    if (p.kernAtCaret && !p.kernImpossible && s && s->selectionStart == s->selectionEnd) {
        k.story = story;
        k.caret = s->selectionStart;
    }
    return k;
}

// What the edit buffer changes in the text as it is now.
struct CharChanges {
    bool font = false, size = false, shade = false, colour = false, kern = false, track = false, scale = false,
         shift = false, styles = false;
    bool AnyButFont() const { return size || shade || colour || kern || track || scale || shift || styles; }
};

bool Differs(std::int32_t edited, std::int32_t now, std::int32_t mixed) { return edited != mixed && edited != now; }

CharChanges ChangesToText(const Panel& p, Handle story) {
    const CharAttributeSet& a = p.edit;
    const CharAttributeSet& now = p.text.edit;
    const bool caret = IsSelectionEmpty(story);
    CharChanges c;
    c.font = a.font > 0 && a.font != now.font;
    c.size = Differs(a.size, now.size, kMixedFixed) && a.size > 0;
    c.shade = Differs(a.shade, now.shade, kMixedFixed);
    c.colour = Differs(a.color, now.color, kMixedColour);
    c.kern = caret && p.kernAtCaret && !p.kernImpossible && DerefStory(story)->selectionStart > 0 &&
             Differs(a.kern, now.kern, kMixedFixed);
    c.track = !caret && Differs(a.track, now.track, kMixedFixed);
    const bool kindKnown = a.flags != 0xFFFF;
    const bool vertical = kindKnown && (a.flags & kCharScaleVertical);
    c.scale = kindKnown && a.scale != kMixedFixed &&
              (a.scale != now.scale || now.flags == 0xFFFF || vertical != ((now.flags & kCharScaleVertical) != 0));
    c.shift = Differs(p.shiftPoints, p.text.shiftPoints, kMixedFixed);
    c.styles = std::memcmp(p.styles, p.text.styles, sizeof p.styles) != 0;
    return c;
}

// Starts (or goes on with) the dialog's undo step of that kind; a caret's
// kern changes the character before it, which the step keeps too. False
// when the step cannot be kept (no room for it): nothing may change then.
bool PrepareCharUndo(Panel& p, Handle story, std::int16_t kind) {
    KernSelection k = CaretKernSelection(p, story);
    k.Select();
    const bool prepared = PrepareTextUndo(kind);
    k.Restore();
    return prepared;
}

// Takes back what the dialog applied: the text edit's one undo step. Then
// the text editing state ends with the code given: 0 drops the undo state
// (Cancel); a Style Change starts the step again over the text as it now is,
// for the values applied after.
void UndoAppliedText(Panel& p, std::int16_t endCode) {
    const Handle story = PanelStory(p);
    if (!p.applied || story == kNoHandle || !gHooks.undoLastChange) return;
    CurrentTextBox = p.box;
    UseCurrentDocumentPort();
    gHooks.undoLastChange();
    EndToolState();
    if (endCode == kUndoNothing) return;
    p.undoKind = endCode;
    PrepareCharUndo(p, story, endCode);
}

void RestoreCharSnapshot(Panel& p, const CharSnapshot* snapshot) {
    if (!snapshot) {
        SetFrameworkError(kFrameworkBadArgument);
        return;
    }
    p.restoring = true;
    if (p.selection) UndoAppliedText(p, kUndoStyleChange);
    if (const Handle story = PanelStory(p); story != kNoHandle) ReadSelectionValues(p, story);
    p.edit = snapshot->edit;
    p.shiftPoints = snapshot->shiftPoints;
    std::memcpy(p.styles, snapshot->styles, sizeof p.styles);
    FillCharControls(p);
    p.restoring = false;
}

// Control+Shift+Z: between the values before the last Apply and the edited ones.
void ToggleCharUndo(Panel& p) {
    if (p.undoToggle == 0) {
        if (!p.snapshots[kSnapshotEdited]) p.snapshots[kSnapshotEdited] = TakeCharSnapshot(p);
        RestoreCharSnapshot(p, p.snapshots[kSnapshotBefore]);
        p.undoToggle = 1;
    } else {
        RestoreCharSnapshot(p, p.snapshots[kSnapshotEdited]);
        p.undoToggle = 0;
    }
    // The text shows the values shown again.
    if (p.applied && p.snapshots[kSnapshotApplied]) AcceptWithoutClosing();
}

void PressApply(Panel& p) {
    p.pressing = true;
    PressApplyButton();
    p.pressing = false;
}

void NoteCharDialogChange(Panel& p) {
    if (p.restoring) return;
    if (p.snapshots[kSnapshotEdited]) {
        ReleaseCharSnapshot(p, kSnapshotEdited);
        if (p.undoToggle && p.snapshots[kSnapshotApplied]) {
            ReleaseCharSnapshot(p, kSnapshotBefore);
            p.snapshots[kSnapshotBefore] = p.snapshots[kSnapshotApplied];
            p.snapshots[kSnapshotApplied] = nullptr;
        }
    }
    p.undoToggle = 0;
    std::uint32_t owner = 0, self = 0;
    GetCurrentWindowId(&self);
    if (GetParentWindowId(self, &owner) == kFrameworkOk && owner != 0) {
        std::int32_t result = 0;
        SendDialogEvent(owner, kEventAttributesChanged, 0, 0, 0, &result);
        if (p.parameters.mode == 2) {
            PushCurrentWindow(owner);
            PressApplyButton();
            PopCurrentWindow();
        }
    }
    if (p.continuous && p.selection && !p.pressing) PressApply(p);
}

// The baseline shift within three times the size (the selection's smallest
// when its sizes differ); out of range posts message 27 for the field.
bool CheckBaselineShift(Panel& p) {
    const Handle story = p.selection ? PanelStory(p) : kNoHandle;
    const Fixed limit = story != kNoHandle ? LargestBaselineShift(p.edit.size, story) : LargestBaselineShift(p.edit.size);
    if (p.shiftPoints == kMixedFixed || (p.shiftPoints >= -limit && p.shiftPoints <= limit)) return true;
    const std::int32_t low = -limit, high = limit;
    std::int16_t outside = 0;
    bool posted = false;
    CheckFieldRange(kBaseline, &low, &high, kBaseline, &outside, &posted);
    return false;
}

bool Validate(Panel& p) {
    // A field that does not read, or reads out of its range, posts its message.
    SetFieldRange(kKern, IntToFixed(-500), IntToFixed(500));
    for (std::int32_t item : {kSize, kShade, kScale, kKern, kBaseline}) {
        std::int16_t valid = 1;
        if (ValidateField(item, &valid) == kFrameworkOk && !valid) return false;
    }
    if (!ReadCharControls(p)) return false;
    if (!CheckBaselineShift(p)) return false;
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    ReadComboFieldValue(kFont, text, &value, &invalid, &row);
    if (text[0]) {
        std::int16_t number = 0;
        FindFontNumberByName(text, &number);
        if (number <= 0) {
            { bool posted = false; PostControlError(kNoSuchFont, kFont, kFont, &posted); }
            return false;
        }
    }
    return true;
}

// The value of the Font, Size, Shade or scale kind pop-up, chosen or typed,
// into the edit buffer. The font: an empty name keeps a mixed font mixed, an
// installed font's exact name sets it, and any other name is refused with
// message 61 said at once, the focus kept in the field.
bool TakeChosenValue(Panel& p, std::int32_t item) {
    char text[256] = {};
    std::int32_t value = 0, row = -1;
    std::int16_t invalid = 0;
    switch (item) {
        case kFont: {
            ReadComboFieldValue(kFont, text, &value, &invalid, &row);
            if (!text[0]) return true;
            std::int16_t number = 0;
            FindFontNumberByName(text, &number);
            if (number > 0) {
                p.edit.font = number;
                return true;
            }
            ClearPendingError();
            bool posted = false;
            PostControlError(kNoSuchFont, kFont, kFont, &posted);
            AlertPendingError();
            return false;
        }
        case kSize:
            ReadComboFieldValue(kSize, nullptr, &value, &invalid, &row);
            if (!invalid && value != kMixedFixed) p.edit.size = p.reference > 0 ? FixedMultiply(value, p.reference) : value;
            return true;
        case kShade:
            ReadComboFieldValue(kShade, nullptr, &value, &invalid, &row);
            if (!invalid && value != kMixedFixed) p.edit.shade = value;
            return true;
        case kScaleKind: {
            std::int32_t kind = -1;
            GetListSelection(kScaleKind, &kind);
            if (kind >= 0)
                p.edit.flags = static_cast<std::uint16_t>((p.edit.flags == 0xFFFF ? 0 : p.edit.flags & ~kCharScaleVertical) |
                                                          ((kind == 1) != p.vertical ? kCharScaleVertical : 0u));
            return true;
        }
        default: return true;
    }
}

// Each value of the edit buffer that differs from the text's is set on the
// selection (a caret: its insertion format, and the kern of the pair), as
// part of the dialog's one undo step; the text is reflowed after.
void ApplyToSelection(Panel& p) {
    const Handle story = PanelStory(p);
    if (story == kNoHandle) return;
    CurrentTextBox = p.box;
    // The text is set and drawn in its window, whatever port the dialog left.
    UseCurrentDocumentPort();
    const CharAttributeSet& a = p.edit;
    const bool caret = IsSelectionEmpty(story);
    const CharChanges c = ChangesToText(p, story);
    // Every Apply of the dialog goes into its one undo step.
    if (!PrepareCharUndo(p, story, p.undoKind ? p.undoKind : kUndoStyleChange)) return;
    bool changed = false;
    auto set = [&](std::int16_t attribute, std::int32_t value) {
        SetSelectionCharAttribute(static_cast<std::int16_t>(-(100 + attribute)), value);
        changed = true;
    };
    if (c.font) set(1, a.font);
    if (c.size) set(3, a.size);
    if (c.shade) set(7, a.shade);
    if (c.colour) set(5, a.color);
    if (c.kern) {
        // The kern of a caret is the pair's: the character before it.
        KernSelection k = CaretKernSelection(p, story);
        k.Select();
        set(8, a.kern);
        k.Restore();
    }
    const bool kern = c.kern;
    if (c.track) set(9, a.track);
    if (c.scale) set((a.flags & kCharScaleVertical) ? 13 : 4, a.scale);
    if (c.shift) {
        SetBaselineShift(story, p.shiftPoints);
        changed = true;
    }
    if (c.styles) {
        // The styles on are set, those off cleared, the mixed ones left to each run.
        std::uint16_t on = 0, mixed = 0, shown = 0;
        for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
            shown |= kTypeStyleBits[i];
            if (p.styles[i] == 1) on |= kTypeStyleBits[i];
            if (p.styles[i] == 2) mixed |= kTypeStyleBits[i];
        }
        StoryRecord* s = DerefStory(story);
        s->insertionChar.style = static_cast<std::uint16_t>((s->insertionChar.style & ~shown & ~kStyleInternal) | on);
        set(402 - 100, static_cast<std::uint16_t>(mixed | ~shown));
    }
    if (!changed) return;
    if (!caret || kern) {
        MarkDocumentModified();
        // The lines are set again and drawn, the highlight off around them.
        const bool highlight = DerefStory(story)->selectionDisplayCount != 0;
        if (highlight) HideTextSelection(p.box);
        ReflowAndRedrawText(story);
        if (highlight) ShowTextSelection(p.box);
        if (!caret) UpdateInsertionCharFormat(story);
    }
    // The palette shows the text's font, size and styles: it follows the Apply.
    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
    ReadSelectionValues(p, story);
}

void Accept(Panel& p) {
    if (!ReadCharControls(p)) return;
    if (p.selection) {
        ApplyToSelection(p);
    } else if (p.parameters.target) {
        *p.parameters.target = p.edit;
        if (p.edit.font > 0) p.parameters.target->script = static_cast<std::uint8_t>(GetFontScriptCode(p.edit.font));
    }
    p.accepted = true;
    gLastAccepted = true;
}

// Apply: the snapshots shift (before takes the last applied one) and the
// values now applied become the applied snapshot.
void ShiftSnapshotsAfterApply(Panel& p) {
    if (p.snapshots[kSnapshotApplied]) {
        ReleaseCharSnapshot(p, kSnapshotBefore);
        p.snapshots[kSnapshotBefore] = p.snapshots[kSnapshotApplied];
        p.snapshots[kSnapshotApplied] = nullptr;
    }
    p.snapshots[kSnapshotApplied] = TakeCharSnapshot(p);
}

// Kerning at a caret needs a character before it.
bool CaretCannotKern(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s || s->selectionStart <= 0) return true;
    const std::uint8_t before = GetCharBeforeSpecialGroup(story, s->selectionStart);
    const bool anchored = before == kCharSpecial && (CurrentTextFormats.character.attributes.specialKind & 0xFF) == kSpecialAnchor;
    ResetCurrentFormats();
    return before < 0x20 && !anchored;
}

void Initialise(Panel& p) {
    if (!p.parameters.embedded) MoveCurrentWindowToStoredPlace(kCharacterAttributesTemplate);
    if (p.parameters.target) p.edit = *p.parameters.target;
    p.before = p.edit;
    FillFontPopup(kFont, true);
    if (p.reference > 0) {
        SetFieldRange(kSize, std::max<Fixed>(0x1999, FixedDivide(IntToFixed(2), p.reference)),
                      std::min<Fixed>(IntToFixed(4), FixedDivide(IntToFixed(720), p.reference)));
        FillDropCapSizePopup();
    } else {
        FillFromStyleSubmenu(kSize, kSizeOtherCommand);
    }
    FillColorPopup(kColour, GetCurrentColorList());
    FillShadePopup();
    const sys::MenuHandle kinds = LoadMenuResource(kScaleKindMenu);
    if (kinds) {
        FillPopupFromMenu(kScaleKind, sys::GetSubMenu(kinds, 0) ? sys::GetSubMenu(kinds, 0) : kinds, 0);
        sys::DestroyMenu(kinds);
    }
    SetDialogItemText(kKernLabel, Text(kTexts, p.kernAtCaret ? kKernLabelText : kTrackLabelText).c_str());
    if (p.kernImpossible) {
        SetControlState(kKern, kControlDisabled);
        SetControlState(kKernLabel, kControlDisabled);
    }
    LoadCharDialogValues(p);
    if (p.parameters.titled) {
        // OK and Cancel share the room of the three buttons, centred in it.
        sys::Rect apply{}, ok{}, cancel{};
        GetControlBounds(kApply, &apply);
        GetControlBounds(kOk, &ok);
        GetControlBounds(kCancel, &cancel);
        SetControlState(kApply, kControlHidden);
        const std::int32_t gap = cancel.left - ok.right;
        const std::int32_t width = (ok.right - ok.left) + gap + (cancel.right - cancel.left);
        const std::int32_t left = apply.left + ((cancel.right - apply.left) - width) / 2;
        MoveControlTo(kOk, left, ok.top, true);
        MoveControlTo(kCancel, left + (ok.right - ok.left) + gap, cancel.top, true);
    } else if (p.parameters.embedded) {
        SetControlState(kApply, kControlHidden);
        if (p.parameters.mode == 1) {
            for (std::int32_t item : {kOk, kCancel}) {
                sys::Rect r{};
                GetControlBounds(item, &r);
                MoveControlTo(item, r.left, r.top - 16, true);
            }
        } else {
            SetControlState(kOk, kControlHidden);
            SetControlState(kCancel, kControlHidden);
        }
    }
    if (p.parameters.focusGiven) {
        SetControlFocus(p.parameters.focusItem, 0);
        SelectFieldText(p.parameters.focusItem, 0, 255);
    }
    if (p.selection) p.snapshots[kSnapshotBefore] = TakeCharSnapshot(p);
}

void FreePanel(Panel* p) {
    if (!p) return;
    for (int i = 0; i < 3; i++) ReleaseCharSnapshot(*p, i);
    delete p;
}

}  // namespace

void FillFontPopup(std::int32_t item, bool withIcons) {
    // The two technology icons, loaded once for the whole list.
    const Handle type1 = withIcons ? LoadIconGroupImage(kType1FontIcon) : kNoHandle;
    const Handle other = withIcons ? LoadIconGroupImage(kOtherFontIcon) : kNoHandle;
    const std::int16_t count = CountFontFamilies();
    for (std::int16_t number = 1; number <= count; number++) {
        char name[256] = {};
        GetFontNameByNumber(number, name);
        AddComboFieldRow(item, name, number);
        if (!withIcons) continue;
        // The row: the icon of the font's technology, then its family name.
        const Handle icon = GetFontTechnology(static_cast<std::uint16_t>(number)) == kFontTechnologyType1 ? type1 : other;
        CellList cells = kNoHandle;
        if (NewControlList(&cells) != kFrameworkOk) continue;
        if (icon == kNoHandle || AddIconHandleCell(cells, kPositionLast, 0, icon, 16, 16) != kFrameworkOk)
            AddSpaceCell(cells, kPositionLast, 0, 16, 16);
        AddSpaceCell(cells, kPositionLast, 0, 4, 1);
        AddTextCell(cells, kPositionLast, 0, 0, 0, name);
        std::int32_t rows = 0;
        GetComboFieldRow(item, -1, nullptr, nullptr, &rows);
        if (SetListRowCellList(item, rows - 1, cells) != kFrameworkOk) DisposeCellList(cells);
    }
}

const std::uint16_t kTypeStyleBits[kTypeStyleCount] = {0,      0x0001, 0x0002, 0x0004, 0x1000, 0x0200, 0x0008,
                                                       0x0010, 0x0400, 0x0800, 0x0020, 0x0040, 0x0100};

void TypeStyleStates(std::uint16_t style, std::uint8_t states[kTypeStyleCount]) {
    if (style == 0xFFFF) {
        for (std::int32_t i = 0; i < kTypeStyleCount; i++) states[i] = 2;
        return;
    }
    bool any = false;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        states[i] = (style & kTypeStyleBits[i]) ? 1 : 0;
        any = any || states[i];
    }
    states[0] = any ? 0 : 1;
}

std::uint16_t TypeStyleWord(const std::uint8_t states[kTypeStyleCount]) {
    std::uint16_t word = 0;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        if (states[i] == 2) return 0xFFFF;
        if (states[i] == 1) word |= kTypeStyleBits[i];
    }
    return word;
}

void ClickTypeStyle(std::uint8_t states[kTypeStyleCount], const std::uint8_t found[kTypeStyleCount], std::int32_t index) {
    if (index < 0 || index >= kTypeStyleCount) return;
    if (index == 0) {
        bool othersOff = true;
        for (std::int32_t i = 1; i < kTypeStyleCount; i++) othersOff = othersOff && states[i] == 0;
        if (states[0] == 2 || found[0] != 2 || othersOff) {
            states[0] = 1;
            for (std::int32_t i = 1; i < kTypeStyleCount; i++) states[i] = 0;
        } else {
            states[0] = 2;
            for (std::int32_t i = 1; i < kTypeStyleCount; i++)
                if (states[i] == 1) states[i] = 0;
        }
        return;
    }
    std::uint8_t& s = states[index];
    if (s == 2) s = 1;
    else if (s == 1) s = 0;
    else s = found[index] == 2 ? 2 : 1;
    const std::int32_t partner = kPartners[index];
    // A style turned on takes its partner off; a mixed one only an on partner.
    if (partner >= 0 && (s == 1 || (s == 2 && states[partner] == 1))) states[partner] = 0;
    bool on = false, mixed = false;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) {
        on = on || states[i] == 1;
        mixed = mixed || states[i] == 2;
    }
    states[0] = on ? 0 : mixed ? 2 : 1;
}

Fixed LargestBaselineShift(Fixed size) { return size == kMixedFixed ? IntToFixed(135) : 3 * size; }

Fixed LargestBaselineShift(Fixed size, Handle story) {
    if (size != kMixedFixed) return LargestBaselineShift(size);
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* runs = s ? GetCharRuns(story) : nullptr;
    if (!runs || s->selectionStart == s->selectionEnd) return LargestBaselineShift(size);
    Fixed smallest = 0;
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < s->charRunCount && at < s->selectionEnd; i++) {
        const std::int32_t end = at + runs[i].length;
        CharFormatRecord record{};
        if (end > s->selectionStart && GetCharFormatRecord(GetStoryDocument(story), runs[i].format, &record) &&
            record.attributes.specialKind != kSpecialContinuation && record.attributes.size > 0 &&
            (smallest == 0 || record.attributes.size < smallest))
            smallest = record.attributes.size;
        at = end;
        runs = GetCharRuns(story);
        s = DerefStory(story);
    }
    return smallest > 0 ? 3 * smallest : LargestBaselineShift(size);
}

void SelectionTypeStyleStates(Handle story, std::uint8_t states[kTypeStyleCount]) {
    const StoryRecord* s = DerefStory(story);
    std::uint16_t any = 0, all = 0xFFFF;
    bool plain = false, seen = false;
    const TextRunEntry* runs = s ? GetCharRuns(story) : nullptr;
    if (s && runs && s->selectionStart != s->selectionEnd) {
        std::int32_t at = 0;
        for (std::int32_t i = 0; i < s->charRunCount && at < s->selectionEnd; i++) {
            const std::int32_t end = at + runs[i].length;
            CharFormatRecord record{};
            // The markers and continuations of special characters do not count.
            if (end > s->selectionStart && GetCharFormatRecord(GetStoryDocument(story), runs[i].format, &record) &&
                !(record.attributes.specialKind & kSpecialFlagsMask)) {
                const auto bits = static_cast<std::uint16_t>(record.attributes.style & ~kStyleInternal);
                any |= bits;
                all &= bits;
                plain = plain || bits == 0;
                seen = true;
            }
            at = end;
            runs = GetCharRuns(story);
            s = DerefStory(story);
        }
    }
    if (!seen) {
        all = any = s ? static_cast<std::uint16_t>(s->insertionChar.style & ~kStyleInternal) : 0;
        plain = any == 0;
    }
    for (std::int32_t i = 1; i < kTypeStyleCount; i++)
        states[i] = (all & kTypeStyleBits[i]) ? 1 : (any & kTypeStyleBits[i]) ? 2 : 0;
    bool on = false;
    for (std::int32_t i = 1; i < kTypeStyleCount; i++) on = on || states[i] == 1;
    states[0] = !plain ? 0 : (any == 0 ? 1 : (on ? 0 : 2));
}

void SetCharacterDialogHooks(const CharacterDialogHooks& hooks) { gHooks = hooks; }

void CharacterAttributesPanel(DialogEventRecord* event) {
    event->result = kEventHandled;
    Panel* p = gPanel;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            gOpening = reinterpret_cast<const CharDialogParameters*>(event->data2);
            const bool page = gOpening && gOpening->embedded;
            answer->templateId = page ? kCharacterAttributesPage : kCharacterAttributesTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventAfterCreation: {
            auto* panel = new (std::nothrow) Panel;
            if (!panel) {
                AlertErrorCode(-108);
                event->result = kEventRefused;
                return;
            }
            if (gOpening) panel->parameters = *gOpening;
            panel->selection = !panel->parameters.target;
            if (panel->selection) {
                panel->box = EditedTextBox();
                const Handle story = GetBoxStory(panel->box);
                panel->kernAtCaret = IsSelectionEmpty(story);
                panel->kernImpossible = panel->kernAtCaret && CaretCannotKern(story);
                panel->vertical = (DerefStory(story)->flagByte & kStoryVertical) != 0;
                // The insertion format is edited in place: the story stays
                // where it is until the dialog closes.
                if (!IsHandleLocked(story)) {
                    LockHandle(story);
                    panel->lockedStory = story;
                }
                if (panel->parameters.mode == 0 && !panel->parameters.titled && gHooks.dropCapReferenceSize)
                    panel->reference = gHooks.dropCapReferenceSize(story);
                ReadSelectionValues(*panel, story);
            }
            gPanel = panel;
            SetWindowUserData(reinterpret_cast<std::intptr_t>(panel));
            if (panel->parameters.titled) {
                std::string caption = Text(kTexts, kTitledCaption);
                std::string name = panel->parameters.name;
                const std::size_t at = caption.find("^1");
                const std::size_t room = 127 - (caption.size() - (at == std::string::npos ? 0 : 2));
                if (name.size() > room) name = name.substr(0, room > 3 ? room - 3 : 0) + "...";
                if (at != std::string::npos) caption.replace(at, 2, name);
                SetTopWindowTitle(caption.c_str());
            }
            return;
        }
        case kEventCreateControls: {
            const bool share = p && p->reference > 0;
            CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kFont, kFontLabel, 0, nullptr);
            CreateComboField(0, 0, 0, share ? kUnitPercent : kSizeUnit, share ? 0x1999 : IntToFixed(2),
                             share ? IntToFixed(4) : IntToFixed(720), 0, kSize, kSizeLabel, 0, nullptr);
            CreatePopupControl(kColour, kColourLabel, 0, nullptr);
            CreateComboField(0, 0, 0, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
            CreatePopupControl(kScaleKind, 0, 0, nullptr);
            CreateEditField(kScale, 0, 0, kUnitPercent, FixedRatio(25, 100), IntToFixed(4), 0);
            CreateEditField(kKern, 0, 0, kUnitNumber, IntToFixed(-500), IntToFixed(500), 0);
            CreateEditField(kBaseline, 0, 0, kShiftUnit, IntToFixed(-135), IntToFixed(135), 0);
            for (std::int32_t i = 0; i < kTypeStyleCount; i++) CreateCheckBox(kFirstStyle + i, 0);
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(kCancel, 0, 0);
            CreatePushButton(kApply, 0, 0);
            return;
        }
        case kEventInitialise:
            if (p) Initialise(*p);
            return;
        case kEventReloadAttributes:
            if (p && event->data1) {
                std::memcpy(&p->edit, reinterpret_cast<const void*>(event->data1), sizeof p->edit);
                LoadCharDialogValues(*p);
            }
            return;
        case kEventItemHit:
            if (!p) return;
            if (event->item >= kFirstStyle && event->item < kFirstStyle + kTypeStyleCount) {
                ClickTypeStyle(p->styles, p->found, event->item - kFirstStyle);
                ShowStyles(*p);
                NoteCharDialogChange(*p);
                return;
            }
            switch (event->item) {
                case kColour:
                    if (event->data1 == kHitSelectionChanged) {
                        std::int32_t row = -1;
                        GetListSelection(kColour, &row);
                        ColorId id = 0;
                        if (row >= 0 && GetColorPopupItemId(kColour, row, &id) == kFrameworkOk) {
                            p->edit.color = id;
                            SetControlState(kShade, id == 0 ? kControlDisabled : kControlEnabled);
                        }
                        NoteCharDialogChange(*p);
                    }
                    return;
                case kFont: case kSize: case kShade: case kScaleKind:
                    // A row chosen is taken at once; typing when the field is left.
                    if (event->data1 != kHitSelectionChanged) return;
                    if (!TakeChosenValue(*p, event->item)) {
                        event->result = kEventRefused;
                        return;
                    }
                    NoteCharDialogChange(*p);
                    return;
                case kOk: case kCancel: {
                    // Embedded, they close the owner window.
                    std::uint32_t self = 0, owner = 0;
                    GetCurrentWindowId(&self);
                    const bool embedded = p->parameters.embedded && GetParentWindowId(self, &owner) == kFrameworkOk && owner;
                    if (embedded) PushCurrentWindow(owner);
                    bool closed = false;
                    CloseCurrentDialog(event->item == kOk ? kCloseAccept : kCloseCancel, event->item, &closed);
                    if (embedded) PopCurrentWindow();
                    return;
                }
                case kApply: {
                    if (p->selection) {
                        // With Alt the button turns continuous apply on or off.
                        // The key as it is now: the dialog's own loop leaves
                        // the current event as it was when the dialog opened.
                        std::uint16_t keys = 0;
                        ReadModifierKeys();
                        GetModifierKeys(&keys);
                        if (keys & kModifierAlt) {
                            p->continuous = !p->continuous;
                            SetButtonPressedLook(kApply, p->continuous);
                            if (!p->continuous) return;
                        }
                        PressApply(*p);
                        return;
                    }
                    std::int32_t refused = 0;
                    if (ValidateCurrentDialog(&refused) == kFrameworkOk && !refused) Accept(*p);
                    return;
                }
                default: event->result = kEventNotHandled; return;
            }
        case 4:  // typing: a change once the field is left
            return;
        case kEventFieldLeft: {
            if (!p) return;
            // A value refused as the field is left is said at once, and the
            // field keeps the focus.
            ClearPendingError();
            bool refused = false;
            if (event->item == kFont || event->item == kSize || event->item == kShade) {
                if (!TakeChosenValue(*p, event->item)) {
                    event->result = kEventRefused;
                    return;
                }
            }
            if (event->item == kBaseline && p->continuous) refused = !ReadCharControls(*p) || !CheckBaselineShift(*p);
            if (refused) {
                AlertPendingError();
                event->result = kEventRefused;
                return;
            }
            if (event->item == kFont || event->item == kSize || event->item == kShade || event->item == kScale ||
                event->item == kKern || event->item == kBaseline)
                NoteCharDialogChange(*p);
            return;
        }
        case kEventValidate:
            if (p && !Validate(*p)) event->result = kEventRefused;
            return;
        case kEventBeforeAccept:
            if (p && p->selection) {
                // The text may have gone (its document closed, another item chosen).
                if (PanelStory(*p) == kNoHandle) {
                    event->result = kEventRefused;
                    return;
                }
                // The first Apply ends what was under way and starts the
                // dialog's one undo step, for Undo and Cancel: a Font Change
                // when only the font changes, else a Style Change.
                CurrentTextBox = p->box;
                if (!p->applied) {
                    ReadCharControls(*p);
                    const Handle story = PanelStory(*p);
                    const CharChanges c = ChangesToText(*p, story);
                    const std::int16_t kind = c.AnyButFont() ? kUndoStyleChange : c.font ? kUndoFontChange : kUndoNothing;
                    // A step of the same kind under way (a style set before
                    // the dialog opened) ends too: the dialog's is its own.
                    EndToolState();
                    if (kind != kUndoNothing && !PrepareCharUndo(*p, story, kind)) {
                        event->result = kEventRefused;
                        return;
                    }
                    p->undoKind = kind;
                }
                p->applied = true;
            }
            return;
        case kEventAccept:
        case kEventApply:
            if (!p) return;
            Accept(*p);
            if (event->event == kEventApply && p->selection) {
                ShiftSnapshotsAfterApply(*p);
                FillCharControls(*p);
            }
            return;
        case kEventRevert:
            // Embedded, the dialog around the page has its own.
            if (!p || !p->selection) {
                event->result = kEventNotHandled;
                return;
            }
            ToggleCharUndo(*p);
            return;
        case kEventCancel:
            if (p && p->selection) UndoAppliedText(*p, kUndoNothing);
            return;
        case kEventWindowEnds:
            if (p && !p->parameters.embedded) {
                sys::Rect r{};
                if (GetWindowScreenRect(&r) == kFrameworkOk)
                    StoreWindowData(kCharacterAttributesTemplate,
                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) |
                                        static_cast<std::uint16_t>(r.left));
            }
            if (p && p->selection && gHooks.resetTextUndoScratch) gHooks.resetTextUndoScratch();
            if (p && p->lockedStory != kNoHandle && p->parameters.mode == 0 && !p->parameters.titled &&
                PanelStory(*p) == p->lockedStory)
                UnlockHandle(p->lockedStory);
            if (gPanel == p) gPanel = nullptr;
            FreePanel(p);
            return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunCharacterAttributesDialog(const CharDialogParameters& parameters) {
    std::uint32_t id = 0;
    Panel* outer = gPanel;
    gLastAccepted = false;
    const bool opened = OpenDialogFromCallback(CharacterAttributesPanel, reinterpret_cast<std::intptr_t>(&parameters), &id) ==
                        kFrameworkOk;
    gPanel = outer;
    return opened && gLastAccepted;
}

bool OpenCharacterAttributesDialog(std::int32_t focusItem) {
    if (!EditedTextBox()) return false;
    CharDialogParameters parameters;
    parameters.focusItem = focusItem;
    parameters.focusGiven = focusItem != 0;
    RunCharacterAttributesDialog(parameters);
    return true;
}

std::vector<std::pair<std::string, Fixed>> StyleMenuRows(std::int32_t firstCommand) {
    std::vector<std::pair<std::string, Fixed>> rows;
    const std::vector<std::string> labels = SubmenuLabelsAfter(firstCommand);
    for (std::size_t at = 0; at < labels.size(); at++) {
        // By place: the standard sizes, or shades in steps of 10%.
        Fixed value = FixedRatio(static_cast<std::int32_t>(at) * 10, 100);
        if (firstCommand == kSizeOtherCommand)
            value = at < std::size(kStandardFontSizes) ? IntToFixed(kStandardFontSizes[at]) : 0;
        rows.emplace_back(labels[at], value);
    }
    return rows;
}
