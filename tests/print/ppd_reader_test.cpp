// The PPD reader: result codes, the record it builds, "*Include", and its
// agreement with the system layer's summary of the installed PPD files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <strings.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/ppd_reader.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "system/print/ppd.h"
#include "tests/program_resources.h"

namespace fs = std::filesystem;

namespace {

const char kHead[] = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"2.1\"\n";

class PpdReader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        folder_ = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("ppd_reader_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        PoolDispose(result_.record);
        fs::remove_all(folder_);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }
    std::int16_t Read(const std::string& text) {
        PoolDispose(result_.record);
        return ReadPpdFileAtPath(Write("main.ppd", text), result_, nullptr);
    }
    template <typename T>
    const T* Field(std::uint32_t selector) {
        const std::int32_t offset = GetPrinterDescriptionField(result_.record, selector, nullptr);
        return offset ? reinterpret_cast<const T*>(DerefHandleAs<std::uint8_t>(result_.record) + offset) : nullptr;
    }
    std::string String(std::uint16_t id) {
        char buffer[20000] = {};
        PoolGetString(result_.record, id, 0, sizeof buffer, buffer);
        return buffer;
    }
    std::vector<std::string> PageSizeNames() {
        std::vector<std::string> names;
        for (std::uint32_t n = 0; const auto* size = Field<DescriptionPageSize>(kSelectPageSize + n); ++n)
            names.push_back(String(size->name));
        return names;
    }
    fs::path folder_;
    PpdReadResult result_;
};

TEST_F(PpdReader, EachFaultHasItsCode) {
    const std::string big(17000, 'x');
    // The option records count against the store as much as the text does.
    std::string manyOptions = kHead;
    for (int n = 0; n < 40000; ++n) manyOptions += "*PageSize P" + std::to_string(n) + ": \"a\"\n";
    struct { const char* what; std::string text; std::int16_t code; } cases[] = {
        {"not a PPD", "*NickName: \"x\"\n*PPD-Adobe: \"4.3\"\n", kPpdNotPpd},
        {"empty", "", kPpdNotPpd},
        {"old format", "*PPD-Adobe: \"3.0\"\n", kPpdOldFormat},
        {"old format version", std::string(kHead) + "*FormatVersion: \"3.0\"\n", kPpdOk},  // only the first counts
        {"bad version", "*PPD-Adobe: \"x4\"\n", kPpdBadVersion},
        {"long version word", "*PPD-Adobe: \"4.3 abcdefghij\"\n", kPpdBadVersion},
        {"bad hex", std::string(kHead) + "*PageSize A4/<4G>: \"a\"\n", kPpdBadHex},
        {"line end in translation", std::string(kHead) + "*PageSize A4/A4\n: \"a\"\n", kPpdLineEndInTranslation},
        {"missing include", std::string(kHead) + "*Include: \"missing.ppd\"\n", kPpdCannotOpen},
        {"value missing", std::string(kHead) + "*ModelName:\n", kPpdValueMissing},
        {"bad imageable area", std::string(kHead) + "*ImageableArea A4: \"1 2 3\"\n", kPpdBadImageableArea},
        {"bad paper dimension", std::string(kHead) + "*PaperDimension A4: \"x\"\n", kPpdBadPaperDimension},
        {"number missing", std::string(kHead) + "*MaxMediaWidth: \"wide\"\n", kPpdNumberMissing},
        {"bad margins", std::string(kHead) + "*HWMargins: 1 2\n", kPpdBadHwMargins},
        {"NUL byte", std::string(kHead) + std::string("*ModelName: \"a\0b\"\n", 19), kPpdNulByte},
        {"value too long, known keyword", std::string(kHead) + "*PageSize A4: \"" + big + "\"\n", kPpdValueTooLong},
        // The longest value fits the value buffer, but not one block of the store.
        {"lists fill the store", manyOptions, kPpdOutOfMemory},
        {"value too large to store", std::string(kHead) + "*PageSize A4: \"" + std::string(16384, 'v') + "\"\n",
         kPpdAllocationTooLarge},
        {"value too long, unknown keyword", std::string(kHead) + "*cupsFoo: \"" + big + "\n\n\"\n*ModelName: \"M\"\n", kPpdOk},
        // A keyword taken once is not taken again, so its long value is passed over.
        {"value too long, keyword taken before", std::string(kHead) + "*ModelName: \"M\"\n*ModelName: \"" + big + "\"\n", kPpdOk},
        // A statement passed over is still read whole and checked.
        {"bad hex, unknown keyword", std::string(kHead) + "*cupsFoo: \"a<4G>\"\n", kPpdBadHex},
        {"bad hex, keyword taken before", std::string(kHead) + "*ModelName: \"M\"\n*ModelName: \"<4G>\"\n", kPpdBadHex},
        {"long value translation, unknown keyword",
         std::string(kHead) + "*cupsFoo: \"a\"/" + std::string(300, 't') + "\n", kPpdTokenizerFault},
        // Keywords, options and translations have 256-byte buffers.
        {"long keyword", std::string(kHead) + "*" + std::string(300, 'K') + ": \"v\"\n", kPpdTokenizerFault},
        {"long option", std::string(kHead) + "*PageSize " + std::string(300, 'o') + ": \"v\"\n", kPpdTokenizerFault},
        {"long translation", std::string(kHead) + "*PageSize A4/" + std::string(300, 't') + ": \"v\"\n", kPpdTokenizerFault},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text), c.code) << c.what;
        EXPECT_EQ(result_.code, c.code) << c.what;
        EXPECT_EQ(result_.record != kNoHandle, c.code == kPpdOk) << c.what;
        if (c.code != kPpdOk) {
            EXPECT_TRUE(result_.name.empty()) << c.what;
        }
    }
    // A failure reports the line at which reading stopped.
    Read(std::string(kHead) + "*%comment\n\n*ImageableArea A4: \"1\"\n");
    EXPECT_EQ(result_.version, 6);
    EXPECT_EQ(Read("*PPD-Adobe: \"4.3\"\n*FileVersion: \"2.10\"\n"), kPpdOk);
    EXPECT_EQ(result_.version, 2 * 65536 + 10);
}

// The description's name is the first of ModelName, NickName,
// ShortNickName, Product and PCFileName that the file gives; a symbol value
// (from "^" to the line end) is a value like any other.
TEST_F(PpdReader, TheNameIsTheFirstGivenOfFiveKeywords) {
    const struct {
        const char* lines;
        const char* name;
    } cases[] = {
        {"*NickName: \"Nick\"\n*ShortNickName: \"Short\"\n", "Nick"},
        {"*PCFileName: \"PC.PPD\"\n*ShortNickName: \"Short\"\n*Product: \"(Prod)\"\n", "Short"},
        {"*PCFileName: \"PC.PPD\"\n*Product: \"(Prod)\"\n", "(Prod)"},
        {"*PCFileName: \"PC.PPD\"\n", "PC.PPD"},
        {"*NickName: ^Sym  \n", "^Sym"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(std::string(kHead) + c.lines), kPpdOk) << c.name;
        EXPECT_EQ(result_.name, c.name);
    }
    // A name given only in an included file names the description once
    // that file has ended and more of the main file has been read.
    Write("named.ppd", "*ModelName: \"Included Model\"\n");
    EXPECT_EQ(Read(std::string(kHead) + "*Include: \"named.ppd\"\n*NickName: \"Later\"\n"), kPpdOk);
    EXPECT_EQ(result_.name, "Included Model");
}

// The reader keeps the room of one file's text for the next: a folder, a file
// larger than that room and a smaller one after it each read as themselves.
TEST_F(PpdReader, EachFileIsReadAsItselfWhateverWasReadBefore) {
    // Held, as a scan of many files holds it, so that the room is kept.
    struct Held {
        Held() { RetainPpdReader(); }
        ~Held() { ReleasePpdReader(); }
    } held;
    EXPECT_EQ(ReadPpdFileAtPath(folder_.string(), result_, nullptr), kPpdCannotOpen);
    std::string large = kHead;
    for (int n = 0; n < 4000; ++n) large += "*% a line of comment that makes the file larger than the room kept\n";
    large += "*PageSize Large: \"l\"\n*PageRegion Large: \"l\"\n";
    ASSERT_GT(large.size(), 200000u);
    ASSERT_EQ(Read(large), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Large"}));
    // A short file leaves the larger text's end in the room: it is not read.
    ASSERT_EQ(Read(std::string(kHead) + "*PageSize Small: \"s\"\n*PageRegion Small: \"s\"\n"), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Small"}));
    EXPECT_EQ(ReadPpdFileAtPath(folder_.string(), result_, nullptr), kPpdCannotOpen);
    ASSERT_EQ(Read(std::string(kHead) + "*PageSize Last: \"s\"\n*PageRegion Last: \"s\"\n"), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Last"}));
}

TEST_F(PpdReader, IncludeReadsOnlyFilesBesideTheMainFile) {
    // The included file's statements stand where the "*Include" stands.
    Write("middle.ppd", "*PageSize B/B: \"b\"\n*PageRegion B: \"b\"\n");
    const std::string page = "*PageSize ^/^: \"^\"\n*PageRegion ^: \"^\"\n";
    auto sized = [&](char name) {
        std::string p = page;
        std::replace(p.begin(), p.end(), '^', name);
        return p;
    };
    ASSERT_EQ(Read(std::string(kHead) + sized('A') + "*Include: \"middle.ppd\"\n" + sized('C')), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"A", "B", "C"}));

    // A name with a folder or ".." could reach any file of the machine.
    fs::create_directories(folder_ / "sub");
    Write("sub/inner.ppd", sized('S'));
    for (const char* name : {"sub/inner.ppd", "../main.ppd", "..", "/etc/passwd", "sub\\inner.ppd", "sub"})
        EXPECT_EQ(Read(std::string(kHead) + "*Include: \"" + name + "\"\n"), kPpdCannotOpen) << name;

    // Three included files may be open at once, not four.
    Write("level3.ppd", sized('D'));
    Write("level2.ppd", "*Include: \"level3.ppd\"\n");
    Write("level1.ppd", "*Include: \"level2.ppd\"\n");
    EXPECT_EQ(Read(std::string(kHead) + "*Include: \"level1.ppd\"\n"), kPpdOk);
    Write("level0.ppd", "*Include: \"level1.ppd\"\n");
    EXPECT_EQ(Read(std::string(kHead) + "*Include: \"level0.ppd\"\n"), kPpdCannotOpen);
    // A file that includes itself ends at the depth limit.
    Write("self.ppd", "*Include: \"self.ppd\"\n");
    EXPECT_EQ(Read(std::string(kHead) + "*Include: \"self.ppd\"\n"), kPpdCannotOpen);
}

TEST_F(PpdReader, BuildsTheDescriptionRecord) {
    const std::string text = std::string(kHead) +
        "*% a comment\r\n"
        "*ModelName: \"Office <4C>aser\"\n"
        "*NickName: \"Other\"\n"
        "*ColorDevice: true\n"
        "*DefaultColorSpace: CMYK\n"
        "*LanguageLevel: \"2\"\n"
        "*DefaultResolution: 600x1200dpi\n"
        "*DefaultBitsPerPixel: 8\n"
        "*MaxMediaWidth: \"612.5\"\n"
        "*MaxMediaHeight: \"40000\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n"
        "*DefaultPageSize: Letter\n"
        "*PageSize Letter/US <4C>etter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageSize A4.Transverse/A4 Turned: \"a4t\"\n"
        "*CloseUI: *PageSize\n"
        "*PageRegion Letter: \"letter\"\n"
        "*PageRegion A4.Transverse: \"a4t\"\n"
        "*ImageableArea Letter/Letter: \"18 36 594 756\"\n"
        "*PaperDimension Letter: \"612 792\"\n"
        "*PageSize Orphan: \"no region\"\n"
        "*CustomPageSize True: \"pop pop pop\r\nsetpageparams\"\n"
        "*ParamCustomPageSize Width: 1 points 0 863\n"
        "*ParamCustomPageSize Height: 2 points 0 40000\n"
        "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
        "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
        "*ParamCustomPageSize Orientation: 5 int 0 3\n"
        "*ColorSepScreenFreq ProcessCyan.60lpi.300dpi/60 lpi: \"60\"\n"
        "*ColorSepScreenAngle ProcessCyan.60lpi.300dpi/60 lpi: \"15\"\n"
        "*ColorSepScreenFreq ProcessMagenta.60lpi.300dpi/60 lpi: \"60\"\n"
        "*ColorSepScreenFreq ProcessYellow.60lpi.300dpi/60 lpi: \"60\"\n"
        "*ColorSepScreenFreq ProcessBlack.60lpi.300dpi/60 lpi: \"60\"\n"
        "*ColorSepScreenProc ProcessBlack.60lpi.300dpi: \"{dup mul}\"\n"
        "*ColorSepScreenFreq CustomColor.60lpi.300dpi/60 lpi: \"60\"\n"
        "*ColorSepScreenFreq ProcessCyan.14lpi.300dpi/14 lpi: \"14\"\n"
        "*ZVKCustomHalftone Fine/Fine: \"fine\"\n"
        "*ZVKPatch EndofJob: \"%end\nof job\"\n"
        "*ZVKPatch Nowhere: \"dropped\"\n";
    ASSERT_EQ(Read(text), kPpdOk);
    EXPECT_EQ(result_.name, "Office Laser");
    EXPECT_EQ(result_.version, 2 * 65536 + 1);
    EXPECT_EQ(GetDescriptionName(result_.record), "Office Laser");

    const auto* device = Field<DescriptionDevice>(kSelectDevice);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->colourKind, kColourKindCmyk);
    EXPECT_EQ(device->bitsPerPixel, 8);
    EXPECT_EQ(device->resolution, 1200);
    EXPECT_EQ(device->flags, kDeviceLevel2);

    const auto* setup = Field<DescriptionPageSetup>(kSelectPageSetup);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->maxMediaWidth, 613);
    EXPECT_EQ(setup->maxMediaHeight, 32767);
    EXPECT_EQ(setup->pageSizeCount, 2);  // the one without a region code is left out
    EXPECT_EQ(setup->customSize, 1);
    EXPECT_EQ(String(setup->customSizeCode), "pop pop pop\r\nsetpageparams");
    EXPECT_EQ(+setup->parameters[kCustomWidth].maximum, 863 << 16);
    EXPECT_EQ(+setup->parameters[kCustomHeight].maximum, 0);  // above the largest Fixed counts as none
    EXPECT_EQ(+setup->parameters[kCustomOrientation].order, 5);

    const auto* letter = Field<DescriptionPageSize>(kSelectPageSize);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(String(letter->name), "US Letter");
    EXPECT_EQ(String(letter->regionCode), "letter");
    EXPECT_EQ(String(letter->sizeCode), "<</PageSize[612 792]>>setpagedevice");
    const std::int16_t paper[4] = {-18, -36, 594, 756}, imageable[4] = {0, 0, 576, 720};
    EXPECT_TRUE(std::equal(paper, paper + 4, letter->paper));
    EXPECT_TRUE(std::equal(imageable, imageable + 4, letter->imageable));
    EXPECT_EQ(letter->turned, 0);
    const auto* turned = Field<DescriptionPageSize>(kSelectPageSize + 1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->turned, 1);
    EXPECT_EQ(turned->sizeCode, 0);  // the same as the region code

    // One screen set of 60 lpi with five screens; the one of 14 lpi is left out.
    const auto* holder = Field<DescriptionFeatureHolder>(kSelectFeatureHolder);
    ASSERT_NE(holder, nullptr);
    std::vector<const DescriptionFeature*> features;
    for (std::uint16_t id = holder->firstFeature; id;) {
        features.push_back(reinterpret_cast<const DescriptionFeature*>(DerefHandleAs<std::uint8_t>(result_.record) +
                                                                       PoolGetRecordOffset(result_.record, id)));
        id = features.back()->next;
    }
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0]->kind, kFeatureScreenSet);
    EXPECT_EQ(features[0]->frequency, 60);
    EXPECT_EQ(features[0]->resolution, 300);
    std::vector<std::int16_t> plates;
    for (std::uint16_t id = features[0]->link; id;) {
        const auto* screen = reinterpret_cast<const DescriptionPlateScreen*>(
            DerefHandleAs<std::uint8_t>(result_.record) + PoolGetRecordOffset(result_.record, id));
        plates.push_back(screen->plate);
        if (screen->plate == 0) {
            EXPECT_EQ(screen->frequency, 60 << 16);
            EXPECT_EQ(screen->angle, 15 << 16);
        }
        if (screen->plate == 3) {
            EXPECT_EQ(String(screen->spotFunction), "{dup mul}");
        }
        id = screen->next;
    }
    EXPECT_EQ(plates, (std::vector<std::int16_t>{0, 1, 2, 3, -1}));
    EXPECT_EQ(FindOrAddInkName(result_.record, "ProcessBlack", 0), 4);
    EXPECT_EQ(features[1]->kind, kFeatureHalftone);
    EXPECT_EQ(String(features[1]->name), "Fine");
    EXPECT_EQ(String(features[1]->link), "fine");

    // Job code by section; a quoted value keeps CR LF between its lines.
    const auto* code = Field<DescriptionJobCode>(kSelectJobCode);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->kind, 8);
    EXPECT_EQ(String(code->code), "%end\r\nof job");
    EXPECT_EQ(Field<DescriptionJobCode>(kSelectJobCode + 1), nullptr);
}

TEST_F(PpdReader, SameNamedPageSizesKeepTheLargerImageableArea) {
    const std::string text = std::string(kHead) +
        "*PageSize A4/Small: \"s\"\n*PageRegion A4: \"s\"\n*ImageableArea A4: \"10 10 100 100\"\n"
        "*PageSize a4/Large: \"l\"\n*PageRegion a4: \"l\"\n*ImageableArea a4: \"0 0 500 800\"\n"
        "*PageSize A4/Tiny: \"t\"\n*PageRegion A4: \"t\"\n*ImageableArea A4: \"0 0 5 5\"\n";
    ASSERT_EQ(Read(text), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Large"}));
}

// Names alike but for case are found whatever their length and wherever
// the case differs; names that differ in other ways (also by a byte that
// differs from another only as a letter's case does) are kept apart.
TEST_F(PpdReader, PageSizeNamesAlikeButForCaseAreOneSize) {
    struct { const char* first; const char* second; bool alike; } cases[] = {
        {"a", "A", true},
        {"abc", "aBc", true},
        {"Legal", "LEGAL", true},
        {"LetterSmall", "lettersmall", true},
        {"Envelope.a.Rotated", "Envelope.A.Rotated", true},
        {"Env10.Transverse.Big", "env10.transverse.BIG", true},
        {"A@", "a`", false},
        {"Z[", "z{", false},
        {"Envelope.A.Rotated", "Envelope.B.Rotated", false},
        {"Legal", "Legal2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        std::string text = kHead;
        for (const auto& [name, area, label] : {std::tuple{c.first, "10 10 100 100", "Small"},
                                                 std::tuple{c.second, "0 0 500 800", "Large"}})
            text += std::string("*PageSize ") + name + "/" + label + ": \"s\"\n*PageRegion " + name +
                    ": \"s\"\n*ImageableArea " + name + ": \"" + area + "\"\n";
        ASSERT_EQ(Read(text), kPpdOk);
        const std::vector<std::string> expected =
            c.alike ? std::vector<std::string>{"Large"} : std::vector<std::string>{"Small", "Large"};
        EXPECT_EQ(PageSizeNames(), expected);
    }
}

// A rectangle given twice for a size replaces the first, in the record and
// in the system layer's summary alike; a second *PageSize still starts an
// option of its own.
TEST_F(PpdReader, ARepeatedPaperDimensionOrImageableAreaKeepsTheLast) {
    const std::string path = Write("twice.ppd", std::string(kHead) +
        "*PageSize A4/A4: \"a\"\n*PageRegion A4/A4: \"a\"\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
        "*ImageableArea A4/A4: \"10 20 600 700\"\n"
        "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension A4/A4: \"612 792\"\n");
    ASSERT_EQ(ReadPpdFileAtPath(path, result_, nullptr), kPpdOk);
    ASSERT_EQ(Field<DescriptionPageSetup>(kSelectPageSetup)->pageSizeCount, 1);
    const auto* size = Field<DescriptionPageSize>(kSelectPageSize);
    EXPECT_EQ(size->paper[2], 612 - 10);
    EXPECT_EQ(size->imageable[2], 600 - 10);
    sys::PpdSummary summary;
    ASSERT_TRUE(sys::ReadPpdFile(path, summary));
    ASSERT_EQ(summary.pageSizes.size(), 1u);
    EXPECT_EQ(summary.pageSizes[0].width, 612);
    EXPECT_EQ(summary.pageSizes[0].height, 792);
    EXPECT_EQ(summary.pageSizes[0].right, 600);
}

// Rectangles whose numbers reach the limits of a value: their widths and
// places stay at the limit rather than wrapping round to the other sign.
TEST_F(PpdReader, RectanglesAtTheNumberLimitsStayAtThem) {
    const std::string path = Write("limits.ppd", std::string(kHead) +
        "*PageSize X/X: \"a\"\n*PageRegion X/X: \"a\"\n*ImageableArea X/X: \"-3 -99999 99999 1\"\n"
        "*PaperDimension X/X: \"99999 -99999\"\n");
    ASSERT_EQ(ReadPpdFileAtPath(path, result_, nullptr), kPpdOk);
    ASSERT_EQ(Field<DescriptionPageSetup>(kSelectPageSetup)->pageSizeCount, 1);
    const auto* size = Field<DescriptionPageSize>(kSelectPageSize);
    EXPECT_EQ(+size->paper[0], 3);
    EXPECT_EQ(+size->paper[1], 32767);
    EXPECT_EQ(+size->paper[2], 32767);
    EXPECT_EQ(+size->paper[3], 1);
    EXPECT_EQ(+size->imageable[2], 32767);
    EXPECT_EQ(+size->imageable[3], 32767);
}

// Each keyword's statements may name the sizes in any order: every code
// and rectangle goes to the size its statement names, a name that begins
// another's included.
TEST_F(PpdReader, PageSizeStatementsFindTheirSizeInAnyOrder) {
    const std::vector<std::string> names{"Letter", "A4", "A4.Transverse", "Legal", "A4Small"};
    const std::vector<std::vector<int>> orders{{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 2, 3, 4, 0}};
    const char* keywords[] = {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"};
    std::string text = kHead;
    for (int k = 0; k < 4; ++k)
        for (int i : orders[static_cast<std::size_t>(k)]) {
            const std::string& name = names[static_cast<std::size_t>(i)];
            text += std::string("*") + keywords[k] + " " + name;
            if (k == 0) text += "/T" + name;
            if (k < 2) text += ": \"" + std::string(k == 0 ? "s" : "r") + name + "\"\n";
            else if (k == 2) text += ": \"0 0 " + std::to_string(100 + i) + " " + std::to_string(200 + i) + "\"\n";
            else text += ": \"" + std::to_string(300 + i) + " 400\"\n";
        }
    ASSERT_EQ(Read(text), kPpdOk);
    ASSERT_EQ(PageSizeNames(), (std::vector<std::string>{"TLetter", "TA4", "TA4.Transverse", "TLegal", "TA4Small"}));
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto* size = Field<DescriptionPageSize>(kSelectPageSize + i);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(String(size->sizeCode), "s" + names[i]);
        EXPECT_EQ(String(size->regionCode), "r" + names[i]);
        EXPECT_EQ(size->imageable[2], static_cast<std::int32_t>(100 + i));
        EXPECT_EQ(size->paper[2], static_cast<std::int32_t>(300 + i));
    }
}

// A translation is mapped as it is read; the page size's name is not mapped
// a second time (MacStandard's 8E is e acute, whose code page byte E9 would
// map on to another letter).
TEST_F(PpdReader, PageSizeNamesAreMappedOnce) {
    ASSERT_EQ(Read(std::string(kHead) + "*LanguageEncoding: MacStandard\n*PageSize A4/Caf<8E>: \"a\"\n*PageRegion A4: \"a\"\n"),
              kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Caf\xE9"}));
}

// Names, translations and codes of every length up to a few times sixteen
// characters end where their stop character stands, also at the very end of
// the file; a file read after a longer one, with the reader kept, gives the
// record it gives alone.
TEST_F(PpdReader, RunsEndAtTheirStopCharacterWhateverTheirLength) {
    std::string text = kHead;
    std::vector<std::string> names, codes;
    for (int n = 1; n <= 50; ++n) {
        const std::string name = "P" + std::string(static_cast<std::size_t>(n - 1), 'n');
        const std::string shown = std::string(static_cast<std::size_t>(n), 't') + " " + std::to_string(n);
        const std::string code = std::string(static_cast<std::size_t>(n), 'c');
        text += "*PageSize " + name + "/" + shown + ": \"" + code + "\"\n*PageRegion " + name + ": \"" + code + "\"\n";
        names.push_back(shown);
        codes.push_back(code);
    }
    const std::string last = "*PageSize Z/Zed: \"z\"\n*PageRegion Z: \"z\"";  // no line end
    ASSERT_EQ(Read(text + last), kPpdOk);
    names.push_back("Zed");
    codes.push_back("z");
    ASSERT_EQ(PageSizeNames(), names);
    for (std::uint32_t n = 0; n < codes.size(); ++n)
        EXPECT_EQ(String(Field<DescriptionPageSize>(kSelectPageSize + n)->regionCode), codes[n]) << n;

    const std::string shortText = std::string(kHead) + "*PageSize A4/A4: \"a\"\n*PageRegion A4: \"a\"\n";
    const std::string shortPath = Write("short.ppd", shortText);
    PpdReadResult alone;
    ASSERT_EQ(ReadPpdFileAtPath(shortPath, alone, nullptr), kPpdOk);
    RetainPpdReader();
    PpdReadResult first, after;
    EXPECT_EQ(ReadPpdFileAtPath(Write("long.ppd", text + last), first, nullptr), kPpdOk);
    EXPECT_EQ(ReadPpdFileAtPath(shortPath, after, nullptr), kPpdOk);
    ReleasePpdReader();
    ASSERT_EQ(GetHandleSize(after.record), GetHandleSize(alone.record));
    EXPECT_EQ(std::memcmp(DerefHandle(after.record), DerefHandle(alone.record),
                          static_cast<std::size_t>(GetHandleSize(alone.record))), 0);
    EXPECT_EQ(after.name, alone.name);
    for (Handle h : {alone.record, first.record, after.record}) PoolDispose(h);
}

// A "<" that opens no hexadecimal pairs is the character itself; "<<" stands
// for one "<"; a run that starts with a digit and then goes wrong stays a fault.
TEST_F(PpdReader, ALessThanSignThatOpensNoHexPairsIsLiteral) {
    struct { std::string text; std::int16_t code; const char* name; } cases[] = {
        {"Plain < Glossy", kPpdOk, "Plain < Glossy"},
        {"<Zoo> x", kPpdOk, "<Zoo> x"},
        {"< 41>", kPpdOk, "< 41>"},
        {"x<41 42>y", kPpdOk, "xABy"},
        {"x<<y", kPpdOk, "x<y"},
        {"<4G>", kPpdBadHex, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read(std::string(kHead) + "*PageSize A4/" + c.text + ": \"a\"\n*PageRegion A4: \"a\"\n"), c.code) << c.text;
        if (c.code == kPpdOk) EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{c.name})) << c.text;
    }
}

// A zero byte read from hexadecimal pairs ends a page size's translation as
// the record keeps it: the record is the one of the translation cut there.
TEST_F(PpdReader, AZeroByteFromHexPairsEndsATranslation) {
    auto record = [&](const std::string& shown) {
        EXPECT_EQ(Read(std::string(kHead) + "*PageSize A4/" + shown + ": \"a\"\n*PageRegion A4: \"b\"\n"), kPpdOk) << shown;
        const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(result_.record));
        return std::vector<std::uint8_t>(bytes, bytes + GetHandleSize(result_.record));
    };
    const std::vector<std::uint8_t> cut = record("Ab");
    EXPECT_EQ(record("Ab<00>cd"), cut);
    EXPECT_EQ(record("Ab<00 41>"), cut);
}

// The page sizes' names, translations and codes stay as their files gave
// them until the record is built, also when they came from included files
// that were read to their end and others read after them; a translation
// through hexadecimal pairs and a code over two lines are taken apart
// from the file's text.
TEST_F(PpdReader, SizesFromIncludedFilesKeepTheirTexts) {
    Write("one.ppd", "*PageSize One/First <46>ormat: \"one\nsize\"\n*PageRegion One: \"one-region\"\n");
    Write("two.ppd", "*PageSize Two/Second: \"TWO-SIZE\"\n*PageRegion Two: \"TWO-REGION\"\n");
    ASSERT_EQ(Read(std::string(kHead) + "*Include: \"one.ppd\"\n*Include: \"two.ppd\"\n"
                   "*PageSize Three: \"three\"\n*PageRegion Three: \"three\"\n"),
              kPpdOk);
    struct { const char* name; const char* region; const char* size; } want[] = {
        {"First Format", "one-region", "one\r\nsize"},
        {"Second", "TWO-REGION", "TWO-SIZE"},
        {"Three", "three", ""},
    };
    ASSERT_EQ(PageSizeNames().size(), std::size(want));
    for (std::uint32_t n = 0; n < std::size(want); ++n) {
        const auto* size = Field<DescriptionPageSize>(kSelectPageSize + n);
        EXPECT_EQ(String(size->name), want[n].name) << n;
        EXPECT_EQ(String(size->regionCode), want[n].region) << n;
        EXPECT_EQ(size->sizeCode ? String(size->sizeCode) : "", want[n].size) << n;
    }
}

// A size named in an included file is found by its name from the files
// read after that one ended.
TEST_F(PpdReader, SizesOfAnIncludedFileAreFoundAfterItEnds) {
    Write("one.ppd", "*PageSize One/First: \"one-size\"\n");
    Write("two.ppd", "*PageSize Two/Other: \"two-size\"\n");
    ASSERT_EQ(Read(std::string(kHead) + "*Include: \"one.ppd\"\n*Include: \"two.ppd\"\n"
                   "*PageRegion Two: \"two-region\"\n*PageRegion One: \"one-region\"\n"
                   "*ImageableArea One: \"1 2 300 400\"\n"),
              kPpdOk);
    ASSERT_EQ(PageSizeNames(), (std::vector<std::string>{"First", "Other"}));
    const auto* one = Field<DescriptionPageSize>(kSelectPageSize);
    EXPECT_EQ(String(one->regionCode), "one-region");
    EXPECT_EQ(String(one->sizeCode), "one-size");
    EXPECT_EQ(one->imageable[2], 300 - 1);
}

// Over a scan the reader keeps its tables of page size names from one file
// to the next: a file of many names, whose tables grew, leaves nothing that
// a later file of a few of the same names and others would find.
TEST_F(PpdReader, NameTablesStartEmptyForEachFileOfAScan) {
    auto sizes = [](const std::vector<std::string>& names) {
        std::string text = kHead;
        for (const std::string& n : names) text += "*PageSize " + n + ": \"s\"\n*PageRegion " + n + ": \"r\"\n";
        return text;
    };
    std::vector<std::string> many, few = {"P3", "Q", "p150", "P7"};
    for (int n = 0; n < 300; ++n) many.push_back("P" + std::to_string(n));
    RetainPpdReader();
    ASSERT_EQ(Read(sizes(many)), kPpdOk);
    EXPECT_EQ(PageSizeNames(), many);
    ASSERT_EQ(Read(sizes(few)), kPpdOk);
    EXPECT_EQ(PageSizeNames(), few);
    ASSERT_EQ(Read(sizes({"Q", "P3"})), kPpdOk);
    EXPECT_EQ(PageSizeNames(), (std::vector<std::string>{"Q", "P3"}));
    ReleasePpdReader();
}

// The description name goes through the character map once, whether its
// characters stand as they are or as hexadecimal pairs, and wherever the
// encoding statement stands.
TEST_F(PpdReader, DescriptionNamesAreMappedOnce) {
    struct { const char* what; std::string text; } cases[] = {
        {"hex pair", "*LanguageEncoding: MacStandard\n*ModelName: \"Caf<8E>\"\n"},
        {"plain byte", "*LanguageEncoding: MacStandard\n*ModelName: \"Caf\x8E\"\n"},
        {"hex pair, encoding after", "*ModelName: \"Caf<8E>\"\n*LanguageEncoding: MacStandard\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read(std::string(kHead) + c.text), kPpdOk) << c.what;
        EXPECT_EQ(result_.name, "Caf\xE9") << c.what;
    }
}

// "*CustomPageSize True" alone offers a custom size: width, height, the two
// offsets and the orientation in that order, none of them limited.
TEST_F(PpdReader, ACustomSizeWithoutParameterLinesTakesTheUsualOperands) {
    ASSERT_EQ(Read(std::string(kHead) + "*CustomPageSize True: \"pop pop pop setpageparams\"\n"), kPpdOk);
    const auto* setup = Field<DescriptionPageSetup>(kSelectPageSetup);
    ASSERT_EQ(+setup->customSize, 1);
    EXPECT_EQ(String(setup->customSizeCode), "pop pop pop setpageparams");
    for (int i = 0; i < 5; ++i) {
        // The record is packed: values, not references to its fields.
        EXPECT_EQ(+setup->parameters[i].order, i + 1) << i;
        EXPECT_EQ(+setup->parameters[i].minimum, 0) << i;
        EXPECT_EQ(+setup->parameters[i].maximum, 0) << i;
    }
    // One parameter line given: the other four are missing, as before.
    ASSERT_EQ(Read(std::string(kHead) + "*CustomPageSize True: \"c\"\n*ParamCustomPageSize Width: 1 points 0 100\n"), kPpdOk);
    EXPECT_EQ(Field<DescriptionPageSetup>(kSelectPageSetup)->customSize, 0);
}

TEST_F(PpdReader, CustomSizeWithOrdersThatDoNotNameFiveSlotsIsRefused) {
    const char* orderSets[] = {"1 2 3 4 9", "1 1 3 4 5", "0 2 3 4 5", "1 2 3 4 -2"};
    for (const char* orders : orderSets) {
        std::string text = std::string(kHead) + "*CustomPageSize True: \"c\"\n";
        const char* names[] = {"Width", "Height", "WidthOffset", "HeightOffset", "Orientation"};
        const char* at = orders;
        for (const char* name : names) {
            const int order = std::atoi(at);
            at = std::strchr(at, ' ') ? std::strchr(at, ' ') + 1 : at;
            text += std::string("*ParamCustomPageSize ") + name + ": " + std::to_string(order) + " points 0 100\n";
        }
        ASSERT_EQ(Read(text), kPpdOk) << orders;
        EXPECT_EQ(Field<DescriptionPageSetup>(kSelectPageSetup)->customSize, 0) << orders;
    }
}

TEST_F(PpdReader, NumbersAsPpdValuesWriteThem) {
    struct { const char* text; bool ok; Fixed value; } cases[] = {
        {"612", true, 612 << 16}, {" -18.5", true, -(18 << 16) - 0x8000}, {"+3", true, 3 << 16},
        {"--2", true, 2 << 16}, {"0.1234567", true, 0x1F9A}, {"40000", true, 0x7FFFFFFF}, {".5", true, 0x8000},
        {"x", false, 0}, {"", false, 0}, {"-", false, 0},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        Fixed value = 0;
        EXPECT_EQ(ReadPpdNumber(p, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// The system layer's summary and this reader must tell the same story about
// every file both of them read: the installed printer packages' PPD files
// and the fixtures.
TEST_F(PpdReader, AgreesWithTheSystemSummaryOnInstalledFiles) {
    std::vector<fs::path> files;
    // VENNAR_PPD_CORPUS names another folder to read instead, as for the
    // comparison with libcups.
    std::vector<std::string> roots = {"/usr/share/ppd", "/usr/share/cups/model", "/usr/share/ghostscript",
                                      VENNAR_SOURCE_DIR "/tests/system/print/fixtures", VENNAR_TEST_FIXTURES_DIR};
    if (const char* corpus = std::getenv("VENNAR_PPD_CORPUS")) roots = {corpus};
    for (const std::string& root : roots) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->is_regular_file() && strcasecmp(it->path().extension().c_str(), ".ppd") == 0) files.push_back(it->path());
    }
    int compared = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        sys::PpdSummary summary;
        const bool summarised = sys::ReadPpdFile(file.string(), summary);
        PoolDispose(result_.record);
        result_ = PpdReadResult{};
        if (ReadPpdFileAtPath(file.string(), result_, nullptr) != kPpdOk || !summarised) continue;
        ++compared;
        const auto* device = Field<DescriptionDevice>(kSelectDevice);
        EXPECT_EQ(device->colourKind != kColourKindBlackWhite, summary.colorDevice);
        if (summary.resolution > 0) {
            EXPECT_EQ(device->resolution, summary.resolution);
        }
        for (std::uint32_t n = 0; const auto* size = Field<DescriptionPageSize>(kSelectPageSize + n); ++n) {
            // The record keeps the display name; find the summary's size by its rectangles' name.
            const sys::PpdPageSize* match = nullptr;
            for (const sys::PpdPageSize& p : summary.pageSizes)
                if (std::lround(p.width - p.left) == size->paper[2] && std::lround(p.top) == size->paper[3] &&
                    std::lround(p.right - p.left) == size->imageable[2] && std::lround(p.top - p.bottom) == size->imageable[3])
                    match = &p;
            EXPECT_NE(match, nullptr) << String(size->name);
        }
    }
    EXPECT_GT(compared, 0);
}

// Files the reader takes whole, the system layer's summary must take whole
// too: old files whose lines end in CR alone, and sizes that an "*Include"
// brings in (from the main file's folder only, as the reader follows it).
TEST_F(PpdReader, TheSystemSummaryReadsTheSameSizes) {
    const std::string head = std::string(kHead) + "*ColorDevice: True\n*DefaultResolution: 600dpi\n";
    const std::string a4 = "*PageSize A4/A4: \"a\"\n*PageRegion A4: \"a\"\n*ImageableArea A4: \"18 36 577 806\"\n"
                           "*PaperDimension A4: \"595 842\"\n";
    std::string crOnly = head + a4;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    Write("sizes.ppd", a4);
    struct { const char* what; std::string text; } cases[] = {
        {"CR line ends", crOnly},
        {"included sizes", head + "*Include: \"sizes.ppd\"\n"},
        {"area upside down", head + "*PageSize A4/A4: \"a\"\n*PageRegion A4: \"a\"\n*ImageableArea A4: \"18 36 -8 -22\"\n"
                                    "*PaperDimension A4: \"595 842\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("agree.ppd", c.text);
        PoolDispose(result_.record);
        ASSERT_EQ(ReadPpdFileAtPath(path, result_, nullptr), kPpdOk);
        ASSERT_EQ(Field<DescriptionPageSetup>(kSelectPageSetup)->pageSizeCount, 1);
        sys::PpdSummary summary;
        ASSERT_TRUE(sys::ReadPpdFile(path, summary));
        ASSERT_EQ(summary.pageSizes.size(), 1u);
        const sys::PpdPageSize& p = summary.pageSizes[0];
        EXPECT_EQ(p.name, "A4");
        EXPECT_EQ(p.width, 595);
        const auto* size = Field<DescriptionPageSize>(kSelectPageSize);
        EXPECT_EQ(std::lround(p.width - p.left), size->paper[2]);
        EXPECT_EQ(std::lround(p.top), size->paper[3]);
        EXPECT_EQ(std::lround(p.right - p.left), size->imageable[2]);
        EXPECT_EQ(std::lround(p.top - p.bottom), size->imageable[3]);
        EXPECT_TRUE(summary.colorDevice);
        EXPECT_EQ(summary.resolution, 600);
    }
    // Like the reader, the summary reads no file outside the main file's folder.
    fs::create_directories(folder_ / "sub");
    Write("sub/letter.ppd", "*PaperDimension Letter: \"612 792\"\n");
    sys::PpdSummary summary;
    ASSERT_TRUE(sys::ReadPpdFile(Write("outside.ppd", head + "*Include: \"sub/letter.ppd\"\n"), summary));
    EXPECT_TRUE(summary.pageSizes.empty());
}

TEST_F(PpdReader, RunningOutOfMemoryGivesCodeTwelveAndLeavesNothing) {
    const std::string text = std::string(kHead) +
        "*ModelName: \"Short\"\n*PageSize A4/A4: \"a\"\n*PageRegion A4: \"a\"\n*ImageableArea A4: \"0 0 1 1\"\n"
        "*ColorSepScreenFreq ProcessCyan.60lpi.300dpi: \"60\"\n*ZVKPatch StartofJob: \"s\"\n";
    const std::string path = Write("oom.ppd", text);
    PpdReadResult warm;
    ASSERT_EQ(ReadPpdFileAtPath(path, warm, nullptr), kPpdOk);
    PoolDispose(warm.record);
    bool succeeded = false;
    for (std::int64_t n = 0; n < 200 && !succeeded; ++n) {
        const std::int32_t handles = CountLiveHandles();
        PpdReadResult result;
        FailAllocationsAfter(n);
        const std::int16_t code = ReadPpdFileAtPath(path, result, nullptr);
        StopFailingAllocations();
        ASSERT_TRUE(code == kPpdOk || code == kPpdOutOfMemory) << n << " " << code;
        succeeded = code == kPpdOk;
        if (!succeeded) {
            EXPECT_EQ(result.record, kNoHandle) << n;
        }
        PoolDispose(result.record);
        EXPECT_EQ(CountLiveHandles(), handles) << n;
    }
    EXPECT_TRUE(succeeded);
}

}  // namespace

// What the reader makes of each fixture file, as it is and with its lines
// ended by CR alone and by CR LF: the code, the version, the name and every
// byte of the record, pinned by a hash, so that a faster reading that reads
// anything differently fails here.
TEST_F(PpdReader, FixtureFilesReadToTheRecordsTheyAlwaysHave) {
    struct {
        const char* file;
        std::uint64_t hash;
    } cases[] = {
        {"tests/print/fixtures/twin_sizes.ppd", 159597145111363572ull},
        {"tests/print/fixtures/mono_letter.ppd", 15609123315765137437ull},
        {"tests/fuzz/corpus/ppd_reader/features.ppd", 11697390965855866488ull},
        {"tests/fuzz/corpus/ppd_reader/self_include.ppd", 11637995074217215971ull},
        {"tests/fuzz/corpus/ppd_summary/multiline.ppd", 9365684887792738133ull},
        {"tests/system/print/fixtures/office_laser.ppd", 15487695804788784228ull},
        {"tests/e2e/fixtures/colour_roll.ppd", 6189356196992529821ull},
    };
    auto mix = [](std::uint64_t h, const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const std::uint8_t*>(data)[i]) * 1099511628211ull;
        return h;
    };
    // A file that names no description is named by its path, and the
    // record's sizes count that path: the files are read from a folder whose
    // path is of one length whatever the build tree and the process (under
    // /tmp, so that a deep build tree does not matter), and the folder is left
    // out of the hash.
    constexpr std::size_t kFolderLength = 62;
    char own[40];
    std::snprintf(own, sizeof own, "/tmp/vennar_ppd_records_%08d", static_cast<int>(getpid()));
    std::string padded = own;
    padded.append(kFolderLength - padded.size(), 'x');
    const fs::path folder = padded;
    struct RemoveFolder {
        fs::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeFolder{folder};
    fs::create_directories(folder);
    auto withoutFolder = [&](std::string bytes) {
        for (std::size_t at; (at = bytes.find(folder.string())) != std::string::npos;) bytes.erase(at, folder.string().size());
        return bytes;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(VENNAR_SOURCE_DIR "/") + c.file, std::ios::binary);
        ASSERT_TRUE(in);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string lf;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i] == '\r' ? '\n' : text[i];
        std::string cr = lf, crlf;
        std::replace(cr.begin(), cr.end(), '\n', '\r');
        for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        std::uint64_t h = 1469598103934665603ull;
        for (const std::string* form : std::initializer_list<const std::string*>{&text, &cr, &crlf}) {
            PoolDispose(result_.record);
            result_ = PpdReadResult{};
            const fs::path path = folder / fs::path(c.file).filename();
            std::ofstream(path, std::ios::binary) << *form;
            const std::int16_t code = ReadPpdFileAtPath(path.string(), result_, nullptr);
            h = mix(h, &code, sizeof code);
            h = mix(h, &result_.version, sizeof result_.version);
            const std::string name = withoutFolder(result_.name);
            h = mix(h, name.data(), name.size());
            if (result_.record != kNoHandle) {
                const std::string record = withoutFolder(std::string(static_cast<const char*>(DerefHandle(result_.record)),
                                                                     static_cast<std::size_t>(GetHandleSize(result_.record))));
                h = mix(h, record.data(), record.size());
            }
        }
        EXPECT_EQ(h, c.hash);
    }
}

// Not run by default: writes what the reader gives for each file named in
// $VENNAR_PPD_DUMP_LIST (one path a line) to $VENNAR_PPD_DUMP_OUT, so that
// two builds of the reader can be compared byte for byte over any set of
// files. The files are read in one held context (its tables serve one file
// after another), forwards and then backwards, and each again on its own.
TEST_F(PpdReader, DISABLED_DumpRecordsOfListedFiles) {
    const char* list = std::getenv("VENNAR_PPD_DUMP_LIST");
    const char* outPath = std::getenv("VENNAR_PPD_DUMP_OUT");
    if (!list || !outPath) GTEST_SKIP() << "VENNAR_PPD_DUMP_LIST and VENNAR_PPD_DUMP_OUT not set";
    std::vector<std::string> files;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.push_back(line);
    ASSERT_FALSE(files.empty());
    std::FILE* out = std::fopen(outPath, "wb");
    ASSERT_NE(out, nullptr);
    auto dump = [&](const std::string& file, const PpdReadResult& r, std::int16_t code) {
        std::fprintf(out, "file %s\ncode %d returned %d version %d\nname %zu [%s]\n", file.c_str(), r.code, code,
                     r.version, r.name.size(), r.name.c_str());
        if (r.record == kNoHandle) {
            std::fprintf(out, "no record\n");
            return;
        }
        const auto size = static_cast<std::size_t>(GetHandleSize(r.record));
        const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(r.record));
        std::fprintf(out, "record %zu", size);
        for (std::size_t i = 0; i < size; ++i) {
            if (i % 32 == 0) std::fprintf(out, "\n%06zx", i);
            std::fprintf(out, " %02x", bytes[i]);
        }
        std::fprintf(out, "\n");
    };
    Handle keywords = kNoHandle;
    RetainPpdReader();
    for (int pass = 0; pass < 2; ++pass) {
        std::fprintf(out, "== held context, %s\n", pass ? "backwards" : "forwards");
        for (std::size_t n = 0; n < files.size(); ++n) {
            const std::string& file = files[pass ? files.size() - 1 - n : n];
            PpdReadResult r;
            const std::int16_t code = ReadPpdFileAtPath(file, r, &keywords);
            dump(file, r, code);
            PoolDispose(r.record);
        }
    }
    ReleasePpdReader();
    std::fprintf(out, "== each alone\n");
    for (const std::string& file : files) {
        PpdReadResult r;
        const std::int16_t code = ReadPpdFileAtPath(file, r, nullptr);
        dump(file, r, code);
        PoolDispose(r.record);
    }
    std::fclose(out);
}
