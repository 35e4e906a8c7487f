// The real program prints text: File > Print of a page with text in two
// fonts finds the fonts before the job, defines each once in the job's setup
// and selects them from their slots; Ghostscript reads the job, and each
// page taken out with the prolog and setup prints as it does in the job.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "print/print_job.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/menu_commands.h"
#include "system/print/print.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "tests/print/dsc_checker.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

std::int16_t AnswerOk(const AlertQuestion&) { return 1; }

class PrintTextFontsProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "printed";
        fs::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        previous = SetAlertAnswerHook(&AnswerOk);
        SetPrintJobServices({});
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        SetPrintJobServices({});
        sys::SetFilePrinterFolder("");
        ScriptedProgramTest::TearDown();
    }
    // A text box 72 points from the page's left and top, its text in
    // Nimbus Sans, the last word in Liberation Sans.
    static void AddText() { AddTextOn(1, "Printed in two faces", {{0, "Nimbus Sans"}, {15, "Liberation Sans"}}); }
    // The text on the spread's page, each font from its offset to the end.
    static void AddTextOn(std::int16_t spreadIndex, const std::string& text,
                          const std::vector<std::pair<std::int32_t, const char*>>& fonts) {
        SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(200),
                              page.left + IntToFixed(400)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        ASSERT_EQ(CreateBoxStory(AsTextBox(item), 0), 0);
        Handle story = GetBoxStory(item);
        const std::int32_t length = std::int32_t(text.size());
        ASSERT_EQ(InsertStoryBytes(story, 0, text.data(), length), 0);
        for (const auto& [from, name] : fonts) {
            const std::int16_t font = FontNumberOfName(name);
            ASSERT_GT(font, 0) << name;
            SetStorySelection(story, from, length);
            SetCharAttribute(story, 1, font, nullptr, true);
        }
    }
    fs::path PrintedFile() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ps") files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.empty()) return {};
        const dsc::Report report = dsc::Check(ReadAll(files[0]));
        EXPECT_TRUE(report.Ok()) << report.Text();
        return files[0];
    }
    // The pages Ghostscript renders of the file at 72 dpi, as grey images;
    // its messages in `log`.
    std::vector<std::string> PagesOf(const fs::path& ps, std::string* log) const {
        const fs::path pattern = root / "sheet_%d.pgm", messages = root / "gs.log";
        for (int i = 1; fs::exists(root / ("sheet_" + std::to_string(i) + ".pgm")); ++i)
            fs::remove(root / ("sheet_" + std::to_string(i) + ".pgm"));
        std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sDEVICE=pgmraw -r72 "
                     "-sOutputFile=" + pattern.string() + " " + ps.string() + " > " + messages.string() + " 2>&1").c_str());
        *log = ReadAll(messages);
        std::vector<std::string> pages;
        for (int i = 1; fs::exists(root / ("sheet_" + std::to_string(i) + ".pgm")); ++i)
            pages.push_back(ReadAll(root / ("sheet_" + std::to_string(i) + ".pgm")));
        return pages;
    }
    fs::path folder;
    AlertAnswerHook previous = nullptr;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PrintTextFontsProgramTest, ThePagesFontsAreDefinedOnceAtTheJobsStart) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { AddText(); });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ps") files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string job = ReadAll(files[0]);
    fs::copy_file(files[0], fs::path(VENNAR_TEST_OUTPUT_DIR) / "print_text_fonts.ps", fs::copy_options::overwrite_existing);
    const dsc::Report report = dsc::Check(job);
    EXPECT_TRUE(report.Ok()) << report.Text();
    // Both faces defined at size 1 in the first slots, in the job's setup.
    const std::size_t regular = job.find("/|_____WNimbusSans-Regular 0 dfnt");
    const std::size_t other = job.find("0 F 0 /|_____WLiberationSans 0 dfnt");
    ASSERT_NE(regular, std::string::npos) << job.substr(job.find("vpbpg"), 600);
    ASSERT_NE(other, std::string::npos);
    EXPECT_EQ(Count(job, "_____WNimbusSans-Regular"), 1u);
    EXPECT_EQ(Count(job, "_____WLiberationSans "), 1u);
    EXPECT_LT(job.find("%%BeginSetup"), std::min(regular, other));
    EXPECT_LT(std::max(regular, other), job.find("%%EndSetup"));
    EXPECT_LT(std::max(regular, other), job.find("(Printed)")) << "before the text";
    EXPECT_NE(job.find("\n0 1 1 f\n"), std::string::npos) << "the job's fonts at size 1";
    EXPECT_NE(job.find("\n1 1 1 f\n"), std::string::npos);
    const fs::path log = root / "gs.log";
    const int status = std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage " + files[0].string() + " > " +
                                    log.string() + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << ReadAll(log);
    EXPECT_EQ(ReadAll(log), "");
}

// Five pages with text in three faces: each page, taken out of the job with
// the prolog and setup (by psselect, as a spooler would), renders exactly as
// the same page of the whole job, in its own fonts.
TEST_F(PrintTextFontsProgramTest, EachPageTakenAloneRendersAsInTheWholeJob) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const bool psselect = std::system("psselect -v > /dev/null 2>&1") == 0 || std::system("which psselect > /dev/null 2>&1") == 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        const char* faces[] = {"Nimbus Sans", "Liberation Sans", "Liberation Serif"};
        for (std::int16_t page = 1; page <= 5; ++page) {
            // A different first face on each page: fonts a later page adds too.
            AddTextOn(page, "Page " + std::to_string(page) + " sans serif mono",
                      {{0, faces[(page - 1) % 3]}, {7, faces[page % 3]}, {17, faces[(page + 1) % 3]}});
        }
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    const fs::path printed = PrintedFile();
    ASSERT_FALSE(printed.empty());
    const std::string job = ReadAll(printed);
    fs::copy_file(printed, fs::path(VENNAR_TEST_OUTPUT_DIR) / "print_five_pages.ps", fs::copy_options::overwrite_existing);
    const dsc::Report report = dsc::Check(job);
    ASSERT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.pages, 5);
    std::string log;
    const std::vector<std::string> whole = PagesOf(printed, &log);
    EXPECT_EQ(log, "");
    ASSERT_EQ(whole.size(), 5u);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const fs::path alone = root / "alone.ps";
        if (psselect) {
            ASSERT_EQ(std::system(("psselect -q -p" + std::to_string(page) + " " + printed.string() + " " +
                                   alone.string()).c_str()),
                      0);
        } else {
            std::ofstream(alone, std::ios::binary) << dsc::PageAlone(job, report, page);
        }
        const std::vector<std::string> sheets = PagesOf(alone, &log);
        EXPECT_EQ(log, "") << "no font is missing";
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_TRUE(sheets[0] == whole[std::size_t(page - 1)]) << "page " << page << " differs when taken alone";
    }
}

}  // namespace
}  // namespace e2e
