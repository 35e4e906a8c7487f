// The file layer over POSIX files.
//
// Sharing between processes: every open description takes open-file-
// description locks on bytes far beyond any real data. Every opening holds a
// shared lock on the open byte; writers hold one on the write-access byte;
// openers that let others only read hold one on the deny-write byte. A writer
// fails when another description holds the deny-write byte, and an opener
// that denies writing fails when another holds the write-access byte; a file
// whose open byte is held is not deleted or renamed. The checks see locks of
// other processes and of this one alike.
//
// Attributes the file system has no place for are kept in extended
// attributes: the creation date that SetFileDates gives (GetFileDates reads
// it back before the system's birth time) and the invisible flag that
// SetFileInfo gives (a name that starts with a dot is invisible as well).
#include "platform/file_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>
#include <vector>
#include <climits>

namespace {

constexpr off_t kWriteAccessByte = 0x7FFFFFFFFFFFFF00;
constexpr off_t kDenyWriteByte = 0x7FFFFFFFFFFFFF01;
constexpr off_t kOpenByte = 0x7FFFFFFFFFFFFF02;

constexpr char kCreationAttribute[] = "user.vennar.creation";  // seconds since 1970, decimal
constexpr char kInvisibleAttribute[] = "user.vennar.invisible";

struct Node {
    std::int16_t number;
    std::string name;
    int fd = -1;              // an open file; -1 for a directory or volume
    std::int16_t parent = 0;  // 0 for a root
    bool writable = false;
    bool denyWrite = false;  // others may only read
};

struct FileState {
    std::vector<Node> nodes;  // sorted by number
    std::uint32_t createFlags = kCreateNormal;
    struct Extension {
        std::string text;
        FourCharCode type;
        std::uint32_t flags;
    };
    std::vector<Extension> extensions;  // sorted without regard to case
    std::int32_t transferSuccesses = -1;
    std::int32_t transferFailures = 0;
    int transferError = 0;
};

FileState& State() {
    static FileState state;
    return state;
}

Node* FindNode(std::int16_t number) {
    auto& nodes = State().nodes;
    auto it = std::lower_bound(nodes.begin(), nodes.end(), number,
                               [](const Node& node, std::int16_t n) { return node.number < n; });
    return it != nodes.end() && it->number == number ? &*it : nullptr;
}

std::int16_t NewNode(const std::string& name, std::int16_t parent, int fd) {
    auto& nodes = State().nodes;
    std::int16_t number = 3;
    auto it = nodes.begin();
    for (; it != nodes.end() && it->number == number; ++it) ++number;
    if (number <= 0) return 0;  // all numbers in use
    Node node;
    node.number = number;
    node.name = name;
    node.parent = parent;
    node.fd = fd;
    return nodes.insert(it, node)->number;
}

bool NodePath(std::int16_t number, std::string& path) {
    std::vector<const Node*> chain;
    for (const Node* node = FindNode(number); node; node = node->parent ? FindNode(node->parent) : nullptr) {
        chain.push_back(node);
        if (chain.size() > 4096) return false;
    }
    if (chain.empty()) return false;
    path.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += (*it)->name;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A directory node under parent: the same name, or (the names differing only
// in case) the same directory on disk. On a case-sensitive file system two
// folders that differ in case are two folders.
Node* FindChild(std::int16_t parent, const std::string& name) {
    Node* caseMatch = nullptr;
    for (Node& node : State().nodes) {
        if (node.parent != parent || node.fd >= 0) continue;
        if (node.name == name) return &node;
        if (!caseMatch && strcasecmp(node.name.c_str(), name.c_str()) == 0) caseMatch = &node;
    }
    if (caseMatch) {
        std::string existing, parentPath;
        if (NodePath(caseMatch->number, existing) && (parent == 0 || NodePath(parent, parentPath))) {
            std::string candidate = parent == 0 ? name : parentPath + (parentPath.back() == '/' ? "" : "/") + name;
            if (SameFile(existing, candidate)) return caseMatch;
        }
    }
    return nullptr;
}

std::int16_t RootOf(std::int16_t number) {
    Node* node = FindNode(number);
    for (int guard = 0; node && node->parent && guard < 4096; ++guard) node = FindNode(node->parent);
    return node ? node->number : 0;
}

Node* OpenNode(std::int16_t reference) {
    if (reference <= 0) return nullptr;
    Node* node = FindNode(reference);
    return node && node->fd >= 0 ? node : nullptr;
}

FileError ErrnoCode(int error) { return MapSystemErrorCode(SystemErrorFromErrno(error)); }

// Seconds since 1904 in local time, and back.
constexpr std::int64_t kSeconds1904To1970 = 2082844800;
std::uint32_t To1904(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<std::uint32_t>(t + local.tm_gmtoff + kSeconds1904To1970);
}
std::time_t From1904(std::uint32_t seconds) {
    std::time_t guess = static_cast<std::time_t>(seconds) - kSeconds1904To1970;
    std::tm local{};
    localtime_r(&guess, &local);
    return guess - local.tm_gmtoff;
}

bool OthersHoldLock(int fd, off_t byte) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

bool HoldLock(int fd, off_t byte) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

enum class OpenResult { kOpened, kSharingViolation, kFailed };

// One attempt: opens with the access asked, checks the other openers' modes
// and takes this opening's own share locks.
OpenResult TryOpen(const std::string& path, bool write, bool shareWrite, int& fd, int& error) {
    fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return OpenResult::kFailed;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        error = EISDIR;
        return OpenResult::kFailed;
    }
    bool conflict = (write && OthersHoldLock(fd, kDenyWriteByte)) || (!shareWrite && OthersHoldLock(fd, kWriteAccessByte));
    if (conflict || !HoldLock(fd, kOpenByte) || (write && !HoldLock(fd, kWriteAccessByte)) ||
        (!shareWrite && !HoldLock(fd, kDenyWriteByte))) {
        close(fd);
        return OpenResult::kSharingViolation;
    }
    return OpenResult::kOpened;
}

// The open reference of this layer for the file at path, if any: a writer
// when there is one, else a reader.
Node* HeldOpen(const std::string& path) {
    struct stat target;
    if (stat(path.c_str(), &target) != 0) return nullptr;
    Node* reader = nullptr;
    for (Node& node : State().nodes) {
        if (node.fd < 0) continue;
        struct stat info;
        if (fstat(node.fd, &info) != 0 || info.st_dev != target.st_dev || info.st_ino != target.st_ino) continue;
        if (node.writable) return &node;
        if (!reader) reader = &node;
    }
    return reader;
}

// Whether any opening, of this process or another, holds the file at path.
// A symbolic link is only a name: removing or renaming it leaves the file.
bool IsOpenAnywhere(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return false;
    if (HeldOpen(path)) return true;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;  // unreadable: only this layer's own openings are known
    bool held = OthersHoldLock(fd, kOpenByte);
    close(fd);
    return held;
}

bool TransferFails(int& error) {
    FileState& state = State();
    if (state.transferSuccesses < 0) return false;
    if (state.transferSuccesses > 0) {
        --state.transferSuccesses;
        return false;
    }
    if (state.transferFailures == 0) {
        state.transferSuccesses = -1;
        return false;
    }
    if (state.transferFailures > 0) --state.transferFailures;
    error = state.transferError;
    return true;
}

FileError ResolvePath(std::int16_t volume, std::int32_t directoryId, const char* name, std::string& path) {
    return BuildFullPath(volume, directoryId, name, path);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileError MapSystemErrorCode(std::int32_t error) {
    switch (error) {
        case 0: return 0;
        case 2: case 3: return -43;
        case 4: case 36: return -42;
        case 5: case 65: return -5000;
        case 6: case 9: return -51;
        case 8: case 84: return -18;
        case 14: return -108;
        case 15: case 20: case 34: case 55: case 1200: return -35;
        case 16: case 17: return -59;
        case 19: return -44;
        case 21: case 70: case 72: case 1112: return -53;
        case 32: return -54;
        case 33: case 1224: return -45;
        case 38: return -39;
        case 39: case 112: return -34;
        case 53: case 161: case 267: case 1110: case 1203: return -120;
        case 80: case 183: return -48;
        case 82: return -61;
        case 108: return -46;
        case 111: case 123: case 154: case 206: case 208: return -37;
        default: return -36;
    }
}

std::int32_t SystemErrorFromErrno(int error) {
    switch (error) {
        case 0: return 0;
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: return 5;
        case EBADF: return 6;
        case ENOMEM: return 8;
        case ENODEV: return 15;
        case EXDEV: return 17;
        case EROFS: return 19;
        case EBUSY: case ETXTBSY: return 32;
        case ENOSPC: case EDQUOT: return 112;
        case EEXIST: return 80;
        case ENAMETOOLONG: return 206;
        case EISDIR: return 267;
        case ENOMEDIUM: return 1112;
        case EILSEQ: return 123;
        default: return 1117;  // an I/O device error
    }
}

FileError BuildFullPath(std::int16_t volume, std::int32_t directoryId, const char* name, std::string& path) {
    if (!name || !*name) return kErrorBadName;
    if (name[0] == '/') {
        path = name;
        return kFileOk;
    }
    std::string base;
    if (directoryId == kRootDirectoryId) {
        if (volume == 0) {
            base = "/";
        } else {
            if (!FindNode(volume) || FindNode(volume)->parent != 0) return kErrorUnknownVolume;
            NodePath(volume, base);
        }
    } else if (directoryId == kCurrentDirectoryId) {
        if (volume != 0 && (!FindNode(volume) || FindNode(volume)->parent != 0)) return kErrorUnknownVolume;
        char buffer[4096];
        if (!getcwd(buffer, sizeof buffer)) return kErrorIO;
        base = buffer;
    } else {
        if (directoryId < 0 || directoryId > 32767 || !NodePath(static_cast<std::int16_t>(directoryId), base))
            return kErrorUnknownVolume;
        if (FindNode(static_cast<std::int16_t>(directoryId))->fd >= 0) return kErrorUnknownVolume;
    }
    path = base;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return kFileOk;
}

std::int16_t RegisterPath(const std::string& path, int systemHandle, std::int16_t* volume, bool lookUpOnly) {
    if (path.empty() || path[0] != '/') return 0;
    std::vector<std::string> components{"/"};
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::int16_t parent = 0, root = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        std::int16_t number;
        if (last && systemHandle >= 0) {
            number = NewNode(components[i], parent, systemHandle);
        } else {
            Node* node = FindChild(parent, components[i]);
            if (node) {
                number = node->number;
            } else {
                if (lookUpOnly) return 0;
                number = NewNode(components[i], parent, -1);
            }
        }
        if (number == 0) return 0;
        if (i == 0) root = number;
        parent = number;
    }
    if (volume) *volume = root;
    return parent;
}

bool FindPathNode(std::int16_t number, std::string* component, int* systemHandle) {
    Node* node = number > 0 ? FindNode(number) : nullptr;
    if (component) *component = node ? node->name : std::string();
    if (systemHandle) *systemHandle = node ? node->fd : -1;
    return node != nullptr;
}

bool GetNodePath(std::int16_t number, std::string& path) { return NodePath(number, path); }

bool AppendNodePath(std::int16_t number, std::string& buffer, bool, bool) {
    std::string path;
    if (!NodePath(number, path)) return false;
    buffer += path;
    return true;
}

void SplitPath(const std::string& path, std::string* root, std::string* directory, std::string* name,
               std::string* extension) {
    std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    if (root) *root = !path.empty() && path[0] == '/' ? "/" : "";
    if (directory) *directory = folder;
    if (name) *name = dot == std::string::npos ? file : file.substr(0, dot);
    if (extension) *extension = dot == std::string::npos ? std::string() : file.substr(dot);
}

FileError MakeFileSpec(std::int16_t volume, std::int32_t directoryId, const char* name, FileSpec* spec) {
    if (!spec) return kErrorBadParameter;
    spec->volume = volume;
    spec->directoryId = directoryId;
    std::snprintf(spec->name, sizeof spec->name, "%s", name ? name : "");
    std::string path;
    FileError error = BuildFullPath(volume, directoryId, name, path);
    if (error) return error;
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? kFileOk : kErrorFileNotFound;
}

FileError GetCurrentDirectoryRef(std::string* path, std::int16_t* volume, std::int32_t* directoryId) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return kErrorIO;
    if (path) *path = buffer;
    std::int16_t root = 0;
    std::int16_t number = RegisterPath(buffer, -1, &root, false);
    if (number == 0) return kErrorIO;
    if (directoryId) {
        *directoryId = number;
        if (volume) *volume = root;
    } else if (volume) {
        *volume = number;
    }
    return kFileOk;
}

FileError SetCurrentDirectoryRef(const char* name, std::int16_t volume, std::int32_t directoryId) {
    std::string path;
    FileError error = BuildFullPath(volume, directoryId, name && *name ? name : ".", path);
    if (error) return error;
    return chdir(path.c_str()) == 0 ? kFileOk : ErrnoCode(errno);
}

FileError GetDirectoryVolume(std::int32_t number, std::int16_t* volume, std::int32_t* directoryId,
                             std::int32_t* zero) {
    if (volume) *volume = number > 0 && number <= 32767 ? RootOf(static_cast<std::int16_t>(number)) : 0;
    if (directoryId) *directoryId = number;
    if (zero) *zero = 0;
    return kFileOk;
}

FileError GetFileFolderNumber(std::int16_t reference, std::int32_t* number) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (number) *number = node->parent;
    return kFileOk;
}

FileError GetFileReferencePath(std::int16_t reference, std::string& path) {
    if (!OpenNode(reference)) return kErrorBadReference;
    NodePath(reference, path);
    return kFileOk;
}

bool IsFileReferenceOpen(std::int16_t reference, int* systemHandle) {
    Node* node = OpenNode(reference);
    if (systemHandle) *systemHandle = node ? node->fd : -1;
    return node != nullptr;
}

bool IsFileReferenceWritable(std::int16_t reference) {
    Node* node = OpenNode(reference);
    return node && node->writable;
}

std::int16_t CurrentOpenPermission = kPermissionDefault;

FileError OpenFileReference(std::int16_t volume, std::int32_t directoryId, const char* name,
                            std::int16_t permission, std::int16_t* reference) {
    if (reference) *reference = 0;
    if (permission == kPermissionDefault) permission = CurrentOpenPermission;
    if (permission < 0 || permission > 4) return kErrorPermission;
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return ErrnoCode(errno);
    if (S_ISDIR(info.st_mode)) return kErrorBadName;
    // Read-only as the owner's write bit says (even for a user whom the system would let write).
    bool readOnlyFile = !(info.st_mode & S_IWUSR) || access(path.c_str(), W_OK) != 0;
    bool write = permission != kPermissionRead;
    if (write && readOnlyFile) {
        if (permission != kPermissionDefault) return kErrorPermission;
        write = false;
    }
    bool shareWrite = permission == kPermissionSharedWrite;
    int fd = -1, systemError = 0;
    for (;;) {
        OpenResult result = TryOpen(path, write, shareWrite, fd, systemError);
        if (result == OpenResult::kOpened) break;
        if (result == OpenResult::kFailed) {
            if (write && (systemError == EACCES || systemError == EPERM || systemError == EROFS ||
                          systemError == ETXTBSY)) {
                if (permission != kPermissionDefault) return kErrorPermission;
                write = false;
                continue;
            }
            return ErrnoCode(systemError);
        }
        // A sharing violation.
        if (Node* held = HeldOpen(path)) {
            // This layer holds the file: a writer is handed the open
            // reference, a reader retries letting others write.
            if (write) {
                if (reference) *reference = held->number;
                return kErrorOpenForWriting;
            }
            if (shareWrite) return kErrorPermission;
            shareWrite = true;
            continue;
        }
        // Another process holds it: only permission 0 tries once more, read only.
        if (write && permission == kPermissionDefault) {
            write = false;
            continue;
        }
        return kErrorPermission;
    }
    std::int16_t root = 0;
    std::int16_t number = RegisterPath(path, fd, &root, false);
    if (number == 0) {
        close(fd);
        return kErrorTooManyFiles;
    }
    FindNode(number)->writable = write;
    FindNode(number)->denyWrite = !shareWrite;
    if (State().createFlags & kCreateDeleteOnClose) unlink(path.c_str());
    if (reference) *reference = number;
    return kFileOk;
}

FileError CloseFileReference(std::int16_t reference) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    int result = close(node->fd);
    int error = errno;
    auto& nodes = State().nodes;
    nodes.erase(nodes.begin() + (node - nodes.data()));
    return result == 0 ? kFileOk : ErrnoCode(error);
}

namespace {

// Reads count bytes from the file's position, or from offset when it is not
// negative (the position then stays); *count is what was read.
FileError ReadBytes(std::int16_t reference, std::int64_t offset, std::int32_t* count, void* buffer) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (!count || *count < 0) return kErrorBadParameter;
    std::int32_t wanted = *count, done = 0;
    *count = 0;
    if (wanted == 0) return kFileOk;
    if (!buffer) return kErrorBadParameter;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < wanted) {
        int injected = 0;
        if (TransferFails(injected)) {
            *count = done;
            return ErrnoCode(injected);
        }
        const std::size_t rest = static_cast<std::size_t>(wanted - done);
        ssize_t got = offset < 0 ? read(node->fd, bytes + done, rest)
                                 : pread(node->fd, bytes + done, rest, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return ErrnoCode(errno);
        }
        if (got == 0) {
            *count = done;
            return kErrorEndOfFile;
        }
        done += static_cast<std::int32_t>(got);
    }
    *count = done;
    return kFileOk;
}

}  // namespace

FileError ReadFromFile(std::int16_t reference, std::int32_t* count, void* buffer) {
    return ReadBytes(reference, -1, count, buffer);
}

// Writes of at least this many bytes are split at a page boundary.
constexpr std::int32_t kAlignedWriteMinimum = 65536;
constexpr off_t kWritePage = 4096;

FileError WriteToFile(std::int16_t reference, std::int32_t* count, const void* buffer) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (!count || *count < 0) return kErrorBadParameter;
    std::int32_t wanted = *count, done = 0;
    *count = 0;
    if (wanted == 0) return kFileOk;
    if (!buffer) return kErrorBadParameter;
    if (!node->writable) return kErrorWritePermission;
    auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // A large write that starts inside a page goes as the rest of that page
    // and then the remainder from the page's end: the file system takes
    // whole pages much faster than pages it must piece together. The two
    // writes are one transfer.
    std::int32_t head = 0;
    if (wanted >= kAlignedWriteMinimum) {
        const off_t at = lseek(node->fd, 0, SEEK_CUR);
        if (at >= 0) head = static_cast<std::int32_t>((kWritePage - at % kWritePage) % kWritePage);
    }
    bool rest = false;  // the write after the head belongs to the same transfer
    while (done < wanted) {
        int error = 0;
        ssize_t put;
        if (!rest && TransferFails(error)) {
            put = -1;
        } else {
            const std::int32_t piece = head > 0 && done < head ? head - done : wanted - done;
            put = write(node->fd, bytes + done, static_cast<std::size_t>(piece));
            error = errno;
            rest = put >= 0 && head > 0 && done + put == head;
        }
        if (put < 0) {
            if (error == EINTR) continue;
            *count = done;
            switch (error) {
                case EROFS: return kErrorWriteProtected;
                case EACCES: case EPERM: case EBADF: return kErrorWritePermission;
                default: return ErrnoCode(error);
            }
        }
        done += static_cast<std::int32_t>(put);
    }
    *count = done;
    return kFileOk;
}

FileError GetFilePosition(std::int16_t reference, std::int32_t* position) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    off_t at = lseek(node->fd, 0, SEEK_CUR);
    if (at < 0 || at > 0x7FFFFFFF) return kErrorPositionUnreadable;
    if (position) *position = static_cast<std::int32_t>(at);
    return kFileOk;
}

FileError ReadFromFileAt(std::int16_t reference, std::int64_t offset, std::int32_t* count, void* buffer) {
    if (offset < 0) {
        if (!OpenNode(reference)) return kErrorBadReference;
        return kErrorBadParameter;
    }
    return ReadBytes(reference, offset, count, buffer);
}

FileError SetFilePosition(std::int16_t reference, std::int16_t mode, std::int32_t offset) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (mode == 0) return kFileOk;
    struct stat info;
    if (fstat(node->fd, &info) != 0) return kErrorIO;
    std::int64_t base = 0;
    if (mode == 2) base = info.st_size;
    if (mode == 3) base = lseek(node->fd, 0, SEEK_CUR);
    std::int64_t target = base + offset;
    if (target > info.st_size || target < 0) return kErrorPositionBeyondEnd;
    if (lseek(node->fd, static_cast<off_t>(target), SEEK_SET) < 0) return ErrnoCode(errno);
    return kFileOk;
}

FileError GetFileLength(std::int16_t reference, std::int32_t* length) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    struct stat info;
    if (fstat(node->fd, &info) != 0 || info.st_size > 0x7FFFFFFF) return kErrorIO;
    if (length) *length = static_cast<std::int32_t>(info.st_size);
    return kFileOk;
}

FileError SetFileLength(std::int16_t reference, std::int32_t length) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (length < 0) return kErrorBadParameter;
    if (!node->writable) return kErrorWritePermission;
    if (ftruncate(node->fd, length) != 0) return ErrnoCode(errno);
    if (lseek(node->fd, length, SEEK_SET) < 0) return ErrnoCode(errno);
    return kFileOk;
}

FileError FlushVolume(const char* name, std::int32_t number) {
    std::string folder;
    if (name && *name) {
        struct stat info;
        if (name[0] != '/' || stat(name, &info) != 0) return kErrorBadName;
        folder = name;
    } else if (number > 0 && number <= 32767) {
        if (!NodePath(static_cast<std::int16_t>(number), folder)) return kErrorUnknownVolume;
    } else {
        char buffer[4096];
        if (!getcwd(buffer, sizeof buffer)) return kErrorIO;
        folder = buffer;
    }
    if (folder.back() != '/') folder += '/';
    FileError first = kFileOk;
    for (Node& node : State().nodes) {
        if (node.fd < 0) continue;
        std::string path;
        NodePath(node.number, path);
        if (path.compare(0, folder.size(), folder) == 0 && fsync(node.fd) != 0 && first == kFileOk)
            first = ErrnoCode(errno);
    }
    return first;
}

FileError CreateEmptyFile(std::int16_t volume, std::int32_t directoryId, const char* name, FourCharCode,
                          FourCharCode) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? kErrorFileExists : ErrnoCode(errno);
    close(fd);
    return kFileOk;
}

FileError DeleteFileByName(std::int16_t volume, std::int32_t directoryId, const char* name) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    // An open file is not pulled from under whoever holds it.
    if (IsOpenAnywhere(path)) return kErrorFileBusy;
    if (unlink(path.c_str()) == 0) return kFileOk;
    // Refusals of the file itself (a folder is refused the same way).
    if (errno == EACCES || errno == EPERM || errno == EBUSY || errno == EISDIR) return kErrorFileBusy;
    return ErrnoCode(errno);
}

FileError RenameFile(std::int16_t volume, std::int32_t directoryId, const char* oldName, const char* newName) {
    if (!newName || !*newName || std::strchr(newName, '/')) return kErrorBadName;
    std::string from;
    FileError error = ResolvePath(volume, directoryId, oldName, from);
    if (error) return error;
    std::string to = FolderOf(from) + "/" + newName;
    if (IsOpenAnywhere(from)) return MapSystemErrorCode(32);  // a sharing violation
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kFileOk;
    if (errno == EEXIST) return kErrorFileExists;
    return ErrnoCode(errno);
}

namespace {
FileError ChangeWriteBits(std::int16_t volume, std::int32_t directoryId, const char* name, bool lock) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return ErrnoCode(errno);
    mode_t mode = lock ? info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
    return chmod(path.c_str(), mode & 07777) == 0 ? kFileOk : ErrnoCode(errno);
}
}  // namespace

FileError SetFileLock(std::int16_t volume, std::int32_t directoryId, const char* name) {
    return ChangeWriteBits(volume, directoryId, name, true);
}

FileError ResetFileLock(std::int16_t volume, std::int32_t directoryId, const char* name) {
    return ChangeWriteBits(volume, directoryId, name, false);
}

namespace {

// The creation date kept in the file's attribute, in seconds since 1970.
bool StoredCreation(const std::string& path, std::time_t* when) {
    char text[32] = {};
    ssize_t n = getxattr(path.c_str(), kCreationAttribute, text, sizeof text - 1);
    if (n <= 0) return false;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != 0) return false;
    *when = static_cast<std::time_t>(value);
    return true;
}

// The system's birth time where the file system keeps one.
bool BirthTime(const std::string& path, std::time_t* when) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME)) return false;
    *when = static_cast<std::time_t>(info.stx_btime.tv_sec);
    return true;
}

bool HasInvisibleAttribute(const std::string& path) {
    char value = 0;
    return getxattr(path.c_str(), kInvisibleAttribute, &value, 1) == 1 && value == '1';
}

bool NameIsHidden(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0;
}

}  // namespace

FileError GetFileInfo(std::int16_t volume, std::int32_t directoryId, const char* name, FileInfoRecord* info) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return ErrnoCode(errno);
    if (info) {
        *info = FileInfoRecord{};
        info->fileType = GetFileTypeFromName(path.c_str());
        if (NameIsHidden(path) || HasInvisibleAttribute(path)) info->flags = kFileInvisible;
    }
    return kFileOk;
}

FileError SetFileInfo(std::int16_t volume, std::int32_t directoryId, const char* name, const FileInfoRecord& info) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return ErrnoCode(errno);
    // Only the invisible flag is applied. A name that starts with a dot stays
    // invisible whatever the flag says: the name is not changed behind the
    // caller's back.
    if (info.flags & kFileInvisible) {
        if (NameIsHidden(path)) return kFileOk;
        const char value = '1';
        if (setxattr(path.c_str(), kInvisibleAttribute, &value, 1, 0) != 0) return ErrnoCode(errno);
        return kFileOk;
    }
    if (removexattr(path.c_str(), kInvisibleAttribute) != 0 && errno != ENODATA && errno != ENOTSUP)
        return ErrnoCode(errno);
    return kFileOk;
}

FileError SetFileMark(std::int16_t volume, std::int32_t directoryId, const char* name, const char* mark) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    const std::string attribute = std::string("user.vennar.") + mark;
    const char value = '1';
    return setxattr(path.c_str(), attribute.c_str(), &value, 1, 0) == 0 ? kFileOk : ErrnoCode(errno);
}

bool HasFileMark(std::int16_t volume, std::int32_t directoryId, const char* name, const char* mark) {
    std::string path;
    if (ResolvePath(volume, directoryId, name, path)) return false;
    const std::string attribute = std::string("user.vennar.") + mark;
    char value = 0;
    return getxattr(path.c_str(), attribute.c_str(), &value, 1) == 1 && value == '1';
}

FileError GetFileDates(std::int16_t volume, std::int32_t directoryId, const char* name, std::uint32_t* creation,
                       std::uint32_t* lastAccess, std::uint32_t* lastModification, std::int64_t* size) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return ErrnoCode(errno);
    if (creation) {
        // A date given to SetFileDates, else the system's birth time, else the
        // earlier of the status change and the modification.
        std::time_t created = 0;
        if (!StoredCreation(path, &created) && !BirthTime(path, &created))
            created = st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime;
        *creation = To1904(created);
    }
    if (lastAccess) *lastAccess = To1904(st.st_atime);
    if (lastModification) *lastModification = To1904(st.st_mtime);
    if (size) *size = st.st_size;
    return kFileOk;
}

FileError SetFileDates(std::int16_t volume, std::int32_t directoryId, const char* name,
                       const std::uint32_t* creation, const std::uint32_t* lastAccess,
                       const std::uint32_t* lastModification) {
    std::string path;
    FileError error = ResolvePath(volume, directoryId, name, path);
    if (error) return error;
    struct timespec times[2];
    times[0].tv_nsec = lastAccess ? 0 : UTIME_OMIT;
    times[0].tv_sec = lastAccess ? From1904(*lastAccess) : 0;
    times[1].tv_nsec = lastModification ? 0 : UTIME_OMIT;
    times[1].tv_sec = lastModification ? From1904(*lastModification) : 0;
    Node* held = HeldOpen(path);
    int result = held ? futimens(held->fd, times) : utimensat(AT_FDCWD, path.c_str(), times, 0);
    if (result != 0) return ErrnoCode(errno);
    if (creation) {
        // The system has no settable creation date: it is kept beside the file.
        const std::string text = std::to_string(static_cast<long long>(From1904(*creation)));
        result = held ? fsetxattr(held->fd, kCreationAttribute, text.data(), text.size(), 0)
                      : setxattr(path.c_str(), kCreationAttribute, text.data(), text.size(), 0);
        if (result != 0) return ErrnoCode(errno);
    }
    return kFileOk;
}

std::uint32_t SetFileCreateFlags(std::uint32_t flags) {
    std::uint32_t previous = State().createFlags;
    State().createFlags = flags;
    return previous;
}

void InitFileManager() {
    CloseAllFiles();
    FileState& state = State();
    state.createFlags = kCreateNormal;
    state.extensions.clear();
}

FileError CloseAllFiles() {
    FileError first = kFileOk;
    for (Node& node : State().nodes)
        if (node.fd >= 0 && close(node.fd) != 0 && first == kFileOk) first = ErrnoCode(errno);
    State().nodes.clear();
    return first;
}

namespace {
std::vector<FileState::Extension>::iterator FindExtension(const char* text, bool& found) {
    auto& table = State().extensions;
    auto it = std::lower_bound(table.begin(), table.end(), text, [](const FileState::Extension& entry, const char* t) {
        return strcasecmp(entry.text.c_str(), t) < 0;
    });
    found = it != table.end() && strcasecmp(it->text.c_str(), text) == 0;
    return it;
}
}  // namespace

bool RegisterFileExtension(const char* extension, FourCharCode fileType, bool remove) {
    if (!extension) return false;
    if (*extension == '.') ++extension;
    bool found;
    auto it = FindExtension(extension, found);
    auto& table = State().extensions;
    if (remove) {
        if (!found) return false;
        table.erase(it);
        return true;
    }
    if (found || fileType == 0 || !*extension) return false;
    bool primary = std::none_of(table.begin(), table.end(),
                                [fileType](const FileState::Extension& e) { return e.type == fileType; });
    table.insert(it, FileState::Extension{extension, fileType, primary ? 1u : 0u});
    return true;
}

bool SetFileExtensionFlags(const char* extension, FourCharCode fileType, std::uint32_t flags) {
    bool changed = false;
    if (extension) {
        if (*extension == '.') ++extension;
        bool found;
        auto it = FindExtension(extension, found);
        if (found) {
            it->flags = flags;
            changed = true;
        }
        return changed;
    }
    for (auto& entry : State().extensions)
        if (entry.type == fileType) {
            entry.flags = flags;
            changed = true;
        }
    return changed;
}

FourCharCode GetFileTypeFromName(const char* fileName) {
    if (!fileName || !*fileName) return 0;
    const char* slash = std::strrchr(fileName, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : fileName, '.');
    if (!dot) return 0;
    bool found;
    auto it = FindExtension(dot + 1, found);
    return found ? it->type : 0;
}

const char* GetPrimaryExtension(FourCharCode fileType) {
    for (const auto& entry : State().extensions)
        if (entry.type == fileType && (entry.flags & 1)) return entry.text.c_str();
    return nullptr;
}

FileError CountFileTransfer() {
    int injected = 0;
    return TransferFails(injected) ? ErrnoCode(injected) : kFileOk;
}

void FailFileTransfersAfter(std::int32_t successes, std::int32_t count, int error) {
    FileState& state = State();
    state.transferSuccesses = successes;
    state.transferFailures = count;
    state.transferError = error;
}

std::string FollowSymbolicLinks(const std::string& path) {
    std::string at = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; hop++) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = readlink(at.c_str(), link.data(), link.size() - 1);
        if (length <= 0) return path;
        const std::string points(link.data(), static_cast<std::size_t>(length));
        at = points[0] == '/' ? points : FolderOf(at) + "/" + points;
    }
    return path;
}

FileError MakeTemporaryCopy(std::int16_t reference, std::int16_t* temporary) {
    if (temporary) *temporary = 0;
    Node* node = OpenNode(reference);
    if (!node || !temporary) return kErrorBadReference;
    if (!node->writable) return kErrorWritePermission;
    std::string path;
    NodePath(reference, path);
    // Beside the file itself, not beside a link to it: the copy is renamed
    // over the file, which must be on the same volume.
    path = FollowSymbolicLinks(path);
    std::string folder = FolderOf(path);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    int fd = mkstemp(buffer.data());
    if (fd < 0) return ErrnoCode(errno);
    std::string temporaryPath = buffer.data();
    struct stat info;
    if (fstat(node->fd, &info) == 0) fchmod(fd, info.st_mode & 07777);
    // Copy the whole file.
    std::vector<std::uint8_t> block(1 << 16);
    off_t at = 0;
    FileError error = kFileOk;
    for (;;) {
        int injected = 0;
        if (TransferFails(injected)) {
            error = ErrnoCode(injected);
            break;
        }
        ssize_t got = pread(node->fd, block.data(), block.size(), at);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = ErrnoCode(errno);
            break;
        }
        if (got == 0) break;
        ssize_t put = 0;
        while (put < got) {
            ssize_t n = pwrite(fd, block.data() + put, static_cast<std::size_t>(got - put), at + put);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = ErrnoCode(errno);
                break;
            }
            put += n;
        }
        if (error) break;
        at += got;
    }
    std::int16_t number = error ? 0 : RegisterPath(temporaryPath, fd, nullptr, false);
    if (error || number == 0) {
        close(fd);
        unlink(temporaryPath.c_str());
        return error ? error : kErrorTooManyFiles;
    }
    FindNode(number)->writable = true;
    *temporary = number;
    return kFileOk;
}

FileError MoveOpenFileOver(std::int16_t reference, const char* targetPath) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    if (!targetPath || targetPath[0] != '/') return kErrorBadName;
    int injected = 0;
    if (TransferFails(injected)) return ErrnoCode(injected);
    if (fsync(node->fd) != 0) return ErrnoCode(errno);
    std::string from;
    NodePath(reference, from);
    const std::string target = targetPath;
    const std::string folder = FolderOf(target);
    // A link stays a link: its file takes the new contents. The reference
    // keeps the name it was given, the link's.
    const std::string file = FollowSymbolicLinks(target);
    if (rename(from.c_str(), file.c_str()) != 0) return ErrnoCode(errno);
    int folderHandle = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle >= 0) {
        fsync(folderHandle);
        close(folderHandle);
    }
    std::int16_t volume = 0;
    const std::int16_t parent = RegisterPath(folder, -1, &volume, false);
    node = OpenNode(reference);
    node->parent = parent;
    node->name = target.substr(target.find_last_of('/') + 1);
    return kFileOk;
}

FileError StartFileWriteBack(std::int16_t reference) {
    Node* node = OpenNode(reference);
    if (!node) return kErrorBadReference;
    // Only a hint: where the system cannot start it, the flush does it all.
    sync_file_range(node->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return kFileOk;
}

FileError FlushFileByName(const char* path) {
    if (!path || !*path) return kErrorBadName;
    int injected = 0;
    if (TransferFails(injected)) return ErrnoCode(injected);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrnoCode(errno);
    const int result = fsync(fd);
    const int error = errno;
    close(fd);
    return result == 0 ? kFileOk : ErrnoCode(error);
}

FileError MoveClosedFileOver(const char* from, const char* targetPath) {
    if (!from || from[0] != '/' || !targetPath || targetPath[0] != '/') return kErrorBadName;
    if (rename(from, FollowSymbolicLinks(targetPath).c_str()) != 0) return ErrnoCode(errno);
    return kFileOk;
}

FileError MoveFileRefusingExisting(const char* from, const char* to) {
    if (!from || from[0] != '/' || !to || to[0] != '/') return kErrorBadName;
    if (IsOpenAnywhere(from)) return MapSystemErrorCode(32);  // a sharing violation
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return kFileOk;
    if (errno == EEXIST) return kErrorFileExists;
    if (errno != EINVAL && errno != ENOSYS) return ErrnoCode(errno);
    // A file system without the no-replace rename: a hard link refuses an
    // existing name just the same, and the old name goes once it holds.
    if (link(from, to) != 0) return errno == EEXIST ? kErrorFileExists : ErrnoCode(errno);
    if (unlink(from) != 0) {
        const int error = errno;
        unlink(to);
        return ErrnoCode(error);
    }
    return kFileOk;
}

FileError CommitTemporaryCopy(std::int16_t reference, std::int16_t temporary) {
    Node* node = OpenNode(reference);
    Node* copy = OpenNode(temporary);
    if (!node || !copy || node == copy) return kErrorBadReference;
    std::string path, temporaryPath;
    NodePath(reference, path);
    NodePath(temporary, temporaryPath);
    int injected = 0;
    if (TransferFails(injected)) return ErrnoCode(injected);
    if (fsync(copy->fd) != 0) return ErrnoCode(errno);
    off_t position = lseek(node->fd, 0, SEEK_CUR);
    const std::string file = FollowSymbolicLinks(path);
    if (rename(temporaryPath.c_str(), file.c_str()) != 0) return ErrnoCode(errno);
    int folder = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    // The open reference now names the new contents, with its sharing locks.
    int newFd = copy->fd;
    dup2(newFd, node->fd);
    close(newFd);
    HoldLock(node->fd, kOpenByte);
    if (node->writable) HoldLock(node->fd, kWriteAccessByte);
    if (node->denyWrite) HoldLock(node->fd, kDenyWriteByte);
    lseek(node->fd, position, SEEK_SET);
    auto& nodes = State().nodes;
    copy = OpenNode(temporary);
    nodes.erase(nodes.begin() + (copy - nodes.data()));
    return kFileOk;
}

void DiscardTemporaryCopy(std::int16_t temporary) {
    std::string path;
    if (!OpenNode(temporary) || !NodePath(temporary, path)) return;
    CloseFileReference(temporary);
    unlink(path.c_str());
}
