// Answers of tests that depend only on the points of a sub-path (and on the
// arithmetic the current document's file version chooses), kept by those
// points. A set operation's result takes its operand's untouched
// sub-paths as copies, whose cached answers go stale on the way, and the
// checks of each new result would otherwise work them out again. Entries are
// found by a hash and compared point for point; a full memo starts again.
// Internal to the geometry sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "geometry/geometry_internal.h"
#include "geometry/paths/path_record.h"

namespace geometry_internal {

class SubPathMemo {
 public:
  // Sub-paths with fewer points than this are tested again: the test costs
  // no more than the look-up.
  static constexpr int32_t kLeastPoints = 12;

  // At most this many answers, holding at most this many points in all.
  SubPathMemo(size_t mostEntries, size_t mostPoints) : most_(mostEntries), mostPoints_(mostPoints) {}

  static bool WorthKeeping(const SubPathRecord* sp) { return sp->pointCount >= kLeastPoints; }
  static uint64_t Hash(const SubPathRecord* sp) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint16_t>(FileVersion());
    h = Mix(h, (static_cast<uint64_t>(sp->pointCount) << 1) | (IsBezierSubPath(sp) ? 1u : 0u));
    const FixedPoint* p = SubPathPoints(sp);
    for (int32_t i = 0; i < sp->pointCount; ++i)
      h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(p[i].v)) << 32) | static_cast<uint32_t>(p[i].h));
    return h;
  }
  // The kept answer for this sub-path's points, if any.
  const bool* Find(uint64_t hash, const SubPathRecord* sp) const {
    auto range = entries_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.Holds(sp)) return &it->second.answer;
    return nullptr;
  }
  void Keep(uint64_t hash, bool answer, const SubPathRecord* sp) {
    try {
      if (entries_.size() >= most_ || points_ + static_cast<size_t>(sp->pointCount) > mostPoints_) {
        entries_.clear();
        points_ = 0;
      }
      Entry e;
      e.version = FileVersion();
      e.answer = answer;
      e.bezier = IsBezierSubPath(sp);
      e.points.assign(SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
      entries_.emplace(hash, std::move(e));
      points_ += static_cast<size_t>(sp->pointCount);
    } catch (const std::bad_alloc&) {
      // Out of memory for the memo: the answer is only not kept.
    }
  }

 private:
  static uint64_t Mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x100000001B3ull;
    return h ^ (h >> 29);
  }
  struct Entry {
    int version = 0;
    bool answer = false, bezier = false;
    std::vector<FixedPoint> points;

    bool Holds(const SubPathRecord* sp) const {
      return version == FileVersion() && bezier == IsBezierSubPath(sp) &&
             static_cast<int32_t>(points.size()) == sp->pointCount &&
             std::memcmp(points.data(), SubPathPoints(sp), sizeof(FixedPoint) * points.size()) == 0;
    }
  };
  size_t most_, mostPoints_, points_ = 0;
  std::unordered_multimap<uint64_t, Entry> entries_;
};

}  // namespace geometry_internal
