// Clipping and runaround paths made from placed pictures: the picture's
// bounds, paths embedded in TIFF image resources (made here), outlines of
// alpha channels of ImageMagick TIFFs, and what placing a picture rebuilds.
#include "pictures/outline_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../callback_subscriber.h"
#include "../model/model_fixture.h"
#include "model/mouse_hits.h"
#include "pictures/eps_header.h"
#include "ui/alert_answers.h"
#include "ui/progress.h"
#include "files/picture_paths.h"
#include "model/document.h"
#include "geometry/paths/path_record.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace.h"
#include "pictures/picture_trace_mask.h"
#include "pictures/trace_panes.h"
#include "referee.h"
#include "tiff_builder.h"

namespace {

void Put16(std::vector<std::uint32_t>& b, std::uint32_t v) {
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
void Put32(std::vector<std::uint32_t>& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// A path resource of one closed corner sub-path through the (v, h)
// fractions of the picture.
void PathBlock(std::vector<std::uint32_t>& b, std::uint16_t id, const std::string& name,
               const std::vector<std::pair<double, double>>& knots) {
    std::vector<std::uint32_t> data;
    auto record = [&](std::uint16_t selector, double v, double h) {
        Put16(data, selector);
        for (int k = 0; k < 3; ++k) {
            Put32(data, std::uint32_t(std::lround(v * 16777216.0)));
            Put32(data, std::uint32_t(std::lround(h * 16777216.0)));
        }
    };
    record(0, 0, 0);
    for (auto [v, h] : knots) record(2, v, h);
    for (char c : std::string("8BIM")) b.push_back(std::uint8_t(c));
    Put16(b, id);
    b.push_back(std::uint32_t(name.size()));
    for (char c : name) b.push_back(std::uint8_t(c));
    if ((name.size() + 1) & 1) b.push_back(0);
    Put32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// A 72 ppi grey TIFF of 100 x 50 pixels carrying the image resources.
std::vector<std::uint8_t> GreyTiffWithResources(const std::vector<std::uint32_t>& resources) {
    TiffBuilder b;
    b.Long(256, 100).Long(257, 50).Short(258, 8).Short(259, 1).Short(262, 1).Short(277, 1).Long(278, 50);
    b.Long(273, 4000).Long(279, 5000).Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2);
    if (!resources.empty()) b.Add(34377, 1, resources);
    b.Data(4000, std::vector<std::uint8_t>(5000, 0x80));
    return b.Build();
}


// The resources of two paths, the second named as the file's clipping path.
std::vector<std::uint32_t> TwoPathsNamingTheMiddle() {
    std::vector<std::uint32_t> resources;
    PathBlock(resources, 2000, "Left half", {{0, 0}, {0, 0.5}, {1, 0.5}, {1, 0}});
    PathBlock(resources, 2001, "Middle", {{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}});
    for (char c : std::string("8BIM")) resources.push_back(std::uint8_t(c));
    Put16(resources, 2999);
    resources.insert(resources.end(), {0, 0});
    Put32(resources, 8);
    resources.insert(resources.end(), {6, 'M', 'i', 'd', 'd', 'l', 'e', 0});
    return resources;
}

// An EPS of 100 x 50 points (width x height) with the image resources in
// its Photoshop section and, when given, a TIFF raster part.
std::vector<std::uint8_t> Eps(const std::vector<std::uint32_t>& resources, const std::vector<std::uint8_t>& tiff,
                              int width = 100, int height = 50) {
    std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + std::to_string(width) + " " +
                     std::to_string(height) + "\n";
    if (!resources.empty()) {
        ps += "%BeginPhotoshop: " + std::to_string(resources.size()) + "\n";
        static const char* hex = "0123456789abcdef";
        for (std::size_t i = 0; i < resources.size(); i += 32) {
            ps += "% ";
            for (std::size_t k = i; k < std::min(resources.size(), i + 32); ++k) {
                ps += hex[resources[k] >> 4];
                ps += hex[resources[k] & 15];
            }
            ps += "\n";
        }
        ps += "%EndPhotoshop\n";
    }
    ps += "%%EndComments\nshowpage\n";
    if (tiff.empty()) return std::vector<std::uint8_t>(ps.begin(), ps.end());
    std::vector<std::uint8_t> out(30, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    put(0, kEpsBinaryMagic);
    put(4, 30);
    put(8, std::uint32_t(ps.size()));
    out.insert(out.end(), ps.begin(), ps.end());
    put(20, std::uint32_t(out.size()));
    put(24, std::uint32_t(tiff.size()));
    out.insert(out.end(), tiff.begin(), tiff.end());
    out[28] = out[29] = 0xFF;
    return out;
}

// Has ImageMagick draw an uncompressed TIFF with an unassociated alpha
// channel; false when it fails.
bool WriteAlphaTiff(const std::string& drawing, const std::string& name) {
    return referee::Run("convert " + drawing + " -define tiff:alpha=unassociated -compress None " + name);
}

class ContentPathsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
        ASSERT_GE(NewDocument(false), 0);
        InstallPictureTraceRenderer();
        // Builds for the dialog's preview trace as while its pane shows it.
        SetPanePreviewShownProc([] { return true; });
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(50), Pt(50), Pt(600), Pt(600)}));
        SetCurrentItem(box);
    }
    void TearDown() override {
        ReleaseContentPathSources(true);
        SetPanePreviewShownProc(nullptr);
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    std::int16_t Place(const std::string& name) {
        return GetPictureCommand((referee::Folder() + "/" + name).c_str());
    }
    void SetRunaround(std::uint8_t type, std::uint8_t index = 0, std::uint8_t invert = 0) {
        OutlineSettings s = GetRunaroundSettings(box);
        s.type = type, s.sourceIndex = index, s.invert = invert, s.innerEdges = 1;
        s.noise = 0, s.smoothness = 0, s.threshold = kFixedOne / 2;
        SetRunaroundSettings(box, s);
    }
    FixedRect Bounds(Handle path) {
        FixedRect r{};
        UpdatePathBounds(path);
        GetPathBounds(path, &r);
        return r;
    }
    PictureBoxRecord* box = nullptr;
};

double Points(Fixed f) { return f / 65536.0; }

void ExpectNear(const FixedRect& r, const std::vector<double>& expected, double within = 0.01) {
    EXPECT_NEAR(Points(r.top), expected[0], within);
    EXPECT_NEAR(Points(r.left), expected[1], within);
    EXPECT_NEAR(Points(r.bottom), expected[2], within);
    EXPECT_NEAR(Points(r.right), expected[3], within);
}

TEST_F(ContentPathsTest, PictureBoundsWithoutOutsetsIsTheFrame) {
    referee::WriteBytes("plain.tif", GreyTiffWithResources({}));
    ASSERT_EQ(Place("plain.tif"), 0);
    SetRunaround(kOutlinePictureBounds);
    Handle path = ComputeOutlinePath(box, 0);
    ASSERT_NE(path, kNoHandle);
    const FixedRect frame = GetPictureLocalRect(box);
    EXPECT_EQ(Bounds(path), frame);
    EXPECT_EQ(frame, (FixedRect{0, 0, IntToFixed(50), IntToFixed(100)}));
    EXPECT_TRUE(IsPathRectangle(path));
    FreeHandle(path);
}

// A picture without embedded paths turns an Embedded Path runaround to Item;
// one with paths gives the chosen path, the named clipping path for an index
// it does not have, and a clipping that was Item takes the named path.
TEST_F(ContentPathsTest, EmbeddedPathsFollowTheNewPicture) {
    referee::WriteBytes("plain.tif", GreyTiffWithResources({}));
    SetRunaround(kOutlineEmbeddedPath);
    ASSERT_EQ(Place("plain.tif"), 0);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_EQ(box->runaroundPath, kNoHandle);

    std::vector<std::uint32_t> resources;
    PathBlock(resources, 2000, "Left half", {{0, 0}, {0, 0.5}, {1, 0.5}, {1, 0}});
    PathBlock(resources, 2001, "Middle", {{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}});
    for (char c : std::string("8BIM")) resources.push_back(std::uint8_t(c));
    Put16(resources, 2999);
    resources.insert(resources.end(), {0, 0});
    Put32(resources, 8);
    resources.insert(resources.end(), {6, 'M', 'i', 'd', 'd', 'l', 'e', 0});
    referee::WriteBytes("paths.tif", GreyTiffWithResources(resources));
    // Get Picture keeps the runaround's type, not its index: the first path.
    SetRunaround(kOutlineEmbeddedPath);
    box->clippingType = kOutlineItem;
    ASSERT_EQ(Place("paths.tif"), 0);
    ASSERT_EQ(box->runaroundType, kOutlineEmbeddedPath);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    EXPECT_EQ(Bounds(box->runaroundPath), (FixedRect{0, 0, IntToFixed(50), IntToFixed(50)}));
    // The clipping takes the path the file names.
    EXPECT_EQ(box->clippingType, kOutlineEmbeddedPath);
    ASSERT_NE(box->clippingPath, kNoHandle);
    ExpectNear(Bounds(box->clippingPath), {10, 20, 40, 80});

    // The first path, inverted: the picture's bounds less the left half.
    SetRunaround(kOutlineEmbeddedPath, 0, 1);
    DisposeHandleAndClear(&box->runaroundPath);
    ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    EXPECT_EQ(Bounds(box->runaroundPath), (FixedRect{0, IntToFixed(50), IntToFixed(50), IntToFixed(100)}));
}

// Picture Bounds grown past the box stays within it when cropped to it.
TEST_F(ContentPathsTest, ACroppedRebuildKeepsWithinTheBox) {
    referee::WriteBytes("plain.tif", GreyTiffWithResources({}));
    ASSERT_EQ(Place("plain.tif"), 0);
    for (const bool cropped : {false, true}) {
        OutlineSettings s = GetRunaroundSettings(box);
        s.type = kOutlinePictureBounds;
        s.outset = s.left = s.bottom = s.right = IntToFixed(20);
        s.flags = cropped ? kOutlineCropped : 0;
        SetRunaroundSettings(box, s);
        DisposeHandleAndClear(&box->runaroundPath);
        ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
        const FixedRect r = Bounds(box->runaroundPath);
        // The picture sits in the box's top left corner.
        EXPECT_EQ(r.left, cropped ? 0 : IntToFixed(-20)) << cropped;
        EXPECT_EQ(r.top, cropped ? 0 : IntToFixed(-20)) << cropped;
        EXPECT_EQ(r.right, IntToFixed(120)) << cropped;
    }
}

// Resources cut short or claiming more than the tag holds give no path:
// the runaround falls back to Item.
TEST_F(ContentPathsTest, DamagedResourcesGiveNoPath) {
    std::vector<std::uint32_t> resources;
    PathBlock(resources, 2000, "Cut", {{0, 0}, {0, 1}, {1, 1}});
    const std::vector<std::uint32_t> cut(resources.begin(), resources.end() - 30);
    std::vector<std::uint32_t> oversized = resources;
    oversized[12] = 0x7F;  // the data length's high byte
    for (const auto& r : {cut, oversized}) {
        referee::WriteBytes("damaged.tif", GreyTiffWithResources(r));
        SetRunaround(kOutlineEmbeddedPath);
        ASSERT_EQ(Place("damaged.tif"), 0);
        EXPECT_EQ(box->runaroundType, kOutlineItem);
        EXPECT_EQ(box->runaroundPath, kNoHandle);
    }
}

// A large picture's alpha runaround is scanned reduced to about a pixel a
// point; its clipping at full resolution. Both end in the frame's points.
TEST_F(ContentPathsTest, AlphaChannelOfALargePictureIsScannedReduced) {
    ASSERT_TRUE(WriteAlphaTiff("-size 2000x2000 xc:none -fill black -draw 'rectangle 500,500 1499,1499' "
                               "-density 300 -units PixelsPerInch", "alpha.tif"));
    ASSERT_EQ(Place("alpha.tif"), 0);
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    EXPECT_EQ(head.boundsRight - head.boundsLeft, IntToFixed(480)) << "the frame in points";
    const FixedRect frame = GetPictureLocalRect(box);
    const double unit = Points(frame.right) / 2000.0;  // picture coordinates a pixel
    SetRunaround(kOutlineAlphaChannel);
    ComputeOutlinePath(box, kTraceScanSources | kTraceNoPath);
    Handle path = ComputeOutlinePath(box, 0);
    ContentPathState state = GetContentPathState();
    EXPECT_TRUE(state.flags & kContentReducedMask);
    EXPECT_NEAR(Points(state.runaroundScanScale), 2000.0 / 480.0, 1e-4);
    ASSERT_NE(path, kNoHandle);
    ExpectNear(Bounds(path), {500 * unit, 500 * unit, 1500 * unit, 1500 * unit}, 5 * unit);
    FreeHandle(path);

    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineAlphaChannel, clip.sourceIndex = 0, clip.threshold = kFixedOne / 2, clip.innerEdges = 1;
    SetClippingSettings(box, clip);
    path = ComputeOutlinePath(box, kTraceClipping);
    state = GetContentPathState();
    EXPECT_FALSE(state.flags & kContentReducedMask);
    EXPECT_NEAR(Points(state.clippingScanScale), 480.0 / 2000.0, 1e-4);
    ASSERT_NE(path, kNoHandle);
    ExpectNear(Bounds(path), {500 * unit, 500 * unit, 1500 * unit, 1500 * unit});
    FreeHandle(path);
    ReleaseContentPathSources(true);

    // Inverted: the frame less the opaque square.
    SetRunaround(kOutlineAlphaChannel, 0, 1);
    DisposeHandleAndClear(&box->runaroundPath);
    ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
    ASSERT_EQ(box->runaroundType, kOutlineAlphaChannel);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    EXPECT_EQ(PathData(box->runaroundPath)->subPathCount, 2);
    EXPECT_EQ(Bounds(box->runaroundPath), frame);
}

// Auto Image traces the picture and makes the same outline its clipping,
// as Non-White Areas.
TEST_F(ContentPathsTest, AutoImageAlsoSetsTheClipping) {
    ASSERT_TRUE(referee::Run("convert -size 80x60 xc:white -fill black -draw 'rectangle 20,10 59,49' -density 72 "
                             "-units PixelsPerInch -type Grayscale -compress None dark.tif"));
    SetRunaround(kOutlineAutoImage);
    ASSERT_EQ(Place("dark.tif"), 0);
    ASSERT_EQ(box->runaroundType, kOutlineAutoImage);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    EXPECT_EQ(box->clippingType, kOutlineNonWhiteAreas);
    ASSERT_NE(box->clippingPath, kNoHandle);
    EXPECT_NE(box->clippingPath, box->runaroundPath);
    const FixedRect r = Bounds(box->clippingPath);
    EXPECT_NEAR(Points(r.left), 20, 1.0);
    EXPECT_NEAR(Points(r.right), 60, 1.0);
}

// A document of a version below 10 has a clipping marked as traced from
// the picture traced again from its preview when it is read; one with a
// path of its own keeps it.
TEST_F(ContentPathsTest, OlderDocumentsTraceTheirClippingAgain) {
    ASSERT_TRUE(referee::Run("convert -size 80x60 xc:white -fill black -draw 'rectangle 20,10 59,49' -density 72 "
                             "-units PixelsPerInch -type Grayscale -compress None dark.tif"));
    ASSERT_EQ(Place("dark.tif"), 0);
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    CurrentDocument->settings.documentVersion = 9;
    box->flags |= kItemNoBackground;
    box->clippingType = kOutlineNonWhiteAreas;
    box->clipOptions = kOutlineTracedFromPicture;
    DisposeHandleAndClear(&box->clippingPath);
    RebuildPicturePaths(box);
    EXPECT_EQ(box->clippingType, kOutlineNonWhiteAreas);
    ASSERT_NE(box->clippingPath, kNoHandle);
    const FixedRect r = Bounds(box->clippingPath);
    EXPECT_NEAR(Points(r.left), 20, 1.5);
    EXPECT_NEAR(Points(r.right), 60, 1.5);
    EXPECT_NEAR(Points(r.top), 10, 1.5);
    EXPECT_NEAR(Points(r.bottom), 50, 1.5);
    // A path read with the document stays.
    const Handle kept = box->clippingPath;
    RebuildPicturePaths(box);
    EXPECT_EQ(box->clippingPath, kept);
    CurrentDocument->settings.documentVersion = version;
}


// An EPS is readable without a raster of its own: its embedded paths give
// the clipping, and a picture clipped to a path loses a plain background.
TEST_F(ContentPathsTest, AnEpsGivesItsNamedClippingPath) {
    referee::WriteBytes("paths.eps", Eps(TwoPathsNamingTheMiddle(), {}));
    struct Case {
        std::uint16_t colour;
        std::uint32_t shade;
        bool cleared;
    };
    for (const Case c : {Case{3, 0, true}, Case{3, 0x8000, false}}) {
        box->clippingType = kOutlineItem;
        box->flags &= std::uint16_t(~kItemNoBackground);
        ASSERT_EQ(Place("paths.eps"), 0);
        box->backgroundColor = c.colour, box->backgroundShade = c.shade;
        box->flags &= std::uint16_t(~kItemNoBackground);
        box->clippingType = kOutlineItem;
        DisposeHandleAndClear(&box->clippingPath);
        ASSERT_NE(RebuildClippingFromPicture(box), kNoHandle);
        EXPECT_EQ(box->clippingType, kOutlineEmbeddedPath);
        ASSERT_NE(box->clippingPath, kNoHandle);
        ExpectNear(Bounds(box->clippingPath), {10, 20, 40, 80});
        EXPECT_EQ((box->flags & kItemNoBackground) != 0, c.cleared) << c.shade;
    }
}

// The alpha channel of an EPS's TIFF raster part is traced.
TEST_F(ContentPathsTest, AnEpsRasterPartGivesAlphaChannels) {
    ASSERT_TRUE(WriteAlphaTiff("-size 80x60 xc:none -fill black -draw 'rectangle 20,10 59,49' -density 72 "
                               "-units PixelsPerInch", "part.tif"));
    referee::WriteBytes("raster.eps", Eps({}, referee::ReadBytes("part.tif"), 80, 60));
    SetRunaround(kOutlineAlphaChannel);
    ASSERT_EQ(Place("raster.eps"), 0);
    ASSERT_EQ(box->runaroundType, kOutlineAlphaChannel);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    ExpectNear(Bounds(box->runaroundPath), {10, 20, 50, 60}, 0.5);
}

// Types from modules ask the module named by the creator code for the path,
// with the type's selector; without a module the type falls back to Item.
std::int16_t gSelectorSeen = 0;
void AnswerOutlinePath(std::int16_t callback, void* record) {
    if (callback != kCallbackModuleOutlinePath) return;
    auto* words = static_cast<std::uint8_t*>(record);
    Handle path = kNoHandle;
    std::memcpy(&gSelectorSeen, words + 12, 2);
    path = NewRectPath(FixedRect{0, 0, IntToFixed(7), IntToFixed(9)});
    std::memcpy(words + 8, &path, 4);
}

TEST_F(ContentPathsTest, ModuleTypesTakeTheModulesPath) {
    referee::WriteBytes("plain.tif", GreyTiffWithResources({}));
    ASSERT_EQ(Place("plain.tif"), 0);
    test_callbacks::Listen({kCallbackModuleOutlinePath}, AnswerOutlinePath);
    for (const bool named : {true, false}) {
        OutlineSettings s = GetRunaroundSettings(box);
        s.type = kOutlineModuleType, s.moduleTypeId = named ? GetModuleCreator(0) : 0, s.moduleTypeIndex = 12;
        SetRunaroundSettings(box, s);
        DisposeHandleAndClear(&box->runaroundPath);
        gSelectorSeen = 0;
        const Handle path = RebuildRunaroundFromPicture(box);
        if (!named) {
            EXPECT_EQ(path, kNoHandle);
            EXPECT_EQ(box->runaroundType, kOutlineItem);
            EXPECT_EQ(gSelectorSeen, 0);
            continue;
        }
        EXPECT_EQ(gSelectorSeen, 12);
        ASSERT_NE(path, kNoHandle);
        EXPECT_EQ(box->runaroundType, kOutlineModuleType);
        EXPECT_EQ(Bounds(box->runaroundPath), (FixedRect{0, 0, IntToFixed(7), IntToFixed(9)}));
    }
    test_callbacks::StopHost();
}

// The texts of an alpha channel's builds: the runaround scans the channel,
// the clipping the full-resolution picture; both then locate the edges.
std::vector<std::string> gShown;
TEST_F(ContentPathsTest, AlphaBuildsShowWhatTheyDo) {
    ASSERT_TRUE(WriteAlphaTiff("-size 80x60 xc:none -fill black -draw 'rectangle 20,10 59,49' -density 72 "
                               "-units PixelsPerInch", "small.tif"));
    ASSERT_EQ(Place("small.tif"), 0);
    const ProgressPaintProc previous = SetProgressPaintProc([](const ProgressDisplay& d) {
        if (d.shown && d.message) gShown.push_back(d.message);
    });
    for (const bool clipping : {false, true}) {
        OutlineSettings s = clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        s.type = kOutlineAlphaChannel, s.sourceIndex = 0, s.innerEdges = 1, s.smoothness = 0, s.noise = 0;
        s.threshold = kFixedOne / 2;
        if (clipping) SetClippingSettings(box, s);
        else SetRunaroundSettings(box, s);
        gShown.clear();
        ComputeOutlinePath(box, kTraceScanSources | kTraceNoPath);
        Handle path = ComputeOutlinePath(box, clipping ? kTraceClipping : 0);
        ASSERT_NE(path, kNoHandle);
        FreeHandle(path);
        ASSERT_FALSE(gShown.empty());
        EXPECT_EQ(gShown.front(), clipping ? "Scanning High Resolution Image..." : "Scanning The Alpha Channel...");
        EXPECT_EQ(GetProgressMessage(), "Locating Edges...");
        EXPECT_FALSE(IsProgressShown());
        ReleaseContentPathSources(true);
    }
    SetProgressPaintProc(previous);
}


// A grey 72 ppi TIFF of 100 x 50 pixels with an unassociated alpha channel
// that is opaque where opaque(x, y) (by default its left half); cut, its
// pixel data stops after a few rows.
std::vector<std::uint8_t> AlphaTiff(bool cut, bool (*opaque)(int x, int y) = nullptr) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool on = opaque ? opaque(x, y) : x < 50;
            pixels.insert(pixels.end(), {0x40, std::uint8_t(on ? 0xFF : 0)});
        }
    if (cut) pixels.resize(600);
    TiffBuilder b;
    b.Long(256, 100).Long(257, 50).Add(258, 3, {8, 8}).Short(259, 1).Short(262, 1).Short(277, 2).Long(278, 50);
    b.Long(273, 4000).Long(279, 10000).Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2).Short(338, 2);
    b.Data(4000, pixels);
    return b.Build();
}

// A rebuild whose picture cannot be scanned tells why and falls back to
// Item; a cancelled one says nothing.
std::vector<std::int16_t> gAlerts;
TEST_F(ContentPathsTest, AFailedScanIsReported) {
    referee::WriteBytes("alpha.tif", AlphaTiff(false));
    SetRunaround(kOutlineAlphaChannel);
    ASSERT_EQ(Place("alpha.tif"), 0);
    ASSERT_EQ(box->runaroundType, kOutlineAlphaChannel);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    ExpectNear(Bounds(box->runaroundPath), {0, 0, 50, 50});

    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        gAlerts.push_back(q.code);
        return 1;
    });
    for (const bool cancelled : {false, true}) {
        gAlerts.clear();
        referee::WriteBytes("alpha.tif", AlphaTiff(!cancelled));
        SetRunaround(kOutlineAlphaChannel);
        DisposeHandleAndClear(&box->runaroundPath);
        if (cancelled) UserInterruptState() = kUserInterrupt;
        EXPECT_EQ(RebuildRunaroundFromPicture(box), kNoHandle);
        ClearUserInterrupt();
        EXPECT_EQ(box->runaroundType, kOutlineItem) << cancelled;
        if (cancelled) EXPECT_TRUE(gAlerts.empty());
        else EXPECT_EQ(gAlerts.size(), 1u);
        if (!gAlerts.empty()) EXPECT_NE(gAlerts[0], 0);
    }
    SetAlertAnswerHook(previous);
}


// Rows read at full resolution are smoothed once: two pixels a step apart
// diagonally become the one between them (a second pass would clear that
// too, leaving nothing but the picture's bounds).
TEST_F(ContentPathsTest, AFullResolutionClippingIsSmoothedOnce) {
    referee::WriteBytes("pair.tif", AlphaTiff(false, [](int x, int y) { return (x == 10 && y == 10) || (x == 12 && y == 12); }));
    ASSERT_EQ(Place("pair.tif"), 0);
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineAlphaChannel, clip.sourceIndex = 0, clip.threshold = kFixedOne / 2, clip.innerEdges = 1;
    clip.smoothness = kFixedOne, clip.noise = 0;
    SetClippingSettings(box, clip);
    ComputeOutlinePath(box, kTraceClipping | kTraceScanSources | kTraceNoPath);
    Handle path = ComputeOutlinePath(box, kTraceClipping);
    ASSERT_NE(path, kNoHandle);
    ExpectNear(Bounds(path), {11, 11, 12, 12}, 0.01);
    FreeHandle(path);
}

}  // namespace

namespace {

// A kept alpha mask serves the next trace only as it was smoothed: a trace
// from it matches one from a fresh scan, whichever smoothness came first.
TEST_F(ContentPathsTest, AKeptAlphaMaskTracesAsAFreshOne) {
    ASSERT_TRUE(WriteAlphaTiff("-size 200x200 xc:none -fill black -draw 'rectangle 50,50 149,149' "
                               "-draw 'point 20,20' -draw 'point 180,30' -density 72 -units PixelsPerInch",
                               "specks.tif"));
    ASSERT_EQ(Place("specks.tif"), 0);
    const auto trace = [&](Fixed smoothness, std::uint16_t flags) {
        OutlineSettings clip = GetClippingSettings(box);
        clip.type = kOutlineAlphaChannel, clip.sourceIndex = 0, clip.threshold = kFixedOne / 2, clip.innerEdges = 1;
        clip.noise = 0, clip.smoothness = smoothness, clip.path = kNoHandle;
        SetClippingSettings(box, clip);
        return ComputeOutlinePath(box, static_cast<std::uint16_t>(kTraceClipping | flags));
    };
    const auto shape = [&](Handle path) {
        std::vector<std::int32_t> counts;
        if (!path) return counts;
        for (std::int16_t i = 0; i < PathData(path)->subPathCount; ++i) counts.push_back(PathSubPath(path, i)->pointCount);
        FreeHandle(path);
        return counts;
    };
    for (const Fixed first : {Fixed(0), IntToFixed(2)}) {
        const Fixed second = first ? 0 : IntToFixed(2);
        SCOPED_TRACE(first);
        ReleaseContentPathSources(false);
        const auto fresh = shape(trace(second, kTraceQuick));
        ASSERT_FALSE(fresh.empty());
        ReleaseContentPathSources(false);
        shape(trace(first, kTraceQuick));
        EXPECT_EQ(shape(trace(second, kTraceQuick | kTraceReuseMask)), fresh);
    }
}

}  // namespace

namespace {

// A quick trace of the clipping's alpha channel is not final (the dialog's
// confirmation traces it again at full resolution); the full trace is, and
// so is a quick one of a runaround, which its confirmation would not do
// otherwise.
TEST_F(ContentPathsTest, AQuickAlphaTraceOfTheClippingIsNotFinal) {
    ASSERT_TRUE(WriteAlphaTiff("-size 200x200 xc:none -fill black -draw 'rectangle 50,50 149,149' "
                               "-density 72 -units PixelsPerInch", "square.tif"));
    ASSERT_EQ(Place("square.tif"), 0);
    struct Case {
        bool clipping;
        std::uint16_t flags;
        bool final;
    };
    for (const Case c : {Case{true, kTraceQuick, false}, Case{true, 0, true}, Case{false, kTraceQuick, true}}) {
        SCOPED_TRACE(testing::Message() << (c.clipping ? "clipping" : "runaround") << " flags " << c.flags);
        OutlineSettings s = c.clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        s.type = kOutlineAlphaChannel, s.sourceIndex = 0, s.threshold = kFixedOne / 2, s.innerEdges = 1;
        s.noise = 0, s.smoothness = IntToFixed(2), s.path = kNoHandle;
        if (c.clipping) {
            SetClippingSettings(box, s);
            SelectClippingScan();
        } else {
            SetRunaroundSettings(box, s);
            SelectRunaroundScan();
        }
        ReleaseContentPathSources(false);
        s.path = ComputeOutlinePath(box, static_cast<std::uint16_t>((c.clipping ? kTraceClipping : 0) | c.flags));
        ASSERT_NE(s.path, kNoHandle);
        (c.clipping ? ClippingPaneState() : RunaroundPaneState()).settings = s;
        EXPECT_EQ(IsOutlinePathFinal(), c.final);
        FreeHandle(s.path);
        (c.clipping ? ClippingPaneState() : RunaroundPaneState()).settings = {};
    }
}

}  // namespace

namespace {

// Non-White Areas of a grey picture on white: a black square 20,10 - 59,49,
// a light grey square (level 191) 65,5 - 74,14 and a black 3 x 3 speck at
// 5,50, all in points of an 80 x 60 picture at 72 ppi. The runaround is
// rebuilt from the picture with each case's settings.
TEST_F(ContentPathsTest, NonWhiteAreasTraceThePicturesDarkPixels) {
    ASSERT_TRUE(referee::Run("convert -size 80x60 xc:white -fill black -draw 'rectangle 20,10 59,49' "
                             "-draw 'rectangle 5,50 7,52' -fill 'gray(191)' -draw 'rectangle 65,5 74,14' "
                             "-density 72 -units PixelsPerInch -type Grayscale -compress None shapes.tif"));
    ASSERT_EQ(Place("shapes.tif"), 0);
    struct Case {
        const char* name;
        Fixed threshold, noise, smoothness, outset;
        std::uint8_t invert;
        std::int16_t subPaths;
        std::vector<double> bounds;  // top, left, bottom, right
        double within;
    };
    const Case cases[] = {
        {"dark pixels", kFixedOne / 2, 0, 0, 0, 0, 2, {10, 5, 53, 60}, 0.01},
        {"a low threshold takes the grey", kFixedOne / 10, 0, 0, 0, 0, 3, {5, 5, 53, 75}, 0.01},
        {"noise drops the speck", kFixedOne / 2, IntToFixed(4), 0, 0, 0, 1, {10, 20, 50, 60}, 0.01},
        {"noise 3 drops it too", kFixedOne / 2, IntToFixed(3), 0, 0, 0, 1, {10, 20, 50, 60}, 0.01},
        {"noise 2 keeps it", kFixedOne / 2, IntToFixed(2), 0, 0, 0, 2, {10, 5, 53, 60}, 0.01},
        {"smoothed", kFixedOne / 2, IntToFixed(4), IntToFixed(2), 0, 0, 1, {10, 20, 50, 60}, 1.0},
        {"outset", kFixedOne / 2, IntToFixed(4), 0, IntToFixed(5), 0, 1, {5, 15, 55, 65}, 0.1},
        {"inverted", kFixedOne / 2, IntToFixed(4), 0, 0, 1, 2, {0, 0, 60, 80}, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineSettings s = GetRunaroundSettings(box);
        s.type = kOutlineNonWhiteAreas, s.innerEdges = 1, s.invert = c.invert, s.threshold = c.threshold;
        s.noise = c.noise, s.smoothness = c.smoothness, s.outset = c.outset, s.flags = 0;
        SetRunaroundSettings(box, s);
        DisposeHandleAndClear(&box->runaroundPath);
        ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
        ASSERT_EQ(box->runaroundType, kOutlineNonWhiteAreas);
        ASSERT_NE(box->runaroundPath, kNoHandle);
        EXPECT_EQ(PathData(box->runaroundPath)->subPathCount, c.subPaths);
        ExpectNear(Bounds(box->runaroundPath), c.bounds, c.within);
    }
}

// A picture too large to scan at full resolution for a runaround has its
// non-white areas traced from its screen preview; its clipping from the
// full-resolution rows. Both give the square in the frame's points.
TEST_F(ContentPathsTest, ALargePicturesRunaroundIsTracedFromItsPreview) {
    ASSERT_TRUE(referee::Run("convert -size 1200x600 xc:white -fill black -draw 'rectangle 300,150 899,449' "
                             "-density 144 -units PixelsPerInch -type Grayscale -compress None large.tif"));
    ASSERT_EQ(Place("large.tif"), 0);
    const FixedRect frame = GetPictureLocalRect(box);
    const double unit = Points(frame.right) / 1200.0;
    for (const bool clipping : {false, true}) {
        SCOPED_TRACE(clipping ? "clipping" : "runaround");
        OutlineSettings s = clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        s.type = kOutlineNonWhiteAreas, s.innerEdges = 1, s.invert = 0, s.threshold = kFixedOne / 2;
        s.noise = 0, s.smoothness = 0, s.outset = 0, s.path = kNoHandle;
        if (clipping) SetClippingSettings(box, s);
        else SetRunaroundSettings(box, s);
        ComputeOutlinePath(box, std::uint16_t((clipping ? kTraceClipping : 0) | kTraceScanSources | kTraceNoPath));
        Handle path = ComputeOutlinePath(box, clipping ? kTraceClipping : 0);
        const ContentPathState state = GetContentPathState();
        EXPECT_EQ((state.flags & kContentReducedMask) != 0, !clipping) << "the preview is the reduced mask";
        ASSERT_NE(path, kNoHandle);
        ExpectNear(Bounds(path), {150 * unit, 300 * unit, 450 * unit, 900 * unit}, clipping ? unit : 2 * unit);
        FreeHandle(path);
        ReleaseContentPathSources(true);
    }
}

}  // namespace

namespace {

// An older document's clipping traced from a turned, skewed or flipped
// picture is traced upright: exactly the dark square in picture points,
// however the box and its picture are turned, which stay turned.
TEST_F(ContentPathsTest, AnOlderDocumentsTurnedPictureIsTracedUpright) {
    ASSERT_TRUE(referee::Run("convert -size 80x60 xc:white -fill black -draw 'rectangle 20,10 59,49' -density 72 "
                             "-units PixelsPerInch -type Grayscale -compress None dark.tif"));
    ASSERT_EQ(Place("dark.tif"), 0);
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    CurrentDocument->settings.documentVersion = 9;
    struct Case {
        const char* name;
        Fixed boxAngle, pictureAngle, pictureSkew;
        std::uint16_t flips;
    };
    const Case cases[] = {
        {"upright", 0, 0, 0, 0},
        {"box turned", IntToFixed(30), 0, 0, 0},
        {"picture turned and skewed", 0, IntToFixed(45), IntToFixed(10), 0},
        {"flipped", 0, 0, 0, kItemFlipHorizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->angle = c.boxAngle;
        SetPictureField(box, picture_fields::kAngle, c.pictureAngle);
        SetPictureField(box, picture_fields::kSkew, c.pictureSkew);
        box->itemFlags = std::uint16_t((box->itemFlags & ~kItemFlipHorizontal) | c.flips);
        InvalidateItemCaches(box, kChangeAll);
        box->flags |= kItemNoBackground;
        box->clippingType = kOutlineNonWhiteAreas;
        box->clipOptions = kOutlineTracedFromPicture;
        DisposeHandleAndClear(&box->clippingPath);
        RebuildPicturePaths(box);
        EXPECT_EQ(box->clippingType, kOutlineNonWhiteAreas);
        ASSERT_NE(box->clippingPath, kNoHandle);
        EXPECT_EQ(PathData(box->clippingPath)->subPathCount, 1);
        ExpectNear(Bounds(box->clippingPath), {10, 20, 50, 60}, 0.01);
        EXPECT_EQ(box->angle, c.boxAngle);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), c.pictureAngle);
        EXPECT_EQ(GetPictureField(box, picture_fields::kSkew), c.pictureSkew);
        EXPECT_EQ(box->itemFlags & kItemFlipHorizontal, c.flips);
    }
    CurrentDocument->settings.documentVersion = version;
}

}  // namespace

namespace {

// A rebuilt path is redrawn while the document shows paths of its kind for
// editing: runaround paths (a kept one too) for the runaround, clipping
// paths for the clipping; otherwise the box is not redrawn for it.
int gRedraws = 0;
TEST_F(ContentPathsTest, RebuiltPathsAreRedrawnWhileShownForEditing) {
    referee::WriteBytes("paths.tif", GreyTiffWithResources(TwoPathsNamingTheMiddle()));
    ASSERT_EQ(Place("paths.tif"), 0);
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect&) { ++gRedraws; };
    SetScreenInvalidationHooks(hooks);
    const std::uint16_t kept = CurrentDocument->settings.editFlags;
    struct Case {
        const char* name;
        std::uint16_t editFlags;
        bool clipping, keepPath, redrawn;
    };
    const Case cases[] = {
        {"runaround, not shown", 0, false, false, false},
        {"runaround, runaround paths shown", 0x40, false, false, true},
        {"runaround kept, runaround paths shown", 0x40, false, true, true},
        {"runaround, clipping paths shown", 0x80, false, false, false},
        {"clipping, not shown", 0, true, false, false},
        {"clipping, clipping paths shown", 0x80, true, false, true},
        {"clipping, runaround paths shown", 0x40, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentDocument->settings.editFlags = std::uint16_t((kept & ~0x00E0) | c.editFlags);
        if (c.clipping) {
            box->clippingType = kOutlineItem;
            DisposeHandleAndClear(&box->clippingPath);
        } else {
            SetRunaround(kOutlineEmbeddedPath);
            if (!c.keepPath) DisposeHandleAndClear(&box->runaroundPath);
            else if (!box->runaroundPath) ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
        }
        gRedraws = 0;
        ASSERT_NE(c.clipping ? RebuildClippingFromPicture(box) : RebuildRunaroundFromPicture(box), kNoHandle);
        EXPECT_EQ(gRedraws > 0, c.redrawn);
    }
    CurrentDocument->settings.editFlags = kept;
    SetScreenInvalidationHooks({});
}

}  // namespace

namespace {

// A long embedded clipping path with a smoothness is flattened, not thinned:
// a ring of 600 corner knots keeps every knot; a three-knot triangle beside
// it flattens to fewer than 6 points and is dropped.
TEST_F(ContentPathsTest, ALongEmbeddedClippingIsFlattenedWithItsKnots) {
    std::vector<std::pair<double, double>> ring;
    for (int k = 0; k < 600; ++k) {
        const double a = 2 * M_PI * k / 600;
        ring.push_back({0.5 + 0.4 * std::sin(a), 0.5 + 0.4 * std::cos(a)});
    }
    std::vector<std::uint32_t> resources;
    PathBlock(resources, 2000, "Ring and triangle", ring);
    // The triangle is a second sub-path of the same resource: its records
    // follow the ring's (the length word grows by them).
    std::vector<std::uint32_t> triangle;
    PathBlock(triangle, 2000, "Ring and triangle", {{0.02, 0.02}, {0.02, 0.06}, {0.06, 0.02}});
    const std::size_t header = 4 + 2 + 18 + 4;  // signature, id, the padded name, length
    resources.insert(resources.end(), triangle.begin() + std::ptrdiff_t(header), triangle.end());
    const std::uint32_t length = std::uint32_t(resources.size() - header);
    for (int k = 0; k < 4; ++k) resources[header - 4 + std::size_t(k)] = (length >> (24 - 8 * k)) & 0xFF;
    // (An EPS: the resources are longer than a small TIFF's tag room.)
    referee::WriteBytes("ring.eps", Eps(resources, {}));
    ASSERT_EQ(Place("ring.eps"), 0);
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineEmbeddedPath, clip.sourceIndex = 0, clip.innerEdges = 1, clip.invert = 0;
    clip.noise = 0, clip.outset = 0, clip.smoothness = IntToFixed(2), clip.path = kNoHandle;
    SetClippingSettings(box, clip);
    ComputeOutlinePath(box, kTraceClipping | kTraceScanSources | kTraceNoPath);
    ASSERT_EQ(GetContentPathState().embeddedPathCount, 1);
    Handle path = ComputeOutlinePath(box, kTraceClipping);
    ASSERT_NE(path, kNoHandle);
    ASSERT_EQ(PathData(path)->subPathCount, 1) << "the triangle dropped";
    EXPECT_FALSE(IsBezierSubPath(PathSubPath(path, 0)));
    EXPECT_GE(PathSubPath(path, 0)->pointCount, 600) << "every knot kept";
    ExpectNear(Bounds(path), {5, 10, 45, 90}, 0.05);
    FreeHandle(path);
}

}  // namespace


namespace {

std::vector<ItemRecord*> gRewrapped;

// A runaround made again, or discarded for Same As Clipping, rewraps the
// text of a box behind the picture box and redraws the box; without such a
// text box nothing is rewrapped.
TEST_F(ContentPathsTest, ARebuiltRunaroundRewrapsTheTextBehind) {
    referee::WriteBytes("paths.tif", GreyTiffWithResources(TwoPathsNamingTheMiddle()));
    ASSERT_EQ(Place("paths.tif"), 0);
    const ItemRewrapHooks kept = GetItemRewrapHooks();
    SetItemRewrapHooks({[](ItemRecord* item, const ShapeRegion*, bool) { gRewrapped.push_back(item); }});
    struct Case {
        const char* name;
        std::uint8_t type;
        bool textBehind;
    };
    const Case cases[] = {
        {"same as clipping, text behind", kOutlineSameAsClipping, true},
        {"embedded path, text behind", kOutlineEmbeddedPath, true},
        {"same as clipping, no text", kOutlineSameAsClipping, false},
        {"embedded path, no text", kOutlineEmbeddedPath, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* text = c.textBehind ? AddStoryBox(GetSpreadByIndex(1), {Pt(0), Pt(0), Pt(700), Pt(700)}, box)
                                           : nullptr;
        SetRunaround(c.type);
        DisposeHandleAndClear(&box->runaroundPath);
        gRewrapped.clear();
        RebuildRunaroundFromPicture(box);
        EXPECT_EQ(gRewrapped, c.textBehind ? std::vector<ItemRecord*>{box} : std::vector<ItemRecord*>{});
        if (text) DisposeItem(text, false);
    }
    SetItemRewrapHooks(kept);
}

}  // namespace

namespace {

bool gPreviewShown = false;

// A build for the dialog's preview scans a mask only while the pane shows
// its preview: else it makes no mask and no path. A build that is not for
// the preview (the confirmation's, a rebuild's) scans whatever is shown.
TEST_F(ContentPathsTest, APreviewBuildScansOnlyWhileThePreviewIsShown) {
    ASSERT_TRUE(WriteAlphaTiff("-size 200x200 xc:none -fill black -draw 'rectangle 50,50 149,149' "
                               "-density 72 -units PixelsPerInch", "square.tif"));
    ASSERT_EQ(Place("square.tif"), 0);
    SetPanePreviewShownProc([] { return gPreviewShown; });
    struct Case {
        bool clipping;
        std::uint16_t flags;
        bool shown, traced;
    };
    const Case cases[] = {
        {true, kTraceQuick, true, true},   {true, kTraceQuick, false, false}, {false, kTraceQuick, true, true},
        {false, kTraceQuick, false, false}, {true, 0, false, true},           {false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.clipping ? "clipping" : "runaround") << " flags " << c.flags << " shown "
                                        << c.shown);
        OutlineSettings s = c.clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        s.type = kOutlineAlphaChannel, s.sourceIndex = 0, s.threshold = kFixedOne / 2, s.innerEdges = 1;
        s.noise = 0, s.smoothness = 0, s.path = kNoHandle;
        if (c.clipping) SetClippingSettings(box, s);
        else SetRunaroundSettings(box, s);
        gPreviewShown = c.shown;
        ReleaseContentPathSources(false);
        Handle path = ComputeOutlinePath(box, static_cast<std::uint16_t>((c.clipping ? kTraceClipping : 0) | c.flags));
        EXPECT_EQ(path != kNoHandle, c.traced);
        if (path) FreeHandle(path);
    }
}

}  // namespace

namespace {

// A ring rebuilt as a Non-White Areas or Alpha Channel runaround keeps its
// hole while Outside Edges Only is off and loses it while it is on.
TEST_F(ContentPathsTest, ARebuiltRingKeepsItsHoleUnlessOutsideEdgesOnly) {
    // Black on white, opaque only where black.
    ASSERT_TRUE(WriteAlphaTiff("-size 200x200 xc:white -fill black -draw 'rectangle 40,40 159,159' "
                               "-fill white -draw 'rectangle 80,80 119,119' \\( +clone -negate \\) -alpha off "
                               "-compose CopyOpacity -composite -density 72 -units PixelsPerInch", "ring.tif"));
    ASSERT_EQ(Place("ring.tif"), 0);
    struct Case {
        std::uint8_t type, innerEdges;
        std::int16_t loops;
    };
    for (const Case c : {Case{kOutlineNonWhiteAreas, 1, 2}, Case{kOutlineNonWhiteAreas, 0, 1},
                         Case{kOutlineAlphaChannel, 1, 2}, Case{kOutlineAlphaChannel, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " inner edges " << int(c.innerEdges));
        OutlineSettings s = GetRunaroundSettings(box);
        s.type = c.type, s.sourceIndex = 0, s.innerEdges = c.innerEdges, s.invert = 0, s.threshold = kFixedOne / 2;
        s.noise = 0, s.smoothness = 0, s.outset = 0, s.flags = 0, s.path = kNoHandle;
        DisposeHandleAndClear(&box->runaroundPath);
        SetRunaroundSettings(box, s);
        const Handle path = RebuildRunaroundFromPicture(box);
        ASSERT_NE(path, kNoHandle);
        EXPECT_EQ(GetRunaroundSettings(box).type, c.type);
        EXPECT_EQ(PathData(path)->subPathCount, c.loops);
    }
}

}  // namespace

namespace {

// A Manual runaround whose path went with the old picture has nothing to
// be made from the new one: it becomes Item, without a path.
TEST_F(ContentPathsTest, AManualRunaroundWithoutItsPathBecomesItem) {
    referee::WriteBytes("paths.tif", GreyTiffWithResources(TwoPathsNamingTheMiddle()));
    ASSERT_EQ(Place("paths.tif"), 0);
    SetRunaround(kOutlineManual);
    DisposeHandleAndClear(&box->runaroundPath);
    EXPECT_EQ(RebuildRunaroundFromPicture(box), kNoHandle);
    EXPECT_EQ(box->runaroundType, kOutlineItem);
    EXPECT_EQ(box->runaroundPath, kNoHandle);
}

}  // namespace

namespace {

// An older document's clipping traced again keeps only its outer edges:
// a ring's hole goes, its small speck goes by the noise.
TEST_F(ContentPathsTest, AnOlderDocumentsRingIsTracedByItsOuterEdge) {
    ASSERT_TRUE(referee::Run("convert -size 120x100 xc:white -fill black -draw 'rectangle 20,10 79,69' "
                             "-fill white -draw 'rectangle 40,30 59,49' -fill black -draw 'rectangle 100,80 101,81' "
                             "-density 72 -units PixelsPerInch -type Grayscale -compress None ring.tif"));
    ASSERT_EQ(Place("ring.tif"), 0);
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    CurrentDocument->settings.documentVersion = 9;
    box->flags |= kItemNoBackground;
    OutlineSettings s = GetClippingSettings(box);
    s.type = kOutlineNonWhiteAreas, s.noise = IntToFixed(4), s.smoothness = 0, s.innerEdges = 1, s.path = kNoHandle;
    s.flags = kOutlineTracedFromPicture;
    DisposeHandleAndClear(&box->clippingPath);
    SetClippingSettings(box, s);
    box->clipOptions = kOutlineTracedFromPicture;
    RebuildPicturePaths(box);
    EXPECT_EQ(box->clippingType, kOutlineNonWhiteAreas);
    ASSERT_NE(box->clippingPath, kNoHandle);
    EXPECT_EQ(PathData(box->clippingPath)->subPathCount, 1);
    const FixedRect r = Bounds(box->clippingPath);
    EXPECT_NEAR(Points(r.left), 20, 1.5);
    EXPECT_NEAR(Points(r.right), 80, 1.5);
    CurrentDocument->settings.documentVersion = version;
}

}  // namespace

namespace {

// The noise is given in points: where the trace reads the picture's rows
// at full resolution it grows to the rows' pixels (300 / 72 a point), so a
// speck of 10 pixels (2.4 points) goes under a noise of 4; the quick trace
// of the same channel from its scanned mask keeps the noise in the mask's
// pixels and the speck with it.
TEST_F(ContentPathsTest, TheNoiseGrowsWithTheResolutionOfRowsReadFromThePicture) {
    ASSERT_TRUE(WriteAlphaTiff("-size 2000x2000 xc:none -fill black -draw 'rectangle 500,500 1499,1499' "
                               "-draw 'rectangle 1800,1800 1809,1809' -density 300 -units PixelsPerInch", "speck.tif"));
    ASSERT_EQ(Place("speck.tif"), 0);
    for (const auto& [flags, loops] : {std::pair<std::uint16_t, std::int16_t>{0, 1}, {kTraceQuick, 2}}) {
        SCOPED_TRACE(flags);
        OutlineSettings clip = GetClippingSettings(box);
        clip.type = kOutlineAlphaChannel, clip.sourceIndex = 0, clip.threshold = kFixedOne / 2, clip.innerEdges = 1;
        clip.noise = IntToFixed(4), clip.smoothness = 0, clip.path = kNoHandle;
        SetClippingSettings(box, clip);
        ReleaseContentPathSources(false);
        Handle path = ComputeOutlinePath(box, std::uint16_t(kTraceClipping | flags));
        ASSERT_NE(path, kNoHandle);
        EXPECT_EQ(PathData(path)->subPathCount, loops);
        FreeHandle(path);
    }
}

}  // namespace

namespace {

// Whether the index came from the file's named clipping path is told
// anew by each rebuild: an index the new picture has clears the mark, one
// it lacks takes the named path and sets it.
TEST_F(ContentPathsTest, ARebuildTellsAnewWhetherTheNamedPathWasTaken) {
    referee::WriteBytes("paths.tif", GreyTiffWithResources(TwoPathsNamingTheMiddle()));
    ASSERT_EQ(Place("paths.tif"), 0);
    struct Case {
        bool clipping;
        std::uint8_t index, expectedIndex;
        bool named;
    };
    for (const Case c : {Case{false, 0, 0, false}, Case{false, 7, 1, true}, Case{true, 0, 0, false}, Case{true, 7, 1, true}}) {
        SCOPED_TRACE(testing::Message() << (c.clipping ? "clipping" : "runaround") << " index " << int(c.index));
        OutlineSettings s = c.clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        s.type = kOutlineEmbeddedPath, s.sourceIndex = c.index, s.flags = kOutlineFileClipPath, s.path = kNoHandle;
        s.innerEdges = 1, s.invert = 0, s.noise = 0, s.smoothness = 0, s.outset = 0;
        if (c.clipping) {
            DisposeHandleAndClear(&box->clippingPath);
            SetClippingSettings(box, s);
            ASSERT_NE(RebuildClippingFromPicture(box), kNoHandle);
        } else {
            DisposeHandleAndClear(&box->runaroundPath);
            SetRunaroundSettings(box, s);
            ASSERT_NE(RebuildRunaroundFromPicture(box), kNoHandle);
        }
        const OutlineSettings after = c.clipping ? GetClippingSettings(box) : GetRunaroundSettings(box);
        EXPECT_EQ(after.type, kOutlineEmbeddedPath);
        EXPECT_EQ(after.sourceIndex, c.expectedIndex);
        EXPECT_EQ((after.flags & kOutlineFileClipPath) != 0, c.named);
    }
}

}  // namespace
