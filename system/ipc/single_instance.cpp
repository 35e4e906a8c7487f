// The start-up semaphore and the command-line hand-over, over files and a
// local socket in the user's private runtime folder.
#include "system/ipc/single_instance.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace sys {
namespace {

constexpr uint32_t kHandOverMagic = 0x4F48564E;  // "NVHO"
constexpr uint32_t kMaxCommandLineBytes = 1 << 20;
constexpr int kPeerTimeoutMs = 2000;

bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Someone else's folder, or one others may write into, is not used.
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Names become file names: letters, digits and a few marks only.
std::string SafeName(std::string_view name) {
    std::string out;
    for (char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "_" : out;
}

struct Semaphore {
    int instanceFd = -1;
    int readyFd = -1;
    bool holder = false;  // this process created it and has not released it
};

std::map<SemaphoreHandle, Semaphore>& Semaphores() {
    static std::map<SemaphoreHandle, Semaphore> s;
    return s;
}

int OpenLockFile(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); }

struct Listener {
    int fd = -1;
    WindowHandle window = 0;
    std::string path;
};

std::map<std::string, Listener>& Listeners() {
    static std::map<std::string, Listener> l;
    return l;
}

std::map<SharedMemoryHandle, std::vector<uint8_t>>& Blocks() {
    static std::map<SharedMemoryHandle, std::vector<uint8_t>> b;
    return b;
}

bool SocketAddress(std::string_view name, sockaddr_un* addr, std::string* path) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return false;
    *path = folder + "/" + SafeName(name) + ".socket";
    if (path->size() >= sizeof addr->sun_path) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path->c_str(), path->size() + 1);
    return true;
}

bool ReadFully(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, kPeerTimeoutMs) <= 0) return false;
        ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void ServeOne(Listener& l) {
    int peer = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    bool trusted = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    uint32_t header[3];
    if (trusted && ReadFully(peer, header, sizeof header) && header[0] == kHandOverMagic &&
        header[2] <= kMaxCommandLineBytes && header[2] % 2 == 0) {
        std::vector<uint8_t> text(header[2]);
        if (ReadFully(peer, text.data(), text.size())) {
            // The text always ends with its NUL, whatever the sender wrote.
            if (text.size() < 2 || text[text.size() - 1] != 0 || text[text.size() - 2] != 0) text.insert(text.end(), {0, 0});
            SharedMemoryHandle h = CreateSharedMemory(text.size());
            if (h) std::memcpy(MapSharedMemory(h, nullptr), text.data(), text.size());
            uint8_t ack = PostWindowMessage(l.window, kMessageCommandLineHandOver, cred.pid, h) ? 1 : 0;
            if (!ack && h) CloseSharedMemory(h);
            WriteFully(peer, &ack, 1);
        }
    }
    close(peer);
}

void OnListenerReadable(void* data) {
    auto* name = static_cast<std::string*>(data);
    auto it = Listeners().find(*name);
    if (it != Listeners().end()) ServeOne(it->second);
}

}  // namespace

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? std::string(runtime) : "/tmp";
    std::string folder = runtime && *runtime ? base + "/vennar" : base + "/vennar-" + std::to_string(getuid());
    return PrivateFolder(folder) ? folder : std::string();
}

SemaphoreHandle CreateNamedSemaphore(std::string_view name, bool* alreadyExisted) {
    static SemaphoreHandle next = 1;
    if (alreadyExisted) *alreadyExisted = false;
    std::string folder = RuntimeFolder();
    if (folder.empty()) return 0;
    std::string base = folder + "/" + SafeName(name);
    int gate = OpenLockFile(base + ".gate");
    if (gate < 0) return 0;
    // The gate makes "is it held?" and "take it" one step between processes.
    flock(gate, LOCK_EX);
    Semaphore s;
    s.instanceFd = OpenLockFile(base + ".instance");
    s.readyFd = OpenLockFile(base + ".ready");
    if (s.instanceFd < 0 || s.readyFd < 0) {
        if (s.instanceFd >= 0) close(s.instanceFd);
        if (s.readyFd >= 0) close(s.readyFd);
        close(gate);
        return 0;
    }
    if (flock(s.instanceFd, LOCK_EX | LOCK_NB) == 0) {
        flock(s.readyFd, LOCK_EX);
        s.holder = true;
    } else if (alreadyExisted) {
        *alreadyExisted = true;
    }
    flock(gate, LOCK_UN);
    close(gate);
    SemaphoreHandle h = next++;
    Semaphores()[h] = s;
    return h;
}

bool WaitNamedSemaphore(SemaphoreHandle semaphore) {
    auto it = Semaphores().find(semaphore);
    if (it == Semaphores().end()) return false;
    if (it->second.holder) return true;
    // Passing the lock is taking the count and giving it back at once, so
    // that further waiting instances pass too.
    if (flock(it->second.readyFd, LOCK_EX) != 0) return false;
    flock(it->second.readyFd, LOCK_UN);
    return true;
}

bool ReleaseNamedSemaphore(SemaphoreHandle semaphore) {
    auto it = Semaphores().find(semaphore);
    if (it == Semaphores().end()) return false;
    if (it->second.holder) {
        flock(it->second.readyFd, LOCK_UN);
        it->second.holder = false;
    }
    return true;
}

void CloseNamedSemaphore(SemaphoreHandle semaphore) {
    auto it = Semaphores().find(semaphore);
    if (it == Semaphores().end()) return;
    close(it->second.readyFd);
    close(it->second.instanceFd);
    Semaphores().erase(it);
}

bool StartCommandLineListener(std::string_view name, WindowHandle window) {
    std::string key = SafeName(name);
    if (Listeners().count(key)) {
        Listeners()[key].window = window;
        return true;
    }
    sockaddr_un addr;
    std::string path;
    if (!SocketAddress(name, &addr, &path)) return false;
    if (IsInstanceListening(name)) return false;
    unlink(path.c_str());  // a stale socket of an instance that ended
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    Listener l{fd, window, path};
    Listeners()[key] = l;
    static std::map<std::string, std::string*> names;
    if (!names.count(key)) names[key] = new std::string(key);
    AddQueueWaitSource(fd, OnListenerReadable, names[key]);
    return true;
}

void StopCommandLineListener(std::string_view name) {
    auto it = Listeners().find(SafeName(name));
    if (it == Listeners().end()) return;
    RemoveQueueWaitSource(it->second.fd);
    close(it->second.fd);
    unlink(it->second.path.c_str());
    Listeners().erase(it);
}

bool IsInstanceListening(std::string_view name) {
    sockaddr_un addr;
    std::string path;
    if (!SocketAddress(name, &addr, &path)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

bool HandOverCommandLine(std::string_view name, const std::u16string& commandLine) {
    sockaddr_un addr;
    std::string path;
    if (!SocketAddress(name, &addr, &path)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    std::u16string text = commandLine;
    text.push_back(0);
    uint32_t bytes = static_cast<uint32_t>(text.size() * 2);
    uint32_t header[3] = {kHandOverMagic, static_cast<uint32_t>(getpid()), bytes};
    ok = ok && bytes <= kMaxCommandLineBytes && WriteFully(fd, header, sizeof header) && WriteFully(fd, text.data(), bytes);
    uint8_t ack = 0;
    ok = ok && ReadFully(fd, &ack, 1) && ack == 1;
    close(fd);
    return ok;
}

SharedMemoryHandle CreateSharedMemory(size_t size) {
    static SharedMemoryHandle next = 0x00030000;
    if (size == 0 || size > (1u << 30)) return 0;
    SharedMemoryHandle h = next++;
    Blocks()[h] = std::vector<uint8_t>(size, 0);
    return h;
}

uint8_t* MapSharedMemory(SharedMemoryHandle handle, size_t* size) {
    auto it = Blocks().find(handle);
    if (it == Blocks().end()) return nullptr;
    if (size) *size = it->second.size();
    return it->second.data();
}

bool CloseSharedMemory(SharedMemoryHandle handle) { return Blocks().erase(handle) != 0; }

}  // namespace sys
