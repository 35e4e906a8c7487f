// The framework's simple controls over the system's controls: push buttons,
// check boxes, radio groups, statics, edit fields with units and ranges,
// scroll bars, sliders and progress bars.
#include <algorithm>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/cursor.h"
#include "ui/button_face.h"
#include "ui/control_handlers.h"
#include "ui/framework_internal.h"
#include "ui/pending_error.h"

void PostFieldUnreadable(std::int16_t priority, std::int32_t item);
void PostFieldRangeError(std::int16_t code, std::int16_t priority, std::int32_t item, std::int16_t unit,
                         std::int32_t minimum, std::int32_t maximum);

namespace {

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

constexpr sys::LParam kComboIconRowHeight = 18;

// Makes the current window's item a framework control of the kind.
FrameworkControl* Make(std::int32_t item, ControlKind kind, std::uint32_t* error) {
    *error = 0;
    if (item < 0) {
        *error = Fail(kFrameworkBadArgument);
        return nullptr;
    }
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) {
        *error = Fail(kFrameworkNoWindow);
        return nullptr;
    }
    if (!sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item))) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    FrameworkControl& control = window->controls[item];
    control.item = item;
    control.kind = kind;
    return &control;
}

// The current window's control of the kind, or null with the error set.
FrameworkControl* Get(std::int32_t item, ControlKind kind, std::uint32_t* error) {
    *error = 0;
    if (!CurrentRecord()) {
        *error = Fail(kFrameworkNoWindow);
        return nullptr;
    }
    FrameworkControl* control = CurrentControl(item);
    if (!control || control->kind != kind) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    return control;
}

sys::WindowHandle Window(std::int32_t item) { return CurrentItemWindow(item); }

bool IsNumeric(const FrameworkControl& c) { return c.unit != kUnitText; }

std::string FieldText(FrameworkWindowRecord* window, const FrameworkControl& c) {
    return sys::GetDialogItemText(window->window, static_cast<std::uint32_t>(c.item));
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Parses a field's text: 0 good, 1 unreadable, 2 out of range.
int ParseField(const FrameworkControl& c, const std::string& text, std::int32_t* value) {
    if (!IsNumeric(c)) {
        *value = 0;
        return 0;
    }
    if (Blank(text)) {
        *value = kMixedValue;
        return c.value == kMixedValue ? 0 : 1;
    }
    std::int32_t parsed = 0;
    if (!c.shownText.empty() && text == c.shownText) parsed = c.shownValue;
    else if (!TextToMeasurement(c.unit, (c.style & 1) ? kMeasureVertical : 0, &parsed, text.c_str())) return 1;
    *value = parsed;
    return parsed < c.minimum || parsed > c.maximum ? 2 : 0;
}

void ShowFieldValue(FrameworkWindowRecord* window, FrameworkControl& c) {
    std::string text;
    if (c.value != kMixedValue) {
        char buffer[kMeasurementTextSize];
        MeasurementToText(c.unit, c.value, buffer);
        text = buffer;
    }
    c.shownText = text;
    c.shownValue = c.value;
    sys::SetDialogItemText(window->window, static_cast<std::uint32_t>(c.item), text);
}

void CheckBoxClicked(FrameworkWindowRecord* window, FrameworkControl& c, sys::WindowHandle w) {
    std::int16_t value = c.value == 1 ? 0 : 1;  // mixed and clear both become checked
    c.value = value;
    sys::SendWindowMessage(w, sys::kButtonSetCheck, static_cast<sys::WParam>(value));
    DeliverEvent(window, kEventItemHit, c.item, kHitPressed, value);
}

void RadioClicked(FrameworkWindowRecord* window, FrameworkControl& c) {
    sys::CheckRadioButton(window->window, static_cast<std::uint32_t>(c.groupFirst), static_cast<std::uint32_t>(c.groupLast),
                          static_cast<std::uint32_t>(c.item));
    DeliverEvent(window, kEventItemHit, c.item, kHitPressed, c.item);
}

// Moves a scroll bar's value by a scroll code; true when it changed.
bool Scroll(FrameworkControl& c, std::uint16_t code, std::int32_t thumb) {
    std::int32_t maximum = std::max(c.rangeMin, c.rangeMax);
    std::int32_t to = c.position;
    switch (code) {
        case sys::kScrollLineUp: to -= c.lineStep; break;
        case sys::kScrollLineDown: to += c.lineStep; break;
        case sys::kScrollPageUp: to -= c.pageStep; break;
        case sys::kScrollPageDown: to += c.pageStep; break;
        case sys::kScrollThumbPosition:
        case sys::kScrollThumbTrack: to = thumb; break;
        case sys::kScrollTop: to = c.rangeMin; break;
        case sys::kScrollBottom: to = maximum; break;
        default: return false;
    }
    to = std::clamp(to, c.rangeMin, maximum);
    if (to == c.position) return false;
    c.position = to;
    return true;
}

void ShowPosition(sys::WindowHandle w, const FrameworkControl& c) {
    if (sys::GetWindowClassName(w) == sys::kScrollBarClass) {
        sys::SendWindowMessage(w, sys::kScrollBarSetRange, static_cast<sys::WParam>(c.rangeMin), c.rangeMax);
        sys::SendWindowMessage(w, sys::kScrollBarSetPos, static_cast<sys::WParam>(c.position), 1);
    } else {
        SetControlValue(w, c.position);
    }
}

// Where the focus goes when a field loses it: false when it leaves the
// dialog (a tab page's field is left also when the focus goes to the dialog
// around the page) or goes to Cancel, which needs no good value.
bool FocusStaysInDialog(FrameworkWindowRecord* window) {
    sys::WindowHandle to = sys::GetFocusWindow();
    sys::WindowHandle dialog = window->window;
    while ((sys::GetWindowStyle(dialog) & sys::kStyleChild) && sys::GetParentWindow(dialog) &&
           sys::IsDialogWindow(sys::GetParentWindow(dialog)))
        dialog = sys::GetParentWindow(dialog);
    if (!to || !sys::IsChildWindow(dialog, to)) return false;
    // The focus may be on the edit part of another editable pop-up.
    sys::WindowHandle control = to;
    while (sys::GetParentWindow(control) && sys::GetParentWindow(control) != window->window &&
           sys::IsChildWindow(dialog, sys::GetParentWindow(control)) && !sys::IsDialogWindow(sys::GetParentWindow(control)))
        control = sys::GetParentWindow(control);
    return static_cast<std::int32_t>(sys::GetWindowId(control)) != sys::kIdCancel;
}

// The focus went to a push button, which is being pressed: OK and Apply
// check every field themselves, and a message now would be said twice.
bool FocusWentToPushButton() {
    const sys::WindowHandle to = sys::GetFocusWindow();
    if (!to || sys::GetWindowClassName(to) != sys::kButtonClass) return false;
    const std::uint32_t type = sys::GetWindowStyle(to) & sys::kButtonTypeMask;
    return type == sys::kButtonPush || type == sys::kButtonDefaultPush;
}

// An editable pop-up's typing, row choice and leaving: typing is event 4; a
// row chosen is the item hit of a selection change (its row in data2); the
// field left with another text than it had is checked as an edit field is
// (a bad value is said at once and the field keeps the focus) and then
// reported as event 3, unless the focus went to a push button being pressed
// (OK and Apply check the fields then). A window that refuses event 3 has said why and put
// the focus back; the text is checked again when the field is left again.
bool HandleComboFieldCommand(FrameworkWindowRecord* window, FrameworkControl& c, std::uint16_t code,
                             sys::WindowHandle w) {
    const std::int32_t item = c.item;
    const std::uint32_t id = window->id;
    switch (code) {
        case sys::kComboEditChange: DeliverEvent(window, 4, item, 0, 0); return true;
        case sys::kComboSetFocusNote:
            if (!IsAlertInProgress()) c.committedText = sys::GetWindowText(w);
            return true;
        case sys::kComboSelChange: {
            const auto row = static_cast<std::int32_t>(sys::SendWindowMessage(w, sys::kComboGetCurSel));
            if (row < 0 || row >= static_cast<std::int32_t>(c.rows.size())) return true;
            c.value = c.rows[static_cast<std::size_t>(row)].second;
            c.committedText = sys::GetWindowText(w);
            DeliverEvent(window, kEventItemHit, item, kHitSelectionChanged, row);
            return true;
        }
        case sys::kComboKillFocusNote: {
            if (IsAlertInProgress() || !FocusStaysInDialog(window) || FocusWentToPushButton()) return true;
            const std::string text = sys::GetWindowText(w);
            if (text == c.committedText) return true;
            ClearPendingError();
            bool valid = !IsNumeric(c);
            for (const auto& row : c.rows) valid = valid || row.first == text;
            std::int32_t value = 0;
            if (!valid) switch (ParseField(c, text, &value)) {
                    case 1: PostFieldUnreadable(static_cast<std::int16_t>(item & 0xFF), item); break;
                    case 2:
                        PostFieldRangeError(c.rangeMessage, static_cast<std::int16_t>(item & 0xFF), item, c.unit,
                                            c.minimum, c.maximum);
                        break;
                    default: valid = true; break;
                }
            if (!valid) {
                PushDrawingWindow(id);
                AlertPendingError();
                PopCurrentWindow();
                return true;
            }
            if (DeliverEvent(window, kEventFieldLeft, item, 0, 0) == kEventRefused) return true;
            if ((window = FindRecord(id)))
                if (FrameworkControl* still = ControlOf(window, item)) still->committedText = text;
            return true;
        }
        default: return false;
    }
}

}  // namespace

// ---- From the dialog procedure -----------------------------------------------------------

bool HandleControlCommand(FrameworkWindowRecord* window, std::int32_t item, std::uint16_t code,
                          sys::WindowHandle w) {
    FrameworkControl* c = ControlOf(window, item);
    if (!c) return false;
    switch (c->kind) {
        case ControlKind::kPushButton:
        case ControlKind::kButton:
            if (code != sys::kButtonClicked) return false;
            if (item == sys::kIdOk || item == sys::kIdCancel) return false;  // the dialog procedure closes
            DeliverEvent(window, kEventItemHit, item, kHitPressed, 0);
            return true;
        case ControlKind::kCheckBox:
            if (code != sys::kButtonClicked) return false;
            CheckBoxClicked(window, *c, w);
            return true;
        case ControlKind::kRadioButton:
            if (code != sys::kButtonClicked) return false;
            RadioClicked(window, *c);
            return true;
        case ControlKind::kComboField: return HandleComboFieldCommand(window, *c, code, w);
        case ControlKind::kEditField:
            if (code == sys::kEditChange) {
                DeliverEvent(window, 4, item, 0, 0);
                return true;
            }
            if (code == sys::kEditKillFocusNote) {
                // A field keeps the focus until it holds a good value.
                if (IsAlertInProgress()) return true;
                std::uint32_t id = window->id;
                sys::WindowHandle to = sys::GetFocusWindow();
                // A tab page's field is checked also when the focus goes to
                // the dialog around the page; only leaving that is not.
                sys::WindowHandle dialog = window->window;
                while ((sys::GetWindowStyle(dialog) & sys::kStyleChild) && sys::GetParentWindow(dialog) &&
                       sys::IsDialogWindow(sys::GetParentWindow(dialog)))
                    dialog = sys::GetParentWindow(dialog);
                bool leavingDialog = !to || !sys::IsChildWindow(dialog, to);
                if (leavingDialog) return true;
                if (to) {
                    std::int32_t toItem = static_cast<std::int32_t>(sys::GetWindowId(to));
                    if (toItem == sys::kIdCancel) return true;  // Cancel needs no good value
                }
                // Only what the user typed is checked on leaving; OK checks everything.
                if (!sys::SendWindowMessage(w, sys::kEditGetModify)) return true;
                ClearPendingError();
                if (!ValidateFrameworkField(window, *c)) {
                    PushDrawingWindow(id);
                    AlertPendingError();
                    PopCurrentWindow();
                    return true;
                }
                sys::SendWindowMessage(w, sys::kEditSetModify, 0);
                if (FindRecord(id)) DeliverEvent(window, kEventFieldLeft, item, 0, 0);
                return true;
            }
            return false;
        default: return false;
    }
}

bool HandleControlScroll(FrameworkWindowRecord* window, std::uint32_t, std::uint16_t code, std::int32_t thumb,
                         sys::WindowHandle w) {
    if (!w) return false;
    std::int32_t item = static_cast<std::int32_t>(sys::GetWindowId(w));
    FrameworkControl* c = ControlOf(window, item);
    if (!c || (c->kind != ControlKind::kScrollBar && c->kind != ControlKind::kSlider)) return false;
    std::uint32_t id = window->id;
    if (Scroll(*c, code, thumb)) {
        ShowPosition(w, *c);
        std::int32_t position = c->position;
        // A handler bound to the bar (and those chained to it) hears the new value.
        if (c->handler) SendControlEvent(c->handler, kControlValueChanged, item, position, code);
        if ((window = FindRecord(id))) DeliverEvent(window, kEventItemChanged, item, position, 0);
    }
    if (code == sys::kScrollEnd && (window = FindRecord(id)))
        if (FrameworkControl* bar = ControlOf(window, item))
            if (bar->handler) SendControlEvent(bar->handler, kControlValueChangedEnd, item, bar->position, code);
    return true;
}

namespace {
void DrawOwnerDrawnStatic(FrameworkWindowRecord* window, const FrameworkControl& control,
                          const sys::DrawItemRecord& draw);
}  // namespace

namespace {

// An owner-drawn editable pop-up's row: its cell list (or its text) on the
// window's colour, or on the highlight when it is the chosen one.
bool DrawComboFieldRow(FrameworkWindowRecord* window, std::int32_t item, const sys::DrawItemRecord& draw) {
    FrameworkControl* c = ControlOf(window, item);
    if (!c || c->kind != ControlKind::kComboField) return false;
    if (draw.itemId == static_cast<std::uint32_t>(-1)) return true;  // an empty list: nothing to show
    const bool chosen = (draw.itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool disabled = (draw.itemState & sys::kOwnerDrawStateDisabled) != 0;
    sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(chosen ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(draw.dc, {draw.rect.left, draw.rect.top, draw.rect.right, draw.rect.bottom}, brush);
    sys::DeleteDrawingObject(brush);
    sys::SetBackgroundMode(draw.dc, sys::kBackgroundTransparent);
    sys::SetTextColor(draw.dc, sys::GetSystemColor(disabled ? sys::kColorGrayText
                                                   : chosen ? sys::kColorHighlightText
                                                            : sys::kColorWindowText));
    if (const CellList cells = c->rowCells.At(draw.itemId)) {
        DrawCellList(cells, static_cast<std::uintptr_t>(draw.dc), draw.rect.left + 2, draw.rect.top, draw.rect.right,
                     draw.rect.bottom);
    } else {
        // The framework's own row, or one put into the system's list directly.
        std::string text;
        if (draw.itemId < c->rows.size()) {
            text = c->rows[draw.itemId].first;
        } else {
            // The closed field of a drop-down list asks its combo box, a row its list.
            const bool field = (draw.itemState & sys::kOwnerDrawStateComboBoxEdit) != 0;
            char buffer[256] = {};
            const sys::LResult length = sys::SendWindowMessage(
                draw.item, field ? sys::kComboGetListTextLength : sys::kListGetTextLength, draw.itemId, 0);
            if (length > 0 && length < static_cast<sys::LResult>(sizeof buffer))
                sys::SendWindowMessage(draw.item, field ? sys::kComboGetListText : sys::kListGetText, draw.itemId,
                                       reinterpret_cast<sys::LParam>(buffer));
            text = buffer;
        }
        sys::DrawSize size;
        sys::GetTextExtentOf(draw.dc, text.c_str(), static_cast<int>(text.size()), &size);
        sys::DrawTextOut(draw.dc, draw.rect.left + 2, draw.rect.top + (draw.rect.Height() - size.cy) / 2, text.c_str(),
                         static_cast<int>(text.size()));
    }
    if (draw.itemState & sys::kOwnerDrawStateFocus) sys::controls::DrawFocusRectangle(draw.dc, draw.rect);
    return true;
}

}  // namespace

bool HandleControlDrawItem(FrameworkWindowRecord* window, std::int32_t item, const void* drawRecord) {
    const auto& draw = *static_cast<const sys::DrawItemRecord*>(drawRecord);
    if (draw.controlType == sys::kOwnerDrawComboBox) return DrawComboFieldRow(window, item, draw);
    if (draw.controlType == sys::kOwnerDrawStatic) {
        FrameworkControl* control = ControlOf(window, item);
        if (!control || control->kind != ControlKind::kStatic) return false;
        DrawOwnerDrawnStatic(window, *control, draw);
        return true;
    }
    return DrawFrameworkButtonItem(window, item, draw);
}

bool ValidateFrameworkField(FrameworkWindowRecord* window, FrameworkControl& c) {
    if (c.kind != ControlKind::kEditField || !IsNumeric(c)) return true;
    std::int32_t value = 0;
    switch (ParseField(c, FieldText(window, c), &value)) {
        case 1: PostFieldUnreadable(static_cast<std::int16_t>(c.item & 0xFF), c.item); return false;
        case 2:
            PostFieldRangeError(c.rangeMessage, static_cast<std::int16_t>(c.item & 0xFF), c.item, c.unit, c.minimum,
                                c.maximum);
            return false;
    }
    c.value = value;
    return true;
}

void ValidateFrameworkFields(FrameworkWindowRecord* window) {
    sys::WindowHandle focus = sys::GetFocusWindow();
    if (focus && sys::IsChildWindow(window->window, focus))
        if (FrameworkControl* c = ControlOf(window, static_cast<std::int32_t>(sys::GetWindowId(focus))))
            if (!ValidateFrameworkField(window, *c)) return;
    for (auto& [item, control] : window->controls) ValidateFrameworkField(window, control);
}

// ---- Buttons, check boxes, radio groups, statics -------------------------------------------

std::uint32_t CreatePushButton(std::int32_t item, std::uint32_t flags, std::int16_t kind) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kPushButton, &error);
    if (!c) return error;
    c->flags = flags;
    if (kind == kPushButtonDefault)
        sys::SendWindowMessage(CurrentRecord()->window, sys::kDialogSetDefaultId, static_cast<sys::WParam>(item));
    return 0;
}

std::uint32_t SetButtonPressedLook(std::int32_t item, bool pressed) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kPushButton, &error);
    if (!c) return error;
    c->pressedLook = pressed;
    sys::SendWindowMessage(Window(item), sys::kButtonSetState, pressed ? 1 : 0);
    return 0;
}

std::uint32_t SetButtonTriState(std::int32_t item, std::int16_t state) {
    ClearFrameworkError();
    if (state < 0 || state > 2) return Fail(kFrameworkOutOfRange);
    std::uint32_t error = 0;
    FrameworkControl* c = CurrentControl(item);
    if (!c) c = Make(item, ControlKind::kButton, &error);
    if (!c) return error;
    c->value = state;
    sys::SendWindowMessage(Window(item), sys::kButtonSetCheck, static_cast<sys::WParam>(state));
    sys::InvalidateWindowRect(Window(item), nullptr, true);
    return 0;
}

std::uint32_t GetButtonTriState(std::int32_t item, std::int16_t* outState) {
    ClearFrameworkError();
    if (!outState) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kButton, &error);
    if (!c) return error;
    *outState = static_cast<std::int16_t>(c->value);
    return 0;
}

std::uint32_t CreateCheckBox(std::int32_t item, std::uint32_t flags) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kCheckBox, &error);
    if (!c) return error;
    c->flags = flags;
    sys::WindowHandle w = Window(item);
    // The framework keeps the value (three states) itself.
    sys::SendWindowMessage(w, sys::kButtonSetStyle, sys::kButton3State, 1);
    c->value = static_cast<std::int32_t>(sys::SendWindowMessage(w, sys::kButtonGetCheck));
    return 0;
}

std::uint32_t GetCheckBoxValue(std::int32_t item, std::int16_t* outValue) {
    ClearFrameworkError();
    if (!outValue) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kCheckBox, &error);
    if (!c) return error;
    *outValue = static_cast<std::int16_t>(c->value);
    return 0;
}

std::uint32_t SetCheckBoxValue(std::int32_t item, std::int16_t value) {
    ClearFrameworkError();
    if (value < 0 || value > 2) return Fail(kFrameworkOutOfRange);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kCheckBox, &error);
    if (!c) return error;
    c->value = value;
    sys::SendWindowMessage(Window(item), sys::kButtonSetCheck, static_cast<sys::WParam>(value));
    return 0;
}

std::uint32_t CreateRadioGroup(std::int32_t first, std::int32_t last, std::uint32_t flags) {
    ClearFrameworkError();
    if (first > last) std::swap(first, last);
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    for (std::int32_t item = first; item <= last; ++item) {
        if (!sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item))) continue;
        std::uint32_t error = 0;
        FrameworkControl* c = Make(item, ControlKind::kRadioButton, &error);
        c->groupFirst = first;
        c->groupLast = last;
        c->flags = flags;
        // The group checks its buttons itself; what else the template asks
        // of them (push-like, a picture, the text's place) they keep.
        const std::uint32_t kept = sys::GetWindowStyle(Window(item)) & 0xFFFFu & ~sys::kButtonTypeMask;
        sys::SendWindowMessage(Window(item), sys::kButtonSetStyle, kept | sys::kButtonRadio, 1);
    }
    if (!ControlOf(window, first) && !ControlOf(window, last)) return Fail(kFrameworkNoControl);
    return 0;
}

std::uint32_t SetRadioGroupValue(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kRadioButton, &error);
    if (!c) return error;
    sys::CheckRadioButton(CurrentRecord()->window, static_cast<std::uint32_t>(c->groupFirst),
                          static_cast<std::uint32_t>(c->groupLast), static_cast<std::uint32_t>(item));
    return 0;
}

std::uint32_t GetRadioGroupValue(std::int32_t item, std::int32_t* outChecked) {
    ClearFrameworkError();
    if (!outChecked) return Fail(kFrameworkBadArgument);
    *outChecked = -1;
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kRadioButton, &error);
    if (!c) return error;
    for (std::int32_t i = c->groupFirst; i <= c->groupLast; ++i)
        if (sys::IsDialogButtonChecked(CurrentRecord()->window, static_cast<std::uint32_t>(i)) == sys::kCheckChecked)
            *outChecked = i;
    return 0;
}

std::uint32_t ClearRadioGroup(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kRadioButton, &error);
    if (!c) return error;
    for (std::int32_t i = c->groupFirst; i <= c->groupLast; ++i)
        sys::CheckDialogButton(CurrentRecord()->window, static_cast<std::uint32_t>(i), sys::kCheckUnchecked);
    return 0;
}

std::uint32_t CreateOwnerDrawStatic(std::int32_t item, std::uint32_t flags) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kStatic, &error);
    if (!c) return error;
    c->flags = flags;
    sys::WindowHandle w = Window(item);
    c->text = sys::GetWindowText(w);
    // The framework draws the text (DrawOwnerDrawnStatic); the alignment stays in the flags.
    std::uint32_t style = sys::GetWindowStyle(w) & ~(sys::kStaticTypeMask | sys::kStaticNoPrefix);
    // The dialog's keyboard looks for the mnemonic of a label drawn with one.
    if (!(flags & kStaticMnemonic)) style |= sys::kStaticNoPrefix;
    sys::SetWindowLongValue(w, sys::kLongStyle, style | sys::kStaticOwnerDraw);
    sys::InvalidateWindowRect(w, nullptr, true);
    return 0;
}

namespace {

// The runs of an owner-drawn text: "{b+}" switches bold on, "{b-}" off.
struct TextRun {
    std::string text;
    bool bold;
};
std::vector<TextRun> SplitBoldRuns(const std::string& text) {
    std::vector<TextRun> runs;
    bool bold = false;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 4, "{b+}") == 0 || text.compare(i, 4, "{b-}") == 0) {
            if (!current.empty()) runs.push_back({current, bold});
            current.clear();
            bold = text[i + 2] == '+';
            i += 4;
            continue;
        }
        current += text[i++];
    }
    if (!current.empty()) runs.push_back({current, bold});
    return runs;
}

// Takes the mnemonic marks out of the runs: "&&" stands for "&", and the
// first other "&" marks the character after it, whose run and place are
// answered (run -1 when there is none).
void TakeMnemonicMarks(std::vector<TextRun>& runs, std::int32_t* outRun, std::size_t* outAt) {
    *outRun = -1;
    *outAt = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::string plain;
        const std::string& text = runs[r].text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&') {
                plain += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '&') {
                plain += '&';
                ++i;
            } else if (i + 1 < text.size() && *outRun < 0) {
                *outRun = static_cast<std::int32_t>(r);
                *outAt = plain.size();
            }
        }
        runs[r].text = plain;
    }
}

// A piece of one run of an owner-drawn text, as drawn on one line.
struct Piece {
    std::size_t run;
    std::size_t start, length;
};

// The lines of an owner-drawn text: a carriage return or line feed (or the
// two together) starts a new line, and a line wider than the control breaks
// after the last blank that lets it fit (a word wider than the control stands
// alone on its line).
template <typename Measure>
std::vector<std::vector<Piece>> BreakStaticLines(const std::vector<TextRun>& runs, std::int32_t room, Measure measure) {
    // The words of each paragraph, each with the blanks after it.
    std::vector<std::vector<Piece>> paragraphs(1);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string& text = runs[r].text;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '\r' || text[i] == '\n') {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++i;
                paragraphs.emplace_back();
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n') ++end;
            while (end < text.size() && text[end] == ' ') ++end;
            paragraphs.back().push_back({r, i, end - i});
            i = end;
        }
    }
    std::vector<std::vector<Piece>> lines;
    for (const std::vector<Piece>& words : paragraphs) {
        lines.emplace_back();
        std::int32_t used = 0;
        for (const Piece& word : words) {
            Piece ink = word;  // the word without its blanks decides whether it fits
            const std::string& text = runs[word.run].text;
            while (ink.length > 0 && text[ink.start + ink.length - 1] == ' ') --ink.length;
            // A word that goes on from the previous run (a bold switch inside it) is not broken from it.
            const bool continues = !lines.back().empty() && lines.back().back().run != word.run &&
                                   text[word.start] != ' ' && lines.back().back().length > 0 &&
                                   runs[lines.back().back().run].text[lines.back().back().start +
                                                                       lines.back().back().length - 1] != ' ';
            if (!lines.back().empty() && !continues && measure(ink) > room - used) {
                lines.emplace_back();
                used = 0;
            }
            used += measure(word);
            std::vector<Piece>& line = lines.back();
            if (!line.empty() && line.back().run == word.run && line.back().start + line.back().length == word.start)
                line.back().length += word.length;  // drawn as one piece with the word before
            else
                line.push_back(word);
        }
    }
    return lines;
}

// Flag 4 ends the text at the right (labels, style 12, stand against their
// values), flag 2 centres it; headings (8) and values (1) read from the left.
void DrawOwnerDrawnStatic(FrameworkWindowRecord* window, const FrameworkControl& control,
                          const sys::DrawItemRecord& draw) {
    sys::DeviceContext dc = draw.dc;
    int saved = sys::SaveContext(dc);
    auto brush = static_cast<sys::DrawObject>(sys::SendWindowMessage(
        window->window, sys::kMessageControlColorStatic, static_cast<sys::WParam>(dc), static_cast<sys::LParam>(draw.item)));
    const sys::DrawRect rect{draw.rect.left, draw.rect.top, draw.rect.right, draw.rect.bottom};
    if (brush) sys::FillRectWithBrush(dc, rect, brush);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    if (draw.itemState & sys::kOwnerDrawStateDisabled) sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorGrayText));

    auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(draw.item, sys::kMessageGetFont, 0, 0));
    if (!font) font = sys::GetDialogFont(window->window);
    sys::LogicalFont record;
    sys::DrawObject boldFont = 0;
    if (font && sys::GetFontRecord(font, &record)) {
        record.weight = 700;
        boldFont = sys::NewFontFromRecord(record);
    }
    auto select = [&](bool bold) {
        sys::DrawObject f = bold && boldFont ? boldFont : font;
        if (f) sys::SelectDrawingObject(dc, f);
    };
    std::vector<TextRun> runs = SplitBoldRuns(sys::GetWindowText(draw.item));
    std::int32_t markRun = -1;
    std::size_t markAt = 0;
    if (control.flags & kStaticMnemonic) TakeMnemonicMarks(runs, &markRun, &markAt);
    auto width = [&](const Piece& piece) {
        select(runs[piece.run].bold);
        sys::DrawSize size;
        sys::GetTextExtentOf(dc, runs[piece.run].text.c_str() + piece.start, static_cast<int>(piece.length), &size);
        return size.cx;
    };
    select(false);
    sys::TextMetrics metrics;
    const bool measured = sys::GetContextTextMetrics(dc, &metrics);
    std::int32_t lineHeight = measured ? metrics.height : 0;
    if (lineHeight <= 0) {
        sys::DrawSize size;
        sys::GetTextExtentOf(dc, "Ag", 2, &size);
        lineHeight = std::max<std::int32_t>(size.cy, 1);
    }
    // A control of one line's height is not wrapped: what does not fit is cut off.
    const std::int32_t room =
        rect.Height() >= 2 * lineHeight ? rect.Width() : std::numeric_limits<std::int32_t>::max();
    std::vector<std::vector<Piece>> lines = BreakStaticLines(runs, room, width);
    sys::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    std::int32_t y = rect.top;
    for (const std::vector<Piece>& line : lines) {
        std::int32_t total = 0;
        std::vector<std::int32_t> widths;
        for (const Piece& piece : line) {
            widths.push_back(width(piece));
            total += widths.back();
        }
        std::int32_t x = rect.left;
        if (control.flags & 4) x = rect.right - total;
        else if (control.flags & 2) x = rect.left + (rect.Width() - total) / 2;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const Piece& piece = line[i];
            select(runs[piece.run].bold);
            const char* text = runs[piece.run].text.c_str() + piece.start;
            sys::DrawTextOut(dc, x, y, text, static_cast<int>(piece.length));
            if (static_cast<std::int32_t>(piece.run) == markRun && markAt >= piece.start &&
                markAt < piece.start + piece.length) {
                // The marked character underlined one pixel below the baseline.
                sys::DrawSize before, mark;
                sys::GetTextExtentOf(dc, text, static_cast<int>(markAt - piece.start), &before);
                sys::GetTextExtentOf(dc, text + (markAt - piece.start), 1, &mark);
                sys::TextMetrics own;
                const std::int32_t base = sys::GetContextTextMetrics(dc, &own) ? own.ascent : mark.cy - 2;
                sys::controls::FillSolid(dc, {x + before.cx, y + base + 1, x + before.cx + mark.cx, y + base + 2},
                                         sys::GetTextColor(dc));
            }
            x += widths[i];
        }
        y += lineHeight;
    }
    sys::RestoreContext(dc, saved);
    if (boldFont) sys::DeleteDrawingObject(boldFont);
}

}  // namespace

// ---- Edit fields ------------------------------------------------------------------------

std::uint32_t CreateEditField(std::int32_t item, std::uint32_t flags, std::int32_t style, std::int16_t unit,
                              std::int32_t minimum, std::int32_t maximum, std::int16_t precision) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kEditField, &error);
    if (!c) return error;
    c->flags = flags;
    c->style = style;
    c->unit = unit;
    c->minimum = std::min(minimum, maximum);
    c->maximum = std::max(minimum, maximum);
    c->precision = precision;
    c->rangeMessage = unit == kUnitInteger ? kMessageNumberRange : kMessageValueRange;
    c->maxLength = 255;
    c->value = 0;
    sys::SendWindowMessage(Window(item), sys::kEditLimitText, 255);
    return 0;
}

std::uint32_t SetFieldValue(std::int32_t item, const char* text, std::int32_t value) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    FrameworkWindowRecord* window = CurrentRecord();
    if (!IsNumeric(*c)) {
        std::string t = text ? text : "";
        if (c->maxLength >= 0 && t.size() > static_cast<std::size_t>(c->maxLength)) t.resize(static_cast<std::size_t>(c->maxLength));
        sys::SetDialogItemText(window->window, static_cast<std::uint32_t>(item), t);
        return 0;
    }
    c->value = value;
    ShowFieldValue(window, *c);
    return 0;
}

std::uint32_t ReadFieldValue(std::int32_t item, char* outText, std::int32_t* outValue, std::int16_t* outInvalid) {
    ClearFrameworkError();
    if (outText) outText[0] = 0;
    if (outInvalid) *outInvalid = 0;
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    std::string text = FieldText(CurrentRecord(), *c);
    if (outText) {
        std::size_t n = std::min<std::size_t>(text.size(), 255);
        std::memcpy(outText, text.data(), n);
        outText[n] = 0;
    }
    std::int32_t value = 0;
    int result = ParseField(*c, text, &value);
    if (result == 0) {
        if (IsNumeric(*c)) c->value = value;
        if (outValue) *outValue = value;
    } else if (outValue) {
        *outValue = kMixedValue;
    }
    if (outInvalid) *outInvalid = result ? 1 : 0;
    return 0;
}

std::uint32_t SetFieldRange(std::int32_t item, std::int32_t a, std::int32_t b) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    c->minimum = std::min(a, b);
    c->maximum = std::max(a, b);
    return 0;
}

std::uint32_t SetFieldRangeMessage(std::int32_t item, std::int16_t message) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    c->rangeMessage = message;
    return 0;
}

std::uint32_t GetFieldRange(std::int32_t item, std::int32_t* outMinimum, std::int32_t* outMaximum) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    if (outMinimum) *outMinimum = c->minimum;
    if (outMaximum) *outMaximum = c->maximum;
    return 0;
}

std::uint32_t SetFieldUnits(std::int32_t item, std::int16_t unit, std::int32_t style) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    c->unit = unit;
    c->style = style;
    if (IsNumeric(*c)) ShowFieldValue(CurrentRecord(), *c);
    return 0;
}

std::uint32_t GetFieldUnits(std::int32_t item, std::int16_t* outUnit, std::int32_t* outStyle) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    if (outUnit) *outUnit = c->unit;
    if (outStyle) *outStyle = c->style;
    return 0;
}

std::uint32_t SetFieldMaxLength(std::int32_t item, std::int32_t length) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    c->maxLength = length;
    sys::SendWindowMessage(Window(item), sys::kEditLimitText, length < 0 ? 0 : static_cast<sys::WParam>(length));
    return 0;
}

std::uint32_t CheckFieldRange(std::int32_t item, const std::int32_t* minimum, const std::int32_t* maximum,
                              std::int16_t priority, std::int16_t* outOutOfRange, bool* outPosted) {
    ClearFrameworkError();
    if (outOutOfRange) *outOutOfRange = 0;
    if (outPosted) *outPosted = false;
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    FrameworkControl probe = *c;
    if (minimum) probe.minimum = *minimum;
    if (maximum) probe.maximum = *maximum;
    if (probe.minimum > probe.maximum) std::swap(probe.minimum, probe.maximum);
    std::int32_t value = 0;
    int result = ParseField(probe, FieldText(CurrentRecord(), probe), &value);
    if (result == 0) return 0;
    std::int16_t word = static_cast<std::int16_t>(((priority & 0x7F) << 8) | (item & 0xFF));
    std::int16_t before = GetPendingErrorCode();
    std::int16_t beforePriority = GetPendingErrorPriority();
    if (result == 2) {
        if (outOutOfRange) *outOutOfRange = 1;
        PostFieldRangeError(probe.rangeMessage, word, item, probe.unit, probe.minimum, probe.maximum);
    } else {
        PostFieldUnreadable(word, item);
    }
    if (outPosted) *outPosted = GetPendingErrorCode() != before || GetPendingErrorPriority() != beforePriority;
    return 0;
}

std::uint32_t SetFieldTextFromHandle(std::int32_t item, Handle text) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    const char* data = DerefHandleAs<const char>(text);
    std::int32_t size = GetHandleSize(text);
    std::string t;
    if (data && size > 0) t.assign(data, static_cast<std::size_t>(size));
    if (std::size_t end = t.find('\0'); end != std::string::npos) t.resize(end);  // the handle's text may be terminated
    sys::SetDialogItemText(CurrentRecord()->window, static_cast<std::uint32_t>(item), t);
    return 0;
}

std::uint32_t SelectFieldText(std::int32_t item, std::int32_t start, std::int32_t end) {
    ClearFrameworkError();
    FrameworkControl* combo = CurrentRecord() ? CurrentControl(item) : nullptr;
    if (combo && combo->kind == ControlKind::kComboField) {
        // An editable pop-up selects within its field part.
        const auto clamp = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, -1, 0x7FFF)); };
        sys::SendWindowMessage(Window(item), sys::kComboSetEditSel, 0,
                               static_cast<sys::LParam>(sys::MakeLong(clamp(start), clamp(end))));
        return 0;
    }
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    sys::SendWindowMessage(Window(item), sys::kEditSetSel, static_cast<sys::WParam>(start), end);
    return 0;
}

std::uint32_t ValidateField(std::int32_t item, std::int16_t* outValid) {
    ClearFrameworkError();
    if (outValid) *outValid = 0;
    std::uint32_t error = 0;
    FrameworkControl* combo = CurrentRecord() ? CurrentControl(item) : nullptr;
    if (combo && combo->kind == ControlKind::kComboField) {
        // An editable pop-up: a row's own text is good; typed text reads as
        // the field part does, with the same messages.
        const std::string text = sys::GetWindowText(Window(item));
        bool valid = !IsNumeric(*combo);
        for (const auto& row : combo->rows) valid = valid || row.first == text;
        std::int32_t value = 0;
        if (!valid) switch (ParseField(*combo, text, &value)) {
                case 1: PostFieldUnreadable(static_cast<std::int16_t>(item & 0xFF), item); break;
                case 2:
                    PostFieldRangeError(combo->rangeMessage, static_cast<std::int16_t>(item & 0xFF), item, combo->unit,
                                        combo->minimum, combo->maximum);
                    break;
                default: valid = true; break;
            }
        if (outValid) *outValid = valid ? 1 : 0;
        return 0;
    }
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    bool valid = ValidateFrameworkField(CurrentRecord(), *c);
    if (outValid) *outValid = valid ? 1 : 0;
    return 0;
}

// ---- Scroll bars, sliders, progress bars -------------------------------------------------

std::uint32_t CreateScrollBarControl(std::int32_t item, std::int32_t count, std::int32_t page, std::int32_t step,
                                     std::uint32_t flags) {
    ClearFrameworkError();
    if ((flags & kScrollBarFlagHorizontal) && (flags & kScrollBarFlagVertical)) return Fail(kFrameworkBadOrientation);
    if (count < 1 || page < 1 || step < 1) return Fail(kFrameworkOutOfRange);
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kScrollBar, &error);
    if (!c) return error;
    c->flags = flags;
    c->rangeMin = 0;
    c->rangeMax = std::max(0, count - page);
    c->pageStep = page;
    c->lineStep = step;
    c->position = 0;
    ShowPosition(Window(item), *c);
    return 0;
}

std::uint32_t GetScrollBarValues(std::int32_t item, std::int32_t values[4]) {
    ClearFrameworkError();
    if (!values) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kScrollBar, &error);
    if (!c) return error;
    values[0] = c->position;
    values[1] = c->rangeMax + c->pageStep;
    values[2] = c->pageStep;
    values[3] = c->lineStep;
    return 0;
}

std::uint32_t SetScrollBarValues(std::int32_t item, const std::int32_t values[4]) {
    ClearFrameworkError();
    if (!values || values[1] < 1 || values[2] < 1 || values[3] < 1) return Fail(kFrameworkOutOfRange);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kScrollBar, &error);
    if (!c) return error;
    c->rangeMax = std::max(0, values[1] - values[2]);
    c->pageStep = values[2];
    c->lineStep = values[3];
    c->position = std::clamp(values[0], 0, c->rangeMax);
    ShowPosition(Window(item), *c);
    return 0;
}

std::uint32_t CreateSlider(std::int32_t item, std::int32_t start, std::int32_t end, std::int32_t a, std::int32_t b,
                           std::uint32_t flags) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kSlider, &error);
    if (!c) return error;
    c->flags = flags;
    c->rangeMin = std::min(start, end);
    c->rangeMax = std::max(start, end);
    c->lineStep = a > 0 ? a : 1;
    c->pageStep = b > 0 ? b : std::max(1, (c->rangeMax - c->rangeMin) / 10);
    c->position = c->rangeMin;
    sys::WindowHandle w = Window(item);
    if (sys::GetWindowClassName(w) == sys::kScrollBarClass) ShowPosition(w, *c);
    return 0;
}

std::uint32_t GetSliderValue(std::int32_t item, std::int32_t* outValue) {
    ClearFrameworkError();
    if (!outValue) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kSlider, &error);
    if (!c) return error;
    *outValue = c->position;
    return 0;
}

std::uint32_t SetSliderValue(std::int32_t item, std::int32_t value, std::int32_t* outValue) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kSlider, &error);
    if (!c) return error;
    std::int32_t to = std::clamp(value, c->rangeMin, c->rangeMax);
    if (to != c->position) {
        c->position = to;
        sys::WindowHandle w = Window(item);
        if (sys::GetWindowClassName(w) == sys::kScrollBarClass) ShowPosition(w, *c);
        sys::InvalidateWindowRect(w, nullptr, true);
    }
    if (outValue) *outValue = to;
    return 0;
}

std::uint32_t GetSliderSettings(std::int32_t item, std::int32_t settings[8]) {
    ClearFrameworkError();
    if (!settings) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kSlider, &error);
    if (!c) return error;
    const std::int32_t values[8] = {c->rangeMin, c->rangeMax, c->lineStep, c->pageStep,
                                    static_cast<std::int32_t>(c->flags), c->position, c->extra[0], c->extra[1]};
    std::copy(values, values + 8, settings);
    return 0;
}

std::uint32_t SetSliderSettings(std::int32_t item, const std::int32_t settings[8]) {
    ClearFrameworkError();
    if (!settings) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kSlider, &error);
    if (!c) return error;
    std::int32_t low = std::min(settings[0], settings[1]), high = std::max(settings[0], settings[1]);
    std::int32_t value = std::clamp(settings[5], low, high);
    bool changed = low != c->rangeMin || high != c->rangeMax || value != c->position ||
                   settings[2] != c->lineStep || settings[3] != c->pageStep ||
                   static_cast<std::uint32_t>(settings[4]) != c->flags;
    c->rangeMin = low;
    c->rangeMax = high;
    c->lineStep = std::max(1, settings[2]);
    c->pageStep = std::max(1, settings[3]);
    c->flags = static_cast<std::uint32_t>(settings[4]);
    c->position = value;
    c->extra[0] = settings[6];
    c->extra[1] = settings[7];
    if (changed) {
        sys::WindowHandle w = Window(item);
        if (sys::GetWindowClassName(w) == sys::kScrollBarClass) ShowPosition(w, *c);
        sys::InvalidateWindowRect(w, nullptr, true);
    }
    return 0;
}

std::uint32_t InitProgressBarItem(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kProgressBar, &error);
    if (!c) return error;
    c->rangeMin = 0;
    c->rangeMax = 100;
    c->position = 0;
    // The system's bar shows the same range and position.
    if (sys::WindowHandle w = Window(item)) {
        sys::SendWindowMessage(w, sys::kProgressSetRange32, 0, 100);
        sys::SendWindowMessage(w, sys::kProgressSetPos, 0);
    }
    return 0;
}

std::uint32_t SetProgressBarItem(std::int32_t item, std::int32_t total, std::int32_t done) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kProgressBar, &error);
    if (!c) return error;
    std::int32_t percent = 0;
    if (total > 0) {
        std::int64_t d = std::clamp<std::int64_t>(done, 0, total);
        percent = static_cast<std::int32_t>((d * 100 + total / 2) / total);
    }
    if (percent != c->position) {
        c->position = percent;
        if (sys::WindowHandle w = Window(item)) sys::SendWindowMessage(w, sys::kProgressSetPos, static_cast<sys::WParam>(percent));
    }
    return 0;
}

std::uint32_t GetProgressBarItem(std::int32_t item, std::int32_t* outPercent) {
    ClearFrameworkError();
    if (!outPercent) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kProgressBar, &error);
    if (!c) return error;
    *outPercent = c->position;
    return 0;
}

// ---- Editable pop-ups ------------------------------------------------------------------

std::uint32_t CreateComboField(std::uint32_t fieldFlags, std::int32_t, std::int32_t style, std::int16_t unit,
                               std::int32_t minimum, std::int32_t maximum, std::int16_t precision, std::int32_t item,
                               std::int32_t labelItem, std::uint32_t popupFlags, void*) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kComboField, &error);
    if (!c) return error;
    c->flags = fieldFlags | popupFlags;
    c->style = style;
    c->unit = unit;
    c->minimum = std::min(minimum, maximum);
    c->maximum = std::max(minimum, maximum);
    c->precision = precision;
    c->rangeMessage = unit == kUnitInteger ? kMessageNumberRange : kMessageValueRange;
    c->labelItem = labelItem;
    c->rows.clear();
    c->rowCells.Clear();
    c->value = 0;
    sys::WindowHandle w = Window(item);
    sys::SendWindowMessage(w, sys::kComboResetContent);
    // Rows drawn by the framework are tall enough for their 16-pixel icons.
    if (sys::GetWindowStyle(w) & sys::kComboOwnerDrawFixed) {
        const sys::LResult height = sys::SendWindowMessage(w, sys::kComboGetItemHeight, 0, 0);
        if (height < kComboIconRowHeight) sys::SendWindowMessage(w, sys::kComboSetItemHeight, 0, kComboIconRowHeight);
    }
    return 0;
}

std::uint32_t AddComboFieldRow(std::int32_t item, const char* text, std::int32_t value) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    std::string t = text ? text : "";
    c->rows.push_back({t, value});
    c->rowCells.Insert(c->rows.size() - 1);
    sys::SendWindowMessage(Window(item), sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(t.c_str()));
    return 0;
}

std::uint32_t InsertComboFieldRow(std::int32_t item, std::int32_t row, const char* text, std::int32_t value) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    const auto count = static_cast<std::int32_t>(c->rows.size());
    if (row < 0 || row > count) row = count;
    std::string t = text ? text : "";
    c->rows.insert(c->rows.begin() + row, {t, value});
    c->rowCells.Insert(static_cast<std::size_t>(row));
    sys::SendWindowMessage(Window(item), sys::kComboInsertString, static_cast<sys::WParam>(row),
                           reinterpret_cast<sys::LParam>(t.c_str()));
    return 0;
}

std::uint32_t DeleteComboFieldRows(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    c->rows.clear();
    c->rowCells.Clear();
    sys::SendWindowMessage(Window(item), sys::kComboResetContent, 0, 0);
    return 0;
}

std::uint32_t GetComboFieldRow(std::int32_t item, std::int32_t row, std::string* outText, std::int32_t* outValue,
                               std::int32_t* outCount) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    if (outCount) *outCount = static_cast<std::int32_t>(c->rows.size());
    if (row < 0) return 0;
    if (row >= static_cast<std::int32_t>(c->rows.size())) return Fail(kFrameworkRowOutOfRange);
    if (outText) *outText = c->rows[static_cast<std::size_t>(row)].first;
    if (outValue) *outValue = c->rows[static_cast<std::size_t>(row)].second;
    return 0;
}

std::uint32_t SetComboFieldRowCells(std::int32_t item, std::int32_t row, CellList cells) {
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    if (row < 0 || row >= static_cast<std::int32_t>(c->rows.size())) return Fail(kFrameworkRowOutOfRange);
    c->rowCells.Set(static_cast<std::size_t>(row), cells);
    if (sys::WindowHandle w = Window(item)) sys::InvalidateWindowRect(w, nullptr, false);
    return 0;
}

std::uint32_t GetComboFieldRowCells(std::int32_t item, std::int32_t row, CellList* outCells) {
    ClearFrameworkError();
    if (!outCells) return Fail(kFrameworkBadArgument);
    *outCells = kNoHandle;
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    if (row < 0 || row >= static_cast<std::int32_t>(c->rows.size())) return Fail(kFrameworkRowOutOfRange);
    *outCells = c->rowCells.At(static_cast<std::size_t>(row));
    return 0;
}

void ComboRowCells::Clear() {
    for (CellList cells : cells_)
        if (cells != kNoHandle) DisposeCellList(cells);
    cells_.clear();
}

void ComboRowCells::Insert(std::size_t index) {
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(std::min(index, cells_.size())), kNoHandle);
}

void ComboRowCells::Set(std::size_t index, CellList cells) {
    if (index >= cells_.size()) cells_.resize(index + 1, kNoHandle);
    if (cells_[index] != kNoHandle && cells_[index] != cells) DisposeCellList(cells_[index]);
    cells_[index] = cells;
}

std::uint32_t SetListRowLong(std::int32_t item, std::int32_t row, std::int32_t value) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    if (row < 0 || row >= static_cast<std::int32_t>(c->rows.size())) return Fail(kFrameworkRowOutOfRange);
    c->rows[static_cast<std::size_t>(row)].second = value;
    return 0;
}

std::uint32_t ReadComboFieldValue(std::int32_t item, char* outText, std::int32_t* outValue, std::int16_t* outInvalid,
                                  std::int32_t* outRow) {
    ClearFrameworkError();
    if (outText) outText[0] = 0;
    if (outInvalid) *outInvalid = 0;
    if (outRow) *outRow = -1;
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    std::string text = sys::GetWindowText(Window(item));
    if (outText) {
        std::size_t n = std::min<std::size_t>(text.size(), 255);
        std::memcpy(outText, text.data(), n);
        outText[n] = 0;
    }
    for (std::size_t i = 0; i < c->rows.size(); ++i)
        if (c->rows[i].first == text) {
            // A chosen row gives its own value.
            c->value = c->rows[i].second;
            if (outRow) *outRow = static_cast<std::int32_t>(i);
            if (outValue) *outValue = c->value;
            return 0;
        }
    std::int32_t value = 0;
    int result = ParseField(*c, text, &value);
    if (result == 0 && IsNumeric(*c)) c->value = value;
    if (outValue) *outValue = result == 0 ? value : kMixedValue;
    if (outInvalid) *outInvalid = result ? 1 : 0;
    return 0;
}

std::uint32_t SetComboFieldValue(std::int32_t item, const char* text, std::int32_t value, std::int32_t row) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kComboField, &error);
    if (!c) return error;
    sys::WindowHandle w = Window(item);
    if (row >= 0) {
        if (row >= static_cast<std::int32_t>(c->rows.size())) return Fail(kFrameworkRowOutOfRange);
        c->value = c->rows[static_cast<std::size_t>(row)].second;
        sys::SendWindowMessage(w, sys::kComboSetCurSel, static_cast<sys::WParam>(row));
        sys::SetWindowText(w, c->rows[static_cast<std::size_t>(row)].first);
        c->committedText = c->rows[static_cast<std::size_t>(row)].first;
        return 0;
    }
    sys::SendWindowMessage(w, sys::kComboSetCurSel, static_cast<sys::WParam>(-1));
    if (!IsNumeric(*c)) {
        sys::SetWindowText(w, text ? text : "");
        c->committedText = text ? text : "";
        return 0;
    }
    c->value = value;
    std::string shown;
    if (value != kMixedValue) {
        char buffer[kMeasurementTextSize];
        MeasurementToText(c->unit, value, buffer);
        shown = buffer;
        // A value one of the rows holds shows that row as the chosen one, so
        // that the arrow keys step on from it.
        for (std::size_t r = 0; r < c->rows.size(); ++r)
            if (c->rows[r].second == value) {
                sys::SendWindowMessage(w, sys::kComboSetCurSel, static_cast<sys::WParam>(r));
                break;
            }
    }
    sys::SetWindowText(w, shown);
    c->committedText = shown;
    return 0;
}

// ---- Splitter bars ------------------------------------------------------------------

namespace {

struct SplitterState {
    std::uint32_t windowId;
    std::int32_t item;
    sys::WindowProcedure previous;
};
std::vector<SplitterState> gSplitters;

sys::LResult SplitterProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto it = std::find_if(gSplitters.begin(), gSplitters.end(), [&](const SplitterState& s) {
        return GetFrameworkSystemWindow(s.windowId) && sys::GetDialogItem(GetFrameworkSystemWindow(s.windowId),
                                                                          static_cast<std::uint32_t>(s.item)) == w;
    });
    if (it == gSplitters.end()) return sys::DefaultWindowProcedure(w, m, wp, lp);
    SplitterState state = *it;
    FrameworkWindowRecord* window = FindRecord(state.windowId);
    FrameworkControl* c = ControlOf(window, state.item);
    if (!c) return sys::CallWindowProcedure(state.previous, w, m, wp, lp);
    auto screenY = [&] { return sys::GetMessagePosition().y; };
    switch (m) {
        case sys::kMessageSetCursor:
            sys::SetCursorShape(sys::LoadStandardCursor(sys::kCursorSizeNs));
            return 1;
        case sys::kMessageLeftButtonDown: {
            sys::SetCaptureWindow(w);
            c->dragging = true;
            c->dragOrigin = screenY();
            c->position = sys::ScreenToClient(window->window, {0, sys::GetWindowRect(w).top}).y;
            DeliverEvent(window, kEventItemHit, state.item, kHitDragStart, c->position);
            return 0;
        }
        case sys::kMessageMouseMove: {
            if (!c->dragging) return 0;
            std::int32_t wanted = c->position + (screenY() - c->dragOrigin);
            std::int32_t step = std::max(1, c->lineStep);
            std::int32_t steps = (wanted - c->position) / step;
            std::int32_t to = std::clamp(c->position + steps * step, c->rangeMin, c->rangeMax);
            if (to == c->position) return 0;
            sys::Rect r = sys::GetWindowRect(w);
            sys::Point topLeft = sys::ScreenToClient(window->window, {r.left, r.top});
            sys::MoveWindow(w, topLeft.x, to, r.Width(), r.Height(), true);
            c->dragOrigin += to - c->position;
            c->position = to;
            DeliverEvent(window, kEventItemHit, state.item, kHitPressed, to);
            return 0;
        }
        case sys::kMessageLeftButtonUp:
            if (!c->dragging) return 0;
            c->dragging = false;
            sys::ReleaseCaptureWindow();
            DeliverEvent(window, kEventItemHit, state.item, kHitDragEnd, c->position);
            return 0;
        case sys::kMessageNcDestroy: {
            sys::WindowProcedure previous = state.previous;
            gSplitters.erase(it);
            return sys::CallWindowProcedure(previous, w, m, wp, lp);
        }
    }
    return sys::CallWindowProcedure(state.previous, w, m, wp, lp);
}

}  // namespace

std::uint32_t CreateSplitterBar(std::int32_t item, std::int32_t minimum, std::int32_t maximum, std::int32_t step) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Make(item, ControlKind::kSplitterBar, &error);
    if (!c) return error;
    c->rangeMin = std::min(minimum, maximum);
    c->rangeMax = std::max(minimum, maximum);
    c->lineStep = std::max(1, step);
    sys::WindowHandle w = Window(item);
    std::uint32_t windowId = CurrentRecord()->id;
    bool known = std::any_of(gSplitters.begin(), gSplitters.end(),
                             [&](const SplitterState& s) { return s.windowId == windowId && s.item == item; });
    if (!known) gSplitters.push_back({windowId, item, sys::SetWindowProcedure(w, SplitterProc)});
    // A static passes the mouse through unless it asks for it.
    sys::SetWindowLongValue(w, sys::kLongStyle, sys::GetWindowStyle(w) | sys::kStaticNotify);
    return 0;
}

// ---- Filtering edit fields -----------------------------------------------------------

namespace {

struct CharFilterState {
    sys::WindowHandle window = 0;
    sys::WindowProcedure previous = nullptr;
    std::uint8_t table[256] = {};
    std::int16_t message = 0;
};
std::vector<CharFilterState> gCharFilters;

// Says that the character was refused, the character shown for "^".
void ReportRefusedCharacter(std::int16_t message, unsigned char refused) {
    const char text[2] = {static_cast<char>(refused), 0};
    SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(text), 0, 0);
    AlertErrorCode(message);
}

sys::LResult CharFilterProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto it = std::find_if(gCharFilters.begin(), gCharFilters.end(),
                           [&](const CharFilterState& s) { return s.window == w; });
    if (it == gCharFilters.end()) return sys::DefaultWindowProcedure(w, m, wp, lp);
    const CharFilterState state = *it;
    switch (m) {
        case sys::kMessageChar:
            if (wp < 256 && state.table[wp] == 0) {
                ReportRefusedCharacter(state.message, static_cast<unsigned char>(wp));
                return 0;
            }
            break;
        case sys::kMessagePaste: {
            // Pasted text keeps only the characters the table takes; the
            // first one dropped is reported.
            const sys::LResult result = sys::CallWindowProcedure(state.previous, w, m, wp, lp);
            const std::string text = sys::GetWindowText(w);
            std::string kept;
            int refused = -1;
            for (char ch : text) {
                const auto code = static_cast<unsigned char>(ch);
                if (state.table[code] != 0) kept += ch;
                else if (refused < 0) refused = code;
            }
            if (refused >= 0) {
                sys::SetWindowText(w, kept);
                sys::SendWindowMessage(w, sys::kEditSetSel, kept.size(), static_cast<sys::LParam>(kept.size()));
                sys::SendWindowMessage(w, sys::kEditSetModify, 1, 0);
                ReportRefusedCharacter(state.message, static_cast<unsigned char>(refused));
            }
            return result;
        }
        case sys::kMessageNcDestroy: {
            gCharFilters.erase(it);
            return sys::CallWindowProcedure(state.previous, w, m, wp, lp);
        }
        default: break;
    }
    return sys::CallWindowProcedure(state.previous, w, m, wp, lp);
}

}  // namespace

std::uint32_t SetFieldCharacterTable(std::int32_t item, const std::uint8_t* table, std::int16_t message) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    FrameworkControl* c = Get(item, ControlKind::kEditField, &error);
    if (!c) return error;
    sys::WindowHandle w = Window(item);
    auto it = std::find_if(gCharFilters.begin(), gCharFilters.end(),
                           [&](const CharFilterState& s) { return s.window == w; });
    if (!table) {
        if (it != gCharFilters.end()) {
            sys::SetWindowProcedure(w, it->previous);
            gCharFilters.erase(it);
        }
        return 0;
    }
    if (it == gCharFilters.end()) {
        gCharFilters.push_back({});
        it = gCharFilters.end() - 1;
        it->window = w;
        it->previous = sys::SetWindowProcedure(w, CharFilterProc);
    }
    std::memcpy(it->table, table, sizeof it->table);
    it->message = message;
    return 0;
}
