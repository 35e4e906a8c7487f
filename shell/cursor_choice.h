// The temporary tools that modifier keys make of the current one: Alt turns
// it into the page grabber, Control with the space bar into the zoom tool,
// except where the mouse rests on a point of the current item that the
// keys would otherwise edit.
//
// Called by the document window's key routing and cursor choice, and by
// the press handling before a press goes to the tools.
#pragma once

#include "ui/event_polling.h"

// Application preference bits (the interaction word, flags28).
constexpr std::uint16_t kPreferenceNoAltGrabber = 0x0200;
constexpr std::uint16_t kPreferencePictureReferenceGuard = 0x2000;

// True when Alt alone (of Shift, Control, Alt and 0x40) makes the grabber
// of the press or key in the event. With snap the point is snapped before
// the handles are tested.
bool WantsAltGrabber(const QueueEventRecord* event, bool snap);
// True when Control without Shift and the space bar held make the zoom tool.
bool WantsSpaceZoom(const QueueEventRecord* event, bool snap);

// The picture box whose reference point an Alt press in it fixed, or null.
struct ItemRecord;
extern ItemRecord* PictureReferenceBox;
