// Text to Box: glyph outlines into closed Bezier contours. Straight glyph
// segments become cubics with their controls on their ends; the last triple
// of a contour repeats anchor 0.
#include "editing/text_to_box.h"

#include <cstring>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/new_item_hooks.h"
#include "model/selection.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/memory.h"
#include "shell/item_merge.h"
#include "system/font/type1_outline.h"
#include "text/story.h"
#include "text/text_selection.h"
#include "ui/pending_error.h"

namespace {

struct GlyphPathState {
  PathBuilder builder;
  bool building = false;
  bool failed = false;
  FixedPoint start{}, current{};
  int state = 0;
  FixedPoint pendingControl{}, pendingAnchor{};
};

GlyphPathState& Glyph() {
  static GlyphPathState state;
  return state;
}

TextToBoxSelectionReader g_reader = nullptr;
TextToBoxConfirm g_confirm = nullptr;

FixedPoint ToStored(GlyphPoint p) { return {p.v, p.h}; }

bool Within(const FixedPoint& a, const FixedPoint& b, int64_t d) {
  return std::llabs(int64_t{a.v} - b.v) <= d && std::llabs(int64_t{a.h} - b.h) <= d;
}

// The contour being written: its record and stored points.
SubPathRecord* CurrentContour(GlyphPathState& g) { return reinterpret_cast<SubPathRecord*>(g.builder.current); }

bool AddPoint(GlyphPathState& g, FixedPoint p) {
  if (PathBuilderAddPoint(&g.builder, p) != 0) {
    g.failed = true;
    return false;
  }
  return true;
}

// Writes {P0, C1, C2, P3} as the triples of the contour.
bool WriteGlyphSegment(const FixedPoint seg[4], int state) {
  GlyphPathState& g = Glyph();
  if (state == 0) {
    g.pendingControl = seg[0];
    g.pendingAnchor = seg[0];
  }
  SubPathRecord* sp = CurrentContour(g);
  if (state == 2 && sp->pointCount == 0) {
    // A contour that never got a segment is left out.
    PathBuilderForgetSubPath(&g.builder);
    return true;
  }
  if (!AddPoint(g, g.pendingControl) || !AddPoint(g, g.pendingAnchor) || !AddPoint(g, seg[1])) return false;
  g.pendingControl = seg[2];
  g.pendingAnchor = seg[3];
  if (state == 2) {
    sp = CurrentContour(g);
    FixedPoint* p = SubPathPoints(sp);
    FixedPoint anchorControlAfter = p[2];
    if (!AddPoint(g, g.pendingControl) || !AddPoint(g, g.pendingAnchor) || !AddPoint(g, anchorControlAfter)) return false;
    sp = CurrentContour(g);
    SubPathPoints(sp)[0] = g.pendingControl;
    sp->flags = kSubPathBezier;
  }
  return true;
}

}  // namespace

GlyphPoint TransformGlyphPoint(Fixed h, Fixed v, const GlyphMatrix& m, Fixed offsetH, Fixed offsetV) {
  return {FixedMultiply(m.a, h) + FixedMultiply(m.c, v) + m.tx + offsetH,
          FixedMultiply(m.b, h) + FixedMultiply(m.d, v) + m.ty + offsetV};
}

void QuadraticToCubic(GlyphPoint p0, GlyphPoint p1, GlyphPoint p2, GlyphPoint out[4]) {
  out[0] = p0;
  out[1] = {p0.h / 3 + (2 * p1.h) / 3, p0.v / 3 + (2 * p1.v) / 3};
  out[2] = {p2.h / 3 + (2 * p1.h) / 3, p2.v / 3 + (2 * p1.v) / 3};
  out[3] = p2;
}

bool BeginGlyphContour(GlyphPoint p, void*) {
  GlyphPathState& g = Glyph();
  if (PathBuilderBeginSubPath(&g.builder, 50) != 0) {
    // The caller frees the builder's path once, when it sees the failure.
    g.failed = true;
    return false;
  }
  g.start = g.current = ToStored(p);
  g.state = 0;
  return true;
}

bool AddGlyphLine(GlyphPoint gp, void*) {
  GlyphPathState& g = Glyph();
  FixedPoint p = ToStored(gp);
  if (PointsNearlyEqual(p, g.current)) return true;
  FixedPoint seg[4] = {g.current, g.current, p, p};
  if (!WriteGlyphSegment(seg, g.state)) return false;
  g.state = 1;
  g.current = p;
  return true;
}

bool AddGlyphCurve(GlyphPoint gc1, GlyphPoint gc2, GlyphPoint gp, void*) {
  GlyphPathState& g = Glyph();
  FixedPoint c1 = ToStored(gc1), c2 = ToStored(gc2), p = ToStored(gp);
  if (Within(c1, g.current, 64) && Within(c2, g.current, 64) && Within(p, g.current, 64) && Within(c1, c2, 64))
    return true;
  FixedPoint seg[4] = {g.current, c1, c2, p};
  if (!WriteGlyphSegment(seg, g.state)) return false;
  g.state = 1;
  g.current = p;
  return true;
}

bool CloseGlyphContour(void*) {
  GlyphPathState& g = Glyph();
  g.state = 2;
  FixedPoint seg[4] = {g.current, g.current, g.start, g.start};
  return WriteGlyphSegment(seg, 2);
}

const GlyphOutlineCallbacks& GlyphPathCallbacks() {
  static const GlyphOutlineCallbacks callbacks = {BeginGlyphContour, AddGlyphLine, AddGlyphCurve, CloseGlyphContour};
  return callbacks;
}

int16_t GetTrueTypeGlyphOutline(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& m, void* context,
                                const GlyphOutlineCallbacks& cb) {
  sys::Mat2 identity{sys::FixedToFixed16(kFixedOne), sys::FixedToFixed16(0), sys::FixedToFixed16(0),
                     sys::FixedToFixed16(kFixedOne)};
  sys::GlyphMetrics metrics;
  uint32_t size = sys::GetGlyphOutlineOf(dc, character, sys::kGlyphFormatNative, &metrics, 0, nullptr, &identity);
  if (size == sys::kGlyphError) return -1;
  // A glyph that is all white space has no contours: an empty outline.
  if (size == 0) return 0;
  std::vector<uint8_t> data(size, 0);
  if (sys::GetGlyphOutlineOf(dc, character, sys::kGlyphFormatNative, &metrics, size, data.data(), &identity) != size)
    return -1;
  return WalkNativeGlyphOutline(data, m, context, cb);
}

int16_t WalkNativeGlyphOutline(const std::vector<uint8_t>& data, const GlyphMatrix& m, void* context,
                               const GlyphOutlineCallbacks& cb) {
  auto point = [&](size_t at) {
    sys::PointFx p;
    std::memcpy(&p, data.data() + at, sizeof p);
    return p;
  };
  auto place = [&](const sys::PointFx& p) {
    return TransformGlyphPoint(sys::Fixed16ToFixed(p.x), sys::Fixed16ToFixed(p.y), m, 0, 0);
  };
  size_t at = 0;
  while (at + sizeof(sys::GlyphPolygonHeader) <= data.size()) {
    sys::GlyphPolygonHeader header;
    std::memcpy(&header, data.data() + at, sizeof header);
    size_t end = at + header.cb;
    if (header.cb < sizeof header || end > data.size()) return -1;
    sys::PointFx previous = header.start;
    if (!cb.beginContour(place(previous), context)) return -108;
    size_t r = at + sizeof header;
    while (r + sizeof(sys::GlyphCurveHeader) <= end) {
      sys::GlyphCurveHeader curve;
      std::memcpy(&curve, data.data() + r, sizeof curve);
      size_t pts = r + sizeof curve;
      size_t recordEnd = pts + size_t(curve.count) * sizeof(sys::PointFx);
      if (recordEnd > end) return -1;
      if (curve.type == sys::kGlyphPrimLine) {
        for (uint16_t i = 0; i < curve.count; ++i) {
          previous = point(pts + i * sizeof(sys::PointFx));
          if (!cb.addLine(place(previous), context)) return -108;
        }
      } else if (curve.type == sys::kGlyphPrimQSpline) {
        // Control points in a row imply on-curve points at their midpoints.
        for (uint16_t i = 0; i + 1 < curve.count; ++i) {
          sys::PointFx control = point(pts + i * sizeof(sys::PointFx));
          sys::PointFx next = point(pts + (i + 1) * sizeof(sys::PointFx));
          sys::PointFx on = next;
          if (i + 2 < curve.count) {
            on.x = sys::FixedToFixed16((sys::Fixed16ToFixed(control.x) + sys::Fixed16ToFixed(next.x)) >> 1);
            on.y = sys::FixedToFixed16((sys::Fixed16ToFixed(control.y) + sys::Fixed16ToFixed(next.y)) >> 1);
          }
          GlyphPoint cubic[4];
          QuadraticToCubic(place(previous), place(control), place(on), cubic);
          if (!cb.addCurve(cubic[1], cubic[2], cubic[3], context)) return -108;
          previous = on;
        }
      } else if (curve.type == sys::kGlyphPrimCSpline) {
        for (uint16_t i = 0; i + 2 < curve.count; i += 3) {
          sys::PointFx c1 = point(pts + i * sizeof(sys::PointFx)), c2 = point(pts + (i + 1) * sizeof(sys::PointFx));
          previous = point(pts + (i + 2) * sizeof(sys::PointFx));
          if (!cb.addCurve(place(c1), place(c2), place(previous), context)) return -108;
        }
      } else {
        return -1;
      }
      r = recordEnd;
    }
    if (!cb.closeContour(context)) return -108;
    at = end;
  }
  return 0;
}

namespace {

// Runs one outline walk into a fresh builder and hands back its path.
template <typename Walk>
int16_t BuildGlyphPath(Walk walk, Handle* out) {
  *out = kNoHandle;
  GlyphPathState& g = Glyph();
  g = GlyphPathState{};
  if (!PathBuilderCreate(&g.builder, 5, 80)) return -108;
  g.building = true;
  int16_t result = walk();
  if (g.failed && result == 0) result = -108;
  // The builder's path is freed once here on any failure: a callback that
  // could not go on reports it and never frees the path itself.
  Handle path = g.builder.path;
  PathBuilderFinish(&g.builder);
  g.building = false;
  if (result != 0) {
    FreeHandle(path);
    return result;
  }
  PathData(path)->flags |= kPathHasCurves;
  InvalidatePathCache(path, -1);
  *out = path;
  return 0;
}

// The rasteriser's calls give {h, v} relative to the character origin.
bool Type1MoveTo(int32_t x, int32_t y, void* context) { return BeginGlyphContour({x, y}, context); }
bool Type1LineTo(int32_t x, int32_t y, void* context) { return AddGlyphLine({x, y}, context); }
bool Type1CurveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y, void* context) {
  return AddGlyphCurve({x1, y1}, {x2, y2}, {x, y}, context);
}
bool Type1Close(void* context) { return CloseGlyphContour(context); }

}  // namespace

int16_t GlyphToPath(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& matrix, Handle* out) {
  return BuildGlyphPath([&] { return GetTrueTypeGlyphOutline(dc, character, matrix, nullptr, GlyphPathCallbacks()); },
                        out);
}

int16_t Type1GlyphToPath(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& m, Handle* out) {
  static const sys::OutlineSink sink = {Type1MoveTo, Type1LineTo, Type1CurveTo, Type1Close};
  const sys::Mat2 scale{sys::FixedToFixed16(m.a), sys::FixedToFixed16(m.b), sys::FixedToFixed16(m.c),
                        sys::FixedToFixed16(m.d)};
  const int16_t r = BuildGlyphPath(
      [&]() -> int16_t {
        switch (sys::GetType1OutlineOf(dc, character, scale, sink, nullptr)) {
          case sys::kOutlineDone: return 0;
          case sys::kOutlineNotType1: return -6;
          case sys::kOutlineRefused: return -108;
          default: return 0;  // no outline: an empty character
        }
      },
      out);
  if (r == 0) PathTranslate(*out, m.tx, m.ty);
  return r;
}

void SetTextToBoxSelectionReader(TextToBoxSelectionReader reader) { g_reader = reader; }
void SetTextToBoxConfirm(TextToBoxConfirm confirm) { g_confirm = confirm; }

namespace {

bool ConfirmOutlineStyles() {
  if (g_confirm) return g_confirm();
  return RunAlert(kIconCaution, 513, nullptr) == kAlertButtonOk;
}

// The glyph matrix of a character: its scale (horizontal or vertical),
// the drop cap enlargement, and the flip from outlines that grow upwards to
// the page's downward v. Type 1 outlines come from an em of one unit, so
// their matrix carries the size as well. The walk placed the character on
// its baseline (drop cap lines and baseline shift included).
GlyphMatrix MatrixFor(const TextToBoxCharacter& c, FixedPoint at, bool type1) {
  Fixed a = type1 ? IntToFixed(c.size) : kFixedOne, d = a;
  if (c.verticalScale) d = FixedMultiply(d, c.scale);
  else a = FixedMultiply(a, c.scale);
  if (c.dropCapScale > 0) {
    a = FixedMultiply(a, c.dropCapScale);
    d = FixedMultiply(d, c.dropCapScale);
  }
  Fixed shift = FixedMultiply(IntToFixed(c.size), c.baselineShift);
  if (c.dropCapScale > 0) shift = FixedMultiply(shift, c.dropCapScale);
  return {a, 0, 0, -d, at.h, at.v - shift};
}

int16_t CharacterToPath(sys::DeviceContext dc, const TextToBoxCharacter& c, Handle* out) {
  *out = NewEmptyPath();
  if (!*out) return -108;
  std::vector<std::pair<uint8_t, FixedPoint>> glyphs;
  std::vector<Fixed> advances;
  if (c.anchoredItem) {
    // An item anchored in the line joins the box with its outline.
    Handle outline = MakeItemOutlinePath(c.anchoredItem, 0, kOutlineTransformed, GetOutlineParameter(), false);
    if (!outline) return 0;  // an item without an outline adds nothing
    ConcatenatePaths(*out, outline, *out);
    FreeHandle(outline);
    return 0;
  }
  if (c.pageNumber) {
    if (!c.numberText || !*c.numberText) return 1;
    FixedPoint at = c.position;
    // Each digit stands after the one before it by that one's own advance.
    for (size_t i = 0; c.numberText[i]; ++i) {
      const Fixed advance = c.numberAdvances ? c.numberAdvances[i] : c.advance;
      glyphs.push_back({uint8_t(c.numberText[i]), at});
      advances.push_back(advance);
      at.h += advance;
    }
  } else if (c.character < 33) {
    return 0;
  } else {
    glyphs.push_back({c.character, c.position});
    advances.push_back(c.advance);
  }
  const bool type1 = GetFontTechnology(static_cast<uint16_t>(c.font)) != kFontTechnologyTrueType;
  if (type1 && !IsType1ServiceAvailable()) return -6;
  if (!SelectFontIntoDC(dc, c.font, int16_t(c.style & 0x3), c.size, kFixedOne)) return -6;
  for (size_t g = 0; g < glyphs.size(); ++g) {
    const auto [ch, at] = glyphs[g];
    Handle glyph = kNoHandle;
    const GlyphMatrix m = MatrixFor(c, at, type1);
    int16_t r = type1 ? Type1GlyphToPath(dc, ch, m, &glyph) : GlyphToPath(dc, ch, m, &glyph);
    if (r != 0) return r;
    if (c.textPath && GetItemGeometryHooks().textPathTransform) {
      // The glyph stands on the path turned as the path runs at its middle.
      TransformRecord t;
      GetItemGeometryHooks().textPathTransform(c.textPath, at.h + advances[g] / 2, &t);
      TransformPath(glyph, &t);
    }
    ConcatenatePaths(*out, glyph, *out);
    FreeHandle(glyph);
  }
  return (c.style & ~uint16_t(0x3)) ? 2 : 0;
}

}  // namespace

namespace {

// Moves the story's selection, taking the highlight off the characters it
// leaves, so that what is shown highlighted stays the selection.
void NarrowSelection(Handle story, int32_t start, int32_t end) {
  const StoryRecord* s = DerefStory(story);
  if (!s) return;
  const int32_t oldStart = s->selectionStart, oldEnd = s->selectionEnd;
  if (start >= end || end <= oldStart || start >= oldEnd) {
    InvertTextRange(story, oldStart, oldEnd);
  } else {
    if (start > oldStart) InvertTextRange(story, oldStart, start);
    if (end < oldEnd) InvertTextRange(story, end, oldEnd);
  }
  SetStorySelection(story, start, end);
}

// The trimmed range stays selected after the command, whatever its outcome.
void SelectTrimmed(const TextToBoxSelection& sel, size_t first, size_t last) {
  if (!sel.story || sel.characters.empty()) return;
  if (first >= last) {
    const int32_t at = sel.characters[first < sel.characters.size() ? first : 0].offset;
    NarrowSelection(sel.story, at, at);
    return;
  }
  NarrowSelection(sel.story, sel.characters[first].offset, sel.characters[last - 1].end);
}

}  // namespace

int16_t TextToBoxPath(sys::DeviceContext dc, Handle* out) {
  *out = kNoHandle;
  TextToBoxSelection sel;
  if (!g_reader || !g_reader(&sel) || sel.characters.empty()) return 0;
  if (sel.startBox != sel.endBox) return AlertErrorCode(155);
  if (!sel.endFound) return AlertErrorCode(158);
  if (sel.startLine != sel.endLine) return AlertErrorCode(154);
  size_t first = 0, last = sel.characters.size();
  while (first < last && sel.characters[first].character == ' ' && !sel.characters[first].pageNumber) ++first;
  while (last > first && sel.characters[last - 1].character == ' ' && !sel.characters[last - 1].pageNumber) --last;
  SelectTrimmed(sel, first, last);
  Handle result = NewEmptyPath();
  if (!result) return AlertErrorCode(-108);
  bool cautioned = false;
  size_t i = first;
  for (; i < last; ++i) {
    Handle piece = kNoHandle;
    int16_t r = CharacterToPath(dc, sel.characters[i], &piece);
    if (r == 1) {
      FreeHandle(piece);
      break;
    }
    if (r == 2 && !cautioned) {
      cautioned = true;
      if (!ConfirmOutlineStyles()) {
        FreeHandle(piece);
        FreeHandle(result);
        return -27;
      }
    } else if (r != 0 && r != 2) {
      if (piece) FreeHandle(piece);
      FreeHandle(result);
      return AlertErrorCode(r);
    }
    ConcatenatePaths(result, piece, result);
    FreeHandle(piece);
  }
  if (i < last) {
    FreeHandle(result);
    return AlertErrorCode(158);
  }
  if (IsPathEmpty(&result)) {
    FreeHandle(result);
    return AlertErrorCode(159);
  }
  if (!sel.anchored) PathTranslate(result, 0, IntToFixed(sel.characters[last - 1].size));
  // Keep the box within the spread.
  FixedRect p;
  InvalidatePathCache(result, -1);
  GetPathBounds(result, &p);
  const FixedRect& r = sel.spreadRect;
  if (p.top < r.top) PathTranslate(result, 0, r.top - p.top);
  GetPathBounds(result, &p);
  if (p.left < r.left) PathTranslate(result, r.left - p.left, 0);
  GetPathBounds(result, &p);
  if (p.bottom > r.bottom) PathTranslate(result, 0, r.bottom - p.bottom);
  GetPathBounds(result, &p);
  if (p.right > r.right) PathTranslate(result, r.right - p.right, 0);
  GetPathBounds(result, &p);
  if (p.top < r.top || p.left < r.left || p.bottom > r.bottom || p.right > r.right) {
    FreeHandle(result);
    return AlertErrorCode(158);
  }
  InvalidatePathCache(result, -1);
  PathData(result)->flags |= kPathHasCurves;
  *out = result;
  return 0;
}

ItemRecord* MakeBoxFromTextPath(Handle path, ItemRecord* textBox, bool anchored) {
  if (!path || !textBox || !CurrentDocument) {
    if (path) FreeHandle(path);
    return nullptr;
  }
  if (NormalizePath(&path, kNormalizeNonZero, false, false) != 0) {
    if (path) FreeHandle(path);
    return nullptr;
  }
  ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
  if (!box) {
    FreeHandle(path);
    return nullptr;
  }
  box->kind = kItemPictureBox;
  // The settings a user gave the Bezier picture box tool: colours, frame
  // and the rest, so that the box shows and prints as one drawn with it.
  const FixedPoint origin = PathGetPoint(path, 0, 0);
  InitItemForTool(box, origin.v, origin.h, kToolPolygonPictureBox);
  box->kind = kItemPictureBox;
  box->shape = kShapePathBox;
  box->group = kNoItem;
  box->spread = textBox->spread;
  box->next = kNoItem;
  box->anchorId = 0;
  box->flags |= kItemFlagUnlinked;  // in no list yet: the relink links it
  box->runaroundType = 0;
  for (Fixed& outset : box->runaroundOutsets) outset = 0;
  SetItemPath(box, path);
  if (PictureBoxRecord* picture = AsPictureBox(box)) {
    // An empty picture at 100 %, as every new picture box starts.
    SetPictureField(picture, picture_fields::kScaleH, kFixedOne);
    SetPictureField(picture, picture_fields::kScaleV, kFixedOne);
  }
  box->itemNumber = ++CurrentDocument->settings.itemCounter;
  if (anchored) {
    InvalidateItemCaches(box, kChangeReachMembers | kChangeAll);
    return box;
  }
  // The text box stops being edited: its highlight, caret and handles go
  // before the new box takes the selection.
  SelectItem(nullptr);
  // In front of everything on the spread, as a new item goes: behind its
  // text box the box would stand hidden under the text box's background.
  ItemRecord* spread = ItemAt(textBox->spread);
  RelinkItemAfter(box, spread ? spread : textBox);
  InvalidateItemCaches(box, kChangeReachMembers | kChangeAll);
  // Boxes whose runaround follows a picture see a new item over them.
  InvalidatePictureRunarounds(box);
  InvalidateItem(box, 0, false);
  SelectItem(box);
  return box;
}

int16_t TextToBox(sys::DeviceContext dc, bool anchored, ItemRecord** made) {
  if (made) *made = nullptr;
  Handle path = kNoHandle;
  int16_t r = TextToBoxPath(dc, &path);
  if (r != 0 || !path) return r;
  TextToBoxSelection sel;
  ItemRecord* box = nullptr;
  if (g_reader && g_reader(&sel)) box = MakeBoxFromTextPath(path, sel.textBox, anchored || sel.anchored);
  else FreeHandle(path);
  // A box that could not be made is reported like any other failure.
  if (!box) return AlertErrorCode(-108);
  if (made) *made = box;
  return 0;
}
