#include "shell/file_type_lists.h"

#include <iterator>
#include <memory>
#include <string>

#include "platform/resource_manager.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::size_t kListCount = std::size(kFileTypeListIds);
std::unique_ptr<FileTypeList> gLists[kListCount];

}  // namespace

void BuildFileTypeLists() {
    const bool firstOfTheRun = gLists[0] == nullptr;
    for (std::size_t i = 0; i < kListCount; ++i) gLists[i] = BuildFileTypeList(kFileTypeListIds[i]);
    // The built-in text filters are the first two text import types, in the interface language.
    const std::string text = GetIndexedString(620, 1), richText = GetIndexedString(620, 2);
    // A later build (a language switch) renames them only: the filters modules
    // registered meanwhile stay.
    if (firstOfTheRun)
        ResetFilterLists(text.c_str(), richText.c_str());
    else
        RenameBuiltInFilters(text.c_str(), richText.c_str());
}

void FreeFileTypeLists() {
    for (auto& list : gLists) list.reset();
}

FileTypeList* GetFileTypeList(std::int16_t listId) {
    for (std::size_t i = 0; i < kListCount; ++i)
        if (kFileTypeListIds[i] == listId) return gLists[i].get();
    return nullptr;
}
