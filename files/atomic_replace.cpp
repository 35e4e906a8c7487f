#include "files/atomic_replace.h"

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
    const std::string stem = FolderOf(targetPath) + "/." + NameOf(targetPath) + "." + std::to_string(getpid()) + ".";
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
    }
    return error;
}

FileError CommitFileReplacement(FileReplacement* replacement, std::int16_t targetReference) {
    if (replacement->reference == 0) return kErrorBadReference;
    if (targetReference != 0) {
        const FileError error = CommitTemporaryCopy(targetReference, replacement->reference);
        if (error == kFileOk) replacement->reference = 0;  // the target's reference holds it now
        return error;
    }
    std::int16_t target = 0;
    if (OpenFileReference(0, kRootDirectoryId, replacement->target.c_str(), kPermissionRead, &target) == kFileOk) {
        const FileError error = CommitTemporaryCopy(target, replacement->temporary.empty() ? 0 : replacement->reference);
        if (error == kFileOk) replacement->reference = 0;
        Close(&target);
        return error;
    }
    // No file to replace: flush what was written, then give it its name
    // (a rename that never replaces, in case one appeared meanwhile).
    FileError error = FlushVolume(FolderOf(replacement->target).c_str(), 0);
    if (error != kFileOk) return error;
    error = Close(&replacement->reference);
    if (error != kFileOk) return error;
    error = RenameFile(0, kRootDirectoryId, replacement->temporary.c_str(), NameOf(replacement->target).c_str());
    if (error == kFileOk) {
        replacement->temporary.clear();
        FlushVolume(FolderOf(replacement->target).c_str(), 0);
    }
    return error;
}

void AbandonFileReplacement(FileReplacement* replacement) {
    Close(&replacement->reference);
    if (!replacement->temporary.empty()) DeleteFileByName(0, kRootDirectoryId, replacement->temporary.c_str());
    replacement->temporary.clear();
}
