#include "system/controls/controls.h"

#include "system/controls/control_classes.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/scroll_bars.h"
#include "system/menu/menu_tracking.h"
#include "system/window/cursor.h"

namespace sys {

namespace {

using namespace controls;

// A caption's title: bold, in the caption's text colour, cut short with an
// ellipsis when the bar is too narrow.
void PaintCaptionTitle(WindowHandle window, const Rect& caption, bool active) {
    DeviceContext dc = static_cast<DeviceContext>(GetWholeWindowDeviceContext(window));
    if (!dc) return;
    DrawObject old = SelectDrawingObject(dc, InterfaceFont("MS Sans Serif", 8, 700, false));
    SetBackgroundMode(dc, kBackgroundTransparent);
    SetTextColor(dc, SystemColor(active ? kColorCaptionText : kColorInactiveCaptionText));
    Rect text{caption.left + 4, caption.top, caption.right - 4, caption.bottom};
    DrawLabel(dc, GetWindowText(window), text, kLabelSingleLine | kLabelVCenter | kLabelNoPrefix | kLabelEndEllipsis);
    SelectDrawingObject(dc, old);
    ReleaseWindowDeviceContext(window, dc);
}

}  // namespace

bool RegisterStandardControls() {
    struct Entry {
        const char* name;
        WindowProcedure procedure;
        uint32_t style;
        uint32_t cursor;
    } entries[] = {
        {kButtonClass, controls::ButtonProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kStaticClass, controls::StaticProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kEditClass, controls::EditProcedure, kClassStyleDoubleClicks, kCursorIBeam},
        {kListBoxClass, controls::ListBoxProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kComboListClass, controls::ComboListProcedure, kClassStyleDoubleClicks | kClassStyleSaveBits, kCursorArrow},
        {kComboBoxClass, controls::ComboBoxProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kScrollBarClass, controls::ScrollBarProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kTabControlClass, controls::TabControlProcedure, kClassStyleDoubleClicks, kCursorArrow},
        {kTrackBarClass, controls::TrackBarProcedure, 0, kCursorArrow},
        {kUpDownClass, controls::UpDownProcedure, 0, kCursorArrow},
        {kProgressBarClass, controls::ProgressBarProcedure, 0, kCursorArrow},
        {kToolTipClass, controls::ToolTipProcedure, kClassStyleSaveBits, kCursorArrow},
    };
    bool ok = true;
    for (const Entry& e : entries) {
        if (GetWindowClassInfo(e.name, nullptr)) continue;
        WindowClass c;
        c.name = e.name;
        c.procedure = e.procedure;
        c.style = e.style | kClassStyleGlobalClass;
        c.cursor = LoadStandardCursor(e.cursor);
        c.background = ClassBackground::None();
        ok = RegisterWindowClass(c) != 0 && ok;
    }
    // The menu bar and the standard scroll bars of any window are drawn and
    // driven by the menu and scroll-bar code.
    NonClientHooks hooks;
    hooks.paintMenuBar = [](WindowHandle w, const Rect&) { PaintMenuBar(w); };
    hooks.trackMenuBar = [](WindowHandle w, int how, Point screen, uint32_t key) {
        if (how == 0)
            TrackMenuBar(w, screen);
        else
            TrackMenuBarKey(w, key);
    };
    hooks.paintScrollBar = [](WindowHandle w, bool vertical, const Rect&) {
        // One call draws both bars: take it on the first bar the window has.
        if (vertical || !(GetWindowStyle(w) & kStyleVScroll)) PaintWindowScrollBars(w);
    };
    hooks.clickScrollBar = [](WindowHandle w, bool vertical, Point screen) {
        TrackWindowScrollBar(w, vertical ? kHitVScroll : kHitHScroll, screen);
    };
    hooks.paintCaption = PaintCaptionTitle;
    SetNonClientHooks(hooks);
    return ok;
}

}  // namespace sys
