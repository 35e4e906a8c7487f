#include "geometry/stroke/dash_stripe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr Fixed kOne = 0x10000;
constexpr Fixed kShortestSegment = 64;  // 1/1024 point: no drawn segment is shorter

struct DefaultStyle {
  uint16_t id;
  const char* name;
  uint8_t kind;
  std::initializer_list<Fixed> segments;
  Fixed patternLength;
  uint8_t proportional;
  uint8_t stretch;
  uint16_t endcap;
};

const DefaultStyle kDefaults[] = {
    {0, "Solid", kDashKind, {}, kOne, 1, 0, kButtedCap},
    {1, "Dotted", kDashKind, {0x999A, 0x6666}, 5 * kOne, 1, 1, kButtedCap},
    {2, "Dotted 2", kDashKind, {0xC000, 0x4000}, 4 * kOne, 1, 1, kButtedCap},
    {3, "Dash Dot", kDashKind, {0x8BA3, 0x2E8C, 0x1746, 0x2E8C}, 11 * kOne, 1, 1, kButtedCap},
    {4, "All Dots", kDashKind, {0, 0x10000}, 2 * kOne, 1, 1, kRoundCap},
    {5, "Double", kStripeKind, {0x5553, 0x5553, 0x5553}, kOne, 0, 0, kButtedCap},
    {6, "Thin-Thick", kStripeKind, {0x2AAD, 0x5553, 0x8000}, kOne, 0, 0, kButtedCap},
    {7, "Thick-Thin", kStripeKind, {0x8000, 0x5553, 0x2AAD}, kOne, 0, 0, kButtedCap},
    {8, "Thin-Thick-Thin", kStripeKind, {0x2000, 0x3553, 0x5553, 0x3553, 0x2000}, kOne, 0, 0, kButtedCap},
    {9, "Thick-Thin-Thick", kStripeKind, {0x4924, 0x2495, 0x2495, 0x2495, 0x4924}, kOne, 0, 0, kButtedCap},
    {10, "Triple", kStripeKind, {0x2AAD, 0x4000, 0x2AAD, 0x4000, 0x2AAD}, kOne, 0, 0, kButtedCap},
};

DashStyleListProvider g_provider = nullptr;
Handle g_defaultList = kNoHandle;
int16_t g_defaultUses = 0;

Handle CurrentDocumentList() { return g_provider ? g_provider() : kNoHandle; }

// Borrows the current list for one call when none is given.
class ListScope {
 public:
  explicit ListScope(Handle given) : list_(given) {
    if (!list_) borrowed_ = AcquireDashStyleList(&list_);
  }
  ~ListScope() {
    if (borrowed_) ReleaseDashStyleList(list_);
  }
  Handle list() const { return list_; }

 private:
  Handle list_ = kNoHandle;
  bool borrowed_ = false;
};

DashStyleRecord* Records(Handle list) { return list ? static_cast<DashStyleRecord*>(DerefHandle(list)) : nullptr; }

int64_t SegmentSum(const DashStyleRecord& r, int32_t from = 0) {
  int64_t sum = 0;
  for (int32_t i = std::max(from, 0); i < r.count && i < kDashStyleMaxSegments; ++i) sum += r.segments[i];
  return sum;
}

void RemoveSegments(DashStyleRecord* r, int32_t at, int32_t n) {
  n = std::min<int32_t>(n, r->count - at);
  if (n <= 0) return;
  std::memmove(&r->segments[at], &r->segments[at + n], sizeof(Fixed) * (kDashStyleMaxSegments - at - n));
  std::fill(&r->segments[kDashStyleMaxSegments - n], &r->segments[kDashStyleMaxSegments], 0);
  r->count = static_cast<int16_t>(r->count - n);
}

void ClearUnusedSegments(DashStyleRecord* r) {
  for (int32_t i = std::max<int32_t>(r->count, 0); i < kDashStyleMaxSegments; ++i) r->segments[i] = 0;
}

Fixed ClampFixed(int64_t v) {
  return static_cast<Fixed>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

}  // namespace

Handle NewDefaultDashStyleList() {
  constexpr int32_t n = sizeof(kDefaults) / sizeof(kDefaults[0]);
  Handle list = AllocateHandleClear(n * static_cast<int32_t>(sizeof(DashStyleRecord)));
  if (!list) return kNoHandle;
  DashStyleRecord* r = Records(list);
  for (int32_t i = 0; i < n; ++i) {
    const DefaultStyle& d = kDefaults[i];
    r[i].id = d.id;
    r[i].kind = d.kind;
    r[i].count = static_cast<int16_t>(d.segments.size());
    int32_t k = 0;
    for (Fixed s : d.segments) r[i].segments[k++] = s;
    r[i].proportional = d.proportional;
    r[i].stretchToCorners = d.stretch;
    std::strncpy(r[i].name, d.name, sizeof(r[i].name) - 1);
    r[i].patternLength = d.patternLength;
    r[i].miterStyle = kMiterJoin;
    r[i].endcapStyle = d.endcap;
  }
  return list;
}

int16_t CountDashStyles(Handle list) {
  ListScope scope(list);
  if (!scope.list()) return 0;
  int32_t size = GetHandleSize(scope.list());
  return static_cast<int16_t>(std::max<int32_t>(size, 0) / static_cast<int32_t>(sizeof(DashStyleRecord)));
}

void SetDashStyleListProvider(DashStyleListProvider provider) { g_provider = provider; }

bool AcquireDashStyleList(Handle* list) {
  if (Handle document = CurrentDocumentList()) {
    *list = document;
    return false;
  }
  if (!g_defaultList) g_defaultList = NewDefaultDashStyleList();
  *list = g_defaultList;
  if (!g_defaultList) return false;  // nothing borrowed: memory ran out
  ++g_defaultUses;
  return true;
}

void ReleaseDashStyleList(Handle list) {
  if (CurrentDocumentList()) return;
  if (!list) {
    ++g_defaultUses;
    return;
  }
  if (list != g_defaultList || g_defaultUses <= 0) return;
  if (--g_defaultUses == 0) {
    FreeHandle(g_defaultList);
    g_defaultList = kNoHandle;
  }
}

int16_t DefaultDashStyleListUseCount() { return g_defaultUses; }

DashStyleRecord* FindDashStyleById(Handle list, uint16_t id) {
  if (!list) return nullptr;
  int32_t n = std::max<int32_t>(GetHandleSize(list), 0) / static_cast<int32_t>(sizeof(DashStyleRecord));
  DashStyleRecord* r = Records(list);
  for (int32_t i = 0; i < n; ++i)
    if (r[i].id == id) return &r[i];
  return nullptr;
}

bool GetDashStyle(uint16_t id, DashStyleRecord* out, Handle list) {
  ListScope scope(list);
  const DashStyleRecord* r = FindDashStyleById(scope.list(), id);
  if (!r || !out) return false;
  *out = *r;
  return true;
}

bool GetDashStyleAt(int32_t index, DashStyleRecord* out, Handle list) {
  ListScope scope(list);
  if (!out || index < 0 || index >= CountDashStyles(scope.list())) return false;
  *out = Records(scope.list())[index];
  return true;
}

bool IsDashStyleValid(const DashStyleRecord& r) {
  if (r.count < 0) return false;
  if (r.count > (r.kind == kStripeKind ? 41 : 11)) return false;
  if (r.count == 0) return true;
  int64_t sum = SegmentSum(r);
  if (r.kind == kDashKind && !r.proportional) {
    int64_t off = std::llabs(sum - r.patternLength);
    return off < 17 || off <= r.patternLength / 4096;
  }
  return std::llabs(sum - kOne) < 17;
}

Fixed GetDashSegmentLength(const DashStyleRecord& r, int32_t index, Fixed width) {
  if (index < 0 || index >= kDashStyleMaxSegments) return kShortestSegment;
  Fixed v = r.segments[index];
  if (r.proportional) v = FixedMultiply(FixedMultiply(v, width), r.patternLength);
  return std::max(v, kShortestSegment);
}

void CloseNarrowDashGaps(DashStyleRecord* r, Fixed width, Fixed scale) {
  if (r->endcapStyle == kButtedCap || r->kind != kDashKind || scale <= 0) return;
  Fixed pixels = FixedMultiply(width, scale);
  Fixed t = std::max(pixels, kOne);
  Fixed l = r->proportional ? FixedMultiply(r->patternLength, t) : FixedDivide(t, scale);
  Fixed threshold = l;
  if (r->endcapStyle != kProjectingCap && pixels > 6 * kOne) threshold = l / 2;
  int32_t i = 1;
  while (i < r->count) {
    if (GetDashSegmentLength(*r, i, l) >= threshold) {
      i += 2;
      continue;
    }
    r->segments[i - 1] += r->segments[i];
    if (i == r->count - 1) {
      RemoveSegments(r, i, 1);
    } else {
      r->segments[i - 1] += r->segments[i + 1];
      RemoveSegments(r, i, 2);
    }
  }
  ClearUnusedSegments(r);
}

void FitDashStyleToPixels(DashStyleRecord* r, Fixed width, Fixed scale) {
  if (r->stretchToCorners) return;
  bool stripe = r->kind == kStripeKind;
  bool prop = r->proportional || stripe;
  Fixed span;
  if (stripe)
    span = FixedMultiply(width, scale);
  else if (r->proportional)
    span = FixedMultiply(r->patternLength, std::max(FixedMultiply(width, scale), kOne / 4));
  else
    span = FixedMultiply(r->patternLength, scale);
  int32_t n = span >> 16;
  if (n <= 1) {
    r->count = 1;
    ClearUnusedSegments(r);
    return;
  }
  CloseNarrowDashGaps(r, width, scale);
  if (r->count <= 1) return;
  if (n < r->count) {
    int32_t excess = r->count - n;
    excess += excess & 1;
    int32_t k = (r->count - excess) / 2;
    if (k % 2 == 0) ++k;
    RemoveSegments(r, k, excess);
    ClearUnusedSegments(r);
    int64_t sum = SegmentSum(*r);
    int64_t target = prop ? kOne : r->patternLength;
    if (sum > 0)
      for (int32_t i = 0; i < r->count; ++i) r->segments[i] = ClampFixed(r->segments[i] * target / sum);
    if (r->count < 2) return;
  }
  Fixed u = prop ? kOne / n : r->patternLength / n;
  if (u <= 0) return;
  int64_t sum = 0;
  for (int32_t i = 0; i < r->count; ++i) {
    Fixed& s = r->segments[i];
    s = s < u ? u : s / u * u;
    sum += s;
  }
  int64_t d;
  if (prop) {
    d = FixedRoundToInt(ClampFixed((kOne - sum) * n));
  } else {
    d = FixedRoundToInt(FixedDivide(ClampFixed(r->patternLength - sum), u));
  }
  d = std::min<int64_t>(d, r->count);
  if (!prop) r->patternLength = ClampFixed(d * u + sum);
  if (d < 0) {
    int64_t owed = -d;
    for (int32_t i = 0; i < r->count && owed > 0; ++i)
      if (r->segments[i] > u) r->segments[i] -= u, --owed;
    bool gave = true;
    while (owed > 0 && gave) {
      gave = false;
      for (int32_t i = 1; i < r->count && owed > 0; i += 2)
        if (r->segments[i] > u) r->segments[i] -= u, --owed, gave = true;
    }
  } else {
    for (int64_t given = 0, i = 1; given < d; ++given) {
      r->segments[i] += u;
      i += 2;
      if (i >= r->count) i = 1;
    }
  }
  if (prop) {
    int32_t gap = std::max(r->count - (r->count % 2) - 1, 0);
    r->segments[gap] = ClampFixed(r->segments[gap] + (kOne - SegmentSum(*r)));
  }
}

void StretchDashStyle(DashStyleRecord* r, Fixed spare, Fixed width) {
  if (r->proportional) {
    if (width > 0) r->patternLength = ClampFixed(int64_t{r->patternLength} + FixedDivide(spare, width));
    return;
  }
  // Path lengths and spare lengths are both in points here.
  if (r->patternLength > 0)
    for (int32_t i = 0; i < r->count; ++i)
      r->segments[i] = ClampFixed(r->segments[i] + int64_t{spare} * r->segments[i] / r->patternLength);
  r->patternLength = ClampFixed(int64_t{r->patternLength} + spare);
}

void FitDashStyleToLength(DashStyleRecord* r, Fixed pathLength, Fixed width, int16_t startSegment,
                          int32_t* drawnSegments) {
  if (drawnSegments) *drawnSegments = r->count;
  if (r->kind != kDashKind || r->id == kSolidDashStyleId || r->count < 2 || r->patternLength <= 0) return;
  startSegment = static_cast<int16_t>(std::clamp<int32_t>(startSegment, 0, r->count - 1));
  bool prop = r->proportional;
  Fixed p = prop ? FixedMultiply(r->patternLength, width) : r->patternLength;
  Fixed tail = ClampFixed(SegmentSum(*r, startSegment));
  int32_t drawn = r->count - startSegment;
  Fixed tailLength = prop ? FixedMultiply(FixedMultiply(tail, width), r->patternLength) : tail;
  Fixed fraction = prop ? tail : FixedDivide(tail, r->patternLength);
  if (pathLength > tailLength && p > 0) {
    int32_t m = FixedRoundToInt(FixedDivide(pathLength - tailLength, p));
    int64_t left = int64_t{pathLength} - tailLength - int64_t{p} * m;
    int64_t share = int64_t{m} * kOne + fraction;
    Fixed f = share > 0 ? ClampFixed(left * kOne / share) : 0;
    StretchDashStyle(r, f, width);
    drawn += r->count * m;
  } else if (fraction > 0) {
    StretchDashStyle(r, FixedDivide(pathLength - tailLength, fraction), width);
  }
  if (drawnSegments) *drawnSegments = drawn;
}

bool IsDotPattern(const DashStyleRecord* r, Fixed width) {
  if (!r || r->kind == kStripeKind || r->endcapStyle != kRoundCap) return false;
  if (r->count < 1) return true;
  Fixed limit = static_cast<Fixed>(int64_t{width} * 4000 / 65536);
  for (int32_t i = 0; i < r->count; i += 2)
    if (r->segments[i] > limit) return false;
  return true;
}
