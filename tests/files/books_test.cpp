// Open books without their palettes: at most 25, chapters from other
// systems found by their file name in the book's folder, and the messages
// between copies of the program: each operation applied, answers sent to
// the asker, and every message that does not hold together ignored.
#include <chrono>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "files/network/module_transfer.h"
#include "platform/file_manager.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gAlertTexts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlertTexts.push_back(question.text ? question.text : "");
    return 1;
}

struct Sent {
    std::int32_t node;
    std::vector<std::uint8_t> message;
};
std::vector<Sent> gSent;
std::int16_t gSendResult = 0;
std::int16_t Record(std::int32_t node, const std::uint8_t* data, std::int32_t size) {
    gSent.push_back({node, std::vector<std::uint8_t>(data, data + size)});
    return gSendResult;
}

ChapterRecord Chapter(const std::string& path) {
    ChapterRecord record{};
    std::strncpy(record.path, path.c_str(), sizeof record.path - 1);
    record.pageCount = 3;
    return record;
}

class BooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        folder_ = fs::temp_directory_path() / ("books_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = SetAlertAnswerHook(Answer);
        gAlertTexts.clear();
        gSent.clear();
        gSendResult = 0;
        SetBookMessageSender(Record);
        SetBookNodeLister([] { return std::vector<std::int32_t>{0, 7, 9}; });
    }
    void TearDown() override {
        while (!OpenBooks().empty()) CloseBook(OpenBooks().back());
        SetBookMessageSender(nullptr);
        SetBookNodeLister(nullptr);
        SetAlertAnswerHook(previous_);
        fs::remove_all(folder_);
    }
    // A book file of the chapters, opened (there is no palette here).
    BookRecord* Open(const std::string& name, const std::vector<ChapterRecord>& chapters) {
        const std::string path = (folder_ / name).string();
        EXPECT_EQ(CreateBookFile(path, 1), 0);
        if (!chapters.empty()) {
            BookRecord book;
            book.path = path;
            book.chapters = chapters;
            book.flags = kBookChanged;
            EXPECT_EQ(SaveBook(&book), 0);
        }
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, path.c_str(), sizeof reply.path - 1);
        if (OpenBook(reply) != 0) return nullptr;
        return FindOpenBook(path);
    }
    void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path folder_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(BooksTest, TheTwentySixthBookIsRefused) {
    for (int i = 0; i < kMaxOpenBooks; ++i) ASSERT_NE(Open("b" + std::to_string(i) + ".zvb", {}), nullptr) << i;
    EXPECT_EQ(Open("last.zvb", {}), nullptr);
    ASSERT_EQ(gAlertTexts.size(), 1u);
    EXPECT_EQ(gAlertTexts[0], "The maximum 25 books are already open.");
    EXPECT_EQ(CountOpenBooks(), kMaxOpenBooks);
    // Each opening was announced to the other copies (not to the own node 0).
    std::vector<std::int32_t> nodes;
    for (const Sent& s : gSent) nodes.push_back(s.node);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 0), 0);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 7), kMaxOpenBooks);
    // The book's file is opened before the count is looked at: a 26th that
    // cannot be opened says so, and one that was opened is let go again.
    gAlertTexts.clear();
    FileDialogReply missing{};
    missing.good = 1;
    std::strncpy(missing.path, (folder_ / "gone.zvb").c_str(), sizeof missing.path - 1);
    EXPECT_EQ(OpenBook(missing), kMessageBookOpen);
    ASSERT_EQ(gAlertTexts.size(), 1u);
    EXPECT_EQ(gAlertTexts[0], "This book cannot be opened. It may be read-only, in a read-only folder, or on a read-only disk.");
    const fs::path last = folder_ / "last.zvb";
    std::ofstream(last, std::ios::app).flush();
    BookRecord probe;
    probe.path = last.string();
    EXPECT_EQ(LockBookFile(&probe, false), 0) << "the refused book's file is not held";
    UnlockBookFile(&probe);
}

TEST_F(BooksTest, ChaptersFromOtherSystemsAreFoundInTheBooksFolder) {
    Touch(folder_ / "Intro.zvd");
    Touch(folder_ / "Index.zvd");
    const std::string here = (folder_ / "Here.zvd").string();
    Touch(here);
    std::vector<ChapterRecord> chapters = {Chapter("C:\\Books\\Intro.zvd"), Chapter("Disk:Folder:Index.zvd"),
                                           Chapter(here), Chapter("C:\\Gone\\Missing.zvd")};
    BookRecord* book = Open("Manual.zvb", chapters);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->chapters.size(), 4u);
    EXPECT_STREQ(book->chapters[0].path, (folder_ / "Intro.zvd").c_str());
    EXPECT_STREQ(book->chapters[1].path, (folder_ / "Index.zvd").c_str());
    // Found with another date than the record's: modified; not found: missing.
    EXPECT_EQ(book->chapters[0].status, kChapterModified);
    EXPECT_EQ(ChapterStatusText(book->chapters[3]), "Missing");
    EXPECT_TRUE(book->flags & kBookChanged);  // the paths found are written back
}

TEST_F(BooksTest, APathPastItsFieldIsNotTaken) {
    // The book's folder is deep enough that the name found there would not fit.
    fs::path deep = folder_;
    while (deep.string().size() < 250) deep /= "folder";
    fs::create_directories(deep);
    Touch(deep / "Chapter.zvd");
    const std::string bookPath = (deep / "B.zvb").string();
    ASSERT_EQ(CreateBookFile(bookPath, 1), 0);
    BookRecord book;
    book.path = bookPath;
    ChapterRecord record = Chapter("C:\\Old\\Chapter.zvd");
    std::uint32_t date = 0;
    EXPECT_EQ(LocateChapterFile(&record, book, false, &date, false), kLocatedNotFound);
    EXPECT_STREQ(record.path, "C:\\Old\\Chapter.zvd");
}

TEST_F(BooksTest, PeerMessagesApplyToTheSameBook) {
    BookRecord* b = Open("Shared.zvb", {Chapter("/x/one.zvd")});
    ASSERT_NE(b, nullptr);
    b->volume = 3;
    BookRecord a;  // the other copy's book: the same path
    a.path = b->path;
    a.chapters = {Chapter("/x/one.zvd"), Chapter("/x/two.zvd")};
    a.chapters[1].volume = 9;
    auto deliver = [&](std::int32_t op, std::int32_t row, std::uint16_t flag = 0, std::int32_t second = 0) {
        const std::vector<std::uint8_t> m = BuildBookMessage(op, a, row, flag, second);
        EXPECT_EQ(static_cast<std::int32_t>(m.size()), BookMessageSize(op)) << op;
        return HandleBookMessage(42, m.data(), static_cast<std::int32_t>(m.size()));
    };
    // Added at the end: with this computer's volume.
    EXPECT_EQ(deliver(kBookChapterAdded, -1), 1);
    ASSERT_EQ(b->chapters.size(), 2u);
    EXPECT_STREQ(b->chapters[1].path, "/x/two.zvd");
    EXPECT_EQ(b->chapters[1].volume, 3);
    // Opened in the other copy: its user's name here; unknown until answered.
    a.chapters[1].status = kChapterOpen;
    EXPECT_EQ(deliver(kBookChapterOpened, 1), 1);
    EXPECT_EQ(ChapterStatusText(b->chapters[1]), "<unknown user>");
    std::strcpy(a.chapters[1].userName, "anna");
    EXPECT_EQ(deliver(kBookChapterUser, 1), 1);
    EXPECT_EQ(ChapterStatusText(b->chapters[1]), "anna");
    EXPECT_EQ(b->chapters[1].volume, 3);
    EXPECT_EQ(deliver(kBookChapterClosed, 1), 1);
    EXPECT_EQ(ChapterStatusText(b->chapters[1]), "Available");
    // Master and order.
    EXPECT_EQ(deliver(kBookMasterChanged, 1), 1);
    EXPECT_EQ(FindMasterChapter(*b), 1);
    EXPECT_EQ(deliver(kBookChapterMoved, 1, 1), 1);  // up
    EXPECT_STREQ(b->chapters[0].path, "/x/two.zvd");
    EXPECT_EQ(deliver(kBookRowsDragged, 0, 0, 1), 1);
    EXPECT_STREQ(b->chapters[1].path, "/x/two.zvd");
    EXPECT_EQ(deliver(kBookChapterRemoved, 0), 1);
    ASSERT_EQ(b->chapters.size(), 1u);

    // A copy opening the book is answered and becomes a peer; closing drops it.
    gSent.clear();
    EXPECT_EQ(deliver(kBookOpened, 0), 1);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].node, 42);
    EXPECT_EQ(gSent[0].message.size(), std::size_t(kBookMessageHeader));
    EXPECT_EQ(BookPeersOf(b).size(), 1u);
    // A peer whose send fails is dropped.
    gSendResult = 9;
    NotifyBookPeers(kBookMasterChanged, b, 0, 0, 0, 0);
    EXPECT_TRUE(BookPeersOf(b).empty());
    gSendResult = 0;
    EXPECT_EQ(deliver(kBookAlsoOpen, 0), 1);
    EXPECT_EQ(deliver(kBookClosed, 0), 1);
    EXPECT_TRUE(BookPeersOf(b).empty());
}

// A copy busy with another message when a book opens here still hears of
// the opening: it is tried again until it takes it.
TEST_F(BooksTest, TheOpeningReachesACopyThatWasBusy) {
    static int busyAnswers;
    busyAnswers = 2;
    SetBookMessageSender([](std::int32_t node, const std::uint8_t* data, std::int32_t size) -> std::int16_t {
        Record(node, data, size);
        return node == 7 && busyAnswers-- > 0 ? kTransferBusy : 0;
    });
    ASSERT_NE(Open("Shared.zvb", {}), nullptr);
    std::vector<std::int32_t> nodes;
    for (const Sent& sent : gSent) {
        std::int32_t op = -1;
        std::memcpy(&op, sent.message.data() + 8, 4);
        if (op == kBookOpened) nodes.push_back(sent.node);
    }
    EXPECT_EQ(nodes, (std::vector<std::int32_t>{7, 7, 7, 9}));
}

// Answering another copy's opening: a first busy result waits and up to 5
// more tries follow, a hard failure among them tried again too, a busy 8
// not waited for; the copy becomes a peer whatever came of it.
TEST_F(BooksTest, TheAnswerToAnOpeningIsTriedAgainAfterABusyStart) {
    BookRecord* b = Open("Shared.zvb", {});
    ASSERT_NE(b, nullptr);
    static std::vector<std::int16_t> answers;
    SetBookMessageSender([](std::int32_t node, const std::uint8_t* data, std::int32_t size) -> std::int16_t {
        Record(node, data, size);
        if (answers.empty()) return 0;
        const std::int16_t next = answers.front();
        answers.erase(answers.begin());
        return next;
    });
    struct Case {
        std::vector<std::int16_t> results;
        std::size_t sends;
    };
    const Case cases[] = {
        {{0}, 1},
        {{9}, 1},                              // not busy at first: no retry
        {{kTransferBusy, 9, 8, 0}, 4},         // through a failure to the success
        {{8, 8, 8, 8, 8, 8, 8}, 6},            // busy throughout: 5 more tries
        {{kTransferBusy, 0, kTransferBusy}, 2},  // the first success ends it
    };
    BookRecord a;
    a.path = b->path;
    for (const Case& c : cases) {
        answers = c.results;
        gSent.clear();
        RemoveBookPeers(b);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> m = BuildBookMessage(kBookOpened, a, 0, 0, 0);
        EXPECT_EQ(HandleBookMessage(42, m.data(), static_cast<std::int32_t>(m.size())), 1);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::size_t answersSent = 0;
        for (const Sent& sent : gSent) {
            std::int32_t op = -1;
            std::memcpy(&op, sent.message.data() + 8, 4);
            if (op == kBookAlsoOpen && sent.node == 42) ++answersSent;
        }
        EXPECT_EQ(answersSent, c.sends) << c.results.size();
        EXPECT_EQ(BookPeersOf(b).size(), 1u);
        // Only a first busy result and later results 4 are waited for.
        if (c.results.front() == 8) {
            EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
        }
    }
    answers.clear();
}

// A chapter open in another copy when the book opens here: the question
// who has it goes to each copy that turns out to have the book open, not
// only the first to answer (the one holding the chapter may answer later),
// until one has named its user.
TEST_F(BooksTest, EveryPeerIsAskedWhoHasAChapterUntilItsUserIsKnown) {
    const std::string one = (folder_ / "one.zvd").string();
    Touch(one);
    std::int16_t held = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, one.c_str(), kPermissionReadWrite, &held), 0);
    BookRecord* b = Open("Shared.zvb", {Chapter(one), Chapter("/x/two.zvd")});
    CloseFileReference(held);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(ChapterStatusText(b->chapters[0]), "<unknown user>");
    auto questionsTo = [](std::int32_t node) {
        return std::count_if(gSent.begin(), gSent.end(), [node](const Sent& s) {
            std::int32_t op = -1, row = -1;
            std::memcpy(&op, s.message.data() + 8, 4);
            if (s.message.size() > std::size_t(kBookMessageHeader)) std::memcpy(&row, s.message.data() + 272, 4);
            return s.node == node && op == kBookWhoHasChapter && row == 0;
        });
    };
    BookRecord a;
    a.path = b->path;
    a.chapters = b->chapters;
    auto deliver = [&](std::int32_t node, std::int32_t op) {
        const std::vector<std::uint8_t> m = BuildBookMessage(op, a, 0, 0, 0);
        return HandleBookMessage(node, m.data(), static_cast<std::int32_t>(m.size()));
    };
    gSent.clear();
    EXPECT_EQ(deliver(7, kBookAlsoOpen), 1);
    EXPECT_EQ(deliver(9, kBookAlsoOpen), 1);
    EXPECT_EQ(questionsTo(7), 1);
    EXPECT_EQ(questionsTo(9), 1);
    // The second names the user: a third peer is not asked.
    std::strcpy(a.chapters[0].userName, "anna");
    EXPECT_EQ(deliver(9, kBookChapterUser), 1);
    EXPECT_EQ(ChapterStatusText(b->chapters[0]), "anna");
    EXPECT_EQ(deliver(11, kBookAlsoOpen), 1);
    EXPECT_EQ(questionsTo(11), 0);
    EXPECT_EQ(BookPeersOf(b).size(), 3u);
}

TEST_F(BooksTest, MessagesThatDoNotHoldTogetherAreIgnored) {
    BookRecord* b = Open("Shared.zvb", {Chapter("/x/one.zvd"), Chapter("/x/two.zvd")});
    ASSERT_NE(b, nullptr);
    BookRecord a;
    a.path = b->path;
    a.chapters = b->chapters;
    const std::vector<ChapterRecord> before = b->chapters;
    using Message = std::vector<std::uint8_t>;
    auto message = [&](std::int32_t op, std::int32_t row) { return BuildBookMessage(op, a, row, 0, 0); };
    auto put32 = [](Message& m, std::size_t at, std::int32_t v) { std::memcpy(m.data() + at, &v, 4); };
    struct Case {
        const char* what;
        Message m;
    };
    std::vector<Case> cases;
    {
        Message m = message(kBookChapterRemoved, 0);
        m.pop_back();
        cases.push_back({"short for its operation", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        m.push_back(0);
        cases.push_back({"long for its operation", m});
    }
    {
        Message m = message(kBookChapterRemoved, 5);
        cases.push_back({"row past the list", m});
    }
    {
        Message m = message(kBookChapterRemoved, -1);
        cases.push_back({"negative row", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        put32(m, 8, 13);
        cases.push_back({"unknown operation", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        put32(m, 4, 2);
        cases.push_back({"another version", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        std::string upper = b->path;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::memcpy(m.data() + 16, upper.c_str(), upper.size());
        cases.push_back({"path spelled otherwise", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        std::memset(m.data() + 16, 'a', 256);
        cases.push_back({"path without its end", m});
    }
    {
        Message m = message(kBookChapterChanged, 0);
        std::memset(m.data() + kBookMessageHeader + 4 + 124, 'p', 256);
        cases.push_back({"record path without its end", m});
    }
    {
        Message m = message(kBookChapterChanged, 0);
        std::memset(m.data() + kBookMessageHeader + 4 + 92, 'u', 32);
        cases.push_back({"user name without its end", m});
    }
    {
        Message m = message(kBookChapterChanged, 0);
        m[kBookMessageHeader + 4 + 64] = 7;
        cases.push_back({"status out of range", m});
    }
    {
        Message m = message(kBookChapterMoved, 0);
        m[kBookMessageHeader + 4] = 5;
        cases.push_back({"direction out of range", m});
    }
    {
        Message m = message(kBookChapterAdded, 3);
        cases.push_back({"insertion past the end", m});
    }
    {
        Message m = message(kBookChapterRemoved, 0);
        m[0] = 'X';
        cases.push_back({"not a book message", m});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(HandleBookMessage(42, c.m.data(), static_cast<std::int32_t>(c.m.size())), 0) << c.what;
        ASSERT_EQ(b->chapters.size(), before.size()) << c.what;
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(std::memcmp(&b->chapters[i], &before[i], 124 + 256), 0) << c.what;
    }
    // Nothing went out but the book's own opening to the two other copies.
    EXPECT_EQ(gSent.size(), 2u);
}

}  // namespace
