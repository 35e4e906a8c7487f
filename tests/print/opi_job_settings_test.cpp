// What the job's settings do to the OPI comments: the OPI setting that
// leaves the choice to each picture, and the job's tiling transform, which
// the comments' positions and corner radii go through. Ghostscript renders
// each job.
#include <sstream>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/picture_fields.h"
#include "print/opi_comments.h"
#include "print/page_output.h"
#include "tests/print/tiff_picture_job.h"

namespace {

// An EPS of 100 x 100 points that fills itself in black.
const char* kBlackEps =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%BoundingBox: 0 0 100 100\n"
    "%%EndComments\n"
    "0 0 100 100 rectfill\n"
    "%%EOF\n";

// A 100 x 100 pixel TIFF of black samples (min-is-black grey).
std::vector<std::uint8_t> BlackTiff() {
    TiffBuilder b;
    b.Long(256, 100).Long(257, 100).Short(259, 1).Short(262, 1).Short(258, 8).Short(277, 1);
    b.Long(278, 100).Long(273, 4096).Long(279, 100 * 100);
    b.Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2);
    b.Data(4096, std::vector<std::uint8_t>(100 * 100, 0));
    return b.Build();
}

class OpiJobSettings : public tiffjob::TiffPictureJob {
protected:
    void TearDown() override {
        JobTilingTransform() = PrintTilingTransform{};
        tiffjob::TiffPictureJob::TearDown();
    }
    // Inked pixels inside the box (10 to 110 on both axes, 2 pt kept from
    // its edges).
    static int Inked(const psjob::Rendered& r) {
        int inked = 0;
        for (int y = 12; y < 108; ++y)
            for (int x = 12; x < 108; ++x) inked += r.At(x, y) < 128;
        return inked;
    }
};

// A picture whose own OPI bit is set prints its comments and leaves its
// data (a TIFF's pixels, an EPS file's text) to the OPI server when the job
// leaves the choice to each picture; one without it prints as under
// "Include Images", and the other settings ignore the bit.
TEST_F(OpiJobSettings, EachPictureOwnBitDecides) {
    const std::string tiff = Write("black.tif", BlackTiff());
    const std::string epsText = kBlackEps;
    const std::string eps = Write("black.eps", std::vector<std::uint8_t>(epsText.begin(), epsText.end()));
    const struct Case {
        const char* name;
        bool isEps, bit;
        std::uint32_t setting;
        bool printsData, comments;
    } cases[] = {
        {"TIFF, own bit set", false, true, 3, false, true},
        {"TIFF, own bit clear", false, false, 3, true, true},
        {"TIFF, own bit set but Include Images", false, true, 0, true, true},
        {"EPS, own bit set", true, true, 3, false, true},
        {"EPS, own bit clear", true, false, 3, true, false},
        {"EPS, own bit set but Omit TIFF", true, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = TiffBox(c.isEps ? eps : tiff, c.isEps ? 0 : 2);
        if (c.isEps) {
            PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
            head.fileType = kPictureTypeEpsf;
            FreeHandle(box->pictureRecord);
            box->pictureRecord = NewPictureFileRecord(head, eps.c_str());
        }
        if (c.bit) box->pictureFlags = std::uint16_t(box->pictureFlags | kPictureOpiOmitted);
        EXPECT_EQ(PictureOmittedByOpi(box, c.setting), c.bit && c.setting == 3);
        SetOutputFlags(kPortrait | (c.setting << kJobOpiShift));
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        const std::string job = Take();
        SetOutputFlags(kPortrait);
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        const int inked = Inked(r);
        if (c.printsData) EXPECT_GT(inked, 90 * 90) << "the file's data prints";
        else EXPECT_EQ(inked, 0) << "the data is left to the OPI server";
        const std::size_t named = job.find("%ALDImageFileName: " + (c.isEps ? eps : tiff) + "\r\n");
        EXPECT_EQ(named != std::string::npos, c.comments);
        if (!c.printsData) {
            EXPECT_NE(job.find("%%BeginObject: image\r\nopimtx z\r\n%%EndObject\r\n", named), std::string::npos);
            EXPECT_EQ(job.find("%%BeginBinary"), std::string::npos);
            EXPECT_EQ(job.find("rectfill"), std::string::npos) << "none of the EPS file's text";
        }
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}


// While the job's tiling transform is active the comments' points go
// through it and the corner radii take its factors, exchanged when it
// swaps the axes. The box: 10 to 110 across, 10 to 70 down on a page 120
// high; an oval, so that its radii are its width and height.
TEST_F(OpiJobSettings, TheJobsTilingTransformReachesTheComments) {
    const std::string tiff = Write("black.tif", BlackTiff());
    const struct Case {
        const char* name;
        bool active;
        std::uint8_t flags;
        double lowerLeftH, lowerLeftV, radiusH, radiusV;
        double positionH;  // the crop's lower left, a unit below the inside
    } cases[] = {
        {"no tiling", false, 0, 10, 50, 100, 60, 10},
        {"tiled", true, 0, 25, 43, 200, 60, 25},
        {"tiled with the axes swapped", true, 1, -65, 93, 100, 120, -66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = TiffBox(tiff, 2);
        SetItemBoxRect(box, FixedRect{Pt(10), Pt(10), Pt(70), Pt(110)}, false);
        box->shape = kShapeOval;
        InvalidateItemCaches(box, kChangeAll);
        PrintTilingTransform& tile = JobTilingTransform();
        tile = PrintTilingTransform{};
        tile.active = c.active;
        tile.scaleH = IntToFixed(2);
        tile.offsetH = IntToFixed(5), tile.offsetV = IntToFixed(7);
        tile.flags = c.flags;
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        const std::string job = Take();
        tile = PrintTilingTransform{};
        const std::size_t at = job.find("\r\n%ZVKImageClip: rectangle ");
        ASSERT_NE(at, std::string::npos);
        std::istringstream line(job.substr(at + 27, job.find("\r\n", at + 2) - at - 27));
        std::vector<double> numbers;
        for (double v; line >> v;) numbers.push_back(v);
        ASSERT_EQ(numbers.size(), 10u);
        EXPECT_NEAR(numbers[0], c.lowerLeftH, 1e-3);
        EXPECT_NEAR(numbers[1], c.lowerLeftV, 1e-3);
        EXPECT_NEAR(numbers[8], c.radiusH, 1e-3);
        EXPECT_NEAR(numbers[9], c.radiusV, 1e-3);
        const std::size_t position = job.find("\r\n%ALDImagePosition: ");
        ASSERT_NE(position, std::string::npos);
        std::istringstream corners(job.substr(position + 21, 40));
        double h = 0, v = 0;
        corners >> h >> v;
        EXPECT_NEAR(h, c.positionH, 1e-3) << "the position goes through it too";
        DisposeItem(box, false);
    }
}

}  // namespace
