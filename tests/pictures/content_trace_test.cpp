// Outlines traced from one-bit masks, and the paths embedded in picture
// files' image resources: what the loops enclose, what noise, smoothing and
// outside edges drop, and how damaged resources end the reading.
#include "pictures/content_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/paths/path_record.h"
#include "pictures/embedded_paths.h"

namespace {

// A mask drawn from rows of '#' (set) and '.' (clear).
struct Mask {
    std::int32_t width = 0, height = 0, rowBytes = 0;
    std::vector<std::uint8_t> bits;
    Mask(std::int32_t w, std::int32_t h) : width(w), height(h), rowBytes((w + 31) / 32 * 4), bits(std::size_t(rowBytes) * h) {}
    explicit Mask(const std::vector<std::string>& rows) : Mask(std::int32_t(rows[0].size()), std::int32_t(rows.size())) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                if (rows[std::size_t(y)][std::size_t(x)] == '#') Set(x, y);
    }
    void Set(std::int32_t x, std::int32_t y) { bits[std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x & 7)); }
    MaskRows Rows() const { return MaskRows{bits.data(), rowBytes, width, height}; }
};

struct Trace {
    Handle path = kNoHandle;
    std::int16_t error = 0;
    Trace() = default;
    Trace(Trace&& other) noexcept : path(other.path), error(other.error) { other.path = kNoHandle; }
    Trace(const Trace&) = delete;
    ~Trace() {
        if (path) FreeHandle(path);
    }
};

Trace TraceOf(const Mask& mask, Fixed smoothness = 0, Fixed noise = 0, std::uint16_t options = 0) {
    Mask copy = mask;  // the rule filters rows it is given
    TraceSettings s;
    s.smoothness = smoothness, s.noise = noise, s.options = options;
    Trace t;
    t.path = TraceContentPath(copy.Rows(), &s, &t.error);
    return t;
}

std::int16_t SubPaths(Handle path) { return path ? PathData(path)->subPathCount : -1; }

// Signed area of every sub-path together (holes run the other way round).
double SignedArea(Handle path) {
    double total = 0;
    for (std::int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
        const SubPathRecord* sub = PathSubPath(path, i);
        const FixedPoint* p = SubPathPoints(sub);
        for (std::int32_t k = 0; k + 1 < sub->pointCount; ++k)
            total += (double(p[k].h) * p[k + 1].v - double(p[k + 1].h) * p[k].v) / 65536.0 / 65536.0;
    }
    return total / 2;
}

TEST(ContentTrace, LonePixelIsASquareOrVanishesWhenSmoothed) {
    const Mask mask({".....", "..#..", "....."});
    Trace exact = TraceOf(mask);
    ASSERT_EQ(exact.error, 0);
    ASSERT_EQ(SubPaths(exact.path), 1);
    EXPECT_DOUBLE_EQ(std::fabs(SignedArea(exact.path)), 1.0);
    FixedRect b;
    GetSubPathBounds(PathSubPath(exact.path, 0), &b);
    EXPECT_EQ(b, (FixedRect{IntToFixed(1), IntToFixed(2), IntToFixed(2), IntToFixed(3)}));
    Trace smooth = TraceOf(mask, kFixedOne);
    ASSERT_EQ(smooth.error, 0);
    EXPECT_EQ(SubPaths(smooth.path), 0);
}

TEST(ContentTrace, RingGivesTwoLoopsAndOneOutsideOnly) {
    const Mask ring({"######", "#....#", "#....#", "######"});
    Trace both = TraceOf(ring);
    ASSERT_EQ(SubPaths(both.path), 2);
    EXPECT_DOUBLE_EQ(std::fabs(SignedArea(both.path)), 24.0 - 8.0);
    Trace outside = TraceOf(ring, 0, 0, kTraceOutsideEdgesOnly);
    ASSERT_EQ(SubPaths(outside.path), 1);
    EXPECT_DOUBLE_EQ(std::fabs(SignedArea(outside.path)), 24.0);
    // An island inside the hole is inside the kept outer loop too.
    const Mask island({"#######", "#.....#", "#..#..#", "#.....#", "#######"});
    EXPECT_EQ(SubPaths(TraceOf(island).path), 3);
    EXPECT_EQ(SubPaths(TraceOf(island, 0, 0, kTraceOutsideEdgesOnly).path), 1);
}

TEST(ContentTrace, NoiseDropsLoopsNoLargerThanIt) {
    Mask mask(20, 60);
    for (int y = 2; y < 52; ++y)
        for (int x = 3; x < 8; ++x) mask.Set(x, y);  // 5 wide, 50 high
    EXPECT_EQ(SubPaths(TraceOf(mask, 0, IntToFixed(5)).path), 0);
    EXPECT_EQ(SubPaths(TraceOf(mask, 0, IntToFixed(4)).path), 1);
}

// Random blobs with holes, merges and splits: every loop closes, and
// without smoothing the loops enclose exactly the set pixels (holes run the
// other way round, before any normalisation orients them).
TEST(ContentTrace, ExactLoopsEncloseTheSetPixels) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        Mask mask(67, 41);
        std::int32_t count = 0;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (random() % 100 < 45) mask.Set(x, y), ++count;
        TraceSettings settings;
        ASSERT_EQ(TraceMaskEdges(mask.Rows(), &settings), 0);
        Trace t;
        ASSERT_EQ(EdgesToPath(&t.path, settings), 0);
        ASSERT_NE(t.path, kNoHandle);
        for (std::int16_t i = 0; i < PathData(t.path)->subPathCount; ++i) {
            const SubPathRecord* sub = PathSubPath(t.path, i);
            ASSERT_TRUE(SubPathPoints(sub)[0] == SubPathPoints(sub)[sub->pointCount - 1]) << "loop " << i << " open";
        }
        EXPECT_NEAR(std::fabs(SignedArea(t.path)), count, 1e-6) << "round " << round;
    }
}

TEST(ContentTrace, StaircaseStepsTakeOneOrTwoPoints) {
    std::vector<std::string> rows;
    for (int y = 0; y < 12; ++y) rows.push_back(std::string(std::size_t(y + 1), '#') + std::string(std::size_t(20 - y), '.'));
    const Mask stairs(rows);
    TraceSettings exact;
    ASSERT_EQ(TraceMaskEdges(stairs.Rows(), &exact), 0);
    Handle a = kNoHandle;
    ASSERT_EQ(EdgesToPath(&a, exact), 0);
    TraceSettings diagonal;
    diagonal.smoothness = kFixedOne;
    diagonal.options = kTraceSmoothCorners;
    Mask copy = stairs;
    ASSERT_EQ(TraceMaskEdges(copy.Rows(), &diagonal), 0);
    Handle b = kNoHandle;
    ASSERT_EQ(EdgesToPath(&b, diagonal), 0);
    ASSERT_EQ(SubPaths(a), 1);
    ASSERT_EQ(SubPaths(b), 1);
    // Eleven steps on the right: two points each, or one but for the step
    // onto the edge's last row.
    EXPECT_EQ(PathSubPath(a, 0)->pointCount - PathSubPath(b, 0)->pointCount, 10);
    FreeHandle(a);
    FreeHandle(b);
}

TEST(ContentTrace, EmptyAndOverWideMasks) {
    Trace empty = TraceOf(Mask(40, 10));
    EXPECT_EQ(empty.error, 0);
    EXPECT_EQ(SubPaths(empty.path), 0);
    // Columns are 16-bit: a mask wider than 32,767 pixels is too complex.
    Mask wide(32768, 2);
    wide.Set(32767, 1);
    Trace t = TraceOf(wide);
    EXPECT_EQ(t.error, kTraceTooComplex);
    EXPECT_EQ(t.path, kNoHandle);
    Mask widest(32767, 2);
    widest.Set(32766, 1);
    Trace fits = TraceOf(widest);
    EXPECT_EQ(fits.error, 0);
    EXPECT_EQ(SubPaths(fits.path), 1);
}

// ---- Image resources and path records -------------------------------------------

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// One image resource block; length overrides the data's length when given.
void Block(std::vector<std::uint8_t>& b, std::uint16_t id, const std::string& name, const std::vector<std::uint8_t>& data,
           std::int64_t length = -1) {
    for (char c : std::string("8BIM")) b.push_back(std::uint8_t(c));
    Put16(b, id);
    b.push_back(std::uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    if ((name.size() + 1) & 1) b.push_back(0);
    Put32(b, std::uint32_t(length >= 0 ? length : std::int64_t(data.size())));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}

// A path record: selector and three points of fractions (vertical first).
void Record(std::vector<std::uint8_t>& b, std::uint16_t selector, std::vector<double> fractions = {}) {
    Put16(b, selector);
    fractions.resize(6, 0.0);
    for (double f : fractions) Put32(b, std::uint32_t(std::int32_t(std::lround(f * 16777216.0))));
}

// A sub-path of knots at the given (v, h) fractions, corner points.
void Knots(std::vector<std::uint8_t>& b, const std::vector<std::pair<double, double>>& knots) {
    Record(b, 0);
    for (auto [v, h] : knots) Record(b, 2, {v, h, v, h, v, h});
}

TEST(EmbeddedPaths, TableNamesPathsAndTheFileClippingPath) {
    std::vector<std::uint8_t> square, b;
    Knots(square, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    Block(b, 1005, "", {1, 2, 3});
    Block(b, 2000, "Outline", square);
    Block(b, 2001, "Shape", square);
    std::vector<std::uint8_t> clip = {5, 'S', 'h', 'a', 'p', 'e', 0, 0};
    Block(b, 2999, "", clip);
    const EmbeddedPathTable t = ReadEmbeddedPathTable(b.data(), std::uint32_t(b.size()));
    ASSERT_EQ(t.paths.size(), 2u);
    EXPECT_EQ(t.paths[0].name, "Outline");
    EXPECT_EQ(t.paths[1].name, "Shape");
    EXPECT_EQ(t.clipPath, 2);
    EXPECT_EQ(t.paths[1].length, square.size());
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + t.paths[1].offset, b.begin() + t.paths[1].offset + t.paths[1].length),
              square);
}

// A block whose name or data runs past the bytes ends the table; what came
// before it stays.
TEST(EmbeddedPaths, ABlockThatDoesNotFitEndsTheTable) {
    std::vector<std::uint8_t> square, good;
    Knots(square, {{0, 0}, {0, 1}, {1, 1}});
    Block(good, 2000, "First", square);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> tail;
    };
    std::vector<Case> cases;
    {
        std::vector<std::uint8_t> t;
        Block(t, 2001, "Long", square, 0x7FFFFFF0);
        cases.push_back({"data length past the end", t});
    }
    {
        std::vector<std::uint8_t> t;
        Block(t, 2001, "Over", square, std::int64_t(square.size()) + 1);
        t.pop_back();  // the padding is all that is left
        cases.push_back({"data one byte short", t});
    }
    {
        std::vector<std::uint8_t> t = {'8', 'B', 'I', 'M', 0x07, 0xD1, 200, 'a', 'b'};
        cases.push_back({"name past the end", t});
    }
    {
        std::vector<std::uint8_t> t = {'8', 'B', 'I', 'M', 0x07, 0xD1, 0, 0, 0, 0};
        cases.push_back({"length cut off", t});
    }
    {
        std::vector<std::uint8_t> t;
        Block(t, 2999, "", {200, 'S'});
        cases.push_back({"clip name past its data", t});
    }
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        b.insert(b.end(), c.tail.begin(), c.tail.end());
        const EmbeddedPathTable t = ReadEmbeddedPathTable(b.data(), std::uint32_t(b.size()));
        ASSERT_EQ(t.paths.size(), 1u) << c.what;
        EXPECT_EQ(t.paths[0].name, "First") << c.what;
        EXPECT_EQ(t.clipPath, 0) << c.what;
    }
}

TEST(EmbeddedPaths, RecordsBecomeClosedSubPathsOfTheFrame) {
    std::vector<std::uint8_t> data;
    Knots(data, {{0.5, 0.5}});                              // one knot: dropped
    Knots(data, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});            // the whole frame
    Record(data, 6);                                        // fill rule: skipped
    Knots(data, {{0.25, 0.25}, {0.25, 0.5}, {0.5, 0.5}, {0.25, 0.25}});  // already closed
    Knots(data, {{0.75, 0.75}, {0.75, 0.75}});              // one knot repeated: dropped
    data.insert(data.end(), 20, 0x00);                      // a trailing partial record
    Handle path = ConvertPhotoshopPath(data.data(), std::uint32_t(data.size()), IntToFixed(200), IntToFixed(100));
    ASSERT_NE(path, kNoHandle);
    ASSERT_EQ(PathData(path)->subPathCount, 2);
    const SubPathRecord* frame = PathSubPath(path, 0);
    EXPECT_TRUE(IsBezierSubPath(frame));
    EXPECT_EQ(frame->pointCount, 15) << "four knots and the first again";
    EXPECT_TRUE(SubPathPoints(frame)[13] == (FixedPoint{0, 0}));
    EXPECT_TRUE(SubPathPoints(frame)[7] == (FixedPoint{IntToFixed(100), IntToFixed(200)}));
    EXPECT_EQ(PathSubPath(path, 1)->pointCount, 12) << "not closed twice";
    FreeHandle(path);
    // Selectors 1 and 4 are smooth knots, 2 and 5 corners.
    std::vector<std::uint8_t> kinds;
    Record(kinds, 0);
    const std::vector<std::pair<std::uint16_t, std::vector<double>>> knots = {
        {1, {0.5, 0, 0.5, 0.5, 0.5, 1}}, {2, {1, 1, 1, 1, 1, 1}}, {4, {0.5, 1, 0.5, 0.5, 0.5, 0}}, {5, {0, 0, 0, 0, 0, 0}}};
    for (const auto& [selector, points] : knots) Record(kinds, selector, points);
    Handle typed = ConvertPhotoshopPath(kinds.data(), std::uint32_t(kinds.size()), IntToFixed(200), IntToFixed(100));
    ASSERT_NE(typed, kNoHandle);
    ASSERT_EQ(PathData(typed)->subPathCount, 1);
    for (std::int16_t k = 0; k < 4; ++k)
        EXPECT_EQ((PathGetPointFlags(typed, 0, k) & kSmoothPointFlag) != 0, k == 0 || k == 2) << k;
    FreeHandle(typed);
    // Nothing but a partial record: a path without sub-paths.
    Handle none = ConvertPhotoshopPath(data.data(), 25, IntToFixed(200), IntToFixed(100));
    ASSERT_NE(none, kNoHandle);
    EXPECT_EQ(PathData(none)->subPathCount, 0);
    FreeHandle(none);
}

}  // namespace
