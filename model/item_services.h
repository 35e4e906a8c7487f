// What item geometry needs of its neighbours: the program-wide output mode
// of printing, the view scale of the current document, the hooks through
// which text display, pictures and plug-in frames hear of or take part in
// item geometry, and the stroke and offset of outlines. Each hook has a
// default here; text display, pictures and the view install their own.
#pragma once

#include <cstdint>

#include "geometry/items/view_scale.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"

// The output mode word: 0 screen, -1 an offscreen buffer, -2 printing through
// the system driver, 3 writing PostScript. It is the print job's device kind:
// the job sets it when it starts and puts the screen back when it ends,
// however it ends, so every drawing branch reads the same word.
constexpr std::int16_t kOutputScreen = 0;
constexpr std::int16_t kOutputOffscreen = -1;
constexpr std::int16_t kOutputSystemPrinting = -2;
constexpr std::int16_t kOutputPostScript = 3;
std::int16_t& PrintDeviceKind();
std::int16_t GetOutputMode();
void SetOutputMode(std::int16_t mode);

// The view scale items are drawn at (ItemViewScale, geometry/items/view_scale.h)
// put in force for a scope, in the current document as well.
class ScopedItemViewScale {
 public:
  explicit ScopedItemViewScale(Fixed scale);
  ~ScopedItemViewScale();
  ScopedItemViewScale(const ScopedItemViewScale&) = delete;
  ScopedItemViewScale& operator=(const ScopedItemViewScale&) = delete;

 private:
  Fixed saved_;
  bool hadOverride_;
  Fixed savedDocument_;
};

// The current document's bits read by item geometry (0 without a document).
std::int16_t ItemFileVersion();
ItemRecord* DocumentCurrentItem();
// The current item is a path item still being drawn.
bool DocumentDrawingPathItem();
std::uint16_t DocumentEditingModeBits();  // 0x20 shape, 0x40 runaround, 0x80 clipping
// The current document's view flags word (0 without a document; its bits
// are named in geometry/items/view_flags.h).
std::uint16_t DocumentViewFlags();

// Hooks of subsystems that take part in item geometry; each has a default.
struct ItemGeometryHooks {
  // Text display forgets its cached line position when geometry changes.
  void (*releaseTextLineOffscreen)();
  // Pictures drop their own caches with the same change flags.
  void (*invalidatePictureCaches)(ItemRecord* item, std::uint16_t flags);
  // The placement on a text path at a distance along it.
  void (*textPathTransform)(ItemRecord* box, Fixed distance, TransformRecord* out);
  // The frame of a picture box's picture data; false when it has none.
  bool (*pictureDataFrame)(ItemRecord* box, FixedRect* out);
  // A plug-in module draws a frame it owns (callback 84).
  // Not built: the dispatch of callback 84 that fills this; the default draws nothing.
  void (*drawModuleFrame)(ItemRecord* item);
  // The view's drawing area in page coordinates; false without a view.
  bool (*docDrawRect)(FixedRect* out);
  // Colours: the document's colour id at a shade becomes the drawing colour,
  // and the drawing colour goes back to the pen's black. The colour code
  // installs them; until it does, the drawing colour stays as it is.
  void (*setDrawingColor)(std::uint16_t colorId, Fixed shade);
  void (*resetDrawingColor)();
  // A frame drawn from its frame bitmap set; the default paints the frame's
  // ring in the frame colour.
  // Not built: the frame editor, which fills this.
  void (*drawBitmapFrame)(ItemRecord* item);
  // The text subsystem answers for a text box's first line: its largest
  // character size, and the ascent and descent it is set with (false for an
  // empty story). Until it does, a box shows no text: 0 and false.
  Fixed (*firstLineLargestSize)(ItemRecord* box);
  bool (*firstLineExtent)(ItemRecord* box, Fixed* ascent, Fixed* descent);
};
ItemGeometryHooks& GetItemGeometryHooks();

// Stroking of outlines: every sub-path of a centre path stroked with the
// width and the style (its cap, join, dashes or stripes) and the arrowhead
// style, into a new path; thin stripe bands go to extra when given. 0 or the
// error, with *out null on error.
std::int16_t StrokeItemCentrePath(Handle centre, Fixed width, const DashStyleRecord& style, std::int16_t arrowheads,
                                  bool widen, Handle extra, Handle* out);
// A closed path offset by distance (positive insets), in place; false when
// it could not be offset (the path is then unchanged).
bool OffsetItemPath(Handle path, Fixed distance, std::int16_t join);

void SetItemDrawingColor(std::uint16_t colorId, Fixed shade);
void ResetItemDrawingColor();

