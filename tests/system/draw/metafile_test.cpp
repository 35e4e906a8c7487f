// Metafiles: recorded drawing plays back to the same pixels; playback hands
// every record to a hook and stops at the end of the data.
#include <cstring>

#include "draw_fixture.h"
#include "system/draw/metafile.h"
#include "system/draw/text.h"

using namespace drawtest;
using namespace sys;

namespace {

// The same drawing, on any context.
void Scene(DeviceContext dc) {
    DrawObject pen = NewPen(kPenSolid, 2, kRed);
    DrawObject dot = NewPen(kPenDot, 1, kBlue);
    DrawObject brush = NewHatchBrush(kHatchCross, MakeColorRef(0, 128, 0));
    DrawObject solid = NewSolidBrush(MakeColorRef(200, 180, 20));
    LogicalFont lf;
    lf.height = -14;
    std::strcpy(lf.faceName, "Arial");
    DrawObject font = NewFontFromRecord(lf);
    SelectDrawingObject(dc, pen);
    SelectDrawingObject(dc, brush);
    SetBackgroundMode(dc, kBackgroundTransparent);
    DrawRectangle(dc, 2, 2, 30, 20);
    SelectDrawingObject(dc, solid);
    DrawEllipse(dc, 20, 10, 55, 38);
    SelectDrawingObject(dc, dot);
    DeleteDrawingObject(pen);
    MoveTo(dc, 0, 39);
    LineTo(dc, 59, 0);
    const DrawPoint tri[] = {{40, 2}, {58, 20}, {34, 20}};
    SetPolyFillMode(dc, kFillWinding);
    DrawPolygon(dc, tri, 3);
    DrawPie(dc, 0, 20, 20, 40, 20, 30, 10, 20);
    SetRop2(dc, kRop2XorPen);
    DrawRoundRect(dc, 5, 25, 50, 38, 8, 8);
    SetRop2(dc, kRop2CopyPen);
    SelectDrawingObject(dc, font);
    SetTextColor(dc, kBlue);
    SetTextAlign(dc, kAlignBaseline);
    DrawTextOut(dc, 4, 36, "Ab", 2);
    PatternFill(dc, 50, 30, 8, 8, kRopDestinationInvert);
    SetPixelColor(dc, 59, 39, kRed);
    SelectDrawingObject(dc, GetStockDrawingObject(kStockBlackPen));
    SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
    SelectDrawingObject(dc, GetStockDrawingObject(kStockSystemFont));
    for (DrawObject o : {dot, brush, solid, font}) DeleteDrawingObject(o);
}

std::vector<uint8_t> Record() {
    DeviceContext mf = NewMetafileContext();
    Scene(mf);
    return CloseMetafileContext(mf);
}

TEST(Metafiles, RecordedDrawingPlaysBackToTheSamePixels) {
    GetStockDrawingObject(kStockBlackPen);  // the stock objects exist from here on
    const size_t before = CountDrawingObjects();
    const auto mf = Record();
    ASSERT_GT(mf.size(), sizeof(MetafileHeader));
    {
        Canvas direct(60, 40), played(60, 40);
        Scene(direct.dc);
        EXPECT_TRUE(PlayMetafile(played.dc, mf.data(), mf.size()));
        EXPECT_EQ(played.Snapshot(), direct.Snapshot());
    }
    EXPECT_EQ(CountDrawingObjects(), before);  // objects made by the playback are gone with their context
}

TEST(Metafiles, EveryRecordPassesThroughTheHook) {
    const auto mf = Record();
    std::vector<uint16_t> seen;
    Canvas cv(60, 40);
    PlayMetafile(cv.dc, mf.data(), mf.size(), [&](DeviceContext, DrawObject*, uint32_t, const MetafileRecord& r) {
        seen.push_back(r.function);
        return r.function == kMetaEllipse;  // the hook takes the ellipse and draws nothing
    });
    EXPECT_NE(std::find(seen.begin(), seen.end(), kMetaCreatePenIndirect), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), kMetaDeleteObject), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), kMetaExtTextOut), seen.end());
    EXPECT_EQ(cv.At(40, 24), kWhite);  // inside the ellipse
    MetafileHeader h;
    ASSERT_TRUE(ReadMetafileHeader(mf.data(), mf.size(), &h));
    EXPECT_EQ(h.size * 2, mf.size());
    EXPECT_GE(h.objects, 1);
}

TEST(Metafiles, PlaybackStopsAtTheEndOfTheData) {
    auto mf = Record();
    // A header that claims more than there is, and data cut in a record.
    MetafileHeader h;
    std::memcpy(&h, mf.data(), sizeof h);
    h.size += 1000;
    std::memcpy(mf.data(), &h, sizeof h);
    mf.resize(mf.size() - 7);
    Canvas cv(60, 40);
    int records = 0;
    EXPECT_TRUE(PlayMetafile(cv.dc, mf.data(), mf.size(), [&](DeviceContext, DrawObject*, uint32_t, const MetafileRecord& r) {
        ++records;
        EXPECT_LE(r.size, mf.size() / 2);
        return false;
    }));
    EXPECT_GT(records, 5);
    EXPECT_FALSE(PlayMetafile(cv.dc, mf.data(), 10));
}

TEST(Metafiles, ObjectRecordsFillTheFirstFreeSlot) {
    DrawObject handles[3] = {0, 0, 0};
    Canvas cv(4, 4);
    const uint16_t pen[] = {kPenSolid, 1, 0, 0x00FF, 0};  // red
    MetafileRecord r{8, kMetaCreatePenIndirect, pen, 5};
    EXPECT_TRUE(PlayMetafileRecord(cv.dc, handles, 3, r));
    EXPECT_TRUE(PlayMetafileRecord(cv.dc, handles, 3, r));
    EXPECT_NE(handles[0], 0u);
    EXPECT_NE(handles[1], 0u);
    const uint16_t del[] = {0};
    EXPECT_TRUE(PlayMetafileRecord(cv.dc, handles, 3, MetafileRecord{4, kMetaDeleteObject, del, 1}));
    EXPECT_EQ(handles[0], 0u);
    EXPECT_TRUE(PlayMetafileRecord(cv.dc, handles, 3, r));
    EXPECT_NE(handles[0], 0u);
    const uint16_t sel[] = {7};
    EXPECT_FALSE(PlayMetafileRecord(cv.dc, handles, 3, MetafileRecord{4, kMetaSelectObject, sel, 1}));
    // A record too short for its function is refused.
    EXPECT_FALSE(PlayMetafileRecord(cv.dc, handles, 3, MetafileRecord{5, kMetaRectangle, sel, 1}));
    for (DrawObject o : handles) DeleteDrawingObject(o);
}

}  // namespace
