// The resource compiler: reads the readable resource sources (.vrs) and
// writes the binary layouts the program reads, little-endian, gathered into a
// resource section (the three-level directory of type, name and language).
// The source format is described in tools/rc/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrc {

struct ResourceId {
    bool isName = false;
    uint16_t id = 0;
    std::string name;  // UTF-8 in the source; written as UTF-16 in the section

    static ResourceId Number(uint16_t id) { return ResourceId{false, id, {}}; }
    static ResourceId Named(std::string name) { return ResourceId{true, 0, std::move(name)}; }
    bool operator==(const ResourceId& o) const {
        return isName == o.isName && (isName ? name == o.name : id == o.id);
    }
    std::string ToString() const;
};

struct CompiledResource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
    std::string origin;  // "file:line" of its definition, for messages
};

struct CompileResult {
    std::vector<CompiledResource> resources;
    std::vector<std::string> dependencies;  // every file read
    std::string error;                      // "file:line: message" when compiling failed
};

// Compiles source text; fileName is used in messages and to resolve includes.
bool CompileText(const std::string& text, const std::string& fileName, CompileResult& result);
// Compiles source files in order into one set of resources.
bool CompileFiles(const std::vector<std::string>& files, CompileResult& result);

// Lays the resources out as a resource section. Two resources with the same
// type, name and language are an error.
bool BuildResourceSection(const std::vector<CompiledResource>& resources, std::vector<uint8_t>& section,
                          std::string& error);

// Text conversions used by the encoders (exposed for tests).
bool Utf8ToCp1252(const std::string& utf8, std::string& out);
bool Utf8ToUtf16(const std::string& utf8, std::u16string& out);

}  // namespace vrc
