#include <algorithm>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/document_slots.h"
#include "platform/control_resources.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_attributes.h"
#include "typography/paragraph_dialog.h"
#include "typography/paragraph_panes.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kRuler = 1, kArrowLeft = 2, kArrowRight = 3, kAlignOn = 7, kPosition = 8, kFill = 9, kSet = 10,
                       kClearAll = 11, kFirstKind = 12, kLastKind = 17, kFirstKindLabel = 18, kAlignOnLabel = 24;
constexpr std::int32_t kClearAllKey = 32;

RulerPendingTab gPending;
std::int32_t gButton = 12;  // the kind button shown pressed
// The scroll arrow held down (its press scrolled; its click does not again) and its repeat timer.
std::int32_t gArrowHeld = 0;
std::uint32_t gArrowTimer = 0;
bool gFilling = false;
// The Fill Characters field's font: the system font at the dialog font's height.
sys::DrawObject gFillFont = 0;

// The kind buttons' pictures (type "tarr", one per kind) and the scroll
// arrows' icons, loaded once and kept for the run: every opening of the
// pane shows the same ones. A missing picture leaves the button's letter.
constexpr FourCharCode kTabKindPictureType = MakeFourCharCode("tarr");
constexpr std::int16_t kLeftArrowIcon = 186, kRightArrowIcon = 184;

void ShowButtonIcon(std::int32_t item, sys::IconHandle icon) {
    sys::WindowHandle window = 0;
    if (!icon || GetControlWindow(item, &window) != 0 || !window) return;
    sys::SendWindowMessage(window, sys::kButtonSetImage, sys::kImageIcon, static_cast<sys::LParam>(icon));
}

void ShowKindAndArrowIcons() {
    static sys::IconHandle kinds[kLastKind - kFirstKind + 1] = {};
    static sys::IconHandle arrows[2] = {};
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        for (std::int16_t i = 0; i <= kLastKind - kFirstKind; i++) kinds[i] = LoadIconOfType(kTabKindPictureType, i);
        arrows[0] = LoadIconFromResource(kLeftArrowIcon);
        arrows[1] = LoadIconFromResource(kRightArrowIcon);
    }
    for (std::int32_t i = 0; i <= kLastKind - kFirstKind; i++) ShowButtonIcon(kFirstKind + i, kinds[i]);
    ShowButtonIcon(kArrowLeft, arrows[0]);
    ShowButtonIcon(kArrowRight, arrows[1]);
}

TabStop* Stops(ParaDialogWork* work) {
    return work->record.tabs != kNoHandle ? DerefHandleAs<TabStop>(work->record.tabs) : nullptr;
}

char DefaultAlignOn() {
    DocumentSettings defaults{};
    const DocumentSettings* settings = &defaults;
    if (CurrentDocumentSlot >= 0 && CurrentDocument) settings = &CurrentDocument->settings;
    else GetDefaultDocumentSettings(&defaults);
    // Bit 0 of the word that holds the facing-pages bit: the decimal comma.
    return (settings->layoutFlags & 1) ? ',' : '.';
}

bool Typing() { return !gFilling; }

// A tab list handle to the size, empty ones included.
bool SizeTabList(Handle tabs, std::int32_t size) {
    if (size == 0) {
        EmptyHandleData(tabs);
        return true;
    }
    if (DerefHandle(tabs) == nullptr) {
        ReallocateHandleData(tabs, size);
        return GetHandleSize(tabs) == size;
    }
    return ResizeHandle(tabs, size);
}

void SetKindButton(std::int32_t button) {
    SetRadioGroupValue(button);
    gButton = button;
    const bool alignOn = button == kLastKind;
    SetControlState(kAlignOn, alignOn ? kControlEnabled : kControlDisabled);
    SetControlState(kAlignOnLabel, alignOn ? kControlEnabled : kControlDisabled);
}

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

// The kind buttons and fields 7, 8, 9 from the pending tab.
void ShowPendingTab() {
    gFilling = true;
    std::int32_t button = kFirstKind + std::min<std::int32_t>(gPending.kind, 2);
    std::string alignOn(1, DefaultAlignOn());
    if (gPending.kind == 3) {
        if (gPending.alignOn == 1) button = kFirstKind + 3, alignOn = ".";
        else if (gPending.alignOn == 2) button = kFirstKind + 4, alignOn = ",";
        else button = kLastKind, alignOn = std::string(1, static_cast<char>(gPending.alignOn));
    }
    SetKindButton(button);
    SetDialogItemText(kAlignOn, alignOn.c_str());
    std::string fill;
    if (gPending.fill > 0xFF) fill = {static_cast<char>(gPending.fill >> 8), static_cast<char>(gPending.fill & 0xFF)};
    else fill = std::string(1, gPending.fill ? static_cast<char>(gPending.fill) : ' ');
    SetDialogItemText(kFill, fill.c_str());
    gFilling = false;
}

void SetPendingTabKind(std::int32_t button) {
    switch (button - kFirstKind) {
        case 0: case 1: case 2: gPending.kind = static_cast<std::uint8_t>(button - kFirstKind); break;
        case 3: gPending.kind = 3, gPending.alignOn = 1; break;
        case 4: gPending.kind = 3, gPending.alignOn = 2; break;
        default: {
            gPending.kind = 3;
            const std::string text = FieldText(kAlignOn);
            if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20) {
                gFilling = true;
                SetDialogItemText(kAlignOn, std::string(1, DefaultAlignOn()).c_str());
                gFilling = false;
            }
            gPending.alignOn = static_cast<std::uint8_t>(AlignOnFromText(FieldText(kAlignOn), DefaultAlignOn()));
            break;
        }
    }
    SetKindButton(button);
    gPending.tabKind = gPending.kind;
    // A stop picked on the ruler takes the new kind at once.
    ParaDialogWork* work = GetParagraphDialogWork();
    if (gPending.picked && work) {
        SetTabStop(work, gPending.kind, gPending.fill, gPending.alignOn, gPending.position);
        RefreshParagraphRuler();
        NoteParagraphDialogChange();
    }
}

void SetTypedTab(ParaDialogWork* work, bool report) {
    if (!gPending.positionTyped) return;
    SetTabStop(work, gPending.kind, gPending.fill, gPending.alignOn, gPending.position);
    gPending.positionTyped = false;
    SetControlState(kSet, kControlDisabled);
    RefreshParagraphRuler();
    if (report) NoteParagraphDialogChange();
}

void PositionTyped() {
    std::int32_t value = 0;
    std::int16_t invalid = 0;
    char text[256] = {};
    ReadFieldValue(kPosition, text, &value, &invalid);
    const bool empty = text[0] == 0 || value == kMixedValue;
    if (empty) {
        SetControlState(kSet, kControlDisabled);
        gPending.positionTyped = false;
        RefreshParagraphRuler();
    } else if (invalid) {
        SetControlState(kSet, kControlDisabled);
    } else {
        SetControlState(kSet, kControlEnabled);
        gPending.positionTyped = true;
        gPending.position = value;
        gPending.picked = false;
        RefreshParagraphRuler();
    }
}

// Both ends of the ruler's range in sight: the ruler is no wider than it,
// and the right arrow sits under the ruler's right end.
void LayOutRuler() {
    sys::Rect ruler{}, arrow{};
    if (GetControlBounds(kRuler, &ruler) != 0 || GetControlBounds(kArrowRight, &arrow) != 0) return;
    TabRulerMarks marks;
    marks.range = GetLargestParagraphIndent();
    const std::int32_t wanted = TabRulerPixels(marks, marks.range) + 1 + 2 * kTabRulerMargin;
    if (wanted < ruler.Width()) {
        ruler.right = ruler.left + wanted;
        SetControlBounds(kRuler, ruler, true);
    }
    MoveControlTo(kArrowRight, ruler.right - arrow.Width(), arrow.top, true);
}

// The arrows stay hidden while the ruler lies over the text box.
void UpdateArrows() {
    if (!GetParagraphRulerWindow()) UpdateRulerArrows(kRuler, kArrowLeft, kArrowRight);
}

void GiveFillFieldItsFont() {
    std::uint32_t pane = 0;
    GetCurrentWindowId(&pane);
    const sys::WindowHandle page = GetFrameworkSystemWindow(pane);
    sys::LogicalFont font{}, dialog{};
    if (!page || !sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockSystemFont), &font) ||
        !sys::GetFontRecord(sys::GetDialogFont(page), &dialog))
        return;
    font.height = dialog.height;
    if (gFillFont) sys::DeleteDrawingObject(gFillFont);
    gFillFont = sys::NewFontFromRecord(font);
    sys::WindowHandle field = 0;
    if (gFillFont && GetControlWindow(kFill, &field) == kFrameworkOk && field)
        sys::SendWindowMessage(field, sys::kMessageSetFont, static_cast<sys::WParam>(gFillFont), 1);
}

void Initialise() {
    gPending = RulerPendingTab{};
    gPending.alignOn = static_cast<std::uint8_t>(DefaultAlignOn());
    if (GetParagraphRulerWindow()) {
        // The ruler lies over the text box: the pane's own ruler and arrows go.
        for (std::int32_t item : {kRuler, kArrowLeft, kArrowRight}) SetControlState(item, kControlHidden);
    } else {
        LayOutRuler();
    }
    RefreshParagraphRuler();
    UpdateArrows();
    gFilling = true;
    SetFieldValue(kPosition, nullptr, kMixedValue);
    gFilling = false;
    SetControlState(kSet, kControlDisabled);
    GiveFillFieldItsFont();
    ShowPendingTab();
}

bool SameTabs(const ParaDialogWork& work, std::uint16_t count, Handle stops) {
    if (work.record.tabCount != count) return false;
    if (count == 0) return true;
    return std::memcmp(DerefHandle(work.record.tabs), DerefHandle(stops), count * sizeof(TabStop)) == 0;
}

// Selection mode: the tab list when it differs from the list found (or was
// mixed and is set for the first time), and the indents that ruler drags
// changed.
void ApplyTabsToSelection(ParaDialogWork* work) {
    const Handle story = GetParagraphDialogStory();
    ParaFoundValues* found = GetParagraphFoundValues();
    if (story == kNoHandle || !found) return;
    bool changed = false;
    if ((found->mixedTabs && !found->tabsApplied) || !SameTabs(*work, found->tabCount, found->tabs)) {
        SetParaAttribute(story, 54, work->record.tabCount ? static_cast<std::int32_t>(work->record.tabs) : 0, nullptr);
        found->tabsApplied = true;
        changed = true;
    }
    const ParaAttributeSet& a = work->record.paragraph;
    const std::pair<std::int16_t, Fixed> indents[] = {{26, a.leftIndent}, {27, a.firstIndent}, {28, a.rightIndent}};
    const Fixed was[] = {found->left, found->first, found->right};
    for (int i = 0; i < 3; i++)
        if (indents[i].second != kMixedValue && indents[i].second != was[i]) {
            SetParaAttribute(story, indents[i].first, indents[i].second, nullptr);
            changed = true;
        }
    if (TabsOrIndentsChanged(false) || changed) MarkParagraphDialogChanged();
}

}  // namespace

// ---- The ruler ----------------------------------------------------------------------

namespace {

constexpr Fixed kTabTolerance = 0x40000;     // 4 points
constexpr Fixed kMarkerTolerance = 0x50000;  // 5 points

Fixed Distance(Fixed a, Fixed b) { return a > b ? a - b : b - a; }
Fixed Known(Fixed value) { return value == kMixedValue ? 0 : value; }

// The markers' positions on the ruler, mixed indents counting as 0.
Fixed MarkerPosition(const ParaAttributeSet& a, std::uint8_t marker, Fixed largest) {
    switch (marker) {
        case kRulerLeftIndent: return Known(a.leftIndent);
        case kRulerFirstLine: return Known(a.leftIndent) + Known(a.firstIndent);
        default: return largest - Known(a.rightIndent);
    }
}

}  // namespace

RulerPendingTab& GetRulerPendingTab() { return gPending; }

namespace {
// The ruler the panes work on: item 1 of the ruler window while the ruler lies
// over the text box (made current for the scope), else the pane's own.
class RulerScope {
public:
    RulerScope() {
        const std::uint32_t window = GetParagraphRulerWindow();
        pushed_ = window != 0 && PushCurrentWindow(window) == 0;
    }
    ~RulerScope() {
        if (pushed_) PopCurrentWindow();
    }
    RulerScope(const RulerScope&) = delete;
    RulerScope& operator=(const RulerScope&) = delete;

private:
    bool pushed_ = false;
};
}  // namespace

Fixed RulerPixelsToPoints(std::int32_t pixels, Fixed scale) {
    const Fixed points = IntToFixed(pixels);
    return scale == 0x10000 || scale <= 0 ? points : FixedDivide(points, scale);
}

bool PickFromRuler(ParaDialogWork* work, RulerPendingTab* pending, const Fixed* point, const RulerSetting& setting) {
    if (pending->positionTyped) {
        // The typed position is set first; a click on it inserts it so that it is picked up below.
        if (point && Distance(*point, pending->position) <= kTabTolerance)
            InsertTabStop(work, pending->kind, pending->fill, pending->alignOn, pending->position);
        else
            SetTabStop(work, pending->kind, pending->fill, pending->alignOn, pending->position);
        pending->positionTyped = false;
    }
    pending->held = pending->fromList = pending->picked = false;
    if (!point) return false;
    const Fixed scale = setting.scale > 0 ? setting.scale : 0x10000;
    const Fixed tabTolerance = scale == 0x10000 ? kTabTolerance : FixedDivide(kTabTolerance, scale);
    const Fixed markerTolerance = scale == 0x10000 ? kMarkerTolerance : FixedDivide(kMarkerTolerance, scale);
    const TabStop* stops = work->record.tabs != kNoHandle ? DerefHandleAs<TabStop>(work->record.tabs) : nullptr;
    for (std::int32_t i = 0; stops && i < work->record.tabCount; i++) {
        const TabStop stop = stops[i];
        if (Distance(stop.position, *point) > tabTolerance) continue;
        pending->kind = pending->tabKind = stop.kind;
        pending->fill = stop.fill;
        pending->alignOn = stop.alignOn;
        pending->position = pending->origin = stop.position;
        pending->dragOffset = *point - stop.position;
        pending->held = pending->fromList = true;
        RemoveTabStop(work, kMixedValue, i);
        return true;
    }
    if (pending->kind < kRulerLeftIndent) pending->tabKind = pending->kind;
    if (!setting.styleMode) {
        const ParaAttributeSet& a = work->record.paragraph;
        for (std::uint8_t marker : {kRulerLeftIndent, kRulerFirstLine, kRulerRightIndent}) {
            const Fixed at = MarkerPosition(a, marker, setting.largest);
            if (Distance(at, *point) > markerTolerance) continue;
            // Both left markers in one place: the alternate pick takes the first-line one.
            if (marker == kRulerLeftIndent && setting.alternate && Distance(Known(a.firstIndent), 0) <= markerTolerance)
                marker = kRulerFirstLine;
            pending->kind = marker;
            pending->position = MarkerPosition(a, marker, setting.largest);
            pending->dragOffset = *point - pending->position;
            pending->held = true;
            return true;
        }
    }
    // An empty place: a new stop of the pending kind.
    pending->kind = pending->tabKind;
    pending->position = *point;
    pending->dragOffset = 0;
    pending->held = true;
    return true;
}

namespace {
// Whether a stop lies within 1 point of the position.
bool FindTabStop(const ParaDialogWork& work, Fixed position) {
    const TabStop* stops = work.record.tabs != kNoHandle ? DerefHandleAs<TabStop>(work.record.tabs) : nullptr;
    for (std::int32_t i = 0; stops && i < work.record.tabCount; i++)
        if (Distance(stops[i].position, position) < kSameTabDistance) return true;
    return false;
}
}  // namespace

bool DragOnRuler(RulerPendingTab* pending, Fixed point, const RulerSetting& setting) {
    if (!pending->held) return false;
    Fixed at = point - pending->dragOffset;
    if (pending->kind >= kRulerLeftIndent) {
        pending->position = std::clamp<Fixed>(at, 0, setting.largest);
        return true;
    }
    pending->position = at;
    return at >= 0 && at <= setting.largest;
}

bool DropOnRuler(ParaDialogWork* work, RulerPendingTab* pending, const RulerSetting& setting) {
    if (!pending->held) return false;
    pending->held = false;
    if (pending->kind >= kRulerLeftIndent) {
        const bool changed = FinishIndentDrag(work, pending->kind, pending->position, setting.largest);
        pending->kind = pending->tabKind;
        return changed;
    }
    if (pending->position < 0 || pending->position > setting.largest) return pending->fromList;  // dragged off
    const bool replaces = FindTabStop(*work, pending->position);
    SetTabStop(work, pending->kind, pending->fill, pending->alignOn, pending->position);
    pending->picked = true;
    return !pending->fromList || pending->position != pending->origin || replaces;
}

Fixed IndentValueAt(const ParaDialogWork& work, std::uint8_t marker, Fixed position, Fixed largest) {
    switch (marker) {
        case kRulerLeftIndent: return position;
        case kRulerFirstLine: return position - Known(work.record.paragraph.leftIndent);
        default: return largest - position;
    }
}

bool FinishIndentDrag(ParaDialogWork* work, std::uint8_t marker, Fixed position, Fixed largest) {
    ParaAttributeSet& a = work->record.paragraph;
    const Fixed left = a.leftIndent, first = a.firstIndent, right = a.rightIndent;
    const Fixed value = IndentValueAt(*work, marker, position, largest);
    if (marker == kRulerLeftIndent) {
        a.leftIndent = value;
        if (a.firstIndent == kMixedValue) a.firstIndent = 0;
    } else if (marker == kRulerFirstLine) {
        a.firstIndent = value;
    } else if (marker == kRulerRightIndent) {
        a.rightIndent = value;
    }
    return a.leftIndent != left || a.firstIndent != first || a.rightIndent != right;
}

TabRulerMarks RulerMarksOf(const ParaDialogWork& work, const RulerPendingTab& pending, const RulerSetting& setting) {
    TabRulerMarks marks;
    marks.range = setting.largest;
    marks.scale = setting.scale;
    marks.ticks = setting.ticks;
    const TabStop* stops = work.record.tabs != kNoHandle ? DerefHandleAs<TabStop>(work.record.tabs) : nullptr;
    for (std::int32_t i = 0; stops && i < work.record.tabCount; i++) {
        const TabStop stop = stops[i];
        marks.stops.push_back({stop.position, stop.kind});
    }
    const ParaAttributeSet& a = work.record.paragraph;
    marks.indents = true;
    marks.leftIndent = Known(a.leftIndent);
    marks.firstLine = Known(a.firstIndent);
    marks.rightIndent = setting.largest - Known(a.rightIndent);
    if (pending.held) {
        marks.dragKind = pending.kind;
        marks.dragPosition = pending.position;
        // A held marker is shown where it goes, the first line following the left indent.
        if (pending.kind == kRulerLeftIndent) marks.leftIndent = pending.position;
        else if (pending.kind == kRulerFirstLine) marks.firstLine = pending.position - marks.leftIndent;
        else if (pending.kind == kRulerRightIndent) marks.rightIndent = pending.position;
    } else if (pending.positionTyped) {
        marks.dragKind = pending.kind;
        marks.dragPosition = pending.position;
    }
    return marks;
}

RulerSetting CurrentRulerSetting(std::int32_t rulerItem) {
    RulerSetting setting{GetLargestParagraphIndent(), GetParagraphRulerScale(), IsParagraphDialogStyleMode(), false};
    RulerScope ruler;
    GetTabRulerAlternatePick(rulerItem, &setting.alternate);
    if (const TabRulerTicks* ticks = GetParagraphRulerTicks()) setting.ticks = *ticks;
    return setting;
}

void RefreshParagraphRuler() {
    ParaDialogWork* work = GetParagraphDialogWork();
    if (!work) return;
    const TabRulerMarks marks = RulerMarksOf(*work, gPending, CurrentRulerSetting(kRuler));
    RulerScope ruler;
    SetTabRulerMarks(kRuler, marks);
}

void UpdateRulerArrows(std::int32_t ruler, std::int32_t leftArrow, std::int32_t rightArrow) {
    std::int32_t offset = 0, most = 0;
    if (GetTabRulerScroll(ruler, &offset, &most) != 0) return;
    SetControlState(leftArrow, offset > 0 ? kControlEnabled : kControlDisabled);
    SetControlState(rightArrow, offset < most ? kControlEnabled : kControlDisabled);
}

namespace {

constexpr std::int32_t kFormatsLeft = 4, kFormatsFirst = 5, kFormatsRight = 6;

void ShowHeldValue(ParaDialogWork* work, bool formatsPane, bool inRange, const RulerSetting& setting) {
    gFilling = true;
    if (gPending.kind >= kRulerLeftIndent) {
        if (formatsPane)
            SetFieldValue(kFormatsLeft + (gPending.kind - kRulerLeftIndent), nullptr,
                          IndentValueAt(*work, gPending.kind, gPending.position, setting.largest));
    } else if (!formatsPane) {
        SetFieldValue(kPosition, nullptr, inRange ? gPending.position : kMixedValue);
    }
    gFilling = false;
}

// A drag past the visible part scrolls the ruler by the overshoot.
void ScrollToFollow(std::int32_t pixels, bool formatsPane) {
    // The ruler window over the text box holds the whole range.
    if (GetParagraphRulerWindow()) return;
    std::int32_t offset = 0;
    sys::Rect bounds{};
    if (GetTabRulerScroll(kRuler, &offset, nullptr) != 0 || GetControlBounds(kRuler, &bounds) != 0) return;
    const std::int32_t x = pixels - offset + kTabRulerMargin;
    const std::int32_t overshoot = x < 0 ? x : x > bounds.Width() ? x - bounds.Width() : 0;
    if (overshoot == 0) return;
    ScrollTabRuler(kRuler, overshoot, nullptr);
    if (!formatsPane) UpdateArrows();
}

void ClearAllFromRuler(ParaDialogWork* work, std::int32_t key, bool* handled) {
    ClearAllTabStops(work, key, handled);
    if (!*handled) return;
    gPending.picked = gPending.held = false;
    gFilling = true;
    SetFieldValue(kPosition, nullptr, kMixedValue);
    gFilling = false;
    SetControlState(kSet, kControlDisabled);
    RefreshParagraphRuler();
    NoteParagraphDialogChange();
}

void ScrollByArrow(std::int32_t arrow) {
    ScrollTabRuler(kRuler, arrow == kArrowLeft ? -kTabRulerArrowStep : kTabRulerArrowStep, nullptr);
    UpdateArrows();
}

// A press scrolls and starts the repeat; the click that ends it does not
// scroll again. A click from the keyboard scrolls once.
void ArrowHit(std::int32_t arrow, std::intptr_t code) {
    if (code == kRulerArrowPressed) {
        ScrollByArrow(arrow);
        if (gArrowTimer) StopWindowTimer(gArrowTimer);
        gArrowHeld = arrow;
        StartWindowTimer(kTabRulerRepeatMs, arrow, &gArrowTimer);
        return;
    }
    if (gArrowHeld == arrow) {
        if (gArrowTimer) StopWindowTimer(gArrowTimer);
        gArrowHeld = 0, gArrowTimer = 0;
        return;
    }
    ScrollByArrow(arrow);
}

}  // namespace

bool HandleParagraphRulerHit(DialogEventRecord* event, ParaDialogWork* work, bool formatsPane) {
    if (event->item != kRuler || !work) return false;
    const RulerSetting setting = CurrentRulerSetting(kRuler);
    const Fixed point = RulerPixelsToPoints(static_cast<std::int32_t>(event->data2), setting.scale);
    switch (event->data1) {
        case kRulerMouseDown: {
            const bool typed = gPending.positionTyped;
            if (PickFromRuler(work, &gPending, &point, setting)) {
                if (!formatsPane && gPending.kind < kRulerLeftIndent) ShowPendingTab();
                ShowHeldValue(work, formatsPane, DragOnRuler(&gPending, point, setting), setting);
            }
            if (typed && !formatsPane) SetControlState(kSet, kControlDisabled);
            RefreshParagraphRuler();
            return true;
        }
        case kRulerDragged: {
            if (!gPending.held) return true;
            const bool inRange = DragOnRuler(&gPending, point, setting);
            ShowHeldValue(work, formatsPane, inRange, setting);
            if (event->data2 != kRulerOffRuler) ScrollToFollow(static_cast<std::int32_t>(event->data2), formatsPane);
            RefreshParagraphRuler();
            return true;
        }
        case kRulerDropped: {
            if (!gPending.held) return true;
            DragOnRuler(&gPending, point, setting);
            const std::uint8_t kind = gPending.kind;
            const bool inRange = gPending.position >= 0 && gPending.position <= setting.largest;
            const ParaAttributeSet indentsBefore = work->record.paragraph;
            const bool changed = DropOnRuler(work, &gPending, setting);
            if (kind >= kRulerLeftIndent) {
                if (formatsPane) {
                    const std::int32_t field = kFormatsLeft + (kind - kRulerLeftIndent);
                    gFilling = true;
                    const ParaAttributeSet& a = work->record.paragraph;
                    SetFieldValue(kFormatsLeft, nullptr, a.leftIndent);
                    SetFieldValue(kFormatsFirst, nullptr, a.firstIndent);
                    SetFieldValue(kFormatsRight, nullptr, a.rightIndent);
                    gFilling = false;
                    SelectFieldText(field, 0, 255);
                } else if (changed) {
                    // The Formats page's fields would otherwise put the old indents back at OK.
                    ShowIndentsOnFormatsPage(*work, indentsBefore);
                }
            } else if (!formatsPane) {
                gFilling = true;
                SetFieldValue(kPosition, nullptr, inRange ? gPending.position : kMixedValue);
                gFilling = false;
                if (inRange) SelectFieldText(kPosition, 0, 255);
            }
            RefreshParagraphRuler();
            if (changed) NoteParagraphDialogChange();
            return true;
        }
        case kRulerKey: {
            bool handled = false;
            ClearAllFromRuler(work, static_cast<std::int32_t>(event->data2), &handled);
            event->result = handled ? kEventHandled : kEventNotHandled;
            return true;
        }
        default: return false;
    }
}

bool TabsOrIndentsChanged(bool indentsOnly) {
    ParaDialogWork* work = GetParagraphDialogWork();
    ParaFoundValues* found = GetParagraphFoundValues();
    if (!work || !found) return false;
    bool changed = false;
    if (!indentsOnly && !SameTabs(*work, found->tabCount, found->tabs)) {
        changed = true;
        DisposeHandleAndClear(&found->tabs);
        found->tabs = AllocateEmptyHandle();
        const std::int32_t bytes = work->record.tabCount * static_cast<std::int32_t>(sizeof(TabStop));
        if (bytes > 0 && found->tabs != kNoHandle && SizeTabList(found->tabs, bytes)) {
            std::memcpy(DerefHandle(found->tabs), DerefHandle(work->record.tabs), static_cast<std::size_t>(bytes));
            found->tabCount = work->record.tabCount;
        } else {
            found->tabCount = 0;
        }
    }
    const ParaAttributeSet& a = work->record.paragraph;
    if (a.leftIndent != found->left || a.firstIndent != found->first || a.rightIndent != found->right) {
        changed = true;
        found->left = a.leftIndent;
        found->first = a.firstIndent;
        found->right = a.rightIndent;
    }
    return changed;
}

bool InsertTabStop(ParaDialogWork* work, std::uint8_t kind, std::uint16_t fill, std::uint8_t alignOn, Fixed position) {
    if (work->record.tabs == kNoHandle) work->record.tabs = AllocateEmptyHandle();
    if (work->record.tabs == kNoHandle) return false;
    const std::int32_t count = work->record.tabCount;
    if (!SizeTabList(work->record.tabs, (count + 1) * static_cast<std::int32_t>(sizeof(TabStop)))) return false;
    TabStop* stops = Stops(work);
    std::int32_t at = 0;
    while (at < count && stops[at].position < position) at++;
    std::memmove(stops + at + 1, stops + at, static_cast<std::size_t>(count - at) * sizeof(TabStop));
    stops[at] = TabStop{kind, alignOn, fill, position};
    work->record.tabCount = static_cast<std::uint16_t>(count + 1);
    return true;
}

bool SetTabStop(ParaDialogWork* work, std::uint8_t kind, std::uint16_t fill, std::uint8_t alignOn, Fixed position) {
    TabStop* stops = Stops(work);
    for (std::int32_t i = 0; stops && i < work->record.tabCount; i++) {
        const Fixed distance = stops[i].position > position ? stops[i].position - position : position - stops[i].position;
        if (distance < kSameTabDistance) {
            stops[i].kind = kind;
            stops[i].fill = fill;
            stops[i].alignOn = alignOn;
            return true;
        }
    }
    return InsertTabStop(work, kind, fill, alignOn, position);
}

bool RemoveTabStop(ParaDialogWork* work, Fixed position, std::int32_t index) {
    TabStop* stops = Stops(work);
    const std::int32_t count = work->record.tabCount;
    std::int32_t at = -1;
    if (position == kMixedValue) at = index >= 0 && index < count ? index : -1;
    else
        for (std::int32_t i = 0; stops && i < count; i++)
            if (stops[i].position == position) at = i;
    if (at < 0 || !stops) return false;
    std::memmove(stops + at, stops + at + 1, static_cast<std::size_t>(count - at - 1) * sizeof(TabStop));
    SizeTabList(work->record.tabs, (count - 1) * static_cast<std::int32_t>(sizeof(TabStop)));
    work->record.tabCount = static_cast<std::uint16_t>(count - 1);
    return true;
}

void ClearAllTabStops(ParaDialogWork* work, std::int32_t key, bool* handled) {
    if (handled) *handled = false;
    if (key != kClearAllKey) return;
    if (work->record.tabs != kNoHandle) SizeTabList(work->record.tabs, 0);
    work->record.tabCount = 0;
    gPending.positionTyped = false;
    if (handled) *handled = true;
}

std::uint16_t FillCharactersFromText(const std::string& text, std::string* shown) {
    if (text.size() >= 2) {
        if (shown) *shown = text.substr(0, 2);
        return static_cast<std::uint16_t>(static_cast<unsigned char>(text[0]) * 256 + static_cast<unsigned char>(text[1]));
    }
    const char c = text.empty() || static_cast<unsigned char>(text[0]) < 0x20 ? ' ' : text[0];
    if (shown) *shown = std::string(1, c);
    return static_cast<unsigned char>(c);
}

char AlignOnFromText(const std::string& text, char defaultCharacter) {
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20) return defaultCharacter;
    return text[0];
}

bool StoreTabsIntoStyle(const ParaDialogWork& work, ParaStyleRecord* style) {
    const std::int32_t bytes = work.record.tabCount * static_cast<std::int32_t>(sizeof(TabStop));
    if (bytes == 0) {
        DisposeHandleAndClear(&style->tabs);
        style->tabCount = 0;
        return true;
    }
    if (style->tabs == kNoHandle) style->tabs = AllocateEmptyHandle();
    if (style->tabs == kNoHandle || !SizeTabList(style->tabs, bytes)) return false;
    std::memcpy(DerefHandle(style->tabs), DerefHandle(work.record.tabs), static_cast<std::size_t>(bytes));
    style->tabCount = work.record.tabCount;
    return true;
}

namespace {
void CopyIndents(const ParaDialogWork& from, ParaStyleRecord* to) {
    to->paragraph.leftIndent = from.record.paragraph.leftIndent;
    to->paragraph.firstIndent = from.record.paragraph.firstIndent;
    to->paragraph.rightIndent = from.record.paragraph.rightIndent;
}
}  // namespace

void ParaTabsPane(DialogEventRecord* event) {
    event->result = kEventHandled;
    ParaDialogWork* work = GetParagraphDialogWork();
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kTabsPaneTemplate;
            return;
        case kEventCreateControls:
            // Push-like radio buttons: the kind chosen stays pressed.
            CreateRadioGroup(kFirstKind, kLastKind, 0);
            CreateEditField(kAlignOn, 0, 0, kUnitText, 0, 0, 0);
            SetFieldMaxLength(kAlignOn, 1);
            CreateEditField(kPosition, 0, 0, kUnitDocumentHorizontal, 0, GetLargestParagraphIndent(), 0);
            CreateEditField(kFill, 0, 0, kUnitText, 0, 0, 0);
            CreatePushButton(kSet, 0, 0);
            CreatePushButton(kClearAll, 0, 0);
            CreateTabRuler(kRuler);
            // A kind dragged from its button onto the ruler places a stop there.
            for (std::int32_t kind = kFirstKind; kind <= kLastKind; kind++) MakeTabRulerDragSource(kind, kRuler);
            for (std::int32_t arrow : {kArrowLeft, kArrowRight}) {
                CreatePushButton(arrow, 0, 0);
                MakeTabRulerArrow(arrow);
            }
            ShowKindAndArrowIcons();
            (void)kFirstKindLabel;
            return;
        case kEventInitialise: Initialise(); return;
        case 4:  // typing
            if (!Typing()) return;
            if (event->item == kAlignOn) {
                const char c = AlignOnFromText(FieldText(kAlignOn), DefaultAlignOn());
                gFilling = true;
                SetDialogItemText(kAlignOn, std::string(1, c).c_str());
                SelectFieldText(kAlignOn, 0, 1);
                gFilling = false;
                gPending.alignOn = static_cast<std::uint8_t>(c);
            } else if (event->item == kFill) {
                std::string shown;
                const std::string text = FieldText(kFill);
                gPending.fill = FillCharactersFromText(text, &shown);
                if (shown != text) {
                    // The caret stays where it was, within what is left.
                    std::uint32_t pane = 0;
                    GetCurrentWindowId(&pane);
                    const sys::WindowHandle field = sys::GetDialogItem(GetFrameworkSystemWindow(pane), kFill);
                    std::uint32_t caret = 0;
                    if (field) sys::SendWindowMessage(field, sys::kEditGetSel, 0, reinterpret_cast<sys::LParam>(&caret));
                    const auto at = static_cast<std::int32_t>(std::min<std::size_t>(caret, shown.size()));
                    gFilling = true;
                    SetDialogItemText(kFill, shown.c_str());
                    SelectFieldText(kFill, at, at);
                    gFilling = false;
                }
            } else if (event->item == kPosition) {
                PositionTyped();
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kEventItemHit:
            if (!work || gFilling) return;
            if (HandleParagraphRulerHit(event, work, false)) return;
            if (event->item == kArrowLeft || event->item == kArrowRight) {
                ArrowHit(event->item, event->data1);
            } else if (event->item >= kFirstKind && event->item <= kLastKind && event->data1 == kRulerSourceDragged) {
                gPending.picked = false;
                SetPendingTabKind(event->item);
                gPending.held = true;
                gPending.fromList = false;
                gPending.dragOffset = 0;
                gPending.position = RulerPixelsToPoints(kRulerOffRuler, 0x10000);
            } else if (event->item >= kFirstKind && event->item <= kLastKind) {
                SetPendingTabKind(event->item);
            } else if (event->item == kSet) {
                SetTypedTab(work, true);
                SelectFieldText(kPosition, 0, 255);
            } else if (event->item == kClearAll) {
                bool handled = false;
                ClearAllFromRuler(work, kClearAllKey, &handled);
            } else {
                event->result = kEventNotHandled;
            }
            return;
        case kEventPageHidden:
            if (!work) return;
            SetTypedTab(work, false);
            if (IsParagraphDialogStyleMode())
                if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreTabsIntoStyle(*work, style);
            return;
        case kEventAccept:
        case kEventApply:
            if (!work || !ParagraphPaneApplies()) return;
            SetTypedTab(work, false);
            if (IsParagraphDialogStyleMode()) {
                if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreTabsIntoStyle(*work, style);
            } else if (PrepareParagraphTextChange()) {
                ApplyTabsToSelection(work);
            }
            return;
        case kEventPageStore:
            if (event->data1 && work) {
                auto* snapshot = reinterpret_cast<ParaDialogWork*>(event->data1);
                StoreTabsIntoStyle(*work, &snapshot->record);
                // Over text the snapshot holds the indents that ruler drags
                // change; the Formats page, when made, has stored them already
                // with what was typed into its fields since.
                if (!IsParagraphDialogStyleMode() && GetParagraphFormatsPage() == 0) CopyIndents(*work, &snapshot->record);
            }
            return;
        case kEventPageLoad:
            if (event->data1 && work) {
                const auto* snapshot = reinterpret_cast<const ParaDialogWork*>(event->data1);
                StoreTabsIntoStyle(*snapshot, &work->record);
                if (!IsParagraphDialogStyleMode()) CopyIndents(*snapshot, &work->record);
                gFilling = true;
                SetFieldValue(kPosition, nullptr, kMixedValue);
                gFilling = false;
                gPending.positionTyped = gPending.picked = gPending.held = false;
                SetControlState(kSet, kControlDisabled);
                RefreshParagraphRuler();
                if (IsParagraphDialogStyleMode())
                    if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreTabsIntoStyle(*work, style);
            }
            return;
        case kEventTimer: {
            auto* timer = reinterpret_cast<TimerEventData*>(event->data1);
            if (timer && timer->data == gArrowHeld && gArrowHeld != 0) {
                bool down = false;
                // Repeats while the button is held over the arrow, pauses off it, ends on release.
                if (IsMouseDownOverItem(gArrowHeld, &down)) ScrollByArrow(gArrowHeld);
                if (down) {
                    timer->rearm = kTabRulerRepeatMs;
                } else {
                    // Released over the arrow, its click still follows and ends the hold.
                    gArrowTimer = 0;
                    if (!IsMouseOverItem(gArrowHeld)) gArrowHeld = 0;
                }
            }
            return;
        }
        case kEventPageShown:
        case kEventPageRefresh:
            if (event->event == kEventPageShown) NoteParagraphPageShown(true);
            RefreshParagraphRuler();
            UpdateArrows();
            return;
        case kEventWindowEnds:
            NoteParagraphPaneClosed();
            if (gFillFont) {
                sys::WindowHandle field = 0;
                if (GetControlWindow(kFill, &field) == kFrameworkOk && field)
                    sys::SendWindowMessage(field, sys::kMessageSetFont, 0, 0);
                sys::DeleteDrawingObject(gFillFont);
                gFillFont = 0;
            }
            if (gArrowTimer) StopWindowTimer(gArrowTimer);
            gArrowHeld = 0, gArrowTimer = 0;
            gPending = RulerPendingTab{};
            return;
        default: event->result = kEventNotHandled; return;
    }
}
