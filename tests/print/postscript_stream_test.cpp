// The PostScript output stream: buffering and flushes, the number format,
// string escapes, vocabulary words, the error word, sample data forms (read
// back by Ghostscript) and prolog resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

std::vector<std::string> gFlushes;  // what reached the printer, one entry per send

void CaptureComment(std::int16_t kind, std::int16_t size, Handle data) {
    ASSERT_EQ(kind, 192);
    gFlushes.emplace_back(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

std::string Sent() {
    std::string all;
    for (const std::string& s : gFlushes) all += s;
    return all;
}

class PsStream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        ASSERT_NE(GetPrintSettingsRecord(), kNoHandle);
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        SetPsStreamError(0);
        SetPrintError(0);
        SetOutputToFile(false);
        SavedStandardProcs().comment = CaptureComment;
        gFlushes.clear();
        ASSERT_TRUE(AllocatePsBuffer());
    }
    void TearDown() override {
        FreePsBuffers();
        SavedStandardProcs().comment = nullptr;
        SetPsStreamError(0);
    }
    // Everything written so far, the buffer's rest included.
    static std::string Written() {
        FinishPsOutput();
        return Sent();
    }
    static void SetDataFormat(std::uint32_t format) {
        auto* flags = DerefHandleAs<std::uint32_t>(GetPrintSettingsRecord()) + kPsOutputFlagsOffset / 4;
        *flags = (*flags & ~(3u << kPsDataFormatShift)) | (format << kPsDataFormatShift);
    }
};

TEST_F(PsStream, NumbersInTheStreamsDecimalFormat) {
    struct { Fixed value; int decimals; const char* text; } cases[] = {
        {72 << 16, 2, "72 "},
        {65470, 2, "1 "},      // 0.999: the rounding carries into the integer part
        {-65, 2, "0 "},        // -0.001: no minus sign when nothing is left
        {0x8000, 3, ".5 "},
        {-0x8000, 3, "-.5 "},
        {0, 3, "0 "},
        {130809, 2, "2 "},     // 1.996
        {3277, 2, ".05 "},
        {0x18000, 2, "1.5 "},
        {-0x4000, 2, "-.25 "},
        {0xC8000, 4, "12.5 "},
        {0x10000 + 66, 4, "1.001 "},  // leading zeros of the fraction kept
        {0x10000 + 66, 9, "1.001 "},  // decimals past 4 write 4
        {0x18000, 0, "1.5 "},         // and under 2 write 2
        {INT32_MAX, 2, "32768 "},
        {INT32_MIN, 4, "-32768 "},
    };
    for (const auto& c : cases) {
        gFlushes.clear();
        FreePsBuffers();
        ASSERT_TRUE(AllocatePsBuffer());
        WritePsFixed(c.value, c.decimals);
        EXPECT_EQ(Written(), c.text) << c.value << " at " << c.decimals;
    }
    gFlushes.clear();
    WritePsIntegerPair(-7, 0);
    WritePsInteger(INT32_MIN);
    EXPECT_EQ(Written(), "-7 0 -2147483648 ");
}

TEST_F(PsStream, ColoursAsFractionsWithTheirOperators) {
    const std::uint16_t cmyk[4] = {0xFFFF, 0x8000, 0, 0x7FFF};
    WritePsCmykColor(cmyk, false);
    const std::uint16_t grey[3] = {0x8000, 0x8000, 0x8000};
    WritePsRgbColor(grey, true);
    const std::uint16_t rgb[3] = {0xFFFF, 0, 0x4000};
    WritePsRgbColor(rgb, true);
    WritePsCmykColor(cmyk, true);
    EXPECT_EQ(Written(), "1 .5 0 .5 .5 H\r\n1 0 .25 R\r\n1 .5 0 .5 C\r\n");
}

// A colour layer of four colours: 1 registration, 2 a spot colour, 3 a
// process colour, 4 a colour whose output model is not CMYK.
struct ColorCall { std::int16_t id; Fixed shade; std::uint32_t mode; std::int16_t plate; };
std::vector<ColorCall> gColorCalls;
bool DescribeColor(std::int16_t id, PsColorInfo* info) {
    info->registration = id == 1;
    info->spot = id == 2;
    info->name = id == 2 ? "Deep (Sea)" : "";
    info->kindWord = id == 2 ? 2 : 0;
    return true;
}
bool ConvertColor(std::int16_t id, Fixed shade, std::uint32_t mode, std::int16_t plate, std::uint16_t components[4],
                  FourCharCode* model) {
    gColorCalls.push_back({id, shade, mode, plate});
    const std::uint16_t values[4] = {0xFFFF, 0x8000, 0, static_cast<std::uint16_t>(shade == 0x10000 ? 0x4000 : 0xC000)};
    std::memcpy(components, values, sizeof values);
    *model = id == 4 ? MakeFourCharCode("ZRGB") : MakeFourCharCode("ZCMK");
    return true;
}
std::int16_t CurrentPlate() { return 7; }

TEST_F(PsStream, ColourSettingsOfDocumentColours) {
    SetPsColorHooks({DescribeColor, ConvertColor, CurrentPlate});
    InvalidatePsColorCache();
    auto* words = DerefHandleAs<std::uint32_t>(GetPrintSettingsRecord());
    words[0] = 1;  // composite colour
    gColorCalls.clear();
    WritePsColor(3, 0x10000);
    WritePsColor(3, 0x10000);  // the same colour and shade: written once
    PsCachedPenState() = 5;
    WritePsColor(2, 0x8000);
    EXPECT_EQ(PsCachedPenState(), -2) << "the next pen is written again";
    WritePsColor(3, 0x10000);
    WritePsColor(1, 0x10000);
    WritePsColor(4, 0x10000);
    EXPECT_EQ(Written(),
              "/custprsnt F def -1/regsh X\r\n1 .5 0 .25 C\r\n"
              "1 .5 0 .25 (Deep \\(Sea\\)) .5 setcustc\r\n"
              "/custprsnt F def -1/regsh X\r\n1 .5 0 .25 C\r\n"
              "1 .5 0 .25 1 setregcolor\r\n"
              "/custprsnt F def -1/regsh X\r\n.5 H\r\n");
    ASSERT_EQ(gColorCalls.size(), 5u);
    EXPECT_EQ(gColorCalls[1].shade, 0x10000) << "a spot colour converts at full strength";
    EXPECT_EQ(gColorCalls[0].mode, 0x30002u);
    EXPECT_EQ(gColorCalls[0].plate, -4);

    // Separations and grey write the complement of the ink density.
    struct { std::uint32_t settings, output; bool toFile; std::int16_t id; std::uint32_t mode; std::int16_t plate; } cases[] = {
        {0, 0x2, false, 3, 0x10001, 7},
        {0, 0x2 | 0x8000, false, 3, 0x110001, 7},
        {0, 0x2, true, 2, 0x110001, 7},  // a kind-2 colour written to a file
        {0, 0x2, true, 3, 0x10001, 7},
        {0, 0x2, false, 2, 0x10001, 7},  // a kind-2 colour sent to the printer
        {0, 0, false, 3, 0x90002, -4},
        {1, 0x4000 | 0x2, false, 3, 0x10001, 7},  // separating overrides colour
        {0, 0x4000, false, 3, 0x50002, -4},
    };
    for (const auto& c : cases) {
        gFlushes.clear();
        gColorCalls.clear();
        InvalidatePsColorCache();
        words[0] = c.settings;
        words[kPsOutputFlagsOffset / 4] = c.output;
        SetOutputToFile(c.toFile);
        WritePsColor(c.id, 0x10000);
        SetOutputToFile(false);
        ASSERT_EQ(gColorCalls.size(), 1u);
        EXPECT_EQ(gColorCalls[0].mode, c.mode) << c.output;
        EXPECT_EQ(gColorCalls[0].plate, c.plate) << c.output;
        if (c.toFile) {  // nothing is sent: the buffer is dropped
            FreePsBuffers();
            ASSERT_TRUE(AllocatePsBuffer());
            continue;
        }
        EXPECT_EQ(Written(), "0 H\r\n") << c.output;  // density 65,535: no white left
    }
    SetPsColorHooks({});
}

TEST_F(PsStream, VocabularyWordsWithTheirSpacing) {
    WritePsOperator(801, 29, kPsLineBefore | kPsSpaceAfter);
    WritePsOperator(800, 3, kPsSpaceBefore | kPsLineAfter);
    WritePsOperator(800, 60, 0);                               // "bmp" and its own line feed
    WritePsOperator(802, 3, kPsSpaceBefore | kPsSpaceAfter);  // a single space
    WritePsRect(kFrameVerb, 1 << 16, 2 << 16, 0x38000, 4 << 16);
    WritePsRect(kEraseVerb, 0, 0, 1 << 16, 1 << 16);
    WritePsRect(6, 0, 0, 1 << 16, 1 << 16);
    EXPECT_EQ(Written(),
              "\r\nshowpage  pen\r\nbmp\n   "
              "g 1 2 3.5 4 F rc n G\r\n"
              "g 0 0 1 1 1 H F rc V G\r\n"
              "g 0 0 1 1 ");
}

// Text gathered in place reaches the printer in the same sends as from the
// single writers, across its own room and the stream's buffer, and its copy
// holds every byte.
TEST_F(PsStream, GatheredTextSendsWhatTheSingleWritersSend) {
    const auto write = [](PsGatheredText* gathered) {
        for (int i = 0; i < 900; ++i) {
            const Fixed value = (i * 0x12345) - 0x400000;
            const int decimals = 2 + i % 3;
            const std::int16_t flags = static_cast<std::int16_t>(i % 7 == 0 ? kPsLineBefore | kPsSpaceAfter
                                                                 : i % 3 == 0 ? kPsSpaceBefore
                                                                              : kPsLineAfter);
            const std::int16_t word = static_cast<std::int16_t>(14 + i % 4);
            if (gathered) {
                gathered->AddPoint(value, -value / 3, decimals);
                gathered->AddFixed(i % 5 == 0 ? 0 : value / 7, decimals);
                gathered->AddOperator(801, word, flags);
            } else {
                WritePsPoint(value, -value / 3, decimals);
                WritePsFixed(i % 5 == 0 ? 0 : value / 7, decimals);
                WritePsOperator(801, word, flags);
            }
        }
    };
    WritePsText("head ");
    write(nullptr);
    const std::string single = Written();
    const std::vector<std::string> singleSends = gFlushes;
    ASSERT_GT(single.size(), 2u * kPsBufferSize);

    gFlushes.clear();
    FreePsBuffers();
    ASSERT_TRUE(AllocatePsBuffer());
    WritePsText("head ");
    std::string copy;
    {
        PsGatheredText gathered(&copy);
        write(&gathered);
    }
    EXPECT_EQ(Written(), single);
    EXPECT_EQ(gFlushes, singleSends);
    EXPECT_EQ("head " + copy, single);
}

TEST_F(PsStream, AWriteThatFillsTheBufferSendsItAtOnce) {
    const std::string head(100, 'a'), rest(kPsBufferSize - 100, 'b');
    WritePsData(head.data(), 100);
    EXPECT_TRUE(gFlushes.empty());
    WritePsData(rest.data(), static_cast<std::int32_t>(rest.size()));
    ASSERT_EQ(gFlushes.size(), 1u);
    EXPECT_EQ(gFlushes[0], head + rest);
    EXPECT_EQ(GetPsBufferFill(), 0);

    // More than two buffers in one write: two full sends, the rest waits.
    const std::string big(2 * kPsBufferSize + 5, 'c');
    WritePsData(big.data(), static_cast<std::int32_t>(big.size()));
    ASSERT_EQ(gFlushes.size(), 3u);
    EXPECT_EQ(gFlushes[2].size(), static_cast<std::size_t>(kPsBufferSize));
    EXPECT_EQ(GetPsBufferFill(), 5);
}

TEST_F(PsStream, StringEscapesStayWholeAcrossAFlush) {
    const std::string source = "a(b)c\\d\xFF\n";
    EXPECT_EQ(MakePsString(source.c_str(), true), "(a\\(b\\)c\\\\d\\377\\012)");
    // Each fill before the string puts a different escape at the buffer's end.
    for (int before = kPsBufferSize - 12; before < kPsBufferSize; ++before) {
        FreePsBuffers();
        ASSERT_TRUE(AllocatePsBuffer());
        gFlushes.clear();
        const std::string filler(static_cast<std::size_t>(before), 'x');
        WritePsData(filler.data(), before);
        std::string repeated;
        for (int i = 0; i < 4; ++i) repeated += source;
        WritePsData(repeated.data(), -static_cast<std::int32_t>(repeated.size()));
        Written();
        ASSERT_GE(gFlushes.size(), 2u) << before;
        std::string decoded;
        for (const std::string& piece : gFlushes) decoded += ParsePsString(piece.c_str(), false);
        EXPECT_EQ(decoded, filler + "(" + repeated + ")") << "fill " << before;
        for (std::size_t i = 0; i + 1 < gFlushes.size(); ++i) EXPECT_LE(gFlushes[i].size(), std::size_t(kPsBufferSize));
    }
}

TEST_F(PsStream, StringsDecode) {
    struct { const char* text; bool parentheses; std::string result; } cases[] = {
        {"(a\\101b)", true, "aAb"},
        {"(\\12x)", true, "\nx"},
        {"junk(a\\)b)tail", true, "a)b"},
        {"a\\\r\nb\\\nc", false, "abc"},  // line continuations
        {"\\q\\\\\\(", false, "\\("},     // an unknown escape yields nothing
        {"\\777", false, "\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePsString(c.text, c.parentheses), c.result) << c.text;
}

TEST_F(PsStream, NothingIsWrittenOnceTheErrorWordIsSet) {
    WritePsText("kept ");
    SetPsStreamError(-27);
    const std::int32_t fill = GetPsBufferFill();
    WritePsOperator(801, 29, kPsLineBefore | kPsLineAfter);
    WritePsLine("lost");
    WritePsFixed(1 << 16, 2);
    WritePsInteger(3);
    const std::uint8_t samples[4] = {1, 2, 3, 4};
    Handle work = AllocateHandle(16);
    WritePsImageData(samples, 4, work);
    FreeHandle(work);
    WritePsData("x", -1);
    EXPECT_FALSE(WritePsResource(802));
    FinishPsOutput();
    EXPECT_EQ(GetPsBufferFill(), fill);
    EXPECT_TRUE(gFlushes.empty());
    SetPsStreamError(0);
    EXPECT_EQ(Written(), "kept ");
}

TEST_F(PsStream, APrintingLayerErrorStopsTheSend) {
    WritePsText("held");
    SetPrintError(-1);
    Written();
    EXPECT_TRUE(gFlushes.empty());
    SetPrintError(0);
}

TEST_F(PsStream, LinesLongerThanAFixedBufferComeOutWhole) {
    const std::string longLine(1000, 'L');
    WritePsLine(longLine.c_str());
    WritePsLine("");
    EXPECT_EQ(Written(), longLine + "\r\n\r\n");
}

TEST_F(PsStream, MemoryModeCollectsInAGrowingHandle) {
    Handle memory = AllocateHandle(4);
    auto* record = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    std::memcpy(record + kPsMemoryHandleOffset, &memory, sizeof memory);
    SetPsStreamFlags(kPsStreamMemoryMode);
    const std::string text(3000, 'm');
    WritePsData(text.data(), static_cast<std::int32_t>(text.size()));
    WritePsData("a(b", -3);
    EXPECT_TRUE(gFlushes.empty());
    ASSERT_EQ(GetPsMemoryLength(), 3000 + 6);
    EXPECT_EQ(std::string(DerefHandleAs<const char>(GetPsMemoryHandle()), 3006), text + "(a\\(b)");
    SetPsStreamFlags(0);
}

TEST_F(PsStream, DataSentFromAWorkHandleFollowsTheBufferedText) {
    WritePsText("before ");
    const std::uint8_t samples[3] = {0x00, 0xAB, 0xFF};
    Handle work = AllocateHandle(1);  // grown to what the encoding needs
    WritePsImageData(samples, 3, work);
    FreeHandle(work);
    ASSERT_EQ(gFlushes.size(), 2u);
    EXPECT_EQ(gFlushes[0], "before ");
    EXPECT_EQ(gFlushes[1], "00ABFF\r");
}

TEST_F(PsStream, WorkDataBeyondASixteenBitCountArrivesWhole) {
    // 20,000 samples make more hex bytes than one comment can count.
    std::vector<std::uint8_t> samples(20000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    Handle work = AllocateHandle(1);
    WritePsImageData(samples.data(), static_cast<std::int32_t>(samples.size()), work);
    FreeHandle(work);
    const std::string sent = Sent();
    // In lines of 64 samples, as spoolers read lines of at most 255 characters.
    ASSERT_EQ(sent.size(), 40000u + 313u);
    EXPECT_EQ(sent.substr(0, 6), "00070E");
    EXPECT_EQ(sent.substr(sent.size() - 7), "CBD2D9\r");
    EXPECT_EQ(sent.find('\r'), 128u);
    EXPECT_EQ(sent.find('\r', 129), 257u);
    for (const std::string& piece : gFlushes) EXPECT_LE(piece.size(), std::size_t(kPsBufferSize));
}

TEST_F(PsStream, SampleFormsEncode) {
    const std::uint8_t samples[] = {0x41, 0x41, 0x05, 0x7F, 0x20};
    Handle work = AllocateHandle(64);
    SetDataFormat(kPsDataClean8Bit);
    WritePsImageData(samples, 5, work);
    EXPECT_EQ(Sent(), std::string("\x41\x41\x41\x25\x41\x7F\x20\n", 8));
    gFlushes.clear();
    SetPsStreamFlags(kPsStreamRunLength);
    WritePsImageData(samples, 5, work);
    ASSERT_EQ(gFlushes.size(), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(gFlushes[0].back()), 0x80) << "end of data";
    gFlushes.clear();
    SetPsStreamFlags(0);
    SetDataFormat(kPsDataBinary);
    WritePsImageData(samples, 5, work);
    EXPECT_EQ(Written(), std::string(reinterpret_cast<const char*>(samples), 5));
    gFlushes.clear();
    SetPsPlanarFlag(true);
    SetDataFormat(kPsDataHex);
    const std::uint8_t cmyk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Handle scratch = AllocateHandle(1);
    WritePsImagePlanes(cmyk, 8, scratch, work);
    SetPsPlanarFlag(false);
    EXPECT_EQ(Sent(), "0105\r0206\r0307\r0408\r");
    FreeHandle(scratch);
    FreeHandle(work);
}

// Ghostscript reads the samples back through rdstr in each form and gives
// the same pixels.
class PsSampleReadBack : public PsStream {
protected:
    static std::vector<std::uint8_t> Render(const std::string& program, int width, int height) {
        const std::string dir = VENNAR_TEST_OUTPUT_DIR;
        const std::string ps = dir + "/samples_" + std::to_string(getpid()) + ".ps";
        const std::string pgm = ps + ".pgm";
        std::ofstream(ps, std::ios::binary) << program;
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r72 -g" + std::to_string(width) +
                                    "x" + std::to_string(height) + " -sOutputFile=" + pgm + " " + ps + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(pgm, std::ios::binary);
        // "P5", width, height and the maximum value, with comment lines between.
        int header[4] = {}, fields = 0;
        while (fields < 4 && in) {
            std::string line;
            std::getline(in, line);
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line[0] == 'P' ? line.substr(2) : line);
            if (line[0] == 'P') ++fields;
            while (fields < 4 && words >> header[fields]) ++fields;
        }
        const int w = header[1], h = header[2];
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        std::remove(ps.c_str());
        std::remove(pgm.c_str());
        return pixels;
    }
};

TEST_F(PsSampleReadBack, HexRunLengthAndClean8BitGiveTheSamePixels) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    constexpr int kWidth = 256, kHeight = 3;
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < kWidth; ++i) samples.push_back(static_cast<std::uint8_t>(i));  // every byte value
    for (int i = 0; i < kWidth; ++i) samples.push_back(i < 200 ? 0x90 : 0x0A);         // a run longer than 192
    for (int i = 0; i < kWidth; ++i) samples.push_back(static_cast<std::uint8_t>(i % 3 ? 0x0D : 0xFF));
    const std::string head = "%!PS\n256 3 scale\n";
    const std::string matrix = " 8 [256 0 0 -3 0 3] ";
    // Clean 8-bit lines decode as the prolog does: markers from 64 give a run
    // of marker - 63 bytes, bytes from 32 to 63 give byte - 32.
    const std::string upl =
        "/upl{/src exch def/dst src length 2 mul string def/o 0 def/i 0 def"
        "{i src length ge{exit}if/b src i get def/i i 1 add def "
        "b 64 ge{b 63 sub{dst o src i get put/o o 1 add def/i i 1 add def}repeat}"
        "{dst o b 32 sub put/o o 1 add def}ifelse}loop dst 0 o getinterval}def\n";
    struct Form { const char* name; std::uint32_t format; std::uint8_t streamFlags; } forms[] = {
        {"hex", kPsDataHex, 0},
        {"run-length", kPsDataBinary, kPsStreamRunLength},
        {"clean 8-bit", kPsDataClean8Bit, 0},
    };
    std::vector<std::vector<std::uint8_t>> renders;
    for (const Form& form : forms) {
        gFlushes.clear();
        SetDataFormat(form.format);
        SetPsStreamFlags(form.streamFlags);
        WritePsText(head.c_str());
        WritePsText("/B{bind def}bind def\n");
        WritePsText(upl.c_str());
        WritePsSampleReader();
        WritePsText(("256 3" + matrix + "768 1 rdstr image\n").c_str());
        Handle work = AllocateHandle(16);
        WritePsImageData(samples.data(), static_cast<std::int32_t>(samples.size()), work);
        FreeHandle(work);
        WritePsText("\nshowpage\n");
        renders.push_back(Render(Written(), kWidth, kHeight));
    }
    // The device's grey mapping may move dark values by a step, so the hex
    // rendering is held to the samples within one or two levels, and the
    // other forms to the hex rendering exactly.
    ASSERT_EQ(renders[0].size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(renders[0][i], samples[i], 2) << "pixel " << i;
    EXPECT_EQ(renders[1], renders[0]) << "run-length";
    EXPECT_EQ(renders[2], renders[0]) << "clean 8-bit";
    SetPsStreamFlags(0);
}

TEST_F(PsStream, PrologResourcesAreCopiedLineByLine) {
    ASSERT_TRUE(WritePsResource(802));
    const std::string out = Written();
    EXPECT_EQ(out.substr(0, 6), ")\r\n{\r\n");
    EXPECT_NE(out.find("\r\nHelvetica\r\n-\r\n"), std::string::npos);
    gFlushes.clear();
    EXPECT_FALSE(WritePsResource(31999)) << "a missing list";
    EXPECT_FALSE(WritePsResource(-31999)) << "a missing prolog";
    EXPECT_TRUE(Written().empty());
}

}  // namespace
