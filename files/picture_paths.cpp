#include "files/picture_paths.h"

#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/memory_purge.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"

namespace {

constexpr std::uint8_t kPathPictureBounds = 2;
constexpr std::uint8_t kRunaroundSameAsClipping = 7;

// The picture's frame in picture space, grown by four outsets (top, left,
// bottom, right); none for a picture without a frame.
Handle PictureBoundsPath(PictureBoxRecord* box, const Fixed* outsets) {
    const FixedRect frame = GetPictureLocalRect(box);
    if (frame.right <= frame.left || frame.bottom <= frame.top) return kNoHandle;
    FixedRect r = frame;
    if (outsets) {
        r.top -= outsets[0];
        r.left -= outsets[1];
        r.bottom += outsets[2];
        r.right += outsets[3];
    }
    return NewRectPath(r);
}

void ReplacePath(Handle* field, Handle path) {
    DisposeHandleAndClear(field);
    *field = path;
}

}  // namespace

void RebuildPicturePaths(PictureBoxRecord* box) {
    if (!box || box->kind != kItemPictureBox) return;
    // An older document's clipping traced from the picture is traced again.
    if (OlderClippingToTrace(box)) RebuildClippingFromPicture(box);
    if (box->clippingType == kPathPictureBounds) {
        if (Handle path = PictureBoundsPath(box, nullptr)) {
            FreeItemDiskCopy(box, kItemClippingPath);
            ReplacePath(&box->clippingPath, path);
        }
    }
    if (box->runaroundType == kPathPictureBounds) {
        if (Handle path = PictureBoundsPath(box, box->runaroundOutsets)) {
            FreeItemDiskCopy(box, kItemRunaroundPath);
            ReplacePath(&box->runaroundPath, path);
        }
    } else if (box->runaroundType == kRunaroundSameAsClipping) {
        FreeItemDiskCopy(box, kItemRunaroundPath);
        DisposeHandleAndClear(&box->runaroundPath);
    }
    FreePictureRenderCache(box);
    InvalidatePictureRunarounds(box);
}
