// Tracing a picture's non-white area. Only the first and last non-white
// pixel of each row matter, so the scan skips white bytes whole and the
// outline has at most two points per row of each run.
#include "pictures/picture_trace.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_shapes.h"
#include "pictures/trace_panes.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

PictureMaskRenderer g_renderer = nullptr;
ScanShownProc g_scanShown = nullptr;
PanePreviewShownProc g_panePreviewShown = nullptr;
// The masks being scanned: [0] the clipping scan's, [1] the runaround's.
Handle g_scanMasks[2] = {kNoHandle, kNoHandle};
// Where a content trace placed its mask (none: the mask's own bounds).
bool g_scanPlaced[2] = {false, false};
ShortRect g_scanPlaces[2] = {};
Fixed g_progressSpan = 0;

// The buffer's rows top-down, one bit a pixel, 1 for white.
bool ReadRows(const PixelMapRecord& map, int width, int height, std::vector<uint8_t>& rows, uint32_t& rowBytes) {
  sys::DibDescription dib = sys::OneBitTopDownDib(width, height);
  rowBytes = sys::DibRowBytes(width, 1);
  rows.assign(size_t(rowBytes) * size_t(height), 0xFF);
  const sys::DeviceContext dc = sys::NewMemoryContext(0);
  bool ok = sys::GetDibPixels(dc, map.systemBitmap, 0, uint32_t(height), rows.data(), dib, sys::kDibRgbColors) == height;
  sys::DeleteContext(dc);
  return ok;
}

void WriteRows(const PixelMapRecord& map, int width, int height, const std::vector<uint8_t>& rows) {
  sys::DibDescription dib = sys::OneBitTopDownDib(width, height);
  const sys::DeviceContext dc = sys::NewMemoryContext(0);
  sys::SetDibPixels(dc, map.systemBitmap, 0, uint32_t(height), rows.data(), rows.size(), dib, sys::kDibRgbColors);
  sys::DeleteContext(dc);
}

// white: 0xFF when a set bit is white, 0x00 when a clear one is.
bool Black(const uint8_t* row, int x, uint8_t white) { return ((row[x >> 3] ^ white) >> (7 - (x & 7))) & 1; }

// The first non-white pixel in [from, to), or -1: white bytes are skipped whole.
int FirstBlack(const uint8_t* row, int from, int to, uint8_t white) {
  int x = from;
  while (x < to && (x & 7)) {
    if (Black(row, x, white)) return x;
    ++x;
  }
  while (x + 8 <= to && row[x >> 3] == white) x += 8;
  for (; x < to; ++x)
    if (Black(row, x, white)) return x;
  return -1;
}

int LastBlack(const uint8_t* row, int from, int to, uint8_t white) {
  int x = to - 1;
  while (x >= from && ((x + 1) & 7)) {
    if (Black(row, x, white)) return x;
    --x;
  }
  while (x - 7 >= from && row[(x - 7) >> 3] == white) x -= 8;
  for (; x >= from; --x)
    if (Black(row, x, white)) return x;
  return -1;
}

void ClearBetween(uint8_t* row, int first, int last, uint8_t white) {
  for (int x = first + 1; x < last; ++x) {
    uint8_t bit = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = uint8_t((row[x >> 3] & ~bit) | (white & bit));
  }
}

// The rows of a one-bit section in place: top-down addresses whatever the
// order they are stored in, and which bit value is white by its colours.
struct SectionRows {
  uint8_t* first = nullptr;
  std::ptrdiff_t stride = 0;
  uint8_t white = 0xFF;
};

bool MapSectionRows(const PixelMapRecord& map, int width, int height, SectionRows* out) {
  const sys::BitmapInfoHeader* d = map.bitmapDescription;
  if (!map.baseAddress || !d || d->bitCount != 1 || d->width != width || std::abs(d->height) != height) return false;
  const auto* quads = reinterpret_cast<const sys::RgbQuad*>(d + 1);
  auto brightness = [](const sys::RgbQuad& q) { return int(q.red) + q.green + q.blue; };
  out->white = brightness(quads[1]) >= brightness(quads[0]) ? 0xFF : 0x00;
  const std::ptrdiff_t rowBytes = std::ptrdiff_t(sys::DibRowBytes(width, 1));
  if (d->height > 0) {
    out->first = map.baseAddress + rowBytes * (height - 1);
    out->stride = -rowBytes;
  } else {
    out->first = map.baseAddress;
    out->stride = rowBytes;
  }
  return true;
}

}  // namespace

int32_t RowSpanCount(Handle list) {
  return list ? (GetHandleSize(list) - int32_t(sizeof(RowSpanHeader))) / int32_t(sizeof(RowSpan)) : 0;
}

RowSpan* RowSpans(Handle list) {
  return reinterpret_cast<RowSpan*>(static_cast<uint8_t*>(DerefHandle(list)) + sizeof(RowSpanHeader));
}

Handle ScanRowSpans(Handle buffer, const ShortRect* rect, bool wantSpans, bool clearInterior) {
  PixelMapRecord* map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
  if (!map) return kNoHandle;
  const ShortRect b = map->bounds;
  const int width = b.right - b.left, height = b.bottom - b.top;
  ShortRect scan = {0, 0, int16_t(width), int16_t(height)};
  if (rect) {
    scan.left = int16_t(std::max(0, rect->left - b.left));
    scan.top = int16_t(std::max(0, rect->top - b.top));
    scan.right = int16_t(std::min(width, rect->right - b.left));
    scan.bottom = int16_t(std::min(height, rect->bottom - b.top));
  }
  std::vector<uint8_t> copy;
  uint32_t rowBytes = 0;
  SectionRows rows;
  bool readable = width > 0 && height > 0 && map->pixelSize == 1 && scan.right > scan.left && scan.bottom > scan.top;
  bool inPlace = readable && MapSectionRows(*map, width, height, &rows);
  if (readable && !inPlace) {
    readable = ReadRows(*map, width, height, copy, rowBytes);
    rows = {copy.data(), std::ptrdiff_t(rowBytes), 0xFF};
  }
  if (!readable) {
    UnlockOffscreenBuffer(buffer);
    if (!wantSpans) return kNoHandle;
    return AllocateHandleClear(sizeof(RowSpanHeader));
  }
  Handle list = kNoHandle;
  if (wantSpans) {
    list = AllocateHandleClear(int32_t(sizeof(RowSpanHeader)) + 4 * (scan.bottom - scan.top));
    if (!list) {
      UnlockOffscreenBuffer(buffer);
      return kNoHandle;
    }
  }
  int16_t sameSpans = clearInterior ? 1 : 0;
  int runLeft = 32000, runRight = 0, firstRow = -1, lastRow = -1;
  int32_t appended = 0;
  RowSpan previous = {0, 0};
  bool changed = false, gap = false;
  for (int y = scan.top; y < scan.bottom; ++y) {
    uint8_t* row = rows.first + rows.stride * y;
    int first = FirstBlack(row, scan.left, scan.right, rows.white);
    int last = first >= 0 ? LastBlack(row, first, scan.right, rows.white) : -1;
    if (wantSpans) {
      if (first >= 0) {
        if (firstRow < 0) firstRow = y;
        lastRow = y;
        runLeft = std::min(runLeft, first);
        runRight = std::max(runRight, last + 1);
      }
      if (firstRow >= 0) {
        RowSpan span = first >= 0 ? RowSpan{int16_t(b.left + first), int16_t(b.left + last + 1)} : RowSpan{0, 0};
        // White rows below the area leave it a rectangle; a row with pixels
        // after a gap, or of another span, does not.
        if (first >= 0) {
          if (gap || (appended > 0 && (span.left != previous.left || span.right != previous.right))) sameSpans = 0;
          previous = span;
        } else {
          gap = true;
        }
        RowSpans(list)[appended++] = span;
      }
    }
    if (clearInterior && first >= 0 && last - first + 1 > 2) {  // wider than two pixels
      ClearBetween(row, first, last, rows.white);
      changed = true;
    }
  }
  if (changed && !inPlace) WriteRows(*map, width, height, copy);
  UnlockOffscreenBuffer(buffer);
  if (!wantSpans) return kNoHandle;
  ResizeHandle(list, int32_t(sizeof(RowSpanHeader)) + 4 * appended);
  RowSpanHeader* header = static_cast<RowSpanHeader*>(DerefHandle(list));
  header->sameSpans = firstRow >= 0 ? sameSpans : 0;
  if (firstRow >= 0) {
    // Right and bottom are one past the last pixel, as for every pixel rectangle.
    header->bounds = {int16_t(b.left + runLeft), int16_t(b.top + firstRow), int16_t(b.left + runRight),
                      int16_t(b.top + lastRow + 1)};
  } else {
    header->bounds = {0, 0, 0, 0};
  }
  return list;
}

Handle RowSpansToPath(Handle list) {
  if (!list || GetHandleSize(list) < int32_t(sizeof(RowSpanHeader))) return NewEmptyPath();
  RowSpanHeader header;
  std::memcpy(&header, DerefHandle(list), sizeof header);
  const int32_t rows = RowSpanCount(list);
  if (header.sameSpans == 1) {
    return NewRectPath({IntToFixed(header.bounds.top), IntToFixed(header.bounds.left), IntToFixed(header.bounds.bottom),
                        IntToFixed(header.bounds.right)});
  }
  std::vector<RowSpan> spans(RowSpans(list), RowSpans(list) + rows);
  Handle path = NewEmptyPath();
  if (!path) return kNoHandle;
  const int top = header.bounds.top;
  std::vector<FixedPoint> contour;
  int32_t total = 0;
  for (int32_t r = 0; r < rows;) {
    if (spans[r].right <= spans[r].left) {
      ++r;
      continue;
    }
    int32_t first = r;
    while (r < rows && spans[r].right > spans[r].left) ++r;
    int32_t last = r - 1;
    contour.clear();
    for (int32_t k = first; k <= last; ++k) contour.push_back({IntToFixed(top + k), IntToFixed(spans[k].right)});
    contour.push_back({IntToFixed(top + last + 1), IntToFixed(spans[last].right)});
    contour.push_back({IntToFixed(top + last + 1), IntToFixed(spans[last].left)});
    for (int32_t k = last; k >= first; --k) contour.push_back({IntToFixed(top + k), IntToFixed(spans[k].left)});
    if (!(contour.back() == contour.front())) contour.push_back(contour.front());
    int16_t n = int16_t(std::min<size_t>(contour.size(), 0x7FFF));
    if (contour.size() > 0x7FFF || PathAddSubPathWithPoints(path, contour.data(), n, n, 0, 0) != 0) {
      MakePathEmpty(path);
      return path;
    }
    total += n;
  }
  InvalidatePathCache(path, -1);
  if (total > 100) SimplifyPolygonPath(path, kFixedOne);
  return path;
}

void SetPictureMaskRenderer(PictureMaskRenderer renderer) { g_renderer = renderer; }
PictureMaskRenderer GetPictureMaskRenderer() { return g_renderer; }

namespace {

// The outline of the non-white pixels of the mask within the box's
// content, or the shape given when there is none.
ShapeRegion TraceFromMask(ItemRecord* box, Handle mask, ShapeRegion result) {
  FixedRect content;
  GetItemContentBounds(box, &content, false);
  ShortRect pixels = {int16_t(FixedRoundToInt(content.left)), int16_t(FixedRoundToInt(content.top)),
                      int16_t(FixedRoundToInt(content.right)), int16_t(FixedRoundToInt(content.bottom))};
  Handle list = ScanRowSpans(mask, &pixels, true, false);
  if (list) {
    Handle path = RowSpansToPath(list);
    if (path && !IsPathEmpty(&path)) {
      DisposeShapeRegion(&result);
      result.kind = kShapeRegionPath;
      result.handle = path;
    } else if (path) {
      FreeHandle(path);
    }
    FreeHandle(list);
  }
  return result;
}

ShapeRegion TraceClipShape(ItemRecord* box, uint16_t flags, bool showScan) {
  ShapeRegion result = GetItemInnerShape(box, flags);
  if (!g_renderer) return result;
  ShapeRegion clip = (flags & 0x0002) ? GetItemInnerShape(box, 1) : result;
  Handle mask = g_renderer(box, clip, flags);
  if (flags & 0x0002) DisposeShapeRegion(&clip);
  if (!mask) return result;
  // The pane's trace holds the mask as its scan's for the time of the scan
  // and lets the preview show it.
  const int slot = (CurrentTracePanes().flags & kPaneRunaroundCurrent) ? 1 : 0;
  if (showScan) {
    g_scanMasks[slot] = mask;
    if (g_scanShown) g_scanShown();
  }
  result = TraceFromMask(box, mask, result);
  if (showScan) g_scanMasks[slot] = kNoHandle;
  DisposeOffscreenBuffer(mask);
  if (ShapeRegionKind(result) == kShapeRegionPath && result.handle) {
    Handle path = result.handle;
    NormalizePath(&path, kNormalizeEvenOdd, false, false);
    result.handle = path;
    ClassifyPath(path);
    UpdatePathBounds(path);
  }
  return result;
}

}  // namespace

Handle GetScanMask(bool clipping) { return g_scanMasks[clipping ? 0 : 1]; }
void SetScanShownProc(ScanShownProc procedure) { g_scanShown = procedure; }
void SetPanePreviewShownProc(PanePreviewShownProc procedure) { g_panePreviewShown = procedure; }
bool IsPanePreviewShown() { return g_panePreviewShown && g_panePreviewShown(); }

void SetScanMask(bool clipping, Handle mask, const ShortRect& where) {
  const int slot = clipping ? 0 : 1;
  g_scanMasks[slot] = mask;
  g_scanPlaced[slot] = mask != kNoHandle;
  g_scanPlaces[slot] = where;
  if (g_scanShown) g_scanShown();
}

ShortRect GetScanMaskPlace(bool clipping) {
  const int slot = clipping ? 0 : 1;
  if (g_scanPlaced[slot]) return g_scanPlaces[slot];
  return g_scanMasks[slot] ? DerefHandleAs<OffscreenBuffer>(g_scanMasks[slot])->map.bounds : ShortRect{};
}

ShapeRegion TracePictureClipShape(ItemRecord* box, uint16_t flags) { return TraceClipShape(box, flags, false); }

Handle TraceNonWhiteOutline(ItemRecord* box) { return TraceClipShape(box, 2, true).handle; }

void PruneSubPaths(Handle* path, Fixed minimumSize, bool outsideOnly) {
  if (!path || !*path || (minimumSize == 0 && !outsideOnly)) return;
  for (int16_t i = int16_t(PathData(*path)->subPathCount - 1); i >= 0; --i) {
    uint16_t cls = GetSubPathClass(*path, i);
    if (outsideOnly) {
      if (((cls & kSubPathHole) || !(cls & kSubPathOutermost)) && PathData(*path)->subPathCount > 1)
        PathRemoveSubPath(*path, i);
    } else {
      FixedRect b;
      GetSubPathBounds(PathSubPath(*path, i), &b);
      if (int64_t{b.right} - b.left < minimumSize || int64_t{b.bottom} - b.top < minimumSize)
        PathRemoveSubPath(*path, i);
    }
  }
  if (PathData(*path)->subPathCount == 0) {
    FreeHandle(*path);
    const Fixed outset = ScanOutlinePane().settings.outset;
    FixedRect r = CurrentTracePanes().pictureBounds;
    InsetFixedRect(r, -outset, -outset);
    *path = NewRectPath(r);
  }
}

void ScalePathXY(Handle* path, Fixed horizontalScale, Fixed verticalScale) {
  if (!path || IsPathEmpty(path) || (horizontalScale == kFixedOne && verticalScale == kFixedOne)) return;
  for (int16_t i = 0; i < PathData(*path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(*path, i);
    FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 0; k < sp->pointCount; ++k) {
      p[k].h = FixedMultiply(p[k].h, horizontalScale);
      p[k].v = FixedMultiply(p[k].v, verticalScale);
    }
  }
  InvalidatePathCache(*path, -1);
}

void SetProgressSpan(Fixed fraction) { g_progressSpan = (fraction >= 0 && fraction <= kFixedOne) ? fraction : 0; }
Fixed GetProgressSpan() { return g_progressSpan; }

int32_t WalkEmbeddedPathNames(Handle names, int32_t count, int32_t clipNameOffset, EmbeddedNameVisitor visit,
                              void* context) {
  if (!names) return 0;
  const int32_t size = GetHandleSize(names);
  const char* base = static_cast<const char*>(DerefHandle(names));
  auto nameLength = [&](int32_t at) -> int32_t {
    if (at < 0 || at >= size) return -1;
    const void* nul = std::memchr(base + at, 0, size_t(size - at));
    return nul ? int32_t(static_cast<const char*>(nul) - (base + at)) : -1;
  };
  int32_t clipLength = nameLength(clipNameOffset);
  std::string clipName = clipLength >= 0 ? std::string(base + clipNameOffset, size_t(clipLength)) : std::string();
  int32_t found = 0, at = 0;
  for (int32_t position = 1; position <= count; ++position) {
    int32_t length = nameLength(at);
    if (length < 0) break;
    int32_t next = at + ((length + 2) & ~1) + 8;
    if (next > size) break;
    std::string name(base + at, size_t(length));
    if (visit) visit(name.c_str(), position, context);
    if (clipLength >= 0 && found == 0 && name == clipName) found = position;
    at = next;
  }
  return found;
}
