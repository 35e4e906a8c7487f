#include "pictures/outline_path.h"

#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/outline_settings.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace.h"

Handle MakePictureBoundsPath(ItemRecord* item) {
    if (!item || item->kind != kItemPictureBox) return kNoHandle;
    return NewRectPath(GetPictureLocalRect(static_cast<PictureBoxRecord*>(item)));
}

Handle ComputeOutlinePath(ItemRecord* item, std::uint16_t flags) {
    if (!item || item->kind != kItemPictureBox || (flags & kTraceNoPath)) return kNoHandle;
    const OutlineSettings s = (flags & kTraceClipping) ? GetClippingSettings(item) : GetRunaroundSettings(item);
    Handle path = kNoHandle;
    switch (s.type) {
        case kOutlinePictureBounds: return MakePictureBoundsPath(item);
        case kOutlineNonWhiteAreas:
        case kOutlineAutoImage:
            path = TraceNonWhiteOutline(item);
            break;
        // Not built: the embedded paths and alpha channels of picture files
        // and the types of modules are not traced; those types stay greyed.
        default: return kNoHandle;
    }
    if (path == kNoHandle) return kNoHandle;
    // The trace is in page pixels of the placed picture; outlines are kept
    // in picture coordinates.
    if (const TransformRecord* inverse = GetPictureInverseTransform(item)) TransformPath(path, inverse);
    UpdatePathBounds(path);
    if (s.innerEdges == 0) PruneSubPaths(&path, 0, true);
    return path;
}

void ReleaseOutlineScan(bool) {
    // The non-white trace renders its mask afresh each time: nothing is kept.
}
