// Playing a Windows metafile onto the PostScript port: drawing records go
// to the PostScript shape, text and bits procedures in device coordinates;
// every other record (objects, colours, modes, mapping, clipping) is played
// on the device context, whose state the procedures then read.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/metafile_playback.h"

// Slot 13 of the PostScript procedure table; always goes on with the next
// record. A record whose counts, rectangles or bitmap header reach past its
// size is dropped.
bool PsMetafileRecordProc(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t objectCount,
                          MetafilePlayback* context);

// The playback whose record is being handled (its object table, object
// count and context), or none outside a record: a pattern brush's bitmap
// is known only while its metafile plays.
struct PsMetafileInHand {
    sys::DrawObject* handles = nullptr;
    std::uint32_t objectCount = 0;
    MetafilePlayback* context = nullptr;
};
const PsMetafileInHand& PsMetafileRecordInHand();

// False when the context's clip is empty or the rectangle (device
// coordinates) lies wholly outside it; true while surveying.
bool IsVisibleInDeviceClip(sys::DeviceContext dc, const ShortRect* rect);
// A polygon record (size, bounds one past the largest point, points) of
// logical points in device coordinates, repeated points dropped, closed
// when asked; none when no memory.
Handle MakeDevicePolygon(sys::DeviceContext dc, std::int32_t count, const std::int16_t* points, bool close);
