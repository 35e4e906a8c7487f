// File-type lists, the file dialogs and their reply.
#include "ui/file_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "ui/framework_errors.h"
#include "ui/plain_dialogs.h"

namespace {

std::uint8_t gPlatformFlags = 0;
FourCharCode gRememberedType = 0;
FileDialogReply gLastReply{};

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A suffix without its dot, lower case; empty when unusable.
std::string NormalSuffix(const char* suffix) {
    if (suffix == nullptr) return {};
    std::string s = Trim(suffix);
    if (!s.empty() && s[0] == '.') s.erase(0, 1);
    if (s.empty() || s.size() > 16) return {};
    for (char c : s)
        if (c == '/' || c == '*' || c == '?' || c == ';' || std::isspace(static_cast<unsigned char>(c))) return {};
    return Lower(s);
}

// The suffix of a path's file name (after the last ".", not a leading one).
std::string SuffixOf(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name) return {};
    return Lower(dot + 1);
}

bool Run(bool save, sys::WindowHandle owner, std::uint32_t options, const char* prompt, const FileTypeList* types,
         sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate, FileDialogReply* reply,
         const char* allTypesLabel, const char* defaultName) {
    FileDialogReply local{};
    if (reply == nullptr) reply = &local;
    sys::FileDialogRequest request;
    request.owner = owner;
    request.title = prompt ? prompt : "";
    request.filters = BuildFileFilters(types, allTypesLabel);
    // An Open dialog with an entry for every type starts on it, so that a
    // folder shows all the files the command can open, not only the first kind.
    if (!save && allTypesLabel && *allTypesLabel && request.filters.size() > 1)
        request.filterIndex = static_cast<std::uint32_t>(request.filters.size());
    request.fileName = defaultName ? defaultName : "";
    request.flags = options | sys::kFileExplorer | sys::kFileLongNames | sys::kFileHideReadOnly;
    if (save) request.flags |= sys::kFileOverwritePrompt;
    else request.flags |= sys::kFileMustExist | sys::kFilePathMustExist;
    if (hook) {
        request.hook = hook;
        request.flags |= sys::kFileEnableHook;
    }
    if (childTemplate) {
        request.addedTemplate = childTemplate;
        request.flags |= sys::kFileEnableTemplate;
    }
    // The hook's type-change notifications find the list here (SetDefaultExtFromFilter).
    request.customData = reinterpret_cast<sys::LParam>(types);
    if (types && types->Count() > 0) {
        if (const auto* suffixes = types->FindSuffixes(types->At(0)->mainType); suffixes && !suffixes->empty())
            request.defaultExtension = suffixes->front();
    }
    const bool chosen = save ? sys::ShowSaveFileDialog(request) : sys::ShowOpenFileDialog(request);
    if (!chosen) {
        reply->good = 0;
        return false;
    }
    const bool filled = FillFileDialogReply(reply, request.fileName.c_str(), types);
    gLastReply = *reply;
    return filled;
}

}  // namespace

// ---- File-type lists ---------------------------------------------------------------

FileTypeFilterEntry* FileTypeList::Add(const char* name, FourCharCode type, std::int16_t moduleIndex,
                                       FourCharCode creator, std::uint32_t flags) {
    auto entry = std::make_unique<FileTypeFilterEntry>();
    std::memset(entry.get(), 0, sizeof *entry);
    std::strncpy(entry->name, name ? name : "", sizeof entry->name - 1);
    entry->mainType = type;
    entry->moduleIndex = moduleIndex;
    entry->creator = creator;
    entry->flags = flags;
    FileTypeFilterEntry* raw = entry.get();
    entries_.push_back(std::move(entry));
    further_.emplace_back();
    pointers_.back() = raw;
    pointers_.push_back(nullptr);
    return raw;
}

FileTypeFilterEntry* FileTypeList::At(std::int32_t index) const {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].get() : nullptr;
}

std::vector<std::string>& FileTypeList::SuffixesOf(FourCharCode type) {
    for (auto& [t, list] : suffixes_)
        if (t == type) return list;
    suffixes_.emplace_back(type, std::vector<std::string>{});
    return suffixes_.back().second;
}

const std::vector<std::string>* FileTypeList::FindSuffixes(FourCharCode type) const {
    for (const auto& [t, list] : suffixes_)
        if (t == type) return &list;
    return nullptr;
}

std::vector<FourCharCode>& FileTypeList::FurtherTypesOf(std::int32_t index) {
    return further_.at(static_cast<std::size_t>(index));
}

bool ParseFileTypeEntry(const std::string& text, std::string* name, FourCharCode* type, std::string* suffix,
                        std::uint32_t* flags) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = text.find(';', start);
        parts.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    if (parts.size() < 3 || parts.size() > 4) return false;
    const std::string display = Trim(parts[0]);
    const std::string typeText = parts[1];
    // A name of up to 31 characters is taken; the entry keeps as much of it
    // as its name field holds.
    if (display.empty() || display.size() > 31 || typeText.empty() || typeText.size() > 4) return false;
    // Types are upper case; shorter than four characters they end in zero
    // bytes ("txt" is "TXT\0"), as the file layer names the types of name suffixes.
    char code[5] = {0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < typeText.size(); ++i)
        code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(typeText[i])));
    std::uint32_t value = 0;
    if (parts.size() == 4) {
        const std::string f = Trim(parts[3]);
        if (f.empty()) return false;
        char* end = nullptr;
        // Decimal: "010" is ten, and "0x36" is no number.
        const unsigned long v = std::strtoul(f.c_str(), &end, 10);
        if (*end != '\0' || f[0] == '-' || v > 0xFFFFFFFFul) return false;
        value = static_cast<std::uint32_t>(v);
    }
    const std::string s = NormalSuffix(parts[2].c_str());
    if (s.empty() && !Trim(parts[2]).empty()) return false;
    // The suffix of a list's entry has at most four characters.
    if (s.size() > 4) return false;
    if (name) *name = display;
    if (type) *type = MakeFourCharCode(code);
    if (suffix) *suffix = s;
    if (flags) *flags = value;
    return true;
}

void AddFileTypeEntries(FileTypeList* list, const std::vector<std::string>& entries) {
    if (list == nullptr) return;
    for (const std::string& text : entries) {
        std::string name, suffix;
        FourCharCode type = 0;
        std::uint32_t flags = 0;
        if (!ParseFileTypeEntry(text, &name, &type, &suffix, &flags)) continue;
        list->Add(name.c_str(), type, -1, 0, flags);
        if (!suffix.empty()) AddFileTypeSuffix(list, type, suffix.c_str());
    }
}

std::unique_ptr<FileTypeList> BuildFileTypeList(std::int16_t stringListId) {
    auto list = std::make_unique<FileTypeList>();
    std::vector<std::string> entries;
    const std::int16_t count = CountIndexedStrings(stringListId);
    // A wider index: a count of 32767 must not wrap it round.
    for (std::int32_t i = 1; i <= count; ++i)
        entries.push_back(GetIndexedString(stringListId, static_cast<std::int16_t>(i)));
    AddFileTypeEntries(list.get(), entries);
    return list;
}

std::uint32_t AddFileTypeEntry(FileTypeList* list, const char* name, FourCharCode type, std::int16_t moduleIndex,
                               FourCharCode creator, std::uint32_t flags) {
    ClearFrameworkError();
    if (list == nullptr || name == nullptr) return SetFrameworkError(kFrameworkBadArgument);
    list->Add(name, type, moduleIndex, creator, flags);
    return kFrameworkOk;
}

std::uint32_t AddFileTypeSuffix(FileTypeList* list, FourCharCode type, const char* suffix) {
    ClearFrameworkError();
    const std::string s = NormalSuffix(suffix);
    if (list == nullptr || s.empty()) return SetFrameworkError(kFrameworkBadArgument);
    auto& suffixes = list->SuffixesOf(type);
    if (std::find(suffixes.begin(), suffixes.end(), s) == suffixes.end()) suffixes.push_back(s);
    return kFrameworkOk;
}

std::int32_t RegisterFileTypeExtension(FileTypeList* list, FourCharCode type, const char* extension) {
    if (list == nullptr) return 0;
    const std::string s = NormalSuffix(extension);
    if (s.empty()) return 0;
    // An extension any type of the list already has is not taken twice.
    for (std::int32_t i = 0; i < list->Count(); ++i)
        if (const auto* suffixes = list->FindSuffixes(list->At(i)->mainType))
            if (std::find(suffixes->begin(), suffixes->end(), s) != suffixes->end()) return -1;
    list->SuffixesOf(type).push_back(s);
    RegisterFileExtension(s.c_str(), type, false);
    return 1;
}

bool FindFileTypeInList(const FileTypeList* list, FourCharCode type) {
    std::int32_t index = 0, further = 0;
    return FindFilterEntryByType(list, type, &index, &further);
}

bool FindFilterEntryByType(const FileTypeList* list, FourCharCode type, std::int32_t* index, std::int32_t* further) {
    if (list == nullptr) return false;
    std::int32_t i = index && *index > 0 ? *index : 0;
    for (; i < list->Count(); ++i) {
        const FileTypeFilterEntry* e = list->At(i);
        if (e->mainType == type) {
            if (index) *index = i;
            if (further) *further = -1;
            return true;
        }
        const auto& more = const_cast<FileTypeList*>(list)->FurtherTypesOf(i);
        for (std::size_t k = 0; k < more.size(); ++k)
            if (more[k] == type) {
                if (index) *index = i;
                if (further) *further = static_cast<std::int32_t>(k);
                return true;
            }
    }
    return false;
}

FourCharCode FileTypeForName(const FileTypeList* list, const char* path) {
    if (list == nullptr || path == nullptr) return 0;
    const std::string suffix = SuffixOf(path);
    if (suffix.empty()) return 0;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        const FourCharCode type = list->At(i)->mainType;
        if (const auto* suffixes = list->FindSuffixes(type))
            if (std::find(suffixes->begin(), suffixes->end(), suffix) != suffixes->end()) return type;
    }
    return 0;
}

std::vector<sys::FileFilter> BuildFileFilters(const FileTypeList* list, const char* allTypesLabel) {
    std::vector<sys::FileFilter> filters;
    std::string all;
    if (list) {
        for (std::int32_t i = 0; i < list->Count(); ++i) {
            const FileTypeFilterEntry* e = list->At(i);
            std::string patterns;
            if (const auto* suffixes = list->FindSuffixes(e->mainType))
                for (const std::string& s : *suffixes) patterns += (patterns.empty() ? "*." : ";*.") + s;
            if (patterns.empty()) patterns = "*";
            filters.push_back({std::string(e->name) + " (" + patterns + ")", patterns});
            if (patterns != "*" && all.find(patterns) == std::string::npos) all += (all.empty() ? "" : ";") + patterns;
        }
    }
    if (allTypesLabel && *allTypesLabel) filters.push_back({allTypesLabel, all.empty() ? "*" : all});
    return filters;
}

// ---- Replies -------------------------------------------------------------------

std::uint8_t& PlatformFlags() { return gPlatformFlags; }
void SetRememberedFileType(FourCharCode type) { gRememberedType = type; }

bool FillFileDialogReply(FileDialogReply* reply, const char* path, const FileTypeList* list) {
    if (reply == nullptr) return false;
    std::memset(reply, 0, sizeof *reply);
    if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof reply->path) return false;
    std::strcpy(reply->path, path);
    if (gPlatformFlags & kPlatformFlagRememberedType) {
        reply->fileType = gRememberedType;
        gPlatformFlags &= static_cast<std::uint8_t>(~kPlatformFlagRememberedType);
    } else {
        reply->fileType = FileTypeForName(list, path);
        if (reply->fileType == 0) reply->fileType = GetFileTypeFromName(path);
    }
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    std::int16_t volume = 0;
    reply->folder = RegisterPath(folder, -1, &volume, false);
    reply->good = 1;
    return true;
}

FileDialogReply& LastFileDialogReply() { return gLastReply; }

bool RunOpenFileDialog(sys::WindowHandle owner, std::uint32_t options, const char* prompt, const FileTypeList* types,
                       sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate, FileDialogReply* reply,
                       const char* allTypesLabel, const char* defaultName) {
    return Run(false, owner, options, prompt, types, hook, childTemplate, reply, allTypesLabel, defaultName);
}

bool RunSaveFileDialog(sys::WindowHandle owner, std::uint32_t options, const char* prompt, const FileTypeList* types,
                       sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate, FileDialogReply* reply,
                       const char* allTypesLabel, const char* defaultName) {
    return Run(true, owner, options, prompt, types, hook, childTemplate, reply, allTypesLabel, defaultName);
}

void SetDefaultExtFromFilter(sys::WindowHandle dialog, const FileTypeList* list, std::uint32_t filterIndex) {
    if (list == nullptr || filterIndex == 0) return;
    const FileTypeFilterEntry* e = list->At(static_cast<std::int32_t>(filterIndex) - 1);
    if (e == nullptr) return;
    const auto* suffixes = list->FindSuffixes(e->mainType);
    if (suffixes == nullptr || suffixes->empty()) return;
    sys::SendWindowMessage(dialog, sys::kFileDialogSetDefaultExtension, 0,
                           reinterpret_cast<sys::LParam>(suffixes->front().c_str()));
}

void SetDefaultExtFromFilter(const sys::FileDialogNotify* notify) {
    if (notify == nullptr || notify->request == nullptr) return;
    const auto* list = reinterpret_cast<const FileTypeList*>(notify->request->customData);
    const sys::WindowHandle dialog = notify->header.from;
    const sys::LResult selected =
        sys::SendWindowMessage(sys::GetDialogItem(dialog, sys::kFileTypeComboId), sys::kComboGetCurSel, 0, 0);
    if (selected < 0) return;
    SetDefaultExtFromFilter(dialog, list, static_cast<std::uint32_t>(selected) + 1);
}

void MakeAutoSaveFileName(const char* name, char* destination, std::int32_t size) {
    if (destination == nullptr || size <= 0) return;
    std::string suffix = GetIndexedString(500, 332);
    if (suffix.empty()) suffix = ".ASV";
    std::string result = name ? name : "";
    const std::size_t slash = result.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = result.rfind('.');
    if (dot != std::string::npos && dot > nameStart) result.erase(dot);
    result += suffix;
    const std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(destination, result.data(), n);
    destination[n] = '\0';
}
