// Books in the real program: a new book's palette takes chapters that
// number on from each other, refuses a second chapter of the same file
// name, shows a chapter opened from it as open and numbered by the book,
// passes the master on when the master is removed, comes back as saved,
// and prints its chapters one job after another with the first one's
// dialog only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "callbacks/callback_registry.h"
#include "files/books/book_messages.h"
#include "files/books/book_printing.h"
#include "files/books/book_sync.h"
#include "files/books/books.h"
#include "files/conversion_notice.h"
#include "files/document_opening.h"
#include "platform/file_manager.h"
#include "platform/message_parameters.h"
#include "ui/file_dialogs.h"
#include "files/books/chapter_numbering.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/page_sections.h"
#include "scripted_program.h"
#include "shell/book_palette.h"
#include "shell/document_window.h"
#include "system/controls/control_messages.h"
#include "ui/alert_answers.h"
#include "ui/document_windows.h"
#include "model/group.h"
#include "model/item_delete.h"
#include "shell/frame_window.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/dialog.h"
#include "system/window/input.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/style_records.h"
#include "typography/list_building.h"
#include "typography/missing_fonts.h"
#include "typography/style_tables.h"
#include "page_points.h"
#include "typography/lists_palette.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> gMessages;  // codes of the error reporter
std::vector<std::string> gMessageTexts;
std::vector<std::int16_t> gAlerts;    // alert ids
// Whether the conversion notice was still up, and the ticks since gStart,
// when each message was shown.
std::vector<bool> gNoticeUp;
std::vector<std::uint32_t> gShownAfter;
std::uint32_t gStart = 0;
std::int16_t Answer(const AlertQuestion& question) {
    gNoticeUp.push_back(IsConversionNoticeOpen());
    gShownAfter.push_back(GetTickCount60() - gStart);
    if (question.code != 0) gMessageTexts.push_back(question.text ? question.text : "");
    if (question.code != 0) gMessages.push_back(question.code);
    else gAlerts.push_back(question.alertId);
    return 1;
}

std::vector<bool> gPrintDialogs;
std::int16_t gContinuation = 0;
bool FakePrint(bool withDialog) {
    gPrintDialogs.push_back(withDialog);
    gContinuation = 3;  // the job completed
    return true;
}
std::int16_t* Continuation() { return &gContinuation; }

// A print command that records each job: whether it showed its dialog, the
// page range its document's print record asks for, and the document's path;
// the job numbered `gCancelJob` (from 1) does not complete.
struct PrintedJob {
    bool withDialog;
    std::int16_t first, last;
    std::string path;
};
std::vector<PrintedJob> gJobs;
std::size_t gCancelJob = 0;
bool RecordingPrint(bool withDialog) {
    PrintedJob job{withDialog, 0, 0, DocumentPathOfSlot(CurrentDocumentSlot)};
    Handle& record = CurrentDocument->printHandle;
    if (record == kNoHandle || GetHandleSize(record) < 80) {
        // The first job's Print dialog leaves a whole record on its document.
        if (record != kNoHandle) FreeHandle(record);
        record = AllocateHandleClear(80);
        const std::int16_t from = 2, to = 3;
        std::memcpy(DerefHandleAs<std::uint8_t>(CurrentDocument->printHandle) + 22, &from, 2);
        std::memcpy(DerefHandleAs<std::uint8_t>(CurrentDocument->printHandle) + 24, &to, 2);
    }
    std::memcpy(&job.first, DerefHandleAs<std::uint8_t>(CurrentDocument->printHandle) + 22, 2);
    std::memcpy(&job.last, DerefHandleAs<std::uint8_t>(CurrentDocument->printHandle) + 24, 2);
    gJobs.push_back(job);
    if (gJobs.size() == gCancelJob) {
        // As the print job's end does for a chapter's job that did not complete.
        ContinueBookPrinting(1);
        gContinuation = 0;
        return true;
    }
    gContinuation = 3;
    return true;
}

class BooksProgramTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(&Answer);
        gMessages.clear();
        gMessageTexts.clear();
        gAlerts.clear();
        folder_ = root / "books";
        fs::create_directories(folder_ / "other");
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // A new document of `pages` pages saved at the path and closed.
    void ChapterSteps(std::vector<std::function<void()>>& steps, const fs::path& path, std::int16_t pages) {
        NewDocumentSteps(steps);
        steps.push_back([path, pages] {
            ASSERT_NE(CurrentDocument, nullptr);
            if (pages > 1) ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(pages - 1), 0, nullptr));
            ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
            CloseDocWindow(GetActiveDocumentWindow(), 0);
        });
    }
    static std::vector<std::string> Pages(const BookRecord* book) {
        std::vector<std::string> texts;
        for (const ChapterRecord& record : book->chapters) texts.push_back(ChapterPagesText(record));
        return texts;
    }
    static std::vector<std::string> Statuses(const BookRecord* book) {
        std::vector<std::string> texts;
        for (const ChapterRecord& record : book->chapters) texts.push_back(ChapterStatusText(record));
        return texts;
    }
    static void Select(BookRecord* book, std::int32_t row) {
        const sys::WindowHandle list = sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList);
        sys::SendWindowMessage(list, sys::kListSetSel, 0, -1);
        sys::SendWindowMessage(list, sys::kListSetSel, 1, row);
    }

    fs::path folder_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(BooksProgramTest, ChaptersNumberOnOpenAndPrintInTurn) {
    const std::string bookPath = (folder_ / "Manual.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd", three = folder_ / "three.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 10);
    ChapterSteps(steps, two, 5);
    ChapterSteps(steps, three, 7);
    ChapterSteps(steps, folder_ / "other" / "two.zvd", 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_NE(book->window, 0u);
        EXPECT_EQ(sys::GetWindowText(static_cast<sys::WindowHandle>(book->window)), "Manual.zvb");
        for (const fs::path& path : {one, two, three}) EXPECT_EQ(AddChapter(book, path.string(), -1), 0);
        EXPECT_EQ(Pages(book), (std::vector<std::string>{"1-10", "11-15", "16-22"}));
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Available", "Available"}));
        EXPECT_EQ(FindMasterChapter(*book), 0);
        // The chapter documents were closed again after being added.
        EXPECT_EQ(FindDocumentSlotByPath(two.string()), -1);
        // A file of the same name from another folder.
        EXPECT_EQ(AddChapter(book, (folder_ / "other" / "two.zvd").string(), -1), kResultCancelled);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChapterExists});
        EXPECT_EQ(book->chapters.size(), 3u);
        SaveBook(book);
    });
    steps.push_back([&] {
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        // A double click opens the chapter, numbered by the book.
        Select(book, 1);
        OpenSelectedChapters(book);
        EXPECT_EQ(Statuses(book)[1], "Open");
        const std::int16_t slot = FindDocumentSlotByPath(two.string());
        ASSERT_GE(slot, 0);
        SetCurrentDocument(slot);
        const PageEntry* first = FindPageEntry(1, false);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->sectionNumber, 11);
        EXPECT_TRUE(first->pageFlags & kPageBookChapterStart);
        EXPECT_TRUE(HasTaggedData(0, kTaggedDocument, kOpenChapterTag));
        // Saving keeps the open-chapter mark out of the file and on the document.
        MarkDocumentModified();
        ASSERT_EQ(SaveDocument(), 0);
        std::ifstream in(two, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find("VZBO"), std::string::npos);
        EXPECT_NE(bytes.find("VZSS"), std::string::npos);
        SetCurrentDocument(slot);
        EXPECT_TRUE(HasTaggedData(0, kTaggedDocument, kOpenChapterTag));
        CloseDocWindow(GetDocumentWindowHandle(slot), 0);
        EXPECT_EQ(Statuses(book)[1], "Available");
    });
    steps.push_back([&] {
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        // Two chapters, the first one's dialog only; the second prints all its pages.
        gPrintDialogs.clear();
        SetBookPrintHooks({&FakePrint, &Continuation});
        Select(book, 1);
        sys::SendWindowMessage(sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList),
                               sys::kListSetSel, 1, 2);
        PrintBookChapters(book, false);
        EXPECT_EQ(Statuses(book)[1], "Printing");
        EXPECT_EQ(Statuses(book)[2], "Printing");
        while (IsBookPrinting() && gContinuation == 3) {
            gContinuation = 0;
            ContinueBookPrinting(0);
        }
        EXPECT_FALSE(IsBookPrinting());
        EXPECT_EQ(gPrintDialogs, (std::vector<bool>{true, false}));
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Available", "Available"}));
        EXPECT_EQ(FindDocumentSlotByPath(three.string()), -1);
    });
    steps.push_back([&] {
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        // Removing the master passes the mark to the first chapter left.
        Select(book, 0);
        RemoveChaptersCommand(book);
        ASSERT_EQ(book->chapters.size(), 2u);
        EXPECT_EQ(FindMasterChapter(*book), 0);
        EXPECT_EQ(Pages(book), (std::vector<std::string>{"1-5", "6-12"}));
        sys::SendWindowMessage(static_cast<sys::WindowHandle>(book->window), sys::kMessageClose, 0, 0);
        EXPECT_EQ(FindOpenBook(bookPath), nullptr);
    });
    steps.push_back([&] {
        // The book comes back as it was left.
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, bookPath.c_str(), sizeof reply.path - 1);
        ASSERT_EQ(OpenBook(reply), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->chapters.size(), 2u);
        EXPECT_STREQ(book->chapters[0].path, two.string().c_str());
        EXPECT_EQ(Pages(book), (std::vector<std::string>{"1-5", "6-12"}));
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Available"}));
        // Opening it again only brings its palette forward.
        ASSERT_EQ(OpenBook(reply), 0);
        EXPECT_EQ(CountOpenBooks(), 1);
    });
    RunScript(steps);
}

TEST_F(BooksProgramTest, SynchronizeGivesAClosedChapterTheMastersStyleAndClosesItAgain) {
    const std::string bookPath = (folder_ / "Styles.zvb").string();
    const fs::path master = folder_ / "master.zvd", chapter = folder_ / "chapter.zvd";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        // The master's Normal is centred.
        ASSERT_NE(CurrentDocument->paragraphStyles, kNoHandle);
        DerefHandleAs<std::uint8_t>(CurrentDocument->paragraphStyles)[96 + 3] = 1;
        ASSERT_EQ(SaveDocumentToPath(master.string()), 0);
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    ChapterSteps(steps, chapter, 2);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, master.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, chapter.string(), -1), 0);
        const auto written = fs::last_write_time(chapter);
        gAlerts.clear();
        SynchronizeBook(book);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{513});  // the question, and no failure
        EXPECT_EQ(FindDocumentSlotByPath(chapter.string()), -1) << "closed again";
        EXPECT_EQ(FindDocumentSlotByPath(master.string()), -1);
        EXPECT_NE(fs::last_write_time(chapter), written) << "saved";
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Available"}));
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, chapter.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        const std::int16_t slot = FindDocumentSlotByPath(chapter.string());
        ASSERT_GE(slot, 0);
        SetCurrentDocument(slot);
        EXPECT_EQ(DerefHandleAs<std::uint8_t>(CurrentDocument->paragraphStyles)[96 + 3], 1);
        CloseDocWindow(GetDocumentWindowHandle(slot), 0);
    });
    RunScript(steps);
}

TEST_F(BooksProgramTest, EscapeStopsSynchronizeBeforeTheNextChapter) {
    const std::string bookPath = (folder_ / "Stopped.zvb").string();
    const fs::path master = folder_ / "master.zvd", chapter = folder_ / "chapter.zvd";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        DerefHandleAs<std::uint8_t>(CurrentDocument->paragraphStyles)[96 + 3] = 1;
        ASSERT_EQ(SaveDocumentToPath(master.string()), 0);
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    ChapterSteps(steps, chapter, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, master.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, chapter.string(), -1), 0);
        const auto written = fs::last_write_time(chapter);
        gAlerts.clear();
        gMessages.clear();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageKeyDown, sys::kKeyEscape, 0);
        SynchronizeBook(book);
        EXPECT_EQ(fs::last_write_time(chapter), written) << "the chapter was left alone";
        EXPECT_TRUE(gMessages.empty()) << "nothing is reported";
        EXPECT_EQ(FindDocumentSlotByPath(master.string()), -1) << "the master is closed again";
    });
    RunScript(steps);
}

TEST_F(BooksProgramTest, ClosingABookAsksOnceThenEachChapterAsksToSave) {
    const std::string bookPath = (folder_ / "Short.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 2);
    ChapterSteps(steps, two, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, one.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, two.string(), -1), 0);
        Select(book, 0);
        OpenSelectedChapters(book);
        ASSERT_GE(FindDocumentSlotByPath(one.string()), 0);
        SetCurrentDocument(FindDocumentSlotByPath(one.string()));
        // A page more in the open chapter: the chapters after it number on.
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        BookPagesChanged();
        EXPECT_EQ(ChapterPagesText(book->chapters[0]), "1-3");
        EXPECT_EQ(ChapterPagesText(book->chapters[1]), "4");
        gAlerts.clear();
        gMessages.clear();
        sys::SendWindowMessage(static_cast<sys::WindowHandle>(book->window), sys::kMessageClose, 0, 0);
        // The book's own question, then the chapter's save question.
        ASSERT_GE(gAlerts.size(), 2u);
        EXPECT_EQ(gAlerts[0], 513);
        EXPECT_NE(gAlerts[1], 513);
        EXPECT_EQ(FindDocumentSlotByPath(one.string()), -1);
        EXPECT_EQ(FindOpenBook(bookPath), nullptr);
    });
    RunScript(steps);
}

TEST_F(BooksProgramTest, AMasterWithAMissingFontIsClosedAgainAndNoChapterTouched) {
    const std::string bookPath = (folder_ / "Fonts.zvb").string();
    const fs::path master = folder_ / "master.zvd", chapter = folder_ / "chapter.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, master, 1);
    ChapterSteps(steps, chapter, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, master.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, chapter.string(), -1), 0);
        const auto written = fs::last_write_time(chapter);
        // The master's character style stands on a font this computer lacks.
        SetBookHooksSuppressed(true);
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, master.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        SetBookHooksSuppressed(false);
        const std::int16_t slot = FindDocumentSlotByPath(master.string());
        ASSERT_GE(slot, 0);
        SetCurrentDocument(slot);
        ASSERT_NE(CurrentDocument->characterStyles, kNoHandle);
        const std::int16_t missing = -3;
        std::memcpy(DerefHandleAs<std::uint8_t>(CurrentDocument->characterStyles) + 84, &missing, 2);
        ASSERT_EQ(SaveDocument(), 0);
        CloseDocWindow(GetDocumentWindowHandle(slot), 2);
        ASSERT_EQ(FindDocumentSlotByPath(master.string()), -1);
        gMessages.clear();
        SynchronizeBook(book);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{176});
        EXPECT_EQ(fs::last_write_time(chapter), written);
        EXPECT_EQ(FindDocumentSlotByPath(master.string()), -1) << "the master is closed again";
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Available"}));
    });
    RunScript(steps);
}

TEST_F(BooksProgramTest, PrintChaptersKeepsOpenChaptersOpenAndEndsCleanly) {
    const std::string bookPath = (folder_ / "Printed.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd", gone = folder_ / "gone.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 3);
    ChapterSteps(steps, two, 2);
    ChapterSteps(steps, gone, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        for (const fs::path& path : {one, two, gone}) ASSERT_EQ(AddChapter(book, path.string(), -1), 0);
        fs::remove(gone);
        SetBookPrintHooks({&RecordingPrint, &Continuation});
        auto print = [&](bool eachWithDialog) {
            gJobs.clear();
            gMessages.clear();
            PrintBookChapters(book, eachWithDialog);
            while (IsBookPrinting() && gContinuation == 3) {
                gContinuation = 0;
                ContinueBookPrinting(0);
            }
            EXPECT_FALSE(IsBookPrinting());
            EXPECT_EQ(Statuses(book)[0], "Open") << "open before, open after";
            EXPECT_EQ(FindDocumentSlotByPath(two.string()), -1) << "opened for printing, closed again";
            for (const std::string& status : Statuses(book)) EXPECT_NE(status, "Printing");
        };

        // The first chapter open beforehand; Alt: every chapter its own dialog;
        // the missing one reported and selected.
        Select(book, 0);
        OpenSelectedChapters(book);
        ASSERT_EQ(Statuses(book)[0], "Open");
        sys::SendWindowMessage(sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList),
                               sys::kListSetSel, 0, -1);
        gCancelJob = 0;
        print(true);
        ASSERT_EQ(gJobs.size(), 2u);
        EXPECT_TRUE(gJobs[0].withDialog);
        EXPECT_TRUE(gJobs[1].withDialog);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChapterNotPrinted});
        const sys::WindowHandle list = sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList);
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetSel, 2, 0), 1) << "the chapter that did not print";

        // No Alt: the second job takes the first one's record for all its pages.
        sys::SendWindowMessage(list, sys::kListSetSel, 0, -1);
        sys::SendWindowMessage(list, sys::kListSetSel, 1, 0);
        sys::SendWindowMessage(list, sys::kListSetSel, 1, 1);
        print(false);
        ASSERT_EQ(gJobs.size(), 2u);
        EXPECT_TRUE(gJobs[0].withDialog);
        EXPECT_FALSE(gJobs[1].withDialog);
        EXPECT_EQ(gJobs[1].first, 1);
        EXPECT_EQ(gJobs[1].last, 9999);
        EXPECT_TRUE(gMessages.empty());

        // The second job cancelled: book printing ends, nothing reported.
        gCancelJob = 2;
        print(false);
        EXPECT_EQ(gJobs.size(), 2u);
        EXPECT_TRUE(gMessages.empty());
        gCancelJob = 0;

        // Two chapters that cannot be opened: the plural message.
        fs::remove(two);
        sys::SendWindowMessage(list, sys::kListSetSel, 0, -1);
        print(false);
        EXPECT_EQ(gJobs.size(), 1u);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChaptersNotPrinted});
    });
    // The missing chapters' Locate dialogs, answered with Cancel while printing waits in them.
    for (int dialog = 0; dialog < 3; ++dialog)
        steps.push_back([] {
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (sys::IsDialogWindow(active)) sys::InjectKeyStroke(sys::kKeyEscape);
        });
    RunScript(steps);
}

TEST_F(BooksProgramTest, ChaptersThatCannotSynchronizeAreReportedAndSelected) {
    const std::string bookPath = (folder_ / "Gaps.zvb").string();
    const fs::path master = folder_ / "master.zvd", one = folder_ / "one.zvd", two = folder_ / "two.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, master, 1);
    ChapterSteps(steps, one, 1);
    ChapterSteps(steps, two, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        for (const fs::path& path : {master, one, two}) ASSERT_EQ(AddChapter(book, path.string(), -1), 0);
        const sys::WindowHandle palette = static_cast<sys::WindowHandle>(book->window);
        const sys::WindowHandle list = sys::GetDialogItem(palette, kBookList);
        fs::remove(one);
        gMessages.clear();
        SynchronizeBook(book);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChapterNotSynchronized});
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetSel, 1, 0), 1) << "the chapter that failed";
        EXPECT_EQ(sys::SendWindowMessage(list, sys::kListGetSel, 2, 0), 0);
        fs::remove(two);
        sys::SendWindowMessage(list, sys::kListSetSel, 0, -1);
        gMessages.clear();
        SynchronizeBook(book);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChaptersNotSynchronized});

        // At 1,000 chapters Add Chapter is disabled; below, enabled.
        const sys::WindowHandle add = sys::GetDialogItem(palette, kBookAddButton);
        EXPECT_TRUE(sys::IsWindowEnabled(add));
        const ChapterRecord filler = book->chapters.back();
        book->chapters.resize(kMaxBookChapters, filler);
        for (std::size_t row = 3; row < book->chapters.size(); ++row) book->chapters[row].sectionStarts = kNoHandle;
        GetBookPaletteHooks().rowsChanged(book);
        EXPECT_FALSE(sys::IsWindowEnabled(add));
        book->chapters.resize(3);
        GetBookPaletteHooks().rowsChanged(book);
        EXPECT_TRUE(sys::IsWindowEnabled(add));
    });
    // The missing chapters' Locate dialogs, answered with Cancel.
    for (int dialog = 0; dialog < 3; ++dialog)
        steps.push_back([] {
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (sys::IsDialogWindow(active)) sys::InjectKeyStroke(sys::kKeyEscape);
        });
    RunScript(steps);
}

TEST_F(BooksProgramTest, DocumentsOpenedAndSavedOutsideThePaletteAreFollowed) {
    const std::string bookPath = (folder_ / "Followed.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd", copy = folder_ / "copy.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 2);
    ChapterSteps(steps, two, 3);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, one.string(), -1), 0);
        // A document open in its window becomes a chapter and stays open.
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, two.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        ASSERT_EQ(AddChapter(book, two.string(), -1), 0);
        EXPECT_EQ(Statuses(book), (std::vector<std::string>{"Available", "Open"}));
        EXPECT_EQ(Pages(book), (std::vector<std::string>{"1-2", "3-5"}));
        std::int16_t slot = FindDocumentSlotByPath(two.string());
        ASSERT_GE(slot, 0);
        SetCurrentDocument(slot);
        EXPECT_TRUE(HasTaggedData(0, kTaggedDocument, kOpenChapterTag));
        {
            std::ifstream in(two, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes.find("VZBO"), std::string::npos);
        }
        // Saved under another name: no longer the chapter.
        ASSERT_EQ(SaveDocumentToPath(copy.string()), 0);
        EXPECT_EQ(Statuses(book)[1], "Available");
        SetCurrentDocument(slot);
        EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kOpenChapterTag));
        CloseDocWindow(GetDocumentWindowHandle(slot), 0);
        // A chapter opened by Open, not from the palette, shows as open.
        ASSERT_TRUE(FillFileDialogReply(&reply, one.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        EXPECT_EQ(Statuses(book)[0], "Open");
        slot = FindDocumentSlotByPath(one.string());
        ASSERT_GE(slot, 0);
        CloseDocWindow(GetDocumentWindowHandle(slot), 0);
        EXPECT_EQ(Statuses(book)[0], "Available");
    });
    RunScript(steps);
}

// The operations of the messages sent to the book's peers.
std::vector<std::int32_t> gSentOperations;
std::int16_t RecordSent(std::int32_t, const std::uint8_t* data, std::int32_t size) {
    std::int32_t operation = -1;
    if (size >= 12) std::memcpy(&operation, data + 8, 4);
    gSentOperations.push_back(operation);
    return 0;
}

// The palette's list is its item 1 and the commands are icon buttons; a
// double click in the list opens a chapter and announces it, a second one
// only brings it forward; a same-named file is refused with its document's
// title and not left open; a removed chapter's first page starts no section.
TEST_F(BooksProgramTest, ThePaletteListOpensChaptersAndRemovingEndsTheFirstPagesSection) {
    const std::string bookPath = (folder_ / "Rows.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd", same = folder_ / "other" / "one.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 2);
    ChapterSteps(steps, two, 3);
    ChapterSteps(steps, same, 1);
    steps.push_back([&] {
        // The author of two.zvd starts a section of his own on its first page.
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, two.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        ASSERT_TRUE(SetSection(1, 5, 2, "A-"));
        MarkDocumentModified();
        ASSERT_EQ(SaveDocument(), 0);
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        const auto palette = static_cast<sys::WindowHandle>(book->window);
        const sys::WindowHandle list = sys::GetDialogItem(palette, 1);
        ASSERT_NE(list, 0u);
        EXPECT_EQ(sys::GetWindowClassName(list), sys::kListBoxClass);
        for (std::uint32_t id : {kBookAddButton, kBookPrintButton, kBookSynchronizeButton, kBookRemoveButton,
                                 kBookDownButton, kBookUpButton})
            EXPECT_NE(sys::SendWindowMessage(sys::GetDialogItem(palette, id), sys::kButtonGetImage, sys::kImageIcon, 0), 0)
                << "button " << id << " shows its icon";
        ASSERT_EQ(AddChapter(book, one.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, two.string(), -1), 0);
        EXPECT_EQ(Pages(book), (std::vector<std::string>{"1-2", "A-V*-A-VII*"}));

        gMessages.clear();
        gMessageTexts.clear();
        EXPECT_EQ(AddChapter(book, same.string(), -1), kResultCancelled);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageChapterExists});
        ASSERT_EQ(gMessageTexts.size(), 1u);
        EXPECT_EQ(gMessageTexts[0], "Chapter \"one.zvd\" already exists in this book. All chapter names must be unique.");
        EXPECT_EQ(FindDocumentSlotByPath(same.string()), -1) << "the document opened for the check is closed again";

        AddBookPeer({book, 7});
        SetBookMessageSender(&RecordSent);
        gSentOperations.clear();
        Select(book, 0);
        sys::SetFocusWindow(list);
        sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(1, sys::kListDoubleClick),
                               static_cast<sys::LParam>(list));
        EXPECT_EQ(Statuses(book)[0], "Open");
        EXPECT_EQ(gSentOperations, std::vector<std::int32_t>{kBookChapterOpened});
        gSentOperations.clear();
        Select(book, 0);
        sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(1, sys::kListDoubleClick),
                               static_cast<sys::LParam>(list));
        EXPECT_TRUE(gSentOperations.empty()) << "a chapter already open is only brought forward";
        CloseDocWindow(GetDocumentWindowHandle(FindDocumentSlotByPath(one.string())), 0);

        Select(book, 1);
        RemoveChaptersCommand(book);
        SetBookMessageSender(nullptr);
        ASSERT_EQ(book->chapters.size(), 1u);
    });
    steps.push_back([&] {
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, two.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        const PageEntry* first = FindPageEntry(1, false);
        ASSERT_NE(first, nullptr);
        EXPECT_LE(first->numberFormat, 0) << "page 1 starts no section after the chapter left the book";
        EXPECT_FALSE(HasTaggedData(0, kTaggedDocument, kBookNumberingTag));
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    RunScript(steps);
}

// Add Chapter with a document already open in its window brings that
// window forward, as opening the document again would.
TEST_F(BooksProgramTest, AddingAnOpenDocumentBringsItsWindowForward) {
    const std::string bookPath = (folder_ / "Forward.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 1);
    ChapterSteps(steps, two, 1);
    steps.push_back([&] {
        for (const fs::path& path : {one, two}) {
            FileDialogReply reply{};
            ASSERT_TRUE(FillFileDialogReply(&reply, path.string().c_str(), nullptr));
            reply.good = 1;
            ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        }
        const std::int16_t slot = FindDocumentSlotByPath(one.string());
        ASSERT_GE(slot, 0);
        ASSERT_NE(GetActiveDocumentWindow(), GetDocumentWindowHandle(slot)) << "two.zvd's window is in front";
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, one.string(), -1), 0);
        EXPECT_EQ(GetActiveDocumentWindow(), GetDocumentWindowHandle(slot));
        EXPECT_EQ(Statuses(book), std::vector<std::string>{"Open"});
        for (const fs::path& path : {one, two})
            CloseDocWindow(GetDocumentWindowHandle(FindDocumentSlotByPath(path.string())), 0);
    });
    RunScript(steps);
}

// A module that opens the chapters it is asked for whose file is named
// `gModuleOpens`; the paths it was asked for.
std::string gModuleOpens;
std::vector<std::string> gModuleAsked;
std::uint32_t OpenModuleChapter(void* data) {
    auto* request = static_cast<ModuleChapterRecord*>(data);
    gModuleAsked.push_back(request->path ? request->path : "");
    if (gModuleAsked.back().ends_with("/" + gModuleOpens)) request->resultWord = 1;
    return 0;
}

// A double click on two rows, the first of which a module opens: both are
// announced as opened and the second is opened here as well.
TEST_F(BooksProgramTest, ADoubleClickGoesOnPastAChapterAModuleOpened) {
    const std::string bookPath = (folder_ / "Module.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 1);
    ChapterSteps(steps, two, 1);
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(AddChapter(book, one.string(), -1), 0);
        ASSERT_EQ(AddChapter(book, two.string(), -1), 0);

        ASSERT_TRUE(CallbackRegistryExists());
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(kCallbackOpenModuleChapter, OpenModuleChapter, kSubscriptionActive, 100, &tag), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        gModuleOpens = "one.zvd";
        gModuleAsked.clear();
        AddBookPeer({book, 7});
        SetBookMessageSender(&RecordSent);
        gSentOperations.clear();
        gMessages.clear();

        Select(book, 0);
        const auto palette = static_cast<sys::WindowHandle>(book->window);
        const sys::WindowHandle list = sys::GetDialogItem(palette, kBookList);
        sys::SendWindowMessage(list, sys::kListSetSel, 1, 1);
        sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(kBookList, sys::kListDoubleClick),
                               static_cast<sys::LParam>(list));
        SetBookMessageSender(nullptr);
        DeactivateSubscriptions(kCallbackOpenModuleChapter, 0, 100);

        EXPECT_EQ(gModuleAsked, (std::vector<std::string>{one.string(), two.string()}));
        EXPECT_EQ(gSentOperations, (std::vector<std::int32_t>{kBookChapterOpened, kBookChapterOpened}));
        EXPECT_TRUE(gMessages.empty());
        EXPECT_EQ(FindDocumentSlotByPath(one.string()), -1) << "the module's chapter is not opened here";
        EXPECT_EQ(Statuses(book)[1], "Open");
        const std::int16_t slot = FindDocumentSlotByPath(two.string());
        ASSERT_GE(slot, 0);
        CloseDocWindow(GetDocumentWindowHandle(slot), 0);
    });
    RunScript(steps);
}

// The chapters' file names, two letters each, in book order.
std::string Order(const BookRecord* book) {
    std::string order;
    for (const ChapterRecord& record : book->chapters) order += ChapterFileName(record.path).substr(0, 2);
    return order;
}
std::vector<std::int32_t> SelectedRows(const BookRecord* book) {
    const sys::WindowHandle list = sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList);
    std::vector<std::int32_t> rows(4, -1);
    const auto count = sys::SendWindowMessage(list, sys::kListGetSelItems, 4, reinterpret_cast<sys::LParam>(rows.data()));
    rows.resize(static_cast<std::size_t>(std::max<sys::LResult>(0, count)));
    return rows;
}
void Press(const BookRecord* book, std::uint32_t id) {
    const auto palette = static_cast<sys::WindowHandle>(book->window);
    sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(id, sys::kButtonClicked),
                           static_cast<sys::LParam>(sys::GetDialogItem(palette, id)));
}
bool Enabled(const BookRecord* book, std::uint32_t id) {
    return sys::IsWindowEnabled(sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), id));
}

// The palette's Move buttons keep the moved chapter selected, so that a
// second press moves it on, and answer their keys; a click in the "M"
// column of the selected row makes it the master; removing the selected
// chapter leaves no row selected and Remove, Move Up and Move Down disabled.
TEST_F(BooksProgramTest, AMovedChapterStaysSelectedAndARemovedOneLeavesNoSelection) {
    const std::string bookPath = (folder_ / "Order.zvb").string();
    const fs::path one = folder_ / "one.zvd", two = folder_ / "two.zvd", three = folder_ / "three.zvd";
    std::vector<std::function<void()>> steps;
    ChapterSteps(steps, one, 1);
    ChapterSteps(steps, two, 1);
    ChapterSteps(steps, three, 1);
    BookRecord* book = nullptr;
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        for (const fs::path& chapter : {one, two, three}) ASSERT_EQ(AddChapter(book, chapter.string(), -1), 0);
        Select(book, 2);
        Press(book, kBookUpButton);
        EXPECT_EQ(Order(book), "onthtw");
        EXPECT_EQ(SelectedRows(book), std::vector<std::int32_t>{1}) << "the moved chapter stays selected";
        Press(book, kBookUpButton);
        EXPECT_EQ(Order(book), "thontw") << "a second press moves the same chapter on";
        EXPECT_EQ(SelectedRows(book), std::vector<std::int32_t>{0});
        EXPECT_FALSE(Enabled(book, kBookUpButton)) << "the first row cannot move up";
        EXPECT_TRUE(Enabled(book, kBookDownButton));
        Press(book, kBookDownButton);
        EXPECT_EQ(Order(book), "onthtw");
        EXPECT_EQ(SelectedRows(book), std::vector<std::int32_t>{1});
        // The buttons answer their keys too: Alt+U is Move Chapter Up.
        const auto palette = static_cast<sys::WindowHandle>(book->window);
        sys::SetActiveWindow(palette);
        sys::SetFocusWindow(sys::GetDialogItem(palette, kBookList));
    });
    steps.push_back([] { sys::InjectKeyStroke('U', 4); });
    steps.push_back([&] {
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(Order(book), "thontw") << "Alt+U moves the selected chapter up";
        Press(book, kBookDownButton);
        ASSERT_EQ(Order(book), "onthtw");

        // A click in the "M" column of the row already selected makes it the master.
        const sys::WindowHandle list = sys::GetDialogItem(static_cast<sys::WindowHandle>(book->window), kBookList);
        ASSERT_EQ(FindMasterChapter(*book), 0);
        const sys::LParam mColumn = sys::MakeLong(6, 16 + 8);
        sys::SendWindowMessage(list, sys::kMessageLeftButtonDown, sys::kMouseKeyLeft, mColumn);
        sys::SendWindowMessage(list, sys::kMessageLeftButtonUp, 0, mColumn);
        EXPECT_EQ(FindMasterChapter(*book), 1);
        EXPECT_EQ(Order(book), "onthtw") << "a click in the M column drags nothing";

        Select(book, 1);
        Press(book, kBookRemoveButton);
        EXPECT_EQ(Order(book), "ontw");
        EXPECT_TRUE(SelectedRows(book).empty()) << "no other chapter takes the removed one's selection";
        EXPECT_FALSE(Enabled(book, kBookRemoveButton));
        EXPECT_FALSE(Enabled(book, kBookUpButton));
        EXPECT_FALSE(Enabled(book, kBookDownButton));
    });
    RunScript(steps);
}

// A book of the older layout (its first word not zero) shows the conversion
// notice for two seconds, then 141; the file is left as it was.
TEST_F(BooksProgramTest, AnOlderLayoutShowsTheNoticeThenIsRefusedAndLeftAlone) {
    const fs::path path = folder_ / "Older.zvb";
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        std::string bytes("\x00\x0B", 2);
        bytes += std::string(104, 'x');
        std::ofstream(path, std::ios::binary) << bytes;
        gNoticeUp.clear();
        gShownAfter.clear();
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, path.c_str(), sizeof reply.path - 1);
        gStart = GetTickCount60();
        EXPECT_EQ(OpenBook(reply), kMessageBookDamaged);
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kMessageBookDamaged});
        ASSERT_EQ(gShownAfter.size(), 1u);
        EXPECT_GE(gShownAfter[0], 120u) << "the notice stays two seconds before the error";
        EXPECT_FALSE(gNoticeUp[0]) << "and is gone when the error shows";
        EXPECT_EQ(FindOpenBook(path.string()), nullptr);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), bytes) << "nothing is written back";
    });
    RunScript(steps);
}

// The visible notice of another writer (dialog 180), or 0.
sys::WindowHandle BusyNotice() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::IsWindowVisible(w) && sys::IsDialogWindow(w) &&
            sys::GetWindowText(sys::GetDialogItem(w, 10)).rfind("Another user is saving", 0) == 0)
            return w;
    return 0;
}
std::uint32_t gNoticeSeenAfter = 0;
int gReleaseHeld = -1;  // the pipe whose closing lets the other process go

// Another process holds the book file as its lock while this copy saves:
// notice 180 comes after two seconds, and Escape ends the wait with the
// book unwritten and still changed.
TEST_F(BooksProgramTest, SavingWhileAnotherProcessHoldsTheBookShowsTheNoticeUntilEscape) {
    const std::string bookPath = (folder_ / "Held.zvb").string();
    // The other process is made before the program starts its threads, and
    // takes the book file when told to.
    int go[2], ready[2], release[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(go[1]);
        close(ready[0]);
        close(release[1]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(1);
        std::int16_t held = 0;
        byte = OpenFileReference(0, kRootDirectoryId, bookPath.c_str(), kPermissionReadWrite, &held) == 0;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        if (read(release[0], &byte, 1) < 0) _exit(3);  // until the test lets go
        _exit(0);
    }
    ASSERT_GT(other, 0);
    close(go[0]);
    close(ready[1]);
    close(release[0]);
    gReleaseHeld = release[1];
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        ASSERT_EQ(CreateNewBookAtPath(bookPath), 0);
        BookRecord* book = FindOpenBook(bookPath);
        ASSERT_NE(book, nullptr);
        char held = 1;
        ASSERT_EQ(write(go[1], &held, 1), 1);
        held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, 1) << "the other process could not open the book";

        std::ifstream in(bookPath, std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), {});
        in.close();
        // The Escape key is pressed as soon as the notice shows, and the
        // program finds it in its own queue; the wait counts real time (the
        // scripted program's own clock only moves per step).
        gNoticeSeenAfter = 0;
        gStart = GetTickCount60();
        BookFileHooks hooks;
        hooks.ticks = [] { return GetTickCount60(); };
        hooks.pause = [] {
            usleep(20000);
            if (GetTickCount60() - gStart > 60 * 60 && gReleaseHeld >= 0) {
                // A minute without the wait ending: the other process lets
                // go, so that the test fails rather than hangs.
                close(gReleaseHeld);
                gReleaseHeld = -1;
            }
            if (gNoticeSeenAfter != 0 || !BusyNotice()) return;
            gNoticeSeenAfter = GetTickCount60() - gStart;
            sys::InjectKeyStroke(sys::kKeyEscape);
        };
        SetBookFileHooks(hooks);
        gMessages.clear();
        book->flags |= kBookChanged;
        EXPECT_EQ(SaveBook(book), kMessageBookAccess);
        EXPECT_GE(gNoticeSeenAfter, 120u) << "the notice shows after two seconds";
        EXPECT_EQ(BusyNotice(), 0u) << "and is gone once the wait ends";
        EXPECT_TRUE(gMessages.empty()) << "Escape reports nothing";
        EXPECT_TRUE(book->flags & kBookChanged);
        in.open(bookPath, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), before);
        in.close();

        if (gReleaseHeld >= 0) close(gReleaseHeld);
        gReleaseHeld = -1;
        int status = 0;
        EXPECT_EQ(waitpid(other, &status, 0), other);
        SetBookFileHooks({});
        EXPECT_EQ(SaveBook(book), 0) << "once the other lets go the save goes through";
        EXPECT_FALSE(book->flags & kBookChanged);
    });
    RunScript(steps);
    close(go[1]);
    close(ready[0]);
    if (gReleaseHeld >= 0) {
        close(gReleaseHeld);
        gReleaseHeld = -1;
        waitpid(other, nullptr, 0);
    }
}

// ---- The Lists palette over a book -------------------------------------------------

// A paragraph style sheet named `name` added to the current document: its number.
std::int16_t AddParagraphStyle(const char* name) {
    ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
    std::memset(record.header.name, 0, sizeof record.header.name);
    std::strcpy(record.header.name, name);
    record.header.workingNumber = 0;
    std::int16_t index = -1;
    EXPECT_TRUE(AddStyleSheet(&index, &record, true));
    return static_cast<std::int16_t>(index + 1);
}

// The lists "Contents" of the current document (its Normal paragraphs, text
// then page number, formatted as style sheet `formatAs`) and "Index" (empty).
void AddContentsList(std::int16_t formatAs) {
    ListDefinition list{};
    std::strcpy(list.name, "Contents");
    for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
    list.entries[0] = {1, 1, 1, 0, formatAs};
    ListDefinition index = list;
    std::strcpy(index.name, "Index");
    index.entries[0].style = -1;
    ASSERT_TRUE(SetTableSize(&CurrentDocument->listStyles, 2 * kListDefinitionSize));
    DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[0] = list;
    DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[1] = index;
}

std::int16_t ParagraphStyleAt(Handle story, std::int32_t offset) {
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* runs = GetParaRuns(story);
    for (std::int32_t r = 0, at = 0; s && runs && r < s->paraRunCount; at += runs[r].length, r++) {
        if (offset >= at + runs[r].length) continue;
        ParaFormatRecord format{};
        return GetParaFormatRecord(CurrentDocumentSlot, runs[r].format, &format) ? static_cast<std::int16_t>(format.styleSheet) : -1;
    }
    return -1;
}

sys::WindowHandle ListsPalette() { return GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutListsPalette)); }

std::vector<std::string> PaletteRows(std::int32_t item) {
    std::vector<std::string> rows;
    if (PushCurrentWindow(GetShortcutWindowId(kShortcutListsPalette)) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(item, &count);
    for (std::int32_t r = 0; r < count; r++) {
        char text[256] = {};
        GetListRowText(item, r, sizeof text, text, nullptr);
        rows.emplace_back(text);
    }
    PopCurrentWindow();
    return rows;
}

// A row of one of the palette's pop-ups chosen (as a typed letter chooses it).
void ChoosePopupRow(std::int32_t item, std::int32_t row) {
    ASSERT_EQ(PushCurrentWindow(GetShortcutWindowId(kShortcutListsPalette)), kFrameworkOk);
    SelectListRow(item, row);
    PopCurrentWindow();
}

void PressPaletteButton(std::int32_t item) {
    const sys::WindowHandle palette = ListsPalette();
    sys::SendWindowMessage(palette, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked),
                           static_cast<sys::LParam>(sys::GetDialogItem(palette, item)));
}

// A double click on a row of the entries list (sent to the list itself:
// the book's palette may lie over it).
void DoubleClickPaletteEntry(std::int32_t row) {
    ASSERT_EQ(PushCurrentWindow(GetShortcutWindowId(kShortcutListsPalette)), kFrameworkOk);
    sys::Rect r{};
    sys::WindowHandle list = 0;
    GetListRowRect(kListsPaletteEntries, row, &r);
    GetControlWindow(kListsPaletteEntries, &list);
    PopCurrentWindow();
    ASSERT_NE(list, 0u);
    const sys::LParam at = sys::MakeLong((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    sys::SendWindowMessage(list, sys::kMessageLeftButtonDown, 0, at);
    sys::SendWindowMessage(list, sys::kMessageLeftButtonUp, 0, at);
    sys::SendWindowMessage(list, sys::kMessageLeftButtonDoubleClick, 0, at);
    sys::SendWindowMessage(list, sys::kMessageLeftButtonUp, 0, at);
}

// A book of three chapters: one.zvd (two pages, "Alpha" and "Beta" in the
// list, formatted as "Entry"), two.zvd (three pages, no list) and
// three.zvd ("Delta", formatted as "Other"); the target document, current,
// holds "Filler" and "Entry" and its automatic box is the current box.
class BookListsTest : public BooksProgramTest {
protected:
    void ChapterWithText(std::vector<std::function<void()>>& steps, const fs::path& path, std::int16_t pages,
                         const char* text, const char* formatAs) {
        NewDocumentSteps(steps);
        steps.push_back([path, pages, text, formatAs] {
            ASSERT_NE(CurrentDocument, nullptr);
            if (pages > 1) ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(pages - 1), 0, nullptr));
            TextBoxRecord* box = FirstAutomaticBox();
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text))), 0);
            if (formatAs) AddContentsList(AddParagraphStyle(formatAs));
            ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
            CloseDocWindow(GetActiveDocumentWindow(), 0);
        });
    }
    void BookSteps(std::vector<std::function<void()>>& steps) {
        steps.push_back([] { GetMissingFontsHook()->function = &NoFontReport; });
        ChapterWithText(steps, one_, 2, "Alpha\rBeta", "Entry");
        ChapterWithText(steps, two_, 3, "Gamma", nullptr);
        ChapterWithText(steps, three_, 1, "Delta", "Other");
        NewDocumentSteps(steps);
        steps.push_back([this] {
            target_ = CurrentDocumentSlot;
            AddParagraphStyle("Filler");
            entry_ = AddParagraphStyle("Entry");
            box_ = FirstAutomaticBox();
            ASSERT_NE(box_, nullptr);
            CurrentTextBox = box_;
            SetCurrentItem(box_);
            ASSERT_EQ(CreateNewBookAtPath((folder_ / "Lists.zvb").string()), 0);
            book_ = FindOpenBook((folder_ / "Lists.zvb").string());
            ASSERT_NE(book_, nullptr);
            for (const fs::path& chapter : {one_, two_, three_}) ASSERT_EQ(AddChapter(book_, chapter.string(), -1), 0);
            SetCurrentDocument(target_);
            CurrentTextBox = box_;
            SetCurrentItem(box_);
        });
    }
    static std::vector<std::string> Texts(const std::vector<ListEntryRow>& rows) {
        std::vector<std::string> texts;
        for (const ListEntryRow& row : rows) texts.push_back(row.text + "/" + row.data.pageText);
        return texts;
    }

    // The test machine lacks the fonts the chapters' added style sheets
    // name: their report is answered at once.
    static std::int16_t NoFontReport(MissingFontsHook*, DocumentRecord*) { return 0; }
    void SetUp() override {
        BooksProgramTest::SetUp();
        one_ = folder_ / "one.zvd";
        two_ = folder_ / "two.zvd";
        three_ = folder_ / "three.zvd";
    }

    fs::path one_, two_, three_;
    std::int16_t target_ = -1, entry_ = 0;
    TextBoxRecord* box_ = nullptr;
    BookRecord* book_ = nullptr;
};

TEST_F(BookListsTest, EveryChapterIsCollectedInTurnAndLeftAsItWas) {
    std::vector<std::function<void()>> steps;
    BookSteps(steps);
    steps.push_back([this] {
        struct Case {
            const char* what;
            bool oneOpen;       // one.zvd open here before
            bool threeDamaged;  // three.zvd no document any more
            std::vector<std::string> rows;
            std::vector<std::string> messages;
        };
        const std::vector<Case> cases = {
            {"every chapter", false, false, {"Alpha/1", "Beta/1", "Delta/6"}, {}},
            {"a chapter open here", true, false, {"Alpha/1", "Beta/1", "Delta/6"}, {}},
            {"a chapter that cannot be opened", false, true, {"Alpha/1", "Beta/1"},
             {"The chapter \"three.zvd\" cannot be opened."}},
        };
        const fs::path kept = folder_ / "three.kept";
        fs::copy_file(three_, kept, fs::copy_options::overwrite_existing);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.oneOpen) {
                FileDialogReply reply{};
                ASSERT_TRUE(FillFileDialogReply(&reply, one_.string().c_str(), nullptr));
                reply.good = 1;
                ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
                SetCurrentDocument(target_);
                CurrentTextBox = box_;
                SetCurrentItem(box_);
            }
            if (c.threeDamaged) std::ofstream(three_, std::ios::binary | std::ios::trunc) << "not a document";
            gMessageTexts.clear();
            const std::int32_t collected = CollectBookListEntries(book_, 0, false);
            EXPECT_EQ(gMessageTexts, c.messages);
            EXPECT_EQ(collected, static_cast<std::int32_t>(c.rows.size()));
            EXPECT_EQ(Texts(BookListEntryRows(book_, 0)), c.rows);
            EXPECT_TRUE(book_->listEntries.collected);
            EXPECT_EQ(CurrentDocumentSlot, target_) << "the former document is current again";
            EXPECT_EQ(CurrentItem, reinterpret_cast<ItemRecord*>(box_));
            EXPECT_EQ(FindDocumentSlotByPath(two_.string()), -1) << "a chapter opened to be read is closed again";
            EXPECT_EQ(FindDocumentSlotByPath(three_.string()), -1);
            EXPECT_EQ(FindDocumentSlotByPath(one_.string()) >= 0, c.oneOpen) << "an open chapter stays open";
            if (c.oneOpen) {
                CloseDocWindow(GetDocumentWindowHandle(FindDocumentSlotByPath(one_.string())), 0);
                SetCurrentDocument(target_);
                CurrentTextBox = box_;
                SetCurrentItem(box_);
            }
            if (c.threeDamaged) fs::copy_file(kept, three_, fs::copy_options::overwrite_existing);
        }
        // Mapped: "Entry" is the target's third style sheet, "Other" it lacks.
        CollectBookListEntries(book_, 0, true);
        std::vector<std::int16_t> formats;
        for (const ListEntryRow& row : BookListEntryRows(book_, 0)) formats.push_back(row.data.formatAs);
        EXPECT_EQ(formats, (std::vector<std::int16_t>{entry_, entry_, 1}));
        EXPECT_EQ(entry_, 3);
    });
    RunScript(steps);
}

// In the palette: the book's row, Update, Build (mapped), the entries shown
// again from the book's records, and a double click on an entry whose box
// is gone (165) and on one that opens its chapter.
// A book opened while the palette has nothing to show becomes its source,
// its entries collected from its chapters.
TEST_F(BookListsTest, ABookOpenedIntoAnEmptyPaletteShowsItsEntries) {
    std::vector<std::function<void()>> steps;
    BookSteps(steps);
    steps.push_back([this] {
        ASSERT_TRUE(CloseAllBookPalettes());
        SetCurrentDocument(target_);
        CurrentDocument->changeFlags = 0;
        CloseDocWindow(GetDocumentWindowHandle(target_), 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 720, 0);
    });
    steps.push_back([this] {
        ASSERT_NE(ListsPalette(), 0u);
        ASSERT_EQ(CurrentDocumentSlot, -1);
        EXPECT_EQ(PaletteRows(kListsPaletteNames), std::vector<std::string>{"No Lists"});
        FileDialogReply reply{};
        reply.good = 1;
        const std::string path = (folder_ / "Lists.zvb").string();
        std::strncpy(reply.path, path.c_str(), sizeof reply.path - 1);
        ASSERT_EQ(OpenBook(reply), 0);
        EXPECT_EQ(PaletteRows(kListsPaletteSource), (std::vector<std::string>{"Current Document", "Lists.zvb"}));
        EXPECT_EQ(PaletteRows(kListsPaletteNames), (std::vector<std::string>{"Contents", "Index"}));
        EXPECT_EQ(PaletteRows(kListsPaletteEntries), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
        ASSERT_TRUE(CloseAllBookPalettes());
    });
    RunScript(std::move(steps));
}

TEST_F(BookListsTest, ThePaletteShowsBuildsAndOpensABooksEntries) {
    std::vector<std::function<void()>> steps;
    BookSteps(steps);
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 720, 0); });
    steps.push_back([this] {
        ASSERT_NE(ListsPalette(), 0u);
        EXPECT_EQ(PaletteRows(kListsPaletteSource), (std::vector<std::string>{"Current Document", "Lists.zvb"}));
        EXPECT_EQ(PaletteRows(kListsPaletteNames), std::vector<std::string>{"No Lists"}) << "the target has none";
        ChoosePopupRow(kListsPaletteSource, 1);
        EXPECT_EQ(PaletteRows(kListsPaletteNames), (std::vector<std::string>{"Contents", "Index"}));
        EXPECT_TRUE(PaletteRows(kListsPaletteEntries).empty()) << "choosing a source clears the entries";
        PressPaletteButton(kListsPaletteUpdate);
        EXPECT_EQ(PaletteRows(kListsPaletteEntries), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
        EXPECT_EQ(CurrentDocumentSlot, target_);
        PressPaletteButton(kListsPaletteBuild);
        const Handle story = box_->content;
        std::string text(static_cast<std::size_t>(DerefStory(story)->length), '\0');
        ReadStoryText(story, 0, DerefStory(story)->length, text.data());
        for (const char* entry : {"Alpha\t1", "Beta\t1", "Delta\t6"})
            EXPECT_NE(text.find(entry), std::string::npos) << entry << " is built in the target: " << text;
        // Its style sheet is the target's "Entry", not the chapter's number.
        const std::size_t alpha = text.find("Alpha");
        ASSERT_NE(alpha, std::string::npos);
        EXPECT_EQ(ParagraphStyleAt(story, static_cast<std::int32_t>(alpha)), entry_);
        const std::size_t delta = text.find("Delta");
        EXPECT_EQ(ParagraphStyleAt(story, static_cast<std::int32_t>(delta)), 1) << "the target has no Other";
        CurrentDocument->changeFlags = 0;
        // one.zvd loses its box: the entry's text is nowhere to be found.
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, one_.string().c_str(), nullptr));
        reply.good = 1;
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
        ASSERT_TRUE(DeleteItem(reinterpret_cast<ItemRecord*>(FirstAutomaticBox())));
        MarkDocumentModified();
        ASSERT_EQ(SaveDocument(), 0);
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    steps.push_back([this] {
        // The palette went back to Current Document; the book shows its
        // records of the list chosen, collected before the box went.
        ChoosePopupRow(kListsPaletteSource, 0);
        ChoosePopupRow(kListsPaletteSource, 1);
        ChoosePopupRow(kListsPaletteNames, 1);
        EXPECT_TRUE(PaletteRows(kListsPaletteEntries).empty()) << "nothing collected for Index";
        ChoosePopupRow(kListsPaletteNames, 0);
        ASSERT_EQ(PaletteRows(kListsPaletteEntries), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
        gMessageTexts.clear();
        DoubleClickPaletteEntry(0);
    });
    steps.push_back([this] {
        EXPECT_EQ(gMessageTexts, std::vector<std::string>{"Unable to locate the selected list text. Try updating the list."});
        const std::int16_t one = FindDocumentSlotByPath(one_.string());
        ASSERT_GE(one, 0) << "the entry's chapter was opened";
        EXPECT_EQ(Statuses(book_)[0], "Open");
        CloseDocWindow(GetDocumentWindowHandle(one), 0);
    });
    steps.push_back([] {
        ChoosePopupRow(kListsPaletteSource, 0);
        ChoosePopupRow(kListsPaletteSource, 1);
        ChoosePopupRow(kListsPaletteNames, 1);
        ChoosePopupRow(kListsPaletteNames, 0);
        ASSERT_EQ(PaletteRows(kListsPaletteEntries).size(), 3u);
        DoubleClickPaletteEntry(2);
    });
    steps.push_back([this] {
        const std::int16_t three = FindDocumentSlotByPath(three_.string());
        ASSERT_GE(three, 0);
        EXPECT_EQ(CurrentDocumentSlot, three);
        ASSERT_NE(CurrentTextBox, nullptr);
        const StoryRecord* story = DerefStory(CurrentTextBox->content);
        EXPECT_EQ(story->selectionStart, 0);
        EXPECT_EQ(story->selectionEnd, 5) << "Delta is selected";
        CloseDocWindow(GetDocumentWindowHandle(three), 0);
        SetCurrentDocument(target_);
        CurrentDocument->changeFlags = 0;
        // The book's row leaves with the book.
        ChoosePopupRow(kListsPaletteSource, 1);
        ASSERT_TRUE(CloseAllBookPalettes());
        EXPECT_EQ(PaletteRows(kListsPaletteSource), std::vector<std::string>{"Current Document"});
        EXPECT_EQ(PaletteRows(kListsPaletteNames), std::vector<std::string>{"No Lists"}) << "the target's lists again";
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
