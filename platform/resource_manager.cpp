// The resource manager: the chain of open maps and every public operation.
#include "platform/resource_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <strings.h>

#include "platform/file_manager.h"
#include "system/module/module.h"

namespace resource_manager_detail {
ResourceMap* current = nullptr;
ResourceMap* previous = nullptr;
ResourceError error = kResourceOk;
}  // namespace resource_manager_detail

namespace {

constexpr FourCharCode kFontFamilyType = MakeFourCharCode("FOND");

struct ManagerState {
    std::list<ResourceMap> maps;  // every open map and the base map; the chain links them
    ResourceMap* base = nullptr;
    ResourceMap* head = nullptr;
    // These three are the header's words, which the inline switch reads.
    ResourceMap*& current = resource_manager_detail::current;
    ResourceMap*& previous = resource_manager_detail::previous;  // current before the last switch; null once it is closed
    bool autoLoad = true;
    bool initialized = false;
    ResourceError& error = resource_manager_detail::error;
    std::int16_t programReference = 0;
    FontFamilyResourceMaker fontMaker = nullptr;
};

// The state is made on first use (other static initialisers may open
// files); after that every operation reaches it through one pointer.
ManagerState* gState = nullptr;

[[gnu::noinline]] ManagerState& MakeState() {
    static ManagerState state;
    if (!state.base) {
        state.maps.emplace_back();
        state.base = &state.maps.back();
        state.base->reference = 0;
        state.base->attributes = kMapReadOnly;
        state.head = state.current = state.base;
    }
    gState = &state;
    return state;
}

inline ManagerState& State() {
    if (gState) [[likely]]
        return *gState;
    return MakeState();
}

ResourceError Fail(ResourceError error) { return State().error = error; }

FourCharCode UpperType(FourCharCode type) {
    FourCharCode upper = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t c = static_cast<std::uint8_t>(type >> (8 * i));
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
        upper |= FourCharCode{c} << (8 * i);
    }
    return upper;
}

// A module names its types without padding: its "PAT" is the type "PAT ".
FourCharCode WithoutTrailingSpaces(FourCharCode type) {
    for (int i = 3; i >= 0 && static_cast<std::uint8_t>(type >> (8 * i)) == ' '; --i)
        type &= ~(FourCharCode{0xFF} << (8 * i));
    return type;
}

// Module resource types are stored as the module spelt them, often in upper case.
bool TypeMatches(const ResourceMap& map, const ResourceTypeEntry& entry, FourCharCode type) {
    if (entry.type == type) return true;
    if (!map.IsModule()) return false;
    const FourCharCode upper = UpperType(type);
    if (upper != type && entry.type == upper) return true;
    const FourCharCode trimmed = WithoutTrailingSpaces(type);
    return trimmed != type && (entry.type == trimmed || entry.type == WithoutTrailingSpaces(upper));
}

bool NamesMatch(const ResourceMap& map, const ResourceRefEntry& ref, const char* name) {
    if (ref.nameOffset == kNoName || !name) return false;
    std::string stored = map.NameAt(ref.nameOffset);
    if (map.IsModule()) return strcasecmp(stored.c_str(), name) == 0;
    return stored == name;
}

struct Location {
    ResourceMap* map = nullptr;
    ResourceTypeEntry* type = nullptr;
    ResourceRefEntry* ref = nullptr;
};

Location Locate(Handle handle) {
    if (handle == kNoHandle) return {};
    for (ResourceMap* map = State().head; map; map = map->next)
        for (auto& type : map->types)
            for (auto& ref : type.references)
                if (ref.handle == handle) return Location{map, &type, &ref};
    return {};
}

std::int16_t LoadInto(ResourceMap& map, ResourceRefEntry& ref) {
    Handle handle = ref.handle;
    std::int16_t error = ReadResourceEntryData(map, ref, FileByteSource(map.reference), handle);
    ref.handle = handle;
    return error;
}

Handle Found(ResourceMap& map, ResourceRefEntry& ref) {
    ManagerState& state = State();
    state.error = kResourceOk;
    if (ref.handle != kNoHandle && DerefHandle(ref.handle)) return ref.handle;
    if (!state.autoLoad) {
        if (ref.handle == kNoHandle) {
            ref.handle = AllocateEmptyHandle();
            if (ref.handle == kNoHandle) Fail(kMemoryFull);
        }
        return ref.handle;
    }
    std::int16_t error = LoadInto(map, ref);
    if (error) {
        Fail(error);
        return ref.handle != kNoHandle && DerefHandle(ref.handle) ? ref.handle : kNoHandle;
    }
    return ref.handle;
}

void DisposeMapHandles(ResourceMap& map) {
    for (auto& type : map.types)
        for (auto& ref : type.references)
            if (ref.handle != kNoHandle) {
                FreeHandle(ref.handle);
                ref.handle = kNoHandle;
            }
}

ResourceMap* MapByRef(std::int16_t reference) {
    for (ResourceMap* map = State().head; map; map = map->next)
        if (map->reference == reference) return map;
    return nullptr;
}

void Unlink(ResourceMap* map) {
    ManagerState& state = State();
    if (state.head == map) {
        state.head = map->next;
    } else {
        for (ResourceMap* m = state.head; m; m = m->next)
            if (m->next == map) {
                m->next = map->next;
                break;
            }
    }
    if (state.current == map) state.current = map->next ? map->next : state.base;
    if (state.previous == map) state.previous = nullptr;
    for (auto it = state.maps.begin(); it != state.maps.end(); ++it)
        if (&*it == map) {
            state.maps.erase(it);
            break;
        }
}

// Runs a change of the file on a temporary copy that then takes the file's
// place: the file on disk is either as it was or wholly changed, and on a
// failure the map is put back as it was, its resources still marked changed.
template <typename Change>
ResourceError ChangeFileSafely(ResourceMap& map, Change change) {
    std::int16_t original = map.reference;
    std::int16_t copy = 0;
    if (FileError error = MakeTemporaryCopy(original, &copy)) return error;
    ResourceMap saved = map;
    map.reference = copy;
    ResourceError error = change(map);
    map.reference = original;
    if (!error) error = CommitTemporaryCopy(original, copy);
    if (error) {
        DiscardTemporaryCopy(copy);
        ResourceMap* next = map.next;
        map = std::move(saved);
        map.reference = original;
        map.next = next;
    }
    return error;
}

// Writes every changed resource, compacts, writes the map and flushes.
ResourceError Update(ResourceMap& map) {
    if (map.IsModule()) return kResourceOk;  // modules are never written
    bool pending = (map.attributes & (kMapChanged | kMapCompact)) != 0;
    for (auto& type : map.types)
        for (auto& ref : type.references) {
            // A resource never written must reach the file, whatever its attributes say now.
            if (ref.dataOffset == kNotWritten && DerefHandle(ref.handle))
                ref.attributes = static_cast<std::uint16_t>((ref.attributes | kResourceChanged) & ~kResourceProtected);
            if ((ref.attributes & kResourceChanged) && !(ref.attributes & kResourceProtected)) pending = true;
        }
    // A file opened for reading cannot hold changes (adding and marking are refused there).
    if (!pending || map.permission == kPermissionRead) return kResourceOk;
    return ChangeFileSafely(map, [](ResourceMap& m) -> ResourceError {
        for (auto& type : m.types)
            for (auto& ref : type.references) {
                if (!(ref.attributes & kResourceChanged) || (ref.attributes & kResourceProtected)) continue;
                if (std::int16_t error = WriteResourceEntryData(m, ref)) return error;
            }
        if (std::int16_t error = CompactResourceFile(m)) return error;
        if (m.attributes & kMapChanged)
            if (std::int16_t error = WriteResourceMap(m)) return error;
        return kResourceOk;
    });
}

// Cuts a name out of the map's name list and moves the later offsets down.
void CutName(ResourceMap& map, std::uint16_t offset) {
    if (offset == kNoName || offset >= map.names.size()) return;
    std::size_t length = map.NameAt(offset).size() + 1;
    map.names.erase(offset, length);
    for (auto& type : map.types)
        for (auto& ref : type.references)
            if (ref.nameOffset != kNoName && ref.nameOffset > offset)
                ref.nameOffset = static_cast<std::uint16_t>(ref.nameOffset - length);
}

bool AppendName(ResourceMap& map, const char* name, std::uint16_t& offset) {
    std::size_t length = std::strlen(name);
    if (map.names.size() + length + 1 > 0xFFFF) return false;
    offset = static_cast<std::uint16_t>(map.names.size());
    map.names.append(name, length);
    map.names += '\0';
    return true;
}

// Gives the entry a fresh copy (keep-copy) or clears it; false when the entry is changed.
bool LetGo(Location at) {
    if (at.ref->attributes & kResourceChanged) return false;
    Handle handle = at.ref->handle;
    if ((at.ref->attributes & kResourceKeepCopy) && DerefHandle(handle)) {
        Handle copy = handle;
        if (CloneHandleInPlace(&copy) == kMemoryOk) {
            SetHandleState(copy, GetHandleState(handle));
            at.ref->handle = copy;
            return true;
        }
    }
    at.ref->handle = kNoHandle;
    return true;
}

void BuildModuleVersions(ResourceMap& map) {
    std::string path;
    if (GetFileReferencePath(map.reference, path) != kFileOk) return;
    std::vector<std::uint8_t> block;
    if (!sys::ReadModuleVersionInfo(path, block) || block.empty()) return;
    const std::uint8_t* value = nullptr;
    std::uint32_t length = 0;
    if (!sys::QueryVersionValue(block.data(), block.size(), "\\", value, length) ||
        length < sizeof(sys::VersionFixedInfo))
        return;
    sys::VersionFixedInfo fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    if (!sys::QueryVersionValue(block.data(), block.size(), "\\VarFileInfo\\Translation", value, length) ||
        length < 4)
        return;
    std::uint16_t language = static_cast<std::uint16_t>(value[0] | value[1] << 8);
    std::uint16_t codePage = static_cast<std::uint16_t>(value[2] | value[3] << 8);
    auto text = [&](const char* key) {
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, key);
        std::string result;
        sys::QueryVersionString(block.data(), block.size(), query, result);
        return result;
    };
    ManagerState& state = State();
    ResourceMap* previous = state.current;
    state.current = &map;
    std::uint16_t savedAttributes = map.attributes;
    std::int16_t savedPermission = map.permission;
    map.attributes &= static_cast<std::uint16_t>(~kMapReadOnly);
    map.permission = kPermissionDefault;
    for (std::int16_t id = 1; id <= 2; ++id) {
        std::uint16_t region = RegionCodeForLanguage(language);
        bool savedAutoLoad = state.autoLoad;
        state.autoLoad = true;
        Handle existing = LookUpResource(kVersionType, id, nullptr, kLookUpById | kLookUpCurrentOnly);
        state.autoLoad = savedAutoLoad;
        if (existing != kNoHandle) {
            if (GetHandleSize(existing) >= 6) {
                auto* data = DerefHandleAs<std::uint8_t>(existing);
                region = static_cast<std::uint16_t>(data[4] | data[5] << 8);
            }
            Location at = Locate(existing);
            if (at.ref) at.ref->attributes &= static_cast<std::uint16_t>(~kResourceProtected);
            RemoveResource(existing);
            FreeHandle(existing);
        }
        std::vector<std::uint8_t> vers =
            id == 1 ? BuildVersResource(fixed.fileVersionMS, fixed.fileVersionLS, region, text("FileVersion"),
                                        text("LegalCopyright"))
                    : BuildVersResource(fixed.productVersionMS, fixed.productVersionLS, region,
                                        text("ProductVersion"), text("LegalTrademarks"));
        Handle handle = kNoHandle;
        if (CopyBytesToNewHandle(vers.data(), &handle, static_cast<std::int32_t>(vers.size())) != kMemoryOk) break;
        AddResource(handle, kVersionType, id, nullptr);
        Location at = Locate(handle);
        if (at.ref)
            at.ref->attributes = kResourceKeepCopy | kResourcePreload | kResourceProtected;
        else
            FreeHandle(handle);
    }
    map.attributes = savedAttributes;
    map.permission = savedPermission;
    map.attributes &= static_cast<std::uint16_t>(~(kMapChanged | kMapCompact));
    map.freeList.clear();
    state.current = previous;
}

}  // namespace

std::int16_t InitResourceManager(const char* fileName) {
    ManagerState& state = State();
    if (state.initialized) return 0;
    state.autoLoad = true;
    std::int16_t reference = 0;
    if (!fileName || OpenResourceFileWithRef(0, 0, fileName, kPermissionDefault, &reference) != kResourceOk)
        return -1;
    state.initialized = true;
    state.programReference = reference;
    return reference;
}

std::int16_t GetProgramResourceFile() { return State().programReference; }

ResourceError CloseAllResourceFiles() {
    ManagerState& state = State();
    while (state.head && state.head != state.base) {
        ResourceMap* map = state.head;
        // A map without types has nothing to write; it must not stop the files below it.
        if (!map->types.empty()) {
            ResourceError error = Update(*map);
            if (error) return Fail(error);
        }
        DisposeMapHandles(*map);
        CloseFileReference(map->reference);
        Unlink(map);
    }
    state.current = state.base;
    state.initialized = false;
    state.programReference = 0;
    return state.error = kResourceOk;
}

ResourceError CreateResourceFile(std::int16_t volume, std::int32_t directoryId, const char* name) {
    FileError error = CreateEmptyFile(volume, directoryId, name, 0, 0);
    if (error) return Fail(error);
    std::int16_t reference = 0;
    error = OpenFileReference(volume, directoryId, name, kPermissionReadWrite, &reference);
    if (error) return Fail(error);
    std::int16_t written = WriteEmptyResourceFile(reference, false);
    CloseFileReference(reference);
    return Fail(written);
}

ResourceError CreateResourceFileByName(const char* name) { return CreateResourceFile(0, 0, name); }

ResourceError OpenResourceFileWithRef(std::int16_t volume, std::int32_t directoryId, const char* name,
                                      std::int16_t permission, std::int16_t* reference) {
    ManagerState& state = State();
    if (reference) *reference = 0;
    std::int16_t fileReference = 0;
    FileError error = OpenFileReference(volume, directoryId, name, permission, &fileReference);
    if (error) return Fail(error);
    std::unique_ptr<ResourceMap> read;
    if (ReadResourceMap(fileReference, read) != 0) {
        CloseFileReference(fileReference);
        return Fail(kResourceUnreadable);
    }
    state.maps.push_back(std::move(*read));
    ResourceMap& map = state.maps.back();
    map.reference = fileReference;
    map.permission = IsFileReferenceWritable(fileReference) ? permission : kPermissionRead;
    map.next = state.head;
    state.head = state.current = &map;
    for (auto& type : map.types)
        for (auto& ref : type.references) ref.handle = kNoHandle;
    for (auto& type : map.types)
        for (auto& ref : type.references)
            if (ref.attributes & kResourcePreload) LoadInto(map, ref);
    if (map.IsModule()) BuildModuleVersions(map);
    if (reference) *reference = fileReference;
    state.current = &map;
    return state.error = kResourceOk;
}

std::int16_t OpenResourceFileInDirectory(std::int16_t volume, std::int32_t directoryId, const char* name,
                                         std::int16_t permission) {
    std::int16_t reference = 0;
    return OpenResourceFileWithRef(volume, directoryId, name, permission, &reference) == kResourceOk ? reference : -1;
}

std::int16_t OpenResourceFileOnVolume(const char* name, std::int16_t volume, std::int16_t permission) {
    return OpenResourceFileInDirectory(volume, 0, name, permission);
}

ResourceError CloseResourceFile(std::int16_t reference) {
    if (reference == 0) return CloseAllResourceFiles();
    ManagerState& state = State();
    ResourceMap* map = MapByRef(reference);
    if (!map || map == state.base) return Fail(kResourceFileNotOpen);
    if (!map->types.empty()) Update(*map);  // its error is not the caller's
    DisposeMapHandles(*map);
    CloseFileReference(map->reference);
    if (state.programReference == reference) state.programReference = 0;
    Unlink(map);
    return state.error = kResourceOk;
}

std::int16_t resource_manager_detail::CurrentFileAtFirstUse() {
    ManagerState& state = State();
    state.error = kResourceOk;
    return state.current->reference;
}

// The switch to a file that is neither current nor the one before it: the
// chain is walked.
ResourceMap* resource_manager_detail::SwitchToFileInChain(std::int16_t reference) {
    ManagerState& state = State();
    ResourceMap* map = state.current;
    if (map->reference != reference) {
        ResourceMap* before = state.previous;
        map = before && before->reference == reference ? before : MapByRef(reference);
        if (!map) {
            Fail(kResourceFileNotOpen);
            return nullptr;
        }
        state.previous = state.current;
        state.current = map;
    }
    state.error = kResourceOk;
    return map;
}

ResourceMap* FindResourceMapByRef(std::int16_t reference) { return MapByRef(reference); }

std::int32_t GetResourceFileAttributes(std::int16_t reference) {
    ResourceMap* map = MapByRef(reference);
    if (!map) {
        Fail(kResourceNotFound);
        return -1;
    }
    State().error = kResourceOk;
    return map->attributes;
}

void SetResourceFileAttributes(std::int16_t reference, std::uint16_t attributes) {
    ResourceMap* map = MapByRef(reference);
    if (!map) {
        Fail(kResourceNotFound);
        return;
    }
    map->attributes = attributes;
    State().error = kResourceOk;
}

void SetResourceAutoLoad(bool on) { State().autoLoad = on; }
bool GetResourceAutoLoad() { return State().autoLoad; }
ResourceError GetResourceError() { return State().error; }

void SetFontFamilyResourceMaker(FontFamilyResourceMaker maker) { State().fontMaker = maker; }

Handle LookUpResource(FourCharCode type, std::int32_t id, const char* name, std::int16_t mode) {
    ManagerState& state = State();
    std::int16_t kind = mode & 0xFF;
    bool firstOnly = mode & kLookUpCurrentOnly;
    std::int32_t counter = id;
    for (ResourceMap* map = kind == kLookUpByIndex ? state.head : state.current; map; map = map->next) {
        for (auto& entry : map->types) {
            if (!TypeMatches(*map, entry, type)) continue;
            for (auto& ref : entry.references) {
                bool match = kind == kLookUpById     ? ref.id == static_cast<std::uint16_t>(id)
                             : kind == kLookUpByName ? NamesMatch(*map, ref, name)
                                                     : (counter-- == 1);
                if (match) return Found(*map, ref);
            }
        }
        if (map == state.base && type == kFontFamilyType && state.fontMaker) {
            Handle font = state.fontMaker(id, kind == kLookUpByName ? name : nullptr);
            if (font != kNoHandle) {
                state.error = kResourceOk;
                return font;
            }
        }
        if (firstOnly) break;
    }
    Fail(kResourceNotFound);
    return kNoHandle;
}

Handle LoadResourceByType(FourCharCode type, std::int16_t id) {
    return LookUpResource(type, static_cast<std::uint16_t>(id), nullptr, kLookUpById);
}
Handle LoadResourceFromCurrentFile(FourCharCode type, std::int16_t id) {
    return LookUpResource(type, static_cast<std::uint16_t>(id), nullptr, kLookUpById | kLookUpCurrentOnly);
}
Handle LoadNamedResource(FourCharCode type, const char* name) {
    return LookUpResource(type, 0, name, kLookUpByName);
}
Handle LoadNamedResourceFromCurrentFile(FourCharCode type, const char* name) {
    return LookUpResource(type, 0, name, kLookUpByName | kLookUpCurrentOnly);
}
Handle GetNthResource(FourCharCode type, std::int16_t n) {
    if (n < 1) {
        Fail(kResourceNotFound);
        return kNoHandle;
    }
    return LookUpResource(type, n, nullptr, kLookUpByIndex);
}
Handle GetNthResourceOfType(FourCharCode type, std::int16_t n) { return GetNthResource(type, n); }

Handle GetNthResourceInCurrentFile(FourCharCode type, std::int16_t n) {
    if (n < 1) {
        Fail(kResourceNotFound);
        return kNoHandle;
    }
    // Counted in the current file alone.
    ManagerState& state = State();
    std::int32_t counter = n;
    for (auto& entry : state.current->types) {
        if (!TypeMatches(*state.current, entry, type)) continue;
        for (auto& ref : entry.references)
            if (counter-- == 1) return Found(*state.current, ref);
    }
    Fail(kResourceNotFound);
    return kNoHandle;
}

void ReloadResourceData(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    State().error = kResourceOk;
    if (DerefHandle(handle)) return;
    if (std::int16_t error = LoadInto(*at.map, *at.ref)) Fail(error);
}

Handle GetResourceTrackingLoad(FourCharCode type, std::int16_t id, std::int16_t* loadedHere) {
    ManagerState& state = State();
    if (loadedHere) *loadedHere = 0;
    state.autoLoad = false;
    Handle handle = LoadResourceByType(type, id);
    state.autoLoad = true;
    if (handle == kNoHandle) return kNoHandle;
    if (!DerefHandle(handle)) {
        ReloadResourceData(handle);
        if (state.error) return kNoHandle;
        if (loadedHere && !(GetHandleState(handle) & kHandlePurgeableBit)) *loadedHere = 1;
    }
    return handle;
}

namespace {
// The bytes of string number index of a list, bounded by the list's handle.
bool FindIndexedString(std::int16_t listId, std::int16_t index, const char*& text, std::size_t& length) {
    Handle list = LoadResourceByType(kStringListType, listId);
    std::int32_t size = GetHandleSize(list);
    if (list == kNoHandle || size < 2 || index < 1) return false;
    auto* data = DerefHandleAs<const char>(list);
    std::uint16_t count = static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[0]) |
                                                     static_cast<std::uint8_t>(data[1]) << 8);
    if (index > count) return false;
    const char* end = data + size;
    const char* at = data + 2;
    for (std::int16_t skip = 1; skip < index; ++skip) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!nul) return false;
        at = nul + 1;
    }
    const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
    if (!nul) return false;
    text = at;
    length = static_cast<std::size_t>(nul - at);
    return true;
}
}  // namespace

void GetIndexedString(char* buffer, std::int32_t bufferSize, std::int16_t listId, std::int16_t index) {
    if (!buffer || bufferSize < 1) return;
    buffer[0] = 0;
    const char* text;
    std::size_t length;
    if (!FindIndexedString(listId, index, text, length)) return;
    std::size_t copied = std::min<std::size_t>(length, static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, text, copied);
    buffer[copied] = 0;
}

std::string GetIndexedString(std::int16_t listId, std::int16_t index) {
    const char* text;
    std::size_t length;
    if (!FindIndexedString(listId, index, text, length)) return std::string();
    return std::string(text, length);
}

std::int16_t CountIndexedStrings(std::int16_t listId) {
    Handle list = LoadResourceByType(kStringListType, listId);
    if (GetHandleSize(list) < 2) return 0;
    auto* data = DerefHandleAs<std::uint8_t>(list);
    return static_cast<std::int16_t>(data[0] | data[1] << 8);
}

bool LoadStringTableText(std::int16_t fileReference, std::uint16_t id, std::string& text) {
    text.clear();
    ManagerState& state = State();
    ResourceMap* map = MapByRef(fileReference);
    if (!map) return false;
    ResourceMap* previous = state.current;
    bool previousAutoLoad = state.autoLoad;
    state.current = map;
    state.autoLoad = true;
    constexpr FourCharCode kStringTableType = 6;
    Handle block = LoadResourceFromCurrentFile(kStringTableType, static_cast<std::int16_t>((id >> 4) + 1));
    state.current = previous;
    state.autoLoad = previousAutoLoad;
    std::int32_t size = GetHandleSize(block);
    if (block == kNoHandle || size <= 0) return false;
    auto* data = DerefHandleAs<std::uint8_t>(block);
    std::int32_t at = 0;
    for (int entry = 0; entry < 16; ++entry) {
        if (at + 2 > size) return false;
        std::int32_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (at + 2 * length > size) return false;
        if (entry == (id & 15)) {
            for (std::int32_t i = 0; i < length; ++i) {
                std::uint16_t unit = static_cast<std::uint16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
                text += static_cast<char>(unit < 256 ? unit : '?');
            }
            return length > 0;
        }
        at += 2 * length;
    }
    return false;
}

namespace {
std::int16_t CountIn(const ResourceMap& map, FourCharCode type) {
    std::int32_t count = 0;
    for (const auto& entry : map.types)
        if (TypeMatches(map, entry, type)) count += static_cast<std::int32_t>(entry.references.size());
    return static_cast<std::int16_t>(std::min(count, 32767));
}
}  // namespace

std::int16_t CountResourcesOfType(FourCharCode type) {
    std::int32_t count = 0;
    for (ResourceMap* map = State().head; map; map = map->next) count += CountIn(*map, type);
    State().error = kResourceOk;
    return static_cast<std::int16_t>(std::min(count, 32767));
}

std::int16_t CountResourcesInCurrentFile(FourCharCode type) {
    State().error = kResourceOk;
    return CountIn(*State().current, type);
}

std::int16_t CountAllTypes() {
    std::size_t count = 0;
    for (ResourceMap* map = State().head; map; map = map->next) count += map->types.size();
    State().error = kResourceOk;
    return static_cast<std::int16_t>(std::min<std::size_t>(count, 32767));
}

std::int16_t CountTypesInCurrentFile() {
    State().error = kResourceOk;
    return static_cast<std::int16_t>(std::min<std::size_t>(State().current->types.size(), 32767));
}

void GetNthTypeInCurrentFile(FourCharCode* type, std::int16_t n) {
    State().error = kResourceOk;
    if (!type) return;
    const auto& types = State().current->types;
    *type = n >= 1 && static_cast<std::size_t>(n) <= types.size() ? types[static_cast<std::size_t>(n - 1)].type : 0;
}

void GetNthTypeInAllFiles(FourCharCode* type, std::int16_t n) {
    State().error = kResourceOk;
    if (!type) return;
    *type = 0;
    std::int32_t counter = n;
    if (n < 1) return;
    for (ResourceMap* map = State().head; map; map = map->next)
        for (const auto& entry : map->types)
            if (--counter == 0) {
                *type = entry.type;
                return;
            }
}

std::int16_t GetResourceHomeFile(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return -1;
    }
    State().error = kResourceOk;
    return at.map->reference;
}

ResourceRefEntry* FindResourceEntryByHandle(Handle handle, ResourceTypeEntry** type, ResourceMap** map) {
    Location at = Locate(handle);
    if (type) *type = at.type;
    if (map) *map = at.map;
    State().error = at.ref ? kResourceOk : kResourceNotFound;
    return at.ref;
}

void GetResourceInfo(Handle handle, std::int16_t* id, FourCharCode* type, std::string* name) {
    Location at = Locate(handle);
    if (name) name->clear();
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (id) *id = static_cast<std::int16_t>(at.ref->id);
    if (type) *type = at.type->type;
    if (name) *name = at.map->NameAt(at.ref->nameOffset);
    State().error = kResourceOk;
}

std::int16_t GetResourceAttributes(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return -1;
    }
    State().error = kResourceOk;
    return static_cast<std::int16_t>(at.ref->attributes & ~(kResourceKeepCopy | 0x80));
}

void SetResourceAttributes(Handle handle, std::uint16_t attributes) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    constexpr std::uint16_t kKept = kResourceKeepCopy | 0x80;
    at.ref->attributes = static_cast<std::uint16_t>((at.ref->attributes & kKept) | (attributes & ~kKept));
    State().error = kResourceOk;
}

std::int32_t GetResourceSizeOnDisk(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return -1;
    }
    if (at.ref->dataSize != kSizeFromLengthWord) return static_cast<std::int32_t>(at.ref->dataSize);
    std::uint8_t word[4];
    if (at.ref->dataOffset == kNotWritten ||
        !FileByteSource(at.map->reference)(std::uint64_t{at.map->dataOffset} + at.ref->dataOffset, 4, word)) {
        Fail(kResourceUnreadable);
        return -1;
    }
    State().error = kResourceOk;
    std::uint32_t size = at.map->bigEndian ? (std::uint32_t{word[0]} << 24 | word[1] << 16 | word[2] << 8 | word[3])
                                           : (std::uint32_t{word[3]} << 24 | word[2] << 16 | word[1] << 8 | word[0]);
    return static_cast<std::int32_t>(size);
}

std::int16_t GetUnusedResourceId(FourCharCode type) {
    bool none = false;
    std::uint16_t id = FindUnusedIdInMaps(State().current, type, false, &none);
    State().error = none ? kResourceNotFound : kResourceOk;
    return static_cast<std::int16_t>(id);
}

std::int16_t GetUnusedResourceIdInAllFiles(FourCharCode type) {
    bool none = false;
    std::uint16_t id = FindUnusedIdInMaps(State().head, type, true, &none);
    State().error = none ? kResourceNotFound : kResourceOk;
    return static_cast<std::int16_t>(id);
}

void AddResource(Handle handle, FourCharCode type, std::int16_t id, const char* name) {
    if (handle == kNoHandle) {
        Fail(kAddResourceFailed);
        return;
    }
    if (!DerefHandle(handle)) {
        Fail(kNilHandle);
        return;
    }
    if (Locate(handle).ref) {
        Fail(kAddResourceFailed);
        return;
    }
    ResourceMap& map = *State().current;
    if ((map.attributes & kMapReadOnly) || map.permission == kPermissionRead) {
        Fail(kResourceReadOnly);
        return;
    }
    ResourceRefEntry ref;
    ref.id = static_cast<std::uint16_t>(id);
    ref.attributes = kResourceChanged;
    ref.handle = handle;
    if (name && !AppendName(map, name, ref.nameOffset)) {
        Fail(kAddResourceFailed);
        return;
    }
    SetHandleState(handle, static_cast<std::uint8_t>(GetHandleState(handle) | kHandleResourceBit));
    auto entry = std::find_if(map.types.begin(), map.types.end(),
                              [type](const ResourceTypeEntry& e) { return e.type == type; });
    if (entry == map.types.end()) {
        map.types.push_back(ResourceTypeEntry{type, {}});
        entry = map.types.end() - 1;
    }
    entry->references.push_back(ref);
    map.attributes |= kMapChanged;
    State().error = kResourceOk;
}

void SetResourceInfo(Handle handle, std::int16_t id, const char* name) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (at.ref->attributes & kResourceProtected) {
        Fail(kResourceStillChanged);
        return;
    }
    if (at.map->IsModule() || at.map->permission == kPermissionRead) {
        Fail(kResourceReadOnly);
        return;
    }
    at.ref->id = static_cast<std::uint16_t>(id);
    if (name) {
        std::uint16_t old = at.ref->nameOffset;
        at.ref->nameOffset = kNoName;
        CutName(*at.map, old);
        std::uint16_t offset;
        if (AppendName(*at.map, name, offset)) at.ref->nameOffset = offset;
    }
    at.map->attributes |= kMapChanged;
    State().error = kResourceOk;
}

void MarkResourceChanged(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (at.map->permission == kPermissionRead || at.map->IsModule()) {
        Fail(kResourceReadOnly);
        return;
    }
    if (!(at.ref->attributes & kResourceProtected)) at.ref->attributes |= kResourceChanged;
    if (DerefHandle(handle))
        SetHandleState(handle, static_cast<std::uint8_t>(GetHandleState(handle) | kHandleResourceBit));
    State().error = kResourceOk;
}

void RemoveResource(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (at.ref->attributes & kResourceProtected) {
        Fail(kRemoveResourceFailed);
        return;
    }
    ResourceMap& map = *at.map;
    if ((map.attributes & kMapReadOnly) || map.permission == kPermissionRead) {
        Fail(kResourceReadOnly);
        return;
    }
    if (at.ref->dataOffset != kNotWritten && !map.IsModule()) {
        std::uint8_t word[4];
        if (FileByteSource(map.reference)(std::uint64_t{map.dataOffset} + at.ref->dataOffset, 4, word)) {
            std::uint32_t size = map.bigEndian
                                     ? (std::uint32_t{word[0]} << 24 | word[1] << 16 | word[2] << 8 | word[3])
                                     : (std::uint32_t{word[3]} << 24 | word[2] << 16 | word[1] << 8 | word[0]);
            if (std::uint64_t{at.ref->dataOffset} + size + 4 <= map.dataLength) {
                ResourceFreeBlock block{at.ref->dataOffset, size + 4};
                auto it = std::lower_bound(
                    map.freeList.begin(), map.freeList.end(), block.offset,
                    [](const ResourceFreeBlock& b, std::uint32_t offset) { return b.offset < offset; });
                map.freeList.insert(it, block);
            }
        }
    }
    std::uint16_t name = at.ref->nameOffset;
    auto& refs = at.type->references;
    std::size_t index = static_cast<std::size_t>(at.ref - refs.data());
    refs[index] = refs.back();
    refs.pop_back();
    if (refs.empty()) {
        std::size_t typeIndex = static_cast<std::size_t>(at.type - map.types.data());
        map.types[typeIndex] = std::move(map.types.back());
        map.types.pop_back();
    }
    CutName(map, name);
    map.attributes |= kMapChanged | kMapCompact;
    State().error = kResourceOk;
}

namespace {
// Releasing frees the caller's handle; detaching leaves it to the caller as a plain handle.
void LetGoOfHandle(Handle handle, bool release) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (!LetGo(at)) {
        Fail(kResourceStillChanged);
        return;
    }
    if (release)
        FreeHandle(handle);
    else if (DerefHandle(handle))
        SetHandleState(handle, static_cast<std::uint8_t>(GetHandleState(handle) & ~kHandleResourceBit));
    State().error = kResourceOk;
}
}  // namespace

void ReleaseResourceHandle(Handle handle) { LetGoOfHandle(handle, true); }
void DetachResourceHandle(Handle handle) { LetGoOfHandle(handle, false); }

void ReleasePurgeableResources() {
    for (ResourceMap* map = State().head; map; map = map->next)
        for (auto& type : map->types)
            for (auto& ref : type.references) {
                if (ref.handle == kNoHandle || !DerefHandle(ref.handle) || (ref.attributes & kResourceChanged))
                    continue;
                std::uint8_t state = GetHandleState(ref.handle);
                if ((state & kHandlePurgeableBit) && !(state & kHandleLockedBit)) {
                    Handle handle = ref.handle;
                    if (LetGo(Location{map, &type, &ref})) FreeHandle(handle);
                }
            }
    State().error = kResourceOk;
}

void WriteResourceData(Handle handle) {
    Location at = Locate(handle);
    if (!at.ref) {
        Fail(kResourceNotFound);
        return;
    }
    if (!(at.ref->attributes & kResourceChanged)) {
        State().error = kResourceOk;
        return;
    }
    if (at.map->IsModule() || at.map->permission == kPermissionRead) {
        Fail(at.map->IsModule() ? kResourceReadOnly : -45);
        return;
    }
    std::size_t typeIndex = static_cast<std::size_t>(at.type - at.map->types.data());
    std::size_t refIndex = static_cast<std::size_t>(at.ref - at.type->references.data());
    Fail(ChangeFileSafely(*at.map, [typeIndex, refIndex](ResourceMap& m) -> ResourceError {
        if (std::int16_t error = WriteResourceEntryData(m, m.types[typeIndex].references[refIndex])) return error;
        return WriteResourceMap(m);
    }));
}

ResourceError UpdateResourceFile(std::int16_t reference) {
    ManagerState& state = State();
    if (reference == 0) return Fail(kBaseMapUpdate);
    ResourceMap* map = MapByRef(reference);
    // A map without types is not written back.
    if (!map || map == state.base || map->types.empty()) return Fail(kResourceFileNotOpen);
    return Fail(Update(*map));
}

std::int16_t PackBitsEncode(const std::uint8_t** source, std::uint8_t** destination, std::int32_t count) {
    if (!source || !destination || !*source || !*destination || count <= 0) return 0;
    const std::uint8_t* in = *source;
    std::uint8_t* out = *destination;
    std::int32_t at = 0;
    while (at < count) {
        std::int32_t run = 1;
        while (at + run < count && run < 128 && in[at + run] == in[at]) ++run;
        if (run >= 2) {
            *out++ = static_cast<std::uint8_t>(1 - run);
            *out++ = in[at];
            at += run;
            continue;
        }
        // A literal group: up to 127 bytes, ending before three equal bytes
        // in a row, or before a closing pair.
        std::int32_t start = at;
        while (at < count && at - start < 127) {
            if (at + 2 < count && in[at] == in[at + 1] && in[at + 1] == in[at + 2]) break;
            if (at + 2 == count && in[at] == in[at + 1]) break;
            ++at;
        }
        if (at == start) ++at;  // a lone byte before a run still forms a group
        *out++ = static_cast<std::uint8_t>(at - start - 1);
        std::memcpy(out, in + start, static_cast<std::size_t>(at - start));
        out += at - start;
    }
    *source = in + count;
    *destination = out;
    return 0;
}

std::int16_t PackBitsDecode(const std::uint8_t** source, std::int32_t sourceLength, std::uint8_t** destination,
                            std::int32_t count) {
    if (!source || !destination || !*source || !*destination) return -1;
    const std::uint8_t* in = *source;
    const std::uint8_t* end = in + (sourceLength > 0 ? sourceLength : 0);
    std::uint8_t* out = *destination;
    std::int16_t result = 0;
    while (count > 0) {
        if (in >= end) {
            result = -1;
            break;
        }
        std::int8_t header = static_cast<std::int8_t>(*in++);
        if (header >= 0) {
            std::int32_t length = header + 1;
            if (end - in < length) {
                result = -1;
                break;
            }
            std::int32_t copied = std::min(length, count);
            std::memcpy(out, in, static_cast<std::size_t>(copied));
            out += copied;
            in += length;
            count -= copied;
        } else {
            std::int32_t length = 1 - header;
            if (in >= end) {
                result = -1;
                break;
            }
            std::int32_t copied = std::min(length, count);
            std::memset(out, *in++, static_cast<std::size_t>(copied));
            out += copied;
            count -= copied;
        }
    }
    *source = in;
    *destination = out;
    return result;
}
