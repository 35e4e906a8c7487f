// Save Page as EPS: plate file names and the question before replacing one,
// the plate comments of a DCS header with the single file's offsets, the
// exported page's bounding box, and the end of an export that did not
// finish, which takes every file it made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file_manager.h"
#include "print/eps_export.h"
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
        for (const char* name : {"page.eps", "page_C.eps", "page_M.eps"})
            EXPECT_EQ(fs::exists(dir_ / name), finished) << name << (finished ? " kept" : " deleted");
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
