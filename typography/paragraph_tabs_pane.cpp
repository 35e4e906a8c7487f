#include <algorithm>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/document_slots.h"
#include "platform/measurement.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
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

struct PendingTab {
    Fixed position = 0;
    std::uint16_t fill = 0x20;
    std::uint8_t kind = 0;
    std::uint8_t alignOn = '.';
    bool positionTyped = false;
    std::int32_t button = kFirstKind;
};
PendingTab gPending;
bool gFilling = false;

TabStop* Stops(ParaDialogWork* work) {
    return work->record.tabs != kNoHandle ? DerefHandleAs<TabStop>(work->record.tabs) : nullptr;
}

char DefaultAlignOn() {
    DocumentSettings defaults{};
    const DocumentSettings* settings = &defaults;
    if (CurrentDocumentSlot >= 0 && CurrentDocument) settings = &CurrentDocument->settings;
    else GetDefaultDocumentSettings(&defaults);
    return (settings->preferenceFlags & 1) ? ',' : '.';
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
    gPending.button = button;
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
}

void SetTypedTab(ParaDialogWork* work, bool report) {
    if (!gPending.positionTyped) return;
    SetTabStop(work, gPending.kind, gPending.fill, gPending.alignOn, gPending.position);
    gPending.positionTyped = false;
    SetControlState(kSet, kControlDisabled);
    InvalidateControl(kRuler, true);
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
    } else if (invalid) {
        SetControlState(kSet, kControlDisabled);
    } else {
        SetControlState(kSet, kControlEnabled);
        gPending.positionTyped = true;
        gPending.position = value;
        InvalidateControl(kRuler, true);
    }
}

void Initialise() {
    gPending = PendingTab{};
    gPending.alignOn = static_cast<std::uint8_t>(DefaultAlignOn());
    // Not built: the tab ruler (item 1) and its scroll arrows; stops are set
    // by position, and the ruler's place stays empty.
    for (std::int32_t item : {kRuler, kArrowLeft, kArrowRight}) SetControlState(item, kControlHidden);
    gFilling = true;
    SetFieldValue(kPosition, nullptr, kMixedValue);
    gFilling = false;
    SetControlState(kSet, kControlDisabled);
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
            if (event->item >= kFirstKind && event->item <= kLastKind) {
                SetPendingTabKind(event->item);
            } else if (event->item == kSet) {
                SetTypedTab(work, true);
                SelectFieldText(kPosition, 0, 255);
            } else if (event->item == kClearAll) {
                bool handled = false;
                ClearAllTabStops(work, kClearAllKey, &handled);
                gFilling = true;
                SetFieldValue(kPosition, nullptr, kMixedValue);
                gFilling = false;
                SetControlState(kSet, kControlDisabled);
                InvalidateControl(kRuler, true);
                NoteParagraphDialogChange();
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
            }
            return;
        case kEventPageLoad:
            if (event->data1 && work) {
                const auto* snapshot = reinterpret_cast<const ParaDialogWork*>(event->data1);
                StoreTabsIntoStyle(*snapshot, &work->record);
                gFilling = true;
                SetFieldValue(kPosition, nullptr, kMixedValue);
                gFilling = false;
                gPending.positionTyped = false;
                SetControlState(kSet, kControlDisabled);
                InvalidateControl(kRuler, true);
                if (IsParagraphDialogStyleMode())
                    if (ParaStyleRecord* style = GetCurrentStyleRecord()) StoreTabsIntoStyle(*work, style);
            }
            return;
        case kEventWindowEnds: gPending = PendingTab{}; return;
        default: event->result = kEventNotHandled; return;
    }
}
