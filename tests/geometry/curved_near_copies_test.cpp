// Set operations on curved outlines that nearly coincide: copies turned by
// millionths to thousandths of a radian, or moved by up to 2,000 units (three
// hundredths of a point). Areas are measured exactly from the control points,
// and results are held to the inclusion-exclusion identities and to an
// independent polygon clipper working on finely sampled copies.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_set_operations.h"
#include "path_test_support.h"

namespace {

constexpr double kSquarePoint = 4294967296.0;  // raw units² in a square point

// One anchor of a closed Bezier outline: incoming control, anchor, outgoing
// control, each (v, h) in raw units.
struct Anchor {
  FixedPoint in, at, out;
};
using Outline = std::vector<Anchor>;

Handle OutlinePath(const Outline& a) {
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, kSubPathBezier);
  PathData(path)->flags &= ~kPathClosed;
  for (const Anchor& x : a) PathInsertPoint(path, index, -1, 0, x.in.v, x.in.h, x.at.v, x.at.h, x.out.v, x.out.h);
  const Anchor& first = a.front();
  PathInsertPoint(path, index, -1, 0, first.in.v, first.in.h, first.at.v, first.at.h, first.out.v, first.out.h);
  PathData(path)->flags |= kPathClosed;
  return path;
}

double Cross(const FixedPoint& p, const FixedPoint& q) { return double(p.h) * q.v - double(p.v) * q.h; }

// The area a path bounds (its signed sub-paths summed), exact for cubics.
double ExactArea(Handle path) {
  double total = 0;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    const SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    if (IsBezierSubPath(sp)) {
      for (int32_t k = 0; k + 1 < SubPathAnchorCount(sp); ++k) {
        const FixedPoint* c = p + 3 * k + 1;
        total += (6 * Cross(c[0], c[1]) + 3 * Cross(c[0], c[2]) + Cross(c[0], c[3]) + 3 * Cross(c[1], c[2]) +
                  3 * Cross(c[1], c[3]) + 6 * Cross(c[2], c[3])) / 10;
      }
    } else {
      for (int k = 0; k + 1 < sp->pointCount; ++k) total += Cross(p[k], p[k + 1]);
    }
  }
  return std::fabs(total) / 2 / kSquarePoint;
}

// A path sampled finely enough (400 points a cubic) that the sampling moves
// the area by far less than the tolerances below.
ClipperLib::Paths Sampled(Handle path) {
  ClipperLib::Paths out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    const SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    ClipperLib::Path q;
    if (IsBezierSubPath(sp)) {
      for (int32_t k = 0; k + 1 < SubPathAnchorCount(sp); ++k) {
        const FixedPoint* c = p + 3 * k + 1;
        for (int s = 0; s < 400; ++s) {
          const double t = s / 400.0, u = 1 - t;
          auto at = [&](Fixed FixedPoint::*axis) {
            return u * u * u * (c[0].*axis) + 3 * u * u * t * (c[1].*axis) + 3 * u * t * t * (c[2].*axis) +
                   t * t * t * (c[3].*axis);
          };
          q.push_back({std::llround(at(&FixedPoint::h)), std::llround(at(&FixedPoint::v))});
        }
      }
    } else {
      for (int k = 0; k + 1 < sp->pointCount; ++k) q.push_back({p[k].h, p[k].v});
    }
    out.push_back(q);
  }
  return out;
}

double Reference(Handle a, Handle b, ClipperLib::ClipType type) {
  ClipperLib::Clipper c;
  c.AddPaths(Sampled(a), ClipperLib::ptSubject, true);
  c.AddPaths(Sampled(b), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  c.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double total = 0;
  for (const ClipperLib::Path& p : solution) total += ClipperLib::Area(p);
  return std::fabs(total) / kSquarePoint;
}

// The length of the control polygon, in points.
double Perimeter(const Outline& a) {
  double total = 0;
  auto d = [](const FixedPoint& p, const FixedPoint& q) { return std::hypot(double(p.v) - q.v, double(p.h) - q.h); };
  for (size_t k = 0; k < a.size(); ++k) {
    const Anchor &x = a[k], &y = a[(k + 1) % a.size()];
    total += d(x.at, x.out) + d(x.out, y.in) + d(y.in, y.at);
  }
  return total / 65536;
}

// Curves within the tolerances of each other merge, which may move an
// outline by a hundredth of a point: the band is that along the perimeter.
bool HoldsFor(const Outline& outlineA, const Outline& outlineB, std::string* what) {
  Handle a = OutlinePath(outlineA), b = OutlinePath(outlineB), r = NewEmptyPath();
  const double areaA = ExactArea(a), areaB = ExactArea(b);
  const double band = 0.01 + 0.01 * std::max(Perimeter(outlineA), Perimeter(outlineB));
  PathUnion(a, b, r);
  const double u = ExactArea(r);
  PathIntersect(a, b, r);
  const double i = ExactArea(r);
  PathExclusiveOr(a, b, r);
  const double x = ExactArea(r);
  const double refU = Reference(a, b, ClipperLib::ctUnion), refI = Reference(a, b, ClipperLib::ctIntersection);
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(r);
  const bool good = u >= std::max(areaA, areaB) - band && i <= std::min(areaA, areaB) + band &&
                    std::fabs(u + i - areaA - areaB) <= band && std::fabs(x - (u - i)) <= band &&
                    std::fabs(u - refU) <= band && std::fabs(i - refI) <= band;
  if (!good)
    *what = "A " + std::to_string(areaA) + " B " + std::to_string(areaB) + " union " + std::to_string(u) + " (" +
            std::to_string(refU) + ") intersection " + std::to_string(i) + " (" + std::to_string(refI) +
            ") exclusive or " + std::to_string(x) + " band " + std::to_string(band);
  return good;
}

struct RawAnchor {
  Fixed inV, inH, atV, atH, outV, outH;
};

Outline FromRaw(const std::vector<RawAnchor>& raw) {
  Outline out;
  for (const RawAnchor& r : raw) out.push_back({{r.inV, r.inH}, {r.atV, r.atH}, {r.outV, r.outH}});
  return out;
}

struct NearCopyCase {
  const char* name;
  std::vector<RawAnchor> a, b;
};

}  // namespace

// Near copies that lost their union or their intersection, or a point of
// their outline: curves cut inside where the other curve's end was found near
// a chord, an overlap starting at one curve's end with the other's end a
// little off it, a short curve taken to run backwards along a long one, a
// curve and a straight piece between the same vertices bounding a sliver, a
// crossing at a grazing angle found twenty times over, a long gentle piece
// made straight, and sides read from the path where the arrangement had
// straightened its pieces. One more holds a grazing crossing that falls
// between the search's leaves, and one a copy moved by 0.6 point whose cuts
// at grazing crossings left curve ends at a vertex too nearly alike to order
// (the operation fell back to the operands as they were).
TEST(CurvedNearCopies, CasesThatLostTheirShape) {
  const std::vector<NearCopyCase> cases = {
      {"copy moved along a tangent",
       {{17389059,25931388,19790223,25881431,22191387,25831474}, {24521933,21289076,24417690,19398512,24313447,17507947}, {25237447,16369961,22293594,14781503,19349741,13193045}, {16848449,13606240,14949160,16169134,13049870,18732029}, {13347586,20394083,14064584,22063837,14781583,23733590}},
       {{17390059,25931888,19791223,25881931,22192387,25831974}, {24522933,21289576,24418690,19399012,24314447,17508447}, {25238447,16370461,22294594,14782003,19350741,13193545}, {16849449,13606740,14950160,16169634,13050870,18732529}, {13348586,20394583,14065584,22064337,14782583,23734090}}},
      {"cut where the other curve ends",
       {{17279770,23585662,19548925,23455531,21818079,23325401}, {27394093,21746724,28888925,19694454,30383757,17642184}, {34631388,13208091,33374334,8538709,32117280,3869326}, {25371785,-11683,21911816,-795213,18451847,-1578744}, {14832492,-888596,11042826,1961574,7253160,4811744}, {5996736,6047550,5286700,9952623,4576665,13857697}, {6747339,20701726,9772045,23256713,12796752,25811700}},
       {{17256075,23578339,19525441,23451948,21794807,23325559}, {27373415,21756075,28871628,19706271,30369841,17656468}, {34624775,13229382,33375419,8557935,32126063,3886486}, {25386974,-5636,21928301,-794868,18469629,-1584101}, {14849141,-899920,11054782,1944000,7260424,4787920}, {6001964,6021653,5285493,9925550,4569022,13829449}, {6728412,20677046,9748902,23237015,12769394,25796985}}},
      {"sides read from the arrangement",
       {{27145176,25537670,29838088,24944430,32531000,24351190}, {35336965,22170255,36344809,20065749,37352653,17961243}, {36527649,14942355,35826178,13052813,35124707,11163272}, {33098290,6481163,30740301,5816772,28382311,5152382}, {24633872,6888856,22103176,8959408,19572480,11029959}, {19085055,12589822,18781596,14699782,18478137,16809742}, {20044146,19324117,21636147,21225521,23228148,23126924}},
       {{27150144,25539247,29842731,24944533,32535318,24349818}, {35340088,22167346,36346779,20062289,37353470,17957231}, {36526813,14938795,35824307,13049638,35121802,11160481}, {33092821,6479483,30734468,5816383,28376115,5153285}, {24628627,6891811,22099066,8963749,19569504,11035686}, {19082933,12595815,18780630,14705941,18478327,16816067}, {20045712,19329584,21638754,21230116,23231797,23130647}}},
      {"overlap from a curve end",
       {{16752944,15844390,18054073,15555952,19355203,15267515}, {20289395,13526363,20596640,12404177,20903885,11281991}, {22125568,10321083,20770152,8601957,19414736,6882831}, {18630897,6573065,16733502,6738842,14836106,6904619}, {14028505,7617142,13141417,9166275,12254330,10715408}, {12782564,13179925,13898144,14408498,15013723,15637071}},
       {{16752965,15844384,18054089,15555922,19355214,15267462}, {20289375,13526293,20596600,12404102,20903824,11281910}, {22125490,10320980,20770043,8601878,19414596,6882777}, {18630752,6573025,16733360,6738836,14835967,6904647}, {14028378,7617185,13141318,9166334,12254259,10715483}, {12782538,13179990,13898140,14408543,15013741,15637096}}},
      {"curve along a straight piece",
       {{10518924,36009428,13497636,35093900,16476348,34178373}, {16674580,31393851,17160733,29722869,17646886,28051887}, {16346508,21882441,13433449,21007219,10520391,20131997}, {8829422,21671983,6773741,23991532,4718060,26311080}, {3776495,29509202,5714257,32146891,7652019,34784581}},
       {{10528818,36013023,13506291,35093474,16483764,34173926}, {16678237,31389139,17162133,29717502,17646030,28045866}, {16337324,21878181,13423086,21006892,10508849,20135604}, {8819961,21677872,6767413,24000194,4714866,26322515}, {3777619,29521905,5718941,32156976,7660262,34792047}}},
      {"grazing crossing found too often",
       {{7548240,31307178,11084832,31257617,14621423,31208057}, {16722654,28961359,18104044,27209397,19485433,25457436}, {20542081,21543057,19616450,18722950,18690820,15902842}, {16737976,12516172,12988640,11738202,9239304,10960233}, {7265349,11617952,4600046,13795038,1934744,15972124}, {2561778,18514591,2311161,20448318,2060545,22382046}, {2971765,28368964,4591524,29644023,6211283,30919083}},
       {{7548635,31307241,11085225,31257512,14621813,31207783}, {16722937,28960985,18104244,27208957,19485549,25456930}, {20542011,21542501,19616245,18722438,18690481,15902374}, {16737476,12515797,12988103,11738006,9238729,10960216}, {7264806,11618029,4599607,13795242,1934408,15972455}, {2561563,18514892,2311039,20448631,2060515,22382371}, {2972020,28369245,4591840,29644227,6211660,30919210}}},
      {"short curve along a long one",
       {{12411978,42027539,14962098,41642841,17512218,41258143}, {20971712,40080326,23907802,35627530,26843891,31174735}, {23517923,28194746,22248056,24868933,20978188,21543121}, {18941690,15881190,15645838,15212184,12349986,14543178}, {11515475,16099026,7854474,17874925,4193473,19650824}, {139891,21441109,-422391,27077190,-984674,32713272}, {3272234,35175969,6004264,37313064,8736293,39450160}},
       {{12411760,42027523,14961887,41642872,17512014,41258221}, {20971530,40080468,23907702,35627727,26843874,31174986}, {23517961,28194936,22248155,24869099,20978349,21543264}, {18941955,15881295,15646116,15212228,12350276,14543161}, {11515736,16098994,7854702,17874825,4193669,19650656}, {140053,21440866,-422333,27076937,-984720,32713009}, {3272143,35175784,6004133,37312930,8736123,39450076}}},
      {"grazing crossing between leaves",
       {{18214513,31879477,22210662,30435261,26206810,28991044}, {25939904,26484271,24774645,23453200,23609386,20422128}, {21836280,17774709,17725518,19723736,13614755,21672763}, {14168604,24630497,15490398,27438280,16812193,30246063}},
       {{18214718,31879454,22210833,30435144,26206947,28990834}, {25939982,26484067,24774651,23453023,23609321,20421979}, {21836153,17774601,17725437,19723725,13614720,21672849}, {14168638,24630570,15490498,27438321,16812359,30246073}}},
      {"long gentle piece kept curved",
       {{916386,36695800,11690097,36498951,22463807,36302102}, {25301425,20576812,19582219,15472784,13863012,10368755}, {-433748,10051450,-1806310,23171423,-3178872,36291396}},
       {{914458,36695143,11688169,36498294,22461879,36301445}, {25299497,20576155,19580291,15472127,13861084,10368098}, {-435676,10050793,-1808238,23170766,-3180800,36290739}}},
      {"curve bowing beside a straight piece",
       {{13898825,27343733,16993526,26745083,20088228,26146432}, {26548624,22435268,27060712,17884377,27572799,13333485}, {24829387,8657583,19795233,6305045,14761079,3952507}, {11598481,6530696,8429174,9501985,5259867,12473273}, {4206794,20195067,6173843,22917922,8140892,25640777}},
       {{13884322,27340842,16980075,26747654,20075829,26154465}, {26542763,22454707,27062881,17904726,27582998,13354745}, {24847841,8674009,19817846,6312592,14787851,3951174}, {11620709,6523778,8446164,9489470,5271618,12455161}, {4204921,20175085,6167162,22901406,8129403,25627728}}},
      {"grazing cuts leaving a vertex undecided",
       {{21840758,19948513,23654246,19556453,25467734,19164394}, {26637681,16361754,26600088,13913355,26562496,11464957}, {25926358,10360018,24758727,9725437,23591096,9090856}, {21012137,7771838,18689587,9927297,16367037,12082757}, {17305205,14544935,17779112,15775368,18253020,17005801}},
       {{21810235,19921390,23623723,19529330,25437211,19137271}, {26607158,16334631,26569565,13886232,26531973,11437834}, {25895835,10332895,24728204,9698314,23560573,9063733}, {20981614,7744715,18659064,9900174,16336514,12055634}, {17274682,14517812,17748589,15748245,18222497,16978678}}},
  };
  for (const NearCopyCase& c : cases) {
    std::string what;
    EXPECT_TRUE(HoldsFor(FromRaw(c.a), FromRaw(c.b), &what)) << c.name << ": " << what;
  }
}

namespace {

FixedPoint At(double v, double h) { return {static_cast<Fixed>(std::lround(v * 65536)), static_cast<Fixed>(std::lround(h * 65536))}; }

// A smooth closed blob of n anchors about (cv, ch), in points.
Outline Blob(std::mt19937& rng, double cv, double ch, double r, int n) {
  std::uniform_real_distribution<double> unit(0, 1);
  Outline a;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * (i + 0.3 * unit(rng)) / n, rr = r * (0.7 + 0.3 * unit(rng));
    const double v = cv + rr * std::sin(t), h = ch + rr * std::cos(t);
    const double k = rr * 4.0 / 3.0 * std::tan(M_PI / (2 * n)) * (0.6 + 0.8 * unit(rng));
    const double tv = std::cos(t), th = -std::sin(t);
    a.push_back({At(v - k * tv, h - k * th), At(v, h), At(v + k * tv, h + k * th)});
  }
  return a;
}

// A copy turned by angle (radians) about (cv, ch) points and moved by (dv, dh) units.
Outline Turned(const Outline& a, double angle, double cv, double ch, int dv, int dh) {
  const double c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](const FixedPoint& q) {
    const double v = q.v / 65536.0 - cv, h = q.h / 65536.0 - ch;
    FixedPoint p = At(cv + v * c + h * s, ch - v * s + h * c);
    return FixedPoint{p.v + dv, p.h + dh};
  };
  Outline out;
  for (const Anchor& x : a) out.push_back({turn(x.in), turn(x.at), turn(x.out)});
  return out;
}

}  // namespace

TEST(CurvedNearCopies, RandomBlobsTurnedAndMoved) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 600; ++round) {
    const double r = 50 + unit(rng) * 200, cv = 150 + unit(rng) * 300, ch = 150 + unit(rng) * 300;
    const Outline a = Blob(rng, cv, ch, r, 3 + static_cast<int>(unit(rng) * 6));
    // Turned only, moved only, or both.
    const int kind = round % 3;
    const double angle = kind == 1 ? 0
                                   : std::exp(std::log(1e-6) + unit(rng) * (std::log(3e-3) - std::log(1e-6))) *
                                         (unit(rng) < 0.5 ? -1 : 1);
    const int dv = kind == 0 ? 0 : static_cast<int>((unit(rng) - 0.5) * 4000);
    const int dh = kind == 0 ? 0 : static_cast<int>((unit(rng) - 0.5) * 4000);
    const Outline b = Turned(a, angle, cv + unit(rng) * 100 - 50, ch + unit(rng) * 100 - 50, dv, dh);
    std::string what;
    EXPECT_TRUE(HoldsFor(a, b, &what)) << "round " << round << " angle " << angle << " move " << dv << "," << dh
                                       << ": " << what;
  }
}

// A circle of 300 points drawn with 40 anchors, merged with a bar across its
// top: the pieces left where the bar cuts the sides (up to 8 degrees of arc,
// bowing by up to 0.7 point over 42) stay curves. A piece bowing under 2 per
// cent of its chord was made straight, and the union lost about 20 square
// points.
TEST(CurvedNearCopies, LongGentlePiecesKeepTheirBow) {
  Outline circle;
  const int n = 40;
  const double radius = 300, k = radius * 4.0 / 3.0 * std::tan(M_PI / (2 * n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n, v = 400 + radius * std::sin(t), h = 400 + radius * std::cos(t);
    const double tv = std::cos(t), th = -std::sin(t);
    circle.push_back({At(v - k * tv, h - k * th), At(v, h), At(v + k * tv, h + k * th)});
  }
  Handle a = OutlinePath(circle);
  // The circle's top lies at 100 points: a bar down to just below it cuts
  // the two pieces there a degree or a few from the top anchor.
  for (double cut : {100.05, 100.2, 100.5}) {
    Handle b = NewEmptyPath();
    PathData(b)->flags &= ~kPathClosed;
    AddPolygonSubPath(b, {At(80, 300), At(80, 500), At(cut, 500), At(cut, 300), At(80, 300)});
    PathData(b)->flags |= kPathClosed;
    Handle r = NewEmptyPath();
    PathUnion(a, b, r);
    EXPECT_NEAR(ExactArea(r), Reference(a, b, ClipperLib::ctUnion), 0.05) << "bar to " << cut;
    PathIntersect(a, b, r);
    EXPECT_NEAR(ExactArea(r), Reference(a, b, ClipperLib::ctIntersection), 0.05) << "bar to " << cut;
    FreeHandle(b);
    FreeHandle(r);
  }
  FreeHandle(a);
}

// Circles touching at one point, where one has an anchor and the other a
// curve passing through it: the touch is no crossing, and the union is both.
// Overlapping there by a ten-thousandth of a point, they cross twice, 0.2
// point apart on either side of the anchor.
TEST(CurvedNearCopies, CirclesTouchingAtAPointStayApart) {
  auto circle = [](double cv, double ch, double r, int n, double phase) {
    Outline a;
    const double k = r * 4.0 / 3.0 * std::tan(M_PI / (2 * n));
    for (int i = 0; i < n; ++i) {
      const double t = phase + 2 * M_PI * i / n, v = cv + r * std::sin(t), h = ch + r * std::cos(t);
      a.push_back({At(v - k * std::cos(t), h + k * std::sin(t)), At(v, h), At(v + k * std::cos(t), h - k * std::sin(t))});
    }
    return a;
  };
  std::string what;
  EXPECT_TRUE(HoldsFor(circle(300, 300, 100, 4, 0), circle(300, 500, 100, 5, 0), &what)) << "touching: " << what;
  EXPECT_TRUE(HoldsFor(circle(300, 300, 100, 4, 0), circle(300, 500 - 1e-4, 100, 4, M_PI / 4 + M_PI), &what))
      << "overlapping: " << what;
}

// A smooth blob against its own flattened copy: the polygon runs within the
// flatness of the curves, crossing them at a grazing angle all round.
TEST(CurvedNearCopies, BlobAgainstItsFlattenedCopy) {
  std::mt19937 rng(11);
  for (int k = 0; k < 6; ++k) {
    const Outline blob = Blob(rng, 300, 300, 50 + 40 * k, 3 + k);
    Handle a = OutlinePath(blob), b = OutlinePath(blob), r = NewEmptyPath();
    FlattenPathInPlace(b);
    const double band = 0.01 + 0.01 * Perimeter(blob);
    PathUnion(a, b, r);
    EXPECT_NEAR(ExactArea(r), Reference(a, b, ClipperLib::ctUnion), band) << "union, " << 3 + k << " anchors";
    PathIntersect(a, b, r);
    EXPECT_NEAR(ExactArea(r), Reference(a, b, ClipperLib::ctIntersection), band)
        << "intersection, " << 3 + k << " anchors";
    FreeHandle(a);
    FreeHandle(b);
    FreeHandle(r);
  }
}

// Two curves meeting at a grazing angle: the recursive search finds the
// crossing many times over, or not at all; the side test finds it once.
TEST(CurvedNearCopies, GrazingCrossingIsFoundOnce) {
  const BezierCurve a{At(100, 100), At(110, 200), At(120, 300), At(130, 400)};
  for (double angle : {1e-5, 1e-4, 1e-3}) {
    // b is a turned about the point of a at t = 0.4.
    const double pv = 100 + 30 * 0.4, ph = 100 + 300 * 0.4, c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](const FixedPoint& q) {
      const double v = q.v / 65536.0 - pv, h = q.h / 65536.0 - ph;
      return At(pv + v * c + h * s, ph - v * s + h * c);
    };
    const BezierCurve b{turn(a.p0), turn(a.p1), turn(a.p2), turn(a.p3)};
    int16_t count = 0;
    ASSERT_EQ(FindGrazingCrossings(a, b, 0, &count), 0) << angle;
    ASSERT_EQ(count, 1) << angle;
    // The controls' rounding to a unit moves the crossing along the curves by
    // as much as a unit over the angle.
    const FixedPoint p = CurveIntersectionBuffers().points[0];
    const double slack = 1 / (65536 * angle);
    EXPECT_NEAR(p.v / 65536.0, pv, slack) << angle;
    EXPECT_NEAR(p.h / 65536.0, ph, slack) << angle;
    // Both cut there: a's first piece ends at the crossing, and so does b's.
    EXPECT_EQ(CurveIntersectionBuffers().piecesA[3], p) << angle;
    EXPECT_EQ(CurveIntersectionBuffers().piecesB[3], p) << angle;
  }
  // Curves apart by more than the slack, and curves that do not cross.
  const BezierCurve apart{At(101, 100), At(111, 200), At(121, 300), At(131, 400)};
  int16_t count = 5;
  EXPECT_EQ(FindGrazingCrossings(a, apart, 0, &count), 0);
  EXPECT_EQ(count, 0);
}

// Two clean crossings 0.27 point apart, closer than one of the side search's
// sample steps, on a pair whose leaves pass near each other: both are kept.
TEST(CurvedNearCopies, CleanCrossingsCloseTogetherAreKept) {
  const BezierCurve a{{1590107, 3089494}, {3976411, 2297719}, {3357674, 1221928}, {4850149, 4595963}};
  const BezierCurve b{{587918, 5128734}, {4858636, 315271}, {486606, 3305896}, {3546462, 5748166}};
  int16_t found = 0;
  ASSERT_EQ(IntersectCurves(a, nullptr, b, nullptr, 1024 << 16, &found), 0);
  ASSERT_EQ(found, 2);
  ASSERT_TRUE(CurveIntersectionBuffers().alongEachOther);
  int16_t count = 0;
  ASSERT_EQ(FindGrazingCrossings(a, b, found, &count), 0);
  EXPECT_EQ(count, 2);
}
