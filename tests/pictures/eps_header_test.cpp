// The comments of EPS files: bounding box (also from the trailer), lists
// and their continuation lines, colours, plates, image data, the binary
// header and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "model/item.h"
#include "pictures/eps_header.h"

namespace {

struct Parsed {
    std::int16_t error;
    EpsInfoRecord info;
    ~Parsed() { FreeEpsInfoRecord(&info); }
};

std::int16_t Parse(const std::string& text, std::uint16_t mode, EpsInfoRecord* info,
                   const PictureBoxRecord* box = nullptr) {
    MemoryPictureStream s(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return ParseEpsHeader(s, mode, info, box);
}

void Put32(std::string* s, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) (*s)[at + std::size_t(k)] = char(v >> (8 * k));
}

// A binary EPS: the 30-byte header, the PostScript, then `tail`.
std::string BinaryEps(const std::string& postScript, const std::string& tail, int checksum) {
    std::string s(30, '\0');
    Put32(&s, 0, kEpsBinaryMagic);
    Put32(&s, 4, 30);
    Put32(&s, 8, std::uint32_t(postScript.size()));
    if (!tail.empty()) {
        Put32(&s, 20, std::uint32_t(30 + postScript.size()));
        Put32(&s, 24, std::uint32_t(tail.size()));
    }
    std::uint16_t x = 0;
    for (int i = 0; i < 28; i += 2) x ^= std::uint16_t(std::uint8_t(s[std::size_t(i)]) | std::uint8_t(s[std::size_t(i) + 1]) << 8);
    const std::uint16_t c = checksum < 0 ? x : std::uint16_t(checksum);
    s[28] = char(c & 0xFF), s[29] = char(c >> 8);
    return s + postScript + tail;
}

double Points(Fixed v) { return double(v) / 65536.0; }

TEST(EpsHeader, BoundingBoxTitleAndTrailer) {
    EpsInfoRecord info;
    ASSERT_EQ(Parse("%!PS-Adobe-3.0 EPSF-3.0\n%%Title: Map\n%%CreationDate: today\n%%BoundingBox: 1 2 30.5 40\n"
                    "%%EndComments\nnewpath\n",
                    0, &info),
              0);
    EXPECT_EQ(Points(info.boundsLeft), 1);
    EXPECT_EQ(Points(info.boundsTop), 2);
    EXPECT_EQ(Points(info.boundsRight), 30.5);
    EXPECT_EQ(Points(info.boundsBottom), 40);
    EXPECT_STREQ(info.title, "Map");
    EXPECT_STREQ(info.creationDate, "today");
    EXPECT_EQ(info.languageLevel, 1);
    EXPECT_EQ(info.symbolFontIndex, -1);
    EXPECT_NE(info.flags & kEpsBlack, 0u) << "no colours named: black only";
    EXPECT_EQ(info.postScriptStart, 0u);
    FreeEpsInfoRecord(&info);

    const std::string deferred = "%!PS\n%%BoundingBox: (atend)\n%%EndComments\nshow\n%%Trailer\n%%BoundingBox: 0 0 9 8\n%%EOF\n";
    ASSERT_EQ(Parse(deferred, 0, &info), 0);
    EXPECT_EQ(Points(info.boundsRight), 9);
    EXPECT_EQ(Points(info.boundsBottom), 8);
    FreeEpsInfoRecord(&info);

    // Trailing blanks after "%%Trailer", and a trailer far from the end
    // (found backwards across the pieces read).
    std::string far = "%!PS\n%%BoundingBox: (atend)\n%%EndComments\nshow\n%%Trailer \t\n%%BoundingBox: 1 2 7 6\n";
    for (int i = 0; i < 300; ++i) far += "% padding\n";
    ASSERT_EQ(Parse(far, 0, &info), 0);
    EXPECT_EQ(Points(info.boundsRight), 7);
    FreeEpsInfoRecord(&info);

    // A DCS file's trailer is not looked up.
    ASSERT_EQ(Parse("%!PS\n%%BoundingBox: (atend)\n%%CyanPlate: c.eps\n%%EndComments\nx\n%%Trailer\n%%BoundingBox: 0 0 9 8\n",
                    0, &info),
              0);
    EXPECT_EQ(info.boundsRight, 0);
    EXPECT_NE(info.flags & kEpsDcs1, 0u);
    FreeEpsInfoRecord(&info);
}

TEST(EpsHeader, Errors) {
    struct Case {
        const char* text;
        std::uint16_t mode;
        std::int16_t error;
        const char* why;
    } cases[] = {
        {"%!PS\n%%BoundingBox: 0 zero 9 8\n%%EndComments\nx\n", 0, kEpsMalformed, "a malformed box"},
        {"%!PS\n%%BoundingBox: 0 0 inf 8\n%%EndComments\nx\n", 0, kEpsMalformed, "not a size"},
        {"%!PS\n%%BoundingBox: 0 0 9 8\n", 0, -39, "ends inside its comments"},
        {"%!PS\n%%BoundingBox: (atend)\n%%EndComments\nx\n", 0, -39, "no trailer"},
        {"%!PS\n%%BoundingBox: (atend)\n%%EndComments\nx\n%%Trailer\n%%BoundingBox: (atend)\n", 0, kEpsMalformed,
         "a second (atend)"},
        {"%!PS\n%%PlateFile: Cyan EPS Local c.eps\n%%EndComments\nx\n", kEpsCollectPlates, kEpsMalformedPlate,
         "a plate name without parentheses"},
        {"%!PS\n%%PlateFile: (Cyan) EPS #12x 4\n%%EndComments\nx\n", kEpsCollectPlates, kEpsMalformedPlate,
         "a letter in the offset"},
        {"%!PS\n%%PlateFile: (Cyan) EPS Local\n%%EndComments\nx\n", kEpsCollectPlates, kEpsMalformedPlate,
         "no file name"},
        {"%!PS\n%%PlateFile: (Cyan) EPS #40 99999999999\n%%EndComments\nx\n", kEpsCollectPlates, kEpsMalformed,
         "a plate past the file's end"},
        {"%!PS\n%%DocumentCustomColors: (Red)\n%%CMYKCustomColor: 0 x 1 0 (Red)\n%%EndComments\nx\n",
         kEpsCollectColors, kEpsMalformed, "a CMYK colour that does not parse"},
    };
    for (const Case& c : cases) {
        EpsInfoRecord info;
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(Parse(c.text, c.mode, &info), c.error) << c.why;
        const EpsInfoRecord zero{};
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << c.why << ": a failed parse leaves nothing";
    }
}

TEST(EpsHeader, ListsColoursAndContinuationLines) {
    PictureBoxRecord box{};
    EpsInfoRecord info;
    ASSERT_EQ(Parse("%!PS\n%%DocumentProcessColors: Cyan\n%%+ Magenta\n"
                    "%%DocumentCustomColors: (Pantone 185)\n%%+ (A\\)B)\n"
                    "%%CMYKCustomColor: 0 0.5 1 0 (Pantone 185)\n%%+ 1 1 1 1 (Unlisted)\n%%EndComments\nx\n",
                    kEpsCollectColors, &info, &box),
              0);
    EXPECT_EQ(info.flags & (kEpsCyan | kEpsMagenta | kEpsYellow | kEpsBlack), kEpsCyan | kEpsMagenta);
    EXPECT_EQ(EpsListStrings(info.customColorNames), (std::vector<std::string>{"Pantone 185", "A)B"}));
    // Only the CMYK colours that DocumentCustomColors lists stay.
    ASSERT_EQ(EpsListStrings(info.cmykCustomColors).size(), 1u);
    std::uint16_t cmyk[4];
    std::string name;
    ASSERT_TRUE(ParseCmykCustomColor(EpsListStrings(info.cmykCustomColors)[0], cmyk, &name, true));
    EXPECT_EQ(name, "Pantone 185");
    FreeEpsInfoRecord(&info);

    ASSERT_EQ(Parse("%!PS\n%%DocumentProcessColors: Orange\n%%EndComments\nx\n", kEpsCollectColors, &info, &box), 0);
    EXPECT_EQ(info.flags & (kEpsCyan | kEpsMagenta | kEpsYellow | kEpsBlack), kEpsBlack) << "unknown letters are black";
    FreeEpsInfoRecord(&info);
    // Process colours are collected for a box only.
    ASSERT_EQ(Parse("%!PS\n%%DocumentProcessColors: Cyan\n%%EndComments\nx\n", kEpsCollectColors, &info), 0);
    EXPECT_EQ(info.flags & (kEpsCyan | kEpsBlack), kEpsBlack);
    FreeEpsInfoRecord(&info);

    // Fonts: needed minus supplied, kept with mode 1 only.
    ASSERT_EQ(Parse("%!PS\n%%DocumentFonts: Times-Roman Courier\n%%+ Symbol\n%%DocumentSuppliedFonts: Courier\n"
                    "%%EndComments\nx\n",
                    kEpsKeepFonts, &info),
              0);
    EXPECT_EQ(EpsListStrings(info.neededFonts), (std::vector<std::string>{"Times-Roman", "Symbol"}));
    FreeEpsInfoRecord(&info);
    ASSERT_EQ(Parse("%!PS\n%%DocumentFonts: Times-Roman\n%%EndComments\nx\n", kEpsPrinting, &info), 0);
    EXPECT_EQ(info.neededFonts, kNoHandle);
    FreeEpsInfoRecord(&info);
}

// A FreeHand file printed names its Symbol font by its 1-based place in the
// needed fonts; the first place and other writers' files do not count.
TEST(EpsHeader, SymbolFontPlaceOfFreeHandFiles) {
    struct Case {
        const char* creator;
        const char* fonts;
        std::uint16_t mode;
        std::int16_t index;
    } cases[] = {
        {"FreeHand 8", "Times-Roman Courier Symbol", kEpsPrinting, 3},
        {"FreeHand 8", "Symbol Times-Roman", kEpsPrinting, -1},
        {"FreeHand 8", "Times-Roman Symbol Courier Symbol", kEpsPrinting, 2},
        {"FreeHand 8", "Times-Roman Courier Symbol", kEpsKeepFonts, -1},
        {"Other 1.0", "Times-Roman Courier Symbol", kEpsPrinting, -1},
    };
    for (const Case& c : cases) {
        EpsInfoRecord info;
        const std::string text = std::string("%!PS\n%%Creator: ") + c.creator + "\n%%DocumentFonts: " + c.fonts +
                                 "\n%%EndComments\nx\n";
        ASSERT_EQ(Parse(text, c.mode, &info), 0) << c.fonts;
        EXPECT_EQ(info.symbolFontIndex, c.index) << c.creator << ": " << c.fonts;
        FreeEpsInfoRecord(&info);
    }
}

TEST(EpsHeader, CmykCustomColorValues) {
    struct Case {
        const char* line;
        bool ok;
        std::uint16_t c, m, y, k;
        const char* name;
    } cases[] = {
        {"0 0.5 1 0 (Pantone\\) 1)", true, 0, 32768, 65535, 0, "Pantone) 1"},
        {"0.25 .75 0 1(X)", true, 16384, 49151, 0, 65535, "X"},
        {"0 0 0 0 ", false, 0, 0, 0, 0, ""},
        {"0 0 1.5 0 (X)", false, 0, 0, 0, 0, ""},
        {"0 0 (X)", false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::uint16_t v[4] = {};
        std::string name;
        ASSERT_EQ(ParseCmykCustomColor(c.line, v, &name, true), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(v[0], c.c) << c.line;
        EXPECT_EQ(v[1], c.m) << c.line;
        EXPECT_EQ(v[2], c.y) << c.line;
        EXPECT_EQ(v[3], c.k) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
}

TEST(EpsHeader, BinaryHeaderChecksumAndOffsets) {
    const std::string ps = "%!PS\n%%BoundingBox: 0 0 9 8\n%%EndComments\nx\n";
    EpsInfoRecord info;
    for (int checksum : {-1, 0xFFFF}) {
        ASSERT_EQ(Parse(BinaryEps(ps, "TIFF", checksum), 0, &info), 0);
        EXPECT_EQ(info.binaryHeader.magic, kEpsBinaryMagic) << checksum;
        EXPECT_EQ(info.postScriptStart, 30u);
        EXPECT_EQ(info.postScriptEnd, 30u + ps.size());
        EXPECT_EQ(info.binaryHeader.tiffLength, 4u);
        FreeEpsInfoRecord(&info);
    }
    // A wrong checksum: no binary header; the header's bytes end the
    // comments at once.
    ASSERT_EQ(Parse(BinaryEps(ps, "TIFF", 0x1234), 0, &info), 0);
    EXPECT_EQ(info.binaryHeader.magic, 0u);
    EXPECT_EQ(info.postScriptStart, 0u);
    EXPECT_EQ(info.boundsRight, 0);
    FreeEpsInfoRecord(&info);
    // Sections past the file's end are not trusted (in 64 bits).
    std::string past = BinaryEps(ps, "TIFF", 0xFFFF);
    Put32(&past, 24, 0xFFFFFFF0u);
    EXPECT_EQ(Parse(past, 0, &info), kEpsMalformed);
    std::string wraps = BinaryEps(ps, "", 0xFFFF);
    Put32(&wraps, 4, 0xFFFFFFF0u);
    Put32(&wraps, 8, 0x20u);
    EXPECT_EQ(Parse(wraps, 0, &info), kEpsMalformed);
}

TEST(EpsHeader, LongLinesAndDcsPlates) {
    // 254 characters are kept: a longer title is cut there.
    const std::string title(300, 't');
    EpsInfoRecord info;
    ASSERT_EQ(Parse("%!PS\n%%Title: " + title + "\n%%EndComments\nx\n", 0, &info), 0);
    EXPECT_EQ(std::strlen(info.title), 254u - 9u);
    FreeEpsInfoRecord(&info);

    // Single-file DCS 2.0: the composite ends at the first plate.
    const std::string head = "%!PS\n%%PlateFile: (Cyan) EPS #100 20\n%%PlateFile: (Magenta) EPS #120 10\n%%EndComments\n";
    std::string text = head + std::string(130 - head.size(), 'x');
    ASSERT_EQ(Parse(text, kEpsCollectPlates, &info), 0);
    EXPECT_EQ(info.flags & (kEpsDcs2 | kEpsPlatesInFile), kEpsDcs2 | kEpsPlatesInFile);
    EXPECT_EQ(info.postScriptEnd, 100u);
    std::vector<EpsPlateEntry> plates = EpsPlateEntries(info);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_STREQ(plates[0].plateName, "Cyan");
    EXPECT_EQ(plates[0].start, 100u);
    EXPECT_EQ(plates[0].end, 120u);
    FreeEpsInfoRecord(&info);

    // In a binary EPS of another writer an offset not pointing at "%!" is
    // relative to the PostScript section; in one of ours it is absolute.
    for (const bool ours : {false, true}) {
        const std::string creator = ours ? "%%Creator: ZovakVennar 4\n" : "%%Creator: Other\n";
        const std::string ps = "%!PS\n" + creator + "%%PlateFile: (Black) EPS #60 5\n%%EndComments\n" + std::string(80, 'x');
        ASSERT_EQ(Parse(BinaryEps(ps, "", -1), kEpsCollectPlates, &info), 0) << ours;
        plates = EpsPlateEntries(info);
        ASSERT_EQ(plates.size(), 1u);
        EXPECT_EQ(plates[0].start, ours ? 60u : 90u) << ours;
        FreeEpsInfoRecord(&info);
    }

    // Plate files and locations elsewhere.
    ASSERT_EQ(Parse("%!PS\n%%PlateFile: (Cyan) EPS Local dir/c one.eps\n%%PlateFile: (Black) EPS Server x\n%%EndComments\nx\n",
                    kEpsCollectPlates, &info),
              0);
    plates = EpsPlateEntries(info);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_STREQ(plates[0].fileName, "dir/c one.eps");
    EXPECT_STREQ(plates[1].plateName, "Black") << "a plate elsewhere is known by its name";
    EXPECT_STREQ(plates[1].fileName, "");
    EXPECT_NE(info.flags & kEpsPlatesElsewhere, 0u);
    EXPECT_EQ(info.flags & kEpsBlack, 0u) << "plates were collected";
    FreeEpsInfoRecord(&info);

    ASSERT_EQ(Parse("%!PS\n%%Creator: Adobe Photoshop\n%%CyanPlate: c.eps\n%%BlackPlate: k.eps\n%%EndComments\n", kEpsCollectPlates,
                    &info),
              0);
    plates = EpsPlateEntries(info);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_STREQ(plates[1].fileName, "k.eps");
    EXPECT_EQ(info.flags & (kEpsDcs1 | kEpsPhotoshopDcs1 | kEpsEndsInComments),
              kEpsDcs1 | kEpsPhotoshopDcs1 | kEpsEndsInComments);
    FreeEpsInfoRecord(&info);
}

TEST(EpsHeader, ImageAndPhotoshopData) {
    GetColorPrintState().printFlags = 4;  // separations
    EpsInfoRecord info;
    const std::string image = "%ImageData: 3 2 8 4 0 1 1 \"beginimage\"\n";
    ASSERT_EQ(Parse("%!PS\n%%Creator: Adobe Photoshop 5\n" + image + "%%EndComments\nx\n", kEpsPrinting, &info), 0);
    EXPECT_STREQ(info.imageDataStart, "beginimage");
    EXPECT_EQ(info.imageColumns, 3);
    EXPECT_EQ(info.imageRows, 2);
    EXPECT_EQ(info.imageFlags, kEpsImageBinary);
    FreeEpsInfoRecord(&info);
    ASSERT_EQ(Parse("%!PS\n%%Creator: Other\n" + image + "%%EndComments\nx\n", kEpsPrinting, &info), 0);
    EXPECT_STREQ(info.imageDataStart, "") << "not a Photoshop file";
    FreeEpsInfoRecord(&info);
    ASSERT_EQ(Parse("%!PS\n%%Creator: Photoshop\n%ImageData: 3 2 8 3 0 1 1 \"b\"\n%%EndComments\nx\n", kEpsPrinting, &info),
              0);
    EXPECT_STREQ(info.imageDataStart, "") << "RGB is not supported";
    FreeEpsInfoRecord(&info);
    GetColorPrintState().printFlags = 0;

    // The count of the hexadecimal data is cut to what the section holds.
    ASSERT_EQ(Parse("%!PS\n%BeginPhotoshop: 2000000000\n% 0aFf\n% 10\n%EndPhotoshop\n%%EndComments\nx\n",
                    kEpsCollectPhotoshop, &info),
              0);
    ASSERT_EQ(GetHandleSize(info.photoshopData), 3);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(info.photoshopData);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x10);
    FreeEpsInfoRecord(&info);
    // A count beyond any integer is cut the same way.
    ASSERT_EQ(Parse("%!PS\n%BeginPhotoshop: 1e300\n% 0aFf\n%EndPhotoshop\n%%EndComments\nx\n", kEpsCollectPhotoshop, &info), 0);
    EXPECT_LE(GetHandleSize(info.photoshopData), 20);
    FreeEpsInfoRecord(&info);
}

}  // namespace
