// Pieces of the PostScript job header: the procedure-set names and the
// sample reader that follows the job's data form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "shell/startup_records.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"

namespace {

std::string gSent;
void Capture(std::int16_t, std::int16_t size, Handle data) {
    gSent.append(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

class PsJobHeader : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetProgramResourceFile() == 0) { ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0); }
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        SetPsStreamError(0);
        SetPrintError(0);
        SetOutputToFile(false);
        SavedStandardProcs().comment = Capture;
        gSent.clear();
        ASSERT_TRUE(AllocatePsBuffer());
    }
    void TearDown() override {
        FreePsBuffers();
        SavedStandardProcs().comment = nullptr;
    }
};

TEST_F(PsJobHeader, TheSampleReaderFollowsTheDataFormAndRunLengthWins) {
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

TEST_F(PsJobHeader, ProcedureSetNames) {
    const VersionText saved = GetProgramVersionText();
    SetProgramVersionText(VersionText{"4.0 Beta 12", 7});
    EXPECT_EQ(BuildProcSetName(false, false), "ZovakVennar_4.0_Beta_12");
    EXPECT_EQ(BuildProcSetName(true, true), "ZovakVennar_EPS_4.0_Beta_12 3.0 7");
    SetProgramVersionText(saved);
    EXPECT_EQ(GetIndexedString(998, 2), "ZovakVennar_EPS_Separation 3.3 1 0");
    EXPECT_EQ(GetIndexedString(998, 4), "ZovakVennar_ErrorHandler 1.0 0");
}

}  // namespace
