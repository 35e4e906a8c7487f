// Masked image drawing over the pixel transfer.
#include "geometry/regions/masked_image.h"

#include "platform/offscreen.h"

bool DrawMaskedImage(const PixelMapRecord* image, const ShapeRegion& imageMask, const PixelMapRecord* destination,
                     const ShortRect& sourceRect, const ShortRect& maskRect, const ShortRect& destinationRect,
                     std::int16_t mode, std::uint16_t clipKind, std::uint32_t clipHandle) {
    if (image == nullptr || destination == nullptr) return false;
    // Any of the three may be dithered as well (a deep image on a screen of
    // fewer colours).
    const std::int16_t base = std::int16_t(mode & ~kModeDither);
    if (base != kImageCopy && base != kImageOr && base != kImageMaskedCopy) return false;
    const std::uint16_t maskKind = ShapeRegionKind(imageMask);
    if (maskKind != kShapeRegionNone && maskKind != kShapeRegionSystem && maskKind != kShapeRegionMask) return false;
    if (clipKind != kShapeRegionNone && clipKind != kShapeRegionSystem && clipKind != kShapeRegionMask) return false;

    const PixelMapRecord* maskMap =
        maskKind == kShapeRegionMask ? LockOffscreenBuffer(static_cast<Handle>(imageMask.handle)) : nullptr;
    const PixelMapRecord* clipMap =
        clipKind == kShapeRegionMask ? LockOffscreenBuffer(static_cast<Handle>(clipHandle)) : nullptr;
    const auto maskRegion = maskKind == kShapeRegionSystem ? static_cast<sys::DrawObject>(imageMask.handle) : 0;
    const auto clipRegion = clipKind == kShapeRegionSystem ? static_cast<sys::DrawObject>(clipHandle) : 0;
    // The masked copy is a copy through the mask; the mask limits every mode.
    const std::uint16_t transfer = std::uint16_t((base == kImageOr ? kOrMode : kCopyMode) | (mode & kModeDither));
    TransferPixels(image, destination, sourceRect, destinationRect, maskMap, maskMap ? &maskRect : nullptr,
                   maskRegion, transfer, clipMap, clipRegion);
    if (maskMap) UnlockOffscreenBuffer(static_cast<Handle>(imageMask.handle));
    if (clipMap) UnlockOffscreenBuffer(static_cast<Handle>(clipHandle));
    return true;
}
