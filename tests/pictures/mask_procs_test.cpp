// The mask drawing procedures: whatever colour and transfer mode an item
// draws with, every pixel it touches comes out black; a metafile's shapes,
// text and images cover the mask as far as an outside renderer inks them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/port_fixture.h"
#include "pictures/mask_procs.h"
#include "platform/graphics_device.h"
#include "platform/metafile_playback.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/draw/text.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class MaskProcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface->Fill(kWhite);
        SetPortPixelMap(&surface->map);
        procs = NewMaskDrawingProcs();
        port.drawingProcs = procs;
    }
    void TearDown() override {
        port.drawingProcs = nullptr;
        DisposeMaskDrawingProcs(procs);
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
    }
    bool Black(int x, int y) const { return surface->Pixel(x, y) == 0; }
    int BlackIn(const ShortRect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++) n += Black(x, y);
        return n;
    }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    DrawingProcs* procs = nullptr;
};

TEST_F(MaskProcsTest, ShapesCoverInEveryModeAndColour) {
    struct Case {
        const char* what;
        std::uint16_t penMode;
        RGBColor fore;
        std::int16_t verb;
    };
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, red{0xFFFF, 0, 0};
    const Case cases[] = {
        {"white paint", 8, white, kPaintVerb},  {"XOR", 10, white, kPaintVerb}, {"BIC", 11, red, kPaintVerb},
        {"not-copy", 12, white, kPaintVerb},    {"erase", 8, red, kEraseVerb},  {"invert", 10, white, kInvertVerb},
        {"source XOR", 2, white, kPaintVerb},
    };
    const ShortRect r{20, 20, 60, 50};
    for (const Case& c : cases) {
        surface->Fill(kWhite);
        SetForeColorRGB(c.fore);
        SetBackColorRGB(white);
        SetPenMode(c.penMode);
        procs->rect(c.verb, &r);
        EXPECT_EQ(BlackIn(r), 40 * 30) << c.what;
        EXPECT_EQ(BlackIn({0, 0, kWidth, kHeight}), 40 * 30) << c.what << ": nothing outside";
        EXPECT_EQ(port.penMode, c.penMode) << c.what << ": the pen is put back";
        EXPECT_EQ(port.foreColor.red, c.fore.red) << c.what << ": the colour is put back";
    }
}

// A line in any pen covers its pixels; the pen is put back where the line
// ended, in its own mode and size.
TEST_F(MaskProcsTest, ALineCoversAndLeavesThePenAtItsEnd) {
    SetForeColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
    SetPenMode(10);  // pattern XOR
    SetPenSize(1, 1);
    MovePenTo(10, 10);
    procs->line(PackShortPoint(60, 10));
    EXPECT_GE(BlackIn({10, 10, 60, 11}), 50);
    EXPECT_EQ(port.penLocation.h, 60);
    EXPECT_EQ(port.penLocation.v, 10);
    EXPECT_EQ(port.penMode, 10);
    EXPECT_EQ(port.foreColor.green, 0xFFFF);
}

TEST_F(MaskProcsTest, ARecordingPortIsLeftAlone) {
    SetForeColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
    SetPenMode(8);
    Handle polygon = BeginPolygon();
    procs->line(PackShortPoint(50, 50));
    EndPolygon();
    EXPECT_EQ(port.foreColor.red, 0xFFFF);
    EXPECT_EQ(BlackIn({0, 0, kWidth, kHeight}), 0);
    FreeHandle(polygon);
}

// Pixel copies: copying modes and a deep image's XOR or BIC cover the whole
// destination with the port's background (black for a mask); a one-bit
// image's OR, XOR and BIC draw its black bits only; a mask region limits it.
TEST_F(MaskProcsTest, PixelCopiesCoverByModeAndSource) {
    TestMap deep(20, 10, 32);
    deep.Fill(0xFF0000);
    TestMap line(20, 10, 1);  // top half black, bottom half white
    for (int y = 0; y < 10; y++) std::memset(line.bits + y * line.stride, y < 5 ? 0x00 : 0xFF, std::size_t(line.stride));
    struct Case {
        const char* what;
        const TestMap* source;
        std::int16_t mode;
        int black;
    };
    const Case cases[] = {
        {"deep copy", &deep, 0, 200},          {"deep dithered copy", &deep, 64, 200},
        {"deep not-copy", &deep, 4, 200},      {"deep XOR", &deep, 2, 200},
        {"deep pattern BIC", &deep, 11, 200},  {"an unknown mode", &deep, 20, 200},
        {"one-bit OR", &line, 1, 100},         {"one-bit XOR", &line, 2, 100},
        {"one-bit BIC", &line, 3, 100},        {"one-bit pattern XOR", &line, 10, 100},
    };
    const ShortRect source{0, 0, 20, 10}, destination{30, 30, 50, 40};
    for (const Case& c : cases) {
        surface->Fill(kWhite);
        SetForeColorRGB({0xFFFF, 0, 0});
        SetBackColorRGB({0, 0, 0});
        procs->bits(&c.source->map, &source, &destination, c.mode, 0);
        EXPECT_EQ(BlackIn(destination), c.black) << c.what;
        EXPECT_EQ(BlackIn({0, 0, kWidth, kHeight}), c.black) << c.what << ": nothing outside";
        EXPECT_EQ(port.foreColor.red, 0xFFFF) << c.what << ": the colour is put back";
    }
    // The mask region limits the copy for the call only.
    surface->Fill(kWhite);
    const sys::DrawObject left = sys::NewRectRegion(30, 30, 40, 40);
    procs->bits(&deep.map, &source, &destination, 0, left);
    EXPECT_EQ(BlackIn(destination), 100);
    sys::DeleteDrawingObject(left);
    procs->bits(&deep.map, &source, &destination, 0, 0);
    EXPECT_EQ(BlackIn(destination), 200) << "the clip is put back";
}

// --- The outside referee: a metafile of the program's own writer, inked by
// wmf2eps and Ghostscript, must be covered by the mask.

std::vector<std::uint8_t> RefereeMetafile() {
    const sys::DeviceContext dc = sys::NewMetafileContext();
    const sys::DrawObject whitePen = sys::NewPen(sys::kPenSolid, 3, 0xFFFFFF);
    const sys::DrawObject whiteBrush = sys::NewSolidBrush(0xFFFFFF);
    const sys::DrawObject redBrush = sys::NewSolidBrush(0x0000FF);
    sys::SelectDrawingObject(dc, whitePen);
    sys::SelectDrawingObject(dc, whiteBrush);
    sys::DrawRectangle(dc, 10, 10, 60, 40);  // white on white
    sys::SelectDrawingObject(dc, redBrush);
    sys::DrawEllipse(dc, 70, 10, 120, 50);
    sys::DrawRoundRect(dc, 10, 60, 50, 100, 12, 12);
    const sys::DrawPoint zigzag[] = {{60, 70}, {80, 100}, {100, 70}, {120, 100}, {140, 70}};
    sys::DrawPolyline(dc, zigzag, 5);
    const sys::DrawPoint triangle[] = {{125, 15}, {150, 55}, {125, 55}};
    sys::DrawPolygon(dc, triangle, 3);
    sys::MoveTo(dc, 10, 110);
    sys::LineTo(dc, 150, 110);
    sys::SetPixelColor(dc, 5, 5, 0xFFFFFF);
    // A small grey image stretched into place.
    sys::DibDescription dib;
    dib.header = sys::BitmapInfoHeader{};
    dib.header.size = 40;
    dib.header.width = 4;
    dib.header.height = 4;
    dib.header.planes = 1;
    dib.header.bitCount = 24;
    const std::vector<std::uint8_t> pixels(4 * 12, 0xC0);
    sys::StretchDibPixels(dc, 130, 80, 20, 20, 0, 0, 4, 4, pixels.data(), pixels.size(), dib, sys::kDibRgbColors,
                          sys::kRopSourceCopy);
    std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    sys::DeleteDrawingObject(whitePen);
    sys::DeleteDrawingObject(whiteBrush);
    sys::DeleteDrawingObject(redBrush);
    return metafile;
}

// The metafile behind a placeable header of 72 units per inch over the view.
std::vector<std::uint8_t> Placeable(const std::vector<std::uint8_t>& metafile) {
    sys::PlaceableMetafileHeader p;
    p.left = 0, p.top = 0, p.right = kWidth, p.bottom = kHeight;
    p.unitsPerInch = 72;
    const auto* words = reinterpret_cast<const std::uint16_t*>(&p);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; i++) sum ^= words[i];
    p.checksum = sum;
    std::vector<std::uint8_t> file(sizeof p + metafile.size());
    std::memcpy(file.data(), &p, sizeof p);
    std::memcpy(file.data() + sizeof p, metafile.data(), metafile.size());
    return file;
}

// How wmf2eps placed the drawing: page point = scale * unit + offset (y
// measured down from the top of its bounding box).
struct Placement {
    double tx = 0, ty = 0, sx = 1, sy = 1;
};
bool ReadPlacement(const std::string& path, Placement* out) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string eps = text.str();
    const std::regex pattern(R"(1 -1 scale\s+(-?[0-9.]+) (-?[0-9.]+) translate\s+(-?[0-9.]+) (-?[0-9.]+) scale)");
    std::smatch m;
    if (!std::regex_search(eps, m, pattern)) return false;
    out->tx = std::stod(m[1]), out->ty = std::stod(m[2]), out->sx = std::stod(m[3]), out->sy = std::stod(m[4]);
    return out->sx > 0 && out->sy > 0;
}

// A raw PBM's pixels, true for black; empty when unreadable.
std::vector<std::vector<bool>> ReadPbm(const std::string& path, int* width, int* height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&in] {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
        int n = 0;
        in >> n;
        return n;
    };
    *width = number();
    *height = number();
    in.get();
    std::vector<std::vector<bool>> rows;
    if (magic != "P4" || *width <= 0 || *height <= 0) return rows;
    const int stride = (*width + 7) / 8;
    std::vector<char> row(static_cast<std::size_t>(stride));
    for (int y = 0; y < *height && in.read(row.data(), stride); y++) {
        std::vector<bool> bits(static_cast<std::size_t>(*width));
        for (int x = 0; x < *width; x++) bits[x] = (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1;
        rows.push_back(bits);
    }
    return rows;
}

TEST_F(MaskProcsTest, CoversWhatAnOutsideRendererInksOfAMetafile) {
    if (std::system("command -v wmf2eps >/dev/null && command -v gs >/dev/null") != 0)
        GTEST_SKIP() << "wmf2eps (libwmf-bin) or Ghostscript is not installed";
    const std::vector<std::uint8_t> metafile = RefereeMetafile();
    ASSERT_GT(metafile.size(), 18u);
    const std::string base = std::string(VENNAR_TEST_OUTPUT_DIR) + "/mask_referee";
    {
        const std::vector<std::uint8_t> file = Placeable(metafile);
        std::ofstream out(base + ".wmf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const std::string command = "wmf2eps -o '" + base + ".eps' '" + base + ".wmf' >/dev/null 2>&1 && "
                                "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=pbmraw -sOutputFile='" +
                                base + ".pbm' '" + base + ".eps' >/dev/null 2>&1";
    // wmf2eps now and then writes its background rectangle with a coordinate
    // it never set, which Ghostscript refuses: the referee is asked again.
    int status = -1;
    for (int attempt = 0; attempt < 8 && status != 0; attempt++) status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << command;
    int w = 0, h = 0;
    const auto inked = ReadPbm(base + ".pbm", &w, &h);
    ASSERT_FALSE(inked.empty());

    Placement placed;
    ASSERT_TRUE(ReadPlacement(base + ".eps", &placed));

    // The mask of the same metafile, one unit a pixel.
    PlayMetafileRecords(metafile.data(), static_cast<std::int32_t>(metafile.size()), {0, 0, kWidth, kHeight},
                        {0, 0, kWidth, kHeight}, false);
    int inkedCount = 0, uncovered = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (!inked[y][x]) continue;
            inkedCount++;
            const int ux = static_cast<int>(std::floor((x + 0.5 - placed.tx) / placed.sx));
            const int uy = static_cast<int>(std::floor((y + 0.5 - placed.ty) / placed.sy));
            // Edges may round a pixel either way in the two renderers.
            bool covered = false;
            for (int dy = -1; dy <= 1 && !covered; dy++)
                for (int dx = -1; dx <= 1 && !covered; dx++) {
                    const int px = ux + dx, py = uy + dy;
                    covered = px >= 0 && py >= 0 && px < kWidth && py < kHeight && Black(px, py);
                }
            uncovered += !covered;
        }
    EXPECT_GT(inkedCount, 1000) << "the referee inked the drawing";
    EXPECT_EQ(uncovered, 0) << "of " << inkedCount << " inked pixels";
}

}  // namespace
