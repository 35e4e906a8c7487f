// The real program prints: File > Print of a small document to the file
// printer runs the job's callbacks in order and writes one page of
// PostScript that Ghostscript renders without a message, the document's box
// where the page has it.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "editing/current_tool.h"
#include "editing/measurements.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "model/item_caches.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/measurements_requests.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "pictures/get_picture.h"
#include "platform/fixed.h"
#include "platform/printer_access.h"
#include "platform/record_pool.h"
#include "plugins/host_callback_record.h"
#include "print/item_drawing.h"
#include "print/print_panes.h"
#include "print/page_survey.h"
#include "print/page_walk.h"
#include "print/plates.h"
#include "print/postscript_stream.h"
#include "print/print_document.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "print/print_status.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "model/master_apply.h"
#include "model/spread_layout.h"
#include "model/text_reflow_hooks.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "model/item_invalidation.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/menu_commands.h"
#include "shell/page_field.h"
#include "shell/tool_palette.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/surface.h"
#include "system/print/print.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/print/dsc_checker.h"
#include "text/current_format.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/style_records.h"
#include "platform/font_table.h"
#include "typography/style_edit.h"
#include "text_steps.h"
#include "ui/alert_answers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "ui/file_dialogs.h"
#include "ui/palette.h"
#include "ui/progress.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gCallbacks;
std::vector<std::int16_t> gMessages;  // codes of the error reporter's messages
std::int16_t AnswerAlert(const AlertQuestion& question) {
    if (question.alertId == 0) gMessages.push_back(question.code);
    return 1;
}

void Hear(std::initializer_list<std::int32_t> ids) {
    for (std::int32_t id : ids)
        test_callbacks::Subscribe(id, [](void* record) -> std::uint32_t {
            gCallbacks.push_back(std::int16_t(test_callbacks::CallbackIdOf(record)));
            return 0;
        });
}

bool AllJobHandlesFreed() {
    const PrintSettingsRecord* s = PrintSettings();
    if (!s) return false;
    for (Handle h : {s->memoryOutput, s->outputBuffer, s->pageRanges, s->plateList, s->fontDownloadList,
                     s->secondFontList, s->jobFonts, s->missingScreenFonts, s->plateColorIds, s->fourthList})
        if (h != kNoHandle) return false;
    return true;
}

class PrintJobProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        folder = root / "printed";
        fs::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        gCallbacks.clear();
        gMessages.clear();
        previous = SetAlertAnswerHook(&AnswerAlert);
        SetPrintJobServices({});  // the program's own job, whatever ran before
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        SetPrintJobServices({});
        sys::SetFilePrinterFolder("");
        ScriptedProgramTest::TearDown();
    }
    // A box of a colour and tint, its top left corner the given points from
    // the page's top left corner.
    static void AddBox(std::uint16_t colour, double shade, int left, int top, int width, int height,
                       std::int16_t spreadIndex = 1, std::uint8_t kind = kItemPlain) {
        SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        ASSERT_NE(item, nullptr);
        item->kind = kind;
        item->shape = kShapeRectangle;
        // The rulers' zero lies one point into the page entry's rectangle,
        // and a box is stored as the tools store it: grown by a point on
        // every side.
        const Fixed l = page.left + IntToFixed(1 + left), t = page.top + IntToFixed(1 + top);
        SetItemBoxRect(item, {t, l, t + IntToFixed(height), l + IntToFixed(width)}, false);
        item->backgroundColor = colour;
        item->backgroundShade = std::uint32_t(shade * 0x10000);
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        // First in the stacking list: in front of everything the new page
        // holds (its automatic text box).
        RelinkItemAfter(item, spread);
    }
    // A black box 100 points wide and 80 high, 72 points from the page's
    // left edge and 90 from its top.
    static void AddBlackBox() { AddBox(1, 1, 72, 90, 100, 80); }
    // The files the file printer wrote, each checked for its structure.
    std::vector<fs::path> Printed() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ps") files.push_back(entry.path());
        if (ownJobs)
            for (const fs::path& file : files) ExpectStructured(file);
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
        if (ownJobs) ExpectStructured(ps);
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
    // Every job the program prints is structured as spoolers read it.
    static void ExpectStructured(const fs::path& ps) {
        const dsc::Report report = dsc::Check(ReadAll(ps));
        EXPECT_TRUE(report.Ok()) << ps << ":\n" << report.Text();
    }
    // The page numbers of the printed pages, in the order of the file.
    static std::vector<int> PagesOf(const fs::path& ps) {
        std::vector<int> pages;
        const std::string text = ReadAll(ps);
        const std::string mark = "%%ZVKPageBegin: ";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
            pages.push_back(std::atoi(text.c_str() + at + mark.size()));
        return pages;
    }
    // The document's printer record with a range, for a job run at once.
    static Handle RangeRecord(std::int16_t first, std::int16_t last) {
        const Handle record = AllocateHandle(0);
        SetPrintRecordDefaults(record);
        PrintRecordFixed fixed{};
        std::memcpy(&fixed, DerefHandle(record), sizeof fixed);
        fixed.firstPage = first;
        fixed.lastPage = last;
        std::memcpy(DerefHandle(record), &fixed, sizeof fixed);
        return record;
    }
    // The document's print settings block takes job flags; its printer
    // asks for copies.
    static void SetJob(std::uint32_t jobFlags, std::int16_t copies) {
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->jobFlags |= jobFlags;
        block->paperHeight = 0;  // automatic
        block->positioning &= ~kPaperHeightAutomatic;
        const Handle record = CurrentDocument->printHandle;
        if (GetHandleSize(record) < kPrintRecordFixedSize) {
            SetPrintRecordDefaults(record);
            ValidatePrintRecord(record);
        }
        sys::DeviceMode mode{};
        ASSERT_TRUE(GetRecordDevMode(record, &mode));
        mode.copies = copies;
        SetRecordDevMode(record, &mode);
    }
    // A five-page document, then the steps given, then the frame closes.
    void RunOnFivePages(std::function<void()> job) {
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([] {
            ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
            ASSERT_EQ(GetViewLastPageNumber(), 5);
            Hear({132, 389, 41, 133, 101, 53, 164, 194, 166, 390});
        });
        steps.push_back(job);
        // Closing asks nothing: the pages inserted are not kept.
        steps.push_back([] { CurrentDocument->changeFlags = 0; });
        RunScript(steps);
    }
    // One page rendered by Ghostscript or read back from a converter.
    struct Image {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        int At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };
    static Image ReadPgm(const fs::path& file) {
        Image image;
        std::string data = ReadAll(file);
        // Ghostscript writes a comment line after the magic number.
        if (data.compare(0, 4, "P5\n#") == 0) data.erase(3, data.find('\n', 3) - 2);
        int w = 0, h = 0, max = 0, consumed = 0;
        if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &w, &h, &max, &consumed) != 3) return image;
        if (data.size() < std::size_t(consumed) + 1 + std::size_t(w) * std::size_t(h)) return image;
        image.width = w, image.height = h;
        image.pixels.assign(data.begin() + consumed + 1, data.begin() + consumed + 1 + long(w) * h);
        return image;
    }
    // Runs Ghostscript on a file; its status, its messages in `messages`.
    int Ghostscript(const std::string& options, const fs::path& ps, std::string* messages) const {
        const fs::path log = root / "gs.log";
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dGraphicsAlphaBits=1 -dTextAlphaBits=1 " + options +
                                    " " + ps.string() + " > " + log.string() + " 2>&1";
        const int status = std::system(command.c_str());
        if (messages) *messages = ReadAll(log);
        return status;
    }
    // The file the steps print now, at once, with the job flags given (and
    // none of the others that choose output), moved to a name of its own.
    fs::path PrintNow(std::uint32_t jobFlags, const std::string& name) {
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->jobFlags &= ~(kJobSeparations | kJobTilingMask | kJobRegistrationMask | kJobThumbnails | kJobSpreads);
        SetJob(jobFlags, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
        const std::vector<fs::path> files = Printed();
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        const fs::path kept = root / (name + ".ps");
        fs::rename(files[0], kept);
        ExpectStructured(kept);
        fs::copy_file(kept, fs::path(VENNAR_TEST_OUTPUT_DIR) / ("print_job_" + name + ".ps"),
                      fs::copy_options::overwrite_existing);
        return kept;
    }
    // The values of "%%PlateColor:" in the order of the file.
    static std::vector<std::string> PlatesOf(const fs::path& ps) {
        std::vector<std::string> plates;
        const std::string text = ReadAll(ps);
        const std::string mark = "%%PlateColor: ";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const std::size_t from = at + mark.size();
            plates.push_back(text.substr(from, text.find_first_of("\r\n", from) - from));
        }
        return plates;
    }
    // The spot colours of the document's list: a separated job's further
    // plates, printed after the process plates of a page.
    static int SpotColours() {
        int spots = 0;
        const Handle list = CurrentDocument->colorList;
        for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id))
            spots += GetColorAttribute(list, id, 1) != 0;
        return spots;
    }
    fs::path folder;
    AlertAnswerHook previous = nullptr;
    bool ownJobs = true;  // the files rendered are the program's jobs, not a spooler's output
};

// A report as a new user makes one: 32 A4 pages with facing pages, a
// running header with the automatic page number on the master's two pages,
// a section from page 5 with the prefix "A-", a long text and a picture box
// it runs around; saved, opened again and printed. Ghostscript renders
// every page, and each page's header names its number.
TEST_F(PrintJobProgramTest, AThirtyTwoPageReportIsSavedReopenedAndPrintedWithItsNumbers) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path saved = root / "report.zvd";
    fs::path printed;
    std::string body;
    for (int i = 0; body.size() < 40000; i++) body += "Line " + std::to_string(i) + " of the report runs on over the pages.\r";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(11, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, 11));
    });
    steps.push_back([] {
        ASSERT_TRUE(CurrentDocument->settings.layoutFlags & kLayoutFacingPages);
        // The running header on both pages of master A: "Page " and the
        // page's number.
        SpreadRecord* master = GetSpreadListEntry(2);
        ASSERT_NE(master, nullptr);
        ASSERT_EQ(CountSpreadPages(master), 2);
        for (std::int16_t i = 0; i < 2; i++) {
            const FixedRect page = GetPageEntry(master, i)->rect;
            ItemRecord* item = AllocItemRecord(kItemTextBox, true);
            ASSERT_NE(item, nullptr);
            item->kind = kItemTextBox;
            auto* header = AsTextBox(item);
            ASSERT_NE(header, nullptr);
            header->shape = kShapeRectangle;
            header->geometry.box = {page.top + IntToFixed(12), page.left + IntToFixed(60), page.top + IntToFixed(32),
                                    page.left + IntToFixed(300)};
            header->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(header, master);
            ASSERT_EQ(CreateBoxStory(header, 0), 0);
            ASSERT_EQ(InsertStoryBytes(header->content, 0, "Page ", 5), 0);
            ASSERT_EQ(InsertSpecialRun(header->content, 5, kSpecialPageNumber, 0, nullptr, nullptr), 0);
        }
        NumberMasterItems(master);
        ASSERT_TRUE(ApplyMasterToPages(3, 1, 1, 1));
    });
    steps.push_back([&] {
        TextBoxRecord* head = FirstAutomaticBox();
        ASSERT_NE(head, nullptr);
        ASSERT_TRUE(InsertPages(1, 31, kInsertApplyMaster, head));
        ASSERT_EQ(GetLastPageNumber(), 32);
        ASSERT_EQ(InsertStoryBytes(head->content, 0, body.c_str(), static_cast<std::int32_t>(body.size())), 0);
        // A picture box on page 2 that the text runs around.
        SpreadRecord* second = GetSpreadByIndex(2);
        const FixedRect page = GetPageEntry(second, 0)->rect;
        ItemRecord* picture = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(picture, nullptr);
        picture->kind = kItemPictureBox;
        picture->shape = kShapeRectangle;
        picture->geometry.box = {page.top + IntToFixed(200), page.left + IntToFixed(100), page.top + IntToFixed(320),
                                 page.left + IntToFixed(260)};
        picture->backgroundColor = 1;
        picture->backgroundShade = std::uint32_t(0x10000 / 2);
        picture->runaroundType = 1;
        picture->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(picture, second);
        // Page 5 starts section "A-" at 1.
        PageEntry* five = FindPageEntry(5, false);
        ASSERT_NE(five, nullptr);
        five->sectionNumber = 1;
        five->numberFormat = 1;
        std::memcpy(five->sectionPrefix, "A-\0\0", 4);
        RenumberPages();
        ReflowPagesIntoSpreads();
        RecomposeAllText(true);
        ReflowChangedText(0);
    });
    steps.push_back([&] {
        EXPECT_EQ(GetPageNumberText(4), "4");
        EXPECT_EQ(GetPageNumberText(5), "A-1");
        EXPECT_EQ(GetPageNumberText(32), "A-28");
        // The lines beside the picture stop short of it.
        TextBoxRecord* onTwo = nullptr;
        for (TextBoxRecord* b = FirstAutomaticBox(); b; b = TextBoxAt(b->nextBox)) {
            PageLocation location{};
            LocateItemPage(&location, b, true);
            if (location.pageNumber == 2) onTwo = b;
            if (b->nextBox == kNoItem) break;
        }
        ASSERT_NE(onTwo, nullptr);
        int beside = 0;
        const LineRecord* lines = GetBoxLines(onTwo);
        for (std::int32_t i = 0; lines && i < onTwo->lineCount; i++) {
            if (lines[i].kind >= kLineSkip) continue;
            const Fixed top = onTwo->geometry.box.top + lines[i].top, bottom = onTwo->geometry.box.top + lines[i].bottom;
            const FixedRect page = GetPageEntry(GetSpreadByIndex(2), 0)->rect;
            if (bottom > page.top + IntToFixed(200) && top < page.top + IntToFixed(320)) ++beside;
        }
        EXPECT_GT(beside, 3) << "the text runs around the picture";
        ASSERT_EQ(SaveDocumentToPath(saved.string()), 0);
        sys::SendWindowMessage(GetActiveDocumentWindow(), sys::kMessageClose, 0, 0);
    });
    steps.push_back([&] {
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, saved.c_str(), nullptr));
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
    });
    steps.push_back([&] {
        ASSERT_NE(GetActiveDocumentWindow(), 0u);
        EXPECT_EQ(GetLastPageNumber(), 32) << "the report opened again";
        EXPECT_EQ(GetPageNumberText(5), "A-1");
        printed = PrintNow(kJobIncludeBlankPages, "report");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    ASSERT_FALSE(printed.empty());
    // The page marks carry the pages' numbers: 1 to 4, then the section's.
    const std::vector<int> marks = PagesOf(printed);
    ASSERT_EQ(marks.size(), 32u);
    EXPECT_EQ(std::vector<int>(marks.begin(), marks.begin() + 4), (std::vector<int>{1, 2, 3, 4}));
    // Every page rendered, the text on the first half; each header names its page.
    std::string messages;
    const fs::path pages = root / "report_pages";
    fs::create_directories(pages);
    EXPECT_EQ(Ghostscript("-sDEVICE=pgmraw -r36 -sOutputFile=" + (pages / "page%02d.pgm").string(), printed, &messages), 0)
        << messages;
    EXPECT_EQ(Ghostscript("-sDEVICE=txtwrite -sOutputFile=" + (pages / "page%02d.txt").string(), printed, &messages), 0)
        << messages;
    // Kept to be looked at.
    Ghostscript("-sDEVICE=pnggray -r36 -sOutputFile=" +
                    (fs::path(VENNAR_TEST_OUTPUT_DIR) / "print_job_report_page%02d.png").string(),
                printed, nullptr);
    for (int n = 1; n <= 32; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "page%02d", n);
        const Image image = ReadPgm(pages / (std::string(name) + ".pgm"));
        ASSERT_GT(image.width, 0) << "page " << n << " rendered";
        int dark = 0;
        for (unsigned char p : image.pixels) dark += p < 128;
        // The header alone on the pages after the text's end.
        EXPECT_GT(dark, n <= 15 ? 500 : 30) << "page " << n << " shows its text";
        const std::string text = ReadAll(pages / (std::string(name) + ".txt"));
        const std::string header = "Page " + (n < 5 ? std::to_string(n) : "A-" + std::to_string(n - 4));
        EXPECT_NE(text.find(header), std::string::npos) << "page " << n << " reads: " << text.substr(0, 120);
    }
}

// Normal's font and size changed by the Style Sheets Save reach every
// Normal paragraph of the saved and printed document; a paragraph of
// another style sheet prints as it was.
TEST_F(PrintJobProgramTest, NormalsNewFontAndSizePrintInEveryNormalParagraph) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path saved = root / "normal.zvd";
    fs::path printed;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const std::string text = "Alphaword\rBetaword\rGammaword";
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        // A second paragraph style sheet, "Other", for the middle paragraph.
        BeginStyleEdit();
        PrepareStyleWorkRecord(kPrepareNew, "", false);
        ParaStyleRecord other = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
        std::strcpy(other.header.name, "Other");
        StoreParaStyleEdit(&other);
        CommitStyleEdit();
        if (GetStyleEditState().paraWork != kNoHandle) EndStyleEdit();
        SetStorySelection(box->content, 10, 10);
        SetParaAttribute(box->content, 55, 2, nullptr);
        // Normal in Liberation Serif at 19 points, its own attributes.
        BeginStyleEdit();
        PrepareStyleWorkRecord(kPrepareEdit, "Normal", false);
        ParaStyleRecord normal = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
        normal.charStyle = kOwnCharStyle;
        normal.ownChars.font = FontNumberOfName("Liberation Serif");
        ASSERT_GT(normal.ownChars.font, 0);
        normal.ownChars.size = IntToFixed(19);
        PropagateParaStyleEdit(&normal);
        StoreParaStyleEdit(&normal);
        CommitStyleEdit();
        if (GetStyleEditState().paraWork != kNoHandle) EndStyleEdit();
        ASSERT_EQ(SaveDocumentToPath(saved.string()), 0);
        printed = PrintNow(kJobIncludeBlankPages, "normal");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    ASSERT_FALSE(printed.empty());
    std::string messages;
    const fs::path txt = root / "normal.txt";
    ASSERT_EQ(Ghostscript("-sDEVICE=txtwrite -dTextFormat=1 -sOutputFile=" + txt.string(), printed, &messages), 0)
        << messages;
    const std::string xml = ReadAll(txt);
    // Each span's opening tag with the characters it holds.
    std::vector<std::pair<std::string, std::string>> spans;
    for (std::size_t at = xml.find("<span"); at != std::string::npos; at = xml.find("<span", at + 1)) {
        const std::size_t end = xml.find("</span>", at);
        const std::string tag = xml.substr(at, xml.find('>', at) - at);
        std::string chars;
        for (std::size_t c = xml.find("c=\"", at); c != std::string::npos && c < end; c = xml.find("c=\"", c + 1))
            chars += xml[c + 3];
        spans.emplace_back(tag, chars);
    }
    auto spanOf = [&](const char* word) {
        for (const auto& [tag, chars] : spans)
            if (chars.find(word) != std::string::npos) return tag;
        return "missing from " + xml.substr(0, 300);
    };
    for (const char* word : {"Alphaword", "Gammaword"}) {
        const std::string span = spanOf(word);
        EXPECT_NE(span.find("LiberationSerif"), std::string::npos) << word << ": " << span;
        EXPECT_NE(span.find("size=\"19"), std::string::npos) << word << ": " << span;
    }
    const std::string other = spanOf("Betaword");
    EXPECT_EQ(other.find("LiberationSerif"), std::string::npos) << other;
    EXPECT_EQ(other.find("size=\"19"), std::string::npos) << other;
    EXPECT_NE(other.find("size="), std::string::npos) << other;
}

TEST_F(PrintJobProgramTest, TheCommandLineFormPrintsASavedDocumentAndClosesIt) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path saved = root / "leaflet.zvd";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBlackBox();
        ASSERT_EQ(SaveDocumentToPath(saved.string()), 0);
    });
    RunScript(steps);
    ASSERT_TRUE(fs::exists(saved));
    ASSERT_TRUE(Printed().empty());

    Rec() = Recorded{};
    const std::string line = "vennar /P " + saved.string();
    SetCommandLineHandler(nullptr);  // the program's own processing
    EXPECT_EQ(Run(std::u16string(line.begin(), line.end())), 0);
    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"Print"}) << "the Print dialog, answered";
    const std::vector<fs::path> files = Printed();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "leaflet.ps");
    EXPECT_EQ(PagesOf(files[0]), std::vector<int>{1});
    const Rendering r = Render(files[0]);
    EXPECT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.pages, 1);
    EXPECT_LT(int(r.pixels[std::size_t((90 + 40) * r.width + 72 + 50)]), 64) << "the box";
}

TEST_F(PrintJobProgramTest, RangesCopiesAndBackToFrontDecideThePagesPrinted) {
    struct Case {
        const char* name;
        std::int16_t first, last;
        std::uint32_t jobFlags;
        std::int16_t copies;
        std::vector<int> pages;
        std::int16_t printerCopies;
        std::int16_t asked = 0;  // the copies a caller put into the settings (a module's), 0 none
    } cases[] = {
        {"0..0 prints all", 0, 0, 0, 1, {1, 2, 3, 4, 5}, 1},
        {"last < first prints all", 4, 2, 0, 1, {1, 2, 3, 4, 5}, 1},
        {"a range", 2, 3, 0, 1, {2, 3}, 1},
        {"back to front", 2, 5, kJobBackToFront, 1, {5, 4, 3, 2}, 1},
        {"collated copies", 1, 2, kJobCollate, 3, {1, 2, 1, 2, 1, 2}, 1},
        {"printer copies", 1, 2, 0, 3, {1, 2}, 3},
        {"the settings' copies", 1, 2, 0, 1, {1, 2}, 4, 4},
        {"the settings' collated copies", 1, 2, kJobCollate, 1, {1, 2, 1, 2}, 1, 2},
        // The count asked for was that job's: the next takes the printer's.
        {"odd pages", 1, 5, 1u << kJobPageSequenceShift, 1, {1, 3, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        gCallbacks.clear();
        std::int16_t printerCopies = 0;
        bool freed = false, automaticHeight = false;
        RunOnFivePages([&] {
            // The pages are empty: they print only with Include Blank Pages.
            SetJob(c.jobFlags | kJobIncludeBlankPages, c.copies);
            const Handle record = RangeRecord(c.first, c.last);
            if (c.asked) PrintSettings()->copies = c.asked;
            EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
            FreeHandle(record);
            printerCopies = PrintSettings()->driverCopies;
            automaticHeight = PrintSettings()->positioning & kPaperHeightAutomatic;
            freed = AllJobHandlesFreed();
        });
        const std::vector<fs::path> files = Printed();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(PagesOf(files[0]), c.pages);
        EXPECT_EQ(printerCopies, c.printerCopies);
        // The file asks the device for the printer's copies: every sheet comes out.
        EXPECT_EQ(Render(files[0]).pages, int(c.pages.size()) * c.printerCopies) << "the sheets";
        EXPECT_TRUE(automaticHeight) << "paper height 0 is automatic";
        EXPECT_TRUE(freed);
        EXPECT_EQ(std::count(gCallbacks.begin(), gCallbacks.end(), 390), 1) << "the job ends once";
        EXPECT_TRUE(gMessages.empty());
    }
}

TEST_F(PrintJobProgramTest, AModuleSheetOnPageZeroAndAModuleTakingTheJobPrintNothing) {
    static Handle sheets = kNoHandle;
    PrintJobServices services;
    services.moduleSheetList = [] { return sheets; };
    SetPrintJobServices(services);
    struct Case {
        const char* name;
        std::int32_t answering;  // the callback a module answers by setting its byte
        std::vector<std::int16_t> callbacks;
        std::vector<std::int16_t> messages;
        std::int32_t listSize = 26 + 36;  // one entry, page 0
    } cases[] = {
        {"sheet on page 0", 41, {132, 389, 41, 390}, {kMessageBadSheetPage}},
        {"module takes the job", 133, {132, 389, 41, 133, 390}, {}},
        // A list without its whole header has no sheet size to read: no list.
        {"list shorter than its header", 41, {132, 389, 41, 390}, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCallbacks.clear();
        gMessages.clear();
        static std::int32_t answering = 0;
        answering = c.answering;
        bool freed = false, ran = true;
        RunOnFivePages([&] {
            sheets = AllocateHandleClear(c.listSize);
            test_callbacks::Subscribe(answering, [](void* record) -> std::uint32_t {
                struct Answer {
                    CallbackHeader header;
                    void* first;
                    void* second;
                };
                auto* r = static_cast<Answer*>(record);
                *static_cast<std::uint8_t*>(answering == 41 ? r->second : r->first) = 1;
                return 0;
            }, 1);
            ran = RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
            freed = AllJobHandlesFreed();
            FreeHandle(sheets);
            sheets = kNoHandle;
        });
        EXPECT_FALSE(ran);
        EXPECT_TRUE(freed);
        EXPECT_EQ(gCallbacks, c.callbacks);
        EXPECT_EQ(gMessages, c.messages);
        EXPECT_TRUE(Printed().empty());
    }
}

TEST_F(PrintJobProgramTest, CancelInTheStatusWindowStopsAfterThePageWithoutAMessage) {
    PrintJobServices services;
    static std::vector<std::int16_t> visited;
    // The main window while the pages print, and once Cancel is pressed.
    static std::vector<bool> enabledWhilePrinting, enabledOnCancel;
    visited.clear();
    enabledWhilePrinting.clear();
    enabledOnCancel.clear();
    services.printPage = [](bool* firstPage, std::int16_t* page, std::int16_t) {
        visited.push_back(*page);
        *firstPage = false;
        enabledWhilePrinting.push_back(sys::IsWindowEnabled(GetFrameWindow()));
        if (*page == 2) {
            sys::SendWindowMessage(GetPrintDocumentState().statusWindow, sys::kMessageCommand, 2, 0);
            enabledOnCancel.push_back(sys::IsWindowEnabled(GetFrameWindow()));
        }
    };
    SetPrintJobServices(services);
    std::int16_t error = 0;
    bool freed = false, enabledAfter = false;
    RunOnFivePages([&] {
        RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
        error = GetPsStreamError();
        freed = AllJobHandlesFreed();
        enabledAfter = sys::IsWindowEnabled(GetFrameWindow());
    });
    EXPECT_EQ(visited, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(enabledWhilePrinting, (std::vector<bool>{false, false})) << "the main window waits for the job";
    EXPECT_EQ(enabledOnCancel, (std::vector<bool>{true})) << "Cancel gives the main window back at once";
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(error, -27);
    EXPECT_TRUE(gMessages.empty()) << "no message for a cancel";
    EXPECT_TRUE(freed);
    EXPECT_EQ(std::count(gCallbacks.begin(), gCallbacks.end(), 194), 1) << "the printed document is finished";
    EXPECT_EQ(std::count(gCallbacks.begin(), gCallbacks.end(), 390), 1);
}

// The file printer delivers its file when the printed document ends; a
// delivery that fails (here a folder stands where the file would go) fails
// the job instead of passing for a printed book chapter.
TEST_F(PrintJobProgramTest, AFileThatCannotBeDeliveredFailsTheJob) {
    std::int16_t error = 0, requestState = -1;
    RunOnFivePages([&] {
        std::string name = GetDocumentWindowTitle(CurrentDocumentSlot);
        if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
        fs::create_directories(folder / (name + ".ps") / "in-the-way");
        PrintSettings()->jobOptions |= kOptionBookChapter;
        const Handle record = RangeRecord(1, 1);
        RunPrintCommand(kPrintAtOnce, record, nullptr);
        FreeHandle(record);
        error = GetPsStreamError();
        requestState = PrintRequestState();
        PrintSettings()->jobOptions &= ~kOptionBookChapter;
        PrintRequestState() = 0;
    });
    EXPECT_NE(error, 0) << "the failed delivery is the job's error";
    EXPECT_EQ(requestState, 0) << "a failed chapter, not a printed one (3)";
    EXPECT_EQ(std::count(gCallbacks.begin(), gCallbacks.end(), 390), 1);
}

// The job's device kind is the output mode every drawing branch reads: a
// page of a PostScript job sees PostScript (a colour is tested against the
// plate being printed), and the screen comes back when the job ends, be it
// printed, cancelled or failed.
TEST_F(PrintJobProgramTest, TheOutputModeIsTheJobsWhileItPrintsAndTheScreensAfter) {
    struct Seen {
        std::int16_t mode = kOutputScreen;
        bool cyanOnMagentaPlate = true, magentaOnMagentaPlate = false;
    };
    static std::vector<Seen> seen;
    static bool cancelOnSecond = false;
    PrintJobServices services;
    services.printPage = [](bool* firstPage, std::int16_t* page, std::int16_t) {
        *firstPage = false;
        Seen s;
        s.mode = GetOutputMode();
        ColorPrintState& plates = GetColorPrintState();
        const ColorPrintState saved = plates;
        plates.printFlags |= 4;
        plates.plate = kColorMagenta;
        s.cyanOnMagentaPlate = ColorPrintsOnCurrentPlate(kColorCyan, kFixedOne);
        s.magentaOnMagentaPlate = ColorPrintsOnCurrentPlate(kColorMagenta, kFixedOne);
        plates = saved;
        seen.push_back(s);
        if (cancelOnSecond && *page == 2)
            sys::SendWindowMessage(GetPrintDocumentState().statusWindow, sys::kMessageCommand, 2, 0);
    };
    SetPrintJobServices(services);
    struct Run {
        const char* name;
        bool cancel, fail;
    };
    for (const Run run : {Run{"printed", false, false}, Run{"cancelled", true, false}, Run{"failed", false, true}}) {
        seen.clear();
        cancelOnSecond = run.cancel;
        std::int16_t after = -99, error = 0;
        RunOnFivePages([&] {
            fs::path inTheWay;
            if (run.fail) {
                std::string name = GetDocumentWindowTitle(CurrentDocumentSlot);
                if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
                    name.resize(dot);
                inTheWay = folder / (name + ".ps");
                fs::remove_all(inTheWay);  // what the runs before printed
                fs::create_directories(inTheWay / "in-the-way");
            }
            const Handle record = RangeRecord(1, 3);
            RunPrintCommand(kPrintAtOnce, record, nullptr);
            FreeHandle(record);
            error = GetPsStreamError();
            after = GetOutputMode();
            if (!inTheWay.empty()) fs::remove_all(inTheWay);
        });
        ASSERT_FALSE(seen.empty()) << run.name;
        for (const Seen& s : seen) {
            EXPECT_EQ(s.mode, kOutputPostScript) << run.name;
            EXPECT_FALSE(s.cyanOnMagentaPlate) << run.name;
            EXPECT_TRUE(s.magentaOnMagentaPlate) << run.name;
        }
        EXPECT_EQ(after, kOutputScreen) << run.name;
        if (run.cancel) {
            EXPECT_EQ(error, -27);
        } else if (run.fail) {
            EXPECT_NE(error, 0);
        } else {
            EXPECT_EQ(error, 0);
        }
        gMessages.clear();
    }
}

// The printer description's end-of-job code closes each printed document,
// after its pages.
TEST_F(PrintJobProgramTest, ThePrintedDocumentEndsWithTheDescriptionsEndOfJobCode) {
    PrintJobServices services;
    static Handle kept = kNoHandle, codes = kNoHandle;
    services.printPage = [](bool* firstPage, std::int16_t* page, std::int16_t) {
        *firstPage = false;
        WritePsLine(("%page " + std::to_string(*page)).c_str());
        // The job's description, selected when the job began, with an
        // end-of-job code.
        if (kept != kNoHandle) return;
        codes = CreatePrinterDescriptionRecord();
        ASSERT_NE(codes, kNoHandle);
        PoolAddString(codes, "Codes");
        const std::uint16_t end = PoolAddString(codes, "%end of job");
        std::int32_t offset = 0;
        const std::uint16_t entry = PoolAddRecord(codes, sizeof(DescriptionJobCode), &offset);
        *reinterpret_cast<DescriptionJobCode*>(DerefHandleAs<std::uint8_t>(codes) + offset) = DescriptionJobCode{0, 8, 0, end};
        reinterpret_cast<DescriptionJobCodeHolder*>(DerefHandleAs<std::uint8_t>(codes) +
                                                    GetPrinterDescriptionField(codes, kSelectJobCodeHolder, nullptr))
            ->first = entry;
        kept = PrintSettings()->descriptionRecord;
        PrintSettings()->descriptionRecord = codes;
    };
    SetPrintJobServices(services);
    RunOnFivePages([&] {
        const Handle record = RangeRecord(1, 2);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
        if (codes != kNoHandle) {
            PrintSettings()->descriptionRecord = kept;
            FreeHandle(codes);
        }
        kept = codes = kNoHandle;
    });
    const std::vector<fs::path> files = Printed();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadAll(files[0]);
    const std::size_t end = text.find("%end of job");
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(text.find("%page 2"), end);
    EXPECT_EQ(text.find("%end of job", end + 1), std::string::npos) << "once";
    EXPECT_TRUE(gMessages.empty());
}

// A job on the built-in imagesetter description, with a custom page whose
// height is automatic, asks the device for the page size of the roll: the
// width set and, upright, the height of the document's page. Ghostscript,
// told to show what it is asked, reports that size.
TEST_F(PrintJobProgramTest, AnImagesetterJobAsksForTheCustomPageSizeOfTheRoll) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    fs::path printed;
    std::int32_t height = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBlackBox();
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        std::snprintf(block->descriptionName, sizeof block->descriptionName, "%s", "Generic Imagesetter");
        block->blockFlags = (block->blockFlags & ~kSettingsBuiltInIdMask) | kSettingsBuiltIn | (2u << kSettingsBuiltInShift);
        block->paperSizeIndex = 0;
        block->paperWidth = IntToFixed(400);
        block->paperHeight = 0;  // automatic
        block->bleed = 0;
        height = CurrentDocument->settings.pageSize[1] >> 16;
        printed = PrintNow(0, "roll");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(printed.empty());
    EXPECT_TRUE(gMessages.empty());
    const std::string job = ReadAll(printed);
    const std::string size = std::to_string(height);
    EXPECT_NE(job.find("statusdict begin{\n400 " + size + " 0 0 1 \nexch pop setpageparams\n}stopped pop end"),
              std::string::npos);
    const fs::path shown = root / "roll_shown.ps";
    std::ofstream(shown, std::ios::binary) << "statusdict/setpageparams{(PAGEPARAMS )print 4 array astore ==}put\n" << job;
    std::string messages;
    EXPECT_EQ(Ghostscript("-sDEVICE=nullpage", shown, &messages), 0) << messages;
    EXPECT_NE(messages.find("PAGEPARAMS [400 " + size + " 0 1]"), std::string::npos) << messages;
}

// The default print style names the generic black-and-white description;
// on a colour printer (the file printer) a job whose settings ask for
// composite colour takes the generic colour one and prints in colour.
TEST_F(PrintJobProgramTest, AColourPrinterKeepsTheColourTheSettingsAskFor) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    fs::path printed;
    std::string description;
    std::uint32_t blockFlags = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorCyan, 1, 72, 90, 100, 80);
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        ASSERT_STREQ(block->descriptionName, "Generic B&W");
        block->blockFlags |= kBlockCompositeColour;
        printed = PrintNow(0, "colour");
        description = PrintSettings()->descriptionName;
        blockFlags = PrintSettings()->blockFlags;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(description, "Generic Color");
    EXPECT_TRUE(blockFlags & kBlockCompositeColour);
    const fs::path image = root / "colour.ppm";
    std::string messages;
    ASSERT_EQ(Ghostscript("-sDEVICE=ppmraw -r72 -sOutputFile=" + image.string(), printed, &messages), 0) << messages;
    std::string data = ReadAll(image);
    if (data.compare(0, 3, "P6\n") == 0 && data[3] == '#') data.erase(3, data.find('\n', 3) - 2);
    int w = 0, h = 0, max = 0, consumed = 0;
    ASSERT_EQ(std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &consumed), 3);
    const std::size_t at = std::size_t(consumed + 1) + 3 * (std::size_t(90 + 40) * std::size_t(w) + 72 + 50);
    ASSERT_LT(at + 2, data.size());
    const int r = static_cast<unsigned char>(data[at]), g = static_cast<unsigned char>(data[at + 1]),
              b = static_cast<unsigned char>(data[at + 2]);
    EXPECT_LT(r, 64) << "cyan, not grey";
    EXPECT_GT(g, 160);
    EXPECT_GT(b, 160);
}

// With the detailed status window, each page ends by clearing the picture
// bar that the page's last picture filled, so the next page starts with an
// empty one.
TEST_F(PrintJobProgramTest, EachPageEndsWithThePictureBarCleared) {
    PrintJobServices services;
    static std::vector<bool> barAtStart;
    barAtStart.clear();
    services.printPage = [](bool* firstPage, std::int16_t* page, std::int16_t) {
        *firstPage = false;
        barAtStart.push_back(GetPrintStatusBars().pictureDrawn);
        ItemRecord* item = GetSpreadFirstItem(1, false);
        ASSERT_NE(item, nullptr);
        UpdatePrintStatus(item, *page);
        UpdatePictureProgress(10, 10);  // a picture sent whole
    };
    SetPrintJobServices(services);
    RunOnFivePages([&] {
        AddBlackBox();
        PrintSettings()->jobOptions |= kOptionDetailedStatus;
        const Handle record = RangeRecord(1, 3);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
        PrintSettings()->jobOptions &= ~kOptionDetailedStatus;
    });
    EXPECT_EQ(barAtStart, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(gMessages.empty());
}

// The print settings outlive the document; once the job has ended they hold
// no handle of the document's printer record, which closing the document
// frees (a later use would reach whatever took its number).
TEST_F(PrintJobProgramTest, TheEndedJobForgetsTheDocumentsPrinterRecord) {
    Handle during = kNoHandle, after = kNoHandle, documents = kNoHandle;
    PrintJobServices services;
    static Handle* seen = nullptr;
    seen = &during;
    services.printPage = [](bool* firstPage, std::int16_t*, std::int16_t) {
        *firstPage = false;
        *seen = PrintSettings()->printerRecord;
    };
    SetPrintJobServices(services);
    RunOnFivePages([&] {
        const Handle record = RangeRecord(1, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
        after = PrintSettings()->printerRecord;
        documents = CurrentDocument->printHandle;
    });
    EXPECT_EQ(during, documents) << "the job prints with the document's record";
    EXPECT_EQ(after, kNoHandle);
}

// Fit in Print Area scales the document's page, not its pasteboard, into
// the printer's print area.
TEST_F(PrintJobProgramTest, FitInPrintAreaFitsThePage) {
    Fixed scale = 0, fitted = 0;
    RunOnFivePages([&] {
        SetJob(kJobFitInPrintArea, 1);
        const Handle record = RangeRecord(1, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
        scale = PrintSettings()->scale;
        const DocumentSettings& d = CurrentDocument->settings;
        fitted = ComputeFitScale(d.pageSize[0] >> 16, d.pageSize[1] >> 16);
    });
    EXPECT_EQ(scale, fitted);
    EXPECT_GT(fitted, kFixedOne) << "a letter page shrinks a little into the print area";
    EXPECT_LT(fitted, kFixedOne * 5 / 4);
    EXPECT_TRUE(gMessages.empty());
}

// A job that stops in the job loop, after the page check showed its
// progress, leaves neither the progress bar nor a module's print request.
TEST_F(PrintJobProgramTest, AJobThatStopsInTheLoopHidesTheProgressAndEndsTheModulesRequest) {
    static Handle sheets = kNoHandle;
    static int asked = 0;
    asked = 0;
    PrintJobServices services;
    services.moduleSheetList = [] { return sheets; };
    SetPrintJobServices(services);
    bool shown = true, ran = false;
    std::uint8_t request = 1;
    RunOnFivePages([&] {
        sheets = AllocateHandleClear(26 + 36);  // one entry, page 0
        // The module supplies sheets only when the loop asks (its second question).
        test_callbacks::Subscribe(41, [](void* record) -> std::uint32_t {
            struct Answer {
                CallbackHeader header;
                void* work;
                std::uint8_t* answer;
            };
            if (++asked == 2) *static_cast<Answer*>(record)->answer = 1;
            return 0;
        }, 1);
        ASSERT_NE(GetHostOptionRecord(), nullptr);
        *GetHostOptionRecord()->cell2 = 1;  // as the print service sets it
        ran = RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
        shown = IsProgressShown();
        request = *GetHostOptionRecord()->cell2;
        FreeHandle(sheets);
        sheets = kNoHandle;
    });
    EXPECT_TRUE(ran) << "accepted, then stopped by the loop";
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageBadSheetPage});
    EXPECT_FALSE(shown) << "the progress bar over the page field";
    EXPECT_EQ(request, 0) << "shared cell 2";
    EXPECT_TRUE(Printed().empty());
}

TEST_F(PrintJobProgramTest, OddPagesAreThePagesNumberedOddInTheirSection) {
    PrintJobServices services;
    static std::vector<std::int16_t> visited;
    visited.clear();
    services.printPage = [](bool* firstPage, std::int16_t* page, std::int16_t) {
        visited.push_back(*page);
        *firstPage = false;
    };
    SetPrintJobServices(services);
    RunOnFivePages([&] {
        // The document's pages are numbered from 2.
        PageEntry* first = FindPageEntry(1, false);
        ASSERT_NE(first, nullptr);
        first->numberFormat = 1;
        first->sectionNumber = 2;
        RenumberPages();
        SetJob(1u << kJobPageSequenceShift, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
    });
    EXPECT_EQ(visited, (std::vector<std::int16_t>{2, 4})) << "the pages numbered 3 and 5";
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(PrintJobProgramTest, ThePageFieldShowsThePageBeingPrintedAndThenTheViewsPageAgain) {
    PrintJobServices services;
    static std::vector<std::string> shown;
    shown.clear();
    services.printPage = [](bool* firstPage, std::int16_t*, std::int16_t) {
        *firstPage = false;
        shown.push_back(sys::GetWindowText(GetPageField(GetDocumentWindowHandle(CurrentDocumentSlot))));
    };
    SetPrintJobServices(services);
    std::string after;
    RunOnFivePages([&] {
        SetJob(kJobBackToFront, 1);
        const Handle record = RangeRecord(2, 4);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
        after = sys::GetWindowText(GetPageField(GetDocumentWindowHandle(CurrentDocumentSlot)));
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "3", "2"}));
    EXPECT_EQ(after, "1") << "the page the view shows";
    EXPECT_TRUE(gMessages.empty());
}

// A document window waiting to be painted is painted before the first page
// is drawn: the job's own message pumping would otherwise paint it while
// the drawing code takes every port for the printer's.
TEST_F(PrintJobProgramTest, TheDocumentWindowsArePaintedBeforeThePagesPrint) {
    PrintJobServices services;
    static std::vector<bool> pending;
    pending.clear();
    services.printPage = [](bool* firstPage, std::int16_t*, std::int16_t) {
        *firstPage = false;
        sys::Rect r{};
        pending.push_back(sys::GetUpdateRect(GetDocumentWindowHandle(CurrentDocumentSlot), &r, false));
    };
    SetPrintJobServices(services);
    RunOnFivePages([&] {
        const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
        ASSERT_TRUE(sys::InvalidateWindowRect(window, nullptr, false));
        sys::Rect r{};
        ASSERT_TRUE(sys::GetUpdateRect(window, &r, false));
        const Handle record = RangeRecord(1, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, record, nullptr));
        FreeHandle(record);
    });
    EXPECT_EQ(pending, std::vector<bool>{false});
}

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
        CurrentDocument->changeFlags = 0;  // the Print dialog marked it changed
    });
    RunScript(steps);

    // The Print dialog came up once and was answered with Print.
    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"Print"});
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
    // The box prints at its size to the point: 100 by 80 from (72, 90).
    EXPECT_LT(grey(72, 90 + 40), 64) << "its left column";
    EXPECT_GT(grey(71, 90 + 40), 192);
    EXPECT_LT(grey(171, 90 + 40), 64) << "its right column";
    EXPECT_GT(grey(172, 90 + 40), 192);
    EXPECT_LT(grey(72 + 50, 90), 64) << "its top row";
    EXPECT_GT(grey(72 + 50, 89), 192);
    EXPECT_LT(grey(72 + 50, 169), 64) << "its bottom row";
    EXPECT_GT(grey(72 + 50, 170), 192);
}

// As a user prints: text typed into the automatic text box of a new
// document, File > Print, the Print dialog's OK with the PostScript File
// printer, and no folder chosen for it, so that the file is the document's
// name in the home folder. The file holds the whole job: Ghostscript renders
// one page with the text where the page has it and nothing elsewhere.
TEST_F(PrintJobProgramTest, TheUsersPrintCommandWritesTheTypedTextToDocument1InTheHomeFolder) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path home = root / "home";
    fs::create_directories(home);
    const char* savedHome = std::getenv("HOME");
    const std::string previousHome = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    sys::SetFilePrinterFolder("");
    TextBoxRecord* box = nullptr;
    FixedRect frame{}, page{};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] { PressIntoAutomaticBox(&box); });
    steps.push_back([] { TypeKeys("Hello printed world"); });
    steps.push_back([&] {
        ASSERT_NE(box, nullptr);
        frame = box->geometry.box;
        page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
    });
    // The file printer asks where the job goes, offering the document's
    // name in the home folder; the name offered is taken.
    std::string asked, offered;
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        if (!sys::IsDialogWindow(dialog)) return;
        asked = sys::GetWindowText(dialog);
        offered = sys::GetDialogItemText(dialog, sys::kFileNameEditId);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    setenv("HOME", previousHome.c_str(), 1);
    EXPECT_EQ(asked, "Print to File");
    EXPECT_EQ(offered, "Document1.ps");

    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"Print"}) << "the Print dialog, answered with OK, and no message";
    EXPECT_TRUE(gMessages.empty());
    const fs::path printed = home / "Document1.ps";
    ASSERT_TRUE(fs::exists(printed));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Document1.ps"}) << "no spool file left beside it";
    const std::string text = ReadAll(printed);
    EXPECT_NE(text.find("(Hello)"), std::string::npos);
    EXPECT_NE(text.find("showpage"), std::string::npos) << "the job is whole";
    fs::copy_file(printed, fs::path(VENNAR_TEST_OUTPUT_DIR) / "print_command_text.ps", fs::copy_options::overwrite_existing);
    const Rendering r = Render(printed);
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    ASSERT_EQ(r.pages, 1);
    // The text's first line, in points from the page's top left corner: it
    // starts at the box's left edge and sits in the box's first 20 points.
    const int left0 = FixedRoundToInt(frame.left - page.left), top0 = FixedRoundToInt(frame.top - page.top);
    ASSERT_GT(left0, 0);
    ASSERT_GT(top0, 0);
    int inLine = 0, elsewhere = 0, firstInk = r.width;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (r.pixels[std::size_t(y) * std::size_t(r.width) + std::size_t(x)] >= 128) continue;
            if (y >= top0 && y < top0 + 20 && x >= left0 && x < left0 + 200) {
                ++inLine;
                firstInk = std::min(firstInk, x);
            } else {
                ++elsewhere;
            }
        }
    EXPECT_GT(inLine, 100) << "the typed words are printed";
    EXPECT_EQ(elsewhere, 0) << "nothing else is";
    EXPECT_LE(firstInk, left0 + 4) << "the line starts at the box's inset";
}

// A PostScript File printer whose folder cannot be written: the user is told
// which file could not be written and why, the job ends, and no file, empty
// or partial, is left behind.
TEST_F(PrintJobProgramTest, AFolderThatCannotBeWrittenReportsAndLeavesNothing) {
    // A folder below a plain file cannot be made or written, whoever runs the test.
    const fs::path blocker = root / "blocker";
    std::ofstream(blocker) << "in the way";
    const fs::path unwritable = blocker / "printed";
    sys::SetFilePrinterFolder(unwritable.string());
    bool freed = false;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { AddBlackBox(); });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    steps.push_back([&] {
        freed = AllJobHandlesFreed();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);

    ASSERT_EQ(Rec().boxes.size(), 2u);
    EXPECT_EQ(Rec().boxes[0], "Print");
    EXPECT_EQ(Rec().boxes[1], "The file \"" + (unwritable / "Document1.ps").string() + "\" could not be written: " +
                                  std::strerror(ENOTDIR) + ".");
    EXPECT_TRUE(freed);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".ps") != std::string::npos) files.push_back(entry.path());
    }
    EXPECT_TRUE(files.empty()) << files.front();
}

// A job whose data cannot all be written (here the file size limit of the
// process stops it part way) is not delivered: the user is told, and neither
// the truncated file nor its spool file is left.
TEST_F(PrintJobProgramTest, AJobThatCannotBeWrittenWholeIsNotDelivered) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { AddBlackBox(); });
    rlimit saved{};
    steps.push_back([&] {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 16 * 1024;  // well below the job's prolog and font
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
    });
    steps.push_back([&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);

    EXPECT_TRUE(fs::is_empty(folder)) << "no file and no spool file";
    ASSERT_EQ(Rec().boxes.size(), 2u);
    EXPECT_EQ(Rec().boxes[1], "The file \"" + (folder / "Document1.ps").string() + "\" could not be written: " +
                                  std::strerror(EFBIG) + ".");
}

// An empty picture box prints as its placeholder: its outline and a cross
// from corner to corner, in black on its light background (a page of
// nothing but white is blank, and left out).
TEST_F(PrintJobProgramTest, AnEmptyPictureBoxPrintsItsOutlineAndACross) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { AddBox(1, 0.2, 72, 90, 100, 80, 1, kItemPictureBox); });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    // The job has ended; the Print dialog marked the document changed.
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    const std::vector<fs::path> files = Printed();
    ASSERT_EQ(files.size(), 1u);
    fs::copy_file(files[0], fs::path(VENNAR_TEST_OUTPUT_DIR) / "empty_picture_box.ps", fs::copy_options::overwrite_existing);
    const Rendering r = Render(files[0]);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    ASSERT_GT(r.width, 300);
    ASSERT_GT(r.height, 300);
    // Dark within a pixel of the point.
    const auto dark = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (r.pixels[std::size_t((y + dy) * r.width + x + dx)] < 64) return true;
        return false;
    };
    EXPECT_TRUE(dark(72 + 50, 90 + 40)) << "the cross's middle";
    EXPECT_FALSE(dark(72 + 50, 90 + 15)) << "between its arms";
    EXPECT_TRUE(dark(72 + 50, 90 + 1)) << "the outline";
    EXPECT_FALSE(dark(72 - 20, 90 + 40)) << "left of the box";
}

// A TIFF placed through Get Picture prints from its file at full
// resolution, where the box shows it.
TEST_F(PrintJobProgramTest, APlacedTiffPrintsItsFilesPixels) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // 400 x 320 pixels at 288 dpi: 100 x 80 points, the right half black.
    const fs::path tiff = folder / "half.tif";
    ASSERT_EQ(std::system(("convert -size 200x320 xc:white -size 200x320 xc:black +append -colorspace Gray -depth 8 "
                           "-density 288 -units PixelsPerInch -compress None '" + tiff.string() + "'").c_str()),
              0);
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(0, 0, 72, 90, 100, 80, 1, kItemPictureBox);
        ItemRecord* box = GetNextItem(GetSpreadByIndex(1), false);
        ASSERT_NE(AsPictureBox(box), nullptr);
        ItemRecord* previous = CurrentItem;
        SetCurrentItem(box);
        EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
        SetCurrentItem(previous);
        ASSERT_NE(AsPictureBox(box)->content, kNoHandle);
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    // The job has ended; the Print dialog marked the document changed.
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    const std::vector<fs::path> files = Printed();
    ASSERT_EQ(files.size(), 1u);
    fs::copy_file(files[0], fs::path(VENNAR_TEST_OUTPUT_DIR) / "placed_tiff.ps", fs::copy_options::overwrite_existing);
    std::ifstream in(files[0], std::ios::binary);
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read from the file (inside a save of its own, where the picture kept
    // in the document prints inside "g" ... "G"): the box's inside takes
    // nearly all of its 400 x 320 pixels, four to a point.
    const std::size_t read = job.find("\nsave\n");
    ASSERT_NE(read, std::string::npos);
    const std::size_t matrix = job.find(" 8[", read);
    ASSERT_NE(matrix, std::string::npos);
    int columns = 0, rows = 0;
    ASSERT_EQ(std::sscanf(job.c_str() + matrix, " 8[%d 0 0 %d 0 0]", &columns, &rows), 2);
    EXPECT_GT(columns, 380);
    EXPECT_GT(rows, 300);
    const Rendering r = Render(files[0]);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages, "");
    const auto dark = [&](int x, int y) { return r.pixels[std::size_t(y * r.width + x)] < 64; };
    int left = 0, right = 0;
    for (int y = 94; y < 166; ++y)
        for (int x = 76; x < 168; ++x) {
            if (x < 118) left += dark(x, y);
            else if (x > 126) right += dark(x, y);
        }
    EXPECT_EQ(left, 0) << "the left half is white";
    EXPECT_EQ(right, 41 * 72) << "the right half is black";
}

// How far a plate's tint may lie from Ghostscript's separation of the
// composite print, which sets the same process inks: the two round a tint's
// level apart by one at most.
constexpr int kSeparationTolerance = 1;

// A CMYK page printed separated gives one plate per ink, and each plate
// carries what Ghostscript's own separation of the page printed composite
// gives that ink: process boxes at several tints, one in front of another
// (which it knocks out on every plate). The composite sets process colours
// in their inks, so the tints agree within a level.
TEST_F(PrintJobProgramTest, TheSeparatedPlatesMatchGhostscriptsSeparationsOfTheCompositePrint) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("tifftopnm -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tifftopnm";
    fs::path composite, separated;
    int spots = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        spots = SpotColours();
        AddBox(kColorCyan, 1, 72, 90, 100, 80);
        AddBox(kColorMagenta, 0.6, 200, 90, 100, 80);
        AddBox(kColorYellow, 0.4, 72, 200, 100, 80);
        AddBox(kColorBlack, 0.7, 200, 200, 100, 80);
        AddBox(kColorMagenta, 1, 72, 320, 150, 80);
        AddBox(kColorCyan, 0.3, 150, 340, 150, 40);  // in front of the magenta box
        AddBox(kColorRed, 0.8, 330, 90, 100, 80);    // a spot colour: a plate of its own
        AddBox(kColorRed, 1, 330, 320, 100, 80);
        AddBox(kColorYellow, 1, 380, 340, 100, 40);  // in front of the spot box
        // The composite in colour, as the Print dialog's colour choice sets it.
        DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings)->blockFlags |= kBlockCompositeColour;
        composite = PrintNow(0, "composite");
        separated = PrintNow(kJobSeparations, "separated");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(composite.empty());
    ASSERT_FALSE(separated.empty());
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(PagesOf(composite), std::vector<int>{1});
    EXPECT_EQ(PagesOf(separated), std::vector<int>(5, 1)) << "the process plates, then the spot colour's";
    const std::vector<std::string> plates = PlatesOf(separated);
    ASSERT_EQ(plates, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Red"}));

    std::string messages;
    ASSERT_EQ(Ghostscript("-sDEVICE=tiffsep -r36 -sOutputFile=" + (root / "composite.tif").string(), composite, &messages), 0)
        << messages;
    EXPECT_EQ(messages, "");
    ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r36 -sOutputFile=" + (root / "plate%d.pgm").string(), separated, &messages), 0)
        << messages;
    EXPECT_EQ(messages, "");
    for (std::size_t i = 0; i < plates.size(); ++i) {
        SCOPED_TRACE(plates[i]);
        const fs::path ink = root / ("composite_" + plates[i] + ".pgm");
        const std::string convert =
            "tifftopnm '" + (root / ("composite(" + plates[i] + ").tif")).string() + "' > " + ink.string() + " 2>/dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        const Image expected = ReadPgm(ink);
        const Image plate = ReadPgm(root / ("plate" + std::to_string(i + 1) + ".pgm"));
        ASSERT_GT(expected.width, 200);
        ASSERT_EQ(plate.width, expected.width);
        ASSERT_EQ(plate.height, expected.height);
        // Pixels may differ where an edge falls within a pixel; nowhere else.
        int differing = 0, inked = 0;
        for (int y = 1; y + 1 < plate.height; ++y)
            for (int x = 1; x + 1 < plate.width; ++x) {
                inked += plate.At(x, y) < 200;
                if (std::abs(plate.At(x, y) - expected.At(x, y)) <= kSeparationTolerance) continue;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) edge |= expected.At(x + dx, y + dy) != expected.At(x, y);
                if (!edge) ++differing;
            }
        EXPECT_GT(inked, 500) << "the plate's own ink is on it";
        EXPECT_EQ(differing, 0);
    }
}

// A separated page in a spot colour prints that colour's plate, whether the
// job runs at once or from the Print dialog: the job's plates are the
// document's colours.
TEST_F(PrintJobProgramTest, ASpotColouredPagePrintsItsSpotPlate) {
    static std::vector<std::int16_t> plates;
    std::vector<std::int16_t> atOnce, fromDialog;
    std::size_t pagesAtOnce = 0, pagesFromDialog = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ASSERT_NE(GetColorAttribute(CurrentDocument->colorList, kColorRed, 1), 0u) << "red is a spot colour";
        AddBox(kColorRed, 1, 72, 90, 100, 80);
        test_callbacks::Subscribe(67, [](void* record) -> std::uint32_t {
            struct Plate {
                CallbackHeader header;
                std::int16_t* plate;
            };
            if (*static_cast<Plate*>(record)->plate >= 0) plates.push_back(*static_cast<Plate*>(record)->plate);
            return 0;
        });
        plates.clear();
        const fs::path printed = PrintNow(kJobSeparations, "spot");
        atOnce = plates;
        if (!printed.empty()) pagesAtOnce = PagesOf(printed).size();
        // Every plate is named, the spot plate by its colour.
        if (!printed.empty()) {
            const std::vector<std::string> named = PlatesOf(printed);
            EXPECT_EQ(named.size(), pagesAtOnce);
            EXPECT_EQ(std::count(named.begin(), named.end(), "Red"), 1) << ::testing::PrintToString(named);
        }
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        plates.clear();
        EXPECT_TRUE(RunPrintCommand(kPrintDialogFirstTab, kNoHandle, nullptr));
        fromDialog = plates;
        const std::vector<fs::path> files = Printed();
        if (files.size() == 1) pagesFromDialog = PagesOf(files[0]).size();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    struct Job {
        const char* name;
        const std::vector<std::int16_t>& heard;
        std::size_t pages;
    };
    for (const auto& [name, heard, pages] : {Job{"at once", atOnce, pagesAtOnce}, Job{"from the dialog", fromDialog, pagesFromDialog}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), std::int16_t(kColorRed)), 1) << "the red plate";
        EXPECT_EQ(pages, heard.size()) << "a device page a plate";
    }
    EXPECT_TRUE(gMessages.empty());
}

// The Print dialog's plates list chooses the black plate's screen: 30 lpi at
// 0 degrees through "Other...". The job's black plate, rendered by
// Ghostscript on a one-bit device at 300 dpi, shows that screen: a 50 %
// grey whose dots repeat every 10 pixels across and down, which the
// default 45-degree screen does not.
TEST_F(PrintJobProgramTest, AScreenChosenInThePlatesListReachesThePlatesPostScript) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    struct Answer {
        bool answered = false;
        const char* typed = nullptr;
        bool choose = false;
    };
    static Answer answer;
    // The dialog answered as a user does: the black plate selected, its
    // frequency and angle chosen, then Print.
    static constexpr sys::IdleHook hook = [](void*) {
        const sys::WindowHandle active = sys::GetActiveWindow();
        if (!active || !sys::IsDialogWindow(active)) return;
        if (sys::GetWindowText(active) == "Other" && answer.typed) {
            sys::SetDialogItemText(active, 4, answer.typed);
            answer.typed = nullptr;
            sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
            return;
        }
        if (sys::GetWindowText(active) != "Print" || answer.answered) return;
        answer.answered = true;
        PushCurrentWindow(FindWindowIdForSystemWindow(active));
        SelectTabPage(11, 2);
        std::uint32_t pane = 0;
        GetTabPageWindow(11, 2, &pane);
        PushCurrentWindow(pane);
        // 400 dpi: no screen record of the program's table serves it, so
        // the plates' own screens print.
        SetComboFieldValue(7, nullptr, 400, -1);
        std::int32_t result = 0;
        SendDialogEvent(pane, kEventFieldLeft, 7, 0, 0, &result);
        if (answer.choose) {
            SelectListRow(13, 3);  // Process Black
            for (const auto& [cells, typed] : {std::pair{25, "30"}, std::pair{26, "0"}}) {
                answer.typed = typed;
                SelectListRow(cells, 1);  // "Other..." (no Printer row with separations)
                NotifyItemHit(cells, kHitPopupMenuChoice, 1, nullptr);
            }

            PopCurrentWindow();
        }
        PopCurrentWindow();
        sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
    };
    struct Plate {
        int width = 0, height = 0;
        std::vector<bool> black;
        bool At(int x, int y) const { return black[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    };
    // The black plate of a job printed from the dialog, as Ghostscript's one-bit device renders it.
    auto printBlack = [this](bool choose, const std::string& name) {
        Plate plate;
        answer = Answer{false, nullptr, choose};
        sys::SetIdleHook(hook, nullptr);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        SetJob(kJobSeparations, 1);
        EXPECT_TRUE(RunPrintCommand(kPrintDialogFirstTab, kNoHandle, nullptr));
        sys::SetIdleHook(AnswerBoxes, nullptr);
        EXPECT_TRUE(answer.answered);
        const std::vector<fs::path> files = Printed();
        if (files.size() != 1) return plate;
        const fs::path ps = root / (name + ".ps");
        fs::rename(files[0], ps);
        fs::copy_file(ps, fs::path(VENNAR_TEST_OUTPUT_DIR) / ("print_job_" + name + ".ps"), fs::copy_options::overwrite_existing);
        const std::vector<std::string> plates = PlatesOf(ps);
        const auto black = std::find(plates.begin(), plates.end(), "Black");
        if (black == plates.end()) return plate;
        std::string messages;
        EXPECT_EQ(Ghostscript("-sDEVICE=pbmraw -r300 -sOutputFile=" + (root / (name + "%d.pbm")).string(), ps, &messages), 0)
            << messages;
        const std::string data =
            ReadAll(root / (name + std::to_string(black - plates.begin() + 1) + ".pbm"));
        // "P4", Ghostscript's comment line, the size, one white-space byte, the rows.
        int w = 0, h = 0, consumed = 0;
        const std::size_t comment = data.find("\n#");
        const std::size_t sizeAt = comment == std::string::npos ? 2 : data.find('\n', comment + 1);
        if (data.compare(0, 2, "P4") != 0 || sizeAt == std::string::npos ||
            std::sscanf(data.c_str() + sizeAt, " %d %d%n", &w, &h, &consumed) != 2)
            return plate;
        consumed += static_cast<int>(sizeAt);
        const std::size_t stride = std::size_t(w + 7) / 8;
        if (data.size() < std::size_t(consumed) + 1 + stride * std::size_t(h)) return plate;
        plate.width = w, plate.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plate.black.push_back((static_cast<unsigned char>(data[std::size_t(consumed) + 1 + std::size_t(y) * stride +
                                                                      std::size_t(x / 8)]) >> (7 - x % 8)) & 1);
        return plate;
    };
    Plate chosen, standard;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorBlack, 0.5, 72, 90, 200, 160);
        standard = printBlack(false, "default_screen");
        chosen = printBlack(true, "chosen_screen");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    ASSERT_GT(chosen.width, 1000);
    ASSERT_EQ(standard.width, chosen.width);
    // Inside the box (page points 72+20..72+180 across, 90+20..90+140 down).
    auto periodic = [](const Plate& p) {
        int mismatched = 0, inked = 0;
        for (int y = (90 + 20) * 300 / 72; y < (90 + 140) * 300 / 72; ++y)
            for (int x = (72 + 20) * 300 / 72; x < (72 + 180) * 300 / 72; ++x) {
                inked += p.At(x, y);
                mismatched += p.At(x, y) != p.At(x + 10, y) || p.At(x, y) != p.At(x, y + 10);
            }
        return std::pair{mismatched, inked};
    };
    const auto [chosenMismatched, chosenInked] = periodic(chosen);
    const auto [standardMismatched, standardInked] = periodic(standard);
    EXPECT_GT(chosenInked, 1000) << "the grey is on the black plate";
    EXPECT_EQ(chosenMismatched, 0) << "30 lpi at 0 degrees: a 10-pixel cell";
    EXPECT_GT(standardMismatched, 1000) << "the default screen is another";
    EXPECT_GT(standardInked, 1000);
}

// A separated six-ink job whose page holds a picture in cyan and black
// (and something orange) asks once where those inks go. "CMYK && Hexachrome"
// prints the cyan and black plates before the page's own six-ink plates;
// "Hexachrome" prints the pictures' inks on the six-ink cyan and black
// plates instead and keeps the answer in the job's options; Cancel ends the
// job with no message and nothing delivered.
TEST_F(PrintJobProgramTest, ASixInkJobAsksWhereThePicturesCmykInksPrint) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    static std::int16_t answer;
    static std::vector<std::int16_t> asked;
    const AlertAnswerHook fixture = SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
        if (question.alertId == 0) gMessages.push_back(question.code);
        asked.push_back(question.alertId);
        return question.alertId == 545 ? answer : 1;
    });
    // The page's survey as one of a placed EPS in cyan and black on a
    // six-ink job gives it.
    PageWalkHooks hooks;
    hooks.collectResources = [](SpreadRecord* spread, const FixedRect*, bool, bool, bool, bool, std::int16_t) {
        auto* job = DerefHandleAs<std::uint8_t>(GetEpsJobRecord());
        const FourCharCode model = kModelHexachrome;
        const std::uint32_t inks = 0x9 | 1u << (7 + 4);
        std::memcpy(job + 772, &model, 4);
        std::memcpy(job + 776, &inks, 4);
        StorePageResourceRecord(spread, 0);
        // The job's plates: the six inks' in place of the CMYK plates.
        SetModelInkColours([](Handle colours, FourCharCode m, std::int16_t* ids, std::int32_t maximum) {
            std::int32_t n = 0;
            for (; n < 6 && n < maximum; ++n) ids[n] = std::int16_t(FindProcessInkColor(colours, m, n, 0));
            return n;
        });
        SyncPlatesWithColors(kSyncModelPlates, CurrentDocument->colorList, model, kNoHandle);
        SetModelInkColours(nullptr);
    };
    // The plates as modules hear them (callback 67): the colour ids of the
    // CMYK plates, then of the six inks' plates.
    static std::vector<std::int16_t> heard;
    struct Case {
        const char* what;
        std::int16_t answer;
        bool delivered;
        std::vector<int> plates;  // 0-5 the six inks, else CMYK colour ids + 100
        std::vector<std::string> processPlates;  // named in the file
        bool onSixInks;
    } cases[] = {
        {"CMYK && Hexachrome", 3, true, {100 + kColorCyan, 100 + kColorBlack, 4}, {"Cyan", "Black"}, false},
        {"Hexachrome", 1, true, {0, 3, 4}, {}, true},
        {"Cancel", 2, false, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        answer = c.answer;
        asked.clear();
        gMessages.clear();
        bool printed = true, onSixInks = false;
        std::vector<int> plates;
        heard.clear();
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] {
            for (std::int32_t ink = 0; ink < 6; ++ink)
                ASSERT_FALSE(FindProcessInkColor(CurrentDocument->colorList, kModelHexachrome, ink, kFindProcessInkCreate) &
                             kColorIdEndBit);
            test_callbacks::Subscribe(67, [](void* record) -> std::uint32_t {
                struct Plate {
                    CallbackHeader header;
                    std::int16_t* plate;
                };
                if (*static_cast<Plate*>(record)->plate >= 0) heard.push_back(*static_cast<Plate*>(record)->plate);
                return 0;
            });
            SetPageWalkHooks(hooks);
            SetJob(kJobSeparations | kJobIncludeBlankPages, 1);
            printed = RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
            for (std::int16_t id : heard) {
                int ink = -1;
                for (std::int32_t n = 0; n < 6; ++n)
                    if (FindProcessInkColor(CurrentDocument->colorList, kModelHexachrome, n, 0) == ColorId(id)) ink = n;
                plates.push_back(ink >= 0 ? ink : 100 + id);
            }
            onSixInks = PrintSettings()->jobOptions & kOptionHexachromePictures;
            SetPageWalkHooks({});
            CurrentDocument->changeFlags = 0;
        });
        RunScript(steps);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), 545), 1) << "asked once";
        EXPECT_TRUE(gMessages.empty()) << "no message";
        EXPECT_EQ(onSixInks, c.onSixInks);
        const std::vector<fs::path> files = Printed();
        EXPECT_TRUE(printed) << "the command ran";
        if (!c.delivered) {
            EXPECT_TRUE(plates.empty());
            EXPECT_TRUE(files.empty()) << "nothing delivered";
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(plates, c.plates);
        EXPECT_EQ(PlatesOf(files[0]), c.processPlates);
        EXPECT_EQ(PagesOf(files[0]).size(), c.plates.size()) << "a device page a plate";
        std::string messages;
        const fs::path rendered = root / "six_inks";
        fs::remove_all(rendered);
        fs::create_directories(rendered);
        EXPECT_EQ(Ghostscript("-sDEVICE=pgmraw -r9 -sOutputFile=" + (rendered / "plate%d.pgm").string(), files[0], &messages), 0)
            << messages;
        EXPECT_EQ(messages, "");
        EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(rendered), fs::directory_iterator())), c.plates.size())
            << "Ghostscript's pages";
    }
    SetAlertAnswerHook(fixture);
}

// Separated and tiled, a job of two pages gives a device page for every
// plate of each page and every tile of each plate, plate after plate, in
// the order of the pages; Ghostscript reads them all without a message.
TEST_F(PrintJobProgramTest, GhostscriptCountsPagesTimesPlatesTimesTiles) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    fs::path printed;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        AddBox(kColorCyan, 1, 72, 90, 100, 80);
        AddBox(kColorMagenta, 0.5, 300, 500, 100, 80);
        ASSERT_NE(GetSpreadByIndex(2), nullptr);
        AddBox(kColorBlack, 1, 72, 90, 100, 80, 2);
        printed = PrintNow(kJobSeparations | (2u << kJobTilingShift), "plates_and_tiles");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(printed.empty());
    EXPECT_TRUE(gMessages.empty());
    // Each page prints the plates its boxes use (the first page's are cyan
    // and magenta, the second's black), each plate in four tiles.
    const std::vector<std::string> plates = PlatesOf(printed);
    std::vector<std::string> expected;
    for (const char* plate : {"Cyan", "Magenta", "Black"})
        for (int tile = 0; tile < 4; ++tile) expected.push_back(plate);
    EXPECT_EQ(plates, expected);
    const std::vector<int> pages = PagesOf(printed);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 1), 2 * 4);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 2), 1 * 4);
    std::string messages;
    EXPECT_EQ(Ghostscript("-sDEVICE=bbox", printed, &messages), 0) << messages;
    int counted = 0;
    for (std::size_t at = messages.find("%%BoundingBox:"); at != std::string::npos; at = messages.find("%%BoundingBox:", at + 1))
        ++counted;
    EXPECT_EQ(counted, 3 * 4) << messages;
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
}

// Each page of a separated job prints the plates its items use: a page in
// a spot colour only its spot plate, a page in cyan only the cyan plate.
// With Include Blank Pages off a page with nothing to print is left out.
TEST_F(PrintJobProgramTest, APagePrintsOnlyItsOwnPlatesAndABlankPageIsLeftOut) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    fs::path separated, withoutBlank, withBlank;
    static std::vector<std::int16_t> plates;
    plates.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        ASSERT_NE(GetSpreadByIndex(3), nullptr);
        AddBox(kColorRed, 1, 72, 90, 100, 80);
        AddBox(kColorCyan, 0.5, 72, 90, 100, 80, 3);  // page 2 holds nothing that prints
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->jobFlags &= ~kJobIncludeBlankPages;
        test_callbacks::Subscribe(67, [](void* record) -> std::uint32_t {
            struct Plate {
                CallbackHeader header;
                std::int16_t* plate;
            };
            if (*static_cast<Plate*>(record)->plate >= 0) plates.push_back(*static_cast<Plate*>(record)->plate);
            return 0;
        });
        separated = PrintNow(kJobSeparations, "own_plates");
        withoutBlank = PrintNow(0, "without_blank");
        block->jobFlags |= kJobIncludeBlankPages;
        withBlank = PrintNow(0, "with_blank");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(separated.empty());
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(PagesOf(separated), (std::vector<int>{1, 3}));
    EXPECT_EQ(plates, (std::vector<std::int16_t>{kColorRed, kColorCyan})) << "no process plates on spot-only pages";
    EXPECT_EQ(PlatesOf(separated), (std::vector<std::string>{"Red", "Cyan"})) << "each plate named, the spot one too";
    EXPECT_EQ(PagesOf(withoutBlank), (std::vector<int>{1, 3}));
    EXPECT_EQ(PagesOf(withBlank), (std::vector<int>{1, 2, 3}));
    // Ghostscript reads as many device pages as the file says.
    for (const auto& [file, count] : {std::pair{separated, 2}, std::pair{withoutBlank, 2}, std::pair{withBlank, 3}}) {
        const Rendering r = Render(file);
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(r.pages, count) << file;
    }
}

// Marks and tiles, rendered to PNG files for a person to look at
// (test-output/print_job_marks1.png, print_job_tiles1.png to 4), and checked
// where they must be: the page reduced to 70 % and centred on the paper with
// cut marks off its four corners and registration marks off the middle of
// its sides; a page larger than the paper in four tiles, row by row, each
// showing the page moved by its tile's place.
TEST_F(PrintJobProgramTest, MarksAndTilesComeOutWhereThePageHasThem) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    fs::path marks, tiles;
    double pageWidth = 0, pageHeight = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorBlack, 1, 72, 90, 100, 80);
        // Printed in Black & White, a colour is black at its shade: this one
        // a grey.
        AddBox(kColorMagenta, 0.5, 400, 600, 100, 80);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        pageWidth = FixedToDouble(page.right - page.left);
        pageHeight = FixedToDouble(page.bottom - page.top);
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->scale = Fixed(kFixedOne / 0.7);  // the reciprocal of the reduction
        marks = PrintNow(1u << 9, "marks");      // registration Centered
        block->scale = 0;
        tiles = PrintNow(2u << kJobTilingShift, "tiles");  // Automatic
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(marks.empty());
    ASSERT_FALSE(tiles.empty());
    std::string messages;
    for (const auto& [ps, name] : {std::pair{marks, "marks"}, std::pair{tiles, "tiles"}}) {
        const fs::path png = fs::path(VENNAR_TEST_OUTPUT_DIR) / (std::string("print_job_") + name + "%d.png");
        EXPECT_EQ(Ghostscript("-sDEVICE=png16m -r72 -sOutputFile=" + png.string(), ps, &messages), 0) << messages;
        EXPECT_EQ(messages, "");
        ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / (std::string(name) + "%d.pgm")).string(), ps,
                              &messages), 0) << messages;
    }
    // The bounds of the pixels within a grey range, in a rectangle of the image.
    struct Bounds {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    };
    auto find = [](const Image& image, int low, int high, int l, int t, int r, int b) {
        Bounds found;
        for (int y = std::max(0, t); y < std::min(image.height, b); ++y)
            for (int x = std::max(0, l); x < std::min(image.width, r); ++x)
                if (image.At(x, y) >= low && image.At(x, y) <= high) {
                    found.left = std::min(found.left, x), found.right = std::max(found.right, x + 1);
                    found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y + 1);
                    ++found.count;
                }
        return found;
    };
    {
        SCOPED_TRACE("marks");
        const Image page = ReadPgm(root / "marks1.pgm");
        ASSERT_GT(page.width, 400);
        EXPECT_FALSE(fs::exists(root / "marks2.pgm"));
        // The page at 70 %, off the paper's top left corner by the room its
        // marks take, the same across and down: where its first box shows.
        const Bounds box = find(page, 0, 63, 40, 40, page.width / 2, page.height / 2);  // clear of the marks
        EXPECT_NEAR(box.right - box.left, 70, 2);
        EXPECT_NEAR(box.bottom - box.top, 56, 2);
        const double left = box.left - 72 * 0.7, top = box.top - 90 * 0.7;
        EXPECT_NEAR(left, top, 2);
        EXPECT_GE(left, 18) << "room for the marks";
        const double right = left + pageWidth * 0.7, bottom = top + pageHeight * 0.7;
        ASSERT_LT(right + 40, page.width);
        ASSERT_LT(bottom + 40, page.height);
        const Bounds second = find(page, 64, 200, 0, 20, page.width, page.height);
        EXPECT_NEAR(second.left, left + 400 * 0.7, 2) << "the second box";
        EXPECT_NEAR(second.top, top + 600 * 0.7, 2);
        // Something inked just outside each corner (the cut marks) and just
        // outside the middle of each side (the registration marks), within
        // 40 points of the page (the page label takes the top left corner).
        for (const auto& [what, x, y] : std::initializer_list<std::tuple<const char*, double, double>>{
                 {"top left", left, top}, {"top right", right, top}, {"bottom left", left, bottom},
                 {"bottom right", right, bottom}}) {
            SCOPED_TRACE(what);
            // The marks go on from the page's edges: along them, off the corner.
            const int l = int(x < page.width / 2 ? x - 40 : x), t = int(y < page.height / 2 ? y - 40 : y);
            EXPECT_GT(find(page, 0, 127, l, t, l + 41, t + 41).count, 10) << "cut marks";
        }
        const double middleH = (left + right) / 2, middleV = (top + bottom) / 2;
        EXPECT_GT(find(page, 0, 127, int(middleH - 20), int(top - 40), int(middleH + 20), int(top - 2)).count, 10)
            << "registration mark above";
        EXPECT_GT(find(page, 0, 127, int(middleH - 20), int(bottom + 2), int(middleH + 20), int(bottom + 40)).count, 10)
            << "registration mark below";
        EXPECT_GT(find(page, 0, 127, int(left - 40), int(middleV - 20), int(left - 2), int(middleV + 20)).count, 10)
            << "registration mark on the left";
        EXPECT_GT(find(page, 0, 127, int(right + 2), int(middleV - 20), int(right + 40), int(middleV + 20)).count, 10)
            << "registration mark on the right";
        // Nothing inked inside the page but its two boxes.
        EXPECT_EQ(find(page, 0, 200, int(left + 2), int(top + 2), int(right - 2), int(bottom - 2)).count,
                  box.count + second.count);
    }
    {
        SCOPED_TRACE("tiles");
        std::vector<Bounds> black, magenta;
        for (int i = 1; i <= 4; ++i) {
            const Image tile = ReadPgm(root / ("tiles" + std::to_string(i) + ".pgm"));
            ASSERT_GT(tile.width, 400) << "tile " << i;
            // Clear of the tile marks and the label in the tile's margins.
            black.push_back(find(tile, 0, 40, 24, 24, tile.width - 24, tile.height - 24));
            magenta.push_back(find(tile, 41, 200, 24, 24, tile.width - 24, tile.height - 24));
        }
        EXPECT_FALSE(fs::exists(root / "tiles5.pgm"));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i + 1));
            // Each box whole on this page's tiles, at its size.
            EXPECT_NEAR(black[i].right - black[i].left, 100, 2);
            EXPECT_NEAR(magenta[i].right - magenta[i].left, 100, 2);
            EXPECT_EQ(black[i].count, black[0].count);
            EXPECT_EQ(magenta[i].count, magenta[0].count);
            // The page moves with the tile: both boxes by the same amount.
            EXPECT_EQ(magenta[i].left - black[i].left, 400 - 72);
            EXPECT_EQ(magenta[i].top - black[i].top, 600 - 90);
        }
        // Row by row: the second tile is the next column, the third the next row.
        EXPECT_LT(black[1].left, black[0].left);
        EXPECT_EQ(black[1].top, black[0].top);
        EXPECT_EQ(black[2].left, black[0].left);
        EXPECT_LT(black[2].top, black[0].top);
        EXPECT_EQ(black[3].left, black[1].left);
        EXPECT_EQ(black[3].top, black[2].top);
    }
}

// A TIFF on a page printed in tiles: each tile's OPI comments give the
// picture's size and where it stands on that tile's sheet, so that from
// tile to tile they move with the picture as Ghostscript renders it.
TEST_F(PrintJobProgramTest, OpiPositionsFollowThePictureFromTileToTile) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // 400 x 320 black pixels at 288 dpi: 100 x 80 points.
    const fs::path tiff = folder / "black.tif";
    ASSERT_EQ(std::system(("convert -size 400x320 xc:black -colorspace Gray -depth 8 -density 288 -units PixelsPerInch "
                           "-compress None '" + tiff.string() + "'").c_str()),
              0);
    fs::path tiles;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(0, 0, 72, 90, 100, 80, 1, kItemPictureBox);
        ItemRecord* box = GetNextItem(GetSpreadByIndex(1), false);
        ASSERT_NE(AsPictureBox(box), nullptr);
        box->flags |= 0x0001;  // no background
        ItemRecord* previous = CurrentItem;
        SetCurrentItem(box);
        EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
        SetCurrentItem(previous);
        tiles = PrintNow(2u << kJobTilingShift, "opi_tiles");  // Automatic
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(tiles.empty());
    std::string messages;
    ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / "opi_tile%d.pgm").string(), tiles, &messages), 0)
        << messages;
    EXPECT_EQ(messages, "");
    // Each tile's "%ALDImagePosition:" corners (lower left, upper left,
    // upper right, lower right, from the sheet's lower left).
    const std::string job = ReadAll(tiles);
    std::vector<std::vector<double>> positions;
    for (std::size_t at = job.find("%ALDImagePosition: "); at != std::string::npos;
         at = job.find("%ALDImagePosition: ", at + 1)) {
        std::istringstream in(job.substr(at + 19, job.find_first_of("\r\n", at) - at - 19));
        positions.emplace_back();
        for (double v; in >> v;) positions.back().push_back(v);
    }
    ASSERT_EQ(positions.size(), 4u) << "one picture on each of four tiles";
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    std::vector<Box> rendered;
    int height = 0;
    for (int i = 1; i <= 4; ++i) {
        const Image tile = ReadPgm(root / ("opi_tile" + std::to_string(i) + ".pgm"));
        ASSERT_GT(tile.width, 400) << "tile " << i;
        height = tile.height;
        Box b;
        // Clear of the tile marks and the label in the tile's margins.
        for (int y = 24; y < tile.height - 24; ++y)
            for (int x = 24; x < tile.width - 24; ++x)
                if (tile.At(x, y) < 40) {
                    b.left = std::min(b.left, x), b.right = std::max(b.right, x + 1);
                    b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y + 1);
                }
        rendered.push_back(b);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("tile " + std::to_string(i + 1));
        const std::vector<double>& p = positions[i];
        ASSERT_EQ(p.size(), 8u);
        EXPECT_NEAR(p[4] - p[0], 100, 1) << "the picture's width";
        EXPECT_NEAR(p[3] - p[1], 80, 1) << "its height";
        ASSERT_GE(rendered[i].right, 0) << "the picture prints on the tile";
        EXPECT_NEAR(rendered[i].right - rendered[i].left, 100, 2);
        // The move from the first tile: across as rendered, and up by what
        // the rendering (rows from the top) moves down.
        EXPECT_NEAR(p[0] - positions[0][0], rendered[i].left - rendered[0].left, 1);
        EXPECT_NEAR(p[1] - positions[0][1], (height - rendered[i].bottom) - (height - rendered[0].bottom), 1);
    }
    EXPECT_NE(rendered[1].left, rendered[0].left) << "the tiles show the page moved";
    EXPECT_NE(rendered[2].top, rendered[0].top);
}

// A TIFF on a page that a module places on its sheet, scaled, turned and
// flipped: the OPI comments give the picture's corners where Ghostscript
// renders it on the sheet.
TEST_F(PrintJobProgramTest, OpiPositionsFollowAModuleSheetsPlacement) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    // 400 x 320 black pixels at 288 dpi: 100 x 80 points.
    const fs::path tiff = folder / "black.tif";
    ASSERT_EQ(std::system(("convert -size 400x320 xc:black -colorspace Gray -depth 8 -density 288 -units PixelsPerInch "
                           "-compress None '" + tiff.string() + "'").c_str()),
              0);
    static Handle sheets = kNoHandle;
    PrintJobServices services;
    services.moduleSheetList = [] { return sheets; };
    const struct Case {
        const char* name;
        std::uint16_t flags;  // 1 turned, 2 flipped across, 4 flipped down
        double scaleH, scaleV;
    } cases[] = {
        {"scaled", 0, 0.5, 0.75},
        {"turned", 1, 0.5, 0.75},
        {"turned and flipped across", 3, 0.75, 0.5},
        {"flipped down", 4, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPrintJobServices(services);
        fs::path printed;
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([&] {
            AddBox(0, 0, 72, 90, 100, 80, 1, kItemPictureBox);
            ItemRecord* box = GetNextItem(GetSpreadByIndex(1), false);
            ASSERT_NE(AsPictureBox(box), nullptr);
            box->flags |= 0x0001;  // no background
            ItemRecord* previous = CurrentItem;
            SetCurrentItem(box);
            EXPECT_EQ(GetPictureCommand(tiff.c_str()), 0);
            SetCurrentItem(previous);
            // A letter sheet holding page 1 alone, its origin well inside.
            sheets = AllocateHandleClear(26 + 36);
            std::uint8_t* list = DerefHandleAs<std::uint8_t>(sheets);
            const Fixed paper[2] = {IntToFixed(612), IntToFixed(792)};
            std::memcpy(list + 2, paper, 8);
            const Fixed origin[2] = {IntToFixed(150), IntToFixed(120)};
            const Fixed clip[4] = {IntToFixed(-2000), IntToFixed(-2000), IntToFixed(2000), IntToFixed(2000)};
            const std::uint16_t flags = std::uint16_t(c.flags | 0x0040);  // the sheet's last entry
            const std::int16_t page = 1;
            const Fixed scale[2] = {Fixed(c.scaleH * 0x10000), Fixed(c.scaleV * 0x10000)};
            std::memcpy(list + 26, origin, 8);
            std::memcpy(list + 34, clip, 16);
            std::memcpy(list + 50, &flags, 2);
            std::memcpy(list + 52, &page, 2);
            std::memcpy(list + 54, scale, 8);
            test_callbacks::Subscribe(41, [](void* record) -> std::uint32_t {
                struct Answer {
                    CallbackHeader header;
                    void* work;
                    std::uint8_t* answer;
                };
                *static_cast<Answer*>(record)->answer = 1;
                return 0;
            }, 1);
            printed = PrintNow(0, "opi_sheet");
            FreeHandle(sheets);
            sheets = kNoHandle;
            CurrentDocument->changeFlags = 0;
        });
        RunScript(steps);
        ASSERT_FALSE(printed.empty());
        EXPECT_TRUE(gMessages.empty());
        const std::string job = ReadAll(printed);
        const std::size_t at = job.find("%ALDImagePosition: ");
        ASSERT_NE(at, std::string::npos);
        std::istringstream in(job.substr(at + 19, job.find_first_of("\r\n", at) - at - 19));
        std::vector<double> p;
        for (double v; in >> v;) p.push_back(v);
        ASSERT_EQ(p.size(), 8u);
        std::string messages;
        ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / "opi_sheet.pgm").string(), printed,
                              &messages),
                  0)
            << messages;
        EXPECT_EQ(messages, "");
        const Image sheet = ReadPgm(root / "opi_sheet.pgm");
        ASSERT_GT(sheet.width, 0);
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        for (int y = 0; y < sheet.height; ++y)
            for (int x = 0; x < sheet.width; ++x)
                if (sheet.At(x, y) < 40) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        ASSERT_GE(right, 0) << "the picture prints on the sheet";
        const bool turned = c.flags & 1;
        EXPECT_NEAR(right - left, turned ? 80 * c.scaleV : 100 * c.scaleH, 2) << "the picture as the sheet shows it";
        EXPECT_NEAR(bottom - top, turned ? 100 * c.scaleH : 80 * c.scaleV, 2);
        // The corners' extent, from the sheet's lower left.
        const double h0 = std::min({p[0], p[2], p[4], p[6]}), h1 = std::max({p[0], p[2], p[4], p[6]});
        const double v0 = std::min({p[1], p[3], p[5], p[7]}), v1 = std::max({p[1], p[3], p[5], p[7]});
        EXPECT_NEAR(h0, left, 1.5);
        EXPECT_NEAR(h1, right, 1.5);
        EXPECT_NEAR(v0, sheet.height - bottom, 1.5);
        EXPECT_NEAR(v1, sheet.height - top, 1.5);
    }
}

// Printing leaves the document as it was on screen: the window shows what
// it showed (selection marks and all), and the Measurements palette the same
// position for the selected item.
// Automatic tiling tiles the page as Reduce or Enlarge scales it: at 100,
// 140 and 200 % a box in each corner of the page, each in a grey of its own,
// prints whole across the tiles (overlaps apart, at least once), on as many
// tiles as the scaled page needs.
TEST_F(PrintJobProgramTest, AutomaticTilesCoverTheScaledPage) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    // No box is solid black: the marks and the label (whose time changes
    // its ink) are, and must not count as a box.
    const double shades[4] = {0.9, 0.75, 0.5, 0.25};
    double pageWidth = 0, pageHeight = 0;
    std::vector<std::pair<double, fs::path>> printed;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        pageWidth = FixedToDouble(page.right - page.left);
        pageHeight = FixedToDouble(page.bottom - page.top);
        const int w = int(pageWidth), h = int(pageHeight);
        AddBox(kColorBlack, shades[0], 40, 40, 40, 40);
        AddBox(kColorBlack, shades[1], w - 80, 40, 40, 40);
        AddBox(kColorBlack, shades[2], 40, h - 80, 40, 40);
        AddBox(kColorBlack, shades[3], w - 80, h - 80, 40, 40);
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        for (double factor : {1.0, 1.4, 2.0}) {
            block->scale = Fixed(kFixedOne / factor);  // the reciprocal of the enlargement
            printed.push_back({factor, PrintNow(2u << kJobTilingShift, "tiled_" + std::to_string(int(factor * 100)))});
        }
        block->scale = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    for (const auto& [factor, ps] : printed) {
        SCOPED_TRACE(factor);
        ASSERT_FALSE(ps.empty());
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().extension() == ".pgm") fs::remove(entry.path());
        std::string messages;
        ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / "tile%02d.pgm").string(), ps, &messages), 0)
            << messages;
        std::vector<Image> tiles;
        for (int i = 1;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tile%02d.pgm", i);
            if (!fs::exists(root / name)) break;
            tiles.push_back(ReadPgm(root / name));
        }
        ASSERT_FALSE(tiles.empty());
        // The tiles a sheet of the paper's printable size, less the tile
        // margins, needs in each direction: at least.
        const int across = int(std::ceil(pageWidth * factor / (tiles[0].width - 24.0)));
        const int down = int(std::ceil(pageHeight * factor / (tiles[0].height - 24.0)));
        EXPECT_GE(int(tiles.size()), across * down);
        // Each box's grey, counted over every tile: at least the box's area at
        // the scale (a box cut by a tile edge adds up from its pieces).
        const double area = 40 * factor * 40 * factor;
        for (int i = 0; i < 4; ++i) {
            const int grey = int(std::lround(255 * (1 - shades[i])));
            std::size_t count = 0;
            for (const Image& tile : tiles)
                for (unsigned char pixel : tile.pixels) count += std::abs(int(pixel) - grey) <= 12;
            EXPECT_GE(double(count), area * 0.9) << "the box in corner " << i + 1 << " prints whole";
            EXPECT_LE(double(count), area * 4.5) << "the box in corner " << i + 1;
        }
    }
}
// Each part of the scaled page prints on some tile, and only the strips
// neighbouring tiles share print twice. The page is a grid of small boxes
// on a pale ground, each box telling its column by its grey and its row by
// its height: the whole boxes on a tile fix where the page sits on it, and
// the ground's extent is what the tile shows of the page.
TEST_F(PrintJobProgramTest, AutomaticTilesShowEachPartOfTheScaledPageOnce) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    constexpr int kPitch = 60, kWidth = 30, kLeft = 10, kTop = 6;
    auto shadeOf = [](int column) { return 0.15 + 0.06 * column; };
    auto greyOf = [&](int column) { return int(std::lround(255 * (1 - shadeOf(column)))); };
    auto heightOf = [](int row) { return 10 + 3 * row; };
    int columns = 0, rows = 0;
    double pageWidth = 0, pageHeight = 0, overlap = 0;
    std::vector<std::pair<double, fs::path>> printed;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        pageWidth = FixedToDouble(page.right - page.left);
        pageHeight = FixedToDouble(page.bottom - page.top);
        const int w = int(pageWidth), h = int(pageHeight);
        AddBox(kColorBlack, 0.04, -3, -3, w + 6, h + 6);  // past the short edges
        while (kLeft + kPitch * columns + kWidth <= w) ++columns;
        while (kTop + kPitch * rows + heightOf(rows) <= h) ++rows;
        ASSERT_LE(columns, 12) << "greys told apart";
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) AddBox(kColorBlack, shadeOf(c), kLeft + kPitch * c, kTop + kPitch * r, kWidth, heightOf(r));
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        overlap = FixedToDouble(block->tileOverlap);
        for (double factor : {1.0, 1.4, 2.0}) {
            block->scale = Fixed(kFixedOne / factor);
            printed.push_back({factor, PrintNow(2u << kJobTilingShift, "grid_" + std::to_string(int(factor * 100)))});
        }
        block->scale = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_GT(columns, 3);
    ASSERT_GT(rows, 3);
    struct Area {
        double left, top, right, bottom;  // page points
    };
    for (const auto& [factor, ps] : printed) {
        SCOPED_TRACE(factor);
        ASSERT_FALSE(ps.empty());
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().extension() == ".pgm") fs::remove(entry.path());
        std::string messages;
        ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / "grid%02d.pgm").string(), ps, &messages), 0)
            << messages;
        std::vector<Area> areas;
        for (int i = 1;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "grid%02d.pgm", i);
            if (!fs::exists(root / name)) break;
            SCOPED_TRACE(name);
            const Image tile = ReadPgm(root / name);
            ASSERT_GT(tile.width, 100);
            // What the tile shows of the page: the ground and the boxes, not
            // the black marks and label nor the white paper.
            int l = tile.width, t = tile.height, r = -1, b = -1;
            for (int y = 0; y < tile.height; ++y)
                for (int x = 0; x < tile.width; ++x)
                    if (tile.At(x, y) >= 20 && tile.At(x, y) <= 252)
                        l = std::min(l, x), r = std::max(r, x + 1), t = std::min(t, y), b = std::max(b, y + 1);
            ASSERT_GT(r, l) << "the tile shows some of the page";
            // The whole boxes on it: each gives where the page's corner is.
            std::vector<char> seen(tile.pixels.size(), 0);
            std::vector<std::pair<double, double>> corners;
            for (int y = t + 1; y < b - 1; ++y)
                for (int x = l + 1; x < r - 1; ++x) {
                    if (seen[std::size_t(y) * tile.width + x]) continue;
                    int column = -1;
                    for (int c = 0; c < columns; ++c)
                        if (std::abs(tile.At(x, y) - greyOf(c)) <= 5) column = c;
                    if (column < 0) continue;
                    int bl = x, bt = y, br = x + 1, bb = y + 1;
                    bool cut = false;
                    std::vector<std::pair<int, int>> stack{{x, y}};
                    seen[std::size_t(y) * tile.width + x] = 1;
                    while (!stack.empty()) {
                        const auto [px, py] = stack.back();
                        stack.pop_back();
                        bl = std::min(bl, px), br = std::max(br, px + 1), bt = std::min(bt, py), bb = std::max(bb, py + 1);
                        if (px <= l || py <= t || px + 1 >= r || py + 1 >= b) cut = true;
                        for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}}) {
                            if (nx < 0 || ny < 0 || nx >= tile.width || ny >= tile.height) continue;
                            char& mark = seen[std::size_t(ny) * tile.width + nx];
                            if (!mark && std::abs(tile.At(nx, ny) - greyOf(column)) <= 5) mark = 1, stack.push_back({nx, ny});
                        }
                    }
                    if (cut) continue;
                    // A plain box prints at its size, scaled.
                    EXPECT_NEAR(br - bl, kWidth * factor, 1.5 * factor + 1) << "box at " << bl << "," << bt;
                    const int row = int(std::lround(((bb - bt) / factor - heightOf(0)) / 3));
                    ASSERT_GE(row, 0);
                    ASSERT_LT(row, rows);
                    corners.push_back({bl - (kLeft + kPitch * column) * factor, bt - (kTop + kPitch * row) * factor});
                }
            ASSERT_FALSE(corners.empty()) << "a whole box on each tile";
            // One page, in one place, on the tile.
            for (const auto& corner : corners) {
                EXPECT_NEAR(corner.first, corners[0].first, 1.5);
                EXPECT_NEAR(corner.second, corners[0].second, 1.5);
            }
            areas.push_back({(l - corners[0].first) / factor, (t - corners[0].second) / factor,
                             (r - corners[0].first) / factor, (b - corners[0].second) / factor});
        }
        ASSERT_FALSE(areas.empty());
        // Tiles go row by row: the first row's count is the columns.
        int across = 1;
        while (across < int(areas.size()) && areas[across].top < areas[0].top + 1) ++across;
        ASSERT_EQ(areas.size() % across, 0u);
        const int down = int(areas.size()) / across;
        if (factor > 1.2) {
            EXPECT_GT(areas.size(), 1u) << "an enlarged page takes more than one tile";
        }
        // Every point of the page on some tile (within a point at the edges).
        for (double y = 1; y < pageHeight - 1; y += 1)
            for (double x = 1; x < pageWidth - 1; x += 1) {
                bool on = false;
                for (const Area& a : areas) on = on || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
                if (!on) {
                    ADD_FAILURE() << "page point " << x << "," << y << " prints on no tile";
                    y = x = 1e9;
                }
            }
        // Tiles that are not neighbours share nothing; neighbours share a
        // strip, in each direction the same for all, at least the overlap
        // asked for.
        std::vector<double> strips[2];  // across, down
        for (int i = 0; i < int(areas.size()); ++i)
            for (int j = i + 1; j < int(areas.size()); ++j) {
                const int dc = std::abs(i % across - j % across), dr = std::abs(i / across - j / across);
                const double w = std::min(areas[i].right, areas[j].right) - std::max(areas[i].left, areas[j].left);
                const double h = std::min(areas[i].bottom, areas[j].bottom) - std::max(areas[i].top, areas[j].top);
                SCOPED_TRACE("tiles " + std::to_string(i + 1) + " and " + std::to_string(j + 1));
                if (dc > 1 || dr > 1) {
                    EXPECT_TRUE(w <= 0.5 || h <= 0.5) << "share " << w << " by " << h;
                } else if (dc == 1 && dr == 0) {
                    strips[0].push_back(w);
                } else if (dr == 1 && dc == 0) {
                    strips[1].push_back(h);
                }
            }
        EXPECT_EQ(strips[0].empty(), across == 1);
        EXPECT_EQ(strips[1].empty(), down == 1);
        for (const auto& direction : strips)
            for (double strip : direction) {
                EXPECT_NEAR(strip, direction[0], 1.5) << "the overlap spread evenly";
                EXPECT_GE(strip, overlap - 1) << "at least the overlap asked for";
            }
    }
}


TEST_F(PrintJobProgramTest, AfterPrintingTheWindowAndTheMeasurementsAreAsBefore) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::vector<std::uint32_t> before;
    static std::map<ItemRecord*, ItemGeometry> gGeometry;
    static std::string x, y;
    auto pixels = [] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        sys::WindowSurface surface;
        sys::Point origin{};
        std::vector<std::uint32_t> all;
        if (!sys::GetWindowSurface(window, &surface, &origin)) return all;
        const sys::Rect client = sys::GetClientRect(window);
        for (int v = 0; v < client.bottom; v++)
            for (int h = 0; h < client.right; h++)
                all.push_back(sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + h, origin.y + v));
        return all;
    };
    steps.push_back([&] {
        // A text box drawn with the text box tool.
        TextBoxRecord* automatic = FirstAutomaticBox();
        ASSERT_NE(automatic, nullptr);
        ChooseTool(4);
        const FixedRect& r = automatic->geometry.box;
        const sys::Point from = ScreenOfPage(automatic, {r.top + IntToFixed(60), r.left + IntToFixed(60)});
        const sys::Point to = ScreenOfPage(automatic, {r.top + IntToFixed(160), r.left + IntToFixed(260)});
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 10, from.y + 5});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        // Typed into it.
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKeyStroke('H');
        sys::InjectKeyStroke('I');
    });
    steps.push_back([&] {
        ASSERT_NE(AsTextBox(CurrentItem), nullptr);
        // The Item tool: no blinking caret changes the window between the pictures.
        SetCurrentTool(kToolItem, 0);
        if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
        UpdateMeasurements(kMeasureForcedCurrentItem);
        x = GetMeasurementFieldText(3);
        y = GetMeasurementFieldText(5);
        for (ItemRecord* item = GetSpreadFirstItem(1, false); item; item = GetNextItem(item, false)) gGeometry[item] = item->geometry;
        before = pixels();
    });
    steps.push_back([] {
        // The palette is left while the page is being drawn (the status
        // window takes the focus): it has nothing of the user's to apply.
        GetMeasurementsPalette().focusedField = 3;
        test_callbacks::Subscribe(199, [](void*) -> std::uint32_t {
            sys::SendWindowMessage(GetMeasurementsPalette().window, kMessagePaletteCommit, 0, 0);
            return 0;
        });
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0);
    });
    auto check = [&] {
        DeactivateSubscriptions(199, 0, 0xFFFF);
        const std::vector<std::uint32_t> after = pixels();
        ASSERT_EQ(after.size(), before.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < after.size(); i++) differing += after[i] != before[i];
        EXPECT_EQ(differing, 0u) << "the window after printing";
        UpdateMeasurements(kMeasureForcedCurrentItem);
        EXPECT_EQ(GetMeasurementFieldText(3), x);
        EXPECT_EQ(GetMeasurementFieldText(5), y);
        for (ItemRecord* item = GetSpreadFirstItem(1, false); item; item = GetNextItem(item, false))
            EXPECT_EQ(std::memcmp(&item->geometry, &gGeometry[item], sizeof item->geometry), 0) << "item " << +item->kind << " kept its place";
        CurrentDocument->changeFlags = 0;
    };
    // The steps go on at the ticks the job's own message pumping lets
    // through: the window is looked at once the job has ended.
    static bool looked = false;
    looked = false;
    for (int i = 0; i < 100; i++)
        steps.push_back([&] {
            if (looked || PrintDeviceKind() != kDeviceScreen || Printed().size() != 1) return;
            looked = true;
            check();
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        });
    RunScript(steps);
    EXPECT_TRUE(looked) << "the job ended";
}

// A private print server with one raw queue, the default, whose backend
// writes each job to a file.
class PrintToCupsProgramTest : public PrintJobProgramTest {
protected:
    void SetUp() override {
        PrintJobProgramTest::SetUp();
        ownJobs = false;  // what the queues' filters made of them
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin")) GTEST_SKIP() << "no cupsd";
        cups = root / "cups";
        for (const char* d : {"cache", "spool", "log", "state", "out", "bin/backend"}) fs::create_directories(cups / d);
        fs::permissions(cups, fs::perms::all);
        fs::permissions(cups / "out", fs::perms::all);
        fs::permissions(root, fs::perms::all);
        for (const char* d : {"filter", "daemon", "notifier"})
            fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, cups / "bin" / d);
        const fs::path backend = cups / "bin/backend/vennartest";
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct vennartest \"Unknown\" \"Vennar test\"'; exit 0; fi\n"
                                  "out=${DEVICE_URI#vennartest:}\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                                  "chmod 644 \"$out.part\"; mv \"$out.part\" \"$out\"\n";
        fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        socket = (cups / "cups.sock").string();
        const std::string c = cups.string();
        std::ofstream(cups / "cupsd.conf") << "Listen " << socket
                                           << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(cups / "cups-files.conf")
            << "ServerRoot " << c << "\nCacheDir " << c << "/cache\nStateDir " << c << "/state\nRequestRoot " << c
            << "/spool\nTempDir " << c << "/spool\nServerBin " << c << "/bin\nDataDir /usr/share/cups\nErrorLog " << c
            << "/log/error_log\nAccessLog " << c << "/log/access_log\nPageLog " << c << "/log/page_log\n";
        pid = fork();
        if (pid == 0) {
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (c + "/cupsd.conf").c_str(), "-s", (c + "/cups-files.conf").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        if (!WaitFor([&] { return fs::exists(socket); })) GTEST_SKIP() << "cupsd did not start here";
        setenv("CUPS_SERVER", socket.c_str(), 1);
        cupsSetServer(nullptr);
        const std::string env = "CUPS_SERVER='" + socket + "' /usr/sbin/lpadmin ";
        ASSERT_EQ(std::system((env + "-p vennar_raw -E -v vennartest:" + c + "/out/raw.ps").c_str()), 0);
        ASSERT_EQ(std::system((env + "-d vennar_raw").c_str()), 0);
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        cupsSetServer(nullptr);
        PrintJobProgramTest::TearDown();
    }
    // The server converts each job in processes of its own (Ghostscript for the
    // PDF queue), which take far longer on a loaded machine: the bound only
    // keeps a job that never arrives from hanging the run.
    template <typename Done>
    static bool WaitFor(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    fs::path cups;
    std::string socket;
    pid_t pid = -1;
};

TEST_F(PrintToCupsProgramTest, FilePrintToTheDefaultQueueDeliversTheJob) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { AddBlackBox(); });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    // The Print dialog marked the document changed.
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    EXPECT_TRUE(Printed().empty()) << "nothing for the file printer";
    const fs::path out = cups / "out/raw.ps";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadAll(cups / "log/error_log");
    EXPECT_EQ(PagesOf(out), std::vector<int>{1});
    const Rendering r = Render(out);
    EXPECT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.pages, 1);
    EXPECT_LT(int(r.pixels[std::size_t((90 + 40) * r.width + 72 + 50)]), 64) << "the box";
}

// A queue with a PPD file of its own, a colour device that takes custom
// page sizes: the job prints with the queue's description (not the generic
// one the settings name). Settings that choose no paper print on the
// queue's Letter, not on a custom page of no width; a custom page asks for
// the roll's height, which Ghostscript, rendering what the queue received,
// takes as the page size.
TEST_F(PrintToCupsProgramTest, AQueueWithItsOwnDescriptionIsAskedForTheCustomPage) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    const fs::path description = fs::path(VENNAR_SOURCE_DIR) / "tests/e2e/fixtures/colour_roll.ppd";
    const std::string env = "CUPS_SERVER='" + socket + "' /usr/sbin/lpadmin ";
    ASSERT_EQ(std::system((env + "-p vennar_roll -E -v vennartest:" + cups.string() + "/out/roll.ps -P " +
                           description.string()).c_str()),
              0);
    ASSERT_EQ(std::system((env + "-d vennar_roll").c_str()), 0);
    std::string chosen, onLetter;
    std::uint32_t blockFlags = 0;
    std::int32_t height = 0;
    const fs::path out = cups / "out/roll.ps";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorCyan, 1, 72, 90, 100, 80);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadAll(cups / "log/error_log");
        onLetter = ReadAll(out);
        fs::remove(out);
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->blockFlags |= kBlockCompositeColour;
        block->paperSizeIndex = 0;
        block->paperWidth = IntToFixed(400);
        block->paperHeight = 0;  // automatic: the roll's
        height = CurrentDocument->settings.pageSize[1] >> 16;
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
        chosen = PrintSettings()->descriptionName;
        blockFlags = PrintSettings()->blockFlags;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(chosen, "Vennar Colour Roll");
    EXPECT_TRUE(blockFlags & kBlockCompositeColour) << "a colour device keeps the colour";
    EXPECT_NE(onLetter.find("<</PageSize[612 792]/ImagingBBox null>>setpagedevice"), std::string::npos);
    EXPECT_EQ(onLetter.find("pop pop pop"), std::string::npos) << "no custom page";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadAll(cups / "log/error_log");
    const std::string job = ReadAll(out);
    EXPECT_NE(job.find("400 " + std::to_string(height) + " 0 0 1 "), std::string::npos);
    const Rendering r = Render(out);
    EXPECT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.pages, 1);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, height);
}

// Through a queue whose filter reads the job's structure (a PostScript
// printer's PPD: the pstops filter), reverse order, two pages to a sheet,
// page ranges, copies and collation give the sheets that a control file of
// the same five pages gives through the same queue.
TEST_F(PrintToCupsProgramTest, AQueuesFilterOrdersSelectsAndCopiesThePagesAsForAControlFile) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("command -v lp > /dev/null 2>&1") != 0 || !fs::exists("/usr/lib/cups/filter/pstops"))
        GTEST_SKIP() << "no lp or no pstops filter";
    const fs::path description = fs::path(VENNAR_SOURCE_DIR) / "tests/system/print/fixtures/office_laser.ppd";
    const std::string lpadmin = "CUPS_SERVER='" + socket + "' /usr/sbin/lpadmin ";
    ASSERT_EQ(std::system((lpadmin + "-p vennar_pstops -E -v vennartest:" + cups.string() + "/out/sheets.ps -P " +
                           description.string() + " 2>/dev/null").c_str()),
              0);
    // Page n has a black square 50 points wide, 72 + 60 (n - 1) points from
    // the page's left edge and 90 from its top.
    RunOnFivePages([] {
        for (std::int16_t page = 1; page <= 5; ++page) AddBox(1, 1, 72 + 60 * (page - 1), 90, 50, 50, page);
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
    });
    const fs::path job = cups / "out/raw.ps";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(job); })) << ReadAll(cups / "log/error_log");
    ExpectStructured(job);
    std::string control = "%!PS-Adobe-3.0\n%%Pages: 5\n%%BoundingBox: 0 0 595 842\n%%DocumentMedia: A4 595 842 0 () ()\n"
                          "%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n"
                          "[{\n%%BeginFeature: *PageSize A4\n<</PageSize [595 842]/ImagingBBox null>>setpagedevice\n"
                          "%%EndFeature\n} stopped cleartomark\n%%EndSetup\n";
    for (int page = 1; page <= 5; ++page)
        control += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n" +
                   std::to_string(72 + 60 * (page - 1)) + " 702 50 50 rectfill showpage\n%%PageTrailer\n";
    control += "%%Trailer\n%%EOF\n";
    const fs::path controlFile = root / "control.ps";
    std::ofstream(controlFile, std::ios::binary) << control;
    // The sheets the queue makes of a file, each rendered at 20 dpi.
    const auto sheets = [&](const fs::path& file, const std::string& options, const std::string& name) {
        const fs::path out = cups / "out/sheets.ps";
        fs::remove(out);
        const std::string lp = "CUPS_SERVER='" + socket + "' lp -d vennar_pstops -o media=A4 " + options + " " +
                               file.string() + " > /dev/null";
        EXPECT_EQ(std::system(lp.c_str()), 0);
        std::vector<std::string> images;
        if (!WaitFor([&] { return fs::exists(out); })) {
            ADD_FAILURE() << "no output: " << ReadAll(cups / "log/error_log");
            return images;
        }
        fs::copy_file(out, fs::path(VENNAR_TEST_OUTPUT_DIR) / ("pstops_" + name + ".ps"), fs::copy_options::overwrite_existing);
        const fs::path pattern = root / "sheet_%02d.pgm";
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().extension() == ".pgm") fs::remove(entry.path());
        std::string messages;
        EXPECT_EQ(Ghostscript("-sDEVICE=pgmraw -r20 -sOutputFile=" + pattern.string(), out, &messages), 0) << messages;
        for (int i = 1;; ++i) {
            char sheet[32];
            std::snprintf(sheet, sizeof sheet, "sheet_%02d.pgm", i);
            if (!fs::exists(root / sheet)) break;
            images.push_back(ReadAll(root / sheet));
        }
        return images;
    };
    struct Case {
        const char* name;
        const char* options;
        std::size_t sheets;
    } cases[] = {
        {"in_order", "", 5},
        {"reverse", "-o outputorder=reverse", 5},
        {"two_up", "-o number-up=2", 3},
        {"page_ranges", "-o page-ranges=2-3", 2},
        {"collated_copies", "-n 2 -o collate=true", 10},
        {"uncollated_copies", "-n 2 -o collate=false", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> ours = sheets(job, c.options, c.name);
        const std::vector<std::string> wanted = sheets(controlFile, c.options, std::string(c.name) + "_control");
        ASSERT_EQ(wanted.size(), c.sheets) << "the control file";
        ASSERT_EQ(ours.size(), wanted.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i].size(), wanted[i].size()) << "sheet " << i + 1;
            std::size_t differ = 0;
            for (std::size_t b = 0; b < ours[i].size(); ++b) differ += std::abs(int(ours[i][b]) - int(wanted[i][b])) > 64;
            EXPECT_LT(differ, 40u) << "sheet " << i + 1 << " is not the control file's";
        }
    }
}

// A description the user chose in the print settings stands, also on a
// queue with a PPD file of its own: the job prints with the imagesetter's
// description and its custom page, not with the queue's.
TEST_F(PrintToCupsProgramTest, ADescriptionChosenInTheSettingsWinsOverTheQueuesOwn) {
    const fs::path description = fs::path(VENNAR_SOURCE_DIR) / "tests/e2e/fixtures/colour_roll.ppd";
    const std::string env = "CUPS_SERVER='" + socket + "' /usr/sbin/lpadmin ";
    ASSERT_EQ(std::system((env + "-p vennar_chosen -E -v vennartest:" + cups.string() + "/out/chosen.ps -P " +
                           description.string()).c_str()),
              0);
    ASSERT_EQ(std::system((env + "-d vennar_chosen").c_str()), 0);
    std::string chosen, job;
    std::uint32_t blockFlags = 0;
    const fs::path out = cups / "out/chosen.ps";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorCyan, 1, 72, 90, 100, 80);
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        std::snprintf(block->descriptionName, sizeof block->descriptionName, "%s", "Generic Imagesetter");
        block->blockFlags = (block->blockFlags & ~kSettingsBuiltInIdMask) | kSettingsBuiltIn | (2u << kSettingsBuiltInShift);
        block->paperSizeIndex = 0;
        block->paperWidth = IntToFixed(400);
        block->paperHeight = 0;  // automatic: the roll's
        EXPECT_TRUE(RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr));
        chosen = PrintSettings()->descriptionName;
        blockFlags = PrintSettings()->blockFlags;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadAll(cups / "log/error_log");
        job = ReadAll(out);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(chosen, "Generic Imagesetter");
    EXPECT_TRUE(blockFlags & kSettingsBuiltIn) << "still the built-in description";
    // The imagesetter's custom page code, not the queue's.
    EXPECT_NE(job.find("exch pop setpageparams"), std::string::npos);
    EXPECT_EQ(job.find("[5 -2 roll]"), std::string::npos);
}

// The PDF printer of the printer-driver-cups-pdf package, a queue of the
// private server with its own description: the job comes out as a PDF file
// of the document's pages on the queue's paper.
TEST_F(PrintToCupsProgramTest, AQueueOfThePdfPrinterMakesAPdfOfThePagesOnItsPaper) {
    const fs::path backend = "/usr/lib/cups/backend/cups-pdf", description = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (!fs::exists(backend) || !fs::exists(description)) GTEST_SKIP() << "no printer-driver-cups-pdf";
    if (std::system("pdfinfo -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no pdfinfo";
    // The backend is the superuser's alone; a server started by anyone else
    // cannot run it.
    if (access(backend.c_str(), X_OK) != 0) GTEST_SKIP() << "cups-pdf runs only for the superuser";
    // Where the backend puts its files: its configuration's Out folder, the
    // home folder of the job's user standing for ${HOME}.
    std::string out = "${HOME}/PDF";
    {
        std::ifstream conf("/etc/cups/cups-pdf.conf");
        for (std::string line; std::getline(conf, line);)
            if (line.rfind("Out ", 0) == 0) out = line.substr(4);
    }
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    if (const std::size_t at = out.find("${HOME}"); at != std::string::npos) out.replace(at, 7, user->pw_dir);
    if (out.find('$') != std::string::npos) GTEST_SKIP() << "an Out folder of another form: " << out;
    const fs::path pdfs = out;
    std::error_code ignored;
    fs::create_symlink(backend, cups / "bin/backend/cups-pdf", ignored);
    const std::string env = "CUPS_SERVER='" + socket + "' /usr/sbin/lpadmin ";
    // The queue's paper is Letter, where the description's own default and
    // the new document's page are A4.
    ASSERT_EQ(std::system((env + "-p vennar_pdf -E -v cups-pdf:/ -P " + description.string() + " -o PageSize=Letter").c_str()), 0);
    ASSERT_EQ(std::system((env + "-d vennar_pdf").c_str()), 0);
    // The backend names its files after the job, so one left by an earlier
    // run can be written again: a file is new when its time is.
    std::map<fs::path, fs::file_time_type> before;
    for (const auto& entry : fs::directory_iterator(pdfs, ignored)) before[entry.path()] = entry.last_write_time(ignored);

    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        AddBlackBox();
        AddBox(1, 1, 72, 90, 100, 80, 2);  // an empty page would be left out
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrint, 0); });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    fs::path pdf;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& entry : fs::directory_iterator(pdfs, ignored))
            if (const auto earlier = before.find(entry.path());
                entry.path().extension() == ".pdf" &&
                (earlier == before.end() || earlier->second != entry.last_write_time(ignored))) {
                pdf = entry.path();
                return true;
            }
        return false;
    })) << ReadAll(cups / "log/error_log");
    // The backend writes the file in place: it is whole once pdfinfo reads it.
    std::string info;
    WaitFor([&] {
        const std::string command = "pdfinfo '" + pdf.string() + "' > " + (root / "pdfinfo.txt").string() + " 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        info = ReadAll(root / "pdfinfo.txt");
        return true;
    });
    fs::copy_file(pdf, fs::path(VENNAR_TEST_OUTPUT_DIR) / "cups_pdf_print.pdf", fs::copy_options::overwrite_existing);
    // The first page carries the box where the page has it.
    const std::string render = "pdftoppm -r 72 -gray -f 1 -l 1 '" + pdf.string() + "' " + (root / "pdf").string() + " 2>/dev/null";
    const int rendered = std::system(render.c_str());
    fs::remove(pdf);
    if (rendered == 0) {
        const Image first = ReadPgm(root / "pdf-1.pgm");
        ASSERT_GT(first.width, 300);
        EXPECT_LT(first.At(72 + 50, 90 + 40), 64) << "inside the box";
        EXPECT_GT(first.At(72 + 120, 90 + 40), 192) << "right of it";
    }
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
}

namespace {

// The inked points of a plate's pixels within a rectangle of points.
int InkedIn(const std::vector<unsigned char>& pixels, int width, int left, int top, int right, int bottom) {
    int inked = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) inked += pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] < 128;
    return inked;
}

}  // namespace

// A page with an EPS picture, a DCS picture and a CMYK TIFF, each placed
// through Get Picture, printed separated: the EPS's own cyan prints on the
// cyan plate, the DCS file's magenta plate file on the magenta plate, the
// TIFF's yellow ink on the yellow plate, and none of them on the others.
TEST_F(PrintJobProgramTest, PlacedEpsDcsAndCmykTiffPrintTheirOwnPlates) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    const fs::path art = root / "art";
    fs::create_directories(art);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(art / name, std::ios::binary) << text;
    };
    write("cyan.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%DocumentProcessColors: Cyan\n"
                      "%%EndComments\n1 0 0 0 setcmykcolor 0 0 50 80 rectfill\n%%EOF\n");
    write("dcs.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%CyanPlate: dcs.c\n%%MagentaPlate: dcs.m\n"
                     "%%YellowPlate: dcs.y\n%%BlackPlate: dcs.k\n%%EndComments\n0 0 0 1 setcmykcolor 0 0 100 80 rectfill\n");
    const std::string empty = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%EndComments\n";
    write("dcs.c", empty);
    write("dcs.y", empty);
    write("dcs.k", empty);
    write("dcs.m", empty + "0 setgray 50 0 50 80 rectfill\n");
    const fs::path tiff = art / "yellow.tif";
    ASSERT_EQ(std::system(("convert -size 100x80 xc:'cmyk(0,0,255,0)' -colorspace CMYK -depth 8 -density 72 "
                           "-units PixelsPerInch -compress None '" + tiff.string() + "'").c_str()),
              0);
    fs::path separated;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        const struct {
            fs::path file;
            int left, top;
        } placed[] = {{art / "cyan.eps", 72, 90}, {art / "dcs.eps", 200, 90}, {tiff, 72, 200}};
        for (const auto& p : placed) {
            SCOPED_TRACE(p.file.string());
            AddBox(0, 0, p.left, p.top, 100, 80, 1, kItemPictureBox);
            ItemRecord* box = GetNextItem(GetSpreadByIndex(1), false);
            ASSERT_NE(AsPictureBox(box), nullptr);
            box->flags |= 0x0001;  // no background
            ItemRecord* previous = CurrentItem;
            SetCurrentItem(box);
            EXPECT_EQ(GetPictureCommand(p.file.c_str()), 0);
            SetCurrentItem(previous);
        }
        separated = PrintNow(kJobSeparations, "placed_files");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    ASSERT_FALSE(separated.empty());
    EXPECT_TRUE(gMessages.empty());
    fs::copy_file(separated, fs::path(VENNAR_TEST_OUTPUT_DIR) / "placed_files_separated.ps",
                  fs::copy_options::overwrite_existing);
    const std::vector<std::string> plates = PlatesOf(separated);
    ASSERT_GE(plates.size(), 4u);
    // The TIFF's OPI comments place it where it prints on the paper (A4,
    // from its lower left): its box's inside, 72 to 172 across and 562 to
    // 642 up.
    const std::string job = ReadAll(separated);
    EXPECT_NE(job.find("%ZVKImageClip: rectangle 72 562 72 642 172 642 172 562 0 0 \n"), std::string::npos);
    EXPECT_NE(job.find("%ALDImagePosition: 72 562 72 642 172 642 172 562 \n"), std::string::npos);
    std::string messages;
    ASSERT_EQ(Ghostscript("-sDEVICE=pgmraw -r72 -sOutputFile=" + (root / "placed%d.pgm").string(), separated, &messages), 0)
        << messages;
    EXPECT_EQ(messages, "");
    Ghostscript("-sDEVICE=pnggray -r72 -sOutputFile=" +
                    (fs::path(VENNAR_TEST_OUTPUT_DIR) / "placed_files_plate%d.png").string(),
                separated, nullptr);
    // The inks each picture's area takes, by plate: inside each box, a
    // point of margin kept from its edges.
    for (std::size_t i = 0; i < plates.size(); ++i) {
        SCOPED_TRACE(plates[i]);
        const Image plate = ReadPgm(root / ("placed" + std::to_string(i + 1) + ".pgm"));
        ASSERT_GT(plate.width, 300);
        const int epsLeft = InkedIn(plate.pixels, plate.width, 75, 93, 120, 167);
        const int epsRight = InkedIn(plate.pixels, plate.width, 124, 93, 169, 167);
        const int dcsLeft = InkedIn(plate.pixels, plate.width, 203, 93, 248, 167);
        const int dcsRight = InkedIn(plate.pixels, plate.width, 252, 93, 297, 167);
        const int tiffArea = InkedIn(plate.pixels, plate.width, 75, 203, 169, 277);
        const bool cyan = plates[i] == "Cyan", magenta = plates[i] == "Magenta", yellow = plates[i] == "Yellow";
        EXPECT_EQ(epsLeft > 3000, cyan) << "the EPS's own cyan half";
        EXPECT_EQ(epsRight, 0);
        EXPECT_EQ(dcsLeft, 0) << "the DCS composite body never prints on a plate it has a file for";
        EXPECT_EQ(dcsRight > 3000, magenta) << "the DCS magenta plate file";
        EXPECT_EQ(tiffArea > 6000, yellow) << "the TIFF's yellow ink";
    }
}
// Settings chosen in the Print dialog by its panes print the same PostScript
// as the same settings put into the document directly and printed at once:
// separations with centred registration marks, a negative print and the
// error handler, at the resolution and frequency the Output pane shows; the
// creation date apart. Ghostscript renders it.
TEST_F(PrintJobProgramTest, SettingsChosenInTheDialogPrintAsTheSameSettingsSetDirectly) {
    static bool answered = false;
    static constexpr sys::IdleHook hook = [](void*) {
        const sys::WindowHandle active = sys::GetActiveWindow();
        if (!active || !sys::IsDialogWindow(active) || sys::GetWindowText(active) != "Print" || answered) return;
        answered = true;
        PushCurrentWindow(FindWindowIdForSystemWindow(active));
        auto onPane = [](std::int32_t page, auto work) {
            SelectTabPage(11, page);
            std::uint32_t pane = 0;
            GetTabPageWindow(11, page, &pane);
            PushCurrentWindow(pane);
            work();
            PopCurrentWindow();
        };
        auto check = [](std::int32_t item) {
            SetCheckBoxValue(item, 1);
            NotifyItemHit(item, kHitPressed, 0, nullptr);
        };
        onPane(0, [&] {
            check(4);  // Separations
            SelectListRow(6, 1);  // Registration: Centered
            NotifyItemHit(6, kHitSelectionChanged, 0, nullptr);
        });
        onPane(3, [&] {
            check(11);  // the error handler
            check(15);  // Negative Print
        });
        PopCurrentWindow();
        sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
    };
    // The text without its creation date.
    auto undated = [](const fs::path& ps) {
        std::string text = ReadAll(ps), out;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            if (text.compare(at, 15, "%%CreationDate:") != 0) out += text.substr(at, end - at);
            at = end;
        }
        return out;
    };
    std::string direct, chosen;
    fs::path dialogFile;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        AddBox(kColorBlack, 0.5, 72, 90, 200, 160);
        std::vector<std::uint8_t> kept(kPrintSettingsBlockSize);
        std::memcpy(kept.data(), DerefHandle(CurrentDocument->printSettings), kept.size());
        answered = false;
        sys::SetIdleHook(hook, nullptr);
        EXPECT_TRUE(RunPrintCommand(kPrintDialogFirstTab, kNoHandle, nullptr));
        sys::SetIdleHook(AnswerBoxes, nullptr);
        EXPECT_TRUE(answered);
        const std::vector<fs::path> files = Printed();
        ASSERT_EQ(files.size(), 1u);
        dialogFile = root / "chosen_in_dialog.ps";
        fs::rename(files[0], dialogFile);
        fs::copy_file(dialogFile, fs::path(VENNAR_TEST_OUTPUT_DIR) / "print_job_chosen_in_dialog.ps",
                      fs::copy_options::overwrite_existing);
        chosen = undated(dialogFile);
        // The document's settings as they were, with the same choices.
        const auto* shown = DerefHandleAs<const PrintSettingsRecord>(CurrentDocument->printSettings);
        const std::uint16_t resolution = shown->resolution;
        const Fixed frequency = shown->frequency;
        std::memcpy(DerefHandle(CurrentDocument->printSettings), kept.data(), kept.size());
        auto* block = DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
        block->resolution = resolution;
        block->frequency = frequency;
        const fs::path printed =
            PrintNow(kJobSeparations | (1u << 9) | kJobNegative | kJobErrorHandler, "set_directly");
        if (!printed.empty()) direct = undated(printed);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(steps);
    EXPECT_TRUE(gMessages.empty());
    ASSERT_FALSE(direct.empty());
    EXPECT_NE(direct.find("%%PlateColor: Black"), std::string::npos) << "separated";
    EXPECT_TRUE(direct == chosen) << "the two jobs differ";
    if (std::system("gs --version > /dev/null 2>&1") == 0 && !dialogFile.empty()) {
        std::string messages;
        EXPECT_EQ(Ghostscript("-sDEVICE=nullpage", dialogFile, &messages), 0) << messages;
    }
}
}  // namespace
}  // namespace e2e
