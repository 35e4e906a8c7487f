// The OPI comments in front of pictures printed from their files: what
// they name and measure, the clip comment of each box shape, the colour
// comments of grey and bitmap pictures, and the OPI settings that leave
// the data out. Ghostscript runs each job.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/default_colours.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "model/tagged_data.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "print/opi_comments.h"
#include "print/picture_output.h"
#include "print/postscript_stream.h"
#include "tests/model/item_document_test.h"
#include "tests/pictures/tiff_builder.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/print/tiff_picture_job.h"

namespace {

using tiffjob::AsciiEntry;
using tiffjob::GreyTiff;

// The line of the job that begins with the comment, without its CR LF;
// empty when there is none.
std::string LineOf(const std::string& job, const std::string& comment) {
    const std::size_t at = job.find("\r\n" + comment);
    if (at == std::string::npos) return {};
    const std::size_t end = job.find("\r\n", at + 2);
    return job.substr(at + 2, end - at - 2);
}

// The numbers of a comment's line and of its "%%+" continuations.
std::vector<double> NumbersOf(const std::string& job, const std::string& comment) {
    std::vector<double> out;
    std::size_t at = job.find("\r\n" + comment);
    if (at == std::string::npos) return out;
    std::string text = job.substr(at + 2 + comment.size());
    text = text.substr(0, text.find("\r\n"));
    std::size_t next = at + 2 + comment.size() + text.size() + 2;
    while (job.compare(next, 4, "%%+ ") == 0) {
        const std::size_t end = job.find("\r\n", next);
        text += " " + job.substr(next + 4, end - next - 4);
        next = end + 2;
    }
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        char* rest = nullptr;
        const double value = std::strtod(word.c_str(), &rest);
        if (*rest == 0) out.push_back(value);
    }
    return out;
}

class PsOpiComments : public tiffjob::TiffPictureJob {};

// A rectangular box with a 300 x 200 pixel TIFF names the file, its size,
// the crop (what the box's inside, 1 pt within its edge, shows of the file
// laid from that inside's corner, with a pixel to spare) and where it lands
// on the page (in page coordinates from the lower left), clips to the
// inside with square corners, gives the grey picture's colour (a spot
// colour at half shade), resolution and type, and opens the object its
// image data goes in.
TEST_F(PsOpiComments, ARectangularBoxWithAGreyTiffIsDescribedInPageCoordinates) {
    const std::string path = Write("grey.tif", GreyTiff(300, 200, 1, 8));
    PictureBoxRecord* box = TiffBox(path, 2);
    const ColorId spot = AddNewColor(CurrentDocument->colorList);
    ASSERT_EQ(SetColorName(CurrentDocument->colorList, spot, 0, "Spot (Red)"), 1);
    SetPictureColor(box, spot);
    SetPictureField(box, picture_fields::kShade, 0x8000);
    const std::string job = Print(box);
    EXPECT_EQ(LineOf(job, "%ALDImageFileName:"), "%ALDImageFileName: " + path);
    EXPECT_EQ(LineOf(job, "%ALDImageDimensions:"), "%ALDImageDimensions: 300 200 ");
    EXPECT_EQ(LineOf(job, "%ZVKImageClip:"), "%ZVKImageClip: rectangle 11 11 11 109 109 109 109 11 0 0 ");
    // Pixels of 144 dpi are half a point each, whatever the preview's frame:
    // the box's 98-point inside shows 196 of them, grown by one.
    EXPECT_EQ(LineOf(job, "%ALDImageCropRect:"), "%ALDImageCropRect: 0 0 197 197 ");
    EXPECT_EQ(LineOf(job, "%ALDImageCropFixed:"), "%ALDImageCropFixed: 0 0 197 197 ");
    EXPECT_EQ(LineOf(job, "%ALDImagePosition:"), "%ALDImagePosition: 11 10.5 11 109 109.5 109 109.5 10.5 ");
    const std::string colour = LineOf(job, "%ALDImageColor:");
    EXPECT_EQ(NumbersOf(job, "%ALDImageColor:").size(), 4u) << colour;
    EXPECT_NE(colour.find(" (Spot \\(Red\\))"), std::string::npos) << colour;
    EXPECT_EQ(LineOf(job, "%ALDImageColorType:"), "%ALDImageColorType: Spot");
    EXPECT_EQ(LineOf(job, "%ALDImageTint:"), "%ALDImageTint: .5 ");
    EXPECT_EQ(LineOf(job, "%ALDImageGrayMap:"), "") << "no contrast, not negative";
    EXPECT_EQ(LineOf(job, "%ALDImageResolution:"), "%ALDImageResolution: 144 144 ");
    EXPECT_EQ(LineOf(job, "%ALDImageType:"), "%ALDImageType: 1 8 ");
    // The comments stand in the default matrix, the image in the page's.
    const std::size_t opened = job.find("/opimtx matrix currentmatrix def matrix defaultmatrix z\r\n");
    const std::size_t object = job.find("%%BeginObject: image\r\nopimtx z\r\n");
    const std::size_t binary = job.find("%%BeginBinary:"), endBinary = job.find("%%EndBinary\r\n");
    const std::size_t closed = job.find("%%EndObject\r\n");
    ASSERT_NE(opened, std::string::npos);
    EXPECT_LT(opened, job.find("%ALDImageFileName:"));
    EXPECT_LT(job.find("%ALDImageType:"), object);
    EXPECT_LT(object, binary) << "the data is in a binary section even in ASCII output";
    EXPECT_LT(binary, endBinary);
    EXPECT_LT(endBinary, closed);
    EXPECT_NE(closed, std::string::npos);
}

// The page mapping: the page's own corner to the origin with the vertical
// axis turned up, a turned page's axes exchanged, the page flips, the
// scale, and the tiling transform while it is active.
TEST_F(PsOpiComments, PointsMapOntoThePrintedPage) {
    const struct Case {
        const char* name;
        OpiPageMapping page;
        double h, v, pageH, pageV;
    } cases[] = {
        {"upright", {IntToFixed(20), IntToFixed(10), IntToFixed(120), IntToFixed(210)}, 30, 40, 20, 80},
        {"turned", {IntToFixed(20), IntToFixed(10), IntToFixed(120), IntToFixed(210), 0x10000, false}, 30, 40, 80, 180},
        {"flipped across", {IntToFixed(20), IntToFixed(10), IntToFixed(120), IntToFixed(210), 0x10000, true, true}, 30, 40, 180, 80},
        {"flipped down", {IntToFixed(20), IntToFixed(10), IntToFixed(120), IntToFixed(210), 0x10000, true, false, true}, 30, 40, 20, 20},
        {"at half size", {0, 0, IntToFixed(100), IntToFixed(100), 0x8000}, 30, 40, 15, 30},
        {"tiled, axes swapped", {0, 0, IntToFixed(100), IntToFixed(100), 0x10000, true, false, false, true, 0x20000, 0x10000,
                                 IntToFixed(5), IntToFixed(7), 1}, 30, 40, -35, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedPoint p{IntToFixed(std::int32_t(c.v)), IntToFixed(std::int32_t(c.h))};
        TransformPointsToPage(&p, 1, c.page);
        EXPECT_NEAR(FixedToDouble(p.h), c.pageH, 1e-3);
        EXPECT_NEAR(FixedToDouble(p.v), c.pageV, 1e-3);
    }
}

// Clip comments: a polygon box lists its points on "%%+" lines of at most
// 255 characters; a curved box has none; an oval clips to a rectangle with
// its size as the corner radii; the corner shape is drawn with arcs, and a
// frame wider than its radius gives finite numbers.
TEST_F(PsOpiComments, EachBoxShapeHasItsClipComment) {
    const std::string path = Write("grey.tif", GreyTiff(60, 40, 1, 8));
    {
        SCOPED_TRACE("a polygon of 80 points");
        PictureBoxRecord* box = TiffBox(path, 2);
        std::vector<FixedPoint> points;
        for (int i = 0; i < 80; ++i) {
            const double a = 2 * M_PI * i / 80;
            points.push_back({Pt(60 + 45 * std::sin(a)), Pt(60 + 45 * std::cos(a))});
        }
        points.push_back(points.front());
        box->shape = kShapePathBox;
        SetItemPath(box, PointsToPath(points.data(), std::int32_t(points.size())));
        InvalidateItemCaches(box, kChangeAll);
        const std::string job = Print(box);
        const std::string line = LineOf(job, "%ZVKImageClip:");
        ASSERT_EQ(line.rfind("%ZVKImageClip: polygon ", 0), 0u) << line;
        const std::vector<double> numbers = NumbersOf(job, "%ZVKImageClip: polygon");
        ASSERT_GE(numbers.size(), 1u);
        const auto count = std::size_t(numbers[0]);
        EXPECT_GE(count, 80u);
        EXPECT_EQ(numbers.size(), 1 + 2 * count) << "every point's two numbers";
        std::size_t at = job.find("\r\n%ZVKImageClip:") + 2, continued = 0;
        for (;;) {
            const std::size_t end = job.find("\r\n", at);
            EXPECT_LE(end - at, 255u);
            at = end + 2;
            if (job.compare(at, 4, "%%+ ") != 0) break;
            ++continued;
        }
        EXPECT_GE(continued, 2u);
        for (std::size_t i = 1; i + 1 < numbers.size(); i += 2) {
            EXPECT_NEAR(numbers[i], 60, 46);
            EXPECT_NEAR(numbers[i + 1], 120 - 60, 46) << "page coordinates from the lower left";
        }
        DisposeItem(box, false);
    }
    {
        SCOPED_TRACE("a curved box");
        PictureBoxRecord* box = TiffBox(path, 2);
        box->shape = kShapePathBox;
        Handle curve = NewEmptyPath();
        // Four smooth anchors round the box's middle, each between its two
        // control points.
        std::vector<FixedPoint> bezier;
        for (int i = 0; i < 4; ++i) {
            const double a = M_PI / 2 * i, ch = std::cos(a), cv = std::sin(a);
            const double h = 60 + 45 * ch, v = 60 + 45 * cv;
            bezier.push_back({Pt(v - 25 * ch), Pt(h + 25 * cv)});
            bezier.push_back({Pt(v), Pt(h)});
            bezier.push_back({Pt(v + 25 * ch), Pt(h - 25 * cv)});
        }
        PathAddSubPathWithPoints(curve, bezier.data(), 12, 12, 0, kSubPathBezier);
        PathData(curve)->flags |= kPathClosed | kPathHasCurves;
        UpdatePathBounds(curve);
        SetItemPath(box, curve);
        InvalidateItemCaches(box, kChangeAll);
        const std::string job = Print(box);
        EXPECT_EQ(job.find("%ZVKImageClip:"), std::string::npos);
        EXPECT_NE(job.find("%ALDImageFileName:"), std::string::npos);
        DisposeItem(box, false);
    }
    {
        SCOPED_TRACE("an oval");
        PictureBoxRecord* box = TiffBox(path, 2);
        box->shape = kShapeOval;
        InvalidateItemCaches(box, kChangeAll);
        EXPECT_EQ(LineOf(Print(box), "%ZVKImageClip:"), "%ZVKImageClip: rectangle 11 11 11 109 109 109 109 11 98 98 ");
        DisposeItem(box, false);
    }
    for (const double frame : {2.0, 30.0}) {
        SCOPED_TRACE("the corner shape, frame " + std::to_string(frame));
        PictureBoxRecord* box = TiffBox(path, 2);
        box->shape = kShapeConcaveRect;
        box->cornerRadius = Pt(40);
        box->frameWidth = Pt(frame);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        InvalidateItemCaches(box, kChangeAll);
        const std::string job = Print(box);
        const std::string line = LineOf(job, "%ZVKImageClip:");
        ASSERT_EQ(line.rfind("%ZVKImageClip: general ", 0), 0u) << line;
        EXPECT_NE(line.find(" moveto"), std::string::npos);
        EXPECT_EQ(job.find("nan"), std::string::npos);
        EXPECT_EQ(job.find("inf"), std::string::npos);
        const std::vector<double> numbers = NumbersOf(job, "%ZVKImageClip: general");
        // P0, then four times two points, the radius and a point.
        ASSERT_EQ(numbers.size(), 2u + 4 * 7) << job.substr(job.find("%ZVKImageClip:"), 600);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(numbers[2 + 7 * i + 4], 20) << "half the corner value";
        EXPECT_DOUBLE_EQ(numbers[0], 11 + frame) << "P0 lies on the shape's left side, inside the frame";
        EXPECT_NEAR(numbers.back(), numbers[1], 1e-3) << "the shape closes where it began";
        DisposeItem(box, false);
    }
}

// Texts from the file, the item and modules become one comment line each:
// a line break in them would put the rest into the PostScript program.
TEST_F(PsOpiComments, LineBreaksInNamedTextsStayOutOfTheProgram) {
    const std::string path =
        Write("two\r\nlines.tif", GreyTiff(30, 20, 1, 8, {AsciiEntry(32781, "ID 7\rserver\nside")}));
    PictureBoxRecord* box = TiffBox(path, 2);
    const std::string comments = "set by\na module";
    Handle h = AllocateHandle(std::int32_t(comments.size() + 1));
    std::memcpy(DerefHandle(h), comments.c_str(), comments.size() + 1);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("ZOPI"), h), kTaggedDone);
    const std::string job = Print(box);
    EXPECT_EQ(LineOf(job, "%ALDImageFileName:"), "%ALDImageFileName: " + folder_ + "/twolines.tif");
    EXPECT_EQ(LineOf(job, "%ALDImageID:"), "%ALDImageID: ID 7serverside");
    EXPECT_EQ(LineOf(job, "%ALDObjectComments:"), "%ALDObjectComments: set bya module");
}

// The grey map of a negative grey picture: one entry per level the file's
// samples have, 17 to a line, each level times 257; 16-bit samples are
// mapped as 8-bit ones.
TEST_F(PsOpiComments, ANegativePictureWritesItsGreyMap) {
    const struct Case {
        int bits, samples, entries;
        std::uint8_t colourClass;
    } cases[] = {{8, 1, 256, 2}, {4, 1, 16, 2}, {16, 1, 256, 2}, {1, 1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        PictureBoxRecord* box = TiffBox(Write("g" + std::to_string(c.bits) + ".tif", GreyTiff(20, 10, c.samples, c.bits)),
                                        c.colourClass);
        box->pictureFlags |= kPictureNegative;
        const std::string job = Print(box);
        const std::vector<double> map = NumbersOf(job, "%ALDImageGrayMap:");
        ASSERT_EQ(map.size(), std::size_t(c.entries)) << LineOf(job, "%ALDImageGrayMap:");
        // A min-is-black file keeps the levels from 255 down; a bilevel
        // (min-is-white) file has them inverted.
        const bool minIsWhite = c.bits == 1;
        EXPECT_EQ(map.front(), minIsWhite ? 0 : 65535);
        EXPECT_EQ(map.back(), minIsWhite ? 65535 : 0);
        for (const double v : map) EXPECT_EQ(std::fmod(v, 257), 0);
        const std::size_t at = job.find("%ALDImageGrayMap:");
        const std::string first = job.substr(at, job.find("\r\n", at) - at);
        std::istringstream words(first.substr(18));
        int n = 0;
        for (std::string w; words >> w;) ++n;
        EXPECT_EQ(n, std::min(c.entries, 17));
        DisposeItem(box, false);
    }
}

// A colour TIFF gets no colour comments of its own but its resolution and
// sample layout.
TEST_F(PsOpiComments, AColourTiffHasNoPictureColour) {
    PictureBoxRecord* box = TiffBox(Write("rgb.tif", GreyTiff(30, 20, 3, 8)), 4);
    const std::string job = Print(box);
    EXPECT_EQ(job.find("%ALDImageColor:"), std::string::npos);
    EXPECT_EQ(job.find("%ALDImageColorType:"), std::string::npos);
    EXPECT_EQ(LineOf(job, "%ALDImageResolution:"), "%ALDImageResolution: 144 144 ");
    EXPECT_EQ(LineOf(job, "%ALDImageType:"), "%ALDImageType: 3 8 ");
}

// "Omit TIFF" and "Omit TIFF & EPS" leave the data to the OPI server: the
// save, the clip and the comments, the object closed at once, the restore.
TEST_F(PsOpiComments, OmitTiffWritesTheCommentsWithoutTheData) {
    for (const std::uint32_t setting : {1u, 2u}) {
        SCOPED_TRACE(setting);
        PictureBoxRecord* box = TiffBox(Write("grey.tif", GreyTiff(300, 200, 1, 8)), 2);
        SetOutputFlags(kPortrait | (setting << kJobOpiShift));
        const std::string job = Print(box);
        SetOutputFlags(kPortrait);
        const std::size_t save = job.find("\r\nsave\r\n"), object = job.find("%%BeginObject: image\r\nopimtx z\r\n");
        ASSERT_NE(save, std::string::npos);
        ASSERT_NE(object, std::string::npos);
        EXPECT_LT(save, job.find("%ALDImageFileName:"));
        const std::string after = job.substr(object);
        EXPECT_EQ(after.rfind("%%BeginObject: image\r\nopimtx z\r\n%%EndObject\r\nrestore\r\n", 0), 0u) << after.substr(0, 200);
        EXPECT_EQ(job.find("%%BeginBinary"), std::string::npos);
        const std::string page = job.substr(job.rfind("vpbpg"));
        EXPECT_EQ(page.find(" image"), page.find(" image\r\nopimtx")) << "no image operator";
        DisposeItem(box, false);
    }
}

// A polygon's points continue on "%%+" lines: each line counted as it is
// written ("%%+ ", the point and its extra space start one), filled while
// the next point fits in 255 characters.
TEST_F(PsOpiComments, APolygonLineTakesEveryPointThatFits) {
    // 45 short points fill the first line; "10 1" starts the second, which
    // 49 more short points fill to exactly 255 characters.
    std::vector<FixedPoint> points(106, FixedPoint{kFixedOne, kFixedOne});
    points[45] = FixedPoint{kFixedOne, IntToFixed(10)};
    Take();
    WriteOpiPolygon(points.data(), std::int32_t(points.size()));
    const std::string out = Take();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find("\r\n", at);
        lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    ASSERT_GE(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0].size() + std::string("%ZVKImageClip: ").size(), 252u) << "the comment's own words and 45 points";
    EXPECT_EQ(lines[1].rfind("%%+ 10 1  ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].size(), 255u) << "the line holds every point that fits";
}

}  // namespace
