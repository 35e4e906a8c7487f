#include "files/document/required_modules.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/document/document_reading.h"
#include "model/document.h"
#include "model/tagged_data.h"
#include "ui/pending_error.h"

namespace {

constexpr std::uint32_t kRequiredModulesTag = MakeTag("VZRZ");

ModuleCreatorLookup Lookup = nullptr;
std::string MessageName;

std::uint32_t Word(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// The list's entries from the current document's tagged data, which is
// read directly so that a document being read needs no window.
std::vector<std::uint8_t> CurrentList() {
    std::vector<std::uint8_t> entries;
    if (!CurrentDocument) return entries;
    const Handle list = CurrentDocument->taggedData;
    const std::int32_t size = list == kNoHandle ? 0 : GetHandleSize(list);
    const auto* bytes = DerefHandleAs<std::uint8_t>(list);
    for (std::int32_t at = 0; at + 12 <= size;) {
        const std::uint32_t length = Word(bytes + at);
        const std::uint32_t padded = (length + 1) & ~1u;
        if (padded > static_cast<std::uint32_t>(size - at - 12)) break;
        if ((Word(bytes + at + 4) & 0x7FFFFFFF) == (kRequiredModulesTag & 0x7FFFFFFF)) {
            entries.assign(bytes + at + 12, bytes + at + 12 + length);
            break;
        }
        at += 12 + static_cast<std::int32_t>(padded);
    }
    entries.resize(entries.size() / kRequiredModuleEntrySize * kRequiredModuleEntrySize);
    return entries;
}

bool Store(const std::vector<std::uint8_t>& entries) {
    Handle data = kNoHandle;
    if (!entries.empty() &&
        CopyBytesToNewHandle(entries.data(), &data, static_cast<std::int32_t>(entries.size())) != 0)
        return false;
    const std::int16_t result = SetTaggedData(TaggedObject{0}, kTaggedDocument, kRequiredModulesTag, data);
    if (data) FreeHandle(data);
    return result == kTaggedDone;
}

bool Loaded(std::uint32_t creator) { return Lookup && Lookup(creator); }

}  // namespace

void SetModuleCreatorLookup(ModuleCreatorLookup lookup) { Lookup = lookup; }
const char* GetRequiredModuleMessageName() { return MessageName.c_str(); }

std::int16_t CheckDocumentRequiredModules() {
    const std::vector<std::uint8_t> entries = CurrentList();
    for (std::size_t at = entries.size(); at >= kRequiredModuleEntrySize; at -= kRequiredModuleEntrySize) {
        const std::uint8_t* entry = entries.data() + at - kRequiredModuleEntrySize;
        if (Loaded(Word(entry))) continue;
        MessageName.assign(reinterpret_cast<const char*>(entry + 4), strnlen(reinterpret_cast<const char*>(entry + 4), 32));
        // The name is the "^" of whichever message follows.
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(MessageName.c_str()), 0, 0);
        if (entry[38] != 2) return 102;
        ReportDocumentMessage(163);
    }
    return 0;
}

std::vector<std::string> GetRequiredModuleNames() {
    const std::vector<std::uint8_t> entries = CurrentList();
    std::vector<std::string> names;
    for (std::size_t at = 0; at + kRequiredModuleEntrySize <= entries.size(); at += kRequiredModuleEntrySize) {
        const char* name = reinterpret_cast<const char*>(entries.data() + at + 4);
        names.emplace_back(name, strnlen(name, 32));
    }
    return names;
}

bool AddRequiredModule(std::uint32_t creator, std::uint16_t value, std::uint8_t need, const char* name) {
    std::vector<std::uint8_t> entries = CurrentList();
    std::uint8_t* found = nullptr;
    for (std::size_t at = 0; at < entries.size(); at += kRequiredModuleEntrySize)
        if (Word(&entries[at]) == creator) found = &entries[at];
    if (!found) {
        entries.resize(entries.size() + kRequiredModuleEntrySize, 0);
        found = &entries[entries.size() - kRequiredModuleEntrySize];
        std::memcpy(found, &creator, 4);
        if (name) std::strncpy(reinterpret_cast<char*>(found + 4), name, 31);
    }
    std::memcpy(found + 36, &value, 2);
    found[38] = need;
    return Store(entries);
}

bool RemoveRequiredModule(std::uint32_t creator) {
    std::vector<std::uint8_t> entries = CurrentList();
    for (std::size_t at = 0; at < entries.size(); at += kRequiredModuleEntrySize) {
        if (Word(&entries[at]) != creator) continue;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at),
                      entries.begin() + static_cast<std::ptrdiff_t>(at + kRequiredModuleEntrySize));
        return Store(entries);
    }
    return false;
}
