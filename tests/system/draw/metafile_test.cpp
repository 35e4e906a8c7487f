// Metafiles: recorded drawing plays back to the same pixels; playback hands
// every record to a hook and stops at the end of the data.
#include <cctype>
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
    const DrawRect sides[] = {{50, 2, 59, 3}, {50, 3, 51, 8}, {54, 4, 54, 6}};  // the last one empty
    PatternFillRects(dc, sides, 3, kRopPatternCopy);
    const DrawRect frames[] = {{40, 30, 48, 38}, {2, 2, 4, 9}};
    PatternFillFrames(dc, frames, 2, 1, 2, kRopPatternInvert);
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

// Sources the table's drawings copy from; they exist while both the direct
// drawing and the recording run.
struct Sources {
    Canvas colour{6, 4};
    DeviceContext mono = 0;
    DrawObject monoBitmap = 0;
    Sources() {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) SetPixelColor(colour.dc, x, y, MakeColorRef(uint8_t(40 * x), uint8_t(60 * y), 90));
        const uint16_t rows[4] = {0xA000, 0x5000, 0xF000, 0x3000};
        monoBitmap = NewBitmap(4, 4, 1, 1, rows);
        mono = NewMemoryContext(0);
        SelectDrawingObject(mono, monoBitmap);
    }
    ~Sources() {
        DeleteContext(mono);
        DeleteDrawingObject(monoBitmap);
    }
};

// An 8-bit bottom-up device-independent bitmap of 3 × 2 pixels.
struct SmallDib {
    DibDescription dib;
    uint8_t bits[8] = {0, 1, 2, 0, 2, 1, 0, 0};
    SmallDib(int bitCount = 8) {
        dib.header.width = 3;
        dib.header.height = 2;
        dib.header.bitCount = uint16_t(bitCount);
        dib.colors = {RgbQuad{0, 0, 255, 0}, RgbQuad{0, 255, 0, 0}, RgbQuad{255, 0, 0, 0}};
        dib.header.clrUsed = 3;
    }
};

struct RecordedCase {
    const char* name;
    uint16_t record;  // a record the drawing must leave in the metafile
    void (*draw)(DeviceContext, Sources&);
};

const RecordedCase kRecordedCases[] = {
    {"block transfer", kMetaDibBitBlt,
     [](DeviceContext dc, Sources& s) {
         TransferBlock(dc, 3, 2, 6, 4, s.colour.dc, 0, 0, kRopSourceCopy);
         TransferBlock(dc, 10, 2, 4, 3, s.colour.dc, 1, 1, kRopSourceAnd);
     }},
    {"sources reaching past their bitmap", kMetaDibBitBlt,
     [](DeviceContext dc, Sources& s) {
         TransferBlock(dc, 2, 2, 12, 10, s.colour.dc, -3, -2, kRopSourceCopy);
         StretchBlock(dc, 20, 4, 24, 16, s.colour.dc, 2, 1, 8, 6, kRopSourceCopy);
         StretchBlock(dc, 58, 38, -20, -12, s.colour.dc, -2, 0, 8, 4, kRopSourceCopy);
     }},
    {"one-bit source in the text and background colours", kMetaDibBitBlt,
     [](DeviceContext dc, Sources& s) {
         SetTextColor(dc, kRed);
         SetBackgroundColor(dc, kBlue);
         TransferBlock(dc, 1, 1, 4, 4, s.mono, 0, 0, kRopSourceCopy);
     }},
    {"brush where the source is black", kMetaDibBitBlt,
     [](DeviceContext dc, Sources& s) {
         DrawObject brush = NewHatchBrush(kHatchDiagonalCross, MakeColorRef(0, 128, 0));
         SelectDrawingObject(dc, brush);
         TransferBlock(dc, 2, 2, 4, 4, s.mono, 0, 0, kRopPatternWhereSourceBlack);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         DeleteDrawingObject(brush);
     }},
    {"stretched and mirrored transfers", kMetaDibStretchBlt,
     [](DeviceContext dc, Sources& s) {
         SetStretchMode(dc, kStretchDeleteScans);
         StretchBlock(dc, 0, 0, 18, 9, s.colour.dc, 0, 0, 6, 4, kRopSourceCopy);
         StretchBlock(dc, 30, 10, -12, 8, s.colour.dc, 1, 0, 4, 4, kRopSourceInvert);
         StretchBlock(dc, 20, 20, 3, 2, s.mono, 0, 0, 4, 4, kRopSourcePaint);
     }},
    {"transfer without a source", kMetaPatBlt,
     [](DeviceContext dc, Sources&) {
         DrawObject brush = NewSolidBrush(kBlue);
         SelectDrawingObject(dc, brush);
         TransferBlock(dc, 4, 4, 10, 5, 0, 0, 0, kRopPatternCopy);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         DeleteDrawingObject(brush);
     }},
    {"stretched device-independent pixels", kMetaStretchDib,
     [](DeviceContext dc, Sources&) {
         SmallDib d;
         StretchDibPixels(dc, 2, 3, 9, 4, 0, 0, 3, 2, d.bits, sizeof d.bits, d.dib, kDibRgbColors, kRopSourceCopy);
     }},
    {"device-independent pixels to the device", kMetaSetDibToDev,
     [](DeviceContext dc, Sources&) {
         SmallDib d;
         SetDibPixelsToDevice(dc, 5, 5, 3, 2, 0, 0, 0, 2, d.bits, sizeof d.bits, d.dib, kDibRgbColors);
     }},
    {"clip regions", kMetaSelectClipRegion,
     [](DeviceContext dc, Sources&) {
         DrawObject a = NewEllipticRegion(2, 2, 30, 20);
         DrawObject b = NewRectRegion(25, 10, 50, 30);
         DrawObject brush = NewSolidBrush(kRed);
         SelectClipRegion(dc, a);
         ExtSelectClipRegion(dc, b, kCombineOr);
         FillRectWithBrush(dc, {0, 0, 60, 40}, brush);
         OffsetClipRegion(dc, 5, 3);
         SelectDrawingObject(dc, brush);
         DrawRectangle(dc, 0, 0, 60, 40);
         SelectClipRegion(dc, 0);
         DrawEllipse(dc, 40, 25, 58, 39);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         for (DrawObject o : {a, b, brush}) DeleteDrawingObject(o);
     }},
    {"region fills, frames, paints and inversions", kMetaFrameRegion,
     [](DeviceContext dc, Sources&) {
         const DrawPoint star[] = {{30, 2}, {36, 36}, {4, 14}, {56, 14}, {24, 36}};
         DrawObject region = NewPolygonRegion(star, 5, kFillAlternate);
         DrawObject red = NewSolidBrush(kRed), hatch = NewHatchBrush(kHatchCross, kBlue);
         FillRegionWithBrush(dc, region, hatch);
         FrameRegionWithBrush(dc, region, red, 2, 1);
         SelectDrawingObject(dc, red);
         OffsetRegion(region, 3, 2);
         PaintRegionWithBrush(dc, region);
         InvertRegionPixels(dc, region);
         InvertRectangle(dc, {40, 20, 50, 38});
         FrameRectWithBrush(dc, {2, 20, 20, 38}, hatch);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         for (DrawObject o : {region, red, hatch}) DeleteDrawingObject(o);
     }},
    {"fixed-scale and isotropic mappings", kMetaSetMapMode,
     [](DeviceContext dc, Sources&) {
         SetMapMode(dc, kMapLowEnglish);
         SetViewportOrigin(dc, 0, 40);
         DrawEllipse(dc, 2, 2, 30, 38);
         SetMapMode(dc, kMapIsotropic);
         SetWindowExtent(dc, 10, 10);
         SetViewportExtent(dc, 60, -20);
         SetViewportOrigin(dc, 30, 20);
         DrawRectangle(dc, -5, -5, 5, 5);
         SetMapMode(dc, kMapText);
         SetViewportOrigin(dc, 0, 0);
     }},
    {"palettes", kMetaSelectPalette,
     [](DeviceContext dc, Sources&) {
         const PaletteEntry entries[3] = {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 90, 180, 0}};
         DrawObject pal = NewPalette(entries, 3);
         DrawObject old = SelectContextPalette(dc, pal, false);
         RealizeContextPalette(dc);
         DrawObject brush = NewSolidBrush(PaletteIndexColor(1));
         SelectDrawingObject(dc, brush);
         DrawRectangle(dc, 3, 3, 20, 15);
         SetTextColor(dc, PaletteIndexColor(2));
         SetBackgroundColor(dc, PaletteIndexColor(0));
         TransferBlock(dc, 25, 5, 4, 4, 0, 0, 0, kRopPatternCopy);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         SelectContextPalette(dc, old, false);
         DeleteDrawingObject(brush);
         DeleteDrawingObject(pal);
     }},
    {"pattern brushes", kMetaDibCreatePatternBrush,
     [](DeviceContext dc, Sources& s) {
         SetTextColor(dc, kRed);
         SetBackgroundColor(dc, MakeColorRef(255, 255, 0));
         DrawObject mono = NewPatternBrush(s.monoBitmap);
         SelectDrawingObject(dc, mono);
         DrawRectangle(dc, 1, 1, 25, 20);
         SmallDib d(8);
         std::vector<uint8_t> packed(40 + 12 + 8);
         d.dib.header.height = 2;
         std::memcpy(packed.data(), &d.dib.header, 40);
         std::memcpy(packed.data() + 40, d.dib.colors.data(), 12);
         std::memcpy(packed.data() + 52, d.bits, 8);
         DrawObject dibBrush = NewDibPatternBrush(packed.data(), packed.size(), kDibRgbColors);
         SelectDrawingObject(dc, dibBrush);
         DrawEllipse(dc, 20, 10, 58, 38);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockWhiteBrush));
         DeleteDrawingObject(mono);
         DeleteDrawingObject(dibBrush);
     }},
    {"plain text and curves", kMetaTextOut,
     [](DeviceContext dc, Sources&) {
         LogicalFont lf;
         lf.height = -16;
         std::strcpy(lf.faceName, "Arial");
         DrawObject font = NewFontFromRecord(lf);
         SelectDrawingObject(dc, font);
         DrawTextOut(dc, 3, 3, "Wy", 2);
         const DrawPoint curve[] = {{2, 38}, {10, 0}, {40, 60}, {58, 5}};
         DrawPolyBezier(dc, curve, 4);
         SelectDrawingObject(dc, GetStockDrawingObject(kStockSystemFont));
         DeleteDrawingObject(font);
     }},
};

class RecordedDrawing : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(RecordedDrawing, PlaysBackToTheSamePixelsAsTheDirectDrawing) {
    const RecordedCase& tc = GetParam();
    Sources sources;
    GetStockDrawingObject(kStockBlackPen);
    const size_t before = CountDrawingObjects();
    DeviceContext mf = NewMetafileContext();
    tc.draw(mf, sources);
    const auto data = CloseMetafileContext(mf);
    bool found = false;
    ForEachMetafileRecord(data.data(), data.size(), [&](const MetafileRecord& r) {
        found = found || r.function == tc.record;
        return true;
    });
    EXPECT_TRUE(found) << tc.name;
    {
        Canvas blank(60, 40), direct(60, 40), played(60, 40);
        tc.draw(direct.dc, sources);
        ASSERT_NE(direct.Snapshot(), blank.Snapshot()) << tc.name << " draws nothing";
        EXPECT_TRUE(PlayMetafile(played.dc, data.data(), data.size()));
        EXPECT_EQ(played.Art(), direct.Art()) << tc.name;
        EXPECT_EQ(played.Snapshot(), direct.Snapshot()) << tc.name;
    }
    EXPECT_EQ(CountDrawingObjects(), before) << tc.name;
}

INSTANTIATE_TEST_SUITE_P(Metafiles, RecordedDrawing, ::testing::ValuesIn(kRecordedCases),
                         [](const ::testing::TestParamInfo<RecordedCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

TEST(Metafiles, RecordedTransfersKeepToTheirSourceAndRefuseMasks) {
    Sources sources;
    DeviceContext mf = NewMetafileContext();
    // A transfer far larger than its source records only the source's pixels.
    EXPECT_TRUE(TransferBlock(mf, 0, 0, 1 << 20, 1 << 20, sources.colour.dc, 0, 0, kRopSourceCopy));
    EXPECT_FALSE(MaskedTransfer(mf, 0, 0, 4, 4, sources.colour.dc, 0, 0, sources.monoBitmap, 0, 0,
                                MakeMaskRops(kRopSourceCopy, kRopPatternCopy)));
    CloseMetafileContext(mf);
}

TEST(Metafiles, OneBitPatternBrushesPaintTheirBitsInTheTextAndBackgroundColours) {
    // A device pattern brush record: header (type, width, height, row
    // bytes, planes and depth), 18 bytes not used, rows top-down.
    std::vector<uint16_t> params{0, 8, 2, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    params.push_back(0x00F0);  // row 0: four 1 bits, four 0 bits
    params.push_back(0x000F);  // row 1: the other way round
    DrawObject handles[2] = {0, 0};
    Canvas cv(8, 2);
    ASSERT_TRUE(PlayMetafileRecord(cv.dc, handles, 2,
                                   MetafileRecord{uint32_t(3 + params.size()), kMetaCreatePatternBrush, params.data(),
                                                  uint32_t(params.size())}));
    SetTextColor(cv.dc, kRed);
    SetBackgroundColor(cv.dc, kBlue);
    FillRectWithBrush(cv.dc, {0, 0, 8, 2}, handles[0]);
    EXPECT_EQ(cv.At(0, 0), kBlue);  // 1 bits: background
    EXPECT_EQ(cv.At(4, 0), kRed);   // 0 bits: text colour
    EXPECT_EQ(cv.At(0, 1), kRed);
    EXPECT_EQ(cv.At(7, 1), kBlue);
    DeleteDrawingObject(handles[0]);

    // Recorded, such a brush keeps its bits and names the colours in force
    // at its selection in its colour table (0 text, 1 background).
    Sources sources;
    DrawObject brush = NewPatternBrush(sources.monoBitmap);
    DeviceContext mf = NewMetafileContext();
    SetTextColor(mf, kRed);
    SetBackgroundColor(mf, kBlue);
    SelectDrawingObject(mf, brush);
    SelectDrawingObject(mf, GetStockDrawingObject(kStockWhiteBrush));
    const auto data = CloseMetafileContext(mf);
    DeleteDrawingObject(brush);
    int seen = 0;
    ForEachMetafileRecord(data.data(), data.size(), [&](const MetafileRecord& r) {
        if (r.function != kMetaDibCreatePatternBrush) return true;
        ++seen;
        EXPECT_EQ(r.params[0], kBrushPattern);
        DibDescription d;
        EXPECT_TRUE(ReadDibDescription(reinterpret_cast<const uint8_t*>(r.params + 2), (r.paramCount - 2) * 2, d,
                                       nullptr));
        EXPECT_EQ(d.header.bitCount, 1);
        EXPECT_EQ(d.colors, (std::vector<RgbQuad>{{0, 0, 255, 0}, {255, 0, 0, 0}}));
        return true;
    });
    EXPECT_EQ(seen, 1);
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
    EXPECT_NE(std::find(seen.begin(), seen.end(), kMetaTextOut), seen.end());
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
    // A header and nothing after it: a metafile of no records.
    records = 0;
    EXPECT_TRUE(ForEachMetafileRecord(mf.data(), sizeof h, [&](const MetafileRecord&) { return ++records, true; }));
    EXPECT_EQ(records, 0);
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
