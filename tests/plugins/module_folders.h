// The modules folders beside the test program, made for one test at a time:
// a lock keeps the tests that run side by side out of each other's folders,
// and each test copies in the test modules it needs.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "plugins/module_table.h"
#include "system/module/module.h"

namespace module_folders {

namespace fs = std::filesystem;

// Takes the folders for the fixture's life and leaves them empty.
class Folders {
public:
    Folders() : program(sys::GetProgramFolder()) {
        lock = open((program + "/.modules.lock").c_str(), O_CREAT | O_RDWR, 0600);
        if (lock >= 0) flock(lock, LOCK_EX);
        Clear();
    }
    ~Folders() {
        Clear();
        if (lock >= 0) {
            flock(lock, LOCK_UN);
            close(lock);
        }
    }
    void Clear() {
        std::error_code error;
        fs::remove_all(program + "/Vennmod", error);
        fs::remove_all(program + "/Vennmod Disabled", error);
        for (const auto& entry : fs::directory_iterator(program, error))
            if (entry.path().extension() == ".VNT") fs::remove(entry.path(), error);
    }
    // Copies a test module into a folder: 1 enabled, 2 disabled, 0 the program's own.
    fs::path Put(const std::string& name, int folder = 1, const std::string& as = "") const {
        const fs::path to = folder == 0 ? fs::path(program) : fs::path(program) / (folder == 1 ? "Vennmod" : "Vennmod Disabled");
        fs::create_directories(to);
        const fs::path target = to / ((as.empty() ? name : as) + ".VNT");
        fs::copy_file(fs::path(PLUGIN_MODULES_DIR) / (name + ".VNT"), target, fs::copy_options::overwrite_existing);
        return target;
    }
    std::string program;
    bool locked() const { return lock >= 0; }

private:
    int lock = -1;
};

inline std::int16_t Slot(const std::string& name) {
    for (std::int16_t i = 1; i < GetModuleCount(); ++i)
        if (fs::path(GetModulePath(i)).filename() == name + ".VNT") return i;
    return -1;
}
inline ModuleRecord* Record(const std::string& name) { return GetModuleRecord(Slot(name)); }

// A test module's log: {callback id, detail} pairs.
inline std::vector<std::pair<int, int>> ReadLog(void* instance) {
    std::vector<std::pair<int, int>> heard;
    const auto* log = instance ? static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(instance, "test_module_log"))
                               : nullptr;
    if (!log) return heard;
    for (int i = 0; i < log[0]; ++i) heard.emplace_back(log[1 + 2 * i], log[2 + 2 * i]);
    return heard;
}
inline std::vector<std::pair<int, int>> Heard(const std::string& name) {
    const ModuleRecord* record = Record(name);
    return ReadLog(record ? record->instance : nullptr);
}

}  // namespace module_folders
