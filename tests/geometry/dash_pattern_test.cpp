#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/program_resources.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/stroke/dash_pattern.h"
#include "path_test_support.h"

namespace {

DashStyleRecord Dotted() {
  Handle list = test_resources::DefaultDashStyles();
  DashStyleRecord r{};
  GetDashStyle(1, &r, list);
  FreeHandle(list);
  return r;
}

// An open polygon line along h of the given length.
Handle Line(Fixed length) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {0, length}});
  UpdatePathBounds(path);
  return path;
}

struct Piece {
  FixedPoint first, last;
};

std::vector<Piece> Pieces(Handle path) {
  std::vector<Piece> out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    out.push_back({p[1], p[sp->pointCount - 2]});
  }
  return out;
}

Handle DashInto(Handle source, const DashStyleRecord& record, Fixed width) {
  PathBuilder b;
  EXPECT_TRUE(PathBuilderCreate(&b, 20, 100));
  DashSubPath(source, 0, width, record, &b);
  PathBuilderFinish(&b);
  return b.path;
}

TEST(DashPattern, DottedGivesThreeWidthDashesAndTwoWidthGaps) {
  Handle line = Line(Pt(100));
  Handle dashes = DashInto(line, Dotted(), Pt(2));
  std::vector<Piece> pieces = Pieces(dashes);
  ASSERT_EQ(pieces.size(), 10u);
  // Each walk stops within 0.1 point of its length.
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_NEAR(pieces[i].first.h, Pt(10 * static_cast<int>(i)), 6554) << i;
    EXPECT_NEAR(pieces[i].last.h - pieces[i].first.h, Pt(6), 6554) << i;
    EXPECT_TRUE(IsBezierSubPath(PathSubPath(dashes, static_cast<int16_t>(i))));
  }
  FreeHandle(line);
  FreeHandle(dashes);
}

TEST(DashPattern, DashesFollowACurveByArcLength) {
  Handle path = NewOpenPath();
  // A quarter circle of radius 50 (length about 78.5).
  Fixed k = static_cast<Fixed>(0.5523 * Pt(50));
  AddBezierSubPath(path, {{0, 0}, {0, 0}, {0, k}, {Pt(50) - k, Pt(50)}, {Pt(50), Pt(50)}, {Pt(50), Pt(50)}}, false);
  UpdatePathBounds(path);
  Handle dashes = DashInto(path, Dotted(), Pt(2));
  std::vector<Piece> pieces = Pieces(dashes);
  ASSERT_EQ(pieces.size(), 8u);
  for (int16_t i = 0; i + 1 < static_cast<int16_t>(pieces.size()); ++i) {
    SubPathRecord* sp = PathSubPath(dashes, i);
    const FixedPoint* p = SubPathPoints(sp);
    Fixed length = GetCurveChainLength(p + 1, sp->pointCount - 2);
    EXPECT_NEAR(length, Pt(6), Pt(1) / 4) << i;
  }
  FreeHandle(path);
  FreeHandle(dashes);
}

// Arc length from the chain's start to the point of the chain nearest q,
// found on a fine flattening in doubles near the expected length.
class ArcLengths {
 public:
  explicit ArcLengths(const std::vector<FixedPoint>& chain) {
    for (size_t c = 0; c + 3 < chain.size(); c += 3) {
      const FixedPoint* p = &chain[c];
      for (int k = c == 0 ? 0 : 1; k <= kSteps; ++k) {
        double t = static_cast<double>(k) / kSteps, s = 1 - t;
        double b[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
        double v = 0, h = 0;
        for (int i = 0; i < 4; ++i) v += b[i] * FixedToDouble(p[i].v), h += b[i] * FixedToDouble(p[i].h);
        if (!v_.empty()) length_.push_back(length_.back() + std::hypot(v - v_.back(), h - h_.back()));
        else length_.push_back(0);
        v_.push_back(v);
        h_.push_back(h);
      }
    }
  }
  double Total() const { return length_.back(); }
  double At(FixedPoint q, double expected) const {
    size_t from = std::lower_bound(length_.begin(), length_.end(), expected - 2) - length_.begin();
    size_t to = std::lower_bound(length_.begin(), length_.end(), expected + 2) - length_.begin();
    // The nearest point of the flattening's segments.
    double qv = FixedToDouble(q.v), qh = FixedToDouble(q.h), best = 1e300, at = -1;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < length_.size(); ++i) {
      double dv = v_[i] - v_[i - 1], dh = h_[i] - h_[i - 1], span = dv * dv + dh * dh;
      double f = span > 0 ? std::clamp(((qv - v_[i - 1]) * dv + (qh - h_[i - 1]) * dh) / span, 0.0, 1.0) : 0;
      double d = std::hypot(v_[i - 1] + f * dv - qv, h_[i - 1] + f * dh - qh);
      if (d < best) best = d, at = length_[i - 1] + f * (length_[i] - length_[i - 1]);
    }
    return at;
  }

 private:
  static constexpr int kSteps = 20000;
  std::vector<double> v_, h_, length_;
};

TEST(DashPattern, DashesKeepTheirPlaceAlongALongLine) {
  // "Dotted" on a 1-pt line repeats every 5 pt: the n-th dash starts n × 5 pt
  // from the start however far along the line it lies.
  std::vector<FixedPoint> wave;
  for (int arch = 0; arch < 10; ++arch) {
    Fixed h = Pt(100 * arch), bulge = arch % 2 ? -Pt(60) : Pt(60);
    if (arch == 0) wave.push_back({0, 0});
    wave.insert(wave.end(), {{bulge, h + Pt(25)}, {bulge, h + Pt(75)}, {0, h + Pt(100)}});
  }
  struct {
    const char* name;
    std::vector<FixedPoint> chain;
  } cases[] = {{"straight", StraightChain({{0, 0}, {0, Pt(1010)}})}, {"curved", wave}};
  for (const auto& c : cases) {
    Handle line = NewOpenChainPath(c.chain);
    Handle dashes = DashInto(line, Dotted(), Pt(1));
    ArcLengths lengths(c.chain);
    std::vector<Piece> pieces = Pieces(dashes);
    ASSERT_GT(lengths.Total(), 1005) << c.name;
    ASSERT_GE(pieces.size(), 201u) << c.name;
    double worst = 0;
    for (size_t n = 1; n <= 200; ++n) {
      double expected = 5.0 * static_cast<double>(n);
      worst = std::max(worst, std::abs(lengths.At(pieces[n].first, expected) - expected));
    }
    EXPECT_LE(worst, 0.102) << c.name;  // the search tolerance, and the reference's own flattening
    FreeHandle(line);
    FreeHandle(dashes);
  }
}

TEST(DashPattern, FinalDashShorterThanAnEighthIsDropped) {
  struct Case {
    Fixed length;
    bool drop;
    size_t pieces;
  } cases[] = {{Pt(90) + Pt(1) / 2, true, 9}, {Pt(90) + Pt(1) / 2, false, 10}, {Pt(91), true, 10}};
  for (const Case& c : cases) {
    std::vector<WidePoint> chain(4);
    WidenPoint(&chain[0], 0, 0);
    chain[1] = chain[0];
    WidenPoint(&chain[2], 0, c.length);
    chain[3] = chain[2];
    PathBuilder b;
    ASSERT_TRUE(PathBuilderCreate(&b, 20, 100));
    DashCurveChain(chain.data(), 4, Dotted(), Pt(2), 0, &b, c.drop);
    PathBuilderFinish(&b);
    EXPECT_EQ(Pieces(b.path).size(), c.pieces) << c.length << " " << c.drop;
    FreeHandle(b.path);
  }
}

TEST(DashPattern, PieceShorterThanAThousandthOfAPointIsWithdrawn) {
  // A chain shorter than the dash ends the walk early; what was walked below
  // 65 units is not emitted, though the walk still ends at the chain's end.
  struct Case {
    Fixed chainLength;
    int16_t subPaths;
  } cases[] = {{50, 0}, {64, 0}, {66, 1}, {Pt(1) / 2, 1}};
  for (const Case& c : cases) {
    std::vector<WidePoint> chain(4);
    WidenPoint(&chain[0], 0, 0);
    chain[1] = chain[0];
    WidenPoint(&chain[2], 0, c.chainLength);
    chain[3] = chain[2];
    PathBuilder b;
    ASSERT_TRUE(PathBuilderCreate(&b, 20, 100));
    WidePoint* cursor = chain.data();
    int16_t remaining = 4;
    Fixed walked = TakeLengthAlongCurves(Pt(1), &cursor, &remaining, &b);
    PathBuilderFinish(&b);
    EXPECT_EQ(PathData(b.path)->subPathCount, c.subPaths) << c.chainLength;
    EXPECT_EQ(walked, c.subPaths ? c.chainLength : 0) << c.chainLength;
    EXPECT_EQ(cursor, chain.data() + 3) << c.chainLength;
    EXPECT_EQ(remaining, 1) << c.chainLength;
    FreeHandle(b.path);
  }
}

TEST(DashPattern, SolidStyleCopiesTheSubPath) {
  Handle line = Line(Pt(40));
  Handle list = test_resources::DefaultDashStyles();
  DashStyleRecord solid{};
  GetDashStyle(0, &solid, list);
  Handle out = DashInto(line, solid, Pt(1));
  ASSERT_EQ(PathData(out)->subPathCount, 1);
  EXPECT_EQ(PathSubPath(out, 0)->pointCount, 2);
  FreeHandle(list);
  FreeHandle(line);
  FreeHandle(out);
}

TEST(DashPattern, ACurveTooShortToWalkLeavesNoBlockBehind) {
  // A Bezier sub-path of two stored points has no segment to walk: nothing is
  // dashed, and the widened copy of its points goes with it.
  Handle path = NewOpenPath();
  AddBezierSubPath(path, {{0, 0}, {0, 0}}, false);
  UpdatePathBounds(path);
  const std::int32_t before = CountLivePointers();
  Handle out = DashInto(path, Dotted(), Pt(1));
  EXPECT_EQ(CountLivePointers(), before);
  EXPECT_EQ(PathData(out)->subPathCount, 0);
  FreeHandle(path);
  FreeHandle(out);
}

TEST(DashPattern, ArcControlFactor) {
  EXPECT_NEAR(GetArcControlPercent(static_cast<Fixed>(0.7071 * 65536)) / 65536.0, 26.51, 0.01);
  EXPECT_NEAR(GetArcControlPercent(0) / 65536.0, 0.013, 0.001);
}

TEST(DashPattern, AStraightWideCubicMeasuresItsLengthInSixtyFourBitSteps) {
  // A straight cubic is one flat piece: twice half its length. The length is
  // the root of the sum of squares with each step rounded to 64 significant
  // bits and then cut to a whole unit. These ends tell that apart from the
  // exact whole root (the first two) and from squares summed before rounding
  // (the third): the written dashes move with the last unit.
  struct Case {
    WideValue v, h, length;
  };
  const Case cases[] = {
      {14820817692216, 24842226137, 14820838512112},
      {-112174725749252, 230328239677, 112174962215362},
      {18968063828300, -57214659370030, 60276900154396},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const WidePoint a{1 << 20, -(1 << 20)}, b{a.v + c.v, a.h + c.h};
    WideValue length = 0;
    EXPECT_EQ(FindCurveParamAtLength(WideCurve{a, a, b, b}, INT64_MAX, &length, 0, 0x10000), -0x10000);
    EXPECT_EQ(length, c.length) << c.v << ", " << c.h;
  }
}

}  // namespace
