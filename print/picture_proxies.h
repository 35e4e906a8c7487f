// Picture proxies of a printer that takes no PostScript: for the time it is
// printed, a large TIFF or filter-imported picture is replaced by a proxy
// read again at the printer's resolution, and put back afterwards exactly
// as it was. The saved state lives on the box as tagged data under VZNP.
#pragma once

#include <cstdint>

#include "model/item.h"

#pragma pack(push, 2)
struct PictureProxyRecord {
    std::uint32_t readerValue1;     // the proxy's first column in the reduced picture
    std::uint32_t readerValue2;     // and its first row
    std::uint32_t savedContentRef;  // the full picture data's disk reference
    std::uint32_t savedDataRect[2];  // the picture frame (four 16-bit values)
    std::uint32_t savedScale[2];    // 16.16, across and down
    std::uint32_t savedResolution[2];  // 16.16 resolution factors of the data
    std::uint32_t savedBounds[4];   // the picture record's bounds, 16.16
};
#pragma pack(pop)
static_assert(sizeof(PictureProxyRecord) == 52);

// Before a picture box is drawn: makes its proxy when it has none yet (a
// TIFF or a picture an enabled import filter reads, in normal output) and,
// when it has one, marks the proxy in use with its reader values.
void UsePictureProxy(ItemRecord* item);
// After it is drawn: the proxy ends when the item lay wholly inside the
// device's clip (else it stays for the next band of the page). clip: the
// band in the item's screen coordinates; none takes the whole item as
// inside.
void EndPictureProxy(ItemRecord* item, const ShortRect* clip);
// True when a proxy is in place on the box now.
bool MakePictureProxy(ItemRecord* item, std::int32_t deviceResolution);
void RestorePictureFromProxy(ItemRecord* item);
void RestoreAllPictureProxies();
// Exchanges the proxy's and the full picture's geometry on the item (twice
// around code that needs the full picture's geometry while a proxy is in
// use).
void SwapPictureProxy(ItemRecord* item);
bool PictureProxyInUse();
