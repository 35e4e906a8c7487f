// The real program prints through the page output: File > Print of a page
// as large as the paper with automatic tiling writes one device page per
// tile, which Ghostscript counts and reads without a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "colour/print_settings.h"
#include "print/page_output.h"
#include "scripted_program.h"
#include "system/print/print.h"
#include "tests/print/dsc_checker.h"
#include "tests/callback_subscriber.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::uint32_t gExtraJobFlags = 0;

class PageOutputProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "printed";
        fs::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
    }
    void TearDown() override {
        sys::SetFilePrinterFolder("");
        ScriptedProgramTest::TearDown();
    }
    // Prints a new document with the job flags added once the job has
    // reconciled its settings; the printed file's pages as Ghostscript
    // counts them, and its messages.
    std::pair<int, std::string> PrintWith(std::uint32_t flags) {
        gExtraJobFlags = flags;
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([] {
            InstallPageOutput();
            // A module's moment after the reconciliation and before the loop.
            test_callbacks::Subscribe(133, [](void*) -> std::uint32_t {
                PrintSettings()->jobFlags |= gExtraJobFlags;
                return 0;
            });
        });
        steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
        // The Print dialog marked the document changed.
        steps.push_back([] { CurrentDocument->changeFlags = 0; });
        RunScript(steps);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ps") files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {0, ""};
        const dsc::Report report = dsc::Check(ReadAll(files[0]));
        EXPECT_TRUE(report.Ok()) << report.Text();
        const fs::path log = root / "gs.log";
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox " + files[0].string() + " > " +
                                    log.string() + " 2>&1";
        const int status = std::system(command.c_str());
        std::FILE* in = std::fopen(log.string().c_str(), "r");
        std::string messages;
        for (int c; in && (c = std::fgetc(in)) != EOF;) messages += char(c);
        if (in) std::fclose(in);
        int pages = 0;
        for (std::size_t at = messages.find("%%BoundingBox:"); at != std::string::npos;
             at = messages.find("%%BoundingBox:", at + 1))
            ++pages;
        EXPECT_EQ(status, 0) << messages;
        fs::copy_file(files[0], fs::path(VENNAR_TEST_OUTPUT_DIR) / ("page_output_e2e_" + std::to_string(flags) + ".ps"),
                      fs::copy_options::overwrite_existing);
        return {pages, messages};
    }
    fs::path folder;
};

TEST_F(PageOutputProgramTest, TilesBecomeDevicePagesOfTheJob) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    // The new document's page is as large as the file printer's paper: with
    // the tile margins it needs two tiles across and two down.
    // The page is empty: it prints only with Include Blank Pages.
    const auto [pages, messages] = PrintWith((2u << 11) | (1u << 2));
    EXPECT_EQ(pages, 4) << messages;
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
}

}  // namespace
}  // namespace e2e
