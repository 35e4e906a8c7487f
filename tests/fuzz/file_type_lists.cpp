// The file-type lists of the file dialogs, built from the interface
// language's string lists: each entry names a type and its suffixes. The
// list given takes the place of list 610 and is built, turned into the
// dialog's filters and asked for the types of file names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "ui/file_dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    if (size > (1u << 16)) return 0;
    constexpr std::int16_t kList = 610;
    if (!overlay.Set(kStringListType, kList, data, size)) return 0;
    std::unique_ptr<FileTypeList> list = BuildFileTypeList(kList);
    if (!list) return 0;
    BuildFileFilters(list.get(), "All Types");
    for (const char* name : {"story.txt", "picture.TIF", "a.b.eps", "noextension", ".hidden", "x."})
        FileTypeForName(list.get(), name);
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        std::int32_t index = i, further = 0;
        FindFilterEntryByType(list.get(), list->At(i)->mainType, &index, &further);
    }
    return 0;
}
