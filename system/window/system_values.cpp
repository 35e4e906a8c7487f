// System metrics, system colours and the beep.
#include "system/display/display.h"
#include "system/window/window_internal.h"

namespace sys {
using namespace detail;

int GetSystemMetric(int index) {
    switch (index) {
        case kMetricScreenWidth: return CurrentDisplay().ScreenRect().Width();
        case kMetricScreenHeight: return CurrentDisplay().ScreenRect().Height();
        case kMetricFullScreenWidth: return CurrentDisplay().ScreenRect().Width();
        case kMetricFullScreenHeight: return CurrentDisplay().ScreenRect().Height() - 19;
        case kMetricMaximizedWidth: return CurrentDisplay().ScreenRect().Width();
        case kMetricMaximizedHeight: return CurrentDisplay().ScreenRect().Height();
        case kMetricVScrollWidth:
        case kMetricHScrollHeight:
        case kMetricVScrollArrowHeight:
        case kMetricHScrollArrowWidth:
        case kMetricVThumbHeight:
        case kMetricHThumbWidth: return 16;
        case kMetricCaptionHeight: return 19;
        case kMetricBorderWidth:
        case kMetricBorderHeight: return 1;
        case kMetricDialogFrameWidth:
        case kMetricDialogFrameHeight: return 3;
        case kMetricFrameWidth:
        case kMetricFrameHeight: return 4;
        case kMetricIconWidth:
        case kMetricIconHeight:
        case kMetricCursorWidth:
        case kMetricCursorHeight: return 32;
        case kMetricSmallIconWidth:
        case kMetricSmallIconHeight: return 16;
        case kMetricMenuHeight: return 19;
        case kMetricMinWidth: return 112;
        case kMetricMinHeight: return 27;
        case kMetricSizeButtonWidth:
        case kMetricSizeButtonHeight: return 18;
        case kMetricMinTrackWidth: return 112;
        case kMetricMinTrackHeight: return 27;
        case kMetricDoubleClickWidth:
        case kMetricDoubleClickHeight: return 4;
        case kMetricMouseButtons: return 3;
        case kMetricEdgeWidth:
        case kMetricEdgeHeight: return 2;
        case kMetricMouseWheelPresent: return 1;
    }
    return 0;
}

uint32_t GetSystemColor(int index) {
    // 0x00BBGGRR, a plain grey desktop look.
    static const uint32_t kColors[kColorCount] = {
        0x00C8C8C8,  // scroll bar
        0x00808000,  // desktop
        0x00800000,  // active caption
        0x00808080,  // inactive caption
        0x00F0F0F0,  // menu
        0x00FFFFFF,  // window
        0x00000000,  // window frame
        0x00000000,  // menu text
        0x00000000,  // window text
        0x00FFFFFF,  // caption text
        0x00C0C0C0,  // active border
        0x00C0C0C0,  // inactive border
        0x00808080,  // application workspace
        0x00D77800,  // highlight
        0x00FFFFFF,  // highlight text
        0x00C0C0C0,  // button face
        0x00808080,  // button shadow
        0x00808080,  // grey text
        0x00000000,  // button text
        0x00C0C0C0,  // inactive caption text
        0x00FFFFFF,  // button highlight
        0x00404040,  // 3-D dark shadow
        0x00E0E0E0,  // 3-D light
        0x00000000,  // tool tip text
        0x00E1FFFF,  // tool tip background
    };
    if (index < 0 || index >= kColorCount) return 0;
    return kColors[index];
}

void MessageBeep(uint32_t) {
    ++State().beeps;
    CurrentDisplay().Beep();
}

uint32_t GetMessageBeepCount() { return State().beeps; }

}  // namespace sys
