#include "shell/file_type_lists.h"

#include <iterator>
#include <memory>

namespace {

constexpr std::size_t kListCount = std::size(kFileTypeListIds);
std::unique_ptr<FileTypeList> gLists[kListCount];

}  // namespace

void BuildFileTypeLists() {
    for (std::size_t i = 0; i < kListCount; ++i) gLists[i] = BuildFileTypeList(kFileTypeListIds[i]);
}

void FreeFileTypeLists() {
    for (auto& list : gLists) list.reset();
}

FileTypeList* GetFileTypeList(std::int16_t listId) {
    for (std::size_t i = 0; i < kListCount; ++i)
        if (kFileTypeListIds[i] == listId) return gLists[i].get();
    return nullptr;
}
