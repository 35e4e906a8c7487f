// Registration of import and export filters by modules.
#include "ui/filter_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

FileTypeList gTextImport, gTextExport, gPictureImport, gOpenable;
FilterCallerHook gCallerHook = nullptr;

std::int32_t IndexOfType(const FileTypeList& list, FourCharCode type) {
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (list.At(i)->mainType == type) return i;
    return -1;
}

void Rename(FileTypeFilterEntry* entry, const char* name) {
    std::memset(entry->name, 0, sizeof entry->name);
    std::memcpy(entry->name, name, strnlen(name, sizeof entry->name - 1));
}

bool Caller(FilterCaller* caller) { return gCallerHook != nullptr && gCallerHook(caller); }

// The built-in entry at position `builtIn` of the list, when it is of the type
// and still served by the host.
FileTypeFilterEntry* HostServed(FileTypeList& list, std::int32_t builtIn, FourCharCode type) {
    FileTypeFilterEntry* e = list.At(builtIn);
    return e != nullptr && e->mainType == type && e->moduleIndex < 0 ? e : nullptr;
}

void CopySuffixes(FileTypeList& from, FileTypeList& to, FourCharCode type) {
    if (const auto* suffixes = from.FindSuffixes(type))
        for (const std::string& s : *suffixes) AddFileTypeSuffix(&to, type, s.c_str());
}

// Common to both text lists: take over a built-in entry (allowed for
// `builtIns` of them), rename the caller's own entry, refuse another's, or add.
std::int32_t RegisterTextFilter(FileTypeList& list, std::int32_t builtIns, FourCharCode creator, FourCharCode type,
                                const char* name, std::uint32_t flags, FilterCaller* out) {
    FilterCaller caller{};
    if (name == nullptr || *name == '\0' || type == 0 || !Caller(&caller) || caller.moduleIndex < 0) return 0;
    *out = caller;
    if (caller.moduleKind >= kCurrentInterfaceModuleKind)
        for (std::int32_t i = 0; i < builtIns; ++i)
            if (FileTypeFilterEntry* e = HostServed(list, i, type)) {
                e->moduleIndex = caller.moduleIndex;
                e->flags = flags;
                if (creator != 0) e->creator = creator;
                return 1;
            }
    if (const std::int32_t i = IndexOfType(list, type); i >= 0) {
        FileTypeFilterEntry* e = list.At(i);
        if (e->moduleIndex != caller.moduleIndex) return 0;
        Rename(e, name);
        return -1;
    }
    list.Add(name, type, caller.moduleIndex, creator, flags);
    return 1;
}

}  // namespace

FileTypeList& TextImportFilterList() { return gTextImport; }
FileTypeList& TextExportFilterList() { return gTextExport; }
FileTypeList& PictureImportFilterList() { return gPictureImport; }
FileTypeList& OpenableFileTypeList() { return gOpenable; }

void ResetFilterLists(const char* textEntry, const char* richTextEntry) {
    gTextImport = FileTypeList{};
    gTextExport = FileTypeList{};
    gPictureImport = FileTypeList{};
    gOpenable = FileTypeList{};
    for (FileTypeList* list : {&gTextImport, &gTextExport})
        AddFileTypeEntries(list, {textEntry ? textEntry : "", richTextEntry ? richTextEntry : ""});
}

void RenameBuiltInFilters(const char* textEntry, const char* richTextEntry) {
    FileTypeList names;
    AddFileTypeEntries(&names, {textEntry ? textEntry : "", richTextEntry ? richTextEntry : ""});
    for (FileTypeList* list : {&gTextImport, &gTextExport})
        for (std::int32_t i = 0; i < 2 && i < names.Count(); ++i) {
            const FileTypeFilterEntry* name = names.At(i);
            FileTypeFilterEntry* entry = list->At(i);
            // The entry keeps its place by type: a list that lost or reordered
            // its built-in entries is left alone.
            if (entry != nullptr && name != nullptr && entry->mainType == name->mainType) Rename(entry, name->name);
        }
}

void SetFilterCallerHook(FilterCallerHook hook) { gCallerHook = hook; }

std::int32_t RegisterTextImportFilter(FourCharCode type, const char* name, std::uint32_t flags) {
    FilterCaller caller{};
    const std::int32_t result = RegisterTextFilter(gTextImport, 2, 0, type, name, flags, &caller);
    if (result == 0) return 0;
    const bool older = caller.moduleKind < kCurrentInterfaceModuleKind;
    const bool offered = (flags & kImportFlagsOffered) != 0 ||
                         (older && (flags & kImportFlagOfferedOlder) != 0 && type != MakeFourCharCode("VTG "));
    if (offered) {
        if (const std::int32_t i = IndexOfType(gOpenable, type); i >= 0)
            Rename(gOpenable.At(i), name);
        else
            gOpenable.Add(name, type, caller.moduleIndex, 0, flags);
        CopySuffixes(gTextImport, gOpenable, type);
    }
    return result;
}

std::int32_t RegisterTextExportFilter(FourCharCode creator, FourCharCode type, const char* name,
                                      std::uint32_t flags) {
    // The rich-text export entry can be taken over only while import has its own.
    const std::int32_t builtIns = gTextImport.Count() >= 2 ? 2 : 1;
    FilterCaller caller{};
    return RegisterTextFilter(gTextExport, builtIns, creator, type, name, flags, &caller);
}

bool RegisterPictureImportFilter(std::int16_t module, const char* name, FourCharCode type, std::uint32_t flags) {
    if (name == nullptr || *name == '\0' || type == 0) return false;
    if (const std::int32_t i = IndexOfType(gPictureImport, type); i >= 0) {
        Rename(gPictureImport.At(i), name);
        return true;
    }
    gPictureImport.Add(name, type, module, 0, flags);
    return true;
}

bool AddImportFilterExtension(FourCharCode type, FourCharCode extension) {
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((extension >> (8 * i)) & 0xFF);
        if (c == '\0' || c == ' ') break;
        suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (suffix.empty()) return false;
    bool found = false;
    for (FileTypeList* list : {&gTextImport, &gPictureImport, &gOpenable}) {
        const std::int32_t i = IndexOfType(*list, type);
        if (i < 0) continue;
        found = true;
        auto& suffixes = list->SuffixesOf(type);
        if (std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end()) continue;
        suffixes.push_back(suffix);
        // The entry counts the codes it is known by.
        FileTypeFilterEntry* e = list->At(i);
        if (e->furtherTypeCount == 0) e->furtherTypes = extension;
        list->FurtherTypesOf(i).push_back(extension);
        ++e->furtherTypeCount;
    }
    return found;
}
