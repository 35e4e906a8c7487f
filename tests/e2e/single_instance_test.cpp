// Two real processes: the second start hands its command line to the first
// and ends; the first, which keeps running, receives it after its own, and
// a malformed peer in between changes nothing.
#include "program_fixture.h"

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/ipc/single_instance.h"

namespace e2e {
namespace {

struct Child {
    pid_t pid = -1;
    int output = -1;  // the child's standard output
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
    }
};

void Spawn(Child& child, const std::string& program, const char* argument) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    child.pid = fork();
    if (child.pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        if (argument) execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        else execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    child.output = pipeEnds[0];
}

// What the child printed, read until it contains the text (or 10 s pass).
std::string ReadUntil(int fd, const std::string& text) {
    std::string out;
    for (int i = 0; i < 1000 && out.find(text) == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buffer[512];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

using SingleInstance = ProgramTest;

TEST_F(SingleInstance, ASecondStartHandsOverAndEnds) {
    Child first, second;
    Spawn(first, VENNAR_E2E_PROGRAM, nullptr);
    bool listening = false;
    for (int i = 0; i < 2000 && !listening; ++i) {
        listening = sys::IsInstanceListening(kInstanceName);
        if (!listening) usleep(5000);
    }
    ASSERT_TRUE(listening);

    // A foreign peer speaking something else is dropped.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/ZovakVennar.socket", sys::RuntimeFolder().c_str());
    int peer = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char junk[] = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_GT(write(peer, junk, sizeof junk), 0);
    close(peer);

    const std::string program = std::string(VENNAR_PROGRAM_DIR) + "/vennar";
    Spawn(second, program, "second.zvd");
    int status = 0;
    ASSERT_EQ(waitpid(second.pid, &status, 0), second.pid);
    second.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadUntil(first.output, "handed over"), "own: vennar\nhanded over: " + program + " second.zvd\n");
    EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first instance keeps running";
    EXPECT_TRUE(fs::exists(PreferencesPath()));
}

// "--quit" is an option of the start it is given to: alone it quits at once
// without taking itself for a document; with an instance running it is not
// handed over.
TEST_F(SingleInstance, OptionsAreNeverDocumentNames) {
    const std::string program = std::string(VENNAR_PROGRAM_DIR) + "/vennar";
    const fs::path log = root / "alerts.log";
    setenv("VENNAR_ALERT_ANSWER", "ok", 1);
    setenv("VENNAR_ALERT_LOG", log.c_str(), 1);
    int status = 0;
    {
        Child alone;
        Spawn(alone, program, "--quit");
        ASSERT_EQ(waitpid(alone.pid, &status, 0), alone.pid);
        alone.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_FALSE(fs::exists(log)) << ReadAll(log);
        EXPECT_TRUE(fs::exists(PreferencesPath())) << "it started and wrote its preferences";
    }
    Child first, second;
    Spawn(first, VENNAR_E2E_PROGRAM, nullptr);
    bool listening = false;
    for (int i = 0; i < 2000 && !listening; ++i) {
        listening = sys::IsInstanceListening(kInstanceName);
        if (!listening) usleep(5000);
    }
    ASSERT_TRUE(listening);
    Spawn(second, program, "--quit");
    ASSERT_EQ(waitpid(second.pid, &status, 0), second.pid);
    second.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadUntil(first.output, "handed over"), "own: vennar\nhanded over: " + program + "\n");
    unsetenv("VENNAR_ALERT_ANSWER");
    unsetenv("VENNAR_ALERT_LOG");
}

}  // namespace
}  // namespace e2e
