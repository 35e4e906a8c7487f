// Save Page as EPS: plate file names and the question before replacing one,
// the plate comments of a DCS header with the single file's offsets, the
// exported page's bounding box, and the end of an export that did not
// finish, which takes every file it made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "colour/builtin_models.h"
#include "colour/print_settings.h"
#include "platform/file_manager.h"
#include "print/eps_export.h"
#include "print/page_output.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(EpsPlateFiles, NamesCarryThePlateBeforeTheSuffix) {
    const struct {
        const char* base;
        std::int16_t plate;
        const char* name;
    } cases[] = {
        {"page.eps", 5, "page_C.eps"},  {"page.eps", 6, "page_M.eps"},       {"page.eps", 7, "page_Y.eps"},
        {"page.eps", 1, "page_K.eps"},  {"page.eps", 12, "page_12.eps"},     {"page", 5, "page_C"},
        {"my.page.eps", 7, "my.page_Y.eps"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakePlateFileName(c.base, c.plate), c.name) << c.base << " " << c.plate;
}

class EpsExportFiles : public ::testing::Test {
protected:
    fs::path dir_;
    PageOutputRecord request_{};
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        AllocatePrintRecords();
        AllocatePageOutputRecord();
        SetPsStreamError(0);
        dir_ = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("eps_export_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        EpsOutputMode = 0;
        SetOutputToFile(false);
        SetPsOutputFileReference(0);
        SetPsStreamError(0);
        SetAlertAnswerHook(nullptr);
        FreePageOutputRecord();
        FreePrintRecords();
        fs::remove_all(dir_);
    }
    // The output file, open, and the stream writing to it.
    std::int16_t OpenOutput(PageOutputRecord* request, const std::string& name) {
        const fs::path path = dir_ / name;
        std::ofstream(path).close();
        request->chosenName = path.string();
        std::snprintf(request->fileName, sizeof request->fileName, "%s", name.c_str());
        std::int16_t ref = 0;
        EXPECT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref), kFileOk);
        request->fileRef = std::uint16_t(ref);
        NoteEpsExportFile(path.string());
        EXPECT_TRUE(AllocatePsBuffer());
        SetOutputToFile(true);
        SetPsOutputFileReference(ref);
        return ref;
    }
};

// A name longer than the record's 64-byte field: the plate files take the
// whole name, never the cut one (which could be another file's).
TEST_F(EpsExportFiles, PlateFilesTakeTheWholeChosenName) {
    const std::string name = std::string(70, 'n') + ".eps";
    request_.chosenName = (dir_ / name).string();
    std::snprintf(request_.fileName, sizeof request_.fileName, "%s", name.c_str());
    EXPECT_EQ(PlateFilePath(request_, 5), (dir_ / (std::string(70, 'n') + "_C.eps")).string());
}

TEST_F(EpsExportFiles, AnExistingPlateFileIsReplacedOnlyWhenTheUserAgrees) {
    request_.chosenName = (dir_ / "page.eps").string();
    EXPECT_EQ(ConfirmPlateFileReplace(request_, 5), 0);
    EXPECT_FALSE(fs::exists(dir_ / "page_C.eps")) << "the probe file is deleted again";

    std::ofstream(dir_ / "page_C.eps") << "old plate";
    static std::string asked;
    static std::int16_t answer;
    SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        asked = q.text ? q.text : "";
        return answer;
    });
    for (const std::int16_t a : {std::int16_t(2), std::int16_t(1)}) {
        answer = a;
        asked.clear();
        EXPECT_EQ(ConfirmPlateFileReplace(request_, 5), a == 2 ? kEpsCancelled : 0);
        EXPECT_NE(asked.find("The file \"page_C.eps\" already exists in the specified destination. OK to replace it?"),
                  std::string::npos)
            << asked;
        EXPECT_EQ(ReadAll(dir_ / "page_C.eps"), "old plate") << "asking changes nothing";
    }
}

TEST_F(EpsExportFiles, PlateCommentsOfEachLayout) {
    const std::int16_t ref = OpenOutput(&request_, "page.eps");
    std::vector<DcsPlateOffset> table;
    EpsOutputMode = kEpsModeDcs1;
    WriteDcsPlateComment(request_, 5, &table);
    WriteDcsPlateComment(request_, 1, &table);
    EpsOutputMode = kEpsModeDcs2Files;
    WriteDcsPlateComment(request_, 6, &table);
    EpsOutputMode = kEpsModeSingleFile;
    WriteDcsPlateComment(request_, 7, &table);
    FinishPsOutput();
    EXPECT_TRUE(table.size() == 1 && table[0].plate == 7) << "only the single file keeps offsets";
    CloseFileReference(ref);
    request_.fileRef = 0;
    const std::string text = ReadAll(dir_ / "page.eps");
    const std::string single = "%%PlateFile: (Yellow) EPS #" + std::string(21, ' ') + "\r\n";
    EXPECT_EQ(text, "%%CyanPlate: page_C.eps\r\n%%BlackPlate: page_K.eps\r\n"
                    "%%PlateFile: (Magenta) EPS Local page_M.eps\r\n" + single);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(text[table[0].position - 1], '#');
}

// Plates appended to the one file: each "#" holds the plate's offset and
// length, the last plate's length too.
TEST_F(EpsExportFiles, SingleFilePlatesFillTheirOffsetsAndLengths) {
    const std::int16_t ref = OpenOutput(&request_, "page.eps");
    std::vector<DcsPlateOffset> table;
    EpsOutputMode = kEpsModeSingleFile;
    WritePsLine("%!PS-Adobe-2.0 EPSF-1.2");
    for (std::int16_t plate : {5, 6, 1}) WriteDcsPlateComment(request_, plate, &table);
    WritePsLine("%%EndComments");
    FinishPsOutput();
    const std::vector<std::string> plates = {"cyan plate\r\n", "magenta plate, longer\r\n", "black\r\n"};
    DcsPlateWriting writing;
    for (std::size_t i = 0; i < plates.size(); ++i) {
        ASSERT_EQ(BeginDcsFilePlate(ref, table, table[i].plate, &writing), 0);
        WritePsText(plates[i].c_str());
        FinishPsOutput();
    }
    ASSERT_EQ(EndDcsFilePlates(ref, &writing), 0);
    CloseFileReference(ref);
    request_.fileRef = 0;
    const std::string text = ReadAll(dir_ / "page.eps");
    for (std::size_t i = 0; i < plates.size(); ++i) {
        unsigned long offset = 0, length = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + table[i].position, "%lu %lu", &offset, &length), 2) << i;
        EXPECT_EQ(text.substr(offset, length), plates[i]) << i;
        const std::size_t lineEnd = text.find("\r\n", table[i].position);
        EXPECT_EQ(lineEnd - table[i].position, 21u) << "the line keeps its length";
    }
}

// A failed or cancelled export deletes the file still open and every plate
// file it already wrote; a finished one keeps them.
TEST_F(EpsExportFiles, AnUnfinishedExportLeavesNoFile) {
    for (const bool finished : {false, true}) {
        // A plate file of that name from before: back after a failure,
        // replaced after a finished export.
        std::ofstream(dir_ / "page_C.eps") << "from before";
        PageOutputRecord& request = *GetPageOutputRecord();
        const std::int16_t ref = OpenOutput(&request, "page.eps");
        EpsOutputMode = kEpsModeDcs1;
        CloseFileReference(ref);
        std::int16_t plate = 0;
        ASSERT_EQ(CreatePlateFile(request, 5, &plate), 0);
        CloseFileReference(plate);
        ASSERT_EQ(CreatePlateFile(request, 6, &plate), 0);
        request.fileRef = finished ? 0 : std::uint16_t(plate);
        if (finished) CloseFileReference(plate);
        EndEpsExport();
        EXPECT_EQ(EpsOutputMode, 0);
        EXPECT_EQ(request.fileRef, 0);
        for (const char* name : {"page.eps", "page_M.eps"})
            EXPECT_EQ(fs::exists(dir_ / name), finished) << name << (finished ? " kept" : " deleted");
        EXPECT_EQ(ReadAll(dir_ / "page_C.eps") == "from before", !finished);
        EXPECT_FALSE(fs::exists(dir_ / ".page_C.eps.replaced")) << "nothing is left aside";
        fs::remove(dir_ / "page.eps");
        fs::remove(dir_ / "page_M.eps");
        FreePsBuffers();
    }
    // An error word set (a full disk after the last plate closed) is a failure too.
    PageOutputRecord& request = *GetPageOutputRecord();
    CloseFileReference(OpenOutput(&request, "full.eps"));
    request.fileRef = 0;
    EpsOutputMode = kEpsModeSingleFile;
    SetPsStreamError(-34);
    EndEpsExport();
    EXPECT_FALSE(fs::exists(dir_ / "full.eps"));
    FreePsBuffers();
}

// The questions after the survey: their texts, what the six-ink answers do
// to the page's ink flags, and Cancel.
class EpsExportQuestions : public ::testing::Test {
protected:
    struct Asked {
        std::int16_t alert;
        std::string text;
    };
    static inline std::vector<Asked> asked;
    static inline std::int16_t answer = 1;
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        AllocatePrintRecords();
        asked.clear();
        SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            asked.push_back({q.alertId, q.text ? q.text : ""});
            return answer;
        });
    }
    void TearDown() override {
        SetAlertAnswerHook(nullptr);
        FreePrintRecords();
    }
    static void Job(std::int32_t offset, const void* value, std::size_t size) {
        std::memcpy(DerefHandleAs<std::uint8_t>(GetEpsJobRecord()) + offset, value, size);
    }
};

// The page's record is what the plates are taken from: "Hexachrome" moves
// its inks too, and its flags decide whether the question is asked.
TEST_F(EpsExportQuestions, SixInkPlatesTakeTheCmykInksOnlyWhenAskedTo) {
    const std::uint32_t orange = 1u << (7 + 4);
    const struct {
        std::int16_t answer;
        std::int16_t result;
        std::uint32_t flags;
        bool onSixInks;
    } cases[] = {
        {1, 0, (0x5u << 7), true},          // Hexachrome: cyan and yellow on the six-ink plates
        {3, 0, 0x5u, false},                // CMYK & Hexachrome: extra CMYK plates
        {2, kEpsCancelled, 0x5u, false},
    };
    for (const auto& c : cases) {
        PrintSettingsRecord& s = *PrintSettings();
        s.epsFlags = 0x5;
        s.jobOptions = 0;
        const FourCharCode model = kModelHexachrome;
        Job(772, &model, 4);
        const Handle page = AllocateHandle(kPlateUsageHeaderSize);
        std::memset(DerefHandle(page), 0, kPlateUsageHeaderSize);
        const std::uint32_t pageFlags = 0x5u | orange;
        std::memcpy(DerefHandle(page), &pageFlags, 4);
        answer = c.answer;
        asked.clear();
        EXPECT_EQ(AskEpsExportQuestions(true, page), c.result) << c.answer;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].alert, 545);
        EXPECT_EQ(s.epsFlags, c.flags) << c.answer;
        EXPECT_EQ(PlateUsageFlags(page), c.flags | orange) << c.answer << ": the page's plates";
        EXPECT_EQ((s.jobOptions & kOptionHexachromePictures) != 0, c.onSixInks) << c.answer;
        asked.clear();
        EXPECT_EQ(AskEpsExportQuestions(false, page), 0) << "composite output asks nothing";
        EXPECT_TRUE(asked.empty());
        FreeHandle(page);
    }
    // A page whose pictures name no CMYK ink asks nothing, whatever other
    // pages of the job named.
    const Handle page = AllocateHandle(kPlateUsageHeaderSize);
    std::memset(DerefHandle(page), 0, kPlateUsageHeaderSize);
    std::memcpy(DerefHandle(page), &orange, 4);
    PrintSettings()->epsFlags = 0x5;
    asked.clear();
    EXPECT_EQ(AskEpsExportQuestions(true, page), 0);
    EXPECT_TRUE(asked.empty());
    FreeHandle(page);
}

TEST_F(EpsExportQuestions, PicturesAskByTheirDataAndTheDataForm) {
    const std::string certain = "Page contains EPS pictures which include Binary data. OK to continue?";
    const std::string maybe = "Page could contain EPS pictures which include Binary data. OK to continue?";
    const struct {
        std::uint16_t data;
        std::uint32_t form;  // 0 ASCII, 1 Binary, 2 Clean 8-bit
        std::string text;
    } cases[] = {
        {0x8, 0, certain}, {0x8, 2, certain}, {0x8, 1, ""},   {0x1, 0, maybe}, {0x4, 0, maybe},
        {0x1, 2, maybe},   {0x4, 2, ""},      {0x1, 1, ""},   {0x0, 0, ""},
    };
    for (const auto& c : cases) {
        PrintSettingsRecord& s = *PrintSettings();
        s.jobFlags = (s.jobFlags & ~kJobDataMask) | (c.form << 24);
        Job(0, &c.data, 2);
        for (const std::int16_t a : {std::int16_t(1), std::int16_t(2)}) {
            answer = a;
            asked.clear();
            const std::int16_t result = AskEpsExportQuestions(false);
            if (c.text.empty()) {
                EXPECT_TRUE(asked.empty()) << c.data << " " << c.form;
                EXPECT_EQ(result, 0);
                continue;
            }
            ASSERT_EQ(asked.size(), 1u) << c.data << " " << c.form;
            EXPECT_NE(asked[0].text.find(c.text), std::string::npos) << asked[0].text;
            EXPECT_EQ(result, a == 2 ? kEpsCancelled : 0);
        }
    }
}

TEST_F(EpsExportQuestions, DcsPicturesNameTheirPlatesAndACancelStopsTheRest) {
    const char picture[] = "scan.eps", plate[] = "scan.C", spots[] = "spots.eps";
    Job(260, picture, sizeof picture);
    Job(516, plate, sizeof plate);
    Job(4, spots, sizeof spots);
    const std::uint16_t binary = 0x8;
    Job(0, &binary, 2);
    answer = 1;
    EXPECT_EQ(AskEpsExportQuestions(false), 0);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[0].text.find("Couldn't find the DCS plate \"scan.C\" for \"scan.eps\"."), std::string::npos)
        << asked[0].text;
    EXPECT_NE(asked[1].text.find("DCS picture \"spots.eps\" contains spot color plate files"), std::string::npos)
        << asked[1].text;
    answer = 2;
    asked.clear();
    EXPECT_EQ(AskEpsExportQuestions(false), kEpsCancelled);
    EXPECT_EQ(asked.size(), 1u) << "nothing is asked after a cancel";
}

TEST(EpsPageGeometry, BoundingBoxIsThePageWithItsBleedTimesTheScale) {
    const struct {
        const char* what;
        FixedRect area;
        Fixed bleed, scale;
        std::int32_t box[4];
        std::int16_t clip[4];
    } cases[] = {
        {"a letter page", {0, 0, IntToFixed(792), IntToFixed(612)}, 0, kFixedOne, {0, 0, 612, 792}, {0, 0, 612, 792}},
        {"bleed rounded up", {0, 0, IntToFixed(100), IntToFixed(50)}, IntToFixed(4) + 0x8000, kFixedOne,
         {-5, -5, 55, 105}, {-5, -5, 55, 105}},
        {"twice the size", {IntToFixed(10), IntToFixed(20), IntToFixed(110), IntToFixed(70)}, IntToFixed(3),
         2 * kFixedOne, {-6, -6, 106, 206}, {17, 7, 73, 113}},
        {"half points rounded", {0x8000, 0x18000, IntToFixed(50), IntToFixed(30)}, 0, kFixedOne / 2,
         {0, 0, 14, 25}, {2, 1, 30, 50}},
    };
    for (const auto& c : cases) {
        const EpsPageGeometry g = ComputeEpsPageGeometry(c.area, c.bleed, c.scale);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(g.boundingBox[i], c.box[i]) << c.what << " box " << i;
            EXPECT_EQ(g.clip[i], c.clip[i]) << c.what << " clip " << i;
        }
        EXPECT_EQ(g.translateH, IntToFixed(-g.page[0])) << c.what;
        EXPECT_EQ(g.translateV, IntToFixed(-g.page[3])) << c.what;
        EXPECT_EQ(g.outputArea.left, c.area.left - c.bleed) << c.what;
    }
}

}  // namespace
