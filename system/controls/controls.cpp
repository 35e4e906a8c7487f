#include "system/controls/controls.h"

#include "system/controls/control_classes.h"
#include "system/controls/control_messages.h"
#include "system/window/cursor.h"

namespace sys {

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
    return ok;
}

}  // namespace sys
