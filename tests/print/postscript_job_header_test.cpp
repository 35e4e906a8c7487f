// Pieces of the PostScript job header: the procedure-set names and the
// sample reader that follows the job's data form.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/callback_subscriber.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/program_resources.h"
#include "ui/framework_errors.h"

namespace {

std::string gSent;
std::vector<int> gCallbacks;
std::vector<std::uint32_t> gCallbackWords;
void RecordCallback(std::int16_t callback, void* record) {
    EXPECT_EQ(test_callbacks::RunningTarget(), kTargetEveryone);
    gCallbacks.push_back(callback);
    gCallbackWords.push_back(static_cast<const std::uint32_t*>(record)[2]);
}
void Capture(std::int16_t, std::int16_t size, Handle data) {
    gSent.append(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

class PsHeader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        SetPsStreamError(0);
        SetPrintError(0);
        SetOutputToFile(false);
        SavedStandardProcs().comment = Capture;
        gSent.clear();
        gCallbacks.clear();
        gCallbackWords.clear();
        test_callbacks::Listen({165, 190, 191, 192, 193, 368, 369, 370, 371}, RecordCallback);
        ASSERT_TRUE(AllocatePsBuffer());
        const VersionText saved = GetProgramVersionText();
        savedVersion_ = saved;
        SetProgramVersionText(VersionText{"4.0", 2});
    }
    void TearDown() override {
        FreePsBuffers();
        SavedStandardProcs().comment = nullptr;
        test_callbacks::StopHost();
        SetProgramVersionText(savedVersion_);
        SetOutputToFile(false);
    }
    template <typename T>
    static void Store(std::int32_t offset, T value) {
        std::memcpy(DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + offset, &value, sizeof value);
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    VersionText savedVersion_;
};

TEST_F(PsHeader, TheSampleReaderFollowsTheDataFormAndRunLengthWins) {
    struct { std::uint32_t format; std::uint8_t streamFlags; const char* reader; } cases[] = {
        {kPsDataHex, 0, "{currentfile}aload pop 2 index string{readhexstring pop}"},
        {kPsDataBinary, 0, "{currentfile}aload pop 2 index string{readstring pop}"},
        {kPsDataBinary2, 0, "{currentfile}aload pop 2 index string{readstring pop}"},
        {kPsDataClean8Bit, 0, "{currentfile}aload pop 2 index dup 1 add 2 idiv add string{readline pop upl}"},
        {kPsDataBinary, kPsStreamRunLength,
         "{currentfile /RunLengthDecode filter}aload pop 4 index string{readstring pop}"},
        {kPsDataHex, kPsStreamRunLength,
         "{currentfile /RunLengthDecode filter}aload pop 4 index string{readstring pop}"},
    };
    for (const auto& c : cases) {
        gSent.clear();
        auto* flags = DerefHandleAs<std::uint32_t>(GetPrintSettingsRecord()) + kPsOutputFlagsOffset / 4;
        *flags = c.format << kPsDataFormatShift;
        SetPsStreamFlags(c.streamFlags);
        WritePsSampleReader();
        FinishPsOutput();
        EXPECT_EQ(gSent, std::string("/rdstr{{[") + c.reader + "aload pop]cvx exch}repeat pop}B\r\n") << c.format;
    }
}

TEST_F(PsHeader, ProcedureSetNames) {
    const VersionText saved = GetProgramVersionText();
    SetProgramVersionText(VersionText{"4.0 Beta 12", 7});
    EXPECT_EQ(BuildProcSetName(false, false), "ZovakVennar_4.0_Beta_12");
    EXPECT_EQ(BuildProcSetName(true, true), "ZovakVennar_EPS_4.0_Beta_12 3.0 7");
    SetProgramVersionText(saved);
    EXPECT_EQ(GetIndexedString(998, 2), "ZovakVennar_EPS_Separation 3.3 1 0");
    EXPECT_EQ(GetIndexedString(998, 4), "ZovakVennar_ErrorHandler 1.0 0");
}

TEST_F(PsHeader, APrinterJobInTwoCallsWithEveryProcedureSet) {
    constexpr std::uint32_t kSeparations = 0x2, kMarks = 0x200, kErrorHandler = 1u << 18, kOrientation = 1u << 31;
    Store<std::uint32_t>(kPsOutputFlagsOffset, kSeparations | kMarks | kErrorHandler | kOrientation);
    Store<Fixed>(48, 0x10000);
    for (const bool epsPictures : {true, false}) {
        gSent.clear();
        gCallbacks.clear();
        Store<std::uint32_t>(444, epsPictures ? 0x80u : 0u);
        ASSERT_EQ(PsJobHeader(kPsHeaderDriverBlock, 0, 0), 0);
        EXPECT_TRUE(gSent.empty()) << "the driver block waits in memory";
        ASSERT_EQ(PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 0, 0), 0);
        FinishPsOutput();
        const std::size_t driver = gSent.find("%%ZVKDriverSpecificBegin:\r\n");
        ASSERT_NE(driver, std::string::npos);
        EXPECT_LT(driver, gSent.find("%%ZVKDriverSpecificEnd\r\nbu\r\n%%DocumentProcSets: ZovakVennar_4.0 3.0 2\r\n"));
        const std::size_t further = epsPictures ? 3 : 2;
        EXPECT_EQ(Count(gSent, "%%+ "), 2 * further) << epsPictures;
        EXPECT_EQ(Count(gSent, "%%+ ZovakVennar_EPS_Separation 3.3 1 0\r\n"), epsPictures ? 2u : 0u);
        EXPECT_EQ(Count(gSent, "%%BeginProcSet: "), 1 + further);
        EXPECT_NE(gSent.find("%%BeginProcSet: ZovakVennar_4.0 3.0 2\r\n/ZovakVennar_4.0 "), std::string::npos);
        EXPECT_NE(gSent.find("%%BeginSetup\r\nZovakVennar_4.0 begin\r\n"), std::string::npos);
        EXPECT_EQ(gSent.find("setangl"), std::string::npos) << "no flip, negative or rotation";
        EXPECT_NE(gSent.find("mx0 currentmatrix pop\r\n"), std::string::npos);
        EXPECT_NE(gSent.find("bn\r\nZovakVennar_4.0 begin\r\nmx0 z\r\nend\r\n%%EndSetup\r\n"), std::string::npos);
        EXPECT_EQ(gCallbacks, (std::vector<int>{190, 368, 369, 165, 191, 370, 371, 192, 193}));
    }
}

TEST_F(PsHeader, APrinterJobAllAtOnceIsCollectedInMemory) {
    Store<std::uint32_t>(kPsOutputFlagsOffset, 0x2u | 0x200u);
    Store<Fixed>(48, 0x10000);
    ASSERT_EQ(PsJobHeader(kPsHeaderDriverBlock | kPsHeaderProlog | kPsHeaderSetup, 0, 0), 0);
    FinishPsOutput();
    EXPECT_TRUE(gSent.empty()) << "nothing goes to the printer";
    EXPECT_EQ(GetPsStreamFlags() & kPsStreamMemoryMode, 0) << "memory mode is left";
    const Handle memory = GetPsMemoryHandle();
    ASSERT_NE(memory, kNoHandle);
    ASSERT_GT(GetPsMemoryLength(), 0);
    EXPECT_EQ(GetHandleSize(memory), GetPsMemoryLength());
    const std::string header(DerefHandleAs<const char>(memory), std::size_t(GetPsMemoryLength()));
    const std::size_t driver = header.find("%%ZVKDriverSpecificBegin:\r\n");
    ASSERT_NE(driver, std::string::npos) << header.substr(0, 400);
    EXPECT_LT(driver, header.find("%%BeginProcSet: ZovakVennar_4.0 3.0 2\r\n"));
    EXPECT_LT(header.find("%%BeginProcSet: "), header.find("%%EndSetup\r\n"));
    EXPECT_EQ(gCallbacks, (std::vector<int>{190, 368, 369, 165, 191, 370, 371, 192, 193}));
    if (psjob::HaveGhostscript()) {
        const psjob::Rendered r = psjob::RunGhostscript(header + "showpage\r\n", "nullpage", 612, 792);
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.messages, "");
    }
}

TEST_F(PsHeader, NoPageSetupRotationAndFlips) {
    constexpr std::uint32_t kFlipH = 1u << 19, kNegative = 1u << 21;
    Store<std::uint32_t>(kPsOutputFlagsOffset, kFlipH | kNegative);  // portrait: one quarter turn added
    Store<std::uint32_t>(372, 1u);                                     // no page set-up
    Store<Fixed>(48, 0x20000);
    const std::int16_t paper[4] = {-18, -20, 594, 772};
    std::memcpy(DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + 560, paper, sizeof paper);
    ASSERT_EQ(PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 0, 0), 0);
    FinishPsOutput();
    EXPECT_NE(gSent.find("/setangl{90 add}B\r\n/getangl{90 sub}B\r\n/setscr0{exch neg exch }B\r\n"),
              std::string::npos);
    EXPECT_NE(gSent.find("initmatrix\r\n-18 -20 594 772 .5 .5 scale\r\n270 false "), std::string::npos);
    EXPECT_NE(gSent.find("dup 0 translate -1 1 scale\r\npop pop\r\n"), std::string::npos);
    EXPECT_EQ(gSent.find("\r\nmx0 currentmatrix pop\r\n"), std::string::npos);
    EXPECT_EQ(gSent.find("\r\nmx0 z\r\n"), std::string::npos);
    EXPECT_EQ(gSent.find("st0 erasepage"), std::string::npos);
    EXPECT_NE(gSent.find("/nf T def .48 /vpys X /ctz 254 def\r\n.5 /patfr"), std::string::npos);
    std::uint32_t description = 0;
    std::memcpy(&description, DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + 372, 4);
    EXPECT_EQ((description >> 6) & 3, 1u) << "the job keeps the turned rotation";
}

TEST_F(PsHeader, AnEpsFileHeader) {
    const std::string path = std::string(VENNAR_TEST_OUTPUT_DIR) + "/header_" + std::to_string(getpid()) + ".eps";
    std::ofstream(path).close();
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &reference), kFileOk);
    SetOutputToFile(true);
    SetPsOutputFileReference(reference);
    Store<std::uint32_t>(kPsOutputFlagsOffset, 0x2 | 0x200 | (1u << 18));
    Store<std::uint32_t>(444, 0x80u);
    Store<Fixed>(48, 0x10000);
    ASSERT_EQ(PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 3, 0), 0);
    FinishPsOutput();
    CloseFileReference(reference);
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string eps = read.str();
    std::remove(path.c_str());
    EXPECT_TRUE(gSent.empty()) << "nothing went to the printer";
    EXPECT_EQ(eps.find("DriverSpecific"), std::string::npos);
    EXPECT_EQ(eps.find("%%DocumentProcSets:"), std::string::npos);
    EXPECT_EQ(eps.find("Reg_Marks"), std::string::npos);
    EXPECT_EQ(eps.find("ErrorHandler"), std::string::npos);
    EXPECT_EQ(eps.substr(0, 44), "%%BeginProcSet: ZovakVennar_EPS_4.0 3.0 2\r\n/");
    const std::size_t separation = eps.find("%%BeginProcSet: ZovakVennar_EPS_Separation 3.3 1 0\r\n");
    ASSERT_NE(separation, std::string::npos);
    EXPECT_LT(eps.find("userdict/epsdict 95 dict", separation), eps.find("%%EndProcSet\r\n", separation));
    EXPECT_NE(eps.find("%%EndProlog\r\n%%BeginSetup\r\n"), std::string::npos);
    const std::string tail = "%%EndSetup\r\nZovakVennar_EPS_4.0 begin\r\n";
    ASSERT_GE(eps.size(), tail.size());
    EXPECT_EQ(eps.substr(eps.size() - tail.size()), tail);
    EXPECT_EQ(gCallbacks, (std::vector<int>{368, 369, 165, 192, 370, 371}));
    EXPECT_EQ(gCallbackWords[2], 3u) << "165 carries the page number";
}

}  // namespace
