#include "platform/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr Fixed F(double value) { return static_cast<Fixed>(value * 65536.0); }
constexpr Fixed kMax = 0x7FFFFFFF;
constexpr Fixed kMin = static_cast<Fixed>(0x80000000u);

// Installs a document version / scale for the duration of a test.
GeometrySettings gSettings{kNewestGeometryVersion, kFixedOne, 0, false};
struct ScopedGeometry {
    ScopedGeometry(std::int16_t version, Fixed scale = kFixedOne, std::int16_t windows = 0) {
        gSettings = {version, scale, windows};
        SetGeometrySettingsReader([] { return gSettings; });
    }
    ~ScopedGeometry() { SetGeometrySettingsReader(nullptr); }
};

TEST(FixedArithmetic, MultiplyRoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        Fixed a, b, expected;
    } cases[] = {
        {0x18000, 0x10000, 0x18000},
        {0x8000, 0x8000, 0x4000},
        {1, 0x8000, 1},     // +0.5 ulp -> +1 ulp
        {-1, 0x8000, -1},   // -0.5 ulp -> -1 ulp
        {-1, 0x7FFF, 0},    // below half rounds toward zero
        {3, 0x8000, 2},     // 1.5 ulp -> 2
        {-3, 0x8000, -2},
        {kMax, 0x20000, kMax},
        {-kMax, 0x20000, kMin},
        {kMax, -0x20000, kMin},
        {0, kMax, 0},
        {F(-2.5), F(4), F(-10)},
    };
    for (auto c : cases) EXPECT_EQ(FixedMultiply(c.a, c.b), c.expected) << std::hex << c.a << " * " << c.b;
}

TEST(FixedArithmetic, DivideSaturatesOnZeroAndOverflow) {
    struct Case {
        Fixed a, b, expected;
    } cases[] = {
        {5, 0, kMax},
        {-5, 0, kMin},
        {0, 0, 0},
        {F(1), F(2), F(0.5)},
        {F(1), F(-2), F(-0.5)},
        {F(-3), F(1), F(-3)},
        {F(1), 3, kMax},               // tiny divisor
        {F(-1), 3, kMin},
        {F(10000), 0x100, kMax},
        {1, 3, 21845},                 // (a * 65536 + b / 2) / b
        {2, 3, 43691},
        {-2, 3, -43691},
        {0xFFFF, 1, kMax},             // small operands whose quotient overflows
    };
    for (auto c : cases) EXPECT_EQ(FixedDivide(c.a, c.b), c.expected) << std::hex << c.a << " / " << c.b;
}

TEST(FixedArithmetic, RatioRoundAndMulDiv) {
    EXPECT_EQ(FixedRatio(-1, 0), static_cast<Fixed>(0x80000001u));
    EXPECT_EQ(FixedRatio(1, 0), kMax);
    EXPECT_EQ(FixedRatio(1, 3), 21845);
    EXPECT_EQ(FixedRatio(-1, 3), -21845);
    EXPECT_EQ(FixedRatio(-32768, -1), kMax);

    EXPECT_EQ(FixedRoundToInt(F(1.5)), 2);
    EXPECT_EQ(FixedRoundToInt(F(-1.5)), -1);  // halves round up
    EXPECT_EQ(FixedRoundToInt(F(2.49)), 2);

    EXPECT_EQ(MulDivSaturated(1000000, 1000000, 1000), 1000000000);
    EXPECT_EQ(MulDivSaturated(-1, 1, 2), 0);
    EXPECT_EQ(MulDivSaturated(7, 3, 1), 21);
    EXPECT_EQ(MulDivSaturated(7, 3, -2), -10);
    EXPECT_EQ(MulDivSaturated(65536, 65536, 3), 1431655765);  // fits, though the high word is 1
    EXPECT_EQ(MulDivSaturated(65536, 65536, 1), kMax);
    EXPECT_EQ(MulDivSaturated(-65536, 65536, 1), kMin);
    EXPECT_EQ(MulDivSaturated(5, 5, 0), kMax);
    EXPECT_EQ(MulDivSaturated(-5, 5, 0), kMin);
    EXPECT_EQ(DivideInt64Saturated(std::int64_t{1} << 40, 256), kMax);
    EXPECT_EQ(DivideInt64Saturated(-(std::int64_t{1} << 31), 1), kMin);

    EXPECT_EQ(RoundWideToFixed(std::int64_t{3} << 31), F(1.5));
    EXPECT_EQ(RoundWideToFixed(std::int64_t{1} << 48), kMax);
    EXPECT_EQ(RoundWideToFixed(-(std::int64_t{1} << 48)), kMin);

    EXPECT_EQ(HalveInt64(-3), -2);
    EXPECT_EQ(Sign64(-7), -1);
    EXPECT_EQ(Sign64(0), 0);
    EXPECT_TRUE(IsOutsideShortRange(32768));
    EXPECT_FALSE(IsOutsideShortRange(-32768));
    EXPECT_EQ(PositiveModulo16(-1, 5), 4);
    EXPECT_EQ(PositiveModulo16(7, 5), 2);
    EXPECT_EQ(PositiveModulo16(7, 0), 0);
}

TEST(FixedTrigonometry, TablesHoldTheirFormulas) {
    const std::uint16_t* root = GetSquareRootTable();
    EXPECT_EQ(root[0], 32768);
    EXPECT_EQ(root[191], 65408);
    const std::uint16_t* sine = GetSineTable();
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[201], 0);  // stands for 65536
    for (int i = 1; i < 201; ++i) EXPECT_NEAR(sine[i], std::sin(i / 128.0) * 65536.0, 1.0) << i;
}

TEST(FixedTrigonometry, SineAndCosine) {
    EXPECT_EQ(FixedSine(102944), 0x10000);
    EXPECT_EQ(FixedSine(0), 0);
    EXPECT_EQ(FixedSine(-102944), -0x10000);
    EXPECT_EQ(FixedCosine(0), 0x10000);
    EXPECT_EQ(FixedSine(2 * 102944), 0);
    EXPECT_EQ(FixedSine(3 * 102944), -0x10000);
    EXPECT_LE(std::abs(FixedCosine(kMax)), kFixedOne);  // no overflow near the limit
    for (double radians = -7.0; radians <= 7.0; radians += 0.137) {
        EXPECT_NEAR(FixedSine(F(radians)) / 65536.0, std::sin(radians), 2e-4) << radians;
        EXPECT_NEAR(FixedCosine(F(radians)) / 65536.0, std::cos(radians), 2e-4) << radians;
    }
    EXPECT_NEAR(FixedArcTangent(F(1), F(1)) / 65536.0, M_PI / 4, 1e-4);
    EXPECT_NEAR(FixedArcTangent(F(-1), 0) / 65536.0, M_PI, 1e-4);
    EXPECT_EQ(FractSquareRoot(1u << 30), 1u << 30);  // sqrt(1.0) = 1.0
    EXPECT_EQ(FractSquareRoot(1u << 28), 1u << 29);  // sqrt(0.25) = 0.5
}

TEST(FixedRoots, SquareRoot64IsWithinOneOfTheExactRoot) {
    EXPECT_EQ(SquareRoot64(0), 0u);
    EXPECT_EQ(SquareRoot64(-5), 0u);
    EXPECT_NEAR(static_cast<double>(SquareRoot64(std::int64_t{1} << 62)), 2147483648.0, 1.0);
    for (std::int16_t version : {std::int16_t{9}, kNewestGeometryVersion}) {
        ScopedGeometry geometry(version);
        std::uint64_t value = 1;
        for (int i = 0; i < 400; ++i) {
            value = value * 6364136223846793005ull + 1442695040888963407ull;
            std::int64_t v = static_cast<std::int64_t>(value >> (i % 63 + 1));
            if (v <= 0) continue;
            long double exact = std::floor(std::sqrt(static_cast<long double>(v)));
            EXPECT_NEAR(static_cast<double>(SquareRoot64(v)), static_cast<double>(exact), 1.0) << v;
        }
        for (std::int64_t v : {std::int64_t{1}, std::int64_t{2}, std::int64_t{255}, std::int64_t{65536},
                               std::int64_t{1000000}, std::numeric_limits<std::int64_t>::max()})
            EXPECT_NEAR(static_cast<double>(SquareRoot64(v)), std::floor(std::sqrt(static_cast<long double>(v))),
                        1.0)
                << v;
    }
}

// Documents before version 10 take two refining steps, later ones three:
// the third settles roots the second leaves one off, so the two differ
// for some values and the later one is never the farther from the root.
TEST(FixedRoots, SquareRoot64TakesItsThirdStepFromVersion10) {
    std::uint64_t value = 1;
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        value = value * 6364136223846793005ull + 1442695040888963407ull;
        const std::int64_t v = static_cast<std::int64_t>(value >> (i % 63 + 1));
        if (v <= 0) continue;
        const long double exact = std::sqrt(static_cast<long double>(v));
        std::uint32_t roots[2] = {};
        for (const std::int16_t version : {std::int16_t{9}, std::int16_t{10}}) {
            ScopedGeometry geometry(version);
            roots[version - 9] = SquareRoot64(v);
        }
        if (roots[0] == roots[1]) continue;
        ++differ;
        EXPECT_LE(std::fabs(roots[1] - exact), std::fabs(roots[0] - exact)) << v;
    }
    EXPECT_GT(differ, 0);
}

TEST(FixedWide, Int128Operations) {
    Int128 a, b, sum, negated;
    Int128FromInt64Shifted(a, -3);
    EXPECT_EQ(RoundInt128ToInt64(a), -3);
    MultiplyInt64To128(b, std::int64_t{1} << 40, std::int64_t{1} << 40);  // 2^80
    EXPECT_EQ(RoundInt128ToInt64(b), std::int64_t{1} << 48);
    AddInt128(sum, a, b);
    NegateInt128(negated, sum);
    EXPECT_EQ(RoundInt128ToInt64(negated), -(std::int64_t{1} << 48) + 3);
    Int128 half = Int128FromInt64(0x80000000ll);  // 0.5 after the shift rounds up
    EXPECT_EQ(RoundInt128ToInt64(half), 1);
    Int128 huge;
    MultiplyInt64To128(huge, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundInt128ToInt64(huge), std::numeric_limits<std::int64_t>::max());

    EXPECT_EQ(DivideInt128By64(huge, 3), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(DivideInt128By64(huge, -3), std::numeric_limits<std::int64_t>::min());
    Int128 product;
    MultiplyInt64To128(product, 123456789012ll, -987654321ll);  // beyond 64 bits
    EXPECT_EQ(DivideInt128By64(product, -987654321ll), 123456789012ll);
    MultiplyInt64To128(product, 123456789ll, -987654321ll);
    EXPECT_EQ(DivideInt128By64(product, 7), (123456789ll * -987654321ll) / 7);
    EXPECT_EQ(DivideInt128By64(Int128FromInt64(0), 0), 0);
    EXPECT_EQ(DivideInt128By64(Int128FromInt64(3ll << 31), std::int64_t{1} << 32), 2);  // rounded
    EXPECT_EQ(MulDivInt64(1ll << 40, 1ll << 40, 1ll << 30), 1ll << 50);
    EXPECT_EQ(MulDivInt64(-10, 10, 3), -33);

    EXPECT_EQ(SquareRoot128(Int128FromInt64(0)), 0);
    Int128 square;
    MultiplyInt64To128(square, 3000000000000ll, 3000000000000ll);
    EXPECT_NEAR(static_cast<double>(SquareRoot128(square)), 3e12, 1.0);
    EXPECT_EQ(Distance64(0, 0, 3, 4), 5);
    EXPECT_NEAR(static_cast<double>(Distance64(0, 0, 3ll << 40, 4ll << 40)), 5.0 * (1ll << 40), 1.0);
}

TEST(FixedRects, UnionIntersectAndConversions) {
    FixedRect r;
    SetFixedRect(r, F(1), F(2), F(3), F(4));
    EXPECT_EQ(r, (FixedRect{F(2), F(1), F(4), F(3)}));
    FixedRect empty{0, 0, 0, 0}, out;
    UnionFixedRects(empty, r, out);
    EXPECT_EQ(out, r);
    UnionFixedRects(r, empty, out);
    EXPECT_EQ(out, r);
    FixedRect far{F(10), F(10), F(20), F(20)};
    UnionFixedRects(r, far, out);
    EXPECT_EQ(out, (FixedRect{F(2), F(1), F(20), F(20)}));

    out = r;
    EXPECT_FALSE(IntersectFixedRects(r, far, &out));
    EXPECT_EQ(out, empty);
    FixedRect touching{F(2), F(3), F(4), F(5)};  // shares r's right edge
    EXPECT_FALSE(IntersectFixedRects(r, touching, nullptr));
    EXPECT_FALSE(IntersectFixedRects(r, touching, &out));
    FixedRect overlapping{F(3), F(2), F(5), F(5)};
    EXPECT_TRUE(IntersectFixedRects(r, overlapping, nullptr));
    EXPECT_TRUE(IntersectFixedRects(r, overlapping, &out));
    EXPECT_EQ(out, (FixedRect{F(3), F(2), F(4), F(3)}));

    InsetFixedRect(out, F(-1), F(1));
    EXPECT_EQ(out, (FixedRect{F(4), F(1), F(3), F(4)}));
    EXPECT_TRUE(IsFixedRectEmpty(out));
    OffsetFixedRect(out, F(1), F(-1));
    EXPECT_EQ(out, (FixedRect{F(3), F(2), F(2), F(5)}));
    // At the ends of the range edges stay there rather than wrap round.
    FixedRect edge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    InsetFixedRect(edge, F(-1), F(-1));
    EXPECT_EQ(edge, (FixedRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
    OffsetFixedRect(edge, F(1), F(-1));
    EXPECT_EQ(edge, (FixedRect{INT32_MIN, INT32_MIN + F(1), INT32_MAX - F(1), INT32_MAX}));

    ShortRect s;
    RoundFixedRectToShort(FixedRect{F(1.5), F(-1.5), F(2.49), F(3.5)}, s);
    EXPECT_EQ(s, (ShortRect{-1, 2, 4, 2}));
    ConvertShortRectToFixed(ShortRect{1, 2, 3, 4}, out);
    EXPECT_EQ(out, (FixedRect{F(2), F(1), F(4), F(3)}));
    ScaleFixedRect(out, F(0.5));
    EXPECT_EQ(out, (FixedRect{F(1), F(0.5), F(2), F(1.5)}));

    ShortRect frame{0, 0, 100, 50}, picture{0, 0, 200, 200};
    EXPECT_EQ(ScaleRectToFit(frame, picture, false), F(0.25));
    EXPECT_EQ(picture, (ShortRect{0, 0, 50, 50}));
    ShortRect small{0, 0, 10, 10};
    EXPECT_EQ(ScaleRectToFit(frame, small, false), kFixedOne);
    EXPECT_EQ(ScaleRectToFit(frame, small, true), F(5));
    EXPECT_EQ(small, (ShortRect{0, 0, 50, 50}));
}

TEST(FixedRects, MappingBetweenRectsInBothArithmetics) {
    FixedRect from{0, 0, F(10), F(10)}, to{F(100), F(100), F(120), F(140)};
    for (std::int16_t version : {std::int16_t{6}, std::int16_t{7}}) {
        ScopedGeometry geometry(version);
        FixedPoint p{F(5), F(5)};
        MapFixedPointBetweenRects(p, from, to);
        EXPECT_EQ(p, (FixedPoint{F(110), F(120)})) << version;
        FixedPoint corners[2] = {{0, 0}, {F(10), F(10)}};
        MapFixedRectBetweenRects(corners, from, to);
        EXPECT_EQ(corners[1], (FixedPoint{F(120), F(140)}));
    }
    // Ratios that are not exact in 16.16 differ between the two.
    FixedRect thirds{0, 0, F(3), F(3)};
    FixedPoint oldPoint{F(2), F(2)}, newPoint{F(2), F(2)};
    {
        ScopedGeometry geometry(6);
        MapFixedPointBetweenRects(oldPoint, thirds, from);
    }
    MapFixedPointBetweenRects(newPoint, thirds, from);
    EXPECT_EQ(newPoint.h, MulDivSaturated(F(2), F(10), F(3)));
    EXPECT_EQ(oldPoint.h, FixedMultiply(F(2), FixedDivide(F(10), F(3))));
}

TEST(FixedView, MappingFollowsTheViewScale) {
    {
        ScopedGeometry geometry(kNewestGeometryVersion, F(2), 2);
        ShortRect out;
        MapFixedRectToView(FixedRect{F(1), F(1), F(2), F(2)}, out);
        EXPECT_EQ(out, (ShortRect{1, 1, 3, 3}));
        EXPECT_EQ(MapFixedToView(F(3)), 7);
        EXPECT_EQ(MapFixedCoordToView(F(2)), 3);
    }
    {
        // One window: the rectangle mapping ignores the scale.
        ScopedGeometry geometry(kNewestGeometryVersion, F(2), 1);
        ShortRect out;
        MapFixedRectToView(FixedRect{F(1), F(1), F(2), F(2)}, out);
        EXPECT_EQ(out, (ShortRect{1, 1, 2, 2}));
    }
    EXPECT_EQ(MapFixedToView(F(3)), 4);
    EXPECT_EQ(MapFixedCoordToView(F(2.5)), 3);
}

TEST(FixedView, PolygonToShortPolygon) {
    // 2 points: byte size 18 + 16.
    std::uint8_t data[34] = {};
    std::uint16_t size = 34;
    Fixed values[] = {F(1), F(2), F(11), F(12), F(1), F(2), F(11), F(12)};
    std::memcpy(data, &size, 2);
    std::memcpy(data + 2, values, sizeof values);
    Handle polygon = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(data, &polygon, sizeof data), kMemoryOk);
    Handle result = FixedPolygonToShortPolygon(polygon);
    ASSERT_NE(result, kNoHandle);
    ASSERT_EQ(GetHandleSize(result), 18);
    std::int16_t out[9];
    std::memcpy(out, DerefHandle(result), 18);
    // size, bounds {left, top, right, bottom}, points {h, v}; each coord - 1.0, + 1.
    std::int16_t expected[9] = {18, 2, 1, 12, 11, 2, 1, 12, 11};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    FreeHandle(result);

    // A recorded size beyond the handle is refused rather than read past.
    size = 4000;
    std::memcpy(DerefHandle(polygon), &size, 2);
    EXPECT_EQ(FixedPolygonToShortPolygon(polygon), kNoHandle);
    FreeHandle(polygon);
}

TEST(FixedBits, BothConventions) {
    std::uint8_t bytes[2] = {};
    SetBitInArray(bytes, 0);
    SetBitInArray(bytes, 9);
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_TRUE(TestBitInArray(bytes, 9));
    ClearBitInArray(bytes, 9);
    EXPECT_FALSE(TestBitInArray(bytes, 9));

    std::uint32_t words[2] = {0xFFFFFFFF, 0};
    EXPECT_EQ(FindFirstClearBit(words, 33), 32);
    EXPECT_EQ(FindFirstClearBit(words, 32), -1);
    words[1] = 1;
    EXPECT_EQ(FindFirstClearBit(words, 33), -1);
    words[0] = 0xFFFFFFF7;
    EXPECT_EQ(FindFirstClearBit(words, 33), 3);
}

}  // namespace
