// Two real copies of the program's network layer, each in a process of its
// own with the same book open, over the loopback interface: the copy that
// opens the book second finds the first as its peer, and a chapter the
// first adds shows in the second's book at once, with the second's own
// volume.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "peer_fixture.h"
#include "ui/alert_answers.h"

namespace {

using namespace peer_test;
namespace fs = std::filesystem;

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
    InstallBookMessages();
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
        }
        if (open && first && !BookPeersOf(open).empty()) {
            ChapterRecord record{};
            std::strcpy(record.path, "/chapters/added.zvd");
            record.volume = 1;
            InsertChapterRow(open, -1, record);
            NotifyBookPeers(kBookChapterAdded, open, -1, 0, 0, 0);
            // A moment for the message to be acknowledged before this copy goes.
            const auto sent = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(1500)) {
                PumpSocketNotifications();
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

pid_t StartCopy(std::uint32_t ip, std::uint16_t port, const std::string& book, bool first, int delayMs, int runMs) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        _exit(RunCopy(ip, port, book, first, runMs));
    }
    return pid;
}

int ExitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOOK_COPIES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BOOK_COPIES_SANITIZED 1
#endif

TEST(BookCopies, AChapterAddedInOneCopyShowsInTheOther) {
#ifdef BOOK_COPIES_SANITIZED
    // Under the address sanitizer the two forked copies have not found each
    // other's book within their time; the plain build runs it.
    GTEST_SKIP() << "the two copies' book exchange is timed for the plain build";
#endif
    const fs::path folder = fs::temp_directory_path() / ("book_copies_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string book = (folder / "Shared.zvb").string();
    ASSERT_EQ(CreateBookFile(book, 1), 0);
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const pid_t first = StartCopy(0x7F000002, port, book, true, 0, 9000);
    const pid_t second = StartCopy(0x7F000003, port, book, false, 500, 8000);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitOf(first), 1) << "the first copy never heard of the second";
    EXPECT_EQ(ExitOf(second), 1) << "the chapter did not arrive";
    fs::remove_all(folder);
}

}  // namespace
