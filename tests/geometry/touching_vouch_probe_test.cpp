#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "path_test_support.h"

// Searches for a case where the intersection walk vouches that the
// touching-vertex pass would find nothing and the pass, run all the same,
// cuts an edge: random shapes whose corners lie a few units beside the
// other's sides, whose sides cross the lines between the bucket cells, with
// tiny pieces, axis-parallel sides and holes.
namespace {

using Poly = std::vector<FixedPoint>;

Fixed Fx(double points) { return static_cast<Fixed>(std::lround(points * 65536)); }

Handle Closed(const std::vector<Poly>& subs, bool normalize) {
  Handle path = NewOpenPath();
  for (Poly p : subs) {
    int16_t index = PathAddSubPath(path, 0);
    p.push_back(p.front());
    for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  if (normalize) NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}

Poly Star(std::mt19937& rng, int n, double cv, double ch, double r0, double r1) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> angles;
  for (int k = 0; k < n; ++k) angles.push_back(2 * M_PI * u(rng));
  std::sort(angles.begin(), angles.end());
  Poly p;
  for (double a : angles) {
    double r = r0 + (r1 - r0) * u(rng);
    p.push_back({Fx(cv + r * std::sin(a)), Fx(ch + r * std::cos(a))});
  }
  return p;
}

// A point `across` units beside the segment p q at t, moved `along` units.
FixedPoint Beside(FixedPoint p, FixedPoint q, double t, double along, double across) {
  const double dv = double(q.v) - p.v, dh = double(q.h) - p.h, length = std::hypot(dv, dh);
  return {static_cast<Fixed>(std::lround(p.v + t * dv + (along * dv + across * dh) / length)),
          static_cast<Fixed>(std::lround(p.h + t * dh + (along * dh - across * dv) / length))};
}


// Union, intersection and both differences with the touching-vertex pass run
// even where the walk vouched for it; whether the pass then cut an edge.
bool RunBoth(const std::vector<Poly>& a, const std::vector<Poly>& b, bool normalize) {
  TouchingPassCheck& check = ClipTouchingPassCheck();
  const int before = check.vouchedButCut;
  Handle ha = Closed(a, normalize), hb = Closed(b, normalize);
  for (bool (*operation)(Handle, Handle, Handle) : {PathUnion, PathIntersect, PathSubtract}) {
    check.always = true;
    Handle r = NewEmptyPath();
    operation(ha, hb, r);
    FreeHandle(r);
    Handle r2 = NewEmptyPath();
    operation(hb, ha, r2);
    FreeHandle(r2);
  }
  check.always = false;
  FreeHandle(ha);
  FreeHandle(hb);
  return check.vouchedButCut != before;
}

void Dump(const char* what, const std::vector<Poly>& a, const std::vector<Poly>& b) {
  std::printf("FAULT %s\n", what);
  for (const auto* s : {&a, &b}) {
    std::printf(s == &a ? "A:\n" : "B:\n");
    for (const Poly& p : *s) {
      std::printf("  {");
      for (const FixedPoint& q : p) std::printf("{%d,%d},", q.v, q.h);
      std::printf("}\n");
    }
  }
}

// VOUCH_PROBE_ROUNDS and VOUCH_PROBE_SEED widen a search run by hand.
long Rounds(long fallback = 2000) {
  const char* s = std::getenv("VOUCH_PROBE_ROUNDS");
  return s ? std::atol(s) : fallback;
}

unsigned Seed() {
  const char* s = std::getenv("VOUCH_PROBE_SEED");
  return s ? static_cast<unsigned>(std::atol(s)) : 20261231u;
}

// Runs `rounds` rounds of `make`, which fills a and b and answers 1 to have
// them normalised, 0 to take them as they are, or -1 to pass the round over;
// in none may the pass cut an edge where the walk vouched for it.
template <class Make>
void Search(const char* what, long rounds, Make make) {
  TouchingPassCheck& check = ClipTouchingPassCheck();
  check = {};
  int faults = 0;
  for (long r = 0; r < rounds; ++r) {
    std::vector<Poly> a, b;
    const int normalize = make(a, b);
    if (normalize < 0) continue;
    if (RunBoth(a, b, normalize == 1) && ++faults <= 3) Dump(what, a, b);
  }
  std::printf("%s: rounds %ld vouched %d vouchedButCut %d cutUnvouched %d\n", what, rounds, check.vouched,
              check.vouchedButCut, check.cutUnvouched);
  EXPECT_EQ(check.vouchedButCut, 0);
}

}  // namespace

// Many small polygons: corners of one placed 0 ... 3 units from the other's
// sides, the rest anywhere; sides spanning the cell lines.
TEST(VouchProbe, RandomStarsWithCornersBesideSides) {
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> u(0, 1);
  Search("stars", Rounds(), [&](std::vector<Poly>& a, std::vector<Poly>& b) {
    const int na = 3 + static_cast<int>(u(rng) * 14);
    a = {Star(rng, na, 200, 200, 40, 200)};
    if (u(rng) < 0.3) a.push_back(Star(rng, 3 + static_cast<int>(u(rng) * 4), 150 + 100 * u(rng), 150 + 100 * u(rng), 5, 40));
    const int nb = 3 + static_cast<int>(u(rng) * 14);
    const double bv = 100 + 200 * u(rng), bh = 100 + 200 * u(rng);
    Poly c = Star(rng, nb, bv, bh, 20, 200);
    // Move a few of c's corners beside a side of a.
    const int near = 1 + static_cast<int>(u(rng) * 3);
    for (int k = 0; k < near; ++k) {
      const Poly& s = a[static_cast<size_t>(u(rng) * a.size())];
      const size_t i = static_cast<size_t>(u(rng) * s.size());
      const FixedPoint p = s[i], q = s[(i + 1) % s.size()];
      const double across = (u(rng) * 6 - 3) * (u(rng) < 0.8 ? 1 : 0.3);
      c[static_cast<size_t>(u(rng) * c.size())] = Beside(p, q, 0.02 + 0.96 * u(rng), 0, across);
    }
    // Keep c simple: its corners in order about its centre.
    double cv = 0, ch = 0;
    for (const FixedPoint& q : c) cv += q.v / double(c.size()), ch += q.h / double(c.size());
    std::sort(c.begin(), c.end(), [&](FixedPoint x, FixedPoint y) {
      return std::atan2(x.v - cv, x.h - ch) < std::atan2(y.v - cv, y.h - ch);
    });
    b = {c};
    return 1;
  });
}

// Long thin quadrilaterals and triangles crossing each other a few times,
// sides crossing cell lines (so that cut pieces move between lists), with a
// corner of one a unit or two beside a side of the other.
TEST(VouchProbe, RandomSlivers) {
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> u(0, 1);
  auto pt = [&]() { return FixedPoint{Fx(400 * u(rng)), Fx(400 * u(rng))}; };
  Search("slivers", Rounds(), [&](std::vector<Poly>& a, std::vector<Poly>& b) {
    // The work box: corners of a at the box's corners sometimes.
    const int pieces = 1 + static_cast<int>(u(rng) * 4);
    for (int k = 0; k < pieces; ++k) {
      Poly p;
      const int n = 3 + static_cast<int>(u(rng) * 3);
      for (int j = 0; j < n; ++j) p.push_back(pt());
      a.push_back(p);
    }
    for (int k = 0; k < pieces; ++k) {
      Poly p;
      const int n = 3 + static_cast<int>(u(rng) * 3);
      for (int j = 0; j < n; ++j) p.push_back(pt());
      b.push_back(p);
    }
    const int near = 1 + static_cast<int>(u(rng) * 2);
    for (int k = 0; k < near; ++k) {
      std::vector<Poly>& from = u(rng) < 0.5 ? a : b;
      std::vector<Poly>& to = &from == &a ? b : a;
      const Poly& s = to[static_cast<size_t>(u(rng) * to.size())];
      const size_t i = static_cast<size_t>(u(rng) * s.size());
      const FixedPoint p = s[i], q = s[(i + 1) % s.size()];
      Poly& d = from[static_cast<size_t>(u(rng) * from.size())];
      d[static_cast<size_t>(u(rng) * d.size())] = Beside(p, q, 0.01 + 0.98 * u(rng), 0, u(rng) * 4 - 2);
    }
    return u(rng) < 0.5 ? 1 : 0;
  });
}

// Axis-parallel sides: rectangles and L shapes on a coarse grid, corners a
// unit beside the other's sides, shared corners.
TEST(VouchProbe, RandomAxisParallel) {
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int> grid(0, 16), jig(-2, 2);
  // Corners on the 25-point grid, a unit or two off, lie on the lines between
  // the cells (at 100, 200 and 300 points) often enough to need many rounds.
  Search("axis", Rounds(20000), [&](std::vector<Poly>& a, std::vector<Poly>& b) {
    for (auto* s : {&a, &b}) {
      const int count = 1 + static_cast<int>(u(rng) * 4);
      for (int k = 0; k < count; ++k) {
        int v0 = grid(rng), v1 = grid(rng), h0 = grid(rng), h1 = grid(rng);
        if (v0 == v1 || h0 == h1) continue;
        if (v0 > v1) std::swap(v0, v1);
        if (h0 > h1) std::swap(h0, h1);
        auto at = [&](int g, bool jiggle) { return Fx(25.0 * g) + (jiggle ? jig(rng) : 0); };
        const bool jiggle = s == &b && u(rng) < 0.5;
        s->push_back({{at(v0, jiggle), at(h0, jiggle)},
                      {at(v0, jiggle), at(h1, jiggle)},
                      {at(v1, jiggle), at(h1, jiggle)},
                      {at(v1, jiggle), at(h0, jiggle)}});
        if (u(rng) < 0.3) {
          // A slanted corner.
          Poly& p = s->back();
          p.insert(p.begin() + 1, {Fx(25.0 * v0 + 7.3 * u(rng)), Fx(25.0 * (h0 + h1) / 2)});
        }
      }
    }
    if (a.empty() || b.empty()) return -1;
    return u(rng) < 0.5 ? 1 : 0;
  });
}

// Zigzags whose long sides cross the cell lines, crossed by a second zigzag a
// few times near those lines (so that cut pieces leave the shared-span list),
// with corners of each a unit or two beside the other's sides.
TEST(VouchProbe, RandomZigzagsAcrossCellLines) {
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> u(0, 1);
  auto line = [&]() { return 100.0 * (1 + static_cast<int>(u(rng) * 3)) + (u(rng) - 0.5) * 8; };
  Search("zigzags", Rounds(), [&](std::vector<Poly>& a, std::vector<Poly>& b) {
    // a: corners alternating either side of a cell line, within the box.
    Poly pa, pb;
    const int na = 4 + static_cast<int>(u(rng) * 16);
    const bool vertical = u(rng) < 0.5;
    for (int k = 0; k < na; ++k) {
      const double across = line() + (k % 2 ? 1 : -1) * (10 + 80 * u(rng));
      const double along = 5 + 390.0 * k / na + 5 * u(rng);
      pa.push_back(vertical ? FixedPoint{Fx(along), Fx(across)} : FixedPoint{Fx(across), Fx(along)});
    }
    pa.push_back(vertical ? FixedPoint{Fx(399), Fx(u(rng) < 0.5 ? 0 : 400)} : FixedPoint{Fx(u(rng) < 0.5 ? 0 : 400), Fx(399)});
    pa.push_back(vertical ? FixedPoint{Fx(1), pa.back().h} : FixedPoint{pa.back().v, Fx(1)});
    const int nb = 3 + static_cast<int>(u(rng) * 12);
    for (int k = 0; k < nb; ++k) {
      const double across = line() + (k % 2 ? 1 : -1) * (10 + 80 * u(rng));
      const double along = 5 + 390.0 * k / nb + 5 * u(rng);
      pb.push_back(!vertical ? FixedPoint{Fx(along), Fx(across)} : FixedPoint{Fx(across), Fx(along)});
    }
    pb.push_back(!vertical ? FixedPoint{Fx(399), Fx(u(rng) < 0.5 ? 0 : 400)} : FixedPoint{Fx(u(rng) < 0.5 ? 0 : 400), Fx(399)});
    pb.push_back(!vertical ? FixedPoint{Fx(1), pb.back().h} : FixedPoint{pb.back().v, Fx(1)});
    const int near = static_cast<int>(u(rng) * 3);
    for (int k = 0; k < near; ++k) {
      Poly& from = u(rng) < 0.5 ? pa : pb;
      const Poly& to = &from == &pa ? pb : pa;
      const size_t i = static_cast<size_t>(u(rng) * (to.size() - 2));
      double t = 0.01 + 0.98 * u(rng), along = 0;
      if (u(rng) < 0.5) {
        // Where the side crosses a line between cells, give or take 40 units.
        const FixedPoint p = to[i], q = to[i + 1];
        const bool across = u(rng) < 0.5;
        const double at = Fx(100.0 * (1 + static_cast<int>(u(rng) * 3))), from0 = across ? p.h : p.v,
                     span = across ? double(q.h) - p.h : double(q.v) - p.v;
        if (span != 0 && (at - from0) / span > 0.01 && (at - from0) / span < 0.99) t = (at - from0) / span;
        along = u(rng) * 80 - 40;
      }
      from[static_cast<size_t>(u(rng) * (from.size() - 2))] = Beside(to[i], to[i + 1], t, along, u(rng) * 4 - 2);
    }
    a.push_back(pa);
    b.push_back(pb);
    if (u(rng) < 0.3) b.push_back(Star(rng, 3 + static_cast<int>(u(rng) * 4), 50 + 300 * u(rng), 50 + 300 * u(rng), 5, 60));
    return u(rng) < 0.5 ? 1 : 0;
  });
}

// Tiny pieces: b's sides a few units long, crossing a's sides near a's
// corners and near crossings of a with a third shape in b; corners of b
// 0 ... 3 units beside a's sides and a's corners.
TEST(VouchProbe, RandomTinyPiecesBesideCrossings) {
  std::mt19937 rng(Seed());
  std::uniform_real_distribution<double> u(0, 1);
  Search("tiny pieces", Rounds(), [&](std::vector<Poly>& a, std::vector<Poly>& b) {
    a = {Star(rng, 3 + static_cast<int>(u(rng) * 10), 200, 200, 60, 200)};
    const int shapes = 1 + static_cast<int>(u(rng) * 4);
    for (int k = 0; k < shapes; ++k) {
      const Poly& s = a[0];
      const size_t i = static_cast<size_t>(u(rng) * s.size());
      const FixedPoint p = s[i], q = s[(i + 1) % s.size()];
      const double t = u(rng) < 0.3 ? u(rng) * 0.01 : u(rng);
      const FixedPoint c = Beside(p, q, t, 0, (u(rng) - 0.5) * 20 * 65536 * (u(rng) < 0.5 ? 0.001 : 1));
      // A small triangle or quadrilateral about c, sized from units to points.
      const double size = std::pow(10.0, u(rng) * 6);  // 1 ... 10^6 units
      Poly t3;
      const int n = 3 + static_cast<int>(u(rng) * 2);
      for (int j = 0; j < n; ++j) {
        const double angle = 2 * M_PI * (j + 0.8 * u(rng)) / n;
        t3.push_back({static_cast<Fixed>(c.v + std::lround(size * std::sin(angle))),
                      static_cast<Fixed>(c.h + std::lround(size * std::cos(angle)))});
      }
      if (u(rng) < 0.5) {
        // One corner beside a's side, a unit or two off.
        t3[0] = Beside(p, q, std::clamp(t + (u(rng) - 0.5) * 0.002, 0.0, 1.0), 0, u(rng) * 6 - 3);
      }
      b.push_back(t3);
    }
    return u(rng) < 0.5 ? 1 : 0;
  });
}
