// PPD files come from printer packages, print servers and users' folders: the
// reader must give a record or a result code for any bytes, never read past
// its buffers, and build only records whose lists end. The input is the main
// file; it also stands as "inc.ppd" beside it, so that "*Include" nests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/ppd_reader.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] { return test_resources::OpenProgramResources(); }();
    if (!ready || size > (1u << 20)) return 0;
    // The two files and their folder go when the run ends, so that runs leave
    // nothing behind in the temporary folder.
    struct Folder {
        std::string path;
        Folder() {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennar-fuzz-ppd-" + std::to_string(getpid());
            mkdir(path.c_str(), 0700);
        }
        ~Folder() {
            unlink((path + "/main.ppd").c_str());
            unlink((path + "/inc.ppd").c_str());
            rmdir(path.c_str());
        }
    };
    static const Folder place;
    const std::string& folder = place.path;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder + "/main.ppd", std::ios::binary | std::ios::trunc) << text;
    std::ofstream(folder + "/inc.ppd", std::ios::binary | std::ios::trunc) << text;
    PpdReadResult result;
    const std::int16_t code = ReadPpdFileAtPath(folder + "/main.ppd", result, nullptr);
    if ((code == 0) != (result.record != kNoHandle)) __builtin_trap();
    if (result.record != kNoHandle) {
        // Every page size can be reached and the chain ends.
        std::uint16_t id = 0;
        const auto* setup = reinterpret_cast<const DescriptionPageSetup*>(
            DerefHandleAs<std::uint8_t>(result.record) + GetPrinterDescriptionField(result.record, kSelectPageSetup, &id));
        if (!id) __builtin_trap();
        for (std::uint16_t n = 0; n < setup->pageSizeCount; ++n)
            if (!GetPrinterDescriptionField(result.record, kSelectPageSize + n, nullptr)) __builtin_trap();
        if (GetPrinterDescriptionField(result.record, kSelectPageSize + setup->pageSizeCount, nullptr)) __builtin_trap();
        PoolDispose(result.record);
    }
    return 0;
}
