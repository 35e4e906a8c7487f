// Three real program processes, each in a network namespace of its own on
// one bridge: the two that hold the site's network key list each other as
// copies of the program; the one with another key is never listed and
// lists nobody. Needs the rights to make namespaces; skipped without them.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "system/settings/settings.h"

namespace {

namespace fs = std::filesystem;

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Copy {
    std::string space;
    std::string address;
    std::string key;
    fs::path home;
    pid_t pid = -1;
    int output = -1;
    std::string printed;
};

class PeerNetworkProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tag = std::to_string(getpid());
        hub_ = "vnhub" + tag;
        auto copy = [](std::string space, std::string address, std::string key) {
            Copy c;
            c.space = std::move(space);
            c.address = std::move(address);
            c.key = std::move(key);
            return c;
        };
        copies_ = {copy("vna" + tag, "10.77.0.1", "the site's key"), copy("vnb" + tag, "10.77.0.2", "the site's key"),
                   copy("vnc" + tag, "10.77.0.3", "another site's key")};
        if (!Shell("ip netns add " + hub_)) GTEST_SKIP() << "network namespaces cannot be made here";
        made_.push_back(hub_);
        ASSERT_TRUE(Shell("ip -n " + hub_ + " link add br0 type bridge && ip -n " + hub_ + " link set br0 up"));
        int port = 0;
        for (Copy& c : copies_) {
            ASSERT_TRUE(Shell("ip netns add " + c.space));
            made_.push_back(c.space);
            const std::string end = "p" + std::to_string(port++);
            ASSERT_TRUE(Shell("ip -n " + hub_ + " link add " + end + " type veth peer name eth0 netns " + c.space));
            ASSERT_TRUE(Shell("ip -n " + hub_ + " link set " + end + " master br0 && ip -n " + hub_ + " link set " +
                              end + " up"));
            ASSERT_TRUE(Shell("ip -n " + c.space + " addr add " + c.address + "/24 dev eth0 && ip -n " + c.space +
                              " link set eth0 up && ip -n " + c.space + " link set lo up"));
        }
        char pattern[] = "/tmp/vennar-net-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        for (Copy& c : copies_) {
            if (c.pid > 0) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
            if (c.output >= 0) close(c.output);
        }
        for (const std::string& space : made_) Shell("ip netns del " + space);
        if (!root_.empty()) fs::remove_all(root_);
    }

    // The copy's configuration folder holds its network key in the settings store.
    void Prepare(Copy& c) {
        c.home = root_ / c.space;
        for (const char* folder : {"run", "tmp"}) {
            fs::create_directories(c.home / folder);
            fs::permissions(c.home / folder, fs::perms::owner_all);
        }
        setenv("XDG_CONFIG_HOME", c.home.c_str(), 1);
        sys::SettingsKey key = 0;
        ASSERT_EQ(sys::CreateSettingsKey(sys::kSettingsCurrentUser, std::string(kProgramSettingsKey) + "\\Network", &key),
                  sys::kSettingsOk);
        ASSERT_EQ(sys::SetSettingsValue(key, "Key", sys::kSettingString, c.key.c_str(), std::uint32_t(c.key.size() + 1)),
                  sys::kSettingsOk);
        sys::CloseSettingsKey(key);
        unsetenv("XDG_CONFIG_HOME");
    }

    void Spawn(Copy& c, const char* seconds) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        c.pid = fork();
        if (c.pid == 0) {
            dup2(ends[1], 1);
            close(ends[0]);
            setenv("XDG_CONFIG_HOME", c.home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (c.home / "run").c_str(), 1);
            setenv("TMPDIR", (c.home / "tmp").c_str(), 1);
            setenv("VENNAR_E2E_NET_SECONDS", seconds, 1);
            execl("/usr/sbin/ip", "ip", "netns", "exec", c.space.c_str(), VENNAR_E2E_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        c.output = ends[0];
    }

    // Reads what the copy prints until the text comes, it ends, or 20 s pass;
    // where the text starts, or npos.
    std::size_t ReadUntil(Copy& c, const std::string& text) {
        for (int i = 0; i < 2000 && c.printed.find(text) == std::string::npos; ++i) {
            pollfd p{c.output, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(c.output, buffer, sizeof buffer);
            if (n <= 0) break;
            c.printed.append(buffer, std::size_t(n));
        }
        return c.printed.find(text);
    }

    std::string hub_;
    std::vector<Copy> copies_;
    std::vector<std::string> made_;
    fs::path root_;
};

TEST_F(PeerNetworkProcesses, CopiesWithTheKeyListEachOtherAndAStrangerNever) {
    for (Copy& c : copies_) Prepare(c);
    // The first copy runs before the others announce themselves (copies
    // that start at the same moment only meet at the first keep-alive).
    Spawn(copies_[0], "12");
    ASSERT_NE(ReadUntil(copies_[0], "own: vennar"), std::string::npos);
    Spawn(copies_[1], "8");
    Spawn(copies_[2], "8");
    for (Copy& c : copies_) {
        ReadUntil(c, "\x01");
        int status = 0;
        ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
        c.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.space;
    }
    for (int i : {0, 1}) {
        EXPECT_NE(copies_[i].printed.find("network: on, peers: 1\n"), std::string::npos) << copies_[i].printed;
        EXPECT_EQ(copies_[i].printed.find("peers: 2"), std::string::npos) << copies_[i].printed;
    }
    EXPECT_EQ(copies_[2].printed, "own: vennar\nnetwork: on, peers: 0\n");
}

}  // namespace
