// Box records and shaped box records of the older module interface, to and
// from item copy records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <utility>

#include "../model/model_fixture.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "plugins/item_copy_records.h"
#include "plugins/published_box_records.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "text/composition_records.h"
#include "vennar_published_records.h"

namespace {

template <typename T>
T At(const void* base, int offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}
template <typename T>
void Put(void* base, int offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

class PublishedBoxRecords : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    // A copy of a new rectangle box of the kind, shaped as asked.
    std::uint8_t* CopyOf(std::uint8_t kind, std::uint8_t shape) {
        ItemRecord* item = AddBox(spread, kind, {Pt(100), Pt(100), Pt(200), Pt(300)});
        item->shape = shape;
        if (ShapeInMask(shape, kOwnPathShapeMask)) item->geometry.path = NewRectPath({Pt(100), Pt(100), Pt(200), Pt(300)});
        return MakeItemCopy(nullptr, item, 0);
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(PublishedBoxRecords, TypeCodesByKindAndShape) {
    struct Case {
        std::uint8_t kind, shape;
        std::int16_t code;
    } cases[] = {
        {kItemPictureBox, kShapeOval, 14}, {kItemPlain, kShapeRoundedRect, 6}, {kItemPlain, kShapeLine, 0},
        {kItemPlain, kShapeOrthogonalLine, 1}, {kItemPictureBox, kShapePathBox, 15}, {kItemPlain, kShapeEmpty, 5},
        {kItemTextBox, kShapeRectangle, 3}, {kItemGroup, kShapeRectangle, 11}, {kItemModule, kShapeRectangle, 4},
        {kItemSpread, kShapeRectangle, 2}, {kItemPictureBox, kShapeModuleRect, 12},
        {kItemPlain, kShapePathLineHidden, 0}, {kItemPlain, kShapePathLine, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxTypeCode(c.kind, c.shape), c.code) << int(c.kind) << "/" << int(c.shape);
    // A shaped record embeds its own code for a hidden path line.
    for (const auto [shape, embedded] : {std::pair{kShapePathLineHidden, 1}, std::pair{kShapePathLine, 0}}) {
        std::uint8_t* line = CopyOf(kItemPlain, shape);
        ShapedBoxRecord shaped{};
        ASSERT_EQ(ShapedBoxRecordFromCopy(line, &shaped), 0);
        EXPECT_EQ(+shaped.box.typeCode, embedded) << int(shape);
        EXPECT_EQ(+shaped.shapeCode, 0);
        ReleaseShapedRecordHandles(&shaped);
        DisposeItemCopyRecord(line, 1);
    }

    std::uint8_t* corner = CopyOf(kItemPlain, kShapeRoundedRect);
    Put<Fixed>(corner, 132, Pt(9));
    PublishedBoxRecord box{};
    ASSERT_EQ(BoxRecordFromCopy(corner, &box, false), 0);
    EXPECT_EQ(+box.typeCode, 6);
    EXPECT_EQ(box.kindPart[168 - 130], 0) << "corner style";
    EXPECT_EQ(At<Fixed>(&box, 164), Pt(9));
    EXPECT_EQ(At<Fixed>(&box, 130), Pt(100)) << "the rectangle";
    DisposeItemCopyRecord(corner, 1);
}

TEST_F(PublishedBoxRecords, ATextBoxRoundTripsItsFieldsThroughTheRecord) {
    std::uint8_t* copy = CopyOf(kItemTextBox, kShapeRectangle);
    Put<std::uint32_t>(copy, 328, 0x11223344);
    Put<std::uint32_t>(copy, 332, 0x55667788);
    Put<Fixed>(copy, 20, Pt(12));
    PublishedBoxRecord box;
    std::memset(&box, 0xAA, sizeof box);
    ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
    EXPECT_EQ(+box.typeCode, 3);
    for (int at = 64; at < 130; at++) EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&box)[at], 0) << "unused byte " << at;
    EXPECT_EQ(At<Handle>(&box, 222), kNoHandle) << "no composed lines";
    // Two composed lines are published as 62-byte lines.
    Handle lines = AllocateHandleClear(2 * static_cast<std::int32_t>(sizeof(LineRecord)));
    Put<Handle>(copy, 368, lines);
    PublishedBoxRecord withLines{};
    ASSERT_EQ(BoxRecordFromCopy(copy, &withLines, false), 0);
    ASSERT_NE(At<Handle>(&withLines, 222), kNoHandle);
    EXPECT_EQ(GetHandleSize(At<Handle>(&withLines, 222)), 2 * 62);
    ReleaseBoxRecordHandles(&withLines);
    Put<Handle>(copy, 368, kNoHandle);
    FreeHandle(lines);
    EXPECT_EQ(At<std::uint32_t>(&box, 192), 0x11223344u);
    EXPECT_EQ(At<std::uint32_t>(&box, 196), 0x55667788u);

    std::uint8_t back[kLargestItemCopySize] = {};
    ASSERT_EQ(CopyFromBoxRecord(&box, back, false), 0);
    EXPECT_EQ(At<std::uint32_t>(back, 328), 0x11223344u);
    EXPECT_EQ(At<std::uint32_t>(back, 332), 0x55667788u);
    EXPECT_EQ(back[46], kItemTextBox);
    EXPECT_EQ(back[47], kShapeRectangle);
    EXPECT_EQ(At<Fixed>(back, 20), Pt(12));
    EXPECT_EQ(std::memcmp(back + 116, copy + 116, 16), 0);
    ReleaseBoxRecordHandles(&box);
    ReleaseCopyHandles(back);
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(PublishedBoxRecords, APictureBoxPublishesItsFileRecordWithItsPath) {
    ItemRecord* item = AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)});
    PictureFileRecordHead head{};
    head.fileType = 0x54494646;
    head.boundsRight = Pt(50);
    head.directory = 7;
    static_cast<PictureBoxRecord*>(item)->pictureRecord = NewPictureFileRecord(head, "pictures/a.tif");
    std::uint8_t* copy = MakeItemCopy(nullptr, item, 0);
    const std::int32_t handles = CountLiveHandles();
    PublishedBoxRecord box{};
    ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
    EXPECT_EQ(+box.typeCode, 12);
    const Handle published = At<Handle>(&box, 170);
    ASSERT_NE(published, kNoHandle);
    const PublishedPictureRecord record = *DerefHandleAs<PublishedPictureRecord>(published);
    EXPECT_EQ(+record.fileType, 0x54494646u);
    EXPECT_EQ(+record.bounds[3], Pt(50));
    EXPECT_EQ(+record.value28, 7u);
    EXPECT_STREQ(DerefHandleAs<const char>(record.pathHandle), "pictures/a.tif");

    // Read back, the copy holds a file record of its own, which the new item copies.
    std::uint8_t back[kLargestItemCopySize] = {};
    ASSERT_EQ(CopyFromBoxRecord(&box, back, false), 0);
    const Handle file = At<Handle>(back, 300);
    ASSERT_NE(file, kNoHandle);
    EXPECT_STREQ(GetPictureFileRecordPath(file), "pictures/a.tif");
    EXPECT_EQ(GetPictureFileRecordHead(file).fileType, 0x54494646u);
    auto* made = static_cast<PictureBoxRecord*>(CreateItemFromCopy(back, 0, spread, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->pictureRecord, kNoHandle);
    EXPECT_NE(made->pictureRecord, file);
    EXPECT_STREQ(GetPictureFileRecordPath(made->pictureRecord), "pictures/a.tif");
    ReleaseCopyHandles(back);

    // A path without its terminating NUL is refused and nothing is held.
    const Handle path = DerefHandleAs<PublishedPictureRecord>(published)->pathHandle;
    ResizeHandle(path, 3);
    std::memcpy(DerefHandle(path), "abc", 3);
    std::uint8_t refused[kLargestItemCopySize] = {};
    const std::int32_t held = CountLiveHandles();
    EXPECT_EQ(CopyFromBoxRecord(&box, refused, false), kErrorBadPublishedRecord);
    EXPECT_EQ(CountLiveHandles(), held);
    ReleaseBoxRecordHandles(&box);
    EXPECT_EQ(CountLiveHandles(), handles + 1) << "the record and its path are freed (the new item keeps its own)";
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(PublishedBoxRecords, DifferingOutsetsTravelInAHandleTheModuleMayFree) {
    std::uint8_t* copy = CopyOf(kItemPlain, kShapeRectangle);
    copy[72] = 1;
    const Fixed outsets[4] = {Pt(1), Pt(2), Pt(3), Pt(4)};
    std::memcpy(copy + 80, outsets, 16);
    const std::int32_t handles = CountLiveHandles();
    PublishedBoxRecord box{};
    ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
    EXPECT_EQ(box.boxFlags & 0x60, 0);
    const Handle published = At<Handle>(&box, 160);
    ASSERT_NE(published, kNoHandle);
    EXPECT_EQ(std::memcmp(DerefHandle(published), outsets, 16), 0);
    std::uint8_t back[kLargestItemCopySize] = {};
    ASSERT_EQ(CopyFromBoxRecord(&box, back, false), 0);
    EXPECT_EQ(std::memcmp(back + 80, outsets, 16), 0);
    ReleaseBoxRecordHandles(&box);
    EXPECT_EQ(At<Handle>(&box, 160), kNoHandle);
    EXPECT_EQ(CountLiveHandles(), handles);
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(PublishedBoxRecords, AShapedPolygonRecordBecomesAPathPictureBox) {
    // Outward: a curved path box publishes a polygon of straight figures.
    ItemRecord* oval = AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)});
    oval->shape = kShapePathBox;
    oval->geometry.path = NewRectPath({Pt(100), Pt(100), Pt(200), Pt(300)});
    ASSERT_EQ(ConvertPathToBezier(oval->geometry.path, false), 0);
    ASSERT_TRUE(PathHasCurves(oval->geometry.path));
    std::uint8_t* copy = MakeItemCopy(nullptr, oval, 0);
    ShapedBoxRecord shaped{};
    ASSERT_EQ(ShapedBoxRecordFromCopy(copy, &shaped), 0);
    EXPECT_EQ(shaped.marker, 0x88FE);
    EXPECT_EQ(shaped.kindCode, 5);
    EXPECT_EQ(shaped.shapeCode, 5);
    EXPECT_EQ(shaped.box.typeCode, 15);
    ASSERT_NE(shaped.shapeValue, 0u);

    // Inward: kind code 5, shape code 5 is a picture box with the polygon's path.
    std::uint8_t back[kLargestItemCopySize] = {};
    ASSERT_EQ(CopyFromShapedBoxRecord(&shaped, back), 0);
    EXPECT_EQ(back[46], kItemPictureBox);
    EXPECT_EQ(back[47], kShapePathBox);
    const Handle path = At<Handle>(back, 116);
    ASSERT_NE(path, kNoHandle);
    EXPECT_FALSE(PathHasCurves(path)) << "the figures were flattened";
    FixedRect bounds;
    GetPathBounds(path, &bounds);
    EXPECT_EQ(bounds.top, Pt(100));
    EXPECT_EQ(bounds.right, Pt(300));
    SetCopyDefaults(back, kItemPictureBox);
    ItemRecord* made = CreateItemFromCopy(back, 0, spread, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kItemPictureBox);
    EXPECT_EQ(made->shape, kShapePathBox);
    ReleaseCopyHandles(back);
    ReleaseShapedRecordHandles(&shaped);
    DisposeItemCopyRecord(copy, 1);
    ExpectConsistent();
}

TEST_F(PublishedBoxRecords, APolygonBoxPublishesOneFigureOfItsWholeArea) {
    // A path box with a hole: the figure at 164 outlines the frame the
    // hole leaves, and 130 to 145 hold the path's bounds.
    ItemRecord* framed = AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)});
    framed->shape = kShapePathBox;
    Handle path = NewEmptyPath();
    for (const FixedRect r : {FixedRect{Pt(100), Pt(100), Pt(200), Pt(300)}, FixedRect{Pt(120), Pt(120), Pt(180), Pt(280)}}) {
        const FixedPoint corners[] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}, {r.top, r.left}};
        PathAddSubPathWithPoints(path, corners, 5, 5, 0, 0);
    }
    InvalidatePathCache(path, -1);  // both figures run the same way
    framed->geometry.path = path;
    std::uint8_t* copy = MakeItemCopy(nullptr, framed, 0);
    PublishedBoxRecord box{};
    ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
    EXPECT_EQ(+box.typeCode, 15);
    const Handle figure = At<Handle>(&box, 164);
    ASSERT_NE(figure, kNoHandle);
    const auto* header = DerefHandleAs<const PublishedSubPolygon>(figure);
    const std::int32_t points = (header->size - 18) / 8;
    // The points follow the 18-byte header, not aligned for reading in place.
    std::vector<FixedPoint> p(static_cast<std::size_t>(points));
    std::memcpy(p.data(), reinterpret_cast<const std::uint8_t*>(header) + 18, p.size() * sizeof(FixedPoint));
    double twice = 0;
    for (std::size_t i = 0; i + 1 < p.size(); i++)
        twice += (p[i].h / 65536.0) * (p[i + 1].v / 65536.0) - (p[i + 1].h / 65536.0) * (p[i].v / 65536.0);
    EXPECT_NEAR(std::abs(twice) / 2, 200.0 * 100 - 160.0 * 60, 0.5) << "the frame without its hole";
    const FixedRect bounds = At<FixedRect>(&box, 130);
    EXPECT_EQ(bounds, (FixedRect{Pt(100), Pt(100), Pt(200), Pt(300)}));
    ReleaseBoxRecordHandles(&box);
    DisposeItemCopyRecord(copy, 1);
}

TEST_F(PublishedBoxRecords, ARunaroundFollowingTheClippingPublishesTheClippingsType) {
    for (const std::uint8_t clipping : {kOutlineNone, kOutlineItem}) {
        std::uint8_t* copy = CopyOf(kItemPictureBox, kShapeRectangle);
        copy[72] = kOutlineSameAsClipping;
        copy[4 + offsetof(PictureBoxRecord, clippingType)] = clipping;
        PublishedBoxRecord box{};
        ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
        EXPECT_EQ(box.boxFlags & 0x60, clipping == kOutlineNone ? 0x20 : 0) << int(clipping);
        ReleaseBoxRecordHandles(&box);
        DisposeItemCopyRecord(copy, 1);
    }
}

TEST_F(PublishedBoxRecords, ShapedHeadersMapToKindsAndShapes) {
    struct Case {
        std::uint8_t kindCode, shapeCode, kind, shape;
    } cases[] = {
        {2, 0, kItemPlain, kShapeLine},          {2, 1, kItemPlain, kShapeOrthogonalLine},
        {3, 2, kItemTextBox, kShapeRectangle},   {5, 4, kItemPictureBox, kShapeOval},
        {4, 3, kItemPlain, kShapeRoundedRect},   {6, 2, kItemModule, kShapeRectangle},
    };
    for (const Case& c : cases) {
        ShapedBoxRecord shaped{};
        shaped.marker = kShapedBoxMarker;
        shaped.kindCode = c.kindCode;
        shaped.shapeCode = c.shapeCode;
        std::uint8_t copy[kLargestItemCopySize] = {};
        ASSERT_EQ(CopyFromShapedBoxRecord(&shaped, copy), 0) << int(c.kindCode) << "/" << int(c.shapeCode);
        EXPECT_EQ(copy[46], c.kind) << int(c.kindCode);
        EXPECT_EQ(copy[47], c.shape) << int(c.shapeCode);
    }
    // The corner style comes from bits 9 and 10 of the item flags.
    ShapedBoxRecord corner{};
    corner.marker = kShapedBoxMarker;
    corner.kindCode = 4;
    corner.shapeCode = 3;
    corner.shapeValue = static_cast<std::uint32_t>(Pt(7));
    corner.box.itemFlags = 0x0200;
    std::uint8_t copy[kLargestItemCopySize] = {};
    ASSERT_EQ(CopyFromShapedBoxRecord(&corner, copy), 0);
    EXPECT_EQ(copy[47], kShapeBevelledRect);
    EXPECT_EQ(At<Fixed>(copy, 132), Pt(7));
}

TEST_F(PublishedBoxRecords, BadRecordsAreRefusedAndHoldNothing) {
    const std::int32_t handles = CountLiveHandles();
    std::uint8_t copy[kLargestItemCopySize] = {};
    PublishedBoxRecord box{};
    box.typeCode = 9;  // names no item
    EXPECT_EQ(CopyFromBoxRecord(&box, copy, false), kErrorBadPublishedRecord);
    box.typeCode = 200;
    EXPECT_EQ(CopyFromBoxRecord(&box, copy, false), kErrorBadPublishedRecord);

    // A polygon whose figure count passes its handle.
    Handle polygon = AllocateHandleClear(sizeof(PublishedPolygon));
    DerefHandleAs<PublishedPolygon>(polygon)->count = 5;
    ShapedBoxRecord shaped{};
    shaped.marker = kShapedBoxMarker;
    shaped.kindCode = 5;
    shaped.shapeCode = 5;
    shaped.shapeValue = polygon;
    std::memset(copy, 0, sizeof copy);
    EXPECT_EQ(CopyFromShapedBoxRecord(&shaped, copy), kErrorBadPublishedRecord);
    EXPECT_EQ(At<Handle>(copy, 116), kNoHandle);
    shaped.shapeCode = 9;
    EXPECT_EQ(CopyFromShapedBoxRecord(&shaped, copy), kErrorBadPublishedRecord);
    // A group with a polygon shape: its bounds would stand where the path is.
    for (const std::uint8_t polygonCode : {5, 6}) {
        shaped.kindCode = 1;
        shaped.shapeCode = polygonCode;
        shaped.shapeValue = 0;  // no figure: the record would otherwise pass
        std::memset(copy, 0, sizeof copy);
        EXPECT_EQ(CopyFromShapedBoxRecord(&shaped, copy), kErrorBadPublishedRecord) << int(polygonCode);
    }
    shaped.kindCode = 5;
    shaped.marker = 0x1234;
    shaped.shapeCode = 2;
    EXPECT_EQ(CopyFromShapedBoxRecord(&shaped, copy), kErrorBadPublishedRecord);
    FreeHandle(polygon);

    // A runaround handle too small for four outsets.
    box = {};
    box.typeCode = 5;
    box.boxFlags = 0;  // runaround type 1
    Handle small = AllocateHandleClear(8);
    Put<Handle>(&box, 160, small);
    std::memset(copy, 0, sizeof copy);
    EXPECT_EQ(CopyFromBoxRecord(&box, copy, false), kErrorBadPublishedRecord);
    FreeHandle(small);
    EXPECT_EQ(CountLiveHandles(), handles);
}

// Where a record's rectangle bytes happen to name a live handle, no
// conversion frees it: a line header given a polygon shape, and a path box
// whose figure is refused.
TEST_F(PublishedBoxRecords, RectangleBytesNamingAHandleAreNeverFreed) {
    Handle victim = AllocateHandleClear(32);
    const std::int32_t handles = CountLiveHandles();
    std::uint8_t copy[kLargestItemCopySize] = {};

    ShapedBoxRecord shaped{};
    shaped.marker = kShapedBoxMarker;
    shaped.kindCode = 2;  // a line
    shaped.shapeCode = 5;  // with a polygon, given none
    Put<Handle>(&shaped.box, 130, victim);
    ASSERT_EQ(CopyFromShapedBoxRecord(&shaped, copy), 0);
    ReleaseCopyHandles(copy);

    Handle figure = AllocateHandleClear(4);  // too small for a figure
    PublishedBoxRecord box{};
    box.typeCode = 8;
    Put<Handle>(&box, 130, victim);
    Put<Handle>(&box, 164, figure);
    std::memset(copy, 0, sizeof copy);
    EXPECT_NE(CopyFromBoxRecord(&box, copy, false), 0);
    FreeHandle(figure);

    EXPECT_EQ(GetHandleSize(victim), 32);
    EXPECT_EQ(CountLiveHandles(), handles);
    FreeHandle(victim);
}

TEST_F(PublishedBoxRecords, PageArraysDropAndRestoreTheLastWord) {
    Handle pages = NewPageArray(2);
    ASSERT_NE(pages, kNoHandle);
    auto* entries = reinterpret_cast<PageEntry*>(DerefHandleAs<std::uint8_t>(pages) + 4);
    entries[1].gutter = Pt(18);
    entries[1].reserved2 = 0xDEADBEEF;
    Handle published = AllocateHandleClear(0);
    ASSERT_EQ(PublishPageArray(pages, published), 0);
    EXPECT_EQ(GetHandleSize(published), 4 + 2 * 60);
    Handle back = AllocateHandleClear(0);
    ASSERT_EQ(PageArrayFromPublished(published, back), 0);
    ASSERT_EQ(GetHandleSize(back), 4 + 2 * 64);
    const auto* restored = reinterpret_cast<const PageEntry*>(DerefHandleAs<std::uint8_t>(back) + 4);
    EXPECT_EQ(restored[1].gutter, Pt(18));
    EXPECT_EQ(restored[1].reserved2, 0u);

    // A count passing the size is refused and the destination unchanged.
    DerefHandleAs<PublishedPageArrayHeader>(published)->count = 3;
    EXPECT_EQ(PageArrayFromPublished(published, back), kErrorBadPublishedRecord);
    EXPECT_EQ(GetHandleSize(back), 4 + 2 * 64);
    DerefHandleAs<PublishedPageArrayHeader>(published)->count = -1;
    EXPECT_EQ(PageArrayFromPublished(published, back), kErrorBadPublishedRecord);
    for (Handle h : {pages, published, back}) FreeHandle(h);
}

TEST_F(PublishedBoxRecords, LineStyleCodes) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t entry;
        bool flag;
        std::uint8_t code;
    } cases[] = {
        {1, 0x107, true, 7}, {2, 3, true, 0}, {2, 3, false, 128}, {0, 3, true, 3},
        {0, 3, false, 128},  {0, 5, true, 128}, {0, 10, false, 134},
    };
    for (const Case& c : cases) {
        std::uint8_t reference[4] = {0, c.kind, 0, 0};
        std::memcpy(reference + 2, &c.entry, 2);
        EXPECT_EQ(PublishLineStyle(reference, c.flag), c.code) << int(c.kind) << "/" << c.entry << "/" << c.flag;
    }
    std::uint8_t reference[4] = {};
    LineStyleFromPublished(130, reference, true);
    EXPECT_EQ(reference[1], 0);
    EXPECT_EQ(At<std::uint16_t>(reference, 2), 7);
    LineStyleFromPublished(130, reference, false);
    EXPECT_EQ(At<std::uint16_t>(reference, 2), 6);
    LineStyleFromPublished(5, reference, false);
    EXPECT_EQ(reference[1], 1);
}

}  // namespace

// A picture box publishes its shown scales and factors, its colour and its
// halftone screen (a mode byte: 0 the defaults, 1 to 3 fixed screens, 4
// the picture's own), and reads them back.
TEST_F(PublishedBoxRecords, APictureBoxPublishesItsScalesColourAndScreen) {
    namespace pf = picture_fields;
    constexpr int kSettings = 4 + static_cast<int>(offsetof(PictureBoxRecord, pictureSettings));
    auto* item = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
    SetPictureField(item, pf::kScaleH, kFixedOne / 2);
    SetPictureField(item, pf::kResolutionH, 3 * kFixedOne);
    SetPictureField(item, pf::kScaleV, kFixedOne);
    SetPictureField(item, pf::kResolutionV, 2 * kFixedOne);
    const std::uint16_t colour = 5;
    std::memcpy(item->pictureSettings + pf::kColor, &colour, 2);

    struct Out {
        std::uint8_t flags, function;
        Fixed angle, frequency;
        std::uint8_t mode, option;
        Fixed shownAngle, shownFrequency;
    } outward[] = {
        {0, 2, Pt(15), Pt(85), 0, 2, Pt(15), Pt(85)},
        {1, 2, Pt(15), Pt(85), 4, 0, Pt(45), Pt(85)},
        {7, 3, Pt(15), Pt(133), 4, 3, Pt(15), Pt(133)},
        {6, 1, Pt(75), Pt(133), 4, 1, Pt(75), Pt(60)},
    };
    for (const Out& c : outward) {
        SCOPED_TRACE(testing::Message() << "flags " << +c.flags);
        item->pictureSettings[pf::kHalftoneFlags] = c.flags;
        item->pictureSettings[pf::kHalftoneFunction] = c.function;
        SetPictureField(item, pf::kScreenAngle, c.angle);
        SetPictureField(item, pf::kScreenFrequency, c.frequency);
        std::uint8_t* copy = MakeItemCopy(nullptr, item, 0);
        PublishedBoxRecord box{};
        ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
        EXPECT_EQ(At<Fixed>(&box, 184), 3 * kFixedOne / 2);
        EXPECT_EQ(At<Fixed>(&box, 188), 2 * kFixedOne);
        EXPECT_EQ(At<Fixed>(&box, 192), 3 * kFixedOne);
        EXPECT_EQ(At<Fixed>(&box, 196), 2 * kFixedOne);
        EXPECT_EQ(At<std::uint32_t>(&box, 232), 0u) << "no bytes of the file record handle";
        EXPECT_EQ(At<std::uint8_t>(&box, 183), PublishColorId(colour));
        EXPECT_EQ(At<std::uint8_t>(&box, 222), c.mode);
        EXPECT_EQ(At<std::uint8_t>(&box, 223), c.option);
        EXPECT_EQ(At<Fixed>(&box, 224), c.shownAngle);
        EXPECT_EQ(At<Fixed>(&box, 228), c.shownFrequency);
        ReleaseBoxRecordHandles(&box);
        DisposeItemCopyRecord(copy, 1);
    }

    struct In {
        std::uint8_t mode, option;
        Fixed angle, frequency;
        std::uint8_t flags, function;
        Fixed readAngle, readFrequency;
    } inward[] = {
        {0, 2, Pt(15), Pt(85), 0, 2, Pt(45), Pt(60)},
        {1, 0, 0, 0, 7, 1, 0, Pt(60)},
        {2, 0, 0, 0, 7, 1, Pt(45), Pt(30)},
        {3, 4, 0, 0, 7, 4, Pt(45), Pt(20)},
        {4, 3, Pt(15), 0, 7, 3, Pt(15), Pt(60)},
    };
    for (const In& c : inward) {
        SCOPED_TRACE(testing::Message() << "mode " << +c.mode);
        PublishedBoxRecord box{};
        box.typeCode = 12;
        Put<Fixed>(&box, 184, 3 * kFixedOne);
        Put<Fixed>(&box, 192, 2 * kFixedOne);
        Put<std::uint8_t>(&box, 183, PublishColorId(colour));
        Put<std::uint8_t>(&box, 222, c.mode);
        Put<std::uint8_t>(&box, 223, c.option);
        Put<Fixed>(&box, 224, c.angle);
        Put<Fixed>(&box, 228, c.frequency);
        std::uint8_t copy[kLargestItemCopySize] = {};
        ASSERT_EQ(CopyFromBoxRecord(&box, copy, false), 0);
        EXPECT_EQ(At<Fixed>(copy, kSettings + pf::kScaleH), 3 * kFixedOne);
        EXPECT_EQ(At<Fixed>(copy, kSettings + pf::kResolutionH), 2 * kFixedOne);
        EXPECT_EQ(At<std::uint16_t>(copy, kSettings + pf::kColor), colour);
        EXPECT_EQ(copy[kSettings + pf::kHalftoneFlags], c.flags);
        EXPECT_EQ(copy[kSettings + pf::kHalftoneFunction], c.function);
        EXPECT_EQ(At<Fixed>(copy, kSettings + pf::kScreenAngle), c.readAngle);
        EXPECT_EQ(At<Fixed>(copy, kSettings + pf::kScreenFrequency), c.readFrequency);
        ReleaseCopyHandles(copy);
    }
}

// Spreads and groups have their own fields where a box's runaround goes: a
// runaround path they hold is never published there (nor lost), and a
// spread's record holds no box rectangle or frame.
TEST_F(PublishedBoxRecords, SpreadsAndGroupsPublishNoRunaround) {
    for (const std::uint8_t kind : {kItemSpread, kItemGroup}) {
        SCOPED_TRACE(+kind);
        std::uint8_t copy[kLargestItemCopySize] = {};
        copy[46] = kind;
        copy[47] = kShapeRectangle;
        copy[72] = 5;
        Handle runaround = NewRectPath({Pt(0), Pt(0), Pt(10), Pt(10)});
        std::memcpy(copy + 100, &runaround, sizeof runaround);
        for (int at = 116; at < 132; at += 4) Put<Fixed>(copy, at, Pt(at));
        Put<Fixed>(copy, 48, Pt(2));
        Put<std::uint16_t>(copy, kind == kItemGroup ? 312 : 304, 0);
        const std::int32_t handles = CountLiveHandles();
        PublishedBoxRecord box{};
        ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
        EXPECT_EQ(box.boxFlags & 0x60, 0);
        ReleaseBoxRecordHandles(&box);
        EXPECT_EQ(CountLiveHandles(), handles);
        if (kind == kItemSpread)
            for (const int at : {134, 138, 142, 146, 152, 156, 160}) EXPECT_EQ(At<std::uint32_t>(&box, at), 0u) << at;
        FreeHandle(runaround);
    }
}

// Memory running out part way through a record frees what the conversion
// had already made, plain or shaped.
TEST_F(PublishedBoxRecords, RunningOutOfMemoryHoldsNothing) {
    std::uint8_t* copy = CopyOf(kItemTextBox, kShapeRectangle);
    copy[72] = 1;
    const Fixed outsets[4] = {Pt(1), Pt(2), Pt(3), Pt(4)};
    std::memcpy(copy + 80, outsets, 16);
    Handle lines = AllocateHandleClear(2 * static_cast<std::int32_t>(sizeof(LineRecord)));
    Put<Handle>(copy, 368, lines);
    bool failedShaped = false;
    for (std::int64_t successes = 0; successes < 12; successes++) {
        SCOPED_TRACE(successes);
        const std::int32_t handles = CountLiveHandles();
        PublishedBoxRecord box{};
        ShapedBoxRecord shaped{};
        FailAllocationsAfter(successes);
        const std::int16_t plain = BoxRecordFromCopy(copy, &box, false);
        StopFailingAllocations();
        if (plain != 0) ReleaseBoxRecordHandles(&box);
        EXPECT_EQ(CountLiveHandles(), handles + (plain == 0 ? 2 : 0));
        if (plain == 0) ReleaseBoxRecordHandles(&box);
        FailAllocationsAfter(successes);
        const std::int16_t result = ShapedBoxRecordFromCopy(copy, &shaped);
        StopFailingAllocations();
        failedShaped |= result != 0;
        if (result == 0) ReleaseShapedRecordHandles(&shaped);
        EXPECT_EQ(CountLiveHandles(), handles);
    }
    EXPECT_TRUE(failedShaped);
    Put<Handle>(copy, 368, kNoHandle);
    FreeHandle(lines);
    DisposeItemCopyRecord(copy, 1);
}

// A module item's owner travels as a byte: 255 is no loaded module (-1),
// not a module of that number.
TEST_F(PublishedBoxRecords, AModuleItemKeepsItsOwnerThroughTheRecord) {
    for (const std::int16_t owner : {std::int16_t{-1}, std::int16_t{3}}) {
        SCOPED_TRACE(owner);
        std::uint8_t* copy = CopyOf(kItemModule, kShapeRectangle);
        Put<std::int16_t>(copy, 4 + static_cast<int>(offsetof(ModuleItemRecord, moduleIndex)), owner);
        PublishedBoxRecord box{};
        ASSERT_EQ(BoxRecordFromCopy(copy, &box, false), 0);
        EXPECT_EQ(At<std::uint8_t>(&box, 168), static_cast<std::uint8_t>(owner));
        std::uint8_t back[kLargestItemCopySize] = {};
        ASSERT_EQ(CopyFromBoxRecord(&box, back, false), 0);
        EXPECT_EQ(At<std::int16_t>(back, 4 + static_cast<int>(offsetof(ModuleItemRecord, moduleIndex))), owner);
        ReleaseBoxRecordHandles(&box);
        ReleaseCopyHandles(back);
        DisposeItemCopyRecord(copy, 1);
    }
}
#include "model/picture_fields.h"
#include "model/runaround.h"
#include "pictures/picture_clip.h"

namespace {

// A picture whose runaround follows a clipping path publishes its runaround
// area in the picture's own coordinates: the area at document scale taken
// back through the inverse picture transform.
TEST_F(PublishedBoxRecords, ARunaroundFollowingAClippingPathIsPublishedInPictureCoordinates) {
    InstallPictureClipServices();
    auto* box = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
    box->contentReference = 1;  // the picture stands in the document file
    box->runaroundType = kOutlineSameAsClipping;
    box->clippingType = 3;
    box->clippingPath = NewRectPath({Pt(10), Pt(20), Pt(50), Pt(80)});
    SetPictureField(box, picture_fields::kOffsetH, Pt(30));
    SetPictureField(box, picture_fields::kOffsetV, Pt(40));
    SetPictureField(box, picture_fields::kScaleH, 2 * kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, 2 * kFixedOne);
    box->cacheFlags = 0;

    std::uint8_t* copy = MakeItemCopy(nullptr, box, 0);
    ASSERT_NE(copy, nullptr);
    PublishedBoxRecord box1{};
    ASSERT_EQ(BoxRecordFromCopy(copy, &box1, false, box), 0);
    EXPECT_EQ(box1.boxFlags & 0x60, 0x60);
    const Handle polygon = At<Handle>(&box1, 160);
    ASSERT_NE(polygon, kNoHandle);
    const PublishedPolygon header = *DerefHandleAs<PublishedPolygon>(polygon);
    ASSERT_EQ(header.count, 1);
    const Handle figure = At<Handle>(DerefHandle(polygon), sizeof(PublishedPolygon));
    const PublishedSubPolygon sub = *DerefHandleAs<PublishedSubPolygon>(figure);
    // The clipping rectangle {10, 20, 50, 80} as it lies in the picture,
    // not where the scaled and moved picture puts it on the page.
    const Fixed expected[4] = {Pt(10), Pt(20), Pt(50), Pt(80)};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(sub.bounds[i], expected[i], 2) << "bound " << i;
    ReleaseBoxRecordHandles(&box1);

    // Without the live item a copy with no runaround path still says that
    // the runaround follows a path; it has no polygon to give.
    DisposeHandleAndClear(&box->runaroundPath);
    std::uint8_t* bare = MakeItemCopy(nullptr, box, 0);
    PublishedBoxRecord box2{};
    ASSERT_EQ(BoxRecordFromCopy(bare, &box2, false), 0);
    EXPECT_EQ(box2.boxFlags & 0x60, 0x60);
    EXPECT_EQ(At<Handle>(&box2, 160), kNoHandle);
    // A live item of another kind is not taken for the copy's.
    ItemRecord* plain = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(300), Pt(300)});
    PublishedBoxRecord box3{};
    ASSERT_EQ(BoxRecordFromCopy(bare, &box3, false, plain), 0);
    EXPECT_EQ(At<Handle>(&box3, 160), kNoHandle);
    DisposeItemCopyRecord(bare, 1);
    DisposeItemCopyRecord(copy, 1);
    SetPictureRunaroundHook(nullptr);
}

}  // namespace
