// Two real copies of the program's network layer, each in a process of its
// own with the same book open, over the loopback interface: the copy that
// opens the book second finds the first as its peer, and a chapter the
// first adds shows in the second's book at once, with the second's own
// volume.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "model/document_slots.h"
#include "tests/callback_subscriber.h"
#include "platform/file_manager.h"
#include "tests/program_resources.h"
#include "peer_fixture.h"
#include "ui/alert_answers.h"

namespace {

using namespace peer_test;
namespace fs = std::filesystem;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOOK_COPIES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BOOK_COPIES_SANITIZED 1
#endif

// The copies' time budgets: a sanitized build runs them several times slower.
#ifdef BOOK_COPIES_SANITIZED
constexpr int kSlower = 4;
#else
constexpr int kSlower = 1;
#endif

// Book messages reach the book as the program wires them: through callback
// 26, which the peer network dispatches for the host module's messages.
void ListenForBookMessages() { test_callbacks::Subscribe(kCallbackPeerMessage, BookMessageCallback, 900); }

// A copy announces itself once, when its network starts: a copy that is not
// listening yet never hears it. So the second copy starts only once the
// first has its network running and its book open, which the first tells
// through a pipe.
int gReadyFd = -1;
void TellReady() {
    if (gReadyFd < 0) return;
    const char byte = 1;
    if (write(gReadyFd, &byte, 1) != 1) {}
    close(gReadyFd);
    gReadyFd = -1;
}

// Forks a copy; with `ready`, waits until it tells it is ready (false when
// it did not within the time).
pid_t ForkCopy(const std::function<int()>& run, bool waitReady, bool* ready) {
    int fds[2] = {-1, -1};
    if (waitReady && pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (waitReady) {
            close(fds[0]);
            gReadyFd = fds[1];
        }
        _exit(run());
    }
    if (!waitReady) return pid;
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    char byte = 0;
    *ready = pid > 0 && poll(&wait, 1, 30000 * kSlower) == 1 && read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    return pid;
}

std::size_t OtherCopies() {
    NodeRecord pattern{};
    pattern.applicationCode = kProgramApplicationCode;
    pattern.secondId = 0xFFFFFFFFu;
    pattern.value12 = pattern.value120 = pattern.value122 = 0xFFFF;
    pattern.value14 = 0;
    pattern.addresses[0].kind = 0xFFFFFFFFu;
    std::int32_t count = 0;
    if (QueryNetNodes(&pattern, &count, nullptr) != kNetOk || count < 1) return 0;
    return std::size_t(count - 1);
}

// One copy: the network started, the book opened (the second copy only once
// it lists the first), then its part: the first adds a chapter once it has
// a peer (exit 1 when it did), the second waits for that chapter (exit 1
// when it came with its own volume).
int RunCopy(std::uint32_t ip, std::uint16_t port, const std::string& book, bool first, int runMs) {
    if (!sys::SelectDisplay("headless")) return 90;
    sys::ResetWindowSystem();
    sys::UseManualClock(false);
    SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
    const sys::NetInterface network = Loopback(ip);
    SetNetInterfaceForTests(&network, port);
    SetNetworkKey(kKey);
    if (StartPeerNetwork(0) != 0) return 91;
    ListenForBookMessages();
    const auto start = std::chrono::steady_clock::now();
    auto nextTick = start;
    BookRecord* open = nullptr;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(runMs)) {
        PumpSocketNotifications();
        if (std::chrono::steady_clock::now() >= nextTick) {
            RunNetTick();
            nextTick += std::chrono::milliseconds(kNetTimerMs);
        }
        if (!open && (first || OtherCopies() >= 1)) {
            FileDialogReply reply{};
            reply.good = 1;
            std::strncpy(reply.path, book.c_str(), sizeof reply.path - 1);
            if (OpenBook(reply) != 0) return 92;
            open = FindOpenBook(book);
            if (!open) return 93;
            open->volume = first ? 1 : 2;
            if (first) TellReady();
        }
        if (open && first && !BookPeersOf(open).empty()) {
            ChapterRecord record{};
            std::strcpy(record.path, "/chapters/added.zvd");
            record.volume = 1;
            InsertChapterRow(open, -1, record);
            NotifyBookPeers(kBookChapterAdded, open, -1, 0, 0, 0);
            // A moment for the message to be acknowledged before this copy goes.
            // (The network keeps ticking: a lost frame goes again on a tick.)
            const auto sent = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(1500 * kSlower)) {
                PumpSocketNotifications();
                if (std::chrono::steady_clock::now() >= nextTick) {
                    RunNetTick();
                    nextTick += std::chrono::milliseconds(kNetTimerMs);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            done = true;
        }
        if (open && !first && open->chapters.size() == 1)
            done = std::strcmp(open->chapters[0].path, "/chapters/added.zvd") == 0 && open->chapters[0].volume == 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    StopPeerNetwork();
    return done ? 1 : 0;
}

int ExitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(BookCopies, AChapterAddedInOneCopyShowsInTheOther) {
    const fs::path folder = fs::temp_directory_path() / ("book_copies_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string book = (folder / "Shared.zvb").string();
    ASSERT_EQ(CreateBookFile(book, 1), 0);
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    bool ready = false;
    const pid_t first = ForkCopy([&] { return RunCopy(0x7F000002, port, book, true, 9000 * kSlower); }, true, &ready);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(ready) << "the first copy did not start";
    const pid_t second = ForkCopy([&] { return RunCopy(0x7F000003, port, book, false, 8000 * kSlower); }, false, nullptr);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitOf(first), 1) << "the first copy never heard of the second";
    EXPECT_EQ(ExitOf(second), 1) << "the chapter did not arrive";
    fs::remove_all(folder);
}

// The user a copy records for the chapters it opens: its node's user name.
std::string OwnUser() {
    NodeRecord own;
    if (GetNodeInfo(0, &own) != 0) return std::string();
    own.userName[sizeof own.userName - 1] = 0;
    return own.userName;
}

// A chapter row opened here as OpenChapter leaves it: open, its document
// set, this copy's user.
void OpenHere(BookRecord* book, std::int32_t row, const char* name) {
    ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
    const std::int16_t slot = CreateDocumentWindow(name);
    record.status = kChapterOpen;
    SetChapterDocument(&record, slot);
    std::memset(record.userName, 0, sizeof record.userName);
    std::strncpy(record.userName, OwnUser().c_str(), sizeof record.userName - 1);
}

constexpr const char* kUserOfA = "Copy A's user";

// Copy A holds chapter 1 open (its file held for writing) before copy B
// opens the book, and opens chapter 2 once B is its peer. Copy B sees
// chapter 1 open by "<unknown user>" until A answers who has it, then A's
// user, and chapter 2 as A's user once A announces it. A exits 1 when it
// announced; B exits with bits 1 (unknown first), 2 (A's user by the
// answer), 4 (A's user by the announcement).
int RunUserCopy(std::uint32_t ip, std::uint16_t port, const std::string& book, const std::string& chapter, bool first,
                int runMs) {
    if (!sys::SelectDisplay("headless")) return 90;
    sys::ResetWindowSystem();
    sys::UseManualClock(false);
    if (!test_resources::OpenProgramResourcesOnce()) return 89;
    SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
    const sys::NetInterface network = Loopback(ip);
    SetNetInterfaceForTests(&network, port);
    SetNetworkKey(kKey);
    if (StartPeerNetwork(0) != 0) return 91;
    ListenForBookMessages();
    // Both copies run as the same login here: copy A's node takes a user
    // name of its own, so that B showing its own name would not pass for A's.
    if (first) {
        NodeRecord* node = FindNodeRecord(0);
        if (!node) return 88;
        NodeRecord own;
        std::memcpy(&own, node, sizeof own);
        std::memset(own.userName, 0, sizeof own.userName);
        std::strcpy(own.userName, kUserOfA);
        std::memcpy(node, &own, sizeof own);
    } else if (OwnUser() == kUserOfA) {
        return 87;
    }
    const std::string user = kUserOfA;
    const auto start = std::chrono::steady_clock::now();
    auto nextTick = start;
    BookRecord* open = nullptr;
    std::int16_t held = 0;
    int seen = 0;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(runMs)) {
        PumpSocketNotifications();
        if (std::chrono::steady_clock::now() >= nextTick) {
            RunNetTick();
            nextTick += std::chrono::milliseconds(kNetTimerMs);
        }
        if (!open && (first || OtherCopies() >= 1)) {
            FileDialogReply reply{};
            reply.good = 1;
            std::strncpy(reply.path, book.c_str(), sizeof reply.path - 1);
            if (OpenBook(reply) != 0) return 92;
            open = FindOpenBook(book);
            if (!open || open->chapters.size() != 2) return 93;
            if (first) {
                if (OpenFileReference(0, kRootDirectoryId, chapter.c_str(), kPermissionReadWrite, &held) != 0) return 94;
                OpenHere(open, 0, "one.zvd");
                TellReady();
            } else if (ChapterStatusText(open->chapters[0]) == "<unknown user>") {
                seen |= 1;
            }
        }
        if (open && first && !BookPeersOf(open).empty() && open->chapters[1].status != kChapterOpen) {
            OpenHere(open, 1, "two.zvd");
            NotifyBookPeers(kBookChapterOpened, open, 1, 0, 0, 0);
        }
        if (open && first && open->chapters[1].status == kChapterOpen) {
            // A while for B's question about chapter 1 and its answer.
            const auto sent = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(3000 * kSlower)) {
                PumpSocketNotifications();
                if (std::chrono::steady_clock::now() >= nextTick) {
                    RunNetTick();
                    nextTick += std::chrono::milliseconds(kNetTimerMs);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            done = true;
        }
        if (open && !first) {
            if (ChapterStatusText(open->chapters[0]) == user) seen |= 2;
            if (ChapterStatusText(open->chapters[1]) == user) seen |= 4;
            done = seen == 7;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (held) CloseFileReference(held);
    StopPeerNetwork();
    return first ? (done ? 1 : 0) : seen;
}

TEST(BookCopies, AChapterOpenInOneCopyShowsItsUserInTheOther) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const fs::path folder = fs::temp_directory_path() / ("book_users_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string book = (folder / "Shared.zvb").string();
    const std::string one = (folder / "one.zvd").string(), two = (folder / "two.zvd").string();
    for (const std::string& path : {one, two}) std::ofstream(path) << "chapter";
    ASSERT_EQ(CreateBookFile(book, 1), 0);
    {
        BookRecord record;
        record.path = book;
        record.flags = kBookChanged;
        for (const std::string& path : {one, two}) {
            ChapterRecord chapter{};
            std::strncpy(chapter.path, path.c_str(), sizeof chapter.path - 1);
            record.chapters.push_back(chapter);
        }
        ASSERT_EQ(SaveBook(&record), 0);
        FreeBookContents(&record);
    }
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    bool ready = false;
    const pid_t a = ForkCopy([&] { return RunUserCopy(0x7F000002, port, book, one, true, 12000 * kSlower); }, true, &ready);
    ASSERT_GT(a, 0);
    EXPECT_TRUE(ready) << "copy A did not start";
    const pid_t b = ForkCopy([&] { return RunUserCopy(0x7F000003, port, book, one, false, 11000 * kSlower); }, false, nullptr);
    ASSERT_GT(b, 0);
    const int ended = ExitOf(b);
    EXPECT_EQ(ExitOf(a), 1) << "copy A never had copy B as its peer";
    // B's failures (a crash, or codes from 87 up) are no set of seen bits.
    EXPECT_TRUE(ended >= 0 && ended <= 7) << "copy B ended with " << ended;
    const int seen = ended >= 0 && ended <= 7 ? ended : 0;
    EXPECT_TRUE(seen & 1) << "chapter 1 was not first shown open by <unknown user>";
    EXPECT_TRUE(seen & 2) << "A's answer did not name A's user";
    EXPECT_TRUE(seen & 4) << "A's opening of chapter 2 did not show A's user";
    fs::remove_all(folder);
}

}  // namespace
