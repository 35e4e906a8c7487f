// The Type 1 outline service: contours of a character from an em of one
// unit under the caller's matrix, refused for faces that are not Type 1.
#include "system/font/type1_outline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/font/font.h"

using namespace sys;

namespace {

struct Calls {
    int moves = 0, lines = 0, curves = 0, closes = 0;
    int32_t minY = INT32_MAX, maxY = INT32_MIN, minX = INT32_MAX, maxX = INT32_MIN;
    int refuseAfter = -1;  // calls answered before one is refused
    bool Take(int32_t x, int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        return refuseAfter < 0 || refuseAfter-- > 0;
    }
};

const OutlineSink kSink = {
    [](int32_t x, int32_t y, void* c) {
        static_cast<Calls*>(c)->moves++;
        return static_cast<Calls*>(c)->Take(x, y);
    },
    [](int32_t x, int32_t y, void* c) {
        static_cast<Calls*>(c)->lines++;
        return static_cast<Calls*>(c)->Take(x, y);
    },
    [](int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y, void* c) {
        static_cast<Calls*>(c)->curves++;
        return static_cast<Calls*>(c)->Take(x, y);
    },
    [](void* c) {
        static_cast<Calls*>(c)->closes++;
        return true;
    },
};

struct Selected {
    DeviceContext dc = NewMemoryContext(0);
    DrawObject font = 0;
    explicit Selected(const char* face) {
        LogicalFont lf;
        lf.height = -12;
        lf.weight = 400;
        std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
        font = NewFontFromRecord(lf);
        SelectDrawingObject(dc, font);
    }
    ~Selected() {
        DeleteContext(dc);
        DeleteDrawingObject(font);
    }
};

TEST(Type1Outline, ContoursComeFromAUnitEmUnderTheMatrix) {
    FontFaceInfo info;
    ASSERT_TRUE(FindFontFace("Nimbus Sans", false, false, &info));
    ASSERT_EQ(info.technology, kFontTechnologyType1);
    Selected s("Nimbus Sans");
    // 100 units to the em, y kept up: 'H' stands on the baseline, two stems
    // and a bar of straight lines in one contour.
    const Mat2 m{FixedToFixed16(100 << 16), FixedToFixed16(0), FixedToFixed16(0), FixedToFixed16(100 << 16)};
    Calls h;
    ASSERT_EQ(GetType1OutlineOf(s.dc, 'H', m, kSink, &h), kOutlineDone);
    EXPECT_EQ(h.moves, 1);
    EXPECT_EQ(h.closes, 1);
    EXPECT_EQ(h.curves, 0);
    EXPECT_GE(h.lines, 10);
    EXPECT_EQ(h.minY, 0);
    const std::shared_ptr<FontFace> face = OpenFontFace("Nimbus Sans", false, false);
    std::vector<std::vector<FontFace::OutlinePoint>> contours;
    ASSERT_TRUE(face->Outline('H', 100, nullptr, contours, nullptr, nullptr));
    int32_t top = INT32_MIN;
    for (const auto& c : contours)
        for (const auto& p : c) top = std::max(top, p.y);
    EXPECT_NEAR(h.maxY, top, 1024);  // FreeType keeps 1/64 of a unit at that size
    // 'O': two closed contours of curves.
    Calls o;
    ASSERT_EQ(GetType1OutlineOf(s.dc, 'O', m, kSink, &o), kOutlineDone);
    EXPECT_EQ(o.moves, 2);
    EXPECT_EQ(o.closes, 2);
    EXPECT_GE(o.curves, 8);
    // A space makes no calls.
    Calls space;
    EXPECT_EQ(GetType1OutlineOf(s.dc, ' ', m, kSink, &space), kOutlineDone);
    EXPECT_EQ(space.moves + space.lines + space.curves + space.closes, 0);
    // A refusing callback ends the walk.
    Calls refused;
    refused.refuseAfter = 3;
    EXPECT_EQ(GetType1OutlineOf(s.dc, 'O', m, kSink, &refused), kOutlineRefused);
    EXPECT_EQ(refused.closes, 0);
}

TEST(Type1Outline, TrueTypeFacesAreNotServed) {
    Selected s("DejaVu Sans");
    const Mat2 m{FixedToFixed16(1 << 16), FixedToFixed16(0), FixedToFixed16(0), FixedToFixed16(1 << 16)};
    Calls c;
    EXPECT_EQ(GetType1OutlineOf(s.dc, 'H', m, kSink, &c), kOutlineNotType1);
    EXPECT_EQ(c.moves, 0);
}

}  // namespace
