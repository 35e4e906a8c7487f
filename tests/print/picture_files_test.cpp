// Pictures printed from their files in Normal output: an EPS picture sends
// its own PostScript, a TIFF its file's pixels at full resolution; a file
// that is missing or no longer of its type prints the picture kept in the
// document. Ghostscript renders each job.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "colour/default_colours.h"
#include "colour/print_settings.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/eps_header.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "pictures/raster_reader.h"
#include "print/page_output.h"
#include "print/picture_output.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "tests/callback_subscriber.h"
#include "tests/model/item_document_test.h"
#include "tests/pictures/tiff_builder.h"
#include "tests/print/ps_job_fixture.h"
#include "ui/filter_registry.h"

namespace {

// A packed 24-bit DIB of black pixels: the preview kept in the document,
// which must not print when the file can.
std::vector<std::uint8_t> BlackDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// An EPS of 100 x 100 points that fills its right half in black, and
// leaves junk on the stack and calls showpage, as placed files may.
const char* kRightHalfEps =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%BoundingBox: 0 0 100 100\n"
    "%%Creator: a test\n"
    "%%EndComments\n"
    "1 2 3 50 0 50 100 rectfill showpage\n"
    "%%EOF\n";

// A 200 x 200 pixel TIFF whose right half is black: grey (min-is-black),
// bilevel (min-is-white) or RGB samples, uncompressed in one strip.
std::vector<std::uint8_t> RightHalfTiff(int samples, int bits) {
    const int w = 200, h = 200;
    const int rowBytes = bits == 1 ? (w + 7) / 8 : w * samples;
    std::vector<std::uint8_t> pixels(std::size_t(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool black = x >= w / 2;
            if (bits == 1) {
                if (black) pixels[std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            } else {
                for (int k = 0; k < samples; ++k) pixels[std::size_t(y * rowBytes + x * samples + k)] = black ? 0 : 255;
            }
        }
    TiffBuilder b;
    b.Long(256, w).Long(257, h).Short(259, 1).Short(262, bits == 1 ? 0 : samples == 3 ? 2 : 1);
    if (samples == 3) b.Add(258, 3, {8, 8, 8});
    else b.Short(258, std::uint32_t(bits));
    b.Short(277, std::uint32_t(samples)).Long(278, h).Long(273, 4096).Long(279, std::uint32_t(pixels.size()));
    b.Add(282, 5, {144, 1}).Add(283, 5, {144, 1}).Short(296, 2);
    b.Data(4096, pixels);
    return b.Build();
}

class PsPictureFiles : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ItemDocumentTest>::SetUp();
        InstallPictureDisplay();
        folder_ = std::string(VENNAR_TEST_OUTPUT_DIR) + "/picture_files_" + std::to_string(getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
    // A 100 x 100 pt box at (10, 10) whose picture, linked to `path` of the
    // file type, has a black preview of 100 x 100 pixels at its inside's
    // top left; its colour class as the file's.
    // A box showing a 100 x 100 pt file through a preview of that many
    // pixels (another size when asked).
    PictureBoxRecord* LinkedBox(const std::string& path, std::uint32_t type, std::uint8_t colourClass,
                                int preview = 100) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        const std::vector<std::uint8_t> dib = BlackDib(preview, preview);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = type;
        head.boundsBottom = IntToFixed(100);
        head.boundsRight = IntToFixed(100);
        box->pictureRecord = NewPictureFileRecord(head, path.c_str());
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        box->pictureContentType = colourClass;
        box->flags |= 0x0001;  // no background
        return box;
    }
    psjob::Rendered Print(PictureBoxRecord* box, const char* keepAs) {
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        return psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, keepAs);
    }
    // Inked pixels in the box's left and right halves (the middle, where
    // the edge may fall either way, left out): at most 42 x 92 each.
    static void Halves(const psjob::Rendered& r, int* left, int* right) {
        *left = *right = 0;
        for (int y = 14; y < 106; ++y)
            for (int x = 14; x < 106; ++x) {
                if (r.At(x, y) >= 128) continue;
                if (x < 56) ++*left;
                else if (x >= 64) ++*right;
            }
    }
    std::string folder_;
    std::string job;
};

// The EPS's own PostScript prints where its preview shows, inside a save
// that keeps the stacks and silences its showpage; a missing file, or one
// whose comments end before any PostScript, prints the preview instead.
TEST_F(PsPictureFiles, AnEpsPicturePrintsItsOwnPostScript) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string eps = folder_ + "/half.eps";
    WriteBytes(eps, kRightHalfEps);
    // The same program after a DOS binary header and before a preview that
    // is not PostScript.
    const std::string dos = folder_ + "/dos.eps";
    {
        const std::string ps = kRightHalfEps, preview(64, '\xFF');
        std::vector<std::uint8_t> h(30, 0);
        const std::uint32_t words[] = {0xC6D3D0C5u, 30, std::uint32_t(ps.size()), 0, 0, std::uint32_t(30 + ps.size()), 64};
        std::memcpy(h.data(), words, sizeof words);
        h[28] = h[29] = 0xFF;
        WriteBytes(dos, std::string(h.begin(), h.end()) + ps + preview);
    }
    // A name with a line break in it must not break the comment that names it.
    const std::string broken = folder_ + "/two\nlines.eps";
    WriteBytes(broken, kRightHalfEps);
    const std::string bodiless = folder_ + "/bodiless.eps";
    WriteBytes(bodiless, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n");
    const struct Case {
        const char* name;
        std::string path;
        bool embedded;
    } cases[] = {{"plain", eps, true},
                 {"after a binary header", dos, true},
                 {"a line break in its name", broken, true},
                 {"missing", folder_ + "/gone.eps", false},
                 {"comments only", bodiless, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = LinkedBox(c.path, kPictureTypeEpsf, 0);
        const psjob::Rendered r = Print(box, "eps_picture");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "") << "the stacks are as before the picture";
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_GT(right, 3000) << "the right half prints";
        EXPECT_EQ(left > 3000, !c.embedded) << "only the preview inks the left half";
        std::string named = c.path;
        named.erase(std::remove(named.begin(), named.end(), '\n'), named.end());
        EXPECT_EQ(job.find("%%BeginDocument: " + named + "\r\n") != std::string::npos, c.embedded);
        if (c.embedded) {
            const std::size_t begin = job.find("epS\r\n"), end = job.find("%%EndDocument\r\nend\r\nepR\r\n");
            ASSERT_NE(begin, std::string::npos);
            ASSERT_NE(end, std::string::npos);
            EXPECT_NE(job.find("70 dict begin /showpage{}def /copypage{}def np\r\nF stovp 0 H\r\n", begin), std::string::npos);
            EXPECT_NE(job.find("epnul\r\n", begin), std::string::npos) << "a file of another program";
            EXPECT_EQ(job.find('\xFF'), std::string::npos) << "the binary header and the preview stay out";
        }
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// An EPS kept in the document (its text after the preview, then its
// length) prints its own PostScript; one whose length word says more than
// the data holds prints its preview.
TEST_F(PsPictureFiles, AKeptEpsWhoseLengthPassesItsDataPrintsItsPreview) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string text = kRightHalfEps;
    // Past the data by a byte (its preview and text and one more), or by far.
    for (const int past : {0, 1, 2}) {
        SCOPED_TRACE(past);
        PictureBoxRecord* box = LinkedBox("", kPictureTypeEpsf, 0);
        PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        head.flags |= kPictureRecordKeptInDocument;
        DisposeHandleAndClear(&box->pictureRecord);
        box->pictureRecord = NewPictureFileRecord(head, "kept.eps");
        const std::int32_t preview = GetHandleSize(box->content);
        const std::uint32_t length = past == 0   ? std::uint32_t(text.size())
                                     : past == 1 ? std::uint32_t(preview) + std::uint32_t(text.size()) + 1
                                                 : 0x7FFFFFFFu;
        const bool whole = past == 0;
        ASSERT_TRUE(ResizeHandle(box->content, preview + std::int32_t(text.size()) + 4));
        std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + preview, text.data(), text.size());
        std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + preview + text.size(), &length, 4);
        const psjob::Rendered r = Print(box, "kept_eps");
        ASSERT_EQ(r.status, 0) << r.messages;
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_EQ(job.find("%%BeginDocument:") != std::string::npos, whole);
        EXPECT_EQ(left > 3000, !whole) << "only the preview inks the left half";
        EXPECT_GT(right, 3000);
        DisposeItem(box, false);
    }
}

// A file that sets text in Symbol as its third font gets the job's
// re-encoded Symbol font under that number; a file whose fonts have no
// Symbol gets no such lines.
TEST_F(PsPictureFiles, AnEpsSettingSymbolAsItsThirdFontNamesIt) {
    const struct {
        const char* what;
        const char* fonts;
        bool named;
    } cases[] = {{"Symbol third", "Times-Roman Helvetica Symbol", true}, {"no Symbol", "Times-Roman Helvetica", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string eps = folder_ + "/symbol.eps";
        WriteBytes(eps, std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: FreeHand 8\n%%BoundingBox: 0 0 100 100\n"
                                    "%%DocumentFonts: ") + c.fonts + "\n%%EndComments\n1 2 3 50 0 50 100 rectfill\n%%EOF\n");
        PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        const std::string lines =
            "/MN{1 index length /Len exch def dup length Len add string dup\r\n"
            "Len 4 -1 roll putinterval dup 0 4 -1 roll putinterval}B\r\n"
            "/FF{dup 256 string cvs (|______) exch MN cvn dup FontDirectory\r\n"
            "exch known {exch}if pop findfont}B\r\n"
            "/f3 /Symbol FF def\r\n";
        const std::size_t dict = job.find("70 dict begin /showpage{}def /copypage{}def np\r\n");
        ASSERT_NE(dict, std::string::npos);
        EXPECT_EQ(job.find(lines) != std::string::npos, c.named);
        if (c.named) EXPECT_EQ(job.find(lines), job.find("\r\n", dict) + 2) << "right after the dictionary";
        EXPECT_EQ(job.find("FF def") != std::string::npos, c.named);
        DisposeItem(box, false);
    }
}

// A module may copy an EPS file's PostScript itself, reading it from the
// open file: the program then writes none of it between the comments.
struct EpsCopyRecord {
    CallbackHeader header;
    ItemRecord* item;
    std::int16_t plate;
    std::int16_t file;
    std::int32_t bufferSize;
    void* buffer;
    std::int16_t taken;
};
std::string gModuleCopy;
TEST_F(PsPictureFiles, AModuleMayCopyAnEpsFilesPostScript) {
    const std::string eps = folder_ + "/half.eps";
    WriteBytes(eps, kRightHalfEps);
    for (const bool takes : {false, true}) {
        SCOPED_TRACE(takes ? "the module copies it" : "the module leaves it");
        gModuleCopy = takes ? "%ZvtModuleCopy" : "";
        test_callbacks::Listen({315}, [](std::int16_t, void* data) {
            auto* record = static_cast<EpsCopyRecord*>(data);
            if (gModuleCopy.empty()) return;
            // The file stands at the start of its PostScript.
            char head[4] = {};
            std::int32_t count = 4;
            ReadFromFile(record->file, &count, head);
            if (count == 4) gModuleCopy += std::string(" ") + std::string(head, 4);
            WritePsLine(gModuleCopy.c_str());
            record->taken = 1;
        });
        PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        test_callbacks::StopHost();
        const std::size_t begin = job.find("%%BeginDocument: "), end = job.find("%%EndDocument\r\n");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string inside = job.substr(begin, end - begin);
        EXPECT_EQ(inside.find("rectfill") == std::string::npos, takes) << inside;
        EXPECT_EQ(inside.find("%ZvtModuleCopy %!PS") != std::string::npos, takes) << inside;
        DisposeItem(box, false);
    }
}

// On plates an EPS is separated by the set-up of its colours: a cyan fill
// prints on the cyan plate only; on a spot plate it has no ink for, with
// nothing of its box to knock out, nothing of it is written.
TEST_F(PsPictureFiles, AnEpsPictureIsSeparatedOntoThePlates) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const std::string eps = folder_ + "/cyan.eps";
    WriteBytes(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%DocumentProcessColors: Cyan\n"
                    "%%EndComments\n1 0 0 0 setcmykcolor 50 0 50 100 rectfill\n%%EOF\n");
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    Store<std::uint32_t>(444, 1u << 7);  // the job separates EPS pictures: it has the set-up
    const struct {
        std::int16_t plate;
        bool written, inked;
    } plates[] = {{kColorCyan, true, true}, {kColorBlack, true, false}, {kColorRed, false, false}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.plate);
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = p.plate;
        GetColorPrintState().printFlags |= 4u;
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        EXPECT_EQ(job.find("%%BeginDocument:") != std::string::npos, p.written);
        if (p.written) {
            EXPECT_NE(job.find("null\r\n[]" + std::to_string(p.plate) + " epsdict begin epsetup\r\n"), std::string::npos);
        }
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "eps_plate");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right > 3000, p.inked);
        psjob::ExpectRefereed(job, kWidth, kHeight);
    }
}

// A job on six-ink plates that puts the CMYK inks of pictures on them
// separates a CMYK EPS on the model's cyan plate as on the CMYK cyan plate;
// otherwise (the inks go on extra CMYK plates) the six-ink cyan plate, like
// the model's orange plate either way, takes the file set up for itself,
// where it inks nothing and knocks out what lies below.
TEST_F(PsPictureFiles, OnSixInkPlatesACmykEpsPrintsItsCyanOnTheModelsCyanPlate) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const Handle list = CurrentDocument->colorList;
    const ColorId sixInkCyan = FindProcessInkColor(list, kModelHexachrome, 0, kFindProcessInkCreate);
    const ColorId sixInkOrange = FindProcessInkColor(list, kModelHexachrome, 4, kFindProcessInkCreate);
    ASSERT_FALSE(sixInkCyan & kColorIdEndBit);
    ASSERT_FALSE(sixInkOrange & kColorIdEndBit);
    const std::string eps = folder_ + "/cyan.eps";
    WriteBytes(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%DocumentProcessColors: Cyan\n"
                    "%%EndComments\n1 0 0 0 setcmykcolor 50 0 50 100 rectfill\n%%EOF\n");
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    Store<std::uint32_t>(444, 1u << 7);
    const struct {
        const char* what;
        ColorId plate;
        bool onSixInks;
        bool written, inked;
        std::int16_t setUpFor;
    } plates[] = {
        {"six-ink cyan, inks on its plates", sixInkCyan, true, true, true, kColorCyan},
        {"six-ink cyan, extra CMYK plates", sixInkCyan, false, true, false, std::int16_t(sixInkCyan)},
        {"six-ink orange, inks on its plates", sixInkOrange, true, true, false, std::int16_t(sixInkOrange)},
    };
    for (const auto& p : plates) {
        SCOPED_TRACE(p.what);
        Store<std::uint32_t>(400, p.onSixInks ? 1u << 8 : 0u);
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = std::int16_t(p.plate);
        GetColorPrintState().printFlags |= 4u;
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        EXPECT_EQ(GetColorPrintState().plate, std::int16_t(p.plate)) << "the job's plate is put back";
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        EXPECT_EQ(job.find("%%BeginDocument:") != std::string::npos, p.written);
        if (p.written) {
            EXPECT_NE(job.find("null\r\n[]" + std::to_string(p.setUpFor) + " epsdict begin epsetup\r\n"), std::string::npos);
        }
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "eps_six_ink_plate");
        ASSERT_EQ(r.status, 0) << r.messages;
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right > 3000, p.inked);
    }
    // An EPS that names no process inks but a CMYK custom colour the
    // document lacks uses them too; one whose only custom colour is of no
    // ink does not, and is set up for the six-ink plate itself.
    const struct {
        const char* what;
        const char* values;
        std::int16_t setUpFor;
    } customs[] = {{"a custom colour of cyan ink", "1 0 0 0", kColorCyan},
                   {"a custom colour of no ink", "0 0 0 0", std::int16_t(sixInkCyan)}};
    for (const auto& c : customs) {
        SCOPED_TRACE(c.what);
        const std::string custom = folder_ + "/custom.eps";
        WriteBytes(custom, std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%DocumentCustomColors: (Zvt Ink)\n"
                                       "%%CMYKCustomColor: ") + c.values + " (Zvt Ink)\n%%EndComments\n50 0 50 100 rectfill\n%%EOF\n");
        PictureBoxRecord* customBox = LinkedBox(custom, kPictureTypeEpsf, 0);
        Store<std::uint32_t>(400, 1u << 8);
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = std::int16_t(sixInkCyan);
        GetColorPrintState().printFlags |= 4u;
        Take();
        PrintOnPage(std::vector<ItemRecord*>{customBox});
        job = Take();
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        EXPECT_NE(job.find("%%BeginDocument:"), std::string::npos);
        EXPECT_NE(job.find("[]" + std::to_string(c.setUpFor) + " epsdict begin epsetup\r\n"), std::string::npos);
        DisposeItem(customBox, false);
    }
    Store<std::uint32_t>(400, 0u);
}

// An EPS page of this program carries the procedure sets the job has sent:
// its copy of the main set becomes an empty dictionary of that name, and
// the smooth-font set is dropped, even when a line is cut by a chunk.
TEST_F(PsPictureFiles, AnEpsPageOfOurOwnLeavesOutItsCopyOfTheProcedureSets) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string name = BuildProcSetName(true, false);
    const std::string smooth = GetIndexedString(998, 1);
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%Creator: ZovakVennar\n"
                       "%%DocumentProcSets: " + BuildProcSetName(true, true) + " " + smooth + "\n%%EndComments\n"
                       "%%BeginProcSet: " + BuildProcSetName(true, true) + "\nnotdefinedanywhere\n%%EndProcSet\n"
                       "%%BeginProcSet: " + smooth + "\nnotdefinedeither\n%%EndProcSet\n" +
                       name + " begin 50 0 50 100 rectfill end\n";
    // Long enough that the copy takes more than one chunk.
    text += std::string(70000, ' ') + "\n%%EOF\n";
    const std::string eps = folder_ + "/own.eps";
    WriteBytes(eps, text);
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    const psjob::Rendered r = Print(box, "eps_own_page");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    int left = 0, right = 0;
    Halves(r, &left, &right);
    EXPECT_GT(right, 3000);
    EXPECT_LT(left, 100);
    EXPECT_EQ(job.find("notdefined"), std::string::npos);
    EXPECT_NE(job.find("/" + name + " userdict exch 400 dict dup begin put"), std::string::npos);
    EXPECT_EQ(job.find("epnul", job.find("epS\r\n")), std::string::npos) << "no stand-in for the sets";
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

// A file that names both this program's procedure sets and binary image
// data has its copy of the sets left out: the sets' filter comes first.
TEST_F(PsPictureFiles, ProcedureSetsAreLeftOutOfAFileWithImageDataToo) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string name = BuildProcSetName(true, false);
    const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%Creator: Adobe Photoshop 5\n"
                             "%%DocumentProcSets: " + BuildProcSetName(true, true) + "\n"
                             "%ImageData: 3 2 8 4 1 3 1 \"beginimage\"\n%%EndComments\n"
                             "%%BeginProcSet: " + BuildProcSetName(true, true) + "\nnotdefinedanywhere\n%%EndProcSet\n" +
                             name + " begin 50 0 50 100 rectfill end\n%%EOF\n";
    const std::string eps = folder_ + "/image_data.eps";
    WriteBytes(eps, text);
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    const psjob::Rendered r = Print(box, "eps_image_data");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(job.find("notdefinedanywhere"), std::string::npos);
    EXPECT_NE(job.find(name + " begin 50 0 50 100 rectfill end"), std::string::npos);
    int left = 0, right = 0;
    Halves(r, &left, &right);
    EXPECT_GT(right, 3000);
    EXPECT_LT(left, 100);
}

// A TIFF prints its file's pixels at full resolution, laid over the box as
// its preview is; a missing file or one that is no longer a TIFF prints the
// preview kept in the document. Every data form reads back the same.
TEST_F(PsPictureFiles, ATiffPrintsItsFilesPixels) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string grey = folder_ + "/grey.tif", bilevel = folder_ + "/bilevel.tif", rgb = folder_ + "/rgb.tif";
    WriteBytes(grey, RightHalfTiff(1, 8));
    WriteBytes(bilevel, RightHalfTiff(1, 1));
    WriteBytes(rgb, RightHalfTiff(3, 8));
    const std::string changed = folder_ + "/changed.tif";
    WriteBytes(changed, kRightHalfEps);
    const struct Case {
        const char* name;
        std::string path;
        std::uint8_t colourClass;
        std::uint32_t data;  // 0 ASCII, 1 Binary, 2 Clean 8-bit
        bool fromFile;
    } cases[] = {{"grey", grey, 2, 0, true},
                 {"grey, binary", grey, 2, 1, true},
                 {"grey, clean 8-bit", grey, 2, 2, true},
                 {"bilevel", bilevel, 1, 0, true},
                 {"rgb", rgb, 5, 0, true},
                 {"missing", folder_ + "/gone.tif", 2, 0, false},
                 {"no longer a TIFF", changed, 2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOutputFlags(kPortrait | (c.data << kPsDataFormatShift));
        PictureBoxRecord* box = LinkedBox(c.path, kPictureTypeTiff, c.colourClass);
        const psjob::Rendered r = Print(box, "tiff_picture");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_GT(right, 3000);
        EXPECT_EQ(left > 3000, !c.fromFile);
        // The box's inside (98 pt) takes 196 of the file's 200 pixels
        // across and down, and one of margin; the preview has 100.
        EXPECT_EQ(job.find("[197 0 0 197 0 0]") != std::string::npos, c.fromFile) << "the file's pixels";
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
    SetOutputFlags(kPortrait);
}

// The file's pixels are read about the box they print for: a module told
// of the read's tags finds the box in the read's colour context (and here
// reads its grey the other way round), so what prints is what it made of
// them.
PictureBoxRecord* gTurnedBox = nullptr;
TEST_F(PsPictureFiles, TheFileIsReadAboutTheBoxItPrintsFor) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    const std::string grey = folder_ + "/grey.tif";
    WriteBytes(grey, RightHalfTiff(1, 8));
    PictureBoxRecord* box = LinkedBox(grey, kPictureTypeTiff, 2);
    gTurnedBox = box;
    ASSERT_EQ(InitColorContextStack(), 0);
    test_callbacks::Listen({kCallbackRasterTagsRead}, [](std::int16_t, void*) {
        ColorContextEntry top{};
        if (AccessColorContextStack(kContextGetTop, &top) == 1 && top.subjectCode == 0x5A424F58u &&
            ColorRequestAddress(top.subject) == gTurnedBox)
            SetRasterTag(kTagPhotometric, false, 0);
    });
    const psjob::Rendered r = Print(box, "tiff_turned");
    test_callbacks::StopHost();
    DisposeColorContextStack();
    ASSERT_EQ(r.status, 0) << r.messages;
    int left = 0, right = 0;
    Halves(r, &left, &right);
    EXPECT_GT(left, 3000) << "the module's reading prints";
    EXPECT_LT(right, 100);
    EXPECT_NE(job.find("[197 0 0 197 0 0]"), std::string::npos) << "from the file";
    DisposeItem(box, false);
}

// A module that reads a raster type of its own is told, while separations
// are written, the plate it reads the picture for (its colour id); on the
// screen and in composite output, none.
RasterModuleReadRecord gModuleRead{};
TEST_F(PsPictureFiles, AModuleReadingItsRasterTypeLearnsThePlate) {
    constexpr std::uint32_t kType = MakeFourCharCode("XMUP");
    PictureImportFilterList().Add("Made-up", kType, 0, 0, kImportFilterDecodesRows);
    test_callbacks::Listen({kCallbackRasterModuleRead},
                           [](std::int16_t, void* data) { gModuleRead = *static_cast<RasterModuleReadRecord*>(data); });
    const std::uint8_t bytes[8] = {'X', 'M', 'U', 'P', 1, 2, 3, 4};
    const std::uint32_t savedFlags = PrintSettings()->jobFlags;
    const std::int16_t savedPlate = CurrentPrintPlate();
    const std::int16_t savedMode = GetOutputMode();
    const struct Case {
        const char* name;
        std::int16_t mode;
        bool separations;
        std::uint16_t expected;
    } cases[] = {{"screen", kOutputScreen, true, 0xFFFF},
                 {"composite PostScript", kOutputPostScript, false, 0xFFFF},
                 {"separated PostScript", kOutputPostScript, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOutputMode(c.mode);
        PrintSettings()->jobFlags = c.separations ? savedFlags | kJobSeparations : savedFlags & ~kJobSeparations;
        CurrentPrintPlate() = 6;
        gModuleRead = RasterModuleReadRecord{};
        MemoryPictureStream stream(bytes, sizeof bytes);
        ReadRasterPicture(stream, 0, 0, kType);
        EndRasterRead();
        EXPECT_EQ(+gModuleRead.fileType, kType);
        EXPECT_EQ(+gModuleRead.printValue, c.expected);
    }
    SetOutputMode(savedMode);
    PrintSettings()->jobFlags = savedFlags;
    CurrentPrintPlate() = savedPlate;
    test_callbacks::StopHost();
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
}

// Rough and Low Resolution output keep to the document: no file is read.
TEST_F(PsPictureFiles, OnlyNormalOutputReadsTheFiles) {
    const std::string eps = folder_ + "/half.eps";
    WriteBytes(eps, kRightHalfEps);
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    OutputSetting() = 2u << 22;  // Low Resolution
    SetOutputFlags(kPortrait);
    Take();
    PrintOnPage(std::vector<ItemRecord*>{box});
    job = Take();
    OutputSetting() = kNormalOutput;
    SetOutputFlags(kPortrait);
    EXPECT_EQ(job.find("%%BeginDocument"), std::string::npos);
    EXPECT_NE(job.find("image"), std::string::npos) << "the preview prints";
}

}  // namespace

namespace {

// With OPI "Omit TIFF & EPS" an EPS picture leaves its file to the OPI
// server: the save with the clip, the OPI comments up to the object, the
// object closed and the save ended, and nothing of the file.
TEST_F(PsPictureFiles, OmitTiffAndEpsWritesTheCommentsInPlaceOfTheFile) {
    const std::string eps = folder_ + "/half.eps";
    WriteBytes(eps, kRightHalfEps);
    PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0);
    for (const std::uint32_t setting : {0u, 2u}) {
        SCOPED_TRACE(setting);
        SetOutputFlags(kPortrait | (setting << kJobOpiShift));
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        const std::size_t begin = job.find("\r\nepS\r\n");
        ASSERT_NE(begin, std::string::npos);
        if (setting == 0) {
            EXPECT_NE(job.find("%%BeginDocument:", begin), std::string::npos);
            EXPECT_EQ(job.find("%ALDImageFileName:"), std::string::npos) << "EPS pictures name their files only when omitted";
            continue;
        }
        const std::size_t named = job.find("%ALDImageFileName: " + eps + "\r\n");
        ASSERT_NE(named, std::string::npos);
        EXPECT_LT(begin, named);
        EXPECT_NE(job.find("%ALDImageDimensions: 100 100 \r\n"), std::string::npos);
        EXPECT_NE(job.find("%%BeginObject: image\r\nopimtx z\r\n%%EndObject\r\nepR\r\n", named), std::string::npos);
        EXPECT_EQ(job.find("%%BeginDocument"), std::string::npos);
        EXPECT_EQ(job.find("rectfill"), std::string::npos) << "none of the file's text";
        psjob::ExpectRefereed(job, kWidth, kHeight);
    }
}

// The OPI comments of an EPS picture place its points by the unit size,
// as the file prints, not by its preview's frame: a preview of twice the
// file's size leaves the crop and position as they are.
TEST_F(PsPictureFiles, AnEpsFilesOpiCropFollowsItsUnitSizeNotItsPreview) {
    const std::string eps = folder_ + "/half.eps";
    WriteBytes(eps, kRightHalfEps);
    std::vector<std::string> crops, positions;
    for (const int preview : {100, 200}) {
        SCOPED_TRACE(preview);
        PictureBoxRecord* box = LinkedBox(eps, kPictureTypeEpsf, 0, preview);
        SetOutputFlags(kPortrait | (2u << kJobOpiShift));
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        const auto line = [&](const std::string& comment) {
            const std::size_t at = job.find("\r\n" + comment);
            return at == std::string::npos ? std::string() : job.substr(at + 2, job.find("\r\n", at + 2) - at - 2);
        };
        crops.push_back(line("%ALDImageCropRect:"));
        positions.push_back(line("%ALDImagePosition:"));
        DisposeItem(box, false);
    }
    EXPECT_EQ(crops[0], "%ALDImageCropRect: 0 0 99 99 ");
    EXPECT_EQ(crops[1], crops[0]);
    EXPECT_FALSE(positions[0].empty());
    EXPECT_EQ(positions[1], positions[0]);
}

// A DCS file prints on each plate the plate file it names for that plate;
// a plate it has no file for separates its composite body.
TEST_F(PsPictureFiles, ADcsPicturePrintsItsPlateFilesOnTheirPlates) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
    const std::string dcs = folder_ + "/p.eps";
    WriteBytes(dcs, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%CyanPlate: p.c\n%%MagentaPlate: p.m\n"
                    "%%EndComments\n0 0 0 1 setcmykcolor 0 0 100 100 rectfill\n%%EOF\n");
    // Each plate file in the plate's own ink, as grey: the left half for
    // cyan, the right half for magenta.
    WriteBytes(folder_ + "/p.c", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                                 "0 setgray 0 0 50 100 rectfill\n");
    WriteBytes(folder_ + "/p.m", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                                 "0 setgray 50 0 50 100 rectfill\n");
    PictureBoxRecord* box = LinkedBox(dcs, kPictureTypeEpsf, 0);
    Store<std::uint32_t>(444, 1u << 7);  // the job separates EPS pictures: it has the set-up
    const struct {
        std::int16_t plate;
        bool left, right;
        const char* plateText;
    } plates[] = {{kColorCyan, true, false, "0 0 50 100 rectfill"},
                  {kColorMagenta, false, true, "50 0 50 100 rectfill"},
                  {kColorBlack, true, true, "0 0 100 100 rectfill"}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.plate);
        SetOutputFlags(kPortrait | kPsOutputSeparations);
        GetColorPrintState().plate = p.plate;
        GetColorPrintState().printFlags |= 4u;
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        SetOutputFlags(kPortrait);
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        EXPECT_NE(job.find(p.plateText), std::string::npos);
        EXPECT_EQ(job.find("epsdict begin epsetup") != std::string::npos, p.plate == kColorBlack)
            << "a plate file is the plate: it needs no separation";
        const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "dcs_plate");
        ASSERT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
        int left = 0, right = 0;
        Halves(r, &left, &right);
        EXPECT_EQ(left > 3000, p.left);
        EXPECT_EQ(right > 3000, p.right);
        psjob::ExpectRefereed(job, kWidth, kHeight);
    }
}

}  // namespace
