// Drawing a picture box "on screen" into an offscreen port.
#pragma once

#include "pictures/picture_display.h"
#include "platform/graphics_device.h"

// The display builds screen previews only on a screen's device; an
// offscreen port's device is none. The box's content is drawn with the
// port's device counted as a screen for the while, as a window's is.
inline void DrawOnScreen(PictureBoxRecord* box) {
    const Handle device = GetCurrentDevice();
    const bool was = TestDeviceAttribute(device, kScreenDeviceAttribute);
    SetDeviceAttribute(device, kScreenDeviceAttribute, true);
    DrawPictureBoxContent(box, 0, true);
    SetDeviceAttribute(device, kScreenDeviceAttribute, was);
}
