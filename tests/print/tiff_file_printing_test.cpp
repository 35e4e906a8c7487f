// TIFF pictures printed from their files in Normal output: read at the
// resolution the output asks for, in every colour model the files come
// in, matching ImageMagick's scaling of the same file; a file damaged
// after placing prints the picture kept in the document.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/value_conversion.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "files/text/get_text.h"
#include "model/item_operations.h"
#include "model/picture_fields.h"
#include "pictures/raster_pipeline.h"
#include "print/picture_output.h"
#include "print/postscript_stream.h"
#include "tests/callback_subscriber.h"
#include "tests/pictures/scitex_files.h"
#include "tests/print/tiff_picture_job.h"
#include "ui/application_preferences.h"

namespace {

// A TIFF of 8-bit (or 1-bit) samples in one strip, with a colour map for
// palette pictures.
std::vector<std::uint8_t> MakeTiff(int w, int h, int photometric, int samples, int bits,
                                   const std::vector<std::uint8_t>& pixels, const std::vector<std::uint32_t>& map = {},
                                   std::uint32_t dpi = 72) {
    TiffBuilder b;
    b.Long(256, std::uint32_t(w)).Long(257, std::uint32_t(h)).Short(259, 1).Short(262, std::uint32_t(photometric));
    if (samples > 1) b.Add(258, 3, std::vector<std::uint32_t>(std::size_t(samples), std::uint32_t(bits)));
    else b.Short(258, std::uint32_t(bits));
    b.Short(277, std::uint32_t(samples)).Long(278, std::uint32_t(h)).Long(273, 8192);
    b.Long(279, std::uint32_t(pixels.size()));
    b.Add(282, 5, {dpi, 1}).Add(283, 5, {dpi, 1}).Short(296, 2);
    if (!map.empty()) b.Add(320, 3, map);
    b.Data(8192, pixels);
    return b.Build();
}

// A gentle gradient across and down, 0 to 250.
std::uint8_t Level(int x, int y) { return std::uint8_t(std::min(250, x * 3 + y * 2)); }

bool HaveImageMagick() { return std::system("convert -version > /dev/null 2>&1") == 0; }

// Reads an image file through ImageMagick as width x height pixels of
// `channels` bytes ("cmyk" or "rgb"), resized or sampled when asked.
std::vector<std::uint8_t> ReadThroughImageMagick(const std::string& file, const std::string& form, int width,
                                                 int height, const char* resize) {
    const std::string raw = file + "." + form;
    std::string command = "convert '" + file + "'";
    if (resize) command += std::string(" ") + resize + " " + std::to_string(width) + "x" + std::to_string(height) + "!";
    command += " -depth 8 " + form + ":'" + raw + "' 2>/dev/null";
    std::vector<std::uint8_t> bytes;
    if (std::system(command.c_str()) != 0) return bytes;
    std::ifstream in(raw, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    return bytes.size() == std::size_t(width) * height * form.size() ? bytes : std::vector<std::uint8_t>{};
}

// The job rendered in the inks of a CMYK device, as four bytes a pixel.
std::vector<std::uint8_t> RenderCmyk(const std::string& job, const std::string& base, int width, int height) {
    const std::string ps = base + ".ps", tiff = base + "_page.tif";
    std::ofstream(ps, std::ios::binary) << psjob::kStackCheck << job;
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=tiff32nc -r72 -g" + std::to_string(width) + "x" +
                                std::to_string(height) + " -sOutputFile='" + tiff + "' '" + ps + "' > /dev/null 2>&1";
    std::vector<std::uint8_t> inks;
    if (std::system(command.c_str()) == 0) inks = ReadThroughImageMagick(tiff, "cmyk", width, height, nullptr);
    std::remove(ps.c_str());
    std::remove(tiff.c_str());
    return inks;
}

class PsTiffFiles : public tiffjob::TiffPictureJob {};

// Each colour model the files come in, at less than 72 pixels an inch and
// at 72, prints from the file where the preview shows: Ghostscript's page,
// inside the box, is ImageMagick's scaling of the file within 40 dB.
TEST_F(PsTiffFiles, EveryColourModelMatchesImageMagicksScalingOfTheFile) {
    if (!psjob::HaveGhostscript() || !HaveImageMagick()) GTEST_SKIP() << "no Ghostscript or ImageMagick";
    constexpr int kSide = 50;
    std::vector<std::uint8_t> grey, bits, indexes, rgb, cmyk;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t g = Level(x, y);
            grey.push_back(g);
            indexes.push_back(g);
            for (int k = 0; k < 3; ++k) rgb.push_back(g);
            for (const std::uint8_t ink : {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(0), std::uint8_t(0)})
                cmyk.push_back(ink);
        }
    // Bilevel blocks of 10 pixels, white where 0 (min-is-white).
    const int rowBytes = (kSide + 7) / 8;
    bits.assign(std::size_t(rowBytes) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if ((x / 10 + y / 10) % 2) bits[std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    std::vector<std::uint32_t> map;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) map.push_back(std::uint32_t(i * 257));
    // 50 pixels at 36 dpi fill the box's 100 points; so do 100 at 72.
    std::vector<std::uint8_t> grey100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) grey100.push_back(Level(x / 2, y / 2));
    constexpr std::uint32_t kDpi = 36;
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::uint8_t colourClass;
        bool sampled;
    } cases[] = {{"grey", MakeTiff(kSide, kSide, 1, 1, 8, grey, {}, kDpi), 2, false},
                 {"grey at 72 dpi", MakeTiff(100, 100, 1, 1, 8, grey100, {}, 72), 2, false},
                 {"bilevel", MakeTiff(kSide, kSide, 0, 1, 1, bits, {}, kDpi), 1, true},
                 {"palette", MakeTiff(kSide, kSide, 3, 1, 8, indexes, map, kDpi), 3, false},
                 {"RGB", MakeTiff(kSide, kSide, 2, 3, 8, rgb, {}, kDpi), 4, false},
                 {"CMYK", MakeTiff(kSide, kSide, 5, 4, 8, cmyk, {}, kDpi), 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A CMYK file prints its inks on a composite colour page, which a
        // CMYK device shows as they are; the others on a grey page.
        const bool inks = c.colourClass == 5;
        SetColourOutput(inks);
        const std::string path = Write(std::string(c.name) + ".tif", c.file);
        PictureBoxRecord* box = TiffBox(path, c.colourClass);
        const std::string job = Print(box);
        SetColourOutput(false);
        ASSERT_NE(job.find("%ALDImageFileName: " + path), std::string::npos) << "printed from the file";
        const int channels = inks ? 4 : 3;
        std::vector<std::uint8_t> page;
        if (inks) {
            page = RenderCmyk(job, path, kWidth, kHeight);
        } else {
            const psjob::Rendered r = psjob::RunGhostscript(job, "ppmraw", kWidth, kHeight);
            ASSERT_EQ(r.status, 0) << r.messages;
            page = r.pixels;
        }
        ASSERT_EQ(page.size(), std::size_t(kWidth) * kHeight * channels);
        // The picture spans 100 x 100 pt from the inside's corner (11, 11).
        const std::vector<std::uint8_t> reference =
            ReadThroughImageMagick(path, inks ? "cmyk" : "rgb", 100, 100, c.sampled ? "-sample" : "-resize");
        ASSERT_FALSE(reference.empty());
        double squares = 0;
        int count = 0;
        for (int y = 2; y < 96; ++y)
            for (int x = 2; x < 96; ++x)
                for (int k = 0; k < channels; ++k) {
                    const double d = double(page[((std::size_t(11 + y) * kWidth) + 11 + x) * channels + k]) -
                                     reference[(std::size_t(y) * 100 + x) * channels + k];
                    squares += d * d;
                    ++count;
                }
        const double mse = squares / count;
        const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, 40.0);
        DisposeItem(box, false);
    }
}

// A file's pixel spans 72 / its resolution points at the picture's unit
// size and scale, whatever the preview's frame says: a file changed since
// it was placed prints at its own size.
TEST_F(PsTiffFiles, AFilePrintsAtItsOwnSizeAndTheUnitSize) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::vector<std::uint8_t> black(50 * 50, 0);
    const struct Case {
        const char* name;
        std::uint32_t dpi;
        double unit, scale;
        int points;  // the black run across the picture
    } cases[] = {{"50 pixels at 72 dpi", 72, 1.0, 1.0, 50},
                 {"at 144 dpi", 144, 1.0, 1.0, 25},
                 {"at 100 dpi", 100, 1.0, 1.0, 36},
                 {"at 50 dpi", 50, 1.0, 1.0, 72},
                 {"unit size 0.5", 72, 0.5, 1.0, 25},
                 {"unit size 0.5 at 150 %", 72, 0.5, 1.5, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = TiffBox(Write("black.tif", MakeTiff(50, 50, 1, 1, 8, black, {}, c.dpi)), 2);
        for (const int field : {picture_fields::kResolutionH, picture_fields::kResolutionV})
            SetPictureField(box, field, Fixed(c.unit * 65536));
        SetPictureField(box, picture_fields::kScaleH, Fixed(c.scale * 65536));
        SetPictureField(box, picture_fields::kScaleV, Fixed(c.scale * 65536));
        const std::string job = Print(box);
        const psjob::Rendered r = psjob::RunGhostscript(job, "ppmraw", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        int across = 0, down = 0;
        for (int x = 0; x < kWidth; ++x) across += r.pixels[(std::size_t(15) * kWidth + x) * 3] < 128;
        for (int y = 0; y < kHeight; ++y) down += r.pixels[(std::size_t(y) * kWidth + 15) * 3] < 128;
        EXPECT_NEAR(across, c.points, 1);
        EXPECT_NEAR(down, c.points, 1);
        DisposeItem(box, false);
    }
}

// A file pixel spans the unit size over the file's pixels per point, its
// 16.16 resolution divided by 72 as a whole number of 16.16 units, in the
// image and in the OPI comments alike.
TEST_F(PsTiffFiles, AFilesPixelsPerPointAreItsResolutionOver72In1616) {
    const std::vector<std::uint8_t> black(50 * 50, 0);
    double at72 = 0;
    for (const std::uint32_t dpi : {72u, 300u, 100u}) {
        SCOPED_TRACE(dpi);
        PictureBoxRecord* box = TiffBox(Write("black.tif", MakeTiff(50, 50, 1, 1, 8, black, {}, dpi)), 2);
        double m[6] = {};
        const Fixed resolution = Fixed(dpi << 16);
        ASSERT_TRUE(GetPictureImagePlacement(box, 50, 50, m, resolution, resolution));
        if (dpi == 72) at72 = m[0];
        EXPECT_DOUBLE_EQ(m[0] / at72, 65536.0 / double(resolution / 72));
        EXPECT_DOUBLE_EQ(m[3], m[0]);
        DisposeItem(box, false);
    }
}

// The resolution asked of the pipeline: the resolution factor (2.0 by
// default) times the screen frequency, for the picture's scale and within
// 60 to 2400; the printer's resolution for the scale, without limits, with
// Full Resolution TIFF Output, for bitmaps and for pictures never
// downsampled. A module may change what is asked.
Fixed gAskedH = 0, gAskedV = 0;
TEST_F(PsTiffFiles, TheFileIsReadAtTheResolutionTheOutputAsks) {
    test_callbacks::Listen({kCallbackPipelineStepBefore}, [](std::int16_t, void* data) {
        const auto* record = static_cast<PipelineStepRecord*>(data);
        if (record->step != kStepSetUp) return;
        const auto* request = static_cast<const PipelineRequest*>(record->argument);
        gAskedH = request->resolutionH, gAskedV = request->resolutionV;
    });
    Store<Fixed>(20, IntToFixed(150));            // 150 lpi
    Store<std::uint16_t>(18, 2400);               // a 2400 dpi printer
    const std::string path = Write("grey.tif", tiffjob::GreyTiff(40, 40, 1, 8));
    const struct Case {
        const char* name;
        double scale;
        std::uint8_t colourClass;
        bool downsampled, fullResolution;
        double asked;
    } cases[] = {{"100 %", 1.0, 2, true, false, 300},
                 {"10 %, raised to the least", 0.1, 2, true, false, 60},
                 {"Full Resolution TIFF Output", 0.1, 2, true, true, 240},
                 {"never downsampled", 1.0, 2, false, false, 2400},
                 {"a bitmap", 0.5, 1, true, false, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = TiffBox(path, c.colourClass);
        SetPictureField(box, picture_fields::kScaleH, Fixed(c.scale * 65536));
        SetPictureField(box, picture_fields::kScaleV, Fixed(c.scale * 65536));
        box->pictureFlags = std::uint16_t(c.downsampled ? box->pictureFlags | kPictureDownsampled
                                                        : box->pictureFlags & ~kPictureDownsampled);
        SetOutputFlags(kPortrait | (c.fullResolution ? kJobFullResolutionTiff : 0));
        gAskedH = gAskedV = 0;
        Print(box);
        SetOutputFlags(kPortrait);
        EXPECT_NEAR(FixedToDouble(gAskedH), c.asked, 0.05);
        EXPECT_NEAR(FixedToDouble(gAskedV), c.asked, 0.05);
        DisposeItem(box, false);
    }
    // Preferences whose resolution factor is 0 ask for the printer's
    // resolution; without preferences the factor is 2.0.
    const Handle savedPreferences = GetApplicationPreferencesHandle();
    const Handle zeroed = AllocateHandleClear(sizeof(ApplicationPreferences));
    SetApplicationPreferencesHandle(zeroed);
    ASSERT_NE(GetApplicationPreferences(), nullptr);
    PictureBoxRecord* halved = TiffBox(path, 2);
    SetPictureField(halved, picture_fields::kScaleH, kFixedOne / 2);
    halved->pictureFlags = std::uint16_t(halved->pictureFlags | kPictureDownsampled);
    gAskedH = gAskedV = 0;
    Print(halved);
    SetApplicationPreferencesHandle(savedPreferences);
    FreeHandle(zeroed);
    EXPECT_NEAR(FixedToDouble(gAskedH), 1200, 0.05) << "factor 0";
    EXPECT_NEAR(FixedToDouble(gAskedV), 2400, 0.05) << "factor 0";
    DisposeItem(halved, false);
    // A module may change the request before the file is read.
    test_callbacks::Listen({kCallbackPipelineStepBefore, 367}, [](std::int16_t id, void* data) {
        if (id == 367) {
            struct Record {
                CallbackHeader header;
                PipelineRequest request;
            };
            static_cast<Record*>(data)->request.resolutionH = IntToFixed(100);
            return;
        }
        const auto* record = static_cast<PipelineStepRecord*>(data);
        if (record->step != kStepSetUp) return;
        const auto* request = static_cast<const PipelineRequest*>(record->argument);
        gAskedH = request->resolutionH, gAskedV = request->resolutionV;
    });
    PictureBoxRecord* box = TiffBox(path, 2);
    box->pictureFlags = std::uint16_t(box->pictureFlags | kPictureDownsampled);
    Print(box);
    EXPECT_EQ(gAskedH, IntToFixed(100)) << "the module's";
    EXPECT_NEAR(FixedToDouble(gAskedV), 300, 0.05) << "the program's";
    test_callbacks::StopHost();
}

// A file cut short after placing cannot be read to its end: the picture
// kept in the document prints, and the job goes on.
TEST_F(PsTiffFiles, AFileCutShortPrintsThePictureKeptInTheDocument) {
    std::vector<std::uint8_t> file = tiffjob::GreyTiff(200, 200, 1, 8);
    file.resize(8192 + 100 * 200);
    PictureBoxRecord* box = TiffBox(Write("short.tif", file), 2);
    const std::string job = Print(box);
    const std::string page = job.substr(job.rfind("vpbpg"));
    const std::size_t restore = page.find("\r\nrestore\r\n");
    ASSERT_NE(restore, std::string::npos);
    EXPECT_EQ(page.find("\r\nimage"), page.find("\r\nimage", restore)) << "only the stored raster's image";
    EXPECT_NE(page.find("\r\nimage", restore), std::string::npos) << "the stored raster follows";
    EXPECT_NE(page.find("showpage"), std::string::npos);
}

// On a spot plate a colour TIFF has no ink for, its OPI comments are
// written but none of its data.
TEST_F(PsTiffFiles, AColourTiffOnASpotPlateNamesItsFileOnly) {
    const ColorId spot = AddNewColor(CurrentDocument->colorList);
    PictureBoxRecord* box = TiffBox(Write("rgb.tif", tiffjob::GreyTiff(30, 30, 3, 8)), 4);
    SetOutputFlags(kPortrait | kPsOutputSeparations);
    GetColorPrintState().plate = std::int16_t(spot);
    GetColorPrintState().printFlags |= 4u;
    const std::string job = Print(box);
    SetOutputFlags(kPortrait);
    GetColorPrintState().plate = -1;
    GetColorPrintState().printFlags &= ~4u;
    EXPECT_NE(job.find("%%BeginObject: image\r\nopimtx z\r\n%%EndObject\r\n"), std::string::npos);
    EXPECT_EQ(job.find("%%BeginBinary"), std::string::npos);
}

// A grey picture's own screen is set once its OPI comments are written,
// whether the image follows or "Omit TIFF" leaves it out.
TEST_F(PsTiffFiles, AGreyPicturesOwnScreenFollowsItsOpiComments) {
    const std::string path = Write("grey.tif", tiffjob::GreyTiff(30, 30, 1, 8));
    for (const std::uint32_t setting : {0u, 1u}) {
        SCOPED_TRACE(setting ? "Omit TIFF" : "Include Images");
        PictureBoxRecord* box = TiffBox(path, 2);
        box->pictureSettings[picture_fields::kHalftoneFlags] = 7;
        box->pictureSettings[picture_fields::kHalftoneFunction] = 1;
        SetPictureField(box, picture_fields::kScreenFrequency, Pt(20));
        SetPictureField(box, picture_fields::kScreenAngle, Pt(0));
        SetOutputFlags(kPortrait | (setting << kJobOpiShift));
        const std::string job = Print(box);
        SetOutputFlags(kPortrait);
        const std::string page = job.substr(job.rfind("vpbpg"));
        const std::size_t object = page.find("%%BeginObject: image\r\n"), screen = page.find(" T vpscrn");
        ASSERT_NE(object, std::string::npos);
        ASSERT_NE(screen, std::string::npos) << page.substr(object, 300);
        EXPECT_LT(object, screen);
        EXPECT_LT(screen, page.find("%%EndObject"));
        EXPECT_EQ(page.find("%%BeginBinary") != std::string::npos, setting == 0);
        DisposeItem(box, false);
    }
}

// Modules hear of a picture printed from its file: they are asked whether
// the file is theirs (one that is need not look like the recorded type),
// and told before and after its image, between which a printing context
// names the box.
struct FileModuleLog {
    std::vector<std::int16_t> calls;
    std::string askedName;
    std::uint32_t askedType = 0;
    bool claims = false;
} gFileModule;
TEST_F(PsTiffFiles, ModulesHearOfAPicturePrintedFromItsFile) {
    test_callbacks::Listen({kCallbackFileTypeQuery, 197, 198, kCallbackColorContext}, [](std::int16_t id, void* data) {
        if (id == kCallbackColorContext) {
            const auto* record = static_cast<ColorContextCallbackRecord*>(data);
            const auto* entry = static_cast<const ColorContextEntry*>(ColorRequestAddress(record->entry));
            if (record->operation == kContextPush && entry && entry->kind == 7 && entry->subject != 0) {
                gFileModule.calls.push_back(7);
            }
            return;
        }
        gFileModule.calls.push_back(id);
        if (id == kCallbackFileTypeQuery) {
            auto* query = static_cast<FileTypeQueryRecord*>(data);
            gFileModule.askedName = query->name;
            gFileModule.askedType = query->askedType;
            query->answer = gFileModule.claims ? 1 : 0;
        }
    });
    PictureBoxRecord* box = TiffBox(Write("grey.tif", tiffjob::GreyTiff(20, 20, 1, 8)), 2);
    gFileModule = {};
    std::string page = Print(box);
    EXPECT_EQ(gFileModule.calls, (std::vector<std::int16_t>{kCallbackFileTypeQuery, 197, 7, 198}))
        << "asked, told, the printing context pushed, told it ended";
    EXPECT_EQ(gFileModule.askedName, "grey.tif");
    EXPECT_EQ(gFileModule.askedType, kPictureTypeTiff);
    DisposeItem(box, false);
    // A file that is not what the record says is still read when a module
    // takes it as its own.
    const std::string other = Write("other.dat", std::vector<std::uint8_t>(64, 'x'));
    for (const bool claims : {false, true}) {
        SCOPED_TRACE(claims ? "claimed" : "not claimed");
        box = TiffBox(other, 2);
        gFileModule = {};
        gFileModule.claims = claims;
        page = Print(box);
        page = page.substr(page.rfind("vpbpg"));
        // The file is opened and read (and fails): an empty save.
        EXPECT_EQ(page.find("\r\nsave\r\nrestore\r\n") != std::string::npos, claims);
        EXPECT_NE(page.find("\r\nimage"), std::string::npos) << "the stored raster prints";
        DisposeItem(box, false);
    }
    test_callbacks::StopHost();
}

// A Scitex CT picture prints from its file as a TIFF does: its planes,
// at the output's resolution, named by the OPI comments.
TEST_F(PsTiffFiles, AScitexPicturePrintsFromItsFile) {
    RegisterFileExtension("sct", kPictureTypeScitex, false);
    scitex_files::CtFile ct;
    ct.width = ct.height = 20;
    ct.heightUnits = ct.widthUnits = "+.13888889E+01";  // 20 pixels in 100 points
    ct.separations = 4;
    ct.mask = 15;
    // Stored planes are complemented: cyan (0) at full ink, the rest none.
    for (std::uint32_t y = 0; y < 20; ++y)
        for (int plane = 0; plane < 4; ++plane) ct.planes.insert(ct.planes.end(), 20, plane == 0 ? 0x00 : 0xFF);
    PictureBoxRecord* box = TiffBox(Write("cyan.sct", ct.Bytes()), 5);
    PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    head.fileType = kPictureTypeScitex;
    DisposeHandleAndClear(&box->pictureRecord);
    box->pictureRecord = NewPictureFileRecord(head, (folder_ + "/cyan.sct").c_str());
    SetColourOutput(true);
    const std::string job = Print(box);
    SetColourOutput(false);
    const std::string page = job.substr(job.rfind("vpbpg"));
    EXPECT_NE(page.find("%ALDImageFileName: " + folder_ + "/cyan.sct\r\n"), std::string::npos) << page.substr(0, 2000);
    EXPECT_NE(page.find("%ALDImageType: 4 8"), std::string::npos);
    EXPECT_NE(page.find("%%BeginBinary:"), std::string::npos) << "the file's pixels, not the black preview";
    if (!psjob::HaveGhostscript() || !HaveImageMagick()) return;
    const std::vector<std::uint8_t> inks = RenderCmyk(job, folder_ + "/ct", kWidth, kHeight);
    ASSERT_EQ(inks.size(), std::size_t(kWidth) * kHeight * 4);
    const std::uint8_t* middle = &inks[(std::size_t(60) * kWidth + 60) * 4];
    EXPECT_GT(middle[0], 200) << "cyan";
    EXPECT_LT(middle[1] + middle[2] + middle[3], 40) << "no magenta, yellow or black";
}

// On the plates of a six-ink output each plate prints its own component of
// a colour picture, as the colour engine converts the file's pixels to the
// six inks: stripes of red, green, dark grey and azure. The built-in
// conversion puts no orange or green ink anywhere, but those plates take
// the image (no knock-out); a module converting pixels to the six inks
// puts orange on the red stripe and green ink on the green one.
TEST_F(PsTiffFiles, ASixInkOutputsPlatesPrintTheirOwnComponentOfAColourFile) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const Handle list = CurrentDocument->colorList;
    ColorId inks[6];
    for (int n = 0; n < 6; ++n) {
        inks[n] = FindProcessInkColor(list, kModelHexachrome, n, kFindProcessInkCreate);
        ASSERT_FALSE(inks[n] & kColorIdEndBit);
    }
    constexpr std::uint8_t kStripes[4][3] = {{255, 0, 0}, {0, 255, 0}, {64, 64, 64}, {0, 128, 255}};
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) rgb.insert(rgb.end(), kStripes[x / 25], kStripes[x / 25] + 3);
    PictureBoxRecord* box = TiffBox(Write("stripes.tif", MakeTiff(100, 100, 2, 3, 8, rgb)), 4);
    // The output separates into the six inks.
    const auto sixInks = [](void* data) -> std::uint32_t {
        struct Record {
            std::uint32_t header[2], handled, purpose;
            FourCharCode model;
        }* record = static_cast<Record*>(data);
        if ((record->purpose & 0xFFFF) == kPurposeSeparation) record->handled = 1, record->model = kModelHexachrome;
        return 0;
    };
    // A module's conversion of pure red and pure green to orange and green
    // ink, of anything else to plain CMY.
    const auto module = [](void* data) -> std::uint32_t {
        auto* record = static_cast<ConvertComponentsCallbackRecord*>(data);
        if (record->sourceModel != kModelRgb || record->targetModel != kModelHexachrome) return 0;
        const auto* in = static_cast<const std::uint16_t*>(ColorRequestAddress(record->source));
        auto* out = static_cast<std::uint16_t*>(ColorRequestAddress(record->target));
        for (std::uint32_t i = 0; i < record->count; ++i, in += 3, out += 6) {
            const bool red = in[0] == 65535 && in[1] == 0 && in[2] == 0, green = in[0] == 0 && in[1] == 65535 && in[2] == 0;
            const std::uint16_t six[6] = {std::uint16_t(red || green ? 0 : 65535 - in[0]),
                                          std::uint16_t(red || green ? 0 : 65535 - in[1]),
                                          std::uint16_t(red || green ? 0 : 65535 - in[2]), 0,
                                          std::uint16_t(red ? 65535 : 0), std::uint16_t(green ? 65535 : 0)};
            std::copy(six, six + 6, out);
        }
        record->handled = 1;
        return 0;
    };
    for (const bool withModule : {false, true}) {
        SCOPED_TRACE(withModule ? "a module's conversion" : "the built-in conversion");
        test_callbacks::StartHost();
        test_callbacks::Subscribe(300, sixInks);
        if (withModule) test_callbacks::Subscribe(kCallbackConvertComponents, module);
        // What the conversion gives each stripe, a byte of each ink.
        std::uint8_t expected[4][6];
        for (int s = 0; s < 4; ++s) {
            const std::uint16_t in[3] = {std::uint16_t(kStripes[s][0] * 257), std::uint16_t(kStripes[s][1] * 257),
                                         std::uint16_t(kStripes[s][2] * 257)};
            std::uint16_t out[8] = {};
            ConvertColorComponents(kModelRgb, in, kPurposeDefined, 1, 0, kModelHexachrome, kPurposePixelStep, out);
            for (int n = 0; n < 6; ++n) expected[s][n] = std::uint8_t(out[n] >> 8);
        }
        if (withModule) {
            EXPECT_EQ(expected[0][4], 255) << "orange on red";
            EXPECT_EQ(expected[1][5], 255) << "green ink on green";
        }
        for (int n = 0; n < 6; ++n) {
            SCOPED_TRACE("ink " + std::to_string(n));
            SetOutputFlags(kPortrait | kPsOutputSeparations);
            GetColorPrintState().plate = std::int16_t(inks[n]);
            GetColorPrintState().printFlags |= 4u;
            const std::string job = Print(box);
            SetOutputFlags(kPortrait);
            GetColorPrintState().plate = -1;
            GetColorPrintState().printFlags &= ~4u;
            EXPECT_NE(job.find("%%BeginBinary:"), std::string::npos) << "the image, not a knock-out";
            const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
            ASSERT_EQ(r.status, 0) << r.messages;
            for (int s = 0; s < 4; ++s) {
                const int ink = 255 - r.pixels[std::size_t(60) * kWidth + 11 + 25 * s + 12];
                EXPECT_NEAR(ink, expected[s][n], 3) << "stripe " << s;
            }
        }
        test_callbacks::StopHost();
    }
    DisposeItem(box, false);
}

// The pipeline is asked for grey unless planes are used or a plate takes
// a colour picture; then for the model the output's colour request is
// answered with, of which a plate takes its own component. Bitmaps come
// as bits, inverted (set where light) unless the picture is a negative;
// other rows than planes come inverted (255 white).
TEST_F(PsTiffFiles, ThePipelineIsAskedForTheOutputsModel) {
    static PipelineRequest asked;
    test_callbacks::Listen({367}, [](std::int16_t, void* data) {
        struct Record {
            CallbackHeader header;
            PipelineRequest request;
        };
        asked = static_cast<Record*>(data)->request;
    });
    const Handle list = CurrentDocument->colorList;
    const ColorId orange = FindProcessInkColor(list, kModelHexachrome, 4, kFindProcessInkCreate);
    ASSERT_FALSE(orange & kColorIdEndBit);
    const std::string rgb = Write("rgb.tif", tiffjob::GreyTiff(30, 30, 3, 8));
    const struct Case {
        const char* what;
        std::uint8_t kind;
        bool colour;
        std::int16_t plate;  // -1 composite
        ColorId pictureColour;
        bool sixInks, negative;
        FourCharCode model;
        int channel;
        bool inverted;
    } cases[] = {
        {"composite grey, colour picture", 4, false, -1, kColorBlack, false, false, kModelGray, -1, true},
        {"composite grey, bitmap", 1, false, -1, kColorBlack, false, false, kModelGray, -1, true},
        {"composite grey, negative bitmap", 1, false, -1, kColorBlack, false, true, kModelGray, -1, false},
        {"composite colour, colour picture (planes)", 4, true, -1, kColorBlack, false, false, kModelCmyk, -1, false},
        {"composite colour, black grey picture", 2, true, -1, kColorBlack, false, false, kModelGray, -1, true},
        {"composite colour, red grey picture (planes)", 2, true, -1, kColorRed, false, false, kModelCmyk, -1, false},
        {"separated, grey picture", 2, false, kColorCyan, kColorBlack, false, false, kModelGray, -1, true},
        {"separated, palette picture, cyan plate", 3, false, kColorCyan, kColorBlack, false, false, kModelCmyk, 0, true},
        {"separated, colour picture, magenta plate", 4, false, kColorMagenta, kColorBlack, false, false, kModelCmyk, 1,
         true},
        {"separated, colour picture, black plate", 4, true, kColorBlack, kColorBlack, false, false, kModelCmyk, 3, true},
        {"six inks, colour picture, orange plate", 4, false, std::int16_t(orange), kColorBlack, true, false,
         kModelHexachrome, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sixInks)
            test_callbacks::Subscribe(300, [](void* data) -> std::uint32_t {
                struct Record {
                    std::uint32_t header[2], handled, purpose;
                    FourCharCode model;
                }* record = static_cast<Record*>(data);
                if ((record->purpose & 0xFFFF) == kPurposeSeparation) record->handled = 1, record->model = kModelHexachrome;
                return 0;
            });
        PictureBoxRecord* box = TiffBox(rgb, c.kind);
        SetPictureColor(box, c.pictureColour);
        if (c.negative) box->pictureFlags = std::uint16_t(box->pictureFlags | kPictureNegative);
        SetColourOutput(c.colour);
        if (c.plate >= 0) {
            SetOutputFlags(kPortrait | kPsOutputSeparations);
            GetColorPrintState().plate = c.plate;
            GetColorPrintState().printFlags |= 4u;
        }
        asked = PipelineRequest{};
        const std::string job = Print(box);
        SetOutputFlags(kPortrait);
        SetColourOutput(false);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        EXPECT_NE(job.find("%%BeginBinary:"), std::string::npos) << "the file's image";
        EXPECT_EQ(asked.model, c.model);
        EXPECT_EQ(asked.kind, c.kind);
        EXPECT_EQ(+asked.layout.bits, c.kind == 1 ? 1 : 8);
        EXPECT_EQ((asked.options & kPipelineOneChannel) != 0, c.channel >= 0);
        if (c.channel >= 0) EXPECT_EQ(int(asked.channel), c.channel);
        EXPECT_EQ(asked.layout.inverted != 0, c.inverted);
        EXPECT_EQ(asked.destination, (c.plate >= 0 ? 0x10001u : 0x10002u) | (c.colour ? 0x20000u : 0u))
            << "the output's colour request";
        DisposeItem(box, false);
    }
    test_callbacks::StopHost();
}

// A colour file on a composite colour page prints the inks the colour
// engine gives its pixels, as the CMYK device Ghostscript renders to
// shows them: stripes of red, green, dark grey and azure.
TEST_F(PsTiffFiles, AColourFileOnACompositeColourPagePrintsTheEnginesInks) {
    if (!psjob::HaveGhostscript() || !HaveImageMagick()) GTEST_SKIP() << "no Ghostscript or ImageMagick";
    constexpr std::uint8_t kStripes[4][3] = {{255, 0, 0}, {0, 255, 0}, {64, 64, 64}, {0, 128, 255}};
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) rgb.insert(rgb.end(), kStripes[x / 25], kStripes[x / 25] + 3);
    PictureBoxRecord* box = TiffBox(Write("stripes.tif", MakeTiff(100, 100, 2, 3, 8, rgb)), 4);
    SetColourOutput(true);
    const std::string job = Print(box);
    SetColourOutput(false);
    const std::vector<std::uint8_t> inks = RenderCmyk(job, folder_ + "/stripes", kWidth, kHeight);
    ASSERT_EQ(inks.size(), std::size_t(kWidth) * kHeight * 4);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("stripe " + std::to_string(s));
        const std::uint16_t in[3] = {std::uint16_t(kStripes[s][0] * 257), std::uint16_t(kStripes[s][1] * 257),
                                     std::uint16_t(kStripes[s][2] * 257)};
        std::uint16_t cmyk[4] = {};
        ConvertColorComponents(kModelRgb, in, kPurposeDefined, 1, 0, kModelCmyk, kPurposePixelStep, cmyk);
        const std::uint8_t* pixel = &inks[(std::size_t(60) * kWidth + 11 + 25 * s + 12) * 4];
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(pixel[k], cmyk[k] >> 8, 3) << "ink " << k;
    }
    DisposeItem(box, false);
    // A grey file in a red grey picture: each level is coloured in, full
    // ink taking red and none the paper.
    PictureBoxRecord* grey = TiffBox(Write("grey.tif", tiffjob::GreyTiff(100, 100, 1, 8)), 2);
    SetPictureColor(grey, kColorRed);
    SetColourOutput(true);
    const std::string greyJob = Print(grey);
    std::uint16_t red[4] = {};
    GetOutputColorComponents(kColorRed, kFixedOne - 1, true, red);
    SetColourOutput(false);
    const std::vector<std::uint8_t> coloured = RenderCmyk(greyJob, folder_ + "/grey", kWidth, kHeight);
    ASSERT_EQ(coloured.size(), std::size_t(kWidth) * kHeight * 4);
    const std::uint8_t* middle = &coloured[(std::size_t(60) * kWidth + 60) * 4];
    // The file's samples are 0x80 of black.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(middle[k], (std::uint64_t(red[k]) * 257 * 0x80) >> 24, 3) << "ink " << k;
    DisposeItem(grey, false);
}

// A bitmap file prints its black pixels in the picture colour, and a
// negative picture its white ones: the left half of the file is black.
TEST_F(PsTiffFiles, ABitmapFilePrintsItsBlackOrAsANegativeItsWhite) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    std::vector<std::uint8_t> bits(std::size_t(4) * 32);
    for (int y = 0; y < 32; ++y) bits[std::size_t(y) * 4] = bits[std::size_t(y) * 4 + 1] = 0xFF;  // min-is-white
    const std::string path = Write("half.tif", MakeTiff(32, 32, 0, 1, 1, bits, {}, 23));
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "positive");
        PictureBoxRecord* box = TiffBox(path, 1);
        if (negative) box->pictureFlags = std::uint16_t(box->pictureFlags | kPictureNegative);
        const std::string job = Print(box);
        ASSERT_NE(job.find("%ALDImageFileName: " + path), std::string::npos);
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight);
        ASSERT_EQ(r.status, 0) << r.messages;
        const int left = r.pixels[std::size_t(60) * kWidth + 35], right = r.pixels[std::size_t(60) * kWidth + 85];
        EXPECT_EQ(left < 128, !negative);
        EXPECT_EQ(right < 128, negative);
        DisposeItem(box, false);
    }
}

}  // namespace

namespace {

// A bitmap's picture colour is set before its OPI comments, so that an
// OPI server's image paints in it too when "Omit TIFF" leaves the data out.
TEST_F(PsTiffFiles, ABitmapsColourIsSetBeforeItsOpiComments) {
    std::vector<std::uint8_t> bits(std::size_t(4) * 32, 0xF0);
    const std::string path = Write("lines.tif", MakeTiff(32, 32, 0, 1, 1, bits));
    for (const std::uint32_t setting : {0u, 1u}) {
        SCOPED_TRACE(setting ? "Omit TIFF" : "Include Images");
        PictureBoxRecord* box = TiffBox(path, 1);
        SetPictureField(box, picture_fields::kShade, Pt(0.5));
        SetOutputFlags(kPortrait | (setting << kJobOpiShift));
        const std::string job = Print(box);
        SetOutputFlags(kPortrait);
        const std::string page = job.substr(job.rfind("vpbpg"));
        const std::size_t clip = page.find("u np mif\r\n"), colour = page.find("\r\n.5 H\r\n"),
                          comments = page.find("%ALDImageFileName: ");
        ASSERT_NE(comments, std::string::npos);
        EXPECT_LT(clip, colour) << page;
        EXPECT_LT(colour, comments) << page;
        EXPECT_EQ(page.find("imagemask") != std::string::npos, setting == 0);
        DisposeItem(box, false);
    }
}

}  // namespace

namespace {

// A grey file in a red grey picture on a colour page: each level is
// coloured in by its ink, the dark half taking much of red and the light
// half little; as a negative each level is turned over first.
TEST_F(PsTiffFiles, AColouredGreyFileTakesThePictureColourByItsInk) {
    if (!psjob::HaveGhostscript() || !HaveImageMagick()) GTEST_SKIP() << "no Ghostscript or ImageMagick";
    std::vector<std::uint8_t> levels;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) levels.push_back(x < 50 ? 0x40 : 0xE0);  // min-is-black
    const std::string path = Write("halves.tif", MakeTiff(100, 100, 1, 1, 8, levels));
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "positive");
        PictureBoxRecord* box = TiffBox(path, 2);
        SetPictureColor(box, kColorRed);
        if (negative) box->pictureFlags = std::uint16_t(box->pictureFlags | kPictureNegative);
        SetColourOutput(true);
        const std::string job = Print(box);
        std::uint16_t red[4] = {};
        GetOutputColorComponents(kColorRed, kFixedOne - 1, true, red);
        SetColourOutput(false);
        ASSERT_NE(job.find("T 4 clrimg"), std::string::npos) << "planes";
        const std::vector<std::uint8_t> inks = RenderCmyk(job, folder_ + "/halves", kWidth, kHeight);
        ASSERT_EQ(inks.size(), std::size_t(kWidth) * kHeight * 4);
        const std::uint8_t* left = &inks[(std::size_t(60) * kWidth + 30) * 4];
        const std::uint8_t* right = &inks[(std::size_t(60) * kWidth + 90) * 4];
        // A level's ink is 255 - level; a negative's is the level itself.
        const std::uint64_t leftInk = negative ? 0x40 : 0xFF - 0x40, rightInk = negative ? 0xE0 : 0xFF - 0xE0;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(left[k], (std::uint64_t(red[k]) * 257 * leftInk) >> 24, 3) << "ink " << k;
            EXPECT_NEAR(right[k], (std::uint64_t(red[k]) * 257 * rightInk) >> 24, 3) << "ink " << k;
        }
        DisposeItem(box, false);
    }
}

}  // namespace
