// Copies of the real program as processes of their own, each in a network
// namespace of its own on one bridge, each with its own configuration
// folder holding the network key it is given; what a copy prints is read
// back. Making namespaces needs rights a test may not have: Make() is false
// then.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"
#include "system/settings/settings.h"

namespace e2e_net {

namespace fs = std::filesystem;

inline bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Copy {
    std::string space;
    std::string address;
    std::string key;
    fs::path home;
    pid_t pid = -1;
    int output = -1;
    std::string printed;
};

class NetNamespaces {
public:
    ~NetNamespaces() {
        for (Copy& c : copies) {
            if (c.pid > 0) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
            if (c.output >= 0) close(c.output);
        }
        for (const std::string& space : made_) Shell("ip netns del " + space);
        if (!root_.empty()) fs::remove_all(root_);
    }

    // One copy for each {address, key}, on 10.77.0.0/24; false when the
    // namespaces cannot be made.
    bool Make(const std::vector<std::pair<std::string, std::string>>& addressesAndKeys) {
        const std::string tag = std::to_string(getpid());
        const std::string hub = "vnhub" + tag;
        if (!Shell("ip netns add " + hub)) return false;
        made_.push_back(hub);
        if (!Shell("ip -n " + hub + " link add br0 type bridge && ip -n " + hub + " link set br0 up")) return false;
        char pattern[] = "/tmp/vennar-net-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        root_ = pattern;
        int port = 0;
        for (const auto& [address, key] : addressesAndKeys) {
            Copy c;
            c.space = "vn" + std::string(1, char('a' + port)) + tag;
            c.address = address;
            c.key = key;
            if (!Shell("ip netns add " + c.space)) return false;
            made_.push_back(c.space);
            const std::string end = "p" + std::to_string(port++);
            if (!Shell("ip -n " + hub + " link add " + end + " type veth peer name eth0 netns " + c.space) ||
                !Shell("ip -n " + hub + " link set " + end + " master br0 && ip -n " + hub + " link set " + end +
                       " up") ||
                !Shell("ip -n " + c.space + " addr add " + c.address + "/24 dev eth0 && ip -n " + c.space +
                       " link set eth0 up && ip -n " + c.space + " link set lo up"))
                return false;
            if (!Prepare(c)) return false;
            copies.push_back(std::move(c));
        }
        return true;
    }

    // Starts the copy with the variables given (and its own folders).
    bool Spawn(Copy& c, const std::vector<std::pair<std::string, std::string>>& variables) {
        int ends[2];
        if (pipe(ends) != 0) return false;
        c.pid = fork();
        if (c.pid == 0) {
            dup2(ends[1], 1);
            close(ends[0]);
            setenv("XDG_CONFIG_HOME", c.home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (c.home / "run").c_str(), 1);
            setenv("TMPDIR", (c.home / "tmp").c_str(), 1);
            for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
            execl("/usr/sbin/ip", "ip", "netns", "exec", c.space.c_str(), VENNAR_E2E_PROGRAM,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        c.output = ends[0];
        return c.pid > 0;
    }

    // Reads what the copy prints until the text comes (at `from` or later),
    // it ends, or `seconds` pass; where the text starts, or npos.
    static std::size_t ReadUntil(Copy& c, const std::string& text, int seconds = 20, std::size_t from = 0) {
        for (int i = 0; i < seconds * 100 && c.printed.find(text, from) == std::string::npos; ++i) {
            pollfd p{c.output, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(c.output, buffer, sizeof buffer);
            if (n <= 0) break;
            c.printed.append(buffer, std::size_t(n));
        }
        return c.printed.find(text, from);
    }

    // The copy's exit status once it ends by itself (-1 when it did not).
    static int Wait(Copy& c) {
        ReadUntil(c, "\x01");
        int status = 0;
        if (waitpid(c.pid, &status, 0) != c.pid) return -1;
        c.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<Copy> copies;

private:
    // The copy's configuration folder holds its network key in the settings
    // store (the caller's own configuration folder is left as it was).
    bool Prepare(Copy& c) {
        c.home = root_ / c.space;
        for (const char* folder : {"run", "tmp"}) {
            fs::create_directories(c.home / folder);
            fs::permissions(c.home / folder, fs::perms::owner_all);
        }
        const char* had = std::getenv("XDG_CONFIG_HOME");
        const std::string saved = had ? had : "";
        setenv("XDG_CONFIG_HOME", c.home.c_str(), 1);
        sys::SettingsKey key = 0;
        bool ok = sys::CreateSettingsKey(sys::kSettingsCurrentUser, std::string(kProgramSettingsKey) + "\\Network",
                                         &key) == sys::kSettingsOk;
        ok = ok && sys::SetSettingsValue(key, "Key", sys::kSettingString, c.key.c_str(),
                                         std::uint32_t(c.key.size() + 1)) == sys::kSettingsOk;
        if (key) sys::CloseSettingsKey(key);
        if (had) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        return ok;
    }

    std::vector<std::string> made_;
    fs::path root_;
};

}  // namespace e2e_net
