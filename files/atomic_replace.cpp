#include "files/atomic_replace.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileError Close(std::int16_t* reference) {
    FileError error = kFileOk;
    if (*reference != 0) error = CloseFileReference(*reference);
    *reference = 0;
    return error;
}

}  // namespace

FileError BeginFileReplacement(const std::string& targetPath, FileReplacement* replacement) {
    *replacement = FileReplacement{};
    replacement->target = targetPath;
    static unsigned counter = 0;
    // Beside the file a link names, so that the rename replaces that file
    // and leaves the link (and is not across volumes).
    const std::string file = FollowSymbolicLinks(targetPath);
    const std::string stem = FolderOf(file) + "/." + NameOf(file) + "." + std::to_string(getpid()) + ".";
    FileError error = kErrorFileExists;
    for (int attempt = 0; attempt < 1000 && error == kErrorFileExists; attempt++) {
        replacement->temporary = stem + std::to_string(++counter);
        error = CreateEmptyFile(0, kRootDirectoryId, replacement->temporary.c_str(), 0, 0);
    }
    if (error != kFileOk) {
        replacement->temporary.clear();
        return error;
    }
    error = OpenFileReference(0, kRootDirectoryId, replacement->temporary.c_str(), kPermissionReadWrite,
                              &replacement->reference);
    if (error != kFileOk) {
        replacement->reference = 0;
        AbandonFileReplacement(replacement);
        return error;
    }
    // The file that takes the target's place keeps the target's permissions
    // (a private document stays private) and, where the system lets us, its
    // group; a new target gets what the umask gives. Set once the file is
    // open for writing, so that a read-only target's mode does not lock us out.
    struct stat existing {}, made {};
    if (stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        stat(replacement->temporary.c_str(), &made) == 0) {
        // The group first: changing it may clear set-id bits. Outside the
        // target's group the file simply stays in ours.
        if (existing.st_gid != made.st_gid &&
            chown(replacement->temporary.c_str(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
        }
        if (chmod(replacement->temporary.c_str(), existing.st_mode & 07777) != 0) {
            error = MapSystemErrorCode(SystemErrorFromErrno(errno));
            AbandonFileReplacement(replacement);
        }
    }
    return error;
}

FileError CommitFileReplacement(FileReplacement* replacement, std::int16_t* adopted) {
    if (adopted) *adopted = 0;
    if (replacement->reference == 0) return kErrorBadReference;
    // The file written is flushed, renamed over the target and its folder
    // flushed; the reference it was written through names the target now.
    const FileError error = MoveOpenFileOver(replacement->reference, replacement->target.c_str());
    if (error != kFileOk) return error;
    replacement->temporary.clear();
    if (adopted) {
        *adopted = replacement->reference;
        replacement->reference = 0;
        return kFileOk;
    }
    return Close(&replacement->reference);
}

void AbandonFileReplacement(FileReplacement* replacement) {
    Close(&replacement->reference);
    if (!replacement->temporary.empty()) DeleteFileByName(0, kRootDirectoryId, replacement->temporary.c_str());
    replacement->temporary.clear();
}

std::int16_t ReplaceFile(const std::string& targetPath, ReplacementWriter write, void* context,
                         std::int16_t (*beforeCommit)(void* context), std::int16_t* adopted) {
    if (adopted) *adopted = 0;
    FileReplacement replacement;
    std::int16_t error = BeginFileReplacement(targetPath, &replacement);
    if (error != kFileOk) return error;
    error = write ? write(replacement.reference, context) : kFileOk;
    if (error == kFileOk && beforeCommit) error = beforeCommit(context);
    if (error == kFileOk) error = CommitFileReplacement(&replacement, adopted);
    if (error != kFileOk) AbandonFileReplacement(&replacement);
    return error;
}
