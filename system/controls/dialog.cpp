#include "system/controls/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/controls.h"
#include "system/controls/image_list.h"
#include "system/menu/menu.h"

namespace sys {

using namespace controls;

namespace {

struct DialogData {
    DialogProcedure procedure = nullptr;
    DrawObject font = 0;
    DialogBaseUnits base;
    uint32_t defaultId = kIdOk;
    bool ended = false;
    bool modal = false;
    intptr_t result = 0;
    LResult messageResult = 0;
    WindowHandle lastFocus = 0;
    uintptr_t instance = 0;
};

ControlTable<DialogData>& Table() {
    static ControlTable<DialogData> t;
    return t;
}

DialogImageLoader& ImageLoader() {
    static DialogImageLoader loader = nullptr;
    return loader;
}

DialogMenuLoader& MenuLoader() {
    static DialogMenuLoader loader = nullptr;
    return loader;
}

MessageFilter& Filter() {
    static MessageFilter filter = nullptr;
    return filter;
}

DialogData*& PendingSlot() {
    static DialogData* pending = nullptr;
    return pending;
}

// Messages whose answer is the procedure's return value itself.
bool AnswerIsReturnValue(uint32_t m) {
    return m == kMessageInitDialog || m == kMessageCompareItem || m == kMessageVKeyToItem ||
           m == kMessageCharToItem || (m >= kMessageControlColorMessageBox && m <= kMessageControlColorStatic);
}

bool IsUsable(WindowHandle w) { return IsWindowVisible(w) && IsWindowEnabled(w); }

bool IsContainer(WindowHandle w) {
    return (GetWindowExStyle(w) & kExStyleControlParent) ||
           (IsDialogWindow(w) && (GetWindowStyle(w) & kDialogStyleControl));
}

// Controls in dialog order, descending into child dialogs and other control parents.
void Collect(WindowHandle parent, std::vector<WindowHandle>& out, int depth) {
    if (depth > 8) return;
    for (WindowHandle c : GetChildWindows(parent)) {
        if (IsContainer(c)) Collect(c, out, depth + 1);
        else out.push_back(c);
    }
}

std::vector<WindowHandle> DialogControls(WindowHandle dialog) {
    std::vector<WindowHandle> out;
    Collect(dialog, out, 0);
    return out;
}

uint32_t DialogCode(WindowHandle w, const QueuedMessage* m = nullptr) {
    return static_cast<uint32_t>(SendWindowMessage(w, kMessageGetDialogCode, m ? m->wParam : 0, reinterpret_cast<LParam>(m)));
}

bool IsPushButton(WindowHandle w) {
    uint32_t c = DialogCode(w);
    return c & (kDialogCodeDefaultPushButton | kDialogCodeUndefaultPushButton);
}

// The default push button look follows the focus: a focused push button is
// the default; elsewhere the dialog's default id is.
void UpdateDefaultLook(WindowHandle dialog, WindowHandle focus) {
    DialogData* d = Table().Find(dialog);
    uint32_t defaultId = d ? d->defaultId : kIdOk;
    WindowHandle target = focus && IsPushButton(focus) ? focus : GetDialogItem(dialog, defaultId);
    for (WindowHandle c : DialogControls(dialog)) {
        uint32_t code = DialogCode(c);
        if (!(code & (kDialogCodeDefaultPushButton | kDialogCodeUndefaultPushButton))) continue;
        uint32_t type = GetWindowStyle(c) & kButtonTypeMask;
        if (type == kButtonOwnerDraw) continue;
        bool want = c == target;
        // Only the type changes: an icon or bitmap button keeps its image.
        const uint32_t kept = GetWindowStyle(c) & 0xFFFFu & ~kButtonTypeMask;
        if (want != (type == kButtonDefaultPush))
            SendWindowMessage(c, kButtonSetStyle, kept | (want ? kButtonDefaultPush : kButtonPush), 1);
    }
}

WindowHandle FirstTabItem(WindowHandle dialog) { return GetNextDialogTabItem(dialog, 0, false); }

void PressButton(WindowHandle dialog, uint32_t id, WindowHandle control) {
    if (control && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    // A button of a page inside the dialog tells its own page.
    const WindowHandle to = control && GetParentWindow(control) ? GetParentWindow(control) : dialog;
    SendWindowMessage(to, kMessageCommand, MakeLong(id, kButtonClicked), static_cast<LParam>(control));
}

// A mnemonic typed (with or without Alt): the control whose text has it.
bool HandleMnemonic(WindowHandle dialog, char32_t c) {
    char32_t want = (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (want >= 0xE0 && want <= 0xFE && want != 0xF7) want -= 32;
    std::vector<WindowHandle> controls = DialogControls(dialog);
    if (controls.empty()) return false;
    WindowHandle focus = GetFocusWindow();
    size_t start = 0;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == focus || IsChildWindow(controls[i], focus)) start = i + 1;
    for (size_t k = 0; k < controls.size(); ++k) {
        WindowHandle w = controls[(start + k) % controls.size()];
        if (!IsWindowVisible(w)) continue;
        uint32_t code = DialogCode(w);
        bool isStatic = code & kDialogCodeStatic;
        if (isStatic && (GetWindowStyle(w) & kStaticNoPrefix) && GetWindowClassName(w) == kStaticClass) continue;
        if (!isStatic && !(code & kDialogCodeButton)) continue;
        if (MenuMnemonic(GetWindowText(w)) != want) continue;
        if (isStatic) {
            // A label: the focus goes to its control, the next one that is
            // not a label. A label or control that is disabled or hidden
            // passes the letter on to the next label that has it.
            if (!IsWindowEnabled(w)) continue;
            size_t at = (start + k) % controls.size();
            WindowHandle own = 0;
            for (size_t j = 1; j < controls.size() && !own; ++j) {
                WindowHandle n = controls[(at + j) % controls.size()];
                if (!(DialogCode(n) & kDialogCodeStatic)) own = n;
            }
            if (!own || !IsUsable(own)) continue;
            MoveDialogFocus(dialog, own);
            return true;
        }
        if (!IsWindowEnabled(w)) continue;
        if (code & (kDialogCodeDefaultPushButton | kDialogCodeUndefaultPushButton)) {
            PressButton(dialog, GetWindowId(w), w);
        } else {
            MoveDialogFocus(dialog, w);
            SendWindowMessage(w, kButtonClick);
        }
        return true;
    }
    return false;
}

LResult RunProcedure(WindowHandle w, DialogData* d, uint32_t m, WParam wp, LParam lp, bool* handled) {
    *handled = false;
    if (!d || !d->procedure) return 0;
    d->messageResult = 0;
    intptr_t r = d->procedure(w, m, wp, lp);
    if (!r) return 0;
    *handled = true;
    if (!(d = Table().Find(w))) return r;
    return AnswerIsReturnValue(m) ? r : d->messageResult;
}

LResult DialogClassProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageNcCreate && PendingSlot() && !Table().Find(w)) {
        DialogData* d = Table().Make(w);
        *d = *PendingSlot();
    }
    return DefaultDialogProcedure(w, m, wp, lp);
}

void EnsureDialogClass() {
    RegisterStandardControls();
    if (GetWindowClassInfo(kDialogClass, nullptr)) return;
    WindowClass c;
    c.name = kDialogClass;
    c.procedure = DialogClassProcedure;
    c.style = kClassStyleDoubleClicks | kClassStyleSaveBits | kClassStyleGlobalClass;
    c.background = ClassBackground::System(kColorButtonFace);
    RegisterWindowClass(c);
}

DrawObject FontOf(const DialogTemplate& t) {
    if (!t.hasFont || t.faceName.empty()) return DefaultInterfaceFont();
    int points = t.pointSize ? t.pointSize : 8;
    return InterfaceFont(t.faceName, points, t.weight ? t.weight : 400, t.italic);
}

bool IsBorderedClass(const std::string& cls) {
    std::string lower;
    for (char c : cls) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "edit" || lower == "listbox" || lower == "combobox";
}

}  // namespace

// ---- Units ------------------------------------------------------------------

DialogBaseUnits ComputeDialogBaseUnits(DrawObject font) {
    DialogBaseUnits u;
    DeviceContext dc = NewScreenInformationContext();
    if (!dc) return u;
    DrawObject old = SelectDrawingObject(dc, font ? font : DefaultInterfaceFont());
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    DrawSize size;
    if (GetTextExtentOf(dc, kLetters, 52, &size) && size.cx > 0) u.x = (size.cx / 26 + 1) / 2;
    TextMetrics tm;
    if (GetContextTextMetrics(dc, &tm) && tm.height > 0) u.y = tm.height;
    SelectDrawingObject(dc, old);
    DeleteContext(dc);
    return u;
}

Rect DialogUnitsToPixels(const Rect& r, const DialogBaseUnits& b) {
    auto x = [&](int v) { return static_cast<int32_t>((static_cast<int64_t>(v) * b.x + (v >= 0 ? 2 : -2)) / 4); };
    auto y = [&](int v) { return static_cast<int32_t>((static_cast<int64_t>(v) * b.y + (v >= 0 ? 4 : -4)) / 8); };
    return Rect{x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

DialogBaseUnits GetDialogBaseUnits(WindowHandle dialog) {
    DialogData* d = Table().Find(dialog);
    return d ? d->base : ComputeDialogBaseUnits(DefaultInterfaceFont());
}

Rect MapDialogRect(WindowHandle dialog, const Rect& units) { return DialogUnitsToPixels(units, GetDialogBaseUnits(dialog)); }

DrawObject GetDialogFont(WindowHandle dialog) {
    DialogData* d = Table().Find(dialog);
    return d ? d->font : DefaultInterfaceFont();
}

void SetDialogImageLoader(DialogImageLoader loader) { ImageLoader() = loader; }
void SetDialogMenuLoader(DialogMenuLoader loader) { MenuLoader() = loader; }

MessageFilter SetMessageFilter(MessageFilter filter) {
    MessageFilter old = Filter();
    Filter() = filter;
    return old;
}

bool CallMessageFilter(int code, QueuedMessage& message) { return Filter() && Filter()(code, message); }

// ---- Creation -------------------------------------------------------------------

WindowHandle CreateDialogFromTemplate(const DialogTemplate& t, WindowHandle owner, DialogProcedure procedure,
                                      LParam initParam, uintptr_t instance) {
    EnsureDialogClass();
    DialogData data;
    data.procedure = procedure;
    data.font = FontOf(t);
    data.base = ComputeDialogBaseUnits(data.font);
    data.instance = instance;
    bool child = t.style & kStyleChild;
    Rect client = DialogUnitsToPixels(Rect{0, 0, t.cx, t.cy}, data.base);
    Rect at = DialogUnitsToPixels(Rect{t.x, t.y, t.x, t.y}, data.base);
    Point origin{at.left, at.top};
    if (!child && owner) origin = ClientToScreen(owner, origin);
    uint32_t style = t.style & ~kStyleVisible;
    if (!child && !(style & kStylePopup)) style |= kStylePopup;
    std::string className = t.windowClass.kind == NameOrOrdinal::kName ? t.windowClass.name : std::string(kDialogClass);
    // A dialog opened over another dialog draws its own frame and caption and
    // stands off its owner's place: the desktop may give neither a frame.
    const bool overDialog = !child && owner && IsDialogWindow(GetTopLevelWindow(owner)) &&
                            (style & kStyleCaption) == kStyleCaption;
    const uint32_t exStyle = overDialog ? t.exStyle | kExStyleDialogModalFrame : t.exStyle;
    PendingSlot() = &data;
    WindowHandle w = CreateWindowWithClass(exStyle, className, t.title, style, origin.x, origin.y, client.Width(),
                                           client.Height(), owner, child ? 0 : 0, instance, nullptr);
    PendingSlot() = nullptr;
    if (!w) return 0;
    DialogData* d = Table().Find(w);
    if (!d) {
        d = Table().Make(w);
        *d = data;
    }
    // A menu bar the template names takes its strip above the client area.
    if (!child && !t.menu.IsNone() && MenuLoader()) {
        if (uint32_t menu = MenuLoader()(instance, t.menu)) SetWindowMenu(w, menu);
    }
    // The template gives the client size; grow the window by its frame.
    Rect got = GetClientRect(w);
    Rect wr = GetWindowRect(w);
    int width = wr.Width() + client.Width() - got.Width(), height = wr.Height() + client.Height() - got.Height();
    if (width != wr.Width() || height != wr.Height())
        SetWindowPosition(w, 0, 0, 0, width, height, kPosNoMove | kPosNoZOrder | kPosNoActivate);
    if (t.style & (kDialogStyleCenter | kDialogStyleCenterMouse)) {
        Rect area{0, 0, GetSystemMetric(kMetricScreenWidth), GetSystemMetric(kMetricScreenHeight)};
        if (child) area = GetClientRect(GetParentWindow(w));
        else if (owner && IsWindowVisible(owner) && !(t.style & kDialogStyleCenterMouse)) area = GetWindowRect(GetTopLevelWindow(owner));
        Rect now = GetWindowRect(w);
        int x = area.left + (area.Width() - now.Width()) / 2, y = area.top + (area.Height() - now.Height()) / 2;
        if (t.style & kDialogStyleCenterMouse) {
            Point c = GetCursorPosition();
            x = c.x - now.Width() / 2;
            y = c.y - now.Height() / 2;
        }
        if (!child) {
            x = std::clamp(x, 0, std::max(0, GetSystemMetric(kMetricScreenWidth) - now.Width()));
            y = std::clamp(y, 0, std::max(0, GetSystemMetric(kMetricScreenHeight) - now.Height()));
        }
        SetWindowPosition(w, 0, x, y, 0, 0, kPosNoSize | kPosNoZOrder | kPosNoActivate);
    }
    if (overDialog) {
        // Down and right by a caption's height: no edge of it continues one
        // of its owner's, and the owner's caption stays in sight above it.
        const int step = GetSystemMetric(kMetricCaptionHeight);
        const Rect now = GetWindowRect(w);
        const int x = std::clamp(now.left + step, 0, std::max(0, GetSystemMetric(kMetricScreenWidth) - now.Width()));
        const int y = std::clamp(now.top + step, 0, std::max(0, GetSystemMetric(kMetricScreenHeight) - now.Height()));
        SetWindowPosition(w, 0, x, y, 0, 0, kPosNoSize | kPosNoZOrder | kPosNoActivate);
    }
    if (t.helpId) SetWindowProperty(w, kHelpIdProperty, t.helpId);
    bool defaultSeen = false;
    std::vector<WindowHandle> made;
    for (const DialogItemTemplate& it : t.items) {
        std::string cls = it.ClassName();
        uint32_t istyle = (it.style | kStyleChild) & ~kStylePopup;
        uint32_t iex = it.exStyle;
        bool border = false;
        if (IsBorderedClass(cls) && ((istyle & kStyleBorder) || (iex & kExStyleClientEdge))) {
            border = true;
            istyle &= ~kStyleBorder;
            iex &= ~kExStyleClientEdge;
        }
        std::string text = it.text.kind == NameOrOrdinal::kName ? it.text.name : std::string();
        Rect r = DialogUnitsToPixels(Rect{it.x, it.y, it.x + it.cx, it.y + it.cy}, d->base);
        void* create = it.creationData.empty() ? nullptr : const_cast<uint8_t*>(it.creationData.data());
        WindowHandle c = CreateWindowWithClass(iex, cls, text, istyle, r.left, r.top, r.Width(), r.Height(), w, it.id,
                                               instance, create);
        if (!c) {
            DestroyWindow(w);
            return 0;
        }
        made.push_back(c);
        if (border) {
            SetWindowProperty(c, kControlBorderProperty, 1);
            InvalidateWindowRect(c, nullptr, false);
        }
        SendWindowMessage(c, kMessageSetFont, d->font, 0);
        if (it.helpId) SetWindowProperty(c, kHelpIdProperty, it.helpId);
        if (it.text.IsOrdinal() && ImageLoader()) {
            uint32_t type = it.style & kStaticTypeMask;
            bool icon = type == kStaticIcon;
            if (uint32_t image = ImageLoader()(instance, it.text.ordinal, icon))
                SendWindowMessage(c, kStaticSetImage, icon ? kImageIcon : kImageBitmap, image);
        }
        if (!defaultSeen && (DialogCode(c) & kDialogCodeDefaultPushButton)) {
            d->defaultId = it.id;
            defaultSeen = true;
        }
    }
    // Dialog order: the template's order, first item on top.
    for (WindowHandle c : made) SetWindowPosition(c, kInsertBottom, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosNoActivate);
    SendWindowMessage(w, kMessageSetFont, d->font, 0);
    WindowHandle first = FirstTabItem(w);
    bool handled;
    LResult setFocus = RunProcedure(w, Table().Find(w), kMessageInitDialog, first, initParam, &handled);
    if (!IsWindow(w)) return 0;
    if (!handled || setFocus) {
        if (first && (!child || IsChildWindow(GetTopLevelWindow(w), GetFocusWindow()) == false)) {
            if (!child) MoveDialogFocus(w, first);
        }
    }
    UpdateDefaultLook(w, GetFocusWindow());
    if (t.style & kStyleVisible) {
        ShowWindow(w, kShow);
        UpdateWindow(w);
    }
    return w;
}

WindowHandle CreateDialogFromTemplateData(const uint8_t* data, size_t size, WindowHandle owner,
                                          DialogProcedure procedure, LParam initParam, uintptr_t instance) {
    DialogTemplate t;
    if (ParseDialogTemplate(data, size, t) != DialogTemplateError::kNone) return 0;
    return CreateDialogFromTemplate(t, owner, procedure, initParam, instance);
}

intptr_t RunDialogFromTemplate(const DialogTemplate& t, WindowHandle owner, DialogProcedure procedure,
                               LParam initParam, uintptr_t instance) {
    DialogTemplate shown = t;
    shown.style &= ~kStyleVisible;
    // The owner of a modal dialog is a top-level window.
    WindowHandle top = owner ? GetTopLevelWindow(owner) : 0;
    // Without an owner the window that was active gets the activation back:
    // otherwise whichever window came next would take the keys.
    const WindowHandle before = top ? 0 : GetActiveWindow();
    WindowHandle w = CreateDialogFromTemplate(shown, top, procedure, initParam, instance);
    if (!w) return -1;
    DialogData* d = Table().Find(w);
    d->modal = true;
    bool ownerWasEnabled = top && IsWindowEnabled(top);
    if (!d->ended) {
        ShowWindow(w, kShow);
        SetActiveWindow(w);
        if (!IsChildWindow(w, GetFocusWindow())) {
            if (WindowHandle first = FirstTabItem(w)) MoveDialogFocus(w, first);
        }
        UpdateWindow(w);
    }
    if (ownerWasEnabled) EnableWindow(top, false);
    EnterModalLoop();
    bool quit = false;
    int quitCode = 0;
    while ((d = Table().Find(w)) && !d->ended && IsWindow(w)) {
        QueuedMessage m;
        if (!PeekWindowMessage(&m, 0, 0, 0, kPeekNoRemove)) {
            // The owner hears that the dialog waits for input.
            if (top && !(GetWindowStyle(w) & kDialogStyleNoIdleMessage))
                SendWindowMessage(top, kMessageEnterIdle, kFilterDialog, static_cast<LParam>(w));
            if (!(d = Table().Find(w)) || d->ended) break;
        }
        int got = GetWindowMessage(&m);
        if (got <= 0) {
            quit = got == 0;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (CallMessageFilter(kFilterDialog, m)) continue;
        if (!HandleDialogMessage(w, m)) {
            TranslateWindowMessage(m);
            DispatchWindowMessage(m);
        }
    }
    intptr_t result = (d = Table().Find(w)) ? d->result : 0;
    LeaveModalLoop();
    if (ownerWasEnabled && IsWindow(top)) EnableWindow(top, true);
    if (IsWindow(w)) {
        if (top && IsWindow(top)) SetActiveWindow(top);
        DestroyWindow(w);
    }
    if (before && before != w && IsWindow(before) && IsWindowVisible(before) && GetActiveWindow() != before)
        SetActiveWindow(before);
    if (quit) PostQuitMessage(quitCode);
    return result;
}

intptr_t RunDialogFromTemplateData(const uint8_t* data, size_t size, WindowHandle owner, DialogProcedure procedure,
                                   LParam initParam, uintptr_t instance) {
    DialogTemplate t;
    if (ParseDialogTemplate(data, size, t) != DialogTemplateError::kNone) return -1;
    return RunDialogFromTemplate(t, owner, procedure, initParam, instance);
}

bool EndDialog(WindowHandle dialog, intptr_t result) {
    DialogData* d = Table().Find(dialog);
    if (!d) return false;
    d->ended = true;
    d->result = result;
    if (!d->modal) ShowWindow(dialog, kShowHide);
    else PostWindowMessage(dialog, kMessageNull);  // wakes the dialog's loop
    return true;
}

bool IsDialogWindow(WindowHandle window) { return Table().Find(window) != nullptr; }

void SetDialogMessageResult(WindowHandle dialog, LResult result) {
    if (DialogData* d = Table().Find(dialog)) d->messageResult = result;
}

LResult DefaultDialogProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    DialogData* d = Table().Find(w);
    if (m == kMessageNcDestroy) {
        LResult r = DefaultWindowProcedure(w, m, wp, lp);
        Table().Drop(w);
        return r;
    }
    bool handled;
    LResult r = RunProcedure(w, d, m, wp, lp, &handled);
    if (handled) return r;
    d = Table().Find(w);
    switch (m) {
        case kMessageInitDialog: return 1;
        case kDialogGetDefaultId: return d && d->defaultId ? MakeLong(d->defaultId, kDialogHasDefaultId) : 0;
        case kDialogSetDefaultId:
            if (d) {
                d->defaultId = static_cast<uint32_t>(wp);
                UpdateDefaultLook(w, GetFocusWindow());
            }
            return 1;
        case kDialogReposition: return 0;
        case kMessageClose: {
            WindowHandle cancel = GetDialogItem(w, kIdCancel);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            PostWindowMessage(w, kMessageCommand, MakeLong(kIdCancel, kButtonClicked), static_cast<LParam>(cancel));
            return 0;
        }
        case kMessageSetFont:
            if (d) d->font = static_cast<DrawObject>(wp);
            return 0;
        case kMessageGetFont: return d ? d->font : 0;
        case kMessageSetFocus: {
            WindowHandle to = d && d->lastFocus && IsWindow(d->lastFocus) && IsChildWindow(w, d->lastFocus) ? d->lastFocus
                                                                                                              : FirstTabItem(w);
            if (to) MoveDialogFocus(w, to);
            return 0;
        }
        case kMessageActivate:
            if (LowWord(wp) == kActivateInactive) {
                WindowHandle f = GetFocusWindow();
                if (d && IsChildWindow(w, f)) d->lastFocus = f;
                return 0;
            }
            if (d && d->lastFocus && IsWindow(d->lastFocus) && IsChildWindow(w, d->lastFocus)) {
                SetFocusWindow(d->lastFocus);
                return 0;
            }
            break;
        case kMessageNextDialogControl: {
            WindowHandle to = lp ? static_cast<WindowHandle>(wp) : GetNextDialogTabItem(w, GetFocusWindow(), wp != 0);
            if (to) MoveDialogFocus(w, to);
            return 0;
        }
        case kMessageGetDialogCode: return 0;
        case kMessageHelp: {
            // Unanswered help requests go on to the parent, or to the owner of a top-level dialog.
            WindowHandle next = GetParentWindow(w);
            return next ? SendWindowMessage(next, m, wp, lp) : 0;
        }
        case kMessageControlColorMessageBox:
        case kMessageControlColorDialog:
        case kMessageControlColorStatic:
        case kMessageControlColorButton:
            SetTextColor(static_cast<DeviceContext>(wp), SystemColor(kColorWindowText));
            SetBackgroundColor(static_cast<DeviceContext>(wp), SystemColor(kColorButtonFace));
            return SystemColorBrush(kColorButtonFace);
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

// ---- Keyboard --------------------------------------------------------------------

bool HandleDialogMessage(WindowHandle dialog, const QueuedMessage& msg) {
    if (!IsWindow(dialog) || !(msg.window == dialog || IsChildWindow(dialog, msg.window))) return false;
    int mods = ModifierBits();
    switch (msg.message) {
        case kMessageKeyDown: {
            uint32_t code = DialogCode(msg.window, &msg);
            if (code & kDialogCodeWantAllKeys) break;
            WindowHandle focus = GetFocusWindow();
            switch (msg.wParam) {
                case kKeyTab:
                    if ((code & kDialogCodeWantTab) || (mods & 2)) break;
                    if (WindowHandle next = GetNextDialogTabItem(dialog, focus, mods & 1)) MoveDialogFocus(dialog, next);
                    return true;
                case kKeyLeft:
                case kKeyUp:
                case kKeyRight:
                case kKeyDown: {
                    if (code & kDialogCodeWantArrows) break;
                    bool previous = msg.wParam == kKeyLeft || msg.wParam == kKeyUp;
                    WindowHandle next = GetNextDialogGroupItem(dialog, focus, previous);
                    if (next && next != focus) {
                        MoveDialogFocus(dialog, next);
                        // Moving onto an automatic radio button checks it.
                        if ((DialogCode(next) & kDialogCodeRadioButton) &&
                            (GetWindowStyle(next) & kButtonTypeMask) == kButtonAutoRadio)
                            SendWindowMessage(next, kButtonClick);
                    }
                    return true;
                }
                case kKeyReturn: {
                    uint32_t id;
                    WindowHandle control;
                    if (focus && IsChildWindow(dialog, focus) && IsPushButton(focus)) {
                        id = GetWindowId(focus);
                        control = focus;
                    } else {
                        LResult def = SendWindowMessage(dialog, kDialogGetDefaultId);
                        id = HighWord(static_cast<uint64_t>(def)) == kDialogHasDefaultId ? LowWord(static_cast<uint64_t>(def)) : kIdOk;
                        control = GetDialogItem(dialog, id);
                    }
                    PressButton(dialog, id, control);
                    return true;
                }
                case kKeyEscape:
                    PressButton(dialog, kIdCancel, GetDialogItem(dialog, kIdCancel));
                    return true;
                case kKeyF1: {
                    // Help about the control with the focus, asked of the dialog.
                    HelpInfo info;
                    WindowHandle about = focus && IsChildWindow(dialog, focus) ? focus : dialog;
                    info.controlId = about == dialog ? 0 : static_cast<int32_t>(GetWindowId(about));
                    info.item = about;
                    info.contextId = GetWindowProperty(about, kHelpIdProperty);
                    info.mousePosition = GetCursorPosition();
                    WindowHandle target = about == dialog ? dialog : GetParentWindow(about);
                    SendWindowMessage(target, kMessageHelp, 0, reinterpret_cast<LParam>(&info));
                    return true;
                }
            }
            break;
        }
        case kMessageChar: {
            uint32_t code = DialogCode(msg.window, &msg);
            if (code & (kDialogCodeWantChars | kDialogCodeWantAllKeys)) break;
            if (msg.wParam == '\t' || msg.wParam == '\r' || msg.wParam == 0x1B) return true;
            if (HandleMnemonic(dialog, static_cast<char32_t>(msg.wParam))) return true;
            break;
        }
        case kMessageSysChar:
            if (HandleMnemonic(dialog, static_cast<char32_t>(msg.wParam))) return true;
            break;
    }
    TranslateWindowMessage(msg);
    DispatchWindowMessage(msg);
    return true;
}

// ---- Items ----------------------------------------------------------------------

WindowHandle GetDialogItem(WindowHandle dialog, uint32_t id) {
    if (WindowHandle c = GetDialogItemWindow(dialog, id)) return c;
    // Items of child dialogs count too (an added page of a common dialog).
    for (WindowHandle c : GetChildWindows(dialog))
        if (IsContainer(c))
            if (WindowHandle inner = GetDialogItem(c, id)) return inner;
    return 0;
}

LResult SendDialogItemMessage(WindowHandle dialog, uint32_t id, uint32_t message, WParam wParam, LParam lParam) {
    WindowHandle c = GetDialogItem(dialog, id);
    return c ? SendWindowMessage(c, message, wParam, lParam) : 0;
}

bool SetDialogItemText(WindowHandle dialog, uint32_t id, std::string_view text) {
    WindowHandle c = GetDialogItem(dialog, id);
    return c && SetWindowText(c, text);
}

std::string GetDialogItemText(WindowHandle dialog, uint32_t id) {
    WindowHandle c = GetDialogItem(dialog, id);
    return c ? GetWindowText(c) : std::string();
}

bool SetDialogItemInteger(WindowHandle dialog, uint32_t id, int64_t value, bool isSigned) {
    std::string text = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(static_cast<uint32_t>(value));
    return SetDialogItemText(dialog, id, text);
}

int64_t GetDialogItemInteger(WindowHandle dialog, uint32_t id, bool* translated, bool isSigned) {
    if (translated) *translated = false;
    WindowHandle c = GetDialogItem(dialog, id);
    if (!c) return 0;
    std::string t = GetWindowText(c);
    size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) return 0;
    t = t.substr(b, e - b + 1);
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (!end || *end || (!isSigned && (t[0] == '-' || v < 0)) ||
        (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v > static_cast<long long>(UINT32_MAX))))
        return 0;
    if (translated) *translated = true;
    return v;
}

bool CheckDialogButton(WindowHandle dialog, uint32_t id, uint32_t check) {
    WindowHandle c = GetDialogItem(dialog, id);
    if (!c) return false;
    SendWindowMessage(c, kButtonSetCheck, check);
    return true;
}

uint32_t IsDialogButtonChecked(WindowHandle dialog, uint32_t id) {
    return static_cast<uint32_t>(SendDialogItemMessage(dialog, id, kButtonGetCheck));
}

bool CheckRadioButton(WindowHandle dialog, uint32_t first, uint32_t last, uint32_t check) {
    bool found = false;
    for (WindowHandle c : DialogControls(dialog)) {
        uint32_t id = GetWindowId(c);
        if (id < first || id > last) continue;
        SendWindowMessage(c, kButtonSetCheck, id == check ? kCheckChecked : kCheckUnchecked);
        found = found || id == check;
    }
    return found;
}

WindowHandle GetNextDialogTabItem(WindowHandle dialog, WindowHandle from, bool previous) {
    std::vector<WindowHandle> controls = DialogControls(dialog);
    if (controls.empty()) return 0;
    int n = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (controls[static_cast<size_t>(i)] == from || (from && IsChildWindow(controls[static_cast<size_t>(i)], from))) at = i;
    for (int k = 1; k <= n; ++k) {
        int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
        WindowHandle c = controls[static_cast<size_t>(i)];
        if ((GetWindowStyle(c) & kStyleTabStop) && IsUsable(c)) return c;
    }
    return from;
}

WindowHandle GetNextDialogGroupItem(WindowHandle dialog, WindowHandle from, bool previous) {
    std::vector<WindowHandle> controls = DialogControls(dialog);
    int n = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (controls[static_cast<size_t>(i)] == from || (from && IsChildWindow(controls[static_cast<size_t>(i)], from))) at = i;
    if (at < 0) return GetNextDialogTabItem(dialog, 0, false);
    int start = at;
    while (start > 0 && !(GetWindowStyle(controls[static_cast<size_t>(start)]) & kStyleGroup)) --start;
    int end = at + 1;
    while (end < n && !(GetWindowStyle(controls[static_cast<size_t>(end)]) & kStyleGroup)) ++end;
    int size = end - start;
    for (int k = 1; k < size; ++k) {
        int i = start + (((at - start) + (previous ? -k : k)) % size + size) % size;
        WindowHandle c = controls[static_cast<size_t>(i)];
        if (IsUsable(c) && !(DialogCode(c) & kDialogCodeStatic)) return c;
    }
    return from;
}

void MoveDialogFocus(WindowHandle dialog, WindowHandle to) {
    if (!to) return;
    if (DialogCode(to) & kDialogCodeHasSetSel) SendWindowMessage(to, kEditSetSel, 0, -1);
    UpdateDefaultLook(dialog, to);
    SetFocusWindow(to);
    if (DialogData* d = Table().Find(dialog)) d->lastFocus = to;
}

// ---- Message boxes ----------------------------------------------------------------

namespace {

struct BoxState {
    bool hasCancel = false;
    int buttons = 0;
    uint32_t iconId = 0;
};

intptr_t MessageBoxProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    static std::unordered_map<WindowHandle, BoxState> states;
    switch (m) {
        case kMessageInitDialog: {
            const BoxState* s = reinterpret_cast<const BoxState*>(lp);
            states[w] = *s;
            if (s->iconId)
                if (WindowHandle icon = GetDialogItem(w, 20)) SendWindowMessage(icon, kStaticSetIcon, LoadStandardIcon(s->iconId));
            return 1;
        }
        case kMessageCommand: {
            uint32_t id = LowWord(wp);
            BoxState s = states[w];
            if (id == kIdCancel && !s.hasCancel) {
                // Escape ends a box with one button; others need a choice.
                if (s.buttons == 1) EndDialog(w, kIdOk);
                return 1;
            }
            if (id >= kIdOk && id <= kIdNo) EndDialog(w, id);
            return 1;
        }
        case kMessageDestroy: states.erase(w); return 0;
    }
    return 0;
}

}  // namespace

int ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption, uint32_t type) {
    struct Button {
        const char* label;
        uint32_t id;
    };
    std::vector<Button> buttons;
    switch (type & 0xF) {
        case kMessageBoxOkCancel: buttons = {{"OK", kIdOk}, {"Cancel", kIdCancel}}; break;
        case kMessageBoxAbortRetryIgnore: buttons = {{"&Abort", kIdAbort}, {"&Retry", kIdRetry}, {"&Ignore", kIdIgnore}}; break;
        case kMessageBoxYesNoCancel: buttons = {{"&Yes", kIdYes}, {"&No", kIdNo}, {"Cancel", kIdCancel}}; break;
        case kMessageBoxYesNo: buttons = {{"&Yes", kIdYes}, {"&No", kIdNo}}; break;
        case kMessageBoxRetryCancel: buttons = {{"&Retry", kIdRetry}, {"Cancel", kIdCancel}}; break;
        default: buttons = {{"OK", kIdOk}}; break;
    }
    uint32_t iconId = 0;
    switch (type & 0xF0) {
        case kMessageBoxIconHand: iconId = kIconHand; break;
        case kMessageBoxIconQuestion: iconId = kIconQuestion; break;
        case kMessageBoxIconExclamation: iconId = kIconExclamation; break;
        case kMessageBoxIconAsterisk: iconId = kIconAsterisk; break;
    }
    size_t defaultIndex = std::min<size_t>((type >> 8) & 0xF, buttons.size() - 1);
    DrawObject font = DefaultInterfaceFont();
    DialogBaseUnits base = ComputeDialogBaseUnits(font);
    // Measure the text, wrapped at about two-thirds of the screen.
    Rect textRect{0, 0, std::max(200, GetSystemMetric(kMetricScreenWidth) * 2 / 5), 10000};
    DeviceContext dc = NewScreenInformationContext();
    if (dc) {
        DrawObject old = SelectDrawingObject(dc, font);
        DrawLabel(dc, text, textRect, kLabelWordBreak | kLabelNoPrefix | kLabelCalcRect);
        SelectDrawingObject(dc, old);
        DeleteContext(dc);
    }
    auto du = [&](int px, bool horizontal) { return (px * (horizontal ? 4 : 8) + (horizontal ? base.x : base.y) - 1) / (horizontal ? base.x : base.y); };
    int textW = du(textRect.Width(), true) + 2, textH = du(textRect.Height(), false);
    int iconW = iconId ? du(32, true) + 10 : 0, iconH = iconId ? du(32, false) : 0;
    int buttonW = 50, buttonH = 14, gap = 6;
    int buttonsW = static_cast<int>(buttons.size()) * buttonW + static_cast<int>(buttons.size() - 1) * gap;
    int contentW = std::max(iconW + textW, buttonsW);
    int bodyH = std::max(textH, iconH);
    DialogTemplate t;
    t.style = kStylePopup | kStyleCaption | kStyleSysMenu | kDialogStyleModalFrame | kDialogStyleCenter |
              ((type & kMessageBoxSystemModal) ? kDialogStyleSystemModal : 0);
    t.title = caption.empty() ? "Error" : std::string(caption);
    t.cx = static_cast<int16_t>(contentW + 16);
    t.cy = static_cast<int16_t>(bodyH + buttonH + 24);
    if (iconId) {
        DialogItemTemplate icon;
        icon.windowClass = NameOrOrdinal::Ordinal(kClassAtomStatic);
        icon.style = kStyleChild | kStyleVisible | kStaticIcon;
        icon.x = 8;
        icon.y = 8;
        icon.cx = static_cast<int16_t>(du(32, true));
        icon.cy = static_cast<int16_t>(du(32, false));
        icon.id = 20;
        t.items.push_back(icon);
    }
    DialogItemTemplate label;
    label.windowClass = NameOrOrdinal::Ordinal(kClassAtomStatic);
    label.style = kStyleChild | kStyleVisible | kStaticLeft | kStaticNoPrefix;
    label.x = static_cast<int16_t>(8 + iconW);
    label.y = static_cast<int16_t>(8 + (bodyH - textH) / 2);
    label.cx = static_cast<int16_t>(textW);
    label.cy = static_cast<int16_t>(textH);
    label.id = kIdStatic;
    label.text = NameOrOrdinal::Name(std::string(text));
    t.items.push_back(label);
    int x = 8 + (contentW - buttonsW) / 2;
    BoxState state;
    state.buttons = static_cast<int>(buttons.size());
    state.iconId = iconId;
    for (size_t i = 0; i < buttons.size(); ++i) {
        DialogItemTemplate b;
        b.windowClass = NameOrOrdinal::Ordinal(kClassAtomButton);
        b.style = kStyleChild | kStyleVisible | kStyleTabStop | (i == 0 ? kStyleGroup : 0) |
                  (i == defaultIndex ? kButtonDefaultPush : kButtonPush);
        b.x = static_cast<int16_t>(x);
        b.y = static_cast<int16_t>(bodyH + 16);
        b.cx = static_cast<int16_t>(buttonW);
        b.cy = static_cast<int16_t>(buttonH);
        b.id = buttons[i].id;
        b.text = NameOrOrdinal::Name(buttons[i].label);
        if (buttons[i].id == kIdCancel) state.hasCancel = true;
        t.items.push_back(b);
        x += buttonW + gap;
    }
    // The default button leads the tab order so that it has the focus.
    if (defaultIndex > 0) std::rotate(t.items.end() - static_cast<long>(buttons.size()), t.items.end() - static_cast<long>(buttons.size() - defaultIndex), t.items.end());
    switch (type & 0xF0) {
        case kMessageBoxIconHand: MessageBeep(0x10); break;
        case kMessageBoxIconQuestion: MessageBeep(0x20); break;
        case kMessageBoxIconExclamation: MessageBeep(0x30); break;
        case kMessageBoxIconAsterisk: MessageBeep(0x40); break;
        default: MessageBeep(0); break;
    }
    intptr_t r = RunDialogFromTemplate(t, owner, MessageBoxProcedure, reinterpret_cast<LParam>(&state));
    return r < 0 ? 0 : static_cast<int>(r);
}

}  // namespace sys
