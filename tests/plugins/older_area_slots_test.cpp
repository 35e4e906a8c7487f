// Older modules build, combine, test and map areas, paths and transforms
// through the host callback record's slots, called here as a module calls
// them: full-register words, handles and addresses of its own records.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "../model/model_fixture.h"
#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "platform/graphics_port.h"
#include "pictures/picture_render.h"
#include "platform/offscreen.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "plugins/host_callback_record.h"
#include "plugins/older_area_slots.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "system/draw/draw.h"
#include "tests/program_resources.h"
#include "vennar_host_record.h"
#include "vennar_published_records.h"

namespace {

using Word = std::uintptr_t;

Fixed F(double value) { return static_cast<Fixed>(value * 65536.0); }

std::vector<std::uint8_t> Bytes(Handle h) {
    const auto* p = static_cast<const std::uint8_t*>(DerefHandle(h));
    return std::vector<std::uint8_t>(p, p + GetHandleSize(h));
}

sys::DrawRect RegionBox(std::uint32_t region) {
    sys::DrawRect box{};
    sys::GetRegionBounds(region, &box);
    return box;
}

// A Bezier path of one closed curved figure about (100, 100).
Handle BezierPath() {
    Handle path = NewEmptyPath();
    const std::int16_t index = PathAddSubPath(path, kSubPathBezier);
    const FixedPoint anchors[] = {{F(50), F(100)}, {F(100), F(150)}, {F(150), F(100)}, {F(100), F(50)}, {F(50), F(100)}};
    for (const FixedPoint& a : anchors)
        PathInsertPoint(path, index, -1, 0, a.v - F(20), a.h - F(20), a.v, a.h, a.v + F(20), a.h + F(20));
    UpdatePathBounds(path);
    return path;
}

// A figure of the points {v, h}, with its size word as given (0: the true size).
Handle Figure(std::initializer_list<FixedPoint> points, std::int16_t sizeWord = 0) {
    const auto size = static_cast<std::int32_t>(sizeof(PublishedSubPolygon) + 8 * points.size());
    Handle figure = AllocateHandleClear(size);
    auto* bytes = DerefHandleAs<std::uint8_t>(figure);
    const std::int16_t word = sizeWord ? sizeWord : static_cast<std::int16_t>(size);
    std::memcpy(bytes, &word, 2);
    std::int32_t i = 0;
    for (const FixedPoint& p : points) std::memcpy(bytes + sizeof(PublishedSubPolygon) + 8 * i++, &p, 8);
    return figure;
}

class OlderAreaSlots : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        record = CreateHostCallbackRecord();
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        for (Handle h : handles) FreeHandle(h);
        for (std::uint32_t r : regions) sys::DeleteDrawingObject(r);
        DisposeHostCallbackRecord();
        ModelTest::TearDown();
    }
    // The routine of the slot at its 64-bit place, called with full-register
    // arguments.
    template <typename R = Word, typename... A>
    R Call(HostSlotRoutine HostCallbackRecord::*slot, A... arguments) {
        const HostSlotRoutine routine = record->*slot;
        return reinterpret_cast<R (*)(decltype(Word(arguments))...)>(routine)(Word(arguments)...);
    }
    Handle Keep(Handle h) {
        handles.push_back(h);
        return h;
    }
    std::uint32_t KeepRegion(std::uint32_t r) {
        regions.push_back(r);
        return r;
    }
    std::uint32_t Region(int left, int top, int right, int bottom) {
        return KeepRegion(sys::NewRectRegion(left, top, right, bottom));
    }
    Handle RectPath(double top, double left, double bottom, double right) {
        return Keep(NewRectPath(FixedRect{F(top), F(left), F(bottom), F(right)}));
    }
    HostCallbackRecord* record = nullptr;
    std::vector<Handle> handles;
    std::vector<std::uint32_t> regions;
};

// ---- Areas -----------------------------------------------------------------------

// Regions take whole pixels: each corner rounded (+ 0.5, integer part), a
// rectangle rounded as a rectangle; a path keeps the Fixed values.
TEST_F(OlderAreaSlots, RectangleSlotsRoundForRegionsAndKeepFixedValuesForPaths) {
    const std::uint32_t region = Region(1, 1, 2, 2);
    Call(&HostCallbackRecord::SetAreaToRectCorners, region, F(10.4), F(20.6), F(30.5), F(40.0));
    sys::DrawRect box = RegionBox(region);
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{10, 21, 31, 40}));

    const FixedRect rect{F(5.5), F(2.2), F(9.6), F(7.5)};
    Call(&HostCallbackRecord::SetAreaToRect, region, &rect);
    box = RegionBox(region);
    ShortRect rounded;
    RoundFixedRectToShort(rect, rounded);
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}),
              (std::vector<int>{rounded.left, rounded.top, rounded.right, rounded.bottom}));

    const Handle path = RectPath(0, 0, 1, 1);
    Call(&HostCallbackRecord::SetAreaToRectCorners, path, F(10.4), F(20.6), F(30.5), F(40.0));
    FixedRect bounds;
    GetPathBounds(path, &bounds);
    EXPECT_EQ((std::vector<Fixed>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<Fixed>{F(10.4), F(20.6), F(30.5), F(40.0)}));

    FixedRect out{};
    EXPECT_EQ(Call(&HostCallbackRecord::GetAreaBounds, &out, region), reinterpret_cast<Word>(&out));
    EXPECT_EQ(out.left, F(rounded.left));
    EXPECT_EQ(out.bottom, F(rounded.bottom));

    // A path's region is a new region of its own.
    const auto made = static_cast<std::uint32_t>(Call(&HostCallbackRecord::RegionFromPath, RectPath(2, 3, 12, 13)));
    ASSERT_NE(made, 0u);
    KeepRegion(made);
    box = RegionBox(made);
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{3, 2, 13, 12}));

    // A Fixed inset is rounded to whole units first.
    for (const auto& [distance, edge] : {std::pair{1.5, 2}, {1.4, 1}}) {
        const std::uint32_t inset = Region(0, 0, 20, 20);
        Call(&HostCallbackRecord::InsetAreaByFixed, inset, F(distance), 0);
        EXPECT_EQ(RegionBox(inset).left, edge) << distance;
        EXPECT_EQ(RegionBox(inset).right, 20 - edge) << distance;
    }
}

// The first operand's kind decides; the result must be an area of that kind,
// and one of the other kind is left as it was.
TEST_F(OlderAreaSlots, SetOperationsWriteOnlyIntoAResultOfTheFirstOperandsKind) {
    const std::uint32_t a = Region(0, 0, 10, 10), b = Region(5, 0, 20, 10);
    const std::uint32_t result = Region(0, 0, 0, 0);
    EXPECT_EQ(Call(&HostCallbackRecord::UnionAreas, a, b, result), 1u);
    sys::DrawRect box = RegionBox(result);
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{0, 0, 20, 10}));

    const Handle pathResult = RectPath(1, 1, 2, 2);
    const auto before = Bytes(pathResult);
    EXPECT_EQ(Call(&HostCallbackRecord::UnionAreas, a, b, pathResult), 1u) << "the operation's own answer";
    EXPECT_EQ(Bytes(pathResult), before) << "a region is never written into a path";

    const Handle p = RectPath(0, 0, 10, 10), q = RectPath(0, 20, 10, 30);
    const Handle intersection = RectPath(1, 1, 2, 2);
    EXPECT_EQ(Call(&HostCallbackRecord::IntersectAreas, p, q, intersection), 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaEmpty, intersection), 1u);
    EXPECT_EQ(Call(&HostCallbackRecord::SubtractAreas, p, q, intersection), 1u);
    EXPECT_EQ(Call(&HostCallbackRecord::AreasEqual, intersection, p), 1u);
    // The operands themselves are not changed.
    EXPECT_EQ(RegionBox(a).right, 10);
}

TEST_F(OlderAreaSlots, NewDuplicatedAndDisposedAreas) {
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaEmpty, 0), 1u) << "a null area is an empty path";

    const std::uint32_t region = Region(0, 0, 8, 8);
    std::uint32_t variable = region;
    const Word made = Call(&HostCallbackRecord::DuplicateArea, &variable);
    ASSERT_NE(made, 0u);
    EXPECT_NE(variable, region);
    KeepRegion(variable);
    EXPECT_EQ(sys::GetDrawingObjectKind(region), sys::kObjectRegion) << "the old area is the module's still";
    EXPECT_TRUE(sys::RegionsEqual(region, variable));

    const Handle path = RectPath(0, 0, 4, 4);
    Handle pathVariable = path;
    Call(&HostCallbackRecord::DuplicateArea, &pathVariable);
    ASSERT_NE(pathVariable, path);
    EXPECT_TRUE(PathsHaveEqualPoints(path, pathVariable));
    Call(&HostCallbackRecord::DisposeArea, &pathVariable);
    EXPECT_EQ(pathVariable, 0u);
    Call(&HostCallbackRecord::DisposeArea, &pathVariable);  // nothing for a 0 variable

    // A new empty path: flags 0x8000, no sub-paths, bounds 0, 0, -1, -1.
    const Handle fresh = Keep(static_cast<Handle>(Call(&HostCallbackRecord::NewPathHandle)));
    ASSERT_EQ(GetHandleSize(fresh), 20);
    PathRecord header;
    std::memcpy(&header, DerefHandle(fresh), sizeof header);
    EXPECT_EQ(header.flags, 0x8000);
    EXPECT_EQ(header.subPathCount, 0);
    EXPECT_EQ(header.bounds.bottom, -1);
    EXPECT_EQ(header.bounds.right, -1);
    const Handle area = Keep(static_cast<Handle>(Call(&HostCallbackRecord::NewEmptyArea)));
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaEmpty, area), 1u);

    const FixedRect rect{F(1), F(2), F(3), F(4)};
    const Handle rectArea = Keep(static_cast<Handle>(Call(&HostCallbackRecord::NewRectPathArea, &rect)));
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaRect, rectArea), 1u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPointInArea, F(2), F(3), rectArea), 1u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPointInArea, F(5), F(3), rectArea), 0u);
}

// A region is mapped through the inverse and comes back as a path; a
// transform without an inverse gives a new empty region.
TEST_F(OlderAreaSlots, TransformAreaPublishesAPathOrAnEmptyRegion) {
    const std::uint32_t region = Region(0, 0, 10, 10);
    PublishedTransform shift;
    Call(&HostCallbackRecord::SetTranslateTransform, F(5), F(0), &shift);
    const Handle moved = Keep(static_cast<Handle>(Call(&HostCallbackRecord::TransformArea, region, &shift)));
    ASSERT_NE(moved, 0u);
    ASSERT_EQ(ValidatePathRecord(moved), 0);
    FixedRect bounds;
    GetPathBounds(moved, &bounds);
    EXPECT_GT(bounds.right, F(12));

    PublishedTransform flat;
    Call(&HostCallbackRecord::SetScaleTransform, 0, F(1), &flat);
    const auto empty = static_cast<std::uint32_t>(Call(&HostCallbackRecord::TransformArea, region, &flat));
    ASSERT_NE(empty, 0u);
    KeepRegion(empty);
    EXPECT_EQ(sys::GetDrawingObjectKind(empty), sys::kObjectRegion);
    EXPECT_EQ(RegionBox(empty).right, 0);

    const Handle path = RectPath(0, 0, 10, 10);
    const Handle mapped = Keep(static_cast<Handle>(Call(&HostCallbackRecord::TransformArea, path, &shift)));
    GetPathBounds(mapped, &bounds);
    EXPECT_EQ(bounds.left, F(5));
    GetPathBounds(path, &bounds);
    EXPECT_EQ(bounds.left, 0) << "the module's area stays";
}

// ---- Paths -----------------------------------------------------------------------

// A changed path comes back without curves; a query leaves the module's
// Bezier path byte for byte as it was.
TEST_F(OlderAreaSlots, ChangedPathsComeBackFlattenedAndQueriedPathsUnchanged) {
    const Handle bezier = Keep(BezierPath());
    const auto before = Bytes(bezier);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPathEmpty, bezier), 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPointInPath, F(100), F(100), bezier), 1u);
    EXPECT_EQ(Bytes(bezier), before);

    FixedRect was;
    GetPathBounds(bezier, &was);
    Call(&HostCallbackRecord::TranslatePath, bezier, F(10), F(-5));
    ASSERT_EQ(ValidatePathRecord(bezier), 0);
    EXPECT_FALSE(PathHasCurves(bezier));
    FixedRect now;
    GetPathBounds(bezier, &now);
    EXPECT_NEAR(now.left - was.left, F(10), F(1));
    EXPECT_NEAR(now.top - was.top, F(-5), F(1));

    Handle variable = Keep(BezierPath());
    const Handle original = variable;
    Call(&HostCallbackRecord::DuplicatePath, &variable);
    ASSERT_NE(variable, original);
    Keep(variable);
    EXPECT_FALSE(PathHasCurves(variable));
    EXPECT_TRUE(PathHasCurves(original)) << "the old handle is neither freed nor changed";
}

// With a null result only the operation's answer comes back.
TEST_F(OlderAreaSlots, PathSetOperationsAnswerWithoutAResult) {
    const Handle a = RectPath(0, 0, 10, 10), b = RectPath(5, 5, 15, 15), c = RectPath(50, 50, 60, 60);
    struct Case {
        HostSlotRoutine HostCallbackRecord::*slot;
        Handle first, second;
        Word expected;
    };
    for (const Case& k : {Case{&HostCallbackRecord::IntersectPaths, a, b, 1}, {&HostCallbackRecord::IntersectPaths, a, c, 0},
                          {&HostCallbackRecord::SubtractPaths, a, a, 0}, {&HostCallbackRecord::UnionPaths, a, c, 1},
                          {&HostCallbackRecord::ExclusiveOrPaths, a, a, 0}})
        EXPECT_EQ(Call(k.slot, k.first, k.second, 0), k.expected);
    const Handle result = RectPath(1, 1, 2, 2);
    EXPECT_EQ(Call(&HostCallbackRecord::IntersectPaths, a, b, result), 1u);
    FixedRect bounds;
    GetPathBounds(result, &bounds);
    EXPECT_EQ((std::vector<Fixed>{bounds.top, bounds.left, bounds.bottom, bounds.right}),
              (std::vector<Fixed>{F(5), F(5), F(10), F(10)}));
}

TEST_F(OlderAreaSlots, SingleRectClassificationIsStoredBack) {
    const Handle rect = RectPath(0, 0, 10, 20);
    PathData(rect)->flags &= static_cast<std::uint16_t>(~(kPathIsRectangle | kPathClassValid));
    EXPECT_EQ(Call(&HostCallbackRecord::IsPathSingleRect, rect), 1u);
    EXPECT_TRUE(PathData(rect)->flags & kPathIsRectangle);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPathSingleRect, Keep(BezierPath())), 0u);
}

// ---- Transforms ------------------------------------------------------------------

TEST_F(OlderAreaSlots, TransformBuildersInversesAndPoints) {
    PublishedTransform scale, inverse;
    std::memset(&inverse, 0x55, sizeof inverse);
    Call(&HostCallbackRecord::SetScaleTransform, 0, 0, &scale);
    EXPECT_EQ(Call(&HostCallbackRecord::InvertPublishedTransform, &scale, &inverse), reinterpret_cast<Word>(&inverse));
    EXPECT_EQ(inverse.kind, 0) << "a scale of 0 has no inverse: the identity";
    EXPECT_EQ(inverse.a, F(1));
    EXPECT_EQ(inverse.d, F(1));
    EXPECT_EQ(inverse.tx, 0);

    PublishedTransform twice, shift, both;
    Call(&HostCallbackRecord::SetScaleTransform, F(2), F(2), &twice);
    Call(&HostCallbackRecord::SetTranslateTransform, F(10), F(20), &shift);
    Call(&HostCallbackRecord::ConcatPublishedTransforms, &twice, &shift, &both);
    // First a, then b: (v 1, h 3) scaled to (2, 6), then moved to (22, 16).
    const std::uint64_t point = Call<std::uint64_t>(&HostCallbackRecord::ApplyTransformToPoint, F(1), F(3), &both);
    EXPECT_EQ(static_cast<Fixed>(point & 0xFFFFFFFF), F(22)) << "v in the low half";
    EXPECT_EQ(static_cast<Fixed>(point >> 32), F(16)) << "h in the high half";
    EXPECT_EQ(Call<std::uint64_t>(&HostCallbackRecord::ApplyTransformToPoint, F(1), F(3), 0) >> 32,
              static_cast<std::uint32_t>(F(3)))
        << "no transform";

    PublishedTransform reset = both;
    Call(&HostCallbackRecord::ResetPublishedTransform, &reset);
    EXPECT_EQ(reset.kind, 0);

    FixedRect out{};
    Call(&HostCallbackRecord::BoundTransformedRect, &out, F(0), F(0), F(5), F(5), &both);
    EXPECT_EQ((std::vector<Fixed>{out.top, out.left, out.bottom, out.right}),
              (std::vector<Fixed>{F(20), F(10), F(30), F(20)}));
}

// Each getter has one block: a second call overwrites what the first gave.
TEST_F(OlderAreaSlots, TransformGettersShareOneBlockEach) {
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* plain = AddBox(spread, kItemPlain, FixedRect{F(100), F(100), F(150), F(200)});
    ItemRecord* turned = AddBox(spread, kItemPlain, FixedRect{F(300), F(100), F(350), F(200)});
    turned->angle = F(90);
    InvalidateItemCaches(turned, 0x8080);
    const Word first = Call(&HostCallbackRecord::GetPublishedItemTransform, plain);
    PublishedTransform firstValue;
    std::memcpy(&firstValue, reinterpret_cast<const void*>(first), sizeof firstValue);
    const Word second = Call(&HostCallbackRecord::GetPublishedItemTransform, turned);
    EXPECT_EQ(first, second);
    PublishedTransform secondValue;
    std::memcpy(&secondValue, reinterpret_cast<const void*>(second), sizeof secondValue);
    const TransformRecord* own = GetItemTransform(turned);
    EXPECT_EQ(secondValue.kind, own->kind);
    EXPECT_EQ(secondValue.tx, own->tx);
    EXPECT_NE(secondValue.kind, firstValue.kind);
    EXPECT_NE(Call(&HostCallbackRecord::GetPublishedItemInverseTransform, turned), first) << "a block per getter";
}

// Raster data goes through the module's transform: drawn into the port the
// module names, or made into a new buffer of the asked depth.
TEST_F(OlderAreaSlots, PicturesAreDrawnAndMadeThroughTheTransform) {
    constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;
    const RGBColor red{0xFFFF, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    const auto pixels = [](Handle buffer, std::int32_t* width) {
        std::int32_t height = 0;
        std::vector<std::uint32_t> out;
        ReadOffscreenPixels(buffer, width, &height, &out);
        return out;
    };
    const Handle source = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(4, 4), 0, kNoHandle, true, -1, &red);
    const Handle destination =
        NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(12, 12), 0, kNoHandle, true, -1, &white);
    ASSERT_NE(source, kNoHandle);
    ASSERT_NE(destination, kNoHandle);
    std::int32_t width = 0;
    const std::uint32_t redPixel = pixels(source, &width)[0];
    const std::uint32_t whitePixel = pixels(destination, &width)[0];
    PublishedTransform shift, twice;
    Call(&HostCallbackRecord::SetTranslateTransform, F(6), F(6), &shift);
    Call(&HostCallbackRecord::SetScaleTransform, F(2), F(2), &twice);
    {
        GraphicsPort* saved = CurrentPort();
        GraphicsPort port{};
        OpenGraphicsPort(&port);
        SetPortPixelMap(LockOffscreenBuffer(destination));
        port.portRect = port.pixelMap->bounds;
        sys::DeleteDrawingObject(port.visibleRegion);
        port.visibleRegion = sys::NewRectRegion(0, 0, 12, 12);
        EXPECT_EQ(Call(&HostCallbackRecord::DrawPictureWithTransform, source, &port, &shift, 0, 0, 0, kCopyMode, 0, 0),
                  0u)
            << "drawing makes nothing";
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        SetCurrentPort(saved);
        UnlockOffscreenBuffer(destination);
    }
    const std::vector<std::uint32_t> drawn = pixels(destination, &width);
    ASSERT_EQ(width, 12);
    EXPECT_EQ(drawn[7 * 12 + 7], redPixel) << "moved by (6, 6)";
    EXPECT_EQ(drawn[1 * 12 + 1], whitePixel);

    const Handle made = static_cast<Handle>(
        Call(&HostCallbackRecord::DrawPictureWithTransform, source, 0, &twice, 0, 0, 0, kCopyMode, 1, 0));
    ASSERT_NE(made, kNoHandle) << "the produce flag makes a buffer";
    EXPECT_EQ(pixels(made, &width).size(), 64u);
    DisposeOffscreenBuffer(made);

    const Handle raster =
        static_cast<Handle>(Call(&HostCallbackRecord::DrawTransformedRaster, source, &twice, 0, 32, 0, 0, 0, 0));
    ASSERT_NE(raster, kNoHandle);
    EXPECT_EQ(pixels(raster, &width).size(), 64u);
    EXPECT_EQ(width, 8);
    DisposeOffscreenBuffer(raster);

    // A handle too small to be a raster buffer is refused by both.
    const Handle word = Keep(AllocateHandleClear(4));
    EXPECT_EQ(Call(&HostCallbackRecord::DrawPictureWithTransform, word, 0, &twice, 0, 0, 0, kCopyMode, 1, 0), 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::DrawTransformedRaster, word, &twice, 0, 32, 0, 0, 0, 0), 0u);
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(destination);
}

// ---- Polygons --------------------------------------------------------------------

// A closed figure of four points or more makes a path; an integer polygon
// moves its values into the integer part of Fixed values.
TEST_F(OlderAreaSlots, PolygonFiguresAndIntegerPolygonsMakePaths) {
    const Handle figure = Keep(Figure({{0, 0}, {0, F(10)}, {F(10), F(10)}, {F(10), 0}, {0, 0}}));
    const Handle area = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakePolygonArea, figure, 0, 0, 0, 1)));
    ASSERT_NE(area, 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsPointInArea, F(5), F(5), area), 1u);

    // Mapped in place, the bounds (all 0 here) follow the points, also
    // through a transform that moves nothing.
    PublishedTransform shift, identity;
    Call(&HostCallbackRecord::SetTranslateTransform, F(3), F(4), &shift);
    Call(&HostCallbackRecord::ResetPublishedTransform, &identity);
    struct Mapping {
        const PublishedTransform* t;
        std::vector<Fixed> bounds;  // top, left, bottom, right
    };
    for (const Mapping& m : {Mapping{&shift, {F(4), F(3), F(14), F(13)}}, Mapping{&identity, {0, 0, F(10), F(10)}}}) {
        const Handle mapped = Keep(Figure({{0, 0}, {0, F(10)}, {F(10), F(10)}, {F(10), 0}, {0, 0}}));
        Call(&HostCallbackRecord::ApplyTransformToPolygon, mapped, m.t);
        PublishedSubPolygon header;
        std::memcpy(&header, DerefHandle(mapped), sizeof header);
        EXPECT_EQ((std::vector<Fixed>{header.bounds[0], header.bounds[1], header.bounds[2], header.bounds[3]}),
                  m.bounds);
    }

    const Handle open = Keep(Figure({{0, 0}, {0, F(10)}, {F(10), F(10)}, {F(10), 0}}));
    const Handle none = Keep(static_cast<Handle>(Call(&HostCallbackRecord::PathFromPolygonFigure, open, 0, 0, 1)));
    EXPECT_EQ(Call(&HostCallbackRecord::IsPathEmpty, none), 1u) << "a figure that does not close";

    // {size, left, top, right, bottom, then {h, v} points}.
    const std::int16_t words[] = {30, 2, 1, 8, 6, 2, 1, 8, 1, 8, 6, 2, 6, 2, 1};
    Handle integer = Keep(AllocateHandle(sizeof words));
    std::memcpy(DerefHandle(integer), words, sizeof words);
    const Handle made = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakePolygonAreaEx, integer, 0, 0, 0)));
    ASSERT_NE(made, 0u);
    FixedRect bounds;
    GetPathBounds(made, &bounds);
    EXPECT_EQ((std::vector<Fixed>{bounds.top, bounds.left, bounds.bottom, bounds.right}),
              (std::vector<Fixed>{F(1), F(2), F(6), F(8)}));
}

// Counts and sizes that pass their handles are refused and change nothing.
TEST_F(OlderAreaSlots, PolygonsWhoseCountsPassTheirHandlesAreRefused) {
    const Handle longFigure = Keep(Figure({{0, 0}, {0, F(10)}, {F(10), F(10)}, {F(10), 0}, {0, 0}}, 18 + 8 * 9));
    const auto figureBefore = Bytes(longFigure);
    PublishedTransform shift;
    Call(&HostCallbackRecord::SetTranslateTransform, F(5), F(5), &shift);

    const std::int16_t words[] = {10 + 4 * 20, 0, 0, 8, 8, 0, 0, 8, 0};
    const Handle longInteger = Keep(AllocateHandle(sizeof words));
    std::memcpy(DerefHandle(longInteger), words, sizeof words);

    const Handle polygon = Keep(AllocateHandleClear(sizeof(PublishedPolygon) + 4));
    const std::int16_t count = 3;  // one handle stored
    std::memcpy(DerefHandle(polygon), &count, sizeof count);
    const Handle target = RectPath(0, 0, 4, 4);
    const auto targetBefore = Bytes(target);

    EXPECT_EQ(Call(&HostCallbackRecord::MakePolygonArea, longFigure, 0, 0, 0, 1), 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::PathFromPolygonFigure, longFigure, &shift, 0, 1), 0u);
    Call(&HostCallbackRecord::ApplyTransformToPolygon, longFigure, &shift);
    EXPECT_EQ(Bytes(longFigure), figureBefore);
    EXPECT_EQ(Call(&HostCallbackRecord::MakePolygonAreaEx, longInteger, 0, 0, 0), 0u);
    EXPECT_EQ(PathFromPolygonRecord(polygon, target, 0, 0), kErrorBadPublishedRecord);
    EXPECT_EQ(Bytes(target), targetBefore);
}

// The outline comes at view scale only when the module asks; lines have no
// content area.
TEST_F(OlderAreaSlots, ItemAreasFollowTheItemAndTheViewScale) {
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{F(101), F(201), F(151), F(301)});
    ItemRecord* line = AddBox(spread, kItemPlain, FixedRect{F(301), F(101), F(351), F(201)});
    line->shape = kShapeLine;
    line->geometry.ends[0] = FixedPoint{F(301), F(101)};
    line->geometry.ends[1] = FixedPoint{F(351), F(201)};
    InvalidateItemCaches(line, 0x8080);
    const ScopedItemViewScale twice(F(2));

    const Handle page = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakeItemShapeArea, box, 0, 0)));
    const Handle view = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakeItemShapeArea, box, 0, 1)));
    FixedRect onPage, inView;
    GetPathBounds(page, &onPage);
    GetPathBounds(view, &inView);
    EXPECT_NEAR(onPage.left, F(201), F(1));
    EXPECT_NEAR(inView.left, F(401), F(2)) << "scaled about (1.0, 1.0)";
    EXPECT_NEAR(inView.bottom, F(301), F(2));

    const Handle content = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakeItemArea, box)));
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaEmpty, content), 0u);
    const Handle none = Keep(static_cast<Handle>(Call(&HostCallbackRecord::MakeItemArea, line)));
    ASSERT_NE(none, 0u);
    EXPECT_EQ(Call(&HostCallbackRecord::IsAreaEmpty, none), 1u);
}

}  // namespace
