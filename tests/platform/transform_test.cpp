#include "platform/transform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr Fixed F(double value) { return static_cast<Fixed>(value * 65536.0); }
constexpr Fixed k1 = kFixedOne;

GeometrySettings gSettings{kNewestGeometryVersion, kFixedOne, 0, false};
struct ScopedVersion {
    explicit ScopedVersion(std::int16_t version) {
        gSettings = {version, kFixedOne, 0};
        SetGeometrySettingsReader([] { return gSettings; });
    }
    ~ScopedVersion() { SetGeometrySettingsReader(nullptr); }
};

// The header's bounds sit at an odd offset; copy them out before comparing.
FixedRect BoundsOf(const FixedPolygonHeader& header) {
    FixedRect bounds;
    std::memcpy(&bounds, reinterpret_cast<const std::uint8_t*>(&header) + 2, sizeof bounds);
    return bounds;
}

TEST(Transform, RecordLayoutMatchesItsStoredForm) {
    EXPECT_EQ(offsetof(TransformRecord, a), 2u);
    EXPECT_EQ(offsetof(TransformRecord, ty), 22u);
}

TEST(Transform, ClassifiesEveryKind) {
    struct Case {
        Fixed a, b, c, d, tx, ty;
        std::int16_t kind;
    } cases[] = {
        {k1, 0, 0, k1, 0, 0, 0},        {k1, 0, 0, k1, 5, 0, 1},        {F(2), 0, 0, F(3), 0, 0, 2},
        {F(2), 0, 0, F(3), 0, 7, 3},    {k1, F(0.5), 0, k1, 0, 0, 4},   {0, F(2), F(3), 0, 0, 0, 5},
        {0, -k1, k1, 0, 0, 0, 6},       {-k1, 0, 0, -k1, 9, 9, 7},      {0, k1, -k1, 0, 0, 0, 8},
        {-k1, 0, 0, k1, 0, 0, 9},       {k1, 0, 0, -k1, 0, 0, 10},      {0, k1, k1, 0, 0, 0, 11},
        {0, -k1, -k1, 0, 0, 0, 12},     {k1, 0, 0, F(2), 0, 0, 2},      {0, 0, 0, 0, 0, 0, 2},
    };
    for (auto c : cases) {
        TransformRecord t{99, c.a, c.b, c.c, c.d, c.tx, c.ty};
        EXPECT_EQ(ClassifyTransform(t), c.kind) << c.a << " " << c.b << " " << c.c << " " << c.d;
    }
}

TEST(Transform, BuildersGiveTheirKinds) {
    TransformRecord t;
    EXPECT_EQ(MakeRotateTransform(0, &t)->kind, 0);
    EXPECT_EQ(MakeRotateTransform(F(90), &t)->kind, 6);
    FixedPoint p = TransformPoint(0, F(10), &t);
    EXPECT_EQ(p, (FixedPoint{F(-10), 0}));
    EXPECT_EQ(MakeRotateTransform(F(180), &t)->kind, 7);
    EXPECT_EQ(MakeRotateTransform(F(270), &t)->kind, 8);
    EXPECT_EQ(MakeRotateTransform(F(-90), &t)->kind, 4);
    MakeRotateTransform(F(45), &t);
    EXPECT_EQ(+t.kind, 4);
    EXPECT_EQ(+t.a, +t.d);
    EXPECT_EQ(+t.a, +t.c);
    EXPECT_EQ(+t.b, -t.c);
    EXPECT_NEAR(+t.a / 65536.0, 0.70711, 1e-3);

    EXPECT_EQ(MakeScaleTransform(-k1, -k1, &t)->kind, 7);
    EXPECT_EQ(MakeScaleTransform(-k1, k1, &t)->kind, 9);
    EXPECT_EQ(MakeScaleTransform(k1, -k1, &t)->kind, 10);
    EXPECT_EQ(MakeScaleTransform(k1, k1, &t)->kind, 0);
    EXPECT_EQ(MakeScaleTransform(F(2), F(2), &t)->kind, 2);
    EXPECT_EQ(MakeTranslateTransform(0, 0, &t)->kind, 0);
    EXPECT_EQ(*MakeTranslateTransform(F(3), F(4), &t), (TransformRecord{1, k1, 0, 0, k1, F(3), F(4)}));

    MakeViewScaleTransform(F(2), &t);
    EXPECT_EQ(t, (TransformRecord{3, F(2), 0, 0, F(2), F(-1), F(-1)}));
    EXPECT_EQ(TransformPoint(k1, k1, &t), (FixedPoint{k1, k1}));  // the view origin stays

    MakeSkewTransform(F(45), 0, &t);
    EXPECT_EQ(+t.kind, 4);
    EXPECT_NEAR(+t.b / 65536.0, 1.0, 1e-3);
    EXPECT_EQ(+t.c, 0);
    EXPECT_EQ(MakeRotateTransform(F(30), nullptr), nullptr);
    EXPECT_EQ(SetIdentityTransform(nullptr), nullptr);
}

TEST(Transform, ConcatComposesFirstThenSecond) {
    TransformRecord r90, r270, out;
    MakeRotateTransform(F(90), &r90);
    MakeRotateTransform(F(270), &r270);
    EXPECT_EQ(ConcatTransforms(&r90, &r270, &out)->kind, 0);

    TransformRecord scale, move;
    MakeScaleTransform(F(2), F(3), &scale);
    MakeTranslateTransform(F(10), F(20), &move);
    ConcatTransforms(&scale, &move, &out);
    EXPECT_EQ(+out.kind, 3);
    EXPECT_EQ(TransformPoint(k1, k1, &out), (FixedPoint{F(23), F(12)}));
    ConcatTransforms(&move, &scale, &out);
    EXPECT_EQ(TransformPoint(k1, k1, &out), (FixedPoint{F(63), F(22)}));

    // Any composition applied to a point equals applying both in turn.
    TransformRecord rotate;
    MakeRotateTransform(F(30), &rotate);
    ConcatTransforms(&rotate, &move, &out);
    FixedPoint direct = TransformPoint(F(5), F(7), &out);
    FixedPoint stepwise = TransformPoint(F(5), F(7), &rotate);
    stepwise = TransformPoint(stepwise.v, stepwise.h, &move);
    EXPECT_NEAR(direct.v, stepwise.v, 2);
    EXPECT_NEAR(direct.h, stepwise.h, 2);

    // The output may alias an operand; a missing operand leaves out untouched.
    TransformRecord alias = scale;
    ConcatTransforms(&alias, &move, &alias);
    EXPECT_EQ(alias.kind, 3);
    TransformRecord untouched = move;
    ConcatTransforms(nullptr, &scale, &untouched);
    EXPECT_EQ(untouched, move);
    TransformRecord identity;
    SetIdentityTransform(&identity);
    EXPECT_EQ(*ConcatTransforms(&identity, &rotate, &out), rotate);
}

TEST(Transform, InvertsEveryKindBackToThePoint) {
    TransformRecord samples[] = {
        {0, k1, 0, 0, k1, 0, 0},          {1, k1, 0, 0, k1, F(3), F(-4)},
        {2, F(2), 0, 0, F(4), 0, 0},      {3, F(2), 0, 0, F(4), F(6), F(8)},
        {5, 0, F(2), F(4), 0, F(6), F(8)}, {6, 0, -k1, k1, 0, F(3), F(5)},
        {7, -k1, 0, 0, -k1, F(3), F(5)},  {8, 0, k1, -k1, 0, F(3), F(5)},
        {9, -k1, 0, 0, k1, F(3), F(5)},   {10, k1, 0, 0, -k1, F(3), F(5)},
        {11, 0, k1, k1, 0, F(3), F(5)},   {12, 0, -k1, -k1, 0, F(3), F(5)},
        {4, F(2), F(1), F(1), F(1), F(3), F(5)},  // det 1.0
        {4, F(2), F(1), F(0.5), F(2), F(3), F(5)},
    };
    for (const auto& t : samples) {
        TransformRecord inverse;
        ASSERT_NE(InvertTransform(&t, &inverse), nullptr) << t.kind;
        FixedPoint p = TransformPoint(F(7), F(-2), &t);
        FixedPoint back = TransformPoint(p.v, p.h, &inverse);
        EXPECT_NEAR(back.v, F(7), 8) << t.kind;
        EXPECT_NEAR(back.h, F(-2), 8) << t.kind;
        EXPECT_EQ(ClassifyTransform(inverse), inverse.kind) << t.kind;
    }
    TransformRecord quarter{6, 0, -k1, k1, 0, F(3), F(5)}, inverse;
    InvertTransform(&quarter, &inverse);
    EXPECT_EQ(inverse, (TransformRecord{8, 0, k1, -k1, 0, F(5), F(-3)}));
}

TEST(Transform, SingularTransformsCannotBeInverted) {
    TransformRecord singular[] = {
        {2, 0, 0, 0, F(2), 0, 0},
        {3, F(2), 0, 0, 0, F(1), 0},
        {5, 0, 0, F(2), 0, 0, 0},
        {4, F(2), F(1), F(4), F(2), 0, 0},
    };
    for (const auto& t : singular) {
        TransformRecord out{9, 1, 2, 3, 4, 5, 6};
        EXPECT_EQ(InvertTransform(&t, &out), nullptr);
        EXPECT_EQ(out, (TransformRecord{0, k1, 0, 0, k1, 0, 0}));
    }
    TransformRecord bad{42, 1, 2, 3, 4, 5, 6}, out{};
    EXPECT_EQ(InvertTransform(&bad, &out), &out);
    EXPECT_EQ(+out.kind, 42);
    EXPECT_EQ(TransformPoint(F(1), F(1), &bad), (FixedPoint{0, 0}));
}

TEST(Transform, GeneralInversionFollowsTheDocumentVersion) {
    TransformRecord t{4, F(2), F(1), F(0.5), F(2), F(3.3), F(-5.7)};
    TransformRecord results[3];
    std::int16_t versions[3] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        ScopedVersion version(versions[i]);
        ASSERT_NE(InvertTransform(&t, &results[i]), nullptr);
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(+results[i].a, +results[0].a);
        EXPECT_EQ(+results[i].b, +results[0].b);
        EXPECT_EQ(+results[i].c, +results[0].c);
        EXPECT_EQ(+results[i].d, +results[0].d);
        EXPECT_NEAR(+results[i].tx, +results[0].tx, 4);
        EXPECT_NEAR(+results[i].ty, +results[0].ty, 4);
    }
    // det = 3.5; tx' = (c*ty - d*tx) / det
    std::int64_t nx = static_cast<std::int64_t>(t.ty) * t.c - static_cast<std::int64_t>(t.tx) * t.d;
    EXPECT_EQ(+results[2].tx, DivideInt64Saturated(nx, F(3.5)));
}

TEST(Transform, PolygonsAndBounds) {
    TransformRecord none;
    SetIdentityTransform(&none);
    Handle polygon = MakeRectPolygon(F(10), F(20), 0, 0, nullptr);  // given reversed
    ASSERT_NE(polygon, kNoHandle);
    ASSERT_EQ(GetHandleSize(polygon), 58);
    FixedPolygonHeader header;
    std::memcpy(&header, DerefHandle(polygon), sizeof header);
    EXPECT_EQ(header.byteSize, 58);
    EXPECT_EQ(BoundsOf(header), (FixedRect{0, 0, F(10), F(20)}));
    FixedPoint points[5];
    std::memcpy(points, DerefHandleAs<std::uint8_t>(polygon) + sizeof header, sizeof points);
    const FixedPoint expected[5] = {{0, 0}, {0, F(20)}, {F(10), F(20)}, {F(10), 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(points[i], expected[i]) << i;

    TransformRecord r90;
    MakeRotateTransform(F(90), &r90);
    TransformPolygon(polygon, &r90);
    std::memcpy(&header, DerefHandle(polygon), sizeof header);
    EXPECT_EQ(BoundsOf(header), (FixedRect{F(-20), 0, 0, F(10)}));
    FreeHandle(polygon);

    FixedRect bounds;
    GetTransformedRectBounds(&bounds, 0, 0, F(10), F(20), &r90);
    EXPECT_EQ(bounds, (FixedRect{F(-20), 0, 0, F(10)}));
    TransformRecord move;
    MakeTranslateTransform(F(1), F(2), &move);
    GetTransformedRectBounds(&bounds, 0, 0, F(10), F(20), &move);
    EXPECT_EQ(bounds, (FixedRect{F(2), F(1), F(12), F(21)}));
    TransformRecord flip;
    MakeScaleTransform(F(-2), F(1), &flip);
    GetTransformedRectBounds(&bounds, 0, 0, F(10), F(20), &flip);
    EXPECT_EQ(bounds, (FixedRect{0, F(-40), F(10), 0}));
    GetTransformedRectBounds(&bounds, 1, 2, 3, 4, nullptr);
    EXPECT_EQ(bounds, (FixedRect{1, 2, 3, 4}));

    // A polygon whose recorded size exceeds its handle is left alone.
    Handle broken = AllocateHandleClear(18);
    std::uint16_t size = 1000;
    std::memcpy(DerefHandle(broken), &size, 2);
    TransformPolygon(broken, &r90);
    EXPECT_EQ(GetHandleSize(broken), 18);
    FreeHandle(broken);

    FailAllocationsAfter(0);
    EXPECT_EQ(MakeRectPolygon(0, 0, 1, 1, nullptr), kNoHandle);
    StopFailingAllocations();
}

TEST(Transform, ThreePointAndRectMapping) {
    const FixedPoint source[3] = {{0, 0}, {0, F(10)}, {F(10), 0}};
    const FixedPoint destination[3] = {{F(5), F(5)}, {F(5), F(25)}, {F(15), F(5)}};
    TransformRecord t;
    MakeThreePointTransform(source, destination, &t);
    EXPECT_EQ(t, (TransformRecord{3, F(2), 0, 0, k1, F(5), F(5)}));

    TransformRecord m;
    MakeRectMappingTransform(FixedRect{F(10), F(10), F(20), F(30)}, FixedRect{0, 0, F(5), F(5)}, &m);
    EXPECT_EQ(TransformPoint(F(20), F(30), &m), (FixedPoint{F(5), F(5)}));
    EXPECT_EQ(TransformPoint(F(10), F(10), &m), (FixedPoint{0, 0}));

    // Collinear source points give finite values rather than a crash.
    const FixedPoint line[3] = {{0, 0}, {F(1), F(1)}, {F(2), F(2)}};
    MakeThreePointTransform(line, destination, &t);
    EXPECT_GE(+t.kind, 0);
    EXPECT_LE(+t.kind, 12);
}

TEST(Transform, RectRegionsCoverTheRoundedPolygon) {
    FixedRect rect{0, 0, F(10.5), F(10.5)};
    sys::DrawObject region = MakeTransformedRectRegion(rect, nullptr, false, 0);
    ASSERT_NE(region, 0u);
    sys::DrawRect bounds;
    sys::GetRegionBounds(region, &bounds);
    EXPECT_EQ(bounds, (sys::DrawRect{0, 0, 11, 11}));
    // Into a given region, after a translation.
    TransformRecord move;
    MakeTranslateTransform(F(5), F(2), &move);
    EXPECT_EQ(MakeTransformedRectRegion(rect, &move, false, region), region);
    sys::GetRegionBounds(region, &bounds);
    EXPECT_EQ(bounds, (sys::DrawRect{5, 2, 16, 13}));
    sys::DeleteDrawingObject(region);
    // The view scale applies only when asked.
    gSettings = {kNewestGeometryVersion, F(2), 2};
    SetGeometrySettingsReader([] { return gSettings; });
    sys::DrawObject scaled = MakeTransformedRectRegion(FixedRect{k1, k1, F(3), F(3)}, nullptr, true, 0);
    sys::GetRegionBounds(scaled, &bounds);
    EXPECT_EQ(bounds, (sys::DrawRect{1, 1, 5, 5}));
    SetGeometrySettingsReader(nullptr);
    sys::DeleteDrawingObject(scaled);
}

}  // namespace
