// Small helpers the fuzz targets share: the program's resources opened once,
// a scratch resource file at the head of the chain whose resources take the
// fuzzer's bytes, and scratch files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace fuzz {

// A scratch path (file or folder) removed with what it holds when the run
// ends, so that runs leave nothing behind in the temporary folder. The list
// is made before the first path is handed out, so it outlives every static
// that holds one.
inline void RemoveWhenRunEnds(std::string path) {
    struct Paths {
        std::vector<std::string> list;
        ~Paths() {
            std::error_code ignored;
            for (const std::string& p : list) std::filesystem::remove_all(p, ignored);
        }
    };
    static Paths paths;
    paths.list.push_back(std::move(path));
}

// A scratch file's path, made once per name for the run of the process.
inline std::string ScratchPath(const char* tag) {
    std::string pattern = std::string("/tmp/vennar-fuzz-") + tag + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    RemoveWhenRunEnds(pattern);
    return pattern;
}

inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool OpenProgramResources() {
    static const bool open = test_resources::OpenProgramResourcesOnce();
    return open;
}

// A resource file of the program's own format, opened after the program's
// resources so that its resources are found first. Set() gives a resource
// the fuzzer's bytes in memory; the file itself is never written again.
class OverlayResources {
public:
    OverlayResources() {
        OpenProgramResources();
        const std::string path = ScratchPath("overlay");
        unlink(path.c_str());
        if (CreateResourceFileByName(path.c_str()) != kResourceOk) return;
        if (OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference_) != kResourceOk) reference_ = 0;
    }
    std::int16_t Reference() const { return reference_; }
    // The resource of that type and id holds exactly the bytes given.
    bool Set(FourCharCode type, std::int16_t id, const std::uint8_t* data, std::size_t size) {
        if (reference_ <= 0) return false;
        const std::int16_t previous = GetCurrentResourceFile();
        SetCurrentResourceFile(reference_);
        Handle handle = LoadResourceFromCurrentFile(type, id);
        bool ok = true;
        if (handle == kNoHandle) {
            handle = AllocateHandle(static_cast<std::int32_t>(size ? size : 1));
            ok = handle != kNoHandle;
            if (ok) {
                AddResource(handle, type, id, "");
                ok = GetResourceError() == kResourceOk;
            }
        }
        ok = ok && ResizeHandle(handle, static_cast<std::int32_t>(size));
        if (ok && size) std::memcpy(DerefHandle(handle), data, size);
        SetCurrentResourceFile(previous);
        return ok;
    }

private:
    std::int16_t reference_ = 0;
};

}  // namespace fuzz
