// The real program prints: File > Print of a small document to the file
// printer runs the job's callbacks in order and writes one page of
// PostScript that Ghostscript renders without a message, the document's box
// where the page has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "print/print_settings.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "system/print/print.h"
#include "tests/callback_subscriber.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gCallbacks;

class PrintJobProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "printed";
        fs::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        gCallbacks.clear();
    }
    void TearDown() override {
        sys::SetFilePrinterFolder("");
        ScriptedProgramTest::TearDown();
    }
    // A black box 100 points wide and 80 high, 72 points from the page's
    // left edge and 90 from its top.
    static void AddBlackBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed left = page.left + IntToFixed(72), top = page.top + IntToFixed(90);
        item->geometry.box = {top, left, top + IntToFixed(80), left + IntToFixed(100)};
        item->backgroundColor = 1;  // black
        item->backgroundShade = 0x10000;
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        // In front of everything the new page holds (its automatic text box).
        ItemRecord* last = spread;
        for (ItemRecord* i = GetSpreadFirstItem(1, false); i; i = GetNextItem(i, false)) last = i;
        RelinkItemAfter(item, last);
    }
    std::vector<fs::path> Printed() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ps") files.push_back(entry.path());
        return files;
    }
    // Renders the file at 72 dpi as grey pixels; the messages and status.
    struct Rendering {
        int status = -1;
        std::string messages;
        int width = 0, height = 0, pages = 0;
        std::vector<unsigned char> pixels;  // of the first page
    };
    Rendering Render(const fs::path& ps) const {
        Rendering r;
        const fs::path image = root / "page.pgm", log = root / "gs.log";
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dGraphicsAlphaBits=1 -sDEVICE=pgmraw -r72 "
                                    "-sOutputFile=" + image.string() + " " + ps.string() + " > " + log.string() + " 2>&1";
        r.status = std::system(command.c_str());
        r.messages = ReadAll(log);
        const std::string data = ReadAll(image);
        // Concatenated P5 images, one per page.
        std::size_t at = 0;
        while ((at = data.find("P5\n", at)) != std::string::npos) {
            int w = 0, h = 0, max = 0, consumed = 0;
            std::size_t header = at + 3;
            while (header < data.size() && data[header] == '#') header = data.find('\n', header) + 1;
            if (std::sscanf(data.c_str() + header, "%d %d\n%d\n%n", &w, &h, &max, &consumed) != 3) break;
            consumed += int(header - at);
            if (r.pages++ == 0) {
                r.width = w, r.height = h;
                r.pixels.assign(data.begin() + long(at + consumed), data.begin() + long(at + consumed + w * h));
            }
            at += std::size_t(consumed) + std::size_t(w) * std::size_t(h);
        }
        return r;
    }
    fs::path folder;
};

TEST_F(PrintJobProgramTest, FilePrintToThePostScriptFilePrinterRendersTheDocumentsBox) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        AddBlackBox();
        // The program's registry, as a module hears it.
        for (std::int32_t id : {132, 389, 41, 133, 101, 53, 164, 194, 166, 390})
            test_callbacks::Subscribe(id, [](void* record) -> std::uint32_t {
                gCallbacks.push_back(std::int16_t(test_callbacks::CallbackIdOf(record)));
                return 0;
            });
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    steps.push_back([] {
        const PrintSettingsRecord* s = PrintSettings();
        ASSERT_NE(s, nullptr);
        for (Handle h : {s->pageRanges, s->plateList, s->fontDownloadList, s->secondFontList, s->jobFonts,
                         s->missingScreenFonts, s->plateColorIds, s->fourthList})
            EXPECT_EQ(h, kNoHandle);
    });
    RunScript(steps);

    // The system's Print dialog came up once and was answered with OK.
    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"Printer"});
    const std::vector<std::int16_t> expected = {132, 389, 41, 133, 101, 53, 41, 164, 194, 166, 390};
    EXPECT_EQ(gCallbacks, expected);
    const std::vector<fs::path> files = Printed();
    ASSERT_EQ(files.size(), 1u);
    fs::copy_file(files[0], fs::path(VENNAR_TEST_OUTPUT_DIR) / "file_print.ps", fs::copy_options::overwrite_existing);
    const Rendering r = Render(files[0]);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.pages, 1);
    ASSERT_GT(r.width, 300);
    ASSERT_GT(r.height, 300);
    auto grey = [&](int x, int y) { return int(r.pixels[std::size_t(y * r.width + x)]); };
    EXPECT_LT(grey(72 + 50, 90 + 40), 64) << "inside the box";
    EXPECT_GT(grey(72 - 20, 90 + 40), 192) << "left of it";
    EXPECT_GT(grey(72 + 120, 90 + 40), 192) << "right of it";
    EXPECT_GT(grey(72 + 50, 90 + 100), 192) << "below it";
}

}  // namespace
}  // namespace e2e
