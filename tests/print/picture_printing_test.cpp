// Picture boxes on a PostScript page: the picture prints where the screen
// shows it, inside the box, and with a clipping path only inside the path
// (cut by the box unless the path may reach past it). Ghostscript renders
// each job.
#include <cmath>
#include <cstring>
#include <vector>

#include "colour/blends.h"
#include "colour/value_conversion.h"
#include "colour/colour_models.h"
#include "colour/colour_copy.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/default_colours.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/regions/path_regions.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/tagged_data.h"
#include "pictures/bitmap_rows.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/eps_export.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "pictures/preview_colour.h"
#include "print/item_drawing.h"
#include "print/page_output.h"
#include "print/picture_output.h"
#include "print/postscript_stream.h"
#include "tests/callback_subscriber.h"
#include "tests/model/item_document_test.h"
#include "tests/platform/metafile_builder.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"

namespace {

// A packed 24-bit DIB of black pixels.
std::vector<std::uint8_t> BlackDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

// A packed 1-bit DIB (black and white palette) whose left half is black.
std::vector<std::uint8_t> HalfBlackBitmap(int width, int height) {
    const int rowBytes = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + 8 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    const std::uint8_t palette[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(dib.data() + 40, palette, sizeof palette);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) dib[48 + std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    return dib;
}

// A packed 24-bit DIB of black pixels whose top left quarter is white, so
// that a turn or a flip shows.
std::vector<std::uint8_t> MarkedDib(int width, int height) {
    std::vector<std::uint8_t> dib = BlackDib(width, height);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    // Rows are stored from the bottom up.
    for (int y = 0; y < height / 2; ++y)
        std::memset(dib.data() + 40 + static_cast<std::size_t>((height - 1 - y) * rowBytes), 0xFF,
                    static_cast<std::size_t>(width / 2 * 3));
    return dib;
}

// A packed 8-bit DIB with a grey ramp for its colour table (entry i is the
// grey i, so its ink is 255 - i), each pixel the entry that level(x, y)
// gives, y counted from the top.
template <typename Level>
std::vector<std::uint8_t> GreyDib(int width, int height, Level level) {
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + 1024 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    const std::uint32_t colours = 256;
    std::memcpy(dib.data() + 32, &colours, sizeof colours);
    for (int i = 0; i < 256; ++i) std::memset(dib.data() + 40 + 4 * i, i, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib[40 + 1024 + std::size_t((height - 1 - y) * rowBytes + x)] = static_cast<std::uint8_t>(level(x, y));
    return dib;
}

// The same 8-bit DIB with its rows stored run-length encoded.
std::vector<std::uint8_t> RunLengthDib(const std::vector<std::uint8_t>& plain, int width, int height) {
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(plain.begin(), plain.begin() + 40 + 1024);
    const std::uint32_t compression = 1;
    std::memcpy(dib.data() + 16, &compression, sizeof compression);
    for (int stored = 0; stored < height; ++stored) {
        const std::uint8_t* row = plain.data() + 40 + 1024 + std::size_t(stored * rowBytes);
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
            dib.push_back(std::uint8_t(run));
            dib.push_back(row[x]);
            x += run;
        }
        dib.push_back(0);
        dib.push_back(stored == height - 1 ? 1 : 0);  // end of the line, or of the bitmap
    }
    const std::uint32_t size = std::uint32_t(dib.size() - 40 - 1024);
    std::memcpy(dib.data() + 20, &size, sizeof size);
    return dib;
}

// A packed 24-bit DIB of neutral pixels, each the grey level(x, y).
template <typename Level>
std::vector<std::uint8_t> RgbDib(int width, int height, Level level) {
    std::vector<std::uint8_t> dib = BlackDib(width, height);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(dib.data() + 40 + std::size_t((height - 1 - y) * rowBytes + 3 * x), level(x, y), 3);
    return dib;
}

// A closed polygon through the points (h, v), in points.
Handle PolygonPath(std::initializer_list<std::pair<double, double>> corners) {
    std::vector<FixedPoint> points;
    for (const auto& [h, v] : corners) points.push_back(FixedPoint{Pt(v), Pt(h)});
    points.push_back(points.front());
    return PointsToPath(points.data(), static_cast<std::int32_t>(points.size()));
}

class PsPictures : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ItemDocumentTest>::SetUp();
        InstallPictureDisplay();  // pictures place themselves by their frames
    }
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
    // A 100 x 100 pt box at (10, 10) holding a black picture of the given
    // size in pixels (one point each) at its inside's top left.
    PictureBoxRecord* BlackBox(int width, int height, bool marked = false, bool bitmap = false) {
        return PictureBox(bitmap ? HalfBlackBitmap(width, height) : marked ? MarkedDib(width, height) : BlackDib(width, height),
                          width, height);
    }
    // The same box holding the picture of a packed DIB.
    PictureBoxRecord* PictureBox(const std::vector<std::uint8_t>& dib, int width, int height) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/print.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        box->flags |= 0x0001;  // no background: only the picture inks
        return box;
    }
    // The same box holding a metafile picture of a black rectangle filling
    // its frame of width by height.
    PictureBoxRecord* MetafileBox(int width, int height) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        box->flags |= 0x0001;
        MetafileBuilder m;
        m.objects = 2;
        m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
        m.Rectangle(0, 0, std::int16_t(width), std::int16_t(height));
        box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, std::int16_t(width), std::int16_t(height)});
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeWmf;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/m.wmf");
        ResetPictureFieldsForImport(box);
        return box;
    }
    static void Clip(PictureBoxRecord* box, Handle path, bool mayExtend, std::uint8_t type = 3) {
        DisposeHandleAndClear(&box->clippingPath);
        box->clippingPath = path;
        box->clippingType = type;
        box->clipOptions = mayExtend ? 0x04 : 0;
        FreePictureRenderCache(box);
    }
    // The box printed alone on a page, rendered in grey.
    psjob::Rendered Print(PictureBoxRecord* box, const char* keepAs) {
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        return psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, keepAs);
    }
    // The items printed on one page as the separation of a plate, rendered
    // in grey; the output is composite again afterwards.
    psjob::Rendered PrintPlate(std::int16_t plate, std::vector<ItemRecord*> items, const char* keepAs) {
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = plate;
        GetColorPrintState().printFlags |= 4u;
        Take();
        PrintOnPage(items);
        job = Take();
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        return psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, keepAs);
    }
    std::string job;
};

// How many pixels of a grey rendering are dark where the region is not, or
// light where it is; pixels within two of an edge may fall either way.
int CountMismatches(const psjob::Rendered& r, sys::DrawObject expected, int* inked) {
    int wrong = 0;
    *inked = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const bool dark = r.At(x, y) < 128;
            *inked += dark;
            bool matches = false;
            for (int dy = -2; dy <= 2 && !matches; ++dy)
                for (int dx = -2; dx <= 2 && !matches; ++dx)
                    matches = dark == bool(sys::PointInRegion(expected, x + dx, y + dy));
            wrong += !matches;
        }
    return wrong;
}

// The printed picture inks exactly the clip area the screen draws it
// through: a plain box's inside, a clipping path inside the box, one cut
// by the box, and one that may reach past it where the picture does.
TEST_F(PsPictures, APicturePrintsOnlyInsideItsClipArea) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        bool path, wide, mayExtend;
        std::uint8_t type = 3;
    } cases[] = {{"no clipping path", false, false, false},
                 {"no clipping path, a picture wider than the box", false, true, false},
                 {"a path inside the box", true, false, false},
                 {"a path cut by the box", true, true, false},
                 {"a path past the box", true, true, true},
                 // Same As Clipping is a runaround: the box's inside stands in.
                 {"a path of a type without a clip area", false, true, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BlackBox(c.wide ? 170 : 100, 100);
        // Picture coordinates: the picture's top left is (0, 0).
        Handle path = c.wide ? PolygonPath({{10, 10}, {160, 50}, {10, 90}}) : PolygonPath({{10, 10}, {90, 50}, {10, 90}});
        ASSERT_NE(path, kNoHandle);
        if (c.path) Clip(box, path, c.mayExtend, c.type);
        else if (c.type != 3) Clip(box, PolygonPath({{10, 10}, {160, 50}, {10, 90}}), c.mayExtend, c.type);
        // The referee: the area the screen keeps the picture to.
        sys::DrawObject expected = 0;
        if (c.path) {
            expected = CreatePathRegion(path, GetPictureTransform(box), false);
        } else {
            ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
            ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
            expected = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(expected, inside.handle, inside.handle, sys::kCombineCopy);
            DisposeShapeRegion(&inside);
            DisposeHandleAndClear(&path);
        }
        ASSERT_NE(expected, 0u);
        if (c.path && !c.mayExtend) {
            ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
            ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
            sys::CombineRegions(expected, expected, inside.handle, sys::kCombineAnd);
            DisposeShapeRegion(&inside);
        }
        const psjob::Rendered r = Print(box, "picture_clip");
        ASSERT_EQ(r.status, 0) << r.messages;
        ASSERT_EQ(r.width, kWidth);
        int wrong = 0, inked = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool dark = r.At(x, y) < 128;
                inked += dark;
                // Edge pixels may fall either way; PostScript paints every
                // pixel a path touches, which the narrow tip of a triangle
                // takes a pixel further.
                bool matches = false;
                for (int dy = -2; dy <= 2 && !matches; ++dy)
                    for (int dx = -2; dx <= 2 && !matches; ++dx)
                        matches = dark == bool(sys::PointInRegion(expected, x + dx, y + dy));
                wrong += !matches;
            }
        sys::DeleteDrawingObject(expected);
        EXPECT_GT(inked, 2500) << "the picture prints";
        EXPECT_EQ(wrong, 0) << "inked outside the clip area or left out inside it; see test-output/picture_clip.ps";
        // Inside the box, outside the triangle: nothing printed there with a path.
        EXPECT_EQ(r.At(95, 95) < 128, !c.path);
        // Past the box's right edge on the triangle's axis: only where the path may extend.
        EXPECT_EQ(r.At(125, 60) < 128, c.path && c.mayExtend);
        // A box with a clipping path clips through the path's clip alone.
        const bool clippingPath = c.path || c.type != 3;
        EXPECT_EQ(job.find("1 shp") != std::string::npos, clippingPath);
        EXPECT_EQ(job.find("u np mif") != std::string::npos, !clippingPath);
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// An empty picture box, and any picture box in Rough output, prints as a
// placeholder: its outline in a 0.5 pt line and a cross between the corners
// of its shape inset by 0.25 pt, in black, or in white on a dark
// background; an oval box clips its cross to the oval. A
// path-shaped box with a frame prints no placeholder.
TEST_F(PsPictures, APictureNotSentPrintsAsItsOutlineAndACross) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Case {
        const char* name;
        bool picture, rough, dark;
        std::uint8_t shape = kShapeRectangle;
        bool framedPath = false;
        double angle = 0;
    } cases[] = {{"an empty box", false, false, false},
                 {"an empty box turned 30 degrees", false, false, false, kShapeRectangle, false, 30},
                 {"a picture in Rough output", true, true, false},
                 {"an empty box on black", false, false, true},
                 {"an empty oval", false, false, false, kShapeOval},
                 {"an empty framed path box", false, false, false, kShapePathBox, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = c.picture ? BlackBox(100, 100)
                                          : AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        ASSERT_NE(box, nullptr);
        box->flags &= static_cast<std::uint16_t>(~0x0001u);
        box->backgroundColor = c.dark ? kColorBlack : kColorWhite;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        box->shape = c.shape;
        if (c.framedPath) {
            box->geometry.path = PolygonPath({{10, 10}, {110, 10}, {110, 110}, {10, 110}});
            box->frameWidth = Pt(2);
            box->frameColor = kColorBlack;
            box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        }
        if (c.angle != 0) SetItemAngle(box, Pt(c.angle));
        InvalidateItemCaches(box, kChangeAll);
        if (c.rough) OutputSetting() = 0;
        SetOutputFlags(kPortrait);
        const psjob::Rendered r = Print(box, "picture_rough");
        OutputSetting() = kNormalOutput;
        SetOutputFlags(kPortrait);
        ASSERT_EQ(r.status, 0) << r.messages;
        const std::string page = job.substr(job.rfind("vpbpg"));
        EXPECT_EQ(page.find("image"), std::string::npos) << "no picture data";
        if (c.framedPath) {
            EXPECT_EQ(page.find("g H"), std::string::npos) << page;
            EXPECT_EQ(page.find("crs"), std::string::npos) << page;
            psjob::ExpectRefereed(job, kWidth, kHeight);
            DisposeItem(box, false);
            continue;
        }
        // Black lines, or white ones on a dark box.
        EXPECT_NE(page.find(c.dark ? "\n1 g H " : "\n0 g H "), std::string::npos) << page;
        EXPECT_NE(page.find("11.25 11.25 108.75 108.75 108.75 11.25 11.25 108.75 .5 crs"), std::string::npos) << page;
        EXPECT_EQ(page.find("u np mif") != std::string::npos, c.shape == kShapeOval || c.angle != 0)
            << "only a box that is not a plain rectangle clips";
        EXPECT_EQ(page.find(" R0") != std::string::npos, c.angle != 0) << "a turned box's cross turns with it";
        // A line within a pixel of the point (the thin lines fall on either
        // side of a pixel's edge).
        const auto line = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (c.dark ? r.At(x + dx, y + dy) > 192 : r.At(x + dx, y + dy) < 64) return true;
            return false;
        };
        const auto ground = [&](int x, int y) { return c.dark ? r.At(x, y) < 64 : r.At(x, y) > 192; };
        EXPECT_TRUE(line(60, 60)) << "the cross's middle";
        // Points of the upright box, on the page where the box's turn takes them.
        const auto onPage = [&](double h, double v) {
            const FixedPoint p = TransformPoint(Pt(v), Pt(h), GetItemTransform(box));
            return std::pair{int(std::lround(FixedToDouble(p.h))), int(std::lround(FixedToDouble(p.v)))};
        };
        const auto [dh, dv] = onPage(85, 85);
        EXPECT_TRUE(line(dh, dv)) << "on a diagonal";
        const auto [oh, ov] = onPage(35, 85);
        EXPECT_TRUE(line(oh, ov)) << "on the other";
        const auto [gh, gv] = onPage(60, 40);
        EXPECT_TRUE(ground(gh, gv)) << "between the arms";
        const auto [eh, ev] = onPage(60, 11);
        EXPECT_TRUE(line(eh, ev)) << "the outline";
        // Near the box's corner: the cross of an oval stops at the oval.
        const auto [ch, cv] = onPage(15, 15);
        EXPECT_EQ(line(ch, cv), c.shape != kShapeOval);
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// The placeholder's 0.5 pt line width is written only when another width is
// in force, and after the outline no width counts as written.
TEST_F(PsPictures, APlaceholdersLineWidthIsWrittenOnlyWhenItChanges) {
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const auto emptyBox = [&](double at, double frame) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(at), Pt(60), Pt(at + 50)}));
        box->frameWidth = Pt(frame);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        InvalidateItemCaches(box, kChangeAll);
        return box;
    };
    struct Case {
        const char* name;
        double frame;
        std::size_t widths;
    } cases[] = {{"after a 0.5 pt frame", 0.5, 1}, {"after a 2 pt frame", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* framed = emptyBox(10, c.frame);
        PictureBoxRecord* plain = emptyBox(100, 0);
        PictureBoxRecord* again = emptyBox(200, 0);
        SetOutputFlags(kPortrait);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{framed, plain, again});
        const std::string job = Take();
        const std::string tail = job.substr(job.rfind("vpbpg"));
        std::size_t n = 0;
        for (std::size_t at = tail.find("H .5 o"); at != std::string::npos; at = tail.find("H .5 o", at + 1)) ++n;
        EXPECT_EQ(n, c.widths) << tail;
        DisposeItem(framed, false);
        DisposeItem(plain, false);
        DisposeItem(again, false);
    }
}

// A box with a clipping path writes no clip of the box, unless an embedded
// EPS file is clipped by a plain clipping path (type 3) with option bit 4
// set that was not edited by hand (bit 0); without the save of its caller
// the clip is a clip string.
TEST_F(PsPictures, TheBoxClipLeavesClippingPathsToThemselves) {
    PictureBoxRecord* box = BlackBox(150, 100);
    struct Case {
        const char* name;
        bool path, inSave, eps;
        std::uint8_t type, options;
        const char* expected;  // nullptr: nothing written
    } cases[] = {{"no clipping path, in a save", false, true, false, 3, 0, "cps np"},
                 {"no clipping path, as a string", false, false, false, 3, 0, "(cps np"},
                 {"a clipping path", true, true, false, 3, 0x10, nullptr},
                 {"an EPS file, a plain path with bit 4", true, true, true, 3, 0x10, "cps np"},
                 {"an EPS file, that path edited", true, true, true, 3, 0x11, nullptr},
                 {"an EPS file, a plain path without bit 4", true, true, true, 3, 0, nullptr},
                 {"an EPS file, another clipping type", true, true, true, 4, 0x10, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path) Clip(box, PolygonPath({{10, 10}, {160, 50}, {10, 90}}), false, c.type);
        else Clip(box, kNoHandle, false, 0);
        box->clipOptions = c.options;
        Take();
        WritePictureBoxClip(box, c.inSave, c.eps);
        EndPictureBoxClip();
        const std::string out = Take();
        if (!c.expected) {
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_EQ(out.rfind(c.expected, 0), 0u) << out;
        EXPECT_EQ(out.find(")strtp\r\nendp\r\n") != std::string::npos, !c.inSave) << out;
    }
    DisposeItem(box, false);
}

// An upright picture lying wholly inside its plain box needs no clip; one
// reaching past it is clipped to the box's inside.
TEST_F(PsPictures, OnlyAPictureReachingPastItsBoxIsClippedToIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* small = BlackBox(50, 50);
    const psjob::Rendered inside = Print(small, "");
    ASSERT_EQ(inside.status, 0) << inside.messages;
    EXPECT_LT(inside.At(40, 40), 64) << "the picture prints";
    EXPECT_EQ(job.find("u np mif"), std::string::npos) << job.substr(job.rfind("vpbpg"));
    PictureBoxRecord* wide = BlackBox(150, 50);
    const psjob::Rendered r = Print(wide, "");
    EXPECT_NE(job.find("u np mif"), std::string::npos);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_LT(r.At(100, 30), 64);
    EXPECT_GT(r.At(120, 30), 192) << "the picture stops at the box";
}

// Whether a picture lies inside its box is decided in points: one a
// fraction of a point larger than the box's inside, or moved a fraction
// past its edge, is clipped there as well; one that fits exactly is not.
TEST_F(PsPictures, APictureAFractionOfAPointPastItsBoxIsClippedToIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        double scale, offset;  // the offset across and down, in points
        bool clipped;
    } cases[] = {{"fitting exactly", 1.0, 0, false},
                 {"0.4 pt wider", 1.004, 0, true},
                 {"1.2 pt wider", 1.012, 0, true},
                 {"moved 0.4 pt up and left", 1.0, -0.4, true}};
    constexpr int kDpi = 720, kPerPoint = kDpi / 72;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box's inside runs from 11 to 109 pt both ways.
        PictureBoxRecord* box = BlackBox(98, 98);
        SetPictureField(box, picture_fields::kScaleH, Pt(c.scale));
        SetPictureField(box, picture_fields::kScaleV, Pt(c.scale));
        SetPictureField(box, picture_fields::kOffsetH, Pt(c.offset));
        SetPictureField(box, picture_fields::kOffsetV, Pt(c.offset));
        InvalidateItemCaches(box, kChangeAll);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        const std::string page = job.substr(job.rfind("vpbpg"));
        EXPECT_EQ(page.find("u np mif") != std::string::npos, c.clipped) << page.substr(0, 300);
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "", kDpi);
        ASSERT_EQ(r.status, 0) << r.messages;
        // The dark extent across the middle row and down the middle column.
        int first[2] = {-1, -1}, last[2] = {-1, -1};
        for (int i = 0; i < r.width && i < r.height; ++i) {
            const bool dark[2] = {r.At(i, 60 * kPerPoint) < 128, r.At(60 * kPerPoint, i) < 128};
            for (int axis = 0; axis < 2; ++axis)
                if (dark[axis]) {
                    if (first[axis] < 0) first[axis] = i;
                    last[axis] = i;
                }
        }
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(axis == 0 ? "across" : "down");
            ASSERT_GE(first[axis], 0) << "the picture prints";
            EXPECT_GE(first[axis], 11 * kPerPoint - 1) << "not before the box's inside";
            EXPECT_LE(last[axis], 109 * kPerPoint) << "not past it";
            EXPECT_GE(last[axis], 108 * kPerPoint) << "up to its edge";
        }
        DisposeItem(box, false);
    }
}

// The clips hold inside a save of the graphics state: what the page draws
// after the picture is neither clipped by it nor painted in its settings.
TEST_F(PsPictures, AfterThePictureThePageIsNeitherClippedNorRecoloured) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* box = BlackBox(100, 100);
    Clip(box, PolygonPath({{10, 10}, {90, 50}, {10, 90}}), false);
    ItemRecord* after = AddBox(spread, kItemPlain, FixedRect{Pt(20), Pt(130), Pt(100), Pt(190)});
    after->backgroundColor = 1;  // black
    after->backgroundShade = static_cast<std::uint32_t>(Pt(0.5));
    Take();
    PrintOnPage(std::vector<ItemRecord*>{box, after});
    job = Take();
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "picture_then_box");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_LT(r.At(30, 50), 64) << "the picture inside its path";
    EXPECT_GT(r.At(95, 95), 192) << "nothing outside it";
    const int grey = r.At(160, 60);
    EXPECT_GT(grey, 100) << "the box after it in its own 50 %";
    EXPECT_LT(grey, 156);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// A picture turned, skewed or flipped in its box, or in a turned box,
// prints where the screen shows it: the picture's area through its
// transform, less its white quarter, within the box's inside.
TEST_F(PsPictures, ATransformedPicturePrintsWhereTheScreenShowsIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        double angle, skew, boxAngle, scale;
        std::uint16_t flips;
    } cases[] = {{"turned 30 degrees", 30, 0, 0, 1, 0},
                 {"skewed 20 degrees", 0, 20, 0, 1, 0},
                 {"flipped across", 0, 0, 0, 1, kItemFlipHorizontal},
                 {"flipped down", 0, 0, 0, 1, kItemFlipVertical},
                 {"in a box turned 25 degrees", 0, 0, 25, 1, 0},
                 {"turned, at half size, in a turned box", -40, 0, 15, 0.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BlackBox(80, 60, true);
        SetPictureField(box, picture_fields::kAngle, Pt(c.angle));
        SetPictureField(box, picture_fields::kSkew, Pt(c.skew));
        SetPictureField(box, picture_fields::kScaleH, Pt(c.scale));
        SetPictureField(box, picture_fields::kScaleV, Pt(c.scale));
        SetPictureField(box, picture_fields::kOffsetH, Pt(10));
        SetPictureField(box, picture_fields::kOffsetV, Pt(20));
        box->itemFlags |= c.flips;
        if (c.boxAngle != 0) SetItemAngle(box, Pt(c.boxAngle));
        InvalidateItemCaches(box, kChangeAll);
        FreePictureRenderCache(box);
        // The referee: the screen's picture area.
        Handle whole = PolygonPath({{0, 0}, {80, 0}, {80, 60}, {0, 60}});
        Handle quarter = PolygonPath({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
        sys::DrawObject expected = CreatePathRegion(whole, GetPictureTransform(box), false);
        sys::DrawObject white = CreatePathRegion(quarter, GetPictureTransform(box), false);
        DisposeHandleAndClear(&whole);
        DisposeHandleAndClear(&quarter);
        ASSERT_NE(expected, 0u);
        ASSERT_NE(white, 0u);
        sys::CombineRegions(expected, expected, white, sys::kCombineDiff);
        ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
        ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
        sys::CombineRegions(expected, expected, inside.handle, sys::kCombineAnd);
        DisposeShapeRegion(&inside);
        const psjob::Rendered r = Print(box, "picture_transformed");
        ASSERT_EQ(r.status, 0) << r.messages;
        int inked = 0;
        const int wrong = CountMismatches(r, expected, &inked);
        sys::DeleteDrawingObject(expected);
        sys::DeleteDrawingObject(white);
        EXPECT_GT(inked, c.scale < 1 ? 600 : 2500) << "the picture prints";
        EXPECT_EQ(wrong, 0) << "see test-output/picture_transformed.ps";
        EXPECT_NE(job.find(" R0"), std::string::npos) << "placed through its transform";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// An upright picture is placed by its origin and scale.
TEST_F(PsPictures, AnUprightPictureIsPlacedByItsOriginAndScale) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* box = BlackBox(80, 60, true);
    SetPictureField(box, picture_fields::kScaleH, Pt(0.5));
    SetPictureField(box, picture_fields::kScaleV, Pt(1.5));
    SetPictureField(box, picture_fields::kOffsetH, Pt(20));
    SetPictureField(box, picture_fields::kOffsetV, Pt(5));
    InvalidateItemCaches(box, kChangeAll);
    const psjob::Rendered r = Print(box, "picture_upright");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NE(job.find("40 90 31 16 t S"), std::string::npos) << job.substr(job.rfind("vpbpg"));
    // The picture spans 40 x 90 points from (30, 15), cut by the box at 110;
    // its top left quarter (20 x 45) is white.
    EXPECT_GT(r.At(45, 40), 192) << "the white quarter";
    EXPECT_LT(r.At(60, 40), 64);
    EXPECT_LT(r.At(45, 80), 64);
    EXPECT_GT(r.At(75, 80), 192) << "right of the picture";
    EXPECT_GT(r.At(45, 112), 192) << "below the box";
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// On separated plates a colour picture prints on the process plates; on a
// spot plate its area is painted white over what lies under it.
TEST_F(PsPictures, AColourPictureKnocksOutOnASpotPlate) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ASSERT_NE(GetColorAttribute(GetCurrentColorList(), kColorRed, 1), 0u) << "Red is a spot colour";
    ItemRecord* under = AddBox(spread, kItemPlain, FixedRect{Pt(0), Pt(0), Pt(120), Pt(200)});
    under->backgroundColor = kColorRed;
    under->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    PictureBoxRecord* box = BlackBox(60, 60);
    SetPictureField(box, picture_fields::kAngle, Pt(20));
    InvalidateItemCaches(box, kChangeAll);
    struct Plate {
        std::int16_t plate;
        bool picture;  // dark where the picture is
        bool ground;   // dark beside it
    } plates[] = {{kColorBlack, true, false}, {kColorRed, false, true}};
    for (const Plate& p : plates) {
        SCOPED_TRACE(p.plate);
        const psjob::Rendered r = PrintPlate(p.plate, {under, box}, "picture_plate");
        ASSERT_EQ(r.status, 0) << r.messages;
        // (50, 50) lies inside the turned picture, (150, 60) beside the box.
        EXPECT_EQ(r.At(50, 50) < 128, p.picture) << r.At(50, 50);
        EXPECT_EQ(r.At(150, 60) < 128, p.ground) << r.At(150, 60);
        psjob::ExpectRefereed(job, kWidth, kHeight);
    }
}

// A colour picture set to overprint prints on the process plates as one
// that knocks out; on a spot plate it leaves what lies under it instead
// of painting it white.
TEST_F(PsPictures, AnOverprintingColourPicturePrintsOnItsProcessPlates) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ItemRecord* under = AddBox(spread, kItemPlain, FixedRect{Pt(0), Pt(0), Pt(120), Pt(200)});
    under->backgroundColor = kColorRed;
    under->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    PictureBoxRecord* box = BlackBox(60, 60, true);
    ASSERT_GE(GetDataColorClass(box->content), 4);
    const auto plate = [&](std::int16_t id, std::uint8_t code) {
        box->pictureTrapCode = code;
        return PrintPlate(id, {under, box}, "picture_overprint_plate");
    };
    for (const std::int16_t id : {kColorCyan, kColorMagenta, kColorYellow, kColorBlack}) {
        SCOPED_TRACE(id);
        const psjob::Rendered knockout = plate(id, 0), overprint = plate(id, 1);
        ASSERT_EQ(overprint.status, 0) << overprint.messages;
        EXPECT_NE(job.find(" 1 rdstr"), std::string::npos) << "the picture's image";
        EXPECT_EQ(overprint.pixels, knockout.pixels);
    }
    // (50, 50) lies inside the picture, on the red box.
    EXPECT_GT(plate(kColorRed, 0).At(50, 50), 192) << "knocked out";
    EXPECT_LT(plate(kColorRed, 1).At(50, 50), 64) << "the red under it";
    // A composite page has no plate to leave: a grey picture set to
    // overprint prints there too.
    PictureBoxRecord* grey = PictureBox(GreyDib(60, 60, [](int, int) { return 0; }), 60, 60);
    ASSERT_EQ(GetDataColorClass(grey->content), 2);
    grey->pictureTrapCode = 1;
    Take();
    PrintOnPage(std::vector<ItemRecord*>{grey});
    job = Take();
    EXPECT_NE(job.find(" 1 rdstr"), std::string::npos) << "the grey picture's image";
}

// On the plates of a six-ink output the stored raster of a colour picture
// prints each plate's own ink of the six-ink conversion: with a module
// putting pure red on orange ink and pure green on green ink, the orange
// plate carries the red half, the green plate the green half, cyan
// neither; a spot plate knocks the picture out.
TEST_F(PsPictures, ASixInkOutputsPlatesPrintTheirOwnInkOfTheStoredRaster) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const Handle list = CurrentDocument->colorList;
    ColorId inks[6];
    for (int n = 0; n < 6; ++n) {
        inks[n] = FindProcessInkColor(list, kModelHexachrome, n, kFindProcessInkCreate);
        ASSERT_FALSE(inks[n] & kColorIdEndBit);
    }
    test_callbacks::Subscribe(300, [](void* data) -> std::uint32_t {
        struct Record {
            std::uint32_t header[2], handled, purpose;
            FourCharCode model;
        }* record = static_cast<Record*>(data);
        if ((record->purpose & 0xFFFF) == kPurposeSeparation) record->handled = 1, record->model = kModelHexachrome;
        return 0;
    });
    test_callbacks::Subscribe(kCallbackConvertComponents, [](void* data) -> std::uint32_t {
        auto* record = static_cast<ConvertComponentsCallbackRecord*>(data);
        if (record->sourceModel != kModelRgb || record->targetModel != kModelHexachrome) return 0;
        const auto* in = static_cast<const std::uint16_t*>(ColorRequestAddress(record->source));
        auto* out = static_cast<std::uint16_t*>(ColorRequestAddress(record->target));
        for (std::uint32_t i = 0; i < record->count; ++i, in += 3, out += 6) {
            const bool red = in[0] > 60000 && in[1] < 5000 && in[2] < 5000;
            const bool green = in[0] < 5000 && in[1] > 60000 && in[2] < 5000;
            for (int n = 0; n < 6; ++n) out[n] = 0;
            out[4] = red ? 65535 : 0;
            out[5] = green ? 65535 : 0;
        }
        record->handled = 1;
        return 0;
    });
    // Left half red, right half green (a DIB's pixels are blue, green, red).
    std::vector<std::uint8_t> dib = BlackDib(80, 80);
    const int rowBytes = (80 * 3 + 3) / 4 * 4;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) dib[40 + std::size_t(y * rowBytes + 3 * x) + (x < 40 ? 2 : 1)] = 255;
    ItemRecord* under = AddBox(spread, kItemPlain, FixedRect{Pt(0), Pt(0), Pt(120), Pt(200)});
    under->backgroundColor = kColorRed;
    under->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    PictureBoxRecord* box = PictureBox(dib, 80, 80);
    struct Plate {
        std::int16_t plate;
        bool left, right;  // dark in the picture's red and green halves
    } plates[] = {{std::int16_t(inks[4]), true, false},
                  {std::int16_t(inks[5]), false, true},
                  {std::int16_t(inks[0]), false, false},
                  {kColorRed, false, false}};
    for (const Plate& p : plates) {
        SCOPED_TRACE(p.plate);
        const psjob::Rendered r = PrintPlate(p.plate, {under, box}, "picture_six_inks");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.At(40, 60) < 128, p.left) << r.At(40, 60);
        EXPECT_EQ(r.At(80, 60) < 128, p.right) << r.At(80, 60);
        EXPECT_EQ(r.At(150, 60) < 128, p.plate == kColorRed) << "the red box beside the picture";
    }
    test_callbacks::StopHost();
}

// A solid black picture of one colour overprints the yellow box behind
// it: on the yellow plate the yellow stays under the picture's dark
// pixels; the black plate carries the picture.
TEST_F(PsPictures, ASolidBlackPictureOverprintsTheColourBehindIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ItemRecord* under = AddBox(spread, kItemPlain, FixedRect{Pt(0), Pt(0), Pt(120), Pt(200)});
    under->backgroundColor = kColorYellow;
    under->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    PictureBoxRecord* box = BlackBox(80, 80, false, true);
    ASSERT_EQ(GetDataColorClass(box->content), 1);
    SetPictureColor(box, kColorBlack);
    SetPictureField(box, picture_fields::kShade, kFixedOne);
    struct Plate {
        std::int16_t plate;
        bool dark, light;  // inked under the picture's dark and light halves
    } plates[] = {{kColorYellow, true, true}, {kColorBlack, true, false}};
    for (const Plate& p : plates) {
        SCOPED_TRACE(p.plate);
        const psjob::Rendered r = PrintPlate(p.plate, {under, box}, "picture_overprint");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.At(30, 50) < 128, p.dark) << r.At(30, 50);
        EXPECT_EQ(r.At(70, 50) < 128, p.light) << r.At(70, 50);
    }
}

// A box of 180 x 100 points at (10, 10) whose background blends from the
// first colour (at its shade) into the second at the angle.
ItemRecord* BlendBox(SpreadRecord* spread, std::uint16_t first, std::uint16_t second, double angle, double shade = 1) {
    ItemRecord* box = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(190)});
    box->backgroundColor = first;
    box->backgroundShade = static_cast<std::uint32_t>(Pt(shade));
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 2, second, kFixedOne, Pt(angle), 0};
    Handle data = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    EXPECT_TRUE(GetItemBlend(box, nullptr));
    return box;
}

// A blended box prints its blend, on a grey page and on a plate: the box's
// colour at the start of the blend's angle, the second colour at its end,
// halfway between them in the middle, and nothing outside the box.
TEST_F(PsPictures, ABlendPrintsFromItsFirstColourToItsSecond) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        std::uint16_t first, second;
        double angle;
        std::int16_t plate;  // 0 a grey composite
        Point start, end;
    } cases[] = {{"across", kColorBlack, kColorWhite, 0, 0, {12, 60}, {188, 60}},
                 {"upwards", kColorBlack, kColorWhite, 90, 0, {100, 108}, {100, 12}},
                 {"backwards", kColorBlack, kColorWhite, 180, 0, {188, 60}, {12, 60}},
                 {"diagonally", kColorBlack, kColorWhite, 45, 0, {12, 108}, {188, 12}},
                 {"white into black", kColorWhite, kColorBlack, 0, 0, {188, 60}, {12, 60}},
                 {"cyan into yellow on the cyan plate", kColorCyan, kColorYellow, 0, kColorCyan, {12, 60}, {188, 60}},
                 {"cyan into yellow on the yellow plate", kColorCyan, kColorYellow, 0, kColorYellow, {188, 60}, {12, 60}},
                 {"red into green on the red plate", kColorRed, kColorGreen, 0, kColorRed, {12, 60}, {188, 60}},
                 {"red into green on the green plate", kColorRed, kColorGreen, 0, kColorGreen, {188, 60}, {12, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* box = BlendBox(spread, c.first, c.second, c.angle);
        if (c.plate) {
            SetOutputFlags(kPortrait | kPsOutputSeparations);
            GetColorPrintState().plate = c.plate;
            GetColorPrintState().printFlags |= 4u;
        }
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "blend_grey");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_NE(job.find(" blnd"), std::string::npos);
        EXPECT_LT(r.At(c.start.x, c.start.y), 24) << "the first colour where the blend starts";
        EXPECT_GT(r.At(c.end.x, c.end.y), 231) << "the second where it ends";
        EXPECT_NEAR(r.At(100, 60), 128, 16) << "halfway in the middle";
        EXPECT_GT(r.At(195, 60), 250) << "nothing beside the box";
        EXPECT_GT(r.At(100, 115), 250) << "nothing below it";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// In composite colour a blend of process colours blends their inks; one of
// a spot colour or of the registration colour goes out in the custom form,
// a spot colour keeping its ink towards white. Each end prints as a box of
// that colour alone prints (the registration colour at its shade on every
// ink); the middle lies between them.
TEST_F(PsPictures, ABlendPrintsInColour) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    ASSERT_NE(GetColorAttribute(GetCurrentColorList(), kColorRed, 1), 0u) << "Red is a spot colour";
    // Two spot colours are told apart by their names.
    ASSERT_EQ(SetColorName(GetCurrentColorList(), kColorRed, 0, "Red"), 1);
    ASSERT_EQ(SetColorName(GetCurrentColorList(), kColorGreen, 0, "Green"), 1);
    struct Case {
        const char* name;
        std::uint16_t first, second;
        const char* procedure;
        double shade = 1;  // of the first colour
    } cases[] = {{"cyan into yellow", kColorCyan, kColorYellow, "2 blnd"},
                 {"red into white", kColorRed, kColorWhite, "custblnd"},
                 {"black into red", kColorBlack, kColorRed, "custblnd"},
                 {"red into green", kColorRed, kColorGreen, "custblnd"},
                 {"registration at 50 % into white", kColorRegistration, kColorWhite, "custblnd", 0.5}};
    SetColourOutput(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The referees: each colour as a flat box prints it.
        ItemRecord* flat[2] = {};
        for (int i = 0; i < 2; ++i) {
            flat[i] = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10 + 90 * i), Pt(110), Pt(100 + 90 * i)});
            flat[i]->backgroundColor = i == 0 ? c.first : c.second;
            flat[i]->backgroundShade = static_cast<std::uint32_t>(Pt(i == 0 ? c.shade : 1.0));
        }
        Take();
        PrintOnPage(std::vector<ItemRecord*>{flat[0], flat[1]});
        const psjob::Rendered ends = psjob::RunGhostscript(Take(), "ppmraw", kWidth, kHeight);
        ASSERT_EQ(ends.status, 0) << ends.messages;
        for (ItemRecord* item : flat) DisposeItem(item, false);
        ItemRecord* box = BlendBox(spread, c.first, c.second, 0, c.shade);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        const psjob::Rendered r = psjob::RunGhostscript(job, "ppmraw", kWidth, kHeight, "blend_colour");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_NE(job.find(c.procedure), std::string::npos);
        int spread = 0;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const int first = ends.At(50, 60, k), second = ends.At(150, 60, k);
            EXPECT_NEAR(r.At(13, 60, k), first, 10) << "the first colour at the start";
            EXPECT_NEAR(r.At(187, 60, k), second, 10) << "the second at the end";
            const int middle = r.At(100, 60, k);
            // Where the channel changes much it passes between the ends.
            if (std::abs(first - second) > 100) {
                EXPECT_GE(middle, std::min(first, second));
                EXPECT_LE(middle, std::max(first, second));
                ++spread;
                EXPECT_GT(std::abs(middle - first), 25) << "the middle is neither end";
                EXPECT_GT(std::abs(middle - second), 25) << "the middle is neither end";
            }
        }
        EXPECT_GT(spread, 0) << "the two colours differ";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
    SetColourOutput(false);
}

// A blend goes out as its box's blend picture: the picture's save and
// clip, its placement, the two colours and the word that paints it, then
// the picture's ending, in that order; in grey, in process colour and in
// the custom form. A turned box is placed by its matrix. Rough output
// prints no blend.
TEST_F(PsPictures, ABlendPrintsAsThePictureOfItsBox) {
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Case {
        const char* name;
        std::uint16_t first, second;
        bool colour;
        double turn;
        const char* placement;
        const char* procedure;
    } cases[] = {{"grey", kColorBlack, kColorWhite, false, 0, " S\r\n", "0 blnd"},
                 {"process colours", kColorCyan, kColorYellow, true, 0, " S\r\n", "2 blnd"},
                 {"a spot colour", kColorRed, kColorWhite, true, 0, " S\r\n", "custblnd"},
                 {"turned", kColorBlack, kColorWhite, false, 30, " R0\r\n", "0 blnd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetColourOutput(c.colour);
        ItemRecord* box = BlendBox(spread, c.first, c.second, 0);
        box->angle = Pt(c.turn);
        InvalidateItemCaches(box, 0xFFFF);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetColourOutput(false);
        std::size_t at = job.rfind("%%EndSetup");
        ASSERT_NE(at, std::string::npos);
        const std::string page = job.substr(at);
        at = 0;
        for (const char* word : {"mtx1 currentmatrix pop crntc cps\r\ng\r\n", "cps np ", " mif\r\n", c.placement,
                                 c.procedure, "\r\nG\r\n", "rstrscr mtx1 z/pnm 1 def\r\n", "mif setc\r\n"}) {
            const std::size_t found = page.find(word, at);
            ASSERT_NE(found, std::string::npos) << "\"" << word << "\" after " << at << " in\n" << page;
            at = found + std::strlen(word);
        }
        if (psjob::HaveGhostscript()) psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
    // Rough output leaves the blend's picture out, and its flat colour too.
    ItemRecord* box = BlendBox(spread, kColorBlack, kColorWhite, 0);
    OutputSetting() = 0;
    SetOutputFlags(kPortrait);
    Take();
    PrintOnPage(std::vector<ItemRecord*>{box});
    job = Take();
    OutputSetting() = kNormalOutput;
    SetOutputFlags(kPortrait);
    const std::string page = job.substr(job.rfind("vpbpg"));
    EXPECT_EQ(page.find("blnd"), std::string::npos) << page;
    EXPECT_EQ(page.find("crntc"), std::string::npos) << page;
    DisposeItem(box, false);
}

// The blend's picture box lives only while the blend is drawn: it never
// joins the picture list, whose every entry stays a live box, and the
// item's own caches survive it. A picture box with a blend behind its
// picture is drawn on the screen and printed.
TEST_F(PsPictures, ABlendLeavesNoPictureBoxBehind) {
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    PictureBoxRecord* box = BlackBox(20, 20);
    box->flags &= ~0x0001;
    box->backgroundColor = kColorBlack;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const BlendAttachment blend{0, kLinearBlendStyleId, 3, 2, kColorWhite, kFixedOne, Pt(90), 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
    ASSERT_TRUE(GetItemBlend(box, nullptr));
    const std::int32_t live = CountLiveItems();
    const auto listIsSound = [] {
        int n = 0;
        for (PictureBoxRecord* p = GetPictureLruHead(); p && n < 1000; p = AsPictureBox(ItemAt(p->purgeNext)), ++n)
            if (!IsItemRecordInUse(p)) return false;
        return n < 1000;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        EXPECT_NE(job.find("0 blnd"), std::string::npos);
        EXPECT_TRUE(listIsSound());
        EXPECT_EQ(CountLiveItems(), live);
        EXPECT_FALSE(IsBlendPictureBox(nullptr));
        EXPECT_EQ(BlendOutputWord, 0);
    }
    EXPECT_TRUE(IsOnPictureLru(box)) << "the box itself keeps its place on the list";
    DisposeItem(box, false);
    EXPECT_TRUE(listIsSound());
}

// A black-and-white picture paints its dark pixels in the picture colour
// and shade, whatever colour the box's background left set.
TEST_F(PsPictures, ABlackAndWhitePicturePaintsInThePictureColour) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Case {
        const char* name;
        std::uint16_t color;
        double shade;
        int dark;  // the grey its dark pixels print in
    } cases[] = {{"black", kColorBlack, 1.0, 0}, {"black at 50 %", kColorBlack, 0.5, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BlackBox(80, 80, false, true);
        box->flags &= static_cast<std::uint16_t>(~0x0001u);  // a background of 20 % black
        box->backgroundColor = kColorBlack;
        box->backgroundShade = static_cast<std::uint32_t>(Pt(0.2));
        ASSERT_EQ(GetDataColorClass(box->content), 1);
        SetPictureColor(box, c.color);
        SetPictureField(box, picture_fields::kShade, Pt(c.shade));
        const psjob::Rendered r = Print(box, "picture_bitmap");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_NEAR(r.At(30, 50), c.dark, 16) << "the dark half";
        EXPECT_NEAR(r.At(70, 50), 204, 16) << "the light half shows the background";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// A picture drawn from records (a metafile) turns and skews with its
// transform too: its shapes are drawn in the picture's own coordinates.
TEST_F(PsPictures, ATurnedMetafilePicturePrintsWhereTheScreenShowsIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
    box->flags |= 0x0001;
    MetafileBuilder m;
    m.objects = 2;
    m.Brush(sys::MakeColorRef(0, 0, 0)).Select(0).Pen(sys::MakeColorRef(0, 0, 0)).Select(1);
    m.Rectangle(0, 0, 40, 30);  // the top left quarter of an 80 x 60 frame
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 80, 60});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = IntToFixed(60);
    head.boundsRight = IntToFixed(80);
    box->pictureRecord = NewPictureFileRecord(head, "/p/m.wmf");
    ResetPictureFieldsForImport(box);
    SetPictureField(box, picture_fields::kAngle, Pt(35));
    SetPictureField(box, picture_fields::kSkew, Pt(15));
    SetPictureField(box, picture_fields::kOffsetH, Pt(10));
    SetPictureField(box, picture_fields::kOffsetV, Pt(20));
    InvalidateItemCaches(box, kChangeAll);
    Handle quarter = PolygonPath({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    sys::DrawObject expected = CreatePathRegion(quarter, GetPictureTransform(box), false);
    DisposeHandleAndClear(&quarter);
    ASSERT_NE(expected, 0u);
    const psjob::Rendered r = Print(box, "picture_metafile");
    ASSERT_EQ(r.status, 0) << r.messages;
    int inked = 0;
    EXPECT_EQ(CountMismatches(r, expected, &inked), 0) << "see test-output/picture_metafile.ps";
    EXPECT_GT(inked, 800) << "the quarter prints";
    sys::DeleteDrawingObject(expected);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// A picture drawn through the page's procedures keeps the page's matrix,
// colour and current point and clips through clip strings whose save ends
// with the picture: it prints inside its box (and its clipping path), and
// a box printed after it is neither clipped nor recoloured.
TEST_F(PsPictures, ADrawnPictureClipsThroughClipStringsAndPutsThePageBack) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    for (const bool path : {false, true}) {
        SCOPED_TRACE(path ? "with a clipping path" : "clipped to the box");
        PictureBoxRecord* box = MetafileBox(150, 60);  // reaching past the box's right edge
        if (path) Clip(box, PolygonPath({{0, 0}, {60, 0}, {0, 60}}), false);
        InvalidateItemCaches(box, kChangeAll);
        ItemRecord* after = AddBox(spread, kItemPlain, FixedRect{Pt(20), Pt(120), Pt(100), Pt(190)});
        after->backgroundColor = kColorBlack;
        after->backgroundShade = static_cast<std::uint32_t>(Pt(0.5));
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box, after});
        job = Take();
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "picture_drawn");
        ASSERT_EQ(r.status, 0) << r.messages;
        const std::string page = job.substr(job.rfind("vpbpg"));
        // The words in their order, each once.
        std::size_t at = 0;
        for (const char* word : {"mtx1 currentmatrix pop crntc cps\r\n", "(cps np", ")strtp\r\n",
                                 "rstrscr mtx1 z/pnm 1 def\r\n", "endp\r\n", "mif setc\r\n"}) {
            const std::size_t found = page.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " after " << at << " in " << page;
            at = found + 1;
        }
        EXPECT_EQ(page.find("endp", page.find("endp") + 1), std::string::npos) << "one end for both clips";
        // Inside the box (and its path) the picture prints; past the box it does not.
        EXPECT_LT(r.At(20, 20), 64);
        EXPECT_EQ(r.At(50, 50) < 64, !path) << "outside the path";
        EXPECT_GT(r.At(112, 15), 192) << "past the box";
        // The box after it, in its own 50 %, wholly.
        EXPECT_NEAR(r.At(130, 30), 128, 28);
        EXPECT_NEAR(r.At(180, 90), 128, 28);
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
        DisposeItem(after, false);
    }
}

// A clipping path too long for one PostScript string clips inside a save of
// its own, ended with the picture: the picture prints inside the path and
// the box after it prints whole.
TEST_F(PsPictures, AClippingPathTooLongForAStringClipsInsideASave) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* box = MetafileBox(150, 60);
    // A circle of radius 25 about (30, 30) through 4,000 points.
    std::vector<FixedPoint> points;
    for (int i = 0; i <= 4000; ++i) {
        const double a = 2 * std::acos(-1.0) * (i % 4000) / 4000;
        points.push_back(FixedPoint{Pt(30 + 25 * std::sin(a)), Pt(30 + 25 * std::cos(a))});
    }
    Clip(box, PointsToPath(points.data(), static_cast<std::int32_t>(points.size())), false);
    InvalidateItemCaches(box, kChangeAll);
    ItemRecord* after = AddBox(spread, kItemPlain, FixedRect{Pt(20), Pt(120), Pt(100), Pt(190)});
    after->backgroundColor = 1;
    after->backgroundShade = static_cast<std::uint32_t>(Pt(0.5));
    Take();
    PrintOnPage(std::vector<ItemRecord*>{box, after});
    job = Take();
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "picture_long_clip");
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::string page = job.substr(job.rfind("vpbpg"));
    const std::size_t save = page.find("mtx1 currentmatrix pop crntc cps\r\ng\r\ncps np");
    EXPECT_EQ(page.find("strtp"), std::string::npos) << "the path is no clip string";
    EXPECT_NE(save, std::string::npos) << "the path's clip in a save";
    EXPECT_NE(page.find("rstrscr mtx1 z/pnm 1 def\r\nG\r\nmif setc", save), std::string::npos) << "ended";
    EXPECT_LT(r.At(41, 41), 64) << "inside the circle";
    EXPECT_GT(r.At(14, 14), 192) << "outside it";
    EXPECT_NEAR(r.At(130, 30), 128, 28) << "the box after it";
    EXPECT_NEAR(r.At(180, 90), 128, 28);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// In EPS export a drawn picture holds inside a save of its own, with its
// clip written directly; the font in force is forgotten after it, since the
// save ends any font the picture chose.
TEST_F(PsPictures, InEpsExportADrawnPictureHoldsInsideASave) {
    PictureBoxRecord* box = MetafileBox(150, 60);
    Header();
    BeginPage();
    PsDrawingPort drawing;
    drawing.Open(kWidth, kHeight);
    drawing.port.drawingProcs = &drawing.procs;
    ResetPsDrawingState(&drawing.port);
    PrintDeviceKind() = kDevicePostScript;
    Take();
    Store<std::int16_t>(414, 3);  // a font in force: number 3, plain
    Store<std::uint16_t>(416, 0);
    EpsOutputMode = 1;
    WritePictureToPostScript(box);
    EpsOutputMode = 0;
    PrintDeviceKind() = kDeviceScreen;
    drawing.Close();
    const std::string out = Take();
    const std::size_t save = out.find("mtx1 currentmatrix pop crntc cps\r\ng\r\ncps np");
    const std::size_t end = out.find("G\r\nrstrscr mtx1 z/pnm 1 def\r\nmif setc\r\n");
    EXPECT_NE(save, std::string::npos) << out;
    EXPECT_NE(end, std::string::npos) << out;
    EXPECT_LT(save, end);
    EXPECT_EQ(out.find("strtp"), std::string::npos) << "no clip string";
    std::int16_t font = 0;
    std::memcpy(&font, Settings() + 414, 2);
    EXPECT_EQ(font, -1) << "no font in force";
    DisposeItem(box, false);
}

// A grey picture prints in its picture colour and shade on the box's
// background, as the screen shows it: on a grey page, in colour (four ink
// planes) and on the plates. Its left half is black, its right half white;
// the black takes the picture colour in place of the background.
TEST_F(PsPictures, AGreyPicturePrintsInItsPictureColourOnItsBackground) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    struct Case {
        const char* name;
        std::uint16_t color;
        double shade;
        bool colour;         // a composite page in colour
        std::int16_t plate;  // 0 a composite page
        int dark[3], light[3];  // what the black and the white halves print as; -1 as the colour does
    } cases[] = {
        {"black on a grey page", kColorBlack, 1.0, false, 0, {0, 0, 0}, {204, 204, 204}},
        {"black at 50 % on a grey page", kColorBlack, 0.5, false, 0, {128, 128, 128}, {204, 204, 204}},
        {"cyan in colour", kColorCyan, 1.0, true, 0, {-1, -1, -1}, {204, 204, 204}},
        {"cyan on the cyan plate", kColorCyan, 1.0, false, kColorCyan, {0, 0, 0}, {255, 255, 255}},
        {"cyan on the black plate", kColorCyan, 1.0, false, kColorBlack, {255, 255, 255}, {204, 204, 204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = PictureBox(GreyDib(80, 80, [](int x, int) { return x < 40 ? 0 : 255; }), 80, 80);
        ASSERT_EQ(GetDataColorClass(box->content), 2);
        box->flags &= static_cast<std::uint16_t>(~0x0001u);  // a background of 20 % black
        box->backgroundColor = kColorBlack;
        box->backgroundShade = static_cast<std::uint32_t>(Pt(0.2));
        SetPictureColor(box, c.color);
        SetPictureField(box, picture_fields::kShade, Pt(c.shade));
        SetColourOutput(c.colour);
        if (c.plate) {
            SetOutputFlags(kPortrait | kPsOutputSeparations);
            GetColorPrintState().plate = c.plate;
            GetColorPrintState().printFlags |= 4u;
        }
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        SetColourOutput(false);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        const psjob::Rendered r = psjob::RunGhostscript(job, "ppmraw", kWidth, kHeight, "picture_grey");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(job.find("T 4 clrimg") != std::string::npos, c.colour) << "four planes only in colour";
        EXPECT_EQ(job.find("bmp\n"), std::string::npos) << "written as an image of its own";
        // The referee of a colour: a flat box of it.
        int flat[3] = {};
        if (c.dark[0] < 0) {
            ItemRecord* swatch = AddBox(spread, kItemPlain, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)});
            swatch->backgroundColor = c.color;
            swatch->backgroundShade = static_cast<std::uint32_t>(Pt(c.shade));
            SetColourOutput(c.colour);
            Take();
            PrintOnPage(std::vector<ItemRecord*>{swatch});
            SetColourOutput(false);
            const psjob::Rendered f = psjob::RunGhostscript(Take(), "ppmraw", kWidth, kHeight);
            ASSERT_EQ(f.status, 0) << f.messages;
            for (int k = 0; k < 3; ++k) flat[k] = f.At(50, 50, k);
            DisposeItem(swatch, false);
        }
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(r.At(30, 50, k), c.dark[k] < 0 ? flat[k] : c.dark[k], 16) << "the black half";
            EXPECT_NEAR(r.At(70, 50, k), c.light[k], 16) << "the white half";
        }
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// The picture's contrast changes what prints: high contrast takes the
// dark grey (level 50) to black and the light grey (level 205) to white,
// in a grey picture (its curve on the ink) and in a colour one (on red,
// green and blue).
TEST_F(PsPictures, APicturesContrastApplies) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (const bool colour : {false, true}) {
        for (const std::uint8_t contrast : {0, 1}) {
            SCOPED_TRACE(std::string(colour ? "colour" : "grey") + (contrast ? ", high contrast" : ""));
            const auto level = [](int x, int) { return x < 40 ? 50 : 205; };
            PictureBoxRecord* box = colour ? PictureBox(RgbDib(80, 80, level), 80, 80)
                                           : PictureBox(GreyDib(80, 80, level), 80, 80);
            box->pictureSettings[picture_fields::kContrastKind] = contrast;
            box->pictureSettings[picture_fields::kContrastModel] = 1;
            const psjob::Rendered r = Print(box, "picture_contrast");
            ASSERT_EQ(r.status, 0) << r.messages;
            EXPECT_NEAR(r.At(30, 50), contrast ? 0 : 50, 16) << "the dark half";
            EXPECT_NEAR(r.At(70, 50), contrast ? 255 : 205, 16) << "the light half";
            psjob::ExpectRefereed(job, kWidth, kHeight);
            DisposeItem(box, false);
        }
    }
}

// A picture much larger than its box writes only the rows and columns the
// box shows, with one pixel of margin, in every data form, and they print
// where the screen shows them: a black stripe down columns 150 to 159 and
// a band across rows 80 to 89 of a 400 x 300 picture moved 100 points left
// and 50 up.
// The Clean 8-bit row decoder keeps its counters in the prolog's dictionary;
// they must not take the names of the prolog's own words, or the pen word of
// the next outline leaves its numbers on the stack.
TEST_F(PsPictures, AnOutlineAfterACleanEightBitPictureSetsItsPen) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* picture = PictureBox(GreyDib(40, 40, [](int x, int) { return x < 20 ? 0 : 255; }), 40, 40);
    auto* empty = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(120), Pt(110), Pt(190)}));
    empty->flags &= static_cast<std::uint16_t>(~0x0001u);
    empty->backgroundColor = kColorWhite;
    empty->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(empty, kChangeAll);
    SetOutputFlags(kPortrait | (kPsDataClean8Bit << kPsDataFormatShift));
    Take();
    PrintOnPage(std::vector<ItemRecord*>{picture, empty});
    job = Take();
    SetOutputFlags(kPortrait);
    ASSERT_NE(job.find(".5 crs"), std::string::npos);
    psjob::ExpectRefereed(job, kWidth, kHeight);
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "");
    EXPECT_EQ(r.messages.find("STACK-LEFT"), std::string::npos) << r.messages;
}

TEST_F(PsPictures, ALargePictureWritesOnlyWhatItsBoxShows) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        std::uint32_t format;
        bool runLength;
        bool bitmap;
        bool runLengthRows = false;
    } cases[] = {{"ASCII", kPsDataHex, false, false},
                 {"rows stored run-length encoded", kPsDataHex, false, false, true},
                 {"binary", kPsDataBinary, false, false},
                 {"binary, run-length", kPsDataBinary, true, false},
                 {"clean 8-bit", kPsDataClean8Bit, false, false},
                 {"a bitmap, binary", kPsDataBinary, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stripe = [](int x, int y) { return (x >= 150 && x < 160) || (y >= 80 && y < 90) ? 0 : 255; };
        PictureBoxRecord* box = PictureBox(c.runLengthRows ? RunLengthDib(GreyDib(400, 300, stripe), 400, 300)
                                                           : GreyDib(400, 300, stripe),
                                           400, 300);
        ASSERT_EQ(GetDataColorClass(box->content), 2);
        BitmapRowLayout layout;
        ASSERT_TRUE(GetBitmapRowLayout(box->content, &layout));
        ASSERT_EQ(layout.format, c.runLengthRows ? kRowsRle8 : kRowsPlain);
        if (c.bitmap) {
            // The same stripe in one bit a pixel.
            std::vector<std::uint8_t> dib = HalfBlackBitmap(400, 300);
            const int rowBytes = (400 + 31) / 32 * 4;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400; ++x) {
                    std::uint8_t& b = dib[48 + std::size_t(y * rowBytes + x / 8)];
                    const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
                    b = stripe(x, 299 - y) ? std::uint8_t(b | bit) : std::uint8_t(b & ~bit);  // stored from the bottom
                }
            DisposeItem(box, false);
            box = PictureBox(dib, 400, 300);
            ASSERT_EQ(GetDataColorClass(box->content), 1);
        }
        SetPictureField(box, picture_fields::kOffsetH, Pt(-100));
        SetPictureField(box, picture_fields::kOffsetV, Pt(-50));
        InvalidateItemCaches(box, kChangeAll);
        SetOutputFlags(kPortrait | (c.format << kPsDataFormatShift));
        if (c.runLength) SetPsStreamFlags(kPsStreamRunLength);
        const psjob::Rendered r = Print(box, "picture_cropped");
        SetOutputFlags(kPortrait);
        SetPsStreamFlags(0);
        ASSERT_EQ(r.status, 0) << r.messages;
        // The box's inside (98 points from (11, 11)) shows columns 100 to
        // 198 and rows 50 to 148: with the margin 100 of each from 99 and 49.
        EXPECT_NE(job.find("100 100 10 10 t S\r\n"), std::string::npos);
        const std::string size = c.bitmap ? "100 100 F[100 0 0 100 0 0] 13 1 rdstr" : "100 100 8[100 0 0 100 0 0] 100 1 rdstr";
        EXPECT_NE(job.find(size), std::string::npos) << job.substr(job.rfind("vpbpg"), 400);
        // Columns 150 to 159 lie 50 points into the box.
        EXPECT_GT(r.At(56, 60), 192) << "left of the stripe";
        EXPECT_LT(r.At(64, 60), 64) << "the stripe";
        EXPECT_GT(r.At(73, 60), 192) << "right of it";
        EXPECT_GT(r.At(64, 115), 192) << "nothing below the box";
        // Rows 80 to 89 lie 30 points into it.
        EXPECT_GT(r.At(30, 36), 192) << "above the band";
        EXPECT_LT(r.At(30, 45), 64) << "the band";
        EXPECT_GT(r.At(30, 54), 192) << "below it";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// Modules hear of each picture written as an image, with its box.
struct PictureImageRecord {
    CallbackHeader header;
    ItemRecord* item;
};
ItemRecord* gHeardItem = nullptr;
int gHeard = 0;
TEST_F(PsPictures, ModulesHearOfEachPictureImage) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    test_callbacks::Listen({119}, [](std::int16_t, void* record) {
        gHeardItem = static_cast<const PictureImageRecord*>(record)->item;
        ++gHeard;
    });
    PictureBoxRecord* box = BlackBox(50, 50);
    const psjob::Rendered r = Print(box, "");
    test_callbacks::StopHost();
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(gHeard, 1);
    EXPECT_EQ(gHeardItem, box);
    gHeardItem = nullptr;
    gHeard = 0;
}

// Installed with the page output, the picture output is what a picture box
// drawn through the display reaches on PostScript, and a page with one
// picture box prints its picture once.
TEST_F(PsPictures, APictureBoxPrintsItsPictureOnceAlsoThroughTheDisplay) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    SetPostScriptPictureWriter(nullptr);
    InstallPageOutput();
    test_callbacks::Listen({119}, [](std::int16_t, void*) { ++gHeard; });
    PictureBoxRecord* box = BlackBox(50, 50);
    gHeard = 0;
    const psjob::Rendered r = Print(box, "");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(gHeard, 1) << "a page of one picture box";
    gHeard = 0;
    Header();
    BeginPage();
    {
        PsDrawingPort drawing;
        drawing.Open(kWidth, kHeight);
        drawing.port.drawingProcs = &drawing.procs;
        ResetPsDrawingState(&drawing.port);
        PrintDeviceKind() = kDevicePostScript;
        DrawPictureBoxContent(box, 0, false);
        PrintDeviceKind() = kDeviceScreen;
        drawing.Close();
    }
    EndPage();
    job = Take();
    test_callbacks::StopHost();
    EXPECT_EQ(gHeard, 1) << "drawn through the display";
    gHeard = 0;
}

// A grey picture with a screen of its own sets it inside the picture's
// save, so that the page keeps its own; a colour picture keeps the page's
// screen.
TEST_F(PsPictures, AGreyPicturePrintsWithItsOwnScreen) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        const auto level = [](int, int) { return 128; };
        PictureBoxRecord* box = colour ? PictureBox(RgbDib(80, 80, level), 80, 80)
                                       : PictureBox(GreyDib(80, 80, level), 80, 80);
        box->pictureSettings[picture_fields::kHalftoneFlags] = 7;
        box->pictureSettings[picture_fields::kHalftoneFunction] = 1;  // lines
        SetPictureField(box, picture_fields::kScreenFrequency, Pt(20));
        SetPictureField(box, picture_fields::kScreenAngle, Pt(0));
        const psjob::Rendered r = Print(box, "picture_screen");
        ASSERT_EQ(r.status, 0) << r.messages;
        const std::string page = job.substr(job.rfind("vpbpg"));
        const std::size_t screen = page.find(" T vpscrn"), image = page.find("image\n");
        ASSERT_NE(image, std::string::npos);
        if (colour) {
            EXPECT_EQ(screen, std::string::npos) << page.substr(0, image);
        } else {
            ASSERT_NE(screen, std::string::npos) << page.substr(0, image);
            EXPECT_LT(screen, image);
            EXPECT_NE(page.substr(0, screen).rfind("-1 T "), std::string::npos) << "the page's plate, a picture's screen";
        }
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

}  // namespace

// In composite colour a blend of two spot colours keeps both inks, so that a
// device that separates makes the two plates a separated job prints; one
// spot colour into white keeps its single ink.
TEST_F(PsPictures, ASpotIntoSpotBlendKeepsBothInksInComposite) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const Handle list = CurrentDocument->colorList;
    ASSERT_EQ(SetColorName(list, kColorRed, 0, "Rot"), 1);
    ASSERT_EQ(SetColorName(list, kColorGreen, 0, "Gruen"), 1);
    ASSERT_NE(GetColorAttribute(list, kColorGreen, 1), 0u) << "Green is a spot colour";
    // Reports each colour space of several inks and each custom colour the
    // job sets, by name.
    const std::string spy =
        "/setcolorspace{dup type/arraytype eq{dup 0 get/DeviceN eq{(inks:)print dup 1 get{( )print print}forall()=}if}if"
        " systemdict/setcolorspace get exec}bind def\n"
        "/setcustomcolor{(custom: )print 1 index 4 get print()= systemdict/setcustomcolor known"
        "{systemdict/setcustomcolor get exec}{pop pop}ifelse}bind def\n";
    struct {
        const char* name;
        std::uint16_t second;
        const char* report;
    } cases[] = {{"red into green", kColorGreen, "inks: Rot Gruen\n"}, {"red into white", kColorWhite, "custom: Rot\n"}};
    SetColourOutput(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* box = BlendBox(spread, kColorRed, c.second, 0);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        const psjob::Rendered r = psjob::RunGhostscript(spy + job, "nullpage", kWidth, kHeight);
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_NE(r.messages.find(c.report), std::string::npos) << r.messages;
        EXPECT_EQ(r.messages.find("inks:"), r.messages.rfind("inks:"));
        DisposeItem(box, false);
    }
    SetColourOutput(false);
}
