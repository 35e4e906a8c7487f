#include "geometry/stroke/dash_stripe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cctype>

#include "platform/resource_manager.h"
#include "system/locale/locale.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr Fixed kShortestSegment = 64;  // 1/1024 point: no drawn segment is shorter

constexpr FourCharCode kDashStyleResource = MakeFourCharCode("LNDF");
constexpr int16_t kDefaultDashStyles = 1;
constexpr Fixed kValidSumTolerance = 17;

DashStyleListProvider g_provider = nullptr;
DashStyleNotifier g_notifier = nullptr;
Handle g_defaultList = kNoHandle;  // the LNDF 1 resource while borrowed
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

int32_t RecordCount(Handle list) {
  return list ? std::max<int32_t>(GetHandleSize(list), 0) / static_cast<int32_t>(sizeof(DashStyleRecord)) : 0;
}

// The segments a walk may visit: a record read from a document can claim
// more than it holds.
int32_t UsedSegments(const DashStyleRecord& r) { return std::clamp<int32_t>(r.count, 0, kDashStyleMaxSegments); }

// Holds a damaged count to the record before a walk changes it.
void BoundCount(DashStyleRecord* r) { r->count = static_cast<int16_t>(UsedSegments(*r)); }

int64_t SegmentSum(const DashStyleRecord& r, int32_t from = 0) {
  int64_t sum = 0;
  for (int32_t i = std::max(from, 0); i < UsedSegments(r); ++i) sum += r.segments[i];
  return sum;
}

void RemoveSegments(DashStyleRecord* r, int32_t at, int32_t n) {
  BoundCount(r);
  if (at < 0 || at >= r->count) return;
  n = std::min<int32_t>(n, r->count - at);
  if (n <= 0) return;
  std::memmove(&r->segments[at], &r->segments[at + n], sizeof(Fixed) * (kDashStyleMaxSegments - at - n));
  std::fill(&r->segments[kDashStyleMaxSegments - n], &r->segments[kDashStyleMaxSegments], 0);
  r->count = static_cast<int16_t>(r->count - n);
}

void ClearUnusedSegments(DashStyleRecord* r) {
  for (int32_t i = UsedSegments(*r); i < kDashStyleMaxSegments; ++i) r->segments[i] = 0;
}

// Dashes before stripes, then by name.
int CompareStyles(const DashStyleRecord& a, const DashStyleRecord& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  char x[sizeof a.name], y[sizeof b.name];
  std::memcpy(x, a.name, sizeof x);
  std::memcpy(y, b.name, sizeof y);
  x[sizeof x - 1] = y[sizeof y - 1] = 0;
  return sys::CompareLocaleText(x, y);
}

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (size_t i = 0; i < sizeof(DashStyleRecord::name); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void Announce(Handle given, Handle list) {
  if (!given && g_notifier) g_notifier(list);
}

Fixed ClampFixed(int64_t v) {
  return static_cast<Fixed>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

// Joining segments of a damaged record must not wrap: the sum is held to a Fixed.
void AddToSegment(Fixed* segment, Fixed add) { *segment = ClampFixed(int64_t{*segment} + add); }

}  // namespace

Handle NewDashStyleList(bool fromFactoryDefaults) {
  if (fromFactoryDefaults) {
    // The program's own copy: neither the preferences file nor the
    // interface language module may stand in for it.
    const int16_t saved = GetCurrentResourceFile();
    const int16_t program = GetProgramResourceFile();
    if (program == 0) return kNoHandle;
    SetCurrentResourceFile(program);
    const Handle resource = LookUpResource(kDashStyleResource, kDefaultDashStyles, nullptr,
                                           kLookUpById | kLookUpCurrentOnly);
    SetCurrentResourceFile(saved);
    if (!resource || !DerefHandle(resource)) return kNoHandle;
    Handle copy = kNoHandle;
    CopyBytesToNewHandle(DerefHandle(resource), &copy, RecordCount(resource) * static_cast<int32_t>(sizeof(DashStyleRecord)));
    return copy;
  }
  ListScope scope(kNoHandle);
  const DashStyleRecord* solid = RecordCount(scope.list()) > 0 ? Records(scope.list()) : nullptr;
  Handle list = AllocateHandleClear(static_cast<int32_t>(sizeof(DashStyleRecord)));
  if (!list) return kNoHandle;
  if (solid) {
    *Records(list) = *solid;
  } else {
    DashStyleRecord* r = Records(list);
    std::strcpy(r->name, "Solid");
    r->patternLength = kOne;
    r->proportional = 1;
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
  // The preferences file's copy wins over the program's.
  if (!g_defaultList) g_defaultList = LoadResourceByType(kDashStyleResource, kDefaultDashStyles);
  if (g_defaultList && !DerefHandle(g_defaultList)) ReloadResourceData(g_defaultList);
  if (g_defaultList && !DerefHandle(g_defaultList)) g_defaultList = kNoHandle;
  *list = g_defaultList;
  if (!g_defaultList) return false;  // nothing borrowed: no resource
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
    ReleaseResourceHandle(g_defaultList);
    g_defaultList = kNoHandle;
  }
}

int16_t DefaultDashStyleListUseCount() { return g_defaultUses; }

DashStyleRecord* FindDashStyleById(Handle list, uint16_t id) {
  int32_t n = RecordCount(list);
  DashStyleRecord* r = n > 0 ? Records(list) : nullptr;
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
  if (r.count < 0 || (r.kind != kDashKind && r.kind != kStripeKind)) return false;
  if (r.count > (r.kind == kStripeKind ? 41 : 11)) return false;
  if (r.count == 0) return true;
  int64_t sum = SegmentSum(r);
  if (r.kind == kDashKind && !r.proportional) {
    int64_t off = std::llabs(sum - r.patternLength);
    return off < kValidSumTolerance || off <= r.patternLength / 4096;
  }
  return std::llabs(sum - kOne) < kValidSumTolerance;
}

void MakeDashStyleDrawable(DashStyleRecord* r) {
  if (IsDashStyleValid(*r)) return;
  if (r->kind != kStripeKind) r->kind = kDashKind;
  r->count = 0;
  std::fill(std::begin(r->segments), std::end(r->segments), 0);
}

bool FindDashStyleByName(const char* name, DashStyleRecord* out, Handle list) {
  ListScope scope(list);
  if (!name) return false;
  const int32_t n = RecordCount(scope.list());
  const DashStyleRecord* r = n > 0 ? Records(scope.list()) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    if (!SameNameIgnoringCase(r[i].name, name)) continue;
    if (out) *out = r[i];
    return true;
  }
  return false;
}

void SetDashStyleNotifier(DashStyleNotifier notifier) { g_notifier = notifier; }

void AssignNewDashStyleId(Handle list, DashStyleRecord* record) {
  const int32_t n = RecordCount(list);
  const DashStyleRecord* r = n > 0 ? Records(list) : nullptr;
  for (int32_t id = n + 1; id >= 0; --id) {
    bool used = false;
    for (int32_t i = 0; i < n && !used; ++i) used = r[i].id == id;
    if (!used) {
      record->id = static_cast<uint16_t>(id);
      return;
    }
  }
}

int16_t InsertDashStyleSorted(Handle list, const DashStyleRecord& record, uint16_t oldIndex, int16_t count,
                              int16_t growBy) {
  const bool isNew = oldIndex == 0xFFFF;
  const int32_t held = RecordCount(list);
  count = static_cast<int16_t>(std::clamp<int32_t>(count, 0, held));
  if (!isNew && oldIndex >= count) return -1;
  if (isNew && count >= held) {
    const int32_t wanted = count + std::max<int16_t>(growBy, 1);
    if (!ResizeHandle(list, wanted * static_cast<int32_t>(sizeof(DashStyleRecord)))) return -1;
  }
  DashStyleRecord stored = record;
  if (isNew) stored.added = 1;
  DashStyleRecord* r = Records(list);
  // The list without the moved record, then the first place that sorts after it.
  if (!isNew) {
    std::memmove(&r[oldIndex], &r[oldIndex + 1], sizeof(DashStyleRecord) * (count - oldIndex - 1));
    --count;
  }
  int32_t at = 0;
  while (at < count) {
    const int c = CompareStyles(r[at], stored);
    if (c > 0 || (c == 0 && r[at].id == stored.id)) break;
    ++at;
  }
  std::memmove(&r[at + 1], &r[at], sizeof(DashStyleRecord) * (count - at));
  r[at] = stored;
  return static_cast<int16_t>(at);
}

void SortDashStyles(Handle list) {
  const int32_t n = RecordCount(list);
  DashStyleRecord* r = n > 0 ? Records(list) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    int32_t smallest = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (CompareStyles(r[j], r[smallest]) < 0) smallest = j;
    if (smallest != i) std::swap(r[i], r[smallest]);
  }
}

int16_t AddDashStyle(DashStyleRecord* record, Handle list) {
  if (!record || !IsDashStyleValid(*record)) return -1;
  ListScope scope(list);
  if (!scope.list()) return -1;
  const int32_t n = RecordCount(scope.list());
  if (n >= kDashStyleListLimit) return kDashStyleListFull;
  DashStyleRecord stored = *record;
  stored.name[sizeof stored.name - 1] = 0;
  AssignNewDashStyleId(scope.list(), &stored);
  const int16_t at = InsertDashStyleSorted(scope.list(), stored, 0xFFFF, static_cast<int16_t>(n), 1);
  if (at < 0) return -1;
  *record = Records(scope.list())[at];
  Announce(list, scope.list());
  return 0;
}

bool DeleteDashStyle(uint16_t id, Handle list) {
  if (id == kSolidDashStyleId) return false;
  ListScope scope(list);
  const int32_t n = RecordCount(scope.list());
  DashStyleRecord* found = FindDashStyleById(scope.list(), id);
  if (!found) return false;
  DashStyleRecord* r = Records(scope.list());
  const int32_t at = static_cast<int32_t>(found - r);
  std::memmove(&r[at], &r[at + 1], sizeof(DashStyleRecord) * (n - at - 1));
  ResizeHandle(scope.list(), (n - 1) * static_cast<int32_t>(sizeof(DashStyleRecord)));
  Announce(list, scope.list());
  return true;
}

bool ReplaceDashStyle(uint16_t id, const DashStyleRecord& record, Handle list) {
  if (id == kSolidDashStyleId) return false;
  ListScope scope(list);
  DashStyleRecord* found = FindDashStyleById(scope.list(), id);
  if (!found) return false;
  const auto at = static_cast<uint16_t>(found - Records(scope.list()));
  DashStyleRecord stored = record;
  stored.id = id;
  stored.name[sizeof stored.name - 1] = 0;
  *found = stored;
  InsertDashStyleSorted(scope.list(), stored, at, static_cast<int16_t>(RecordCount(scope.list())), 0);
  Announce(list, scope.list());
  return true;
}

void RemoveZeroSegments(DashStyleRecord* r) {
  BoundCount(r);
  int32_t zeros = 0;
  int32_t i = 0;
  while (i < r->count) {
    if (r->segments[i] != 0) {
      zeros = 0;
      ++i;
      continue;
    }
    ++zeros;
    if (zeros == 2) {
      // A zero ink part and a zero gap together draw nothing.
      RemoveSegments(r, i - 1, 2);
      zeros = 0;
      i = std::max(i - 1, 0);
      continue;
    }
    const bool followedByZero = i + 1 < r->count && r->segments[i + 1] == 0;
    if (!followedByZero && i > 0 && i + 1 < r->count && r->endcapStyle == kButtedCap) {
      // A butted zero is no dot: its neighbours join.
      AddToSegment(&r->segments[i + 1], r->segments[i - 1]);
      RemoveSegments(r, i - 1, 2);
      zeros = 0;
      i = std::max(i - 1, 0);
      continue;
    }
    ++i;
  }
  if (r->count == 1) r->count = 0;
  ClearUnusedSegments(r);
}

Fixed GetDashSegmentLength(const DashStyleRecord& r, int32_t index, Fixed width) {
  if (index < 0 || index >= kDashStyleMaxSegments) return kShortestSegment;
  Fixed v = r.segments[index];
  if (r.proportional) v = FixedMultiply(FixedMultiply(v, width), r.patternLength);
  return std::max(v, kShortestSegment);
}

void CloseNarrowDashGaps(DashStyleRecord* r, Fixed width, Fixed scale) {
  BoundCount(r);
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
    AddToSegment(&r->segments[i - 1], r->segments[i]);
    if (i == r->count - 1) {
      RemoveSegments(r, i, 1);
    } else {
      AddToSegment(&r->segments[i - 1], r->segments[i + 1]);
      RemoveSegments(r, i, 2);
    }
  }
  ClearUnusedSegments(r);
}

void FitDashStyleToPixels(DashStyleRecord* r, Fixed width, Fixed scale) {
  BoundCount(r);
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
      AddToSegment(&r->segments[i], u);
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
  BoundCount(r);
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
  BoundCount(r);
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
    int32_t m = FixedRoundToInt(FixedDivide(ClampFixed(int64_t{pathLength} - tailLength), p));
    int64_t left = int64_t{pathLength} - tailLength - int64_t{p} * m;
    int64_t share = int64_t{m} * kOne + fraction;
    Fixed f = share > 0 ? ClampFixed(left * kOne / share) : 0;
    StretchDashStyle(r, f, width);
    drawn += r->count * m;
  } else if (fraction > 0) {
    StretchDashStyle(r, FixedDivide(ClampFixed(int64_t{pathLength} - tailLength), fraction), width);
  }
  if (drawnSegments) *drawnSegments = drawn;
}

bool IsDotPattern(const DashStyleRecord* r, Fixed width) {
  if (!r || r->kind == kStripeKind || r->endcapStyle != kRoundCap) return false;
  if (r->count < 1) return true;
  Fixed limit = static_cast<Fixed>(int64_t{width} * 4000 / 65536);
  for (int32_t i = 0; i < UsedSegments(*r); i += 2)
    if (r->segments[i] > limit) return false;
  return true;
}
