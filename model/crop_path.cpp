// Outline cropping.
#include "model/crop_path.h"

#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/shape_region.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "ui/progress.h"

namespace {
CropBoxHook gCropBoxHook = nullptr;
}  // namespace

void SetCropBoxHook(CropBoxHook hook) { gCropBoxHook = hook; }

bool CropPathToBox(Handle path, std::int16_t, bool withProgress, std::int16_t) {
    ItemRecord* box = gCropBoxHook ? gCropBoxHook() : nullptr;
    if (box == nullptr || path == kNoHandle) return false;
    // The inner shape lies in page coordinates, transformed with the box.
    ShapeRegion inner = GetItemInnerShape(box, kShapeWantPath);
    if (ShapeRegionKind(inner) != kShapeRegionPath) {
        DisposeShapeRegion(&inner);
        return false;
    }
    if (IsItemTransformed(box)) {
        ShapeRegion local = TransformShapeRegion(inner, *GetItemInverseTransform(box));
        DisposeShapeRegion(&inner);
        inner = local;
        if (ShapeRegionKind(inner) != kShapeRegionPath) {
            DisposeShapeRegion(&inner);
            return false;
        }
    }
    if (withProgress) UpdateProgressBar(0, 1);
    Handle cropped = NewEmptyPath();
    const bool made = cropped != kNoHandle && (PathIntersect(path, inner.handle, cropped), true);
    if (made) {
        PathCopyInto(cropped, path);
        UpdatePathBounds(path);
    }
    DisposeHandleAndClear(&cropped);
    DisposeShapeRegion(&inner);
    if (withProgress) UpdateProgressBar(1, 1);
    return made;
}
