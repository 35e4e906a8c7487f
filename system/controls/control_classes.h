// The window procedures of the control classes (registered by controls.cpp).
#pragma once

#include "system/controls/image_list.h"
#include "system/window/window.h"

namespace sys::controls {

LResult ButtonProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult StaticProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult EditProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ListBoxProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ComboBoxProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ComboListProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ScrollBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult TabControlProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult TrackBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult UpDownProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ProgressBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);
LResult ToolTipProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp);

}  // namespace sys::controls
