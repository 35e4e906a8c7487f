#include "platform/metafile_playback.h"

#include <fstream>
#include <iterator>

#include "metafile_builder.h"
#include "port_fixture.h"

namespace {

std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(VENNAR_TEST_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PortTest, ManyPensKeepOnlyAFewAlive) {
    // The fixture: 200 pens, each created, selected once and used for a line.
    const std::vector<std::uint8_t> file = ReadFixture("many_pens.wmf");
    ASSERT_GT(file.size(), 22u + 18u);
    const size_t objects = sys::CountDrawingObjects();
    PlayMetafileRecords(file.data() + 22, std::int32_t(file.size() - 22), ShortRect{0, 0, 64, 64},
                        ShortRect{0, 0, 64, 64}, false);
    EXPECT_GE(PeakMetafileObjects(), 1u);
    EXPECT_LE(PeakMetafileObjects(), 2u);
    EXPECT_EQ(sys::CountDrawingObjects(), objects);
    // The last line was drawn in the last pen's colour (red 199 ... see the generator).
    EXPECT_NE(CountPixels(0xFFFFFF), 64 * 64);
}

TEST_F(PortTest, PaletteIndexBrushTakesTheSelectedPaletteColour) {
    MetafileBuilder m;
    m.objects = 2;
    // A palette of three entries: black, white, and green at index 2.
    m.Record(sys::kMetaCreatePalette, {0x300, 3, 0x0000, 0x0000, 0xFFFF, 0x00FF, 0xFF00, 0x0000});
    m.Record(sys::kMetaSelectPalette, {0});
    m.Brush(sys::PaletteIndexColor(2)).Select(1);
    m.Record(sys::kMetaSelectObject, {1});
    m.Rectangle(10, 10, 20, 20);
    const std::vector<std::uint8_t> bytes = m.Bytes();
    PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64},
                        false);
    EXPECT_EQ(Pixel(15, 15), 0x00FF00u);
}

TEST_F(PortTest, PlaybackStaysInsideTheDestination) {
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Record(sys::kMetaSetViewportOrg, {0, 0});   // skipped: would move the picture
    m.Record(sys::kMetaSetMapMode, {1});          // skipped
    m.Rectangle(-100, -100, 200, 200);            // larger than the frame: cut by the destination
    m.Record(0x4242, {1, 2, 3});                  // unknown: ignored
    Handle picture = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 100, 100});
    DrawPictureData(picture, ShortRect{20, 20, 30, 30});
    EXPECT_EQ(CountPixels(0xFF0000), 100);
    EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0xFFFFFFu);
    FreeHandle(picture);
}

TEST_F(PortTest, TruncatedAndOversizedRecordsAreRefused) {
    MetafileBuilder m;
    m.objects = 1;
    m.Brush(0).Select(0).Rectangle(0, 0, 10, 10);
    std::vector<std::uint8_t> good = m.Bytes(false);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int wantBlack;
    } cases[] = {
        {"whole", good, 100},
        {"cut inside the rectangle record", std::vector<std::uint8_t>(good.begin(), good.end() - 3), 0},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 18), 0},
        {"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), 0},
    };
    for (auto& c : cases) {
        surface->Fill(0xFFFFFF);
        PlayMetafileRecords(c.bytes.data(), std::int32_t(c.bytes.size()), ShortRect{0, 0, 64, 64},
                            ShortRect{0, 0, 64, 64}, false);
        EXPECT_EQ(CountPixels(0), c.wantBlack) << c.what;
    }
    // A record claiming more words than remain ends the playback; what came before stays.
    MetafileBuilder big;
    big.objects = 1;
    big.Brush(0).Select(0).Rectangle(0, 0, 5, 5);
    big.Record(sys::kMetaRectangle, {40, 40, 30, 30});
    std::vector<std::uint8_t> bytes = big.Bytes();
    const size_t last = bytes.size() - 6 - 14;  // the second rectangle's size field
    bytes[last] = 0xFF, bytes[last + 1] = 0xFF, bytes[last + 2] = 0xFF, bytes[last + 3] = 0x7F;
    surface->Fill(0xFFFFFF);
    PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64},
                        false);
    EXPECT_EQ(CountPixels(0), 25);
    // A header whose size is larger than the data stops at the end of the data.
    std::vector<std::uint8_t> longer = good;
    longer[6] = 0xFF, longer[7] = 0xFF;
    surface->Fill(0xFFFFFF);
    PlayMetafileRecords(longer.data(), std::int32_t(longer.size()), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64},
                        false);
    EXPECT_EQ(CountPixels(0), 100);
}

TEST_F(PortTest, SavedSelectionsSurviveAndRestoreNeverPassesThePlayback) {
    MetafileBuilder m;
    m.objects = 2;
    m.Brush(sys::MakeColorRef(0, 0, 255)).Select(0);
    m.Record(sys::kMetaSaveDc, {});
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(1);
    m.Rectangle(0, 0, 4, 4);
    m.Record(sys::kMetaRestoreDc, {0xFFFF});
    m.Rectangle(10, 0, 14, 4);                   // the blue brush again
    m.Record(sys::kMetaRestoreDc, {0xFFF0});     // more restores than saves: refused
    m.Rectangle(20, 0, 24, 4);
    const std::vector<std::uint8_t> bytes = m.Bytes();
    PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64},
                        false);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(11, 1), 0x0000FFu);
    EXPECT_EQ(Pixel(21, 1), 0x0000FFu);
    // The port's own state is back: a paint uses the port's black pen pattern.
    PaintShortRect(ShortRect{40, 40, 41, 41});
    EXPECT_EQ(Pixel(40, 40), 0u);
}

TEST_F(PortTest, BitmapPictureDataAndItsMode) {
    // A 2 by 1 24-bit bitmap file image: red, blue.
    const std::int32_t pixels = 8;
    const std::int32_t size = 46 + 14 + 40 + pixels;
    Handle picture = AllocateHandleClear(size);
    auto* p = static_cast<std::uint8_t*>(DerefHandle(picture));
    PictureDataHeader header{};
    header.size = std::uint32_t(size);
    header.bounds = ShortRect{0, 0, 2, 1};
    header.mode = 120;  // outside 0-79: copy
    std::memcpy(p, &header, sizeof header);
    sys::BitmapFileHeader file;
    file.offBits = 14 + 40;
    std::memcpy(p + 46, &file, sizeof file);
    sys::BitmapInfoHeader info;
    info.width = 2, info.height = 1, info.bitCount = 24;
    std::memcpy(p + 60, &info, sizeof info);
    std::uint8_t* px = p + 100;
    px[2] = 255, px[3] = 255;  // red, then blue (blue, green, red order)
    DrawPictureData(picture, ShortRect{0, 0, 4, 2});
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 0), 0x0000FFu);
    // A pixel offset pointing past the data draws nothing.
    file.offBits = 5000;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(picture)) + 46, &file, sizeof file);
    surface->Fill(0xFFFFFF);
    DrawPictureData(picture, ShortRect{0, 0, 4, 2});
    EXPECT_EQ(CountPixels(0xFFFFFF), 64 * 64);
    FreeHandle(picture);
}

}  // namespace

namespace {

TEST_F(PortTest, RecordsNamingObjectsByIndexArePlayed) {
    // Recorded by the system's metafile context: a region filled with a brush.
    sys::DeviceContext recorder = sys::NewMetafileContext();
    sys::DrawObject region = sys::NewRectRegion(5, 5, 15, 15);
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 255));
    sys::FillRegionWithBrush(recorder, region, brush);
    const std::vector<std::uint8_t> bytes = sys::CloseMetafileContext(recorder);
    sys::DeleteDrawingObject(region);
    sys::DeleteDrawingObject(brush);
    PlayMetafileRecords(bytes.data(), std::int32_t(bytes.size()), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64},
                        false);
    EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(CountPixels(0x0000FF), 100);
}

}  // namespace
