// The start-up semaphore and the hand-over of a second start's command line.
#include "system/ipc/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/display/display.h"
#include "system/window/window.h"

extern char** environ;

using namespace sys;

namespace {

std::vector<QueuedMessage>& Received() {
    static std::vector<QueuedMessage> r;
    return r;
}

LResult FrameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageCommandLineHandOver) Received().push_back(QueuedMessage{w, m, wp, lp, 0, {}});
    return DefaultWindowProcedure(w, m, wp, lp);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay("headless"));
        ResetWindowSystem();
        Received().clear();
        char pattern[] = "/tmp/vennar-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime = pattern;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        WindowClass c;
        c.name = "ZovakVennar";
        c.procedure = FrameProc;
        ASSERT_NE(RegisterWindowClass(c), 0);
        frame = CreateWindowWithClass(0, "ZovakVennar", "", kStyleOverlappedWindow, 0, 0, 100, 100, 0, 0, 0, nullptr);
        ASSERT_NE(frame, 0u);
    }
    void TearDown() override {
        StopCommandLineListener("ZovakVennar");
        ResetWindowSystem();
        std::string rm = "rm -rf " + runtime;
        ASSERT_EQ(system(rm.c_str()), 0);
    }
    pid_t StartSecond(const std::string& commandLine) {
        pid_t pid = 0;
        std::string program = VENNAR_SECOND_INSTANCE;
        char* argv[] = {program.data(), const_cast<char*>("ZovakVennar"), const_cast<char*>(commandLine.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    }
    static int ExitCode(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::u16string TextOf(const QueuedMessage& m) {
        size_t size = 0;
        auto* p = reinterpret_cast<const char16_t*>(MapSharedMemory(static_cast<SharedMemoryHandle>(m.lParam), &size));
        if (!p) return {};
        std::u16string text(p, size / 2);
        EXPECT_EQ(text.back(), u'\0');
        text.pop_back();
        return text;
    }
    std::string runtime;
    WindowHandle frame = 0;
};

}  // namespace

TEST_F(SingleInstanceTest, SecondStartWaitsThenHandsOverItsCommandLine) {
    bool existed = true;
    SemaphoreHandle s = CreateNamedSemaphore("ZovakVennar", &existed);
    ASSERT_NE(s, 0u);
    EXPECT_FALSE(existed);
    ASSERT_TRUE(StartCommandLineListener("ZovakVennar", frame));
    EXPECT_TRUE(IsInstanceListening("ZovakVennar"));
    struct stat st;
    ASSERT_EQ(stat((runtime + "/vennar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    pid_t second = StartSecond("vennar \"My Doc.vnd\" /P");
    // While this instance still holds the semaphore, nothing is handed over
    // even when the queue is served.
    QueuedMessage m;
    while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove)) DispatchWindowMessage(m);
    EXPECT_TRUE(Received().empty());
    ASSERT_TRUE(ReleaseNamedSemaphore(s));
    while (Received().empty() && GetWindowMessage(&m) > 0) DispatchWindowMessage(m);
    EXPECT_EQ(ExitCode(second), 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].wParam, static_cast<WParam>(second));
    EXPECT_EQ(TextOf(Received()[0]), u"vennar \"My Doc.vnd\" /P");
    EXPECT_TRUE(CloseSharedMemory(static_cast<SharedMemoryHandle>(Received()[0].lParam)));
    CloseNamedSemaphore(s);
}

TEST_F(SingleInstanceTest, FirstStartWithoutARunningInstance) {
    pid_t lone = StartSecond("x");
    EXPECT_EQ(ExitCode(lone), 3) << "nobody holds the semaphore, so the start would be the first";
    // And when the first instance has ended, its semaphore is free again.
    bool existed = true;
    SemaphoreHandle s = CreateNamedSemaphore("ZovakVennar", &existed);
    EXPECT_FALSE(existed);
    CloseNamedSemaphore(s);
    s = CreateNamedSemaphore("ZovakVennar", &existed);
    EXPECT_FALSE(existed);
    CloseNamedSemaphore(s);
}

TEST_F(SingleInstanceTest, MalformedPeersAreIgnored) {
    ASSERT_TRUE(StartCommandLineListener("ZovakVennar", frame));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = runtime + "/vennar/ZovakVennar.socket";
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char junk[] = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_GT(write(fd, junk, sizeof junk), 0);
    close(fd);
    QueuedMessage m;
    WaitForQueueEvent(kQueueAllEvents, 50);
    while (PeekWindowMessage(&m, 0, 0, 0, kPeekRemove)) DispatchWindowMessage(m);
    EXPECT_TRUE(Received().empty());
    // A later, well-formed hand-over still arrives.
    pid_t second = 0;
    {
        bool existed = false;
        SemaphoreHandle s = CreateNamedSemaphore("ZovakVennar", &existed);
        ReleaseNamedSemaphore(s);
        second = StartSecond("after");
        while (Received().empty() && GetWindowMessage(&m) > 0) DispatchWindowMessage(m);
        CloseNamedSemaphore(s);
    }
    EXPECT_EQ(ExitCode(second), 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(TextOf(Received()[0]), u"after");
}

TEST_F(SingleInstanceTest, ListenerRestartsAndUnknownNamesFail) {
    ASSERT_TRUE(StartCommandLineListener("ZovakVennar", frame));
    StopCommandLineListener("ZovakVennar");
    EXPECT_FALSE(IsInstanceListening("ZovakVennar"));
    ASSERT_TRUE(StartCommandLineListener("ZovakVennar", frame));
    EXPECT_FALSE(HandOverCommandLine("OtherName", u"x"));
}
