// The real program prints text: File > Print of a page with text in two
// fonts finds the fonts before the job, defines each once on the first page
// and selects them from their slots; Ghostscript reads the job.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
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
    static void AddText() {
        SpreadRecord* spread = GetSpreadByIndex(1);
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
        const char text[] = "Printed in two faces";
        ASSERT_EQ(InsertStoryBytes(story, 0, text, sizeof text - 1), 0);
        const std::int16_t nimbus = FontNumberOfName("Nimbus Sans");
        ASSERT_GT(nimbus, 0);
        SetStorySelection(story, 0, sizeof text - 1);
        SetCharAttribute(story, 1, nimbus, nullptr, true);
        const std::int16_t liberation = FontNumberOfName("Liberation Sans");
        ASSERT_GT(liberation, 0);
        SetStorySelection(story, 15, sizeof text - 1);
        SetCharAttribute(story, 1, liberation, nullptr, true);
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
    // Both faces defined at size 1 in the first slots, after the page's set-up.
    const std::size_t regular = job.find("/|_____WNimbusSans-Regular 0 dfnt");
    const std::size_t other = job.find("0 F 0 /|_____WLiberationSans 0 dfnt");
    ASSERT_NE(regular, std::string::npos) << job.substr(job.find("vpbpg"), 600);
    ASSERT_NE(other, std::string::npos);
    EXPECT_EQ(Count(job, "_____WNimbusSans-Regular"), 1u);
    EXPECT_EQ(Count(job, "_____WLiberationSans "), 1u);
    EXPECT_LT(job.find("calcbnd"), std::min(regular, other));
    EXPECT_LT(std::max(regular, other), job.find("(Printed)")) << "before the text";
    EXPECT_NE(job.find("\n0 1 1 f\n"), std::string::npos) << "the job's fonts at size 1";
    EXPECT_NE(job.find("\n1 1 1 f\n"), std::string::npos);
    const fs::path log = root / "gs.log";
    const int status = std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage " + files[0].string() + " > " +
                                    log.string() + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << ReadAll(log);
    EXPECT_EQ(ReadAll(log), "");
}

}  // namespace
}  // namespace e2e
