#include "geometry/clip/clip_engine.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/curves/curve_intersection.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "platform/uncleared_allocator.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int kBuckets = 18;
constexpr uint16_t kSpanBoth = 16;   // spans cells, one of which both operands use
constexpr uint16_t kSpanOther = 17;  // spans cells used by one operand only

ClipEngineState g_engine{};

// Up to this many edges the intersection walk and the touching-vertex pass
// look at the edges whole rather than through the grid (the pass's vouch
// rests on both taking that path together).
constexpr int32_t kFewEdges = 48;

// Whether the intersection walk vouches that no vertex of one operand lies
// within the touching-vertex pass's reach of an edge of the other, so that
// the pass would find nothing. It does so while the operands are straight,
// no point was found near a vertex of its own (entering or cutting) and no
// edge was deleted, no walk passed over the rest of a list for another, every
// pair it tested was clear of parallel or found apart with each end beyond
// kClearOfTouchReach of the other segment's line (pieces that meet only at
// the vertex of their cut aside: their edges were tested before it), and
// every cut fell at a new vertex within a unit of both edges' boxes: a
// piece's box then lies within a unit of its edge's, and its line within 16
// units of its edge's line (21 allowed for). With few cuts
// (SplitEdgesAtTouchingVertices asks, and that no vertex lies near a line
// between the bucket grid's cells), a vertex within reach of a final piece lay
// within the comparison margin of the box of an edge that piece was cut from,
// in a list the walk tested against one of the vertex's own edges, and so was
// found near that edge's line.
bool g_walkClearOfTouches = false;
// Whether the arrangement moved an operand's outline within the tolerances:
// a vertex taken for a point near it, an overlap merged, an edge cut at a
// vertex beside it, a crossing kept off a line. The classification then asks
// the arrangement's own edges of the other operand, not its path: a chain can
// lie between an outline and the place the tolerance moved it to, where the
// path gives the wrong side.
bool g_outlinesMoved = false;
// Whether two segments met within the slope tolerance (or either was too
// short for the clear-of-parallel test): only then can a long edge leave a
// crossing at an angle so small that its midpoint lies within rounding of the
// other's edge there (see NoteQuestionNearTheOtherAtEnds).
bool g_metNearParallel = false;
// Whether the walk moved a piece off its edge's line: a vertex taken for a
// point near it, a crossing kept or taken off a line, an overlap merged of
// edges not exactly collinear. Only then can a partner walked before cross
// a piece it was not tested against (see BuildClipArrangement).
bool g_linesMoved = false;
// Whether the walk works for the normalisation (see FiledEdgesMayMeet).
bool g_normalizing = false;
constexpr int64_t kClearOfTouchReach = 1024;
int32_t g_enteredEdges = 0;
TouchingPassCheck g_touchingPassCheck;

// The tables' data, looked up once: a handle's data moves only when that
// handle grows, and the engine's tables grow only here, where the addresses
// are read again.
struct TableAddresses {
  ClipEdge* edges = nullptr;
  ClipVertex* vertices = nullptr;
  uint16_t* heads = nullptr;
} g_tables;

void RefreshTableAddresses() {
  const ClipEngineState& s = g_engine;
  g_tables.edges = s.edges ? DerefHandleAs<ClipEdge>(s.edges) : nullptr;
  g_tables.vertices = s.vertices ? DerefHandleAs<ClipVertex>(s.vertices) : nullptr;
  g_tables.heads = s.bucketHeads ? DerefHandleAs<uint16_t>(s.bucketHeads) : nullptr;
}

// A sub-path of a path whose record was looked up once: the operands stay
// put while an operation reads them.
[[gnu::always_inline]] inline SubPathRecord* SubPathOf(PathRecord* record, int16_t index) {
  return reinterpret_cast<SubPathRecord*>(reinterpret_cast<uint8_t*>(record) + PathOffsets(record)[index]);
}

ClipEdge& E(uint16_t i) { return g_tables.edges[i]; }
ClipVertex& V(uint16_t i) { return g_tables.vertices[i]; }

// Beside the bucket lists: each edge's filing stamp (the lists hold their
// edges in falling stamp order, as each filing goes to the head), its
// predecessor in its list, and a grid of the edges' boxes sized to the edge
// count, through which an edge finds the edges that may meet it without
// walking its whole list.
struct EdgeIndex {
  struct Entry {
    FixedRect box;  // the edge's box when it was filed
    uint16_t edge;
    uint8_t set;  // the edge's set bits when it was filed
    uint32_t stamp;
    int32_t next;
  };
  bool ok = false;  // false: the lists are walked whole
  bool built = false;  // the grid is laid out when the first search needs it
  int64_t left = 0, top = 0;
  int cellShift = 0;  // cells are 2^cellShift units square
  int32_t columns = 1, rows = 1;
  std::vector<int32_t> heads;
  std::vector<uint8_t> sets;  // per cell: the set bits of the edges filed there
  std::vector<Entry, UnclearedAllocator<Entry>> pool;
  std::vector<Entry> wide;  // edges whose boxes cover many cells
  std::vector<uint32_t> stamp;
  std::vector<uint16_t> prev;
  std::vector<uint32_t> mark;
  std::vector<uint16_t> candidates, shared, unused;  // kept for their capacity
  struct Straight {
    FixedRect box;  // the edge's box as it is now
    uint16_t edge;
  };
  std::vector<Straight> straightOfA, straightOfB;
  std::vector<uint8_t> vertexSets;
  uint32_t counter = 0, query = 0;
  int32_t used = 0;  // edge slots filed since the last reset
} g_index;

constexpr int32_t kWideCells = 64;

// For the set operations on a few edges: every filing into the shared-span
// list, in filing order, for each operand the filings of edges carrying none
// of its set bits (its possible partners), with the box and stamp they were
// filed with. Walked from the newest, those whose stamps still stand are the
// list's partners of that operand in list order.
struct SharedListFilings {
  struct Entry {
    // The edge's box as the filing scan compares it: top, left, and the
    // bitwise complements of bottom and right (see FilingReachOf).
    int32_t key[4];
    uint16_t edge;
    uint32_t stamp;
  };
  bool wanted = false;  // the walks may use them
  bool on = false;  // recording
  uint16_t list = kNoClipIndex;  // kSpanBoth while recording
  bool ok = false;  // every filing recorded
  // Entries are made empty and then written field by field: left uncleared.
  using Entries = std::vector<Entry, UnclearedAllocator<Entry>>;
  Entries partnersOf[2];
  int32_t addedSinceSweep = 0;  // filings recorded since the superseded ones were last swept out
} g_sharedFilings;

// The most anchors for which the filings are recorded: the arrangement of a
// few edges (at most 48) walks the lists whole.
constexpr int32_t kRecordFilingsUpTo = 64;

bool ReserveEdgeSlots(int32_t capacity) {
  try {
    if (static_cast<int32_t>(g_index.stamp.size()) < capacity) {
      g_index.stamp.resize(capacity, 0);
      g_index.prev.resize(capacity, kNoClipIndex);
      g_index.mark.resize(capacity, 0);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ResetEdgeIndex() {
  EdgeIndex& x = g_index;
  x.ok = true;
  x.built = false;
  x.counter = 0;
  x.pool.clear();
  x.wide.clear();
  // Only the slots of the last operation hold stamps; the marks stay valid
  // as the search numbers go on rising.
  std::fill(x.stamp.begin(), x.stamp.begin() + std::min<size_t>(x.used, x.stamp.size()), 0);
  x.used = 0;
  if (!ReserveEdgeSlots(g_engine.edgeCapacity)) x.ok = false;
}

// The cell clamped to 0 ... count - 1; most lie within, and one unsigned
// comparison tells them.
[[gnu::always_inline]] inline int32_t ClampedCell(int64_t cell, int32_t count) {
  if (static_cast<uint64_t>(cell) < static_cast<uint64_t>(count)) return static_cast<int32_t>(cell);
  return cell < 0 ? 0 : count - 1;
}
[[gnu::always_inline]] inline int32_t IndexColumn(int64_t h) {
  return ClampedCell((h - g_index.left) >> g_index.cellShift, g_index.columns);
}
[[gnu::always_inline]] inline int32_t IndexRow(int64_t v) {
  return ClampedCell((v - g_index.top) >> g_index.cellShift, g_index.rows);
}

[[gnu::always_inline]] inline void RegisterEdge(uint16_t edge) {
  EdgeIndex& x = g_index;
  if (!x.ok || !x.built) return;
  const FixedRect& r = E(edge).bounds;
  int32_t c0 = IndexColumn(r.left), c1 = IndexColumn(r.right), r0 = IndexRow(r.top), r1 = IndexRow(r.bottom);
  uint32_t stamp = x.stamp[edge];
  uint8_t set = static_cast<uint8_t>(E(edge).flags & 3);
  int32_t across = c1 - c0 + 1, cells = across * (r1 - r0 + 1);
  try {
    if (cells > kWideCells) {
      x.wide.push_back({r, edge, set, stamp, -1});
      return;
    }
    // The cell tables through locals: the stores into them would otherwise
    // make every table be read again for each cell.
    const FixedRect box = r;
    auto& pool = x.pool;
    int32_t* heads = x.heads.data();
    uint8_t* sets = x.sets.data();
    const int32_t columns = x.columns;
    int32_t at = static_cast<int32_t>(pool.size());
    for (int32_t row = r0; row <= r1; ++row)
      for (int32_t col = c0; col <= c1; ++col) {
        int32_t cell = col + row * columns;
        // Written in place, field by field: an entry built aside and copied
        // in is read back whole from the stores of its parts, which stalls.
        EdgeIndex::Entry& entry = pool.emplace_back();
        entry.box = box;
        entry.edge = edge;
        entry.set = set;
        entry.stamp = stamp;
        entry.next = heads[cell];
        heads[cell] = at++;
        sets[cell] |= set;
      }
  } catch (const std::bad_alloc&) {
    x.ok = false;
  }
}

bool Grow(Handle handle, int32_t bytes) {
  return ResizeHandle(handle, bytes) && GetHandleSize(handle) == bytes;
}

Handle NewTable(int32_t bytes) { return AllocateHandle(std::max<int32_t>(bytes, 4)); }

// The bucket of a point in a work area of the given corner and bucket size.
[[gnu::always_inline]] inline uint16_t BucketIn(const FixedPoint& p, int64_t left, int64_t top, int64_t width,
                                                int64_t height) {
  // The quotient clamped to 0 ... 3, found by comparison (a quotient below 1,
  // negative ones included, clamps to 0).
  auto quarter = [](int64_t x, int64_t size) -> int64_t {
    return x < size ? 0 : x < 2 * size ? 1 : x < 3 * size ? 2 : 3;
  };
  int64_t col = quarter((int64_t{p.h} - left) >> 16, width);
  int64_t row = quarter((int64_t{p.v} - top) >> 16, height);
  return static_cast<uint16_t>(col + 4 * row);
}

// BucketIn's bucket edges as coordinates, for finding the buckets of many
// points: the point's quotient is below k exactly when the point lies below
// the corner plus k buckets.
struct BucketEdges {
  int64_t h[3], v[3];
  BucketEdges(int64_t left, int64_t top, int64_t width, int64_t height)
      : h{left + (width << 16), left + (2 * width << 16), left + (3 * width << 16)},
        v{top + (height << 16), top + (2 * height << 16), top + (3 * height << 16)} {}
  [[gnu::always_inline]] uint16_t Of(const FixedPoint& p) const {
    auto quarter = [](int64_t x, const int64_t* edge) -> int64_t {
      return x < edge[0] ? 0 : x < edge[1] ? 1 : x < edge[2] ? 2 : 3;
    };
    return static_cast<uint16_t>(quarter(p.h, h) + 4 * quarter(p.v, v));
  }
};

[[gnu::always_inline]] inline uint16_t BucketOfPoint(const FixedPoint& p) {
  const ClipEngineState& s = g_engine;
  return BucketIn(p, s.workBounds.left, s.workBounds.top, s.bucketWidth, s.bucketHeight);
}

// The cells of the rectangle two cells span, as bits (cell k at bit k).
struct CellSpans {
  uint16_t mask[16][16];
  constexpr CellSpans() : mask{} {
    for (int a = 0; a < 16; ++a)
      for (int b = 0; b < 16; ++b) {
        int r0 = std::min(a / 4, b / 4), r1 = std::max(a / 4, b / 4);
        int k0 = std::min(a % 4, b % 4), k1 = std::max(a % 4, b % 4);
        uint16_t m = 0;
        for (int r = r0; r <= r1; ++r)
          for (int k = k0; k <= k1; ++k) m = static_cast<uint16_t>(m | (1u << (k + 4 * r)));
        mask[a][b] = m;
      }
  }
};
constexpr CellSpans kCellSpans{};

// The cells both operands use, as bits (cell k at bit k): all of them until
// a set operation has found which its operands pass through.
uint16_t g_sharedCells = 0;

// Lays the grid over the filed edges: cells about half an edge's usual
// extent, so that a search looks at a few cells holding few edges that miss
// its box, and no more cells than a small multiple of the edges.
void BuildEdgeIndex() {
  EdgeIndex& x = g_index;
  if (!x.ok || x.built) return;
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extent = 0, filed = 0;
  const ClipEdge* const table = g_tables.edges;
  const uint32_t* const filings = x.stamp.data();
  for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
    if (filings[i] == 0) continue;
    const FixedRect& r = table[i].bounds;
    left = std::min<int64_t>(left, r.left), top = std::min<int64_t>(top, r.top);
    right = std::max<int64_t>(right, r.right), bottom = std::max<int64_t>(bottom, r.bottom);
    extent += std::max(int64_t{r.right} - r.left, int64_t{r.bottom} - r.top);
    ++filed;
  }
  x.built = true;
  if (filed == 0) left = top = 0, right = bottom = 1;
  int64_t width = std::max<int64_t>(right - left, 1), height = std::max<int64_t>(bottom - top, 1);
  int64_t wanted = std::max<int64_t>(extent / (2 * std::max<int64_t>(filed, 1)), 1);
  int64_t limit = std::max<int64_t>(16, 8 * filed);
  int shift = 0;
  while ((int64_t{1} << shift) < wanted) ++shift;
  auto across = [&](int64_t size) { return (size + (int64_t{1} << shift) - 1) >> shift; };
  while (across(width) * across(height) > limit || across(width) > 4096 || across(height) > 4096) ++shift;
  x.left = left;
  x.top = top;
  x.cellShift = shift;
  x.columns = static_cast<int32_t>(across(width));
  x.rows = static_cast<int32_t>(across(height));
  try {
    x.heads.assign(static_cast<size_t>(x.columns) * x.rows, -1);
    x.sets.assign(static_cast<size_t>(x.columns) * x.rows, 0);
  } catch (const std::bad_alloc&) {
    x.ok = false;
    return;
  }
  // The grid's layout and tables in locals for the filing of every edge.
  const ClipEdge* edges = g_tables.edges;
  const uint32_t* stamps = x.stamp.data();
  const int32_t count = g_engine.edgeCount, columns = x.columns, rows = x.rows;
  int32_t* heads = x.heads.data();
  uint8_t* sets = x.sets.data();
  auto& pool = x.pool;
  try {
    // The entries are written in place into room made for them ahead (two per
    // filed edge, more when that runs out), and the pool cut to them after.
    const size_t from = pool.size();
    pool.resize(from + 2 * static_cast<size_t>(filed) + 64);
    EdgeIndex::Entry* base = pool.data();
    size_t at = from, room = pool.size();
    auto file = [&](int32_t cell, const FixedRect& r, uint16_t edge, uint8_t set, uint32_t stamp) {
      if (at == room) {
        pool.resize(2 * room);
        base = pool.data();
        room = pool.size();
      }
      base[at] = {r, edge, set, stamp, heads[cell]};
      heads[cell] = static_cast<int32_t>(at++);
      sets[cell] |= set;
    };
    for (int32_t i = 0; i < count; ++i) {
      uint32_t stamp = stamps[i];
      if (stamp == 0) continue;
      const FixedRect r = edges[i].bounds;
      int32_t c0 = ClampedCell((r.left - left) >> shift, columns), c1 = ClampedCell((r.right - left) >> shift, columns);
      int32_t r0 = ClampedCell((r.top - top) >> shift, rows), r1 = ClampedCell((r.bottom - top) >> shift, rows);
      uint16_t edge = static_cast<uint16_t>(i);
      uint8_t set = static_cast<uint8_t>(edges[i].flags & 3);
      if (c0 == c1 && r0 == r1) {
        // Most edges lie in one cell.
        file(c0 + r0 * columns, r, edge, set, stamp);
        continue;
      }
      if (int64_t{c1 - c0 + 1} * (r1 - r0 + 1) > kWideCells) {
        x.wide.push_back({r, edge, set, stamp, -1});
        continue;
      }
      for (int32_t row = r0; row <= r1; ++row)
        for (int32_t col = c0; col <= c1; ++col) file(col + row * columns, r, edge, set, stamp);
    }
    pool.resize(at);
  } catch (const std::bad_alloc&) {
    x.ok = false;
  }
}

[[gnu::always_inline]] inline void RemoveFromBucket(uint16_t edge) {
  ClipEdge& e = E(edge);
  if (e.bucket == kNoClipIndex) return;
  uint16_t* heads = g_tables.heads;
  if (g_index.ok) {
    uint16_t before = g_index.prev[edge];
    if (before == kNoClipIndex)
      heads[e.bucket] = e.link;
    else
      E(before).link = e.link;
    if (e.link != kNoClipIndex) g_index.prev[e.link] = before;
    g_index.stamp[edge] = 0;
  } else {
    uint16_t* link = &heads[e.bucket];
    while (*link != kNoClipIndex && *link != edge) link = &E(*link).link;
    if (*link == edge) *link = e.link;
  }
  e.bucket = kNoClipIndex;
  e.link = kNoClipIndex;
}

void ClearFlagsBit1() { GeometryFlags() &= static_cast<uint8_t>(~kGeometryNothingChanged); }

// The strip of a height: a vertex search reaches the strips its tolerance
// touches and no further. A vertex's strip is worked out from its point
// whenever it is wanted: the work area and strips stay as they are for the
// whole operation.
[[gnu::always_inline]] inline int32_t StripOf(Fixed v) {
  int64_t s = (int64_t{v} - g_engine.workBounds.top) >> g_engine.stripShift;
  return ClampedCell(s, g_engine.stripCount);
}

// The vertices by the square cell of 1,024 units they lie in, hashed: a
// search looks at the two by two cells about its point and no further, and
// the tolerance about most points stays within the point's own cell, so
// that one look at that cell tells that no vertex lies near. A
// vertex is only found from the strips of its search (the point's and the
// ones the tolerance reaches into), and where several lie equally near, the
// one in the earliest strip, then the earliest made, is taken. The cells
// lie half a cell off the coordinates' multiples of 1,024 units, so that
// points on whole points and their halves, quarters and so on down to a
// sixty-fourth, as page geometry mostly is, lie at the middle of a cell and
// their tolerance stays within it, rather than at a corner where it would
// reach into four.
struct VertexCells {
  static constexpr int kShift = 10;
  static constexpr int64_t kOffset = int64_t{1} << (kShift - 1);
  std::vector<uint64_t> keys;
  std::vector<int32_t> heads;  // -1: a free slot
  std::vector<int32_t> next;   // per vertex: the next one in its cell
  uint32_t mask = 0;
  int32_t filed = 0;
} g_vertexCells;

// The cell a coordinate lies in, along either axis.
[[gnu::always_inline]] inline int64_t CellOf(int64_t x) { return (x + VertexCells::kOffset) >> VertexCells::kShift; }

[[gnu::always_inline]] inline uint64_t KeyOfCell(int64_t cv, int64_t ch) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cv)) << 32) | static_cast<uint32_t>(ch);
}

uint64_t CellKey(int64_t v, int64_t h) { return KeyOfCell(CellOf(v), CellOf(h)); }

// The first and last cells, down and across, that the tolerance t about p
// reaches: the cells' offset and the tolerance in one addition a side.
struct CellRange {
  int64_t v0, v1, h0, h1;
};
[[gnu::always_inline]] inline CellRange CellsWithin(FixedPoint p, Fixed t) {
  const int64_t less = VertexCells::kOffset - t, more = VertexCells::kOffset + t;
  return {(p.v + less) >> VertexCells::kShift, (p.v + more) >> VertexCells::kShift, (p.h + less) >> VertexCells::kShift,
          (p.h + more) >> VertexCells::kShift};
}

inline uint32_t CellSlot(uint64_t key) {
  uint64_t x = key * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(x >> 32) & g_vertexCells.mask;
}

bool ResetVertexCells(int32_t anchors) {
  VertexCells& c = g_vertexCells;
  uint32_t size = 64;
  while (size < 2u * static_cast<uint32_t>(anchors) && size < (1u << 20)) size <<= 1;
  try {
    c.keys.resize(size);
    c.heads.assign(size, -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  c.mask = size - 1;
  c.filed = 0;
  return true;
}

// The slot holding the cell's key, or the free one where it would go.
[[gnu::always_inline]] inline uint32_t FindCellSlot(uint64_t key) {
  const VertexCells& c = g_vertexCells;
  uint32_t i = CellSlot(key);
  while (c.heads[i] >= 0 && c.keys[i] != key) i = (i + 1) & c.mask;
  return i;
}

// Files a vertex in its cell, whose key and slot the search found (the slot
// is looked up again when the table grows). `kRoom`: the caller made sure
// that neither list nor table has to grow.
template <bool kRoom = false>
[[gnu::always_inline]] inline bool FileVertexCell(uint16_t vertex, uint64_t key, uint32_t slot) {
  VertexCells& c = g_vertexCells;
  if (!kRoom) try {
    if (static_cast<int32_t>(c.next.size()) <= vertex)
      c.next.resize(std::max<size_t>(vertex + 1, 2 * c.next.size()));
    if (2 * static_cast<uint64_t>(c.filed + 1) > c.mask + 1) {
      // Twice the slots, the cells filed again with their lists as they were.
      std::vector<uint64_t> keys(c.keys.begin(), c.keys.begin() + c.mask + 1);
      std::vector<int32_t> heads(c.heads.begin(), c.heads.begin() + c.mask + 1);
      uint32_t size = 2 * (c.mask + 1);
      c.keys.resize(size);
      c.heads.assign(size, -1);
      c.mask = size - 1;
      for (size_t i = 0; i < heads.size(); ++i)
        if (heads[i] >= 0) {
          uint32_t slot = FindCellSlot(keys[i]);
          c.keys[slot] = keys[i];
          c.heads[slot] = heads[i];
        }
      slot = FindCellSlot(key);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (c.heads[slot] < 0) {
    c.keys[slot] = key;
    ++c.filed;
  }
  c.next[vertex] = c.heads[slot];
  c.heads[slot] = vertex;
  return true;
}

// The buckets of the points of each operand's interacting straight
// sub-paths, in order, as the cell marking found them: entering the operand
// gives its new vertices these buckets without working them out again.
struct PointBuckets {
  // The first `used` entries are this operation's; the buffer keeps its
  // size between operations, so that entering the points fills it without
  // clearing it first.
  std::vector<uint16_t> cells;
  size_t used = 0;
  bool ok = false;
} g_pointBuckets[2];

// A strip's list held at most 65,520 vertices. No strip can hold that many
// before the operation does, so that the vertices are counted strip by strip
// only from then on (see StripFull).
constexpr uint16_t kStripLimit = 65520;

int Sign(int64_t x) { return (x > 0) - (x < 0); }

}  // namespace

// ---------------------------------------------------------------------------
// State and tables

ClipEngineState& ClipEngine() { return g_engine; }

bool AdvanceCurveReference(const BezierCurve& c, int end, FixedPoint* point, Fixed* t) {
  bool loop = Near64(c.p0, c.p3);
  Fixed next;
  if (end == 0) {
    next = *t <= 0 ? (loop ? 21845 : kOne / 2) : *t + 4096;
    if (next > (loop ? 28673 : 61441)) return false;
  } else {
    next = *t >= kOne ? (loop ? 43691 : kOne / 2) : *t - 4096;
    if (next < (loop ? 36864 : 4096)) return false;
  }
  *t = next;
  *point = GetCurvePointAt(c, next);
  return true;
}

TouchingPassCheck& ClipTouchingPassCheck() { return g_touchingPassCheck; }

ClipEdge* ClipEdges() { return g_tables.edges; }
ClipVertex* ClipVertices() { return g_tables.vertices; }
uint16_t* ClipBucketHeads() { return g_tables.heads; }

int16_t EdgeCount(uint16_t flags) { return static_cast<int16_t>(flags >> 9); }

void ReleaseClipTables() {
  ClipEngineState& s = g_engine;
  for (Handle* h : {&s.vertices, &s.edges, &s.bucketHeads})
    if (*h) FreeHandle(*h);
  Handle a = s.pathA, b = s.pathB;
  s = ClipEngineState{};
  s.pathA = a;
  s.pathB = b;
  g_tables = TableAddresses{};
  g_index = EdgeIndex{};
  g_vertexCells = VertexCells{};
  g_pointBuckets[0] = g_pointBuckets[1] = PointBuckets{};
  g_sharedFilings = SharedListFilings{};
}

int32_t ClipTablesSize() {
  const ClipEngineState& s = g_engine;
  int32_t total = 0;
  for (Handle h : {s.vertices, s.edges, s.bucketHeads})
    if (h) total += GetHandleSize(h) + 8;
  return total;
}

bool AllocateClipTables(int32_t anchors) {
  ClipEngineState& s = g_engine;
  s.busy = 1;
  anchors = std::max<int32_t>(anchors, 1);
  bool ok = true;
  // Tables kept from an earlier operation keep their capacities and
  // addresses (both are updated wherever a table grows): only new ones are
  // measured and looked up.
  bool fresh = false;
  auto need = [&](Handle* h, int32_t bytes) {
    if (!*h) *h = NewTable(bytes), fresh = true;
    ok = ok && *h;
  };
  need(&s.vertices, std::min<int32_t>(anchors, 0xFFFE) * int32_t{sizeof(ClipVertex)});
  need(&s.edges, std::min<int32_t>(anchors, 0x7FFF) * int32_t{sizeof(ClipEdge)});
  need(&s.bucketHeads, 36);
  if (ok && fresh) {
    s.vertexCapacity = GetHandleSize(s.vertices) / int32_t{sizeof(ClipVertex)};
    s.edgeCapacity = GetHandleSize(s.edges) / int32_t{sizeof(ClipEdge)};
  }
  if (ok) {
    int64_t height = int64_t{s.workBounds.bottom} - s.workBounds.top;
    if (height <= 0) height = kOne;
    int32_t n = anchors > 200 ? anchors / 4 : anchors;
    // The least shift that brings the height to n strips or fewer: height
    // >> shift <= n exactly when height / (n + 1) < 2^shift.
    int shift = std::bit_width(static_cast<uint64_t>(height / (int64_t{n} + 1)));
    s.stripShift = shift;
    s.stripCount = static_cast<int32_t>(height >> shift) + 2;
  }
  if (fresh || !ok) RefreshTableAddresses();
  if (!ok) {
    ReleaseClipTables();
    return false;
  }
  s.busy = 1;
  s.vertexCount = 0;
  s.edgeCount = 0;
  if (!ResetVertexCells(anchors)) {
    ReleaseClipTables();
    return false;
  }
  std::fill_n(g_tables.heads, kBuckets, kNoClipIndex);
  g_sharedCells = 0xFFFF;
  int64_t w = ((int64_t{s.workBounds.right} >> 2) - (int64_t{s.workBounds.left} >> 2)) >> 16;
  int64_t hgt = ((int64_t{s.workBounds.bottom} >> 2) - (int64_t{s.workBounds.top} >> 2)) >> 16;
  s.bucketWidth = static_cast<int16_t>(std::clamp<int64_t>(w, 1, INT16_MAX));
  s.bucketHeight = static_cast<int16_t>(std::clamp<int64_t>(hgt, 1, INT16_MAX));
  ResetEdgeIndex();
  g_sharedFilings.on = g_sharedFilings.ok = g_sharedFilings.wanted = false;
  g_sharedFilings.list = kNoClipIndex;
  return true;
}

// ---------------------------------------------------------------------------
// Vertices and edges

namespace {

// The nearest filed vertex within t of p (a searchable point), or -1. Out of
// line: the many values of the search would otherwise crowd the registers of
// the loops that enter the operands' points.
[[gnu::noinline]] int32_t NearestVertex(FixedPoint p, Fixed t) {
  const ClipEngineState& s = g_engine;
  const int32_t strip = StripOf(p.v);
  // The strips the search reaches, worked out once a vertex lies near.
  int32_t first = -1, last = -1;
  const VertexCells& c = g_vertexCells;
  int32_t best = -1, bestStrip = 0;
  int64_t bestSum = 0;
  const auto [v0, v1, h0, h1] = CellsWithin(p, t);
  for (int64_t cv = v0; cv <= v1; ++cv)
    for (int64_t ch = h0; ch <= h1; ++ch) {
      uint64_t key = KeyOfCell(cv, ch);
      for (int32_t i = c.heads[FindCellSlot(key)]; i >= 0; i = c.next[i]) {
        const FixedPoint& q = V(static_cast<uint16_t>(i)).point;
        int64_t dv = int64_t{q.v} - p.v, dh = int64_t{q.h} - p.h;
        if (dv < 0) dv = -dv;
        if (dh < 0) dh = -dh;
        if (dv > t || dh > t) continue;
        if (first < 0) {
          first = last = strip;
          if (strip > 0 && StripOf(WrapSubtract(p.v, t)) < strip) first = strip - 1;
          if (strip + 1 < s.stripCount && StripOf(WrapAdd(p.v, t)) > strip) last = strip + 1;
        }
        int32_t in = StripOf(q.v);
        if (in < first || in > last) continue;
        int64_t sum = dv + dh;
        if (best < 0 || sum < bestSum || (sum == bestSum && (in < bestStrip || (in == bestStrip && i < best))))
          best = i, bestSum = sum, bestStrip = in;
      }
    }
  return best;
}

// Whether a strip holds kStripLimit of the operation's vertices. Out of line:
// only an operation of that many vertices asks.
[[gnu::noinline]] bool StripFull(int32_t strip) {
  int32_t count = 0;
  for (int32_t i = 0, n = g_engine.vertexCount; i < n; ++i)
    count += StripOf(V(static_cast<uint16_t>(i)).point.v) == strip;
  return count >= kStripLimit;
}

// Whether any vertex is filed in the cells within t of p (its own cell known
// already): most points of an operand have none about them, and then the
// search has nothing to look at.
[[gnu::always_inline]] inline bool AnyVertexCellNear(FixedPoint p, Fixed t, bool ownCellFiled) {
  if (ownCellFiled) return true;
  const VertexCells& c = g_vertexCells;
  const auto [v0, v1, h0, h1] = CellsWithin(p, t);
  if (v0 == v1 && h0 == h1) return false;
  for (int64_t cv = v0; cv <= v1; ++cv)
    for (int64_t ch = h0; ch <= h1; ++ch)
      if (c.heads[FindCellSlot(KeyOfCell(cv, ch))] >= 0) return true;
  return false;
}

// `cell`: the point's bucket when the caller knows it, else -1. `kRoom`: the
// caller made sure that no table or strip is full and that the point lies
// off the extreme coordinates (see RoomForVertices).
template <bool kRoom = false>
[[gnu::always_inline]] inline int32_t LookUpVertex(bool large, FixedPoint p, int32_t cell = -1) {
  ClipEngineState& s = g_engine;
  Fixed t = large ? 64 : 16;
  bool searchable = kRoom || (p.v != kFixedMax && p.v != kFixedMin && p.h != kFixedMax && p.h != kFixedMin);
  uint64_t key = CellKey(p.v, p.h);
  uint32_t slot = FindCellSlot(key);
  if (searchable && AnyVertexCellNear(p, t, g_vertexCells.heads[slot] >= 0)) {
    int32_t best = NearestVertex(p, t);
    if (best >= 0) {
      g_walkClearOfTouches = false;
      if (!(V(static_cast<uint16_t>(best)).point == p)) g_outlinesMoved = g_linesMoved = true;
      return static_cast<int32_t>(static_cast<uint32_t>(best) | 0x80000000u);
    }
  }
  if (!kRoom) {
    if (s.vertexCount >= 0xFFFE) return -1;
    if (s.vertexCount >= s.vertexCapacity) {
      int32_t capacity = std::min<int32_t>(s.vertexCount + 200, 0xFFFE);
      if (!Grow(s.vertices, capacity * int32_t{sizeof(ClipVertex)})) return -1;
      RefreshTableAddresses();
      s.vertexCapacity = capacity;
    }
  }
  uint16_t index = s.vertexCount;
  if (!kRoom && index >= kStripLimit && StripFull(StripOf(p.v))) return -1;
  if (!FileVertexCell<kRoom>(index, key, slot)) return -1;
  V(index) = ClipVertex{p, kNoClipIndex, cell >= 0 ? static_cast<uint16_t>(cell) : BucketOfPoint(p), 0};
  ++s.vertexCount;
  return index;
}

}  // namespace

int32_t FindOrAddVertex(bool large, FixedPoint p) { return LookUpVertex(large, p); }

namespace {

// `kRoom`: the caller made sure that the table has room.
template <bool kRoom = false>
[[gnu::always_inline]] inline int16_t NewEdgeSlot(uint16_t* out) {
  ClipEngineState& s = g_engine;
  if (!kRoom && s.edgeCount >= 0x7FFE) return kMemoryFull;
  if (!kRoom && s.edgeCount >= s.edgeCapacity) {
    int32_t capacity = std::min<int32_t>(s.edgeCount + 100, 0x7FFF);
    if (!Grow(s.edges, capacity * int32_t{sizeof(ClipEdge)})) return kMemoryFull;
    RefreshTableAddresses();
    s.edgeCapacity = capacity;
    if (g_index.ok && !ReserveEdgeSlots(capacity)) g_index.ok = false;
  }
  *out = static_cast<uint16_t>(s.edgeCount++);
  return 0;
}

[[gnu::always_inline]] inline void SetEnds(ClipEdge& e, uint16_t a, uint16_t b, const FixedPoint& ca, const FixedPoint& cb) {
  // Field by field: the controls are read before any store, and no whole
  // records are built to be copied.
  const FixedPoint controlA = ca, controlB = cb;
  for (int k = 0; k < 2; ++k) {
    ClipEdgeEnd& x = e.end[k];
    x.vertex = k == 0 ? a : b;
    x.control = k == 0 ? controlA : controlB;
    x.next = x.prev = kNoClipIndex;
    x.nextEnd = x.prevEnd = 0;
  }
}

bool Within64(const FixedPoint& a, const FixedPoint& b) { return Near64(a, b); }

}  // namespace

namespace {

// Adds a filing of `edge` to `filings`, its fields written in place: an
// entry built aside and copied in is read back whole from stores of its
// parts, which the processor cannot forward, and stalls.
[[gnu::always_inline]] inline void PutFiling(SharedListFilings::Entries& filings, const ClipEdge& e,
                                             uint16_t edge) {
  SharedListFilings::Entry& entry = filings.emplace_back();
  const __m128i box = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e.bounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(entry.key), _mm_xor_si128(box, _mm_setr_epi32(0, 0, -1, -1)));
  entry.edge = edge;
  entry.stamp = g_index.stamp[edge];
}

// Starts recording the shared-span list's filings: those it holds now, read
// from the list (oldest first), after a first entry that only ends the scans
// (its box passes every test, and the scan stops there).
[[gnu::noinline]] void StartSharedFilings() {
  SharedListFilings& x = g_sharedFilings;
  x.on = x.ok = true;
  x.list = kSpanBoth;
  x.addedSinceSweep = 0;
  try {
    for (auto& filings : x.partnersOf) {
      filings.clear();
      SharedListFilings::Entry& end = filings.emplace_back();
      std::fill(std::begin(end.key), std::end(end.key), INT32_MIN);
      end.edge = 0;
      end.stamp = 0;
    }
    for (uint16_t f = g_tables.heads[kSpanBoth]; f != kNoClipIndex; f = E(f).link) {
      const ClipEdge& e = E(f);
      if (!(e.flags & kEdgeOfA)) PutFiling(x.partnersOf[0], e, f);
      if (!(e.flags & kEdgeOfB)) PutFiling(x.partnersOf[1], e, f);
    }
  } catch (const std::bad_alloc&) {
    x.ok = false;
  }
  for (auto& filings : x.partnersOf)
    if (!filings.empty()) std::reverse(filings.begin() + 1, filings.end());
}

// Out of line: only the arrangements of a few edges record their filings.
[[gnu::noinline]] void RecordSharedFiling(uint16_t edge) {
  SharedListFilings& x = g_sharedFilings;
  const ClipEdge& e = E(edge);
  try {
    if (!(e.flags & kEdgeOfA)) PutFiling(x.partnersOf[0], e, edge);
    if (!(e.flags & kEdgeOfB)) PutFiling(x.partnersOf[1], e, edge);
    ++x.addedSinceSweep;
  } catch (const std::bad_alloc&) {
    x.ok = false;
  }
}

// Takes a filed edge out of its list through its back-link alone: the filing
// that follows writes its list, link and stamp again.
[[gnu::always_inline]] inline void UnlinkFiledEdge(uint16_t edge) {
  const ClipEdge& e = E(edge);
  uint16_t before = g_index.prev[edge];
  if (before == kNoClipIndex)
    g_tables.heads[e.bucket] = e.link;
  else
    E(before).link = e.link;
  if (e.link != kNoClipIndex) g_index.prev[e.link] = before;
}

// `record`: the filing may have to be recorded (entering the operands files
// before any recording starts). `kEntering`: a new edge of an operand being
// entered, filed in no list yet, before the grid is laid out; the caller
// counts the slots used. `kFiled`: an edge filed in a list while the index
// holds, so that its slot is counted already. `kNew`: a new edge, filed in no
// list yet.
template <bool record = true, bool kEntering = false, bool kFiled = false, bool kNew = false>
[[gnu::always_inline]] inline void FileEdge(uint16_t edge) {
  if (kFiled)
    UnlinkFiledEdge(edge);
  else if (!kEntering && !kNew)
    RemoveFromBucket(edge);
  ClipEdge& e = E(edge);
  // The cells' rectangle is the same whichever two opposite cells name it:
  // a straight edge's ends name it.
  uint16_t c0, c1;
  if (e.flags & kEdgeCurve) {
    BezierCurve c;
    ClipEdgeCurve(edge, &c);
    GetCurveBounds(c, &e.bounds);
    c0 = BucketOfPoint({e.bounds.top, e.bounds.left});
    c1 = BucketOfPoint({e.bounds.bottom, e.bounds.right});
  } else {
    const FixedPoint &a = V(e.end[0].vertex).point, &b = V(e.end[1].vertex).point;
    e.bounds = {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    c0 = V(e.end[0].vertex).cell, c1 = V(e.end[1].vertex).cell;
  }
  uint16_t list = c0;
  if (c0 != c1) list = (kCellSpans.mask[c0][c1] & g_sharedCells) ? kSpanBoth : kSpanOther;
  e.bucket = list;
  e.link = g_tables.heads[list];
  g_tables.heads[list] = edge;
  if (kFiled || g_index.ok) {
    g_index.prev[edge] = kNoClipIndex;
    if (e.link != kNoClipIndex) g_index.prev[e.link] = edge;
    g_index.stamp[edge] = ++g_index.counter;
    if (!kEntering) {
      if (!kFiled) g_index.used = std::max<int32_t>(g_index.used, edge + 1);
      if (g_index.built) RegisterEdge(edge);
    }
    if (record && list == g_sharedFilings.list) RecordSharedFiling(edge);
  }
}

}  // namespace

void InsertEdgeInBucket(uint16_t edge) { FileEdge(edge); }

namespace {

template <bool record = true, bool kRoom = false>
[[gnu::always_inline]] inline int16_t NewLineEdge(uint16_t flags, uint16_t a, uint16_t b, bool keepCounts, uint16_t* out) {
  *out = kNoClipIndex;
  if (a == b) return 0;
  uint16_t index;
  if (int16_t err = NewEdgeSlot<kRoom>(&index)) return err;
  ClipEdge& e = E(index);
  e.flags = flags & (keepCounts ? 0xFE07 : 0x0007);
  SetEnds(e, a, b, V(a).point, V(b).point);
  // The filing writes the edge's list and link.
  FileEdge<record, kRoom, false, true>(index);
  *out = index;
  return 0;
}

}  // namespace

int16_t AddLineEdge(uint16_t flags, uint16_t a, uint16_t b, bool keepCounts, uint16_t* out) {
  return NewLineEdge(flags, a, b, keepCounts, out);
}

namespace {

// Whether both controls of a curve lie within `units` of its chord's line.
bool ControlsNearTheChord(const BezierCurve& c, double units) {
  const double dv = double(c.p3.v) - c.p0.v, dh = double(c.p3.h) - c.p0.h, length2 = dv * dv + dh * dh;
  if (length2 == 0) return Near64(c.p0, c.p1) && Near64(c.p0, c.p2);
  for (const FixedPoint* q : {&c.p1, &c.p2}) {
    const double cross = (double(q->v) - c.p0.v) * dh - (double(q->h) - c.p0.h) * dv;
    if (cross * cross > units * units * length2) return false;
  }
  return true;
}

}  // namespace

int16_t AddCurveEdge(uint16_t flags, uint16_t a, uint16_t b, FixedPoint ca, FixedPoint cb, bool keepCounts,
                     uint16_t* out) {
  *out = kNoClipIndex;
  BezierCurve c{V(a).point, ca, cb, V(b).point};
  if (Within64(c.p0, c.p1) && Within64(c.p0, c.p2) && Within64(c.p0, c.p3) && Within64(c.p1, c.p2) &&
      Within64(c.p1, c.p3) && Within64(c.p2, c.p3))
    return 0;
  // IsCurveStraight measures a curve against its own chord: a long gentle
  // piece whose control polygon is under 0.1 % longer than its chord can bulge
  // by two per cent of it, more than a point on a side of a large shape. The
  // edge is made straight only when its controls also lie within the larger
  // vertex tolerance of the chord's line, so that the outline stays put.
  if (IsCurveStraight(c) && ControlsNearTheChord(c, 64))
    return AddLineEdge(flags & ~kEdgeCurve, a, b, keepCounts, out);
  uint16_t index;
  if (int16_t err = NewEdgeSlot(&index)) return err;
  ClipEdge& e = E(index);
  e.flags = (flags & (keepCounts ? 0xFF07 : 0x0107)) | kEdgeCurve;
  e.bucket = kNoClipIndex;
  e.link = kNoClipIndex;
  SetEnds(e, a, b, ca, cb);
  FileEdge(index);
  *out = index;
  return 0;
}

void ClipEdgeCurve(uint16_t edge, BezierCurve* out) {
  const ClipEdge& e = E(edge);
  *out = {V(e.end[0].vertex).point, e.end[0].control, e.end[1].control, V(e.end[1].vertex).point};
  if (!(e.flags & kEdgeCurve)) {
    out->p1 = out->p0;
    out->p2 = out->p3;
  }
}

// ---------------------------------------------------------------------------
// Rings

namespace {

void UnlinkEdgeEnd(uint16_t edge, int end) {
  ClipEdgeEnd& x = E(edge).end[end];
  if (x.next == kNoClipIndex) return;
  ClipVertex& v = V(x.vertex);
  if (x.next == edge && x.nextEnd == end) {
    v.firstEdge = kNoClipIndex;
  } else {
    ClipEdgeEnd& n = E(x.next).end[x.nextEnd];
    ClipEdgeEnd& p = E(x.prev).end[x.prevEnd];
    p.next = x.next;
    p.nextEnd = x.nextEnd;
    n.prev = x.prev;
    n.prevEnd = x.prevEnd;
    if (v.firstEdge == edge && v.firstEnd == end) {
      v.firstEdge = x.next;
      v.firstEnd = x.nextEnd;
    }
  }
  x.next = x.prev = kNoClipIndex;
}

}  // namespace

void DeleteEdge(uint16_t edge) {
  g_walkClearOfTouches = false;
  RemoveFromBucket(edge);
  UnlinkEdgeEnd(edge, 0);
  UnlinkEdgeEnd(edge, 1);
  E(edge).flags = 0;
}

void ReverseEdge(uint16_t edge) {
  ClipEdge& e = E(edge);
  std::swap(e.end[0], e.end[1]);
  for (int k = 0; k < 2; ++k) {
    ClipEdgeEnd& x = e.end[k];
    if (x.next == kNoClipIndex) continue;
    if (x.next == edge) x.nextEnd ^= 1;
    if (x.prev == edge) x.prevEnd ^= 1;
  }
  for (int k = 0; k < 2; ++k) {
    ClipEdgeEnd& x = e.end[k];
    if (x.next == kNoClipIndex) continue;
    ClipEdgeEnd& n = E(x.next).end[x.nextEnd];
    n.prev = edge;
    n.prevEnd = static_cast<uint8_t>(k);
    ClipEdgeEnd& p = E(x.prev).end[x.prevEnd];
    p.next = edge;
    p.nextEnd = static_cast<uint8_t>(k);
  }
  uint16_t v0 = e.end[0].vertex, v1 = e.end[1].vertex;
  if (v0 == v1) {
    if (V(v0).firstEdge == edge) V(v0).firstEnd ^= 1;
  } else {
    if (V(v0).firstEdge == edge) V(v0).firstEnd = 0;
    if (V(v1).firstEdge == edge) V(v1).firstEnd = 1;
  }
}

namespace {

// Reference point of a direction leaving a vertex along an edge end, with the
// curve parameter it was taken at.
struct Direction {
  uint16_t edge;
  int end;
  bool curve;
  bool loop;
  BezierCurve c;
  FixedPoint ref;
  Fixed t;
};

// A curve's direction: its control next to the end, or a point along it.
[[gnu::noinline]] Direction MakeCurveDirection(uint16_t edge, int end) {
  Direction d{edge, end, true, false, {}, {}, end == 0 ? 0 : kOne};
  ClipEdgeCurve(edge, &d.c);
  d.loop = Within64(d.c.p0, d.c.p3);
  const FixedPoint& anchor = end == 0 ? d.c.p0 : d.c.p3;
  const FixedPoint& control = end == 0 ? d.c.p1 : d.c.p2;
  if (!Within64(control, anchor)) {
    d.ref = control;
  } else {
    d.t = d.loop ? (end == 0 ? 21845 : 43691) : kOne / 2;
    d.ref = GetCurvePointAt(d.c, d.t);
  }
  return d;
}

// A straight edge's direction is its far end alone: its curve is never read,
// nor set. Inline: most ring walks meet straight edges only.
[[gnu::always_inline]] inline Direction MakeDirection(uint16_t edge, int end) {
  const ClipEdge& e = E(edge);
  if (e.flags & kEdgeCurve) return MakeCurveDirection(edge, end);
  Direction d;
  d.edge = edge;
  d.end = end;
  d.curve = false;
  d.loop = false;
  d.ref = V(e.end[1 - end].vertex).point;
  d.t = end == 0 ? 0 : kOne;
  return d;
}

bool AdvanceCurveReference(Direction* d) {
  if (!d->curve) return false;
  FixedPoint point;
  if (!::AdvanceCurveReference(d->c, d->end, &point, &d->t)) return false;
  d->ref = point;
  return true;
}

struct Vec {
  int64_t h, v;
};

Vec ToVec(const FixedPoint& from, const FixedPoint& to) { return {int64_t{to.h} - from.h, int64_t{to.v} - from.v}; }

__int128 Cross(const Vec& a, const Vec& b) { return static_cast<__int128>(a.h) * b.v - static_cast<__int128>(a.v) * b.h; }

bool SameWay(const Vec& a, const Vec& b) { return Sign(a.h) == Sign(b.h) && Sign(a.v) == Sign(b.v); }

[[gnu::always_inline]] inline int Decide(int s1, int s2, int s3, const Vec& cur, const Vec& nw, const Vec& nx) {
  if (s1 > 0 && s2 > 0) return 1;
  if (s1 < 0 && s2 < 0) return -1;
  int sum = s1 + s2 + s3;
  if (sum != 0) return sum > 0 ? 1 : -1;
  bool zero = (cur.h == 0 && cur.v == 0) || (nw.h == 0 && nw.v == 0) || (nx.h == 0 && nx.v == 0);
  if (zero) return 0;
  return SameWay(nw, cur) || SameWay(nw, nx) ? 1 : 0;
}

// The sign of a x b, in 64 bits unless a product or their difference
// overflows them.
[[gnu::always_inline]] inline int CrossSign(const Vec& a, const Vec& b) {
  int64_t p, q, x;
  if (!__builtin_mul_overflow(a.h, b.v, &p) && !__builtin_mul_overflow(a.v, b.h, &q) &&
      !__builtin_sub_overflow(p, q, &x))
    return (x > 0) - (x < 0);
  __int128 y = Cross(a, b);
  return (y > 0) - (y < 0);
}

int CompareDirectionsAtVertex(const FixedPoint& at, const FixedPoint& cur, const FixedPoint& nw, const FixedPoint& nx) {
  Vec a = ToVec(at, cur), b = ToVec(at, nw), c = ToVec(at, nx);
  auto sg = [](__int128 x) { return (x > 0) - (x < 0); };
  return Decide(sg(Cross(a, b)), sg(Cross(b, c)), sg(Cross(c, a)), a, b, c);
}

Fixed Sine(const Vec& a, const Vec& b) {
  Fixed la = ApproximateDistance(0, 0, Clamp32(a.v), Clamp32(a.h), false);
  Fixed lb = ApproximateDistance(0, 0, Clamp32(b.v), Clamp32(b.h), false);
  if (la == 0 || lb == 0) return 0;
  __int128 cross = Cross(a, b);
  __int128 q = cross / la;
  Fixed s = FixedDivide(Clamp32(q > INT64_MAX ? INT64_MAX : (q < INT64_MIN ? INT64_MIN : static_cast<int64_t>(q))), lb);
  return Abs32(s) < 200 ? 0 : s;
}

int CompareCurveDirectionsAtVertex(const FixedPoint& at, const FixedPoint& cur, const FixedPoint& nw,
                                   const FixedPoint& nx) {
  Vec a = ToVec(at, cur), b = ToVec(at, nw), c = ToVec(at, nx);
  Fixed s1 = Sine(a, b), s2 = Sine(b, c), s3 = Sine(c, a);
  if ((s1 == 0) + (s2 == 0) + (s3 == 0) >= 2) return 0;
  return Decide(Sign(s1), Sign(s2), Sign(s3), a, b, c);
}

// Whether the new direction lies clockwise after cur and before next.
int NewLiesBetween(const FixedPoint& at, Direction cur, Direction nw, Direction nx) {
  if (!cur.curve && !nw.curve && !nx.curve) return CompareDirectionsAtVertex(at, cur.ref, nw.ref, nx.ref);
  for (;;) {
    int r = CompareCurveDirectionsAtVertex(at, cur.ref, nw.ref, nx.ref);
    if (r != 0) return r;
    bool moved = AdvanceCurveReference(&cur);
    moved = AdvanceCurveReference(&nw) || moved;
    moved = AdvanceCurveReference(&nx) || moved;
    if (!moved) return 0;
  }
}

[[gnu::always_inline]] inline void InsertAfter(uint16_t curEdge, int curEnd, uint16_t edge, int end) {
  ClipEdgeEnd& c = E(curEdge).end[curEnd];
  uint16_t nEdge = c.next;
  int nEnd = c.nextEnd;
  ClipEdgeEnd& x = E(edge).end[end];
  x.prev = curEdge;
  x.prevEnd = static_cast<uint8_t>(curEnd);
  x.next = nEdge;
  x.nextEnd = static_cast<uint8_t>(nEnd);
  E(curEdge).end[curEnd].next = edge;
  E(curEdge).end[curEnd].nextEnd = static_cast<uint8_t>(end);
  E(nEdge).end[nEnd].prev = edge;
  E(nEdge).end[nEnd].prevEnd = static_cast<uint8_t>(end);
}

int16_t LinkEdgeEndInRingOfCurves(uint16_t edge, int end, uint16_t fe, int fn, FixedPoint at);

// The walk below for a ring of two straight ends, unrolled, on the far ends'
// points: 1 after the first end, 2 after the second, 0 undecided. Its two
// steps need the products of three directions, each found once (the second
// step's are the first's negated).
[[gnu::noinline]] int PlaceInPairOfEnds(FixedPoint at, FixedPoint nwEnd, FixedPoint firstEnd, FixedPoint secondEnd) {
  const Vec nw = ToVec(at, nwEnd), first = ToVec(at, firstEnd), second = ToVec(at, secondEnd);
  const int firstByNew = CrossSign(first, nw), newBySecond = CrossSign(nw, second);
  const int secondByFirst = CrossSign(second, first);
  const int r = Decide(firstByNew, newBySecond, secondByFirst, first, nw, second);
  if (r > 0) return 1;
  // Past the second step, with no step saying no, the walk places the end
  // before the first: after the second, as the second step would.
  const int r2 = Decide(-newBySecond, -firstByNew, -secondByFirst, second, nw, first);
  return r2 <= 0 && (r < 0 || r2 < 0) ? 0 : 2;
}

// A new end placed in a ring of two or more, out of line: most ends meet an
// empty ring or a single end, and the lean paths for those stay in the loop.
[[gnu::noinline]] int16_t LinkEdgeEndInRing(uint16_t edge, int end, uint16_t fe, int fn, FixedPoint at) {
  {
    // Where two edges cross, the third end at their vertex meets a ring of two.
    const ClipEdge* const edges = g_tables.edges;
    const uint16_t se = edges[fe].end[fn].next;
    const int sn = edges[fe].end[fn].nextEnd;
    if (edges[se].end[sn].next == fe && edges[se].end[sn].nextEnd == fn &&
        !((edges[edge].flags | edges[fe].flags | edges[se].flags) & kEdgeCurve)) {
      const ClipVertex* const vertices = g_tables.vertices;
      auto farEnd = [&](uint16_t e, int n) { return vertices[edges[e].end[1 - n].vertex].point; };
      const int place = PlaceInPairOfEnds(at, farEnd(edge, end), farEnd(fe, fn), farEnd(se, sn));
      if (place == 0) return kClipRingUndecided;
      if (place == 1)
        InsertAfter(fe, fn, edge, end);
      else
        InsertAfter(se, sn, edge, end);
      return 0;
    }
  }
  if (!(E(edge).flags & kEdgeCurve)) {
    // Around a vertex of straight edges alone each direction is its edge's
    // far end: the walk below, on those points. A curve met on the way sends
    // the vertex to the general walk, from the start (nothing was changed).
    const ClipEdge* const edges = g_tables.edges;
    const ClipVertex* const vertices = g_tables.vertices;
    auto farEnd = [&](uint16_t e, int n) -> const FixedPoint& { return vertices[edges[e].end[1 - n].vertex].point; };
    // The directions as vectors from the vertex, each made once. A step's
    // next direction is the following step's current one, so that the sign
    // of (current x new) there is minus the sign of (new x next) here.
    const Vec nwVec = ToVec(at, farEnd(edge, end));
    uint16_t ce = fe;
    int cn = fn;
    bool definiteNo = false, curve = (edges[fe].flags & kEdgeCurve) != 0;
    Vec curVec = ToVec(at, farEnd(fe, fn));
    int curByNew = CrossSign(curVec, nwVec);
    while (!curve) {
      const ClipEdgeEnd& c = edges[ce].end[cn];
      uint16_t ne = c.next;
      int nn = c.nextEnd;
      if (edges[ne].flags & kEdgeCurve) {
        curve = true;
        break;
      }
      const Vec nextVec = ToVec(at, farEnd(ne, nn));
      const int newByNext = CrossSign(nwVec, nextVec);
      const int nextByCur = CrossSign(nextVec, curVec);
      int r = Decide(curByNew, newByNext, nextByCur, curVec, nwVec, nextVec);
      if (r > 0) {
        InsertAfter(ce, cn, edge, end);
        return 0;
      }
      if (r < 0) definiteNo = true;
      ce = ne;
      cn = nn;
      curVec = nextVec;
      curByNew = -newByNext;
      if (ce == fe && cn == fn) break;
    }
    if (!curve) {
      if (definiteNo) return kClipRingUndecided;
      const ClipEdgeEnd& f = E(fe).end[fn];
      InsertAfter(f.prev, f.prevEnd, edge, end);
      return 0;
    }
  }
  return LinkEdgeEndInRingOfCurves(edge, end, fe, fn, at);
}

// The general walk, apart: its directions, curves and all, would otherwise
// have every walk among straight edges set up their room.
[[gnu::noinline]] int16_t LinkEdgeEndInRingOfCurves(uint16_t edge, int end, uint16_t fe, int fn, FixedPoint at) {
  Direction nw = MakeDirection(edge, end);
  uint16_t ce = fe;
  int cn = fn;
  bool definiteNo = false;
  // Each direction around the ring is made once: the next one of a step is
  // the current one of the following step (NewLiesBetween works on copies).
  Direction cur = MakeDirection(ce, cn);
  do {
    const ClipEdgeEnd& c = E(ce).end[cn];
    uint16_t ne = c.next;
    int nn = c.nextEnd;
    Direction next = MakeDirection(ne, nn);
    int r = !cur.curve && !nw.curve && !next.curve ? CompareDirectionsAtVertex(at, cur.ref, nw.ref, next.ref)
                                                   : NewLiesBetween(at, cur, nw, next);
    if (r > 0) {
      InsertAfter(ce, cn, edge, end);
      return 0;
    }
    if (r < 0) definiteNo = true;
    ce = ne;
    cn = nn;
    cur = next;
  } while (!(ce == fe && cn == fn));
  if (definiteNo) return kClipRingUndecided;
  const ClipEdgeEnd& f = E(fe).end[fn];
  InsertAfter(f.prev, f.prevEnd, edge, end);
  return 0;
}

[[gnu::always_inline]] inline int16_t LinkEdgeEnd(uint16_t edge, int end) {
  ClipEdgeEnd& x = E(edge).end[end];
  ClipVertex& v = V(x.vertex);
  if (v.firstEdge == kNoClipIndex) {
    x.next = x.prev = edge;
    x.nextEnd = x.prevEnd = static_cast<uint8_t>(end);
    v.firstEdge = edge;
    v.firstEnd = static_cast<uint8_t>(end);
    return 0;
  }
  uint16_t fe = v.firstEdge;
  int fn = v.firstEnd;
  const ClipEdgeEnd& first = E(fe).end[fn];
  bool single = first.next == fe && first.nextEnd == fn;
  if (single) {
    InsertAfter(fe, fn, edge, end);
    return 0;
  }
  return LinkEdgeEndInRing(edge, end, fe, fn, v.point);
}

uint16_t SetBits(uint16_t flags) { return flags & 3; }

// Folds a new edge (flags, a -> b) into a linked edge running between the
// same vertices, when there is one.
// The walk for MergeCoincidentEdge, out of line: while the arrangement is
// built the rings are empty, and linking seldom finds one to walk.
[[gnu::noinline]] bool MergeCoincidentEdgeInRing(uint16_t newEdge, uint16_t flags, uint16_t a, uint16_t b,
                                                 const FixedPoint& ca, const FixedPoint& cb, bool keepCounts) {
  ClipVertex& va = V(a);
  uint16_t ce = va.firstEdge;
  int cn = va.firstEnd;
  do {
    ClipEdge& e = E(ce);
    uint16_t ne = e.end[cn].next;
    int nn = e.end[cn].nextEnd;
    // A curve whose controls lie within the curves' tolerance of the line of
    // a straight edge between the same vertices runs along it as a matching
    // curve would: left apart, the two would bound a sliver too thin to tell
    // the sides of.
    bool candidate = ce != newEdge && e.flags != 0 && e.end[1 - cn].vertex == b;
    if (candidate && ((flags | e.flags) & kEdgeCurve)) {
      BezierCurve mine{V(a).point, ca, cb, V(b).point}, theirs;
      ClipEdgeCurve(ce, &theirs);
      if ((flags & e.flags) & kEdgeCurve)
        candidate = CurveControlsMatch(mine, theirs);
      else
        candidate = ControlsNearTheChord(flags & kEdgeCurve ? mine : theirs, 640);
    }
    if (candidate) {
      bool sameWay = cn == 0;
      uint16_t m1 = SetBits(e.flags), m2 = SetBits(flags);
      int c1 = EdgeCount(e.flags), c2 = EdgeCount(flags);
      uint16_t keep = e.flags & kEdgeCurve;
      auto setCount = [&](int count, uint16_t membership, uint16_t extra) {
        E(ce).flags = static_cast<uint16_t>(keep | membership | extra | (keepCounts ? (count << 9) : 0));
      };
      if (m1 == m2) {
        if (!keepCounts) {
          DeleteEdge(ce);
        } else if (m1 == 3) {
          // Two shared pieces: the new one is folded in.
        } else if (sameWay) {
          setCount(c1 + c2 + 1, m1, 0);
        } else if (c1 + 1 == c2 + 1) {
          DeleteEdge(ce);
        } else {
          if (c2 > c1) ReverseEdge(ce);
          setCount(std::abs(c1 - c2) - 1, m1, 0);
        }
      } else if ((m1 | m2) == 3 && m1 != 3 && m2 != 3) {
        if (!keepCounts) {
          if (m1 == kEdgeOfB && !sameWay) ReverseEdge(ce);
          setCount(0, 3, sameWay ? 0 : kEdgeOpposite);
        } else if (sameWay) {
          setCount(c1 + c2, 3, 0);
        } else if (c1 == c2) {
          DeleteEdge(ce);
        } else {
          if (c2 > c1) ReverseEdge(ce);
          setCount(std::abs(c1 - c2) - 1, c2 > c1 ? m2 : m1, 0);
        }
      } else {
        // A shared piece and an edge of one path: the membership that occurs once
        // remains, running the way that path runs. A shared piece runs as A's
        // edge ran, B's the other way where kEdgeOpposite is set; e is stored
        // a -> b when it runs the new edge's way.
        uint16_t left = (m1 ^ m2) & 3;
        bool eShared = m1 == 3;
        bool reverse;
        if (eShared) {
          reverse = left == kEdgeOfB && (e.flags & kEdgeOpposite);
        } else {
          const bool leftRunsAToB = left == kEdgeOfA || !(flags & kEdgeOpposite);
          reverse = leftRunsAToB != sameWay;
        }
        if (left == 0) {
          DeleteEdge(ce);
        } else {
          if (reverse) ReverseEdge(ce);
          setCount(c1, left, 0);
        }
      }
      ClearFlagsBit1();
      return true;
    }
    ce = ne;
    cn = nn;
  } while (!(ce == va.firstEdge && cn == va.firstEnd) && va.firstEdge != kNoClipIndex);
  return false;
}

[[gnu::always_inline]] inline bool MergeCoincidentEdge(uint16_t newEdge, uint16_t flags, uint16_t a, uint16_t b, const FixedPoint& ca,
                         const FixedPoint& cb, bool keepCounts) {
  if (V(a).firstEdge == kNoClipIndex) return false;
  return MergeCoincidentEdgeInRing(newEdge, flags, a, b, ca, cb, keepCounts);
}

// Takes the edge out of its list and gives it new vertices (and controls); it
// is deleted when it collapses or folds into an existing edge.
[[gnu::always_inline]] inline void ReplaceEdgeInline(uint16_t edge, uint16_t flags, uint16_t a, uint16_t b,
                                                     const FixedPoint* ca, const FixedPoint* cb, bool keepCounts) {
  if (a != b && V(a).firstEdge == kNoClipIndex && g_index.ok && E(edge).bucket != kNoClipIndex) {
    // No linked edge to fold into: the edge moves from its list to its new
    // one in a single filing.
    FixedPoint pa = ca ? *ca : V(a).point, pb = cb ? *cb : V(b).point;
    ClipEdge& e = E(edge);
    e.flags = static_cast<uint16_t>(flags & ~(kEdgeBInsideA | kEdgeAInsideB));
    if (!(e.flags & kEdgeCurve) && !keepCounts) e.flags &= 0x0007;
    SetEnds(e, a, b, pa, pb);
    FileEdge<true, false, true>(edge);
    return;
  }
  RemoveFromBucket(edge);
  FixedPoint pa = ca ? *ca : V(a).point, pb = cb ? *cb : V(b).point;
  if (a == b || MergeCoincidentEdge(edge, flags, a, b, pa, pb, keepCounts)) {
    DeleteEdge(edge);
    return;
  }
  ClipEdge& e = E(edge);
  e.flags = static_cast<uint16_t>(flags & ~(kEdgeBInsideA | kEdgeAInsideB));
  if (!(e.flags & kEdgeCurve) && !keepCounts) e.flags &= 0x0007;
  SetEnds(e, a, b, pa, pb);
  FileEdge(edge);
}

void ReplaceEdge(uint16_t edge, uint16_t flags, uint16_t a, uint16_t b, const FixedPoint* ca, const FixedPoint* cb,
                 bool keepCounts) {
  ReplaceEdgeInline(edge, flags, a, b, ca, cb, keepCounts);
}

}  // namespace

namespace {

// The larger vertex tolerance, for straight and curved edges alike.
constexpr int64_t kNearlyAlongTolerance = 64;

// FiledEdgesMayMeet's test for solid boxes that touch: those touching along
// one side only, where the set operations moved an outline or met segments
// near parallel (elsewhere the edges lie as the operands drew them, and the
// normalisation keeps the plain rule). Out of line: the walks' scans keep
// their values in registers.
[[gnu::noinline]] bool NearlyAlongTouchingSide(const FixedRect& r, const FixedRect& s) {
  bool touchingV = r.bottom <= s.top || s.bottom <= r.top, touchingH = r.right <= s.left || s.right <= r.left;
  if (touchingV && touchingH) return false;
  const int64_t rv = int64_t{r.bottom} - r.top, rh = int64_t{r.right} - r.left;
  const int64_t sv = int64_t{s.bottom} - s.top, sh = int64_t{s.right} - s.left;
  const int64_t te = touchingV ? rv : rh, le = touchingV ? rh : rv, tf = touchingV ? sv : sh, lf = touchingV ? sh : sv;
  // Neither box thinner across than the tolerance: neither far end comes
  // that near the other edge (the sum below is at least the thinner one).
  if (std::min(te, tf) >= kNearlyAlongTolerance) return false;
  // In floating point: the spans' products can pass 64 bits, and nothing
  // rests on the rounding near the threshold.
  return double(te) * double(lf) + double(tf) * double(le) < double(kNearlyAlongTolerance) * double(std::max(le, lf));
}

// EdgesMayMeet past its box test: edges sharing an end whose solid boxes
// only touch do not meet. Boxes touching along a side they share hold edges
// leaving the shared end the same way along it, one on each side: edge e
// rising t_e across over L_e along, f t_f over L_f, e's far end lies about
// t_e + t_f L_e / L_f from f's line. Where that (or the same for f's far
// end) comes within the vertex tolerance (64 units with curves), an
// overlap can lie within it, and the pair is tested. The walks over standing
// filings, whose boxes were tested as filed, use it alone.
[[gnu::always_inline]] inline bool FiledEdgesMayMeet(const FixedRect& r, const uint16_t* ends, const ClipEdge& f) {
  const FixedRect& s = f.bounds;
  bool shareVertex = ends[0] == f.end[0].vertex || ends[0] == f.end[1].vertex || ends[1] == f.end[0].vertex ||
                     ends[1] == f.end[1].vertex;
  if (!shareVertex) return true;
  bool touching = r.bottom <= s.top || s.bottom <= r.top || r.right <= s.left || s.right <= r.left;
  if (!touching) return true;
  bool solid = r.right > r.left && r.bottom > r.top && s.right > s.left && s.bottom > s.top;
  if (!solid) return true;
  if (g_normalizing || !(g_outlinesMoved | g_metNearParallel)) return false;
  return NearlyAlongTouchingSide(r, s);
}

// ClipEdgesMayMeet, inline in the intersection walks: e given by its box and
// end vertices.
[[gnu::always_inline]] inline bool EdgesMayMeet(const FixedRect& r, const uint16_t* ends, const ClipEdge& f) {
  const FixedRect& s = f.bounds;
  if (int64_t{r.left} - 16 > s.right || int64_t{s.left} - 16 > r.right || int64_t{r.top} - 16 > s.bottom ||
      int64_t{s.top} - 16 > r.bottom)
    return false;
  return FiledEdgesMayMeet(r, ends, f);
}

[[gnu::always_inline]] inline bool EdgesMayMeet(const ClipEdge& e, const ClipEdge& f) {
  uint16_t ends[2] = {e.end[0].vertex, e.end[1].vertex};
  return EdgesMayMeet(e.bounds, ends, f);
}

}  // namespace

bool ClipEdgesMayMeet(uint16_t ei, uint16_t fi) { return EdgesMayMeet(E(ei), E(fi)); }

// ---------------------------------------------------------------------------
// Crossing and overlapping edges

namespace {

struct Piece {
  uint16_t from, to;
  uint16_t flags;  // 0: the piece vanishes
  FixedPoint c0, c1;
  bool curve;
  int owner;  // 0 edge a, 1 edge b, 2 the common piece
};

// The flags of the piece that both edges share, or 0 when none remains.
// *towardsB is set when it should run the way b runs.
uint16_t CommonFlags(uint16_t fa, uint16_t fb, bool sameDirection, bool keepCounts, bool* towardsB) {
  *towardsB = false;
  int ca = EdgeCount(fa), cb = EdgeCount(fb);
  uint16_t curve = fa & kEdgeCurve;
  if (sameDirection) {
    uint16_t shared = SetBits(fa) & SetBits(fb);
    if (shared) {
      int count = ca + 1 + (keepCounts ? cb : 0);
      return static_cast<uint16_t>(curve | shared | (std::min(count, 127) << 9));
    }
    int count = keepCounts ? ca + cb : 0;
    return static_cast<uint16_t>(curve | SetBits(fa) | SetBits(fb) | (std::min(count, 127) << 9));
  }
  if (!keepCounts) return static_cast<uint16_t>(curve | 0x0007);
  if (ca == cb) return 0;
  bool bWins = cb > ca;
  *towardsB = bWins;
  int count = std::abs(ca - cb) - 1;
  return static_cast<uint16_t>(curve | (bWins ? SetBits(fb) : SetBits(fa)) | (count << 9));
}

// Applies a list of pieces: edge a takes its first own piece (or the common
// one), edge b likewise, and the rest become new edges.
int16_t ApplyPieces(uint16_t a, uint16_t b, const Piece* pieces, int n, bool keepCounts) {
  int forA = -1, forB = -1, common = -1;
  for (int i = 0; i < n; ++i) {
    if (pieces[i].owner == 0 && forA < 0) forA = i;
    if (pieces[i].owner == 1 && forB < 0) forB = i;
    if (pieces[i].owner == 2) common = i;
  }
  if (forA < 0)
    forA = common;
  else if (forB < 0)
    forB = common;
  for (int i = 0; i < n; ++i) {
    const Piece& p = pieces[i];
    uint16_t edge = i == forA ? a : (i == forB ? b : kNoClipIndex);
    if (edge != kNoClipIndex) {
      if (p.flags == 0)
        DeleteEdge(edge);
      else
        ReplaceEdge(edge, p.flags, p.from, p.to, p.curve ? &p.c0 : nullptr, p.curve ? &p.c1 : nullptr, keepCounts);
      continue;
    }
    if (p.flags == 0) continue;
    uint16_t out;
    int16_t err = p.curve ? AddCurveEdge(p.flags, p.from, p.to, p.c0, p.c1, keepCounts, &out)
                          : AddLineEdge(p.flags, p.from, p.to, keepCounts, &out);
    if (err) return err;
  }
  if (forA < 0) DeleteEdge(a);
  if (forB < 0) DeleteEdge(b);
  return 0;
}

void OrderOperands(uint16_t* a, uint16_t* b) {
  if (SetBits(E(*a).flags) == kEdgeOfB && SetBits(E(*b).flags) == kEdgeOfA) std::swap(*a, *b);
}

int16_t LineOverlap(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool* changed) {
  g_outlinesMoved = true;
  const ClipEdge &ea = E(a), &eb = E(b);
  uint16_t names[4] = {ea.end[0].vertex, ea.end[1].vertex, eb.end[0].vertex, eb.end[1].vertex};
  FixedPoint pts[4];
  for (int i = 0; i < 4; ++i) pts[i] = V(names[i]).point;
  {
    // Exactly collinear edges merge without moving a line.
    const int64_t dh = int64_t{pts[1].h} - pts[0].h, dv = int64_t{pts[1].v} - pts[0].v;
    for (int i = 2; i < 4; ++i)
      if (static_cast<__int128>(dh) * (int64_t{pts[i].v} - pts[0].v) !=
          static_cast<__int128>(dv) * (int64_t{pts[i].h} - pts[0].h))
        g_linesMoved = true;
  }
  bool aVertical = pts[0].h == pts[1].h, bVertical = pts[2].h == pts[3].h;
  int64_t bdh = std::abs(int64_t{pts[3].h} - pts[2].h), bdv = std::abs(int64_t{pts[3].v} - pts[2].v);
  bool useH = bdh > bdv && !aVertical && !bVertical;
  int64_t key[4], tie[4];
  for (int i = 0; i < 4; ++i) key[i] = useH ? pts[i].h : pts[i].v, tie[i] = useH ? pts[i].v : pts[i].h;
  if (key[1] < key[0])
    for (int64_t& k : key) k = -k;
  // Ends level on the sorting axis are ordered along a's direction on the
  // other axis: taken in the order of the edges, a's end could come first
  // where it lies beyond the other's, and the piece between them would then
  // cut back across the other edge.
  // An edge level on the other axis gives ties no direction there: they keep
  // the edges' order.
  const bool tieAlong = tie[1] != tie[0];
  if (tie[1] < tie[0])
    for (int64_t& k : tie) k = -k;
  int order[4] = {0, 1, 2, 3};
  std::stable_sort(order, order + 4,
                   [&](int x, int y) { return key[x] != key[y] ? key[x] < key[y] : tieAlong && tie[x] < tie[y]; });
  int code = (order[0] << 12) | (order[1] << 8) | (order[2] << 4) | order[3];
  bool same;
  switch (code) {
    case 0x0213: case 0x0231: case 0x2013: case 0x2031: same = true; break;
    case 0x0312: case 0x0321: case 0x3012: case 0x3021: same = false; break;
    default: return 0;
  }
  uint16_t fa = ea.flags, fb = eb.flags;
  uint16_t s1 = names[order[1]], s2 = names[order[2]];  // the common part, in a's direction
  Piece pieces[5];
  int n = 0;
  auto add = [&](uint16_t from, uint16_t to, uint16_t flags, int owner) {
    pieces[n++] = Piece{from, to, flags, {}, {}, false, owner};
  };
  if (order[0] == 0) add(names[0], s1, fa, 0);
  if (order[3] == 1) add(s2, names[1], fa, 0);
  if (same) {
    if (order[0] == 2) add(names[2], s1, fb, 1);
    if (order[3] == 3) add(s2, names[3], fb, 1);
  } else {
    if (order[3] == 2) add(names[2], s2, fb, 1);
    if (order[0] == 3) add(s1, names[3], fb, 1);
  }
  bool towardsB = false;
  uint16_t cf = noOverlapMerge ? 0 : CommonFlags(fa, fb, same, keepCounts, &towardsB);
  if (!same && towardsB)
    add(s2, s1, cf, 2);
  else
    add(s1, s2, cf, 2);
  *changed = true;
  return ApplyPieces(a, b, pieces, n, keepCounts);
}

}  // namespace

namespace {

using Int128 = __int128;

// Whether p lies within `units` of the line through q0 and q1.
template <int64_t units>
bool WithinOfLine(const FixedPoint& p, const FixedPoint& q0, const FixedPoint& q1) {
  int64_t dh = int64_t{q1.h} - q0.h, dv = int64_t{q1.v} - q0.v;
  Int128 cross = Int128(dh) * (int64_t{p.v} - q0.v) - Int128(dv) * (int64_t{p.h} - q0.h);
  if (cross < 0) cross = -cross;
  // |cross| / length <= units, compared squared; cross² can pass 128 bits
  // only when the distance is far beyond the tolerance.
  Int128 length2 = Int128(dh) * dh + Int128(dv) * dv;
  if (cross >= (Int128(1) << 62)) return cross / units <= length2 / (cross / units + 1);
  return cross * cross <= Int128(units * units) * length2;
}

// Whether p lies within the vertex tolerance (16 units) of the line through q0 and q1.
bool NearLine(const FixedPoint& p, const FixedPoint& q0, const FixedPoint& q1) { return WithinOfLine<16>(p, q0, q1); }

// A crossing kept off one of its segments' lines by more than its rounding
// (two units: a unit each way) bends that outline within the tolerance: the
// classification must then ask the arrangement, not the paths (see
// g_outlinesMoved).
void NoteCrossingOffItsLines(const FixedPoint& p, const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                             const FixedPoint& b1) {
  if (!WithinOfLine<2>(p, a0, a1) || !WithinOfLine<2>(p, b0, b1)) g_outlinesMoved = g_linesMoved = true;
}

// Whether p projects onto the segment q0 -> q1 (its ends included).
bool ProjectsOnto(const FixedPoint& p, const FixedPoint& q0, const FixedPoint& q1) {
  int64_t dh = int64_t{q1.h} - q0.h, dv = int64_t{q1.v} - q0.v;
  Int128 dot = Int128(dh) * (int64_t{p.h} - q0.h) + Int128(dv) * (int64_t{p.v} - q0.v);
  return dot >= 0 && dot <= Int128(dh) * dh + Int128(dv) * dv;
}

// The exact crossing of two segments that are not parallel, rounded to the
// nearest unit; 0 when the crossing lies beyond either segment.
int ExactCrossing(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0, const FixedPoint& b1,
                  FixedPoint* out) {
  int64_t dah = int64_t{a1.h} - a0.h, dav = int64_t{a1.v} - a0.v;
  int64_t dbh = int64_t{b1.h} - b0.h, dbv = int64_t{b1.v} - b0.v;
  int64_t wh = int64_t{a0.h} - b0.h, wv = int64_t{a0.v} - b0.v;
  Int128 d = Int128(dah) * dbv - Int128(dav) * dbh;
  if (d == 0) return 0;
  if (d < 0) d = -d, wh = -wh, wv = -wv;
  Int128 na = Int128(dbh) * wv - Int128(dbv) * wh, nb = Int128(dah) * wv - Int128(dav) * wh;
  if (na < 0 || na > d || nb < 0 || nb > d) return 0;
  auto along = [&](int64_t base, int64_t delta) {
    // base + delta·na/d to the nearest unit; |delta·na| < 2^33 · |d|.
    Int128 num = Int128(delta) * na;
    Int128 q = num >= 0 ? (num + d / 2) / d : (num - d / 2) / d;
    return static_cast<Fixed>(base + static_cast<int64_t>(q));
  };
  *out = {along(a0.v, dav), along(a0.h, dah)};
  return 1;
}

// Whether both ends of p0 -> p1 lie on one side of q0 -> q1's line, each
// beyond the vertex tolerance of it: the segment cannot reach that line.
bool ClearOfLine(const FixedPoint& p0, const FixedPoint& p1, const FixedPoint& q0, const FixedPoint& q1) {
  int64_t dh = int64_t{q1.h} - q0.h, dv = int64_t{q1.v} - q0.v;
  Int128 c0 = Int128(dh) * (int64_t{p0.v} - q0.v) - Int128(dv) * (int64_t{p0.h} - q0.h);
  Int128 c1 = Int128(dh) * (int64_t{p1.v} - q0.v) - Int128(dv) * (int64_t{p1.h} - q0.h);
  if (c0 == 0 || c1 == 0 || (c0 < 0) != (c1 < 0)) return false;
  return !NearLine(p0, q0, q1) && !NearLine(p1, q0, q1);
}

// Whether p lies within the vertex tolerance (16 units each way) of one of the four ends.
bool NearAnEnd(const FixedPoint& p, const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
               const FixedPoint& b1) {
  for (const FixedPoint* q : {&a0, &a1, &b0, &b1})
    if (std::abs(int64_t{q->v} - p.v) <= 16 && std::abs(int64_t{q->h} - p.h) <= 16) return true;
  return false;
}

// Segments within the slope tolerance of each other are answered as parallel
// by IntersectSegments: a crossing at the centre of the boxes' overlap, or a
// collinear overlap when one end lies near the other line. Cutting both edges
// at a point off them, or merging edges that part by more than the vertex
// tolerance, would move the operands' outlines and change their areas; such
// answers become the exact crossing (or none).
int KeepOutlines(int answer, const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0, const FixedPoint& b1,
                 FixedPoint* p) {
  if (answer == 1) {
    // Segments taken for parallel can have their ends on both sides of the
    // other's line by the error of a short one's slope: a crossing is kept
    // only where each reaches the other's line, or where it falls within the
    // vertex tolerance of an end (a near touch, which the end's vertex takes).
    if ((ClearOfLine(a0, a1, b0, b1) || ClearOfLine(b0, b1, a0, a1)) && !NearAnEnd(*p, a0, a1, b0, b1)) return 0;
    if (NearLine(*p, a0, a1) && NearLine(*p, b0, b1)) {
      NoteCrossingOffItsLines(*p, a0, a1, b0, b1);
      return 1;
    }
    FixedPoint exact;
    if (!ExactCrossing(a0, a1, b0, b1, &exact)) {
      // Parallel for the arithmetic too: keep the answer.
      Int128 d = Int128(int64_t{a1.h} - a0.h) * (int64_t{b1.v} - b0.v) -
                 Int128(int64_t{a1.v} - a0.v) * (int64_t{b1.h} - b0.h);
      return d == 0 ? 1 : 0;
    }
    *p = exact;
    return 1;
  }
  if (answer != 2) return answer;
  bool faithful = true;
  for (const FixedPoint* q : {&b0, &b1})
    if (ProjectsOnto(*q, a0, a1) && !NearLine(*q, a0, a1)) faithful = false;
  for (const FixedPoint* q : {&a0, &a1})
    if (ProjectsOnto(*q, b0, b1) && !NearLine(*q, b0, b1)) faithful = false;
  if (faithful) return 2;
  return ExactCrossing(a0, a1, b0, b1, p);
}

// True when each segment lies wholly on one side of the other's line, more
// than 32 units from it (by the L1 length, so at least that far): then the
// segments neither cross nor come within the parallel tolerance, and
// IntersectSegments would answer 0 after its longer tests.
bool ClearlyApart(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0, const FixedPoint& b1) {
  constexpr int64_t kReach = int64_t{1} << 30;
  auto side = [](const FixedPoint& p, const FixedPoint& q, int64_t dh, int64_t dv, int64_t margin) {
    int64_t cross = dh * (int64_t{q.v} - p.v) - dv * (int64_t{q.h} - p.h);
    return cross > margin ? 1 : (cross < -margin ? -1 : 0);
  };
  int64_t adh = int64_t{a1.h} - a0.h, adv = int64_t{a1.v} - a0.v;
  int64_t bdh = int64_t{b1.h} - b0.h, bdv = int64_t{b1.v} - b0.v;
  auto far = ClipSpanBeyond<kReach>;
  if (far(adh) | far(adv) | far(bdh) | far(bdv) | far(int64_t{b0.h} - a0.h) | far(int64_t{b0.v} - a0.v) |
      far(int64_t{b1.h} - a0.h) | far(int64_t{b1.v} - a0.v) | far(int64_t{a1.h} - b0.h) | far(int64_t{a1.v} - b0.v))
    return false;
  int64_t marginA = 32 * (std::abs(adh) + std::abs(adv)), marginB = 32 * (std::abs(bdh) + std::abs(bdv));
  int s0 = side(a0, b0, adh, adv, marginA), s1 = side(a0, b1, adh, adv, marginA);
  if (s0 == 0 || s0 != s1) return false;
  int t0 = side(b0, a0, bdh, bdv, marginB), t1 = side(b0, a1, bdh, bdv, marginB);
  return t0 != 0 && t0 == t1;
}

}  // namespace

// Segments clear of parallel: IntersectSegments' crossing comes out exactly
// at the shared end (which a vertex search finds unchanged).
bool ClipSegmentsMeetOnlyAtSharedEnd(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                                     const FixedPoint& b1, const FixedPoint& at) {
  if (at.v == kFixedMax || at.v == kFixedMin || at.h == kFixedMax || at.h == kFixedMin) return false;
  return ClipSegmentsClearOfParallel(a0, a1, b0, b1);
}

namespace {

// Segments on parallel lines, told in whole numbers when their spans lie
// within 2^29 (else false): such pairs are never clear of parallel, and the
// floating-point slope test is passed over. Shapes of straight lines often
// hold many of them (rectangles, copies moved or stepped).
[[gnu::always_inline]] inline bool ExactlyParallel(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                                                   const FixedPoint& b1) {
  int64_t adh = int64_t{a1.h} - a0.h, adv = int64_t{a1.v} - a0.v;
  int64_t bdh = int64_t{b1.h} - b0.h, bdv = int64_t{b1.v} - b0.v;
  if (ClipSpansBeyondReach(adh, adv, bdh, bdv)) return false;
  return adh * bdv == adv * bdh;
}

}  // namespace

namespace {

// The segments of a and b (a of the first operand when they are of both).
struct LinePair {
  uint16_t av0, av1, bv0, bv1;
  FixedPoint a0, a1, b0, b1;
  explicit LinePair(uint16_t a, uint16_t b) {
    const ClipEdge &ea = E(a), &eb = E(b);
    av0 = ea.end[0].vertex, av1 = ea.end[1].vertex, bv0 = eb.end[0].vertex, bv1 = eb.end[1].vertex;
    a0 = V(av0).point, a1 = V(av1).point, b0 = V(bv0).point, b1 = V(bv1).point;
  }
};

// A straight edge from -> to cut at x, a vertex other than its ends:
// ReplaceEdge to x and AddLineEdge on from x, inline.
[[gnu::always_inline]] inline int16_t CutLineEdgeAt(uint16_t edge, uint16_t from, uint16_t to, uint16_t x,
                                                    bool keepCounts) {
  const uint16_t flags = E(edge).flags;
  ReplaceEdgeInline(edge, flags, from, x, nullptr, nullptr, keepCounts);
  uint16_t out;
  return NewLineEdge(flags, x, to, keepCounts, &out);
}

// An end of one segment lying within rounding (2 units) of the other, at most
// 64 units each way from their crossing p: the crossing is taken there (the
// other is cut at that end, and the end's segment stays whole). Else -1. A
// crossing placed beside such an end leaves a piece a few units long between
// the outline and the end, and its rounding can put it on the far side of the
// end's other edge, turning that corner inside out.
int32_t EndOnTheOtherNear(const LinePair& s, const FixedPoint& p) {
  constexpr int64_t kReach = 64;
  // Ends at the extreme coordinates are never searched for, nor taken here.
  auto near = [&p](const FixedPoint& q) {
    return std::abs(int64_t{q.v} - p.v) <= kReach && std::abs(int64_t{q.h} - p.h) <= kReach &&
           q.v != kFixedMax && q.v != kFixedMin && q.h != kFixedMax && q.h != kFixedMin;
  };
  auto on = [](const FixedPoint& q, const FixedPoint& r0, const FixedPoint& r1) {
    return WithinOfLine<2>(q, r0, r1) && ProjectsOnto(q, r0, r1);
  };
  if (near(s.b0) && on(s.b0, s.a0, s.a1)) return s.bv0;
  if (near(s.b1) && on(s.b1, s.a0, s.a1)) return s.bv1;
  if (near(s.a0) && on(s.a0, s.b0, s.b1)) return s.av0;
  if (near(s.a1) && on(s.a1, s.b0, s.b1)) return s.av1;
  return -1;
}

// The cuts at a crossing p of the pair's segments. Out of line, so that the
// edge operations it holds are not copied into each of its callers.
[[gnu::noinline]] int16_t CutAtCrossing(const LinePair& s, uint16_t a, uint16_t b, FixedPoint p,
                                                    bool keepCounts, bool large, bool* touch) {
  const uint16_t av0 = s.av0, av1 = s.av1, bv0 = s.bv0, bv1 = s.bv1;
  {
    auto within = [&p](const FixedRect& r) {
      auto between = [](int64_t x, int64_t low, int64_t high) {
        return static_cast<uint64_t>(x - low + 1) <= static_cast<uint64_t>(high - low + 2);
      };
      return between(p.v, r.top, r.bottom) & between(p.h, r.left, r.right);
    };
    if (!within(E(a).bounds) || !within(E(b).bounds)) g_walkClearOfTouches = false;
  }
  // A crossing at one of the four ends is that vertex: a search finds the
  // nearest vertex, and no two searchable vertices share a point.
  uint16_t x;
  bool tookAnEnd = false;
  bool searchable = p.v != kFixedMax && p.v != kFixedMin && p.h != kFixedMax && p.h != kFixedMin;
  if (searchable && p == s.a0)
    x = av0;
  else if (searchable && p == s.a1)
    x = av1;
  else if (searchable && p == s.b0)
    x = bv0;
  else if (searchable && p == s.b1)
    x = bv1;
  else if (const int32_t end = searchable ? EndOnTheOtherNear(s, p) : -1; end >= 0) {
    x = static_cast<uint16_t>(end);
    tookAnEnd = true;
  } else {
    int32_t found = LookUpVertex(large, p);
    if (found == -1) return kMemoryFull;
    x = static_cast<uint16_t>(found & 0xFFFF);
  }
  bool atA = x == av0 || x == av1, atB = x == bv0 || x == bv1;
  if (atA != atB) g_walkClearOfTouches = false;
  if (atA && atB) return 0;
  if (tookAnEnd) g_outlinesMoved = g_linesMoved = true;
  if (!atA && x == bv1 && x != bv0) *touch = true;
  if (!atA)
    if (int16_t err = CutLineEdgeAt(a, av0, av1, x, keepCounts)) return err;
  if (!atB)
    if (int16_t err = CutLineEdgeAt(b, bv0, bv1, x, keepCounts)) return err;
  ClearFlagsBit1();
  return 0;
}

// What IntersectLineEdges found for a pair that meets (r: 1 a crossing at p,
// 2 an overlap): the cuts and merges. Out of line: most pairs handed to
// IntersectLineEdges are found apart, and their test is kept short.
[[gnu::noinline]] int16_t ApplyLineMeeting(uint16_t a, uint16_t b, int r, FixedPoint p, bool noOverlapMerge,
                                           bool keepCounts, bool large, bool* touch) {
  g_metNearParallel = true;
  const LinePair s(a, b);
  r = KeepOutlines(r, s.a0, s.a1, s.b0, s.b1, &p);
  if (r == 0) return 0;
  if (r == 2) {
    bool changed = false;
    int16_t err = LineOverlap(a, b, noOverlapMerge, keepCounts, &changed);
    if (changed) ClearFlagsBit1();
    return err;
  }
  return CutAtCrossing(s, a, b, p, keepCounts, large, touch);
}

}  // namespace

namespace {

// IntersectLineEdges for segments whose spans or offsets reach past the
// whole-number tests of its short path.
[[gnu::noinline]] int16_t IntersectFarLineEdges(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts,
                                                bool large, bool* touch) {
  g_walkClearOfTouches = false;
  const ClipEdge &ea = E(a), &eb = E(b);
  FixedPoint a0 = V(ea.end[0].vertex).point, a1 = V(ea.end[1].vertex).point;
  FixedPoint b0 = V(eb.end[0].vertex).point, b1 = V(eb.end[1].vertex).point;
  FixedPoint p;
  bool clear = !ExactlyParallel(a0, a1, b0, b1) && ClipSegmentsClearOfParallel(a0, a1, b0, b1);
  if (clear) {
    uint16_t av0 = ea.end[0].vertex, av1 = ea.end[1].vertex, bv0 = eb.end[0].vertex, bv1 = eb.end[1].vertex;
    // Pieces of two cut edges meet again at their cut: nothing more to find.
    auto searchable = [](const FixedPoint& q) {
      return q.v != kFixedMax && q.v != kFixedMin && q.h != kFixedMax && q.h != kFixedMin;
    };
    if ((av0 == bv0 || av0 == bv1) && searchable(a0)) return 0;
    if ((av1 == bv0 || av1 == bv1) && searchable(a1)) return 0;
    // The crossing test of IntersectSegmentsClearOfParallel, whose answer is
    // 0 when the crossing lies beyond either segment: most such pairs are
    // settled here without the call. Clear of parallel, the segments' spans
    // lie within 2^29 and the products within 64 bits.
    int64_t dah = int64_t{a1.h} - a0.h, dav = int64_t{a1.v} - a0.v;
    int64_t dbh = int64_t{b1.h} - b0.h, dbv = int64_t{b1.v} - b0.v;
    int64_t wv = int64_t{a0.v} - b0.v, wh = int64_t{a0.h} - b0.h;
    int64_t d = dah * dbv - dav * dbh;
    if (d < 0) d = -d, wv = -wv, wh = -wh;
    int64_t na = dbh * wv - dbv * wh, nb = dah * wv - dav * wh;
    if (na < 0 || na > d || nb < 0 || nb > d) return 0;
  } else if (ClearlyApart(a0, a1, b0, b1)) {
    // Only pairs near parallel need this test: the crossing test above
    // settles the others exactly, in fewer steps.
    return 0;
  }
  int r = clear ? IntersectSegmentsClearOfParallel(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &p)
                : IntersectSegments(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &p);
  if (r == 0) return 0;
  return ApplyLineMeeting(a, b, r, p, noOverlapMerge, keepCounts, large, touch);
}

// A crossing placed within 15 units of the exact one, which lies on both
// lines: each coordinate is off by at most |span| / d32 + 1.
[[gnu::always_inline]] inline bool CrossingOnBothLines(int64_t adh, int64_t adv, int64_t d32) {
  return std::abs(adh) + std::abs(adv) <= 13 * d32;
}

// IntersectLineEdges' pairs near parallel and not found apart: the full
// segment test. Out of line, as are the meetings below, so that the short
// test keeps its values in registers.
[[gnu::noinline]] int16_t MeetNearParallel(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool large,
                                           bool* touch) {
  const LinePair s(a, b);
  FixedPoint p;
  int r = IntersectSegments(s.a0.v, s.a0.h, s.a1.v, s.a1.h, s.b0.v, s.b0.h, s.b1.v, s.b1.h, &p);
  // Pieces sharing the vertex of their cut that meet there alone (pieces
  // often too short to be clear of parallel) leave the walk's vouch standing:
  // their edges were tested before the cut.
  const bool shared = s.av0 == s.bv0 || s.av0 == s.bv1 || s.av1 == s.bv0 || s.av1 == s.bv1;
  if (!shared || !(r == 0 || (r == 1 && (p == s.a0 || p == s.a1) && (p == s.b0 || p == s.b1))))
    g_walkClearOfTouches = false;
  if (r == 0) return 0;
  return ApplyLineMeeting(a, b, r, p, noOverlapMerge, keepCounts, large, touch);
}

// Segments clear of parallel whose crossing lies on both: the crossing as
// IntersectSegmentsClearOfParallel places it (it lies within both boxes).
[[gnu::noinline]] int16_t MeetAtClearCrossing(uint16_t a, uint16_t b, bool keepCounts, bool large, bool* touch) {
  const LinePair s(a, b);
  int64_t adh = int64_t{s.a1.h} - s.a0.h, adv = int64_t{s.a1.v} - s.a0.v;
  int64_t bdh = int64_t{s.b1.h} - s.b0.h, bdv = int64_t{s.b1.v} - s.b0.v;
  FixedPoint p;
  bool onBothLines = true;
  if (adv == 0 && bdh == 0) {
    p = {s.a0.v, s.b0.h};
  } else if (adh == 0 && bdv == 0) {
    p = {s.b0.v, s.a0.h};
  } else {
    int64_t wh = int64_t{s.a0.h} - s.b0.h, wv = int64_t{s.a0.v} - s.b0.v;
    int64_t d = adh * bdv - adv * bdh, na = bdh * wv - bdv * wh;
    if (d < 0) d = -d, na = -na;
    int64_t d32;
    p = SegmentPointAlong(s.a0.v, s.a0.h, s.a1.v, s.a1.h, na, d, &d32);
    onBothLines = CrossingOnBothLines(adh, adv, d32);
    // Off b's line by at most about 2.4 units (each coordinate by up to
    // span / d32 + 1) unless a's span passes d32 (see CrossingOnBothLines).
    if (onBothLines && std::abs(adh) + std::abs(adv) > d32) NoteCrossingOffItsLines(p, s.a0, s.a1, s.b0, s.b1);
  }
  // A crossing within the tolerance of both lines stands as it is. The rare
  // adjustment works on a copy, so that p needs no address: held in memory it
  // was written as two halves and read back whole, which stalls.
  if (!onBothLines) {
    FixedPoint moved = p;
    if (KeepOutlines(1, s.a0, s.a1, s.b0, s.b1, &moved) == 0) return 0;
    p = moved;
  }
  return CutAtCrossing(s, a, b, p, keepCounts, large, touch);
}

}  // namespace

namespace {

// What IntersectLineEdgesInline answers for a pair it found apart or meeting
// only at their shared cut, having changed nothing: the walk then goes on at
// once, with nothing to read again.
constexpr int16_t kPairApart = 1;

// Most pairs are settled from three cross products, found once: the two
// segments' and those of each with the offset between their starts. From
// them come both the crossing test of segments clear of parallel and the
// test for segments lying apart (ClearlyApart) of the others. Inline in the
// walk over the shared-span list, which tests most pairs: there a call, with
// its saved registers and copied arguments, costs a fifth of the test, and
// the walk hands over the edges' flags and ends it has read already.
[[gnu::always_inline]] inline int16_t IntersectLineEdgesInline(uint16_t a, uint16_t b, uint16_t aFlags,
                                                               uint16_t bFlags, const uint16_t* aEnds,
                                                               const uint16_t* bEnds, bool noOverlapMerge,
                                                               bool keepCounts, bool large, bool* touch) {
  *touch = false;
  // As OrderOperands: a of the first operand when they are of both.
  const bool swapped = SetBits(aFlags) == kEdgeOfB && SetBits(bFlags) == kEdgeOfA;
  if (swapped) std::swap(a, b);
  const ClipVertex* const vertices = g_tables.vertices;
  const uint16_t av0 = swapped ? bEnds[0] : aEnds[0], av1 = swapped ? bEnds[1] : aEnds[1];
  const uint16_t bv0 = swapped ? aEnds[0] : bEnds[0], bv1 = swapped ? aEnds[1] : bEnds[1];
  const int64_t a0v = vertices[av0].point.v, a0h = vertices[av0].point.h;
  const int64_t b0v = vertices[bv0].point.v, b0h = vertices[bv0].point.h;
  const int64_t adh = vertices[av1].point.h - a0h, adv = vertices[av1].point.v - a0v;
  const int64_t bdh = vertices[bv1].point.h - b0h, bdv = vertices[bv1].point.v - b0v;
  const int64_t wh = a0h - b0h, wv = a0v - b0v;
  // Spans and offsets within -2^28 ... 2^28 - 1, told at once: the products
  // below fit 64 bits, the spans lie within the reach of the slope test and
  // the other ends within ClearlyApart's.
  constexpr int64_t kBias = int64_t{1} << 28;
  if (static_cast<uint64_t>((adh + kBias) | (adv + kBias) | (bdh + kBias) | (bdv + kBias) | (wh + kBias) |
                            (wv + kBias)) >> 29)
    return IntersectFarLineEdges(a, b, noOverlapMerge, keepCounts, large, touch);
  const int64_t d = adh * bdv - adv * bdh;
  const int64_t na = bdh * wv - bdv * wh, nb = adh * wv - adv * wh;
  const int64_t dMin = std::min<int64_t>(d, 0), dMax = std::max<int64_t>(d, 0);
  // b0 and b1 lie -nb and d - nb across a's line (times a's length), a0 and
  // a1 na and na - d across b's: the walk's vouch that the touching-vertex
  // pass finds nothing stands while every end lies beyond kClearOfTouchReach
  // of the other line (by the L1 lengths, so at least that far).
  const int64_t lengthA = std::abs(adh) + std::abs(adv), lengthB = std::abs(bdh) + std::abs(bdv);
  auto endsClear = [&] {
    auto beyond = [](int64_t across, int64_t reach) {
      return static_cast<uint64_t>(across + reach) > 2 * static_cast<uint64_t>(reach);
    };
    const int64_t reachA = kClearOfTouchReach * lengthA, reachB = kClearOfTouchReach * lengthB;
    return beyond(nb, reachA) && beyond(d - nb, reachA) && beyond(na, reachB) && beyond(na - d, reachB);
  };
  // Exactly parallel segments are never clear of parallel.
  if (d != 0 && ClipSpansClearOfParallel(adh, adv, bdh, bdv)) {
    // Pieces of two cut edges meet again at their cut: nothing more to find.
    auto searchable = [](int64_t v, int64_t h) {
      return v != kFixedMax && v != kFixedMin && h != kFixedMax && h != kFixedMin;
    };
    if ((av0 == bv0 || av0 == bv1) && searchable(a0v, a0h)) return kPairApart;
    if ((av1 == bv0 || av1 == bv1) && searchable(a0v + adv, a0h + adh)) return kPairApart;
    if (!endsClear()) g_walkClearOfTouches = false;
    // The crossing lies on both segments when na and nb lie between 0 and d.
    const uint64_t span = static_cast<uint64_t>(dMax - dMin);
    if (static_cast<uint64_t>(na - dMin) > span || static_cast<uint64_t>(nb - dMin) > span) return kPairApart;
    return MeetAtClearCrossing(a, b, keepCounts, large, touch);
  }
  // ClearlyApart: b0 and b1 lie -nb and d - nb across a's line (times a's
  // length), a0 and a1 na and na - d across b's, each pair on one side beyond
  // the margin.
  const int64_t marginA = 32 * lengthA, marginB = 32 * lengthB;
  const bool bApart = (dMin - nb > marginA) | (dMax - nb < -marginA);
  const bool aApart = (na - dMax > marginB) | (na - dMin < -marginB);
  if (bApart & aApart) {
    if (!endsClear()) g_walkClearOfTouches = false;
    return kPairApart;
  }
  return MeetNearParallel(a, b, noOverlapMerge, keepCounts, large, touch);
}

}  // namespace

int16_t IntersectLineEdges(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool large, bool* touch) {
  const ClipEdge &ea = E(a), &eb = E(b);
  const uint16_t aEnds[2] = {ea.end[0].vertex, ea.end[1].vertex}, bEnds[2] = {eb.end[0].vertex, eb.end[1].vertex};
  const int16_t r =
      IntersectLineEdgesInline(a, b, ea.flags, eb.flags, aEnds, bEnds, noOverlapMerge, keepCounts, large, touch);
  return r == kPairApart ? 0 : r;
}

namespace {

// Cuts an edge into the pieces of a split curve (3 × count + 4 points).
int16_t CutCurveEdge(uint16_t edge, const FixedPoint* pts, int pieces, bool keepCounts) {
  uint16_t flags = E(edge).flags;
  uint16_t start = E(edge).end[0].vertex, end = E(edge).end[1].vertex;
  bool curve = flags & kEdgeCurve;
  int k = 0;
  auto straightShort = [&](int i) {
    BezierCurve c{pts[3 * i], pts[3 * i + 1], pts[3 * i + 2], pts[3 * i + 3]};
    return Within64(c.p0, c.p3) && IsCurveStraight(c);
  };
  while (k < pieces - 1 && straightShort(k)) ++k;
  if (k >= pieces - 1) return 0;
  int32_t found = FindOrAddVertex(true, pts[3 * k + 3]);
  if (found == -1) return kMemoryFull;
  uint16_t cut = static_cast<uint16_t>(found & 0xFFFF);
  if (cut != end) {
    if (curve)
      ReplaceEdge(edge, flags, start, cut, &pts[3 * k + 1], &pts[3 * k + 2], keepCounts);
    else
      ReplaceEdge(edge, flags, start, cut, nullptr, nullptr, keepCounts);
  }
  uint16_t from = cut;
  for (int i = k + 1; i < pieces; ++i) {
    uint16_t to;
    if (i == pieces - 1) {
      to = end;
    } else {
      found = FindOrAddVertex(true, pts[3 * i + 3]);
      if (found == -1) return kMemoryFull;
      to = static_cast<uint16_t>(found & 0xFFFF);
    }
    uint16_t out;
    int16_t err = curve ? AddCurveEdge(flags, from, to, pts[3 * i + 1], pts[3 * i + 2], keepCounts, &out)
                        : AddLineEdge(flags, from, to, keepCounts, &out);
    if (err) return err;
    from = to;
  }
  return 0;
}

int16_t CurveOverlap(uint16_t a, uint16_t b, int16_t code, Fixed ta0, Fixed ta1, Fixed tb0, Fixed tb1,
                     bool noOverlapMerge, bool keepCounts) {
  bool same = code == 0x0213 || code == 0x0231 || code == 0x2013 || code == 0x2031;
  BezierCurve ca, cb;
  ClipEdgeCurve(a, &ca);
  ClipEdgeCurve(b, &cb);
  uint16_t fa = E(a).flags, fb = E(b).flags;
  // Each curve cut at its overlap's ends: the piece before it (when the
  // overlap starts inside the curve), the overlap, and the piece after.
  struct Split {
    FixedPoint pts[10];
    int before = -1, common = 0, after = -1;  // piece indices, -1 none
  };
  auto split = [](const BezierCurve& c, Fixed t0, Fixed t1, Split* s) {
    Fixed params[2];
    int n = 0;
    if (t0 > 0) params[n++] = t0, s->before = 0, s->common = 1;
    if (t1 < kOne) params[n++] = t1, s->after = s->common + 1;
    if (n == 0) {
      s->pts[0] = c.p0, s->pts[1] = c.p1, s->pts[2] = c.p2, s->pts[3] = c.p3;
    } else {
      SplitCurveAtParams(c, params, n, s->pts);
    }
  };
  Split sa, sb;
  split(ca, ta0, ta1, &sa);
  split(cb, tb0, tb1, &sb);
  // The pieces are those of two straight edges in the same order: the
  // common piece runs between the ends named second and third along a, and
  // each edge keeps what lies beyond it, from its own end to that end. The
  // cuts are the other curve's ends, where they were found on the curve (a
  // vertex made at the cut point could lie further from that end than
  // vertices merge, since the point was found near a chord, and the other
  // outline would then break at both ends of the common piece). Where an
  // overlap starts at a curve's end and the other's end lies a little off
  // it, a straight piece joins the two.
  const uint16_t names[4] = {E(a).end[0].vertex, E(a).end[1].vertex, E(b).end[0].vertex, E(b).end[1].vertex};
  const int order[4] = {(code >> 12) & 15, (code >> 8) & 15, (code >> 4) & 15, code & 15};
  const uint16_t s1 = names[order[1]], s2 = names[order[2]];
  Piece pieces[5];
  int n = 0;
  auto add = [&](const Split& sp, int index, uint16_t from, uint16_t to, uint16_t flags, int owner) {
    if (from == to) return;
    if (index < 0)
      pieces[n++] = Piece{from, to, static_cast<uint16_t>(flags & ~kEdgeCurve), {}, {}, false, owner};
    else
      pieces[n++] = Piece{from, to, flags, sp.pts[3 * index + 1], sp.pts[3 * index + 2], true, owner};
  };
  if (order[0] == 0) add(sa, sa.before, names[0], s1, fa, 0);
  if (order[3] == 1) add(sa, sa.after, s2, names[1], fa, 0);
  if (same) {
    if (order[0] == 2) add(sb, sb.before, names[2], s1, fb, 1);
    if (order[3] == 3) add(sb, sb.after, s2, names[3], fb, 1);
  } else {
    if (order[3] == 2) add(sb, sb.before, names[2], s2, fb, 1);
    if (order[0] == 3) add(sb, sb.after, s1, names[3], fb, 1);
  }
  bool towardsB = false;
  uint16_t cf = noOverlapMerge ? 0 : CommonFlags(fa, fb, same, keepCounts, &towardsB);
  Piece common{s1, s2, static_cast<uint16_t>(cf ? cf | kEdgeCurve : 0), sa.pts[3 * sa.common + 1],
               sa.pts[3 * sa.common + 2], true, 2};
  if (!same && towardsB) {
    std::swap(common.from, common.to);
    std::swap(common.c0, common.c1);
  }
  pieces[n++] = common;
  return ApplyPieces(a, b, pieces, n, keepCounts);
}

}  // namespace

namespace {
// Whether curves whose search met pieces running along each other are cut
// where one passes to the other's side (see IntersectCurveEdges), and whether
// such a cut was made in the arrangement being built.
bool g_grazingSearch = true;
bool g_grazingCut = false;
}  // namespace

int16_t IntersectCurveEdges(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool* touch) {
  g_walkClearOfTouches = false;
  *touch = false;
  OrderOperands(&a, &b);
  BezierCurve ca, cb;
  ClipEdgeCurve(a, &ca);
  ClipEdgeCurve(b, &cb);
  bool bothCurves = (E(a).flags & kEdgeCurve) && (E(b).flags & kEdgeCurve);
  bool loopA = E(a).end[0].vertex == E(a).end[1].vertex, loopB = E(b).end[0].vertex == E(b).end[1].vertex;
  bool loopsApart = loopA && loopB && E(a).end[0].vertex != E(b).end[0].vertex;
  if (bothCurves && loopA == loopB && !loopsApart) {
    Fixed ta0, ta1, tb0, tb1;
    int16_t code = FindCurveOverlap(ca, nullptr, cb, nullptr, &ta0, &ta1, &tb0, &tb1);
    if (code) {
      *touch = true;
      ClearFlagsBit1();
      return CurveOverlap(a, b, code, ta0, ta1, tb0, tb1, noOverlapMerge, keepCounts);
    }
  }
  int16_t count = 0;
  IntersectCurves(ca, nullptr, cb, nullptr, 1024 << 16, &count);
  // Curves meeting at a very small angle run within the search's slack of
  // each other for a stretch, where it finds their crossing many times over
  // (and stops past 20) or not at all: the crossings are then told by the side
  // of one curve the other passes to. Cut wrongly or not at all, the outlines
  // break into slivers, or the pieces on both sides take one side's answer.
  if ((g_grazingSearch && CurveIntersectionBuffers().alongEachOther) || CurveIntersectionBuffers().tooManyCrossings) {
    int16_t grazing = 0;
    if (FindGrazingCrossings(ca, cb, count, &grazing) == kTooManyCrossings)
      IntersectCurves(ca, nullptr, cb, nullptr, 1024 << 16, &count);
    else
      count = grazing;
    if (grazing > 0 && CurveIntersectionBuffers().alongEachOther) g_grazingCut = true;
  }
  if (count == 0) return 0;
  *touch = true;
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  FixedPoint piecesA[100], piecesB[100];
  std::memcpy(piecesA, r.piecesA, sizeof piecesA);
  std::memcpy(piecesB, r.piecesB, sizeof piecesB);
  if (int16_t err = CutCurveEdge(a, piecesA, count + 1, keepCounts)) return err;
  if (int16_t err = CutCurveEdge(b, piecesB, count + 1, keepCounts)) return err;
  ClearFlagsBit1();
  return 0;
}

namespace {
// Per vertex, while the set operations link a few edges: bit (w mod 64) set
// once an edge between it and a higher vertex w has been linked.
std::vector<uint64_t> g_linkedTo;

// Out of line: the linking loop asks for a fold only where the far vertex is
// linked already (and with a few edges, only where the bits allow one),
// and keeps its registers for the linking.
[[gnu::noinline]] bool FoldIntoLinkedEdge(uint16_t edge, uint16_t a, uint16_t b, bool keepCounts) {
  const ClipEdge& e = E(edge);
  return MergeCoincidentEdge(edge, e.flags, a, b, e.end[0].control, e.end[1].control, keepCounts);
}
}  // namespace

int16_t LinkAllEdges(bool keepCounts) {
  // The set operations link every edge into rings that start empty, and an
  // edge folds only into a linked edge between the same two vertices. With a
  // few edges, most of them cut pieces whose far vertex is already linked,
  // the bits say where none was linked and the ring need not be walked for
  // one; with many, nearly every far vertex is still unlinked, which tells
  // as much, and the bits would cost more than the walks they spare.
  // (Normalisation may link into rings it has kept, and walks them always.)
  uint64_t* linkedTo = nullptr;
  if (!keepCounts && g_engine.edgeCount <= 48) {
    try {
      g_linkedTo.assign(g_engine.vertexCount, 0);
      linkedTo = g_linkedTo.data();
    } catch (const std::bad_alloc&) {
    }
  }
  auto linkAll = [&](auto withBits) -> int16_t {
    constexpr bool kBits = decltype(withBits)::value;
    for (int16_t i = 0; i < g_engine.edgeCount; ++i) {
      ClipEdge& e = E(static_cast<uint16_t>(i));
      if (e.flags == 0) continue;
      uint16_t edge = static_cast<uint16_t>(i);
      if constexpr (kBits) {
        const uint16_t a = e.end[0].vertex, b = e.end[1].vertex;
        // The bits are kept at the lower vertex of each pair.
        const uint16_t low = std::min(a, b);
        const uint64_t bit = uint64_t{1} << (std::max(a, b) & 63);
        if ((linkedTo[low] & bit) && V(b).firstEdge != kNoClipIndex && FoldIntoLinkedEdge(edge, a, b, keepCounts)) {
          DeleteEdge(edge);
          continue;
        }
        if (int16_t err = LinkEdgeEnd(edge, 0)) return err;
        if (int16_t err = LinkEdgeEnd(edge, 1)) return err;
        linkedTo[low] |= bit;
      } else {
        // A linked edge has both its ends in their rings: while the far vertex's
        // ring is empty, no linked edge runs between the two vertices.
        if (V(e.end[1].vertex).firstEdge != kNoClipIndex &&
            FoldIntoLinkedEdge(edge, e.end[0].vertex, e.end[1].vertex, keepCounts)) {
          DeleteEdge(edge);
          continue;
        }
        if (int16_t err = LinkEdgeEnd(edge, 0)) return err;
        if (int16_t err = LinkEdgeEnd(edge, 1)) return err;
      }
    }
    return 0;
  };
  return linkedTo ? linkAll(std::true_type{}) : linkAll(std::false_type{});
}

// ---------------------------------------------------------------------------
// The arrangement of two paths

namespace {

// GetSubPathBounds, called only when the bounds are to be worked out.
[[gnu::always_inline]] inline void BoundsOf(SubPathRecord* sp, FixedRect* out) {
  if (sp->flags & kSubPathBoundsValid)
    *out = sp->bounds;
  else
    GetSubPathBounds(sp, out);
}

void AddToWork(const FixedRect& r) {
  FixedRect& w = g_engine.workBounds;
  w.top = std::min(w.top, r.top);
  w.left = std::min(w.left, r.left);
  w.bottom = std::max(w.bottom, r.bottom);
  w.right = std::max(w.right, r.right);
}

int32_t MarkInteractingSubPaths(PathRecord* recordA, PathRecord* recordB) {
  g_engine.workBounds = {0x7FFF0000, 0x7FFF0000, static_cast<Fixed>(0x80010000), static_cast<Fixed>(0x80010000)};
  int32_t total = 0;
  int16_t na = recordA->subPathCount, nb = recordB->subPathCount;
  for (int16_t i = static_cast<int16_t>(na - 1); i >= 0; --i) {
    SubPathRecord* sa = SubPathOf(recordA, i);
    FixedRect ra;
    BoundsOf(sa, &ra);
    FixedRect grown = GrownRect(ra, 16);
    for (int16_t j = 0; j < nb; ++j) {
      SubPathRecord* sb = SubPathOf(recordB, j);
      FixedRect rb;
      BoundsOf(sb, &rb);
      if (!RectsMeet(grown, rb)) continue;
      if (!(sb->flags & kSubPathCrossesSomething)) {
        sb->flags |= kSubPathCrossesSomething;
        AddToWork(rb);
        total += SubPathAnchorCount(sb);
      }
      sa->flags |= kSubPathCrossesSomething;
    }
    if (sa->flags & kSubPathCrossesSomething) {
      AddToWork(ra);
      total += SubPathAnchorCount(sa);
    }
  }
  return total;
}

// The cells the path's interacting sub-paths pass through, as bits (cell k
// at bit k); `bit` names the operand whose points' buckets are kept.
uint16_t MarkGridCells(PathRecord* record, uint16_t bit) {
  PointBuckets& kept = g_pointBuckets[bit - 1];
  kept.used = 0;
  kept.ok = true;
  uint16_t cells = 0;
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = SubPathOf(record, i);
    if (!(sp->flags & kSubPathCrossesSomething)) continue;
    const FixedPoint* p = SubPathPoints(sp);
    int32_t anchors = SubPathAnchorCount(sp);
    if (IsBezierSubPath(sp)) {
      for (int32_t k = 0; k + 1 < anchors; ++k) {
        BezierCurve c{p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
        FixedRect r;
        GetCurveBounds(c, &r);
        cells |= kCellSpans.mask[BucketOfPoint({r.top, r.left})][BucketOfPoint({r.bottom, r.right})];
      }
      continue;
    }
    if (anchors <= 0) continue;
    uint16_t* out = nullptr;
    if (kept.ok) {
      try {
        size_t at = kept.used;
        if (kept.cells.size() < at + static_cast<size_t>(anchors)) kept.cells.resize(at + static_cast<size_t>(anchors));
        kept.used = at + static_cast<size_t>(anchors);
        out = kept.cells.data() + at;
      } catch (const std::bad_alloc&) {
        kept.ok = false;
      }
    }
    // Each point's bucket is found once, as the end of one segment and the
    // start of the next. The bucket edges in a local: the stores of the
    // buckets would otherwise have the work area read again for every point.
    const BucketEdges edges(g_engine.workBounds.left, g_engine.workBounds.top, g_engine.bucketWidth,
                            g_engine.bucketHeight);
    uint16_t from = edges.Of(p[0]);
    if (out) out[0] = from;
    for (int32_t k = 0; k + 1 < anchors; ++k) {
      uint16_t to = edges.Of(p[k + 1]);
      if (out) out[k + 1] = to;
      cells |= kCellSpans.mask[from][to];
      from = to;
    }
  }
  return cells;
}

// The points of one sub-path as vertices and edges; `buckets`, when known,
// the straight points' buckets. One copy for straight sub-paths with buckets,
// whose loop then tests nothing else.
template <bool kBezier, bool kBuckets, bool kRoom = false>
[[gnu::always_inline]] inline int16_t AddSubPathEdges(const FixedPoint* p, int32_t anchors, const uint16_t* buckets,
                                                      uint16_t set, bool large) {
  const FixedPoint start = kBezier ? p[1] : p[0];
  int32_t v = LookUpVertex<kRoom>(kBezier || large, start, kBuckets ? buckets[0] : -1);
  if (v == -1) return kMemoryFull;
  uint16_t prev = static_cast<uint16_t>(v & 0xFFFF);
  // A closing point on a start that made a vertex of its own finds that
  // vertex, the only one lying exactly there: the search is spared.
  const bool startIsOwnVertex = v >= 0 && (kRoom || (start.v != kFixedMax && start.v != kFixedMin &&
                                                    start.h != kFixedMax && start.h != kFixedMin));
  const uint16_t startVertex = prev;
  auto enter = [&](int32_t k, int32_t vertex) __attribute__((always_inline)) -> int16_t {
    if (vertex == -1) return kMemoryFull;
    uint16_t cur = static_cast<uint16_t>(vertex & 0xFFFF), out;
    int16_t err = kBezier ? AddCurveEdge(kEdgeCurve | set, prev, cur, p[3 * k - 1], p[3 * k], false, &out)
                          : NewLineEdge<false, kRoom>(set, prev, cur, false, &out);
    prev = cur;
    return err;
  };
  // The path is locked for the whole operation: its points stay put.
  for (int32_t k = 1; k + 1 < anchors; ++k) {
    FixedPoint at = kBezier ? p[3 * k + 1] : p[k];
    if (int16_t err = enter(k, LookUpVertex<kRoom>(kBezier || large, at, kBuckets ? buckets[k] : -1))) return err;
  }
  if (anchors < 2) return 0;
  const int32_t last = anchors - 1;
  const FixedPoint end = kBezier ? p[3 * last + 1] : p[last];
  return enter(last, startIsOwnVertex && end == start
                         ? startVertex
                         : LookUpVertex<kRoom>(kBezier || large, end, kBuckets ? buckets[last] : -1));
}

// Whether the `anchors` points of a sub-path with bounds `r` can be entered,
// each as a new vertex and an edge, with no table growing and no strip
// filling, and all lie off the extreme coordinates: their loop then tests
// none of that point by point. No strip holds more than all of the
// operation's vertices.
[[gnu::always_inline]] inline bool RoomForVertices(int32_t anchors, const FixedRect& r) {
  if (r.top == kFixedMin || r.left == kFixedMin || r.bottom == kFixedMax || r.right == kFixedMax) return false;
  const ClipEngineState& s = g_engine;
  const VertexCells& c = g_vertexCells;
  const int64_t vertices = int64_t{s.vertexCount} + anchors, edges = int64_t{s.edgeCount} + anchors;
  return vertices <= std::min<int32_t>(s.vertexCapacity, 0xFFFE) && vertices <= kStripLimit &&
         vertices <= static_cast<int64_t>(c.next.size()) && 2 * (int64_t{c.filed} + anchors) <= int64_t{c.mask} + 1 &&
         edges <= std::min<int32_t>(s.edgeCapacity, 0x7FFE);
}

int16_t EnterPathEdges(PathRecord* record, uint16_t set, bool large) {
  const PointBuckets& kept = g_pointBuckets[set - 1];
  size_t keptAt = 0;
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = SubPathOf(record, i);
    if (!(sp->flags & kSubPathCrossesSomething)) continue;
    bool bezier = IsBezierSubPath(sp);
    int32_t anchors = SubPathAnchorCount(sp);
    if (anchors == 0) continue;
    const uint16_t* buckets = nullptr;
    if (!bezier && anchors > 0 && kept.ok) {
      buckets = kept.cells.data() + keptAt;
      keptAt += static_cast<size_t>(anchors);
    }
    const FixedPoint* p = SubPathPoints(sp);
    const bool room = buckets && (sp->flags & kSubPathBoundsValid) && RoomForVertices(anchors, sp->bounds);
    int16_t err = bezier    ? AddSubPathEdges<true, false>(p, anchors, nullptr, set, large)
                  : room    ? AddSubPathEdges<false, true, true>(p, anchors, buckets, set, large)
                  : buckets ? AddSubPathEdges<false, true>(p, anchors, buckets, set, large)
                            : AddSubPathEdges<false, false>(p, anchors, nullptr, set, large);
    if (err) return err;
  }
  return 0;
}

int16_t AddPathEdges(PathRecord* record, uint16_t set, bool large) {
  int16_t err = EnterPathEdges(record, set, large);
  // The sub-paths entered with room made leave their edges' slots uncounted.
  g_index.used = std::max<int32_t>(g_index.used, g_engine.edgeCount);
  return err;
}

// Whether a list holds edges that may meet the other operand's: the shared-span
// list, or a cell both operands use (the other-span list does not).
bool InSharedCell(uint16_t bucket) {
  return bucket <= kSpanBoth && (((uint32_t{g_sharedCells} | 1u << kSpanBoth) >> bucket) & 1);
}

// The edges of list `list` filed before `below` (so lying after the walk's
// position) whose boxes meet `box`, in list order.
// Cells none of whose edges carries a set bit of `wanted` are passed over.
void GatherCandidates(uint16_t list, uint16_t second, uint32_t below, const FixedRect& box, uint8_t wanted,
                      std::vector<uint16_t>* out, std::vector<uint16_t>* secondOut) {
  EdgeIndex& x = g_index;
  out->clear();
  secondOut->clear();
  if (++x.query == 0) {
    std::fill(x.mark.begin(), x.mark.end(), 0);
    x.query = 1;
  }
  // An edge carrying none of the wanted set bits partners nothing here: for
  // the set operations an edge keeps its set bits until it is filed again,
  // and its entries then go stale. (Normalisation wants every edge.)
  // Answers whether the entry was found stale (its edge filed again or taken
  // out since): it then stays so for the rest of the operation.
  auto consider = [&](const EdgeIndex::Entry& entry) -> bool {
    if (wanted != 3 && !(entry.set & wanted)) return false;
    // The entry's own copy of the box first: it stands while the stamp does.
    const FixedRect& r = entry.box;
    if (r.left > box.right || r.right < box.left || r.top > box.bottom || r.bottom < box.top) return false;
    uint16_t f = entry.edge;
    if (entry.stamp != x.stamp[f]) return true;
    if (entry.stamp >= below || x.mark[f] == x.query) return false;
    uint16_t in = E(f).bucket;
    if (in != list && in != second) return false;
    x.mark[f] = x.query;
    try {
      (in == list ? out : secondOut)->push_back(f);
    } catch (const std::bad_alloc&) {
      x.ok = false;
    }
    return false;
  };
  for (const EdgeIndex::Entry& entry : x.wide) consider(entry);
  int32_t c0 = IndexColumn(box.left), c1 = IndexColumn(box.right), r0 = IndexRow(box.top), r1 = IndexRow(box.bottom);
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      int32_t cell = col + row * x.columns;
      if (!(x.sets[cell] & wanted)) continue;
      // Stale entries found are taken out of their cell's list, so that later
      // searches (which would pass over them) do not read them again.
      int32_t* link = &x.heads[cell];
      for (int32_t k = *link; k >= 0; k = *link) {
        EdgeIndex::Entry& entry = x.pool[k];
        if (consider(entry))
          *link = entry.next;
        else
          link = &entry.next;
      }
    }
  auto newestFirst = [&](uint16_t p, uint16_t q) { return x.stamp[p] > x.stamp[q]; };
  std::sort(out->begin(), out->end(), newestFirst);
  std::sort(secondOut->begin(), secondOut->end(), newestFirst);
}

// What GatherCandidates(list, kNoClipIndex, counter + 1, box, ...) finds once
// edges were filed after an earlier gathering over the same box, `before`
// (that gathering's edges of `list`, newest first, made when the counter
// stood at `filedBy`, the pool and the wide list holding `poolFrom` and
// `wideFrom` entries): an edge filed since has its one standing entry among
// the new ones, and the others are the earlier edges whose filings still
// stand. Newest first, so the new ones lead.
void GatherAgainAfterFilings(uint16_t list, const FixedRect& box, uint8_t wanted, size_t poolFrom, size_t wideFrom,
                             uint32_t filedBy, const std::vector<uint16_t>& before, std::vector<uint16_t>* out) {
  EdgeIndex& x = g_index;
  out->clear();
  if (++x.query == 0) {
    std::fill(x.mark.begin(), x.mark.end(), 0);
    x.query = 1;
  }
  auto consider = [&](const EdgeIndex::Entry& entry) {
    if (wanted != 3 && !(entry.set & wanted)) return;
    const FixedRect& r = entry.box;
    if (r.left > box.right || r.right < box.left || r.top > box.bottom || r.bottom < box.top) return;
    uint16_t f = entry.edge;
    if (entry.stamp != x.stamp[f] || x.mark[f] == x.query || E(f).bucket != list) return;
    x.mark[f] = x.query;
    try {
      out->push_back(f);
    } catch (const std::bad_alloc&) {
      x.ok = false;
    }
  };
  for (size_t k = wideFrom, n = x.wide.size(); k < n; ++k) consider(x.wide[k]);
  for (size_t k = poolFrom, n = x.pool.size(); k < n; ++k) consider(x.pool[k]);
  std::sort(out->begin(), out->end(), [&](uint16_t p, uint16_t q) { return x.stamp[p] > x.stamp[q]; });
  try {
    for (uint16_t f : before)
      if (uint32_t stamp = x.stamp[f]; stamp != 0 && stamp <= filedBy) out->push_back(f);
  } catch (const std::bad_alloc&) {
    x.ok = false;
  }
}

// Whether no edge carrying a set bit of `wanted` can be gathered in `box`:
// none of its cells holds one and no edge is filed as wide.
[[gnu::always_inline]] inline bool NoPartnerCellNear(const FixedRect& box, uint8_t wanted) {
  const EdgeIndex& x = g_index;
  if (!x.wide.empty()) return false;
  int32_t c0 = IndexColumn(box.left), c1 = IndexColumn(box.right), r0 = IndexRow(box.top), r1 = IndexRow(box.bottom);
  for (int32_t row = r0; row <= r1; ++row) {
    const uint8_t* sets = x.sets.data() + static_cast<size_t>(row) * x.columns;
    for (int32_t col = c0; col <= c1; ++col)
      if (sets[col] & wanted) return false;
  }
  return true;
}

// How far beyond an edge's box the gathered edges reach: cuts move an edge's
// ends by up to the vertex tolerance, and the boxes are compared with a margin
// of 16; past this the edges are gathered again.
constexpr Fixed kGatherMargin = 16 + 4 * 64;

[[gnu::always_inline]] inline FixedRect Grown(const FixedRect& r, int64_t by) {
  auto clamp = [](int64_t x) { return static_cast<Fixed>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
  return {clamp(r.top - by), clamp(r.left - by), clamp(r.bottom + by), clamp(r.right + by)};
}

[[gnu::always_inline]] inline bool Contains(const FixedRect& outer, const FixedRect& inner) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

// Each edge filed again leaves its earlier filing behind, which every later
// walk would pass over; after this many new filings those are dropped (the
// order of the rest is kept).
constexpr int32_t kSweepFilingsAfter = 16;

[[gnu::noinline]] void SweepSupersededFilings() {
  const uint32_t* stamps = g_index.stamp.data();
  for (auto& filings : g_sharedFilings.partnersOf)
    filings.erase(std::remove_if(filings.begin() + (filings.empty() ? 0 : 1), filings.end(),
                                 [stamps](const SharedListFilings::Entry& x) { return stamps[x.edge] != x.stamp; }),
                  filings.end());
  g_sharedFilings.addedSinceSweep = 0;
}

// A box's reach as the filing scan compares it, in one lane-wise comparison:
// a box {top, left, bottom, right} misses it where its top or left lies past
// the reach's bottom or right (lanes 0 and 1), or its bottom or right before
// the reach's top or left (lanes 2 and 3). The latter are compared as bitwise
// complements, which turn "before" into "past" without overflow: the
// filings hold their bottom and right so. Held to 32 bits, which no box lies
// beyond. The complement of top - 16 is that of top plus 16, so all four
// lanes are one addition of 16, held at the largest value where it would
// pass it: a few vector steps in place of four clamps through 64 bits.
[[gnu::always_inline]] inline __m128i FilingReachOf(const FixedRect& r) {
  const __m128i box = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&r));
  // {bottom, right, ~top, ~left}
  const __m128i from = _mm_xor_si128(_mm_shuffle_epi32(box, _MM_SHUFFLE(1, 0, 3, 2)), _mm_setr_epi32(0, 0, -1, -1));
  const __m128i sum = _mm_add_epi32(from, _mm_set1_epi32(16));
  const __m128i past = _mm_cmpgt_epi32(from, _mm_set1_epi32(INT32_MAX - 16));
  return _mm_or_si128(_mm_andnot_si128(past, sum), _mm_and_si128(past, _mm_set1_epi32(INT32_MAX)));
}

// The newest filing between entries (the first entry, which ends the scans)
// and `entry` (both left out) that still stands (its edge not filed again nor
// taken out since) and whose box comes within 16 units of the box `reach` was
// made from, or null. Out of line, so that the scan keeps its values in
// registers; answered by address, so that neither side turns positions into
// addresses and back. A box's test is one lane-wise comparison and one branch.
[[gnu::noinline]] const SharedListFilings::Entry* PreviousStandingFiling(const SharedListFilings::Entry* entries,
                                                                        const SharedListFilings::Entry* entry,
                                                                        __m128i reach) {
  const uint32_t* stamps = g_index.stamp.data();
  // The first entry, whose box passes every test, ends the scan: only a box
  // that passes is asked whether it is the first.
  for (;;) {
    --entry;
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry->key));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(s, reach)) != 0) continue;
    if (entry == entries) return nullptr;
    if (stamps[entry->edge] == entry->stamp) return entry;
  }
}

// Intersects every live edge with the edges of its list and of the shared list;
// `other` picks the partners (an edge of the other set for the set
// operations). Stops early when `stopAtTouch` and a touch was seen.
//
// Each list is walked in its own order from the head, as a linked walk would
// go: an edge filed meanwhile (at a head) is not met, and when the edge that
// followed the partner in the list is e itself and e was filed again, the
// walk goes on from e's new place. Only the edges whose boxes can meet e's are
// visited, found through the grid.
// partner(flags, f): whether f partners an edge of those flags.
// partnerSets(e): the set bits of which a partner of e carries at least one.
template <typename Partner, typename PartnerSets, typename Progress>
int16_t IntersectAllEdges(bool large, bool keepCounts, bool stopAtTouch, bool* touchOut, Partner partner,
                          PartnerSets partnerSets, Progress progress, bool onlySharedCells, int32_t firstEdge) {
  // `straight`: neither edge is a curve, told by the walks from the flags they hold.
  auto meetAs = [&](uint16_t e, uint16_t f, bool straight, bool* stop) -> int16_t {
    bool touch = false;
    int16_t err = straight ? IntersectLineEdges(e, f, false, keepCounts, large, &touch)
                           : IntersectCurveEdges(e, f, false, keepCounts, &touch);
    if (err) return err;
    if (touch && touchOut) *touchOut = true;
    *stop = stopAtTouch && touch;
    return 0;
  };
  // meetAs with the straight pairs' test inline, for the walk over the
  // shared-span list, which tests most pairs: e's flags and ends as that walk
  // holds them, and f's. The walk reads e's again whenever an edge was filed:
  // new ends are always filed, and while the arrangement is built (no rings
  // linked yet, so nothing folds into a linked edge) so are new flags.
  // The operation's settings are copies: held by reference they were read
  // through two addresses at every pair.
  auto meetInline = [keepCounts, large, stopAtTouch, touchOut](uint16_t e, uint16_t f, uint16_t eFlags,
                                                               const uint16_t* eEnds, const ClipEdge& other,
                                                               bool* stop) -> int16_t {
    bool touch = false;
    const uint16_t fFlags = other.flags, fEnds[2] = {other.end[0].vertex, other.end[1].vertex};
    int16_t err = !((eFlags | fFlags) & kEdgeCurve)
                      ? IntersectLineEdgesInline(e, f, eFlags, fFlags, eEnds, fEnds, false, keepCounts, large, &touch)
                      : IntersectCurveEdges(e, f, false, keepCounts, &touch);
    if (err) return err;  // kPairApart as well: nothing changed
    if (touch && touchOut) *touchOut = true;
    *stop = stopAtTouch && touch;
    return 0;
  };
  auto meet = [&](uint16_t e, uint16_t f, bool* stop) -> int16_t {
    return meetAs(e, f, !(E(e).flags & kEdgeCurve) && !(E(f).flags & kEdgeCurve), stop);
  };
  auto walkFrom = [&](uint16_t e, uint16_t f, bool* stop) __attribute__((always_inline)) -> int16_t {
    // e's box and ends, read again after each meeting: only a meeting changes them.
    const ClipEdge* edges = g_tables.edges;
    if (edges[e].flags == 0) return 0;
    FixedRect box = edges[e].bounds;
    uint16_t flags = edges[e].flags;
    uint16_t ends[2] = {edges[e].end[0].vertex, edges[e].end[1].vertex};
    const uint16_t list = f != kNoClipIndex ? edges[f].bucket : kNoClipIndex;
    while (f != kNoClipIndex) {
      const ClipEdge& other = edges[f];
      uint16_t nextF = other.link;
      if (other.flags != 0 && f != e && partner(flags, other) && EdgesMayMeet(box, ends, other)) {
        if (int16_t err = meetAs(e, f, !((flags | other.flags) & kEdgeCurve), stop)) return err;
        if (*stop) return 0;
        edges = g_tables.edges;
        if (edges[e].flags == 0) break;
        // Where f was followed by e, filed again in another list, the walk
        // goes on there and passes over the rest of this one: the walk no
        // longer vouches for the touching-vertex pass.
        if (nextF == e && edges[e].bucket != list) g_walkClearOfTouches = false;
        flags = edges[e].flags;
        box = edges[e].bounds;
        ends[0] = edges[e].end[0].vertex, ends[1] = edges[e].end[1].vertex;
      }
      f = nextF;
    }
    return 0;
  };
  // walkFrom over the whole shared-span list for the set operations, whose
  // partners are the edges of the other operand: until e meets an edge
  // nothing changes, so the list's partners of e's operand are read from the
  // recorded filings, box first; from the first meeting on the list is walked
  // link by link as before.
  auto walkShared = [&](uint16_t e, bool* stop) -> int16_t {
    const ClipEdge* edges = g_tables.edges;
    if (edges[e].flags == 0) return 0;
    uint16_t set = SetBits(edges[e].flags);
    if (!g_sharedFilings.on || !g_sharedFilings.ok || !g_index.ok || (set != kEdgeOfA && set != kEdgeOfB))
      return walkFrom(e, g_tables.heads[kSpanBoth], stop);
    if (g_sharedFilings.addedSinceSweep >= kSweepFilingsAfter) SweepSupersededFilings();
    const SharedListFilings::Entries& filings = g_sharedFilings.partnersOf[set - 1];
    FixedRect r = edges[e].bounds;
    __m128i reach = FilingReachOf(r);
    uint16_t flags = edges[e].flags;
    uint16_t ends[2] = {edges[e].end[0].vertex, edges[e].end[1].vertex};
    // Recording a filing may move the filings: the place is found again
    // after each meeting that filed an edge.
    const SharedListFilings::Entry* first = filings.data();
    for (const SharedListFilings::Entry* at = first + filings.size();
         (at = PreviousStandingFiling(first, at, reach)) != nullptr;) {
      uint16_t f = at->edge;
      const ClipEdge& other = edges[f];
      if (other.flags == 0 || f == e || !partner(flags, other) || !FiledEdgesMayMeet(r, ends, other)) continue;
      uint16_t nextF = other.link;
      uint32_t filings0 = g_index.counter, filedE = g_index.stamp[e];
      if (int16_t err = meetInline(e, f, flags, ends, other, stop)) {
        // Found apart: nothing changed, and the scan goes on.
        if (err == kPairApart) continue;
        return err;
      }
      if (*stop) return 0;
      // The list after f holds the older filings still standing, and the walk
      // goes on through them: with e as it stands now, when the meeting
      // changed it. Where f was followed by e itself, filed again meanwhile, a
      // linked walk goes on from e's new place, and so does this one.
      if (!g_index.ok || !g_sharedFilings.ok) {
        g_walkClearOfTouches = false;
        return walkFrom(e, nextF, stop);
      }
      edges = g_tables.edges;
      if (edges[e].flags == 0) return 0;
      if (g_index.counter != filings0) {
        if (nextF == e && g_index.stamp[e] != filedE) {
          // As in walkFrom: e filed in another list passes over the rest of this one.
          if (edges[e].bucket != kSpanBoth) g_walkClearOfTouches = false;
          return walkFrom(e, nextF, stop);
        }
        at = filings.data() + (at - first);
        first = filings.data();
        r = edges[e].bounds;
        reach = FilingReachOf(r);
        flags = edges[e].flags;
        ends[0] = edges[e].end[0].vertex, ends[1] = edges[e].end[1].vertex;
      }
    }
    return 0;
  };
  std::vector<uint16_t>&candidates = g_index.candidates, &shared = g_index.shared, &unused = g_index.unused;
  // A few edges are quicker walked whole than searched.
  bool few = g_engine.edgeCount <= kFewEdges;
  if (few && onlySharedCells) {
    // The walks below for a few edges of the set operations: each edge's own
    // list, then the shared-span list. Out of line, so that the searched
    // walks below keep their values in registers. The filings are recorded
    // from here on: the shared list holds them in filing order, newest first,
    // whenever they are read.
    if (g_sharedFilings.wanted && !g_sharedFilings.on && g_index.ok) StartSharedFilings();
    return [&]() __attribute__((noinline)) -> int16_t {
      for (int32_t ei = firstEdge; ei < g_engine.edgeCount; ++ei) {
        uint16_t e = static_cast<uint16_t>(ei);
        if (int16_t err = progress(ei)) return err;
        if (E(e).flags == 0) continue;
        uint16_t own = E(e).bucket;
        if (!InSharedCell(own)) continue;
        bool stop = false;
        if (own != kSpanBoth) {
          if (int16_t err = walkFrom(e, g_tables.heads[own], &stop)) return err;
          if (stop) return 0;
        }
        if (int16_t err = walkShared(e, &stop)) return err;
        if (stop) return 0;
      }
      return 0;
    }();
  }
  if (!few) BuildEdgeIndex();
  for (int32_t ei = firstEdge; ei < g_engine.edgeCount; ++ei) {
    uint16_t e = static_cast<uint16_t>(ei);
    if (int16_t err = progress(ei)) return err;
    if (E(e).flags == 0) continue;
    uint16_t own = E(e).bucket;
    if (onlySharedCells && !InSharedCell(own)) continue;
    // Both lists' partners in one search; the shared list's stand while
    // nothing was filed meanwhile.
    uint32_t gatheredAt = 0;
    size_t poolAt = 0, wideAt = 0;
    uint8_t wanted = 3;
    bool searched = g_index.ok && g_index.built && !few;
    FixedRect gatheredBox = searched ? Grown(E(e).bounds, kGatherMargin) : FixedRect{};
    if (searched) {
      wanted = partnerSets(e);
      // No cell about e holds an edge that could partner it: the searches
      // would gather nothing, and e meets nothing.
      if (g_index.ok && NoPartnerCellNear(gatheredBox, wanted)) continue;
      gatheredAt = g_index.counter;
      GatherCandidates(own == kSpanBoth ? kNoClipIndex : own, kSpanBoth, g_index.counter + 1, gatheredBox, wanted,
                       &candidates, &shared);
      poolAt = g_index.pool.size();
      wideAt = g_index.wide.size();
    }
    // e's box with the comparison margin; e changes only where it meets an edge.
    FixedRect reach = searched ? Grown(E(e).bounds, 16) : FixedRect{};
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0 && own == kSpanBoth) continue;
      uint16_t list = pass == 0 ? own : kSpanBoth;
      if (list == kNoClipIndex) continue;
      if (!searched || !g_index.ok) {
        bool stop = false;
        if (int16_t err = walkFrom(e, g_tables.heads[list], &stop)) return err;
        if (stop) return 0;
        continue;
      }
      uint32_t below = g_index.counter + 1;
      FixedRect box = gatheredBox;
      if (pass == 1) {
        if (g_index.counter == gatheredAt && Contains(box, reach)) {
          candidates.swap(shared);
        } else if (Contains(box, reach)) {
          GatherAgainAfterFilings(list, box, wanted, poolAt, wideAt, gatheredAt, shared, &candidates);
        } else {
          box = Grown(E(e).bounds, kGatherMargin);
          GatherCandidates(list, kNoClipIndex, below, box, wanted, &candidates, &unused);
        }
      }
      size_t next = 0;
      // e is looked at again only after it met an edge: nothing else changes
      // it, and a box gathered about e holds e's reach.
      bool changed = true;
      for (;;) {
        if (changed) {
          if (E(e).flags == 0) break;
          if (!Contains(box, reach)) {
            box = Grown(E(e).bounds, kGatherMargin);
            GatherCandidates(list, kNoClipIndex, below, box, wanted, &candidates, &unused);
            next = 0;
          }
          changed = false;
        }
        if (!g_index.ok) {
          // Out of memory while gathering: the list is walked link by link
          // (pairs met already share their crossing and change nothing).
          bool stop = false;
          if (int16_t err = walkFrom(e, g_tables.heads[list], &stop)) return err;
          if (stop) return 0;
          break;
        }
        if (next >= candidates.size()) break;
        uint16_t f = candidates[next++];
        if (E(f).bucket != list || g_index.stamp[f] >= below) continue;  // left the list meanwhile
        below = g_index.stamp[f];
        if (f == e || E(f).flags == 0 || !partner(E(e).flags, E(f)) || !EdgesMayMeet(E(e), E(f))) continue;
        uint16_t nextF = E(f).link;
        uint32_t filed = g_index.stamp[e];
        bool stop = false;
        if (int16_t err = meet(e, f, &stop)) return err;
        if (stop) return 0;
        reach = Grown(E(e).bounds, 16);
        changed = true;
        bool moved = nextF == e && E(e).flags != 0 && g_index.stamp[e] != filed;
        if (!g_index.ok) {
          // The grid ran out of memory: the rest of the list is walked link by link.
          if (int16_t err = walkFrom(e, moved ? E(e).link : nextF, &stop)) return err;
          if (stop) return 0;
          break;
        }
        if (moved) {
          list = E(e).bucket;
          below = g_index.stamp[e];
          box = Grown(E(e).bounds, kGatherMargin);
          GatherCandidates(list, kNoClipIndex, below, box, wanted, &candidates, &unused);
          next = 0;
        }
      }
    }
  }
  return 0;
}

// The few-edge lists below, while no cut has changed them: the edges' boxes
// side by side, so that four boxes are tested against a point at once. Each
// list is made up to a whole four with boxes no point lies in.
struct FewStraightEdges {
  static constexpr int kMost = kFewEdges;  // the most edges the few-edge pass takes
  Fixed top[kMost], bottom[kMost], left[kMost], right[kMost];
  uint16_t edge[kMost];
  int count = 0;
  [[gnu::always_inline]] void Put(int at, const FixedRect& r, uint16_t e) {
    top[at] = r.top, bottom[at] = r.bottom, left[at] = r.left, right[at] = r.right;
    edge[at] = e;
  }
  void Pad() {
    for (int k = count; k & 3; ++k) top[k] = left[k] = INT32_MAX, bottom[k] = right[k] = INT32_MIN;
  }
  using Four = int32_t __attribute__((vector_size(16)));
  // A point's reach for Near: its coordinates less and plus `by` in each
  // lane, held to the 32-bit range (which changes no answer: no box lies past
  // it).
  struct Reach {
    Four vLess, vMore, hLess, hMore;
  };
  static Reach ReachOf(const FixedPoint& p, int32_t by) {
    auto less = [by](Fixed x) { return x >= INT32_MIN + by ? x - by : INT32_MIN; };
    auto more = [by](Fixed x) { return x <= INT32_MAX - by ? x + by : INT32_MAX; };
    Fixed vl = less(p.v), vm = more(p.v), hl = less(p.h), hm = more(p.h);
    Reach r;
    r.vLess = Four{vl, vl, vl, vl}, r.vMore = Four{vm, vm, vm, vm};
    r.hLess = Four{hl, hl, hl, hl}, r.hMore = Four{hm, hm, hm, hm};
    return r;
  }
  // Bit j set: the box at + j lies within the reach of the point.
  [[gnu::always_inline]] unsigned Near(int at, const Reach& p) const {
    Four t, b, l, r;
    std::memcpy(&t, top + at, sizeof t);
    std::memcpy(&b, bottom + at, sizeof b);
    std::memcpy(&l, left + at, sizeof l);
    std::memcpy(&r, right + at, sizeof r);
    Four miss = (t > p.vMore) | (p.vLess > b) | (l > p.hMore) | (p.hLess > r);
#if defined(__SSE2__)
    // The lanes' sign bits in one instruction.
    using FourSigns = float __attribute__((vector_size(16)));
    return ~static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<FourSigns>(miss))) & 15u;
#else
    uint64_t halves[2];
    std::memcpy(halves, &miss, sizeof halves);
    if ((halves[0] & halves[1]) == ~uint64_t{0}) return 0;
    return ~((miss[0] & 1) | (miss[1] & 2) | (miss[2] & 4) | (miss[3] & 8)) & 15u;
#endif
  }
};
FewStraightEdges g_fewOfA, g_fewOfB;

// Whether p lies within kOnEdge units of the segment a b, between its ends
// (either way round).
template <int64_t kOnEdge>
[[gnu::always_inline]] inline bool OnSegmentInterior(FixedPoint p, FixedPoint a, FixedPoint b) {
  int64_t dh = int64_t{b.h} - a.h, dv = int64_t{b.v} - a.v;
  int64_t ph = int64_t{p.h} - a.h, pv = int64_t{p.v} - a.v;
  // Differences under 2^30 units (as nearly all are) keep the products
  // and their sums under 2^61, in 64 bits.
  constexpr int64_t kReach = int64_t{1} << 30;
  if (((static_cast<uint64_t>(dh + kReach) | static_cast<uint64_t>(dv + kReach) |
        static_cast<uint64_t>(ph + kReach) | static_cast<uint64_t>(pv + kReach)) >> 31) == 0) {
    int64_t dot = dh * ph + dv * pv;
    if (dot <= 0) return false;
    int64_t length2 = dh * dh + dv * dv;
    if (dot >= length2) return false;
    int64_t cross = dh * pv - dv * ph;
    if (cross < 0) cross = -cross;
    // Within kOnEdge of the line: cross² <= kOnEdge² × length².
    return Int128(cross) * cross <= Int128(kOnEdge * kOnEdge) * length2;
  }
  Int128 cross = Int128(dh) * pv - Int128(dv) * ph;
  Int128 dot = Int128(dh) * ph + Int128(dv) * pv;
  Int128 length2 = Int128(dh) * dh + Int128(dv) * dv;
  if (dot <= 0 || dot >= length2) return false;
  if (cross < 0) cross = -cross;
  // Within kOnEdge of the line: cross² <= kOnEdge² × length².
  return !(cross > (Int128(1) << 62) || cross * cross > Int128(kOnEdge * kOnEdge) * length2);
}

// The same within 2 units, out of line: a leaf that needs few registers. Most
// boxes that pass near a vertex hold an edge the vertex is not on, and the
// visit that may cut the edge costs many more.
[[gnu::noinline]] bool PointOnSegmentInterior(FixedPoint p, FixedPoint a, FixedPoint b) {
  return OnSegmentInterior<2>(p, a, b);
}

// The pass's start for a few edges: each vertex's sets, the straight edges a
// vertex of each set may lie on (those not of that set) filed with their
// boxes in g_fewOfA and g_fewOfB, and the box around each set's filed boxes,
// grown by 2, in top ... right [1] and [2]. Then the first vertex of one set
// alone that lies within the reach of a filed edge of the other set, or -1:
// nearly always there is none, and the scan tells so without the walk's
// set-up. The walk starts at that vertex (it would pass over those before it).
[[gnu::noinline]] int32_t FileFewEdgesAndScan(uint8_t* sets, int32_t vertexTotal, int64_t* top, int64_t* bottom,
                                              int64_t* left, int64_t* right) {
  const ClipEdge* const edges = g_tables.edges;
  const ClipVertex* const vertices = g_tables.vertices;
  FewStraightEdges &fewOfA = g_fewOfA, &fewOfB = g_fewOfB;
  int filedA = 0, filedB = 0;
  // Each set's box kept as one four-lane minimum: bottom and right enter
  // inverted (~x orders the other way round and never overflows).
  using Four = FewStraightEdges::Four;
  constexpr Four kInvert = {0, 0, -1, -1};
  Four aroundA = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, aroundB = aroundA;
  for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
    const ClipEdge& e = edges[i];
    if (e.flags == 0) continue;
    uint8_t set = static_cast<uint8_t>(e.flags & 3);
    sets[e.end[0].vertex] |= set;
    sets[e.end[1].vertex] |= set;
    if (set == 3 || (e.flags & kEdgeCurve)) continue;
    Four box;
    static_assert(sizeof box == sizeof e.bounds && offsetof(FixedRect, left) == 4 && offsetof(FixedRect, bottom) == 8);
    std::memcpy(&box, &e.bounds, sizeof box);  // top, left, bottom, right
    box ^= kInvert;
    if (set != kEdgeOfB) {
      fewOfA.Put(filedA++, e.bounds, static_cast<uint16_t>(i));
      aroundA = box < aroundA ? box : aroundA;
    }
    if (set != kEdgeOfA) {
      fewOfB.Put(filedB++, e.bounds, static_cast<uint16_t>(i));
      aroundB = box < aroundB ? box : aroundB;
    }
  }
  fewOfA.count = filedA, fewOfB.count = filedB;
  fewOfA.Pad();
  fewOfB.Pad();
  constexpr int64_t kOnEdge = 2;
  top[1] = int64_t{aroundA[0]} - kOnEdge, left[1] = int64_t{aroundA[1]} - kOnEdge;
  bottom[1] = int64_t{~aroundA[2]} + kOnEdge, right[1] = int64_t{~aroundA[3]} + kOnEdge;
  top[2] = int64_t{aroundB[0]} - kOnEdge, left[2] = int64_t{aroundB[1]} - kOnEdge;
  bottom[2] = int64_t{~aroundB[2]} + kOnEdge, right[2] = int64_t{~aroundB[3]} + kOnEdge;
  for (int32_t vi = 0; vi < vertexTotal; ++vi) {
    const uint8_t own = sets[vi];
    if (own == 0 || own == 3) continue;
    const FixedPoint p = vertices[vi].point;
    const int other = 3 & ~own;
    if (p.v < top[other] || p.v > bottom[other] || p.h < left[other] || p.h > right[other]) continue;
    const FewStraightEdges& f = other == kEdgeOfA ? fewOfA : fewOfB;
    const FewStraightEdges::Reach reach = FewStraightEdges::ReachOf(p, kOnEdge);
    // The boxes' answers first, one bit an edge, and the segment tests after
    // them: the box tests then keep their values in registers.
    uint64_t near = 0;
    for (int at = 0, filed = f.count; at < filed; at += 4) near |= uint64_t{f.Near(at, reach)} << at;
    for (; near; near &= near - 1) {
      const ClipEdge& e = edges[f.edge[std::countr_zero(near)]];
      if (PointOnSegmentInterior(p, vertices[e.end[0].vertex].point, vertices[e.end[1].vertex].point)) return vi;
    }
  }
  return -1;
}

// Whether no vertex lies within 32 units of a line between the bucket grid's
// cells: a cut then keeps a piece of an edge in one cell in that cell's list,
// and the point of an edge (or of an edge it was cut from) near a vertex lies
// in the vertex's cell, so that the walk tested it against the vertex's
// edges.
bool NoVertexNearGridLines() {
  const ClipEngineState& s = g_engine;
  const BucketEdges lines(s.workBounds.left, s.workBounds.top, s.bucketWidth, s.bucketHeight);
  // Each cell's box moved in by the margin (none past the outer lines), as
  // {bottom, right, ~top, ~left} held to 32 bits: a vertex {v, h, ~v, ~h}
  // lies near a line of its cell where a lane of it is the greater (the
  // complements turn "before" into "past" without overflow).
  constexpr int64_t kMargin = 32;
  auto held = [](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
  int32_t low[2][4], high[2][4];  // [0] v, [1] h: the lines below and above a row or column
  for (int k = 0; k < 2; ++k) {
    const int64_t* at = k == 0 ? lines.v : lines.h;
    low[k][0] = INT32_MIN, high[k][3] = INT32_MAX;
    for (int j = 0; j < 3; ++j) high[k][j] = held(at[j] - kMargin), low[k][j + 1] = held(at[j] + kMargin);
  }
  __m128i cells[16];
  for (int c = 0; c < 16; ++c)
    cells[c] = _mm_setr_epi32(high[0][c >> 2], high[1][c & 3], ~low[0][c >> 2], ~low[1][c & 3]);
  const ClipVertex* const vertices = g_tables.vertices;
  const __m128i invert = _mm_setr_epi32(0, 0, -1, -1);
  __m128i near = _mm_setzero_si128();
  for (int32_t i = 0, n = s.vertexCount; i < n; ++i) {
    const ClipVertex& x = vertices[i];
    const __m128i point = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&x.point));
    const __m128i key = _mm_xor_si128(_mm_unpacklo_epi64(point, point), invert);
    near = _mm_or_si128(near, _mm_cmpgt_epi32(key, cells[x.cell & 15]));
  }
  return _mm_movemask_epi8(near) == 0;
}

// A vertex of one operand may lie on an edge of the other within rounding
// without a crossing having been found there: the edge was tested while it
// was longer, and the cut that shortened it moved its line by a fraction of a
// unit. Such an edge is cut at the vertex, so that every chain of edges
// between two vertices lies on one side of the other operand's outline.
// `few`: the edges are looked at whole rather than through the grid.
int16_t CutEdgesAtTouchingVertices(bool few) {
  EdgeIndex& x = g_index;
  constexpr int64_t kOnEdge = 2;
  std::vector<uint8_t>& sets = x.vertexSets;
  try {
    sets.assign(g_engine.vertexCount, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The boxes around the ends of each set's straight edges, taking in every
  // vertex this pass cuts an edge at, grown by kOnEdge: a vertex outside the
  // other set's box lies on none of its edges.
  int64_t top[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, left[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
  int64_t bottom[3] = {INT64_MIN, INT64_MIN, INT64_MIN}, right[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
  // An edge of neither set is looked at for vertices of both.
  auto widen = [&](int k, const FixedPoint& q) {
    top[k] = std::min<int64_t>(top[k], int64_t{q.v} - kOnEdge), bottom[k] = std::max<int64_t>(bottom[k], int64_t{q.v} + kOnEdge);
    left[k] = std::min<int64_t>(left[k], int64_t{q.h} - kOnEdge), right[k] = std::max<int64_t>(right[k], int64_t{q.h} + kOnEdge);
  };
  auto take = [&](int set, const FixedPoint& q) {
    if (set != kEdgeOfB) widen(1, q);
    if (set != kEdgeOfA) widen(2, q);
  };
  // For a handful of edges: the straight edges that a vertex of each set may
  // lie on (those not of that set), filed in the pass that finds the boxes.
  // Their boxes are kept beside them, so that the walks read one small array;
  // only a cut changes a box (and adds an edge), and then all are read again.
  std::vector<EdgeIndex::Straight>&straightOfA = x.straightOfA, &straightOfB = x.straightOfB;
  straightOfA.clear();
  straightOfB.clear();
  // The few-edge lists stand until the first cut; the lists of boxes as they
  // are now are made then.
  FewStraightEdges &fewOfA = g_fewOfA, &fewOfB = g_fewOfB;
  fewOfA.count = fewOfB.count = 0;
  bool listsMade = !few;
  // The pass over many edges: the sets' boxes from the edges' ends.
  auto firstPass = [&]() {
    // The first boxes in locals, which the compiler keeps in registers.
    int64_t t1 = INT64_MAX, l1 = INT64_MAX, b1 = INT64_MIN, r1 = INT64_MIN;
    int64_t t2 = INT64_MAX, l2 = INT64_MAX, b2 = INT64_MIN, r2 = INT64_MIN;
    // The tables in locals too: the stores into the sets, being chars, would
    // otherwise have every edge read their addresses again.
    const ClipEdge* const table = g_tables.edges;
    const ClipVertex* const vertices = g_tables.vertices;
    uint8_t* const vertexSets = sets.data();
    for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
      const ClipEdge& e = table[i];
      if (e.flags == 0) continue;
      uint8_t set = static_cast<uint8_t>(e.flags & 3);
      vertexSets[e.end[0].vertex] |= set;
      vertexSets[e.end[1].vertex] |= set;
      if (set == 3 || (e.flags & kEdgeCurve)) continue;
      const FixedPoint &p = vertices[e.end[0].vertex].point, &q = vertices[e.end[1].vertex].point;
      int64_t top0 = std::min(p.v, q.v), bottom0 = std::max(p.v, q.v);
      int64_t left0 = std::min(p.h, q.h), right0 = std::max(p.h, q.h);
      if (set != kEdgeOfB)
        t1 = std::min(t1, top0), b1 = std::max(b1, bottom0), l1 = std::min(l1, left0), r1 = std::max(r1, right0);
      if (set != kEdgeOfA)
        t2 = std::min(t2, top0), b2 = std::max(b2, bottom0), l2 = std::min(l2, left0), r2 = std::max(r2, right0);
    }
    top[1] = t1 - kOnEdge, left[1] = l1 - kOnEdge, bottom[1] = b1 + kOnEdge, right[1] = r1 + kOnEdge;
    top[2] = t2 - kOnEdge, left[2] = l2 - kOnEdge, bottom[2] = b2 + kOnEdge, right[2] = r2 + kOnEdge;
  };
  // Until the first cut the few edges' sets' boxes are those around the filed
  // boxes; from then on the filed boxes alone are tested.
  int32_t firstVertex = 0;
  if (!few)
    firstPass();
  else if ((firstVertex = FileFewEdgesAndScan(sets.data(), static_cast<int32_t>(sets.size()), top, bottom, left,
                                              right)) < 0)
    return 0;
  auto fileStraight = [&](uint16_t edge) {
    const ClipEdge& e = E(edge);
    uint16_t flags = e.flags;
    if (flags == 0 || (flags & kEdgeCurve)) return;
    if (!(flags & kEdgeOfB)) straightOfA.push_back({e.bounds, edge});
    if (!(flags & kEdgeOfA)) straightOfB.push_back({e.bounds, edge});
  };
  // Cuts add edges, never vertices: the vertices' sets stay where they are
  // for the whole pass, and are read through locals (the edge stores would
  // otherwise have every test read the table's address again).
  const int32_t vertexTotal = static_cast<int32_t>(sets.size());
  const uint8_t* const vertexSets = sets.data();
  // One copy of the walk for a few edges and one for the grid.
  auto eachVertex = [&](auto fewEdges) -> int16_t {
    constexpr bool kFew = decltype(fewEdges)::value;
    // The vertex at hand, read by the walks' lambdas: those are made once
    // for the pass rather than once a vertex.
    int32_t vi = 0;
    uint8_t own = 0;
    FixedPoint p{};
    // The box test, inline in the walks: most entries fail it.
    auto near = [&](const FixedRect& r) {
      return !(p.v < int64_t{r.top} - kOnEdge || p.v > int64_t{r.bottom} + kOnEdge ||
               p.h < int64_t{r.left} - kOnEdge || p.h > int64_t{r.right} + kOnEdge);
    };
    // An entry whose box passed near().
    auto visit = [&](const EdgeIndex::Entry& entry) -> int16_t {
      uint16_t f = entry.edge;
      if (entry.stamp != x.stamp[f] || x.mark[f] == x.query) return 0;
      x.mark[f] = x.query;
      ClipEdge& e = E(f);
      if (e.flags == 0 || (e.flags & kEdgeCurve) || (e.flags & 3 & own) || e.end[0].vertex == vi ||
          e.end[1].vertex == vi)
        return 0;
      FixedPoint a = V(e.end[0].vertex).point, b = V(e.end[1].vertex).point;
      if (!OnSegmentInterior<kOnEdge>(p, a, b)) return 0;
      uint16_t flags = e.flags, start = e.end[0].vertex, end = e.end[1].vertex, out;
      take(flags & 3, p);
      g_outlinesMoved = true;
      ReplaceEdge(f, flags, start, static_cast<uint16_t>(vi), nullptr, nullptr, false);
      if (int16_t err = AddLineEdge(flags, static_cast<uint16_t>(vi), end, false, &out)) return err;
      ClearFlagsBit1();
      return 0;
    };
    // The other set's straight edges in the order they were made; a cut
    // adds its second piece at the end, where the walk still meets it.
    std::vector<EdgeIndex::Straight>* list = &straightOfA;
    // The list's entries through locals, read again after a cut files more.
    const EdgeIndex::Straight* items = nullptr;
    size_t count = 0;
    // An edge whose box lies near the vertex; *cut once a cut has filed more
    // (the boxes are then read again, and the lists made when they were not).
    auto visitNear = [&](uint16_t edge, bool* cut) -> int16_t {
      const ClipEdge& e = E(edge);
      if (e.flags == 0 || x.stamp[edge] == 0) return 0;
      int32_t before = g_engine.edgeCount;
      if (int16_t err = visit({e.bounds, edge, static_cast<uint8_t>(e.flags & 3), x.stamp[edge], -1})) return err;
      if (g_engine.edgeCount == before) return 0;
      if (!listsMade) {
        try {
          for (int n = 0; n < fewOfA.count; ++n) straightOfA.push_back({E(fewOfA.edge[n]).bounds, fewOfA.edge[n]});
          for (int n = 0; n < fewOfB.count; ++n) straightOfB.push_back({E(fewOfB.edge[n]).bounds, fewOfB.edge[n]});
        } catch (const std::bad_alloc&) {
          return kMemoryFull;
        }
        listsMade = true;
      } else {
        for (auto* l : {&straightOfA, &straightOfB})
          for (EdgeIndex::Straight& s : *l) s.box = E(s.edge).bounds;
      }
      for (int32_t n = before; n < g_engine.edgeCount; ++n) fileStraight(static_cast<uint16_t>(n));
      items = list->data();
      count = list->size();
      *cut = true;
      return 0;
    };
    for (vi = firstVertex; vi < vertexTotal; ++vi) {
      own = vertexSets[vi];
      if (own == 0 || own == 3) continue;
      p = V(static_cast<uint16_t>(vi)).point;
      int other = 3 & ~own;
      // A vertex on an edge lies within the box of the edges of its set (which
      // each cut widens to take in its vertex); past a cut, the few edges' own
      // boxes are tested below all the same.
      if ((!kFew || !listsMade) &&
          (p.v < top[other] || p.v > bottom[other] || p.h < left[other] || p.h > right[other]))
        continue;
      if (++x.query == 0) {
        std::fill(x.mark.begin(), x.mark.end(), 0);
        x.query = 1;
      }
      if constexpr (kFew) {
        list = other == kEdgeOfA ? &straightOfA : &straightOfB;
        items = list->data();
        count = list->size();
        size_t k = 0;
        if (!listsMade) {
          const FewStraightEdges& f = other == kEdgeOfA ? fewOfA : fewOfB;
          const FewStraightEdges::Reach reach = FewStraightEdges::ReachOf(p, kOnEdge);
          const int filed = f.count;
          bool cut = false;
          for (int at = 0; at < filed && !cut; at += 4) {
            for (unsigned hits = f.Near(at, reach); hits; hits &= hits - 1) {
              int j = at + std::countr_zero(hits);
              // Each edge comes up once for a vertex here: those it is not on
              // are passed over without the visit (which would find as much).
              const ClipEdge& e = E(f.edge[j]);
              if (!PointOnSegmentInterior(p, V(e.end[0].vertex).point, V(e.end[1].vertex).point)) continue;
              if (int16_t err = visitNear(f.edge[j], &cut)) return err;
              if (cut) {
                k = static_cast<size_t>(j) + 1;
                break;
              }
            }
          }
          if (!cut) continue;
        }
        for (; k < count; ++k) {
          if (!near(items[k].box)) continue;
          bool cut = false;
          if (int16_t err = visitNear(items[k].edge, &cut)) return err;
        }
        continue;
      }
      // visit reads the entry before it files any edge (which can move the
      // tables' entries): the entries are passed by reference, the next index
      // read first. The tables can grow while they are walked: walk by index.
      for (size_t k = 0; k < x.wide.size(); ++k)
        if (near(x.wide[k].box))
          if (int16_t err = visit(x.wide[k])) return err;
      int32_t r0 = IndexRow(int64_t{p.v} - kOnEdge), r1 = IndexRow(int64_t{p.v} + kOnEdge);
      int32_t c0 = IndexColumn(int64_t{p.h} - kOnEdge), c1 = IndexColumn(int64_t{p.h} + kOnEdge);
      for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
          if (!(x.sets[c + r * x.columns] & other)) continue;
          for (int32_t k = x.heads[c + r * x.columns]; k >= 0;) {
            const EdgeIndex::Entry& entry = x.pool[k];
            k = entry.next;
            // An entry of an edge sharing a set with the vertex is passed over
            // before its box is read: the edge keeps its set bits while it stands.
            if (!(entry.set & own) && near(entry.box))
              if (int16_t err = visit(entry)) return err;
          }
        }
    }
    return 0;
  };
  return few ? eachVertex(std::true_type{}) : eachVertex(std::false_type{});
}

int16_t SplitEdgesAtTouchingVertices() {
  const bool few = g_engine.edgeCount <= kFewEdges;
  if (!few) BuildEdgeIndex();
  if (!g_index.ok) return 0;
  // The walk over a few edges vouches for the pass when it cut them no more
  // than this often: each cut moves a piece's box by up to a unit past its
  // edge's, and the walks compare boxes with a margin of 16; a vertex lies on
  // an edge within 2 units.
  constexpr int32_t kMostVouchedCuts = 13;
  static_assert(2 + kMostVouchedCuts < 16 && 2 + 21 * kMostVouchedCuts + 1 < kClearOfTouchReach);
  const bool vouched = few && g_walkClearOfTouches && g_engine.edgeCount - g_enteredEdges <= 2 * kMostVouchedCuts &&
                       NoVertexNearGridLines();
  TouchingPassCheck& check = g_touchingPassCheck;
  if (!check.always) return vouched ? 0 : CutEdgesAtTouchingVertices(few);
  check.vouched += vouched;
  const int32_t before = g_engine.edgeCount;
  int16_t err = CutEdgesAtTouchingVertices(few);
  if (g_engine.edgeCount != before) ++(vouched ? check.vouchedButCut : check.cutUnvouched);
  return err;
}

// Point tests against an operand of more than a few edges go through an
// index of its edges, built once an operation has asked about that operand
// twice (the index costs about as much as a few plain tests), or for fewer
// than 32 points ten times (a plain test over so few edges costs about a
// tenth of the index, and a question to the index nearly as much).
DoubledPointIndex g_insideA, g_insideB;
int32_t g_testsA, g_testsB;
// Each operand's hull bounds and point count, found at its first test: the
// operands do not change while an operation classifies its edges.
FixedRect g_hullA, g_hullB;
int32_t g_pointsA, g_pointsB;

// The operands' records, looked up once: both stay locked while the
// arrangement is built and classified.
PathRecord* g_recordA = nullptr;
PathRecord* g_recordB = nullptr;

[[gnu::always_inline]] inline bool OperandContains(Handle path, const DoubledPoint& p) {
  bool isA = path == g_engine.pathA;
  DoubledPointIndex& index = isA ? g_insideA : g_insideB;
  if (index.path() != path) {
    int32_t& tests = isA ? g_testsA : g_testsB;
    FixedRect& hull = isA ? g_hullA : g_hullB;
    int32_t& points = isA ? g_pointsA : g_pointsB;
    if (++tests == 1) {
      // The record is at hand: its bounds, when they stand, are the hull's.
      PathRecord* record = isA ? g_recordA : g_recordB;
      if (record->flags & kPathBoundsValid)
        hull = record->bounds;
      else
        GetPathHullBounds(path, &hull);
      points = 0;
      for (int16_t i = 0; i < record->subPathCount; ++i) points += SubPathOf(record, i)->pointCount;
    }
    if (tests <= 2 || points < 8 || (points < 32 && tests <= 10) || !index.Build(path))
      return PathRecordContainsDoubledPointInHull(p.v, p.h, isA ? g_recordA : g_recordB, hull);
  }
  return index.Contains(p.v, p.h);
}

// Twice the midpoint of an edge, which says on which side of the other
// operand the edge lies.
[[gnu::always_inline]] inline DoubledPoint EdgeMidpointDoubled(uint16_t edge) {
  const ClipEdge& e = E(edge);
  DoubledPoint mid;
  if (e.flags & kEdgeCurve) {
    BezierCurve c;
    ClipEdgeCurve(edge, &c);
    GetCurveMidpointDoubled64(c, &mid.v, &mid.h);
  } else {
    const FixedPoint &p = V(e.end[0].vertex).point, &q = V(e.end[1].vertex).point;
    mid = {int64_t{p.v} + q.v, int64_t{p.h} + q.h};
  }
  return mid;
}

// The point (doubled) whose side of the other operand answers for `edge`'s
// chain: its midpoint. A chain ends where it meets the other operand, so that
// the midpoint of a very short end piece can lie within the tolerance of the
// other's outline, where the point test may answer either way: the piece may
// even lie along an outline that the arrangement has since moved (a spike
// folded away). Such a chain is asked at the member whose midpoint lies
// farthest from the other's outline (with curves in it, at the longest
// member); a chain lies on one side, so that away from the outline every
// member gives the same answer.
constexpr int64_t kShortQuestionEdge = 256;
// A short chain that lies wholly within rounding of the other's outline (its
// farthest midpoint nearer than 4 units, as the square of doubled units): the
// arrangement's rounded crossings, not the path, then tell its side, and
// g_questionNearTheOther says so to the caller, which clears it.
constexpr double kUnsureDoubledClearance = 8.0 * 8.0;
bool g_questionNearTheOther = false;

[[gnu::always_inline]] inline int64_t EdgeSpan(const ClipEdge& e) {
  const FixedPoint &p = V(e.end[0].vertex).point, &q = V(e.end[1].vertex).point;
  return std::max(std::abs(int64_t{p.v} - q.v), std::abs(int64_t{p.h} - q.h));
}

// The square of the distance (in doubled units) from a doubled point to the
// nearest side of a polygon record; -1 when the record has curves.
double DoubledClearance(const DoubledPoint& m, PathRecord* record) {
  double best = std::numeric_limits<double>::infinity();
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = SubPathOf(record, i);
    if (IsBezierSubPath(sp)) return -1;
    const FixedPoint* p = SubPathPoints(sp);
    const int32_t n = sp->pointCount;
    for (int32_t k = 0; k < n; ++k) {
      const FixedPoint &a = p[k], &b = p[(k + 1) % n];
      const double av = 2.0 * a.v, ah = 2.0 * a.h, dv = 2.0 * b.v - av, dh = 2.0 * b.h - ah;
      const double wv = double(m.v) - av, wh = double(m.h) - ah, length2 = dv * dv + dh * dh;
      const double t = length2 > 0 ? std::clamp((wv * dv + wh * dh) / length2, 0.0, 1.0) : 0.0;
      const double ev = wv - t * dv, eh = wh - t * dh;
      best = std::min(best, ev * ev + eh * eh);
    }
  }
  return best;
}

[[gnu::noinline]] DoubledPoint ShortChainQuestionPoint(uint16_t edge) {
  if (EdgeSpan(E(edge)) >= kShortQuestionEdge) return EdgeMidpointDoubled(edge);
  PathRecord* other = SetBits(E(edge).flags) == kEdgeOfA ? g_recordB : g_recordA;
  DoubledPoint best = EdgeMidpointDoubled(edge);
  double clearance = other ? DoubledClearance(best, other) : -1;
  // With curves in the other operand, the longest member answers.
  const bool byLength = clearance < 0;
  int64_t length = EdgeSpan(E(edge));
  for (int side = 0; side < 2; ++side) {
    uint16_t cur = edge;
    const ClipEdgeEnd* x = &E(cur).end[side];
    for (;;) {
      const uint16_t n = x->next;
      if (n == kNoClipIndex || n != x->prev || n == cur || n == edge) break;
      const ClipEdge& next = E(n);
      if (next.flags & (kEdgeDone | kEdgeSelected)) break;
      if (byLength) {
        if (const int64_t l = EdgeSpan(next); l > length) best = EdgeMidpointDoubled(n), length = l;
      } else {
        const DoubledPoint m = EdgeMidpointDoubled(n);
        if (const double c = DoubledClearance(m, other); c > clearance) best = m, clearance = c;
      }
      const int nEnd = x->nextEnd;
      cur = n;
      x = &next.end[1 - nEnd];
    }
  }
  if (!byLength && clearance < kUnsureDoubledClearance) g_questionNearTheOther = true;
  return best;
}

// Whether the classification can ask the arrangement about polygon operands
// (see g_outlinesMoved): only up to this many edges, since each question
// passes over all of them (beyond it the paths are asked, through their
// indexes).
constexpr int32_t kMostEdgesAskingTheArrangement = 2000;
[[gnu::always_inline]] inline bool ArrangementCanAnswer() {
  return g_engine.operandCurves == 0 && g_engine.edgeCount <= kMostEdgesAskingTheArrangement;
}
// With curves, every question is asked of the arrangement, however many its
// edges: pieces of curves merged within the curves' tolerance, cut where the
// other's end was found near them or made straight, no longer lie exactly
// where the paths' curves do, and a point on one piece can lie on the wrong
// side of the other's path while on the right side of its piece.
[[gnu::always_inline]] inline bool CurvesAskTheArrangement() { return g_engine.operandCurves == 1; }

// A long straight edge's midpoint can lie as near the other's outline as a
// short one's: where the edge runs nearly along an edge of the other that
// meets it at one of its ends (a corner a unit off the other's side, its edge
// cut where it crosses that side a few hundred units on). When it lies within
// the unsure clearance of such an edge, g_questionNearTheOther is set.
[[gnu::noinline]] void NoteQuestionNearTheOtherAtEnds(uint16_t edge, const DoubledPoint& m) {
  const ClipEdge& e = E(edge);
  const uint16_t other = SetBits(e.flags) ^ 3;
  for (int side = 0; side < 2; ++side) {
    // Where two ends meet, both are of e's operand: each operand's outline
    // passes through a vertex, so that the other's needs two more.
    const ClipEdgeEnd& own = e.end[side];
    if (own.next == own.prev) continue;
    uint16_t f = own.next;
    int fn = own.nextEnd;
    // A ring holds each end once; the count only guards the walk.
    for (int32_t steps = 0; f != kNoClipIndex && !(f == edge && fn == side) && steps < g_engine.edgeCount; ++steps) {
      const ClipEdge& g = E(f);
      if ((g.flags & other) && !(g.flags & kEdgeCurve)) {
        // The distance from g's line, never more than from g itself: this
        // may ask the arrangement more often than it must, never less.
        const FixedPoint &a = V(g.end[0].vertex).point, &b = V(g.end[1].vertex).point;
        const double av = 2.0 * a.v, ah = 2.0 * a.h, dv = 2.0 * b.v - av, dh = 2.0 * b.h - ah;
        const double cross = (double(m.v) - av) * dh - (double(m.h) - ah) * dv;
        if (cross * cross < kUnsureDoubledClearance * (dv * dv + dh * dh)) {
          g_questionNearTheOther = true;
          return;
        }
      }
      const ClipEdgeEnd& x = g.end[fn];
      f = x.next;
      fn = x.nextEnd;
    }
  }
}

[[gnu::always_inline]] inline DoubledPoint ChainQuestionPoint(uint16_t edge) {
  const ClipEdge& e = E(edge);
  if (!(e.flags & kEdgeCurve)) {
    const FixedPoint &p = V(e.end[0].vertex).point, &q = V(e.end[1].vertex).point;
    const int64_t dv = int64_t{p.v} - q.v, dh = int64_t{p.h} - q.h;
    constexpr uint64_t kWithin = 2 * kShortQuestionEdge - 2;
    if (static_cast<uint64_t>(dv + kShortQuestionEdge - 1) > kWithin ||
        static_cast<uint64_t>(dh + kShortQuestionEdge - 1) > kWithin) {
      const DoubledPoint m{int64_t{p.v} + q.v, int64_t{p.h} + q.h};
      // Segments clear of parallel part by a sine of at least 0.005: from
      // 2,048 units on, an edge's midpoint lies more than 5 units off the
      // other's edge at its ends.
      constexpr uint64_t kLong = 2 * 2048 - 2;
      const bool longEdge = static_cast<uint64_t>(dv + 2047) > kLong || static_cast<uint64_t>(dh + 2047) > kLong;
      if ((g_metNearParallel || !longEdge) && ArrangementCanAnswer()) NoteQuestionNearTheOtherAtEnds(edge, m);
      return m;
    }
  }
  return ShortChainQuestionPoint(edge);
}

// The rest of an edge's chain (edges joined end to end at vertices where
// nothing else meets) takes its flags and is marked done; `each` hears every
// edge marked. An edge is classified once it carries the done mark, or the
// selected mark that stands in for it when the classification selects.
template <typename Each>
[[gnu::always_inline]] inline void MarkChainDone(uint16_t edge, uint16_t flags, Each&& each) {
  // The flags each member takes, less the bits it keeps of its own.
  const uint16_t taken =
      static_cast<uint16_t>((flags & ~0x0180) | ((flags & kEdgeSelected) ? 0 : kEdgeDone));
  for (int side = 0; side < 2; ++side) {
    uint16_t cur = edge;
    const ClipEdgeEnd* x = &E(cur).end[side];
    for (;;) {
      const uint16_t n = x->next;
      if (n == kNoClipIndex || n != x->prev || n == cur) break;
      ClipEdge& next = E(n);
      const uint16_t own = next.flags;
      if (own & (kEdgeDone | kEdgeSelected)) break;
      const int nEnd = x->nextEnd;
      next.flags = static_cast<uint16_t>(taken | (own & 0x0180));
      each(n);
      cur = n;
      x = &next.end[1 - nEnd];
    }
  }
}

// Whether the ray to the right of a doubled point crosses a curve edge an
// odd number of times: the curve is cut where it turns vertically, and each
// monotone piece that passes the point's line (counted as a straight edge is,
// an end on the line taken as below it) is searched for the crossing.
bool CurveCrossesRayOddly(const ClipEdge& f, const DoubledPoint& m) {
  const FixedPoint &a = V(f.end[0].vertex).point, &b = V(f.end[1].vertex).point;
  const double pv[4] = {2.0 * a.v, 2.0 * f.end[0].control.v, 2.0 * f.end[1].control.v, 2.0 * b.v};
  const double ph[4] = {2.0 * a.h, 2.0 * f.end[0].control.h, 2.0 * f.end[1].control.h, 2.0 * b.h};
  const double y = double(m.v), x = double(m.h);
  if (std::min({pv[0], pv[1], pv[2], pv[3]}) > y || std::max({pv[0], pv[1], pv[2], pv[3]}) <= y) return false;
  if (std::max({ph[0], ph[1], ph[2], ph[3]}) <= x) return false;
  auto at = [](const double* p, double t) {
    const double u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
  };
  // The turning parameters: roots of the derivative's quadratic.
  const double qa = -pv[0] + 3 * pv[1] - 3 * pv[2] + pv[3], qb = 2 * (pv[0] - 2 * pv[1] + pv[2]), qc = pv[1] - pv[0];
  double cuts[4] = {0, 0, 0, 1};
  int count = 1;
  auto addCut = [&](double t) {
    if (t > 0 && t < 1) cuts[count++] = t;
  };
  const double scale = std::max({std::fabs(qa), std::fabs(qb), std::fabs(qc)});
  if (scale > 0) {
    if (std::fabs(qa) <= 1e-12 * scale) {
      if (qb != 0) addCut(-qc / qb);
    } else {
      const double disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
        if (q != 0) addCut(q / qa), addCut(qc / q);
      }
    }
  }
  std::sort(cuts + 1, cuts + count);
  cuts[count] = 1;
  bool odd = false;
  for (int i = 0; i < count; ++i) {
    double t0 = cuts[i], t1 = cuts[i + 1];
    const double v0 = i == 0 ? pv[0] : at(pv, t0), v1 = i == count - 1 ? pv[3] : at(pv, t1);
    const bool above0 = v0 > y;
    if (above0 == (v1 > y)) continue;
    for (int k = 0; k < 60 && t1 - t0 > 1e-15; ++k) {
      const double tm = 0.5 * (t0 + t1);
      if ((at(pv, tm) > y) == above0)
        t0 = tm;
      else
        t1 = tm;
    }
    if (at(ph, 0.5 * (t0 + t1)) > x) odd = !odd;
  }
  return odd;
}

// Whether a doubled point lies inside the outline that the arrangement's
// edges of `set` (shared pieces included) make, by the even-odd count of
// those crossing the ray to its right.
[[gnu::noinline]] bool ArrangementContains(const DoubledPoint& m, uint16_t set) {
  const ClipEdge* edges = &E(0);
  bool odd = false;
  for (int32_t j = 0, n = g_engine.edgeCount; j < n; ++j) {
    const ClipEdge& f = edges[j];
    if (!(f.flags & set)) continue;
    if (f.flags & kEdgeCurve) {
      if (CurveCrossesRayOddly(f, m)) odd = !odd;
      continue;
    }
    const FixedPoint &p = V(f.end[0].vertex).point, &q = V(f.end[1].vertex).point;
    const int64_t pv = 2 * int64_t{p.v}, qv = 2 * int64_t{q.v};
    if ((pv > m.v) == (qv > m.v)) continue;
    const double ph = 2.0 * p.h, qh = 2.0 * q.h;
    const double h = ph + double(m.v - pv) * (qh - ph) / double(qv - pv);
    if (h > double(m.h)) odd = !odd;
  }
  return odd;
}

[[gnu::always_inline]] inline bool AskTheArrangement() {
  return (g_outlinesMoved && ArrangementCanAnswer()) || CurvesAskTheArrangement();
}
// For the question just made (see g_questionNearTheOther).
[[gnu::always_inline]] inline bool AskTheArrangementAboutIt() {
  return std::exchange(g_questionNearTheOther, false) ? ArrangementCanAnswer() : AskTheArrangement();
}

[[gnu::always_inline]] inline void ClassifyEdgeChain(uint16_t edge) {
  ClipEdge& e = E(edge);
  if (e.flags == 0 || (e.flags & kEdgeDone)) return;
  uint16_t set = SetBits(e.flags);
  if (set == 0 || set == 3) return;
  const DoubledPoint mid = ChainQuestionPoint(edge);
  if (AskTheArrangementAboutIt() ? ArrangementContains(mid, set == kEdgeOfA ? kEdgeOfB : kEdgeOfA)
                          : OperandContains(set == kEdgeOfA ? g_engine.pathB : g_engine.pathA, mid))
    e.flags |= set == kEdgeOfA ? kEdgeAInsideB : kEdgeBInsideA;
  e.flags |= kEdgeDone;
  MarkChainDone(edge, e.flags, [](uint16_t) {});
}

// Each chain's first edge asks whether it lies inside the other operand; the
// rest of the chain takes its answer. With many chains, the questions about
// one operand are asked together, so that its edges are read once.
struct ChainClassification {
  struct Chain {
    uint16_t edge;
    int32_t firstMember, endMember;  // its other edges in `members`
  };
  std::vector<Chain> chains;
  std::vector<uint16_t> members;  // sized to the edges, every chain's members after the last one's
  // Per operand (0 A, 1 B): the questions about it and the chains asking them.
  std::vector<DoubledPoint> points[2];
  std::vector<int32_t> chainOf[2];
  std::vector<uint8_t> inside[2];
  // Questions the arrangement answers in place of the path (operand, index).
  std::vector<std::pair<uint8_t, int32_t>> unsure;
} g_chains;

// Below this many questions about an operand, each is asked alone.
constexpr size_t kQuestionsAskedTogether = 12;

// Whether an edge bounds the result of `mode`, the mode known at run time.
[[gnu::always_inline]] inline bool EdgeBoundsResult(int16_t mode, uint16_t flags) {
  switch (mode) {
    case 0: return ClipEdgeBoundsResult<0>(flags);
    case 1: return ClipEdgeBoundsResult<1>(flags);
    case 2: return ClipEdgeBoundsResult<2>(flags);
    default: return ClipEdgeBoundsResult<3>(flags);
  }
}

// The questions gathered and answered together at the end. With
// `traceMode` 0 to 3 the chains that bound that mode's result are then
// marked selected in place of done, and their edges counted; -1 when they
// were not.
int32_t ClassifyChainsTogether(int16_t traceMode) {
  ChainClassification& k = g_chains;
  bool ok = true;
  // An edge that no chain starts from may still take a chain's flags: the
  // trace then selects every edge afresh.
  bool unchained = false;
  int32_t memberCount = 0;
  try {
    k.chains.clear();
    if (k.members.size() < static_cast<size_t>(g_engine.edgeCount)) k.members.resize(g_engine.edgeCount);
    for (int o = 0; o < 2; ++o) k.points[o].clear(), k.chainOf[o].clear();
    k.unsure.clear();
    // The chains and their questions, the done marks and the chains' flags
    // set as each chain is met; the answers follow.
    for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
      uint16_t edge = static_cast<uint16_t>(i);
      ClipEdge& e = E(edge);
      if (e.flags == 0 || (e.flags & kEdgeDone)) continue;
      uint16_t set = SetBits(e.flags);
      if (set == 0 || set == 3) {
        unchained = true;
        continue;
      }
      const uint8_t operand = set == kEdgeOfA ? 1 : 0;
      k.points[operand].push_back(ChainQuestionPoint(edge));
      if (std::exchange(g_questionNearTheOther, false) && ArrangementCanAnswer())
        k.unsure.emplace_back(operand, static_cast<int32_t>(k.points[operand].size() - 1));
      k.chainOf[operand].push_back(static_cast<int32_t>(k.chains.size()));
      e.flags |= kEdgeDone;
      const int32_t firstMember = memberCount;
      uint16_t* members = k.members.data();
      MarkChainDone(edge, e.flags, [&](uint16_t member) { members[memberCount++] = member; });
      k.chains.push_back({edge, firstMember, memberCount});
    }
    for (int o = 0; o < 2; ++o) k.inside[o].resize(k.points[o].size());
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    // Out of memory: the marks are taken back and every chain asks alone.
    for (int32_t i = 0; i < g_engine.edgeCount; ++i) E(static_cast<uint16_t>(i)).flags &= ~kEdgeDone;
    for (int32_t i = 0; i < g_engine.edgeCount; ++i) ClassifyEdgeChain(static_cast<uint16_t>(i));
    return -1;
  }
  for (int o = 0; o < 2; ++o) {
    Handle path = o == 0 ? g_engine.pathA : g_engine.pathB;
    const std::vector<DoubledPoint>& points = k.points[o];
    uint8_t* inside = k.inside[o].data();
    bool together = false;
    if (AskTheArrangement()) {
      const uint16_t set = o == 0 ? kEdgeOfA : kEdgeOfB;
      for (size_t q = 0; q < points.size(); ++q) inside[q] = ArrangementContains(points[q], set) ? 1 : 0;
      together = true;
    } else if (points.size() >= kQuestionsAskedTogether) {
      FixedRect hull;
      GetPathHullBounds(path, &hull);
      together = PathRecordContainsDoubledPoints(o == 0 ? g_recordA : g_recordB, hull, points.data(),
                                                 static_cast<int32_t>(points.size()), inside);
    }
    if (!together)
      for (size_t q = 0; q < points.size(); ++q) inside[q] = OperandContains(path, points[q]) ? 1 : 0;
    for (const auto& [operand, q] : k.unsure)
      if (operand == o) inside[q] = ArrangementContains(points[q], o == 0 ? kEdgeOfA : kEdgeOfB) ? 1 : 0;
    for (size_t q = 0; q < points.size(); ++q) {
      if (!inside[q]) continue;
      const ChainClassification::Chain& c = k.chains[k.chainOf[o][q]];
      uint16_t bit = o == 1 ? kEdgeAInsideB : kEdgeBInsideA;
      E(c.edge).flags |= bit;
      for (int32_t m = c.firstMember; m < c.endMember; ++m) E(k.members[m]).flags |= bit;
    }
  }
  if (traceMode < 0 || unchained) return -1;
  // A chain's edges share the flags that decide the selection.
  int32_t selected = 0;
  for (const ChainClassification::Chain& c : k.chains) {
    if (!EdgeBoundsResult(traceMode, E(c.edge).flags)) continue;
    E(c.edge).flags = static_cast<uint16_t>((E(c.edge).flags & ~kEdgeDone) | kEdgeSelected);
    for (int32_t m = c.firstMember; m < c.endMember; ++m) {
      ClipEdge& member = E(k.members[m]);
      member.flags = static_cast<uint16_t>((member.flags & ~kEdgeDone) | kEdgeSelected);
    }
    selected += 1 + (c.endMember - c.firstMember);
  }
  return selected;
}

// Below this many entered edges an operand answers every question with the
// plain test: an index of so few edges saves next to nothing a question.
constexpr int32_t kPlainTestsBelow = 32;

// `cuts`: the edges the cuts added, two a crossing. Each crossing parts a
// chain of each operand, so that with few of them each chain asks alone, as
// ClassifyEdgeChain does; an operand of few edges (`enteredA`, `enteredB`)
// is asked through its record and hull, looked up once. With `traceMode`
// 0 to 3 the edges that bound that mode's result are marked selected (in
// place of done) as their chains are classified, and the count answered;
// -1 when they were not (the trace then selects them itself).
int32_t ClassifyAllEdges(int32_t cuts, int32_t enteredA, int32_t enteredB, int16_t traceMode) {
  if (cuts >= 2 * static_cast<int32_t>(kQuestionsAskedTogether)) return ClassifyChainsTogether(traceMode);
  bool selecting = traceMode >= 0;
  int32_t selected = 0;
  PathRecord* const record[2] = {g_recordA, g_recordB};
  FixedRect hull[2];
  const bool plain[2] = {enteredA < kPlainTestsBelow, enteredB < kPlainTestsBelow};
  for (int o = 0; o < 2; ++o) {
    if (!plain[o]) continue;
    if (record[o]->flags & kPathBoundsValid)
      hull[o] = record[o]->bounds;
    else
      GetPathHullBounds(o == 0 ? g_engine.pathA : g_engine.pathB, &hull[o]);
  }
  // The table stays put: classifying adds no edges.
  ClipEdge* const edges = &E(0);
  for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
    const uint16_t edge = static_cast<uint16_t>(i);
    ClipEdge& e = edges[i];
    if (e.flags == 0 || (e.flags & (kEdgeDone | kEdgeSelected))) continue;
    const uint16_t set = SetBits(e.flags);
    if (set == 0 || set == 3) {
      // A chain may still run into this edge and give it its flags: the
      // trace selects every edge afresh.
      selecting = false;
      continue;
    }
    const int o = set == kEdgeOfA ? 1 : 0;
    const DoubledPoint mid = ChainQuestionPoint(edge);
    const bool inside = AskTheArrangementAboutIt() ? ArrangementContains(mid, o == 0 ? kEdgeOfA : kEdgeOfB)
                        : plain[o]          ? PathRecordContainsDoubledPointInHull(mid.v, mid.h, record[o], hull[o])
                                            : OperandContains(o == 0 ? g_engine.pathA : g_engine.pathB, mid);
    if (inside) e.flags |= set == kEdgeOfA ? kEdgeAInsideB : kEdgeBInsideA;
    if (selecting && EdgeBoundsResult(traceMode, e.flags)) {
      e.flags |= kEdgeSelected;
      int32_t members = 0;
      MarkChainDone(edge, e.flags, [&members](uint16_t) { ++members; });
      selected += 1 + members;
    } else {
      e.flags |= kEdgeDone;
      MarkChainDone(edge, e.flags, [](uint16_t) {});
    }
  }
  return selecting ? selected : -1;
}

// PathHasCurves for an operand whose record the operation holds.
bool RecordHasCurves(PathRecord* record) {
  if (record->flags & kPathClassValid) return record->flags & kPathHasCurves;
  for (int16_t i = 0; i < record->subPathCount; ++i)
    if (IsBezierSubPath(SubPathOf(record, i))) return true;
  return false;
}

// A hash of the live edges' flags and ends and of the vertex count: whether
// an intersection pass changed the arrangement.
uint64_t ArrangementFingerprint() {
  uint64_t x = 1469598103934665603ull ^ g_engine.vertexCount;
  for (int32_t i = 0, n = g_engine.edgeCount; i < n; ++i) {
    const ClipEdge& e = E(static_cast<uint16_t>(i));
    const uint64_t word = (uint64_t{e.flags} << 32) | (uint64_t{e.end[0].vertex} << 16) | e.end[1].vertex;
    x = (x ^ word) * 1099511628211ull;
  }
  return x;
}

void ClearCrossingBits(PathRecord* record) {
  if (!record) return;
  for (int16_t i = 0; i < record->subPathCount; ++i) SubPathOf(record, i)->flags &= ~kSubPathCrossesSomething;
}

}  // namespace

namespace {
int16_t BuildClipArrangementOnce(Handle a, Handle b, bool* touch, int16_t traceMode);
}  // namespace

int16_t BuildClipArrangement(Handle a, Handle b, bool* touch, int16_t traceMode) {
  g_grazingCut = false;
  int16_t err = BuildClipArrangementOnce(a, b, touch, traceMode);
  // Cuts where curves pass each other at a grazing angle can leave curve ends
  // meeting at a vertex too nearly alike to be ordered. The arrangement is
  // then built again with only the crossings the search itself found.
  if (err == kClipRingUndecided && g_grazingCut) {
    struct SearchOff {
      SearchOff() { g_grazingSearch = false; }
      ~SearchOff() { g_grazingSearch = true; }
    } off;
    err = BuildClipArrangementOnce(a, b, touch, traceMode);
  }
  return err;
}

namespace {

int16_t BuildClipArrangementOnce(Handle a, Handle b, bool* touch, int16_t traceMode) {
  ClipEngineState& s = g_engine;
  s.operandCurves = -1;
  s.selectedFor = -1;
  g_insideA.Clear();
  g_insideB.Clear();
  g_testsA = g_testsB = 0;
  s.pathA = a;
  s.pathB = b;
  *touch = false;
  s.vertexCount = 0;
  s.edgeCount = 0;
  LockHandle(a);
  LockHandle(b);
  PathRecord *recordA = PathData(a), *recordB = PathData(b);
  g_recordA = recordA;
  g_recordB = recordB;
  ClearCrossingBits(recordA);
  ClearCrossingBits(recordB);
  int32_t total = MarkInteractingSubPaths(recordA, recordB);
  if (total == 0) {
    UnlockHandle(a);
    UnlockHandle(b);
    return 0;
  }
  if (!AllocateClipTables(total)) {
    UnlockHandle(a);
    UnlockHandle(b);
    ClearCrossingBits(recordA);
    ClearCrossingBits(recordB);
    s.pathA = s.pathB = kNoHandle;
    return kMemoryFull;
  }
  // The filings are read from the list when the walks first need them, and
  // recorded from then on.
  g_sharedFilings.on = g_sharedFilings.ok = false;
  g_sharedFilings.list = kNoClipIndex;
  g_sharedFilings.wanted = total <= kRecordFilingsUpTo;
  // The cells both operands use, from the cells each passes through.
  {
    const uint32_t cellsA = MarkGridCells(recordA, 1), cellsB = MarkGridCells(recordB, 2);
    g_sharedCells = static_cast<uint16_t>(cellsA & cellsB);
  }
  bool large = RecordHasCurves(recordA) || RecordHasCurves(recordB);
  s.operandCurves = large;
  g_walkClearOfTouches = !large;
  g_outlinesMoved = false;
  g_metNearParallel = false;
  g_linesMoved = false;
  g_normalizing = false;
  g_questionNearTheOther = false;
  int16_t err = AddPathEdges(recordA, kEdgeOfA, large);
  const int32_t enteredA = s.edgeCount;
  if (!err) err = AddPathEdges(recordB, kEdgeOfB, large);
  const int32_t entered = s.edgeCount;
  g_enteredEdges = entered;
  // The intersection walk: partners are the edges of the other operand.
  auto walk = [&] {
    return IntersectAllEdges(
        large, false, s.queryMode == kClipTestTouch, touch,
        [](uint16_t flags, const ClipEdge& f) { return (SetBits(flags) & SetBits(f.flags)) == 0; },
        [](uint16_t e) { return static_cast<uint8_t>(3 & ~SetBits(E(e).flags)); },
        [](int32_t) -> int16_t { return 0; }, true, 0);
  };
  if (!err) err = walk();
  g_sharedFilings.on = g_sharedFilings.ok = g_sharedFilings.wanted = false;
  g_sharedFilings.list = kNoClipIndex;
  // Where the walk moved a piece off its edge's line (see g_linesMoved), a
  // partner walked before may now cross the piece: the walk runs again over
  // every edge while the edges change (twice more at most). Only for polygon
  // operands: pieces of curves merged within the larger tolerance come out
  // worse for another pass.
  for (int pass = 0; !err && g_linesMoved && !large && pass < 2 && s.queryMode != kClipTestTouch; ++pass) {
    // An overlap of edges meeting end to end reports a change that leaves
    // the edges as they were: what changed is told from the edges.
    const uint64_t before = ArrangementFingerprint();
    err = walk();
    if (ArrangementFingerprint() == before) break;
  }
  if (err) return err;
  if (s.queryMode == kClipTestTouch && *touch) return 0;
  if (s.queryMode != kClipTestTouch && (err = SplitEdgesAtTouchingVertices())) return err;
  if ((err = LinkAllEdges(false))) return err;
  // The classification's done marks stay: TraceClipResult clears them as it
  // selects the edges, unless the classification selected them.
  const int32_t selected = ClassifyAllEdges(s.edgeCount - entered, enteredA, entered - enteredA, traceMode);
  if (selected >= 0) {
    s.selectedFor = static_cast<int8_t>(traceMode);
    s.selectedEdges = selected;
  }
  return 0;
}

}  // namespace

// Shared with the normalisation: entering edges under keepCounts with a
// caller-supplied partner rule and progress.
int16_t IntersectEdgesForNormalize(bool large, int16_t (*progress)(int32_t), bool selfCrossing, uint16_t set,
                                   int32_t firstEdge) {
  auto partner = [selfCrossing, set](uint16_t flags, const ClipEdge& f) {
    uint16_t se = SetBits(flags), sf = SetBits(f.flags);
    if (!selfCrossing) return (se & sf) == 0;
    if (se != set) return false;
    return f.bucket == kSpanBoth ? (sf & set) != 0 : sf == se;
  };
  // Normalisation moves edges between the sets without filing them again, so
  // the cells' set bits say nothing here.
  g_normalizing = true;
  return IntersectAllEdges(
      large, true, false, nullptr, partner, [](uint16_t) -> uint8_t { return 3; }, progress, false, firstEdge);
}
