#include "ui/file_type_lists.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "ui/filter_registry.h"

namespace {

constexpr std::size_t kListCount = std::size(kFileTypeListIds);
std::unique_ptr<FileTypeList> gLists[kListCount];

// The lists whose suffixes name the file types of the file layer's extension
// table (documents, templates, libraries, books, auto-save copies, auxiliary
// dictionaries, print styles, text and tagged text, pictures).
constexpr std::int16_t kRegisteringListIds[] = {610, 615, 616, 617, 618, 619, 620, 621, 625, 627};

void RegisterListExtensions(const FileTypeList& list) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const FourCharCode type = list.At(i)->mainType;
        if (const auto* suffixes = list.FindSuffixes(type))
            // An extension already in the table keeps its first type.
            for (const std::string& suffix : *suffixes) RegisterFileExtension(suffix.c_str(), type, false);
    }
}

}  // namespace

void BuildFileTypeLists() {
    const bool firstOfTheRun = gLists[0] == nullptr;
    for (std::size_t i = 0; i < kListCount; ++i) {
        gLists[i] = BuildFileTypeList(kFileTypeListIds[i]);
        if (gLists[i] && std::find(std::begin(kRegisteringListIds), std::end(kRegisteringListIds),
                                   kFileTypeListIds[i]) != std::end(kRegisteringListIds))
            RegisterListExtensions(*gLists[i]);
    }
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
