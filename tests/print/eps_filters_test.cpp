// The filters EPS data passes through into the print stream, fed in chunks
// of every size from one byte: the program's own procedure sets taken out
// of an EPS page of its own, and a Photoshop CMYK image reduced to the
// channel of the plate being printed (rendered by Ghostscript).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "pictures/eps_header.h"
#include "platform/resource_manager.h"
#include "print/eps_filters.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "ps_job_fixture.h"

namespace {

class EpsFilters : public psjob::PsJob {
protected:
    void SetUp() override {
        psjob::PsJob::SetUp();
        saved_ = GetColorPrintState();
    }
    void TearDown() override {
        GetColorPrintState() = saved_;
        psjob::PsJob::TearDown();
    }
    static void Plate(std::int16_t plate, bool separations = true) {
        GetColorPrintState().plate = plate;
        GetColorPrintState().printFlags = separations ? 4 : 0;
    }
    ColorPrintState saved_;
};

// The output of feeding `text` in chunks of `size` bytes.
std::string ProcSetsInChunks(const EpsInfoRecord& record, const std::string& text, std::size_t size) {
    ProcSetFilterState state = MakeProcSetFilterState(record);
    for (std::size_t at = 0; at < text.size(); at += size)
        StripEmbeddedProcSets(&state, text.data() + at, std::min(size, text.size() - at));
    FlushEmbeddedProcSets(&state);
    FinishPsOutput();
    std::string out;
    out.swap(psjob::gSent);
    return out;
}

TEST_F(EpsFilters, TheProgramsOwnProcedureSetsAreTakenOut) {
    const std::string own = "%%BeginProcSet: " + BuildProcSetName(true, true);
    const std::string smooth = "%%BeginProcSet: " + GetIndexedString(998, 1);
    const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n" + own + "\r\nown set body\n%%EndProcSet\n" +
                             smooth + "\nsmooth body\r%%EndProcSet\nkept line\n%%BeginProcSet: Other 1 0\nother\n"
                             "%%EndProcSet\n" + own + "\nsecond copy stays\n%%EndProcSet\ntail";
    EpsInfoRecord record{};
    record.flags = kEpsOwnProcSet | kEpsSmoothProcSet;
    const std::string expected = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n/" + BuildProcSetName(true, false) +
                                 " userdict exch 400 dict dup begin put\r\nend\r\nkept line\n"
                                 "%%BeginProcSet: Other 1 0\nother\n%%EndProcSet\n" + own +
                                 "\nsecond copy stays\n%%EndProcSet\ntail";
    for (std::size_t size = 1; size <= text.size(); ++size)
        ASSERT_EQ(ProcSetsInChunks(record, text, size), expected) << "chunks of " << size;

    // Without the smooth-font set named, its copy stays.
    record.flags = kEpsOwnProcSet;
    const std::string out = ProcSetsInChunks(record, text, 7);
    EXPECT_NE(out.find("smooth body"), std::string::npos);
    EXPECT_EQ(out.find("own set body"), std::string::npos);
    // A cut line that can be neither is passed on as it is.
    const std::string plain(600, 'x');
    EXPECT_EQ(ProcSetsInChunks(record, plain + "\n" + plain, 300), plain + "\n" + plain);
}

// A Photoshop EPS around its image data: the "%%BeginBinary:" line (or
// none), the start-string line, the data and the rest.
struct PhotoshopEps {
    int columns = 3, rows = 2;
    bool pad = false, binary = true, ownBinary = true;
    int blockSize = 1;
    std::vector<std::uint8_t> samples;  // pixel-interleaved or row-interleaved
    std::string before, data, after;

    void Make() {
        const int channels = pad ? 5 : 4;
        samples.clear();
        for (int i = 0; i < columns * rows * channels; ++i) samples.push_back(std::uint8_t(16 * i + 3));
        data.clear();
        static const char* kHex = "0123456789ABCDEF";
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (binary) {
                data.push_back(char(samples[i]));
            } else {
                data.push_back(kHex[samples[i] >> 4]);
                data.push_back(kHex[samples[i] & 15]);
                if (i % 5 == 4) data.push_back('\n');
            }
        }
        before = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\ngsave\n";
        if (ownBinary) before += "%%BeginBinary: " + std::to_string(data.size() + 11) + "\r\n";
        before += "beginimage\n";
        after = ownBinary ? "\n%%EndBinary\ngrestore\n" : "\ngrestore\n";
    }
    std::string Text() const { return before + data + after; }
    EpsInfoRecord Record() const {
        EpsInfoRecord r{};
        r.imageColumns = std::int16_t(columns);
        r.imageRows = std::int16_t(rows);
        r.imageBlockSize = std::int16_t(blockSize);
        r.imageFlags = std::uint16_t((pad ? kEpsImagePadChannel : 0) | (binary ? kEpsImageBinary : 0));
        std::strcpy(r.imageDataStart, "beginimage");
        return r;
    }
    // The samples of one channel, in pixel order.
    std::vector<std::uint8_t> Channel(int c) const {
        const int channels = pad ? 5 : 4;
        std::vector<std::uint8_t> out;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                out.push_back(blockSize == 1 ? samples[std::size_t((y * columns + x) * channels + c)]
                                             : samples[std::size_t((y * channels + c) * columns + x)]);
        return out;
    }
};

std::string ImageInChunks(const PhotoshopEps& eps, std::size_t size) {
    EpsInfoRecord record = eps.Record();
    ImageChannelFilterState state = MakeImageChannelFilterState(record);
    const std::string text = eps.Text();
    for (std::size_t at = 0; at < text.size(); at += size)
        FilterEpsImageChannel(&record, &state, text.data() + at, std::min(size, text.size() - at));
    FinishPsOutput();
    std::string out;
    out.swap(psjob::gSent);
    return out;
}

std::string ImageHeader(const PhotoshopEps& eps, int proc, int op) {
    const std::string cols = std::to_string(eps.columns), rows = std::to_string(eps.rows);
    const int bytes = eps.columns * eps.rows * (eps.binary ? 1 : 2) + 6;
    return "1 dict begin\r\n" + cols + " " + rows + " " + cols +
           " string/zvpstr exch def 8[3 index 0 0 5 index neg 0 7 index]\r\n" + PsVocabularyWord(805, std::int16_t(proc)) +
           "\r\n" + PsVocabularyWord(805, std::int16_t(op)) + "\r\n%%BeginBinary: " + std::to_string(bytes) + " \r\nexec\r\n";
}

// The filtered EPS on a 30 x 20 point page, the image scaled to it:
// Ghostscript's grey levels of each image pixel.
std::vector<int> Rendered(const std::string& filtered, const PhotoshopEps& eps) {
    const std::string job = "30 20 scale\n" + filtered + "\nend\nshowpage\n";
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", 30, 20);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    std::vector<int> levels;
    if (r.width != 30 || r.height != 20) return levels;
    const int w = 30 / eps.columns, h = 20 / eps.rows;
    for (int y = 0; y < eps.rows; ++y)
        for (int x = 0; x < eps.columns; ++x) levels.push_back(r.At(x * w + w / 2, y * h + h / 2));
    return levels;
}

TEST_F(EpsFilters, TheMagentaPlatePassesTheMagentaSamplesInverted) {
    Plate(kColorMagenta);
    for (const bool pad : {false, true}) {
        PhotoshopEps eps;
        eps.pad = pad;
        eps.Make();
        std::string samples;
        for (std::uint8_t m : eps.Channel(1)) samples.push_back(char(~m));
        const std::string expected = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\ngsave\n" + ImageHeader(eps, 14, 17) + samples +
                                     "\n%%EndBinary\ngrestore\n";
        for (std::size_t size = 1; size <= eps.Text().size(); ++size)
            ASSERT_EQ(ImageInChunks(eps, size), expected) << "pad " << pad << ", chunks of " << size;
        if (!psjob::HaveGhostscript()) continue;
        std::vector<int> grey;
        for (std::uint8_t m : eps.Channel(1)) grey.push_back(255 - m);
        EXPECT_EQ(Rendered(expected, eps), grey) << "pad " << pad;
    }
}

TEST_F(EpsFilters, HexadecimalAndRowInterleavedData) {
    Plate(kColorYellow);
    PhotoshopEps eps;
    eps.binary = false;
    eps.ownBinary = false;
    eps.blockSize = 3;  // one row of each channel in turn
    eps.Make();
    std::string samples;
    static const char* kHex = "0123456789ABCDEF";
    for (std::uint8_t y : eps.Channel(2)) samples += std::string{kHex[y >> 4], kHex[y & 15]};
    // Not inverted here: the read procedure inverts; the generated
    // binary section ends with its own "%%EndBinary".
    const std::string expected = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\ngsave\n" + ImageHeader(eps, 16, 17) + samples +
                                 "\r\n%%EndBinary \ngrestore\n";
    for (std::size_t size = 1; size <= eps.Text().size(); ++size)
        ASSERT_EQ(ImageInChunks(eps, size), expected) << "chunks of " << size;
    if (psjob::HaveGhostscript()) {
        std::vector<int> grey;
        for (std::uint8_t y : eps.Channel(2)) grey.push_back(255 - y);
        EXPECT_EQ(Rendered(expected, eps), grey);
    }

    // Composite printing passes the pad channel with the plain procedure.
    Plate(-1, false);
    eps.pad = true;
    eps.Make();
    const std::string out = ImageInChunks(eps, 5);
    EXPECT_NE(out.find(ImageHeader(eps, 15, 18)), std::string::npos) << out;
}

TEST_F(EpsFilters, ASpotPlateGetsAWhiteArea) {
    Plate(40);  // a plate none of the channels serves
    PhotoshopEps eps;
    eps.Make();
    const std::string white = PsVocabularyWord(805, 20) + "\r\n";
    const std::string expected = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\ngsave\n" + white + "grestore\n";
    for (std::size_t size = 1; size <= eps.Text().size(); ++size)
        ASSERT_EQ(ImageInChunks(eps, size), expected) << "chunks of " << size;
    // Without a binary section of its own, the rest follows at once.
    eps.ownBinary = false;
    eps.Make();
    EXPECT_EQ(ImageInChunks(eps, 4), "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\ngsave\n" + white + "\ngrestore\n");
}

// A one-sample binary image starting at "beginimage", the text fed in
// chunks of a size and the filter flushed at its end; whether the filter
// ended (let the rest through) comes back in *ended.
std::string OneSampleImageInChunks(const std::string& text, std::size_t size, bool* ended = nullptr) {
    EpsInfoRecord record{};
    record.imageColumns = 1, record.imageRows = 1, record.imageBlockSize = 1;
    record.imageFlags = kEpsImageBinary;
    std::strcpy(record.imageDataStart, "beginimage");
    ImageChannelFilterState state = MakeImageChannelFilterState(record);
    for (std::size_t at = 0; at < text.size(); at += size)
        FilterEpsImageChannel(&record, &state, text.data() + at, std::min(size, text.size() - at));
    if (ended) *ended = record.imageDataStart[0] == 0;
    FlushEpsImageChannel(&record, &state);
    FinishPsOutput();
    std::string out;
    out.swap(psjob::gSent);
    return out;
}

TEST_F(EpsFilters, ABinarySectionOfAnotherKindEndsTheFilter) {
    Plate(kColorCyan);
    const std::string text = "%!PS\n%%BeginBinary: 20\n\nsomething else\nbeginimage\nrest\n";
    for (std::size_t size = 1; size <= text.size(); ++size) {
        bool ended = false;
        ASSERT_EQ(OneSampleImageInChunks(text, size, &ended), text) << "chunks of " << size;
        EXPECT_TRUE(ended) << "the filter ended";
    }
}

// A begin line after a held one takes its place however the two arrive:
// the image after them is filtered in chunks of every size as in one.
TEST_F(EpsFilters, ABeginLineAfterAHeldOneIsHeldInChunksToo) {
    Plate(kColorCyan);
    const std::string text = "%!PS\n%%BeginBinary: 208\n%%BeginBinary: 20\r\nbeginimage\nabcd%%EndBinary\nrest\n";
    const std::string whole = OneSampleImageInChunks(text, text.size());
    for (std::size_t size = 1; size < text.size(); ++size)
        ASSERT_EQ(OneSampleImageInChunks(text, size), whole) << "chunks of " << size;
    EXPECT_NE(whole.find("image"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("beginimage"), std::string::npos) << "the start line became the generated header";
}

// The data's last line, held because it might begin the image data, is
// written when the data ends, whatever the chunks.
TEST_F(EpsFilters, AHeldLastLineIsWrittenAtTheEnd) {
    Plate(kColorCyan);
    const std::string text = "%!PS\n%%BeginBinary: (x%%BeginBinary: (y";
    for (std::size_t size = 1; size <= text.size(); ++size)
        ASSERT_EQ(OneSampleImageInChunks(text, size), text) << "chunks of " << size;
}

// A line of 256 characters or more that starts as a begin line is none,
// however it arrives.
TEST_F(EpsFilters, ALongBeginLineIsNoneInAnyChunks) {
    Plate(kColorCyan);
    const std::string text = "%!PS\n%%BeginBinary: " + std::string(300, 'x') + "\r\nbeginimage\nab\nrest\n";
    const std::string whole = OneSampleImageInChunks(text, text.size());
    for (std::size_t size = 1; size < text.size(); size += 7)
        ASSERT_EQ(OneSampleImageInChunks(text, size), whole) << "chunks of " << size;
}

// A spot plate drops the EPS's own binary section to its end line, the CR LF
// pair ending it included, however the chunks cut the pair.
TEST_F(EpsFilters, TheDroppedSectionsLineEndGoesWithItInAnyChunks) {
    Plate(40);
    const std::string text = "%!PS\n%%BeginBinary: 20\r\nbeginimage\n1234567rest\n%%EndBinary\r\nafter\n";
    const std::string whole = OneSampleImageInChunks(text, text.size());
    EXPECT_NE(whole.find("\nafter"), std::string::npos) << whole;
    for (std::size_t size = 1; size < text.size(); ++size)
        ASSERT_EQ(OneSampleImageInChunks(text, size), whole) << "chunks of " << size;
}

// The end line of a dropped section is found in a long line too, however
// much of the line is given up while it arrives.
TEST_F(EpsFilters, ADroppedSectionsEndIsFoundInALongLine) {
    Plate(40);
    const std::string text = "%!PS\n%%BeginBinary: 20\r\nbeginimage\n1234567" + std::string(300, 'x') + "%%EndBinary" +
                             std::string(300, 'y') + "\nafter\n";
    const std::string whole = OneSampleImageInChunks(text, text.size());
    EXPECT_NE(whole.find("after"), std::string::npos) << whole;
    for (std::size_t size = 1; size < text.size(); size += 3)
        ASSERT_EQ(OneSampleImageInChunks(text, size), whole) << "chunks of " << size;
}

TEST_F(EpsFilters, TheExpectedByteCountDoesNotOverflow) {
    EpsInfoRecord record{};
    record.imageColumns = 32767, record.imageRows = 32767;
    record.imageFlags = kEpsImagePadChannel;  // hexadecimal, five channels
    EXPECT_EQ(MakeImageChannelFilterState(record).expectedImageBytes, 5ull * 32767 * 32767 * 2);
}

}  // namespace
