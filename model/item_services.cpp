#include "model/item_services.h"

#include <algorithm>
#include <vector>

#include "geometry/paths/path_record.h"
#include "geometry/stroke/path_offset.h"
#include "geometry/stroke/stroke_style.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "platform/graphics_port.h"

namespace {

std::int16_t gOutputMode = kOutputScreen;

void NoTextLineOffscreen() {}
void NoPictureCaches(ItemRecord*, std::uint16_t) {}
bool NoPictureFrame(ItemRecord*, FixedRect* out) {
  *out = {0, 0, 0, 0};
  return false;
}
void NoModuleFrame(ItemRecord*) {}
bool NoDrawRect(FixedRect*) { return false; }

void NoDrawingColor(std::uint16_t, Fixed) {}
void NoDrawingColorReset() {}
Fixed NoFirstLineSize(ItemRecord*) { return 0; }
bool NoFirstLine(ItemRecord*, Fixed*, Fixed*) { return false; }

ItemGeometryHooks gHooks = {NoTextLineOffscreen, NoPictureCaches, PlaceOnTextPathBaseline, NoPictureFrame,
                            NoModuleFrame, NoDrawRect, NoDrawingColor, NoDrawingColorReset, PaintItemFrameRing,
                            NoFirstLineSize, NoFirstLine};

bool HaveDocument() { return CurrentDocument && CurrentDocumentSlot >= 0; }

}  // namespace

std::int16_t& PrintDeviceKind() { return gOutputMode; }
std::int16_t GetOutputMode() { return gOutputMode; }
void SetOutputMode(std::int16_t mode) { gOutputMode = mode; }

ScopedItemViewScale::ScopedItemViewScale(Fixed scale)
    : saved_(ItemViewScaleOverride()), hadOverride_(ItemViewScaleOverridden()), savedDocument_(0) {
  if (HaveDocument()) {
    savedDocument_ = CurrentDocument->settings.viewScale;
    CurrentDocument->settings.viewScale = scale;
  }
  ItemViewScaleOverride() = scale;
  ItemViewScaleOverridden() = true;
}

ScopedItemViewScale::~ScopedItemViewScale() {
  if (HaveDocument()) CurrentDocument->settings.viewScale = savedDocument_;
  ItemViewScaleOverride() = saved_;
  ItemViewScaleOverridden() = hadOverride_;
}

std::int16_t ItemFileVersion() { return GetGeometrySettings().fileVersion; }

ItemRecord* DocumentCurrentItem() { return HaveDocument() ? ItemAt(CurrentDocument->currentItem) : nullptr; }

bool DocumentDrawingPathItem() {
  const ItemRecord* item = DocumentCurrentItem();
  return item && ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn);
}

std::uint16_t DocumentEditingModeBits() {
  return HaveDocument() ? static_cast<std::uint16_t>(CurrentDocument->settings.editFlags & 0xE0) : 0;
}

std::uint16_t DocumentViewFlags() { return HaveDocument() ? CurrentDocument->settings.displayFlags : 0; }

ItemGeometryHooks& GetItemGeometryHooks() { return gHooks; }

std::int16_t StrokeItemCentrePath(Handle centre, Fixed width, const DashStyleRecord& style, std::int16_t arrowheads,
                                  bool widen, Handle extra, Handle* out) {
  *out = kNoHandle;
  Handle result = NewEmptyPath();
  if (!result) return -108;
  for (std::int16_t s = 0; s < PathData(centre)->subPathCount; ++s) {
    if (PathSubPath(centre, s)->pointCount == 0) continue;
    const std::int16_t error = StrokePathWithStyle(centre, s, width, style, style.endcapStyle,
                                                   static_cast<std::int16_t>(style.miterStyle), arrowheads, result,
                                                   extra, false, widen);
    // Errors of ordering edges at a vertex leave a usable outline.
    if (error != 0 && error != 889 && error != 890 && error != 891) {
      DisposeHandleAndClear(&result);
      return error;
    }
  }
  *out = result;
  return 0;
}

bool OffsetItemPath(Handle path, Fixed distance, std::int16_t join) {
  return PathOffset(path, distance, false, join, false) == 0;
}

void SetItemDrawingColor(std::uint16_t colorId, Fixed shade) { gHooks.setDrawingColor(colorId, shade); }

void ResetItemDrawingColor() { gHooks.resetDrawingColor(); }
