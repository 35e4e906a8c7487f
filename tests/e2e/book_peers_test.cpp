// Two real program processes with the same book open, each in a network
// namespace of its own: the second to open it finds the first as its peer;
// a chapter the first adds shows in the second at once with the second's
// own volume, and once the first opens that chapter the second shows it
// open by the first's user; a third copy opening the book then shows the
// chapter open by an unknown user until the first answers who has it; once
// the first closes the chapter it is available in all three, while a
// fourth copy that reached the book through another spelling of its path
// pairs with none of them. Needs the rights to make namespaces; skipped
// without them. In the program run here, a book message that reaches the
// network's messaging socket is the open book's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/books/book_file.h"
#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "files/network/module_transfer.h"
#include "files/network/net_auth.h"
#include "files/network/net_sockets.h"
#include "files/document_saving.h"
#include "model/page_operations.h"
#include "net_namespaces.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "tests/files/network/peer_fixture.h"
#include "x_server.h"
#include "ui/document_windows.h"

namespace e2e {
namespace {

using e2e_net::Copy;
using e2e_net::NetNamespaces;

class BookPeerProcesses : public ScriptedProgramTest {};

// What follows the text in the copy's output, up to the end of its line.
std::string LineAfter(const Copy& c, const std::string& text) {
    const std::size_t at = c.printed.find(text);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + text.size();
    return c.printed.substr(from, c.printed.find('\n', from) - from);
}

TEST_F(BookPeerProcesses, AChapterAddedAndOpenedInOneCopyShowsInTheOther) {
    // The chapter: a document of two pages; the book: empty. Both copies
    // reach them at the same paths.
    const fs::path folder = root / "shared";
    fs::create_directories(folder);
    const fs::path chapter = folder / "one.zvd", book = folder / "Shared.zvb";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([chapter] {
        ASSERT_NE(CurrentDocument, nullptr);
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        ASSERT_EQ(SaveDocumentToPath(chapter.string()), 0);
        CloseDocWindow(GetActiveDocumentWindow(), 0);
    });
    RunScript(steps);
    ASSERT_TRUE(fs::exists(chapter));
    ASSERT_EQ(CreateBookFile(book.string(), 1), 0);

    NetNamespaces net;
    if (!net.Make({{"10.77.0.1", "the site's key"}, {"10.77.0.2", "the site's key"}, {"10.77.0.3", "the site's key"},
                   {"10.77.0.4", "the site's key"}}))
        GTEST_SKIP() << "network namespaces cannot be made here";
    Copy& a = net.copies[0];
    Copy& b = net.copies[1];
    // A and B each on an X server of their own where there is Xvfb, their
    // palettes kept as screenshots; else headless.
    XServer screens[2];
    const fs::path shots = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_books";
    fs::create_directories(shots);
    std::vector<std::pair<std::string, std::string>> onScreen[2];
    for (int i : {0, 1}) {
        const std::string display = screens[i].Start(900, 700);
        if (display.empty()) continue;
        const std::string name = i == 0 ? "peer_copy_a" : "peer_copy_b";
        for (const auto& entry : fs::directory_iterator(shots))
            if (entry.path().filename().string().rfind(name + "-", 0) == 0) fs::remove(entry.path());
        const fs::path shot = shots / name;
        onScreen[i] = {{"DISPLAY", display},
                       {"SDL_VIDEODRIVER", "x11"},
                       {"VENNAR_E2E_DISPLAY", "sdl"},
                       {"VENNAR_E2E_SCREENSHOT", shot.string()}};
    }
    const bool shown = !onScreen[0].empty() && !onScreen[1].empty();
    auto with = [](std::vector<std::pair<std::string, std::string>> variables,
                   const std::vector<std::pair<std::string, std::string>>& more) {
        variables.insert(variables.end(), more.begin(), more.end());
        return variables;
    };
    // A opens the book at once; B once it lists A (a book opening reaches
    // only the copies listed at that moment).
    ASSERT_TRUE(net.Spawn(a, with({{"VENNAR_E2E_NET_SECONDS", "60"},
                                   {"VENNAR_E2E_BOOK", book.string()},
                                   {"VENNAR_E2E_ADD_CHAPTER", chapter.string()},
                                   {"VENNAR_E2E_CLOSE_WHEN", (folder / "close").string()}},
                                  onScreen[0])));
    ASSERT_NE(NetNamespaces::ReadUntil(a, "book: open"), std::string::npos) << a.printed;
    const std::string user = LineAfter(a, "book: open, user: ");
    ASSERT_FALSE(user.empty()) << a.printed;
    ASSERT_TRUE(net.Spawn(b, with({{"VENNAR_E2E_NET_SECONDS", "60"},
                                   {"VENNAR_E2E_BOOK", book.string()},
                                   {"VENNAR_E2E_BOOK_AFTER", "1"},
                                   {"VENNAR_E2E_BOOK_VOLUME", "2"}},
                                  onScreen[1])));
    ASSERT_NE(NetNamespaces::ReadUntil(b, "book: open"), std::string::npos) << b.printed;
    ASSERT_NE(NetNamespaces::ReadUntil(b, "book peers: 1\n"), std::string::npos) << b.printed;
    ASSERT_NE(NetNamespaces::ReadUntil(a, "book peers: 1\n"), std::string::npos) << a.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(a, "added: 0\n"), std::string::npos) << a.printed;

    // B's row: the chapter with B's volume (available, unless A's opening
    // came in the same tick); then open by A's user.
    const std::string row = "row 0: " + chapter.string() + ", volume ";
    EXPECT_NE(NetNamespaces::ReadUntil(b, row + "2, "), std::string::npos) << b.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(a, "opened: 0\n"), std::string::npos) << a.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(a, row + "0, Open\n"), std::string::npos) << a.printed;
    ASSERT_NE(NetNamespaces::ReadUntil(b, row + "2, " + user + "\n"), std::string::npos) << b.printed;
    if (shown) {
        EXPECT_NE(NetNamespaces::ReadUntil(a, row + "0, Open\nscreenshot: saved\n"), std::string::npos) << a.printed;
        EXPECT_NE(NetNamespaces::ReadUntil(b, row + "2, " + user + "\nscreenshot: saved\n"), std::string::npos)
            << b.printed;
    }

    // C opens the book while A has the chapter open: open by someone it does
    // not know, until A answers C's question with its user.
    Copy& c = net.copies[2];
    ASSERT_TRUE(net.Spawn(c, {{"VENNAR_E2E_NET_SECONDS", "60"},
                              {"VENNAR_E2E_BOOK", book.string()},
                              {"VENNAR_E2E_BOOK_AFTER", "2"}}));
    ASSERT_NE(NetNamespaces::ReadUntil(c, "book peers: 2\n"), std::string::npos) << c.printed;
    const std::size_t unknown = NetNamespaces::ReadUntil(c, ", <unknown user>\n");
    EXPECT_NE(unknown, std::string::npos) << c.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(c, ", " + user + "\n"), std::string::npos) << c.printed;
    EXPECT_GT(c.printed.find(", " + user + "\n"), unknown) << c.printed;

    // D reaches the book through another spelling of its path: no copy
    // takes it for theirs.
    const fs::path also = root / "also";
    fs::create_directory_symlink(folder, also);
    Copy& d = net.copies[3];
    ASSERT_TRUE(net.Spawn(d, {{"VENNAR_E2E_NET_SECONDS", "60"},
                              {"VENNAR_E2E_BOOK", (also / "Shared.zvb").string()},
                              {"VENNAR_E2E_BOOK_AFTER", "3"}}));
    ASSERT_NE(NetNamespaces::ReadUntil(d, ", <unknown user>\n"), std::string::npos) << d.printed;

    // A closes the chapter: available in all three.
    const std::size_t before[] = {a.printed.size(), b.printed.size(), c.printed.size()};
    std::ofstream(folder / "close") << "now";
    EXPECT_NE(NetNamespaces::ReadUntil(a, "closed: 1\n"), std::string::npos) << a.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(a, row + "0, Available\n", 20, before[0]), std::string::npos) << a.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(b, row + "2, Available\n", 20, before[1]), std::string::npos) << b.printed;
    EXPECT_NE(NetNamespaces::ReadUntil(c, ", Available\n", 20, before[2]), std::string::npos) << c.printed;
    // Meanwhile D heard nothing: no peer, the chapter still open by someone unknown.
    NetNamespaces::ReadUntil(d, "book peers: ", 2);
    EXPECT_EQ(d.printed.find("book peers: "), std::string::npos) << d.printed;
    EXPECT_EQ(d.printed.find(", Available\n"), std::string::npos) << d.printed;
}

// The book palette is installed before the network starts: a book message
// still reaches the open book, not only the modules.
TEST_F(BookPeerProcesses, ABookMessageFromTheNetworkReachesTheOpenBook) {
    const fs::path book = root / "Shared.zvb";
    ASSERT_EQ(CreateBookFile(book.string(), 1), 0);
    const sys::NetInterface loopback = peer_test::Loopback();
    const std::uint16_t port = peer_test::FreePort();
    ASSERT_NE(port, 0);
    SetNetInterfaceForTests(&loopback, port);
    SetNetworkKey(peer_test::kKey);
    std::size_t peers = 99;
    bool running = false;
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        running = IsNetRunning();
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, book.c_str(), sizeof reply.path - 1);
        ASSERT_EQ(OpenBook(reply), 0);
        BookRecord* open = FindOpenBook(book.string());
        ASSERT_NE(open, nullptr);
        // Another copy answers this one's opening: it has the book open too.
        const std::vector<std::uint8_t> message = BuildBookMessage(kBookAlsoOpen, *open, 0, 0, 0);
        std::vector<std::uint8_t> frame(kFrameHeaderBytes + message.size());
        const std::uint32_t header[] = {0xCAFDu | std::uint32_t(kFrameData) << 16, kBookMessageModule, 7,
                                        1u << 16, std::uint32_t(message.size()), 0};
        std::memcpy(frame.data(), header, sizeof header);
        std::memcpy(frame.data() + kFrameHeaderBytes, message.data(), message.size());
        HandleTransferFrame(frame.data(), std::int32_t(frame.size()), MakeNetAddress(0x7F000002, 0xFF000000, 40000));
        peers = BookPeersOf(open).size();
    });
    RunScript(steps);
    SetNetInterfaceForTests(nullptr, 0);
    ASSERT_TRUE(running) << "the program's network did not start";
    EXPECT_EQ(peers, 1u);
}

}  // namespace
}  // namespace e2e
