#include "shell/document_window.h"

#include <algorithm>
#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/tool_state.h"
#include "pictures/ole/drop_target.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_services.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "platform/startup.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/cursor_choice.h"
#include "shell/document_paint.h"
#include "shell/document_press.h"
#include "shell/frame_window.h"
#include "shell/key_routing.h"
#include "shell/mouse_location.h"
#include "shell/new_items.h"
#include "shell/page_field.h"
#include "shell/screen_invalidation.h"
#include "shell/scroll_bars.h"
#include "shell/snapping.h"
#include "shell/spread_painting.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/text.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "text/text_selection_display.h"
#include "typography/missing_fonts.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/interface_resources.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

// The window table holds a window for every document slot.
static_assert(kDocumentWindowSlots == kDocumentSlotCount);

namespace {

std::int16_t gCreatingSlot = -1;
bool gLastClosedMaximized = false;

// Bits of the application preferences' palette word: the palettes shown.
constexpr std::uint16_t kToolsPaletteShown = 0x0010, kMeasurementsPaletteShown = 0x0020;

// The bottom bar and its two fields have the ids of ui/document_windows.h.
constexpr std::uint32_t kHorizontalBarId = 1, kVerticalBarId = 2, kSizeBoxId = 3, kPageLabelId = 6;

// The label's text extent in its font.
sys::Rect LabelExtent(sys::WindowHandle label) {
    const std::uintptr_t dc = sys::GetWindowDeviceContext(label);
    sys::Rect extent{};
    if (dc == 0) return extent;
    const auto context = static_cast<sys::DeviceContext>(dc);
    const auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(label, sys::kMessageGetFont));
    const sys::DrawObject old = font != 0 ? sys::SelectDrawingObject(context, font) : 0;
    const std::string text = sys::GetWindowText(label);
    sys::DrawSize size{};
    if (sys::GetTextExtentOf(context, text.c_str(), static_cast<int>(text.size()), &size)) extent = {0, 0, size.cx, size.cy};
    if (old != 0) sys::SelectDrawingObject(context, old);
    sys::ReleaseWindowDeviceContext(label, dc);
    return extent;
}

std::int16_t SlotOfWindow(sys::WindowHandle window) {
    const std::uint16_t word = sys::GetWindowWordValue(window, 0);
    if ((word & kDocumentWindowWordBit) == 0) return -1;
    const std::int16_t slot = static_cast<std::int16_t>(word & 0xFF);
    return slot < kDocumentSlotCount ? slot : -1;
}

// The messages for which the window's document is current while they run.
bool TakesDocument(std::uint32_t message) {
    switch (message) {
        case sys::kMessageSize: case sys::kMessageDestroy: case sys::kMessageSetCursor: case sys::kMessagePaint:
        case sys::kMessageClose: case sys::kMessageNcActivate: case sys::kMessageKeyDown: case sys::kMessageChar:
        case sys::kMessageSysKeyDown: case sys::kMessageTimer: case sys::kMessageHScroll:
        case sys::kMessageVScroll: case sys::kMessageMouseMove: case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonUp: case sys::kMessageContextMenu:
            return true;
        default: return false;
    }
}

// The bar at the bottom left holds the view-percentage field, the page
// label and the page field; the scroll bars and the size box take the rest
// of the edges.
void CreateChildControls(sys::WindowHandle window) {
    const std::uintptr_t instance = GetProgramInstance();
    auto make = [&](sys::WindowHandle parent, std::uint32_t exStyle, const char* className, const char* text,
                    std::uint32_t style, std::uint32_t id) {
        return sys::CreateWindowWithClass(exStyle, className, text, sys::kStyleChild | sys::kStyleVisible | style, 0,
                                          0, 0, 0, parent, id, instance, nullptr);
    };
    make(window, 0, sys::kScrollBarClass, "", sys::kScrollBarHorizontal | sys::kScrollBarBottomAlign,
         kHorizontalBarId);
    make(window, 0, sys::kScrollBarClass, "", sys::kScrollBarVertical | sys::kScrollBarBottomAlign, kVerticalBarId);
    make(window, 0, sys::kScrollBarClass, "", sys::kScrollBarSizeBox, kSizeBoxId);
    const sys::WindowHandle bar = make(window, 0, sys::kStaticClass, "", 0, kBottomBarId);
    const InterfaceResources& fonts = GetInterfaceResources();
    const sys::WindowHandle view = make(bar, sys::kExStyleClientEdge, sys::kEditClass, "",
                                        sys::kStyleBorder | sys::kEditCenter | sys::kEditMultiLine, kViewFieldId);
    std::string label = GetIndexedString(500, 286);
    if (!label.empty()) label.pop_back();
    label += ":";
    const sys::WindowHandle pageLabel = make(bar, 0, sys::kStaticClass, label.c_str(), sys::kStaticRight, kPageLabelId);
    const sys::WindowHandle page =
        make(bar, sys::kExStyleClientEdge, sys::kEditClass, "",
             sys::kStyleClipChildren | sys::kStyleBorder | sys::kEditAutoHScroll | sys::kEditMultiLine, kPageFieldId);
    for (sys::WindowHandle field : {view, page})
        if (field != 0) sys::SendWindowMessage(field, sys::kMessageSetFont, fonts.smallFont, 0);
    AttachViewFields(view, page);
    if (pageLabel != 0) sys::SendWindowMessage(pageLabel, sys::kMessageSetFont, fonts.dialogFont, 0);
}

// Places the controls for a client of width w and height t.
void LayOutChildControls(sys::WindowHandle window, int w, int t) {
    const int h = sys::GetSystemMetric(sys::kMetricHScrollHeight), v = sys::GetSystemMetric(sys::kMetricVScrollWidth);
    const int f = GetInterfaceResources().lineHeight;
    const int barWidth = h * 200 / 15, viewWidth = h * 60 / 15;
    auto place = [](sys::WindowHandle control, int left, int top, int width, int height) {
        if (control != 0) sys::MoveWindow(control, left, top, std::max(width, 0), std::max(height, 0), true);
    };
    place(sys::GetDialogItemWindow(window, kHorizontalBarId), barWidth, t - h, w - barWidth - v, h);
    place(sys::GetDialogItemWindow(window, kVerticalBarId), w - v, 0, v, t - h);
    const sys::WindowHandle sizeBox = sys::GetDialogItemWindow(window, kSizeBoxId);
    place(sizeBox, w - v, t - h, v, h);
    if (sizeBox != 0) {
        // A maximized window cannot be sized from its corner.
        const std::int64_t style = sys::GetWindowLongValue(sizeBox, sys::kLongStyle);
        const std::int64_t grip = sys::IsZoomed(window) ? style & ~static_cast<std::int64_t>(sys::kScrollBarSizeGrip)
                                                        : style | sys::kScrollBarSizeGrip;
        if (grip != style) sys::SetWindowLongValue(sizeBox, sys::kLongStyle, grip);
    }
    const sys::WindowHandle bar = sys::GetDialogItemWindow(window, kBottomBarId);
    place(bar, 0, t - h, barWidth, h + 1);
    if (bar == 0) return;
    place(sys::GetDialogItemWindow(bar, kViewFieldId), 0, (h - f - 3) / 2, viewWidth + 1, f + 4);
    const sys::WindowHandle label = sys::GetDialogItemWindow(bar, kPageLabelId);
    const sys::Rect labelRect = label != 0 ? LabelExtent(label) : sys::Rect{};
    const int labelWidth = labelRect.right, labelHeight = labelRect.bottom;
    place(label, viewWidth + 3, (h - labelHeight + 1) / 2 - 1, labelWidth, labelHeight);
    place(sys::GetDialogItemWindow(bar, kPageFieldId), viewWidth + labelWidth + 3, (h - f - 3) / 2,
          barWidth - viewWidth - labelWidth - 6, f + 4);
}

// The minimum tracking size: room for the bottom bar and the vertical bar.
void SetMinimumWindowSize(sys::WindowHandle window, sys::MinMaxInfo* info) {
    if (!info) return;
    const int h = sys::GetSystemMetric(sys::kMetricHScrollHeight), v = sys::GetSystemMetric(sys::kMetricVScrollWidth);
    const sys::Rect outer = sys::GetWindowRect(window), inner = sys::GetClientRect(window);
    const int frameWidth = (outer.right - outer.left) - inner.right, frameHeight = (outer.bottom - outer.top) - inner.bottom;
    info->minTrackSize = {h * 200 / 15 + v * 4 + frameWidth, h * 4 + frameHeight};
}



bool IsModuleItem(const ItemRecord* item) { return item && item->kind == kItemModule; }

// The tools from 4 up that create items (the linking tools do not).
constexpr std::int16_t kFirstCreationTool = 4;
constexpr std::int16_t kToolLinking = 30;
constexpr std::int16_t kToolUnlinking = 31;
bool IsCreationTool(std::int16_t tool) {
    return tool >= kFirstCreationTool && tool != kToolLinking && tool != kToolUnlinking;
}

// The view-percentage field and the page field keep the keyboard (and the
// tick leaves them alone) while one of them has the focus.
sys::WindowHandle FocusedViewField(sys::WindowHandle window) {
    const sys::WindowHandle focus = sys::GetFocusWindow();
    if (focus == 0) return 0;
    const sys::WindowHandle bar = sys::GetDialogItemWindow(window, kBottomBarId);
    const bool field = bar != 0 && (focus == sys::GetDialogItemWindow(bar, kViewFieldId) ||
                                    focus == sys::GetDialogItemWindow(bar, kPageFieldId));
    return field ? focus : 0;
}
bool ViewFieldHasFocus(sys::WindowHandle window) { return FocusedViewField(window) != 0; }

// Draws into the window's document port for the time of a message part.
class DocumentPortScope {
public:
    explicit DocumentPortScope(std::int16_t slot) : previous_(CurrentPort()), port_(GetDocumentPort(slot)) {
        if (port_) SetCurrentPort(port_);
    }
    ~DocumentPortScope() {
        if (port_) SetCurrentPort(previous_);
    }
    bool open() const { return port_ != nullptr; }

private:
    GraphicsPort* previous_;
    GraphicsPort* port_;
};

// The 200 ms tick the frame forwards to its active document window: modules
// may stop it; then the ruler marks leave the rulers when a creation tool's
// mouse is outside the view, the Linking tool's outline marches on and a
// module's selected item hears the tick. False when it ended early.
bool Tick(sys::WindowHandle window, std::int16_t slot) {
    if (!SendDocumentWindowEvent(kWindowEventTick, window, 0)) return false;
    if (ViewFieldHasFocus(window) || !CurrentDocument) return false;
    const DocumentPortScope port(slot);
    if (port.open()) {
        ResetViewOrigin();
        if (IsCreationTool(CurrentTool)) {
            const sys::Point mouse = sys::GetCursorPosition();
            ShortPoint at{static_cast<std::int16_t>(mouse.x), static_cast<std::int16_t>(mouse.y)};
            ScreenPointToPort(&at);
            ShortRect view;
            GetDocViewRect(&view);
            const bool inView = at.h >= view.left && at.h < view.right && at.v >= view.top && at.v < view.bottom;
            const sys::Point client = sys::ScreenToClient(window, mouse);
            const auto dc = static_cast<sys::DeviceContext>(CurrentPort()->dc);
            if (!inView || !sys::IsPointVisible(dc, client.x, client.y))
                DrawRulerMouseMarks(kRulerMarksRemove, FixedPoint{0, 0});
        }
        if (CurrentDocument->documentFlags & kWindowFlagMarchingOutline)
            DrawMarchingOutline(true, true, GetMarchingOutlineItem());
        BlinkCaretIfDue();
        ResetViewOrigin();
    }
    if (IsModuleItem(CurrentItem)) SendModuleItemEvent(kCallbackModuleItemTick, CurrentItem);
    return true;
}

// The selection display follows the activation: a module's item under the
// Content tool hears that its window became active (154) or inactive (155);
// an inactive window loses its ruler marks.
void ShowSelectionOnActivation(std::int16_t slot, bool active) {
    const DocumentPortScope port(slot);
    if (port.open()) {
        ResetViewOrigin();
        if (!active) DrawRulerMouseMarks(kRulerMarksRemove, FixedPoint{0, 0});
    }
    if (CurrentDocument && CurrentItem && CurrentTool == kToolContent && IsModuleItem(CurrentItem)) {
        if (port.open()) SetCurrentSpreadOrigin();
        SendModuleItemEvent(active ? kCallbackModuleItemActivated : kCallbackModuleItemDeactivated, CurrentItem);
    }
    if (port.open()) ResetViewOrigin();
}

// Where a window sits is saved with its document when the default
// document preferences ask for it: moving or sizing the window offers Save
// without making closing ask. The window's own document is marked, whichever
// is current.
constexpr std::uint16_t kSaveDocumentPosition = 0x000C;
void NoteWindowPlaceChanged(sys::WindowHandle window, std::int16_t slot) {
    const DocumentPreferences* defaults = GetDefaultDocumentPreferences();
    if (!defaults || (defaults->editFlags & kSaveDocumentPosition) == 0 || !sys::IsWindowVisible(window)) return;
    if (DocumentRecord* record = GetDocumentRecord(slot); record && record->self != 0)
        record->changeFlags |= kChangedNoPrompt;
}

// The screen palette changed: the whole view is drawn again in it.
void RedrawForPalette(sys::WindowHandle window) { sys::InvalidateWindowRect(window, nullptr, false); }

sys::LResult ValidateWithoutDrawing(sys::WindowHandle window) {
    sys::PaintInfo info;
    sys::BeginPaint(window, &info);
    sys::EndPaint(window, info);
    sys::Rect left{};
    return sys::GetUpdateRect(window, &left, false) ? 1 : 0;
}

// Asks whether to save a changed document; true when the window may close.
bool MayClose(sys::WindowHandle window, std::int16_t slot) {
    const DocumentRecord* record = GetDocumentRecord(slot);
    if (!record || (record->changeFlags & kChangedPrompt) != kChangedPrompt) return true;
    if (sys::IsIconic(window)) {
        if (sys::WindowHandle client = GetMdiClientWindow())
            sys::SendWindowMessage(client, sys::kMessageMdiRestore, window, 0);
    }
    std::string title = sys::GetWindowText(window);
    if (title.size() > 256) title.resize(256);
    SetMessageParameters(title.c_str(), "", "", "");
    const bool neverSaved = (record->documentFlags & kDocumentFlagNoFile) != 0;
    switch (AlertWithWarningIcon(neverSaved ? kAlertSaveNewDocument : kAlertSaveChanges, nullptr)) {
        case kAlertButtonOk:
            // A save that failed reports itself and leaves the document open:
            // closing now would lose the changes it could not write.
            return SaveCurrentDocument() == 0;
        case kAlertButtonNo: return true;
        default: return false;
    }
}

sys::LResult Close(sys::WindowHandle window, std::int16_t slot) {
    if (!MayClose(window, slot)) return 1;
    SendDocumentWindowEvent(kWindowEventClose, window, 0);
    gLastClosedMaximized = sys::IsZoomed(window);
    if (sys::WindowHandle client = GetMdiClientWindow())
        sys::SendWindowMessage(client, sys::kMessageMdiDestroy, window, 0);
    else
        sys::DestroyWindow(window);
    return 0;
}

void Destroy(sys::WindowHandle window, std::int16_t slot, std::int16_t* restoreSlot) {
    if (GetActiveDocumentWindow() == 0 || GetActiveDocumentWindow() == window)
        SettingsWriteNumber(0, kSettingPreferences, kSettingMaximizeDoc, gLastClosedMaximized ? 1 : 0);
    if (DocumentRecord* record = GetDocumentRecord(slot); record && record->self != 0) DisposeDocument(record);
    SetDocumentWindowHandle(slot, 0);
    if (*restoreSlot == slot) *restoreSlot = -1;
    AdjustMenus(0);
    QueueUpdateBroadcast(1);
}


// The slot's framed window, hidden until the document is ready; without a
// frame there is none to make.
bool CreateFramedDocumentWindow(std::int16_t slot, const char* name) {
    return GetMdiClientWindow() == 0 || CreateDocumentMdiChild(slot, name) != 0;
}

// A document shown in no frame window (hidden, or the program runs without
// a frame) carries its window word and port in a popup of the hidden class.
sys::WindowHandle CreateHiddenDocumentPopup(std::int16_t, const char* name) {
    sys::WindowClass hiddenClass;
    if (!sys::GetWindowClassInfo(kHiddenShellWindowClass, &hiddenClass)) return 0;
    if (!HiddenDocumentMode && GetMdiClientWindow() != 0) return 0;
    return sys::CreateWindowWithClass(0, kHiddenShellWindowClass, name ? name : "", sys::kStylePopup, 0, 0, 1, 1, 0, 0,
                                      GetProgramInstance(), nullptr);
}

}  // namespace

bool SendDocumentWindowEvent(std::int16_t kind, sys::WindowHandle window, std::intptr_t parameter) {
    if (IsCallbackSubscribed(kCallbackDocumentWindow) <= 0) return true;
    // Only a tick and a press in the content may be stopped: their go-on
    // flag starts set, the other kinds' is 0.
    const bool mayStop = kind == kWindowEventTick || kind == kWindowEventCursor;
    DocumentWindowCallbackRecord record{kCallbackDocumentWindow, 0, kind, std::uint8_t(mayStop ? 1 : 0), 0, window,
                                        parameter};
    DispatchModuleCallback(kTargetFirstEligible, kCallbackDocumentWindow, &record);
    return record.goOn != 0;
}

void RegisterDocumentWindowClass() {
    sys::WindowClass windowClass;
    if (sys::GetWindowClassInfo(kDocumentWindowClass, &windowClass)) return;
    windowClass = sys::WindowClass{};
    windowClass.name = kDocumentWindowClass;
    windowClass.style = sys::kClassStyleOwnDc;
    windowClass.procedure = HandleDocumentWindowMessage;
    windowClass.windowExtraBytes = 2;
    windowClass.instance = GetProgramInstance();
    windowClass.background = sys::ClassBackground::Color(0xFFFFFF);
    sys::RegisterWindowClass(windowClass);
}

void RestoreCurrentDocument(std::int16_t slot, DocumentRecord* document, ItemRecord* item) {
    if (CurrentDocumentSlot == slot && CurrentDocument == document) return;
    // A document the message closed is not made current again, nor an item
    // it freed.
    if (document != nullptr && document->self == 0) return;
    if (slot >= 0) SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    else CurrentDocumentSlot = -1;
    CurrentDocument = document;
    CurrentItem = item != nullptr && IsItemRecordInUse(item) ? item : nullptr;
}

sys::WindowHandle CreateDocumentMdiChild(std::int16_t slot, const char* title) {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0 || slot < 0 || slot >= kClipboardDocumentSlot) return 0;
    RegisterDocumentWindowClass();
    // Cascade: each untitled window one caption lower and further right,
    // wrapping after as many positions as a third of the client holds, clear
    // of the Tools palette on the left and the Measurements palette at the
    // bottom when they are shown.
    const sys::Rect area = sys::GetClientRect(client);
    const int frameX = sys::GetSystemMetric(sys::kMetricFrameWidth), frameY = sys::GetSystemMetric(sys::kMetricFrameHeight);
    const int dy = frameY + sys::GetSystemMetric(sys::kMetricCaptionHeight) - 1;
    const int dx = frameX + sys::GetSystemMetric(sys::kMetricCaptionHeight) - 1;
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t shown = preferences ? preferences->flags24 : 0;
    const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(0);
    const int leftMargin = (shown & kToolsPaletteShown) ? base.x * 14 / 4 + 2 * frameX : 0;
    const int bottomMargin = (shown & kMeasurementsPaletteShown) ? base.y * 19 / 8 + 1 + 2 * frameY : 0;
    const int height = area.bottom - area.top - bottomMargin, width = area.right - area.left;
    const int positions = dy > 0 && height > 0 ? height / 3 / dy + 1 : 1;
    const int k = NewDocumentCounter > 1 ? (NewDocumentCounter - 2) % positions : 0;
    sys::MdiCreateInfo info;
    info.className = kDocumentWindowClass;
    info.title = title ? title : "";
    info.instance = GetProgramInstance();
    info.x = dx * k + leftMargin;
    info.y = dy * k;
    info.width = width - info.x + 5 * (k - positions + 1);
    info.height = height - info.y + 5 * (k - positions + 1);
    info.style = sys::kStyleClipSiblings | sys::kStyleClipChildren;
    const sys::WindowHandle active = GetActiveDocumentWindow();
    if (active != 0 ? sys::IsZoomed(active)
                    : SettingsReadNumber(0, kSettingPreferences, kSettingMaximizeDoc, 0) != 0)
        info.style |= sys::kStyleMaximize;
    gCreatingSlot = slot;
    const auto window =
        static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiCreate, 0, reinterpret_cast<sys::LParam>(&info)));
    gCreatingSlot = -1;
    if (window == 0) return 0;
    sys::ShowWindow(window, sys::kShowHide);
    if (active != 0 && (info.style & sys::kStyleMaximize) == 0) sys::SendWindowMessage(active, sys::kMessageNcActivate, 0, 0);
    return window;
}

std::string GetDocumentWindowTitle(std::int16_t slot) {
    if (sys::WindowHandle window = GetDocumentWindowHandle(slot)) return sys::GetWindowText(window);
    return GetDocumentWindowName(slot);
}

void FocusDocumentWindow(std::int16_t slot) {
    const sys::WindowHandle window = GetDocumentWindowHandle(slot);
    if (window == 0) return;
    if (sys::WindowHandle client = GetMdiClientWindow())
        sys::SendWindowMessage(client, sys::kMessageMdiActivate, window, 0);
    sys::SetFocusWindow(window);
}

void ShowDocumentWindow(std::int16_t slot) {
    const sys::WindowHandle window = GetDocumentWindowHandle(slot);
    if (window == 0) return;
    sys::ShowWindow(window, sys::IsZoomed(window) ? sys::kShowMaximized : sys::kShowNormal);
    FocusDocumentWindow(slot);
    // A new or opened document's fields show its scale and page from the
    // start; the window is painted first, so that its bottom bar does not
    // paint over the field the view percentage is drawn in at once.
    if (CurrentDocumentSlot == slot && CurrentDocument) {
        sys::UpdateWindow(window);
        ResetViewField(GetDisplayScale(CurrentDocument));
        PageFieldUpdate(0);
    }
}

bool IsDocumentWindow(sys::WindowHandle window) {
    if (window == 0 || sys::GetWindowClassName(window) != kDocumentWindowClass) return false;
    return !(ClipboardDocument && SlotOfWindow(window) == kClipboardDocumentSlot);
}

sys::LResult CloseDocWindow(sys::WindowHandle window, std::uint16_t code) {
    return sys::SendWindowMessage(window, sys::kMessageClose, static_cast<sys::WParam>(code) << 16, 0);
}

bool CloseAllDocumentWindows(std::uint16_t flags) {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return true;
    for (sys::WindowHandle child : sys::GetChildWindows(client)) {
        if (!sys::IsWindow(child) || sys::GetOwnerWindow(child) != 0) continue;
        if (sys::SendWindowMessage(child, sys::kMessageClose, static_cast<sys::WParam>(flags) << 16, 0) != 0)
            return false;
    }
    return true;
}

sys::LResult HandleDocumentWindowMessage(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                         sys::LParam lParam) {
    // While a job prints through the document's port, paints are only
    // validated: a window drawn now would be drawn with the printer's settings.
    if (PrintDeviceKind() > 0 || PrintDeviceKind() == kOutputSystemPrinting) {
        if (message == sys::kMessagePaint) return ValidateWithoutDrawing(window);
        return sys::DefaultMdiChildProcedure(window, message, wParam, lParam);
    }
    // A tracking loop that dispatches what it waits past has taken this
    // message into its event record already: it is not handled twice. A
    // paint is still drawn, since the update area it leaves is dropped.
    if (message != sys::kMessagePaint && message == GetMessageBeingDispatched()) return 0;
    std::int16_t restoreSlot = CurrentDocumentSlot;
    DocumentRecord* restoreDocument = CurrentDocument;
    ItemRecord* restoreItem = CurrentItem;
    const std::int16_t slot = message == sys::kMessageCreate ? gCreatingSlot : SlotOfWindow(window);
    if (slot >= 0 && TakesDocument(message)) SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));

    bool finished = false;
    sys::LResult result = 0;
    switch (message) {
        case sys::kMessageCreate:
            if (slot >= 0) {
                sys::SetWindowWordValue(window, 0, static_cast<std::uint16_t>(slot | kDocumentWindowWordBit));
                SetDocumentWindowHandle(slot, window);
                SetCurrentDocument(slot);
                ResetDocumentViewState();
                InstallScreenInvalidationHooks();
                InstallDocumentWindowServices();
                InstallViewFieldUpdates();
                CreateChildControls(window);
                RegisterDropTarget(window, slot);
                // The new document stays current after the message.
                restoreSlot = slot;
                restoreDocument = CurrentDocument;
                restoreItem = CurrentItem;
            }
            break;
        case sys::kMessageClose:
            if (slot >= 0) result = Close(window, slot);
            finished = true;
            break;
        case sys::kMessageDestroy:
            if (slot >= 0) RevokeDropTarget(window, slot);
            if (slot >= 0) Destroy(window, slot, &restoreSlot);
            if (restoreSlot < 0) {
                // What disposing left current (the clipboard document) stays.
                restoreSlot = CurrentDocumentSlot;
                restoreDocument = CurrentDocument;
                restoreItem = CurrentItem;
            }
            break;
        case sys::kMessagePaint:
            result = PaintDocumentWindow(window);
            finished = true;
            break;
        case sys::kMessageEraseBackground:
            // Painting covers the whole update area itself.
            result = 1;
            finished = true;
            break;
        case sys::kMessageNcActivate:
            if (wParam == 0 && slot >= 0 && sys::IsWindowVisible(window))
                ShowSelectionOnActivation(slot, false);
            if (wParam != 0 && slot >= 0 && sys::IsWindowVisible(window)) {
                SendDocumentWindowEvent(kWindowEventActivated, window, 0);
                ShowSelectionOnActivation(slot, true);
                SendDocumentWindowEvent(kWindowEventAfterActivation, window, 0);
                if (!sys::IsIconic(window)) {
                    restoreSlot = slot;
                    SetCurrentDocument(slot);
                    restoreDocument = CurrentDocument;
                    restoreItem = CurrentItem;
                } else {
                    restoreSlot = -1;
                    restoreDocument = nullptr;
                    restoreItem = nullptr;
                }
                AdjustMenus(0);
                QueueUpdateBroadcast(1);
                if (!sys::IsIconic(window)) ReportMissingFontsOnActivation(CurrentDocument);
            }
            break;
        case sys::kMessageMove:
            if (slot >= 0) NoteWindowPlaceChanged(window, slot);
            break;
        case sys::kMessageNcCreate:
            // The sunken edge of the system's own document windows.
            sys::SetWindowLongValue(window, sys::kLongExStyle,
                                    sys::GetWindowLongValue(window, sys::kLongExStyle) | sys::kExStyleClientEdge);
            break;
        case sys::kMessageMouseActivate:
            // A click in the window takes the keyboard back from a palette.
            if (sys::GetFocusWindow() == window) DeactivateActivePalette();
            result = sys::kMouseActivate;
            finished = true;
            break;
        case sys::kMessageMouseMove:
            // The rulers' marks and the Measurements palette follow the mouse.
            if (slot >= 0) {
                CopyModifiersToEvent(&GetCurrentEvent());
                TrackMouseFeedback();
            }
            break;
        case sys::kMessageSetCursor:
            if ((lParam & 0xFFFF) == sys::kHitClient && ((lParam >> 16) & 0xFFFF) != 0) SetCursorHidden(false);
            // The view's own cursor follows the tool and what lies under the
            // mouse; the child controls keep theirs.
            if (slot >= 0 && (lParam & 0xFFFF) == sys::kHitClient && static_cast<sys::WindowHandle>(wParam) == window) {
                ChooseDocumentCursor(window);
                result = 1;
                finished = true;
            }
            break;
        case sys::kMessageQueryNewPalette: RedrawForPalette(window); break;
        case sys::kMessagePaletteChanged:
            if (static_cast<sys::WindowHandle>(wParam) != window && !sys::IsIconic(window)) RedrawForPalette(window);
            break;
        case sys::kMessageGetMinMaxInfo:
            if (slot >= 0) NoteWindowPlaceChanged(window, slot);
            SetMinimumWindowSize(window, reinterpret_cast<sys::MinMaxInfo*>(lParam));
            SendDocumentWindowEvent(kWindowEventMinimumSize, window, static_cast<std::intptr_t>(lParam));
            break;
        case sys::kMessageSize:
            SendDocumentWindowEvent(kWindowEventSize, window, static_cast<std::intptr_t>(wParam));
            if (wParam == sys::kSizeRestored || wParam == sys::kSizeMaximized)
                LayOutChildControls(window, static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
            if (wParam == sys::kSizeMinimized) {
                restoreSlot = -1;
                restoreDocument = nullptr;
                restoreItem = nullptr;
                AdjustMenus(0);
                QueueUpdateBroadcast(1);
            } else if (sys::IsWindowVisible(window) && restoreSlot < 0 && slot >= 0) {
                restoreSlot = slot;
                restoreDocument = CurrentDocument;
                restoreItem = CurrentItem;
                AdjustMenus(0);
                QueueUpdateBroadcast(1);
            }
            break;
        case sys::kMessageLeftButtonDown:
            if (slot < 0) break;
            // A press while a view field is being typed in applies what was typed.
            if (const sys::WindowHandle field = FocusedViewField(window)) {
                sys::SendWindowMessage(field, sys::kMessageKeyDown, sys::kKeyReturn, 0);
                // A field that kept the focus would swallow every later press.
                if (sys::GetFocusWindow() == field) sys::SetFocusWindow(window);
            } else
                HandleDocumentPress(window, slot);
            finished = true;
            break;
        case sys::kMessageContextMenu:
            if (slot < 0) break;
            ShowDocumentContextMenu(window, slot, {sys::PointXOf(lParam), sys::PointYOf(lParam)});
            // The window's document stays current after its menu.
            restoreSlot = slot;
            restoreDocument = CurrentDocument;
            restoreItem = CurrentItem;
            finished = true;
            break;
        case sys::kMessageHScroll:
        case sys::kMessageVScroll:
            if (slot < 0) break;
            HandleDocumentScroll(window, message == sys::kMessageVScroll, wParam, lParam);
            finished = true;
            break;
        case sys::kMessageMouseWheel:
            if (slot < 0) break;
            SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
            finished = HandleDocumentWheel(window, wParam, lParam);
            result = finished ? 1 : 0;
            break;
        case sys::kMessageKeyDown:
        case sys::kMessageSysKeyDown:
        case sys::kMessageChar:
        case sys::kMessageKeyUp:
        case sys::kMessageSysKeyUp: {
            if (slot < 0) break;
            // What a key changes is drawn at once, in this window's port,
            // whatever port the last tick or palette left current.
            const DocumentPortScope port(slot);
            finished = RouteDocumentKey(window, message, wParam, lParam);
            break;
        }
        case sys::kMessageTimer:
            // A tick that ends early goes on to the default procedure.
            finished = slot >= 0 && Tick(window, slot);
            break;
        default: break;
    }
    RestoreCurrentDocument(restoreSlot, restoreDocument, restoreItem);
    if (finished) return result;
    return sys::DefaultMdiChildProcedure(window, message, wParam, lParam);
}

void InstallDocumentWindowServices() {
    InstallDocumentViewHooks();
    InstallItemPaintingHooks();
    InstallMouseHitHooks();
    InstallSnapHooks();
    InstallNewItemHooks();
}

void InstallDocumentWindowHooks() {
    SetDocumentWindowHooks({CreateFramedDocumentWindow, CreateHiddenDocumentPopup});
}
