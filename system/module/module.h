// Modules: ELF shared objects and the resources compiled into them.
//
// A module's resources sit in its ELF section ".rsrc" as a three-level
// directory tree (type, name or id, language) with data entries whose offsets
// count from the start of the section. The resource files of the program read
// that tree through ReadModuleResources without running any of the module's
// code; LoadLibraryModule loads a module for running when it is wanted.
//
// Every offset and count read from the file is checked against the section
// and the file: a damaged module gives an error and no table, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// Standard resource types, numbered as modules store them.
constexpr uint16_t kResourceTypeCursor = 1;
constexpr uint16_t kResourceTypeBitmap = 2;
constexpr uint16_t kResourceTypeIcon = 3;
constexpr uint16_t kResourceTypeMenu = 4;
constexpr uint16_t kResourceTypeDialog = 5;
constexpr uint16_t kResourceTypeString = 6;
constexpr uint16_t kResourceTypeAccelerator = 9;
constexpr uint16_t kResourceTypeData = 10;
constexpr uint16_t kResourceTypeGroupCursor = 12;
constexpr uint16_t kResourceTypeGroupIcon = 14;
constexpr uint16_t kResourceTypeVersion = 16;

constexpr uint16_t kLanguageNeutral = 0;
constexpr uint16_t kLanguageAny = 0xFFFF;  // FindModuleResource: first language found

// A type or name key of the directory: a number, or a name (UTF-16 in the
// file, kept here as its UTF-16 units). Four-character types such as "STRZ"
// are names of four characters.
struct ResourceKey {
    bool isName = false;
    uint16_t id = 0;
    std::u16string name;

    static ResourceKey Id(uint16_t id) { return ResourceKey{false, id, {}}; }
    static ResourceKey Name(const std::string& ascii);
    bool operator==(const ResourceKey& other) const;
    // Names compare without regard to ASCII case, as module names do.
    bool Matches(const ResourceKey& other) const;
    std::string ToString() const;  // "#5" or the name in 8-bit text (low bytes)
};

struct ModuleResourceEntry {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    uint32_t sectionOffset = 0;  // data offset from the start of the section
    uint64_t fileOffset = 0;     // data offset in the module file
    uint32_t size = 0;
    uint32_t codePage = 0;
};

// Entries in directory order: by type, then name, then language.
struct ModuleResourceTable {
    std::string path;
    uint64_t sectionFileOffset = 0;
    uint32_t sectionSize = 0;
    std::vector<ModuleResourceEntry> entries;
};

enum class ModuleError {
    kNone = 0,
    kCannotOpen,        // the file cannot be opened or read
    kNotAModule,        // not an ELF file
    kBadHeaders,        // ELF header or section table out of bounds
    kNoResources,       // no ".rsrc" section, or an empty one
    kBadDirectory,      // directory tree out of bounds, too deep or looping
    kBadDataEntry,      // data entry out of the section
};
const char* DescribeModuleError(ModuleError error);

// Reads the resource table of a module file.
ModuleError ReadModuleResources(const std::string& path, ModuleResourceTable& table);
// Parses a resource section held in memory; entries' file offsets are
// sectionFileOffset + their section offsets.
ModuleError ParseResourceSection(const uint8_t* section, size_t size, uint64_t sectionFileOffset,
                                 ModuleResourceTable& table);
// Finds the ".rsrc" section of an ELF image held in memory.
ModuleError FindResourceSection(const uint8_t* image, size_t size, uint64_t& offset, uint32_t& length);

// Look-ups over a table. Language kLanguageAny takes the first language of
// the name; otherwise an exact language is preferred, then neutral, then the first.
const ModuleResourceEntry* FindModuleResource(const ModuleResourceTable& table, const ResourceKey& type,
                                              const ResourceKey& name, uint16_t language = kLanguageAny);
// Reads an entry's data from the module file. False when the read fails.
bool LoadModuleResource(const ModuleResourceTable& table, const ModuleResourceEntry& entry,
                        std::vector<uint8_t>& data);
uint32_t SizeOfModuleResource(const ModuleResourceEntry& entry);
std::vector<ResourceKey> EnumerateModuleResourceTypes(const ModuleResourceTable& table);
std::vector<ResourceKey> EnumerateModuleResourceNames(const ModuleResourceTable& table, const ResourceKey& type);
std::vector<uint16_t> EnumerateModuleResourceLanguages(const ModuleResourceTable& table, const ResourceKey& type,
                                                       const ResourceKey& name);

// Version blocks (the version resource, type 16, id 1).
// Finds a value by its path: "\\" the fixed part, "\\VarFileInfo\\Translation",
// "\\StringFileInfo\\080904e4\\FileVersion" (keys compare without regard to
// case). For string values, length counts UTF-16 units including the NUL.
bool QueryVersionValue(const uint8_t* block, size_t size, const std::string& path, const uint8_t*& value,
                       uint32_t& length);
// Convenience: a string value of a version block as 8-bit text (low bytes).
bool QueryVersionString(const uint8_t* block, size_t size, const std::string& path, std::string& text);
// Reads the version block of a module file (empty when it has none).
bool ReadModuleVersionInfo(const std::string& path, std::vector<uint8_t>& block);

struct VersionFixedInfo {
    uint32_t signature, structVersion, fileVersionMS, fileVersionLS, productVersionMS, productVersionLS,
        fileFlagsMask, fileFlags, fileOS, fileType, fileSubtype, fileDateMS, fileDateLS;
};
static_assert(sizeof(VersionFixedInfo) == 52);
constexpr uint32_t kVersionFixedSignature = 0xFEEF04BD;

// True when the module file defines the exported symbol, read from its
// dynamic symbol table without loading or running the module.
bool ModuleFileDefinesSymbol(const std::string& path, const char* name);

// Loading modules for running.
using ModuleHandle = void*;
ModuleHandle LoadLibraryModule(const std::string& path, std::string* error = nullptr);
void* FindModuleEntryPoint(ModuleHandle module, const char* name);
void FreeLibraryModule(ModuleHandle module);
// The program's own executable file (its resources are read from it).
std::string GetProgramModulePath();
// The folder that holds the program's executable.
std::string GetProgramFolder();

}  // namespace sys
