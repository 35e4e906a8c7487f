#include "shell/trap_info_palette.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "editing/bitmap_frames.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/custom_trap_data.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_outline.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/line_drawing.h"
#include "pictures/picture_box.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/current_format.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "ui/application_preferences.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kRowTexts = 510;
constexpr std::int16_t kWordOverprint = 1, kWordMultiple = 2, kWordKnockout = 3;
constexpr std::int16_t kExtraMultiple = 15, kExtraMultiBox = 16, kExtraMultiColor = 17;
constexpr std::int16_t kIndeterminateList = 500, kIndeterminateEntry = 162;
constexpr std::int16_t kNotApplicableList = 519, kNotApplicableEntry = 34;
constexpr std::int16_t kTrapUnit = 112;
constexpr Fixed kTrapLimit = 0x240000;
constexpr std::uint16_t kShownFlag = 0x0004;  // of the application preferences' word at 174
constexpr std::uint16_t kTrappingOff = 0x10;  // of the document's trapping preferences
constexpr std::uint16_t kBackgroundNone = 0x0001;
constexpr std::uint8_t kFrameKindBitmap = 1;
constexpr std::uint32_t kEventFieldTyped = 4;
constexpr std::uint32_t kEventReloadControls = 26;
constexpr std::uint32_t kKeyReturn = 0x0D;

// Pop-up rows (menu 88).
enum : std::int32_t { kRowDefault, kRowOverprint, kRowKnockout, kRowAutoPlus, kRowAutoMinus, kRowCustom };

enum class Shown { kNothing, kBox, kTextBox, kLine, kTextPath, kLineGroup };

struct RowPlan {
    bool applies = false;
    std::uint16_t part = 0;
    std::int16_t slot = -1;  // -1: the text row, kept by the story
    std::int16_t label = 0;
    std::int32_t popupRow = kRowDefault;
    std::int16_t extra = 0;  // the text of an extra first row, 0 none
    TrapValue value = 0;
    bool overprint = false;
    bool leaveField = false;  // the pop-up alone shows the state
};

struct PaletteData {
    std::uint32_t windowId = 0;
    ItemRecord* item = nullptr;
    Shown kind = Shown::kNothing;
    TrapState rowState[kTrapRowCount]{};
    std::uint32_t mixedMask = 0;
    bool follow = true;
    Fixed typed = 0;
    std::uint32_t explanationId = 0;
    std::int32_t explanationRow = -1;
    bool explanationByPress = false;
    bool refreshing = false;
    std::int32_t textRow = -1;
    bool textRangeSpans = false;
    RowPlan rows[kTrapRowCount];
    sys::WindowProcedure helpProcedures[kTrapRowCount] = {};
};
PaletteData* gPalette = nullptr;

// The explanation's copy of the row's state while it is open, and the
// help button it stands beside (screen pixels).
TrapState gExplained{};
sys::Rect gExplainedButton{};
sys::WindowProcedure gExplanationProcedure = nullptr;

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

bool HaveDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

bool TrappingOff() { return (GetTrappingPreferences().flags & kTrappingOff) != 0; }

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsTextPath(const ItemRecord* item) { return item->kind == kItemTextBox && IsLine(item); }

// The style of a frame or line, and what the rows ask of it.
struct StyleFacts {
    bool stripe = false;
    std::int16_t lines = 0;
    bool simple = false;
};
StyleFacts FactsOf(const ItemRecord* item) {
    StyleFacts f;
    DashStyleRecord style{};
    if (item->frameKind == 0 || IsLine(item)) GetItemStyleRecord(item, &style);
    f.stripe = style.kind == kStripeKind;
    f.lines = style.count;
    f.simple = (item->frameKind == 0 && f.lines < 2) || (item->lineFlags & kGapColorNone);
    return f;
}

std::uint16_t& WordOf(ItemRecord* item, std::int32_t row, bool line, std::int32_t* shift) {
    // background / line 6, frame inside 3, frame outside 0, gap inside and
    // line gap 9, gap outside 12; frame and line middle the second word.
    if (line) {
        *shift = row == 0 ? 6 : row == 2 ? 9 : 0;
        return row == 1 ? item->secondTrapWord : item->trapWord;
    }
    static constexpr std::int32_t kShifts[6] = {6, 3, 0, 0, 9, 12};
    *shift = row < 6 ? kShifts[row] : 0;
    return row == 2 ? item->secondTrapWord : item->trapWord;
}

std::int32_t OptionOf(ItemRecord* item, std::int32_t row, bool line) {
    if (!line && row == 6) {
        const PictureBoxRecord* box = AsPictureBox(item);
        return box ? static_cast<std::int32_t>(box->pictureTrapCode & 7) : 0;
    }
    std::int32_t shift = 0;
    const std::uint16_t word = WordOf(item, row, line, &shift);
    return (word >> shift) & 7;
}

void SetOptionOf(ItemRecord* item, std::int32_t row, bool line, std::int32_t option) {
    if (!line && row == 6) {
        if (PictureBoxRecord* box = AsPictureBox(item))
            box->pictureTrapCode = (box->pictureTrapCode & ~7u) | static_cast<std::uint32_t>(option & 7);
        return;
    }
    std::int32_t shift = 0;
    std::uint16_t& word = WordOf(item, row, line, &shift);
    word = static_cast<std::uint16_t>((word & ~(7u << shift)) | (static_cast<std::uint32_t>(option & 7) << shift));
}

bool HasPicture(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->pictureRecord != kNoHandle || box->content != kNoHandle);
}
bool IsEpsPicture(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    if (!box || box->pictureRecord == kNoHandle) return false;
    const std::uint32_t type = GetPictureFileRecordHead(box->pictureRecord).fileType;
    return type == kPictureTypeEpsf || type == kPictureTypeEpsp;
}

// The rows whose pop-up shows a state rather than a value.
bool PopupHidesField(std::int32_t popupRow) { return popupRow == kRowOverprint || popupRow == kRowKnockout; }

void ForEachMember(ItemRecord* item, void (*visit)(ItemRecord*, void*), void* data) {
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++)
            if (ItemRecord* member = GetGroupMember(group, i)) visit(member, data);
        return;
    }
    visit(item, data);
}

// ---- Rows of the item ---------------------------------------------------------------

bool BackgroundRowForFrame(ItemRecord* item) {
    if (item->flags & kBackgroundNone) return false;
    if (item->frameWidth == 0) return true;
    const StyleFacts f = FactsOf(item);
    return item->frameKind == 0 && f.stripe && f.lines >= 2 && f.lines % 2 == 0 && (item->lineFlags & kGapColorNone);
}

// The box rows that apply, by bit.
std::uint32_t BoxRowMask(ItemRecord* item) {
    std::uint32_t mask = 0;
    if (item->frameWidth == 0) {
        mask = 1u << 6;
    } else {
        mask = 0x7E;
        const StyleFacts f = FactsOf(item);
        if (item->frameKind == kFrameKindBitmap) {
            mask &= ~((1u << 1) | (1u << 3));
            if (item->lineFlags & kGapColorNone) mask &= ~((1u << 4) | (1u << 5));
        } else {
            if (IsFrameComplex(item)) mask &= ~((1u << 1) | (1u << 3));
            if (f.lines < 2 || (f.simple && item->frameKind == 0 && f.stripe && f.lines == 2))
                mask &= ~((1u << 2) | (1u << 4) | (1u << 5));
            if (f.stripe || f.simple) mask &= ~((1u << 4) | (1u << 5));
        }
    }
    if (BackgroundRowForFrame(item)) mask |= 1u;
    return mask;
}

std::uint32_t LineRowMask(ItemRecord* item) {
    if (item->frameWidth == 0) return 0;
    std::uint32_t mask = 0x7;
    const StyleFacts f = FactsOf(item);
    if (f.lines < 2) mask &= ~0x6u;
    else if ((f.stripe && ((item->lineFlags >> 2) & 0xF) >= 3) || f.simple) mask &= ~0x4u;
    return mask;
}

// A group of lines: its members must agree on the middle and gap rows.
std::uint32_t LineGroupRowMask(GroupRecord* group) {
    std::uint32_t mask = 0x7;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        const StyleFacts f = FactsOf(member);
        const bool first = i == 0;
        if (f.lines < 2) {
            if (first || !(mask & 0x2)) mask &= ~0x6u;
            else return 0;
        } else if (!first && !(mask & 0x2)) {
            return 0;
        } else if (f.stripe && ((member->lineFlags >> 2) & 0xF) >= 3 && !f.simple) {
            if (first || !(mask & 0x4)) mask &= ~0x4u;
            else return 0;
        } else if (!first && (((mask & 0x4) && f.simple) || (!(mask & 0x4) && !f.simple))) {
            return 0;
        } else if (first && f.simple) {
            mask &= ~0x4u;
        }
    }
    return mask;
}

bool IsLineGroup(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    if (!group || group->memberCount <= 0) return false;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member || !IsLine(member) || member->kind == kItemGroup) return false;
    }
    return true;
}

Shown KindOf(ItemRecord* item) {
    if (!item) return Shown::kNothing;
    if (item->kind == kItemGroup) return IsLineGroup(item) ? Shown::kLineGroup : Shown::kNothing;
    if (IsTextPath(item)) return Shown::kTextPath;
    if (IsLine(item)) return Shown::kLine;
    if (item->kind == kItemTextBox) return Shown::kTextBox;
    return Shown::kBox;
}

bool IsLineKind(Shown kind) { return kind == Shown::kLine || kind == Shown::kTextPath || kind == Shown::kLineGroup; }

constexpr std::int16_t kBoxLabels[kTrapRowCount] = {9, 6, 8, 7, 4, 5, 10};
constexpr std::uint16_t kBoxParts[kTrapRowCount] = {kTrapPartBackground,  kTrapPartFrameInside, kTrapPartFrameMiddle,
                                                    kTrapPartFrameOutside, kTrapPartGapInside,   kTrapPartGapOutside,
                                                    kTrapPartPicture};
constexpr std::int16_t kBoxSlots[kTrapRowCount] = {0, 1, 9, 2, 6, 7, 5};
constexpr std::int16_t kLineLabels[3] = {12, 13, 14};
constexpr std::uint16_t kLineParts[3] = {kTrapPartLine, kTrapPartLineMiddle, kTrapPartGap};
constexpr std::int16_t kLineSlots[3] = {0, 9, 8};

TrapValue TrapOf(ItemRecord* item, std::uint16_t part, bool* overprint) {
    std::uint16_t over = 0;
    const TrapValue value = ComputeItemTrap(item, part, kTrapModeQuery, &over);
    *overprint = over != 0 || value == kTrapOverprint;
    return value;
}

// The text the box shows: from its first character to the next box's.
void BoxTextRange(TextBoxRecord* box, std::int32_t* start, std::int32_t* end) {
    *start = box->firstCharOffset;
    const StoryRecord* story = DerefStory(box->content);
    *end = story ? story->length : *start;
    if (TextBoxRecord* next = AsTextBox(ItemAt(box->nextBox))) *end = next->firstCharOffset;
}

// Step 6: the selected text's row.
void PlanTextRow(ItemRecord* item, std::int32_t k, bool off, std::uint32_t* mixed, bool* spans) {
    RowPlan& row = gPalette->rows[k];
    row.label = 11;
    row.slot = -1;
    row.part = kTrapPartText;
    TextBoxRecord* box = AsTextBox(item);
    if (CurrentTool != kToolContent || !box || box != CurrentTextBox) return;
    const Handle story = box->content;
    const StoryRecord* s = DerefStory(story);
    if (!s || s->selectionStart == s->selectionEnd) return;
    row.applies = true;
    if (off) {
        row.popupRow = kRowKnockout;
        return;
    }
    const std::int32_t from = std::min(s->selectionStart, s->selectionEnd), to = std::max(s->selectionStart, s->selectionEnd);
    std::int32_t shownFrom = 0, shownTo = 0;
    BoxTextRange(box, &shownFrom, &shownTo);
    if (from < shownFrom || to > shownTo) {
        row.extra = kExtraMultiBox;
        *spans = true;
    } else if (GetCharAttribute(story, 5, nullptr, false) == kMixedColor ||
               GetCharAttribute(story, 7, nullptr, false) == static_cast<std::int32_t>(kMixedValue)) {
        row.extra = kExtraMultiColor;
        *spans = true;
    } else {
        const std::int32_t option = GetCharAttribute(story, 6, nullptr, false);
        if (option < 0 || option > 7) row.extra = kExtraMultiple;
        else row.popupRow = option;
        row.value = TextTrapOverRange(item, from, to, 0);
        row.overprint = row.value == kTrapOverprint;
        gPalette->rowState[k] = GetTrapState();
    }
    if (row.extra) *mixed |= 1u << k;
}

// Steps 1 to 6 for the item shown.
void PlanRows(bool off) {
    PaletteData& p = *gPalette;
    for (RowPlan& r : p.rows) r = RowPlan{};
    p.textRow = -1;
    p.textRangeSpans = false;
    p.mixedMask = 0;
    ItemRecord* item = p.item;
    const Shown kind = p.kind;
    if (kind == Shown::kNothing) return;
    if (!IsLineKind(kind)) {
        const std::uint32_t mask = BoxRowMask(item);
        const StyleFacts f = FactsOf(item);
        for (std::int32_t k = 0; k < kTrapRowCount; k++) {
            RowPlan& row = p.rows[k];
            row.label = kBoxLabels[k];
            row.part = kBoxParts[k];
            row.slot = kBoxSlots[k];
            row.popupRow = off ? kRowKnockout : kRowDefault;
        }
        if (item->frameWidth != 0 && item->frameKind == 0 && f.stripe && f.lines >= 2 && f.lines % 2 == 0 && !f.simple)
            p.rows[1].part = kTrapPartGapInside;
        for (std::int32_t k = 0; k < 6; k++) {
            if (!(mask & (1u << k))) continue;
            RowPlan& row = p.rows[k];
            row.applies = true;
            row.value = TrapOf(item, row.part, &row.overprint);
            p.rowState[k] = GetTrapState();
            row.popupRow = off ? kRowKnockout : OptionOf(item, k, false);
            if (k == 3 && (p.rowState[k].flags & kTrapKnockoutAll)) {
                row.popupRow = kRowKnockout;
                row.leaveField = true;
            }
        }
        if (kind == Shown::kTextBox) {
            p.textRow = 6;
            PlanTextRow(item, 6, off, &p.mixedMask, &p.textRangeSpans);
        } else if ((mask & (1u << 6)) && HasPicture(item) && !IsEpsPicture(item)) {
            RowPlan& row = p.rows[6];
            row.applies = true;
            TrapOf(item, kTrapPartPicture, &row.overprint);
            p.rowState[6] = GetTrapState();
            row.value = 0;  // the field reads Overprint or Knockout
            row.popupRow = off ? kRowKnockout : OptionOf(item, 6, false);
        }
        return;
    }
    for (std::int32_t k = 0; k < 3; k++) {
        RowPlan& row = p.rows[k];
        row.label = kLineLabels[k];
        row.part = kLineParts[k];
        row.slot = kLineSlots[k];
        row.popupRow = off ? kRowKnockout : kRowDefault;
    }
    if (kind == Shown::kLineGroup) {
        GroupRecord* group = AsGroup(item);
        std::uint32_t mask = LineGroupRowMask(group);
        for (std::int32_t k = 0; k < 3; k++) {
            if (!(mask & (1u << k))) continue;
            RowPlan& row = p.rows[k];
            TrapValue value = kTrapNothingYet;
            std::int32_t option = -1;
            bool optionsDiffer = false, any = false;
            for (std::int16_t i = 0; i < group->memberCount; i++) {
                ItemRecord* member = GetGroupMember(group, i);
                if (!member) continue;
                if (k == 0 && (member->lineFlags & kLineColorNone)) continue;
                bool over = false;
                const TrapValue v = TrapOf(member, row.part, &over);
                if (!any) p.rowState[k] = GetTrapState();
                any = true;
                value = CombineTrapValues(value, over ? kTrapOverprint : v);
                const std::int32_t o = OptionOf(member, k, true);
                if (option >= 0 && o != option) optionsDiffer = true;
                option = o;
            }
            if (!any) continue;
            row.applies = true;
            row.value = value;
            row.overprint = value == kTrapOverprint;
            if (off) {
                row.popupRow = kRowKnockout;
            } else if (optionsDiffer) {
                row.extra = kExtraMultiple;
                p.mixedMask |= 1u << k;
            } else {
                row.popupRow = option;
            }
        }
        return;
    }
    const std::uint32_t mask = LineRowMask(item);
    for (std::int32_t k = 0; k < 3; k++) {
        if (!(mask & (1u << k))) continue;
        RowPlan& row = p.rows[k];
        row.applies = true;
        row.value = TrapOf(item, row.part, &row.overprint);
        p.rowState[k] = GetTrapState();
        row.popupRow = off ? kRowKnockout : OptionOf(item, k, true);
    }
    if (kind == Shown::kTextPath) {
        p.textRow = 3;
        PlanTextRow(item, 3, off, &p.mixedMask, &p.textRangeSpans);
    }
}

// ---- Controls ---------------------------------------------------------------------------

void SetLabelIfDifferent(std::int32_t itemId, const std::string& text) {
    char now[128] = {};
    GetControlText(itemId, now, sizeof now);
    if (text != now) SetControlText(itemId, text.c_str());
}

void SetPopupRowIfDifferent(std::int32_t itemId, std::int32_t row) {
    std::int32_t now = -1;
    GetListSelection(itemId, &now);
    if (now != row) SelectListRow(itemId, row);
}

void SetControlStateIfDifferent(std::int32_t itemId, std::int16_t state) {
    sys::WindowHandle window = 0;
    GetControlWindow(itemId, &window);
    // The control's own flags: the palette may not be shown yet.
    const std::uint32_t style = window ? sys::GetWindowStyle(window) : 0;
    const bool visible = (style & sys::kStyleVisible) != 0;
    const bool enabled = (style & sys::kStyleDisabled) == 0;
    const bool same = (state == kControlHidden && !visible) || (state == kControlEnabled && visible && enabled) ||
                      ((state == kControlDimmed || state == kControlDisabled) && visible && !enabled);
    if (!same) SetControlState(itemId, state);
}

bool FieldBeingEdited(std::int32_t fieldId) {
    sys::WindowHandle field = 0;
    GetControlWindow(fieldId, &field);
    return field && sys::GetFocusWindow() == field && sys::SendWindowMessage(field, sys::kEditGetModify, 0, 0) != 0;
}

void SetFieldText(std::int32_t fieldId, const std::string& text) {
    if (FieldBeingEdited(fieldId)) return;
    char now[256] = {};
    GetControlText(fieldId, now, sizeof now);
    if (text != now) SetFieldValue(fieldId, text.c_str(), 0);
}

}  // namespace

// ---- Shared operations--------------------------------------------------------------------

TrapValue CombineTrapValues(TrapValue accumulated, TrapValue value) {
    if (accumulated == kTrapNothingYet) return value;
    return accumulated == value ? accumulated : kTrapMixed;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (;; a++, b++) {
        if (UpperCaseChar(static_cast<std::uint8_t>(*a)) != UpperCaseChar(static_cast<std::uint8_t>(*b))) return false;
        if (*a == 0) return true;
    }
}

TrapValue TextTrapOverRange(ItemRecord* item, std::int32_t start, std::int32_t end, TrapValue fallback) {
    TextBoxRecord* box = AsTextBox(item);
    if (!box || box->content == kNoHandle || start >= end) return fallback;
    const Handle story = box->content;
    // The walk loads each run's format; the formats loaded before come back after it.
    const CurrentFormats saved = CurrentTextFormats;
    const std::uint16_t savedLine = GetTrapState().lineIndex;
    TrapValue combined = kTrapNothingYet;
    std::int32_t runIndex = 0, runStart = 0;
    FindCharRunAt(story, start, &runIndex, &runStart, true);
    const TextRunEntry* runs = GetCharRuns(story);
    const LineRecord* lines = GetBoxLines(box);
    for (std::int32_t at = runStart; runs && at < end; runIndex++) {
        if (GetCharRunStart(story, runIndex) < 0) break;
        const std::int32_t length = std::max<std::int32_t>(1, runs[runIndex].length);
        LoadCharFormatOfRun(story, runIndex);
        // The engine finds the character's cell on the line that holds the run.
        std::uint16_t line = 0;
        const std::int32_t inBox = std::max(at, start) - box->firstCharOffset;
        for (std::int32_t i = 0; lines && i < box->lineCount; i++)
            if (!IsLineSentinel(lines[i].kind) && lines[i].start >= 0 && lines[i].start <= inBox)
                line = static_cast<std::uint16_t>(i);
        GetTrapState().lineIndex = line;
        bool over = false;
        const TrapValue value = TrapOf(item, kTrapPartText, &over);
        combined = CombineTrapValues(combined, over ? kTrapOverprint : value);
        at += length;
        runs = GetCharRuns(story);
        if (!runs) break;
        const StoryRecord* s = DerefStory(story);
        if (s && at >= s->length) break;
    }
    CurrentTextFormats = saved;
    GetTrapState().lineIndex = savedLine;
    return combined == kTrapNothingYet ? fallback : combined;
}

void SetItemCustomTrap(bool remove, std::int16_t slot, ItemRecord* item, Fixed value) {
    if (!item || TrappingOff()) return;
    struct Custom {
        bool remove;
        std::int16_t slot;
        Fixed value;
    } custom{remove, slot, value};
    ForEachMember(
        item,
        [](ItemRecord* member, void* data) {
            const auto* c = static_cast<const Custom*>(data);
            StoreCustomTrapData(c->remove, c->slot, member, c->value);
        },
        &custom);
}

namespace {

// SetTrapFieldText: the words, nothing, or the value in points.
std::string FieldTextOf(TrapValue value, bool overprint, const TrapState& state) {
    if (overprint || value == kTrapOverprint) return Text(kRowTexts, kWordOverprint);
    if (value == kTrapMixed || value == kTrapShownMultiple) return Text(kRowTexts, kWordMultiple);
    if (value == 0) return Text(kRowTexts, kWordKnockout);
    if (value == static_cast<TrapValue>(0x80000000)) return "";
    if (value < -kTrapLimit || value > kTrapLimit) return "";
    char buffer[kMeasurementTextSize] = {};
    const Fixed shown = (state.flags & kTrapProcessTrapping) && value < 0 ? -value : value;
    MeasurementToText(kTrapUnit, shown, buffer);
    return buffer;
}

// SetTrapRowStates.
void SetTrapRowStates(bool off) {
    PaletteData& p = *gPalette;
    const bool lineKind = IsLineKind(p.kind);
    for (std::int32_t k = 0; k < kTrapRowCount; k++) {
        const RowPlan& row = p.rows[k];
        const std::int32_t label = kTrapRowLabel + k, popup = kTrapRowPopup + k, field = kTrapRowField + k,
                           help = kTrapRowHelp + k;
        if (row.label) SetLabelIfDifferent(label, Text(kRowTexts, row.label));
        if (!row.applies) {
            std::int16_t state = kControlDimmed;
            if (p.kind == Shown::kNothing || (lineKind && k >= 3)) state = kControlHidden;
            for (std::int32_t id : {label, popup, field}) SetControlStateIfDifferent(id, state);
            SetFieldText(field, "");
            SetControlStateIfDifferent(help, kControlHidden);
            continue;
        }
        const bool mixed = (p.mixedMask >> k) & 1;
        const bool spans = k == p.textRow && p.textRangeSpans;
        SetControlStateIfDifferent(label, kControlEnabled);
        SetControlStateIfDifferent(popup, off || spans ? kControlDimmed : kControlEnabled);
        const bool atDefault = !mixed && row.popupRow == kRowDefault;
        SetControlStateIfDifferent(help, atDefault && !off ? kControlEnabled : kControlHidden);
        if (spans) {
            SetFieldText(field, "");
            SetControlStateIfDifferent(field, kControlDimmed);
            continue;
        }
        if (mixed) {
            SetFieldText(field, FieldTextOf(row.value, row.overprint, p.rowState[k]));
            SetControlStateIfDifferent(field, kControlDimmed);
            continue;
        }
        if (off || PopupHidesField(row.popupRow)) {
            SetControlStateIfDifferent(field, kControlHidden);
            if (!row.leaveField) SetFieldText(field, "");
            continue;
        }
        SetFieldText(field, FieldTextOf(row.value, row.overprint, p.rowState[k]));
        SetControlStateIfDifferent(field, row.popupRow == kRowCustom ? kControlEnabled : kControlDimmed);
    }
}

void Refresh() {
    PaletteData& p = *gPalette;
    if (p.refreshing) return;
    p.refreshing = true;
    if (PushCurrentWindow(p.windowId) != kFrameworkOk) {
        p.refreshing = false;
        return;
    }
    for (std::int32_t k = 0; k < kTrapRowCount; k++) {
        SetListRedraw(kTrapRowPopup + k, false);
        if ((p.mixedMask >> k) & 1) DeleteListRow(kTrapRowPopup + k, 0);
    }
    p.item = HaveDocument() ? CurrentItem : nullptr;
    p.kind = KindOf(p.item);
    const bool off = TrappingOff();
    PlanRows(off);
    for (RowPlan& row : p.rows)
        if (!row.applies) row.popupRow = off ? kRowKnockout : kRowDefault;
    // The Frame Middle of a bitmap frame offers Default, Overprint and Knockout only.
    const bool bitmapFrame = p.kind == Shown::kBox || p.kind == Shown::kTextBox
                                 ? p.item->frameKind == kFrameKindBitmap && p.item->frameWidth != 0
                                 : false;
    for (std::int32_t r = kRowAutoPlus; r <= kRowCustom; r++) {
        EnableListRow(kTrapRowPopup + 2, r, !bitmapFrame);
        EnableListRow(kTrapRowPopup + 0, r, true);
    }
    for (std::int32_t k = 0; k < kTrapRowCount; k++) {
        const std::int32_t popup = kTrapRowPopup + k;
        const RowPlan& row = p.rows[k];
        if ((p.mixedMask >> k) & 1) {
            InsertListRowWithText(popup, 0, -1, Text(kRowTexts, row.extra).c_str());
            EnableListRow(popup, 0, false);
            SetPopupRowIfDifferent(popup, 0);
        } else {
            SetPopupRowIfDifferent(popup, row.popupRow);
        }
        SetListRedraw(popup, true);
    }
    SetTrapRowStates(off);
    PopCurrentWindow();
    p.refreshing = false;
}

// ---- Changes ------------------------------------------------------------------------------

bool ShownItemIsCurrent() {
    PaletteData& p = *gPalette;
    return p.item && HaveDocument() && p.item == CurrentItem && IsItemRecordInUse(p.item);
}

// An item change; on a group it keeps every member's settings, which the
// choice changes.
void PrepareItemUndo() {
    if (gPalette->item && gPalette->item->kind == kItemGroup) ItemChangeSubKind = -kItemChangeMemberAttributes;
    PrepareUndo(kUndoItemChange);
}

// The text row's changes go to the selected text, after a text undo.
bool ApplyToText(std::int16_t attribute, std::int32_t value) {
    if (!CurrentTextBox || !PrepareTextUndo(kUndoStyleChange)) return false;
    SetSelectionCharAttribute(attribute, value);
    MarkDocumentModified();
    return true;
}

void PopupChosen(std::int32_t k) {
    PaletteData& p = *gPalette;
    if (p.refreshing) return;
    if (!ShownItemIsCurrent() || !p.rows[k].applies || TrappingOff()) {
        Refresh();
        return;
    }
    std::int32_t chosen = -1;
    GetListSelection(kTrapRowPopup + k, &chosen);
    if ((p.mixedMask >> k) & 1) {
        if (chosen <= 0) return;  // the mixed row itself changes nothing
        chosen--;
    }
    if (chosen < kRowDefault || chosen > kRowCustom) return;
    const RowPlan& row = p.rows[k];
    if (row.slot < 0) {
        if (!ApplyToText(6, chosen)) return;
        ApplyToText(12, 0);
    } else {
        PrepareItemUndo();
        MarkDocumentModified();
        const bool line = IsLineKind(p.kind);
        struct Choice {
            std::int32_t row;
            bool line;
            std::int32_t option;
        } choice{k, line, chosen};
        ForEachMember(
            p.item,
            [](ItemRecord* member, void* data) {
                const auto* c = static_cast<const Choice*>(data);
                SetOptionOf(member, c->row, c->line, c->option);
            },
            &choice);
        SetItemCustomTrap(chosen != kRowCustom, row.slot, p.item, 0);
    }
    Refresh();
}

// ParseTrapField: the words, or points within 36 either way.
bool ParseTrapField(std::int32_t k, TrapValue* out, bool* leave) {
    *leave = false;
    char text[256] = {};
    GetControlText(kTrapRowField + k, text, sizeof text);
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    if (EqualIgnoringCase(trimmed.c_str(), Text(kRowTexts, kWordOverprint).c_str())) {
        *out = kTrapOverprint;
        return true;
    }
    if (EqualIgnoringCase(trimmed.c_str(), Text(kRowTexts, kWordKnockout).c_str())) {
        *out = 0;
        return true;
    }
    if (EqualIgnoringCase(trimmed.c_str(), Text(kRowTexts, kWordMultiple).c_str())) {
        *leave = true;
        return true;
    }
    ClearPendingError();
    Fixed value = 0;
    const std::int16_t priority = static_cast<std::int16_t>((kTrapRowField + k) & 0xFF);
    if (ParseValueInRange(trimmed.c_str(), -kTrapLimit, kTrapLimit, kTrapUnit, 0, kMessageValueRange, priority, &value))
        return false;
    *out = value;
    return true;
}

void FieldEntered(std::int32_t k) {
    PaletteData& p = *gPalette;
    if (!ShownItemIsCurrent() || !p.rows[k].applies) return;
    TrapValue value = 0;
    bool leave = false;
    if (!ParseTrapField(k, &value, &leave)) {
        // The error is shown and the field keeps the focus with its text selected.
        AlertPendingError();
        SetControlFocus(kTrapRowField + k, 0);
        SelectFieldText(kTrapRowField + k, 0, -1);
        return;
    }
    sys::WindowHandle field = 0;
    GetControlWindow(kTrapRowField + k, &field);
    if (field) sys::SendWindowMessage(field, sys::kEditSetModify, 0, 0);
    if (leave || TrappingOff()) {
        Refresh();
        return;
    }
    const RowPlan& row = p.rows[k];
    if (row.slot < 0) {
        ApplyToText(12, value);
    } else {
        PrepareItemUndo();
        MarkDocumentModified();
        SetItemCustomTrap(false, row.slot, p.item, value);
    }
    Refresh();
}

// ---- The explanation window ------------------------------------------------------------------

void CloseExplanation() {
    if (!gPalette || gPalette->explanationId == 0) return;
    const std::uint32_t id = gPalette->explanationId;
    gPalette->explanationId = 0;
    gPalette->explanationRow = -1;
    gPalette->explanationByPress = false;
    std::int32_t exists = 0;
    if (WindowExists(id, &exists) == kFrameworkOk && exists == static_cast<std::int32_t>(id)) DestroyFrameworkWindow(id);
}

void OpenExplanation(std::int32_t k, bool byPress) {
    PaletteData& p = *gPalette;
    CloseExplanation();
    gExplained = p.rowState[k];
    std::uint32_t id = 0;
    PushCurrentWindow(p.windowId);
    sys::Rect button{};
    GetItemRectInWindow(kTrapRowHelp + k, &button);
    sys::Rect client{};
    GetClientScreenRect(&client);
    const sys::Point at{client.left + button.right + 2, client.top + button.top};
    gExplainedButton = {client.left + button.left, client.top + button.top, client.left + button.right,
                        client.top + button.bottom};
    PopCurrentWindow();
    p.explanationByPress = byPress;
    p.explanationRow = k;
    OpenDialogFromCallback(TrapExplanationProc,
                           static_cast<std::intptr_t>(static_cast<std::uint32_t>(at.x) & 0xFFFF) |
                               (static_cast<std::intptr_t>(static_cast<std::uint32_t>(at.y) & 0xFFFF) << 16),
                           &id);
    if (gPalette) gPalette->explanationId = id;
}

// The help buttons show the explanation while the mouse holds them.
template <int K>
sys::LResult HelpButtonProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (!gPalette) return sys::DefaultWindowProcedure(window, message, wParam, lParam);
    const sys::WindowProcedure previous = gPalette->helpProcedures[K];
    const sys::LResult result = sys::CallWindowProcedure(previous, window, message, wParam, lParam);
    if (!gPalette) return result;
    if (message == sys::kMessageLeftButtonDown && gPalette->rows[K].applies) OpenExplanation(K, true);
    if (message == sys::kMessageLeftButtonUp && gPalette && gPalette->explanationByPress) CloseExplanation();
    return result;
}
constexpr sys::WindowProcedure kHelpProcedures[kTrapRowCount] = {HelpButtonProc<0>, HelpButtonProc<1>, HelpButtonProc<2>,
                                                                 HelpButtonProc<3>, HelpButtonProc<4>, HelpButtonProc<5>,
                                                                 HelpButtonProc<6>};

// A click on the explanation or its deactivation closes it.
sys::LResult ExplanationWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    // A window being closed by the palette hears its deactivation too.
    const bool closing = !gPalette || gPalette->explanationId == 0;
    const bool deactivated = message == sys::kMessageActivate && (wParam & 0xFFFF) == 0;
    if (!closing && (deactivated || message == sys::kMessageLeftButtonDown))
        sys::PostWindowMessage(window, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    return sys::CallWindowProcedure(gExplanationProcedure, window, message, wParam, lParam);
}

std::string ColorNameOf(ColorId id) {
    char name[256] = {};
    if (GetColorName(GetCurrentColorList(), id, 0, sizeof name, name) <= 0) return "";
    return name;
}

void InitialiseExplanation() {
    const TrapState& s = gExplained;
    const std::string object = s.objectColor & 0x8000 ? Text(kIndeterminateList, kIndeterminateEntry)
                                                      : ColorNameOf(s.objectColor);
    std::string under;
    if (s.flags & kTrapUnknownMet) under = Text(kIndeterminateList, kIndeterminateEntry);
    else if (s.flags & kTrapSeveralBackgrounds) under = Text(kRowTexts, kWordMultiple);
    else if (s.backgroundColor & 0x8000) under = Text(kNotApplicableList, kNotApplicableEntry);
    else under = ColorNameOf(s.backgroundColor);
    SetDialogItemText(kTrapObjectColorItem, object.c_str());
    SetDialogItemText(kTrapUnderneathColorItem, under.c_str());
    struct Source {
        std::int32_t item;
        std::uint32_t bit;
        bool whenSet;
    };
    static constexpr Source kSources[] = {
        {6, kTrapAutomatic, false},         {7, kTrapAutomatic, true},          {8, kTrapProportional, true},
        {9, kTrapProcessTrapping, true},    {10, kTrapRichBlack, true},         {11, kTrapSmallObject, true},
        {12, kTrapOverprintLimitApplied, true}, {13, kTrapKnockoutLimitApplied, true}, {14, kTrapValuesCombined, true},
    };
    for (const Source& source : kSources) {
        const bool set = (s.flags & source.bit) != 0;
        SetControlState(source.item, set == source.whenSet ? kControlEnabled : kControlDimmed);
    }
}

}  // namespace

// ---- Callbacks ------------------------------------------------------------------------------

void TrapExplanationProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kTrapExplanationTemplate;
            answer->kind = kWindowModeless;
            answer->positionFlags = kPositionGiven;
            answer->left = static_cast<std::int16_t>(event->data2 & 0xFFFF);
            answer->top = static_cast<std::int16_t>((event->data2 >> 16) & 0xFFFF);
            return;
        }
        case kEventAfterCreation: {
            sys::WindowHandle window = 0;
            GetCurrentWindowHandle(&window);
            if (window) gExplanationProcedure = sys::SetWindowProcedure(window, ExplanationWindowProc);
            return;
        }
        case kEventCreateControls: CreateOwnerDrawStatic(1, 8); return;  // the heading, in bold
        case kEventInitialise:
            // Beside the button on its right, or on its left when the screen
            // ends first (the palette usually stands at its right edge).
            if (auto* initial = reinterpret_cast<InitialRectangle*>(event->data1)) {
                const std::int32_t width = sys::GetSystemMetric(sys::kMetricScreenWidth);
                const std::int32_t height = sys::GetSystemMetric(sys::kMetricScreenHeight);
                if (initial->left + initial->width > width)
                    initial->left = std::max(0, gExplainedButton.left - 2 - initial->width);
                if (initial->top + initial->height > height) initial->top = std::max(0, height - initial->height);
            }
            InitialiseExplanation();
            return;
        case kEventWindowEnds: {
            std::uint32_t id = 0;
            GetCurrentWindowId(&id);
            if (gPalette && gPalette->explanationId == id) {
                gPalette->explanationId = 0;
                gPalette->explanationRow = -1;
            }
            return;
        }
        default: event->result = kEventNotHandled; return;
    }
}

void TrapInfoPaletteProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kTrapInfoTemplate;
            answer->kind = kWindowPalette;
            return;
        }
        case kEventAfterCreation:
            // Every framework window hears the update broadcast that follows
            // selection changes; the palette's fields hear their own keys.
            delete gPalette;
            gPalette = new PaletteData;
            GetCurrentWindowId(&gPalette->windowId);
            SetWindowRecordFlags(0, kWindowFieldKeys, kWindowFieldKeys);
            if (ApplicationPreferences* preferences = GetApplicationPreferences()) preferences->flags174 |= kShownFlag;
            return;
        case kEventCreateControls:
            for (std::int32_t k = 0; k < kTrapRowCount; k++) {
                CreateOwnerDrawStatic(kTrapRowLabel + k, 4);
                CreatePopupControl(kTrapRowPopup + k, kTrapRowLabel + k, 0, nullptr);
                CreateEditField(kTrapRowField + k, 0, 0, kUnitText, -kTrapLimit, kTrapLimit, 27);
                CreatePushButton(kTrapRowHelp + k, 0, 0);
            }
            return;
        case kEventInitialise: {
            if (!gPalette) return;
            // Opened for the first time, the palette stands at the screen's
            // right edge, clear of the tool palette and the menu bar; later
            // it opens where it was left.
            std::uint32_t saved = 0;
            if (auto* initial = reinterpret_cast<InitialRectangle*>(event->data1);
                initial && !LookupWindowData(0x10000u | static_cast<std::uint16_t>(kTrapInfoTemplate), &saved)) {
                initial->left = std::max(0, sys::GetSystemMetric(sys::kMetricScreenWidth) - initial->width - 8);
                initial->top = 64;
            }
            for (std::int32_t k = 0; k < kTrapRowCount; k++) {
                // The menu's rows are those of its one pop-up.
                if (const sys::MenuHandle menu = LoadMenuResource(kTrapRowMenu)) {
                    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0);
                    FillPopupFromMenu(kTrapRowPopup + k, inner ? inner : menu, 0);
                    sys::DestroyMenu(menu);
                }
                SelectListRow(kTrapRowPopup + k, kRowDefault);
                sys::WindowHandle button = 0;
                GetControlWindow(kTrapRowHelp + k, &button);
                if (button) gPalette->helpProcedures[k] = sys::SetWindowProcedure(button, kHelpProcedures[k]);
            }
            Refresh();
            return;
        }
        case kEventUpdate:
            if (gPalette && gPalette->follow) Refresh();
            return;
        case kEventItemHit: {
            if (!gPalette) return;
            const std::int32_t item = event->item;
            if (item >= kTrapRowPopup && item < kTrapRowPopup + kTrapRowCount && event->data1 == kHitSelectionChanged) {
                PopupChosen(item - kTrapRowPopup);
                return;
            }
            if (item >= kTrapRowHelp && item < kTrapRowHelp + kTrapRowCount) {
                // The mouse's release closed what its press opened; a key
                // press opens the explanation until it is clicked or left.
                const std::int32_t k = item - kTrapRowHelp;
                if (gPalette->explanationId != 0 && gPalette->explanationByPress) CloseExplanation();
                else if (gPalette->explanationId == 0 && gPalette->rows[k].applies && !gPalette->explanationByPress)
                    OpenExplanation(k, false);
                gPalette->explanationByPress = false;
                return;
            }
            if (item == static_cast<std::int32_t>(sys::kIdOk)) {
                // Return outside the fields: nothing to accept in a palette.
                return;
            }
            event->result = kEventNotHandled;
            return;
        }
        case kEventFieldLeft:
            if (gPalette && event->item >= kTrapRowField && event->item < kTrapRowField + kTrapRowCount)
                FieldEntered(event->item - kTrapRowField);
            return;
        case kEventFieldKey:
            if (gPalette && static_cast<std::uint32_t>(event->data1) == kKeyReturn && event->item >= kTrapRowField &&
                event->item < kTrapRowField + kTrapRowCount) {
                FieldEntered(event->item - kTrapRowField);
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventFieldTyped:
            if (gPalette && event->item >= kTrapRowField && event->item < kTrapRowField + kTrapRowCount) {
                char text[256] = {};
                GetControlText(event->item, text, sizeof text);
                Fixed value = 0;
                if (EqualIgnoringCase(text, Text(kRowTexts, kWordOverprint).c_str())) gPalette->typed = kTrapOverprint;
                else if (EqualIgnoringCase(text, Text(kRowTexts, kWordKnockout).c_str())) gPalette->typed = 0;
                else if (TextToMeasurement(kTrapUnit, 0, &value, text) && value >= -kTrapLimit && value <= kTrapLimit)
                    gPalette->typed = value;
            }
            return;
        case kEventReloadControls:
            // The value typed last comes back, selected.
            if (gPalette && event->item >= kTrapRowField && event->item < kTrapRowField + kTrapRowCount) {
                const std::int32_t k = event->item - kTrapRowField;
                SetFieldValue(event->item, FieldTextOf(gPalette->typed, false, gPalette->rowState[k]).c_str(), 0);
                SelectFieldText(event->item, 0, -1);
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventCloseRequest:
            CloseExplanation();
            if (ApplicationPreferences* preferences = GetApplicationPreferences())
                preferences->flags174 = static_cast<std::uint16_t>(preferences->flags174 & ~kShownFlag);
            return;
        case kEventWindowEnds:
            CloseExplanation();
            delete gPalette;
            gPalette = nullptr;
            return;
        default: event->result = kEventNotHandled; return;
    }
}

void RefreshTrapInfo() {
    if (gPalette) Refresh();
}

std::uint32_t GetTrapExplanationWindowId() { return gPalette ? gPalette->explanationId : 0; }

void InstallTrapInfoPalette() { SetShortcutWindowCallback(kShortcutTrapInfoPalette, TrapInfoPaletteProc); }
