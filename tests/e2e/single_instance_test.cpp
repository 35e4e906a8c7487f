// Two real processes: the second start hands its command line to the first
// and ends; the first keeps running until it is told to stop.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/application.h"
#include "system/ipc/single_instance.h"

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::string& program, const char* flag) {
    pid_t pid = fork();
    if (pid == 0) {
        if (flag) execl(program.c_str(), program.c_str(), flag, static_cast<char*>(nullptr));
        else execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(SingleInstance, ASecondStartHandsOverAndEnds) {
    char pattern[] = "/tmp/vennar-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("VENNAR_DISPLAY", "headless", 1);
    const std::string program = std::string(VENNAR_PROGRAM_DIR) + "/vennar";

    pid_t first = Spawn(program, nullptr);
    ASSERT_GT(first, 0);
    // The first instance is up once it listens; it holds the semaphore until then.
    bool listening = false;
    for (int i = 0; i < 2000 && !listening; ++i) {
        listening = sys::IsInstanceListening(kInstanceName);
        if (!listening) usleep(5000);
    }
    ASSERT_TRUE(listening);

    pid_t second = Spawn(program, "second.zvd");
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance keeps running";
    EXPECT_TRUE(fs::exists(root / "vennar" / "Vennar Preferences"));

    kill(first, SIGTERM);
    waitpid(first, &status, 0);
    fs::remove_all(root);
}

}  // namespace
