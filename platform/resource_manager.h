// The resource manager: a chain of open resource files searched newest
// first, resource data loaded into handles, resources added, changed,
// removed and written back, and the `STRZ` string lists.
//
// After start-up the chain holds, newest first: the plug-in modules' files,
// the temporary resource file (current), the interface language module, the
// preferences file, the program's own module and the base map. Callers that
// need one particular file make it current and restore the current file
// afterwards. Every operation sets the resource error word (GetResourceError).
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_file.h"

using ResourceError = std::int16_t;
constexpr ResourceError kResourceOk = 0;
constexpr ResourceError kResourceNotFound = -192;
constexpr ResourceError kResourceFileNotOpen = -193;
constexpr ResourceError kAddResourceFailed = -194;
constexpr ResourceError kRemoveResourceFailed = -196;
constexpr ResourceError kResourceStillChanged = -198;  // a changed resource cannot be released
constexpr ResourceError kResourceReadOnly = -199;
constexpr ResourceError kResourceUnreadable = -39;
constexpr ResourceError kBaseMapUpdate = -61;

constexpr FourCharCode kStringListType = MakeFourCharCode("STRZ");
constexpr FourCharCode kVersionType = MakeFourCharCode("vers");

// Look-up modes of LookUpResource; kLookUpCurrentOnly restricts the search to the first map searched.
constexpr std::int16_t kLookUpById = 0;
constexpr std::int16_t kLookUpByName = 1;
constexpr std::int16_t kLookUpByIndex = 2;
constexpr std::int16_t kLookUpCurrentOnly = 0x100;

// Opening, closing, selecting.
std::int16_t InitResourceManager(const char* fileName);  // the program module's reference, -1, or 0 when running
ResourceError CloseAllResourceFiles();
ResourceError CreateResourceFile(std::int16_t volume, std::int32_t directoryId, const char* name);
ResourceError CreateResourceFileByName(const char* name);
ResourceError OpenResourceFileWithRef(std::int16_t volume, std::int32_t directoryId, const char* name,
                                      std::int16_t permission, std::int16_t* reference);
std::int16_t OpenResourceFileInDirectory(std::int16_t volume, std::int32_t directoryId, const char* name,
                                         std::int16_t permission);
std::int16_t OpenResourceFileOnVolume(const char* name, std::int16_t volume, std::int16_t permission);
ResourceError CloseResourceFile(std::int16_t reference);  // 0 closes every file
// The current file and the one current before the last switch (a module's
// file and back again around every module call) are switched inline; the
// manager's state holds these words (null before its first use).
namespace resource_manager_detail {
extern ResourceMap* current;
extern ResourceMap* previous;
extern ResourceError error;
std::int16_t CurrentFileAtFirstUse();
ResourceMap* SwitchToFileInChain(std::int16_t reference);
}  // namespace resource_manager_detail
inline std::int16_t GetCurrentResourceFile() {
    namespace d = resource_manager_detail;
    const ResourceMap* map = d::current;
    if (!map) [[unlikely]]
        return d::CurrentFileAtFirstUse();
    d::error = kResourceOk;
    return map->reference;
}
inline ResourceMap* SetCurrentResourceFile(std::int16_t reference) {
    namespace d = resource_manager_detail;
    ResourceMap* map = d::current;
    if (!map) [[unlikely]]
        return d::SwitchToFileInChain(reference);
    if (map->reference != reference) {
        ResourceMap* before = d::previous;
        if (!before || before->reference != reference) return d::SwitchToFileInChain(reference);
        d::previous = map;
        d::current = map = before;
    }
    d::error = kResourceOk;
    return map;
}
ResourceMap* FindResourceMapByRef(std::int16_t reference);
std::int32_t GetResourceFileAttributes(std::int16_t reference);
void SetResourceFileAttributes(std::int16_t reference, std::uint16_t attributes);
void SetResourceAutoLoad(bool on);
bool GetResourceAutoLoad();
ResourceError GetResourceError();
// The reference number of the program's own module.
std::int16_t GetProgramResourceFile();

// Finding and loading.
Handle LookUpResource(FourCharCode type, std::int32_t id, const char* name, std::int16_t mode);
Handle LoadResourceByType(FourCharCode type, std::int16_t id);
Handle LoadResourceFromCurrentFile(FourCharCode type, std::int16_t id);
Handle LoadNamedResource(FourCharCode type, const char* name);
Handle LoadNamedResourceFromCurrentFile(FourCharCode type, const char* name);
Handle GetNthResource(FourCharCode type, std::int16_t n);
// The n-th (1-based) resource of the type over every open file; 0 when none.
Handle GetNthResourceOfType(FourCharCode type, std::int16_t n);
Handle GetNthResourceInCurrentFile(FourCharCode type, std::int16_t n);
void ReloadResourceData(Handle handle);
// *loadedHere is 1 when the data was read by this call and the handle is not
// purgeable: the caller then releases it after use.
Handle GetResourceTrackingLoad(FourCharCode type, std::int16_t id, std::int16_t* loadedHere);

// String number index (from 1) of `STRZ` list listId; empty when missing.
// The buffer holds bufferSize bytes (the text is cut to fit and terminated).
void GetIndexedString(char* buffer, std::int32_t bufferSize, std::int16_t listId, std::int16_t index);
std::string GetIndexedString(std::int16_t listId, std::int16_t index);
// The number of strings in a list (0 when missing or damaged).
std::int16_t CountIndexedStrings(std::int16_t listId);

// Text id of the string table (type 6, blocks of 16 counted strings) in the
// given open file only, as 8-bit text. False when the file, block or text is
// missing or damaged.
bool LoadStringTableText(std::int16_t fileReference, std::uint16_t id, std::string& text);

std::int16_t CountResourcesOfType(FourCharCode type);
std::int16_t CountResourcesInCurrentFile(FourCharCode type);
std::int16_t CountAllTypes();
std::int16_t CountTypesInCurrentFile();
void GetNthTypeInCurrentFile(FourCharCode* type, std::int16_t n);
void GetNthTypeInAllFiles(FourCharCode* type, std::int16_t n);

std::int16_t GetResourceHomeFile(Handle handle);  // -1 when not a resource
ResourceRefEntry* FindResourceEntryByHandle(Handle handle, ResourceTypeEntry** type, ResourceMap** map);
void GetResourceInfo(Handle handle, std::int16_t* id, FourCharCode* type, std::string* name);
std::int16_t GetResourceAttributes(Handle handle);
void SetResourceAttributes(Handle handle, std::uint16_t attributes);
std::int32_t GetResourceSizeOnDisk(Handle handle);
std::int16_t GetUnusedResourceId(FourCharCode type);
std::int16_t GetUnusedResourceIdInAllFiles(FourCharCode type);

// Changing.
void AddResource(Handle handle, FourCharCode type, std::int16_t id, const char* name);
void SetResourceInfo(Handle handle, std::int16_t id, const char* name);
void MarkResourceChanged(Handle handle);
void RemoveResource(Handle handle);
void ReleaseResourceHandle(Handle handle);
void DetachResourceHandle(Handle handle);
void ReleasePurgeableResources();
void WriteResourceData(Handle handle);
ResourceError UpdateResourceFile(std::int16_t reference);

// The base map answers "FOND" look-ups from the font services, which install
// the maker of a font family record for a name or number.
using FontFamilyResourceMaker = Handle (*)(std::int32_t id, const char* name);
void SetFontFamilyResourceMaker(FontFamilyResourceMaker maker);

// Byte packing. Both advance the two pointers. The decoder stops when count
// bytes are produced or when the source (sourceLength bytes) runs out, and then
// returns -1.
std::int16_t PackBitsEncode(const std::uint8_t** source, std::uint8_t** destination, std::int32_t count);
std::int16_t PackBitsDecode(const std::uint8_t** source, std::int32_t sourceLength, std::uint8_t** destination,
                            std::int32_t count);
// The largest encoding of count bytes.
constexpr std::int32_t PackBitsMaxSize(std::int32_t count) { return count + (count + 126) / 127; }
